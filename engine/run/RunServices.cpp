// The runner's platform services over the platform layer. Paths are cached
// in strings that live for the process; the pointers handed out stay valid
// until the matching reset.
#include "engine/run/RunServices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/data/DsGrid.h"
#include "engine/data/FileRoots.h"
#include "engine/data/IniFile.h"
#include "engine/platform/Directory.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/SaveRoot.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/StackTrace.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/vm/SourceLines.h"
#include "engine/value/ClockUtil.h"

// Works out the engine's folders once and keeps them, applies options.ini to the graphics and
// timing switches, and turns a fatal signal into a printed script stack. The folder getters fill
// their cache on first use, but the temporary folder exists only after TempDir_Init.
// TempDir_Delete has to run before Services_ResetPaths, which forgets the name without removing
// the folder. CommandLine_Given must be filled before options.ini is read, because its flags
// decide which keys are ignored. A crash goes from CrashSignal through Crash_Report, which fills
// the caller's buffer, to standard error.
CommandLineGiven CommandLine_Given = {};
bool Graphics_SingleVertexBuffer = true;
bool Graphics_NoVertexBuffer = false;
bool Graphics_AlternateSync = false;
RunServicesHooks RunServices_Hooks = {};

namespace {

// A temporary path of this length or more is refused, so the longest one accepted has 260
// characters.
constexpr std::size_t kTempPathMax = 261;
constexpr int kTempNameTries = 100000;

std::string g_programPath;
// A separate flag rather than a test for an empty string, so even an empty path counts as computed
// and is not asked for again.
bool g_programPathSet = false;
std::string g_programDirectory;
bool g_programDirectorySet = false;
// Empty means not computed or not available; both cases make SaveArea_GetDirectory try again on
// its next call.
std::string g_savePrefix;
std::string g_tempDir;
bool g_tempExists = false;
std::string g_cacheDir;
bool g_cacheExists = false;

// Accepts a name only if it stays one level below its parent: "demo" passes, while "..", "a/b" and
// "a\b" do not.
bool SafeComponent(const char* name) {
  return name != nullptr && *name != '\0' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
         std::strpbrk(name, "/\\") == nullptr;
}

// options.ini is outside data: a text that is no number reads as 0.
int32_t IniInteger(IniFile* ini, const char* section, const char* key, int32_t fallback) {
  const char* text = ini->FindValue(section, key);
  if (text == nullptr) return fallback;
  errno = 0;
  // Reads the leading digits and stops at the first other character, so "12abc" gives 12.
  const long long v = std::strtoll(text, nullptr, 10);
  // Clamped before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a negative
  // number.
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The folder goes on both lists, since scripts read back what they write there.
void AllowFolder(const std::string& path) {
  FileAccessList_Add(FileAccess_ReadList(), path.c_str(), true);
  FileAccessList_Add(FileAccess_WriteList(), path.c_str(), true);
}

// The hook may return, and then so does this function; without a hook, _Exit ends the process
// without running exit handlers or static destructors.
void ExitProcess(int code) {
  if (RunServices_Hooks.exitProcess != nullptr) {
    RunServices_Hooks.exitProcess(code);
    return;
  }
  std::_Exit(code);
}

}  // namespace

// ---------------------------------------------------------------------------
// Identity, message box, dialogs

const char* Services_ProjectName() { return GameData_Header.gameName.c_str(); }

const char* Services_DisplayName() {
  const char* name = BuiltinVariable_Hooks.displayName ? BuiltinVariable_Hooks.displayName() : nullptr;
  return (name != nullptr && *name != '\0') ? name : Services_ProjectName();
}

int32_t ShowMessageBox(const char* text) { return Platform_MessageBox(Services_DisplayName(), text); }

// ---------------------------------------------------------------------------
// options.ini

void Options_ReadWindowsSection(IniFile* ini) {
  if (ini == nullptr) return;
  std::vector<const IniSection*> sections;
  for (const auto& entry : ini->Sections()) sections.push_back(&entry.second);
  // The container's own sequence is not relied on: sorting by the order field fixes which
  // section's library is loaded first.
  std::sort(sections.begin(), sections.end(),
            [](const IniSection* a, const IniSection* b) { return a->order < b->order; });
  for (const IniSection* section : sections) {
    // Looked up in every section and ahead of the "Windows" test below, so a file without that
    // section still gets its libraries loaded.
    const auto file = section->keys.find("PreGraphicsInitFile");
    if (file == section->keys.end()) continue;
    const auto arg = section->keys.find("PreGraphicsInitArg");
    const char* argText = arg != section->keys.end() ? arg->second.value.c_str() : "";
    const bool loaded = RunServices_Hooks.preGraphicsInit != nullptr &&
                        RunServices_Hooks.preGraphicsInit(file->second.value.c_str(), argText);
    if (!loaded) DebugConsole->Output("PreGraphicsInitFile %s was not loaded\n", file->second.value.c_str());
  }

  if (ini->FindSection("Windows") == nullptr) return;
  // Either vertex-buffer option on the command line blocks this key, because the one key sets both
  // switches.
  if (!CommandLine_Given.multiVB && !CommandLine_Given.noVB &&
      ini->FindValue("Windows", "VertexBufferMethod") != nullptr) {
    const int32_t method = IniInteger(ini, "Windows", "VertexBufferMethod", 0);
    // A number outside 0 to 2 leaves both switches as they were. 0 selects the single buffer, 2
    // selects none, and 1 turns both switches off.
    if (method >= 0 && method <= 2) {
      Graphics_SingleVertexBuffer = method == 0;
      Graphics_NoVertexBuffer = method == 2;
    }
  }
  if (!CommandLine_Given.manualVSync && ini->FindValue("Windows", "AlternateSyncMethod") != nullptr) {
    Graphics_AlternateSync = IniInteger(ini, "Windows", "AlternateSyncMethod", 0) != 0;
  }
  if (!CommandLine_Given.sleepMargin && ini->FindValue("Windows", "SleepMargin") != nullptr) {
    Timing_SetSleepMargin(IniInteger(ini, "Windows", "SleepMargin", 10));
  }
}

// ---------------------------------------------------------------------------
// Folders

const char* Program_GetPath() {
  if (!g_programPathSet) {
    g_programPath = Platform_ProgramPath();
    g_programPathSet = true;
  }
  return g_programPath.c_str();
}

const char* Program_GetDirectory() {
  if (!g_programDirectorySet) {
    const std::string& file = GameData_FileName();
    std::size_t cut = file.rfind('/');
    // A backslash counts as the separator only when the name holds no "/" at all.
    if (cut == std::string::npos) cut = file.rfind('\\');
    if (cut != std::string::npos) {
      g_programDirectory = file.substr(0, cut);
    } else {
      // A bare file name lies in the current folder.
      g_programDirectory = Directory_GetCurrent();
    }
    // Also covers a file in the root: "/data.win" is cut to an empty text, which becomes "/" here.
    if (g_programDirectory.empty() || g_programDirectory.back() != '/') g_programDirectory += '/';
    g_programDirectorySet = true;
  }
  return g_programDirectory.c_str();
}

const char* SaveArea_GetDirectory() {
  const char* project = Services_ProjectName();
  // Without a project name nothing is cached, so a call made before the game's header is loaded
  // does not fix a wrong folder.
  if (!g_savePrefix.empty() || project == nullptr || *project == '\0') return g_savePrefix.c_str();
  std::string error;
  std::string root = Platform_SaveRoot(project, &error);
  if (root.empty()) return g_savePrefix.c_str();
  if (root.back() != '/') root += '/';
  g_savePrefix = root;
  InfoConsole->Output("SavePrePend = %s\n", g_savePrefix.c_str());
  return g_savePrefix.c_str();
}

void SaveArea_Reset() { g_savePrefix.clear(); }

bool TempDir_Init() {
  if (g_tempExists) return true;
  const std::string base = Platform_TempPath();
  if (base.size() >= kTempPathMax) {
    DebugConsole->Output("Unable to create temporary directory - buffer too short for GetTempPath() path\n");
    return false;
  }
  const char* project = Services_ProjectName();
  // An unusable project name is replaced here, whereas CacheDir_Get gives up, as its folder is
  // found again by name alone.
  const char* name = SafeComponent(project) ? project : "Quorvane";
  long long n = static_cast<long long>(std::time(nullptr));
  for (int tries = 0; tries < kTempNameTries; ++tries, ++n) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s%s.%lld/", base.c_str(), name, n);
    // mkdir both tests and claims the name in one step, so two runners started in the same second
    // cannot share a folder. With "demo" at second 1700000000 the first gets "demo.1700000000" and
    // the next "demo.1700000001". Mode 0700 keeps other users out.
    if (mkdir(path, 0700) == 0) {
      g_tempDir = path;
      g_tempExists = true;
      AllowFolder(g_tempDir);
      return true;
    }
    // Only a taken name is worth another number; any other failure would repeat for each one.
    if (errno != EEXIST) {
      DebugConsole->Output("Unable to create temporary directory %s (%u)\n", path, static_cast<unsigned>(errno));
      return false;
    }
  }
  return false;
}

