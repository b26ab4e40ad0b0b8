// The road actors that are people: the peeing kid (its end skips the loop
// and plays once; no removal while a road event runs), the skate kid (when
// a landing may start, the landing keeping its frame, landing with and
// without its event's aftermath, the silent first closing cycle, removal)
// and the window cleaner (its walk to the car with pauses, the start of its
// work, the turns of water and wiping, a black-out, removal in any mode).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/scenery/actors/actor_world.h"

namespace actor_people_test {

using road_kit::IsText;

#define GET ActorWorld_Get
#define SET ActorWorld_Set

// `early` is told it is done in frame 3 (its start runs 40 steps); `plain`
// starts and loops; `far` stands left of its kill line while a road event
// runs, which ends after frame 5.
TEST(RoadPeeingKid, EndSkipsTheLoopPlaysOnceAndWaitsForTheRoadEvent) {
  ActorWorld w;
  w.frames = 41;
  CValue early, plain, far, event;
  std::set<std::string> earlySprites;
  std::string earlyEnd, plainLoop, farSeen;
  w.create = [&](const CScriptFrame& f) {
    early = ActorWorld_Make(f, "obj_road_peeing_kid");
    plain = ActorWorld_Make(f, "obj_road_peeing_kid");
    far = ActorWorld_Make(f, "obj_road_peeing_kid");
    SET(f, far, rc_draw_x, CValue(-600));
    event = ActorWorld_Make(f, "obj_road_event");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (ActorWorld_Alive(f, early)) earlySprites.insert(ActorWorld_SpriteOf(f, early));
    if (n == 3) SET(f, early, ra_done, CValue(true));
    if (n == 4) earlyEnd = ActorWorld_SpriteOf(f, early) + " " + ActorWorld_Number(GET(f, early, rto_ii));
    // The 5-frame end: 0.15 a step from frame 4 reaches 5 in frame 37.
    if (n == 36 || n == 37) earlyEnd += " " + ActorWorld_Kept(f, early);
    if (n == 39 || n == 40) plainLoop += ActorWorld_SpriteOf(f, plain) + " ";
    if (n == 5) {
      farSeen = ActorWorld_Kept(f, far);
      f.Call(rfn_instance_destroy, {event});
    }
    if (n == 6) farSeen += " " + ActorWorld_Kept(f, far);
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(earlySprites, (std::set<std::string>{"spr_pee_kid_start", "spr_pee_kid_end"}));
  EXPECT_EQ(earlyEnd, "spr_pee_kid_end 0.15 kept gone");
  EXPECT_EQ(plainLoop, "spr_pee_kid_start spr_pee_kid_loop ");
  EXPECT_EQ(farSeen, "kept gone");
}

// `late` hears land_next on frame 9.5 of a try, `mid` on frame 5; the
// aftermath object (with the prop) comes in frame 60, after `mid` has
// landed and before `late` does. `stays` is at -480 with no road event;
// `waits` is past it while one runs (it ends after frame 2).
TEST(RoadSkateKid, LandsOnTheNextChanceKeepsTheFrameAndUpdatesItsAftermath) {
  ActorWorld w;
  w.frames = 260;
  CValue late, mid, stays, waits, event, post, prop;
  std::vector<std::string> lateSteps;
  std::string midLand, midEnd, lateEnd, edges;
  int lateSounds = 0;
  w.create = [&](const CScriptFrame& f) {
    late = ActorWorld_Make(f, "obj_skate_kid");
    SET(f, late, rto_ii, CValue(9.5));
    SET(f, late, ra_sound_played, CValue(true));
    SET(f, late, ra_land_next, CValue(true));
    mid = ActorWorld_Make(f, "obj_skate_kid");
    SET(f, mid, rto_ii, CValue(5));
    SET(f, mid, ra_sound_played, CValue(true));
    SET(f, mid, ra_land_next, CValue(true));
    stays = ActorWorld_Make(f, "obj_skate_kid");
    SET(f, stays, rc_draw_x, CValue(-480));
    waits = ActorWorld_Make(f, "obj_skate_kid");
    SET(f, waits, rc_draw_x, CValue(-900));
    event = ActorWorld_Make(f, "obj_road_event");
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) midLand = ActorWorld_SpriteOf(f, mid) + " " + ActorWorld_Number(GET(f, mid, rto_ii));
    if (n == 2) {
      edges = ActorWorld_Kept(f, stays) + " " + ActorWorld_Kept(f, waits);
      f.Call(rfn_instance_destroy, {event});
    }
    if (n == 3) edges += " " + ActorWorld_Kept(f, stays) + " " + ActorWorld_Kept(f, waits);
    if (n == 50) {
      midEnd = ActorWorld_SpriteOf(f, mid) + " " + std::to_string(f.Of(mid, ra_landed).Get().Bool());
    }
    if (n == 60) {
      post = ActorWorld_Make(f, "obj_road_event_post");
      prop = f.Call(qxl_Script_scr_create_road_temp_object,
                    {ActorWorld_Sprite(f, "spr_skate_prop"), CValue(200), CValue(0), CValue(false)});
      SET(f, post, ra_other_object, prop);
      SET(f, post, ra_done, CValue(false));
    }
    const std::string s = ActorWorld_SpriteOf(f, late);
    if (lateSteps.empty() || lateSteps.back() != s) lateSteps.push_back(s);
    if (n == 259) {
      lateEnd = std::to_string(f.Of(late, ra_landed).Get().Bool()) + " " + ActorWorld_SpriteOf(f, prop) + " " +
                std::to_string(f.Of(post, ra_done).Get().Bool());
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  // The try at 9.5 runs out (no landing past frame 9), the next one lands; then the closing loop.
  EXPECT_EQ(lateSteps, (std::vector<std::string>{"spr_skate_kid_fail", "spr_skate_kid_land", "spr_skate_kid_end"}));
  EXPECT_EQ(midLand, "spr_skate_kid_land 5.15");
  EXPECT_EQ(midEnd, "spr_skate_kid_end 1");
  EXPECT_EQ(lateEnd, "1 spr_skate_prop_after 1");
  EXPECT_EQ(edges, "kept kept kept gone");
  for (const std::string& c : w.calls) lateSounds += c == "scr_sfx_play snd_skate_kid_try" ? 1 : 0;
  EXPECT_GT(lateSounds, 0);
}

// The skate kid's sounds by cycle: one a failing try, one the landing, none
// the first closing cycle, one each later cycle.
TEST(RoadSkateKid, OneSoundATryAndASilentFirstClosingCycle) {
  ActorWorld w;
  // 12 frames at 0.15: a try takes 80 steps; the 8-frame close 54.
  w.frames = 80 + 80 + 54 + 54;
  CValue kid;
  std::vector<int> soundsAt;
  size_t heard = 0;
  w.create = [&](const CScriptFrame& f) { kid = ActorWorld_Make(f, "obj_skate_kid"); };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 80) SET(f, kid, ra_land_next, CValue(true));
    for (; heard < w.calls.size(); ++heard) soundsAt.push_back(n);
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  // ii reaches 4 on step 27 of each cycle: the try at 27, the landing at 80 + 27, the second close at 80 + 80 + 54
  // + 27.
  EXPECT_EQ(soundsAt, (std::vector<int>{27, 107, 241}));
}

TEST(RoadWindowCleaner, WalksToTheCarWorksAndWalksAwayInABlackOut) {
  ActorWorld w;
  w.frames = 562;
  CValue cleaner, edge, event;
  int moved = 0, paused = 0, startedAt = 0;
  std::set<double> pauseFrames;
  double lastX = 404;
  std::string start, turns, blackOut, edgeSeen;
  std::vector<std::string> workSprites;
  w.create = [&](const CScriptFrame& f) {
    SET(f, ActorWorld_Road(f), rc_mode, CValue("destination"));
    cleaner = ActorWorld_Make(f, "obj_window_cleaner");
    SET(f, cleaner, rc_draw_x, CValue(404));
    edge = ActorWorld_Make(f, "obj_window_cleaner");
    SET(f, edge, rc_draw_x, CValue(-479.5));
    SET(f, edge, rc_mode, CValue("walk_away"));
    event = ActorWorld_Make(f, "obj_road_event");
    SET(f, event, ra_tween_in, CValue(false));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) edgeSeen = ActorWorld_Kept(f, edge);
    const double x = GET(f, cleaner, rc_draw_x);
    if (startedAt == 0) {
      if (x == lastX) {
        ++paused;
        pauseFrames.insert(std::floor(GET(f, cleaner, rto_ii)));
      } else {
        ++moved;
      }
      lastX = x;
      if (IsText(f.Of(cleaner, rc_mode).Get(), "wipe")) {
        startedAt = n;
        start = ActorWorld_Number(x) + " " + ActorWorld_SpriteOf(f, cleaner) + " " +
                std::to_string(f.Of(event, ra_tween_in).Get().Bool());
      }
    } else if (n < 560) {
      const std::string s = ActorWorld_SpriteOf(f, cleaner);
      if (workSprites.empty() || workSprites.back() != s) workSprites.push_back(s);
    }
    if (n == 560) ActorWorld_Make(f, "obj_black_out");
    if (n == 561 || n == 562) {
      blackOut += Game_TextOf(f.Of(cleaner, rc_mode).Get()) + " " + ActorWorld_SpriteOf(f, cleaner) + " " +
                  ActorWorld_Number(GET(f, cleaner, rto_ii)) + " ";
    }
  };
  ASSERT_EQ(ActorWorld_Run(w), "");
  EXPECT_EQ(edgeSeen, "gone");
  // 162 px at 0.5: 324 walking steps, and standing on frames 1 and 5 only.
  EXPECT_EQ(moved, 324);
  EXPECT_GT(paused, 0);
  EXPECT_EQ(pauseFrames, (std::set<double>{1, 5}));
  EXPECT_EQ(startedAt, moved + paused);
  EXPECT_EQ(start, "242 spr_cleaner_water 1");
  EXPECT_EQ(w.calls, (std::vector<std::string>{"scr_sfx_play snd_cleaner_wipe_loop 1 0",
                                               "scr_camera_zoom_time 313 160 0.5 120"}));
  ASSERT_GE(workSprites.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(workSprites.begin(), workSprites.begin() + 3),
            (std::vector<std::string>{"spr_cleaner_water", "spr_cleaner_wipe", "spr_cleaner_water"}));
  EXPECT_EQ(blackOut, "walk_away spr_cleaner_walk 0 walk_away spr_cleaner_walk 0.15 ");
}

#undef GET
#undef SET

}  // namespace actor_people_test
