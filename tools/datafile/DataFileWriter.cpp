// Data-file writer: container layout, fixups and the chunk layouts.
// Invariant: Finish lays out chunk i at the offset the reader will find it
// (8 + the sizes of the chunks before it, each with its 8-byte header), so
// the fixups it resolves are the offsets the reader computes.
#include "tools/datafile/DataFileWriter.h"

#include "engine/sprite/SkeletonScramble.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/datafile/DataFileSequenceWriter.h"

namespace {

// Packs the four characters with the first in the low byte, so that Put32 stores them in reading
// order. "FORM" becomes 0x4D524F46 and lands in the file as F, O, R, M. A null tag or one of
// another length throws.
uint32_t TagOf(const char* tag) {
  if (tag == nullptr || std::strlen(tag) != 4) throw std::invalid_argument("a chunk tag has four characters");
  return uint32_t(uint8_t(tag[0])) | uint32_t(uint8_t(tag[1])) << 8 | uint32_t(uint8_t(tag[2])) << 16 |
         uint32_t(uint8_t(tag[3])) << 24;
}

// Writes byte by byte, least significant first, so the output is little-endian whatever the host
// is, and p needs no alignment. Get32 is the exact inverse.
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// ---- DataFileImage ------------------------------------------------------------------

uint32_t DataFileImage::GetU32(uint32_t at) const {
  // The sum is made in 64 bits because at + 4 would wrap for positions near the top of the 32-bit
  // range and slip past the check.
  if (uint64_t(at) + 4 > Size()) throw std::out_of_range("word outside the image");
  return Get32(bytes.data() + at);
}

void DataFileImage::PutU32(uint32_t at, uint32_t value) {
  if (uint64_t(at) + 4 > Size()) throw std::out_of_range("word outside the image");
  Put32(bytes.data() + at, value);
}

// The image keeps one spare zero byte behind its content. The new byte takes the place of that
// zero and a fresh zero is pushed after it, so bytes must not be empty when this is called. The
// size words in the form and chunk headers stay as they were.
void DataFileImage::Append(uint8_t byte) {
  bytes.back() = byte;
  bytes.push_back(0);
}

// Only shortens: a size beyond the present one is ignored. One byte more than the size is kept and
// set to zero, which restores the spare terminator that Append and Size rely on. The header words
// are not adjusted, so a cut image still declares its old lengths.
void DataFileImage::Truncate(uint32_t size) {
  if (size > Size()) return;
  bytes.resize(size_t(size) + 1);
  bytes.back() = 0;
}

// Walks the chunk headers from offset 8, just behind the form header, and returns where the data
// of the nth chunk with this tag begins, counting from 0. The result 0 means not found; it cannot
// be confused with a real position, since the first chunk's data starts at 16.
uint32_t DataFileImage::ChunkData(const char* tag, int nth) const {
  const uint32_t want = TagOf(tag);
  uint32_t at = 8;
  while (uint64_t(at) + 8 <= Size()) {
    const uint32_t t = Get32(bytes.data() + at);
    const uint32_t size = Get32(bytes.data() + at + 4);
    // The counter goes down only when the tag matches, because && skips its right side otherwise.
    // This test comes before the size check, so a chunk whose header is intact is still found when
    // its data runs past the end of the image.
    if (t == want && nth-- == 0) return at + 8;
    // Stops at a chunk that claims more data than the image holds. Apart from ending the walk,
    // this keeps the 32-bit addition below from wrapping round to an earlier position.
    if (uint64_t(at) + 8 + size > Size()) break;
    at += 8 + size;
  }
  return 0;
}

// ---- CChunkBuilder ----------------------------------------------------------------

size_t CChunkBuilder::U8(uint8_t v) {
  m_bytes.push_back(v);
  return m_bytes.size() - 1;
}

size_t CChunkBuilder::U16(uint16_t v) {
  const size_t at = m_bytes.size();
  m_bytes.push_back(uint8_t(v));
  m_bytes.push_back(uint8_t(v >> 8));
  return at;
}

// Like the other appending methods, returns the position of the value inside the chunk, which
// callers keep for a later PutU32 or SetOffset. The buffer pointer is taken after the resize,
// since growing may move the storage.
size_t CChunkBuilder::U32(uint32_t v) {
  const size_t at = m_bytes.size();
  m_bytes.resize(at + 4);
  Put32(m_bytes.data() + at, v);
  return at;
}

size_t CChunkBuilder::I32(int32_t v) { return U32(uint32_t(v)); }

size_t CChunkBuilder::U64(uint64_t v) {
  const size_t at = U32(uint32_t(v));
  U32(uint32_t(v >> 32));
  return at;
}

// Copies the bit pattern instead of converting the number, so every float, including negative zero
// and NaN payloads, goes through U32 in the same byte order as the integers.
size_t CChunkBuilder::F32(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return U32(bits);
}

size_t CChunkBuilder::Bytes(const void* data, size_t length) {
  const size_t at = m_bytes.size();
  // An empty vector may hand over a null data pointer, which memcpy must not be given even for
  // zero bytes. The returned position is still the place where the bytes would have gone.
  if (length == 0) return at;
  m_bytes.resize(at + length);
  std::memcpy(m_bytes.data() + at, data, length);
  return at;
}

size_t CChunkBuilder::Zeros(size_t length) {
  const size_t at = m_bytes.size();
  m_bytes.resize(at + length, 0);
  return at;
}

// Pads with zeros up to a multiple of alignment, measured from the start of the chunk's data and
// not from the start of the file. The alignment must not be zero, as it is used as a divisor.
void CChunkBuilder::Align(size_t alignment) {
  while (m_bytes.size() % alignment) m_bytes.push_back(0);
}

void CChunkBuilder::PutU8(size_t at, uint8_t v) {
  if (at >= m_bytes.size()) throw std::out_of_range("byte outside the chunk");
  m_bytes[at] = v;
}

void CChunkBuilder::PutU32(size_t at, uint32_t v) {
  if (at + 4 > m_bytes.size()) throw std::out_of_range("word outside the chunk");
  Put32(m_bytes.data() + at, v);
}

uint32_t CChunkBuilder::GetU32(size_t at) const {
  if (at + 4 > m_bytes.size()) throw std::out_of_range("word outside the chunk");
  return Get32(m_bytes.data() + at);
}

// Appends a placeholder word and records that it must become the file offset of target inside
// chunk. Neither the target's existence nor its range is checked here, so forward references work.
// The chunk is held by address and has to belong to the same writer, or Finish throws.
size_t CChunkBuilder::Offset(const CChunkBuilder& chunk, size_t target) {
  const size_t at = U32(0);
  m_fixups.push_back({at, &chunk, target});
  return at;
}

// Turns a word that is already written into an offset. The word itself stays unchanged until
// Finish, which overwrites it, so a later PutU32 on the same position has no effect on the file.
// When two fixups name one word, the later one wins.
void CChunkBuilder::SetOffset(size_t at, const CChunkBuilder& chunk, size_t target) {
  if (at + 4 > m_bytes.size()) throw std::out_of_range("word outside the chunk");
  m_fixups.push_back({at, &chunk, target});
}

void CChunkBuilder::SetString(size_t at, std::string_view text) {
  if (at + 4 > m_bytes.size()) throw std::out_of_range("word outside the chunk");
  // A null chunk marks a string fixup: the target is then an index into the writer's string list
  // and not a position. Finish tells the two kinds apart by this pointer alone.
  m_fixups.push_back({at, nullptr, m_writer->Intern(text)});
}

size_t CChunkBuilder::String(std::string_view text) {
  const size_t index = m_writer->Intern(text);
  const size_t at = U32(0);
  m_fixups.push_back({at, nullptr, index});
  return at;
}

// ---- CDataFileWriter ----------------------------------------------------------------

CDataFileWriter::CDataFileWriter() = default;
CDataFileWriter::~CDataFileWriter() = default;

// Chunks appear in the file in the order of these calls. Each builder is allocated on its own and
// owned by the writer, so the returned reference stays valid while more chunks are added, and
// fixups can hold its address. One tag may be used more than once.
CChunkBuilder& CDataFileWriter::Chunk(const char* tag) {
  m_chunks.emplace_back(new CChunkBuilder(this, TagOf(tag)));
  return *m_chunks.back();
}

// Reserves the place of the string table among the chunks. Its contents are built in Finish, so
// strings interned after this call are included too. Without this call the table goes last, and
// only if there are strings.
void CDataFileWriter::StringTable() {
  if (m_hasStringTable) throw std::logic_error("one string table per file");
  CChunkBuilder& c = Chunk("STRG");
  c.m_stringTable = true;
  m_hasStringTable = true;
}

// Gives equal texts the same index, so each distinct text is stored once and all words that name
// it resolve to the same offset. Indexes follow first use and never change, which is what lets
// fixups keep them.
size_t CDataFileWriter::Intern(std::string_view text) {
  const auto [entry, added] = m_stringIndex.try_emplace(std::string(text), m_strings.size());
  if (added) m_strings.emplace_back(text);
  return entry->second;
}

// Works in passes: fix the chunk order, lay out the strings, assign every chunk its position, then
// copy the data and resolve the fixups. Positions must all be known before the first fixup,
// because a chunk may refer to one behind it. The builders are not modified, so each call produces
// a fresh image.
DataFileImage CDataFileWriter::Finish(const char* formTag) const {
  // Order of the chunks, with the string table placed.
  std::vector<const CChunkBuilder*> order;
  for (const auto& c : m_chunks) order.push_back(c.get());
  CChunkBuilder implicitTable(nullptr, TagOf("STRG"));
  implicitTable.m_stringTable = true;
  if (!m_hasStringTable && !m_strings.empty()) order.push_back(&implicitTable);

  // The string table's own layout: count, offsets, then {u32 length, text, NUL}.
  std::vector<uint8_t> table;
  std::vector<uint32_t> textAt(m_strings.size());
  {
    const size_t head = 4 + 4 * m_strings.size();
    table.resize(head, 0);
    Put32(table.data(), uint32_t(m_strings.size()));
    for (size_t i = 0; i < m_strings.size(); ++i) {
      while (table.size() % 4) table.push_back(0);
      // Each length word starts on a multiple of four within the table. With the single string
      // "abc" the head takes 8 bytes, the length sits at 8, the text at 12 to 14 and the NUL at
      // 15, so textAt is 12: references point at the text, not at its length.
      const size_t at = table.size();
      table.resize(at + 4 + m_strings[i].size() + 1, 0);
      Put32(table.data() + at, uint32_t(m_strings[i].size()));
      std::memcpy(table.data() + at + 4, m_strings[i].data(), m_strings[i].size());
      textAt[i] = uint32_t(at + 4);  // relative to the table's data for now
    }
  }

  std::vector<uint32_t> dataAt(order.size());
  uint64_t position = 8;
  uint32_t tableAt = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // The data begins 8 bytes after the chunk's header. If the first chunk holds 12 bytes, its
    // data is at 16, position moves on to 28, and the second chunk's data is at 36.
    dataAt[i] = uint32_t(position + 8);
    const size_t size = order[i]->m_stringTable ? table.size() : order[i]->Size();
    if (order[i]->m_stringTable) tableAt = dataAt[i];
    position += 8 + size;
    // Position is kept in 64 bits so that this check sees the true total before offsets and sizes
    // are narrowed to the 32-bit words of the format.
    if (position > UINT32_MAX) throw std::length_error("the data file exceeds 4 GiB");
  }

