// Effect instances (FX objects): the effect object they keep alive and the
// parameter operations over its members.
// Invariants: only declared parameter names are read or written by the
// checked operations (SetParameterRaw and FindMember serve the engine's own
// members); every store into the effect object happens with it on the owner
// stack, so the collector sees what it now holds.
#include <cstring>

#include "engine/graphics/Effects.h"
#include "engine/value/CountedArray.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/ValueText.h"

namespace {

// Compares names exactly, case included, and the first match wins. Null info or a null name gives
// null, which callers take as undeclared.
const EffectParamInfo* DeclaredParam(const EffectInfo* info, const char* name) {
  if (!info || !name) return nullptr;
  for (int32_t k = 0; k < info->paramCount; ++k)
    if (info->params[k].name && std::strcmp(info->params[k].name, name) == 0) return &info->params[k];
  return nullptr;
}

// Gives -1 for a null name or while no spriteFind hook is installed.
int32_t SpriteIndexOfName(const char* name) {
  return name && Effects_Hooks.spriteFind ? Effects_Hooks.spriteFind(name) : -1;
}

// One raw value of a kind as a script value.
void RawValue(RValue* out, int32_t kind, const void* values, int32_t index) {
  const auto* bytes = static_cast<const uint8_t*>(values);
  switch (kind) {
    case kEffectParam_Float: {
      float f;
      std::memcpy(&f, bytes + 4 * index, 4);
      RValue_InitReal(out, double(f));
      break;
    }
    case kEffectParam_Int: {
      int32_t i;
      std::memcpy(&i, bytes + 4 * index, 4);
      RValue_InitInt32(out, i);
      break;
    }
    case kEffectParam_Bool:
      RValue_InitInt32(out, bytes[index] != 0 ? 1 : 0);
      break;
    case kEffectParam_Sampler: {
      const char* text = nullptr;
      std::memcpy(&text, bytes + 8 * index, sizeof text);
      RValue_InitInt32(out, SpriteIndexOfName(text));
      break;
    }
    default:
      RValue_InitUndefined(out);
      break;
  }
}

// Here self is the object being converted to text. GetParameters installs this function on the
// prototype of the objects it returns.
void ParamsToString(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  Struct_DefaultToString(result, reinterpret_cast<ZqrObjectBase*>(self));
}

}  // namespace

EffectInstance::EffectInstance(ZqrObjectBase* effect, EffectInfo* info)
    : ZqrObjectBase(0, VALUE_UNSET), m_effect(effect), m_info(info) {
  GC_RegisterObject(this);
  m_kind = OBJECT_KIND_EFFECT_INSTANCE;
  m_className = "EffectInstance";
  // The barrier runs once this object is registered, and tells the collector about the reference
  // stored in m_effect.
  if (effect) GC_WriteBarrier(this, effect);
}

EffectInstance::~EffectInstance() = default;

// Pushing m_effect is what keeps the effect object alive as long as this instance is reachable. If
// the base call returns false, nothing is pushed.
bool EffectInstance::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (m_effect) GC_MarkPush(m_effect, false);
  return true;
}

void EffectInstance::ReleaseObject(bool keepMap) {
  ClearWeakRefs();
  ReleaseVariables(keepMap, nullptr);
  // Must remain the last statement, since no member may be touched after it.
  delete this;
}

void EffectInstance::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ZqrObjectBase::ReleaseObjectOnGCThread(keepMap, deferred);
  delete this;
}

void EffectInstance::ClearWeakRefs() {
  // With m_effect null, the parameter operations that test it refuse from here on.
  m_effect = nullptr;
  ZqrObjectBase::ClearWeakRefs();
}

// A parameter without a defaults block gets no member here; GetParameter creates one as undefined
// when it is first asked for.
void EffectInstance::InitParameters() {
  if (!m_effect || !m_info) return;
  for (int32_t k = 0; k < m_info->paramCount; ++k) {
    const EffectParamInfo& p = m_info->params[k];
    if (p.defaults && p.name) SetParameterRaw(p.name, p.kind, p.ValueCount(), p.defaults);
  }
}

// One value is stored as a plain script value and two or more as a flat array, so a count of 4
// makes an array of four. Values must hold count elements of the given kind. Null values are
// accepted only when count is not positive.
void EffectInstance::SetParameterRaw(const char* name, int32_t kind, int32_t count, const void* values) {
  if (!m_effect || !name || (!values && count > 0)) return;
  CHeldValue value;
  if (count < 2) {
    if (count == 1) RawValue(&value.v, kind, values, 0);
  } else {
    value.v.arr = Array_Create();
    value.v.kind = VALUE_ARRAY;
    // A failed resize returns before the effect is touched, so the member keeps its previous
    // value.
    if (!Array_SetLength(value.v.arr, count)) return;
    for (int32_t k = 0; k < count; ++k) RawValue(&value.v.arr->items[k], kind, values, k);
  }
  m_effect->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
}

