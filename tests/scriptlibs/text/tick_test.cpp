// The per-frame tick in whole headless frames on the virtual clock: start-up
// hangs it on a time source, the frame's update phase runs it, the frame's
// draw phase draws the test's elements, and the caches are read after each
// frame. The counter, the pause flags, the element ageing, the name scans,
// the freed pages' buffers and the work a frame does for n entries.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/VertexBuffer.h"
#include "engine/platform/Clock.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/TimeSource.h"
#include "engine/value/GC.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace tick_test {

bool g_paused = false;
void OsIsPaused(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(result, g_paused); }

// weak_ref_alive calls, counted before the real body runs.
int g_aliveCalls = 0;
NativeFunction g_realAlive = nullptr;
void CountingAlive(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  ++g_aliveCalls;
  g_realAlive(result, self, other, argc, args);
}

// The draw phase of every frame.
std::function<void()> g_draw;

RValue* NoSubmit(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

namespace {

class TickTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    TextLibHooks& h = TextLib_Hooks;
    for (ScriptFunction* entry :
         {&h.fontDirectory, &h.generatorState, &h.glyphDataInitialize, &h.fontDataMap, &h.bufferA, &h.bufferB,
          &h.animProperties, &h.effectsMapsInitialize, &h.krutidevLookup, &h.krutidevMatraLookup, &h.animReset,
          &h.fontAddAllFromProject, &h.fontData, &h.assetIsKrutidev, &h.glyphData})
      if (*entry == nullptr) *entry = &NoOpScript;
    TextLib_Register();  // fills the tick's entry with the tick
    Swap("os_is_paused", &OsIsPaused);
    g_paused = false;
    g_draw = nullptr;
    savedRun_ = Run_Hooks;
    Run_Hooks = RunHooks{};
    Run_Hooks.timeSources = [] { Dispatch_TimeSources(Frame_Timing.stepTime); };
    Run_Hooks.drawRoom = [] {
      if (g_draw) g_draw();
    };
    GameClock_SetFPS(GameClock_Main(), 60.0);
    Display_Timing.vsyncAbandoned = true;
    Run(qxl_Script___quill_initialize);
    log_.Clear();
  }
  void TearDown() override {
    g_draw = nullptr;
    Run_Hooks = savedRun_;
    Frame_QuitAfter = 0;
    Display_Timing = DisplayTimingSettings();
    GameClock_SetFPS(GameClock_Main(), 0.0);
    Frame_Timing = FrameTiming();
    Window_ProcessMessages();
    Runner_Running = false;
    Runner_QuitSeen = false;
    ElementTest::TearDown();
  }

  // n whole frames, as a run with ENGINE_FRAMES=n has them.
  static void Frames(int n) {
    Frame_ResetTiming();
    Frame_QuitAfter = uint64_t(n);
    Runner_Running = true;
    for (int guard = 0; Runner_Running && guard < n + 2; ++guard) {
      MainLoop_RunFrame();
      Window_ProcessMessages();
    }
    ASSERT_FALSE(Runner_Running) << "the run ended after its frames";
    Runner_QuitSeen = false;
  }
  static double Frame() { return Member(State(), "__frames").Real(); }

  static CVarRef TickStatic(const char* name) {
    return CVarRef(Function_GetStaticStruct(qxl_id___quill_tick.id), Variable_FindId(name));
  }

  // An element of the text, its model built and its drawing reduced to the
  // stamp of the frame (no shader, no submission).
  CValue Drawable(const char* text) const {
    const CValue element = Keep(Quill(text));
    const CValue model = Call(element, "__get_model", {CValue(true)});
    Set(model, "__uses_standard_font", false);
    Set(model, "__uses_msdf_font", false);
    Set(model, "__submit", CValue::Method(&NoSubmit, nullptr));
    return element;
  }
  static void Draw(const CValue& element) { Call(element, "draw", {CValue(0), CValue(0)}); }
  static bool Cached(const CValue& element) { return Occurrences(CacheMember("__ecache_array"), element) == 1; }
  static bool Named(const char* name) {
    const CValue names = CacheMember("__ecache_name_array");
    for (int32_t i = 0; i < Length(names); ++i)
      if (Text(names[i]) == name) return true;
    return false;
  }

  RunHooks savedRun_{};
  CVirtualClock clock_{1000000};
  CClockOverride override_{&clock_};
};

