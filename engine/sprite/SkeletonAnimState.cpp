// Animation states of skeletal sprites: building and copying them, choosing animations on tracks, turning the
// engine's frame index into animation time (forwards, backwards and across the loop), the track and animation
// queries, the animation events raised into scripts, skins and custom attachments.
#include "engine/sprite/SkeletonAnimState.h"

#include <cmath>
#include <cstring>

#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/object/EventDispatch.h"
#include "engine/platform/Console.h"
#include "engine/run/FrameLoop.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/SkeletonSkin.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/ValueOps.h"

namespace {

// Index of the map that describes the animation event now being handed to a script, or -1 while
// none is. Skeleton_OnAnimationEvent sets it around the script call and puts the earlier value
// back, so an event raised inside another one's handler does not lose the outer map.
int32_t g_skeletonEventData = -1;

constexpr float kSkeletonPi = 3.1415927f;

// Returns null for a missing state and for a track outside 0 to tracksCount - 1. A track in range
// can also hold no entry, so callers have to test the result in either case.
const SkelTrackEntry* SkeletonTrack(const SkelAnimationState* state, int32_t track) {
  if (!state || track < 0 || track >= state->tracksCount) return nullptr;
  return state->tracks[track];
}

// Frame count of track 0 at a playback rate; 0 without an entry or animation.
double SkeletonTrackZeroFrames(const SkelAnimationState* state, double framesPerSecond) {
  const SkelTrackEntry* entry = SkeletonTrack(state, 0);
  if (!entry || !entry->animation) return 0.0;
  return static_cast<double>(entry->animation->duration) * framesPerSecond;
}

// Frees what AddCustomAttachment built for one attachment. The texture records come from new
// there, so they are deleted here and unhooked from their pages before the atlas goes. No slot may
// still show the attachment: callers redirect the slots first, or dispose the whole skeleton
// before calling this.
void SkeletonDisposeCustom(CSkeletonAnimState::CustomAttachment& custom) {
  if (custom.atlas) {
    for (SkelAtlasPage* page = custom.atlas->pages; page; page = page->next) {
      delete static_cast<SkeletonTextureRecord*>(page->rendererObject);
      page->rendererObject = nullptr;
    }
    Skel_Atlas_Dispose(custom.atlas);
  }
  Skel_Attachment_Dispose(custom.attachment);
  custom = {nullptr, nullptr};
}

}  // namespace

// ---- units ------------------------------------------------------------------------------------------------------

int32_t Skeleton_GameFramesPerSecond() {
  const double fps = GameClock_GetFPS(GameClock_Main());
  // Written as a negated test so that a NaN rate also gives 0. The result is cut down, not rounded
  // (59.94 gives 59, 0.5 gives 0), so callers that divide by it check for 0 first. The upper clamp
  // keeps the conversion to int32_t defined.
  if (!(fps > 0.0)) return 0;
  return fps >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(fps);
}

// The rate that turns engine frames into seconds of animation. With speedType 1, or without a
// sprite, a frame is one step of the game clock; otherwise playbackSpeed is itself the frames per
// second.
double Skeleton_SpriteFramesPerSecond(const CSprite* sprite) {
  if (sprite && sprite->speedType != 1) return sprite->playbackSpeed;
  return GameClock_GetFPS(GameClock_Main());
}

int32_t Skeleton_EventDataIndex() { return g_skeletonEventData; }

// ---- lifetime ---------------------------------------------------------------------------------------------------

void CSkeletonAnimState::Init(const CSkeletonResource* resource) {
  // Releasing first lets one object be initialised repeatedly. A null resource, or one without
  // data, leaves it empty, a state the other methods meet by testing their pointers.
  Release();
  if (resource && resource->data) InitFromData(resource->data);
}

// Builds the runtime objects in order of dependence: skeleton, mix table, animation state, bounds.
// It releases nothing itself, so the object must be empty on entry, as Init and InitCopy ensure.
// If a creation fails it returns with the later pointers still null, and Release copes with such a
// half-built object. The null names passed below select the first animation and the default skin.
void CSkeletonAnimState::InitFromData(SkelSkeletonData* skeletonData) {
  data = skeletonData;
  skeleton = Skel_Skeleton_Create(data);
  if (!skeleton) return;
  stateData = Skel_AnimationStateData_Create(skeleton->data);
  if (!stateData) return;
  state = Skel_AnimationState_Create(stateData);
  if (!state) return;
  state->rendererObject = this;
  state->listener = &Skeleton_OnAnimationEvent;
  if (data->animationsCount > 0) SetAnimation(nullptr, true, nullptr);
  SetSkin(nullptr);
  bounds = Skel_SkeletonBounds_Create();
}

// The order matters. The shared skin is given up while the skeleton still exists, because
// DropSkinObject has to detach it there. The animation state goes before the mix table it was
// created from, and the custom attachments go after the skeleton, whose slots may point at them.
// The fields are then reset so that InitFromData can run again.
void CSkeletonAnimState::Release() {
  DropSkinObject();
  if (state) Skel_AnimationState_Dispose(state);
  if (stateData) Skel_AnimationStateData_Dispose(stateData);
  if (skeleton) Skel_Skeleton_Dispose(skeleton);
  if (bounds) Skel_SkeletonBounds_Dispose(bounds);
  for (CustomAttachment& custom : customAttachments) SkeletonDisposeCustom(custom);
  customAttachments.clear();
  state = nullptr;
  stateData = nullptr;
  skeleton = nullptr;
  bounds = nullptr;
  currentAnimation = nullptr;
  data = nullptr;
  framePosition = 0.0f;
  stepDirection = 0;
  drawCollision = false;
  poseDirty = false;
  rotation = 0.0f;
}

