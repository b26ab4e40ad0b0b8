#!/usr/bin/env bash
# Sets up the machine, builds the runner (and only what it links) and runs it
# with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo --target runner
exec "$root/build/release/apps/runner/runner" "$@"
