/*
 * Builds and reads the "HWC$" image container in its two forms. Compression codes the whole input
 * in memory into a buffer no larger than the input, then a ByteWriter writes the magic, that
 * form's header fields and the coded bytes padded with "z". The file-level coders wrap this with
 * reading the input, a single "Compression" error message and an atomic replace of the output.
 * Decoding runs the other way: read_container_header works out the form from the file's contents
 * and length, and decompress_image then checks padding, size limits and checksums before handing
 * back the data.
 */
#include "image/compressed_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "base/file_io.h"
#include "base/text_format.h"
#include "image/checksums.h"
#include "image/lzari.h"

namespace ostra::image {

namespace {

constexpr const char* kSourceName = "compressed_image.cpp";

// True only when at least four bytes are present and they equal the magic, so no header field is
// read from a shorter file.
bool has_magic(ByteSpan file) {
  return file.size() >= 4 &&
         std::equal(std::begin(kContainerMagic), std::end(kContainerMagic), file.begin());
}

// Writes the coded bytes, then 0 to 3 padding bytes so the total is a multiple of four; a 10-byte
// stream gets two "z" bytes and takes 12 bytes.
void write_padded(ByteWriter& w, ByteSpan coded) {
  w.bytes(coded);
  w.fill(padding_after(coded.size()), kPaddingByte);
}

// Shows an error with the caption "Compression", whatever the messenger's caption is.
void compression_error(Messenger& messages, const std::string& text) {
  // The caption is saved first and restored afterwards, so "Compression" applies to this one
  // message and the caller keeps its own caption.
  std::string caption = messages.caption();
  messages.set_caption(kCompressionCaption);
  messages.error(text);
  messages.set_caption(caption);
}

bool write_output(Messenger& messages, const std::filesystem::path& output, const Bytes& file,
                  const char* failure) {
  // On failure the old output file, if any, is left as it was.
  if (!replace_file_atomically(output, file)) {
    compression_error(messages, failure);
    return false;
  }
  return true;
}

}  // namespace

std::optional<CompressionType> compression_type_from_name(std::string_view name) {
  std::string lower;
  // Only ASCII A to Z are folded to lower case, so "ZLIB" and "bin2COD" both match while other
  // bytes are compared as they are.
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "zlib") return CompressionType::Zlib;
  if (lower == "bin2cod") return CompressionType::Bin2Cod;
  return std::nullopt;
}

const char* compression_type_name(CompressionType type) {
  // Any value other than Zlib gives "Bin2Cod".
  return type == CompressionType::Zlib ? "Zlib" : "Bin2Cod";
}

int ZlibCompressBuffer(std::uint8_t* destination, unsigned long* destination_length,
                       const std::uint8_t* source, unsigned long source_length, int level) {
  // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocators.
  z_stream stream{};
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = static_cast<uInt>(source_length);
  stream.next_out = destination;
  stream.avail_out = static_cast<uInt>(*destination_length);
  int err = deflateInit2_(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY, "1.0.8",
                          static_cast<int>(sizeof(z_stream)));
  if (err != Z_OK) {
    std::printf("Returning from =>%s ,Line =>%d\n", kSourceName, __LINE__);
    return err;
  }
  // Deflate is called only once, with Z_FINISH, so the whole input must be coded and the stream
  // completed within the given capacity.
  err = deflate(&stream, Z_FINISH);
  if (err != Z_STREAM_END) {
    deflateEnd(&stream);
    std::printf("Returning from =>%s ,Line =>%d\n", kSourceName, __LINE__);
    // Z_OK here means deflate stopped for lack of output space. It is returned as Z_BUF_ERROR, so
    // every stream that did not finish counts as a failure. The stream is released before
    // returning.
    return err == Z_OK ? Z_BUF_ERROR : err;
  }
  *destination_length = stream.total_out;
  return deflateEnd(&stream);
}

