// The text library's markdown formatter on two 10 KB texts: an article with
// headings, quotes, lists, emphasis and links, and a run of "[" that never
// closes, where every "[" looks ahead to the end of the text (the
// formatter's quadratic case). Microseconds per call.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/typist/TypistScripts.h"

namespace {

RValue* NoOp(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

struct MarkdownWorld {
  MarkdownWorld() {
    CConsoleCapture quiet;
    TextLib_Register();
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    ScriptRegistry_UseWithoutDataFile();
    // Start-up's pieces not in this build do nothing here.
    auto* entries = reinterpret_cast<ScriptFunction*>(&TextLib_Hooks);
    for (size_t i = 0; i < sizeof(TextLibHooks) / sizeof(ScriptFunction); ++i)
      if (entries[i] == nullptr) entries[i] = &NoOp;
  }
};

void EnsureWorld() { static MarkdownWorld world; }

const std::string& Article() {
  static const std::string text = [] {
    const std::string section =
        "# Day three\nThe road runs **east** past the lake, and the *gas gauge* sinks.\n"
        "## The diner\n> Two coffees and a map, said the hitchhiker.\n> Nobody argued.\n"
        "- a spare tyre\n- _cold_ sandwiches\n1. check the oil\n2. pay the toll\n"
        "Read the [road notes](notes/day3) and see ![the view](view.png) before dusk.\n\n";
    std::string t;
    while (t.size() + section.size() <= 10240) t += section;
    return t;
  }();
  return text;
}

const std::string& Brackets() {
  static const std::string text(10240, '[');
  return text;
}

void Convert(benchmark::State& state, const std::string& markdown) {
  EnsureWorld();
  CConsoleCapture quiet;
  CValue text(markdown.c_str());
  RValue* args[] = {&text.v};
  for (auto _ : state) {
    CValue result;
    qxl_Script_quill_markdown_format(nullptr, nullptr, &result.v, 1, args);
    benchmark::DoNotOptimize(result.v.kind);
  }
}

void BM_MarkdownArticle10K(benchmark::State& state) { Convert(state, Article()); }
BENCHMARK(BM_MarkdownArticle10K)->Unit(benchmark::kMicrosecond);

void BM_MarkdownUnmatchedBrackets10K(benchmark::State& state) { Convert(state, Brackets()); }
BENCHMARK(BM_MarkdownUnmatchedBrackets10K)->Unit(benchmark::kMicrosecond);

}  // namespace
