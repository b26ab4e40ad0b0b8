// Array built-ins for length, element access (plain, two-dimensional and
// direct forms), creation, copying, resizing, the stack operations and
// insertion and deletion: results, in-place edits on shared records, the
// owners of new arrays and of the writes, and the error messages.
#include "tests/script/array_builtins_fixture.h"

namespace array_builtins_access_test {

using namespace arraytest;

namespace {

using ArrayAccessTest = ArrayBuiltinsTest;

// A pointer value to a variable, as compiled code passes it.
CValue PointerTo(CValue& variable) {
  RValue p;
  p.flags = 0;
  RValue_InitPointer(&p, &variable.v);
  return CValue::Adopt(p);
}

// ---- length ------------------------------------------------------------------------

TEST_F(ArrayAccessTest, LengthsAreZeroForEverythingButArrays) {
  CValue inner = Arr({1, 2, 3, 4});
  CValue a = Arr({1, inner, "x"});
  struct Case {
    const char* name;
    std::vector<CValue> args;
    double expected;
  };
  const Case cases[] = {
      {"array_length", {CValue()}, 0},
      {"array_length", {CValue(7)}, 0},
      {"array_length", {CValue("abc")}, 0},
      {"array_length", {a}, 3},
      {"array_length_1d", {a}, 3},
      {"array_length", {Arr({})}, 0},
      {"array_length_2d", {a, CValue(1)}, 4},
      {"array_length_2d", {a, CValue(0)}, 0},   // element 0 is no array
      {"array_length_2d", {a, CValue(3)}, 0},   // past the end
      {"array_length_2d", {a, CValue(-1)}, 0},
      {"array_length_2d", {CValue(5), CValue(0)}, 0},
      {"array_height_2d", {a}, 3},
      {"array_height_2d", {a, CValue(1)}, 0},   // only with exactly one argument
      {"array_height_2d", {CValue("s")}, 0},
  };
  for (const Case& c : cases) {
    CValue r = CallBytes(c.name, Bytes(c.args));
    EXPECT_EQ(r.Kind(), VALUE_REAL) << c.name;
    EXPECT_EQ(r.v.real, c.expected) << c.name << " " << Show(c.args[0]);
  }
}

// ---- get and set -------------------------------------------------------------------

TEST_F(ArrayAccessTest, GetReadsCopiesAndReportsIndexesOutside) {
  CValue a = Arr({10, "s", Arr({1})});
  EXPECT_EQ(ShowCall("array_get", {a, 1}), "\"s\"");
  EXPECT_EQ(ShowCall("array_get", {a, 2}), "[1]");
  EXPECT_EQ(ErrorOf("array_get", {a, 5}), "array_get :: Index [5] out of range [3]");
  EXPECT_EQ(ErrorOf("array_get", {a, -1}), "array_get :: Index [-1] out of range [3]");
  EXPECT_EQ(ErrorOf("array_get", {CValue(2.0), 0}), "array_get :: argument 0 is not an array 0(00000000)");
  EXPECT_EQ(ErrorOf("array_get", {CValue("t"), 0}), "array_get :: argument 0 is not an array 1(00000001)");
  // Through a pointer to the variable.
  EXPECT_EQ(ShowCall("array_get", {PointerTo(a), 0}), "10");

  // The direct form: no error for a non-array, the index error as the built-in.
  CValue r;
  CValue number(3);
  array_get_direct(&r.v, &number.v, 0, false);
  EXPECT_TRUE(r.IsUndefined());
  array_get_direct(&r.v, &a.v, 0, false);
  EXPECT_EQ(Show(r), "10");
  EXPECT_EQ(MessageOf([&] { array_get_direct(&r.v, &a.v, 3, false); }), "array_get :: Index [3] out of range [3]");
}

TEST_F(ArrayAccessTest, GetWithTheWriteFlagGivesTheElementForANestedWrite) {
  CValue a = Arr({1, 2});
  CValue p = Call("array_get", {a, 1, true});
  ASSERT_EQ(p.Kind(), VALUE_PTR);
  // The element became an array that the nested write fills in place.
  Call("array_set", {p, 0, "deep"});
  EXPECT_EQ(Show(a), "[1,[\"deep\"]]");
}

TEST_F(ArrayAccessTest, SetWritesInPlaceIntoTheSharedRecord) {
  CValue a = Arr({1, 2, 3});
  CValue b = a;  // the same record, as a second variable would hold it
  ArrayOwnerContext = &b;  // a different writer: still no copy
  Call("array_set", {b, 0, "x"});
  EXPECT_EQ(Show(a), "[\"x\",2,3]");
  EXPECT_EQ(a.v.arr, b.v.arr);

  Call("array_set", {a, 5, 9});
  EXPECT_EQ(Show(a), "[\"x\",2,3,0,0,9]");
  EXPECT_EQ(RValue_Kind(&a.v.arr->items[3]), VALUE_REAL);
}

TEST_F(ArrayAccessTest, SetFormsAndTheirMessages) {
  CValue a = Arr({1, 2, 3});
  EXPECT_EQ(ShowCall("array_set_pre", {a, 0, "p"}), "\"p\"");
  EXPECT_EQ(ShowCall("array_set_post", {a, 1, "q"}), "2");
  EXPECT_EQ(Show(a), "[\"p\",\"q\",3]");
  EXPECT_TRUE(Call("array_set", {a, 2, 7}).IsUndefined());

  struct Case {
    const char* name;
    std::vector<CValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"array_set", {a, -1, 0}, "array_set :: variable Index [-1] out of range [3]"},
      {"array_set", {a, 0}, "array_set :: takes 3 arguments"},
      {"array_set", {CValue(1), 0, 0}, "array_set :: argument 0 is not an array"},
      {"array_set_pre", {a, -2, 0}, "array_set_pre :: variable Index [-2] out of range [3]"},
      {"array_set_pre", {a, 0}, "array_set_pre :: takes 3 arguments"},
      {"array_set_pre", {CValue("s"), 0, 0}, "array_set_pre :: argument 0 is not an array"},
      {"array_set_post", {a, 3, 0}, "array_set_post :: variable Index [3] out of range [3]"},
      {"array_set_post", {a, -1, 0}, "array_set_post :: variable Index [-1] out of range [3]"},
      {"array_set_post", {CValue(4), 0, 0}, "trying to index a variable which is not an array"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { CallBytes(c.name, Bytes(c.args)); }), c.message) << c.name;
  }
  // array_set_post never grows the array.
  EXPECT_EQ(Show(a), "[\"p\",\"q\",7]");

