// The dialogs' built-ins and the asynchronous dialog queue. The dialogs
// themselves are the platform's (engine/platform/Dialogs.h); this file holds
// what the game sees: the modal built-ins, the requests with their queue and
// completions, the file dialogs' allowed paths, show_error, the error dialog
// of the fatal-error path and the highscore built-ins.
#include "engine/run/Dialogs.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/data/HighScore.h"
#include "engine/platform/Console.h"
#include "engine/platform/Dialogs.h"
#include "engine/platform/Lock.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/RunServices.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/ValueText.h"

// Turns script calls into DialogRequest values for the platform and turns the answers back into
// script results, along two paths. Modal built-ins wait in Platform_RunDialog and use its answer
// at once. Asynchronous ones link a request into the queue and return its id; one dialog is shown
// at a time, its answer is stored on the entry with that id in the HTTP request list, and the
// completion picked by kind builds the event map, unlinks the request and shows the next.
// g_queueHead and g_openId hold that state between calls. Dialogs_Register must run before the
// fatal-error path and the game-data loader can reach the dialogs here.
DialogDrawHooks DialogDraw_Hooks = {};
// Hooks in this table may be null, so each use tests the pointer first; while debuggerConnected is
// unset, modal built-ins run without the debugger thread.
DialogDebugHooks DialogDebug_Hooks = {};

