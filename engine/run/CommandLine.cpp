// Command-line parsing and the "@" file moves. The command line is outside
// input: tokens are copied into a bounded buffer, numbers are read with a
// clamp, and nothing a token says can name a path outside the folder the
// moves work in.
#include "engine/run/CommandLine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "engine/platform/PlatformFile.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/GC.h"

CommandLineOptions CommandLine_Options;

namespace {

// Upper limit for an "@" name in bytes, with the terminator counted: the longest accepted name has
// 2047.
constexpr size_t kAtNameMax = 2048;

// The most recent token, shared by all the parsing code. Each further token overwrites it, so a
// caller that needs a token for longer has to copy it.
char g_token[kCommandLineTokenMax];
// Holds every token in order, option names and their arguments included, up to the maximum count.
std::vector<std::string> g_parameters;
bool g_parameterWarned = false;

// Stores a token (cut at a UTF-8 boundary when too long) and adds it to the
// parameter list.
void TakeToken(const char* text, size_t length) {
  // When the text is too long, text[keep] is the first byte dropped. If that is a continuation
  // byte, the cut falls inside a character, and stepping back to the lead byte drops the character
  // whole.
  size_t keep = length;
  if (keep > size_t(kCommandLineTokenMax - 1)) {
    keep = size_t(kCommandLineTokenMax - 1);
    // Step back over continuation bytes so that no sequence is split.
    while (keep > 0 && (uint8_t(text[keep]) & 0xC0) == 0x80) --keep;
    DebugConsole->Output("Command-line token of %zu bytes cut to %zu bytes\n", length, keep);
  }
  std::memcpy(g_token, text, keep);
  g_token[keep] = '\0';
  // A token beyond the limit is still in g_token at this point, so it can act as an option or an
  // argument. The warning is printed once for each parse.
  if (int32_t(g_parameters.size()) < kCommandLineMaxParameters) {
    g_parameters.emplace_back(g_token, keep);
  } else if (!g_parameterWarned) {
    g_parameterWarned = true;
    DebugConsole->Output("Command line has more than %d parameters; the rest act only as options\n",
                         kCommandLineMaxParameters);
  }
}

// Leading decimal digits (an optional sign first), clamped; 0 when none.
int32_t Decimal(const std::string& text) {
  const char* p = text.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Pinning the value one above INT_MAX keeps long digit strings from overflowing and still lets
    // the lowest int through: "-2147483648" passes unchanged, and "99999999999" ends as
    // 2147483647. Reading stops at the first character that is not a digit, so "12ms" gives 12.
    if (value > INT_MAX) value = INT_MAX + 1LL;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return int32_t(value);
}

// Puts the flags and numbers back to their defaults but carries the paths over, so a game file
// found before parsing survives a command line that does not name one. A new string option has to
// be added to this list or each parse will clear it.
void ResetFlags() {
  CommandLineOptions& o = CommandLine_Options;
  CommandLineOptions defaults;
  // Keep what is not a flag.
  defaults.gameFile = std::move(o.gameFile);
  defaults.exitFile = std::move(o.exitFile);
  defaults.minidumpDir = std::move(o.minidumpDir);
  defaults.dir = std::move(o.dir);
  defaults.debugPath = std::move(o.debugPath);
  defaults.recordFile = std::move(o.recordFile);
  defaults.playbackFile = std::move(o.playbackFile);
  defaults.outputFile = std::move(o.outputFile);
  defaults.debugOutputFile = std::move(o.debugOutputFile);
  defaults.profileDumpFile = std::move(o.profileDumpFile);
  o = std::move(defaults);
}

// A token source: the next token, or false at the end of the line.
class TokenSource {
 public:
  TokenSource(const char* text) : m_text(text) {}
  TokenSource(int32_t count, const char* const* tokens) : m_count(count), m_tokens(tokens) {}

