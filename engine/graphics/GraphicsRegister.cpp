// Graphics_Register: fills the start-up steps of the game-data loader that
// belong to graphics (device start-up and the base render-state snapshot)
// and routes failure reports to the runner's message box. The rest of the
// graphics hook table is filled by the areas that own its services.
#include "engine/graphics/GraphicsRegister.h"

#include <cstddef>

#include "engine/data/BufferIO.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/graphics/Camera.h"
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
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderBuiltins.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/TextDraw.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/graphics/WindowBuiltins.h"
#include "engine/object/PathAsset.h"
#include "engine/object/physics/Physics.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/room/RoomRegister.h"
#include "engine/run/DeferredDelete.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/RunRegister.h"
#include "engine/run/RunServices.h"
#include "engine/run/VirtualKeys.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/MemoryManager.h"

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

// The display-state record: one per process. It could be shared with a
// parent process that made the window; here no parent exists, so this
// process always owns it.
GR_DisplayRecord g_displayRecord;

// The display's view of the run area: its record, the live-wallpaper flag,
// the frame pacing settings and the game speed the vertical-blank wait
// paces to, the idle work the wait lends its time to, and the room size.
void FillDisplayHooks() {
  GraphicsHooks& g = GR_Hooks;
  if (!g.displayRecord) g.displayRecord = [] { return &g_displayRecord; };
  if (!g.ownsDisplayRecord) g.ownsDisplayRecord = [] { return true; };
  if (!g.isWallpaper) g.isWallpaper = [] { return Options_WallpaperMode; };
  // An output that cannot wait for the blank (headless) is paced by the
  // frame loop's sleep; presenting then waits for nothing more.
  if (!g.timingMethod)
    g.timingMethod = [] { return Display_Timing.vsyncAbandoned ? int32_t(0) : Display_Timing.timingMethod; };
  if (!g.presentInterval) g.presentInterval = [] { return Display_Timing.presentInterval; };
  if (!g.targetFrameRate) g.targetFrameRate = [] { return GameClock_GetFPS(GameClock_Main()); };
  if (!g.sleepWithIdle)
    g.sleepWithIdle = [](int64_t micros) {
      int64_t left = micros;
      if (left > 0 && Run_Hooks.jobsRunMain) left = Run_Hooks.jobsRunMain(left);
      if (left > 0) left = DeferredDelete_Run(left);
      if (left > 0) Platform_ClockSleep(left);
    };
  if (!g.roomSize)
    g.roomSize = [](int32_t* width, int32_t* height) {
      const CRoom* room = Room_Current();
      if (room == nullptr) return false;
      *width = room->width;
      *height = room->height;
      return true;
    };
  if (!g.readCurrentTarget) g.readCurrentTarget = &GR_ReadCurrentTarget;
  // display_aa: the sample counts (2, 4, 8, 16) that colour and depth both support.
  BuiltinVariable_Hooks.displayAA = [] {
    int32_t counts = 0;
    for (int32_t n : {2, 4, 8, 16})
      if ((GR_Display().antialiasMask & (1u << n)) != 0) counts |= n;
    return counts;
  };
  // application_surface names the surface the room is really drawn to.
  BuiltinVariable_Hooks.applicationSurface = &Surface_ApplicationSurface;
  // The game's drawing colour from its options is also the current one.
  GameOptions_Hooks.setDrawColour = [](uint32_t colour) { draw_set_colour_direct(colour); };
}

