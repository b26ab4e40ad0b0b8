// Reading options.ini beside the game file at start-up: the [Windows]
// section through its hook first, then the [DEFAULT] keys into the game
// options. A missing file or key changes nothing.
#pragma once

class IniFile;

// The [DEFAULT] keys; nothing without a file.
void OptionsIni_Read(IniFile* ini);
// Opens the options file at an exact path and reads it: first the [Windows]
// hook, then the [DEFAULT] keys. False when the file cannot be read.
bool OptionsIni_ReadFile(const char* path);
