// The layer that game and library scripts are written against. A script,
// global script or event is declared in one line and written as a body that
// receives its frame:
//
//   QXL_VAR(hp);                          // a variable name, bound at load
//   QXL_BUILTIN(string_length);           // a built-in name, bound at load
//   QXL_SCRIPT(scr_damage) {              // qxl_Script_scr_damage
//     CValue amount = f.Arg(0);
//     f.Self(var_hp) -= amount;
//     if (f.Self(var_hp) <= 0) f.Call(qxl_Script_scr_die);
//     f.Return(f.Self(var_hp));
//   }
//   QXL_EVENT(obj_player, Step, 0) { ... }  // qxl_Object_obj_player_Step_0
//
// Invariants: the frame (CScriptFrame) saves and restores the array owner
// and pushes and pops the stack-trace frame, also while an exception
// unwinds; a CValue owns exactly one reference to what it holds; every
// member write brackets itself with the collector's owner stack; nothing
// here touches reference counts, owner stacks or frames by hand elsewhere.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

class CElemRef;

// ---- the owning value ------------------------------------------------------------

class CValue {
 public:
  RValue v;

  CValue() noexcept { Init(); }
  CValue(double d) noexcept {
    Init();
    RValue_InitReal(&v, d);
  }
  CValue(int i) noexcept {
    Init();
    RValue_InitRealFromInt(&v, i);
  }
  CValue(bool b) noexcept {
    Init();
    RValue_InitBool(&v, b ? 1 : 0);
  }
  CValue(const char* text) {
    Init();
    RValue_InitString(&v, text);
  }
  // A pointer is not a value: no silent conversion to bool.
  template <class T>
  CValue(T*) = delete;
  CValue(const RValue& r) { RValue_CopyConstruct(&v, &r); }
  CValue(const CValue& o) { RValue_CopyConstruct(&v, &o.v); }
  CValue(CValue&& o) noexcept : v(o.v) { o.Init(); }
  ~CValue() { RValue_Free(&v); }

  CValue& operator=(const CValue& o) {
    RValue_Assign(&v, &o.v);
    return *this;
  }
  CValue& operator=(CValue&& o) noexcept {
    // Swap: o's destructor releases what this held.
    const RValue held = v;
    v = o.v;
    o.v = held;
    return *this;
  }

  static CValue Int32(int32_t i) noexcept;
  static CValue Int64(int64_t n) noexcept;
  static CValue Undefined() noexcept { return CValue(); }
  // The object as a value (no reference taken: the collector owns objects).
  static CValue Object(ZqrObjectBase* object) noexcept;
  static CValue Ref(uint32_t type, int32_t index) noexcept;
  // A new empty struct.
  static CValue NewStruct();
  // A method value for a compiled function, bound to self when not null.
  static CValue Method(ScriptFunction function, ZqrObjectBase* boundSelf);
  // Takes over a value (its reference moves into the CValue).
  static CValue Adopt(const RValue& raw) noexcept;

  uint32_t Kind() const noexcept { return RValue_Kind(&v); }
  bool IsUndefined() const noexcept { return Kind() == VALUE_UNDEFINED; }
  double Real() const { return RValue_GetReal(&v); }
  int32_t Int() const { return RValue_GetInt32(&v); }
  int64_t Int64Value() const { return RValue_GetInt64(&v); }
  bool Bool() const { return RValue_GetBool(&v); }
  explicit operator bool() const { return RValue_GetBool(&v); }
  // The text of a string value; null for other kinds.
  const char* Text() const noexcept { return RValue_StringText(&v); }
  // The object of a struct, instance or method value; null otherwise.
  ZqrObjectBase* Obj() const noexcept { return Kind() == VALUE_OBJECT ? v.obj : nullptr; }
  // Array length (0 for a non-array).
  int32_t Length() const noexcept { return (Kind() == VALUE_ARRAY && v.arr) ? v.arr->length : 0; }

  // Element i for reading (raises when out of range), and for writing.
  CValue operator[](int32_t i) const;
  CElemRef operator[](int32_t i);

