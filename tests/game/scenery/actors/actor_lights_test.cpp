// The road's lights and props: lamp posts and traffic lights (frame 0 held,
// scrolling in their End Step, the camera's height in their place, removal
// at the kill line only while driving, the pass that draws them), the siren
// light's flashing, tumbleweeds of either speed rolling alike, and the
// vending machine on and off the sidewalk; on the road scene's world, the
// sirens as the road's Draw shows them (the jail's mirrored at 480).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/draw/DrawKit.h"
#include "game/road/draw/DrawScripts.h"
#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/road/scene_world.h"
#include "tests/game/scenery/actors/actor_world.h"

namespace actor_lights_test {

#define GET ActorWorld_Get
#define SET ActorWorld_Set

// Frame 1 at a place scrolling 10 px, frame 2 driving 10 px, frame 3
// standing on a road with a 10 px sidewalk, frame 4 without it.
TEST(RoadLights, HoldFrameZeroScrollLateLeaveOnlyWhileDrivingAndDrawInFront) {
  ActorWorld w;
  w.frames = 4;
  CValue post, signal, atPlace, edge, siren, slow, fast, machine;
  std::string held, late, removal, siren1, rolled, lifted;
  std::vector<std::string> wayBack, back, front;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = ActorWorld_Road(f);
    SET(f, road, rc_mode, CValue("destination"));
    SET(f, road, rc_road_part_speed, CValue(-10));
    SET(f, road, rc_cam_y, CValue(5));
    post = ActorWorld_Make(f, "obj_street_light");
    SET(f, post, rc_draw_x, CValue(100));
    SET(f, post, rto_ii, CValue(1));
    SET(f, post, rto_is, CValue(0.5));
    signal = ActorWorld_Make(f, "obj_traffic_light");
    SET(f, signal, rc_draw_x, CValue(300));
    atPlace = ActorWorld_Make(f, "obj_street_light");
    SET(f, atPlace, rc_draw_x, CValue(-470));
    siren = ActorWorld_Make(f, "obj_siren_light");
    ActorWorld_SetOwn(f, siren, "x", CValue(480));
    ActorWorld_SetOwn(f, siren, "image_xscale", CValue(-1));
    SET(f, siren, rto_ii, CValue(3.9));
    slow = ActorWorld_Make(f, "obj_tumble_weed");
    fast = ActorWorld_Make(f, "obj_tumble_weed");
    SET(f, slow, rto_move_speed, CValue(1));
    SET(f, fast, rto_move_speed, CValue(2));
    machine = ActorWorld_Make(f, "obj_vending_machine");
  };
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue road = ActorWorld_Road(f);
    if (n == 2) {
      // What a Step reads of a post is last step's place: 100 - 10 after frame 1.
      late += " " + ActorWorld_Number(GET(f, post, rc_draw_x));
      removal = ActorWorld_Kept(f, atPlace);
      SET(f, road, rc_mode, CValue("road"));
      edge = ActorWorld_Make(f, "obj_traffic_light");
      SET(f, edge, rc_draw_x, CValue(-470));
    }
    if (n == 3) {
      removal += " " + ActorWorld_Kept(f, atPlace) + " " + ActorWorld_Kept(f, edge);
      SET(f, road, rc_road_part_speed, CValue(0));
      SET(f, road, rc_sidewalk_active, CValue(true));
      SET(f, road, rc_sidewalk_h, CValue(10));
    }
    if (n == 4) SET(f, road, rc_sidewalk_active, CValue(false));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      held = ActorWorld_Number(GET(f, post, rto_ii)) + " " + ActorWorld_Number(GET(f, signal, rto_ii));
      late = ActorWorld_Number(GET(f, post, rc_draw_x));
      siren1 = ActorWorld_Number(GET(f, siren, rto_ii)) + " " + ActorWorld_Number(ActorWorld_Own(f, siren, "x"));
      rolled = ActorWorld_Number(GET(f, slow, rc_draw_x)) + " " + ActorWorld_Number(GET(f, fast, rc_draw_x));
    }
    if (n == 2) {
      rolled += " " + ActorWorld_Number(GET(f, slow, rc_draw_x)) + " " + ActorWorld_Number(GET(f, fast, rc_draw_x));
    }
    if (n == 3 || n == 4) {
      const double h = road_kit::SpriteH(f, f.Of(machine, rto_sprite).Get());
      lifted += ActorWorld_Number(200 - h - GET(f, machine, rto_draw_y)) + " ";
    }
    if (n == 4) {
      w.recording = true;
      const auto pass = [&](ScriptFunction script, std::vector<std::string>* out) {
        w.draws.clear();
        f.Call(script);
        *out = w.draws;
      };
      pass(qxl_Script_scr_draw_road_temp_objects_way_back, &wayBack);
      pass(qxl_Script_scr_draw_road_temp_objects_back, &back);
      pass(qxl_Script_scr_draw_road_temp_objects_front, &front);
      w.recording = false;
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(held, "0 0");
  EXPECT_EQ(late, "100 90");
  // -480 at a place stays; driving, -490 and -480 (the edge included) go.
  EXPECT_EQ(removal, "kept gone gone");
  // The siren wraps at its 4 frames where its creator put it.
  EXPECT_EQ(siren1, "0 480");
  // Either speed rolls with the road alone: 480 - 10 a step.
  EXPECT_EQ(rolled, "470 470 460 460");
  EXPECT_EQ(lifted, "9 0 ");
  auto drawn = [](const std::vector<std::string>& lines, const char* sprite) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      if (l.starts_with(std::string(sprite) + " ")) out.push_back(l);
    }
    return out;
  };
  EXPECT_TRUE(drawn(wayBack, "spr_traffic_light").empty());
  EXPECT_TRUE(drawn(back, "spr_traffic_light").empty());
  // Once, in front, frame 0, at its own x; the camera's height is in its place
  // (200 + 5 - 64) and the pass adds it again.
  EXPECT_EQ(drawn(front, "spr_traffic_light"),
            (std::vector<std::string>{"spr_traffic_light 0 280 146 1 1 0 16777215 1"}));
  EXPECT_EQ(drawn(front, "spr_street_light"), (std::vector<std::string>{"spr_street_light 0 80 90 1 1 0 16777215 1"}));
}

