// The entries of the runner-interface table that the script and value areas
// own, the failing stubs behind the entries of areas not built, and the
// package list record of entry 54.
#include "engine/script/extensions/RunnerInterface.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/platform/Assert.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/NamedMutex.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/builtins/MiscBuiltinsInternal.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/extensions/Extension.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/Hash.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

extern "C" {

// Entries 0, 1 and 3 are variadic C functions.
static void RunnerInterface_DebugPrintf(const char* format, ...) {
  // Text is built in a fixed buffer on the stack, so output is cut at 1023 characters plus the
  // terminator: a message of 2000 characters prints its first 1023. Entry 1 formats into a
  // std::string and has no such buffer.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The finished text goes in as an argument of "%s" and not as the format. A percent sign that
  // came from the caller's data, as in "50%d", would otherwise be expanded a second time with no
  // argument behind it.
  DebugConsole->Output("%s", text);
}

static void RunnerInterface_OutputPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Platform_FormatV(format, args);
  va_end(args);
  OutputConsole->Output("%s", text.c_str());
}

static void RunnerInterface_ErrorRaise(const char* format, ...) {
  // RiMainOnly matches functions with a fixed parameter list, so a variadic entry cannot be
  // wrapped by it; the same thread check is made here by hand.
  ENGINE_ASSERT(GC_OnMainThread());
  va_list args;
  va_start(args, format);
  const std::string text = Platform_FormatV(format, args);
  // The argument list has to be closed before the raise, because Error_Raise leaves by an
  // exception and nothing after it would run. The string is released by the unwinding.
  va_end(args);
  Error_Raise("%s", text.c_str());
}

}  // extern "C"

