// The gamepad tester's scripts: the public switch and query, and the
// record, view and refresh scripts that start-up, the switch and the
// system tick call.
// Invariant: only start-up makes the record, and only while the engine
// offers debug references; every other script reads it after that test.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(input_gamepad_tester_set);
QXL_DECLARE_SCRIPT(input_gamepad_tester_get);
QXL_DECLARE_SCRIPT(__input_gamepad_tester_init);
QXL_DECLARE_SCRIPT(__input_gamepad_tester_build_gui);
QXL_DECLARE_SCRIPT(__input_gamepad_tester_destroy_gui);
QXL_DECLARE_SCRIPT(__input_gamepad_tester_tick);
