// The frame loop. Everything a frame does beyond this area goes through
// Run_Hooks, so the order of the groups is written once, here, and tests can
// watch it with fakes.
#include "engine/run/FrameLoop.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Async.h"
#include "engine/data/BufferTable.h"
#include "engine/data/HighScore.h"
#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/platform/Lock.h"
#include "engine/run/DeferredDelete.h"
#include "engine/run/GamepadJoystick.h"
#include "engine/run/JobManager.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/RunServices.h"
#include "engine/run/Runner.h"
#include "engine/script/Nursery.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"

// Drives the game one frame at a time: MainLoop_RunFrame ticks the clock, spends the spare time of
// the frame, then runs DoAStep under the frame lock and settles a requested room change. Work
// owned by other areas is reached through this table, where an empty entry is skipped, so most
// call sites test the pointer first. Run_NewRoom is the shared signal: once it leaves ROOM_NONE,
// the update, draw and collection phases stop early and Room_ProcessTransition acts on it at the
// end of the frame. Frame_Timing carries the measured times from one frame to the next.
RunHooks Run_Hooks = {};
DisplayTimingSettings Display_Timing;
FrameTiming Frame_Timing;
int32_t Run_NewRoom = ROOM_NONE;
bool Runner_Running = false;
bool Runner_QuitSeen = false;
bool Runner_WaitForDebugger = false;
bool Runner_DrawEnabled = true;
bool Runner_PauseEventRegistered = false;
uint64_t Frame_QuitAfter = 0;

namespace {

// Colours of the frame-time bars and the profiler marker of the frame wait.
constexpr uint32_t kFrameBar_Wait = 0xff804040u;
// The GUI's packed form puts blue above green and red, so 0xffff0000 shows as blue and the update
// bar's 0xff0000ff as red.
constexpr uint32_t kFrameBar_GC = 0xffff0000u;
constexpr uint32_t kFrameBar_IO = 0xff00ff00u;
constexpr uint32_t kFrameBar_Update = 0xff0000ffu;
constexpr uint32_t kFrameBar_Draw = 0xff00ffffu;
constexpr int32_t kFrameMarker_RoomSpeedSync = 20;

void FrameBar(uint32_t colour, const char* label) {
  if (Run_Hooks.timingBegin) Run_Hooks.timingBegin(colour, label);
}
void FrameBarEnd() {
  if (Run_Hooks.timingEnd) Run_Hooks.timingEnd();
}

GameClock g_clock;
// The context a replacement step receives: the step pieces need none of
// their own, so it is the frame timing the pieces update.
void* g_stepContext = &Frame_Timing;
bool g_rollbackActive = false;
// Unlike Frame_Timing.framesRun, this leaves out frames spent waiting for the debugger, so
// Frame_QuitAfter counts real steps only.
uint64_t g_stepsRun = 0;  // frames that ran a step since the game started
int64_t g_rollbackFrame = 0;
int64_t g_rollbackConfirmed = 0;
bool g_quitPosted = false;

// Holds the frame lock for a scope: left on every way out.
class FrameLockGuard {
 public:
  FrameLockGuard() : m_lock(Buffer_FrameMutex()) { m_lock.Enter(); }
  ~FrameLockGuard() { Leave(); }
  FrameLockGuard(const FrameLockGuard&) = delete;
  FrameLockGuard& operator=(const FrameLockGuard&) = delete;
  // May be called early: m_held makes the destructor's second call do nothing, so the lock is left
  // exactly once.
  void Leave() {
    if (m_held) m_lock.Leave();
    m_held = false;
  }

