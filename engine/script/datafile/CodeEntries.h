// Code entries, scripts and the binding of compiled names to run-time ids.
// Invariants: code index i always runs entry i of the compiled function
// table, and the game data agrees: CODE entry i and every script naming code
// index i carry that entry's name, checked at load and at preparation, so a
// data file built for another program never starts. Script slot i has the
// function id 100000 + i; a slot is empty or holds a script with a name.
// Every name the compiled code uses is bound to an id once, at load.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

struct CompiledFunctionEntry;
struct ScriptLinkRecord;
struct VMBuffer;
class ZqrObjectBase;
class CInstance;

// A code entry: the handle through which the engine runs one compiled
// function (or, without one, bytecode).
class CCode {
 public:
  // A compiled entry for code index (index & 0x7FFFFFFF), added at the head
  // of the list of all code entries.
  CCode(int32_t codeIndex, int32_t creationArgument);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  CCode* m_next = nullptr;
  int32_t m_kind = 1;
  const char* m_source = "";
  RValue m_value;
  VMBuffer* m_bytecode = nullptr;
  VMBuffer* m_debugBuffer = nullptr;
  const char* m_name = nullptr;
  int32_t m_codeIndex = 0;
  CompiledFunctionEntry* m_function = nullptr;
  uint8_t m_unlisted = 0;
  int32_t m_isScript = 0;
  int32_t m_localsCount = 0;
  int32_t m_argumentCount = 0;
  int32_t m_argumentFlags = 0;
  ZqrObjectBase* m_staticStruct = nullptr;
};

// A named, callable script of the SCPT chunk.
struct CScript {
  explicit CScript(const char* name);
  virtual ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // Binds the script to its compiled function; false (with the reason in
  // Script_PrepareError) when the code index is not a compiled function or
  // that function has another name.
  bool Prepare();

  CCode* m_code = nullptr;
  CompiledFunctionEntry* m_function = nullptr;
  ZqrObjectBase* m_staticStruct = nullptr;
  uint32_t m_codeWord = 0;  // bits 0-30 code index, bit 31 constructor
  const char* m_name = nullptr;
};

// ---- code entries ---------------------------------------------------------------

CCode* Code_ListHead();
int32_t Code_ListCount();
// Frees a code entry's bytecode buffer (set by the interpreter).
extern void (*CCode_DeleteBuffer)(VMBuffer* buffer);

// ---- the compiled function table -------------------------------------------------

// Allocates the link record and lets the compiled code fill it.
void Code_LinkCompiledFunctions();
void Code_UnlinkCompiledFunctions();
// Uses a record filled elsewhere (tests; null forgets it). Not owned.
void Code_SetLinkRecord(ScriptLinkRecord* record);
ScriptLinkRecord* Code_LinkRecord();
// Entries of the table; -1 without a link record.
int32_t Code_CompiledFunctionCount();
// Name of entry i, or null outside the table.
const char* Code_CompiledFunctionName(int32_t index);
CompiledFunctionEntry* Code_CompiledFunction(int32_t index);

// ---- name binding -----------------------------------------------------------------

bool VARI_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
bool FUNC_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
// Fills Script_Hooks from the script table (registration; the SCPT loader
// fills them again).
void ScriptTable_InstallHooks();
// Before the chunk loaders / after the last chunk.
void Code_BindFirstPhase();
void Code_BindSecondPhase();
// Counts from VARI and the link record.
int32_t Code_GlobalVariableCount();
int32_t Code_SlotHint();
int32_t Code_LocalVariableCount();
// Slots of the global object: max(global variable count, slot hint).
int32_t Code_GlobalSlotCount();

// ---- scripts ------------------------------------------------------------------------

bool SCPT_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
void Script_Load(CScript* script, const uint8_t* record, const uint8_t* image);
void Script_Init();
void Script_Free();
bool Script_Prepare();
// The reason the last CScript::Prepare failed.
const char* Script_PrepareError();

CScript* Script_Get(int32_t index);
CCode* Script_GetCode(const CScript* script);
int32_t Script_Count();
bool Script_Exists(int32_t id);
int32_t Script_IndexByName(const char* name);
int32_t Script_Find(const char* name);
const char* Script_GetName(int32_t id);
CScript* Script_FindByFunction(void* function);
// The first slot whose script runs `function`, or -1.
int32_t Script_SlotByFunction(void* function);
CScript* Script_FindByCodeIndex(int32_t codeIndex);
// Appends 100000 + i for every slot below the count, empty ones included.
void Script_CollectIds(int32_t** list, int32_t* count, int32_t* capacity);
// The code entries made from the GLOB list by Script_Prepare.
int32_t Script_GlobalInitCount();
CCode* Script_GlobalInit(int32_t index);

struct ScriptArguments {
  int32_t count;
  RValue* values;
};
bool Script_Run(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);
bool Script_RunWithArgs(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                        const ScriptArguments* arguments);

// Services of other modules; empty entries are skipped.
struct CodeEntryHooks {
  // Creates the Function prototype when it does not exist yet.
  void (*createFunctionPrototype)();
  // Serves the debugger link until it asks the game to go on (start-up asked to wait).
  bool (*waitForDebugger)();
  // True once a game end has been requested (pending room change -100).
  bool (*gameEndRequested)();
  // Runs a code entry with self and other; empty: Code_ExecuteChecked.
  void (*execute)(CCode* code, CInstance* self, CInstance* other, RValue* result);
};
extern CodeEntryHooks Code_Hooks;
