// Mapping parser, list and translation. Every read of the text is bounded by
// its string_view; numbers saturate instead of overflowing; raw indexes are
// checked against the device's counts at the moment of reading, so a hostile
// line can only produce a mapping that reads zeros.
#include "engine/run/GamepadMapping.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/data/FileRoots.h"

namespace {

// Turns controller mapping text into records, keeps them in a list and uses them to rearrange raw
// device values into the standard layout. Text goes through GamepadMapping_Parse, directly or line
// by line from a database, and AddToList then takes ownership. For a reading,
// GamepadMapping_ApplyLayout asks MappedValue for each standard button and axis and appends the
// raw inputs left over. The position of a name in this table is its target number; the two tables
// below and the literal numbers in MappedValue depend on that order.
const char* const kGamepadTargetNames[kGamepadMappingTargets] = {
    "a",      "b",          "x",      "y",      "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",  "start",      "leftstick", "rightstick", "dpup", "dpdown",    "dpleft",      "dpright",
    "leftx",  "+leftx",     "-leftx", "lefty",  "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx", "righty",    "+righty", "-righty", "back",       "misc1",         "misc2",       "misc3",
    "misc4",  "paddle1",    "paddle2", "paddle3", "paddle4",    "touchpad",      "misc5",       "misc6"};

// Targets of buttons 0..27 of the standard layout.
const int kGamepadButtonTargets[kGamepadMappedButtons] = {0,  1,  2,  3,  4,  5,  6,  7,  28, 9,  10, 11, 12, 13,
                                                          14, 15, 8,  29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
// Full-axis targets of axes 0..3; each half pair follows its full target.
const int kGamepadAxisTargets[kGamepadMappedAxes] = {16, 19, 22, 25};

// The list is linked through each record's own next pointer, so a record can be in it just once.
GamepadMapping* g_gamepadMappingHead = nullptr;

// Folds ASCII letters alone, so the result does not depend on the locale; other bytes must match
// exactly.
bool GamepadMapping_EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// An optionally signed decimal number from pos, saturating at the int32
// limits; pos ends after it. No digits read 0.
int32_t GamepadMapping_ReadNumber(std::string_view s, std::size_t* pos) {
  const bool negative = *pos < s.size() && s[*pos] == '-';
  if (negative) ++*pos;
  int64_t v = 0;
  while (*pos < s.size() && s[*pos] >= '0' && s[*pos] <= '9') {
    // The cap is one above INT32_MAX so that -2147483648 can still be formed. Capping at each
    // digit keeps v * 10 far inside int64 however long the number is.
    v = std::min<int64_t>(v * 10 + (s[*pos] - '0'), int64_t{INT32_MAX} + 1);
    ++*pos;
  }
  if (negative) return static_cast<int32_t>(-v);
  return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

int32_t GamepadMapping_PlatformCode(std::string_view value) {
  if (GamepadMapping_EqualNoCase(value, "windows")) return 0;
  if (GamepadMapping_EqualNoCase(value, "mac os x")) return 1;
  if (GamepadMapping_EqualNoCase(value, "linux")) return 6;
  if (GamepadMapping_EqualNoCase(value, "android")) return 4;
  // An unknown platform name counts as Windows, so GamepadMapping_FindByGUID can still choose that
  // mapping.
  return 0;
}

// False (entry untouched) for an unknown kind letter.
bool GamepadMapping_ParseValue(std::string_view value, GamepadMappingEntry* entry) {
  std::size_t pos = 0;
  int32_t flags = 0;
  // Reads the first character unchecked, so the value must not be empty; GamepadMapping_Parse
  // skips empty values before calling.
  if (value[pos] == '+') {
    flags |= kGamepadMapPositive;
    ++pos;
  } else if (value[pos] == '-') {
    flags |= kGamepadMapNegative;
    ++pos;
  }
  // A sign with nothing after it, such as "+", is refused here before the letter is read.
  if (pos >= value.size()) return false;
  const char letter = value[pos++];
  // Built in a local and copied out at the end, so a refused value leaves the earlier entry whole.
  GamepadMappingEntry e;
  if (letter == 'a') {
    e.kind = kGamepadMapAxis;
    // For "-a2~" this reads 2 and the flags end as 2 + 4 = 6. A bare "a" has no digits and means
    // axis 0.
    e.rawIndex = GamepadMapping_ReadNumber(value, &pos);
    if (pos < value.size() && value[pos] == '~') flags |= kGamepadMapInverted;
  } else if (letter == 'b') {
    e.kind = kGamepadMapButton;
    e.rawIndex = GamepadMapping_ReadNumber(value, &pos);
  } else if (letter == 'h') {
    e.kind = kGamepadMapHat;
    e.rawIndex = GamepadMapping_ReadNumber(value, &pos);
    if (pos < value.size() && value[pos] == '.') {
      ++pos;
      // "h0.4" gives hat 0 with mask 4. Without the dot the mask stays 0, which matches no
      // direction.
      e.hatMask = GamepadMapping_ReadNumber(value, &pos);
    }
  } else {
    return false;
  }
  e.flags = flags;
  *entry = e;
  return true;
}

}  // namespace

const char* GamepadMapping_TargetName(int target) {
  return target >= 0 && target < kGamepadMappingTargets ? kGamepadTargetNames[target] : nullptr;
}

GamepadMapping* GamepadMapping_Parse(std::string_view text, PlatformConsole console) {
  const std::size_t c1 = text.find(',');
  // Passes npos along when there is no first comma; npos + 1 would wrap to 0 and search from the
  // start again.
  const std::size_t c2 = c1 == std::string_view::npos ? c1 : text.find(',', c1 + 1);
  if (c2 == std::string_view::npos) {
    // The copy is needed because a string_view need not end in a zero byte, which %s requires.
    Platform_ConsolePrintf(console, "Unable to parse mapping string - %s\n", std::string(text).c_str());
    return nullptr;
  }
  // From here on the record is returned even if some fields are bad, so the caller must list it or
  // free it.
  auto* m = new GamepadMapping;
  m->guid = std::string(text.substr(0, c1));
  m->name = std::string(text.substr(c1 + 1, c2 - c1 - 1));
  std::size_t pos = c2 + 1;
  while (pos < text.size()) {
    std::size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t colon = field.find(':');
    // Any field without a colon ends the parse, an empty one included: in "a:b0,,b:b1" just the
    // first field takes effect.
    if (colon == std::string_view::npos) break;  // a trailing comma ends here
    const std::string_view key = field.substr(0, colon);
    const std::string_view value = field.substr(colon + 1);
    if (GamepadMapping_EqualNoCase(key, "platform")) {
      m->platform = GamepadMapping_PlatformCode(value);
      continue;
    }
    if (value.empty()) continue;
    for (int t = 0; t < kGamepadMappingTargets; ++t) {
      if (!GamepadMapping_EqualNoCase(key, kGamepadTargetNames[t])) continue;
      // A key given twice keeps its last valid value, because a refused value does not disturb the
      // entry.
      if (!GamepadMapping_ParseValue(value, &m->entries[t])) {
        Platform_ConsolePrintf(PlatformConsole::Output, "Unable to parse gamepad mapping value - %s",
                               std::string(value).c_str());
      }
      break;
    }
  }
  return m;
}

void GamepadMapping_AddToList(GamepadMapping* mapping) {
  // Linking a listed record again would overwrite its next pointer and could close the list into a
  // loop.
  if (!mapping || mapping->inList) return;
  mapping->inList = true;
  mapping->next = g_gamepadMappingHead;
  g_gamepadMappingHead = mapping;
}

int GamepadMapping_ParseList(const char* text, std::size_t length) {
  if (!text) return 0;
  const std::string_view all(text, length);
  int added = 0;
  std::size_t pos = 0;
  while (pos < all.size()) {
    // find_first_of returns npos, the largest size, when no line break is left; the minimum turns
    // that into the end of the text.
    const std::size_t end = std::min(all.find_first_of("\r\n", pos), all.size());
    const std::string_view line = all.substr(pos, end - pos);
    pos = all.find_first_not_of("\r\n", end);
    if (pos == std::string_view::npos) pos = all.size();
    if (line.empty() || line[0] == '#') continue;
    if (GamepadMapping* m = GamepadMapping_Parse(line, PlatformConsole::Debug)) {
      GamepadMapping_AddToList(m);
      ++added;
    }
  }
  return added;
}

int GamepadMapping_LoadFile(const char* name) {
  std::string data;
  if (!name || !*name) return 0;
  // Without a save area (no game named yet) only the program folder can hold it.
  if (!LoadSave_SaveDirectory().empty() && LoadSave_SaveFileExists(name)) {
    if (!LoadSave_ReadSaveFile(name, &data)) return 0;
  } else if (!LoadSave_ReadBundleFile(name, &data)) {
    return 0;
  }
  return GamepadMapping_ParseList(data.data(), data.size());
}

std::string GamepadMapping_GuidText(const uint8_t guid[16]) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    // High half first, so byte 0x5e becomes "5e" and the whole GUID 32 characters, the form the
    // list's GUID strings are compared with.
    s += kHex[guid[i] >> 4];
    s += kHex[guid[i] & 15];
  }
  return s;
}

