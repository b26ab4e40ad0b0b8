// The script properties of tracks (the common ten, "interpolation" of
// parameter tracks, "mask" and "subject" of clip masks) and the "keyframes"
// variable of keyframe stores.
// Invariants: a sub-track list stays a well-formed chain with no loop: a
// track is taken out of any list before it joins one, is named once, and
// never becomes a sub-track of itself or of its own descendant; a refused
// write changes nothing; a tag a write removes is freed.
#include <unordered_set>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sequence/properties/SequenceProperties.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// The kind is checked before the cast, because self may be any object or null. On null the error
// is already raised and callers just return, leaving the result untouched.
CSequenceBaseTrack* TrackSelf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (object && object->m_kind == OBJECT_KIND_SEQ_TRACK) return static_cast<CSequenceBaseTrack*>(object);
  Error_Raise("trying to access a track property of another object");
  return nullptr;
}

CSequenceParameterTrack* ParameterTrackSelf(CInstance* self) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t) return nullptr;
  // Only these three types are treated as CSequenceParameterTrack; the cast would be wrong for any
  // other track.
  if (t->type == SEQ_TRACK_REAL || t->type == SEQ_TRACK_COLOUR || t->type == SEQ_TRACK_AUDIO_EFFECT) {
    return static_cast<CSequenceParameterTrack*>(t);
  }
  Error_Raise("trying to access a parameter track property of another track");
  return nullptr;
}

// Clip masks need no cast to a class of their own: their mask and subject are ordinary sub-tracks,
// found by type.
CSequenceBaseTrack* ClipMaskSelf(CInstance* self) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t) return nullptr;
  if (t->type == SEQ_TRACK_CLIP_MASK) return t;
  Error_Raise("trying to access a clip mask property of another track");
  return nullptr;
}

// Takes a snapshot in list order. SetTrackTracks depends on this, because detaching a track clears
// its nextTrack and would cut short a walk along the live chain.
std::vector<CSequenceBaseTrack*> SubTracks(const CSequenceBaseTrack* t) {
  std::vector<CSequenceBaseTrack*> tracks;
  for (CSequenceBaseTrack* s = t->firstSubTrack; s; s = s->nextTrack) tracks.push_back(s);
  return tracks;
}

// Whether `candidate` is the track or one of its ancestors.
bool IsSelfOrAncestor(const CSequenceBaseTrack* track, const CSequenceBaseTrack* candidate) {
  // The walk ends at the track without a parent, which holds only as long as the parent chain has
  // no loop.
  for (const CSequenceBaseTrack* t = track; t; t = t->parentTrack) {
    if (t == candidate) return true;
  }
  return false;
}

// ---- common properties -----------------------------------------------------------------

void GetTrackType(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  // Getters find the index in args[0]; setters find the value in args[0] and the index in args[1].
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, t->type);
}

void GetTrackName(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  // A track without a name reads as an empty string, never as a null pointer.
  RValue_InitString(result, t->name ? t->name : "");
}

void SetTrackName(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[1])) return;
  const char* text = ZqrGS(args, 0);
  // Without a text the old name stays and the track is not marked as changed.
  if (!text) return;
  // Copied before the old name is freed, so the text would survive even if it were the old name
  // itself. The subtype is derived again only once the new name is in place.
  char* copy = Sequence_CopyText(text);
  Sequence_FreeText(&t->name);
  t->name = copy;
  t->DeriveSubType();
  t->MarkChanged();
}

void GetTrackSubType(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, t->subType);
}

void GetTrackTraits(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitInt32(result, t->traits);
}

void SetTrackTraits(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[1])) return;
  // Stored as given, with no range check.
  t->traits = RValue_GetInt32(&args[0]);
  t->MarkChanged();
}

void GetTrackTracks(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t) return;
  // The list is rebuilt from the chain at each read, so a script that changes the returned array
  // does not change the track; it has to assign the property.
  const std::vector<CSequenceBaseTrack*> tracks = SubTracks(t);
  SeqProp_ReadObjects(result, &args[0], tracks.data(), static_cast<int32_t>(tracks.size()));
}

