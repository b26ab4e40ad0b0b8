// The element's construction: its cache name, the collision with a live
// owner, registration in the three containers, the defaults each element
// gets (its own arrays, the frame it was made in), the class-level members
// bound once, and the placeholder methods of the parts not built yet.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/BuiltinGroups.h"
#include "engine/value/GC.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace element_class_test {
namespace {

using ElementClassTest = ElementTest;

// The name is the text, a colon and the id as a string, so 0.5 becomes "0.50" with two decimals.
// The undefined id and "default" give the same name, so the second case takes the name over from
// the first.
TEST_F(ElementClassTest, CacheNamesJoinTheTextAndTheUniqueId) {
  struct Case {
    CValue id;
    const char* name;
  };
  const Case cases[] = {
      {CValue(), "Hi:default"}, {CValue("default"), "Hi:default"}, {CValue(5), "Hi:5"},
      {CValue(0.5), "Hi:0.50"}, {CValue("x y"), "Hi:x y"},
  };
  for (const Case& c : cases) {
    const CValue element = NewElement("Hi", c.id);
    EXPECT_STREQ(Get(element, "__cache_name").Text(), c.name);
    EXPECT_EQ(Registered(c.name).Obj(), element.Obj()) << c.name;
  }
  // A missing unique id is the undefined one.
  const CValue missing = Run(qxl_Script_quill, {CValue("Hi")});
  EXPECT_EQ(missing.Obj(), Registered("Hi:default").Obj());
}

TEST_F(ElementClassTest, ASecondLiveElementUnderANameFlushesTheFirst) {
  // Keep matters here: the collision takes the first element out of the cache array, and without
  // another holder it could be collected before the checks below read it.
  const CValue first = Keep(NewElement("Hi"));
  EXPECT_EQ(Log(), "");
  const CValue second = NewElement("Hi");
  EXPECT_EQ(Log(), "Quill: Warning! Flushing element \"Hi:default\" due to cache name collision\n");
  EXPECT_TRUE(Get(first, "__flushed").Bool());
  EXPECT_FALSE(Get(second, "__flushed").Bool());
  const CValue array = CacheMember("__ecache_array");
  // The old owner has left the array and the new one stands at its end, so the array holds live
  // elements only in this case, unlike the name list checked next.
  EXPECT_EQ(Occurrences(array, first), 0);
  EXPECT_EQ(array[Length(array) - 1].Obj(), second.Obj());
  const CValue names = CacheMember("__ecache_name_array");
  ASSERT_EQ(Length(names), 2) << "the flush leaves the names to the tick";
  EXPECT_STREQ(names[1].Text(), "Hi:default");
  // Lookup by name now gives the second element, so no third one is built.
  EXPECT_EQ(Quill("Hi").Obj(), second.Obj());
}

TEST_F(ElementClassTest, AFlushedOrFreedOwnerIsReplacedSilently) {
  const CValue flushed = Keep(NewElement("Hi"));
  // The warning is for an owner that is still live. One flushed beforehand gives up its name
  // without a line in the log.
  Call(flushed, "flush");
  const CValue next = NewElement("Hi");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Registered("Hi:default").Obj(), next.Obj());

  // Out of the cache array and unheld, the element is collected.
  const CValue array = CacheMember("__ecache_array");
  // `next` was made last, so it is the last entry of the array. The local variable does not hold
  // it against the collector, since it was not passed through Keep, so it must not be used after
  // the collection.
  CallBuiltin("array_delete", {array, CValue(Length(array) - 1), CValue(1)});
  GC_Collect(-1);
  // The dictionary entry alone did not keep the element alive: once the array lets go, the name
  // reads as undefined and is free for a new owner.
  EXPECT_TRUE(Registered("Hi:default").IsUndefined());
  const CValue last = NewElement("Hi");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Registered("Hi:default").Obj(), last.Obj());
}

