/*
 * Builds the About box's four labelled lines from the build configuration's version numbers and
 * project ID and the compiler's __DATE__ and __TIME__ macros.
 */
#include "ui/frame/build_identity.h"

#include "base/text_format.h"
#include "ostra/build_config.h"

namespace ostra::ui {

BuildIdentity build_identity() {
  return {format_text("Version - %d.%d.%d", build::kVersionMajor, build::kVersionMinor, build::kVersionBuild),
          format_text("Project ID - %s", build::kProjectId), format_text("Build Date - %s", __DATE__),
          format_text("Build Time - %s", __TIME__)};
}

}  // namespace ostra::ui
