// A fresh runtime for the text library's scripts: the script world of the
// script tests, the library's hook table emptied, the output console (where
// debug messages go) captured, and any built-in a test swapped for a fake
// put back afterwards. Below it, what a model build needs until the model
// exists: fonts made through the registry, an element with its members, a
// model-shaped struct, and the build of one text with its rows and records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/TimeSource.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "tests/script/script_fixture.h"
#include "tests/support/builtin_call.h"

// Runs a library script with no self, as the engine's start-up would.
inline CValue TextLib_RunScript(ScriptFunction script, const std::vector<CValue>& args = {}) {
  std::vector<RValue*> pointers;
  for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
  CValue result;
  script(nullptr, nullptr, &result.v, int32_t(pointers.size()), pointers.data());
  return result;
}

class TextLibTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    savedHooks_ = TextLib_Hooks;
    TextLib_Hooks = {};
  }
  void TearDown() override {
    for (auto it = swapped_.rbegin(); it != swapped_.rend(); ++it)
      BuiltinFunction_Replace(it->first.c_str(), it->second);
    swapped_.clear();
    TimeSource_DestroyAll();
    TextLib_Hooks = savedHooks_;
    Method_ResetCache();  // its methods (a constructor's among them) go with the collector
    ScriptWorldTest::TearDown();
  }

  static CValue Run(ScriptFunction script, const std::vector<CValue>& args = {}) {
    return TextLib_RunScript(script, args);
  }
  // The text of the error a script raises ("(no error)" when none).
  static std::string ErrorOf(ScriptFunction script, const std::vector<CValue>& args = {}) {
    return MessageOf([&] { Run(script, args); });
  }
  // A member of a struct value by name (undefined when absent).
  static CValue Member(const CValue& object, const char* name) {
    RValue* cell = object.Obj() ? object.Obj()->FindNamedVariable(name) : nullptr;
    return cell ? CValue(*cell) : CValue();
  }

  // Swaps a built-in's body for the test; put back at tear-down.
  void Swap(const char* name, NativeFunction fake) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    ASSERT_GE(index, 0) << name;
    swapped_.emplace_back(name, BuiltinFunction_Entry(index)->function);
    BuiltinFunction_Replace(name, fake);
  }
  // The body a built-in had before the test swapped it (its own when not swapped).
  NativeFunction Original(const char* name) const {
    for (const auto& s : swapped_)
      if (s.first == name) return s.second;
    return BuiltinFunction_Entry(BuiltinFunction_IndexOf(name))->function;
  }

  // Every entry of the hook table gets the same script.
  static void FillHooks(ScriptFunction script) {
    TextLibHooks& h = TextLib_Hooks;
    for (ScriptFunction* entry :
         {&h.fontDirectory, &h.generatorState, &h.glyphDataInitialize, &h.fontDataMap, &h.bufferA, &h.bufferB,
          &h.animProperties, &h.effectsMapsInitialize, &h.krutidevLookup, &h.krutidevMatraLookup, &h.animReset, &h.tick,
          &h.fontAddAllFromProject, &h.fontData, &h.assetIsKrutidev, &h.glyphData})
      *entry = script;
  }
  static RValue* NoOpScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

  // What the scripts wrote with show_debug_message since the test began.
  std::string Log() const { return log_.Text(); }

  CConsoleCapture log_{PlatformConsole::Output};
  TextLibHooks savedHooks_{};
  std::vector<std::pair<std::string, NativeFunction>> swapped_;
};

