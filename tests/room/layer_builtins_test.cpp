// The layer built-ins: argument rules, presets and count texts, lookups and
// listings, the target room, layer properties and sprite elements.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/room/LayerBuiltins.h"
#include "engine/room/LayerScripts.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GCHolders.h"
#include "tests/room/room_fixture.h"
#include "tests/support/builtin_call.h"

namespace layer_builtins_test {

namespace {

// Runs the layer built-ins by name and compares what they return and raise as plain text, so one
// table can hold reals, references, arrays and errors side by side. Call produces an Outcome, with
// Show turning the returned value into its text. The fixture builds three room assets and two
// running copies that each own a layer "bg", which lets a test tell which room a call reached.
// Target room, forced depth and the script instance live outside those rooms, so TearDown resets
// them.
struct Outcome {
  std::string result;  // see Show
  std::string error;   // empty when nothing was raised
};

// A value as text: reals as %g, "ref(type,index)", "[a,b]", "true"/"false",
// quoted strings, "undefined".
std::string Show(const RValue& v) {
  char buffer[64];
  switch (RValue_Kind(&v)) {
    case VALUE_REAL:
      // Ten significant digits keep a 32-bit colour whole: 4294967295 prints as such, where plain
      // %g would give 4.29497e+09.
      std::snprintf(buffer, sizeof buffer, "%.10g", v.real);
      return buffer;
    case VALUE_BOOL:
      return v.real > 0.5 ? "true" : "false";
    case VALUE_REF:
      std::snprintf(buffer, sizeof buffer, "ref(%x,%d)", RValue_RefType(&v), RValue_RefIndex(&v));
      return buffer;
    case VALUE_STRING:
      return "\"" + std::string(RValue_StringText(&v)) + "\"";
    case VALUE_ARRAY: {
      std::string out = "[";
      // A null array prints as "[]", the same as an empty one, and nested arrays go through Show
      // again.
      for (int32_t i = 0; v.arr && i < v.arr->length; ++i) out += (i ? "," : "") + Show(v.arr->items[i]);
      return out + "]";
    }
    case VALUE_UNDEFINED:
      return "undefined";
    default:
      // Gives a value of an unlisted kind a readable text, so an expected "5" fails with the kind
      // number in the message instead of passing for a real.
      return "kind " + std::to_string(RValue_Kind(&v));
  }
}

// Checks first that the name is in the built-in table and is more than a placeholder, since a
// misspelt row would otherwise be hard to tell from a wrong answer. The result is shown even when
// an error was raised, which is how the tests see the preset a failed call leaves behind. The
// arguments are moved into the call, so they can be used once.
Outcome Call(const char* name, std::vector<CValue> args) {
  Outcome o;
  CValue result;
  const int32_t index = BuiltinFunction_IndexOf(name);
  EXPECT_GE(index, 0) << name;
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(index)) << name;
  o.error = MessageOf([&] { CallBuiltinInto(&result, name, std::move(args)); }, "");
  o.result = Show(result.v);
  return o;
}

// Must match Show's form for references, hex type first: id 12 gives "ref(8000006,12)".
std::string LayerRef(int32_t id) { return "ref(8000006," + std::to_string(id) + ")"; }

// Kept at namespace scope so that a lambda without captures can count it up. It is not reset
// between tests, so a test can't rely on a particular handle number.
int32_t g_sequenceInstances = 0;

class LayerBuiltinTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    // Room 0: an asset and its running (current) copy; room 1: persistent,
    // with a running copy; room 2: an asset only.
    for (int32_t k = 0; k < 3; ++k) {
      // The asset and the running copy of a room are separate CRoom objects with separate "bg"
      // layers, so a change to one does not show in the other.
      assets_[k] = new CRoom();
      Room_SetSlot(k, assets_[k], ("room" + std::to_string(k)).c_str());
      Layer_Create(assets_[k], 0, "bg");
    }
    current_ = new CRoom();
    Layer_Create(current_, 0, "bg");
    Room_SetRunning(0, current_);
    Room_SetCurrent(current_, 0);
    running1_ = new CRoom();
    running1_->persistent = 1;
    Layer_Create(running1_, 0, "bg");
    Room_SetRunning(1, running1_);
    RoomService_Hooks.sequenceInstanceCreate = [](CRoom*, LayerElement*) { return ++g_sequenceInstances; };
    RoomService_Hooks.sequenceInstanceFree = [](int32_t) {};
  }
  void TearDown() override {
    // A target room or forced depth left set would carry over into the next test, whose rooms are
    // new objects. These resets run before the base class takes its own state down.
    Layer_SetTargetRoomIndex(-1);
    Layer_ForceDrawDepth(false, 0);
    LayerScriptInstance_Drop();
    RoomTest::TearDown();
  }

  RoomLayer* Named(CRoom* room, int32_t depth, const char* name) { return Layer_Create(room, depth, name); }
  // A layer with a chosen id (as the room data gives them).
  RoomLayer* WithId(CRoom* room, int32_t id, int32_t depth, const char* name) {
    // Layer_Create takes no id, so the layer is filled in by hand and then linked into the room.
    auto* l = new RoomLayer();
    l->id = id;
    l->depth = depth;
    l->name = name;
    Room_LinkLayer(room, l);
    return l;
  }
  static int32_t AddElement(CRoom* room, RoomLayer* layer, uint32_t kind, const char* name = nullptr,
                            bool start = false) {
    LayerElement* e = LayerElement_New(kind);
    e->name = name;
    return Layer_AddElement(room, layer, e, start);
  }

 public:  // the target-room table names the rooms by member
  // C++ does not let a derived test class form &LayerBuiltinTest::current_ for a protected member,
  // so these fields have to be public.
  CRoom* assets_[3] = {nullptr, nullptr, nullptr};
  CRoom* current_ = nullptr;
  CRoom* running1_ = nullptr;
};