// World corners of a view's camera (x, y four times, going round): the
// clip-space corners taken back through its inverse view-projection.
bool ViewCorners(int32_t view, float corners[8]) {
  const CRoom* room = Room_Current();
  if (room == nullptr || view < 0 || view >= ROOM_VIEW_COUNT) return false;
  ViewCamera* camera = CameraPool::GetCamera(room->views[view].camera);
  if (camera == nullptr) return false;
  if (camera->IsDirty()) camera->Rebuild();
  float m[16];
  camera->GetInvViewProjMat(m);
  static const float kClip[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
  for (int k = 0; k < 4; ++k) {
    const float x = kClip[k][0], y = kClip[k][1];
    const float w = x * m[3] + y * m[7] + m[15];
    const float scale = w != 0.0f ? 1.0f / w : 1.0f;
    corners[2 * k] = (x * m[0] + y * m[4] + m[12]) * scale;
    corners[2 * k + 1] = (x * m[1] + y * m[5] + m[13]) * scale;
  }
  return true;
}

// The view variables of scripts and the view events of the object area.
void FillViewHooks() {
  RoomHooks& r = Room_Hooks;
  if (!r.viewCurrent) r.viewCurrent = [] { return RoomRender_State().currentView; };
  if (!r.viewMarkChanged) r.viewMarkChanged = &View_MarkChanged;
  if (!r.viewCorners) r.viewCorners = &ViewCorners;
}

// Shaders by name and index for the asset lookups.
void FillShaderAssetHooks() {
  AssetKindHooks& shaders = Asset_Hooks.kinds[ASSET_SHADER];
  shaders.find = &Shader_FindByName;
  shaders.exists = &Shader_Exists;
  shaders.name = [](int32_t index) { return Shader_Exists(index) ? Shader_GetName(index) : nullptr; };
  shaders.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    for (int32_t i = 0; i < Shader_Count(); ++i)
      if (Shader_Exists(i)) AssetIdList_Append(list, count, capacity, i);
  };
}

// gif_add_surface reads surfaces through these.
void FillGifHooks() {
  GifHooks& h = Gif_Hooks;
  h.surfaceExists = &Surface_Exists;
  h.surfaceFormat = [](int32_t surface) { return int32_t(Surface_GetFormat(surface)); };
  h.formatName = [](int32_t format) { return Surface_FormatName(format); };
  h.readRgba = [](int32_t surface, int32_t* width, int32_t* height) -> void* {
    if (!Surface_Exists(surface)) return nullptr;
    *width = Surface_GetWidth(surface);
    *height = Surface_GetHeight(surface);
    return GR_Surface_Screenshot_Part(surface, 0, 0, *width, *height);
  };
}

// The buffer built-ins that copy from vertex buffers.
void FillBufferVertexHooks() {
  BufferGraphicsHooks hooks = Buffer_GraphicsHooks();
  hooks.vertexBufferGet = [](int32_t index, BufferVertexSource* out) {
    const VertexBuffer* buffer = VertexBuffer_Get(index);
    if (buffer == nullptr) return false;
    out->data = buffer->data.empty() ? nullptr : buffer->data.data();
    out->vertexCount = buffer->vertexCount;
    out->format = buffer->format;
    out->frozen = buffer->frozen;
    return true;
  };
  hooks.vertexFormatBytes = [](int32_t format) {
    const VertexFormat* f = VertexFormat_Get(format);
    return f != nullptr ? f->stride : 0;
  };
  Buffer_SetGraphicsHooks(hooks);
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
  FillDisplayHooks();
  FillViewHooks();
  FillShaderAssetHooks();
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
  FillBufferVertexHooks();
  FillGifHooks();
  if (GR_Hooks.pixelToValue == nullptr) GR_Hooks.pixelToValue = GR_PixelToValue;
  if (GR_Hooks.setPendingWindowSize == nullptr) GR_Hooks.setPendingWindowSize = GR_SetPendingWindowSize;
  if (GR_Hooks.clearSavedWindowedSize == nullptr) {
    GR_Hooks.clearSavedWindowedSize = [] { GR_SetSavedWindowedSize(-1, -1); };
  }
  Fonts_Register();
  Effects_Register();
  if (PlatformFunctions_Hooks.graphicsInfo == nullptr) PlatformFunctions_Hooks.graphicsInfo = GraphicsInfo;
}
