// The compressed image container. A file begins with "HWC$", then a small
// little-endian header and the coded data, padded with "z" bytes to a multiple of four.
// Two coders: "Zlib" (system zlib, deflate) and "Bin2Cod" (LZARI, with CRC-16/ARC values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/messages.h"

namespace ostra::image {

enum class CompressionType { Zlib, Bin2Cod };

inline constexpr char kContainerMagic[4] = {'H', 'W', 'C', '$'};
inline constexpr std::size_t kZlibHeaderSize = 12;
inline constexpr std::size_t kBin2CodHeaderSize = 20;
inline constexpr std::uint8_t kPaddingByte = 'z';
inline constexpr int kDefaultZlibLevel = 6;

// The dialog's and the coders' message texts.
inline constexpr const char* kCompressionCaption = "Compression";
inline constexpr const char* kInputMissingMessage = "Binary file does not exist or invalid path.";
inline constexpr const char* kInputEmptyMessage =
    "Binary file does not contains any data to compress.";
inline constexpr const char* kCompressionFailedMessage = "Compression failed.";
inline constexpr const char* kCrcFailedMessage = "CRC calculation failed.";
inline constexpr const char* kCodedCrcFailedMessage = "Compressed CRC calculation failed.";

// "Zlib" or "Bin2Cod"; nullopt for other names (case-insensitive).
std::optional<CompressionType> compression_type_from_name(std::string_view name);
const char* compression_type_name(CompressionType type);

// Number of "z" bytes after a coded length: 0 to 3.
constexpr std::size_t padding_after(std::size_t coded_length) { return (4 - coded_length % 4) % 4; }

// ZlibCompressBuffer: one deflate stream (method deflated, window bits 15, memory level 8,
// default strategy, the given level, version string "1.0.8") run once with the finish
// flag. *destination_length is the capacity on entry and the coded length on return.
// Returns 0 (Z_OK), the initialisation error, the deflate error, or Z_BUF_ERROR (-5) when
// deflate did not finish; an error also prints "Returning from =>%s ,Line =>%d\n" to the
// standard output.
int ZlibCompressBuffer(std::uint8_t* destination, unsigned long* destination_length,
                       const std::uint8_t* source, unsigned long source_length, int level);

// Compresses a whole image in memory into a container. On failure `failure` holds the
// coder's message ("Compression failed.", "CRC calculation failed.", ...).
struct CompressResult {
  Bytes file;
  std::string failure;
  bool ok() const { return failure.empty(); }
};
CompressResult compress_zlib(ByteSpan input, int level = kDefaultZlibLevel);
CompressResult compress_bin2cod(ByteSpan input);
CompressResult compress_image(ByteSpan input, CompressionType type, int level = kDefaultZlibLevel);

// CompressBin2Cod / CompressZlib: the file coders of the dialog; true on success, false
// after a failure message (caption "Compression", error icon). The output is replaced
// atomically, so a failure leaves any previous file in place.
bool CompressBin2Cod(Messenger& messages, const std::filesystem::path& input,
                     const std::filesystem::path& output);
bool CompressZlib(Messenger& messages, const std::filesystem::path& input,
                  const std::filesystem::path& output, int level);

// What a container's header says.
struct ContainerInfo {
  CompressionType type = CompressionType::Zlib;
  std::uint32_t uncompressed_length = 0;
  std::uint32_t coded_length = 0;
  std::uint32_t data_crc = 0;   // Bin2Cod only: the header's CRC-16 field of the data
  std::uint32_t coded_crc = 0;  // Bin2Cod only: the header's CRC-16 field of the coded data
  std::size_t coded_offset = 0;
};

// Decoding refuses containers that claim more than this (the fuzzers use less).
inline constexpr std::size_t kDefaultMaxUncompressed = std::size_t{1} << 30;

struct DecompressResult {
  Bytes data;
  ContainerInfo info;
  std::string problem;  // empty on success; otherwise why the file is refused
  bool ok() const { return problem.empty(); }
};

// Reads the header of either form and checks that the file's length matches it; the
// problem text says what is wrong.
std::optional<ContainerInfo> read_container_header(ByteSpan file, std::string* problem = nullptr);

// Decodes either form, verifying every length, the padding, and (Bin2Cod) both CRC-16
// values or (Zlib) the stream's own Adler-32.
DecompressResult decompress_image(ByteSpan file,
                                  std::size_t max_uncompressed = kDefaultMaxUncompressed);

}  // namespace ostra::image