namespace {

// File names longer than the file dialogs' buffer are refused, never cut: a
// cut path names another file.
constexpr size_t kFileNameLimit = 260;
// The byte between the login's user name and password in its answer.
constexpr char kLoginSeparator = '\x01';

// The queue: newest first through nextQueued; the oldest is on screen.
DIALOG_REQ_CONTEXT* g_queueHead = nullptr;
// Id of the request that occupies the screen slot, -1 for none. It stays set after the user has
// answered, until FinishQueued runs, so the next dialog waits for delivery and not just for the
// click.
int32_t g_openId = -1;

// Null stays null, which lets a request tell an absent text from an empty one. The copy comes from
// new[], so its owner must release it with delete[], as StoreAnswer and the request's destructor
// do.
char* CopyDialogText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

uint64_t DialogFrame() { return Frame_Timing.framesRun; }

std::string DialogTitle() { return Services_DisplayName(); }

// A string argument as text ("" when the getter gives none).
std::string ArgText(const RValue* args, int32_t n) {
  const char* text = ZqrGS(args, n);
  return text ? text : "";
}

// The text form of a value (numbers formatted as the engine prints them).
std::string TextForm(const RValue* v) { return ValueText_String(v); }

// C atof rules: the leading number of the text, 0 when it starts with none.
double LeadingNumber(const std::string& text) { return std::atof(text.c_str()); }

// ---- queue ------------------------------------------------------------------------------------

DIALOG_REQ_CONTEXT* OldestQueued() {
  // New requests are pushed at the head, so the tail is the one that has waited longest; walking
  // to it gives first-in, first-out order. An empty queue gives null.
  DIALOG_REQ_CONTEXT* r = g_queueHead;
  while (r && r->nextQueued) r = r->nextQueued;
  return r;
}

void RemoveQueued(int32_t id) {
  // link points at the pointer that leads to the current request, so the head and a middle entry
  // are unlinked by the same assignment. An id that is not queued changes nothing, which the
  // destructor relies on after FinishQueued has already removed the request.
  for (DIALOG_REQ_CONTEXT** link = &g_queueHead; *link; link = &(*link)->nextQueued) {
    if ((*link)->id != id) continue;
    *link = (*link)->nextQueued;
    return;
  }
}

DIALOG_REQ_CONTEXT* QueuedById(int32_t id) {
  for (DIALOG_REQ_CONTEXT* r = g_queueHead; r; r = r->nextQueued)
    if (r->id == id) return r;
  return nullptr;
}

// The dialog a queued request shows.
DialogRequest AsyncDialogRequest(const DIALOG_REQ_CONTEXT* request) {
  // Absent texts become empty here, because a std::string must not be built from a null pointer.
  const std::string first = request->firstText ? request->firstText : "";
  const std::string second = request->secondText ? request->secondText : "";
  DialogRequest d;
  d.frame = DialogFrame();
  switch (request->kind) {
    case DIALOG_INPUT:
      d.kind = DialogKind::Input;
      d.title = first;
      d.prompt = second;
      // Only text that prefills an edit field is cut to the limit; titles and prompts go through
      // whole.
      d.text = Dialog_CutText(request->defaultText ? request->defaultText : "");
      break;
    case DIALOG_QUESTION:
      d.kind = DialogKind::Question;
      d.title = first;
      d.prompt = second;
      break;
    case DIALOG_LOGIN:
      d.kind = DialogKind::Login;
      // A login has no caller-supplied title: its first and second texts are the user name and
      // password that prefill the two fields.
      d.title = "Login";
      d.text = Dialog_CutText(first);
      d.second = Dialog_CutText(second);
      break;
    default:
      d.kind = DialogKind::Message;
      d.title = first;
      d.prompt = second;
      break;
  }
  return d;
}

// The open dialog's answer, stored as its procedure would. A request
// deleted while its dialog was open is answered by nobody.
void AsyncDialogAnswered(int32_t id, const DialogAnswer& answer) {
  // The lookup goes by id and not by pointer, since the request may have been destroyed while its
  // dialog was up.
  const DIALOG_REQ_CONTEXT* request = QueuedById(id);
  if (request == nullptr) return;
  const std::string text = Dialog_CutText(answer.text);
  switch (request->kind) {
    case DIALOG_INPUT:
      // Status tells Cancel from an empty answer: both store an empty text, but OK stores status 1
      // and Cancel 0.
      DialogAsync_Complete(id, answer.ok ? 1 : 0, answer.ok ? text : std::string());
      break;
    case DIALOG_QUESTION:
      DebugConsole->Output(answer.ok ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
      DialogAsync_Complete(id, answer.ok ? 1 : 0, answer.ok ? "1" : "");
      break;
    case DIALOG_MESSAGE:
      // A message has nothing to decline, so it completes with status 1 however its dialog was
      // closed.
      DialogAsync_Complete(id, 1, "OK");
      break;
    case DIALOG_LOGIN: {
      if (!answer.ok) {
        DialogAsync_CompleteLogin(id, 0, 0, std::string());
        break;
      }
      std::string joined = text;
      joined += kLoginSeparator;
      joined += Dialog_CutText(answer.second);
      // The length passed is the user name's alone, taken after cutting, because it is what later
      // locates the separator. User "bob" with password "pw" is stored as six bytes plus the
      // terminator, with length 3.
      DialogAsync_CompleteLogin(id, 1, int32_t(text.size()), Dialog_CutText(joined));
      break;
    }
    default:
      break;
  }
}

// Stores an answer: the request takes the text over.
void StoreAnswer(int32_t id, int32_t status, int32_t length, const std::string& text) {
  // The lock covers both the search and the writes, so another holder of this mutex never sees a
  // finished state with half-replaced data. An id missing from the list is ignored.
  CCriticalSectionGuard hold(Async_HttpMutex());
  for (HTTP_REQ_CONTEXT* r = Async_RequestList(); r; r = r->next) {
    if (r->id != id) continue;
    // The previous buffer is released before the pointer is overwritten; the request owns whatever
    // data points to.
    delete[] r->data;
    r->data = reinterpret_cast<uint8_t*>(CopyDialogText(text.c_str()));
    // dataSize and dataCapacity differ on purpose: the size is the length the caller names, which
    // for a login covers only the user name, while the capacity counts the whole text and its
    // terminator. DialogAsync_LoginResult derives the password's length from the two.
    r->dataSize = length;
    r->dataCapacity = int32_t(text.size()) + 1;
    r->httpStatus = status;
    r->state = ASYNC_STATE_FINISHED;
    return;
  }
}

std::string RequestText(const HTTP_REQ_CONTEXT* request, int32_t from, int32_t length) {
  // Ranges that are empty, negative or past the buffer give an empty string, so callers may pass a
  // computed length without checking it first.
  if (request->data == nullptr || from < 0 || length <= 0 || from + length > request->dataCapacity) return {};
  return std::string(reinterpret_cast<const char*>(request->data) + from, size_t(length));
}

// The request leaves the queue; the next one is shown in the same pass.
void FinishQueued(HTTP_REQ_CONTEXT* request) {
  // Both steps must come before DialogQueue_ShowNext: it returns early while g_openId is set, and
  // it would pick this same request again if it were still the oldest in the queue.
  RemoveQueued(request->id);
  if (g_openId == request->id) g_openId = -1;
  DialogQueue_ShowNext();
}

int32_t DialogAsync_InputResult(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
  // Serves input and question dialogs alike. The answer is reported as text and as its leading
  // number: "12abc" gives result "12abc" and value 12, and an empty or non-numeric text gives
  // value 0.
  const std::string result = RequestText(request, 0, request->dataSize);
  *outMap = DsMap_CreateWithValues(4, "id", double(request->id), nullptr, "result", 0.0, result.c_str(), "value",
                                   LeadingNumber(result), nullptr, "status", double(request->httpStatus), nullptr);
  FinishQueued(request);
  return ASYNC_EVENT_DIALOG;
}

int32_t DialogAsync_MessageResult(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
  *outMap =
      DsMap_CreateWithValues(2, "id", double(request->id), nullptr, "status", double(request->httpStatus), nullptr);
  // Runs last because it may open the next dialog; the map for this one is already filled by then.
  FinishQueued(request);
  return ASYNC_EVENT_DIALOG;
}

int32_t DialogAsync_LoginResult(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
  // For a login, dataSize is the byte length of the user name and not of the whole stored text.
  const int32_t userLength = request->dataSize;
  const std::string user = RequestText(request, 0, userLength);
  // What follows the separator after the user name; the password may hold
  // the separator itself.
  const int32_t passwordAt = userLength + 1;
  // The capacity less the terminator is the joined length, and what lies past passwordAt is the
  // password. "bob" and "pw" give capacity 7 and passwordAt 4, so 7 - 1 - 4 = 2 bytes. After
  // Cancel the capacity is 1 and passwordAt 1, so the length is -1 and RequestText answers an
  // empty string.
  const std::string password = RequestText(request, passwordAt, request->dataCapacity - 1 - passwordAt);
  *outMap = DsMap_CreateWithValues(4, "id", double(request->id), nullptr, "username", 0.0, user.c_str(), "password",
                                   0.0, password.c_str(), "status", double(request->httpStatus), nullptr);
  FinishQueued(request);
  return ASYNC_EVENT_DIALOG;
}

AsyncCompleteFn CompletionFor(int32_t kind) {
  switch (kind) {
    case DIALOG_MESSAGE:
      return &DialogAsync_MessageResult;
    case DIALOG_LOGIN:
      return &DialogAsync_LoginResult;
    // Questions share the input completion: their stored "1" or empty text becomes value 1 or 0 in
    // the event map.
    default:
      return &DialogAsync_InputResult;
  }
}

// ---- file dialogs -------------------------------------------------------------------------------

bool RunFileDialog(DialogKind kind, const char* filter, const char* name, const char* folder, const char* title,
                   std::string* out) {
  const std::string fileName = name ? name : "";
  // The limit is inclusive and counts bytes: a name of 260 passes, one of 261 is refused before
  // any dialog appears.
  if (fileName.size() > kFileNameLimit) {
    DebugConsole->Output("File dialog: the file name is longer than %u characters\n", unsigned(kFileNameLimit));
    return false;
  }
  DialogRequest request;
  request.kind = kind;
  request.frame = DialogFrame();
  request.title = title ? title : "";
  request.text = fileName;
  request.filter = filter ? filter : "";
  request.folder = folder ? folder : "";
  // Taken from the filter so that the platform can complete a name typed without an extension;
  // opening needs none.
  if (kind == DialogKind::SaveFile) request.defaultExtension = FileDialog_DefaultExtension(filter);
  const DialogAnswer answer = Platform_RunDialog(request);
  // False leaves *out untouched, both here and for a path that is too long, so callers must test
  // the result before reading it.
  if (!answer.ok || answer.text.empty()) return false;
  if (answer.text.size() > kFileNameLimit) {
    DebugConsole->Output("File dialog: the chosen path is longer than %u characters\n", unsigned(kFileNameLimit));
    return false;
  }
  *out = answer.text;
  return true;
}

void FileDialogBuiltin(RValue* result, bool save, const char* filter, const char* name, const char* folder,
                       const char* title) {
  std::string path;
  const bool chosen =
      save ? FileDialog_Save(filter, name, folder, title, &path) : FileDialog_Open(filter, name, folder, title, &path);
  // The chosen path joins the list that matches the dialog's direction before the script receives
  // it: a save dialog adds to the write list, an open dialog to the read list. Cancel adds nothing
  // and returns an empty string.
  if (chosen) FileAccessList_Add(save ? FileAccess_WriteList() : FileAccess_ReadList(), path.c_str(), false);
  RValue_AssignString(result, chosen ? path.c_str() : "");
  IO_Clear();
}

// A modal dialog's span: with a debugger connected the debugger thread
// serves the link while the main thread blocks; show_message and
// show_question also log the dialog.
class CModalDebuggerScope {
 public:
  explicit CModalDebuggerScope(bool logged) {
    // The connection is sampled once and remembered, so the destructor stops the thread exactly
    // when the constructor took the threaded path, even if the debugger disconnects while the
    // dialog is up.
    m_threaded = DialogDebug_Hooks.debuggerConnected && DialogDebug_Hooks.debuggerConnected();
    if (!m_threaded) return;
    if (logged && Misc_Hooks.debugLogCapture) Misc_Hooks.debugLogCapture(1, "Show modal dialog");
    if (DialogDebug_Hooks.startThread) DialogDebug_Hooks.startThread();
  }
  ~CModalDebuggerScope() {
    if (m_threaded && DialogDebug_Hooks.stopThread) DialogDebug_Hooks.stopThread();
  }
  CModalDebuggerScope(const CModalDebuggerScope&) = delete;
  CModalDebuggerScope& operator=(const CModalDebuggerScope&) = delete;

 private:
  bool m_threaded = false;
};

// get_string and get_integer: (prompt, default) in the input dialog, then
// the input state cleared; false after Cancel.
bool ModalInputBuiltin(const RValue* args, std::string* answer) {
  const std::string prompt = ArgText(args, 0);
  // The default goes through the value's text form, so get_integer can pass a number where
  // get_string passes a string.
  const std::string defaults = TextForm(&args[1]);
  const std::string title = DialogTitle();
  bool ok = false;
  {
    // The inner block ends the debugger span as soon as the dialog closes, before the input state
    // is cleared.
    CModalDebuggerScope debugger(false);
    ok = InputQuery_Modal(title.c_str(), prompt.c_str(), defaults.c_str(), answer);
  }
  IO_Clear();
  return ok;
}

// The error dialog of the fatal-error path: Abort ends the game.
bool ShowCodeErrorDialog(const char* text, bool allowContinue) {
  ErrorRecord record;
  record.text = text ? text : "";
  record.canIgnore = allowContinue;
  // True means the game must end. With allowContinue false, ErrorDialog_Show has no path that
  // answers 0, so the result is then true whichever button was used.
  return ErrorDialog_Show(&record) == 1;
}

}  // namespace

// ---- requests ---------------------------------------------------------------------------------------

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(AsyncCompleteFn complete, const char* first, const char* second,
                                       const char* defaults, int32_t dialogKind)
    : HTTP_REQ_CONTEXT(nullptr, 0, complete, nullptr, nullptr, false),
      firstText(CopyDialogText(first)),
      secondText(CopyDialogText(second)),
      defaultText(CopyDialogText(defaults)),
      kind(dialogKind) {}

// Only the three texts belong to this class; they are released last, after the queue and the
// screen no longer refer to the request.
DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
  // A request deleted before its answer was delivered leaves the queue too,
  // and its dialog the screen.
  RemoveQueued(id);
  // A request that was merely waiting has no dialog to close; only the one holding the screen slot
  // does.
  if (g_openId == id) {
    g_openId = -1;
    Platform_CloseDialog(id);
  }
  delete[] firstText;
  delete[] secondText;
  delete[] defaultText;
}