  CValue number(1);
  EXPECT_EQ(MessageOf([&] { array_set_direct(&number.v, 0, &number.v); }), "array_set :: argument 0 is not an array");
  RValue empty;
  empty.flags = 0;
  empty.kind = VALUE_ARRAY;
  empty.arr = nullptr;
  EXPECT_EQ(MessageOf([&] { array_set_direct(&empty, 0, &number.v); }), "array_set :: takes 3 arguments");
  CValue p = PointerTo(a);
  array_set_direct(&p.v, 3, &number.v);
  EXPECT_EQ(Show(a), "[\"p\",\"q\",7,1]");
}

TEST_F(ArrayAccessTest, StoresInPlaceAndIntoTheSpareRoomKeepCountsAndRefusals) {
  CValue text("kept");
  CValue a = Arr({1, text, 3});
  ASSERT_GT(a.v.arr->capacity, a.v.arr->length);  // room for an append without growth
  const uint32_t shared = text.v.str->count;
  CValue seven(7);
  ArrayIndexError.flag = 1;  // a successful store clears an earlier index error
  array_set_direct(&a.v, 3, &seven.v);
  EXPECT_EQ(ArrayIndexError.flag, 0);
  array_set_direct(&a.v, 1, &seven.v);  // over a counted value: it is let go
  EXPECT_EQ(text.v.str->count, shared - 1);
  array_set_direct(&a.v, 0, &text.v);  // a counted value is counted
  EXPECT_EQ(text.v.str->count, shared);
  array_set_direct(&a.v, 6, &seven.v);  // past the end: the gap is zeros
  EXPECT_EQ(Show(a), "[\"kept\",7,3,7,0,0,7]");
  EXPECT_EQ(MessageOf([&] { array_set_direct(&a.v, -1, &seven.v); }),
            "array_set :: variable Index [-1] out of range [7]");

  // A cut leaves spare room behind; appends land after the new end.
  Call("array_resize", {a, 2});
  Call("array_push", {a, 8});
  EXPECT_EQ(Show(a), "[\"kept\",7,8]");
  EXPECT_EQ(text.v.str->count, shared);

  a.v.arr->flags |= COUNTED_ARRAY_IMMUTABLE;
  ASSERT_GT(a.v.arr->capacity, a.v.arr->length);
  EXPECT_EQ(MessageOf([&] { array_set_direct(&a.v, 3, &seven.v); }), "Unable to write to immutable array");
  EXPECT_EQ(MessageOf([&] { array_set_direct(&a.v, 1, &seven.v); }), "Unable to write to immutable array");
  EXPECT_EQ(ErrorOf("array_push", {a, 9}), "array_push :: argument 0 cannot be an immutable array");
  EXPECT_EQ(Show(a), "[\"kept\",7,8]");
  a.v.arr->flags &= static_cast<uint8_t>(~COUNTED_ARRAY_IMMUTABLE);
}

