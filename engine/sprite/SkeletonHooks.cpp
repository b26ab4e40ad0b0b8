// What skeletal sprites answer to the areas below: instances' animation states (made, copied, freed, their frame
// count), the collision tests and boxes of instances that collide by skeleton, the skeletal branch of sprite drawing,
// and the event_data map while an animation event runs. Each hook poses the state at the instance's transform.
#include "engine/object/Collision.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/value/Instance.h"

namespace {

// Connects the animation states and resources of skeletal sprites to the hook tables of instances,
// collision, sprite drawing and built-in variables. SkeletonAnimState_InstallHooks fills those
// tables, mostly with small lambdas that look a resource up by sprite index, or pack an instance's
// transform into a pose and hand it to the state. The only thing kept between calls is this
// pointer: the event_data hook found at installation, which still answers when no skeleton event
// supplies a map.
int32_t (*g_eventDataBeforeSkeletons)() = nullptr;

// The transform is copied at the moment of the call, so a pose kept past a move of the instance
// would be stale. The frame comes from the caller and is not read from the instance.
CSkeletonAnimState::Pose SkeletonPoseOf(const CInstance* instance, float frame) {
  return {
      frame, instance->m_x, instance->m_y, instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle};
}

// Each non-null call allocates a new state, which the receiver has to release. Null data gives
// null rather than an empty state.
CSkeletonAnimState* SkeletonStateFromData(void* data) {
  if (!data) return nullptr;
  auto* state = new CSkeletonAnimState();
  state->InitFromData(static_cast<SkelSkeletonData*>(data));
  return state;
}

int32_t SkeletonEventDataOrEarlier() {
  const int32_t own = Skeleton_EventDataIndex();
  // Index 0 counts as a map, so only a negative index passes the question to the earlier hook, and
  // -1 is the answer when there is none.
  if (own >= 0) return own;
  return g_eventDataBeforeSkeletons ? g_eventDataBeforeSkeletons() : -1;
}

void SkeletonInstallInstanceHooks() {
  Instance_Hooks.skeletonCreate = [](CInstance* instance) -> CSkeletonAnimState* {
    const CSkeletonResource* resource = Skeleton_SpriteResource(Sprite_Get(instance->m_spriteIndex));
    // Null is the answer for a sprite without a skeleton, so no state is allocated for ordinary
    // instances.
    if (!resource) return nullptr;
    auto* state = new CSkeletonAnimState();
    state->Init(resource);
    return state;
  };
  Instance_Hooks.skeletonCopy = [](const CSkeletonAnimState* source) -> CSkeletonAnimState* {
    if (!source) return nullptr;
    auto* state = new CSkeletonAnimState();
    state->InitCopy(source);
    return state;
  };
  Instance_Hooks.skeletonRelease = &CSkeletonAnimState::Delete;
  Instance_Hooks.skeletonFrameCount = [](CSkeletonAnimState* state, int32_t spriteIndex) {
    const float frames = state->GetTrackFrameCount(Sprite_Get(spriteIndex), 0);
    // Casting a float beyond the int32_t range is undefined, hence the upper limit: 2147483520 is
    // the largest float below 2^31. NaN fails the comparisons and gives 0 too, while 12.9 gives
    // 12.
    return frames > 0.0f && frames < 2147483520.0f ? static_cast<int32_t>(frames) : 0;
  };
  Instance_Hooks.skeletonScaleFrame = [](CSkeletonAnimState* state, float factor) { state->ScaleFrame(factor); };
  Instance_Hooks.maskCollisionSkeleton = [](int32_t maskIndex) -> CSkeletonAnimState* {
    const CSkeletonResource* resource = Skeleton_SpriteResource(Sprite_Get(maskIndex));
    return resource ? SkeletonStateFromData(resource->data) : nullptr;
  };
}

void SkeletonInstallCollisionHooks() {
  CollisionHooks& h = Collision_Hooks;
  h.spriteSkeletonData = [](int32_t sprite) -> void* {
    const CSkeletonResource* resource = Skeleton_SpriteResource(Sprite_Get(sprite));
    return resource ? resource->data : nullptr;
  };
  h.skeletonData = [](CSkeletonAnimState* state) -> void* { return state ? state->data : nullptr; };
  h.skeletonFromData = &SkeletonStateFromData;
  h.skeletonBounds = [](CSkeletonAnimState* state, CInstance* instance, float frame, float out[4]) {
    // The measured instance is the current one just for this call. Putting the saved one back lets
    // the call run inside other work that has set its own current instance.
    CInstance* saved = CurrentSkeletonInstance;
    CurrentSkeletonInstance = instance;
    const CSkeletonAnimState::Pose p = SkeletonPoseOf(instance, frame);
    const bool found = state->GetBoundsRect(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, out);
    CurrentSkeletonInstance = saved;
    return found;
  };
  h.skeletonBoundsChanged = [](CSkeletonAnimState* state, CInstance* instance, float frame) {
    const CSkeletonAnimState::Pose p = SkeletonPoseOf(instance, frame);
    return state->UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr,
                             Sprite_Get(instance->m_spriteIndex));
  };
  h.skeletonPoint = [](CSkeletonAnimState* state, CInstance* instance, float frame, float x, float y) {
    return state->CollidePoint(SkeletonPoseOf(instance, frame), x, y);
  };
  h.skeletonRectangle = [](CSkeletonAnimState* state, CInstance* instance, float frame, const float r[4]) {
    return state->CollideRectangle(SkeletonPoseOf(instance, frame), r[0], r[1], r[2], r[3]);
  };
  h.skeletonEllipse = [](CSkeletonAnimState* state, CInstance* instance, float frame, const float r[4]) {
    return state->CollideEllipse(SkeletonPoseOf(instance, frame), r[0], r[1], r[2], r[3]);
  };
  h.skeletonLine = [](CSkeletonAnimState* state, CInstance* instance, float frame, const float l[4]) {
    return state->CollideLine(SkeletonPoseOf(instance, frame), l[0], l[1], l[2], l[3]);
  };
  h.skeletonSkeleton = [](CInstance* a, CSkeletonAnimState* sa, float frameA, CInstance* b, CSkeletonAnimState* sb,
                          float frameB) {
    return sa->CollideSkeleton(SkeletonPoseOf(a, frameA), sb, SkeletonPoseOf(b, frameB));
  };
  // Only the first instance is posed as a skeleton. The second is described by its mask sprite,
  // its transform and its stored bounding box, which is passed on as it stands and not recomputed
  // here.
  h.skeletonMask = [](CInstance* a, CSkeletonAnimState* sa, float frameA, CInstance* b, int32_t spriteB, float frameB) {
    return sa->CollideMask(SkeletonPoseOf(a, frameA), Sprite_Get(spriteB), b->m_bbox[0], b->m_bbox[1], b->m_bbox[2],
                           b->m_bbox[3], frameB, b->m_x, b->m_y, b->m_imageXScale, b->m_imageYScale, b->m_imageAngle);
  };
}

}  // namespace

void SkeletonAnimState_InstallHooks() {
  SkeletonInstallInstanceHooks();
  SkeletonInstallCollisionHooks();
  SpriteDraw_Hooks.drawSkeleton = [](CSprite* sprite, float subimage, float x, float y, float xscale, float yscale,
                                     float angle, uint32_t colour, float alpha) {
    // A sprite without a skeleton resource draws nothing here. The mask on the colour drops the
    // top byte, as alpha travels separately: 0xFF3366CC goes on as 0x3366CC.
    if (CSkeletonResource* resource = Skeleton_SpriteResource(sprite))
      resource->DrawForSprite(subimage, x, y, xscale, yscale, angle, colour & 0xFFFFFF, alpha, sprite);
  };
  // A second installation must not save our own function as the earlier hook, or
  // SkeletonEventDataOrEarlier would call itself without end whenever no skeleton event is
  // running.
  if (BuiltinVariable_Hooks.eventData != &SkeletonEventDataOrEarlier) {
    g_eventDataBeforeSkeletons = BuiltinVariable_Hooks.eventData;
    BuiltinVariable_Hooks.eventData = &SkeletonEventDataOrEarlier;
  }
}
