// The CSprite draw family (see SpriteDraw.h for the invariants).
#include "engine/sprite/SpriteDraw.h"

#include <cmath>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/GpuState.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

// Draws CSprite frames in whole, part, coloured-corner, stretched, tiled and free-corner forms,
// for plain calls and for instances. A draw turns the subimage into a wrapped frame, may cull by a
// bounding sphere, and then picks a route by sprite kind: SWF, SVG and skeletal sprites go out
// through SpriteDraw_Hooks, nine-slices through their own Draw, and bitmaps to the GR_TPE calls
// when the sprite has an entry table, or else to the GR_Texture calls. A hook left null makes its
// step do nothing. SpriteDraw_InstallHooks connects the drawing built-ins and fonts, which know
// sprites by index, to these methods.
SpriteDrawHooks SpriteDraw_Hooks = {};
// Set only around the skeletal hook call of an instance draw. That hook receives no instance
// argument, so this is how it can tell which instance is being drawn; null means a draw without
// one.
CInstance* Sprite_CurrentDrawInstance = nullptr;

namespace {

// Only the GR calls take radians. The hooks and the nine-slice receive the angle in degrees as the
// caller gave it.
constexpr float kSpriteDegToRad = 3.1415927f / 180.0f;
constexpr const char* kNineSliceRefusal =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// Opens a profiler scope for the length of a draw.
struct SpriteProfileScope {
  // Kept so that the end hook gets the same number as the begin hook.
  int32_t scope;
  explicit SpriteProfileScope(int32_t s) : scope(s) {
    if (SpriteDraw_Hooks.profileBegin) SpriteDraw_Hooks.profileBegin(scope);
  }
  // Running the end hook from the destructor closes the scope on every early return of a draw.
  ~SpriteProfileScope() {
    if (SpriteDraw_Hooks.profileEnd) SpriteDraw_Hooks.profileEnd(scope);
  }
  // A copy would call the end hook a second time for one begin, so copying is ruled out.
  SpriteProfileScope(const SpriteProfileScope&) = delete;
  SpriteProfileScope& operator=(const SpriteProfileScope&) = delete;
};

// Logs a failed draw and lets the caller carry on. The tag goes straight before the name, so a
// non-empty tag carries its own trailing space, as "(7) " does. A null name is printed as an empty
// string, since passing null to %s is undefined.
void SpriteDrawError(const CSprite* s, const char* tag) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "Error attempting to draw sprite %s%s\n", tag,
                         s->name != nullptr ? s->name : "");
}

// The frame's page entry, or null (the sprite's frames are texture ids).
TexturePageEntry* SpriteEntry(const CSprite* s, int32_t frame) {
  // Frames are wrapped by frameCount, not by entryCount, so a table shorter than frameCount is
  // caught here and gives null. A negative frame is not tested; callers pass the result of
  // Sprite_WrapFrame, which is at least 0.
  if (s->entries == nullptr || frame >= s->entryCount) return nullptr;
  return const_cast<TexturePageEntry*>(s->entries[frame]);
}

// The counterpart of SpriteEntry for sprites without an entry table; -1 stands for a frame that
// has no texture id.
int32_t SpriteTexture(const CSprite* s, int32_t frame) {
  if (s->textures == nullptr || frame >= s->textureCount) return -1;
  return s->textures[frame];
}

// Nine-slice data can be present but switched off, in which case the sprite draws as an ordinary
// bitmap.
bool SpriteNineSlice(const CSprite* s) { return s->nineSlice != nullptr && s->nineSlice->enabled; }

