// The layer effect built-ins: the FX-object check before the layer lookup,
// listing in the room's effect-layer list, clearing, the requested enable
// flag and the presets left for missing layers.
#include <string>
#include <vector>

#include "engine/room/LayerBuiltins.h"
#include "engine/room/LayerEffects.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "tests/room/room_fixture.h"
#include "tests/support/builtin_call.h"

namespace layer_fx_builtins_test {

namespace {

// Gives each test a running current room 0 with two layers, so the built-ins can be called through
// CallBuiltin with layer names or ids as a script would. Tests then read the effect fields and the
// room's list directly to see what a call changed.
class LayerFxBuiltinTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // The global object outlives a single test, so it is made only if none exists yet.
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    room_ = new CRoom();
    Room_SetRunning(0, room_);
    Room_SetCurrent(room_, 0);
    layer_ = Layer_Create(room_, 0, "fx_layer");
    other_ = Layer_Create(room_, 10, "plain");
  }
  void TearDown() override {
    // The target room is global state; -1 clears the choice a test may have made, so later calls
    // act on the current room again.
    Layer_SetTargetRoomIndex(-1);
    RoomTest::TearDown();
  }

  // An object of the effect instance kind, as the effects area makes them.
  static CValue FxObject() {
    auto* fx = new ZqrObjectBase(0, VALUE_UNSET);
    GC_RegisterObject(fx);
    // The kind is what sets this object apart from a plain struct, which layer_set_fx refuses.
    fx->m_kind = OBJECT_KIND_EFFECT_INSTANCE;
    return CValue::Object(fx);
  }

  CRoom* room_ = nullptr;
  RoomLayer* layer_ = nullptr;
  RoomLayer* other_ = nullptr;
};

// The same layer is addressed once by name and once by id, yet its id may appear in the list only
// once. Lookup by name ignores case, and a layer without an effect answers -1.
TEST_F(LayerFxBuiltinTest, SetListsTheLayerOnceAndGetReturnsTheSameObject) {
  const CValue fx = FxObject();
  EXPECT_EQ(CallBuiltin("layer_set_fx", {CValue("fx_layer"), fx}).Real(), -1.0);
  EXPECT_EQ(CallBuiltin("layer_set_fx", {CValue(layer_->id), fx}).Real(), -1.0);
  EXPECT_EQ(room_->effectLayerIds, std::vector<int32_t>{layer_->id});
  const CValue got = CallBuiltin("layer_get_fx", {CValue("FX_LAYER")});
  ASSERT_EQ(got.Kind(), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(got.v.obj, fx.v.obj);
  EXPECT_EQ(CallBuiltin("layer_get_fx", {CValue("plain")}).Real(), -1.0);
}

// Two layers hold the same effect object, so clearing one shows that only its own list entry goes
// while the other layer's stays.
TEST_F(LayerFxBuiltinTest, ClearForgetsTheEffectAndTheListing) {
  const CValue fx = FxObject();
  CallBuiltin("layer_set_fx", {CValue("fx_layer"), fx});
  CallBuiltin("layer_set_fx", {CValue("plain"), fx});
  EXPECT_EQ(CallBuiltin("layer_clear_fx", {CValue("fx_layer")}).Real(), -1.0);
  EXPECT_EQ(room_->effectLayerIds, std::vector<int32_t>{other_->id});
  EXPECT_EQ(RValue_Kind(&layer_->effect), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(CallBuiltin("layer_get_fx", {CValue("fx_layer")}).Real(), -1.0);
  // Clearing a layer that holds nothing changes nothing.
  CallBuiltin("layer_clear_fx", {CValue("fx_layer")});
  EXPECT_EQ(room_->effectLayerIds, std::vector<int32_t>{other_->id});
}

TEST_F(LayerFxBuiltinTest, ANumberIsNoEffectEvenWhereTheLayerIsMissing) {
  for (const char* layer : {"fx_layer", "missing"}) {
    // Both layer names must give the same error. For the missing one this proves that the argument
    // is checked before the layer is searched for.
    EXPECT_EQ(CallBuiltinError("layer_set_fx", {CValue(layer), CValue(3)}),
              "layer_set_fx() - second parameter should be an FX object")
        << layer;
  }
  // A plain struct is no FX object either.
  EXPECT_EQ(CallBuiltinError("layer_set_fx", {CValue("fx_layer"), CValue::NewStruct()}),
            "layer_set_fx() - second parameter should be an FX object");
  EXPECT_TRUE(room_->effectLayerIds.empty());
  // A number stored as a saved room stores it is not returned as an effect.
  RValue number;
  RValue_InitInt32(&number, 7);
  // Layer_SetEffect does not check the value, so this gets a number past the test made by the
  // built-in. The getter must check the kind again and answer -1, not 7.
  Layer_SetEffect(layer_, &number);
  EXPECT_EQ(CallBuiltin("layer_get_fx", {CValue("fx_layer")}).Real(), -1.0);
}

// A layer carries two flags: the requested one, which these built-ins write and read, and the one
// used for drawing. Right after the call they differ, and the query already reports 0.
TEST_F(LayerFxBuiltinTest, EnableSetsTheRequestedFlagOnly) {
  EXPECT_EQ(CallBuiltin("layer_fx_is_enabled", {CValue("fx_layer")}).Real(), 1.0);
  EXPECT_EQ(CallBuiltin("layer_enable_fx", {CValue("fx_layer"), CValue(false)}).Real(), -1.0);
  EXPECT_FALSE(layer_->effectRequested);
  EXPECT_TRUE(layer_->effectEnabled) << "the drawn flag follows at the next effects step";
  EXPECT_EQ(CallBuiltin("layer_fx_is_enabled", {CValue("fx_layer")}).Real(), 0.0);
  // A missing layer keeps the preset, which for the query is 1.
  EXPECT_EQ(CallBuiltin("layer_fx_is_enabled", {CValue("missing")}).Real(), 1.0);
  EXPECT_EQ(CallBuiltin("layer_enable_fx", {CValue("missing"), CValue(true)}).Real(), -1.0);
}

// Covers too few arguments as well as one too many, for layer_clear_fx; the message begins with
// the name of the called function.
TEST_F(LayerFxBuiltinTest, WrongCountsRaiseTheNamedMessage) {
  const struct {
    const char* name;
    std::vector<CValue> args;
  } cases[] = {
      {"layer_set_fx", {CValue("fx_layer")}},
      {"layer_get_fx", {}},
      {"layer_clear_fx", {CValue("a"), CValue("b")}},
      {"layer_enable_fx", {CValue("fx_layer")}},
      {"layer_fx_is_enabled", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallBuiltinError(c.name, c.args), std::string(c.name) + "() - wrong number of arguments") << c.name;
  }
}

// Both rooms have a layer called "fx_layer", so the name alone cannot decide. The change must land
// in slot 1 even though room 0 is current and running.
TEST_F(LayerFxBuiltinTest, TheTargetRoomIsTheOneChanged) {
  auto* asset = new CRoom();
  Room_SetSlot(1, asset, "asset");
  RoomLayer* assetLayer = Layer_Create(asset, 0, "fx_layer");
  Layer_SetTargetRoomIndex(1);
  const CValue fx = FxObject();
  CallBuiltin("layer_set_fx", {CValue("fx_layer"), fx});
  EXPECT_EQ(asset->effectLayerIds, std::vector<int32_t>{assetLayer->id});
  EXPECT_TRUE(room_->effectLayerIds.empty());
}

}  // namespace

}  // namespace layer_fx_builtins_test
