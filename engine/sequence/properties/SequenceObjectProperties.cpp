// The script properties of sequences ("Sequence") and playing sequence
// instances ("SequenceInstance").
// Invariants: a refused write changes nothing (a list is checked whole before
// the old list goes); a sequence's top-level list stays a well-formed chain
// whose tracks name it as their owner, each track in one list at most; a
// range warning leaves the field as it was.
#include <unordered_set>
#include <vector>

#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/SequenceTrack.h"
#include "engine/sequence/properties/SequenceProperties.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// Accessors receive `self` as a CInstance pointer whatever object the script used, so the kind tag
// is tested before the downcast. A null or foreign object raises the error and yields null;
// callers must test for null and return before touching `result` or any field.
CSequence* SequenceSelf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (object && object->m_kind == OBJECT_KIND_SEQ_SEQUENCE) return static_cast<CSequence*>(object);
  Error_Raise("trying to access a sequence property of another object");
  return nullptr;
}

// Same contract as SequenceSelf, for playing instances. The two kinds stay apart: a sequence
// passed to an instance accessor raises here instead of being read through the wrong layout.
CSequenceInstance* InstanceSelf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (object && object->m_kind == OBJECT_KIND_SEQ_INSTANCE) return static_cast<CSequenceInstance*>(object);
  Error_Raise("trying to access a sequence instance property of another object");
  return nullptr;
}

// The warning value of a range check: the real itself, or the conversion.
double WarningValue(const RValue* value) { return RValue_AsReal(value); }

// ---- Sequence ------------------------------------------------------------------------

void GetSequenceName(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // Getters find the index in args[0]; setters find the value in args[0] and the index in args[1].
  // SeqProp_RefuseIndex raises by itself, so a plain return is enough here.
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[0])) return;
  // The stored name may be null, so a literal takes its place before the string is built.
  RValue_InitString(result, s->name ? s->name : "");
}

void SetSequenceName(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[1])) return;
  // Converted before the old name goes, so a refused value keeps it.
  const char* text = ZqrGS(args, 0);
  // A null text ends the write here, with the name kept and the sequence not marked as changed.
  if (!text) return;
  // The copy is made before the old text is freed, so the order holds even if `text` points into
  // the old name.
  char* copy = Sequence_CopyText(text);
  Sequence_FreeText(&s->name);
  s->name = copy;
  s->MarkChanged();
}

void GetLoopmode(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, s->loopmode);
}

void SetLoopmode(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[1])) return;
  // The range test works on the converted integer, while the warning prints the value as a real.
  // Modes 0, 1 and 2 are stored; 3 prints the warning and returns before MarkChanged.
  const int32_t mode = RValue_GetInt32(&args[0]);
  if (mode < 0 || mode > 2) {
    DebugConsole->Output("Trying to set loopmode property of sequence to out-of-bounds value %f\n",
                         WarningValue(&args[0]));
    return;
  }
  s->loopmode = mode;
  s->MarkChanged();
}

void GetSpeedType(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, s->playbackSpeedType);
}

void SetSpeedType(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[1])) return;
  // Only 0 and 1 are accepted. As with loopmode, a value outside warns rather than raises.
  const int32_t type = RValue_GetInt32(&args[0]);
  if (type < 0 || type > 1) {
    DebugConsole->Output("Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n",
                         WarningValue(&args[0]));
    return;
  }
  s->playbackSpeedType = type;
  s->MarkChanged();
}

// Range rules of float fields: NonNegative stores a value below 0 as 0,
// Positive a value not above 0; both store NaN as 0.
enum class FloatRule { Any, NonNegative, Positive };

// The comparisons are negated on purpose: a comparison with NaN is false, so `!(v >= 0)` catches
// NaN where `v < 0` would let it through. Under either rule -2 becomes 0 and 0.5 stays. The rules
// differ only at negative zero, which Positive turns into plain 0. Any returns its input
// untouched, NaN included.
float Ruled(float v, FloatRule rule) {
  if (rule == FloatRule::NonNegative && !(v >= 0.0f)) return 0.0f;
  if (rule == FloatRule::Positive && !(v > 0.0f)) return 0.0f;
  return v;
}

// The field is a template argument, so each instantiation is an ordinary function whose address
// fits the property table, with no per-field lookup at run time.
template <float CSequence::*Field>
void GetSequenceFloat(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, s->*Field);
}

