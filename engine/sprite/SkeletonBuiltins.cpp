// The skeleton built-ins of the "Graphic.." group. Instance built-ins act on the calling instance's animation state
// (raising when called outside an instance, returning their default when the instance's sprite is not skeletal);
// sprite built-ins act on a sprite's skeleton data. They are bound over the group's placeholders after it registers.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/DsList.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/SkeletonSkin.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/RValue.h"

namespace {

using Args = RValue*;

// Reference type that SkeletonSpriteArg hands to ZqrGRef for a sprite argument, so every built-in
// here that takes a sprite reads it under the same type.
constexpr uint32_t kSkeletonRefTypeSprite = 0x1000001;

// The group function that was installed when SkeletonBuiltins_Install ran. SkeletonGraphicGroup
// calls it first, so the rest of the graphic group still registers; it is null until the install.
BuiltinGroupRegister g_graphicBeforeSkeletons = nullptr;

// The calling instance's state, after the instance-context check; null without one.
CSkeletonAnimState* SkeletonSelfState(CInstance* self) {
  // The context check comes first, since it is what raises for a call made outside an instance.
  // After it, a self that is not of the instance kind and an instance without skeletal state both
  // give null, which callers treat as "keep the default result".
  ZqrGInstanceContext(self);
  const ZqrObjectBase* object = Script_Object(self);
  if (!object || object->m_kind != OBJECT_KIND_INSTANCE) return nullptr;
  return self->GetSkeletonInstance();
}

// Unlike SkeletonSelfState this makes no context check, so drawing built-ins can run without an
// instance and simply get null.
CInstance* SkeletonSelfInstance(CInstance* self) {
  const ZqrObjectBase* object = Script_Object(self);
  return object && object->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// A text argument; an absent or empty one is none.
const char* SkeletonNameArg(Args a, int32_t argc, int32_t n) {
  // Callers pass the null on to mean "not given", so a script can write "" for a skin or animation
  // it does not want to name. Use SkeletonTextArg where the callee needs a real string.
  if (n >= argc) return nullptr;
  const char* text = ZqrGS(a, n);
  return text && text[0] ? text : nullptr;
}

// The counterpart of SkeletonNameArg for callees that take a name to look up: absent and null text
// both become "", so the result is never null.
const char* SkeletonTextArg(Args a, int32_t argc, int32_t n) {
  const char* text = n < argc ? ZqrGS(a, n) : nullptr;
  return text ? text : "";
}

// Absent numbers read as 0. Callers that need another default, such as an alpha of 1 or looping
// on, test argc themselves.
float SkeletonFloatArg(Args a, int32_t argc, int32_t n) { return n < argc ? ZqrGF(a, n) : 0.0f; }
int32_t SkeletonIntArg(Args a, int32_t argc, int32_t n) { return n < argc ? ZqrGI32(a, n) : 0; }

// A data-structure index given as a handle or a number.
int32_t SkeletonDsArg(Args a, int32_t argc, int32_t n) {
  // An absent index becomes -1 rather than 0, because 0 could be the index of a real data
  // structure.
  if (n >= argc) return -1;
  if (RValue_Kind(&a[n]) == VALUE_REF) return RValue_RefIndex(&a[n]);
  return ZqrGI32(a, n);
}

const CSprite* SkeletonSpriteArg(Args a, int32_t argc, int32_t n) {
  if (n >= argc) return nullptr;
  return Sprite_Get(static_cast<int32_t>(ZqrGRef(a, n, kSkeletonRefTypeSprite, nullptr, true, false)));
}

// The skeleton data of a sprite argument; raises "<name>: Sprite is not a Skeleton" without one.
const CSkeletonResource* SkeletonSpriteResourceArg(Args a, int32_t argc, const char* name) {
  // Both a missing resource and one without loaded data count as "not a skeleton". The null return
  // still matters after the raise: callers test it before they use the resource.
  const CSkeletonResource* resource = Skeleton_SpriteResource(SkeletonSpriteArg(a, argc, 0));
  if (!resource || !resource->data) {
    Error_Raise("%s: Sprite is not a Skeleton", name);
    return nullptr;
  }
  return resource;
}

CountedArray* SkeletonResultArray(RValue* result, int32_t n) {
  // The old value is released before the fields are overwritten, otherwise whatever it held would
  // leak. With n of 0 the array stays empty, so a caller may only write items below the n it
  // passed.
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  if (n > 0) Array_SetLength(result->arr, n);
  return result->arr;
}

void SkeletonResultString(RValue* result, const char* text) {
  // The old value goes first, so text must not point into the string that result currently holds.
  // Callers may set "" as a default and call again with the real text; the second call frees the
  // first string.
  RValue_Free(result);
  RValue_InitString(result, text ? text : "");
}

// An animation start that does not mix resets the instance's frame.
void SkeletonResetFrame(CInstance* self, CSkeletonAnimState* state) {
  // The instance and the state each keep a frame position, so both are set back to 0 together;
  // resetting one alone would leave them disagreeing about where track 0 is. The wrapped cycles
  // are taken here and their value dropped, so that cycles of the old animation are not left for
  // the new one.
  self->m_imageIndex = 0.0f;
  self->TakeWrappedImageCycles();
  state->SetTrackFrame(0, 0.0f);
}

// ---- animations and tracks ----------------------------------------------------------------------------------------

void F_SkeletonAnimationSet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const bool loop = argc > 1 ? ZqrGB(a, 1) : true;
  // Starting an animation is given the instance and may run its event scripts, which can drop this
  // state. The scope keeps the memory alive until SkeletonResetFrame below has finished with it,
  // and frees it on leaving if it was dropped.
  CSkeletonAnimState::UseScope use(state);
  // False means the animation started at once or was not found; in both cases the frame goes back
  // to 0. True means it is mixing in, and the frame position is left alone.
  if (!state->SetAnimation(SkeletonTextArg(a, argc, 0), loop, self)) SkeletonResetFrame(self, state);
  RValue_SetReal(result, 1);
}

void F_SkeletonAnimationSetExt(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const int32_t track = SkeletonIntArg(a, argc, 1);
  const bool loop = argc > 2 ? ZqrGB(a, 2) : true;
  // The order of the test matters: the animation is set on whichever track was asked for, and only
  // then is the track compared. The instance's own image index follows track 0, so a start on
  // track 2, say, must not rewind it.
  if (!state->SetTrackAnimation(SkeletonTextArg(a, argc, 0), track, loop, self) && track == 0)
    SkeletonResetFrame(self, state);
  RValue_SetReal(result, 1);
}

void F_SkeletonAnimationGet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  // The string default is set before the state is looked up, so a caller without skeletal state
  // still gets text and not a number.
  SkeletonResultString(result, "");
  CSkeletonAnimState* state = SkeletonSelfState(self);
  // One body serves two table entries: skeleton_animation_get passes no argument and reads track
  // 0, while skeleton_animation_get_ext passes the track.
  if (state) SkeletonResultString(result, state->GetTrackAnimationName(argc == 1 ? ZqrGI32(a, 0) : 0));
}

