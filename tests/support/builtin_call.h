// Calling a built-in by name the way compiled code does: no self or other,
// the arguments in one array, the result undefined on entry.
// Invariant: the caller's values are copied, so the built-in may change its
// arguments without touching them.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"

inline CValue CallBuiltin(const char* name, std::initializer_list<CValue> args) {
  std::vector<CValue> values(args);
  CValue result;
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf(name), &result.v, nullptr, nullptr,
                         static_cast<int32_t>(values.size()), reinterpret_cast<RValue*>(values.data()));
  return result;
}
