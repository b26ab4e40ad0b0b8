// The authoring layer's language operations: `new` through a constructor
// value, array and struct literals, typeof, instanceof, throw, try and
// with, in the style of ScriptAuthoring.h:
//
//   CValue p = New(f, ctorValue, {3, 4});          // new ctor(3, 4)
//   CValue xs = ArrayOf(f, {1, "two", p});         // [1, "two", p]
//   CValue s = StructOf(f, {"x", 1, "y", 2});      // { x : 1, y : 2 }
//   if (TypeOf(s) == std::string_view("object") && InstanceOf(p, ctorValue)) ...
//   Try([&] { f.Call(qxl_Script_risky); },
//       [&](const CValue& err) { f.Return(Var(err, var_message)); });
//   QXL_WITH(w, f, CValue(obj_enemy_index)) {     // with (obj_enemy) { hp -= 1; }
//     w.Self(var_hp) -= 1;
//   }
//
// Invariants: every helper goes through the runtime operations, so a
// script written here behaves as compiled code calling them would; a Try
// handler runs with the owner stack, the stack-trace chain and the array
// owner exactly as they were when the try began; a with block gives self
// and other back and frees its list on every exit, normal or unwinding.
#pragma once

#include <exception>

#include "engine/script/RuntimeOps.h"
#include "engine/script/StackTrace.h"
#include "engine/script/With.h"
#include "engine/script/authoring/ScriptAuthoring.h"

// ---- new and literals ---------------------------------------------------------------

// `new constructor(args...)` with a method value (or a script id) as the
// constructor; f.New covers constructors named by their binding.
CValue New(const CScriptFrame& f, const CValue& constructor, CArgs args = {});
// An array literal [a, b, ...].
CValue ArrayOf(const CScriptFrame& f, CArgs elements);
// A struct literal from name/value pairs: StructOf(f, {"x", 1, "y", 2}).
CValue StructOf(const CScriptFrame& f, CArgs namesAndValues);

// ---- typeof, instanceof, throw --------------------------------------------------------

// "number", "string", "undefined", "function", "object", "boolean" or "[[unknown]]".
const char* TypeOf(const CValue& value);
// value instanceof constructor (a method value).
bool InstanceOf(const CValue& value, const CValue& constructor);
// throw value: the catch part of a Try receives the value itself.
[[noreturn]] void Throw(const CValue& value);

// ---- try ----------------------------------------------------------------------------------

// Snapshot of what a catch must find as it was at the try: the owner stack,
// the stack-trace top and the array owner.
class CTryScope {
 public:
  CTryScope() : m_stackTop(StackTraceTop), m_arrayOwner(ArrayOwnerContext) {}
  CTryScope(const CTryScope&) = delete;
  CTryScope& operator=(const CTryScope&) = delete;
  // Restores the snapshot and gives the caught value.
  CValue Caught(ZqrQXLException& exception);

 private:
  CTryBlock m_block;
  StackTraceFrame* m_stackTop;
  const void* m_arrayOwner;
};

// try { body() } catch (err) { handler(err) }
template <class Body, class Handler>
void Try(Body&& body, Handler&& handler) {
  CTryScope scope;
  CValue caught;
  bool failed = false;
  try {
    body();
  } catch (ZqrQXLException& e) {
    caught = scope.Caught(e);
    failed = true;
  }
  if (failed) handler(static_cast<const CValue&>(caught));
}

// ---- with -----------------------------------------------------------------------------------

// One with block: self is each designated instance in turn, other the self
// outside the block.
class CWith {
 public:
  CWith(const CScriptFrame& outer, const CValue& target);
  CWith(const CWith& outer, const CValue& target);
  ~CWith();
  CWith(const CWith&) = delete;
  CWith& operator=(const CWith&) = delete;

  // True while there is an instance to run the body on (self is it).
  bool Next();

  ZqrObjectBase* Self() const noexcept { return Script_Object(m_self); }
  ZqrObjectBase* Other() const noexcept { return Script_Object(m_other); }
  CVarRef Self(const CVariableBinding& b) const noexcept { return CVarRef(Self(), b.m_binding.id); }
  CVarRef Other(const CVariableBinding& b) const noexcept { return CVarRef(Other(), b.m_binding.id); }
  CValue SelfValue() const noexcept { return CValue::Object(Self()); }
  CValue OtherValue() const noexcept { return CValue::Object(Other()); }
  // Calls with the block's self and other.
  CValue Call(const CFunctionBinding& builtin, CArgs args = {}) const;
  CValue Call(ScriptFunction script, CArgs args = {}) const;
  CValue CallMethod(const CValue& method, CArgs args = {}) const;

 private:
  void Begin(CInstance* self, CInstance* other, const CValue& target);

  WithIterationSet m_set;
  CInstance* m_self;
  CInstance* m_other;
  int32_t m_count = 0;
  bool m_started = false;
  int m_uncaught;
};

// with (target) { body }: the body's statements use w.Self(...), w.Call(...).
#define QXL_WITH(w, outer, target) for (CWith w((outer), (target)); w.Next();)
