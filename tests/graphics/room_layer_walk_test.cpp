// The renderer's layer walks and element drawing: layer and element order,
// the hooks around a layer, instances that end or skip a walk, the event
// pass's one-instance fast path, backgrounds, tilemaps (culling, the batch
// reservations, the tile word's orientation bits) and clipped text.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GpuState.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/object/EventDispatch.h"
#include "engine/room/Background.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Error.h"
#include "engine/value/GCHolders.h"
#include "tests/graphics/room_render_fixture.h"

namespace room_layer_walk_test {

using Log = std::vector<std::string>;

// Walks a room's layers and checks the lines that the drawing hooks leave in g_renderLog, or the
// draws kept by the recording device. A test makes a room, creates layers, fills them with
// elements or instances and then calls a walk or a single draw function. SetUp opens the culling
// rectangle, held as left, top, right, bottom, so wide that nothing is culled unless a test
// narrows it. TearDown puts back the tile mask and the error flags, which are shared between
// tests, and frees the backgrounds before the base fixture goes.
class LayerWalkTest : public RoomRenderTest {
 protected:
  void SetUp() override {
    RoomRenderTest::SetUp();
    RoomRender_State().cull[0] = RoomRender_State().cull[1] = -100000;
    RoomRender_State().cull[2] = RoomRender_State().cull[3] = 100000;
  }
  void TearDown() override {
    Background_FreeAll();
    Tile_SetGlobalMask(0x7FFFFFFF);
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    RoomRenderTest::TearDown();
  }
  // The y position is left as LayerElement_New made it, and the expected log lines rely on it
  // being 0.
  LayerElement* AddSprite(RoomLayer* layer, float x) {
    LayerElement* e = LayerElement_New(ELEMENT_SPRITE);
    e->sprite.sprite = 1;
    e->sprite.x = x;
    Layer_AddElement(room_, layer, e, true);
    return e;
  }
  // A layer with an effect value gets the begin and end hooks that show up in the log.
  static void WithEffect(RoomLayer* layer) { RValue_SetReal(&layer->effect, 1.0); }
  // The x positions of a layer's sprite elements in list order, as the walk logs them.
  static Log SpritesInOrder(const RoomLayer* layer) {
    Log out;
    for (const LayerElement* e = layer->first; e; e = e->next)
      if (e->kind == ELEMENT_SPRITE) out.push_back("sprite 1 0 at " + std::to_string(int(e->sprite.x)) + ",0");
    return out;
  }
};

TEST_F(LayerWalkTest, LayersFromTheHighestDepthWithTheirHooksAround) {
  MakeRoom({Obj("quiet")});
  RoomLayer* front = Layer_Create(room_, -5, "front");
  RoomLayer* back = Layer_Create(room_, 10, "back");
  RoomLayer* hidden = Layer_Create(room_, 20, "hidden");
  RoomLayer* plain = Layer_Create(room_, 0, "plain");
  hidden->visible = false;
  AddSprite(hidden, 99);
  AddSprite(back, 1);
  AddSprite(front, 2);
  AddSprite(front, 3);
  AddSprite(plain, 4);
  WithEffect(back);
  WithEffect(front);
  WithEffect(plain);
  plain->effectEnabled = false;  // its hooks are not called
  // These values occur nowhere in the walk, which sets the event to the layer's id, 8 and 0 for
  // the hooks. Finding them again afterwards proves that the walk restores the event.
  const EventState before{3, 1, 7};
  Event_Current = before;
  Room_DrawLayers(LAYER_GUI_ORDINARY | LAYER_GUI);

  // Depths run 20, 10, 0, -5, so the order is hidden, back, plain, front. The hidden layer gives
  // no line at all, and plain gives its sprite without the hook lines.
  const std::string backId = std::to_string(back->id), frontId = std::to_string(front->id);
  Log expected = {"layer_begin " + backId + " event " + backId + "/8/0", "sprite 1 0 at 1,0",
                  "layer_end " + backId + " event " + backId + "/8/0", "sprite 1 0 at 4,0",
                  "layer_begin " + frontId + " event " + frontId + "/8/0"};
  for (const std::string& s : SpritesInOrder(front)) expected.push_back(s);
  expected.push_back("layer_end " + frontId + " event " + frontId + "/8/0");
  EXPECT_EQ(g_renderLog, expected);
  EXPECT_EQ(Event_Current.type, before.type);
  EXPECT_EQ(Event_Current.number, before.number);
  EXPECT_EQ(Event_Current.object, before.object);
  // Mask 4 selects only gui_gui_layer layers: none here.
  g_renderLog.clear();
  Room_DrawLayers(LAYER_GUI_OVER_GUI);
  EXPECT_EQ(g_renderLog, Log{});
}

CInstance* g_methodSelf = nullptr;
EventState g_methodEvent{};
// Stands in for a compiled script method. It copies Event_Current during the call, because the
// event set for the layer is gone once the walk has returned. The result is passed back untouched.
RValue* RecordMethodCall(CInstance* self, CInstance*, RValue* result, int32_t, RValue**) {
  g_methodSelf = self;
  g_methodEvent = Event_Current;
  return result;
}

TEST_F(LayerWalkTest, AMethodLayerScriptRunsOnTheCameraTablesScriptInstance) {
  // The global object outlives a single test, so it is made only when none exists yet.
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  MakeRoom({Obj("quiet")});
  CameraPool::BeginRoom();  // makes the camera table's script instance
  RoomLayer* layer = Layer_Create(room_, 0, "scripted");
  CValue method = CValue::Method(&RecordMethodCall, nullptr);
  Layer_SetBeginScript(layer, &method.v);
  // The recorder variable is shared by the whole file. Clearing it makes a script that is never
  // called show up as null.
  g_methodSelf = nullptr;
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  // Without this check the comparison below would also pass if both pointers were null.
  ASSERT_NE(CameraPool::ScriptInstance(), nullptr);
  EXPECT_EQ(g_methodSelf, CameraPool::ScriptInstance());
  EXPECT_EQ(g_methodEvent.object, layer->id);
  EXPECT_EQ(g_methodEvent.type, 8);
  EXPECT_EQ(g_methodEvent.number, 0);
}

TEST_F(LayerWalkTest, InstancesEndOrSkipTheirLayer) {
  MakeRoom({Obj("drawn")});
  RoomLayer* layer = Layer_Create(room_, 0, "Instances");
  for (int k = 0; k < 4; ++k) Place(layer, 0);
  // Roles by list order, the order the walk visits them in.
  std::vector<CInstance*> listed;
  // The expected output depends on list order, which need not be the order of placing, so the
  // roles are given out from the list.
  for (LayerElement* e = layer->first; e; e = e->next) listed.push_back(e->instance);
  ASSERT_EQ(listed.size(), 4u);
  CInstance *shown = listed[0], *bySequence = listed[1], *hiddenOne = listed[2], *asleep = listed[3];
  for (CInstance* i : {shown, bySequence, hiddenOne, asleep}) {
    i->m_spriteIndex = 1;
    i->m_instanceFlags |= INSTANCE_VISIBLE;
  }
  // An instance drawn by a sequence is passed over by the layer walk, and the walk goes on to the
  // next one.
  bySequence->m_instanceFlags |= INSTANCE_SEQUENCE_MANAGED | INSTANCE_DRAWN_BY_SEQUENCE;
  hiddenOne->m_instanceFlags &= ~INSTANCE_VISIBLE;
  // This flag selects the short drawing path, logged as "plain". A visible instance without it is
  // logged as "default".
  shown->m_instanceFlags |= INSTANCE_SIMPLE_DRAW;
  AddSprite(layer, 5);
  // The sprite comes after the instances: a deactivated instance ends the walk.
  asleep->m_instanceFlags |= INSTANCE_DEACTIVATED;
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  // The second and third instances are skipped, and the deactivated fourth ends the walk, so the
  // sprite behind them is not reached. Skipping the fourth as well would have logged the sprite.
  EXPECT_EQ(g_renderLog, (Log{"plain " + std::to_string(shown->m_id)}));
  g_renderLog.clear();
  asleep->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  // With the fourth instance active again it is drawn, and the walk reaches the sprite. The second
  // and third are still missing from the log.
  EXPECT_EQ(g_renderLog, (Log{"plain " + std::to_string(shown->m_id), "default " + std::to_string(asleep->m_id),
                              "sprite 1 0 at 5,0"}));
}

TEST_F(LayerWalkTest, ADrawEventRunsWithItsInstanceAsTheCurrentSkeletonInstance) {
  // Animation events and skeletal drawing inside the event go to the instance drawing; the renderer
  // leaves none behind, whatever was set before.
  g_roomHandlers[0] = [](CInstance* self) {
    RenderLog("draw " + std::to_string(self->m_id) + " current " +
              std::to_string(CurrentSkeletonInstance ? CurrentSkeletonInstance->m_id : -1));
  };
  MakeRoom({Obj("drawn", {Ev(8, 0, 0)})});
  RoomLayer* layer = Layer_Create(room_, 0, "Instances");
  CInstance* first = Place(layer, 0);
  CInstance* second = Place(layer, 0);
  for (CInstance* i : {first, second}) i->m_instanceFlags |= INSTANCE_VISIBLE;
  // A stale pointer is left here on purpose. The event of the first instance must see itself, not
  // this one, and after the walk the pointer must be null rather than put back to second.
  CurrentSkeletonInstance = second;
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  ASSERT_EQ(g_renderLog.size(), 2u);
  for (const std::string& line : g_renderLog) {
    // The id starts after the five characters of "draw " and runs to the next space: in "draw 12
    // current 12" that space is at 7, so the length is 7 - 5 = 2. Each line is checked against its
    // own id, which leaves the order of the two instances open.
    const std::string id = line.substr(5, line.find(' ', 5) - 5);
    EXPECT_EQ(line, "draw " + id + " current " + id);
  }
  EXPECT_EQ(CurrentSkeletonInstance, nullptr);
}

TEST_F(LayerWalkTest, OneLiveInstanceWithTheEventSkipsTheWalk) {
  g_roomHandlers[0] = [](CInstance* self) { RenderLog("gui " + std::to_string(self->m_id)); };
  MakeRoom({Obj("hud", {Ev(8, 64, 0)})});
  RoomLayer* a = Layer_Create(room_, 0, "a");
  RoomLayer* b = Layer_Create(room_, 5, "b");
  WithEffect(a);
  WithEffect(b);
  CInstance* only = Place(a, 0);
  only->m_instanceFlags |= INSTANCE_VISIBLE;
  // Only layer a holds an instance, so b is not visited and its hooks stay out of the log although
  // it has an effect. The hooks of a still run around the event.
  Room_LayerEventPass(8, 64, LAYER_GUI_ORDINARY);
  const std::string aId = std::to_string(a->id), bId = std::to_string(b->id);
  EXPECT_EQ(g_renderLog, (Log{"layer_begin " + aId + " event " + aId + "/8/64", "gui " + std::to_string(only->m_id),
                              "layer_end " + aId + " event " + aId + "/8/64"}));
  // A second instance: every layer of the mask is walked.
  CInstance* second = Place(b, 0);
  second->m_instanceFlags |= INSTANCE_VISIBLE;
  g_renderLog.clear();
  Room_LayerEventPass(8, 64, LAYER_GUI_ORDINARY);
  // With two instances the full walk goes by depth, so b at 5 comes before a at 0.
  EXPECT_EQ(g_renderLog, (Log{"layer_begin " + bId + " event " + bId + "/8/64", "gui " + std::to_string(second->m_id),
                              "layer_end " + bId + " event " + bId + "/8/64",
                              "layer_begin " + aId + " event " + aId + "/8/64", "gui " + std::to_string(only->m_id),
                              "layer_end " + aId + " event " + aId + "/8/64"}));
  // No object has the event: nothing at all.
  g_renderLog.clear();
  // When no object has the event, the pass stops before the hooks too, even though both layers
  // have effects and instances.
  Room_LayerEventPass(8, 75, LAYER_GUI_ORDINARY);
  EXPECT_EQ(g_renderLog, Log{});
}

TEST_F(LayerWalkTest, BackgroundsStretchTileAndFill) {
  MakeRoom({Obj("quiet")}, 640, 480);
  RoomLayer* layer = Layer_Create(room_, 0, "bg");
  layer->x = 3;
  LayerElement* e = LayerElement_New(ELEMENT_BACKGROUND);
  e->background = new BackgroundData();
  e->background->sprite = 1;
  e->background->stretch = true;
  Layer_AddElement(room_, layer, e, true);
  Layer_DrawBackground(layer, e);
  // The layer's x moves the start to 3. The scale follows from the 640 x 480 room and a 16 x 8
  // sprite: 640 / 16 = 40 and 480 / 8 = 60.
  EXPECT_EQ(g_renderLog, (Log{"tiled 1 at 3,0 scale 40,60"}));

  // A nine-slice sprite is reported and still drawn.
  RoomRender_Hooks.spriteNineSlice = [](int32_t) { return true; };
  // With errors suppressed the report only sets ScriptErrorPending, so the test can check it and
  // carry on to the drawing.
  ErrorsSuppressed = true;
  g_renderLog.clear();
  Layer_DrawBackground(layer, e);
  EXPECT_TRUE(ScriptErrorPending);
  EXPECT_EQ(g_renderLog.size(), 1u);
  ErrorsSuppressed = false;
  ScriptErrorPending = false;

  // Without a sprite the whole target is filled with the blend colour.
  e->background->sprite = -1;
  e->background->blend = 0x123456;
  e->background->alpha = 0.5f;
  // Clears earlier draws so that entry 0 below is the fill.
  Recorder()->ClearRecording();
  Layer_DrawBackground(layer, e);
  ASSERT_EQ(Recorder()->Draws().size(), 1u);
  const GpuDrawRecord& fill = Recorder()->Draws()[0];
  EXPECT_EQ(fill.vertexCount, 4u);
  float colour[4];
  fill.Decode(0, 1, colour);
  // The blend colour has red in its low byte: 0x123456 gives red 0x56.
  EXPECT_NEAR(colour[0], 0x56 / 255.0f, 1e-6);
  // Alpha is cut to a byte, not rounded: 0.5 * 255 = 127.5 becomes 127.
  EXPECT_NEAR(colour[3], 127 / 255.0f, 1e-6);
  // The fill must pop each state snapshot it pushes, or the stack would grow with every frame.
  EXPECT_EQ(GR_RenderStates().StackCount(), 0);
}

TEST_F(LayerWalkTest, TileElementsCullAndIgnoreTheirRotation) {
  MakeRoom({Obj("quiet")});
  RoomLayer* layer = Layer_Create(room_, 0, "tiles");
  LayerElement* inside = LayerElement_New(ELEMENT_TILE);
  inside->tile = TileElementData{true, 1, 10, 10, 16, 16, 1, 1, 90, 0xFFFFFFFF, 1, 0, 0};
  LayerElement* outside = LayerElement_New(ELEMENT_TILE);
  // The copy differs only in x, so position alone decides which of the two is drawn.
  outside->tile = inside->tile;
  outside->tile.x = 500;
  Layer_AddElement(room_, layer, inside, true);
  Layer_AddElement(room_, layer, outside, true);
  // The right and bottom limits shrink to 100, which keeps the tile at 10 and drops the one at
  // 500. The 90 in the tile data leaves no trace in the logged call.
  RoomRender_State().cull[2] = 100;
  RoomRender_State().cull[3] = 100;
  Room_DrawLayers(LAYER_GUI_ORDINARY);
  EXPECT_EQ(g_renderLog, (Log{"part 1 at 10,10"}));
}

// ---- tilemaps -------------------------------------------------------------------------------

GPUTexture* TilemapTexture() {
  static char storage;
  return reinterpret_cast<GPUTexture*>(&storage);
}

// Adds a real tileset to the layer fixture. SetUp writes a small data file image in memory and
// loads its BGND chunk, so that tileset 0 comes through the normal loader. Map then creates
// tilemap elements on the one layer, and U reads texture coordinates back from the recorded draws.
class TilemapDrawTest : public LayerWalkTest {
 protected:
  void SetUp() override {
    LayerWalkTest::SetUp();
    // Only texture id 0 exists. The last two values are the size of one texel, 1/64, which turns
    // page pixels into texture coordinates.
    RoomRender_Hooks.texture = [](int32_t id, RoomRenderTexture* out) {
      if (id != 0) return false;
      *out = RoomRenderTexture{TilemapTexture(), 64, 64, 1.0f / 64, 1.0f / 64};
      return true;
    };
    // Four 16 x 16 tiles in two columns on a 64 x 64 page area that is not trimmed.
    CDataFileWriter w;
    DataFileTexturePageEntryDesc e;
    e.width = e.height = e.targetWidth = e.targetHeight = e.frameWidth = e.frameHeight = 64;
    // The page entries are written before the tileset, because the BGND writer needs their layout
    // to refer to them.
    const DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, {e});
    DataFileTilesetDesc t;
    t.name = "ts";
    t.entry = 0;
    t.tileWidth = t.tileHeight = 16;
    t.tileColumns = 2;
    t.tileCount = 4;
    t.framesPerTile = 1;
    t.frames = {0, 1, 2, 3};
    DataFileWrite_BGND(w, {t}, pages);
    // The image is kept in a member, since the walk image set on the next line is a pointer into
    // its bytes and must stay valid after SetUp.
    image_ = w.Finish();
    GameData_SetWalkImage(image_.Data(), image_.Size());
    const uint32_t at = image_.ChunkData("BGND");
    // The chunk's size is the 32-bit word just before its data, hence at - 4.
    EXPECT_TRUE(Background_LoadChunk(image_.Data() + at, image_.GetU32(at - 4), image_.Data()));
    MakeRoom({Obj("quiet")});
    layer_ = Layer_Create(room_, 0, "tiles");
  }
  // Every cell gets the same tile word. The cells go to the element as a new[] array of w * h
  // words, and the tests do not free it themselves.
  LayerElement* Map(int32_t w, int32_t h, uint32_t word) {
    LayerElement* e = LayerElement_New(ELEMENT_TILEMAP);
    e->tilemap.tileset = 0;
    e->tilemap.width = w;
    e->tilemap.height = h;
    e->tilemap.cells = new uint32_t[size_t(w) * size_t(h)];
    std::fill(e->tilemap.cells, e->tilemap.cells + size_t(w) * size_t(h), word);
    Layer_AddElement(room_, layer_, e, true);
    return e;
  }
  // Reads attribute 0 of vertex v, the texture coordinate: k = 0 is u and k = 1 is v.
  static float U(const GpuDrawRecord& d, uint32_t v, int k) {
    float out[4];
    d.Decode(v, 0, out);
    return out[k];
  }
  DataFileImage image_;
  RoomLayer* layer_ = nullptr;
};

