// Shapes, clears, the draw state, pixel reads and the script-built primitive
// as built-ins: each reads its arguments (never past the count; a missing
// number reads as 0) and forwards to the primitive drawing. Outline flags are
// booleans (above 0.5) except for draw_triangle and draw_roundrect_ext,
// whose outline counts as soon as it is above 0.
#include <algorithm>
#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GpuStateArgs.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/Surface.h"
#include "engine/run/FrameLoop.h"
#include "engine/value/Error.h"

// Turns script calls into drawing calls. The F_ functions unpack the argument array and pass plain
// floats, colours and flags to the GR_ primitives, or to the font and path entries of the hook
// table, which starts out with every entry null. Setters write process-wide state and the matching
// getters report it through result. Pixel reads go from the screen through a format decoder that
// yields a number or a four-element array. Script-built primitives span several calls: a begin,
// then the vertices, then the end.
DrawBuiltinHooks DrawBuiltin_Hooks{};
CInstance* CurrentSkeletonInstance = nullptr;
// The on/off switches are separate from the levels below: setting a level does not switch
// smoothing on, and switching it off keeps the level.
bool GR_SvgAntialias = false, GR_SwfAntialias = false, GR_SkeletonBlendModes = false;
// Vector fringes are one pixel wide until a script sets another level.
float GR_SvgAntialiasLevel = 1.0f, GR_SwfAntialiasLevel = 1.0f;

namespace {

using Args = RValue*;

// The type tag that F_DrawGetFont puts on the reference it returns.
constexpr uint32_t kRefTypeFont = 0x1000006;

// These short readers pass the argument count along with each read. The ZqrG readers used further
// down take no count, so each call to them must sit behind a count test or an Absent test.
float F(Args a, int32_t argc, int32_t n) { return GS_ArgF(a, argc, n); }
// The signed value is reinterpreted, not clamped: -1 becomes 0xFFFFFFFF. The top byte is not
// masked here, so a caller that needs it cleared or set must do so itself.
uint32_t Col(Args a, int32_t argc, int32_t n) { return uint32_t(GS_ArgI32(a, argc, n)); }
bool Flag(Args a, int32_t argc, int32_t n) { return GS_ArgB(a, argc, n); }
// Looser than Flag for small values: 0.3 is true here and false there. Zero, a missing argument
// and negative numbers are false in both.
bool Positive(Args a, int32_t argc, int32_t n) { return GS_ArgR(a, argc, n) > 0.0; }

// An argument that is missing or undefined.
bool Absent(Args a, int32_t argc, int32_t n) { return n >= argc || RValue_Kind(&a[n]) == VALUE_UNDEFINED; }

}  // namespace

// ---- shapes ---------------------------------------------------------------------------------

