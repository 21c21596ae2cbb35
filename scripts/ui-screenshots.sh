#!/usr/bin/env bash
# Takes the user guide's screenshots from the real editor under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target ui_screenshots
XDG_CONFIG_HOME=$(mktemp -d) QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/ui/ui_screenshots" docs/user-guide/images
