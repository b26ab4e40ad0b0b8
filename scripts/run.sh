#!/usr/bin/env bash
# Sets up the machine, builds the runner (and only what it links) and runs it
# with the given arguments. Without arguments it runs the probe game (a small
# game the data-file writer makes) instead: in a window when a display exists,
# headless for a few frames otherwise. ENGINE_BACKEND, ENGINE_FRAMES and
# ENGINE_SAVE_ROOT set by the caller are kept as they are; only unset ones get
# a default here. ENGINE_LIST_PLACEHOLDERS=1 lists the built-ins whose bodies
# are not built yet and runs nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/release/apps/runner"
"$root/scripts/setup.sh"

on() { [ -n "${1:-}" ] && [ "$1" != "0" ]; }

if [ "$#" -ne 0 ] || on "${ENGINE_LIST_PLACEHOLDERS:-}"; then
  "$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo --target runner
  exec "$bin/runner" "$@"
fi

"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo --target probe_runner
if [ -z "${ENGINE_BACKEND:-}" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    export ENGINE_BACKEND=desktop
  else
    export ENGINE_BACKEND=headless
  fi
fi
# A window stays until it is closed; a headless run has nobody to close it.
if [ -z "${ENGINE_FRAMES:-}" ] && [ "$ENGINE_BACKEND" != "desktop" ]; then
  export ENGINE_FRAMES=5
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ENGINE_SAVE_ROOT="${ENGINE_SAVE_ROOT:-$work/save}"
length="until its window is closed"
if [ -n "${ENGINE_FRAMES:-}" ]; then length="ENGINE_FRAMES=$ENGINE_FRAMES"; fi
echo "run.sh: the probe game on the $ENGINE_BACKEND backend, $length"
"$bin/probe_runner" --write-probe "$work/probe.win"
status=0
(cd "$work" && "$bin/probe_runner" -game "$work/probe.win") || status=$?
exit "$status"
