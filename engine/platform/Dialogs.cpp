// System dialogs over the scripted answers (headless) or the system's
// message boxes (desktop). The script is parsed whole before it replaces the
// one in use, so a bad line never leaves half a script.
#include "engine/platform/Dialogs.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "engine/platform/Backend.h"
#include "engine/platform/Console.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformFile.h"

#ifdef ENGINE_HAVE_SDL2
#include <SDL.h>
#endif

// Gets an answer for each dialog request by trying sources in turn. Platform_OpenDialog offers the
// request to the GUI's open hook and otherwise falls back to Platform_RunDialog, which tries the
// run hook for the kinds the GUI draws, then the script when headless or a message box when SDL is
// built in. If none of these answers, the kind's cancel answer is used and a debug line is
// written. The parsed script is shared state under g_scriptLock, and each entry is marked as it is
// consumed.
DialogGuiHooks DialogGui_Hooks = {};

namespace {

struct ScriptedAnswer {
  uint64_t frame;
  DialogKind kind;
  DialogAnswer answer;
  // Spent entries stay in the list and are skipped; parsing a script again brings in fresh entries
  // with this unset.
  bool used = false;
};

std::mutex g_scriptLock;
std::vector<ScriptedAnswer> g_script;

// Serves both directions: the parser looks up a kind by name, and Dialog_KindName looks up a name
// by kind.
const struct {
  const char* name;
  DialogKind kind;
} kDialogKinds[] = {
    {"message", DialogKind::Message}, {"question", DialogKind::Question}, {"input", DialogKind::Input},
    {"login", DialogKind::Login},     {"open", DialogKind::OpenFile},     {"save", DialogKind::SaveFile},
    {"error", DialogKind::Error},
};

// Splits a line into words; a double-quoted word may hold spaces and escapes.
bool SplitDialogWords(const std::string& line, std::vector<std::string>* words, std::string* reason) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // A comment can start only where a word could, so a#b remains one word.
    if (line[i] == '#') break;
    std::string word;
    // In an unquoted word, quotes and backslashes are ordinary characters; only a blank ends it.
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
      words->push_back(word);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      const char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        word += c;
        continue;
      }
      // A backslash as the last character leaves closed false, so the line is reported as
      // unterminated.
      if (i >= line.size()) break;
      const char e = line[i++];
      if (e == 'n') {
        word += '\n';
      } else if (e == 't') {
        word += '\t';
      } else if (e == 'x' && i + 2 <= line.size()) {
        char* end = nullptr;
        const std::string hex = line.substr(i, 2);
        const long value = std::strtol(hex.c_str(), &end, 16);
        // Both characters must be consumed: \x41 gives A, while \x4g stops after one digit and is
        // refused. With fewer than two characters left, the x is reported as an unknown escape
        // instead.
        if (end != hex.c_str() + 2) {
          *reason = "bad \\x escape";
          return false;
        }
        word += char(value);
        i += 2;
      } else if (e == '"' || e == '\\') {
        word += e;
      } else {
        *reason = std::string("unknown escape \\") + e;
        return false;
      }
    }
    if (!closed) {
      *reason = "unterminated quoted text";
      return false;
    }
    // Pushed even when empty, so OK "" is a valid way to answer with empty text.
    words->push_back(word);
  }
  return true;
}

// The answer part of a line (the words after the kind).
bool ParseDialogAnswer(DialogKind kind, const std::vector<std::string>& w, DialogAnswer* out, std::string* reason) {
  const size_t n = w.size();
  switch (kind) {
    case DialogKind::Message:
      out->ok = true;
      if (n == 1 && w[0] == "OK") return true;
      *reason = "a message is answered OK";
      return false;
    case DialogKind::Question:
      out->ok = n == 1 && w[0] == "Yes";
      if (n == 1 && (w[0] == "Yes" || w[0] == "No")) return true;
      *reason = "a question is answered Yes or No";
      return false;
    case DialogKind::Input:
    case DialogKind::OpenFile:
    case DialogKind::SaveFile:
      // Cancel needs no assignment, because a fresh answer already has ok false and empty text.
      if (n == 1 && w[0] == "Cancel") return true;
      if (n == 2 && w[0] == "OK") {
        out->ok = true;
        out->text = w[1];
        return true;
      }
      *reason = "expected OK <text> or Cancel";
      return false;
    case DialogKind::Login:
      if (n == 1 && w[0] == "Cancel") return true;
      if (n == 3 && w[0] == "OK") {
        out->ok = true;
        out->text = w[1];
        out->second = w[2];
        return true;
      }
      *reason = "expected OK <user> <password> or Cancel";
      return false;
    case DialogKind::Error:
      for (size_t k = 0; k < n; ++k) {
        const bool last = k + 1 == n;
        const bool closes = w[k] == "Abort" || w[k] == "Ignore";
        // A closing button must come last and nowhere else. Copy Ignore passes, Abort Copy fails
        // at its first word, and a lone Copy fails because the last word does not close.
        if (closes != last || (!closes && w[k] != "Copy" && w[k] != "Clear")) {
          *reason = "expected Copy or Clear buttons, then Abort or Ignore";
          return false;
        }
        out->buttons.push_back(w[k]);
      }
      out->ok = n > 0 && w[n - 1] == "Ignore";
      // With no buttons the loop never ran, so the empty list is refused here.
      if (n > 0) return true;
      *reason = "expected Copy or Clear buttons, then Abort or Ignore";
      return false;
  }
  return false;
}