TEST_F(TilemapDrawTest, OnlyCellsInsideTheCullingRectangleAreVisited) {
  LayerElement* map = Map(8, 8, 1);
  int32_t* cull = RoomRender_State().cull;
  cull[0] = 20;
  cull[1] = 20;
  cull[2] = 50;
  cull[3] = 40;
  Tilemap_Draw(layer_, map, 0, 0, 0);
  // With 16-pixel tiles, x from 20 to 50 touches columns 1 to 3 and y from 20 to 40 touches rows 1
  // and 2. Partly covered cells count, which makes 6 of the 64.
  EXPECT_EQ(Tilemap_LastDrawStats.cellsVisited, 3 * 2);
  EXPECT_EQ(Tilemap_LastDrawStats.tilesDrawn, 6);
  // The layer's offset moves the map under the rectangle.
  layer_->x = 1000;
  Tilemap_Draw(layer_, map, 0, 0, 0);
  // The map now starts at x = 1000, beyond the right limit of 50, so the column range is empty and
  // no cell is looked at.
  EXPECT_EQ(Tilemap_LastDrawStats.cellsVisited, 0);
}

TEST_F(TilemapDrawTest, ReservationsHoldAtMost16384Vertices) {
  LayerElement* map = Map(100, 100, 2);
  // Culling is switched off for this one draw and back on at once, since the switch is global.
  GR_SetSpriteCullOff(true);
  Tilemap_Draw(layer_, map, 0, 0, 0);
  GR_SetSpriteCullOff(false);
  // The last vertices are still waiting in the builder and would be missing from the recorded
  // draws without this flush.
  VertexBuilder_Flush();
  EXPECT_EQ(Tilemap_LastDrawStats.tilesDrawn, 10000);
  uint32_t total = 0;
  for (const GpuDrawRecord& d : Recorder()->Draws()) {
    EXPECT_LE(d.vertexCount, 16384u);
    // A tile is 6 vertices and must not be split between two draws. One draw can hold 16384 / 6 =
    // 2730 whole tiles, or 16380 vertices, so the 60000 vertices need at least four.
    EXPECT_EQ(d.vertexCount % 6, 0u);
    total += d.vertexCount;
  }
  EXPECT_EQ(total, 60000u);
}

