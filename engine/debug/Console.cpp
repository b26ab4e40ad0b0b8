// The console's commands, completion and history. A command's words are
// turned into literal arguments (quoted text, the global struct, asset
// references, booleans, numbers, else plain text) and the call goes the way
// script_execute goes; whatever it raises is printed, never propagated, so a
// typo cannot end the game.
#include "engine/debug/Console.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/debug/LogWindow.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueText.h"
#include "engine/value/Variable.h"

namespace {

// Only names tried as scripts get this prefix. ConsoleResolve puts it before a typed name and also
// uses it to recognise a word that already carries it, so both uses have to follow if the text
// changes.
constexpr const char kConsoleScriptPrefix[] = "qxl_Script_";

// Every console line goes out as "%s": typed text is never a format.
void ConsolePrint(const std::string& text) {
  if (OutputConsole != nullptr) OutputConsole->Output("%s", text.c_str());
}

CInstance* ConsoleGlobal() { return reinterpret_cast<CInstance*>(GlobalStruct); }

// The cast matters because std::isspace takes an unsigned char value or EOF. A plain char may be
// negative for bytes from 0x80 up, such as those of accented UTF-8 letters, and passing that on
// would be undefined.
bool ConsoleIsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A whole word in the engine's number syntax (decimal, "0x", "0b", "_").
bool ConsoleParseNumber(const char* word, double* out) {
  const char c = word[0];
  // A word has to open with a digit, a sign or a point, so one that begins with a letter is turned
  // down before the parser sees it and ends up as plain text.
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return false;
  // Strict parsing is a global switch shared with the rest of the engine. It is forced on for this
  // one call, so that trailing characters make the word fail, and then put back to whatever it
  // was.
  const bool strict = StrictNumberParsing;
  StrictNumberParsing = true;
  const bool ok = String_ParseNumber(word, out);
  StrictNumberParsing = strict;
  return ok;
}

// One word as an argument value (uninitialised out).
void ConsoleArgument(const char* word, RValue* out) {
  out->flags = 0;
  const size_t length = std::strlen(word);
  if (word[0] == '"') {
    // The closing quote is dropped only when there is one: an unclosed
    // quote keeps its last character.
    const size_t end = (length >= 2 && word[length - 1] == '"') ? length - 1 : length;
    // For "abc" with both quotes the length is 5 and end is 4, so 3 characters are copied from the
    // second one on. For "ab without a closing quote end stays 3 and both letters are kept. A lone
    // quote gives an empty string.
    RValue_InitString(out, std::string(word + 1, end - 1).c_str());
    return;
  }
  // Before the global struct exists the word falls through and is treated like the others, ending
  // as text if nothing else matches.
  if (std::strcmp(word, "global") == 0 && GlobalStruct != nullptr) {
    RValue_InitObject(out, GlobalStruct);
    return;
  }
  // The lookup gets a valid undefined value to write over. When it finds no asset, the value is
  // released again before one of the readings below initialises out afresh.
  RValue_InitUndefined(out);
  if (Asset_MakeRefByName(word, out)) return;
  RValue_Free(out);
  if (std::strcmp(word, "true") == 0 || std::strcmp(word, "false") == 0) {
    RValue_InitBool(out, word[0] == 't' ? 1 : 0);
    return;
  }
  double number = 0.0;
  if (ConsoleParseNumber(word, &number)) {
    RValue_InitReal(out, number);
    return;
  }
  RValue_InitString(out, word);
}

// The function id of a command word: any callable, else a script named
// with or without the script prefix.
bool ConsoleResolve(const char* word, int32_t* id) {
  if (Function_Find(word, id)) return true;
  // A word that already has the prefix was covered by the lookup above, so it is not prefixed a
  // second time. The "- 1" leaves the terminating zero out of the comparison; with it, only the
  // bare prefix itself could match.
  if (std::strncmp(word, kConsoleScriptPrefix, sizeof kConsoleScriptPrefix - 1) == 0) return false;
  const std::string prefixed = std::string(kConsoleScriptPrefix) + word;
  // Without the script hook the index is -1, the same as for an unknown name, so the word counts
  // as unresolved. Typing foo here looks up qxl_Script_foo.
  const int32_t script = Script_Hooks.indexByName ? Script_Hooks.indexByName(prefixed.c_str()) : -1;
  if (script < 0) return false;
  *id = FUNCTION_ID_SCRIPT_BASE + script;
  return true;
}

// Builds one text from the thrown value and prints it in a single call. Only an object is asked
// for its message and stacktrace; for another kind of value, or none, the output is just the
// "ERROR : " line.
void ConsolePrintException(ZqrQXLException& e) {
  std::string text = "ERROR : ";
  const RValue* value = ZqrQXLException_GetValue(&e);
  ZqrObjectBase* object = (value != nullptr && RValue_Kind(value) == VALUE_OBJECT) ? value->obj : nullptr;
  RValue stack;
  RValue_InitUndefined(&stack);
  if (object != nullptr) {
    RValue message;
    ZqrObjectBase_GetPropertyByName(object, &message, "message");
    if (const char* m = RValue_StringText(&message)) text += m;
    ZqrObjectBase_GetPropertyByName(object, &stack, "stacktrace");
  }
  text += "\n";
  // The stack starts as undefined and is walked only if the property turned out to be an array,
  // one entry to a line.
  if (RValue_Kind(&stack) == VALUE_ARRAY && stack.arr != nullptr) {
    for (int32_t i = 0; i < stack.arr->length && stack.arr->items != nullptr; ++i) {
      text += ValueText_String(&stack.arr->items[i]);
      text += "\n";
    }
  }
  ConsolePrint(text);
}

// Frees the arguments in its destructor, so they are released both after a normal return and when
// the called function throws through ConsoleCall.
struct ConsoleArgs {
  std::vector<RValue> values;
  ~ConsoleArgs() {
    for (RValue& v : values) RValue_Free(&v);
  }
};

// Needs a resolved id and a count of at least 1, since words[0] is the command itself. For the
// words foo 3 true the count is 3: slot 0 holds the id, slot 1 the number 3 and slot 2 true. With
// quiet set the call still runs and only the printing of its result is dropped. Errors pass
// through to DebugConsole_Execute.
void ConsoleCall(int32_t id, int32_t count, char** words, bool quiet) {
  ConsoleArgs args;
  // Slot 0 is the function id, as script_execute takes it.
  args.values.resize(size_t(count));
  RValue_InitReal(&args.values[0], double(id));
  args.values[0].flags = 0;
  for (int32_t i = 1; i < count; ++i) ConsoleArgument(words[i], &args.values[size_t(i)]);
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  CInstance* global = ConsoleGlobal();
  // The two call paths count differently. An extension function gets pointers to the real
  // arguments only, so slot 0 is skipped and the count is one less, while F_ScriptExecute takes
  // the whole array with the id in front.
  if (id >= FUNCTION_ID_EXTENSION_BASE) {
    std::vector<RValue*> pointers;
    for (int32_t i = 1; i < count; ++i) pointers.push_back(&args.values[size_t(i)]);
    Extension_CallFunction(global, global, &result, count - 1, id, pointers.data());
  } else {
    F_ScriptExecute(&result, global, global, count, args.values.data());
  }
  if (!quiet) ConsolePrint(ValueText_String(&result) + "\n");
  RValue_Free(&result);
}

// The value stays undefined, and is printed as such, both for an instance variable, which is never
// read, and when the getter reports failure.
void ConsoleReadVariable(int32_t id, bool quiet) {
  RValue value;
  value.flags = 0;
  RValue_InitUndefined(&value);
  // Instance variables have no value on the global struct; their getters
  // would read it as an instance.
  if (id >= BuiltinVariable_InstanceSetCount()) {
    if (!BuiltinVariable_Get(ConsoleGlobal(), id, ARRAY_INDEX_NONE, &value)) RValue_InitUndefined(&value);
  }
  if (!quiet) ConsolePrint(ValueText_String(&value) + "\n");
  RValue_Free(&value);
}

// The word before the cursor: from the nearest whitespace (included) or
// the line start.
int32_t ConsoleWordStart(const ImGuiInputTextCallbackData* data) {
  int32_t start = data->CursorPos;
  while (start > 0 && !ConsoleIsSpace(data->Buf[start - 1])) --start;
  if (start > 0) --start;
  return start;
}

// Walks the history as a ring. With entries A, B, C and no cursor, going up gives C, B, A and then
// C again; going down from C wraps to A. Without a cursor both directions start at the newest
// entry, and with an empty history the cursor stays null.
void ConsoleMoveHistory(KvgLogWindow* w, bool up) {
  LogText*& cursor = w->historyCursor;
  if (up) {
    cursor = (cursor == nullptr || cursor == w->historyFirst) ? w->historyLast : cursor->previous;
  } else if (cursor == nullptr) {
    cursor = w->historyLast;
  } else {
    cursor = cursor == w->historyLast ? w->historyFirst : cursor->next;
  }
}

}  // namespace

