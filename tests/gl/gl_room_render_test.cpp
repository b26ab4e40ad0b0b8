// A golden room scene on the GL device: a tilemap whose cells show one
// asymmetric tile plain, mirrored, flipped and turned, and a text element
// clipped to its frame through the stencil.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Matrix.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/TextDraw.h"
#include "engine/room/Background.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/gl/gl_graphics_fixture.h"
#include "tools/datafile/DataFileWriter.h"

namespace gl_room_render_test {

// A 16 x 16 page of four 8 x 8 tiles: tile 1 is an "L" (a bar down the left
// and a foot along the bottom) on dark blue, tile 2 a green square with a red
// corner dot, tile 3 white with a yellow top row.
std::vector<uint32_t> TilePage() {
  std::vector<uint32_t> p(16 * 16, 0xFF000000u);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int tx = x % 8, ty = y % 8, tile = (y / 8) * 2 + x / 8;
      uint32_t c = 0x00000000u;
      if (tile == 1) c = (tx < 2 || ty >= 6) ? 0xFF20E0FFu : 0xFF401010u;
      if (tile == 2) c = (tx < 2 && ty < 2) ? 0xFF0000FFu : 0xFF20A020u;
      if (tile == 3) c = ty == 0 ? 0xFF00FFFFu : 0xFFFFFFFFu;
      p[size_t(y) * 16 + size_t(x)] = c;
    }
  }
  return p;
}

class GLRoomRender : public GLGraphicsTest {
 protected:
  void TearDown() override {
    Background_FreeAll();
    GameData_SetWalkImage(nullptr, 0);
    delete room_;
    GLGraphicsTest::TearDown();
  }

  // Tileset 0 over a page made from TilePage(), and a 4 x 4 map of the given words.
  LayerElement* Scene(const std::vector<uint32_t>& words) {
    const std::vector<uint32_t> pixels = TilePage();
    const int32_t texture = Texture_CreateFromPixels(16, 16, pixels.data(), uint32_t(pixels.size() * 4), 6);
    EXPECT_GE(texture, 0);
    CDataFileWriter w;
    DataFileTexturePageEntryDesc e;
    e.width = e.height = e.targetWidth = e.targetHeight = e.frameWidth = e.frameHeight = 16;
    e.page = int16_t(texture);
    const DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, {e});
    DataFileTilesetDesc t;
    t.name = "ts";
    t.entry = 0;
    t.tileWidth = t.tileHeight = 8;
    t.tileColumns = 2;
    t.tileCount = 4;
    t.framesPerTile = 1;
    t.frames = {0, 1, 2, 3};
    DataFileWrite_BGND(w, {t}, pages);
    image_ = w.Finish();
    GameData_SetWalkImage(image_.Data(), image_.Size());
    const uint32_t at = image_.ChunkData("BGND");
    EXPECT_TRUE(Background_LoadChunk(image_.Data() + at, image_.GetU32(at - 4), image_.Data()));
    room_ = new CRoom();
    layer_ = Layer_Create(room_, 0, "tiles");
    LayerElement* map = LayerElement_New(ELEMENT_TILEMAP);
    map->tilemap.tileset = 0;
    map->tilemap.width = 4;
    map->tilemap.height = 4;
    map->tilemap.cells = new uint32_t[16];
    std::copy(words.begin(), words.end(), map->tilemap.cells);
    Layer_AddElement(room_, layer_, map, false);
    int32_t* cull = RoomRender_State().cull;
    cull[0] = cull[1] = 0;
    cull[2] = cull[3] = kW;
    return map;
  }

  DataFileImage image_;
  CRoom* room_ = nullptr;
  RoomLayer* layer_ = nullptr;
};

TEST_F(GLRoomRender, TilemapOrientationsAndAClippedTextFrame) {
  constexpr uint32_t M = 0x10000000, F = 0x20000000, R = 0x40000000;
  LayerElement* map = Scene({1, 1 | M, 1 | F, 1 | R,                  //
                             1 | M | F, 1 | R | M, 1 | R | F, 0,      //
                             2, 2 | M, 2 | R, 3 | R,                  //
                             0, 0, 2 | F, 1 | M | F | R});
  ExpectGolden("room_tilemap_text", SurfaceFrame(kW, kH, 0xFF303030u, [&] {
                 Tilemap_Draw(layer_, map, 0, 0, 0);
                 VertexBuilder_Flush();
                 // A frame of 20 x 9 at (1, 18): the wrapped text overflows it and is cut.
                 float world[16];
                 Matrix_Identity(world);
                 world[12] = 1;
                 world[13] = 18;
                 GR_SetMatrix(kMatrix_World, world);
                 Text_DrawInFrame("WWW WWW WWW WWW", -1, 0x0000FF, 1.0f, 20, 9, 0, true, 0, 0);
                 Matrix_Identity(world);
                 GR_SetMatrix(kMatrix_World, world);
               }));
}

}  // namespace gl_room_render_test