void F_SkeletonAnimationClear(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  // Only the track is a required argument in the table. Left out, the reset flag is false and the
  // mix duration is 0.
  state->ClearTrack(SkeletonIntArg(a, argc, 0), argc > 1 ? ZqrGB(a, 1) : false, SkeletonFloatArg(a, argc, 2));
}

void F_SkeletonAnimationMix(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  state->SetMix(SkeletonTextArg(a, argc, 0), SkeletonTextArg(a, argc, 1), SkeletonFloatArg(a, argc, 2));
  RValue_SetReal(result, 1);
}

void F_SkeletonAnimationGetFrame(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  // SyncToInstance can run a pose update and with it event scripts that drop the state, so the
  // scope must be open before the sync and last until the frame has been read.
  CSkeletonAnimState::UseScope use(state);
  // Brings the state up to the instance's current frame first; without it the answer would be the
  // position of the last pose update.
  state->SyncToInstance(self);
  RValue_SetReal(result, state->GetTrackFrame(SkeletonIntArg(a, argc, 0)));
}

void F_SkeletonAnimationSetFrame(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) state->SetTrackFrame(SkeletonIntArg(a, argc, 0), SkeletonFloatArg(a, argc, 1));
}

void F_SkeletonAnimationGetPosition(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const int32_t track = SkeletonIntArg(a, argc, 0);
  CSkeletonAnimState::UseScope use(state);
  state->SyncToInstance(self);
  // Both numbers are cut to whole frames, so the position moves in steps of one frame. At frame
  // 15.7 of 30 the result is 15 / 30 = 0.5, and at frame 29.9 it is 29 / 30, just under 1.
  const int32_t frame = Script_TruncateToInt32(state->GetTrackFrame(track));
  const int32_t count = Script_TruncateToInt32(state->GetTrackFrameCount(nullptr, track));
  // An animation without whole frames has no position; this guards the division and leaves the -1
  // set at the start.
  if (count == 0) return;
  // The cast makes this a floating-point division. Two integers would give 0 for every frame below
  // count.
  const double position = static_cast<double>(frame) / count;
  RValue_SetReal(result, position < 0.0 ? 0.0 : (position > 1.0 ? 1.0 : position));
}

