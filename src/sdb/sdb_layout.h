// Shared pieces of the static database file layouts: signatures, section headers,
// the switch word, and the sizes of the new layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "database/records.h"

namespace ostra::sdb {

inline constexpr std::size_t kNewHeaderSize = 24;
inline constexpr std::size_t kOldHeaderSize = 16;
inline constexpr std::size_t kSectionHeaderSize = 16;
inline constexpr std::uint8_t kNewMajorVersion = 1;

inline constexpr std::string_view kTagLnb = "lnb";
inline constexpr std::string_view kTagSatellite = "Satelli";
inline constexpr std::string_view kTagCarrier = "Carrier";
inline constexpr std::string_view kTagService = "Service";
inline constexpr std::string_view kTagOsl = "OSL";
inline constexpr std::string_view kTagUserBox = "UserBox";
inline constexpr std::string_view kSectionOrder[6] = {kTagLnb,     kTagSatellite, kTagCarrier,
                                                      kTagService, kTagOsl,       kTagUserBox};

// Old-layout record sizes (the old layout knows only those of format variant 0).
inline constexpr std::uint16_t kOldLnbSize = 12;
inline constexpr std::uint16_t kOldSatelliteSize = 28;
inline constexpr std::uint16_t kOldCarrierSize = 36;
inline constexpr std::uint16_t kOldServiceSize = 32;

// New-layout record sizes for a format variant.
std::uint16_t new_lnb_size(FormatVariant variant);
std::uint16_t new_satellite_size(FormatVariant variant);
std::uint16_t new_carrier_size(FormatVariant variant);
inline constexpr std::uint16_t kNewServiceSize = 32;
inline constexpr std::uint16_t kOslEntrySize = 2;
inline constexpr std::uint16_t kUserBoxSize = 196;

// Empty slots of full tables.
inline constexpr std::uint32_t kEmptyLnbWord = 0xAA5A2616;
inline constexpr std::uint32_t kEmptySwitchWord = 0xFFFF0A12;

struct SectionHeader {
  std::string tag;  // up to the first NUL of the 8-byte field
  std::uint16_t record_size = 0;
  std::uint16_t count = 0;
};

void write_section_header(ByteWriter& out, std::string_view tag, std::uint16_t record_size,
                          std::uint16_t count);
SectionHeader read_section_header(ByteReader& in);  // throws TruncatedInput

std::uint32_t pack_switch_word(const SwitchSettings& s);
// The filler bytes read back as 255.
SwitchSettings unpack_switch_word(std::uint32_t word);

}  // namespace ostra::sdb
