// Miscellaneous built-ins: events, alarms, debug output, overlay switches,
// debug_event, collector controls, game speed and extension queries.
// Invariants: text that came from a script reaches a console only as the
// argument of "%s"; a converted text's buffer is freed on every exit (also
// when a toString call throws); the structs handed back are new plain
// structs whose members are all set before the built-in returns.
#include "engine/script/builtins/MiscBuiltins.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/Nursery.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ValueText.h"
#include "engine/value/Variable.h"

namespace {

// A console over one of the platform's streams; formats without a length limit.
class CPlatformStreamConsole final : public tagIConsole {
 public:
  explicit CPlatformStreamConsole(PlatformConsole stream) : m_stream(stream) {}
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

 private:
  PlatformConsole m_stream;
};

void CPlatformStreamConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Platform_ConsoleVPrintf(m_stream, format, args);
  va_end(args);
}

CPlatformStreamConsole g_platformOutput(PlatformConsole::Output);
CPlatformStreamConsole g_platformDebug(PlatformConsole::Debug);

constexpr uint32_t kPieceBytes = 1023;
constexpr uint32_t kWholeLimit = 1024;
constexpr uint32_t kMemberFlags = RVALUE_FLAG_ALL_PROPERTIES;

bool DebuggerDisabled() { return (GameData_Header.debuggerFlags & 1) != 0; }

void LogCapture(const char* text) {
  if (!DebuggerDisabled() && Misc_Hooks.debugLogCapture) Misc_Hooks.debugLogCapture(1, text);
}

struct ValueScope {
  RValue v;
  ValueScope() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~ValueScope() { RValue_Free(&v); }
  ValueScope(const ValueScope&) = delete;
  ValueScope& operator=(const ValueScope&) = delete;
};

// result (released first) := a new plain struct; returns it.
ZqrObjectBase* NewResultStruct(RValue* result) {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  RValue_Free(result);
  RValue_InitObject(result, o);
  return o;
}

// A new array value of `count` reals or strings, owned by the current owner.
void NewArray(RValue* out, int32_t count, const double* reals, const char* const* texts) {
  out->flags = 0;
  CountedArray* array = Array_Create();
  if (array != nullptr) array->owner = ArrayOwnerContext;
  out->arr = array;
  out->kind = array ? VALUE_ARRAY : VALUE_UNDEFINED;
  if (array == nullptr) return;
  for (int32_t i = count - 1; i >= 0; --i) {
    ValueScope item;
    if (texts != nullptr) {
      RValue_AssignString(&item.v, texts[i] ? texts[i] : "");
    } else {
      RValue_SetReal(&item.v, reals[i]);
    }
    RValue_ArraySetElement(out, &item.v, nullptr, i);
  }
}

double Clamp(double d, double low, double high) {
  if (std::isnan(d) || d < low) return low;
  return d > high ? high : d;
}

// ---- debug_event ---------------------------------------------------------------------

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
    out->SetNamedInt64(line.member, line.value, kMemberFlags);
    if (!quiet) {
      OutputConsole->Output(line.format, static_cast<long long>(line.value),
                            static_cast<unsigned long long>(line.value), static_cast<double>(line.value) / 1048576.0);
    }
  }
}

