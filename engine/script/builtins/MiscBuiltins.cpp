// Miscellaneous built-ins: events, alarms, debug output, overlay switches,
// collector controls and game speed (debug_event and the extension queries
// have files of their own).
// Invariants: text that came from a script reaches a console only as the
// argument of "%s"; a converted text's buffer is freed on every exit (also
// when a toString call throws); the structs handed back are new plain
// structs whose members are all set before the built-in returns.
#include "engine/script/builtins/MiscBuiltins.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/MiscBuiltinsInternal.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "engine/value/ValueText.h"

namespace {

// A console over one of the platform's streams; formats without a length limit.
class CPlatformStreamConsole final : public tagIConsole {
 public:
  explicit CPlatformStreamConsole(PlatformConsole stream) : m_stream(stream) {}
  // The format string is argument 2 and the variable ones start at 3, because the implicit object
  // pointer counts as argument 1.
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

// Text bytes in one piece of a long message; the buffer is one byte larger, for the terminator.
// Texts of up to kWholeLimit bytes are printed in a single call.
constexpr uint32_t kPieceBytes = 1023;
constexpr uint32_t kWholeLimit = 1024;

// NaN is tested for separately because it compares false with both limits and would otherwise be
// returned unchanged; it gives the low limit.
double Clamp(double d, double low, double high) {
  if (std::isnan(d) || d < low) return low;
  return d > high ? high : d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared with the other files of the group

bool Misc_DebuggerDisabled() { return (GameData_Header.debuggerFlags & 1) != 0; }

// Passes text on only while bit 0 of the game's debugger flags is clear and a capture hook is
// installed.
void Misc_LogCapture(const char* text) {
  if (!Misc_DebuggerDisabled() && Misc_Hooks.debugLogCapture) Misc_Hooks.debugLogCapture(1, text);
}

// result (released first) := a new plain struct; returns it.
ZqrObjectBase* Misc_NewResultStruct(RValue* result) {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  // The result must hold a valid value on entry, since its old content is released here before the
  // new object is put in.
  RValue_Free(result);
  RValue_InitObject(result, o);
  return o;
}

// A new array value of `count` reals or strings, owned by the current owner.
void Misc_NewArray(RValue* out, int32_t count, const double* reals, const char* const* texts) {
  // The target is treated as uninitialised: whatever it held is overwritten, not released, so a
  // caller with a live value must free it first. When no array can be created the value becomes
  // undefined and nothing is filled in.
  out->flags = 0;
  CountedArray* array = Array_Create();
  if (array != nullptr) array->owner = ArrayOwnerContext;
  out->arr = array;
  out->kind = array ? VALUE_ARRAY : VALUE_UNDEFINED;
  if (array == nullptr) return;
  // Filled from the highest index down: a count of 4 writes 3, 2, 1, 0. A count of 0 stores
  // nothing and leaves the new array as created.
  for (int32_t i = count - 1; i >= 0; --i) {
    MiscValueScope item;
    // The texts take precedence when given, with null entries stored as empty strings. Otherwise
    // reals must point to at least count numbers.
    if (texts != nullptr) {
      RValue_AssignString(&item.v, texts[i] ? texts[i] : "");
    } else {
      RValue_SetReal(&item.v, reals[i]);
    }
    RValue_ArraySetElement(out, &item.v, nullptr, i);
  }
}

// ---------------------------------------------------------------------------
// State

tagIConsole* OutputConsole = &g_platformOutput;
tagIConsole* DebugConsole = &g_platformDebug;
// These two return the platform consoles themselves, whatever OutputConsole and DebugConsole are
// currently pointing at.
tagIConsole* Console_PlatformOutput() { return &g_platformOutput; }
tagIConsole* Console_PlatformDebug() { return &g_platformDebug; }

DebugOverlayState Debug_Overlay = {0, 0, 1.0f, 0.8f};
bool VM_BadRefsIgnore = false;
bool Console_SystemDebugOutput = false;
bool ErrorDialog_BreakOnError = false;
// All hooks start out null, which is why each use tests its hook before calling it.
MiscBuiltinHooks Misc_Hooks = {};

// ---------------------------------------------------------------------------
// Debug output

void Debug_PrintValue(const RValue* value) {
  // Prints a string as it stands and any other kind through its text form. The text points either
  // into the value or into the converted buffer, so both must stay alive until the capture at the
  // end has run.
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
    // Counts the full pieces that come before the last one. Subtracting 1 keeps the last one from
    // being empty: 2046 bytes give one piece and a rest of 1023, where a plain division would give
    // two pieces and nothing left. 2047 bytes give two pieces and a rest of 1.
    const size_t pieces = (length - 1) / kPieceBytes;
    char piece[kPieceBytes + 1];
    for (size_t i = 0; i < pieces; ++i) {
      std::memcpy(piece, text + i * kPieceBytes, kPieceBytes);
      piece[kPieceBytes] = '\0';
      // Pieces carry no newline; only the final part ends the line, so a long text still reads as
      // one line on the console.
      OutputConsole->Output("%s", piece);
    }
    OutputConsole->Output("%s\n", text + pieces * kPieceBytes);
  } else {
    OutputConsole->Output("%s\n", text);
  }
  // The capture receives the whole text in one go, neither cut into pieces nor given a newline.
  Misc_LogCapture(text);
}

// With a string first, further arguments are turned into texts and put into its placeholders. With
// any other kind first, only that value is printed and the rest are ignored. A lone string is
// printed without placeholder handling.
void F_ShowDebugMessage(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) {
    // Nothing to print: an empty line.
    MiscValueScope empty;
    RValue_AssignString(&empty.v, "");
    Debug_PrintValue(&empty.v);
    return;
  }
  if (argc > 1 && RValue_Kind(&args[0]) == VALUE_STRING) {
    std::vector<const char*> texts;
    texts.reserve(static_cast<size_t>(argc - 1));
    for (int32_t i = 1; i < argc; ++i) texts.push_back(ZqrGS(args, i));
    MiscValueScope formatted;
    String_FormatPlaceholders(&formatted.v, RValue_StringText(&args[0]), texts.data(), argc - 1);
    Debug_PrintValue(&formatted.v);
    return;
  }
  Debug_PrintValue(&args[0]);
}

// Does the same as show_debug_message with a format string, but takes the placeholder values from
// an array. Wrong kinds raise an error and print nothing.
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
  // The length is read again on each turn, so an array that becomes shorter while its elements are
  // converted is not read past its new end. Elements added meanwhile are ignored because count was
  // taken beforehand.
  for (int32_t i = 0; i < count && i < array->length; ++i) texts.push_back(ZqrGS(array->items, i));
  MiscValueScope formatted;
  // Passes the number of texts actually gathered, which is below count if the loop stopped early.
  String_FormatPlaceholders(&formatted.v, RValue_StringText(&args[0]), texts.data(),
                            static_cast<int32_t>(texts.size()));
  Debug_PrintValue(&formatted.v);
}

