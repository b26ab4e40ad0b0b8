// IniFile: one INI text parsed into sections and keys. Names are exact byte
// strings. Sections and keys carry order numbers that are handed out once and
// never reused, and Serialise writes them in that order, so a file read and
// written back keeps its layout. The text reaches the disk only through
// Serialise of a named file whose changed flag is set, and then always in the
// save area.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct IniKey {
  std::string name;
  std::string value;
  int32_t order = 0;
};

struct IniSection {
  std::string name;
  int32_t keyCount = 0;  // the next key order number
  int32_t order = 0;
  std::map<std::string, IniKey> keys;
};

class IniFile {
 public:
  IniFile();  // nameless and empty; never written
  // With load set the file is read (save area first, else program folder)
  // and parsed at once; otherwise Parse reads it. A file found in neither
  // root gives an empty IniFile that keeps its name.
  IniFile(const char* name, bool load);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  void Parse();
  // Parses text (up to its NUL) into this file.
  void LoadFromString(const char* text);

  IniSection* FindSection(const char* name);
  // The value text, or null when the section or key is missing.
  const char* FindValue(const char* section, const char* key);
  // Sets the changed flag first. Section "SYSTEM_COMMAND", key
  // "INI_FILE_FLUSH", value "NOW" serialises and writes the file at once;
  // nothing else under that section has any effect. False for a null
  // section or key, and when the flush command's write failed.
  bool WriteValue(const char* section, const char* key, const char* value);
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* name);

  // The INI text; written to the file's name first when it has one and is
  // changed (the flag is cleared when that write succeeds). saveFailed, when
  // given, is set to whether a write was needed and failed (the old file is
  // kept, the flag stays set and the error console has the reason).
  std::string Serialise(bool* saveFailed = nullptr);

  // Every section, keyed by name (their file order is IniSection::order).
  const std::map<std::string, IniSection>& Sections() const { return m_sections; }

  const std::string& Name() const { return m_name; }
  bool HasName() const { return m_hasName; }
  bool Changed() const { return m_changed; }

 private:
  void Load();
  void SkipSpaceAndComments();
  bool ParseSection();
  bool ParseKey(std::string* name, std::string* value);
  bool AtLineEndByte(int32_t at) const;

  std::string m_name;
  bool m_hasName = false;
  bool m_textLoaded = false;
  std::string m_text;  // only while parsing
  int32_t m_length = 0;
  int32_t m_position = 0;
  int32_t m_line = 0;
  std::map<std::string, IniSection> m_sections;
  IniSection* m_current = nullptr;  // section receiving parsed keys; null drops them
  int32_t m_nextSection = 0;
  bool m_changed = false;
};
