// The script properties of keyframes ("SequenceKeyframe") and of the keyframe
// data of every key type.
// Invariants: a key's curve link is either an embedded curve (held by
// pointer, index -1) or a table index (no pointer), never both; a refused
// write changes nothing (lists are checked whole first); owned texts are
// replaced only after the new text exists.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/KeyframeStore.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/properties/SequenceProperties.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// Backs the script-visible fields of keyframes and of their key data with a getter and a setter
// per name, gathered in constant tables at the end. A call first turns self into a typed object
// through KeyframeSelf or KeySelf, then deals with the index argument, then converts and stores
// the value and calls MarkChanged. Getters find the index in args[0]; setters find the value in
// args[0] and the index in args[1]. Plain fields go through templates that take the member as a
// parameter, while curves, colours, alignments and lists have functions of their own. Curve-driven
// keys share one link (curveIndex, curveEmbedded, curve), which the value, colour and curve
// setters rewrite as a unit.
Keyframe* KeyframeSelf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  // The kind test is what makes the downcast valid; a null self fails it too and goes on to the
  // raise.
  if (object && object->m_kind == OBJECT_KIND_SEQ_KEYFRAME) return static_cast<Keyframe*>(object);
  Error_Raise("trying to access a keyframe property of another object");
  return nullptr;
}

// The key when self is keyframe data of one of the types (of any type for an
// empty list); otherwise raises.
CTrackKeyBase* KeySelf(CInstance* self, std::initializer_list<SequenceKeyType> types) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (object && object->m_kind == OBJECT_KIND_SEQ_KEY) {
    auto* key = static_cast<CTrackKeyBase*>(object);
    // The list narrows by keyType after the object kind has matched, so an empty list still
    // rejects objects that are not key data.
    if (types.size() == 0 || std::find(types.begin(), types.end(), key->keyType) != types.end()) return key;
  }
  // Null is returned after the raise, so callers must test the key before they touch it.
  Error_Raise("trying to access a keyframe data property of another object");
  return nullptr;
}

// Turns the template's type list into KeySelf's runtime list and casts the result. The cast itself
// is unchecked: Types may name only key types whose objects really are a T, or fields would be
// read at the wrong place. A null from KeySelf stays null through the cast.
template <class T, SequenceKeyType... Types>
T* KeyOf(CInstance* self) {
  return static_cast<T*>(KeySelf(self, {Types...}));
}

// Real, audio-effect and colour keys can be handled as CCurveTrackKey, so one pair of curve
// accessors serves the three. A new curve-driven key type has to be added to this list before its
// "curve" row can work.
CCurveTrackKey* CurveKeyOf(CInstance* self) {
  return KeyOf<CCurveTrackKey, SEQ_KEY_REAL, SEQ_KEY_AUDIO_EFFECT, SEQ_KEY_COLOUR>(self);
}

// Puts the link into its "no curve" state. The three fields belong together: resetting the index
// alone would leave GetKeyCurve returning the embedded pointer. The caller marks the key as
// changed.
void ClearCurveLink(CCurveTrackKey* key) {
  key->curveIndex = -1;
  key->curveEmbedded = 0;
  key->curve = nullptr;
}

// Replaces an owned text by the text of the value (converted first).
bool ReplaceText(char** field, RValue* args) {
  // The conversion can fail, and it does so before the field is touched; false tells the caller
  // that nothing changed.
  const char* text = ZqrGS(args, 0);
  if (!text) return false;
  // The copy is taken before the old text is freed, so the source is still readable even if it
  // points into that old text.
  char* copy = Sequence_CopyText(text);
  Sequence_FreeText(field);
  *field = copy;
  return true;
}

// ---- keyframes ----------------------------------------------------------------------------

template <float Keyframe::*Field>
void GetKeyframeFloat(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Keyframe* k = KeyframeSelf(self);
  // A refused index ends the call with the result unwritten by this getter.
  if (!k || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, k->*Field);
}

// The member pointer is a template argument, not a runtime one, so each field gets a function of
// its own with the plain signature the property tables need.
template <float Keyframe::*Field>
void SetKeyframeFloat(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  Keyframe* k = KeyframeSelf(self);
  // The index is checked before the value is converted, so a refused write has no effect on the
  // keyframe.
  if (!k || SeqProp_RefuseIndex(&args[1])) return;
  k->*Field = SeqProp_Float(&args[0]);
  k->MarkChanged();
}

