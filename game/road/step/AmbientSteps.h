// The road controller's ambient sub-steps: light, weather, the driver, the
// scripted cars, the scenery scroll, wear and fog, the passengers' lean, the
// destination sounds and the front flag. They only write fields (and make a
// thunder clap or a bee); nothing here draws.
// Invariant: each runs in every mode, also before the scene is set up, and
// reads a field no part has set yet as its default.
#pragma once

#include "game/road/draw/DrawKit.h"
#include "game/road/step/RoadStep.h"

namespace road_ambient {

void LightingAndLayers(const road_step::Ctx& c);
void HeatHaze(const road_step::Ctx& c);
void RainThunderInsects(const road_step::Ctx& c);
void DriverVisibility(const road_step::Ctx& c);
void DriverAnimation(const road_step::Ctx& c);
void ScriptedCars(const road_step::Ctx& c);
void SceneryScroll(const road_step::Ctx& c);
void WearAndFog(const road_step::Ctx& c);
void LeanSoundsFlag(const road_step::Ctx& c);

// start + change × t / duration, unclamped (the change at once for a zero duration).
inline double Lin(double t, double start, double change, double duration) {
  return duration != 0 ? start + change * t / duration : start + change;
}

}  // namespace road_ambient
