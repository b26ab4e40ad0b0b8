// The data-structure group of script built-ins (ds_*): one registration list
// in its fixed order, so that function ids follow it. Names whose bodies
// belong to modules that are not built yet (grids, the text form, secure map
// files) are in the list without a body and register as placeholders until
// their module provides the body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value/RValue.h"

struct BuiltinListEntry;

// The group's registration routine: every name of the list, in order.
void DS_RegisterBuiltins();

// The whole list, in registration order.
std::size_t DsBuiltins_Count();
const BuiltinListEntry* DsBuiltins_Entry(std::size_t i);

// Gives the body of a listed name; when the group is already registered the
// placeholder behind that name is replaced. False when the name is not one
// of this group's.
bool DsBuiltins_Provide(const char* name,
                        void (*function)(RValue* result, CInstance* self, CInstance* other, int32_t argc,
                                         RValue* args));

// One body of a listed name, as the group's files keep them in their tables.
struct DsBuiltinBody {
  const char* name;
  void (*function)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
};
