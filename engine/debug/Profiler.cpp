// The profiler's tree, frame bookkeeping and reports. Children are found by
// walking one sibling list, nodes are appended and never removed until a
// debugger read starts a fresh tree, so a node index stays valid for the
// whole of a frame. Clock readings inside Begin count as overhead and are
// subtracted from every later start and end.
#include "engine/debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/RValue.h"

// Collects timings into one global tree and turns them into reports. A frame begin activates
// profiling and resets the stack and the overhead; inside the frame, Begin descends from the
// current node to a child and End books the elapsed time there and climbs back. The frame end adds
// the frame to the totals and may trigger a periodic dump. The text dump merges nodes by key and
// leaves the tree growing, while the buffer writer sends the tree node by node and then starts a
// new one.
CProfiler Profiler;
bool Profiler_Active = false;
int64_t Profiler_PreviousOverhead = 0;

namespace {

// The order must match ProfileMarker, since the enum value is the index. A name too many fails to
// compile, but one too few leaves a null at the end, which the strcmp in Profiler_MarkerIndex
// would then receive.
constexpr const char* kMarkerNames[kMarker_Count] = {"HandleCollision",
                                                     "Collision_Instance",
                                                     "Compute_BoundingBox",
                                                     "PreciseCollision",
                                                     "HandleStep",
                                                     "HandleInstanceMovement",
                                                     "PhysicsWorldUpdate",
                                                     "UpdateActiveLists",
                                                     "HandleAlarm",
                                                     "HandleMouse",
                                                     "HandleOther",
                                                     "ParticleSystem_UpdateAll",
                                                     "DrawRoom",
                                                     "DrawTheRoom",
                                                     "GraphicsFlush",
                                                     "SpriteDraw",
                                                     "SpriteDrawSimple",
                                                     "SoundTick",
                                                     "ProcessMessages",
                                                     "Mainloop_Process",
                                                     "RoomSpeedSync",
                                                     "DoAStep",
                                                     "RoundTrip",
                                                     "ProfileCode",
                                                     "TickDebugger",
                                                     "Start_Frame",
                                                     "End_Frame"};

// Indexed by operating-system type. The bound 18 in Profiler_Dump is the last index of these 19
// entries, so the two have to change together.
constexpr const char* kPlatformNames[] = {
    "Win32", "MacOSX", "PSP",    "iOS",  "Android", "Symbian", "Linux", "WindowsPhone", "Tizen",      "Windows8Native",
    "WiiU",  "3DS",    "PSVita", "BB10", "PS4",     "XboxOne", "PS3",   "Xbox360",      "Windows UWP"};
// This system reports itself as operating-system type 0.
constexpr int32_t kProfilerOsType = 0;

// The root sits at index 0 with calls at 0, and top-level Begins hang their nodes under it.
// Clearing keeps the capacity, so a tree that has grown once does not have to grow again.
void AppendRoot(CProfiler& p) {
  p.nodes.clear();
  p.nodes.reserve(128);
  p.nodes.push_back(ProfileNode{});
  p.currentNode = 0;
}

int32_t CodeCount() { return Code_TableCount(); }

// Names are placed by each entry's own m_codeIndex, not by its position in the table, because
// profile ids are looked up that way in NodeName. Gaps and out-of-range indices stay null. Only
// the pointers are stored, so the name strings must outlive the list.
void BuildCodeNames(CProfiler& p) {
  const int32_t count = CodeCount();
  p.codeNames.assign(size_t(std::max(count, 0)), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const CCode* code = Code_Get(i);
    if (code == nullptr) continue;
    if (code->m_codeIndex >= 0 && code->m_codeIndex < count) p.codeNames[size_t(code->m_codeIndex)] = code->m_name;
  }
  p.codeNamesBuilt = true;
}

void ProfilerPrintLine(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer, so a line longer than 1022 characters is cut, and then adds the
// newline itself. A format that ends in its own newline therefore yields an extra blank line.
void ProfilerPrintLine(FILE* file, const char* format, ...) {
  char line[1023];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(file, "%s\n", line);
}

// Splits a key back into kind (top 4 bits) and id (low 28). Key 0x60000015 is kind 6, id 21, and
// comes out as "[DoAStep]"; the brackets set markers apart from script names. An unknown kind, an
// id out of range or a null name ends at "<?>".
std::string NodeName(const CProfiler& p, uint32_t key) {
  const int32_t kind = int32_t(key >> 28);
  const int32_t id = int32_t(key & 0x0FFFFFFFu);
  if (kind == kProfileMarker) {
    char name[256];
    std::snprintf(name, sizeof name, "[%s]", Profiler_MarkerName(id));
    return name;
  }
  if (kind == kProfileCode && id < int32_t(p.codeNames.size()) && p.codeNames[size_t(id)] != nullptr) {
    return p.codeNames[size_t(id)];
  }
  if (kind == kProfileBuiltin && id < BuiltinFunction_Count()) {
    const char* name = BuiltinFunction_Name(BuiltinFunction_Entry(id));
    if (name != nullptr) return name;
  }
  return "<?>";
}

// Takes each number as a double, which holds every 32-bit integer exactly, so counts and indices
// lose nothing on the way to the buffer's typed write.
void WriteTyped(IBuffer* buffer, int32_t type, double value) {
  RValue v;
  RValue_InitReal(&v, value);
  buffer->Write(type, &v);
}

}  // namespace

const char* Profiler_MarkerName(int32_t marker) {
  return marker >= 0 && marker < kMarker_Count ? kMarkerNames[marker] : "<?>";
}

int32_t Profiler_MarkerIndex(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMarker_Count; ++i) {
    if (std::strcmp(kMarkerNames[i], name) == 0) return i;
  }
  return -1;
}

