// Seed shapes shared by the two vector payload fuzz targets: a square with
// its fringe and a line, under solid, gradient and bitmap fills.
#pragma once

#include <vector>

#include "tools/datafile/DataFileVectorWriter.h"

inline DataFileVecShapeDesc VectorFuzzSeedShape(int32_t gradientKind, int32_t bitmapId) {
  DataFileVecSubshapeDesc square;
  square.vertices = {0, 0, 40, 0, 40, 40, 0, 40};
  square.triangles = {0, 1, 2, 0, 2, 3};
  square.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
  square.fillFringeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
  square.lineVertices = {0, 0, 40, 0, 40, 2};
  square.lineTriangles = {0, 1, 2};
  square.lineFringeEdges = {0, 1};
  square.lineFringeOffsets = {0, -1, 0, -1, 0, 1};
  square.lineIndex = 0;
  DataFileVecShapeDesc shape;
  DataFileVecFillDesc solid, gradient, bitmap;
  solid.colour = 0xFF3366CCu;
  gradient.type = 2;
  gradient.kind = gradientKind;
  gradient.matrix[0] = 400;
  gradient.stops = {{0, 0xFF0000FFu}, {128, 0x80FFFFFFu}, {255, 0xFF00FF00u}};
  bitmap.type = 3;
  bitmap.kind = 1;
  bitmap.bitmapId = bitmapId;
  shape.fills = {solid, gradient, bitmap};
  shape.lines = {0xFFFFFFFFu};
  for (int32_t fill = 0; fill < 3; ++fill) {
    square.fillIndex = fill;
    shape.subshapes.push_back(square);
  }
  return shape;
}