// F = floor(subimage) wrapped; false when nothing may be drawn.
bool SpriteFloorFrame(const CSprite* s, float subimage, int32_t* frame) {
  // Besides skipping empty sprites, this keeps Sprite_WrapFrame from dividing by zero.
  if (s->frameCount <= 0) return false;
  // For a sprite with a sequence a negative subimage draws nothing; for the others it wraps round
  // from the last frame.
  if (s->sequence != nullptr && subimage < 0.0f) return false;
  // Floor, not truncation: with 4 frames, -0.5 becomes -1 and wraps to frame 3, while 5.7 becomes
  // 5 and wraps to frame 1.
  const double f = std::floor(double(subimage));
  // Converting a double outside the int64_t range is undefined, so the value is first held within
  // plus or minus 9.0e18. NaN and infinity select frame 0.
  const int64_t whole = std::isfinite(f) ? int64_t(std::fmax(std::fmin(f, 9.0e18), -9.0e18)) : 0;
  *frame = Sprite_WrapFrame(whole, s->frameCount);
  return true;
}

// Culling of a sprite sphere; skeletal sprites and the switch skip it.
bool SpriteVisible(const CSprite* s, float x, float y, float radius) {
  if (s->kind == SPRITE_SKELETON || Sprite_CullingOff()) return true;
  // The sprite has no z of its own; the current GR_Depth supplies it. The radius is in the
  // sprite's drawn size, before the world matrix, which Sprite_InView applies.
  return Sprite_InView(x, y, GR_Depth, radius);
}

// Kinds 1, 2 and 3 and nine-slices (the simple forms pass scale 1, angle 0,
// white and alpha 1); true when the kind was one of them.
bool SpriteDrawOtherKinds(CSprite* s, int32_t frame, float subimage, float x, float y, float xscale, float yscale,
                          float angle, uint32_t colour, float alpha) {
  // For these three kinds the result is true even when the hook is null, so the caller stops
  // instead of trying to draw the sprite as a bitmap.
  switch (s->kind) {
    case SPRITE_SWF:
      if (SpriteDraw_Hooks.drawSWF)
        SpriteDraw_Hooks.drawSWF(s, frame, float(s->xOrigin), float(s->yOrigin), x, y, xscale, yscale, angle, colour,
                                 alpha);
      return true;
    case SPRITE_SVG:
      if (SpriteDraw_Hooks.drawVector)
        SpriteDraw_Hooks.drawVector(s, frame, float(s->xOrigin), float(s->yOrigin), x, y, xscale, yscale, angle,
                                    colour, alpha);
      return true;
    case SPRITE_SKELETON:
      // The skeletal hook gets the raw subimage, fraction and all, in place of the wrapped frame,
      // and no origin.
      if (SpriteDraw_Hooks.drawSkeleton) SpriteDraw_Hooks.drawSkeleton(s, subimage, x, y, xscale, yscale, angle, colour, alpha);
      return true;
    default:
      break;
  }
  if (SpriteNineSlice(s)) {
    // The nine-slice wants a final size, not a scale: a 32 wide sprite at xscale 3 is passed as
    // 96. The last argument is false here and true in DrawStretched.
    s->nineSlice->Draw(x, y, float(s->width) * xscale, float(s->height) * yscale, angle, colour, alpha, frame, s,
                       false);
    return true;
  }
  // False leaves a plain bitmap, which the caller must draw itself.
  return false;
}

}  // namespace

// Whoever owns the switch fills the surface hooks; without them it is ours.
// One culling switch, the GPU state's (gpu_set_sprite_cull and surfaces
// saving and restoring it reach the same flag).
bool Sprite_CullingOff() { return GR_SpriteCullOff(); }
// The sense is inverted: true turns culling off, and SpriteVisible then accepts each sprite
// without a frustum test.
void Sprite_SetCullingOff(bool off) { GR_SetSpriteCullOff(off); }

// Maps a frame number of either sign into 0 to count - 1. The count must be above zero.
int32_t Sprite_WrapFrame(int64_t frame, int32_t count) {
  int64_t r = frame % count;
  // The % operator keeps the sign of the dividend: with count 4, -1 % 4 is -1, and adding 4 gives
  // 3.
  if (r < 0) r += count;
  return int32_t(r);
}

