// Layer script and effect values, their collector proxy, the layer script
// instance and the GUI layer hooks.
#include <string>
#include <vector>

#include "engine/room/LayerScripts.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GCHolders.h"
#include "tests/room/room_fixture.h"
#include "tests/support/error_text.h"

namespace layer_scripts_test {

namespace {

// Does nothing but hand back its result slot; the tests need only its address, to recognise the
// function inside a method value.
RValue* LayerTestScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// Checks around each test that the collector's validation found no new failures. The counter is
// not reset between tests, so its value at the start is kept and compared at the end.
class LayerScriptTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    failuresBefore_ = GC_ValidationFailures();
  }
  void TearDown() override {
    // Torture mode is switched off first, in case a test left early through a failed assertion.
    GC_SetTorture(false);
    // The script instance is shared by all layers; dropping it lets the next test start without
    // one, which the copy test asserts.
    LayerScriptInstance_Drop();
    EXPECT_EQ(GC_ValidationFailures(), failuresBefore_);
    RoomTest::TearDown();
  }
  int32_t failuresBefore_ = 0;
};

// Any number passes, whatever its value, as do methods and references of the script type. A string
// is refused even if it looks like a script name, and so is a reference to another kind of asset.
TEST_F(LayerScriptTest, ScriptValuesAreValidatedByKind) {
  struct Case {
    const char* what;
    CValue value;
    bool accepted;
  };
  CValue method = CValue::Method(&LayerTestScript, nullptr);
  const Case cases[] = {
      {"real", CValue(3.0), true},
      {"minus one", CValue(-1), true},
      {"int32", CValue::Int32(4), true},
      {"int64", CValue::Int64(5), true},
      {"bool", CValue(true), true},
      {"method", method, true},
      {"script reference", CValue::Ref(REFTYPE_SCRIPT, 2), true},
      {"string", CValue("scr_draw"), false},
      {"sprite reference", CValue::Ref(0x1000001, 2), false},
      {"plain struct", CValue::NewStruct(), false},
      {"undefined", CValue::Undefined(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRoom room;
    RoomLayer* layer = Layer_Create(&room, 0, "l");
    // A known script is stored first, so a refused value can be seen to leave it in place and not
    // clear it.
    CValue before(7.0);
    Layer_SetEndScript(layer, &before.v);
    const std::string error = MessageOf([&] { Layer_SetEndScript(layer, &c.value.v); });
    if (c.accepted) {
      EXPECT_EQ(error, "(no error)");
      EXPECT_EQ(RValue_Kind(&layer->endScript), RValue_Kind(&c.value.v));
    } else {
      EXPECT_EQ(error, "layer_script_end :: invalid script reference");
      EXPECT_EQ(layer->endScript.real, 7.0);  // the previous script stays
    }
    // The same check serves other callers; the text passed in becomes the start of the message.
    EXPECT_EQ(MessageOf([&] { ScriptRef_Validate(&c.value.v, "camera_set_begin_script"); }),
              c.accepted ? "(no error)" : "camera_set_begin_script :: invalid script reference");
    // The effect value is not checked.
    EXPECT_EQ(MessageOf([&] { Layer_SetEffect(layer, &c.value.v); }), "(no error)");
    Room_ClearLayers(&room);
  }
}

// The proxy is tied to values the collector manages. A plain number needs none, the first method
// creates it, and going back to a number leaves it attached, so code must not take a proxy as
// proof of a current method script.
TEST_F(LayerScriptTest, AMethodMakesTheProxyAndANumberKeepsIt) {
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 0, "l");
  EXPECT_FALSE(Layer_HasBeginScript(layer));  // the default -1 is no script
  CValue number(3.0);
  Layer_SetBeginScript(layer, &number.v);
  EXPECT_EQ(layer->gcProxy, nullptr);
  EXPECT_TRUE(Layer_HasBeginScript(layer));
  CValue method = CValue::Method(&LayerTestScript, nullptr);
  Layer_SetBeginScript(layer, &method.v);
  Layer_GCProxy* proxy = layer->gcProxy;
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
  EXPECT_EQ(proxy->m_layer, layer);
  EXPECT_TRUE(Layer_HasBeginScript(layer));
  // -1 means no script, so Layer_HasBeginScript turns false although a value is stored.
  CValue none(-1);
  Layer_SetBeginScript(layer, &none.v);
  EXPECT_EQ(layer->gcProxy, proxy);
  EXPECT_FALSE(Layer_HasBeginScript(layer));
  EXPECT_FALSE(Layer_HasEndScript(layer));
  Room_ClearLayers(&room);
  EXPECT_EQ(proxy->m_layer, nullptr);  // detached; the collector frees it
}

// A layer is not a collector object itself, so a method stored in it has to be kept alive through
// the proxy.
TEST_F(LayerScriptTest, AMethodHeldOnlyByALayerSurvivesCollections) {
  CRoom room;
  RoomLayer* layer = Layer_Create(&room, 0, "l");
  GC_SetTorture(true);
  {
    // The inner block ends this handle's life, after which the layer is the only holder of the
    // method.
    CValue method = CValue::Method(&LayerTestScript, nullptr);
    Layer_SetEndScript(layer, &method.v);
  }
  // Repeated safe points in torture mode give the collector many chances to free the method if it
  // were not reachable.
  for (int k = 0; k < 20; ++k) GC_SafePoint();
  ASSERT_EQ(RValue_Kind(&layer->endScript), uint32_t(VALUE_OBJECT));
  auto* ref = static_cast<CScriptRef*>(layer->endScript.obj);
  EXPECT_EQ(ref->m_kind, OBJECT_KIND_METHOD);
  // Kind and function are both compared, as a freed or reused object would hardly still match the
  // two.
  EXPECT_EQ(ref->m_function, &LayerTestScript);
  EXPECT_TRUE(Layer_HasEndScript(layer));
  GC_SetTorture(false);
  Room_ClearLayers(&room);
}

// Copying keeps the layer's id and shares the method object, but each layer needs a proxy of its
// own because a proxy points back to a single layer. Copying a method script also creates the
// shared script instance.
TEST_F(LayerScriptTest, ACopiedRoomGivesAMethodScriptItsProxyAndTheScriptInstance) {
  CRoom source;
  RoomLayer* layer = Layer_Create(&source, 0, "l");
  CValue method = CValue::Method(&LayerTestScript, nullptr);
  Layer_SetBeginScript(layer, &method.v);
  // Setting the script on the source did not create the instance, so the one found later must come
  // from the copy.
  ASSERT_EQ(LayerScriptInstance_Get(), nullptr);
  CRoom copy;
  Room_CopyLayers(&copy, &source);
  RoomLayer* copied = Layer_FindById(&copy, layer->id);
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied->gcProxy, nullptr);
  EXPECT_NE(copied->gcProxy, layer->gcProxy);
  EXPECT_EQ(copied->beginScript.obj, method.v.obj);
  CInstance* self = LayerScriptInstance_Get();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->m_id, 0);
  EXPECT_EQ(self->m_x, 0.0f);
  // The room end drops it.
  Room_StopLayers(&copy);
  EXPECT_EQ(LayerScriptInstance_Get(), nullptr);
  Room_ClearLayers(&copy);
  Room_ClearLayers(&source);
}