  CValue& operator++();
  CValue& operator--();
  CValue operator++(int);
  CValue operator--(int);

 private:
  void Init() noexcept {
    v.i64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
  }
};
static_assert(sizeof(CValue) == sizeof(RValue), "CValue must be layout-compatible with RValue");

// Operators of the script language (value operators and comparison).
CValue operator+(const CValue& a, const CValue& b);
CValue operator+(const CValue& a, int i);
CValue operator+(const CValue& a, double d);
CValue operator+(int i, const CValue& b);
CValue operator+(double d, const CValue& b);
CValue operator-(const CValue& a, const CValue& b);
CValue operator-(const CValue& a, int i);
CValue operator-(const CValue& a, double d);
CValue operator-(int i, const CValue& b);
CValue operator-(double d, const CValue& b);
CValue operator*(const CValue& a, const CValue& b);
CValue operator*(const CValue& a, int i);
CValue operator*(const CValue& a, double d);
CValue operator*(int i, const CValue& b);
CValue operator*(double d, const CValue& b);
CValue operator/(const CValue& a, const CValue& b);
CValue operator/(const CValue& a, double d);
CValue operator/(double d, const CValue& b);
CValue operator%(const CValue& a, const CValue& b);
CValue operator%(const CValue& a, double d);
CValue& operator+=(CValue& a, const CValue& b);
CValue& operator+=(CValue& a, int i);
CValue& operator+=(CValue& a, double d);
CValue& operator-=(CValue& a, const CValue& b);
CValue& operator*=(CValue& a, const CValue& b);
CValue& operator/=(CValue& a, const CValue& b);
CValue& operator%=(CValue& a, const CValue& b);

bool operator==(const CValue& a, const CValue& b);
bool operator==(const CValue& a, double d);
bool operator!=(const CValue& a, const CValue& b);
bool operator!=(const CValue& a, double d);
bool operator<(const CValue& a, const CValue& b);
bool operator<(const CValue& a, double d);
bool operator<(double d, const CValue& b);
bool operator<=(const CValue& a, const CValue& b);
bool operator<=(const CValue& a, double d);
bool operator<=(double d, const CValue& b);
bool operator>(const CValue& a, const CValue& b);
bool operator>(const CValue& a, double d);
bool operator>(double d, const CValue& b);
bool operator>=(const CValue& a, const CValue& b);
bool operator>=(const CValue& a, double d);
bool operator>=(double d, const CValue& b);

// ---- variables through their bindings ------------------------------------------

// A variable of an object (struct, instance or the global object), or of
// what a value designates (an instance id, an object index, -1 self, -2
// other). Reads copy; writes push the container on the owner stack.
class CVarRef {
 public:
  CVarRef(ZqrObjectBase* object, int32_t id) noexcept : m_object(object), m_id(id) {
    m_target.i64 = 0;
    m_target.flags = 0;
    m_target.kind = VALUE_UNDEFINED;
  }
  // A variable of what a number or handle designates (an instance id or an
  // object index); see CScriptFrame::Of for self, other and struct values.
  CVarRef(const RValue& target, int32_t id) noexcept : m_object(nullptr), m_id(id), m_target(target) {}
  CVarRef(const CVarRef&) = default;

  CValue Get() const;
  operator CValue() const { return Get(); }
  void Set(const CValue& x) const;
  const CVarRef& operator=(const CValue& x) const {
    Set(x);
    return *this;
  }
  const CVarRef& operator=(const CVarRef& other) const {
    Set(other.Get());
    return *this;
  }
  const CVarRef& operator+=(const CValue& x) const;
  const CVarRef& operator-=(const CValue& x) const;
  const CVarRef& operator*=(const CValue& x) const;
  const CVarRef& operator/=(const CValue& x) const;
  const CVarRef& operator++() const;
  const CVarRef& operator--() const;

  // Element i of the variable's array: a[i] = x, a[i][j] = x, reads.
  CElemRef operator[](int32_t i) const;

