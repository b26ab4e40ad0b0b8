// What the miscellaneous built-ins share across their files: the debug log
// capture, a scoped value, and the new structs and arrays they hand back.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"

// Members the built-ins set on the structs they hand back.
constexpr uint32_t MISC_MEMBER_FLAGS = RVALUE_FLAG_ALL_PROPERTIES;

// A value released when the scope ends.
struct MiscValueScope {
  RValue v;
  MiscValueScope() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~MiscValueScope() { RValue_Free(&v); }
  MiscValueScope(const MiscValueScope&) = delete;
  MiscValueScope& operator=(const MiscValueScope&) = delete;
};

// Whether the game data switched the debugger off.
bool Misc_DebuggerDisabled();
// Hands a line to the debugger's log unless the debugger is off.
void Misc_LogCapture(const char* text);
// result (released first) := a new plain struct; returns it.
ZqrObjectBase* Misc_NewResultStruct(RValue* result);
// out (uninitialised) := a new array of `count` reals or strings, owned by
// the current owner.
void Misc_NewArray(RValue* out, int32_t count, const double* reals, const char* const* texts);
