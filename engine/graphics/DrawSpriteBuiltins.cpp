// Sprite, surface and text drawing built-ins, their direct forms and text
// measuring. Sprites and text are drawn by areas above graphics, reached
// through DrawBuiltin_Hooks. The drawing instance names self only for the
// length of a call that draws self's own sprite, and is put back after it.
#include <algorithm>
#include <cmath>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GpuStateArgs.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/Surface.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

using Args = RValue*;

constexpr uint32_t kRefTypeSprite = 0x1000001;
// Used both as the neutral blend colour and as the mask that keeps the low 24 bits of a colour.
constexpr uint32_t kWhite = 0xFFFFFF;

float Fa(Args a, int32_t argc, int32_t n) { return GS_ArgF(a, argc, n); }
// The value is read as a signed 32-bit integer and then cast, so the bits are kept and -1 becomes
// 0xFFFFFFFF. Nothing is masked off here.
uint32_t Ca(Args a, int32_t argc, int32_t n) { return uint32_t(GS_ArgI32(a, argc, n)); }

// The pointer type alone does not prove that self is an instance, so the object's kind is checked.
// Any other kind gives null, and callers go through here before they read instance fields from a
// self they were handed.
CInstance* InstanceOf(CInstance* self) {
  const ZqrObjectBase* o = Script_Object(self);
  return o != nullptr && o->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// With no hook installed no sprite exists, so the drawers that use SpriteDrawable raise, while
// draw_self_direct returns quietly.
bool SpriteExists(int32_t sprite) { return DrawBuiltin_Hooks.spriteExists && DrawBuiltin_Hooks.spriteExists(sprite); }
// Without a hook the kind is 0, which is neither a vector kind nor the skeletal kind 2, so it
// passes both kind refusals in SpriteDrawable.
int32_t SpriteKind(int32_t sprite) { return DrawBuiltin_Hooks.spriteKind ? DrawBuiltin_Hooks.spriteKind(sprite) : 0; }
bool IsVector(int32_t kind) { return kind == 1 || kind == 3; }

// A call without arguments gives -1, which then meets the same existence check as any other index.
int32_t SpriteArg(Args a, int32_t argc) {
  return argc > 0 ? int32_t(ZqrGRef(a, 0, kRefTypeSprite, nullptr, true, false)) : -1;
}

// A negative frame drawn from an instance is that instance's image index.
float FrameOf(CInstance* self, float frame) {
  CInstance* instance = InstanceOf(self);
  // With an image index of 2.5, a frame of -1 gives 2.5 and a frame of 0 stays 0. When self is not
  // an instance, the negative frame goes on to the hook unchanged.
  return frame < 0.0f && instance != nullptr ? instance->GetImageIndex() : frame;
}

// The missing-sprite, vector and skeletal refusals of a drawer; false after raising.
bool SpriteDrawable(int32_t sprite, const char* name, bool refuseVector, bool refuseSkeleton) {
  // Existence comes first, so the kind is asked only of a sprite that is there. Callers just
  // return on false, because the error has been raised by then.
  if (!SpriteExists(sprite)) {
    Error_Raise("Unable to render sprite %d\n", sprite);
    return false;
  }
  const int32_t kind = SpriteKind(sprite);
  if (refuseVector && IsVector(kind)) {
    Error_Raise("%s: not supported for vector sprites", name);
    return false;
  }
  if (refuseSkeleton && kind == 2) {
    Error_Raise("%s: not supported for skeleton based sprites", name);
    return false;
  }
  return true;
}

// Sets the drawing instance for one call and puts the previous one back.
class DrawingInstanceScope {
 public:
  // The previous value is saved before it is overwritten, so a draw started inside another draw
  // hands the outer one its instance back. Passing null clears the drawing instance for the length
  // of the scope.
  explicit DrawingInstanceScope(CInstance* instance) : m_previous(CurrentSkeletonInstance) {
    CurrentSkeletonInstance = instance;
  }
  ~DrawingInstanceScope() { CurrentSkeletonInstance = m_previous; }
  // A copy would restore the old value a second time, possibly after another scope had set its
  // own.
  DrawingInstanceScope(const DrawingInstanceScope&) = delete;
  DrawingInstanceScope& operator=(const DrawingInstanceScope&) = delete;

 private:
  CInstance* m_previous;
};

bool RoomSize(float* width, float* height) {
  int32_t w = 0, h = 0;
  // The outputs are written only on success, so callers must return on false before they use them.
  if (!GR_Hooks.roomSize || !GR_Hooks.roomSize(&w, &h)) return false;
  *width = float(w);
  *height = float(h);
  return true;
}

}  // namespace

