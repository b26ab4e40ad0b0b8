// The miscellaneous group: its registration order, the collector built-ins
// reading the collector's own state, game speed, alarms, events through
// the event hooks, extension queries and the two shared stubs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/builtins/MiscGroup.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "tests/script/script_fixture.h"
#include "tests/support/builtin_call.h"

namespace misc_builtins_test {

namespace {

// One hook call as the test hooks record it, filled by position. The hooks share these fields
// differently: the guarded hook gets no object and stores -1, while the async hook stores its map
// in object and 0 in type.
struct EventCall {
  std::string what;
  ZqrObjectBase* self;
  ZqrObjectBase* other;
  int32_t object, type, number;
};
// The hook lambdas capture nothing, so they reach the running test's events_ through this pointer,
// which SetUp fills and TearDown clears.
std::vector<EventCall>* g_events = nullptr;
// Plays the game clock: the set hook writes it and the get hook reads it back.
double g_fps = 0.0;

// Registers a single name, so when this group runs first every later entry moves up by exactly
// one.
void FlexPanelGroup() { BuiltinFunction_Register("flexpanel_create_node", &Builtin_StubZero, 1); }

// Gives each test a freshly registered table and two instances, and puts the hooks and the header
// flag back afterwards, since all of these are global.
class MiscBuiltinsTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    savedHooks_ = Misc_Hooks;
    savedRoom_ = Room_Hooks;
    savedNoExternal_ = GameData_Header.noExternalCalls;
    // Emptied before registering, so that the indexes checked in RegistrationOrder count from 0
    // whatever was in the table before.
    BuiltinFunction_Free();
    MiscFunctions_Register();
    g_events = &events_;
    self_ = new CInstance(0.0f, 0.0f, 100001, 2, false);
    other_ = new CInstance(0.0f, 0.0f, 100002, 2, false);
  }
  void TearDown() override {
    // The instances go first, while the world that the base class set up still exists.
    delete self_;
    delete other_;
    Misc_Hooks = savedHooks_;
    Room_Hooks = savedRoom_;
    GameData_Header.noExternalCalls = savedNoExternal_;
    g_events = nullptr;
    BuiltinFunction_Free();
    ScriptWorldTest::TearDown();
  }

  // A null self stands for self_; other is other_ in every call. Only the alarm test passes a self
  // of its own, to run a built-in on a plain struct.
  CValue Call(const char* name, std::initializer_list<CValue> args, CInstance* self = nullptr) {
    return CallBuiltin(name, args, self ? self : self_, other_);
  }
  std::string Error(const char* name, std::initializer_list<CValue> args, CInstance* self = nullptr) {
    return MessageOf([&] { Call(name, args, self); });
  }
  // Reads the table by index, so the names come back in registration order.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < BuiltinFunction_Count(); ++i) names.emplace_back(BuiltinFunction_Entry(i)->name);
    return names;
  }

  MiscBuiltinHooks savedHooks_{};
  RoomHooks savedRoom_{};
  bool savedNoExternal_ = false;
  std::vector<EventCall> events_;
  CInstance* self_ = nullptr;
  CInstance* other_ = nullptr;
};

TEST_F(MiscBuiltinsTest, RegistrationOrder) {
  std::vector<std::string> names = Names();
  // An assertion that ends the test, because the lines below index names up to 113 directly.
  ASSERT_EQ(names.size(), 114u);
  EXPECT_EQ(names[0], "event_inherited");
  EXPECT_EQ(names[5], "external_define");
  EXPECT_EQ(names[8], "window_handle");
  EXPECT_EQ(names[10], "show_debug_message");
  EXPECT_EQ(names[23], "variable_global_exists");
  EXPECT_EQ(names[54], "gc_collect");
  EXPECT_EQ(names[60], "clipboard_has_text");
  EXPECT_EQ(names[63], "date_current_datetime");
  // rfind with position 0 can match only at the start, so this is a prefix test. The date names
  // fill 63 to 105, and 106 is the first name after them.
  for (int32_t i = 63; i < 106; ++i) EXPECT_EQ(names[i].rfind("date_", 0), 0u) << names[i];
  EXPECT_EQ(names[105], "date_get_timezone");
  EXPECT_EQ(names[106], "game_set_speed");
  EXPECT_EQ(names[113], "extension_get_option_value");
  // Names whose bodies live in modules not built yet are placeholders.
  for (const char* name : {"window_handle", "gif_open", "clipboard_get_text"}) {
    EXPECT_TRUE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf(name))) << name;
  }
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("external_call")));
  // Counts the whole table, so a placeholder beyond the three names sampled above also shows up
  // here.
  EXPECT_EQ(BuiltinFunction_PlaceholderCount(), 9);

  // The flex-panel group goes first; external calls can be forbidden.
  BuiltinFunction_Free();
  Misc_Hooks.registerFlexPanelGroup = &FlexPanelGroup;
  GameData_Header.noExternalCalls = true;
  MiscFunctions_Register();
  names = Names();
  // 114 names, plus one flex-panel name, minus the three external entries at 5 to 7, makes 112. In
  // the same way window_handle moves from 8 to 8 + 1 - 3 = 6.
  ASSERT_EQ(names.size(), 112u);
  EXPECT_EQ(names[0], "flexpanel_create_node");
  EXPECT_EQ(names[6], "window_handle");
  EXPECT_EQ(BuiltinFunction_IndexOf("external_define"), -1);
}

