// The generator's working state as every step addresses it: the field
// numbers of its eight grids, the bidi classes and control kinds, the one
// way a grid grows, and the parser's tag-argument routines.
// Invariant: a working grid is only ever widened, never narrowed, never
// past QUILL_GRID_RECORD_LIMIT records, and keeps its field count; a step
// reserves a record through QuillGrid_Reserve before it writes it, so the
// grid never refuses a write.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

// Records every grid has when the state is made.
constexpr int32_t QUILL_GRID_START_RECORDS = 1000;
// No build may need more records than this in one grid: markup such as a
// huge space count must end in the library's error, not exhaust memory.
constexpr int32_t QUILL_GRID_RECORD_LIMIT = 262144;

// The library's own direction classes; 6 and above is right to left.
enum QuillBidi : int32_t {
  BIDI_WHITESPACE = 0,
  BIDI_SYMBOL = 1,
  BIDI_ISOLATED = 2,
  BIDI_ISOLATED_CJK = 3,
  BIDI_L2R = 4,
  BIDI_L2R_DEVANAGARI = 5,
  BIDI_R2L = 6,
  BIDI_R2L_ARABIC = 7,
};

// __glyph_grid and __temp2_grid.
enum QuillGlyphField : int32_t {
  GLYPH_UNICODE = 0,
  GLYPH_BIDI = 1,
  GLYPH_X = 2,
  GLYPH_Y = 3,
  GLYPH_WIDTH = 4,
  GLYPH_HEIGHT = 5,
  GLYPH_FONT_HEIGHT = 6,
  GLYPH_SEPARATION = 7,
  GLYPH_LEFT_OFFSET = 8,
  GLYPH_SCALE = 9,
  GLYPH_TEXTURE = 10,
  GLYPH_U0 = 11,
  GLYPH_U1 = 12,
  GLYPH_V0 = 13,
  GLYPH_V1 = 14,
  GLYPH_MSDF_RANGE = 15,
  GLYPH_MSDF_THICKNESS_OFFSET = 16,
  GLYPH_TEXTURE_FILTER = 17,
  GLYPH_CONTROL_COUNT = 18,
  GLYPH_ANIMATION_INDEX = 19,
  GLYPH_SPRITE_INDEX = 20,
  GLYPH_IMAGE_INDEX = 21,
  GLYPH_IMAGE_SPEED = 22,
  QUILL_GLYPH_FIELDS = 23,
};

// __control_grid: a state change between two glyphs.
enum QuillControlField : int32_t {
  CONTROL_TYPE = 0,
  CONTROL_DATA = 1,
  QUILL_CONTROL_FIELDS = 2,
};
enum QuillControlKind : int32_t {
  CONTROL_EVENT = 0,
  CONTROL_HALIGN = 1,
  CONTROL_COLOUR = 2,
  CONTROL_EFFECT = 3,
  CONTROL_CYCLE = 4,
  CONTROL_REGION = 5,
  CONTROL_FONT = 6,
  CONTROL_INDENT_START = 7,
  CONTROL_INDENT_STOP = 8,
};

// __word_grid and __temp_grid.
enum QuillWordField : int32_t {
  WORD_BIDI_RAW = 0,
  WORD_BIDI = 1,
  WORD_GLYPH_START = 2,
  WORD_GLYPH_END = 3,
  WORD_WIDTH = 4,
  WORD_HEIGHT = 5,
  QUILL_WORD_FIELDS = 6,
};

enum QuillLineField : int32_t {
  LINE_X = 0,
  LINE_Y = 1,
  LINE_WORD_START = 2,
  LINE_WORD_END = 3,
  LINE_WIDTH = 4,
  LINE_HEIGHT = 5,
  LINE_HALIGN = 6,
  LINE_STARTS_MANUAL_PAGE = 7,
  QUILL_LINE_FIELDS = 8,
};

enum QuillVbuffPosField : int32_t {
  VBUFF_POS_LEFT = 0,
  VBUFF_POS_TOP = 1,
  VBUFF_POS_RIGHT = 2,
  VBUFF_POS_BOTTOM = 3,
  QUILL_VBUFF_POS_FIELDS = 4,
};

enum QuillStretchField : int32_t {
  STRETCH_WORD_START = 0,
  STRETCH_WORD_END = 1,
  STRETCH_BIDI = 2,
  QUILL_STRETCH_FIELDS = 3,
};

constexpr int32_t QUILL_TEMP_FIELDS = QUILL_WORD_FIELDS;

// Makes the grid at least `records` wide before a step writes there: to the
// larger of `records` and twice its width (at most the limit), fields kept.
// A need past the limit (or not a number) is the library's fatal error,
// naming the grid (`gridName`, e.g. "__control_grid") and the limit.
void QuillGrid_Reserve(const CScriptFrame& f, const CValue& grid, double records, const char* gridName);

// The parser's widening before it reads a text of `length` characters: the
// glyph, word and vertex-buffer position grids of the state become exactly
// length + 2 records wide when they are narrower; the others stay as they are.
void QuillGenerator_WidenForText(const CScriptFrame& f, const CValue& state, double length);

// The tag arguments of the non-breaking-space and cycle tags. `parts` is the
// tag split at its commas, part 0 the tag's name, `count` how many parts the
// tag has. A part that is no number raises the engine's conversion error.
//   spaces:        `real` of part 1 when the tag has exactly two parts, else 1.
//   cycle value k: (1 to 4) the larger of 1 and `real` of part k when the tag
//                  has more than k parts, else 0.
CValue QuillTag_NbspCount(const CScriptFrame& f, const CValue& parts, int32_t count);
CValue QuillTag_CycleValue(const CScriptFrame& f, const CValue& parts, int32_t count, int32_t k);
