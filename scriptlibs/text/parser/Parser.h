// The markup parser's working state and the procedures every part of it
// shares: one build of one text, from the set-up to the finish, writing
// glyph rows and control records into the generator state's grids.
// Invariant: `glyphCount` rows and `controlCount` records have been written
// from index 0; the glyph grid always holds at least glyphCount + 2 rows and
// the control grid controlCount + 1 records before the next write, so no
// write, scale flush or end row ever falls outside a grid. A procedure that
// returns false has met the library's fatal error: the build stops there.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/text/parser/GeneratorState.h"

namespace quill_parser {

// Types of the engine's buffer built-ins.
constexpr int kBufferU8 = 1;
constexpr int kBufferString = 11;
constexpr int kBufferU64 = 12;
constexpr int kBufferText = 13;

// Macro expansion ends in the library's fatal error past either bound, so a
// macro whose text holds its own tag stops instead of running for ever.
constexpr int32_t kMacroExpansionLimit = 1000;
constexpr double kMacroInputLimit = 16.0 * 1024 * 1024;

// The command codes of the tag table.
enum QuillTagCode : int32_t {
  TAG_RESET = 0,
  TAG_FONT_END = 1,
  TAG_COLOUR_END = 2,
  TAG_ALPHA_END = 3,
  TAG_SCALE_END = 4,
  TAG_PAGE = 6,
  TAG_SCALE = 7,
  TAG_SCALE_STACK = 8,
  TAG_ALPHA = 10,
  TAG_FA_LEFT = 11,
  TAG_FA_CENTER = 12,
  TAG_FA_RIGHT = 13,
  TAG_FA_TOP = 14,
  TAG_FA_MIDDLE = 15,
  TAG_FA_BOTTOM = 16,
  TAG_PIN_LEFT = 17,
  TAG_PIN_CENTER = 18,
  TAG_PIN_RIGHT = 19,
  TAG_FA_JUSTIFY = 20,
  TAG_NBSP = 21,
  TAG_CYCLE = 22,
  TAG_CYCLE_END = 23,
  TAG_STYLE_REGULAR = 24,
  TAG_STYLE_BOLD = 25,
  TAG_STYLE_ITALIC = 26,
  TAG_STYLE_BOLD_ITALIC = 27,
  TAG_SURFACE = 28,
  TAG_REGION = 29,
  TAG_REGION_END = 30,
  TAG_ZWSP = 31,
  TAG_TYPIST_SOUND = 32,
  TAG_TYPIST_SOUND_PER_CHAR = 33,
  TAG_R2L = 34,
  TAG_L2R = 35,
  TAG_INDENT = 36,
  TAG_INDENT_END = 37,
};

struct ParserRun {
  explicit ParserRun(const CScriptFrame& frame) : f(frame) {}
  ParserRun(const ParserRun&) = delete;
  ParserRun& operator=(const ParserRun&) = delete;

  const CScriptFrame& f;

  // Statics (the buffers as they stand after the last swap).
  CValue tagTable, effectsMap, effectsSlashMap, typewriterEventsMap, externalSoundMap, macrosMap;
  CValue stringBuffer, otherStringBuffer, colorsStruct, fontDataMap, generatorState, bidiMap;

  // From the generator state and the element.
  CValue glyphGrid, wordGrid, controlGrid, vbuffPosGrid, element;
  CValue text, startingColour, startingHalign, startingValign, preScale, startingFont;
  bool ignoreCommandTags = false;

  // Working state.
  int32_t glyphCount = 0;
  int32_t controlCount = 0;
  CValue fontName;
  CValue fontData, fontGlyphGrid, fontGlyphsMap, fontKerningMap;
  CValue fontSpaceWidth, fontLineHeight;
  int64_t stateColour = 0;
  CValue stateHalign;
  int64_t effectFlags = 0;
  CValue stateScale;
  int32_t scaleStart = 0;
  CValue pendingHalign, pendingValign;
  int64_t glyphPrev = 0;
  int64_t glyphPrevPrev = 0;
  bool arabicJoinsNext = false;
  bool literalBracket = false;
  bool inTag = false;
  int64_t tagStart = 0;
  int32_t tagParameterCount = 0;
  CValue tagParameters;
  CValue tagCommandName;
  int64_t bufferLength = 0;
  int32_t overallBidi = 4;
  int32_t macroExpansions = 0;
  // Shaping: the code the ordinary path is about to write, and the tables.
  int64_t glyphWriteCode = 0;
  CValue arabicJoinNextMap, arabicJoinPrevMap, arabicIsolatedMap, arabicInitialMap, arabicMedialMap, arabicFinalMap;
  CValue thaiBaseMap, thaiBaseDescenderMap, thaiBaseAscenderMap, thaiTopMap, thaiLowerMap, thaiUpperMap;

  // Rows and records the grids hold (read back after every growth).
  double glyphCapacity = 0;
  double controlCapacity = 0;

  // Set-up, the character loop, the finish (false: the build stopped).
  bool SetUp();
  bool RunLoop();
  void Finish();

  // Shared procedures.
  void AddControl(int32_t kind, const CValue& value);
  // Columns 0 to 8 and 18 of the next row; the previous-glyph memory moves on.
  void WriteFixedRow(int64_t code, int32_t bidi, const CValue& width, const CValue& height, const CValue& separation);
  void GlyphWrite(int64_t code);
  // What a character a font draws goes through (script shaping hangs here).
  void OrdinaryPath(int64_t code);
  bool FontSwitch(const CValue& name);
  void ScaleFlush();
  void ReserveGlyphRows(double rows);

  // The input (the character loop's file).
  void FillInput();
  void DirectionPreScan();

  // Tags (the tag file).
  void BracketRule();
  void TagSeparator();
  bool TagEnd();
  bool Dispatch();
  bool AfterTag();
  bool Macro(const CValue& function);
  void Unrecognised();

  // In-line content and event tags (the in-line file); a name the tag table
  // does not hold is tried there after the colours and again after the fonts.
  bool RunInlineHandler(int32_t code);
  bool TypewriterEvent();
  // False when the name is no sprite, sound or external sound.
  bool AssetTag();
  void AddEvent(const CValue& name, const CValue& data);

  // Script shaping (the shaping file).
  void LoadShapingTables();
  void ArabicPath(int64_t code);
  void ThaiStep();

  // Formatting tags (the formatting file).
  bool RunTableHandler(int32_t code);
  bool Reset();
  bool BackToStartingFont();
  bool FontByName();
  bool Style(int32_t code);
  void SetColourBits(int64_t colour);
  void Alpha();
  void NamedColour();
  void ColourLiteral();
  void Scale(bool stacked);
  void EffectStart(const CValue& index);
  void EffectEnd(const CValue& index);
  void Cycle();
  void CycleEnd();

  // Helpers.
  void Trace(const CValue& text) const;
  void Error(const CValue& text) const;
  CValue Part(int32_t i) const { return tagParameters[i]; }
};

}  // namespace quill_parser
