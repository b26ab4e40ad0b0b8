#!/usr/bin/env bash
# The game's sound generator as the data-file builder runs it: one request of
# each kind, written into two different folders, must give Ogg files with the
# same bytes (a build's output may not depend on where it is written), and a
# bad request line must fail the batch.
# Usage: sound_generator.sh <game_sound_generator> <work folder>
set -uo pipefail
generator="$1" work="$2"
rm -rf "$work"
mkdir -p "$work/a" "$work/b"
fail() {
  echo "FAIL: $*"
  exit 1
}
for dir in a b; do
  : >"$work/$dir/requests.txt"
  for kind in tone loop music noise silence; do
    printf '%s\t%s\t330\t0.5\n' "$work/$dir/$kind.ogg" "$kind" >>"$work/$dir/requests.txt"
  done
  "$generator" "$work/$dir/requests.txt" || fail "the generator refused the batch in $dir"
done
for kind in tone loop music noise silence; do
  [ "$(head -c 4 "$work/a/$kind.ogg")" = "OggS" ] || fail "$kind.ogg is not an Ogg file"
  cmp -s "$work/a/$kind.ogg" "$work/b/$kind.ogg" || fail "$kind.ogg differs between the two folders"
done
printf '%s\tnoise\n' "$work/a/short.ogg" >"$work/bad.txt"
if "$generator" "$work/bad.txt" 2>"$work/err"; then fail "a request line without pitch and length was accepted"; fi
grep -qF "bad request line" "$work/err" || fail "the refusal does not say why: $(cat "$work/err")"
rm -rf "$work"
echo "ok (sound generator)"
