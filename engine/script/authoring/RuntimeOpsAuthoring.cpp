// The authoring helpers for new, literals, typeof, instanceof, throw and
// try: thin calls of the runtime built-ins with the frame's self and other.
// Invariant: arguments reach the built-ins as byte copies that never
// outlive the call, exactly as BuiltinFunction_Call hands them.
#include <cstring>
#include <string>

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptError.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/GC.h"
#include "engine/value/ValueText.h"

namespace {

// Contiguous byte copies of call arguments, optionally after a first value.
class CAuthoringArgBlock {
 public:
  CAuthoringArgBlock(const RValue* first, CArgs args) : m_count(static_cast<int32_t>(args.size()) + (first ? 1 : 0)) {
    m_values = m_count <= kInlineArgs ? m_inline : static_cast<RValue*>(Code_AllocBlock(sizeof(RValue) * m_count));
    int32_t i = 0;
    if (first) std::memcpy(&m_values[i++], first, sizeof(RValue));
    for (const CArg& a : args) std::memcpy(&m_values[i++], a.Get(), sizeof(RValue));
  }
  ~CAuthoringArgBlock() {
    if (m_values != m_inline) Code_FreeBlock(m_values);
  }
  CAuthoringArgBlock(const CAuthoringArgBlock&) = delete;
  CAuthoringArgBlock& operator=(const CAuthoringArgBlock&) = delete;
  int32_t Count() const { return m_count; }
  RValue* Values() { return m_values; }

 private:
  int32_t m_count;
  RValue* m_values;
  RValue m_inline[kInlineArgs];
};

using RuntimeBuiltin = void (*)(RValue*, CInstance*, CInstance*, int32_t, RValue*);

CValue Run(RuntimeBuiltin builtin, const CScriptFrame& f, const RValue* first, CArgs args) {
  CAuthoringArgBlock block(first, args);
  CValue result;
  builtin(&result.v, Script_Instance(f.self), Script_Instance(f.other), block.Count(), block.Values());
  return result;
}

}  // namespace

CValue New(const CScriptFrame& f, const CValue& constructor, CArgs args) {
  return Run(&Runtime_NewQXLObject, f, &constructor.v, args);
}

CValue ArrayOf(const CScriptFrame& f, CArgs elements) { return Run(&Runtime_NewQXLArray, f, nullptr, elements); }

CValue StructOf(const CScriptFrame& f, CArgs namesAndValues) {
  return Run(&Runtime_NewObject, f, nullptr, namesAndValues);
}

const char* TypeOf(const CValue& value) { return Runtime_TypeName(&value.v); }

bool InstanceOf(const CValue& value, const CValue& constructor) {
  RValue args[2];
  std::memcpy(&args[0], &constructor.v, sizeof(RValue));
  std::memcpy(&args[1], &value.v, sizeof(RValue));
  CValue result;
  Runtime_InstanceOf(&result.v, nullptr, nullptr, 2, args);
  return result.Bool();
}

void Throw(const CValue& value) {
  const std::string text = ValueText_String(&value.v);
  throw ZqrQXLException(&value.v, text.c_str());
}

CValue CTryScope::Caught(ZqrQXLException& exception) {
  StackTraceTop = m_stackTop;
  ArrayOwnerContext = m_arrayOwner;
  return m_block.Caught(exception);
}
