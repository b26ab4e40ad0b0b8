// Text elements in a fresh library world: the engine's built-in variables
// and the fixture fonts registered, "F" the default font, elements made
// through `quill` or the constructor, and their methods called as compiled
// code calls members (the element as self). Values a test must keep past a
// flush are kept in a rooted array.
#pragma once

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Variable.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/typist/TypistScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

class ElementTest : public TextLibTest {
 protected:
  void SetUp() override {
    // current_time and the other built-in variables, as a game has them;
    // made before the name tables, as start-up does.
    BuiltinVariable_Init();
    TextLibTest::SetUp();
    text_fixture::PrepareBuilds();
    text_fixture::SetMember(State(), "__default_font", "F");
    kept_ = text_fixture::RootedValue("element_fixture_kept", CallBuiltin("array_create", {CValue(0)}));
    log_.Clear();
  }
  void TearDown() override {
    kept_ = CValue();  // before the collector shuts down
    TextLibTest::TearDown();
    BuiltinVariable_Free();
  }

  static CValue State() { return Run(qxl_Script___quill_get_state); }
  static CValue Cache() { return Run(qxl_Script___quill_get_cache_state); }
  static CValue CacheMember(const char* name) { return Member(Cache(), name); }

  // What the collector must not take while the test holds it.
  CValue Keep(const CValue& value) const {
    CallBuiltin("array_push", {kept_, value});
    return value;
  }
  static CValue Quill(const CValue& text, const CValue& uniqueId = CValue()) {
    return Run(qxl_Script_quill, {text, uniqueId});
  }
  // The constructor called directly, as `new` does.
  static CValue NewElement(const CValue& text, const CValue& uniqueId = CValue()) {
    return CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_element.id), text, uniqueId});
  }

  // A member as a script reads it (the class's statics included).
  static CValue Get(const CValue& record, const char* name) {
    const int32_t id = Variable_FindId(name);
    if (id < 0 || record.Obj() == nullptr) return CValue();
    CValue value = CVarRef(record.Obj(), id).Get();
    return value.Kind() == VALUE_UNSET ? CValue() : value;
  }
  static void Set(const CValue& record, const char* name, const CValue& value) {
    text_fixture::SetMember(record, name, value);
  }
  // record.method(args...), with as many arguments as given.
  static CValue Call(const CValue& record, const char* method, const std::vector<CValue>& args = {}) {
    CValue callee = Get(record, method);
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    Method_Call(Script_Instance(record.Obj()), nullptr, &result.v, int32_t(pointers.size()), &callee.v,
                pointers.data());
    return result;
  }
  static std::string CallError(const CValue& record, const char* method, const std::vector<CValue>& args = {}) {
    return MessageOf([&] { Call(record, method, args); });
  }
  // The text the library's fatal error raises for a message.
  static std::string Fatal(const std::string& message) { return "Quill:\n" + message + "\n "; }
  // A value as `string` writes it, for messages and comparisons.
  static std::string Text(const CValue& value) {
    const CValue text = CallBuiltin("string", {value});
    return text.Text() != nullptr ? text.Text() : "";
  }
  static int32_t Length(const CValue& array) { return CallBuiltin("array_length", {array}).Int(); }
  // How many entries of the array are this very struct.
  static int32_t Occurrences(const CValue& array, const CValue& record) {
    int32_t n = 0;
    for (int32_t i = 0; i < Length(array); ++i) n += array[i].Obj() == record.Obj();
    return n;
  }
  // The element registered under a cache name (undefined when none is alive).
  static CValue Registered(const char* name) {
    const CValue weak = CallBuiltin("variable_struct_get", {CacheMember("__ecache_dict"), CValue(name)});
    if (weak.IsUndefined() || !CallBuiltin("weak_ref_alive", {weak}).Bool()) return CValue();
    return Get(weak, "ref");
  }

  CValue kept_;
};