TEST_F(TickTest, EmptyCachesOnlyMoveTheCounter) {
  const double start = Frame();
  Frames(3);
  EXPECT_EQ(Frame(), start + 3) << "one tick a frame, from the update phase";
  for (const char* cursor : {"_ecache_list_index", "_ecache_name_index", "_mcache_name_index", "_vbuff_index"})
    EXPECT_EQ(TickStatic(cursor).Real(), 0) << cursor;
  for (const char* list : {"__ecache_array", "__ecache_name_array", "__mcache_name_array", "__gc_vbuff_refs"})
    EXPECT_EQ(Length(CacheMember(list)), 0) << list;
  EXPECT_EQ(Log(), "");
}

TEST_F(TickTest, ElementsLeaveElevenFramesAfterTheirLastDraw) {
  ASSERT_EQ(Frame(), 0);
  const CValue every = Drawable("every frame");
  const CValue once = Drawable("drawn once");
  // No model ever, so no draw stamps it: it ages from its construction.
  const CValue empty = Keep(Quill(""));
  g_draw = [&] {
    Draw(every);
    Draw(empty);
    if (Frame() == 1) Draw(once);
  };
  for (int frame = 1; frame <= 14; ++frame) {
    SCOPED_TRACE(frame);
    Frames(1);
    ASSERT_EQ(Frame(), frame);
    EXPECT_TRUE(Cached(every));
    EXPECT_EQ(Cached(empty), frame < 11) << "constructed at 0";
    EXPECT_EQ(Cached(once), frame < 12) << "drawn at 1";
  }
  EXPECT_EQ(Get(once, "__last_drawn").Real(), 1);
  EXPECT_FALSE(Get(once, "__flushed").Bool()) << "taken out, not flushed";
  // Its entry went with it, and the name at the name scan, though the element lives.
  EXPECT_TRUE(Registered("drawn once:default").IsUndefined());
  EXPECT_FALSE(Named("drawn once:default"));
  EXPECT_FALSE(Named(":default"));
  EXPECT_TRUE(Named("every frame:default"));
  const CValue again = Quill("drawn once");
  EXPECT_NE(again.Obj(), once.Obj());
  EXPECT_EQ(Registered("drawn once:default").Obj(), again.Obj());
  EXPECT_EQ(Log(), "") << "no collision warning";
}

