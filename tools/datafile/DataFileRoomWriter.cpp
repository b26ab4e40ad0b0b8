// Writes the ROOM chunk: each room record, then its lists right after it.
// Invariant: lists are written after the record that points at them, and
// every pointer is a fixup to a position already written in this chunk.
#include "tools/datafile/DataFileRoomWriter.h"

namespace {

// Builds the ROOM chunk by appending records and remembering where each one began. WriteRoom
// reserves a fixed header and then adds views, instances and layers; WriteLayer does the same job
// for one layer and WriteAssets for the asset lists inside it. Once the records of a list exist,
// List aims the waiting header field at the current end of the chunk and appends the count and one
// offset per record. A field must therefore be reserved before its records are written, and List
// must run after them.
void List(CChunkBuilder& c, size_t field, const std::vector<size_t>& entries) {
  c.SetOffset(field, c, c.Size());
  c.U32(uint32_t(entries.size()));
  for (size_t e : entries) c.Offset(e);
}

// A list of count entries that all point at one place (the legacy lists).
void RepeatList(CChunkBuilder& c, size_t field, uint32_t count, size_t target) {
  c.SetOffset(field, c, c.Size());
  c.U32(count);
  for (uint32_t k = 0; k < count; ++k) c.Offset(target);
}

void Name(CChunkBuilder& c, const std::string& text) {
  if (text.empty())
    c.Null();
  else
    c.String(text);
}

// The five list words come first, at 0, 4, 8, 12 and 16, for tiles, sprites, sequences, particles
// and texts in that order. The vector of positions is reused, so it has to be cleared between
// kinds or a list would also point at records of the kind before it.
void WriteAssets(CChunkBuilder& c, const DataFileLayerDesc& l) {
  const size_t lists = c.Size();
  c.Zeros(20);
  std::vector<size_t> at;
  for (const auto& t : l.tiles) {
    at.push_back(c.Size());
    c.I32(t.x);
    c.I32(t.y);
    c.I32(t.sprite);
    c.I32(t.left);
    c.I32(t.top);
    c.I32(t.width);
    c.I32(t.height);
    // These eight bytes put xscale at byte 36 of the tile record, which is 48 bytes long in all.
    c.Zeros(8);
    c.F32(t.xscale);
    c.F32(t.yscale);
    c.U32(t.colour);
  }
  List(c, lists, at);
  at.clear();
  for (const auto& s : l.sprites) {
    at.push_back(c.Size());
    Name(c, s.name);
    c.I32(s.sprite);
    c.I32(s.x);
    c.I32(s.y);
    c.F32(s.xscale);
    c.F32(s.yscale);
    c.U32(s.colour);
    c.F32(s.imageSpeed);
    c.I32(s.speedType);
    c.F32(s.imageIndex);
    c.F32(s.angle);
  }
  List(c, lists + 4, at);
  at.clear();
  for (const auto& s : l.sequences) {
    at.push_back(c.Size());
    Name(c, s.name);
    c.I32(s.sequence);
    c.I32(s.x);
    c.I32(s.y);
    c.F32(s.xscale);
    c.F32(s.yscale);
    c.U32(s.colour);
    c.F32(s.speedScale);
    c.I32(s.speedType);
    c.F32(s.headPosition);
    c.F32(s.angle);
  }
  List(c, lists + 8, at);
  at.clear();
  for (const auto& s : l.particles) {
    at.push_back(c.Size());
    Name(c, s.name);
    c.I32(s.asset);
    c.I32(s.x);
    c.I32(s.y);
    c.F32(s.xscale);
    c.F32(s.yscale);
    c.U32(s.colour);
    c.F32(s.angle);
  }
  List(c, lists + 12, at);
  at.clear();
  for (const auto& s : l.texts) {
    at.push_back(c.Size());
    Name(c, s.name);
    c.I32(s.x);
    c.I32(s.y);
    c.I32(s.font);
    c.F32(s.xscale);
    c.F32(s.yscale);
    c.F32(s.angle);
    c.U32(s.colour);
    c.F32(s.xorigin);
    c.F32(s.yorigin);
    // Unlike the name, an empty text is still written as a string and not as a null offset.
    c.String(s.text);
    c.I32(s.alignment);
    c.F32(s.charSpacing);
    c.F32(s.lineSpacing);
    c.F32(s.frameWidth);
    c.F32(s.frameHeight);
    c.U32(s.wrap);
  }
  List(c, lists + 16, at);
}

// Returns where the layer begins, which the room's layer list needs. The fields up to the
// parameters are common to all layers, and what follows depends on the type.
size_t WriteLayer(CChunkBuilder& c, const DataFileLayerDesc& l) {
  const size_t at = c.Size();
  Name(c, l.name);
  c.I32(l.id);
  c.I32(l.type);
  c.I32(l.depth);
  c.F32(l.x);
  c.F32(l.y);
  c.F32(l.hspeed);
  c.F32(l.vspeed);
  c.U32(l.visible);
  c.U32(l.effectEnabled);
  Name(c, l.effectType);
  c.U32(uint32_t(l.params.size()));
  for (const auto& p : l.params) {
    c.U32(p.type);
    c.String(p.name);
    // A missing value and an empty one differ: only the missing one becomes a null offset.
    if (p.hasValue)
      c.String(p.value);
    else
      c.Null();
  }
  // Types without a case, such as 5 and 6, end after the common part; an effect is described there
  // by its type name and parameters.
  switch (l.type) {
    case 1: {
      const auto& b = l.background;
      c.U32(b.visible);
      c.U32(b.foreground);
      c.I32(b.sprite);
      c.U32(b.htiled);
      c.U32(b.vtiled);
      c.U32(b.stretch);
      c.U32(b.colour);
      c.F32(b.imageIndex);
      c.F32(b.imageSpeed);
      c.I32(b.speedType);
      break;
    }
    case 2:
      c.U32(uint32_t(l.instances.size()));
      for (int32_t id : l.instances) c.I32(id);
      break;
    case 3:
      WriteAssets(c, l);
      break;
    case 4: {
      c.I32(l.tileset);
      c.I32(l.width);
      c.I32(l.height);
      // Packed bytes given by the caller take precedence, and the plain cells are then ignored.
      // Packets are 1 + 4n bytes long, so the total need not be a multiple of 4: a single run
      // takes 5 bytes and is padded to 8.
      const std::vector<uint8_t> packed = l.packedCells.empty() ? DataFile_EncodeRLE(l.cells) : l.packedCells;
      if (!packed.empty()) c.Bytes(packed.data(), packed.size());
      c.Align(4);
      break;
    }
    default:
      break;
  }
  return at;
}

void WriteRoom(CChunkBuilder& c, size_t slot, const DataFileRoomDesc& r) {
  c.Align(4);
  const size_t at = c.Size();
  c.SetOffset(slot, c, at);
  // The whole header is zeroed first and then patched by position, because its list offsets are
  // known only after the lists are appended. Words that are not patched, those at 60 to 72 among
  // them, stay 0.
  c.Zeros(96);
  c.SetString(at, r.name);
  if (!r.caption.empty()) c.SetString(at + 4, r.caption);
  c.PutU32(at + 8, uint32_t(r.width));
  c.PutU32(at + 12, uint32_t(r.height));
  c.PutU32(at + 16, uint32_t(r.speed));
  c.PutU32(at + 20, r.persistent);
  c.PutU32(at + 24, r.colour);
  c.PutU32(at + 28, r.showColour);
  c.PutU32(at + 32, uint32_t(r.creationCode));
  // The flags fill the low half and the record version the high half, so flags 0 with version 2
  // give 0x00020000.
  c.PutU32(at + 36, uint32_t(r.flags) | uint32_t(uint16_t(r.recordVersion)) << 16);
  c.PutU32(at + 56, r.physicsWorld);
  auto putF = [&](size_t o, float f) {
    uint32_t u;
    static_assert(sizeof u == sizeof f);
    __builtin_memcpy(&u, &f, 4);
    c.PutU32(o, u);
  };
  putF(at + 76, r.gravityX);
  putF(at + 80, r.gravityY);
  putF(at + 84, r.pixelsToMetres);
  // The entries point back at the room record itself, which gives them a valid position without a
  // record of their own. A count of 0 still writes a list, just an empty one.
  RepeatList(c, at + 40, r.legacyBackgrounds, at);
  std::vector<size_t> entries;
  for (const auto& v : r.views) {
    entries.push_back(c.Size());
    c.U32(v.visible);
    c.I32(v.x);
    c.I32(v.y);
    c.I32(v.width);
    c.I32(v.height);
    c.I32(v.portX);
    c.I32(v.portY);
    c.I32(v.portWidth);
    c.I32(v.portHeight);
    c.I32(v.borderH);
    c.I32(v.borderV);
    c.I32(v.speedH);
    c.I32(v.speedV);
    c.I32(v.object);
  }
  List(c, at + 44, entries);
  entries.clear();
  for (const auto& i : r.instances) {
    entries.push_back(c.Size());
    c.I32(i.x);
    c.I32(i.y);
    c.I32(i.object);
    c.I32(i.id);
    c.I32(i.creationCode);
    c.F32(i.xscale);
    c.F32(i.yscale);
    c.F32(i.imageSpeed);
    c.I32(i.imageIndex);
    c.U32(i.colour);
    c.F32(i.angle);
    c.I32(i.preCreationCode);
  }
  List(c, at + 48, entries);
  RepeatList(c, at + 52, r.legacyTiles, at);
  // Without a layer list the word at 88 stays 0; with one but no layers it points at a count of 0.
  if (r.hasLayerList) {
    entries.clear();
    for (const auto& l : r.layers) entries.push_back(WriteLayer(c, l));
    List(c, at + 88, entries);
  }
  RepeatList(c, at + 92, r.sequenceCount, at);
}

}  // namespace

