// Variables reached by a name or id chosen at run time: global variables,
// members of structs and instances, static structs, and deep copies of
// values (variable_clone).
// Invariants: a name is turned into an id by the built-in variable table
// first and the run-time name table second, and only the writers add names;
// a missing target or name is never an error (getters give undefined,
// counts -1 or 0, writers and removals do nothing); every member write goes
// through the owner stack so the collector sees the container.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

// ---- engine functions --------------------------------------------------------------

// Whether the object has the named (or numbered) variable: an instance when
// its read succeeds with a set value; any other object when it or an object
// on its prototype chain holds a set value under the id (an object with a
// slot array holds every id).
bool Variable_ExistsByName(ZqrObjectBase* object, const char* name);
bool Variable_ExistsById(ZqrObjectBase* object, int32_t id);

// Removes an id's entry from a variable map (backward shift); the value cell
// is the caller's to release.
void IntHashMap_Erase(OpenHashMap* map, int32_t id);

// The object a target designates: an object value's object, otherwise the
// first instance the instance iteration gives for it (-1 self, -2 other,
// -3 all, an object index, an instance id); null when none.
ZqrObjectBase* VariableByName_Target(CInstance* self, CInstance* other, const RValue* target);

// result (a value the caller owns) := a deep copy of source down to depth
// levels (variable_clone's top level, the struct and method rebinding
// included).
void VariableClone(RValue* result, CInstance* self, CInstance* other, const RValue* source, int32_t depth);

// Direct forms that compiled code calls without the built-in call.
void variable_struct_set_direct(CInstance* self, CInstance* other, const RValue* target, const char* name,
                                const RValue* value);
void variable_struct_remove_direct(CInstance* self, CInstance* other, const RValue* target, const char* name);
// result (released first) := the value assigned (_pre) or the previous value (_post).
void variable_struct_set_pre_direct(RValue* result, CInstance* self, CInstance* other, const RValue* target,
                                    const char* name, const RValue* value);
void variable_struct_set_post_direct(RValue* result, CInstance* self, CInstance* other, const RValue* target,
                                     const char* name, const RValue* value);

// ---- built-ins (the common signature) --------------------------------------------------

#define VARBYNAME_BUILTIN(name) \
  void F_##name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
VARBYNAME_BUILTIN(VariableGlobalExists);
VARBYNAME_BUILTIN(VariableGlobalGet);
VARBYNAME_BUILTIN(VariableGlobalSet);
// struct_exists, variable_struct_exists, variable_instance_exists
VARBYNAME_BUILTIN(StructExists);
VARBYNAME_BUILTIN(StructExistsFromHash);
// struct_get, variable_struct_get, variable_instance_get
VARBYNAME_BUILTIN(StructGet);
VARBYNAME_BUILTIN(StructGetFromHash);
// struct_set, variable_struct_set, variable_instance_set
VARBYNAME_BUILTIN(StructSet);
VARBYNAME_BUILTIN(StructSetFromHash);
VARBYNAME_BUILTIN(VariableStructSetPre);
VARBYNAME_BUILTIN(VariableStructSetPost);
// struct_get_names, variable_struct_get_names, variable_instance_get_names
VARBYNAME_BUILTIN(StructGetNames);
// struct_names_count, variable_struct_names_count, variable_instance_names_count
VARBYNAME_BUILTIN(StructNamesCount);
// struct_remove, variable_struct_remove
VARBYNAME_BUILTIN(StructRemove);
VARBYNAME_BUILTIN(StructRemoveFromHash);
VARBYNAME_BUILTIN(StructForeach);
VARBYNAME_BUILTIN(VariableGetHash);
VARBYNAME_BUILTIN(StaticGet);
VARBYNAME_BUILTIN(StaticSet);
VARBYNAME_BUILTIN(VariableClone);
#undef VARBYNAME_BUILTIN
