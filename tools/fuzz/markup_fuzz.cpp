// Fuzz target of the text library's markup parser: the first fourteen bytes
// of the input choose the element's settings (font, ignored tags, direction
// hint, alignments, pre-scale, colour, the six numbers of a Bezier path,
// then wrapping and fitting, the box, the line-height bounds and the line
// spacing, odd values among them), the rest is the text, built by the
// generator's steps so far (limits, parser, Devanagari conversion, words,
// directions, lines, pages, positions, padding sides) with the fixture fonts, two
// macros (one returns its own tag), the typewriter events, an external
// sound and a few sprite, sound and surface names the engine's built-ins
// answer for while an input runs. The build must finish with every row and
// record inside its grid, the lines and pages covering what they hold in
// order, or stop with a library or script error; nothing
// may crash, read outside a buffer or a grid, hang or grow without bound.
// Standalone (scripts/fuzz.sh markup) it sets up a runtime on its first
// input. The test suite links it with -DMARKUP_FUZZ_IN_TESTS and drives
// MarkupFuzz_OneInput over the seeds (MarkupFuzz_Seed) inside its fixture.
// Built with -DMARKUP_FUZZ_WRITE_SEEDS it writes the seeds to a folder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/fuzz/FuzzSeeds.h"

extern "C" int MarkupFuzz_OneInput(const uint8_t* data, size_t size);
// Seed i (settings bytes and text), false past the last.
extern "C" bool MarkupFuzz_Seed(int32_t i, std::string* seed);

