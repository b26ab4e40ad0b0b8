#!/usr/bin/env bash
# Sets up the machine, builds and runs every test. One tree builds the
# optimised engine and a twin of it under AddressSanitizer and
# UndefinedBehaviorSanitizer (validation on); each test file is compiled once
# and linked against both, so every test runs twice. The layer check and one
# short run of every benchmark run with them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/setup.sh"

"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_SANITIZER_TWINS=ON
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"