  // Reads of the current value (texts: read through Get() so that the value
  // outlives the text).
  double Real() const { return Get().Real(); }
  int32_t Int() const { return Get().Int(); }
  bool Bool() const { return Get().Bool(); }
  uint32_t Kind() const { return Get().Kind(); }
  int32_t Length() const { return Get().Length(); }

  ZqrObjectBase* Object() const noexcept { return m_object; }
  int32_t Id() const noexcept { return m_id; }

 private:
  bool ByTarget() const noexcept { return m_object == nullptr && m_target.kind != VALUE_UNDEFINED; }

  ZqrObjectBase* m_object;
  int32_t m_id;
  RValue m_target;  // a number or handle (never a counted kind); undefined when by object
};

// An element of an array held in a variable or in a local value, up to four
// indices deep. Writes go through the array-write routines with every array
// holder on the owner stack; reads raise when an index is out of range.
class CElemRef {
 public:
  static constexpr int32_t kMaxDepth = 4;
  CElemRef(ZqrObjectBase* object, int32_t id, RValue* local, int32_t index) noexcept;
  CElemRef(const CElemRef&) = default;

  CElemRef operator[](int32_t i) const;
  CValue Get() const;
  operator CValue() const { return Get(); }
  void Set(const CValue& x) const;
  const CElemRef& operator=(const CValue& x) const {
    Set(x);
    return *this;
  }
  const CElemRef& operator=(const CElemRef& other) const {
    Set(other.Get());
    return *this;
  }
  const CElemRef& operator+=(const CValue& x) const;
  const CElemRef& operator-=(const CValue& x) const;

  double Real() const { return Get().Real(); }
  int32_t Int() const { return Get().Int(); }
  bool Bool() const { return Get().Bool(); }
  uint32_t Kind() const { return Get().Kind(); }
  int32_t Length() const { return Get().Length(); }

 private:
  ZqrObjectBase* m_object;  // null for a local value
  int32_t m_id;
  RValue* m_local;
  int32_t m_depth;
  int32_t m_indices[kMaxDepth];
};

// A variable of the global object.
CVarRef Global(const NameBinding& binding);
inline CVarRef Global(const CVariableBinding& binding) { return Global(binding.m_binding); }
// A variable of an object, or of a struct value.
CVarRef Var(ZqrObjectBase* object, const NameBinding& binding);
inline CVarRef Var(ZqrObjectBase* object, const CVariableBinding& binding) { return Var(object, binding.m_binding); }
CVarRef Var(const CValue& target, const NameBinding& binding);
inline CVarRef Var(const CValue& target, const CVariableBinding& binding) { return Var(target, binding.m_binding); }

// ---- call arguments ------------------------------------------------------------------

// One argument of a call: a value passed by address, or a number or text
// made for the call and released after it.
class CArg {
 public:
  CArg(const CValue& value) noexcept : m_ref(&value.v) { m_own.kind = VALUE_UNDEFINED; }
  CArg(const RValue& value) noexcept : m_ref(&value) { m_own.kind = VALUE_UNDEFINED; }
  CArg(double d) noexcept : m_ref(nullptr) {
    m_own.flags = 0;
    RValue_InitReal(&m_own, d);
  }
  CArg(int i) noexcept : m_ref(nullptr) {
    m_own.flags = 0;
    RValue_InitRealFromInt(&m_own, i);
  }
  CArg(bool b) noexcept : m_ref(nullptr) {
    m_own.flags = 0;
    RValue_InitBool(&m_own, b ? 1 : 0);
  }
  CArg(const char* text) : m_ref(nullptr) {
    m_own.flags = 0;
    RValue_InitString(&m_own, text);
  }
  CArg(const CVarRef& variable);
  CArg(const CElemRef& element);
  template <class T>
  CArg(T*) = delete;
  ~CArg() { RValue_Free(&m_own); }
  CArg(const CArg&) = delete;
  CArg& operator=(const CArg&) = delete;

  RValue* Get() const noexcept { return const_cast<RValue*>(m_ref ? m_ref : &m_own); }