std::string Dialog_CutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // Reading text[end] is in range because the size exceeds the limit here. With limit 5, "abcd"
  // followed by a two-byte character has a continuation byte at index 5, so end moves back to 4
  // and the result is "abcd".
  size_t end = limit;
  // Never end inside a character: back up over continuation bytes.
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool InputQuery_Modal(const char* title, const char* prompt, const char* defaultText, std::string* answer) {
  DialogRequest request;
  request.kind = DialogKind::Input;
  request.frame = DialogFrame();
  request.title = title ? title : "";
  request.prompt = prompt ? prompt : "";
  request.text = Dialog_CutText(defaultText ? defaultText : "");
  const DialogAnswer a = Platform_RunDialog(request);
  // After Cancel *answer keeps what the caller put there; the return value alone tells the two
  // outcomes apart.
  if (!a.ok) return false;
  *answer = Dialog_CutText(a.text);
  return true;
}

bool Question_Modal(const char* title, const char* prompt) {
  DialogRequest request;
  request.kind = DialogKind::Question;
  request.frame = DialogFrame();
  request.title = title ? title : "";
  request.prompt = prompt ? prompt : "";
  const bool yes = Platform_RunDialog(request).ok;
  // Writes the same console lines as the asynchronous question, so a log reads alike for both
  // forms.
  DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
  return yes;
}

