// Code entries, scripts and name binding.
// Invariant: an occurrence chain of VARI or FUNC only ever patches words that
// lie inside the image, and the whole chunk patches at most one word per four
// bytes of the image, so a looping or lying chain in a damaged file ends
// (refused) instead of running away. Counts read from the file that size
// tables (global variables, slot hint) are capped before anything is
// allocated from them.
#include "engine/script/datafile/CodeEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Hash.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/VariableNames.h"

// May stay null: ~CCode tests it before handing over its bytecode buffer.
void (*CCode_DeleteBuffer)(VMBuffer* buffer) = nullptr;
// Script_Prepare tests each hook it uses, so unset ones are skipped; without execute it runs code
// through Code_ExecuteChecked.
CodeEntryHooks Code_Hooks = {};

namespace {

// Tables sized from counts in the file never exceed this many entries.
constexpr uint32_t kMaxVariableCount = 1u << 20;

// CCode objects link themselves in at the front through m_next, so the newest comes first.
CCode* g_codeHead = nullptr;
int32_t g_codeCount = 0;

ScriptLinkRecord* g_link = nullptr;
// True only for a record allocated by Code_LinkCompiledFunctions; one passed to Code_SetLinkRecord
// is never freed here.
bool g_linkOwned = false;

int32_t g_globalVariableCount = 0;
int32_t g_slotHint = 0;
int32_t g_localVariableCount = 0;

// g_scripts and g_scriptNames run in parallel, one slot per script, and a slot may be null in
// both. The names here are allocated copies, while a loaded CScript's m_name points into the file
// image.
CScript** g_scripts = nullptr;
char** g_scriptNames = nullptr;
int32_t g_scriptCount = 0;
int32_t g_scriptCapacity = 0;

CCode** g_globalInits = nullptr;
int32_t g_globalInitCount = 0;

// A compiled function to the first slot that runs it (-1 when none does).
std::unordered_map<const void*, int32_t> g_slotByFunction;
// Created by the first Script_FindByCodeIndex and from then on only emptied, hence the null test
// in ClearCaches.
OpenHashMap* g_byCodeIndex = nullptr;

// Script names to their highest slot, so that binding many function records
// costs one lookup each instead of a scan of the script table: open
// addressing over a power-of-two table at most half full, each entry with
// its name's hash, so that a probe reads a name only when the hashes match.
// The hash is a SipHash under a per-process key, so names crafted to collide
// cannot make the probes long. Rebuilt whenever the table is (SCPT_Load,
// FreeScripts), so a lookup only reads it; the names are g_scriptNames'.
struct ScriptNameEntry {
  uint64_t hash;
  const char* name;  // null: empty
  int32_t index;
};
// Never destroyed, so that a table freed during exit still finds it.
std::vector<ScriptNameEntry>& g_byName = *new std::vector<ScriptNameEntry>();
uint64_t g_nameKey[2] = {0, 0};

uint64_t ScriptNameHash(const char* name) {
  // Two zeros mean that no key has been drawn yet; setting the low bit of the first half makes
  // sure this happens once. The key must not change while g_byName holds hashes made with it.
  if (g_nameKey[0] == 0 && g_nameKey[1] == 0) {
    std::random_device device;
    g_nameKey[0] = (uint64_t(device()) << 32 ^ device()) | 1;
    g_nameKey[1] = uint64_t(device()) << 32 ^ device();
  }
  return SipHash24(name, int64_t(std::strlen(name)), g_nameKey[0], g_nameKey[1]);
}

// The entry of name, or the empty entry where it would go.
ScriptNameEntry* ScriptNameFind(const char* name, uint64_t hash) {
  // The table must not be empty here: the mask would wrap round and the first probe would read
  // outside it. The search ends because at least half the entries are free. With 16 entries, a
  // probe starting at 15 goes on at 0.
  const size_t mask = g_byName.size() - 1;
  for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
    ScriptNameEntry& e = g_byName[at];
    if (e.name == nullptr || (e.hash == hash && std::strcmp(e.name, name) == 0)) return &e;
  }
}

char g_prepareError[512] = "";

bool StartsWith(const char* text, const char* prefix, size_t n) { return std::strncmp(text, prefix, n) == 0; }

// Reads the low `bits` bits as a signed number. With 28 bits, 0x0FFFFFFC becomes 0x07FFFFFC after
// the xor, and subtracting 0x08000000 leaves -4. A width of 32 has its own mask because shifting a
// 32-bit value by 32 is undefined.
int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  value &= mask;
  return int32_t((value ^ sign) - sign);
}