TEST_F(TilemapDrawTest, MirrorFlipAndRotateMoveTheTextureCorners) {
  // Tile 1 is column 1, row 0: u 0.25 .. 0.5, v 0 .. 0.25. Vertex 0 is the
  // top-left corner, vertex 1 the top-right, vertex 2 the bottom-left.
  struct Case {
    uint32_t word;
    float tlU, tlV, trU, trV;
  };
  const Case cases[] = {
      {1, 0.25f, 0.0f, 0.5f, 0.0f},
      {1 | 0x10000000, 0.5f, 0.0f, 0.25f, 0.0f},    // mirror
      {1 | 0x20000000, 0.25f, 0.25f, 0.5f, 0.25f},  // flip
      {1 | 0x40000000, 0.25f, 0.25f, 0.25f, 0.0f},  // rotate: top-left shows bottom-left, top-right top-left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Each case gets its own single-cell map, so the first recorded tile is the one under test,
    // and the map is removed at the end of the turn.
    LayerElement* map = Map(1, 1, c.word);
    Recorder()->ClearRecording();
    Tilemap_Draw(layer_, map, 0, 0, 0);
    VertexBuilder_Flush();
    ASSERT_EQ(Recorder()->Draws().size(), 1u);
    const GpuDrawRecord& d = Recorder()->Draws()[0];
    // Two corners are enough to tell the cases apart: mirror swaps the u values, flip moves both
    // corners to the other v, and rotate gives both the same u with different v.
    EXPECT_FLOAT_EQ(U(d, 0, 0), c.tlU);
    EXPECT_FLOAT_EQ(U(d, 0, 1), c.tlV);
    EXPECT_FLOAT_EQ(U(d, 1, 0), c.trU);
    EXPECT_FLOAT_EQ(U(d, 1, 1), c.trV);
    Room_RemoveElement(room_, map->id, false, false);
  }
}

