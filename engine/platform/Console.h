// The three text streams the engine writes diagnostics to. Text is written
// exactly as given and never read as a format; formatting is a separate,
// explicit call. Output goes to stdout; debug and error go to stderr, which
// keeps stdout for what the game itself prints. Every write is one locked
// step, so lines from different threads never interleave.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

enum class PlatformConsole { Output, Debug, Error };

// Writes text literally; a null text writes nothing.
void Platform_ConsoleWrite(PlatformConsole console, const char* text);
void Platform_ConsoleWriteBytes(PlatformConsole console, const char* text, std::size_t length);

// Formats with printf rules into a string of whatever length it needs
// (empty when the format is null or invalid).
std::string Platform_FormatV(const char* format, va_list args);
std::string Platform_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats with printf rules (no length limit) and writes the result.
void Platform_ConsolePrintf(PlatformConsole console, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void Platform_ConsoleVPrintf(PlatformConsole console, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

// While alive, text for the captured consoles is appended here instead of
// reaching the stream. Captures nest: the newest one of a console receives
// its text and the previous one takes over again when it ends (a capture
// ending out of order is unlinked from the chain).
class CConsoleCapture {
 public:
  CConsoleCapture();  // all three consoles
  explicit CConsoleCapture(PlatformConsole console);
  ~CConsoleCapture();
  CConsoleCapture(const CConsoleCapture&) = delete;
  CConsoleCapture& operator=(const CConsoleCapture&) = delete;

  // A copy of what was captured so far (safe while other threads write).
  std::string Text() const;
  void Clear();

 private:
  friend void Platform_ConsoleWriteBytes(PlatformConsole, const char*, std::size_t);
  void Install(unsigned mask);

  unsigned m_mask = 0;
  CConsoleCapture* m_previous[3] = {};
  std::string m_text;
};
