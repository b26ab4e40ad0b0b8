// Writer of vector sprite payloads: the SWF payload (inside an SPRT record of
// kind 1, or a whole ".yys" file) and the SVG payload (kind 3). It writes what
// it is given, faults included: counts come from the arrays unless a count is
// overridden, so tests can build good and bad payloads from one description.
// The layout switches (JPEG-table word, entry words, short subshape headers)
// follow the description's version exactly as the reader expects them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DataFileVecFillDesc {
  int32_t type = 1;      // 1 solid, 2 gradient, 3 bitmap, other: a lone type word
  uint32_t colour = 0;   // solid: bytes red, green, blue, alpha
  int32_t kind = 0;      // gradient kind or bitmap fill kind
  int32_t entry = -1;    // gradient: page entry (written for SVG and SWF 8+)
  int32_t bitmapId = 0;  // bitmap: the id of the bitmap item
  float matrix[6] = {1, 0, 0, 0, 1, 0};
  std::vector<std::pair<int32_t, uint32_t>> stops;  // ratio, colour
};

// Arrays in the order they are written; -1 in `counts` writes the array's own
// count (elements / values per element), anything else is written as given.
struct DataFileVecSubshapeDesc {
  int32_t kept = 0, fillIndex = -1, lineIndex = -1;
  std::vector<float> vertices;           // x, y pairs
  std::vector<int32_t> edges;            // pairs (not drawn)
  std::vector<int32_t> triangles;        // triples into vertices
  std::vector<float> lineVertices;       // pairs
  std::vector<int32_t> lineTriangles;    // triples into lineVertices
  std::vector<int32_t> fillFringeEdges;  // pairs into vertices
  std::vector<float> fillFringeOffsets;  // one pair per vertex
  std::vector<int32_t> lineFringeEdges;
  std::vector<float> lineFringeOffsets;
  int32_t counts[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

struct DataFileVecShapeDesc {
  std::vector<DataFileVecFillDesc> fills;
  std::vector<uint32_t> lines;  // line colours
  std::vector<DataFileVecSubshapeDesc> subshapes;
};

struct DataFileSwfItemDesc {
  int32_t type = 1;  // 1 shape, 2 bitmap, other: an empty item
  int32_t id = 0;
  float bounds[4] = {};
  std::vector<DataFileVecShapeDesc> groups;
  // Bitmap: kind, size, and the page entry (version 8+) or the image blocks.
  int32_t bitmapKind = 0, width = 0, height = 0, entry = -1;
  std::vector<uint8_t> data, alpha, palette;
};

struct DataFileSwfObjectDesc {
  int32_t present = 1, item = 0, depth = 1, clipDepth = 0;
  int32_t multiplier[4] = {256, 256, 256, 256};  // per colour byte 0-3
  int32_t addend[4] = {0, 0, 0, 0};
  float matrix[6] = {1, 0, 0, 0, 1, 0};
};

struct DataFileSwfFrameDesc {
  int32_t bounds[4] = {};  // left, right, top, bottom in twips
  std::vector<DataFileSwfObjectDesc> objects;
};

struct DataFileSwfDesc {
  // False writes the old header: word 0 is the table length and the version is 4.
  bool versionWord = true;
  int32_t version = 8;
  std::vector<uint8_t> jpegTables;
  std::vector<DataFileSwfItemDesc> items;
  int32_t kept = 0;
  int32_t bounds[4] = {};  // twips
  int32_t width = 0, height = 0;
  std::vector<DataFileSwfFrameDesc> frames;
  std::vector<std::vector<uint8_t>> masks;  // run-length streams
};

struct DataFileSvgDesc {
  float bounds[4] = {};  // left, right, top, bottom
  std::vector<DataFileVecShapeDesc> shapes;
  int32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> masks;
};

std::vector<uint8_t> DataFileWrite_SwfPayload(const DataFileSwfDesc& swf);
std::vector<uint8_t> DataFileWrite_SvgPayload(const DataFileSvgDesc& svg);
// A ".yys" file: the SWF payload as a whole file. False when it cannot be written.
bool DataFileWrite_YysFile(const std::string& path, const DataFileSwfDesc& swf);
// The run-length stream of mask bits (runs of at most 128 equal bits).
std::vector<uint8_t> DataFileVector_EncodeMask(const std::vector<bool>& bits);
