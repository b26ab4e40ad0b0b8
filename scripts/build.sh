#!/usr/bin/env bash
# Configures and builds one flavour of the project:
#   build.sh <dir> [cmake options...] [--target <target>]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
options=()
targets=()
while (($#)); do
  if [[ "$1" == "--target" ]]; then
    targets+=(--target "$2"); shift 2
  else
    options+=("$1"); shift
  fi
done
cmake -S "$root" -B "$root/$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$root/$dir" "${targets[@]}"