void F_SkeletonAnimationSetPosition(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const int32_t track = SkeletonIntArg(a, argc, 0);
  const double position = argc > 1 ? ZqrGR(a, 1) : 0.0;
  // Keeps the part after the decimal point, so positions wrap around instead of clamping: 1.25
  // gives 0.25, and exactly 1.0 gives 0, the first frame. Infinity and NaN have no usable fraction
  // and become 0.
  double fraction = std::isfinite(position) ? position - std::trunc(position) : 0.0;
  // trunc rounds towards zero, so a negative position leaves a negative fraction. Adding 1 counts
  // back from the end: -0.25 becomes 0.75, which is frame 22 of 30.
  if (fraction < 0.0) fraction += 1.0;
  // The count is asked for with the same arguments as in F_SkeletonAnimationGetPosition. Keep the
  // two alike, or a position that was set will not read back: 0.5 of 30 frames sets frame 15,
  // which reads as 15 / 30.
  const int32_t count = Script_TruncateToInt32(state->GetTrackFrameCount(nullptr, track));
  if (count <= 0) return;
  int32_t frame = Script_TruncateToInt32(count * fraction);
  if (frame < 0) frame = 0;
  // Needed although the fraction should be below 1: a tiny negative position plus 1 rounds to
  // exactly 1.0, which would give frame == count, one past the last frame.
  if (frame > count - 1) frame = count - 1;
  state->SetTrackFrame(track, static_cast<float>(frame));
}

void F_SkeletonAnimationIsFinished(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetBool(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  CSkeletonAnimState::UseScope use(state);
  // Whether a track has finished depends on its current time, so the state is synced first, under
  // the scope, as in F_SkeletonAnimationGetFrame. IsTrackLooping needs no such step and is asked
  // directly.
  state->SyncToInstance(self);
  RValue_SetBool(result, state->IsTrackFinished(SkeletonIntArg(a, argc, 0)));
}

void F_SkeletonAnimationIsLooping(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetBool(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) RValue_SetBool(result, state->IsTrackLooping(SkeletonIntArg(a, argc, 0)));
}

void F_SkeletonAnimationGetDuration(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) RValue_SetReal(result, state->GetAnimationDuration(SkeletonTextArg(a, argc, 0)));
}

void F_SkeletonAnimationGetFrames(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) RValue_SetReal(result, state->GetAnimationFrames(SkeletonTextArg(a, argc, 0)));
}

