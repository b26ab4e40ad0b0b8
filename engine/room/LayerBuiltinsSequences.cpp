// Sequence element built-ins (layer_sequence_*): the element's placement,
// and the playback of the instance behind it through SequenceElement_Hooks.
// Invariants: only a sequence element of the target room is acted on; the
// change word's bits are or-ed in, never cleared here; a head position a
// script sets always lies within [0, length] once the sequence is known
// (NaN becomes 0); every result is preset before the count check.
#include <cmath>

#include "engine/platform/Console.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/room/SequenceElement.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"

// Value-initialised, so each hook pointer starts as null, and the functions here test a hook
// before they call it. Placement (x, y, angle, scales) lives in the room's element, while head,
// direction, speed, pause and finished state live in the instance behind it and are reached
// through this table. With no hooks set, the placement built-ins still work, the playback ones
// return their preset, and layer_sequence_create raises its sequence error.
SequenceElementHooks SequenceElement_Hooks = {};

namespace {

using Args = RValue*;

// Gives null both for an unknown element and for one of another kind, so callers need a single
// null test before they touch e->sequence. The id of a sprite element, for example, is found by
// ElementArg_Find and still becomes null here.
LayerElement* SequenceElementArg(const RValue* args) {
  LayerElement* e = ElementArg_Find(Layer_GetTargetRoom(), args, 0);
  return e && e->kind == ELEMENT_SEQUENCE ? e : nullptr;
}

// The instance behind a sequence element: false without element or instance.
bool SequenceInstanceOf(const LayerElement* e, SequenceInstanceState* out) {
  // The element is tested first because e->sequence is read to form the hook's argument. Callers
  // declare *out without filling it, so it may be read only after a true result.
  const SequenceElementHooks& h = SequenceElement_Hooks;
  return e && h.getInstance && h.getInstance(e->sequence.instance, out);
}

// False means that the length is unknown, not that it is zero, so callers must branch on the
// result and not on the value in *length.
bool SequenceLengthOf(int32_t sequence, float* length) {
  const SequenceElementHooks& h = SequenceElement_Hooks;
  return h.getSequence && h.getSequence(sequence, length);
}

// Hands the whole state to the hook, with no word on which field changed. The caller must
// therefore start from a state just read by SequenceInstanceOf, or old values would go back along
// with the new one. e must not be null.
void StoreSequenceInstance(const LayerElement* e, const SequenceInstanceState& state) {
  if (SequenceElement_Hooks.setInstance) SequenceElement_Hooks.setInstance(e->sequence.instance, &state);
}

// ---- placement ----------------------------------------------------------------------------------

template <float SequenceElementData::*Field>
void SequencePlacementSetter(RValue* result, int32_t argc, Args args, const char* name, uint64_t changed) {
  // The -1 stays after a successful call too, so a script cannot tell success from failure by the
  // result.
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  LayerElement* e = SequenceElementArg(args);
  if (!e) {
    // A wrong element is reported on the console without raising an error. The playback setters
    // further down return silently in the same case.
    Platform_ConsolePrintf(PlatformConsole::Output, "%s() - invalid sequence element specified\n", name);
    return;
  }
  // Field is a member pointer fixed at compile time, so one body serves all five setters and each
  // instantiation writes just its own float. No range or NaN check is made here.
  e->sequence.*Field = ZqrGF(args, 1);
  // Setting x and then angle leaves both the position bit and the angle bit set, as a plain
  // assignment would lose the first. The bit is set even when the new value equals the old one.
  e->sequence.changedMask |= changed;
}

// The generated function exists to give the template call the signature that NativeFunction needs.
// The two CInstance arguments stay unnamed because nothing here uses them.
#define QXL_SEQUENCE_SETTER(fn, field, name, bit)                                \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {             \
    SequencePlacementSetter<&SequenceElementData::field>(r, argc, a, name, bit); \
  }
