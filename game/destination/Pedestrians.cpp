// People walking along a city destination's sidewalk: the controller with the
// table of pedestrian kinds, its day and night draw lists and its spawning off
// screen, and the walker, which moves one stride per animation frame and
// leaves at the strip's ends. Invariants: spawning happens only at x <= -100
// or x > 580 and below the cap (100 by day, 40 at night); a spawn that finds
// no such x in 100 draws is skipped (the strip lies inside the view).
#include <cmath>
#include <vector>

#include "game/destination/SceneKit.h"

namespace pedestrians {

using namespace dest_scene;

constexpr int kSndAmbience = 182;
// The looks of each kind, in table order, then the drunk man's cycle (pause 1,
// walk 2, pause 2): sprites of this scene's block.
constexpr int kSprLooks = 1760, kSprDrunkPause1 = 1804, kSprDrunkWalk2 = 1805, kSprDrunkPause2 = 1806;
constexpr int kMaxDraws = 100;

// One row of the table. day and night are weights: the kind's index is entered that many times in
// the matching draw list. looks is how many consecutive sprites belong to the kind, and times are
// its possible steps per animation frame.
struct Kind {
  const char* name;
  int day, night, looks, speed;
  std::vector<int> times;
};
// Row order matters, because sprites are dealt out in sequence from kSprLooks. Inserting a row,
// moving one or changing a looks count shifts the sprites of the rows after it, and the two
// constants below must follow.
const Kind kKinds[] = {
    {"suit_male", 12, 2, 10, 3, {7, 6}},         {"suit_female", 12, 1, 8, 2, {7, 6}},
    {"trash_posh", 2, 7, 2, 2, {5, 7, 6}},       {"backpack_teen", 4, 1, 2, 2, {5, 7, 6}},
    {"old_lady", 2, 1, 2, 1, {8}},               {"old_man", 2, 1, 1, 1, {8}},
    {"drunk_man", 1, 1, 1, 1, {8}},              {"runner", 2, 0, 2, 6, {5}},
    {"cool_guy", 2, 1, 2, 2, {5, 7, 6}},         {"jacket_dude", 2, 0, 1, 3, {5, 7, 6}},
    {"jacket_girl", 2, 0, 1, 2, {5, 7, 6}},      {"soccer_mom", 1, 0, 1, 2, {5, 7, 6}},
    {"baggy_man", 2, 1, 3, 3, {5, 7, 6}},        {"bag_girl", 2, 1, 2, 2, {5, 7, 6}},
    {"hiphop_dude", 2, 2, 1, 2, {5, 7, 6}},      {"twin", 1, 0, 2, 2, {5, 7, 6}},
    {"sales_man", 2, 2, 1, 3, {5, 7, 6}},        {"freezing_girl", 2, 2, 1, 3, {5, 7, 6}},
    {"freezing_man", 2, 2, 1, 1, {8, 7, 6}},
};
// The terms are the looks of the six rows before the drunk man: 1760 + 25 = 1785.
constexpr int kDrunkWalk1 = kSprLooks + 10 + 8 + 2 + 2 + 2 + 1;  // the drunk man's one table look
// The table has 44 looks, so the last is 1760 + 43 = 1803, just before the drunk man's extra
// sprites.
constexpr int kFreezingManLook = kSprLooks + 43;                 // the last look of the table

}  // namespace pedestrians

