// The motion record's constructor and the public motion read; the gamepad
// record reaches the constructor through the seam's motion entry only.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(__input_class_gamepad_motion);
QXL_DECLARE_SCRIPT(input_motion_data_get);