  DataFileImage image;
  // The extra byte is the zero terminator that DataFileImage keeps after its content. It is not
  // counted in the form's size word, which covers everything behind the 8-byte form header.
  image.bytes.assign(size_t(position) + 1, 0);
  uint8_t* out = image.bytes.data();
  const uint32_t form = TagOf(formTag);
  Put32(out, form);
  Put32(out + 4, uint32_t(position - 8));
  // Turns the table-relative positions into file offsets and stores them in the table's head. This
  // has to wait until tableAt is known and must happen before the table is copied into the image.
  for (size_t i = 0; i < m_strings.size(); ++i) {
    textAt[i] += tableAt;
    Put32(table.data() + 4 + 4 * i, textAt[i]);
  }
  auto indexOf = [&](const CChunkBuilder* c) -> size_t {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == c) return i;
    throw std::logic_error("a reference to a chunk of another writer");
  };
  for (size_t i = 0; i < order.size(); ++i) {
    const CChunkBuilder& c = *order[i];
    const std::vector<uint8_t>& data = c.m_stringTable ? table : c.m_bytes;
    uint8_t* header = out + dataAt[i] - 8;
    Put32(header, c.m_tag);
    Put32(header + 4, uint32_t(data.size()));
    if (!data.empty()) std::memcpy(out + dataAt[i], data.data(), data.size());
    // Fixups run after the chunk's bytes are copied, since they replace placeholders in the
    // output. A chunk reference becomes that chunk's data position plus the target; a string
    // reference becomes the offset of its text.
    for (const CChunkBuilder::Fixup& f : c.m_fixups) {
      const uint32_t value = f.chunk ? uint32_t(dataAt[indexOf(f.chunk)] + f.target) : textAt[f.target];
      Put32(out + dataAt[i] + f.at, value);
    }
  }
  return image;
}

// ---- chunk layouts -----------------------------------------------------------------

