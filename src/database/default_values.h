// The default field values of new records, their factory values per product type,
// and the packed 28-byte block that carries them from one run to the next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "config/settings_file.h"
#include "database/records.h"

namespace ostra {

// The four groups are kept as records so that a new record is a copy of its group.
// Only the fields the Default Values dialog edits matter; names and counts stay empty.
struct DefaultValues {
  LnbRecord lnb;              // frequencies, type, power and the switch settings
  SatelliteRecord satellite;  // LNB index, East/West, position, angle, factory default
  CarrierRecord carrier;      // frequency, symbol rate, polarization, FEC, skew, factory default
  ServiceRecord service;      // type, PIDs, groups, scramble, preference, factory default, flags
  // The block read at start, when there was one; its unused bits are written back as
  // they were, and a product-type change restores its values.
  std::optional<PackedDefaults> stored_block;
  bool operator==(const DefaultValues&) const = default;
};

// The values a receiver starts with, for a product type.
DefaultValues factory_defaults(int product_type);

// Fills the values from the stored block when one was read at start, else from the
// factory table of the product type.
void LoadDefaults(DefaultValues& defaults, int product_type);

// The packed block of the values and the product type, for the settings file.
PackedDefaults PackDefaults(const DefaultValues& defaults, int product_type);

// The values a block holds (without touching stored_block).
DefaultValues unpack_defaults(const PackedDefaults& block, int product_type);

// The LNB words of the factory LNBs: 0x7A5A2616 (types 1 and 3), 0x4A5A2616 (type 2).
std::uint32_t lnb_word(const LnbRecord& lnb);

}  // namespace ostra
