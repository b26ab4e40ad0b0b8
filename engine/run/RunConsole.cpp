// The printing console. The file option is read per call, so a file named
// on the command line applies from the next text on; files are opened in
// append mode for each text so that nothing is lost when the process dies.
#include "engine/run/RunConsole.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/platform/PlatformFile.h"
#include "engine/platform/Thread.h"
#include "engine/script/builtins/MiscBuiltins.h"

// Formats console text once and sends it to several places in turn: the debugger, the log hook,
// the error stream, a file and the console's own stream. Three static consoles share this path and
// differ in their stream and file. The global console pointers decide which of them callers reach:
// Console_Install sets two, and the file setters and reset switch the third. The file names are
// the state shared between threads, guarded by one mutex.
ConsoleHooks Console_Hooks = {};

namespace {

TConsole g_progress(PlatformConsole::Output, ConsoleFile::None);
TConsole g_output(PlatformConsole::Output, ConsoleFile::Output);
TConsole g_debug(PlatformConsole::Debug, ConsoleFile::Debug);

// The file names are set at start-up and read by every console call, from
// any thread.
std::mutex g_fileMutex;
std::string g_outputFile;
std::string g_debugFile;

// The name is copied under the lock and the file is written outside it, so a slow disk does not
// block threads that set or read the names. A file that cannot be opened drops the text silently.
void AppendToFile(ConsoleFile which, const char* text) {
  if (which == ConsoleFile::None) return;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    path = which == ConsoleFile::Output ? g_outputFile : g_debugFile;
  }
  if (path.empty()) return;
  std::FILE* file = PlatformFile_Open(path.c_str(), "a+");
  if (file == nullptr) return;
  std::fprintf(file, "%s", text);
  std::fclose(file);
}

}  // namespace

// Turns a CR LF or LF CR pair into one LF and keeps a lone CR or LF. The six characters of
// "a\r\n\r\nb" become four, while "\n\n" stays two lines. The result never grows, so out needs
// room for length characters; no terminator is written.
int Console_NormaliseLineEnds(const char* text, int length, char* out) {
  int n = 0;
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if (i + 1 < length && ((c == '\r' && text[i + 1] == '\n') || (c == '\n' && text[i + 1] == '\r'))) {
      out[n++] = '\n';
      ++i;
      continue;
    }
    out[n++] = c;
  }
  return n;
}

void TConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OutputV(format, args);
  va_end(args);
}

void TConsole::OutputV(const char* format, va_list args) {
  char text[kConsoleTextMax];
  int length;
  // A null format prints an empty line.
  if (format == nullptr) {
    text[0] = '\n';
    text[1] = '\0';
    length = 1;
  } else {
    length = std::vsnprintf(text, sizeof text, format, args);
    if (length < 0) return;
    // vsnprintf returns the length the whole text would have had. Without this cap, the byte
    // writes below would read past the buffer when the text was cut.
    if (length >= kConsoleTextMax) length = kConsoleTextMax - 1;
  }
  // A missing debuggerConnected hook counts as connected.
  if (Console_Hooks.debuggerSend != nullptr &&
      (Console_Hooks.debuggerConnected == nullptr || Console_Hooks.debuggerConnected())) {
    Console_Hooks.debuggerSend(text);
  }
  if (Console_Hooks.logHook != nullptr) Console_Hooks.logHook(text);
  if (Console_SystemDebugOutput) Platform_ConsoleWriteBytes(PlatformConsole::Error, text, static_cast<size_t>(length));
  // The hooks, the error stream and the file get the text as formatted; only the console's own
  // stream gets normalised line ends.
  AppendToFile(m_file, text);
  char normalised[kConsoleTextMax];
  const int n = Console_NormaliseLineEnds(text, length, normalised);
  Platform_ConsoleWriteBytes(m_stream, normalised, static_cast<size_t>(n));
}

TConsole* Console_Progress() { return &g_progress; }
TConsole* Console_Output() { return &g_output; }
TConsole* Console_Debug() { return &g_debug; }

// Leaves InfoConsole alone; that one follows the debug file setting.
void Console_Install() {
  OutputConsole = &g_output;
  DebugConsole = &g_debug;
}

void Console_SetOutputFile(const char* path) {
  std::lock_guard<std::mutex> lock(g_fileMutex);
  g_outputFile = path != nullptr ? path : "";
}

// Also turns progress text on by pointing InfoConsole at the printing console. This happens even
// for a null path, which only clears the file name.
void Console_SetDebugOutputFile(const char* path) {
  {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    g_debugFile = path != nullptr ? path : "";
  }
  InfoConsole = &g_progress;
}

// Silences InfoConsole again, while the output and debug consoles go on printing without their
// files.
void Console_ResetFiles() {
  {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    g_outputFile.clear();
    g_debugFile.clear();
  }
  InfoConsole = &DummyConsole_Instance;
}

// Only reports: the caller carries on after the message, even on the wrong thread.
void Thread_AssertMain(const char* text) {
  if (Platform_IsMainThread()) return;
  DebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                       text != nullptr ? text : "");
}

void Thread_MarkMain() { Platform_RecordMainThread(); }
