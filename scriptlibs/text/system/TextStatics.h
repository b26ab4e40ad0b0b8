// Static variables of the library's scripts. A script's statics are members
// of its static struct (the engine's, reached by the script's id), never C++
// statics: the collector sees what they hold, and a fresh runtime starts
// with none.
// Invariant: a static gets its initial value on the script's first run only,
// when its member does not exist yet; later runs read what was stored.
#pragma once

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Error.h"

// The static struct of a script by its own binding; raises when the script
// is not in the script table (nothing could keep its statics).
inline ZqrObjectBase* TextStatics_Of(const NameBinding& script) {
  ZqrObjectBase* statics = Function_GetStaticStruct(script.id);
  if (statics == nullptr) Error_Raise("%s has no static struct", script.name);
  return statics;
}

// The static variable `name` of the script; made with initial() on its first use.
template <class Initial>
CVarRef TextStatic(const NameBinding& script, const CVariableBinding& name, Initial initial) {
  ZqrObjectBase* statics = TextStatics_Of(script);
  CVarRef ref = Var(statics, name);
  if (statics->FindOwnVariable(name.m_binding.id) == nullptr) ref = initial();
  return ref;
}
