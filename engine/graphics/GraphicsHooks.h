// What the device and render-state code needs from services built elsewhere:
// the vertex batcher and its state objects, GPU textures, surfaces, shaders,
// the debug overlay, the current room, and the window, frame loop and
// display-state record of the run area. Every entry may be null: a null entry
// is a service this build does not have, and the call site then does nothing
// (or takes the stated default), so the device code runs alone in tests.
#pragma once

#include <cstdint>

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
  // Draws the screen texture onto the back buffer (one four-vertex strip).
  void (*blitScreen)();
  // Screen textures, batcher buffers, built-in shaders and every shader's
  // GPU objects, together.
  void (*createGpuResources)();
  void (*freeGpuResources)();
  void (*recreateScreenTexture)();

  // ---- textures, surfaces, vertex buffers ----
  void (*textureTableClear)();
  void (*texturePagesFreeGpu)();
  // A 1x1 rgba8unorm texture from one pixel, fetched for use; its id or -1.
  int32_t (*textureCreateWhite)(uint32_t pixel);
  void (*textureFree)(int32_t id);
  void (*surfaceFreeAll)();
  void (*vertexBuffersFreeGpu)();

  // ---- debug overlay and the room ----
  void (*overlayInitTiming)();
  void (*overlayFrameStart)();
  void (*overlayFrameEnd)();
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
  void (*messageBox)(const char* text);
  bool (*monitorSize)(int32_t* width, int32_t* height);
  void (*setPendingWindowSize)(int32_t width, int32_t height);
  void (*clearSavedWindowedSize)();
};
extern GraphicsHooks GR_Hooks;