// x and y share the position bit, as the two scales share theirs: the change word tells that a
// pair was touched, but not which half of it.
QXL_SEQUENCE_SETTER(F_LayerSequenceX, x, "layer_sequence_x", SEQUENCE_CHANGED_POSITION)
QXL_SEQUENCE_SETTER(F_LayerSequenceY, y, "layer_sequence_y", SEQUENCE_CHANGED_POSITION)
QXL_SEQUENCE_SETTER(F_LayerSequenceAngle, angle, "layer_sequence_angle", SEQUENCE_CHANGED_ANGLE)
QXL_SEQUENCE_SETTER(F_LayerSequenceXscale, xscale, "layer_sequence_xscale", SEQUENCE_CHANGED_SCALE)
QXL_SEQUENCE_SETTER(F_LayerSequenceYscale, yscale, "layer_sequence_yscale", SEQUENCE_CHANGED_SCALE)
#undef QXL_SEQUENCE_SETTER

template <float SequenceElementData::*Field>
void SequencePlacementGetter(RValue* result, int32_t argc, Args args, const char* name) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  // Reads the element alone, so placement can be read back even when no instance stands behind it.
  // The float is widened to double, so a stored 0.1 comes back as about 0.100000001.
  if (LayerElement* e = SequenceElementArg(args)) RValue_SetReal(result, double(e->sequence.*Field));
}

#define QXL_SEQUENCE_GETTER(fn, field, name)                                \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {        \
    SequencePlacementGetter<&SequenceElementData::field>(r, argc, a, name); \
  }
QXL_SEQUENCE_GETTER(F_LayerSequenceGetX, x, "layer_sequence_get_x")
QXL_SEQUENCE_GETTER(F_LayerSequenceGetY, y, "layer_sequence_get_y")
QXL_SEQUENCE_GETTER(F_LayerSequenceGetAngle, angle, "layer_sequence_get_angle")
QXL_SEQUENCE_GETTER(F_LayerSequenceGetXscale, xscale, "layer_sequence_get_xscale")
QXL_SEQUENCE_GETTER(F_LayerSequenceGetYscale, yscale, "layer_sequence_get_yscale")
#undef QXL_SEQUENCE_GETTER

// ---- playback getters ----------------------------------------------------------------------------

// Element, instance and the value the getter reads from the instance.
template <class Read>
void SequenceInstanceGetter(RValue* result, int32_t argc, Args args, const char* name, double preset, Read read) {
  // The preset is also the answer when the element or its instance is missing, which is why each
  // getter passes its own.
  RValue_SetReal(result, preset);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  SequenceInstanceState state;
  // read runs only once the hook has filled state. It may leave result untouched, and the preset
  // then stands, as in the length and sequence getters.
  if (SequenceInstanceOf(SequenceElementArg(args), &state)) read(result, state);
}

void F_LayerSequenceGetHeadpos(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceGetter(result, argc, args, "layer_sequence_get_headpos", -1.0,
                         [](RValue* r, const SequenceInstanceState& s) { RValue_SetReal(r, s.headPosition); });
}

// Without an instance the answer is 1.0, the value the setter stores for a positive direction. The
// -1.0 used by the other getters would be read here as playing backwards.
void F_LayerSequenceGetHeaddir(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceGetter(result, argc, args, "layer_sequence_get_headdir", 1.0,
                         [](RValue* r, const SequenceInstanceState& s) { RValue_SetReal(r, s.headDirection); });
}

void F_LayerSequenceGetSpeedscale(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceGetter(result, argc, args, "layer_sequence_get_speedscale", -1.0,
                         [](RValue* r, const SequenceInstanceState& s) { RValue_SetReal(r, s.speedScale); });
}

// Three answers are possible: 1 for paused, 0 for not paused, and -1 when there is no element or
// instance, so a missing instance is not mistaken for a running one.
void F_LayerSequenceIsPaused(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceGetter(result, argc, args, "layer_sequence_is_paused", -1.0,
                         [](RValue* r, const SequenceInstanceState& s) { RValue_SetReal(r, s.paused ? 1.0 : 0.0); });
}

