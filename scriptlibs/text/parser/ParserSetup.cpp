// Generator step 2, the markup parser: its statics, its set-up and finish,
// and the procedures every part of it uses (control records, fixed glyph
// rows, the glyph write, the font switch, the scale flush).
// Invariant: every glyph row is multiplied exactly once, by the scale that
// was current when it was written (each scale change flushes first, the
// finish flushes last); the end row is written after that flush and is not
// counted in the working glyph count, only in the state's.
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/parser/Parser.h"
#include "scriptlibs/text/parser/ParserNames.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_parser {

namespace {

// One accepted spelling and the code it stands for. Several spellings may share a code, as "/f"
// and "/font" do, so the handlers need to know only the code.
struct TagName {
  const char* name;
  QuillTagCode code;
};

// Names are matched exactly, in the case shown.
const TagName kTagTable[] = {
    {"", TAG_RESET},
    {"/", TAG_RESET},
    {"/font", TAG_FONT_END},
    {"/f", TAG_FONT_END},
    {"/colour", TAG_COLOUR_END},
    {"/color", TAG_COLOUR_END},
    {"/c", TAG_COLOUR_END},
    {"/alpha", TAG_ALPHA_END},
    {"/a", TAG_ALPHA_END},
    {"/scale", TAG_SCALE_END},
    {"/s", TAG_SCALE_END},
    {"/page", TAG_PAGE},
    {"scale", TAG_SCALE},
    {"scaleStack", TAG_SCALE_STACK},
    {"alpha", TAG_ALPHA},
    {"fa_left", TAG_FA_LEFT},
    {"fa_center", TAG_FA_CENTER},
    {"fa_centre", TAG_FA_CENTER},
    {"fa_right", TAG_FA_RIGHT},
    {"fa_top", TAG_FA_TOP},
    {"fa_middle", TAG_FA_MIDDLE},
    {"fa_bottom", TAG_FA_BOTTOM},
    {"pin_left", TAG_PIN_LEFT},
    {"pin_center", TAG_PIN_CENTER},
    {"pin_centre", TAG_PIN_CENTER},
    {"pin_right", TAG_PIN_RIGHT},
    {"fa_justify", TAG_FA_JUSTIFY},
    {"nbsp", TAG_NBSP},
    {"&nbsp", TAG_NBSP},
    {"nbsp;", TAG_NBSP},
    {"&nbsp;", TAG_NBSP},
    {"cycle", TAG_CYCLE},
    {"/cycle", TAG_CYCLE_END},
    {"r", TAG_STYLE_REGULAR},
    {"/b", TAG_STYLE_REGULAR},
    {"/i", TAG_STYLE_REGULAR},
    {"/bi", TAG_STYLE_REGULAR},
    {"b", TAG_STYLE_BOLD},
    {"i", TAG_STYLE_ITALIC},
    {"bi", TAG_STYLE_BOLD_ITALIC},
    {"surface", TAG_SURFACE},
    {"region", TAG_REGION},
    {"/region", TAG_REGION_END},
    {"zwsp", TAG_ZWSP},
    {"typistSound", TAG_TYPIST_SOUND},
    {"typistSoundPerChar", TAG_TYPIST_SOUND_PER_CHAR},
    {"r2l", TAG_R2L},
    {"l2r", TAG_L2R},
    {"indent", TAG_INDENT},
    {"/indent", TAG_INDENT_END},
};

// Turns the table into a map from name to integer code. Dispatch consults this map before effects,
// colours, macros and fonts, so a name listed in the table hides an equal name in any of those.
CValue BuildTagTable(const CScriptFrame& f) {
  const CValue table = f.Call(fn_ds_map_create);
  for (const TagName& t : kTagTable) f.Call(fn_ds_map_set, {table, t.name, int(t.code)});
  return table;
}

}  // namespace

void ParserRun::Trace(const CValue& line) const { f.Call(qxl_Script___quill_trace, {line}); }
// Only reports the message. The callers stop the build themselves by returning false right after
// it, and a new caller has to do the same.
void ParserRun::Error(const CValue& message) const { f.Call(qxl_Script___quill_error, {message}); }