// What a dialog answers when nothing else can be had.
DialogAnswer CancelAnswer(DialogKind kind) {
  DialogAnswer a;
  // A message has no other outcome than OK, so even its fallback counts as ok.
  a.ok = kind == DialogKind::Message;
  if (kind == DialogKind::Error) a.buttons.push_back("Abort");
  return a;
}

bool TakeScriptedAnswer(const DialogRequest& request, DialogAnswer* out) {
  std::lock_guard<std::mutex> hold(g_scriptLock);
  for (ScriptedAnswer& s : g_script) {
    // Entries are tried in script order, not sorted by frame. With lines for frames 20 and then 5,
    // a request in frame 30 takes the 20 line first, while one in frame 10 skips it and takes the
    // 5 line.
    if (s.used || s.kind != request.kind || s.frame > request.frame) continue;
    s.used = true;
    *out = s.answer;
    return true;
  }
  return false;
}

DialogAnswer Unanswered(const DialogRequest& request, const char* why) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "The %s dialog in frame %llu %s; it answers Cancel\n",
                         Dialog_KindName(request.kind), static_cast<unsigned long long>(request.frame), why);
  return CancelAnswer(request.kind);
}

#ifdef ENGINE_HAVE_SDL2
// A system message box with the given buttons; the index of the one pressed,
// -1 when it could not be shown.
int DesktopButtons(const DialogRequest& request, const char* text, const std::vector<const char*>& labels,
                   uint32_t flags) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  // The button id is its position in labels, so the id SDL reports can be used directly as an
  // index.
  for (size_t i = 0; i < labels.size(); ++i) buttons.push_back({0, int(i), labels[i]});
  const SDL_MessageBoxData data = {flags,          nullptr, request.title.c_str(), text, int(buttons.size()),
                                   buttons.data(), nullptr};
  // Starts negative so that a box closed without reporting a button is handled by callers like one
  // that could not be shown.
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
  return pressed;
}

bool RunDesktopDialog(const DialogRequest& request, DialogAnswer* out) {
  switch (request.kind) {
    case DialogKind::Message:
      Platform_MessageBox(request.title.c_str(), request.prompt.c_str());
      *out = CancelAnswer(request.kind);
      return true;
    case DialogKind::Question: {
      const int pressed = DesktopButtons(request, request.prompt.c_str(), {"Yes", "No"}, SDL_MESSAGEBOX_INFORMATION);
      if (pressed < 0) return false;
      out->ok = pressed == 0;
      return true;
    }
    case DialogKind::Error: {
      // The order matters: the code below treats index 2 and up as closing the dialog and index 3
      // as Ignore.
      std::vector<const char*> labels = {"Copy", "Clear", "Abort"};
      if (request.canIgnore) labels.push_back("Ignore");
      // Copy and Clear leave the dialog open: it is shown again until it closes.
      for (int shown = 0; shown < 64; ++shown) {
        const int pressed = DesktopButtons(request, request.prompt.c_str(), labels, SDL_MESSAGEBOX_ERROR);
        // Buttons recorded so far are lost in this case, since the caller then returns a new
        // cancel answer.
        if (pressed < 0) return false;
        out->buttons.push_back(labels[size_t(pressed)]);
        if (pressed >= 2) {
          out->ok = pressed == 3;
          return true;
        }
      }
      // After 64 presses of Copy or Clear the loop gives up and ends with Abort; ok is still
      // false.
      out->buttons.push_back("Abort");
      return true;
    }
    default:
      // Input, login and file dialogs have no message box form, so the caller falls through to the
      // cancel answer.
      return false;
  }
}
#endif

}  // namespace

