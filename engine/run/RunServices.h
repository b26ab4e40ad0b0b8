// The runner's platform services: the message box, the "Windows" section of
// options.ini, the program, save-area, temporary and cache folders and the
// crash filter. Invariants: every folder text uses "/" and ends with "/";
// each folder is computed once and cached until reset; a project name that
// could name a path outside its parent folder ("", ".", "..", or one holding
// a separator) never becomes part of a folder name.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class IniFile;

// ---- identity -------------------------------------------------------------------

// The project name of the loaded game (the header's name).
const char* Services_ProjectName();
// The display name (the message-box caption): the game's display name when
// known, else the project name.
const char* Services_DisplayName();

// ---- message box and dialogs ------------------------------------------------------

// A modal OK box with the display name as caption; the player's answer.
int32_t ShowMessageBox(const char* text);
// The game file the player picks, or null (the caller then exits with 1).
// No picker exists in this build yet: always null.
const char* Dialog_OpenGameFile();

// ---- options.ini [Windows] ---------------------------------------------------------

// Facts of the command line that override options.ini (set by the parser).
struct CommandLineGiven {
  bool sleepMargin;  // "-sleepmargin"
  bool multiVB;      // "-multivb"
  bool noVB;         // "-novb"
  bool manualVSync;  // "-manualvsync"
};
extern CommandLineGiven CommandLine_Given;

// The graphics switches these keys drive (read by the graphics device).
extern bool Graphics_SingleVertexBuffer;  // on at start
extern bool Graphics_NoVertexBuffer;
extern bool Graphics_AlternateSync;

struct RunServicesHooks {
  // Loads the library and calls its "PreGraphicsInitialisation" with arg;
  // false when it could not. Empty: every such file is reported not loaded.
  bool (*preGraphicsInit)(const char* file, const char* arg);
  // Ends the process (tests put a throwing fake here).
  void (*exitProcess)(int code);
  // Binds the vertex writers with or without their checks (graphics).
  void (*selectVertexWriters)(bool checking);
};
extern RunServicesHooks RunServices_Hooks;

// Applies the pre-graphics files of every section and the "Windows" keys
// (each skipped when its command-line option was given); nothing for null.
void Options_ReadWindowsSection(IniFile* ini);

// ---- folders --------------------------------------------------------------------------

// The running program's full path.
const char* Program_GetPath();
// The game file's folder.
const char* Program_GetDirectory();
// The save area's folder ("" when there is none); the first computation
// prints "SavePrePend = %s\n" on the progress console.
const char* SaveArea_GetDirectory();
// Forgets the save area's folder (the next game computes its own).
void SaveArea_Reset();

// Start-up: makes "<tmp><project or Quorvane>.<seconds>/", taking the next
// number while the name is taken, and allows it for reading and writing.
bool TempDir_Init();
// The temporary folder, or null when none was made.
const char* TempDir_Get();
// Shutdown: removes the temporary folder and everything in it.
void TempDir_Delete();
// "<tmp><project>/", made and allowed on first use; null without a project
// name or when it cannot be made (a later call tries again).
const char* CacheDir_Get();

// Tests and relaunch: forgets every cached path (the folders stay).
void Services_ResetPaths();

// ---- release mode ----------------------------------------------------------------------

// Whether the grid and vertex built-ins check their arguments (on at start).
bool ReleaseMode_ChecksOn();
// Stores the switch and binds the checking or the unchecked forms.
void ReleaseMode_Set(bool checksOn);
// qxl_release_mode(on): checks stay on while the argument is below 0.5.
void F_QxlReleaseMode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ---- display -------------------------------------------------------------------------------

// The display's refresh rate; 0 when unknown (always headless).
double Display_GetFrequency();

// ---- crashes ---------------------------------------------------------------------------------

// Installs a handler for fatal signals that prints the script call stack
// and exits with 1 ("-minidump", "-fullminidump", "-headless"). Not in
// sanitizer builds, whose own reports are worth more.
void Crash_InstallFilter();
// What the handler prints, into out (at most room bytes with the zero);
// the length written.
int32_t Crash_Report(char* out, int32_t room, int32_t signal, const void* address);
// "Error type %d at %s line %d in %s", then the process ends with 1.
void Crash_FatalHandler(int32_t kind, const char* expression, int32_t line, const char* file);