void F_DrawPoint(RValue*, CInstance*, CInstance*, int32_t c, Args a) { GR_Draw_Point(F(a, c, 0), F(a, c, 1)); }
void F_DrawPointColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_PointColour(F(a, c, 0), F(a, c, 1), Col(a, c, 2));
}
void F_DrawLine(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_Line(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3));
}
void F_DrawLineColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_LineColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), Col(a, c, 4), Col(a, c, 5));
}
void F_DrawLineWidth(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_LineWidth(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4));
}
void F_DrawLineWidthColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_LineWidthColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4), Col(a, c, 5), Col(a, c, 6));
}
void F_DrawRectangle(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  draw_rectangle_direct(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), Flag(a, c, 4));
}
void F_DrawRectangleColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_Rectangle(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), Col(a, c, 4), Col(a, c, 5), Col(a, c, 6),
                    Col(a, c, 7), Flag(a, c, 8));
}
void F_DrawRoundRect(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // The plain form fixes at 10 the two values that the Ext form reads from arguments 4 and 5, so
  // the outline flag sits at index 4 here and at 6 there.
  GR_Draw_RoundRect(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), 10.0f, 10.0f, Flag(a, c, 4));
}
void F_DrawRoundRectColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_RoundRectColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), 10.0f, 10.0f, Col(a, c, 4), Col(a, c, 5),
                          Flag(a, c, 6));
}
void F_DrawRoundRectExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Reads the outline with Positive, while the coloured form below uses Flag. An outline of 0.25
  // therefore draws outlined here and filled there; swapping the reader would change what existing
  // scripts draw.
  GR_Draw_RoundRect(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4), F(a, c, 5), Positive(a, c, 6));
}
void F_DrawRoundRectColourExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_RoundRectColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4), F(a, c, 5), Col(a, c, 6),
                          Col(a, c, 7), Flag(a, c, 8));
}
void F_DrawTriangle(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Same split as the round rectangles: Positive here, Flag in the coloured form, where three
  // colours push the outline to index 9.
  GR_Draw_Triangle(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4), F(a, c, 5), Positive(a, c, 6));
}
void F_DrawTriangleColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_TriangleColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4), F(a, c, 5), Col(a, c, 6),
                         Col(a, c, 7), Col(a, c, 8), Flag(a, c, 9));
}
void F_DrawCircle(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_Circle(F(a, c, 0), F(a, c, 1), F(a, c, 2), Flag(a, c, 3));
}
void F_DrawCircleColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_CircleColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), Col(a, c, 3), Col(a, c, 4), Flag(a, c, 5));
}
void F_DrawEllipse(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_Ellipse(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), Flag(a, c, 4));
}
void F_DrawEllipseColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_EllipseColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), Col(a, c, 4), Col(a, c, 5), Flag(a, c, 6));
}
void F_DrawArrow(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_Arrow(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4));
}
void F_DrawButton(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Draw_Button(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), Flag(a, c, 4));
}
void F_DrawHealthbar(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Both end colours are read up front because each is used twice: once by itself and once to work
  // out the middle colour, which is no script argument but the two merged at 0.5.
  const uint32_t minColour = Col(a, c, 6), maxColour = Col(a, c, 7);
  GR_Draw_Healthbar(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), F(a, c, 4), Col(a, c, 5), minColour,
                    Colour_Merge(minColour, maxColour, 0.5), maxColour, GS_ArgI32(a, c, 8), Flag(a, c, 9),
                    Flag(a, c, 10));
}
void F_DrawPath(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t path = GS_ArgI32(a, c, 0);
  const float x = F(a, c, 1), y = F(a, c, 2);
  const bool absolute = Flag(a, c, 3);
  // The null test must come first, since the second half calls through the pointer. A hook that is
  // not set raises the same error as a path the hook reports as not existing.
  if (!DrawBuiltin_Hooks.drawPath || !DrawBuiltin_Hooks.drawPath(path, x, y, absolute)) {
    Error_Raise("Trying to drawn non-existing path.");
  }
}

// ---- clears ---------------------------------------------------------------------------------