// Resets the state for a run. With a file name, profiling is on from the first frame; without one
// it stays off until Profiler_SetOn. Profiler_Active stays false either way, because only a frame
// begin raises it.
void Profiler_Start(const char* file, int32_t intervalSeconds) {
  CProfiler& p = Profiler;
  p.started = true;
  p.on = false;
  p.paused = false;
  p.inFrame = false;
  p.dumpMode = file != nullptr && file[0] != '\0';
  p.lastDumpTime = 0;
  p.overhead = 0;
  p.frameCount = 0;
  p.frameStart = 0;
  p.totalFrameTime = p.totalWallTime = p.totalStepTime = 0;
  p.stepStart = p.lastStepTime = 0;
  p.dumpInterval = intervalSeconds;
  p.stack.clear();
  p.stack.reserve(10);
  AppendRoot(p);
  Profiler_Active = false;
  p.dumpFile.clear();
  if (p.dumpMode) {
    p.on = true;
    // A bare name goes into the save area; a path is written as given.
    if (std::strchr(file, '/') == nullptr && std::strchr(file, '\\') == nullptr) {
      char path[1024];
      // If no save path can be built, the bare name is used as it is, relative to the working
      // directory.
      p.dumpFile = LoadSave_SavePath(path, sizeof path, file) == 0 ? path : file;
    } else {
      p.dumpFile = file;
    }
  }
}

// With the node list and the stack empty, a later Begin or End returns at once, so instrumented
// code may still run after this.
void Profiler_Shutdown() {
  CProfiler& p = Profiler;
  if (!p.started) return;
  p.started = false;
  p.on = false;
  p.stack = {};
  p.nodes = {};
  p.codeNames = {};
  p.codeNamesBuilt = false;
  p.dumpFile.clear();
  Profiler_Active = false;
}

// Has to run before Profiler_Shutdown, which clears both the started flag and the file name tested
// here.
void Profiler_DumpAtExit() {
  const CProfiler& p = Profiler;
  if (p.started && p.dumpMode && !p.dumpFile.empty()) Profiler_Dump();
}

// Switching off acts at once, while switching on waits for the next Profiler_FrameBegin, so
// measuring starts on a whole frame.
void Profiler_SetOn(bool on) {
  Profiler.on = on;
  if (!on) Profiler_Active = false;
}

void Profiler_SetPaused(bool paused) {
  Profiler.paused = paused;
  if (paused) Profiler_Active = false;
}

void Profiler_FrameBegin() {
  CProfiler& p = Profiler;
  if (!p.started || !p.on || p.paused) {
    Profiler_Active = false;
    // Zero marks that there is no previous frame start. Without it, the first frame after a pause
    // would count the whole pause as wall time.
    p.frameStart = 0;
    return;
  }
  Profiler_Active = true;
  // Must be read before the overhead is zeroed below, since it hands the finished frame's value to
  // the pacer.
  Profiler_PreviousOverhead = p.overhead;
  p.inFrame = true;
  p.overhead = 0;
  p.stack.clear();
  p.currentNode = 0;
  const int64_t now = Timing_Microseconds();
  // Wall time runs from frame start to frame start, so it includes waiting between frames: starts
  // at 1,000 and 17,000 microseconds add 16,000.
  if (p.frameStart != 0) p.totalWallTime += now - p.frameStart;
  p.frameStart = now;
}

