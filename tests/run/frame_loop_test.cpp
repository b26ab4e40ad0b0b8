// The frame loop: the game clock, the wait, the order of the update groups
// (watched through recording hooks), the room transition, the deferred
// deletions and the frame lock.
#include <string>
#include <thread>
#include <vector>

#include "engine/data/BufferTable.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/Lock.h"
#include "engine/run/DeferredDelete.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/GamepadJoystick.h"
#include "engine/run/Runner.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"

namespace frame_loop_test {

namespace {

// Runs the frame loop with hooks that only write their names to this log, so the order of a whole
// frame can be compared as one string. A virtual clock replaces real time, which makes ticks,
// waits and deletion budgets exact to the microsecond. The fixture swaps the global hook tables
// and sets the running flag, the pending room and the frame timing before each test, and resets
// them afterwards. Tests then replace single hooks to force a room change, an exception or a
// physics world and watch what drops out of the log.
std::string g_log;
// The blank after each name is part of the expected strings, which is why they end in one.
void Note(const std::string& s) { g_log += s + " "; }

// Every update and step hook records its name; L marks a list point.
RunHooks RecordingHooks() {
  RunHooks h{};
  // Answering false keeps the timeline group out of the default order. The path flag is left as
  // the caller set it.
  h.saveAndAnimate = [](bool*, bool* anyTimeline) {
    Note("animate");
    *anyTimeline = false;
  };
  h.layersAnimate = [] { Note("layers"); };
  h.sequenceEvent = [](int32_t, int32_t n) { Note("seq" + std::to_string(n)); };
  h.step = [](int32_t kind) { Note("step" + std::to_string(kind)); };
  h.networkEvents = [] { Note("net"); };
  h.timelineMoments = [] { Note("timeline"); };
  h.timeSources = [] { Note("time"); };
  h.alarms = [] { Note("alarm"); };
  h.keyboardEvents = [] { Note("keys"); };
  h.joystickEvents = [] { Note("joy"); };
  h.mouseEvents = [] { Note("mouse"); };
  h.effectsStep = [] { Note("fx"); };
  h.sequenceEvaluate = [] { Note("seqeval"); };
  h.sequenceSpriteEvents = [] { Note("seqsprite"); };
  h.moveInstances = [] { Note("move"); };
  // This table sets no roomHasPhysicsWorld, so the default order shows the move and collision
  // entries and not this one.
  h.physicsWorldUpdate = [](double, bool) { Note("physics"); };
  h.otherEvents = [] { Note("other"); };
  h.asyncEvents = [] { Note("async"); };
  h.collisionEvents = [] { Note("collision"); };
  h.particlesUpdate = [] { Note("particles"); };
  h.updateActiveLists = [] { Note("L"); };
  h.ioUpdate = [] { Note("io"); };
  h.textureLoadPending = [] { Note("textures"); };
  h.roomRemoveMarked = [] { Note("remove"); };
  h.drawRoom = [] { Note("draw"); };
  h.collect = [] { Note("gc"); };
  return h;
}

class FrameLoopTest : public ::testing::Test {
 protected:
  // A room request left pending by an earlier test would end the step early, so it is cleared
  // along with the log. The frame timing is reset once the clock has its rate.
  void SetUp() override {
    saved_ = Run_Hooks;
    savedRoom_ = Room_Hooks;
    Run_Hooks = RecordingHooks();
    g_log.clear();
    Run_NewRoom = ROOM_NONE;
    Runner_Running = true;
    GameClock_SetFPS(GameClock_Main(), 60.0);
    Frame_ResetTiming();
  }
  void TearDown() override {
    Run_Hooks = saved_;
    Room_Hooks = savedRoom_;
    Run_NewRoom = ROOM_NONE;
    Runner_Running = false;
    Runner_DrawEnabled = true;
    Frame_QuitAfter = 0;
    Display_Timing = DisplayTimingSettings();
    GameClock_SetFPS(GameClock_Main(), 0.0);
    Frame_Timing = FrameTiming();
    // Taking a posted quit sets Runner_QuitSeen, so the two flags are cleared only after the
    // messages are processed; the other way round the quit would leak into the next test.
    Window_ProcessMessages();  // takes a quit a test may have posted
    Runner_Running = false;
    Runner_QuitSeen = false;
  }