// How an occurrence chain is laid out and patched.
enum class ChainKind { VariableNew, VariableOld, FunctionNew, FunctionOld };

// Walks `count` occurrences from `first`, storing the id at each. The words
// come out of the pass's patch budget, shared by every VARI and FUNC chunk of
// the file, so that many chunks cannot patch the same words over and over.
bool PatchChain(DataFileChunk& c, int64_t record, uint32_t recordAt, uint32_t count, uint32_t first, int32_t id,
                ChainKind kind) {
  // The full count is taken from the budget before the first write, so a count that is too large
  // changes nothing in the image.
  if (!c.TakePatchWords(count)) {
    c.RefuseRecord(record, recordAt, "%u occurrences cannot fit in the file", count);
    return false;
  }
  uint8_t* image = c.Image();
  // Held in 64 bits so that a step below zero or past 32 bits shows up in the range check instead
  // of wrapping.
  int64_t at = first;
  for (uint32_t i = 0; i < count; ++i) {
    // In the new function layout an occurrence is the offset of the operand itself, with its
    // instruction four bytes before; in the other layouts it is the offset of the instruction,
    // with the operand four bytes after. Both words must lie in the image.
    const int64_t operand = (kind == ChainKind::FunctionNew) ? at : at + 4;
    const int64_t lowest = (kind == ChainKind::FunctionNew) ? at - 4 : at;
    if (lowest < 0 || operand > UINT32_MAX || !c.InImage(uint64_t(operand), 4)) {
      c.RefuseRecord(record, recordAt, "occurrence %u at offset %lld lies outside the file", i,
                     static_cast<long long>(at));
      return false;
    }
    uint8_t* word = image + operand;
    // The unpatched word holds the distance to the next occurrence, so it is read before the id
    // overwrites it.
    const uint32_t w = DataFile_GetU32(word);
    int32_t distance = 0;
    switch (kind) {
      case ChainKind::VariableNew:
        // The top five bits stay and the low 27 take the id. With w 0xA0000010 and id 0x186A1 the
        // word becomes 0xA00186A1, and the next occurrence is 16 bytes on.
        DataFile_PutU32(word, (w & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu));
        distance = SignExtend(w, 28);
        break;
      case ChainKind::VariableOld:
        DataFile_PutU32(word, (w & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu));
        distance = SignExtend(w, 29);
        break;
      case ChainKind::FunctionNew: {
        const uint32_t instruction = DataFile_GetU32(image + operand - 4);
        // An instruction whose low half is 0xFFF5 gets 0x05000000 set over the id, so id 7 is
        // stored as 0x05000007; after others the bare id is stored.
        const uint32_t value = (instruction & 0xFFFF) == 0xFFF5 ? (uint32_t(id) | 0x05000000u) : uint32_t(id);
        DataFile_PutU32(word, value);
        distance = int32_t(w);
        break;
      }
      case ChainKind::FunctionOld:
        DataFile_PutU32(word, uint32_t(id));
        distance = int32_t(w);
        break;
    }
    // Distances are signed and relative to this occurrence. The one in the last word is added too
    // but never checked, so a chain needs no end marker; the count ends it.
    at += distance;
  }
  return true;
}

// format must hold exactly one %s, which takes name; a message over 1023 characters is cut.
void FatalLoadError(const char* format, const char* name) {
  char message[1024];
  std::snprintf(message, sizeof message, format, name);
  GameData_FatalError(message);
}

// ---- script tables ------------------------------------------------------------------

// The lookup caches hold script pointers: they are emptied with the tables
// they point into, so that a second load never finds a deleted script.
void ClearCaches() {
  g_slotByFunction.clear();
  if (g_byCodeIndex) g_byCodeIndex->Clear(false);
}

// Each name to its highest slot.
void IndexScriptNames() {
  // Doubling until twice the script count fits keeps half the entries free: 8 scripts stay at 16
  // entries, 9 need 32.
  size_t size = 16;
  while (size < 2 * size_t(g_scriptCount)) size *= 2;
  g_byName.assign(size, ScriptNameEntry{0, nullptr, -1});
  // Slots are entered in rising order and a repeated name overwrites its entry, which is how the
  // highest slot wins.
  for (int32_t i = 0; i < g_scriptCount; ++i) {
    const char* name = g_scriptNames[i];
    if (name == nullptr) continue;
    const uint64_t hash = ScriptNameHash(name);
    *ScriptNameFind(name, hash) = ScriptNameEntry{hash, name, i};
  }
}

