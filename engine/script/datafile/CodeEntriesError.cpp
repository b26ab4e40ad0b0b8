// Error reports. Script text is always passed as an argument to a format,
// never used as one.
#include "engine/script/datafile/CodeEntriesError.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/ScriptError.h"
#include "engine/script/StackTrace.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/Error.h"
#include "engine/value/VariableNames.h"

// A report flows one way: Error_Report builds a heading from this context, adds the interpreter's
// place and tries the script exception, and Error_Show then deals with whatever was not thrown by
// asking the dialog and recording the outcome. Last text, occurred flag and quitting flag are
// process-wide, so callers share them. Once quitting is set, Error_Show returns at its first line
// until Error_ResetQuitting clears it.
ErrorContext Error_Context;
CodeEntriesErrorHooks CodeEntriesError_Hooks = {};

namespace {

std::string g_lastText;
bool g_occurred = false;
bool g_quitting = false;

// printf into at most `room` bytes (the report's fixed buffers).
template <typename... Args>
std::string Format(size_t room, const char* format, Args... args) {
  // snprintf cuts the result at room - 1 characters and ends it with a NUL, where the string built
  // below stops. With a room of 0 nothing would be written and no NUL would exist, so room must be
  // at least 1.
  std::vector<char> buffer(room);
  std::snprintf(buffer.data(), room, format, args...);
  return std::string(buffer.data());
}

}  // namespace

std::string ErrorDialog_BuildText(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  const size_t limit = 2 * length + 256;
  std::string out = "\r\n" + std::string(43, '_') + "\r\n";
  for (size_t i = 0; i < length && out.size() < limit; ++i) {
    const char c = text[i];
    if (c == '\t') {
      out.append(7, ' ');
    } else if (c == '\r' || c == '\n') {
      out.append("\r\n");
      // The next CR or LF belongs to the same break.
      if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
    } else {
      out.push_back(c);
    }
  }
  // The loop checks the size before it appends up to seven bytes, so the text can pass the limit
  // by at most six. Tabs get there: 42 of them have a limit of 340 but need 47 + 294 = 341 bytes,
  // so the last space is cut.
  if (out.size() > limit) out.resize(limit);
  return out;
}

bool ErrorDialog_Show(const char* text, bool allowContinue) {
  const std::string dialog = ErrorDialog_BuildText(text);
  // A connected debugger takes the place of the dialog. The false result counts as Ignore, so the
  // game then ends only if abort was already set.
  if (CodeEntriesError_Hooks.debuggerConnected && CodeEntriesError_Hooks.debuggerConnected()) {
    if (CodeEntriesError_Hooks.debuggerShowAndWait) CodeEntriesError_Hooks.debuggerShowAndWait(dialog.c_str());
    return false;
  }
  if (CodeEntriesError_Hooks.showCodeErrorDialog)
    return CodeEntriesError_Hooks.showCodeErrorDialog(dialog.c_str(), allowContinue);
  Platform_ConsolePrintf(PlatformConsole::Error, "Code Error:%s\n", dialog.c_str());
  return true;
}

void Error_Show(const char* text, bool abort) {
  if (g_quitting) return;
  if (text == nullptr) text = "";
  // Applied before the dialog, so that no Ignore is offered when errors end the game. The answer
  // below can switch abort on but not off.
  if (GameOptions_Settings.errorsEndGame) abort = true;
  if (!Options_Headless && GameOptions_Settings.errorDialogsAllowed) {
    if (ErrorDialog_Show(text, !abort)) abort = true;
  }
  if (CodeEntriesError_Hooks.clearInput) CodeEntriesError_Hooks.clearInput();
  // Recorded in headless runs and with dialogs turned off too, so Error_LastText and
  // Error_Occurred do not depend on a dialog.
  g_lastText = text;
  if (!ErrorsSuppressed) Platform_ConsolePrintf(PlatformConsole::Debug, "ERROR!!! :: %s\n", text);
  g_occurred = true;
  if (abort) {
    // Set before the hook is called, so an error raised while the quit is being requested is
    // already silent.
    g_quitting = true;
    if (CodeEntriesError_Hooks.requestQuit) CodeEntriesError_Hooks.requestQuit();
  }
}

std::string Error_InterpreterPlace() {
  const char* name = "";
  int32_t line = -1;
  const char* lineText = "";
  if (!CodeEntriesError_Hooks.interpreterPlace || !CodeEntriesError_Hooks.interpreterPlace(&name, &line, &lineText))
    return "";
  return line >= 0 ? Format(32767, " at %s (line %d) - %s\n", name, line, lineText) : Format(32767, "at %s\n", name);
}

void Error_Report(const char* message, bool abort, bool noThrow) {
  if (message == nullptr) message = "";
  const ErrorContext& c = Error_Context;
  const char* vmName = "";
  int32_t vmLine = -1;
  const char* vmLineText = "";
  const bool interpreted =
      CodeEntriesError_Hooks.interpreterPlace && CodeEntriesError_Hooks.interpreterPlace(&vmName, &vmLine, &vmLineText);
  // Interpreted object code names its action at the end of its name.
  int32_t action = c.actionCounter + 1;
  // The trailing digits replace the counter: "qxl_Object_door_12" reports action 12. A name
  // without trailing digits leaves vmName[digits] at the NUL and keeps the counter's number.
  if (interpreted && vmLine >= 0 && std::strncmp(vmName, "qxl_Object", 10) == 0) {
    size_t digits = std::strlen(vmName);
    while (digits > 0 && vmName[digits - 1] >= '0' && vmName[digits - 1] <= '9') --digits;
    if (vmName[digits] != '\0') action = std::atoi(vmName + digits);
  }
  std::string heading;
  switch (c.kind) {
    case ErrorContextKind::RoomCreation:
      heading = Format(32767, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "", c.roomName, message);
      break;
    case ErrorContextKind::VertexShader:
    case ErrorContextKind::FragmentShader:
      heading = Format(32767, "%s%s\n\n\n%s\n",
                       c.kind == ErrorContextKind::VertexShader
                           ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                           : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ",
                       c.shaderName, message);
      break;
    case ErrorContextKind::TimelineMoment:
      heading = Format(32767, "%sERROR in action number %d\nat time step%d of time line %s:\n%s", "", action,
                       c.timeStep, c.timelineName, message);
      break;
    case ErrorContextKind::Event:
      heading = Format(32767, "%sERROR in action number %d\nof %s for object %s:\n%s", "", action, c.eventName,
                       c.objectName, message);
      break;
    case ErrorContextKind::None:
      heading = Format(32767, "%s", message);
      break;
  }
  std::string text = Format(32767, "%s\n", heading.c_str());
  // Added after the cut to 32766 characters, so a very long message cannot push the place out of
  // the report.
  if (interpreted) text += Error_InterpreterPlace();
  // The exception carries both the bare message and the full report. If noThrow is set or no
  // runtime map exists yet, the report goes on to Error_Show.
  if (!noThrow && Variable_RuntimeMap() != nullptr) Exception_ThrowScriptError(message, text.c_str());
  Error_Show(text.c_str(), abort);
}

const std::string& Error_LastText() { return g_lastText; }
bool Error_Occurred() { return g_occurred; }
void Error_ClearOccurred() { g_occurred = false; }
bool Error_Quitting() { return g_quitting; }
void Error_ResetQuitting() { g_quitting = false; }
