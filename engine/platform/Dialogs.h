// System dialogs: message, question, text input, login, open and save file,
// and the error dialog. Under the headless backend each dialog takes its
// answer from the dialog script (ENGINE_DIALOG_SCRIPT); on the desktop the
// message, question and error dialogs are system message boxes, and the
// input, login and file dialogs answer Cancel with a debug line (they need
// the overlay GUI, which this build does not draw yet).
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
