// The configuration file (*.ECF) of BIN2URT: our own text format after "eC".
#include <gtest/gtest.h>

#include <string>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/ecf_file.h"

namespace ostra::image {
namespace {

// Climbs two folders above the fixtures folder and picks samples/stb-release.ecf there, so every
// test that uses it depends on that folder layout and on the contents of the shipped sample.
std::filesystem::path sample_ecf() {
  return std::filesystem::path(OSTRA_FIXTURES_DIR).parent_path().parent_path() / "samples" /
         "stb-release.ecf";
}

TEST(Ecf, TheShippedSampleParses) {
  // read_ecf_file leaves file empty and fills problem when parsing fails, and the ASSERT prints
  // that problem.
  EcfParseResult r = read_ecf_file(sample_ecf());
  ASSERT_TRUE(r.file) << r.problem;
  ASSERT_EQ(r.file->configurations.size(), 2u);
  EXPECT_EQ(r.file->configurations[0].name, "STB-7000 release");
  EXPECT_EQ(r.file->configurations[0].images.size(), 3u);
  // configuration_names lists the names in file order, matching configurations[0] and
  // configurations[1].
  EXPECT_EQ(configuration_names(sample_ecf()),
            (std::vector<std::string>{"STB-7000 release", "STB-7000 field test"}));

  std::string problem;
  // Both indices are zero-based: configuration 0, image 0. The problem pointer is optional, as the
  // next call without it shows, and it receives the reason when no settings come back.
  std::optional<UploadSettings> app = ReadUploadSettingsFromCfgFile(sample_ecf(), 0, 0, &problem);
  ASSERT_TRUE(app) << problem;
  EXPECT_EQ(app->file, "application.bin");
  EXPECT_EQ(app->image_type, kImageTypeApplication);
  EXPECT_EQ(app->header_table_id, 0xF1);
  EXPECT_EQ(app->block_table_id, 0xF2);
  EXPECT_EQ(app->partition_kb, 32u);
  EXPECT_EQ(app->block_size, 2048);
  // description repeats image_type and carries the remaining per-image values; compressed is an
  // integer flag, 1 for this image and 0 for the next.
  const ImageDescription& d = app->description;
  EXPECT_EQ(d.image_type, kImageTypeApplication);
  EXPECT_EQ(d.destination, kPartitionApplication);
  EXPECT_EQ(d.manufacture_id, 0xA2);
  EXPECT_EQ(d.loader_text, "Main Software");
  EXPECT_EQ(d.start_address, 0x7F800000u);
  EXPECT_EQ(d.end_address, 0x7FA00000u);
  EXPECT_EQ(d.hardware_major, 1);
  EXPECT_EQ(d.hardware_minor, 0);
  EXPECT_EQ(d.compressed, 1);
  EXPECT_EQ(d.decompress_address, 0x80010000u);

  std::optional<UploadSettings> res = ReadUploadSettingsFromCfgFile(sample_ecf(), 0, 1);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->description.destination, kPartitionFont);  // the default for a resource image
  EXPECT_EQ(res->description.compressed, 0);

  // The second configuration sets its own partition size, block size and hardware minor, so none
  // of these carry over from the first configuration.
  std::optional<UploadSettings> field = ReadUploadSettingsFromCfgFile(sample_ecf(), 1, 0);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->partition_kb, 16u);
  EXPECT_EQ(field->block_size, 1024);
  EXPECT_EQ(field->description.hardware_minor, 1);

  // The second configuration has a single image, so index 1 fails; the message counts images from
  // one, hence "no image 2".
  EXPECT_FALSE(ReadUploadSettingsFromCfgFile(sample_ecf(), 1, 1, &problem));
  EXPECT_EQ(problem, "configuration \"STB-7000 field test\" has no image 2");
  // Only two configurations exist, so index 2 fails. A missing file fails the same way, through
  // the empty return value.
  EXPECT_FALSE(ReadUploadSettingsFromCfgFile(sample_ecf(), 2, 0, &problem));
  EXPECT_FALSE(
      ReadUploadSettingsFromCfgFile(sample_ecf().parent_path() / "none.ecf", 0, 0, &problem));
}