const char* TempDir_Get() { return g_tempExists ? g_tempDir.c_str() : nullptr; }

void TempDir_Delete() {
  if (!g_tempExists) return;
  Directory_Destroy(g_tempDir.c_str());
  g_tempExists = false;
  g_tempDir.clear();
}

const char* CacheDir_Get() {
  if (g_cacheExists) return g_cacheDir.c_str();
  const char* project = Services_ProjectName();
  if (!SafeComponent(project)) return nullptr;
  const std::string base = Platform_TempPath();
  if (base.size() >= kTempPathMax) {
    DebugConsole->Output("Unable to create cache directory - buffer too short for GetTempPath() path\n");
    return nullptr;
  }
  const std::string path = base + project + "/";
  unsigned code = 0;
  // The error is saved at once because lstat may overwrite errno. A folder left by an earlier run
  // fails here with EEXIST and is still accepted below.
  if (mkdir(path.c_str(), 0700) != 0) code = static_cast<unsigned>(errno);
  // The temporary folder is shared: a folder of that name that another user
  // made is not ours to fill.
  struct stat st;
  // lstat does not follow a symbolic link, so a link placed under this name fails the directory
  // test.
  const bool ours = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  if (!ours) {
    DebugConsole->Output("Unable to create cache directory %s (%u)\n", path.c_str(), code != 0 ? code : EACCES);
    return nullptr;
  }
  g_cacheDir = path;
  g_cacheExists = true;
  AllowFolder(g_cacheDir);
  return g_cacheDir.c_str();
}

