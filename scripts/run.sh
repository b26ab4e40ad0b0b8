#!/usr/bin/env bash
# Sets up the machine, builds the runner (and only what it links) and runs it
# with the given arguments. Without arguments it runs the probe game (a small
# game the data-file writer makes) headless for a few frames instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
if [ "$#" -eq 0 ]; then
  "$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo --target probe_runner
  probe="$root/build/release/apps/runner/probe_runner"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  "$probe" --write-probe "$work/probe.win"
  status=0
  (cd "$work" && ENGINE_BACKEND=headless ENGINE_FRAMES=5 ENGINE_SAVE_ROOT="$work/save" "$probe" -game "$work/probe.win") ||
    status=$?
  exit "$status"
fi
"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo --target runner
exec "$root/build/release/apps/runner/runner" "$@"
