// What the device and render-state code needs from services built elsewhere:
// the vertex batcher and its state objects, GPU textures, surfaces, shaders,
// the debug overlay, the current room, and the window, frame loop and
// display-state record of the run area. Every entry may be null: a null entry
// is a service this build does not have, and the call site then does nothing
// (or takes the stated default), so the device code runs alone in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/gpu/GpuTypes.h"

struct RValue;

// The display-state record kept by the window code (shared with another
// process when the game runs embedded); the graphics code reads and writes
// these fields only.
struct GR_DisplayRecord {
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  bool appActive = true;
  bool fullscreenWanted = false;
  bool exclusiveActive = false;
  bool borderless = false;
  bool presentNoWait = false;
  int32_t shownFrames = 0;
};

struct GraphicsHooks {
  // ---- vertex batcher, transforms and the state-object cache ----
  void (*flushBatch)();
  void (*resetFrameCounters)();
  // GR_SetMatrices: view and projection together.
  void (*setMatrices)(const float view[16], const float projection[16]);
  // The current view and projection (for the frustum); identity when null.
  void (*getMatrices)(float view[16], float projection[16]);
  void (*setWorldIdentity)();
  // The sinks of the render-state manager: one call per changed state.
  void (*setRenderState)(int32_t index, int32_t value);
  void (*setSamplerState)(int32_t stage, int32_t state, int32_t value);
  // GR_SetTexture: binds a stage's texture on the device and records it in
  // the render-state manager.
  void (*setTexture)(int32_t stage, void* texture);
  void (*bindStageTextures)();
  void (*setScreenTarget)();
  void (*clearTargets)();
  void (*resetStateDescriptions)();
  void (*setBlendEnable)(bool enable);
  void (*markStateObjectsDirty)();
  void (*releaseStateObjects)();
  // The copy of the screen texture onto the back buffer, in three steps
  // around the viewport changes: begin pushes a render-target level with no
  // colour target (the back buffer), saves world, view and projection and
  // sets them to identity, and sets the copy's states in the state-object
  // cache directly (blend off, colour writes 15, no alpha test, no culling,
  // no depth test) after saving its descriptions; draw adds the screen
  // texture as one white triangle strip at (-1, -1), (-1, 1), (1, -1), (1, 1)
  // with texture coordinates (0, 1), (0, 0), (1, 1), (1, 0); end restores
  // the matrices and the descriptions (every group dirty), sets blend enable
  // on and pops the render-target level.
  void (*blitBegin)();
  void (*blitDraw)();
  void (*blitEnd)();
  // Reads a rectangle of the current target (format asked for; the format
  // delivered is returned); false when it cannot.
  bool (*readCurrentTarget)(int32_t x, int32_t y, int32_t width, int32_t height, int32_t targetWidth,
                            int32_t targetHeight, GpuFormat requested, std::vector<uint8_t>* pixels,
                            GpuFormat* delivered);
  // One pixel of the given format as a script value.
  bool (*pixelToValue)(const uint8_t* pixel, GpuFormat format, RValue* out);
  // Screen textures, batcher buffers, built-in shaders and every shader's
  // GPU objects, together.
  void (*createGpuResources)();
  void (*freeGpuResources)();
  void (*recreateScreenTexture)();

  // ---- textures, surfaces, vertex buffers ----
  void (*textureTableClear)();
  void (*texturePagesFreeGpu)();
  // Releases the device objects of every texture (all) or of those not marked keep.
  void (*flushTextures)(bool all);
  // A 1x1 rgba8unorm texture from one pixel, fetched for use; its id or -1.
  int32_t (*textureCreateWhite)(uint32_t pixel);
  void (*textureFree)(int32_t id);
  void (*surfaceFreeAll)();
  void (*vertexBuffersFreeGpu)();

  // ---- debug overlay and the room ----
  void (*overlayInitTiming)();
  void (*overlayFrameStart)();
  void (*overlayFrameEnd)();
  // The overlay's own device objects, released with the device's.
  void (*overlayReleaseDeviceObjects)();
  // The current room's size; false when there is no room.
  bool (*roomSize)(int32_t* width, int32_t* height);

  // ---- window, frame loop and the display-state record ----
  // Null when the record does not exist.
  GR_DisplayRecord* (*displayRecord)();
  bool (*ownsDisplayRecord)();
  bool (*isWallpaper)();
  int32_t (*resizeCountdown)();
  int32_t (*timingMethod)();
  int32_t (*presentInterval)();
  // The game speed in frames per second.
  double (*targetFrameRate)();
  // Runs queued idle tasks within the time and sleeps the rest.
  void (*sleepWithIdle)(int64_t micros);
  void (*showWindow)();
  void (*pumpMessages)();
  void (*setInResize)(bool inResize);
  // The modal message box (Graphics_Register puts the runner's here).
  void (*messageBox)(const char* text);
  bool (*monitorSize)(int32_t* width, int32_t* height);
  void (*setPendingWindowSize)(int32_t width, int32_t height);
  void (*clearSavedWindowedSize)();
};
extern GraphicsHooks GR_Hooks;
