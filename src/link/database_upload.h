// Preparing the two database uploads: the active database (the ADB and E2P images and
// their URT files "tmpADB.urt" and "tmpKelvo.urt") and the static database (the BIN
// file, optionally compressed, in one URT file "TempURTFile.eut").
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/context.h"

namespace ostra::link {

inline constexpr const char* kAdbUrtName = "tmpADB.urt";
inline constexpr const char* kKelvoUrtName = "tmpKelvo.urt";
inline constexpr const char* kSdbUrtName = "TempURTFile.eut";
inline constexpr const char* kCompressedBinName = "TempCompressedBIN.bin";
inline constexpr const char* kSdbBinName = "TempSDBUpload.bin";
inline constexpr std::size_t kSdbUploadLimit = 65440;

// What the active database URT files carry about the receiver (from the selected
// configuration and the settings).
struct ReceiverIdentity {
  std::uint16_t manufacture_id = 0;
  std::uint16_t hardware_major = 0;
  std::uint16_t hardware_minor = 0;
  std::uint16_t software_major = 0;
  std::uint16_t software_minor = 0;
};

// The frame's checks before an ADB upload: the LNB limit and at least one LNB and one
// satellite. Shows the message and returns false when one fails.
bool check_adb_upload(DatabaseContext& context);

// CreateADBBINFilesToUpload: checks the limits, writes "ZqvADBDump.dbi" and
// "ZqvE2PDump.dbi" in folder (updating existing ones in place), generates the two URT
// files there and fills upload_list with them. Shows its own messages.
bool CreateADBBINFilesToUpload(DatabaseContext& context, const std::filesystem::path& folder,
                               const ReceiverIdentity& identity,
                               std::vector<std::filesystem::path>& upload_list);

// The static database upload's size by the receiver's formula.
std::uint64_t sdb_upload_size(std::uint64_t lnbs, std::uint64_t satellites, std::uint64_t carriers,
                              std::uint64_t services);

struct SdbUploadOptions {
  bool compression_enabled = false;  // the settings' "Compressed Image"
  int compression_type = 0;          // 0 Zlib, 1 Bin2Cod
  int compression_level = 0;         // 0..8 for levels 1..9
  // Asked "Do you want to compress the image"; nullptr answers through the messenger.
  std::function<bool()> confirm_compression;
};

// The checks of the SDB upload (without the port test), the BIN file, the optional
// compression and "TempURTFile.eut" in folder. Returns the URT path, or nullopt after
// the message.
bool check_sdb_upload(DatabaseContext& context);
std::optional<std::filesystem::path> prepare_sdb_upload(DatabaseContext& context,
                                                        const std::filesystem::path& folder,
                                                        const SdbUploadOptions& options);

}  // namespace ostra::link