// While m_updating is above 0 the object is in use further up the call stack, for instance when a
// script run by UpdatePose asks for its deletion. It is then only marked, and m_deletePending also
// stops UpdatePose from raising its event on a doomed state.
void CSkeletonAnimState::Delete(CSkeletonAnimState* victim) {
  if (!victim) return;
  if (victim->m_updating > 0) {
    victim->m_deletePending = true;
    return;
  }
  delete victim;
}

// Detaches the skin from the skeleton before giving up the reference, since Drop may end the
// skin's life and the skeleton would keep a dangling pointer. Afterwards the skeleton wears no
// skin until a caller sets one.
void CSkeletonAnimState::DropSkinObject() {
  if (!skinObject) return;
  if (skeleton) Skel_Skeleton_SetSkin(skeleton, nullptr);
  CSkeletonSkin* held = skinObject;
  skinObject = nullptr;
  held->Drop();
}

// Overwrites skinObject without dropping what was there, so callers must have run DropSkinObject
// first or a reference would leak. It does not touch the skeleton; the caller puts the skin on.
void CSkeletonAnimState::HoldSkinObject(CSkeletonSkin* skin) {
  skin->Hold();
  skinObject = skin;
}

// Rebuilds the source's visible state on fresh runtime objects; only the skeleton data and a held
// skin object are shared. The steps depend on each other: the skin comes before the slots, which
// are looked up in it, and the custom attachments also come before the slots, which may show them.
// The source must be another object, because Release runs before it is read.
void CSkeletonAnimState::InitCopy(const CSkeletonAnimState* source) {
  Release();
  if (!source || !source->data) return;
  InitFromData(source->data);
  // Track 0's animation, looping, as a start without an instance.
  const SkelTrackEntry* sourceEntry = SkeletonTrack(source->state, 0);
  if (sourceEntry && sourceEntry->animation && state) {
    SkelAnimation* animation = Skel_SkeletonData_FindAnimation(data, sourceEntry->animation->name);
    if (animation) StartOnTrack(animation, 0, true, nullptr);
  }
  // The skin: the same struct, or the same skin by name.
  if (skeleton) {
    // A skin object is shared by taking a further reference, so it outlives whichever of the two
    // states goes first. A plain skin belongs to the skeleton data and is found again by name.
    if (source->skinObject) {
      HoldSkinObject(source->skinObject);
      if (skeleton->skin != source->skinObject->skin) {
        Skel_Skeleton_SetSkin(skeleton, source->skinObject->skin);
        Skel_Skeleton_SetSlotsToSetupPose(skeleton);
      }
    } else {
      const SkelSkin* worn = source->skeleton ? source->skeleton->skin : nullptr;
      const char* name = worn ? worn->name : (data->defaultSkin ? data->defaultSkin->name : nullptr);
      // Skipped when the skin InitFromData already put on has the same name, which saves setting
      // it and resetting the slots again.
      if (name && !(skeleton->skin && std::strcmp(skeleton->skin->name, name) == 0)) {
        Skel_Skeleton_SetSkinByName(skeleton, name);
        Skel_Skeleton_SetSlotsToSetupPose(skeleton);
      }
    }
  }
  // The custom attachments, made again from their regions.
  for (const CustomAttachment& custom : source->customAttachments) {
    // Only region attachments can be rebuilt from the values kept here, and they are the only type
    // AddCustomAttachment makes.
    if (custom.attachment->type != SKEL_ATTACHMENT_REGION) continue;
    const auto* region = reinterpret_cast<const SkelRegionAttachment*>(custom.attachment);
    const auto* atlasRegion = static_cast<const SkelAtlasRegion*>(region->rendererObject);
    if (!atlasRegion) continue;
    const auto* record = static_cast<const SkeletonTextureRecord*>(atlasRegion->page->rendererObject);
    // The source's pointers cannot be reused, since the source frees its own atlas and attachment,
    // so a new pair is built from the same numbers. The region's x and y go in as they are:
    // AddSpriteAttachment has already taken the page entry's offset off them. A missing record
    // passes -1 as the texture id.
    AddCustomAttachment(atlasRegion->name, atlasRegion->page->name, record ? record->id : -1,
                        static_cast<float>(atlasRegion->width), static_cast<float>(atlasRegion->height), atlasRegion->u,
                        atlasRegion->v, atlasRegion->u2, atlasRegion->v2, region->x, region->y, region->scaleX,
                        region->scaleY, region->rotation, region->color, false);
  }
  // What each slot shows.
  if (source->skeleton) {
    for (int32_t i = 0; i < data->slotsCount; ++i) {
      if (i >= source->skeleton->slotsCount) break;
      const SkelSlot* shown = source->skeleton->slots[i];
      if (!shown->attachment) continue;
      const char* slotName = data->slots[i]->name;
      const char* name = shown->attachment->name;
      if (!skeleton) {
        Platform_ConsolePrintf(PlatformConsole::Debug,
                               "Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                               name ? name : "", slotName);
        continue;
      }
      if (!skeleton->skin) {
        Platform_ConsolePrintf(PlatformConsole::Debug,
                               "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
                               name ? name : "", slotName);
        continue;
      }
      SkelSlot* slot = Skel_Skeleton_FindSlot(skeleton, slotName);
      if (!slot) continue;
      if (!name) {
        Skel_Slot_SetAttachment(slot, nullptr);
        continue;
      }
      // The name is looked up in the worn skin, then in each skin of the data, then among the
      // custom attachments just rebuilt. The source's own pointer is not taken over, because a
      // custom attachment there would be freed with the source. A name found nowhere leaves the
      // slot as it is.
      SkelAttachment* found = Skel_Skin_GetAttachment(skeleton->skin, i, name);
      for (int32_t s = 0; !found && s < data->skinsCount; ++s) found = Skel_Skin_GetAttachment(data->skins[s], i, name);
      if (!found) found = FindCustomAttachment(name);
      if (found) Skel_Slot_SetAttachment(slot, found);
    }
  }
  // The mix durations.
  if (source->stateData && stateData) {
    // Set after track 0 was started, so the start above read the fresh mix table and these
    // durations apply to later animation changes.
    for (int32_t i = 0; i < source->stateData->mixesCount; ++i) {
      const SkelMixEntry& mix = source->stateData->mixes[i];
      Skel_AnimationStateData_SetMixByName(stateData, mix.from->name, mix.to->name, mix.duration);
    }
  }
  drawCollision = source->drawCollision;
  if (skeleton && source->skeleton) {
    skeleton->x = -source->skeleton->x;  // differs from the source's, so the pose is recomputed
    const SkelBone* root = source->skeleton->bonesCount > 0 ? source->skeleton->bones[0] : nullptr;
    // The null instance means that copying raises no 7/58 event, and the null sprite means that
    // frames are converted at the game clock's rate.
    UpdatePose(source->framePosition, source->skeleton->x, source->skeleton->y, root ? root->scaleX : 1.0f,
               root ? root->scaleY : 1.0f, source->rotation, nullptr, nullptr);
  }
  // The call above may have jumped from frame 0 to the source's frame. Forgetting the direction
  // keeps that jump from being taken for playback when the next long step is judged.
  stepDirection = 0;
  poseDirty = false;
}

// ---- animations and tracks ------------------------------------------------------------------------------------

bool CSkeletonAnimState::StartOnTrack(SkelAnimation* animation, int32_t track, bool loop, CInstance* instance) {
  // Puts an animation on a track and tells whether it blends in from the previous one. Callers
  // have already checked state and animation. When the mix between the two animations is 0, the
  // track is emptied first, so the old animation is not what the new one starts from. With an
  // instance whose m_imageSpeed is 0, the state is also advanced by a millisecond between the two
  // changes.
  const SkelTrackEntry* current = SkeletonTrack(state, track);
  if (state && stateData && current && current->animation &&
      Skel_AnimationStateData_GetMix(stateData, current->animation, animation) == 0.0f) {
    Skel_AnimationState_SetEmptyAnimation(state, track, 0.0f);
    if (instance && instance->m_imageSpeed == 0.0f) Skel_AnimationState_Update(state, 0.001f);
  }
  const SkelTrackEntry* entry = Skel_AnimationState_SetAnimation(state, track, animation, loop);
  return entry && entry->mixDuration != 0.0f;
}

// The result says whether the change blends, not whether it worked: false also covers an unknown
// name. Without a blend the position returns to frame 0 and poseDirty makes the next UpdatePose
// apply the animation even if the frame is equal. With a blend the position is kept, so the next
// step is measured from where the old animation stood.
bool CSkeletonAnimState::SetAnimation(const char* name, bool loop, CInstance* instance) {
  if (!data) return false;
  SkelAnimation* animation =
      name ? Skel_SkeletonData_FindAnimation(data, name) : (data->animationsCount > 0 ? data->animations[0] : nullptr);
  if (!animation || !state) return false;
  const bool mixes = StartOnTrack(animation, 0, loop, instance);
  if (!mixes) {
    framePosition = 0.0f;
    poseDirty = true;
  }
  currentAnimation = animation;
  return mixes;
}

bool CSkeletonAnimState::SetTrackAnimation(const char* name, int32_t track, bool loop, CInstance* instance) {
  if (!data || track < 0 || track >= kSkelMaxTracks) return false;
  // A null name stands for the first animation on track 0 only; on a higher track it finds nothing
  // and the call fails.
  SkelAnimation* animation = name ? Skel_SkeletonData_FindAnimation(data, name)
                                  : (track == 0 && data->animationsCount > 0 ? data->animations[0] : nullptr);
  if (!animation || !state) return false;
  const bool mixes = StartOnTrack(animation, track, loop, instance);
  // framePosition and currentAnimation follow track 0 alone, so a change on a higher track leaves
  // them untouched and reports false even if it blends.
  if (track != 0) return false;
  currentAnimation = animation;
  if (mixes) return true;
  framePosition = 0.0f;
  poseDirty = true;
  return false;
}

// With reset the track goes over to an empty animation across mixDuration; without it the track is
// cleared at once and mixDuration is not used.
void CSkeletonAnimState::ClearTrack(int32_t track, bool reset, float mixDuration) {
  if (!state || track < 0 || track >= state->tracksCount) return;
  if (reset) {
    Skel_AnimationState_SetEmptyAnimation(state, track, mixDuration);
  } else {
    Skel_AnimationState_ClearTrack(state, track);
  }
}

void CSkeletonAnimState::SetMix(const char* from, const char* to, float duration) {
  if (stateData) Skel_AnimationStateData_SetMixByName(stateData, from, to, duration);
}

// Moves the animations that entry is still blending out of, deepest first, when time runs
// backwards. Their time stops at 0 instead of wrapping, while the blend still moves towards its
// end because mixTime grows by the size of the step. With delta -0.1, timeScale 2 and trackTime
// 0.15, the time would be -0.05 and becomes 0, and mixTime gains 0.1.
void Skeleton_ShiftMixingFrom(SkelTrackEntry* entry, float delta) {
  SkelTrackEntry* from = entry->mixingFrom;
  if (!from) return;
  Skeleton_ShiftMixingFrom(from, delta);
  from->trackTime += delta * from->timeScale;
  if (from->trackTime < 0.0f) from->trackTime = 0.0f;
  from->lastTime = from->trackTime;
  entry->mixTime += std::fabs(delta);
}

bool CSkeletonAnimState::UpdatePose(float frame, float x, float y, float xscale, float yscale, float angle,
                                    CInstance* instance, const CSprite* sprite) {
  // Brings the skeleton to an engine frame and placement, raises event 7/58 on the instance and
  // refreshes the bounds. The result is true only when the pose or placement was applied. With
  // nothing changed and no instance it returns early; with an instance the event and the bounds
  // still run, as a script may move bones on each call.
  if (!skeleton) return false;
  UseScope use(this);
  bool result = false;
  const bool moved = std::fabs(static_cast<double>(framePosition) - static_cast<double>(frame)) > ComparisonEpsilon;
  const bool same = !poseDirty && !moved && skeleton->x == x && skeleton->y == y && skeleton->scaleX == xscale &&
                    skeleton->scaleY == yscale && rotation == angle;
  if (same && !instance) return false;
  if (!same && state) {
    if (!sprite && instance) sprite = Sprite_Get(instance->m_spriteIndex);
    const double framesPerSecond = Skeleton_SpriteFramesPerSecond(sprite);
    const double count = SkeletonTrackZeroFrames(state, framesPerSecond);
    const float frames = static_cast<float>(count);
    // frames is 0 when track 0 has no entry, no animation, no length or no rate. A position cannot
    // be turned into time then, so a dirty pose simply advances by one second.
    if (poseDirty && frames == 0.0f) {
      Skel_AnimationState_Update(state, 1.0f);
    } else if (moved && !(frame == framePosition)) {
      int32_t direction = 0;
      // A step is short when it is less than half the animation. With 20 frames, going from 18 to
      // 2 is a step of 16 and so a long one; if the last short step went forwards, target becomes
      // 22 and the state moves 4 frames on instead of 16 back. Going from 1 to 19 after a backward
      // step makes start 21, a move of -2.
      const bool shortStep = frames / 2.0f > std::fabs(frame - framePosition);
      if (shortStep) direction = frame > framePosition ? 1 : -1;
      // A long step against the way the last short one went is read as wrapping past the end (or the start); a
      // short step is taken as it is, so one frame back after playing forwards goes back one frame.
      float start = framePosition, target = frame;
      if (!shortStep && stepDirection > 0 && frame < framePosition) target = frame + frames;
      if (!shortStep && stepDirection < 0 && frame > framePosition) start = framePosition + frames;
      double delta = framesPerSecond > 0.0 ? (static_cast<double>(target) - start) / framesPerSecond : 0.0;
      // Negated so that a NaN step comes here too; it is then turned into a step of 0 instead of
      // spoiling the track times.
      if (!(delta >= 0.0)) {
        // Backwards: the engine moves every track's time itself, looping ones wrapping from their start to their end.
        const float back = std::isfinite(delta) ? static_cast<float>(delta) : 0.0f;
        for (int32_t t = 0; t < state->tracksCount; ++t) {
          SkelTrackEntry* entry = state->tracks[t];
          if (!entry) continue;
          entry->trackTime += back;
          Skeleton_ShiftMixingFrom(entry, back);
          // A looping track re-enters from its end: with a duration of 2 and a time of -0.5 it
          // lands on 1.5, and fmod handles steps longer than one loop. A track that does not loop,
          // or has no length, stops at 0.
          if (entry->trackTime < 0.0f) {
            const float duration = entry->animation ? entry->animation->duration : 0.0f;
            entry->trackTime =
                entry->loop && duration > 0.0f ? duration - std::fmod(-entry->trackTime, duration) : 0.0f;
          }
          // Keys behind the new time are not crossed again by going back.
          entry->lastTime = entry->trackTime;
        }
        // The tracks have been moved by hand, so the update below must not move them again.
        delta = 0.0;
      }
      Skel_AnimationState_Update(state, static_cast<float>(delta));
      framePosition = Float_WrapPositive(frame, frames);
      // A long step stores 0 here, so right after a wrap the direction is unknown until the next
      // short step sets it. A second long step in a row is therefore taken as a plain jump.
      stepDirection = direction;
    } else if (poseDirty && frame == framePosition) {
      // The frame is where it was but an animation or track time was set, so the state is updated
      // with no time passing before it is applied.
      Skel_AnimationState_Update(state, 0.0f);
    }
    Skel_AnimationState_Apply(state, skeleton);
    skeleton->x = x;
    skeleton->y = y;
    skeleton->scaleX = xscale;
    skeleton->scaleY = yscale;
    // The angle is kept beside the skeleton, not given to it; UpdateBounds turns the finished
    // polygons by it.
    rotation = angle;
    poseDirty = false;
    result = true;
  } else if (!same) {
    // Without an animation state only the placement can change, and framePosition stays where it
    // was.
    skeleton->x = x;
    skeleton->y = y;
    skeleton->scaleX = xscale;
    skeleton->scaleY = yscale;
    rotation = angle;
    poseDirty = false;
    result = true;
  }
  // Raised after the animation is applied, so that a script sees the new pose and can adjust it,
  // and before UpdateBounds, so that the bounds include its changes.
  if (instance && instance->m_kind == OBJECT_KIND_INSTANCE && !m_deletePending) {
    PerformEvent_Guarded(instance, instance, 7, 58);
  }
  // The script may have asked for this object's deletion. Once the scope reports a drop no member
  // may be touched, which is why the result is held in a local.
  if (!use.Dropped()) UpdateBounds();
  return result;
}

void CSkeletonAnimState::SyncToInstance(CInstance* instance) {
  if (!instance) return;
  // Advances the pose to the instance's present frame without raising 7/58, because UpdatePose
  // gets a null instance. The sprite is therefore passed explicitly, as UpdatePose could not find
  // the playback rate otherwise. CurrentSkeletonInstance is set for the duration, since
  // Skeleton_OnAnimationEvent needs it to know whom to notify; the old value is restored for
  // nested calls.
  const float frame = instance->GetImageIndex() + instance->TakeWrappedImageCycles();
  CInstance* saved = CurrentSkeletonInstance;
  CurrentSkeletonInstance = instance;
  UpdatePose(frame, instance->m_x, instance->m_y, instance->m_imageXScale, instance->m_imageYScale,
             instance->m_imageAngle, nullptr, Sprite_Get(instance->m_spriteIndex));
  CurrentSkeletonInstance = saved;
}

// Recomputes the collision polygons and turns them about the skeleton's position by minus the
// rotation, then rebuilds the enclosing box from the turned points. With rotation 90, a point 10
// to the right of the position ends up 10 below it in y value. The bounds update has to come
// first, because the rotation is done in place on the vertices it fills in.
void CSkeletonAnimState::UpdateBounds() {
  if (!skeleton || !bounds) return;
  Skel_Skeleton_UpdateWorldTransform(skeleton);
  Skel_SkeletonBounds_Update(bounds, skeleton, true);
  const double t = -static_cast<double>(rotation) * static_cast<double>(kSkeletonPi) / 180.0;
  const double c = std::cos(t), s = std::sin(t);
  const double cx = skeleton->x, cy = skeleton->y;
  bool first = true;
  for (int32_t p = 0; p < bounds->count; ++p) {
    SkelPolygon& polygon = bounds->polygons[p];
    // Vertices are stored as x, y pairs and count is the number of floats, hence the step of 2 and
    // the test on i + 1.
    for (int32_t i = 0; i + 1 < polygon.count; i += 2) {
      const double dx = polygon.vertices[i] - cx, dy = polygon.vertices[i + 1] - cy;
      const float px = static_cast<float>(dx * c - dy * s + cx), py = static_cast<float>(dx * s + dy * c + cy);
      polygon.vertices[i] = px;
      polygon.vertices[i + 1] = py;
      // The first point replaces the box outright, as the box from the bounds update encloses the
      // unturned polygons. If there are no points, that box stays.
      if (first) {
        bounds->minX = bounds->maxX = px;
        bounds->minY = bounds->maxY = py;
        first = false;
      } else {
        bounds->minX = std::fmin(bounds->minX, px);
        bounds->minY = std::fmin(bounds->minY, py);
        bounds->maxX = std::fmax(bounds->maxX, px);
        bounds->maxY = std::fmax(bounds->maxY, py);
      }
    }
  }
}

// Converts track time to frames at the whole-number game rate: at 60 frames per second, a time of
// 2.5 in an animation 2 seconds long wraps 150 by 120. An empty track or a rate of 0 gives 0.
float CSkeletonAnimState::GetTrackFrame(int32_t track) const {
  const SkelTrackEntry* entry = SkeletonTrack(state, track);
  if (!entry || !entry->animation) return 0.0f;
  const int32_t fps = Skeleton_GameFramesPerSecond();
  if (fps <= 0) return 0.0f;
  return Float_WrapPositive(static_cast<float>(fps) * entry->trackTime,
                            static_cast<float>(fps) * entry->animation->duration);
}

// Counts at the sprite's rate, whereas GetTrackFrame uses the game's. The count is not rounded:
// 1.5 seconds at a playbackSpeed of 15 gives 22.5.
float CSkeletonAnimState::GetTrackFrameCount(const CSprite* sprite, int32_t track) const {
  const SkelTrackEntry* entry = SkeletonTrack(state, track);
  if (!entry || !entry->animation) return 0.0f;
  return static_cast<float>(entry->animation->duration * Skeleton_SpriteFramesPerSecond(sprite));
}

void CSkeletonAnimState::SetTrackFrame(int32_t track, float frame) {
  const SkelTrackEntry* current = SkeletonTrack(state, track);
  if (!current || !current->animation) return;
  const int32_t fps = Skeleton_GameFramesPerSecond();
  if (fps <= 0) return;
  // The cast only undoes the const that SkeletonTrack adds; the entry belongs to this object's own
  // state.
  auto* entry = const_cast<SkelTrackEntry*>(current);
  entry->trackTime =
      Float_WrapPositive(frame, static_cast<float>(fps) * entry->animation->duration) / static_cast<float>(fps);
  // Setting the time is a jump: keys between the old and new time do not fire.
  entry->lastTime = entry->trackTime;
  // framePosition does not change here, so without this flag UpdatePose could find nothing new and
  // leave the old pose in place.
  poseDirty = true;
}

// A looping track never counts as finished, and neither does an empty one.
bool CSkeletonAnimState::IsTrackFinished(int32_t track) const {
  const SkelTrackEntry* entry = SkeletonTrack(state, track);
  return entry && entry->animation && !entry->loop && entry->trackTime >= entry->animation->duration;
}

bool CSkeletonAnimState::IsTrackLooping(int32_t track) const {
  const SkelTrackEntry* entry = SkeletonTrack(state, track);
  return entry && entry->loop;
}

const char* CSkeletonAnimState::GetTrackAnimationName(int32_t track) const {
  const SkelTrackEntry* entry = SkeletonTrack(state, track);
  return entry && entry->animation && entry->animation->name ? entry->animation->name : "";
}

namespace {

const SkelAnimation* SkeletonFindAnimationOrWarn(const SkelSkeletonData* data, const char* name) {
  const SkelAnimation* animation = Skel_SkeletonData_FindAnimation(data, name);
  if (!animation)
    Platform_ConsolePrintf(PlatformConsole::Debug, "WARNING: Could not find animation \"%s\"\n", name ? name : "");
  return animation;
}

}  // namespace

double CSkeletonAnimState::GetAnimationDuration(const char* name) const {
  const SkelAnimation* animation = SkeletonFindAnimationOrWarn(data, name);
  return animation ? animation->duration : 0.0;
}

int32_t CSkeletonAnimState::GetAnimationFrames(const char* name) const {
  const SkelAnimation* animation = SkeletonFindAnimationOrWarn(data, name);
  if (!animation) return 0;
  // Adding a half before the cut rounds to the nearest frame: 1.26 seconds at 60 is 75.6, then
  // 76.1, so 76. The clamp below keeps a huge duration within int32_t.
  const double frames = static_cast<double>(Skeleton_GameFramesPerSecond()) * animation->duration + 0.5;
  return frames >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(frames);
}

bool CSkeletonAnimState::GetEventFrames(const char* animationName, const char* eventName,
                                        std::vector<float>* frames) const {
  // Cleared before anything can fail, so a false result always comes with an empty list.
  frames->clear();
  const SkelAnimation* animation = SkeletonFindAnimationOrWarn(data, animationName);
  if (!animation) return false;
  if (animation->timelinesCount == 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "WARNING: Animation \"%s\" has no timelines\n", animation->name);
    return false;
  }
  // Only the first event timeline is searched; the loop stops as soon as one is found.
  const SkelTimeline* events = nullptr;
  for (int32_t i = 0; !events && i < animation->timelinesCount; ++i)
    if (animation->timelines[i]->type == SKEL_TIMELINE_EVENT) events = animation->timelines[i];
  if (!events) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "WARNING: Could not find any events in animation \"%s\"\n",
                           animation->name);
    return false;
  }
  // The clock rate is used unrounded here, unlike in Skeleton_GameFramesPerSecond. An event at 0.5
  // seconds gives 30 at a rate of 60, and repeated events of one name each add an entry.
  const float fps = static_cast<float>(GameClock_GetFPS(GameClock_Main()));
  for (int32_t k = 0; k < events->keyCount; ++k) {
    const SkelEvent& event = events->events[k];
    if (event.name && eventName && std::strcmp(event.name, eventName) == 0) frames->push_back(fps * event.time);
  }
  if (frames->empty()) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                           eventName ? eventName : "", animation->name);
    return false;
  }
  return true;
}