// Tests a sphere against the view frustum. The centre is moved to world space with the world
// matrix, the radius is enlarged by the matrix's scale, and the sphere is rejected once it lies
// wholly beyond one plane.
bool Sprite_InView(float x, float y, float z, float radius) {
  float w[16];
  GR_GetMatrix(kMatrix_World, w);
  const auto length = [](float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); };
  // The largest of the three lengths is used because a sphere has just one radius. A uniform world
  // scale of 2 gives 2, so a radius of 10 counts as 20.
  const float scale = std::fmax(length(w[0], w[4], w[8]), std::fmax(length(w[1], w[5], w[9]), length(w[2], w[6], w[10])));
  // The point is multiplied as a row vector, so the translation sits in w[12] to w[14].
  const float px = x * w[0] + y * w[4] + z * w[8] + w[12];
  const float py = x * w[1] + y * w[5] + z * w[9] + w[13];
  const float pz = x * w[2] + y * w[6] + z * w[10] + w[14];
  const GR_Frustum& f = GR_GetViewFrustum();
  for (const auto& p : f.planes) {
    // The inside of the frustum is the positive side of each plane. With a scaled radius of 20, a
    // plane value of -20 still counts as in view and -21 does not.
    if (p[0] * px + p[1] * py + p[2] * pz + p[3] < -(scale * radius)) return false;
  }
  return true;
}

// The full form for all sprite kinds. Culling comes before the kind is chosen, so hooks and
// nine-slices are culled as well, with the exception SpriteVisible makes for skeletal sprites.
void CSprite::Draw(float subimage, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) {
  SpriteProfileScope profile(15);
  int32_t frame = 0;
  if (!SpriteFloorFrame(this, subimage, &frame)) return;
  // Negative scales mirror the sprite, so their absolute values count, and the larger axis wins:
  // scales of -3 and 2 triple the radius.
  if (!SpriteVisible(this, x, y, float(cullRadius) * std::fmax(std::fabs(xscale), std::fabs(yscale)))) return;
  if (SpriteDrawOtherKinds(this, frame, subimage, x, y, xscale, yscale, angle, colour, alpha)) return;
  const float radians = angle * kSpriteDegToRad;
  // The route depends on whether the sprite has an entry table at all, not on this frame's entry.
  // A missing entry is still passed on as null and does not fall back to a texture id.
  const bool ok =
      entries != nullptr
          ? GR_TPE_DrawExt(SpriteEntry(this, frame), float(xOrigin), float(yOrigin), x, y, xscale, yscale, radians,
                           int32_t(colour), alpha)
          : GR_Texture_DrawExt(SpriteTexture(this, frame), float(xOrigin), float(yOrigin), x, y, xscale, yscale,
                               radians, int32_t(colour), alpha);
  if (!ok) SpriteDrawError(this, "");
}

// Draws unscaled, unrotated, in white and opaque, so the cull radius needs no scaling and the
// cheaper GR calls without those arguments will do.
void CSprite::DrawSimple(float subimage, float x, float y) {
  SpriteProfileScope profile(16);
  // Repeats the tests of SpriteFloorFrame, because skeletal sprites skip that call on the next
  // step.
  if (frameCount <= 0 || (sequence != nullptr && subimage < 0.0f)) return;
  int32_t frame = 0;
  // A skeletal sprite keeps frame 0, which goes unused: its hook is given the subimage.
  if (kind != SPRITE_SKELETON && !SpriteFloorFrame(this, subimage, &frame)) return;
  if (!SpriteVisible(this, x, y, float(cullRadius))) return;
  if (SpriteDrawOtherKinds(this, frame, subimage, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f)) return;
  if (entries != nullptr) {
    // GR_TPE_Draw has no origin argument, so the origin is taken off the position first: x 100
    // with an xOrigin of 16 draws from 84.
    if (!GR_TPE_Draw(SpriteEntry(this, frame), x - float(xOrigin), y - float(yOrigin))) SpriteDrawError(this, "(7) ");
  } else if (!GR_Texture_Draw(SpriteTexture(this, frame), x - float(xOrigin), y - float(yOrigin))) {
    SpriteDrawError(this, "(6) ");
  }
}

