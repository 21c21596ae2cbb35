// URT loader files. A BIN image is prepared (padding to its flash area, an
// information block), cut into partitions and blocks, and written as a header packet
// and one packet per block, each framed with 0x02 ... 0x03, a 24-bit length and the
// 32-bit byte sum of its payload. All numbers in the file are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/messages.h"

namespace ostra::image {

// Image types and destination partitions: the dialogs' lists.
inline constexpr std::array<const char*, 6> kImageTypeNames = {
    "Database", "Resource", "Application", "EEPROM Data", "FrontEnd SW", "RCU Image"};
inline constexpr std::array<const char*, 6> kPartitionNames = {
    "EEPROM_RESERVED_PARTITION",    "EEPROM_APPLICATION_PARTITION",
    "FLASHROM_FONT_PARTITION",      "FLASHROM_DATABASE_PARTITION",
    "FLASHROM_DATAFLASH_PARTITION", "FLASHROM_APPLICATION_PARTITION"};
inline constexpr std::uint16_t kImageTypeDatabase = 0;
inline constexpr std::uint16_t kImageTypeResource = 1;
inline constexpr std::uint16_t kImageTypeApplication = 2;
inline constexpr std::uint16_t kPartitionFont = 2;
inline constexpr std::uint16_t kPartitionDatabase = 3;
inline constexpr std::uint16_t kPartitionApplication = 5;

// A list entry by name (case-insensitive) or by its index as a decimal number.
std::optional<std::uint16_t> image_type_from_text(std::string_view text);
std::optional<std::uint16_t> partition_from_text(std::string_view text);
// The name of a list entry, or the number for values past the list.
std::string image_type_text(unsigned type);
std::string partition_text(unsigned partition);

// The URT parameters (program-wide in the editor, set before each generation).
struct UrtParameters {
  std::uint8_t header_table_id = 0xF1;
  std::uint8_t block_table_id = 0xF2;
  std::uint16_t partition_size = 32 * 1024;  // bytes, kept in 16 bits
  std::uint16_t block_size = 2048;           // bytes
  std::uint8_t header_flag = 0;
  std::uint8_t info_block_flag = 0;
  std::uint8_t address_group_flag = 0;
  DateTime generated;                      // date and time written into the file
  std::filesystem::path temporary_folder;  // where TmpBin.btf and its siblings live
};

// SetUrtParameters: the partition size in KB is multiplied by 1024 and kept in 16 bits
// (so 64 KB becomes 0, which generation refuses). The date and time are "now" (local
// time, or SOURCE_DATE_EPOCH in UTC when set); the temporary folder is the working
// folder passed in (not the current folder).
UrtParameters SetUrtParameters(std::uint8_t header_table_id, std::uint8_t block_table_id,
                               unsigned partition_kb, std::uint16_t block_size,
                               std::uint8_t header_flag, std::uint8_t info_block_flag,
                               std::uint8_t address_group_flag,
                               const std::filesystem::path& working_folder);

// The image description of one generation.
struct ImageDescription {
  std::uint16_t image_type = 0;
  std::uint16_t destination = 0;
  std::uint16_t manufacture_id = 0;
  std::string loader_text;  // up to 15 characters are written
  std::uint32_t start_address = 0;
  std::uint32_t end_address = 0;
  std::uint16_t software_major = 0;
  std::uint16_t software_minor = 0;
  std::uint16_t hardware_major = 0;
  std::uint16_t hardware_minor = 0;
  std::uint8_t compressed = 0;
  std::uint32_t decompress_address = 0;
  std::uint32_t resource_start = 0, resource_end = 0;
  std::uint32_t adb_start = 0, adb_end = 0;
  std::uint32_t sdb_start = 0, sdb_end = 0;
};

// GenerateUrtFile's result codes.
enum UrtResult : int {
  kUrtSuccess = 0,
  kUrtOpenFailed = 1,      // the image copy or a temporary file cannot be opened or created
  kUrtTempOpenFailed = 2,  // a temporary file cannot be opened while the URT file is assembled
  kUrtReadFailed = 3,      // reading fails
  kUrtWriteFailed = 4,     // writing fails, or the URT file cannot be assembled
};

// The temporary files of a generation, in the parameters' temporary folder.
inline constexpr const char* kTmpBinName = "TmpBin.btf";
inline constexpr const char* kTmpHeaderName = "TmpHeader.btf";
inline constexpr const char* kTmpSectionName = "TmpSection.btf";

// The largest prepared image generation accepts (padding included); beyond it the
// result is kUrtWriteFailed. Flash areas of the receiver are a few MB.
inline constexpr std::size_t kMaxPreparedImage = std::size_t{256} << 20;

// The prepared image of steps 1 and 2, with the addresses as finally used.
struct PreparedImage {
  Bytes data;
  std::uint32_t start_address = 0;
  std::uint32_t end_address = 0;
};

// Step 2 in memory: the information block when the flag is set, else the padding to the
// flash area (not for "Application" images). nullopt when the result would exceed
// kMaxPreparedImage.
std::optional<PreparedImage> prepare_image(Bytes image, const UrtParameters& parameters,
                                           const ImageDescription& description);

// Steps 3 to 6 in memory: the URT file of a prepared image. nullopt when the partition
// or block size is 0.
std::optional<Bytes> build_urt(const PreparedImage& image, const UrtParameters& parameters,
                               const ImageDescription& description);

// The header payload and the section (all block payloads) of steps 4 and 5.
Bytes build_header_payload(const PreparedImage& image, const UrtParameters& parameters,
                           const ImageDescription& description);
Bytes build_section(ByteSpan image, const UrtParameters& parameters);

// One framed packet: 0x02, 24-bit length, payload, 32-bit byte sum, 0x03.
void append_packet(Bytes& out, ByteSpan payload);

// GenerateUrtFile: image file to URT file through the three temporary files, which are
// removed whether the generation succeeds or not. The URT file is replaced atomically.
int GenerateUrtFile(const UrtParameters& parameters, const std::filesystem::path& image_path,
                    const std::filesystem::path& urt_path, const ImageDescription& description);

// One image of the multiple-image variant.
struct MultiImageEntry {
  bool chosen = false;
  std::filesystem::path file;
  ImageDescription description;
};

// GenerateMultiImageUrtFile: the chosen images (application, resource, static database)
// sorted by start address are laid one after the other into TmpBin.btf, each at its
// start address relative to the first image's: the gap before an image is filled with
// 0xFF. Image data that would overlap the next image's start gives kUrtWriteFailed. An
// image that cannot be opened gives " File Open Error :- 002 " (caption "Test") and
// kUrtWriteFailed. The header takes the first image's description (type, destination,
// loader text, IDs and versions), its start address and the last image's end address.
// No information block is added.
int GenerateMultiImageUrtFile(const UrtParameters& parameters, Messenger& messages,
                              const std::filesystem::path& urt_path,
                              const MultiImageEntry& application, const MultiImageEntry& resource,
                              const MultiImageEntry& static_database);

// Callers' success text: "%s \nfile is generated successfully." with the URT path.
std::string urt_success_text(const std::filesystem::path& urt_path);

}  // namespace ostra::image