void Skeleton_OnAnimationEvent(SkelAnimationState*, int32_t type, SkelTrackEntry* entry, const SkelEvent* event) {
  // The listener is called by the animation state, which knows nothing of instances. Events
  // arriving while CurrentSkeletonInstance is unset have no receiver and are dropped.
  if (type != SKEL_EVENT_EVENT || !event || !CurrentSkeletonInstance) return;
  CInstance* instance = CurrentSkeletonInstance;
  // The values come in groups of key, number and string; a null string marks the entry as a
  // number. The 5 is the count of groups and must change with them.
  const int32_t map = DsMap_CreateWithValues(
      5, "name", 0.0, event->name ? event->name : "", "track", static_cast<double>(entry ? entry->trackIndex : 0),
      nullptr, "integer", static_cast<double>(event->intValue), nullptr, "float",
      static_cast<double>(event->floatValue), nullptr, "string", 0.0, event->stringValue ? event->stringValue : "");
  const int32_t saved = g_skeletonEventData;
  g_skeletonEventData = map;
  PerformEvent_Guarded(instance, instance, 7, 59);
  // The map lives only as long as the handler, so a script has to copy out what it wants to keep.
  // Nested events have restored the global by now, so it names this call's map again.
  if (g_skeletonEventData >= 0) {
    DS_Lock();
    DsMap_DestroyIndex(g_skeletonEventData);
    DS_Unlock();
  }
  g_skeletonEventData = saved;
}