// ---- presets and count texts ------------------------------------------------------------------------

TEST_F(LayerBuiltinTest, PresetsComeBeforeTheCountCheck) {
  // A call with the wrong number of arguments raises an error and still leaves a result, because
  // the preset is written before the count is checked. The two expectations of a row therefore
  // belong together: layer_get_depth without arguments gives both -1 and its message.
  struct Case {
    const char* name;
    std::vector<CValue> args;
    const char* result;
    const char* error;
  };
  // Presets differ in value and in kind: layer_exists gives the real 0, sequence_instance_exists
  // the boolean false, layer_get_id a layer reference to -1, and layer_get_id_at_depth an array
  // holding -1. The messages vary in wording as well and are compared in full.
  const Case cases[] = {
      {"layer_get_id", {}, "ref(8000006,-1)", "layer_get_id() - takes a single argument"},
      {"layer_get_id_at_depth", {}, "[-1]", "layer_get_id_at_depth() - takes a single argument"},
      {"layer_get_name", {}, "-1", "layer_get_name() - takes a layer name or ID"},
      {"layer_get_all", {1}, "-1", "layer_get_all() - doesn't take any arguments"},
      {"layer_get_all_elements", {}, "-1", "layer_get_all_elements() - takes one argument"},
      {"layer_get_element_layer", {}, "-1", "layer_get_element_layer() - takes a single parameter"},
      {"layer_get_element_type", {}, "-1", "layer_get_element_type() - takes a single parameter"},
      {"layer_force_draw_depth", {1}, "undefined", "layer_force_draw_depth() - takes two parameters"},
      {"layer_exists", {}, "0", "layer_exists() - wrong number of arguments"},
      {"layer_get_visible", {}, "0", "layer_get_visible() - wrong number of arguments"},
      {"layer_get_depth", {}, "-1", "layer_get_depth() - wrong number of arguments"},
      {"layer_get_x", {}, "0", "layer_get_x() - wrong number of arguments"},
      {"layer_instance_get_instance", {}, "-4", "layer_instance_get_instance() - wrong number of arguments"},
      {"layer_script_begin", {"bg"}, "-1", "layer_script_begin() - wrong number of arguments"},
      {"layer_x", {"bg"}, "-1", "layer_x() - wrong number of arguments"},
      {"layer_set_visible", {"bg"}, "-1", "layer_set_visible() - wrong number of arguments"},
      {"sequence_instance_exists", {}, "false", "sequence_instance_exists() - wrong number of arguments"},
      {"layer_sprite_get_alpha", {}, "-1", "layer_sprite_get_alpha() - wrong number of arguments"},
      {"layer_sprite_get_xscale", {1, 2}, "-1", "layer_sprite_get_xscale() - wrong number of arguments"},
      {"layer_sprite_index", {1}, "0", "layer_sprite_index() - wrong number of arguments"},
      {"layer_sprite_exists", {1}, "0", "layer_sprite_exists() - wrong number of arguments"},
      {"layer_sprite_create", {"bg"}, "-1", "layer_sprite_create() - wrong number of arguments"},
      // Not counted: these take what they are given.
      {"layer_get_target_room", {1, 2}, "-1", ""},
      {"layer_is_draw_depth_forced", {1}, "0", ""},
      {"layer_set_target_room", {}, "undefined", ""},
  };
  for (const Case& c : cases) {
    const Outcome o = Call(c.name, c.args);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.error, c.error) << c.name;
  }
}

