#!/usr/bin/env bash
# Fails when a file of an engine area includes a header of an area listed
# after its own: lower areas reach higher ones only through hook tables.
# Usage: layers.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
order="platform value script data object run room graphics sprite audio sequence net debug all"

cd "$root"
# One line per file and included area: "<file> <area of file> <included area>".
{ grep -rHoE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/[a-z0-9_]+/' engine || true; } |
  sed -E 's|^engine/([a-z0-9_]+)/([^:]*):.*"engine/([a-z0-9_]+)/$|engine/\1/\2 \1 \3|' |
  awk -v order="$order" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    !($2 in rank) { print $1 ": area \"" $2 "\" is not in the layer list"; bad = 1; next }
    !($3 in rank) { print $1 ": includes engine/" $3 "/, which is not in the layer list"; bad = 1; next }
    rank[$3] > rank[$2] { print $1 ": area \"" $2 "\" includes a header of the later area \"" $3 "\""; bad = 1 }
    END { exit bad }'