void F_SkeletonAnimationGetEventFrames(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  CSkeletonAnimState* state = SkeletonSelfState(self);
  // Collected in a local vector first, because the result array is sized once from the number of
  // frames found.
  std::vector<float> frames;
  if (!state || !state->GetEventFrames(SkeletonTextArg(a, argc, 0), SkeletonTextArg(a, argc, 1), &frames)) {
    // Scripts always get an array back. One holding the single value -1 means there is no skeletal
    // state or GetEventFrames found nothing, so a script should test the first element before
    // using it as a frame.
    RValue_InitReal(&SkeletonResultArray(result, 1)->items[0], -1.0);
    return;
  }
  CountedArray* array = SkeletonResultArray(result, static_cast<int32_t>(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) RValue_InitReal(&array->items[i], frames[i]);
}

// ---- sprite lists -----------------------------------------------------------------------------------------------

void SkeletonListBuiltin(RValue* result, int32_t argc, Args a, const char* name, SkeletonNameKind kind) {
  RValue_SetReal(result, -1);
  // The sprite is checked before the list, so with both arguments bad the sprite error is the one
  // raised. The name is passed in only so that the error can say which built-in failed.
  const CSkeletonResource* resource = SkeletonSpriteResourceArg(a, argc, name);
  if (!resource) return;
  const int32_t list = SkeletonDsArg(a, argc, 1);
  DsList_Get(list);  // raises for a missing list
  resource->ListNames(list, kind);
}

void F_SkeletonAnimationList(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  SkeletonListBuiltin(r, argc, a, "skeleton_animation_list", SkeletonNameKind::Animations);
}
void F_SkeletonSkinList(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  SkeletonListBuiltin(r, argc, a, "skeleton_skin_list", SkeletonNameKind::Skins);
}
void F_SkeletonBoneList(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  SkeletonListBuiltin(r, argc, a, "skeleton_bone_list", SkeletonNameKind::Bones);
}
void F_SkeletonSlotList(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  SkeletonListBuiltin(r, argc, a, "skeleton_slot_list", SkeletonNameKind::Slots);
}

void F_SkeletonSlotData(RValue* result, CInstance*, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  const CSkeletonResource* resource = SkeletonSpriteResourceArg(a, argc, "skeleton_slot_map");
  if (!resource) return;
  const int32_t list = SkeletonDsArg(a, argc, 1);
  DsList_Get(list);
  resource->GetSlotData(list);
  RValue_SetReal(result, 1);
}

void F_SkeletonSlotDataInstance(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const int32_t list = SkeletonDsArg(a, argc, 0);
  // Called for its check alone: a missing list raises here, before the state starts to fill it.
  DsList_Get(list);
  state->GetSlotDataInstance(list);
  RValue_SetReal(result, 1);
}

// ---- attachments and skins ------------------------------------------------------------------------------------

void SkeletonAttachmentBuiltin(RValue* result, CInstance* self, int32_t argc, Args a, bool coloured, bool replace) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const char* name = SkeletonTextArg(a, argc, 0);
  const CSprite* sprite = SkeletonSpriteArg(a, argc, 1);
  const int32_t frame = SkeletonIntArg(a, argc, 2);
  // A missing sprite or a negative frame ends the call quietly with -1; only a sprite of the wrong
  // kind, tested next, prints a message. The kind can be read only once the sprite is known to
  // exist.
  if (!sprite || frame < 0) return;
  if (sprite->kind != SPRITE_BITMAP) {
    Platform_ConsolePrintf(PlatformConsole::Error,
                           "ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                           sprite->name ? sprite->name : "");
    return;
  }
  // The plain variants end at argument 7, so colour and alpha are read from arguments 8 and 9 only
  // for the coloured ones; otherwise the attachment is white and opaque. The mask keeps the low 24
  // bits, so anything in the top byte is ignored and transparency comes from alpha alone.
  const uint32_t colour = coloured ? ZqrGU32(a, 8) & 0xFFFFFF : 0xFFFFFF;
  const float alpha = coloured ? SkeletonFloatArg(a, argc, 9) : 1.0f;
  // Arguments 3 to 7 are x origin, y origin, x scale, y scale and rotation, in that order. A name
  // already taken raises inside the state unless replace is set, and a sprite without frames makes
  // nothing; the result becomes 1 only when an attachment was made.
  if (state->AddSpriteAttachment(name, sprite, frame, SkeletonFloatArg(a, argc, 3), SkeletonFloatArg(a, argc, 4),
                                 SkeletonFloatArg(a, argc, 5), SkeletonFloatArg(a, argc, 6),
                                 SkeletonFloatArg(a, argc, 7), colour, alpha, replace))
    RValue_SetReal(result, 1);
}

void F_SkeletonAttachmentCreate(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonAttachmentBuiltin(r, self, argc, a, false, false);
}
void F_SkeletonAttachmentCreateColour(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonAttachmentBuiltin(r, self, argc, a, true, false);
}
void F_SkeletonAttachmentReplace(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonAttachmentBuiltin(r, self, argc, a, false, true);
}
void F_SkeletonAttachmentReplaceColour(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonAttachmentBuiltin(r, self, argc, a, true, true);
}

void F_SkeletonAttachmentDestroy(RValue*, CInstance* self, CInstance*, int32_t argc, Args a) {
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const char* name = SkeletonTextArg(a, argc, 0);
  // An unknown name is not a script error: it only leaves a debug line, so destroying twice does
  // not stop the script.
  if (!state->DestroyAttachment(name))
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n", name);
}

void F_SkeletonAttachmentExists(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  CSkeletonAnimState* state = SkeletonSelfState(self);
  // Asks with no slot and for custom attachments only, so the skeleton's own attachments are not
  // reported here. F_SkeletonAttachmentSet asks the wider question for one slot.
  if (state) RValue_SetBool(result, state->AttachmentExists(nullptr, SkeletonTextArg(a, argc, 0), true));
}

void F_SkeletonAttachmentGet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonResultString(result, "");
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) SkeletonResultString(result, state->GetSlotAttachment(SkeletonTextArg(a, argc, 0)));
}

