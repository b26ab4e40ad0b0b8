#!/usr/bin/env bash
# What a new user meets first, checked on the real programs as processes:
# scripts/run.sh's choices, the start-up messages of a runner with no game,
# a damaged or foreign game file, an unwritable WAVE output and the device
# line. Each case runs in a fresh folder with no save-area override, so a
# file operation outside the save area would show as a refusal line.
# Usage: newcomer.sh <case> <runner> <probe runner> <source root> <work folder> <game>
# (the game's data.win lies beside the game)
set -uo pipefail
case_name="$1" runner="$2" probe="$3" source="$4" work="$5" game="$6"
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
unset ENGINE_SAVE_ROOT ENGINE_BACKEND ENGINE_FRAMES ENGINE_GPU ENGINE_AUDIO_WAV ENGINE_LIST_PLACEHOLDERS DISPLAY WAYLAND_DISPLAY
export XDG_DATA_HOME="$work/xdg" HOME="$work/home"

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- stdout"; cat "$work/out" 2>/dev/null
  echo "--- stderr"; cat "$work/err" 2>/dev/null
  exit 1
}
# run <command...>: stdout to out, stderr to err, exit code to rc.
run() {
  rc=0
  timeout 120 "$@" >"$work/out" 2>"$work/err" || rc=$?
}
has() { grep -qF -- "$2" "$work/$1" || fail "$1 lacks: $2"; }
lacks() { if grep -qF -- "$2" "$work/$1"; then fail "$1 has: $2"; fi; }
has_re() { grep -qE -- "$2" "$work/$1" || fail "$1 lacks the pattern: $2"; }
exit_code() { [ "$rc" = "$1" ] || fail "exit code $rc, expected $1"; }
# Nothing a failed or a plain start prints that a newcomer should not see.
quiet_start() {
  lacks err "Error! not allowing file operation"
  lacks out "Error! not allowing file operation"
  lacks out "Prevented call into an uninitialised"
}

# run.sh in a copy of the tree whose setup and build are done already: the
# script itself, the built programs, and setup and build steps that do nothing.
fake_tree() {
  mkdir -p "$work/tree/scripts" "$work/tree/build/release/apps/game"
  cp "$source/scripts/run.sh" "$work/tree/scripts/run.sh"
  printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/setup.sh"
  printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/build.sh"
  chmod +x "$work/tree/scripts/"*.sh
  # A copy, not a link: the game looks for data.win, its audio groups and its
  # tables beside itself (a missing shipped table stops the start-up).
  cp "$game" "$(dirname "$game")"/data.win "$(dirname "$game")"/*.dat "$(dirname "$game")"/*.tmr \
    "$work/tree/build/release/apps/game/"
}

write_probe() {
  "$probe" --write-probe "$work/game.win" || fail "the probe game was not written"
}

case "$case_name" in
  run_sh_lists_placeholders)
    fake_tree
    ENGINE_LIST_PLACEHOLDERS=1 run "$work/tree/scripts/run.sh"
    exit_code 0
    has_re out "^built-ins: [0-9]+ registered, [0-9]+ not available in this build$"
    lacks out "run.sh: the game"
    quiet_start
    ;;
  run_sh_headless_without_display)
    fake_tree
    run "$work/tree/scripts/run.sh"
    exit_code 0
    has out "run.sh: the game on the headless backend, ENGINE_FRAMES=5"
    has out "game (backend: headless)"
    lacks err "Failed to load the game"
    quiet_start
    ;;
  run_sh_keeps_the_user_settings)
    # A display is named, but the user's backend and frame count win.
    fake_tree
    DISPLAY=:97 ENGINE_BACKEND=headless ENGINE_FRAMES=2 run "$work/tree/scripts/run.sh"
    exit_code 0
    exit_code 0
    has out "run.sh: the game on the headless backend, ENGINE_FRAMES=2"
    has out "game (backend: headless)"
    ;;
  run_sh_window_with_display)
    # No X server answers on :97, so only the choice is checked, not the window.
    fake_tree
    DISPLAY=:97 ENGINE_FRAMES=1 run "$work/tree/scripts/run.sh"
    has out "run.sh: the game on the desktop backend, ENGINE_FRAMES=1"
    ;;
  no_game_headless | no_game_desktop_without_display)
    backend=headless
    [ "$case_name" = no_game_desktop_without_display ] && backend=desktop
    ENGINE_BACKEND=$backend run "$runner"
    exit_code 1
    has out "runner "
    has err "No game file: put data.win beside the runner or name one with -game <file>"
    lacks err "open dialog"
    quiet_start
    ;;
  no_game_desktop_with_display)
    # Someone could answer the open dialog here, so it is asked for (this
    # build's dialog answers Cancel); the message comes first all the same.
    command -v xvfb-run >/dev/null || exit 77
    ENGINE_BACKEND=desktop run xvfb-run -a "$runner"
    exit_code 1
    has err "No game file: put data.win beside the runner or name one with -game <file>"
    has err "The open dialog"
    quiet_start
    ;;
  truncated_file | empty_file | random_file)
    write_probe
    case "$case_name" in
      truncated_file)
        head -c 3000 "$work/game.win" >"$work/bad.win"
        reason="Corrupt game data: the file ends at offset 3000, inside chunk "
        ;;
      empty_file)
        : >"$work/bad.win"
        reason="Corrupt game data: the file is empty (0 bytes)"
        ;;
      random_file)
        yes "random bytes" | head -c 5000 >"$work/bad.win"
        reason='Corrupt game data: offset 0 holds "rand", not "FORM": this is not a game data file'
        ;;
    esac
    ENGINE_BACKEND=headless ENGINE_FRAMES=5 run "$probe" -game "$work/bad.win"
    exit_code 1
    has err "$reason"
    has err "Error attempting to load wad file with unexpected size"
    has err "Failed to load the game"
    lacks out "Entering main loop."
    quiet_start
    ;;
  file_for_another_program)
    # The plain runner has none of the probe game's compiled scripts.
    write_probe
    ENGINE_BACKEND=headless ENGINE_FRAMES=5 run "$runner" -game "$work/game.win"
    exit_code 1
    has_re err "^Game data built for another program: [0-9]+ code entries, this program has [0-9]+ compiled functions \(chunk CODE, offset [0-9]+\)$"
    lacks err "Corrupt game data"
    has err "Failed to load the game"
    quiet_start
    ;;
  unwritable_audio_output)
    write_probe
    ENGINE_BACKEND=headless ENGINE_FRAMES=2 ENGINE_AUDIO_WAV="$work/missing/out.wav" run "$probe" -game "$work/game.win"
    exit_code 0
    has err "Cannot write the audio output file \"$work/missing/out.wav\": No such file or directory"
    has out "Warning: Could not initialize audio output device. Falling back to dummy device."
    ;;
  device_line_recording | device_line_gl)
    write_probe
    gpu=record line="Graphics device: recording"
    [ "$case_name" = device_line_gl ] && gpu=gl line='Graphics device: OpenGL, renderer "'
    ENGINE_BACKEND=headless ENGINE_GPU=$gpu ENGINE_FRAMES=2 run "$probe" -game "$work/game.win"
    exit_code 0
    has err "DirectX11: Using hardware device"
    has err "$line"
    # A start with a game and no save-area override reads its files from the save area only.
    quiet_start
    ;;
  *)
    fail "unknown case"
    ;;
esac
rm -rf "$work"
echo "ok ($case_name)"