int32_t DialogAsync_Start(int32_t kind, const char* first, const char* second, const char* defaultText) {
  auto* request = new DIALOG_REQ_CONTEXT(CompletionFor(kind), first, second, defaultText, kind);
  // Must be read before the new request is linked, since afterwards the head is never null. If A
  // is queued when B starts, B becomes the head but stays off screen until A's completion calls
  // DialogQueue_ShowNext.
  const bool olderQueued = g_queueHead != nullptr;
  request->nextQueued = g_queueHead;
  g_queueHead = request;
  if (!olderQueued) DialogQueue_ShowNext();
  return request->id;
}

void DialogQueue_ShowNext() {
  // Keeps one asynchronous dialog on screen at a time; calling this while one is open, or with an
  // empty queue, does nothing.
  if (g_openId != -1) return;
  DIALOG_REQ_CONTEXT* oldest = OldestQueued();
  if (!oldest) return;
  g_openId = oldest->id;
  Platform_OpenDialog(AsyncDialogRequest(oldest), oldest->id, &AsyncDialogAnswered);
}

void DialogAsync_Complete(int32_t id, int32_t status, const std::string& text) {
  // For these kinds the stored length is the whole text, which lets DialogAsync_InputResult read
  // it back from dataSize.
  StoreAnswer(id, status, int32_t(text.size()), text);
}

