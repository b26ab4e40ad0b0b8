// The railing and the sidewalk along the road, on the scenery's test world
// with real strips: which railing each road type and environment gets, when
// a live railing is kept, the forest fence, the destination; which sidewalk
// each environment and the inherited land get, from which side, and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

namespace road_railings_test {

CFunctionBinding rrt_instance_number{"instance_number"}, rrt_instance_find{"instance_find"},
    rrt_instance_destroy{"instance_destroy"}, rrt_instance_create_depth{"instance_create_depth"};
CVariableBinding rrt_special_dest{"special_dest"}, rrt_dest_selected{"dest_selected"}, rrt_dest_current{"dest_current"},
    rrt_MAP_DEST_ID{"MAP_DEST_ID"}, rrt_right_x{"right_x"};

// Builds one table record from adjacent string literals, so both arguments must be literals. The
// tag lands just before the closing brace and must be empty or a complete line with its own tab
// and newline.
#define RRT_ROW(name, tag) \
  "{\n\tbg_name: " name "\n\tbg_layer: 8\n\tbg_sprite_tag: t_parts\n\tbg_sprite_begin: spr_t_begin\n" tag "}\n"
#define RRT_RAILING "\tbg_tag: railing\n"
// Row order matters: a background's id is its position here, with "none" at 0, and Live turns ids
// back into names through kNames. railing_forest carries no railing tag, unlike the other
// railings.
const char kTable[] = "{\n\tbg_name: none\n}\n" RRT_ROW("railing", RRT_RAILING) RRT_ROW("railing_desert", RRT_RAILING)
    RRT_ROW("railing_country", RRT_RAILING) RRT_ROW("railing_mountain", RRT_RAILING)
        RRT_ROW("railing_city", RRT_RAILING) RRT_ROW("railing_forest", "") RRT_ROW("sidewalk_7", "")
            RRT_ROW("sidewalk_dirt_7", "") RRT_ROW("sidewalk_desert_7", "");
// Indexed by bg_id, so it must list the same ten names in the same order as kTable. A row added
// there needs an entry here and a higher bound in Live.
const char* const kNames[] = {
    "none",         "railing",        "railing_desert", "railing_country", "railing_mountain",
    "railing_city", "railing_forest", "sidewalk_7",     "sidewalk_dirt_7", "sidewalk_desert_7"};

// Collects the strips oldest first into a separate list, so callers can destroy strips while
// looping over it without disturbing the engine's instance numbering.
std::vector<CValue> Strips(const CScriptFrame& f) {
  std::vector<CValue> out;
  const CValue object = bg_kit::StripObject(f);
  for (int32_t i = 0; i < f.Call(rrt_instance_number, {object}).Int(); ++i) {
    out.push_back(f.Call(rrt_instance_find, {object, CValue(i)}));
  }
  return out;
}

// The strips that are not ending, by background name in creation order, and
// how many are ending.
std::string Live(const CScriptFrame& f) {
  std::string live;
  int ending = 0;
  for (const CValue& s : Strips(f)) {
    // An ending strip is still an instance, so it is found here and only counted. The count
    // therefore grows from case to case until KillAll.
    if (bg_kit::Flag(f.Of(s, var_kill).Get())) {
      ++ending;
      continue;
    }
    const int id = f.Of(s, var_bg_id).Get().Int();
    // An id outside kNames prints "?" rather than reading past the array.
    live += std::string(live.empty() ? "" : " ") + (id >= 0 && id < 10 ? kNames[id] : "?");
  }
  // Gives for example "railing_forest railing | 3": two live strips and three ending ones. A dash
  // stands for no live strip.
  return (live.empty() ? "-" : live) + " | " + std::to_string(ending);
}

// Removes the instances outright, ending ones included, instead of setting their kill flag, so the
// next case counts from 0.
void KillAll(const CScriptFrame& f) {
  for (const CValue& s : Strips(f)) f.Call(rrt_instance_destroy, {s});
}

// The cases share one world and build on each other: each call to the change script sees the
// strips left by the calls before it, back to the last KillAll. Moving or dropping a case changes
// the expected lines after it.
TEST(RoadRailings, ChoiceByTypeEnvironmentAndDestination) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  ASSERT_EQ(BgWorld_Once(w,
                         [&](const CScriptFrame& f) {
                           const CValue road = bg_kit::Road(f);
                           const CValue map = f.Call(rrt_instance_create_depth,
                                                     {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_map")});
                           // Only entry 5 names a destination, number 9. The selected destination
                           // 2 matches nothing, so the first cases depend on type and environment
                           // alone.
                           for (int i = 0; i < 7; ++i) f.Of(map, rrt_special_dest)[i] = CValue(i == 5 ? 9 : -1);
                           f.Of(map, rrt_dest_selected) = CValue(2);
                           // Sets all three road variables on every call, so the "destination"
                           // mode of one case does not carry over into the next.
                           auto at = [&](const char* type, const char* env, const char* mode = "road") {
                             f.Of(road, var_road_type) = CValue(type);
                             f.Of(road, var_road_env) = CValue(env);
                             f.Of(road, var_mode) = CValue(mode);
                             f.Call(qxl_Script_scr_bg_railing_change);
                             got.push_back(std::string(type) + "/" + env + ": " + Live(f));
                           };
                           at("country", "country");
                           at("country", "desert");    // ends the country railing
                           at("country", "mountain");  // ends it and starts none
                           at("motorway", "country");
                           at("motorway", "desert");              // the motorway railing is kept
                           at("motorway", "forest");              // still kept: no fence
                           at("country", "forest");               // none in the forest
                           // The change of type matters here: country/forest ended the motorway
                           // railing, so a new one starts and brings the fence. Two calls earlier
                           // the railing was merely kept in the forest, and no fence came.
                           at("motorway", "forest");              // switched: the fence beside it
                           // Only the fence ends, taking the ending count from 3 to 4. The
                           // motorway railing stays live although the type is now city, and is
                           // replaced by the next call, back in road mode.
                           at("city", "country", "destination");  // the fence ends, nothing starts
                           at("city", "country");
                           KillAll(f);
                           at("rough", "rural");
                           // Sets the flag without destroying, so the old strip still exists when
                           // the same road is asked for again. A second railing_country must start
                           // beside it, giving one live and one ending.
                           for (const CValue& s : Strips(f)) f.Of(s, var_kill) = CValue(true);
                           at("rough", "rural");  // an ending railing is not the live one
                           KillAll(f);
                           // Now equals entry 5 of special_dest, which selects the mountain
                           // railing for the country road in the desert.
                           f.Of(map, rrt_dest_selected) = CValue(9);
                           at("country", "desert");   // the mountain wins over the environment
                           at("motorway", "desert");  // and the road type over the mountain
                           KillAll(f);
                           // Two live railings: the one found last decides; a switch ends both.
                           f.Call(qxl_Script_scr_bg_strip_create, {f.Call(qxl_Script_scr_bg_get_id, {"railing_city"})});
                           f.Call(qxl_Script_scr_bg_strip_create, {f.Call(qxl_Script_scr_bg_get_id, {"railing"})});
                           at("motorway", "suburbs");
                           // The last railing found is the motorway one, so this counts as a
                           // switch although a railing_city is already live. Both end and a fresh
                           // railing_city starts: one live, two ending.
                           at("city", "suburbs");
                           KillAll(f);
                           // Works from the state the last case left, type city with destination 9
                           // still selected, and again the type wins over the mountain.
                           f.Call(qxl_Script_scr_bg_railing_start);
                           got.push_back("start: " + Live(f));
                           // Ends the railing through its kill flag, so it shows up as one ending
                           // strip instead of vanishing.
                           f.Call(qxl_Script_scr_bg_railing_end);
                           got.push_back("end: " + Live(f));
                         }),
            "");
  EXPECT_EQ(got, (std::vector<std::string>{
                     "country/country: railing_country | 0",
                     "country/desert: railing_desert | 1",
                     "country/mountain: - | 2",
                     "motorway/country: railing | 2",
                     "motorway/desert: railing | 2",
                     "motorway/forest: railing | 2",
                     "country/forest: - | 3",
                     "motorway/forest: railing_forest railing | 3",
                     "city/country: railing | 4",
                     "city/country: railing_city | 5",
                     "rough/rural: railing_country | 0",
                     "rough/rural: railing_country | 1",
                     "country/desert: railing_mountain | 0",
                     "motorway/desert: railing | 1",
                     "motorway/suburbs: railing_city railing | 0",
                     "city/suburbs: railing_city | 2",
                     "start: railing_city | 0",
                     "end: - | 1",
                 }));
  // Asking for a strip with id -1 logs this line and creates nothing. The count covers the whole
  // run, so an extra attempt, say in a call that should keep its railing, would fail here.
  EXPECT_EQ(BgWorld_Lines(w, "No bg strip created, bg_id = -1"), 2u);
}

TEST(RoadRailings, SidewalkChoiceSideAndStop) {
  BgWorld w;
  w.table = kTable;
  std::vector<std::string> got;
  ASSERT_EQ(
      BgWorld_Once(
          w,
          [&](const CScriptFrame& f) {
            const CValue road = bg_kit::Road(f);
            const CValue map =
                f.Call(rrt_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_map")});
            // Entry 6 names the inherited land, destination 4. Neither the current destination 1
            // nor MAP_DEST_ID 2 matches it yet, so the first six cases follow the environment.
            for (int i = 0; i < 7; ++i) f.Of(map, rrt_special_dest)[i] = CValue(i == 6 ? 4 : -1);
            f.Of(map, rrt_dest_current) = CValue(1);
            Global(rrt_MAP_DEST_ID) = CValue(2);
            // Clears the strips first, so unlike the railing cases each line stands alone. Only
            // the destinations set between calls carry over.
            auto made = [&](const char* how, const char* env) {
              KillAll(f);
              f.Call(std::string(how) == "start" ? qxl_Script_scr_bg_sidewalk_start : qxl_Script_scr_bg_sidewalk_set,
                     {CValue(env)});
              const std::vector<CValue> strips = Strips(f);
              std::string line = std::string(how) + " " + env + ": " + Live(f);
              // Guards back(), which is undefined on an empty list.
              if (!strips.empty()) {
                // The newest strip's right_x tells the side: negative means it begins left of x 0.
                // Start is expected from the right and set from the left.
                line += f.Of(strips.back(), rrt_right_x).Get().Real() < 0 ? " from the left" : " from the right";
              }
              got.push_back(line);
            };
            for (const char* env : {"forest", "mountain", "desert", "city", "country"}) made("start", env);
            made("set", "desert");
            // Matches entry 6, so start must give the dirt sidewalk even though the environment
            // passed is desert.
            Global(rrt_MAP_DEST_ID) = CValue(4);  // approaching the inherited land
            made("start", "desert");
            f.Of(map, rrt_dest_current) = CValue(4);
            made("set", "desert");
            // Without an inherited land the rule never applies.
            f.Of(map, rrt_special_dest)[6] = CValue(-1);
            // Both values are now -1, so a bare comparison would report a match. The expected
            // railing-free result is the plain desert sidewalk, which shows that -1 has to be
            // ruled out first.
            Global(rrt_MAP_DEST_ID) = CValue(-1);
            made("start", "desert");

            // Two sidewalks and a railing: stop ends both sidewalks only.
            KillAll(f);
            f.Call(qxl_Script_scr_bg_sidewalk_start, {CValue("city")});
            f.Call(qxl_Script_scr_bg_sidewalk_start, {CValue("forest")});
            f.Call(qxl_Script_scr_bg_strip_create, {f.Call(qxl_Script_scr_bg_get_id, {"railing"})});
            // Flags both sidewalks as ending and leaves the railing live. sidewalk_active still
            // reads 1 afterwards, because the strips exist until they are destroyed.
            f.Call(qxl_Script_scr_bg_sidewalk_stop);
            got.push_back("stop: " + Live(f) + " active " + BgWorld_Text(f.Of(road, var_sidewalk_active).Get()));
            // The older of two sidewalks going clears the flag, though the newer remains.
            KillAll(f);
            f.Call(qxl_Script_scr_bg_sidewalk_start, {CValue("city")});
            f.Call(qxl_Script_scr_bg_sidewalk_start, {CValue("forest")});
            // front() is the city sidewalk, created first. Destroying it sets sidewalk_active to 0
            // while the forest one is still live, so the flag is no count of sidewalks.
            f.Call(rrt_instance_destroy, {Strips(f).front()});
            got.push_back("older gone: " + Live(f) + " active " + BgWorld_Text(f.Of(road, var_sidewalk_active).Get()));
            KillAll(f);
            f.Call(qxl_Script_scr_bg_sidewalk_stop);  // nothing to stop
            got.push_back("empty stop: " + Live(f));
          }),
      "");
  EXPECT_EQ(got, (std::vector<std::string>{
                     "start forest: sidewalk_dirt_7 | 0 from the right",
                     "start mountain: sidewalk_dirt_7 | 0 from the right",
                     "start desert: sidewalk_desert_7 | 0 from the right",
                     "start city: sidewalk_7 | 0 from the right",
                     "start country: sidewalk_7 | 0 from the right",
                     "set desert: sidewalk_desert_7 | 0 from the left",
                     "start desert: sidewalk_dirt_7 | 0 from the right",
                     "set desert: sidewalk_dirt_7 | 0 from the left",
                     "start desert: sidewalk_desert_7 | 0 from the right",
                     "stop: railing | 2 active 1",
                     "older gone: sidewalk_dirt_7 | 0 active 0",
                     "empty stop: - | 0",
                 }));
}

#undef RRT_ROW
#undef RRT_RAILING

}  // namespace road_railings_test