void F_SkeletonAttachmentSet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const char* slot = SkeletonTextArg(a, argc, 0);
  if (argc < 2) return;
  // The kind of the second argument picks one of three paths: a string names an attachment, the
  // number -1 empties the slot, and anything else is read as a sprite.
  const uint32_t kind = RValue_Kind(&a[1]);
  if (kind == VALUE_STRING) {
    state->SetSlotAttachment(slot, RValue_StringText(&a[1]), false);
  } else if ((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && ZqrGR(a, 1) == -1.0) {
    // Null is what empties the slot. The numeric kinds are tested before the value is read, so a
    // sprite reference never gets compared with -1 and goes on to the sprite path.
    state->SetSlotAttachment(slot, nullptr, false);
  } else {
    const CSprite* sprite = SkeletonSpriteArg(a, argc, 1);
    // The attachment is stored and found under the sprite's name, so a sprite without a name
    // cannot be used.
    if (!sprite || !sprite->name) return;
    // Created on first use and reused afterwards. Adding without replace raises for a taken name,
    // so dropping this test would make the second call with the same sprite fail.
    if (!state->AttachmentExists(slot, sprite->name, false)) {
      // Frame 0 with the sprite's own origin, scale 1, no rotation, white and opaque: the sprite
      // as it stands.
      state->AddSpriteAttachment(sprite->name, sprite, 0, static_cast<float>(sprite->xOrigin),
                                 static_cast<float>(sprite->yOrigin), 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f, false);
    }
    state->SetSlotAttachment(slot, sprite->name, false);
  }
  RValue_SetReal(result, 1);
}

void F_SkeletonSkinCreate(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  CSkeletonAnimState* state = SkeletonSelfState(self);
  // The skins are looked up in this state's skeleton data, so without it there is nothing to build
  // from, and result is left as it came in.
  if (!state || !state->data || argc < 2) return;
  if (RValue_Kind(&a[1]) != VALUE_ARRAY) {
    Error_Raise("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_KindName(&a[1]));
    return;
  }
  // Held until the struct takes it: a raised element error must not leak it.
  std::unique_ptr<SkelSkin, void (*)(SkelSkin*)> skin(Skel_Skin_Create(SkeletonTextArg(a, argc, 0)),
                                                      &Skel_Skin_Dispose);
  if (!skin) return;
  const CountedArray* names = a[1].arr;
  for (int32_t i = 0; names && i < names->length; ++i) {
    const RValue* item = &names->items[i];
    const char* text = RValue_StringText(item);
    // Only strings have text. For any other element the error names its zero-based index, and the
    // continue keeps a null name from reaching the lookup below.
    if (!text) {
      Error_Raise("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                  RValue_KindName(item));
      continue;
    }
    // Skins are added in array order onto the new skin. An unknown name is only logged and
    // skipped, so the result may hold fewer skins than were listed, or none.
    if (const SkelSkin* found = Skel_SkeletonData_FindSkin(state->data, text)) {
      Skel_Skin_AddSkin(skin.get(), found);
    } else {
      Platform_ConsolePrintf(PlatformConsole::Debug, "Skin %s not found in skeleton\n", text);
    }
  }
  RValue_Free(result);
  // release() hands the skin to the new object, so the unique_ptr no longer disposes of it; from
  // here the script object decides how long it lives.
  RValue_InitObject(result, new CSkeletonSkin(skin.release(), true));
}

void F_SkeletonSkinSet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state || argc < 1) return;
  // An object is tried first as a script-made skin. An object that is not one falls through to
  // SetSkin and is read as a name like any other argument.
  if (RValue_Kind(&a[0]) == VALUE_OBJECT) {
    if (CSkeletonSkin* skin = SkeletonSkin_FromObject(a[0].obj)) {
      state->SetSkinObject(skin);
      return;
    }
  }
  // An empty name arrives as null, so passing "" and passing no name have the same effect.
  state->SetSkin(SkeletonNameArg(a, argc, 0));
  RValue_SetReal(result, 1);
}

void F_SkeletonSkinGet(RValue* result, CInstance* self, CInstance*, int32_t, Args) {
  SkeletonResultString(result, "");
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) SkeletonResultString(result, state->GetSkinName());
}

// ---- slots, bones and bounds -------------------------------------------------------------------------------------

void F_SkeletonSlotColourGet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) RValue_SetReal(result, state->GetSlotColour(SkeletonTextArg(a, argc, 0)));
}

