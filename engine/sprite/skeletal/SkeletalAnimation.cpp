// Animations and their timelines: sampling keys (linear, stepped, Bezier), posing a skeleton blended with its
// current pose, and reporting the events crossed. A timeline is checked once when it joins an animation (targets in
// range, times finite and in order, orders that are permutations), so sampling trusts every index it reads.
#include <cmath>
#include <cstring>

#include "engine/sprite/skeletal/Skeletal.h"

namespace {

// The count is the number of floats stored per key. Zero marks kinds whose keys hold names, orders
// or events instead, and -1 marks an unknown type, which Skel_Timeline_Create refuses.
int32_t SkelTimelineValueCount(int32_t type) {
  switch (type) {
    case SKEL_TIMELINE_ROTATE: return 1;
    case SKEL_TIMELINE_TRANSLATE:
    case SKEL_TIMELINE_SCALE: return 2;
    case SKEL_TIMELINE_COLOR: return 4;
    case SKEL_TIMELINE_ATTACHMENT:
    case SKEL_TIMELINE_DRAW_ORDER:
    case SKEL_TIMELINE_EVENT: return 0;
    default: return -1;
  }
}

// The Bezier curve through (0, 0), (cx1, cy1), (cx2, cy2), (1, 1): y where x = fraction. x grows monotonically for
// handles inside [0, 1], so bisection on the curve parameter finds it.
float SkelBezierAt(const float* handles, float fraction) {
  const float cx1 = handles[0], cy1 = handles[1], cx2 = handles[2], cy2 = handles[3];
  // One axis of a cubic Bezier. The start point is 0, so its term drops out, and the end point is
  // 1, which leaves the bare t cubed.
  auto coord = [](float p1, float p2, float t) {
    const float u = 1.0f - t;
    return 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t;
  };
  float low = 0.0f, high = 1.0f;
  // Each pass halves the interval, so 24 passes narrow the parameter to about 2^-24, near the
  // precision of a float in this range. The fixed count also bounds the cost of a sample.
  for (int i = 0; i < 24; ++i) {
    const float mid = (low + high) * 0.5f;
    if (coord(cx1, cx2, mid) < fraction)
      low = mid;
    else
      high = mid;
  }
  return coord(cy1, cy2, (low + high) * 0.5f);
}

// Index of the last key at or before time; -1 before the first key.
int32_t SkelKeyAt(const SkelTimeline* timeline, float time) {
  // With times 0, 1, 1, 2 and time 1 the search ends at low = 3 and returns 2, so among keys that
  // share a time the last one wins. This relies on times being in ascending order.
  int32_t low = 0, high = timeline->keyCount;  // first key after time is in [low, high]
  while (low < high) {
    const int32_t mid = (low + high) / 2;
    if (timeline->times[mid] <= time)
      low = mid + 1;
    else
      high = mid;
  }
  return low - 1;
}

// Interpolated values of a numeric timeline at time into out; false before the first key.
bool SkelSampleValues(const SkelTimeline* timeline, float time, float* out) {
  const int32_t key = SkelKeyAt(timeline, time);
  // Returning false makes the caller leave the property as it is, so before the first key a
  // timeline has no influence on the pose.
  if (key < 0) return false;
  const int32_t n = timeline->valueCount;
  const float* from = timeline->values + key * n;
  // The last key has nothing to interpolate toward, so its values hold from there on whatever its
  // curve says. Testing this first also keeps the reads of key + 1 below inside the arrays.
  if (key + 1 >= timeline->keyCount || timeline->curves[key] == SKEL_CURVE_STEPPED) {
    for (int32_t i = 0; i < n; ++i) out[i] = from[i];
    return true;
  }
  const float span = timeline->times[key + 1] - timeline->times[key];
  // Keys at 1 and 3 sampled at 1.5 give a fraction of 0.25, so values 10 and 20 yield 12.5 on a
  // linear curve. The guard avoids a division by zero.
  float fraction = span > 0.0f ? (time - timeline->times[key]) / span : 1.0f;
  if (timeline->curves[key] == SKEL_CURVE_BEZIER) fraction = SkelBezierAt(timeline->bezier + key * 4, fraction);
  const float* to = from + n;
  for (int32_t i = 0; i < n; ++i) out[i] = from[i] + (to[i] - from[i]) * fraction;
  return true;
}

// Shortest signed turn from one angle to another, in (-180, 180].
float SkelAngleDelta(float from, float to) {
  // fmod keeps the sign of its first argument, so the result lies within (-360, 360) and one
  // correction by 360 is enough. From 350 to 10 the raw difference is -340, which becomes a turn
  // of +20.
  float delta = std::fmod(to - from, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  if (delta <= -180.0f) delta += 360.0f;
  return delta;
}

// Reports the keys in the window (after, upTo], in key order. Leaving out the start means an event
// that falls exactly on the boundary of two consecutive windows fires once. includeStart closes
// the window at the start for the stretch that follows a wrap. The sink receives a pointer into
// the timeline, not a copy.
void SkelFireEvents(const SkelTimeline* timeline, float after, float upTo, bool includeStart, SkelEventSink sink,
                    void* context) {
  for (int32_t k = 0; k < timeline->keyCount; ++k) {
    const float t = timeline->times[k];
    if ((t > after || (includeStart && t == after)) && t <= upTo) sink(context, &timeline->events[k]);
  }
}

// Whether a timeline's target exists in this skeleton: a skeleton of other data may be posed by mistake.
bool SkelTimelineFits(const SkelTimeline* timeline, const SkelSkeleton* skeleton) {
  // Comparing with the upper bound is enough for bones and slots, because
  // Skel_Animation_AddTimeline has already refused negative targets.
  switch (timeline->type) {
    case SKEL_TIMELINE_ROTATE:
    case SKEL_TIMELINE_TRANSLATE:
    case SKEL_TIMELINE_SCALE: return timeline->target < skeleton->bonesCount;
    case SKEL_TIMELINE_COLOR:
    case SKEL_TIMELINE_ATTACHMENT: return timeline->target < skeleton->slotsCount;
    case SKEL_TIMELINE_DRAW_ORDER: return skeleton->data->slotsCount == skeleton->slotsCount;
    default: return true;
  }
}

// Moves the timeline's property from its current value toward the sampled one by alpha: 0 leaves
// it and 1 reaches the key's value. Since the current value is the starting point, the order in
// which timelines and tracks are applied affects the result.
void SkelApplyTimeline(const SkelTimeline* timeline, SkelSkeleton* skeleton, float time, float alpha) {
  if (!SkelTimelineFits(timeline, skeleton)) return;
  float v[4];
  switch (timeline->type) {
    case SKEL_TIMELINE_ROTATE: {
      if (!SkelSampleValues(timeline, time, v)) return;
      SkelBone* bone = skeleton->bones[timeline->target];
      // Rotation keys are offsets from the setup pose. With a setup of 30, a key of 15 and a bone
      // now at 5, the target is 45, and an alpha of 0.5 turns the bone by 20 to 25.
      const float target = bone->data->rotation + v[0];
      bone->rotation += SkelAngleDelta(bone->rotation, target) * alpha;
      return;
    }
    case SKEL_TIMELINE_TRANSLATE: {
      if (!SkelSampleValues(timeline, time, v)) return;
      SkelBone* bone = skeleton->bones[timeline->target];
      // Translation keys are also offsets from the setup position, so a key of 0 means the setup
      // position and not the parent's origin.
      bone->x += (bone->data->x + v[0] - bone->x) * alpha;
      bone->y += (bone->data->y + v[1] - bone->y) * alpha;
      return;
    }
    case SKEL_TIMELINE_SCALE: {
      if (!SkelSampleValues(timeline, time, v)) return;
      SkelBone* bone = skeleton->bones[timeline->target];
      // Scale keys multiply the setup scale, so a key of 1 means the setup size. A setup scale of
      // 2 with a key of 1.5 aims at 3.
      bone->scaleX += (bone->data->scaleX * v[0] - bone->scaleX) * alpha;
      bone->scaleY += (bone->data->scaleY * v[1] - bone->scaleY) * alpha;
      return;
    }
    case SKEL_TIMELINE_COLOR: {
      if (!SkelSampleValues(timeline, time, v)) return;
      SkelColor& c = skeleton->slots[timeline->target]->color;
      // Colour keys are absolute values and replace the setup colour instead of modifying it.
      c.r += (v[0] - c.r) * alpha;
      c.g += (v[1] - c.g) * alpha;
      c.b += (v[2] - c.b) * alpha;
      c.a += (v[3] - c.a) * alpha;
      return;
    }
    case SKEL_TIMELINE_ATTACHMENT: {
      const int32_t key = SkelKeyAt(timeline, time);
      // An attachment can't be blended, so it switches in one step once alpha reaches one half. A
      // null name in the key empties the slot.
      if (key < 0 || alpha < 0.5f) return;
      const char* name = timeline->names[key];
      Skel_Slot_SetAttachment(skeleton->slots[timeline->target],
                              name ? Skel_Skeleton_GetAttachmentForSlotIndex(skeleton, timeline->target, name)
                                   : nullptr);
      return;
    }
    case SKEL_TIMELINE_DRAW_ORDER: {
      const int32_t key = SkelKeyAt(timeline, time);
      if (key < 0 || alpha < 0.5f) return;
      // Entry i of an order is the index of the slot drawn at position i. A null order stands for
      // the setup order, in which slots are drawn by their own index.
      const int32_t* order = timeline->orders[key];
      for (int32_t i = 0; i < skeleton->slotsCount; ++i)
        skeleton->drawOrder[i] = skeleton->slots[order ? order[i] : i];
      return;
    }
    default:
      return;
  }
}

}  // namespace

// Allocates a timeline with room for keyCount keys, which the caller fills before passing it to
// Skel_Animation_AddTimeline. Returns null for an unknown type, a count outside 1 to 2^20, or a
// failed allocation. The cap also keeps index products such as key * 4 well inside int32_t.
SkelTimeline* Skel_Timeline_Create(int32_t type, int32_t target, int32_t keyCount) {
  const int32_t valueCount = SkelTimelineValueCount(type);
  if (valueCount < 0 || keyCount <= 0 || keyCount > (1 << 20)) return nullptr;
  auto* timeline = static_cast<SkelTimeline*>(Skel_Allocate(sizeof(SkelTimeline), __FILE__, __LINE__));
  if (!timeline) return nullptr;
  timeline->type = type;
  timeline->target = target;
  // keyCount is set before the arrays exist because Skel_Timeline_Dispose loops over it when a
  // later allocation fails. That path also needs pointers not yet assigned to read as null, so it
  // depends on Skel_Allocate returning zeroed memory.
  timeline->keyCount = keyCount;
  timeline->valueCount = valueCount;
  const size_t keys = static_cast<size_t>(keyCount);
  timeline->times = static_cast<float*>(Skel_Allocate(sizeof(float) * keys, __FILE__, __LINE__));
  timeline->curves = static_cast<int32_t*>(Skel_Allocate(sizeof(int32_t) * keys, __FILE__, __LINE__));
  timeline->bezier = static_cast<float*>(Skel_Allocate(sizeof(float) * 4 * keys, __FILE__, __LINE__));
  bool made = timeline->times && timeline->curves && timeline->bezier;
  if (valueCount > 0) {
    timeline->values = static_cast<float*>(Skel_Allocate(sizeof(float) * valueCount * keys, __FILE__, __LINE__));
    made = made && timeline->values;
  }
  if (type == SKEL_TIMELINE_ATTACHMENT) {
    timeline->names = static_cast<char**>(Skel_Allocate(sizeof(char*) * keys, __FILE__, __LINE__));
    made = made && timeline->names;
  } else if (type == SKEL_TIMELINE_DRAW_ORDER) {
    timeline->orders = static_cast<int32_t**>(Skel_Allocate(sizeof(int32_t*) * keys, __FILE__, __LINE__));
    made = made && timeline->orders;
  } else if (type == SKEL_TIMELINE_EVENT) {
    timeline->events = static_cast<SkelEvent*>(Skel_Allocate(sizeof(SkelEvent) * keys, __FILE__, __LINE__));
    made = made && timeline->events;
  }
  // The allocations are checked together here, so a single cleanup covers a failure at whichever
  // point it happened.
  if (!made) {
    Skel_Timeline_Dispose(timeline);
    return nullptr;
  }
  return timeline;
}

// Also used on partly built timelines, so the per-key arrays are tested before they are read.
// Strings and orders held by the keys are freed first, since the arrays that point to them go
// afterwards.
void Skel_Timeline_Dispose(SkelTimeline* timeline) {
  if (!timeline) return;
  for (int32_t k = 0; k < timeline->keyCount; ++k) {
    if (timeline->names) Skel_Free(timeline->names[k]);
    if (timeline->orders) Skel_Free(timeline->orders[k]);
    if (timeline->events) {
      Skel_Free(timeline->events[k].name);
      Skel_Free(timeline->events[k].stringValue);
    }
  }
  Skel_Free(timeline->times);
  Skel_Free(timeline->values);
  Skel_Free(timeline->curves);
  Skel_Free(timeline->bezier);
  Skel_Free(timeline->names);
  Skel_Free(timeline->orders);
  Skel_Free(timeline->events);
  Skel_Free(timeline);
}

// Takes ownership of the timeline in both outcomes: on success the animation holds it, and on
// failure it is disposed here. A caller that gets false must not use or free it again. The keys
// must be filled in before the call, and later edits to them would bypass these checks.
bool Skel_Animation_AddTimeline(const SkelSkeletonData* data, SkelAnimation* animation, SkelTimeline* timeline) {
  bool ok = data && animation && timeline;
  if (ok) {
    switch (timeline->type) {
      case SKEL_TIMELINE_ROTATE:
      case SKEL_TIMELINE_TRANSLATE:
      case SKEL_TIMELINE_SCALE:
        ok = timeline->target >= 0 && timeline->target < data->bonesCount;
        break;
      case SKEL_TIMELINE_COLOR:
      case SKEL_TIMELINE_ATTACHMENT:
        ok = timeline->target >= 0 && timeline->target < data->slotsCount;
        break;
      // Draw order and event timelines act on no single bone or slot, so their target is not
      // checked.
      default:
        break;
    }
  }
  for (int32_t k = 0; ok && k < timeline->keyCount; ++k) {
    // Equal neighbouring times are allowed, which lets a value jump at one instant. Once ok turns
    // false, the conditions on the loops and checks stop further work on the keys.
    ok = std::isfinite(timeline->times[k]) && (k == 0 || timeline->times[k] >= timeline->times[k - 1]);
    for (int32_t i = 0; ok && i < timeline->valueCount; ++i)
      ok = std::isfinite(timeline->values[k * timeline->valueCount + i]);
    const int32_t curve = timeline->curves[k];
    ok = ok && curve >= SKEL_CURVE_LINEAR && curve <= SKEL_CURVE_BEZIER;
    if (ok && curve == SKEL_CURVE_BEZIER) {
      const float* h = timeline->bezier + k * 4;
      // The x handles must stay within [0, 1] so that x never runs backwards and the bisection in
      // SkelBezierAt has one answer. The y handles need only be finite, so a curve may overshoot
      // its end values.
      ok = h[0] >= 0.0f && h[0] <= 1.0f && h[2] >= 0.0f && h[2] <= 1.0f && std::isfinite(h[1]) && std::isfinite(h[3]);
    }
    if (ok && timeline->orders && timeline->orders[k]) {
      // A permutation: each slot exactly once.
      const int32_t* order = timeline->orders[k];
      // Entries that are in range and never repeat must cover each slot once. The order array must
      // hold at least slotsCount entries, because its length isn't recorded anywhere to check
      // against.
      for (int32_t i = 0; ok && i < data->slotsCount; ++i) {
        ok = order[i] >= 0 && order[i] < data->slotsCount;
        for (int32_t j = 0; ok && j < i; ++j) ok = order[j] != order[i];
      }
    }
  }
  if (ok && animation->timelinesCount == animation->timelinesCapacity) {
    // Capacity grows 4, 8, 16 and so on. The new pointer is stored only after success, so a failed
    // reallocation leaves the animation with its existing list intact.
    const int32_t wanted = animation->timelinesCapacity < 4 ? 4 : animation->timelinesCapacity * 2;
    void* grown = Skel_Hooks.reallocate(animation->timelines, sizeof(SkelTimeline*) * static_cast<size_t>(wanted),
                                        __FILE__, __LINE__);
    ok = grown != nullptr;
    if (ok) {
      animation->timelines = static_cast<SkelTimeline**>(grown);
      animation->timelinesCapacity = wanted;
    }
  }
  if (!ok) {
    Skel_Timeline_Dispose(timeline);
    return false;
  }
  animation->timelines[animation->timelinesCount++] = timeline;
  return true;
}

// Frees the timelines with their keys, then the animation itself. Track entries and mix entries
// keep bare pointers to animations, so a state must not apply an entry whose animation has been
// freed.
void Skel_Animation_Dispose(SkelAnimation* animation) {
  if (!animation) return;
  for (int32_t i = 0; i < animation->timelinesCount; ++i) Skel_Timeline_Dispose(animation->timelines[i]);
  Skel_Free(animation->timelines);
  Skel_Free(animation->name);
  Skel_Free(animation);
}

// Poses the skeleton at time and reports events passed since lastTime. A negative lastTime means
// nothing has played yet, so an event at time 0 falls inside the window. Without looping, time is
// not clamped: past the last key the values simply hold.
void Skel_Animation_Apply(const SkelAnimation* animation, SkelSkeleton* skeleton, float lastTime, float time,
                          bool loop, float alpha, SkelEventSink sink, void* context) {
  if (!animation || !skeleton || !std::isfinite(time)) return;
  const float duration = animation->duration;
  bool wrapped = false;
  if (loop && duration > 0.0f) {
    // Looping: a time past the end wraps; an event window that crosses a wrap fires both ends.
    const float loops = std::floor(time / duration), lastLoops = std::floor(lastTime / duration);
    // With a duration of 2, going from 1.5 to 2.25 raises the loop count from 0 to 1. Time becomes
    // 0.25, and the events fired are those in (1.5, 2] and then those in [0, 0.25].
    wrapped = lastTime >= 0.0f && loops > lastLoops;
    time -= loops * duration;
    if (lastTime >= 0.0f) lastTime -= lastLoops * duration;
  }
  for (int32_t i = 0; i < animation->timelinesCount; ++i) {
    const SkelTimeline* timeline = animation->timelines[i];
    if (timeline->type != SKEL_TIMELINE_EVENT) {
      SkelApplyTimeline(timeline, skeleton, time, alpha);
      continue;
    }
    // Posing goes on without a sink; just the reporting is skipped. Fading-out entries use this to
    // stay silent.
    if (!sink || !std::isfinite(lastTime)) continue;
    if (wrapped) {
      SkelFireEvents(timeline, lastTime, duration, false, sink, context);
      // The start is included because a key at time 0 belongs to the new pass and was not covered
      // by the window that ended at the duration.
      SkelFireEvents(timeline, 0.0f, time, true, sink, context);
    } else if (time > lastTime) {
      SkelFireEvents(timeline, lastTime, time, false, sink, context);
    }
  }
}

// --- mixing and the animation state --------------------------------------------------------------------------------

namespace {

char kSkelEmptyName[] = "<empty>";
// Has no timelines, so fading to it returns what the old animation keyed to the setup pose. It is
// shared by the states and lives in static storage, which works because disposing an entry never
// frees its animation.
SkelAnimation kSkelEmptyAnimation = {kSkelEmptyName, 0.0f, 0, 0, nullptr};

// Whether an animation keys the property a timeline keys (same kind and target).
bool SkelAnimationKeys(const SkelAnimation* animation, const SkelTimeline* like) {
  for (int32_t i = 0; i < animation->timelinesCount; ++i) {
    const SkelTimeline* timeline = animation->timelines[i];
    if (timeline->type == like->type && (like->type == SKEL_TIMELINE_DRAW_ORDER || timeline->target == like->target))
      return true;
  }
  return false;
}

// Moves a timeline's property weight of the way back to the setup pose.
void SkelBlendTowardSetup(SkelSkeleton* skeleton, const SkelTimeline* timeline, float weight) {
  if (!SkelTimelineFits(timeline, skeleton)) return;
  switch (timeline->type) {
    case SKEL_TIMELINE_ROTATE: {
      SkelBone* bone = skeleton->bones[timeline->target];
      bone->rotation += SkelAngleDelta(bone->rotation, bone->data->rotation) * weight;
      return;
    }
    case SKEL_TIMELINE_TRANSLATE: {
      SkelBone* bone = skeleton->bones[timeline->target];
      bone->x += (bone->data->x - bone->x) * weight;
      bone->y += (bone->data->y - bone->y) * weight;
      return;
    }
    case SKEL_TIMELINE_SCALE: {
      SkelBone* bone = skeleton->bones[timeline->target];
      bone->scaleX += (bone->data->scaleX - bone->scaleX) * weight;
      bone->scaleY += (bone->data->scaleY - bone->scaleY) * weight;
      return;
    }
    case SKEL_TIMELINE_COLOR: {
      SkelSlot* slot = skeleton->slots[timeline->target];
      const SkelColor& setup = slot->data->color;
      slot->color.r += (setup.r - slot->color.r) * weight;
      slot->color.g += (setup.g - slot->color.g) * weight;
      slot->color.b += (setup.b - slot->color.b) * weight;
      slot->color.a += (setup.a - slot->color.a) * weight;
      return;
    }
    case SKEL_TIMELINE_ATTACHMENT: {
      if (weight < 0.5f) return;
      SkelSlot* slot = skeleton->slots[timeline->target];
      const char* name = slot->data->attachmentName;
      Skel_Slot_SetAttachment(slot, name ? Skel_Skeleton_GetAttachmentForSlotIndex(skeleton, timeline->target, name)
                                         : nullptr);
      return;
    }
    case SKEL_TIMELINE_DRAW_ORDER:
      if (weight < 0.5f) return;
      for (int32_t i = 0; i < skeleton->slotsCount; ++i) skeleton->drawOrder[i] = skeleton->slots[i];
      return;
    default:
      return;
  }
}

void SkelDisposeEntryChain(SkelTrackEntry* entry) {
  while (entry) {
    // The link is read before the entry is freed, since it lives in that entry's memory. The
    // animations belong to others and stay untouched.
    SkelTrackEntry* next = entry->mixingFrom;
    Skel_Free(entry);
    entry = next;
  }
}

// Events crossed during an apply are queued and delivered once every track is posed, so a listener that starts or
// clears animations never frees an entry the apply is still using.
struct SkelQueuedEvent {
  int32_t trackIndex;
  SkelTrackEntry* entry;
  // Points into the animation's timeline, so that animation has to stay alive until the queue has
  // been delivered.
  const SkelEvent* event;
};

struct SkelEventQueue {
  SkelQueuedEvent* items;
  int32_t count, capacity;
  SkelTrackEntry* entry;  // the entry whose events are being collected
};

// The sink passed to Skel_Animation_Apply while a state is posed. If the queue can't grow, this
// event is dropped and those already queued are kept.
void SkelQueueEvent(void* context, const SkelEvent* event) {
  auto* queue = static_cast<SkelEventQueue*>(context);
  if (queue->count == queue->capacity) {
    const int32_t wanted = queue->capacity < 8 ? 8 : queue->capacity * 2;
    void* grown =
        Skel_Hooks.reallocate(queue->items, sizeof(SkelQueuedEvent) * static_cast<size_t>(wanted), __FILE__, __LINE__);
    if (!grown) return;
    queue->items = static_cast<SkelQueuedEvent*>(grown);
    queue->capacity = wanted;
  }
  queue->items[queue->count++] = {queue->entry->trackIndex, queue->entry, event};
}

// Poses one entry over what lies beneath: with an entry fading out, the pair cross-fades linearly, properties only
// the new animation keys start from the setup pose on the first track, and properties only the old one keys return to
// the setup pose as the fade completes.
void SkelApplyEntry(SkelTrackEntry* entry, SkelSkeleton* skeleton, bool firstTrack, SkelEventQueue* queue) {
  SkelEventSink sink = queue ? SkelQueueEvent : nullptr;
  if (queue) queue->entry = entry;
  SkelTrackEntry* from = entry->mixingFrom;
  // With no fade the entry is applied at full strength, so on a higher track it replaces what
  // lower tracks set for the properties it keys.
  if (!from) {
    Skel_Animation_Apply(entry->animation, skeleton, entry->lastTime, entry->trackTime, entry->loop, 1.0f, sink,
                         queue);
    entry->lastTime = entry->trackTime;
    return;
  }
  float weight = entry->mixDuration > 0.0f ? entry->mixTime / entry->mixDuration : 1.0f;
  // Written as a negation so that NaN also ends up as full weight, along with values past the end
  // of the fade.
  if (!(weight < 1.0f)) weight = 1.0f;
  if (weight < 0.0f) weight = 0.0f;
  // The old entry is posed first so the new one can blend over it. The call recurses, so a chain
  // of interrupted fades is built up from its oldest entry. The null queue keeps entries that are
  // fading out from reporting events, though their lastTime still advances.
  SkelApplyEntry(from, skeleton, firstTrack, nullptr);
  const SkelAnimation* to = entry->animation;
  // Without this reset the blend would start from the previous frame's result. With a setup x of
  // 0, a key giving 10 and a weight of 0.25, x should be 2.5, but a second apply would start at
  // 2.5 and reach 4.375. Higher tracks skip it so that they blend from the pose of the tracks
  // below.
  if (firstTrack) {
    for (int32_t i = 0; i < to->timelinesCount; ++i)
      if (!SkelAnimationKeys(from->animation, to->timelines[i])) SkelBlendTowardSetup(skeleton, to->timelines[i], 1.0f);
  }
  Skel_Animation_Apply(to, skeleton, entry->lastTime, entry->trackTime, entry->loop, weight, sink, queue);
  entry->lastTime = entry->trackTime;
  // Runs after the new animation is applied and covers what it doesn't key. An old value of 10
  // over a setup of 0 becomes 7.5 at weight 0.25 and reaches 0 at full weight.
  for (int32_t i = 0; i < from->animation->timelinesCount; ++i)
    if (!SkelAnimationKeys(to, from->animation->timelines[i]))
      SkelBlendTowardSetup(skeleton, from->animation->timelines[i], weight);
}

// Advances an entry and, through recursion, the entries it is fading from. With a mixDuration of
// 0.2 and steps of 0.1, the second update brings the weight to 1, the next apply poses at that
// weight, and the third update frees the old chain.
void SkelUpdateEntry(SkelTrackEntry* entry, float delta) {
  entry->trackTime += delta * entry->timeScale;
  SkelTrackEntry* from = entry->mixingFrom;
  if (!from) return;
  // A fade that reached full weight has been applied once at that weight: its chain is done.
  if (entry->mixTime >= entry->mixDuration) {
    SkelDisposeEntryChain(from);
    entry->mixingFrom = nullptr;
    return;
  }
  SkelUpdateEntry(from, delta);
  // The fade advances by delta without the entry's own timeScale, so pausing or slowing an
  // animation doesn't stall its fade.
  entry->mixTime += delta;
}

// Puts a new entry on a track and returns it, still owned by the state. The arguments are checked
// here as well as in Skel_AnimationState_SetAnimation, because the empty animation arrives without
// passing through that function.
SkelTrackEntry* SkelStartEntry(SkelAnimationState* state, int32_t trackIndex, SkelAnimation* animation, bool loop,
                               float mixDuration) {
  if (!state || !animation || trackIndex < 0 || trackIndex >= kSkelMaxTracks) return nullptr;
  if (trackIndex >= state->tracksCount) {
    void* grown = Skel_Hooks.reallocate(state->tracks, sizeof(SkelTrackEntry*) * static_cast<size_t>(trackIndex + 1),
                                        __FILE__, __LINE__);
    if (!grown) return nullptr;
    state->tracks = static_cast<SkelTrackEntry**>(grown);
    // Tracks between the old end and the new index start empty, and the loops over tracks skip or
    // tolerate these nulls.
    for (int32_t i = state->tracksCount; i <= trackIndex; ++i) state->tracks[i] = nullptr;
    state->tracksCount = trackIndex + 1;
  }
  // The entry is allocated before the current one is touched, so a failure here leaves the track
  // playing what it had.
  auto* entry = static_cast<SkelTrackEntry*>(Skel_Allocate(sizeof(SkelTrackEntry), __FILE__, __LINE__));
  if (!entry) return nullptr;
  entry->animation = animation;
  entry->loop = loop;
  entry->trackIndex = trackIndex;
  // A negative time marks an entry not yet applied, which lets events at time 0 fire on the first
  // apply and keeps that apply from counting as a wrap.
  entry->lastTime = -1.0f;
  entry->timeScale = 1.0f;
  SkelTrackEntry* current = state->tracks[trackIndex];
  if (current && mixDuration > 0.0f) {
    entry->mixDuration = mixDuration;
    // The current entry is kept with its own mixingFrom, so starting an animation in the middle of
    // a fade continues from the blended pose instead of jumping.
    entry->mixingFrom = current;
  } else {
    SkelDisposeEntryChain(current);
  }
  state->tracks[trackIndex] = entry;
  return entry;
}

}  // namespace

// Keeps a pointer to the skeleton data, which Skel_AnimationStateData_Dispose doesn't free. The
// data must outlive this object, since mixes are looked up and stored through its animations.
SkelAnimationStateData* Skel_AnimationStateData_Create(SkelSkeletonData* skeletonData) {
  if (!skeletonData) return nullptr;
  auto* stateData =
      static_cast<SkelAnimationStateData*>(Skel_Allocate(sizeof(SkelAnimationStateData), __FILE__, __LINE__));
  if (stateData) stateData->skeletonData = skeletonData;
  return stateData;
}

void Skel_AnimationStateData_Dispose(SkelAnimationStateData* stateData) {
  if (!stateData) return;
  Skel_Free(stateData->mixes);
  Skel_Free(stateData);
}

// Mixes are directional: setting walk to run says nothing about run to walk. Setting the same pair
// again overwrites its duration, so a pair is stored once. The negated comparison refuses NaN as
// well as negative durations.
bool Skel_AnimationStateData_SetMixByName(SkelAnimationStateData* stateData, const char* fromName, const char* toName,
                                          float duration) {
  if (!stateData || !(duration >= 0.0f) || !std::isfinite(duration)) return false;
  const SkelAnimation* from = Skel_SkeletonData_FindAnimation(stateData->skeletonData, fromName);
  const SkelAnimation* to = Skel_SkeletonData_FindAnimation(stateData->skeletonData, toName);
  if (!from || !to) return false;
  for (int32_t i = 0; i < stateData->mixesCount; ++i) {
    if (stateData->mixes[i].from == from && stateData->mixes[i].to == to) {
      stateData->mixes[i].duration = duration;
      return true;
    }
  }
  if (stateData->mixesCount == stateData->mixesCapacity) {
    const int32_t wanted = stateData->mixesCapacity < 4 ? 4 : stateData->mixesCapacity * 2;
    void* grown = Skel_Hooks.reallocate(stateData->mixes, sizeof(SkelMixEntry) * static_cast<size_t>(wanted),
                                        __FILE__, __LINE__);
    if (!grown) return false;
    stateData->mixes = static_cast<SkelMixEntry*>(grown);
    stateData->mixesCapacity = wanted;
  }
  stateData->mixes[stateData->mixesCount++] = {from, to, duration};
  return true;
}

// Matches animations by pointer, not by name, and falls back to defaultMix for a pair that was
// never set. stateData must not be null.
float Skel_AnimationStateData_GetMix(const SkelAnimationStateData* stateData, const SkelAnimation* from,
                                     const SkelAnimation* to) {
  for (int32_t i = 0; i < stateData->mixesCount; ++i)
    if (stateData->mixes[i].from == from && stateData->mixes[i].to == to) return stateData->mixes[i].duration;
  return stateData->defaultMix;
}

SkelAnimationState* Skel_AnimationState_Create(SkelAnimationStateData* data) {
  if (!data) return nullptr;
  auto* state = static_cast<SkelAnimationState*>(Skel_Allocate(sizeof(SkelAnimationState), __FILE__, __LINE__));
  if (!state) return nullptr;
  state->data = data;
  state->timeScale = 1.0f;
  return state;
}

// Frees the entries along with their fade chains. The shared state data is left alone, since other
// states may use it.
void Skel_AnimationState_Dispose(SkelAnimationState* state) {
  if (!state) return;
  for (int32_t i = 0; i < state->tracksCount; ++i) SkelDisposeEntryChain(state->tracks[i]);
  Skel_Free(state->tracks);
  Skel_Free(state);
}

SkelTrackEntry* Skel_AnimationState_SetAnimation(SkelAnimationState* state, int32_t trackIndex,
                                                 SkelAnimation* animation, bool loop) {
  if (!state || !animation || trackIndex < 0 || trackIndex >= kSkelMaxTracks) return nullptr;
  const SkelTrackEntry* current = trackIndex < state->tracksCount ? state->tracks[trackIndex] : nullptr;
  // The first animation on an empty track has nothing to fade from, so it starts at full weight.
  const float mix = current ? Skel_AnimationStateData_GetMix(state->data, current->animation, animation) : 0.0f;
  return SkelStartEntry(state, trackIndex, animation, loop, mix);
}

// Lets a track fade out to the setup pose. With a duration of 0, or an invalid one, the old chain
// is dropped at once and the skeleton keeps its last pose, because the empty animation keys
// nothing.
SkelTrackEntry* Skel_AnimationState_SetEmptyAnimation(SkelAnimationState* state, int32_t trackIndex,
                                                      float mixDuration) {
  if (!(mixDuration >= 0.0f) || !std::isfinite(mixDuration)) mixDuration = 0.0f;
  return SkelStartEntry(state, trackIndex, &kSkelEmptyAnimation, false, mixDuration);
}

// Stops the track without a fade. The skeleton isn't touched, and tracksCount stays the same, so
// the slot can be used again.
void Skel_AnimationState_ClearTrack(SkelAnimationState* state, int32_t trackIndex) {
  if (!state || trackIndex < 0 || trackIndex >= state->tracksCount) return;
  SkelDisposeEntryChain(state->tracks[trackIndex]);
  state->tracks[trackIndex] = nullptr;
}

// During a fade this is the new entry, with the old one reachable through mixingFrom. The pointer
// is borrowed and becomes invalid once the state frees the entry.
SkelTrackEntry* Skel_AnimationState_GetCurrent(const SkelAnimationState* state, int32_t trackIndex) {
  if (!state || trackIndex < 0 || trackIndex >= state->tracksCount) return nullptr;
  return state->tracks[trackIndex];
}

void Skel_AnimationState_Update(SkelAnimationState* state, float delta) {
  if (!state || !std::isfinite(delta)) return;
  delta *= state->timeScale;
  for (int32_t i = 0; i < state->tracksCount; ++i)
    if (state->tracks[i]) SkelUpdateEntry(state->tracks[i], delta);
}

// Poses the tracks in ascending order, so higher ones layer over lower ones, and then delivers the
// queued events. The first occupied track counts as the first even when its index isn't 0.
void Skel_AnimationState_Apply(SkelAnimationState* state, SkelSkeleton* skeleton) {
  if (!state || !skeleton) return;
  SkelEventQueue queue = {nullptr, 0, 0, nullptr};
  bool first = true;
  for (int32_t i = 0; i < state->tracksCount; ++i) {
    if (!state->tracks[i]) continue;
    SkelApplyEntry(state->tracks[i], skeleton, first, &queue);
    first = false;
  }
  // The queue is local, so a listener can change tracks while this loop runs. It must not dispose
  // the state itself, which is read again for the next event.
  for (int32_t k = 0; k < queue.count; ++k) {
    const SkelQueuedEvent& item = queue.items[k];
    // A listener may have replaced or cleared the track: its remaining events are dropped with it.
    if (!state->listener || item.trackIndex >= state->tracksCount || state->tracks[item.trackIndex] != item.entry)
      continue;
    state->listener(state, SKEL_EVENT_EVENT, item.entry, item.event);
  }
  Skel_Free(queue.items);
}
