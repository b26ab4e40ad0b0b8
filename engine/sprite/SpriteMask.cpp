// Collision masks, bounding boxes and the scaled box of a sprite.
// Invariants: owned masks are always sized from the box computed in the same
// call (H rows of ceil(W / 8) bytes); a mask is only looked up together with
// its byte size and every bit read or written checks its byte index against
// that size, so a box changed after the masks were made (a manual box over
// data masks) can make a test wrong but never make it read outside a mask.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/object/Collision.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/SpriteInternal.h"

namespace {

// Masks above this many bytes are not made: the box is then used whole.
constexpr int64_t kMaskByteLimit = int64_t(1) << 28;

// Alpha stays in the top byte and is not shifted down, so alpha 1 compares as 16777216. A
// tolerance of 0 accepts every pixel that is not fully transparent.
bool AlphaAbove(uint32_t pixel, uint32_t tolerance) { return (pixel & 0xFF000000u) > tolerance; }

}  // namespace

// Rounds up to whole bytes: a span of 10 columns gives (10 + 7) / 8 = 2 bytes a row.
int32_t CSprite::MaskRowBytes() const { return int32_t((MaskSpan(bboxLeft, bboxRight) + 7) / 8); }
int32_t CSprite::MaskRows() const { return int32_t(MaskSpan(bboxTop, bboxBottom)); }

// Owned masks win over the data masks. The pointer stays the sprite's, and rebuilding the masks
// frees the owned ones, so callers must not keep it.
const uint8_t* CSprite::GetMaskData(int32_t frame, int32_t* size) const {
  int32_t unused;
  if (size == nullptr) size = &unused;
  *size = 0;
  if (masksOwned && ownedMaskCount > 0) {
    int32_t i = 0;
    if (separateMasks) {
      i = frame % ownedMaskCount;
      // The C++ remainder keeps the sign of the frame: with 4 masks, frame -1 gives -1, and adding
      // 4 selects mask 3.
      if (i < 0) i += ownedMaskCount;
    }
    *size = ownedMasks[i].size;
    return ownedMasks[i].bits;
  }
  if (dataMasks == nullptr || dataMaskCount <= 0) return nullptr;
  // The stride is the one the masks were loaded with, whatever the box is now.
  const uint32_t stride = dataMaskBytes / uint32_t(dataMaskCount);
  int32_t i = 0;
  if (separateMasks) {
    i = frame % dataMaskCount;
    if (i < 0) i += dataMaskCount;
  }
  *size = int32_t(stride);
  return dataMasks + uint64_t(stride) * uint32_t(i);
}

// The cull radius is computed before any return, even for a manual box. After that, mode and
// transparency choose between the full extent and the union of the frames' opaque bounds.
void CSprite::ComputeBoundingBox() {
  ComputeCullRadius();
  if (bboxMode == 2) return;
  if (!transparent || bboxMode == 1) {
    if (kind != SPRITE_SKELETON) {
      bboxLeft = bboxTop = 0.0f;
      bboxRight = float(width - 1);
      bboxBottom = float(height - 1);
    } else if (float box[4]; Skeleton_GetSpriteBounds(this, box)) {
      // Top and bottom are screen rows: with the skeleton's y axis up they are the negated extent.
      const bool yDown = Skel_Bone_IsYDown();
      bboxLeft = box[0];
      bboxRight = box[2];
      // With the axis up, an extent from y 10 to 50 becomes top -50 and bottom -10; exchanging the
      // two ends keeps top the smaller.
      bboxTop = yDown ? box[1] : -box[3];
      bboxBottom = yDown ? box[3] : -box[1];
    }
    return;
  }
  if (frameCount <= 0) {
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
    return;
  }
  if (kind == SPRITE_SWF || kind == SPRITE_SVG || kind == SPRITE_SKELETON) return;
  const bool readBack = bitmapCount == 0;
  // The box starts inside out so that fmin and fmax widen it frame by frame. In a 32 wide sprite,
  // frames covering 4 to 20 and 8 to 25 give 4 to 25.
  float l = float(width - 1), t = float(height - 1), r = 0.0f, b = 0.0f;
  bool any = false;
  for (int32_t f = 0; f < frameCount; ++f) {
    CBitmap32* bitmap = nullptr;
    if (!readBack) {
      bitmap = f < bitmapCount ? bitmaps[f] : nullptr;
    } else if (Sprite_Hooks.readBackFrame) {
      bitmap = Sprite_Hooks.readBackFrame(this, f);
    }
    if (bitmap == nullptr) continue;  // pixels that cannot be read are skipped
    float fl, ft, fr, fb;
    bitmap->GetOpaqueBounds(&fl, &ft, &fr, &fb);
    l = std::fmin(l, fl);
    t = std::fmin(t, ft);
    r = std::fmax(r, fr);
    b = std::fmax(b, fb);
    any = true;
    // A bitmap from the hook belongs to this loop, while one taken from bitmaps stays with the
    // sprite.
    if (readBack) delete bitmap;
  }
  if (!any) return;
  bboxLeft = l;
  bboxTop = t;
  bboxRight = r;
  bboxBottom = b;
}

