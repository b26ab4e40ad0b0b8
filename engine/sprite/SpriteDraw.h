// Sprite drawing: from a draw request to the vertex batch. Each CSprite draw
// picks the frame (floored or truncated, then wrapped), culls the sprite's
// sphere against the view frustum, and hands the frame to the drawer of its
// kind. Invariants: nothing is drawn for a sprite without frames; a frame
// index is always wrapped into 0..frames-1 before any array is read, and
// read only when the array holds it; the drawers of vector and skeletal
// sprites are reached through hooks (built later), and a missing hook draws
// nothing.
#pragma once

#include <cstdint>

class CSprite;
class CInstance;

struct SpriteDrawHooks {
  // Kind 1 and kind 3 sprites (frame, origin, position, scale, degrees, colour, alpha).
  void (*drawSWF)(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                  float yscale, float angle, uint32_t colour, float alpha);
  void (*drawVector)(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha);
  void (*drawSWFTiled)(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool tileH,
                       bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour,
                       float alpha);
  void (*drawVectorTiled)(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool tileH,
                          bool tileV, float viewLeft, float viewTop, float viewWidth, float viewHeight,
                          uint32_t colour, float alpha);
  // Kind 2: the skeleton at a subimage.
  void (*drawSkeleton)(CSprite* sprite, float subimage, float x, float y, float xscale, float yscale, float angle,
                       uint32_t colour, float alpha);
  // Profiler scopes 15 "SpriteDraw" and 16 "SpriteDrawSimple" (only while profiling).
  void (*profileBegin)(int32_t scope);
  void (*profileEnd)(int32_t scope);
};
extern SpriteDrawHooks SpriteDraw_Hooks;

// The instance a skeletal draw belongs to, set only around that draw.
extern CInstance* Sprite_CurrentDrawInstance;

// The sprite-culling-off switch (the graphics area's surface hooks reach it).
bool Sprite_CullingOff();
void Sprite_SetCullingOff(bool off);

// Whether a sphere at (x, y, z) of the radius can be inside the view
// frustum under the current world matrix.
bool Sprite_InView(float x, float y, float z, float radius);

// Wraps a frame index into 0..count-1 (count > 0).
int32_t Sprite_WrapFrame(int64_t frame, int32_t count);

// Fills the surface hooks of the culling switch and the font hooks of sprite drawing.
void SpriteDraw_InstallHooks();