CompressResult compress_zlib(ByteSpan input, int level) {
  CompressResult result;
  // The capacity equals the input's length, so data that deflate cannot shrink fails with
  // "Compression failed.". An empty input leaves no room for any stream and also fails.
  Bytes coded(input.size());
  unsigned long coded_length = coded.size();
  if (ZlibCompressBuffer(coded.data(), &coded_length, input.data(), input.size(), level) != Z_OK) {
    result.failure = kCompressionFailedMessage;
    return result;
  }
  if (coded_length == 0) {
    result.failure = kCodedCrcFailedMessage;
    return result;
  }
  // The three extra bytes cover the largest padding. Layout: magic, coded length at offset 4,
  // uncompressed length at 8, coded data from 12. A 1000-byte input coded to 421 bytes gives 12 +
  // 421 + 3 = 436 bytes.
  ByteWriter w(kZlibHeaderSize + coded_length + 3);
  w.bytes(ByteSpan(reinterpret_cast<const std::uint8_t*>(kContainerMagic), 4));
  w.u32_le(static_cast<std::uint32_t>(coded_length));
  w.u32_le(static_cast<std::uint32_t>(input.size()));
  write_padded(w, ByteSpan(coded.data(), coded_length));
  result.file = w.take();
  return result;
}

CompressResult compress_bin2cod(ByteSpan input) {
  CompressResult result;
  // A CRC of 0 counts as a failed calculation. That covers an empty input and also any input whose
  // CRC-16/ARC happens to be 0.
  std::uint16_t data_crc = crc16_arc(input);
  if (data_crc == 0) {
    result.failure = kCrcFailedMessage;
    return result;
  }
  // The output buffer has the input's length: a stream that would not fit fails.
  Bytes coded(input.size());
  std::optional<std::size_t> coded_length = lzari_encode(input, coded);
  if (!coded_length || *coded_length == 0) {
    result.failure = kCompressionFailedMessage;
    return result;
  }
  ByteSpan coded_span(coded.data(), *coded_length);
  std::uint16_t coded_crc = crc16_arc(coded_span);
  if (coded_crc == 0) {
    result.failure = kCodedCrcFailedMessage;
    return result;
  }
  // Layout: magic, uncompressed length at 4, data CRC at 8, coded length at 12, coded CRC at 16,
  // each a 32-bit little-endian field, then the coded data from offset 20 and its padding.
  ByteWriter w(kBin2CodHeaderSize + *coded_length + 3);
  w.bytes(ByteSpan(reinterpret_cast<const std::uint8_t*>(kContainerMagic), 4));
  w.u32_le(static_cast<std::uint32_t>(input.size()));
  w.u32_le(data_crc);
  w.u32_le(static_cast<std::uint32_t>(*coded_length));
  w.u32_le(coded_crc);
  write_padded(w, coded_span);
  result.file = w.take();
  return result;
}

CompressResult compress_image(ByteSpan input, CompressionType type, int level) {
  // level is used only for Zlib.
  return type == CompressionType::Zlib ? compress_zlib(input, level) : compress_bin2cod(input);
}

bool CompressBin2Cod(Messenger& messages, const std::filesystem::path& input,
                     const std::filesystem::path& output) {
  // The order is read, compress in memory, then write only on success. A failure at any step
  // therefore shows one message and writes nothing.
  std::optional<Bytes> data = read_file(input);
  if (!data) {
    compression_error(messages, "Unable to open inputfile.");
    return false;
  }
  CompressResult r = compress_bin2cod(*data);
  if (!r.ok()) {
    compression_error(messages, r.failure);
    return false;
  }
  return write_output(messages, output, r.file, "Unable to open outputfile.");
}

bool CompressZlib(Messenger& messages, const std::filesystem::path& input,
                  const std::filesystem::path& output, int level) {
  std::optional<Bytes> data = read_file(input);
  if (!data) {
    compression_error(messages, "Unable to open input file.");
    return false;
  }
  CompressResult r = compress_zlib(*data, level);
  if (!r.ok()) {
    compression_error(messages, r.failure);
    return false;
  }
  return write_output(messages, output, r.file, "Unable to open output file.");
}

