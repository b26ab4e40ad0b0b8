// Error reports of scripts and the engine: the report text with its heading
// for the running context, thrown as a script exception once the game data
// is loaded, otherwise shown in the "Code Error" dialog.
// Invariant: once an error has ended the game, later reports show nothing,
// so a failing step cannot stack dialogs while the game shuts down.
#pragma once

#include <cstdint>
#include <string>

// What the event dispatch says is running (filled by the object, room,
// timeline and shader code while they run).
enum class ErrorContextKind { None, RoomCreation, VertexShader, FragmentShader, TimelineMoment, Event };
struct ErrorContext {
  ErrorContextKind kind = ErrorContextKind::None;
  const char* roomName = "";
  const char* shaderName = "";
  int32_t timeStep = 0;
  const char* timelineName = "";
  const char* eventName = "";
  const char* objectName = "";
  int32_t actionCounter = 0;  // the engine's action counter (the number shown is one more)
};
extern ErrorContext Error_Context;

// Services of later subsystems; empty entries are skipped.
struct CodeEntriesErrorHooks {
  // The modal "Code Error" dialog: true for Abort, false for Ignore (shown
  // only when continuing is allowed). Without it the text goes to the error
  // console and the answer is Abort.
  bool (*showCodeErrorDialog)(const char* text, bool allowContinue);
  // A connected debugger takes the text and holds the game until it resumes.
  bool (*debuggerConnected)();
  void (*debuggerShowAndWait)(const char* text);
  void (*clearInput)();
  // Requests the game end (pending room change -400) and posts a quit message.
  void (*requestQuit)();
  // The interpreted code running while the report is made: its name, its
  // source line (from 1; -1 without source information) and that line's
  // text. False when the interpreter runs nothing.
  bool (*interpreterPlace)(const char** name, int32_t* line, const char** lineText);
};
extern CodeEntriesErrorHooks CodeEntriesError_Hooks;

// The interpreter's line of a report: " at <name> (line <n>) - <line text>\n"
// while interpreted code with source information runs, "at <name>\n" while
// code without runs, "" when the interpreter runs nothing.
std::string Error_InterpreterPlace();

// Builds the report and throws it (no-throw false, game data loaded) or
// shows it (Error_Show with abort).
void Error_Report(const char* message, bool abort, bool noThrow);
void Error_Show(const char* text, bool abort);
// Shows the dialog; true when the user chose Abort.
bool ErrorDialog_Show(const char* text, bool allowContinue);
// The dialog's text: a line of 43 underscores, then the text with tabs as
// seven spaces and every line break (CR LF, LF CR, CR CR, LF LF, or one CR or
// LF) as CR LF; at most 2 x the text's length + 256 bytes.
std::string ErrorDialog_BuildText(const char* text);

// The last error text (error_last) and whether an error occurred.
const std::string& Error_LastText();
bool Error_Occurred();
void Error_ClearOccurred();
// True once an error has ended the game.
bool Error_Quitting();
void Error_ResetQuitting();
