// The road controller's Step in the road test world: the frame order, the
// drive along a road (progress, holds, signs, gas, arrival), car motion and
// the road parts ring.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/road/RoadKit.h"
#include "game/road/step/RoadStep.h"
#include "tests/game/road/road_world.h"

namespace road_step_test {

using road_kit::Obj;

CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
double Num(const CScriptFrame& f, const CVariableBinding& b) { return road_kit::Num(f.Of(Road(f), b).Get(), NAN); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Of(Road(f), b) = v; }

// A scene set up and driving a road of 7200 units over 72,000 pixels.
void Driving(StatsWorld& w, std::function<void(const CScriptFrame&)> extra = nullptr) {
  w.scene2 = [extra](const CScriptFrame& f) {
    Set(f, rc_initialized, CValue(true));
    Set(f, rc_mode, CValue("road"));
    Set(f, rc_road_mode, CValue("driving"));
    Set(f, rc_stopped, CValue(false));
    Set(f, rc_road_length, CValue(72000));
    Set(f, rc_road_signs, CValue(0));
    Set(f, rc_dest_mode, CValue("normal"));
    if (extra) extra(f);
  };
}

std::vector<std::string> g_stages;
void Record(const char* name) { g_stages.push_back(name); }

TEST(RoadStepFrame, ArrivalFrameAlsoRunsTheDestinationBlockAndUnsetSceneRunsOnlyAmbientSteps) {
  for (bool initialized : {false, true}) {
    StatsWorld w;
    w.frames = 3;
    Driving(w, [initialized](const CScriptFrame& f) {
      Set(f, rc_initialized, CValue(initialized));
      Set(f, rc_road_t, CValue(7199.5));
      Set(f, rc_slowing_down, CValue(true));
    });
    std::vector<std::string> stages;
    double roadT = 0;
    w.before = [&](const CScriptFrame&, int n) {
      g_stages.clear();
      RoadStep_StageRan = n == 2 ? &Record : nullptr;
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      stages = g_stages;
      roadT = Num(f, rc_road_t);
    };
    const std::string run = RoadWorld_Run(w);
    RoadStep_StageRan = nullptr;
    ASSERT_EQ(run, "");
    auto has = [&](const char* s) { return std::find(stages.begin(), stages.end(), s) != stages.end(); };
    EXPECT_EQ(has("driving"), initialized);
    EXPECT_EQ(has("destination block"), initialized);
    EXPECT_EQ(has("car menu modes, opening and animation"), initialized);
    EXPECT_TRUE(has("road parts ring"));
    EXPECT_TRUE(has("stat hover boxes"));
    EXPECT_EQ(stages.size(), initialized ? 26u : 22u);
    EXPECT_EQ(roadT, initialized ? 7200.5 : 7199.5);
  }
}

TEST(RoadStepDriving, ProgressPerFrame) {
  struct Case {
    const char* what;
    double base, extra;
    bool racing, debug, space, noWheels;
    double perFrame;
  } cases[] = {
      {"base", 1, 0, false, false, false, false, 1},
      {"floor", 1, -5, false, false, false, false, 0.15},
      {"ceiling", 1, 9, false, false, false, false, 3},
      {"race", 1, 0.5, true, false, false, false, 2.5},
      {"race clamped", 1, 1.5, true, false, false, false, 3},
      {"debug key", 1, 0, false, true, true, false, 3},
      {"key without debug", 1, 0, false, false, true, false, 1},
      {"no wheels", 1, 9, true, true, true, true, 0.05},
  };
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 12;
    if (c.space) w.keys = {32};
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_road_t_inc_base, CValue(c.base));
      Set(f, rc_road_t_inc_extra, CValue(c.extra));
      Set(f, rc_no_wheels, CValue(c.noWheels));
      ::Global(rc_RACING) = CValue(c.racing);
      ::Global(rc_DEBUG_COMMANDS) = CValue(c.debug);
    });
    std::vector<double> t;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n >= 3 && n <= 5) t.push_back(Num(f, rc_road_t));
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    ::Global(rc_RACING) = CValue(false);
    ::Global(rc_DEBUG_COMMANDS) = CValue(false);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(t[1] - t[0], c.perFrame, 1e-9) << c.what;
    EXPECT_NEAR(t[2] - t[1], c.perFrame, 1e-9) << c.what;
  }
}

