// The saved-room reader: one layer and its elements from typed buffer values.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/room/LayerScripts.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GCHolders.h"
#include "tests/room/room_fixture.h"

namespace room_saved_layer_test {

namespace {

// Typed values in the saved-room layout.
class SavedLayerWriter {
 public:
  // Alignment 4 pads after each text so that the next value starts on a multiple of 4. The tests
  // that cut a record in steps of 4 rely on this.
  SavedLayerWriter() : buffer(0, BUFFER_GROW, 4) {}
  // Type 6 carries a signed 32-bit value, 5 an unsigned one and 8 a float. A double holds each of
  // these exactly, so the way through Put loses nothing.
  SavedLayerWriter& S(int32_t v) { return Put(6, double(v)); }
  SavedLayerWriter& U(uint32_t v) { return Put(5, double(v)); }
  SavedLayerWriter& F(float v) { return Put(8, double(v)); }
  SavedLayerWriter& T(const char* text) {
    buffer.WriteString(text);
    return *this;
  }
  // Header: id, name, depth, x, y, hspeed, vspeed, visible, dynamic,
  // scripts, effect, shader.
  SavedLayerWriter& Header(int32_t id, const char* name, int32_t begin = -1) {
    // The order of these calls is the layout itself. Both flags are 0, so visible and dynamic must
    // read back as false, and the fractions chosen are exact in a float and can be compared with
    // ==.
    S(id).T(name).S(40).F(1.5f).F(2.5f).F(0.25f).F(-0.5f).S(0).S(0);
    // An end script of -1 means none. The effect 7 and the shader 2 differ so that a swap of the
    // two would show.
    return S(begin).S(-1).S(7).S(2);
  }
  // Writing leaves the position at the end, so a test must rewind before it reads. The returned
  // pointer belongs to this writer and is good only while the writer lives.
  IBuffer* Rewound() {
    buffer.Seek(BUFFER_SEEK_START, 0);
    return &buffer;
  }
  // Public because the cut test takes the raw bytes and the written length from it.
  Buffer_Standard buffer;