void SetTrackTracks(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  static const char* const kInvalid = "Invalid array passed to tracks property";
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t) return;
  // Only the whole list can be replaced. An index, even a valid one, is an error here, while
  // reading accepts one.
  if (SeqProp_Index(&args[1]) != SEQ_PROPERTY_NO_INDEX) {
    Error_Raise("Can't currently set an individual element of the tracks property");
    return;
  }
  const CountedArray* array = SeqProp_ListArray(&args[0], kInvalid);
  if (!array) return;
  std::vector<CSequenceBaseTrack*> wanted;
  std::unordered_set<CSequenceBaseTrack*> seen;
  // This loop only collects and checks. Nothing is unlinked until every entry has passed, so an
  // error halfway leaves all lists as they were.
  for (int32_t k = 0; k < array->length; ++k) {
    if (!SeqProp_IsObjectOfKind(&array->items[k], OBJECT_KIND_SEQ_TRACK)) {
      Error_Raise("Entry %d in array passed to tracks property is not a track", k);
      return;
    }
    auto* track = static_cast<CSequenceBaseTrack*>(array->items[k].obj);
    // The track itself or an ancestor would close a loop.
    if (IsSelfOrAncestor(t, track)) {
      Error_RaiseText(kInvalid);
      return;
    }
    // A repeated track counts once, at its first place: a, b, a becomes a, b. Linking it twice
    // would break the chain.
    if (seen.insert(track).second) wanted.push_back(track);
  }
  // Sub-tracks that the new array no longer names end up in no list at all.
  for (CSequenceBaseTrack* s : SubTracks(t)) {
    if (!seen.count(s)) SeqProp_DetachTrack(s);
  }
  // Kept tracks are unlinked as well, and newcomers leave their former parent or sequence, so each
  // one is free before it is linked again.
  for (CSequenceBaseTrack* s : wanted) SeqProp_DetachTrack(s);
  t->firstSubTrack = nullptr;
  t->lastSubTrack = nullptr;
  // Each goes to the front, so linking from the last keeps the array order.
  for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) t->AddSubTrack(*it);
  t->MarkChanged();
}

template <int32_t TagType>
void GetTrackTagState(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  // The tag stands for the off state: a track with TAG_INVISIBLE reads visible as 0, one without
  // it as 1.
  RValue_InitReal(result, t->FindTag(TagType) ? 0.0 : 1.0);
}

template <int32_t TagType>
void SetTrackTagState(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[1])) return;
  const bool on = RValue_GetBool(&args[0]);
  // The missing tag means on, so equal values mean that nothing changes. Returning here avoids a
  // second tag and a needless change mark.
  if (on == (t->FindTag(TagType) == nullptr)) return;
  if (on) {
    t->RemoveTag(TagType);  // frees the tag
  } else if (TagType == TAG_INVISIBLE) {
    t->SetTag(new TagInvisible());
  } else {
    t->SetTag(new TagDisable());
  }
  t->MarkChanged();
}

void GetTrackLinked(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, CSequenceBaseTrack_GetLinkedTrack(t) ? 1.0 : 0.0);
}

void GetTrackLinkedTrack(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  CSequenceBaseTrack* linked = CSequenceBaseTrack_GetLinkedTrack(t);
  // An unlinked track reads as -1, where a linked one gives the track object.
  if (linked) {
    RValue_InitObject(result, linked);
  } else {
    RValue_InitReal(result, -1.0);
  }
}

// The store "keyframes" works on: the link chain's last track's when linked.
CKeyFrameStore* EffectiveStore(CSequenceBaseTrack* t) {
  CSequenceBaseTrack* linked = CSequenceBaseTrack_GetLinkedTrack(t);
  // May be null when there is no store; then reading gives -1 and writing raises the "corrupted"
  // error.
  return linked ? CSequenceBaseTrack_GetLinkedKeyframeStore(linked) : t->GetKeyframeStore();
}

