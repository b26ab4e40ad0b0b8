// Drawing a sequence element: the element's placement and the sequence's
// origin around the walk over the evaluated track tree, and the drawing of
// each kind of track (graphic, nested sequence, clip mask, instance, text,
// particle) from the key under the head and the track's evaluation node.
// It lives here rather than with rooms because it needs the graphics,
// sprite and particle areas, which sit between rooms and sequences; sprites
// and instances are drawn through the room renderer's entries, as the layer
// draw pass draws them.
// Invariants: every drawer leaves the world matrix, the sequence stack and
// the clip-mask depth as it found them; the walk consumes one node per
// track that the evaluation gave one (every enabled track that is not a
// parameter track), so tracks and nodes stay paired; a number from a key,
// a node or a script reaches a frame index, a size or a colour byte only
// after it was made finite and clamped.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/Transforms.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/run/FrameLoop.h"
#include "engine/sequence/Particle.h"
#include "engine/sequence/SequenceElements.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Instance.h"

namespace {

// Render states of the clip masks (D3D numbering: 3 equal, 5 greater; 1
// keep, 7 increment, 8 decrement).
constexpr int32_t kClipStencilPass = 28;
constexpr int32_t kClipStencilFunc = 29;
constexpr int32_t kClipStencilRef = 30;
constexpr int32_t kClipCompareEqual = 3;
// With a reference of 0, greater rejects fully transparent pixels, so they leave no mark in the
// stencil.
constexpr int32_t kClipCompareGreater = 5;
constexpr int32_t kClipStencilKeep = 1;
constexpr int32_t kClipStencilIncrement = 7;
constexpr int32_t kClipStencilDecrement = 8;

// Clip masks being drawn (0 outside any).
int32_t g_clipMaskDepth = 0;

// Restores the world matrix it saved when made.
class WorldMatrixScope {
 public:
  WorldMatrixScope() { GR_GetMatrix(kMatrix_World, m_saved); }
  ~WorldMatrixScope() { GR_SetMatrix(kMatrix_World, m_saved); }
  WorldMatrixScope(const WorldMatrixScope&) = delete;
  WorldMatrixScope& operator=(const WorldMatrixScope&) = delete;
  // This stays the matrix from construction even after the world was changed; DrawGraphicTrack
  // derives its unscaled world from it.
  const float* Saved() const { return m_saved; }