 private:
  SavedLayerWriter& Put(int32_t type, double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    buffer.Write(type, &v);
    return *this;
  }
};

// One element of each kind after the header.
void WriteElements(SavedLayerWriter& w) {
  // Each of these lines opens with the count of its kind, here one background, and then gives that
  // element's fields. A layer without elements is therefore four zero counts.
  w.S(1).S(1).S(0).S(9).S(1).S(0).F(2.0f).F(3.0f).S(0).S(0x123456).F(0.5f).F(1.0f).F(0.25f).S(1);  // background
  // The name sits between the first field and the position. The size 2 x 2 comes before the cells,
  // so four cells follow it, and the mask comes last. The fourth cell has its top bit set, which
  // would show a signed conversion.
  w.S(1).S(4).T("ground").F(16.0f).F(32.0f).S(2).S(2).F(0.0f).U(1).U(2).U(3).U(0x80000004u).U(0x7FFFFFFF);
  w.S(1).S(5).F(0.5f).S(1).F(1.0f).F(1.0f).F(45.0f).U(0xFF00FF00u).F(1.0f).F(10.0f).F(20.0f);  // sprite
  // The two last values are the left and top of the tile's part of the sprite. They differ, 0 and
  // 16, so reading them in the wrong order fails.
  w.S(1).S(1).S(6).F(1.0f).F(2.0f).S(16).S(16).F(1.0f).F(1.0f).F(0.0f).U(0xFFFFFFFFu).F(1.0f).S(0).S(16);
}

class SavedLayerTest : public RoomTest {
 protected:
  // An ASSERT can leave a test before its own clean-up, so the shared script instance is dropped
  // here as well, before the base fixture goes.
  void TearDown() override {
    LayerScriptInstance_Drop();
    RoomTest::TearDown();
  }
};

// The same record is read once into the current room and once into a room that is not current.
// Only the setUp flag of the elements may differ between the two passes.
TEST_F(SavedLayerTest, ALayerAndItsElementsAreReadBack) {
  for (const bool current : {true, false}) {
    SCOPED_TRACE(current ? "the current room" : "another room");
    CRoom room;
    if (current) Room_SetCurrent(&room, 0);
    SavedLayerWriter w;
    w.Header(77, "hud_gui_layer", 3);
    WriteElements(w);
    // The record holds no element ids. They must come from the running counter, so each has to lie
    // beyond the id taken here.
    const int32_t firstId = LayerElement_NextId() + 1;
    RoomLayer* layer = Room_ReadLayerState(&room, w.Rewound());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Layer_FindById(&room, 77), layer);
    EXPECT_STREQ(layer->name, "hud_gui_layer");
    // No header field tells the gui kind; only the layer's name hints at it.
    EXPECT_EQ(layer->guiKind, LAYER_GUI);
    EXPECT_EQ(layer->depth, 40);
    EXPECT_EQ(layer->x, 1.5f);
    EXPECT_EQ(layer->vspeed, -0.5f);
    EXPECT_FALSE(layer->visible);
    EXPECT_FALSE(layer->dynamic);
    EXPECT_EQ(layer->beginScript.real, 3.0);
    EXPECT_FALSE(Layer_HasEndScript(layer));
    // The effect stays an integer value, while the begin script above is compared as a real.
    EXPECT_EQ(RValue_Kind(&layer->effect), uint32_t(VALUE_INT32));
    EXPECT_EQ(layer->effect.i32, 7);
    EXPECT_EQ(layer->shader, 2);
    EXPECT_NE(LayerScriptInstance_Get(), nullptr);  // begin script 3 needs it

    // Each element goes in front of the others: the last read comes first.
    std::vector<uint32_t> kinds;
    for (LayerElement* e = layer->first; e; e = e->next) {
      kinds.push_back(e->kind);
      EXPECT_EQ(e->setUp, current);
      EXPECT_GE(e->id, firstId);
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{ELEMENT_TILE, ELEMENT_SPRITE, ELEMENT_TILEMAP, ELEMENT_BACKGROUND}));
    const LayerElement* tile = layer->first;
    EXPECT_EQ(tile->tile.sprite, 6);
    EXPECT_EQ(tile->tile.top, 16);
    EXPECT_EQ(tile->tile.blend, 0xFFFFFFFFu);
    const LayerElement* sprite = tile->next;
    EXPECT_EQ(sprite->sprite.angle, 45.0f);
    EXPECT_EQ(sprite->sprite.blend, 0xFF00FF00u);
    EXPECT_EQ(sprite->sprite.y, 20.0f);
    const LayerElement* tilemap = sprite->next;
    EXPECT_STREQ(tilemap->name, "ground");
    EXPECT_EQ(tilemap->tilemap.width, 2);
    ASSERT_NE(tilemap->tilemap.cells, nullptr);
    // Index 3 is the second cell of the second row in a 2 x 2 map, and its top bit must have
    // survived.
    EXPECT_EQ(tilemap->tilemap.cells[3], 0x80000004u);
    EXPECT_EQ(tilemap->tilemap.mask, 0x7FFFFFFFu);
    const LayerElement* background = tilemap->next;
    ASSERT_NE(background->background, nullptr);
    EXPECT_EQ(background->background->sprite, 9);
    EXPECT_EQ(background->background->blend, 0x123456u);
    EXPECT_EQ(background->background->yscale, 3.0f);
    EXPECT_EQ(background->background->speedType, 1);
    ExpectValid(&room);

    // A copy of the room owns its own copy of the tilemap's name.
    const int32_t tilemapId = tilemap->id;
    CRoom copy;
    Room_CopyLayers(&copy, &room);
    // The source is cleared before the copy's name is read. If the two shared one text, the name
    // would be gone by then.
    Room_ClearLayers(&room);
    const LayerElement* copied = copy.elementMap[tilemapId];
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->name, "ground");
    Room_ClearLayers(&copy);
    // The room is a local of this pass, so it must stop being the current room before it is
    // destroyed.
    Room_SetCurrent(nullptr, -1);
    // Dropped here so that the second pass has to make the script instance itself for the check on
    // it to hold.
    LayerScriptInstance_Drop();
  }
}

