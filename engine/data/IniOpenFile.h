// The one INI file open for scripts. Opening another file, or closing,
// serialises the open one first (written when named and changed); a file
// still open at game end is dropped unwritten. These are the bodies of the
// INI built-ins; misuse without an open file is returned through error (a
// fixed text, null when none) for the built-in to raise. Main thread only.
#pragma once

#include <string>

class IniFile;

// An empty or null name does nothing.
void Ini_Open(const char* name);
void Ini_OpenFromString(const char* text);
// The open file's text ("" when none is open); the file is closed.
// saveFailed, when given, tells whether writing it back failed.
std::string Ini_Close(bool* saveFailed = nullptr);
// Game end: the open file is released without being written.
void Ini_DropOpenFile();
IniFile* Ini_OpenFile();

// The stored value, or defaultText when the key is missing.
std::string Ini_ReadString(const char* section, const char* key, const char* defaultText, const char** error);
// The stored value read as the C atof reads it, or the default.
double Ini_ReadReal(const char* section, const char* key, double defaultValue, const char** error);
// False when the value was the flush command and the write failed.
bool Ini_WriteString(const char* section, const char* key, const char* value, const char** error);
// Stores the number in "%f" form (1 becomes 1.000000).
void Ini_WriteReal(const char* section, const char* key, double value, const char** error);
bool Ini_KeyExists(const char* section, const char* key, const char** error);
bool Ini_SectionExists(const char* section, const char** error);
void Ini_KeyDelete(const char* section, const char* key, const char** error);
void Ini_SectionDelete(const char* section, const char** error);

// Direct forms for compiled scripts: as the built-ins, raising script errors.
void ini_open_direct(const char* name);
double ini_read_real_direct(const char* section, const char* key, double defaultValue);
void ini_write_real_direct(const char* section, const char* key, double value);