 private:
  float m_saved[16];
};

// world := m x world.
void DrawPrependWorld(const float m[16]) {
  float current[16], product[16];
  GR_GetMatrix(kMatrix_World, current);
  // The left factor acts first, so m works in the space of the current world. If m moves by 10 and
  // the world scales by 2, the point 0 goes to 10 and then to 20.
  Matrix_Multiply(product, m, current);
  GR_SetMatrix(kMatrix_World, product);
}

// Pushes an object on the sequence stack for the lifetime of the scope.
class DrawStackEntry {
 public:
  // Push and pop are tied to the scope, so early returns stay balanced. Several entries in one
  // block are popped in reverse order of declaration.
  explicit DrawStackEntry(CSequenceBaseClass* object) { SequenceStack_PushObject(object); }
  ~DrawStackEntry() { SequenceStack_Pop(); }
  DrawStackEntry(const DrawStackEntry&) = delete;
  DrawStackEntry& operator=(const DrawStackEntry&) = delete;
};

// What a drawer works from.
struct DrawTrackContext {
  // Layer, element and instance stay the same for a whole draw. The head values and the sequence
  // are replaced when DrawSequenceTrack enters a nested sequence, so the head counts frames of the
  // sequence held here.
  RoomLayer* layer;
  LayerElement* element;
  CSequenceInstance* instance;
  float head;
  float lastHead;
  float direction;
  CSequence* sequence;
};

// The key of the lowest channel that holds one.
CTrackKeyBase* DrawFirstKey(const Keyframe* keyframe) {
  if (!keyframe || !keyframe->channels) return nullptr;
  CTrackKeyBase* first = nullptr;
  // Buckets come in hash order, not channel order, so the whole table is scanned. With keys on
  // channels 3 and 1, the one on 1 wins; a hash of 0 marks an empty bucket.
  for (uint32_t i = 0; i < keyframe->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
    auto* key = static_cast<CTrackKeyBase*>(b.value);
    if (b.hash != 0 && key && (!first || key->channel < first->channel)) first = key;
  }
  return first;
}

// The keyframe under the head in the track's played store (its link
// chain's end), or null; *index its place in the store.
Keyframe* DrawActiveKeyframe(CSequenceBaseTrack* track, const DrawTrackContext& c, CKeyFrameStore** store = nullptr,
                             int32_t* index = nullptr) {
  CKeyFrameStore* s = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
  const int32_t k = s ? s->FindKeyframeAt(c.head, c.sequence->length) : -1;
  // Both outputs are written even when no keyframe is found: the index is then -1 and the store
  // may be null.
  if (store) *store = s;
  if (index) *index = k;
  return k >= 0 ? s->keyframes[k] : nullptr;
}

template <class Key>
Key* DrawActiveKey(CSequenceBaseTrack* track, const DrawTrackContext& c, SequenceKeyType type) {
  // The stored key type is compared before the downcast, so a key of another kind counts as no
  // key.
  CTrackKeyBase* key = DrawFirstKey(DrawActiveKeyframe(track, c));
  return key && key->keyType == type ? static_cast<Key*>(key) : nullptr;
}

// A colour byte: (multiplier + offset) x the element's channel, at most 255
// (and not below 0, nor NaN, so that it fits its byte).
uint32_t DrawColourByte(float multiply, float add, uint32_t channel) {
  const float v = (multiply + add) * float(channel);
  // Written as a negated test because NaN fails every comparison; it must give 0 here, since
  // converting it to an integer is undefined.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : uint32_t(v);
}

uint32_t DrawTrackColour(const TrackEvalNode* node, const LayerElement* element) {
  // Entries 0 to 2 of the node's colours pair with the low three bytes of the blend. With blend
  // 0x0080FF, multipliers 1, 0.5, 1 and no offset, the bytes 255, 128, 0 become 255, 64, 0, giving
  // 0x0040FF.
  const uint32_t blend = element->sequence.blend;
  uint32_t colour = 0;
  for (int c = 0; c < 3; ++c)
    colour |= DrawColourByte(node->colormultiply[c], node->coloradd[c], (blend >> (8 * c)) & 0xFFu) << (8 * c);
  return colour;
}

// At most 1; `floor` keeps it at 0 or above (NaN becomes 0 either way).
float DrawTrackAlpha(const TrackEvalNode* node, const LayerElement* element, bool floor) {
  // The limit applies to the product, not to the node's sum: 0.8 + 0.4 on an element of alpha 0.5
  // gives 0.6, not 0.5.
  const float a = (node->colormultiply[3] + node->coloradd[3]) * element->sequence.alpha;
  // NaN must be caught first, because it would pass both comparisons below and be returned.
  if (std::isnan(a)) return 0.0f;
  if (a > 1.0f) return 1.0f;
  return floor && a < 0.0f ? 0.0f : a;
}

// Declared ahead because the walk and the drawers call each other: nested sequences and clip masks
// start a new walk from inside one.
void DrawTrackList(const DrawTrackContext& c, TrackEvalNode* nodes, CSequenceBaseTrack* first);
void DrawSequenceInstance(const DrawTrackContext& c, TrackEvalNode* nodes, bool nested);

// ---- graphic tracks ---------------------------------------------------------------------------

// Frames a graphic track's sprite advances per sequence frame.
float DrawGraphicSpeed(const CSprite* sprite, const CSequence* outer) {
  // Dividing two rates per second gives sprite frames per sequence frame: 15 over 30 is 0.5. An
  // outer speed of zero leaves the rate undivided.
  const auto perOuter = [&](float speed) {
    return outer->playbackSpeed != 0.0f ? speed / outer->playbackSpeed : speed;
  };
  // A sprite with its own sequence takes its speed from there, and the sprite's own speed fields
  // are ignored.
  if (const auto* own = static_cast<const CSequence*>(sprite->sequence)) {
    if (own->playbackSpeedType == 1) {
      // This speed counts per game frame, so the game's rate turns it into a rate per second
      // first: 1 at 60 fps in a sequence of speed 30 gives 2.
      const double fps = GameClock_GetFPS(GameClock_Main());
      return outer->playbackSpeed != 0.0f ? own->playbackSpeed * float(fps / double(outer->playbackSpeed))
                                          : own->playbackSpeed;
    }
    return perOuter(own->playbackSpeed);
  }
  // A sprite speed of zero is read as 1, so it does not freeze the animation.
  const float speed = sprite->playbackSpeed != 0.0f ? sprite->playbackSpeed : 1.0f;
  return sprite->speedType == 0 ? perOuter(speed) : speed;
}

float DrawGraphicFrame(const DrawTrackContext& c, const TrackEvalNode* node, const CSprite* sprite,
                       const CKeyFrameStore* store, int32_t k) {
  const int32_t frames = sprite->frameCount;
  // One frame or none leaves no choice, and returning here also keeps the modulo below from
  // dividing by zero.
  if (frames < 2) return 0.0f;
  // An overridden image index ignores the head altogether. It keeps its fraction but stops at the
  // last frame: with 4 frames, 2.5 stays 2.5 and 9.5 becomes 3. NaN and negatives give 0.
  if (node->overrideFlags & 8) {
    const float index = node->imageindex;
    if (!(index > 0.0f)) return 0.0f;
    return std::min(index, float(frames - 1));
  }
  const Keyframe* key = store->keyframes[k];
  const float span = store->GetKeyframeLength(k, c.sequence->length);
  // This is the time spent in the key, held within its span. A key at frame 10 with span 20 gives
  // 5 for head 15 and 20 for head 40. A negative span counts as 0, because clamp needs ordered
  // bounds.
  const float w = std::clamp(c.head, key->frame, key->frame + std::max(span, 0.0f)) - key->frame;
  const float speed = DrawGraphicSpeed(sprite, c.sequence);
  float position = speed * w;
  // An overridden offset replaces the time in the key rather than adding to it; a negative one is
  // ignored.
  if ((node->overrideFlags & 4) && node->imageOffset >= 0.0f) position = node->imageOffset * speed;
  if (!std::isfinite(position)) position = 0.0f;
  if (const auto* own = static_cast<const CSequence*>(sprite->sequence)) {
    // The sprite's own sequence decides how the position wraps, and its first track turns the
    // wrapped position into an image. If that track does not hold sprite frames, frame 0 is drawn.
    CSequenceBaseTrack* frameTrack = own->firstTrack;
    if (!frameTrack || frameTrack->type != SEQ_TRACK_SPRITE_FRAMES) return 0.0f;
    float direction = c.lastHead > c.head ? -1.0f : 1.0f;
    bool finished = false, wrapped = false;
    Sequence_WrapHeadPosition(own, &position, &direction, &finished, &wrapped);
    return CSequenceSpriteFramesTrack_GetImageIndex(frameTrack, position, own->length);
  }
  // Without a sequence the frames simply repeat: with 4 frames, position 9.7 becomes 9 and then 1.
  // fmod keeps the sign, so -1 is raised to 3.
  const double whole = std::fmod(std::trunc(double(position)), double(frames));
  return float(whole < 0.0 ? whole + frames : whole);
}

void DrawGraphicTrack(const DrawTrackContext& c, TrackEvalNode* node, CSequenceBaseTrack* track) {
  CKeyFrameStore* store = nullptr;
  int32_t k = -1;
  CTrackKeyBase* key = DrawFirstKey(DrawActiveKeyframe(track, c, &store, &k));
  if (!key || key->keyType != SEQ_KEY_GRAPHIC) return;
  const int32_t index = static_cast<CGraphicTrackKey*>(key)->spriteIndex;
  CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
  if (!sprite) return;
  const float frame = DrawGraphicFrame(c, node, sprite, store, k);
  const uint32_t colour = DrawTrackColour(node, c.element);
  const float alpha = DrawTrackAlpha(node, c.element, true);
  // The draw position is only the sprite's origin plus the layer offset; the track's placement is
  // already in the world matrix.
  float x = float(sprite->xOrigin), y = float(sprite->yOrigin);
  float xscale = 1.0f, yscale = 1.0f;
  const float* m = node->matrix;
  // The lengths of the first two matrix rows give the scale whatever the rotation, because turning
  // a row does not change its length. Signs are lost, so both values are never negative.
  const float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  const float sy = std::sqrt(m[4] * m[4] + m[5] * m[5]);
  // A scale within a thousandth of 1 takes the plain draw, which absorbs rounding. Zero scales are
  // kept out because the stretch divides by them.
  const bool stretch = sprite->nineSlice && sprite->nineSlice->enabled && sx != 0.0f && sy != 0.0f &&
                       (sx < 0.999f || sx > 1.001f || sy < 0.999f || sy > 1.001f);
  const RoomRenderHooks& h = RoomRender_Hooks;
  if (!h.spriteDraw) return;
  if (!stretch) {
    h.spriteDraw(index, frame, x + c.layer->x, y + c.layer->y, xscale, yscale, 0.0f, colour, alpha);
    return;
  }
  // A nine-slice stretches: the node's scale leaves the world matrix and
  // becomes the draw's own scale.
  WorldMatrixScope restore;
  float world[16];
  std::memcpy(world, restore.Saved(), sizeof world);
  // The world is the node's matrix times what surrounds it, so dividing its first two rows removes
  // just the node's scale. With node scale 2 inside an outer scale of 3, the row length falls from
  // 6 to 3 and the draw supplies the 2.
  for (int i = 0; i < 4; ++i) {
    world[i] /= sx;
    world[4 + i] /= sy;
  }
  GR_SetMatrix(kMatrix_World, world);
  // The origin offset was scaled by the matrix before; with that scale taken out it must be scaled
  // by hand. An origin of 16 at scale 2 becomes 32.
  x *= sx;
  y *= sy;
  xscale = sx;
  yscale = sy;
  h.spriteDraw(index, frame, x + c.layer->x, y + c.layer->y, xscale, yscale, 0.0f, colour, alpha);
}

// ---- nested sequences ------------------------------------------------------------------------

void DrawSequenceTrack(const DrawTrackContext& c, TrackEvalNode* node, CSequenceBaseTrack* track) {
  CKeyFrameStore* store = nullptr;
  int32_t k = -1;
  Keyframe* keyframe = DrawActiveKeyframe(track, c, &store, &k);
  CTrackKeyBase* key = DrawFirstKey(keyframe);
  if (!key || key->keyType != SEQ_KEY_SEQUENCE) return;
  CSequence* nested = SequenceManager.GetSequence(static_cast<CSequenceTrackKey*>(key)->sequence);
  if (!nested) return;
  // A sequence that holds itself is not entered again.
  for (int32_t i = 0; i < SequenceStack.top; ++i) {
    // The stack holds each sequence being drawn, so indirect cycles are caught as well: with A
    // holding B and B holding A, the inner A is skipped and the recursion ends.
    if (SequenceStack.items[i] == nested) return;
  }
  // Keyframe, key and sequence become part of the path by which DrawInstanceTrack finds its
  // states, so their order must match the paths under which those states were stored.
  DrawStackEntry pushKeyframe(keyframe), pushKey(key), pushSequence(nested);
  float length = keyframe->length;
  // A stretched keyframe lasts until the next one, or to the sequence's end. Starting at 10 it has
  // length 30 if the next starts at 40, and 50 if it is the last in a sequence of length 60.
  if (keyframe->stretch)
    length = (k + 1 < store->keyframeCount ? store->keyframes[k + 1]->frame : c.sequence->length) - keyframe->frame;
  const float whole = std::trunc(c.head);
  // The end is exclusive and the head is cut to a whole frame: for start 10 and length 30, head
  // 39.9 still draws and 40 does not.
  if (!(keyframe->frame <= whole && whole < keyframe->frame + length)) return;
  // Gives the time since the key's start, stopping at its last whole frame: for start 10 and
  // length 30, head 39.5 gives 29. The inner max keeps the bounds ordered when the length is under
  // 1.
  const auto inKey = [&](float h) {
    return std::clamp(h, keyframe->frame, std::max(keyframe->frame, keyframe->frame + length - 1.0f)) - keyframe->frame;
  };
  const CSequence* outer = c.sequence;
  float speed = 1.0f;
  // Converts outer frames to nested frames: nested speed 60 in an outer of 30 advances 2 per outer
  // frame. An outer that counts per game frame takes the nested speed undivided, and an outer
  // speed of zero leaves the factor at 1.
  if (outer->playbackSpeed != 0.0f) {
    speed = nested->playbackSpeed;
    if (outer->playbackSpeedType == 0) speed /= outer->playbackSpeed;
  }
  // The same override bit selects imagespeed here but imageOffset in DrawGraphicFrame.
  if (node->overrideFlags & 4) speed *= node->imagespeed;
  float head = inKey(c.head) * speed;
  const float lastHead = inKey(c.lastHead) * speed;
  if (!std::isfinite(head)) head = 0.0f;
  // Direction is settled before wrapping, because a loop can carry the head behind the last one.
  // From 64 to 65 is forward, although 65 wraps to 5 in a looping sequence of length 60.
  float direction = lastHead > head ? -1.0f : 1.0f;
  bool finished = false, wrapped = false;
  Sequence_WrapHeadPosition(nested, &head, &direction, &finished, &wrapped);
  // The instance stays the outer one, so nested tracks find their objects and particle systems in
  // its maps.
  const DrawTrackContext inner{c.layer, c.element, c.instance, head, lastHead, direction, nested};
  DrawSequenceInstance(inner, node->activeTracks, true);
}

// ---- clip masks --------------------------------------------------------------------------------

void DrawClipMaskTrack(const DrawTrackContext& c, TrackEvalNode* node, CSequenceBaseTrack* track) {
  CSequenceBaseTrack* mask = nullptr;
  CSequenceBaseTrack* subject = nullptr;
  TrackEvalNode* maskNode = nullptr;
  TrackEvalNode* subjectNode = nullptr;
  TrackEvalNode* n = node->activeTracks;
  for (CSequenceBaseTrack* p = track->firstSubTrack; p; p = p->nextTrack) {
    // This filter must match the one in DrawTrackList. The node advances for every track that
    // passes it, even a second mask or subject that is otherwise ignored, or later tracks would
    // get the wrong node.
    if (SequenceTrack_IsParameterType(p->type) || !p->IsEnabled()) continue;
    if (p->type == SEQ_TRACK_CLIP_MASK_MASK && !mask) {
      mask = p;
      maskNode = n;
    } else if (p->type == SEQ_TRACK_CLIP_MASK_SUBJECT && !subject) {
      subject = p;
      subjectNode = n;
    }
    if (n) n = n->nextNode;
  }
  RenderStateManager& states = GR_RenderStates();
  if (g_clipMaskDepth == 0) states.PushStates();
  // Kept so that the subject draws with the caller's write and alpha test settings after the mask
  // pass has changed them.
  const int32_t kept[5] = {states.GetRenderState(kRS_ColorWriteEnable), states.GetRenderState(kRS_ZWriteEnable),
                           states.GetRenderState(kRS_AlphaTestEnable), states.GetRenderState(kRS_AlphaTestRef),
                           states.GetRenderState(kRS_AlphaTestFunc)};
  const auto maskStates = [&](int32_t stencilPass) {
    // The mask must mark the stencil without being seen: colour and depth writes go off, and the
    // alpha test drops pixels of alpha 0.
    states.SetRenderState(kRS_AlphaTestEnable, 1);
    states.SetRenderState(kRS_AlphaTestRef, 0);
    states.SetRenderState(kRS_AlphaTestFunc, kClipCompareGreater);
    states.SetRenderState(kRS_ColorWriteEnable, 0);
    states.SetRenderState(kRS_ZWriteEnable, 0);
    states.SetRenderState(kClipStencilPass, stencilPass);
  };
  const auto drawMask = [&] {
    // The depth is raised only while the mask's own content draws, so a clip mask found in there
    // works one stencil level higher.
    ++g_clipMaskDepth;
    if (mask && maskNode) {
      DrawStackEntry push(mask);
      DrawTrackList(c, maskNode->activeTracks, mask->firstSubTrack);
    }
    --g_clipMaskDepth;
  };
  // The mask raises the stencil from the depth by one where it is opaque.
  maskStates(kClipStencilIncrement);
  states.SetRenderState(kRS_StencilEnable, 1);
  // Testing for equality also limits each pixel to one step. At depth 0 the first hit raises it
  // from 0 to 1, and overlapping shapes in the mask no longer match there.
  states.SetRenderState(kClipStencilFunc, kClipCompareEqual);
  states.SetRenderState(kClipStencilRef, g_clipMaskDepth);
  drawMask();
  // A clip mask drawn inside another one's mask leaves colour writes off, so its subject does not
  // reach the picture.
  if (g_clipMaskDepth == 0) {
    states.SetRenderState(kRS_ColorWriteEnable, kept[0]);
    states.SetRenderState(kRS_ZWriteEnable, kept[1]);
    states.SetRenderState(kRS_AlphaTestEnable, kept[2]);
    states.SetRenderState(kRS_AlphaTestRef, kept[3]);
    states.SetRenderState(kRS_AlphaTestFunc, kept[4]);
  }
  // The subject shows only where the mask raised it.
  states.SetRenderState(kClipStencilRef, g_clipMaskDepth + 1);
  // The subject must leave the stencil alone, or the lowering pass would not find the values the
  // mask left.
  states.SetRenderState(kClipStencilPass, kClipStencilKeep);
  if (subject && subjectNode) {
    DrawStackEntry push(subject);
    DrawTrackList(c, subjectNode->activeTracks, subject->firstSubTrack);
  }
  // The mask again, lowering the stencil back for what follows.
  maskStates(kClipStencilDecrement);
  // The reference is still the depth plus one, so a pixel at 1 drops to 0 and then stops matching;
  // overlapping shapes lower it only once.
  drawMask();
  if (g_clipMaskDepth == 0) states.PopStates(false);
}

// ---- instances ----------------------------------------------------------------------------------

// As the layer draw pass draws an instance: its Draw event, else its sprite.
void DrawTrackInstance(CInstance* instance) {
  // An object with a Draw event is responsible for its whole picture, so its sprite is not drawn
  // as well.
  if (instance->m_object && Object_HasEvent(instance->m_object, kDraw_EventType, kDraw_Normal)) {
    struct Clear {
      ~Clear() { CurrentSkeletonInstance = nullptr; }
    } clear;
    CurrentSkeletonInstance = instance;
    PerformEvent(instance, instance, instance->m_objectIndex, kDraw_EventType, kDraw_Normal);
    return;
  }
  const RoomRenderHooks& h = RoomRender_Hooks;
  if (h.drawInstance && h.spriteExists && h.spriteExists(instance->m_spriteIndex))
    h.drawInstance(instance, (instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW) != 0);
}

void DrawInstanceTrack(const DrawTrackContext& c, TrackEvalNode*, CSequenceBaseTrack* track) {
  Keyframe* keyframe = DrawActiveKeyframe(track, c);
  // Unlike the other drawers, which use the lowest channel alone, this one draws an instance for
  // each channel's key.
  if (!keyframe || !keyframe->channels) return;
  DrawStackEntry pushKeyframe(keyframe);
  WorldMatrixScope restore;
  float identity[16];
  Matrix_Identity(identity);
  // Instances draw at their own position, so the world built up by the walk is set aside;
  // otherwise the track's placement would be added on top.
  GR_SetMatrix(kMatrix_World, identity);
  for (uint32_t i = 0; i < keyframe->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
    if (b.hash == 0 || !b.value) continue;
    const InstanceTrackState* state = nullptr;
    {
      // The path is the whole stack from the outermost sequence down to this key. It borrows the
      // stack's storage, so the lookup has to finish before the block ends and the key is popped.
      DrawStackEntry pushKey(static_cast<CSequenceBaseClass*>(b.value));
      TrackPath path;
      path.count = SequenceStack.top;
      path.items = reinterpret_cast<void**>(SequenceStack.items);
      state = InstanceStateMap_Find(c.instance->instanceStates, &path);
    }
    CInstance* instance = state && state->instanceId >= 0 ? InstanceIdMap_Find(state->instanceId) : nullptr;
    // Instances without this flag are passed over here, as are those whose id no longer finds an
    // instance.
    if (!instance || !(instance->m_instanceFlags & INSTANCE_DRAWN_BY_SEQUENCE)) continue;
    const uint32_t life = INSTANCE_DESTROY_DEFERRED | INSTANCE_VISIBLE | INSTANCE_DEACTIVATED | INSTANCE_DESTROYED;
    // One comparison asks for four things: visible is set, while deferred destruction, deactivated
    // and destroyed are all clear.
    if ((instance->m_instanceFlags & life) == INSTANCE_VISIBLE) DrawTrackInstance(instance);
  }
}

// ---- text -------------------------------------------------------------------------------------

int32_t DrawFrameSize(float v) { return std::isfinite(v) ? int32_t(std::clamp(v, -2.0e9f, 2.0e9f)) : -1; }

void DrawTextTrack(const DrawTrackContext& c, TrackEvalNode* node, CSequenceBaseTrack* track) {
  const auto* key = DrawActiveKey<CTextTrackKey>(track, c, SEQ_KEY_TEXT);
  if (!key || !key->text) return;
  const uint64_t set = node->setParameterMask;
  // Bits 20 to 22 tell whether frame size, character spacing and line spacing were set. Unset
  // values do not reach the text draw: the sizes become -1 and the spacings 0.
  const bool frame = (set >> 20) & 1;
  const int32_t width = frame ? DrawFrameSize(node->TextWord(0)) : -1;
  const int32_t height = frame ? DrawFrameSize(node->TextWord(2)) : -1;
  const float charSpacing = (set >> 21) & 1 ? node->TextWord(3) : 0.0f;
  const float lineSpacing = (set >> 22) & 1 ? node->TextWord(4) : 0.0f;
  Text_DrawInFrame(key->text, key->fontIndex, DrawTrackColour(node, c.element), DrawTrackAlpha(node, c.element, false),
                   width, height, uint32_t(key->alignment), key->wrap, charSpacing, lineSpacing);
}

// ---- particles --------------------------------------------------------------------------------

void DrawParticleTrack(const DrawTrackContext& c, TrackEvalNode* node, CSequenceBaseTrack* track) {
  CTrackKeyBase* key = DrawFirstKey(DrawActiveKeyframe(track, c));
  const auto* particle = key && key->keyType == SEQ_KEY_PARTICLE ? static_cast<CParticleTrackKey*>(key) : nullptr;
  OpenHashMap* systems = c.instance->particleSystems;
  OpenHashMap* keys = c.instance->particleKeys;
  if (!systems || !keys) return;
  const uintptr_t id = IntKey(track->trackId);
  // Stores the key of this draw, null in a gap between keys, for the comparison in the next draw.
  const auto remember = [&] { IntHashMap_Insert(keys, track->trackId, key); };
  const OpenHashMapBucket* entry = systems->FindBucket(id);
  // No entry and an entry of -1 mean the same thing: the track has no running system.
  int32_t system = entry ? IntIntHashMap_Value(*entry) : -1;
  if (system != -1) {
    const OpenHashMapBucket* last = keys->FindBucket(id);
    // A system lives as long as its key stays under the head. Moving to another key, or into a
    // gap, destroys it, and returning later starts a fresh one.
    if (!last || last->value != key) {
      ParticleSystem_Destroy(system);
      system = -1;
      // Written straight after the destruction, so the map does not keep naming a dead system if
      // the function returns below.
      IntIntHashMap_Insert(systems, track->trackId, -1);
    }
  }
  if (system == -1) {
    if (!particle || particle->particleSystemIndex == -1) {
      remember();
      return;
    }
    system = ParticleSystemAsset_Instantiate(particle->particleSystemIndex, -1, false, nullptr);
    IntIntHashMap_Insert(systems, track->trackId, system);
    // A failed creation leaves -1 in the map, so the next draw on this key tries again.
    if (system == -1) {
      remember();
      return;
    }
    // Only this track draws it.
    ParticleSystem_SetAutoDraw(system, false);
  }
  ParticleSystem_Draw(system, DrawTrackColour(node, c.element), DrawTrackAlpha(node, c.element, true));
  remember();
}

// ---- the walk -------------------------------------------------------------------------------------

void DrawTrackList(const DrawTrackContext& c, TrackEvalNode* nodes, CSequenceBaseTrack* first) {
  TrackEvalNode* node = nodes;
  for (CSequenceBaseTrack* p = first; p; p = p->nextTrack) {
    if (SequenceTrack_IsParameterType(p->type) || !p->IsEnabled()) continue;  // no node of their own
    TrackEvalNode* mine = node;
    // The node is used up before the visibility test. With tracks A, B, C and B hidden, C still
    // gets the third node and not B's.
    if (node) node = node->nextNode;
    if (!p->IsVisible()) continue;
    // Masks and subjects are drawn by DrawClipMaskTrack alone, and a track with no node left has
    // no evaluated values to draw from.
    if (p->type == SEQ_TRACK_CLIP_MASK_MASK || p->type == SEQ_TRACK_CLIP_MASK_SUBJECT || !mine) continue;
    DrawStackEntry push(p);
    WorldMatrixScope restore;
    // The scope above lasts until the end of this pass of the loop, so sub-tracks are drawn inside
    // their parent's matrix and the next sibling starts from the untouched one.
    DrawPrependWorld(mine->matrix);
    switch (p->type) {
      case SEQ_TRACK_GRAPHIC:
        DrawGraphicTrack(c, mine, p);
        break;
      case SEQ_TRACK_SEQUENCE:
        DrawSequenceTrack(c, mine, p);
        break;
      case SEQ_TRACK_CLIP_MASK:
        DrawClipMaskTrack(c, mine, p);
        break;
      case SEQ_TRACK_INSTANCE:
        DrawInstanceTrack(c, mine, p);
        break;
      case SEQ_TRACK_TEXT:
        DrawTextTrack(c, mine, p);
        break;
      case SEQ_TRACK_PARTICLE:
        DrawParticleTrack(c, mine, p);
        break;
      // Other track types draw nothing themselves, but their sub-tracks are still walked below.
      default:
        break;
    }
    // For a clip mask this second visit passes over the mask and subject, which are already drawn.
    if (p->firstSubTrack) DrawTrackList(c, mine->activeTracks, p->firstSubTrack);
  }
}

void DrawSequenceInstance(const DrawTrackContext& c, TrackEvalNode* nodes, bool nested) {
  WorldMatrixScope restore;
  const CSequence* s = c.sequence;
  // Moves the outermost sequence so that its origin lands on the element's position: origin (50,
  // 20) becomes a shift of (-50, -20). Nested sequences skip this step.
  if (!nested && (s->xorigin != 0.0f || s->yorigin != 0.0f)) {
    float origin[16];
    Matrix_Identity(origin);
    origin[12] = -s->xorigin;
    origin[13] = -s->yorigin;
    DrawPrependWorld(origin);
  }
  DrawTrackList(c, nodes, s->firstTrack);
}

}  // namespace