// Prepares one build and returns false, after reporting the error, when no starting font is set or
// the font has no space glyph. The order matters: the shaping tables are read from statics filled
// just before, and the first control records need the grid's capacity and a zero count.
bool ParserRun::SetUp() {
  // 1. The statics, made on the first build.
  const auto stat = [&](const CVariableBinding& name, auto initial) {
    return TextStatic(qxl_id___quill_gen_2_parser, name, initial).Get();
  };
  // Wraps a getter so that it is called only when the static has no value yet, not on every build.
  const auto of = [&](ScriptFunction getter) { return [&f = f, getter] { return f.Call(getter); }; };
  // Starts out undefined and is filled further down, once the other statics and the shaping tables
  // have been fetched.
  CVarRef tableStatic =
      TextStatic(qxl_id___quill_gen_2_parser, var__command_tag_lookup_accelerator_map, [] { return CValue(); });
  effectsMap = stat(var__effects_map, of(qxl_Script___quill_get_effects_map));
  effectsSlashMap = stat(var__effects_slash_map, of(qxl_Script___quill_get_effects_slash_map));
  typewriterEventsMap = stat(var__typewriter_events_map, of(qxl_Script___quill_get_typewriter_events_map));
  externalSoundMap = stat(var__external_sound_map, of(qxl_Script___quill_get_external_sound_map));
  macrosMap = stat(var__macros_map, of(qxl_Script___quill_get_macros_map));
  // Later builds take both buffers from the statics, not from the getters, because Macro swaps the
  // two and stores the swapped pair there.
  stringBuffer = stat(var__string_buffer, of(qxl_Script___quill_get_buffer_a));
  otherStringBuffer = stat(var__other_string_buffer, of(qxl_Script___quill_get_buffer_b));
  colorsStruct = stat(var__colors_struct, of(qxl_Script___quill_config_colours));
  fontDataMap = stat(var__font_data_map, [&] { return TextLib_Call(f, &TextLibHooks::fontDataMap); });
  generatorState = stat(var__generator_state, of(qxl_Script___quill_get_generator_state));
  const CValue glyphData = stat(var__glyph_data_struct, of(qxl_Script___quill_get_glyph_data));
  const struct {
    const CVariableBinding& local;
    const CVariableBinding& member;
  } tables[] = {
      {var__global_glyph_bidi_map, var___bidi_map},
      {var__arabic_join_next_map, var___arabic_join_next_map},
      {var__arabic_join_prev_map, var___arabic_join_prev_map},
      {var__arabic_isolated_map, var___arabic_isolated_map},
      {var__arabic_initial_map, var___arabic_initial_map},
      {var__arabic_medial_map, var___arabic_medial_map},
      {var__arabic_final_map, var___arabic_final_map},
      {var__thai_base_map, var___thai_base_map},
      {var__thai_base_descender_map, var___thai_base_descender_map},
      {var__thai_base_ascender_map, var___thai_base_ascender_map},
      {var__thai_top_map, var___thai_top_map},
      {var__thai_lower_map, var___thai_lower_map},
      {var__thai_upper_map, var___thai_upper_map},
  };
  // Copies each property table from the shared struct into a static of the parser's own.
  // LoadShapingTables reads those statics with an undefined default, so it must run after this
  // loop.
  for (const auto& t : tables) stat(t.local, [&] { return Var(glyphData, t.member).Get(); });
  // The loop above has already set this static, so the undefined default is not used.
  bidiMap = stat(var__global_glyph_bidi_map, [] { return CValue(); });
  LoadShapingTables();
  if (tableStatic.Get().IsUndefined()) tableStatic = BuildTagTable(f);
  tagTable = tableStatic.Get();

  // 2, 3. The grids and the element's starting values.
  glyphGrid = Var(generatorState, var___glyph_grid).Get();
  wordGrid = Var(generatorState, var___word_grid).Get();
  controlGrid = Var(generatorState, var___control_grid).Get();
  vbuffPosGrid = Var(generatorState, var___vbuff_pos_grid).Get();
  element = Var(generatorState, var___element).Get();
  text = Var(element, var___text).Get();
  startingColour = Var(element, var___starting_colour).Get();
  startingHalign = Var(element, var___starting_halign).Get();
  startingValign = Var(element, var___starting_valign).Get();
  ignoreCommandTags = Var(element, var___ignore_command_tags).Bool();
  preScale = Var(element, var___pre_scale).Get();
  startingFont = Var(element, var___starting_font).Get();
  // Checked before any input is read, since the font switch further down needs a font name.
  if (startingFont.IsUndefined()) {
    Error(
        "The default font has not been set\nCheck that you've added fonts to Quill (quill_font_add() / "
        "quill_font_add_from_sprite() etc.)");
    return false;
  }

  // 4, 5. The input and its direction.
  fontName = startingFont;
  FillInput();
  const CValue hint = Var(generatorState, var___overall_bidi).Get();
  // Only 4 and 6 are taken over as the overall direction. Any other hint leaves the choice to the
  // scan of the text.
  if (hint == 4 || hint == 6) {
    overallBidi = hint.Int();
  } else {
    DirectionPreScan();
  }

  // 6. Room for one row per character, the end row and the flush's row.
  QuillGenerator_WidenForText(f, generatorState, f.Call(fn_string_length, {text}).Real());
  // The widths are cached so that a write can compare numbers instead of asking the grid. Whatever
  // widens a grid later must refresh them, as ReserveGlyphRows and AddControl do.
  glyphCapacity = f.Call(fn_ds_grid_width, {glyphGrid}).Real();
  controlCapacity = f.Call(fn_ds_grid_width, {controlGrid}).Real();

  // 7-10.
  inTag = false;
  tagParameterCount = 0;
  tagParameters = CValue();
  tagCommandName = "";
  glyphCount = 0;
  glyphPrev = glyphPrevPrev = 0;
  arabicJoinsNext = false;
  controlCount = 0;
  // Adds control record 0, so the control count must already be zero. The alignment and the colour
  // follow as records 1 and 2, and a text without tags therefore gives its first glyph a control
  // count of 3.
  if (!FontSwitch(fontName)) return false;
  effectFlags = 0;
  // Sets bits 24 to 31 and keeps the lower 24, so 0x0000FF becomes 0xFF0000FF. The constant is
  // unsigned and widens to 64 bits without a sign, leaving the upper half untouched.
  stateColour = startingColour.Int64Value() | 0xFF000000;
  stateHalign = startingHalign;
  literalBracket = false;
  // The element's own scale counts as the current scale from row 0, so it is applied by the first
  // flush even when the text has no scale tag.
  stateScale = preScale;
  scaleStart = 0;
  AddControl(CONTROL_HALIGN, stateHalign);
  AddControl(CONTROL_COLOUR, CValue::Int64(stateColour));
  return true;
}

