// Script errors: every runtime error of the script world is raised through
// Error_Raise. While errors are suppressed it only records that an error
// happened (ScriptErrorPending) and returns; otherwise it hands the message
// to the error reporter, which throws a ZqrQXLException (or, before a game
// is loaded, shows the error) and does not come back.
// Invariant: the exception carries everything a report needs (message,
// report text, function name, stack lines) as captured when it was raised,
// so the script struct that catch blocks see can be built later, after the
// frames that raised it have unwound.
#pragma once

#include <cstdint>
#include <exception>

#include "engine/value/RValue.h"

struct ZqrExceptionDetails;

class ZqrQXLException : public std::exception {
 public:
  // An error with only a message (nothing captured).
  explicit ZqrQXLException(const char* message);
  // An error with its report text, innermost function name, source line and
  // stack lines ("name (line n)" or the name alone), innermost first.
  ZqrQXLException(const char* message, const char* longMessage, const char* script, int32_t line,
                  const char* const* stackLines, int32_t stackCount);
  // A thrown script value (a struct of class "ZqrQXLException" or any other
  // value); a reference is taken.
  ZqrQXLException(const RValue* value, const char* message);
  ZqrQXLException(const ZqrQXLException& other);
  ZqrQXLException& operator=(const ZqrQXLException& other);
  ~ZqrQXLException() override;

  const char* what() const noexcept override;
  const char* LongMessage() const noexcept;
  const char* Script() const noexcept;
  int32_t Line() const noexcept;
  int32_t StackCount() const noexcept;
  const char* StackLine(int32_t i) const noexcept;

  // The exception's value; undefined until built or given (see
  // ZqrQXLException_GetValue in the script layer).
  RValue m_value;

 private:
  ZqrExceptionDetails* m_details;
};

// Formats an engine message printf-style (cut at 1,023 characters) and
// raises it. Script text is never the format: pass "%s" and the text.
void Error_Raise(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Error_Raise with the text as the whole message.
void Error_RaiseText(const char* text);

// While set, Error_Raise only sets ScriptErrorPending and returns.
extern bool ErrorsSuppressed;
extern bool ScriptErrorPending;

// Receives every raised message that is not suppressed. The default throws
// ZqrQXLException(message); the script layer installs the error report,
// which captures the stack trace and builds the full report text.
using ErrorReporter = void (*)(const char* message);
ErrorReporter Error_SetReporter(ErrorReporter reporter);
