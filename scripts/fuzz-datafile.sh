#!/usr/bin/env bash
# Builds the game data reader's fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs it for a bounded
# time on a seed corpus written by the data-file writer.
# Usage: scripts/fuzz-datafile.sh [seconds] [output folder]
# Each engine source is compiled with clang and the sanitizers; a source that
# clang refuses is compiled uninstrumented with g++ (same C++ library), so the
# reader's own files are always instrumented.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-180}"
out="${2:-$root/build/fuzz-datafile}"

"$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends clang
fi

mkdir -p "$out/obj" "$out/corpus"
san="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
export ROOT="$root" OUT="$out" SAN="$san"
compile_one() {
  src="$1"
  obj="$OUT/obj/$(echo "${src#$ROOT/}" | tr '/' '_').o"
  common="-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -I$ROOT -DENGINE_VERSION=\"fuzz\" -DENGINE_SANITIZE=1"
  if ! clang++ $common $SAN -fsanitize=fuzzer-no-link -c "$src" -o "$obj" 2>/dev/null; then
    echo "fuzz build: $src compiled uninstrumented (clang refused it)"
    g++ $common -c "$src" -o "$obj"
  fi
}
export -f compile_one
find "$root/engine" "$root/tools/datafile" -name '*.cpp' -print0 | xargs -0 -n1 -P "$(nproc)" bash -c 'compile_one "$0"'

objs=$(find "$out/obj" -name '*.o' | sort)
link="-fno-omit-frame-pointer -lz -lpthread -ldl"
clang++ -std=c++20 -O1 -g -I"$root" $san -fsanitize=fuzzer "$root/tools/fuzz/datafile_fuzz.cpp" $objs $link \
  -o "$out/datafile_fuzz"
clang++ -std=c++20 -O1 -g -I"$root" $san -DDATAFILE_FUZZ_WRITE_SEEDS "$root/tools/fuzz/datafile_fuzz.cpp" $objs $link \
  -o "$out/datafile_seeds"

"$out/datafile_seeds" "$out/corpus"
cd "$out"
ASAN_OPTIONS=detect_leaks=0 "$out/datafile_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -max_len=65536 -print_final_stats=1 "$out/corpus"