// ---- sprites --------------------------------------------------------------------------------

void draw_self_direct(CInstance* instance) {
  if (instance == nullptr) return;
  const int32_t sprite = instance->m_spriteIndex;
  // Unlike in the other sprite drawers, a missing sprite is not an error here: the instance is
  // simply not drawn.
  if (!SpriteExists(sprite) || !DrawBuiltin_Hooks.spriteDraw) return;
  // The wrapped cycles are taken after the checks above, so an instance that draws nothing does
  // not take them. They are added to the image index: an index of 1.5 and a taken value of 4 give
  // frame 5.5.
  const float frame = instance->GetImageIndex() + instance->TakeWrappedImageCycles();
  // The sprite is the instance's own by construction, so the comparison made in
  // draw_sprite_ext_direct is not needed. The scope must stay open until the hook has returned.
  DrawingInstanceScope scope(instance);
  DrawBuiltin_Hooks.spriteDraw(sprite, frame, instance->m_x, instance->m_y, instance->m_imageXScale,
                               instance->m_imageYScale, instance->m_imageAngle, instance->m_imageBlend,
                               instance->m_imageAlpha);
}

// The subimage is an integer here but a float in F_DrawSprite, so only the built-in can be given a
// fractional frame. A negative subimage can still end up fractional, through the image index that
// FrameOf returns.
void draw_sprite_direct(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y) {
  if (!SpriteDrawable(sprite, "draw_sprite", false, false)) return;
  if (DrawBuiltin_Hooks.spriteDrawSimple)
    DrawBuiltin_Hooks.spriteDrawSimple(sprite, FrameOf(instance, float(subimage)), x, y);
}

void draw_sprite_ext_direct(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y, float xscale,
                            float yscale, float rotation, int32_t colour, float alpha) {
  if (!SpriteDrawable(sprite, "draw_sprite_ext", false, false) || !DrawBuiltin_Hooks.spriteDraw) return;
  CInstance* self = InstanceOf(instance);
  // Self is named only when it is drawing its own sprite. For any other sprite the scope sets
  // null, so the hook does not see an instance left over from an enclosing draw.
  DrawingInstanceScope scope(self != nullptr && self->m_spriteIndex == sprite ? self : nullptr);
  // Alpha is a separate argument, so the top byte of the colour is dropped: 0x800000FF becomes
  // 0x0000FF, and -1 becomes white.
  DrawBuiltin_Hooks.spriteDraw(sprite, FrameOf(instance, float(subimage)), x, y, xscale, yscale, rotation,
                               uint32_t(colour) & kWhite, alpha);
}

void draw_sprite_part_direct(CInstance* instance, int32_t sprite, int32_t subimage, float left, float top, float width,
                             float height, float x, float y) {
  // The direct form refuses only a missing sprite.
  if (!SpriteDrawable(sprite, "draw_sprite_part", false, false) || !DrawBuiltin_Hooks.spriteDrawPart) return;
  // The caller gives no scale, colour or alpha, so the scale is 1, the blend is white and the
  // alpha is the current draw alpha.
  DrawBuiltin_Hooks.spriteDrawPart(sprite, FrameOf(instance, float(subimage)), left, top, width, height, x, y, 1.0f,
                                   1.0f, kWhite, GR_GetDrawAlpha());
}