// Fills one mask over the current box; ORs the previous mask into it.
static void Sprite_BuildFrameMask(const CSprite* s, const CollisionMask* previous, CollisionMask* mask,
                                  const CBitmap32* bitmap, int32_t kind, uint32_t tolerance) {
  std::memset(mask->bits, 0, size_t(mask->size));
  const int64_t rowBytes = s->MaskRowBytes(), rows = s->MaskRows();
  const int64_t w = MaskSpan(s->bboxLeft, s->bboxRight);
  auto setBit = [&](int64_t x, int64_t y) {
    // Pixels run from the most significant bit down: with 2 bytes a row, x 10 in row 1 is byte 10
    // / 8 + 2 = 3, bit 0x80 >> 2 = 0x20.
    const int64_t byte = x / 8 + y * rowBytes;
    if (byte >= 0 && byte < mask->size) mask->bits[byte] = uint8_t(mask->bits[byte] | (0x80 >> (x & 7)));
  };
  if (kind == 0 && bitmap != nullptr) {
    const uint32_t* pixels = bitmap->Pixels();
    const int64_t count = pixels ? int64_t(bitmap->GetWidth()) * bitmap->GetHeight() : 0;
    const int64_t left = SpriteInt(s->bboxLeft), top = SpriteInt(s->bboxTop);
    for (int64_t r = 0; r < rows; ++r) {
      for (int64_t b = 0; b < rowBytes; ++b) {
        // Mask coordinates start at the box corner, so the corner is added back: with left 4, top
        // 2 and width 16, byte 1 of row 0 starts at pixel 4 + 8 + 2 * 16 = 44.
        const int64_t p = left + b * 8 + (r + top) * s->width;
        for (int k = 0; k < 8; ++k) {
          if (p + k >= 0 && p + k < count && AlphaAbove(pixels[p + k], tolerance)) setBit(b * 8 + k, r);
        }
      }
    }
  } else if (kind == 2 || kind == 3) {
    const double cx = (double(s->bboxLeft) + s->bboxRight) / 2, cy = (double(s->bboxTop) + s->bboxBottom) / 2;
    // The half pixel carries the radius to the outer edge of the last pixel. A box from 0 to 9 has
    // centre 4.5 and radius 5, so pixel (2, 2) lies at -0.5, -0.5: inside the ellipse with 0.5,
    // outside the diamond with 1.
    const double rx = cx - s->bboxLeft + 0.5, ry = cy - s->bboxTop + 0.5;
    if (rx > 0 && ry > 0) {
      for (int64_t r = 0; r < rows; ++r) {
        for (int64_t c = 0; c < w; ++c) {
          const double dx = (double(s->bboxLeft) + c - cx) / rx, dy = (double(s->bboxTop) + r - cy) / ry;
          const bool inside = kind == 2 ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
          if (inside) setBit(c, r);
        }
      }
    }
  }
  if (previous != nullptr) {
    for (int32_t i = 0; i < mask->size && i < previous->size; ++i) mask->bits[i] |= previous->bits[i];
  }
}

