// The sprite area's answers to the instance collision code: sprite shape
// data, nine-slice bounds and the per-pixel tests at an instance's frame,
// position, scale and angle.
// Invariant: every entry answers for a missing sprite as if there were no
// sprite (no data, no collision), never touching a null record.
#include <cmath>

#include "engine/object/Collision.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteInternal.h"

namespace {

// Connects the instance collision code to the sprite tests. Sprites_InstallCollisionHooks puts
// these functions into Collision_Hooks; each turns a sprite index into a CSprite and hands the
// instance's position, scale, angle and box to the matching test. The integer flag picks the
// whole-pixel variant where there is one. Tests on an instance's own sprite go through
// FramedSprite, which also refuses a sprite without frames, while the data, mask bit and tileset
// lookups accept any sprite that exists. No state is kept here.
const CSprite* FramedSprite(int32_t index) {
  const CSprite* s = Sprite_Get(index);
  return s != nullptr && s->frameCount > 0 ? s : nullptr;
}

// An animation position is fractional: 2.75 means frame 2. The number isn't wrapped to the frame
// count, so GetMaskData receives it as it is.
int32_t FrameOf(float frame) { return SpriteFloor(frame); }

// On false, out is left unwritten, so the caller must check the result before reading it. The box
// and origin are in unscaled image pixels.
bool HookSpriteData(int32_t index, CollisionSpriteData* out) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  out->kind = s->collisionKind;
  out->left = s->bboxLeft;
  out->top = s->bboxTop;
  out->right = s->bboxRight;
  out->bottom = s->bboxBottom;
  out->xOrigin = s->xOrigin;
  out->yOrigin = s->yOrigin;
  out->frameCount = s->frameCount;
  // Nine-slice data that is present but disabled is reported the same as none.
  out->nineSlice = s->nineSlice != nullptr && s->nineSlice->enabled;
  out->skeletal = s->kind == SPRITE_SKELETON;
  return true;
}

// There is no return value to signal a missing sprite, so the box is set to zeros instead of being
// left unwritten.
void HookNineSliceBounds(int32_t index, float xscale, float yscale, float out[4]) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return;
  }
  s->GetScaledBounds(out, xscale, yscale);
}

// in must not be null; only the sprite is checked.
bool HookMaskPoint(CInstance* in, int32_t index, float frame, float x, float y, bool integer) {
  const CSprite* s = FramedSprite(index);
  if (s == nullptr) return false;
  if (integer) {
    // Integer mode moves the instance to whole pixels first. In the default rounding mode 10.5
    // goes to 10 and 11.5 to 12.
    return s->CollisionPointInt(FrameOf(frame), std::nearbyint(in->m_x), std::nearbyint(in->m_y), in->m_imageXScale,
                                in->m_imageYScale, in->m_imageAngle, x, y);
  }
  return s->CollisionPoint(FrameOf(frame), in->m_x, in->m_y, in->m_imageXScale, in->m_imageYScale, in->m_imageAngle, x,
                           y);
}

// m_bbox limits which pixels are sampled, so it must match the instance's current position, scale
// and angle; a stale box would cut off hits.
bool HookMaskRectangle(CInstance* in, int32_t index, float frame, const float rect[4], bool integer) {
  const CSprite* s = FramedSprite(index);
  if (s == nullptr) return false;
  if (integer) {
    return s->CollisionRectInt(FrameOf(frame), in->m_bbox, std::nearbyint(in->m_x), std::nearbyint(in->m_y),
                               in->m_imageXScale, in->m_imageYScale, in->m_imageAngle, rect);
  }
  return s->CollisionRect(FrameOf(frame), in->m_bbox, in->m_x, in->m_y, in->m_imageXScale, in->m_imageYScale,
                          in->m_imageAngle, rect);
}

// The mode flag has no name because there is a single ellipse test. It walks whole pixels, so the
// position is rounded in both modes.
bool HookMaskEllipse(CInstance* in, int32_t index, float frame, const float rect[4], bool) {
  const CSprite* s = FramedSprite(index);
  if (s == nullptr) return false;
  return s->CollisionEllipse(FrameOf(frame), in->m_bbox, std::nearbyint(in->m_x), std::nearbyint(in->m_y),
                             in->m_imageXScale, in->m_imageYScale, in->m_imageAngle, rect);
}

// line holds x1, y1, x2, y2. The ends may come in either order, since the line tests sort them.
bool HookMaskLine(CInstance* in, int32_t index, float frame, const float line[4], bool integer) {
  const CSprite* s = FramedSprite(index);
  if (s == nullptr) return false;
  if (integer) {
    return s->CollisionLineInt(FrameOf(frame), in->m_bbox, std::nearbyint(in->m_x), std::nearbyint(in->m_y),
                               in->m_imageXScale, in->m_imageYScale, in->m_imageAngle, line[0], line[1], line[2],
                               line[3]);
  }
  return s->CollisionLine(FrameOf(frame), in->m_bbox, in->m_x, in->m_y, in->m_imageXScale, in->m_imageYScale,
                          in->m_imageAngle, line[0], line[1], line[2], line[3]);
}