void GetTrackKeyframes(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t) return;
  SeqProp_ReadKeyframes(result, &args[0], EffectiveStore(t));
}

void SetTrackKeyframes(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = TrackSelf(self);
  if (!t) return;
  // The store marks itself as changed; this marks the track the script wrote to, which for a
  // linked track is not the one whose store was replaced.
  if (SeqProp_WriteKeyframes(EffectiveStore(t), &args[0], &args[1], "Track data is corrupted")) t->MarkChanged();
}

// ---- extra properties ------------------------------------------------------------------

void GetInterpolation(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceParameterTrack* t = ParameterTrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, t->interpolation);
}

void SetInterpolation(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceParameterTrack* t = ParameterTrackSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[1])) return;
  const int32_t mode = RValue_GetInt32(&args[0]);
  // Only 0 and 1 are accepted. Another value is logged and ignored, not raised as an error, so the
  // script runs on with the old mode.
  if (mode != 0 && mode != 1) {
    DebugConsole->Output("Trying to set interpolation property of track to out-of-bounds value %f\n",
                         RValue_AsReal(&args[0]));
    return;
  }
  t->interpolation = mode;
  t->MarkChanged();
}

// The first match in list order counts, so later sub-tracks of the same type are invisible to
// "mask" and "subject".
CSequenceBaseTrack* FirstSubTrackOfType(const CSequenceBaseTrack* t, int32_t type) {
  for (CSequenceBaseTrack* s = t->firstSubTrack; s; s = s->nextTrack) {
    if (s->type == type) return s;
  }
  return nullptr;
}

template <int32_t WantedType>
void GetMaskChild(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceBaseTrack* t = ClipMaskSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[0])) return;
  CSequenceBaseTrack* child = FirstSubTrackOfType(t, WantedType);
  if (child) {
    RValue_InitObject(result, child);
  } else {
    RValue_InitReal(result, -1.0);
  }
}

// The first sub-track of the wanted type is replaced in place by the new
// one; without one the new track goes to the front.
void SetMaskChildInPlace(CSequenceBaseTrack* clipMask, CSequenceBaseTrack* track, int32_t wantedType) {
  // Looked up before the detach below, so that assigning the present child is seen as no change
  // and keeps its place.
  CSequenceBaseTrack* old = FirstSubTrackOfType(clipMask, wantedType);
  if (old == track) return;
  // Must come before old's links are copied: if the new track is a neighbour of old, those links
  // would otherwise point back at the new track itself.
  SeqProp_DetachTrack(track);
  if (!old) {
    clipMask->AddSubTrack(track);
    return;
  }
  // Splices the track into old's place. With children m, x and a new mask n, n takes over m's
  // links, x points back to n, and n becomes the first sub-track.
  track->parentTrack = clipMask;
  track->previousTrack = old->previousTrack;
  track->nextTrack = old->nextTrack;
  if (old->previousTrack) {
    old->previousTrack->nextTrack = track;
    GC_WriteBarrier(old->previousTrack, track);
    GC_WriteBarrier(track, old->previousTrack);
  } else {
    clipMask->firstSubTrack = track;
  }
  if (old->nextTrack) {
    old->nextTrack->previousTrack = track;
    GC_WriteBarrier(old->nextTrack, track);
    GC_WriteBarrier(track, old->nextTrack);
  } else {
    clipMask->lastSubTrack = track;
  }
  // The replaced track leaves the list but is not freed here; its links are cleared so that it can
  // join another one.
  old->previousTrack = nullptr;
  old->nextTrack = nullptr;
  old->parentTrack = nullptr;
  GC_WriteBarrier(clipMask, track);
  GC_WriteBarrier(track, clipMask);
}