int64_t SystemPrivateBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  int64_t bytes = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long long kb = 0;
    if (std::sscanf(line, "RssAnon: %lld kB", &kb) == 1) {
      bytes = static_cast<int64_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

void GetUsedMem(ZqrObjectBase* out) {
  const int64_t bytes = Misc_Hooks.processPrivateBytes ? Misc_Hooks.processPrivateBytes() : SystemPrivateBytes();
  if (bytes < 0) {
    out->SetNamedReal("usedMem", -1.0, kMemberFlags);
  } else {
    out->SetNamedInt64("usedMem", bytes, kMemberFlags);
  }
}

ResourceCounts CountsOf(ResourceFamily family) {
  ResourceCounts c{0, -1, 0};
  if (Misc_Hooks.resourceCounts) Misc_Hooks.resourceCounts(family, &c);
  return c;
}

struct TableFamily {
  ResourceFamily family;
  const char* count;
  const char* maxIndex;
  const char* allocated;
  const char* line;
};

void ReportTable(ZqrObjectBase* out, bool quiet, const TableFamily& t) {
  const ResourceCounts c = CountsOf(t.family);
  out->SetNamedReal(t.count, c.count, kMemberFlags);
  out->SetNamedReal(t.maxIndex, c.maxIndex, kMemberFlags);
  out->SetNamedReal(t.allocated, c.allocated, kMemberFlags);
  if (!quiet) DebugConsole->Output(t.line, c.count, c.maxIndex, c.allocated);
}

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

  const int32_t surfaces = CountsOf(ResourceFamily::Surfaces).count;
  out->SetNamedReal("surfaceCount", surfaces, kMemberFlags);
  ReportTable(out, quiet,
              {ResourceFamily::AudioEmitters, "audioEmitterCount", "audioEmitterMaxIndex",
               "audioEmitterArrayAllocatedSize", "Audio Emitters : %d (Max Index %d Allocated Size %d)\n"});
  ReportTable(out, quiet,
              {ResourceFamily::ParticleSystems, "partSystemCount", "partSystemMaxIndex", "partSystemArrayAllocatedSize",
               "Particle Systems : %d (Max Index %d Allocated Size %d)\n"});
  const int32_t emitters = CountsOf(ResourceFamily::ParticleEmitters).count;
  out->SetNamedReal("partEmitterCount", emitters, kMemberFlags);
  ReportTable(out, quiet,
              {ResourceFamily::ParticleTypes, "partTypeCount", "partTypeMaxIndex", "partTypeArrayAllocatedSize",
               "Particle Types : %d (Max Index %d Allocated Size %d)\n"});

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
  int32_t plain[6];
  for (int32_t i = 0; i < 6; ++i) {
    plain[i] = CountsOf(kPlain[i].family).count;
    out->SetNamedReal(kPlain[i].member, plain[i], kMemberFlags);
  }
  if (!quiet) {
    DebugConsole->Output("Surfaces: %d\n", surfaces);
    DebugConsole->Output("Particle Emitters: %d\n", emitters);
    for (int32_t i = 0; i < 6; ++i) DebugConsole->Output(kPlain[i].line, plain[i]);
  }
  RoomFields room{};
  if (Room_Hooks.current && Room_Hooks.current(&room)) {
    out->SetNamedReal("instanceCount", room.instanceCount, kMemberFlags);
    if (!quiet) DebugConsole->Output("Instances: %d\n", room.instanceCount);
  }
}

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

struct CommandEntry {
  const char* text;
  size_t compared;
  DebugCommand command;
};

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

// ---- extensions ------------------------------------------------------------------------

int32_t FindPackage(const char* name) {
  return (name != nullptr && Misc_Hooks.extensionFind) ? Misc_Hooks.extensionFind(name) : -1;
}

bool ExactArgs(int32_t argc, int32_t n, const char* message) {
  if (argc == n) return true;
  Error_Raise("%s", message);
  return false;
}

int32_t OptionCount(int32_t package) {
  const int32_t n = Misc_Hooks.extensionOptionCount ? Misc_Hooks.extensionOptionCount(package) : 0;
  return n > 0 ? n : 0;
}

const char* OptionName(int32_t package, int32_t i) {
  return Misc_Hooks.extensionOptionName ? Misc_Hooks.extensionOptionName(package, i) : nullptr;
}