// Looks only among the children of the current node, so the same call under two parents gets two
// nodes. It leaves currentNode alone; Profiler_Begin moves it.
int32_t Profiler_FindOrAddChild(int32_t kind, int32_t id) {
  CProfiler& p = Profiler;
  const uint32_t key = uint32_t(kind) << 28 | (uint32_t(id) & 0x0FFFFFFFu);
  int32_t last = -1;
  for (int32_t child = p.nodes[size_t(p.currentNode)].firstChild; child >= 0;
       child = p.nodes[size_t(child)].nextSibling) {
    const ProfileNode& n = p.nodes[size_t(child)];
    // Whole kind and id against the key's fields: an id of 2^28 or more
    // never matches.
    if (int64_t(n.key & 0x0FFFFFFFu) == int64_t(id) && int64_t(n.key >> 28) == int64_t(kind)) return child;
    last = child;
  }
  // Growing may move every node, which is why links and stack entries hold indices instead of
  // pointers. The doubling relies on a capacity above zero, which AppendRoot provides.
  if (p.nodes.size() >= p.nodes.capacity() - 1) p.nodes.reserve(p.nodes.capacity() * 2);
  ProfileNode node;
  node.key = key;
  p.nodes.push_back(node);
  const int32_t index = int32_t(p.nodes.size() - 1);
  // The loop left last at the tail of the sibling list, or at -1 if there was none, so the new
  // node goes to the end.
  if (last < 0) {
    p.nodes[size_t(p.currentNode)].firstChild = index;
  } else {
    p.nodes[size_t(last)].nextSibling = index;
  }
  return index;
}

void Profiler_Begin(int32_t kind, int32_t id) {
  CProfiler& p = Profiler;
  // Without a tree (never started, or shut down) there is nothing to open.
  if (p.nodes.empty()) return;
  // Everything between the two clock readings, including the search and any growth, is counted as
  // overhead. With readings of 100 and 103 and no earlier overhead, the start becomes 100. An End
  // at 150 reads 150 - 3 = 147 and books 47, the time since 103. If a nested Begin cost 5 more,
  // the End reads 142 and books 42.
  const int64_t t0 = Timing_Microseconds();
  const int32_t node = Profiler_FindOrAddChild(kind, id);
  p.currentNode = node;
  if (p.stack.size() == p.stack.capacity()) p.stack.reserve(p.stack.capacity() + 10);
  p.stack.push_back({kind, id, node, 0});
  const int64_t t1 = Timing_Microseconds();
  p.overhead += t1 - t0;
  p.stack.back().start = t1 - p.overhead;
}

void Profiler_End() {
  CProfiler& p = Profiler;
  // The stack can be empty here when a frame begin cleared it while a pair was still open; that
  // End is dropped.
  if (p.stack.empty()) return;
  const int64_t now = Timing_Microseconds() - p.overhead;
  const ProfileStackEntry entry = p.stack.back();
  p.stack.pop_back();
  // Time is inclusive: whatever the children took is part of the parent's elapsed time as well.
  const uint32_t elapsed = uint32_t(now - entry.start);
  ProfileNode& n = p.nodes[size_t(entry.node)];
  n.calls += 1;
  n.time += elapsed;
  n.frameTime += int32_t(elapsed);
  p.currentNode = p.stack.empty() ? 0 : p.stack.back().node;
}

void Profiler_StepBegin() {
  CProfiler& p = Profiler;
  // Taken before the marker opens, yet the marker's cost does not count: Begin adds it to the
  // overhead, which Profiler_StepEnd subtracts again.
  p.stepStart = Timing_Microseconds() - p.overhead;
  p.lastStepTime = 0;
  Profiler_Begin(kProfileMarker, kMarker_DoAStep);
}

void Profiler_StepEnd() {
  CProfiler& p = Profiler;
  // Closes whatever is on top of the stack, so everything opened during the step must be closed
  // before this to reach the DoAStep marker.
  Profiler_End();
  const int64_t step = Timing_Microseconds() - p.overhead - p.stepStart;
  p.totalStepTime += step;
  p.lastStepTime = step;
}

void Profiler_FrameEnd() {
  CProfiler& p = Profiler;
  // Cleared even for an unprofiled frame, so that Profiler_WriteToBuffer is not held back by it.
  p.inFrame = false;
  if (!Profiler_Active) return;
  p.frameCount += 1;
  const int64_t now = Timing_Microseconds();
  p.totalFrameTime += now - p.overhead - p.frameStart;
  if (p.dumpMode && p.dumpInterval > 0) {
    // The first profiled frame only sets the reference time, so the first periodic dump comes one
    // interval later. An interval of 0 or less gives no periodic dumps.
    if (p.lastDumpTime == 0) p.lastDumpTime = now;
    // 64 bits: the interval in microseconds passes 32 bits above 2,147 s.
    if (now - p.lastDumpTime > int64_t(p.dumpInterval) * 1000000) {
      Profiler_Dump();
      p.lastDumpTime = now;
    }
  }
}