void FreeScripts() {
  ClearCaches();
  for (int32_t i = 0; i < g_scriptCount; ++i) {
    delete g_scripts[i];
    MemoryManager_Free(g_scriptNames[i]);
  }
  MemoryManager_Free(static_cast<void*>(g_scripts));
  MemoryManager_Free(static_cast<void*>(g_scriptNames));
  g_scripts = nullptr;
  g_scriptNames = nullptr;
  g_scriptCount = 0;
  g_scriptCapacity = 0;
  // The entries pointed at names just freed. An empty table is also what Script_IndexByName takes
  // as "no scripts".
  g_byName.clear();
}

// The hooks through which the compiled-script interface reaches the tables.
int32_t HookCount() { return g_scriptCount; }
// Takes a plain slot or an id with the script base added, as Script_Exists does; the hooks built
// on Script_Get below take plain slots only.
bool HookExists(int32_t index) { return Script_Exists(index); }
int32_t HookIndexByName(const char* name) { return Script_IndexByName(name); }
int32_t HookIndexByFunction(ScriptFunction fn) { return Script_SlotByFunction(reinterpret_cast<void*>(fn)); }
uint32_t HookCodeWord(int32_t index) {
  CScript* s = Script_Get(index);
  return s ? s->m_codeWord : 0;
}
const char* HookName(int32_t index) {
  CScript* s = Script_Get(index);
  return s ? s->m_name : nullptr;
}
ScriptFunction HookFunction(int32_t index) {
  CScript* s = Script_Get(index);
  // Null until CScript::Prepare has bound the script to its compiled function.
  return s && s->m_function ? s->m_function->script : nullptr;
}
// Hands out the address of the field, so the caller can fill it in; the address is good only while
// the script exists.
ZqrObjectBase** HookStaticStructSlot(int32_t index) {
  CScript* s = Script_Get(index);
  return s ? &s->m_staticStruct : nullptr;
}
ZqrObjectBase** HookCodeStaticStructSlot(int32_t codeIndex) {
  // Walks the whole list, newest first, so of two code entries with the same index the later one
  // answers.
  for (CCode* c = g_codeHead; c; c = c->m_next)
    if (c->m_codeIndex == codeIndex) return &c->m_staticStruct;
  return nullptr;
}

void InstallScriptHooks() {
  Script_Hooks.count = HookCount;
  Script_Hooks.exists = HookExists;
  Script_Hooks.indexByName = HookIndexByName;
  Script_Hooks.indexByFunction = HookIndexByFunction;
  Script_Hooks.codeWord = HookCodeWord;
  Script_Hooks.name = HookName;
  Script_Hooks.function = HookFunction;
  Script_Hooks.staticStructSlot = HookStaticStructSlot;
  Script_Hooks.codeStaticStructSlot = HookCodeStaticStructSlot;
}

}  // namespace

void ScriptTable_InstallHooks() { InstallScriptHooks(); }

// ---- CCode ------------------------------------------------------------------------------

CCode::CCode(int32_t codeIndex, int32_t creationArgument) {
  RValue_InitUnset(&m_value);
  m_value.flags = 0;
  m_kind = 1 + creationArgument;
  // Clearing the top bit keeps the index from being negative.
  m_codeIndex = codeIndex & 0x7FFFFFFF;
  // The link record has to be in place by now: without it the entry gets no function and an empty
  // name, and is not looked up again here.
  m_function = Code_CompiledFunction(m_codeIndex);
  m_name = m_function ? m_function->name : "";
  m_isScript = (StartsWith(m_name, "qxl_Script", 10) || StartsWith(m_name, "qxl_GlobalScript", 16)) ? 1 : 0;
  m_next = g_codeHead;
  g_codeHead = this;
  ++g_codeCount;
}

CCode::~CCode() {
  if (!m_unlisted) {
    // Following the address of each link lets the head and a middle entry be unhooked the same
    // way.
    for (CCode** link = &g_codeHead; *link; link = &(*link)->m_next) {
      if (*link == this) {
        *link = m_next;
        --g_codeCount;
        break;
      }
    }
  }
  if (m_bytecode && CCode_DeleteBuffer) CCode_DeleteBuffer(m_bytecode);
  RValue_Free(&m_value);
}

CCode* Code_ListHead() { return g_codeHead; }
int32_t Code_ListCount() { return g_codeCount; }

// ---- CScript ----------------------------------------------------------------------------

CScript::CScript(const char* name) : m_name(name) {}

// The script owns its code entry.
CScript::~CScript() { delete m_code; }

