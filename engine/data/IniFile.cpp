// INI parsing and writing. The parser only moves forward through the text
// and every step either consumes at least one byte or ends the parse, so any
// input terminates; indices are checked against the length before each read.
#include "engine/data/IniFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/FileRoots.h"

namespace {

bool IsSpaceOrCommentByte(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';';
}

}  // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* name, bool load) {
  if (name != nullptr) {
    m_name = name;
    m_hasName = true;
  }
  if (load) Parse();
}

IniFile::~IniFile() = default;

// A file in the save area hides the bundled one of the same name. Without a name the text is
// simply empty.
void IniFile::Load() {
  m_text.clear();
  if (m_hasName) {
    const char* name = m_name.c_str();
    if (LoadSave_SaveFileExists(name)) {
      LoadSave_ReadSaveFile(name, &m_text);
    } else {
      LoadSave_ReadBundleFile(name, &m_text);
    }
  }
  m_textLoaded = true;
}

// Marks the text as loaded before parsing, or Parse would replace it with the file's.
void IniFile::LoadFromString(const char* text) {
  m_text = text != nullptr ? text : "";
  m_textLoaded = true;
  Parse();
}

bool IniFile::AtLineEndByte(int32_t at) const { return at < m_length && (m_text[at] == '\r' || m_text[at] == '\n'); }

// Besides moving on, this keeps m_line, which ParseKey compares to tell whether a value follows on
// the same line. A CR LF pair counts once, at the LF.
void IniFile::SkipSpaceAndComments() {
  while (m_position < m_length) {
    const char c = m_text[m_position];
    if (c == '#' || c == ';') {
      while (m_position < m_length && !AtLineEndByte(m_position)) ++m_position;
      if (m_position < m_length && m_text[m_position] == '\r') ++m_position;
      if (m_position < m_length && m_text[m_position] == '\n') ++m_position;
      // Counted even when the text ends inside the comment, so "a=;x" at the very end still reads
      // as a key without a value.
      ++m_line;
    } else if (c == '\n') {
      ++m_line;
      ++m_position;
    } else if (c == '\r') {
      // A CR that no LF follows ends a line on its own.
      if (m_position + 1 >= m_length || m_text[m_position + 1] != '\n') ++m_line;
      ++m_position;
    } else if (c == '\t' || c == ' ') {
      ++m_position;
    } else {
      break;
    }
  }
}

// Jumps to the next '[' and skips whatever stands before it. False means no complete header is
// left, and the position is then at the end, which stops Parse. The name is kept as written, so "[
// a ]" is the section " a ".
bool IniFile::ParseSection() {
  SkipSpaceAndComments();
  const std::size_t open = m_text.find('[', static_cast<std::size_t>(m_position));
  const std::size_t close = open == std::string::npos ? std::string::npos : m_text.find(']', open + 1);
  if (close == std::string::npos || close >= static_cast<std::size_t>(m_length)) {
    m_position = m_length;
    return false;
  }
  std::string name = m_text.substr(open + 1, close - open - 1);
  m_position = static_cast<int32_t>(close + 1);
  auto found = m_sections.find(name);
  if (found != m_sections.end()) {
    m_current = nullptr;  // a repeated header: the first section stays, these keys are dropped
    return true;
  }
  IniSection& section = m_sections[name];
  section.name = std::move(name);
  section.order = m_nextSection++;
  m_current = &section;
  return true;
}