// ---- skins and attachments ------------------------------------------------------------------------------------

void CSkeletonAnimState::SetSkin(const char* name) {
  // Changes to a skin of the skeleton data by name, null meaning the default one. If a skin object
  // was worn, dropping it leaves the skeleton bare, so the name test below cannot match and the
  // skin is put on afresh. The test spares a skin already worn the reset of its slots to the setup
  // pose.
  DropSkinObject();
  if (!skeleton) return;
  if (!name) name = data && data->defaultSkin ? data->defaultSkin->name : nullptr;
  if (!name) return;
  if (skeleton->skin && std::strcmp(skeleton->skin->name, name) == 0) return;
  Skel_Skeleton_SetSkinByName(skeleton, name);
  Skel_Skeleton_SetSlotsToSetupPose(skeleton);
}

void CSkeletonAnimState::SetSkinObject(CSkeletonSkin* skin) {
  if (!skin || !skeleton) return;
  if (skeleton->skin == skin->skin) return;
  // The old reference has to go first, since HoldSkinObject overwrites the field. The new one is
  // taken before the skeleton is given the skin, so the skeleton does not point at a skin this
  // object does not hold.
  DropSkinObject();
  HoldSkinObject(skin);
  Skel_Skeleton_SetSkin(skeleton, skin->skin);
  Skel_Skeleton_SetSlotsToSetupPose(skeleton);
}