TEST_F(MiscBuiltinsTest, CollectorControlsAndStatistics) {
  // The target time and the automatic switch belong to the collector, not to the fixture, so the
  // test saves them and puts them back itself.
  const int64_t savedTarget = GC_GetTargetFrameTime();
  const bool savedAutomatic = GC_IsAutomatic();
  Call("gc_target_frame_time", {-5});
  CValue target = Call("gc_get_target_frame_time", {});
  EXPECT_EQ(target.Kind(), uint32_t(VALUE_INT64));
  // A negative target is raised to 0, and the value comes back as a 64-bit integer, not as a real.
  EXPECT_EQ(target.v.i64, 0);
  Call("gc_target_frame_time", {CValue::Int64(250)});
  EXPECT_EQ(GC_GetTargetFrameTime(), 250);
  Call("gc_enable", {false});
  EXPECT_FALSE(GC_IsAutomatic());
  EXPECT_EQ(Call("gc_is_enabled", {}).Real(), 0);
  Call("gc_enable", {true});
  EXPECT_EQ(Call("gc_is_enabled", {}).Real(), 1);
  GC_SetTargetFrameTime(savedTarget);
  GC_SetAutomatic(savedAutomatic);

  // Three rooted structs make sure that generation 0 is not empty, which the lower bound of 3 near
  // the end relies on.
  for (int i = 0; i < 3; ++i) RootedStruct(("kept" + std::to_string(i)).c_str());
  int32_t perGeneration[GC_GENERATIONS] = {};
  // Counted before gc_get_stats runs, so objects created by that call are not in the expected
  // numbers. Empty slots and generations out of range are skipped, which also keeps the array
  // index valid.
  for (int32_t slot = 0; slot < GC_TableLength(); ++slot) {
    const ZqrObjectBase* o = GC_TableEntry(slot);
    if (o && o->m_generation >= 0 && o->m_generation < GC_GENERATIONS) ++perGeneration[o->m_generation];
  }
  GCStats stats{};
  GC_GetStats(&stats);
  const CValue s = Call("gc_get_stats", {});
  ZqrObjectBase* o = s.Obj();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->FindNamedVariable("num_generations")->real, 5);
  EXPECT_EQ(o->FindNamedVariable("gc_frame")->real, stats.gcFrame);
  EXPECT_EQ(o->FindNamedVariable("generation_collected")->real, stats.generationCollected);
  EXPECT_EQ(o->FindNamedVariable("objects_touched")->real, stats.objectsTouched);
  EXPECT_EQ(o->FindNamedVariable("objects_collected")->real, stats.objectsCollected);
  // The two times differ from run to run, so only their presence is checked.
  EXPECT_TRUE(o->FindNamedVariable("traversal_time") != nullptr);
  EXPECT_TRUE(o->FindNamedVariable("collection_time") != nullptr);
  const RValue* counts = o->FindNamedVariable("num_objects_in_generation");
  ASSERT_EQ(RValue_Kind(counts), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(counts->arr->length, GC_GENERATIONS);
  for (int32_t g = 0; g < GC_GENERATIONS; ++g) EXPECT_EQ(counts->arr->items[g].real, perGeneration[g]) << g;
  EXPECT_GE(perGeneration[0], 3);
  Call("gc_collect", {});
}