 private:
  CCriticalSection& m_lock;
  bool m_held = true;
};

// After a list point: the pending lists are applied; true when a room
// change ends the update.
bool ListPoint() {
  if (Run_Hooks.updateActiveLists) Run_Hooks.updateActiveLists();
  return Run_NewRoom != ROOM_NONE;
}

template <typename F>
void ForEachRoomInstance(F visit) {
  RoomFields room;
  if (Room_Hooks.current == nullptr || !Room_Hooks.current(&room)) return;
  // Instances created by a visit are appended; they wait for the next step.
  int32_t left = room.instanceCount;
  // Two limits end the walk: the end of the list and the count taken before the first visit. With
  // 5 instances at the start and 2 appended by visits, only 5 visits are made.
  for (CInstance* instance = room.firstInstance; instance != nullptr && left > 0; --left) {
    // Read before the visit, because the visit can run events that change this instance's links.
    CInstance* next = instance->m_roomNext;
    visit(instance);
    instance = next;
  }
}

// Must run before anything moves in the step, since the previous position and path position are
// copied from the current ones. The two flags are only ever set, never cleared, so the caller has
// to start them at false. They tell Frame_Update whether the timeline group is needed and tell the
// physics update whether a path is in use.
void SaveAndAnimate(bool* anyPath, bool* anyTimeline) {
  ForEachRoomInstance([&](CInstance* instance) {
    instance->m_xPrevious = instance->m_x;
    instance->m_yPrevious = instance->m_y;
    if (CPathAndTimeline* state = instance->m_pathState) {
      state->pathPositionPrevious = state->pathPosition;
      if (state->pathIndex >= 0) *anyPath = true;
    }
    if (instance->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) *anyTimeline = true;
    Instance_AdvanceAnimation(instance);
  });
}

void MoveInstances() {
  // The counter moves on while pass keeps the old value, so an instance stamped with the new count
  // fails the creationPass test below and gets no event from this pass.
  const int64_t pass = DispatchCounter++;
  ForEachRoomInstance([pass](CInstance* instance) {
    if (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) return;
    // Friction and gravity change the speed first, then the path step runs, and only then is the
    // speed added to the position. The speeds are read again after the event, so a change made by
    // the event already counts in this step.
    instance->ApplyFrictionGravity();
    if (instance->PathStep() && instance->m_creationPass <= pass)
      PerformEvent(instance, instance, instance->m_objectIndex, 7, 8);
    if (instance->m_hspeed != 0.0f || instance->m_vspeed != 0.0f)
      instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
  });
}

int32_t JobsRunMain(int64_t budget) {
  JobManager* manager = JobManager_Get();
  // Without a manager the whole budget comes back unspent, and the frame wait uses it for deferred
  // deletes and sleep. The clamp keeps an overspent budget from becoming a negative wait.
  const int64_t left = manager != nullptr ? manager->RunMainWorkerJobs(budget) : budget;
  return int32_t(std::clamp<int64_t>(left, 0, INT32_MAX));
}

}  // namespace

// Overwrites only the entries named here and leaves the rest as they were. A replacement for one
// of these entries must therefore be installed after this call.
void RunHooks_InstallDefaults(RunHooks* h) {
  h->installCrashFilter = &Crash_InstallFilter;
  h->jobsRunMain = &JobsRunMain;
  h->saveAndAnimate = &SaveAndAnimate;
  h->step = &HandleStep;
  h->alarms = &HandleAlarm;
  h->moveInstances = &MoveInstances;
  h->otherEvents = &HandleOther;
  h->asyncEvents = &Async_ProcessRequests;
  h->collisionEvents = &HandleCollision;
  h->updateActiveLists = &UpdateActiveLists;
  h->collect = [] { GC_Collect(-1); };
  h->highScoresInit = &HighScore_Init;
}

// ---- game clock ---------------------------------------------------------------------------

GameClock* GameClock_Main() { return &g_clock; }

double GameClock_GetFPS(GameClock* clock) {
  const double fps = clock->fps.load();
  if (fps > 0.0) return fps;
  // With no setting, the rate follows the last tick: a delta of 20,000 microseconds gives 50. The
  // 30 covers a clock that has just been reset, whose delta is 0.
  const int64_t delta = clock->lastDelta.load();
  if (delta > 0) return 1000000.0 / double(delta);
  return 30.0;
}

void GameClock_SetFPS(GameClock* clock, double fps) {
  // Stored before the reset, because the reset reads the setting to choose the starting tick.
  // Changing the rate also clears the accumulated time and ends a pause.
  clock->fps.store(fps);
  GameClock_Reset(clock);
}

void GameClock_Reset(GameClock* clock) {
  clock->accumulated.store(0);
  clock->lastTick.store(clock->fps.load() > 0.0 ? Timing_Microseconds() : 0);
  clock->lastDelta.store(0);
  clock->paused.store(false);
}

void GameClock_Tick(GameClock* clock) {
  const double fps = clock->fps.load();
  const int64_t last = clock->lastTick.load();
  // With a setting, the clock advances by a fixed step whatever the real time was: at 60 each tick
  // adds 16,666 microseconds. Slow frames therefore slow this clock down instead of making it
  // jump.
  const int64_t next = fps > 0.0 ? last + int64_t(1000000.0 / fps) : Timing_Microseconds();
  const int64_t delta = next - last;
  clock->lastDelta.store(delta);
  // A paused clock still moves lastTick and lastDelta, so the paused time is not added in one
  // piece when it resumes.
  if (!clock->paused.load()) clock->accumulated.fetch_add(delta);
  clock->lastTick.store(next);
}