TEST_F(ArrayAccessTest, DirectReadsReleaseTheOldResultCountWhatTheyCopyAndAdoptTheArray) {
  int reader = 0;
  ArrayOwnerContext = &reader;
  CValue text("kept");
  CValue a = Arr({1.5, text});
  a.v.arr->owner = nullptr;
  const uint32_t shared = text.v.str->count;
  CValue r(text);  // the result holds a count of the string
  ArrayIndexError.flag = 1;
  array_get_direct(&r.v, &a.v, 0, false);
  EXPECT_EQ(Show(r), "1.5");
  EXPECT_EQ(text.v.str->count, shared);
  EXPECT_EQ(ArrayIndexError.flag, 0);
  EXPECT_EQ(a.v.arr->owner, &reader);  // a read gives an ownerless array the current owner
  array_get_direct(&r.v, &a.v, 1, false);
  EXPECT_EQ(Show(r), "\"kept\"");
  EXPECT_EQ(text.v.str->count, shared + 1);
}

// By id with two arguments, as compiled code calls it, a push of a plain
// value into room is answered in the call: the same elements, counts and
// undefined result as the body gives, through growth, counted values,
// results that held a string, and an immutable array with room.
TEST_F(ArrayAccessTest, PushByIdAppendsEveryKindAndLeavesAnUndefinedResult) {
  const int32_t id = BuiltinFunction_IndexOf("array_push");
  ASSERT_NE(BuiltinFunction_InlineCase(id), nullptr) << "a call by id pushes inline";
  CValue a = Arr({});
  const CValue text("text");
  const CValue held("held");
  const uint32_t textBefore = text.v.str->count;
  const uint32_t heldBefore = held.v.str->count;
  auto push = [&](const CValue& value, CValue* result) {
    CValue argument = value;
    RValue* args[2] = {&a.v, &argument.v};
    BuiltinFunction_Call(nullptr, nullptr, &result->v, 2, id, args);
  };
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const bool counted = i % 7 == 3;
    CValue result = i % 2 == 0 ? held : CValue(i);
    push(counted ? text : CValue(i), &result);
    EXPECT_TRUE(result.IsUndefined());
    expected += (i > 0 ? "," : "") + (counted ? std::string("\"text\"") : std::to_string(i));
  }
  EXPECT_EQ(Show(a), "[" + expected + "]");
  EXPECT_EQ(held.v.str->count, heldBefore) << "every result released what it held";
  EXPECT_EQ(text.v.str->count, textBefore + 6) << "each stored string holds its own reference";

  a.v.arr->flags |= COUNTED_ARRAY_IMMUTABLE;
  ASSERT_GT(a.v.arr->capacity, a.v.arr->length);
  CValue result;
  EXPECT_EQ(MessageOf([&] { push(CValue(1), &result); }), "array_push :: argument 0 cannot be an immutable array");
  EXPECT_EQ(a.v.arr->length, 40);
  a.v.arr->flags &= static_cast<uint8_t>(~COUNTED_ARRAY_IMMUTABLE);
}