void F_DrawClear(RValue*, CInstance*, CInstance*, int32_t c, Args a) { GR_Clear(Col(a, c, 0) | 0xFF000000u); }
// Unlike draw_clear, which forces the top byte to 0xFF, this hands the colour on as given with the
// alpha as a separate float.
void F_DrawClearAlpha(RValue*, CInstance*, CInstance*, int32_t c, Args a) { GR_ClearAlpha(Col(a, c, 0), F(a, c, 1)); }
void F_DrawClearDepth(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Requires exactly one argument, because the read below takes no count. Extra arguments are
  // refused too, where most built-ins here would ignore them.
  if (c != 1) {
    Error_Raise("draw_clear_depth() - should be passed a single parameter");
    return;
  }
  GR_ClearDepth(ZqrGF(a, 0));
}
void F_DrawClearStencil(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (c != 1) {
    Error_Raise("draw_clear_stencil() - should be passed a single parameter");
    return;
  }
  GR_ClearStencil(ZqrGI32(a, 0));
}
void F_DrawClearExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Leaving an argument out and passing undefined mean the same, so a script can clear only the
  // depth with (undefined, undefined, 1).
  const bool colour = !Absent(a, c, 0), alpha = !Absent(a, c, 1);
  // Colour and alpha form one word, so they come together or not at all. Depth and stencil are
  // independent of them and of each other.
  if (colour && !alpha) {
    Error_Raise("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    return;
  }
  if (alpha && !colour) {
    Error_Raise("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
    return;
  }
  const bool depth = !Absent(a, c, 2), stencil = !Absent(a, c, 3);
  // The low 24 bits come from the colour and the top byte from the alpha: colour 0x1234FF with
  // alpha byte 0x80 gives 0x801234FF. The shift binds tighter than the bitwise or, and any top
  // byte in the script's colour is masked away first.
  const uint32_t word = colour ? (ZqrGI32(a, 0) & 0xFFFFFFu) | Alpha_ToByte(ZqrGF(a, 1)) << 24 : 0u;
  // The zeros stand in for parts that were left out; the flag before each value tells whether that
  // part is cleared, so a depth of 0 stays distinct from no depth.
  GR_ClearExt(colour ? 1 : 0, word, depth, depth ? ZqrGF(a, 2) : 0.0f, stencil, stencil ? ZqrGI32(a, 3) : 0);
}

// ---- draw state ------------------------------------------------------------------------------

void F_DrawSetColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) { draw_set_colour_direct(Col(a, c, 0)); }
void F_DrawGetColour(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  // Drops the top byte, so the script gets a number from 0 to 16777215.
  GS_SetReal(result, GR_GetDrawColour() & 0xFFFFFFu);
}
void F_DrawSetAlpha(RValue*, CInstance*, CInstance*, int32_t c, Args a) { draw_set_alpha_direct(F(a, c, 0)); }
void F_DrawGetAlpha(RValue* result, CInstance*, CInstance*, int32_t, Args) { GS_SetReal(result, GR_GetDrawAlpha()); }
void F_DrawSetCirclePrecision(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_SetCirclePrecision(GS_ArgI32(a, c, 0));
}
void F_DrawGetCirclePrecision(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, GR_GetCirclePrecision());
}

// The script built-ins go through these direct forms, which keeps the null test for each hook in
// one place.
void draw_set_font_direct(int32_t font) {
  if (DrawBuiltin_Hooks.fontSetCurrent) DrawBuiltin_Hooks.fontSetCurrent(font);
}
void draw_set_halign_direct(int32_t align) {
  if (DrawBuiltin_Hooks.fontSetHAlign) DrawBuiltin_Hooks.fontSetHAlign(align);
}
void draw_set_valign_direct(int32_t align) {
  if (DrawBuiltin_Hooks.fontSetVAlign) DrawBuiltin_Hooks.fontSetVAlign(align);
}
int32_t Font_CountUsed() { return DrawBuiltin_Hooks.fontCountUsed ? DrawBuiltin_Hooks.fontCountUsed() : 0; }

void F_DrawSetFont(RValue*, CInstance*, CInstance*, int32_t c, Args a) { draw_set_font_direct(GS_ArgI32(a, c, 0)); }
// The font index as an unsigned word: -1 (the default font) reads 0xFFFFFFFF.
void F_DrawGetFont(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  // Without the hook the answer is the same as for the default font, -1.
  const int32_t font = DrawBuiltin_Hooks.fontCurrent ? DrawBuiltin_Hooks.fontCurrent() : -1;
  // Releases whatever result still holds before it is initialised afresh as a reference.
  RValue_Free(result);
  RValue_InitRef(result, kRefTypeFont, font);
}
void F_DrawSetHAlign(RValue*, CInstance*, CInstance*, int32_t c, Args a) { draw_set_halign_direct(GS_ArgI32(a, c, 0)); }
void F_DrawSetVAlign(RValue*, CInstance*, CInstance*, int32_t c, Args a) { draw_set_valign_direct(GS_ArgI32(a, c, 0)); }
void F_DrawGetHAlign(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, DrawBuiltin_Hooks.fontHAlign ? DrawBuiltin_Hooks.fontHAlign() : 0);
}
void F_DrawGetVAlign(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, DrawBuiltin_Hooks.fontVAlign ? DrawBuiltin_Hooks.fontVAlign() : 0);
}
void F_DrawEnableDrawEvent(RValue*, CInstance*, CInstance*, int32_t c, Args a) { Runner_DrawEnabled = Flag(a, c, 0); }
void F_DrawEnableSvgAA(RValue*, CInstance*, CInstance*, int32_t c, Args a) { GR_SvgAntialias = Flag(a, c, 0); }
void F_DrawEnableSwfAA(RValue*, CInstance*, CInstance*, int32_t c, Args a) { GR_SwfAntialias = Flag(a, c, 0); }
void F_DrawSetSvgAALevel(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Levels outside 0..1 are pulled to the nearer end: 2.5 is stored as 1 and -3 as 0. A missing
  // argument reads as 0 and so sets the level to 0. The getter returns the stored, clamped value.
  GR_SvgAntialiasLevel = std::clamp(F(a, c, 0), 0.0f, 1.0f);
}
void F_DrawSetSwfAALevel(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_SwfAntialiasLevel = std::clamp(F(a, c, 0), 0.0f, 1.0f);
}
void F_DrawGetSvgAALevel(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, GR_SvgAntialiasLevel);
}
void F_DrawGetSwfAALevel(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, GR_SwfAntialiasLevel);
}
void F_DrawEnableSkeletonBlendModes(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  GR_SkeletonBlendModes = Flag(a, c, 0);
  // The result is -1 whichever way the switch was set; the state itself comes from the getter
  // below.
  GS_SetReal(result, -1);
}
void F_DrawGetEnableSkeletonBlendModes(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  GS_SetReal(result, GR_SkeletonBlendModes ? 1 : 0);
}
void F_ShaderEnableCornerId(RValue*, CInstance*, CInstance*, int32_t c, Args a) { GR_CornerIds = Flag(a, c, 0); }
void F_DisplaySetWindowsAlternateSync(RValue* result, CInstance*, CInstance*, int32_t, Args) { GS_SetReal(result, 0); }

