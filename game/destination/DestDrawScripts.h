// The destination strip's two drawing scripts (DestDraw.cpp), declared so
// that the road controller's callers and the tests may call them directly.
// Invariant: both are bound to their global names by DestDraw.cpp alone.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_draw_dest);
QXL_DECLARE_SCRIPT(scr_draw_dest_front_sprites);
