// The chunk reader: bounds-checked reads of one chunk and of the file around
// it, and the pass state those reads charge and fail.
// Invariant: no read leaves [0, size) of the image the chunk lies in; a chunk
// handed over from outside its image reads nothing. Every refusal fails the
// pass with a message naming the chunk and the offset.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/DataFilePass.h"

DataFilePass DataFile_Pass;

uint64_t DataFilePass_TextBudgetFor(uint32_t size) { return 8 * uint64_t(size) + 65536; }

void DataFilePass_RefillBudgets(uint32_t size) {
  DataFile_Pass.textBudget = DataFilePass_TextBudgetFor(size);
  DataFile_Pass.patchBudget = size / 4;
}

void DataFilePass_RecordFailure(const char* message) {
  DataFilePass& pass = DataFile_Pass;
  if (!pass.failed) {
    pass.lastError = message;
    while (!pass.lastError.empty() && pass.lastError.back() == '\n') pass.lastError.pop_back();
  }
  pass.failed = true;
}

void DataFilePass_Fail(const char* message) {
  if (!DataFile_Pass.anotherProgram) Platform_ConsoleWrite(PlatformConsole::Error, message);
  DataFilePass_RecordFailure(message);
}

namespace {

// The highest NUL of an image, remembered per image so that a string check
// does not search the text. A patch may overwrite that NUL later; the search
// then resumes below it (bytes above it held no NUL when it was found, and a
// NUL that a patch writes there later is not counted: text ended only by a
// patch is damage anyway), so all searches of a pass add up to one pass over
// the image.
struct NulIndex {
  const uint8_t* image = nullptr;
  uint32_t size = 0;
  uint32_t last = 0;
  bool any = false;
};
NulIndex g_nulIndex[2];  // the walk's image and the run's, which usually coincide
unsigned g_nulNext = 0;

}  // namespace

void DataFilePass_ForgetNulIndexes() {
  g_nulIndex[0] = NulIndex();
  g_nulIndex[1] = NulIndex();
}

bool DataFilePass_NulAtOrAfter(const uint8_t* image, uint32_t size, uint32_t offset) {
  if (image == nullptr || offset >= size) return false;
  NulIndex* n = nullptr;
  for (NulIndex& entry : g_nulIndex)
    if (entry.image == image && entry.size == size) n = &entry;
  if (n == nullptr) {
    n = &g_nulIndex[g_nulNext];
    g_nulNext ^= 1u;
    *n = NulIndex{image, size, size, true};
  } else if (!n->any || image[n->last] == 0) {
    return n->any && offset <= n->last;
  }
  // Search below the remembered end (the whole image the first time).
  const void* found = memrchr(image, 0, n->last);
  n->any = found != nullptr;
  n->last = found ? uint32_t(static_cast<const uint8_t*>(found) - image) : 0;
  return n->any && offset <= n->last;
}

namespace {

// Whether a field of `width` bytes at chunk offset `at` lies in the chunk; one
// that does not is refused.
bool FieldFits(DataFileChunk* chunk, uint32_t at, uint32_t width) {
  if (chunk->Fits(at, width)) return true;
  chunk->Refuse(chunk->Offset() + at, "field at +%u is past the end of the chunk (%u bytes)", at, chunk->Size());
  return false;
}

// Fails the pass with head followed by the formatted detail and a line end.
void FailWithDetail(const char* head, const char* format, va_list args) {
  const std::string message = head + Platform_FormatV(format, args) + "\n";
  DataFilePass_Fail(message.c_str());
}

}  // namespace

// ---- small helpers ----------------------------------------------------------------

std::string DataFile_TagText(uint32_t tag) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    const char ch = char((tag >> (8 * i)) & 0xFF);
    if (ch >= 0x20 && ch < 0x7F) text[i] = ch;
  }
  return text;
}

uint32_t DataFile_GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void DataFile_PutU32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

// ---- DataFileChunk ---------------------------------------------------------------------

DataFileChunk::DataFileChunk(uint8_t* chunk, uint32_t size, uint8_t* image)
    : m_chunk(chunk), m_image(image), m_size(size) {
  if (image != nullptr && image == DataFile_Pass.walkImage) {
    m_imageSize = DataFile_Pass.walkSize;
  } else if (image != nullptr && image == DataFile_Pass.image) {
    m_imageSize = DataFile_Pass.size;
  } else {
    m_imageSize = 0;
  }
  if (image && chunk && chunk >= image && uint64_t(chunk - image) <= m_imageSize &&
      size <= m_imageSize - uint64_t(chunk - image)) {
    m_offset = uint32_t(chunk - image);
    m_valid = true;
    if (m_offset >= 8) m_tag = DataFile_GetU32(chunk - 8);
  } else {
    // A chunk that is not inside the image: nothing of it is read.
    m_size = 0;
    DataFilePass_Fail("Corrupt game data: a chunk was handed over that does not lie inside the file\n");
  }
}

bool DataFileChunk::U8(uint32_t at, uint8_t* out) {
  if (!Fits(at, 1)) {
    Refuse(m_offset + at, "byte at +%u is past the end of the chunk (%u bytes)", at, m_size);
    return false;
  }
  *out = m_chunk[at];
  return true;
}

