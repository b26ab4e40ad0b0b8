// The global texture scale and its built-in: images that may be scaled are
// halved by it when decoded.
// Invariant: the scale is always a positive power of two (1 at start); a
// refused value leaves it unchanged.
#include <cmath>

#include "engine/graphics/GraphicsBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

namespace {

int32_t g_globalTextureScale = 1;

}  // namespace

int32_t GR_GetGlobalTextureScale() { return g_globalTextureScale; }

bool GR_SetGlobalTextureScale(double scale) {
  // Whole powers of two only: 3, 0, -2 and 2.5 are all refused.
  if (!(scale >= 1.0 && scale <= 1073741824.0) || scale != std::floor(scale)) return false;
  const int32_t n = int32_t(scale);
  if ((n & (n - 1)) != 0) return false;
  g_globalTextureScale = n;
  return true;
}

void F_TextureGlobalScale(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  if (!GR_SetGlobalTextureScale(ZqrGR(args, 0)))
    Error_Raise("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
}
