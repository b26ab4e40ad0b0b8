// The member and built-in names of the verb part's two-dimensional
// readings, chords, verb groups and accessibility aids, bound once for
// every file of the library.
// Invariant: one binding per name program-wide (inline definitions); names
// another part binds too stay in system/InputState.h.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputState.h"

// The shared result of input_xy.
QXL_VAR(_result);
QXL_VAR(y);

// The chord definition and the chord state.
QXL_VAR(__max_time_between_presses);
QXL_VAR(__verb_array);
QXL_VAR(__definition_struct);
QXL_VAR(__start_time);
QXL_VAR(__state);
QXL_VAR(__evaluate);

QXL_BUILTIN(array_push);
QXL_BUILTIN(point_direction);
QXL_BUILTIN(point_distance);
QXL_BUILTIN(angle_difference);
QXL_BUILTIN(dot_product);