void DialogAsync_CompleteLogin(int32_t id, int32_t status, int32_t userLength, const std::string& joined) {
  StoreAnswer(id, status, userLength, joined);
}

int32_t DialogAsync_OpenId() { return g_openId; }

int32_t DialogQueue_Count() {
  int32_t n = 0;
  for (DIALOG_REQ_CONTEXT* r = g_queueHead; r; r = r->nextQueued) ++n;
  return n;
}

void DialogQueue_Reset() {
  // Closes the visible dialog and forgets the queue without deleting the requests. One destroyed
  // later finds itself neither queued nor open, so its destructor only frees its texts.
  if (g_openId != -1) Platform_CloseDialog(g_openId);
  g_queueHead = nullptr;
  g_openId = -1;
}

// ---- file and error dialogs -------------------------------------------------------------------------

std::string FileDialog_DefaultExtension(const char* filter) {
  const std::string f = filter ? filter : "";
  // Filters alternate description and pattern, divided by bars, and the first pattern decides. In
  // "Text|*.txt|All|*.*" the bar is at 4, the dot at 6 and the next bar at 10, so three bytes from
  // 7 give "txt". Without a bar, or a dot after it, the result is empty.
  const size_t bar = f.find('|');
  if (bar == std::string::npos) return {};
  const size_t dot = f.find('.', bar + 1);
  if (dot == std::string::npos) return {};
  const size_t end = f.find('|', dot + 1);
  return f.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
}

