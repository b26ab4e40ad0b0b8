// Immediate-mode drawing state (draw colour, alpha, circle precision, depth)
// and the simple shapes scripts draw, turned into vertices for the batcher.
// Invariant: the draw colour always carries the current alpha byte in its
// top byte, and the circle tables always hold precision + 1 entries for the
// current precision (entry precision equals entry 0) once Graphics_Register
// has run GR_InitCirclePrecision.
#pragma once

#include <cstdint>

struct GPUTexture;

// ---- draw state ----------------------------------------------------------------------------
extern uint32_t GR_DrawColour;
extern int32_t GR_DrawAlphaByte;
extern int32_t GR_CirclePrecision;
extern float GR_CircleCos[68];
extern float GR_CircleSin[68];
extern bool GR_CornerIds;
extern float GR_Depth;
constexpr float GR_PrimitiveOffsetX = 1.0f;
constexpr float GR_PrimitiveOffsetY = 1.0f;

// The display's white texture as the batcher takes it: untextured geometry
// is drawn with it so that it batches with itself (null before the display
// exists).
GPUTexture* GR_PrimitiveWhiteTexture();

uint32_t GR_GetDrawColour();
float GR_GetDrawAlpha();
int32_t GR_GetCirclePrecision();
void draw_set_colour_direct(uint32_t colour);
void draw_set_alpha_direct(float alpha);
void GR_SetCirclePrecision(int32_t n);
void GR_InitCirclePrecision();
// Sets the draw depth, clamped to -16000..16000.
void GR_SetDepth(float depth);
// The four corner colours TL, TR, BR, BL of a quad (module storage that the
// next call overwrites).
const uint32_t* GR_GetQuadColours(uint32_t colour, float alpha);
uint32_t Colour_FromRGB(int32_t red, int32_t green, int32_t blue);
uint32_t Colour_CombineAlpha(uint32_t colour);
// Clamps alpha to 0..1, times 255, truncated.
uint32_t Alpha_ToByte(float alpha);
// Per byte (1 - t) a + t b rounded to nearest even; top byte 0.
uint32_t Colour_Merge(uint32_t a, uint32_t b, double t);

// ---- shapes --------------------------------------------------------------------------------
void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                       bool outline);
void draw_rectangle_direct(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre,
                             uint32_t edge, bool outline);
void GR_Draw_RoundRectEx(float x1, float y1, float x2, float y2, float radiusX, float radiusY, uint32_t centre,
                         uint32_t edge, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_EllipseEx(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Circle(float x, float y, float radius, bool outline);
void GR_Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// ---- clears --------------------------------------------------------------------------------
void GR_Clear(uint32_t colour);
void GR_ClearAlpha(uint32_t colour, float alpha);
void GR_ClearDepth(float depth);
void GR_ClearStencil(int32_t stencil);
void GR_ClearExt(uint8_t colourFlag, uint32_t colour, bool depthFlag, float depth, bool stencilFlag, int32_t stencil);

// ---- script-built primitive ----------------------------------------------------------------
constexpr int32_t kGR_PrimitiveMaxVertices = 1001;
// texture: -1, a texture id or a texture page entry value. An illegal value
// raises "Illegal texture supplied." and changes nothing more.
void GR_Primitive_Begin(int32_t kind, int64_t texture);
void GR_Primitive_Vertex(float x, float y);
void GR_Primitive_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Primitive_VertexTexture(float x, float y, float u, float v);
void GR_Primitive_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Primitive_End();
int32_t GR_Primitive_Count();

// For tests: the start-up draw state (white is set by registration).
void GR_PrimitivesResetForTests();