TEST_F(ArrayAccessTest, WritesIntoAnImmutableArrayAreRefused) {
  CValue a = Arr({1, 2});
  a.v.arr->flags |= COUNTED_ARRAY_IMMUTABLE;
  EXPECT_EQ(ErrorOf("array_set", {a, 0, 5}), "Unable to write to immutable array");
  EXPECT_EQ(ErrorOf("array_push", {a, 5}), "array_push :: argument 0 cannot be an immutable array");
  EXPECT_EQ(ErrorOf("array_resize", {a, 0}), "array_resize :: argument 0 cannot be an immutable array");
  EXPECT_EQ(ErrorOf("array_sort", {a, true}), "array_sort :: argument 0 cannot be an immutable array");
  EXPECT_EQ(ErrorOf("array_copy", {a, 0, Arr({9}), 0, 1}), "array_copy :: argument 0 cannot be an immutable array");
  // Reading is fine.
  EXPECT_EQ(ShowCall("array_first", {a}), "1");
  EXPECT_EQ(Show(a), "[1,2]");
}

// ---- two-dimensional forms -----------------------------------------------------------

TEST_F(ArrayAccessTest, TwoDimensionalFormsReadAndBuildRows) {
  CValue grid = Arr({Arr({1, 2}), 5});
  EXPECT_EQ(ShowCall("array_get_2D", {grid, 0, 1}), "2");

  Call("array_set_2D", {grid, 3, 1, "z"});  // grows, row 3 becomes a new array
  EXPECT_EQ(Show(grid), "[[1,2],5,0,[0,\"z\"]]");
  Call("array_set_2D", {grid, 1, 0, "w"});  // a number row is replaced by an array
  EXPECT_EQ(Show(grid), "[[1,2],[\"w\"],0,[0,\"z\"]]");
  EXPECT_EQ(ShowCall("array_set_2D_pre", {grid, 0, 0, "a"}), "\"a\"");
  EXPECT_EQ(ShowCall("array_set_2D_post", {grid, 0, 1, "b"}), "2");
  EXPECT_EQ(Show(grid), "[[\"a\",\"b\"],[\"w\"],0,[0,\"z\"]]");
  // A pointer to the variable is followed by the get and the plain set.
  CValue p = PointerTo(grid);
  EXPECT_EQ(ShowCall("array_get_2D", {p, 3, 1}), "\"z\"");

  struct Case {
    const char* name;
    std::vector<CValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"array_get_2D", {grid, 0}, "array_get_2D :: takes 3 arguments"},
      {"array_get_2D", {CValue(1), 0}, "array_get_2D :: argument 0 is not an array"},
      {"array_get_2D", {CValue(1), 0, 0}, "array_get_2D :: argument 0 is not an array"},
      {"array_get_2D", {grid, 2, 0}, "array_get_2D :: first referenced entry is not an array"},
      {"array_get_2D", {grid, 0, 5}, "array_get_2d :: variable Index [5] out of range [2]"},
      {"array_set_2D", {grid, 0, 0}, "array_set_2d :: takes 4 arguments"},
      {"array_set_2D", {CValue("s"), 0, 0, 0}, "array_set_2d :: argument 0 is not an array"},
      {"array_set_2D", {grid, -1, 0, 0}, "array_set_2d :: variable Index [-1] out of range [4]"},
      {"array_set_2D", {grid, 0, -3, 0}, "array_set_2d :: variable Index [-3] out of range [2]"},
      {"array_set_2D_pre", {grid, 0, 0}, "array_set_2d_pre :: takes 4 arguments"},
      {"array_set_2D_pre", {CValue(2), 0, 0, 0}, "array_set_2d_pre :: argument 0 is not an array"},
      {"array_set_2D_pre", {grid, 0, -1, 0}, "array_set_2d_pre :: variable Index [-1] out of range [2]"},
      {"array_set_2D_post", {grid, 0, 0}, "array_set_2d_post :: takes 4 arguments"},
      {"array_set_2D_post", {p, 0, 0, 0}, "array_set_2d_post :: argument 0 is not an array"},
      {"array_set_2D_post", {grid, 0, 2, "c"}, "array_set_2d_post :: variable Index [2] out of range [2]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { CallBytes(c.name, Bytes(c.args)); }), c.message) << c.name;
  }
  // The post form reads past the end, then writes (growing) before it reports.
  EXPECT_EQ(Show(grid), "[[\"a\",\"b\",\"c\"],[\"w\"],0,[0,\"z\"]]");
}