// ---- the wait ----------------------------------------------------------------------------

int64_t Frame_ElapsedForPacing(int64_t now, int64_t frameStart) {
  // The overhead is subtracted so that profiling a game does not shorten its waits.
  const int64_t overhead = Run_Hooks.profilerOverhead ? Run_Hooks.profilerOverhead() : 0;
  return now - frameStart - overhead;
}

FrameWait Frame_ComputeWait(double fpsSetting, int64_t elapsed, const DisplayTimingSettings& s) {
  FrameWait out{0, s.presentInterval};
  if (fpsSetting > 0.0) {
    // Single precision, as the frame period has always been computed.
    const float period = 1000000.0f / float(fpsSetting);
    // At 60 fps the period is about 16,666.7, so 4,000 microseconds of work leave a wait of
    // 12,666. Work longer than the period gives 0, and a setting of 0.5, with a period of
    // 2,000,000, is held to one second.
    const float left = std::min(std::max(0.0f, period - float(elapsed)), 1000000.0f);
    out.wait = int64_t(left);
  }
  // The computed wait is still returned here, but MainLoop_RunFrame tests the same two settings
  // and then neither waits nor changes the interval.
  if (!s.frameWaitEnabled || s.timingMethod == 2) return out;
  if (s.timingMethod == 1 && !s.vsyncAbandoned) {
    out.presentInterval = s.vsyncWanted ? 1 : 0;
    if (fpsSetting > 0.0) {
      // Looks for a whole number of blanks per frame, with f as the distance to the nearest one.
      // 60 Hz at 30 fps gives n = 2 and f = 0, so each present waits two blanks. 59.94 Hz at 60
      // fps gives 0.999, which rounds up to n = 1. 144 Hz at 60 fps gives 2.4, too far from a
      // whole number, so the timed wait stays.
      const double r = double(s.refreshRate) / fpsSetting;
      double n = std::floor(r);
      double f = r - n;
      if (f > 1.0 - f) {
        n = std::ceil(r);
        f = 1.0 - f;
      }
      if (f < 0.1 && n < 5.0) {
        // Presentation paces the frame.
        out.presentInterval = std::max(int32_t(n), out.presentInterval);
        out.wait = 0;
      }
    }
  }
  return out;
}

// ---- the frame ------------------------------------------------------------------------------

void Frame_ResetTiming() {
  const int64_t now = Timing_Microseconds();
  Frame_Timing.frameStart = now;
  Frame_Timing.entryTime = now;
  Frame_Timing.secondStart = now;
  Frame_Timing.framesThisSecond = 0;
  Frame_Timing.framesRun = 0;
  // Restarts the count that Frame_QuitAfter is compared with, so the limit applies from this reset
  // on.
  g_stepsRun = 0;
  Frame_Timing.lastStepTime = now;
  Frame_Timing.stepTime = 0;
}