 private:
  const RValue* m_ref;
  RValue m_own;
};
using CArgs = std::initializer_list<CArg>;

// ---- the frame of a compiled function -------------------------------------------

class CScriptFrame {
 public:
  CScriptFrame(CInstance* selfObject, CInstance* otherObject, RValue* result, int32_t argc, RValue** args,
               const char* name, int32_t line) noexcept
      : self(Script_Object(selfObject)),
        other(Script_Object(otherObject)),
        argc(argc < 0 ? 0 : argc),
        m_result(result),
        m_args(args) {
    ArrayOwner_Save(&m_savedOwner, selfObject);
    StackTrace_Push(&m_frame, name, line);
  }
  ~CScriptFrame() {
    StackTrace_Pop(&m_frame);
    ArrayOwner_Restore(&m_savedOwner);
    if (m_copy.pointers != nullptr) ScriptArgs_Free(&m_copy);
  }
  CScriptFrame(const CScriptFrame&) = delete;
  CScriptFrame& operator=(const CScriptFrame&) = delete;

  ZqrObjectBase* const self;
  ZqrObjectBase* const other;
  const int32_t argc;

  // Parameter i; undefined beyond the arguments passed.
  const CValue& Arg(int32_t i) const noexcept {
    RValue* const* table = m_copy.pointers ? m_copy.pointers : m_args;
    const int32_t count = m_copy.pointers ? m_copy.count : argc;
    return *reinterpret_cast<const CValue*>(i >= 0 && i < count ? table[i] : &SharedUndefined);
  }
  // Makes the function's own copy of its parameters (declared = how many it
  // declares), so that SetArg can assign to them, missing ones included.
  void CopyArgs(int32_t declared);
  void SetArg(int32_t i, const CValue& x);

  // The source line of the statement about to run (shown in stack traces).
  void Line(int32_t line) noexcept { m_frame.line = line; }
  void Return(const CValue& x);
  void Return(CValue&& x);

  CVarRef Self(const CVariableBinding& b) const noexcept { return CVarRef(self, b.m_binding.id); }
  CVarRef Self(const NameBinding& b) const noexcept { return CVarRef(self, b.id); }
  CVarRef Other(const CVariableBinding& b) const noexcept { return CVarRef(other, b.m_binding.id); }
  CVarRef Other(const NameBinding& b) const noexcept { return CVarRef(other, b.id); }
  // A variable of what a value designates: a struct or instance value, -1
  // (self), -2 (other), an instance id or an object index.
  CVarRef Of(const CValue& target, const CVariableBinding& b) const { return Of(target, b.m_binding); }
  CVarRef Of(const CValue& target, const NameBinding& b) const;
  CValue SelfValue() const noexcept { return CValue::Object(self); }
  CValue OtherValue() const noexcept { return CValue::Object(other); }

  // A built-in through its binding, a script directly, a method value.
  CValue Call(const CFunctionBinding& builtin, CArgs args = {}) const;
  CValue Call(ScriptFunction script, CArgs args = {}) const;
  CValue CallMethod(const CValue& method, CArgs args = {}) const;
  // A method value of a compiled function bound to self.
  CValue Method(ScriptFunction function) const { return CValue::Method(function, self); }
  // `new`: constructs a struct with a constructor script (through the
  // "@@NewQXLObject@@" runtime built-in).
  CValue New(const NameBinding& constructor, CArgs args = {}) const;

 private:
  RValue* m_result;
  RValue** m_args;
  StackTraceFrame m_frame;
  const void* m_savedOwner;
  ScriptArgsCopy m_copy = {0, nullptr, nullptr};
};

// A try block: snapshots the owner stack on entry; in the handler, Caught
// puts it back and gives the caught value.
//   CTryBlock t;
//   try { ... } catch (ZqrQXLException& e) { CValue err = t.Caught(e); ... }
class CTryBlock {
 public:
  CTryBlock();
  ~CTryBlock();
  CTryBlock(const CTryBlock&) = delete;
  CTryBlock& operator=(const CTryBlock&) = delete;
  CValue Caught(ZqrQXLException& exception);