// ---- a model build ----------------------------------------------------------------
// Free functions, so that a fuzz target can set up the same world.
namespace text_fixture {

// Every fixture font draws ASCII 33 to 126, "À" (192), "é" (233) and two
// Hebrew letters (0x5D0, 0x5D1) as glyphs 6 wide, 10 high, 12 of font height, advancing by
// the font's `advance`; its space is 4 wide and advances by 4. The texture
// field tells which font a row came from. A and V kern by -2. A font with
// `scripts` also draws the Arabic letters and marks with their presentation
// forms, the Hebrew letters, Devanagari, and Thai with its private-use
// positioned variants (kScriptRanges). A `krutidev` font keeps its space at 32 and
// registers every other glyph, Windows-1252's upper half included, at
// 65535 + its code, as the font adders do for a Krutidev-tagged asset.
struct FixtureFont {
  const char* name;
  double advance;
  double texture;
  bool question;
  bool space;
  const char *regular, *bold, *italic, *boldItalic;
  bool scripts = false;
  bool krutidev = false;
};
struct CodeRun {
  int32_t first, last;
};
inline const CodeRun kScriptRanges[] = {
    {0x0621, 0x0652}, {0xFE80, 0xFEFC}, {0x05D2, 0x05EA}, {0x0900, 0x097F}, {0x0E01, 0x0E5B}, {0xF700, 0xF71A},
};
constexpr double kKrutidevOffset = 65535;
inline const FixtureFont kFixtureFonts[] = {
    {"F", 8, 100, true, true, "F", "F-Bold", "F-Italic", "F-BoldItalic", true},
    {"F-Bold", 9, 101, true, true, "F", "F-Bold", "F-BoldItalic", "F-BoldItalic"},
    {"F-Italic", 7, 102, true, true, "F", "F-BoldItalic", "F-Italic", "F-BoldItalic"},
    {"F-BoldItalic", 10, 103, true, true, "F", "F-Bold", "F-Italic", "F-BoldItalic"},
    {"X", 8, 104, true, true, nullptr, "X-Bold", nullptr, nullptr},  // X-Bold is never registered
    {"NoQ", 8, 105, false, true, nullptr, nullptr, nullptr, nullptr},
    {"NoSpace", 8, 106, true, false, nullptr, nullptr, nullptr, nullptr},
    {"K", 8, 107, true, true, nullptr, nullptr, nullptr, nullptr, false, true},
};
constexpr double kGlyphWidth = 6, kGlyphHeight = 10, kFontHeight = 12, kSpaceWidth = 4;
constexpr double kKerningAV = -2;

inline void SetMember(const CValue& object, const char* name, const CValue& value) {
  object.Obj()->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
}
inline CValue MemberOf(const CValue& object, const char* name) {
  RValue* cell = object.Obj() ? object.Obj()->FindNamedVariable(name) : nullptr;
  return cell ? CValue(*cell) : CValue();
}
// A struct kept alive by the global object.
inline CValue RootedValue(const char* name, const CValue& value) {
  GlobalStruct->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
  return value;
}

inline void AddFixtureFont(const FixtureFont& font) {
  std::vector<int32_t> codes;
  if (font.space) codes.push_back(32);
  for (int32_t c = 33; c <= 126; ++c)
    if (c != '?' || font.question) codes.push_back(c);
  for (int32_t c : {192, 233, 0x5D0, 0x5D1}) codes.push_back(c);
  if (font.scripts)
    for (const CodeRun& run : kScriptRanges)
      for (int32_t c = run.first; c <= run.last; ++c) codes.push_back(c);
  if (font.krutidev)
    for (int32_t c = 161; c <= 255; ++c)
      if (c != 192 && c != 233) codes.push_back(c);
  const CValue record = CallBuiltin(
      "@@NewQXLObject@@", {CValue(qxl_id___quill_class_font.id), font.name, CValue(int32_t(codes.size())), false});
  const CValue grid = MemberOf(record, "__glyph_data_grid");
  const CValue map = MemberOf(record, "__glyphs_map");
  for (size_t i = 0; i < codes.size(); ++i) {
    const int32_t code = codes[i];
    const bool isSpace = code == 32;
    const double width = isSpace ? kSpaceWidth : kGlyphWidth;
    const double advance = isSpace ? kSpaceWidth : font.advance;
    const bool arabic = (code >= 0x0600 && code <= 0x06FF) || code >= 0xFE70;
    const bool hebrew = code >= 0x0590 && code <= 0x05FF;
    double bidi = isSpace ? 0 : arabic ? 7 : hebrew ? 6 : 4;
    const double key = font.krutidev && !isSpace ? code + kKrutidevOffset : code;
    if (font.krutidev && !isSpace) bidi = 5;
    const double values[FONT_GLYPH_PROPERTY_COUNT] = {
        double(code), key,   bidi,  1, 2, width, kGlyphHeight, kFontHeight, advance, 0.5, 1, font.texture, 0.25,
        0.5,          0.125, 0.375, 0, 0, 0};
    // Looked up once: a search by name for each of these cells costs more than the tests.
    static const int32_t gridSet = BuiltinFunction_IndexOf("ds_grid_set");
    static const int32_t mapSet = BuiltinFunction_IndexOf("ds_map_set");
    for (int32_t p = 0; p < FONT_GLYPH_PROPERTY_COUNT; ++p)
      Script_CallBuiltin(nullptr, nullptr, gridSet, {grid, int32_t(i), p, values[p]});
    Script_CallBuiltin(nullptr, nullptr, mapSet, {map, key, int32_t(i)});
  }
  if (font.krutidev) SetMember(record, "__is_krutidev", true);
  CallBuiltin("ds_map_set",
              {MemberOf(record, "__kerning_map"), TextFonts_KerningKey(CValue('A'), CValue('V')), kKerningAV});
  const auto style = [&](const char* member, const char* name) {
    if (name != nullptr) SetMember(record, member, name);
  };
  style("__style_regular", font.regular);
  style("__style_bold", font.bold);
  style("__style_italic", font.italic);
  style("__style_bold_italic", font.boldItalic);
}

// Fills the hook entries and tables a build reads and registers the fonts.
inline void PrepareBuilds() {
  TextLibHooks& h = TextLib_Hooks;
  h.fontDataMap = &qxl_Script___quill_get_font_data_map;
  h.fontData = &qxl_Script___quill_get_font_data;
  h.glyphData = &qxl_Script___quill_get_glyph_data;
  CValue ignored;
  qxl_GlobalScript___quill_class_font(nullptr, nullptr, &ignored.v, 0, nullptr);
  qxl_Script___quill_effects_maps_initialize(nullptr, nullptr, &ignored.v, 0, nullptr);
  qxl_Script___quill_glyph_data_initialize(nullptr, nullptr, &ignored.v, 0, nullptr);
  qxl_Script___quill_krutidev_lookup_map_initialize(nullptr, nullptr, &ignored.v, 0, nullptr);
  qxl_Script___quill_krutidev_matra_lookup_map_initialize(nullptr, nullptr, &ignored.v, 0, nullptr);
  for (const FixtureFont& font : kFixtureFonts) AddFixtureFont(font);
}

// A program of its own (a fuzz target, a benchmark) sets up the runtime the
// test binary's main and fixture give the tests, once, then the builds.
inline void StartProgramForBuilds() {
  CConsoleCapture quiet;
  TextLib_Register();
  BuiltinGroup_RegisterCamera();
  InitQXLFunctions();
  Variable_InitTables(0, 64);
  Object_CreateGlobals(16);
  ScriptRegistry_UseWithoutDataFile();
  PrepareBuilds();
}

// An element with the constructor's defaults that a build reads, font "F"
// and the starting colour white.
inline CValue NewElement() {
  CValue element = CValue::NewStruct();
  const std::pair<const char*, CValue> members[] = {
      {"__text", ""},
      {"__starting_font", "F"},
      {"__starting_colour", 0xFFFFFF},
      {"__starting_halign", 0},
      {"__starting_valign", 0},
      {"__ignore_command_tags", false},
      {"__pre_scale", 1},
      {"__bidi_hint", CValue()},
      {"__wrap_max_width", -1},
      {"__wrap_per_char", false},
      {"__wrap_max_height", -1},
      {"__wrap_apply", false},
      {"__wrap_no_pages", false},
      {"__wrap_max_scale", 1},
      {"__randomize_animation", false},
      {"__padding_l", 0},
      {"__padding_r", 0},
      {"__padding_t", 0},
      {"__padding_b", 0},
      {"__line_height_min", -1},
      {"__line_height_max", -1},
      {"__line_spacing", "100%"},
      {"__bezier_array", CallBuiltin("array_create", {CValue(6), CValue(0)})},
      {"__freeze", false},
  };
  for (const auto& [name, value] : members) SetMember(element, name, value);
  return element;
}

// The members the model's constructor sets before the steps run, and the
// model's own __new_page, which the page step calls.
inline void ResetModel(const CValue& model) {
  SetMember(model, "__valign", CValue());
  for (const char* flag :
       {"__has_r2l", "__has_arabic", "__has_thai", "__has_hebrew", "__has_devanagari", "__has_animation", "__wrapped"})
    SetMember(model, flag, false);
  for (const char* size : {"__pages", "__width", "__height", "__min_x", "__min_y", "__max_x", "__max_y"})
    SetMember(model, size, 0);
  SetMember(model, "__fit_scale", 1);
  SetMember(model, "__pages_array", CallBuiltin("array_create", {CValue(0)}));
  SetMember(model, "__new_page", CValue::Method(&qxl_Script___quill_class_model___new_page, nullptr));
  SetMember(model, "__uses_standard_font", false);
  SetMember(model, "__uses_msdf_font", false);
  SetMember(model, "__finalize_vertex_buffers",
            CValue::Method(&qxl_Script___quill_class_model___finalize_vertex_buffers, nullptr));
}

// What the model's constructor does before the steps: the state reset, the
// element and its direction hint.
inline void PrepareState(const CValue& model, const CValue& element) {
  ResetModel(model);
  CValue state;
  qxl_Script___quill_get_generator_state(nullptr, nullptr, &state.v, 0, nullptr);
  CValue ignored;
  qxl_Script___quill_class_generator_state___Reset(Script_Instance(state.Obj()), nullptr, &ignored.v, 0, nullptr);
  SetMember(state, "__element", element);
  SetMember(state, "__overall_bidi", MemberOf(element, "__bidi_hint"));
}

// Step 2 alone with the model as self; the parser's result.
inline CValue ParseWith(const CValue& model, const CValue& element) {
  PrepareState(model, element);
  CValue result;
  qxl_Script___quill_gen_2_parser(Script_Instance(model.Obj()), nullptr, &result.v, 0, nullptr);
  return result;
}

// Steps 1 to 3, as the model's constructor runs them (step 3 only after a
// parse that did not stop).
inline void BuildSteps(const CValue& model, const CValue& element) {
  PrepareState(model, element);
  CInstance* self = Script_Instance(model.Obj());
  CValue ignored;
  qxl_Script___quill_gen_1_model_limits_and_bezier_curves(self, nullptr, &ignored.v, 0, nullptr);
  CValue result;
  qxl_Script___quill_gen_2_parser(self, nullptr, &result.v, 0, nullptr);
  if (result.IsUndefined()) qxl_Script___quill_gen_3_devanagari(self, nullptr, &ignored.v, 0, nullptr);
}

// The steps as the model's constructor runs them: 1 to 3, then words,
// directions, lines, pages, positions, vertex buffers and padding sides
// after a parse that did not stop.
inline void BuildModelSteps(const CValue& model, const CValue& element) {
  PrepareState(model, element);
  for (const char* flag : {"__pad_bbox_l", "__pad_bbox_t", "__pad_bbox_r", "__pad_bbox_b"})
    SetMember(model, flag, false);
  CInstance* self = Script_Instance(model.Obj());
  CValue ignored;
  qxl_Script___quill_gen_1_model_limits_and_bezier_curves(self, nullptr, &ignored.v, 0, nullptr);
  CValue result;
  qxl_Script___quill_gen_2_parser(self, nullptr, &result.v, 0, nullptr);
  if (!result.IsUndefined()) return;
  for (ScriptFunction step : {&qxl_Script___quill_gen_3_devanagari, &qxl_Script___quill_gen_4_build_words,
                              &qxl_Script___quill_gen_5_finalize_bidi, &qxl_Script___quill_gen_6_build_lines,
                              &qxl_Script___quill_gen_7_build_pages, &qxl_Script___quill_gen_8_position_glyphs,
                              &qxl_Script___quill_gen_9_write_vbuffs, &qxl_Script___quill_gen_10_set_padding_flags})
    step(self, nullptr, &ignored.v, 0, nullptr);
}

}  // namespace text_fixture

