// The playback state of a skeletal sprite: one skeleton posed from the sprite's shared skeleton data, its animation
// state and mix durations, its bounding polygons (rotated by the drawing angle), the custom attachments made from
// sprite frames, and an optional script-made skin it wears.
// Invariants: the skeleton, state data, animation state and bounds are all made or the later ones are missing
// (every operation checks what it needs); the frame position stays within [0, frame count of track 0); custom
// attachments and their one-page atlases are owned here and parallel; a state is never freed while one of its own
// pose updates runs (a release asked for by an event script is carried out when the update returns).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/sprite/skeletal/Skeletal.h"

class CInstance;
class CSprite;
class CSkeletonResource;
class CSkeletonSkin;

class CSkeletonAnimState {
 public:
  CSkeletonAnimState() = default;
  ~CSkeletonAnimState() { Release(); }
  CSkeletonAnimState(const CSkeletonAnimState&) = delete;
  CSkeletonAnimState& operator=(const CSkeletonAnimState&) = delete;

  // ---- lifetime ----------------------------------------------------------------------------------------------------
  void Init(const CSkeletonResource* resource);
  void InitFromData(SkelSkeletonData* skeletonData);
  void InitCopy(const CSkeletonAnimState* source);
  void Release();
  // Releases and frees; while a pose update of the state runs, only marks it, and the update frees it on return.
  static void Delete(CSkeletonAnimState* state);

  // ---- animations and tracks ---------------------------------------------------------------------------------------
  // True when the new animation mixes in; false when it starts at once (frame position reset) or is not found.
  bool SetAnimation(const char* name, bool loop, CInstance* instance);
  bool SetTrackAnimation(const char* name, int32_t track, bool loop, CInstance* instance);
  void ClearTrack(int32_t track, bool reset, float mixDuration);
  void SetMix(const char* from, const char* to, float duration);
  // Maps a frame index onto animation time and poses the skeleton at (x, y) with the scale; true when the pose was
  // recomputed. With an instance (object kind 1) its animation-update event runs after the pose.
  bool UpdatePose(float frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance,
                  const CSprite* sprite);
  void SyncToInstance(CInstance* instance);
  void UpdateBounds();

  float GetTrackFrame(int32_t track) const;
  float GetTrackFrameCount(const CSprite* sprite, int32_t track) const;
  void SetTrackFrame(int32_t track, float frame);
  bool IsTrackFinished(int32_t track) const;
  bool IsTrackLooping(int32_t track) const;
  const char* GetTrackAnimationName(int32_t track) const;  // "" when none
  double GetAnimationDuration(const char* name) const;
  int32_t GetAnimationFrames(const char* name) const;
  // False (with its warning) when nothing is found.
  bool GetEventFrames(const char* animation, const char* event, std::vector<float>* frames) const;
  // Scales the frame position when the frame count of track 0 changes.
  void ScaleFrame(float factor) { framePosition *= factor; }

  // ---- skins and attachments
  // -----------------------------------------------------------------------------------------
  void SetSkin(const char* name);
  void SetSkinObject(CSkeletonSkin* skin);
  const char* GetSkinName() const;  // "" when none
  // False (nothing made) for a sprite without frames.
  bool AddSpriteAttachment(const char* name, const CSprite* sprite, int32_t frame, float xOrigin, float yOrigin,
                           float xscale, float yscale, float rotation, uint32_t colour, float alpha, bool replace);
  // Raises "Custom attachment with name '%s' already exists" for a taken name unless replacing.
  bool AddCustomAttachment(const char* name, const char* pageName, int32_t textureId, float width, float height,
                           float u, float v, float u2, float v2, float x, float y, float scaleX, float scaleY,
                           float rotation, const SkelColor& colour, bool replace);
  bool DestroyAttachment(const char* name);
  bool AttachmentExists(const char* slot, const char* name, bool customOnly) const;
  void SetSlotAttachment(const char* slot, const char* name, bool customOnly);
  const char* GetSlotAttachment(const char* slot) const;  // "" when none
  void ReplaceSlotAttachments(const SkelAttachment* from, SkelAttachment* to);
  SkelAttachment* FindCustomAttachment(const char* name) const;

