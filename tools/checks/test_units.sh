#!/usr/bin/env bash
# Fails when a test file could meet another one in a compile batch: the test
# files of an area are compiled several to a unit, so each one puts everything
# after its includes in a namespace named after the file (file names are
# unique in an area, so no two files share a namespace, even across batches),
# and takes back every macro it defines. Exempt: main.cpp, files that
# implement a header beside them (they define that header's names), and the
# files given as arguments (the area's UNITY_SKIP, compiled alone).
# Usage: test_units.sh <tests/<area> folder> [skipped files relative to it]
set -euo pipefail
dir="$1"
shift
cd "$dir"
bad=0
declare -A seen
while IFS= read -r file; do
  file="${file#./}"
  stem="$(basename "$file" .cpp)"
  if [[ -n "${seen[$stem]:-}" ]]; then
    echo "$dir/$file: same name as ${seen[$stem]}, so both would use namespace $stem"
    bad=1
  fi
  seen[$stem]="$file"
  [[ "$stem" == main || -f "${file%.cpp}.h" ]] && continue
  for skip in "$@"; do [[ "$file" == "$skip" ]] && continue 2; done
  awk -v file="$dir/$file" -v ns="$stem" '
    BEGIN { opened = 0; bad = 0 }
    !opened && $0 == "namespace " ns " {" { opened = 1; next }
    !opened && !/^[[:space:]]*($|\/\/|#)/ {
      print file ":" NR ": code before \"namespace " ns " {\" (put it inside)"; bad = 1; opened = -1 }
    /^[[:space:]]*#[[:space:]]*define[[:space:]]/ { name = $0; sub(/^[[:space:]]*#[[:space:]]*define[[:space:]]+/, "", name)
      sub(/[^A-Za-z0-9_].*/, "", name); defined[name] = NR }
    /^[[:space:]]*#[[:space:]]*undef[[:space:]]/ { name = $0; sub(/^[[:space:]]*#[[:space:]]*undef[[:space:]]+/, "", name)
      sub(/[^A-Za-z0-9_].*/, "", name); delete defined[name] }
    NF { last = $0 }
    END {
      if (opened == 0) { print file ": no \"namespace " ns " {\" after the includes"; bad = 1 }
      else if (last != "}  // namespace " ns) { print file ": does not end with \"}  // namespace " ns "\""; bad = 1 }
      for (name in defined) { print file ":" defined[name] ": macro " name " is not #undef-ed before the end"; bad = 1 }
      exit bad
    }' "$file" || bad=1
done < <(find . -name '*.cpp' | sort)
exit $bad
