// Variables by id: the built-in variable table and reading and writing a
// variable of a struct, an instance, an instance id, an object index, the
// special targets and the global object.
// Invariants: ids 0..9,999 are built-in variables (an instance's are served by
// the getters and setters only for ids below the instance-set count); every
// write into an object's variable goes through the owner stack, so the write
// barrier sees the container.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

constexpr int32_t BUILTIN_VARIABLE_MAX = 500;
constexpr int32_t BUILTIN_VARIABLE_ID_LIMIT = 9999;

// Special targets.
constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;
constexpr int32_t INSTANCE_ID_BASE = 100000;
// Instance flag bits: being destroyed / deactivated.
constexpr uint32_t INSTANCE_FLAGS_NOT_LIVE = 0x100003;
constexpr uint32_t INSTANCE_FLAGS_NOT_FINDABLE = 0x100001;

using BuiltinGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
  char* name;
  BuiltinGetter getter;
  BuiltinSetter setter;
  uint8_t hasSetter;
};

// ---- built-in variable table ------------------------------------------------

void BuiltinVariable_Register(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool flag);
int32_t BuiltinVariable_Find(const char* name);
const char* BuiltinVariable_Name(int32_t id);
bool BuiltinVariable_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out);
bool BuiltinVariable_Set(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);
void BuiltinVariable_Free();
int32_t BuiltinVariable_Count();
// Called when the global built-ins begin to be registered.
void BuiltinVariable_BeginGlobalSet();
int32_t BuiltinVariable_InstanceSetCount();

// ---- reading -------------------------------------------------------------------

bool Variable_GetOnObject(ZqrObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool write,
                          bool grow);
bool Variable_GetOnId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow);
bool Variable_GetOnValue(const RValue* value, int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow);
bool Variable_GetOnObjectIndex(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out, bool write,
                               bool grow);
bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow);

// ---- writing -------------------------------------------------------------------

bool Variable_SetOnObject(ZqrObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_SetOnValue(const RValue* value, int32_t id, int32_t arrayIndex, const RValue* newValue);
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* newValue);
bool BuiltinVariable_SetOnValue(const RValue* value, int32_t id, int32_t arrayIndex, const RValue* newValue);
bool BuiltinVariable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* newValue);

// ---- globals ---------------------------------------------------------------------

void Variable_Global_Init();
bool Variable_IsDeclaredGlobal(int32_t id);
void Variable_SetDeclaredGlobal(int32_t id, bool declared);
// The whole flag table (one byte per named variable, in id order), as saved
// games carry it; setting it replaces the table with a copy of `count` bytes.
int32_t Variable_DeclaredGlobalCount();
void Variable_SetDeclaredGlobalTable(const uint8_t* flags, int32_t count);
bool Variable_GlobalGet(int32_t id, int32_t arrayIndex, RValue* out, bool write, bool grow);
void Variable_GlobalSet(int32_t id, int32_t arrayIndex, const RValue* value);

// ---- instances ----------------------------------------------------------------------

CInstance* Instance_Find(int32_t target);
const char* Instance_TypeName(ZqrObjectBase* self, ZqrObjectBase* other, int32_t target);

// The outcome of the last search by target.
extern bool VariableNotFound;

// ---- services of instances, rooms, scripts and networking ------------------------------

// Lists of instances that the searches walk.
enum class InstanceList : int32_t {
  Object,            // the object index's instance list (child objects included)
  PendingChange,     // instances with a pending change this step
  ActivationChange,  // instances whose activation changed this step
  Room,              // the current room's instances
};
using InstanceVisitor = bool (*)(ZqrObjectBase* instance, void* user);  // true stops

struct VariableHooks {
  // Calls visit for each instance of the list in order until it returns true.
  void (*forEachInstance)(InstanceList list, int32_t objectIndex, InstanceVisitor visit, void* user);
  // The instance with that id from the id map (live or not), or null.
  ZqrObjectBase* (*lookupId)(int32_t id);
  uint32_t (*instanceFlags)(ZqrObjectBase* instance);
  int32_t (*instanceId)(ZqrObjectBase* instance);
  // Whether the instance's object or an ancestor has that index.
  bool (*belongsTo)(ZqrObjectBase* instance, int32_t objectIndex);
  bool (*roomRunning)();
  // The object's name, or null when there is no such object.
  const char* (*objectName)(int32_t objectIndex);
  // The name of the instance's object, or null.
  const char* (*instanceObjectName)(ZqrObjectBase* instance);
  // The interpreter: the static struct of the running code, and self's id.
  ZqrObjectBase* (*runningStaticStruct)();
  int32_t (*runningSelfId)();
  // The first thing a target designates (the instance iterator).
  ZqrObjectBase* (*firstDesignated)(ZqrObjectBase* self, ZqrObjectBase* other, int32_t target);
  // Rollback guard: true when the write must not happen (it raised the message).
  bool (*rollbackBlocksWrite)(ZqrObjectBase* instance, int32_t id, const RValue* value);
  // Built-in functions: id of a name (below 100,000 for built-ins, -1 none)
  // and a new method value wrapping built-in `index`.
  int32_t (*functionFind)(const char* name);
  void (*makeBuiltinMethod)(RValue* out, int32_t index);
};
extern VariableHooks Variable_Hooks;
