// options.ini is outside data: bad numbers read as 0 and unknown keys are
// ignored, so a damaged file can only leave options at their defaults.
#include "engine/run/OptionsFile.h"

#include <string>

#include "engine/data/FileRoots.h"
#include "engine/data/IniFile.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/GameOptions.h"

// Copies options from ini text into the game option fields and the debug switches.
// OptionsIni_ReadFile loads the whole text, parses it into a local IniFile, gives that to the
// Windows hook and then to OptionsIni_Read, which writes an option only when its key is present.
// Each hook is tested before its call, so the reader also works with none installed.
void OptionsIni_Read(IniFile* ini) {
  if (ini == nullptr) return;
  GameOptionSettings& s = GameOptions_Settings;
  struct Orientation {
    const char* key;
    bool* value;
  };
  const Orientation keys[] = {{"OrientLandscape", &s.orientLandscape},
                              {"OrientLandscapeFlipped", &s.orientLandscapeFlipped},
                              {"OrientPortrait", &s.orientPortrait},
                              {"OrientPortraitFlipped", &s.orientPortraitFlipped}};
  for (const Orientation& k : keys)
    if (const char* v = ini->FindValue("DEFAULT", k.key)) *k.value = OptionsIni_ParseBool(v);
  // Called after the loop so that it gets the final values, and also when no orientation key was
  // found; fields without a key keep what they held.
  if (GameOptions_Hooks.setOrientations)
    GameOptions_Hooks.setOrientations(s.orientLandscape, s.orientLandscapeFlipped, s.orientPortrait,
                                      s.orientPortraitFlipped);
  if (const char* v = ini->FindValue("DEFAULT", "Debug")) {
    // A zero leaves the overlay flags as they are, while Trace below is written either way.
    if (OptionsIni_ParseDecimal(v) != 0) {
      Debug_Overlay.flags = DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_FPS;
      if (GameOptions_Hooks.enablePhysicsAssertReports) GameOptions_Hooks.enablePhysicsAssertReports();
    }
  }
  if (const char* v = ini->FindValue("DEFAULT", "Trace")) s.scriptTrace = OptionsIni_ParseDecimal(v) != 0;
}

bool OptionsIni_ReadFile(const char* path) {
  std::string text;
  if (path == nullptr || !LoadSave_ReadWholeFile(path, &text)) return false;
  IniFile ini;
  ini.LoadFromString(text.c_str());
  if (GameOptions_Hooks.readWindowsSection) GameOptions_Hooks.readWindowsSection(&ini);
  OptionsIni_Read(&ini);
  return true;
}
