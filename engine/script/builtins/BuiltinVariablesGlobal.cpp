// The global built-in variables: the script context and constants, game
// identity and folders, clock and calendar, input, events and errors, and
// the legacy score, lives and health.
// Invariants: the argument variables never touch a value outside the
// current argument array; a caption holds one counted reference to its
// record and a getter hands out a copy of the text, never the record.
#include <cmath>
#include <cstring>
#include <ctime>

#include "engine/platform/Clock.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/BuiltinVariablesAccessors.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"

namespace {

// GV_argument and SetArgumentN raise this same text, so reading and writing a missing argument
// fail alike. It is passed through "%s" and never used as a format itself.
constexpr const char* kArgumentError = "illegal access of argument, argument is not provided to script";

// The guard for indexing Argument_Values. A null array, a negative number and a number at or past
// Argument_Count all fail: with a count of 2, only 0 and 1 pass.
bool ArgumentProvided(int32_t n) { return Argument_Values && n >= 0 && n < Argument_Count; }

// Serves the numbered getters argument0 to argument15. A missing argument is no error here: the
// script reads undefined and the call still succeeds, unlike GV_argument, which raises.
bool GetArgumentN(int32_t n, CInstance* self, int32_t arrayIndex, RValue* out) {
  // out arrives uninitialised, so it gets a defined value before the early return can hand it
  // back.
  RValue_InitUndefined(out);
  if (!ArgumentProvided(n)) return true;
  // arrayIndex selects an element inside the argument's own value; n has already selected the
  // argument.
  return RValue_ArrayGet(out, &Argument_Values[n], self, arrayIndex, false, false);
}

// Writes outside the current argument array would land in memory nobody
// owns: they raise the same error as a read of a missing argument.
bool SetArgumentN(int32_t n, CInstance* self, int32_t arrayIndex, const RValue* value) {
  if (!ArgumentProvided(n)) {
    Error_Raise("%s", kArgumentError);
    return false;
  }
  // Assigns in place into the argument array, so later reads of the same argument in this call see
  // the new value.
  RValue_ArrayAssign(&Argument_Values[n], value, self, arrayIndex);
  return true;
}

// A slot without a record reads as the empty string, because BuiltinVar_String turns null into "".
bool CaptionGet(RValue* out, const CountedString* record) {
  return BuiltinVar_String(out, record ? record->text : nullptr);
}

// A string value's record is kept with a new reference; anything else
// leaves no text.
void CaptionSet(CountedString** slot, const RValue* value) {
  // The new reference is taken before the old one is released. If value holds the very record
  // already in the slot, releasing first could drop its last reference and leave the copy reading
  // freed memory.
  CountedString* keep = nullptr;
  if (RValue_Kind(value) == VALUE_STRING && value->str) {
    RValue copy;
    RValue_CopyConstruct(&copy, value);  // takes the reference
    // The reference taken by the copy moves into the slot here, so copy must not be released as
    // well.
    keep = copy.str;
  }
  // The slot owned one reference to the old record and gives it up before the pointer is
  // overwritten; otherwise that record would leak.
  if (*slot) CountedString_Release(*slot);
  *slot = keep;
}

// Stores strictly 0 or 1, so the getters can return the byte directly. The value is rounded first,
// ties to even: 0.5 becomes 0 and clears the flag, 0.6 becomes 1 and sets it, and negative numbers
// clear it.
bool ShowFlag(uint8_t* flag, const RValue* value) {
  *flag = BuiltinVar_AtLeastOne(value) ? 1 : 0;
  return true;
}

// Hooks are optional function pointers. A getter passes the value a script should read when none
// is installed: 0 for keys, -1 for events and references.
int32_t HookInt(int32_t (*hook)(), int32_t fallback) { return hook ? hook() : fallback; }

// An installed hook replaces the system clock entirely, and its failure is passed on without
// falling back to local time.
bool CurrentDate(BuiltinDate* date) {
  if (BuiltinVariable_Hooks.currentDate) return BuiltinVariable_Hooks.currentDate(date);
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // localtime_r fills the caller's own struct, so no static buffer is shared between threads. The
  // C library counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become year
  // 2024, month 1. The weekday stays as it is, with 0 for Sunday.
  if (!localtime_r(&now, &parts)) return false;
  *date = BuiltinDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                      parts.tm_hour,        parts.tm_min,     parts.tm_sec};
  return true;
}

