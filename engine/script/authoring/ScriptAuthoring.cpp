// The authoring layer's out-of-line parts: value operators over the value
// routines, variable and element access with the owner-stack brackets, calls
// with their argument pointer tables, and the try-block snapshot.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/CompiledScript.h"

#include <cstring>

#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptError.h"
#include "engine/value/GC.h"
#include "engine/value/ValueOps.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/Variable.h"

namespace {

// Lets script code written in C++ use values, variables, array elements and calls as ordinary
// expressions over the runtime's raw value routines. Operators build a new CValue or change one in
// place; CVarRef and CElemRef only remember where a value lives and do the lookup on each Get or
// Set. Writes that may involve references keep their containers on the collector's owner stack
// until the assignment is done. Calls pass a table of argument pointers and return the result by
// value. CTryBlock records the owner stack on entry so that Caught can rebuild it after an
// exception.
QXL_FUNCTION_NAMED(fn_NewQXLObject, "@@NewQXLObject@@");

// The pointer table of a call; on the stack for short calls.
class CPointerTable {
 public:
  // The table stores the addresses of the arguments, not copies, so the arguments must stay alive
  // until the call has returned. More than kInlineArgs entries move the table to an allocated
  // block.
  explicit CPointerTable(CArgs args) : m_count(static_cast<int32_t>(args.size())) {
    m_pointers = m_count <= kInlineArgs ? m_inline : static_cast<RValue**>(Code_AllocBlock(sizeof(RValue*) * m_count));
    int32_t i = 0;
    for (const CArg& a : args) m_pointers[i++] = a.Get();
  }
  // Puts one extra value ahead of the arguments: two arguments give a table of three, with first
  // in slot 0.
  CPointerTable(const RValue* first, CArgs rest) : m_count(static_cast<int32_t>(rest.size()) + 1) {
    m_pointers = m_count <= kInlineArgs ? m_inline : static_cast<RValue**>(Code_AllocBlock(sizeof(RValue*) * m_count));
    m_pointers[0] = const_cast<RValue*>(first);
    int32_t i = 1;
    for (const CArg& a : rest) m_pointers[i++] = a.Get();
  }
  ~CPointerTable() {
    if (m_pointers != m_inline) Code_FreeBlock(m_pointers);
  }
  // A copy would point into the other table's inline array or free the same block twice.
  CPointerTable(const CPointerTable&) = delete;
  CPointerTable& operator=(const CPointerTable&) = delete;
  int32_t Count() const { return m_count; }
  RValue** Pointers() { return m_pointers; }

 private:
  int32_t m_count;
  RValue** m_pointers;
  RValue* m_inline[kInlineArgs];
};

// A binary operator: out starts as a copy of a (or a real made from a
// constant) and the compound operator is applied.
template <class Op>
CValue Binary(Op op) {
  CHeldValue out;  // freed if op raises part-way
  op(&out.v);
  // Adopt takes the bits as they are, so the holder gives its value up without a second copy being
  // made.
  return CValue::Adopt(out.Release());
}

// Wraps a constant for the comparison routines. A real owns nothing, so the callers let it go out
// of scope without freeing it.
RValue Real(double d) {
  RValue r;
  r.flags = 0;
  RValue_InitReal(&r, d);
  return r;
}

// Pushes the containers of a write and pops exactly as many on every exit.
class COwnerPushes {
 public:
  COwnerPushes() = default;
  ~COwnerPushes() {
    // Running in the destructor keeps the stack balanced when an assignment raises as well as on a
    // normal return.
    if (m_count > 0) GCOwnerStack_Pop(m_count);
  }
  COwnerPushes(const COwnerPushes&) = delete;
  COwnerPushes& operator=(const COwnerPushes&) = delete;
  void Push(ZqrObjectBase* container) {
    GCOwnerStack_Push(container);
    ++m_count;
  }
  // Counts an entry that another routine has already pushed, as RValue_ArrayWriteBegin does in
  // CElemRef::Set, so it is popped here with the rest.
  void Pushed() { ++m_count; }

 private:
  int32_t m_count = 0;
};

}  // namespace

// ---- CValue --------------------------------------------------------------------------

CValue CValue::Int32(int32_t i) noexcept {
  CValue c;
  RValue_InitInt32(&c.v, i);
  return c;
}

CValue CValue::Int64(int64_t n) noexcept {
  CValue c;
  RValue_InitInt64(&c.v, n);
  return c;
}

