// The seam between the compiled scripts and the runner: the link record, the
// three calling conventions, name bindings, the prologue/epilogue services
// (array owner, stack-trace frame, argument copies), calls of built-ins and
// method values, method and struct making, static structs and the
// constructor entry check.
// Invariants: compiled code names variables and functions only through the
// id of a NameBinding; self and other are object pointers (an instance or a
// struct) typed CInstance* by the calling conventions, with the object base
// at offset 0, and are only turned into ZqrObjectBase* by Script_Object;
// built-in calls hand the callee a byte copy of the arguments that never
// outlives the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/BuiltinTable.h"
#include "engine/script/StackTrace.h"
#include "engine/value/CountedArray.h"
#include "engine/value/ObjectBase.h"

// Calls with up to this many arguments keep their argument pointers on the
// caller's stack; longer calls allocate.
inline constexpr int32_t kInlineArgs = 16;

// Calling conventions: ScriptFunction (self, other, result, argc, args ->
// result) and NativeFunction (result, self, other, argc, args) come with the
// object base; events take (self, other).
using EventFunction = void (*)(CInstance* self, CInstance* other);

// self and other of the calling conventions as objects, and back. A
// reinterpretation, not a checked cast: a struct travels in a CInstance*.
inline ZqrObjectBase* Script_Object(CInstance* p) { return reinterpret_cast<ZqrObjectBase*>(p); }
inline CInstance* Script_Instance(ZqrObjectBase* p) { return reinterpret_cast<CInstance*>(p); }

// A name in the compiled code's data; bound to an id at load.
struct NameBinding {
  const char* name;
  int32_t id;  // variables: -1 until bound; functions: 0 until bound
};

struct CompiledFunctionEntry {
  // "qxl_Script_<name>", "qxl_GlobalScript_<name>" or
  // "qxl_Object_<object>_<event>_<number>".
  const char* name;
  union {
    ScriptFunction script;  // names beginning "qxl_Script" or "qxl_GlobalScript"
    EventFunction event;    // every other name
  };
  NameBinding* binding;     // the function's own binding, or null
};

struct ScriptLinkRecord {
  const void* heldData;       // game data held in the executable; null here
  uint32_t heldSize;          // read only when heldData is set
  int32_t globalNames;        // size of the global variable name table
  int32_t instanceNames;      // size of the instance variable name table (slot hint)
  int32_t functionCount;      // entries of the compiled function table
  NameBinding** variableBindings;   // ended by a null pointer
  NameBinding** functionBindings;   // ended by a null pointer
  CompiledFunctionEntry* functions;
  StackTraceFrame** stackTraceTop;
};

// Fills the record from the compiled-function registry; returns 0.
int32_t ScriptLink_Fill(ScriptLinkRecord* record);

// ---- globals ---------------------------------------------------------------

// An undefined value passed in place of a missing argument.
extern RValue SharedUndefined;
// Constructor entries announced by `new` and not yet begun.
extern int32_t PendingNewCount;
// Announces one constructor entry for the scope (a construction), putting
// the count it found back on every exit.
class CPendingNewScope {
 public:
  CPendingNewScope() : m_saved(PendingNewCount) { PendingNewCount = 1; }
  ~CPendingNewScope() { PendingNewCount = m_saved; }
  CPendingNewScope(const CPendingNewScope&) = delete;
  CPendingNewScope& operator=(const CPendingNewScope&) = delete;

 private:
  int32_t m_saved;
};
// Game option: a call of a bound method makes the caller's self its other.
extern bool MethodCallSetsOther;
// Slot count of new method objects and structs (the link record's instance
// names count once a game is loaded).
extern uint32_t ScriptSlotHint;

// ---- prologue and epilogue -------------------------------------------------

// Stores the current array owner in *slot; the owner becomes self.
inline void ArrayOwner_Save(const void** slot, CInstance* self) {
  *slot = ArrayOwnerContext;
  ArrayOwnerContext = self;
}
inline void ArrayOwner_Restore(const void* const* slot) { ArrayOwnerContext = *slot; }

// A function's private copy of its arguments: count values, each reached
// through the pointer table, so that the callee can assign to parameters.
struct ScriptArgsCopy {
  int32_t count;
  RValue** pointers;
  RValue* values;
};
// max(argc, declared) values: the passed ones copied (references taken), the
// rest undefined.
void ScriptArgs_CopyIn(ScriptArgsCopy* copy, int32_t argc, int32_t declared, RValue** args);
// Releases every value (leaving it undefined) and frees the block.
void ScriptArgs_Free(ScriptArgsCopy* copy);

// ---- calls -------------------------------------------------------------------

// BuiltinFunction_Call (self, other, result, argc, index, args) is inline in
// BuiltinTable.h.
// Calls a method value, or a function id as an unbound method.
RValue* Method_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* callee,
                    RValue** args);
// out := a new unbound method value for a function id, made by the `method`
// built-in with (undefined, id).
void Method_MakeUnbound(RValue* out, int32_t functionId, CInstance* self, CInstance* other);

// ---- making callables and structs ------------------------------------------

// v becomes a method value for a compiled function, bound to boundSelf when
// it is not null.
RValue* RValue_MakeMethod(RValue* v, ScriptFunction function, CInstance* boundSelf);
// v becomes a new pooled plain struct (object kind 0).
RValue* RValue_NewStruct(RValue* v);
// v becomes a new method object bound to no function.
RValue* RValue_NewMethodObject(RValue* v);
// A new extensible "[[Method]]" struct kept alive by the global container.
ZqrObjectBase* MethodObject_Create();
// The static struct of a script id (>= 100,000); null below that or when
// there is no such script or code entry.
ZqrObjectBase* Function_GetStaticStruct(int32_t functionId);
// Forgets the cached static structs (shutdown and tests).
void Function_ResetStaticStructs();
// Entry check of a constructor: raises unless announced by `new`; self's
// prototype becomes the static struct.
void Constructor_Begin(CInstance* self, ZqrObjectBase* staticStruct);

// ---- variables of other instances --------------------------------------------

// Variable_GetOnId with the reports of a failed read: the instance search,
// the plain failure, or the array index out of range.
bool Variable_GetOnIdChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
// A variable of what a value designates: a number or handle is a target
// (-1 self, -2 other, an object index, an instance id) read with the checked
// read; a struct or instance value is read directly. out is uninitialised
// on entry and set whenever the result is true.
bool Variable_GetOnValueSelfOther(const RValue* value, int32_t id, int32_t arrayIndex, RValue* out,
                                  CInstance* self, CInstance* other);

// ---- memory for compiled code and native callers ----------------------------

void* Code_AllocBlock(size_t size);
void* Code_ReallocBlock(void* block, size_t size);
// A copy in a new block; null stays null.
char* String_Duplicate(const char* text);
void Code_FreeBlock(void* block);