// Reports the flag that layer_sequence_play clears when it rewinds a finished instance; -1 again
// stands for a missing one.
void F_LayerSequenceIsFinished(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceGetter(result, argc, args, "layer_sequence_is_finished", -1.0,
                         [](RValue* r, const SequenceInstanceState& s) { RValue_SetReal(r, s.finished ? 1.0 : 0.0); });
}

void F_LayerSequenceGetLength(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceGetter(result, argc, args, "layer_sequence_get_length", -1.0,
                         [](RValue* r, const SequenceInstanceState& s) {
                           // The length is looked up by the sequence number the instance holds, so
                           // two lookups must succeed. If the second fails, the local is dropped
                           // and -1.0 stays.
                           float length = 0.0f;
                           if (SequenceLengthOf(s.sequence, &length)) RValue_SetReal(r, length);
                         });
}

// The two object values are the live objects, handed out without a copy.
void F_LayerSequenceGetSequence(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceGetter(result, argc, args, "layer_sequence_get_sequence", -1.0,
                         [](RValue* r, const SequenceInstanceState& s) {
                           const SequenceElementHooks& h = SequenceElement_Hooks;
                           if (ZqrObjectBase* o = h.sequenceObject ? h.sequenceObject(s.sequence) : nullptr) {
                             // The preset is released before the object takes its place. With a
                             // missing hook or a null object neither call runs, and the script
                             // gets -1.0.
                             RValue_Free(r);
                             RValue_InitObject(r, o);
                           }
                         });
}

// Needs just the instance number kept in the element, so no instance state is read and the object
// hook alone decides whether there is an answer.
void F_LayerSequenceGetInstance(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_sequence_get_instance")) return;
  LayerElement* e = SequenceElementArg(args);
  const SequenceElementHooks& h = SequenceElement_Hooks;
  // Groups as (e && h.instanceObject) ? call : nullptr, so e is dereferenced only when both the
  // element and the hook are there.
  if (ZqrObjectBase* o = e && h.instanceObject ? h.instanceObject(e->sequence.instance) : nullptr) {
    RValue_Free(result);
    RValue_InitObject(result, o);
  }
}

// ---- playback setters ----------------------------------------------------------------------------

// Runs change on the instance of the element argument and stores it back.
template <class Change>
void SequenceInstanceSetter(RValue* result, int32_t argc, Args args, const char* name, Change change) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  LayerElement* e = SequenceElementArg(args);
  SequenceInstanceState state;
  // e may still be null here; SequenceInstanceOf tests it. Past this line both e and state can be
  // used.
  if (!SequenceInstanceOf(e, &state)) return;
  // change returns false to say that nothing is to be written, and the store hook is then not
  // called. It also gets the element, so that it can mark the change word as
  // layer_sequence_headpos does.
  if (change(e, &state)) StoreSequenceInstance(e, state);
}

void F_LayerSequenceHeadpos(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceSetter(result, argc, args, "layer_sequence_headpos",
                         [args](LayerElement* e, SequenceInstanceState* s) {
                           float position = ZqrGF(args, 1);
                           // Written as a negated comparison because every ordering comparison
                           // with NaN is false; std::max or a plain position < 0 test could let
                           // NaN through.
                           if (!(position > 0.0f)) position = 0.0f;  // NaN too
                           float length = 0.0f;
                           // The upper limit applies only when the length is known; otherwise a
                           // position from 0 upward is kept as it is. With a length of 60, -5 has
                           // already become 0, 75 becomes 60, and 60 stays, so the end itself is a
                           // valid position.
                           if (SequenceLengthOf(s->sequence, &length) && !(position < length)) position = length;
                           // Both fields are compared. With the head at 10 and the last head at 9,
                           // setting 10 still has to be stored to bring the two level.
                           if (s->headPosition == position && s->lastHeadPosition == position) return false;
                           // Setting both positions together makes the jump leave no distance
                           // between the last head and the current one.
                           s->headPosition = s->lastHeadPosition = position;
                           // Reached only for a real change, so setting the same position again
                           // marks nothing. The direction and speed setters leave the change word
                           // alone.
                           e->sequence.changedMask |= SEQUENCE_CHANGED_HEAD;
                           return true;
                         });
}

