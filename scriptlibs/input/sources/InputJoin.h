// The joining parameters' public functions: set, get, and whether enough
// players have joined.
// Invariant: parameters are stored only when every check passes.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(input_join_params_set);
QXL_DECLARE_SCRIPT(input_join_params_get);
QXL_DECLARE_SCRIPT(input_join_is_finished);
QXL_DECLARE_SCRIPT(__input_multiplayer_assignment_tick);