// Showing sets the shown and FPS bits in both masks, while hiding clears only the shown bit in
// flags and leaves openWindows alone. The optional arguments are applied in either case, and an
// undefined one keeps the current setting, so a script can skip a position.
void F_ShowDebugOverlay(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  DebugOverlayState& s = Debug_Overlay;
  if (ZqrGB(args, 0)) {
    s.flags |= DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS;
    s.openWindows |= DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS;
  } else {
    s.flags &= ~DEBUG_OVERLAY_SHOWN;
  }
  // Must come after the first argument is handled, because showing has just set the FPS bit:
  // (true, false) ends with that bit clear in openWindows but still set in flags.
  if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED) {
    if (ZqrGB(args, 1)) {
      s.openWindows |= DEBUG_WINDOW_FPS;
    } else {
      s.openWindows &= ~DEBUG_WINDOW_FPS;
    }
  }
  if (argc >= 3 && RValue_Kind(&args[2]) != VALUE_UNDEFINED) {
    // Held between 0.5 and 4: 10 becomes 4, while 0.1 and NaN become 0.5.
    s.scale = static_cast<float>(Clamp(ZqrGR(args, 2), 0.5, 4.0));
  }
  if (argc >= 4 && RValue_Kind(&args[3]) != VALUE_UNDEFINED) {
    s.alpha = static_cast<float>(Clamp(ZqrGR(args, 3), 0.0, 1.0));
  }
}

// Turning the log off also clears the shown bit, so F_IsDebugOverlayOpen then answers false even
// if the overlay had been opened by show_debug_overlay. The masks' FPS bits and openWindows are
// not touched.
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

// ---------------------------------------------------------------------------
// Events and alarms

