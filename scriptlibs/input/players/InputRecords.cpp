// Record methods on static structs, and the small readers the records share.
// Invariant: a method call never reaches an integer cast or an array read
// with a value a script chose without the bounds checked first.
#include "scriptlibs/input/players/InputRecords.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputState.h"

// Turns method tables into callable record methods and gives the library checked ways to read
// records. Binding puts one method value per scripted row on the class's static struct, and the
// call helpers later find it through a record. CallMethod, CallMember and CallTaken differ only in
// how they obtain the method value: all end in InvokeRecordCallee, which refuses anything that
// cannot be called. The member and element readers answer undefined for what they cannot find, so
// callers test the result. The same rows that binding skips are the ones the missing-method
// listing reports.
void InputLib_BindMethods(ZqrObjectBase* statics, const InputMethodRow* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (rows[i].script != nullptr) Var(statics, *rows[i].name) = CValue::Method(rows[i].script, nullptr);
  }
}

namespace {

CValue InvokeRecordCallee(CScriptFrame& f, const CValue& record, CValue callee, const char* name, CArgs args) {
  // This test comes before record.Obj() is used below: a record that is no struct arrives with an
  // undefined callee and stops here.
  if (callee.Kind() != VALUE_OBJECT || !RValue_IsCallable(&callee.v)) {
    Error_Raise("%s is not available in this build", name);
    return CValue();
  }
  // The call receives pointers, so the values behind args must stay alive until Method_Call
  // returns.
  std::vector<RValue*> pointers;
  pointers.reserve(args.size());
  for (const CArg& a : args) pointers.push_back(a.Get());
  CValue result;
  Method_Call(Script_Instance(record.Obj()), Script_Instance(f.self), &result.v, int32_t(pointers.size()), &callee.v,
              pointers.data());
  return result;
}

}  // namespace

CValue InputLib_CallMethod(CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args) {
  CValue callee;
  if (InputLib_IsStruct(record)) callee = Var(record, method).Get();
  return InvokeRecordCallee(f, record, callee, method.m_binding.name, args);
}

CValue InputLib_MethodOf(const CValue& record, const char* method) {
  if (!InputLib_IsStruct(record)) return CValue();
  const int32_t id = Variable_FindId(method);
  if (id < 0) return CValue();
  // Read as a member access of compiled code reads it, so a method the
  // record's class keeps on its constructor's statics is found too.
  return CVarRef(record.Obj(), id).Get();
}

CValue InputLib_CallMember(CScriptFrame& f, const CValue& record, const char* method, CArgs args) {
  return InvokeRecordCallee(f, record, InputLib_MethodOf(record, method), method, args);
}

CValue InputLib_CallTaken(CScriptFrame& f, const CValue& record, const CValue& method, const char* name, CArgs args) {
  return InvokeRecordCallee(f, record, method, name, args);
}

CValue InputLib_ElementAt(const CValue& array, const CValue& slot) {
  if (!InputLib_IsNumber(slot)) return CValue();
  // The range is tested on the untruncated number: with three elements, 2.7 passes and reads
  // element 2, while -0.5 is refused although truncation would make it 0.
  const double at = slot.Real();
  // NaN fails both tests.
  if (!(at >= 0.0 && at < double(array.Length()))) return CValue();
  return array[int32_t(std::trunc(at))];
}

CValue InputLib_Member(CScriptFrame& f, const CValue& record, const char* name) {
  return f.Call(fn_variable_struct_get, {record, name});
}

void InputLib_SetMember(CScriptFrame& f, const CValue& record, const char* name, const CValue& value) {
  f.Call(fn_variable_struct_set, {record, name, value});
}

CValue InputLib_NamedMember(CScriptFrame& f, const CValue& record, const CValue& name) {
  const char* text = name.Text();
  // A name without text, or a record that is no struct, keeps the built-in's own handling; the
  // short path below needs both.
  if (text == nullptr || !InputLib_IsStruct(record)) return f.Call(fn_variable_struct_get, {record, name});
  const int32_t id = Variable_FindId(text);
  if (id < 0) return CValue();
  CValue value = CVarRef(record.Obj(), id).Get();
  // An unset slot becomes undefined, so callers see one form of absence.
  if (value.Kind() == VALUE_UNSET) return CValue();
  return value;
}

bool InputLib_IsStruct(const CValue& value) {
  const ZqrObjectBase* object = value.Obj();
  // Only instances are excluded, so a true result does not prove a plain data struct.
  return object != nullptr && object->m_kind != OBJECT_KIND_INSTANCE;
}

bool InputLib_IsNumber(const CValue& value) {
  // NaN is a real and passes, so range checks must handle it themselves.
  const uint32_t kind = value.Kind();
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

namespace {

int32_t ListMissingRows(const char* owner, const InputMethodRow* rows, int32_t count,
                        void (*visit)(void* user, const char* name), void* user) {
  int32_t missing = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (rows[i].script != nullptr) continue;
    ++missing;
    // The joined name is a temporary that dies after this call; a visitor that keeps it must copy
    // the text.
    if (visit != nullptr) visit(user, (std::string(owner) + "." + rows[i].name->m_binding.name).c_str());
  }
  return missing;
}

}  // namespace

int32_t InputLib_ListMissingMethods(void (*visit)(void* user, const char* name), void* user) {
  return ListMissingRows("__input_class_player", kInputPlayerMethods, kInputPlayerMethodCount, visit, user) +
         ListMissingRows("__input_class_source", kInputSourceMethods, kInputSourceMethodCount, visit, user);
}
