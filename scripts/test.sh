#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: first the optimised build
# (tests, the layer check and one short run of every benchmark), then every
# test binary again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/setup.sh"

"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

"$root/scripts/build.sh" build/sanitize -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_VALIDATE=ON -DENGINE_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$jobs"