TEST_F(ElementClassTest, ConstructionGivesTheDefaults) {
  // Set before construction, so that the 42 expected in `__last_drawn` can only come from the
  // frame counter and not from a fixed default.
  Set(State(), "__frames", 42);
  // Different ids keep the two apart; with the same name the second would flush the first, and
  // `__flushed` would no longer be false.
  const CValue a = NewElement("Hi", 1);
  const CValue b = NewElement("Hi", 2);
  struct Case {
    const char* member;
    CValue value;
  };
  const Case cases[] = {
      {"__text", CValue("Hi")},
      {"__unique_id", CValue(1)},
      {"__flushed", CValue(false)},
      {"__model_cache_name_dirty", CValue(true)},
      {"__model", CValue()},
      {"__last_drawn", CValue(42)},
      {"__starting_font", CValue("F")},
      {"__starting_colour", CValue(16777215)},
      {"__blend_colour", CValue(16777215)},
      {"__flash_colour", CValue(16777215)},
      {"__line_spacing", CValue("100%")},
      {"__wrap_max_width", CValue(-1)},
      {"__wrap_max_scale", CValue(1)},
      {"__msdf_feather_thickness", CValue(1)},
      {"__bbox_raw_width", CValue(1)},
      {"__bbox_obb_y3", CValue(0)},
      {"__matrix_dirty", CValue(true)},
      {"__scale_to_box_dirty", CValue(true)},
      {"__bbox_dirty", CValue(true)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Get(a, c.member) == c.value) << c.member << " = " << Text(Get(a, c.member));
  // Only the kind is checked, so the test does not pin the value an animation starts from.
  EXPECT_EQ(CallBuiltin("is_numeric", {Get(a, "__animation_time")}).Bool(), true) << Text(Get(a, "__animation_time"));

  // Each element owns its arrays.
  for (const char* array : {"__bezier_array", "__tw_reveal_window_array"}) {
    SCOPED_TRACE(array);
    ASSERT_EQ(Length(Get(a, array)), 6);
    // Identity is compared, because two arrays with equal contents could still be one shared
    // array.
    EXPECT_NE(Get(a, array).v.arr, Get(b, array).v.arr);
    CValue own = Get(a, array);
    own[0] = 7;
    // The changed array is stored back, so the element has the 7 whether the write above changed
    // the array in place or made a copy. The other element must still read 0.
    Set(a, array, own);
    EXPECT_EQ(Get(b, array)[0].Real(), 0);
  }
}

TEST_F(ElementClassTest, ClassMembersAreTheCacheStatesOwnAndBoundOnce) {
  const CValue a = NewElement("A");
  const CValue b = NewElement("B");
  EXPECT_EQ(Get(a, "__quill_state").Obj(), State().Obj());
  for (const char* container : {"__ecache_array", "__ecache_dict", "__ecache_name_array"}) {
    SCOPED_TRACE(container);
    const CValue own = Get(a, container);
    const CValue cached = CacheMember(container);
    EXPECT_EQ(own.Kind(), cached.Kind());
    // Arrays and structs are held in different ways, so identity is read from the array pointer
    // for one and from the object for the other.
    if (own.Kind() == VALUE_ARRAY) {
      EXPECT_EQ(own.v.arr, cached.v.arr);
    } else {
      EXPECT_EQ(own.Obj(), cached.Obj());
    }
  }
  // On the class, not on the element.
  EXPECT_EQ(a.Obj()->FindNamedVariable("align"), nullptr);
  // One function object seen through both elements shows the method was bound once for the class
  // and not again for each element.
  EXPECT_EQ(Get(a, "align").Obj(), Get(b, "align").Obj());
  for (const ElementMethodRow& row : kElementMethods) {
    EXPECT_STREQ(TypeOf(Get(a, row.name->m_binding.name)), "function") << row.name->m_binding.name;
  }
}

TEST_F(ElementClassTest, EveryMethodIsBuiltSoNoneIsListed) {
  std::vector<std::string> listed;
  // `user` carries the vector to fill, so the one callback serves both the element's own listing
  // and the engine's.
  const auto collect = [](void* user, const char* name) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
  };
  EXPECT_EQ(TextElements_ListPlaceholders(collect, &listed), 0);
  // The message is evaluated only when the check fails, and then the list has a first entry to
  // read.
  EXPECT_TRUE(listed.empty()) << listed.front();
  for (const ElementMethodRow& row : kElementMethods) EXPECT_NE(row.script, nullptr) << row.name->m_binding.name;
  // Nor does the engine's listing once the library is registered.
  TextLib_Register();
  std::vector<std::string> engineWide;
  ScriptPlaceholders_List(collect, &engineWide);
  // The engine's listing may hold entries of other libraries, so only names that begin with the
  // element's prefix count as failures; rfind with position 0 tests just that prefix.
  for (const std::string& entry : engineWide) EXPECT_NE(entry.rfind("__quill_class_element.", 0), 0u) << entry;
}

// Three initialisers are run and five names expected, so at least one of them binds more than the
// name it carries.
TEST_F(ElementClassTest, InitialisersBindTheConstructorsAndTheEntry) {
  Run(&qxl_GlobalScript___quill_class_element);
  Run(&qxl_GlobalScript___quill_class_null_element);
  Run(&qxl_GlobalScript_quill);
  for (const char* name : {"__quill_class_element", "__quill_class_null_element", "quill",
                           "quill_typewriter_add_character_delay", "quill_typewriter_add_event"}) {
    RValue* cell = GlobalStruct->FindNamedVariable(name);
    // Stops the test on a missing name, since the next line dereferences the cell.
    ASSERT_NE(cell, nullptr) << name;
    EXPECT_STREQ(TypeOf(CValue(*cell)), "function") << name;
  }
}

// The text comes first in the cache name, so "@@x" would be registered as "@@x:default", and names
// starting that way are refused.
TEST_F(ElementClassTest, ANameStartingWithTwoAtSignsIsRefused) {
  EXPECT_EQ(MessageOf([] { NewElement("@@x"); }), "illegal to use internal names (names that start with @@)");
}

}  // namespace
}  // namespace element_class_test