int32_t MainLoop_RunFrame() {
  const RunHooks& h = Run_Hooks;
  FrameTiming& t = Frame_Timing;
  if (h.profilerFrameBegin) h.profilerFrameBegin();
  const int64_t previousEntry = t.entryTime;
  const int64_t now = Timing_Microseconds();
  t.entryTime = now;
  // Guards against a start later than now, which would make the elapsed work negative and the wait
  // too long.
  t.frameStart = std::min(t.frameStart, now);
  // Gets the real time between two frame entries, including the wait, not the fixed step of the
  // game clock.
  if (h.timeSourcesAdvanceRoots) h.timeSourcesAdvanceRoots(now - previousEntry);
  GameClock* clock = GameClock_Main();
  GameClock_Tick(clock);

  const double setting = clock->fps.load();
  t.reportedFps = setting > 0.0 ? int32_t(GameClock_GetFPS(clock)) : 60;

  const FrameWait plan = Frame_ComputeWait(setting, Frame_ElapsedForPacing(now, t.frameStart), Display_Timing);
  if (h.timingBegin) h.timingBegin(kFrameBar_Wait, "TimingWait");
  if (h.profilerMarkerBegin) h.profilerMarkerBegin(kFrameMarker_RoomSpeedSync);
  if (Display_Timing.frameWaitEnabled && Display_Timing.timingMethod != 2) {
    Display_Timing.presentInterval = plan.presentInterval;
    int64_t left = plan.wait;
    // The spare time is spent in order: main-thread jobs, then deferred deletes, then sleep. Each
    // stage passes on what it left, so useful work replaces sleep without lengthening the planned
    // wait.
    if (left > 0 && h.jobsRunMain) left = h.jobsRunMain(left);
    if (left > 0) left = DeferredDelete_Run(left);
    Timing_Sleep(left, true);
  }
  if (h.profilerMarkerEnd) h.profilerMarkerEnd();
  if (h.timingEnd) h.timingEnd();
  // Checked after the wait, as the game may have stopped by then. No step runs and the frame is
  // not counted.
  if (!Runner_Running) {
    if (h.profilerFrameEnd) h.profilerFrameEnd();
    return 60;
  }

  const int64_t counted = Timing_Microseconds();
  // Taken after the wait, so the next frame's elapsed time covers this frame's work and not its
  // sleep.
  t.frameStart = counted;
  t.secondStart = std::min(t.secondStart, counted);
  // Compares whole-second numbers rather than a span of one second: from 1,999,000 to 2,000,500
  // the second changes from 1 to 2, and the count is published.
  if (counted / 1000000 > t.secondStart / 1000000) {
    t.framesLastSecond = t.framesThisSecond;
    t.secondStart = counted;
    t.framesThisSecond = 0;
  }
  ++t.framesThisSecond;

  bool ranStep = false;
  {
    // The scope ends before the frame counters below, and the destructor also covers the early
    // return after a room transition.
    FrameLockGuard lock;
    const int64_t workStart = Timing_Microseconds();
    Nursery_Reset();
    if (h.audioTick) h.audioTick();
    // While the debugger is awaited, no step, drawing or room transition happens, but the audio
    // and debug ticks keep running.
    if (!Runner_WaitForDebugger) {
      if (h.windowResizeTick) h.windowResizeTick();
      if (h.startFrame) h.startFrame();
      if (h.profilerStepBegin) h.profilerStepBegin();
      DoAStep();
      if (h.profilerStepEnd) h.profilerStepEnd();
      ranStep = true;
      if (h.virtualKeysDraw) h.virtualKeysDraw();
      // A pending room index, 0 included, suppresses the present. The negative codes for ending or
      // restarting the game do not.
      if (h.endFrame) h.endFrame(Run_NewRoom < 0 && Runner_DrawEnabled);
      if (Room_ProcessTransition()) return 60;
    }
    if (h.profilerFrameEnd) h.profilerFrameEnd();
    if (h.debugTick) h.debugTick();
    const int64_t work = Timing_Microseconds() - workStart;
    // Measured from inside the lock, so the wait is left out: 4,000 microseconds of work report
    // 250 even in a game paced at 60. The minimum of 1 prevents a division by zero.
    t.realFps = 1000000.0f / float(std::max<int64_t>(work, 1));
  }
  ++t.framesRun;
  // The count is raised before the comparison and so starts at 1, which is why a limit of 0 never
  // matches. The quit takes effect at the next Window_ProcessMessages.
  if (ranStep && ++g_stepsRun == Frame_QuitAfter) Runner_PostQuit();
  return int32_t(GameClock_GetFPS(clock));
}

void DoAStep_SetHook(void (*step)(void* context)) { Run_Hooks.replacementStep = step; }
void* DoAStep_GetContext() { return g_stepContext; }

bool Rollback_IsActive() { return g_rollbackActive; }
void Rollback_SetActive(bool active) { g_rollbackActive = active; }
int64_t Rollback_GetFrame() { return g_rollbackFrame; }
void Rollback_SetFrame(int64_t frame) { g_rollbackFrame = frame; }
int64_t Rollback_GetConfirmedFrame() { return g_rollbackConfirmed; }
void Rollback_SetConfirmedFrame(int64_t frame) { g_rollbackConfirmed = frame; }

void DoAStep_GC() {
  const int64_t now = Timing_Microseconds();
  // This is the real time between two calls, so a replacement step that calls this piece several
  // times per frame gets a separate, shorter delta for each.
  Frame_Timing.stepTime = now - Frame_Timing.lastStepTime;
  Frame_Timing.lastStepTime = now;
  if (Run_Hooks.renderStatesApply) Run_Hooks.renderStatesApply();
  if (Run_Hooks.gameLoadApply) Run_Hooks.gameLoadApply();
}