const char* CSkeletonAnimState::GetSkinName() const {
  return skeleton && skeleton->skin && skeleton->skin->name ? skeleton->skin->name : "";
}

// At most one entry can match, because AddCustomAttachment either refuses a name in use or
// replaces its entry.
SkelAttachment* CSkeletonAnimState::FindCustomAttachment(const char* name) const {
  if (!name) return nullptr;
  for (const CustomAttachment& custom : customAttachments)
    if (std::strcmp(custom.attachment->name, name) == 0) return custom.attachment;
  return nullptr;
}

// Redirects the slots showing one attachment to another, or empties them when to is null. It has
// to run before the old attachment is disposed, or those slots would point at freed memory.
void CSkeletonAnimState::ReplaceSlotAttachments(const SkelAttachment* from, SkelAttachment* to) {
  if (!skeleton) return;
  for (int32_t i = 0; i < skeleton->slotsCount; ++i)
    if (skeleton->slots[i]->attachment == from) Skel_Slot_SetAttachment(skeleton->slots[i], to);
}

bool CSkeletonAnimState::AddSpriteAttachment(const char* name, const CSprite* sprite, int32_t frame, float xOrigin,
                                             float yOrigin, float xscale, float yscale, float angle, uint32_t colour,
                                             float alpha, bool replace) {
  if (!sprite || !sprite->entries || sprite->entryCount <= 0 || sprite->frameCount <= 0) {
    Platform_ConsolePrintf(PlatformConsole::Error, "ERROR: Sprite '%s' is not valid for use as an attachment\n",
                           sprite && sprite->name ? sprite->name : "");
    return false;
  }
  // The smaller of the two counts bounds the index, so the wrapped frame stays inside entries.
  const int32_t count = sprite->frameCount < sprite->entryCount ? sprite->frameCount : sprite->entryCount;
  // The second modulo brings negative frames into range: with 4 frames, -1 gives 3 and 5 gives 1.
  const int32_t wrapped = ((frame % count) + count) % count;
  const TexturePageEntry* entry = sprite->entries[wrapped];
  if (!entry) {
    Platform_ConsolePrintf(PlatformConsole::Error, "ERROR: Sprite '%s' is not valid for use as an attachment\n",
                           sprite->name ? sprite->name : "");
    return false;
  }
  const TextureEntry* texture = Texture_GetForUse(entry->texture, false, false, false, true);
  const float texelWidth = texture && texture->texelWidth > 0.0f ? texture->texelWidth : 0.0f;
  const float texelHeight = texture && texture->texelHeight > 0.0f ? texture->texelHeight : 0.0f;
  // Pixels times texel size give texture coordinates: x 256 with a texel width of 1/1024 is 0.25.
  // Without a usable texture both texel sizes are 0, and so are the coordinates.
  const float u = entry->x * texelWidth, v = entry->y * texelHeight;
  const float u2 = (entry->x + entry->width) * texelWidth, v2 = (entry->y + entry->height) * texelHeight;
  if (entry->width != entry->frameWidth || entry->height != entry->frameHeight) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "WARNING: Sprite '%s' is cropped, sprites used by skeletons must be uncropped\n",
                           sprite->name ? sprite->name : "");
  }
  // The colour holds red in its lowest byte, so 0x0000FF is pure red. Alpha comes separately and
  // is not scaled.
  const SkelColor c = {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                       static_cast<float>((colour >> 16) & 0xFF) / 255.0f, alpha};
  return AddCustomAttachment(name, sprite->name ? sprite->name : "", entry->texture, entry->width, entry->height, u, v,
                             u2, v2, xOrigin - entry->xOffset, yOrigin - entry->yOffset, xscale, yscale, angle, c,
                             replace);
}

