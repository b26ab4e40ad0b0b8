// In-memory open files. The byte vector is the file; the used size is the
// extent Close writes back and never exceeds the vector's size. Every
// position arithmetic is done in 64 bits and clamped, so no script-supplied
// offset can overflow or address outside the vector.
#include "engine/data/FileLoadSave.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/data/FileRoots.h"

namespace {

// Keeps opened files whole in memory and offers byte, block, string and number access to them. The
// open functions fetch the bytes, FinishOpen decides whether a missing file may start empty, and
// LoadSaveFile_FromBytes sets the start position and write-back name. Reads and writes then share
// m_position, while m_used tracks how much Close writes back before the object deletes itself.
// Number text is formatted and parsed in the C locale. This limit is the largest int32, so sizes
// and positions fit their fields once checked against it.
constexpr int64_t kMaxFileSize = 0x7FFFFFFF;

// Created once, on first use, and kept for the life of the program. It keeps the decimal separator
// a point even where the user's locale has a comma.
locale_t CLocale() {
  static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return s_locale;
}

bool IsNumberByte(unsigned char c) {
  // Every byte strtod can consume: signs, digits, point, exponent and hex
  // digits, the letters of "inf", "infinity" and "nan(...)".
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
}

// The range from tab to carriage return is bytes 9 to 13, the same blanks strtod skips in the C
// locale.
bool IsCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string File_FormatNumber(const char* format, double value) {
  // snprintf takes no locale argument, so the calling thread's locale is switched and put back
  // below; other threads keep theirs.
  const locale_t previous = uselocale(CLocale());
  char small[64];
  // n is the full length without the terminator, even if the text was cut. 1e100 with "%f" needs
  // 108 characters, so it is printed again into a string of that size. A negative n leaves the
  // result empty.
  const int n = std::snprintf(small, sizeof small, format, value);
  std::string out;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    out.resize(static_cast<std::size_t>(n));
    std::snprintf(out.data(), out.size() + 1, format, value);
  }
  uselocale(previous);
  return out;
}

double File_ParseNumber(const char* text, std::size_t* consumed) {
  char* end = nullptr;
  const double value = strtod_l(text, &end, CLocale());
  // Counts leading blanks too, and is 0 when no number was found, which tells that case from a
  // real 0.
  const std::size_t n = static_cast<std::size_t>(end - text);
  if (consumed != nullptr) *consumed = n;
  return n == 0 ? 0.0 : value;
}

// ---- LoadSaveFile --------------------------------------------------------------

bool LoadSaveFile::Close() {
  bool written = false;
  if (m_write && !m_name.empty()) {
    // Only the first m_used bytes are written, so anything the vector holds beyond them is
    // dropped.
    written = LoadSave_WriteSaveFile(m_name.c_str(), m_bytes.data(), static_cast<std::size_t>(m_used));
  }
  // The object must come from new, and the caller's pointer is dead after this. A false result
  // covers both a failed write and a file not open for writing.
  delete this;
  return written;
}

int LoadSaveFile::ReadByte() {
  const int32_t at = m_position;
  // The position moves on even when the read falls past the end and gives -1; it stops at the
  // limit so that it cannot overflow.
  if (m_position < kMaxFileSize) ++m_position;
  if (at >= 0 && at < Size()) return m_bytes[static_cast<std::size_t>(at)];
  return -1;
}

int32_t LoadSaveFile::Read(void* destination, int32_t elementSize, int32_t count) {
  const int64_t n = static_cast<int64_t>(elementSize) * count;
  if (n <= 0 || destination == nullptr) return 0;
  const int64_t start = std::max<int64_t>(m_position, 0);
  if (start >= Size()) return 0;
  // Counts bytes, not elements: 3 elements of 4 bytes with 10 bytes left copy 10 and return 10.
  const int64_t take = std::min<int64_t>(n, Size() - start);
  std::memcpy(destination, m_bytes.data() + start, static_cast<std::size_t>(take));
  m_position = static_cast<int32_t>(start + take);
  return static_cast<int32_t>(take);
}

