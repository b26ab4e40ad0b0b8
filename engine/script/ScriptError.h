// Script exceptions: the struct that catch blocks receive, the stack-trace
// capture at the raise, the unhandled path that ends the process, and the
// handler built-in. Invariant: an exception built here carries the stack
// trace of the moment it was raised; the struct is built from it on first
// request, so raising stays cheap for native callers that never look at it.
#pragma once

#include <cstdint>

#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"

// The game's unhandled-exception handler; undefined until installed.
extern RValue UnhandledExceptionHandler;

// The exception's value: its struct (class "ZqrQXLException", built now if
// it has none yet), or the thrown value.
RValue* ZqrQXLException_GetValue(ZqrQXLException* exception);

// out := a new exception struct. The stack lines are NUL-terminated texts
// from Code_AllocBlock / String_Duplicate; each is copied and then freed.
RValue* Exception_BuildObject(RValue* out, const char* message, const char* longMessage, const char* script,
                              double line, char** stackLines, int32_t count);

// Throws a script error with the stack trace captured from StackTraceTop:
// "script" is the innermost frame's name ("unknown" without frames).
[[noreturn]] void Exception_ThrowScriptError(const char* message, const char* longMessage);

// The uncaught path: calls the installed handler (exit code = its result)
// or prints the report between lines of 92 "#" (exit code 1); then the
// process exits. Does not return.
[[noreturn]] void Exception_Unhandled(ZqrQXLException* exception);

// Where the unhandled report is shown ("ERROR!!! :: %s\n" on the debug
// console by default). Returns the display it replaces.
using ErrorDisplay = void (*)(const char* text);
ErrorDisplay Exception_SetErrorDisplay(ErrorDisplay display);

// exception_unhandled_handler (handler) -> the previous handler.
void F_ExceptionUnhandledHandler(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// printf-style into at most 1,024 bytes, written to the debug console.
void DebugConsole_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Makes Error_Raise hand its messages to the error report (Error_Report,
// asking it to end the game): thrown with the call stack once a game is
// loaded, shown before (start-up).
void ScriptError_InstallReporter();