CValue CValue::Object(ZqrObjectBase* object) noexcept {
  CValue c;
  RValue_InitObject(&c.v, object);
  return c;
}

CValue CValue::Ref(uint32_t type, int32_t index) noexcept {
  CValue c;
  RValue_InitRef(&c.v, type, index);
  return c;
}

CValue CValue::NewStruct() {
  CValue c;
  RValue_NewStruct(&c.v);
  return c;
}

CValue CValue::Method(ScriptFunction function, ZqrObjectBase* boundSelf) {
  CValue c;
  RValue_MakeMethod(&c.v, function, Script_Instance(boundSelf));
  return c;
}

// Takes over the raw value bit by bit. The caller must not free it afterwards, because the
// returned CValue now owns whatever it refers to.
CValue CValue::Adopt(const RValue& raw) noexcept {
  CValue c;
  c.v = raw;
  return c;
}

CValue CValue::operator[](int32_t i) const {
  // The const form only reads: it returns a copy of the element, or a default value when there is
  // no such element.
  RValue* element = RValue_ArrayElement(const_cast<RValue*>(&v), i);
  return element != nullptr ? CValue(*element) : CValue();
}

// The reference keeps a pointer to this value's own cell, so it must not outlive the value.
// Nothing is looked up until its Get or Set runs.
CElemRef CValue::operator[](int32_t i) { return CElemRef(nullptr, 0, &v, i); }

CValue& CValue::operator++() {
  RValue_Increment(&v);
  return *this;
}

CValue& CValue::operator--() {
  RValue_Decrement(&v);
  return *this;
}

CValue CValue::operator++(int) {
  // The step is applied to v itself through the pointer, while the expression's result is written
  // to out.
  return Binary([&](RValue* out) { RValue_PostIncrement(out, &v); });
}

CValue CValue::operator--(int) {
  return Binary([&](RValue* out) { RValue_PostDecrement(out, &v); });
}

// ---- operators -----------------------------------------------------------------------

CValue operator+(const CValue& a, const CValue& b) {
  return Binary([&](RValue* o) { RValue_Add(o, &a.v, &b.v); });
}
CValue operator+(const CValue& a, int i) {
  // Constants have their own routines, so an int reaches the runtime as an int and is not first
  // made into a CValue or a real.
  return Binary([&](RValue* o) { RValue_AddInt(o, &a.v, i); });
}
CValue operator+(const CValue& a, double d) {
  return Binary([&](RValue* o) { RValue_AddReal(o, &a.v, d); });
}
CValue operator+(int i, const CValue& b) {
  return Binary([&](RValue* o) { RValue_IntAdd(o, i, &b.v); });
}
CValue operator+(double d, const CValue& b) {
  return Binary([&](RValue* o) {
    // The constant has to be in place first as the left operand, since the compound add then works
    // on whatever out holds.
    RValue_InitReal(o, d);
    RValue_AddAssign(o, &b.v);
  });
}
CValue operator-(const CValue& a, const CValue& b) {
  return Binary([&](RValue* o) { RValue_Sub(o, &a.v, &b.v); });
}
CValue operator-(const CValue& a, int i) {
  return Binary([&](RValue* o) { RValue_SubInt(o, &a.v, i); });
}
CValue operator-(const CValue& a, double d) {
  return Binary([&](RValue* o) { RValue_SubReal(o, &a.v, d); });
}
CValue operator-(int i, const CValue& b) {
  return Binary([&](RValue* o) { RValue_IntSub(o, i, &b.v); });
}
// The constant is on the left, so this cannot be served by swapping the operands: 10 - b is not b
// - 10.
CValue operator-(double d, const CValue& b) {
  return Binary([&](RValue* o) { RValue_RealSub(o, d, &b.v); });
}
CValue operator*(const CValue& a, const CValue& b) {
  return Binary([&](RValue* o) { RValue_Mul(o, &a.v, &b.v); });
}
CValue operator*(const CValue& a, int i) {
  return Binary([&](RValue* o) { RValue_MulInt(o, &a.v, i); });
}
CValue operator*(const CValue& a, double d) {
  return Binary([&](RValue* o) { RValue_MulReal(o, &a.v, d); });
}
CValue operator*(int i, const CValue& b) {
  return Binary([&](RValue* o) { RValue_IntMul(o, i, &b.v); });
}
CValue operator*(double d, const CValue& b) {
  return Binary([&](RValue* o) { RValue_RealMul(o, d, &b.v); });
}
CValue operator/(const CValue& a, const CValue& b) {
  return Binary([&](RValue* o) { RValue_Div(o, &a.v, &b.v); });
}
CValue operator/(const CValue& a, double d) {
  return Binary([&](RValue* o) { RValue_DivReal(o, &a.v, d); });
}
CValue operator/(double d, const CValue& b) {
  return Binary([&](RValue* o) { RValue_RealDiv(o, d, &b.v); });
}
CValue operator%(const CValue& a, const CValue& b) {
  // Works on a copy so that a stays unchanged; as a CValue the copy cleans up after itself if the
  // operation raises.
  CValue out(a);
  RValue_ModAssign(&out.v, &b.v);
  return out;
}
CValue operator%(const CValue& a, double d) { return a % CValue(d); }

