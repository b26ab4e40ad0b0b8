// The drawing, colour, display and window built-ins of the "Graphic.." group
// and their direct-call forms. Sprite drawing, text and fonts, paths,
// instance frame offsets and the window live in areas built above or beside
// graphics; they are reached through DrawBuiltin_Hooks and Window_Hooks.
// Invariant: every entry may be null, and a null entry is a service this
// build does not have: the built-in then does nothing and returns its
// default (0, the stored value, or undefined).
#pragma once

#include <cstdint>

#include "engine/platform/gpu/GpuTypes.h"

struct RValue;
class CInstance;

struct DrawBuiltinHooks {
  // ---- sprites (kinds: 1 and 3 vector, 2 skeletal, others bitmap) ----
  bool (*spriteExists)(int32_t sprite);
  int32_t (*spriteKind)(int32_t sprite);
  void (*spriteDrawSimple)(int32_t sprite, float frame, float x, float y);
  void (*spriteDraw)(int32_t sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha);
  void (*spriteDrawGeneral)(int32_t sprite, float frame, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
  void (*spriteDrawPart)(int32_t sprite, float frame, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, uint32_t colour, float alpha);
  void (*spriteDrawPos)(int32_t sprite, float frame, const float corners[8], float alpha);
  void (*spriteDrawStretched)(int32_t sprite, float frame, float x, float y, float w, float h, uint32_t colour,
                              float alpha);
  void (*spriteDrawTiled)(int32_t sprite, float frame, float x, float y, float xscale, float yscale, float roomWidth,
                          float roomHeight, uint32_t colour, float alpha);

  // ---- text and fonts (sep and width -1: the font's line height, no wrapping) ----
  void (*textDraw)(float x, float y, const char* text, int32_t sep, int32_t width);
  void (*textDrawTransformed)(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
                              float yscale, float angle);
  void (*textDrawColour)(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4, float alpha);
  void (*textDrawTransformedColour)(float x, float y, const char* text, int32_t sep, int32_t width, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float alpha);
  int32_t (*textWidth)(const char* text, int32_t sep, int32_t width);
  int32_t (*textHeight)(const char* text, int32_t sep, int32_t width);
  void (*fontSetCurrent)(int32_t font);
  int32_t (*fontCurrent)();
  void (*fontSetHAlign)(int32_t align);
  void (*fontSetVAlign)(int32_t align);
  int32_t (*fontHAlign)();
  int32_t (*fontVAlign)();
  int32_t (*fontCountUsed)();

  // ---- other areas ----
  // Draws a path at (x, y) or at its own coordinates; false when it does not exist.
  bool (*drawPath)(int32_t path, float x, float y, bool absolute);
  // Room point to render-target point through the current view.
  void (*roomPointToPort)(float x, float y, int32_t* outX, int32_t* outY);
};
extern DrawBuiltinHooks DrawBuiltin_Hooks;

// The instance whose own sprite or skeleton is being drawn or updated (null otherwise): set around an
// instance's Draw event, draw_self and draw_sprite_ext of its own sprite; skeletal drawing and animation
// events read it.
extern CInstance* CurrentSkeletonInstance;
// Vector-sprite anti-aliasing and skeletal blend modes (read by sprite drawing).
extern bool GR_SvgAntialias, GR_SwfAntialias, GR_SkeletonBlendModes;
extern float GR_SvgAntialiasLevel, GR_SwfAntialiasLevel;

// ---- colours --------------------------------------------------------------------------------
struct ColourHSV {
  float hue, saturation, value;  // each 0..255
};
ColourHSV ColourHSV_FromRGB(uint32_t colour);
ColourHSV ColourHSV_Set(float hue, float saturation, float value);
uint32_t ColourHSV_ToRGB(const ColourHSV& hsv);

// One pixel of a surface format (6, 9-15) as a script value; false (result
// 0) for any other format.
bool Surface_PixelToValue(RValue* result, const uint8_t* pixel, uint32_t format);
// The same for a pixel read back in a device format (the display's pixel hook).
bool GR_PixelToValue(const uint8_t* pixel, GpuFormat format, RValue* out);

// ---- direct-call forms ----------------------------------------------------------------------
int32_t colour_get_red_direct(int32_t colour);
int32_t colour_get_green_direct(int32_t colour);
int32_t colour_get_blue_direct(int32_t colour);
int32_t make_colour_rgb_direct(int32_t red, int32_t green, int32_t blue);
void draw_set_font_direct(int32_t font);
void draw_set_halign_direct(int32_t align);
void draw_set_valign_direct(int32_t align);
void draw_self_direct(CInstance* instance);
void draw_sprite_direct(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y);
void draw_sprite_ext_direct(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y, float xscale,
                            float yscale, float rotation, int32_t colour, float alpha);
void draw_sprite_part_direct(CInstance* instance, int32_t sprite, int32_t subimage, float left, float top, float width,
                             float height, float x, float y);
int32_t Font_CountUsed();

// ---- the built-ins (registered by Graphics_RegisterBuiltins) ----------------------------------
#define GR_DRAW_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
// colours
GR_DRAW_BUILTIN(F_ColourGetRed);
GR_DRAW_BUILTIN(F_ColourGetGreen);
GR_DRAW_BUILTIN(F_ColourGetBlue);
GR_DRAW_BUILTIN(F_ColourGetHue);
GR_DRAW_BUILTIN(F_ColourGetSaturation);
GR_DRAW_BUILTIN(F_ColourGetValue);
GR_DRAW_BUILTIN(F_MakeColourRGB);
GR_DRAW_BUILTIN(F_MakeColourHSV);
GR_DRAW_BUILTIN(F_MergeColour);
// shapes, clears, state, pixels, primitives
GR_DRAW_BUILTIN(F_DrawPoint);
GR_DRAW_BUILTIN(F_DrawPointColour);
GR_DRAW_BUILTIN(F_DrawLine);
GR_DRAW_BUILTIN(F_DrawLineColour);
GR_DRAW_BUILTIN(F_DrawLineWidth);
GR_DRAW_BUILTIN(F_DrawLineWidthColour);
GR_DRAW_BUILTIN(F_DrawRectangle);
GR_DRAW_BUILTIN(F_DrawRectangleColour);
GR_DRAW_BUILTIN(F_DrawRoundRect);
GR_DRAW_BUILTIN(F_DrawRoundRectColour);
GR_DRAW_BUILTIN(F_DrawRoundRectExt);
GR_DRAW_BUILTIN(F_DrawRoundRectColourExt);
GR_DRAW_BUILTIN(F_DrawTriangle);
GR_DRAW_BUILTIN(F_DrawTriangleColour);
GR_DRAW_BUILTIN(F_DrawCircle);
GR_DRAW_BUILTIN(F_DrawCircleColour);
GR_DRAW_BUILTIN(F_DrawEllipse);
GR_DRAW_BUILTIN(F_DrawEllipseColour);
GR_DRAW_BUILTIN(F_DrawArrow);
GR_DRAW_BUILTIN(F_DrawButton);
GR_DRAW_BUILTIN(F_DrawHealthbar);
GR_DRAW_BUILTIN(F_DrawPath);
GR_DRAW_BUILTIN(F_DrawClear);
GR_DRAW_BUILTIN(F_DrawClearAlpha);
GR_DRAW_BUILTIN(F_DrawClearDepth);
GR_DRAW_BUILTIN(F_DrawClearStencil);
GR_DRAW_BUILTIN(F_DrawClearExt);
GR_DRAW_BUILTIN(F_DrawSetColour);
GR_DRAW_BUILTIN(F_DrawGetColour);
GR_DRAW_BUILTIN(F_DrawSetAlpha);
GR_DRAW_BUILTIN(F_DrawGetAlpha);
GR_DRAW_BUILTIN(F_DrawSetCirclePrecision);
GR_DRAW_BUILTIN(F_DrawGetCirclePrecision);
GR_DRAW_BUILTIN(F_DrawSetFont);
GR_DRAW_BUILTIN(F_DrawGetFont);
GR_DRAW_BUILTIN(F_DrawSetHAlign);
GR_DRAW_BUILTIN(F_DrawGetHAlign);
GR_DRAW_BUILTIN(F_DrawSetVAlign);
GR_DRAW_BUILTIN(F_DrawGetVAlign);
GR_DRAW_BUILTIN(F_DrawEnableDrawEvent);
GR_DRAW_BUILTIN(F_DrawEnableSvgAA);
GR_DRAW_BUILTIN(F_DrawEnableSwfAA);
GR_DRAW_BUILTIN(F_DrawSetSvgAALevel);
GR_DRAW_BUILTIN(F_DrawSetSwfAALevel);
GR_DRAW_BUILTIN(F_DrawGetSvgAALevel);
GR_DRAW_BUILTIN(F_DrawGetSwfAALevel);
GR_DRAW_BUILTIN(F_DrawEnableSkeletonBlendModes);
GR_DRAW_BUILTIN(F_DrawGetEnableSkeletonBlendModes);
GR_DRAW_BUILTIN(F_ShaderEnableCornerId);
GR_DRAW_BUILTIN(F_DisplaySetWindowsAlternateSync);
GR_DRAW_BUILTIN(F_DrawGetPixel);
GR_DRAW_BUILTIN(F_DrawGetPixelExt);
GR_DRAW_BUILTIN(F_DrawPrimitiveBegin);
GR_DRAW_BUILTIN(F_DrawPrimitiveBeginTexture);
GR_DRAW_BUILTIN(F_DrawPrimitiveEnd);
GR_DRAW_BUILTIN(F_DrawVertex);
GR_DRAW_BUILTIN(F_DrawVertexColour);
GR_DRAW_BUILTIN(F_DrawVertexTexture);
GR_DRAW_BUILTIN(F_DrawVertexTextureColour);
// sprites, surfaces, text
GR_DRAW_BUILTIN(F_DrawSelf);
GR_DRAW_BUILTIN(F_DrawSprite);
GR_DRAW_BUILTIN(F_DrawSpriteExt);
GR_DRAW_BUILTIN(F_DrawSpriteGeneral);
GR_DRAW_BUILTIN(F_DrawSpritePart);
GR_DRAW_BUILTIN(F_DrawSpritePartExt);
GR_DRAW_BUILTIN(F_DrawSpritePos);
GR_DRAW_BUILTIN(F_DrawSpriteStretched);
GR_DRAW_BUILTIN(F_DrawSpriteStretchedExt);
GR_DRAW_BUILTIN(F_DrawSpriteTiled);
GR_DRAW_BUILTIN(F_DrawSpriteTiledExt);
GR_DRAW_BUILTIN(F_DrawSurface);
GR_DRAW_BUILTIN(F_DrawSurfaceExt);
GR_DRAW_BUILTIN(F_DrawSurfaceGeneral);
GR_DRAW_BUILTIN(F_DrawSurfacePart);
GR_DRAW_BUILTIN(F_DrawSurfacePartExt);
GR_DRAW_BUILTIN(F_DrawSurfaceStretched);
GR_DRAW_BUILTIN(F_DrawSurfaceStretchedExt);
GR_DRAW_BUILTIN(F_DrawSurfaceTiled);
GR_DRAW_BUILTIN(F_DrawSurfaceTiledExt);
GR_DRAW_BUILTIN(F_DrawText);
GR_DRAW_BUILTIN(F_DrawTextExt);
GR_DRAW_BUILTIN(F_DrawTextTransformed);
GR_DRAW_BUILTIN(F_DrawTextExtTransformed);
GR_DRAW_BUILTIN(F_DrawTextColour);
GR_DRAW_BUILTIN(F_DrawTextExtColour);
GR_DRAW_BUILTIN(F_DrawTextTransformedColour);
GR_DRAW_BUILTIN(F_DrawTextExtTransformedColour);
GR_DRAW_BUILTIN(F_StringWidth);
GR_DRAW_BUILTIN(F_StringHeight);
GR_DRAW_BUILTIN(F_StringWidthExt);
GR_DRAW_BUILTIN(F_StringHeightExt);
#undef GR_DRAW_BUILTIN
