// The struct object protocol: attribute checks of definitions, writes and
// deletions, hooks found along the prototype chain, accessors, Array and
// Arguments objects, the shared prototypes, the value tests used by the
// operators, and a torture run of definitions and element writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/value/CountedArray.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Property.h"
#include "engine/value/ValueText.h"
#include "tests/value/struct_test_fixture.h"

namespace struct_protocol_test {

namespace {

using StructProtocolTest = StructWorldTest;

// An Array object built as the interpreter builds one: class "Array", slot 1
// the element object.
ZqrObjectBase* NewArrayObject(int32_t length) {
  // Builds the object by hand: the array's own slots hold just a reference to the element object,
  // and the elements live in that second object. Element i gets the value i * 10, so a length of 2
  // gives 0 and 10.
  ZqrObjectBase* array = StructWorldTest::NewObject();
  array->m_className = "Array";
  auto* slots = static_cast<RValue*>(MemoryManager_Allocate(2 * sizeof(RValue), __FILE__, __LINE__, true));
  array->m_slots = slots;
  array->m_slotCount = 2;
  array->m_slotCapacity = 2;
  // Slot 0 lies within m_slotCount, so it needs a valid kind before anything walks the slots.
  RValue_InitUnset(&slots[0]);
  ZqrObjectBase* elements = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  RValue_InitObject(&slots[1], elements);
  // The reference was stored straight into a slot, so the collector has to be told of it. Without
  // the barrier, a collection that skips an older array could miss the elements.
  GC_WriteBarrier(array, elements);
  for (int32_t i = 0; i < length; ++i) {
    RValue v = StructWorldTest::Real(i * 10);
    JS_ArrayDefineElement(elements, i, &v);
  }
  return array;
}

// The length is the slot count of the element object. The Array object's own m_slotCount stays at
// 2 however many elements there are.
int32_t LengthOf(ZqrObjectBase* array) { return static_cast<int32_t>(JS_ElementObject(array)->m_slotCount); }
// There is no bounds check, so i must be below LengthOf(array).
RValue* ElementOf(ZqrObjectBase* array, int32_t i) { return &JS_ElementObject(array)->m_slots[i]; }

// A native function gets no context argument, so the setter leaves what it saw in globals. A test
// that counts calls must reset the counter first.
int g_setterCalls = 0;
ZqrObjectBase* g_setterSelf = nullptr;
double g_setterValue = 0;
void RecordingSetter(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ++g_setterCalls;
  g_setterSelf = reinterpret_cast<ZqrObjectBase*>(self);
  // -1 marks a call without arguments. The payload is read as a real without looking at the kind,
  // so callers have to write real values.
  g_setterValue = argc > 0 ? args[0].real : -1;
}
// The constant result tells a read that ran the getter from one that returned the accessor object
// or a stored value.
void FortyTwoGetter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 42); }