// Binds the script to the compiled function its code word selects. On failure m_function is left
// alone and the reason stays in g_prepareError until the next call.
bool CScript::Prepare() {
  const int32_t index = int32_t(m_codeWord & 0x7FFFFFFF);
  g_prepareError[0] = '\0';
  CompiledFunctionEntry* entry = Code_CompiledFunction(index);
  if (entry == nullptr) {
    std::snprintf(g_prepareError, sizeof g_prepareError, "code index %d is not a compiled function of this program",
                  index);
    return false;
  }
  // The index alone could select some other function if the data file and the program do not
  // belong together, so the names have to agree as well.
  if (m_name == nullptr || entry->name == nullptr || std::strcmp(m_name, entry->name) != 0) {
    std::snprintf(g_prepareError, sizeof g_prepareError, "code index %d is \"%s\" in this program", index,
                  entry->name ? entry->name : "");
    return false;
  }
  m_function = entry;
  return true;
}

const char* Script_PrepareError() { return g_prepareError; }

// ---- the compiled function table ----------------------------------------------------------

void Code_LinkCompiledFunctions() {
  // Linking again first drops the earlier record, so pointers into the old one must no longer be
  // used.
  Code_UnlinkCompiledFunctions();
  auto* record =
      static_cast<ScriptLinkRecord*>(MemoryManager_Allocate(sizeof(ScriptLinkRecord), __FILE__, __LINE__, true));
  ScriptLink_Fill(record);
  g_link = record;
  g_linkOwned = true;
}

void Code_UnlinkCompiledFunctions() {
  if (g_linkOwned) MemoryManager_Free(g_link);
  g_link = nullptr;
  g_linkOwned = false;
}

// The caller keeps ownership of record. It must not be the one made by Code_LinkCompiledFunctions,
// which is freed before the new pointer is stored.
void Code_SetLinkRecord(ScriptLinkRecord* record) {
  Code_UnlinkCompiledFunctions();
  g_link = record;
}

ScriptLinkRecord* Code_LinkRecord() { return g_link; }

int32_t Code_CompiledFunctionCount() {
  // -1 means that no record is linked, 0 that a record is linked without a function table.
  if (g_link == nullptr) return -1;
  return g_link->functions ? g_link->functionCount : 0;
}

CompiledFunctionEntry* Code_CompiledFunction(int32_t index) {
  if (g_link == nullptr || g_link->functions == nullptr || index < 0 || index >= g_link->functionCount) return nullptr;
  return &g_link->functions[index];
}

const char* Code_CompiledFunctionName(int32_t index) {
  CompiledFunctionEntry* e = Code_CompiledFunction(index);
  return e ? e->name : nullptr;
}

// ---- VARI and FUNC --------------------------------------------------------------------------

