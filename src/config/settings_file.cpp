/*
 * Builds and reads the enciphered settings file. parse_settings_file deciphers the bytes and takes
 * the 28-byte block and the product type only from behind a "DV" header. settings_file_bytes
 * writes the product type into the block, puts the four header bytes in front and enciphers the
 * result. The product type lives inside the block, so product_type_of and set_product_type serve
 * both directions.
 */
#include "config/settings_file.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <algorithm>

#include "base/file_io.h"

namespace ostra {

// A fresh RC4 state is keyed on every call, so each file is enciphered from the start of the key
// stream. Empty input gives empty output without calling arcfour_crypt.
Bytes settings_cipher(ByteSpan data) {
  static constexpr std::uint8_t kPassword[] = {'Q', 'X', '4', 'M'};
  std::uint8_t key[MD5_DIGEST_SIZE];
  md5_ctx hash;
  md5_init(&hash);
  md5_update(&hash, sizeof kPassword, kPassword);
  md5_digest(&hash, sizeof key, key);
  arcfour_ctx cipher;
  arcfour_set_key(&cipher, sizeof key, key);
  Bytes out(data.size());
  if (!data.empty()) arcfour_crypt(&cipher, data.size(), out.data(), data.data());
  return out;
}

int product_type_of(const PackedDefaults& block) {
  return static_cast<int>(get_bits(load_u32_le(block, 24), 7, 14));
}

void set_product_type(PackedDefaults& block, int product_type) {
  std::uint32_t word = load_u32_le(block, 24);
  set_bits(word, 7, 14, static_cast<std::uint32_t>(product_type));
  store_u32_le(block, 24, word);
}

StoredSettings read_settings_file(const std::filesystem::path& start_folder) {
  // A folder, a device or a file of another size is no settings file: the defaults apply.
  FileRead enciphered = read_file_checked(start_folder / kSettingsFileName, 4096);
  if (!enciphered) return StoredSettings{};
  return parse_settings_file(*enciphered.data);
}

StoredSettings parse_settings_file(ByteSpan enciphered) {
  StoredSettings settings;
  Bytes plain = settings_cipher(enciphered);
  // Only the length and the "DV" bytes are checked; the version and length bytes at 2 and 3 are
  // not read. A short or unrecognised file leaves the defaults absent and product type 1.
  if (plain.size() >= 4 + kPackedDefaultsSize && plain[0] == 'D' && plain[1] == 'V') {
    PackedDefaults block;
    std::copy_n(plain.begin() + 4, kPackedDefaultsSize, block.begin());
    settings.defaults = block;
    int type = product_type_of(block);
    // A type outside 1 to 3, for example 0 or 7, falls back to 1.
    settings.product_type = type >= 1 && type <= 3 ? type : 1;
  }
  return settings;
}

// The block is taken by value, so stamping the product type leaves the caller's copy unchanged.
Bytes settings_file_bytes(PackedDefaults block, int product_type) {
  set_product_type(block, product_type);
  ByteWriter plain(4 + kPackedDefaultsSize);
  plain.u8('D');
  plain.u8('V');
  plain.u8(1);
  plain.u8(static_cast<std::uint8_t>(kPackedDefaultsSize));
  plain.bytes(block);
  return settings_cipher(plain.data());
}

bool write_settings_file(const std::filesystem::path& start_folder, PackedDefaults block,
                         int product_type) {
  return replace_file_atomically(start_folder / kSettingsFileName,
                                 settings_file_bytes(block, product_type));
}

}  // namespace ostra
