#!/usr/bin/env bash
# Fails when a file of an engine area includes a header of an area listed
# after its own: lower areas reach higher ones only through hook tables.
# Usage: layers.sh <source root>
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
order=(platform value script data object run room graphics sprite audio sequence net debug all)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

status=0
while IFS= read -r -d '' file; do
  rel="${file#"$root"/engine/}"
  area="${rel%%/*}"
  if [[ -z "${rank[$area]+x}" ]]; then
    echo "$file: area '$area' is not in the layer list"
    status=1
    continue
  fi
  while IFS= read -r included; do
    if [[ -z "${rank[$included]+x}" ]]; then
      echo "$file: includes engine/$included/, which is not in the layer list"
      status=1
    elif ((rank[$included] > rank[$area])); then
      echo "$file: area '$area' includes a header of the later area '$included'"
      status=1
    fi
  done < <(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/\([a-z0-9_]*\)/.*|\1|p' "$file")
done < <(find "$root/engine" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
exit $status