namespace {

// Slots fill from the front and are not cleared again in this code, so the first null slot marks
// the end of the fillers in use.
RunnerInterfaceFiller g_riFillers[8] = {};
// Static storage, because entry 54 hands out the address of this record. Changes are written into
// its fields; the record itself must not move.
ZqrPackageList g_riPackageList = {0, 0, nullptr};
// Entry 55 is a pointer to a number, not a function, so it needs a real address to point at even
// when no request area has set it. Through this one a library reads -1.
int32_t g_riNoRequestId = -1;

// The value, struct, argument and script entries touch collector-owned
// objects: main thread only, checked in debug builds.
template <auto Fn>
struct RiMainOnly;
// The specialisation takes the return and parameter types apart from the function pointer, so Call
// has exactly the signature of Fn and its address fits the same table entry. Each wrapped function
// gets its own Call, with no state to carry.
template <class R, class... A, R (*Fn)(A...)>
struct RiMainOnly<Fn> {
  static R Call(A... args) {
    ENGINE_ASSERT(GC_OnMainThread());
    return Fn(args...);
  }
};

// One stub stands behind entries of many signatures. Its zero is what a caller reads as null,
// false or the number 0.
intptr_t RunnerInterfaceFailZero() { return 0; }
intptr_t RunnerInterfaceFailMinusOne() { return -1; }

// ---- values -----------------------------------------------------------------------

double RiAsReal(const RValue* v) { return RValue_AsReal(v); }
void RiAssign(RValue* destination, const RValue* source) { RValue_Assign(destination, source); }
// Bits outside the mask are stripped, so a library can compare the result directly with a kind
// number.
uint32_t RiKind(const RValue* v) { return v->kind & RVALUE_KIND_MASK; }
void RiFreeValue(RValue* v) {
  RValue_Free(v);
  // Marking the value undefined keeps it from still pointing at what was just released, should the
  // library read, assign or free it again.
  RValue_InitUndefined(v);
}
void RiAssignString(RValue* v, const char* text) { RValue_AssignString(v, text); }
void RiArrayAssign(RValue* array, const RValue* value, void* self, int32_t index) {
  // The table passes self as void*, since its header knows no instance type. The cast back is
  // unchecked, so the pointer must be an instance or whatever null means to the callee.
  RValue_ArrayAssign(array, value, static_cast<CInstance*>(self), index);
}
bool RiArrayGet(RValue* result, RValue* array, void* self, int32_t index, bool write, bool grow) {
  return RValue_ArrayGet(result, array, static_cast<CInstance*>(self), index, write, grow);
}
void RiArrayFromReals(RValue* v, int32_t count, const double* reals) {
  // The old content is released first, so v must already hold a valid value; uninitialised memory
  // would be freed as if it were one. A negative count becomes 0, so -3 asks for an empty array.
  RValue_Free(v);
  Misc_NewArray(v, count > 0 ? count : 0, reals, nullptr);
}
bool RiScriptRun(int32_t id, void* self, void* other, int32_t argc, RValue* result, RValue* args) {
  return Script_Run(id, static_cast<CInstance*>(self), static_cast<CInstance*>(other), argc, result, args);
}
int32_t RiArrayLength(const RValue* v) {
  // Two empty-looking cases stay apart: a value that is no array gives -1, while an array without
  // storage gives 0.
  if (RValue_Kind(v) != VALUE_ARRAY) return -1;
  return v->arr != nullptr ? v->arr->length : 0;
}

// ---- platform services --------------------------------------------------------------------

void RiShowMessageBox(const char* text) { Platform_MessageBox("", text != nullptr ? text : ""); }
void* RiMutexCreate(const char* name) { return Mutex_Create(name); }
void RiMutexDestroy(void* mutex) {
  if (mutex != nullptr) Mutex_Destroy(static_cast<CCriticalSection*>(mutex));
}
void RiMutexLock(void* mutex) { Mutex_Lock(static_cast<CCriticalSection*>(mutex)); }
void RiMutexUnlock(void* mutex) { Mutex_Unlock(static_cast<CCriticalSection*>(mutex)); }

bool RiBase64Encode(const void* data, int32_t length, char* out, int32_t outSize) {
  if (outSize < 4 || length < 0) return false;
  // Every 3 input bytes, or part of them, become 4 characters, and one more group of 4 must stay
  // free. For 10 bytes, (10 + 2) / 3 is 4 groups, so outSize / 4 - 1 must reach 4: 20 passes, 19
  // gives 3 and is refused with out untouched. The 64-bit sums keep a length near the 32-bit limit
  // from overflowing.
  if (int64_t(outSize) / 4 - 1 < (int64_t(length) + 2) / 3) return false;
  Base64_EncodeToBuffer(data, length, out, outSize);
  return true;
}

// ---- structs ------------------------------------------------------------------------

ZqrObjectBase* RiStructOf(const RValue* v) {
  // Both a null pointer and a value of another kind give null here, which turns the setters below
  // into calls that do nothing and report nothing.
  return (v != nullptr && RValue_Kind(v) == VALUE_OBJECT) ? v->obj : nullptr;
}
void RiStructCreate(RValue* v) { Misc_NewResultStruct(v); }
void RiStructSetBool(RValue* s, const char* name, bool value) {
  if (ZqrObjectBase* o = RiStructOf(s)) o->SetNamedBool(name, value ? 1 : 0, MISC_MEMBER_FLAGS);
}
void RiStructSetReal(RValue* s, const char* name, double value) {
  if (ZqrObjectBase* o = RiStructOf(s)) o->SetNamedReal(name, value, MISC_MEMBER_FLAGS);
}
void RiStructSetInt(RValue* s, const char* name, int32_t value) {
  if (ZqrObjectBase* o = RiStructOf(s)) o->SetNamedInt(name, value, MISC_MEMBER_FLAGS);
}
void RiStructSetInt64(RValue* s, const char* name, int64_t value) {
  if (ZqrObjectBase* o = RiStructOf(s)) o->SetNamedInt64(name, value, MISC_MEMBER_FLAGS);
}
void RiStructSetValue(RValue* s, const char* name, const RValue* value) {
  if (ZqrObjectBase* o = RiStructOf(s)) o->SetNamedValue(name, value, MISC_MEMBER_FLAGS);
}
void RiStructSetString(RValue* s, const char* name, const char* text) {
  if (ZqrObjectBase* o = RiStructOf(s)) o->SetNamedString(name, text, MISC_MEMBER_FLAGS);
}
RValue* RiStructGetMember(RValue* s, const char* name) {
  ZqrObjectBase* o = RiStructOf(s);
  // Null covers a value that is no struct and a null name. Otherwise the lookup's own pointer is
  // passed on; no copy is made here.
  return (o != nullptr && name != nullptr) ? o->FindNamedVariable(name) : nullptr;
}
int32_t RiStructGetMemberNames(RValue* s, const char** names, int32_t* capacityInCountOut) {
  const ZqrObjectBase* o = RiStructOf(s);
  const int32_t capacity = capacityInCountOut != nullptr ? *capacityInCountOut : 0;
  int32_t members = 0;
  int32_t written = 0;
  for (ZqrMemberWalk walk(o); walk.Next();) {
    // Counting goes on after the array is full. With 5 members and room for 3, three names are
    // written, the capacity variable becomes 3 and the result is 5. With names null nothing is
    // written, the variable becomes 0 and the result is still 5.
    ++members;
    if (names != nullptr && written < capacity) names[written++] = Variable_GetName(nullptr, walk.Id());
  }
  if (capacityInCountOut != nullptr) *capacityInCountOut = written;
  return members;
}
RValue* RiGetStructArgument(RValue* args, int32_t index) {
  // The function is not told how many arguments there are, so the caller must have checked that
  // index lies inside args.
  RValue* v = &args[index];
  if (RValue_Kind(v) == VALUE_OBJECT) return v;
  // The index counts from 0 but the message counts from 1, so index 0 is reported as argument 1.
  // The function name comes from CurrentBuiltin, the built-in being run at that moment.
  Error_Raise("%s argument %d incorrect type (%s) expecting a struct (object)", BuiltinFunction_Name(CurrentBuiltin),
              index + 1, RValue_KindName(v));
  return nullptr;
}

bool RiHeaderFlag16() { return GameData_Header.extensionFlag; }

}  // namespace

