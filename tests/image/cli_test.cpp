// ostra compress, decompress, urt and urt-info, run as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/compressed_image.h"
#include "image/ecf_file.h"
#include "image/sample_images.h"
#include "image/urt_file.h"
#include "image/urt_reader.h"

namespace ostra::image {
namespace {

// Result of one CLI run: the exit code, or -1 when the process could not be started or did not
// exit normally, plus everything it wrote to stdout and stderr.
struct CliRun {
  int status = -1;
  std::string out, err;
};

// Each test gets a fresh temporary folder, and run() changes into it, so tests name their files by
// bare relative names and cannot see files left by other tests.
class Cli : public testing::Test {
 protected:
  std::optional<WorkingFolder> folder = WorkingFolder::create_temporary();
  std::filesystem::path path(const std::string& name) const { return folder->path() / name; }
  // Wraps the path in single quotes so the shell keeps a path with spaces as one word.
  std::string arg(const std::string& name) const { return "'" + path(name).string() + "'"; }

  // Runs the CLI through the shell from inside the test folder. Arguments are pasted in unquoted,
  // so callers quote values with spaces themselves, as kSingle does for 'Main Software'.
  // SOURCE_DATE_EPOCH is fixed so any timestamp the tool writes is the same on every run. stderr
  // is redirected to a file because popen captures only stdout, and that file is overwritten on
  // each run.
  CliRun run(const std::string& args) const {
    std::string err_file = path("stderr.txt").string();
    std::string command = "cd '" + folder->path().string() + "' && SOURCE_DATE_EPOCH=1700000000 '" +
                          OSTRA_CLI_PATH + "' " + args + " 2>'" + err_file + "'";
    CliRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    // If popen fails, the result keeps status -1 and empty output, so any test expecting 0, 1 or 2
    // fails.
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int status = ::pclose(pipe);
    // A run killed by a signal maps to -1 rather than to a code a test might expect.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // stderr is read only after pclose, when the process has finished writing the file.
    std::ifstream err(err_file);
    r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return r;
  }

  // ASSERT_TRUE inside a void helper returns only from put. The test carries on, and its later
  // checks then fail against the missing file.
  void put(const std::string& name, const Bytes& data) const {
    ASSERT_TRUE(write_file(path(name), data));
  }
  // A missing file reads as empty bytes, so comparing it with expected content fails instead of
  // throwing.
  Bytes get(const std::string& name) const { return read_file(path(name)).value_or(Bytes{}); }
};

// Checks that the CLI output is byte for byte the library's container, for every zlib level and
// for Bin2Cod, and that decompress restores the input. db.z and back.bin are overwritten on each
// pass of the loop.
TEST_F(Cli, CompressAndDecompressRoundTripWithBothCodersAndEveryLevel) {
  Bytes image = test::make_database_image(40000);
  put("db.bin", image);
  for (int level = 1; level <= 9; ++level) {
    CliRun c = run("compress db.bin -o db.z --level " + std::to_string(level));
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "db.bin\nis compressed as\ndb.z\n");
    EXPECT_EQ(get("db.z"), compress_zlib(image, level).file);
    CliRun d = run("decompress db.z -o back.bin");
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(get("back.bin"), image);
  }
  // decompress is given no --type. It picks the coder from the file itself and names it on stdout.
  CliRun c = run("compress db.bin -o db.b2c --type bin2cod");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(get("db.b2c"), compress_bin2cod(image).file);
  CliRun d = run("decompress db.b2c -o back.bin");
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_NE(d.out.find("Bin2Cod"), std::string::npos);
  EXPECT_EQ(get("back.bin"), image);
  // The default is Zlib at level 6.
  ASSERT_EQ(run("compress db.bin -o default.z").status, 0);
  EXPECT_EQ(get("default.z"), compress_zlib(image, 6).file);
}

// Problems with the input file exit with 1 and a "Compression:" message. Bad options exit with 2.
TEST_F(Cli, CompressRefusals) {
  put("empty.bin", {});
  put("noise.bin", test::make_noise(3000));
  CliRun r = run("compress empty.bin -o x.z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Compression: Binary file does not contains any data to compress.\n");
  // A refused compression writes no output file.
  EXPECT_FALSE(std::filesystem::exists(path("x.z")));
  r = run("compress missing.bin -o x.z");
  EXPECT_EQ(r.status, 1);
  // The caption line is followed by the system's reason, prefixed with the file name as given.
  EXPECT_EQ(r.err,
            "Compression: Binary file does not exist or invalid path.\n"
            "missing.bin: No such file or directory\n");
  // Noise cannot be coded into fewer bytes than it has, so Bin2Cod reports a plain compression
  // failure.
  r = run("compress noise.bin -o x.z --type bin2cod");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Compression: Compression failed.\n");
  EXPECT_EQ(run("compress noise.bin -o x.z --level 0").status, 2);
  EXPECT_EQ(run("compress noise.bin -o x.z --type lzma").status, 2);
}

TEST_F(Cli, DecompressNamesTheProblem) {
  Bytes file = compress_bin2cod(test::make_text(2000)).file;
  // Byte 8 is the low byte of the stored CRC-16 of the uncompressed data. After flipping it,
  // decoding succeeds but the data no longer matches the stored CRC.
  file[8] ^= 1;
  put("bad.b2c", file);
  CliRun r = run("decompress bad.b2c -o out.bin");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.b2c: CRC-16 of the decompressed data"), std::string::npos) << r.err;
  // A failed decompression leaves no partial output behind.
  EXPECT_FALSE(std::filesystem::exists(path("out.bin")));
  put("text.txt", test::make_text(100));
  // Plain text lacks the container's magic, and the message says so.
  r = run("decompress text.txt -o out.bin");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("does not begin with \"HWC$\""), std::string::npos);
}

