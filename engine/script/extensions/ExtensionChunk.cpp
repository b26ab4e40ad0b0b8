// The EXTN chunk loader. Every word it follows is checked against the image
// before it is read. Records are created from counts in the file, and lists
// may be shared by several owners in a damaged file, so the number of
// records made is held to one per four bytes of the image: a sound file has
// at least one slot word of its own for each record.
#include <cstring>
#include <memory>

#include "engine/script/datafile/DataFile.h"
#include "engine/script/extensions/Extension.h"
#include "engine/script/extensions/ExtensionInternal.h"

namespace {

// Turns the chunk into package records by following file offsets down a fixed path: packages, then
// their files and options, then the functions of each file. Each step checks the range it is about
// to read, charges the record budget, creates the list at its full length and then fills it slot
// by slot. The first failure returns false through all levels, and Extension_LoadChunk throws the
// partial result away. A slot whose offset is 0 keeps its default record, so list positions match
// the file.
class CExtensionChunkReader {
 public:
  // The budget is computed from m_c, so m_c must stay declared before m_budget. A 4,000-byte image
  // allows 1,000 records in total, over all lists.
  CExtensionChunkReader(uint8_t* chunk, uint32_t size, uint8_t* image)
      : m_c(chunk, size, image), m_budget(m_c.ImageSize() / 4) {}

  bool Read(CExtensionArray<CExtensionPackage>* packages) {
    if (!m_c.Valid()) return false;
    uint32_t count = 0;
    if (!m_c.U32(0, &count) || !m_c.Table(4, count, "package table")) return false;
    if (!Take(count, m_c.Offset(), "package")) return false;
    packages->SetLength(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t at = 0;
      // The result needs no check, because Table has already covered all the slots.
      m_c.U32(4 + 4 * i, &at);
      if (at != 0 && !ReadPackage(at, packages->items[i])) return false;
    }
    return true;
  }

 private:
  // Takes n records from the budget; refuses the list at `where` otherwise.
  bool Take(uint32_t n, uint32_t where, const char* what) {
    if (n > m_budget) {
      m_c.Refuse(where, "%s list of %u records is more than the file can hold", what, n);
      return false;
    }
    m_budget -= n;
    return true;
  }

  // Reads `n` words at a file offset (the record must lie in the image).
  bool Words(uint32_t at, uint32_t n, uint32_t* out, const char* what) {
    // The byte count is formed in 64 bits, so a large n cannot wrap round to a small range that
    // would pass.
    if (!m_c.FileRange(at, uint64_t(n) * 4, what)) return false;
    for (uint32_t k = 0; k < n; ++k) out[k] = DataFile_GetU32(m_c.Image() + at + 4 * k);
    return true;
  }

  bool Text(uint32_t recordAt, uint32_t field, uint32_t word, const char** out) {
    // Hands on the file offset of the field itself as well: field 4 of a record at 1000 lies at
    // 1016.
    return m_c.Name(word, out, recordAt + 4 * field);
  }

  // A list {count, count offsets}: the count and the file offset of the table.
  bool List(uint32_t at, const char* what, uint32_t* count, uint32_t* table) {
    if (!Words(at, 1, count, what)) return false;
    *table = at + 4;
    // The range is tested before the budget is charged, and both come before the caller's
    // SetLength, so a wild count never leads to an allocation. A list at 200 with 3 entries has
    // its table at 204, 12 bytes long.
    return m_c.FileRange(*table, uint64_t(*count) * 4, what) && Take(*count, at, what);
  }