bool VARI_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  if (size < 32) {
    // A chunk this short still leaves the variable tables initialised, only empty.
    Variable_InitTables(0, 0);
    return false;
  }
  DataFileChunk c(chunk, size, image);
  if (!c.Valid()) return false;
  g_globalVariableCount = 0;
  g_slotHint = 0;
  g_localVariableCount = 0;
  bool ok = true;
  if (GameData_NewLayout()) {
    uint32_t globals = 0, hint = 0, locals = 0;
    c.U32(0, &globals);
    c.U32(4, &hint);
    c.U32(8, &locals);
    // Checked before the casts below, so each count fits an int32_t and limits what is allocated.
    if (globals > kMaxVariableCount || hint > kMaxVariableCount || locals > kMaxVariableCount) {
      c.Refuse(c.Offset(), "variable counts %u, %u, %u exceed %u", globals, hint, locals, kMaxVariableCount);
      Variable_InitTables(0, 0);
      return false;
    }
    g_globalVariableCount = int32_t(globals);
    g_slotHint = hint == 0 ? 2 : int32_t(hint);
    g_localVariableCount = int32_t(locals);
    // After 12 bytes of counts come records of 20 bytes, rounded up for the table size: a size of
    // 75 leaves 63 bytes and gives 4, though the loop reads only the 3 whole ones.
    const uint32_t records = (size - 12 + 19) / 20;
    Variable_InitTables(g_globalVariableCount, int32_t(records));
    int64_t record = 0;
    // The subtraction cannot wrap: size is at least 32, and at moves on by 20 only when that many
    // bytes were left.
    for (uint32_t at = 12; size - at >= 20; at += 20, ++record) {
      const uint32_t nameAt = DataFile_GetU32(chunk + at);
      // A zero name offset ends the list early.
      if (nameAt == 0) break;
      const char* name = nullptr;
      if (!c.Name(nameAt, &name, c.Offset() + at)) {
        // A bad record does not stop the load: the rest are still patched, and the false result is
        // returned at the end.
        ok = false;
        continue;
      }
      const int32_t id = Variable_InstanceIdForName(name);
      if (id < 0) {
        FatalLoadError("Error on load\nUnable to find variable %s\n", name);
        return false;
      }
      // `&=` does not short-circuit, so this chain is patched even after an earlier record failed.
      ok &= PatchChain(c, record, c.Offset() + at, DataFile_GetU32(chunk + at + 12), DataFile_GetU32(chunk + at + 16),
                       id, ChainKind::VariableNew);
    }
  } else {
    int64_t record = 0;
    // Old records are 12 bytes with no counts before them: name offset, occurrence count, first
    // occurrence. A shorter remainder is ignored.
    for (uint32_t at = 0; size - at >= 12; at += 12, ++record) {
      const char* name = nullptr;
      if (!c.Name(DataFile_GetU32(chunk + at), &name, c.Offset() + at)) {
        ok = false;
        continue;
      }
      if (name == nullptr) {
        c.RefuseRecord(record, c.Offset() + at, "variable without a name");
        ok = false;
        continue;
      }
      const int32_t id = Variable_GlobalIdForName(name);
      if (id < 0) {
        FatalLoadError("Error on load\nUnable to find variable %s\n", name);
        return false;
      }
      ok &= PatchChain(c, record, c.Offset() + at, DataFile_GetU32(chunk + at + 4), DataFile_GetU32(chunk + at + 8), id,
                       ChainKind::VariableOld);
    }
  }
  return ok;
}

bool FUNC_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  if (!c.Valid()) return false;
  const bool newLayout = GameData_NewLayout();
  uint32_t first = 0, count = 0;
  if (newLayout) {
    if (!c.U32(0, &count)) return false;
    // Widened to 64 bits because 32 could wrap: 0x20000000 records need 0x180000000 bytes, which
    // would look like 0x80000000.
    if (!c.Fits(4, uint64_t(count) * 12)) {
      c.Refuse(c.Offset(), "%u function records do not fit in the chunk (%u bytes)", count, size);
      return false;
    }
    first = 4;
  } else {
    // The old layout stores no count, so the chunk size gives it.
    count = size / 12;
  }
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = first + 12 * i;
    const char* name = nullptr;
    if (!c.Name(DataFile_GetU32(chunk + at), &name, c.Offset() + at)) {
      ok = false;
      continue;
    }
    if (name == nullptr) {
      c.RefuseRecord(i, c.Offset() + at, "function without a name");
      ok = false;
      continue;
    }
    int32_t id = -1;
    if (!Function_Find(name, &id)) {
      FatalLoadError("Error on load\nUnable to find function %s\n", name);
      return false;
    }
    ok &= PatchChain(c, i, c.Offset() + at, DataFile_GetU32(chunk + at + 4), DataFile_GetU32(chunk + at + 8), id,
                     newLayout ? ChainKind::FunctionNew : ChainKind::FunctionOld);
  }
  return ok;
}

int32_t Code_GlobalVariableCount() { return g_globalVariableCount; }
int32_t Code_SlotHint() { return g_slotHint; }
int32_t Code_LocalVariableCount() { return g_localVariableCount; }
int32_t Code_GlobalSlotCount() { return g_globalVariableCount > g_slotHint ? g_globalVariableCount : g_slotHint; }

void Code_BindFirstPhase() {
  if (g_link != nullptr) {
    // Counts in the link record replace those read by VARI_Load, the global one only while
    // GlobalStruct does not exist yet. This has to precede Variable_InitTables, which is sized
    // from them.
    if (GlobalStruct == nullptr && g_link->globalNames >= 1) g_globalVariableCount = g_link->globalNames;
    if (g_link->instanceNames >= 1) g_slotHint = g_link->instanceNames;
  }
  if (g_slotHint > 0) ScriptSlotHint = uint32_t(g_slotHint);
  Variable_InitTables(g_globalVariableCount, g_slotHint);
  if (g_link == nullptr || g_link->variableBindings == nullptr) return;
  NameBinding** bindings = g_link->variableBindings;
  // Stops at the null that ends the list or at the global count, whichever comes first.
  for (int32_t i = 0; i < g_globalVariableCount && bindings[i] != nullptr; ++i) {
    // The name tables keep copies of their own.
    bindings[i]->id = Variable_InstanceIdForName(bindings[i]->name);
    Variable_AddLoaderName(bindings[i]->name);
  }
}