// The pointer to member lets one function serve all the calendar getters. Each call reads the
// clock again, so a script reading the minute and then the second may get them from two different
// moments.
bool DateField(RValue* out, int32_t BuiltinDate::*field) {
  BuiltinDate date{};
  // A date that cannot be determined reads as 0 in every field and raises nothing.
  if (!CurrentDate(&date)) return BuiltinVar_Real(out, 0.0);
  return BuiltinVar_Real(out, date.*field);
}

// Writes the bit pattern directly, so the exact NaN or infinity encoding reaches the script
// without passing through floating-point arithmetic.
bool NumberBits(RValue* out, uint64_t bits) {
  out->bits = bits;
  out->kind = VALUE_REAL;
  return true;
}

// The UTF-8 form of one code point (at most 4 bytes and the terminator).
void EncodeUtf8(uint32_t c, char* text) {
  // The ASCII range is one byte. Code point 0 therefore gives a terminator at once, which reads as
  // an empty string.
  if (c < 0x80) {
    text[0] = static_cast<char>(c);
    text[1] = '\0';
  } else if (c < 0x800) {
    // The top 5 bits go into the lead byte and the low 6 into the continuation byte: 0xE9 gives
    // 0xC3 0xA9.
    text[0] = static_cast<char>(0xC0 | (c >> 6));
    text[1] = static_cast<char>(0x80 | (c & 0x3F));
    text[2] = '\0';
  } else if (c < 0x10000) {
    // Splits 16 bits as 4, 6 and 6: 0x20AC gives 0xE2 0x82 0xAC.
    text[0] = static_cast<char>(0xE0 | (c >> 12));
    text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text[2] = static_cast<char>(0x80 | (c & 0x3F));
    text[3] = '\0';
  } else {
    // Splits 21 bits as 3, 6, 6 and 6: 0x1F600 gives 0xF0 0x9F 0x98 0x80. The 0x07 mask keeps
    // higher bits from spilling into the lead byte's marker.
    text[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    text[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text[3] = static_cast<char>(0x80 | (c & 0x3F));
    text[4] = '\0';
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Script context

bool GV_argument_relative(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, Argument_Relative ? 1 : 0); }
bool GV_argument_count(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, Argument_Count); }

// For the plain argument array, arrayIndex is the argument number itself. A missing one raises and
// returns false with out left unwritten.
bool GV_argument(CInstance*, int32_t arrayIndex, RValue* out) {
  if (!ArgumentProvided(arrayIndex)) {
    Error_Raise("%s", kArgumentError);
    return false;
  }
  // Copy construction rather than assignment, since out holds no earlier value that could be
  // released.
  RValue_CopyConstruct(out, &Argument_Values[arrayIndex]);
  return true;
}
bool SV_argument(CInstance* self, int32_t arrayIndex, RValue* value) {
  // Numbers outside 0 to 15 select argument 0, so argument[16] = v writes where argument[0] = v
  // does. SetArgumentN still checks the result against the current count.
  const int32_t n = (arrayIndex >= 0 && arrayIndex <= 15) ? arrayIndex : 0;
  // ARRAY_INDEX_NONE because the index was used up choosing the argument; the assignment replaces
  // the whole value, not one element of it.
  return SetArgumentN(n, self, ARRAY_INDEX_NONE, value);
}

// Pastes n into the names, giving a getter and setter pair per argument. Here arrayIndex is passed
// on, so argument0[3] = v writes element 3 of the array held in argument 0, while argument[3] = v
// writes argument 3.
#define ARGUMENT_N(n)                                                       \
  bool GV_argument##n(CInstance* self, int32_t arrayIndex, RValue* out) {   \
    return GetArgumentN(n, self, arrayIndex, out);                          \
  }                                                                         \
  bool SV_argument##n(CInstance* self, int32_t arrayIndex, RValue* value) { \
    return SetArgumentN(n, self, arrayIndex, value);                        \
  }
// The numbers 0 to 15 match the range accepted by SV_argument; changing one means changing the
// other.
ARGUMENT_N(0)
ARGUMENT_N(1)
ARGUMENT_N(2)
ARGUMENT_N(3)
ARGUMENT_N(4)
ARGUMENT_N(5)
ARGUMENT_N(6)
ARGUMENT_N(7)
ARGUMENT_N(8)
ARGUMENT_N(9)
ARGUMENT_N(10)
ARGUMENT_N(11)
ARGUMENT_N(12)
ARGUMENT_N(13)
ARGUMENT_N(14)
ARGUMENT_N(15)
#undef ARGUMENT_N

// ---------------------------------------------------------------------------
// Constants

