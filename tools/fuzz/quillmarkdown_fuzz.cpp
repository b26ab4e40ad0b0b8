// Fuzz target of the text library's markdown formatter. The first input
// byte picks the styles: even keeps the defaults, odd builds a well-formed
// record from the bytes after it (fonts, scales, colours, emphasis and
// prefixes and suffixes of up to several kilobytes, some of them markdown
// themselves) and stores it unchecked; the rest, at most 4 KB, is the
// markdown text. The conversion must end with a string and raise nothing;
// under the sanitizers no byte outside either working buffer is touched.
// Standalone (scripts/fuzz.sh) it sets up a runtime on its first input. The
// test suite links it with -DQUILLMARKDOWN_FUZZ_IN_TESTS and calls
// QuillMarkdownFuzz_OneInput inside its own fixture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/typist/TypistScripts.h"

extern "C" int QuillMarkdownFuzz_OneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t kQuillMarkdownMaxText = 4096;

// The input's bytes in order; zeros once they run out.
struct QuillMarkdownBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

[[noreturn]] void QuillMarkdownFail(const char* why, const std::string& detail = "") {
  std::fprintf(stderr, "quillmarkdown: %s %s\n", why, detail.c_str());
  __builtin_trap();
}

void QuillMarkdownSet(const CValue& object, const char* name, const CValue& value) {
  object.Obj()->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
}

// A text of length picked by one byte (times `step`), drawn from bytes the
// scanner tests and a few others.
std::string QuillMarkdownText(QuillMarkdownBytes& in, size_t step) {
  static const char kAlphabet[] = "ab *_#>-1.)[]()!\\\n\xC3\xA9";
  const size_t length = size_t(in.Next()) * step;
  std::string text;
  const uint8_t pick = in.Next();
  for (size_t i = 0; i < length; ++i) text += kAlphabet[(pick + i * 7) % (sizeof kAlphabet - 1)];
  return text;
}

CValue QuillMarkdownStyles(QuillMarkdownBytes& in) {
  static const char* const kStyles[] = {"body",   "header1",     "header2", "header3", "bold",
                                        "italic", "bold_italic", "quote",   "link"};
  CValue styles = CValue::NewStruct();
  for (const char* name : kStyles) {
    const uint8_t bits = in.Next();
    if ((bits & 1) == 0) continue;
    CValue style = CValue::NewStruct();
    if (bits & 2) QuillMarkdownSet(style, "font", CValue(QuillMarkdownText(in, 1).c_str()));
    if (bits & 4) QuillMarkdownSet(style, "scale", CValue(double(in.Next()) / 8));
    if (bits & 8) QuillMarkdownSet(style, "color", CValue(double(in.Next()) * 65793));
    if (bits & 16) QuillMarkdownSet(style, "bold", CValue(in.Next() % 2 == 1));
    if (bits & 32) QuillMarkdownSet(style, "italic", CValue(in.Next() % 2 == 1));
    if (bits & 64) QuillMarkdownSet(style, "prefix", CValue(QuillMarkdownText(in, 17).c_str()));
    if (bits & 128) QuillMarkdownSet(style, "suffix", CValue(QuillMarkdownText(in, 17).c_str()));
    QuillMarkdownSet(styles, name, style);
  }
  if (in.Next() % 2 == 1) QuillMarkdownSet(styles, "bullet_sprite", CValue(QuillMarkdownText(in, 1).c_str()));
  return styles;
}

CValue QuillMarkdownRun(ScriptFunction script, CArgs args) {
  RValue* pointers[2];
  int32_t n = 0;
  for (const CArg& a : args) pointers[n++] = a.Get();
  CValue result;
  CTryBlock t;
  try {
    script(nullptr, nullptr, &result.v, n, pointers);
  } catch (ZqrQXLException& e) {
    t.Caught(e);
    QuillMarkdownFail("raised:", e.what());
  }
  return result;
}

}  // namespace

extern "C" int QuillMarkdownFuzz_OneInput(const uint8_t* data, size_t size) {
  QuillMarkdownBytes in{data, size};
  const CValue styles = in.Next() % 2 == 1 ? QuillMarkdownStyles(in) : CValue::NewStruct();
  QuillMarkdownRun(&qxl_Script_quill_markdown_set_styles, {styles, true});
  const size_t left = size > in.at ? size - in.at : 0;
  std::string text;
  if (left > 0)
    text.assign(reinterpret_cast<const char*>(data + in.at),
                left < kQuillMarkdownMaxText ? left : kQuillMarkdownMaxText);
  const CValue result = QuillMarkdownRun(&qxl_Script_quill_markdown_format, {CValue(text.c_str())});
  if (result.Text() == nullptr) QuillMarkdownFail("the result is not a string");
  return 0;
}

#ifndef QUILLMARKDOWN_FUZZ_IN_TESTS

#include "engine/script/BuiltinGroups.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/text/system/TextHooks.h"

namespace {

RValue* QuillMarkdownNoOp(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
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
      if (entries[i] == nullptr) entries[i] = &QuillMarkdownNoOp;
    return true;
  }();
  (void)ready;
  CConsoleCapture quiet;
  return QuillMarkdownFuzz_OneInput(data, size);
}

#endif