// A self that is not an instance becomes null, and draw_self_direct returns on null, so nothing is
// drawn or raised.
void F_DrawSelf(RValue*, CInstance* self, CInstance*, int32_t, Args) { draw_self_direct(InstanceOf(self)); }

// Sprite and frame are converted before the sprite is checked, so that happens even for a refused
// draw. The position is read only when there is a hook to receive it.
void F_DrawSprite(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  if (!SpriteDrawable(sprite, "draw_sprite", false, false)) return;
  if (DrawBuiltin_Hooks.spriteDrawSimple) DrawBuiltin_Hooks.spriteDrawSimple(sprite, frame, Fa(a, c, 2), Fa(a, c, 3));
}

void F_DrawSpriteExt(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  if (!SpriteDrawable(sprite, "draw_sprite_ext", false, false) || !DrawBuiltin_Hooks.spriteDraw) return;
  CInstance* instance = InstanceOf(self);
  // Same rule as in draw_sprite_ext_direct. The frame does not depend on it: a negative frame
  // takes self's image index even when the sprite is not self's own.
  DrawingInstanceScope scope(instance != nullptr && instance->m_spriteIndex == sprite ? instance : nullptr);
  DrawBuiltin_Hooks.spriteDraw(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Fa(a, c, 6),
                               Ca(a, c, 7), Fa(a, c, 8));
}

void F_DrawSpriteGeneral(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  // The refusals are tested before the hook, so a vector or skeletal sprite raises even when no
  // general drawer is installed.
  if (!SpriteDrawable(sprite, "draw_sprite_general", true, true) || !DrawBuiltin_Hooks.spriteDrawGeneral) return;
  // Arguments 2 to 10 are floats, 11 to 14 the four colours and 15 a last float. The order has to
  // match the hook's parameters one for one.
  DrawBuiltin_Hooks.spriteDrawGeneral(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Fa(a, c, 6),
                                      Fa(a, c, 7), Fa(a, c, 8), Fa(a, c, 9), Fa(a, c, 10), Ca(a, c, 11), Ca(a, c, 12),
                                      Ca(a, c, 13), Ca(a, c, 14), Fa(a, c, 15));
}

void F_DrawSpritePart(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  // Stricter than draw_sprite_part_direct, which lets vector and skeletal sprites through to the
  // same hook.
  if (!SpriteDrawable(sprite, "draw_sprite_part", true, true) || !DrawBuiltin_Hooks.spriteDrawPart) return;
  DrawBuiltin_Hooks.spriteDrawPart(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Fa(a, c, 6),
                                   Fa(a, c, 7), 1.0f, 1.0f, kWhite, GR_GetDrawAlpha());
}

void F_DrawSpritePartExt(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  if (!SpriteDrawable(sprite, "draw_sprite_part_ext", true, true) || !DrawBuiltin_Hooks.spriteDrawPart) return;
  // Shares its hook with F_DrawSpritePart. Arguments 8 to 11 fill the places where that form
  // passes scales of 1, white and the current draw alpha.
  DrawBuiltin_Hooks.spriteDrawPart(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Fa(a, c, 6),
                                   Fa(a, c, 7), Fa(a, c, 8), Fa(a, c, 9), Ca(a, c, 10), Fa(a, c, 11));
}

void F_DrawSpritePos(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  // A missing sprite gets its own message here, which leaves the SpriteDrawable call below with
  // the kind refusals.
  if (!SpriteExists(sprite)) {
    Error_Raise("Trying to draw non-existing sprite.");
    return;
  }
  if (!SpriteDrawable(sprite, "draw_sprite_pos", true, true) || !DrawBuiltin_Hooks.spriteDrawPos) return;
  float corners[8];
  // Arguments 2 to 9 fill the array in order: corners[0] is argument 2 and corners[7] is argument
  // 9. Argument 10 is passed separately.
  for (int i = 0; i < 8; ++i) corners[i] = Fa(a, c, 2 + i);
  DrawBuiltin_Hooks.spriteDrawPos(sprite, frame, corners, Fa(a, c, 10));
}

