// The ROOM chunk as the writer builds it: room records with their views,
// instance records, legacy lists and layer lists (every layer type, every
// asset record and run-length tilemap cells).
// Invariant: the layout is the one the room loader reads; every offset goes
// through a fixup, so a written file never points outside itself unless a
// test patches it to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct DataFileRoomViewDesc {
  uint32_t visible = 0;
  int32_t x = 0, y = 0, width = 640, height = 480;
  int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
  int32_t borderH = 32, borderV = 32, speedH = -1, speedV = -1, object = -1;
};

struct DataFileRoomInstanceDesc {
  int32_t x = 0, y = 0;
  int32_t object = 0;
  int32_t id = 0;
  int32_t creationCode = -1;
  float xscale = 1.0f, yscale = 1.0f;
  float imageSpeed = 1.0f;
  int32_t imageIndex = 0;
  uint32_t colour = 0xFFFFFFFF;
  float angle = 0.0f;
  int32_t preCreationCode = -1;
};

struct DataFileEffectParamDesc {
  uint32_t type = 0;  // 0 float, 1 colour, 2 texture name
  std::string name;
  std::string value;
  bool hasValue = true;
};

struct DataFileBackgroundDesc {
  uint32_t visible = 1, foreground = 0;
  int32_t sprite = -1;
  uint32_t htiled = 0, vtiled = 0, stretch = 0;
  uint32_t colour = 0xFFFFFFFF;
  float imageIndex = 0.0f, imageSpeed = 0.0f;
  int32_t speedType = 0;
};

struct DataFileLegacyTileDesc {
  int32_t x = 0, y = 0, sprite = -1, left = 0, top = 0, width = 0, height = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
};

struct DataFileSpriteAssetDesc {
  std::string name;
  int32_t sprite = -1, x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float imageSpeed = 1.0f;
  int32_t speedType = 0;
  float imageIndex = 0.0f, angle = 0.0f;
};

struct DataFileSequenceAssetDesc {
  std::string name;
  int32_t sequence = -1, x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float speedScale = 1.0f;
  int32_t speedType = 0;
  float headPosition = 0.0f, angle = 0.0f;
};

struct DataFileParticleAssetDesc {
  std::string name;
  int32_t asset = -1, x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  float angle = 0.0f;
};

struct DataFileTextAssetDesc {
  std::string name;
  int32_t x = 0, y = 0, font = -1;
  float xscale = 1.0f, yscale = 1.0f, angle = 0.0f;
  uint32_t colour = 0xFFFFFFFF;
  float xorigin = 0.0f, yorigin = 0.0f;
  std::string text;
  int32_t alignment = 0;
  float charSpacing = 0.0f, lineSpacing = 0.0f, frameWidth = -1.0f, frameHeight = -1.0f;
  uint32_t wrap = 0;
};

struct DataFileLayerDesc {
  std::string name;  // empty: no name
  int32_t id = 0;
  int32_t type = 2;  // 1 background, 2 instances, 3 assets, 4 tiles, 5 none, 6 effect
  int32_t depth = 0;
  float x = 0.0f, y = 0.0f, hspeed = 0.0f, vspeed = 0.0f;
  uint32_t visible = 1;
  uint32_t effectEnabled = 1;
  std::string effectType;  // empty: no effect
  std::vector<DataFileEffectParamDesc> params;
  DataFileBackgroundDesc background;
  std::vector<int32_t> instances;
  std::vector<DataFileLegacyTileDesc> tiles;
  std::vector<DataFileSpriteAssetDesc> sprites;
  std::vector<DataFileSequenceAssetDesc> sequences;
  std::vector<DataFileParticleAssetDesc> particles;
  std::vector<DataFileTextAssetDesc> texts;
  int32_t tileset = -1;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> cells;       // run-length encoded when written
  std::vector<uint8_t> packedCells;  // when not empty: written as they are
};

struct DataFileRoomDesc {
  bool present = true;
  std::string name = "room";
  std::string caption;  // empty: no caption
  int32_t width = 640, height = 480, speed = 30;
  uint32_t persistent = 0;
  uint32_t colour = 0xC0C0C0;
  uint32_t showColour = 1;
  int32_t creationCode = -1;
  uint16_t flags = 0;
  int16_t recordVersion = 2;
  uint32_t legacyBackgrounds = 0;  // entries of the legacy lists (must be empty)
  uint32_t legacyTiles = 0;
  std::vector<DataFileRoomViewDesc> views = std::vector<DataFileRoomViewDesc>(8);
  std::vector<DataFileRoomInstanceDesc> instances;
  uint32_t physicsWorld = 0;
  float gravityX = 0.0f, gravityY = 10.0f, pixelsToMetres = 0.1f;
  std::vector<DataFileLayerDesc> layers;
  bool hasLayerList = true;
  uint32_t sequenceCount = 0;  // entries of the sequence list
};

CChunkBuilder& DataFileWrite_ROOM(CDataFileWriter& w, const std::vector<DataFileRoomDesc>& rooms);
// The run-length form of tilemap cells.
std::vector<uint8_t> DataFile_EncodeRLE(const std::vector<uint32_t>& cells);