// A second Ensure returns the existing instance. Stopping layers drops it even when the room is
// null, and the old pointer must not be used after that.
TEST_F(LayerScriptTest, TheScriptInstanceIsFreedAtOnceWithTheCollectorOff) {
  const bool was = GC_IsEnabled();
  GC_SetEnabled(false);
  CInstance* self = LayerScriptInstance_Ensure();
  EXPECT_EQ(LayerScriptInstance_Ensure(), self);
  Room_StopLayers(nullptr);  // also without a room
  EXPECT_EQ(LayerScriptInstance_Get(), nullptr);
  GC_SetEnabled(was);
}

// ---- GUI layers ----------------------------------------------------------------------------------

struct FakeViewState {
  // Stands in for the view system: the hooks read and write these fields, and the counters reveal
  // calls that would leave the values unchanged.
  RoomView view{};
  int32_t viewport[4] = {0, 0, 0, 0};
  int32_t camera = -1;
  float scaleX = 1.0f, scaleY = 1.0f;
  int32_t cameraCalls = 0;
  int32_t viewportSets = 0;
  float cached[5] = {0, 0, 0, 0, 0};
};
// A global, because the hook lambdas capture nothing and need a fixed place for their state.
FakeViewState g_fakeView;

void InstallFakeView() {
  RoomServiceHooks& h = RoomService_Hooks;
  h.currentView = [] { return &g_fakeView.view; };
  h.getViewport = [](int32_t out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = g_fakeView.viewport[k];
  };
  h.setViewport = [](int32_t x, int32_t y, int32_t w, int32_t hgt) {
    g_fakeView.viewport[0] = x;
    g_fakeView.viewport[1] = y;
    g_fakeView.viewport[2] = w;
    g_fakeView.viewport[3] = hgt;
    ++g_fakeView.viewportSets;
  };
  h.activeCamera = [] { return g_fakeView.camera; };
  h.setActiveCamera = [](int32_t camera) { g_fakeView.camera = camera; };
  h.viewScale = [](float* x, float* y) {
    *x = g_fakeView.scaleX;
    *y = g_fakeView.scaleY;
  };
  h.cameraBeginAndApply = [](int32_t) { ++g_fakeView.cameraCalls; };
  h.setViewCached = [](float x, float y, float w, float hgt, float angle) {
    // Setting the view replaces the active camera, so the test can see that drawing switched away
    // from camera 3 and that the end step brought it back.
    g_fakeView.camera = 99;  // the GUI pass's own view
    const float v[5] = {x, y, w, hgt, angle};
    for (int k = 0; k < 5; ++k) g_fakeView.cached[k] = v[k];
  };
}

