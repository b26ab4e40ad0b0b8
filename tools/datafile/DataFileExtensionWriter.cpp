// EXTN chunk records. Each list's offset table is written first and its
// records after it, so every offset points forward inside the chunk.
#include "tools/datafile/DataFileExtensionWriter.h"

namespace {

// Turns extension packages into the records of one EXTN chunk, a tree of counts and offset tables.
// DataFileWrite_EXTN walks the packages and, inside each, its files and options, while
// ExtWriterFile and ExtWriterFunction write the two innermost levels. A level appends its count,
// reserves zero slots, then appends its records. A slot is aimed at the current chunk size, so
// that has to happen just before the first field of its record is appended.
void ExtWriterText(CChunkBuilder& c, const std::string& text) {
  if (text.empty()) {
    c.Null();
  } else {
    c.String(text);
  }
}

// A table of slots, one per record; returns where each slot is.
template <class T>
std::vector<size_t> ExtWriterSlots(CChunkBuilder& c, const std::vector<T>& records) {
  std::vector<size_t> slots;
  for (size_t i = 0; i < records.size(); ++i) slots.push_back(c.U32(0));
  return slots;
}

void ExtWriterFunction(CChunkBuilder& c, const DataFileExtFunctionDesc& f) {
  ExtWriterText(c, f.name);
  c.I32(f.id);
  c.I32(f.kind);
  c.I32(f.returnType);
  ExtWriterText(c, f.externalName);
  c.U32(uint32_t(f.argTypes.size()));
  for (int32_t type : f.argTypes) c.I32(type);
}

void ExtWriterFile(CChunkBuilder& c, const DataFileExtFileDesc& f) {
  ExtWriterText(c, f.fileName);
  ExtWriterText(c, f.finalName);
  ExtWriterText(c, f.initName);
  c.I32(f.kind);
  c.U32(uint32_t(f.functions.size()));
  const std::vector<size_t> slots = ExtWriterSlots(c, f.functions);
  for (size_t i = 0; i < f.functions.size(); ++i) {
    // Absent functions are still counted and keep their zero slot, so slot i belongs to
    // functions[i].
    if (!f.functions[i].present) continue;
    c.SetOffset(slots[i], c, c.Size());
    ExtWriterFunction(c, f.functions[i]);
  }
}

}  // namespace

std::string DataFile_Base64(const std::string& text) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3) {
    // The uint8_t cast stops bytes from 0x80 up from sign-extending where char is signed. A short
    // last group leaves its low bits 0 and is padded: "Hi" gives 0x486900, whose first three
    // sextets are 18, 6 and 36, so the result is SGk=.
    uint32_t block = uint32_t(uint8_t(text[i])) << 16;
    if (i + 1 < text.size()) block |= uint32_t(uint8_t(text[i + 1])) << 8;
    if (i + 2 < text.size()) block |= uint32_t(uint8_t(text[i + 2]));
    out += kAlphabet[(block >> 18) & 63];
    out += kAlphabet[(block >> 12) & 63];
    out += i + 1 < text.size() ? kAlphabet[(block >> 6) & 63] : '=';
    out += i + 2 < text.size() ? kAlphabet[block & 63] : '=';
  }
  return out;
}

CChunkBuilder& DataFileWrite_EXTN(CDataFileWriter& w, const std::vector<DataFileExtPackageDesc>& packages) {
  CChunkBuilder& c = w.Chunk("EXTN");
  c.U32(uint32_t(packages.size()));
  const std::vector<size_t> slots = ExtWriterSlots(c, packages);
  for (size_t i = 0; i < packages.size(); ++i) {
    const DataFileExtPackageDesc& p = packages[i];
    if (!p.present) continue;
    c.SetOffset(slots[i], c, c.Size());
    ExtWriterText(c, p.folder);
    ExtWriterText(c, p.name);
    ExtWriterText(c, p.version);
    ExtWriterText(c, p.fourth);
    // Both list words belong to the fixed part of the package record, so they are reserved before
    // either list is appended. A list that is switched on but empty still gets an offset, to a
    // count of 0.
    const size_t fileListAt = c.U32(0);
    const size_t optionListAt = c.U32(0);
    if (p.hasFileList) {
      c.SetOffset(fileListAt, c, c.Size());
      c.U32(uint32_t(p.files.size()));
      const std::vector<size_t> fileSlots = ExtWriterSlots(c, p.files);
      for (size_t k = 0; k < p.files.size(); ++k) {
        if (!p.files[k].present) continue;
        c.SetOffset(fileSlots[k], c, c.Size());
        ExtWriterFile(c, p.files[k]);
      }
    }
    if (p.hasOptionList) {
      c.SetOffset(optionListAt, c, c.Size());
      c.U32(uint32_t(p.options.size()));
      const std::vector<size_t> optionSlots = ExtWriterSlots(c, p.options);
      for (size_t k = 0; k < p.options.size(); ++k) {
        const DataFileExtOptionDesc& o = p.options[k];
        if (!o.present) continue;
        c.SetOffset(optionSlots[k], c, c.Size());
        ExtWriterText(c, o.name);
        // An empty value encodes to an empty text, so it too ends up as offset 0.
        ExtWriterText(c, DataFile_Base64(o.value));
        c.I32(o.type);
      }
    }
  }
  return c;
}
