// The current transforms every draw uses, and the clear of the bound render
// targets. Kinds 3 (world x view) and 4 (world x view x projection) are
// always derived: they are recomputed after every change. Invariant: a
// change closes the open batch first, so vertices already reserved keep the
// transform they were written for.
#pragma once

#include <cstdint>

enum GR_MatrixKind : int32_t {
  kMatrix_View = 0,
  kMatrix_Projection = 1,
  kMatrix_World = 2,
  kMatrix_WorldView = 3,
  kMatrix_WorldViewProjection = 4,
};

struct CurrentMatrices {
  float m[5][16];
};
const CurrentMatrices& GR_CurrentMatrices();

// Kinds 0-4. A kind outside 0-4 is refused: an assertion in debug builds,
// ignored (destination untouched / nothing set) otherwise.
void GR_GetMatrix(int32_t kind, float out[16]);
// Without a device nothing happens.
void GR_SetMatrix(int32_t kind, const float matrix[16]);
// Each may be null (kept). Without a device nothing happens.
void GR_SetMatrices(const float* world, const float* view, const float* projection);

// Clear flags.
constexpr uint32_t kClear_Colour = 1;
constexpr uint32_t kClear_Depth = 2;
constexpr uint32_t kClear_Stencil = 4;
// Clears the current targets: colour word (bytes red, green, blue, alpha),
// depth, stencil (low byte), flags. A viewport smaller than the target is
// cleared by drawing a quad over it; everything it changes is put back.
void GR_ClearTargets(uint32_t colour, float depth, int32_t stencil, uint32_t flags);

// The copy of the screen texture onto the back buffer, around the display's
// viewport changes (the blit hooks of GraphicsHooks.h).
void GR_BlitBegin();
void GR_BlitDraw();
void GR_BlitEnd();

// For tests: identity matrices.
void GR_TransformsResetForTests();