bool FileDialog_Open(const char* filter, const char* name, const char* folder, const char* title, std::string* out) {
  return RunFileDialog(DialogKind::OpenFile, filter, name, folder, title, out);
}

bool FileDialog_Save(const char* filter, const char* name, const char* folder, const char* title, std::string* out) {
  return RunFileDialog(DialogKind::SaveFile, filter, name, folder, title, out);
}

int32_t ErrorDialog_Show(ErrorRecord* record) {
  if (ErrorDialog_BreakOnError) DebugConsole->Output("Break on error: no native debugger to break into\n");
  DialogRequest request;
  request.kind = DialogKind::Error;
  request.frame = DialogFrame();
  request.title = "Code Error";
  request.prompt = record->text;
  request.canIgnore = record->canIgnore;
  const DialogAnswer answer = Platform_RunDialog(request);
  // The answer lists the buttons in order, so Copy and Clear act and the loop goes on, while
  // Ignore and Abort end it. Copy, then Ignore on an ignorable error fills the clipboard and
  // answers 0.
  for (const std::string& button : answer.buttons) {
    if (button == "Copy") {
      if (record->hasText) PlatformWindow_Get().SetClipboardText(record->text);
    } else if (button == "Clear") {
      // Clearing hasText as well makes a later Copy in the same answer leave the clipboard alone.
      record->hasText = false;
      record->text.clear();
    } else if (button == "Ignore" && record->canIgnore) {
      return 0;
    } else if (button == "Abort" || button == "Ignore") {
      return 1;
    }
  }
  // A dialog that ends without a deciding button counts as Abort.
  return 1;
}

void ErrorForm_Create() {}

// ---- built-ins --------------------------------------------------------------------------------------

void F_ShowMessage(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  {
    CModalDebuggerScope debugger(true);
    ShowMessageBox(TextForm(&args[0]).c_str());
  }
  IO_Clear();
}

void F_ShowQuestion(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string title = DialogTitle();
  bool yes = false;
  {
    CModalDebuggerScope debugger(true);
    yes = Question_Modal(title.c_str(), TextForm(&args[0]).c_str());
  }
  RValue_SetReal(result, yes ? 1.0 : 0.0);
  IO_Clear();
}

void F_ShowMessageAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string title = DialogTitle();
  // The id returned to the script is the one the later event map carries under "id", which is how
  // a game matches an answer to its call.
  const int32_t id = DialogAsync_Start(DIALOG_MESSAGE, title.c_str(), TextForm(&args[0]).c_str(), nullptr);
  RValue_SetReal(result, id);
  IO_Clear();
}

void F_ShowQuestionAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string title = DialogTitle();
  const int32_t id = DialogAsync_Start(DIALOG_QUESTION, title.c_str(), TextForm(&args[0]).c_str(), nullptr);
  RValue_SetReal(result, id);
  IO_Clear();
}

void F_ShowError(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string message = ArgText(args, 0);
  ZqrGB(args, 1);  // read for its argument check; the error path decides the rest
  if (Misc_Hooks.debugLogCapture) Misc_Hooks.debugLogCapture(1, "Show error");
  // The message is passed as an argument and not as the format, so a percent sign in a script's
  // text is printed as it stands.
  Error_Raise("%s", message.c_str());
}

void F_ShowInfo(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  DebugConsole->Output("show_info(str) not supported\n");
  IO_Clear();
}

void F_HighscoreClear(RValue*, CInstance*, CInstance*, int32_t, RValue*) { HighScore_Clear(); }

void F_HighscoreAdd(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string name = ArgText(args, 0);
  HighScore_Add(name.c_str(), ZqrGI32(args, 1));
}

void F_HighscoreValue(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, HighScore_GetValue(ZqrGI32(args, 0)));
}

void F_HighscoreName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = HighScore_GetName(ZqrGI32(args, 0));
  // A rank without a name gives the script an empty string instead of a null pointer.
  RValue_AssignString(result, name ? name : "");
}