namespace {

// The skeletal draw of an instance: its frame plus the pending advance, with
// the instance current for the length of the draw.
void SpriteDrawInstanceSkeleton(CSprite* s, CInstance* instance, float index, float x, float y, float xscale,
                                float yscale, float angle, uint32_t colour, float alpha) {
  // The hook receives the index with this advance added, where a draw without an instance passes
  // its subimage alone.
  const float advance = instance->TakeWrappedImageCycles();
  Sprite_CurrentDrawInstance = instance;
  if (SpriteDraw_Hooks.drawSkeleton) SpriteDraw_Hooks.drawSkeleton(s, index + advance, x, y, xscale, yscale, angle, colour, alpha);
  // Cleared straight after the hook, so the pointer does not outlast the draw.
  Sprite_CurrentDrawInstance = nullptr;
}

}  // namespace

// Draws with the position, scale, angle, blend and alpha of the instance. A null instance draws
// nothing.
void CSprite::DrawInstance(CInstance* instance) {
  SpriteProfileScope profile(15);
  if (instance == nullptr || frameCount <= 0) return;
  const float index = instance->GetImageIndex();
  const float x = instance->m_x, y = instance->m_y;
  const float xs = instance->m_imageXScale, ys = instance->m_imageYScale;
  const float angle = instance->m_imageAngle, alpha = instance->m_imageAlpha;
  const uint32_t colour = instance->m_imageBlend;
  int32_t frame = 0;
  const double f = std::floor(double(index));
  // The same floor, clamp and wrap as SpriteFloorFrame, but without its sequence test: a negative
  // index here wraps even when the sprite has a sequence.
  frame = Sprite_WrapFrame(std::isfinite(f) ? int64_t(std::fmax(std::fmin(f, 9.0e18), -9.0e18)) : 0, frameCount);
  if (!SpriteVisible(this, x, y, float(cullRadius) * std::fmax(std::fabs(xs), std::fabs(ys)))) return;
  // Must come before SpriteDrawOtherKinds, which would also draw a skeleton but without the
  // pending advance and without setting Sprite_CurrentDrawInstance.
  if (kind == SPRITE_SKELETON) {
    SpriteDrawInstanceSkeleton(this, instance, index, x, y, xs, ys, angle, colour, alpha);
    return;
  }
  if (SpriteDrawOtherKinds(this, frame, index, x, y, xs, ys, angle, colour, alpha)) return;
  const float radians = angle * kSpriteDegToRad;
  if (entries != nullptr) {
    if (!GR_TPE_DrawExt(SpriteEntry(this, frame), float(xOrigin), float(yOrigin), x, y, xs, ys, radians,
                        int32_t(colour), alpha))
      SpriteDrawError(this, "(3) ");
  } else if (!GR_Texture_DrawExt(SpriteTexture(this, frame), float(xOrigin), float(yOrigin), x, y, xs, ys, radians,
                                 int32_t(colour), alpha)) {
    SpriteDrawError(this, "(4) ");
  }
}

// Takes only the image index and position from the instance; its scale, angle, blend and alpha are
// ignored.
void CSprite::DrawInstanceSimple(CInstance* instance) {
  SpriteProfileScope profile(16);
  if (instance == nullptr || frameCount <= 0) return;
  const float index = instance->GetImageIndex();
  const float x = instance->m_x, y = instance->m_y;
  // Truncation here, where DrawInstance uses floor, so negative fractions differ: with 4 frames,
  // -0.5 gives frame 0 here and frame 3 there.
  const float t = std::trunc(index);
  const int32_t frame =
      Sprite_WrapFrame(std::isfinite(t) ? int64_t(std::fmax(std::fmin(t, 9.0e18f), -9.0e18f)) : 0, frameCount);
  if (!SpriteVisible(this, x, y, float(cullRadius))) return;
  if (kind == SPRITE_SKELETON) {
    SpriteDrawInstanceSkeleton(this, instance, index, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f);
    return;
  }
  if (SpriteDrawOtherKinds(this, frame, index, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f)) return;
  if (entries != nullptr) {
    if (!GR_TPE_Draw(SpriteEntry(this, frame), x - float(xOrigin), y - float(yOrigin))) SpriteDrawError(this, "(9) ");
  } else if (!GR_Texture_Draw(SpriteTexture(this, frame), x - float(xOrigin), y - float(yOrigin))) {
    SpriteDrawError(this, "(8) ");
  }
}

