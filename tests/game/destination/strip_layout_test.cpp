// A destination's strip as its scripts lay it out: buildings and persons in
// their slots, the props behind persons, the waiting hitchhikers, the whole
// strip of a kind (order, spacing, quest and fixed persons, exit, bar
// positions) and the street dressing. One run of the scene world computes
// every case (named "group/case"); the tests compare them group by group.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/SceneKit.h"
#include "tests/game/destination/dest_scene_world.h"
#include "tests/support/silenced_object.h"

namespace strip_layout_test {

using namespace dest_scene_world;
using Results = std::map<std::string, std::string>;

// sl_ names bind variables and slf_ names bind built-in functions. One binding type serves two
// kinds of variable: IS_LOADING, DEBUG_COMMANDS and MAP_DEST_ID are reached through Global(), the
// other four through f.Of() on the road controller.
inline CVariableBinding sl_next_dest_options{"next_dest_options"};
inline CVariableBinding sl_next_dest_bg_sprites{"next_dest_bg_sprites"};
inline CVariableBinding sl_created_hh_extra_space{"created_hh_extra_space"};
inline CVariableBinding sl_hh_building_found{"hh_building_found"};
inline CVariableBinding sl_IS_LOADING{"IS_LOADING"};
inline CVariableBinding sl_DEBUG_COMMANDS{"DEBUG_COMMANDS"};
inline CVariableBinding sl_MAP_DEST_ID{"MAP_DEST_ID"};
inline CFunctionBinding slf_instance_destroy{"instance_destroy"};
inline CFunctionBinding slf_instance_number{"instance_number"};
inline CFunctionBinding slf_sprite_get_height{"sprite_get_height"};

// The road controller's value, or its slot's entry.
CValue At(const CScriptFrame& f, const CVariableBinding& b) { return f.Of(Road(f), b).Get(); }
CValue At(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return f.Of(Road(f), b)[i].Get(); }
std::string S(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return T(At(f, b, i)); }

// Runs the script from the frame QXL_WITH gives for the road controller, not from f, so that the
// script works as that instance. The result is carried out of the block in `out`, which stays a
// default CValue if the block does not run.
CValue AsRoad(const CScriptFrame& f, ScriptFunction script, CArgs args = {}) {
  CValue out;
  QXL_WITH(w, f, Road(f)) { out = w.Call(script, args); }
  return out;
}

// Empties the strip by its counts alone: old slot and prop entries stay in their arrays, and
// readers must stop at the counts. The kind and the length are not touched, so cases that depend
// on them set them afterwards. The same goes for a different road_env or IS_LOADING, which this
// puts back to "city" and false.
void Reset(const CScriptFrame& f) {
  const CValue road = Road(f);
  f.Of(road, sl_next_dest_options) = CValue(0);
  f.Of(road, sl_next_dest_bg_sprites) = CValue(0);
  f.Of(road, sl_created_hh_extra_space) = CValue(false);
  f.Of(road, sl_hh_building_found) = CValue(false);
  f.Of(road, dsv_road_env) = CValue("city");
  Global(sl_IS_LOADING) = CValue(false);
}

int Number(const CScriptFrame& f, const char* object) { return f.Call(slf_instance_number, {Obj(f, object)}).Int(); }

// A slot as "type key x x_extra w".
std::string Slot(const CScriptFrame& f, int32_t s) {
  // A person's slot holds "person" as both its type and its key, so its text starts "person
  // person"; who it is must be read from the instance in next_dest_option_person.
  return S(f, dsv_next_dest_option_type, s) + " " + S(f, dsv_next_dest_option, s) + " " +
         S(f, dsv_next_dest_option_x, s) + " " + S(f, dsv_next_dest_option_x_extra, s) + " " +
         S(f, dsv_next_dest_option_w, s);
}
// Gives each prop as "sprite@x", separated by spaces, for example "32@220". An empty list reads
// "none", so that a case expecting no prop differs visibly from an empty text.
std::string Props(const CScriptFrame& f) {
  std::string out;
  const int32_t n = At(f, sl_next_dest_bg_sprites).Int();
  for (int32_t i = 0; i < n; ++i) {
    out += (i ? " " : "") + S(f, dsv_next_dest_bg_sprite, i) + "@" + S(f, dsv_next_dest_bg_sprite_x, i);
  }
  return out.empty() ? "none" : out;
}
// The count is set here to s + 1, so slots should be filled in rising order. Calling again with
// the same s overwrites that slot, and a lower s shortens the strip.
void Building(const CScriptFrame& f, int32_t s, const char* key, double x) {
  AsRoad(f, &qxl_Script_scr_dest_add_building, {CValue(s), CValue(key), CValue(x), CValue("city")});
  f.Of(Road(f), sl_next_dest_options) = CValue(s + 1);
}
// Sets the count in the same way as Building. The instance is returned so that a case can read
// what the script wrote on the person itself, not just on the slot.
CValue Person(const CScriptFrame& f, int32_t s, int person, double x, CValue quest = CValue(), bool noProp = false) {
  const CValue p = AsRoad(f, &qxl_Script_scr_dest_add_person,
                          {CValue(s), CValue(person), CValue(x), CValue("city"), quest, CValue(noProp)});
  f.Of(Road(f), sl_next_dest_options) = CValue(s + 1);
  return p;
}

// ---- slots ----------------------------------------------------------------------------------

void Slots(const CScriptFrame& f, Results& r) {
  Reset(f);
  Building(f, 0, "b_test", 500);
  // The expected x of 546 is the given 500 + 10 before the sprite + the x_extra of 36. The width
  // of 230 is the 200-wide sprite with its 10 before and 20 after.
  r["slots/b_test"] = Slot(f, 0) + " " + S(f, dsv_next_dest_option_id, 0) + " " + S(f, dsv_next_dest_option_sprite, 0) +
                      " h" + S(f, dsv_next_dest_option_h, 0);
  // The four keys share slot 1 on purpose, and the order matters: no_hh leaves the occupied flag
  // at 1 and work_station must bring it back to 0. A script that only ever raised the flag would
  // fail on that last key.
  for (const char* key : {"dest_leave", "graveyard", "no_hh", "work_station"}) {
    Building(f, 1, key, 0);
    r[std::string("slots/occupied_") + key] = S(f, dsv_next_dest_option_hh_occupied, 1);
  }
  // The same key is laid out twice, without and with an obj_character_creation instance. Without
  // it the slot keeps "rehab" (id 5); with it the slot becomes "rehab_home" (id 6).
  Building(f, 1, "rehab", 0);
  r["slots/rehab_later"] = S(f, dsv_next_dest_option, 1) + " " + S(f, dsv_next_dest_option_id, 1);
  TestSupport_SilenceObject("obj_character_creation");
  const CValue creation = Make(f, "obj_character_creation");
  Building(f, 1, "rehab", 0);
  r["slots/rehab_creation"] = S(f, dsv_next_dest_option, 1) + " " + S(f, dsv_next_dest_option_id, 1);
  // The creation instance must be gone before further cases, since its mere presence changes which
  // building "rehab" gives.
  f.Call(slf_instance_destroy, {creation});

  // Persons: p_a (0) and p_hh (2) have x_extra 20; the person sprite is 40 wide, props 60.
  Reset(f);
  // The given 300 becomes 320 through the x_extra of 20, while the prop goes to 220, 80 to the
  // left of the given x. The hitchhiker of the next case has the prop at 320 instead, the same x
  // as the slot.
  Person(f, 0, 0, 300);
  r["slots/person"] = Slot(f, 0) + " | " + Props(f);
  Reset(f);
  const CValue hh = Person(f, 0, 2, 300);
  r["slots/hh_first"] = Slot(f, 0) + " | " + Props(f) + " | " + T(At(f, sl_created_hh_extra_space));
  r["slots/hh_instance_x"] = T(stats_kit::Builtin(f, hh, "x"));
  // Continues from hh_first without a Reset, because the case needs created_hh_extra_space to be
  // set already. The prop list must still hold just the first hitchhiker's entry after two more
  // persons.
  Person(f, 1, 2, 600);
  Person(f, 2, 9, 900, CValue(8));
  r["slots/after_hh_prop"] = Props(f) + " | " + Slot(f, 2);
  Reset(f);
  // The flag serves one person: it suppresses the prop and reads 0 afterwards, so a person added
  // next would not inherit it.
  f.Of(Road(f), sl_hh_building_found) = CValue(true);
  Person(f, 0, 2, 300);
  r["slots/hh_at_building"] = Props(f) + " | " + T(At(f, sl_hh_building_found));
  Reset(f);
  Person(f, 0, 0, 300, CValue(), true);
  r["slots/no_prop_flag"] = Props(f);
  Reset(f);
  // Set after Reset, which would clear it. While loading, 320 and 400 must come back unchanged
  // although x_extra is still recorded as 20; adding it again would shift persons on each load.
  // Quest 1 widens its slot from 40 to 140, quest 8 does not.
  Global(sl_IS_LOADING) = CValue(true);
  Person(f, 0, 0, 320, CValue(1));  // the quest "party"
  Person(f, 1, 0, 400, CValue(8));
  Global(sl_IS_LOADING) = CValue(false);
  r["slots/restored"] = Slot(f, 0) + " | " + Slot(f, 1) + " | " + Props(f);
  Reset(f);
  // Has to follow Reset, which sets "city". The prop keeps its place at 220 and only its sprite
  // changes, from 32 to 1614.
  f.Of(Road(f), dsv_road_env) = CValue("mountain");
  Person(f, 0, 0, 300);
  r["slots/mountain"] = Props(f);

  // Look-ups.
  Reset(f);
  // Slots 2 and 5 hold gas_a and the other four dest_leave, which counts as occupied. A search by
  // key therefore has two matches, of which the later one, 5, is expected, and a search for a free
  // building has the same two candidates.
  for (int32_t s = 0; s < 6; ++s) Building(f, s, s == 2 || s == 5 ? "gas_a" : "dest_leave", 100.0 * s);
  r["find/twice"] = T(AsRoad(f, &qxl_Script_scr_destination_find_option, {CValue("gas_a")}));
  r["find/missing"] = T(f.Call(qxl_Script_scr_destination_find_option, {CValue("hospital")}));
  r["find/free"] = T(f.Call(qxl_Script_scr_dest_find_unoccupied_building));
  // With the last two free slots taken by hand, the search has nothing left and must give -1, as
  // it must on the empty strip below.
  f.Of(Road(f), dsv_next_dest_option_hh_occupied)[2] = CValue(true);
  f.Of(Road(f), dsv_next_dest_option_hh_occupied)[5] = CValue(true);
  r["find/all_occupied"] = T(f.Call(qxl_Script_scr_dest_find_unoccupied_building));
  Reset(f);
  r["find/no_building"] = T(f.Call(qxl_Script_scr_dest_find_unoccupied_building));
  // Persons are looked up by name and not by number: person 5 is "hot_tub_girls" in slot 0, and
  // "p_a", who is not on the strip, gives -1.
  Person(f, 0, 5, 100);
  r["find/person"] = T(f.Call(qxl_Script_scr_destination_find_option_person, {CValue("hot_tub_girls")})) + " " +
                     T(f.Call(qxl_Script_scr_destination_find_option_person, {CValue("p_a")}));
}

// ---- waiting hitchhikers --------------------------------------------------------------------

void Hitchhikers(const CScriptFrame& f, DestSceneWorld& w, Results& r) {
  const CValue road = Road(f);
  Reset(f);
  // Reset leaves the kind and the length alone, so both are given here before scr_dest_add_hh
  // runs.
  f.Of(road, dsv_next_dest_id) = CValue(1);
  f.Of(road, dsv_next_dest_length) = CValue(1000);
  Building(f, 0, "b_test", 500);
  // The calls are counted from here, so that those recorded by earlier cases do not matter. The
  // dog must leave the option count at 1 and add a single call.
  const size_t before = w.calls.size();
  AsRoad(f, &qxl_Script_scr_dest_add_hh, {CValue(4)});  // the dog
  r["hh/dog"] = T(At(f, sl_next_dest_options)) + " " + std::to_string(w.calls.size() - before);
  // The dog took no slot, so this hitchhiker lands in slot 1, beside the building in slot 0. Slot
  // 0 is read as well, because placing someone there must mark the building occupied.
  AsRoad(f, &qxl_Script_scr_dest_add_hh, {CValue(0)});  // the suit, level 3
  const CValue p = At(f, dsv_next_dest_option_person, 1);
  r["hh/at_building"] = Slot(f, 1) + " | " + S(f, dsv_next_dest_option_hh_occupied, 0) + " | " + Props(f) + " | " +
                        T(f.Of(p, dsv_interactable)) + " " + T(f.Of(p, dsv_idle_sprite)) + " " +
                        T(f.Of(p, dsv_current_iis));
  r["hh/sprite_call"] = Calls(w, "scr_hh_get_sprite").back();

  Reset(f);
  // The only building is dest_leave, which is occupied, so room has to be made. Length and exit
  // both move by 120, from 1000 to 1120 and from 900 to 1020, and the hitchhiker gets the exit's
  // new x, 1020.
  f.Of(road, dsv_next_dest_length) = CValue(1000);
  Building(f, 0, "dest_leave", 900 - 0);  // interact 64: the option x is 900
  AsRoad(f, &qxl_Script_scr_dest_add_hh, {CValue(0)});
  r["hh/no_building"] = T(At(f, dsv_next_dest_length)) + " " + S(f, dsv_next_dest_option_x, 0) + " " +
                        S(f, dsv_next_dest_option_x, 1) + " | " + Props(f);
  // Repeats the step on the lengthened strip: another 120 gives length 1240 and x 1140 for the
  // exit and the newcomer in slot 2. The prop list does not grow, as the first hitchhiker already
  // has the prop.
  AsRoad(f, &qxl_Script_scr_dest_add_hh, {CValue(0)});
  r["hh/second"] = T(At(f, dsv_next_dest_length)) + " " + S(f, dsv_next_dest_option_x, 0) + " " +
                   S(f, dsv_next_dest_option_x, 2) + " | " + Props(f);
  std::string bars;
  // Bar positions are percentages of the length and must be worked out anew when it grows. With
  // length 1240, x 1140 gives 91.93 and the first hitchhiker's 1020 gives 82.25; against the
  // earlier length of 1120 the latter would be 91.07.
  for (int32_t i = 0; i < 3; ++i)
    bars += S(f, dsv_next_dest_option_bar_x, i) + "/" + S(f, dsv_next_dest_option_ii, i) + " ";
  r["hh/bars"] = bars;

  // The idiot at the graveyard kind stands at the (occupied) graveyard; elsewhere at the free building.
  for (int kind : {5, 1}) {
    // Both rounds build the same two buildings and differ in the kind only. The idiot ends up 136
    // past the start of the chosen building: 200 + 136 = 336 at the graveyard, 500 + 136 = 636 at
    // the work station.
    Reset(f);
    f.Of(road, dsv_next_dest_id) = CValue(kind);
    f.Of(road, dsv_next_dest_length) = CValue(1000);
    Building(f, 0, "graveyard", 200);
    Building(f, 1, "work_station", 500);
    AsRoad(f, &qxl_Script_scr_dest_add_hh, {CValue(6)});
    r["hh/idiot_" + std::to_string(kind)] = S(f, dsv_next_dest_option_x, 2);
  }
  // The punk's dog stands on the road line at the punk's option x.
  Reset(f);
  // No building is laid out, so the punk takes slot 0, at 1020. The third number of the result is
  // the gap between the dog's draw_y plus its sprite height and the line at 150; 0 means that it
  // ends exactly there.
  f.Of(road, dsv_next_dest_length) = CValue(1000);
  AsRoad(f, &qxl_Script_scr_dest_add_hh, {CValue(5)});
  const CValue dog = f.Call(dsf_instance_find, {Obj(f, "obj_hh_road_dog"), CValue(0)});
  const double h = f.Call(slf_sprite_get_height, {f.Of(dog, dsv_sprite).Get()}).Real();
  r["hh/dog_of_punk"] = std::to_string(Number(f, "obj_hh_road_dog")) + " " + T(f.Of(dog, dsv_draw_x)) + " " +
                        T(CValue(150 - h - f.Of(dog, dsv_draw_y).Get().Real())) + " " + S(f, dsv_next_dest_option_x, 0);
  f.Call(slf_instance_destroy, {Obj(f, "obj_hh_road_dog")});
}

// ---- whole strips ---------------------------------------------------------------------------

std::string Types(const CScriptFrame& f) {
  // Shortens persons to "P", so that an expected order such as "gas_a,P,dest_leave" does not
  // depend on which person was drawn.
  std::string out;
  const int32_t n = At(f, sl_next_dest_options).Int();
  for (int32_t i = 0; i < n; ++i) {
    const std::string key = S(f, dsv_next_dest_option, i);
    out += (i ? "," : "") + (key == "person" ? std::string("P") : key);
  }
  return out;
}

void Strips(const CScriptFrame& f, DestSceneWorld& w, Results& r) {
  const CValue road = Road(f);
  // Kind 0 has no random person, whatever the draws.
  std::string home;
  // The eight layouts are joined into one text, so a single draw that put a person on the strip
  // would break the comparison.
  for (int i = 0; i < 8; ++i) {
    LayOut(f, 0);
    home += Types(f) + ";";
  }
  r["strip/home"] = home;
  // Random persons: never first, never two in a row; after a person (x_extra 20, prop 60) at
  // strip x, the next option starts at x + 200 + 60 (x being where the person's space began).
  int persons = 0, bad = 0, spacing = 0, spacingBad = 0;
  for (int i = 0; i < 40; ++i) {
    LayOut(f, 7);
    const int32_t n = At(f, sl_next_dest_options).Int();
    for (int32_t s = 0; s < n; ++s) {
      if (S(f, dsv_next_dest_option, s) != "person") continue;
      ++persons;
      // Testing s == 0 first also keeps the read of slot s - 1 from going below the array.
      if (s == 0 || S(f, dsv_next_dest_option, s - 1) == "person") ++bad;
      if (s + 1 < n) {
        ++spacing;
        // Works back from the stored x to where the space began, undoing the x_extra of 20 and the
        // 100 before the person. A person at 320 began at 200, so the next option has to begin at
        // 460.
        const double start = At(f, dsv_next_dest_option_x, s).Real() - 20 - 100;
        // For the next option the same is undone with its own values: its x_extra from the slot
        // and its extra space in front from the destination list, looked up by option id. For
        // b_test at 546 this is 546 - 36 - 10 = 500.
        const double next =
            At(f, dsv_next_dest_option_x, s + 1).Real() - At(f, dsv_next_dest_option_x_extra, s + 1).Real() -
            f.Of(Dest_List(f), dn_option_pre_extra_x)[dest_scene::OptionId(f, At(f, dsv_next_dest_option, s + 1)).Int()]
                .Get()
                .Real();
        if (next != start + 200 + 60) ++spacingBad;
      }
    }
  }
  // "some" guards against an empty success: if no person had been drawn in the 40 strips, "bad 0"
  // would prove nothing, and the text would start with "none".
  r["strip/random_persons"] = std::string(persons > 0 ? "some" : "none") + " bad " + std::to_string(bad);
  r["strip/after_person"] = std::string(spacing > 0 ? "some" : "none") + " bad " + std::to_string(spacingBad);
  // A city of 100-wide buildings, no person found: 128, then 95 apart; the exit follows.
  w.answers["scr_person_get_from_env"] = [](const CScriptFrame&) { return CValue(-1); };
  // The answer of -1 set above is not taken back in this function, so the strips below have no
  // random persons either. Those that appear come from the recurring character, the quests, the
  // rider or the cabin.
  LayOut(f, 1);
  std::string xs;
  for (int32_t s = 0; s < At(f, sl_next_dest_options).Int(); ++s) xs += S(f, dsv_next_dest_option_x, s) + " ";
  r["strip/city"] = Types(f) + " " + xs + T(At(f, dsv_next_dest_length));
  std::string dots;
  // The last of the three values is 100 * x / length: 128 of 541 gives 23.66 and the exit's 413
  // gives 76.34.
  for (int32_t s = 0; s < At(f, sl_next_dest_options).Int(); ++s) {
    dots += S(f, dsv_next_dest_option_dot, s) + "/" + S(f, dsv_next_dest_option_ii, s) + "/" +
            S(f, dsv_next_dest_option_bar_x, s) + " ";
  }
  r["strip/dots"] = dots;
  // The mountain top has no exit; the length is still the last x + 128.
  LayOut(f, 3);
  r["strip/mountain_top"] = Types(f) + " " + T(At(f, dsv_next_dest_length));
  // A kind without options: the exit only.
  LayOut(f, 4);
  // The exit takes the first position, 128, and the length is that plus 128, hence 256.
  r["strip/party"] = Types(f) + " " + T(At(f, dsv_next_dest_length));
  // Side stops: the recurring character at 20 percent (100 with the debug commands), before the exit.
  w.answers["scr_percent_chance"] = [](const CScriptFrame&) { return CValue(true); };
  // Cleared so that the scr_percent_chance call read below belongs to this strip and not to an
  // earlier one.
  w.calls.clear();
  LayOut(f, 2);
  // The exit is the last slot, so count - 2 is the one before it: slot 1 of the three in
  // "gas_a,P,dest_leave".
  const CValue recurring = At(f, dsv_next_dest_option_person, At(f, sl_next_dest_options).Int() - 2);
  r["strip/side_stop"] =
      Types(f) + " " + Calls(w, "scr_percent_chance").back() + " " + T(f.Of(recurring, dsv_recurring_character));
  Global(sl_DEBUG_COMMANDS) = CValue(true);
  LayOut(f, 2);
  r["strip/side_stop_debug"] = Calls(w, "scr_percent_chance").back();
  Global(sl_DEBUG_COMMANDS) = CValue(false);
  // This answer stays in force for the quest and cabin strips, which keeps the recurring character
  // from being added to them.
  w.answers["scr_percent_chance"] = [](const CScriptFrame&) { return CValue(false); };
  LayOut(f, 2);
  r["strip/side_stop_none"] = Types(f);

  // Quest persons first: two quests of the log end here (place 4), each with its turn-in person.
  const CValue cal = Obj(f, "obj_t_calendar");
  const CValue quests = Obj(f, "obj_t_quest_list");
  Global(sl_MAP_DEST_ID) = CValue(4);
  // Three log entries, quests 8, 9 and 10, all point at place 4. Only the third has a "collect"
  // objective in place of "dest", so it is the control: two persons are expected, then b_test in
  // slot 2.
  for (int32_t u = 0; u < 3; ++u) {
    f.Of(cal, dsv_quest_id)[u] = CValue(8 + u);
    f.Of(cal, dsv_quest_hh)[u] = CValue(-1);
    f.Of(cal, dsv_quest_objectives)[u] = CValue(1);
    f.Of(cal, dsv_quest_objective_type)[u][0] = CValue(u == 2 ? "collect" : "dest");
    f.Of(cal, dsv_quest_objective_dest)[u][0] = CValue(4);
  }
  f.Of(cal, dsv_quests) = CValue(3);
  // The list is indexed by quest id and not by log position, so it is filled far enough to cover
  // ids 8 to 10.
  for (int32_t q = 0; q < 14; ++q) {
    f.Of(quests, dsv_quest_type)[q] = CValue("side");
    f.Of(quests, dsv_quest_skip_turn_in)[q] = CValue(false);
  }
  w.answers["scr_quest_get_turn_in_person_id"] = [](const CScriptFrame&) { return CValue(9); };
  LayOut(f, 7);
  r["strip/quests"] = Types(f).substr(0, 4) + " " + T(f.Of(At(f, dsv_next_dest_option_person, 0), dsv_quest)) + " " +
                      T(f.Of(At(f, dsv_next_dest_option_person, 1), dsv_quest)) + " " + S(f, dsv_next_dest_option, 2);
  // Empties the log and the place again, or the quests would put their persons on the cabin's
  // strip too.
  f.Of(cal, dsv_quests) = CValue(0);
  Global(sl_MAP_DEST_ID) = CValue(0);

  // The party cabin's three fixed persons, after the riding hitchhiker's slot.
  const CValue social = Obj(f, "obj_t_social");
  // Two seats, the first empty (-1) and the second taken by hitchhiker 0. The rider gets strip
  // slot 2, after the cabin and the exit, which is why the fixed persons are read from slots 3 to
  // 5.
  f.Of(social, dsv_slots) = CValue(2);
  f.Of(social, dsv_slot_hh)[0] = CValue(-1);
  f.Of(social, dsv_slot_hh)[1] = CValue(0);
  LayOut(f, 8);
  std::string fixed;
  for (int32_t s = 3; s < 6; ++s) {
    fixed +=
        T(f.Of(At(f, dsv_next_dest_option_person, s), dsv_person_id)) + "@" + S(f, dsv_next_dest_option_x, s) + " ";
  }
  r["strip/party_cabin"] = Types(f) + " " + S(f, dsv_next_dest_option_x, 0) + " " + fixed + Props(f);
  f.Of(social, dsv_slots) = CValue(0);
  (void)road;
}

// ---- street dressing ------------------------------------------------------------------------

void Ambience(const CScriptFrame& f, DestSceneWorld& w, Results& r) {
  const CValue road = Road(f);
  f.Of(road, dsv_road_env) = CValue("city");
  f.Of(road, dsv_dest_pos) = CValue(0);
  f.Call(qxl_Script_scr_dest_add_street_lights, {CValue(640)});
  std::string lights;
  // Positions are read before the instances are destroyed, and the "| " after each object keeps
  // the two lists apart. Destroying them lets the later counts start from zero.
  for (const char* o : {"obj_street_light", "obj_traffic_light"}) {
    for (int32_t i = 0; i < Number(f, o); ++i)
      lights += T(f.Of(f.Call(dsf_instance_find, {Obj(f, o), CValue(i)}), dsv_draw_x)) + " ";
    lights += "| ";
    f.Call(slf_instance_destroy, {Obj(f, o)});
  }
  r["ambience/lights_640"] = lights;
  // Counts over many strips of 1,000: butterflies 12-50, critters 0-2.
  w.answers["scr_percent_chance"] = [](const CScriptFrame&) { return CValue(true); };
  w.answers["scr_is_night"] = [](const CScriptFrame&) { return CValue(false); };
  // "a-b" when every count lay within [a, b] and they varied, else the counts' range.
  auto within = [&](ScriptFunction placer, const char* object, int a, int b) {
    // The start values lie outside any real count, so the first round replaces both. Each round
    // removes what it placed; otherwise the counts would add up over the 60 rounds.
    int lo = 1 << 30, hi = -1;
    for (int i = 0; i < 60; ++i) {
      f.Call(placer, {CValue(1000)});
      const int n = Number(f, object);
      lo = std::min(lo, n);
      hi = std::max(hi, n);
      if (n > 0) f.Call(slf_instance_destroy, {Obj(f, object)});
    }
    // A constant count fails unless a equals b, so a placer that stopped varying is noticed even
    // inside the range. The other text names the range seen, which shows in the failed comparison.
    if (lo >= a && hi <= b && (hi > lo || a == b)) return std::to_string(a) + "-" + std::to_string(b);
    return "counts " + std::to_string(lo) + "-" + std::to_string(hi);
  };
  r["ambience/butterflies"] = within(&qxl_Script_scr_dest_add_butterflies, "obj_t_temp", 12, 50);
  r["ambience/critters"] = within(&qxl_Script_scr_dest_add_forest_critters, "obj_t_temp", 0, 2);
  w.answers["scr_is_night"] = [](const CScriptFrame&) { return CValue(true); };
  r["ambience/night_butterflies"] = within(&qxl_Script_scr_dest_add_butterflies, "obj_t_temp", 0, 0);
  r["ambience/night_critters"] = within(&qxl_Script_scr_dest_add_forest_critters, "obj_t_temp", 0, 2);
  // Night and the always-true chance are still in force here, so it is the mountain alone that
  // must keep lights, birds and critters away. The three counts are added up, and 0 means that
  // none of them placed anything.
  f.Of(road, dsv_road_env) = CValue("mountain");
  f.Call(qxl_Script_scr_dest_add_street_lights, {CValue(2000)});
  f.Call(qxl_Script_scr_dest_add_birds, {CValue(2000)});
  f.Call(qxl_Script_scr_dest_add_forest_critters, {CValue(2000)});
  r["ambience/mountain"] =
      std::to_string(Number(f, "obj_street_light") + Number(f, "obj_traffic_light") + Number(f, "obj_t_temp"));
  f.Of(road, dsv_road_env) = CValue("city");
  // Traffic lights stand one in 512 px, rounded half to even: a strip of up to 256 px has none.
  std::string traffic;
  // 255 / 512 is just under a half and rounds to 0, 257 / 512 is just over and rounds to 1. The
  // 640 of the first case is 1.25 and gives its single traffic light.
  for (int length : {255, 257}) {
    f.Call(qxl_Script_scr_dest_add_street_lights, {CValue(length)});
    traffic += std::to_string(Number(f, "obj_traffic_light")) + " ";
    for (const char* o : {"obj_street_light", "obj_traffic_light"}) f.Call(slf_instance_destroy, {Obj(f, o)});
  }
  r["ambience/traffic_lights_255_257"] = traffic;
  // World sounds: only buildings whose kind has one count.
  Reset(f);
  // Three slots give one sound: b_test has none, the person is not a building, and gas_a uses
  // entry 7 of the sound list. The expected x of 600 shows that the sound belongs to gas_a.
  Building(f, 0, "b_test", 0);
  Person(f, 1, 0, 300);
  Building(f, 2, "gas_a", 600);
  f.Of(Dest_List(f), dn_option_world_sound)[7] = CValue(120);
  w.answers["scr_sound_play_on_ambient"] = [](const CScriptFrame&) { return CValue(77); };
  f.Call(qxl_Script_scr_dest_activate_world_sounds);
  r["ambience/world_sounds"] = T(At(f, dsv_world_sounds)) + " " + T(At(f, dsv_world_sound, 0)) + " " +
                               T(At(f, dsv_world_sound_x, 0)) + " " + Calls(w, "scr_sound_play_on_ambient").back();
  f.Call(qxl_Script_scr_dest_deactivate_world_sounds);
  r["ambience/stopped"] = T(At(f, dsv_world_sounds));
  // -1 means that the kind has no sound. The count was brought to 0 by the deactivation, so it
  // must still be 0 after activating again.
  f.Of(Dest_List(f), dn_option_world_sound)[7] = CValue(-1);
  f.Call(qxl_Script_scr_dest_activate_world_sounds);
  r["ambience/no_sounds"] = T(At(f, dsv_world_sounds));
}

// The world runs once, on the first call, whichever test makes it; later calls read the stored
// map. `done` is set before the run, so a failed run is not repeated by each lookup.
const Results& Computed() {
  static Results r;
  static std::string error;
  static bool done = false;
  if (!done) {
    done = true;
    DestSceneWorld w;
    // The groups share one world and leave state behind. Ambience runs before Strips, so its last
    // answers, night and a chance that always succeeds, hold there until Strips sets its own.
    // Changing this order can change results.
    w.create = [&](const CScriptFrame& f) {
      Setup(f, w);
      Slots(f, r);
      Hitchhikers(f, w, r);
      Ambience(f, w, r);
      Strips(f, w, r);
    };
    error = DestSceneWorld_Run(w);
    if (!error.empty()) r["error"] = error + "\n" + w.console;
  }
  return r;
}

// A failed run outranks any key, even one computed before the failure, so each comparison shows
// the cause. A key that no group wrote gives "(missing)" and fails in the same way.
std::string Get(const std::string& key) {
  const Results& r = Computed();
  auto e = r.find("error");
  if (e != r.end()) return "ERROR " + e->second;
  auto it = r.find(key);
  return it == r.end() ? "(missing)" : it->second;
}

// Both pointers are borrowed. Literals are fine, but a built text such as `homes` in the layout
// test must outlive the Check call.
struct Case {
  const char* key;
  const char* expected;
};
void Check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Get(c.key), c.expected) << c.key;
}

