// The registry of compiled functions and of the names they bind. Every
// script, global script and object event registers itself where it is
// defined (one line, see ScriptAuthoring.h); the compiled function table,
// every code index and every script index are derived from the registry,
// sorted by name, so nobody numbers an entry by hand and the numbering does
// not depend on link order. The data-file builder writes its CODE and SCPT
// chunks from the same registry, so indices agree with the data file.
// Invariant: after ScriptRegistry_Build, code index i is entry i of the
// table and script index s is the s-th script registration by name; a name
// registered twice is refused at build.
#pragma once

#include <cstdint>

#include "engine/script/CompiledScript.h"

enum class CompiledKind : uint8_t { Script, GlobalScript, Event };

class CCompiledRegistration {
 public:
  // A script ("qxl_Script_<name>") with its own binding; constructor marks
  // a function that may only run through `new`.
  CCompiledRegistration(const char* name, ScriptFunction function, NameBinding* binding, bool constructor);
  // A global script initialiser ("qxl_GlobalScript_<name>").
  CCompiledRegistration(const char* name, ScriptFunction function);
  // An object event ("qxl_Object_<object>_<event>_<number>").
  CCompiledRegistration(const char* name, EventFunction function);
  CCompiledRegistration(const CCompiledRegistration&) = delete;
  CCompiledRegistration& operator=(const CCompiledRegistration&) = delete;

  const char* m_name;
  CompiledKind m_kind;
  bool m_constructor = false;
  ScriptFunction m_script = nullptr;
  EventFunction m_event = nullptr;
  NameBinding* m_binding = nullptr;
  int32_t m_codeIndex = -1;    // set by ScriptRegistry_Build
  int32_t m_scriptIndex = -1;  // scripts only
  ZqrObjectBase* m_staticStruct = nullptr;
  CCompiledRegistration* m_next = nullptr;
};

// A variable name the compiled code reads or writes (id -1 until bound).
class CVariableBinding {
 public:
  explicit CVariableBinding(const char* name);
  CVariableBinding(const CVariableBinding&) = delete;
  CVariableBinding& operator=(const CVariableBinding&) = delete;
  NameBinding m_binding;
  CVariableBinding* m_next = nullptr;
};

// A function name (built-in, script or extension function) the compiled
// code calls or names (id 0 until bound).
class CFunctionBinding {
 public:
  explicit CFunctionBinding(const char* name);
  CFunctionBinding(const CFunctionBinding&) = delete;
  CFunctionBinding& operator=(const CFunctionBinding&) = delete;
  NameBinding m_binding;
  CFunctionBinding* m_next = nullptr;
};

// Sorts the registrations into the compiled function table and gives code
// and script indices. Ends the process with a message naming a duplicate.
void ScriptRegistry_Build();
int32_t ScriptRegistry_FunctionCount();
CompiledFunctionEntry* ScriptRegistry_Functions();
// The registration of a code index / script index / name; null when none.
CCompiledRegistration* ScriptRegistry_ByCodeIndex(int32_t codeIndex);
CCompiledRegistration* ScriptRegistry_ByScriptIndex(int32_t scriptIndex);
CCompiledRegistration* ScriptRegistry_ByName(const char* name);
int32_t ScriptRegistry_ScriptCount();
int32_t ScriptRegistry_VariableBindingCount();
int32_t ScriptRegistry_FunctionBindingCount();

// Running without a data file (tests, tools): binds every variable binding
// with Variable_IdForName, every function binding and every own binding with
// Function_Find, and answers the script-table hooks from the registry
// (script i = the i-th script registration).
void ScriptRegistry_UseWithoutDataFile();
// Forgets the static structs kept on the registrations and in the static
// struct cache (the collector is about to be reset).
void ScriptRegistry_ForgetStaticStructs();