// False has three causes: the text has no further key, a '[' comes next, or the key has no value.
// Parse tells them apart by where m_position then stands.
bool IniFile::ParseKey(std::string* name, std::string* value) {
  SkipSpaceAndComments();
  if (m_position >= m_length || m_text[m_position] == '[') return false;
  const std::size_t equals = m_text.find('=', static_cast<std::size_t>(m_position));
  if (equals == std::string::npos || equals >= static_cast<std::size_t>(m_length)) {
    m_position = m_length;
    return false;
  }
  // The name runs to the '=' wherever it is, across line ends.
  std::size_t nameEnd = equals;
  while (nameEnd > static_cast<std::size_t>(m_position) && IsSpaceOrCommentByte(m_text[nameEnd - 1])) --nameEnd;
  name->assign(m_text, static_cast<std::size_t>(m_position), nameEnd - static_cast<std::size_t>(m_position));
  m_position = static_cast<int32_t>(equals + 1);

  const int32_t line = m_line;
  SkipSpaceAndComments();
  // In "a=" followed by a line "b=1", the skip has already reached b, so a is dropped and b is
  // read next. An "a=" that ends the text with no line end gives an empty value instead.
  if (m_line != line) return false;  // nothing but space or a comment after the '='

  const int32_t start = m_position;
  if (start < m_length && (m_text[start] == '"' || m_text[start] == '\'')) {
    const char quote = m_text[start];
    // There are no escapes: the value ends at the same quote character or at the line end, and the
    // rest of the line is ignored. Thus "a;b" in quotes keeps its semicolon.
    int32_t end = start + 1;
    while (end < m_length && m_text[end] != quote && !AtLineEndByte(end)) ++end;
    value->assign(m_text, static_cast<std::size_t>(start + 1), static_cast<std::size_t>(end - start - 1));
    m_position = end;
    while (m_position < m_length && !AtLineEndByte(m_position)) ++m_position;
  } else {
    int32_t end = start;
    while (end < m_length && !AtLineEndByte(end) && m_text[end] != '#' && m_text[end] != ';') ++end;
    // Set before the trim below, which shortens only the value: "k = a b ; c" gives "a b" and
    // leaves the position on the ';'.
    m_position = end;
    while (end > start && (m_text[end - 1] == ' ' || m_text[end - 1] == '\t')) --end;
    value->assign(m_text, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }
  return true;
}

void IniFile::Parse() {
  if (!m_textLoaded) Load();
  // Positions are int32_t, so a text too long for them is treated as empty.
  if (m_text.size() > 0x7FFFFFFE) m_text.clear();
  m_length = static_cast<int32_t>(m_text.size());
  m_position = 0;
  m_line = 0;
  m_current = nullptr;
  // Skips a UTF-8 byte order mark. Otherwise a comment on the first line would not be seen as one,
  // and a "[x]" inside it would be taken for a header.
  if (m_length > 2 && static_cast<unsigned char>(m_text[0]) == 0xEF &&
      static_cast<unsigned char>(m_text[1]) == 0xBB && static_cast<unsigned char>(m_text[2]) == 0xBF) {
    m_position = 3;
  }
  // Keys before the first header belong to no section and are lost.
  if (ParseSection()) {
    std::string name;
    std::string value;
    while (m_position < m_length) {
      if (ParseKey(&name, &value)) {
        if (m_current == nullptr) continue;
        const int32_t order = m_current->keyCount++;  // used up even when the key is dropped
        // The first of two equal keys wins.
        if (m_current->keys.find(name) != m_current->keys.end()) continue;
        IniKey& key = m_current->keys[name];
        key.name = name;
        // Moving value out is fine because ParseKey assigns it afresh whenever it returns true.
        key.value = std::move(value);
        key.order = order;
      } else if (m_position < m_length && m_text[m_position] == '[') {
        if (!ParseSection()) break;
      }
    }
  }
  m_text.clear();
  m_text.shrink_to_fit();
  m_length = 0;
  m_position = 0;
  m_current = nullptr;
}

IniSection* IniFile::FindSection(const char* name) {
  if (name == nullptr) return nullptr;
  auto found = m_sections.find(name);
  return found == m_sections.end() ? nullptr : &found->second;
}

// The pointer is into the stored key: writing that key again or deleting it ends its use.
const char* IniFile::FindValue(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (s == nullptr || key == nullptr) return nullptr;
  auto found = s->keys.find(key);
  return found == s->keys.end() ? nullptr : found->second.value.c_str();
}

bool IniFile::WriteValue(const char* section, const char* key, const char* value) {
  // Set before any check, because the flush command below relies on it: Serialise writes the file
  // only when the flag is set.
  m_changed = true;
  // This section name is a command and is never stored. Key INI_FILE_FLUSH with value NOW saves at
  // once; any other non-null key returns true and does nothing more.
  if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    if (key != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 && value != nullptr &&
        std::strcmp(value, "NOW") == 0) {
      bool failed = false;
      Serialise(&failed);
      if (failed) return false;
    }
    return key != nullptr;
  }
  if (section == nullptr || key == nullptr) return false;
  IniSection* s = FindSection(section);
  if (s == nullptr) {
    s = &m_sections[section];
    s->name = section;
    s->order = m_nextSection++;
  }
  auto found = s->keys.find(key);
  if (found == s->keys.end()) {
    IniKey& k = s->keys[key];
    k.name = key;
    k.order = s->keyCount++;
    found = s->keys.find(key);
  }
  found->second.value = value != nullptr ? value : "";
  return true;
}

// keyCount is not lowered, so a key added later still gets an order above those left and is
// written after them.
bool IniFile::DeleteKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (s == nullptr || key == nullptr || s->keys.erase(key) == 0) return false;
  m_changed = true;
  return true;
}

bool IniFile::DeleteSection(const char* name) {
  if (name == nullptr || m_sections.erase(name) == 0) return false;
  m_changed = true;
  return true;
}

// Returns the whole text and, for a named file with changes, also saves it. A failed save leaves
// m_changed set, so the next call tries again. Comments from the source text are not written back,
// since parsing keeps only names and values.
std::string IniFile::Serialise(bool* saveFailed) {
  if (saveFailed != nullptr) *saveFailed = false;
  std::vector<const IniSection*> sections;
  sections.reserve(m_sections.size());
  std::size_t length = 0;
  for (const auto& entry : m_sections) {
    sections.push_back(&entry.second);
    // The 4 is for the brackets and CR LF, the 5 below for '=', two quotes and CR LF: section a
    // with k set to 1 takes 5 + 7 = 12 bytes.
    length += entry.second.name.size() + 4;
    for (const auto& key : entry.second.keys) length += key.second.name.size() + key.second.value.size() + 5;
  }
  // Restores the order of first appearance, which the map's own order need not follow.
  std::sort(sections.begin(), sections.end(),
            [](const IniSection* a, const IniSection* b) { return a->order < b->order; });
  std::string text;
  text.reserve(length);
  std::vector<const IniKey*> keys;
  for (const IniSection* section : sections) {
    text += '[';
    text += section->name;
    text += "]\r\n";
    keys.clear();
    for (const auto& entry : section->keys) keys.push_back(&entry.second);
    std::sort(keys.begin(), keys.end(), [](const IniKey* a, const IniKey* b) { return a->order < b->order; });
    for (const IniKey* key : keys) {
      text += key->name;
      text += "=\"";
      text += key->value;
      text += "\"\r\n";
    }
  }
  if (m_hasName && m_changed) {
    if (LoadSave_WriteSaveFile(m_name.c_str(), text.data(), text.size())) {
      m_changed = false;
    } else if (saveFailed != nullptr) {
      *saveFailed = true;
    }
  }
  return text;
}