std::optional<ContainerInfo> read_container_header(ByteSpan file, std::string* problem) {
  // problem is written only when a pointer was passed, so a caller can pass null when it only
  // needs the form.
  auto fail = [&](std::string text) -> std::optional<ContainerInfo> {
    if (problem) *problem = std::move(text);
    return std::nullopt;
  };
  if (!has_magic(file)) return fail("not a compressed image: it does not begin with \"HWC$\"");
  // The file must hold exactly the header, the coded data and its padding. The sum is taken in 64
  // bits. Example: a Zlib coded length of 421 needs a file of 12 + 421 + 3 = 436 bytes.
  auto fits = [&](std::size_t header, std::uint32_t coded) {
    return file.size() >= header &&
           file.size() - header == std::uint64_t{coded} + padding_after(coded);
  };
  // Bin2Cod: the coded data at offset 20 begins with "akr." and its length matches.
  if (file.size() >= kBin2CodHeaderSize + 4 && fits(kBin2CodHeaderSize, load_u32_le(file, 12)) &&
      std::equal(std::begin(kLzariPrefix), std::end(kLzariPrefix),
                 file.begin() + kBin2CodHeaderSize)) {
    // Bin2Cod is tried first, so a file that would also pass the Zlib check is read as Bin2Cod.
    ContainerInfo info;
    info.type = CompressionType::Bin2Cod;
    info.uncompressed_length = load_u32_le(file, 4);
    info.data_crc = load_u32_le(file, 8);
    info.coded_length = load_u32_le(file, 12);
    info.coded_crc = load_u32_le(file, 16);
    info.coded_offset = kBin2CodHeaderSize;
    return info;
  }
  // Reached only for files not recognised as Bin2Cod. Twelve bytes are enough to read the lengths
  // at offsets 4 and 8.
  if (file.size() < kZlibHeaderSize)
    return fail("the file is shorter than a compressed image's header");
  std::uint32_t coded = load_u32_le(file, 4);
  if (!fits(kZlibHeaderSize, coded)) {
    return fail(format_text(
        "the header's coded length (%u bytes) does not match the file's length (%zu bytes)", coded,
        file.size()));
  }
  ContainerInfo info;
  info.type = CompressionType::Zlib;
  info.coded_length = coded;
  info.uncompressed_length = load_u32_le(file, 8);
  info.coded_offset = kZlibHeaderSize;
  return info;
}