bool GV_debug_mode(CInstance*, int32_t, RValue* out) {
  // The sense is inverted: bit 0 of debuggerFlags being set reads as 0, and being clear reads as
  // 1.
  return BuiltinVar_Real(out, (GameData_Header.debuggerFlags & 1) ? 0.0 : 1.0);
}
bool GV_pointer_invalid(CInstance*, int32_t, RValue* out) {
  // All 64 bits set, which keeps this pointer distinct from the null of pointer_null.
  out->bits = ~uint64_t(0);
  out->kind = VALUE_PTR;
  return true;
}
bool GV_pointer_null(CInstance*, int32_t, RValue* out) {
  RValue_InitPointer(out, nullptr);
  return true;
}
bool GV_undefined(CInstance*, int32_t, RValue* out) { return BuiltinVar_Undefined(out); }
// IEEE 754 quiet NaN: the exponent bits are all ones and the top fraction bit is set. It compares
// unequal to everything, itself included.
bool GV_NaN(CInstance*, int32_t, RValue* out) { return NumberBits(out, 0x7FF8000000000000ull); }
// Positive infinity has the same all-ones exponent but a zero fraction.
bool GV_infinity(CInstance*, int32_t, RValue* out) { return NumberBits(out, 0x7FF0000000000000ull); }

// ---------------------------------------------------------------------------
// Game identity and folders

bool GV_game_id(CInstance*, int32_t, RValue* out) {
  // Only the first element of gameId is exposed, as a signed 32-bit number, so a set bit 31 reads
  // as negative.
  return BuiltinVar_Real(out, static_cast<int32_t>(GameData_Header.gameId[0]));
}
bool GV_game_display_name(CInstance*, int32_t, RValue* out) {
  const char* name = BuiltinVariable_Hooks.displayName ? BuiltinVariable_Hooks.displayName() : nullptr;
  // An empty name from the hook counts as no name, so the default title covers both cases.
  return BuiltinVar_String(out, (name && *name) ? name : "Made with Quorvane");
}
bool GV_game_project_name(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_String(out, BuiltinVariable_Hooks.projectName ? BuiltinVariable_Hooks.projectName() : nullptr);
}
bool GV_game_save_id(CInstance*, int32_t, RValue* out) {
  const char* dir = BuiltinVariable_Hooks.saveAreaDirectory ? BuiltinVariable_Hooks.saveAreaDirectory() : nullptr;
  RValue_SetDirectoryString(out, dir);
  return true;
}
bool GV_working_directory(CInstance*, int32_t, RValue* out) {
  RValue_SetDirectoryString(out, BuiltinVariable_WorkingDirectory());
  return true;
}
bool GV_temp_directory(CInstance*, int32_t, RValue* out) {
  const char* dir = BuiltinVariable_Hooks.tempDirectory ? BuiltinVariable_Hooks.tempDirectory() : nullptr;
  // Without a directory this reads as undefined rather than "", so a script can tell the two
  // apart. cache_directory follows the same rule.
  return dir ? BuiltinVar_String(out, dir) : BuiltinVar_Undefined(out);
}
bool GV_cache_directory(CInstance*, int32_t, RValue* out) {
  const char* dir = BuiltinVariable_Hooks.cacheDirectory ? BuiltinVariable_Hooks.cacheDirectory() : nullptr;
  return dir ? BuiltinVar_String(out, dir) : BuiltinVar_Undefined(out);
}
bool GV_program_directory(CInstance*, int32_t, RValue* out) {
  const char* path = BuiltinVariable_Hooks.programPath ? BuiltinVariable_Hooks.programPath() : nullptr;
  if (!path) path = "";
  const char* cut = nullptr;
  // Remembers the last separator of either style. "/opt/game/run" is cut at offset 9, which leaves
  // "/opt/game" without its trailing slash.
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') cut = p;
  }
  // A path without a separator, or with its only one at offset 0, gives length 0 and so an empty
  // folder.
  const size_t n = cut ? size_t(cut - path) : 0;
  char* folder = static_cast<char*>(Value_AllocBlock(n + 1));
  std::memcpy(folder, path, n);
  // memcpy copied no terminator; the extra byte in the allocation is for this one.
  folder[n] = '\0';
  RValue_SetDirectoryString(out, folder);
  // folder is scratch memory owned by this function, needed only until the directory string has
  // been built.
  Value_FreeBlock(folder);
  return true;
}

// ---------------------------------------------------------------------------
// Clock and calendar

