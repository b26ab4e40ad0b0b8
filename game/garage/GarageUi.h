// The garage screen's pieces that its files share: the repair panel's
// part of the Create, Step and Clean Up (GarageRepair.cpp), and the two
// tween curves the slides follow.
// Invariant: every function runs with the garage screen as self.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

namespace garage_ui {

// Sine ease-in-out and linear, from b by c over d steps.
double TweenSine(const CScriptFrame& f, double t, double b, double c, double d);
double TweenLinear(const CScriptFrame& f, double t, double b, double c, double d);
// Whether the gamepad is in use (and the stats window does not hold it), and the focus is right.
bool GamepadInUse(const CScriptFrame& f);
bool FocusRight(const CScriptFrame& f);

}  // namespace garage_ui

namespace garage_repair {

void Create(const CScriptFrame& f);
// The tab "repair" opens the panel; "shop" or "customize" hides it.
void Open(const CScriptFrame& f);
void Hide(const CScriptFrame& f, bool toShop);
void Slides(const CScriptFrame& f);
// While the mode is "repair"; in any other mode both buttons are put out.
void Service(const CScriptFrame& f);
void Deactivate(const CScriptFrame& f);
void CleanUp(const CScriptFrame& f);
// The full and the budget repair: points and cost from the current durability.
struct Offer {
  double points, cost;
};
Offer Full(const CScriptFrame& f);
Offer Budget(const CScriptFrame& f);

}  // namespace garage_repair