  RunHooks saved_{};
  RoomHooks savedRoom_{};
  CVirtualClock clock_{1000000};
  // Declared after clock_, so it is destroyed first and the override never outlasts the clock it
  // points to.
  CClockOverride override_{&clock_};
};

// The numbers are the step kinds: 1 is the begin step, 0 the normal one and 2 the end step. Each
// step follows the sequence event of the same number. Timeline and physics are absent because the
// recording hooks ask for neither.
const char* const kFullUpdate =
    "animate layers seq1 step1 L net L time L alarm L keys L joy L mouse L fx seqeval seq0 step0 L seqsprite move L "
    "other L async L collision L seq2 step2 L particles ";

TEST_F(FrameLoopTest, UpdateGroupsRunInOrderWithListPoints) {
  DoAStep();
  EXPECT_EQ(g_log, std::string("io ") + kFullUpdate + "textures remove draw L L gc ");
}

TEST_F(FrameLoopTest, RoomChangeInBeginStepEndsTheStep) {
  Run_Hooks.step = [](int32_t kind) {
    Note("step" + std::to_string(kind));
    if (kind == 1) Run_NewRoom = 4;
  };
  DoAStep();
  // The list point after the begin step still runs, then the rest of the update, the drawing and
  // the collection are skipped, so no later event runs with the room change pending.
  EXPECT_EQ(g_log, "io animate layers seq1 step1 L ");
}

TEST_F(FrameLoopTest, TimelineAndCollisionGroupsDependOnTheWorld) {
  // With a timeline reported, its group appears between the network and time source groups and
  // brings its own list point.
  Run_Hooks.saveAndAnimate = [](bool*, bool* anyTimeline) { *anyTimeline = true; };
  Frame_Update();
  EXPECT_NE(g_log.find("net L timeline L time"), std::string::npos) << g_log;

  g_log.clear();
  // A physics world takes the place of the move entry and also removes the collision group with
  // its list point, so "async L" is followed directly by the end step.
  Run_Hooks.roomHasPhysicsWorld = [] { return true; };
  Frame_Update();
  EXPECT_NE(g_log.find("seqsprite physics L other L async L seq2"), std::string::npos) << g_log;
  EXPECT_EQ(g_log.find("collision"), std::string::npos);
  EXPECT_EQ(g_log.find("move"), std::string::npos);
}

TEST_F(FrameLoopTest, DrawingDisabledSkipsTheRoomDrawOnly) {
  Runner_DrawEnabled = false;
  DoAStep_Draw();
  // Pending textures and marked removals are still handled without drawing, so neither piles up
  // while the game has drawing switched off.
  EXPECT_EQ(g_log, "textures remove L ");
  // Another window is active: a game that freezes then only reads input.
  Run_Hooks.windowHasFocus = [] { return false; };
  g_log.clear();
  GameOptions_Settings.freezeWhenInactive = true;
  DoAStep();
  GameOptions_Settings.freezeWhenInactive = false;
  EXPECT_EQ(g_log, "io ");
  g_log.clear();
  // The window still has no focus here. That the update runs shows the option is what freezes the
  // game, not the missing focus alone.
  DoAStep();
  EXPECT_NE(g_log.find("step0"), std::string::npos);
}

TEST_F(FrameLoopTest, AReplacementStepTakesTheStepsPlace) {
  // Static, because the lambda captures nothing and can still write to it.
  static void* seen = nullptr;
  DoAStep_SetHook([](void* context) {
    seen = context;
    Note("replacement");
    DoAStep_IO();
  });
  DoAStep();
  // TearDown does not take the replacement out, so it has to go here or every later test would run
  // it in place of the step.
  DoAStep_SetHook(nullptr);
  EXPECT_EQ(g_log, "replacement io ");
  EXPECT_EQ(seen, DoAStep_GetContext());
}

TEST_F(FrameLoopTest, PauseEventBookkeeping) {
  CConsoleCapture capture;
  Runner_PauseEventRegistered = true;
  DoAStep_IO();
  DoAStep_IO();
  DoAStep_IO();
  // The registration lasts one frame: the first call announces it, the second withdraws it and the
  // third has nothing to say.
  EXPECT_EQ(capture.Text(), "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(FrameLoopTest, GameClock) {
  GameClock* clock = GameClock_Main();
  GameClock_SetFPS(clock, 60.0);
  GameClock_Tick(clock);
  // 1000000 / 60 is cut to 16666. The rate still reads exactly 60 because it comes from the
  // setting and not from the cut delta.
  EXPECT_EQ(clock->lastDelta.load(), 16666);
  EXPECT_DOUBLE_EQ(GameClock_GetFPS(clock), 60.0);
  clock->paused.store(true);
  GameClock_Tick(clock);
  // A paused clock adds nothing, so the total stays at the one tick made before.
  EXPECT_EQ(clock->accumulated.load(), 16666);

  // Without a setting the clock follows real time.
  GameClock_SetFPS(clock, 0.0);
  EXPECT_DOUBLE_EQ(GameClock_GetFPS(clock), 30.0);
  // This tick fixes the point the next delta is measured from. After the sleep the second tick
  // finds 20000 us, and 1000000 / 20000 gives 50. Before any measurement the rate reads as 30.
  GameClock_Tick(clock);
  Platform_ClockSleep(20000);
  GameClock_Tick(clock);
  EXPECT_EQ(clock->lastDelta.load(), 20000);
  EXPECT_DOUBLE_EQ(GameClock_GetFPS(clock), 50.0);
}

TEST_F(FrameLoopTest, TheWait) {
  // One call of Frame_ComputeWait: the wanted rate, the time already spent in us, the display
  // settings, then the expected wait in us and the number of refreshes per frame.
  struct Case {
    const char* what;
    double fps;
    int64_t elapsed;
    float refresh;
    bool vsync;
    bool abandoned;
    int32_t method;
    int64_t wait;
    int32_t interval;
  };
  // Vsync paces the frame if the refresh rate is close to a whole multiple of the game rate: 60 /
  // 30 gives interval 2 and 60 / 59 counts as 1, both with no wait. 144 / 60 = 2.4 fits no
  // multiple, so the full 16666 us are slept. With vsync abandoned the rest of the frame is slept:
  // 16666 - 6666 = 10000, zero when late, and 4000000 at 0.25 fps is capped at 1000000.
  const Case cases[] = {
      {"60 on 60 Hz", 60, 0, 60.0f, true, false, 1, 0, 1},
      {"30 on 60 Hz", 30, 0, 60.0f, true, false, 1, 0, 2},
      {"60 on 144 Hz sleeps", 60, 0, 144.0f, true, false, 1, 16666, 1},
      {"59 on 60 Hz (ratio near 1)", 59, 0, 60.0f, true, false, 1, 0, 1},
      {"no vsync wanted", 60, 6000, 60.0f, false, false, 1, 0, 1},
      {"late frame", 60, 50000, 60.0f, true, true, 1, 0, 1},
      {"partly spent", 60, 6666, 60.0f, true, true, 1, 10000, 1},
      {"never over a second", 0.25, 0, 60.0f, true, true, 1, 1000000, 1},
      {"fps 0 never waits", 0, 0, 60.0f, true, true, 1, 0, 1},
      {"sleep method", 60, 0, 60.0f, true, false, 0, 16666, 1},
  };
  for (const Case& c : cases) {
    DisplayTimingSettings s;
    s.refreshRate = c.refresh;
    s.vsyncWanted = c.vsync;
    s.vsyncAbandoned = c.abandoned;
    s.timingMethod = c.method;
    const FrameWait w = Frame_ComputeWait(c.fps, c.elapsed, s);
    EXPECT_EQ(w.wait, c.wait) << c.what;
    EXPECT_EQ(w.presentInterval, c.interval) << c.what;
  }
}

// N frames at 60 fps on the virtual clock, as a transcript of what each
// frame saw.
std::string RunFrames(int n) {
  std::string transcript;
  GameClock_SetFPS(GameClock_Main(), 60.0);
  Frame_ResetTiming();
  // Makes the pacer sleep out each frame. Waiting on vsync would give a wait of 0, and the virtual
  // clock, which moves only by sleeping, would stand still.
  Display_Timing.vsyncAbandoned = true;
  for (int i = 0; i < n; ++i) {
    const int32_t fps = MainLoop_RunFrame();
    transcript += std::to_string(fps) + "/" + std::to_string(GameClock_Main()->lastDelta.load()) + "/" +
                  std::to_string(Frame_Timing.stepTime) + " ";
  }
  return transcript;
}

TEST_F(FrameLoopTest, ThePacerDoesNotCountTheProfilersOverhead) {
  const RunHooks saved = Run_Hooks;
  EXPECT_EQ(Frame_ElapsedForPacing(10000, 4000), 6000);
  Run_Hooks.profilerOverhead = [] { return int64_t(1500); };
  // The span is 10000 - 4000 = 6000 us, and the 1500 us the profiler reports come off it, leaving
  // 4500.
  EXPECT_EQ(Frame_ElapsedForPacing(10000, 4000), 4500);
  Run_Hooks = saved;
}

TEST_F(FrameLoopTest, HeadlessFramesTickEvenlyAndRepeat) {
  // Empty hooks cost no virtual time, so the whole length of a frame comes from the wait: five
  // frames move the clock by exactly 5 * 16666 us.
  Run_Hooks = RunHooks{};
  const int64_t start = Platform_ClockNow();
  const std::string first = RunFrames(5);
  EXPECT_EQ(first, "60/16666/16666 60/16666/16666 60/16666/16666 60/16666/16666 60/16666/16666 ");
  EXPECT_EQ(Platform_ClockNow() - start, 5 * 16666);
  EXPECT_EQ(Frame_Timing.framesRun, 5u);
  // The clock now starts at a later time, so an equal transcript shows that no absolute time gets
  // into the results.
  EXPECT_EQ(RunFrames(5), first);
}

TEST_F(FrameLoopTest, QuitAfterNFramesThatRanAStep) {
  Run_Hooks = RunHooks{};
  Frame_QuitAfter = 3;
  int frames = 0;
  // The limit of 10 only keeps a failing test from looping forever. The quit is posted as a
  // message, so the loop has to process messages to see it.
  while (Runner_Running && frames < 10) {
    MainLoop_RunFrame();
    ++frames;
    Window_ProcessMessages();
  }
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(Runner_QuitSeen);
}

TEST_F(FrameLoopTest, ProcessTransition) {
  Run_Hooks.roomSwitch = [](int32_t room) {
    Note("switch" + std::to_string(room));
    // The hook itself takes the request off, so the room is not still pending when the case is
    // over.
    Run_NewRoom = ROOM_NONE;
  };
  Run_Hooks.roomEnd = [](bool gameEnd) { Note(gameEnd ? "end-game" : "end"); };
  Run_Hooks.roomStart = [](int32_t room, bool gameStart) {
    Note("start" + std::to_string(room) + (gameStart ? "-game" : ""));
  };
  Room_Hooks.roomOrderFirst = [] { return 7; };
  struct Case {
    int32_t newRoom;
    bool ended;
    bool running;
    const char* log;
  };
  // Ending and aborting stop the runner and answer true without calling the room end hook here. A
  // restart ends the old game, starts the first room of the order, 7, as a new game and answers
  // false because the game goes on. A plain room number only goes to the switch hook.
  const Case cases[] = {
      {ROOM_NONE, false, true, ""},       {ROOM_END_GAME, true, false, ""},
      {ROOM_ABORT_GAME, true, false, ""}, {ROOM_RESTART_GAME, false, true, "end-game start7-game "},
      {3, false, true, "switch3 "},
  };
  CConsoleCapture quiet;
  for (const Case& c : cases) {
    g_log.clear();
    Runner_Running = true;
    Run_NewRoom = c.newRoom;
    EXPECT_EQ(Room_ProcessTransition(), c.ended) << c.newRoom;
    EXPECT_EQ(Runner_Running, c.running) << c.newRoom;
    EXPECT_EQ(g_log, c.log) << c.newRoom;
  }
}

TEST_F(FrameLoopTest, ARestartedGameDecidesAnewWhetherItUsesJoystickEvents) {
  static int asked = 0;
  // A static keeps its value if the test is run again in the same process, so it is zeroed by
  // hand.
  asked = 0;
  const JoystickHooks saved = Joystick_Hooks;
  Joystick_Hooks.listCount = [](int32_t, int32_t) {
    ++asked;
    return 0;
  };
  Joystick_Reset();
  Dispatch_JoystickEvents();
  // How many queries one decision takes is left open. The test measures it and expects exactly as
  // many again after the restart.
  const int once = asked;
  EXPECT_GT(once, 0);
  Dispatch_JoystickEvents();
  EXPECT_EQ(asked, once) << "decided once per game";
  CConsoleCapture quiet;
  Runner_Running = true;
  Run_NewRoom = ROOM_RESTART_GAME;
  Room_ProcessTransition();
  Dispatch_JoystickEvents();
  EXPECT_EQ(asked, 2 * once);
  // Drops the decision made through the counting hook before the real hooks return, so later tests
  // decide for themselves.
  Joystick_Reset();
  Joystick_Hooks = saved;
}

TEST_F(FrameLoopTest, EndingTheGameInAFrameLeavesTheLock) {
  Run_Hooks.step = [](int32_t kind) {
    if (kind == 2) Run_NewRoom = ROOM_END_GAME;
  };
  // The frame still answers its rate although the end step ended the game inside it.
  EXPECT_EQ(MainLoop_RunFrame(), 60);
  EXPECT_FALSE(Runner_Running);
  bool free = false;
  // The try must come from another thread, since a lock this thread still held might let the same
  // thread in again.
  std::thread([&] {
    free = Buffer_FrameMutex().TryEnter();
    if (free) Buffer_FrameMutex().Leave();
  }).join();
  EXPECT_TRUE(free);
}

TEST_F(FrameLoopTest, AnExceptionInTheStepLeavesTheLock) {
  Run_Hooks.step = [](int32_t) { throw std::runtime_error("boom"); };
  // The exception leaves the frame from inside the begin step, so the lock has to be given up by
  // the unwinding and not by a call at the frame's end.
  EXPECT_THROW(MainLoop_RunFrame(), std::runtime_error);
  bool free = false;
  std::thread([&] {
    free = Buffer_FrameMutex().TryEnter();
    if (free) Buffer_FrameMutex().Leave();
  }).join();
  EXPECT_TRUE(free);
}

// An object whose deletion takes 10 us of virtual time.
class SlowObject : public ZqrObjectBase {
 public:
  explicit SlowObject(int* deleted) : ZqrObjectBase(0, 0), m_deleted(deleted) {}
  ~SlowObject() override {
    Platform_ClockSleep(10);
    ++*m_deleted;
  }

 private:
  // The counter belongs to the test and must outlive every object that is still queued.
  int* m_deleted;
};

TEST_F(FrameLoopTest, DeferredDeletesCheckTheBudgetEveryEighth) {
  int deleted = 0;
  // Spreads the objects over lists 0, 1 and 2, so the budget is seen to hold across lists and not
  // for each one.
  for (int i = 0; i < 20; ++i) DeferredDelete_Push(i % 3, new SlowObject(&deleted));
  // Without a budget not even the first group of eight is begun.
  EXPECT_EQ(DeferredDelete_Run(0), 0);
  EXPECT_EQ(deleted, 0);
  // 25 us are spent after three deletions, but the clock is read at the eighth.
  EXPECT_EQ(DeferredDelete_Run(25), 0);
  // Eight deletions cost 80 us against a budget of 25. The overrun is answered as 0, not as a
  // negative rest.
  EXPECT_EQ(deleted, 8);
  EXPECT_EQ(DeferredDelete_Count(), 12);
  // Enough budget: the rest go and what is left is answered.
  EXPECT_EQ(DeferredDelete_Run(1000), 1000 - 120);
  // The other twelve took 12 * 10 = 120 us, which is what the answer lacks of 1000.
  EXPECT_EQ(deleted, 20);
  EXPECT_EQ(DeferredDelete_Count(), 0);
}

// A plain struct the collector frees waits, released, on its kind's list:
// the next new struct may reuse it, and a frame wait with time to spare
// deletes it.
TEST_F(FrameLoopTest, TheFrameWaitDeletesTheStructsTheCollectorReleased) {
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  const bool automatic = GC_IsAutomatic();
  GC_SetAutomatic(true);
  // Empties the lists with an ample budget first, so what is counted later was released by this
  // test's collection.
  DeferredDelete_Run(1000000);
  ASSERT_EQ(DeferredDelete_Count(), 0);
  for (int i = 0; i < 3; ++i) {
    ZqrObjectBase* loose = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitPlainObject(loose);
    // Nothing holds the struct once the loop moves on, so the collector finds it unreachable.
    loose->SetVariableReal(0, i, RVALUE_FLAG_ALL_PROPERTIES);
  }
  // Names the highest generation, so the structs are found whichever generation they are in.
  GC_Collect(GC_GENERATIONS - 1);
  const int32_t released = ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT);
  // Other loose structs may be released in the same pass, so three is only the lower bound and the
  // later check compares with the real number.
  EXPECT_GE(released, 3);
  EXPECT_EQ(DeferredDelete_Count(), released) << "the free lists are the deferred-deletion lists";
  EXPECT_GT(DeferredDelete_Run(1000000), 0);
  EXPECT_EQ(DeferredDelete_Count(), 0);
  EXPECT_EQ(ZqrObjectBase_PooledCount(OBJECT_KIND_STRUCT), 0);
  GC_SetAutomatic(automatic);
}

}  // namespace

}  // namespace frame_loop_test
