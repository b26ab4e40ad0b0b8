// Script exceptions and the unhandled path. The stack-trace head lives here
// too: every compiled function reaches it, so linking any script links the
// reporter that captures the trace.
#include "engine/script/ScriptError.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/StackTrace.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ValueText.h"

// Captures the script call stack as text when an error is raised, turns it into a struct on
// demand, and ends the process when nothing catches the error. Exception_ThrowScriptError walks
// the frames from StackTraceTop and throws; ZqrQXLException_GetValue later passes copies of those
// lines to Exception_BuildObject and keeps the struct in the exception. Exception_Unhandled takes
// that same value and gives it to the installed handler, or to BuildReport and the current
// display. The handler and the display are process-wide state.
StackTraceFrame* StackTraceTop = nullptr;
void (*StackTrace_RefreshLines)() = nullptr;
RValue UnhandledExceptionHandler = {{0}, 0, VALUE_UNDEFINED};

int32_t StackTrace_Depth() {
  int32_t depth = 0;
  for (const StackTraceFrame* f = StackTraceTop; f != nullptr; f = f->previous) ++depth;
  return depth;
}

namespace {

void WriteToDebugConsole(const char* text) { Platform_ConsolePrintf(PlatformConsole::Debug, "ERROR!!! :: %s\n", text); }

ErrorDisplay g_display = &WriteToDebugConsole;

// Every raised script error goes through the error report, which throws it
// with the call stack once a game is loaded.
void ReportScriptError(const char* message) { Error_Report(message, true, false); }

// A plain struct is VALUE_OBJECT too, so the object's own m_kind decides whether the value can be
// called.
bool IsFunctionObject(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_METHOD;
}

std::string TextOf(const RValue* v) { return v == nullptr ? std::string() : ValueText_String(v); }

// The test is on the class name text, which may be null. The prototype's bracketed name does not
// match, so only the struct itself passes.
bool IsExceptionStruct(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_className != nullptr &&
         std::strcmp(v->obj->m_className, "ZqrQXLException") == 0;
}

std::string BuildReport(const RValue* value) {
  if (!IsExceptionStruct(value)) {
    // Any other thrown value is reported as its text and a newline, without rules or stack.
    std::string text = TextOf(value);
    text.push_back('\n');
    return text;
  }
  const std::string rule(92, '#');
  std::string report = rule + "\n";
  report += TextOf(value->obj->FindNamedVariable("longMessage"));
  // The first rule is already in the report, so back() has a character to read. With an empty
  // longMessage it finds the rule's newline and adds no blank line.
  if (report.back() != '\n') report.push_back('\n');
  report += rule + "\n";
  const RValue* stack = value->obj->FindNamedVariable("stacktrace");
  // The stack is an ordinary named variable, so its presence and kind are checked before its items
  // are read. Without an array the report ends at the second rule.
  if (stack != nullptr && RValue_Kind(stack) == VALUE_ARRAY && stack->arr != nullptr) {
    for (int32_t i = 0; i < stack->arr->length; ++i) {
      report += TextOf(&stack->arr->items[i]);
      report.push_back('\n');
    }
  }
  return report;
}

[[noreturn]] void ExitAfterFlush(int code) {
  // _Exit runs no exit handlers or static destructors and need not flush stdio, so buffered output
  // could be lost without this call.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

// Every raised script error carries the script call stack.
void ScriptError_InstallReporter() { Error_SetReporter(&ReportScriptError); }

RValue* Exception_BuildObject(RValue* out, const char* message, const char* longMessage, const char* script,
                              double line, char** stackLines, int32_t count) {
  ZqrObjectBase* prototype = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
  prototype->m_className = "[[ZqrQXLException]]";
  prototype->SetPrototype(nullptr);
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
  if (ObjectBase_Hooks.defineToString != nullptr) ObjectBase_Hooks.defineToString(prototype);

  ZqrObjectBase* object = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  object->m_className = "ZqrQXLException";
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  object->m_getOwnProperty = ObjectBase_Hooks.getOwnProperty;
  object->m_deleteProperty = ObjectBase_Hooks.deleteProperty;
  object->m_defineOwnProperty = ObjectBase_Hooks.defineOwnProperty;
  object->SetPrototype(prototype);
  RValue_InitObject(out, object);

  object->SetNamedString("message", message ? message : "", 0);
  object->SetNamedString("longMessage", longMessage ? longMessage : "", 0);
  object->SetNamedString("script", script ? script : "", 0);
  object->SetNamedReal("line", line, 0);

  RValue lines;
  lines.flags = 0;
  lines.kind = VALUE_ARRAY;
  lines.arr = Array_Create();
  for (int32_t i = 0; i < count; ++i) {
    RValue* element = RValue_ArrayWriteBegin(&lines, i);
    RValue_AssignString(element, stackLines[i] ? stackLines[i] : "");
    // One pop for each RValue_ArrayWriteBegin; keep the two paired in every pass.
    GCOwnerStack_Pop(1);
    Code_FreeBlock(stackLines[i]);
    // The caller's array is left holding nulls, so it has nothing more to free.
    stackLines[i] = nullptr;
  }
  object->SetNamedValue("stacktrace", &lines, 0);
  RValue_Free(&lines);
  return out;
}

RValue* ZqrQXLException_GetValue(ZqrQXLException* exception) {
  // Undefined marks a struct not built yet. Later calls return the same one, including changes a
  // script made to it.
  if (RValue_Kind(&exception->m_value) != VALUE_UNDEFINED) return &exception->m_value;
  const int32_t count = exception->StackCount();
  std::vector<char*> lines(static_cast<size_t>(count));
  // Exception_BuildObject frees the lines it gets, so it is given duplicates and the exception
  // keeps its own.
  for (int32_t i = 0; i < count; ++i) lines[i] = String_Duplicate(exception->StackLine(i));
  Exception_BuildObject(&exception->m_value, exception->what(), exception->LongMessage(), exception->Script(),
                        exception->Line(), lines.data(), count);
  return &exception->m_value;
}

void Exception_ThrowScriptError(const char* message, const char* longMessage) {
  // Must come before the walk, which copies each frame's line number into text.
  StackTrace_Refresh();
  std::vector<std::string> lines;
  for (const StackTraceFrame* f = StackTraceTop; f != nullptr; f = f->previous) {
    const char* name = f->name ? f->name : "";
    if (f->line < 0) {
      lines.emplace_back(name);
    } else {
      char buffer[1100];
      std::snprintf(buffer, sizeof buffer, "%s (line %d)", name, f->line);
      lines.emplace_back(buffer);
    }
  }
  std::vector<const char*> pointers;
  pointers.reserve(lines.size());
  // Pointers are taken only once the list is complete, because growing the vector moves its
  // strings and could leave earlier pointers dangling.
  for (const std::string& line : lines) pointers.push_back(line.c_str());
  const char* script = (StackTraceTop != nullptr && StackTraceTop->name != nullptr) ? StackTraceTop->name : "unknown";
  throw ZqrQXLException(message, longMessage, script, 0, pointers.data(), static_cast<int32_t>(pointers.size()));
}

ErrorDisplay Exception_SetErrorDisplay(ErrorDisplay display) {
  ErrorDisplay previous = g_display;
  // Null brings back the debug console, so g_display can be called without a test.
  g_display = display != nullptr ? display : &WriteToDebugConsole;
  return previous;
}

void Exception_Unhandled(ZqrQXLException* exception) {
  const RValue* value = ZqrQXLException_GetValue(exception);
  if (IsFunctionObject(&UnhandledExceptionHandler)) {
    RValue result;
    result.flags = 0;
    // Preset to 1, the exit code of the report path, in case the call writes no result.
    RValue_InitReal(&result, 1.0);
    RValue handler;
    // The call uses a copy because the handler may itself install another one, which overwrites
    // the global.
    RValue_CopyConstruct(&handler, &UnhandledExceptionHandler);
    RValue argument;
    RValue_CopyConstruct(&argument, value);
    RValue* arguments[1] = {&argument};
    CInstance* global = Script_Instance(GlobalStruct);
    bool handled = true;
    try {
      Method_Call(global, global, &result, 1, &handler, arguments);
    } catch (const ZqrQXLException&) {
      // A failing handler must not hide the error it was given.
      handled = false;
    }
    ErrorsSuppressed = true;
    if (handled) ExitAfterFlush(RValue_GetInt32(&result));
  }
  const std::string report = BuildReport(value);
  g_display(report.c_str());
  ExitAfterFlush(1);
}

void F_ExceptionUnhandledHandler(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  RValue handler;
  handler.flags = 0;
  RValue_InitUndefined(&handler);
  struct Guard {
    RValue* v;
    // Frees the local on every return, and also if Error_Raise throws.
    ~Guard() { RValue_Free(v); }
  } guard{&handler};
  // Without an argument the handler stays undefined, which uninstalls the current one.
  if (argc > 0) RValue_Copy(&handler, &args[0]);

  switch (RValue_Kind(&handler)) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_REF: {
      const int32_t n = RValue_GetInt32(&handler);
      const bool builtin = n >= 0 && n < BuiltinFunction_Count();
      // Script ids start at the base: 100,003 asks for script index 3, while a plain 3 is taken as
      // a built-in. Rejected numbers return before the installed handler is touched.
      const bool script = n >= FUNCTION_ID_SCRIPT_BASE && ScriptTable_Exists(n);
      if (!builtin && !script) {
        Error_Raise("attempting to call invalid function with script index %d", n);
        return;
      }
      Method_MakeUnbound(&handler, n, self, other);
      break;
    }
    case VALUE_UNDEFINED:
      break;
    default:
      if (!IsFunctionObject(&handler)) {
        Error_Raise("argument needs to be callable");
        return;
      }
      break;
  }
  // Remove first, then add: reinstalling the same method must end with it added.
  if (RValue_Kind(&UnhandledExceptionHandler) == VALUE_OBJECT && UnhandledExceptionHandler.obj != nullptr) {
    ObjectContainer_Remove(UnhandledExceptionHandler.obj);
  }
  if (RValue_Kind(&handler) == VALUE_OBJECT && handler.obj != nullptr) GlobalContainer_Add(handler.obj);
  // The result takes the old handler before the next line overwrites it.
  RValue_Assign(result, &UnhandledExceptionHandler);
  RValue_Assign(&UnhandledExceptionHandler, &handler);
}

void DebugConsole_Printf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 1,023 characters and a terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Platform_ConsoleWrite(PlatformConsole::Debug, buffer);
}