// Draws a rectangle of a bitmap frame, unrotated. There is no culling, and x and y go to the GR
// call without the sprite's origin, so the origin has no effect.
void CSprite::DrawPart(float subimage, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha) {
  int32_t frame = 0;
  // Other kinds are dropped without an error, and the kind test comes before the nine-slice
  // refusal, so only bitmaps can raise it.
  if (!SpriteFloorFrame(this, subimage, &frame) || kind != SPRITE_BITMAP) return;
  if (SpriteNineSlice(this)) Error_Raise("%s", kNineSliceRefusal);
  if (entries != nullptr) {
    if (!GR_TPE_DrawPart(SpriteEntry(this, frame), left, top, width, height, x, y, xscale, yscale, 0.0f,
                         int32_t(colour), alpha))
      SpriteDrawError(this, "(12) ");
  } else if (!GR_Texture_DrawPart(SpriteTexture(this, frame), left, top, width, height, x, y, xscale, yscale, 0.0f,
                                  int32_t(colour), alpha)) {
    SpriteDrawError(this, "(13) ");
  }
}

// Like DrawPart, but with rotation, a colour for each corner, and culling by the drawn region
// itself instead of by cullRadius.
void CSprite::DrawGeneral(float subimage, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) {
  int32_t frame = 0;
  if (!SpriteFloorFrame(this, subimage, &frame) || kind != SPRITE_BITMAP) return;
  if (SpriteNineSlice(this)) Error_Raise("%s", kNineSliceRefusal);
  const float r = angle * kSpriteDegToRad;
  const float w = width * xscale, h = height * yscale;
  // The centre of the region after turning about x, y. At angle 0 it is x + w/2, y + h/2; at 90
  // degrees a 100 by 40 region has its centre at x + 20, y - 50.
  const float cx = x + (w * std::cos(r) + h * std::sin(r)) / 2.0f, cy = y + (h * std::cos(r) - w * std::sin(r)) / 2.0f;
  // Half the diagonal reaches the corners at any angle: a 30 by 40 region gets a radius of 25.
  if (!SpriteVisible(this, cx, cy, std::sqrt(w * w + h * h) / 2.0f)) return;
  if (entries != nullptr) {
    if (!GR_TPE_DrawGeneral(SpriteEntry(this, frame), left, top, width, height, x, y, xscale, yscale, r, int32_t(c1),
                            int32_t(c2), int32_t(c3), int32_t(c4), alpha))
      SpriteDrawError(this, "(14) ");
  } else if (!GR_Texture_DrawGeneral(SpriteTexture(this, frame), left, top, width, height, x, y, xscale, yscale, r,
                                     int32_t(c1), int32_t(c2), int32_t(c3), int32_t(c4), alpha)) {
    SpriteDrawError(this, "(15) ");
  }
}

