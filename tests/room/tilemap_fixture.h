// A current room with one layer and a tileset table read from a BGND chunk
// built with the writer, for the tileset and tilemap tests.
// Invariant: every test leaves the background table empty, the global tile
// mask at its start value and the target room reset.
#pragma once

#include <string>
#include <vector>

#include "engine/room/Background.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/GCHolders.h"
#include "tests/room/room_fixture.h"
#include "tests/support/builtin_call.h"

class TilemapTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    room_ = new CRoom();
    layer_ = Layer_Create(room_, 0, "tiles");
    Room_SetRunning(0, room_);
    Room_SetCurrent(room_, 0);
  }
  void TearDown() override {
    Background_FreeAll();
    Tile_SetGlobalMask(0x7FFFFFFF);
    Layer_SetTargetRoomIndex(-1);
    RoomTest::TearDown();
  }

  // Tilesets in one BGND chunk, each with an 8 x 8 page entry; the image
  // stays the run's so that entries and frame tables point into it.
  bool LoadTilesets(const std::vector<DataFileTilesetDesc>& sets) {
    CDataFileWriter w;
    DataFileTexturePageEntryDesc e;
    e.width = e.height = e.targetWidth = e.targetHeight = 8;
    e.frameWidth = 16;
    e.frameHeight = 12;
    const DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, {e});
    DataFileWrite_BGND(w, sets, pages);
    tilesetImage_ = w.Finish();
    GameData_SetWalkImage(tilesetImage_.Data(), tilesetImage_.Size());
    GameData_SetImage(tilesetImage_.Data(), tilesetImage_.Size());
    const uint32_t at = tilesetImage_.ChunkData("BGND");
    return Background_LoadChunk(tilesetImage_.Data() + at, tilesetImage_.GetU32(at - 4), tilesetImage_.Data());
  }
  // A tileset of `tiles` tiles of w x h pixels, one frame per tile.
  static DataFileTilesetDesc Tileset(int32_t tiles, int32_t w = 16, int32_t h = 16) {
    DataFileTilesetDesc d;
    d.name = "ts";
    d.entry = 0;
    d.tileWidth = w;
    d.tileHeight = h;
    d.tileColumns = 4;
    d.tileCount = tiles;
    d.framesPerTile = 1;
    for (int32_t t = 0; t < tiles; ++t) d.frames.push_back(t);
    return d;
  }

  // A tilemap element on the layer, made as layer_tilemap_create makes it.
  LayerElement* Tilemap(int32_t tileset, int32_t w, int32_t h, float x = 0.0f, float y = 0.0f) {
    LayerElement* e = LayerElement_New(ELEMENT_TILEMAP);
    e->tilemap.tileset = tileset;
    e->tilemap.width = w;
    e->tilemap.height = h;
    e->tilemap.x = x;
    e->tilemap.y = y;
    if (w * h > 0) e->tilemap.cells = new uint32_t[size_t(w * h)]();
    Layer_AddElement(room_, layer_, e, true);
    return e;
  }

  CRoom* room_ = nullptr;
  RoomLayer* layer_ = nullptr;
  DataFileImage tilesetImage_;
};

struct TilemapCall {
  CValue result;
  std::string error;  // empty when nothing was raised
};

inline TilemapCall CallTilemap(const char* name, std::vector<CValue> args) {
  TilemapCall c;
  const int32_t index = BuiltinFunction_IndexOf(name);
  EXPECT_GE(index, 0) << name;
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(index)) << name;
  c.error = MessageOf([&] { CallBuiltinInto(&c.result, name, std::move(args)); }, "");
  return c;
}

inline double RealOf(const CValue& v) { return RValue_AsReal(&v.v); }
inline int32_t KindOf(const CValue& v) { return RValue_Kind(&v.v); }
inline int32_t RefIndexOf(const CValue& v) { return RValue_RefIndex(&v.v); }
inline std::string TextOf(const CValue& v) { return RValue_StringText(&v.v); }
