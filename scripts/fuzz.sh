#!/usr/bin/env bash
# Builds one of our libFuzzer targets (tools/fuzz/<name>_fuzz.cpp) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it for a bounded
# time. A target that has a seed-writer mode (-D<NAME>_FUZZ_WRITE_SEEDS) starts
# from the seeds it writes; the vorbis target starts from the Ogg fixture
# writer's sounds (tools/oggfixtures, linked apart from the engine).
# Usage: scripts/fuzz.sh <target> [seconds] [output folder], where tools/fuzz/<target>_fuzz.cpp exists.
# FUZZ_TIMEOUT overrides the per-input time limit (seconds).
# Each engine source is compiled with clang and the sanitizers; a source that
# clang refuses is compiled uninstrumented with g++ (same C++ library).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $# -lt 1 ]]; then
  echo "usage: scripts/fuzz.sh <target> [seconds] [output folder]; targets:" \
    $(cd "$root/tools/fuzz" && ls -- *_fuzz.cpp | sed 's/_fuzz\.cpp$//') >&2
  exit 2
fi
name="$1"
seconds="${2:-180}"
out="${3:-$root/build/fuzz-$name}"
target="$root/tools/fuzz/${name}_fuzz.cpp"
[[ -f "$target" ]] || { echo "fuzz: no target $target" >&2; exit 2; }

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
# An object is reused only when it is newer than its source and than every
# header: a header change otherwise leaves objects built against the old
# layout, which the sanitizer then reports as false overflows.
# The script libraries are compiled too: some targets drive their scripts.
libs=()
[[ -d "$root/scriptlibs" ]] && libs=("$root/scriptlibs")
# The game's own targets (the table reader) drive game scripts too.
[[ -d "$root/game" ]] && libs+=("$root/game")
newest_header="$(find "$root/engine" "$root/tools" "${libs[@]}" -name '*.h' -printf '%T@ %p\n' | sort -n | tail -1 | cut -d' ' -f2-)"
export ROOT="$root" OUT="$out" SAN="$san" NEWEST_HEADER="$newest_header"
object_of() { echo "$OUT/obj/$(echo "${1#$ROOT/}" | tr '/' '_').o"; }
export -f object_of
compile_one() {
  src="$1"
  obj="$(object_of "$src")"
  [[ -f "$obj" && "$obj" -nt "$src" && "$obj" -nt "$NEWEST_HEADER" ]] && return 0
  common="-std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer -I$ROOT -I/usr/include/freetype2 $(pkg-config --cflags imgui) -DENGINE_SANITIZE=1"
  if ! clang++ $common $SAN -fsanitize=fuzzer-no-link -c "$src" -o "$obj" 2>/dev/null; then
    echo "fuzz build: $src compiled uninstrumented (clang refused it)"
    g++ $common -c "$src" -o "$obj"
  fi
}
export -f compile_one
sources=$( (find "$root/engine" "$root/tools/datafile" "$root/tools/qiof" "${libs[@]}" -name '*.cpp'
  find "$root/tools/databuild" -name 'DataBuild*.cpp' ! -name DataBuildMain.cpp) | sort)
printf '%s\0' $sources | xargs -0 -n1 -P "$(nproc)" bash -c 'compile_one "$0"'

# Only the objects of sources that exist now: a renamed file's old object
# would define its symbols twice.
objs=$(for src in $sources; do object_of "$src"; done)
link="-fno-omit-frame-pointer -lfreetype -lpng -ljpeg -lgif -lbz2 -lz -lvorbisidec -logg -ljson-c -lzip -lcurl -lssl -lcrypto -lbox2d -lavformat -lavcodec -lswscale -lswresample -lavutil -lSDL2 -lEGL -lGL -lX11 $(pkg-config --libs imgui) -lpthread -ldl"
clang++ -std=c++20 -O1 -g -I"$root" $san -fsanitize=fuzzer "$target" $objs $link -o "$out/${name}_fuzz"
seeds="$(echo "$name" | tr '[:lower:]' '[:upper:]')_FUZZ_WRITE_SEEDS"
if grep -q "$seeds" "$target"; then
  clang++ -std=c++20 -O1 -g -I"$root" $san -D"$seeds" "$target" $objs $link -o "$out/${name}_seeds"
  "$out/${name}_seeds" "$out/corpus"
fi
if [[ "$name" == vorbis ]]; then
  g++ -std=c++20 -O1 -I"$root" "$root/tools/oggfixtures/OggFixtureWriter.cpp" "$root/tools/oggfixtures/OggEncode.cpp" -lvorbisenc -lvorbis -logg -lm -o "$out/ogg_seeds"
  "$out/ogg_seeds" "$out/corpus"
fi
# Per-input limits. A data file must load in time linear in its size, so its
# inputs may be larger and get a tight time limit: an input whose work
# outgrows its size (one long text referenced from everywhere, chunks that
# patch the same words again) fails as a timeout.
timeout=10
max_len=65536
if [[ "$name" == datafile ]]; then
  timeout=2
  max_len=1048576
fi
# Whole font files are far larger than 64 KiB.
if [[ "$name" == font ]]; then
  max_len=1048576
fi
timeout="${FUZZ_TIMEOUT:-$timeout}"
# The Vorbis target checks that a refused stream gives back what it took.
leaks=0
if [[ "$name" == vorbis ]]; then
  leaks=1
fi
cd "$out"
ASAN_OPTIONS=detect_leaks=$leaks "$out/${name}_fuzz" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 \
  -max_len="$max_len" -print_final_stats=1 "$out/corpus"