// Flags reach scripts as the reals 1.0 and 0.0, not as a separate boolean kind.
template <bool Keyframe::*Field>
void GetKeyframeFlag(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Keyframe* k = KeyframeSelf(self);
  if (!k || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, k->*Field ? 1.0 : 0.0);
}

// Any value RValue_GetBool accepts is reduced to true or false here, so a later read gives 1 or 0
// and not the number written.
template <bool Keyframe::*Field>
void SetKeyframeFlag(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  Keyframe* k = KeyframeSelf(self);
  if (!k || SeqProp_RefuseIndex(&args[1])) return;
  k->*Field = RValue_GetBool(&args[0]);
  k->MarkChanged();
}

// The keys of the channel map in slot order.
std::vector<CTrackKeyBase*> KeysInSlotOrder(const Keyframe* k) {
  std::vector<CTrackKeyBase*> keys;
  // A keyframe may have no map at all; it then counts as having no keys.
  if (!k->channels) return keys;
  for (uint32_t i = 0; i < k->channels->Capacity(); ++i) {
    const OpenHashMapBucket& b = k->channels->Bucket(i);
    // A hash of 0 marks an empty bucket, so its value must not be taken for a key. The walk covers
    // the capacity, not the number of keys, because used buckets can lie anywhere in the table.
    if (b.hash != 0) keys.push_back(static_cast<CTrackKeyBase*>(b.value));
  }
  return keys;
}

void GetKeyframeChannels(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  Keyframe* k = KeyframeSelf(self);
  if (!k) return;
  // The keys are gathered into a plain array because SeqProp_ReadObjects takes a pointer and a
  // count, for the single read and the whole list alike.
  std::vector<CTrackKeyBase*> keys = KeysInSlotOrder(k);
  const auto count = static_cast<int32_t>(keys.size());
  // An element read is in the map's order; the whole list by channel.
  if (SeqProp_Index(&args[0]) == SEQ_PROPERTY_NO_INDEX) {
    // Channel numbers can be equal here, since SetKeyChannel changes a key without moving it in
    // the map; the stable sort then keeps slot order between them. With channels 2, 0, 1 in slot
    // order the list reads 0, 1, 2, while index 0 alone reads the key of channel 2.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const CTrackKeyBase* a, const CTrackKeyBase* b) { return a->channel < b->channel; });
  }
  SeqProp_ReadObjects(result, &args[0], keys.data(), count);
}

// Replaces the whole map. The work runs in two passes, first checking every entry and then
// building, so that a bad entry is found while the old map is still in place and no new one
// exists.
void SetKeyframeChannels(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  Keyframe* k = KeyframeSelf(self);
  if (!k) return;
  if (SeqProp_Index(&args[1]) != SEQ_PROPERTY_NO_INDEX) {
    Error_Raise("Can't currently set an individual element of the channels property");
    return;
  }
  const CountedArray* array = SeqProp_ListArray(&args[0], "Invalid array passed to channels property");
  if (!array) return;
  for (int32_t i = 0; i < array->length; ++i) {
    // This test also makes the cast in the second pass valid, as that pass looks at no kinds.
    if (!SeqProp_IsObjectOfKind(&array->items[i], OBJECT_KIND_SEQ_KEY)) {
      Error_Raise("Entry %d in array passed to channels property is not an keyframe channel", i);
      return;
    }
  }
  // The new map starts at the old one's capacity, or at 1 when the keyframe had none.
  const uint32_t buckets = k->channels ? k->channels->Capacity() : 1;
  OpenHashMap* map = IntMap_New(buckets);
  for (int32_t i = 0; i < array->length; ++i) {
    // The position in the list carries no meaning: a key is filed under its own channel field, so
    // a key at position 0 with channel 3 goes in under 3. This is also the moment when an earlier
    // write to "channel" takes effect in the map.
    auto* key = static_cast<CTrackKeyBase*>(array->items[i].obj);
    IntHashMap_Insert(map, key->channel, key);
  }
  // Handed over only when it is filled, so the keyframe does not refer to a partly built map.
  k->AdoptChannels(map);
  k->MarkChanged();
}

