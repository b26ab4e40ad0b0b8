// What the road-event start hands the scene of the enemy's kind: the camera
// request the scene may change before the zoom.
// Invariant: the defaults are the whole-scene zoom of any kind without a
// camera of its own.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"

struct RoadEventCamera {
  double x = 313, y = 160, scale = 0.5, frames = 120;
};

// Builds the scene of `kind` for the new road event; a kind without a scene
// builds nothing and leaves the camera alone. Runs with the start's self.
void RoadEventScene_Build(const CScriptFrame& f, const CValue& event, const std::string& kind, RoadEventCamera& cam);