// out (uninitialised) := the option's value, undefined when there is none.
void OptionValue(int32_t package, const char* option, RValue* out) {
  out->flags = 0;
  RValue_InitUndefined(out);
  if (package < 0 || option == nullptr || !Misc_Hooks.extensionOptionValue) return;
  Misc_Hooks.extensionOptionValue(package, option, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// State

tagIConsole* OutputConsole = &g_platformOutput;
tagIConsole* DebugConsole = &g_platformDebug;
tagIConsole* Console_PlatformOutput() { return &g_platformOutput; }
tagIConsole* Console_PlatformDebug() { return &g_platformDebug; }

DebugOverlayState Debug_Overlay = {0, 0, 1.0f, 1.0f};
bool VM_BadRefsIgnore = false;
bool Console_SystemDebugOutput = false;
bool ErrorDialog_BreakOnError = false;
MiscBuiltinHooks Misc_Hooks = {};

// ---------------------------------------------------------------------------
// Debug output

void Debug_PrintValue(const RValue* value) {
  CTextBufferScope converted;
  const char* text = RValue_StringText(value);
  if (RValue_Kind(value) == VALUE_STRING) {
    if (text == nullptr) text = "";
  } else {
    TextBuffer_AppendValue(&converted.buffer, value);
    text = converted.buffer.data ? converted.buffer.data : "";
  }
  const size_t length = std::strlen(text);
  if (length > kWholeLimit) {
    const size_t pieces = (length - 1) / kPieceBytes;
    char piece[kPieceBytes + 1];
    for (size_t i = 0; i < pieces; ++i) {
      std::memcpy(piece, text + i * kPieceBytes, kPieceBytes);
      piece[kPieceBytes] = '\0';
      OutputConsole->Output("%s", piece);
    }
    OutputConsole->Output("%s\n", text + pieces * kPieceBytes);
  } else {
    OutputConsole->Output("%s\n", text);
  }
  LogCapture(text);
}

void F_ShowDebugMessage(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) {
    // Nothing to print: an empty line.
    ValueScope empty;
    RValue_AssignString(&empty.v, "");
    Debug_PrintValue(&empty.v);
    return;
  }
  if (argc > 1 && RValue_Kind(&args[0]) == VALUE_STRING) {
    std::vector<const char*> texts;
    texts.reserve(static_cast<size_t>(argc - 1));
    for (int32_t i = 1; i < argc; ++i) texts.push_back(ZqrGS(args, i));
    ValueScope formatted;
    String_FormatPlaceholders(&formatted.v, RValue_StringText(&args[0]), texts.data(), argc - 1);
    Debug_PrintValue(&formatted.v);
    return;
  }
  Debug_PrintValue(&args[0]);
}

void F_ShowDebugMessageExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  if (RValue_Kind(&args[0]) != VALUE_STRING) {
    Error_Raise("show_debug_message_ext :: argument 0 is not a string");
    return;
  }
  if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
    Error_Raise("show_debug_message_ext :: argument 1 is not an array");
    return;
  }
  CountedArray* array = args[1].arr;
  const int32_t count = array ? array->length : 0;
  std::vector<const char*> texts;
  texts.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count && i < array->length; ++i) texts.push_back(ZqrGS(array->items, i));
  ValueScope formatted;
  String_FormatPlaceholders(&formatted.v, RValue_StringText(&args[0]), texts.data(),
                            static_cast<int32_t>(texts.size()));
  Debug_PrintValue(&formatted.v);
}

void F_ShowDebugOverlay(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  DebugOverlayState& s = Debug_Overlay;
  if (ZqrGB(args, 0)) {
    s.flags |= DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS;
    s.openWindows |= DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS;
  } else {
    s.flags &= ~DEBUG_OVERLAY_SHOWN;
  }
  if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED) {
    if (ZqrGB(args, 1)) {
      s.openWindows |= DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS;
    } else {
      s.openWindows &= ~DEBUG_WINDOW_FPS;
    }
  }
  if (argc >= 3 && RValue_Kind(&args[2]) != VALUE_UNDEFINED) {
    s.scale = static_cast<float>(Clamp(ZqrGR(args, 2), 0.5, 4.0));
  }
  if (argc >= 4 && RValue_Kind(&args[3]) != VALUE_UNDEFINED) {
    s.alpha = static_cast<float>(Clamp(ZqrGR(args, 3), 0.0, 1.0));
  }
}

void F_ShowDebugLog(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (ZqrGB(args, 0)) {
    Debug_Overlay.flags |= DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG;
  } else {
    Debug_Overlay.flags &= ~(DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_LOG);
  }
}

void F_IsDebugOverlayOpen(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetBool(result, (Debug_Overlay.flags & DEBUG_OVERLAY_SHOWN) ? 1 : 0);
}

void F_DebugEvent(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  ZqrObjectBase* out = NewResultStruct(result);
  const bool quiet = argc == 2 && ZqrGB(args, 1);
  const char* command = ZqrGS(args, 0);
  if (command == nullptr) return;
  for (const CommandEntry& entry : kCommands) {
    if (std::strncmp(command, entry.text, entry.compared) == 0) {
      RunCommand(entry.command, out, quiet);
      break;
    }
  }
  LogCapture(command);
}

// ---------------------------------------------------------------------------
// Events and alarms