bool GV_fps(CInstance*, int32_t, RValue* out) {
  // Without a hook the rate reads as 0, so a script dividing by it has to expect that.
  return BuiltinVar_Real(out, BuiltinVariable_Hooks.fps ? BuiltinVariable_Hooks.fps() : 0.0);
}
bool GV_fps_real(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, BuiltinVariable_Hooks.fpsReal ? BuiltinVariable_Hooks.fpsReal() : 0.0);
}
bool GV_delta_time(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, BuiltinVariable_Hooks.deltaTime ? BuiltinVariable_Hooks.deltaTime() : 0.0);
}
bool GV_current_time(CInstance*, int32_t, RValue* out) {
  const int64_t us = BuiltinVariable_Hooks.microseconds ? BuiltinVariable_Hooks.microseconds() : Platform_ClockNow();
  // Whole milliseconds: the integer division drops the rest before the conversion to double, so
  // 1999 microseconds read as 1.
  return BuiltinVar_Real(out, static_cast<double>(us / 1000));
}
bool GV_current_year(CInstance*, int32_t, RValue* out) { return DateField(out, &BuiltinDate::year); }
bool GV_current_month(CInstance*, int32_t, RValue* out) { return DateField(out, &BuiltinDate::month); }
bool GV_current_day(CInstance*, int32_t, RValue* out) { return DateField(out, &BuiltinDate::day); }
bool GV_current_weekday(CInstance*, int32_t, RValue* out) { return DateField(out, &BuiltinDate::weekday); }
bool GV_current_hour(CInstance*, int32_t, RValue* out) { return DateField(out, &BuiltinDate::hour); }
bool GV_current_minute(CInstance*, int32_t, RValue* out) { return DateField(out, &BuiltinDate::minute); }
bool GV_current_second(CInstance*, int32_t, RValue* out) { return DateField(out, &BuiltinDate::second); }

// ---------------------------------------------------------------------------
// Input (mouse device 0)

bool GV_mouse_x(CInstance*, int32_t, RValue* out) {
  // The argument is the mouse device, fixed at 0 for all these variables; without a hook the
  // coordinate is 0.
  return BuiltinVar_Real(out, BuiltinVariable_Hooks.mouseRoomX ? BuiltinVariable_Hooks.mouseRoomX(0) : 0);
}
bool GV_mouse_y(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, BuiltinVariable_Hooks.mouseRoomY ? BuiltinVariable_Hooks.mouseRoomY(0) : 0);
}
bool GV_mouse_button(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, BuiltinVariable_Hooks.mouseButton ? BuiltinVariable_Hooks.mouseButton(0) : 0);
}
bool SV_mouse_button(CInstance*, int32_t, RValue* value) {
  const int32_t button = BuiltinVar_Rounded(value);
  // Only buttons 1 to 5 are passed on; anything else is ignored without an error. Rounding comes
  // first, so 5.5 becomes 6 and is dropped while 0.6 becomes 1 and is taken. The button goes first
  // and the 0 second.
  if (button >= 1 && button <= 5 && BuiltinVariable_Hooks.setMouseButton)
    BuiltinVariable_Hooks.setMouseButton(button, 0);
  return true;
}
bool GV_mouse_lastbutton(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, BuiltinVariable_Hooks.mouseLastButton ? BuiltinVariable_Hooks.mouseLastButton(0) : 0);
}
bool SV_mouse_lastbutton(CInstance*, int32_t, RValue* value) {
  const int32_t button = BuiltinVar_Rounded(value);
  if (button >= 1 && button <= 5 && BuiltinVariable_Hooks.setMouseLastButton) {
    BuiltinVariable_Hooks.setMouseLastButton(button, 0);
  }
  return true;
}
bool GV_keyboard_key(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, HookInt(BuiltinVariable_Hooks.currentKey, 0));
}
bool SV_keyboard_key(CInstance*, int32_t, RValue* value) {
  const int32_t key = BuiltinVar_Rounded(value);
  // Keys of 256 and above are dropped without an error.
  if (key < 256 && BuiltinVariable_Hooks.setCurrentKey) BuiltinVariable_Hooks.setCurrentKey(key);
  return true;
}
bool GV_keyboard_lastkey(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, HookInt(BuiltinVariable_Hooks.lastKey, 0));
}
bool SV_keyboard_lastkey(CInstance*, int32_t, RValue* value) {
  const int32_t key = BuiltinVar_Rounded(value);
  // No range check is made here, unlike keyboard_key: 300 is passed on by this setter and dropped
  // by that one.
  if (BuiltinVariable_Hooks.setLastKey) BuiltinVariable_Hooks.setLastKey(key);
  return true;
}
bool GV_keyboard_lastchar(CInstance*, int32_t, RValue* out) {
  // Room for the longest form EncodeUtf8 writes: four bytes and the terminator.
  char text[5];
  // The mask keeps 21 bits, as many as the four-byte form can carry, so a negative or oversized
  // hook result still fits. Without a hook the character is 0 and the result is "".
  EncodeUtf8(static_cast<uint32_t>(HookInt(BuiltinVariable_Hooks.lastChar, 0)) & 0x1FFFFF, text);
  return BuiltinVar_String(out, text);
}
bool SV_keyboard_lastchar(CInstance*, int32_t, RValue* value) {
  const char* text = RValue_StringText(value);
  if (!text) return true;  // not a string, or a string without text
  // Only the first byte counts: "AB" passes 65, and an empty string passes its terminator, 0.
  if (BuiltinVariable_Hooks.setLastChar) BuiltinVariable_Hooks.setLastChar(static_cast<int8_t>(text[0]));
  return true;
}
bool GV_keyboard_string(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_String(out,
                           BuiltinVariable_Hooks.keyboardString ? BuiltinVariable_Hooks.keyboardString() : nullptr);
}
bool SV_keyboard_string(CInstance*, int32_t, RValue* value) {
  const char* text = RValue_Kind(value) == VALUE_STRING ? RValue_StringText(value) : nullptr;
  // The hook sees two different cases: "" for a string value without text, and null for a value
  // that is not a string.
  if (RValue_Kind(value) == VALUE_STRING && !text) text = "";
  if (BuiltinVariable_Hooks.setKeyboardString) BuiltinVariable_Hooks.setKeyboardString(text);
  return true;
}
bool GV_cursor_sprite(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.cursorSprite); }
bool SV_cursor_sprite(CInstance*, int32_t, RValue* value) {
  // Stored as a plain rounded number, with no check that such a sprite exists.
  BuiltinVars.cursorSprite = BuiltinVar_Rounded(value);
  return true;
}

