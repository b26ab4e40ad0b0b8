// The text library's UTF-8 reader over 1 MB of mixed text (mostly ASCII,
// with two-, three- and four-byte characters among it), one character a
// call as the parser walks an element's text: nanoseconds per character.
// Beside it, the peeker at every character start, and the writer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/data/BufferTable.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/text/system/TextLib.h"

namespace {

// Times the text library's reader, peeker and writer by calling their script entry points
// directly, so that the lookup by name in Builtin stays out of the per-character loops. The
// benchmarks first call EnsureWorld, which builds a TextWorld and registers the built-ins that
// Builtin later finds by name. The reader and peeker share one text from MixedText, copied into a
// buffer of their own by FilledBuffer. The reader depends on the buffer's position and seeks back
// before a pass; the peeker is given its offsets instead.
struct TextWorld {
  TextWorld() {
    CConsoleCapture quiet;
    TextLib_Register();
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
  }
};

// The function-local static makes the registration run on the first call only; the benchmarks can
// all call this without registering twice.
void EnsureWorld() { static TextWorld world; }

CValue Builtin(const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}

// 1 MB of text cut at a character boundary, and how many characters it holds.
const std::string& MixedText(int64_t* characters) {
  // Filled by the initializer of text below, which runs once; later calls only hand the stored
  // count out again.
  static int64_t count = 0;
  static const std::string text = [] {
    const std::string line =
        "Day 3/30: the caf\xC3\xA9 by the lake wants 4 \xE2\x82\xAC for gas, the hitchhiker "
        "\xC3\xB1o\xC3\xB1o waves \xF0\x9F\x9A\x97 and the road goes on. ";
    int64_t perLine = 0;
    // A UTF-8 continuation byte has the form 10xxxxxx, so counting the other bytes counts
    // characters: for C3 A9, C3 counts and A9 does not, giving one.
    for (unsigned char c : line) perLine += (c & 0xC0) != 0x80;
    std::string t;
    // Only whole lines are added, up to 1,048,576 bytes, so the text cannot end inside a
    // character.
    while (t.size() + line.size() <= (1u << 20)) {
      t += line;
      count += perLine;
    }
    return t;
  }();
  *characters = count;
  return text;
}

// A fixed buffer holding the text; its bytes go in in one copy.
CValue FilledBuffer(const std::string& text) {
  const CValue buffer = Builtin("buffer_create", {int(text.size()), 0, 1});
  Buffer_WriteRaw(buffer.Int(), text.data(), int32_t(text.size()));
  return buffer;
}

void BM_ReadMixedMegabyte(benchmark::State& state) {
  EnsureWorld();
  int64_t characters = 0;
  const std::string& text = MixedText(&characters);
  const CValue buffer = FilledBuffer(text);
  RValue* args[] = {const_cast<RValue*>(&buffer.v)};
  for (auto _ : state) {
    // Reading moves the buffer's position, so a pass has to start from 0 again or it would run
    // past the text.
    Builtin("buffer_seek", {buffer, 0, 0});
    double sum = 0;
    for (int64_t i = 0; i < characters; ++i) {
      CValue code;
      qxl_Script___quill_buffer_read_unicode(nullptr, nullptr, &code.v, 1, args);
      sum += code.Real();
    }
    benchmark::DoNotOptimize(sum);
  }
  // The rate is characters times iterations over time, and kInvert turns it into time per
  // character: 1,000,000 characters in 5 ms would show as 5 ns.
  state.counters["time_per_char"] = benchmark::Counter(
      double(characters), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  Builtin("buffer_delete", {buffer});
}
BENCHMARK(BM_ReadMixedMegabyte)->Unit(benchmark::kMillisecond);

void BM_PeekMixedMegabyte(benchmark::State& state) {
  EnsureWorld();
  int64_t characters = 0;
  const std::string& text = MixedText(&characters);
  const CValue buffer = FilledBuffer(text);
  // Byte offsets of the characters' first bytes, found with the same test as in MixedText, so
  // there are as many entries as characters.
  std::vector<int> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(int(i));
  for (auto _ : state) {
    double sum = 0;
    for (int at : starts) {
      CValue offset(at);
      RValue* args[] = {const_cast<RValue*>(&buffer.v), &offset.v};
      CValue code;
      qxl_Script___quill_buffer_peek_unicode(nullptr, nullptr, &code.v, 2, args);
      sum += code.Real();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["time_per_char"] = benchmark::Counter(
      double(characters), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Builtin("buffer_delete", {buffer});
}
BENCHMARK(BM_PeekMixedMegabyte)->Unit(benchmark::kMillisecond);

void BM_WriteCodePoints(benchmark::State& state) {
  EnsureWorld();
  const CValue buffer = Builtin("buffer_create", {1 << 16, 1, 1});
  const int codes[] = {0x41, 0xE9, 0x20AC, 0x1F697};
  for (auto _ : state) {
    Builtin("buffer_seek", {buffer, 0, 0});
    // The four codes take 1, 2, 3 and 4 bytes in UTF-8, so 1024 writes come to 256 x 10 = 2,560
    // bytes, well inside the 65,536 allocated.
    for (int k = 0; k < 1024; ++k) {
      CValue code(codes[k & 3]);
      RValue* args[] = {const_cast<RValue*>(&buffer.v), &code.v};
      CValue result;
      qxl_Script___quill_buffer_write_unicode(nullptr, nullptr, &result.v, 2, args);
    }
  }
  state.counters["time_per_char"] =
      benchmark::Counter(1024, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Builtin("buffer_delete", {buffer});
}
BENCHMARK(BM_WriteCodePoints);

}  // namespace