template <int32_t WantedType>
void SetMaskChild(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  // Chosen by the template argument, so each of the two properties reports its own text.
  static const char* const kInvalid = WantedType == SEQ_TRACK_CLIP_MASK_MASK
                                          ? "Attempting to set mask track to an invalid value"
                                          : "Attempting to set subject track to an invalid value";
  CSequenceBaseTrack* t = ClipMaskSelf(self);
  if (!t || SeqProp_RefuseIndex(&args[1])) return;
  const RValue* value = &args[0];
  // A value that is no track, -1 included, is refused, so this property can replace a child but
  // not remove it.
  if (!SeqProp_IsObjectOfKind(value, OBJECT_KIND_SEQ_TRACK)) {
    Error_RaiseText(kInvalid);
    return;
  }
  auto* track = static_cast<CSequenceBaseTrack*>(value->obj);
  // The wanted type is required because the child is later found by type alone; the ancestor test
  // keeps the parent chain free of loops.
  if (track->type != WantedType || IsSelfOrAncestor(t, track)) {
    Error_RaiseText(kInvalid);
    return;
  }
  SetMaskChildInPlace(t, track, WantedType);
  t->MarkChanged();
}

}  // namespace

// ---- keyframe stores ---------------------------------------------------------------------

void SequenceStore_GetKeyframes(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (!object || object->m_kind != OBJECT_KIND_SEQ_STORE) {
    Error_Raise("trying to access a keyframe store property of another object");
    return;
  }
  SeqProp_ReadKeyframes(result, &args[0], static_cast<CKeyFrameStore*>(object));
}

void SequenceStore_SetKeyframes(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (!object || object->m_kind != OBJECT_KIND_SEQ_STORE) {
    Error_Raise("trying to access a keyframe store property of another object");
    return;
  }
  // The store is known to exist here, so the text for a missing store is never used and may be
  // null.
  SeqProp_WriteKeyframes(static_cast<CKeyFrameStore*>(object), &args[0], &args[1], nullptr);
}

// Ten entries of name, getter and setter; a null setter marks a property with no write function.
// It is a macro so that the three tables can share the entries as constant initialisers.
#define SEQ_COMMON_TRACK_PROPERTIES                                                                                 \
  {"type", &GetTrackType, nullptr}, {"name", &GetTrackName, &SetTrackName}, {"subType", &GetTrackSubType, nullptr}, \
      {"traits", &GetTrackTraits, &SetTrackTraits}, {"tracks", &GetTrackTracks, &SetTrackTracks},                   \
      {"visible", &GetTrackTagState<TAG_INVISIBLE>, &SetTrackTagState<TAG_INVISIBLE>},                              \
      {"enabled", &GetTrackTagState<TAG_DISABLE>, &SetTrackTagState<TAG_DISABLE>},                                  \
      {"linked", &GetTrackLinked, nullptr}, {"linkedTrack", &GetTrackLinkedTrack, nullptr}, {                       \
    "keyframes", &GetTrackKeyframes, &SetTrackKeyframes                                                             \
  }

// The sizes are written out and must grow with the macro: too small does not compile, too large
// leaves empty entries at the end.
const NativePropertyEntry SequenceProperties_Track[10] = {SEQ_COMMON_TRACK_PROPERTIES};
const NativePropertyEntry SequenceProperties_ParameterTrack[11] = {
    SEQ_COMMON_TRACK_PROPERTIES, {"interpolation", &GetInterpolation, &SetInterpolation}};
const NativePropertyEntry SequenceProperties_ClipMaskTrack[12] = {
    SEQ_COMMON_TRACK_PROPERTIES,
    {"mask", &GetMaskChild<SEQ_TRACK_CLIP_MASK_MASK>, &SetMaskChild<SEQ_TRACK_CLIP_MASK_MASK>},
    {"subject", &GetMaskChild<SEQ_TRACK_CLIP_MASK_SUBJECT>, &SetMaskChild<SEQ_TRACK_CLIP_MASK_SUBJECT>}};

#undef SEQ_COMMON_TRACK_PROPERTIES
