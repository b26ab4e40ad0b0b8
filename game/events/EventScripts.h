// The scripts of the event cards and the pop-up queue, for the files of this
// folder and for tests; every one is also bound to its global name.
// Invariant: other parts call these through the global names only.
#pragma once

#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_event_get_id);
QXL_DECLARE_SCRIPT(scr_event_get_from_tags);
QXL_DECLARE_SCRIPT(scr_event_contain_shop);
QXL_DECLARE_SCRIPT(scr_create_event);
QXL_DECLARE_SCRIPT(scr_event_deactivate_buttons);
QXL_DECLARE_SCRIPT(scr_queue_add_entry);
// The event list's Create: reads events.tmr.
void qxl_Object_obj_event_list_Create_0(CInstance* self, CInstance* other);

// The events a lookup by these tags draws from, one entry per matching pair
// of asked tag and own tag (so an event with two asked tags is in it twice).
std::vector<int32_t> EventTable_TagCandidates(const CScriptFrame& f, const std::vector<CValue>& tags);

// The names the game's code opens by name: the table must hold each.
extern const char* const kEventTableOpenedNames[10];