bool EffectInstance::GetParameterNames(RValue* result) {
  if (!m_effect || !m_info || m_info->paramCount <= 0) return false;
  CHeldValue names;
  names.v.arr = Array_Create();
  names.v.kind = VALUE_ARRAY;
  if (!Array_SetLength(names.v.arr, m_info->paramCount)) return false;
  for (int32_t k = 0; k < m_info->paramCount; ++k) {
    RValue* item = &names.v.arr->items[k];
    // The slot is released before the string is put in, because RValue_InitString is used for
    // cells that hold nothing.
    RValue_Free(item);
    RValue_InitString(item, m_info->params[k].name ? m_info->params[k].name : "");
  }
  RValue_Assign(result, &names.v);
  return true;
}

// Returns the effect's own cell, not a copy, or null for an undeclared name. Reading a declared
// parameter that has no member yet adds one holding undefined, so the caller still gets a cell.
RValue* EffectInstance::GetParameter(const char* name) {
  if (!m_effect || !DeclaredParam(m_info, name)) return nullptr;
  bool found = false;
  if (RValue* cell = Struct_FindMember(m_effect, name, &found)) return cell;
  RValue none;
  RValue_InitUndefined(&none);
  return m_effect->SetNamedValue(name, &none, RVALUE_FLAG_ALL_PROPERTIES);
}

bool EffectInstance::GetParameters(RValue* out) {
  if (!m_effect || !m_info || m_info->paramCount <= 0) return false;
  CHeldValue made;
  JS_NewObject(&made.v);
  ZqrObjectBase* values = made.v.obj;
  // Holds the new object on the owner stack while the prototype, the function and the members are
  // created.
  COwnerScope keep(values);
  ZqrObjectBase* prototype = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->m_className = "[[EffectParameterObject]]";
  prototype->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
  prototype->SetPrototype(JS_NewObjectPrototype());
  // Attached before the toString function is made, so the prototype is already reachable from the
  // held object by then.
  values->SetPrototype(prototype);
  RValue toString;
  toString.flags = 0;
  RValue_InitObject(&toString, Function_NewNative(&ParamsToString, 0, false));
  prototype->SetNamedValue("toString", &toString, JS_ATTRIBUTES_ENGINE);
  values->m_className = "EffectParameterObject";
  for (int32_t k = 0; k < m_info->paramCount; ++k) {
    const char* name = m_info->params[k].name;
    if (!name) continue;
    bool found = false;
    const RValue* current = Struct_FindMember(m_effect, name, &found);
    RValue none;
    RValue_InitUndefined(&none);
    // A declared parameter the effect lacks appears as undefined in the result. Unlike
    // GetParameter, this does not add it to the effect.
    values->SetNamedValue(name, found ? current : &none, RVALUE_FLAG_ALL_PROPERTIES);
  }
  RValue_Assign(out, &made.v);
  return true;
}

// Returns false without storing for an undeclared name or a null value. The value is passed on as
// given, without conversion to the declared kind.
bool EffectInstance::SetParameter(const char* name, const RValue* value) {
  if (!m_effect || !m_info || m_info->paramCount <= 0 || !value || !DeclaredParam(m_info, name)) return false;
  m_effect->SetNamedValue(name, value, RVALUE_FLAG_ALL_PROPERTIES);
  return true;
}

bool EffectInstance::SetParameters(ZqrObjectBase* values) {
  if (!m_effect || !m_info || m_info->paramCount <= 0 || !values) return false;
  // Walks the declared parameters, not the members of values. Extra members are therefore ignored,
  // and parameters that values lacks keep their current value; the result is true even if nothing
  // matched.
  for (int32_t k = 0; k < m_info->paramCount; ++k) {
    const char* name = m_info->params[k].name;
    bool found = false;
    const RValue* v = Struct_FindMember(values, name, &found);
    if (found) m_effect->SetNamedValue(name, v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  return true;
}

// Neither checks the declared names nor creates a missing member, in contrast to GetParameter.
RValue* EffectInstance::FindMember(const char* name) {
  bool found = false;
  return Struct_FindMember(m_effect, name, &found);
}