// Builds of one text: the element and the model live in the global object,
// a test changes the element's members and reads the rows and records.
class TextBuildTest : public TextLibTest {
 protected:
  void SetUp() override {
    TextLibTest::SetUp();
    text_fixture::PrepareBuilds();
    element_ = text_fixture::RootedValue("text_fixture_element", text_fixture::NewElement());
    model_ = text_fixture::RootedValue("text_fixture_model", CValue::NewStruct());
    log_.Clear();
  }

  void Set(const char* member, const CValue& value) const { text_fixture::SetMember(element_, member, value); }
  // Parses the text with the element as it stands; the parser's result.
  CValue Build(const char* text) const {
    Set("__text", text);
    return text_fixture::ParseWith(model_, element_);
  }
  // The library error the build raises ("(no error)" when none).
  std::string BuildError(const char* text) const {
    return MessageOf([&] { Build(text); });
  }
  CValue Model(const char* member) const { return text_fixture::MemberOf(model_, member); }

  static CValue State() { return Run(qxl_Script___quill_get_generator_state); }
  static int32_t GlyphCount() { return text_fixture::MemberOf(State(), "__glyph_count").Int(); }
  static int32_t ControlCount() { return text_fixture::MemberOf(State(), "__control_count").Int(); }
  // A cell read by a built-in index looked up once (the search by name costs
  // more than the reads of a long text).
  static CValue Cell(const CValue& grid, int32_t x, int32_t y) {
    static const int32_t gridGet = BuiltinFunction_IndexOf("ds_grid_get");
    return Script_CallBuiltin(nullptr, nullptr, gridGet, {grid, x, y});
  }
  static CValue Glyph(int32_t row, int32_t field) {
    return Cell(text_fixture::MemberOf(State(), "__glyph_grid"), row, field);
  }
  // Field 0 of every row written before the end row.
  static std::vector<double> Codes() {
    std::vector<double> codes;
    const int32_t count = GlyphCount();
    for (int32_t row = 0; row + 1 < count; ++row) codes.push_back(Glyph(row, GLYPH_UNICODE).Real());
    return codes;
  }
  struct Record {
    int32_t kind;
    CValue value;
  };
  static std::vector<Record> Records() {
    const CValue grid = text_fixture::MemberOf(State(), "__control_grid");
    std::vector<Record> records;
    const int32_t count = ControlCount();
    for (int32_t i = 0; i < count; ++i)
      records.push_back({Cell(grid, i, CONTROL_TYPE).Int(), Cell(grid, i, CONTROL_DATA)});
    return records;
  }
  // The records after the three the set-up writes.
  static std::vector<Record> TagRecords() {
    std::vector<Record> records = Records();
    records.erase(records.begin(), records.begin() + std::min<size_t>(3, records.size()));
    return records;
  }

  CValue element_;
  CValue model_;
};
