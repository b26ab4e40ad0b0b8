// Vector payload writer (see DataFileVectorWriter.h). Every word goes out
// little-endian and every byte block is padded to 4, so the words after a
// block stay where the reader looks for them.
#include "tools/datafile/DataFileVectorWriter.h"

#include <cstdio>
#include <cstring>

namespace {

class CVecBytes {
 public:
  // The conversion keeps the two's complement bits, so -1 goes out as four 0xFF bytes.
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(uint8_t(v >> (8 * i)));
  }
  // Copies the float's bits unchanged; 1.0f is written as 0x3F800000.
  void F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  // Writes no length of its own, so the caller must write the unpadded size beforehand.
  void Block(const std::vector<uint8_t>& bytes) {
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    Pad();
  }
  // Padding counts from the payload's start. All other writes add whole words, so a block also
  // begins on a multiple of 4.
  void Pad() {
    while (m_out.size() % 4 != 0) m_out.push_back(0);
  }
  std::vector<uint8_t>& Out() { return m_out; }

 private:
  std::vector<uint8_t> m_out;
};

// Whether the layout has a word: SVG always, SWF from the given version.
struct VecLayout {
  bool svg;
  int32_t version;
  bool Has(int32_t from) const { return svg || version >= from; }
};

// The type decides the record's length: type 1 is a colour alone, types 2 and 3 carry a matrix,
// and any other type ends after its own word.
void WriteFill(CVecBytes& b, const DataFileVecFillDesc& f, VecLayout layout) {
  b.I32(f.type);
  if (f.type == 1) {
    b.U32(f.colour);
    return;
  }
  if (f.type != 2 && f.type != 3) return;
  b.I32(f.kind);
  if (f.type == 2) {
    if (layout.Has(8)) b.I32(f.entry);
  } else {
    b.I32(f.bitmapId);
  }
  for (float m : f.matrix) b.F32(m);
  b.F32(0.0f);
  b.F32(0.0f);
  b.F32(1.0f);
  // Only type 2 has stops, so a type 3 record ends without a stop count.
  if (f.type == 3) return;
  b.I32(int32_t(f.stops.size()));
  for (const auto& [ratio, colour] : f.stops) {
    b.I32(ratio);
    b.U32(colour);
  }
}

void WriteSubshape(CVecBytes& b, const DataFileVecSubshapeDesc& s, VecLayout layout) {
  // Element counts, not array lengths: points, edges and offsets take two values each, triangles
  // three.
  const size_t sizes[9] = {
      s.vertices.size() / 2,          s.edges.size() / 2,           s.triangles.size() / 3,
      s.lineVertices.size() / 2,      s.lineTriangles.size() / 3,   s.fillFringeEdges.size() / 2,
      s.fillFringeOffsets.size() / 2, s.lineFringeEdges.size() / 2, s.lineFringeOffsets.size() / 2};
  int32_t counts[9];
  // -1 means "derive from the array". Any other value, 0 included, is written as given while the
  // array still goes out whole, so a description can make count and data disagree.
  for (int i = 0; i < 9; ++i) counts[i] = s.counts[i] != -1 ? s.counts[i] : int32_t(sizes[i]);
  b.I32(s.kept);
  b.I32(s.fillIndex);
  b.I32(s.lineIndex);
  // The number of count words must match the arrays written below: version 4 has 5, version 5 has
  // 7, version 6 and up and SVG have 9.
  const int words = layout.Has(6) ? 9 : layout.Has(5) ? 7 : 5;
  for (int i = 0; i < words; ++i) b.I32(counts[i]);
  for (float v : s.vertices) b.F32(v);
  for (int32_t v : s.edges) b.I32(v);
  for (int32_t v : s.triangles) b.I32(v);
  for (float v : s.lineVertices) b.F32(v);
  for (int32_t v : s.lineTriangles) b.I32(v);
  if (!layout.Has(5)) return;
  for (int32_t v : s.fillFringeEdges) b.I32(v);
  for (float v : s.fillFringeOffsets) b.F32(v);
  if (!layout.Has(6)) return;
  for (int32_t v : s.lineFringeEdges) b.I32(v);
  for (float v : s.lineFringeOffsets) b.F32(v);
}

// All three counts stand before the first record, so the lists can't be written one at a time with
// their own counts.
void WriteShape(CVecBytes& b, const DataFileVecShapeDesc& s, VecLayout layout) {
  b.I32(int32_t(s.fills.size()));
  b.I32(int32_t(s.lines.size()));
  b.I32(int32_t(s.subshapes.size()));
  for (const DataFileVecFillDesc& f : s.fills) WriteFill(b, f, layout);
  for (uint32_t c : s.lines) b.U32(c);
  for (const DataFileVecSubshapeDesc& sub : s.subshapes) WriteSubshape(b, sub, layout);
}

// Each mask is its unpadded length, then the padded bytes: 5 bytes take 4 + 5 + 3 = 12. The number
// of masks is not written here; both payload writers put it earlier.
void WriteMasks(CVecBytes& b, const std::vector<std::vector<uint8_t>>& masks) {
  for (const std::vector<uint8_t>& m : masks) {
    b.I32(int32_t(m.size()));
    b.Block(m);
  }
}

}  // namespace

