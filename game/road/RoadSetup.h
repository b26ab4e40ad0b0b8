// The pieces of the road controller's Create, each in the file of the state
// it sets: the Create (RoadCreate.cpp) calls them at their fixed points, so
// random draws and calls happen in one repeatable order.
// Invariant: each piece only sets fields of self and reads what earlier
// pieces set; none of them changes `mode`.
#pragma once

#include "game/road/RoadKit.h"

// Sets field `name` of self (the value converts like a script literal).
#define RC_SET(name, value) f.Self(rc_##name) = CValue(value)

namespace road_setup {

// Render set-up and weather effects.
void ThunderHeatRainbow(const CScriptFrame& f);  // Create step 5
void SkyAndWater(const CScriptFrame& f);         // step 13
void BackgroundLayers(const CScriptFrame& f);    // step 17
void RenderResources(const CScriptFrame& f);     // step 21

// Interface layout.
void BannerAndGasHighlight(const CScriptFrame& f);  // step 6
void PanelsAndMeters(const CScriptFrame& f);        // step 10
void SideStopSign(const CScriptFrame& f);           // step 11
void HoverTexts(const CScriptFrame& f);             // step 22

// The radial car menu (step 20).
void CarMenu(const CScriptFrame& f);

// A uniform handle of a shader named by role: -1 when the shader is missing.
CValue Uniform(const CScriptFrame& f, const CValue& shader, const char* name);
CValue Sampler(const CScriptFrame& f, const CValue& shader, const char* name);

}  // namespace road_setup