// Options for one application image, shared by two tests. The loader text is quoted because run()
// hands its arguments to the shell unquoted.
const char* kSingle =
    "--image-type Application --dest FLASHROM_APPLICATION_PARTITION --loader-text 'Main Software' "
    "--manufacture-id A2 --start 7F800000 --end 7FA00000 --hw 1.2 --sw 3.4";

TEST_F(Cli, UrtSingleImagePassesVerifyAndExtractGivesThePreparedImageBack) {
  Bytes image = test::make_application_image(100000);
  put("app.bin", image);
  // Each case pairs an option string with what the header should then hold: image type code,
  // info-block flag, address-group flag, compressed flag, partition size in KB and block size.
  struct Case {
    std::string options;
    std::uint16_t type;
    std::uint8_t info, groups, compressed;
    unsigned kb;
    std::uint16_t block;
  };
  // The first case shows the defaults: 32 KB partitions, 2048-byte blocks and an info block. The
  // fourth uses the largest allowed values, 63 KB and 4095 bytes. The last uses image type 0 with
  // no --dest.
  const Case cases[] = {
      {kSingle, 2, 1, 0, 0, 32, 2048},
      {std::string(kSingle) + " --no-info-block --partition-kb 16 --block-size 1024", 2, 0, 0, 0,
       16, 1024},
      {std::string(kSingle) +
           " --compressed --decompress-address 80010000 --address-groups 7FA00000 7FC00000 "
           "7FE40000 7FE50000 7FE00000 7FE40000",
       2, 1, 1, 1, 32, 2048},
      {"--image-type Resource --dest 2 --loader-text Fonts --manufacture-id 1 --start 7F800000 "
       "--end 7F820000 "
       "--header-table-id 10 --block-table-id 11 --header-flag 5 --partition-kb 63 --block-size "
       "4095",
       1, 1, 0, 0, 63, 4095},
      {"--image-type 0 --loader-text DB --manufacture-id 1 --start 7F800000 --end 7F820000 "
       "--no-info-block",
       0, 0, 0, 0, 32, 2048},
  };
  for (const Case& c : cases) {
    CliRun r = run("urt app.bin -o app.urt " + c.options);
    ASSERT_EQ(r.status, 0) << c.options << "\n" << r.err;
    // The success line has a space before the newline, and the test matches it exactly.
    EXPECT_EQ(r.out, path("app.urt").filename().string() + " \nfile is generated successfully.\n");
    // Verifying and extracting in one run returns the prepared image that the URT file carries.
    CliRun v = run("urt-info app.urt --verify --extract prepared.bin");
    ASSERT_EQ(v.status, 0) << c.options << "\n" << v.err;
    EXPECT_NE(v.out.find("Verified:"), std::string::npos);
    // The prepared image as the library makes it with the same settings and date.
    UrtFile u = read_urt(get("app.urt"));
    // Rebuilds, field by field, the description the CLI should derive from each option string.
    // Non-application cases get zero versions and manufacture ID 1, as their options give.
    ImageDescription d;
    d.image_type = c.type;
    d.start_address = u.header.start_address;
    UrtParameters p;
    p.info_block_flag = c.info;
    p.address_group_flag = c.groups;
    // This must match the timestamp implied by the fixed SOURCE_DATE_EPOCH in run(), so the
    // library's prepared image carries the same date as the CLI's.
    p.generated = DateTime{2023, 11, 14, 22, 13, 20};
    d.end_address = c.type == 1 ? 0x7F820000 : c.type == 0 ? 0x7F820000 : 0x7FA00000;
    d.start_address = 0x7F800000;
    d.software_major = c.type == 2 ? 3 : 0;
    d.software_minor = c.type == 2 ? 4 : 0;
    d.hardware_major = c.type == 2 ? 1 : 0;
    d.hardware_minor = c.type == 2 ? 2 : 0;
    d.manufacture_id = c.type == 2 ? 0xA2 : 1;
    // The compressed flag and the address values come from the third case. The addresses are set
    // for every case, so the comparison holds only if they have no effect when the compressed and
    // address-group flags are 0.
    d.compressed = c.compressed;
    d.decompress_address = 0x80010000;
    d.resource_start = 0x7FA00000;
    d.resource_end = 0x7FC00000;
    d.sdb_start = 0x7FE40000;
    d.sdb_end = 0x7FE50000;
    d.adb_start = 0x7FE00000;
    d.adb_end = 0x7FE40000;
    EXPECT_EQ(get("prepared.bin"), prepare_image(image, p, d)->data) << c.options;
    // The block size is read back from the header of partition 0.
    EXPECT_EQ(u.header.partitions[0].block_size, c.block) << c.options;
    EXPECT_EQ(u.header.year, 2023);
  }
}

