// The receiver's active database image (256 KiB: services and carriers, LNBs and
// satellites, the channel order) and its E2P image (counters, carrier parameters, the
// user settings record), built from a database and read back from a download.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "config/user_settings.h"
#include "database/database.h"

namespace ostra::link {

inline constexpr std::size_t kAdbImageSize = 262144;
inline constexpr std::size_t kE2pImageSize = 8180;
inline constexpr std::size_t kCsdSize = 160000;  // services and carriers share it
inline constexpr std::size_t kLsdOffset = 160000;
inline constexpr std::size_t kOslOffset = 196608;
inline constexpr std::size_t kOslPartitionSize = 50004;
inline constexpr std::size_t kKelvoOffset = 8;
inline constexpr std::size_t kKelvoSize = 28;
inline constexpr std::size_t kCarrierParamOffset = 48;
inline constexpr std::size_t kCarrierParamSize = 32;

inline std::size_t user_settings_offset(int product_type) { return product_type == 2 ? 80 : 92; }
inline unsigned lnb_slots(int product_type) { return product_type == 2 ? 16 : 8; }
inline unsigned satellite_limit(int product_type) { return product_type == 2 ? 64 : 70; }

// The limits of the upload, with their messages; empty when the database fits.
std::string check_adb_limits(const Database& db, int product_type);

// Writes the partitions into a 262144-byte image; bytes no partition writes are kept.
// Returns the number of carrier entries written (placeholders included).
std::uint32_t write_adb_partitions(const Database& db, int product_type, MutableByteSpan image);

// Writes the Kelvo record, the carrier parameter block and the user settings record into
// an 8180-byte E2P image. fresh: the image was just created (all 0xFF).
void write_e2p_image(const Database& db, int product_type, std::uint32_t carrier_entries,
                     const UserSettingsBlock& user_settings, bool fresh, MutableByteSpan e2p);

// What a download brings back.
struct ParsedImages {
  Database database;
  UserSettingsBlock user_settings{};
};

// Reads the database back out of an active database and an E2P image. error receives
// the message to show when they cannot be used ("Product type mismatch...").
std::optional<ParsedImages> parse_adb_images(ByteSpan adb, ByteSpan e2p, int product_type,
                                             std::string& error);

inline constexpr const char* kProductTypeMismatch =
    "Product type mismatch.\nPlease select correct product type";

}  // namespace ostra::link
