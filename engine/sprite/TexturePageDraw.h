// Texture page drawing: one image rectangle (a whole texture, a part of it or
// a texture page entry) turned into 24-byte vertices in the open batch.
// Invariant: a quad is written as TL, TR, BR, BR, BL, TL (clockwise on screen
// when not mirrored) with positions and texture coordinates exactly as
// computed; nothing is drawn at once and nothing is allocated. Drawers taking
// a texture id never draw a fallback; drawers taking a page entry draw the
// fallback texture while the page loads.
#pragma once

#include <cstdint>

#include "engine/sprite/TextureTable.h"

// What the tiled page drawer needs of the cameras (built above).
struct TexturePageDrawHooks {
  // Whether a camera is active with a projection that is not orthographic.
  bool (*perspectiveCamera)();
};
extern TexturePageDrawHooks TexturePageDraw_Hooks;

bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_TPE_Draw(TexturePageEntry* entry, float x, float y);
bool GR_Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                        float angle, int32_t colour, float alpha);
bool GR_TPE_DrawExt(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                    float angle, int32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, int32_t colour, float alpha);
bool GR_TPE_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, int32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, int32_t colourTL, int32_t colourTR,
                            int32_t colourBR, int32_t colourBL, float alpha);
bool GR_TPE_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, int32_t colourTL, int32_t colourTR, int32_t colourBR,
                        int32_t colourBL, float alpha);
bool GR_TPE_DrawPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, int32_t colour, float alpha);
bool GR_Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                          bool tileH, bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight,
                          int32_t colour, float alpha);
bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xscale,
                      float yscale, bool tileH, bool tileV, float viewLeft, float viewTop, float viewWidth,
                      float viewHeight, int32_t colour, float alpha);
void GR_Texture_WriteQuad(GPUTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t colourTL,
                          uint32_t colourTR, uint32_t colourBR, uint32_t colourBL);
