/*
 * Checks the values of the single-image and multiple-image dialogs and returns the first failure
 * as a message plus the field to focus. Each check runs in a fixed order, so reordering the steps
 * changes which message the user sees. The image file's size is read from disk and passed to
 * image_fits_area together with the image type. For several images, check_group runs the same
 * sequence for each chosen group using that group's texts. first_overlap then compares the chosen
 * groups' address areas.
 */
#include "image/image_layout.h"

#include <fstream>
#include <system_error>

#include "image/urt_file.h"

namespace ostra::image {

namespace {

// A zero address counts the same as an absent one, so 0 is never accepted as a start, end or
// decompress address.
bool missing(const std::optional<std::uint32_t>& address) { return !address || *address == 0; }

// The file's size, or nullopt when it cannot be opened.
std::optional<std::uint64_t> openable_size(const std::filesystem::path& path) {
  // Both the open and the regular-file test must pass. A path that opens but is not a regular
  // file, such as a directory, is reported as a file open error rather than getting a size.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

constexpr const char* kFileOpenError = "File Open Error ";
constexpr const char* kSizeError = " Image Size greater than the Flash Size ";

// The message and focus field for each step of one group. It also holds the image type that picks
// the size reserve in image_fits_area.
struct GroupTexts {
  const char* file;
  const char* start;
  const char* end;
  const char* decompress;
  std::uint16_t image_type;
  LayoutField file_field, start_field, end_field, decompress_field;
};

// The steps run in order: file name, opening the file, start, end, size, decompress address. A
// size failure puts the focus on the file field, not on the addresses.
LayoutCheck check_group(const MultiImageGroup& g, const GroupTexts& t) {
  if (g.file.empty()) return {t.file, t.file_field};
  std::optional<std::uint64_t> size = openable_size(g.file);
  if (!size) return {kFileOpenError, t.file_field};
  if (missing(g.start_address)) return {t.start, t.start_field};
  if (missing(g.end_address)) return {t.end, t.end_field};
  if (!image_fits_area(*size, t.image_type, *g.start_address, *g.end_address))
    return {kSizeError, t.file_field};
  if (g.compressed && missing(g.decompress_address)) return {t.decompress, t.decompress_field};
  return {};
}

}  // namespace

bool image_fits_area(std::uint64_t image_size, std::uint16_t image_type, std::uint32_t start,
                     std::uint32_t end) {
  // Signed 64-bit arithmetic keeps end < start negative instead of wrapping. For example, an
  // Application area from 0x1000 to 0x2000 is 4096 bytes: a 4032-byte image fits (4032 + 64 =
  // 4096), and a 4033-byte image does not.
  std::int64_t area = std::int64_t{end} - std::int64_t{start};
  std::uint64_t reserve = image_type == kImageTypeApplication ? 64 : 32;
  return area >= 0 && image_size + reserve <= static_cast<std::uint64_t>(area);
}

LayoutCheck validate_single_image(const SingleImageFields& f) {
  if (f.loader_text.empty()) return {"Enter Loader Text", LayoutField::LoaderText};
  if (!f.manufacture_id) return {"Enter Manufacture ID", LayoutField::ManufactureId};
  if (missing(f.start_address))
    return {"You should enter start address.", LayoutField::StartAddress};
  if (missing(f.end_address)) return {"You should enter End address.", LayoutField::EndAddress};
  if (f.image_file.empty()) return {"Enter Image file", LayoutField::ImageFile};
  std::optional<std::uint64_t> size = openable_size(f.image_file);
  if (!size) return {kFileOpenError, LayoutField::ImageFile};
  if (!image_fits_area(*size, f.image_type, *f.start_address, *f.end_address))
    return {kSizeError, LayoutField::ImageFile};
  if (f.compressed && missing(f.decompress_address))
    return {"You should decompress start address.", LayoutField::DecompressAddress};
  return {};
}

std::string first_overlap(const MultiImageFields& f) {
  struct Area {
    bool chosen;
    std::uint32_t start, end;
  };
  auto area = [](const MultiImageGroup& g) {
    // Unset addresses become 0. This only matters for unchosen groups, because chosen ones have
    // already passed the start and end checks.
    return Area{g.chosen, g.start_address.value_or(0), g.end_address.value_or(0)};
  };
  const Area app = area(f.application), res = area(f.resource), sdb = area(f.static_database);
  struct Rule {
    const Area& x;
    const Area& y;
    const char* start_message;
    const char* end_message;
  };
  // The rules hold references to the local areas, which live until the function returns. Each pair
  // appears in both directions, so an area that encloses another is still caught from the inner
  // area's side. For example, with resource at [0, 0x6000] and application at [0x1000, 0x5000],
  // the first rule misses. The fifth rule then reports "Application start address overlapped with
  // resource image."
  const Rule rules[] = {
      {res, app, "Resource start address overlapped with application image.",
       "Resource end address overlapped with application image."},
      {sdb, app, "StaticDB start address overlapped with application image.",
       "StaticDB end address overlapped with application image."},
      {sdb, res, "StaticDB start address overlapped with resource image.",
       "StaticDB end address overlapped with resource image."},
      {res, sdb, "Resource start address overlapped with SDB image.",
       "Resource end address overlapped with SDB image."},
      {app, res, "Application start address overlapped with resource image.",
       "Application end address overlapped with resource image."},
      {app, sdb, "Application start address overlapped with SDB image.",
       "Application end address overlapped with SDB image."},
  };
  for (const Rule& r : rules) {
    if (!r.x.chosen || !r.y.chosen) continue;
    if (start_overlaps(r.x.start, r.y.start, r.y.end)) return r.start_message;
    if (end_overlaps(r.x.end, r.y.start, r.y.end)) return r.end_message;
  }
  return {};
}

LayoutCheck validate_multiple_images(const MultiImageFields& f) {
  const GroupTexts app{"Enter application image file",
                       "You should enter application start address.",
                       "You should enter application end address.",
                       "You should enter application decompress start address.",
                       kImageTypeApplication,
                       LayoutField::ApplicationFile,
                       LayoutField::ApplicationStart,
                       LayoutField::ApplicationEnd,
                       LayoutField::ApplicationDecompress};
  const GroupTexts res{"Enter resource image file",
                       "You should enter resource start address.",
                       "You should enter resource end address.",
                       "You should enter resource decompressed start address.",
                       kImageTypeResource,
                       LayoutField::ResourceFile,
                       LayoutField::ResourceStart,
                       LayoutField::ResourceEnd,
                       LayoutField::ResourceDecompress};
  const GroupTexts sdb{"Enter SDB image file",
                       "You should enter SDB start address.",
                       "You should enter SDB end address.",
                       "You should enter SDB decompressed start address.",
                       kImageTypeDatabase,
                       LayoutField::SdbFile,
                       LayoutField::SdbStart,
                       LayoutField::SdbEnd,
                       LayoutField::SdbDecompress};
  // This order, application then resource then static database, decides which group's message
  // appears first.
  const std::pair<const MultiImageGroup*, const GroupTexts*> groups[] = {
      {&f.application, &app}, {&f.resource, &res}, {&f.static_database, &sdb}};
  for (auto [group, texts] : groups) {
    if (!group->chosen) continue;
    LayoutCheck c = check_group(*group, *texts);
    if (!c.ok()) return c;
  }
  // Overlaps are checked only after every chosen group has passed. The overlap message carries no
  // focus field.
  std::string overlap = first_overlap(f);
  if (!overlap.empty()) return {overlap, LayoutField::None};
  return {};
}

}  // namespace ostra::image