// Runs after Code_BindFirstPhase, whose ids it reads to decide how each variable is bound.
void Code_BindSecondPhase() {
  if (g_link == nullptr) return;
  Variable_InitGlobalNames(g_link->instanceNames > 0 ? g_link->instanceNames : 0);
  if (NameBinding** bindings = g_link->variableBindings) {
    for (int32_t i = 0; bindings[i] != nullptr; ++i) {
      NameBinding* b = bindings[i];
      // Ids below the named base are looked up again as globals; the others keep their id, and the
      // name is registered under it.
      if (b->id < VARIABLE_NAMED_BASE) {
        b->id = Variable_GlobalIdForName(b->name);
      } else {
        Variable_BindRegisteredName(b->name, b->id);
      }
    }
  }
  if (NameBinding** bindings = g_link->functionBindings) {
    for (int32_t i = 0; bindings[i] != nullptr; ++i) {
      // A name that is not found leaves -1 in its binding.
      int32_t id = -1;
      Function_Find(bindings[i]->name, &id);
      bindings[i]->id = id;
    }
  }
  const int32_t functions = Code_CompiledFunctionCount();
  for (int32_t i = 0; i < functions; ++i) {
    CompiledFunctionEntry& e = g_link->functions[i];
    if (e.binding == nullptr || e.name == nullptr) continue;
    int32_t id = -1;
    Function_Find(e.name, &id);
    // Unlike the loop above, a miss leaves the binding as it was.
    if (id > 0) e.binding->id = id;
  }
}

// ---- scripts ----------------------------------------------------------------------------------

void Script_Load(CScript* script, const uint8_t* record, const uint8_t* image) {
  // The name is not copied, so the image must outlive the script. The caller has to have checked
  // both the record and its name offset.
  script->m_name = reinterpret_cast<const char*>(image + DataFile_GetU32(record));
  script->m_code = nullptr;
  script->m_codeWord = DataFile_GetU32(record + 4);
}

bool SCPT_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "script table")) return false;
  InstallScriptHooks();
  // Emptied before any script is deleted, so no cache entry outlives the script it refers to.
  ClearCaches();
  g_byName.clear();  // its names are freed below
  // Slots beyond the new count go; slots within it are refilled below.
  for (int32_t i = int32_t(count); i < g_scriptCount; ++i) {
    delete g_scripts[i];
    MemoryManager_Free(g_scriptNames[i]);
  }
  // At least one element is asked for, so an empty table still has a block.
  MemoryManager_ResizePointer(&g_scripts, sizeof(CScript*) * (count ? count : 1), __FILE__, __LINE__);
  MemoryManager_ResizePointer(&g_scriptNames, sizeof(char*) * (count ? count : 1), __FILE__, __LINE__);
  // The refill loop deletes whatever a slot holds, so added slots must be null first: going from 3
  // scripts to 5 clears slots 3 and 4.
  for (uint32_t i = uint32_t(g_scriptCount); i < count; ++i) {
    g_scripts[i] = nullptr;
    g_scriptNames[i] = nullptr;
  }
  g_scriptCount = int32_t(count);
  g_scriptCapacity = int32_t(count);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    delete g_scripts[i];
    g_scripts[i] = nullptr;
    MemoryManager_Free(g_scriptNames[i]);
    g_scriptNames[i] = nullptr;
    const uint32_t record = DataFile_GetU32(chunk + 4 + 4 * i);
    // A zero offset leaves the slot empty, so later scripts keep their numbers.
    if (record == 0) continue;
    const char* name = nullptr;
    // The range check comes first, because the name offset is read from the record itself.
    if (!c.FileRange(record, 8, "script record") || !c.Name(DataFile_GetU32(image + record), &name, record)) {
      ok = false;
      continue;
    }
    if (name == nullptr) {
      c.RefuseRecord(i, record, "script without a name");
      ok = false;
      continue;
    }
    auto* script = new CScript(nullptr);
    Script_Load(script, image + record, image);
    g_scripts[i] = script;
    g_scriptNames[i] = MemoryManager_DuplicateString(name);
  }
  // Done last, since the index points at the name copies made in the loop, and done even when some
  // records were refused.
  IndexScriptNames();
  return ok;
}

void Script_Init() {
  InstallScriptHooks();
  if (g_scripts == nullptr) return;
  Platform_ConsolePrintf(PlatformConsole::Debug, "Script_Init called with Script_Main_number %d\n", g_scriptCount);
  FreeScripts();
}

