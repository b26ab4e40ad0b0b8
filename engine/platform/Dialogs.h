// System dialogs: message, question, text input, login, open and save file,
// and the error dialog. Under the headless backend each dialog takes its
// answer from the dialog script (ENGINE_DIALOG_SCRIPT); on the desktop the
// message, question and error dialogs are system message boxes, and the
// input, login and file dialogs are drawn by the dialog GUI over the game
// window (a hook the debug area fills), answering Cancel with a debug line
// when there is none.
// Invariant: a dialog always ends with an answer (the kind's Cancel when
// nothing else can be had) and never blocks a headless run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DialogKind : int32_t { Message, Question, Input, Login, OpenFile, SaveFile, Error };

struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  uint64_t frame = 0;  // the step in which the dialog opens
  std::string title;
  std::string prompt;  // the prompt, question, message or error text
  std::string text;    // default text; the login's user name; the file name
  std::string second;  // the login's default password
  std::string filter;  // file dialogs: display text and pattern pairs, "|" between
  std::string folder;
  std::string defaultExtension;  // the save dialog's
  bool canIgnore = false;        // the error dialog offers Ignore
};

struct DialogAnswer {
  bool ok = false;     // OK, Yes, a chosen file; the error dialog: Ignore chosen
  std::string text;    // the entered text, the chosen path, the user name
  std::string second;  // the password
  // The error dialog's buttons in the order pressed ("Copy", "Clear"), its
  // last one "Abort" or "Ignore".
  std::vector<std::string> buttons;
};

// Runs the dialog and returns its answer.
DialogAnswer Platform_RunDialog(const DialogRequest& request);

// Where a modeless dialog's answer goes: the tag it was opened with.
using DialogAnsweredFn = void (*)(int32_t tag, const DialogAnswer& answer);

// The dialog GUI drawn over the game window. Empty entries: no GUI.
struct DialogGuiHooks {
  // Runs a modal dialog to its answer in a loop of its own (no game frame
  // runs); false when the GUI cannot show it now.
  bool (*run)(const DialogRequest& request, DialogAnswer* answer);
  // Opens a modeless dialog drawn over every frame until it is answered; the
  // answer then goes to answered(tag, ...) from a later frame. False when
  // the GUI cannot show it now.
  bool (*open)(const DialogRequest& request, int32_t tag, DialogAnsweredFn answered);
  // Takes the modeless dialog of that tag off the screen unanswered.
  void (*close)(int32_t tag);
};
extern DialogGuiHooks DialogGui_Hooks;

// Opens a dialog without waiting for it: modeless in the GUI when there is
// one, else run at once (scripted answer, message box), answered before
// this returns.
void Platform_OpenDialog(const DialogRequest& request, int32_t tag, DialogAnsweredFn answered);
// Takes an open modeless dialog away unanswered (nothing when none has that tag).
void Platform_CloseDialog(int32_t tag);

// The dialog script: one answer a line,
//   <frame> <kind> <answer...>          # "#" starts a comment
// kinds and answers: message OK; question Yes|No; input OK <text>|Cancel;
// login OK <user> <password>|Cancel; open OK <path>|Cancel; save OK
// <path>|Cancel; error [Copy|Clear]... Abort|Ignore. A text is a word or a
// double-quoted string with \" \\ \n \t and \xHH escapes.
// A dialog opened in frame F takes the oldest unused answer of its kind
// whose frame is F or earlier. Parse returns false with "<name>:<line>:
// <reason>" for a bad line, and then keeps the script it had.
bool DialogScript_Parse(const std::string& text, const char* name, std::string* error);
// Loads the file named by ENGINE_DIALOG_SCRIPT (nothing when unset); false
// with the reason when it cannot be read or a line is bad.
bool DialogScript_LoadFromEnvironment(std::string* error);
// Tests: forgets the script.
void DialogScript_Clear();

const char* Dialog_KindName(DialogKind kind);
