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
files=()
while IFS= read -r file; do
  file="${file#./}"
  stem="${file##*/}"
  stem="${stem%.cpp}"
  [[ "$stem" == main || -f "${file%.cpp}.h" ]] && continue
  for skip in "$@"; do [[ "$file" == "$skip" ]] && continue 2; done
  files+=("$file")
done < <(find . -name '*.cpp' | sort)

# Two files of one name (in different folders) would share a namespace.
dups="$(find . -name '*.cpp' | sed 's|.*/||' | sort | uniq -d)"
bad=0
if [[ -n "$dups" ]]; then
  echo "$dir: file names used twice, so their files would share a namespace: $dups"
  bad=1
fi
[[ ${#files[@]} -eq 0 ]] && exit $bad

awk -v dir="$dir" '
  function finish() {
    if (file == "") return
    if (opened == 0) { print dir "/" file ": no \"namespace " ns " {\" after the includes"; bad = 1 }
    else if (last != "}  // namespace " ns) { print dir "/" file ": does not end with \"}  // namespace " ns "\""; bad = 1 }
    for (name in defined) { print dir "/" file ":" defined[name] ": macro " name " is not #undef-ed before the end"; bad = 1 }
  }
  FNR == 1 {
    finish()
    file = FILENAME; ns = file; sub(/.*\//, "", ns); sub(/\.cpp$/, "", ns)
    opened = 0; last = ""; split("", defined)
  }
  !opened && $0 == "namespace " ns " {" { opened = 1; next }
  !opened && !/^[[:space:]]*($|\/\/|#)/ {
    print dir "/" file ":" FNR ": code before \"namespace " ns " {\" (put it inside)"; bad = 1; opened = -1 }
  /^[[:space:]]*#[[:space:]]*define[[:space:]]/ { name = $0; sub(/^[[:space:]]*#[[:space:]]*define[[:space:]]+/, "", name)
    sub(/[^A-Za-z0-9_].*/, "", name); defined[name] = FNR }
  /^[[:space:]]*#[[:space:]]*undef[[:space:]]/ { name = $0; sub(/^[[:space:]]*#[[:space:]]*undef[[:space:]]+/, "", name)
    sub(/[^A-Za-z0-9_].*/, "", name); delete defined[name] }
  NF { last = $0 }
  END { finish(); exit bad }' "${files[@]}" || bad=1
exit $bad