GamepadMapping* GamepadMapping_FindByGUID(const uint8_t guid[16]) {
  const std::string text = GamepadMapping_GuidText(guid);
  for (GamepadMapping* m = g_gamepadMappingHead; m; m = m->next) {
    if (m->platform == 0 && GamepadMapping_EqualNoCase(m->guid, text)) return m;
  }
  Platform_ConsolePrintf(PlatformConsole::Debug, "No gamepad mapping found for GUID %s\n", text.c_str());
  return nullptr;
}

std::string GamepadMapping_ToString(const GamepadMapping* m) {
  if (!m) return std::string();
  std::string s = m->guid + "," + m->name + ",platform:";
  s += m->platform == 1 ? "Mac OS X" : m->platform == 4 ? "android" : m->platform == 6 ? "linux" : "Windows";
  s += ",";
  for (int t = 0; t < kGamepadMappingTargets; ++t) {
    const GamepadMappingEntry& e = m->entries[t];
    // Unmapped targets are left out, so the text names just the inputs in use, such as "a:b0," or
    // "dpup:h0.1,".
    if (e.kind < kGamepadMapAxis || e.kind > kGamepadMapHat) continue;
    s += kGamepadTargetNames[t];
    s += e.kind == kGamepadMapAxis ? ":a" : e.kind == kGamepadMapButton ? ":b" : ":h";
    s += std::to_string(e.rawIndex);
    if (e.kind == kGamepadMapHat) s += "." + std::to_string(e.hatMask);
    s += ",";
  }
  return s;
}

