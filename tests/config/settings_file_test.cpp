/*
 * Tests the enciphered settings file written at exit and read at start. WriteExitSettings writes
 * settings.ini, and settings_cipher turns file bytes into plain bytes and plain bytes back into
 * file bytes. ReadStartupSettings restores the product type and the defaults, and falls back to
 * factory defaults with type 1 when the file is missing or damaged. Each test also walks the start
 * folder to make sure no plain copy named ~001.dat is left.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_io.h"
#include "database/startup_settings.h"
#include "support/test_support.h"

namespace ostra::test {
namespace {

namespace fs = std::filesystem;

struct StartFolder {
  StartFolder() : folder(WorkingFolder::create_temporary()) {}
  fs::path path() const { return folder->path(); }
  fs::path settings() const { return path() / "settings.ini"; }
  // No plain copy may be left anywhere below the start folder.
  bool plain_copy_left() const {
    for (const auto& entry : fs::recursive_directory_iterator(path()))
      if (entry.path().filename() == "~001.dat") return true;
    return false;
  }
  std::optional<WorkingFolder> folder;
};

TEST(SettingsFile, WrittenFileDeciphersToHeaderAndPackedBlock) {
  StartFolder start;
  DefaultValues d = factory_defaults(3);
  d.carrier.frequency = 12345;
  ASSERT_TRUE(WriteExitSettings(start.path(), d, 3));
  std::optional<Bytes> enciphered = read_file(start.settings());
  ASSERT_TRUE(enciphered);
  // 32 bytes are the 4-byte header plus the 28-byte packed block, and the header's last byte
  // carries that 28.
  ASSERT_EQ(enciphered->size(), 32u);
  Bytes plain = settings_cipher(*enciphered);
  PackedDefaults block = PackDefaults(d, 3);
  Bytes expected = {'D', 'V', 1, 28};
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(plain, expected);
  EXPECT_NE(*enciphered, plain);  // really enciphered
  EXPECT_FALSE(start.plain_copy_left());
}

TEST(SettingsFile, RestartRestoresValuesAndProductTypeButNotGroupFour) {
  StartFolder start;
  DefaultValues d = factory_defaults(2);
  d.service.favourite_groups = 0x0F;
  d.satellite.angle = 192;
  ASSERT_TRUE(WriteExitSettings(start.path(), d, 2));
  StartupSettings next = ReadStartupSettings(start.path());
  EXPECT_EQ(next.product_type, 2);
  EXPECT_EQ(next.defaults.satellite.angle, 192);
  // Stored 0x0F comes back as 0x07: bit 3, group four, is dropped on restart.
  EXPECT_EQ(next.defaults.service.favourite_groups, 0x07);
  EXPECT_TRUE(next.defaults.lnb.present);
  EXPECT_FALSE(start.plain_copy_left());
}

TEST(SettingsFile, MissingOrDamagedFileStartsWithFactoryDefaultsAndTypeOne) {
  StartFolder start;
  StartupSettings missing = ReadStartupSettings(start.path());
  EXPECT_EQ(missing.product_type, 1);
  EXPECT_EQ(lnb_word(missing.defaults.lnb), 0x7A5A2616u);

  // Three damaged files: the right length with no 'D','V' header, a header cut short, and an empty
  // file. Each one is enciphered the same way a written file is.
  for (Bytes plain : {Bytes(32, 0x00), Bytes{'D', 'V', 1}, Bytes{}}) {
    ASSERT_TRUE(write_file(start.settings(), settings_cipher(plain)));
    StartupSettings damaged = ReadStartupSettings(start.path());
    EXPECT_EQ(damaged.product_type, 1);
    EXPECT_FALSE(damaged.defaults.stored_block.has_value());
    EXPECT_EQ(damaged.defaults.lnb, factory_defaults(1).lnb);
  }
  EXPECT_FALSE(start.plain_copy_left());
}

}  // namespace
}  // namespace ostra::test