// The compound forms change a in place and return it, so they make no temporary result.
CValue& operator+=(CValue& a, const CValue& b) {
  RValue_AddAssign(&a.v, &b.v);
  return a;
}
CValue& operator+=(CValue& a, int i) {
  RValue_AddAssignInt(&a.v, i);
  return a;
}
CValue& operator+=(CValue& a, double d) {
  RValue_AddAssignReal(&a.v, d);
  return a;
}
CValue& operator-=(CValue& a, const CValue& b) {
  RValue_SubAssign(&a.v, &b.v);
  return a;
}
CValue& operator*=(CValue& a, const CValue& b) {
  RValue_MulAssign(&a.v, &b.v);
  return a;
}
CValue& operator/=(CValue& a, const CValue& b) {
  RValue_DivAssign(&a.v, &b.v);
  return a;
}
CValue& operator%=(CValue& a, const CValue& b) {
  RValue_ModAssign(&a.v, &b.v);
  return a;
}

bool operator==(const CValue& a, const CValue& b) { return RValue_Equal(&a.v, &b.v); }
bool operator==(const CValue& a, double d) {
  const RValue r = Real(d);
  return RValue_Equal(&a.v, &r);
}
// Has its own runtime routine and is not the negation of ==, so a change to how equality is
// decided concerns both.
bool operator!=(const CValue& a, const CValue& b) { return RValue_NotEqual(&a.v, &b.v); }
bool operator!=(const CValue& a, double d) {
  const RValue r = Real(d);
  return RValue_NotEqual(&a.v, &r);
}
bool operator<(const CValue& a, const CValue& b) { return RValue_Less(&a.v, &b.v); }
bool operator<(const CValue& a, double d) {
  const RValue r = Real(d);
  return RValue_Less(&a.v, &r);
}
// Keeps the constant as the left operand, so the routine sees the operands in the order they were
// written.
bool operator<(double d, const CValue& b) {
  const RValue r = Real(d);
  return RValue_Less(&r, &b.v);
}
bool operator<=(const CValue& a, const CValue& b) { return RValue_LessEqual(&a.v, &b.v); }
// Calls a routine that takes the double directly, as > does; < and >= wrap the constant in a real
// first.
bool operator<=(const CValue& a, double d) { return RValue_LessEqualReal(&a.v, d); }
bool operator<=(double d, const CValue& b) {
  const RValue r = Real(d);
  return RValue_LessEqual(&r, &b.v);
}
bool operator>(const CValue& a, const CValue& b) { return RValue_Greater(&a.v, &b.v); }
bool operator>(const CValue& a, double d) { return RValue_GreaterReal(&a.v, d); }
bool operator>(double d, const CValue& b) {
  const RValue r = Real(d);
  return RValue_Greater(&r, &b.v);
}
bool operator>=(const CValue& a, const CValue& b) { return RValue_GreaterEqual(&a.v, &b.v); }
bool operator>=(const CValue& a, double d) {
  const RValue r = Real(d);
  return RValue_GreaterEqual(&a.v, &r);
}
bool operator>=(double d, const CValue& b) {
  const RValue r = Real(d);
  return RValue_GreaterEqual(&r, &b.v);
}

// ---- variables -------------------------------------------------------------------------

CValue CVarRef::Get() const {
  if (ByTarget()) {
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    if (!Variable_GetOnValueSelfOther(&m_target, m_id, ARRAY_INDEX_NONE, &out, nullptr, nullptr)) {
      // Sets the result again after a failed lookup, so the caller gets undefined whatever the
      // routine left in out.
      RValue_InitUndefined(&out);
    }
    return CValue::Adopt(out);
  }
  // A missing object raises an error here, unlike a failed lookup on a target, which quietly gives
  // undefined.
  if (m_object == nullptr) {
    Error_Raise("Unable to get variable %d from a missing object", m_id);
    return CValue();
  }
  return CValue(*m_object->ReadVariable(m_id));
}