// The words are pointers into line, so they last only as long as that buffer and its contents do.
// The line f "a b" 3 gives three words, the second still with its quotes, which ConsoleArgument
// later needs to tell text from other literals. An unclosed quote makes the rest of the line part
// of one word.
int32_t DebugConsole_SplitArgs(char* line, int32_t size, std::vector<char*>* words) {
  words->clear();
  if (line == nullptr || size <= 0) return 0;
  bool quoted = false;
  bool inWord = false;
  int32_t i = 0;
  for (; i < size && line[i] != '\0'; ++i) {
    const char c = line[i];
    if (!quoted && ConsoleIsSpace(c)) {
      line[i] = '\0';
      inWord = false;
      continue;
    }
    if (!inWord) {
      words->push_back(line + i);
      inWord = true;
    }
    if (c == '"') quoted = !quoted;
  }
  // The loop reaches size only when no terminator was found. The last byte is then given up for
  // one: four bytes abcd with size 4 become the word abc.
  if (i == size) line[size - 1] = '\0';
  return int32_t(words->size());
}

// Looks for a callable first and a built-in variable second, so a function hides a variable of the
// same name. Further words after a variable name are ignored. The resolving, the argument
// conversion and the call all sit inside the try block, so an error from one of them ends here.
void DebugConsole_Execute(int32_t count, char** words, bool quiet) {
  if (count <= 0 || words == nullptr || words[0] == nullptr) return;
  try {
    int32_t id = FUNCTION_ID_NONE;
    if (ConsoleResolve(words[0], &id)) {
      ConsoleCall(id, count, words, quiet);
      return;
    }
    const int32_t variable = BuiltinVariable_Find(words[0]);
    if (variable >= 0) {
      ConsoleReadVariable(variable, quiet);
      return;
    }
    ConsolePrint(std::string("ERROR : unknown command \"") + words[0] + "\"\n");
  } catch (ZqrQXLException& e) {
    ConsolePrintException(e);
  } catch (...) {
    ConsolePrint("ERROR : unhandled exception\n");
  }
}