QXL_EVENT(obj_pedestrian_controller, Create, 0) {
  using namespace pedestrians;
  // Nothing spawns on the timer until this flag is switched on from outside.
  f.Self(dsv_spawn_pedestrians) = CValue(false);
  f.Self(dsv_spawn_t) = CValue(0);
  f.Self(dsv_spawn_tick) = CValue(20);
  f.Self(dsv_max_pedestrians) = CValue(100);
  f.Self(dsv_max_pedestrians_night) = CValue(40);
  f.Self(dsv_ambience_sound_asset) = CValue(kSndAmbience);
  // Without the sound controller's emitter (a scene that has none) no loop plays.
  const CValue emitter = Read(f, "obj_sound_controller", dsv_ambience_emitter);
  const CValue loop = IsNumber(emitter) ? f.Call(dsf_audio_play_sound_on, {emitter, CValue(kSndAmbience), CValue(true), CValue(1)})
                                        : CValue(-1);
  f.Self(dsv_people_ambience) = loop;
  if (IsNumber(loop) && loop.Real() >= 0) {  // a failed play (no emitter) answers -1
    // The loop starts at a random whole second and is paused at once, so it is ready but silent
    // until something resumes it.
    const double seconds = R(f.Call(dsf_audio_sound_length, {loop}));
    f.Call(dsf_audio_sound_set_track_position, {loop, Irandom(f, seconds)});
    f.Call(dsf_audio_pause_sound, {loop});
  }
  f.Self(dsv_p_types) = CValue(0);
  int look = kSprLooks;
  int32_t k = 0;
  for (const Kind& kind : kKinds) {
    // The defaults go in first so that the table's values, written afterwards, replace them.
    Call(f, dsc_scr_pedestrian_set_base_stats, {CValue(k)});
    f.Self(dsv_p_name)[k] = CValue(kind.name);
    f.Self(dsv_p_amount_day)[k] = CValue(kind.day);
    f.Self(dsv_p_amount_night)[k] = CValue(kind.night);
    // look is not reset between kinds: suit_male takes 1760 to 1769, suit_female 1770 to 1777.
    for (int i = 0; i < kind.looks; ++i) f.Self(dsv_p_sprite)[k][i] = CValue(look++);
    f.Self(dsv_p_sprites)[k] = CValue(kind.looks);
    f.Self(dsv_p_walk_speed)[k] = CValue(kind.speed);
    for (size_t i = 0; i < kind.times.size(); ++i) f.Self(dsv_p_ii_time)[k][int32_t(i)] = CValue(kind.times[i]);
    f.Self(dsv_p_ii_times)[k] = CValue(int32_t(kind.times.size()));
    ++k;
  }
  f.Self(dsv_p_types) = CValue(k);
  // Picking a random entry from these lists gives each kind its weight. By day suit_male has 12 of
  // 57 entries, at night 2 of 25; a kind with night 0, such as the runner, is absent from the
  // night list.
  int32_t day = 0, night = 0;
  for (int32_t i = 0; i < k; ++i) {
    for (int j = 0; j < kKinds[i].day; ++j) f.Self(dsv_day_list)[day++] = CValue(i);
    for (int j = 0; j < kKinds[i].night; ++j) f.Self(dsv_night_list)[night++] = CValue(i);
  }
  f.Self(dsv_day_list_entries) = CValue(day);
  f.Self(dsv_night_list_entries) = CValue(night);
}

QXL_EVENT(obj_pedestrian_controller, Step, 0) {
  using namespace pedestrians;
  const CValue rc = RC(f);
  if (Flag(f.Self(dsv_spawn_pedestrians).Get()) && IsText(Field(f, RC(f), dsv_mode), "destination")) {
    f.Self(dsv_spawn_t) += CValue(1);
    // With a tick of 20 there is one spawn attempt every 20 steps, and the timer restarts even if
    // the cap or the draws prevent the spawn.
    if (R(f.Self(dsv_spawn_t).Get()) >= R(f.Self(dsv_spawn_tick).Get())) {
      f.Self(dsv_spawn_t) = CValue(0);
      const double cap = R(f.Self(Night(f) ? dsv_max_pedestrians_night : dsv_max_pedestrians).Get());
      if (Count(f, "obj_pedestrian") < cap) {
        const double pos = R(f.Of(rc, dsv_dest_pos).Get());
        // The strip's two ends in view coordinates. Scrolled to 1000 on a strip of 4000, they are
        // -1000 and 3000.
        const double left = -pos, right = R(f.Of(rc, dsv_next_dest_length).Get()) - pos;
        double x = left + Irandom(f, right - left).Real();
        int redraws = 0;
        // Draws again while x would be visible, so nobody pops up in view. The limit stops an
        // endless loop: a strip of 500 at scroll 0 yields only 0 to 500, all of it on screen.
        while (x > -100 && x <= 580 && redraws < kMaxDraws) {
          x = left + Irandom(f, right - left).Real();
          ++redraws;
        }
        // Tested again because the loop may also have ended by running out of redraws.
        if (!(x > -100 && x <= 580)) Call(f, dsc_scr_create_pedestrian, {CValue(x), CValue(0)});
      }
    }
  }
  // Debug shortcut: Control with a left click puts a walker and a cat at the mouse, without regard
  // to the cap or the off-screen rule.
  if (GlobalFlag(dsv_DEBUG_COMMANDS) && f.Call(dsf_keyboard_check, {CValue(17)}).Bool() &&
      Ask(f, dsc_scr_input_lclick_pressed)) {
    const CValue mx = Global(dsv_MX).Get();
    Call(f, dsc_scr_create_pedestrian, {mx, CValue(0)});
    const CValue cat = Make(f, "obj_cat", R(mx), 0, 0);
    if (Live(f, cat)) f.Of(cat, dsv_draw_x) = mx;
  }
}

