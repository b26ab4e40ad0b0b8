// The animation-curve built-ins. Every result starts as -1 (0 for an
// evaluation) and keeps that value when an error is raised.
// Invariant: looking a curve up, taking a channel and evaluating an
// unchanged channel allocate nothing (they hand out existing structs and a
// number), so an input library can call them every step.
#include "engine/sequence/AnimCurveBuiltins.h"

#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/value/Error.h"

namespace {

constexpr uint32_t kAnimCurveRefType = 0x100000A;

// The channel of a curve whose name is exactly `name`; -1 when none.
int32_t ChannelIndexByName(const CAnimCurve* curve, const char* name) {
  for (int32_t i = 0; i < curve->channelCount; ++i) {
    const CAnimCurveChannel* channel = curve->channels[i];
    if (channel && channel->name && name && std::strcmp(channel->name, name) == 0) return i;
  }
  return -1;
}

// Null means the value names no usable curve; callers test for it and raise their own error.
CAnimCurve* CurveArg(const RValue* value) { return static_cast<CAnimCurve*>(AnimCurve_FromValue(value)); }

}  // namespace

void F_AnimcurveGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("animcurve_get() - requires a curve ID");
    return;
  }
  CAnimCurve* curve = CurveArg(&args[0]);
  if (!curve) {
    Error_Raise("animcurve_get() - specified curve not valid");
    return;
  }
  RValue_InitObject(result, curve);
}

// Accepts the curve as a struct or an id, and the channel as a name or an index. The forms fail
// differently: a wrong struct or an index out of range raises an error, while an unknown id or
// name quietly leaves -1.
void F_AnimcurveGetChannel(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 2) {
    Error_Raise("animcurve_get_channel() - wrong number of arguments");
    return;
  }
  CAnimCurve* curve = nullptr;
  if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
    ZqrObjectBase* object = args[0].obj;
    // The object may be of any kind, so the cast below depends on this check.
    if (!object || object->m_kind != OBJECT_KIND_SEQ_CURVE) {
      Error_Raise("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
      return;
    }
    curve = static_cast<CAnimCurve*>(object);
  } else {
    curve = AnimCurveTable::Get(ZqrGI32(args, 0));
    if (!curve) return;
  }
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    const int32_t index = ChannelIndexByName(curve, RValue_StringText(&args[1]));
    // No null test is needed, because the name search returns only indices of channels that exist.
    if (index >= 0) RValue_InitObject(result, curve->channels[index]);
    return;
  }
  const int32_t index = ZqrGI32(args, 1);
  // With 3 channels, indices 0 to 2 pass; -1 and 3 raise the error.
  if (index < 0 || index >= curve->channelCount) {
    Error_Raise("animcurve_get_channel() - specified channel index out of range");
    return;
  }
  // An index in range may still point at an empty entry, which is reported separately.
  if (!curve->channels[index]) {
    Error_Raise("animcurve_get_channel() - specified channel is invalid");
    return;
  }
  RValue_InitObject(result, curve->channels[index]);
}

// Stricter than fetching the channel itself: an unresolved curve raises an error, and the second
// argument has to be a string.
void F_AnimcurveGetChannelIndex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 2) {
    Error_Raise("animcurve_get_channel_index() - wrong number of arguments");
    return;
  }
  CAnimCurve* curve = CurveArg(&args[0]);
  if (!curve) {
    Error_Raise("animcurve_get() - specified curve not valid");
    return;
  }
  if (RValue_Kind(&args[1]) != VALUE_STRING) {
    Error_Raise("animcurve_get_channel() - second parameter must be channel name");
    return;
  }
  // A name that isn't found gives -1 as an ordinary result, without an error.
  RValue_InitReal(result, static_cast<double>(ChannelIndexByName(curve, RValue_StringText(&args[1]))));
}

void F_AnimcurveChannelEvaluate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, 0.0);
  if (argc != 2) {
    Error_Raise("animcurvechannel_evaluate() - wrong number of arguments");
    return;
  }
  // Only a channel struct is accepted. Anything that isn't an object becomes null here, so one
  // test covers wrong values, null objects and other kinds.
  ZqrObjectBase* object = RValue_Kind(&args[0]) == VALUE_OBJECT ? args[0].obj : nullptr;
  if (!object || object->m_kind != OBJECT_KIND_SEQ_CHANNEL) {
    Error_Raise("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    return;
  }
  const float position = ZqrGF(args, 1);
  RValue_InitReal(result, static_cast<double>(static_cast<CAnimCurveChannel*>(object)->Evaluate(position)));
}

// Arguments are ignored. The new curve has no name or channels, and its createdInIde flag is
// false, so animcurve_destroy will accept it.
void F_AnimcurveCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_InitReal(result, -1.0);
  CAnimCurve* curve = AnimCurveTable::Add();
  if (!curve) {
    Error_Raise("animcurve_create() - could not create new curve");
    return;
  }
  RValue_InitObject(result, curve);
}

// The result is -1 on success as well as on failure, so it can't be used to tell whether the curve
// was destroyed.
void F_AnimcurveDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("animcurve_destroy() - requires a curve ID or object");
    return;
  }
  CAnimCurve* curve = CurveArg(&args[0]);
  if (!curve) {
    Error_Raise("animcurve_destroy() - specified curve not valid");
    return;
  }
  if (curve->createdInIde) {
    Error_Raise("animcurve_destroy() - can't delete a curve created in the IDE");
    return;
  }
  // This only takes the curve out of the table and the container that kept it alive; the object
  // isn't deleted here. A struct no longer in the table passes through without effect.
  AnimCurveTable::Remove(curve);
}

// Answers 1 or 0, and leaves -1 only for a wrong argument count. A null object or one of another
// kind counts as not existing rather than as an error.
void F_AnimcurveExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_InitReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("animcurve_exists() - requires an animcurve ID or struct");
    return;
  }
  bool exists;
  if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
    ZqrObjectBase* object = args[0].obj;
    // Being a curve isn't enough: a script can still hold the struct of a destroyed curve, and the
    // table search then gives 0.
    exists =
        object && object->m_kind == OBJECT_KIND_SEQ_CURVE && AnimCurveTable::Contains(static_cast<CAnimCurve*>(object));
  } else {
    // The casts keep the low 32 bits as a signed index. A negative or too large result is turned
    // down by the range check in Get, so it reads as not existing.
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(ZqrGRefIndex(args, 0, kAnimCurveRefType, true)));
    exists = AnimCurveTable::Exists(index);
  }
  RValue_InitReal(result, exists ? 1.0 : 0.0);
}

// Unlike a curve, a channel goes into no table and has no id, so nothing here but the result
// refers to it. It starts without points.
void F_AnimcurveChannelNew(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_InitObject(result, new CAnimCurveChannel());
}

// The point starts with its position, value and handles at 0 and belongs to no channel yet.
void F_AnimcurvePointNew(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_InitObject(result, new CCurvePoint());
}
