// The sequence built-ins of the Resource group: making, finding, checking
// and destroying sequences, new tracks, keyframes and keys, the objects a
// sequence creates, and overriding the object of a playing instance.
// Invariants: every result starts as the real -1 and keeps it on every
// error; a type or id from a script is checked before it selects a class or
// indexes a table.
#include "engine/sequence/SequenceBuiltins.h"

#include "engine/object/ObjectType.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/sequence/SequenceInstances.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// A typed reference carries the reference base plus its asset kind. These tags check incoming
// arguments, and the object tag also stamps the references that sequence_get_objects hands back.
constexpr uint32_t kSequenceRefType = ASSET_REF_BASE + ASSET_SEQUENCE;
constexpr uint32_t kObjectRefType = ASSET_REF_BASE + ASSET_OBJECT;

// The downcast is unchecked, so it relies on the lookup giving a sequence or null; callers test
// for null before using the result.
CSequence* SequenceArg(const RValue* value) { return static_cast<CSequence*>(Sequence_FromValue(value)); }

// The key type of a script's key type number; -1 for none.
int32_t KeyTypeOfNumber(int32_t number) {
  // Numbers are track types apart from 15 and 16, which select the message and moment keys and so
  // must be caught before the track lookup. Callers treat a negative answer as an unsupported
  // type.
  switch (number) {
    case 15:
      return SEQ_KEY_MESSAGE;
    case 16:
      return SEQ_KEY_MOMENT;
    // Refused by name, so that the track lookup below is not asked about audio effects.
    case SEQ_TRACK_AUDIO_EFFECT:
      return -1;
    default:
      return SequenceTrack_KeyType(number);
  }
}

void F_SequenceCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_InitReal(result, -1.0);
  CSequence* sequence = SequenceManager.CreateSequence();
  if (!sequence) {
    Error_Raise("sequence_create() - could not create new sequence");
    return;
  }
  RValue_InitObject(result, sequence);
}

void F_SequenceDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("sequence_destroy() - requires a sequence ID or object");
    return;
  }
  CSequence* sequence = SequenceArg(&args[0]);
  if (!sequence) {
    Error_Raise("sequence_destroy() - specified sequence not valid");
    return;
  }
  // Tested before the manager is touched, so a refused sequence stays registered exactly as it
  // was.
  if (sequence->createdInIde) {
    Error_Raise("sequence_destroy() - can't delete a sequence created in the IDE");
    return;
  }
  // Success writes no result, so the script receives -1 here too; only the raised error tells a
  // failure apart.
  SequenceManager.RemoveSequence(sequence);
}

void F_SequenceGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("sequence_get() - requires a sequence ID");
    return;
  }
  CSequence* sequence = SequenceArg(&args[0]);
  if (!sequence) {
    Error_Raise("sequence_get() - specified sequence not valid");
    return;
  }
  RValue_InitObject(result, sequence);
}

void F_SequenceExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("sequence_exists() - requires a sequence ID or struct");
    return;
  }
  bool exists;
  // A struct can be of some other class, so its kind is checked before the cast. A sequence struct
  // that a script still holds after it left the manager's table answers 0.
  if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
    ZqrObjectBase* object = args[0].obj;
    exists = object && object->m_kind == OBJECT_KIND_SEQ_SEQUENCE &&
             SequenceManager.ContainsSequence(static_cast<CSequence*>(object));
  } else {
    // The index stays 64 bits wide until its range is known. Narrowed first, 4294967296 would
    // become 0 and answer for sequence 0.
    const int64_t index = ZqrGRefIndex(args, 0, kSequenceRefType, true);
    exists = index >= 0 && index <= INT32_MAX && SequenceManager.GetSequence(static_cast<int32_t>(index)) != nullptr;
  }
  // From here the answer is 0 or 1; -1 is left for a wrong argument count.
  RValue_InitReal(result, exists ? 1.0 : 0.0);
}

void F_SequenceKeyframeNew(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("sequencekeyframe_new() - requires a type parameter");
    return;
  }
  // The number is mapped and tested before the cast to the enum, so a negative value never becomes
  // a key type.
  const int32_t keyType = KeyTypeOfNumber(ZqrGI32(args, 0));
  if (keyType < 0) {
    Error_Raise("Unsupported keyframe type");
    return;
  }
  RValue_InitObject(result, new Keyframe(static_cast<SequenceKeyType>(keyType)));
}

