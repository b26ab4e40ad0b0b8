// The hitchhiker queries over the table and the seats, in the hitchhiker
// world: lookups by dev name, names with line breaks by caller, sprites by
// kind, level and run counter, sleep sizes, impressions, seat lookups and
// ids that the table does not have.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "tests/game/hitchhikers/hh_world.h"

namespace queries_test {

using hh_world::Object;
using hh_world::Text;

// The S helper in the test calls this builtin as fn_sprite_get_name.
QXL_BUILTIN(sprite_get_name);

// The getters are asked in step 1 and their answers stored as text under a label, then compared
// with a table of expected texts after the run. Table, counters and seats are changed along the
// way, so the order of the lookups matters.
TEST(HhQueriesScenario, EveryGetterAnswersForItsCases) {
  HhWorld world;
  // Knows one skill name, so the two skill lookups cover a hit (7) and a miss (-1).
  world.answers["scr_skill_get_id"] = [](const CScriptFrame& f) {
    return CValue(Game_TextOf(f.Arg(0)) == "kid_start" ? 7 : -1);
  };
  std::map<std::string, std::string> got;
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step != 1) return;
    const CValue list = Object(f, "obj_hh_list");
    // Two names with line breaks: the getter turns the first break into a space and keeps the
    // rest, so "Sunny\nMari\nBloom" reads as "Sunny Mari\nBloom".
    f.Of(list, hkv_hh_name)[0] = CValue("Little\nTimo");
    f.Of(list, hkv_hh_name)[6] = CValue("Sunny\nMari\nBloom");
    // T turns a value into text as it is, while S asks for the sprite's name first, so that
    // expected sprites can be written by name.
    auto T = [&f](const CValue& v) { return Text(f, v); };
    auto S = [&f](const CValue& v) { return Game_TextOf(f.Call(fn_sprite_get_name, {v})); };
    // An unknown name and an empty one both give -1, the id that stands for nobody in the lookups
    // below.
    got["id nobody"] = T(f.Call(qxl_Script_scr_hh_get_id, {"nobody"}));
    got["id empty"] = T(f.Call(qxl_Script_scr_hh_get_id, {""}));
    got["id twin"] = T(f.Call(qxl_Script_scr_hh_get_id, {"twin"}));
    got["name probe"] = T(f.Call(qxl_Script_scr_hh_get_name, {CValue(0)}));
    got["name two breaks"] = T(f.Call(qxl_Script_scr_hh_get_name, {CValue(6)}));
    // Makes the same call as obj_social_ui. For this caller the name keeps its line break.
    QXL_WITH(w, f, Object(f, "obj_social_ui")) {
      got["name social"] = T(w.Call(qxl_Script_scr_hh_get_name, {CValue(0)}));
    }
    // Without a third argument the first idle sprite is used. Beyond the list the last one is:
    // index 5 of three sprites gives spr_test_idle_2.
    got["idle"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(0), "idle"}));
    got["idle 5 of 3"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(0), "idle", CValue(5)}));
    got["idle 1"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(0), "idle", CValue(1)}));
    // A kind the getter doesn't know falls back to the first idle sprite, even though index 2 is
    // asked for.
    got["unknown kind"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(0), "jump", CValue(2)}));
    // Nobody, and a rider without idle sprites, both get the default idle sprite.
    got["none hitch"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(-1), "hitch"}));
    got["no idle sprites"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(6), "idle", CValue(2)}));
    // The kid's hitch lookup ends at his first idle sprite, while the hiker has a hitch sprite of
    // his own.
    got["kid hitch"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(0), "hitch"}));
    got["hiker hitch"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(5), "hitch"}));
    // Set after the first hiker lookup so that both answers are seen. The counter changes the
    // hiker's hitch sprite and must leave the punk's alone.
    f.Of(Object(f, "obj_stats_controller"), hkv_counter)[66] = CValue(true);
    got["hiker hitch 66"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(5), "hitch"}));
    got["punk hitch 66"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(1), "hitch"}));
    got["sleep"] = S(f.Call(qxl_Script_scr_hh_get_sleep_sprite, {CValue(1)}));
    // The size is matched with its case: "FULL" counts as small, and just "full" gives the large
    // sprite.
    got["sleep FULL"] = S(f.Call(qxl_Script_scr_hh_get_sleep_sprite, {CValue(1), "FULL"}));
    got["sleep full"] = S(f.Call(qxl_Script_scr_hh_get_sleep_sprite, {CValue(1), "full"}));
    // For nobody the size makes no difference; the empty sleep sprite is returned.
    got["sleep none"] = S(f.Call(qxl_Script_scr_hh_get_sleep_sprite, {CValue(-1), "full"}));
    got["portrait none"] = S(f.Call(qxl_Script_scr_hh_get_portrait, {CValue(-1)}));
    got["menu portrait none"] = S(f.Call(qxl_Script_scr_hh_get_menu_portrait, {CValue(-1)}));
    got["button none"] = S(f.Call(qxl_Script_scr_hh_get_button_sprite, {CValue(-1)}));
    // Impressions 0 and 1 must give the same text for this rider.
    got["impression 0"] = T(f.Call(qxl_Script_scr_hh_get_impression, {CValue(0), CValue(0)}));
    got["impression 1"] = T(f.Call(qxl_Script_scr_hh_get_impression, {CValue(0), CValue(1)}));
    got["skill 0"] = T(f.Call(qxl_Script_scr_hh_get_skill, {CValue(0), CValue(0)}));
    got["skill 1"] = T(f.Call(qxl_Script_scr_hh_get_skill, {CValue(0), CValue(1)}));
    got["trait"] = T(f.Call(qxl_Script_scr_hh_get_trait, {CValue(0)}));
    // Seats: the punk in 0, the kid in 1 and 2, 3 empty.
    hh_world::Sit(f, 0, 1);
    hh_world::Sit(f, 1, 0);
    hh_world::Sit(f, 2, 0);
    // Asking for -1 looks for an empty seat: slot 3 is the one left, and scr_hh_got(-1) is true
    // while there is such a seat.
    got["slot -1"] = T(f.Call(qxl_Script_scr_hh_get_slot, {CValue(-1)}));
    got["got -1"] = T(f.Call(qxl_Script_scr_hh_got, {CValue(-1)}));
    // The kid sits in 1 and 2, and the lower seat is the answer.
    got["slot twice"] = T(f.Call(qxl_Script_scr_hh_get_slot, {CValue(0)}));
    got["slot unseated"] = T(f.Call(qxl_Script_scr_hh_get_slot, {CValue(3)}));
    // Fills the last seat, so it has to come after the lookups that need seat 3 empty.
    hh_world::Sit(f, 3, 4);
    got["got -1 full"] = T(f.Call(qxl_Script_scr_hh_got, {CValue(-1)}));
    // People: the convict's entry is the last "hh" entry naming 3.
    const CValue people = Object(f, "obj_people_list");
    // Entry 0 has the right id but the wrong type, and entries 1 and 3 both match, so the answer 3
    // shows that the last match wins.
    const char* types[] = {"place", "hh", "hh", "hh"};
    const int ids[] = {3, 3, 5, 3};
    f.Of(people, hkv_people) = CValue(4);
    for (int p = 0; p < 4; ++p) {
      f.Of(people, hkv_person_type)[p] = CValue(types[p]);
      f.Of(people, hkv_person_hh_id)[p] = CValue(ids[p]);
    }
    got["person 3"] = T(f.Call(qxl_Script_scr_hh_get_person_id, {CValue(3)}));
    // Nobody in the list has id 7, and the answer is 0, which is also the index of a real entry; a
    // caller can't tell the two apart by the number.
    got["person 7"] = T(f.Call(qxl_Script_scr_hh_get_person_id, {CValue(7)}));
    // An id the table no longer has reads as none; one debug line for it however often it is asked.
    got["bad name"] = T(f.Call(qxl_Script_scr_hh_get_name, {CValue(42)}));
    got["bad dev"] = T(f.Call(qxl_Script_scr_hh_get_dev_name, {CValue(42)}));
    got["bad sprite"] = S(f.Call(qxl_Script_scr_hh_get_sprite, {CValue(42), "idle"}));
    got["bad portrait"] = S(f.Call(qxl_Script_scr_hh_get_portrait, {CValue(42)}));
    // A negative id other than -1 counts as a bad id and gets its own debug line.
    got["bad impression"] = T(f.Call(qxl_Script_scr_hh_get_impression, {CValue(-3), CValue(1)}));
    // -1 is the ordinary way to say nobody, so it reads as empty without a debug line.
    got["none dev"] = T(f.Call(qxl_Script_scr_hh_get_dev_name, {CValue(-1)}));
    // Perk getters: the table's fields, and the lists no table fills read as empty.
    got["perk name"] = T(f.Call(qxl_Script_scr_hh_get_perk_name, {CValue(0), CValue(1)}));
    // An index past the last perk gives an empty text.
    got["perk type past end"] = T(f.Call(qxl_Script_scr_hh_get_perk_type, {CValue(0), CValue(9)}));
    got["perk id"] = T(f.Call(qxl_Script_scr_hh_perk_get_id, {CValue(0), "kick_penalty"}));
    // "gambler" is not among this rider's perks, so the search within his list gives -1.
    got["perk id none"] = T(f.Call(qxl_Script_scr_hh_perk_get_id, {CValue(0), "gambler"}));
    // The same kind of search, but without a rider id passed in; it must give -1 and not fail.
    got["perk id no _hhid"] = T(f.Call(qxl_Script_scr_hh_perk_get_id_from_devname, {"kid_song"}));
    // This field is filled in the table, while the name, description and id lookups that follow
    // find empty lists and give an empty text or -1.
    got["n perk"] = T(f.Call(qxl_Script_scr_hh_get_n_perk, {CValue(0)}));
    got["n perk name"] = T(f.Call(qxl_Script_scr_hh_n_perk_get_name, {CValue(0)}));
    got["n perk desc"] = T(f.Call(qxl_Script_scr_hh_n_perk_get_desc, {CValue(0)}));
    got["n perk id"] = T(f.Call(qxl_Script_scr_hh_n_perk_get_id, {"kid_song"}));
    got["perk desc"] = T(f.Call(qxl_Script_scr_hh_perk_get_desc, {CValue(0), CValue(0)}));
  };
  world.end = [](const CScriptFrame&, int step) { return step >= 1; };
  ASSERT_EQ(HhWorld_Run(world), "");
  const std::map<std::string, std::string> want = {
      {"id nobody", "-1"},
      {"id empty", "-1"},
      {"id twin", "9"},
      {"name probe", "Little Timo"},
      {"name two breaks", "Sunny Mari\nBloom"},
      {"name social", "Little\nTimo"},
      {"idle", "spr_test_idle_0"},
      {"idle 5 of 3", "spr_test_idle_2"},
      {"idle 1", "spr_test_idle_1"},
      {"unknown kind", "spr_test_idle_0"},
      {"none hitch", "spr_hh_idle_default"},
      {"no idle sprites", "spr_hh_idle_default"},
      {"kid hitch", "spr_test_idle_0"},
      {"hiker hitch", "spr_test_hitch"},
      {"hiker hitch 66", "spr_hh_hiker_hitch_2"},
      {"punk hitch 66", "spr_test_hitch"},
      {"sleep", "spr_hh_sleep_small_default"},
      {"sleep FULL", "spr_hh_sleep_small_default"},
      {"sleep full", "spr_hh_sleep_full_default"},
      {"sleep none", "spr_hh_sleep_none"},
      {"portrait none", "spr_hh_portrait_none"},
      {"menu portrait none", "spr_hh_portrait_none"},
      {"button none", "spr_hh_button_default"},
      {"impression 0", "impression_1"},
      {"impression 1", "impression_1"},
      {"skill 0", "7"},
      {"skill 1", "-1"},
      {"trait", ""},
      {"slot -1", "3"},
      {"got -1", "true"},
      {"slot twice", "1"},
      {"slot unseated", "-1"},
      {"got -1 full", "false"},
      {"person 3", "3"},
      {"person 7", "0"},
      {"bad name", ""},
      {"bad dev", ""},
      {"bad sprite", "spr_hh_idle_default"},
      {"bad portrait", "spr_hh_portrait_none"},
      {"bad impression", ""},
      {"none dev", ""},
      {"perk name", "kid_song name"},
      {"perk type past end", ""},
      {"perk id", "2"},
      {"perk id none", "-1"},
      {"perk id no _hhid", "-1"},
      {"n perk", "3"},
      {"n perk name", ""},
      {"n perk desc", ""},
      {"n perk id", "-1"},
      {"perk desc", ""},
  };
  // Goes through the expected labels, so a new lookup needs an entry in want as well or its answer
  // is not compared.
  for (const auto& [name, value] : want) EXPECT_EQ(got[name], value) << name;
  EXPECT_EQ(HhWorld_Count(world.console, "no hitchhiker with id 42"), 1) << world.console;
  EXPECT_EQ(HhWorld_Count(world.console, "no hitchhiker with id -3"), 1);
  // -1 was passed to many getters above, and none of them may have reported it.
  EXPECT_EQ(HhWorld_Count(world.console, "no hitchhiker with id -1"), 0);
}

}  // namespace queries_test