CChunkBuilder& DataFileWrite_GEN8(CDataFileWriter& w, const DataFileHeaderDesc& h, const char* tag) {
  CChunkBuilder& c = w.Chunk(tag);
  const int v = h.version;
  // The position of the room count, which is also the size of the fixed header before it. Later
  // versions have longer headers: version 13 puts the count at 124 and the first room at 128,
  // while version 14 and above put the count at 128.
  uint32_t orderAt = 128;
  if (v < 8)
    orderAt = 44;
  else if (v <= 9)
    orderAt = 100;
  else if (v == 10)
    orderAt = 104;
  else if (v == 11)
    orderAt = 112;
  else if (v == 12)
    orderAt = 120;
  else if (v == 13)
    orderAt = 124;
  // The whole header is zeroed first and then filled by position, so fields that are not set below
  // read as zero. PutU32 and SetString throw outside this area, which is why the version tests
  // must match the header sizes chosen above.
  c.Zeros(orderAt);
  c.PutU8(0, h.debuggerFlags);
  c.PutU8(1, h.version);
  c.SetString(4, h.fileName);
  // An empty configuration name leaves the word at zero, whereas the file name and game name get a
  // string reference even when they are empty.
  if (!h.configName.empty()) c.SetString(8, h.configName);
  c.PutU32(12, h.lastInstanceId);
  c.PutU32(16, h.lastTileId);
  for (int i = 0; i < 5; ++i) c.PutU32(20 + 4 * size_t(i), h.gameId[i]);
  c.SetString(40, h.gameName);
  // These words end at byte 72 and would not fit the 44-byte header of versions below 8. In the
  // same way the feature mask ends at 120, the header size of version 12.
  if (v >= 8) {
    c.PutU32(60, h.windowWidth);
    c.PutU32(64, h.windowHeight);
    c.PutU32(68, h.windowFlags);
  }
  if (v >= 12) {
    c.PutU32(112, uint32_t(h.featureMask));
    c.PutU32(116, uint32_t(h.featureMask >> 32));
  }
  c.U32(uint32_t(h.roomOrder.size()));
  for (int32_t room : h.roomOrder) c.I32(room);
  if (v >= 14) {
    c.Zeros(40);
    c.F32(h.frameRate);
  }
  return c;
}

// The fields are appended in sequence, so the filler runs are what hold the later fields in place:
// the colour lands at 20 and the constant count at 60. Changing the width of one field shifts
// everything behind it.
CChunkBuilder& DataFileWrite_OPTN(CDataFileWriter& w, const DataFileOptionsDesc& o) {
  CChunkBuilder& c = w.Chunk("OPTN");
  c.I32(o.marker);
  c.U32(o.version);
  c.U64(o.flags);         // bytes 8..15
  c.Zeros(4);             // bytes 16..19, not read
  c.U32(o.windowColour);  // 20
  c.Zeros(36);            // 24..59, not read
  c.U32(uint32_t(o.constants.size()));
  for (const auto& k : o.constants) {
    c.String(k.first);
    c.String(k.second);
  }
  return c;
}

CChunkBuilder& DataFileWrite_LANG(CDataFileWriter& w, const std::vector<std::string>& keys,
                                  const std::vector<DataFileLanguageDesc>& languages) {
  CChunkBuilder& c = w.Chunk("LANG");
  c.U32(0);
  c.U32(uint32_t(languages.size()));
  c.U32(uint32_t(keys.size()));
  for (const std::string& k : keys) c.String(k);
  for (const DataFileLanguageDesc& l : languages) {
    // The texts carry no count of their own; the single key count in the head applies to every
    // language. One text too many or too few would shift all the languages that follow, so the
    // mismatch is refused.
    if (l.texts.size() != keys.size()) throw std::invalid_argument("a language needs one text per key");
    c.String(l.name);
    c.String(l.region);
    for (const std::string& t : l.texts) c.String(t);
  }
  return c;
}

CChunkBuilder& DataFileWrite_FEAT(CDataFileWriter& w, const std::vector<std::string>& features) {
  CChunkBuilder& c = w.Chunk("FEAT");
  c.U32(uint32_t(features.size()));
  for (const std::string& f : features) c.String(f);
  return c;
}

CChunkBuilder& DataFileWrite_CodeList(CDataFileWriter& w, const char* tag, const std::vector<int32_t>& codes) {
  CChunkBuilder& c = w.Chunk(tag);
  c.U32(uint32_t(codes.size()));
  for (int32_t code : codes) c.I32(code);
  return c;
}

CChunkBuilder& DataFileWrite_SCPT(CDataFileWriter& w, const std::vector<DataFileScriptDesc>& scripts) {
  CChunkBuilder& c = w.Chunk("SCPT");
  c.U32(uint32_t(scripts.size()));
  std::vector<size_t> slots;
  // The slot table is written in full before the first record, so that entry i always sits at 4 +
  // 4 * i. Each slot is filled once its record's position is known, and a script without a name
  // keeps the offset 0. The other list chunks use the same scheme.
  for (size_t i = 0; i < scripts.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (scripts[i].name.empty()) continue;
    const size_t record = c.String(scripts[i].name);
    c.U32(scripts[i].codeWord);
    c.SetOffset(slots[i], c, record);
  }
  return c;
}

// Writes the code entries and reports where each bytecode block begins in the chunk, which callers
// need to describe the occurrences for VARI and FUNC. Below version 15 the bytecode follows its
// entry directly; from 15 on all entries come first and the blocks are collected behind them. In
// the newer layout an empty block keeps the position 0.
DataFileCodeLayout DataFileWrite_CODE(CDataFileWriter& w, int version, const std::vector<DataFileCodeDesc>& code) {
  CChunkBuilder& c = w.Chunk("CODE");
  DataFileCodeLayout layout;
  layout.chunk = &c;
  layout.bytecodeAt.resize(code.size());
  c.U32(uint32_t(code.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < code.size(); ++i) slots.push_back(c.U32(0));
  if (version < 15) {
    for (size_t i = 0; i < code.size(); ++i) {
      const size_t entry = c.String(code[i].name);
      c.U32(uint32_t(code[i].bytecode.size()));
      layout.bytecodeAt[i] = c.Bytes(code[i].bytecode.data(), code[i].bytecode.size());
      c.SetOffset(slots[i], c, entry);
    }
    return layout;
  }
  std::vector<size_t> entries(code.size());
  for (size_t i = 0; i < code.size(); ++i) {
    entries[i] = c.String(code[i].name);
    c.U32(uint32_t(code[i].bytecode.size()));
    c.U16(code[i].locals);
    c.U16(code[i].arguments);
    c.I32(0);  // bytecode offset, below
    c.U32(0);
    c.SetOffset(slots[i], c, entries[i]);
  }
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i].bytecode.empty()) continue;
    c.Align(4);
    const size_t at = c.Bytes(code[i].bytecode.data(), code[i].bytecode.size());
    layout.bytecodeAt[i] = at;
    // The word at entry + 12 holds a signed distance from itself to the bytecode, not a file
    // offset, so it needs no fixup. With one entry, the entry starts at 8, its offset word is at
    // 20 and the code at 28, giving 8.
    c.PutU32(entries[i] + 12, uint32_t(int32_t(int64_t(at) - int64_t(entries[i] + 12))));
  }
  return layout;
}