void event_inherited_direct(CInstance* self, CInstance* other) {
  int32_t objectIndex = -1;
  int32_t type = 0;
  int32_t number = 0;
  // When no event is running the index is forced back to -1, whatever the hook may have written,
  // so the check below is made on a definite value.
  if (Misc_Hooks.runningEvent && !Misc_Hooks.runningEvent(&objectIndex, &type, &number)) objectIndex = -1;
  if (!Misc_Hooks.objectExists || !Misc_Hooks.objectExists(objectIndex)) {
    Error_Raise("Attempt to dispatch event on non-instance object");
    return;
  }
  // The same event type and number are run again for the parent of the object whose event is
  // running, with self and other unchanged. Without a parent hook the index passed on is -1.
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

// Names the object whose event is to run, so it uses the hook that takes an object index, as
// event_inherited_direct does; event_perform and event_user pass only type and number.
void F_EventPerformObject(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  const int32_t object = ZqrGI32(args, 0);
  const int32_t type = ZqrGI32(args, 1);
  const int32_t number = ZqrGI32(args, 2);
  if (Misc_Hooks.performEvent) Misc_Hooks.performEvent(self, other, object, type, number);
}

void F_EventUser(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // User events are numbered from 10 within type 7, so argument 3 runs number 13. The sum is made
  // in 64 bits because adding 10 to an argument near INT32_MAX would overflow a 32-bit integer.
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
  // Alarms are reached only through an object of the instance kind. For anything else, such as a
  // struct as self, the result stays as it came in.
  if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) return;
  RValue_SetReal(result, self->GetAlarm(ZqrGI32(args, 0)));
}

void F_AlarmSet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  ZqrGInstanceContext(self);
  ZqrObjectBase* object = Script_Object(self);
  // The same kind check as in F_AlarmGet; for a self that is not an instance the call does
  // nothing.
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
  // Negative targets are stored as 0.
  GC_SetTargetFrameTime(micros < 0 ? 0 : micros);
}

void F_GcGetTargetFrameTime(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetInt64(result, GC_GetTargetFrameTime());
}

void F_GcGetStats(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GCStats stats{};
  GC_GetStats(&stats);
  // The tally is finished before the result struct and the array are created, so neither can
  // appear in its own count. It uses doubles because Misc_NewArray takes reals.
  double perGeneration[GC_GENERATIONS] = {};
  const int32_t length = GC_TableLength();
  for (int32_t slot = 0; slot < length; ++slot) {
    const ZqrObjectBase* o = GC_TableEntry(slot);
    // Table slots may be empty, and the generation is checked against both ends before it serves
    // as an index.
    if (o != nullptr && o->m_generation >= 0 && o->m_generation < GC_GENERATIONS) perGeneration[o->m_generation] += 1;
  }
  ZqrObjectBase* out = Misc_NewResultStruct(result);
  out->SetNamedReal("objects_touched", stats.objectsTouched, MISC_MEMBER_FLAGS);
  out->SetNamedReal("objects_collected", stats.objectsCollected, MISC_MEMBER_FLAGS);
  out->SetNamedReal("traversal_time", static_cast<double>(stats.traversalTime), MISC_MEMBER_FLAGS);
  out->SetNamedReal("collection_time", static_cast<double>(stats.collectionTime), MISC_MEMBER_FLAGS);
  out->SetNamedReal("gc_frame", stats.gcFrame, MISC_MEMBER_FLAGS);
  out->SetNamedReal("generation_collected", stats.generationCollected, MISC_MEMBER_FLAGS);
  out->SetNamedReal("num_generations", GC_GENERATIONS, MISC_MEMBER_FLAGS);
  MiscValueScope counts;
  Misc_NewArray(&counts.v, GC_GENERATIONS, perGeneration, nullptr);
  out->SetNamedValue("num_objects_in_generation", &counts.v, MISC_MEMBER_FLAGS);
}

// ---------------------------------------------------------------------------
// Game speed

void F_GameSetSpeed(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Turns the requested speed into frames per second for the room clock. Type 0 gives that number
  // directly, type 1 gives microseconds per frame; a negative speed raises an error and leaves the
  // clock alone.
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const double speed = ZqrGR(args, 0);
  const int32_t type = ZqrGI32(args, 1);
  if (speed < 0.0) {
    Error_Raise("game_set_speed() - game time can't run backwards");
    return;
  }
  double fps;
  // Zero is dealt with before the type is looked at, which keeps type 1 from dividing by it; 0
  // therefore means 0 frames per second for any type.
  if (speed == 0.0) {
    fps = 0.0;
  } else if (type == 0) {
    fps = speed;
  } else if (type == 1) {
    // 20000 microseconds per frame give 50 frames per second.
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
  // Written as a negated comparison so that NaN is caught together with zero and negative rates;
  // the division below then always has a positive divisor.
  if (!(fps > 0.0)) {
    RValue_SetReal(result, 0.0);
    return;
  }
  // Any type other than 0 is answered in microseconds per frame, whereas game_set_speed accepts
  // only type 1 for that. At 50 frames per second the answer is 20000.
  RValue_SetReal(result, type == 0 ? fps : 1000000.0 / fps);
}

// ---------------------------------------------------------------------------
// Stubs

void Builtin_StubMinusOne(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, -1.0); }
void Builtin_StubZero(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0.0); }
