// The profiler: a call tree of timed nodes (built-ins, code entries, engine
// markers) measured frame by frame while profiling is active, reported as a
// text file ("-profiledump") and as a block of the debugger's frame reply.
// Invariants: node 0 is the root and is never closed; a node's children are
// a singly linked list in creation order; the node stack is emptied at every
// frame begin, so an unbalanced Begin/End does not outlive its frame; the
// profiler's own time inside Begin is kept out of every measurement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

enum ProfileKind : int32_t {
  kProfileBuiltin = 0,
  kProfileCode = 1,
  kProfileMarker = 6,
};

// Engine markers (kind 6), in index order.
enum ProfileMarker : int32_t {
  kMarker_HandleCollision = 0,
  kMarker_CollisionInstance,
  kMarker_ComputeBoundingBox,
  kMarker_PreciseCollision,
  kMarker_HandleStep,
  kMarker_HandleInstanceMovement,
  kMarker_PhysicsWorldUpdate,
  kMarker_UpdateActiveLists,
  kMarker_HandleAlarm,
  kMarker_HandleMouse,
  kMarker_HandleOther,
  kMarker_ParticleSystemUpdateAll,
  kMarker_DrawRoom,
  kMarker_DrawTheRoom,
  kMarker_GraphicsFlush,
  kMarker_SpriteDraw,
  kMarker_SpriteDrawSimple,
  kMarker_SoundTick,
  kMarker_ProcessMessages,
  kMarker_MainloopProcess,
  kMarker_RoomSpeedSync,
  kMarker_DoAStep,
  kMarker_RoundTrip,
  kMarker_ProfileCode,
  kMarker_TickDebugger,
  kMarker_StartFrame,
  kMarker_EndFrame,
  kMarker_Count
};
const char* Profiler_MarkerName(int32_t marker);
// The marker of a name, or -1.
int32_t Profiler_MarkerIndex(const char* name);

struct ProfileNode {
  uint32_t key = 0;  // kind << 28 | id & 0x0FFFFFFF
  uint64_t calls = 0;
  uint64_t time = 0;
  int32_t firstChild = -1;
  int32_t nextSibling = -1;
  int32_t frameTime = 0;
};

struct ProfileStackEntry {
  int32_t kind = 0;
  int32_t id = 0;
  int32_t node = 0;
  int64_t start = 0;  // reduced by the overhead at the moment of opening
};

struct CProfiler {
  int64_t overhead = 0;
  std::vector<ProfileStackEntry> stack;
  std::vector<ProfileNode> nodes;
  bool started = false;
  bool on = false;
  bool paused = false;
  bool inFrame = false;
  bool dumpMode = false;
  std::string dumpFile;
  int64_t lastDumpTime = 0;
  std::vector<const char*> codeNames;
  bool codeNamesBuilt = false;
  int32_t dumpInterval = 0;
  int32_t frameCount = 0;
  int64_t frameStart = 0;
  int64_t totalFrameTime = 0;
  int64_t totalWallTime = 0;
  int64_t stepStart = 0;
  int64_t totalStepTime = 0;
  int64_t lastStepTime = 0;
  int32_t currentNode = 0;
};
extern CProfiler Profiler;

// True while the current frame is profiled; every instrumented caller tests
// it before Begin and End.
extern bool Profiler_Active;
// The profiler's overhead of the previous frame, which the frame pacer takes
// off the elapsed time.
extern int64_t Profiler_PreviousOverhead;

// Run start: file (null or empty: none) and dump interval in seconds.
void Profiler_Start(const char* file, int32_t intervalSeconds);
void Profiler_Shutdown();
void Profiler_DumpAtExit();
void Profiler_SetOn(bool on);
void Profiler_SetPaused(bool paused);
void Profiler_FrameBegin();
void Profiler_StepBegin();
void Profiler_StepEnd();
void Profiler_FrameEnd();
void Profiler_Begin(int32_t kind, int32_t id);
void Profiler_End();
int32_t Profiler_FindOrAddChild(int32_t kind, int32_t id);
// Writes the report file; false when it could not be opened.
bool Profiler_Dump();
// The debugger's profile block (see the frame reply); resets the tree and
// the totals unless it answered "nothing yet".
void Profiler_WriteToBuffer(IBuffer* buffer);
