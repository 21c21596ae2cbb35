// "settings.ini": the default values of new records and the product type, kept
// between runs in the start folder, enciphered with RC4 under the MD5 of a fixed
// password. The plain form is 32 bytes: "DV", 1, 28 and the packed 28-byte block.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/bytes.h"

namespace ostra {

inline constexpr const char* kSettingsFileName = "settings.ini";
inline constexpr std::size_t kPackedDefaultsSize = 28;
using PackedDefaults = std::array<std::uint8_t, kPackedDefaultsSize>;

// RC4 keyed by the MD5 digest of "QX4M"; enciphering and deciphering are the same.
Bytes settings_cipher(ByteSpan data);

struct StoredSettings {
  std::optional<PackedDefaults> defaults;  // absent: the factory defaults apply
  int product_type = 1;
};

// Reads the settings file of a start folder. A missing or unreadable file gives
// product type 1; a file whose plain form does not begin with "DV" leaves the
// defaults absent. The plain form is never written to disk.
StoredSettings read_settings_file(const std::filesystem::path& start_folder);
// The same on the enciphered bytes of a settings file.
StoredSettings parse_settings_file(ByteSpan enciphered);
// The enciphered bytes write_settings_file writes.
Bytes settings_file_bytes(PackedDefaults block, int product_type);

// Product type stored in word 6, bits 7-14, of the packed block.
int product_type_of(const PackedDefaults& block);
void set_product_type(PackedDefaults& block, int product_type);

// Writes the settings file atomically: a failure leaves the previous one.
bool write_settings_file(const std::filesystem::path& start_folder, PackedDefaults block,
                         int product_type);

}  // namespace ostra
