// The frame loop: the game clock that sets the pace, the wait between
// frames, one game step (input, the update groups in their fixed order, the
// draw phase, collection) under the frame lock, and the room transition.
// Invariants: the frame lock is held from the audio tick to the end of the
// frame and released on every way out, exceptions included; after each
// update group marked as a list point the pending instance lists are applied
// and a requested room change ends the update; a wait is never negative and
// never longer than one second.
#pragma once

#include <atomic>
#include <cstdint>

class CInstance;

// ---- game clock -----------------------------------------------------------------------

// Every field is exchanged atomically (native extensions read it from their threads).
struct GameClock {
  std::atomic<int64_t> accumulated{0};
  std::atomic<int64_t> lastTick{0};
  std::atomic<bool> paused{false};
  std::atomic<double> fps{0.0};
  std::atomic<int64_t> lastDelta{0};
};

// The process's clock.
GameClock* GameClock_Main();
// The setting when above 0; else 1,000,000 / last delta when that is above
// 0; else 30.
double GameClock_GetFPS(GameClock* clock);
void GameClock_SetFPS(GameClock* clock, double fps);
void GameClock_Reset(GameClock* clock);
// A fixed step of trunc(1,000,000 / fps) with a setting, else real time.
void GameClock_Tick(GameClock* clock);

// ---- display timing ------------------------------------------------------------------------

struct DisplayTimingSettings {
  int32_t timingMethod = 1;  // 0 sleep, 1 count vertical blanks, 2 no wait
  bool vsyncWanted = true;
  bool frameWaitEnabled = true;
  bool vsyncAbandoned = false;  // set for outputs that cannot wait for the blank (and headless)
  float refreshRate = 60.0f;
  int32_t presentInterval = 1;
};
extern DisplayTimingSettings Display_Timing;

struct FrameWait {
  int64_t wait;             // microseconds to wait, 0 to 1,000,000
  int32_t presentInterval;  // vertical blanks per present
};
// The wait for a frame whose work took elapsed microseconds, and the present
// interval, under the settings (fps = the clock's setting).
FrameWait Frame_ComputeWait(double fpsSetting, int64_t elapsed, const DisplayTimingSettings& settings);
// The work of the frame so far: now - frame start, less the profiler's
// overhead of the previous frame.
int64_t Frame_ElapsedForPacing(int64_t now, int64_t frameStart);

// ---- state ----------------------------------------------------------------------------------

struct FrameTiming {
  int64_t frameStart = 0;
  int64_t entryTime = 0;
  int64_t secondStart = 0;
  int32_t framesThisSecond = 0;
  int32_t framesLastSecond = 0;  // the built-in variable fps
  int64_t stepTime = 0;          // delta_time
  int64_t lastStepTime = 0;
  uint64_t framesRun = 0;
  int32_t reportedFps = 60;
  float realFps = 0.0f;  // fps_real: 1,000,000 / the last frame's work
  int32_t drawCounter = 0;
};
extern FrameTiming Frame_Timing;

// The pending room transition: -1 none, a room index, -100 end, -200
// restart, -400 end after an error.
constexpr int32_t ROOM_NONE = -1;
constexpr int32_t ROOM_END_GAME = -100;
constexpr int32_t ROOM_RESTART_GAME = -200;
constexpr int32_t ROOM_ABORT_GAME = -400;
extern int32_t Run_NewRoom;

// Runner flags the frame reads.
extern bool Runner_Running;
extern bool Runner_QuitSeen;
extern bool Runner_WaitForDebugger;
extern bool Runner_DrawEnabled;  // draw_enable_drawevent
// A pause event was registered since the last step (set by the input area).
extern bool Runner_PauseEventRegistered;

