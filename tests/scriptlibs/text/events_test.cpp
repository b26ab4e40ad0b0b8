// Typewriter event records and the two maps: a record's fields at
// construction, the built-in events put in the events map in their order,
// and each map made once by its getter.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/text_fixture.h"

namespace events_test {

// new __quill_class_event(args...)
QXL_SCRIPT(textlib_test_new_event) {
  // The argument count is passed on as it came, so that the one-argument test really leaves the
  // data out instead of giving it as undefined.
  if (f.argc == 1) {
    f.Return(f.New(qxl_id___quill_class_event, {f.Arg(0)}));
  } else {
    f.Return(f.New(qxl_id___quill_class_event, {f.Arg(0), f.Arg(1)}));
  }
}

// The keys ds_map_set was given, in order; the real body then runs.
std::vector<std::string> g_keys;
// The real ds_map_set. It must be fetched before RecordingSet is swapped in, because RecordingSet
// calls through it.
NativeFunction g_realSet = nullptr;
void RecordingSet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // args[0] is the map and args[1] the key. A key that is not text is not recorded, but the call
  // still goes through.
  if (const char* key = RValue_StringText(&args[1])) g_keys.push_back(key);
  g_realSet(result, self, other, argc, args);
}

namespace {

using EventsTest = TextLibTest;

TEST_F(EventsTest, ANewRecordHasItsNameAndDataAndNoPositionYet) {
  const CValue params = CallBuiltin("array_create", {CValue(2), CValue(7)});
  const CValue full = Run(qxl_Script_textlib_test_new_event, {CValue("pause"), params});
  ASSERT_NE(full.Obj(), nullptr);
  EXPECT_STREQ(Member(full, "name").Text(), "pause");
  // Compares the array pointers: the record holds the caller's array and not a copy.
  EXPECT_EQ(Member(full, "data").v.arr, params.v.arr);
  const CValue bare = Run(qxl_Script_textlib_test_new_event, {CValue("wave")});
  EXPECT_TRUE(Member(bare, "data").IsUndefined());
  for (const char* field : {"position", "character_index", "line_index"}) {
    SCOPED_TRACE(field);
    // Looking up the cell tells a field that exists and holds undefined from one that is missing.
    RValue* cell = bare.Obj()->FindNamedVariable(field);
    ASSERT_NE(cell, nullptr) << "the field exists";
    EXPECT_EQ(RValue_Kind(cell), uint32_t(VALUE_UNDEFINED));
  }
  // The three fields above plus name and data, so an extra member would fail here.
  EXPECT_EQ(bare.Obj()->MemberCount(), 5u);
  // Run as a plain script and not through new, the constructor refuses.
  EXPECT_EQ(ErrorOf(qxl_Script___quill_class_event, {CValue("x")}),
            "calling a constructor directly - constructors should only be called using new\n");
}

TEST_F(EventsTest, TheFiveBuiltInEventsMapToUndefinedInOrder) {
  g_keys.clear();
  g_realSet = Original("ds_map_set");
  Swap("ds_map_set", &RecordingSet);
  Run(qxl_Script___quill_typewrite_events_map_initialize);
  // The map itself keeps no order, so the order is checked on the recorded calls.
  EXPECT_EQ(g_keys, (std::vector<std::string>{"pause", "delay", "sync", "speed", "/speed"}));
  const CValue map = Run(qxl_Script___quill_get_typewriter_events_map);
  EXPECT_EQ(CallBuiltin("ds_map_size", {map}).Real(), 5.0);
  for (const std::string& key : g_keys) {
    SCOPED_TRACE(key);
    // The existence check is needed because a lookup gives undefined for a missing key too.
    EXPECT_TRUE(CallBuiltin("ds_map_exists", {map, CValue(key.c_str())}).Bool());
    EXPECT_TRUE(CallBuiltin("ds_map_find_value", {map, CValue(key.c_str())}).IsUndefined());
  }
  // Keys are case-sensitive.
  EXPECT_FALSE(CallBuiltin("ds_map_exists", {map, CValue("Pause")}).Bool());
}

TEST_F(EventsTest, EachMapIsMadeOnceByItsGetter) {
  const CValue events = Run(qxl_Script___quill_get_typewriter_events_map);
  const CValue sounds = Run(qxl_Script___quill_get_external_sound_map);
  EXPECT_TRUE(CallBuiltin("ds_exists", {events, CValue(1)}).Bool());
  EXPECT_TRUE(CallBuiltin("ds_exists", {sounds, CValue(1)}).Bool());
  EXPECT_FALSE(events == sounds);
  EXPECT_TRUE(Run(qxl_Script___quill_get_typewriter_events_map) == events);
  EXPECT_TRUE(Run(qxl_Script___quill_get_external_sound_map) == sounds);
  EXPECT_EQ(CallBuiltin("ds_map_size", {sounds}).Real(), 0.0);
  // ds maps are not garbage collected, so the test destroys both itself.
  CallBuiltin("ds_map_destroy", {events});
  CallBuiltin("ds_map_destroy", {sounds});
}

}  // namespace

}  // namespace events_test
