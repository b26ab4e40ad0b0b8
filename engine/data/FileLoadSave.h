// LoadSaveFile: an open file held whole in memory. Nothing reaches the disk
// before Close, which writes bytes 0 .. used size back through the save-area
// mapping, so a script's writes always land in the save area whatever root
// the file was read from. The byte store follows a grow buffer of
// alignment 1: writes past the end grow it exactly to the write's end, reads
// past the end move nothing, and no position or size exceeds a signed 32-bit
// count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LoadSaveFile {
 public:
  // Writes the file back when it was opened for writing and has a name, then
  // destroys the object. True only when that write succeeded.
  bool Close();
  // Destroys the object without writing anything.
  void Discard() { delete this; }

  // The byte at the position (0..255), the position advancing by one; at or
  // past the end the position still advances and -1 is returned.
  int ReadByte();
  // Move element size x count raw bytes at the position; the count of bytes
  // moved is returned.
  int32_t Read(void* destination, int32_t elementSize, int32_t count);
  int32_t Write(const void* source, int32_t elementSize, int32_t count);
  // Writes text with every LF that does not follow a CR in the text written
  // as CR LF; returns the bytes written.
  int32_t WriteString(const char* text);
  // Skips white space, then parses a C decimal number (strtod syntax, C
  // locale) and moves past it; 0 and no move when none starts there.
  void ReadReal(double* value);
  // Origin 0 start (negative gives 0), 1 current (clamped at 0), 2 end
  // (size less the offset, clamped to [0, size]); any other origin moves
  // nothing. Returns the new position.
  int32_t Seek(int32_t offset, int32_t origin);
  int32_t Tell() const { return m_position; }
  bool Eof() const { return m_position >= Size(); }
  // At or past the end, or on a CR or LF byte.
  bool Eoln() const;

  int32_t Size() const { return static_cast<int32_t>(m_bytes.size()); }
  int32_t UsedSize() const { return m_used; }
  bool IsText() const { return m_text; }
  bool IsWritable() const { return m_write; }
  const uint8_t* Data() const { return m_bytes.data(); }

  LoadSaveFile(const LoadSaveFile&) = delete;
  LoadSaveFile& operator=(const LoadSaveFile&) = delete;

 private:
  // Made by the opens and destroyed by Close only.
  LoadSaveFile() = default;
  ~LoadSaveFile() = default;
  friend LoadSaveFile* LoadSaveFile_FromBytes(const void*, std::size_t, const char*, const char*);

  std::vector<uint8_t> m_bytes;
  int32_t m_position = 0;
  int32_t m_used = 0;
  bool m_text = false;
  bool m_write = false;
  std::string m_name;  // where Close writes back; empty: never written
};

// Opens a script file name: with 'r' or 'a' in the mode it is read from the
// program folder, else from the save area; 'w', 'a' or '+' make it writable
// (written back to the save area under the same name). Mode letters count
// wherever they stand: "w" and "wb+" start empty, "a+" keeps the old bytes
// with the position at the end, "rw" keeps them with the position at 0; 't'
// skips a leading UTF-8 byte-order mark. Null when a reading mode finds the
// file in neither root.
LoadSaveFile* LoadSaveFile_Open(const char* name, const char* mode);

// As LoadSaveFile_Open, but reads exactly the given full path (already mapped
// and checked by the caller) and writes back under that path.
LoadSaveFile* LoadSaveFile_OpenPath(const char* path, const char* mode);

// A file over the given bytes, as read with mode; writeName as the name to
// write back to (null: never written).
LoadSaveFile* LoadSaveFile_FromBytes(const void* bytes, std::size_t length, const char* mode,
                                     const char* writeName);

// Locale-independent number text: printf formatting of one double in the C
// locale, and strtod parsing in the C locale (consumed bytes out, 0 when no
// number starts at text).
std::string File_FormatNumber(const char* format, double value);
double File_ParseNumber(const char* text, std::size_t* consumed);