// Fits the whole frame into a w by h box whose corner is at x, y; the bitmap and hook calls get an
// origin of 0 for this.
void CSprite::DrawStretched(float subimage, float x, float y, float w, float h, uint32_t colour, float alpha) {
  int32_t frame = 0;
  if (!SpriteFloorFrame(this, subimage, &frame)) return;
  // Written as !(w > 0) so that NaN is refused along with zero and negative sizes. The sprite's
  // own size is tested because it is the divisor below.
  if (!(w > 0.0f) || !(h > 0.0f) || width <= 0 || height <= 0) return;
  // Turns the wanted size into a scale: a 50 pixel wide sprite stretched to 200 gets 4.
  const float xs = w / float(width), ys = h / float(height);
  // The SWF and SVG hooks get the subimage cut towards zero and not wrapped: 5.7 is passed as 5
  // even with 4 frames. The clamp keeps the value inside int32_t.
  const int32_t truncated = int32_t(std::fmax(std::fmin(std::trunc(subimage), 2.0e9f), -2.0e9f));
  if (kind == SPRITE_SWF) {
    if (SpriteDraw_Hooks.drawSWF) SpriteDraw_Hooks.drawSWF(this, truncated, 0.0f, 0.0f, x, y, xs, ys, 0.0f, colour, alpha);
    return;
  }
  if (kind == SPRITE_SVG) {
    if (SpriteDraw_Hooks.drawVector) SpriteDraw_Hooks.drawVector(this, truncated, 0.0f, 0.0f, x, y, xs, ys, 0.0f, colour, alpha);
    return;
  }
  // Skeletal sprites have no stretched form and draw nothing.
  if (kind != SPRITE_BITMAP) return;
  if (SpriteNineSlice(this)) {
    // The box size is passed directly, so the scales worked out above are not used here.
    nineSlice->Draw(x, y, w, h, 0.0f, colour, alpha, frame, this, true);
    return;
  }
  if (entries != nullptr) {
    if (!GR_TPE_DrawExt(SpriteEntry(this, frame), 0.0f, 0.0f, x, y, xs, ys, 0.0f, int32_t(colour), alpha))
      SpriteDrawError(this, "(10) ");
  } else if (!GR_Texture_DrawExt(SpriteTexture(this, frame), 0.0f, 0.0f, x, y, xs, ys, 0.0f, int32_t(colour), alpha)) {
    SpriteDrawError(this, "(11) ");
  }
}

// Repeats the frame across, down or both, as tileH and tileV say, over the given view area. No
// sphere culling is done; the area is handed down with the draw.
void CSprite::DrawTiled(float subimage, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                        float viewLeft, float viewTop, float viewWidth, float viewHeight, uint32_t colour, float alpha) {
  int32_t frame = 0;
  if (!SpriteFloorFrame(this, subimage, &frame)) return;
  const int32_t truncated = int32_t(std::fmax(std::fmin(std::trunc(subimage), 2.0e9f), -2.0e9f));
  if (kind == SPRITE_SWF) {
    if (SpriteDraw_Hooks.drawSWFTiled)
      SpriteDraw_Hooks.drawSWFTiled(this, truncated, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop, viewWidth,
                                    viewHeight, colour, alpha);
    return;
  }
  if (kind == SPRITE_SVG) {
    if (SpriteDraw_Hooks.drawVectorTiled)
      SpriteDraw_Hooks.drawVectorTiled(this, truncated, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop,
                                       viewWidth, viewHeight, colour, alpha);
    return;
  }
  if (kind != SPRITE_BITMAP) return;
  // Reached only by bitmaps, since the other kinds have returned by now.
  if (SpriteNineSlice(this)) Error_Raise("%s", kNineSliceRefusal);
  if (entries != nullptr) {
    if (!GR_TPE_DrawTiled(SpriteEntry(this, frame), float(xOrigin), float(yOrigin), x, y, xscale, yscale, tileH, tileV,
                          viewLeft, viewTop, viewWidth, viewHeight, int32_t(colour), alpha))
      SpriteDrawError(this, "(16) ");
  } else if (!GR_Texture_DrawTiled(SpriteTexture(this, frame), float(xOrigin), float(yOrigin), x, y, xscale, yscale,
                                   tileH, tileV, viewLeft, viewTop, viewWidth, viewHeight, int32_t(colour), alpha)) {
    SpriteDrawError(this, "(17) ");
  }
}