void Script_Free() {
  Platform_ConsolePrintf(PlatformConsole::Debug, "Script_Free called with %d and global %d\n", g_scriptCount,
                         g_globalInitCount);
  FreeScripts();
  // Each deleted entry also takes itself off the code list.
  for (int32_t i = 0; i < g_globalInitCount; ++i) delete g_globalInits[i];
  MemoryManager_Free(static_cast<void*>(g_globalInits));
  g_globalInits = nullptr;
  g_globalInitCount = 0;
}

bool Script_Prepare() {
  if (Code_Hooks.createFunctionPrototype) Code_Hooks.createFunctionPrototype();
  for (int32_t i = 0; i < g_scriptCount; ++i) {
    CScript* s = g_scripts[i];
    if (s == nullptr) continue;
    // The first script that fails ends the call: scripts before it stay bound, and no global init
    // code runs.
    if (!s->Prepare()) {
      Platform_ConsolePrintf(PlatformConsole::Error, "COMPILATION ERROR in Script: %s\n%s\n", s->m_name,
                             g_prepareError);
      return false;
    }
  }
  // Misses cached before the scripts were bound would now be wrong.
  ClearCaches();
  if (Code_Hooks.waitForDebugger) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "Waiting for debugger to connect...\n");
    Code_Hooks.waitForDebugger();
  }
  // Entries from an earlier call go first, so preparing again does not pile them up.
  for (int32_t i = 0; i < g_globalInitCount; ++i) delete g_globalInits[i];
  MemoryManager_Free(static_cast<void*>(g_globalInits));
  g_globalInits = nullptr;
  g_globalInitCount = 0;
  const std::vector<int32_t>& codes = GameData_GlobalInitCodes();
  if (codes.empty()) return true;
  g_globalInits = static_cast<CCode**>(MemoryManager_Allocate(sizeof(CCode*) * codes.size(), __FILE__, __LINE__, true));
  CInstance* global = reinterpret_cast<CInstance*>(GlobalStruct);
  for (int32_t index : codes) {
    // Asked before each entry, so a game end requested by one keeps the rest from running; the
    // call still returns true.
    if (Code_Hooks.gameEndRequested && Code_Hooks.gameEndRequested()) break;
    CCode* code = new CCode(index, 0);
    // Stored and counted before it runs, so Script_GlobalInit can already find it, and after an
    // early break the count covers just the entries made.
    g_globalInits[g_globalInitCount++] = code;
    RValue result;
    RValue_InitUnset(&result);
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    if (Code_Hooks.execute) {
      Code_Hooks.execute(code, global, global, &result);
    } else {
      Code_ExecuteChecked(global, global, code, &result, 0);
    }
    RValue_Free(&result);
  }
  return true;
}

CScript* Script_Get(int32_t index) { return index >= 0 && index < g_scriptCount ? g_scripts[index] : nullptr; }

CCode* Script_GetCode(const CScript* script) { return script ? script->m_code : nullptr; }
int32_t Script_Count() { return g_scriptCount; }

bool Script_Exists(int32_t id) {
  // Ids with the script base added and plain slots are both accepted.
  if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
  return id >= 0 && id < g_scriptCount && g_scripts[id] != nullptr;
}

int32_t Script_IndexByName(const char* name) {
  if (name == nullptr || g_byName.empty()) return -1;
  // For an unknown name the search ends on an empty entry, whose index is -1.
  return ScriptNameFind(name, ScriptNameHash(name))->index;
}

int32_t Script_Find(const char* name) {
  if (name == nullptr) return -1;
  char prefixed[1024];
  std::snprintf(prefixed, sizeof prefixed, "qxl_Script_%s", name);
  // The highest slot under either name.
  const int32_t index = std::max(Script_IndexByName(prefixed), Script_IndexByName(name));
  // With the prefixed name in slot 4 and the plain one in slot 9, the result is the base plus 9;
  // -1 comes back only when both are missing.
  return index >= 0 ? FUNCTION_ID_SCRIPT_BASE + index : -1;
}

const char* Script_GetName(int32_t id) {
  if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
  if (id < 0 || id >= g_scriptCount || g_scriptNames[id] == nullptr) return "<undefined>";
  const char* name = g_scriptNames[id];
  // Drops the 11 characters of the prefix, so callers see the name that Script_Find also accepts.
  return StartsWith(name, "qxl_Script_", 11) ? name + 11 : name;
}