void GamepadMapping_FreeUnlisted(GamepadMapping* mapping) {
  if (mapping && !mapping->inList) delete mapping;
}

GamepadMapping* GamepadMapping_ListHead() { return g_gamepadMappingHead; }

int GamepadMapping_ListCount() {
  int n = 0;
  for (GamepadMapping* m = g_gamepadMappingHead; m; m = m->next) ++n;
  return n;
}

void GamepadMapping_ClearList() {
  while (GamepadMapping* m = g_gamepadMappingHead) {
    // The head moves on before the delete, since next lives inside the record being freed.
    g_gamepadMappingHead = m->next;
    delete m;
  }
}

float GamepadMapping_MappedValue(const GamepadMapping* mapping, int target, const float* axes, int axisCount,
                                 const float* buttons, int buttonCount, const int32_t* hats, int hatCount) {
  if (!mapping || target < 0 || target >= kGamepadMappingTargets) return 0.0f;
  int candidates[3] = {target, -1, -1};
  const bool fullAxis = target == 16 || target == 19 || target == 22 || target == 25;
  if (fullAxis) {
    // A full axis tries its two halves before its own entry. For leftx (16) the order is +leftx
    // (17), -leftx (18), then leftx; a half asked for directly looks at its own entry alone.
    candidates[0] = target + 1;
    candidates[1] = target + 2;
    candidates[2] = target;
  }
  for (int c : candidates) {
    if (c < 0) continue;
    const GamepadMappingEntry& e = mapping->entries[c];
    const bool inAxes = e.rawIndex >= 0 && e.rawIndex < axisCount && axes;
    float d = 0.0f;
    if (e.kind == kGamepadMapNone) {
      continue;
    } else if (e.kind == kGamepadMapAxis) {
      if (inAxes) {
        const float r = axes[e.rawIndex];
        const int32_t half = e.flags & (kGamepadMapPositive | kGamepadMapNegative);
        if (half == kGamepadMapPositive) {
          // A half that does not cover the current sign passes the question to the next candidate
          // instead of answering 0.
          if (r < 0.0f) continue;
          d = r;
        } else if (half == kGamepadMapNegative) {
          if (r > 0.0f) continue;
          // Shifts -1..0 to 0..1 for the common scaling below. With "-leftx:-a0" and a raw -0.4, d
          // is 0.6 and the -1..0 range turns it back into -0.4.
          d = r + 1.0f;
        } else {
          // A whole raw axis becomes 0..1. A trigger target keeps that, so raw -1 reads 0 and raw
          // 1 reads 1; a full stick target is stretched back to the raw value.
          d = (r + 1.0f) / 2.0f;
        }
      }
    } else if (e.kind == kGamepadMapButton) {
      d = e.rawIndex >= 0 && e.rawIndex < buttonCount && buttons ? buttons[e.rawIndex] : 0.0f;
    } else if (e.kind == kGamepadMapHat) {
      // Any shared bit counts, so a hat held up and right (3) satisfies an entry with mask 1.
      d = e.rawIndex >= 0 && e.rawIndex < hatCount && hats && (hats[e.rawIndex] & e.hatMask) ? 1.0f : 0.0f;
    } else {
      Platform_ConsolePrintf(PlatformConsole::Debug,
                             "Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.kind);
      continue;
    }
    const bool negHalf = c == 18 || c == 21 || c == 24 || c == 27;
    const float lo = (c == 16 || c == 19 || c == 22 || c == 25 || negHalf) ? -1.0f : 0.0f;
    const float hi = negHalf ? 0.0f : 1.0f;
    // Stretches 0..1 to the target's range, so 0.75 on a full axis (-1..1) gives 0.5. Returning
    // here means the first candidate that can answer wins.
    return (hi - lo) * d + lo;
  }
  // Also reached when the mapped halves decline: with just "+leftx:+a0", a raw -0.4 gives 0.
  return 0.0f;
}

void GamepadMapping_ApplyLayout(const GamepadMapping* mapping, const float* axes, int axisCount, const float* buttons,
                                int buttonCount, const int32_t* hats, int hatCount, std::vector<float>* outAxes,
                                std::vector<float>* outButtons) {
  // A negative count would become a huge size when the marker vectors are built.
  axisCount = std::max(axisCount, 0);
  buttonCount = std::max(buttonCount, 0);
  // Raw inputs some entry names (only those the device has count, so the
  // unreferenced remainder can never go negative).
  std::vector<bool> axisUsed(static_cast<std::size_t>(axisCount)), buttonUsed(static_cast<std::size_t>(buttonCount));
  for (const GamepadMappingEntry& e : mapping->entries) {
    if (e.kind == kGamepadMapAxis && e.rawIndex >= 0 && e.rawIndex < axisCount) axisUsed[e.rawIndex] = true;
    // The mark depends on the entry's kind, not its target, so a raw button that feeds an axis
    // target is not listed again among the leftovers.
    if (e.kind == kGamepadMapButton && e.rawIndex >= 0 && e.rawIndex < buttonCount) buttonUsed[e.rawIndex] = true;
  }
  // The outputs are emptied before the raw arrays are read, so axes and buttons must not point
  // into these vectors.
  outButtons->clear();
  // Output position follows this table, not the target number: button 8 comes from target 28,
  // "back".
  for (int t : kGamepadButtonTargets) {
    outButtons->push_back(
        GamepadMapping_MappedValue(mapping, t, axes, axisCount, buttons, buttonCount, hats, hatCount));
  }
  for (int i = 0; i < buttonCount; ++i) {
    // With 10 raw buttons and 8 of them named by entries, the output has 28 + 2 = 30 buttons.
    if (!buttonUsed[i]) outButtons->push_back(buttons[i]);
  }
  outAxes->clear();
  for (int t : kGamepadAxisTargets) {
    outAxes->push_back(GamepadMapping_MappedValue(mapping, t, axes, axisCount, buttons, buttonCount, hats, hatCount));
  }
  for (int i = 0; i < axisCount; ++i) {
    // Leftover axes follow from index 4 in raw order, unscaled: 6 raw axes with 4 named give 4 + 2
    // = 6.
    if (!axisUsed[i]) outAxes->push_back(axes[i]);
  }
}