void CVarRef::Set(const CValue& x) const {
  if (ByTarget()) {
    // A numeric or reference target is resolved by the variable layer, so there is no container at
    // hand here to push.
    Variable_SetOnValue(&m_target, m_id, ARRAY_INDEX_NONE, &x.v);
    return;
  }
  if (m_object == nullptr) {
    Error_Raise("Unable to set variable %d on a missing object", m_id);
    return;
  }
  // A plain value over a plain value in a member that exists is a bit copy:
  // nothing can collect or look at the owner stack meanwhile, so it needs
  // no bracket.
  RValue* cell = m_object->FindOwnVariable(m_id);
  // The old value counts as much as the new one: overwriting a reference by bit copy would skip
  // its release. A real 5 over a real 3 takes this path; storing undefined, or replacing an array,
  // does not.
  if (cell != nullptr && !RValue_IsReferenceKind(cell->kind) && !RValue_IsReferenceKind(x.v.kind) &&
      (x.v.kind & RVALUE_KIND_MASK) != VALUE_UNDEFINED) {
    *cell = x.v;
    return;
  }
  COwnerPushes pushes;
  // The container goes on the stack before its cell is fetched and assigned, and the destructor
  // takes it off after the assignment.
  pushes.Push(m_object);
  RValue_Assign(Object_OwnVariable(m_object, m_id), &x.v);
}

const CVarRef& CVarRef::operator+=(const CValue& x) const {
  // Reads a copy, changes it and writes it back, so the store passes through Set and its owner
  // bracket. With 10 in the variable, += 5 computes 15 on the copy before anything is stored. The
  // other compound operators below work the same way.
  CValue value = Get();
  value += x;
  Set(value);
  return *this;
}

const CVarRef& CVarRef::operator-=(const CValue& x) const {
  CValue value = Get();
  value -= x;
  Set(value);
  return *this;
}

const CVarRef& CVarRef::operator*=(const CValue& x) const {
  CValue value = Get();
  value *= x;
  Set(value);
  return *this;
}

const CVarRef& CVarRef::operator/=(const CValue& x) const {
  CValue value = Get();
  value /= x;
  Set(value);
  return *this;
}

const CVarRef& CVarRef::operator++() const {
  // Returns the reference and not the new number, so using the result reads the variable again.
  CValue value = Get();
  ++value;
  Set(value);
  return *this;
}

const CVarRef& CVarRef::operator--() const {
  CValue value = Get();
  --value;
  Set(value);
  return *this;
}

CElemRef CVarRef::operator[](int32_t i) const {
  if (ByTarget()) {
    // Elements go through the first instance the target designates.
    ZqrObjectBase* first = Script_Object(Instance_Find(RValue_GetInt32(&m_target)));
    return CElemRef(first, m_id, nullptr, i);
  }
  // No check is made for a null object: the element reference then reads as a default value and
  // ignores writes, whereas Get and Set on the variable itself raise.
  return CElemRef(m_object, m_id, nullptr, i);
}

CVarRef Global(const NameBinding& binding) { return CVarRef(GlobalStruct, binding.id); }
CVarRef Var(ZqrObjectBase* object, const NameBinding& binding) { return CVarRef(object, binding.id); }

CVarRef Var(const CValue& target, const NameBinding& binding) {
  // Objects are bound directly, while numbers and references are kept as targets and resolved at
  // each access. A string is refused here, although a with block accepts one.
  switch (target.Kind()) {
    case VALUE_OBJECT:
      return CVarRef(target.Obj(), binding.id);
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return CVarRef(target.v, binding.id);
    default:
      Error_Raise("Unable to get variable %s of a value of kind %s", binding.name, RValue_KindName(&target.v));
      // The null object makes a later Get or Set raise as well, should control come back from the
      // error.
      return CVarRef(nullptr, binding.id);
  }
}

// ---- elements ------------------------------------------------------------------------------

CElemRef::CElemRef(ZqrObjectBase* object, int32_t id, RValue* local, int32_t index) noexcept
    : m_object(object), m_id(id), m_local(local), m_depth(1), m_indices{index, 0, 0, 0} {}