void F_SequenceKeyframedataNew(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("sequencekeyframedata_new() - requires a type parameter");
    return;
  }
  const int32_t keyType = KeyTypeOfNumber(ZqrGI32(args, 0));
  // There are two ways to fail, a number without a key type and a type for which no key is made;
  // both end in null and share one error.
  CTrackKeyBase* key = keyType < 0 ? nullptr : SequenceKey_New(keyType);
  if (!key) {
    Error_Raise("Unsupported keyframe type");
    return;
  }
  RValue_InitObject(result, key);
}

void F_SequenceTrackNew(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("sequencetrack_new() - requires a type parameter");
    return;
  }
  // Unlike the two key built-ins, this passes the number on unfiltered and takes a null track as
  // the refusal.
  CSequenceBaseTrack* track = SequenceTrack_New(ZqrGI32(args, 0));
  if (!track) {
    Error_Raise("Unsupported track type");
    return;
  }
  RValue_InitObject(result, track);
}

void F_SequenceGetObjects(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("sequence_get_objects() - wrong number of arguments");
    return;
  }
  // An index that names no sequence is no error here, whatever its range.
  const uint32_t kind = RValue_Kind(&args[0]);
  const CSequence* sequence = nullptr;
  // Structs and strings take the general lookup. Other values are read as an index, so that an
  // unknown one ends quietly at -1.
  if (kind == VALUE_OBJECT || kind == VALUE_STRING) {
    sequence = SequenceArg(&args[0]);
  } else {
    const int64_t index = ZqrGRefIndex(args, 0, kSequenceRefType, true);
    if (index >= 0 && index <= INT32_MAX) sequence = SequenceManager.GetSequence(static_cast<int32_t>(index));
  }
  if (!sequence) return;
  const std::vector<int32_t> objects = CSequence_CollectObjects(sequence);
  // The array becomes the result before it is filled. A sequence that creates no objects therefore
  // returns the array as created, while a missing sequence returns -1.
  CountedArray* array = Array_Create();
  result->arr = array;
  result->kind = VALUE_ARRAY;
  if (objects.empty() || !Array_SetLength(array, static_cast<int32_t>(objects.size()))) return;
  for (size_t i = 0; i < objects.size(); ++i) RValue_InitRef(&array->items[i], kObjectRefType, objects[i]);
}

void F_SequenceInstanceOverrideObject(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 3) {
    Error_Raise("sequence_instance_override_object() - wrong number of arguments");
    return;
  }
  ZqrObjectBase* object = RValue_Kind(&args[0]) == VALUE_OBJECT ? args[0].obj : nullptr;
  // Only the instance struct is accepted, not an index, and its kind is proved before the cast
  // below.
  if (!object || object->m_kind != OBJECT_KIND_SEQ_INSTANCE) {
    Error_Raise("sequence_instance_override_object() - specified sequence instance is not valid");
    return;
  }
  auto* instance = static_cast<CSequenceInstance*>(object);
  CSequence* sequence = SequenceManager.GetSequence(instance->sequence);
  // An instance whose sequence is gone has no tracks to override, so the call ends without an
  // error.
  if (!sequence) return;
  const int32_t filter = ZqrGRefRanged(args, 1, kObjectRefType, Object_Count(), nullptr, false, false);
  const int32_t replacement = ZqrGI32(args, 2);
  // The sequence goes on the stack before its tracks are walked, as in Layer_DrawSequence, because
  // track paths are read off the stack and begin with the sequence.
  SequenceStack_PushObject(sequence);
  struct PopOnExit {
    // The destructor pops on every way out, keeping pushes and pops balanced for whoever uses the
    // stack next.
    ~PopOnExit() { SequenceStack_Pop(); }
  } pop;
  CSequenceInstance_SyncInstanceTracks(instance, sequence->firstTrack, filter, replacement, -1);
}

// The count column is not passed on by the replacement loop. The bodies that take arguments test
// argc themselves.
const BuiltinListEntry kSequenceBuiltins[] = {
    {"sequence_create", &F_SequenceCreate, 0},
    {"sequence_destroy", &F_SequenceDestroy, 1},
    {"sequence_get", &F_SequenceGet, 1},
    {"sequence_exists", &F_SequenceExists, 1},
    {"sequence_keyframe_new", &F_SequenceKeyframeNew, 1},
    {"sequence_keyframedata_new", &F_SequenceKeyframedataNew, 1},
    {"sequence_track_new", &F_SequenceTrackNew, 1},
    {"sequence_get_objects", &F_SequenceGetObjects, 1},
    {"sequence_instance_override_object", &F_SequenceInstanceOverrideObject, 3},
};

}  // namespace

void SequenceBuiltins_Replace() {
  for (const BuiltinListEntry& e : kSequenceBuiltins) BuiltinFunction_Replace(e.name, e.function);
}