void F_SkeletonSlotColourSet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const char* slot = SkeletonTextArg(a, argc, 0);
  // Colour and alpha are both written on each call. Leaving alpha out makes the slot opaque; it
  // does not keep the alpha the slot had.
  state->SetSlotColour(slot, argc > 1 ? ZqrGU32(a, 1) : 0xFFFFFF);
  state->SetSlotAlpha(slot, argc > 2 ? ZqrGF(a, 2) : 1.0f);
  RValue_SetReal(result, 1);
}

void F_SkeletonSlotAlphaGet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) RValue_SetReal(result, state->GetSlotAlpha(SkeletonTextArg(a, argc, 0)));
}

void F_SkeletonFindSlot(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  // The empty array is set before any test, so each early return below hands back an array. The
  // slots found are delivered through the list in argument 2.
  SkeletonResultArray(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  CSkeletonResource* resource = Skeleton_SpriteResource(Sprite_Get(self->m_spriteIndex));
  const int32_t list = SkeletonDsArg(a, argc, 2);
  // Tests for the list instead of calling DsList_Get, so a missing list ends the call with the
  // empty array.
  if (!resource || !DsList_Find(list)) return;
  float frame = self->GetImageIndex();
  const float count = state->GetTrackFrameCount(Sprite_Get(self->m_spriteIndex), 0);
  // The image index may lie outside the animation, so it is wrapped to the frame count before
  // posing. A count of 0 gives nothing to wrap by, and the raw index is used.
  if (count > 0.0f) frame = Float_WrapPositive(frame, count);
  // Arguments 0 and 1 are the point. The skeleton is tested at the instance's own position, scale
  // and angle, so the point must be in the same coordinates as the instance.
  resource->FindSlotsAtPoint(self, nullptr, nullptr, frame, self->m_x, self->m_y, self->m_imageXScale,
                             self->m_imageYScale, self->m_imageAngle, SkeletonFloatArg(a, argc, 0),
                             SkeletonFloatArg(a, argc, 1), list);
}

void SkeletonBoneBuiltin(RValue* result, CInstance* self, int32_t argc, Args a, int32_t which) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  const char* bone = SkeletonTextArg(a, argc, 0);
  const int32_t map = SkeletonDsArg(a, argc, 1);
  bool done = false;
  // 0 and 1 get and set the bone's data, 2 and 3 get and set its state. Only the state pair needs
  // the instance; the numbers must match those passed by the four wrappers below.
  switch (which) {
    case 0:
      done = state->GetBoneData(bone, map);
      break;
    case 1:
      done = state->SetBoneData(bone, map);
      break;
    case 2:
      done = state->GetBoneState(self, bone, map);
      break;
    default:
      done = state->SetBoneState(self, bone, map);
      break;
  }
  // Three outcomes reach the script: -1 without skeletal state, 0 when the operation reports
  // failure, 1 when it worked.
  RValue_SetReal(result, done ? 1 : 0);
}

void F_SkeletonBoneDataGet(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonBoneBuiltin(r, self, argc, a, 0);
}
void F_SkeletonBoneDataSet(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonBoneBuiltin(r, self, argc, a, 1);
}
void F_SkeletonBoneStateGet(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonBoneBuiltin(r, self, argc, a, 2);
}
void F_SkeletonBoneStateSet(RValue* r, CInstance* self, CInstance*, int32_t argc, Args a) {
  SkeletonBoneBuiltin(r, self, argc, a, 3);
}

void F_SkeletonGetNumBounds(RValue* result, CInstance* self, CInstance*, int32_t, Args) {
  RValue_SetReal(result, 0);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (state) RValue_SetReal(result, state->GetNumBounds());
}

void F_SkeletonGetBounds(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  CSkeletonAnimState* state = SkeletonSelfState(self);
  std::string name;
  int32_t count = 0;
  std::vector<float> vertices;
  if (!state || !state->GetBounds(SkeletonIntArg(a, argc, 0), &name, &count, &vertices)) {
    // Same layout as a real answer with no coordinates: element 0 is the count and element 1 the
    // name. Scripts can read both without checking the length first.
    CountedArray* empty = SkeletonResultArray(result, 2);
    RValue_InitReal(&empty->items[0], 0);
    RValue_AssignString(&empty->items[1], "");
    return;
  }
  // Count and name come first, then the coordinates from element 2 on. With 8 floats the array is
  // 10 long and they fill elements 2 to 9.
  CountedArray* array = SkeletonResultArray(result, 2 + static_cast<int32_t>(vertices.size()));
  RValue_InitReal(&array->items[0], count);
  RValue_AssignString(&array->items[1], name.c_str());
  for (size_t i = 0; i < vertices.size(); ++i) RValue_InitReal(&array->items[2 + i], vertices[i]);
}

