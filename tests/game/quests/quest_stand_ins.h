// Stand-ins for the quest and calendar scenarios: the interface kit's
// buttons, the sound player, the input library, the map, the top bar and the
// pop-up queue. Each writes what it was asked into the global qp_log; the
// input ones answer from globals the probes set (qp_lclick, qp_accept_held,
// ...). Install puts them under their global names, as the game calls them.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_VAR(qp_log);
QXL_VAR(qp_step);
QXL_VAR(qp_draws);
QXL_VAR(qp_lclick);
QXL_VAR(qp_accept_held);
QXL_VAR(qp_accept_pressed);
QXL_VAR(qp_gamepad);
QXL_VAR(qp_name);
QXL_FUNCTION_NAMED(qp_surface_get_width, "surface_get_width");
QXL_FUNCTION_NAMED(qp_surface_get_height, "surface_get_height");
QXL_FUNCTION_NAMED(qp_string, "string");
QXL_FUNCTION_NAMED(qp_instance_number, "instance_number");
QXL_VAR(qp_lclick_pressed);
QXL_VAR(qp_lclick_released);
QXL_VAR(qp_verbs);
QXL_VAR(qp_tab);

// The value as text (arrays as [a,b]).
std::string QuestStandIns_Text(const CScriptFrame& f, const CValue& v);
// Appends an item to a global text, space-separated.
void QuestStandIns_Append(const CVariableBinding& into, const std::string& item);
void QuestStandIns_Log(const std::string& item);
// The run calendar on the stats controller: twelve months named month0..month11,
// the first weekday of January a Monday.
void QuestStandIns_Months(const CScriptFrame& f, const CValue& stats);
// Three places on the map: 0 "Home" and 1 "Brightwater" (cities), 2 "Pinegrove" (forest).
void QuestStandIns_Map(const CScriptFrame& f, const CValue& map);
// Sets every stand-in's global name and clears the input globals.
void QuestStandIns_Install();

// The quest probe's step counter (1 in the first step).
int QuestProbe_Step();