// ---- pixels ---------------------------------------------------------------------------------

bool Surface_PixelToValue(RValue* result, const uint8_t* pixel, uint32_t format) {
  // Copies the bytes because pixel is a plain byte pointer that need not be aligned for 16-bit or
  // float access. The index counts components, not bytes, and the caller must supply as many bytes
  // as the format's widest read: 16 for format 15.
  auto u16 = [&](int i) {
    uint16_t v;
    std::memcpy(&v, pixel + 2 * i, 2);
    return v;
  };
  auto f32 = [&](int i) {
    float v;
    std::memcpy(&v, pixel + 4 * i, 4);
    return double(v);
  };
  switch (format) {
    case 6: {
      uint32_t word;
      // Read in the machine's byte order: on a little-endian one the bytes 10 20 30 40 (hex) give
      // 0x40302010. A double holds every 32-bit value exactly.
      std::memcpy(&word, pixel, 4);
      GS_SetReal(result, double(word));
      return true;
    }
    case 9: {
      // One-channel float formats still return four elements, with zeros after the first, so
      // scripts can index them like the four-channel ones.
      const double v[4] = {double(Half_ToFloat(u16(0))), 0, 0, 0};
      GS_SetRealArray(result, v, 4);
      return true;
    }
    case 10: {
      const double v[4] = {f32(0), 0, 0, 0};
      GS_SetRealArray(result, v, 4);
      return true;
    }
    case 11: {
      // Byte 3 from bits 12-15, byte 2 from bits 0-3, byte 1 from 4-7, byte 0 from 8-11.
      const uint16_t p = u16(0);
      // Widens 0..15 to 0..255, multiplying before dividing so nothing is lost: 8 * 255 / 15 =
      // 136, and 15 gives 255.
      auto scale = [](uint32_t nibble) { return std::min(nibble * 255u / 15u, 255u); };
      // For p = 0xF840 the nibbles F, 0, 4 and 8 land in bytes 3, 2, 1 and 0, giving 0xFF004488.
      const uint32_t word =
          scale((p >> 12) & 0xF) << 24 | scale(p & 0xF) << 16 | scale((p >> 4) & 0xF) << 8 | scale((p >> 8) & 0xF);
      GS_SetReal(result, double(word));
      return true;
    }
    case 12:
      // Formats 12 and 13 return the raw integer, up to 255 and 65535, not scaled to 0..1.
      GS_SetReal(result, pixel[0]);
      return true;
    case 13:
      GS_SetReal(result, u16(0));
      return true;
    case 14: {
      const double v[4] = {Half_ToFloat(u16(0)), Half_ToFloat(u16(1)), Half_ToFloat(u16(2)), Half_ToFloat(u16(3))};
      GS_SetRealArray(result, v, 4);
      return true;
    }
    case 15: {
      const double v[4] = {f32(0), f32(1), f32(2), f32(3)};
      GS_SetRealArray(result, v, 4);
      return true;
    }
    default:
      // Writes a 0 even on failure, so result holds a valid number when false comes back.
      GS_SetReal(result, 0);
      return false;
  }
}