// Places the frame's four corners at free points, so there is no scale, angle or origin to apply.
void CSprite::DrawPos(float subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) {
  int32_t frame = 0;
  if (!SpriteFloorFrame(this, subimage, &frame) || kind != SPRITE_BITMAP) return;
  if (SpriteNineSlice(this)) Error_Raise("%s", kNineSliceRefusal);
  // This form draws through page entries only; a sprite made of texture ids returns here with
  // nothing drawn or logged.
  if (entries == nullptr) return;
  if (!GR_TPE_DrawPos(SpriteEntry(this, frame), x1, y1, x2, y2, x3, y3, x4, y4, int32_t(colour), alpha))
    SpriteDrawError(this, "(5) ");
}

namespace {

// A sprite by index, as the drawing built-ins and sprite fonts ask for it.
void SpriteIndexDraw(int32_t sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha) {
  // An index for which Sprite_Get returns null draws nothing and reports nothing; the other hooks
  // below do the same.
  if (CSprite* s = Sprite_Get(sprite)) s->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
}
void SpriteIndexDrawGeneral(int32_t sprite, float frame, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
  if (CSprite* s = Sprite_Get(sprite))
    s->DrawGeneral(frame, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

// The drawing built-ins (graphics) draw sprites through these.
void SpriteDrawInstallBuiltinHooks() {
  DrawBuiltinHooks& h = DrawBuiltin_Hooks;
  // spriteDraw stands for the whole set: if it is already filled, none of the hooks below are
  // touched, so a repeated call changes nothing.
  if (h.spriteDraw != nullptr) return;
  h.spriteDrawSimple = [](int32_t sprite, float frame, float x, float y) {
    if (CSprite* s = Sprite_Get(sprite)) s->DrawSimple(frame, x, y);
  };
  h.spriteDraw = &SpriteIndexDraw;
  h.spriteDrawGeneral = &SpriteIndexDrawGeneral;
  h.spriteDrawPart = [](int32_t sprite, float frame, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, uint32_t colour, float alpha) {
    if (CSprite* s = Sprite_Get(sprite))
      s->DrawPart(frame, left, top, width, height, x, y, xscale, yscale, colour, alpha);
  };
  // The array holds the four corners as x, y pairs in the order DrawPos takes them. This form has
  // no colour of its own, so white is passed.
  h.spriteDrawPos = [](int32_t sprite, float frame, const float c[8], float alpha) {
    if (CSprite* s = Sprite_Get(sprite))
      s->DrawPos(frame, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 0xFFFFFFFFu, alpha);
  };
  h.spriteDrawStretched = [](int32_t sprite, float frame, float x, float y, float w, float hgt, uint32_t colour,
                             float alpha) {
    if (CSprite* s = Sprite_Get(sprite)) s->DrawStretched(frame, x, y, w, hgt, colour, alpha);
  };
  // Tiled forms cover the whole room in both directions.
  h.spriteDrawTiled = [](int32_t sprite, float frame, float x, float y, float xscale, float yscale, float roomWidth,
                         float roomHeight, uint32_t colour, float alpha) {
    // The area starts at 0, 0 and has the room's size, with both directions switched on.
    if (CSprite* s = Sprite_Get(sprite))
      s->DrawTiled(frame, x, y, xscale, yscale, true, true, 0.0f, 0.0f, roomWidth, roomHeight, colour, alpha);
  };
}

}  // namespace

// Until this runs, the built-ins and fonts have no route from here to the sprite draws. The font
// hooks are set on each call, unlike the built-in ones, which are kept if already filled.
void SpriteDraw_InstallHooks() {
  SpriteDrawInstallBuiltinHooks();
  Font_Hooks.spriteDraw = [](int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                             uint32_t colour, float alpha) {
    // Fonts give a whole frame number, so the later floor leaves it as it is, and wrapping still
    // applies.
    SpriteIndexDraw(sprite, float(frame), x, y, xscale, yscale, angle, colour, alpha);
  };
  Font_Hooks.spriteDrawGeneral = [](int32_t sprite, int32_t frame, float left, float top, float width, float height,
                                    float x, float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                    uint32_t c3, uint32_t c4, float alpha) {
    SpriteIndexDrawGeneral(sprite, float(frame), left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                           alpha);
  };
}
