#!/usr/bin/env bash
# Builds the programs and starts the editor on the given database file, or on the
# sample database when none is given. "scripts/run.sh ostra ARGS..." runs the
# command-line tool instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1:-}" = ostra ]; then
  shift
  cmake --build build -j"$(nproc)" --target ostra
  if [ $# -eq 0 ]; then set -- --help; fi
  exec build/src/cli/ostra "$@"
fi
cmake --build build -j"$(nproc)" --target ostra-editor
file=$(realpath "${1:-samples/small.bin}")
# The editor keeps settings.ini and its working folder in the folder it starts in.
mkdir -p build/editor-home
cd build/editor-home
exec ../src/ui/ostra-editor "$file"
