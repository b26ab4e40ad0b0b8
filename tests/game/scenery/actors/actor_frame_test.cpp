// The frame contract the road actors keep, one table per rule over the
// actors that keep it: scrolling of locked objects only at a place, removal
// at the kill line only while driving (and during a road event only for its
// own spawns), splashes only while the road moves and bumps even standing,
// the held last frame, the front pass for signs drawn from above, the
// rounded x of every drawn actor, and what a saved actor comes back as
// (also through the run's real save and load).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/road/draw/DrawScripts.h"
#include "game/saving/SaveScripts.h"
#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/scenery/actors/actor_world.h"

namespace actor_frame_test {

using road_kit::Num;

#define GET ActorWorld_Get
#define SET ActorWorld_Set

CFunctionBinding frfn_sprite_get_name{"sprite_get_name"};
CFunctionBinding frfn_instance_find{"instance_find"};

// Splashes made so far (the splash pair's instances).
int Splashes(const CScriptFrame& f) {
  int n = 0;
  const CValue temp = road_actor::Object(f, "obj_road_temp_object");
  for (int i = 0, count = f.Call(rafn_instance_number, {temp}).Int(); i < count; ++i) {
    const std::string s = ActorWorld_SpriteOf(f, f.Call(frfn_instance_find, {temp, CValue(i)}));
    n += s.starts_with("spr_road_splash_") ? 1 : 0;
  }
  return n;
}

CValue Plain(const CScriptFrame& f, const char* sprite, double x) {
  return f.Call(qxl_Script_scr_create_road_temp_object, {ActorWorld_Sprite(f, sprite), CValue(x), CValue(0)});
}

// Frames: 1 driving 10 px, 2 at a place 10 px (the locked table); 3 at a
// place standing, 4 driving standing with a road event, 5 without it (the
// removal table); 6 driving 10 px and 7 standing (splashes and bumps).
TEST(RoadActorFrame, LockedScrollRemovalSplashBumpHoldFrontRoundingAndRestore) {
  const char* scrollers[] = {"obj_road_temp_object", "obj_road_peeing_kid", "obj_fire_flies", "obj_vending_machine",
                             "obj_tumble_weed"};
  struct Edge {
    const char* object;
    bool css;
    const char* seen;  // at a place, driving with a road event, driving without
  } edges[] = {
      {"obj_road_temp_object", false, "kept kept gone"},
      {"obj_road_temp_object", true, "kept gone gone"},
      {"obj_road_peeing_kid", false, "kept kept gone"},
      {"obj_fire_flies", false, "kept gone gone"},
      {"obj_vending_machine", false, "kept kept gone"},
      // Standing, its own speed holds it right of the line in the frame's test, then takes it back.
      {"obj_tumble_weed", false, "kept kept kept"},
      {"obj_street_light", false, "kept gone gone"},
      {"obj_traffic_light", false, "kept gone gone"},
  };
  ActorWorld w;
  w.frames = 7;
  w.wheel = [](double x1, double) { return x1 < 200 ? 150.0 : -1.0; };
  std::vector<CValue> locked, edged;
  std::vector<std::string> lockedSeen, edgeSeen(std::size(edges));
  CValue event, puddle, pothole, bumpyWeed, hold, holdWeed, once;
  std::string splashes, bumps, held, css;
  std::map<std::string, std::string> drawn, passes;
  std::string restored, refused;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = ActorWorld_Road(f);
    SET(f, road, rc_road_part_speed, CValue(-10));
    for (const char* o : scrollers) {
      locked.push_back(ActorWorld_Make(f, o));
      SET(f, locked.back(), rc_draw_x, CValue(0));
      SET(f, locked.back(), rto_dest_locked, CValue(true));
      SET(f, locked.back(), rto_move_speed, CValue(1));
    }
    puddle = Plain(f, "spr_road_puddle", 1000);
    pothole = Plain(f, "spr_road_pothole", 1000);
    bumpyWeed = ActorWorld_Make(f, "obj_tumble_weed");
    SET(f, bumpyWeed, rc_draw_x, CValue(1000));
    SET(f, bumpyWeed, rto_make_bump, CValue(true));
    // One step from the end of their animation, at 0.15 a step.
    hold = Plain(f, "spr_road_temp_default", 0);
    holdWeed = ActorWorld_Make(f, "obj_tumble_weed");
    once = Plain(f, "spr_road_temp_default", 0);
    for (const CValue& o : {hold, holdWeed, once}) {
      SET(f, o, rto_animate_once, CValue(true));
      SET(f, o, rto_iis, CValue(8));
      SET(f, o, rto_ii, CValue(7.9));
    }
    SET(f, once, rto_loop, CValue(false));
  };
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue road = ActorWorld_Road(f);
    // After frames 3-5, End Steps (the lights') included.
    if (n >= 4 && n <= 6) {
      for (size_t i = 0; i < edged.size(); ++i)
        edgeSeen[i] += std::string(n == 4 ? "" : " ") + ActorWorld_Kept(f, edged[i]);
    }
    if (n == 2) SET(f, road, rc_mode, CValue("destination"));
    if (n == 3) {
      SET(f, road, rc_road_part_speed, CValue(0));
      for (const Edge& e : edges) {
        edged.push_back(ActorWorld_Make(f, e.object));
        SET(f, edged.back(), rc_draw_x, CValue(-480));
        SET(f, edged.back(), rto_css, CValue(e.css));
      }
    }
    if (n == 4) {
      SET(f, road, rc_mode, CValue("road"));
      event = ActorWorld_Make(f, "obj_road_event");
      SET(f, event, rto_css_current, CValue(5));
    }
    if (n == 5) {
      css = ActorWorld_Number(GET(f, event, rto_css_current));
      f.Call(rfn_instance_destroy, {event});
    }
    if (n == 6) {
      SET(f, road, rc_road_part_speed, CValue(-10));
      for (const CValue& o : {puddle, pothole, bumpyWeed}) SET(f, o, rc_draw_x, CValue(150));
    }
    if (n == 7) SET(f, road, rc_road_part_speed, CValue(0));
    if (n >= 6) SET(f, road, ra_car_bump, CValue(99));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1 || n == 2) {
      for (size_t i = 0; i < locked.size(); ++i) {
        if (n == 1)
          lockedSeen.push_back(std::string(scrollers[i]) + " " + ActorWorld_Number(GET(f, locked[i], rc_draw_x)));
        if (n == 2) lockedSeen[i] += " " + ActorWorld_Number(GET(f, locked[i], rc_draw_x));
      }
    }
    if (n == 1) {
      held = ActorWorld_Number(GET(f, hold, rto_ii)) + " " + ActorWorld_Number(GET(f, hold, rto_is)) + " " +
             std::to_string(f.Of(hold, rto_animation_done).Get().Bool()) + " " +
             ActorWorld_Number(GET(f, holdWeed, rto_ii)) + " " + ActorWorld_Kept(f, once);
    }
    if (n == 6 || n == 7) {
      splashes += std::to_string(Splashes(f)) + " ";
      bumps += std::string(GET(f, ActorWorld_Road(f), ra_car_bump) == 99 ? "no" : "bump") + " ";
    }
    if (n == 7) {
      // Drawing: fractional places, a fractional camera height.
      SET(f, ActorWorld_Road(f), rc_cam_y, CValue(0.25));
      struct Drawn {
        const char* object;
        const CVariableBinding* offset;
        double by;
      } kinds[] = {{"obj_cat", nullptr, 0},
                   {"obj_bird", &ra_x_origin_point, 0.3},
                   {"obj_seagull", &ra_x_origin_point, 5},
                   {"obj_falcon", &ra_x_wob, -0.6},
                   {"obj_deer", &ra_x_extra, 0.2},
                   {"obj_biker", &ra_x_extra, 0.2}};
      w.recording = true;
      for (const Drawn& d : kinds) {
        const CValue o = ActorWorld_Make(f, d.object);
        SET(f, o, rc_draw_x, CValue(100.4));
        SET(f, o, rto_draw_y, CValue(150.3));
        if (d.offset != nullptr) SET(f, o, *d.offset, CValue(d.by));
        w.draws.clear();
        f.Call(qxl_Script_scr_draw_road_temp_object_actual, {o});
        const std::string main = ActorWorld_SpriteOf(f, o) + " ";
        for (const std::string& l : w.draws) {
          if (!l.starts_with(main)) continue;
          const size_t x = l.find(' ', main.size()) + 1;
          drawn[d.object] = l.substr(x, l.find(' ', l.find(' ', x) + 1) - x);
        }
        f.Call(rfn_instance_destroy, {o});
      }
      // A sign drawn from 4 px above its top goes in front; from 3 px it stays behind.
      Plain(f, "spr_actor_sign_high", 10);
      Plain(f, "spr_actor_sign_level", 10);
      for (const auto& [name, script] : std::vector<std::pair<std::string, ScriptFunction>>{
               {"way_back", qxl_Script_scr_draw_road_temp_objects_way_back},
               {"back", qxl_Script_scr_draw_road_temp_objects_back},
               {"front", qxl_Script_scr_draw_road_temp_objects_front}}) {
        w.draws.clear();
        f.Call(script);
        for (const std::string& l : w.draws) {
          if (l.starts_with("spr_actor_sign")) passes[name] += l.substr(0, l.find(' ')) + " ";
        }
      }
      w.recording = false;
      // A saved deer comes back as its saving left it: a plain object of its sprite, at its x, y extra 0.
      const CValue deer = ActorWorld_Make(f, "obj_deer");
      SET(f, deer, rc_draw_x, CValue(123));
      SET(f, deer, rto_draw_y_extra, CValue(7));
      const CValue name = f.Call(frfn_sprite_get_name, {f.Of(deer, rto_sprite).Get()});
      const CValue back = f.Call(
          qxl_Script_scr_create_road_temp_object,
          {f.Call(fn_asset_get_index, {name}), f.Of(deer, rc_draw_x).Get(), CValue(0), f.Of(deer, rc_front).Get(),
           f.Of(deer, rto_loop).Get(), CValue(false), f.Of(deer, rc_way_back).Get()});
      const CValue kind = f.Call(rafn_variable_instance_get, {back, CValue("object_index")});
      restored = std::to_string(f.Of(deer, rto_save_me).Get().Bool()) + " " +
                 (kind == road_actor::Object(f, "obj_road_temp_object") ? "plain" : "other") + " " +
                 ActorWorld_SpriteOf(f, back) + " " + ActorWorld_Number(GET(f, back, rc_draw_x)) + " " +
                 ActorWorld_Number(GET(f, back, rto_draw_y_extra)) + " " + ActorWorld_Number(GET(f, back, rto_is)) +
                 " " + ActorWorld_Number(GET(f, back, rto_iis));
      // A name the data file no longer has is skipped.
      refused =
          ActorWorld_Number(Num(f.Call(qxl_Script_scr_create_road_temp_object,
                                       {f.Call(fn_asset_get_index, {CValue("spr_actor_gone")}), CValue(0), CValue(0)}),
                                NAN));
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(lockedSeen, (std::vector<std::string>{"obj_road_temp_object 0 -9", "obj_road_peeing_kid 0 -10",
                                                  "obj_fire_flies 0 -9", "obj_vending_machine 0 -9",
                                                  // Its own speed cancels only where the frame scrolls it.
                                                  "obj_tumble_weed -1 -11"}));
  for (size_t i = 0; i < std::size(edges); ++i) {
    EXPECT_EQ(edgeSeen[i], edges[i].seen) << edges[i].object << (edges[i].css ? " (spawned)" : "");
  }
  EXPECT_EQ(css, "4");
  // Splashes from the puddle while moving (one a step it is over a wheel), none standing; bumps both steps.
  EXPECT_EQ(splashes, "1 1 ");
  EXPECT_EQ(bumps, "bump bump ");
  EXPECT_EQ(held, "7 0 1 7 gone");
  EXPECT_EQ(drawn, (std::map<std::string, std::string>{{"obj_cat", "100 150.55"},
                                                       {"obj_bird", "101 150.55"},
                                                       {"obj_seagull", "100 150.55"},
                                                       {"obj_falcon", "100 150.55"},
                                                       {"obj_deer", "101 150.55"},
                                                       {"obj_biker", "101 150.55"}}));
  EXPECT_EQ(passes,
            (std::map<std::string, std::string>{{"back", "spr_actor_sign_level "}, {"front", "spr_actor_sign_high "}}));
  EXPECT_EQ(restored, "1 plain spr_deer_leap 123 0 0.15 14");
  EXPECT_EQ(refused, "-4");
  EXPECT_NE(w.console.find("scr_create_road_temp_object: no sprite"), std::string::npos);
}

