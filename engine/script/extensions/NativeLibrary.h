// Native functions of libraries: one record per distinct library path and
// symbol name, bound once and called with arguments marshalled from values.
// Invariants: records are appended and never removed, so a record index
// stays valid for the run; one library handle serves every record of a
// path; a record without a handle (its library failed or was freed) answers
// every call with real 0. Only paths inside the program folder and bare
// names for the system's own search are ever loaded; the save area is never
// searched, since any program that writes the player's files could plant a
// library there.
#pragma once

#include <cstdint>
#include <string>

#include "engine/value/RValue.h"

class CInstance;

constexpr int32_t DLL_MAX_ARGS = 16;
// The most arguments a call may mix strings into.
constexpr int32_t DLL_MAX_MIXED_ARGS = 4;
// Paths longer than this are not mapped.
constexpr size_t DLL_MAX_PATH = 1024;

// How the symbol was found: plain name, "_name@bytes", or a function with
// the built-in signature.
enum DLLCallForm : int32_t { DLL_FORM_PLAIN = 0, DLL_FORM_DECORATED = 1, DLL_FORM_BUILTIN = 2 };
// Argument and result types of a record.
constexpr int32_t DLL_TYPE_REAL = 0;
constexpr int32_t DLL_TYPE_STRING = 1;

struct DLL_RFunction {
  char* path = nullptr;  // as mapped
  void* handle = nullptr;
  char* name = nullptr;
  void* entry = nullptr;
  int32_t callForm = DLL_FORM_PLAIN;
  int32_t argCount = 0;
  int32_t argTypes[DLL_MAX_ARGS] = {};
  int32_t resultType = DLL_TYPE_REAL;

  DLL_RFunction() = default;
  ~DLL_RFunction();
  DLL_RFunction(const DLL_RFunction&) = delete;
  DLL_RFunction& operator=(const DLL_RFunction&) = delete;
};

// The path a library name loads from: its program-folder path when the
// program folder has it, else the name itself when it is a bare name (the
// system's own search). False for a name that is empty, too long, or a path
// that does not lead to a file inside the program folder.
bool DLL_MapPath(const char* name, std::string* out);

// Loads a library by name (reusing the handle of a record of the same mapped
// path), trying the name patterns when that fails; null when nothing loads
// (reported on the output console). mapped receives the path of the name.
void* DLL_Load(const char* name, std::string* mapped);
// Binds a symbol of a loaded library; the record index or -1.
int32_t DLL_Bind(void* handle, const char* path, const char* name, int32_t callForm, int32_t argCount,
                 const int32_t* argTypes, bool stringResult);
// DLL_Load then DLL_Bind.
int32_t DLL_Define(const char* path, const char* name, int32_t callForm, int32_t argCount, const int32_t* argTypes,
                   int32_t resultType);
// Unloads the library of a path: its records lose their handle.
void DLL_Free(const char* path);
DLL_RFunction* DLL_GetRecord(int32_t index);
int32_t DLL_RecordCount();
// result := what the native function gives (real 0 when nothing is called).
void DLL_CallFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result);
// Deletes every record, closing each library once.
void DLL_FreeAll();

// A symbol by its literal name, then, when an Itanium-mangled form is
// given, by that.
void* DLL_FindSymbol(void* handle, const char* literal, const char* itanium);
// The Itanium name of `void name(RValue&, CInstance*, CInstance*, int, RValue*)`.
std::string DLL_BuiltinSymbolItanium(const char* name);
// The Itanium name of every form of the initialise entry (the return type is
// not part of it).
extern const char* const DLL_InitialiseItanium;

// Why a library file could not be a library of this program's kind ("" when
// nothing is wrong); for the load failure line.
std::string DLL_InspectFile(const char* path);
// The same over bytes already read (a file of `size` bytes).
std::string DLL_InspectBytes(const uint8_t* data, uint64_t size);

// The marshalled call: `argc` arguments of the given types (reals in
// numbers, strings in texts) to a plain C function; false when no call shape
// fits (more than 16 arguments, or a string among more than 4).
bool DLL_MarshalCall(void* entry, int32_t argc, const int32_t* types, const double* numbers, const char* const* texts,
                     bool stringResult, double* real, const char** text);