// ---------------------------------------------------------------------------
// Events, errors and engine objects

bool GV_event_type(CInstance*, int32_t, RValue* out) {
  // -1 stands for no event when there is no hook; event_number and event_action do the same, and
  // event_object wraps the -1 in an object reference.
  return BuiltinVar_Real(out, HookInt(BuiltinVariable_Hooks.eventType, -1));
}
bool GV_event_number(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, HookInt(BuiltinVariable_Hooks.eventNumber, -1));
}
bool GV_event_object(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Ref(out, BUILTIN_REF_OBJECT, HookInt(BuiltinVariable_Hooks.eventObject, -1));
}
bool GV_event_action(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, HookInt(BuiltinVariable_Hooks.eventAction, -1));
}
bool GV_async_load(CInstance*, int32_t, RValue* out) {
  // Returned as a typed map reference, not a bare number; with no hook the reference holds index
  // -1.
  return BuiltinVar_Ref(out, BUILTIN_REF_DS_MAP, HookInt(BuiltinVariable_Hooks.asyncLoad, -1));
}
bool GV_event_data(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Ref(out, BUILTIN_REF_DS_MAP, HookInt(BuiltinVariable_Hooks.eventData, -1));
}

bool GV_error_occurred(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.errorOccurred); }
bool SV_error_occurred(CInstance*, int32_t, RValue* value) {
  // The payload read as a double whatever the kind.
  double d;
  // memcpy reads the bits without breaking aliasing rules. No conversion takes place, so unlike
  // the other numeric setters this one does not go through BuiltinVar_Number.
  std::memcpy(&d, &value->bits, sizeof d);
  // 0.5 itself sets the flag, while BuiltinVar_AtLeastOne would round it to 0. NaN fails the
  // comparison and clears it.
  BuiltinVars.errorOccurred = d >= 0.5 ? 1 : 0;
  return true;
}
bool GV_error_last(CInstance*, int32_t, RValue* out) { return CaptionGet(out, BuiltinVars.errorLast); }
bool SV_error_last(CInstance*, int32_t, RValue* value) {
  CaptionSet(&BuiltinVars.errorLast, value);
  return true;
}

