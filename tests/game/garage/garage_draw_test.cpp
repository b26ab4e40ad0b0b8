// What the garage screen draws, on the recorded drawing calls of its Draw
// End in chosen states: the darkened band in the store and the workshop
// faces, the slots while an engine upgrade is in hand, a half-written job
// line, lost surfaces made again; and the blueprint's lift and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/garage/garage_world.h"

namespace garage_draw_test {

using garage_world::Facts;
using garage_world::Make;
using garage_world::Text;

QXL_BUILTIN(ds_list_replace);
QXL_VAR(mode);
QXL_VAR(bg_pos_x);
QXL_VAR(darkness_draw_w);
QXL_VAR(darkness_alpha);
QXL_VAR(blinking_done);
QXL_VAR(holding_item_slot);
QXL_VAR(repair_text_list);
QXL_VAR(repair_text_alpha);
QXL_VAR(bg_surf);
QXL_VAR(bg_dark_surf);
QXL_VAR(upg_id);
QXL_VAR(upg_slot_alpha);

// The recorded calls of one kind, joined.
std::string Of(const std::vector<std::string>& draws, const std::string& prefix) {
  std::string out;
  for (const std::string& d : draws) {
    if (d.compare(0, prefix.size(), prefix) == 0) out += (out.empty() ? "" : "; ") + d;
  }
  return out.empty() ? "none" : out;
}

TEST(GarageDraw, BandSlotsLinesSurfacesAndTheBlueprint) {
  GarageWorld w;
  w.frames = 5;  // frames 2-4 are drawn in the states set below; step 5 draws the blueprint
  w.answers["scr_car_get_width"] = [](const CScriptFrame&) { return CValue(100); };
  w.answers["scr_car_get_height"] = [](const CScriptFrame&) { return CValue(40); };
  w.answers["scr_car_get_y_offset"] = [](const CScriptFrame&) { return CValue(30); };
  w.answers["scr_car_get_x_offset"] = [](const CScriptFrame&) { return CValue(10); };
  Facts facts;
  CValue garage;
  std::vector<std::string> frames[6];
  // A frame's drawing comes after its steps: the next step's hook keeps it.
  w.before = [&](const CScriptFrame& f, int n) {
    if (n >= 2) frames[n - 1] = w.draws;
    w.draws.clear();
    w.record = true;
    if (n == 1) {
      garage_world::MakeStats(f, 0);
      Make(f, "obj_upgrade_list");
      garage = Make(f, "obj_garage_ui");
    }
    if (n == 2) {
      // The workshop face, lights still off, an engine upgrade in hand, a half-written line.
      f.Of(garage, var_bg_pos_x) = CValue(0);
      f.Of(garage, var_darkness_draw_w) = CValue(240);
      f.Of(garage, var_blinking_done) = CValue(true);
      f.Of(garage, var_holding_item_slot) = CValue(0);
      for (int i = 0; i < 11; ++i) f.Of(garage, var_upg_slot_alpha)[i] = CValue(1);
      f.Call(fn_ds_list_replace, {f.Of(garage, var_repair_text_list).Get(), CValue(0), CValue("-Twenty chars here!!")});
      f.Of(garage, var_repair_text_alpha)[0] = CValue(0.5);
    }
    if (n == 3 || n == 4) {
      // The same picture twice, the second after the device lost both surfaces.
      f.Of(garage, var_holding_item_slot) = CValue(-1);
      f.Of(garage, var_blinking_done) = CValue(true);
      if (n == 4) {
        f.Call(fn_surface_free, {f.Of(garage, var_bg_surf).Get()});
        f.Call(fn_surface_free, {f.Of(garage, var_bg_dark_surf).Get()});
      }
    }
    if (n == 5) {
      w.record = false;
      const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
      auto id = [&](const char* dev) { return f.Call(qxl_Script_scr_upgrade_get_id, {CValue(dev)}); };
      f.Of(stats, var_upg_id)[0] = id("sport_brakes");
      f.Of(stats, var_upg_id)[8] = id("sport_intake");  // no car sprite: the placeholder
      std::string lifts;
      for (const char* wheels : {"", "basic_wheels", "narrow_wheels"}) {
        f.Of(stats, var_upg_id)[5] = *wheels ? id(wheels) : CValue(-1);
        w.draws.clear();
        w.record = true;
        f.Call(qxl_Script_scr_blueprint_draw_upgrades, {CValue(100), CValue(100), CValue(0)});
        w.record = false;
        lifts += Of(w.draws, "draw_sprite_ext") + " | ";
      }
      facts.Add("blueprint", lifts);
    }
  };
  ASSERT_EQ(GarageWorld_Run(w), "");
  // Frame 1 is the store face: the dark background, then the band 60 pixels wide through the shader.
  const std::vector<std::string>& store = frames[1];
  EXPECT_EQ(Of(store, "draw_surface_part"), "draw_surface_part ? 0 23 60 177 0 23") << Of(store, "draw");
  EXPECT_NE(Of(store, "shader_set shd_workshop_darkness"), "none");
  EXPECT_NE(Of(store, "draw_sprite_part spr_garage_bg_dark"), "none");
  EXPECT_EQ(Of(store, "draw_sprite_ext spr_upg_slot"), "none");  // no board before the lights
  // Frame 2: the workshop face, the whole window darkened; the engine slot glows, the rest are grey.
  const std::vector<std::string>& shop = frames[2];
  EXPECT_NE(Of(shop, "draw_surface_part").find(" 0 23 240 177 0 23"), std::string::npos) << Of(shop, "draw_surface_part");
  EXPECT_EQ(Of(shop, "draw_sprite spr_upg_slot_hl"), "draw_sprite spr_upg_slot_hl_square 0 415 54");
  EXPECT_EQ(Of(shop, "draw_sprite_ext spr_upg_slot_square 0 415"), "draw_sprite_ext spr_upg_slot_square 0 415 54 1 1 0 16777215 1");
  EXPECT_EQ(Of(shop, "draw_sprite_ext spr_upg_slot_square 0 299"), "draw_sprite_ext spr_upg_slot_square 0 299 53 1 1 0 8421504 1");
  EXPECT_NE(Of(shop, "draw_text").find(" -Twenty ch"), std::string::npos) << Of(shop, "draw_text");
  EXPECT_EQ(Of(shop, "draw_text").find(" -Twenty cha"), std::string::npos);
  // Frames 3 and 4 draw the same once the surfaces come back (their handles aside).
  auto plain = [](const std::vector<std::string>& draws) {
    std::vector<std::string> out;
    for (const std::string& d : draws) {
      if (d.compare(0, 14, "surface_create") != 0) out.push_back(d);
    }
    return out;
  };
  EXPECT_EQ(plain(frames[3]), plain(frames[4]));
  EXPECT_EQ(Of(frames[3], "surface_create"), "none");
  EXPECT_EQ(std::count_if(frames[4].begin(), frames[4].end(),
                          [](const std::string& d) { return d.compare(0, 14, "surface_create") == 0; }),
            2);
  EXPECT_NE(Of(frames[3], "draw_sprite spr_garage_slot_board"), "none");
  // The blueprint: no lift, 22-pixel wheels lift 2, 14-pixel wheels lower 2; slot 8 over slot 0.
  EXPECT_EQ(facts.Of("blueprint"),
            "draw_sprite_ext spr_test_paint 0 110 130 1 1 0 16777215 1; "
            "draw_sprite_ext spr_upg_placeholder 0 110 130 1 1 0 16777215 1 | "
            "draw_sprite_ext spr_test_paint 0 110 128 1 1 0 16777215 1; "
            "draw_sprite_ext spr_upg_placeholder 0 110 128 1 1 0 16777215 1 | "
            "draw_sprite_ext spr_test_paint 0 110 132 1 1 0 16777215 1; "
            "draw_sprite_ext spr_upg_placeholder 0 110 132 1 1 0 16777215 1 | ");
}

}  // namespace garage_draw_test
