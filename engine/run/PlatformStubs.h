// Built-ins of other Windows application platforms (live tiles, charms, the
// app bar): registered so that scripts written for them load and run, each
// answering the real 0 and saying on the debug console, on every call, that
// it is not supported here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/BuiltinGroups.h"

void Win8_NotSupported(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void Uwp_NotSupported(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The 54 names in their fixed order (33 of the first platform, then 21 of
// the second).
const BuiltinListEntry* PlatformStubs_List(size_t* count);
void PlatformStubs_Register();