bool GV_application_surface(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Ref(out, BUILTIN_REF_SURFACE, HookInt(BuiltinVariable_Hooks.applicationSurface, -1));
}
bool GV_font_texture_page_size(CInstance*, int32_t, RValue* out) {
  // Handed out as a 64-bit integer, not as a real like most numbers here.
  RValue_InitInt64(out, BuiltinVars.fontTexturePageSize);
  return true;
}
bool SV_font_texture_page_size(CInstance*, int32_t, RValue* value) {
  BuiltinVars.fontTexturePageSize = ZqrGI32(value, 0);
  return true;
}
bool GV_audio_bus_main(CInstance*, int32_t, RValue* out) {
  // Set before the hook runs, so the script reads undefined when there is no hook and out is never
  // left without a value.
  RValue_InitUndefined(out);
  if (!BuiltinVariable_Hooks.audioBusMain) return true;
  BuiltinVariable_Hooks.audioBusMain(out);
  return true;
}
bool GV_display_aa(CInstance*, int32_t, RValue* out) {
  return BuiltinVar_Real(out, HookInt(BuiltinVariable_Hooks.displayAA, 0));
}
bool GV_webgl_enabled(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, 1.0); }

// ---------------------------------------------------------------------------
// Legacy score, lives and health

bool GV_score(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.score); }
bool SV_score(CInstance*, int32_t, RValue* value) {
  BuiltinVars.score = BuiltinVar_Rounded(value);
  return true;
}
bool GV_lives(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.lives); }
bool SV_lives(CInstance*, int32_t, RValue* value) {
  // The old value is kept because the event depends on the change, not on the new value alone.
  const int32_t old = BuiltinVars.lives;
  BuiltinVars.lives = BuiltinVar_Rounded(value);
  // Fires only on the step from above 0 to below 1: 3 to 0 fires, 0 to -1 does not. 0.4 rounds to
  // 0 and so counts as none left. The new count is stored first, so handlers read it and may
  // assign lives again.
  if (old > 0 && BuiltinVars.lives < 1 && BuiltinVariable_Hooks.performEventAllInstances) {
    BuiltinVariable_Hooks.performEventAllInstances(BUILTIN_EVENT_OTHER, 6);
  }
  return true;
}
bool GV_health(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.health); }
bool SV_health(CInstance*, int32_t, RValue* value) {
  const double old = BuiltinVars.health;
  BuiltinVars.health = BuiltinVar_Number(value);
  // Same crossing rule as lives, but health is never rounded: going from 100 to 0.4 fires nothing,
  // and going on from 0.4 to -5 does.
  if (old > 0.0 && BuiltinVars.health <= 0.0 && BuiltinVariable_Hooks.performEventAllInstances) {
    BuiltinVariable_Hooks.performEventAllInstances(BUILTIN_EVENT_OTHER, 9);
  }
  return true;
}
bool GV_show_score(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.showScore); }
bool SV_show_score(CInstance*, int32_t, RValue* value) {
  // Marks that a script has assigned show_score, whichever value it gave, so an explicit 0 differs
  // from a flag never touched. The lives and health flags keep no such mark.
  BuiltinVars.showScoreAssigned = 1;
  return ShowFlag(&BuiltinVars.showScore, value);
}
bool GV_show_lives(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.showLives); }
bool SV_show_lives(CInstance*, int32_t, RValue* value) { return ShowFlag(&BuiltinVars.showLives, value); }
bool GV_show_health(CInstance*, int32_t, RValue* out) { return BuiltinVar_Real(out, BuiltinVars.showHealth); }
bool SV_show_health(CInstance*, int32_t, RValue* value) { return ShowFlag(&BuiltinVars.showHealth, value); }

bool GV_caption_score(CInstance*, int32_t, RValue* out) { return CaptionGet(out, BuiltinVars.captionScore); }
bool SV_caption_score(CInstance*, int32_t, RValue* value) {
  // The caption setters share CaptionSet, so assigning a number clears the caption instead of
  // converting the number to text.
  CaptionSet(&BuiltinVars.captionScore, value);
  return true;
}
bool GV_caption_lives(CInstance*, int32_t, RValue* out) { return CaptionGet(out, BuiltinVars.captionLives); }
bool SV_caption_lives(CInstance*, int32_t, RValue* value) {
  CaptionSet(&BuiltinVars.captionLives, value);
  return true;
}
bool GV_caption_health(CInstance*, int32_t, RValue* out) { return CaptionGet(out, BuiltinVars.captionHealth); }
bool SV_caption_health(CInstance*, int32_t, RValue* value) {
  CaptionSet(&BuiltinVars.captionHealth, value);
  return true;
}
