// The time skip's and the night in the car's scripts, callable from other
// game files and from tests (each is defined once, in its script file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_pass_time);
QXL_DECLARE_SCRIPT(scr_sleep_in_car);

// The outcome of a night in the car, with the ending skip as self (its
// lightening has finished; the skip's closing effects follow).
void SleepInCar_Outcome(const CScriptFrame& f);