void F_DrawSpriteStretched(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  // Only the skeletal refusal is switched on, so vector sprites may be stretched.
  if (!SpriteDrawable(sprite, "draw_sprite_stretched", false, true) || !DrawBuiltin_Hooks.spriteDrawStretched) return;
  DrawBuiltin_Hooks.spriteDrawStretched(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), kWhite,
                                        GR_GetDrawAlpha());
}

void F_DrawSpriteStretchedExt(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  if (!SpriteDrawable(sprite, "draw_sprite_stretched_ext", false, true) || !DrawBuiltin_Hooks.spriteDrawStretched) {
    return;
  }
  DrawBuiltin_Hooks.spriteDrawStretched(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Ca(a, c, 6),
                                        Fa(a, c, 7));
}

void F_DrawSpriteTiled(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  float roomWidth = 0, roomHeight = 0;
  if (!RoomSize(&roomWidth, &roomHeight)) return;  // no room: nothing is read
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  if (!SpriteDrawable(sprite, "draw_sprite_tiled", false, true) || !DrawBuiltin_Hooks.spriteDrawTiled) return;
  DrawBuiltin_Hooks.spriteDrawTiled(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), 1.0f, 1.0f, roomWidth, roomHeight, kWhite,
                                    GR_GetDrawAlpha());
}

void F_DrawSpriteTiledExt(RValue*, CInstance* self, CInstance*, int32_t c, Args a) {
  float roomWidth = 0, roomHeight = 0;
  // The room is tested before the sprite, so without a room even a missing sprite raises no error.
  if (!RoomSize(&roomWidth, &roomHeight)) return;
  const int32_t sprite = SpriteArg(a, c);
  const float frame = FrameOf(self, Fa(a, c, 1));
  if (!SpriteDrawable(sprite, "draw_sprite_tiled_ext", false, true) || !DrawBuiltin_Hooks.spriteDrawTiled) return;
  // Arguments 4 and 5 replace the fixed scale of 1 in F_DrawSpriteTiled, and 6 and 7 replace its
  // white and current draw alpha.
  DrawBuiltin_Hooks.spriteDrawTiled(sprite, frame, Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), roomWidth,
                                    roomHeight, Ca(a, c, 6), Fa(a, c, 7));
}

// ---- surfaces -------------------------------------------------------------------------------

namespace {

// The surface of argument 0; -1 after raising when it does not exist.
int32_t DrawSurfaceArg(Args a, int32_t argc) {
  // Without arguments the id is -1. An id is returned only when Surface_Exists accepts it, so a
  // result of 0 or more tells the caller that the surface was found.
  const int32_t id = argc > 0 ? int32_t(ZqrGRef(a, 0, BUILTIN_REF_SURFACE, nullptr, true, false)) : -1;
  if (Surface_Exists(id)) return id;
  Error_Raise("Trying to use non-existing surface.");
  return -1;
}

}  // namespace

