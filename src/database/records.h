// The four record types of the channel database as the working store keeps them,
// the switch settings block, and their fixed-size working-store encodings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace ostra {

// Which record type carries the 8-byte switch settings.
enum class FormatVariant : int { SwitchOnLnb = 0, SwitchOnSatellite = 1, SwitchOnCarrier = 2 };

inline constexpr int kNameFieldSize = 20;  // 19 characters and the terminator
inline constexpr std::uint32_t kPidNone = 8192;
inline constexpr std::uint32_t kMaxRecordsPerType = 65535;

// A NUL-terminated 20-byte name field; the bytes behind the terminator are kept as
// loaded so that a record survives a round trip unchanged.
struct RecordName {
  std::array<char, kNameFieldSize> bytes{};

  std::string text() const;
  // Copies at most 19 characters and zero-fills the rest.
  void assign(std::string_view text);
  bool empty() const { return bytes[0] == '\0'; }
  bool operator==(const RecordName&) const = default;
  ByteSpan raw() const { return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}; }
};

// The LNB switching of one reception path.
struct SwitchSettings {
  std::uint8_t reserved_code = 0;  // not edited; 2 bits in the file
  std::uint8_t diseqc10 = 4;       // 0-3 port, 4 None
  std::uint8_t diseqc11 = 16;      // 0-15 port, 16 None
  std::uint8_t tone_burst = 2;     // 0 A, 1 B, 2 None
  std::uint8_t repeat = 0;         // 0 None, 1, 2
  std::uint8_t tone_22k = 2;       // 0 0K, 1 22K, 2 0/22K
  std::uint8_t filler1 = 0;        // 255 after loading from a file
  std::uint8_t filler2 = 0;
  bool operator==(const SwitchSettings&) const = default;
};

struct LnbRecord {
  std::uint16_t low_frequency = 0;   // MHz, 14 bits
  std::uint16_t high_frequency = 0;  // MHz, 14 bits
  std::uint8_t lnb_type = 0;         // 2 bits, meaning depends on the product type
  bool power = false;
  bool present = false;  // set on every record loaded from or written to a file
  SwitchSettings switches;  // carried with format variant 0
  bool operator==(const LnbRecord&) const = default;
};

struct SatelliteRecord {
  std::uint8_t lnb_index = 0;
  RecordName name;
  std::uint8_t east_west = 0;  // 0 East, 1 West
  std::int16_t angle = 0;      // tenths of a degree
  std::uint8_t position = 0;
  std::uint8_t factory_default = 0;
  std::uint16_t carrier_count = 0;
  SwitchSettings switches;  // carried with format variant 1
  bool operator==(const SatelliteRecord&) const = default;
};

struct CarrierRecord {
  RecordName name;
  std::uint8_t factory_default = 0;
  std::uint8_t satellite_index = 0;
  std::uint8_t skew_code = 90;  // 90 plus the signed skew
  std::uint8_t polarization = 0;  // 0 H, 1 V, 2 Left, 3 Right
  std::uint32_t symbol_rate = 0;  // kSps
  std::uint32_t frequency = 0;    // MHz
  std::uint8_t fec = 0;           // 0 AUTO, 1 1/2, 2 2/3, 3 3/4, 4 5/6, 5 7/8
  std::uint8_t filler = 0;
  std::uint16_t service_count = 0;
  SwitchSettings switches;  // carried with format variant 2
  bool operator==(const CarrierRecord&) const = default;
};

struct ServiceRecord {
  RecordName name;
  std::uint8_t service_type = 1;  // 1 TV, 2 Radio
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  std::uint8_t flag_c = 0;
  std::uint32_t video_pid = kPidNone;
  std::uint32_t audio_pid = kPidNone;
  std::uint32_t pcr_pid = kPidNone;
  std::uint8_t favourite_groups = 0;  // bits 0-3: groups 1-4
  std::uint8_t scrambled = 0;
  std::uint8_t preference = 0;
  std::uint8_t factory_default = 0;
  std::uint16_t program_number = 0;
  std::uint8_t flag_e = 0;
  std::uint8_t name_unchanged = 0;
  std::uint8_t pids_unchanged = 0;
  std::uint8_t flag_f = 0;
  std::uint16_t filler = 0;
  bool operator==(const ServiceRecord&) const = default;
};

// Working-store record sizes for a format variant.
std::size_t lnb_store_size(FormatVariant variant);
std::size_t satellite_store_size(FormatVariant variant);
std::size_t carrier_store_size(FormatVariant variant);
inline constexpr std::size_t kServiceStoreSize = 48;

// Encodings of the working-store files; the input span holds exactly one record.
Bytes encode_store(const LnbRecord& record, FormatVariant variant);
Bytes encode_store(const SatelliteRecord& record, FormatVariant variant);
Bytes encode_store(const CarrierRecord& record, FormatVariant variant);
Bytes encode_store(const ServiceRecord& record, FormatVariant variant);
// The same written into out, which holds exactly one record of the store size.
void encode_store_into(const LnbRecord& record, FormatVariant variant, MutableByteSpan out);
void encode_store_into(const SatelliteRecord& record, FormatVariant variant, MutableByteSpan out);
void encode_store_into(const CarrierRecord& record, FormatVariant variant, MutableByteSpan out);
void encode_store_into(const ServiceRecord& record, FormatVariant variant, MutableByteSpan out);
void decode_store(ByteSpan in, FormatVariant variant, LnbRecord& out);
void decode_store(ByteSpan in, FormatVariant variant, SatelliteRecord& out);
void decode_store(ByteSpan in, FormatVariant variant, CarrierRecord& out);
void decode_store(ByteSpan in, FormatVariant variant, ServiceRecord& out);

// LNB limit of a product type: 16 for type 2, 8 otherwise.
inline unsigned lnb_limit(int product_type) { return product_type == 2 ? 16u : 8u; }

// Display texts of the coded fields.
std::string_view lnb_type_text(int product_type, unsigned lnb_type);
std::string_view polarization_text(unsigned polarization);
std::string_view fec_text(unsigned fec);
std::string_view diseqc10_text(int product_type, unsigned value);
// "%05.1f" of angle x 0.1, e.g. 192 -> "019.2".
std::string angle_text(std::int16_t angle);

}  // namespace ostra