// Reading with no room must use up exactly one record. The second read shows it: id 6 appears only
// if the position stands right behind the first record's tiles.
TEST_F(SavedLayerTest, WithoutARoomTheRecordIsReadAndDropped) {
  SavedLayerWriter w;
  w.Header(5, "a");
  WriteElements(w);
  w.Header(6, "b");
  w.S(0).S(0).S(0).S(0);
  IBuffer* buffer = w.Rewound();
  EXPECT_EQ(Room_ReadLayerState(nullptr, buffer), nullptr);
  // The next record starts where the first one ended.
  CRoom room;
  RoomLayer* second = Room_ReadLayerState(&room, buffer);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->id, 6);
  // One layer, not two: the dropped record was not added anywhere.
  EXPECT_EQ(room.layerCount, 1);
  Room_ClearLayers(&room);
}

// Counts and sizes come from the data, so they must be checked against what the buffer still holds
// before memory is taken for them. The layer is returned all the same, with intact set to false.
TEST_F(SavedLayerTest, ATruncatedRecordNeverAllocatesBeyondTheBuffer) {
  struct Case {
    const char* what;
    std::vector<int32_t> after;  // s32 values after the header
  };
  const Case cases[] = {
      {"a huge background count", {0x7FFFFFFF}},
      {"a huge tilemap", {0, 1, 4, 0x0, 0x0, 0x0, 100000, 100000}},
      {"nothing after the header", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedLayerWriter w;
    w.Header(9, "short");
    for (int32_t v : c.after) w.S(v);
    CRoom room;
    bool intact = true;
    RoomLayer* layer = Room_ReadLayerState(&room, w.Rewound(), &intact);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(intact);
    EXPECT_LE(layer->count, 2);
    for (LayerElement* e = layer->first; e; e = e->next) {
      if (e->kind != ELEMENT_TILEMAP) continue;
      // A tilemap whose cells cannot be read has no cells and width 0, so the size never promises
      // cells that are missing.
      EXPECT_EQ(e->tilemap.cells, nullptr);
      EXPECT_EQ(e->tilemap.width, 0);
    }
    ExpectValid(&room);
    Room_ClearLayers(&room);
  }
}

// Two layers with one id in a room would make the lookup by id ambiguous, so the first keeps 5 and
// the second draws a new id.
TEST_F(SavedLayerTest, ARepeatedLayerIdGetsANewOne) {
  SavedLayerWriter w;
  for (int k = 0; k < 2; ++k) {
    w.Header(5, "twice");
    w.S(0).S(0).S(0).S(0);
  }
  IBuffer* buffer = w.Rewound();
  CRoom room;
  RoomLayer* first = Room_ReadLayerState(&room, buffer);
  RoomLayer* second = Room_ReadLayerState(&room, buffer);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->id, 5);
  EXPECT_NE(second->id, 5);
  EXPECT_EQ(Layer_FindById(&room, second->id), second);
  EXPECT_EQ(room.layerCount, 2);
  ExpectValid(&room);
  Room_ClearLayers(&room);
}

// Run-time ids count upwards. Taking INT32_MAX from a record as the highest id would leave no room
// for the next one, so both it and the negative id are replaced.
TEST_F(SavedLayerTest, AnIdBeyondTheGamesRangeIsReplacedSoRunTimeIdsNeverOverflow) {
  SavedLayerWriter w;
  for (const int32_t id : {INT32_MAX, -4}) {
    w.Header(id, "far");
    w.S(0).S(0).S(0).S(0);
  }
  IBuffer* buffer = w.Rewound();
  CRoom room;
  RoomLayer* far = Room_ReadLayerState(&room, buffer);
  RoomLayer* negative = Room_ReadLayerState(&room, buffer);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(negative, nullptr);
  EXPECT_GT(far->id, 0);
  EXPECT_NE(far->id, INT32_MAX);
  // Both replacements come from the rising counter, so the later record has the greater id, and
  // the next id drawn is greater still.
  EXPECT_GT(negative->id, far->id);
  EXPECT_GT(Layer_NextRuntimeId(), negative->id);
  Room_ClearLayers(&room);
}