// Validation messages captioned "Ostra Editor:" exit with 1. Option parsing errors prefixed
// "ostra:" exit with 2. app.bin is 1000 (0x3E8) bytes.
TEST_F(Cli, UrtSingleImageRunsTheValidationFirst) {
  put("app.bin", Bytes(1000, 1));
  struct Case {
    std::string options;
    int status;
    std::string err;
  };
  // The size cases trace the margin. For an Application from 0x1000, an end of 0x13E8 leaves
  // exactly 1000 bytes and is refused, while 0x1428 leaves 1064 = 1000 + 64 and passes. With the
  // default type, 0x1407 leaves 1031 and is refused, while 0x1408 leaves 1032 = 1000 + 32 and
  // passes. A start of 0 counts as not entered.
  const Case cases[] = {
      {"--manufacture-id A2 --start 1000 --end 2000", 1, "Ostra Editor: Enter Loader Text\n"},
      {"--loader-text X --start 1000 --end 2000", 1, "Ostra Editor: Enter Manufacture ID\n"},
      {"--loader-text X --manufacture-id 1 --start 0 --end 2000", 1,
       "Ostra Editor: You should enter start address.\n"},
      {"--loader-text X --manufacture-id 1 --start 1000", 1,
       "Ostra Editor: You should enter End address.\n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 13E8 --image-type Application", 1,
       "Ostra Editor:  Image Size greater than the Flash Size \n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 1428 --image-type Application", 0,
       ""},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 1407", 1,
       "Ostra Editor:  Image Size greater than the Flash Size \n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 1408", 0, ""},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 2000 --compressed", 1,
       "Ostra Editor: You should decompress start address.\n"},
      {"--loader-text 'Sixteen chars...' --manufacture-id 1 --start 1000 --end 2000", 2,
       "ostra: --loader-text: at most 15 characters\n"},
      {"--loader-text X --manufacture-id 100 --start 1000 --end 2000", 2,
       "ostra: --manufacture-id: \"100\" is not a hexadecimal number up to FF\n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 2000 --hw 1", 2,
       "ostra: --hw: \"1\" is not MAJOR.MINOR in hexadecimal (for example 1.0)\n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 2000 --image-type Firmware", 2,
       "ostra: --image-type: \"Firmware\" is not an image type\n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 2000 --block-size 4096", 2,
       "ostra: --block-size: a block is 1 to 4095 bytes (a 12-bit field)\n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 2000 --partition-kb 64", 2,
       "ostra: --partition-kb: a partition is 1 to 63 KB (its size is kept in 16 bits)\n"},
      {"--loader-text X --manufacture-id 1 --start 1000 --end 2000 --configuration A", 2,
       "ostra: urt IMAGE: --configuration does not apply to a single image\n"},
  };
  // The whole stderr is compared, so the accepted cases must print nothing to stderr.
  for (const Case& c : cases) {
    CliRun r = run("urt app.bin -o out.urt " + c.options);
    EXPECT_EQ(r.status, c.status) << c.options << "\n" << r.err;
    EXPECT_EQ(r.err, c.err) << c.options;
  }
  CliRun r =
      run("urt missing.bin -o out.urt --loader-text X --manufacture-id 1 --start 1000 --end 2000");
  EXPECT_EQ(r.err, "Ostra Editor: File Open Error \nmissing.bin: No such file or directory\n");
  // Output into a folder that does not exist: refused before any work, naming the
  // folder and the reason; no temporary files left behind.
  r = run(
      "urt app.bin -o no/such/out.urt --loader-text X --manufacture-id 1 --start 1000 --end 2000");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no/such/out.urt: cannot be written: no/such: No such file or directory"),
            std::string::npos)
      << r.err;
  // The library's temporary file names are checked in the test folder, which is where run() starts
  // the tool.
  for (const char* name : {kTmpBinName, kTmpHeaderName, kTmpSectionName})
    EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
}

