// Hand-edited run saves fed to every loader of the quest log, hitchhikers,
// inventory, journal and destination with its building records, one run of
// the test world for all of them: whatever the text, each load ends, raises
// no script error and leaves the counts whole and bounded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/loading/RestoreScripts.h"
#include "tests/game/loading/restore_world.h"

namespace restore_fuzz_test {

// Called with an object index, this removes that object's instances, which is how one round of the
// test clears up before the next.
QXL_FUNCTION_NAMED(rf_instance_destroy, "instance_destroy");

// A well-formed save that reaches each loader. Options 0 to 3 carry a quest board, a job list, an
// exploration and a junkyard, and option 4 is a person. Some entries already point nowhere:
// hitchhiker 7 in a table of two, the quest "x", the item "none" and a quest id of -1.
const char* const kSeed =
    "[world]\r\ndest_id=\"0.000000\"\r\ncar_pos=\"10.000000\"\r\n[dest]\r\ndest_length=\"100.000000\"\r\n"
    "next_dest_options=\"5.000000\"\r\nnext_dest_option_id_0=\"0.000000\"\r\nnext_dest_option_type_0=\"building\"\r\n"
    "shop_items_0=\"1.000000\"\r\nshop_item_0_0=\"apple\"\r\nqb_quests_0=\"2.000000\"\r\nqb_quest_id_0_0=\"1."
    "000000\"\r\n"
    "qb_quest_id_0_1=\"-1.000000\"\r\nnext_dest_option_id_1=\"1.000000\"\r\nnext_dest_option_type_1=\"building\"\r\n"
    "work_jobs_1=\"2.000000\"\r\nwork_work_1_0=\"3.000000\"\r\nnext_dest_option_id_2=\"2.000000\"\r\n"
    "next_dest_option_type_2=\"building\"\r\nexplore_2_0_0=\"1.000000\"\r\nexp_grid_special_2_1_1=\"1.000000\"\r\n"
    "grid_special_id_2_1_1=\"1.000000\"\r\nexp_props=\"2.000000\"\r\nexp_prop_sprite_1=\"spr_rs_rock\"\r\n"
    "next_dest_option_id_3=\"3.000000\"\r\nnext_dest_option_type_3=\"building\"\r\n"
    "junkyard_car_sprite_3_0=\"spr_rs_car_a\"\r\nnext_dest_option_id_4=\"-1.000000\"\r\n"
    "next_dest_option_type_4=\"person\"\r\nperson_id_4=\"6.000000\"\r\nnext_dest_bg_sprites=\"1.000000\"\r\n"
    "dest_bg_sprite_0=\"spr_rs_wall\"\r\n[calendar]\r\nnext_log_id=\"3.000000\"\r\nquests=\"2.000000\"\r\n"
    "quest_devname_0=\"lost_dog\"\r\nquest_objectives_0=\"2.000000\"\r\nquest_dest_0=\"1.000000\"\r\n"
    "quest_obj_dest_normal_0_1=\"0.000000\"\r\nquest_obj_pin_active_0_1=\"1.000000\"\r\nquest_devname_1=\"x\"\r\n"
    "[hitchhikers]\r\nhhs=\"1.000000\"\r\nhh_0=\"1.000000\"\r\nhh_level_0=\"2.000000\"\r\nhh_1=\"7.000000\"\r\n"
    "[hh_banter]\r\nbanters_seen=\"1.000000\"\r\nbanter_seen_0=\"rain\"\r\n[inventory]\r\nitems=\"2.000000\"\r\n"
    "item_0=\"map\"\r\nitem_1=\"none\"\r\ngb_items=\"1.000000\"\r\nseat_active_1=\"0.000000\"\r\n[journal]\r\n"
    "skills=\"2.000000\"\r\nskill_0=\"honk\"\r\nskill_uses_name_0=\"honk\"\r\nskill_uses_0=\"4.000000\"\r\n";

// Fragments for insertion at random places: ini punctuation, an unclosed section header, numbers
// that are not finite or far too large, and whole lines that restate a count with an absurd value,
// such as a negative or fractionless 1e7.
const char* const kPieces[] = {"[",
                               "]",
                               "=",
                               "\"",
                               "\r\n",
                               "\0",
                               "nan",
                               "inf",
                               "-inf",
                               "1e308",
                               "-7",
                               "999999999",
                               "quests=\"1e9\"\r\n",
                               "items=\"inf\"\r\n",
                               "next_dest_options=\"nan\"\r\n",
                               "qb_quests_0=\"-3\"\r\n",
                               "hh_level_0=\"1e12\"\r\n",
                               "quest_objectives_0=\"1e7\"\r\n",
                               "exp_props=\"5e5\"\r\n",
                               "next_dest_option_id_0=\"1e300\"\r\n",
                               "[dest",
                               "\xff\xfe"};

// Returns 43 texts: an empty one, a single zero byte, the seed as it stands and 40 edited copies.
// The generator starts from a constant, so each run of the test sees the same texts and a failure
// can be repeated.
std::vector<std::string> Inputs() {
  std::vector<std::string> out = {"", std::string(1, '\0'), kSeed};
  uint32_t state = 20261220u;
  auto next = [&] {
    // A linear congruential step that wraps at 32 bits by unsigned arithmetic. The low bits of
    // such a sequence repeat after very few steps, so they are shifted out before callers take
    // small remainders like % 4.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int n = 0; n < 40; ++n) {
    std::string text = kSeed;
    // One to six edits, drawn once per text and applied on top of each other, so a later edit may
    // hit what an earlier one inserted.
    for (int edits = 1 + next() % 6; edits > 0; --edits) {
      // The position may equal the length, which insert and erase both accept. Adding 1 also keeps
      // the remainder defined once a cut has left the text empty.
      const size_t at = next() % (text.size() + 1);
      switch (next() % 4) {
        case 0:
          text.insert(at, kPieces[next() % (sizeof kPieces / sizeof kPieces[0])]);
          break;
        case 1:
          // Removes 0 to 11 characters; erase stops at the end of the text by itself.
          text.erase(at, next() % 12);
          break;
        case 2:
          // Unlike the other edits this one writes to an existing character, so the position just
          // past the end has to be left out.
          if (at < text.size()) text[at] = static_cast<char>(next() & 0xff);
          break;
        default:
          // Keeps only the part before the position, like a save file that was cut short.
          text = text.substr(0, at);
      }
    }
    out.push_back(text);
  }
  return out;
}

CValue A(const CScriptFrame& f, std::initializer_list<CValue> v) { return Rw_Array(f, v); }

TEST(RestoreFuzz, EveryLoaderTakesAnyText) {
  const std::vector<std::string> inputs = Inputs();
  RestoreWorld w;
  int done = 0, bounded = 0;
  // The options "a" to "d" map to the four building kinds, so option ids 0 to 3 of the seed reach
  // four different loaders. Any other text, such as an id out of range may give, answers "none".
  w.answers["scr_destination_option_get_type"] = [](const CScriptFrame& f) {
    static const char* const kTypes[] = {"quest", "work", "explore", "junk_yard"};
    const std::string kind = Rw_Text(f, f.Arg(0));
    return CValue(kind.size() == 1 && kind[0] >= 'a' && kind[0] <= 'd' ? kTypes[kind[0] - 'a'] : "none");
  };
  w.answers["scr_create_quest_board"] = [](const CScriptFrame& f) { return Rw_Make(f, "obj_rs_board"); };
  // The grid of 3 by 3 is larger than what the seed describes, so some cells are read without keys
  // even from the unedited text.
  w.answers["scr_create_explore"] = [](const CScriptFrame& f) {
    const CValue e = Rw_Make(f, "obj_rs_explore");
    Rw_Set(f, e, "x_squares", CValue(3));
    Rw_Set(f, e, "y_squares", CValue(3));
    return e;
  };
  w.answers["scr_junkyard_create"] = [](const CScriptFrame& f) {
    const CValue y = Rw_Make(f, "obj_rs_junkyard");
    Rw_Set(f, y, "cars", CValue(2));
    return y;
  };
  // Names outside the table answer -1, which edited names will often do. The loaders have to cope
  // with that as an index.
  w.answers["scr_quest_get_id"] = [](const CScriptFrame& f) {
    return CValue(Rw_Text(f, f.Arg(0)) == "lost_dog" ? 1 : Rw_Text(f, f.Arg(0)) == "festival" ? 0 : -1);
  };
  w.answers["scr_quest_get_objectives"] = [](const CScriptFrame&) { return CValue(2); };
  w.answers["scr_item_get_id"] = [](const CScriptFrame& f) {
    return CValue(Rw_Text(f, f.Arg(0)) == "apple" ? 0 : Rw_Text(f, f.Arg(0)) == "map" ? 1 : -1);
  };
  w.body = [&](const CScriptFrame& f) {
    // The option, quest and hitchhiker tables are made once for the whole run, while the objects
    // the loaders fill are made anew for each text.
    Rw_Set(f, Rw_Make(f, "obj_rs_dest_list"), "option", A(f, {"a", "b", "c", "d"}));
    Rw_Set(f, Rw_Make(f, "obj_rs_quest_list"), "quest_sprite", A(f, {CValue(1), CValue(2)}));
    Rw_Set(f, Rw_Make(f, "obj_rs_hh_list"), "hhs", CValue(2));
    for (const std::string& text : inputs) {
      const CValue cal = Rw_Make(f, "obj_rs_calendar");
      const CValue social = Rw_Make(f, "obj_rs_social");
      // What the objects' creation sets and the loaders read.
      Rw_Set(f, social, "slots", CValue(3));
      Rw_Set(f, social, "slot_perks", A(f, {CValue(0), CValue(0), CValue(0)}));
      const CValue inv = Rw_Make(f, "obj_rs_inventory");
      Rw_Set(f, inv, "seats", CValue(5));
      Rw_Set(f, inv, "extra_spaces", CValue(1));
      Rw_Set(f, inv, "seat_iis", A(f, {CValue(2), CValue(2), CValue(2), CValue(2), CValue(2)}));
      const CValue journal = Rw_Make(f, "obj_rs_journal");
      // These layout and colour values only have to be present for the journal load, so the same 1
      // serves for all of them.
      for (const char* name : {"skill_tree_icon_x", "skill_tree_icon_y_start", "skill_tree_icon_y_spc",
                               "skill_tree_icon_wh", "btn_col_active", "btn_col_pressed", "btn_col_hover"}) {
        Rw_Set(f, journal, name, CValue(1));
      }
      const CValue skills = Rw_Make(f, "obj_rs_skill_list");
      Rw_Set(f, skills, "skills", CValue(2));
      const CValue bar = Rw_Make(f, "obj_rs_skill_ui");
      Rw_Set(f, bar, "skills", A(f, {CValue(0)}));
      const CValue road = Rw_Make(f, "obj_rs_road");
      Rw_Set(f, road, "car_pos_max", CValue(300));
      Rw_Set(f, road, "drag_mult_base", CValue(50));
      Rw_Set(f, road, "road_y", CValue(120));
      Rw_Open(f, text);
      f.Call(qxl_Script_scr_load_calendar);
      f.Call(qxl_Script_scr_load_hhs);
      f.Call(qxl_Script_scr_load_inventory);
      f.Call(qxl_Script_scr_load_journal);
      // The destination loader needs the road controller as its own instance; the four before it
      // are called straight from the body. All five read the same open text.
      QXL_WITH(rw, f, road) rw.Call(qxl_Script_scr_load_destination);
      Rw_Close(f);
      // Reached only when all five loads have returned, so the total falls short of the number of
      // texts if one of them ends the body.
      ++done;
      // NaN fails the first comparison and infinity the second. The range is tested before the
      // cast, because converting a double too large for int64_t is undefined behaviour.
      const auto whole = [&](const CValue& o, const char* name) {
        const double v = Rw_Get(f, o, name).Real();
        return v >= 0 && v <= 1000 && v == double(int64_t(v));
      };
      // The && chain is evaluated before the addition, so a text adds 1 when all four counts pass
      // and 0 otherwise.
      bounded += whole(cal, "quests") && whole(inv, "items") && whole(road, "next_dest_options") &&
                 whole(road, "next_dest_bg_sprites");
      // The list includes objects that the loaders may create, such as shops, quest boards, props
      // and persons. Left in place, they would pile up over 43 rounds and be found by later loads.
      for (const char* object :
           {"obj_calendar", "obj_social_ui", "obj_inventory", "obj_journal", "obj_skill_list", "obj_skill_ui",
            "obj_road_controller", "obj_shop", "obj_work_ui", "obj_quest_board", "obj_explore_menu", "obj_explore_prop",
            "obj_junkyard", "obj_person", "obj_hh_road_dog"}) {
        f.Call(rf_instance_destroy, {Game_ObjectIndex(f, object)});
      }
    }
  };
  ASSERT_EQ(RestoreWorld_Run(w), "");
  EXPECT_EQ(done, int(inputs.size()));
  EXPECT_EQ(bounded, int(inputs.size()));
  // Return values alone do not show a script error that was merely reported, so the console text
  // is searched as well.
  EXPECT_EQ(w.console.find("unhandled"), std::string::npos);
}

}  // namespace restore_fuzz_test
