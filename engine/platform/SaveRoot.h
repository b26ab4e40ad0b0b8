// The root folder of the save area. It is the per-user data folder
// ($XDG_DATA_HOME, else ~/.local/share) followed by the game's name, or the
// folder named by ENGINE_SAVE_ROOT when that is set (tests point it at a
// scratch folder; the game name is then not appended). The folder exists when
// a path is returned, and the path always ends with '/'.
#pragma once

#include <string>

// The save root for gameName, created with its missing parents (mode 0700).
// Gives "" when there is none: without ENGINE_SAVE_ROOT, an empty game name
// has no save area, and a name that is "." or "..", or holds a '/', is
// refused so that it cannot lead outside the data folder; also "" when no
// data folder can be found or the folder cannot be created. The reason goes
// to error when one is given.
std::string Platform_SaveRoot(const char* gameName, std::string* error = nullptr);