TEST(RoadStepDriving, NoWheelsCostsOneDurabilityEveryFortyFramesWithAScrape) {
  StatsWorld w;
  w.frames = 82;
  w.answers["scr_get_random_asset_from_tag"] = [](const CScriptFrame&) { return CValue(555); };
  Driving(w, [](const CScriptFrame& f) { Set(f, rc_no_wheels, CValue(true)); });
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_stat_change"),
            (std::vector<std::string>{"scr_stat_change(durability, -1, undefined, undefined)",
                                      "scr_stat_change(durability, -1, undefined, undefined)"}));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_sfx_play"), (std::vector<std::string>{"scr_sfx_play(555, 0, undefined)",
                                                                           "scr_sfx_play(555, 0, undefined)"}));
}

// Every blocker stops road_t while the position, the gas and the arrival still run.
TEST(RoadStepDriving, EveryBlockerHoldsTheDrive) {
  const std::vector<std::string> blockers = {
      "obj_road_event_post", "obj_introspection", "obj_prompt", "obj_black_out",
      "obj_side_stop_sign", "obj_prompt_empty", "obj_event_debug", "obj_banter", "obj_ending", "obj_vignette",
      "obj_options", "obj_quest_popup", "obj_hh_stop_buttons", "starting up",
      "stopping", "road event wait"};
  for (const std::string& b : blockers) {
    StatsWorld w;
    w.frames = 5;
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_road_t, CValue(3600));
      Set(f, rc_road_gas_cost, CValue(72));
      if (b == "calendar" || b == "journal" || b == "music menu") {
        const char* object = b == "calendar" ? "obj_calendar" : b == "journal" ? "obj_journal" : "obj_music_menu";
        f.Of(road_kit::Make(f, object), rc_active) = CValue(true);
      } else if (b == "starting up") {
        Set(f, rc_starting_up, CValue(true));
      } else if (b == "stopping") {
        Set(f, rc_stopping, CValue(true));
      } else if (b == "road event wait") {
        Set(f, rc_road_mode, CValue("road_event_wait"));
        Set(f, rc_road_event_delay_time, CValue(1000));
      } else {
        road_kit::Make(f, b.c_str());
      }
    });
    double t = 0, pos = 0, world = 0, gas0 = 0, gas = 0;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n == 2) gas0 = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
      if (n != 4) return;
      t = Num(f, rc_road_t);
      pos = Num(f, rc_car_pos);
      world = Num(f, rc_car_pos_world);
      gas = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << b;
    EXPECT_EQ(t, 3600) << b;
    EXPECT_EQ(pos, 50) << b;
    EXPECT_EQ(world, 36000) << b;
    // The drain goes on in "driving" (72 over 7200 is 0.01 a frame), not while an event waits.
    EXPECT_NEAR(gas0 - gas, b == "road event wait" ? 0 : 0.02, 1e-9) << b;
  }
}

TEST(RoadStepDriving, SlowDownOnceThenArrival) {
  StatsWorld w;
  w.frames = 80;
  w.answers["scr_car_slow_down"] = [](const CScriptFrame& f) {
    f.Self(rc_slowing_down) = CValue(true);
    return CValue();
  };
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(7130));
    Set(f, rc_next_dest_length, CValue(2000));
    Set(f, rc_dest_pos, CValue(55));
    Set(f, rc_old_dest_pos, CValue(55));
  });
  std::string arrival;
  w.after = [&](const CScriptFrame& f, int n) {
    (void)n;
    if (!arrival.empty() || !road_kit::IsText(f.Of(Road(f), rc_mode).Get(), "destination")) return;
    arrival = std::string(f.Of(Road(f), rc_dest_mode).Get().Text()) + " " + StatsWorld_Number(Num(f, rc_car_pos)) +
              " " + StatsWorld_Number(Num(f, rc_dest_pos)) + " " + StatsWorld_Number(Num(f, rc_old_dest_pos)) + " " +
              StatsWorld_Number(Num(f, rc_current_dest_option)) + " " + StatsWorld_Number(Num(f, rc_dest_intro_t));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  std::vector<std::string> order;
  for (const std::string& c : w.calls) {
    for (const char* name : {"scr_road_log_stat_change", "scr_car_slow_down", "scr_trigger_dest_arriving",
                             "scr_dashboard_set_text", "scr_trigger_dest_arrive("}) {
      if (c.rfind(name, 0) == 0) order.push_back(c);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "scr_road_log_stat_change(energy, undefined)", "scr_road_log_stat_change(gas, undefined)",
                       "scr_road_log_stat_change(durability, undefined)", "scr_road_log_stat_change(money, undefined)",
                       "scr_car_slow_down()", "scr_trigger_dest_arriving()",
                       "scr_dashboard_set_text(destination reached)", "scr_trigger_dest_arrive()"}));
  EXPECT_EQ(arrival, "intro 0 0 0 0 0");
}

