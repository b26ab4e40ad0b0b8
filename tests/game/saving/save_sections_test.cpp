// The sections of a save as a table of run states and the keys they write,
// each writer run into an INI of its own within one run of the test world;
// then the ending record and the settings file in the same run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/saving/SaveScripts.h"
#include "tests/game/saving/save_world.h"

namespace save_sections_test {

// The INI is opened from a string and closed back into one, so each writer's output can be
// compared without a file on disk.
QXL_FUNCTION_NAMED(ss_ini_open_from_string, "ini_open_from_string");
QXL_FUNCTION_NAMED(ss_ini_close, "ini_close");
QXL_FUNCTION_NAMED(ss_path_add, "path_add");
QXL_FUNCTION_NAMED(ss_path_add_point, "path_add_point");
QXL_VAR(endings_done);
QXL_VAR(save_exists);
QXL_VAR(ending_done);
QXL_VAR(ending_hhs);
QXL_VAR(hh_dev_name);
QXL_VAR(ending_km);
QXL_VAR(ending_memories);
QXL_VAR(ending_memory);

using Setup = std::function<void(const CScriptFrame&, const SaveRun&)>;

// One run state, the writer to run on it and what its INI must show. The lists has and hasNot
// compare single lines, section with exact a whole section including its order; an empty section
// skips that comparison.
struct Case {
  const char* name;
  Setup setup;
  // Also compared by address in the test, to tell the map writer from the others.
  ScriptFunction writer;
  std::vector<std::string> has;     // "section.key=value" lines the INI holds
  std::vector<std::string> hasNot;  // lines, or "[section]", it must not hold
  std::string section;              // a section compared whole ...
  std::string exact;                // ... with these lines, one "key=value" a line
  std::string start;                // the INI text the writer adds to
  bool asRoad = false;              // the writer runs as the road controller
};

// Short local names for the test world's helpers, to keep the table below readable.
CValue Arr(const CScriptFrame& f, std::initializer_list<CValue> values) { return SaveWorld_Array(f, values); }
void Set(const CScriptFrame& f, const CValue& o, const char* name, const CValue& v) { SaveWorld_Set(f, o, name, v); }
CValue Make(const CScriptFrame& f, const char* object) { return SaveWorld_Make(f, object); }

// An INI text as "section.key=value" lines (quotes dropped) and "[section]" lines.
std::vector<std::string> Lines(const std::string& text) {
  // The text "[world]\r\nroad_t=\"0.250000\"\r\n" becomes the two lines "[world]" and
  // "world.road_t=0.250000". Order is kept, which the comparisons of whole sections rely on.
  std::vector<std::string> out;
  std::string section;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    // A last line without a line break runs to the end of the text; at then passes the size and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty()) continue;
    if (line[0] == '[') {
      // Drops the two brackets; the name prefixes the keys that follow until the next header.
      section = line.substr(1, line.size() - 2);
      out.push_back(line);
      continue;
    }
    const size_t eq = line.find('=');
    std::string value = line.substr(eq + 1);
    // Needs two characters, since a single quote mark would make size() - 2 wrap around.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    out.push_back(section + "." + line.substr(0, eq) + "=" + value);
  }
  return out;
}

// Keeps the keys of one section in file order and cuts the section name off, so
// "world.road_id=3.000000" gives "road_id=3.000000" and a line break. Headers start with a bracket
// and do not match.
std::string SectionOf(const std::vector<std::string>& lines, const std::string& section) {
  std::string out;
  for (const std::string& l : lines) {
    // rfind with position 0 tests only the start of the line. The dot in the prefix keeps "dest"
    // from also matching a section whose name merely begins that way.
    if (l.rfind(section + ".", 0) == 0) out += l.substr(section.size() + 1) + "\n";
  }
  return out;
}

// Compares the whole line, value included, so a key that is present with another value counts as
// absent.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Counts keys whatever their value, which Has cannot do. End the prefix with the underscore before
// the index, or longer key names would be counted too.
size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// Removes what the previous case made, since all cases share one step of one world. The objects
// made as obj_sv_ ones are mostly reached through the game object they stand for. The meta save
// controller is not in the list, so its state carries over from case to case.
void Clear(const CScriptFrame& f) {
  for (const char* o : {"obj_map", "obj_stats_controller", "obj_road_controller", "obj_journal", "obj_skill_ui",
                        "obj_skill_list", "obj_car_list", "obj_bg_strip", "obj_bg_list", "obj_road_temp_object",
                        "obj_bg_temp_object", "obj_traffic_controller", "obj_race_controller",
                        "obj_festival_controller", "obj_map_lake", "obj_music_menu", "obj_sv_person"}) {
    f.Call(fn_instance_destroy, {Game_ObjectIndex(f, o)});
  }
}