// ---- keys: plain fields -----------------------------------------------------------------

void GetKeyChannel(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // The empty type list lets this one accessor pair serve the "channel" row of every key table
  // below.
  CTrackKeyBase* key = KeySelf(self, {});
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, key->channel);
}

void SetKeyChannel(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CTrackKeyBase* key = KeySelf(self, {});
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  // The keyframe's map keeps the key under its old number until "channels"
  // is written again.
  key->channel = RValue_GetInt32(&args[0]);
  key->MarkChanged();
}

// Type guards the cast to T: a key of another type raises before its memory is read as a T.
template <class T, int32_t T::*Field, SequenceKeyType Type>
void GetKeyInt(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  T* key = KeyOf<T, Type>(self);
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, key->*Field);
}

// The number is stored as converted. Whether it names an existing sprite, object, sound or font is
// not tested here, so code that uses the field has to cope with an index that leads nowhere.
template <class T, int32_t T::*Field, SequenceKeyType Type>
void SetKeyInt(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  T* key = KeyOf<T, Type>(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  key->*Field = RValue_GetInt32(&args[0]);
  key->MarkChanged();
}

template <class T, bool T::*Field, SequenceKeyType Type>
void GetKeyFlag(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  T* key = KeyOf<T, Type>(self);
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitReal(result, key->*Field ? 1.0 : 0.0);
}

template <class T, bool T::*Field, SequenceKeyType Type>
void SetKeyFlag(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  T* key = KeyOf<T, Type>(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  key->*Field = RValue_GetBool(&args[0]);
  key->MarkChanged();
}

// An owned text may be null; scripts see that as an empty string.
template <class T, char* T::*Field, SequenceKeyType Type>
void GetKeyText(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  T* key = KeyOf<T, Type>(self);
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitString(result, key->*Field ? key->*Field : "");
}

template <class T, char* T::*Field, SequenceKeyType Type>
void SetKeyText(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  T* key = KeyOf<T, Type>(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  // A value without a text leaves the old text in place, and the key is then not marked as
  // changed.
  if (ReplaceText(&(key->*Field), args)) key->MarkChanged();
}

// ---- keys: values that follow curves -------------------------------------------------------

// Real and audio-effect keys share the layout of their value.
float* CurveValueField(CTrackKeyBase* key) {
  // Each class is cast to its own type to reach its own value member. Anything that is not a real
  // key is taken for an audio-effect key, so callers must have limited the type to these two
  // first, as both accessors below do through KeySelf.
  if (key->keyType == SEQ_KEY_REAL) return &static_cast<CRealTrackKey*>(key)->value;
  return &static_cast<CAudioEffectTrackKey*>(key)->value;
}

void GetCurveKeyValue(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CTrackKeyBase* key = KeySelf(self, {SEQ_KEY_REAL, SEQ_KEY_AUDIO_EFFECT});
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  // This is the stored constant. It is read without looking at the curve link, so it is not a
  // sample of the curve.
  RValue_InitReal(result, *CurveValueField(key));
}

void SetCurveKeyValue(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CTrackKeyBase* key = KeySelf(self, {SEQ_KEY_REAL, SEQ_KEY_AUDIO_EFFECT});
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  *CurveValueField(key) = SeqProp_Float(&args[0]);
  // A written constant takes the place of a curve. If the link stayed, "curve" would still report
  // the old curve after the script had set a fixed value.
  ClearCurveLink(static_cast<CCurveTrackKey*>(key));
  key->MarkChanged();
}

void GetKeyCurve(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CCurveTrackKey* key = CurveKeyOf(self);
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  // The embedded pointer wins when the flag is set and the pointer is there; otherwise the index
  // is looked up in the table at the time of the read. Scripts get -1 when neither gives a curve.
  CAnimCurve* curve = key->curveEmbedded != 0 && key->curve ? key->curve : AnimCurveTable::Get(key->curveIndex);
  if (curve) {
    RValue_InitObject(result, curve);
  } else {
    RValue_InitReal(result, -1.0);
  }
}

// Accepts a curve object or a table number and reduces both to the same link. The choice between
// the two forms rests on the curve's own index, not on how it was passed: a curve object with
// index 7 is stored as index 7 with no pointer, just as the number 7 is, provided the table's
// curve carries that index.
void SetKeyCurve(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CCurveTrackKey* key = CurveKeyOf(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  CAnimCurve* curve = nullptr;
  if (SeqProp_IsObjectOfKind(&args[0], OBJECT_KIND_SEQ_CURVE)) {
    curve = static_cast<CAnimCurve*>(args[0].obj);
  } else {
    curve = AnimCurveTable::Get(RValue_GetInt32(&args[0]));
    // Raised before any link field is written, so the key keeps its former curve.
    if (!curve) {
      Error_Raise("Invalid curve passed to curve property of keyframe channel");
      return;
    }
  }
  // Written for both forms: an embedded curve has index -1, which is also the value the link needs
  // in that case.
  key->curveIndex = curve->index;
  if (curve->index == -1) {
    // Outside the table: held by pointer.
    key->curveEmbedded = 1;
    key->curve = curve;
  } else {
    // A pointer left over from an earlier embedded curve must go, together with its flag, or
    // GetKeyCurve would prefer it to the new index.
    key->curveEmbedded = 0;
    key->curve = nullptr;
  }
  // Tells the collector about the new reference from key to curve. It matters most for the
  // embedded form, where the key's pointer leads to a curve that the table does not list.
  GC_WriteBarrier(key, curve);
  key->MarkChanged();
}

// ---- colour keys ------------------------------------------------------------------------

CColorTrackKey* ColourKeyOf(CInstance* self) { return KeyOf<CColorTrackKey, SEQ_KEY_COLOUR>(self); }

// [alpha, red, green, blue] of a colour word (red in the low byte).
void ColourWordChannels(uint32_t word, float out[4]) {
  static const int kShift[4] = {24, 0, 8, 16};
  // Shifts are listed in script order, so out[0] comes from the top byte. For 0xFF0000FF the bytes
  // are alpha 255, red 255, green 0, blue 0, giving [1, 1, 0, 0], an opaque red.
  for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(((word >> kShift[k]) & 0xFFu) / 255.0);
}

void GetKeyColour(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CColorTrackKey* key = ColourKeyOf(self);
  if (!key) return;
  float channels[4];
  ColourWordChannels(key->colour, channels);
  const int32_t i = SeqProp_Index(&args[0]);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    // The bounds check must come before the access, as the index is the script's own and channels
    // has four elements.
    if (SeqProp_CheckRead(i, 4)) RValue_InitReal(result, channels[i]);
    return;
  }
  CountedArray* array = SeqProp_NewArray(result, 4);
  for (int k = 0; k < 4; ++k) RValue_InitReal(&array->items[k], channels[k]);
}

// Writes a whole colour, from a list of four numbers or from an integer; single elements can be
// read but not written. Both forms end in the one packed word, and the link is cleared so that the
// fixed colour replaces a curve.
void SetKeyColour(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CColorTrackKey* key = ColourKeyOf(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  const RValue* value = &args[0];
  uint32_t word = 0;
  if (RValue_Kind(value) == VALUE_ARRAY) {
    const CountedArray* array = value->arr;
    if (!array || !array->items || array->length != 4) {
      Error_Raise("Invalid array passed to color property");
      return;
    }
    const RValue* e = array->items;
    // Elements arrive as alpha, red, green, blue and are packed with red lowest and alpha highest,
    // the layout ColourWordChannels unpacks. Shifts bind tighter than the bitwise or, so each byte
    // is moved before the parts are joined.
    word = SeqProp_UnitByte(RValue_AsReal(&e[1])) | SeqProp_UnitByte(RValue_AsReal(&e[2])) << 8 |
           SeqProp_UnitByte(RValue_AsReal(&e[3])) << 16 | SeqProp_UnitByte(RValue_AsReal(&e[0])) << 24;
  } else {
    // An integer is stored bit for bit, so it must already have red in its low byte: 0xFF0000FF is
    // opaque red and 0xFFFF0000 opaque blue.
    word = static_cast<uint32_t>(RValue_GetInt32(value));
  }
  key->colour = word;
  ClearCurveLink(key);
  key->MarkChanged();
}

// ---- sequence keys ------------------------------------------------------------------------

void GetKeySequence(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  auto* key = KeyOf<CSequenceTrackKey, SEQ_KEY_SEQUENCE>(self);
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  // The key holds only a number, so the sequence is looked up on each read. A number the manager
  // has no sequence for reads as -1.
  CSequence* s = SequenceManager.GetSequence(key->sequence);
  if (s) {
    RValue_InitObject(result, s);
  } else {
    RValue_InitReal(result, -1.0);
  }
}

// Takes a sequence object or its number. Either way only the index is kept in the key, so two ways
// of naming the same sequence leave the same state.
void SetKeySequence(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  auto* key = KeyOf<CSequenceTrackKey, SEQ_KEY_SEQUENCE>(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  CSequence* s = nullptr;
  if (SeqProp_IsObjectOfKind(&args[0], OBJECT_KIND_SEQ_SEQUENCE)) {
    s = static_cast<CSequence*>(args[0].obj);
  } else {
    s = SequenceManager.GetSequence(RValue_GetInt32(&args[0]));
    // The null test has to stay ahead of the use of s->index below.
    if (!s) {
      Error_Raise("Invalid sequence passed to sequence property of keyframe channel");
      return;
    }
  }
  key->sequence = s->index;
  GC_WriteBarrier(key, s);
  key->MarkChanged();
}

// ---- text keys ----------------------------------------------------------------------------

CTextTrackKey* TextKeyOf(CInstance* self) { return KeyOf<CTextTrackKey, SEQ_KEY_TEXT>(self); }

// Both alignments share one integer: horizontal in the low byte, vertical from bit 8 up. A stored
// 0x0201 reads as vertical 2 and horizontal 1.
void GetAlignmentV(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CTextTrackKey* key = TextKeyOf(self);
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitInt32(result, key->alignment >> 8);
}

void SetAlignmentV(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CTextTrackKey* key = TextKeyOf(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  const auto v = static_cast<uint32_t>(RValue_GetInt32(&args[0]));
  const auto old = static_cast<uint32_t>(key->alignment);
  // Only the old low byte is kept, so bits above the second byte are cleared. Writing 2 over
  // 0x0101 gives 0x0201. The mask limits the value to 0 to 255; without it a negative number would
  // spill into the higher bits, whereas -1 is stored as 255.
  key->alignment = static_cast<int32_t>((old & 0xFFu) | (v & 0xFFu) << 8);
  key->MarkChanged();
}

void GetAlignmentH(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CTextTrackKey* key = TextKeyOf(self);
  if (!key || SeqProp_RefuseIndex(&args[0])) return;
  RValue_InitInt32(result, key->alignment & 0xFF);
}

void SetAlignmentH(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CTextTrackKey* key = TextKeyOf(self);
  if (!key || SeqProp_RefuseIndex(&args[1])) return;
  const auto v = static_cast<uint32_t>(RValue_GetInt32(&args[0]));
  const auto old = static_cast<uint32_t>(key->alignment);
  // Replaces the low byte and keeps the rest, so the vertical part survives: writing 2 over 0x0201
  // gives 0x0202. The arithmetic is unsigned so that the masks work on plain bits.
  key->alignment = static_cast<int32_t>((old & ~0xFFu) | (v & 0xFFu));
  key->MarkChanged();
}

// ---- message-event keys -------------------------------------------------------------------

CMessageEventKey* MessageKeyOf(CInstance* self) { return KeyOf<CMessageEventKey, SEQ_KEY_MESSAGE>(self); }

void GetKeyEvents(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CMessageEventKey* key = MessageKeyOf(self);
  if (!key) return;
  const int32_t i = SeqProp_Index(&args[0]);
  if (i != SEQ_PROPERTY_NO_INDEX) {
    // The upper bound is the key's current count, so with no events even index 0 is refused and a
    // null events pointer is not followed.
    if (i < 0 || i >= key->eventCount) {
      Error_Raise("Trying to access entry %d in an array with %d elements", i, key->eventCount);
      return;
    }
    RValue_InitString(result, key->events[i] ? key->events[i] : "");
    return;
  }
  CountedArray* array = SeqProp_NewArray(result, key->eventCount);
  for (int32_t k = 0; k < key->eventCount; ++k) {
    // A null entry reads as an empty string, as in the single read, so the list keeps one element
    // per event.
    RValue_InitString(&array->items[k], key->events[k] ? key->events[k] : "");
  }
}

// Replaces the whole list in three stages: check every entry, copy the texts into a new array,
// then free the old list. The old texts stay intact until the copies exist, which matters if an
// incoming text is one of them.
void SetKeyEvents(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CMessageEventKey* key = MessageKeyOf(self);
  if (!key) return;
  if (SeqProp_Index(&args[1]) != SEQ_PROPERTY_NO_INDEX) {
    Error_Raise("Can't currently set an individual element of the events property");
    return;
  }
  const CountedArray* array = SeqProp_ListArray(&args[0], "Invalid array passed to events property");
  if (!array) return;
  const int32_t n = array->length;
  for (int32_t i = 0; i < n; ++i) {
    // A null text means the entry is not a string; numbers are refused, not converted.
    if (!RValue_StringText(&array->items[i])) {
      Error_Raise("Entry %d in array passed to events property is not a string", i);
      return;
    }
  }
  char** events = nullptr;
  // An empty list allocates nothing and leaves a null pointer with a count of 0.
  if (n > 0) {
    events =
        static_cast<char**>(MemoryManager_Allocate(static_cast<size_t>(n) * sizeof(char*), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < n; ++i) events[i] = Sequence_CopyText(RValue_StringText(&array->items[i]));
  }
  // Still uses the old count, which is why eventCount is updated last: going from three events to
  // two must free three texts. The texts go before the array that holds their pointers.
  for (int32_t i = 0; i < key->eventCount; ++i) Sequence_FreeText(&key->events[i]);
  Sequence_FreeArray(&key->events);
  key->events = events;
  key->eventCount = n;
  key->MarkChanged();
}

}  // namespace

// Each row is a script name, its getter and its setter. The bound must match the number of rows:
// extra rows do not compile, while missing ones would leave entries with a null name.
const NativePropertyEntry SequenceProperties_Keyframe[5] = {
    {"frame", &GetKeyframeFloat<&Keyframe::frame>, &SetKeyframeFloat<&Keyframe::frame>},
    {"length", &GetKeyframeFloat<&Keyframe::length>, &SetKeyframeFloat<&Keyframe::length>},
    {"stretch", &GetKeyframeFlag<&Keyframe::stretch>, &SetKeyframeFlag<&Keyframe::stretch>},
    {"disabled", &GetKeyframeFlag<&Keyframe::disabled>, &SetKeyframeFlag<&Keyframe::disabled>},
    {"channels", &GetKeyframeChannels, &SetKeyframeChannels},
};

// Shared by the key tables, as the channel field sits in the common base of the keys.
#define SEQ_KEY_CHANNEL_ROW \
  { "channel", &GetKeyChannel, &SetKeyChannel }
// Pairs getter and setter on the same member and key type, so the two cannot drift apart. The type
// must be the one whose objects are of Class, as it is the only guard of the cast in KeyOf.
#define SEQ_KEY_INT_ROW(name, Class, field, type) \
  { name, &GetKeyInt<Class, &Class::field, type>, &SetKeyInt<Class, &Class::field, type> }

const NativePropertyEntry SequenceProperties_BaseKey[1] = {SEQ_KEY_CHANNEL_ROW};
const NativePropertyEntry SequenceProperties_GraphicKey[2] = {
    SEQ_KEY_CHANNEL_ROW, SEQ_KEY_INT_ROW("spriteIndex", CGraphicTrackKey, spriteIndex, SEQ_KEY_GRAPHIC)};
const NativePropertyEntry SequenceProperties_InstanceKey[2] = {
    SEQ_KEY_CHANNEL_ROW, SEQ_KEY_INT_ROW("objectIndex", CInstanceTrackKey, objectIndex, SEQ_KEY_INSTANCE)};
const NativePropertyEntry SequenceProperties_ParticleKey[2] = {
    SEQ_KEY_CHANNEL_ROW,
    SEQ_KEY_INT_ROW("particleSystemIndex", CParticleTrackKey, particleSystemIndex, SEQ_KEY_PARTICLE)};
const NativePropertyEntry SequenceProperties_SequenceKey[2] = {SEQ_KEY_CHANNEL_ROW,
                                                               {"sequence", &GetKeySequence, &SetKeySequence}};
const NativePropertyEntry SequenceProperties_SpriteFramesKey[2] = {
    SEQ_KEY_CHANNEL_ROW, SEQ_KEY_INT_ROW("imageIndex", CSpriteFramesTrackKey, imageIndex, SEQ_KEY_SPRITE_FRAMES)};
const NativePropertyEntry SequenceProperties_BoolKey[2] = {
    SEQ_KEY_CHANNEL_ROW,
    {"value", &GetKeyFlag<CBoolTrackKey, &CBoolTrackKey::value, SEQ_KEY_BOOL>,
     &SetKeyFlag<CBoolTrackKey, &CBoolTrackKey::value, SEQ_KEY_BOOL>}};
const NativePropertyEntry SequenceProperties_StringKey[2] = {
    SEQ_KEY_CHANNEL_ROW,
    {"value", &GetKeyText<CStringTrackKey, &CStringTrackKey::value, SEQ_KEY_STRING>,
     &SetKeyText<CStringTrackKey, &CStringTrackKey::value, SEQ_KEY_STRING>}};
// The three integer rows go through the same template and differ only in the member they name.
const NativePropertyEntry SequenceProperties_AudioKey[4] = {
    SEQ_KEY_CHANNEL_ROW, SEQ_KEY_INT_ROW("soundIndex", CAudioTrackKey, soundIndex, SEQ_KEY_AUDIO),
    SEQ_KEY_INT_ROW("emitterIndex", CAudioTrackKey, emitterIndex, SEQ_KEY_AUDIO),
    SEQ_KEY_INT_ROW("playbackMode", CAudioTrackKey, playbackMode, SEQ_KEY_AUDIO)};
// Same accessors as the audio-effect table below: they accept both key types and pick the class by
// keyType at run time.
const NativePropertyEntry SequenceProperties_RealKey[3] = {
    SEQ_KEY_CHANNEL_ROW, {"value", &GetCurveKeyValue, &SetCurveKeyValue}, {"curve", &GetKeyCurve, &SetKeyCurve}};
const NativePropertyEntry SequenceProperties_AudioEffectKey[3] = {
    SEQ_KEY_CHANNEL_ROW, {"value", &GetCurveKeyValue, &SetCurveKeyValue}, {"curve", &GetKeyCurve, &SetKeyCurve}};
// Both spellings lead to the same functions and therefore to the same field.
const NativePropertyEntry SequenceProperties_ColourKey[4] = {SEQ_KEY_CHANNEL_ROW,
                                                             {"color", &GetKeyColour, &SetKeyColour},
                                                             {"colour", &GetKeyColour, &SetKeyColour},
                                                             {"curve", &GetKeyCurve, &SetKeyCurve}};
const NativePropertyEntry SequenceProperties_MessageKey[2] = {SEQ_KEY_CHANNEL_ROW,
                                                              {"events", &GetKeyEvents, &SetKeyEvents}};
// The two alignment rows work on one stored integer, each changing its own part.
const NativePropertyEntry SequenceProperties_TextKey[6] = {
    SEQ_KEY_CHANNEL_ROW,
    {"text", &GetKeyText<CTextTrackKey, &CTextTrackKey::text, SEQ_KEY_TEXT>,
     &SetKeyText<CTextTrackKey, &CTextTrackKey::text, SEQ_KEY_TEXT>},
    {"wrap", &GetKeyFlag<CTextTrackKey, &CTextTrackKey::wrap, SEQ_KEY_TEXT>,
     &SetKeyFlag<CTextTrackKey, &CTextTrackKey::wrap, SEQ_KEY_TEXT>},
    {"alignmentV", &GetAlignmentV, &SetAlignmentV},
    {"alignmentH", &GetAlignmentH, &SetAlignmentH},
    SEQ_KEY_INT_ROW("fontIndex", CTextTrackKey, fontIndex, SEQ_KEY_TEXT)};

#undef SEQ_KEY_INT_ROW
#undef SEQ_KEY_CHANNEL_ROW
