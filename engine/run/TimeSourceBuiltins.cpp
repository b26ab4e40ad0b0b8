// The "Time.." built-in group: the time_source_ built-ins, the beat
// conversions and call_later/call_cancel, in the group's fixed order.
// Invariant: a source that does not exist, or a root that has no such
// value, never raises: the getters print (for a missing source) and give
// undefined.
#include <cmath>
#include <limits>

#include "engine/run/TimeSource.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptError.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// A negative index wraps to a large unsigned value, which the lookups then report as missing.
uint32_t TsArg(const RValue* args, int32_t n) { return uint32_t(ZqrGRefIndex(args, n, REFTYPE_TIME_SOURCE, false)); }

// A failed creation passes -1 here, giving a time source reference with index -1.
void TsHandle(RValue* result, int64_t id) {
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_TIME_SOURCE, int32_t(id));
}

// The configuration arguments from index `first` on (period, units,
// callback, [arguments], [repetitions], [expiry]).
struct TsConfig {
  double period;
  uint32_t units;
  // This and the next pointer lead into the caller's argument list, so a TsConfig must not outlive
  // the built-in call.
  const RValue* callback;
  const RValue* arguments;
  int64_t repetitions;
  uint32_t expiry;
};
// Reads three arguments from `first` on without checking argc; the callers make sure they exist.
// With first = 1, a call of 4 arguments just covers the callback at index 3.
TsConfig TsReadConfig(int32_t argc, const RValue* args, int32_t first) {
  TsConfig c;
  c.period = ZqrGR(args, first);
  // A negative unit becomes a large unsigned value, which Configure refuses.
  c.units = uint32_t(ZqrGI32(args, first + 1));
  c.callback = &args[first + 2];
  // An undefined argument array is the same as none.
  c.arguments = argc > first + 3 && RValue_Kind(&args[first + 3]) != VALUE_UNDEFINED ? &args[first + 3] : nullptr;
  // Left out, the source fires once, and expiry type 1 below means it does not fire early.
  c.repetitions = argc > first + 4 ? ZqrGI64(args, first + 4) : 1;
  c.expiry = argc > first + 5 ? uint32_t(ZqrGI32(args, first + 5)) : 1;
  return c;
}

void F_TimeSourceCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The table lists this built-in with -1, so it checks the count itself.
  if (argc < 4 || argc > 7) {
    // Set before the raise, so the result is already in place if Error_Raise does not return.
    RValue_SetReal(result, -1);
    Error_Raise("time_source_create: 4-7 arguments are required");
    return;
  }
  const uint32_t parent = TsArg(args, 0);
  const TsConfig c = TsReadConfig(argc, args, 1);
  TsHandle(result, TimeSource_Create(parent, c.period, c.units, c.callback, c.arguments, c.repetitions, c.expiry));
}

void F_TimeSourceReconfigure(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 4 || argc > 7) {
    Error_Raise("time_source_reconfigure: 4-7 arguments are required");
    return;
  }
  const uint32_t id = TsArg(args, 0);
  const TsConfig c = TsReadConfig(argc, args, 1);
  // No result is written, so a script learns of a refusal only from the raised error or the
  // console.
  TimeSource_Reconfigure(id, c.period, c.units, c.callback, c.arguments, c.repetitions, c.expiry);
}

void F_TimeSourceDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const uint32_t id = TsArg(args, 0);
  // With a true second argument the descendants go too; without it a source that still has
  // children is refused.
  if (argc > 1 && ZqrGB(args, 1)) {
    TimeSource_DestroyTree(id);
  } else {
    TimeSource_Destroy(id);
  }
}

// Makes one built-in per operation. The operation is a template argument because the table holds
// plain function pointers, with no room for extra data.
template <void (*Op)(uint32_t)>
void TsStateBuiltin(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  Op(TsArg(args, 0));
}

// A numeric getter: undefined for a missing source (after the message), a
// root without the value, or the value -1.
template <class F>
void TsGetter(RValue* result, int32_t argc, RValue* args, bool gameRootHasIt, F get) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const uint32_t id = TsArg(args, 0);
  // Searches the registry only, so the handle of a call_later source counts as missing here.
  CTimeSource* s = TimeSource_Find(id);
  if (!s) {
    DebugConsole_Printf("Error: Index %d does not correspond to an existing time source\n", int32_t(id));
    return;
  }
  // Null for the roots, which have no period, repetitions or units.
  CConfigurableTimeSource* c = s->AsConfigurable();
  if (!c) {
    // Of the registered roots only the game root is stateful, so the real-time root gives no value
    // even here.
    if (gameRootHasIt && s->AsStateful()) RValue_SetReal(result, s->AsStateful()->m_state);
    return;
  }
  const double v = get(c);
  // An endless source has -1 repetitions left, so its remaining count comes out as undefined.
  if (v != -1.0) RValue_SetReal(result, v);
}

// Seconds-based values are held in microseconds, so 1500000 gives 1.5; frame counts pass through.
double TsInUnits(const CConfigurableTimeSource* c, int64_t v) {
  return c->m_units == TIME_SOURCE_SECONDS ? double(v) / 1000000.0 : double(v);
}

