// The encounter's Step event is one fixed sequence of blocks; the blocks
// live in the files of what they steer (the flow, the scenes by the road,
// the player's play). Each block tests the current values, so a mode an
// earlier block changes is seen by the later blocks of the same frame.
// Invariant: every block runs as the road event (f's self) and returns
// nothing; none of them ends the Step early.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Scenes and roadside actors.
void RoadEventStep_Muddy(const CScriptFrame& f);
void RoadEventStep_Actors(const CScriptFrame& f);
void RoadEventStep_Sway(const CScriptFrame& f);
void RoadEventStep_Spawns(const CScriptFrame& f);
void RoadEventStep_Opening(const CScriptFrame& f);
// The player's play: which threats the aimed pattern covers, its
// confirmation and resolution, and the hold after it.
void RoadEventStep_Play(const CScriptFrame& f, bool gamepad);
// The road phase: the attacks, the wait for the attack card, shattering.
void RoadEventStep_Attacks(const CScriptFrame& f);
void RoadEventStep_Shattering(const CScriptFrame& f);
// Tooltips, the turn timer, the outro and the animation counters.
void RoadEventStep_Turn(const CScriptFrame& f, double mx, double my);
