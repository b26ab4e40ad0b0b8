// The scripted input of the headless window: a text file, one event a line,
//
//   <frame> <event> <arguments...>     # "#" starts a comment
//
// where <frame> is the number of the step (0 = the first) before which the
// event arrives, and numbers are decimal or 0x hexadecimal:
//
//   keydown K [repeat] [right] [alt]   keyup K [right] [alt]
//   char C                 (a code point; beyond 0xFFFF it arrives as two UTF-16 units)
//   mousemove X Y          mousedown B X Y          mouseup B X Y
//   wheel D                (D in units of 120, positive away from the user)
//   touchdown P X Y        touchmove P X Y          touchup P X Y      (P: pointer id)
//   focus 0|1              close                    resize W H
//
// Alt+Enter is "keydown 13 alt" and Alt+F4 "keydown 115 alt", as a player types them.
//
//   padconnect P           paddisconnect P          (P: gamepad slot 0..11)
//   padbutton P B V        (V in thousandths, 0..1000)
//   padaxis P A V          (V in thousandths, -1000..1000)
//
// The name gesture is reserved for gestures; this build reads and skips it.
// Invariant: a script is taken whole or not at all; frames never go back,
// so the order of events is the order of the lines.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/platform/PlatformWindow.h"

namespace {

// Decimal, or hexadecimal after "0x": a leading zero is not octal, so "08"
// is eight, as a person writing a script means it.
bool ScriptNumber(const std::string& word, int64_t* out) {
  size_t at = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) at = 1;
  int base = 10;
  if (word.size() > at + 1 && word[at] == '0' && (word[at + 1] == 'x' || word[at + 1] == 'X')) {
    base = 16;
    at += 2;
  }
  // strtoll alone would take spaces, a second sign or a second "0x" here.
  if (at >= word.size()) return false;
  for (size_t i = at; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (base == 16 ? !std::isxdigit(c) : !std::isdigit(c)) return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str() + at, &end, base);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  *out = negative ? -value : value;
  return true;
}

struct ScriptEventShape {
  const char* name;
  WindowEventKind kind;
  int32_t numbers;  // how many numeric arguments: key/button/pointer, x, y
  bool keyFlags;    // takes the words repeat, right, alt
  bool keyFirst;    // the first number is the key field, else x
};

const ScriptEventShape kScriptShapes[] = {
    {"keydown", WindowEventKind::KeyDown, 1, true, true},
    {"keyup", WindowEventKind::KeyUp, 1, true, true},
    {"char", WindowEventKind::Char, 1, false, true},
    {"mousemove", WindowEventKind::MouseMove, 2, false, false},
    {"mousedown", WindowEventKind::MouseDown, 3, false, true},
    {"mouseup", WindowEventKind::MouseUp, 3, false, true},
    {"wheel", WindowEventKind::MouseWheel, 1, false, false},
    {"touchdown", WindowEventKind::TouchDown, 3, false, true},
    {"touchmove", WindowEventKind::TouchMove, 3, false, true},
    {"touchup", WindowEventKind::TouchUp, 3, false, true},
    {"focus", WindowEventKind::FocusGained, 1, false, true},
    {"close", WindowEventKind::Close, 0, false, true},
    {"resize", WindowEventKind::Resize, 2, false, false},
    {"padconnect", WindowEventKind::PadConnect, 1, false, true},
    {"paddisconnect", WindowEventKind::PadDisconnect, 1, false, true},
    {"padbutton", WindowEventKind::PadButton, 3, false, true},
    {"padaxis", WindowEventKind::PadAxis, 3, false, true},
};

const char* const kReservedScriptNames[] = {"gesture"};

}  // namespace