// ---- first, last, owner ------------------------------------------------------------------

TEST_F(ArrayAccessTest, FirstLastPopAndShiftOfEmptyAndFullArrays) {
  CValue empty = Arr({});
  for (const char* name : {"array_first", "array_last", "array_pop", "array_shift"}) {
    EXPECT_TRUE(Call(name, {empty}).IsUndefined()) << name;
  }
  EXPECT_EQ(empty.Length(), 0);

  CValue a = Arr({"a", "b", "c", "d"});
  EXPECT_EQ(ShowCall("array_first", {a}), "\"a\"");
  EXPECT_EQ(ShowCall("array_last", {a}), "\"d\"");
  EXPECT_EQ(ShowCall("array_pop", {a}), "\"d\"");
  EXPECT_EQ(ShowCall("array_shift", {a}), "\"a\"");
  EXPECT_EQ(Show(a), "[\"b\",\"c\"]");
  // The value moved out keeps the one reference the array held.
  CValue s = Call("array_pop", {a});
  EXPECT_EQ(s.v.str->count, 1u);
}

TEST_F(ArrayAccessTest, SetOwnerNamesTheWriterOfLaterWrites) {
  Call("@@array_set_owner@@", {CValue::Int64(0x1234)});
  EXPECT_EQ(ArrayOwnerContext, reinterpret_cast<const void*>(0x1234));
  CValue made = Call("array_create", {2});
  EXPECT_EQ(made.v.arr->owner, reinterpret_cast<const void*>(0x1234));
}

// ---- creation, copying, size -----------------------------------------------------------

TEST_F(ArrayAccessTest, CreateSizesAndFills) {
  EXPECT_EQ(ShowCall("array_create", {3}), "[0,0,0]");
  EXPECT_EQ(ShowCall("array_create", {2, "x"}), "[\"x\",\"x\"]");
  EXPECT_EQ(ShowCall("array_create", {0, "x"}), "[]");
  EXPECT_EQ(ShowCall("array_create", {-1}), "[]");
  EXPECT_EQ(ShowCall("array_create", {}), "[]");
  CValue shared = Call("array_create", {2, Arr({})});
  EXPECT_EQ(shared.v.arr->items[0].arr, shared.v.arr->items[1].arr);
  EXPECT_EQ(ErrorOf("array_create", {"big"}), "array_create argument 1 incorrect type (string) expecting a Number (ZqrGI32)");
}

RValue* TimesTen(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  RValue_SetReal(result, argc == 1 ? RValue_GetReal(args[0]) * 10 : -1);
  return result;
}

TEST_F(ArrayAccessTest, CreateExtCallsTheFunctionWithEachIndex) {
  CValue f = Fn(&TimesTen);
  EXPECT_EQ(ShowCall("array_create_ext", {4, f}), "[0,10,20,30]");
  EXPECT_EQ(ShowCall("array_create_ext", {0, f}), "[]");
  EXPECT_EQ(ErrorOf("array_create_ext", {3, "nope"}), "array_create_ext :: argument 1 is neither a method or a function");
}

TEST_F(ArrayAccessTest, CopyFollowsTheRangeAndCopiesFromTheLastElementBack) {
  struct Case {
    std::vector<double> dest;
    double destIndex;
    bool sameArray;
    std::vector<double> src;
    double srcIndex, length;
    const char* expected;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, 1, true, {}, 0, 3, "[1,1,2,3]"},       // up inside one array
      {{1, 2, 3, 4}, 0, true, {}, 1, 3, "[4,4,4,4]"},       // down: reads overwritten elements
      {{0, 0}, 3, false, {7, 8, 9}, 0, 2, "[0,0,0,7,8]"},   // past the end grows
      {{0, 0, 0}, -1, false, {7, 8}, 0, 2, "[0,0,7,8]"},    // negative counts from the end
      {{0, 0}, -9, false, {7, 8}, 0, 2, "[7,8]"},           // ... and stops at 0
      {{0, 0, 0}, 0, false, {7, 8, 9}, 2, -2, "[9,8,0]"},   // backwards range
      {{5}, 0, false, {}, 0, 3, "[5]"},                     // empty source
      {{5}, 0, false, {7, 8}, 0, 0, "[5]"},                 // empty range
  };
  for (const Case& c : cases) {
    CValue dest = Arr({});
    for (size_t i = 0; i < c.dest.size(); ++i) dest[static_cast<int32_t>(i)] = c.dest[i];
    CValue src = Arr({});
    for (size_t i = 0; i < c.src.size(); ++i) src[static_cast<int32_t>(i)] = c.src[i];
    Call("array_copy", {dest, c.destIndex, c.sameArray ? dest : src, c.srcIndex, c.length});
    EXPECT_EQ(Show(dest), c.expected);
  }
  CValue a = Arr({1});
  EXPECT_EQ(ErrorOf("array_copy", {a, 0, a, 0}), "array_copy :: takes 5 arguments");
  EXPECT_EQ(ErrorOf("array_copy", {a, 0, 5, 0, 1}), "array_copy :: argument 2 is not an array");
}