// A road without time or length arrives at once, standing, with no gas taken.
TEST(RoadStepDriving, RoadWithoutTimeArrivesAtOnce) {
  for (double time : {0.0, -50.0}) {
    StatsWorld w;
    w.frames = 4;
    Driving(w, [time](const CScriptFrame& f) {
      Set(f, rc_road_time, CValue(time));
      Set(f, rc_road_gas_cost, CValue(5));
    });
    std::string seen;
    double gas0 = 0, gas = 0;
    w.before = [&](const CScriptFrame& f, int n) {
      if (n == 2) gas0 = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      seen = std::string(f.Of(Road(f), rc_mode).Get().Text()) + " " + StatsWorld_Number(Num(f, rc_road_part_speed)) +
             " " + StatsWorld_Number(Num(f, rc_car_pos_world));
      gas = road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas));
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    EXPECT_EQ(seen, "destination 0 72000") << time;
    EXPECT_EQ(gas, gas0) << time;
  }
}

TEST(RoadStepDriving, GasDrainPerFrame) {
  struct Case {
    bool zone, event;
    double start, perFrame;
  } cases[] = {{false, false, 13, 0.01}, {true, false, 13, 0.0075}, {false, true, 13, 0}, {false, false, 0.015, -1}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 6;
    w.answers["scr_ailment_got"] = [&](const CScriptFrame& f) { return CValue(c.zone && road_kit::IsText(f.Arg(0), "zone")); };
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_road_time, CValue(1000));
      Set(f, rc_road_gas_cost, CValue(10));
      Set(f, rc_road_t, CValue(10));
      road_kit::Write(f, "obj_stats_controller", rc_gas, CValue(c.start));
      if (c.event) road_kit::Make(f, "obj_road_event");
    });
    std::vector<double> gas;
    w.after = [&](const CScriptFrame& f, int n) {
      if (n >= 2 && n <= 4) gas.push_back(road_kit::Num(road_kit::Read(f, "obj_stats_controller", rc_gas)));
    };
    ASSERT_EQ(RoadWorld_Run(w), "");
    ASSERT_EQ(gas.size(), 3u);
    if (c.perFrame < 0) {
      EXPECT_EQ(gas[2], 0);  // never below 0
    } else {
      EXPECT_NEAR(gas[1] - gas[2], c.perFrame, 1e-12);
    }
  }
}

TEST(RoadStepSigns, SignsFireAtTheirPlaceAndDeadOnesOnlyShow) {
  StatsWorld w;
  w.frames = 4;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(3600));
    Set(f, rc_road_t_inc_base, CValue(0.15));
    Set(f, rc_road_t_inc_min, CValue(0));
    Set(f, rc_road_t_inc_base, CValue(0));
    Set(f, rc_road_signs, CValue(3));
    const char* kinds[] = {"side_stop", "side_stop", "hh"};
    const double xs[] = {50, 90, 50};
    const bool dead[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
      f.Of(Road(f), rc_road_sign)[i] = CValue(kinds[i]);
      f.Of(Road(f), rc_road_sign_id)[i] = CValue(7 + i);
      f.Of(Road(f), rc_road_sign_x)[i] = CValue(xs[i]);
      f.Of(Road(f), rc_road_sign_done)[i] = CValue(false);
      f.Of(Road(f), rc_road_sign_dead)[i] = CValue(dead[i]);
    }
    road_kit::Make(f, "obj_hh_menu");
  });
  std::string seen;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    const CValue draw = f.Of(Road(f), rc_road_sign_draw).Get(), x = f.Of(Road(f), rc_road_sign_draw_x).Get();
    const CValue done = f.Of(Road(f), rc_road_sign_done).Get();
    seen = StatsWorld_Number(draw[1].Real()) + " " + StatsWorld_Number(x[1].Real()) + " " +
           StatsWorld_Number(done[0].Real()) + StatsWorld_Number(done[1].Real()) + StatsWorld_Number(done[2].Real()) +
           " " + (road_kit::Exists(f, "obj_hh_menu") ? "menu" : "no menu") + " " +
           (road_kit::Exists(f, "obj_hh_stop_buttons") ? "buttons" : "no buttons") + " " +
           StatsWorld_Number(Num(f, rc_hh_sign_number));
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  // The dead sign lies 28,800 px ahead (beyond 16,000) and is still drawn.
  EXPECT_EQ(seen, "1 1680 101 no menu buttons 2");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_create_side_stop_sign"), (std::vector<std::string>{"scr_create_side_stop_sign(7)"}));
  EXPECT_EQ(StatsWorld_Calls(w, "scr_top_close_button_right_deactivate").size(), 1u);
}