void ParserRun::Finish() {
  ScaleFlush();
  if (f.Self(var___has_arabic).Bool() || f.Self(var___has_hebrew).Bool()) f.Self(var___has_r2l) = true;
  // The default is filled in only now. Set earlier, it would look to AfterTag like a first in-line
  // alignment, and a differing tag would be refused as a second one.
  if (f.Self(var___valign).Get().IsUndefined()) f.Self(var___valign) = startingValign;

  // The end row: written after the flush, so it keeps its zeros.
  ReserveGlyphRows(glyphCount + 1);
  f.Call(fn_ds_grid_set, {glyphGrid, glyphCount, GLYPH_UNICODE, 0});
  f.Call(fn_ds_grid_set, {glyphGrid, glyphCount, GLYPH_BIDI, overallBidi});
  // Relies on the field constants from GLYPH_X to GLYPH_LEFT_OFFSET being consecutive.
  for (int32_t field = GLYPH_X; field <= GLYPH_LEFT_OFFSET; ++field)
    f.Call(fn_ds_grid_set, {glyphGrid, glyphCount, field, 0});
  // Holds the full count, so records added after the last glyph, by a closing tag for example, are
  // still covered by a row.
  f.Call(fn_ds_grid_set, {glyphGrid, glyphCount, GLYPH_CONTROL_COUNT, controlCount});

  // Three written glyphs occupy rows 0 to 2 and the end row is 3, so the state receives 4. The
  // control count has no such extra entry.
  Var(generatorState, var___glyph_count) = glyphCount + 1;
  Var(generatorState, var___control_count) = controlCount;
}

