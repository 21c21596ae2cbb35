#!/usr/bin/env bash
# Builds the programs and runs ostra with the given arguments (default: --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ostra
if [ $# -eq 0 ]; then set -- --help; fi
exec build/src/cli/ostra "$@"