  bool Next() {
    if (m_text != nullptr) {
      // Looks ahead for a further token before asking for one. CommandLine_NextToken stores a
      // token even at the end of the text, so trailing blanks would otherwise add an empty
      // parameter.
      int32_t at = m_position;
      while (m_text[at] != '\0' && uint8_t(m_text[at]) < uint8_t('!')) ++at;
      if (m_text[at] == '\0') return false;
      m_position = CommandLine_NextToken(m_position, m_text);
      return true;
    }
    if (m_index >= m_count) return false;
    const char* token = m_tokens[m_index++];
    // A null entry counts as an empty token and does not end the list, so the tokens after it keep
    // their places.
    if (token == nullptr) token = "";
    TakeToken(token, std::strlen(token));
    return true;
  }

 private:
  const char* m_text = nullptr;
  int32_t m_position = 0;
  int32_t m_count = 0;
  int32_t m_index = 0;
  const char* const* m_tokens = nullptr;
};

// The argument of an option: the next token, empty when the line has ended.
std::string Argument(TokenSource& source) { return source.Next() ? std::string(g_token) : std::string(); }

void TakeOption(TokenSource& source, const std::string& token) {
  CommandLineOptions& o = CommandLine_Options;
  const char* t = token.c_str();
  auto is = [t](const char* option) { return std::strcmp(t, option) == 0; };
  if (is("-debug")) {
    // A game file that is already known (beside the program, or from an
    // earlier "-game") is not debugged.
    if (o.gameFile.empty()) {
      o.debugMode = true;
      o.debugFlags = 0x40000002u;
    }
  } else if (is("-trace")) {
    o.trace = true;
  } else if (is("-vmtrace")) {
    o.vmTrace = true;
  } else if (is("-ext")) {
    o.ext = true;
  } else if (is("-noerrors")) {
    o.noErrors = true;
  } else if (is("-oldexec")) {
    o.newExecution = false;
  } else if (is("-noaudio")) {
    o.noAudio = true;
  } else if (is("-inawindow")) {
    o.inAWindow = true;
  } else if (is("-minidump")) {
    o.minidump = true;
  } else if (is("-fullminidump")) {
    o.fullMinidump = true;
  } else if (is("-outputdebugstring")) {
    o.outputDebugString = true;
  } else if (is("-minidumpdir")) {
    o.minidumpDir = Argument(source);
  } else if (is("-game")) {
    o.gameFile = Argument(source);
  } else if (is("-exit")) {
    o.exitFile = Argument(source);
  } else if (is("-dir")) {
    o.dir = Argument(source);
  } else if (is("-zqrdebugpath")) {
    o.debugPath = Argument(source);
  } else if (is("-record")) {
    o.record = true;
    o.recordFile = Argument(source);
  } else if (is("-software")) {
    o.software = true;
  } else if (is("-intel")) {
    o.intel = true;
  } else if (is("-audiodebug")) {
    o.audioDebug = true;
    // Added to the existing flags, so after "-debug" the word is 0x40000012.
    o.debugFlags |= 0x40000010u;
  } else if (is("-networkdebug")) {
    o.networkDebug = true;
  } else if (is("-vanillaGFX")) {
    o.vanillaGfx = true;
  } else if (is("-playback")) {
    o.playback = true;
    o.playbackFile = Argument(source);
  } else if (is("-output")) {
    o.outputFile = Argument(source);
  } else if (is("-debugoutput")) {
    o.debugOutputFile = Argument(source);
  } else if (is("-headless")) {
    o.headless = true;
    // Headless runs also turn on minidumps, without the separate option.
    o.minidump = true;
  } else if (is("-profiledump")) {
    // Takes two tokens, the file and then the frame count. They are read in separate statements
    // because each read advances the source.
    o.profileDumpFile = Argument(source);
    o.profileFrames = Decimal(Argument(source));
  } else if (is("-sleepmargin")) {
    o.sleepMarginGiven = true;
    o.sleepMargin = Decimal(Argument(source));
  } else if (is("-multivb")) {
    o.multiVB = true;
  } else if (is("-novb")) {
    o.noVB = true;
  } else if (is("-compresstextures")) {
    o.compressTextures = true;
  } else if (is("-manualvsync")) {
    o.manualVSync = true;
  } else if (is("-nodirectinput")) {
    o.noDirectInput = true;
  } else if (is("-runTest")) {
    o.runTest = true;
  } else if (is("-wallpaper")) {
    o.wallpaper = true;
  } else if (is("-monitor")) {
    // "-monitor 2" gives mode 1 with index 2. A word that is neither "span" nor "main", or no
    // argument at all, gives mode 1 with index 0.
    const std::string which = Argument(source);
    if (which == "span") {
      o.monitorMode = 2;
    } else if (which == "main") {
      o.monitorMode = 0;
    } else {
      o.monitorMode = 1;
      o.monitorIndex = Decimal(which);
    }
  }
}

// Hands the options to the modules that own their effects.
void Apply() {
  const CommandLineOptions& o = CommandLine_Options;
  Options_Headless = o.headless;
  Options_InAWindow = o.inAWindow;
  Options_WallpaperMode = o.wallpaper;
  NativeCallsDisabled = o.ext;
  CommandLine_Given = {o.sleepMarginGiven, o.multiVB, o.noVB, o.manualVSync};
  if (o.multiVB) Graphics_SingleVertexBuffer = false;
  if (o.noVB) Graphics_NoVertexBuffer = true;
  if (o.manualVSync) Graphics_AlternateSync = true;
  if (o.sleepMarginGiven) Timing_SetSleepMargin(o.sleepMargin);
  if (o.outputDebugString) Console_SystemDebugOutput = true;
  // The overlay's two words start from the command line: "-debug" also
  // starts the FPS window collapsed.
  Debug_Overlay.flags = o.debugFlags;
  Debug_Overlay.openWindows = o.debugMode ? DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS : 0;
  if (o.debugMode && GameOptions_Hooks.enablePhysicsAssertReports) GameOptions_Hooks.enablePhysicsAssertReports();
  if (o.headless) GC_SetHeadless(true);
  if (!o.outputFile.empty()) Console_SetOutputFile(o.outputFile.c_str());
  if (!o.debugOutputFile.empty()) Console_SetDebugOutputFile(o.debugOutputFile.c_str());
}

void ParseFrom(TokenSource& source) {
  while (source.Next()) {
    // The copy is needed because an option that takes an argument overwrites g_token while it is
    // being handled.
    const std::string token = g_token;
    TakeOption(source, token);
  }
  Apply();
}

}  // namespace

