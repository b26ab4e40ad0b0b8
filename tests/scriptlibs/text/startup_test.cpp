// Library start-up and the system file's initialiser: the announcement, the
// tick's time source, the creators in their order (the library's own among
// the hook entries), the guard against re-entry and repetition, the
// unsupported-engine path, and the seam's empty entries.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/TimeSource.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/GCHolders.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace startup_test {

// "<entry> <made>": which of the library's own creators had run when the
// entry was called (S state, C colours, E events map).
std::vector<std::string> g_calls;
// Called by each recorder after it has logged its entry, so a test can act in the middle of
// start-up. Empty means nothing extra happens. The tests' lambdas may capture locals by reference,
// so it must not outlive the test that set it.
std::function<void(TextLibHook)> g_onCall;

// Looks into the script's static struct instead of calling the script, so asking whether something
// was made cannot itself make it. A script with no static struct yet counts as not having the
// name.
bool HasStatic(const NameBinding& script, const char* name) {
  ZqrObjectBase* statics = Function_GetStaticStruct(script.id);
  return statics != nullptr && statics->FindNamedVariable(name) != nullptr;
}

// The letters come in the fixed order S, C, E whatever order the creators ran in. The order shows
// only by comparing successive entries: "S" followed later by "SC" means the colours were made
// between those two calls.
std::string Made() {
  std::string made;
  if (HasStatic(qxl_id___quill_get_state, "_struct")) made += "S";
  if (HasStatic(qxl_id___quill_config_colours, "_colours")) made += "C";
  if (HasStatic(qxl_id___quill_get_typewriter_events_map, "_map")) made += "E";
  return made.empty() ? "-" : made;
}

// An entry is a plain function pointer with no room for user data, so the entry's identity is a
// template argument and each one gets its own function.
template <TextLibHook H>
RValue* Record(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  // Logged before g_onCall runs, so calls made from inside the callback come after this entry in
  // g_calls, and the letters show what existed on arrival.
  g_calls.push_back(std::string(TextLib_HookName(H)) + " " + Made());
  if (g_onCall) g_onCall(H);
  return result;
}

// Start-up itself calls the first eleven of these. The tick is reached through the time source,
// and the font walk through the system initialiser.
void FillWithRecorders() {
  TextLibHooks& h = TextLib_Hooks;
  h.fontDirectory = &Record<&TextLibHooks::fontDirectory>;
  h.generatorState = &Record<&TextLibHooks::generatorState>;
  h.glyphDataInitialize = &Record<&TextLibHooks::glyphDataInitialize>;
  h.fontDataMap = &Record<&TextLibHooks::fontDataMap>;
  h.bufferA = &Record<&TextLibHooks::bufferA>;
  h.bufferB = &Record<&TextLibHooks::bufferB>;
  h.animProperties = &Record<&TextLibHooks::animProperties>;
  h.effectsMapsInitialize = &Record<&TextLibHooks::effectsMapsInitialize>;
  h.krutidevLookup = &Record<&TextLibHooks::krutidevLookup>;
  h.krutidevMatraLookup = &Record<&TextLibHooks::krutidevMatraLookup>;
  h.animReset = &Record<&TextLibHooks::animReset>;
  h.tick = &Record<&TextLibHooks::tick>;
  h.fontAddAllFromProject = &Record<&TextLibHooks::fontAddAllFromProject>;
}

// time_source_create's arguments, recorded before the real body runs.
std::vector<CValue> g_createArgs;
NativeFunction g_realCreate = nullptr;
// Stands in for the builtin and then hands over to it, so a real time source is still made.
// g_realCreate has to be set before this is swapped in, or the last line would call a null
// pointer.
void RecordingCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  g_createArgs.assign(args, args + argc);
  g_realCreate(result, self, other, argc, args);
}
void FailingCreate(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Error_Raise("time sources are switched off"); }

