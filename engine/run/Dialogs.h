// The dialog built-ins: modal and asynchronous message, question, input and
// login dialogs, the file dialogs, show_error and the error dialog, and the
// highscore built-ins.
// Invariants: at most one asynchronous dialog is open; queued requests are
// shown oldest first, the next one from the completion of the previous; a
// modal dialog never answers an asynchronous request; answers are cut to
// 8,193 bytes at a UTF-8 boundary.
#pragma once

#include <cstdint>
#include <string>

#include "engine/data/Async.h"

struct RValue;
class CInstance;

// Dialog kinds of an asynchronous request.
enum DialogRequestKind : int32_t { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

class DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
 public:
  DIALOG_REQ_CONTEXT(AsyncCompleteFn onComplete, const char* first, const char* second, const char* defaultText,
                     int32_t kind);
  ~DIALOG_REQ_CONTEXT() override;

  DIALOG_REQ_CONTEXT* nextQueued = nullptr;  // the next older request
  char* firstText = nullptr;                 // title; the login's user name
  char* secondText = nullptr;                // prompt or message; the login's password
  char* defaultText = nullptr;               // the input dialog's default answer
  int32_t kind = 0;
};

// Text drawing for draw_highscore (the graphics area fills it).
struct DialogDrawHooks {
  void (*textDraw)(float x, float y, const char* text);
  float (*textWidth)(const char* text);
};
extern DialogDrawHooks DialogDraw_Hooks;

// The debugger link: while a debugger is connected, a modal dialog runs with
// the debugger thread serving the link. Empty entries: no debugger.
struct DialogDebugHooks {
  bool (*debuggerConnected)();
  void (*startThread)();
  void (*stopThread)();
};
extern DialogDebugHooks DialogDebug_Hooks;

// Answers longer than the dialog buffers are cut at a UTF-8 boundary.
constexpr size_t kDialogTextLimit = 8193;
std::string Dialog_CutText(const std::string& text, size_t limit = kDialogTextLimit);

// Modal dialogs: the answer text, or false after Cancel.
bool InputQuery_Modal(const char* title, const char* prompt, const char* defaultText, std::string* answer);
bool Question_Modal(const char* title, const char* prompt);

// Starts an asynchronous dialog request; returns its id.
int32_t DialogAsync_Start(int32_t kind, const char* first, const char* second, const char* defaultText);
// Shows the oldest queued request, when there is one and none is open.
void DialogQueue_ShowNext();
// Stores a dialog's answer in its request (nothing when the id is gone).
void DialogAsync_Complete(int32_t id, int32_t status, const std::string& text);
void DialogAsync_CompleteLogin(int32_t id, int32_t status, int32_t userLength, const std::string& joined);
// The open asynchronous dialog (-1 none) and the queue's length, for tests.
int32_t DialogAsync_OpenId();
int32_t DialogQueue_Count();
// Tests and shutdown: forgets the queue (the requests stay in the list).
void DialogQueue_Reset();

// File dialogs: the chosen path, or false. The chosen path may be read
// (open) or written (save) by the file functions afterwards.
bool FileDialog_Open(const char* filter, const char* name, const char* folder, const char* title, std::string* out);
bool FileDialog_Save(const char* filter, const char* name, const char* folder, const char* title, std::string* out);
// The save dialog's default extension: after the first "." that follows the
// first "|" of the filter, up to the next "|".
std::string FileDialog_DefaultExtension(const char* filter);

// The error dialog of the fatal-error path.
struct ErrorRecord {
  std::string text;
  bool hasText = true;
  bool canIgnore = false;
};
// 1 for Abort, 0 for Ignore.
int32_t ErrorDialog_Show(ErrorRecord* record);
// Start-up: prepares the error form (nothing to prepare here).
void ErrorForm_Create();

// Installs the dialog built-ins into the interaction group's list and the
// error dialog into the fatal-error path.
void Dialogs_Register();

void F_ShowMessage(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowQuestion(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowMessageAsync(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowQuestionAsync(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowError(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ShowInfo(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_HighscoreClear(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_HighscoreAdd(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_HighscoreValue(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_HighscoreName(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawHighscore(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetInteger(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetString(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetStringAsync(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetLoginAsync(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetOpenFilename(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetSaveFilename(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetOpenFilenameExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GetSaveFilenameExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