// Collects the frames' pixels, sets the box by mode, then fills the masks; the box must come first
// because it sizes them. Mode 0 scans pixels, 1 takes the full image and 2 the caller's box, the
// one mode that reads it.
void CSprite::SetCollisionMask(bool separate, int32_t mode, const float box[4], int32_t maskKind, uint32_t tolerance) {
  if (kind != SPRITE_BITMAP) return;
  FreeMasks();
  if (entries != nullptr && !entriesOwned) return;  // sprites of the game data are never rebuilt
  std::vector<CBitmap32*> frames(size_t(frameCount > 0 ? frameCount : 0), nullptr);
  const bool temporary = bitmapCount == 0;
  if (!temporary) {
    for (int32_t f = 0; f < frameCount && f < bitmapCount; ++f) frames[size_t(f)] = bitmaps[f];
  } else if (!(maskKind == 1 && mode != 0) && Sprite_Hooks.readBackFrame) {
    // These bitmaps are made for this call and deleted at its end. Mask kind 1 with a mode other
    // than 0 looks at no pixels, so nothing is read back for it.
    for (int32_t f = 0; f < frameCount; ++f) frames[size_t(f)] = Sprite_Hooks.readBackFrame(this, f);
  }
  bboxMode = mode;
  if (mode == 0) {
    float l = FLT_MAX, t = FLT_MAX, r = -FLT_MAX, b = -FLT_MAX;
    for (int32_t f = 0; f < frameCount; ++f) {
      const CBitmap32* bitmap = frames[size_t(f)];
      if (bitmap == nullptr || bitmap->Pixels() == nullptr) continue;
      const int32_t bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
      for (int32_t y = 0; y < bh; ++y) {
        for (int32_t x = 0; x < bw; ++x) {
          if (!AlphaAbove(bitmap->Pixels()[int64_t(y) * bw + x], tolerance)) continue;
          l = std::fmin(l, float(x));
          r = std::fmax(r, float(x));
          t = std::fmin(t, float(y));
          b = std::fmax(b, float(y));
        }
      }
    }
    // Left is still greater than right when no pixel passed the tolerance; the box then collapses
    // to pixel 0, 0.
    if (l > r) l = t = r = b = 0.0f;
    bboxLeft = l;
    bboxTop = t;
    bboxRight = r;
    bboxBottom = b;
    if (entriesOwned && !temporary) {
      // Each owned entry is trimmed to its frame's visible pixels.
      for (int32_t f = 0; f < frameCount && f < entryCount; ++f) {
        auto* e = const_cast<TexturePageEntry*>(entries[f]);
        const CBitmap32* bitmap = frames[size_t(f)];
        if (e == nullptr || bitmap == nullptr) continue;
        float fl, ft, fr, fb;
        bitmap->GetOpaqueBounds(&fl, &ft, &fr, &fb);
        bool any = false;
        for (int64_t p = 0, n = int64_t(bitmap->GetWidth()) * bitmap->GetHeight(); p < n && !any; ++p) {
          any = (bitmap->Pixels()[p] & 0xFF000000u) != 0;
        }
        if (!any) {
          e->xOffset = e->yOffset = 0;
          e->targetWidth = e->targetHeight = 1;
          continue;
        }
        e->x = int16_t(e->x + int32_t(fl));
        e->y = int16_t(e->y + int32_t(ft));
        e->xOffset = int16_t(fl);
        e->yOffset = int16_t(ft);
        e->width = e->targetWidth = int16_t(fr - fl + 1);
        e->height = e->targetHeight = int16_t(fb - ft + 1);
      }
    }
  } else if (mode == 1) {
    bboxLeft = bboxTop = 0.0f;
    bboxRight = float(width - 1);
    bboxBottom = float(height - 1);
  } else if (mode == 2) {
    if (maskKind == 2 || maskKind == 3) {
      // Ellipses and diamonds are tested by geometry, not pixels, so their box may reach outside
      // the image. Other kinds are clamped: in a 32 wide sprite, -5 becomes 0 and 40 becomes 31.
      bboxLeft = box[0];
      bboxTop = box[1];
      bboxRight = box[2];
      bboxBottom = box[3];
    } else {
      bboxLeft = std::fmin(std::fmax(box[0], 0.0f), float(width - 1));
      bboxRight = std::fmin(std::fmax(box[2], 0.0f), float(width - 1));
      bboxTop = std::fmin(std::fmax(box[1], 0.0f), float(height - 1));
      bboxBottom = std::fmin(std::fmax(box[3], 0.0f), float(height - 1));
    }
  }
  // Widened before multiplying, so a huge manual box cannot overflow 32 bits ahead of the limit
  // check.
  const int64_t bytes = int64_t(MaskRowBytes()) * MaskRows();
  // The limit covers all frames together: a 1024 by 1024 box takes 128 * 1024 = 131072 bytes a
  // frame, so 2048 frames just fit and 2049 get no masks.
  if (maskKind != 1 && frameCount > 0 && bytes > 0 && bytes * frameCount <= kMaskByteLimit) {
    ownedMasks = static_cast<CollisionMask*>(std::calloc(size_t(frameCount), sizeof(CollisionMask)));
    ownedMaskCount = frameCount;
    for (int32_t f = 0; f < frameCount; ++f) {
      ownedMasks[f].size = int32_t(bytes);
      ownedMasks[f].bits = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
      Sprite_BuildFrameMask(this, separate || f == 0 ? nullptr : &ownedMasks[0], &ownedMasks[f], frames[size_t(f)],
                            maskKind, tolerance);
    }
    masksOwned = true;
  }
  if (temporary) {
    for (CBitmap32* bitmap : frames) delete bitmap;
  }
}