// Reports the stored period, after clipping and truncation: a frame-based 2.7 reads back as 2.
void F_TimeSourceGetPeriod(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TsGetter(r, argc, a, false, [](const CConfigurableTimeSource* c) { return TsInUnits(c, c->m_period); });
}
// Counts every expiry since the last configure or reset; starting again does not clear it.
void F_TimeSourceGetRepsCompleted(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TsGetter(r, argc, a, false, [](const CConfigurableTimeSource* c) { return double(c->m_completed); });
}
void F_TimeSourceGetRepsRemaining(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TsGetter(r, argc, a, false, [](const CConfigurableTimeSource* c) { return double(c->m_remaining); });
}
void F_TimeSourceGetUnits(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TsGetter(r, argc, a, false, [](const CConfigurableTimeSource* c) { return double(c->m_units); });
}
void F_TimeSourceGetTimeRemaining(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TsGetter(r, argc, a, false, [](const CConfigurableTimeSource* c) {
    const int64_t left = c->m_period - c->m_elapsed;
    // An overdue source gives 0. After an early expiry the value can exceed the period: with -2000
    // elapsed of 50000 it is 0.052 seconds.
    return TsInUnits(c, left > 0 ? left : 0);
  });
}
// The only getter that passes true, so the game root answers with its state.
void F_TimeSourceGetState(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TsGetter(r, argc, a, true, [](const CConfigurableTimeSource* c) { return double(c->m_state); });
}
// Gives the identifier as a plain number, not as a reference; a source directly under the game
// root gives 1.
void F_TimeSourceGetParent(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TsGetter(r, argc, a, false, [](const CConfigurableTimeSource* c) { return double(c->m_parent->m_id); });
}

void F_TimeSourceGetChildren(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const uint32_t id = TsArg(args, 0);
  // The base type is enough here, so both registered roots can list their children too.
  CTimeSource* s = TimeSource_Find(id);
  if (!s) {
    DebugConsole_Printf("Error: Index %d does not correspond to an existing time source\n", int32_t(id));
    return;
  }
  // The old value must go before the kind and pointer are overwritten by hand.
  RValue_Free(result);
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  const int32_t n = int32_t(s->m_children.size());
  // Identifiers come out as plain numbers in creation order, direct children only. A source
  // destroyed from its own callback is still listed until that callback has returned and the walk
  // has removed it.
  for (int32_t i = 0; i < n; ++i) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, s->m_children[size_t(i)]->m_id);
    RValue_ArraySetElement(result, &v, nullptr, i);
  }
}

void F_TimeSourceExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // Unlike TsArg this passes true as the last argument. A missing source gives false, with no
  // console line from here.
  const int64_t id = ZqrGRefIndex(args, 0, REFTYPE_TIME_SOURCE, true);
  RValue_Free(result);
  RValue_InitBool(result, TimeSource_Exists(uint32_t(id)));
}

// Dividing 60 by the value is its own inverse, so both conversions share it: 0.5 seconds gives 120
// beats per minute and 120 gives 0.5. Zero, negative and NaN inputs give infinity.
double TsBeats(double x) { return x > 0.0 ? 60.0 / x : std::numeric_limits<double>::infinity(); }

void F_TimeSecondsToBpm(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  RValue_SetReal(result, TsBeats(ZqrGR(args, 0)));
}
void F_TimeBpmToSeconds(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  RValue_SetReal(result, TsBeats(ZqrGR(args, 0)));
}

void F_CallLater(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Period, units and callback are required; the loop flag at index 3 is optional and false when
  // left out.
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  const double period = ZqrGR(args, 0);
  const uint32_t units = uint32_t(ZqrGI32(args, 1));
  const bool loop = argc > 3 && ZqrGB(args, 3);
  const int64_t id = TimeSource_CallLater(period, units, &args[2], loop);
  // Identifiers are unsigned values widened to 64 bits, so a negative number can only mean
  // failure. Failure gives the plain number -1 here, where time_source_create wraps it in a
  // reference.
  if (id >= 0) {
    TsHandle(result, id);
  } else {
    RValue_SetReal(result, -1);
  }
}

void F_CallCancel(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  TimeSource_CallCancel(TsArg(args, 0));
}

// The last column is the argument count, with -1 for the built-ins that take optional arguments
// and check argc themselves. Keep the order of the entries: the group's order is fixed.
const BuiltinListEntry kTimeGroup[] = {
    {"time_source_create", &F_TimeSourceCreate, -1},
    {"time_source_destroy", &F_TimeSourceDestroy, -1},
    {"time_source_start", &TsStateBuiltin<&TimeSource_Start>, 1},
    {"time_source_stop", &TsStateBuiltin<&TimeSource_Stop>, 1},
    {"time_source_pause", &TsStateBuiltin<&TimeSource_Pause>, 1},
    {"time_source_resume", &TsStateBuiltin<&TimeSource_Resume>, 1},
    {"time_source_reset", &TsStateBuiltin<&TimeSource_Reset>, 1},
    {"time_source_reconfigure", &F_TimeSourceReconfigure, -1},
    {"time_source_get_period", &F_TimeSourceGetPeriod, 1},
    {"time_source_get_reps_completed", &F_TimeSourceGetRepsCompleted, 1},
    {"time_source_get_reps_remaining", &F_TimeSourceGetRepsRemaining, 1},
    {"time_source_get_units", &F_TimeSourceGetUnits, 1},
    {"time_source_get_time_remaining", &F_TimeSourceGetTimeRemaining, 1},
    {"time_source_get_state", &F_TimeSourceGetState, 1},
    {"time_source_get_parent", &F_TimeSourceGetParent, 1},
    {"time_source_get_children", &F_TimeSourceGetChildren, 1},
    {"time_source_exists", &F_TimeSourceExists, 1},
    {"time_seconds_to_bpm", &F_TimeSecondsToBpm, 1},
    {"time_bpm_to_seconds", &F_TimeBpmToSeconds, 1},
    {"call_later", &F_CallLater, -1},
    {"call_cancel", &F_CallCancel, 1},
};

}  // namespace

// The one function here visible outside; the built-ins above are reached through the table's
// pointers.
void Function_Time_Register() { BuiltinGroup_RegisterList(kTimeGroup); }
