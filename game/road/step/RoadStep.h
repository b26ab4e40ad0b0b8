// The road controller's Step, cut into the sub-steps its frame order lists.
// Each sub-step group lives in its own file; RoadStep.cpp holds the one
// ordered list that calls them and the gate of each.
// Invariant: a sub-step reads the frame's pointer and gamepad values from
// the context taken once at the start of the Step, never afresh.
#pragma once

#include "game/road/RoadSetup.h"

namespace road_step {

struct Ctx {
  const CScriptFrame& f;
  double mx, my;
  bool gamepad;
};

// Road progress and arrival, with the pieces below in their order.
void Driving(const Ctx& c);
// Scheduled changes: in the advance, and after the car's position.
void ChangesInAdvance(const Ctx& c);
void ChangesAlongRoad(const Ctx& c);
// Gas drain while driving, driving on after a stop, the kick counter.
void GasAndStops(const Ctx& c);
// Road signs, and the wait before a road event.
void Signs(const Ctx& c);
void RoadEventWait(const Ctx& c);
// The hitchhiker at the roadside.
void Hitchhiker(const Ctx& c);
// The car's own per-frame scripts and the pull-in to a side stop.
void CarScriptsAndPullIn(const Ctx& c);
// The destination block: the intro, the option positions, the "normal"
// sub-steps below, the prompt answer, the glide and the place position.
void DestinationBlock(const Ctx& c);
void Markers(const Ctx& c, bool canMove);
void MoveCar(const Ctx& c);
void CurrentOption(const Ctx& c);
void OptionTrack(const Ctx& c);
// Road speed and car motion; the collision box and the speed records come later.
void RoadSpeedAndMotion(const Ctx& c);
void CollisionBox(const Ctx& c);
void SpeedRecords(const Ctx& c);
// The road parts ring.
void RoadParts(const Ctx& c);
// The radial car menu: modes, opening and animation; then the open menu's
// pointing, choice and closing.
void CarMenuOpening(const Ctx& c);
void CarMenuChoice(const Ctx& c);
// The open menu's icon animation, and the pick carried out.
void CarMenuIcons(const Ctx& c);
void CarMenuActions(const Ctx& c);
// The gas meter's blink, and the resource read-outs' hover boxes.
void GasMeterBlink(const Ctx& c);
void StatHoverBoxes(const Ctx& c);
// The road screen's camera offsets and road height (with the debug keys),
// the interact button's reset and the skill-point panel.
void DebugRoadHeightKeys(const Ctx& c);
void CameraOffsets(const Ctx& c);
void InteractButtonReset(const Ctx& c);
void SkillPointFrame(const Ctx& c);

}  // namespace road_step

// Called with each sub-step's name as the Step runs it (tests watch the
// frame order through it); null in the game.
extern void (*RoadStep_StageRan)(const char* name);
