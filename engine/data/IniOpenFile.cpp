// The scripts' open INI file, owned by one pointer. It is replaced only after
// the previous file has been serialised, so a changed file is never dropped
// by an open or a close.
#include "engine/data/IniOpenFile.h"

#include "engine/data/FileLoadSave.h"
#include "engine/data/IniFile.h"
#include "engine/value/Error.h"

namespace {

constexpr const char* kReadUndefined = "Trying to read from undefined INI file";
constexpr const char* kWriteUndefined = "Trying to write to undefined INI file";
constexpr const char* kChangeUndefined = "Trying to change undefined INI file";

// Null means no file is open, which Require turns into an error text. Only Release and
// Ini_DropOpenFile delete the object, and both reset the pointer afterwards.
IniFile* g_open = nullptr;

void SetError(const char** error, const char* text) {
  if (error != nullptr) *error = text;
}

// Sets error on every call, to null when a file is open, so a message left from an earlier call
// does not survive. The caller must still test the returned pointer.
IniFile* Require(const char* message, const char** error) {
  SetError(error, g_open == nullptr ? message : nullptr);
  return g_open;
}

// Serialises (and so writes when changed) and releases the open file.
std::string Release(bool* saveFailed = nullptr) {
  // Cleared before the early return, so closing with nothing open reports no failed save.
  if (saveFailed != nullptr) *saveFailed = false;
  if (g_open == nullptr) return std::string();
  // The text is taken before the delete and returned even when the write failed. The file is
  // released either way, so after a failure the unsaved changes exist only in this text.
  std::string text = g_open->Serialise(saveFailed);
  delete g_open;
  g_open = nullptr;
  return text;
}

void RaiseIf(const char* error) {
  if (error != nullptr) Error_Raise("%s", error);
}

}  // namespace

void Ini_Open(const char* name) {
  if (name == nullptr || *name == '\0') return;
  // Comes after the name check, so an empty name leaves the current file open, and before the
  // load, so reopening the same name reads what was just written.
  Release();
  g_open = new IniFile(name, true);
}

void Ini_OpenFromString(const char* text) {
  Release();
  // A nameless file is never written, so closing it only hands back the text.
  g_open = new IniFile();
  g_open->LoadFromString(text);
}

std::string Ini_Close(bool* saveFailed) { return Release(saveFailed); }

void Ini_DropOpenFile() {
  delete g_open;
  g_open = nullptr;
}

// Borrowed pointer: the next open, close or drop deletes the object behind it.
IniFile* Ini_OpenFile() { return g_open; }

std::string Ini_ReadString(const char* section, const char* key, const char* defaultText, const char** error) {
  IniFile* file = Require(kReadUndefined, error);
  const char* value = file != nullptr ? file->FindValue(section, key) : nullptr;
  if (value != nullptr) return value;
  return defaultText != nullptr ? defaultText : "";
}

double Ini_ReadReal(const char* section, const char* key, double defaultValue, const char** error) {
  IniFile* file = Require(kReadUndefined, error);
  const char* value = file != nullptr ? file->FindValue(section, key) : nullptr;
  // Only a missing key gives the default; a stored "abc" is parsed and reads as 0.
  if (value == nullptr) return defaultValue;
  return File_ParseNumber(value, nullptr);
}

bool Ini_WriteString(const char* section, const char* key, const char* value, const char** error) {
  IniFile* file = Require(kWriteUndefined, error);
  // True here means only that no flush failed; the missing file is reported through error.
  if (file == nullptr) return true;
  // Only the flush command can fail here (section and key are never null).
  return file->WriteValue(section, key, value) || section == nullptr || key == nullptr;
}

void Ini_WriteReal(const char* section, const char* key, double value, const char** error) {
  IniFile* file = Require(kWriteUndefined, error);
  // Six decimals are kept, so 0.0000001 is stored as 0.000000. Number text is never "NOW", so this
  // call cannot trigger the flush command.
  if (file != nullptr) file->WriteValue(section, key, File_FormatNumber("%f", value).c_str());
}

bool Ini_KeyExists(const char* section, const char* key, const char** error) {
  IniFile* file = Require(kReadUndefined, error);
  return file != nullptr && file->FindValue(section, key) != nullptr;
}

bool Ini_SectionExists(const char* section, const char** error) {
  IniFile* file = Require(kReadUndefined, error);
  return file != nullptr && file->FindSection(section) != nullptr;
}

void Ini_KeyDelete(const char* section, const char* key, const char** error) {
  IniFile* file = Require(kChangeUndefined, error);
  if (file != nullptr) file->DeleteKey(section, key);
}

void Ini_SectionDelete(const char* section, const char** error) {
  IniFile* file = Require(kChangeUndefined, error);
  if (file != nullptr) file->DeleteSection(section);
}

void ini_open_direct(const char* name) { Ini_Open(name); }

double ini_read_real_direct(const char* section, const char* key, double defaultValue) {
  const char* error = nullptr;
  const double value = Ini_ReadReal(section, key, defaultValue, &error);
  // Raised only after the read has returned; without an open file, value holds defaultValue by
  // then.
  RaiseIf(error);
  return value;
}

void ini_write_real_direct(const char* section, const char* key, double value) {
  const char* error = nullptr;
  Ini_WriteReal(section, key, value, &error);
  RaiseIf(error);
}
