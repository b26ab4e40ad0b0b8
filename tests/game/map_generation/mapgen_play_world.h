// Helpers of the later map builders' tests: the builders' world on
// tests/game/map_generation/mapgen_play.toml, an empty map to build a
// fixture on, bare stand-ins for the destination table, folding sheet, run
// record and road controller, and a place_meeting that answers "blocked"
// for a set number of tests against the blocker object.
#pragma once

#include <string>
#include <vector>

#include "tests/game/map_generation/mapgen_world.h"

// A world of the later builders' game.
GenWorld Play_World();
// Empties the map: no records, no nature or road instances, clear grids, no
// special place, no mountain road, an empty linking log.
void Play_Reset(const CScriptFrame& f);
// An instance of the named object at (x, y).
CValue Play_Make(const CScriptFrame& f, const char* object, double x, double y);
// The destination table's stand-in with one kind a row, each row its options.
void Play_Kinds(const CScriptFrame& f, const std::vector<std::vector<std::string>>& kinds);
// From now on place_meeting answers true for the next `blocked` tests against
// obj_map_blocker, then false for it; other objects are tested as usual.
// Play_Unblock puts the built-in back.
void Play_BlockFirst(const CScriptFrame& f, int blocked);
void Play_Unblock();
// Tests made against the blocker since the last Play_BlockFirst.
int Play_BlockerTests();

// Whole maps. Stand-ins for the other parts' lookups (kinds by a fixed key
// list with side_stop_gas 13, the work kind 14 once a map, a city type under
// a city sprite, one name), the kind table they go with, the generator's
// steps in one call (with the per-frame random places and the special
// places), what every finished map holds (faults, one word each; empty when
// none), and every record as text.
void Play_StandIns(GenWorld& w);
void Play_KindTable(const CScriptFrame& f);
void Play_Generate(const CScriptFrame& f);
std::string Play_Faults(const CScriptFrame& f);
std::string Play_Dump(const CScriptFrame& f);