bool GR_PixelToValue(const uint8_t* pixel, GpuFormat format, RValue* out) {
  for (uint32_t kind = 0; kind < 32; ++kind) {
    // Searches the surface format numbers for one that maps to this device format. If two share a
    // device format, the lower number decides the decoding. The Surface_IsFormat test comes first
    // so that only surface formats are looked up.
    if (Surface_IsFormat(kind) && GR_Texture_Format(kind) == format) return Surface_PixelToValue(out, pixel, kind);
  }
  // No match leaves out untouched, unlike the default case of Surface_PixelToValue, which writes
  // 0.
  return false;
}

void F_DrawGetPixelExt(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  const float x = F(a, c, 0), y = F(a, c, 1);
  // The truncated room position is what gets used when there is no hook; otherwise the hook
  // receives the untruncated x and y and can overwrite both.
  int32_t px = Script_TruncateToInt32(x), py = Script_TruncateToInt32(y);
  if (DrawBuiltin_Hooks.roomPointToPort) DrawBuiltin_Hooks.roomPointToPort(x, y, &px, &py);
  if (!GR_Screen_GetPixel(px, py, result)) GS_SetReal(result, 0);
}

// The colour without alpha: a number keeps its low 24 bits, an array its first 3 elements.
void F_DrawGetPixel(RValue* result, CInstance* self, CInstance* other, int32_t c, Args a) {
  F_DrawGetPixelExt(result, self, other, c, a);
  // Goes through 64 bits because a word with a high alpha, such as 0xFF336699, does not fit a
  // signed 32-bit integer; masking it leaves 0x336699. Values from formats 12 and 13 are below the
  // mask and pass unchanged.
  if (RValue_Kind(result) == VALUE_REAL) {
    GS_SetReal(result, double(uint32_t(Script_TruncateToInt64(result->real)) & 0xFFFFFFu));
  } else if (const CountedArray* array = GS_ArrayOf(result); array != nullptr && array->length > 3) {
    // The three values are copied out first because the array belongs to result, which the next
    // call overwrites. Arrays of three or fewer elements are left as they are.
    double first[3];
    for (int i = 0; i < 3; ++i) first[i] = RValue_AsReal(&array->items[i]);
    GS_SetRealArray(result, first, 3);
  }
}

// ---- primitive ------------------------------------------------------------------------------

void F_DrawPrimitiveBegin(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // Passes -1 as the texture, while the textured form passes 0 when its texture argument is
  // missing, so the two cases reach GR_Primitive_Begin as different values.
  GR_Primitive_Begin(GS_ArgI32(a, c, 0), -1);
}
void F_DrawPrimitiveBeginTexture(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t kind = GS_ArgI32(a, c, 0);
  // The count test guards the read, which takes no count of its own.
  GR_Primitive_Begin(kind, c > 1 ? int64_t(ZqrGPtrOrNum(a, 1)) : 0);
}
void F_DrawPrimitiveEnd(RValue*, CInstance*, CInstance*, int32_t, Args) { GR_Primitive_End(); }
void F_DrawVertex(RValue*, CInstance*, CInstance*, int32_t c, Args a) { GR_Primitive_Vertex(F(a, c, 0), F(a, c, 1)); }
void F_DrawVertexColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // A missing alpha reads as 0, not as 1, so scripts have to pass it.
  GR_Primitive_VertexColour(F(a, c, 0), F(a, c, 1), Col(a, c, 2), F(a, c, 3));
}
void F_DrawVertexTexture(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Primitive_VertexTexture(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3));
}
void F_DrawVertexTextureColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  GR_Primitive_VertexTextureColour(F(a, c, 0), F(a, c, 1), F(a, c, 2), F(a, c, 3), Col(a, c, 4), F(a, c, 5));
}