namespace {

constexpr size_t kSettingsBytes = 14;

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
    // Arabic: lam-alef, harakat, a shadda over a lam, all at the end too.
    {{0, 0, 0, 0}, "\xD9\x84\xD8\xA7\xD8\xA8 \xD8\xA8\xD9\x8E\xD8\xA8 \xD9\x84\xD9\x91 \xD9\x84\xD8\xA7"},
    {{0, 0, 0, 0}, "\xD8\xA8\xD9\x8E"},
    // Thai: a tone on a tall base before sara am, lower vowels, at the end.
    {{0, 0, 0, 0},
     "\xE0\xB8\x9B\xE0\xB9\x88\xE0\xB8\xB3\xE0\xB8\x8E\xE0\xB8\xB8\xE0\xB8\x8D\xE0\xB8\xB9"
     "\xE0\xB8\x81\xE0\xB8\xB8\xE0\xB9\x88\xE0\xB8\x9B\xE0\xB8\xB1\xE0\xB8\x9B\xE0\xB9\x88\xE0\xB8\xB3"},
    // Devanagari, then the Krutidev font: short-i, repha, nukta letters, quotes.
    {{0, 0, 0, 0},
     "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF [K]\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95 "
     "\xE0\xA5\x98\xE0\xA4\xBF\"\xE0\xA4\x93\" '\xE0\xA4\x95' ( ) \xE0\xA4\xB0\xE0\xA5\x8D"},
    {{0x0E, 0, 0, 0}, "\xE0\xA4\x95"},
    {{0, 0, 0, 0}, "\xE0\xA4\xBF\xE0\xA5\x8D\xE0\xA4\xBF[/page]\xE0\xA4\xB0\xE0\xA5\x8D[spr_a]\xE0\xA4\x95"},
    // In-line content and events.
    {{0, 0, 0, 0}, "a[nbsp,3][nbsp][nbsp,0][nbsp,2,x][/page][zwsp][r2l][l2r]b[&nbsp;]"},
    {{0, 0, 0, 0}, "[spr_a][spr_a,1][spr_a,1,2][spr_one,0,3][surface,1][surface]"},
    {{0, 0, 0, 0}, "[region,a]x[/region][delay,500][pause][snd_a,1][bell][region]"},
    {{0, 0, 0, 0}, "[typistSound,a,b,c,d][typistSoundPerChar,a,b,c][typistSound,a]"},
    {{0, 0, 0, 0}, "a[nbsp,1e9]"},
    // Settings bytes 4 to 9: a Bezier path, with and without a maximum width.
    {{0, 0, 0, 0, 33, 0, 66, 0, 100, 0}, "curved"},
    {{0, 0, 0, 0, 10, 0, 50, 50, 10, 0}, "flat"},
    {{0, 0, 0, 0, 0x80, 0x7F, 0xFF, 1, 0x81, 0xFE}, "[nbsp]"},
    // Bytes 10 to 13: wrapped, fitted, shuffled; odd boxes, bounds and spacings.
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x01}, "ab cdefghijklmnop q\nr[/page]s [indent]t u[/indent] v "},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x0B, 0x18, 0x23, 0x01}, "ab cdefghijkl\nmn[/page]op"},
    {{0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0x3C}, "[fa_justify]ab cd ef\ngh ij[pin_right] kl"},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53, 0x21, 0x3D, 0x02}, "\xD7\x90\xD7\x91\xD7\x90\xD7\x91\xD7\x90 ab \xD7\x90 cd"},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x23, 0x0A, 0x76, 0x04}, "a b c d e f g h i j k l"},
    {{0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x07, 0x00, 0x06}, "\xD7\x90\xD7\x91 a \xD7\x90"},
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
  const char* const fonts[8] = {"F", "F-Bold", "F-Italic", "X", "NoQ", "NoSpace", nullptr, "K"};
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
  // The path's points as signed bytes; a maximum width when the last is odd.
  CValue bezier = MarkupBuiltin("array_create", {CValue(6), CValue(0)});
  for (int32_t i = 0; i < 6; ++i) bezier[i] = double(int8_t(b[4 + i]));
  text_fixture::SetMember(element, "__bezier_array", bezier);
  // Wrapping: byte 10 turns it on, fits to the box, wraps per character,
  // shuffles the reveal order and picks the largest scale; byte 11 the box
  // (width 0 keeps byte 9's), byte 12 the line-height bounds, byte 13 the
  // spacing (the last an unreadable one).
  const double nan = std::nan("");
  const double widths[8] = {(b[9] & 1) != 0 ? 200.0 : -1.0, 0, -5, nan, 1, 37.5, 1e300, 8};
  const double heights[8] = {-1, 0, 30, 100, nan, 1e-300, 12, 1e300};
  const double maxScales[8] = {1, 0, 0.5, 2, -1, nan, 1e300, 4};
  const double bounds[8] = {-1, 0, 7, 10, 20, 25, nan, 1e300};
  const CValue spacings[8] = {CValue("100%"), CValue("-50%"), CValue(-20), CValue(0),
                              CValue(1e300),  CValue("200%"), CValue(nan), CValue("x%")};
  text_fixture::SetMember(element, "__wrap_apply", (b[10] & 1) != 0);
  text_fixture::SetMember(element, "__wrap_no_pages", (b[10] & 2) != 0);
  text_fixture::SetMember(element, "__wrap_per_char", (b[10] & 4) != 0);
  text_fixture::SetMember(element, "__randomize_animation", (b[10] & 8) != 0);
  text_fixture::SetMember(element, "__wrap_max_scale", maxScales[(b[10] >> 4) & 7]);
  text_fixture::SetMember(element, "__wrap_max_width", widths[b[11] & 7]);
  text_fixture::SetMember(element, "__wrap_max_height", heights[(b[11] >> 3) & 7]);
  text_fixture::SetMember(element, "__line_height_min", bounds[b[12] & 7]);
  text_fixture::SetMember(element, "__line_height_max", bounds[(b[12] >> 3) & 7]);
  text_fixture::SetMember(element, "__line_spacing", spacings[b[13] & 7]);
}

// Sprites "spr_a" (two frames) and "spr_one" (one), the sound "snd_a" and
// every surface, as the engine's built-ins answer for them during an input.
bool MarkupName(const RValue* v, const char* name) {
  return RValue_Kind(v) == VALUE_STRING && std::string(RValue_StringText(v)) == name;
}
void MarkupAssetType(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetReal(r, MarkupName(&a[0], "spr_a") || MarkupName(&a[0], "spr_one") ? 1
                    : MarkupName(&a[0], "snd_a")                               ? 2
                                                                               : -1);
}
void MarkupAssetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetReal(r, MarkupName(&a[0], "spr_one") ? 1 : 0);
}
void MarkupFrames(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_SetReal(r, RValue_GetReal(&a[0]) == 1 ? 1 : 2);
}
void MarkupEight(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, 8); }
void MarkupOne(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, 1); }

// Swaps those built-ins in for one input and puts the engine's back.
class MarkupAssets {
 public:
  MarkupAssets() {
    Swap("asset_get_type", &MarkupAssetType);
    Swap("asset_get_index", &MarkupAssetIndex);
    Swap("sprite_get_number", &MarkupFrames);
    for (const char* name : {"sprite_get_width", "sprite_get_height", "surface_get_width", "surface_get_height"})
      Swap(name, &MarkupEight);
    for (const char* name : {"sprite_get_speed_type", "sprite_get_speed", "surface_get_texture"})
      Swap(name, &MarkupOne);
  }
  ~MarkupAssets() {
    for (int32_t i = count_ - 1; i >= 0; --i) BuiltinFunction_Replace(names_[i], saved_[i]);
  }
  MarkupAssets(const MarkupAssets&) = delete;
  MarkupAssets& operator=(const MarkupAssets&) = delete;