TEST_F(TickTest, EachScanExaminesMaxOfThreeAndTheRootOfItsLength) {
  g_realAlive = Original("weak_ref_alive");
  Swap("weak_ref_alive", &CountingAlive);
  const CValue alive = Keep(CValue::NewStruct());
  struct Case {
    int32_t n;
    int32_t perTick;
  };
  // With 2 entries one of them is examined twice.
  const Case cases[] = {{0, 0}, {2, 3}, {3, 3}, {10, 4}, {100, 10}, {101, 11}, {1000, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    for (const char* list :
         {"__ecache_array", "__ecache_name_array", "__mcache_name_array", "__gc_vbuff_refs", "__gc_vbuff_ids"})
      CallBuiltin("array_resize", {CacheMember(list), CValue(0)});
    for (const char* cursor : {"_ecache_list_index", "_ecache_name_index", "_mcache_name_index", "_vbuff_index"})
      TickStatic(cursor) = 0;
    for (int32_t i = 0; i < c.n; ++i) {
      const CValue name(("k" + std::to_string(i)).c_str());
      CValue element = CValue::NewStruct();
      Set(element, "__last_drawn", 1e9);
      Set(element, "__cache_name", name);
      CallBuiltin("array_push", {CacheMember("__ecache_array"), element});
      for (const char* prefix : {"__ecache", "__mcache"}) {
        CallBuiltin("array_push", {CacheMember((std::string(prefix) + "_name_array").c_str()), name});
        CallBuiltin("variable_struct_set", {CacheMember((std::string(prefix) + "_dict").c_str()), name,
                                            CallBuiltin("weak_ref_create", {alive})});
      }
      CallBuiltin("array_push", {CacheMember("__gc_vbuff_refs"), CallBuiltin("weak_ref_create", {alive})});
      CallBuiltin("array_push", {CacheMember("__gc_vbuff_ids"), CValue(-1)});
    }
    g_aliveCalls = 0;
    Frames(1);
    // The names, the model names and the buffers each test one weak reference an entry.
    EXPECT_EQ(g_aliveCalls, 3 * c.perTick);
    const int32_t cursor = c.n == 0 ? 0 : (c.n - c.perTick % c.n) % c.n;
    for (const char* name : {"_ecache_list_index", "_ecache_name_index", "_mcache_name_index", "_vbuff_index"})
      EXPECT_EQ(TickStatic(name).Real(), cursor) << name;
    for (const char* list : {"__ecache_array", "__ecache_name_array", "__mcache_name_array", "__gc_vbuff_ids"})
      EXPECT_EQ(Length(CacheMember(list)), c.n) << list;
  }
}

TEST_F(TickTest, ANameGoesWhenItsScanReachesItResumingWhereItStopped) {
  const CValue alive = Keep(CValue::NewStruct());
  const CValue names = CacheMember("__ecache_name_array");
  const CValue dict = CacheMember("__ecache_dict");
  // 20 names, 5 a tick from the end backwards: index 12 is reached at the
  // second tick. Its entry is gone (the element scan took it), the others live.
  for (int32_t i = 0; i < 20; ++i) {
    const CValue name(("n" + std::to_string(i)).c_str());
    CallBuiltin("array_push", {names, name});
    if (i != 12) CallBuiltin("variable_struct_set", {dict, name, CallBuiltin("weak_ref_create", {alive})});
  }
  Frames(1);
  EXPECT_EQ(Length(names), 20);
  EXPECT_TRUE(Named("n12"));
  EXPECT_EQ(TickStatic("_ecache_name_index").Real(), 15);
  Frames(1);
  EXPECT_EQ(Length(names), 19);
  EXPECT_FALSE(Named("n12"));
  EXPECT_TRUE(Named("n11"));
  EXPECT_TRUE(Named("n13"));
  // The next pass examines every name once more and takes nothing.
  Frames(4);
  EXPECT_EQ(Length(names), 19);
}

TEST_F(TickTest, TheFirstTickAndEachPauseChangeReArmTheUploads) {
  const char* const flags[] = {"__standard_anim_desync", "__standard_anim_desync_to_default", "__msdf_anim_desync",
                               "__msdf_anim_desync_to_default"};
  const auto armed = [&] {
    int n = 0;
    for (const char* flag : flags) n += Member(State(), flag).Bool();
    return n;
  };
  const auto disarm = [&] {
    for (const char* flag : flags) Set(State(), flag, false);
  };
  disarm();  // start-up's animation reset raised them
  Frames(1);
  EXPECT_EQ(armed(), 4) << "the first tick, with no change";
  struct Step {
    bool paused;
    int armed;
  };
  const Step steps[] = {{false, 0}, {false, 0}, {true, 4}, {true, 0}, {false, 4}};
  for (const Step& s : steps) {
    disarm();
    g_paused = s.paused;
    Frames(1);
    EXPECT_EQ(armed(), s.armed) << s.paused;
  }
}

TEST_F(TickTest, AFreedPagesBuffersGoWithinOnePassBothListsTogether) {
  // Live entries ahead, so that a pass takes several frames.
  const CValue alive = Keep(CValue::NewStruct());
  constexpr int32_t kLive = 30;
  for (int32_t i = 0; i < kLive; ++i) {
    CallBuiltin("array_push", {CacheMember("__gc_vbuff_refs"), CallBuiltin("weak_ref_create", {alive})});
    CallBuiltin("array_push", {CacheMember("__gc_vbuff_ids"), CValue(-1)});
  }
  const CValue ids = CacheMember("__gc_vbuff_ids");
  {
    const CValue element = Quill("first page[/page]second page");
    Call(element, "__get_model", {CValue(true)});
  }
  std::vector<int32_t> freed;
  for (int32_t i = kLive; i < Length(ids); ++i) freed.push_back(ids[i].Int());
  ASSERT_EQ(freed.size(), 2u) << "a buffer for each page";
  // Held by the test: the generator's last element is this one, and its
  // model's buffers stay.
  const CValue kept = Keep(Quill("another text"));
  Call(kept, "__get_model", {CValue(true)});
  const int32_t total = Length(ids);

  Frames(11);
  ASSERT_EQ(Length(CacheMember("__ecache_array")), 0) << "neither was drawn";
  EXPECT_EQ(Length(ids), total) << "nothing freed yet";
  GC_Collect(-1);

  const int32_t left = total - int32_t(freed.size());
  const int32_t perTick = std::max(3, int32_t(std::ceil(std::sqrt(double(left)))));
  const int32_t pass = (total + perTick - 1) / perTick;
  for (int frame = 0; frame < pass; ++frame) {
    Frames(1);
    EXPECT_EQ(Length(CacheMember("__gc_vbuff_refs")), Length(ids));
  }
  EXPECT_EQ(Length(ids), left);
  for (int32_t id : freed) EXPECT_EQ(VertexBuffer_Get(id), nullptr) << id;
}

}  // namespace

}  // namespace tick_test