bool CSkeletonAnimState::AddCustomAttachment(const char* name, const char* pageName, int32_t textureId, float width,
                                             float height, float u, float v, float u2, float v2, float x, float y,
                                             float scaleX, float scaleY, float angle, const SkelColor& colour,
                                             bool replace) {
  // Builds an attachment with an atlas of its own and files the pair under its name.
  // customAttachments owns both, together with the texture record on the atlas page. The existing
  // entry is not touched until the new one is complete, so a failure leaves it in use.
  if (!name || !name[0]) return false;
  const TextureEntry* texture = Texture_GetForUse(textureId, false, false, false, true);
  int32_t found = -1;
  for (size_t i = 0; i < customAttachments.size(); ++i)
    if (std::strcmp(customAttachments[i].attachment->name, name) == 0) found = static_cast<int32_t>(i);
  if (found >= 0 && !replace) {
    Error_Raise("Custom attachment with name '%s' already exists", name);
    return false;
  }
  // A one-page atlas on the texture; the region's rectangle is given by its uvs.
  const int32_t regionWidth = width >= 1.0f && width < 65536.0f ? static_cast<int32_t>(width) : 1;
  // Sizes are cut to whole pixels, and one below 1, from 65536 up or NaN becomes 1, which also
  // keeps the cast defined.
  const int32_t regionHeight = height >= 1.0f && height < 65536.0f ? static_cast<int32_t>(height) : 1;
  int32_t pageWidth = texture && texture->width > 0 ? texture->width : regionWidth;
  int32_t pageHeight = texture && texture->height > 0 ? texture->height : regionHeight;
  // The page is made at least as large as the region, which is placed at 0, 0 on it.
  if (pageWidth < regionWidth) pageWidth = regionWidth;
  if (pageHeight < regionHeight) pageHeight = regionHeight;
  SkelAtlas* atlas = Skel_Atlas_Create(nullptr);
  SkelAtlasPage* page =
      atlas ? Skel_Atlas_AddPage(atlas, pageName && pageName[0] ? pageName : name, pageWidth, pageHeight) : nullptr;
  SkelAtlasRegion* region =
      page ? Skel_Atlas_AddRegion(atlas, page, name, 0, 0, regionWidth, regionHeight, false) : nullptr;
  SkelAttachment* made =
      region ? Skel_AtlasAttachmentLoader_CreateAttachment(atlas, SKEL_ATTACHMENT_REGION, name, name) : nullptr;
  if (!made) {
    if (page) page->rendererObject = nullptr;
    Skel_Atlas_Dispose(atlas);
    return false;
  }
  // The record keeps the texture's id, which InitCopy reads to build the same attachment again.
  // SkeletonDisposeCustom deletes it.
  page->rendererObject = new SkeletonTextureRecord{nullptr, textureId, true};
  // The region was added at the page's corner only as a placeholder, so its coordinates are
  // replaced before the attachment takes them over in SetRegion. The offsets are computed last,
  // once position, scale, rotation and size are in place.
  region->u = u;
  region->v = v;
  region->u2 = u2;
  region->v2 = v2;
  auto* attachment = reinterpret_cast<SkelRegionAttachment*>(made);
  Skel_RegionAttachment_SetRegion(attachment, region);
  attachment->x = x;
  attachment->y = y;
  attachment->scaleX = scaleX;
  attachment->scaleY = scaleY;
  attachment->rotation = angle;
  attachment->width = static_cast<float>(regionWidth);
  attachment->height = static_cast<float>(regionHeight);
  attachment->color = colour;
  Skel_RegionAttachment_UpdateOffset(attachment);
  if (found >= 0) {
    CustomAttachment& old = customAttachments[static_cast<size_t>(found)];
    // Slots move to the new attachment before the old one is freed. The entry is then overwritten
    // in place, so its position in the list does not change.
    ReplaceSlotAttachments(old.attachment, made);
    SkeletonDisposeCustom(old);
    old = {made, atlas};
  } else {
    customAttachments.push_back({made, atlas});
  }
  return true;
}

