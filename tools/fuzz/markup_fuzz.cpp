// Fuzz target of the text library's markup parser: the first four bytes of
// the input choose the element's settings (font, ignored tags, direction
// hint, alignments, pre-scale, colour), the rest is the text, parsed with
// the fixture fonts and two macros, one of which returns its own tag. The
// build must finish with every row and record inside its grid, or stop with
// a library or script error; nothing may crash, read outside a buffer or a
// grid, hang or grow without bound.
// Standalone (scripts/fuzz.sh markup) it sets up a runtime on its first
// input. The test suite links it with -DMARKUP_FUZZ_IN_TESTS and drives
// MarkupFuzz_OneInput over the seeds (MarkupFuzz_Seed) inside its fixture.
// Built with -DMARKUP_FUZZ_WRITE_SEEDS it writes the seeds to a folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/fuzz/FuzzSeeds.h"

extern "C" int MarkupFuzz_OneInput(const uint8_t* data, size_t size);
// Seed i (settings bytes and text), false past the last.
extern "C" bool MarkupFuzz_Seed(int32_t i, std::string* seed);

namespace {

constexpr size_t kSettingsBytes = 4;

// The tests' texts, each behind a settings block.
struct MarkupSeed {
  uint8_t settings[kSettingsBytes];
  const char* text;
};
const MarkupSeed kMarkupSeeds[] = {
    {{0, 0, 0, 0}, ""},
    {{0, 0, 0, 0xFF}, "A\r\nB\t \xC2\xA0\xE2\x80\x8B\xC3\xA9 AV \xE2\x82\xAC"},
    {{0, 0, 0, 0}, "A\xC3"},
    {{0x10, 0, 0, 0}, "[wave]\xD7\x90\xD7\x91 12 34"},
    {{0, 0, 0, 0}, "[[wave] [wave ] a[b,c,d]e a[bc"},
    {{0, 0, 0, 0}, "x[fa_center]y a\n[fa_right]b [pin_left][fa_justify]"},
    {{0, 0x08, 0, 0}, "[fa_top]a[fa_top][fa_bottom]"},
    {{0, 0, 0, 0}, "a[wavy]b [echo,1, 2,[wave]] [echo,a,b,c,d,e,f,g,h,i]"},
    {{0, 0, 0, 0}, "[again]"},
    {{0x01, 0, 0, 0}, "[wave]ab[/wave]"},
    {{0, 0, 0x12, 0x34}, "[alpha,0.5][#FF0000][$00FF00][d#255][#FF00000][#GG0000][c_lime][/colour][/alpha]"},
    {{0, 0x01, 0, 0}, "a[scale,2]b[scaleStack,2]c[/scale]d[scale][scaleStack][scale,3,5]"},
    {{0, 0, 0, 0}, "[cycle,10,20][cycle,0,300][/cycle][wave][SHAKE][/WAVE][slant][indent][/indent]"},
    {{0x02, 0, 0, 0}, "[b][i][bi][r][/b][F-Italic][/font][/f]"},
    {{0x06, 0, 0, 0}, "[b][i][r][bi]?"},
    {{0, 0x02, 0, 0}, "[b][scale,2][wave][alpha,0.5]a[]b[/]"},
    {{0, 0, 0, 0}, "[alpha][scale,big][cycle,1,two]"},
    {{0x0A, 0, 0, 0}, "no space"},
    {{0x0C, 0, 0, 0}, "\xE2\x82\xAC?"},
};

}  // namespace

extern "C" bool MarkupFuzz_Seed(int32_t i, std::string* seed) {
  if (i < 0 || size_t(i) >= sizeof kMarkupSeeds / sizeof kMarkupSeeds[0]) return false;
  const MarkupSeed& s = kMarkupSeeds[i];
  seed->assign(reinterpret_cast<const char*>(s.settings), kSettingsBytes);
  seed->append(s.text);
  return true;
}

#ifdef MARKUP_FUZZ_WRITE_SEEDS

#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> seeds;
  std::string seed;
  for (int32_t i = 0; MarkupFuzz_Seed(i, &seed); ++i) seeds.push_back(seed);
  return FuzzSeeds_Main(argc, argv, seeds);
}

#else

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/GC.h"
#include "tests/scriptlibs/text/text_fixture.h"

// The fixture's macros: one that makes tags of its arguments, one that
// returns its own tag (the expansion bound stops it).
QXL_SCRIPT(markup_fuzz_echo) {
  CValue text("");
  for (int32_t i = 0; i < f.argc; ++i) text = text + f.Arg(i);
  f.Return(text);
}
QXL_SCRIPT(markup_fuzz_again) { f.Return("x[again]"); }

