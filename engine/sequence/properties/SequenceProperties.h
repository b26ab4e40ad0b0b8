// The script properties of sequences, instances, tracks, keyframes, keys and
// evaluation nodes: each class's {name, getter, setter} table, and the index
// contract every accessor shares.
// Invariants: an accessor that raises has changed nothing; a script number
// becomes an index only through SeqProp_Index, so NaN and infinities never
// reach storage; only an index equal to the marker reads as "no index".
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class CSequenceBaseTrack;
class CSequence;

// ---- the index contract --------------------------------------------------------------

// The index an accessor receives for a plain (unindexed) use.
constexpr int32_t SEQ_PROPERTY_NO_INDEX = INT32_MIN;

// The index a script gave, clamped to int32 (64-bit integers included): the
// marker only for the marker itself; NaN reads as -1 and -infinity as
// INT32_MIN + 1, so neither is ever taken for an element or a plain use.
int32_t SeqProp_Index(const RValue* index);
// Raises "trying to index a property which is not an array" when the index
// is not the marker; true when it did.
bool SeqProp_RefuseIndex(const RValue* index);
// Range checks of an element access: false, with the read message (lower
// case "trying to access index %d from an array with %d elements") or the
// write message (upper case "Trying ..."), when i is outside 0 .. count - 1.
bool SeqProp_CheckRead(int32_t i, int32_t count);
bool SeqProp_CheckWrite(int32_t i, int32_t count);
// A number read as a float, for float fields.
float SeqProp_Float(const RValue* value);
// The low byte of value x 255 truncated toward zero (NaN 0, clamped first).
uint32_t SeqProp_UnitByte(double value);

// ---- object lists --------------------------------------------------------------------

// result := a new array of `length` elements (reals 0); the array.
CountedArray* SeqProp_NewArray(RValue* result, int32_t length);
// Stores a struct reference in element k of an array made above.
void SeqProp_PutObject(CountedArray* array, int32_t k, ZqrObjectBase* object);
// A list read: without index a new array of struct references to the
// objects; with index i the object at i, or the read message outside.
template <class T>
void SeqProp_ReadObjects(RValue* result, const RValue* index, T* const* objects, int32_t count) {
  const int32_t i = SeqProp_Index(index);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    if (SeqProp_CheckRead(i, count)) RValue_InitObject(result, objects[i]);
    return;
  }
  CountedArray* array = SeqProp_NewArray(result, count);
  for (int32_t k = 0; k < count; ++k) SeqProp_PutObject(array, k, objects[k]);
}
// Whether a value is a struct reference to an object of the kind.
bool SeqProp_IsObjectOfKind(const RValue* value, int32_t kind);
// The array a list write carries: null (and nothing to do) for a value that
// is not an array or has no record; null after raising `invalidMessage` for a
// non-empty array without element storage.
const CountedArray* SeqProp_ListArray(const RValue* value, const char* invalidMessage);

// ---- track lists ---------------------------------------------------------------------

// Takes a track out of whatever list holds it (a parent's sub-tracks or a
// sequence's top-level tracks), mending that list; its list links, parent
// and owner become null. Nothing for a track in no list.
void SeqProp_DetachTrack(CSequenceBaseTrack* track);

// ---- keyframe stores -----------------------------------------------------------------

class CKeyFrameStore;
// The "keyframes" read of a store: a list read; -1 (any index) without one.
void SeqProp_ReadKeyframes(RValue* result, const RValue* index, CKeyFrameStore* store);
// The "keyframes" write: refused with an index, `missingStore` raised when
// there is no store, a value that is not an array ignored, every element
// checked to be a keyframe; then the store holds exactly the array's
// keyframes in its order; true when it changed.
bool SeqProp_WriteKeyframes(CKeyFrameStore* store, const RValue* value, const RValue* index, const char* missingStore);

// ---- the tables ----------------------------------------------------------------------

extern const NativePropertyEntry SequenceProperties_Sequence[11];
extern const NativePropertyEntry SequenceProperties_Instance[11];

extern const NativePropertyEntry SequenceProperties_Track[10];
extern const NativePropertyEntry SequenceProperties_ParameterTrack[11];
extern const NativePropertyEntry SequenceProperties_ClipMaskTrack[12];
// The accessors of a keyframe store's own "keyframes" variable.
void SequenceStore_GetKeyframes(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void SequenceStore_SetKeyframes(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

extern const NativePropertyEntry SequenceProperties_Keyframe[5];
extern const NativePropertyEntry SequenceProperties_BaseKey[1];
extern const NativePropertyEntry SequenceProperties_GraphicKey[2];
extern const NativePropertyEntry SequenceProperties_InstanceKey[2];
extern const NativePropertyEntry SequenceProperties_ParticleKey[2];
extern const NativePropertyEntry SequenceProperties_SequenceKey[2];
extern const NativePropertyEntry SequenceProperties_SpriteFramesKey[2];
extern const NativePropertyEntry SequenceProperties_BoolKey[2];
extern const NativePropertyEntry SequenceProperties_StringKey[2];
extern const NativePropertyEntry SequenceProperties_AudioKey[4];
extern const NativePropertyEntry SequenceProperties_RealKey[3];
extern const NativePropertyEntry SequenceProperties_AudioEffectKey[3];
extern const NativePropertyEntry SequenceProperties_ColourKey[4];
extern const NativePropertyEntry SequenceProperties_MessageKey[2];
extern const NativePropertyEntry SequenceProperties_TextKey[6];

extern const NativePropertyEntry SequenceProperties_Node[52];