// Gives a method value something to be bound to.
RValue* SavedLayerTestScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// Compares written bytes only: a growing buffer can have more memory than the record fills.
std::vector<uint8_t> BytesUpTo(const IBuffer& buffer, int64_t end) {
  return std::vector<uint8_t>(buffer.data, buffer.data + end);
}

// Reading and then writing must give the same bytes. The element list runs from tile to
// background, so the writer has to put the kinds back into record order. With one element of each
// kind, the order within a kind is not tested.
TEST_F(SavedLayerTest, AWrittenLayerIsTheRecordItWasReadFrom) {
  SavedLayerWriter w;
  w.Header(77, "hud", 3);
  WriteElements(w);
  IBuffer* source = w.Rewound();
  CRoom room;
  // Starts as false so that the reader has to set it; the tests for damaged records start from
  // true for the same reason.
  bool intact = false;
  RoomLayer* layer = Room_ReadLayerState(&room, source, &intact);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(intact);
  const int64_t written = source->position;
  // Elements that are not saved are left out of the counts.
  Layer_AddElement(&room, layer, LayerElement_New(ELEMENT_TEXT), false);
  Buffer_Standard copy(0, BUFFER_GROW, 4);
  Layer_WriteState(layer, &copy);
  ASSERT_EQ(copy.position, written);
  EXPECT_EQ(BytesUpTo(copy, written), BytesUpTo(*source, written));
  Room_ClearLayers(&room);
}

TEST_F(SavedLayerTest, EveryCutOfAWholeRecordIsReportedDamaged) {
  SavedLayerWriter w;
  w.Header(3, "cut");
  WriteElements(w);
  const int32_t whole = int32_t(w.buffer.position);
  // Runs from an empty buffer up to the whole record less its last value, so each value is once
  // the first one missing.
  for (int32_t cut = 0; cut < whole; cut += 4) {
    // A fixed buffer cannot grow, so its end is really the end of the data.
    Buffer_Standard part(cut, BUFFER_FIXED, 4);
    std::copy(w.buffer.data, w.buffer.data + cut, part.data);
    bool intact = true;
    // Without a room the result is null for a whole record too, so intact alone tells the damage.
    EXPECT_EQ(Room_ReadLayerState(nullptr, &part, &intact), nullptr);
    EXPECT_FALSE(intact) << "cut at " << cut;
  }
}

// A method has no script index to store, so it becomes -1, while the plain index 4 beside it
// survives.
TEST_F(SavedLayerTest, MethodsAndUnsavableValuesAreWrittenAsMinusOne) {
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 5, "scripted");
  CValue method = CValue::Method(&SavedLayerTestScript, nullptr);
  Layer_SetBeginScript(layer, &method.v);
  RValue end;
  end.flags = 0;
  RValue_InitReal(&end, 4.0);
  Layer_SetEndScript(layer, &end);
  LayerElement* map = LayerElement_New(ELEMENT_TILEMAP);
  map->tilemap.width = 3;  // no cells to be had: saved as 0 x 0
  map->tilemap.height = 2;
  Layer_AddElement(&room, layer, map, false);
  Buffer_Standard out(0, BUFFER_GROW, 4);
  Layer_WriteState(layer, &out);
  out.Seek(BUFFER_SEEK_START, 0);
  CRoom other;
  bool intact = false;
  RoomLayer* back = Room_ReadLayerState(&other, &out, &intact);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(intact);  // a 0 x 0 tilemap is a whole record
  EXPECT_EQ(RValue_AsReal(&back->beginScript), -1.0);
  EXPECT_EQ(RValue_AsReal(&back->endScript), 4.0);
  ASSERT_NE(back->first, nullptr);
  EXPECT_EQ(back->first->kind, ELEMENT_TILEMAP);
  EXPECT_EQ(back->first->tilemap.width, 0);
  EXPECT_EQ(out.position, out.usedSize);  // nothing left over: the counts matched
  Room_ClearLayers(&other);
  Room_ClearLayers(&room);
}

}  // namespace

}  // namespace room_saved_layer_test