namespace {

[[noreturn]] void MarkupFail(const char* why, int64_t detail) {
  std::fprintf(stderr, "markup: %s (%lld)\n", why, static_cast<long long>(detail));
  __builtin_trap();
}

CValue MarkupBuiltin(const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}

// The element and the model live in the global object between inputs.
CValue MarkupRooted(const char* name) {
  RValue* cell = GlobalStruct->FindNamedVariable(name);
  if (cell == nullptr || RValue_Kind(cell) != VALUE_OBJECT) {
    return text_fixture::RootedValue(
        name, std::string(name) == "markup_fuzz_element" ? text_fixture::NewElement() : CValue::NewStruct());
  }
  return CValue(*cell);
}

void MarkupSettings(const CValue& element, const uint8_t* b) {
  const char* const fonts[8] = {"F", "F-Bold", "F-Italic", "X", "NoQ", "NoSpace", nullptr, "F"};
  const CValue hints[4] = {CValue(), CValue(4), CValue(6), CValue(0)};
  const double halign[4] = {0, 1, 2, 6};
  const double scales[8] = {1, 0.5, 2, 0, -1, 3, 0.25, 1e300};
  const CValue valign[4] = {CValue(0), CValue(1), CValue(2), CValue()};
  const char* font = fonts[(b[0] >> 1) & 7];
  text_fixture::SetMember(element, "__ignore_command_tags", (b[0] & 1) != 0);
  text_fixture::SetMember(element, "__starting_font", font ? CValue(font) : CValue());
  text_fixture::SetMember(element, "__bidi_hint", hints[(b[0] >> 4) & 3]);
  text_fixture::SetMember(element, "__starting_halign", halign[b[0] >> 6]);
  text_fixture::SetMember(element, "__pre_scale", scales[b[1] & 7]);
  text_fixture::SetMember(element, "__starting_valign", valign[(b[1] >> 3) & 3]);
  text_fixture::SetMember(element, "__starting_colour", double((uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 4)));
}

// Every row and record the build counts lies inside its grid, and every row
// names records that were written.
void MarkupCheck(const CValue& state) {
  const CValue glyphs = text_fixture::MemberOf(state, "__glyph_grid");
  const CValue controls = text_fixture::MemberOf(state, "__control_grid");
  const int64_t glyphCount = text_fixture::MemberOf(state, "__glyph_count").Int64Value();
  const int64_t controlCount = text_fixture::MemberOf(state, "__control_count").Int64Value();
  if (glyphCount < 1 || glyphCount > MarkupBuiltin("ds_grid_width", {glyphs}).Int64Value())
    MarkupFail("glyph count outside the grid", glyphCount);
  if (controlCount < 3 || controlCount > MarkupBuiltin("ds_grid_width", {controls}).Int64Value())
    MarkupFail("control count outside the grid", controlCount);
  if (MarkupBuiltin("ds_grid_get", {glyphs, CValue::Int64(glyphCount - 1), 0}) != 0)
    MarkupFail("no end row", glyphCount);
  for (int64_t row = 0; row < glyphCount; ++row) {
    const CValue before = MarkupBuiltin("ds_grid_get", {glyphs, CValue::Int64(row), 18});
    if (before.Int64Value() > controlCount) MarkupFail("a row names records not written", row);
  }
}

}  // namespace

extern "C" int MarkupFuzz_OneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  uint8_t settings[kSettingsBytes] = {};
  const size_t head = size < kSettingsBytes ? size : kSettingsBytes;
  for (size_t i = 0; i < head; ++i) settings[i] = data[i];
  const std::string text(reinterpret_cast<const char*>(data) + head, size - head);

  CConsoleCapture quiet;
  CConsoleCapture quietDebug(PlatformConsole::Debug);
  const CValue element = MarkupRooted("markup_fuzz_element");
  const CValue model = MarkupRooted("markup_fuzz_model");
  CValue macros;
  qxl_Script___quill_get_macros_map(nullptr, nullptr, &macros.v, 0, nullptr);
  MarkupBuiltin("ds_map_set", {macros, "echo", CValue::Method(&qxl_Script_markup_fuzz_echo, nullptr)});
  MarkupBuiltin("ds_map_set", {macros, "again", CValue::Method(&qxl_Script_markup_fuzz_again, nullptr)});
  MarkupSettings(element, settings);
  text_fixture::SetMember(element, "__text", text.c_str());

  CTryBlock t;
  try {
    text_fixture::ParseWith(model, element);
  } catch (ZqrQXLException& e) {
    // The library's errors and the script run time's are outcomes, not faults.
    t.Caught(e);
    return 0;
  }
  CValue state;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &state.v, 0, nullptr);
  MarkupCheck(state);
  return 0;
}

#ifndef MARKUP_FUZZ_IN_TESTS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    text_fixture::StartProgramForBuilds();
    return true;
  }();
  (void)ready;
  static uint32_t runs = 0;
  const int result = MarkupFuzz_OneInput(data, size);
  // What the errors leave behind is only the collector's to free.
  if (++runs % 1024 == 0) GC_Collect(-1);
  return result;
}

#endif
#endif