#undef GET
#undef SET

// The siren lights in the road scene's drawing: each one last in the
// foreground, at its own x and y with its own scales (the jail's, at 480,
// mirrored about its origin), in the front pass's premultiplied blend, and
// flashing with its own frame. One run of the scene world.
namespace siren_draw_test {

using Lines = std::vector<std::string>;

CValue Road(const CScriptFrame& f) { return road_kit::Obj(f, "obj_road_controller"); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }

CValue Siren(const CScriptFrame& f, double x, double xscale) {
  const CValue s = road_kit::Make(f, "obj_siren_light");
  f.Call(fn_variable_instance_set, {s, CValue("x"), CValue(x)});
  f.Call(fn_variable_instance_set, {s, CValue("image_xscale"), CValue(xscale)});
  return s;
}

TEST(RoadSirenDraw, JailSirenMirroredAtItsOwnXAndEverySirenFlashes) {
  StatsWorld w;
  SceneLog log;
  w.frames = 32;
  CValue jail, debug;
  std::vector<Lines> frames;
  w.scene2 = [&](const CScriptFrame& f) {
    Set(f, rc_initialized, CValue(true));
    Set(f, rd_mode, CValue("road"));
    Set(f, rd_weather, CValue("clear"));
    Set(f, rd_road_y, CValue(188));
    // As the black-out's jail outcome and the debug key make them.
    jail = Siren(f, 480, -1);
    debug = Siren(f, 0, 1);
  };
  // A frame's drawing comes after its Step: recorded from the end of one step to the start of the next.
  w.after = [&](const CScriptFrame&, int n) { log.on = n >= 2; };
  w.before = [&](const CScriptFrame&, int) {
    if (log.on) frames.push_back(log.lines);
    log.lines.clear();
    log.on = false;
  };
  ASSERT_EQ(SceneWorld_Run(w, log), "");
  ASSERT_FALSE(frames.empty());
  std::vector<std::string> jailFrames;
  for (const Lines& lines : frames) {
    std::vector<size_t> at;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with("draw_sprite_ext spr_siren_light ")) at.push_back(i);
    }
    ASSERT_EQ(at.size(), 2u) << ::testing::PrintToString(lines);
    // Frame, x, y, x scale, y scale, angle, colour, alpha after the sprite's name.
    const std::string& mirrored = lines[at[0]];
    const std::string rest = mirrored.substr(std::string("draw_sprite_ext spr_siren_light ").size());
    const std::string frame = rest.substr(0, rest.find(' '));
    jailFrames.push_back(frame);
    EXPECT_EQ(rest.substr(rest.find(' ') + 1), "480 0 -1 1 0 16777215 1");
    EXPECT_TRUE(lines[at[1]].ends_with(" 0 0 1 1 0 16777215 1")) << lines[at[1]];
    // Drawn with the front pass's premultiplying shader and blend, both undone
    // after them, as the last thing the foreground surface gets.
    int blend = -1, shader = -1;
    for (size_t i = 0; i < at[0]; ++i) {
      if (lines[i].starts_with("gpu_set_blendmode")) blend = int(i);
      if (lines[i].starts_with("shader_set ")) shader = int(i);
    }
    ASSERT_GE(blend, 0);
    ASSERT_GE(shader, 0);
    EXPECT_EQ(lines[size_t(blend)], "gpu_set_blendmode_ext 2 6");
    EXPECT_EQ(lines[size_t(shader)], "shader_set shd_road_premultiply");
    EXPECT_EQ(Lines(lines.begin() + long(at[1]) + 1, lines.begin() + long(at[1]) + 4),
              (Lines{"shader_reset", "gpu_set_blendmode 0", "surface_reset_target"}));
    const int after = SceneLog_Find(lines, "gpu_set_blendmode", int(at[1]));
    ASSERT_GE(after, 0);
    EXPECT_EQ(lines[size_t(after)], "gpu_set_blendmode 0");
  }
  // 0.15 a step over the sprite's four frames, back to 0 once past the last.
  ASSERT_GE(jailFrames.size(), 28u);
  EXPECT_EQ(jailFrames[0], "0.15");
  EXPECT_EQ(jailFrames[1], "0.3");
  EXPECT_EQ(std::count(jailFrames.begin(), jailFrames.end(), "0"), 1);
}

}  // namespace siren_draw_test

}  // namespace actor_lights_test