// Layer_BeginGUI and Layer_EndGUI work as a pair: the first saves the view record, viewport and
// camera and sets up the GUI view, the second puts them back. For the other two layer kinds both
// must leave everything alone.
TEST_F(LayerScriptTest, GuiHooksActOnlyOnGuiLayersAndRestoreTheViewState) {
  InstallFakeView();
  struct Case {
    int32_t guiKind;
    bool acts;
  };
  for (const Case c : {Case{LAYER_GUI_ORDINARY, false}, Case{LAYER_GUI_OVER_GUI, false}, Case{LAYER_GUI, true}}) {
    SCOPED_TRACE(c.guiKind);
    // A full reset, so counters and camera from the previous case cannot leak into this one.
    g_fakeView = {};
    g_fakeView.view.xport = 10;
    g_fakeView.view.yport = 20;
    g_fakeView.view.wport = 300;
    g_fakeView.view.hport = 200;
    g_fakeView.view.xview = 64.0f;
    g_fakeView.view.camera = 3;
    const int32_t viewport[4] = {1, 2, 640, 480};
    for (int k = 0; k < 4; ++k) g_fakeView.viewport[k] = viewport[k];
    g_fakeView.camera = 3;
    g_fakeView.scaleX = 2.0f;
    g_fakeView.scaleY = 1.5f;
    const RoomView viewBefore = g_fakeView.view;

    RoomLayer layer;
    layer.guiKind = c.guiKind;
    Layer_BeginGUI(&layer);
    if (c.acts) {
      // The viewport is the view's port scaled per axis: 10 * 2 = 20 and 300 * 2 = 600 across, 20
      // * 1.5 = 30 and 200 * 1.5 = 300 down.
      EXPECT_EQ(g_fakeView.viewport[0], 20);
      EXPECT_EQ(g_fakeView.viewport[1], 30);
      EXPECT_EQ(g_fakeView.viewport[2], 600);
      EXPECT_EQ(g_fakeView.viewport[3], 300);
      // The GUI view has the size of the scaled viewport, so one unit in it covers one viewport
      // pixel.
      EXPECT_EQ(g_fakeView.cached[2], 600.0f);
      EXPECT_EQ(g_fakeView.cached[3], 300.0f);
      EXPECT_EQ(g_fakeView.camera, 99);
    } else {
      // The counters are checked here because equal values alone would not rule out a redundant
      // call.
      EXPECT_EQ(g_fakeView.viewportSets, 0);
      EXPECT_EQ(g_fakeView.cameraCalls, 0);
    }
    g_fakeView.view.xview = -5.0f;  // drawing may change the view record
    Layer_EndGUI(&layer);
    if (c.acts) {
      EXPECT_EQ(g_fakeView.view.xview, viewBefore.xview);
      EXPECT_EQ(g_fakeView.view.camera, viewBefore.camera);
      // The viewport returns to 1, 2, 640, 480 as read before the begin step, not to the view's
      // unscaled port.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(g_fakeView.viewport[k], viewport[k]);
      EXPECT_EQ(g_fakeView.camera, 3);
      EXPECT_EQ(g_fakeView.cameraCalls, 2);  // begin and end apply the saved camera
    } else {
      EXPECT_EQ(g_fakeView.viewportSets, 0);
      EXPECT_EQ(g_fakeView.camera, 3);
    }
  }
}

}  // namespace

}  // namespace layer_scripts_test