CElemRef CElemRef::operator[](int32_t i) const {
  // Works on a copy, so the shorter reference stays usable. Indexing first with 2 and then with 5
  // stores 2 and 5 and raises the depth from 1 to 2.
  CElemRef deeper = *this;
  // Tested before the index is stored, because the index array has a fixed size.
  if (m_depth >= kMaxDepth) {
    Error_Raise("array access nested deeper than %d levels", kMaxDepth);
    return deeper;
  }
  deeper.m_indices[m_depth] = i;
  ++deeper.m_depth;
  return deeper;
}

CValue CElemRef::Get() const {
  RValue* p = m_local;
  // Reading uses the lookup form and not Object_OwnVariable, which the write path uses; a null
  // result ends in a default value.
  if (m_object != nullptr) p = Object_LookupVariable(m_object, m_id);
  if (p == nullptr) return CValue();
  // Descends one index per level and stops at the first level that has no element, so the lookup
  // never continues from null.
  for (int32_t d = 0; d < m_depth && p != nullptr; ++d) p = RValue_ArrayElement(p, m_indices[d]);
  return p != nullptr ? CValue(*p) : CValue();
}

void CElemRef::Set(const CValue& x) const {
  // The value is kept aside first: it may be an element of the array that
  // the write is about to copy or grow.
  const CValue value(x);
  // Declared after the kept value, so the owner entries are popped before that value is released.
  COwnerPushes pushes;
  RValue* p = m_local;
  if (m_object != nullptr) {
    pushes.Push(m_object);
    p = Object_OwnVariable(m_object, m_id);
  }
  // Each level may be copied or grown by the write, so the walk must follow the pointer returned
  // and not one fetched earlier. For a global grid[1][2] the stack gets one entry for the object
  // and two for the arrays, and all three are popped at the end.
  for (int32_t d = 0; d < m_depth && p != nullptr; ++d) {
    p = RValue_ArrayWriteBegin(p, m_indices[d]);
    if (p != nullptr) pushes.Pushed();
  }
  // If a level could not be opened for writing the assignment is dropped, and the entries pushed
  // so far are still popped.
  if (p != nullptr) RValue_Assign(p, &value.v);
}

const CElemRef& CElemRef::operator+=(const CValue& x) const {
  // The index path is walked twice, once to read and once to write.
  CValue value = Get();
  value += x;
  Set(value);
  return *this;
}

const CElemRef& CElemRef::operator-=(const CValue& x) const {
  CValue value = Get();
  value -= x;
  Set(value);
  return *this;
}

// ---- arguments ---------------------------------------------------------------------------

CArg::CArg(const CVarRef& variable) : m_ref(nullptr) {
  m_own.flags = 0;
  RValue_InitUndefined(&m_own);
  CValue value = variable.Get();
  m_own = value.v;
  // The bits now belong to the argument. Marking the local as undefined keeps its destructor from
  // releasing the same value.
  value.v.kind = VALUE_UNDEFINED;
}

CArg::CArg(const CElemRef& element) : m_ref(nullptr) {
  m_own.flags = 0;
  RValue_InitUndefined(&m_own);
  CValue value = element.Get();
  m_own = value.v;
  value.v.kind = VALUE_UNDEFINED;
}

// ---- the frame -----------------------------------------------------------------------------

CVarRef CScriptFrame::Of(const CValue& target, const NameBinding& b) const {
  const uint32_t kind = target.Kind();
  // Self and other must be settled here, where the frame is known: a reference made by Var reads
  // its target with null for both. VALUE_REF is left out and goes straight to Var.
  if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
    const int32_t n = target.Int();
    if (n == TARGET_SELF) return CVarRef(self, b.id);
    if (n == TARGET_OTHER) return CVarRef(other, b.id);
  }
  return Var(target, b);
}

void CScriptFrame::CopyArgs(int32_t declared) {
  // A repeated call must release the earlier copies first, or their block would be lost when
  // m_copy is filled again.
  if (m_copy.pointers != nullptr) ScriptArgs_Free(&m_copy);
  ScriptArgs_CopyIn(&m_copy, argc, declared, m_args);
}

void CScriptFrame::SetArg(int32_t i, const CValue& x) {
  // Writing needs a previous CopyArgs and an index from 0 to count - 1; otherwise the error names
  // the running script.
  if (m_copy.pointers == nullptr || i < 0 || i >= m_copy.count) {
    Error_Raise("argument %d of %s is not a copied parameter", i, m_frame.name);
    return;
  }
  // Changes the frame's own copy of the parameter, not the cell the caller passed.
  RValue_Assign(m_copy.pointers[i], &x.v);
}