  bool ReadPackage(uint32_t at, CExtensionPackage* p) {
    uint32_t w[6];
    if (!Words(at, 6, w, "package record")) return false;
    const char* texts[4] = {};
    for (uint32_t k = 0; k < 4; ++k)
      if (!Text(at, k, w[k], &texts[k])) return false;
    // A missing folder leaves the field as the record was created; the other three texts are set
    // even when null.
    if (texts[0] != nullptr) p->SetFolder(texts[0]);
    p->SetName(texts[1]);
    p->SetVersion(texts[2]);
    p->SetFourth(texts[3]);
    // Words 4 and 5 are the offsets of the file and option lists, and 0 means that the package has
    // none.
    if (w[4] != 0) {
      uint32_t count = 0, table = 0;
      if (!List(w[4], "file list", &count, &table)) return false;
      p->m_files.SetLength(int32_t(count));
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t fileAt = DataFile_GetU32(m_c.Image() + table + 4 * i);
        if (fileAt != 0 && !ReadFile(fileAt, p->m_files.items[i])) return false;
      }
    }
    if (w[5] != 0) {
      uint32_t count = 0, table = 0;
      if (!List(w[5], "option list", &count, &table)) return false;
      p->m_options.SetLength(int32_t(count));
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t optionAt = DataFile_GetU32(m_c.Image() + table + 4 * i);
        if (optionAt != 0 && !ReadOption(optionAt, p->m_options.items[i])) return false;
      }
    }
    return true;
  }

  bool ReadFile(uint32_t at, CExtensionFile* f) {
    uint32_t w[5];
    if (!Words(at, 5, w, "file record")) return false;
    const char* texts[3] = {};
    for (uint32_t k = 0; k < 3; ++k)
      if (!Text(at, k, w[k], &texts[k])) return false;
    f->SetFileName(texts[0]);
    f->SetFinalName(texts[1]);
    f->SetInitName(texts[2]);
    f->m_kind = int32_t(w[3]);
    const uint32_t count = w[4];
    // Unlike the lists of a package, the function table follows the record directly: the count is
    // its fifth word, so a record at 1000 has its table at 1020.
    const uint32_t table = at + 20;
    if (!m_c.FileRange(table, uint64_t(count) * 4, "function table") || !Take(count, at, "function")) return false;
    f->m_functions.SetLength(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t functionAt = DataFile_GetU32(m_c.Image() + table + 4 * i);
      if (functionAt != 0 && !ReadFunction(functionAt, f->m_functions.items[i])) return false;
    }
    return true;
  }

  bool ReadFunction(uint32_t at, CExtensionFunction* fn) {
    uint32_t w[6];
    if (!Words(at, 6, w, "function record")) return false;
    const char* name = nullptr;
    const char* external = nullptr;
    if (!Text(at, 0, w[0], &name) || !Text(at, 4, w[4], &external)) return false;
    const int32_t id = int32_t(w[1]);
    // The limit bounds the id tables, which Extension_LoadLibraries sizes by the largest id. A
    // stored word of 0xFFFFFFFF reads as -1 and is refused.
    if (id < 0 || id > EXTENSION_MAX_ID) {
      m_c.RefuseRecord(m_functionRecord, at, "function id %d lies outside 0..%d", id, EXTENSION_MAX_ID);
      return false;
    }
    // Runs on across all files and packages, so a refusal names the position of the record in the
    // whole chunk.
    ++m_functionRecord;
    const uint32_t argc = w[5];
    if (!m_c.FileRange(at + 24, uint64_t(argc) * 4, "argument types")) return false;
    // m_argCount is signed, so a larger count would turn negative in the cast below.
    if (argc > uint32_t(INT32_MAX)) {
      m_c.Refuse(at + 20, "argument count %u is out of range", argc);
      return false;
    }
    fn->SetName(name);
    fn->m_id = id;
    fn->m_kind = int32_t(w[2]);
    fn->m_returnType = int32_t(w[3]);
    fn->SetExternalName(external);
    fn->m_argCount = int32_t(argc);
    // The full count is kept in m_argCount, while types are stored for the first kMaxStoredArgs
    // arguments at most.
    const uint32_t stored =
        argc < uint32_t(CExtensionFunction::kMaxStoredArgs) ? argc : CExtensionFunction::kMaxStoredArgs;
    for (uint32_t k = 0; k < stored; ++k)
      fn->SetArgType(int32_t(k), int32_t(DataFile_GetU32(m_c.Image() + at + 24 + 4 * k)));
    return true;
  }

  bool ReadOption(uint32_t at, CExtensionOption* o) {
    uint32_t w[3];
    if (!Words(at, 3, w, "option record")) return false;
    const char* name = nullptr;
    const char* value = nullptr;
    if (!Text(at, 0, w[0], &name) || !Text(at, 1, w[1], &value)) return false;
    o->SetName(name);
    o->SetValue(value);
    // The type is stored unchecked and the value still encoded; Extension_GetOptionValue decodes
    // it on each query and answers undefined for a type it does not know.
    o->m_type = int32_t(w[2]);
    return true;
  }

  DataFileChunk m_c;
  uint32_t m_budget;
  int64_t m_functionRecord = 0;
};

}  // namespace

bool Extension_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  auto packages = std::make_unique<CExtensionArray<CExtensionPackage>>();
  CExtensionChunkReader reader(chunk, size, image);
  const bool ok = reader.Read(packages.get());
  // Adopting null on failure also drops the packages of an earlier data file, so a refused chunk
  // leaves an empty list and not the old one.
  Extension_AdoptPackages(ok ? packages.release() : nullptr);
  return ok;
}