TEST_F(MiscBuiltinsTest, GameSpeed) {
  Room_Hooks.gameClockSetFPS = [](double fps) { g_fps = fps; };
  Room_Hooks.gameClockGetFPS = [] { return g_fps; };
  Call("game_set_speed", {30, 0});
  EXPECT_EQ(g_fps, 30);
  // Type 1 gives the speed as microseconds per frame. Zero would mean a division by zero, so it
  // maps to 0 frames per second, and reading 0 back as type 1 gives 0 as well.
  Call("game_set_speed", {0, 1});
  EXPECT_EQ(g_fps, 0);
  EXPECT_EQ(Call("game_get_speed", {1}).Real(), 0);
  // 1000000 / 16666.67 is about 59.99999, hence the tolerance.
  Call("game_set_speed", {16666.67, 1});
  EXPECT_NEAR(g_fps, 60.0, 1e-3);
  Call("game_set_speed", {45, 7});  // no such type: nothing
  EXPECT_NEAR(g_fps, 60.0, 1e-3);
  // Set to exactly 60, because the value left by the conversion above would fail the exact
  // comparisons that follow.
  g_fps = 60;
  EXPECT_EQ(Call("game_get_speed", {0}).Real(), 60);
  EXPECT_EQ(Call("game_get_speed", {1}).Real(), 1000000.0 / 60.0);
  EXPECT_EQ(Error("game_set_speed", {-1, 0}), "game_set_speed() - game time can't run backwards");
}

TEST_F(MiscBuiltinsTest, Alarms) {
  Call("alarm_set", {3, 20});
  EXPECT_EQ(Call("alarm_get", {3}).Real(), 20);
  // An index outside the alarms, 12 or -1, reads as -1 without an error. Setting alarm 12 below
  // raises nothing either.
  EXPECT_EQ(Call("alarm_get", {12}).Real(), -1);
  EXPECT_EQ(Call("alarm_get", {-1}).Real(), -1);
  Call("alarm_set", {12, 5});
  // The fraction is dropped, not rounded: 7.9 is stored as 7.
  Call("alarm_set", {2, 7.9});
  EXPECT_EQ(self_->m_alarms[2], 7);
  // A struct passed in place of an instance is told apart from a real one and raises an error,
  // even for the valid index 0.
  ZqrObjectBase* s = RootedStruct("s");
  EXPECT_EQ(Error("alarm_get", {0}, Script_Instance(s)), "alarm_get() must be called in an instance context");
}

TEST_F(MiscBuiltinsTest, EventsGoThroughTheEventHooks) {
  Misc_Hooks.performEventGuarded = [](CInstance* self, CInstance* other, int32_t type, int32_t number) {
    g_events->push_back({"guarded", Script_Object(self), Script_Object(other), -1, type, number});
  };
  Misc_Hooks.performEvent = [](CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number) {
    g_events->push_back({"perform", Script_Object(self), Script_Object(other), object, type, number});
  };
  // The running event is type 3, number 0 of object 4. The two hooks below make 4 an existing
  // object whose parent is 2, so an inherited event has to be dispatched to object 2.
  Misc_Hooks.runningEvent = [](int32_t* object, int32_t* type, int32_t* number) {
    *object = 4;
    *type = 3;
    *number = 0;
    return true;
  };
  Misc_Hooks.objectExists = [](int32_t object) { return object == 4; };
  Misc_Hooks.objectParent = [](int32_t object) { return object == 4 ? 2 : -1; };
  Misc_Hooks.asyncQueueEvent = [](int32_t number, int32_t map) {
    g_events->push_back({"async", nullptr, nullptr, map, 0, number});
  };
  Call("event_user", {3});
  Call("event_perform", {2, 1});
  Call("event_perform_object", {5, 8, 0});
  Call("event_inherited", {});
  // The direct entry must behave like the built-in called just before it; records 3 and 4 both
  // name object 2.
  event_inherited_direct(self_, other_);
  Call("event_perform_async", {70, 12});
  // Six calls give six records in call order, and the checks below index them directly.
  ASSERT_EQ(events_.size(), 6u);
  EXPECT_EQ(events_[0].what, "guarded");
  // event_user(3) becomes event type 7 with number 10 + 3 = 13.
  EXPECT_EQ(events_[0].type, 7);
  EXPECT_EQ(events_[0].number, 13);
  EXPECT_EQ(events_[0].self, self_);
  EXPECT_EQ(events_[0].other, other_);
  EXPECT_EQ(events_[1].type, 2);
  EXPECT_EQ(events_[1].number, 1);
  EXPECT_EQ(events_[2].what, "perform");
  EXPECT_EQ(events_[2].object, 5);
  EXPECT_EQ(events_[3].object, 2);  // the parent's handler of the running event
  EXPECT_EQ(events_[3].type, 3);
  EXPECT_EQ(events_[4].object, 2);
  EXPECT_EQ(events_[5].what, "async");
  EXPECT_EQ(events_[5].number, 70);
  EXPECT_EQ(events_[5].object, 12);
  // Once the running event's object no longer exists, inheriting raises an error and does not look
  // for a parent.
  Misc_Hooks.objectExists = [](int32_t) { return false; };
  EXPECT_EQ(Error("event_inherited", {}), "Attempt to dispatch event on non-instance object");
}

