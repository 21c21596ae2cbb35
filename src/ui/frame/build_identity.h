// The identity of this build for the About box: version, project ID, build date and time.
#pragma once

#include <string>

namespace ostra::ui {

struct BuildIdentity {
  std::string version;     // "Version - %d.%d.%d"
  std::string project_id;  // "Project ID - %s"
  std::string date;        // "Build Date - %s", e.g. "Apr 20 2004"
  std::string time;        // "Build Time - %s", e.g. "16:25:46"
};
BuildIdentity build_identity();

}  // namespace ostra::ui
