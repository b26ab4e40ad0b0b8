// The "Zelvon.." built-in group: the engine and platform services, the
// other-platform stubs, then the layer built-ins, each list in its fixed
// order, so that function ids are the same in every build. Names whose
// bodies live in areas not built yet register as placeholders; the layer
// bodies, which live above this area, are bound by name afterwards.
#pragma once

#include <cstddef>

#include "engine/script/BuiltinGroups.h"

struct ZelvonGroupHooks {
  // Puts the layer built-ins' bodies in place of their placeholders
  // (BuiltinFunction_Replace by name); called right after the group is
  // registered.
  void (*bindLayerFunctions)();
};
extern ZelvonGroupHooks ZelvonGroup_Hooks;

// The platform and system built-ins (the runtime operations of compiled
// code, which follow them elsewhere, are registered with the math group).
const BuiltinListEntry* PlatformFunctions_List(size_t* count);
void PlatformFunctions_Register();
// The 224 layer built-ins.
const BuiltinListEntry* LayerFunctions_List(size_t* count);
void LayerFunctions_Register();

// The whole group: platform functions, platform stubs, layers.
void ZelvonGroup_Register();
