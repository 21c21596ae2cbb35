#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target briefly.
# Set OSTRA_QUICK=1 to run the normal build only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The real channel lists made by other programs lie beside the checkout. Without them
# the tests that read them would only skip: CI must not pass that way.
if [ ! -d ../shared/samples ]; then
  if [ -n "${CI:-}" ]; then
    echo "test.sh: ../shared/samples is missing; CI needs the real channel lists there" >&2
    exit 1
  fi
  echo "test.sh: ../shared/samples is missing; the tests that read real lists will skip" >&2
fi
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --timeout 300 -j"$jobs"

[ "${OSTRA_QUICK:-0}" = 1 ] && exit 0

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOSTRA_SANITIZE=ON -DOSTRA_WERROR=ON \
  -DOSTRA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 600 -j"$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_FUZZ=ON \
  -DOSTRA_BUILD_TESTS=OFF -DOSTRA_BUILD_UI=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
scripts/run-fuzzers.sh build-fuzz "${OSTRA_FUZZ_SECONDS:-20}"