namespace {

// Writes an occurrence chain: each site's operand word (at site + 4) gets the
// distance to the next site, merged under `keepMask`; returns nothing, the
// first site is referenced by the caller.
void WriteChain(const std::vector<DataFileCodeSite>& sites, uint32_t keepMask) {
  for (size_t i = 0; i < sites.size(); ++i) {
    CChunkBuilder* chunk = sites[i].chunk;
    // The links are plain differences of positions within a chunk, so they mean nothing across
    // chunks. Comparing with the first site also lets the caller use that site's chunk for the
    // starting reference.
    if (chunk == nullptr || chunk != sites[0].chunk)
      throw std::invalid_argument("the occurrences of one name lie in one chunk");
    int64_t distance = 0;
    if (i + 1 < sites.size()) distance = int64_t(sites[i + 1].at) - int64_t(sites[i].at);
    const size_t operand = sites[i].at + 4;
    const uint32_t old = chunk->GetU32(operand);
    chunk->PutU32(operand, (old & keepMask) | (uint32_t(distance) & ~keepMask));
  }
}

}  // namespace

CChunkBuilder& DataFileWrite_VARI(CDataFileWriter& w, int version, const DataFileVariablesDesc& v) {
  CChunkBuilder& c = w.Chunk("VARI");
  DataFileFill_VARI(c, version, v);
  return c;
}

// Kept apart from creating the chunk, so a caller can fix the chunk's place in the file first and
// fill it when the code positions are known. No variable count is written. A record takes 20 bytes
// from version 15 on and 12 bytes before.
void DataFileFill_VARI(CChunkBuilder& c, int version, const DataFileVariablesDesc& v) {
  if (version >= 15) {
    c.U32(v.globalCount);
    c.U32(v.slotHint);
    c.U32(v.localCount);
  }
  for (const DataFileVariableDesc& d : v.variables) {
    c.String(d.name);
    if (version >= 15) {
      c.I32(d.instanceType);
      c.I32(d.variableId);
    }
    c.U32(uint32_t(d.occurrences.size()));
    if (d.occurrences.empty()) {
      c.U32(0);
    } else {
      // The top bits of the operand word are carried over from the bytecode: four of them from
      // version 15 on, three before. That leaves 28 or 29 bits for the distance.
      WriteChain(d.occurrences, version >= 15 ? 0xF0000000u : 0xE0000000u);
      c.Offset(*d.occurrences[0].chunk, d.occurrences[0].at);
    }
  }
}

CChunkBuilder& DataFileWrite_FUNC(CDataFileWriter& w, int version, const std::vector<DataFileFunctionDesc>& f) {
  CChunkBuilder& c = w.Chunk("FUNC");
  if (version >= 15) c.U32(uint32_t(f.size()));
  for (const DataFileFunctionDesc& d : f) {
    c.String(d.name);
    c.U32(uint32_t(d.occurrences.size()));
    if (d.occurrences.empty()) {
      c.U32(0);
      continue;
    }
    // Nothing of the old operand is kept here, unlike for variables, so the whole word becomes the
    // distance.
    WriteChain(d.occurrences, 0);
    // The new layout names the operand word, the old one the instruction.
    c.Offset(*d.occurrences[0].chunk, d.occurrences[0].at + (version >= 15 ? 4 : 0));
  }
  return c;
}