void F_LayerSequenceHeaddir(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceSetter(result, argc, args, "layer_sequence_headdir", [args](LayerElement*, SequenceInstanceState* s) {
    // Only the sign counts: 0.25 stores 1 and -3 stores -1, so this setter cannot alter the speed
    // through the direction.
    const float direction = ZqrGF(args, 1);
    if (direction > 0.0f) {
      s->headDirection = 1.0f;
    } else if (direction < 0.0f) {
      s->headDirection = -1.0f;
    } else {
      return false;  // 0 and NaN keep the direction
    }
    return true;
  });
}

void F_LayerSequenceSpeedscale(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SequenceInstanceSetter(result, argc, args, "layer_sequence_speedscale",
                         [args](LayerElement*, SequenceInstanceState* s) {
                           // No clamp and no comparison with the old value, so zero and negative
                           // scales pass and each call with an instance reaches the store.
                           s->speedScale = ZqrGF(args, 1);
                           return true;
                         });
}

void F_LayerSequencePause(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_sequence_pause")) return;
  LayerElement* e = SequenceElementArg(args);
  SequenceInstanceState state;
  // The state read here is not used. Reading it proves that an instance stands behind the element
  // before the pause hook is given its number.
  if (SequenceInstanceOf(e, &state) && SequenceElement_Hooks.pause) SequenceElement_Hooks.pause(e->sequence.instance);
}

void F_LayerSequencePlay(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_sequence_play")) return;
  LayerElement* e = SequenceElementArg(args);
  SequenceInstanceState state;
  if (!SequenceInstanceOf(e, &state)) return;
  // Resuming comes before the finished test, so the rewind below works on the state the hook
  // leaves behind. For an instance that is not finished, no head position is written here.
  if (SequenceElement_Hooks.resume) SequenceElement_Hooks.resume(e->sequence.instance);
  // Resuming may have changed what the instance holds: read it afresh.
  if (!SequenceInstanceOf(e, &state) || !state.finished) return;
  // A finished instance restarts from the end it plays away from: with a length of 60, a backward
  // one starts at 59 and any other at 0. When the length is unknown, a backward head stays where
  // it is, yet the finished flag is still cleared.
  if (state.headDirection < 0.0f) {
    float length = 0.0f;
    if (SequenceLengthOf(state.sequence, &length)) state.headPosition = state.lastHeadPosition = length - 1.0f;
  } else {
    state.headPosition = state.lastHeadPosition = 0.0f;
  }
  state.finished = false;
  // One store carries both the moved head and the cleared flag, so the hook is not given one
  // without the other.
  StoreSequenceInstance(e, state);
}

// ---- create, destroy, exists ----------------------------------------------------------------------

void F_LayerSequenceCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 4, "layer_sequence_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  // An unknown layer raises an error here, whereas an unknown element in the setters above is only
  // printed or passed over.
  if (!layer) {
    Error_Raise("layer_sequence_create() - could not find specified layer in current room");
    return;
  }
  ZqrObjectBase* sequence = Sequence_FromValue(&args[3]);
  const SequenceElementHooks& h = SequenceElement_Hooks;
  // -1 stands for a failed conversion as well as for a missing hook, so the single test below
  // covers both, along with a negative index from the hook.
  const int32_t index = sequence && h.sequenceIndex ? h.sequenceIndex(sequence) : -1;
  if (index < 0) {
    Error_Raise("layer_sequence_create() - couldn't find specified sequence\n");
    return;
  }
  // Made only after the layer and the sequence are both known, so neither error return leaves an
  // element behind.
  LayerElement* e = LayerElement_New(ELEMENT_SEQUENCE);
  e->sequence.x = ZqrGF(args, 1);
  e->sequence.y = ZqrGF(args, 2);
  e->sequence.sequence = index;
  // The fields are filled before this call, so the element enters the room complete. The target
  // room need not be the running one, and the last argument tells which case it is.
  RValue_SetRealFromInt(result, Layer_AddElement(room, layer, e, room == Room_Current()));
}

