// A room world (objects whose events log, a current room made by hand) drawn
// on a recording device, with the renderer's sprite services faked: every
// fake call and every colour clear of the device is appended to one log in
// the order it happened.
// Invariant: every test leaves the hooks, the renderer and surface state, the
// camera table, the application surface switches and the GUI settings as it
// found them.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/room/LayerScripts.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/ViewMapping.h"
#include "tests/graphics/batcher_fixture.h"
#include "tests/graphics/surface_fakes.h"
#include "tests/room/room_fixture.h"

// The fake hooks, the room event handlers and the test bodies share this log. SetUp empties it,
// and a test compares it as a whole with the expected lines, so one extra, lost or swapped call
// fails the test.
inline std::vector<std::string> g_renderLog;
// Index of the first recorded command not yet searched for clears. It points into the recorder's
// command list, so it must return to 0 when that list is emptied, as SetUp does. A stale larger
// value would skip new clears.
inline size_t g_renderClearsSeen = 0;

// Appends "clear" for each colour clear the device received since the last call.
inline void RenderLogClears() {
  // The cast is unchecked and holds while the current device is the recording one. Without a
  // device nothing is logged.
  auto* recorder = static_cast<CGpuRecordingDevice*>(GR_Device());
  if (!recorder) return;
  const std::vector<GpuCommand>& commands = recorder->Commands();
  for (; g_renderClearsSeen < commands.size(); ++g_renderClearsSeen)
    if (commands[g_renderClearsSeen].kind == GpuCommandKind::ClearTarget) g_renderLog.push_back("clear");
}

// The device does not report a clear when it happens, so the clears since the previous line are
// collected first and land ahead of this one. A clear after the last line needs an explicit
// RenderLogClears, which is why tests call it after DrawRoom.
inline void RenderLog(const std::string& line) {
  RenderLogClears();
  g_renderLog.push_back(line);
}

class RoomRenderTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // The copies are taken before anything is overwritten. GoogleTest runs TearDown even when an
    // assertion stops SetUp, so from here on TearDown has valid values to put back.
    savedGraphics_ = GR_Hooks;
    savedBatcher_ = VertexBuilder_Hooks;
    savedStates_ = GR_RenderStates();
    savedSurface_ = Surface_Hooks;
    savedRender_ = RoomRender_Hooks;
    savedRun_ = Run_Hooks;
    savedAppSurface_ = AppSurface_State;
    savedDrawAutomatically_ = AppSurface_DrawAutomatically;
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    // Built as a fresh table that takes over just the entries named below; a hook that is not
    // listed keeps its default value during these tests. A test needing another graphics hook has
    // to have it added here.
    GraphicsHooks own{};
    own.flushBatch = savedGraphics_.flushBatch;
    own.resetFrameCounters = savedGraphics_.resetFrameCounters;
    own.setMatrices = savedGraphics_.setMatrices;
    own.getMatrices = savedGraphics_.getMatrices;
    own.setWorldIdentity = savedGraphics_.setWorldIdentity;
    own.setRenderState = savedGraphics_.setRenderState;
    own.setSamplerState = savedGraphics_.setSamplerState;
    own.clearTargets = savedGraphics_.clearTargets;
    own.resetStateDescriptions = savedGraphics_.resetStateDescriptions;
    own.setBlendEnable = savedGraphics_.setBlendEnable;
    own.markStateObjectsDirty = savedGraphics_.markStateObjectsDirty;
    own.releaseStateObjects = savedGraphics_.releaseStateObjects;
    own.createGpuResources = savedGraphics_.createGpuResources;
    own.freeGpuResources = savedGraphics_.freeGpuResources;
    GR_Hooks = own;
    VertexBuilder_Hooks = VertexBuilderHooks{};
    {
      // The capture lives in this inner block, so it covers the device start-up and ends before
      // the rest of SetUp.
      CConsoleCapture quiet(PlatformConsole::Debug);
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    VertexBuilder_EndFrame();
    // Commands issued during start-up are dropped so that a test's log begins with its own. The
    // clear cursor goes to 0 in the same step because its list is now empty.
    Recorder()->ClearRecording();
    g_renderLog.clear();
    g_renderClearsSeen = 0;

    // Surfaces get real textures of the recording device, every kind of them.
    SurfaceFakes::textures.clear();
    SurfaceFakes::failKind = -1;
    const SurfaceHooks fakes = SurfaceFakes::Hooks();
    // Three entries are replaced and the others stay as installed; one test calls
    // requestApplicationSurfaceResize through this same table.
    Surface_Hooks.createTexture = fakes.createTexture;
    Surface_Hooks.unloadTexture = fakes.unloadTexture;
    Surface_Hooks.gpuTexture = fakes.gpuTexture;
    Surface_ResetForTests();
    CameraPool::ResetForTests();
    Camera_SetDefaultId(CameraPool::CreateCamera()->GetID());
    RoomRender_ResetForTests();
    AppSurface_State = AppSurfaceState();
    // Off by default, so a test that wants the application surface switches it on and sets its
    // size itself.
    AppSurface_State.enabled = false;
    GUI_Reset();
    Run_Hooks.updateActiveLists = nullptr;
    InstallFakes();
  }

  // The order matters: surfaces are freed while the fake texture hooks are still installed,
  // validation errors are read before the recorder is reset, and the saved globals return after
  // the resets, which would otherwise overwrite them.
  void TearDown() override {
    while (Surface_StackCount() > 0) GR_Surface_ResetTarget();
    Surface_FreeAll();
    for (GPUTexture* t : SurfaceFakes::textures)
      if (t) FreeD3DTexture(t);
    SurfaceFakes::textures.clear();
    Surface_ResetForTests();
    CameraPool::ResetForTests();
    RoomRender_ResetForTests();
    GUI_Reset();
    LayerScriptInstance_Drop();
    // The null check covers a SetUp that stopped because no device could be made. Each validation
    // error the recorder holds becomes a test failure, even if the log matched.
    if (Recorder() != nullptr)
      for (const std::string& error : Recorder()->ValidationErrors()) ADD_FAILURE() << error;
    VertexBuilder_ResetForTests();
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    GR_RenderStates() = savedStates_;
    VertexBuilder_Hooks = savedBatcher_;
    GR_Hooks = savedGraphics_;
    Surface_Hooks = savedSurface_;
    RoomRender_Hooks = savedRender_;
    Run_Hooks = savedRun_;
    AppSurface_State = savedAppSurface_;
    AppSurface_DrawAutomatically = savedDrawAutomatically_;
    // Instances handed to the collector are swept while their objects live.
    Room_FreeAll();
    InstanceIdMap_Clear();
    GC_Shutdown();
    RoomTest::TearDown();
  }

  static CGpuRecordingDevice* Recorder() { return static_cast<CGpuRecordingDevice*>(GR_Device()); }

  // Sprite 1 exists (16 x 8); everything drawn is logged.
  static void InstallFakes() {
    RoomRenderHooks h{};
    h.spriteExists = [](int32_t sprite) { return sprite == 1; };
    // For another sprite it returns false and leaves both outputs as they were.
    h.spriteSize = [](int32_t sprite, int32_t* w, int32_t* hh) {
      if (sprite != 1) return false;
      *w = 16;
      *hh = 8;
      return true;
    };
    // The frame and position are cut to whole numbers towards zero, so x = 10.75 is logged as 10.
    // A test that cares about fractions cannot see them in this line.
    h.spriteDraw = [](int32_t sprite, float frame, float x, float y, float, float, float, uint32_t, float) {
      RenderLog("sprite " + std::to_string(sprite) + " " + std::to_string(int(frame)) + " at " + std::to_string(int(x)) +
                "," + std::to_string(int(y)));
    };
    h.spriteDrawPart = [](int32_t sprite, float, float, float, float, float, float x, float y, float, float, uint32_t,
                          float) {
      RenderLog("part " + std::to_string(sprite) + " at " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
    h.spriteDrawTiledAtOrigin = [](int32_t sprite, float, float x, float y, float xs, float ys, bool, bool, float,
                                   float, float, float, uint32_t, float) {
      char line[128];
      // %g keeps fractions, unlike the integer casts of the other sprite lines, so a scale of 2.5
      // is logged as 2.5.
      std::snprintf(line, sizeof line, "tiled %d at %g,%g scale %g,%g", sprite, x, y, xs, ys);
      RenderLog(line);
    };
    h.drawInstance = [](CInstance* i, bool plain) {
      RenderLog(std::string(plain ? "plain " : "default ") + std::to_string(i->m_id));
    };
    // The layer's own address stands in for the effect object. It may be passed on and compared
    // with null but not used as a ZqrObjectBase; callEffectMethod casts it back. A layer whose
    // effect is undefined gives null.
    h.layerEffect = [](RoomLayer* layer) -> ZqrObjectBase* {
      return RValue_Kind(&layer->effect) == VALUE_UNDEFINED ? nullptr : reinterpret_cast<ZqrObjectBase*>(layer);
    };
    // Logs the event that is current during the call as object/type/number. The argument is read
    // as a 32-bit integer and must be the id of the effect's own layer; otherwise " wrong layer"
    // is appended and the comparison fails.
    h.callEffectMethod = [](ZqrObjectBase* effect, const char* name, const RValue* argument) {
      RenderLog(std::string(name) + " " + std::to_string(argument->i32) + " event " +
                std::to_string(Event_Current.object) + "/" + std::to_string(Event_Current.type) + "/" +
                std::to_string(Event_Current.number) +
                (reinterpret_cast<RoomLayer*>(effect)->id == argument->i32 ? "" : " wrong layer"));
    };
    RoomRender_Hooks = h;
  }

  // Objects from descriptions (their events call g_roomHandlers) and an
  // empty current room of the given size.
  CRoom* MakeRoom(const std::vector<DataFileObjectDesc>& objects, int32_t width = 640, int32_t height = 480) {
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function returns a pointer.
    EXPECT_TRUE(Load(objects, {}));
    room_ = new CRoom();
    room_->width = width;
    room_->height = height;
    room_->showBackgroundColour = false;
    Room_SetRunning(0, room_);
    Room_SetCurrent(room_, 0);
    return room_;
  }
  // The object number is the position in the list given to MakeRoom, and the instance is created
  // at 0,0.
  CInstance* Place(RoomLayer* layer, int32_t object) { return Room_CreateLayerInstance(room_, 0, 0, layer, object); }

  CRoom* room_ = nullptr;

 private:
  GraphicsHooks savedGraphics_{};
  VertexBuilderHooks savedBatcher_{};
  RenderStateManager savedStates_;
  SurfaceHooks savedSurface_{};
  RoomRenderHooks savedRender_{};
  RunHooks savedRun_{};
  AppSurfaceState savedAppSurface_;
  bool savedDrawAutomatically_ = true;
};
