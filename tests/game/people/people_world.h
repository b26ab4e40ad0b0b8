// The people's test world: the places' test world (tests/game/places/
// places_world.h) on tests/game/people/people.toml, with stand-ins also for
// the dialogue, quest, hitchhiker, music, shop and reward scripts the people
// and the junkyard call (logged like the record's; answers are the test's),
// and the bare children that stand in for the controllers they read.
#pragma once

#include <functional>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/game/places/places_world.h"
#include "tests/game/stats/stats_world.h"

// A fresh world in the game room (the road controller in mode "destination").
// Dialogue keys answer ids by a hash of the key ("none" answers -1); a made
// dialogue, shop, prompt or event is an instance of obj_pw_prop.
StatsWorld PeopleWorld_Make();
// Runs `frames` steps; `at(f, n)` after each step from the third.
std::string PeopleWorld_Run(StatsWorld& world, int frames, std::function<void(const CScriptFrame&, int)> at);

// The scripts under test, called directly.
QXL_DECLARE_SCRIPT(scr_person_set_base_stats);
QXL_DECLARE_SCRIPT(scr_create_person);
QXL_DECLARE_SCRIPT(scr_person_get_id);
QXL_DECLARE_SCRIPT(scr_person_get_id_devname);
QXL_DECLARE_SCRIPT(scr_person_get_from_env);
QXL_DECLARE_SCRIPT(scr_person_get_dest_index);
QXL_DECLARE_SCRIPT(scr_person_get_draw_x);
QXL_DECLARE_SCRIPT(scr_draw_person);
QXL_DECLARE_SCRIPT(scr_person_interact);
QXL_DECLARE_SCRIPT(scr_person_greeting_done);
QXL_DECLARE_SCRIPT(scr_person_done);
QXL_DECLARE_SCRIPT(scr_pedestrian_set_base_stats);
QXL_DECLARE_SCRIPT(scr_pedestrian_generate_type);
QXL_DECLARE_SCRIPT(scr_create_pedestrian);
QXL_DECLARE_SCRIPT(scr_city_spawn_initial_pedestrians);
QXL_DECLARE_SCRIPT(scr_destroy_all_pedestrians);
QXL_DECLARE_SCRIPT(scr_draw_pedestrians);
QXL_DECLARE_SCRIPT(scr_pedestrian_controller_activate);
QXL_DECLARE_SCRIPT(scr_pedestrian_set_umbrella);
QXL_DECLARE_SCRIPT(scr_junkyard_create);
QXL_DECLARE_SCRIPT(scr_junkyard_open);
QXL_DECLARE_SCRIPT(scr_junkyard_close);
QXL_DECLARE_SCRIPT(scr_junkyard_salvage_close);
QXL_DECLARE_SCRIPT(scr_item_got_tag);

namespace people_world {

using places_world::Count;
using places_world::T;

CValue Obj(const CScriptFrame& f, const char* object);
CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0);
// The id the dialogue stand-in gives a key.
double DialogueId(const std::string& key);
// A variable of an instance.
CValue Get(const CScriptFrame& f, const CValue& target, const char* name);
void Set(const CScriptFrame& f, const CValue& target, const char* name, const CValue& v);
// An engine variable (x, y, speed, image_angle ...) of an instance.
CValue Builtin(const CScriptFrame& f, const CValue& target, const char* name);
void SetBuiltin(const CScriptFrame& f, const CValue& target, const char* name, const CValue& v);
// The people table, made fresh with `hitchhikers` rows in the hitchhiker table.
CValue MakeTable(const CScriptFrame& f, int hitchhikers);

}  // namespace people_world