void F_SkeletonGetMinMax(RValue* result, CInstance* self, CInstance*, int32_t, Args) {
  CSkeletonAnimState* state = SkeletonSelfState(self);
  float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Without a state the box is still all zeros from its initialiser. With a state but no polygon
  // it is zeroed again, so nothing GetMinMax may have written before failing gets out.
  if (state && !state->GetMinMax(box)) box[0] = box[1] = box[2] = box[3] = 0.0f;
  CountedArray* array = SkeletonResultArray(result, 4);
  for (int32_t i = 0; i < 4; ++i) RValue_InitReal(&array->items[i], box[i]);
}

void F_SkeletonCollisionDrawSet(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  CSkeletonAnimState* state = SkeletonSelfState(self);
  if (!state) return;
  state->drawCollision = argc > 0 && ZqrGB(a, 0);
  RValue_SetReal(result, 1);
}

// ---- drawing ------------------------------------------------------------------------------------------------------

void F_DrawSkeleton(RValue* result, CInstance* self, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  const CSprite* sprite = SkeletonSpriteArg(a, argc, 0);
  CSkeletonResource* resource = Skeleton_SpriteResource(sprite);
  if (!resource) return;
  CInstance* instance = SkeletonSelfInstance(self);
  // The caller's instance is passed on only while it wears the very sprite being drawn. Its
  // animation state belongs to its current sprite, so it would not fit another skeleton.
  if (instance && Sprite_Get(instance->m_spriteIndex) != sprite) instance = nullptr;
  // Arguments 1 and 2 are names that may be left empty. The colour is read as signed and then
  // cast, so -1 becomes 0xFFFFFFFF and masks to white.
  resource->DrawSkeleton(SkeletonNameArg(a, argc, 1), SkeletonNameArg(a, argc, 2), SkeletonFloatArg(a, argc, 3),
                         SkeletonFloatArg(a, argc, 4), SkeletonFloatArg(a, argc, 5), SkeletonFloatArg(a, argc, 6),
                         SkeletonFloatArg(a, argc, 7), SkeletonFloatArg(a, argc, 8),
                         static_cast<uint32_t>(SkeletonIntArg(a, argc, 9)) & 0xFFFFFF, SkeletonFloatArg(a, argc, 10),
                         instance, sprite);
}

void F_DrawSkeletonTime(RValue* result, CInstance*, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  // Neither the caller nor its sprite is passed on, so the calling instance's own animation state
  // plays no part in this drawing.
  CSkeletonResource* resource = Skeleton_SpriteResource(SkeletonSpriteArg(a, argc, 0));
  if (!resource) return;
  resource->DrawSkeletonTime(SkeletonNameArg(a, argc, 1), SkeletonNameArg(a, argc, 2), SkeletonFloatArg(a, argc, 3),
                             SkeletonFloatArg(a, argc, 4), SkeletonFloatArg(a, argc, 5), SkeletonFloatArg(a, argc, 6),
                             SkeletonFloatArg(a, argc, 7), SkeletonFloatArg(a, argc, 8),
                             static_cast<uint32_t>(SkeletonIntArg(a, argc, 9)) & 0xFFFFFF,
                             SkeletonFloatArg(a, argc, 10));
}

void F_DrawSkeletonCollision(RValue* result, CInstance*, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  const CSprite* sprite = SkeletonSpriteArg(a, argc, 0);
  CSkeletonResource* resource = Skeleton_SpriteResource(sprite);
  if (!resource) return;
  // Only one name is taken here, not two, so the numbers start at argument 2 and each sits one
  // place earlier than in draw_skeleton.
  resource->DrawSkeletonCollision(
      SkeletonNameArg(a, argc, 1), SkeletonFloatArg(a, argc, 2), SkeletonFloatArg(a, argc, 3),
      SkeletonFloatArg(a, argc, 4), SkeletonFloatArg(a, argc, 5), SkeletonFloatArg(a, argc, 6),
      SkeletonFloatArg(a, argc, 7), static_cast<uint32_t>(SkeletonIntArg(a, argc, 8)), sprite);
}

