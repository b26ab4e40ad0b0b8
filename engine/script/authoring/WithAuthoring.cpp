// The authoring layer's with block: a WithIterationSet on the C++ stack,
// ended on a normal exit and freed while an exception unwinds.
// Invariant: the destructor runs exactly one of End and FreeList, so the
// list is freed once whatever way the block is left.
#include <cstring>
#include <exception>

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"

namespace {

// Builds the array of argument pointers that the engine calls take. Up to kInlineArgs pointers sit
// in the object itself; more go to a block that the destructor frees, also when the called
// function throws.
class CPointers {
 public:
  explicit CPointers(CArgs args) : m_count(static_cast<int32_t>(args.size())) {
    m_pointers = m_count <= kInlineArgs ? m_inline : static_cast<RValue**>(Code_AllocBlock(sizeof(RValue*) * m_count));
    int32_t i = 0;
    // Only addresses are stored, so the values behind args must outlive this object.
    for (const CArg& a : args) m_pointers[i++] = a.Get();
  }
  ~CPointers() {
    if (m_pointers != m_inline) Code_FreeBlock(m_pointers);
  }
  // A member-wise copy would point into the other object's m_inline or free the same block twice.
  CPointers(const CPointers&) = delete;
  CPointers& operator=(const CPointers&) = delete;
  int32_t Count() const { return m_count; }
  RValue** Get() { return m_pointers; }

 private:
  int32_t m_count;
  RValue** m_pointers;
  RValue* m_inline[kInlineArgs];
};

}  // namespace

CWith::CWith(const CScriptFrame& outer, const CValue& target) : m_uncaught(std::uncaught_exceptions()) {
  Begin(Script_Instance(outer.self), Script_Instance(outer.other), target);
}

CWith::CWith(const CWith& outer, const CValue& target) : m_uncaught(std::uncaught_exceptions()) {
  Begin(outer.m_self, outer.m_other, target);
}

void CWith::Begin(CInstance* self, CInstance* other, const CValue& target) {
  m_self = self;
  m_other = other;
  m_set = WithIterationSet{self, other, nullptr, nullptr};
  m_count = WithIteration_Begin(&m_set, &m_self, &m_other, &target.v);
}

CWith::~CWith() {
  // More exceptions in flight than at construction means this block is being unwound. Testing for
  // any exception at all would misfire for a block run by a destructor during another unwinding.
  if (std::uncaught_exceptions() > m_uncaught) {
    WithIteration_FreeList(&m_set);
  } else {
    WithIteration_End(&m_set, &m_self, &m_other);
  }
}

bool CWith::Next() {
  // WithIteration_Begin has already selected the first instance, so the first call reports it
  // without advancing.
  if (!m_started) {
    m_started = true;
    return m_count > 0;
  }
  return m_count > 0 && WithIteration_Next(&m_set, &m_self);
}

CValue CWith::Call(const CFunctionBinding& builtin, CArgs args) const {
  CPointers pointers(args);
  CValue result;
  BuiltinFunction_Call(m_self, m_other, &result.v, pointers.Count(), builtin.m_binding.id, pointers.Get());
  return result;
}

CValue CWith::Call(ScriptFunction script, CArgs args) const {
  CPointers pointers(args);
  CValue result;
  script(m_self, m_other, &result.v, pointers.Count(), pointers.Get());
  return result;
}

CValue CWith::CallMethod(const CValue& method, CArgs args) const {
  CPointers pointers(args);
  CValue result;
  // Method_Call takes a non-const callee, so it gets a local copy of the caller's const value.
  CValue callee(method);
  Method_Call(m_self, m_other, &result.v, pointers.Count(), &callee.v, pointers.Get());
  return result;
}