void CommandLine_Parse(const char* text) {
  ResetFlags();
  // Null text still resets and applies the flags, but leaves the parameter list and the last token
  // as they were. An empty string clears the list.
  if (text == nullptr) {
    Apply();
    return;
  }
  g_parameters.clear();
  g_parameterWarned = false;
  TokenSource source(text);
  ParseFrom(source);
}

void CommandLine_ParseTokens(int32_t count, const char* const* tokens) {
  ResetFlags();
  g_parameters.clear();
  g_parameterWarned = false;
  TokenSource source(count, tokens);
  ParseFrom(source);
}

// Stores the token that starts at or after position and returns where it ended, which is the
// position for the next call. Quotes only switch blank handling on and off and may stand inside a
// token: a"b c"d gives ab cd. A quote left open runs to the end of the text.
int32_t CommandLine_NextToken(int32_t position, const char* text) {
  int32_t at = position;
  while (text[at] != '\0' && uint8_t(text[at]) < uint8_t('!')) ++at;
  // Quotes are dropped, so the token is gathered before it is stored.
  std::string token;
  bool quoted = false;
  for (; text[at] != '\0'; ++at) {
    const char c = text[at];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // The cast to unsigned matters where char is signed: bytes of UTF-8 text above 0x7F would be
    // negative and would count as blanks.
    if (!quoted && uint8_t(c) < uint8_t('!')) break;
    token.push_back(c);
  }
  TakeToken(token.data(), token.size());
  return at;
}