// Pointers returned earlier by the getters must not be used after this. With the flag cleared,
// TempDir_Delete no longer finds a folder to remove.
void Services_ResetPaths() {
  g_programPath.clear();
  g_programPathSet = false;
  g_programDirectory.clear();
  g_programDirectorySet = false;
  g_savePrefix.clear();
  g_tempDir.clear();
  g_tempExists = false;
  g_cacheDir.clear();
  g_cacheExists = false;
}

// ---------------------------------------------------------------------------
// Release mode

namespace {
bool g_checksOn = true;
}  // namespace

bool ReleaseMode_ChecksOn() { return g_checksOn; }

// The flag, the grid accessors and the vertex writers change together here; setting the flag alone
// would leave the bound forms out of step with it.
void ReleaseMode_Set(bool checksOn) {
  g_checksOn = checksOn;
  DsGrid_SelectAccessors(checksOn);
  if (RunServices_Hooks.selectVertexWriters != nullptr) RunServices_Hooks.selectVertexWriters(checksOn);
}

// The argument switches release mode, so its sense is inverted: 1 turns the checks off and 0 turns
// them on.
void F_QxlReleaseMode(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { ReleaseMode_Set(ZqrGR(args, 0) < 0.5); }

// ---------------------------------------------------------------------------
// Display

double Display_GetFrequency() { return Platform_DisplayFrequency(); }

// ---------------------------------------------------------------------------
// Crashes

namespace {

// Keeps *at at room - 1 or below and ends the text with a zero each time, so later calls on a full
// buffer add nothing. A room of 8 holds 7 characters.
void Append(char* out, int32_t room, int32_t* at, const char* text) {
  while (*text != '\0' && *at < room - 1) out[(*at)++] = *text++;
  out[*at] = '\0';
}

// Sanitizer builds leave out the only use of this handler, hence the attribute.
[[maybe_unused]] void CrashSignal(int signal, siginfo_t* info, void*) {
  char text[8192];
  const int32_t n = Crash_Report(text, sizeof text, signal, info != nullptr ? info->si_addr : nullptr);
  if (n > 0 && write(STDERR_FILENO, text, static_cast<size_t>(n)) < 0) {
    // Nothing more can be done for a report that cannot be written.
  }
  // _exit skips exit handlers and stdio flushing, which could touch the state that has just
  // failed.
  _exit(1);
}

}  // namespace

int32_t Crash_Report(char* out, int32_t room, int32_t signal, const void* address) {
  if (out == nullptr || room <= 0) return 0;
  int32_t at = 0;
  out[0] = '\0';
  Append(out, room, &at, "\nException detected during headless!\nQXL stack frame is!\n");
  // Interpreted calls keep their lines with the interpreter: brought up to
  // date first, as every other reader of the chain does, but only from line
  // tables already built: the failure may lie in the heap, and an
  // allocation here could hang the process instead of ending it.
  SourceLines_SetCachedOnly(true);
  StackTrace_Refresh();
  // Switched back so that later readers of the stack can build line tables again.
  SourceLines_SetCachedOnly(false);
  char line[512];
  // Runs from the innermost call outwards; a negative line means the line is unknown, and the name
  // is printed alone.
  for (const StackTraceFrame* f = StackTraceTop; f != nullptr; f = f->previous) {
    if (f->line >= 0) {
      std::snprintf(line, sizeof line, "%s (line %d)\n", f->name != nullptr ? f->name : "", f->line);
    } else {
      std::snprintf(line, sizeof line, "%s\n", f->name != nullptr ? f->name : "");
    }
    Append(out, room, &at, line);
  }
  if (StackTraceTop != nullptr) {
    Append(out, room, &at, "Failing function is\n");
    Append(out, room, &at, StackTraceTop->name != nullptr ? StackTraceTop->name : "");
    Append(out, room, &at, "\n");
  }
  // The code is the signal number in hexadecimal, so SIGSEGV, number 11, prints as 0000000b.
  std::snprintf(line, sizeof line, "Exception happened code=%08x address=%p\n", static_cast<unsigned>(signal), address);
  Append(out, room, &at, line);
  return at;
}

void Crash_InstallFilter() {
#ifndef ENGINE_SANITIZE
  // A stack of its own, so that a stack overflow can still be reported.
  static std::vector<char> signalStack(1 << 16);
  stack_t alternate;
  std::memset(&alternate, 0, sizeof alternate);
  alternate.ss_sp = signalStack.data();
  alternate.ss_size = signalStack.size();
  sigaltstack(&alternate, nullptr);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = &CrashSignal;
  // SA_SIGINFO supplies the failing address and SA_ONSTACK selects the stack set above.
  // SA_RESETHAND restores the default action first, so the same signal raised inside the handler
  // ends the process instead of looping.
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
#endif
}

void Crash_FatalHandler(int32_t kind, const char* expression, int32_t line, const char* file) {
  DebugConsole->Output("Error type %d at %s line %d in %s", kind, expression != nullptr ? expression : "", line,
                       file != nullptr ? file : "");
  ExitProcess(1);
}