// Takes a number of rows, not an index: writing index n needs n + 1. It never shrinks the grid,
// and it reads the new width back instead of assuming it equals the request.
void ParserRun::ReserveGlyphRows(double rows) {
  if (rows <= glyphCapacity) return;
  QuillGrid_Reserve(f, glyphGrid, rows, "__glyph_grid");
  glyphCapacity = f.Call(fn_ds_grid_width, {glyphGrid}).Real();
}

// Appends a record at index controlCount. Each glyph row stores the count at the time it is
// written, so the records with lower indexes are the ones that came before that glyph.
void ParserRun::AddControl(int32_t kind, const CValue& value) {
  if (controlCount + 1 > controlCapacity) {
    QuillGrid_Reserve(f, controlGrid, controlCount + 1.0, "__control_grid");
    controlCapacity = f.Call(fn_ds_grid_width, {controlGrid}).Real();
  }
  f.Call(fn_ds_grid_set, {controlGrid, controlCount, CONTROL_TYPE, kind});
  f.Call(fn_ds_grid_set, {controlGrid, controlCount, CONTROL_DATA, value});
  ++controlCount;
}

// Writes a row whose measures come from the caller instead of the font, such as the line break of
// code 10 that AfterTag inserts. No kerning is looked up, and the one height serves as both glyph
// and font height.
void ParserRun::WriteFixedRow(int64_t code, int32_t bidi, const CValue& width, const CValue& height,
                              const CValue& separation) {
  // One more row than this one: the scale flush reaches the next index.
  ReserveGlyphRows(glyphCount + 2.0);
  const CValue row(glyphCount);
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_UNICODE, CValue::Int64(code)});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_BIDI, bidi});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_X, 0});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_Y, 0});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_WIDTH, width});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_HEIGHT, height});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_FONT_HEIGHT, height});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_SEPARATION, separation});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_LEFT_OFFSET, 0});
  f.Call(fn_ds_grid_set, {glyphGrid, row, GLYPH_CONTROL_COUNT, controlCount});
  ++glyphCount;
  // Breaks Arabic joining, so a letter after this row takes its isolated or initial form.
  // GlyphWrite leaves the flag alone because ArabicPath sets it just before calling.
  arabicJoinsNext = false;
  // The older code moves back first. AfterTag, ArabicPath and ThaiStep look at this history.
  glyphPrevPrev = glyphPrev;
  glyphPrev = code;
}