void event_inherited_direct(CInstance* self, CInstance* other) {
  int32_t objectIndex = -1;
  int32_t type = 0;
  int32_t number = 0;
  if (Misc_Hooks.runningEvent && !Misc_Hooks.runningEvent(&objectIndex, &type, &number)) objectIndex = -1;
  if (!Misc_Hooks.objectExists || !Misc_Hooks.objectExists(objectIndex)) {
    Error_Raise("Attempt to dispatch event on non-instance object");
    return;
  }
  const int32_t parent = Misc_Hooks.objectParent ? Misc_Hooks.objectParent(objectIndex) : -1;
  if (Misc_Hooks.performEvent) Misc_Hooks.performEvent(self, other, parent, type, number);
}

void F_EventInherited(RValue*, CInstance* self, CInstance* other, int32_t, RValue*) {
  event_inherited_direct(self, other);
}

void F_EventPerform(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t type = ZqrGI32(args, 0);
  const int32_t number = ZqrGI32(args, 1);
  if (Misc_Hooks.performEventGuarded) Misc_Hooks.performEventGuarded(self, other, type, number);
}

void F_EventPerformObject(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  const int32_t object = ZqrGI32(args, 0);
  const int32_t type = ZqrGI32(args, 1);
  const int32_t number = ZqrGI32(args, 2);
  if (Misc_Hooks.performEvent) Misc_Hooks.performEvent(self, other, object, type, number);
}

void F_EventUser(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int64_t number = int64_t(ZqrGI32(args, 0)) + 10;
  if (number > INT32_MAX) return;  // no such user event
  if (Misc_Hooks.performEventGuarded) Misc_Hooks.performEventGuarded(self, other, 7, static_cast<int32_t>(number));
}

void F_EventPerformAsync(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t number = ZqrGI32(args, 0);
  const int32_t map = ZqrGI32(args, 1);
  if (Misc_Hooks.asyncQueueEvent) Misc_Hooks.asyncQueueEvent(number, map);
}

void F_AlarmGet(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  ZqrGInstanceContext(self);
  ZqrObjectBase* object = Script_Object(self);
  if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) return;
  RValue_SetReal(result, self->GetAlarm(ZqrGI32(args, 0)));
}

void F_AlarmSet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  ZqrGInstanceContext(self);
  ZqrObjectBase* object = Script_Object(self);
  if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) return;
  self->SetAlarm(ZqrGI32(args, 0), ZqrGI32(args, 1));
}

// ---------------------------------------------------------------------------
// Collector

void F_GcCollect(RValue*, CInstance*, CInstance*, int32_t, RValue*) { GC_RequestCollection(); }

void F_GcEnable(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  GC_SetAutomatic(ZqrGB(args, 0));
}

void F_GcIsEnabled(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, GC_IsAutomatic() ? 1.0 : 0.0);
}

void F_GcTargetFrameTime(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int64_t micros = ZqrGI64(args, 0);
  GC_SetTargetFrameTime(micros < 0 ? 0 : micros);
}

void F_GcGetTargetFrameTime(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetInt64(result, GC_GetTargetFrameTime());
}

void F_GcGetStats(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GCStats stats{};
  GC_GetStats(&stats);
  double perGeneration[GC_GENERATIONS] = {};
  const int32_t length = GC_TableLength();
  for (int32_t slot = 0; slot < length; ++slot) {
    const ZqrObjectBase* o = GC_TableEntry(slot);
    if (o != nullptr && o->m_generation >= 0 && o->m_generation < GC_GENERATIONS) perGeneration[o->m_generation] += 1;
  }
  ZqrObjectBase* out = NewResultStruct(result);
  out->SetNamedReal("objects_touched", stats.objectsTouched, kMemberFlags);
  out->SetNamedReal("objects_collected", stats.objectsCollected, kMemberFlags);
  out->SetNamedReal("traversal_time", static_cast<double>(stats.traversalTime), kMemberFlags);
  out->SetNamedReal("collection_time", static_cast<double>(stats.collectionTime), kMemberFlags);
  out->SetNamedReal("gc_frame", stats.gcFrame, kMemberFlags);
  out->SetNamedReal("generation_collected", stats.generationCollected, kMemberFlags);
  out->SetNamedReal("num_generations", GC_GENERATIONS, kMemberFlags);
  ValueScope counts;
  NewArray(&counts.v, GC_GENERATIONS, perGeneration, nullptr);
  out->SetNamedValue("num_objects_in_generation", &counts.v, kMemberFlags);
}