// Each frame comes from the instance's own m_imageIndex. Positions are passed unrounded in integer
// mode too, because PreciseCollisionInt rounds them itself for its unscaled path.
bool HookMaskInstance(CInstance* a, int32_t spriteA, CInstance* b, int32_t spriteB, bool integer) {
  const CSprite* sa = FramedSprite(spriteA);
  const CSprite* sb = FramedSprite(spriteB);
  if (sa == nullptr || sb == nullptr) return false;
  const int32_t fa = FrameOf(a->m_imageIndex), fb = FrameOf(b->m_imageIndex);
  if (integer) {
    return sa->PreciseCollisionInt(fa, a->m_bbox, a->m_x, a->m_y, a->m_imageXScale, a->m_imageYScale, a->m_imageAngle,
                                   sb, fb, b->m_bbox, b->m_x, b->m_y, b->m_imageXScale, b->m_imageYScale,
                                   b->m_imageAngle);
  }
  return sa->PreciseCollision(fa, a->m_bbox, a->m_x, a->m_y, a->m_imageXScale, a->m_imageYScale, a->m_imageAngle, sb,
                              fb, b->m_bbox, b->m_x, b->m_y, b->m_imageXScale, b->m_imageYScale, b->m_imageAngle);
}

// x and y are image pixels, with no instance transform applied. An existing sprite without a mask
// answers true at every position, following PointInMask.
bool HookMaskBit(int32_t index, int32_t frame, int32_t x, int32_t y) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  int32_t size = 0;
  const uint8_t* mask = s->GetMaskData(frame, &size);
  return s->PointInMask(x, y, mask, size);
}

// The tile's box on screen and its corners in the tileset image as the two
// quads of the tile tests.
TileQuad CellQuad(const float placed[4]) {
  // placed is left, top, right, bottom, and the corners run clockwise from the top left: {10, 20,
  // 26, 36} gives x 10, 26, 26, 10 and y 20, 20, 36, 36.
  return TileQuad{{placed[0], placed[2], placed[2], placed[0]}, {placed[1], placed[1], placed[3], placed[3]}};
}
// The corners keep their order and aren't sorted into a box, so a mirrored or turned source keeps
// its orientation.
TileQuad SourceQuad(const OrientedBox& source) {
  TileQuad t;
  for (int i = 0; i < 4; ++i) {
    t.x[i] = source.x[i];
    t.y[i] = source.y[i];
  }
  return t;
}

// The tileset's mask is that of frame 0. A null mask is passed on for the tile test to judge.
bool HookTileRectangle(int32_t index, const float placed[4], const OrientedBox& source, const float rect[4]) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  int32_t size = 0;
  const uint8_t* mask = s->GetMaskData(0, &size);
  return s->CollisionRectTile(mask, size, CellQuad(placed), SourceQuad(source), rect);
}

// rect is the box around the ellipse, as in HookMaskEllipse.
bool HookTileEllipse(int32_t index, const float placed[4], const OrientedBox& source, const float rect[4]) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  int32_t size = 0;
  const uint8_t* mask = s->GetMaskData(0, &size);
  return s->CollisionEllipseTile(mask, size, CellQuad(placed), SourceQuad(source), rect);
}

bool HookTileLine(int32_t index, const float placed[4], const OrientedBox& source, const float line[4]) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  int32_t size = 0;
  const uint8_t* mask = s->GetMaskData(0, &size);
  return s->CollisionLineTile(mask, size, CellQuad(placed), SourceQuad(source), line[0], line[1], line[2], line[3]);
}

// The two sprites have different roles: the instance's own sprite runs the test with its current
// frame and needs at least one, while the tileset supplies frame 0's mask and is passed along with
// it.
bool HookTileInstance(CInstance* in, int32_t instanceSprite, int32_t index, const float placed[4],
                      const OrientedBox& source) {
  const CSprite* own = FramedSprite(instanceSprite);
  const CSprite* tileset = Sprite_Get(index);
  if (own == nullptr || tileset == nullptr) return false;
  int32_t size = 0;
  const uint8_t* mask = tileset->GetMaskData(0, &size);
  return own->CollisionTile(FrameOf(in->m_imageIndex), in->m_bbox, in->m_x, in->m_y, in->m_imageXScale,
                            in->m_imageYScale, in->m_imageAngle, CellQuad(placed), SourceQuad(source), mask, size,
                            tileset);
}

}  // namespace

// Has to run before collision tests that should see sprites, since these functions are reached
// only through the table. It only assigns pointers, so running it again leaves the same table.
void Sprites_InstallCollisionHooks() {
  Collision_Hooks.maskBit = &HookMaskBit;
  Collision_Hooks.tileMaskRectangle = &HookTileRectangle;
  Collision_Hooks.tileMaskEllipse = &HookTileEllipse;
  Collision_Hooks.tileMaskLine = &HookTileLine;
  Collision_Hooks.tileMaskInstance = &HookTileInstance;
  Collision_Hooks.spriteData = &HookSpriteData;
  Collision_Hooks.nineSliceBounds = &HookNineSliceBounds;
  Collision_Hooks.maskPoint = &HookMaskPoint;
  Collision_Hooks.maskRectangle = &HookMaskRectangle;
  Collision_Hooks.maskEllipse = &HookMaskEllipse;
  Collision_Hooks.maskLine = &HookMaskLine;
  Collision_Hooks.maskInstance = &HookMaskInstance;
}