void CScriptFrame::Return(const CValue& x) {
  // A null result cell means that nobody takes the value, so it is dropped.
  if (m_result != nullptr) RValue_Assign(m_result, &x.v);
}

void CScriptFrame::Return(CValue&& x) {
  if (m_result == nullptr) return;
  // The old result is released first because the bit copy that follows would overwrite it without
  // doing so.
  RValue_Free(m_result);
  *m_result = x.v;
  // Ownership has moved to the result cell, so the source is emptied to prevent a second release.
  x.v.kind = VALUE_UNDEFINED;
  x.v.i64 = 0;
}

CValue CScriptFrame::Call(const CFunctionBinding& builtin, CArgs args) const {
  CPointerTable table(args);
  CValue result;
  // Built-ins are called by the id in their binding, with the frame's self and other; result is
  // passed as a cell to fill.
  BuiltinFunction_Call(Script_Instance(self), Script_Instance(other), &result.v, table.Count(), builtin.m_binding.id,
                       table.Pointers());
  return result;
}

CValue CScriptFrame::Call(ScriptFunction script, CArgs args) const {
  CPointerTable table(args);
  CValue result;
  // A script function is called directly, without going through the built-in call.
  script(Script_Instance(self), Script_Instance(other), &result.v, table.Count(), table.Pointers());
  return result;
}

CValue CScriptFrame::CallMethod(const CValue& method, CArgs args) const {
  CPointerTable table(args);
  CValue result;
  // The caller's value outlives the call and Method_Call only reads it: no
  // copy (a copy of an object value passes the write barrier for nothing).
  Method_Call(Script_Instance(self), Script_Instance(other), &result.v, table.Count(), const_cast<RValue*>(&method.v),
              table.Pointers());
  return result;
}

CValue CScriptFrame::New(const NameBinding& constructor, CArgs args) const {
  // The constructor travels as an ordinary first argument. With two arguments x and y the built-in
  // receives three: the id, x and y. The id is a local so that its address stays valid during the
  // call.
  CValue id(constructor.id);
  CPointerTable table(&id.v, args);
  CValue result;
  BuiltinFunction_Call(Script_Instance(self), Script_Instance(other), &result.v, table.Count(),
                       fn_NewQXLObject.m_binding.id, table.Pointers());
  return result;
}

CValue Script_CallBuiltin(CInstance* self, CInstance* other, int32_t functionId, CArgs args) {
  // Same path as CScriptFrame::Call, for callers that hold instance pointers and a function id but
  // no frame.
  CPointerTable table(args);
  CValue result;
  BuiltinFunction_Call(self, other, &result.v, table.Count(), functionId, table.Pointers());
  return result;
}

// ---- try blocks --------------------------------------------------------------------------

CTryBlock::CTryBlock() : m_count(GCOwnerStack_Count()), m_entries(nullptr) {
  if (m_count <= 0) return;
  // The owner stack offers only push, pop and top: the entries are read by
  // popping them all and pushed back in their order.
  m_entries = static_cast<ZqrObjectBase**>(Code_AllocBlock(sizeof(ZqrObjectBase*) * m_count));
  // The top comes off first, so the array is filled from its end. A stack of A, B, C with C on top
  // is stored as A, B, C.
  for (int32_t i = m_count - 1; i >= 0; --i) {
    m_entries[i] = GCOwnerStack_Top();
    GCOwnerStack_Pop(1);
  }
  // Pushing from index 0 puts the old top back on top; the enclosing brackets still expect to pop
  // these entries.
  for (int32_t i = 0; i < m_count; ++i) GCOwnerStack_Push(m_entries[i]);
}

CTryBlock::~CTryBlock() { Code_FreeBlock(m_entries); }

CValue CTryBlock::Caught(ZqrQXLException& exception) {
  // Entries pushed since the try began may still be there, so the whole stack is dropped before
  // the snapshot returns. With two entries at the start and five now, five are popped and two
  // pushed.
  GCOwnerStack_Pop(GCOwnerStack_Count());
  for (int32_t i = 0; i < m_count; ++i) GCOwnerStack_Push(m_entries[i]);
  // Returns a copy of the thrown value, so the handler's value does not depend on how long the
  // exception object lives.
  return CValue(*ZqrQXLException_GetValue(&exception));
}