void Layer_DrawSequence(RoomLayer* layer, LayerElement* element) {
  if (!layer || !element || element->kind != ELEMENT_SEQUENCE) return;
  CSequenceManager_UpdateElement(element, true);
  // Looked up after the update, so that the instance and its nodes are the ones the update left
  // behind.
  CSequenceInstance* instance = SequenceManager.GetInstance(element->sequence.instance);
  CSequence* sequence = instance ? SequenceManager.GetSequence(instance->sequence) : nullptr;
  if (!instance || !instance->activeTracks || !sequence) return;
  WorldMatrixScope restore;
  const SequenceElementData& e = element->sequence;
  if (e.x != 0.0f || e.y != 0.0f || e.angle != 0.0f || e.xscale != 1.0f || e.yscale != 1.0f) {
    float scale[16], rotation[16], placement[16];
    Matrix_Identity(scale);
    scale[0] = e.xscale;
    scale[5] = e.yscale;
    Matrix_BuildRotationZ(rotation, e.angle);
    // Scale comes first, then rotation. Neither holds a translation, so the position can be
    // written straight into the product. At angle 0, scale 2 and x 100, the point 10 goes to 20
    // and then to 120.
    Matrix_Multiply(placement, scale, rotation);
    placement[12] = e.x;
    placement[13] = e.y;
    DrawPrependWorld(placement);
  }
  // As the lowest entry this sequence pushes, it starts the track paths and lets the cycle check
  // in DrawSequenceTrack recognise it.
  DrawStackEntry push(sequence);
  const DrawTrackContext c{
      layer, element, instance, instance->headPosition, instance->lastHeadPosition, instance->headDirection, sequence};
  DrawSequenceInstance(c, instance->activeTracks, false);
}

// Nonzero only while a mask's content is drawn; during the subject of an outermost clip mask it is
// 0 again.
int32_t Sequence_ClipMaskDepth() { return g_clipMaskDepth; }

// The room renderer calls sequence drawing only through this entry, so it needs no knowledge of
// the sequence code.
void SequenceElementDraw_InstallHooks() { RoomRender_Hooks.drawSequence = &Layer_DrawSequence; }