// Copies the current font's glyph for the code into the next row, falling back to "?" when the
// font lacks it. With neither present nothing is written and the counters stay put, which is why
// ArabicPath compares the glyph count before and after.
void ParserRun::GlyphWrite(int64_t code) {
  const CValue k = CValue::Int64(code);
  CValue row = f.Call(fn_ds_map_find_value, {fontGlyphsMap, k});
  if (row.IsUndefined()) {
    Trace(CValue("Couldn't find glyph data for character code ") + f.Call(fn_string, {k}) + CValue(" (") +
          f.Call(fn_chr, {k}) + CValue(") in font \"") + f.Call(fn_string, {fontName}) + CValue("\""));
    row = f.Call(fn_ds_map_find_value, {fontGlyphsMap, 63});
    if (row.IsUndefined()) {
      Trace(CValue("Couldn't find \"missing character\" glyph data, character code 63 (?) in font \"") +
            f.Call(fn_string, {fontName}) + CValue("\""));
      return;
    }
  }
  // With 7 glyphs written, this one takes row 7 and the count becomes 8. A flush then reaches
  // index 8, so 9 rows are needed.
  ReserveGlyphRows(glyphCount + 2.0);
  const CValue at(glyphCount);
  // Font rows 1 to 18 are glyph fields 0 to 17, in one copy.
  f.Call(fn_ds_grid_set_grid_region,
         {glyphGrid, fontGlyphGrid, row, FONT_GLYPH_UNICODE, row, FONT_GLYPH_BILINEAR, at, 0});
  f.Call(fn_ds_grid_set, {glyphGrid, at, GLYPH_CONTROL_COUNT, controlCount});
  // Kerning adjusts the advance of the row before, when there is one.
  if (glyphCount > 0) {
    // The key pairs the previous code with this one, so the lookup must come before glyphPrev
    // changes. When row 5 is being written, row 4 receives the adjustment.
    const CValue adjustment =
        f.Call(fn_ds_map_find_value, {fontKerningMap, TextFonts_KerningKey(CValue::Int64(glyphPrev), k)});
    if (!adjustment.IsUndefined()) f.Call(fn_ds_grid_add, {glyphGrid, glyphCount - 1, GLYPH_SEPARATION, adjustment});
  }
  ++glyphCount;
  glyphPrevPrev = glyphPrev;
  // Keeps the requested code even when "?" was drawn, so kerning and shaping see the character
  // that the text holds.
  glyphPrev = code;
}

// Caches the font's grid, maps and space measures for the glyph writes that follow. It does not
// set fontName, which SetUp assigns beforehand. On failure the cached font has already changed but
// no record was added, so the caller must end the build.
bool ParserRun::FontSwitch(const CValue& name) {
  fontData = TextLib_Call(f, &TextLibHooks::fontData, {name});
  if (Var(fontData, qf::var___is_krutidev).Bool()) f.Self(var___has_devanagari) = true;
  fontGlyphGrid = Var(fontData, qf::var___glyph_data_grid).Get();
  fontGlyphsMap = Var(fontData, qf::var___glyphs_map).Get();
  fontKerningMap = Var(fontData, qf::var___kerning_map).Get();
  // This is the glyph's position in the font grid, not a character code. The two reads below use
  // it as their column.
  const CValue space = f.Call(fn_ds_map_find_value, {fontGlyphsMap, 32});
  if (space.IsUndefined()) {
    Error(CValue("The space character is missing from font definition for \"") + f.Call(fn_string, {name}) +
          CValue("\""));
    return false;
  }
  fontSpaceWidth = f.Call(fn_ds_grid_get, {fontGlyphGrid, space, FONT_GLYPH_WIDTH});
  fontLineHeight = f.Call(fn_ds_grid_get, {fontGlyphGrid, space, FONT_GLYPH_FONT_HEIGHT});
  AddControl(CONTROL_FONT, name);
  return true;
}

// Must run before stateScale changes, because it applies the old scale to the rows written since
// the last flush.
void ParserRun::ScaleFlush() {
  if (stateScale != 1.0) {
    // The region includes both ends, so with scaleStart 2 and 5 glyphs it covers rows 2 to 5. Row
    // 5 holds no glyph yet, and the next write sets its position and size anew.
    f.Call(fn_ds_grid_multiply_region, {glyphGrid, scaleStart, GLYPH_X, glyphCount, GLYPH_SCALE, stateScale});
  }
  // Moves on even when the scale is 1 and nothing was multiplied. Otherwise a later flush would
  // scale those rows too.
  scaleStart = glyphCount;
}

}  // namespace quill_parser

// Returns false when set-up or the loop fails. Finish is then skipped, so there is no end row and
// the state's counts are not updated.
QXL_SCRIPT(__quill_gen_2_parser) {
  quill_parser::ParserRun run(f);
  if (!run.SetUp() || !run.RunLoop()) {
    f.Return(false);
    return;
  }
  run.Finish();
}

// Only binds the script to its global name. The statics wait for the first build.
QXL_GLOBAL_SCRIPT(__quill_gen_2_parser) {
  Global(quill_parser::var___quill_gen_2_parser) = CValue::Method(&qxl_Script___quill_gen_2_parser, nullptr);
}
