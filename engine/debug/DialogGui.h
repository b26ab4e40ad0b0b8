// The dialog GUI: the input, login and file dialogs drawn with the
// immediate-mode GUI over the game window, modal in a loop of their own (no
// game frame runs meanwhile), and the asynchronous dialogs modeless over
// every frame while the game runs.
// Invariants: each dialog has a GUI context of its own, made when it opens
// and destroyed when it closes, so a modal dialog over an open modeless one
// shares no state with it; whatever GUI context was current before a call is
// current again after it; at most one modeless dialog is open; a modal
// dialog takes the window's keyboard and mouse events for itself and hands
// every other event to the window procedure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Dialogs.h"

// ---- the file dialogs' folder listing ----

// One display text and its patterns (";" between them in the filter).
struct DialogFileFilter {
  std::string label;
  std::vector<std::string> patterns;
};
// The pairs of a "|"-separated filter; a trailing display text without a
// pattern is dropped.
std::vector<DialogFileFilter> DialogGui_ParseFilter(const std::string& filter);
// Whether a file name matches one of the patterns ("*.*" matches every name).
bool DialogGui_FilterMatches(const DialogFileFilter& filter, const std::string& name);

struct DialogFileEntry {
  std::string name;
  bool folder = false;
};
// The folder's sub-folders, then its files that the filter lets through (all
// files without one), each group sorted by name without regard to case;
// hidden entries (a leading ".") left out. False when it cannot be read.
bool DialogGui_ListFolder(const std::string& folder, const DialogFileFilter* filter, std::vector<DialogFileEntry>* out);
// Where a file dialog starts: its folder when that exists, else the folder
// part of its file name when that exists, else the process's current folder.
std::string DialogGui_StartFolder(const DialogRequest& request);
// A typed name against a folder: absolute names stand alone; "." and ".."
// are resolved; no trailing separator except the root's.
std::string DialogGui_ResolvePath(const std::string& folder, const std::string& typed);

// ---- the GUI ----

// Fills DialogGui_Hooks (the debug area's register on the desktop; tests).
void DialogGui_Install();
// Empties them, taking any open modeless dialog away.
void DialogGui_Uninstall();
// Puts the modeless dialogs into the graphics frame's end and their input
// questions and typed characters in front of the overlay's (always; they do
// nothing while no modeless dialog is open).
void DialogGui_FillFrameHooks();

bool DialogGui_RunModal(const DialogRequest& request, DialogAnswer* answer);
bool DialogGui_OpenModeless(const DialogRequest& request, int32_t tag, DialogAnsweredFn answered);
void DialogGui_CloseModeless(int32_t tag);
// At the end of each graphics frame: draws the open modeless dialog and,
// once it is answered, closes it and hands the answer on.
void DialogGui_FrameEnd();
// The open modeless dialog's tag; -1 when none is open.
int32_t DialogGui_ModelessTag();
// The open modeless dialog has the keyboard focus (the mouse is over it):
// the game's keyboard (mouse) events are skipped.
bool DialogGui_WantsKeyboard();
bool DialogGui_WantsMouse();
// A typed character for the open modeless dialog; false when it takes none.
bool DialogGui_AddChar(int32_t code);

// ---- for tests ----

struct DialogGuiTestHooks {
  // Called after each frame a modal dialog drew (0 first), with the
  // dialog's GUI context current and its draw data still readable.
  void (*afterModalFrame)(int32_t frame);
};
extern DialogGuiTestHooks DialogGui_TestHooks;
// The centre of the button or list entry with that label in the last frame
// drawn, in window pixels; false when it was not drawn.
bool DialogGui_WidgetCentre(const char* label, int32_t* x, int32_t* y);
// Frames the last modal dialog drew.
int32_t DialogGui_LastModalFrames();