template <float CSequence::*Field, FloatRule Rule>
void SetSequenceFloat(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[1])) return;
  // An out-of-range number is adjusted silently, unlike the warning setters above, and the
  // sequence is marked as changed even if the stored value ends up the same.
  s->*Field = Ruled(SeqProp_Float(&args[0]), Rule);
  s->MarkChanged();
}

// There is no SeqProp_RefuseIndex here because an index is legal on a list: it selects one
// keyframe. SeqProp_ReadKeyframes deals with the index and with a null store.
template <CKeyFrameStore* CSequence::*Store>
void GetSequenceKeyframes(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s || SeqProp_RefuseIndex(&args[0])) return;
  SeqProp_ReadKeyframes(result, &args[0], s->*Store);
}

template <CKeyFrameStore* CSequence::*Store>
void SetSequenceKeyframes(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s) return;
  // The index is refused inside SeqProp_WriteKeyframes, and only its true result marks the
  // sequence, so a refused or ignored write leaves no change mark.
  if (SeqProp_WriteKeyframes(s->*Store, &args[0], &args[1], "Sequence data is corrupted")) s->MarkChanged();
}

// Takes a snapshot of the chain. SetSequenceTracks depends on this: detaching a track nulls its
// links, so a walk along the live chain would stop after the first detached track.
std::vector<CSequenceBaseTrack*> TopLevelTracks(const CSequence* s) {
  std::vector<CSequenceBaseTrack*> tracks;
  for (CSequenceBaseTrack* t = s->firstTrack; t; t = t->nextTrack) tracks.push_back(t);
  return tracks;
}

void GetSequenceTracks(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s) return;
  const std::vector<CSequenceBaseTrack*> tracks = TopLevelTracks(s);
  // With three tracks, index 1 gives the second one and index 3 prints the read message. For an
  // empty list data() may be null, which is harmless as a count of 0 lets no element be read.
  SeqProp_ReadObjects(result, &args[0], tracks.data(), static_cast<int32_t>(tracks.size()));
}

// Replaces the whole list in two phases: check the array, then relink. With tracks A, B, C and the
// array [C, A, C], `wanted` becomes C, A; B is dropped, C and A are detached, and the list is
// rebuilt as C, A.
void SetSequenceTracks(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequence* s = SequenceSelf(self);
  if (!s) return;
  if (SeqProp_Index(&args[1]) != SEQ_PROPERTY_NO_INDEX) {
    Error_Raise("Can't currently set an individual element of the tracks property");
    return;
  }
  const CountedArray* array = SeqProp_ListArray(&args[0], "Invalid array passed to tracks property");
  // Null means either a value that is ignored or an error already raised, so nothing more is
  // reported. An array of length 0 that passes this point clears the list.
  if (!array) return;
  // `wanted` keeps the script's order for relinking, while `seen` answers membership for removing
  // duplicates and for finding dropped tracks.
  std::vector<CSequenceBaseTrack*> wanted;
  std::unordered_set<CSequenceBaseTrack*> seen;
  for (int32_t k = 0; k < array->length; ++k) {
    // The kind check must come before the cast below. A bad entry returns while the sequence is
    // still untouched, since this loop only fills local containers.
    if (!SeqProp_IsObjectOfKind(&array->items[k], OBJECT_KIND_SEQ_TRACK)) {
      Error_Raise("Entry %d in array passed to tracks property is not a track", k);
      return;
    }
    auto* track = static_cast<CSequenceBaseTrack*>(array->items[k].obj);
    // A track named twice keeps its first place.
    if (seen.insert(track).second) wanted.push_back(track);
  }
  // Dropped tracks leave with clean links; wanted ones leave whatever list
  // holds them (this one included) before they are linked in again.
  for (CSequenceBaseTrack* t : TopLevelTracks(s)) {
    // Tracks that stay are skipped here because the next loop detaches them along with those
    // coming from elsewhere.
    if (!seen.count(t)) SeqProp_DetachTrack(t);
  }
  // A wanted track may sit under a parent track or in another sequence, so assigning it moves it.
  // Linking it without this step would leave two lists sharing one set of links.
  for (CSequenceBaseTrack* t : wanted) SeqProp_DetachTrack(t);
  // Every old track has been detached by one of the two loops, so both ends can be cleared without
  // losing any; AddTrack then starts from an empty list.
  s->firstTrack = nullptr;
  s->lastTrack = nullptr;
  for (CSequenceBaseTrack* t : wanted) s->AddTrack(t);
  s->MarkChanged();
}

// ---- SequenceInstance --------------------------------------------------------------------