bool DataFileChunk::U16(uint32_t at, uint16_t* out) {
  if (!FieldFits(this, at, 2)) return false;
  *out = uint16_t(m_chunk[at] | m_chunk[at + 1] << 8);
  return true;
}

bool DataFileChunk::I16(uint32_t at, int16_t* out) {
  uint16_t v = 0;
  if (!U16(at, &v)) return false;
  *out = int16_t(v);
  return true;
}

bool DataFileChunk::U32(uint32_t at, uint32_t* out) {
  if (!FieldFits(this, at, 4)) return false;
  *out = DataFile_GetU32(m_chunk + at);
  return true;
}

bool DataFileChunk::I32(uint32_t at, int32_t* out) {
  uint32_t v = 0;
  if (!U32(at, &v)) return false;
  *out = int32_t(v);
  return true;
}

bool DataFileChunk::U64(uint32_t at, uint64_t* out) {
  uint32_t lo = 0, hi = 0;
  if (!FieldFits(this, at, 8)) return false;
  lo = DataFile_GetU32(m_chunk + at);
  hi = DataFile_GetU32(m_chunk + at + 4);
  *out = uint64_t(hi) << 32 | lo;
  return true;
}

bool DataFileChunk::F32(uint32_t at, float* out) {
  uint32_t bits = 0;
  if (!U32(at, &bits)) return false;
  std::memcpy(out, &bits, sizeof bits);
  return true;
}

bool DataFileChunk::Table(uint32_t at, uint32_t count, const char* what) {
  if (!Fits(at, uint64_t(count) * 4)) {
    Refuse(m_offset + (at <= m_size ? at : m_size), "%s of %u entries does not fit in the chunk (%u bytes)", what,
           count, m_size);
    return false;
  }
  return true;
}

bool DataFileChunk::FileU32(uint32_t fileOffset, uint32_t* out) {
  if (!InImage(fileOffset, 4)) {
    Refuse(fileOffset, "word at offset %u lies outside the file (%u bytes)", fileOffset, m_imageSize);
    return false;
  }
  *out = DataFile_GetU32(m_image + fileOffset);
  return true;
}

bool DataFileChunk::FileI32(uint32_t fileOffset, int32_t* out) {
  uint32_t v = 0;
  if (!FileU32(fileOffset, &v)) return false;
  *out = int32_t(v);
  return true;
}

bool DataFileChunk::FileRange(uint32_t fileOffset, uint64_t length, const char* what) {
  if (!InImage(fileOffset, length)) {
    Refuse(fileOffset, "%s of %llu bytes at offset %u lies outside the file (%u bytes)", what,
           static_cast<unsigned long long>(length), fileOffset, m_imageSize);
    return false;
  }
  return true;
}

bool DataFileChunk::String(uint32_t fileOffset, const char** out, uint32_t where) {
  *out = nullptr;
  if (fileOffset == 0) return true;
  if (fileOffset >= m_imageSize) {
    Refuse(where, "string offset %u lies outside the file (%u bytes)", fileOffset, m_imageSize);
    return false;
  }
  if (!Terminated(fileOffset)) {
    Refuse(where, "string at offset %u is not terminated before the end of the file", fileOffset);
    return false;
  }
  *out = reinterpret_cast<const char*>(m_image + fileOffset);
  return true;
}

bool DataFileChunk::Name(uint32_t fileOffset, const char** out, uint32_t where) {
  if (!String(fileOffset, out, where)) return false;
  if (*out != nullptr && !ChargeText(*out, where)) {
    *out = nullptr;
    return false;
  }
  return true;
}

bool DataFileChunk::ChargeText(const char* text, uint32_t where) {
  if (text == nullptr) return true;
  // Never reads past the budget, whatever the text's length.
  const uint64_t length = strnlen(text, size_t(DataFile_Pass.textBudget)) + 1;
  if (length > DataFile_Pass.textBudget) {
    Refuse(where, "texts read in full take more than the file's budget of %llu bytes",
           static_cast<unsigned long long>(DataFilePass_TextBudgetFor(m_imageSize)));
    DataFile_Pass.textBudget = 0;
    return false;
  }
  DataFile_Pass.textBudget -= length;
  return true;
}

bool DataFileChunk::Terminated(uint32_t fileOffset) const {
  return DataFilePass_NulAtOrAfter(m_image, m_imageSize, fileOffset);
}

bool DataFileChunk::TakePatchWords(uint64_t words) {
  if (words > DataFile_Pass.patchBudget) return false;
  DataFile_Pass.patchBudget -= words;
  return true;
}

void DataFileChunk::Refuse(uint32_t fileOffset, const char* format, ...) {
  char head[128];
  std::snprintf(head, sizeof head, "Corrupt game data: chunk %s, offset %u: ", DataFile_TagText(m_tag).c_str(),
                fileOffset);
  va_list args;
  va_start(args, format);
  FailWithDetail(head, format, args);
  va_end(args);
}

void DataFileChunk::RefuseRecord(int64_t record, uint32_t fileOffset, const char* format, ...) {
  char head[128];
  std::snprintf(head, sizeof head,
                "Corrupt game data: chunk %s, record %lld at offset %u refused: ", DataFile_TagText(m_tag).c_str(),
                static_cast<long long>(record), fileOffset);
  va_list args;
  va_start(args, format);
  FailWithDetail(head, format, args);
  va_end(args);
}
