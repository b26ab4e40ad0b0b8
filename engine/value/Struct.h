// The object protocol beneath structs: own-property reads, prototype-chain
// reads, write tests, writes, definitions and deletions, all routed through
// the three property hooks of an object (found on the object or the nearest
// prototype that has one, and called with the object the lookup began at);
// the shared Object prototype; Array and Arguments objects.
// Invariants: a property's attribute bits (RVALUE_FLAG_ENUMERABLE,
// _CONFIGURABLE, _WRITABLE) live in the flags word of its value; a
// get-own-property result is a borrowed view of the stored value (no
// reference taken), which the caller copies before keeping; every store
// into an object happens with that object on the collector's owner stack.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

// Results of a define-own-property hook.
constexpr int32_t JS_DEFINE_REJECTED = 0;
constexpr int32_t JS_DEFINE_ACCEPTED = 1;
constexpr int32_t JS_DEFINE_REJECTED_THROW = 2;

// Attribute sets the engine's own definitions use.
constexpr uint32_t JS_ATTRIBUTES_ENGINE = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;  // 0x6

// Installs the default hooks (and the toString and call services) into the
// object base's hook table. Idempotent; also done by a static initialiser.
void Struct_InstallHooks();

// ---- the protocol ------------------------------------------------------------------

// out := the own property through the get-own-property hook of the chain;
// unset when no object of the chain has one. Borrowed view.
void JS_GetOwnProperty(ZqrObjectBase* object, RValue* out, const char* name);
// The first set own property of the object or a prototype; unset when none.
void ZqrObjectBase_GetPropertyByName(ZqrObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(ZqrObjectBase* object, const char* name);
bool JS_CanPut(ZqrObjectBase* object, const char* name);
// A script write: setters of accessors run, data properties are defined.
void JS_Put(ZqrObjectBase* object, const RValue* value, const char* name, bool strict);
// Calls the define-own-property hook of the chain (the default without one).
int32_t JS_DefineOwnProperty(ZqrObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);
// Calls the delete-property hook of the chain (the default without one);
// out becomes a bool.
void JS_DeleteProperty(ZqrObjectBase* object, RValue* out, const char* name, bool strict);

void JS_DefaultGetOwnProperty(ZqrObjectBase* object, RValue* out, const char* name);
int32_t JS_DefaultDefineOwnProperty(ZqrObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);
void JS_DefaultDeleteProperty(ZqrObjectBase* object, RValue* out, const char* name, bool strict);

bool JS_SameValue(const RValue* a, const RValue* b);
// Member or element `key` of a value, for the interpreter (out is released
// first and takes a reference); false when the value is not an object or an
// ordinary object has no such member.
bool JS_GetMember(const RValue* value, const RValue* key, RValue* out);

// Whether a value is an accessor property (an object of object kind 2).
bool JS_IsAccessorValue(const RValue* value);

// ---- objects ----------------------------------------------------------------------

// out (uninitialised) := a new plain object with the Object prototype.
void JS_NewObject(RValue* out);
// The shared Object prototype, made on first use.
ZqrObjectBase* JS_NewObjectPrototype();

// out (uninitialised) := an Arguments object over n arguments of function.
void JS_NewArguments(RValue* out, ZqrObjectBase* function, int32_t n, const RValue* args, bool noCallee);
void JS_ArgumentsGetOwnProperty(ZqrObjectBase* object, RValue* out, const char* name);
void JS_ArgumentsPut(ZqrObjectBase* object, const RValue* value, const char* name);

// Array objects: class "Array", slot 1 the element object whose used slot
// count is the length.
bool JS_ArrayDefineElement(ZqrObjectBase* elements, int32_t index, const RValue* value);
void JS_ArrayPut(ZqrObjectBase* object, const RValue* value, const char* name);
// The element object of an Array or Arguments object; null for others.
ZqrObjectBase* JS_ElementObject(ZqrObjectBase* object);

// ---- conversions used by the value operators ------------------------------------------

bool JS_IsWhiteSpace(uint32_t codePoint);
bool JS_IsRadixDigit(int32_t character, int32_t radix);
bool Real_IsNotFinite(double value);
