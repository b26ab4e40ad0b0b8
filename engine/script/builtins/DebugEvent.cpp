// debug_event: the memory, resource-count and instance reports and the
// debug switches a script may flip by name.
// Invariants: a command is matched by its leading characters in table
// order, so the first entry that matches wins; a report writes its members
// into the struct handed back before anything is printed.
#include "engine/script/builtins/MiscBuiltins.h"

#include <cstdio>
#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/MiscBuiltinsInternal.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Variable.h"

namespace {

// A total of zero is left out completely, with neither a member nor a line, so a reader of the
// struct must expect any of the three members to be absent. Lines go to OutputConsole, unlike the
// resource report, which prints to DebugConsole.
void DumpMemory(ZqrObjectBase* out, bool quiet) {
  int64_t used = 0;
  int64_t free = 0;
  int64_t peak = 0;
  MemoryManager_GetTotals(&used, &free, &peak);
  struct Line {
    int64_t value;
    const char* member;
    const char* format;
  } const lines[] = {
      {used, "totalUsed", "Total memory used = %lld (0x%08llx) bytes %.2fMB\n"},
      {free, "free", "Free memory = %lld (0x%08llx) bytes %.2fMB\n"},
      {peak, "peakUsage", "Peak memory used = %lld (0x%08llx) bytes %.2fMB\n"},
  };
  for (const Line& line : lines) {
    if (line.value == 0) continue;
    out->SetNamedInt64(line.member, line.value, MISC_MEMBER_FLAGS);
    if (!quiet) {
      // Each format takes the same number three times, as decimal, as hexadecimal and in units of
      // 1048576 bytes: 3145728 prints as 3145728, 0x00300000 and 3.00MB. The casts keep the
      // arguments matched to %lld, %llx and %f.
      OutputConsole->Output(line.format, static_cast<long long>(line.value),
                            static_cast<unsigned long long>(line.value), static_cast<double>(line.value) / 1048576.0);
    }
  }
}

// Scans the Linux process status text for its anonymous resident size and turns kB into bytes, so
// 2048 kB gives 2097152. The answer stays -1 when the file cannot be opened or no line matches,
// which GetUsedMem reads as unknown.
int64_t SystemPrivateBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  int64_t bytes = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long long kb = 0;
    // A result of 1 means the literal prefix matched and a number was read; the blank in the
    // format also accepts the tab and padding the kernel puts before the number.
    if (std::sscanf(line, "RssAnon: %lld kB", &kb) == 1) {
      bytes = static_cast<int64_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

// An installed hook takes precedence over the system's own figure. A negative answer is stored as
// the real -1, any other as a 64-bit integer, so the member's kind differs between the two cases.
// Nothing is printed, hence no quiet parameter.
void GetUsedMem(ZqrObjectBase* out) {
  const int64_t bytes = Misc_Hooks.processPrivateBytes ? Misc_Hooks.processPrivateBytes() : SystemPrivateBytes();
  if (bytes < 0) {
    out->SetNamedReal("usedMem", -1.0, MISC_MEMBER_FLAGS);
  } else {
    out->SetNamedInt64("usedMem", bytes, MISC_MEMBER_FLAGS);
  }
}

// The starting values stand when no hook is installed, so a report still carries its members, as
// an empty family.
ResourceCounts CountsOf(ResourceFamily family) {
  ResourceCounts c{0, -1, 0};
  if (Misc_Hooks.resourceCounts) Misc_Hooks.resourceCounts(family, &c);
  return c;
}

// One family that is reported with three numbers. The format in line must take exactly three %d,
// in the order count, highest index, allocated size, because ReportTable passes them that way.
struct TableFamily {
  ResourceFamily family;
  const char* count;
  const char* maxIndex;
  const char* allocated;
  const char* line;
};

void ReportTable(ZqrObjectBase* out, bool quiet, const TableFamily& t) {
  const ResourceCounts c = CountsOf(t.family);
  out->SetNamedReal(t.count, c.count, MISC_MEMBER_FLAGS);
  out->SetNamedReal(t.maxIndex, c.maxIndex, MISC_MEMBER_FLAGS);
  out->SetNamedReal(t.allocated, c.allocated, MISC_MEMBER_FLAGS);
  if (!quiet) DebugConsole->Output(t.line, c.count, c.maxIndex, c.allocated);
}

// Fills the struct family by family and prints as it goes, except that the families with a bare
// count are printed together near the end. The order of the printed lines therefore differs from
// the order in which the members are set.
void ResourceCountsCommand(ZqrObjectBase* out, bool quiet) {
  if (!quiet) DebugConsole->Output("%s", "Resource Counts\n");
  static const TableFamily kTables[] = {
      {ResourceFamily::Lists, "listCount", "listMaxIndex", "listArrayAllocatedSize",
       "DS Lists: %d (Max Index %d Allocated Size %d)\n"},
      {ResourceFamily::Maps, "mapCount", "mapMaxIndex", "mapArrayAllocatedSize",
       "DS Maps: %d (Max Index %d Allocated Size %d)\n"},
      {ResourceFamily::Queues, "queueCount", "queueMaxIndex", "queueArrayAllocatedSize",
       "DS Queues: %d (Max Index %d Allocated Size %d)\n"},
      {ResourceFamily::Grids, "gridCount", "gridMaxIndex", "gridArrayAllocatedSize",
       "DS Grids: %d (Max Index %d Allocated Size %d)\n"},
      {ResourceFamily::Priorities, "priorityCount", "priorityMaxIndex", "priorityArrayAllocatedSize",
       "DS Priority: %d (Max Index %d Allocated Size %d)\n"},
      {ResourceFamily::Stacks, "stackCount", "stackMaxIndex", "stackArrayAllocatedSize",
       "DS Stacks: %d (Max Index %d Allocated Size %d)\n"},
      {ResourceFamily::MotionGrids, "mpGridCount", "mpGridMaxIndex", "mpGridArrayAllocatedSize",
       "MPGrids : %d (Max Index %d Allocated Size %d)\n"},
      {ResourceFamily::Buffers, "bufferCount", "bufferMaxIndex", "bufferArrayAllocatedSize",
       "Buffers : %d (Max Index %d Allocated Size %d)\n"},
  };
  for (const TableFamily& t : kTables) ReportTable(out, quiet, t);

  // Surfaces and particle emitters have only a count to report; both are kept in locals until the
  // lines are printed further down.
  const int32_t surfaces = CountsOf(ResourceFamily::Surfaces).count;
  out->SetNamedReal("surfaceCount", surfaces, MISC_MEMBER_FLAGS);
  ReportTable(out, quiet,
              {ResourceFamily::AudioEmitters, "audioEmitterCount", "audioEmitterMaxIndex",
               "audioEmitterArrayAllocatedSize", "Audio Emitters : %d (Max Index %d Allocated Size %d)\n"});
  ReportTable(out, quiet,
              {ResourceFamily::ParticleSystems, "partSystemCount", "partSystemMaxIndex", "partSystemArrayAllocatedSize",
               "Particle Systems : %d (Max Index %d Allocated Size %d)\n"});
  const int32_t emitters = CountsOf(ResourceFamily::ParticleEmitters).count;
  out->SetNamedReal("partEmitterCount", emitters, MISC_MEMBER_FLAGS);
  ReportTable(out, quiet,
              {ResourceFamily::ParticleTypes, "partTypeCount", "partTypeMaxIndex", "partTypeArrayAllocatedSize",
               "Particle Types : %d (Max Index %d Allocated Size %d)\n"});

  // A family reported by its count alone; line takes a single %d.
  struct Plain {
    ResourceFamily family;
    const char* member;
    const char* line;
  };
  static const Plain kPlain[] = {
      {ResourceFamily::TimeSources, "timeSourceCount", "Time Sources: %d\n"},
      {ResourceFamily::Sprites, "spriteCount", "Sprites: %d\n"},
      {ResourceFamily::Paths, "pathCount", "Paths: %d\n"},
      {ResourceFamily::Fonts, "fontCount", "Fonts: %d\n"},
      {ResourceFamily::Rooms, "roomCount", "Rooms: %d\n"},
      {ResourceFamily::Timelines, "timelineCount", "Timelines: %d\n"},
  };
  // The size 6 here and in both loops must stay equal to the number of rows in kPlain. A new row
  // needs all three changed, or it is never reported.
  int32_t plain[6];
  for (int32_t i = 0; i < 6; ++i) {
    plain[i] = CountsOf(kPlain[i].family).count;
    out->SetNamedReal(kPlain[i].member, plain[i], MISC_MEMBER_FLAGS);
  }
  if (!quiet) {
    DebugConsole->Output("Surfaces: %d\n", surfaces);
    DebugConsole->Output("Particle Emitters: %d\n", emitters);
    for (int32_t i = 0; i < 6; ++i) DebugConsole->Output(kPlain[i].line, plain[i]);
  }
  // Without a hook or a current room the struct has no instanceCount member at all, rather than a
  // zero.
  RoomFields room{};
  if (Room_Hooks.current && Room_Hooks.current(&room)) {
    out->SetNamedReal("instanceCount", room.instanceCount, MISC_MEMBER_FLAGS);
    if (!quiet) DebugConsole->Output("Instances: %d\n", room.instanceCount);
  }
}

// Walks the current room's instance chain through m_roomNext. The number printed is the position
// in that chain, counted from 0, not an instance's id. Nothing is added to the struct handed back.
void DumpInstances() {
  RoomFields room{};
  if (!Room_Hooks.current || !Room_Hooks.current(&room)) return;
  int32_t n = 0;
  for (CInstance* i = room.firstInstance; i != nullptr; i = i->m_roomNext, ++n) {
    const char* name = Variable_Hooks.instanceObjectName ? Variable_Hooks.instanceObjectName(i) : nullptr;
    if (name != nullptr) {
      DebugConsole->Output("Instance %d of type %s\n", n, name);
    } else {
      DebugConsole->Output("Instance %d of unknown type \n", n);
    }
  }
}

enum class DebugCommand {
  DumpMemory,
  CrashNow,
  Ignored,
  BadRefsIgnore,
  BadRefsCrash,
  ThreadedGCOn,
  ThreadedGCOff,
  OutputDebugOn,
  OutputDebugOff,
  BreakOnError,
  ResourceCounts,
  DumpInstances,
  GetUsedMem
};

// One command text and how many of its leading characters are compared. With 6 for "DumpMemory"
// only "DumpMe" has to match, so "DumpMess" runs it too, while "Dump" does not because its
// terminator already differs. Case matters.
struct CommandEntry {
  const char* text;
  size_t compared;
  DebugCommand command;
};

// No compared prefix here is the start of another, so the present rows cannot hide each other. A
// new command that begins with an existing prefix has to stand above that row to be reached.
const CommandEntry kCommands[] = {
    {"DumpMemory", 6, DebugCommand::DumpMemory},
    {"CrashNow", 8, DebugCommand::CrashNow},
    {"gg_callback", 11, DebugCommand::Ignored},
    {"glDebug", 7, DebugCommand::Ignored},
    {"VMTraceOn", 9, DebugCommand::Ignored},
    {"VMTraceOff", 10, DebugCommand::Ignored},
    {"VMBadRefsIgnore", 15, DebugCommand::BadRefsIgnore},
    {"VMBadRefsCrash", 14, DebugCommand::BadRefsCrash},
    {"MultithreadGCOn", 15, DebugCommand::ThreadedGCOn},
    {"MultithreadGCOff", 15, DebugCommand::ThreadedGCOff},
    {"OutputDebugOn", 13, DebugCommand::OutputDebugOn},
    {"OutputDebugOff", 14, DebugCommand::OutputDebugOff},
    {"BreakOnError", 12, DebugCommand::BreakOnError},
    {"ResourceCounts", 14, DebugCommand::ResourceCounts},
    {"DumpInstances", 10, DebugCommand::DumpInstances},
    {"GetUsedMem", 10, DebugCommand::GetUsedMem},
};

// Only the memory, resource-count and used-memory commands write into out; for the switches and
// the instance list the script receives an empty struct.
void RunCommand(DebugCommand command, ZqrObjectBase* out, bool quiet) {
  switch (command) {
    case DebugCommand::DumpMemory:
      DumpMemory(out, quiet);
      break;
    // Recognised; ending the process on a script's request is not offered.
    case DebugCommand::CrashNow:
      break;
    case DebugCommand::Ignored:
      break;
    case DebugCommand::BadRefsIgnore:
      VM_BadRefsIgnore = true;
      break;
    case DebugCommand::BadRefsCrash:
      VM_BadRefsIgnore = false;
      break;
    case DebugCommand::ThreadedGCOn:
      GC_SetThreadSetting(true);
      break;
    case DebugCommand::ThreadedGCOff:
      GC_SetThreadSetting(false);
      break;
    case DebugCommand::OutputDebugOn:
      Console_SystemDebugOutput = true;
      break;
    case DebugCommand::OutputDebugOff:
      Console_SystemDebugOutput = false;
      break;
    case DebugCommand::BreakOnError:
      // The table holds no command that clears this flag again.
      ErrorDialog_BreakOnError = true;
      break;
    case DebugCommand::ResourceCounts:
      ResourceCountsCommand(out, quiet);
      break;
    case DebugCommand::DumpInstances:
      DumpInstances();
      break;
    case DebugCommand::GetUsedMem:
      GetUsedMem(out);
      break;
  }
}

}  // namespace

// The struct is made before the command is looked at, so a null or unknown command still hands
// back an empty struct. With too few arguments the result is not touched.
void F_DebugEvent(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  ZqrObjectBase* out = Misc_NewResultStruct(result);
  // The quiet flag is read only when exactly two arguments were passed; the test on argc comes
  // first so that args[1] is not read when it is absent.
  const bool quiet = argc == 2 && ZqrGB(args, 1);
  const char* command = ZqrGS(args, 0);
  if (command == nullptr) return;
  for (const CommandEntry& entry : kCommands) {
    if (std::strncmp(command, entry.text, entry.compared) == 0) {
      RunCommand(entry.command, out, quiet);
      break;
    }
  }
  // Reached by every command that is not null, whether or not an entry matched.
  Misc_LogCapture(command);
}