void F_DrawSurface(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t s = DrawSurfaceArg(a, c);
  // On -1 the error has already been raised, so the surface drawers only have to skip the draw.
  // The remaining arguments are then never read.
  if (s >= 0) Surface_DrawPlain(s, Fa(a, c, 1), Fa(a, c, 2));
}
void F_DrawSurfaceExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    // The colour goes through uint32_t and back, which leaves the same bits as the direct
    // GS_ArgI32 reads in the other surface drawers.
    Surface_DrawExt(s, Fa(a, c, 1), Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), int32_t(Ca(a, c, 6)),
                    Fa(a, c, 7));
  }
}
void F_DrawSurfaceGeneral(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    Surface_DrawGeneral(s, Fa(a, c, 1), Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Fa(a, c, 6), Fa(a, c, 7),
                        Fa(a, c, 8), Fa(a, c, 9), GS_ArgI32(a, c, 10), GS_ArgI32(a, c, 11), GS_ArgI32(a, c, 12),
                        GS_ArgI32(a, c, 13), Fa(a, c, 14));
  }
}
void F_DrawSurfacePart(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    // F_DrawSurfacePartExt calls the same function and takes these last four values, two scales,
    // colour and alpha, from arguments 7 to 10.
    Surface_DrawPart(s, Fa(a, c, 1), Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Fa(a, c, 6), 1.0f, 1.0f,
                     int32_t(kWhite), GR_GetDrawAlpha());
  }
}
void F_DrawSurfacePartExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    Surface_DrawPart(s, Fa(a, c, 1), Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), Fa(a, c, 5), Fa(a, c, 6), Fa(a, c, 7),
                     Fa(a, c, 8), GS_ArgI32(a, c, 9), Fa(a, c, 10));
  }
}
void F_DrawSurfaceStretched(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    Surface_DrawStretched(s, Fa(a, c, 1), Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), int32_t(kWhite), GR_GetDrawAlpha());
  }
}
void F_DrawSurfaceStretchedExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    Surface_DrawStretched(s, Fa(a, c, 1), Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), GS_ArgI32(a, c, 5), Fa(a, c, 6));
  }
}
void F_DrawSurfaceTiled(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  float roomWidth = 0, roomHeight = 0;
  // The surface is looked up only once the room size is known, so a call without a room returns
  // before it can raise.
  if (!RoomSize(&roomWidth, &roomHeight)) return;
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    Surface_DrawTiled(s, Fa(a, c, 1), Fa(a, c, 2), 1.0f, 1.0f, true, true, 0.0f, 0.0f, roomWidth, roomHeight,
                      int32_t(kWhite), GR_GetDrawAlpha());
  }
}
void F_DrawSurfaceTiledExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  float roomWidth = 0, roomHeight = 0;
  if (!RoomSize(&roomWidth, &roomHeight)) return;
  const int32_t s = DrawSurfaceArg(a, c);
  if (s >= 0) {
    // Arguments 3 to 6 give scale, colour and alpha. The two flags, the zero pair and the room
    // size are the same as in F_DrawSurfaceTiled.
    Surface_DrawTiled(s, Fa(a, c, 1), Fa(a, c, 2), Fa(a, c, 3), Fa(a, c, 4), true, true, 0.0f, 0.0f, roomWidth,
                      roomHeight, GS_ArgI32(a, c, 5), Fa(a, c, 6));
  }
}

// ---- text -----------------------------------------------------------------------------------

namespace {

// The test against argc keeps ZqrGS from reading past the arguments that were supplied.
const char* TextArg(Args a, int32_t argc, int32_t n) { return n < argc ? ZqrGS(a, n) : ""; }

}  // namespace