bool InputScript_Parse(const std::string& text, const char* name, std::vector<InputScriptEvent>* out,
                       std::string* error) {
  std::vector<InputScriptEvent> events;
  std::istringstream lines(text);
  std::string line;
  int32_t lineNumber = 0;
  uint64_t lastFrame = 0;
  auto fail = [&](const std::string& reason) {
    *error = std::string(name != nullptr ? name : "input script") + ":" + std::to_string(lineNumber) + ": " + reason;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    int64_t frame = 0;
    if (!ScriptNumber(w[0], &frame) || frame < 0) return fail("the line must start with a frame number");
    if (uint64_t(frame) < lastFrame) return fail("frame " + w[0] + " comes after a later frame");
    if (w.size() < 2) return fail("an event name must follow the frame number");
    lastFrame = uint64_t(frame);
    bool reserved = false;
    for (const char* r : kReservedScriptNames) reserved = reserved || w[1] == r;
    if (reserved) continue;
    const ScriptEventShape* shape = nullptr;
    for (const ScriptEventShape& s : kScriptShapes)
      if (w[1] == s.name) shape = &s;
    if (shape == nullptr) return fail("unknown event \"" + w[1] + "\"");
    WindowEvent e{shape->kind, 0, 0, 0, 0};
    int64_t numbers[3] = {};
    size_t at = 2;
    for (int32_t i = 0; i < shape->numbers; ++i, ++at) {
      if (at >= w.size() || !ScriptNumber(w[at], &numbers[i]) || numbers[i] < INT32_MIN || numbers[i] > INT32_MAX)
        return fail("\"" + w[1] + "\" takes " + std::to_string(shape->numbers) + " number(s)");
    }
    for (; at < w.size(); ++at) {
      if (shape->keyFlags && w[at] == "repeat" && shape->kind == WindowEventKind::KeyDown) {
        e.flags |= kWindowEventRepeat;
      } else if (shape->keyFlags && w[at] == "right") {
        e.flags |= kWindowEventRight;
      } else if (shape->keyFlags && w[at] == "alt") {
        e.flags |= kWindowEventAlt;
      } else {
        return fail("unexpected \"" + w[at] + "\" after \"" + w[1] + "\"");
      }
    }
    if (shape->keyFirst) {
      e.key = int32_t(numbers[0]);
      e.x = int32_t(numbers[1]);
      e.y = int32_t(numbers[2]);
    } else {
      e.x = int32_t(numbers[0]);
      e.y = int32_t(numbers[1]);
    }
    switch (shape->kind) {
      case WindowEventKind::KeyDown:
      case WindowEventKind::KeyUp:
        if (e.key < 0 || e.key > 255) return fail("a key code is 0 to 255");
        break;
      case WindowEventKind::MouseDown:
      case WindowEventKind::MouseUp:
        if (e.key < 1 || e.key > 5) return fail("a mouse button is 1 to 5");
        break;
      case WindowEventKind::MouseWheel:
        e.y = e.x;
        e.x = 0;
        break;
      case WindowEventKind::Char:
        if (e.key < 0 || e.key > 0x10FFFF || (e.key >= 0xD800 && e.key <= 0xDFFF))
          return fail("a character is a code point outside the surrogates");
        if (e.key > 0xFFFF) {
          // UTF-16, as the system sends characters beyond the basic plane.
          const int32_t v = e.key - 0x10000;
          events.push_back({uint64_t(frame), {WindowEventKind::Char, 0, 0xD800 + (v >> 10), 0, 0}});
          e.key = 0xDC00 + (v & 0x3FF);
        }
        break;
      case WindowEventKind::FocusGained:
        if (e.key != 0 && e.key != 1) return fail("focus takes 0 or 1");
        if (e.key == 0) e.kind = WindowEventKind::FocusLost;
        e.key = 0;
        break;
      case WindowEventKind::Resize:
        if (e.x < 0 || e.y < 0) return fail("a size is not negative");
        break;
      case WindowEventKind::PadConnect:
      case WindowEventKind::PadDisconnect:
      case WindowEventKind::PadButton:
      case WindowEventKind::PadAxis:
        if (e.key < 0 || e.key > 11) return fail("a gamepad slot is 0 to 11");
        if (shape->kind == WindowEventKind::PadButton && (e.x < 0 || e.y < 0 || e.y > 1000))
          return fail("a button is an index and a value of 0 to 1000");
        if (shape->kind == WindowEventKind::PadAxis && (e.x < 0 || e.y < -1000 || e.y > 1000))
          return fail("an axis is an index and a value of -1000 to 1000");
        break;
      default:
        break;
    }
    events.push_back({uint64_t(frame), e});
  }
  *out = std::move(events);
  return true;
}
