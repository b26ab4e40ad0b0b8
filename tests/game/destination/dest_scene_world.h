// The destination scene's test world: a run of tests/game/destination/
// scene.toml whose probe runs a test's hooks. Stand-ins answer for every
// script of another part that the scene calls by global name (each call is
// logged as "name(arg, ...)"; answers are the test's, undefined by default);
// bare children stand in for the objects the scene reads.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct DestSceneWorld {
  // In the probe's Create, after the stand-ins are bound.
  std::function<void(const CScriptFrame&)> create;
  // In the probe's Step of step n (1 = the first); the run ends when it answers true.
  std::function<bool(const CScriptFrame&, int n)> step;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;
  std::string console;
};

// Runs the world; empty when it ran to its end, else why not.
std::string DestSceneWorld_Run(DestSceneWorld& world);

namespace dest_scene_world {

// A value as the log writes it: numbers in their shortest form, texts as they are, arrays as [a,b].
std::string T(const CValue& v);
CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0);
CValue Obj(const CScriptFrame& f, const char* object);
// The logged calls of one stand-in, and how many calls begin with `prefix`.
std::vector<std::string> Calls(const DestSceneWorld& w, const std::string& name);
int Count(const DestSceneWorld& w, const std::string& prefix);

// The fixture every case starts from: one of each bare stand-in (the road
// controller's car_pos_max 100, road_y 150, dest_pos 0), and the destination
// list, people table and stand-in answers of the cases:
//   option kinds (key, type, sprite, pre, post, interact, hh_pos, allow_hh):
//     0 work_station work 200w; 1 b_test shop/thrift 200w 10 20 100 190; 2 dest_leave leave 64w;
//     3 graveyard dialogue 100w; 4 no_hh casino 100w, allow false; 5 rehab 100w; 6 rehab_home 100w;
//     7 gas_a gas; 8 city_b junk_yard 100w; 9 party_cabin none 200w; 10 hospital hospital;
//     11 festival_info dialogue; 12 race_a race; 13 give_a give_quest (quest "q_give");
//     14 none_a none; 15 player_home home; 16 goal_a goal (quest "q_goal"); 17 mech_a shop/mechanic;
//     18 camping_grounds sleep; 19 junk_yard junk_yard; 20 event_a event ("ev_a"); 21 garage_a garage;
//     22 quest_a quest; 23 explore_a explore; 24 intro_a introspection ("card_a"); 25 race_post dialogue;
//     26 goal_mountain goal ("mountain"); 27 goal_inh goal ("inheritance_2"); 28 goal_party goal ("party");
//     29 festival_friends dialogue; 30 inherited_land_sign goal; 31 mountain_flag goal
//   (every kind's dialogue is "dlg_<key>", its event "ev_a"; sprites 200 or 100 wide)
//   kinds: 0 Hometown start [b_test, b_test]; 1 citytown city [city_b x3]; 2 stopside side_stop [gas_a];
//     3 mountain_top mountain [b_test]; 4 party forest []; 5 graveyard rural [graveyard, work_station];
//     6 rehab forest [rehab]; 7 forestville forest [b_test, no_hh, b_test, camping_grounds, junk_yard];
//     8 cabins forest [party_cabin]
//   people (key: x_extra, type, hh id, interact_x): p_a 20 person; p_b 20; p_hh 20 hh 0; wanderer 0;
//     puking_guy/hot_tub_girls/party_guys 0; rehab_patient/rehab_doctor 0; p_quest 10; punk_p 20 hh 5;
//     idiot_p 20 hh 6 (interact_x 90 for all, 70 for p_b)
//   hitchhikers by id: 0 "suit", 4 "dog", 5 "punk", 6 "idiot", 7 "kid"; level 3 for suit, -1 otherwise.
void Setup(const CScriptFrame& f, DestSceneWorld& w);
CValue Road(const CScriptFrame& f);
// Lays out kind `kind` (dest_id) as the road controller.
void LayOut(const CScriptFrame& f, int kind);

}  // namespace dest_scene_world