void F_DrawSkeletonInstance(RValue* result, CInstance*, CInstance*, int32_t argc, Args a) {
  RValue_SetReal(result, -1);
  const int32_t id = SkeletonIntArg(a, argc, 0);
  CInstance* target = InstanceIdMap_Find(id);
  if (!target) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "skeleton_draw_instance: could not find specified instance %d\n",
                           id);
    return;
  }
  // The skeleton comes from the target's sprite and the playback state from the target itself;
  // both are needed. The calling instance is not consulted.
  CSkeletonResource* resource = Skeleton_SpriteResource(Sprite_Get(target->m_spriteIndex));
  if (!resource) return;
  CSkeletonAnimState* source = target->GetSkeletonInstance();
  if (!source) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
    return;
  }
  resource->DrawSkeletonInstance(
      source, SkeletonNameArg(a, argc, 1), SkeletonNameArg(a, argc, 2), SkeletonFloatArg(a, argc, 3),
      SkeletonFloatArg(a, argc, 4), SkeletonFloatArg(a, argc, 5), SkeletonFloatArg(a, argc, 6),
      SkeletonFloatArg(a, argc, 7), SkeletonFloatArg(a, argc, 8),
      static_cast<uint32_t>(SkeletonIntArg(a, argc, 9)) & 0xFFFFFF, SkeletonFloatArg(a, argc, 10));
}

// Both spellings, colour and color, share one body, so a change reaches both. The loops that bind
// this table use only the name and the function; the argument count is not passed to
// BuiltinFunction_Replace.
const BuiltinListEntry kSkeletonBuiltins[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1},
    {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1},
    {"skeleton_skin_set", F_SkeletonSkinSet, 2},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2},
    {"skeleton_skin_create", F_SkeletonSkinCreate, 2},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8},
    {"skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10},
    {"skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10},
    {"skeleton_attachment_replace", F_SkeletonAttachmentReplace, 8},
    {"skeleton_attachment_replace_colour", F_SkeletonAttachmentReplaceColour, 10},
    {"skeleton_attachment_replace_color", F_SkeletonAttachmentReplaceColour, 10},
    {"skeleton_attachment_destroy", F_SkeletonAttachmentDestroy, 1},
    {"skeleton_attachment_exists", F_SkeletonAttachmentExists, 1},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1},
    {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2},
    {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2},
    {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2},
    {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2},
    {"draw_skeleton", F_DrawSkeleton, 11},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 4},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
    {"skeleton_animation_list", F_SkeletonAnimationList, 2},
    {"skeleton_skin_list", F_SkeletonSkinList, 2},
    {"skeleton_bone_list", F_SkeletonBoneList, 2},
    {"skeleton_slot_list", F_SkeletonSlotList, 2},
    {"skeleton_slot_data", F_SkeletonSlotData, 2},
    {"skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1},
    {"skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3},
    {"skeleton_slot_color_set", F_SkeletonSlotColourSet, 3},
    {"skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1},
    {"skeleton_slot_color_get", F_SkeletonSlotColourGet, 1},
    {"skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1},
    {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1},
    {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2},
    {"skeleton_animation_is_looping", F_SkeletonAnimationIsLooping, 1},
    {"skeleton_animation_is_finished", F_SkeletonAnimationIsFinished, 1},
    {"skeleton_animation_get_position", F_SkeletonAnimationGetPosition, 1},
    {"skeleton_animation_set_position", F_SkeletonAnimationSetPosition, 2},
    {"skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2},
    {"skeleton_get_minmax", F_SkeletonGetMinMax, 0},
    {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0},
    {"skeleton_get_bounds", F_SkeletonGetBounds, 1},
    {"skeleton_find_slot", F_SkeletonFindSlot, 3},
};

// The graphic group as registered before, then the skeleton bodies over its placeholders.
void SkeletonGraphicGroup() {
  // The earlier group must run first: it registers the placeholders, and names not yet in the
  // table are skipped below, so in the other order the skeleton functions would not be bound.
  if (g_graphicBeforeSkeletons) g_graphicBeforeSkeletons();
  for (const BuiltinListEntry& e : kSkeletonBuiltins)
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
}

}  // namespace

void SkeletonBuiltins_Install() {
  // Makes a second install harmless. Without this test the group would be stored as its own
  // predecessor and call itself without end when it registers.
  if (BuiltinGroup_Installed(BUILTIN_GROUP_GRAPHIC) == &SkeletonGraphicGroup) return;
  g_graphicBeforeSkeletons = BuiltinGroup_Install(BUILTIN_GROUP_GRAPHIC, &SkeletonGraphicGroup);
}

void SkeletonBuiltins_Bind() {
  // Only replaces functions and does not run the graphic group again, so it suits a table that is
  // already registered. Names absent from that table are skipped, not added.
  for (const BuiltinListEntry& e : kSkeletonBuiltins)
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
}