TEST_F(ArrayAccessTest, ConcatJoinsEveryArgumentInOrder) {
  CValue inner = Arr({"i"});
  EXPECT_EQ(ShowCall("array_concat", {Arr({1, 2}), Arr({}), Arr({3, inner})}), "[1,2,3,[\"i\"]]");
  EXPECT_EQ(ShowCall("array_concat", {Arr({}), Arr({})}), "[]");
  EXPECT_EQ(ErrorOf("array_concat", {Arr({1})}), "array_concat :: needs at least 2 arguments to operate on");
  EXPECT_EQ(ErrorOf("array_concat", {Arr({1}), 2}), "array_concat :: argument 1 is not an array");
  // Elements are copies: the inner array gains a count.
  CValue source = Arr({inner});
  const int32_t before = inner.v.arr->count;
  CValue joined = Call("array_concat", {source, Arr({})});
  EXPECT_EQ(inner.v.arr->count, before + 1);
}

TEST_F(ArrayAccessTest, ResizeCutsAndGrows) {
  CValue kept = Arr({"k"});
  CValue a = Arr({1, kept, 3});
  Call("array_resize", {a, 1});
  EXPECT_EQ(Show(a), "[1]");
  EXPECT_EQ(kept.v.arr->count, 1);  // the dropped element let go of its count
  Call("array_resize", {a, 3});
  EXPECT_EQ(Show(a), "[1,0,0]");
  Call("array_resize", {a, -4});
  EXPECT_EQ(Show(a), "[]");
  EXPECT_EQ(a.v.arr->items, nullptr);
  EXPECT_EQ(ErrorOf("array_resize", {a, "x"}), "array_resize argument 2 incorrect type (string) expecting a Number (ZqrGI32)");
  EXPECT_EQ(ErrorOf("array_resize", {CValue(), 1}), "array_resize :: argument 0 is not an array");
}

// ---- stack and insertion -----------------------------------------------------------------

TEST_F(ArrayAccessTest, PushAppendsInArgumentOrderIntoTheSharedRecord) {
  CValue a = Arr({1});
  CValue b = a;
  ArrayOwnerContext = &b;
  Call("array_push", {b, 2, "three", 4});
  EXPECT_EQ(Show(a), "[1,2,\"three\",4]");
  Call("array_push", {a});
  EXPECT_EQ(a.Length(), 4);
  EXPECT_EQ(ErrorOf("array_push", {CValue(3), 1}), "array_push :: argument 0 is not an array");
}

TEST_F(ArrayAccessTest, PushAndInsertWriteAsTheArraysOwner) {
  int writer = 0;
  int caller = 0;
  CValue a = Arr({});
  a.v.arr->owner = &writer;
  ArrayOwnerContext = &caller;
  // A value taking a reference to an array without an owner gives it the
  // current owner: during these writes that is the array's own.
  CValue loose1 = Arr({});
  CValue loose2 = Arr({});
  loose1.v.arr->owner = nullptr;
  loose2.v.arr->owner = nullptr;
  CValue zero(0);
  // Byte copies: a counted copy made here would already adopt the owner.
  CallBytes("array_push", {a.v, loose1.v});
  CallBytes("array_insert", {a.v, zero.v, loose2.v});
  EXPECT_EQ(loose1.v.arr->owner, &writer);
  EXPECT_EQ(loose2.v.arr->owner, &writer);
  EXPECT_EQ(ArrayOwnerContext, &caller);
}