// The test picks cases 0, 3, 6, 7 and 9 by position for its extra checks, so add new cases at the
// end or adjust those indices.
std::vector<Case> Cases() {
  // Copied into the setup that uses it, which runs only after this function has returned.
  const char* sprRock = "spr_sv_rock";
  return {
      {"world: empty lists still write their counts",
       nullptr,
       qxl_Script_scr_save_world,
       {"tmp_objects.amount=0.000000", "tmp_bg_objects.amount=0.000000", "dest.next_dest_options=0.000000",
        "dest.next_dest_bg_sprites=0.000000", "special.race_exists=0.000000", "special.festival_exists=0.000000",
        "world.weather=clear"},
       {"[traffic]", "special.race_ready=0.000000"},
       "bg_strips",
       "count=0.000000\n"},
      {"world: a dead strip takes no index, a dead junkyard strip is kept",
       [](const CScriptFrame& f, const SaveRun&) {
         const CValue list = Make(f, "obj_sv_bg_list");
         // A strip's bg_id indexes this list: 1 is b_hill, 2 b_farm, 3 b_tip and 4 b_sea. The test
         // answers id 3 for "junkyard", which makes b_tip the junkyard strip.
         Set(f, list, "bg_name",
             Arr(f, {CValue("b_sky"), CValue("b_hill"), CValue("b_farm"), CValue("b_tip"), CValue("b_sea")}));
         // Of the five, the dead and the killed strip with id 2 are dropped. The dead one with id
         // 3 stays as the junkyard, so x 10, 30 and 40 are written as indices 0, 1 and 2 with a
         // count of 3.
         const struct {
           int bg;
           bool dead, kill;
           int x;
         } strips[] = {{1, false, false, 10},
                       {2, true, false, 20},
                       {3, true, false, 30},
                       {2, false, true, 35},
                       {4, false, false, 40}};
         for (const auto& s : strips) {
           const CValue o = Make(f, "obj_sv_strip");
           Set(f, o, "bg_id", CValue(s.bg));
           Set(f, o, "dead", CValue(s.dead));
           Set(f, o, "kill", CValue(s.kill));
           Set(f, o, "set_x", CValue(s.x));
         }
       },
       qxl_Script_scr_save_world,
       {},
       {},
       "bg_strips",
       "bg_strip_0=b_hill\nbg_strip_set_x_0=10.000000\nbg_strip_1=b_tip\nbg_strip_set_x_1=30.000000\n"
       "bg_strip_2=b_sea\nbg_strip_set_x_2=40.000000\ncount=3.000000\n"},
      {"world: a prop not to be saved leaves no gap",
       [sprRock](const CScriptFrame& f, const SaveRun&) {
         for (int i = 0; i < 3; ++i) {
           const CValue o = Make(f, "obj_sv_road_prop");
           Set(f, o, "sprite", f.Call(fn_asset_get_index, {CValue(sprRock)}));
           // The middle prop is left out. The third, with x 7 and loop set, must then be written
           // as index 1 and the amount be 2.
           Set(f, o, "save_me", CValue(i != 1));
           Set(f, o, "draw_x", CValue(5 + i));
           Set(f, o, "draw_y_extra", CValue(-2));
           Set(f, o, "front", CValue(true));
           Set(f, o, "way_back", CValue(false));
           Set(f, o, "loop", CValue(i == 2));
         }
       },
       qxl_Script_scr_save_world,
       {},
       {},
       "tmp_objects",
       "tmp_object_sprite_name_0=spr_sv_rock\ntmp_object_x_0=5.000000\ntmp_object_y_0=-2.000000\n"
       "tmp_object_front_0=1.000000\ntmp_object_way_back_0=0.000000\ntmp_object_loop_0=0.000000\n"
       "tmp_object_sprite_name_1=spr_sv_rock\ntmp_object_x_1=7.000000\ntmp_object_y_1=-2.000000\n"
       "tmp_object_front_1=1.000000\ntmp_object_way_back_1=0.000000\ntmp_object_loop_1=1.000000\n"
       "amount=2.000000\n"},
      {"world: a building writes 4 keys and its record, a person 8, another option 3",
       [](const CScriptFrame& f, const SaveRun& run) {
         // The instance that option 1 below points to; its fields become that option's person_
         // keys.
         const CValue person = Make(f, "obj_sv_person");
         Set(f, person, "interacted", CValue(true));
         Set(f, person, "quest", CValue(3));
         Set(f, person, "hh_quest_complete", CValue(false));
         Set(f, person, "quest_complete_id", CValue(5));
         Set(f, run.road, "next_dest_options", CValue(3));
         // Entry i of each of these arrays describes option i: 0 is a building, 1 a person and 2 a
         // sign. The type decides which keys follow the three common ones, id, x and type.
         Set(f, run.road, "next_dest_option_id", Arr(f, {CValue(4), CValue(-1), CValue(9)}));
         Set(f, run.road, "next_dest_option_x", Arr(f, {CValue(100), CValue(200), CValue(300)}));
         Set(f, run.road, "next_dest_option_type", Arr(f, {CValue("building"), CValue("person"), CValue("sign")}));
         Set(f, run.road, "next_dest_option_hh_occupied", Arr(f, {CValue(true), CValue(false), CValue(false)}));
         Set(f, run.road, "next_dest_option_person", Arr(f, {CValue(-4), person, CValue(-4)}));
         // The person's id is written from this array and not from the instance, hence person_id_1
         // is 12.
         Set(f, run.road, "next_dest_option_person_id", Arr(f, {CValue(-1), CValue(12), CValue(-1)}));
         Set(f, run.road, "next_dest_bg_sprites", CValue(1));
         Set(f, run.road, "next_dest_bg_sprite", Arr(f, {f.Call(fn_asset_get_index, {CValue("spr_sv_tree")})}));
         Set(f, run.road, "next_dest_bg_sprite_x", Arr(f, {CValue(50)}));
       },
       qxl_Script_scr_save_world,
       {},
       {},
       "dest",
       "dest_length=0.000000\nnext_dest_options=3.000000\n"
       "next_dest_option_id_0=4.000000\nnext_dest_option_x_0=100.000000\nnext_dest_option_type_0=building\n"
       "next_dest_option_hh_occupied_0=1.000000\n"
       "next_dest_option_id_1=-1.000000\nnext_dest_option_x_1=200.000000\nnext_dest_option_type_1=person\n"
       "person_interacted_1=1.000000\nperson_quest_1=3.000000\nperson_id_1=12.000000\n"
       "person_hh_quest_complete_1=0.000000\nperson_quest_complete_id1=5.000000\n"
       "next_dest_option_id_2=9.000000\nnext_dest_option_x_2=300.000000\nnext_dest_option_type_2=sign\n"
       "next_dest_bg_sprites=1.000000\ndest_bg_sprite_0=spr_sv_tree\ndest_bg_sprite_x_0=50.000000\n"},
      {"world: a race away from the track, traffic paused, a festival",
       [](const CScriptFrame& f, const SaveRun& run) {
         // The test answers 7 for "race_track", so at place 2 the race object is there but
         // race_exists must be 0 and the two race state keys must be missing.
         Set(f, run.map, "dest_id", Arr(f, {CValue(2)}));
         const CValue race = Make(f, "obj_sv_race");
         Set(f, race, "ready_to_race", CValue(true));
         Set(f, race, "race_complete", CValue(false));
         // This brings in the traffic section, which the case with empty lists must not have.
         Set(f, Make(f, "obj_sv_traffic"), "pause_all_cars", CValue(true));
         Set(f, Make(f, "obj_sv_festival"), "ticket_used", CValue(true));
       },
       qxl_Script_scr_save_world,
       {"traffic.traffic_paused=1.000000", "world.dest_id=2.000000"},
       {},
       "special",
       "race_exists=0.000000\nfestival_exists=1.000000\nticket_used=1.000000\n"},
      {"world: a race at the track",
       [](const CScriptFrame& f, const SaveRun& run) {
         // Place 7 is the track, so the same race object as in the case before now writes its
         // state.
         Set(f, run.map, "dest_id", Arr(f, {CValue(7)}));
         const CValue race = Make(f, "obj_sv_race");
         Set(f, race, "ready_to_race", CValue(true));
         Set(f, race, "race_complete", CValue(false));
       },
       qxl_Script_scr_save_world,
       {},
       {},
       "special",
       "race_exists=1.000000\nrace_ready=1.000000\nrace_complete=0.000000\nfestival_exists=0.000000\n"},
      {"map: places, lakes and roads",
       [](const CScriptFrame& f, const SaveRun& run) {
         // Eleven places, so that the index reaches two digits and the last place can differ from
         // the rest.
         Set(f, run.map, "destinations", CValue(11));
         CValue x = Arr(f, {}), id = Arr(f, {}), c = Arr(f, {}), text = Arr(f, {}), flag = Arr(f, {});
         for (int i = 0; i < 11; ++i) {
           // Place 10 gets a fraction to show that it is kept, and id -1, which is written by name
           // as "none"; the others give "kind_3".
           x[i] = CValue(i == 10 ? 123.5 : i * 10.0);
           id[i] = CValue(i == 10 ? -1 : 3);
           // Each place has the coast values 0, 1 and 2. In a key such as dest_coast_2_4 the coast
           // entry comes first and the place second, so its value is 2.
           c[i] = Arr(f, {CValue(0), CValue(1), CValue(2)});
           text[i] = CValue("plain");
           // True at even places, which is why dest_is_goal_1 is 0 and dest_is_goal_2 is 1.
           flag[i] = CValue(i % 2 == 0);
         }
         for (const char* name : {"dest_type", "dest_name", "dest_road_type", "dest_env"}) Set(f, run.map, name, text);
         for (const char* name : {"dest_y", "dest_bgset"}) Set(f, run.map, name, x);
         for (const char* name : {"dest_hidden", "dest_is_goal", "dest_is_sidestop", "dest_exists"}) {
           Set(f, run.map, name, flag);
         }
         Set(f, run.map, "dest_x", x);
         Set(f, run.map, "dest_id", id);
         Set(f, run.map, "dest_coast", c);
         // Three lakes take the indices 0 to 2, so a key for lake 3 must be missing.
         for (int k = 0; k < 3; ++k) Make(f, "obj_sv_lake");
         const CValue empty = f.Call(ss_path_add);
         const CValue drawn = f.Call(ss_path_add);
         // Sixteen points, the last being j = 15 at x 150 and y 30. An index 16 must not appear,
         // and an empty path writes a point count of 0 and no points.
         for (int j = 0; j < 16; ++j) f.Call(ss_path_add_point, {drawn, CValue(j * 10), CValue(j * 2), CValue(100)});
         Set(f, run.map, "road_path", Arr(f, {empty, empty, drawn}));
       },
       qxl_Script_scr_save_map,
       {"map.dest_x_10=123.500000", "map.dest_id_10=none", "map.dest_id_0=kind_3", "map.destinations=11.000000",
        "map.dest_coast_2_4=2.000000", "map.dest_is_goal_1=0.000000", "map.dest_is_goal_2=1.000000",
        "map.lakes=3.000000", "map.lake_scale_2=1.000000", "map.road_pn_1=0.000000", "map.road_px_2_15=150.000000",
        "map.road_py_2_15=30.000000", "map.road_type_second_2=highway"},
       {"map.lake_x_3=0.000000", "map.road_px_1_0=0.000000", "map.road_px_2_16=160.000000"},
       "",
       ""},
      {"stats: resources, ailments, counters, wear and an empty pile",
       [](const CScriptFrame& f, const SaveRun& run) {
         // Gas is written rounded up, 12.2 as 13, so a value with a fraction is needed to see it.
         Set(f, run.stats, "gas", CValue(12.2));
         Set(f, run.stats, "money", CValue(250));
         Set(f, run.stats, "traits", CValue(2));
         Set(f, run.stats, "trait", Arr(f, {CValue(4), CValue(0)}));
         Set(f, run.stats, "ailments", CValue(1));
         // The timer's maximum is written as ailment_timer_max0, without an underscore before the
         // index, while the other two ailment keys have one. The case checks for the one spelling
         // and against the other.
         Set(f, run.stats, "ailment", Arr(f, {CValue(3)}));
         Set(f, run.stats, "ailment_timer", Arr(f, {CValue(5)}));
         Set(f, run.stats, "ailment_timer_max", Arr(f, {CValue(8)}));
         Set(f, run.stats, "car_wears", CValue(1));
         Set(f, run.stats, "car_wear", Arr(f, {CValue(2)}));
         Set(f, run.stats, "car_wear_alpha_current", Arr(f, {CValue(0.5)}));
         // The number of sprites sets how many alpha values are written for this wear: three here,
         // so the last key is wear_sprite_alpha_0_2 with 0.75.
         Set(f, run.stats, "car_wear_sprites", Arr(f, {CValue(3)}));
         Set(f, run.stats, "car_wear_alpha", Arr(f, {Arr(f, {CValue(0.25), CValue(0.5), CValue(0.75)})}));
         // Two slots with no upgrade set write "none" each, and there is no key for a third.
         Set(f, run.stats, "upg_slots", CValue(2));
       },
       qxl_Script_scr_save_stats,
       {"stats.gas=13.000000", "stats.money=250.000000", "stats.trait_0=trait_4", "stats.trait_1=trait_0",
        "stats.ailment_0=3.000000", "stats.ailment_timer_0=5.000000", "stats.ailment_timer_max0=8.000000",
        "stats.counter_0=0.000000", "stats.counter_82=0.000000", "stats.wear_sprites_0=3.000000",
        "stats.wear_sprite_alpha_0_2=0.750000", "stats.upg_0=none", "stats.upg_1=none"},
       {"stats.ailment_timer_max_0=8.000000", "stats.counter_83=0.000000", "stats.upg_2=none"},
       "introspection",
       "discard_size=0.000000\n"},
      {"journal: an empty bar slot, the uses of every skill, no trees",
       [](const CScriptFrame& f, const SaveRun& run) {
         Set(f, run.skillUi, "skills", Arr(f, {CValue(2)}));
         // The bar is an array within an array. Its slot 0 holds -1 and is written as "none", its
         // slot 1 holds 5 and is written as "skill_5".
         Set(f, run.skillUi, "skill", Arr(f, {Arr(f, {CValue(-1), CValue(5)})}));
         Set(f, run.skillList, "skills", CValue(2));
         // Uses come from the list of all skills and not from the bar, so a skill with 0 uses is
         // written too, together with its name.
         Set(f, run.skillList, "skill_active_uses", Arr(f, {CValue(3), CValue(0)}));
         Set(f, run.skillList, "skill", Arr(f, {CValue("dash"), CValue("brace")}));
       },
       qxl_Script_scr_save_journal,
       {"meta.skill_trees=0.000000"},
       {"meta.skill_tree_id_0=0.000000"},
       "journal",
       "skill_trees=0.000000\nskills=2.000000\nskill_0=none\nskill_1=skill_5\nskill_uses_0=3.000000\n"
       "skill_uses_name_0=dash\nskill_uses_1=0.000000\nskill_uses_name_1=brace\n"},
      {"meta: carried counters only, every unlock, an ending without riders, cars that never ended",
       [](const CScriptFrame& f, const SaveRun& run) {
         // One flag for each of the 83 counters; only number 7 is carried into the meta section.
         CValue carried = f.Call(fn_array_create, {CValue(83), CValue(false)});
         carried[7] = CValue(true);
         Set(f, run.stats, "counter_meta", carried);
         // The other counters are 1 and not 0, so one that was written without its flag would show
         // up as a line such as counter_8=1.
         CValue counters = f.Call(fn_array_create, {CValue(83), CValue(1)});
         counters[7] = CValue(7);
         Set(f, run.stats, "counter", counters);
         // The controller exists already and outlives Clear, so the case sets on it the ending
         // fields it depends on.
         const CValue meta = Game_ObjectIndex(f, "obj_meta_save_controller");
         Set(f, meta, "endings_done", CValue(1));
         Set(f, meta, "ending_done", Arr(f, {CValue(2)}));
         // No riders: the count is written as 0 and no ending_hh key may follow it.
         Set(f, meta, "ending_hhs", Arr(f, {CValue(0)}));
         Set(f, meta, "ending_km", Arr(f, {CValue(120)}));
         Set(f, meta, "ending_memories", Arr(f, {CValue(0)}));
       },
       qxl_Script_scr_save_meta_stuff,
       {"meta.counter_7=7.000000", "meta.ending_done_0=end_2", "meta.ending_hhs_0=0.000000",
        "meta.ending_km_0=120.000000", "meta.unlock_got_14=0.000000", "meta.last_car_exists_2=0.000000",
        "meta.last_car_upg_2_11=none", "music.playlist_exists=1.000000"},
       {"meta.counter_8=1.000000", "meta.ending_hh_0_0=error", "meta.unlock_got_15=0.000000",
        "meta.last_car_exists_3=0.000000"},
       "",
       ""},
      {"music: six tracks, paused on the third, nothing playing",
       [](const CScriptFrame& f, const SaveRun&) {
         const CValue music = Make(f, "obj_sv_music");
         Set(f, music, "playlist_length", CValue(6));
         // Six entries, the last with id -1, which must keep its place in the list as "none".
         Set(f, music, "playlist_track", Arr(f, {CValue(0), CValue(1), CValue(2), CValue(3), CValue(4), CValue(-1)}));
         Set(f, music, "playing", CValue(false));
         Set(f, music, "paused", CValue(true));
         // Counted from 0, so 2 is the third track.
         Set(f, music, "current_track", CValue(2));
         Set(f, music, "music_playing", CValue(-1));
       },
       qxl_Script_scr_save_music,
       {},
       {},
       "music",
       "playlist_length=6.000000\nplaylist_track_0=song_0\nplaylist_track_1=song_1\nplaylist_track_2=song_2\n"
       "playlist_track_3=song_3\nplaylist_track_4=song_4\nplaylist_track_5=none\nplaying=0.000000\n"
       "paused=1.000000\ncurrent_track=2.000000\nplaylist_exists=1.000000\nsong_groups_unlocked=0.000000\n"},
      {"road signs: none, and only two keys of the world",
       [](const CScriptFrame& f, const SaveRun& run) {
         // The writer starts from an INI that already holds dest_id and weather. Both must stay as
         // they are, with road_id and road_t added after them.
         Set(f, run.road, "road_id", CValue(3));
         Set(f, run.road, "road_t", CValue(0.25));
         Set(f, run.road, "road_signs", CValue(0));
         Set(f, run.road, "speed_signs", CValue(0));
       },
       qxl_Script_scr_save_road,
       {"road.road_signs=0.000000", "road.speed_signs=0.000000"},
       {},
       "world",
       "dest_id=4.000000\nweather=rain\nroad_id=3.000000\nroad_t=0.250000\n",
       "[world]\r\ndest_id=\"4.000000\"\r\nweather=\"rain\"\r\n",
       true},
  };
}

