// The command console of the Log window: a typed line is split into words
// and run as a call of a built-in, script or extension function with literal
// arguments, or as a read of a built-in variable; plus name completion and
// history for the input line.
// Invariants: a typed line is only split and compared, never used as a
// format; every call runs with self and other the global struct and every
// script error it raises is caught and printed; candidates point into name
// tables that outlive the window.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

class KvgLogWindow;
struct LogText;

// Splits line (at most size bytes) in place into words separated by
// whitespace; a double quote toggles a quoted state in which whitespace does
// not separate, and the quotes stay in the word. Returns the word count.
int32_t DebugConsole_SplitArgs(char* line, int32_t size, std::vector<char*>* words);
// Runs the command the words name (printing its result unless quiet).
void DebugConsole_Execute(int32_t count, char** words, bool quiet);

// The input line's callback (UserData is the KvgLogWindow).
int DebugConsole_InputCallback(ImGuiInputTextCallbackData* data);
// Completion of the word before the cursor (Tab, and every frame while the
// popup is open and no candidate is chosen).
void DebugConsole_Complete(KvgLogWindow* window, ImGuiInputTextCallbackData* data);
// Every name containing word: built-in functions, built-in variables,
// scripts, then the data file's strings without spaces, line breaks or "@";
// sorted by DebugConsole_CompareCandidates.
void DebugConsole_BuildCandidates(KvgLogWindow* window, const char* word, int32_t length);
// Names that start with the word first, then shorter first, then byte order.
bool DebugConsole_CompareCandidates(const char* word, int32_t length, const char* a, const char* b);
void DebugConsole_AppendHistory(KvgLogWindow* window, LogText* entry);