int32_t LoadSaveFile::Write(const void* source, int32_t elementSize, int32_t count) {
  const int64_t n = static_cast<int64_t>(elementSize) * count;
  if (n <= 0 || source == nullptr) {
    // An empty write still raises the used size to the position: size 10, used 4 and position 7
    // give used 7.
    m_used = static_cast<int32_t>(std::min<int64_t>(std::max(m_used, m_position), Size()));
    return 0;
  }
  const int64_t start = std::max<int64_t>(m_position, 0);
  const int64_t end = start + n;
  if (end > kMaxFileSize) return 0;
  if (end > Size()) {
    try {
      // A gap before the start is filled with zeros: 2 bytes written at position 10 of a 4-byte
      // file make 12, with bytes 4 to 9 zero. If memory runs out, the file is unchanged.
      m_bytes.resize(static_cast<std::size_t>(end), 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  std::memcpy(m_bytes.data() + start, source, static_cast<std::size_t>(n));
  m_position = static_cast<int32_t>(end);
  m_used = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(m_used, end), Size()));
  return static_cast<int32_t>(n);
}

// Turns a lone line feed into CR LF and leaves an existing pair alone. The return value counts the
// added bytes, so "a\nb" gives 4.
int32_t LoadSaveFile::WriteString(const char* text) {
  if (text == nullptr) return 0;
  std::string out;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  if (out.size() > static_cast<std::size_t>(kMaxFileSize)) return 0;
  return Write(out.data(), 1, static_cast<int32_t>(out.size()));
}

void LoadSaveFile::ReadReal(double* value) {
  int32_t at = std::max<int32_t>(m_position, 0);
  while (at < Size() && IsCSpace(m_bytes[static_cast<std::size_t>(at)])) ++at;
  if (at > m_position) m_position = at;
  int32_t end = at;
  while (end < Size() && IsNumberByte(m_bytes[static_cast<std::size_t>(end)])) ++end;
  // The copy supplies the terminating zero that strtod needs and the byte vector lacks.
  const std::string candidate(reinterpret_cast<const char*>(m_bytes.data()) + at,
                              static_cast<std::size_t>(end - at));
  std::size_t consumed = 0;
  const double parsed = File_ParseNumber(candidate.c_str(), &consumed);
  if (value != nullptr) *value = parsed;
  // Only what was parsed is consumed: from "  12abc" the value is 12 and the position becomes 4,
  // at the "a".
  m_position = at + static_cast<int32_t>(consumed);
}

int32_t LoadSaveFile::Seek(int32_t offset, int32_t origin) {
  int64_t next = m_position;
  switch (origin) {
    case 0: next = std::max<int32_t>(offset, 0); break;
    case 1: next = std::max<int64_t>(static_cast<int64_t>(m_position) + offset, 0); break;
    // The offset counts back from the end: with size 100, 10 gives 90, 200 gives 0 and a negative
    // one gives 100.
    case 2: next = Size() - std::min<int64_t>(std::max<int32_t>(offset, 0), Size()); break;
    default: break;
  }
  m_position = static_cast<int32_t>(std::min<int64_t>(next, kMaxFileSize));
  return m_position;
}

bool LoadSaveFile::Eoln() const {
  if (m_position < 0) return false;
  // Must precede the index below, which is valid only before the end.
  if (Eof()) return true;
  const uint8_t c = m_bytes[static_cast<std::size_t>(m_position)];
  return c == '\r' || c == '\n';
}

// ---- opening ---------------------------------------------------------------------

LoadSaveFile* LoadSaveFile_FromBytes(const void* bytes, std::size_t length, const char* mode,
                                     const char* writeName) {
  if (length > static_cast<std::size_t>(kMaxFileSize) || (bytes == nullptr && length != 0)) return nullptr;
  const char* m = mode != nullptr ? mode : "";
  auto* file = new LoadSaveFile();
  if (length != 0) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    file->m_bytes.assign(b, b + length);
  }
  file->m_used = static_cast<int32_t>(length);
  file->m_text = std::strchr(m, 't') != nullptr;
  // The UTF-8 byte order mark is skipped for reading but stays in the bytes, so it is written back
  // at close.
  if (file->m_text && length > 2 && file->m_bytes[0] == 0xEF && file->m_bytes[1] == 0xBB &&
      file->m_bytes[2] == 0xBF) {
    file->m_position = 3;
  }
  if (std::strchr(m, 'a') != nullptr) file->m_position = file->Size();
  if (writeName != nullptr && *writeName != '\0' &&
      (std::strchr(m, 'w') != nullptr || std::strchr(m, 'a') != nullptr || std::strchr(m, '+') != nullptr)) {
    file->m_write = true;
    file->m_name = writeName;
  }
  return file;
}

namespace {

// "w" and "w+" do not read, so old content is ignored; "a" reads, so that new bytes follow the old
// ones.
bool ModeReads(const char* mode) { return std::strchr(mode, 'r') != nullptr || std::strchr(mode, 'a') != nullptr; }
bool ModeWrites(const char* mode) {
  return std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr;
}

LoadSaveFile* FinishOpen(bool found, const std::string& bytes, const char* mode, const char* writeName) {
  if (found) return LoadSaveFile_FromBytes(bytes.data(), bytes.size(), mode, ModeWrites(mode) ? writeName : nullptr);
  // A missing file opened with "r" fails, but "r+" starts an empty one, unlike fopen.
  if (!ModeWrites(mode)) return nullptr;
  // A new, empty file; a writable file always has a name to go back to.
  return LoadSaveFile_FromBytes(nullptr, 0, mode, writeName);
}

}  // namespace

LoadSaveFile* LoadSaveFile_Open(const char* name, const char* mode) {
  if (name == nullptr || *name == '\0' || mode == nullptr) return nullptr;
  std::string bytes;
  // The save area is tried only when the bundle does not have the file.
  const bool found =
      ModeReads(mode) && (LoadSave_ReadBundleFile(name, &bytes) || LoadSave_ReadSaveFile(name, &bytes));
  if (!found && ModeWrites(mode)) {
    // A writable file whose name the save area refuses could never be
    // written back: refuse it now rather than lose the writes at close.
    char path[kLoadSavePathRoom];
    if (LoadSave_SavePath(path, sizeof path, name) != 0) return nullptr;
  }
  return FinishOpen(found, bytes, mode, name);
}

LoadSaveFile* LoadSaveFile_OpenPath(const char* path, const char* mode) {
  if (path == nullptr || *path == '\0' || mode == nullptr) return nullptr;
  std::string bytes;
  const bool found = ModeReads(mode) && LoadSave_ReadWholeFile(path, &bytes);
  return FinishOpen(found, bytes, mode, path);
}
