// Display names of events and keys for error reports.
// Invariant: each function formats into its own static buffer, which the
// next call of the same function overwrites; nothing is allocated.
#include <cstdio>
#include <cstring>

#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"

namespace {

// Turns an event's numeric type and number into readable text. Event_GetName picks the wording
// from the type and, where the number has its own vocabulary, passes it to a helper for mouse,
// other, async or key names. The helper's text is then formatted into Event_GetName's own buffer,
// so it has to last just until that snprintf returns. Numbers that match no table, case or range
// become "<unknown>" and unmatched types become "<Unknown Event>", so the lookups return text and
// not null.
const char* MouseName(int32_t n) {
  static const char* const kFirst[] = {"Left Button",    "Right Button",    "Middle Button",  "No Button",
                                       "Left Pressed",   "Right Pressed",   "Middle Pressed", "Left Released",
                                       "Right Released", "Middle Released", "Mouse Enter",    "Mouse Leave"};
  static const char* const kGlobal[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
  static const char* const kStick[] = {"Left", "Right", "Up", "Down"};
  static char buffer[32];
  // The bound must match the table: twelve entries, so indexes 0 to 11.
  if (n >= 0 && n <= 11) return kFirst[n];
  // Both sticks share one layout at different bases, 16 and 31. Four directions come first, then
  // one unused number, then eight buttons.
  for (int stick = 0; stick < 2; ++stick) {
    const int base = stick == 0 ? 16 : 31;
    if (n >= base && n < base + 4) {
      std::snprintf(buffer, sizeof buffer, "Joystick %d %s", stick + 1, kStick[n - base]);
      return buffer;
    }
    // For stick 1, numbers 21 to 28 are buttons 1 to 8: 21 - 16 - 4 = 1. For stick 2 they are 36
    // to 43. The skipped numbers 20 and 35, like 29 and 30, fall through to "<unknown>".
    if (n >= base + 5 && n <= base + 12) {
      std::snprintf(buffer, sizeof buffer, "Joystick %d Button %d", stick + 1, n - base - 4);
      return buffer;
    }
  }
  // Nine entries for 50 to 58, so 54 gives index 4, "Glob Right Pressed".
  if (n >= 50 && n <= 58) return kGlobal[n - 50];
  if (n == 60) return "Mouse Wheel Up";
  if (n == 61) return "Mouse Wheel Down";
  return "<unknown>";
}

// Event_GetName calls this for numbers below 60, negative ones included. Those in the gaps, such
// as 26 to 29 or 59, end at "<unknown>".
const char* OtherName(int32_t n) {
  static const char* const kFirst[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                       "Room Start",   "Room End",           "No More Lives", "Animation End",
                                       "End Of Path",  "No More Health"};
  static char buffer[32];
  if (n >= 0 && n <= 9) return kFirst[n];
  // The printed index starts at zero: 10 reads "User Defined 0" and 25 reads "User Defined 15".
  if (n >= 10 && n <= 25) {
    std::snprintf(buffer, sizeof buffer, "User Defined %d", n - 10);
    return buffer;
  }
  if (n == 30) return "Close Button";
  // Views 0 to 7 take 40 to 47 here and 50 to 57 for the boundary events below; 48 and 49 name
  // nothing.
  if (n >= 40 && n <= 47) {
    std::snprintf(buffer, sizeof buffer, "Outside View %d", n - 40);
    return buffer;
  }
  if (n >= 50 && n <= 57) {
    std::snprintf(buffer, sizeof buffer, "Boundary View %d", n - 50);
    return buffer;
  }
  if (n == 58) return "Animation Update";
  return "<unknown>";
}

// Reached from Event_GetName for numbers of 60 and up. The list has holes, such as 64 to 66 and 76
// to 79, which take the default.
const char* AsyncName(int32_t n) {
  switch (n) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    case 80: return "Audio Playback Ended";
    default: return "<unknown>";
  }
}

}  // namespace

// Cases with fixed wording return a literal at once and leave the buffer alone. The cases that
// format break out of the switch to the shared return, so a new formatting case must end in break
// as well.
const char* Event_GetName(int32_t type, int32_t number) {
  static char buffer[512];
  switch (type) {
    case EVENT_CREATE: return "Create Event";
    case EVENT_DESTROY: return "Destroy Event";
    case EVENT_ALARM: std::snprintf(buffer, sizeof buffer, "Alarm Event for alarm %d", number); break;
    case EVENT_STEP: std::snprintf(buffer, sizeof buffer, " Step Event%d", number); break;
    case EVENT_COLLISION:
      // Passing null to %s is undefined, so an object without a name prints as empty text.
      std::snprintf(buffer, sizeof buffer, "Collision Event with %s",
                    Object_GetName(number) ? Object_GetName(number) : "");
      break;
    // Key_GetName may return its own static buffer. That is a different array from this one, so
    // source and destination of the snprintf do not overlap.
    case EVENT_KEYBOARD: std::snprintf(buffer, sizeof buffer, "Keyboard Event for %s Key", Key_GetName(number)); break;
    case EVENT_MOUSE: std::snprintf(buffer, sizeof buffer, "Mouse Event for %s", MouseName(number)); break;
    case EVENT_OTHER:
      // Other and async events share one type and are told apart by number: 58 goes to OtherName,
      // 62 gives "Async Event: HTTP".
      if (number < 60)
        std::snprintf(buffer, sizeof buffer, "Other Event: %s", OtherName(number));
      else
        std::snprintf(buffer, sizeof buffer, "Async Event: %s", AsyncName(number));
      break;
    case EVENT_DRAW: return "Draw Event";
    case EVENT_KEYPRESS: std::snprintf(buffer, sizeof buffer, "Key Press Event for %s Key", Key_GetName(number)); break;
    case EVENT_KEYRELEASE:
      std::snprintf(buffer, sizeof buffer, "Key Release Event for %s Key", Key_GetName(number));
      break;
    case EVENT_PRECREATE: return "PreCreate Event";
    default: return "<Unknown Event>";
  }
  return buffer;
}

// Codes with a fixed name are answered by the switch. The rest break out to the range checks
// below, where the text is computed from the code.
const char* Key_GetName(int32_t code) {
  static char buffer[64];
  switch (code) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
  }
  // In these two ranges the key code equals the ASCII code of the character, so 65 prints as
  // "A-key" and 48 as "0-key".
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
    std::snprintf(buffer, sizeof buffer, "%c-key", char(code));
  } else if (code >= 96 && code <= 105) {
    // Code 96 is keypad zero, so 98 gives "Keypad-2".
    std::snprintf(buffer, sizeof buffer, "Keypad-%d", code - 96);
  } else if (code >= 112 && code <= 123) {
    // Subtracting 111 makes the count start at one: 112 is F1 and 123 is F12.
    std::snprintf(buffer, sizeof buffer, "F%d", code - 111);
  } else {
    return "<unknown>";
  }
  return buffer;
}
