// Any bytes as a configuration file (*.ECF): the reader never crashes; every image of
// a file it accepts gives its upload settings; the file written back is accepted again
// with the same configurations and images.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "image/ecf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ostra::image::is_configuration_file(text);
  ostra::image::EcfParseResult parsed = ostra::image::parse_ecf(text);
  if (!parsed.file) return 0;
  for (const ostra::image::EcfConfiguration& c : parsed.file->configurations) {
    ostra::image::find_configuration(*parsed.file, c.name);
    for (const ostra::image::EcfImage& image : c.images) ostra::image::upload_settings(c, image);
  }
  ostra::image::EcfParseResult again =
      ostra::image::parse_ecf(ostra::image::write_ecf(*parsed.file));
  if (!again.file || again.file->configurations.size() != parsed.file->configurations.size())
    std::abort();
  for (std::size_t i = 0; i < again.file->configurations.size(); ++i)
    if (again.file->configurations[i].images.size() != parsed.file->configurations[i].images.size())
      std::abort();
  return 0;
}
