// Raising script errors. The message is formatted into a fixed buffer; the
// exception's details are shared between copies (the language may copy an
// exception while throwing) and freed with the last copy.
#include "engine/value/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Turns a formatted message into a C++ exception that owns its report data. Error_Raise formats
// first, then either records the error in ScriptErrorPending or passes the text to g_reporter,
// which starts as ThrowPlain. Each constructor has NewDetails duplicate the texts it is given, so
// the caller's buffers may go away during unwinding. Copies of an exception share that block
// through a reference count, while each holds its own m_value.
bool ErrorsSuppressed = false;
bool ScriptErrorPending = false;

struct ZqrExceptionDetails {
  int32_t references;
  int32_t line;
  int32_t stackCount;
  char* message;
  char* longMessage;
  char* script;
  char** stackLines;
};

namespace {

// Null becomes an empty string, so what(), LongMessage() and Script() have text to return. Running
// out of memory throws std::bad_alloc rather than calling Error_Raise, which would need this same
// allocation to build its exception.
char* Copy(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text, length + 1);
  return copy;
}

ZqrExceptionDetails* NewDetails(const char* message, const char* longMessage, const char* script, int32_t line,
                                const char* const* stackLines, int32_t stackCount) {
  auto* d = static_cast<ZqrExceptionDetails*>(std::calloc(1, sizeof(ZqrExceptionDetails)));
  if (d == nullptr) throw std::bad_alloc();
  d->references = 1;
  d->line = line;
  d->message = Copy(message);
  d->longMessage = Copy(longMessage);
  d->script = Copy(script);
  if (stackCount > 0 && stackLines != nullptr) {
    d->stackLines = static_cast<char**>(std::calloc(static_cast<size_t>(stackCount), sizeof(char*)));
    if (d->stackLines == nullptr) throw std::bad_alloc();
    for (int32_t i = 0; i < stackCount; ++i) d->stackLines[i] = Copy(stackLines[i]);
    // Set only once the lines are copied. With no lines given it keeps calloc's 0, so Release and
    // StackLine never index the null array.
    d->stackCount = stackCount;
  }
  return d;
}

void Release(ZqrExceptionDetails* d) {
  // With two copies alive the first release takes the count from 2 to 1 and returns; the second
  // reaches 0 and frees.
  if (d == nullptr || --d->references > 0) return;
  for (int32_t i = 0; i < d->stackCount; ++i) std::free(d->stackLines[i]);
  std::free(d->stackLines);
  std::free(d->message);
  std::free(d->longMessage);
  std::free(d->script);
  std::free(d);
}

void ThrowPlain(const char* message) { throw ZqrQXLException(message); }

ErrorReporter g_reporter = &ThrowPlain;

}  // namespace

ZqrQXLException::ZqrQXLException(const char* message)
    : m_details(NewDetails(message, message, "unknown", 0, nullptr, 0)) {
  m_value.flags = 0;
  RValue_InitUndefined(&m_value);
}

ZqrQXLException::ZqrQXLException(const char* message, const char* longMessage, const char* script, int32_t line,
                                 const char* const* stackLines, int32_t stackCount)
    : m_details(NewDetails(message, longMessage, script, line, stackLines, stackCount)) {
  m_value.flags = 0;
  RValue_InitUndefined(&m_value);
}

ZqrQXLException::ZqrQXLException(const RValue* value, const char* message)
    : m_details(NewDetails(message, message, "unknown", 0, nullptr, 0)) {
  RValue_CopyConstruct(&m_value, value);
}

ZqrQXLException::ZqrQXLException(const ZqrQXLException& other) : std::exception(other), m_details(other.m_details) {
  ++m_details->references;
  RValue_CopyConstruct(&m_value, &other.m_value);
}

ZqrQXLException& ZqrQXLException::operator=(const ZqrQXLException& other) {
  if (this == &other) return *this;
  // Both sides may already share one block: its count then goes 2, 3, 2 and the block stays alive.
  ++other.m_details->references;
  Release(m_details);
  m_details = other.m_details;
  RValue_Assign(&m_value, &other.m_value);
  return *this;
}

ZqrQXLException::~ZqrQXLException() {
  RValue_Free(&m_value);
  Release(m_details);
}

const char* ZqrQXLException::what() const noexcept { return m_details->message; }
const char* ZqrQXLException::LongMessage() const noexcept { return m_details->longMessage; }
const char* ZqrQXLException::Script() const noexcept { return m_details->script; }
int32_t ZqrQXLException::Line() const noexcept { return m_details->line; }
int32_t ZqrQXLException::StackCount() const noexcept { return m_details->stackCount; }
const char* ZqrQXLException::StackLine(int32_t i) const noexcept {
  return (i >= 0 && i < m_details->stackCount) ? m_details->stackLines[i] : nullptr;
}

ErrorReporter Error_SetReporter(ErrorReporter reporter) {
  ErrorReporter previous = g_reporter;
  // Null puts the default back, so g_reporter can be called without a check.
  g_reporter = reporter != nullptr ? reporter : &ThrowPlain;
  return previous;
}

void Error_Raise(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (ErrorsSuppressed) {
    // Callers regain control here and must cope with the failure themselves. The flag stays set
    // until other code clears it.
    ScriptErrorPending = true;
    return;
  }
  // The buffer dies with this frame, so a reporter that keeps the message must copy it, as
  // ThrowPlain's exception does.
  g_reporter(buffer);
}

// As a format, a "%d" inside the text would read an argument that was never passed.
void Error_RaiseText(const char* text) { Error_Raise("%s", text != nullptr ? text : ""); }