TEST(SaveSections, WritersWriteTheirKeys) {
  SaveWorld w;
  // All the work happens in step 3, so the run ends right after it.
  w.frames = 4;
  w.saveController = false;
  // Any name but the junkyard gets 99, an id that no strip in the table uses.
  w.answers["scr_bg_get_id"] = [](const CScriptFrame& f) {
    return SaveWorld_Text(f, f.Arg(0)) == "junkyard" ? CValue(3) : CValue(99);
  };
  w.answers["scr_dest_get_id"] = [](const CScriptFrame& f) {
    return SaveWorld_Text(f, f.Arg(0)) == "race_track" ? CValue(7) : CValue(-1);
  };
  // The names are built from the ids, so an expected line such as "kind_3" shows which id reached
  // the lookup. Most of the answers below work the same way.
  w.answers["scr_dest_get_devname"] = [](const CScriptFrame& f) {
    return f.Arg(0) == -1.0 ? CValue("none") : CValue(("kind_" + SaveWorld_Text(f, f.Arg(0))).c_str());
  };
  w.answers["scr_trait_get_dev_name"] = [](const CScriptFrame& f) {
    return CValue(("trait_" + SaveWorld_Text(f, f.Arg(0))).c_str());
  };
  w.answers["scr_upgrade_get_dev_name"] = [](const CScriptFrame& f) {
    return f.Arg(0) == -1.0 ? CValue("none") : CValue("upg");
  };
  w.answers["scr_skill_get_devname"] = [](const CScriptFrame& f) {
    return f.Arg(0) == -1.0 ? CValue("none") : CValue(("skill_" + SaveWorld_Text(f, f.Arg(0))).c_str());
  };
  w.answers["scr_ending_get_devname"] = [](const CScriptFrame& f) {
    return CValue(("end_" + SaveWorld_Text(f, f.Arg(0))).c_str());
  };
  w.answers["scr_music_get_devname"] = [](const CScriptFrame& f) {
    return f.Arg(0) == -1.0 ? CValue("none") : CValue(("song_" + SaveWorld_Text(f, f.Arg(0))).c_str());
  };
  const std::vector<Case> cases = Cases();
  // Filled during the run and checked after it, under the same index as the cases.
  std::vector<std::vector<std::string>> written(cases.size());
  std::vector<size_t> buildingCalls(cases.size());
  // Starts true so that the check at the end fails if the step that sets it did not run.
  bool pen = true;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 3) return;
    for (size_t i = 0; i < cases.size(); ++i) {
      // Has to come before the new run is made, or it would destroy that run's own map, stats and
      // road.
      Clear(f);
      const SaveRun run = SaveWorld_MakeRun(f, 3);
      if (cases[i].setup) cases[i].setup(f, run);
      // The call log grows over all cases, so the calls of one case are the difference between
      // after and before.
      const size_t before = SaveWorld_CallNames(w, {"scr_dest_building_save_asset"}).size();
      f.Call(ss_ini_open_from_string, {CValue(cases[i].start.c_str())});
      if (cases[i].asRoad) {
        // The road writer reads its values from the instance it runs as, so it is called as the
        // road.
        QXL_WITH(road, f, run.road) road.Call(cases[i].writer);
      } else {
        f.Call(cases[i].writer);
      }
      if (cases[i].writer == &qxl_Script_scr_save_map) {
        // The roads are written one per call, for the three entries of road_path. This must happen
        // before the INI is closed, or their keys would be missing from the text.
        for (int r = 0; r < 3; ++r) f.Call(qxl_Script_scr_save_map_iterative, {CValue(r)});
      }
      // Closing returns the INI's whole text, including what it was opened with.
      const CValue text = f.Call(ss_ini_close);
      written[i] = Lines(text.Text() != nullptr ? text.Text() : "");
      buildingCalls[i] = SaveWorld_CallNames(w, {"scr_dest_building_save_asset"}).size() - before;
    }
    std::string png;
    pen = SaveWorld_ReadFile("pen_marker_sprite.png", &png);
  };
  ASSERT_EQ(SaveWorld_Run(w), "");
  // No writer may have put a message with this prefix on the console.
  EXPECT_EQ(w.console.find("save: "), std::string::npos) << w.console;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    for (const std::string& line : c.has) EXPECT_TRUE(Has(written[i], line)) << line;
    for (const std::string& line : c.hasNot) EXPECT_FALSE(Has(written[i], line)) << line;
    if (!c.section.empty()) {
      // An extra key, a missing one or another order fails here, unlike in the two loops above.
      EXPECT_EQ(SectionOf(written[i], c.section), c.exact);
    }
  }
  // The sections of the world in their order, and the building's record once.
  std::vector<std::string> sections;
  // The first case shows which sections are written for a run with empty lists, and in which
  // order.
  for (const std::string& l : written[0]) {
    if (l[0] == '[') sections.push_back(l);
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"[world]", "[bg_strips]", "[tmp_objects]", "[tmp_bg_objects]",
                                                "[road_controller]", "[dest]", "[special]"}));
  // Case 3 has a building, a person and a sign; only the building may ask for its record.
  EXPECT_EQ(buildingCalls[3], 1u);
  const std::vector<std::string>& map = written[6];
  size_t noText = 0;
  for (int i = 0; i < 11; ++i) noText += Has(map, "map.dest_map_text_" + std::to_string(i) + "=none");
  EXPECT_EQ(noText, 11u) << "whatever the map shows at a place";
  EXPECT_FALSE(pen) << "no pen drawing, no picture";

  // The hasNot lines rule out an index too many only with one given value; these counts rule it
  // out with any value.
  EXPECT_EQ(CountPrefix(written[7], "stats.counter_"), 83u);
  EXPECT_EQ(CountPrefix(written[9], "meta.unlock_got_"), 15u);
  EXPECT_EQ(CountPrefix(written[9], "meta.last_car_upg_0_"), 12u);
  EXPECT_EQ(CountPrefix(written[9], "meta.counter_"), 1u);
  EXPECT_EQ(written[9][1], "meta.counter_7=7.000000") << "the section starts with the carried counter";
}