  // ---- collision, bounds and queries
  // ----------------------------------------------------------------------------------
  struct Pose {
    float frame, x, y, xscale, yscale, angle;
  };
  bool CollidePoint(const Pose& pose, float px, float py);
  bool CollideLine(const Pose& pose, float x1, float y1, float x2, float y2);
  bool CollideRectangle(const Pose& pose, float x1, float y1, float x2, float y2);
  bool CollideEllipse(const Pose& pose, float x1, float y1, float x2, float y2);
  bool CollideSkeleton(const Pose& pose, CSkeletonAnimState* other, const Pose& otherPose);
  bool CollideMask(const Pose& pose, const CSprite* sprite, float left, float top, float right, float bottom,
                   float frame, float ox, float oy, float oxscale, float oyscale, float oangle);
  // The box of the bounding polygons (min x, min y, max x, max y); false without a polygon.
  bool GetBoundsRect(float frame, float x, float y, float xscale, float yscale, float angle, float out[4]);
  bool GetMinMax(float out[4]);
  int32_t GetNumBounds();
  bool GetBounds(int32_t index, std::string* name, int32_t* vertexCount, std::vector<float>* vertices);
  bool GetBoneData(const char* bone, int32_t map);
  bool SetBoneData(const char* bone, int32_t map);
  bool GetBoneState(CInstance* instance, const char* bone, int32_t map);
  bool SetBoneState(CInstance* instance, const char* bone, int32_t map);
  uint32_t GetSlotColour(const char* slot) const;
  float GetSlotAlpha(const char* slot) const;
  void SetSlotColour(const char* slot, uint32_t colour);
  void SetSlotAlpha(const char* slot, float alpha);
  void GetSlotDataInstance(int32_t list) const;

  // Keeps the state alive while a caller uses it across something that may run scripts (pose updates run event
  // scripts, which may drop the state); pending() tells whether it was dropped meanwhile.
  class UseScope {
   public:
    explicit UseScope(CSkeletonAnimState* used) : m_state(used) { ++m_state->m_updating; }
    ~UseScope() {
      if (--m_state->m_updating == 0 && m_state->m_deletePending) delete m_state;
    }
    bool Dropped() const { return m_state->m_deletePending; }
    UseScope(const UseScope&) = delete;
    UseScope& operator=(const UseScope&) = delete;

   private:
    CSkeletonAnimState* m_state;
  };

  // ---- fields ----------------------------------------------------------------------------------------------------
  float framePosition = 0.0f;
  int32_t stepDirection = 0;
  bool drawCollision = false;
  bool poseDirty = false;
  float rotation = 0.0f;
  struct CustomAttachment {
    SkelAttachment* attachment;
    SkelAtlas* atlas;
  };
  std::vector<CustomAttachment> customAttachments;
  SkelSkeleton* skeleton = nullptr;
  SkelSkeletonBounds* bounds = nullptr;
  SkelAnimation* currentAnimation = nullptr;
  SkelAnimationState* state = nullptr;
  SkelAnimationStateData* stateData = nullptr;
  SkelSkeletonData* data = nullptr;
  CSkeletonSkin* skinObject = nullptr;

 private:
  bool StartOnTrack(SkelAnimation* animation, int32_t track, bool loop, CInstance* instance);
  void DropSkinObject();
  void HoldSkinObject(CSkeletonSkin* skin);
  int32_t m_updating = 0;  // pose updates running on this state
  bool m_deletePending = false;
};

// CurrentSkeletonInstance (engine/graphics/DrawBuiltins.h) names the instance animation events go to.

// The listener of every animation state.
void Skeleton_OnAnimationEvent(SkelAnimationState* state, int32_t type, SkelTrackEntry* entry, const SkelEvent* event);
// Moves the chain an entry fades out from back by delta seconds (delta negative).
void Skeleton_ShiftMixingFrom(SkelTrackEntry* entry, float delta);
// The event_data map while an animation event runs, -1 otherwise.
int32_t Skeleton_EventDataIndex();

// Frames per second of a sprite's playback: its own speed for speed type 0, else the game speed (also without a
// sprite).
double Skeleton_SpriteFramesPerSecond(const CSprite* sprite);
// The game speed truncated to a whole number.
int32_t Skeleton_GameFramesPerSecond();

// Fills the instance, collision and sprite-draw hooks that skeletal sprites answer.
void SkeletonAnimState_InstallHooks();
// The skeleton built-ins: bound over the graphic group's placeholders whenever the group registers; Bind binds them
// in a table already registered.
void SkeletonBuiltins_Install();
void SkeletonBuiltins_Bind();
