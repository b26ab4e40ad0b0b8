// What the explore files share: their bindings (ExploreNames.h), other
// parts' scripts by their global names, safe element reads and the cell
// geometry of the 16-unit grid.
// Invariant: an element past the end of an array, or of a value that is no
// array, reads as undefined here, so grids restored from a save of any
// shape are read without an array error.
#pragma once

#include <cstring>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"
#include "game/explore/ExploreNames.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

namespace explore_kit {

inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}
inline double Num(const CValue& v, double fallback = 0) { return IsNumber(v) ? v.Real() : fallback; }
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Real() > 0.5; }
inline bool Is(const CValue& v, const char* text) { return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0; }
inline std::string Text(const CValue& v) { return Game_TextOf(v); }

inline CValue At(const CValue& a, int i) {
  return a.Kind() == VALUE_ARRAY && i >= 0 && i < a.Length() ? a[i] : CValue();
}
inline CValue At(const CValue& a, int i, int j) { return At(At(a, i), j); }

// A handle a built-in made (a reference, or a number from 0), not -1 or unset.
inline bool Handle(const CValue& v) { return IsNumber(v) ? v.Real() >= 0 : v.Kind() == VALUE_REF; }

// Another part's script by its global name (undefined while none is bound).
inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline bool Exists(const CScriptFrame& f, const char* name) { return Game_InstanceExists(f, name); }

// A built-in variable (x, y) of an instance by its id; undefined when it has none.
inline CValue BuiltinOf(ZqrObjectBase* object, int32_t id) {
  RValue out;
  out.flags = 0;
  RValue_InitUndefined(&out);
  if (id < 0 || !BuiltinVariable_Get(Script_Instance(object), id, ARRAY_INDEX_NONE, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

// A variable of the first instance of an object; undefined when there is
// none or the instance never set it (a bare stand-in, a restored view).
inline CValue FirstField(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  CValue out;
  bool first = true;
  if (!Exists(f, object)) return out;
  QXL_WITH(w, f, Obj(f, object)) {
    if (first) out = w.Self(field).Get();
    first = false;
  }
  return out;
}

// The world centre of cell `cell` along one axis.
inline double Centre(double cell, double size) { return cell * size + size * 0.5; }

}  // namespace explore_kit