// The ending record in the meta controller, and the settings file (not
// while a save runs), in one run.
TEST(SaveSections, EndingRecordAndSettings) {
  SaveWorld w;
  w.frames = 4;
  w.saveController = false;
  bool reached = false;
  // Reads the flag by reference, so each record call below decides whether its ending counts as
  // reached before.
  w.answers["scr_ending_got"] = [&](const CScriptFrame&) { return CValue(reached); };
  w.answers["scr_hh_get_dev_name"] = [](const CScriptFrame& f) {
    return CValue(("hh_" + SaveWorld_Text(f, f.Arg(0))).c_str());
  };
  std::vector<std::string> records;
  std::string duringSave, settings;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 3) return;
    const CValue meta = Game_ObjectIndex(f, "obj_meta_save_controller");
    const SaveRun run = SaveWorld_MakeRun(f, 0);
    const CValue seats = Make(f, "obj_sv_social");
    CValue counters = f.Call(fn_array_create, {CValue(83), CValue(0)});
    // The other counters are 0, so "km 321" in the records shows that counter 48 was taken.
    counters[48] = CValue(321);
    Set(f, run.stats, "counter", counters);
    Set(f, run.stats, "memories", CValue(1));
    Set(f, run.stats, "memory", Arr(f, {CValue("mem_dunes")}));
    // Seats the given riders, writes one ending and then lists all endings held so far, so each
    // line also shows whether the earlier ones were left alone.
    auto record = [&](int ending, std::initializer_list<CValue> seated, bool got) {
      reached = got;
      Set(f, seats, "slots", CValue(int(seated.size())));
      Set(f, seats, "slot_hh", Arr(f, seated));
      // Set again before each call, so "save 0" in every line shows that each call cleared it.
      Set(f, meta, "save_exists", CValue(true));
      f.Call(qxl_Script_scr_write_ending_to_meta_save_controller, {CValue(ending)});
      std::string line = "done " + SaveWorld_Text(f, f.Of(meta, var_endings_done)) + " save " +
                         SaveWorld_Text(f, f.Of(meta, var_save_exists)) + " |";
      for (int p = 0; p < f.Of(meta, var_endings_done).Int(); ++p) {
        line += " " + SaveWorld_Text(f, f.Of(meta, var_ending_done)[p].Get()) + ":";
        const int hhs = f.Of(meta, var_ending_hhs)[p].Get().Int();
        for (int k = 0; k < hhs; ++k) line += " " + SaveWorld_Text(f, f.Of(meta, var_hh_dev_name)[p][k].Get());
        line += " km " + SaveWorld_Text(f, f.Of(meta, var_ending_km)[p].Get()) + " mem";
        const int mems = f.Of(meta, var_ending_memories)[p].Get().Int();
        for (int k = 0; k < mems; ++k) line += " " + SaveWorld_Text(f, f.Of(meta, var_ending_memory)[p][k].Get());
      }
      records.push_back(line);
    };
    // The -1 is an empty seat and is skipped: the record holds hh_4 and hh_9, two riders from
    // three slots.
    record(5, {CValue(4), CValue(-1), CValue(9)}, false);
    // With no seats at all the ending is still added, without riders but with its distance and
    // memories.
    record(8, {}, false);
    Set(f, run.stats, "memories", CValue(0));
    // Ending 5 is reached again, so its entry is replaced in place: the count stays 2, the riders
    // become hh_2, the old memory is gone and ending 8 is unchanged.
    record(5, {CValue(-1), CValue(2)}, true);

    const CValue sound = Make(f, "obj_sv_sound");
    // The volumes are indexed by bus: music is bus 4 with 0.9 and sfx bus 5 with 0.5. The expected
    // master volume of 0.7 is the last of the 7, not the first.
    Set(f, sound, "audio_bus_settings_volume",
        Arr(f, {CValue(0.8), CValue(1), CValue(1), CValue(1), CValue(0.9), CValue(0.5), CValue(0.7)}));
    Set(f, sound, "audio_buses", CValue(7));
    Set(f, sound, "music_bus_id", CValue(4));
    Set(f, sound, "sfx_bus_id", CValue(5));
    Set(f, Make(f, "obj_sv_drawer"), "current_lut_map", CValue(2));
    f.Call(fn_variable_global_set, {CValue("STREAMER_MODE"), CValue(true)});
    // The same call is made twice, first while a save is marked as running. No file may exist
    // after that one, so duringSave stays empty.
    f.Call(fn_variable_global_set, {CValue("IS_SAVING"), CValue(true)});
    f.Call(qxl_Script_scr_save_settings);
    SaveWorld_ReadFile("savedata/settings.ini", &duringSave);
    // Without clearing the flag the second call would write nothing either.
    f.Call(fn_variable_global_set, {CValue("IS_SAVING"), CValue(false)});
    f.Call(qxl_Script_scr_save_settings);
    SaveWorld_ReadFile("savedata/settings.ini", &settings);
  };
  ASSERT_EQ(SaveWorld_Run(w), "");
  EXPECT_EQ(records, (std::vector<std::string>{
                         "done 1 save 0 | 5: hh_4 hh_9 km 321 mem mem_dunes",
                         "done 2 save 0 | 5: hh_4 hh_9 km 321 mem mem_dunes 8: km 321 mem mem_dunes",
                         "done 2 save 0 | 5: hh_2 km 321 mem 8: km 321 mem mem_dunes",
                     }));
  EXPECT_EQ(duringSave, "") << "no settings file while a save runs";
  // Compares the whole file, so the order of the keys counts, as well as the two display keys this
  // test did not set.
  EXPECT_EQ(Lines(settings),
            (std::vector<std::string>{"[audio]", "audio.sound_volume=0.500000", "audio.music_volume=0.900000",
                                      "audio.master_volume=0.700000", "[display]", "display.camera_lut_map=2.000000",
                                      "display.streamer_mode=1.000000", "display.full_screen=0.000000",
                                      "display.borderless=0.000000"}));
}

}  // namespace save_sections_test