void RunnerInterface_UpdatePackageList() {
  const CExtensionArray<CExtensionPackage>* packages = Extension_Packages();
  g_riPackageList.count = packages != nullptr ? packages->count : 0;
  // The item array is shared, not copied. If it moves or its count changes, this function has to
  // run again, or the record keeps the old address and count. Without a package list both fields
  // are cleared together.
  g_riPackageList.packages = packages != nullptr ? reinterpret_cast<void* const*>(packages->items) : nullptr;
}

void RunnerInterface_AddFiller(RunnerInterfaceFiller filler) {
  for (RunnerInterfaceFiller& slot : g_riFillers) {
    // Testing for equality before testing for an empty slot makes a repeated filler a no-op, and a
    // null filler too, since it equals the first empty slot. With all 8 slots taken, a further
    // filler is dropped without a report.
    if (slot == filler) return;
    if (slot == nullptr) {
      slot = filler;
      return;
    }
  }
}

void RunnerInterface_Fill(ZqrRunnerInterface* t) {
  void** entries = reinterpret_cast<void**>(t);
  // The table is treated as an array of 100 pointers and given a stub in each slot first. The
  // assignments below then only replace stubs, so an entry that no area claims can still be
  // called.
  for (int32_t k = 0; k < RUNNER_INTERFACE_ENTRIES; ++k) entries[k] = reinterpret_cast<void*>(&RunnerInterfaceFailZero);
  // Entries whose failure is -1: buffer, list and map numbers, a script id
  // and a position.
  for (int32_t k : {30, 47, 52, 53, 56, 86})
    entries[k] = reinterpret_cast<void*>(&RunnerInterfaceFailMinusOne);
  t->DebugConsole_Printf = &RunnerInterface_DebugPrintf;
  t->OutputConsole_Printf = &RunnerInterface_OutputPrintf;
  t->ShowMessageBox = &RiShowMessageBox;
  t->Error_Raise = &RunnerInterface_ErrorRaise;
  t->Code_AllocBlock = &Code_AllocBlock;
  t->Code_ReallocBlock = &Code_ReallocBlock;
  t->MemoryManager_Free = &MemoryManager_Free;
  t->String_Duplicate = &String_Duplicate;
  t->ZqrGB = &RiMainOnly<&ZqrGB>::Call;
  t->ZqrGF = &RiMainOnly<&ZqrGF>::Call;
  t->ZqrGR = &RiMainOnly<&ZqrGR>::Call;
  t->ZqrGI32 = &RiMainOnly<&ZqrGI32>::Call;
  t->ZqrGU32 = &RiMainOnly<&ZqrGU32>::Call;
  t->ZqrGI64 = &RiMainOnly<&ZqrGI64>::Call;
  t->ZqrGPtr = &RiMainOnly<&ZqrGPtr>::Call;
  t->ZqrGPtrOrNum = &RiMainOnly<&ZqrGPtrOrNum>::Call;
  t->ZqrGS = &RiMainOnly<&ZqrGS>::Call;
  t->RValue_GetBool = &RiMainOnly<&RValue_GetBool>::Call;
  t->RValue_AsReal = &RiMainOnly<&RiAsReal>::Call;
  t->RValue_GetPtr = &RiMainOnly<&RValue_GetPtr>::Call;
  t->RValue_GetInt64 = &RiMainOnly<&RValue_GetInt64>::Call;
  t->RValue_GetInt32 = &RiMainOnly<&RValue_GetInt32>::Call;
  t->RValue_HashKey = &RiMainOnly<&RValue_HashKey>::Call;
  t->RValue_ArrayAssign = &RiMainOnly<&RiArrayAssign>::Call;
  t->RValue_ArrayGet = &RiMainOnly<&RiArrayGet>::Call;
  t->RValue_Assign = &RiMainOnly<&RiAssign>::Call;
  t->RValue_Kind = &RiMainOnly<&RiKind>::Call;
  t->FreeValue = &RiMainOnly<&RiFreeValue>::Call;
  t->RValue_AssignString = &RiMainOnly<&RiAssignString>::Call;
  t->ArrayFromReals = &RiMainOnly<&RiArrayFromReals>::Call;
  // Replaces the -1 stub that the loop above put into entry 30.
  t->Script_Find = &RiMainOnly<&Script_Find>::Call;
  t->Script_Run = &RiMainOnly<&RiScriptRun>::Call;
  t->Function_Find = &RiMainOnly<&Function_Find>::Call;
  // Timing and mutex entries are bound without RiMainOnly, so the main-thread assertion does not
  // stop a library's own threads from calling them.
  t->Timing_Microseconds = &Timing_Microseconds;
  t->Timing_Sleep = &Timing_Sleep;
  t->MutexCreate = &RiMutexCreate;
  t->MutexDestroy = &RiMutexDestroy;
  t->MutexLock = &RiMutexLock;
  t->MutexUnlock = &RiMutexUnlock;
  // Refreshed before its address goes into the table, so a library that reads entry 54 at once
  // sees the current packages.
  RunnerInterface_UpdatePackageList();
  t->PackageList = &g_riPackageList;
  t->NextRequestId = &g_riNoRequestId;
  t->Base64Encode = &RiBase64Encode;
  t->RValue_KindName = &RiMainOnly<&RValue_KindName>::Call;
  t->StructCreate = &RiMainOnly<&RiStructCreate>::Call;
  t->StructSetBool = &RiMainOnly<&RiStructSetBool>::Call;
  t->StructSetReal = &RiMainOnly<&RiStructSetReal>::Call;
  t->StructSetInt = &RiMainOnly<&RiStructSetInt>::Call;
  t->StructSetValue = &RiMainOnly<&RiStructSetValue>::Call;
  t->StructSetString = &RiMainOnly<&RiStructSetString>::Call;
  t->Directory_Exists = &Directory_Exists;
  t->StructSetInt32 = &RiMainOnly<&RiStructSetInt>::Call;
  t->StructSetInt64 = &RiMainOnly<&RiStructSetInt64>::Call;
  t->StructGetMember = &RiMainOnly<&RiStructGetMember>::Call;
  t->StructGetMemberNames = &RiMainOnly<&RiStructGetMemberNames>::Call;
  t->GetStructArgument = &RiMainOnly<&RiGetStructArgument>::Call;
  t->ExtensionOption = &Extension_GetOptionByName;
  t->ExtensionOptionText = &Extension_GetOptionText;
  t->ExtensionOptionReal = &Extension_GetOptionReal;
  t->HeaderFlag16 = &RiHeaderFlag16;
  t->ArrayLength = &RiMainOnly<&RiArrayLength>::Call;
  t->ExtensionVersion = &Extension_GetVersionText;
  // Fillers run last, so they can replace stubs and also entries set above; between two fillers
  // that set the same entry, the later one wins. A filler added after this point does not reach
  // tables already filled.
  for (RunnerInterfaceFiller filler : g_riFillers)
    if (filler != nullptr) filler(t);
}