// Services of areas above this one, in the order the frame calls them. An
// empty entry is skipped (a query answers "no"); the entries backed by
// lower areas are filled by Run_Register and may be replaced by tests.
struct RunHooks {
  // Start sequence (crash filter, window, graphics, input, splash, ...).
  void (*installCrashFilter)();                         // filled by Run_Register
  bool (*windowCreate)(int32_t width, int32_t height);  // empty: success (headless)
  void (*ioInit)();
  void (*ioEnd)();
  bool (*splashPresent)();
  void (*splashDrawFrame)(int32_t frame);
  void (*splashRelease)();
  void (*beginFrame)();
  void (*clearFrame)(uint32_t colour);
  void (*presentFrame)(bool vsync);
  void (*startFrame)();
  void (*endFrame)(bool present);
  void (*particleCreateTextures)();
  // The debugger link's start-up step, between the game file's load and the
  // interpreter's start; it opens nothing by itself.
  void (*debugInit)();
  void (*interpreterInit)();
  void (*wallpaperNetworkStart)();
  // Queues the start-up event saying whether audio runs (empty: "unavailable").
  void (*audioStatusEvent)();
  int32_t (*skeletonErrorCount)(const char** lastError);
  void (*profilerSetup)(const char* dumpFile, int32_t frames);
  bool (*debuggerAwaited)();
  // Game start and end.
  void (*effectsInit)();
  void (*renderStatesRepush)();
  bool (*extensionInitialize)();
  bool (*extensionFinalize)();
  void (*roomTableResize)(int32_t count);
  int32_t (*roomCount)();
  void (*roomStart)(int32_t room, bool gameStart);
  void (*roomEnd)(bool gameEnd);
  void (*roomSwitch)(int32_t room);
  void (*roomFreeRunning)();  // game end: the running rooms; none current
  void (*roomFreeAll)();      // shutdown: the running rooms and the room assets
  void (*setCursor)(int32_t cursor);
  void (*audioStopAll)();
  void (*drawingDefaults)();
  void (*renderStatesDefault)();
  void (*effectsReset)();
  void (*timeSourceResetRoot)();
  void (*timeSourcesAdvanceRoots)(int64_t micros);
  void (*gamepadAnnounceConnected)();
  void (*debuggerRelease)();
  // Shutdown of the areas above this one (sprites, textures, fonts, audio,
  // render states, the window ...), in their order.
  void (*shutdownAreas)();
  // Frame.
  void (*profilerFrameBegin)();
  void (*profilerFrameEnd)();
  // The profiler's nodes around the frame wait (an engine marker) and the
  // step, and its shutdown after the input's; each entry checks itself
  // whether the frame is being profiled.
  void (*profilerMarkerBegin)(int32_t marker);
  void (*profilerMarkerEnd)();
  void (*profilerStepBegin)();
  void (*profilerStepEnd)();
  void (*profilerShutdown)();
  // The profiler's own cost in the previous frame (0 when it was not
  // profiled): the pacer does not count it as the game's work.
  int64_t (*profilerOverhead)();
  // The debug overlay's frame-time bars (colour in the GUI's packed form:
  // alpha, blue, green, red from the top byte down).
  void (*timingBegin)(uint32_t colour, const char* label);
  void (*timingEnd)();
  void (*audioTick)();
  int32_t (*jobsRunMain)(int64_t budget);  // filled by Run_Register
  void (*windowResizeTick)();
  void (*virtualKeysDraw)();
  void (*debugTick)();
  // Step.
  void (*renderStatesApply)();
  void (*gameLoadApply)();
  void (*ioUpdate)();
  bool (*windowHasFocus)();  // empty: the game window has the focus
  void (*textureLoadPending)();
  void (*roomRemoveMarked)();
  void (*drawRoom)();
  void (*videoUpdate)();
  void (*collect)();
  // Update groups.
  void (*saveAndAnimate)(bool* anyPath, bool* anyTimeline);  // group 1; filled by Run_Register
  void (*layersAnimate)();
  void (*sequenceEvent)(int32_t type, int32_t number);
  void (*step)(int32_t kind);
  void (*networkEvents)();
  void (*timelineMoments)();
  void (*timeSources)();
  void (*alarms)();
  void (*keyboardEvents)();
  void (*joystickEvents)();
  void (*mouseEvents)();
  void (*effectsStep)();
  void (*sequenceEvaluate)();
  void (*sequenceSpriteEvents)();
  bool (*roomHasPhysicsWorld)();
  void (*physicsWorldUpdate)(double fps, bool anyPath);
  void (*moveInstances)();
  void (*otherEvents)();
  void (*asyncEvents)();
  void (*collisionEvents)();
  void (*particlesUpdate)();
  void (*wallpaperNetwork)();
  void (*updateActiveLists)();
  // Animation of sprites above this area: the playback of a sprite (false
  // when the index names none; speedType 1 frames per game frame, else per
  // second), and the advance of a sequence-based sprite (false when the
  // instance's sprite is not one).
  bool (*spritePlayback)(int32_t sprite, float* speed, int32_t* speedType);
  bool (*sequenceSpriteAdvance)(CInstance* instance);
  // Window messages: false when a quit message was taken.
  bool (*pumpMessages)();
  // Early start-up: particles (an area above this one) and the high-score
  // table. The camera manager's start-up is the camera built-ins'
  // registration, which Runner_EarlyInit runs through the group table.
  void (*particlesStartup)();
  // Game end: every particle system and type goes (a restart starts empty).
  void (*particlesShutdown)();
  // Game end: every socket and server goes, without events.
  void (*networkShutdown)();
  void (*highScoresInit)();
  // Replacement step (rollback); null: the normal step. Set through DoAStep_SetHook.
  void (*replacementStep)(void* context);
};
extern RunHooks Run_Hooks;

// Fills the entries backed by this area and the areas below it.
void RunHooks_InstallDefaults(RunHooks* hooks);

// ---- the loop ------------------------------------------------------------------------------

// One frame; the reported fps (60 when no step ran).
int32_t MainLoop_RunFrame();
void DoAStep();
void Frame_Update();
// A replacement step (a rollback session's), called with the step context;
// null returns to the normal step.
void DoAStep_SetHook(void (*step)(void* context));
void* DoAStep_GetContext();
// Step pieces of a replacement step.
void DoAStep_GC();
void DoAStep_IO();
void DoAStep_Update();
void DoAStep_Draw();
void DoAStep_EndGC();
bool DoAStep_Transition();
// True when the game ended (the caller stops the frame).
bool Room_ProcessTransition();

// The rollback session's flags (kept here so the step and the session agree).
bool Rollback_IsActive();
void Rollback_SetActive(bool active);
int64_t Rollback_GetFrame();
void Rollback_SetFrame(int64_t frame);
int64_t Rollback_GetConfirmedFrame();
void Rollback_SetConfirmedFrame(int64_t frame);

// Per-instance animation at the start of the update.
void Instance_AdvanceAnimation(CInstance* instance);

// Frames that ran a step after which the loop posts a quit (ENGINE_FRAMES);
// 0: until the game ends.
extern uint64_t Frame_QuitAfter;

// Back to the start values (the clock keeps its setting).
void Frame_ResetTiming();

// The message queue of the headless runner: a posted quit is taken by the
// next pump.
void Runner_PostQuit();
// Takes every queued message; false when a quit was among them (running
// is then cleared and the quit noted).
bool Window_ProcessMessages();
