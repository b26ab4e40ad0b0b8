// The script properties of curves, channels and points.
// Invariants: a refused write changes nothing (every element of a list is
// checked before the old list goes); a write that changes a channel's shape
// empties its samples, so the next evaluation rebuilds them; every accessor
// checks the object's kind before touching it.
#include <climits>
#include <string>
#include <vector>

#include "engine/sequence/AnimCurve.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/ValueText.h"

namespace {

// Gives scripts read and write access to curves, channels and points through the getter and setter
// pairs listed in the tables at the end. An accessor resolves `self` by its kind, checks the
// index, then reads or writes. Getters find the index in `args[0]`; setters find the value there
// and the index in `args[1]`. A list write is checked whole, copied out of the script's array and
// only then handed to the object. Setters finish by marking the object changed, which is how a
// channel later notices an edited point.
constexpr int32_t kCurvePropertyNoIndex = INT32_MIN;

// The kind tag is all that justifies the cast at the end, so `kind` must be the tag of T. The
// three wrappers below keep each pairing in one place.
template <class T>
T* CurvePropertyTarget(CInstance* self, int32_t kind) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (!object || object->m_kind != kind) {
    Error_Raise("trying to access an animation curve property of another object");
    return nullptr;
  }
  return static_cast<T*>(object);
}
CAnimCurve* CurveOf(CInstance* self) { return CurvePropertyTarget<CAnimCurve>(self, OBJECT_KIND_SEQ_CURVE); }
CAnimCurveChannel* ChannelOf(CInstance* self) {
  return CurvePropertyTarget<CAnimCurveChannel>(self, OBJECT_KIND_SEQ_CHANNEL);
}
CCurvePoint* PointOf(CInstance* self) { return CurvePropertyTarget<CCurvePoint>(self, OBJECT_KIND_SEQ_POINT); }

// INT32_MIN means "no index". Any other number counts as one, -1 included: a list refuses it as
// out of range, a scalar property as not being an array.
int32_t CurvePropertyIndex(const RValue* index) { return RValue_GetInt32(index); }

void CurveScalarIndexCheck(const RValue* index) {
  if (CurvePropertyIndex(index) != kCurvePropertyNoIndex)
    Error_Raise("trying to index a property which is not an array");
}

void ReadName(RValue* result, const char* name) { RValue_InitString(result, name ? name : ""); }

void ReplaceName(char** name, const RValue* value) {
  // The value is fully converted before the old name is freed, so the old name stays whole until
  // its replacement is ready.
  const std::string text = ValueText_String(value);
  Sequence_FreeText(name);
  *name = Sequence_CopyText(text.c_str());
}

// A list of objects read whole (a new array) or one element.
template <class T>
void ReadObjectList(RValue* result, T* const* items, int32_t count, const RValue* index) {
  // With an index the script gets that element; without one, a new array of the same objects.
  // Changing that array leaves the curve alone until it is written back, but changing an object in
  // it does not.
  const int32_t i = CurvePropertyIndex(index);
  if (i != kCurvePropertyNoIndex) {
    if (i < 0 || i >= count) {
      Error_Raise("Trying to access entry %d in an array with %d elements", i, count);
      return;
    }
    RValue_InitObject(result, items[i]);
    return;
  }
  CountedArray* array = Array_Create();
  result->arr = array;
  result->kind = VALUE_ARRAY;
  Array_SetLength(array, count);
  for (int32_t k = 0; k < count; ++k) {
    RValue_InitObject(&array->items[k], items[k]);
    GC_WriteBarrier(array->holder, items[k]);
  }
}

// Checks a list write: the array of objects of `kind` it holds, or null
// (ignored, or refused with an error).
const CountedArray* CheckedObjectList(const RValue* value, const RValue* index, int32_t kind, const char* property,
                                      const char* entryMessage) {
  if (CurvePropertyIndex(index) != kCurvePropertyNoIndex) {
    Error_Raise("Can't currently set an individual element of the %s property", property);
    return nullptr;
  }
  // A value that is not an array is ignored without an error. An empty array passes and comes back
  // non-null, so the setter goes on with a count of 0.
  if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return nullptr;
  const CountedArray* array = value->arr;
  if (array->length > 0 && !array->items) {
    Error_Raise("Invalid array passed to %s property", property);
    return nullptr;
  }
  // One wrong element refuses the whole list. A bad third item is reported as entry 2, and nothing
  // has reached the object by then.
  for (int32_t k = 0; k < array->length; ++k) {
    const RValue* item = &array->items[k];
    if (RValue_Kind(item) != VALUE_OBJECT || !item->obj || item->obj->m_kind != kind) {
      Error_Raise(entryMessage, k);
      return nullptr;
    }
  }
  return array;
}

// The casts are unchecked, so `array` must have passed CheckedObjectList with the matching kind.
// Order and duplicates are kept.
template <class T>
std::vector<T*> ObjectsOf(const CountedArray* array) {
  std::vector<T*> objects;
  objects.reserve(static_cast<size_t>(array->length));
  for (int32_t k = 0; k < array->length; ++k) objects.push_back(static_cast<T*>(array->items[k].obj));
  return objects;
}

// ---- AnimationCurve ---------------------------------------------------------------

void GetCurveName(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurve* curve = CurveOf(self);
  CurveScalarIndexCheck(&args[0]);
  ReadName(result, curve->name);
}