TEST_F(Cli, UrtFromAConfigurationFile) {
  // The sample configuration is found two folders above the fixtures folder, under samples, and
  // copied in so the tool reads it from its working folder.
  std::filesystem::path sample =
      std::filesystem::path(OSTRA_FIXTURES_DIR).parent_path().parent_path() / "samples" /
      "stb-release.ecf";
  std::filesystem::copy_file(sample, path("stb.ecf"));
  // The subfolder checks that an output path with a folder works and is echoed as given.
  std::filesystem::create_directory(path("sub"));
  Bytes app = test::make_application_image(200000), db = test::make_database_image(60000);
  // Images 1 and 3 of the sample configuration read these files. Image 2 fails further down
  // because its resource.bin is never written.
  put("application.bin", app);
  put("database.bin", db);
  // --sw on the command line overrides the configuration's software version, as the header check
  // shows.
  CliRun r = run(
      "urt --config stb.ecf --configuration 'STB-7000 release' --image 1 --sw 1.2 -o sub/app.urt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sub/app.urt file generated successfully.\n");
  UrtFile u = read_urt(get("sub/app.urt"));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.header.loader_text, "Main Software");
  EXPECT_EQ(u.header.software_major, 1);
  EXPECT_EQ(u.header.software_minor, 2);
  EXPECT_EQ(u.header.manufacture_id, 0xA2);
  EXPECT_EQ(u.header.destination, kPartitionApplication);
  // These are fixed-offset fields of the data that follows the application bytes in the stored
  // image. The decompress address is stored big-endian at offset 24.
  EXPECT_EQ(load_u32_be(u.image, app.size() + 24), 0x80010000u);  // compressed: decompress address
  EXPECT_EQ(u.image[app.size() + 12], 0xAC);

  r = run("urt --config stb.ecf --image 3 -o db.urt");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(run("urt-info db.urt --verify --extract db.prepared").status, 0);
  Bytes prepared = get("db.prepared");
  // 0x10000 - 32 + 20 = 65524 bytes. The prepared image starts with the 60000 database bytes
  // unchanged.
  EXPECT_EQ(prepared.size(), 0x10000u - 32 + 20);
  EXPECT_TRUE(std::equal(db.begin(), db.end(), prepared.begin()));

  // With no --image, this configuration is built with 16384-byte partitions.
  r = run("urt --config stb.ecf --configuration 'STB-7000 field test' -o field.urt");
  ASSERT_EQ(r.status, 0) << r.err;
  u = read_urt(get("field.urt"));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u.header.partitions[0].length, 16384u);

  r = run("urt --config stb.ecf --image 2 -o res.urt");  // resource.bin is not there
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("URT File generation process failed - bin2urt"), std::string::npos) << r.err;
  // A configuration name that the file does not contain is a settings problem with exit code 1.
  r = run("urt --config stb.ecf --configuration other -o x.urt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Bin2urt Configuration setting problem"), std::string::npos);
  r = run("urt --config missing.ecf -o x.urt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File access error - ReadUploadSettingsFromCfgFile"), std::string::npos);
  // --loader-text cannot be combined with --config. That is a usage error, exit code 2.
  EXPECT_EQ(run("urt --config stb.ecf --loader-text X -o x.urt").status, 2);
}