int DebugConsole_InputCallback(ImGuiInputTextCallbackData* data) {
  auto* w = static_cast<KvgLogWindow*>(data->UserData);
  if (w == nullptr) return 0;
  switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackCompletion:
      DebugConsole_Complete(w, data);
      break;
    case ImGuiInputTextFlags_CallbackHistory: {
      const bool up = data->EventKey == ImGuiKey_UpArrow;
      if (!up && data->EventKey != ImGuiKey_DownArrow) break;
      // While the popup is open the arrow keys belong to the candidate list and the history is
      // left alone. With three candidates, up from 0 goes to 2 and down from 2 goes to 0; with
      // nothing highlighted (-1), up picks the last and down the first.
      if (w->popupOpen) {
        const int32_t n = w->candidates.Size;
        if (n == 0) break;
        int32_t& h = w->highlightedCandidate;
        if (up) {
          h = h <= 0 ? n - 1 : h - 1;
        } else {
          h = (h < 0 || h >= n - 1) ? 0 : h + 1;
        }
        w->scrollToHighlighted = true;
        break;
      }
      ConsoleMoveHistory(w, up);
      // With no history the typed line is left as it is. Otherwise the whole line is replaced, and
      // the insertion at 0 carries the cursor to the end of the recalled text.
      if (w->historyCursor != nullptr) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, w->historyCursor->text);
      }
      break;
    }
    case ImGuiInputTextFlags_CallbackAlways:
      if (!w->popupOpen) break;
      // -1 means that nothing has been chosen yet, so the list keeps following the typed word. An
      // index inside the list is consumed once: the name is inserted, the popup closes and both
      // indices go back to -1.
      if (w->chosenCandidate == -1) {
        DebugConsole_Complete(w, data);
      } else if (w->chosenCandidate >= 0 && w->chosenCandidate < w->candidates.Size) {
        const int32_t start = ConsoleWordStart(data);
        data->DeleteChars(start, data->CursorPos - start);
        // DeleteChars has already moved the cursor back to start, so the name lands where the word
        // was, and text behind the cursor is kept.
        data->InsertChars(data->CursorPos, w->candidates[w->chosenCandidate]);
        w->popupOpen = false;
        w->chosenCandidate = -1;
        w->highlightedCandidate = -1;
      }
      break;
    default:
      break;
  }
  return 0;
}