// A key set in an [image] wins, and a key left out there falls back to its [configuration]. The
// capitalised [Configuration] and Name are accepted.
TEST(Ecf, ImageValuesOverrideTheConfigurations) {
  const char* text =
      "eC\n"
      "[Configuration]\n"
      "Name = One\n"
      "block-size = 512\n"
      "loader-text = Default\n"
      "adb-start = 0x7FE00000\n"
      "[image]\n"
      "file = a.bin\n"
      "type = 0\n"
      "block-size = 100\n"
      "software = A.F\n"
      "[image]\n"
      "file = b.bin\n"
      "type = rcu image\n";
  EcfParseResult r = parse_ecf(text);
  ASSERT_TRUE(r.file) << r.problem;
  const EcfConfiguration& c = r.file->configurations[0];
  // upload_settings merges one configuration with one of its images; parse_ecf works on text
  // alone, with no file involved.
  UploadSettings a = upload_settings(c, c.images[0]);
  UploadSettings b = upload_settings(c, c.images[1]);
  // Traced: a sets block-size 100 over the configuration's 512, while b sets none and gets 512.
  EXPECT_EQ(a.block_size, 100);
  EXPECT_EQ(b.block_size, 512);
  EXPECT_EQ(a.description.loader_text, "Default");
  // "A.F" is read as hexadecimal MAJOR.MINOR, giving 10 and 15.
  EXPECT_EQ(a.description.software_major, 10);
  EXPECT_EQ(a.description.software_minor, 15);
  EXPECT_EQ(a.description.adb_start, 0x7FE00000u);
  // The type may be a name instead of a number: "rcu image" gives 5.
  EXPECT_EQ(b.image_type, 5);
  // With no dest key, the destination follows the type: type 0 gets the database partition, while
  // b's type gets 0.
  EXPECT_EQ(a.description.destination, kPartitionDatabase);
  EXPECT_EQ(b.description.destination, 0);
}

TEST(Ecf, WriteThenParseGivesTheSameFile) {
  EcfParseResult r = read_ecf_file(sample_ecf());
  ASSERT_TRUE(r.file);
  std::string text = write_ecf(*r.file);
  // rfind(x, 0) == 0 is a prefix test, so the written text must begin with "eC".
  EXPECT_EQ(text.rfind("eC", 0), 0u);
  EcfParseResult again = parse_ecf(text);
  ASSERT_TRUE(again.file) << again.problem;
  ASSERT_EQ(again.file->configurations.size(), r.file->configurations.size());
  for (std::size_t i = 0; i < r.file->configurations.size(); ++i) {
    const EcfConfiguration &x = r.file->configurations[i], &y = again.file->configurations[i];
    EXPECT_EQ(x.name, y.name);
    // values is compared as a whole, so the writer must keep every key and value it read.
    EXPECT_EQ(x.values, y.values);
    ASSERT_EQ(x.images.size(), y.images.size());
    for (std::size_t j = 0; j < x.images.size(); ++j)
      EXPECT_EQ(x.images[j].values, y.images[j].values);
  }
  // Writing the reparsed file reproduces the text exactly, so repeated rounds do not change the
  // output.
  EXPECT_EQ(write_ecf(*again.file), text);
}

// Each bad text must fail with a message that begins with the expected words; anything after them
// is not checked. Lines count from 1, even for an empty text.
TEST(Ecf, MistakesNameTheirLine) {
  struct Case {
    const char* text;
    const char* problem;
  };
  // A missing name, file or type is reported at the section's header line, and a repeated
  // configuration name at the second header. In the number cases, 1234567890 has ten digits and
  // 7FG00000 holds a G; "100" read as hexadecimal is 0x100 and is refused. Partition size 64 and
  // block size 4096 are refused, while the sample's 32, 16, 2048 and 1024 pass. The
  // sixteen-character loader text is refused, while the thirteen-character "Main Software" passed.
  const Case cases[] = {
      {"", "line 1: a configuration file begins with the two characters \"eC\""},
      {"EC\n", "line 1: a configuration file begins with the two characters \"eC\""},
      {"eC\n[image]\nfile = a\n", "line 2: an [image] section comes after its [configuration]"},
      {"eC\nname = x\n", "line 2: a value comes after a [configuration] line"},
      {"eC\n[configuration]\nname = x\n[images]\n", "line 4: unknown section [images]"},
      {"eC\n[configuration]\nname x\n", "line 3: expected \"key = value\""},
      {"eC\n[configuration]\nnam = x\n", "line 3: unknown key \"nam\""},
      {"eC\n[configuration]\nname = x\nname = y\n", "line 4: \"name\" is given twice"},
      {"eC\n[configuration]\nname = x\nfile = a.bin\n",
       "line 4: \"file\" belongs to an [image] section"},
      {"eC\n[configuration]\nname = x\n[image]\nname = y\n",
       "line 5: \"name\" belongs to a [configuration]"},
      {"eC\n[configuration]\nname = x\nstart = 1234567890\n",
       "line 4: start: expected a hexadecimal address"},
      {"eC\n[configuration]\nname = x\nstart = 7FG00000\n",
       "line 4: start: expected a hexadecimal address"},
      {"eC\n[configuration]\nname = x\nmanufacture-id = 100\n",
       "line 4: manufacture-id: expected a hexadecimal"},
      {"eC\n[configuration]\nname = x\npartition-kb = 64\n",
       "line 4: partition-kb: expected a partition size"},
      {"eC\n[configuration]\nname = x\nblock-size = 4096\n",
       "line 4: block-size: expected a block size"},
      {"eC\n[configuration]\nname = x\nhardware = 1\n", "line 4: hardware: expected MAJOR.MINOR"},
      {"eC\n[configuration]\nname = x\ncompressed = maybe\n",
       "line 4: compressed: expected yes or no"},
      {"eC\n[configuration]\nname = x\nloader-text = Sixteen chars...\n",
       "line 4: loader-text: a loader text"},
      {"eC\n[configuration]\nname = x\ndest = FLASH\n", "line 4: dest: expected a destination"},
      {"eC\n[configuration]\nname = x\n[image]\nfile = a\ntype = Firmware\n",
       "line 6: type: expected an image type"},
      {"eC\n[configuration]\nblock-size = 1\n", "line 2: a [configuration] needs a name"},
      {"eC\n[configuration]\nname = x\n[configuration]\nname = x\n",
       "line 4: the configuration name \"x\" is used twice"},
      {"eC\n[configuration]\nname = x\n[image]\ntype = 2\n", "line 4: an [image] needs a file"},
      {"eC\n[configuration]\nname = x\n[image]\nfile = a\n", "line 4: an [image] needs a type"},
      {"eC\n[configuration]\nname =\n", "line 3: name: the value is empty"},
  };
  for (const Case& c : cases) {
    EcfParseResult r = parse_ecf(c.text);
    EXPECT_FALSE(r.file) << c.text;
    // The expected text must be found at position 0, the same prefix test as above.
    EXPECT_EQ(r.problem.rfind(c.problem, 0), 0u) << c.text << " -> " << r.problem;
  }
}

