// Game options from the OPTN chunk and options.ini.
// Invariant: a refused OPTN chunk (wrong version, positive marker) changes
// nothing at all, the window colour included; a bad constant record is
// refused alone and the others still apply. A marker of 0 carries no
// options: the defaults stay, and the console says so.
//
// Layout note: the option word is the u64 at offset 8 (bytes 8..15), because
// its bits 32 and 33 carry options; the unread area that follows is bytes
// 16..19, then the window colour at 20.
#include "engine/script/datafile/GameOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"

bool Options_InAWindow = false;
bool Options_WallpaperMode = false;
bool Options_Headless = false;

GameOptionSettings GameOptions_Settings;
GameOptionsHooks GameOptions_Hooks = {};

namespace {

constexpr uint32_t kOptnColourAt = 20;
constexpr uint32_t kOptnCountAt = 60;
constexpr uint32_t kOptnTableAt = 64;

bool Bit(uint64_t word, int bit) { return (word >> bit) & 1; }

// atoi of a decimal integer, clamped to 32 bits (no undefined overflow).
int32_t ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  errno = 0;
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// strtoul with base 0 as a 32-bit library gives it: saturates at 0xFFFFFFFF.
uint32_t ParseUnsigned32(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  errno = 0;
  const unsigned long long v = std::strtoull(text, nullptr, 0);
  if (errno == ERANGE) return 0xFFFFFFFFu;
  if (negative) {
    // strtoul negates in the unsigned type; a magnitude beyond 32 bits saturates.
    const unsigned long long magnitude = 0ull - v;
    if (magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return uint32_t(0u - uint32_t(magnitude));
  }
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v);
}

void ApplyWord(uint64_t w) {
  GameOptionSettings& s = GameOptions_Settings;
  s.fullScreen = Bit(w, 0) && !Options_InAWindow;
  s.bit1 = Bit(w, 1);
  s.bit3 = Bit(w, 3);
  s.cursorShown = Bit(w, 4);
  s.bit5 = Bit(w, 5);
  s.altEnterTogglesFullScreen = Bit(w, 9);
  s.freezeWhenInactive = Bit(w, 15);
  s.bit20 = Bit(w, 20);
  s.errorsEndGame = Bit(w, 21);
  s.bit22 = Bit(w, 22);
  s.collisionCompatibility = Bit(w, 27);
  if (!Options_WallpaperMode) {
    s.allowOutsideFiles = Bit(w, 28);
    if (GameOptions_Hooks.setUnrestrictedFileAccess) GameOptions_Hooks.setUnrestrictedFileAccess(s.allowOutsideFiles);
  }
  ArrayCopyOnWriteEnabled = Bit(w, 29);
  s.jsonAllowTrailing = Bit(w, 30);
  StrictNumberParsing = !Bit(w, 31);
  MethodCallSetsOther = !Bit(w, 32);
  s.audioErrorsToOutputOnly = Bit(w, 33);
  if (GameOptions_Hooks.setAudioThrowOnError) GameOptions_Hooks.setAudioThrowOnError(!s.audioErrorsToOutputOnly);
}

struct Constant {
  const char* name;
  const char* value;
};

}  // namespace

bool OPTN_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  GameOptionSettings& s = GameOptions_Settings;
  int32_t marker = 0;
  if (!c.I32(0, &marker)) return false;
  std::vector<Constant> constants;
  if (marker > 0) {
    // Only the negative marker introduces a layout; anything above zero is damage.
    c.Refuse(c.Offset(), "option marker %d is not a layout this reader knows", marker);
    return false;
  }
  if (marker == 0) {
    Platform_ConsolePrintf(PlatformConsole::Error,
                           "Game data: chunk OPTN, offset %u: option marker 0 carries no options; the defaults stay\n",
                           c.Offset());
  }
  if (marker < 0) {
    uint32_t version = 0;
    if (!c.U32(4, &version)) return false;
    if (version != 2) {
      c.Refuse(c.Offset() + 4, "option layout version %u is not 2", version);
      return false;
    }
    uint64_t word = 0;
    uint32_t colour = 0, count = 0;
    if (!c.U64(8, &word) || !c.U32(kOptnColourAt, &colour) || !c.U32(kOptnCountAt, &count)) return false;
    if (!c.Fits(kOptnTableAt, uint64_t(count) * 8)) {
      c.Refuse(c.Offset() + kOptnCountAt, "%u option constants do not fit in the chunk (%u bytes)", count, size);
      return false;
    }
    ApplyWord(word);
    s.windowColour = colour;
    if (GameOptions_Hooks.setWindowColour) GameOptions_Hooks.setWindowColour(colour | 0xFF000000u);
    constants.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t at = kOptnTableAt + 8 * i;
      Constant k{};
      if (!c.Name(DataFile_GetU32(chunk + at), &k.name, c.Offset() + at) ||
          !c.Name(DataFile_GetU32(chunk + at + 4), &k.value, c.Offset() + at + 4)) {
        continue;
      }
      if (k.name == nullptr) {
        c.RefuseRecord(i, c.Offset() + at, "option constant without a name");
        continue;
      }
      constants.push_back(k);
    }
  }
  bool ok = true;
  for (const Constant& k : constants) {
    if (std::strcmp(k.name, "@@SleepMargin") == 0) {
      s.sleepMargin = ParseDecimal(k.value);
    } else if (std::strcmp(k.name, "@@DrawColour") == 0) {
      s.hasDrawColour = true;
      s.drawColour = ParseUnsigned32(k.value);
      if (GameOptions_Hooks.setDrawColour) GameOptions_Hooks.setDrawColour(s.drawColour);
    }
  }
  for (const Constant& k : constants) {
    if (std::strcmp(k.name, "@@SleepMargin") == 0 || std::strcmp(k.name, "@@DrawColour") == 0) continue;
    if (std::strcmp(k.name, "@@VersionMajor") == 0) {
      s.versionMajor = ParseDecimal(k.value);
    } else if (std::strcmp(k.name, "@@VersionMinor") == 0) {
      s.versionMinor = ParseDecimal(k.value);
    } else if (std::strcmp(k.name, "@@VersionBuild") == 0) {
      s.versionBuild = ParseDecimal(k.value);
    } else if (std::strcmp(k.name, "@@VersionRevision") == 0) {
      s.versionRevision = ParseDecimal(k.value);
    } else {
      s.otherConstants.emplace_back(k.name, k.value ? k.value : "");
    }
  }
  return ok;
}

void Options_Reset() {
  GameOptionSettings& s = GameOptions_Settings;
  s.fullScreen = false;
  s.bit1 = s.bit3 = s.bit5 = s.bit20 = s.errorsEndGame = s.bit22 = false;
  s.cursorShown = true;
  s.altEnterTogglesFullScreen = true;
  s.freezeWhenInactive = false;
  s.windowColour = 0xFFFFFF;
  s.errorDialogsAllowed = true;
  s.otherConstants.clear();
}

bool OptionsIni_ParseBool(const char* text) {
  if (text == nullptr) return false;
  if (std::strcmp(text, "True") == 0) return true;
  if (std::strcmp(text, "False") == 0) return false;
  return ParseDecimal(text) != 0;
}

int32_t OptionsIni_ParseDecimal(const char* text) { return ParseDecimal(text); }
