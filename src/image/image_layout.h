// The checks of the "Single Image Details" and "Multiple Image Details"
// dialogs, in the dialogs' order and with their messages, and the overlap table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostra::image {

// The dialog field a failed check puts the focus on.
enum class LayoutField {
  None,
  LoaderText,
  ManufactureId,
  StartAddress,
  EndAddress,
  ImageFile,
  DecompressAddress,
  ApplicationFile,
  ApplicationStart,
  ApplicationEnd,
  ApplicationDecompress,
  ResourceFile,
  ResourceStart,
  ResourceEnd,
  ResourceDecompress,
  SdbFile,
  SdbStart,
  SdbEnd,
  SdbDecompress,
};

struct LayoutCheck {
  std::string message;  // empty when every check passed
  LayoutField field = LayoutField::None;
  bool ok() const { return message.empty(); }
};

// The single-image dialog's values. A missing number is nullopt; a start, end or
// decompress address of 0 counts as missing too.
struct SingleImageFields {
  std::string loader_text;
  std::optional<std::uint16_t> manufacture_id;
  std::optional<std::uint32_t> start_address;
  std::optional<std::uint32_t> end_address;
  std::filesystem::path image_file;
  std::uint16_t image_type = 0;
  bool compressed = false;
  std::optional<std::uint32_t> decompress_address;
};

// The size rule: the image plus 64 bytes ("Application") or 32 bytes (other types) must
// not exceed end - start.
bool image_fits_area(std::uint64_t image_size, std::uint16_t image_type, std::uint32_t start,
                     std::uint32_t end);

// The single-image checks in order: loader text, manufacture ID, start, end, image file
// (name, then opening it), size, decompress address. The first failure is returned.
LayoutCheck validate_single_image(const SingleImageFields& fields);

// One group of the multiple-image dialog.
struct MultiImageGroup {
  bool chosen = false;
  std::filesystem::path file;
  std::optional<std::uint32_t> start_address;
  std::optional<std::uint32_t> end_address;
  bool compressed = false;
  std::optional<std::uint32_t> decompress_address;
};

struct MultiImageFields {
  MultiImageGroup application, resource, static_database;
};

// Overlap rules for areas [xs, xe] and [ys, ye].
constexpr bool start_overlaps(std::uint32_t xs, std::uint32_t ys, std::uint32_t ye) {
  return ys <= xs && xs < ye;
}
constexpr bool end_overlaps(std::uint32_t xe, std::uint32_t ys, std::uint32_t ye) {
  return ys < xe && xe <= ye;
}

// The overlap table's checks between the chosen images, in the table's order: the
// first overlap's message, or empty.
std::string first_overlap(const MultiImageFields& fields);

// The multiple-image checks: for each chosen image (application, resource, static
// database) its file, start, end, size and decompress address; then the overlaps.
LayoutCheck validate_multiple_images(const MultiImageFields& fields);

}  // namespace ostra::image