void SetCurveName(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurve* curve = CurveOf(self);
  CurveScalarIndexCheck(&args[1]);
  ReplaceName(&curve->name, &args[0]);
  curve->MarkChanged();
}

void GetCurveChannels(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurve* curve = CurveOf(self);
  ReadObjectList(result, curve->channels, curve->channelCount, &args[0]);
}

void SetCurveChannels(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurve* curve = CurveOf(self);
  const CountedArray* array =
      CheckedObjectList(&args[0], &args[1], OBJECT_KIND_SEQ_CHANNEL, "channels",
                        "Entry %d in array passed to channels property is not an animation curve channel");
  if (!array) return;
  const std::vector<CAnimCurveChannel*> channels = ObjectsOf<CAnimCurveChannel>(array);
  curve->SetChannels(channels.data(), static_cast<int32_t>(channels.size()));
  curve->MarkChanged();
}

// ---- AnimationCurveChannel -------------------------------------------------------------

void GetChannelName(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurveChannel* channel = ChannelOf(self);
  CurveScalarIndexCheck(&args[0]);
  ReadName(result, channel->name);
}

void SetChannelName(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurveChannel* channel = ChannelOf(self);
  CurveScalarIndexCheck(&args[1]);
  ReplaceName(&channel->name, &args[0]);
  // Has to come before MarkChanged. Staleness is judged by comparing the points' stamps with the
  // channel's, so once the rename moves the channel's stamp on, a point edited earlier would look
  // old and outdated samples would stay in use.
  if (channel->SamplesStale()) channel->RebuildSamples();
  channel->MarkChanged();
}

template <int32_t CAnimCurveChannel::*Field>
void GetChannelInt(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurveChannel* channel = ChannelOf(self);
  CurveScalarIndexCheck(&args[0]);
  RValue_InitReal(result, static_cast<double>(channel->*Field));
}

template <int32_t CAnimCurveChannel::*Field>
void SetChannelShapeInt(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurveChannel* channel = ChannelOf(self);
  CurveScalarIndexCheck(&args[1]);
  // Stored without a range check. RebuildSamples draws straight lines for a type other than 1 or
  // 2; for those two, with at least two points, iterations of 0 or below leave the last point as
  // the only sample, so Evaluate returns its value everywhere.
  const int32_t value = RValue_GetInt32(&args[0]);
  channel->*Field = value;
  // While samples exist, SamplesStale looks only at the points' stamps and would miss a new type
  // or iteration count. A count of 0 forces the rebuild.
  channel->sampleCount = 0;
  channel->MarkChanged();
}

void GetChannelPoints(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurveChannel* channel = ChannelOf(self);
  ReadObjectList(result, channel->points, channel->pointCount, &args[0]);
}

void SetChannelPoints(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CAnimCurveChannel* channel = ChannelOf(self);
  const CountedArray* array = CheckedObjectList(&args[0], &args[1], OBJECT_KIND_SEQ_POINT, "points",
                                                "Entry %d in array passed to points property is not a point");
  if (!array) return;
  const std::vector<CCurvePoint*> points = ObjectsOf<CCurvePoint>(array);
  channel->SetPoints(points.data(), static_cast<int32_t>(points.size()));
  // The new points may carry stamps older than the channel's, which the stamp comparison takes for
  // unchanged.
  channel->sampleCount = 0;
  channel->MarkChanged();
}

// ---- CurvePoint ------------------------------------------------------------------------

template <float CCurvePoint::*Field>
void GetPointFloat(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CCurvePoint* point = PointOf(self);
  CurveScalarIndexCheck(&args[0]);
  RValue_InitReal(result, static_cast<double>(point->*Field));
}

// No channel is touched here: the point takes a new stamp, and a channel holding it finds that
// through SamplesStale at its next evaluation. The value is narrowed to float, so 0.1 reads back
// as about 0.1000000015.
template <float CCurvePoint::*Field>
void SetPointFloat(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CCurvePoint* point = PointOf(self);
  CurveScalarIndexCheck(&args[1]);
  point->*Field = static_cast<float>(RValue_GetReal(&args[0]));
  point->MarkChanged();
}

}  // namespace

const NativePropertyEntry AnimCurve_PropertyTable[2] = {
    {"name", &GetCurveName, &SetCurveName},
    {"channels", &GetCurveChannels, &SetCurveChannels},
};
const NativePropertyEntry AnimCurveChannel_PropertyTable[4] = {
    {"name", &GetChannelName, &SetChannelName},
    {"type", &GetChannelInt<&CAnimCurveChannel::type>, &SetChannelShapeInt<&CAnimCurveChannel::type>},
    {"iterations", &GetChannelInt<&CAnimCurveChannel::iterations>, &SetChannelShapeInt<&CAnimCurveChannel::iterations>},
    {"points", &GetChannelPoints, &SetChannelPoints},
};
// The four handle fields that BuildBezierSamples reads have no row, so this table gives scripts no
// access to them.
const NativePropertyEntry CurvePoint_PropertyTable[2] = {
    {"posx", &GetPointFloat<&CCurvePoint::posx>, &SetPointFloat<&CCurvePoint::posx>},
    {"value", &GetPointFloat<&CCurvePoint::value>, &SetPointFloat<&CCurvePoint::value>},
};