void DoAStep_IO() {
  if (Run_Hooks.ioUpdate) Run_Hooks.ioUpdate();
  // Follows the input update, so it works with the input state of this step.
  PauseEvent_Update();
}

void DoAStep_Update() { Frame_Update(); }

void DoAStep_Draw() {
  // DoAStep makes the same test before calling, but a replacement step may call this piece
  // directly.
  if (Run_NewRoom != ROOM_NONE) return;
  const RunHooks& h = Run_Hooks;
  if (h.textureLoadPending) h.textureLoadPending();
  if (h.roomRemoveMarked) h.roomRemoveMarked();
  if (Runner_DrawEnabled) {
    if (h.drawRoom) h.drawRoom();
    if (h.updateActiveLists) h.updateActiveLists();
  }
  if (h.videoUpdate) h.videoUpdate();
  // Applied again after the video update, and also when drawing is switched off, so changes made
  // in this phase do not wait for the next step.
  if (h.updateActiveLists) h.updateActiveLists();
  ++Frame_Timing.drawCounter;
}

void DoAStep_EndGC() {
  // Tested again because drawing may itself have requested a room change, and then the collection
  // is skipped for this step.
  if (Run_NewRoom == ROOM_NONE && Run_Hooks.collect) Run_Hooks.collect();
}

bool DoAStep_Transition() { return Room_ProcessTransition(); }

void DoAStep() {
  // A replacement takes over the whole step, including the focus test and the timing bars. It has
  // to call the DoAStep pieces it needs in their right order.
  if (Run_Hooks.replacementStep) {
    Run_Hooks.replacementStep(g_stepContext);
    return;
  }
  // An empty "Garbage Collector" bar marks the step's start; the collection
  // at its end gets the real one.
  FrameBar(kFrameBar_GC, "Garbage Collector");
  FrameBarEnd();
  DoAStep_GC();
  FrameBar(kFrameBar_IO, "IO&Zelvon");
  DoAStep_IO();
  FrameBarEnd();
  // A game that freezes while inactive only reads its input until the focus returns.
  if (GameOptions_Settings.freezeWhenInactive && Run_Hooks.windowHasFocus && !Run_Hooks.windowHasFocus()) return;
  FrameBar(kFrameBar_Update, "Update");
  DoAStep_Update();
  FrameBarEnd();
  if (Run_NewRoom != ROOM_NONE) return;
  FrameBar(kFrameBar_Draw, "Draw");
  DoAStep_Draw();
  FrameBarEnd();
  FrameBar(kFrameBar_GC, "Garbage Collector");
  DoAStep_EndGC();
  FrameBarEnd();
}

void Frame_Update() {
  const RunHooks& h = Run_Hooks;
  bool anyPath = false;
  bool anyTimeline = false;
  if (h.saveAndAnimate) h.saveAndAnimate(&anyPath, &anyTimeline);
  if (h.layersAnimate) h.layersAnimate();
  if (h.sequenceEvent) h.sequenceEvent(3, 1);
  if (h.step) h.step(1);
  if (ListPoint()) return;
  if (h.networkEvents) h.networkEvents();
  if (ListPoint()) return;
  // The flag was gathered before any event of this step, so a timeline started by step(1) does not
  // open this group by itself until the next update.
  if (anyTimeline) {
    if (h.timelineMoments) h.timelineMoments();
    if (ListPoint()) return;
  }
  if (h.timeSources) h.timeSources();
  if (ListPoint()) return;
  if (h.alarms) h.alarms();
  if (ListPoint()) return;
  if (h.keyboardEvents) h.keyboardEvents();
  if (ListPoint()) return;
  if (h.joystickEvents) h.joystickEvents();
  if (ListPoint()) return;
  if (h.mouseEvents) h.mouseEvents();
  if (ListPoint()) return;
  if (h.effectsStep) h.effectsStep();
  if (h.sequenceEvaluate) h.sequenceEvaluate();
  if (h.sequenceEvent) h.sequenceEvent(3, 0);
  if (h.step) h.step(0);
  if (ListPoint()) return;
  if (h.sequenceSpriteEvents) h.sequenceSpriteEvents();
  // Asked once and kept for the whole update, so the choice between physics and plain movement
  // always matches the choice about the collision group below, even if an event changes the room's
  // physics in between.
  const bool physics = h.roomHasPhysicsWorld && h.roomHasPhysicsWorld();
  if (physics) {
    if (h.physicsWorldUpdate) h.physicsWorldUpdate(GameClock_GetFPS(GameClock_Main()), anyPath);
  } else if (h.moveInstances) {
    h.moveInstances();
  }
  if (ListPoint()) return;
  if (h.otherEvents) h.otherEvents();
  if (ListPoint()) return;
  if (h.asyncEvents) h.asyncEvents();
  if (ListPoint()) return;
  if (!physics) {
    if (h.collisionEvents) h.collisionEvents();
    if (ListPoint()) return;
  }
  if (h.sequenceEvent) h.sequenceEvent(3, 2);
  if (h.step) h.step(2);
  if (ListPoint()) return;
  if (h.particlesUpdate) h.particlesUpdate();
  if (Options_WallpaperMode && h.wallpaperNetwork) h.wallpaperNetwork();
}