#undef GET
#undef SET

// A saved actor through the run's save and load, then made again by the
// creation script from what the load read, as the road set-up's restore
// makes it: a plain, still object of the sprite it showed, at its x, with y
// extra 0 and the frame's animation defaults; a street light (save_me
// false) is never written.
namespace actor_restore_test {

CVariableBinding arstcall_scr_load_world{"scr_load_world"};
// The load, run as its caller (the save controller does it by its global name).
QXL_SCRIPT(actor_restore_test_load) { Game_CallByName(f, arstcall_scr_load_world); }

CFunctionBinding arstfn_ini_open{"ini_open"};
CFunctionBinding arstfn_ini_close{"ini_close"};
CFunctionBinding arstfn_ini_open_from_string{"ini_open_from_string"};
CFunctionBinding arstfn_asset_get_index{"asset_get_index"};
CVariableBinding arst_tmp_objects{"tmp_objects"}, arst_tmp_object_sprite{"tmp_object_sprite"},
    arst_tmp_object_x{"tmp_object_x"}, arst_tmp_object_front{"tmp_object_front"},
    arst_tmp_object_loop{"tmp_object_loop"}, arst_tmp_object_way_back{"tmp_object_way_back"};
CVariableBinding arst_weather{"weather"}, arst_road_type{"road_type"}, arst_road_env{"road_env"},
    arst_next_dest_length{"next_dest_length"}, arst_next_dest_options{"next_dest_options"},
    arst_next_dest_bg_sprites{"next_dest_bg_sprites"}, arst_car_pos{"car_pos"};

TEST(RoadActorFrame, ASavedActorComesBackThroughTheSaveAndTheLoadAsAStillPlainObject) {
  ActorWorld w;
  w.frames = 3;
  CValue deer;
  std::string saved, restored;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = ActorWorld_Road(f);
    // The road controller's part of the save: a plain strip with no options.
    ActorWorld_Set(f, road, arst_weather, CValue("clear"));
    ActorWorld_Set(f, road, arst_road_type, CValue("normal"));
    ActorWorld_Set(f, road, arst_road_env, CValue("country"));
    ActorWorld_Set(f, road, arst_next_dest_length, CValue(0));
    ActorWorld_Set(f, road, arst_next_dest_options, CValue(0));
    ActorWorld_Set(f, road, arst_next_dest_bg_sprites, CValue(0));
    ActorWorld_Set(f, road, arst_car_pos, CValue(0));
    deer = ActorWorld_Make(f, "obj_deer");
    ActorWorld_Set(f, deer, rc_draw_x, CValue(123));
    ActorWorld_Set(f, deer, rto_draw_y_extra, CValue(7));
    ActorWorld_Make(f, "obj_street_light");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    // Mid-leap, its own state set: none of it is kept.
    ActorWorld_Set(f, deer, rto_ii, CValue(5.5));
    ActorWorld_Set(f, deer, rto_is, CValue(0.4));
    const std::string sprite = ActorWorld_SpriteOf(f, deer);
    f.Call(arstfn_ini_open, {CValue("actor_restore.ini")});
    f.Call(qxl_Script_scr_save_world);
    const CValue text = f.Call(arstfn_ini_close);
    saved = text.Text() != nullptr ? text.Text() : "";
    f.Call(fn_instance_destroy, {deer});
    // The load reads the section onto its caller, the save controller.
    const CValue loader = ActorWorld_Make(f, "obj_actor_idle");
    f.Call(arstfn_ini_open_from_string, {text});
    QXL_WITH(l, f, loader) l.Call(qxl_Script_actor_restore_test_load);
    f.Call(arstfn_ini_close);
    const int32_t count = int32_t(ActorWorld_Get(f, loader, arst_tmp_objects));
    restored = std::to_string(count) + " saved";
    for (int32_t k = 0; k < count; ++k) {
      auto at = [&](const CVariableBinding& b) { return f.Of(loader, b)[k].Get(); };
      const CValue back =
          f.Call(qxl_Script_scr_create_road_temp_object,
                 {at(arst_tmp_object_sprite), at(arst_tmp_object_x), CValue(0), at(arst_tmp_object_front),
                  at(arst_tmp_object_loop), CValue(false), at(arst_tmp_object_way_back)});
      const CValue kind = f.Call(rafn_variable_instance_get, {back, CValue("object_index")});
      restored += std::string("; ") + (kind == road_actor::Object(f, "obj_road_temp_object") ? "plain" : "other") +
                  " " + ActorWorld_SpriteOf(f, back) + (ActorWorld_SpriteOf(f, back) == sprite ? " (as shown)" : "") +
                  " x " + ActorWorld_Number(ActorWorld_Get(f, back, rc_draw_x)) + " y extra " +
                  ActorWorld_Number(ActorWorld_Get(f, back, rto_draw_y_extra)) + " ii " +
                  ActorWorld_Number(ActorWorld_Get(f, back, rto_ii)) + " is " +
                  ActorWorld_Number(ActorWorld_Get(f, back, rto_is));
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  // Written under its sprite's name with its x and its y extra.
  EXPECT_NE(saved.find("tmp_object_sprite_name_0=\"spr_deer_"), std::string::npos) << saved;
  EXPECT_NE(saved.find("tmp_object_y_0=\"7"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("spr_street_light"), std::string::npos) << saved;
  EXPECT_EQ(restored, "1 saved; plain spr_deer_leap (as shown) x 123 y extra 0 ii 0 is 0.15");
}

}  // namespace actor_restore_test

}  // namespace actor_frame_test