TEST_F(Cli, UrtMultipleImages) {
  Bytes app = test::make_application_image(5000), res = test::make_text(3000),
        db = test::make_database_image(2000);
  put("app.bin", app);
  put("res.bin", res);
  put("db.bin", db);
  const std::string images =
      "--app app.bin --app-start 10000 --app-end 12000 --res res.bin --res-start 12000 --res-end "
      "13000 "
      "--sdb db.bin --sdb-start 14000 --sdb-end 15000 --loader-text All --manufacture-id A2 --hw "
      "1.0 --sw 2.0";
  CliRun r = run("urt --multi -o all.urt " + images);
  ASSERT_EQ(r.status, 0) << r.err;
  CliRun v = run("urt-info all.urt --verify --extract all.bin");
  ASSERT_EQ(v.status, 0) << v.err;
  // The extracted image places each input at its start minus the first start, 0x10000. The
  // application's 5000 bytes are padded with 0xFF to 0x2000, the resource starts there and is
  // padded to 0x4000, and the database follows with no padding after it.
  Bytes expected = app;
  expected.resize(0x2000, 0xFF);
  expected.insert(expected.end(), res.begin(), res.end());
  expected.resize(0x4000, 0xFF);
  expected.insert(expected.end(), db.begin(), db.end());
  EXPECT_EQ(get("all.bin"), expected);
  // The file's start is the application's start and its end is the SDB's end.
  EXPECT_NE(v.out.find("Start address: 0x00010000"), std::string::npos);
  EXPECT_NE(v.out.find("End address: 0x00015000"), std::string::npos);

  // 0x11FFF is one byte below the application's end of 0x12000, so the two images overlap.
  r =
      run("urt --multi -o x.urt --app app.bin --app-start 10000 --app-end 12000 --res res.bin "
          "--res-start 11FFF "
          "--res-end 13000");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Ostra Editor: Resource start address overlapped with application image.\n");
  // An end address without a start address is reported as a missing start.
  r = run("urt --multi -o x.urt --res res.bin --res-end 13000");
  EXPECT_EQ(r.err, "Ostra Editor: You should enter resource start address.\n");
  // An SDB address without an SDB file asks for the file.
  r = run("urt --multi -o x.urt --sdb-start 14000");
  EXPECT_EQ(r.err, "Ostra Editor: Enter SDB image file\n");
  // --multi with no images at all is a usage error.
  EXPECT_EQ(run("urt --multi -o x.urt").status, 2);
  EXPECT_EQ(run("urt --multi -o x.urt --app app.bin --app-start 1 --app-end 2000 --start 5").status,
            2);
}

TEST_F(Cli, UrtInfoVerifyNamesTheFirstBadPacket) {
  put("app.bin", test::make_application_image(10000));
  // 1 KB partitions with 512-byte blocks split the image into 10 partitions of 2 blocks each, 20
  // blocks in all.
  ASSERT_EQ(
      run(std::string("urt app.bin -o app.urt ") + kSingle + " --partition-kb 1 --block-size 512")
          .status,
      0);
  Bytes urt = get("app.urt");
  CliRun ok = run("urt-info app.urt --verify");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("Partitions: 10"), std::string::npos);
  EXPECT_NE(ok.out.find("Blocks: 20"), std::string::npos);
  // Change one data byte of packet 2 (partition 0, block 1).
  std::size_t at = 6 + (load_u32_be(urt, 6) & 0xFFFFFF) + 9;  // packet 1
  at += (load_u32_be(urt, at) & 0xFFFFFF) + 9;                // packet 2
  // Skips the packet's 4-byte length word and 12 more bytes, then flips one bit of the 7th byte
  // after them.
  urt[at + 4 + 12 + 7] ^= 0x40;
  put("bad.urt", urt);
  CliRun bad = run("urt-info bad.urt --verify");
  EXPECT_EQ(bad.status, 1);
  // rfind at position 0 tests for a prefix. The error must begin with the file name and the first
  // bad packet.
  EXPECT_EQ(bad.err.rfind("bad.urt: packet 2 (partition 0, block 1): payload sum is", 0), 0u)
      << bad.err;
  // --extract refuses a file that fails its checks and writes nothing.
  CliRun extract = run("urt-info bad.urt --extract x.bin");
  EXPECT_EQ(extract.status, 1);
  EXPECT_FALSE(std::filesystem::exists(path("x.bin")));
  // A plain listing still exits with 0 and reports the damage under "Problems:".
  CliRun look = run("urt-info bad.urt");
  EXPECT_EQ(look.status, 0);
  EXPECT_NE(look.out.find("Problems: "), std::string::npos);
  // Three bytes are too short to be any URT file.
  put("short.urt", Bytes{'M', 'Z', 0});
  CliRun broken = run("urt-info short.urt");
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("not a URT file"), std::string::npos);
}

}  // namespace
}  // namespace ostra::image