TEST_F(TilemapDrawTest, MasksAndBadSizesDrawNothing) {
  LayerElement* map = Map(4, 4, 1);
  // A zero mask clears the whole tile word, which leaves tile 0, the empty tile.
  Tile_SetGlobalMask(0);
  Tilemap_Draw(layer_, map, 0, 0, 0);
  EXPECT_EQ(Tilemap_LastDrawStats.tilesDrawn, 0);
  Tile_SetGlobalMask(0x7FFFFFFF);
  // Tile 9 is out of range because the tileset has only 4 tiles. The cells are rejected one by
  // one.
  std::fill(map->tilemap.cells, map->tilemap.cells + 16, 9u);  // beyond the tile count
  Tilemap_Draw(layer_, map, 0, 0, 0);
  EXPECT_EQ(Tilemap_LastDrawStats.tilesDrawn, 0);
  std::fill(map->tilemap.cells, map->tilemap.cells + 16, 1u);
  // Tile width and column count are needed as divisors, so a zero in either must stop the draw
  // before the first cell, seen as cellsVisited 0. The old value is put back before the next field
  // is tried.
  for (int32_t CBackground::*field : {&CBackground::tileWidth, &CBackground::tileColumns}) {
    CBackground* b = Background_Get(0);
    const int32_t saved = b->*field;
    b->*field = 0;
    Tilemap_Draw(layer_, map, 0, 0, 0);
    EXPECT_EQ(Tilemap_LastDrawStats.cellsVisited, 0);
    EXPECT_FALSE(Tileset_DrawTile(0, 1, 0, 0, 0, 0));
    b->*field = saved;
  }
  // The return value tells whether a tile was drawn. Tile 1 is, the empty tile 0 is not, and
  // tileset 7 does not exist.
  EXPECT_TRUE(Tileset_DrawTile(0, 1, 3.5f, 0, 0, 0));
  EXPECT_FALSE(Tileset_DrawTile(0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(Tileset_DrawTile(7, 1, 0, 0, 0, 0));
}

// ---- text ----------------------------------------------------------------------------------

TEST_F(LayerWalkTest, OverflowingWrappedTextIsClippedAndStatesComeBack) {
  MakeRoom({Obj("quiet")});
  RenderStateManager& rs = GR_RenderStates();
  // These are the states that clipping through the stencil may change. They are read by number
  // before and after the draw, so a state missing from this list would go unchecked.
  const int32_t states[] = {30, kRS_StencilEnable, 29, 28, kRS_ColorWriteEnable, kRS_ZWriteEnable,
                            kRS_AlphaTestEnable, kRS_AlphaTestRef, kRS_AlphaTestFunc};
  std::vector<int32_t> before;
  for (int32_t s : states) before.push_back(rs.GetRenderState(s));
  // Flushes first so that pending vertices are counted too, then counts the triangle strips. Only
  // the stencil frame is drawn as strips here, so the count shows whether clipping took place.
  auto stripDraws = [&] {
    VertexBuilder_Flush();
    int n = 0;
    for (const GpuDrawRecord& d : Recorder()->Draws()) n += d.topology == kGpuTopologyTriangleStrip;
    return n;
  };
  const char* text = "a long line of words that will not fit";
  Recorder()->ClearRecording();
  // The frame is 20 x 10, far too small for the wrapped text, so the overflow turns the clipping
  // on.
  Text_DrawInFrame(text, -1, 0xFFFFFF, 1.0f, 20, 10, 0, true, 0, 0);
  EXPECT_EQ(stripDraws(), 2);  // the frame written into the stencil and erased
  std::vector<int32_t> after;
  for (int32_t s : states) after.push_back(rs.GetRenderState(s));
  // Compares the values in the same order as they were read, so a mismatch points to the state
  // that was left changed.
  EXPECT_EQ(after, before);
  // Without wrapping it is never clipped.
  Recorder()->ClearRecording();
  Text_DrawInFrame(text, -1, 0xFFFFFF, 1.0f, 20, 10, 0, false, 0, 0);
  EXPECT_EQ(stripDraws(), 0);
}

}  // namespace room_layer_walk_test