TEST(RoadStepSigns, RoadEventWaitCountsTheSignsFrame) {
  StatsWorld w;
  w.frames = 100;
  w.answers["scr_road_controller_start_road_event"] = [](const CScriptFrame& f) {
    f.Self(rc_road_mode) = CValue("road_event_wait");
    f.Self(rc_road_event_delay_t) = CValue(0);
    f.Self(rc_road_event_delay_time) = CValue(60 + 15);  // a name 30 px wide
    f.Self(rc_upcoming_road_event_id) = CValue(4);
    return CValue();
  };
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(3599.5));
    Set(f, rc_road_signs, CValue(1));
    Set(f, rc_last_event_type, CValue("introspection"));
    f.Of(Road(f), rc_road_sign)[0] = CValue("road_event");
    f.Of(Road(f), rc_road_sign_id)[0] = CValue(-1);
    f.Of(Road(f), rc_road_sign_x)[0] = CValue(50);
    f.Of(Road(f), rc_road_sign_done)[0] = CValue(false);
    f.Of(Road(f), rc_road_sign_dead)[0] = CValue(false);
    f.Of(Obj(f, "obj_stats_controller"), rc_counter)[37] = CValue(true);
  });
  int signFrame = 0, eventFrame = 0;
  w.after = [&](const CScriptFrame&, int n) {
    if (signFrame == 0 && !StatsWorld_Calls(w, "scr_road_controller_start_road_event").empty()) signFrame = n;
    if (eventFrame == 0 && !StatsWorld_Calls(w, "scr_create_road_event").empty()) eventFrame = n;
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_road_controller_start_road_event"),
            (std::vector<std::string>{"scr_road_controller_start_road_event(-1)"}));
  EXPECT_EQ(eventFrame - signFrame + 1, 75);
  EXPECT_EQ(StatsWorld_Calls(w, "scr_create_road_event"), (std::vector<std::string>{"scr_create_road_event(4)"}));
}

TEST(RoadStepSigns, SkippedRoadEventsStartNothing) {
  StatsWorld w;
  w.frames = 4;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(3600));
    Set(f, rc_skip_road_events, CValue(true));
    Set(f, rc_road_signs, CValue(1));
    f.Of(Road(f), rc_road_sign)[0] = CValue("road_event");
    f.Of(Road(f), rc_road_sign_x)[0] = CValue(10);
    f.Of(Road(f), rc_road_sign_done)[0] = CValue(false);
    f.Of(Road(f), rc_road_sign_dead)[0] = CValue(false);
    road_kit::Make(f, "obj_event");
  });
  bool event = true, done = false;
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    event = road_kit::Exists(f, "obj_event");
    done = f.Of(Road(f), rc_road_sign_done).Get()[0].Bool();
  };
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_FALSE(event);
  EXPECT_TRUE(done);
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_road_controller_start_road_event").empty());
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_create_introspection").empty());
}

TEST(RoadStepChanges, TwoRoadTypeChangesAtOnePlaceApplyInIndexOrder) {
  StatsWorld w;
  w.frames = 4;
  Driving(w, [](const CScriptFrame& f) {
    Set(f, rc_road_t, CValue(3600));
    Set(f, rc_rt_changes, CValue(3));
    const char* types[] = {"city", "motorway", "rough"};
    const double at[] = {40, 40, 80};
    for (int i = 0; i < 3; ++i) {
      f.Of(Road(f), rc_rt_change)[i] = CValue(types[i]);
      f.Of(Road(f), rc_rt_change_pos)[i] = CValue(at[i]);
      f.Of(Road(f), rc_rt_change_done)[i] = CValue(false);
    }
    Set(f, rc_env_changes, CValue(1));
    f.Of(Road(f), rc_env_change_env)[0] = CValue("desert");
    f.Of(Road(f), rc_env_change_bg_id)[0] = CValue(3);
    f.Of(Road(f), rc_env_change_car_pos)[0] = CValue(10);
    f.Of(Road(f), rc_env_change_ignore)[0] = CValue(true);
    f.Of(Road(f), rc_env_change_done)[0] = CValue(false);
  });
  ASSERT_EQ(RoadWorld_Run(w), "");
  EXPECT_EQ(StatsWorld_Calls(w, "scr_road_type_change"),
            (std::vector<std::string>{"scr_road_type_change(city)", "scr_road_type_change(motorway)"}));
  EXPECT_TRUE(StatsWorld_Calls(w, "scr_env_change").empty());
}