TEST(StripSlots, BuildingsPersonsAndTheirProps) {
  Check({
      // pre 10, post 20, interact 100 at 500 with a 200-wide sprite.
      {"slots/b_test", "building b_test 546 36 230 1 30 h100"},
      {"slots/occupied_dest_leave", "1"},
      {"slots/occupied_graveyard", "1"},
      {"slots/occupied_no_hh", "1"},
      {"slots/occupied_work_station", "0"},
      {"slots/rehab_later", "rehab 5"},
      {"slots/rehab_creation", "rehab_home 6"},
      {"slots/person", "person person 320 20 40 | 32@220"},
      {"slots/hh_first", "person person 320 20 40 | 32@320 | 1"},
      {"slots/hh_instance_x", "320"},
      // A second hitchhiker and a quest person (twice as wide) get no prop once one hitchhiker has.
      {"slots/after_hh_prop", "32@320 | person person 910 10 80"},
      {"slots/hh_at_building", "none | 0"},
      {"slots/no_prop_flag", "none"},
      // Restored: the saved x as it is, the sprite width, +100 for the party quest only.
      {"slots/restored", "person person 320 20 140 | person person 400 20 40 | none"},
      {"slots/mountain", "1614@220"},
  });
}

// Either free slot, 2 or 5, is accepted for find/free; any other answer is compared with "5" and
// fails.
TEST(StripSlots, LookUpsOverTheStrip) {
  Check({
      {"find/twice", "5"},
      {"find/free", Get("find/free") == "2" ? "2" : "5"},
      {"find/missing", "-1"},
      {"find/all_occupied", "-1"},
      {"find/no_building", "-1"},
      {"find/person", "0 -1"},
  });
}

