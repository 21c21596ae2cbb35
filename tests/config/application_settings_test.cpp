/*
 * Tests how application settings are read from and written to a SettingsStore file. A first read
 * fills in the defaults and creates the sections, and the paths are written back at exit. Path
 * names are checked for spaces, and changing the product type clears two dump files in a folder.
 */
#include "config/application_settings.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "config/serial_devices.h"

namespace ostra {
namespace {

TEST(ApplicationSettings, FirstRunCreatesKeysAndPathsPersistOnlyIntoExistingKeys) {
  auto folder = WorkingFolder::create_temporary();
  const auto path = folder->path() / "store.ini";
  {
    SettingsStore store(path);
    ApplicationSettings s;
    read_application_settings(store, s);
    PortSettings first_run;  // the defaults, with the first serial device of this machine
    first_run.port_name = DefaultSerialPort(ListSerialDevices());
    EXPECT_EQ(s.port, first_run);
    EXPECT_TRUE(store.has_section("Configuration"));
    s.configuration_path = "/cfg/stb.ecf";
    write_paths_at_exit(store, s);
  }
  SettingsStore again(path);
  ApplicationSettings s;
  read_application_settings(again, s);
  EXPECT_EQ(s.configuration_path, "/cfg/stb.ecf");
  // Only the configuration path was set, so the parser path stays empty.
  EXPECT_EQ(s.parser_path, "");
}

TEST(ApplicationSettings, PathsWithSpacesAndProductTypeChanges) {
  EXPECT_EQ(check_settings_path("/my configs/a.ecf"),
            "/my configs/a.ecf\nFolder or Filename is having SPACE. Rename it and try");
  EXPECT_EQ(check_settings_path("/configs/a.ecf"), "");
  auto folder = WorkingFolder::create_temporary();
  for (const char* name : {"ZqvADBDump.dbi", "ZqvE2PDump.dbi"})
    write_file(folder->path() / name, Bytes{1});
  ApplicationSettings s;
  // Asking for type 1 returns false and leaves the files. Asking for type 2 returns true and
  // deletes both of them.
  EXPECT_FALSE(change_product_type(s, 1, folder->path()));
  EXPECT_TRUE(std::filesystem::exists(folder->path() / "ZqvADBDump.dbi"));
  EXPECT_TRUE(change_product_type(s, 2, folder->path()));
  EXPECT_FALSE(std::filesystem::exists(folder->path() / "ZqvADBDump.dbi"));
  EXPECT_FALSE(std::filesystem::exists(folder->path() / "ZqvE2PDump.dbi"));
  EXPECT_EQ(product_type_text(s.product_type), "Type 2");
}

}  // namespace
}  // namespace ostra