// Each packet is a head byte followed by little-endian 32-bit cells. A head with the top bit set
// repeats one cell, its low seven bits plus one times; other heads give the number of different
// cells that follow. The cells 7, 7, 7, 5 become 0x82 and one 7, then 0x01 and one 5.
std::vector<uint8_t> DataFile_EncodeRLE(const std::vector<uint32_t>& cells) {
  std::vector<uint8_t> out;
  auto word = [&](uint32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
  };
  size_t i = 0;
  while (i < cells.size()) {
    // A run stops at 128 cells, where the head is 0xFF; a longer one continues in the next packet.
    size_t run = 1;
    while (i + run < cells.size() && run < 128 && cells[i + run] == cells[i]) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      word(cells[i]);
      i += run;
      continue;
    }
    // Literals stop ahead of a cell that equals its successor, so that the pair can start a run:
    // 1, 2, 3, 3 gives two literals and then a run of two. The limit of 127 keeps the top bit of
    // the head clear.
    size_t literal = 0;
    while (i + literal < cells.size() && literal < 127 &&
           !(i + literal + 1 < cells.size() && cells[i + literal + 1] == cells[i + literal]))
      ++literal;
    if (literal == 0) literal = 1;
    out.push_back(uint8_t(literal));
    for (size_t k = 0; k < literal; ++k) word(cells[i + k]);
    i += literal;
  }
  return out;
}

CChunkBuilder& DataFileWrite_ROOM(CDataFileWriter& w, const std::vector<DataFileRoomDesc>& rooms) {
  CChunkBuilder& c = w.Chunk("ROOM");
  c.U32(uint32_t(rooms.size()));
  std::vector<size_t> slots;
  // All slots are reserved before the first room, which keeps the table contiguous; absent rooms
  // leave theirs at 0.
  for (size_t k = 0; k < rooms.size(); ++k) slots.push_back(c.U32(0));
  for (size_t k = 0; k < rooms.size(); ++k)
    if (rooms[k].present) WriteRoom(c, slots[k], rooms[k]);
  return c;
}