// Tests compare this with the whole log, so equality also shows that start-up wrote nothing else.
const char* const kWelcome =
    "Quill: Welcome to Quill by its authors! This is version 1.0.0, 2023-03-13\n"
    "Quill: Verbose mode is off, set QUILL_VERBOSE to <true> to see more information\n";

// The recorders are plain functions and can only write to globals, so the fixture clears those
// around each test to keep one test's calls out of the next.
class StartupTest : public TextLibTest {
 protected:
  void SetUp() override {
    TextLibTest::SetUp();
    g_calls.clear();
    g_onCall = nullptr;
    g_createArgs.clear();
  }
  void TearDown() override {
    g_onCall = nullptr;
    // The recorded values are let go before the base fixture's own teardown runs.
    g_createArgs.clear();
    TextLibTest::TearDown();
  }
  static int Ticks() {
    int n = 0;
    // A prefix match, since the letters after the name vary. The space keeps a longer name that
    // starts the same from counting, and each comparison adds 0 or 1.
    for (const std::string& c : g_calls) n += c.rfind("__quill_tick ", 0) == 0;
    return n;
  }
};

namespace {

TEST_F(StartupTest, TheFirstCallAnnouncesStartsTheTickAndCreatesInOrder) {
  FillWithRecorders();
  g_realCreate = Original("time_source_create");
  Swap("time_source_create", &RecordingCreate);
  const int32_t sourcesBefore = TimeSource_Count();
  EXPECT_TRUE(Run(qxl_Script___quill_initialize).IsUndefined());

  EXPECT_EQ(Log(), kWelcome);
  // The letters place the library's own creators between the entries: the state after the first,
  // the colours between the font data map and buffer A, the events map between the effects maps
  // and the first Krutidev lookup. The tick is absent because no frame has been dispatched.
  const std::vector<std::string> expected = {
      "__quill_get_font_directory -",
      "__quill_get_generator_state S",
      "__quill_glyph_data_initialize S",
      "__quill_get_font_data_map S",
      "__quill_get_buffer_a SC",
      "__quill_get_buffer_b SC",
      "__quill_get_anim_properties SC",
      "__quill_effects_maps_initialize SC",
      "__quill_krutidev_lookup_map_initialize SCE",
      "__quill_krutidev_matra_lookup_map_initialize SCE",
      "quill_anim_reset SCE",
  };
  EXPECT_EQ(g_calls, expected);
  // The events map already holds the built-in events.
  const CValue events = Run(qxl_Script___quill_get_typewriter_events_map);
  EXPECT_EQ(CallBuiltin("ds_map_size", {events}).Real(), 5.0);

  // time_source_create(0, 1, 1, callback, [], -1), then started.
  ASSERT_EQ(g_createArgs.size(), 6u);
  EXPECT_EQ(g_createArgs[0].Real(), 0.0);
  EXPECT_EQ(g_createArgs[1].Real(), 1.0);
  EXPECT_EQ(g_createArgs[2].Real(), 1.0);
  EXPECT_STREQ(TypeOf(g_createArgs[3]), "function");
  EXPECT_EQ(g_createArgs[4].Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(g_createArgs[4].Length(), 0);
  EXPECT_EQ(g_createArgs[5].Real(), -1.0);
  EXPECT_EQ(TimeSource_Count(), sourcesBefore + 1);

  // A second call does nothing at all.
  Run(qxl_Script___quill_initialize);
  EXPECT_EQ(Log(), kWelcome);
  EXPECT_EQ(g_calls.size(), expected.size());
  EXPECT_EQ(TimeSource_Count(), sourcesBefore + 1);
}

TEST_F(StartupTest, ACreatorCallingBackFindsStartUpUnderWay) {
  FillWithRecorders();
  g_onCall = [](TextLibHook hook) {
    // The nested call comes from the second of eleven entries. If start-up were marked only on
    // finishing, each nested run would reach this entry again and recurse without end; a total of
    // eleven shows that the inner call returned at once.
    if (hook == &TextLibHooks::generatorState) Run(qxl_Script___quill_initialize);
  };
  Run(qxl_Script___quill_initialize);
  EXPECT_EQ(Log(), kWelcome);
  EXPECT_EQ(g_calls.size(), 11u);
}

TEST_F(StartupTest, TheTickRunsOnceEveryFrame) {
  FillWithRecorders();
  // Only the time source holds the callback: collections must not take it.
  GC_SetTorture(true);
  Run(qxl_Script___quill_initialize);
  // Starting the source does not run the callback by itself; the first tick waits for the first
  // dispatch.
  EXPECT_EQ(Ticks(), 0);
  for (int frame = 1; frame <= 3; ++frame) {
    GC_SafePoint();
    Dispatch_TimeSources(16667);
    EXPECT_EQ(Ticks(), frame);
  }
  // The fixture's TearDown does not reset this mode. The checks in the loop are EXPECTs, so a
  // failed one still gets here.
  GC_SetTorture(false);
}

TEST_F(StartupTest, AFailedTimeSourceIsAnUnsupportedEngineAndCreatesNothing) {
  FillWithRecorders();
  Swap("time_source_create", &FailingCreate);
  EXPECT_EQ(ErrorOf(qxl_Script___quill_initialize),
            "Quill:\nVersions earlier than Quorvane 2022 LTS are not supported\n ");
  const std::string log = Log();
  // Has to be an ASSERT: with a log shorter than the welcome text, the substr below would throw.
  ASSERT_EQ(log.rfind(kWelcome, 0), 0u) << log;
  const std::string rest = log.substr(std::string(kWelcome).size());
  EXPECT_EQ(rest.rfind("Quill: ", 0), 0u) << rest;
  EXPECT_NE(rest.find("time sources are switched off"), std::string::npos) << rest;
  EXPECT_NE(rest.find("\nQuill 1.0.0: Versions earlier than Quorvane 2022 LTS are not supported\n"), std::string::npos)
      << rest;
  EXPECT_TRUE(g_calls.empty());
  // Start-up counts as done: it is not tried again.
  EXPECT_EQ(ErrorOf(qxl_Script___quill_initialize), "(no error)");
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(StartupTest, TheSystemInitialiserStartsWalksTheFontsThenBindsItsNames) {
  FillWithRecorders();
  // Starts as true so that the check below also fails if the walk never happens and the callback
  // never overwrites it.
  bool boundDuringWalk = true;
  std::string logDuringWalk;
  g_onCall = [&](TextLibHook hook) {
    // Start-up's own entries come through this callback too, so all but the font walk are ignored.
    if (hook != &TextLibHooks::fontAddAllFromProject) return;
    boundDuringWalk = GlobalStruct->FindNamedVariable("__quill_initialize") != nullptr;
    logDuringWalk = log_.Text();
  };
  Run(qxl_GlobalScript___quill_system);
  EXPECT_EQ(g_calls.back(), "__quill_font_add_all_from_project SCE");
  EXPECT_EQ(logDuringWalk, kWelcome);
  EXPECT_FALSE(boundDuringWalk);

  const char* const names[] = {
      "__quill_initialize",
      "__quill_trace",
      "__quill_loud",
      "__quill_error",
      "__quill_get_font_directory",
      "__quill_get_font_data",
      "__quill_process_colour",
      "__quill_random",
      "__quill_array_find_index",
      "__quill_asset_is_krutidev",
      "__quill_buffer_read_unicode",
      "__quill_buffer_peek_unicode",
      "__quill_buffer_write_unicode",
      "__quill_image_speed_get",
      "__quill_matrix_inverse",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    RValue* cell = GlobalStruct->FindNamedVariable(name);
    ASSERT_NE(cell, nullptr);
    EXPECT_STREQ(TypeOf(CValue(*cell)), "function");
  }
  // A bound name calls its script.
  log_.Clear();
  CValue trace(*GlobalStruct->FindNamedVariable("__quill_trace"));
  CValue text("bound");
  RValue* args[] = {&text.v};
  CValue result;
  Method_Call(nullptr, nullptr, &result.v, 1, &trace.v, args);
  EXPECT_EQ(Log(), "Quill: bound\n");
}

TEST_F(StartupTest, EveryFileInitialiserBindsItsFunctions) {
  // An empty entry raises when called, so all are filled with a script that does nothing before
  // the initialisers run.
  FillHooks(&NoOpScript);
  for (int32_t i = 0; i < TextLib_FileInitialiserCount; ++i) Run(TextLib_FileInitialisers[i]);
  for (const char* name :
       {"__quill_get_state", "__quill_get_cache_state", "__quill_config_colours", "__quill_class_event", "__quill_tick",
        "quill_add_macro", "draw_text_quill", "draw_text_quill_ext", "quill_typists_add_event",
        "quill_external_sound_add", "quill_external_sound_remove", "quill_external_sound_exists", "quill_color_get",
        "quill_color_set", "quill_flush_everything", "__quill_class_typist", "quill_typist"}) {
    SCOPED_TRACE(name);
    RValue* cell = GlobalStruct->FindNamedVariable(name);
    ASSERT_NE(cell, nullptr);
    EXPECT_STREQ(TypeOf(CValue(*cell)), "function");
  }
}

TEST_F(StartupTest, AnEmptyEntryRaisesAndIsListedUntilFilled) {
  // The welcome is logged before the first entry is called, so it is there even though start-up
  // stops at that entry.
  EXPECT_EQ(ErrorOf(qxl_Script___quill_initialize), "__quill_get_font_directory is not available in this build");
  EXPECT_EQ(Log(), kWelcome);

  std::vector<std::string> listed;
  // Captures nothing, so that it converts to a plain function pointer; the vector travels through
  // the user argument instead.
  const auto collect = [](void* user, const char* name) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
  };
  EXPECT_EQ(TextLib_ListPlaceholders(collect, &listed), 16);
  EXPECT_EQ(listed.front(), "__quill_get_font_directory");
  EXPECT_EQ(listed.back(), "__quill_get_glyph_data");
  // A name bound to an entry reaches whatever fills it later.
  const CValue bound = TextLib_HookMethod(&TextLibHooks::tick);
  CValue result;
  EXPECT_EQ(MessageOf([&] { Method_Call(nullptr, nullptr, &result.v, 0, const_cast<RValue*>(&bound.v), nullptr); }),
            "__quill_tick is not available in this build");
  TextLib_Hooks.tick = &Record<&TextLibHooks::tick>;
  // A null callback only counts. Filling the tick takes the sixteen listed above down to fifteen.
  EXPECT_EQ(TextLib_ListPlaceholders(nullptr, nullptr), 15);
  // The same method value that raised above now reaches the recorder, so the entry is looked up at
  // each call and not copied when the method is made.
  Method_Call(nullptr, nullptr, &result.v, 0, const_cast<RValue*>(&bound.v), nullptr);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].rfind("__quill_tick", 0), 0u);

  // Registering fills every entry, the tick's with the tick: nothing of the
  // seam is listed any more.
  TextLib_Register();
  EXPECT_EQ(TextLib_Hooks.tick, &qxl_Script___quill_tick);
  EXPECT_EQ(TextLib_ListPlaceholders(nullptr, nullptr), 0);
  std::vector<std::string> engineWide;
  ScriptPlaceholders_List(collect, &engineWide);
  // The engine-wide list may name placeholders from elsewhere, so only the names collected earlier
  // are looked for, not an empty list.
  for (const std::string& name : listed)
    EXPECT_EQ(std::find(engineWide.begin(), engineWide.end(), name), engineWide.end()) << name;
}

}  // namespace

}  // namespace startup_test