// ---------------------------------------------------------------------------
// Game speed

void F_GameSetSpeed(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const double speed = ZqrGR(args, 0);
  const int32_t type = ZqrGI32(args, 1);
  if (speed < 0.0) {
    Error_Raise("game_set_speed() - game time can't run backwards");
    return;
  }
  double fps;
  if (speed == 0.0) {
    fps = 0.0;
  } else if (type == 0) {
    fps = speed;
  } else if (type == 1) {
    fps = 1000000.0 / speed;
  } else {
    return;
  }
  if (Room_Hooks.gameClockSetFPS) Room_Hooks.gameClockSetFPS(fps);
}

void F_GameGetSpeed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t type = ZqrGI32(args, 0);
  const double fps = Room_Hooks.gameClockGetFPS ? Room_Hooks.gameClockGetFPS() : 0.0;
  if (!(fps > 0.0)) {
    RValue_SetReal(result, 0.0);
    return;
  }
  RValue_SetReal(result, type == 0 ? fps : 1000000.0 / fps);
}

// ---------------------------------------------------------------------------
// Extensions

void F_ExtensionExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_exists() - requires one argument to be passed in")) return;
  RValue_SetReal(result, FindPackage(ZqrGS(args, 0)) >= 0 ? 1.0 : 0.0);
}

void F_ExtensionGetVersion(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_version() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package < 0) return;
  const char* version = Misc_Hooks.extensionVersion ? Misc_Hooks.extensionVersion(package) : nullptr;
  RValue_AssignString(result, version ? version : "");
}

void F_ExtensionGetOptions(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_options() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package < 0) return;
  ZqrObjectBase* out = NewResultStruct(result);
  const int32_t count = OptionCount(package);
  for (int32_t i = 0; i < count; ++i) {
    const char* name = OptionName(package, i);
    if (name == nullptr) continue;
    ValueScope value;
    OptionValue(package, name, &value.v);
    out->SetNamedValue(name, &value.v, kMemberFlags);
  }
}

void F_ExtensionGetOptionCount(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_option_count() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package >= 0) RValue_SetReal(result, OptionCount(package));
}

void F_ExtensionGetOptionNames(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 1, "extension_get_option_names() - requires one argument to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  if (package < 0) return;
  const int32_t count = OptionCount(package);
  std::vector<const char*> names(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) names[static_cast<size_t>(i)] = OptionName(package, i);
  RValue_Free(result);
  NewArray(result, count, nullptr, names.data());
}

void F_ExtensionGetOptionValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!ExactArgs(argc, 2, "extension_get_option_value() - requires two arguments to be passed in")) return;
  const int32_t package = FindPackage(ZqrGS(args, 0));
  const char* option = ZqrGS(args, 1);
  ValueScope value;
  OptionValue(package, option, &value.v);
  RValue_Free(result);
  *result = value.v;
  RValue_InitUndefined(&value.v);
}

const char* Extension_GetVersionText(const char* package) {
  const int32_t p = FindPackage(package);
  const char* version = (p >= 0 && Misc_Hooks.extensionVersion) ? Misc_Hooks.extensionVersion(p) : nullptr;
  if (p < 0) return "undefined";
  return version ? version : "";
}

void Extension_GetOptionByName(RValue* result, const char* package, const char* option) {
  ValueScope value;
  OptionValue(FindPackage(package), option, &value.v);
  RValue_Free(result);
  *result = value.v;
  RValue_InitUndefined(&value.v);
}

double Extension_GetOptionReal(const char* package, const char* option) {
  ValueScope value;
  OptionValue(FindPackage(package), option, &value.v);
  switch (RValue_Kind(&value.v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return value.v.real;
    case VALUE_INT32:
      return value.v.i32;
    case VALUE_INT64:
      return static_cast<double>(value.v.i64);
    default:
      return 0.0;  // texts and other kinds have no number here
  }
}

const char* Extension_GetOptionText(const char* package, const char* option) {
  ValueScope value;
  OptionValue(FindPackage(package), option, &value.v);
  // The value is released here: its text is kept in the nursery.
  return Nursery_CopyText(ZqrGS(&value.v, 0));
}

// ---------------------------------------------------------------------------
// Stubs

void Builtin_StubMinusOne(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, -1.0); }
void Builtin_StubZero(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0.0); }
