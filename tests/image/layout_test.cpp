// The single- and multiple-image checks and the overlap table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/file_io.h"
#include "base/working_folder.h"
#include "image/image_layout.h"
#include "image/urt_file.h"

namespace ostra::image {
namespace {

// Owns a temporary folder for the length of one test. make writes size bytes of 0x5A under the
// given name and records a test failure if writing fails; SizeBoundaries relies on a repeated name
// replacing the earlier file.
struct Files {
  std::optional<WorkingFolder> folder = WorkingFolder::create_temporary();
  std::filesystem::path make(const char* name, std::size_t size) {
    std::filesystem::path p = folder->path() / name;
    EXPECT_TRUE(write_file(p, Bytes(size, 0x5A)));
    return p;
  }
};

// Fields that pass every single-image check: a 4096-byte area 0x1000..0x2000, not compressed and
// with no decompress address, so each case below breaks only what it names.
SingleImageFields good_single(const std::filesystem::path& file) {
  SingleImageFields f;
  f.loader_text = "Application";
  f.manufacture_id = 0xA2;
  f.start_address = 0x1000;
  f.end_address = 0x2000;
  f.image_file = file;
  f.image_type = kImageTypeApplication;
  return f;
}

// Each case starts from good_single and changes some fields. Where several fields are broken at
// once, the expected message is the first check in order, and field names the input that message
// belongs to.
TEST(SingleImage, ChecksInTheDialogsOrder) {
  Files files;
  auto image = files.make("app.bin", 100);
  struct Case {
    const char* name;
    std::function<void(SingleImageFields&)> change;
    const char* message;
    LayoutField field;
  };
  const Case cases[] = {
      {"all good", [](SingleImageFields&) {}, "", LayoutField::None},
      {"loader text first",
       [](SingleImageFields& f) {
         // Manufacture ID and start address are cleared too, yet only the loader text is reported,
         // because it is checked first.
         f.loader_text.clear();
         f.manufacture_id.reset();
         f.start_address.reset();
       },
       "Enter Loader Text", LayoutField::LoaderText},
      {"manufacture ID",
       [](SingleImageFields& f) {
         f.manufacture_id.reset();
         // Start is set to 0 here, so the case also shows that the manufacture ID is checked
         // before the start address.
         f.start_address = 0;
       },
       "Enter Manufacture ID", LayoutField::ManufactureId},
      {"start missing", [](SingleImageFields& f) { f.start_address.reset(); },
       "You should enter start address.", LayoutField::StartAddress},
      {"start 0 counts as missing",
       [](SingleImageFields& f) {
         // A start of 0 counts as missing, exactly like an unset value, and it is reported before
         // the cleared end address.
         f.start_address = 0;
         f.end_address.reset();
       },
       "You should enter start address.", LayoutField::StartAddress},
      {"end 0", [](SingleImageFields& f) { f.end_address = 0; }, "You should enter End address.",
       LayoutField::EndAddress},
      {"no image file", [](SingleImageFields& f) { f.image_file.clear(); }, "Enter Image file",
       LayoutField::ImageFile},
      {"image file missing",
       [&](SingleImageFields& f) { f.image_file = files.folder->path() / "nope.bin"; },
       "File Open Error ", LayoutField::ImageFile},
      {"image file is a folder", [&](SingleImageFields& f) { f.image_file = files.folder->path(); },
       "File Open Error ", LayoutField::ImageFile},
      {"area too small", [](SingleImageFields& f) { f.end_address = 0x1000 + 100 + 63; },
       " Image Size greater than the Flash Size ", LayoutField::ImageFile},
      {"end before start", [](SingleImageFields& f) { f.end_address = 0x0FFF; },
       " Image Size greater than the Flash Size ", LayoutField::ImageFile},
      {"compressed without address", [](SingleImageFields& f) { f.compressed = true; },
       "You should decompress start address.", LayoutField::DecompressAddress},
      {"compressed, address 0",
       [](SingleImageFields& f) {
         // Compression needs a decompress address other than 0. An unset address and 0 give the
         // same message, while 0x80000000 passes.
         f.compressed = true;
         f.decompress_address = 0;
       },
       "You should decompress start address.", LayoutField::DecompressAddress},
      {"compressed with address",
       [](SingleImageFields& f) {
         f.compressed = true;
         f.decompress_address = 0x80000000;
       },
       "", LayoutField::None},
      {"decompress address unchecked when not compressed",
       [](SingleImageFields& f) { f.decompress_address.reset(); }, "", LayoutField::None},
  };
  // Messages are compared exactly, spaces included. In "area too small" the 100-byte application
  // needs 100 + 64 = 164 bytes, but the area 0x1000..0x10A3 holds only 163. An end before the
  // start gives the same size message, and both report the image file field.
  for (const Case& c : cases) {
    SingleImageFields f = good_single(image);
    c.change(f);
    LayoutCheck r = validate_single_image(f);
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(r.field, c.field) << c.name;
  }
}

// The area 0x1000..0x1400 holds 1024 bytes. An application needs 64 bytes beyond its size and a
// database or resource image needs 32, so 960 and 992 bytes are the largest that fit. An empty
// application also fits.
TEST(SingleImage, SizeBoundaries) {
  Files files;
  struct Case {
    std::uint16_t type;
    std::size_t size;
    bool ok;
  };
  // Area 0x1000..0x1400: 1024 bytes.
  const Case cases[] = {
      {kImageTypeApplication, 1024 - 64, true}, {kImageTypeApplication, 1024 - 63, false},
      {kImageTypeDatabase, 1024 - 32, true},    {kImageTypeDatabase, 1024 - 31, false},
      {kImageTypeResource, 1024 - 32, true},    {kImageTypeResource, 1024 - 31, false},
      {kImageTypeApplication, 0, true},
  };
  for (const Case& c : cases) {
    // Reusing "x.bin" replaces the earlier file, so each case validates its own size.
    SingleImageFields f = good_single(files.make("x.bin", c.size));
    f.end_address = 0x1400;
    f.image_type = c.type;
    EXPECT_EQ(validate_single_image(f).ok(), c.ok) << c.type << " " << c.size;
    // image_fits_area takes the size, type, start and end directly and must agree with the dialog
    // check.
    EXPECT_EQ(image_fits_area(c.size, c.type, 0x1000, 0x1400), c.ok);
  }
  // Traced: (0xFFFFFFFF - 64) + 64 = 0xFFFFFFFF equals the area length 0xFFFFFFFF - 0, so the
  // image just fits at the top of the 32-bit range.
  EXPECT_TRUE(image_fits_area(0xFFFFFFFFull - 64, kImageTypeApplication, 0, 0xFFFFFFFF));
  // An end before the start fits nothing, not even an empty image.
  EXPECT_FALSE(image_fits_area(0, kImageTypeDatabase, 0x2000, 0x1000));
}

// Areas are half-open, with the end excluded. The cases show that start_overlaps is true when ys
// <= xs < ye and end_overlaps is true when ys < xe <= ye. An area that encloses Y starts before it
// and ends after it, so both rules miss it.
TEST(Overlap, Boundaries) {
  struct Case {
    std::uint32_t xs, xe, ys, ye;
    bool start, end;
  };
  const Case cases[] = {
      {0x2000, 0x3000, 0x1000, 0x2000, false, false},  // starts where Y ends
      {0x1FFF, 0x3000, 0x1000, 0x2000, true, false},   // one byte earlier
      {0x1000, 0x1800, 0x1000, 0x2000, true, true},    // same start
      {0x0800, 0x1000, 0x1000, 0x2000, false, false},  // ends where Y starts
      {0x0800, 0x1001, 0x1000, 0x2000, false, true},   // one byte later
      {0x0800, 0x2000, 0x1000, 0x2000, false, true},   // ends where Y ends
      {0x0800, 0x2001, 0x1000, 0x2000, false, false},  // encloses Y: neither rule sees it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(start_overlaps(c.xs, c.ys, c.ye), c.start) << std::hex << c.xs;
    EXPECT_EQ(end_overlaps(c.xe, c.ys, c.ye), c.end) << std::hex << c.xe;
  }
}

// Builds three chosen images in the order application, resource, static database, each with an
// empty file name, not compressed and without a decompress address. first_overlap works with these
// as they are, with no files.
MultiImageFields areas(std::uint32_t as, std::uint32_t ae, std::uint32_t rs, std::uint32_t re,
                       std::uint32_t ss, std::uint32_t se) {
  MultiImageFields f;
  f.application = {true, "", as, ae, false, std::nullopt};
  f.resource = {true, "", rs, re, false, std::nullopt};
  f.static_database = {true, "", ss, se, false, std::nullopt};
  return f;
}

// first_overlap returns the message of the first table row that matches, or "" when none matches.
// The forward rows test the resource against the application, then the static database against the
// application and then against the resource, with start before end each time.
TEST(Overlap, TableOrderAndMessages) {
  struct Case {
    const char* name;
    MultiImageFields fields;
    const char* message;
  };
  const Case cases[] = {
      {"side by side", areas(0x1000, 0x2000, 0x2000, 0x3000, 0x3000, 0x4000), ""},
      {"resource starts one byte early", areas(0x1000, 0x2000, 0x1FFF, 0x3000, 0x3000, 0x4000),
       "Resource start address overlapped with application image."},
      {"resource ends inside application", areas(0x2000, 0x3000, 0x1000, 0x2001, 0x3000, 0x4000),
       "Resource end address overlapped with application image."},
      {"sdb starts inside application", areas(0x1000, 0x2000, 0x3000, 0x4000, 0x1800, 0x2800),
       "StaticDB start address overlapped with application image."},
      {"sdb ends inside application", areas(0x2000, 0x3000, 0x4000, 0x5000, 0x1000, 0x2800),
       "StaticDB end address overlapped with application image."},
      {"sdb starts inside resource", areas(0x1000, 0x2000, 0x2000, 0x3000, 0x2FFF, 0x4000),
       "StaticDB start address overlapped with resource image."},
      {"sdb ends inside resource", areas(0x1000, 0x2000, 0x3000, 0x4000, 0x2000, 0x3001),
       "StaticDB end address overlapped with resource image."},
      {"application encloses resource", areas(0x1000, 0x5000, 0x2000, 0x3000, 0x6000, 0x7000),
       "Resource start address overlapped with application image."},
  };
  // In the last case the application 0x1000..0x5000 encloses the resource 0x2000..0x3000; the
  // resource start falls inside it, so the very first row already catches it.
  for (const Case& c : cases) EXPECT_EQ(first_overlap(c.fields), c.message) << c.name;
  // An area inside another is found by the reverse rows of the table.
  EXPECT_EQ(first_overlap(areas(0x6000, 0x7000, 0x2000, 0x3000, 0x1000, 0x5000)),
            "Resource start address overlapped with SDB image.");
  // Here the resource 0x1000..0x5000 encloses the application 0x2000..0x3000. No forward row sees
  // this, but the reverse row for an application start inside the resource does.
  EXPECT_EQ(first_overlap(areas(0x2000, 0x3000, 0x1000, 0x5000, 0x6000, 0x7000)),
            "Application start address overlapped with resource image.");
  // The static database 0x1000..0x5000 encloses the application 0x2000..0x3000, and the row for an
  // application start inside the SDB reports it.
  EXPECT_EQ(first_overlap(areas(0x2000, 0x3000, 0x6000, 0x7000, 0x1000, 0x5000)),
            "Application start address overlapped with SDB image.");
  // Only chosen images take part.
  MultiImageFields f = areas(0x1000, 0x2000, 0x1800, 0x3000, 0x3000, 0x4000);
  // With the application left out, the resource overlapping it at 0x1800 no longer counts; the
  // resource and database areas only touch at 0x3000.
  f.application.chosen = false;
  EXPECT_EQ(first_overlap(f), "");
}

// validate_multiple_images checks each chosen image and also runs the overlap table, which the
// last case reaches. good() places three 100-byte files in adjacent 4096-byte areas, so each case
// breaks only what it names.
TEST(MultipleImages, ChecksEachChosenImageThenTheOverlaps) {
  Files files;
  auto app = files.make("app.bin", 100), res = files.make("res.bin", 100),
       sdb = files.make("sdb.bin", 100);
  auto good = [&] {
    MultiImageFields f = areas(0x1000, 0x2000, 0x2000, 0x3000, 0x3000, 0x4000);
    f.application.file = app;
    f.resource.file = res;
    f.static_database.file = sdb;
    return f;
  };
  struct Case {
    const char* name;
    std::function<void(MultiImageFields&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"good", [](MultiImageFields&) {}, ""},
      {"application file",
       [](MultiImageFields& f) {
         // Both files are cleared to show that the application is checked before the resource.
         f.application.file.clear();
         f.resource.file.clear();
       },
       "Enter application image file"},
      {"resource file", [](MultiImageFields& f) { f.resource.file.clear(); },
       "Enter resource image file"},
      {"sdb file", [](MultiImageFields& f) { f.static_database.file.clear(); },
       "Enter SDB image file"},
      {"sdb file missing",
       [&](MultiImageFields& f) { f.static_database.file = files.folder->path() / "x"; },
       "File Open Error "},
      {"application start", [](MultiImageFields& f) { f.application.start_address = 0; },
       "You should enter application start address."},
      {"resource start", [](MultiImageFields& f) { f.resource.start_address.reset(); },
       "You should enter resource start address."},
      {"sdb start", [](MultiImageFields& f) { f.static_database.start_address.reset(); },
       "You should enter SDB start address."},
      {"application end", [](MultiImageFields& f) { f.application.end_address.reset(); },
       "You should enter application end address."},
      {"resource end", [](MultiImageFields& f) { f.resource.end_address = 0; },
       "You should enter resource end address."},
      {"sdb end", [](MultiImageFields& f) { f.static_database.end_address.reset(); },
       "You should enter SDB end address."},
      {"application size (plus 64)",
       [](MultiImageFields& f) { f.application.end_address = 0x1000 + 163; },
       " Image Size greater than the Flash Size "},
      {"application size exactly",
       [](MultiImageFields& f) { f.application.end_address = 0x1000 + 164; }, ""},
      {"resource size (plus 32)",
       [](MultiImageFields& f) { f.resource.end_address = 0x2000 + 131; },
       " Image Size greater than the Flash Size "},
      {"application decompress", [](MultiImageFields& f) { f.application.compressed = true; },
       "You should enter application decompress start address."},
      {"resource decompress", [](MultiImageFields& f) { f.resource.compressed = true; },
       "You should enter resource decompressed start address."},
      {"sdb decompress", [](MultiImageFields& f) { f.static_database.compressed = true; },
       "You should enter SDB decompressed start address."},
      {"unchosen images are not checked",
       [](MultiImageFields& f) {
         // The resource is unchosen and also has no file; the empty message shows that its checks
         // are skipped.
         f.resource.chosen = false;
         f.resource.file.clear();
       },
       ""},
      {"then the overlaps", [](MultiImageFields& f) { f.resource.start_address = 0x1FFF; },
       "Resource start address overlapped with application image."},
  };
  // Size trace: the 100-byte application needs 164 bytes, so an end of 0x1000 + 163 fails and
  // 0x1000 + 164 passes. The resource needs 100 + 32 = 132 bytes, so 0x2000 + 131 fails. Every
  // message is compared exactly.
  for (const Case& c : cases) {
    MultiImageFields f = good();
    c.change(f);
    EXPECT_EQ(validate_multiple_images(f).message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace ostra::image