TEST(StripHitchhikers, WaitingBesideTheRoad) {
  Check({
      {"hh/dog", "1 1"},  // only the dev-name question
      // b_test's sprite starts at 510: 510 + 190 - 64 + 20; the building is taken, no prop.
      {"hh/at_building", "person person 656 20 40 | 1 | none | 0 33 5"},
      {"hh/sprite_call", "scr_hh_get_sprite(0, idle, 2)"},
      {"hh/no_building", "1120 1020 1020 | 32@1020"},
      {"hh/second", "1240 1140 1140 | 32@1020"},
      {"hh/bars", "91.93548387096774/0 82.25806451612904/0 91.93548387096774/0 "},
      {"hh/idiot_5", "336"},
      {"hh/idiot_1", "636"},
      {"hh/dog_of_punk", "1 1020 0 1020"},
  });
}

TEST(StripLayout, OrderSpacingAndEnds) {
  const std::string home = "b_test,b_test,dest_leave;";
  std::string homes;
  for (int i = 0; i < 8; ++i) homes += home;
  Check({
      {"strip/home", homes.c_str()},
      {"strip/random_persons", "some bad 0"},
      {"strip/after_person", "some bad 0"},
      {"strip/city", "city_b,city_b,city_b,dest_leave 128 223 318 413 541"},
      {"strip/dots", "-4/0/23.65988909426987 -4/0/41.21996303142329 -4/0/58.78003696857671 -4/0/76.34011090573013 "},
      {"strip/mountain_top", "b_test 486"},
      {"strip/party", "dest_leave 256"},
      {"strip/side_stop", "gas_a,P,dest_leave scr_percent_chance(20) 1"},
      {"strip/side_stop_debug", "scr_percent_chance(100)"},
      {"strip/side_stop_none", "gas_a,dest_leave"},
      {"strip/quests", "P,P, 8 9 b_test"},
      // Cabin sprite at 128: the puking guy +69, the hot-tub girls +455, the party guys +130, after
      // the rider's slot (who waits at the cabin); none of them gets a prop.
      {"strip/party_cabin", "party_cabin,dest_leave,P,P,P,P 128 4@197 5@583 6@258 none"},
  });
}

TEST(StripAmbience, DressingAndWorldSounds) {
  Check({
      {"ambience/lights_640", "240 496 | 240 | "},
      {"ambience/butterflies", "12-50"},
      {"ambience/critters", "0-2"},
      {"ambience/night_butterflies", "0-0"},
      {"ambience/night_critters", "0-2"},
      {"ambience/mountain", "0"},
      {"ambience/traffic_lights_255_257", "0 1 "},
      {"ambience/world_sounds", "1 77 600 scr_sound_play_on_ambient(120, 1)"},
      {"ambience/stopped", "0"},
      {"ambience/no_sounds", "0"},
  });
}

}  // namespace strip_layout_test