void GetInstanceSequence(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[0])) return;
  // The instance stores an index, so the object is looked up on each read. If the manager finds
  // none, the script gets the bare number instead of a struct.
  CSequence* s = SequenceManager.GetSequence(i->sequence);
  if (s) {
    RValue_InitObject(result, s);
  } else {
    RValue_InitReal(result, i->sequence);
  }
}

void SetInstanceSequence(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[1])) return;
  const RValue* value = &args[0];
  CSequence* chosen = nullptr;
  // A struct is used directly after its null and kind checks; any other value is converted to an
  // index and must name a sequence the manager knows. Each failure prints a message and leaves the
  // instance as it was.
  if (RValue_Kind(value) == VALUE_OBJECT) {
    if (!value->obj) {
      DebugConsole->Output("sequence property - invalid sequence specified\n");
      return;
    }
    if (value->obj->m_kind != OBJECT_KIND_SEQ_SEQUENCE) {
      DebugConsole->Output("sequence property - specified object is not a sequence\n");
      return;
    }
    chosen = static_cast<CSequence*>(value->obj);
  } else {
    chosen = SequenceManager.GetSequence(RValue_GetInt32(value));
    if (!chosen) {
      DebugConsole->Output("sequence property - specified sequence does not exist\n");
      return;
    }
  }
  // Both paths meet here with a non-null `chosen`. Only its index is stored, so the barrier call
  // passes the object itself to the collector.
  i->sequence = chosen->index;
  GC_WriteBarrier(i, chosen);
  i->MarkChanged();
  // The stored index rather than a second conversion of a struct value.
  DebugConsole->Output("setting sequence ID %d!!!\n", i->sequence);
}

void GetHeadPosition(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, i->headPosition);
}

void SetHeadPosition(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[1])) return;
  float head = Ruled(SeqProp_Float(&args[0]), FloatRule::Positive);
  const CSequence* s = SequenceManager.GetSequence(i->sequence);
  // The upper limit applies only while the sequence can be found; otherwise only the lower one
  // holds. With length 60, writing 75 stores 60, and -5 or NaN stores 0.
  if (s && head >= s->length) head = s->length;
  // Both heads: the move is a jump, not playback between two positions.
  i->headPosition = head;
  i->lastHeadPosition = head;
  i->MarkChanged();
}

void GetHeadDirection(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, i->headDirection);
}

void SetHeadDirection(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[1])) return;
  // Only the sign counts: 0.25 stores 1 and -3 stores -1. Zero and NaN fail both tests and return
  // before MarkChanged. Reading a double keeps the sign of tiny values such as 1e-60, which would
  // be 0 as a float.
  const double d = RValue_AsReal(&args[0]);
  if (d > 0.0) {
    i->headDirection = 1.0f;
  } else if (d < 0.0) {
    i->headDirection = -1.0f;
  } else {
    return;
  }
  i->MarkChanged();
}

template <float CSequenceInstance::*Field>
void GetInstanceFloat(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, i->*Field);
}

// Instance counterpart of SetSequenceFloat, with the same silent adjustment through Ruled.
template <float CSequenceInstance::*Field, FloatRule Rule>
void SetInstanceFloat(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[1])) return;
  i->*Field = Ruled(SeqProp_Float(&args[0]), Rule);
  i->MarkChanged();
}

// Flags reach the script as the reals 1 and 0. The table pairs these getters with a null setter.
template <bool CSequenceInstance::*Field>
void GetInstanceFlag(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, i->*Field ? 1.0 : 0.0);
}

void GetInstanceActiveTracks(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i) return;
  std::vector<TrackEvalNode*> nodes;
  // Nodes are gathered first because SeqProp_ReadObjects needs a count and direct access by
  // position. The array follows the order of the nextNode chain.
  for (TrackEvalNode* n = i->activeTracks; n; n = n->nextNode) nodes.push_back(n);
  SeqProp_ReadObjects(result, &args[0], nodes.data(), static_cast<int32_t>(nodes.size()));
}

// An instance outside the manager's table (index -1) is played by no
// element, even one that plays nothing yet.
bool PlaysInstance(const LayerElement* e, const CSequenceInstance* i) {
  // The null test lets a failed lookup be passed straight in, and the kind is compared before
  // `e->sequence` is read, so that part is read only on sequence elements.
  return e && i->index >= 0 && e->kind == ELEMENT_SEQUENCE && e->sequence.instance == i->index;
}