 private:
  void Swap(const char* name, NativeFunction fake) {
    names_[count_] = name;
    saved_[count_] = BuiltinFunction_Entry(BuiltinFunction_IndexOf(name))->function;
    BuiltinFunction_Replace(name, fake);
    ++count_;
  }
  const char* names_[10] = {};
  NativeFunction saved_[10] = {};
  int32_t count_ = 0;
};

// Every row and record the build counts lies inside its grid, and every row
// names records that were written.
void MarkupCheck(const CValue& state, const CValue& model) {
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
  // Words cover the glyphs in order, the closing record inside the grid.
  const CValue words = text_fixture::MemberOf(state, "__word_grid");
  const int64_t wordCount = text_fixture::MemberOf(state, "__word_count").Int64Value();
  if (wordCount < 1 || wordCount >= MarkupBuiltin("ds_grid_width", {words}).Int64Value())
    MarkupFail("word count outside the grid", wordCount);
  int64_t next = 0;
  for (int64_t word = 0; word <= wordCount; ++word) {
    const int64_t start = MarkupBuiltin("ds_grid_get", {words, CValue::Int64(word), 2}).Int64Value();
    const int64_t end = MarkupBuiltin("ds_grid_get", {words, CValue::Int64(word), 3}).Int64Value();
    if (start != next || (word < wordCount && end < start)) MarkupFail("words leave a gap", word);
    next = end + 1;
  }
  if (next != glyphCount + 1) MarkupFail("words end elsewhere than the end row", next);
  // Lines take the words from the first, in order, none empty; pages take
  // the lines the same way, at least one page.
  const CValue lines = text_fixture::MemberOf(state, "__line_grid");
  const int64_t lineCount = text_fixture::MemberOf(state, "__line_count").Int64Value();
  if (lineCount < 0 || lineCount > MarkupBuiltin("ds_grid_width", {lines}).Int64Value())
    MarkupFail("line count outside the grid", lineCount);
  int64_t nextWord = 0;
  for (int64_t line = 0; line < lineCount; ++line) {
    const int64_t start = MarkupBuiltin("ds_grid_get", {lines, CValue::Int64(line), 2}).Int64Value();
    const int64_t end = MarkupBuiltin("ds_grid_get", {lines, CValue::Int64(line), 3}).Int64Value();
    if (start != nextWord || end < start || end >= wordCount + 1) MarkupFail("lines leave a gap", line);
    nextWord = end + 1;
  }
  const int64_t pages = text_fixture::MemberOf(model, "__pages").Int64Value();
  const CValue pageArray = text_fixture::MemberOf(model, "__pages_array");
  if (pages < 1 || pages != MarkupBuiltin("array_length", {pageArray}).Int64Value()) MarkupFail("pages", pages);
  int64_t nextLine = 0;
  for (int64_t p = 0; p < pages; ++p) {
    const CValue page = pageArray[int32_t(p)];
    const int64_t start = text_fixture::MemberOf(page, "__line_start").Int64Value();
    const int64_t end = text_fixture::MemberOf(page, "__line_end").Int64Value();
    if (start != nextLine || (end < start && lineCount > 0)) MarkupFail("pages leave a gap", p);
    nextLine = end + 1;
  }
  if (nextLine != lineCount) MarkupFail("pages end elsewhere than the last line", nextLine);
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
  CValue events;
  qxl_Script___quill_typewrite_events_map_initialize(nullptr, nullptr, &events.v, 0, nullptr);
  CValue sounds;
  qxl_Script___quill_get_external_sound_map(nullptr, nullptr, &sounds.v, 0, nullptr);
  MarkupBuiltin("ds_map_set", {sounds, "bell", "bell.ogg"});
  MarkupSettings(element, settings);
  text_fixture::SetMember(element, "__text", text.c_str());

  const MarkupAssets assets;
  CTryBlock t;
  try {
    text_fixture::BuildModelSteps(model, element);
  } catch (ZqrQXLException& e) {
    // The library's errors and the script run time's are outcomes, not faults.
    t.Caught(e);
    return 0;
  }
  CValue state;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &state.v, 0, nullptr);
  MarkupCheck(state, model);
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