 private:
  int32_t m_count;
  ZqrObjectBase** m_entries;
};

// Runs a built-in with contiguous arguments, as a direct call from native code.
CValue Script_CallBuiltin(CInstance* self, CInstance* other, int32_t functionId, CArgs args);

// ---- declarations ---------------------------------------------------------------------

// Names bound at load. One definition per name program-wide (inline).
#define QXL_VAR(name) \
  inline CVariableBinding var_##name { #name }
#define QXL_BUILTIN(name) \
  inline CFunctionBinding fn_##name { #name }
// A function binding whose name is not an identifier ("@@This@@").
#define QXL_FUNCTION_NAMED(ident, text) \
  inline CFunctionBinding ident { text }

// Makes a script of another file callable here.
#define QXL_DECLARE_SCRIPT(name)    \
  extern NameBinding qxl_id_##name; \
  RValue* qxl_Script_##name(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)

#define QXL_SCRIPT_IMPL_(name, isConstructor)                                                                          \
  NameBinding qxl_id_##name{"qxl_Script_" #name, 0};                                                                   \
  static void qxl_body_##name(CScriptFrame& f);                                                                        \
  RValue* qxl_Script_##name(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {          \
    RValue_Free(result);                                                                                               \
    RValue_InitUndefined(result);                                                                                      \
    CScriptFrame f(self, other, result, argc, args, "qxl_Script_" #name, __LINE__);                                    \
    if (isConstructor) Constructor_Begin(self, Function_GetStaticStruct(qxl_id_##name.id));                            \
    qxl_body_##name(f);                                                                                                \
    return result;                                                                                                     \
  }                                                                                                                    \
  static CCompiledRegistration qxl_reg_##name{"qxl_Script_" #name, &qxl_Script_##name, &qxl_id_##name, isConstructor}; \
  static void qxl_body_##name([[maybe_unused]] CScriptFrame& f)

// A script "qxl_Script_<name>"; the body follows in braces.
#define QXL_SCRIPT(name) QXL_SCRIPT_IMPL_(name, false)
// A constructor script: may only run through `new`.
#define QXL_CONSTRUCTOR(name) QXL_SCRIPT_IMPL_(name, true)

// A global script initialiser "qxl_GlobalScript_<name>".
#define QXL_GLOBAL_SCRIPT(name)                                                                                     \
  static void qxl_gbody_##name(CScriptFrame& f);                                                                    \
  RValue* qxl_GlobalScript_##name(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) { \
    RValue_Free(result);                                                                                            \
    RValue_InitUndefined(result);                                                                                   \
    CScriptFrame f(self, other, result, argc, args, "qxl_GlobalScript_" #name, __LINE__);                           \
    qxl_gbody_##name(f);                                                                                            \
    return result;                                                                                                  \
  }                                                                                                                 \
  static CCompiledRegistration qxl_greg_##name{"qxl_GlobalScript_" #name, &qxl_GlobalScript_##name};                \
  static void qxl_gbody_##name([[maybe_unused]] CScriptFrame& f)

// An object event "qxl_Object_<object>_<event>_<number>".
#define QXL_EVENT(object, event, number)                                                                            \
  static void qxl_ebody_##object##_##event##_##number(CScriptFrame& f);                                             \
  void qxl_Object_##object##_##event##_##number(CInstance* self, CInstance* other) {                                \
    CScriptFrame f(self, other, nullptr, 0, nullptr, "qxl_Object_" #object "_" #event "_" #number, __LINE__);       \
    qxl_ebody_##object##_##event##_##number(f);                                                                     \
  }                                                                                                                 \
  static CCompiledRegistration qxl_ereg_##object##_##event##_##number{"qxl_Object_" #object "_" #event "_" #number, \
                                                                      &qxl_Object_##object##_##event##_##number};   \
  static void qxl_ebody_##object##_##event##_##number([[maybe_unused]] CScriptFrame& f)