TEST_F(StructProtocolTest, DefinitionChecksAttributesAndRejectsWithoutChanging) {
  ZqrObjectBase* o = NewObject();
  RValue fixed = Real(1, 0);  // neither configurable nor writable nor enumerable
  ASSERT_EQ(JS_DefaultDefineOwnProperty(o, "fixed", &fixed, false), JS_DEFINE_ACCEPTED);
  RValue hidden = Real(5, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  ASSERT_EQ(JS_DefaultDefineOwnProperty(o, "hidden", &hidden, false), JS_DEFINE_ACCEPTED);

  // The rows run in order on the same object. The refused ones must leave "fixed" at value 1 with
  // no flags, since later rows are judged against that state.
  struct Case {
    const char* name;
    double value;
    uint32_t flags;
    bool throwFlag;
    int32_t expected;
  } cases[] = {
      {"fixed", 1, 0, false, JS_DEFINE_ACCEPTED},                                  // same value and flags
      {"fixed", 2, 0, false, JS_DEFINE_REJECTED},                                  // another value
      {"fixed", 2, 0, true, JS_DEFINE_REJECTED_THROW},
      {"fixed", 1, RVALUE_FLAG_CONFIGURABLE, false, JS_DEFINE_REJECTED},           // cannot become configurable
      {"fixed", 1, RVALUE_FLAG_ENUMERABLE, false, JS_DEFINE_REJECTED},             // nor enumerable
      {"fixed", 1, RVALUE_FLAG_WRITABLE, false, JS_DEFINE_REJECTED},               // nor writable
      {"hidden", 6, RVALUE_FLAG_ALL_PROPERTIES, false, JS_DEFINE_ACCEPTED},        // configurable: anything goes
  };
  for (const Case& c : cases) {
    // The descriptor is built anew for each row, so nothing an earlier definition did to it can
    // carry over.
    RValue d = Real(c.value, c.flags);
    EXPECT_EQ(JS_DefineOwnProperty(o, c.name, &d, c.throwFlag), c.expected) << c.name << " " << c.value;
  }
  // Definitions with value 2 and with each attribute bit were tried, so both value and flags have
  // to be looked at to show that a refusal changed nothing.
  EXPECT_EQ(Own(o, "fixed").real, 1.0);
  EXPECT_EQ(Own(o, "fixed").flags, 0u);
  EXPECT_EQ(Own(o, "hidden").real, 6.0);
  EXPECT_EQ(Own(o, "hidden").flags, RVALUE_FLAG_ALL_PROPERTIES);

  // A new property on a non-extensible object is refused.
  o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  RValue d = Real(3);
  // The throw flag changes just the result code. The definition itself raises nothing and leaves
  // that to its caller.
  EXPECT_EQ(JS_DefineOwnProperty(o, "fresh", &d, false), JS_DEFINE_REJECTED);
  EXPECT_EQ(JS_DefineOwnProperty(o, "fresh", &d, true), JS_DEFINE_REJECTED_THROW);
  // RValue_Kind takes a pointer, so the returned value is first put into d to give it an address.
  EXPECT_EQ(RValue_Kind(&(d = Own(o, "fresh"))), VALUE_UNSET);
  // Rejections leave early, and each such path must still take its entries off the owner stack;
  // one left behind would show up here.
  EXPECT_EQ(GCOwnerStack_Count(), 0);
}

TEST_F(StructProtocolTest, PutRespectsWritabilityExtensibilityAndInheritance) {
  ZqrObjectBase* base = NewObject();
  ZqrObjectBase* o = NewObject();
  o->SetPrototype(base);

  RValue v = Real(7);
  JS_Put(o, &v, "plain", false);
  EXPECT_EQ(Own(o, "plain").real, 7.0);
  EXPECT_EQ(Own(o, "plain").flags, RVALUE_FLAG_ALL_PROPERTIES);  // an ordinary write gets 0x7

  // Configurable but not writable: a definition could still change this property, while an
  // ordinary write cannot.
  RValue ro = Real(1, RVALUE_FLAG_CONFIGURABLE);
  JS_DefineOwnProperty(o, "readonly", &ro, false);
  EXPECT_FALSE(JS_CanPut(o, "readonly"));
  // With the last argument false, a refused write is dropped silently and the value stays 1.
  JS_Put(o, &v, "readonly", false);
  EXPECT_EQ(Own(o, "readonly").real, 1.0);
  EXPECT_EQ(MessageOf([&] { JS_Put(o, &v, "readonly", true); }), "NoMessage");

  // An inherited read-only data property blocks the write on the child.
  RValue inherited = Real(2, RVALUE_FLAG_CONFIGURABLE);
  JS_DefineOwnProperty(base, "shared", &inherited, false);
  EXPECT_FALSE(JS_CanPut(o, "shared"));
  // The name exists only on base, so a true answer shows that the search climbs the prototype
  // chain.
  EXPECT_TRUE(JS_HasProperty(o, "shared"));
  EXPECT_FALSE(JS_HasProperty(o, "nowhere"));

  // An own undefined property can be overwritten whatever its writable bit.
  RValue undef;
  // The zero flags make the property not writable, which is the point of the case. They must be
  // set by hand, as the constructor does not supply them.
  undef.flags = 0;
  RValue_InitUndefined(&undef);
  JS_DefineOwnProperty(o, "hole", &undef, false);
  EXPECT_TRUE(JS_CanPut(o, "hole"));
  JS_Put(o, &v, "hole", true);
  EXPECT_EQ(Own(o, "hole").real, 7.0);

  // Not extensible: new names are refused, existing writable ones still change.
  o->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
  EXPECT_FALSE(JS_CanPut(o, "brand_new"));
  RValue nine = Real(9);
  // The name already exists and is writable, so the missing extensible bit does not matter and the
  // strict write goes through.
  JS_Put(o, &nine, "plain", true);
  EXPECT_EQ(Own(o, "plain").real, 9.0);
}

TEST_F(StructProtocolTest, AccessorsRunTheirSetterAndGetterWithTheObjectAsSelf) {
  ZqrObjectBase* base = NewObject();
  ZqrObjectBase* o = NewObject();
  o->SetPrototype(base);
  CScriptRef* setter = Function_NewNative(&RecordingSetter, 1, false);
  CScriptRef* getter = Function_NewNative(&FortyTwoGetter, 0, false);
  // The getter comes first and the setter second; the checks below would fail with the two
  // swapped.
  RValue accessor = Object(Accessor_Create(getter, setter));
  ASSERT_EQ(JS_DefineOwnProperty(base, "size", &accessor, false), JS_DEFINE_ACCEPTED);

  g_setterCalls = 0;
  EXPECT_TRUE(JS_CanPut(o, "size"));  // inherited accessor: the extensible bit answers
  RValue v = Real(12);
  // The write starts at o, finds the accessor on base and calls its setter instead of creating an
  // own property.
  JS_Put(o, &v, "size", false);
  EXPECT_EQ(g_setterCalls, 1);
  // The setter must receive the object written to, not the prototype that carries the accessor, or
  // all children would share one state.
  EXPECT_EQ(g_setterSelf, o);
  EXPECT_EQ(g_setterValue, 12.0);
  EXPECT_EQ(RValue_Kind(&(v = Own(o, "size"))), VALUE_UNSET);  // nothing stored on the child

  RValue read;
  // The read climbs to base and runs the getter, so it gives 42 although 12 was written: this
  // setter only records the value.
  ZqrObjectBase_GetPropertyValue(o, &read, "size");
  EXPECT_EQ(RValue_Kind(&read), VALUE_REAL);
  EXPECT_EQ(read.real, 42.0);

  // An accessor without setter refuses writes; one redefined by another
  // accessor is an error.
  RValue getterOnly = Object(Accessor_Create(getter, nullptr));
  JS_DefineOwnProperty(o, "fixedSize", &getterOnly, false);
  EXPECT_FALSE(JS_CanPut(o, "fixedSize"));
  RValue other = Object(Accessor_Create(getter, setter));
  EXPECT_EQ(MessageOf([&] { JS_DefineOwnProperty(o, "fixedSize", &other, false); }),
            "these are both accessors i guess??");
  // The definition just above ended in an error, so a count of zero also shows that the owner
  // stack is unwound on that way out.
  EXPECT_EQ(GCOwnerStack_Count(), 0);

  // Turning a configurable data property into an accessor keeps only the
  // enumerable and configurable bits both have.
  RValue data = Real(1, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  JS_DefineOwnProperty(o, "mode", &data, false);
  RValue asAccessor = Object(Accessor_Create(getter, nullptr), RVALUE_FLAG_ALL_PROPERTIES);
  ASSERT_EQ(JS_DefineOwnProperty(o, "mode", &asAccessor, false), JS_DEFINE_ACCEPTED);
  // The new accessor offered all three bits, but the data property was not enumerable, so that bit
  // is dropped. Configurable was set on both and stays, and the writable bit is still set as well.
  EXPECT_EQ(Own(o, "mode").flags, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
}

TEST_F(StructProtocolTest, DeleteHonoursConfigurableAndStrictMode) {
  ZqrObjectBase* o = NewObject();
  RValue gone = Real(1);
  RValue stays = Real(2, RVALUE_FLAG_WRITABLE);
  JS_DefineOwnProperty(o, "gone", &gone, false);
  JS_DefineOwnProperty(o, "stays", &stays, false);

  RValue out;
  JS_DeleteProperty(o, &out, "gone", false);
  // The outcome is a bool value whose payload is a double, which is why it is compared through
  // real.
  EXPECT_EQ(RValue_Kind(&out), VALUE_BOOL);
  EXPECT_EQ(out.real, 1.0);
  EXPECT_FALSE(JS_HasProperty(o, "gone"));
  // Deleting a name that does not exist counts as success, even in strict mode.
  JS_DeleteProperty(o, &out, "never_there", true);
  EXPECT_EQ(out.real, 1.0);
  JS_DeleteProperty(o, &out, "stays", false);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_EQ(MessageOf([&] { JS_DeleteProperty(o, &out, "stays", true); }),
            "Trying to delete a non-configurable variable in a strict mode script.");
  // Neither the refused delete nor the one that raised may have touched the property.
  EXPECT_EQ(Own(o, "stays").real, 2.0);
}

TEST_F(StructProtocolTest, ArrayObjectsGrowFillHolesAndDeleteInPlace) {
  ZqrObjectBase* array = NewArrayObject(2);
  ASSERT_EQ(LengthOf(array), 2);

  RValue v = Real(55);
  JS_ArrayPut(array, &v, "0");
  EXPECT_EQ(ElementOf(array, 0)->real, 55.0);
  // Writing index 5 to an array of length 2 makes the length 6. Indices 2 to 4 become undefined,
  // and index 5 takes the value.
  JS_ArrayPut(array, &v, "5");
  EXPECT_EQ(LengthOf(array), 6);
  for (int32_t i = 2; i < 5; ++i) EXPECT_EQ(RValue_Kind(ElementOf(array, i)), VALUE_UNDEFINED) << i;
  EXPECT_EQ(ElementOf(array, 5)->real, 55.0);
  EXPECT_EQ(ElementOf(array, 5)->flags, JS_ATTRIBUTES_ENGINE);

  RValue out;
  // Deleting an element leaves an undefined hole: the length stays 6 and the later elements keep
  // their indices.
  JS_DeleteProperty(array, &out, "1", false);
  EXPECT_EQ(out.real, 1.0);
  EXPECT_EQ(RValue_Kind(ElementOf(array, 1)), VALUE_UNDEFINED);
  EXPECT_EQ(LengthOf(array), 6);
  // Index 6 is one past the last element, and the delete reports 0. On an ordinary object a
  // missing name reports 1.
  JS_DeleteProperty(array, &out, "6", false);
  EXPECT_EQ(out.real, 0.0);

  // Member reads for the interpreter: keys truncate toward zero.
  RValue arrayValue = Object(array);
  // 5.9 is cut to 5, the last element, and not rounded to 6, which would lie outside the array.
  RValue key = Real(5.9);
  RValue read = Real(0);
  EXPECT_TRUE(JS_GetMember(&arrayValue, &key, &read));
  EXPECT_EQ(read.real, 55.0);
  key = Real(-1);
  // True means that the read was handled, not that an element was found: a negative index gives
  // undefined.
  EXPECT_TRUE(JS_GetMember(&arrayValue, &key, &read));
  EXPECT_EQ(RValue_Kind(&read), VALUE_UNDEFINED);
  // A name that is not an index is an ordinary property of the Array object.
  JS_ArrayPut(array, &v, "label");
  EXPECT_EQ(Own(array, "label").real, 55.0);
  RValue number = Real(3);
  // A number is not an object with members, so the function answers false and the caller must deal
  // with the read itself.
  EXPECT_FALSE(JS_GetMember(&number, &key, &read));
}

int g_hookCalls = 0;
ZqrObjectBase* g_hookObject = nullptr;
// Counts the call and then passes it to the default lookup, so the hook leaves the result
// unchanged.
void CountingGetOwn(ZqrObjectBase* object, RValue* out, const char* name) {
  ++g_hookCalls;
  g_hookObject = object;
  JS_DefaultGetOwnProperty(object, out, name);
}

TEST_F(StructProtocolTest, HooksAreFoundAlongTheChainAndCalledOnTheStartingObject) {
  ZqrObjectBase* base = NewObject();
  ZqrObjectBase* o = NewObject();
  o->SetPrototype(base);
  // With its own hook removed, o has to borrow the one on base.
  o->m_getOwnProperty = nullptr;
  base->m_getOwnProperty = &CountingGetOwn;
  RValue v = Real(4);
  o->SetNamedValue("mine", &v, RVALUE_FLAG_ALL_PROPERTIES);

  g_hookCalls = 0;
  // "mine" is stored on o alone. A hook called with base as its object would find nothing, so
  // reading 4 shows that only the function was inherited, not the object it works on.
  EXPECT_EQ(Own(o, "mine").real, 4.0);
  EXPECT_EQ(g_hookCalls, 1);
  EXPECT_EQ(g_hookObject, o);

  // Engine property objects (native getter bound to a store) read through
  // the object base's variable lookup.
  RValue property = Object(Property_Create(nullptr, &FortyTwoGetter, nullptr));
  o->SetNamedValue("native", &property, RVALUE_FLAG_ALL_PROPERTIES);
  // This lookup goes by variable id instead of by name, and it must give the getter's result
  // rather than the property object stored in the slot.
  RValue* read = o->LookupVariable(Variable_IdForName("native"));
  EXPECT_EQ(read->real, 42.0);
}

TEST_F(StructProtocolTest, SharedPrototypesCarryToString) {
  ZqrObjectBase* o = NewObject();
  ASSERT_NE(ObjectPrototype, nullptr);
  EXPECT_EQ(o->m_prototype, ObjectPrototype);
  EXPECT_STREQ(o->m_className, "Object");
  EXPECT_EQ(ObjectPrototype->m_kind, OBJECT_KIND_PROTOTYPE);
  // The chain ends here; lookups that climb it rely on this null to stop.
  EXPECT_EQ(ObjectPrototype->m_prototype, nullptr);
  EXPECT_EQ(o->m_getOwnProperty, &JS_DefaultGetOwnProperty);

  RValue toString;
  ZqrObjectBase_GetPropertyByName(o, &toString, "toString");
  ASSERT_TRUE(JS_IsCallable(&toString));
  EXPECT_EQ(toString.flags, JS_ATTRIBUTES_ENGINE);
  RValue x = Real(3);
  o->SetNamedValue("x", &x, RVALUE_FLAG_ALL_PROPERTIES);
  RValue text;
  text.flags = 0;
  // The result is made a valid undefined before the call, so it is never read as uninitialised
  // memory.
  RValue_InitUndefined(&text);
  ASSERT_EQ(Function_CallValue(o, &text, &toString, 0, nullptr), FUNCTION_CALL_DONE);
  // The member x is listed, but the inherited toString is not.
  EXPECT_STREQ(RValue_StringText(&text), "{ x : 3 }");
  // The call hands back a string that the caller owns and has to release.
  RValue_Free(&text);

  ZqrObjectBase* functionPrototype = Function_CreatePrototype();
  // The function returns the shared prototype, so calling it here does not yield a second,
  // separate one.
  EXPECT_EQ(functionPrototype, MethodPrototype);
  EXPECT_STREQ(functionPrototype->m_className, "[[Method]]");
  EXPECT_EQ(functionPrototype->m_kind, OBJECT_KIND_PROTOTYPE);
  RValue own = Own(functionPrototype, "toString");
  ASSERT_EQ(RValue_Kind(&own), VALUE_OBJECT);
  // Functions have a toString of their own, distinct from the one on the object prototype. It is a
  // function too, so its prototype is the very object that holds it.
  EXPECT_NE(own.obj, toString.obj);
  EXPECT_EQ(own.obj->m_prototype, functionPrototype);
}

TEST_F(StructProtocolTest, ArgumentsObjectsPadToTheDeclaredLength) {
  CScriptRef* function = Function_NewNative(&FortyTwoGetter, 3, false);
  RValue args[1] = {Real(8)};
  RValue arguments;
  // One argument is passed to a function that declares three.
  JS_NewArguments(&arguments, function, 1, args, false);
  ZqrObjectBase* a = Kept(arguments.obj);
  EXPECT_STREQ(a->m_className, "Arguments");
  // "length" counts the arguments passed, 1, while the element object is padded to the declared 3:
  // index 0 holds 8 and index 2 is undefined.
  EXPECT_EQ(Own(a, "length").real, 1.0);
  EXPECT_EQ(Own(a, "length").flags, JS_ATTRIBUTES_ENGINE);
  EXPECT_EQ(Own(a, "callee").obj, function);
  EXPECT_EQ(Own(a, "0").real, 8.0);
  EXPECT_EQ(RValue_Kind(&(args[0] = Own(a, "2"))), VALUE_UNDEFINED);
  ASSERT_EQ(LengthOf(a), 3);

  RValue v = Real(9);
  // Index 2 was declared but not passed. It has a padded element, so the write is stored.
  JS_ArgumentsPut(a, &v, "2");
  EXPECT_EQ(Own(a, "2").real, 9.0);
  JS_ArgumentsPut(a, &v, "7");  // past the elements: dropped
  EXPECT_EQ(LengthOf(a), 3);
  RValue out;
  // As with arrays, deleting clears the element in place and leaves undefined behind.
  JS_DeleteProperty(a, &out, "0", false);
  EXPECT_EQ(RValue_Kind(&(v = Own(a, "0"))), VALUE_UNDEFINED);
}

// Reals are compared as numbers, so NaN is not the same as itself and 0.0 equals -0.0. The kinds
// must match before payloads count: real 1.0 and int32 1 differ.
TEST_F(StructProtocolTest, SameValueTable) {
  RValue a, b;
  a.flags = b.flags = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RValue_InitReal(&a, nan);
  RValue_InitReal(&b, nan);
  EXPECT_FALSE(JS_SameValue(&a, &b));
  RValue_InitReal(&a, 0.0);
  RValue_InitReal(&b, -0.0);
  EXPECT_TRUE(JS_SameValue(&a, &b));
  RValue_InitBool(&a, 1);
  RValue_InitBool(&b, 1);
  // Two bools with the same payload are expected to differ, so this test cannot stand in for a
  // general equality check.
  EXPECT_FALSE(JS_SameValue(&a, &b));
  RValue_InitUndefined(&a);
  RValue_InitUndefined(&b);
  EXPECT_TRUE(JS_SameValue(&a, &b));
  RValue_InitReal(&a, 1.0);
  RValue_InitInt32(&b, 1);
  EXPECT_FALSE(JS_SameValue(&a, &b));  // different kinds
  RValue_InitString(&a, "same");
  RValue_InitString(&b, "same");
  // The strings are created separately, so the match comes from their text and not from a shared
  // record.
  EXPECT_TRUE(JS_SameValue(&a, &b));
  // InitString builds a new value over the old one, so the earlier string has to be released
  // first.
  RValue_Free(&b);
  RValue_InitString(&b, "other");
  EXPECT_FALSE(JS_SameValue(&a, &b));
  RValue_Free(&a);
  RValue_Free(&b);
}

TEST(StructCharacterTests, WhiteSpaceRadixDigitsAndFiniteness) {
  struct Case {
    uint32_t cp;
    bool space;
  } cases[] = {{32, true},      {9, true},       {13, true},       {14, false},      {160, true},
               {0x85, false},   {0x2028, true},  {0x3000, true},   {0xFEFF, true},   {0x903, true},
               {'a', false},    {0x41, false},   {0xE000, true},   {0x110000, false}, {0x4E00, false}};
  // The code point is printed in hexadecimal so that a failing row can be found in the table.
  for (const Case& c : cases) EXPECT_EQ(JS_IsWhiteSpace(c.cp), c.space) << std::hex << c.cp;

  // A character counts when its digit value is below the radix: f is 15 and passes for 16, g is 16
  // and fails, z is 35 and passes for 36. With radix 0 not even '0' qualifies.
  EXPECT_TRUE(JS_IsRadixDigit('f', 16));
  EXPECT_TRUE(JS_IsRadixDigit('F', 16));
  EXPECT_FALSE(JS_IsRadixDigit('g', 16));
  EXPECT_TRUE(JS_IsRadixDigit('z', 36));
  EXPECT_FALSE(JS_IsRadixDigit('2', 2));
  EXPECT_FALSE(JS_IsRadixDigit('0', 0));

  EXPECT_TRUE(Real_IsNotFinite(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(Real_IsNotFinite(std::nan("")));
  // 1e308 lies just below the largest double, about 1.8e308, so a very large value is not mistaken
  // for infinity.
  EXPECT_FALSE(Real_IsNotFinite(1e308));
}

TEST_F(StructProtocolTest, DefinitionsAndElementWritesSurviveCollectionsAtEveryStep) {
  ZqrObjectBase* holder = NewObject();
  ZqrObjectBase* array = NewArrayObject(0);
  // Collection is forced from here on, so an object that is not reachable, or a store that the
  // collector was not told about, shows up quickly.
  GC_SetTorture(true);
  GC_SafePoint();  // the holders age before young objects are stored into them
  GC_SafePoint();
  constexpr int kCount = 40;
  for (int i = 0; i < kCount; ++i) {
    RValue child;
    JS_NewObject(&child);
    RValue tag = Real(i);
    JS_Put(child.obj, &tag, "tag", false);
    char name[16];
    std::snprintf(name, sizeof name, "m%d", i);
    // Until this write only a local variable refers to the child. It has to hang on the holder
    // before the next safe point, where an unreachable object could be collected.
    JS_Put(holder, &child, name, false);
    GC_SafePoint();
    RValue element;
    JS_NewObject(&element);
    JS_Put(element.obj, &tag, "tag", false);
    std::snprintf(name, sizeof name, "%d", i);
    // The index equals the current length, so the array grows by one element in each round.
    JS_ArrayPut(array, &element, name);
    GC_SafePoint();
  }
  // Turned off before the checks, so the reads below look at what the loop left and cause no
  // forced collections themselves.
  GC_SetTorture(false);
  ASSERT_EQ(LengthOf(array), kCount);
  for (int i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%d", i);
    RValue child = Own(holder, name);
    ASSERT_EQ(RValue_Kind(&child), VALUE_OBJECT) << i;
    // A negative slot would mean that the collector no longer tracks the child, so this is
    // asserted before anything is read from it.
    ASSERT_GE(child.obj->m_gcSlot, 0) << i;
    // The tag must match the round that made the object, which also catches memory that was freed
    // and then reused for a later one.
    EXPECT_EQ(Own(child.obj, "tag").real, i);
    RValue* element = ElementOf(array, i);
    ASSERT_EQ(RValue_Kind(element), VALUE_OBJECT) << i;
    ASSERT_GE(element->obj->m_gcSlot, 0) << i;
    EXPECT_EQ(Own(element->obj, "tag").real, i);
  }
}

}  // namespace

}  // namespace struct_protocol_test