void DebugConsole_Complete(KvgLogWindow* window, ImGuiInputTextCallbackData* data) {
  const int32_t start = ConsoleWordStart(data);
  const int32_t length = data->CursorPos - start;
  // The callback comes here each frame while the popup is open, so the name tables are scanned
  // again only after the length has changed. One character is too short to search for.
  if (length < 2 || length == window->lastCompletionLength) return;
  window->lastCompletionLength = length;
  DebugConsole_BuildCandidates(window, data->Buf + start, length);
  // An empty result does not close a popup that is already open, which is why the arrow handling
  // has to cope with zero candidates.
  if (window->candidates.Size > 0) {
    window->popupOpen = true;
    window->highlightedCandidate = 0;
    window->reclaimFocus = true;
  }
}

void DebugConsole_BuildCandidates(KvgLogWindow* window, const char* word, int32_t length) {
  ImVector<const char*>& list = window->candidates;
  list.clear();
  if (word == nullptr || length <= 0) return;
  // The word lies inside the input buffer and is not terminated at the cursor, so the search goes
  // by length and not by a terminating zero. Matching is case-sensitive and finds the word
  // anywhere in a name.
  const std::string_view needle(word, size_t(length));
  const auto matches = [&](const char* name) {
    return name != nullptr && std::string_view(name).find(needle) != std::string_view::npos;
  };
  // Only the data file's strings are checked against this set, which drops repeats among them and
  // names that the earlier loops already listed. It holds views of the names, not copies.
  std::unordered_set<std::string_view> seen;
  const auto add = [&](const char* name) {
    list.push_back(name);
    seen.insert(name);
  };
  for (int32_t i = 0; i < BuiltinFunction_Count(); ++i) {
    const char* name = BuiltinFunction_Entry(i)->name;
    // Names with "@" as their first or second character are kept out of the list. The test for an
    // empty name comes first so that the second character is read only when there is one.
    if (name == nullptr || name[0] == '@' || (name[0] != '\0' && name[1] == '@')) continue;
    if (matches(name)) add(name);
  }
  for (int32_t id = 0; id < BuiltinVariable_Count(); ++id) {
    const char* name = BuiltinVariable_Name(id);
    if (matches(name)) add(name);
  }
  if (Script_Hooks.name != nullptr) {
    for (int32_t i = 0; i < ScriptTable_Count(); ++i) {
      if (!ScriptTable_Exists(i)) continue;
      const char* name = Script_Hooks.name(i);
      if (matches(name)) add(name);
    }
  }
  const uint32_t strings = GameData_StringCount();
  for (uint32_t i = 0; i < strings; ++i) {
    const char* text = GameData_String(i);
    if (text == nullptr || std::strpbrk(text, " \r\n@") != nullptr || !matches(text)) continue;
    if (seen.count(text) == 0) add(text);
  }
  std::sort(list.begin(), list.end(),
            [&](const char* a, const char* b) { return DebugConsole_CompareCandidates(word, length, a, b); });
}

// For the word dra, draw_self comes before draw_sprite because it is shorter, draw_self before
// draw_text by byte order, and xdra after all three although it is the shortest. Equal names
// return false both ways, as std::sort requires of its comparison.
bool DebugConsole_CompareCandidates(const char* word, int32_t length, const char* a, const char* b) {
  const bool aStarts = std::strncmp(a, word, size_t(length)) == 0;
  const bool bStarts = std::strncmp(b, word, size_t(length)) == 0;
  if (aStarts != bStarts) return aStarts;
  const size_t la = std::strlen(a), lb = std::strlen(b);
  if (la != lb) return la < lb;
  return std::strcmp(a, b) < 0;
}

// Links the entry itself at the newest end without copying it, so it has to stay alive while the
// list refers to it. The old last entry is read for both links before historyLast moves on.
void DebugConsole_AppendHistory(KvgLogWindow* window, LogText* entry) {
  if (entry == nullptr) return;
  entry->previous = window->historyLast;
  entry->next = nullptr;
  if (window->historyLast != nullptr) {
    window->historyLast->next = entry;
  } else {
    window->historyFirst = entry;
  }
  window->historyLast = entry;
}