// Rebuilds one mask per frame from the cached bitmaps over the present box. The old masks are
// freed before the checks, so a sprite that fails one keeps no masks sized for an earlier box.
void CSprite::CreateMasksFromFrames() {
  FreeMasks();
  if (collisionKind != 1 || !transparent || frameCount <= 0 || kind != SPRITE_BITMAP || bitmapCount <= 0) return;
  if (entries != nullptr && !entriesOwned) return;
  const int64_t bytes = int64_t(MaskRowBytes()) * MaskRows();
  if (bytes <= 0 || bytes * frameCount > kMaskByteLimit) return;
  ownedMasks = static_cast<CollisionMask*>(std::calloc(size_t(frameCount), sizeof(CollisionMask)));
  ownedMaskCount = frameCount;
  for (int32_t f = 0; f < frameCount; ++f) {
    ownedMasks[f].size = int32_t(bytes);
    ownedMasks[f].bits = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
    Sprite_BuildFrameMask(this, nullptr, &ownedMasks[f], f < bitmapCount ? bitmaps[f] : nullptr, 0, 0);
  }
  masksOwned = true;
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
  if (mode < 0 || mode > 2 || mode == bboxMode) return;
  bboxMode = mode;
  ComputeBoundingBox();
}

// Takes effect in manual mode alone. Masks are rebuilt just when a side really changed, since that
// scans the frames' pixels again.
void CSprite::SetManualBoundingBox(const float box[4]) {
  if (bboxMode != 2) return;
  const bool changed = box[0] != bboxLeft || box[1] != bboxTop || box[2] != bboxRight || box[3] != bboxBottom;
  bboxLeft = box[0];
  bboxTop = box[1];
  bboxRight = box[2];
  bboxBottom = box[3];
  if (changed) CreateMasksFromFrames();
}

namespace {

// Image position to nine-slice target position along one axis.
float NineSliceMap(float x, float size, float lo, float hi, float target) {
  // Corners keep their size and the middle takes the rest. With size 30, lo 10, hi 10 and target
  // 60 the middle is 40: x 5 stays 5, x 15 maps to 5 / 10 * 40 + 10 = 30, and x 25 to 5 + 10 + 40
  // = 55.
  const float loDrawn = std::fmin(lo, target);
  const float middle = target >= lo + hi ? target - (lo + hi) : 0.0f;
  float m;
  if (x <= lo) {
    m = x;
  } else if (x >= size - hi) {
    m = x - (size - hi) + loDrawn + middle;
  } else {
    const float inner = size - hi - lo;
    m = inner != 0.0f ? (x - lo) / inner * middle + loDrawn : loDrawn;
  }
  // A target smaller than the corners cuts positions off at its end: with lo 10 and target 8, x 9
  // comes back as 8.
  return std::fmin(m, target);
}

}  // namespace

// The result is relative to the origin. A box from 0 to 31 with origin 16 and scale 2 gives -32 to
// 32, because right + 1 is the outer edge; integer mode takes 1 off, making it 31.
void CSprite::GetScaledBounds(float out[4], float xscale, float yscale) const {
  const float s = Collision_IntegerMode() ? 1.0f : 0.0f;
  const float sx = std::fabs(xscale), sy = std::fabs(yscale);
  float l, t, r, b;
  if (nineSlice != nullptr && nineSlice->enabled) {
    const float e = float(width) * sx, f = float(height) * sy;
    const float nl = float(nineSlice->left), nr = float(nineSlice->right);
    const float nt = float(nineSlice->top), nb = float(nineSlice->bottom);
    l = NineSliceMap(bboxLeft, float(width), nl, nr, e) - float(xOrigin) * sx;
    r = NineSliceMap(bboxRight + 1, float(width), nl, nr, e) - float(xOrigin) * sx;
    t = NineSliceMap(bboxTop, float(height), nt, nb, f) - float(yOrigin) * sy;
    b = NineSliceMap(bboxBottom + 1, float(height), nt, nb, f) - float(yOrigin) * sy;
  } else {
    l = (bboxLeft - float(xOrigin)) * sx;
    r = (bboxRight + 1 - float(xOrigin)) * sx;
    t = (bboxTop - float(yOrigin)) * sy;
    b = (bboxBottom + 1 - float(yOrigin)) * sy;
  }
  // The edges were computed with the absolute scale. Mirroring negates them, which reverses their
  // order until the swap below.
  if (xscale < 0) {
    l = -l;
    r = -r;
  }
  if (yscale < 0) {
    t = -t;
    b = -b;
  }
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  out[0] = l;
  out[1] = t;
  out[2] = r - s;
  out[3] = b - s;
}
