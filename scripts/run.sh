#!/usr/bin/env bash
# Sets up the machine, builds the game and its data file (and only what they
# link) and runs the game with the given arguments: in a window when a display
# exists, headless for a few frames otherwise. ENGINE_BACKEND, ENGINE_FRAMES
# and ENGINE_SAVE_ROOT set by the caller are kept as they are; only unset ones
# get a default here (a headless run saves into a scratch folder).
# ENGINE_LIST_PLACEHOLDERS=1 lists the built-ins and scripts whose bodies are
# not built yet and runs nothing. The engine's own runner, for data files made
# without the game, is build/release/apps/runner/runner.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/release/apps/game"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo --target game_data

on() { [ -n "${1:-}" ] && [ "$1" != "0" ]; }
if on "${ENGINE_LIST_PLACEHOLDERS:-}"; then
  exec "$bin/game"
fi

if [ -z "${ENGINE_BACKEND:-}" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    export ENGINE_BACKEND=desktop
  else
    export ENGINE_BACKEND=headless
  fi
fi
# A window stays until it is closed; a headless run has nobody to close it,
# and nobody to keep its saves.
if [ "$ENGINE_BACKEND" != "desktop" ]; then
  export ENGINE_FRAMES="${ENGINE_FRAMES:-5}"
  if [ -z "${ENGINE_SAVE_ROOT:-}" ]; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    export ENGINE_SAVE_ROOT="$work/save"
  fi
fi
length="until its window is closed"
if [ -n "${ENGINE_FRAMES:-}" ]; then length="ENGINE_FRAMES=$ENGINE_FRAMES"; fi
echo "run.sh: the game on the $ENGINE_BACKEND backend, $length"
status=0
(cd "$bin" && "$bin/game" "$@") || status=$?
exit "$status"
