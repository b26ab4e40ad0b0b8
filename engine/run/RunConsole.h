// The three consoles every diagnostic goes through: progress (start-up
// texts, silent unless "-debugoutput" is given), output (ordinary messages,
// stdout) and debug (warnings and errors, stderr). Invariant: a console text
// is formatted into a bounded buffer of its own per call, so any thread may
// write at any time and an over-long text is cut, never overflowed.
#pragma once

#include "engine/platform/Console.h"
#include "engine/value/ClockUtil.h"

// Longest text one Output call formats (with its terminating zero).
constexpr int kConsoleTextMax = 4096;

// Which command-line file a console also appends to.
enum class ConsoleFile { None, Output, Debug };

// A printing console: the text goes to the debugger link and the log hook
// when present, to the system debug stream with "-outputdebugstring", to its
// file (opened, appended to and closed on every call), and, with each
// "\r\n" and "\n\r" made a single "\n", to its platform stream.
class TConsole final : public tagIConsole {
 public:
  TConsole(PlatformConsole stream, ConsoleFile file) : m_stream(stream), m_file(file) {}
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void OutputV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

 private:
  PlatformConsole m_stream;
  ConsoleFile m_file;
};

// Copies text into out with each "\r\n" and "\n\r" pair made one "\n";
// returns the length written (out needs room for length bytes).
int Console_NormaliseLineEnds(const char* text, int length, char* out);

// What later areas add to every printed text; empty entries are skipped.
struct ConsoleHooks {
  bool (*debuggerConnected)();
  void (*debuggerSend)(const char* text);
  void (*logHook)(const char* text);  // the debug overlay's log
};
extern ConsoleHooks Console_Hooks;

// The printing consoles behind the three console pointers.
TConsole* Console_Progress();
TConsole* Console_Output();
TConsole* Console_Debug();

// Points OutputConsole and DebugConsole at the printing consoles; the
// progress console stays silent until Console_SetDebugOutputFile.
void Console_Install();
// "-output": the output console also appends to path (null or "": none).
void Console_SetOutputFile(const char* path);
// "-debugoutput": the debug console also appends to path and the progress
// console starts printing.
void Console_SetDebugOutputFile(const char* path);
// Back to the start-up state: no files, silent progress console.
void Console_ResetFiles();

// Prints "THREAD SAFETY ERROR, this code can only be executed on the main
// thread:\n%s\n" on the debug console when called from any thread but the
// main one; it never stops the caller.
void Thread_AssertMain(const char* text);
// Start-up: marks the calling thread as the main thread.
void Thread_MarkMain();