TEST_F(ArrayAccessTest, InsertPlacesValuesAndOpensTheGap) {
  struct Case {
    double index;
    std::vector<const char*> values;
    const char* expected;
  };
  const Case cases[] = {
      {1, {"v"}, "[1,\"v\",2,3]"},
      {0, {"v", "w"}, "[\"v\",\"w\",1,2,3]"},
      {3, {"v"}, "[1,2,3,\"v\"]"},
      {-1, {"v"}, "[1,2,\"v\",3]"},
      {-10, {"v"}, "[\"v\",1,2,3]"},
      {5, {"v"}, "[1,2,3,0,0,\"v\"]"},
      {5, {"v", "w"}, "[1,2,3,0,0,\"v\",\"w\"]"},
  };
  for (const Case& c : cases) {
    CValue a = Arr({1, 2, 3});
    std::vector<CValue> args{a, CValue(c.index)};
    for (const char* v : c.values) args.emplace_back(v);
    CallBytes("array_insert", Bytes(args));
    EXPECT_EQ(Show(a), c.expected) << c.index;
  }
  CValue a = Arr({1});
  EXPECT_EQ(ErrorOf("array_insert", {a, 0}), "array_insert :: takes at least 3 arguments.");
  EXPECT_EQ(ErrorOf("array_insert", {7, 0, 1}), "array_insert :: argument 0 is not an array");
}

TEST_F(ArrayAccessTest, DeleteFollowsTheRangeRule) {
  struct Case {
    double index, count;
    const char* expected;
  };
  const Case cases[] = {
      {1, 2, "[1,4]"},     {1, -2, "[3,4]"},  {10, 1, "[1,2,3]"}, {-1, 1, "[1,2,3]"},
      {0, 99, "[]"},       {3, -99, "[]"},    {2, 0, "[1,2,3,4]"}, {-2, -1, "[1,2,4]"},
  };
  for (const Case& c : cases) {
    CValue a = Arr({1, 2, 3, 4});
    Call("array_delete", {a, c.index, c.count});
    EXPECT_EQ(Show(a), c.expected) << c.index << "," << c.count;
  }
  CValue dropped = Arr({"d"});
  CValue a = Arr({dropped, 2});
  Call("array_delete", {a, 0, 1});
  EXPECT_EQ(dropped.v.arr->count, 1);
  EXPECT_EQ(ErrorOf("array_delete", {a, 0}), "array_delete :: takes 3 arguments.");
  CValue empty = Arr({});
  Call("array_delete", {empty, 0, 1});
  EXPECT_EQ(empty.Length(), 0);
}

// ---- arguments missing or of the wrong kind ------------------------------------------------

TEST_F(ArrayAccessTest, MissingArgumentsReadAsUndefinedNotPastTheCall) {
  // Registered counts are not enforced by the table: a short call must not
  // read past the values it passed.
  EXPECT_EQ(ErrorOf("array_resize", {}), "array_resize :: argument 0 is not an array");
  EXPECT_EQ(ErrorOf("array_get", {Arr({1})}), "array_get argument 2 incorrect type (undefined) expecting a Number (ZqrGI32)");
  EXPECT_EQ(ErrorOf("array_pop", {}), "array_pop :: argument 0 is not an array");
  CValue a = Arr({1});
  Call("array_set_post", {a, 0});
  EXPECT_EQ(Show(a), "[undefined]");
}

TEST_F(ArrayAccessTest, SuppressedGetterErrorsLeaveEverythingAsItWas) {
  CValue a = Arr({1, 2, 3});
  ErrorsSuppressed = true;
  Call("array_resize", {a, "x"});
  Call("array_delete", {a, "x", 1});
  Call("array_insert", {a, "x", 1});
  CValue made = Call("array_create", {"x", 1});
  EXPECT_TRUE(ScriptErrorPending);
  ErrorsSuppressed = false;
  EXPECT_EQ(Show(a), "[1,2,3]");
  EXPECT_EQ(Show(made), "[]");  // the new array was stored before the arguments were read
}

}  // namespace

}  // namespace array_builtins_access_test