// ---- the layer argument rule -------------------------------------------------------------------------

TEST_F(LayerBuiltinTest, LayerArgumentsAreNamesIdsOrLayerReferences) {
  // The depths -10, 10 and 5 identify the layers in the answers below. None may be -1, which
  // layer_get_depth also returns when it finds no layer. The two names differ only in case, so a
  // lookup of "Trees" matches both and depth has to decide.
  RoomLayer* low = Named(current_, -10, "trees");
  Named(current_, 10, "TREES");
  RoomLayer* twelve = WithId(current_, 12, 5, "twelve");
  struct Case {
    const char* what;
    CValue layer;
    std::string id;  // layer_get_depth's answer names the layer found
    const char* error;
  };
  const Case cases[] = {
      {"a name in capitals finds the lowest-depth match", CValue("Trees"), "-10", ""},
      {"the number 12 is layer id 12", CValue(12), "5", ""},
      {"a layer reference", CValue::Ref(REFTYPE_LAYER, 12), "5", ""},
      {"an int64 id", CValue::Int64(12), "5", ""},
      {"an unknown id", CValue(4444), "-1", ""},
      {"a sprite reference", CValue::Ref(0x1000001, 12), "-1",
       "layer_get_depth argument 1 incorrect type (sprite) expecting a layer"},
      {"undefined", CValue::Undefined(), "-1",
       "layer_get_depth argument 1 incorrect type (undefined) expecting a layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CConsoleCapture out(PlatformConsole::Output);
    const Outcome o = Call("layer_get_depth", {c.layer});
    EXPECT_EQ(o.result, c.id);
    EXPECT_EQ(o.error, c.error);
    // Console output is expected in one situation, a well-formed argument that names no layer,
    // like id 4444. A found layer prints nothing, and an argument of the wrong type raises an
    // error instead.
    EXPECT_EQ(out.Text().empty(), c.id != "-1" || !o.error.empty());
  }
  EXPECT_EQ(Call("layer_get_id", {"TREES"}).result, LayerRef(low->id));
  // layer_get_id reads any argument as text: 12 names a layer called "12".
  EXPECT_EQ(Call("layer_get_id", {12}).result, "ref(8000006,-1)");
  // From here the number 12 leads to two layers: layer_get_id reads it as the name "12" and finds
  // this one, while layer_exists reads it as an id and finds the layer made by WithId.
  RoomLayer* called12 = Named(current_, 0, "12");
  EXPECT_EQ(Call("layer_get_id", {12}).result, LayerRef(called12->id));
  EXPECT_EQ(Call("layer_exists", {12}).result, "1");
  EXPECT_EQ(Call("layer_exists", {twelve->id + 1000}).result, "0");
  // The element layer id is a plain number that names the layer.
  const int32_t e = AddElement(current_, twelve, ELEMENT_SPRITE);
  const Outcome owner = Call("layer_get_element_layer", {e});
  // A bare number, where layer_get_id would answer with a reference; the layer argument rule
  // accepts both forms.
  EXPECT_EQ(owner.result, "12");
  EXPECT_EQ(Call("layer_exists", {12.0}).result, "1");
  // No target room: no layer.
  Room_SetCurrent(nullptr, -1);
  EXPECT_EQ(Call("layer_exists", {"trees"}).result, "0");
  EXPECT_EQ(Call("layer_get_id", {"trees"}).result, "ref(8000006,-1)");
}

// ---- lookups and listings ------------------------------------------------------------------------------

TEST_F(LayerBuiltinTest, LookupsAndListings) {
  RoomLayer* named = Named(current_, 100, "hundred");
  // Shares depth 100 with the named layer, so the depth lookup and layer_get_all below would each
  // list one more entry if dynamic layers were included. By its id it can still be reached, with
  // an empty name.
  RoomLayer* dynamic = Layer_CreateDynamic(current_, 100);
  AddElement(current_, dynamic, ELEMENT_SPRITE);
  RoomLayer* bg = Layer_FindByName(current_, "bg");
  {
    CConsoleCapture out;
    EXPECT_EQ(Call("layer_get_id", {"nothing"}).result, "ref(8000006,-1)");
    EXPECT_EQ(out.Text(), "");  // silently
  }
  EXPECT_EQ(Call("layer_get_id_at_depth", {100}).result, "[" + LayerRef(named->id) + "]");
  EXPECT_EQ(Call("layer_get_id_at_depth", {55}).result, "[-1]");
  EXPECT_EQ(Call("layer_get_all", {}).result, "[" + LayerRef(bg->id) + "," + LayerRef(named->id) + "]");
  EXPECT_EQ(Call("layer_get_name", {named->id}).result, "\"hundred\"");
  EXPECT_EQ(Call("layer_get_name", {dynamic->id}).result, "\"\"");
  EXPECT_EQ(Call("layer_get_element_type", {dynamic->first->id}).result, "4");
  // The element is a sprite and holds no instance, so the answer is the same -4 as the preset.
  EXPECT_EQ(Call("layer_instance_get_instance", {dynamic->first->id}).result, "-4");
  {
    // One capture spans the three calls, so the expected text also fixes their order. These
    // failures go to the console and leave just -1 as the result.
    CConsoleCapture out(PlatformConsole::Output);
    EXPECT_EQ(Call("layer_get_depth", {"missing"}).result, "-1");
    EXPECT_EQ(Call("layer_get_all_elements", {"missing"}).result, "-1");
    EXPECT_EQ(Call("layer_get_element_type", {99999}).result, "-1");
    EXPECT_EQ(out.Text(),
              "layer_get_depth() - layer not found in current room\n"
              "layer_get_all_elements() - can't find specified layer\n"
              "layer_get_element_type() - can't find specified element\n");
  }

  // Listing elements skips destroyed instances and expands stored cells.
  CInstance* alive = Loose(100001, 100.0f);
  CInstance* dead = Loose(100002, 100.0f);
  Layer_AddInstance(current_, named, alive);
  Layer_AddInstance(current_, named, dead);
  // The flag is set directly, so the element of this instance stays on the layer and the listing
  // itself has to leave it out.
  dead->m_instanceFlags |= INSTANCE_DESTROYED;
  LayerElement* tilemap = LayerElement_New(ELEMENT_TILEMAP);
  // Static because the tilemap points at these bytes rather than holding them, and const because
  // expanding must leave the source as it was, which is checked further down.
  static const uint8_t kPacked[] = {0x83, 7, 0, 0, 0};  // four cells of 7
  tilemap->tilemap.width = 2;
  tilemap->tilemap.height = 2;
  tilemap->tilemap.packed = kPacked;
  tilemap->tilemap.packedSize = sizeof kPacked;
  const int32_t tilemapId = Layer_AddElement(current_, named, tilemap, false);
  const int32_t aliveId = current_->instanceElementMap[alive->m_id]->id;
  const Outcome listed = Call("layer_get_all_elements", {"hundred"});
  EXPECT_EQ(listed.result, "[" + std::to_string(aliveId) + "," + std::to_string(tilemapId) + "]");
  // Listing the elements is what filled the cells. The test stops here if they are null, since the
  // next line reads the last cell of the 2 by 2 map, index 3.
  ASSERT_NE(tilemap->tilemap.cells, nullptr);
  EXPECT_EQ(tilemap->tilemap.cells[3], 7u);
  EXPECT_EQ(kPacked[0], 0x83);
  EXPECT_EQ(Call("layer_instance_get_instance", {aliveId}).result, "ref(4000001,100001)");
  // The layers go first, while the instances that their elements stand for still exist.
  Room_ClearLayers(current_);
  FreeLoose();
}

// The first calls must leave no script instance behind: -1 means no script, and it appears only
// once script 4 is accepted. The layer is looked up before the script is judged, so "scr" raises
// an error on "bg" but none on a missing layer. The end script still reads -1 at the close because
// the failed attempts stored nothing.
TEST_F(LayerBuiltinTest, ScriptsThroughTheBuiltins) {
  EXPECT_EQ(Call("layer_script_begin", {"bg", -1}).result, "-1");
  EXPECT_EQ(LayerScriptInstance_Get(), nullptr);  // -1 is no script
  EXPECT_EQ(Call("layer_script_begin", {"bg", "scr"}).error, "layer_script_begin :: invalid script reference");
  EXPECT_EQ(Call("layer_script_end", {"bg", CValue::NewStruct()}).error,
            "layer_script_end :: invalid script reference");
  EXPECT_EQ(Call("layer_script_end", {"missing", "scr"}).error, "");  // no layer: silent
  EXPECT_EQ(Call("layer_script_begin", {"bg", 4}).error, "");
  EXPECT_NE(LayerScriptInstance_Get(), nullptr);
  EXPECT_EQ(Call("layer_get_script_begin", {"bg"}).result, "4");
  EXPECT_EQ(Call("layer_get_script_end", {"bg"}).result, "-1");
}

TEST_F(LayerBuiltinTest, TheForcedDepthIsClampedAndOutlivesRooms) {
  struct Case {
    CValue force, depth;
    const char* forced;
    const char* depthText;
  };
  // The depth is held within -16000 and 16000 and loses its fraction, so 20000 becomes 16000 and
  // 12.9 becomes 12. The force flag counts as true above one half: 0.4 is off, 0.6 is on. The
  // depth is stored even when the flag is off, as the row with 5 shows.
  const Case cases[] = {
      {true, 20000, "1", "16000"}, {0.4, -30000, "0", "-16000"}, {false, 5, "0", "5"}, {0.6, 12.9, "1", "12"}};
  for (const Case& c : cases) {
    Call("layer_force_draw_depth", {c.force, c.depth});
    Room_SetCurrent(assets_[2], 2);  // room changes keep it
    EXPECT_EQ(Call("layer_is_draw_depth_forced", {}).result, c.forced);
    EXPECT_EQ(Call("layer_get_forced_depth", {}).result, c.depthText);
    Room_SetCurrent(current_, 0);
  }
}

// ---- target room and layer properties ------------------------------------------------------------------

TEST_F(LayerBuiltinTest, TheTargetRoomResolvesToACopyTheAssetOrTheCurrentRoom) {
  struct Case {
    const char* what;
    int32_t index;
    // A pointer to a member, resolved with this->* inside the loop; null means that the row names
    // an asset slot instead.
    CRoom* LayerBuiltinTest::*expected;
    int32_t asset;  // or an asset slot when expected is null
  };
  // Room 0 is the current room and has a running copy, but it is not persistent, so naming it by
  // index reaches the asset. Room 1 is persistent and gives its running copy. An index of -1 or 99
  // falls back to the current room.
  const Case cases[] = {
      {"none set", -1, &LayerBuiltinTest::current_, -1},
      {"beyond the table", 99, &LayerBuiltinTest::current_, -1},
      {"a persistent room with a running copy", 1, &LayerBuiltinTest::running1_, -1},
      {"the current room's index while not persistent", 0, nullptr, 0},
      {"an asset without a running copy", 2, nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call("layer_set_target_room", {c.index});
    // The index comes back as it was given, even 99, although the room behind it is then the
    // current one.
    EXPECT_EQ(Call("layer_get_target_room", {}).result, std::to_string(c.index));
    CRoom* expected = c.expected ? this->*c.expected : assets_[c.asset];
    EXPECT_EQ(Layer_GetTargetRoom(), expected);
    // Every room has a "bg", so the write succeeds whichever room is the target, and the loop
    // below finds out where the 33 landed. It also puts x back to 0, or the next row would see
    // this row's value.
    EXPECT_EQ(Call("layer_x", {"bg", 33}).result, "-1");
    for (CRoom* room : {current_, running1_, assets_[0], assets_[1], assets_[2]}) {
      RoomLayer* bg = Layer_FindByName(room, "bg");
      EXPECT_EQ(bg->x, room == expected ? 33.0f : 0.0f);
      bg->x = 0.0f;
    }
    Call("layer_reset_target_room", {});
    EXPECT_EQ(Layer_GetTargetRoom(), current_);
  }
}

TEST_F(LayerBuiltinTest, PropertySettersAndTheVisibleNotice) {
  RoomLayer* bg = Layer_FindByName(current_, "bg");
  {
    CConsoleCapture out(PlatformConsole::Output);
    EXPECT_EQ(Call("layer_set_visible", {"missing", 0}).result, "-1");
    EXPECT_EQ(out.Text(), "layer_set_visible() - could not find specified layer in current room\n");
    // Without this the notice from layer_set_visible would still be in the capture and hide that
    // layer_x stays silent.
    out.Clear();
    EXPECT_EQ(Call("layer_x", {"missing", 3}).result, "-1");
    EXPECT_EQ(out.Text(), "");
  }
  // Visibility is decided at one half, so 0.4 hides the layer and 0.6 shows it.
  Call("layer_set_visible", {"bg", 0.4});
  EXPECT_FALSE(bg->visible);
  EXPECT_EQ(Call("layer_get_visible", {"bg"}).result, "0");
  Call("layer_set_visible", {"bg", 0.6});
  EXPECT_EQ(Call("layer_get_visible", {"bg"}).result, "1");
  Call("layer_x", {"bg", 1.5});
  Call("layer_y", {"bg", -2.5});
  Call("layer_hspeed", {"bg", 3});
  Call("layer_vspeed", {"bg", 4});
  // The shader is kept as a whole number, so 9.7 reads back as 9, while the positions above keep
  // their fractions.
  Call("layer_shader", {"bg", 9.7});
  EXPECT_EQ(Call("layer_get_x", {"bg"}).result, "1.5");
  EXPECT_EQ(Call("layer_get_y", {"bg"}).result, "-2.5");
  EXPECT_EQ(Call("layer_get_hspeed", {"bg"}).result, "3");
  EXPECT_EQ(Call("layer_get_vspeed", {"bg"}).result, "4");
  EXPECT_EQ(Call("layer_get_shader", {"bg"}).result, "9");
}

TEST_F(LayerBuiltinTest, SequenceInstancesAreFoundThroughTheRoomsSequenceElements) {
  RoomLayer* bg = Layer_FindByName(current_, "bg");
  LayerElement* e = LayerElement_New(ELEMENT_SEQUENCE);
  e->sequence.sequence = 6;
  // Added with start set, after which the room lists the element in sequenceElementIds. The
  // lookups then ask for 6, the number stored above, as a plain number or as a reference with
  // index 6.
  const int32_t id = Layer_AddElement(current_, bg, e, true);
  ASSERT_EQ(current_->sequenceElementIds.size(), 1u);
  EXPECT_EQ(Call("sequence_instance_exists", {6}).result, "true");
  EXPECT_EQ(Call("sequence_instance_exists", {CValue::Ref(0x1000009, 6)}).result, "true");
  EXPECT_EQ(Call("sequence_instance_exists", {5}).result, "false");
  Call("layer_sprite_destroy", {id});  // any kind goes
  EXPECT_EQ(Call("sequence_instance_exists", {6}).result, "false");
}

// ---- sprite elements ---------------------------------------------------------------------------------------

TEST_F(LayerBuiltinTest, SpriteGettersOfUnknownIdsGiveTheirPresets) {
  RoomLayer* bg = Layer_FindByName(current_, "bg");
  // A real element of the wrong kind: the sprite getters must treat its id just like 4242, which
  // names nothing.
  const int32_t text = AddElement(current_, bg, ELEMENT_TEXT);
  struct Case {
    const char* name;
    const char* preset;
  };
  const Case cases[] = {{"layer_sprite_get_sprite", "-1"}, {"layer_sprite_get_index", "-1"},
                        {"layer_sprite_get_speed", "0"},   {"layer_sprite_get_xscale", "1"},
                        {"layer_sprite_get_yscale", "1"},  {"layer_sprite_get_angle", "0"},
                        {"layer_sprite_get_blend", "0"},   {"layer_sprite_get_alpha", "0"},
                        {"layer_sprite_get_x", "0"},       {"layer_sprite_get_y", "0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.name, {4242}).result, c.preset) << c.name;
    EXPECT_EQ(Call(c.name, {text}).result, c.preset) << c.name << " of a text element";
  }
  // A sprite setter given a text element changes nothing.
  Call("layer_sprite_alpha", {text, 0.25});
  // Read from the element itself, because layer_sprite_get_alpha would answer 0 for a text element
  // whether or not the setter had touched it.
  EXPECT_EQ(current_->elementMap[text]->text.alpha, 1.0f);
}

TEST_F(LayerBuiltinTest, SpriteElementsAreCreatedReadAndChanged) {
  const Outcome made = Call("layer_sprite_create", {"bg", 10, 20.5, 3});
  ASSERT_EQ(made.error, "");
  // The error check above has to come first: a failed create leaves "-1", which std::stoi would
  // accept as an id.
  const int32_t id = std::stoi(made.result);
  LayerElement* e = current_->elementMap[id];
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->setUp);  // the target is the current room
  EXPECT_EQ(Call("layer_sprite_get_blend", {id}).result, "4294967295");
  EXPECT_EQ(Call("layer_sprite_get_sprite", {id}).result, "3");
  EXPECT_EQ(Call("layer_sprite_get_x", {id}).result, "10");
  EXPECT_EQ(Call("layer_sprite_get_y", {id}).result, "20.5");
  EXPECT_EQ(Call("layer_sprite_exists", {"bg", id}).result, "1");
  struct Setter {
    const char* set;
    CValue value;
    const char* get;
    const char* expected;
  };
  // Each row writes through one built-in and reads through another, so both must agree on the
  // field; layer_sprite_change is read back by layer_sprite_get_sprite. The blend 4278190335 is
  // 0xFF0000FF, which does not fit a signed 32-bit integer and would come back as -16776961 if it
  // were read as one.
  const Setter setters[] = {
      {"layer_sprite_change", 8, "layer_sprite_get_sprite", "8"},
      {"layer_sprite_speed", 0.5, "layer_sprite_get_speed", "0.5"},
      {"layer_sprite_xscale", -2, "layer_sprite_get_xscale", "-2"},
      {"layer_sprite_yscale", 3, "layer_sprite_get_yscale", "3"},
      {"layer_sprite_angle", 90, "layer_sprite_get_angle", "90"},
      {"layer_sprite_blend", 4278190335.0, "layer_sprite_get_blend", "4278190335"},
      {"layer_sprite_alpha", 0.25, "layer_sprite_get_alpha", "0.25"},
      {"layer_sprite_x", -7, "layer_sprite_get_x", "-7"},
      {"layer_sprite_y", 8, "layer_sprite_get_y", "8"},
  };
  for (const Setter& s : setters) {
    EXPECT_EQ(Call(s.set, {id, s.value}).result, "-1") << s.set;
    EXPECT_EQ(Call(s.get, {id}).result, s.expected) << s.get;
  }
  EXPECT_EQ(Call("layer_sprite_destroy", {id}).result, "-1");
  EXPECT_EQ(Call("layer_sprite_exists", {"bg", id}).result, "0");
  // The alpha was set to 0.25 in the loop, so 0 here is the getter's preset for an id that is
  // gone.
  EXPECT_EQ(Call("layer_sprite_get_alpha", {id}).result, "0");

  // This message ends in a newline, unlike the one layer_background_create raises for a missing
  // layer.
  EXPECT_EQ(Call("layer_sprite_create", {"missing", 0, 0, 0}).error,
            "layer_sprite_create() - could not find specified layer in current room\n");
}

// Room 2 is the target but not the current room, so the element goes into the asset's map with
// setUp still false, where the same call on the current room sets it up. Its id must not turn up
// in the current room.
TEST_F(LayerBuiltinTest, AnElementMadeForAnotherRoomIsNotSetUp) {
  Call("layer_set_target_room", {2});
  const int32_t id = std::stoi(Call("layer_sprite_create", {"bg", 0, 0, 1}).result);
  LayerElement* e = assets_[2]->elementMap[id];
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->setUp);
  EXPECT_EQ(current_->elementMap.count(id), 0u);
}

// The name lookup ignores case and stops at the first element that matches: "DECO" meets the tile
// "Deco", is judged on that and gives -1, although a sprite "deco" comes later. The exists check
// goes by id, so the tile does not get in its way.
TEST_F(LayerBuiltinTest, GetIdAndExistsDecideAtTheFirstMatch) {
  RoomLayer* bg = Layer_FindByName(current_, "bg");
  const int32_t sprite = AddElement(current_, bg, ELEMENT_SPRITE, "deco");
  AddElement(current_, bg, ELEMENT_TILE, "Deco");  // inserted before the sprite
  const int32_t tree = AddElement(current_, bg, ELEMENT_SPRITE, "tree");
  EXPECT_EQ(Call("layer_sprite_get_id", {"bg", "DECO"}).result, "-1");
  EXPECT_EQ(Call("layer_sprite_get_id", {"bg", "Tree"}).result, std::to_string(tree));
  EXPECT_EQ(Call("layer_sprite_get_id", {"missing", "tree"}).result, "-1");
  EXPECT_EQ(Call("layer_sprite_exists", {"bg", sprite}).result, "1");
  EXPECT_EQ(Call("layer_sprite_exists", {"bg", 987654}).result, "0");
}

// Sprite frames from a sequence: four keyframes, keyframe k starting at 10k
// and lasting 4.
int32_t FakeKeyframeCount(int32_t sprite) { return sprite == 1 ? 4 : 0; }
// On false the two outputs are left unwritten. Keyframe 3 starts at 30 and lasts until 34.
bool FakeKeyframe(int32_t sprite, int32_t k, float* start, float* length) {
  if (sprite != 1 || k < 0 || k >= 4) return false;
  *start = 10.0f * float(k);
  *length = 4.0f;
  return true;
}

TEST_F(LayerBuiltinTest, SpriteIndexWrapsOnlyForSequenceFrames) {
  RoomService_Hooks.spriteFrameKeyframeCount = &FakeKeyframeCount;
  RoomService_Hooks.spriteFrameKeyframe = &FakeKeyframe;
  struct Case {
    int32_t sprite;
    double index;
    float imageIndex;
    float position;
  };
  // With four keyframes, 7.5 loses one round and -0.5 gains one, so both end at 3.5. The position
  // is the keyframe's start plus the fraction of its length: 30 + 0.5 * 4 = 32, and for 2.25 it is
  // 20 + 0.25 * 4 = 21. Sprite 2 has no keyframes, so 7.5 stays and the position remains 0.
  const Case cases[] = {
      {1, 7.5, 3.5f, 32.0f},   // keyframe 3, halfway
      {1, -0.5, 3.5f, 32.0f},  // wrapped from below
      {1, 2.25, 2.25f, 21.0f},
      {2, 7.5, 7.5f, 0.0f},  // a plain sprite: stored as given
  };
  RoomLayer* bg = Layer_FindByName(current_, "bg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // A new element for each row, so a position left by an earlier row can't make the plain
    // sprite's 0 fail.
    LayerElement* e = LayerElement_New(ELEMENT_SPRITE);
    e->sprite.sprite = c.sprite;
    const int32_t id = Layer_AddElement(current_, bg, e, false);
    // This setter answers 0, where the sprite setters in the table above answer -1.
    EXPECT_EQ(Call("layer_sprite_index", {id, c.index}).result, "0");
    EXPECT_EQ(e->sprite.imageIndex, c.imageIndex);
    EXPECT_EQ(e->sprite.sequencePosition, c.position);
  }
}

}  // namespace

}  // namespace layer_builtins_test