bool CSkeletonAnimState::DestroyAttachment(const char* name) {
  if (!name) return false;
  for (size_t i = 0; i < customAttachments.size(); ++i) {
    if (std::strcmp(customAttachments[i].attachment->name, name) != 0) continue;
    // Slots showing the attachment become empty before it is freed. The loop ends right after the
    // erase, as the later indices have shifted.
    ReplaceSlotAttachments(customAttachments[i].attachment, nullptr);
    SkeletonDisposeCustom(customAttachments[i]);
    customAttachments.erase(customAttachments.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

bool CSkeletonAnimState::AttachmentExists(const char* slot, const char* name, bool customOnly) const {
  if (!name) return false;
  if (!customOnly && data) {
    const int32_t index = Skel_SkeletonData_FindSlotIndex(data, slot);
    // Looks through each skin of the data, not just the worn one, matching the fallback in
    // SetSlotAttachment. Custom attachments belong to no slot, so for them only the name counts.
    for (int32_t s = 0; s < data->skinsCount; ++s)
      if (Skel_Skin_GetAttachment(data->skins[s], index, name)) return true;
  }
  return FindCustomAttachment(name) != nullptr;
}

void CSkeletonAnimState::SetSlotAttachment(const char* slotName, const char* name, bool customOnly) {
  // A worn skin is required even to show a custom attachment or to empty a slot; otherwise the
  // call only prints a message.
  if (!skeleton || !skeleton->skin) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           skeleton
                               ? "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n"
                               : "Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                           name ? name : "", slotName ? slotName : "");
    return;
  }
  SkelSlot* slot = Skel_Skeleton_FindSlot(skeleton, slotName);
  if (!slot) return;
  if (!name) {
    Skel_Slot_SetAttachment(slot, nullptr);
    return;
  }
  const int32_t index = slot->data->index;
  SkelAttachment* found = nullptr;
  // The worn skin wins over the other skins, and those win over custom attachments, so a custom
  // one sharing a skin attachment's name is reached only with customOnly. If nothing matches, the
  // slot keeps what it shows.
  if (!customOnly) {
    found = Skel_Skin_GetAttachment(skeleton->skin, index, name);
    for (int32_t s = 0; !found && s < data->skinsCount; ++s)
      if (data->skins[s] != skeleton->skin) found = Skel_Skin_GetAttachment(data->skins[s], index, name);
  }
  if (!found) found = FindCustomAttachment(name);
  if (found) Skel_Slot_SetAttachment(slot, found);
}

// An unknown slot, an empty slot and a missing skeleton all give an empty string. A name returned
// here belongs to the attachment and is valid only as long as that is.
const char* CSkeletonAnimState::GetSlotAttachment(const char* slotName) const {
  const SkelSlot* slot = skeleton ? Skel_Skeleton_FindSlot(skeleton, slotName) : nullptr;
  return slot && slot->attachment && slot->attachment->name ? slot->attachment->name : "";
}
