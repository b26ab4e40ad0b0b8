// Calling a built-in by name the way compiled code does: the arguments in one
// array, the result undefined on entry, self and other null unless an event's
// caller is being stood in for.
// Invariant: the caller's values are copied, so the built-in may change its
// arguments without touching them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/support/error_text.h"

// Calls into a result the caller owns, so a test can see what a call that
// raised left there.
inline void CallBuiltinInto(CValue* result, const char* name, std::vector<CValue> args, CInstance* self = nullptr,
                            CInstance* other = nullptr) {
  BuiltinFunction_Invoke(BuiltinFunction_IndexOf(name), &result->v, self, other, static_cast<int32_t>(args.size()),
                         reinterpret_cast<RValue*>(args.data()));
}

inline CValue CallBuiltin(const char* name, std::vector<CValue> args, CInstance* self = nullptr,
                          CInstance* other = nullptr) {
  CValue result;
  CallBuiltinInto(&result, name, std::move(args), self, other);
  return result;
}

// The text of the script error the call raises ("(no error)" when none).
inline std::string CallBuiltinError(const char* name, std::vector<CValue> args, CInstance* self = nullptr,
                                    CInstance* other = nullptr) {
  return MessageOf([&] { CallBuiltin(name, std::move(args), self, other); });
}
