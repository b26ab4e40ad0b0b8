// Value conventions shared by the built-in variable getters and setters.
// Invariants: every number a setter stores goes through BuiltinVar_Number;
// "rounded" is nearest with ties to even and never overflows a 32-bit
// integer; a getter treats out as uninitialised, as the variable layer hands
// it over, and never releases it.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// Reference types of the values the getters build.
constexpr uint32_t BUILTIN_REF_INSTANCE = 0x4000001;
constexpr uint32_t BUILTIN_REF_OBJECT = 0x1000000;
constexpr uint32_t BUILTIN_REF_SPRITE = 0x1000001;
constexpr uint32_t BUILTIN_REF_ROOM = 0x1000003;
constexpr uint32_t BUILTIN_REF_PATH = 0x1000004;
constexpr uint32_t BUILTIN_REF_DS_MAP = 0x2000002;
constexpr uint32_t BUILTIN_REF_SURFACE = 0x8000004;
constexpr uint32_t BUILTIN_REF_LAYER = 0x8000006;

// The event type of the Other events.
constexpr int32_t BUILTIN_EVENT_OTHER = 7;

// A number from a value: a real as it is, anything else through
// RValue_GetReal (which raises for what is not a number).
double BuiltinVar_Number(const RValue* v);
// To the nearest 32-bit integer, ties to even; clamped; NaN gives 0.
int32_t BuiltinVar_RoundToInt(double d);
// Narrowed to a 32-bit float (out-of-range values become infinities).
float BuiltinVar_ToFloat(double d);
inline int32_t BuiltinVar_Rounded(const RValue* v) { return BuiltinVar_RoundToInt(BuiltinVar_Number(v)); }
inline float BuiltinVar_Float(const RValue* v) { return BuiltinVar_ToFloat(BuiltinVar_Number(v)); }
// A flag "when at least 1": the rounded value is above 0.5.
bool BuiltinVar_AtLeastOne(const RValue* v);
// A flag "when non-zero": narrowed to a float, rounded, not 0.
bool BuiltinVar_NonZero(const RValue* v);

// Results; each returns true.
bool BuiltinVar_Real(RValue* out, double d);
bool BuiltinVar_Ref(RValue* out, uint32_t type, int32_t index);
bool BuiltinVar_Undefined(RValue* out);
bool BuiltinVar_String(RValue* out, const char* text);  // null: ""

// self as an instance (object kind 1), or null.
CInstance* BuiltinVar_Instance(CInstance* self);