bool Room_ProcessTransition() {
  const int32_t target = Run_NewRoom;
  switch (target) {
    case ROOM_NONE:
      return false;
    case ROOM_END_GAME:
    case ROOM_ABORT_GAME:
      // Run_NewRoom keeps its code. The true result makes the frame return at once, and the
      // cleared flag stops later frames from running a step.
      Runner_Running = false;
      return true;
    case ROOM_RESTART_GAME:
      // The old game must be ended before the joystick state is reset and the new one started.
      // False is returned because the game goes on, so the current frame still finishes normally.
      Game_End();
      // The restarted game decides anew whether it uses joystick events.
      Joystick_Reset();
      if (Run_Hooks.gamepadAnnounceConnected) Run_Hooks.gamepadAnnounceConnected();
      if (Run_Hooks.debuggerRelease) Run_Hooks.debuggerRelease();
      Game_Start();
      return false;
    default:
      if (Run_Hooks.roomSwitch) {
        Run_Hooks.roomSwitch(target);
      } else {
        // Nobody can switch: the request is dropped rather than repeated every frame.
        Run_NewRoom = ROOM_NONE;
      }
      return false;
  }
}

void Instance_AdvanceAnimation(CInstance* instance) {
  const RunHooks& h = Run_Hooks;
  // A sequence-based sprite handles its own advance, so neither the wrapping nor the event below
  // applies to it.
  if (h.sequenceSpriteAdvance && h.sequenceSpriteAdvance(instance)) return;
  float speed = 0.0f;
  int32_t speedType = 0;
  if (instance->m_spriteIndex >= 0 && h.spritePlayback &&
      h.spritePlayback(instance->m_spriteIndex, &speed, &speedType)) {
    if (speedType == 1) {
      instance->m_imageIndex += instance->m_imageSpeed * speed;
    } else {
      const double fps = GameClock_GetFPS(GameClock_Main());
      // A per-second speed is divided by the game's rate: 15 at 60 fps with an image speed of 1
      // adds 0.25 per step.
      if (fps != 0.0) instance->m_imageIndex += speed / float(fps) * instance->m_imageSpeed;
    }
  } else {
    instance->m_imageIndex += instance->m_imageSpeed;
  }
  const float frames = float(instance->GetImageNumber());
  // With 4 frames, an index of 4.5 becomes 0.5 and the cycle total grows by 4, so the sum of both
  // still tells the full distance played. Backwards, -0.5 becomes 3.5 and the total falls by 4.
  // The event is raised only after such a wrap.
  if (instance->m_imageIndex >= frames) {
    instance->m_wrappedImageCycles += frames;
    instance->m_imageIndex -= frames;
  } else if (instance->m_imageIndex < 0.0f) {
    instance->m_wrappedImageCycles -= frames;
    instance->m_imageIndex += frames;
  } else {
    return;
  }
  PerformEvent(instance, instance, instance->m_objectIndex, 7, 7);
}

// ---- messages -------------------------------------------------------------------------------

void Runner_PostQuit() { g_quitPosted = true; }

bool Window_ProcessMessages() {
  bool quit = false;
  if (Run_Hooks.pumpMessages && !Run_Hooks.pumpMessages()) quit = true;
  // Tested even when the pump already reported a quit, so both are taken together and a posted
  // quit cannot stop a later run.
  if (g_quitPosted) {
    g_quitPosted = false;
    quit = true;
  }
  if (!quit) return true;
  Runner_Running = false;
  Runner_QuitSeen = true;
  return false;
}