TEST(RoadStepMotion, SpeedByModeAndTilt) {
  struct Case {
    const char* mode;
    bool hardStop;
    double speed, angle;
  } cases[] = {{"road", false, -10, 0}, {"destination", false, 0, 0}, {"side_stop", false, -3, 0},
               {"road", true, -10, -2.5}};
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 4;
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_mode, CValue(c.mode));
      Set(f, rc_road_t, CValue(100));
      Set(f, rc_road_time, CValue(7200));
      if (c.hardStop) {
        Set(f, rc_stopping, CValue(true));
        Set(f, rc_stopping_speed, CValue(4));
      }
    });
    double speed = 1, angle = 9, acc = 0, rpa = 0;
    w.before = [&](const CScriptFrame& f, int n) {
      // A glide at a side stop: the car moved 3 px along the place.
      if (n == 3 && std::string(c.mode) == "side_stop") Set(f, rc_dest_pos, CValue(3));
      if (n == 3 && std::string(c.mode) == "side_stop") Set(f, rc_old_dest_pos, CValue(0));
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 3) return;
      speed = Num(f, rc_road_part_speed);
      angle = Num(f, rc_car_angle);
      acc = Num(f, rc_acceleration);
      rpa = Num(f, rc_road_part_speed_acceleration);
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.mode;
    EXPECT_NEAR(speed, c.speed, 1e-9) << c.mode;
    if (c.hardStop) {
      EXPECT_EQ(angle, c.angle);
    }
    EXPECT_TRUE(acc * rpa <= 0) << c.mode;
  }
}

TEST(RoadStepRing, TilesWrapAndKeepPicturesBackward) {
  struct Case {
    const char* what;
    double speed, chance, extra;
    const char* seen;  // leftmost tile, extras of tiles 0 and 22, pictures of 0 and 22, x of 0 and 1
  } cases[] = {
      // Tile 0 lands exactly on -600: it wraps to the right end; an unknown
      // road type keeps its picture, and chance 100 copies even -1.
      {"lands on the span's end", -10, 100, -1, "1 -1 5 100 122 872 -536"},
      {"chance 0 keeps the old extra", -10, 0, 7, "1 5 5 100 122 872 -536"},
      // Tile 22 reaches 840: it becomes the leftmost with its own pictures.
      {"backward keeps pictures", 10, 100, -1, "22 5 5 100 122 -568 -504"},
  };
  for (const Case& c : cases) {
    StatsWorld w;
    w.frames = 3;
    Driving(w, [&](const CScriptFrame& f) {
      Set(f, rc_mode, CValue("destination"));
      Set(f, rc_road_parts, CValue(23));
      Set(f, rc_road_part_w, CValue(64));
      Set(f, rc_road_part_left, CValue(0));
      Set(f, rc_road_part_right, CValue(22));
      Set(f, rc_road_extra_sprite, CValue(c.extra));
      Set(f, rc_rp_extra_sprite_chance, CValue(c.chance));
      Set(f, rc_road_type, CValue("no such road"));
      const double start = c.speed < 0 ? -590 : 840 - 64 * 22 - 10;
      for (int k = 0; k < 23; ++k) {
        f.Of(Road(f), rc_road_part_x)[k] = CValue(start + 64 * k);
        f.Of(Road(f), rc_road_part_y_extra)[k] = CValue(0);
        f.Of(Road(f), rc_rp_sprite)[k] = CValue(100 + k);
        f.Of(Road(f), rc_rp_extra_sprite)[k] = CValue(5);
      }
    });
    std::string seen;
    // At a place the scenery follows the car's move along it: this frame, by c.speed.
    w.before = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      Set(f, rc_old_dest_pos, CValue(0));
      Set(f, rc_dest_pos, CValue(-c.speed));
    };
    w.after = [&](const CScriptFrame& f, int n) {
      if (n != 2) return;
      const CValue x = f.Of(Road(f), rc_road_part_x).Get(), extra = f.Of(Road(f), rc_rp_extra_sprite).Get();
      const CValue pic = f.Of(Road(f), rc_rp_sprite).Get();
      seen = StatsWorld_Number(Num(f, rc_road_part_left)) + " " + StatsWorld_Number(extra[0].Real()) + " " +
             StatsWorld_Number(extra[22].Real()) + " " + StatsWorld_Number(pic[0].Real()) + " " +
             StatsWorld_Number(pic[22].Real()) + " " + StatsWorld_Number(x[0].Real()) + " " +
             StatsWorld_Number(x[1].Real());
    };
    ASSERT_EQ(RoadWorld_Run(w), "") << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
  }
}

}  // namespace road_step_test
