// What one step of the creation screen hands to its page inputs: the
// pointer, whether gamepad controls are in force and how far the current
// page still is from its resting place.
// Invariant: computed once at the top of the step, read-only below it.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

struct CcStep {
  double mx = -1, my = -1;
  bool gp = false;     // gamepad controls this step
  bool click = false;  // the left button pressed this step
  double slide = 0;    // slide_offset
};

void CcPortrait_Input(const CScriptFrame& f, const CcStep& s);
void CcCar_Input(const CScriptFrame& f, const CcStep& s);
void CcSurvey_Input(const CScriptFrame& f, const CcStep& s);
// The marker box round the next button, inset by 4.
void CcMarkNextButton(const CScriptFrame& f);
