// The built-ins through which scripts declare, call and free functions of
// native libraries at run time (external_define, external_call,
// external_free), over the native records of NativeLibrary.h.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class CInstance;

void F_ExternalDefine(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ExternalCall(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ExternalFree(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