const char* Dialog_KindName(DialogKind kind) {
  for (const auto& k : kDialogKinds)
    if (k.kind == kind) return k.name;
  return "?";
}

bool DialogScript_Parse(const std::string& text, const char* name, std::string* error) {
  std::vector<ScriptedAnswer> parsed;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in an error matches the line in the
  // text.
  for (int32_t number = 1; std::getline(lines, line); ++number) {
    std::vector<std::string> words;
    std::string reason;
    bool ok = SplitDialogWords(line, &words, &reason);
    if (ok && words.empty()) continue;
    ScriptedAnswer s{};
    if (ok) {
      // strtoull sets errno on overflow but does not clear it on success, so an old value would
      // look like a failure.
      errno = 0;
      char* end = nullptr;
      s.frame = std::strtoull(words[0].c_str(), &end, 0);
      // The whole word must be a number. Base 0 also accepts 0x10 as 16 and 010 as 8. The minus
      // check is needed because strtoull would wrap -1 to the largest value without an error.
      ok = errno == 0 && end != nullptr && *end == '\0' && words[0][0] != '-';
      if (!ok) reason = "bad frame number \"" + words[0] + "\"";
    }
    if (ok && words.size() < 2) {
      ok = false;
      reason = "missing dialog kind";
    }
    if (ok) {
      ok = false;
      for (const auto& k : kDialogKinds)
        if (words[1] == k.name) {
          s.kind = k.kind;
          ok = true;
        }
      if (!ok) reason = "unknown dialog kind \"" + words[1] + "\"";
    }
    // The size check above guarantees two words, so begin() + 2 is valid, and the answer list may
    // be empty.
    if (ok)
      ok = ParseDialogAnswer(s.kind, std::vector<std::string>(words.begin() + 2, words.end()), &s.answer, &reason);
    if (!ok) {
      *error = std::string(name) + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
    parsed.push_back(std::move(s));
  }
  // The lock is taken only for the swap, after every line has parsed, so dialogs are not held up
  // by parsing.
  std::lock_guard<std::mutex> hold(g_scriptLock);
  g_script = std::move(parsed);
  return true;
}

bool DialogScript_LoadFromEnvironment(std::string* error) {
  std::string path, text;
  if (!PlatformFile_ReadNamedByEnvironment("ENGINE_DIALOG_SCRIPT", &path, &text, error)) return false;
  // An empty path counts as success and leaves the current script in place.
  return path.empty() || DialogScript_Parse(text, path.c_str(), error);
}

void DialogScript_Clear() {
  std::lock_guard<std::mutex> hold(g_scriptLock);
  g_script.clear();
}

namespace {

// The kinds the GUI draws when they are modal; the others have message boxes
// of their own.
bool DrawnByDialogGui(DialogKind kind) {
  return kind == DialogKind::Input || kind == DialogKind::Login || kind == DialogKind::OpenFile ||
         kind == DialogKind::SaveFile;
}

}  // namespace

DialogAnswer Platform_RunDialog(const DialogRequest& request) {
  DialogAnswer answer;
  // This comes before the backend check, so an installed run hook can answer even in a headless
  // run, and then no script entry is used up.
  if (DrawnByDialogGui(request.kind) && DialogGui_Hooks.run && DialogGui_Hooks.run(request, &answer)) return answer;
  if (Platform_Backend() == PlatformBackend::Headless) {
    if (TakeScriptedAnswer(request, &answer)) return answer;
    return Unanswered(request, "has no scripted answer");
  }
#ifdef ENGINE_HAVE_SDL2
  if (RunDesktopDialog(request, &answer)) return answer;
#endif
  return Unanswered(request, "cannot be shown in this build");
}

void Platform_OpenDialog(const DialogRequest& request, int32_t tag, DialogAnsweredFn answered) {
  if (DialogGui_Hooks.open && DialogGui_Hooks.open(request, tag, answered)) return;
  // The callback runs on the calling thread before this returns, so the caller must have its state
  // for the tag ready beforehand, and answered must not be null.
  answered(tag, Platform_RunDialog(request));
}

void Platform_CloseDialog(int32_t tag) {
  if (DialogGui_Hooks.close) DialogGui_Hooks.close(tag);
}