TEST(Ecf, CommentsBlankLinesAndWindowsLineEnds) {
  // The text after "eC" on the first line becomes the title. \r\n line ends, blank lines and lines
  // starting with # or ; are all skipped.
  EcfParseResult r =
      parse_ecf("eC title\r\n\r\n# comment\r\n; another\r\n[configuration]\r\n  name =  A B  \r\n");
  ASSERT_TRUE(r.file) << r.problem;
  EXPECT_EQ(r.file->title, "title");
  // Spaces around the value are trimmed, and the one inside it is kept.
  EXPECT_EQ(r.file->configurations[0].name, "A B");
  // is_configuration_file needs only the two leading characters; "e" alone is too short.
  EXPECT_TRUE(is_configuration_file("eC"));
  EXPECT_FALSE(is_configuration_file("e"));
}

TEST(Ecf, AFileWithoutEcGivesNoNames) {
  auto folder = WorkingFolder::create_temporary();
  auto path = folder->path() / "x.ecf";
  std::string text = "[configuration]\nname = x\n";
  ASSERT_TRUE(write_file(path, Bytes(text.begin(), text.end())));
  // configuration_names gives an empty list both for a file without the "eC" start and for a
  // missing file, instead of reporting a problem.
  EXPECT_TRUE(configuration_names(path).empty());
  EXPECT_TRUE(configuration_names(folder->path() / "missing.ecf").empty());
}

TEST(Ecf, ImageFilesAreRelativeToTheConfigurationFile) {
  // A relative image name is joined to the folder of the .ecf file; an absolute one is kept
  // unchanged.
  EXPECT_EQ(resolve_image_file("/a/b/c.ecf", "x.bin"), std::filesystem::path("/a/b/x.bin"));
  EXPECT_EQ(resolve_image_file("/a/b/c.ecf", "/y/x.bin"), std::filesystem::path("/y/x.bin"));
}

TEST(Numbers, HexAndVersions) {
  // parse_hex accepts values up to 0xFFFFFFFF, with or without 0x and in either letter case.
  // 100000000 overflows 32 bits and is refused, as are an empty text, a bare 0x and a sign.
  EXPECT_EQ(parse_hex("7FE40000"), 0x7FE40000u);
  EXPECT_EQ(parse_hex("0x7fe40000"), 0x7FE40000u);
  EXPECT_EQ(parse_hex("FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_FALSE(parse_hex("100000000"));
  EXPECT_FALSE(parse_hex(""));
  EXPECT_FALSE(parse_hex("0x"));
  EXPECT_FALSE(parse_hex("-1"));
  // The second argument is an upper limit: "100" is 0x100, which is above 0xFF.
  EXPECT_FALSE(parse_hex("100", 0xFF));
  EXPECT_EQ(parse_version("1.0"), (std::pair<std::uint16_t, std::uint16_t>{1, 0}));
  // parse_version reads both parts as hexadecimal: "1F.a" gives 31 and 10. Exactly two parts are
  // needed, and "100.0" fails although 0x100 fits a uint16, so each part is held to a smaller
  // limit.
  EXPECT_EQ(parse_version("1F.a"), (std::pair<std::uint16_t, std::uint16_t>{0x1F, 0xA}));
  EXPECT_FALSE(parse_version("1"));
  EXPECT_FALSE(parse_version("1.2.3"));
  EXPECT_FALSE(parse_version("100.0"));
}

}  // namespace
}  // namespace ostra::image