const char* CommandLine_Token() { return g_token; }

void CommandLine_DropParametersFrom(int32_t count) {
  // Keeps the first count parameters. A negative count, or one not below the size, changes
  // nothing.
  if (count >= 0 && size_t(count) < g_parameters.size()) g_parameters.resize(size_t(count));
}

int32_t CommandLine_ParameterCount() { return int32_t(g_parameters.size()); }

// The pointer belongs to the list and holds only until the list is next changed; an index out of
// range gives null.
const char* CommandLine_Parameter(int32_t i) {
  return (i >= 0 && i < int32_t(g_parameters.size())) ? g_parameters[size_t(i)].c_str() : nullptr;
}

// Unlike ResetFlags this also drops the paths. It does not call Apply, so settings already handed
// to other modules stay in force.
void CommandLine_ResetAll() {
  CommandLine_Options = CommandLineOptions();
  g_parameters.clear();
  g_parameterWarned = false;
  g_token[0] = '\0';
}

std::string CommandLine_RelaunchLine(const std::string& file) {
  std::string line = "-game \"";
  for (char c : file)
    if (c != '"') line.push_back(c);
  line += '"';
  // Cutting an overlong line also removes the closing quote. CommandLine_NextToken accepts that,
  // since an open quote runs to the end of the text.
  if (line.size() > size_t(kCommandLineTokenMax - 1)) line.resize(size_t(kCommandLineTokenMax - 1));
  return line;
}

// ---- "@" names ----------------------------------------------------------------------------

bool Files_AtNameTarget(const char* name, std::string* target) {
  if (name == nullptr || std::strchr(name, '@') == nullptr) return false;
  const size_t length = std::strlen(name);
  if (length >= kAtNameMax || std::strchr(name, '/') != nullptr) return false;
  // Every part must name something inside the folder.
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i < length && name[i] != '@') continue;
    const std::string part(name + start, i - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (!out.empty()) out += '/';
    out += part;
    start = i + 1;
  }
  *target = out;
  return true;
}

int32_t Files_MoveAtNames(const char* folder) {
  const std::string base = (folder == nullptr || *folder == '\0') ? std::string(".") : std::string(folder);
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return 0;
  // The names are collected before anything is moved, because changing a folder while it is being
  // read can make entries be skipped or seen twice.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // Hidden files are left alone, as are the folder's own entries.
    if (name[0] == '.' || std::strchr(name, '@') == nullptr) continue;
    names.emplace_back(name);
  }
  closedir(dir);
  int32_t moved = 0;
  for (const std::string& name : names) {
    const std::string from = base + "/" + name;
    struct stat info;
    // lstat does not follow symbolic links, so a link fails the regular-file test and is skipped
    // even when it points to a file. Folders are skipped too.
    if (lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // Read-only entries are left where they are.
    if ((info.st_mode & S_IWUSR) == 0) continue;
    std::string target;
    if (!Files_AtNameTarget(name.c_str(), &target)) {
      DebugConsole->Output("Refusing to move \"%s\": its name does not spell a folder inside this one\n", name.c_str());
      continue;
    }
    const std::string to = base + "/" + target;
    // The target begins with the base folder and a slash, so rfind always finds one. The folders
    // must exist before the rename; if they can't be made the file stays put, and only completed
    // renames are counted.
    const size_t slash = to.rfind('/');
    if (!PlatformFile_MakeDirectories(to.substr(0, slash).c_str())) continue;
    if (PlatformFile_Rename(from.c_str(), to.c_str())) ++moved;
  }
  return moved;
}