// Writes all page records first and the image data behind them, so the records stay together at 28
// bytes each. The positions of the data words are remembered and patched in the second loop.
CChunkBuilder& DataFileWrite_TXTR(CDataFileWriter& w, const std::vector<DataFileTexturePageDesc>& pages) {
  CChunkBuilder& c = w.Chunk("TXTR");
  c.U32(uint32_t(pages.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < pages.size(); ++i) slots.push_back(c.U32(0));
  std::vector<size_t> dataFields;
  for (size_t i = 0; i < pages.size(); ++i) {
    const DataFileTexturePageDesc& p = pages[i];
    const size_t record = c.U32(p.flags);
    c.U32(p.scale);
    c.U32(uint32_t(p.image.size()));
    // The sizes are cut to 16 bits but stored in full words, so the upper half of each word is
    // zero.
    c.U32(uint16_t(p.width));
    c.U32(uint16_t(p.height));
    c.U32(p.extra);
    dataFields.push_back(c.U32(0));
    c.SetOffset(slots[i], c, record);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    // dataFields has an entry for each page, with or without an image, so both loops can share the
    // index i. A page without image data keeps the offset 0 beside its length 0.
    if (pages[i].image.empty()) continue;
    c.Align(4);
    const size_t at = c.Bytes(pages[i].image.data(), pages[i].image.size());
    c.SetOffset(dataFields[i], c, at);
  }
  return c;
}

CChunkBuilder& DataFileWrite_TPAG(CDataFileWriter& w, const std::vector<int16_t>& pageOfEntry) {
  std::vector<DataFileTexturePageEntryDesc> entries(pageOfEntry.size());
  for (size_t i = 0; i < pageOfEntry.size(); ++i) entries[i].page = pageOfEntry[i];
  return *DataFileWrite_TPAGEntries(w, entries).chunk;
}

// Besides the chunk, returns the position of each record so that sprites, tilesets and embedded
// images can refer to entries by index. This chunk therefore has to be written before those that
// use the layout.
DataFileTexturePageLayout DataFileWrite_TPAGEntries(CDataFileWriter& w,
                                                    const std::vector<DataFileTexturePageEntryDesc>& entries) {
  CChunkBuilder& c = w.Chunk("TPAG");
  DataFileTexturePageLayout layout;
  layout.chunk = &c;
  c.U32(uint32_t(entries.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < entries.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < entries.size(); ++i) {
    const DataFileTexturePageEntryDesc& e = entries[i];
    const size_t record = c.Size();
    for (int16_t v : {e.x, e.y, e.width, e.height, e.xOffset, e.yOffset, e.targetWidth, e.targetHeight, e.frameWidth,
                      e.frameHeight, e.page})
      c.U16(uint16_t(v));
    // Eleven 16-bit values make 22 bytes, so two bytes of padding follow. A single entry starts at
    // 8, ends at 30 and is padded to 32.
    c.Align(4);
    // The position is recorded even for an entry that is not present, which keeps records parallel
    // to the given list. Such an entry still has its bytes in the chunk, but its slot stays 0.
    layout.records.push_back(record);
    if (e.present) c.SetOffset(slots[i], c, record);
  }
  return layout;
}

CChunkBuilder& DataFileWrite_EMBI(CDataFileWriter& w, const std::vector<DataFileEmbeddedImageDesc>& images,
                                  const DataFileTexturePageLayout& pages, uint32_t version) {
  CChunkBuilder& c = w.Chunk("EMBI");
  c.U32(version);
  c.U32(uint32_t(images.size()));
  for (const DataFileEmbeddedImageDesc& image : images) {
    c.String(image.name);
    // An index outside the page list, such as -1, produces a null reference instead of an error.
    // Tilesets and sprites treat their entries the same way.
    if (image.entry >= 0 && size_t(image.entry) < pages.records.size() && pages.chunk != nullptr) {
      c.Offset(*pages.chunk, pages.records[size_t(image.entry)]);
    } else {
      c.Null();
    }
  }
  return c;
}

CChunkBuilder& DataFileWrite_TGIN(CDataFileWriter& w, const std::vector<DataFileTextureGroupDesc>& groups,
                                  int32_t version) {
  CChunkBuilder& c = w.Chunk("TGIN");
  c.I32(version);
  c.U32(uint32_t(groups.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < groups.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < groups.size(); ++i) {
    const DataFileTextureGroupDesc& g = groups[i];
    c.SetOffset(slots[i], c, c.Size());
    c.String(g.name);
    c.String(g.directory);
    c.String(g.extension);
    c.I32(g.loadType);
    size_t lists[4];
    // Four offset words are reserved together before the first list, so the record's head has a
    // fixed size. Each list then starts with its own count, so an empty one still gets a valid
    // offset and a single zero word.
    for (size_t& at : lists) at = c.U32(0);
    const std::vector<int32_t>* values[4] = {&g.textures, &g.sprites, &g.fonts, &g.tilesets};
    for (int k = 0; k < 4; ++k) {
      c.SetOffset(lists[k], c, c.Size());
      c.I32(int32_t(values[k]->size()));
      for (int32_t v : *values[k]) c.I32(v);
    }
  }
  return c;
}

CChunkBuilder& DataFileWrite_BGND(CDataFileWriter& w, const std::vector<DataFileTilesetDesc>& backgrounds,
                                  const DataFileTexturePageLayout& pages) {
  CChunkBuilder& c = w.Chunk("BGND");
  c.U32(uint32_t(backgrounds.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < backgrounds.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    const DataFileTilesetDesc& b = backgrounds[i];
    if (!b.present) continue;
    // The name word is the first field of the record, so its position doubles as the record's
    // start for the slot, whether a string or a null is written.
    const size_t record = b.name.empty() ? c.Null() : c.String(b.name);
    c.SetOffset(slots[i], c, record);
    c.U32(b.transparent ? 1 : 0);
    c.U32(b.smooth ? 1 : 0);
    c.U32(b.preload ? 1 : 0);
    if (b.entry >= 0 && size_t(b.entry) < pages.records.size() && pages.chunk != nullptr) {
      c.Offset(*pages.chunk, pages.records[size_t(b.entry)]);
    } else {
      c.Null();
    }
    c.I32(b.dataVersion);
    // Records of data version 1 or lower end right here, without the tile fields.
    if (b.dataVersion <= 1) continue;
    for (int32_t v : {b.tileWidth, b.tileHeight, b.separatorX, b.separatorY, b.tileColumns, b.framesPerTile,
                      b.tileCount, b.reserved})
      c.I32(v);
    c.U64(uint64_t(b.frameLength));
    // The frames follow without a count of their own. The tile count and frames per tile above are
    // written as given and are not compared with the length of this list.
    for (int32_t f : b.frames) c.I32(f);
  }
  return c;
}

CChunkBuilder& DataFileWrite_WordList(CDataFileWriter& w, const char* tag, const std::vector<uint32_t>& words) {
  CChunkBuilder& c = w.Chunk(tag);
  c.U32(uint32_t(words.size()));
  for (uint32_t word : words) c.U32(word);
  return c;
}

CChunkBuilder& DataFileWrite_OBJT(CDataFileWriter& w, int version, const std::vector<DataFileObjectDesc>& objects) {
  CChunkBuilder& c = w.Chunk("OBJT");
  c.U32(uint32_t(objects.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < objects.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < objects.size(); ++i) {
    const DataFileObjectDesc& o = objects[i];
    if (!o.present) continue;
    const size_t record = o.name.empty() ? c.Null() : c.String(o.name);
    c.SetOffset(slots[i], c, record);
    c.I32(o.sprite);
    c.U32(o.visible ? 1 : 0);
    c.U32(o.managed ? 1 : 0);
    c.U32(o.solid ? 1 : 0);
    c.I32(o.depth);
    c.U32(o.persistent ? 1 : 0);
    c.I32(o.parent);
    c.I32(o.mask);
    if (version >= 6) {
      c.U32(o.usesPhysics ? 1 : 0);
      c.U32(o.isSensor ? 1 : 0);
      c.I32(o.shape);
      c.F32(o.density);
      c.F32(o.restitution);
      c.I32(o.group);
      c.F32(o.linearDamping);
      c.F32(o.angularDamping);
      // The number of vertices comes before the version 9 fields, but the points themselves come
      // after them. From version 9 on, three words therefore stand between the count and the first
      // pair.
      c.I32(int32_t(o.vertices.size()));
      if (version >= 9) {
        c.F32(o.friction);
        c.U32(o.awake ? 1 : 0);
        c.U32(o.kinematic ? 1 : 0);
      }
      for (const auto& [x, y] : o.vertices) {
        c.F32(x);
        c.F32(y);
      }
    }
    // Event table: one list per type up to the highest type used.
    int32_t types = 0;
    // The table is indexed by event type, so it must reach the highest type in use, and unused
    // types below it get a list with count 0. Events of types 0 and 3 give four lists, of which 1
    // and 2 are empty. An object without events writes only the zero count.
    for (const DataFileObjectEventDesc& e : o.events) types = std::max(types, e.type + 1);
    c.U32(uint32_t(types));
    std::vector<size_t> lists;
    for (int32_t t = 0; t < types; ++t) lists.push_back(c.U32(0));
    for (int32_t t = 0; t < types; ++t) {
      std::vector<const DataFileObjectEventDesc*> ofType;
      for (const DataFileObjectEventDesc& e : o.events) {
        if (e.type == t) ofType.push_back(&e);
      }
      const size_t list = c.U32(uint32_t(ofType.size()));
      c.SetOffset(lists[size_t(t)], c, list);
      std::vector<size_t> entries;
      for (size_t k = 0; k < ofType.size(); ++k) entries.push_back(c.U32(0));
      for (size_t k = 0; k < ofType.size(); ++k) {
        const size_t entry = c.I32(ofType[k]->number);
        c.SetOffset(entries[k], c, entry);
        // This word is the number of actions, which is one or none. Without an action the offset
        // after it stays 0 and nothing more is written for the event.
        c.U32(ofType[k]->noAction ? 0 : 1);
        const size_t actionSlot = c.U32(0);
        if (!ofType[k]->noAction) {
          // The action record is 32 zero bytes followed by the code index, so the index sits at
          // action + 32. Timeline moments use the same record.
          const size_t action = c.Zeros(32);
          c.I32(ofType[k]->codeIndex);
          c.SetOffset(actionSlot, c, action);
        }
      }
    }
  }
  return c;
}

CChunkBuilder& DataFileWrite_SHDR(CDataFileWriter& w, const std::vector<DataFileShaderDesc>& shaders) {
  CChunkBuilder& c = w.Chunk("SHDR");
  c.U32(uint32_t(shaders.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < shaders.size(); ++i) slots.push_back(c.U32(0));
  // Remembers an offset word whose binary data is still to be written. It points at the caller's
  // vector, which must stay in place until the last loop has copied it.
  struct Pending {
    size_t at;
    const std::vector<uint8_t>* blob;
  };
  std::vector<Pending> blobs;
  for (size_t i = 0; i < shaders.size(); ++i) {
    const DataFileShaderDesc& s = shaders[i];
    if (!s.present) continue;
    c.SetOffset(slots[i], c, c.Size());
    c.String(s.name);
    // The top bit of the type word announces the extended tail behind the attributes, so the flag
    // and the tail must be written together. The type itself has to leave that bit free.
    c.U32(s.type | (s.extended ? 0x80000000u : 0u));
    for (int k = 0; k < 6; ++k) c.U32(0);
    blobs.push_back({c.U32(0), &s.vertex});
    blobs.push_back({c.U32(0), &s.pixel});
    c.U32(uint32_t(s.attributes.size()));
    for (const std::string& a : s.attributes) c.String(a);
    if (s.extended) {
      c.I32(s.version);
      if (s.version > 0) {
        for (const std::vector<uint8_t>& extra : s.extra) {
          // The extra blobs have their length directly after the offset word, while the vertex and
          // pixel blobs above are written as offsets alone. An empty blob keeps offset 0.
          blobs.push_back({c.U32(0), &extra});
          c.U32(uint32_t(extra.size()));
        }
      }
    }
  }
  for (const Pending& p : blobs) {
    if (p.blob->empty()) continue;
    c.Align(4);
    c.SetOffset(p.at, c, c.Size());
    c.Bytes(p.blob->data(), p.blob->size());
  }
  return c;
}

namespace {

void WriteSpriteEntries(CChunkBuilder& c, const std::vector<int32_t>& entries,
                        const DataFileTexturePageLayout& pages) {
  c.U32(uint32_t(entries.size()));
  for (int32_t e : entries) {
    if (e >= 0 && size_t(e) < pages.records.size() && pages.chunk != nullptr) {
      c.Offset(*pages.chunk, pages.records[size_t(e)]);
    } else {
      c.Null();
    }
  }
}

}  // namespace

// A sprite record has a common head, a body chosen by its kind, and optional sequence and
// nine-slice parts behind the body. Those parts are reached through offsets reserved in the head,
// since the length of the body varies.
CChunkBuilder& DataFileWrite_SPRT(CDataFileWriter& w, const std::vector<DataFileSpriteDesc>& sprites,
                                  const DataFileTexturePageLayout& pages) {
  CChunkBuilder& c = w.Chunk("SPRT");
  c.U32(uint32_t(sprites.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < sprites.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < sprites.size(); ++i) {
    const DataFileSpriteDesc& s = sprites[i];
    if (!s.present) continue;
    const size_t record = c.Size();
    c.SetOffset(slots[i], c, record);
    if (s.name.empty()) {
      c.Null();
    } else {
      c.String(s.name);
    }
    for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop, int32_t(s.transparent),
                      int32_t(s.smooth), int32_t(s.preload), s.bboxMode, s.collisionKind, s.xOrigin, s.yOrigin}) {
      c.I32(v);
    }
    // Zero means that the layout has no such word. It is never a real position here, because the
    // chunk's own count occupies position 0.
    size_t sequenceAt = 0, nineAt = 0;
    if (s.layoutVersion <= 0) {
      if (s.zeroFrameWord) c.U32(0);
    } else {
      // The -1 stands where a plain record has its entry count or its zero word, so a reader can
      // tell the two layouts apart by this word.
      c.I32(-1);
      c.I32(s.layoutVersion);
      c.I32(s.kind);
      c.F32(s.playbackSpeed);
      c.I32(s.speedType);
      if (s.layoutVersion >= 2) sequenceAt = c.U32(0);
      if (s.layoutVersion >= 3) nineAt = c.U32(0);
    }
    const int32_t kind = s.layoutVersion <= 0 ? 0 : s.kind;
    if (kind == 0) {
      WriteSpriteEntries(c, s.entries, pages);
      // A maskCount of zero or more replaces the true number, so a test can declare a count that
      // disagrees with the data. The masks follow back to back with no lengths of their own.
      c.I32(s.maskCount >= 0 ? s.maskCount : int32_t(s.masks.size()));
      for (const std::vector<uint8_t>& m : s.masks) c.Bytes(m.data(), m.size());
    } else if (kind == 1 || kind == 3) {
      c.I32(s.vectorVersion);
      // The entry list exists only from vector version 8 for kind 1 and from version 1 for kind 3.
      // The payload bytes then follow unchanged and without a length.
      if (s.vectorVersion >= (kind == 1 ? 8 : 1)) WriteSpriteEntries(c, s.entries, pages);
      c.Bytes(s.vectorData.data(), s.vectorData.size());
    } else if (kind == 2) {
      WriteSpriteEntries(c, s.entries, pages);
      c.I32(s.skeletonVersion);
      c.U32(0);
      c.U32(uint32_t(s.json.size()));
      c.U32(uint32_t(s.atlas.size()));
      c.U32(uint32_t(s.pages.size()));
      // The texts are stored scrambled, each from the seed.
      for (const std::string* text : {&s.json, &s.atlas}) {
        // Scrambling works in place, so it is done on a copy and the description keeps its
        // readable text. The length does not change, which is why the sizes could be written
        // beforehand.
        std::string stored = *text;
        SkeletonText_Scramble(reinterpret_cast<uint8_t*>(stored.data()), stored.size());
        c.Bytes(stored.data(), stored.size());
      }
      for (const auto& [pw, ph] : s.pages) {
        c.I32(pw);
        c.I32(ph);
        c.U32(0);
      }
    }
    // Masks, vector payloads and texts can end on any byte, so the parts behind them, and the next
    // sprite's record, are brought back to a multiple of four.
    c.Align(4);
    if (sequenceAt != 0 && s.sequenceRecord) {
      c.SetOffset(sequenceAt, c, c.Size());
      // The offset refers to this zero word, with the sequence right behind it. A structured
      // sequence record takes precedence over the raw bytes when both are given.
      c.U32(0);
      DataFileWrite_SequenceRecord(c, *s.sequenceRecord);
      c.Align(4);
    } else if (sequenceAt != 0 && !s.sequence.empty()) {
      c.SetOffset(sequenceAt, c, c.Size());
      c.U32(0);
      c.Bytes(s.sequence.data(), s.sequence.size());
      c.Align(4);
    }
    if (nineAt != 0 && s.nineSlice) {
      c.SetOffset(nineAt, c, c.Size());
      for (int32_t v : s.nineSliceWords) c.I32(v);
    }
  }
  return c;
}

// Each point is stored inline as three floats, 12 bytes in all, so the record needs no offsets
// beyond its name. A path that is not present keeps slot 0 and its index.
CChunkBuilder& DataFileWrite_PATH(CDataFileWriter& w, const std::vector<DataFilePathDesc>& paths) {
  CChunkBuilder& c = w.Chunk("PATH");
  c.U32(uint32_t(paths.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < paths.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < paths.size(); ++i) {
    const DataFilePathDesc& p = paths[i];
    if (!p.present) continue;
    const size_t record = p.name.empty() ? c.Null() : c.String(p.name);
    c.SetOffset(slots[i], c, record);
    c.I32(p.kind);
    c.U32(p.closed ? 1 : 0);
    c.I32(p.precision);
    c.U32(uint32_t(p.points.size()));
    for (const DataFilePathDesc::Point& point : p.points) {
      c.F32(point.x);
      c.F32(point.y);
      c.F32(point.speed);
    }
  }
  return c;
}

CChunkBuilder& DataFileWrite_TMLN(CDataFileWriter& w, const std::vector<DataFileTimelineDesc>& timelines) {
  CChunkBuilder& c = w.Chunk("TMLN");
  c.U32(uint32_t(timelines.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < timelines.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < timelines.size(); ++i) {
    const DataFileTimelineDesc& t = timelines[i];
    if (!t.present) continue;
    const size_t record = t.name.empty() ? c.Null() : c.String(t.name);
    c.SetOffset(slots[i], c, record);
    c.I32(int32_t(t.moments.size()));
    std::vector<size_t> lists;
    // All step and offset pairs come first, so they form one array of 8-byte elements; the action
    // lists follow in the second loop. The offsets are patched there because the lists' positions
    // are not known yet.
    for (const DataFileTimelineDesc::Moment& m : t.moments) {
      c.I32(m.step);
      lists.push_back(c.U32(0));
    }
    for (size_t k = 0; k < t.moments.size(); ++k) {
      const DataFileTimelineDesc::Moment& m = t.moments[k];
      // A moment without an action still has a list, with count 0 and an action offset of 0, so
      // its entry in the array above is never null.
      const size_t list = c.U32(m.noAction ? 0 : 1);
      c.SetOffset(lists[k], c, list);
      const size_t actionSlot = c.U32(0);
      if (!m.noAction) {
        const size_t action = c.Zeros(32);
        c.I32(m.codeIndex);
        c.SetOffset(actionSlot, c, action);
      }
    }
  }
  return c;
}

CChunkBuilder& DataFileWrite_TAGS(CDataFileWriter& w, uint32_t version, const std::vector<std::string>& tags,
                                  const std::vector<DataFileTaggedAssetDesc>& assets) {
  CChunkBuilder& c = w.Chunk("TAGS");
  c.U32(version);
  c.U32(uint32_t(tags.size()));
  for (const std::string& t : tags) c.String(t);
  c.U32(uint32_t(assets.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < assets.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < assets.size(); ++i) {
    const size_t record = c.I32(assets[i].key);
    c.SetOffset(slots[i], c, record);
    c.I32(int32_t(assets[i].tags.size()));
    // Tags are given as indexes into the tag list but stored as string references, and each index
    // must lie within that list. Because equal texts are interned once, the word matches the one
    // written for the tag at the head of the chunk.
    for (int32_t t : assets[i].tags) c.String(tags[size_t(t)]);
  }
  return c;
}

// Writes the channels without a count, so that a caller can embed them after a count of its own,
// as the curve chunk does. Each point takes six floats, 24 bytes.
void DataFileWrite_CurveChannels(CChunkBuilder& c, const std::vector<DataFileCurveChannelDesc>& channels) {
  for (const DataFileCurveChannelDesc& ch : channels) {
    if (ch.name.empty()) {
      c.Null();
    } else {
      c.String(ch.name);
    }
    c.I32(ch.type);
    c.I32(ch.iterations);
    c.U32(uint32_t(ch.points.size()));
    for (const DataFileCurvePointDesc& p : ch.points) {
      for (float f : {p.posx, p.value, p.inHandleX, p.inHandleY, p.outHandleX, p.outHandleY}) c.F32(f);
    }
  }
}

CChunkBuilder& DataFileWrite_ACRV(CDataFileWriter& w, const std::vector<DataFileCurveDesc>& curves) {
  CChunkBuilder& c = w.Chunk("ACRV");
  c.U32(1);  // not read
  c.U32(uint32_t(curves.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < curves.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < curves.size(); ++i) {
    const DataFileCurveDesc& curve = curves[i];
    if (!curve.present) continue;
    c.SetOffset(slots[i], c, c.Size());
    if (curve.name.empty()) {
      c.Null();
    } else {
      c.String(curve.name);
    }
    c.U32(0);  // not read
    c.U32(uint32_t(curve.channels.size()));
    DataFileWrite_CurveChannels(c, curve.channels);
  }
  return c;
}

// ---- sounds ----------------------------------------------------------------------

CChunkBuilder& DataFileWrite_SOND(CDataFileWriter& w, const std::vector<DataFileSoundDesc>& sounds) {
  CChunkBuilder& c = w.Chunk("SOND");
  c.U32(uint32_t(sounds.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < sounds.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < sounds.size(); ++i) {
    const DataFileSoundDesc& s = sounds[i];
    if (!s.present) continue;
    // The name always becomes a string reference, even when empty, while an empty file name is
    // written as null.
    const size_t record = c.String(s.name);
    c.SetOffset(slots[i], c, record);
    c.U32(s.kind);
    c.U32(0);
    if (s.fileName.empty()) {
      c.Null();
    } else {
      c.String(s.fileName);
    }
    c.U32(0);
    c.F32(s.volume);
    c.U32(0);
    c.I32(s.group);
    c.I32(s.audioIndex);
    c.F32(s.duration);
  }
  return c;
}

// ---- particle emitters and particle systems -------------------------------------------

CChunkBuilder& DataFileWrite_PSEM(CDataFileWriter& w, const std::vector<DataFileParticleEmitterDesc>& emitters) {
  CChunkBuilder& c = w.Chunk("PSEM");
  c.U32(1);  // not read
  c.U32(uint32_t(emitters.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < emitters.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < emitters.size(); ++i) {
    const DataFileParticleEmitterDesc& e = emitters[i];
    if (!e.present) continue;
    c.SetOffset(slots[i], c, c.Size());
    if (e.name.empty()) {
      c.Null();
    } else {
      c.String(e.name);
    }
    c.U32(e.enabled ? 1 : 0);
    c.I32(e.mode);
    c.F32(e.number);
    c.U32(e.relative ? 1 : 0);
    c.F32(e.delay[0]);
    c.F32(e.delay[1]);
    c.I32(e.delayUnit);
    c.F32(e.interval[0]);
    c.F32(e.interval[1]);
    c.I32(e.intervalUnit);
    c.I32(e.distribution);
    c.I32(e.shape);
    c.F32(e.centre[0]);
    c.F32(e.centre[1]);
    c.F32(e.size[0]);
    c.F32(e.size[1]);
    c.U32(0);  // not read
    c.I32(e.sprite);
    c.I32(e.particleShape);
    c.F32(e.frame);
    c.U32(e.animate ? 1 : 0);
    c.U32(e.stretch ? 1 : 0);
    c.U32(e.randomFrame ? 1 : 0);
    for (uint32_t colour : e.colours) c.U32(colour);
    c.U32(e.additive ? 1 : 0);
    c.F32(e.life[0]);
    c.F32(e.life[1]);
    c.F32(e.scale[0]);
    c.F32(e.scale[1]);
    c.F32(e.sizeX[0]);
    c.F32(e.sizeX[1]);
    c.F32(e.sizeY[0]);
    c.F32(e.sizeY[1]);
    c.F32(e.sizeIncrement[0]);
    c.F32(e.sizeIncrement[1]);
    c.F32(e.sizeWiggle[0]);
    c.F32(e.sizeWiggle[1]);
    for (float v : e.speed) c.F32(v);
    c.F32(e.gravity[0]);
    c.F32(e.gravity[1]);
    for (float v : e.direction) c.F32(v);
    for (float v : e.angle) c.F32(v);
    c.U32(e.angleRelative ? 1 : 0);
    c.I32(e.deathType);
    c.I32(e.deathNumber);
    c.I32(e.stepType);
    c.I32(e.stepNumber);
  }
  return c;
}

CChunkBuilder& DataFileWrite_AUDO(CDataFileWriter& w, const std::vector<DataFileAudioDesc>& audio) {
  CChunkBuilder& c = w.Chunk("AUDO");
  c.U32(uint32_t(audio.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < audio.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < audio.size(); ++i) {
    if (!audio[i].present) continue;
    // Sound data may have any length, so each record is aligned before its length word is written,
    // and the slot points at that length, not at the data.
    c.Align(4);
    const size_t record = c.U32(uint32_t(audio[i].data.size()));
    c.Bytes(audio[i].data.data(), audio[i].data.size());
    c.SetOffset(slots[i], c, record);
  }
  return c;
}

CChunkBuilder& DataFileWrite_AGRP(CDataFileWriter& w, const std::vector<DataFileAudioGroupDesc>& groups) {
  CChunkBuilder& c = w.Chunk("AGRP");
  c.U32(uint32_t(groups.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < groups.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < groups.size(); ++i) {
    if (!groups[i].present) continue;
    // The name reference is the whole record. The string word is appended while the arguments are
    // evaluated, and its position becomes the slot's target.
    c.SetOffset(slots[i], c, c.String(groups[i].name));
  }
  return c;
}

namespace {

void AudioFilePutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(v >> (8 * k));
}
void AudioFileAppendU32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  AudioFilePutU32(out, out.size() - 4, v);
}

}  // namespace

// Builds a complete file with a single AUDO chunk directly in a byte vector. Because the data
// starts at the front of the file, positions in the vector are already the final offsets and no
// fixups are needed.
std::vector<uint8_t> DataFileWrite_AudioGroupFile(const std::vector<DataFileAudioDesc>& audio) {
  std::vector<uint8_t> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'U', 'D', 'O', 0, 0, 0, 0};
  AudioFileAppendU32(out, uint32_t(audio.size()));
  const size_t table = out.size();
  out.resize(out.size() + 4 * audio.size(), 0);
  for (size_t i = 0; i < audio.size(); ++i) {
    if (!audio[i].present) continue;
    while (out.size() % 4) out.push_back(0);
    AudioFilePutU32(out, table + 4 * i, uint32_t(out.size()));
    AudioFileAppendU32(out, uint32_t(audio[i].data.size()));
    out.insert(out.end(), audio[i].data.begin(), audio[i].data.end());
  }
  // The sizes can only be set when everything is written. One sound of 5 bytes has its record at
  // 24 and ends the file at 33, so the form size becomes 25 and the chunk size 17.
  AudioFilePutU32(out, 4, uint32_t(out.size() - 8));
  AudioFilePutU32(out, 12, uint32_t(out.size() - 16));
  return out;
}

// Produces a 16-bit PCM file with a 44-byte header. Samples of several channels must already be
// interleaved, since they are written in the order given.
std::vector<uint8_t> DataFileWrite_Wave(int32_t rate, int32_t channels, const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out the first 8 bytes of the file, so it is the remaining 36 header bytes
  // plus the samples.
  AudioFileAppendU32(out, 36 + dataBytes);
  for (char ch : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(uint8_t(ch));
  AudioFileAppendU32(out, 16);
  // The six format fields are packed into four words, with the 16-bit ones sharing a word, lower
  // half first. For 44100 Hz stereo the byte rate is 176400 and the block size 4.
  const uint32_t words[] = {1u | uint32_t(channels) << 16, uint32_t(rate), uint32_t(rate * channels * 2),
                            uint32_t(channels * 2) | 16u << 16};
  for (uint32_t word : words) AudioFileAppendU32(out, word);
  for (char ch : {'d', 'a', 't', 'a'}) out.push_back(uint8_t(ch));
  AudioFileAppendU32(out, dataBytes);
  for (int16_t s : samples) {
    out.push_back(uint8_t(uint16_t(s)));
    out.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return out;
}

CChunkBuilder& DataFileWrite_PSYS(CDataFileWriter& w, const std::vector<DataFileParticleSystemDesc>& systems) {
  CChunkBuilder& c = w.Chunk("PSYS");
  c.U32(1);  // not read
  c.U32(uint32_t(systems.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < systems.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < systems.size(); ++i) {
    const DataFileParticleSystemDesc& s = systems[i];
    if (!s.present) continue;
    c.SetOffset(slots[i], c, c.Size());
    if (s.name.empty()) {
      c.Null();
    } else {
      c.String(s.name);
    }
    c.I32(s.xorigin);
    c.I32(s.yorigin);
    c.I32(s.drawOrder);
    c.U32(s.globalSpace ? 1 : 0);
    // The emitter indexes are stored inline after their count, so records differ in length and are
    // found only through the slots.
    c.I32(int32_t(s.emitters.size()));
    for (int32_t e : s.emitters) c.I32(e);
  }
  return c;
}
