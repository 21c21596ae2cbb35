/*
 * Checks the factory defaults of each product type, the packing of a DefaultValues into a
 * PackedDefaults block and back, and how a change of product type chooses between a stored block
 * and factory values. PackDefaults packs, unpack_defaults reads back, and load_u32_le and
 * store_u32_le reach single 32-bit words of the block by byte offset, so word n sits at offset 4n.
 */
#include "database/default_values.h"

#include <gtest/gtest.h>

#include "database/startup_settings.h"
#include "support/test_support.h"

namespace ostra::test {
namespace {

// Types 1 and 3 share one LNB word and type 2 has its own, so the expectations fix that pairing;
// the field checks that follow look at type 1 only.
TEST(FactoryDefaults, LnbWordsAndValuesPerProductType) {
  EXPECT_EQ(lnb_word(factory_defaults(1).lnb), 0x7A5A2616u);
  EXPECT_EQ(lnb_word(factory_defaults(3).lnb), 0x7A5A2616u);
  EXPECT_EQ(lnb_word(factory_defaults(2).lnb), 0x4A5A2616u);
  DefaultValues d = factory_defaults(1);
  EXPECT_EQ(d.lnb.switches, (SwitchSettings{2, 4, 16, 2, 0, 2, 0, 0}));
  EXPECT_EQ(d.carrier.frequency, 3000u);
  EXPECT_EQ(d.carrier.symbol_rate, 1000u);
  EXPECT_EQ(d.carrier.skew_code, 90);
  EXPECT_EQ(d.service.video_pid, kPidNone);
  EXPECT_EQ(d.service.flag_e, 1);
}

// Values in every field, so a bit slip in one field shows as a difference.
DefaultValues varied_defaults() {
  // Starts from type 2, the type the round-trip test packs with, and then replaces the factory
  // value of each packed field; mixed patterns such as 0x12345678 make a shifted or truncated
  // field read back as a different number.
  DefaultValues d = factory_defaults(2);
  d.lnb.low_frequency = 5150;
  d.lnb.high_frequency = 16383;
  d.lnb.lnb_type = 2;
  d.lnb.power = false;
  d.lnb.switches = SwitchSettings{3, 3, 15, 1, 2, 1, 0, 0};
  d.satellite.lnb_index = 7;
  d.satellite.east_west = 1;
  d.satellite.position = 64;
  d.satellite.angle = 3600;
  d.satellite.factory_default = 1;
  d.carrier.frequency = 0x12345678;
  d.carrier.symbol_rate = 0xABCDEF;
  d.carrier.polarization = 3;
  d.carrier.fec = 5;
  d.carrier.skew_code = 180;
  d.carrier.factory_default = 1;
  d.service.service_type = 2;
  d.service.video_pid = 8191;
  d.service.audio_pid = 1;
  d.service.pcr_pid = 4097;
  d.service.favourite_groups = 0x0F;
  d.service.scrambled = 1;
  d.service.preference = 1;
  d.service.factory_default = 1;
  return d;
}

// The expected value is d with the changes a pack and unpack makes: the present mark set, the
// group bit 0x08 dropped (0x0F reads back as 0x07), and the service flags below read back as 1.
TEST(PackedDefaults, RoundTripKeepsEveryPackedFieldAndDropsGroupFour) {
  DefaultValues d = varied_defaults();
  PackedDefaults block = PackDefaults(d, 2);
  EXPECT_EQ(product_type_of(block), 2);
  DefaultValues back = unpack_defaults(block, 2);
  DefaultValues expected = d;
  expected.lnb.present = true;               // a restored word carries the present mark
  expected.service.favourite_groups = 0x07;  // group 4 is not kept
  // The unpacked satellite and carrier hold the LNB's switch settings, whatever they held before
  // packing.
  expected.satellite.switches = expected.carrier.switches = expected.lnb.switches;
  expected.service.flag_e = expected.service.name_unchanged = expected.service.pids_unchanged =
      expected.service.flag_f = 1;
  // Compared level by level so a failure names the part that differs.
  EXPECT_EQ(back.lnb, expected.lnb);
  EXPECT_EQ(back.satellite, expected.satellite);
  EXPECT_EQ(back.carrier, expected.carrier);
  EXPECT_EQ(back.service, expected.service);
}

// When d carries a stored block, the bits no field writes come through from it. Here word 5 bit 30
// and word 6 bits 15 to 31 are set only in that block and must survive packing.
TEST(PackedDefaults, BitsNoFieldUsesKeepTheirValueAsRead) {
  PackedDefaults stored{};
  store_u32_le(stored, 20, 0x40000000u);  // word 5 bit 30
  store_u32_le(stored, 24, 0xFFFF8000u);  // word 6 bits 15-31
  DefaultValues d = factory_defaults(1);
  d.stored_block = stored;
  PackedDefaults block = PackDefaults(d, 3);
  EXPECT_EQ(load_u32_le(block, 20) & 0x40000000u, 0x40000000u);
  EXPECT_EQ(load_u32_le(block, 24) & 0xFFFF8000u, 0xFFFF8000u);
  // The product type comes from the argument to PackDefaults, not from the stored block, which was
  // all zero.
  EXPECT_EQ(product_type_of(block), 3);
  // Built from factory values, those bits are clear.
  EXPECT_EQ(load_u32_le(PackDefaults(factory_defaults(1), 1), 24) & 0xFFFF8000u, 0u);
}

// ChangeProductType reloads d for the new type. With no stored block it takes that type's factory
// values; with one it unpacks the block, so the high frequency 16383 from varied_defaults appears
// even though the block was packed for type 2.
TEST(LoadDefaultsOnProductTypeChange, StoredBlockWinsOverFactoryValues) {
  DefaultValues d = factory_defaults(1);
  int type = 1;
  ChangeProductType(d, type, 2);
  EXPECT_EQ(lnb_word(d.lnb), 0x4A5A2616u);  // no block read: factory values of type 2
  d.stored_block = PackDefaults(varied_defaults(), 2);
  ChangeProductType(d, type, 1);
  // type is taken by reference and holds the new product type afterwards.
  EXPECT_EQ(type, 1);
  EXPECT_EQ(d.lnb.high_frequency, 16383);
  // Loading from the block leaves d.stored_block in place.
  EXPECT_TRUE(d.stored_block.has_value());
}

// A value outside its list of choices is replaced on unpack by the factory value: the DiSEqC
// setting of 7 reads back as 4 and the FEC of 7 as 0.
TEST(LoadDefaults, ValuesOutsideTheirListsFallBackToFactoryValues) {
  PackedDefaults block = PackDefaults(factory_defaults(1), 1);
  std::uint32_t w1 = load_u32_le(block, 4);
  set_bits(w1, 8, 10, 7);  // DiSEqC 1.0 beyond "None"
  store_u32_le(block, 4, w1);
  std::uint32_t w6 = load_u32_le(block, 24);
  set_bits(w6, 0, 2, 7);  // FEC beyond "7/8"
  store_u32_le(block, 24, w6);
  DefaultValues d = unpack_defaults(block, 1);
  EXPECT_EQ(d.lnb.switches.diseqc10, 4);
  EXPECT_EQ(d.carrier.fec, 0);
}

}  // namespace
}  // namespace ostra::test