bool Profiler_Dump() {
  CProfiler& p = Profiler;
  // Each dump replaces the file. As the totals and the tree are not reset here, the newest dump
  // covers everything the earlier ones did.
  FILE* file = std::fopen(p.dumpFile.c_str(), "w");
  Platform_ConsolePrintf(PlatformConsole::Debug, "Dumping profile data to %s\n", p.dumpFile.c_str());
  if (file == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "...FAILED to open file\n");
    return false;
  }
  if (!p.codeNamesBuilt) BuildCodeNames(p);
  struct Row {
    uint32_t key;
    uint64_t calls, time;
  };
  std::vector<Row> rows;
  // Starts at 1 because the root's key 0 is also the key of built-in 0, and its entry would be
  // merged into that row.
  for (size_t i = 1; i < p.nodes.size(); ++i) {
    const ProfileNode& n = p.nodes[i];
    auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.key == n.key; });
    if (same == rows.end()) {
      rows.push_back({n.key, n.calls, n.time});
    } else {
      // Two nodes of one key with 3 calls in 900 microseconds and 1 call in 100 become 4 calls in
      // 1,000. Over 10 frames that prints 0.100 ms per frame, 0.250 ms per call and 0.400 calls
      // per frame.
      same->calls += n.calls;
      same->time += n.time;
    }
  }
  // Slowest first; rows of equal time keep the order in which their keys first appeared in the
  // tree.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.time > b.time; });
  const char* platform = kProfilerOsType >= 0 && kProfilerOsType <= 18 ? kPlatformNames[kProfilerOsType] : "?";
  ProfilerPrintLine(file, "%s (%s)\n", CommandLine_Options.gameFile.c_str(), platform);
  const float frames = float(p.frameCount);
  const float totalMs = float(p.totalFrameTime) / 1000.0f;
  ProfilerPrintLine(file, "%-30s %d", "Frame Count:", p.frameCount);
  ProfilerPrintLine(file, "%-30s %d", "Frame total ms:", int32_t(totalMs));
  ProfilerPrintLine(file, "%-30s %.2f", "Average frame time(ms):", double(totalMs / frames));
  ProfilerPrintLine(file, "%-30s %.2f", "Average step time(ms):", double(float(p.totalStepTime) / 1000.0f / frames));
  ProfilerPrintLine(file, "%s", "");
  ProfilerPrintLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  for (const Row& r : rows) {
    const double f = double(p.frameCount);
    const float perFrame = float(double(r.time) / f * 0.001);
    const float perCall = float(double(r.time) / double(r.calls) * 0.001);
    const float callsPerFrame = float(double(r.calls) / f);
    ProfilerPrintLine(file, "%-50s %-12.3f %-12.3f %.3f", NodeName(p, r.key).c_str(), double(perFrame), double(perCall),
                      double(callsPerFrame));
  }
  std::fclose(file);
  return true;
}

void Profiler_WriteToBuffer(IBuffer* buffer) {
  CProfiler& p = Profiler;
  // In mid-frame the tree still has open nodes, so the answer is a single 0 and nothing is reset;
  // the data waits for a later read.
  if (p.inFrame || p.frameCount == 0) {
    WriteTyped(buffer, BUFFER_S32, 0);
    return;
  }
  WriteTyped(buffer, BUFFER_S32, p.frameCount);
  WriteTyped(buffer, BUFFER_F32, double(float(p.totalFrameTime) / 1000.0f));
  WriteTyped(buffer, BUFFER_F32, double(float(p.totalStepTime) / 1000.0f));
  WriteTyped(buffer, BUFFER_F32, double(float(p.totalWallTime) / 1000.0f));
  const int32_t count = int32_t(p.nodes.size());
  WriteTyped(buffer, BUFFER_S32, count);
  // A tree with only the root still writes its count of 1, but no node records follow it.
  if (count >= 2) {
    for (const ProfileNode& n : p.nodes) {
      // The key is repacked in decimal: marker 21 of kind 6 is sent as 600021. Kind and id can be
      // told apart again only while ids stay below 100,000.
      WriteTyped(buffer, BUFFER_U32, double((n.key >> 28) * 100000u + (n.key & 0x0FFFFFFFu)));
      WriteTyped(buffer, BUFFER_U32, double(uint32_t(n.calls)));
      WriteTyped(buffer, BUFFER_U32, double(uint32_t(n.time)));
      WriteTyped(buffer, BUFFER_S32, n.firstChild);
      WriteTyped(buffer, BUFFER_S32, n.nextSibling);
    }
  }
  WriteTyped(buffer, BUFFER_U32, 0);
  p.frameCount = 0;
  p.totalFrameTime = p.totalStepTime = p.totalWallTime = 0;
  // Stack entries hold indices into the old tree, so they must go together with it. frameStart is
  // kept, and wall time continues from the last frame begin.
  p.stack.clear();
  AppendRoot(p);
}