DecompressResult decompress_image(ByteSpan file, std::size_t max_uncompressed) {
  DecompressResult result;
  std::optional<ContainerInfo> info = read_container_header(file, &result.problem);
  if (!info) return result;
  result.info = *info;
  // These subspans stay within the file because read_container_header matched the file's length to
  // the offset, coded length and padding.
  ByteSpan coded = file.subspan(info->coded_offset, info->coded_length);
  ByteSpan padding = file.subspan(info->coded_offset + info->coded_length);
  if (std::any_of(padding.begin(), padding.end(),
                  [](std::uint8_t b) { return b != kPaddingByte; })) {
    result.problem = "the padding after the coded data is not made of \"z\" bytes";
    return result;
  }
  // This limit is checked for both forms before anything is decoded or allocated.
  if (info->uncompressed_length > max_uncompressed) {
    result.problem =
        format_text("the header's uncompressed length (%u bytes) is larger than %zu bytes",
                    info->uncompressed_length, max_uncompressed);
    return result;
  }
  if (info->type == CompressionType::Bin2Cod) {
    // The coded CRC is checked before LZARI runs on the data. The header fields are 32 bits wide
    // and are compared with 16-bit values, so a field with any upper bit set never matches.
    std::uint16_t coded_crc = crc16_arc(coded);
    if (info->coded_crc != coded_crc) {
      result.problem = format_text("CRC-16 of the coded data is 0x%04X, the header says 0x%04X",
                                   coded_crc, info->coded_crc);
      return result;
    }
    LzariDecodeResult decoded = lzari_decode(coded, info->uncompressed_length);
    if (!decoded.problem.empty()) {
      result.problem = decoded.problem;
      return result;
    }
    std::uint16_t data_crc = crc16_arc(decoded.data);
    if (info->data_crc != data_crc) {
      result.problem =
          format_text("CRC-16 of the decompressed data is 0x%04X, the header says 0x%04X", data_crc,
                      info->data_crc);
      return result;
    }
    result.data = std::move(decoded.data);
    return result;
  }
  // Zlib: the stream must end exactly at the coded length and give exactly the
  // uncompressed length; zlib checks the Adler-32 trailer itself. Deflate cannot expand
  // more than 1032 to 1, so a larger claim is refused before any memory is taken for it.
  if (info->uncompressed_length > 1032ull * info->coded_length + 1024) {
    // Example: a coded length of 100 allows at most 1032 × 100 + 1024 = 104224 bytes. The product
    // is taken in 64 bits.
    result.problem = format_text(
        "the header's uncompressed length (%u bytes) is more than %u bytes of zlib "
        "stream can hold",
        info->uncompressed_length, info->coded_length);
    return result;
  }
  Bytes out(info->uncompressed_length);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    result.problem = "zlib could not be initialised";
    return result;
  }
  stream.next_in = const_cast<Bytef*>(coded.data());
  stream.avail_in = static_cast<uInt>(coded.size());
  std::uint8_t spare = 0;  // lets a stream that runs long show itself
  // With a claimed length of 0, out.data() may be null, so the spare byte gives inflate somewhere
  // to write; any output at all then shows as total_out above 0.
  stream.next_out = out.empty() ? &spare : out.data();
  stream.avail_out = out.empty() ? 1 : static_cast<uInt>(out.size());
  int err = inflate(&stream, Z_FINISH);
  // If the input runs out just as the buffer fills, the retry writes nothing and returns
  // Z_BUF_ERROR again, which is then reported as a stream that ends too early.
  if (err == Z_BUF_ERROR && stream.avail_out == 0 && !out.empty()) {
    // Output full but the stream goes on: see whether it would write more.
    stream.next_out = &spare;
    stream.avail_out = 1;
    err = inflate(&stream, Z_FINISH);
  }
  std::uint64_t total_in = stream.total_in, total_out = stream.total_out;
  std::string zlib_message = stream.msg ? stream.msg : "";
  inflateEnd(&stream);
  // Z_BUF_ERROR is not treated as damage here; the length checks below sort it out.
  if (err == Z_DATA_ERROR || err == Z_NEED_DICT || err == Z_STREAM_ERROR || err == Z_MEM_ERROR) {
    result.problem =
        "the zlib stream is damaged" + (zlib_message.empty() ? "" : " (" + zlib_message + ")");
    return result;
  }
  // This runs before the early-end test because an overlong stream can stop with any status;
  // writing even the spare byte pushes total_out past the claim.
  if (total_out > info->uncompressed_length) {
    result.problem =
        format_text("the zlib stream holds more than the header's uncompressed length (%u bytes)",
                    info->uncompressed_length);
    return result;
  }
  if (err != Z_STREAM_END) {
    result.problem = "the zlib stream ends too early";
    return result;
  }
  // A stream that ends properly but early, such as 900 bytes for a claimed 1000, is refused here.
  if (total_out != info->uncompressed_length) {
    result.problem = format_text(
        "the zlib stream holds %llu bytes, the header's uncompressed length is %u bytes",
        static_cast<unsigned long long>(total_out), info->uncompressed_length);
    return result;
  }
  // Refuses any bytes left between the stream's end and the header's coded length.
  if (total_in != coded.size()) {
    result.problem =
        format_text("the zlib stream ends after %llu bytes, the header's coded length is %u bytes",
                    static_cast<unsigned long long>(total_in), info->coded_length);
    return result;
  }
  result.data = std::move(out);
  return result;
}

}  // namespace ostra::image
