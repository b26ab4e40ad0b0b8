// The game's behaviour switches: the OPTN chunk of the game data and the
// [DEFAULT] section of options.ini beside it. Invariant: each switch has one
// home. Switches owned by lower modules (array copy-on-write, strict number
// parsing, method-call other, unrestricted file access) are written straight
// into their owners' globals; the rest live in GameOptions_Settings, and
// services of later subsystems (window, drawing colour, physics, debugger)
// are reached through GameOptions_Hooks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IniFile;

// Facts of the command line that the options depend on (set by start-up).
extern bool Options_InAWindow;      // "-inawindow": never start full screen
extern bool Options_WallpaperMode;  // live-wallpaper mode: no outside file names
extern bool Options_Headless;       // "-headless"

struct GameOptionSettings {
  // Option word bits (the word as applied).
  bool fullScreen = false;  // bit 0
  bool bit1 = false;        // bits 1, 3, 5, 20 and 22 are stored only
  bool bit3 = false;
  bool bit5 = false;
  bool bit20 = false;
  bool bit22 = false;
  bool cursorShown = true;                // bit 4
  bool altEnterTogglesFullScreen = true;  // bit 9
  bool freezeWhenInactive = false;        // bit 15
  bool errorsEndGame = false;             // bit 21
  bool collisionCompatibility = false;    // bit 27
  bool allowOutsideFiles = false;         // bit 28
  bool jsonAllowTrailing = false;         // bit 30
  bool audioErrorsToOutputOnly = false;   // bit 33
  bool errorDialogsAllowed = true;
  uint32_t windowColour = 0xFFFFFF;  // the stored colour word
  // Option constants.
  int32_t sleepMargin = 10;
  bool hasDrawColour = false;
  uint32_t drawColour = 0;
  int32_t versionMajor = 0;
  int32_t versionMinor = 0;
  int32_t versionBuild = 0;
  int32_t versionRevision = 0;
  std::vector<std::pair<std::string, std::string>> otherConstants;
  // options.ini [DEFAULT].
  bool orientLandscape = false;
  bool orientLandscapeFlipped = false;
  bool orientPortrait = false;
  bool orientPortraitFlipped = false;
  bool scriptTrace = false;
};
extern GameOptionSettings GameOptions_Settings;

// Services of later subsystems; empty entries are skipped.
struct GameOptionsHooks {
  void (*setWindowColour)(uint32_t colour);  // value | 0xFF000000
  void (*setDrawColour)(uint32_t colour);    // current and starting drawing colour
  void (*setOrientations)(bool landscape, bool landscapeFlipped, bool portrait, bool portraitFlipped);
  void (*enablePhysicsAssertReports)();
  void (*readWindowsSection)(IniFile* ini);              // [Windows] and pre-graphics keys, run first
  void (*setUnrestrictedFileAccess)(bool unrestricted);  // bit 28 reaches the file roots
  void (*setAudioThrowOnError)(bool on);          // the inverse of bit 33 reaches the audio façade
};
extern GameOptionsHooks GameOptions_Hooks;

// Reads the chunk. A new-layout chunk (negative marker) whose version is not
// 2, or a positive marker, is refused (the pass fails, nothing applied); a
// zero marker applies nothing and returns true.
bool OPTN_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
// Before any chunk loader: the OPTN-controlled values go back to their
// defaults (bits 27 to 33, the sleep margin and the drawing colour excepted).
void Options_Reset();
// A boolean of options.ini: "True", "False", else atoi of the text.
bool OptionsIni_ParseBool(const char* text);
// A decimal of options.ini: atoi of the text, 0 when it is not a number.
int32_t OptionsIni_ParseDecimal(const char* text);