TEST_F(MiscBuiltinsTest, ExtensionQueries) {
  // The known extension has index 0, so only a negative result may count as not found; a test for
  // zero would lose it.
  Misc_Hooks.extensionFind = [](const char* name) { return std::string(name) == "cloud_saves" ? 0 : -1; };
  Misc_Hooks.extensionVersion = [](int32_t) { return "1.4.2"; };
  Misc_Hooks.extensionOptionCount = [](int32_t) { return 2; };
  Misc_Hooks.extensionOptionName = [](int32_t, int32_t i) { return i == 0 ? "appId" : "debug"; };
  // Writes a text for appId and a bool for debug, so the conversions further down meet both kinds.
  // For another option name it leaves out untouched.
  Misc_Hooks.extensionOptionValue = [](int32_t, const char* option, RValue* out) {
    if (std::string(option) == "appId") RValue_InitString(out, "480");
    if (std::string(option) == "debug") RValue_InitBool(out, 1);
  };
  EXPECT_EQ(Call("extension_exists", {"cloud_saves"}).Real(), 1);
  EXPECT_EQ(Call("extension_exists", {"nothing"}).Real(), 0);
  EXPECT_STREQ(Call("extension_get_version", {"cloud_saves"}).Text(), "1.4.2");
  EXPECT_TRUE(Call("extension_get_version", {"nothing"}).IsUndefined());
  EXPECT_EQ(Call("extension_get_option_count", {"cloud_saves"}).Real(), 2);
  EXPECT_TRUE(Call("extension_get_option_count", {"nothing"}).IsUndefined());
  const CValue names = Call("extension_get_option_names", {"cloud_saves"});
  ASSERT_EQ(names.Length(), 2);
  EXPECT_STREQ(RValue_StringText(&names.v.arr->items[1]), "debug");
  // The options come back as one struct with a member for each option name.
  const CValue options = Call("extension_get_options", {"cloud_saves"});
  EXPECT_STREQ(RValue_StringText(options.Obj()->FindNamedVariable("appId")), "480");
  EXPECT_TRUE(Call("extension_get_options", {"nothing"}).IsUndefined());
  EXPECT_STREQ(Call("extension_get_option_value", {"cloud_saves", "appId"}).Text(), "480");
  EXPECT_TRUE(Call("extension_get_option_value", {"nothing", "appId"}).IsUndefined());
  // A wrong number of arguments raises an error, whereas an unknown extension quietly gives
  // undefined, or 0 from extension_exists.
  EXPECT_EQ(Error("extension_exists", {"a", "b"}), "extension_exists() - requires one argument to be passed in");
  EXPECT_EQ(Error("extension_get_option_value", {"a"}),
            "extension_get_option_value() - requires two arguments to be passed in");

  // The same queries for native libraries.
  EXPECT_STREQ(Extension_GetVersionText("cloud_saves"), "1.4.2");
  // A C string cannot carry the undefined value, so an unknown extension gives the word itself as
  // text.
  EXPECT_STREQ(Extension_GetVersionText("nothing"), "undefined");
  // The bool true reads as 1.0, but the text "480" reads as 0.0: a text option is not parsed into
  // a number.
  EXPECT_EQ(Extension_GetOptionReal("cloud_saves", "debug"), 1.0);
  EXPECT_EQ(Extension_GetOptionReal("cloud_saves", "appId"), 0.0);
  EXPECT_STREQ(Extension_GetOptionText("cloud_saves", "appId"), "480");
  CValue byName;
  Extension_GetOptionByName(&byName.v, "cloud_saves", "appId");
  EXPECT_STREQ(byName.Text(), "480");
}

TEST_F(MiscBuiltinsTest, SharedStubs) {
  CValue result;
  // Called directly with null instances, no arguments and a count of 0, so the stubs may touch
  // nothing but the result.
  Builtin_StubMinusOne(&result.v, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(result.Real(), -1);
  Builtin_StubZero(&result.v, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(result.Real(), 0);
}

}  // namespace

}  // namespace misc_builtins_test
