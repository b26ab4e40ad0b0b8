// The hook table starts empty: a service no area has filled is simply absent.
#include "engine/graphics/GraphicsHooks.h"

GraphicsHooks GR_Hooks{};