// `elementID` acts as a cache that is checked on each call, since the element may have gone or now
// play something else. Reading the property can therefore write this field.
int32_t FindElementId(CSequenceInstance* i) {
  CRoom* room = Room_Current();
  if (!room) {
    i->elementID = -1;
    return -1;
  }
  // The quick path: a remembered id counts only if its element in the current room still plays
  // this instance. Otherwise the layers are searched.
  if (i->elementID != -1 && PlaysInstance(Room_FindElement(room, i->elementID, nullptr), i)) return i->elementID;
  // Layers and their elements are searched in chain order, and the first match wins and is
  // remembered.
  for (RoomLayer* layer = room->firstLayer; layer; layer = layer->next) {
    for (LayerElement* e = layer->first; e; e = e->next) {
      if (!PlaysInstance(e, i)) continue;
      i->elementID = e->id;
      return e->id;
    }
  }
  // Forgetting a stale id makes the next read go straight to the search.
  i->elementID = -1;
  return -1;
}

void GetInstanceElementId(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, FindElementId(i));
}

template <int32_t (*BuiltinVariableHooks::*Hook)()>
void GetInstanceEventMap(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSequenceInstance* i = InstanceSelf(self);
  if (!i || SeqProp_RefuseIndex(&args[0])) return;
  // The hook is chosen at compile time but its pointer is read on each access, so a hook set later
  // is picked up. With no hook installed the script reads -1.
  int32_t (*hook)() = BuiltinVariable_Hooks.*Hook;
  RValue_InitReal(result, hook ? hook() : -1);
}

}  // namespace

// The array size is repeated in the header's declaration, so adding a property means changing
// both. The FloatRule in each setter's instantiation is the only place that sets a float field's
// limits.
const NativePropertyEntry SequenceProperties_Sequence[11] = {
    {"name", &GetSequenceName, &SetSequenceName},
    {"loopmode", &GetLoopmode, &SetLoopmode},
    {"playbackSpeed", &GetSequenceFloat<&CSequence::playbackSpeed>,
     &SetSequenceFloat<&CSequence::playbackSpeed, FloatRule::Any>},
    {"playbackSpeedType", &GetSpeedType, &SetSpeedType},
    {"length", &GetSequenceFloat<&CSequence::length>, &SetSequenceFloat<&CSequence::length, FloatRule::NonNegative>},
    {"xorigin", &GetSequenceFloat<&CSequence::xorigin>, &SetSequenceFloat<&CSequence::xorigin, FloatRule::Any>},
    {"yorigin", &GetSequenceFloat<&CSequence::yorigin>, &SetSequenceFloat<&CSequence::yorigin, FloatRule::Any>},
    {"volume", &GetSequenceFloat<&CSequence::volume>, &SetSequenceFloat<&CSequence::volume, FloatRule::Positive>},
    {"messageEventKeyframes", &GetSequenceKeyframes<&CSequence::messageEventKeyframes>,
     &SetSequenceKeyframes<&CSequence::messageEventKeyframes>},
    {"momentKeyframes", &GetSequenceKeyframes<&CSequence::momentKeyframes>,
     &SetSequenceKeyframes<&CSequence::momentKeyframes>},
    {"tracks", &GetSequenceTracks, &SetSequenceTracks},
};

// Entries with a null second function have no write accessor. `elementID` is among them, as
// FindElementId maintains its value.
const NativePropertyEntry SequenceProperties_Instance[11] = {
    {"sequence", &GetInstanceSequence, &SetInstanceSequence},
    {"headPosition", &GetHeadPosition, &SetHeadPosition},
    {"headDirection", &GetHeadDirection, &SetHeadDirection},
    {"speedScale", &GetInstanceFloat<&CSequenceInstance::speedScale>,
     &SetInstanceFloat<&CSequenceInstance::speedScale, FloatRule::Any>},
    {"volume", &GetInstanceFloat<&CSequenceInstance::volume>,
     &SetInstanceFloat<&CSequenceInstance::volume, FloatRule::Positive>},
    {"paused", &GetInstanceFlag<&CSequenceInstance::paused>, nullptr},
    {"finished", &GetInstanceFlag<&CSequenceInstance::finished>, nullptr},
    {"activeTracks", &GetInstanceActiveTracks, nullptr},
    {"elementID", &GetInstanceElementId, nullptr},
    {"async_load", &GetInstanceEventMap<&BuiltinVariableHooks::asyncLoad>, nullptr},
    {"event_data", &GetInstanceEventMap<&BuiltinVariableHooks::eventData>, nullptr},
};