void F_DrawText(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  // The two -1 values stand where F_DrawTextExt passes arguments 3 and 4. Both forms use one hook,
  // so an implementation of it has to accept -1 there.
  if (DrawBuiltin_Hooks.textDraw) DrawBuiltin_Hooks.textDraw(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), -1, -1);
}
void F_DrawTextExt(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (!DrawBuiltin_Hooks.textDraw) return;
  DrawBuiltin_Hooks.textDraw(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), GS_ArgI32(a, c, 3), GS_ArgI32(a, c, 4));
}
void F_DrawTextTransformed(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (!DrawBuiltin_Hooks.textDrawTransformed) return;
  DrawBuiltin_Hooks.textDrawTransformed(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), -1, -1, Fa(a, c, 3), Fa(a, c, 4),
                                        Fa(a, c, 5));
}
void F_DrawTextExtTransformed(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (!DrawBuiltin_Hooks.textDrawTransformed) return;
  // The two integers at 3 and 4 push the transform values to 5 to 7, where F_DrawTextTransformed
  // reads them from 3 to 5.
  DrawBuiltin_Hooks.textDrawTransformed(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), GS_ArgI32(a, c, 3),
                                        GS_ArgI32(a, c, 4), Fa(a, c, 5), Fa(a, c, 6), Fa(a, c, 7));
}
void F_DrawTextColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (!DrawBuiltin_Hooks.textDrawColour) return;
  // The four colours start at argument 3 here and at 5 in the extended form, with the closing
  // float directly after them.
  DrawBuiltin_Hooks.textDrawColour(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), -1, -1, Ca(a, c, 3), Ca(a, c, 4),
                                   Ca(a, c, 5), Ca(a, c, 6), Fa(a, c, 7));
}
void F_DrawTextExtColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (!DrawBuiltin_Hooks.textDrawColour) return;
  DrawBuiltin_Hooks.textDrawColour(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), GS_ArgI32(a, c, 3), GS_ArgI32(a, c, 4),
                                   Ca(a, c, 5), Ca(a, c, 6), Ca(a, c, 7), Ca(a, c, 8), Fa(a, c, 9));
}
void F_DrawTextTransformedColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (!DrawBuiltin_Hooks.textDrawTransformedColour) return;
  DrawBuiltin_Hooks.textDrawTransformedColour(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), -1, -1, Fa(a, c, 3),
                                              Fa(a, c, 4), Fa(a, c, 5), Ca(a, c, 6), Ca(a, c, 7), Ca(a, c, 8),
                                              Ca(a, c, 9), Fa(a, c, 10));
}
void F_DrawTextExtTransformedColour(RValue*, CInstance*, CInstance*, int32_t c, Args a) {
  if (!DrawBuiltin_Hooks.textDrawTransformedColour) return;
  // The longest argument list: integers at 3 and 4, transform at 5 to 7, colours at 8 to 11 and
  // the closing float at 12. The shorter forms leave out a group and move the later ones down, so
  // an index cannot be copied between them.
  DrawBuiltin_Hooks.textDrawTransformedColour(Fa(a, c, 0), Fa(a, c, 1), TextArg(a, c, 2), GS_ArgI32(a, c, 3),
                                              GS_ArgI32(a, c, 4), Fa(a, c, 5), Fa(a, c, 6), Fa(a, c, 7), Ca(a, c, 8),
                                              Ca(a, c, 9), Ca(a, c, 10), Ca(a, c, 11), Fa(a, c, 12));
}

namespace {

// A separation or width limit: clamped to int32 and rounded half away from zero.
int32_t MeasureLimit(Args a, int32_t argc, int32_t n) {
  const double d = GS_ArgR(a, argc, n);
  // NaN has to be caught first: clamp would hand it through, and converting NaN to an integer is
  // undefined.
  if (std::isnan(d)) return 0;
  // Clamping before the cast keeps it in range, so 1e12 becomes 2147483647 rather than undefined
  // behaviour. Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
  return int32_t(std::round(std::clamp(d, -2147483648.0, 2147483647.0)));
}

int32_t MeasureWidth(const char* text, int32_t sep, int32_t width) {
  // Without a hook the size is 0, so the measuring built-ins still store a real result.
  return DrawBuiltin_Hooks.textWidth ? DrawBuiltin_Hooks.textWidth(text, sep, width) : 0;
}
int32_t MeasureHeight(const char* text, int32_t sep, int32_t width) {
  return DrawBuiltin_Hooks.textHeight ? DrawBuiltin_Hooks.textHeight(text, sep, width) : 0;
}

}  // namespace

void F_StringWidth(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  // The plain forms pass -1 for both limits, the same values F_DrawText passes when it draws.
  GS_SetReal(result, MeasureWidth(TextArg(a, c, 0), -1, -1));
}
void F_StringHeight(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  GS_SetReal(result, MeasureHeight(TextArg(a, c, 0), -1, -1));
}
void F_StringWidthExt(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  GS_SetReal(result, MeasureWidth(TextArg(a, c, 0), MeasureLimit(a, c, 1), MeasureLimit(a, c, 2)));
}
void F_StringHeightExt(RValue* result, CInstance*, CInstance*, int32_t c, Args a) {
  GS_SetReal(result, MeasureHeight(TextArg(a, c, 0), MeasureLimit(a, c, 1), MeasureLimit(a, c, 2)));
}
