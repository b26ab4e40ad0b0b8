// The compiled-function registry. Registrations link themselves into lists
// during static initialisation (the heads are constant-initialised, so any
// order of initialisers works); the first use after that sorts them.
#include "engine/script/ScriptRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptHooks.h"
#include "engine/value/VariableNames.h"

namespace {

// Gathers registrations made by static constructors into three linked lists and turns them into
// name-sorted tables, from which code indices, script indices and script ids are numbered. Lookups
// go through EnsureBuilt, which calls ScriptRegistry_Build when the registration count differs
// from the one the tables were built from. ScriptLink_Fill hands the tables out as raw pointers.
// ScriptRegistry_UseWithoutDataFile points Script_Hooks at the Registry functions and then
// resolves the ids in the bindings. Since numbers follow name order, they do not depend on the
// order of static initialisation.
CCompiledRegistration* g_registrations = nullptr;
CVariableBinding* g_variables = nullptr;
CFunctionBinding* g_functions = nullptr;
// Counts all three lists together, so a new variable or function binding makes the tables stale
// just as a new function does.
int32_t g_registrationCount = 0;

// byCode and table run in parallel, both indexed by code index; scripts is indexed by script
// index. The pointers lead into the registrations themselves, which must outlive these tables.
struct BuiltRegistry {
  // No real count is -1, so the first use builds even with no registrations and the binding lists
  // get their terminators.
  int32_t builtFrom = -1;  // registration count the tables were built from
  std::vector<CCompiledRegistration*> byCode;
  std::vector<CCompiledRegistration*> scripts;
  // Each bound method asks for its script's index: a scan per method made
  // reading a big table quadratic.
  std::unordered_map<ScriptFunction, int32_t> scriptByFunction;
  std::vector<CompiledFunctionEntry> table;
  std::vector<NameBinding*> variableBindings;  // null-terminated
  std::vector<NameBinding*> functionBindings;  // null-terminated
};

BuiltRegistry& Built() {
  static BuiltRegistry built;
  return built;
}

// Byte order by strcmp. Sorting and binary searches must share this order, or lookups miss names
// that are present.
bool ByName(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

BuiltRegistry& EnsureBuilt() {
  BuiltRegistry& built = Built();
  // A registration added after a build causes a full rebuild, which can renumber functions and
  // move the arrays. Pointers and indices taken earlier are then stale.
  if (built.builtFrom != g_registrationCount) ScriptRegistry_Build();
  return built;
}

// ---- the script table without a data file -----------------------------------------

int32_t RegistryCount() { return static_cast<int32_t>(EnsureBuilt().scripts.size()); }
bool RegistryExists(int32_t index) { return index >= 0 && index < RegistryCount(); }
CCompiledRegistration* Script(int32_t index) { return ScriptRegistry_ByScriptIndex(index); }

// The script list is in name order (a subsequence of the sorted table) and
// names are unique, so a binary search finds the one match.
int32_t RegistryIndexByName(const char* name) {
  if (name == nullptr) return -1;
  const auto& scripts = EnsureBuilt().scripts;
  const auto at = std::lower_bound(scripts.begin(), scripts.end(), name,
                                   [](const CCompiledRegistration* r, const char* n) { return ByName(r->m_name, n); });
  // lower_bound gives the first name not below the one sought, so equality still has to be tested:
  // looking for "b" among "a" and "c" lands on "c" and must answer -1.
  if (at == scripts.end() || std::strcmp((*at)->m_name, name) != 0) return -1;
  return static_cast<int32_t>(at - scripts.begin());
}

int32_t RegistryIndexByFunction(ScriptFunction fn) {
  const auto& byFunction = EnsureBuilt().scriptByFunction;
  const auto found = byFunction.find(fn);
  // Events and global scripts are not in this map, so their functions answer -1.
  return found == byFunction.end() ? -1 : found->second;
}

uint32_t RegistryCodeWord(int32_t index) {
  CCompiledRegistration* r = Script(index);
  if (r == nullptr) return 0;
  // The code index is never negative, which leaves bit 31 free for the constructor mark: index 5
  // gives 0x80000005 for a constructor and 5 otherwise. An unknown script gives 0, also the word
  // of a plain script at code index 0, so existence has to be asked separately.
  return static_cast<uint32_t>(r->m_codeIndex) | (r->m_constructor ? 0x80000000u : 0u);
}

const char* RegistryName(int32_t index) {
  CCompiledRegistration* r = Script(index);
  return r ? r->m_name : nullptr;
}

ScriptFunction RegistryFunction(int32_t index) {
  CCompiledRegistration* r = Script(index);
  return r ? r->m_script : nullptr;
}

ZqrObjectBase** RegistryStaticSlot(int32_t index) {
  CCompiledRegistration* r = Script(index);
  // The slot lies in the registration, not in a table, so its address survives a rebuild.
  return r ? &r->m_staticStruct : nullptr;
}

ZqrObjectBase** RegistryCodeStaticSlot(int32_t codeIndex) {
  // Code indices cover every kind, so events and global scripts have a slot here too.
  CCompiledRegistration* r = ScriptRegistry_ByCodeIndex(codeIndex);
  return r ? &r->m_staticStruct : nullptr;
}

}  // namespace

// m_next takes the old head before the body replaces it. The object is linked by its address, so
// it must stay in place while the registry is used.
CCompiledRegistration::CCompiledRegistration(const char* name, ScriptFunction function, NameBinding* binding,
                                             bool constructor)
    : m_name(name),
      m_kind(CompiledKind::Script),
      m_constructor(constructor),
      m_script(function),
      m_binding(binding),
      m_next(g_registrations) {
  g_registrations = this;
  ++g_registrationCount;
}

// This kind gets a code index but no script index, and it has no binding to receive an id.
CCompiledRegistration::CCompiledRegistration(const char* name, ScriptFunction function)
    : m_name(name), m_kind(CompiledKind::GlobalScript), m_script(function), m_next(g_registrations) {
  g_registrations = this;
  ++g_registrationCount;
}

CCompiledRegistration::CCompiledRegistration(const char* name, EventFunction function)
    : m_name(name), m_kind(CompiledKind::Event), m_event(function), m_next(g_registrations) {
  g_registrations = this;
  ++g_registrationCount;
}

CVariableBinding::CVariableBinding(const char* name) : m_binding{name, -1}, m_next(g_variables) {
  g_variables = this;
  ++g_registrationCount;
}

CFunctionBinding::CFunctionBinding(const char* name) : m_binding{name, 0}, m_next(g_functions) {
  g_functions = this;
  ++g_registrationCount;
}

// Can run again at any time: each table is emptied first, then indices and script binding ids are
// written anew.
void ScriptRegistry_Build() {
  BuiltRegistry& built = Built();
  built.byCode.clear();
  built.scripts.clear();
  built.scriptByFunction.clear();
  built.table.clear();
  for (CCompiledRegistration* r = g_registrations; r != nullptr; r = r->m_next) built.byCode.push_back(r);
  std::sort(
      built.byCode.begin(), built.byCode.end(),
      [](const CCompiledRegistration* a, const CCompiledRegistration* b) { return ByName(a->m_name, b->m_name); });
  for (size_t i = 0; i < built.byCode.size(); ++i) {
    CCompiledRegistration* r = built.byCode[i];
    // After sorting, equal names are neighbours, so comparing with the previous entry finds every
    // duplicate. A repeated name would make lookups by name ambiguous, so the process ends.
    if (i > 0 && std::strcmp(built.byCode[i - 1]->m_name, r->m_name) == 0) {
      std::fprintf(stderr, "Compiled function \"%s\" is registered twice\n", r->m_name);
      std::exit(1);
    }
    r->m_codeIndex = static_cast<int32_t>(i);
    // Only scripts replace the -1. With event "a", script "b", global script "c" and script "d",
    // the code indices are 0 to 3 and the script indices -1, 0, -1 and 1.
    r->m_scriptIndex = -1;
    CompiledFunctionEntry entry;
    entry.name = r->m_name;
    // The kind decides which function pointer is valid, so only that one is copied.
    if (r->m_kind == CompiledKind::Event) {
      entry.event = r->m_event;
    } else {
      entry.script = r->m_script;
    }
    entry.binding = r->m_binding;
    built.table.push_back(entry);
    if (r->m_kind == CompiledKind::Script) {
      r->m_scriptIndex = static_cast<int32_t>(built.scripts.size());
      built.scripts.push_back(r);
      built.scriptByFunction.emplace(r->m_script, r->m_scriptIndex);  // the first of twins keeps the name
      // Script index 1 gives id 100,001.
      if (r->m_binding != nullptr) r->m_binding->id = FUNCTION_ID_SCRIPT_BASE + r->m_scriptIndex;
    }
  }

  built.variableBindings.clear();
  for (CVariableBinding* b = g_variables; b != nullptr; b = b->m_next) built.variableBindings.push_back(&b->m_binding);
  // Repeated names are allowed here, unlike for functions: each binding stays in the list and gets
  // its own id.
  std::sort(built.variableBindings.begin(), built.variableBindings.end(),
            [](const NameBinding* a, const NameBinding* b) { return ByName(a->name, b->name); });
  // Added after the sort, because the comparison reads the name of every element.
  built.variableBindings.push_back(nullptr);

  built.functionBindings.clear();
  for (CFunctionBinding* b = g_functions; b != nullptr; b = b->m_next) built.functionBindings.push_back(&b->m_binding);
  std::sort(built.functionBindings.begin(), built.functionBindings.end(),
            [](const NameBinding* a, const NameBinding* b) { return ByName(a->name, b->name); });
  built.functionBindings.push_back(nullptr);
  built.builtFrom = g_registrationCount;
}

int32_t ScriptRegistry_FunctionCount() { return static_cast<int32_t>(EnsureBuilt().table.size()); }

CompiledFunctionEntry* ScriptRegistry_Functions() {
  BuiltRegistry& built = EnsureBuilt();
  return built.table.empty() ? nullptr : built.table.data();
}

CCompiledRegistration* ScriptRegistry_ByCodeIndex(int32_t codeIndex) {
  BuiltRegistry& built = EnsureBuilt();
  if (codeIndex < 0 || codeIndex >= static_cast<int32_t>(built.byCode.size())) return nullptr;
  return built.byCode[codeIndex];
}

CCompiledRegistration* ScriptRegistry_ByScriptIndex(int32_t scriptIndex) {
  BuiltRegistry& built = EnsureBuilt();
  if (scriptIndex < 0 || scriptIndex >= static_cast<int32_t>(built.scripts.size())) return nullptr;
  return built.scripts[scriptIndex];
}

// Searches functions of all kinds, whereas RegistryIndexByName sees scripts only.
CCompiledRegistration* ScriptRegistry_ByName(const char* name) {
  if (name == nullptr) return nullptr;
  const auto& byCode = EnsureBuilt().byCode;
  const auto at = std::lower_bound(byCode.begin(), byCode.end(), name,
                                   [](const CCompiledRegistration* r, const char* n) { return ByName(r->m_name, n); });
  return at != byCode.end() && std::strcmp((*at)->m_name, name) == 0 ? *at : nullptr;
}

int32_t ScriptRegistry_ScriptCount() { return static_cast<int32_t>(EnsureBuilt().scripts.size()); }

int32_t ScriptRegistry_VariableBindingCount() {
  // The terminator is not counted. A build always adds it, so an empty list gives 0.
  return static_cast<int32_t>(EnsureBuilt().variableBindings.size()) - 1;
}

int32_t ScriptRegistry_FunctionBindingCount() {
  return static_cast<int32_t>(EnsureBuilt().functionBindings.size()) - 1;
}

int32_t ScriptLink_Fill(ScriptLinkRecord* record) {
  BuiltRegistry& built = EnsureBuilt();
  const int32_t names = static_cast<int32_t>(built.variableBindings.size()) - 1;
  record->heldData = nullptr;
  record->heldSize = 0;
  // One list serves global and instance names alike, so both counts are equal.
  record->globalNames = names;
  record->instanceNames = names;
  record->functionCount = static_cast<int32_t>(built.table.size());
  // These pointers lead into the vectors' storage, so the record must be filled again after a
  // later registration. With no names this still points at a terminator.
  record->variableBindings = built.variableBindings.data();
  record->functionBindings = built.functionBindings.data();
  record->functions = built.table.empty() ? nullptr : built.table.data();
  record->stackTraceTop = &StackTraceTop;
  return 0;
}

void ScriptRegistry_UseWithoutDataFile() {
  BuiltRegistry& built = EnsureBuilt();
  Script_Hooks.count = &RegistryCount;
  Script_Hooks.exists = &RegistryExists;
  Script_Hooks.indexByName = &RegistryIndexByName;
  Script_Hooks.indexByFunction = &RegistryIndexByFunction;
  Script_Hooks.codeWord = &RegistryCodeWord;
  Script_Hooks.name = &RegistryName;
  Script_Hooks.function = &RegistryFunction;
  Script_Hooks.staticStructSlot = &RegistryStaticSlot;
  Script_Hooks.codeStaticStructSlot = &RegistryCodeStaticSlot;
  for (NameBinding* b : built.variableBindings) {
    // The list includes its null terminator, which has no name to look up.
    if (b != nullptr) b->id = Variable_IdForName(b->name);
  }
  for (NameBinding* b : built.functionBindings) {
    if (b != nullptr) Function_Find(b->name, &b->id);
  }
  for (const CompiledFunctionEntry& entry : built.table) {
    int32_t id = FUNCTION_ID_NONE;
    // An id above 0 found under the function's name replaces the one the build gave; otherwise the
    // build's id stays. A rebuild writes its own ids back, so this belongs after the last
    // registration.
    if (entry.binding != nullptr && Function_Find(entry.name, &id) && id > 0) entry.binding->id = id;
  }
}

void ScriptRegistry_ForgetStaticStructs() {
  // Walks the raw list, so no build is triggered. Only the pointers are cleared; the structs are
  // not freed here, and indices and ids stay as they are.
  for (CCompiledRegistration* r = g_registrations; r != nullptr; r = r->m_next) r->m_staticStruct = nullptr;
  Function_ResetStaticStructs();
}
