// The formatting tags: the reset, fonts and styles, colours (named, literal,
// alpha), scale, effects with the colour cycle, indents, and the alignment
// codes of the tag table. Each changes the working state and records the
// change as a control record, which applies from the next glyph on.
// Invariant: only alpha tags change a colour word's top byte; every other
// colour change keeps it. Bit arithmetic runs on unsigned words, so no tag
// argument can shift a value out of range.
#include <cstdint>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/parser/Parser.h"
#include "scriptlibs/text/parser/ParserNames.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"

namespace quill_parser {

namespace {

// As 64-bit constants both masks are positive, so ANDing with either also clears everything above
// bit 31.
constexpr int64_t kAlphaBits = 0xFF000000;
constexpr int64_t kColourBits = 0xFFFFFF;

// The flag of an effect index; an index outside the word has none.
int64_t EffectBit(const CValue& index) {
  const int64_t i = index.Int64Value();
  // Shifting by a negative count or by 64 and more is undefined in C++, hence the range test.
  // Index 3 gives 8; an index out of range gives 0, which changes nothing when set or cleared.
  return i >= 0 && i < 64 ? int64_t(uint64_t(1) << i) : 0;
}

// The notSet text ends in an opening quote; Style appends the font name and the closing quote.
struct StyleTag {
  const CVariableBinding& member;
  const char* notSet;
  const char* word;
};

const StyleTag& StyleOf(int32_t code) {
  static const StyleTag kStyles[] = {
      {qf::var___style_regular, "Regular style not set for font \"", "regular"},
      {qf::var___style_bold, "Bold style not set for font \"", "bold"},
      {qf::var___style_italic, "Italic style not set for font \"", "italic"},
      {qf::var___style_bold_italic, "Bold-Italic style not set for font \"", "bold-italic"},
  };
  // The table's order must follow the tag codes: TAG_STYLE_ITALIC is 26, minus 24 gives entry 2.
  // There is no bounds check, so the code must be one of the four style codes.
  return kStyles[code - TAG_STYLE_REGULAR];
}

}  // namespace

// False comes from a font switch or an in-line handler that stopped the build, and the caller must
// stop as well. A style that is not set or a scale without its argument is traced and still
// returns true.
bool ParserRun::RunTableHandler(int32_t code) {
  switch (code) {
    case TAG_RESET:
      return Reset();
    case TAG_FONT_END:
      return BackToStartingFont();
    case TAG_COLOUR_END:
      // The starting colour is ORed in unmasked, so the current alpha is kept intact only while
      // that colour's top byte is zero.
      stateColour = (stateColour & kAlphaBits) | startingColour.Int64Value();
      AddControl(CONTROL_COLOUR, CValue::Int64(stateColour));
      return true;
    case TAG_ALPHA_END:
      // Alpha returns to full, 255, not to the value before the last alpha tag.
      stateColour |= kAlphaBits;
      AddControl(CONTROL_COLOUR, CValue::Int64(stateColour));
      return true;
    case TAG_SCALE_END:
      // The flush runs while stateScale still holds the old factor; Reset and Scale keep the same
      // order.
      ScaleFlush();
      stateScale = preScale;
      return true;
    case TAG_SCALE:
      Scale(false);
      return true;
    case TAG_SCALE_STACK:
      Scale(true);
      return true;
    case TAG_ALPHA:
      Alpha();
      return true;
    case TAG_FA_LEFT:
    case TAG_FA_CENTER:
    case TAG_FA_RIGHT:
      // Horizontal codes are 0 to 2 here, 3 to 5 for the pins (TAG_PIN_RIGHT: 3 + 19 - 17 = 5) and
      // 6 for justify. They are left pending, with no control record added here.
      pendingHalign = code - TAG_FA_LEFT;
      return true;
    case TAG_FA_TOP:
    case TAG_FA_MIDDLE:
    case TAG_FA_BOTTOM:
      pendingValign = code - TAG_FA_TOP;
      return true;
    case TAG_PIN_LEFT:
    case TAG_PIN_CENTER:
    case TAG_PIN_RIGHT:
      pendingHalign = 3 + code - TAG_PIN_LEFT;
      return true;
    case TAG_FA_JUSTIFY:
      pendingHalign = 6;
      return true;
    case TAG_CYCLE:
      Cycle();
      return true;
    case TAG_CYCLE_END:
      CycleEnd();
      return true;
    case TAG_STYLE_REGULAR:
    case TAG_STYLE_BOLD:
    case TAG_STYLE_ITALIC:
    case TAG_STYLE_BOLD_ITALIC:
      return Style(code);
    case TAG_INDENT:
      AddControl(CONTROL_INDENT_START, CValue());
      return true;
    case TAG_INDENT_END:
      AddControl(CONTROL_INDENT_STOP, CValue());
      return true;
    default:
      return RunInlineHandler(code);
  }
}

bool ParserRun::Reset() {
  ScaleFlush();
  // The font is switched only if it differs. A failed switch returns before effects, scale and
  // colour are touched.
  if (fontName != startingFont) {
    fontName = startingFont;
    if (!FontSwitch(fontName)) return false;
  }
  effectFlags = 0;
  stateScale = preScale;
  stateColour = startingColour.Int64Value() | kAlphaBits;
  AddControl(CONTROL_EFFECT, CValue::Int64(0));
  AddControl(CONTROL_COLOUR, CValue::Int64(stateColour));
  return true;
}

bool ParserRun::BackToStartingFont() {
  if (fontName == startingFont) return true;
  fontName = startingFont;
  return FontSwitch(fontName);
}

bool ParserRun::FontByName() {
  fontName = tagCommandName;
  return FontSwitch(fontName);
}

bool ParserRun::Style(int32_t code) {
  const StyleTag& tag = StyleOf(code);
  const CValue style = Var(fontData, tag.member).Get();
  const CValue current = f.Call(fn_string, {fontName});
  if (style.IsUndefined()) {
    Trace(CValue(tag.notSet) + current + CValue("\""));
    return true;
  }
  // Checked before fontName changes, so a style naming an unknown font leaves the current font in
  // place and the build goes on.
  if (f.Call(fn_ds_map_exists, {fontDataMap, style}).Bool()) {
    fontName = style;
    return FontSwitch(fontName);
  }
  Trace(CValue("Font \"") + f.Call(fn_string, {style}) + CValue("\" not found (") + CValue(tag.word) +
        CValue(" style for \"") + current + CValue("\")"));
  return true;
}

void ParserRun::SetColourBits(int64_t colour) {
  // With state 0x80112233 and colour 0xFF445566 the result is 0x80445566: the new colour's own top
  // byte is dropped.
  stateColour = (stateColour & kAlphaBits) | (colour & kColourBits);
  AddControl(CONTROL_COLOUR, CValue::Int64(stateColour));
}

void ParserRun::Alpha() {
  // Clamping to 0..1 keeps the result within one byte; 0.5 gives floor(127.5) = 127.
  const CValue alpha = f.Call(fn_clamp, {f.Call(fn_real, {Part(1)}), 0, 1});
  const int64_t byte = f.Call(fn_floor, {alpha * 255}).Int64Value();
  stateColour = int64_t(uint64_t(byte) << 24) | (stateColour & kColourBits);
  AddControl(CONTROL_COLOUR, CValue::Int64(stateColour));
}

void ParserRun::NamedColour() {
  SetColourBits(f.Call(fn_variable_struct_get, {colorsStruct, tagCommandName}).Int64Value());
}

void ParserRun::ColourLiteral() {
  const CValue& name = tagCommandName;
  const CValue length = f.Call(fn_string_length, {name});
  const CValue first = f.Call(fn_string_char_at, {name, 1});
  // A literal that `real` cannot read traces why and takes the starting colour.
  const auto convert = [&](const CValue& digits, bool hexadecimal) {
    CValue value;
    Try(
        [&] {
          // The 0x prefix makes real read the digits as hexadecimal. Only this form passes through
          // quill_rgb_to_bgr; a decimal literal is used as read.
          value = hexadecimal ? f.Call(qxl_Script_quill_rgb_to_bgr, {f.Call(fn_real, {CValue("0x") + digits})})
                              : f.Call(fn_real, {digits});
        },
        [&](const CValue& error) {
          Trace(error);
          Trace(CValue("Error! \"") + digits +
                CValue(hexadecimal ? "\" could not be converted into a hexcode"
                                   : "\" could not be converted into a decimal"));
          value = startingColour;
        });
    // Runs after a failed conversion too, so a colour record is written either way, cut to 24
    // bits.
    SetColourBits(value.Int64Value());
  };
  // Seven characters are the sign and six digits. A longer one, such as "#FF8000FF", fails both
  // tests and ends as unrecognised.
  if (length <= 7 && (first == CValue("#") || first == CValue("$"))) {
    convert(f.Call(fn_string_copy, {name, 2, length - 1}), true);
    return;
  }
  const CValue second = f.Call(fn_string_char_at, {name, 2});
  // The digits start at position 3, so "d#255" yields "255".
  if ((first == CValue("d") || first == CValue("D")) && (second == CValue("#") || second == CValue("$"))) {
    convert(f.Call(fn_string_copy, {name, 3, length - 2}), false);
    return;
  }
  Unrecognised();
}

void ParserRun::Scale(bool stacked) {
  // The count includes the tag's name, so 1 means no argument was given.
  if (tagParameterCount <= 1) {
    Trace(stacked ? "Not enough parameters for [scaleStack] tag!" : "Not enough parameters for [scale] tag!");
    return;
  }
  ScaleFlush();
  // With a preScale of 2, [scale,1.5] gives 3; a following [scaleStack,2] gives 6, whereas
  // [scale,2] would give 4.
  stateScale = (stacked ? stateScale : preScale) * f.Call(fn_real, {Part(1)});
}

void ParserRun::EffectStart(const CValue& index) {
  effectFlags |= EffectBit(index);
  // The record carries the whole flag word, not just the changed bit, so effects already running
  // stay on.
  AddControl(CONTROL_EFFECT, CValue::Int64(effectFlags));
  f.Self(var___has_animation) = true;
}

void ParserRun::EffectEnd(const CValue& index) {
  effectFlags &= ~EffectBit(index);
  AddControl(CONTROL_EFFECT, CValue::Int64(effectFlags));
}

void ParserRun::Cycle() {
  // Whole numbers; a value past a byte spills into the next one.
  uint64_t part[5] = {};
  for (int32_t k = 1; k <= 4; ++k)
    part[k] = uint64_t(QuillTag_CycleValue(f, tagParameters, tagParameterCount, k).Int64Value());
  // The first value takes the lowest byte: 10, 20, 30, 40 pack to 0x281E140A.
  const uint64_t packed = (part[4] << 24) | (part[3] << 16) | (part[2] << 8) | part[1];
  effectFlags |= EffectBit(f.Call(fn_ds_map_find_value, {effectsMap, "cycle"}));
  AddControl(CONTROL_EFFECT, CValue::Int64(effectFlags));
  AddControl(CONTROL_CYCLE, CValue::Int64(int64_t(packed)));
  f.Self(var___has_animation) = true;
}

void ParserRun::CycleEnd() {
  // The index comes from the slash map here but from effectsMap in Cycle; both must hold the same
  // index for the flag to be cleared.
  effectFlags &= ~EffectBit(f.Call(fn_ds_map_find_value, {effectsSlashMap, "/cycle"}));
  AddControl(CONTROL_EFFECT, CValue::Int64(effectFlags));
  AddControl(CONTROL_CYCLE, CValue());
}

}  // namespace quill_parser
