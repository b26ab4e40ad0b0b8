// Graphics_Register: fills the start-up steps of the game-data loader that
// belong to graphics (device start-up and the base render-state snapshot)
// and routes failure reports to the runner's message box. The rest of the
// graphics hook table is filled by the areas that own its services.
#include "engine/graphics/GraphicsRegister.h"

#include <cstddef>

#include "engine/graphics/CameraRegister.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Effects.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GpuResources.h"
#include "engine/graphics/GpuState.h"
#include "engine/graphics/GraphicsBuiltins.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/ShaderBuiltins.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/TextDraw.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/WindowBuiltins.h"
#include "engine/object/PathAsset.h"
#include "engine/object/physics/Physics.h"
#include "engine/platform/Console.h"
#include "engine/room/RoomRegister.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/RunRegister.h"
#include "engine/run/RunServices.h"
#include "engine/run/VirtualKeys.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/datafile/DataFile.h"

namespace {

bool GraphicsInit(int32_t width, int32_t height, uint32_t flags) {
  if (GR_D3D_Init(GR_Display().window, width, height, flags)) return true;
  // Nothing can be drawn without a device; the start sequence stops on false.
  Platform_ConsoleWrite(PlatformConsole::Error, "Failed to create a graphics device: the game cannot start.\n");
  return false;
}

void PushRenderStates() { GR_RenderStates().PushStates(); }

void ShowBox(const char* text) { ShowMessageBox(text); }


void SetViewProjection(const float view[16], const float projection[16]) { GR_SetMatrices(nullptr, view, projection); }

void GetViewProjection(float view[16], float projection[16]) {
  GR_GetMatrix(kMatrix_View, view);
  GR_GetMatrix(kMatrix_Projection, projection);
}

void SetWorldIdentity() {
  float identity[16];
  Matrix_Identity(identity);
  GR_SetMatrix(kMatrix_World, identity);
}

// The targets are cleared once when the device starts: opaque black, far
// depth, stencil 0.
void ClearAtStart() { GR_ClearTargets(0xFF000000u, 1.0f, 0, kClear_Colour | kClear_Depth | kClear_Stencil); }

void SetBlendEnable(bool enable) { GR_D3D_SetRenderState(kRS_BlendEnable, enable ? 1 : 0); }

// After a device is made every object and buffer is rebuilt at the next draw.
void MarkStateObjectsDirty() { GR_D3D_MarkDirty(0x7FFFu); }

void ReleaseStateObjects() { GR_StateObjects().Release(); }

// The batcher, transforms and state objects behind the display's hooks.
void FillBatcherHooks() {
  GR_Hooks.flushBatch = VertexBuilder_Flush;
  GR_Hooks.resetFrameCounters = VertexBuilder_EndFrame;
  GR_Hooks.setMatrices = SetViewProjection;
  GR_Hooks.getMatrices = GetViewProjection;
  GR_Hooks.setWorldIdentity = SetWorldIdentity;
  GR_Hooks.setRenderState = GR_D3D_SetRenderState;
  GR_Hooks.setSamplerState = GR_D3D_SetSamplerState;
  GR_Hooks.clearTargets = ClearAtStart;
  GR_Hooks.resetStateDescriptions = GR_D3D_ResetStateShadow;
  GR_Hooks.setBlendEnable = SetBlendEnable;
  GR_Hooks.markStateObjectsDirty = MarkStateObjectsDirty;
  GR_Hooks.releaseStateObjects = ReleaseStateObjects;
  GR_Hooks.blitBegin = GR_BlitBegin;
  GR_Hooks.blitDraw = GR_BlitDraw;
  GR_Hooks.blitEnd = GR_BlitEnd;
  GR_Hooks.createGpuResources = GR_CreateGpuResources;
  GR_Hooks.freeGpuResources = GR_FreeGpuResources;
}


// The frame loop's device work: every frame opens with Start_Frame and
// closes with End_Frame, the only way to GR_Present; the splash draws its
// frames through the same pair. The render-state table is re-sent at each
// step, kept at game start and reset at game end.
void FillFrameHooks() {
  RunHooks& run = Run_Hooks;
  if (!run.startFrame) run.startFrame = [] { Start_Frame(); };
  if (!run.endFrame) run.endFrame = [](bool present) { End_Frame(present); };
  if (!run.beginFrame) run.beginFrame = [] { Start_Frame(); };
  if (!run.clearFrame) run.clearFrame = &GR_Clear;
  // The splash always presents with vertical sync; the interval itself is
  // the display's (its timing method and vsync setting).
  if (!run.presentFrame) run.presentFrame = [](bool) { End_Frame(true); };
  if (!run.renderStatesApply) run.renderStatesApply = [] { GR_RenderStates().ApplyDirtyStates(); };
  // Game start: back to the snapshot taken when the game data loaded, kept
  // on the stack for the next start.
  if (!run.renderStatesRepush)
    run.renderStatesRepush = [] {
      RenderStateManager& states = GR_RenderStates();
      states.PopStates(false);
      states.PushStates();
    };
  if (!run.renderStatesDefault) run.renderStatesDefault = [] { GR_RenderStates().SetDefaults(); };
  if (!run.drawingDefaults) run.drawingDefaults = &GR_Text_ResetState;
}

// The physics debug views draw with the primitives in the current colour.
void FillPhysicsDrawHooks() {
  PhysicsServiceHooks& h = PhysicsService_Hooks;
  if (h.drawLine != nullptr) return;
  h.getDrawColour = [] { return GR_GetDrawColour() & 0xFFFFFFu; };
  h.setDrawColour = &draw_set_colour_direct;
  h.drawLine = &GR_Draw_Line;
  h.drawTriangle = &GR_Draw_Triangle;
  h.drawEllipse = &GR_Draw_Ellipse;
  // Particle quads go to the batcher as textured triangles.
  static_assert(sizeof(PhysicsVertex) == sizeof(GR_Vertex24) && offsetof(PhysicsVertex, x) == offsetof(GR_Vertex24, x),
                "particle vertices are the batcher's");
  h.reserveTriangles = [](void* texture, int32_t count) {
    return static_cast<PhysicsVertex*>(
        VertexBuilder_Reserve(kPrim_TriangleList, static_cast<GPUTexture*>(texture), kVF_TextureColourPosition, count));
  };
  h.drawDepth = [] { return GR_Depth; };
  h.quadColours = [](uint32_t colour, float alpha, uint32_t out[4]) {
    const uint32_t* c = GR_GetQuadColours(colour, alpha);
    for (int i = 0; i < 4; ++i) out[i] = c[i];
  };
}

// Paths and motion-planning grids (object area) and draw_path draw through
// the batcher and the path table.
void FillMotionDrawHooks() {
  if (MotionDraw_Hooks.reserve == nullptr) {
    MotionDraw_Hooks.reserve = [](int32_t type, int32_t format, int32_t n) {
      return VertexBuilder_Reserve(type, GR_PrimitiveWhiteTexture(), format, n);
    };
    MotionDraw_Hooks.depth = [] { return GR_Depth; };
    MotionDraw_Hooks.colour = [] { return GR_DrawColour; };
    MotionDraw_Hooks.fillRectangle = [](float x1, float y1, float x2, float y2, uint32_t colour) {
      GR_Draw_Rectangle(x1, y1, x2, y2, colour, colour, colour, colour, false);
    };
  }
  if (DrawBuiltin_Hooks.drawPath == nullptr) {
    DrawBuiltin_Hooks.drawPath = [](int32_t path, float x, float y, bool absolute) {
      const CPathAsset* asset = Path_Get(path);
      if (asset == nullptr) return false;
      asset->Draw(x, y, absolute);
      return true;
    };
  }
}

// os_get_info's view of the device: our device object is its own immediate
// context, so both entries hold its address.
bool GraphicsInfo(PlatformGraphicsInfo* out) {
  const GR_DisplayModule& display = GR_Display();
  if (display.device == nullptr) return false;
  out->adapter = display.adapter;
  out->device = reinterpret_cast<uintptr_t>(display.device.get());
  out->context = out->device;
  out->swapChain = display.swapChain.value;
  return true;
}

}  // namespace