int32_t Script_SlotByFunction(void* function) {
  // The -1 goes in before the search, so a miss is remembered too. That is why Script_Prepare
  // clears the caches once functions are bound.
  const auto [entry, added] = g_slotByFunction.try_emplace(function, -1);
  if (added) {
    for (int32_t i = 0; i < g_scriptCount; ++i) {
      CScript* s = g_scripts[i];
      if (s && s->m_function && reinterpret_cast<void*>(s->m_function->script) == function) {
        entry->second = i;
        // The lowest slot wins here, whereas a lookup by name gives the highest.
        break;
      }
    }
  }
  return entry->second;
}

CScript* Script_FindByFunction(void* function) { return Script_Get(Script_SlotByFunction(function)); }

CScript* Script_FindByCodeIndex(int32_t codeIndex) {
  if (g_byCodeIndex == nullptr) g_byCodeIndex = new OpenHashMap(HashMapKeys::Int, 8);
  // Going through uint32_t keeps a negative index from being sign-extended into a wider key.
  const uintptr_t key = uintptr_t(uint32_t(codeIndex));
  if (OpenHashMapBucket* b = g_byCodeIndex->FindBucket(key)) return static_cast<CScript*>(b->value);
  CScript* found = nullptr;
  for (int32_t i = 0; i < g_scriptCount && found == nullptr; ++i) {
    CScript* s = g_scripts[i];
    if (s && s->m_code && s->m_code->m_codeIndex == codeIndex) found = s;
  }
  // A null result is cached as well and stands until ClearCaches, even if a script gets its code
  // in the meantime.
  g_byCodeIndex->Insert(key, found);
  return found;
}

void Script_CollectIds(int32_t** list, int32_t* count, int32_t* capacity) {
  // Adds to what the list already holds, growing it to 8 and then by doubling. Empty slots get an
  // id too, so check with Script_Exists before use.
  for (int32_t i = 0; i < g_scriptCount; ++i) {
    if (*count >= *capacity) {
      *capacity = *capacity < 8 ? 8 : *capacity * 2;
      MemoryManager_ResizePointer(list, sizeof(int32_t) * size_t(*capacity), __FILE__, __LINE__);
    }
    (*list)[(*count)++] = FUNCTION_ID_SCRIPT_BASE + i;
  }
}

int32_t Script_GlobalInitCount() { return g_globalInitCount; }
CCode* Script_GlobalInit(int32_t index) {
  return index >= 0 && index < g_globalInitCount ? g_globalInits[index] : nullptr;
}

// Ids below the script base run a built-in, the rest a script slot. False means that nothing ran:
// the id is out of range, or the script is absent or not yet bound.
bool Script_Run(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
  if (id < FUNCTION_ID_SCRIPT_BASE) {
    if (id < 0 || id >= BuiltinFunction_Count()) return false;
    const BuiltinFunction* entry = BuiltinFunction_Entry(id);
    StackTraceFrame frame;
    StackTrace_Push(&frame, BuiltinFunction_Name(entry), -1);
    // A destructor pops the frame, so the stack trace stays balanced even if the built-in throws.
    struct Pop {
      StackTraceFrame* f;
      ~Pop() { StackTrace_Pop(f); }
    } pop{&frame};
    BuiltinFunction_Invoke(id, result, self, other, argc, args);
    return true;
  }
  const int32_t index = id - FUNCTION_ID_SCRIPT_BASE;
  CScript* s = Script_Get(index);
  if (s == nullptr || s->m_function == nullptr) return false;
  // Without an argument array the script is told there are no arguments, whatever argc says.
  if (args == nullptr || argc < 0) argc = 0;
  RValue* pointers[64];
  // Compiled scripts take an array of pointers, not of values. Up to 64 fit on the stack; 65 or
  // more use the heap.
  RValue** table = argc <= 64 ? pointers : new RValue*[size_t(argc)];
  for (int32_t i = 0; i < argc; ++i) table[i] = &args[i];
  // Frees a heap table on every way out, including an exception from the script; the stack array
  // is left alone.
  struct Free {
    RValue** t;
    RValue** local;
    ~Free() {
      if (t != local) delete[] t;
    }
  } free{table, pointers};
  // The pointers lead to the caller's own values, so whatever the script writes through them is
  // visible in args afterwards.
  s->m_function->script(self, other, result, argc, table);
  return true;
}

bool Script_RunWithArgs(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                        const ScriptArguments* arguments) {
  return Script_Run(id, self, other, argc, result, arguments ? arguments->values : nullptr);
}