void F_DrawHighscore(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t x1 = ZqrGI32(args, 0), y1 = ZqrGI32(args, 1), x2 = ZqrGI32(args, 2), y2 = ZqrGI32(args, 3);
  if (!DialogDraw_Hooks.textDraw || !DialogDraw_Hooks.textWidth) return;
  // Integer division drops the remainder: a box from 0 to 105 has rows of 10, the tenth starts at
  // 90, and the last 15 units are one row and slack.
  const int32_t rowHeight = (y2 - y1) / 10;
  for (int32_t rank = 1; rank <= 10; ++rank) {
    const float y = float(y1 + (rank - 1) * rowHeight);
    const char* name = HighScore_GetName(rank);
    DialogDraw_Hooks.textDraw(float(x1), y, name ? name : "");
    // Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and the
    // terminator.
    char value[16];
    std::snprintf(value, sizeof value, "%d", HighScore_GetValue(rank));
    // Subtracting the measured width aligns the scores to the right edge x2, while names start at
    // x1.
    DialogDraw_Hooks.textDraw(float(x2) - DialogDraw_Hooks.textWidth(value), y, value);
  }
}

void F_GetInteger(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  std::string answer;
  // After Cancel the result stays as the call set it up.
  if (ModalInputBuiltin(args, &answer)) RValue_SetReal(result, LeadingNumber(answer));
}

void F_GetString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  std::string answer;
  const bool ok = ModalInputBuiltin(args, &answer);
  RValue_AssignString(result, ok ? answer.c_str() : "");
}

void F_GetStringAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string prompt = ArgText(args, 0);
  const std::string defaults = TextForm(&args[1]);
  const std::string title = DialogTitle();
  RValue_SetReal(result, DialogAsync_Start(DIALOG_INPUT, title.c_str(), prompt.c_str(), defaults.c_str()));
}

void F_GetLoginAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string user = ArgText(args, 0);
  const std::string password = ArgText(args, 1);
  // The two arguments prefill the login fields, so unlike the other asynchronous built-ins this
  // one passes no title.
  RValue_SetReal(result, DialogAsync_Start(DIALOG_LOGIN, user.c_str(), password.c_str(), nullptr));
}

void F_GetOpenFilename(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string filter = ArgText(args, 0);
  const std::string name = ArgText(args, 1);
  // A null folder and title reach the platform as empty strings; the Ext forms differ only in
  // taking both from the script.
  FileDialogBuiltin(result, false, filter.c_str(), name.c_str(), nullptr, nullptr);
}

void F_GetSaveFilename(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string filter = ArgText(args, 0);
  const std::string name = ArgText(args, 1);
  FileDialogBuiltin(result, true, filter.c_str(), name.c_str(), nullptr, nullptr);
}

void F_GetOpenFilenameExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string filter = ArgText(args, 0), name = ArgText(args, 1), folder = ArgText(args, 2),
                    title = ArgText(args, 3);
  FileDialogBuiltin(result, false, filter.c_str(), name.c_str(), folder.c_str(), title.c_str());
}

void F_GetSaveFilenameExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string filter = ArgText(args, 0), name = ArgText(args, 1), folder = ArgText(args, 2),
                    title = ArgText(args, 3);
  FileDialogBuiltin(result, true, filter.c_str(), name.c_str(), folder.c_str(), title.c_str());
}

const char* Dialog_OpenGameFile() {
  // Static storage keeps the returned pointer valid after the call. The next successful choice
  // overwrites it, so callers copy the text; a cancelled dialog returns null and leaves the
  // earlier choice in place.
  static std::string chosen;
  DialogRequest request;
  request.kind = DialogKind::OpenFile;
  request.frame = DialogFrame();
  request.filter = "All Files (*.*)|*.*";
  const DialogAnswer answer = Platform_RunDialog(request);
  if (!answer.ok || answer.text.empty()) return nullptr;
  chosen = answer.text;
  return chosen.c_str();
}

void Dialogs_Register() {
  // The hooks let the error and data-file code reach these dialogs through pointers. The file hook
  // copies the path into the caller's string, and answers false with that string unchanged when
  // nothing was chosen.
  CodeEntriesError_Hooks.showCodeErrorDialog = &ShowCodeErrorDialog;
  GameData_Hooks.askForFile = [](std::string* out) {
    const char* path = Dialog_OpenGameFile();
    if (path == nullptr) return false;
    *out = path;
    return true;
  };
}