void Graphics_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Run_Register();
  Room_Register();
  if (GR_Hooks.messageBox == nullptr) GR_Hooks.messageBox = ShowBox;
  FillBatcherHooks();
  FillFrameHooks();
  // The virtual keys draw as untextured triangles in the batcher's textured layout.
  static_assert(sizeof(VirtualKeyVertex) == sizeof(GR_Vertex24));
  VirtualKey_Hooks.reserveTriangles = [](int32_t n) {
    return static_cast<VirtualKeyVertex*>(VertexBuilder_Reserve(kPrim_TriangleList, nullptr, kVF_TextureColourPosition, n));
  };
  GR_InitCirclePrecision();
  GameData_Hooks.graphicsInit = GraphicsInit;
  GameData_Hooks.pushRenderStates = PushRenderStates;
  GR_Textures_InstallHooks();
  Shaders_Register();
  GR_Hooks.surfaceFreeAll = Surface_FreeAll;
  Camera_Register();
  RoomRender_Register();
  FillMotionDrawHooks();
  FillPhysicsDrawHooks();
  BuiltinGroup_Install(BUILTIN_GROUP_GRAPHIC, &Graphics_RegisterBuiltins);
  BuiltinGroup_Install(BUILTIN_GROUP_3D, &GpuState_RegisterBuiltins);
  if (Surface_Hooks.spriteCullOff == nullptr) {
    Surface_Hooks.spriteCullOff = [] { return uint8_t(GR_SpriteCullOff() ? 1 : 0); };
    Surface_Hooks.setSpriteCullOff = [](uint8_t off) { GR_SetSpriteCullOff(off != 0); };
  }
  Surface_InstallBufferHooks();
  if (GR_Hooks.pixelToValue == nullptr) GR_Hooks.pixelToValue = GR_PixelToValue;
  if (GR_Hooks.setPendingWindowSize == nullptr) GR_Hooks.setPendingWindowSize = GR_SetPendingWindowSize;
  if (GR_Hooks.clearSavedWindowedSize == nullptr) {
    GR_Hooks.clearSavedWindowedSize = [] { GR_SetSavedWindowedSize(-1, -1); };
  }
  Fonts_Register();
  Effects_Register();
  if (PlatformFunctions_Hooks.graphicsInfo == nullptr) PlatformFunctions_Hooks.graphicsInfo = GraphicsInfo;
}