// Leaves walk_speed, ii_time and iis unset. Step reads them, so whoever creates a walker must fill
// them in before its first step.
QXL_EVENT(obj_pedestrian, Create, 0) {
  using namespace pedestrians;
  f.Self(dsv_sprite) = CValue(kFreezingManLook);
  // From here on draw_x is the working position; Step copies it back into x after moving it.
  f.Self(dsv_draw_x) = stats_kit::Mine(f, "x");
  f.Self(dsv_draw_y) = CValue(0);
  f.Self(dsv_kill_x) = CValue(-480);
  f.Self(dsv_draw_y_extra) = CValue(0);
  f.Self(dsv_alpha) = CValue(1);
  f.Self(dsv_front) = CValue(false);
  f.Self(dsv_way_back) = CValue(false);
  f.Self(dsv_ii_t) = CValue(0);
  f.Self(dsv_drunk_man) = CValue(false);
}

QXL_EVENT(obj_pedestrian, Step, 0) {
  using namespace pedestrians;
  const CValue rc = RC(f);
  f.Self(dsv_ii_t) += CValue(1);
  // Movement is tied to the animation frame so that the feet do not slide. A suit_male with a
  // frame time of 7 moves 3 units every 7 steps.
  if (R(f.Self(dsv_ii_t).Get()) >= R(f.Self(dsv_ii_time).Get())) {
    f.Self(dsv_ii) += CValue(1);
    const double facing = R(stats_kit::Mine(f, "image_xscale"));
    // Only the sign of the scale counts, so a stretched sprite does not walk faster and a scale of
    // 0 stands still.
    const double sign = facing > 0 ? 1 : (facing < 0 ? -1 : 0);
    f.Self(dsv_draw_x) += CValue(R(f.Self(dsv_walk_speed).Get()) * sign);
    if (R(f.Self(dsv_ii).Get()) >= R(f.Self(dsv_iis).Get())) {
      f.Self(dsv_ii) = CValue(0);
      if (Flag(f.Self(dsv_drunk_man).Get())) {
        const CValue now = f.Self(dsv_sprite).Get();
        struct Step {
          int from, to, speed;
        };
        // Each row applies when the current animation has played through: 1785 goes to 1804 at
        // speed 0, then 1805 at speed 1, 1806 at speed 0, and back to 1785 at speed 1. The speed
        // changes with the sprite, so he stands still during the pauses.
        const Step cycle[] = {{kSprDrunkPause2, kDrunkWalk1, 1},
                              {kDrunkWalk1, kSprDrunkPause1, 0},
                              {kSprDrunkPause1, kSprDrunkWalk2, 1},
                              {kSprDrunkWalk2, kSprDrunkPause2, 0}};
        for (const Step& s : cycle) {
          if (now == CValue(s.from)) {
            f.Self(dsv_sprite) = CValue(s.to);
            f.Self(dsv_walk_speed) = CValue(s.speed);
            break;
          }
        }
        // The new sprite may have another number of frames, and the end test above relies on this
        // count.
        f.Self(dsv_iis) = CValue(SprN(f, f.Self(dsv_sprite).Get()));
      }
    }
    f.Self(dsv_ii_t) = CValue(0);
  }
  // Without a road controller the walker still animates and strides, but is neither scrolled,
  // placed in height nor removed.
  if (rc.Real() < 0) return;
  // Moves the walker along with the road, so that it keeps its place on the ground while the car
  // drives.
  f.Self(dsv_draw_x) += CValue(R(f.Of(rc, dsv_road_part_speed).Get()));
  // Puts the sprite's lower edge on the road line. With road_y 200, cam_y 0, no extra and a height
  // of 40, y is 160; an active sidewalk 13 high lifts it by 10 to 150.
  double y = R(f.Of(rc, dsv_road_y).Get()) + R(f.Of(rc, dsv_cam_y).Get()) - SprH(f, f.Self(dsv_sprite).Get()) +
             R(f.Self(dsv_draw_y_extra).Get());
  if (Flag(f.Of(rc, dsv_sidewalk_active).Get())) y -= R(f.Of(rc, dsv_sidewalk_h).Get()) - 3;
  f.Self(dsv_draw_y) = CValue(y);
  const double x = R(f.Self(dsv_draw_x).Get());
  stats_kit::SetMine(f, "x", CValue(x));
  const double pos = R(f.Of(rc, dsv_dest_pos).Get());
  // The right end has a margin of 480, the left end none. Scrolled to 1000 on a strip of 4000, a
  // walker goes at x <= -1000 or x >= 3480.
  if (x <= -pos || x >= R(f.Of(rc, dsv_next_dest_length).Get()) - pos + 480) f.Call(dsf_instance_destroy);
}