void F_LayerSequenceDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_sequence_destroy")) return;
  const int32_t id = ZqrGI32(args, 0);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  LayerElement* e = Room_FindElement(room, id, nullptr);
  SequenceInstanceState state;
  // The event runs while the element is still in the room, so code it triggers can still find it.
  // An element without an instance gets no event, but the removal below follows all the same.
  if (e && e->kind == ELEMENT_SEQUENCE && SequenceInstanceOf(e, &state) && SequenceElement_Hooks.performEvent)
    SequenceElement_Hooks.performEvent(e->sequence.instance, SEQUENCE_EVENT_DESTROY);
  // By id: the destroy event may already have removed the element.
  Room_RemoveElement(room, id, true, false);
}

void F_LayerSequenceExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sequence_exists")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  // An undefined id answers 0 straight away and is not passed to the integer conversion.
  if (!layer || RValue_Kind(&args[1]) == VALUE_UNDEFINED) return;
  // The question is put to the given layer, not to the room, and the kind must match as well.
  if (LayerElement_KindOfId(layer, ZqrGI32(args, 1)) == ELEMENT_SEQUENCE) RValue_SetReal(result, 1.0);
}

}  // namespace

// The functions above have internal linkage, so this table is their way out of the file: a new
// built-in cannot be reached by scripts until it has a row here.
void LayerBuiltins_BindSequences() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_sequence_create", &F_LayerSequenceCreate},
      {"layer_sequence_destroy", &F_LayerSequenceDestroy},
      {"layer_sequence_exists", &F_LayerSequenceExists},
      {"layer_sequence_x", &F_LayerSequenceX},
      {"layer_sequence_y", &F_LayerSequenceY},
      {"layer_sequence_angle", &F_LayerSequenceAngle},
      {"layer_sequence_xscale", &F_LayerSequenceXscale},
      {"layer_sequence_yscale", &F_LayerSequenceYscale},
      {"layer_sequence_headpos", &F_LayerSequenceHeadpos},
      {"layer_sequence_headdir", &F_LayerSequenceHeaddir},
      {"layer_sequence_pause", &F_LayerSequencePause},
      {"layer_sequence_play", &F_LayerSequencePlay},
      {"layer_sequence_speedscale", &F_LayerSequenceSpeedscale},
      {"layer_sequence_get_x", &F_LayerSequenceGetX},
      {"layer_sequence_get_y", &F_LayerSequenceGetY},
      {"layer_sequence_get_angle", &F_LayerSequenceGetAngle},
      {"layer_sequence_get_xscale", &F_LayerSequenceGetXscale},
      {"layer_sequence_get_yscale", &F_LayerSequenceGetYscale},
      {"layer_sequence_get_headpos", &F_LayerSequenceGetHeadpos},
      {"layer_sequence_get_headdir", &F_LayerSequenceGetHeaddir},
      {"layer_sequence_get_sequence", &F_LayerSequenceGetSequence},
      {"layer_sequence_get_instance", &F_LayerSequenceGetInstance},
      {"layer_sequence_is_paused", &F_LayerSequenceIsPaused},
      {"layer_sequence_is_finished", &F_LayerSequenceIsFinished},
      {"layer_sequence_get_speedscale", &F_LayerSequenceGetSpeedscale},
      {"layer_sequence_get_length", &F_LayerSequenceGetLength},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