std::vector<uint8_t> DataFileWrite_SwfPayload(const DataFileSwfDesc& swf) {
  CVecBytes b;
  // Without a version word the payload is laid out as version 4, whatever swf.version says.
  const int32_t version = swf.versionWord ? swf.version : 4;
  const VecLayout layout{false, version};
  if (swf.versionWord) {
    // The top bit marks that a version word follows and the low 31 bits hold the table size: 16
    // bytes give 0x80000010.
    b.U32(0x80000000u | uint32_t(swf.jpegTables.size()));
    b.I32(version);
  } else {
    b.U32(uint32_t(swf.jpegTables.size()));
  }
  b.Block(swf.jpegTables);
  b.I32(int32_t(swf.items.size()));
  for (const DataFileSwfItemDesc& item : swf.items) {
    b.I32(item.type);
    b.I32(item.id);
    if (item.type == 1) {
      for (float v : item.bounds) b.F32(v);
      b.I32(int32_t(item.groups.size()));
      for (const DataFileVecShapeDesc& g : item.groups) WriteShape(b, g, layout);
    } else if (item.type == 2) {
      b.I32(item.bitmapKind);
      b.I32(item.width);
      b.I32(item.height);
      // From version 8 a single entry word replaces the three sizes and the bytes.
      if (version >= 8) {
        b.I32(item.entry);
      } else {
        b.I32(int32_t(item.data.size()));
        b.I32(int32_t(item.alpha.size()));
        b.I32(int32_t(item.palette.size()));
        // The three parts are joined and padded once. Sizes 5, 2 and 4 make 11 bytes and one zero;
        // padding each part would shift the later ones away from where the sizes place them.
        std::vector<uint8_t> blocks = item.data;
        blocks.insert(blocks.end(), item.alpha.begin(), item.alpha.end());
        blocks.insert(blocks.end(), item.palette.begin(), item.palette.end());
        b.Block(blocks);
      }
    }
  }
  b.I32(swf.kept);
  b.I32(int32_t(swf.frames.size()));
  for (int32_t v : swf.bounds) b.I32(v);
  // The mask count goes here, ahead of the frames, though the masks themselves end the payload.
  b.I32(int32_t(swf.masks.size()));
  b.I32(swf.width);
  b.I32(swf.height);
  for (const DataFileSwfFrameDesc& f : swf.frames) {
    b.I32(int32_t(f.objects.size()));
    for (int32_t v : f.bounds) b.I32(v);
    for (const DataFileSwfObjectDesc& o : f.objects) {
      b.I32(o.present);
      b.I32(o.item);
      b.I32(o.depth);
      b.I32(o.clipDepth);
      // Bytes 0-3 are stored in the word order 2, 1, 0, 3.
      static const int kOrder[4] = {2, 1, 0, 3};
      // Entries a, b, c, d go out as c, b, a, d, each as a full word.
      for (int c : kOrder) b.I32(o.multiplier[c]);
      for (int c : kOrder) b.I32(o.addend[c]);
      for (int i = 0; i < 4; ++i) b.I32(0);
      for (float m : o.matrix) b.F32(m);
      for (int i = 0; i < 3; ++i) b.I32(0);
    }
  }
  WriteMasks(b, swf.masks);
  // Out returns a reference, so without the move the whole buffer would be copied.
  return std::move(b.Out());
}

std::vector<uint8_t> DataFileWrite_SvgPayload(const DataFileSvgDesc& svg) {
  CVecBytes b;
  // With svg true, Has answers yes to everything and the version is not consulted.
  const VecLayout layout{true, 0};
  b.I32(0);
  for (float v : svg.bounds) b.F32(v);
  b.I32(int32_t(svg.shapes.size()));
  for (const DataFileVecShapeDesc& s : svg.shapes) WriteShape(b, s, layout);
  b.I32(int32_t(svg.masks.size()));
  b.I32(svg.width);
  b.I32(svg.height);
  WriteMasks(b, svg.masks);
  return std::move(b.Out());
}

bool DataFileWrite_YysFile(const std::string& path, const DataFileSwfDesc& swf) {
  const std::vector<uint8_t> bytes = DataFileWrite_SwfPayload(swf);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first in the condition so that the file is closed even after a short write, and
  // a failure to flush at closing also gives false. A partly written file is left in place.
  return std::fclose(f) == 0 && written;
}

// Run-length coding: the top bit is the value and the low seven bits the run length minus 1, so a
// run covers 1 to 128 bits. 3 set bits then 130 clear ones give 0x82, 0x7F, 0x01. No bits give no
// bytes.
std::vector<uint8_t> DataFileVector_EncodeMask(const std::vector<bool>& bits) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bits.size();) {
    size_t run = 1;
    while (i + run < bits.size() && run < 128 && bits[i + run] == bits[i]) ++run;
    out.push_back(uint8_t((bits[i] ? 0x80 : 0) | (run - 1)));
    i += run;
  }
  return out;
}
