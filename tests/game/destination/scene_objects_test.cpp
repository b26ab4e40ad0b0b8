// The destination's objects over the steps of a run: a dot appearing, being
// hovered and pressed (its label, its surfaces, the delay that selects the
// option), the car position trigger, the hospital visit's fades, the hot
// tub's gain, the festival's gate and the pedestrians. One run per object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/RValue.h"
#include "game/destination/SceneKit.h"
#include "tests/game/destination/dest_scene_world.h"

namespace scene_objects_test {

using namespace dest_scene_world;

inline CVariableBinding so_MX{"MX"};
inline CVariableBinding so_MY{"MY"};
inline CVariableBinding so_next_dest_options{"next_dest_options"};
inline CFunctionBinding sof_instance_destroy{"instance_destroy"};
inline CFunctionBinding sof_instance_number{"instance_number"};
inline CFunctionBinding sof_surface_exists{"surface_exists"};
inline CFunctionBinding sof_audio_is_playing{"audio_is_playing"};
inline CFunctionBinding sof_audio_emitter_create{"audio_emitter_create"};
inline CFunctionBinding sof_audio_play_sound_on{"audio_play_sound_on"};

DestSceneWorld* g_world = nullptr;

QXL_SCRIPT(scene_objects_element_format) {
  g_world->calls.push_back("format(" + T(f.Arg(0)) + ", " + T(f.Arg(1)) + ")");
}
QXL_SCRIPT(scene_objects_element_draw) { g_world->calls.push_back("draw(" + T(f.Arg(0)) + ", " + T(f.Arg(1)) + ")"); }

int Number(const CScriptFrame& f, const char* object) { return f.Call(sof_instance_number, {Obj(f, object)}).Int(); }
CValue First(const CScriptFrame& f, const char* object) {
  return f.Call(dsf_instance_find, {Obj(f, object), CValue(0)});
}
double Num(const CScriptFrame& f, const CValue& target, const CVariableBinding& b) {
  return f.Of(target, b).Get().Real();
}

void RunWorld(DestSceneWorld& w) {
  g_world = &w;
  const std::string error = DestSceneWorld_Run(w);
  g_world = nullptr;
  ASSERT_EQ(error, "") << w.console;
}

// One building of a plain shop at strip x 100 of 1,000, as slot 0.
void OneShop(const CScriptFrame& f) {
  const CValue road = Road(f);
  f.Of(Dest_List(f), dn_option_shop_type)[1] = CValue("none");
  QXL_WITH(w, f, road) {
    w.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("b_test"), CValue(100 - 46), CValue("city")});
  }
  f.Of(road, so_next_dest_options) = CValue(1);
  f.Of(road, dsv_next_dest_length) = CValue(1000);
  f.Of(road, dsv_car_pos) = CValue(0);
  f.Of(road, dsv_next_dest_shop)[0] = CValue(55);  // the shop the option's building made
}

TEST(SceneObjects, ADotAppearsIsHoveredAndPressed) {
  DestSceneWorld w;
  struct {
    CValue dot;
    bool click = false, gamepad = false;
    std::map<std::string, int> firstSeen;  // mode -> first step that left the dot in it
    std::vector<std::string> hover;        // "where=hovered" at the edges
    int pressedAt = 0, selectedAt = 0, second = 0, idle = 0;
    std::string surfacesAfter, labelPlain, labelGamepad, drawPlain, drawHovered, surf;
  } st;
  w.create = [&](const CScriptFrame& f) {
    dest_scene_world::Setup(f, w);
    w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(st.click); };
    w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(st.gamepad); };
    w.answers["quill"] = [](const CScriptFrame& g) {
      return StructOf(g, {CValue("starting_format"), CValue::Method(&qxl_Script_scene_objects_element_format, nullptr),
                          CValue("draw"), CValue::Method(&qxl_Script_scene_objects_element_draw, nullptr)});
    };
    OneShop(f);
    QXL_WITH(g, f, Road(f)) {
      st.dot = g.Call(&qxl_Script_scr_create_dest_dot, {CValue(100), CValue(200), CValue("shop"), CValue(0)});
    }
    // The pointer rests inside the label's box and clicks all through the appearance.
    Global(so_MX) = CValue(260);
    Global(so_MY) = CValue(150);
    st.click = true;
  };
  auto last = [&](const char* prefix) {
    for (size_t i = w.calls.size(); i-- > 0;) {
      if (w.calls[i].rfind(prefix, 0) == 0) return w.calls[i];
    }
    return std::string("none");
  };
  w.step = [&](const CScriptFrame& f, int n) {
    // The dots step before the probe: what the probe sees at step n is the dot after its step n.
    const bool alive = Number(f, "obj_dest_dot") > 0;
    if (st.second == 0) {
      if (alive) {
        const std::string mode = T(f.Of(st.dot, dsv_mode));
        if (!st.firstSeen.count(mode)) st.firstSeen[mode] = n;
        st.surf = T(f.Of(st.dot, dsv_surf));
      } else if (st.pressedAt == 0) {
        st.pressedAt = n;
        st.click = false;
        st.surfacesAfter = T(f.Call(sof_surface_exists, {CValue(std::stod(st.surf))})) + " delay " +
                           std::to_string(Number(f, "obj_dest_dot_delay")) + " " + T(f.Of(Road(f), dsv_dest_mode));
      }
      if (st.pressedAt != 0 && st.selectedAt == 0 && !Calls(w, "scr_show_shop").empty()) {
        st.selectedAt = n;
        st.second = n;
        QXL_WITH(g, f, Road(f)) {
          st.dot = g.Call(&qxl_Script_scr_create_dest_dot, {CValue(100), CValue(200), CValue("shop"), CValue(0)});
        }
      }
      return n > 300;
    }
    if (!alive || T(f.Of(st.dot, dsv_mode)) != "idle") return n > 300;
    if (st.idle == 0) st.idle = n;
    const double b = 12, h = 20;
    const double x1 = Num(f, st.dot, dsv_draw_x), y1 = Num(f, st.dot, dsv_draw_y);
    const double la = Num(f, st.dot, dsv_line_a_len), lb = Num(f, st.dot, dsv_line_b_len);
    const double x2 = x1 + la * std::cos(135 * M_PI / 180), y2 = y1 - la * std::sin(135 * M_PI / 180);
    const double x3 = x2 + 1, y3 = y2;
    const double x4 = x3 + lb * std::cos(M_PI), y4 = y3 - lb * std::sin(M_PI);
    const int k = n - st.idle;
    // Each pointer position is set here, used by the dot's next step and read at the next probe step.
    const double points[][2] = {
        {x4 - b, y4 - h - b}, {x3 - b, y4 - h - b}, {x4 - b, y4 - b}, {x3 - b - 0.5, y4 - b - 0.5}, {-50, -50}};
    const char* names[] = {"left_top", "right", "bottom", "inside"};
    if (k >= 1 && k <= 4) st.hover.push_back(std::string(names[k - 1]) + "=" + T(f.Of(st.dot, dsv_hovered)));
    if (k == 2) st.drawHovered = last("draw(");  // the frame after the step on the box's left and top edges
    if (k == 3) st.drawPlain = last("draw(");    // the frame after the step on its right edge
    if (k == 3) st.labelPlain = last("quill(");
    if (k <= 4) {
      Global(so_MX) = CValue(points[k][0]);
      Global(so_MY) = CValue(points[k][1]);
    }
    if (k == 5) {
      st.gamepad = true;
      f.Of(st.dot, dsv_gp_chosen) = CValue(true);  // as the input controller does after the Begin Step
    }
    if (k == 6) st.labelGamepad = last("quill(");
    return k >= 6 || n > 400;
  };
  RunWorld(w);
  // The sprite's 4 frames at 0.15 a step take 27 steps, then 12 and 12 steps of line; the click that
  // was held all along presses in the step the dot turns idle, never before.
  EXPECT_EQ(st.firstSeen["line_a"], 27);
  EXPECT_EQ(st.firstSeen["line_b"], 38);
  EXPECT_EQ(st.firstSeen.count("idle"), 0u);
  EXPECT_EQ(st.pressedAt, 49);  // the dots step before the probe: gone in the step it turned idle
  EXPECT_EQ(Calls(w, "scr_sfx_play"), (std::vector<std::string>{"scr_sfx_play(306, undefined, undefined)"}));
  // Pressed: the dots go with their surfaces, the car tweens, and the option opens 24 steps later.
  EXPECT_EQ(st.surfacesAfter, "0 delay 1 tweening");
  EXPECT_EQ(st.selectedAt - st.pressedAt, 24);
  EXPECT_EQ(st.hover, (std::vector<std::string>{"left_top=1", "right=0", "bottom=0", "inside=1"}));
  EXPECT_EQ(st.labelPlain, "quill([fa_left][fa_bottom][spr_sss_shop] [c_white_text]Enter)");
  EXPECT_EQ(st.labelGamepad,
            "quill([fa_left][fa_bottom][spr_sss_shop] [c_white_text]Enter [spr_gp_icon_face1_filled,0])");
  // Not hovered: fnt_debug 3 up from the second segment; hovered: fnt_interact_text 2 down.
  const auto y = [](const std::string& draw) { return std::stod(draw.substr(draw.find(", ") + 2)); };
  EXPECT_DOUBLE_EQ(y(st.drawHovered) - y(st.drawPlain), 5) << st.drawPlain << " " << st.drawHovered;
  // The text library takes fonts by name only (an index stops the run with its error).
  EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "format(fnt_debug, c_white)"), w.calls.end());
  EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "format(fnt_interact_text, c_white)"), w.calls.end());
}

TEST(SceneObjects, TheCarPositionTriggerFiresOnce) {
  DestSceneWorld w;
  std::vector<std::string> seen;
  w.create = [&](const CScriptFrame& f) {
    dest_scene_world::Setup(f, w);
    f.Call(qxl_Script_scr_create_destination_car_pos_trigger, {CValue(50), CValue("quest"), CValue(3)});
    Make(f, "obj_dest_tutorial");
    f.Of(Road(f), dsv_car_pos) = CValue(49);
  };
  w.step = [&](const CScriptFrame& f, int n) {
    const CValue road = Road(f);
    seen.push_back(std::to_string(Number(f, "obj_destination_car_pos_trigger")) +
                   std::to_string(Calls(w, "scr_create_quest_window").size()));
    if (n == 2) f.Of(road, dsv_car_pos) = CValue(50);  // reached, but a tutorial runs
    if (n == 3) f.Of(road, dsv_mode) = CValue("road");
    if (n == 4) f.Call(sof_instance_destroy, {Obj(f, "obj_tutorial")});
    if (n == 5) f.Of(road, dsv_mode) = CValue("destination");
    return n >= 7;
  };
  RunWorld(w);
  // Steps 2-5 reach the position with a tutorial or outside mode "destination"; the trigger's step 6 fires.
  EXPECT_EQ(seen, (std::vector<std::string>{"10", "10", "10", "10", "10", "01", "01"}));
  EXPECT_EQ(Calls(w, "scr_create_quest_window"),
            (std::vector<std::string>{"scr_create_quest_window(3, undefined, undefined, undefined)"}));
}

TEST(SceneObjects, TheHospitalVisitFadesTalksAndOffersRehab) {
  for (const bool playing : {true, false}) {
    DestSceneWorld w;
    std::vector<double> alpha;
    std::string modes, quests;
    CValue dialogue;
    int dialogueAt = 0, goneAt = 0;
    w.create = [&](const CScriptFrame& f) {
      dest_scene_world::Setup(f, w);
      f.Of(Obj(f, "obj_t_music"), dsv_playing) = CValue(playing);
      w.answers["scr_quest_got"] = [](const CScriptFrame& g) { return CValue(g.Arg(0).Int() == 11); };
      w.answers["scr_create_dialogue"] = [](const CScriptFrame& g) { return Make(g, "obj_t_temp"); };
      const CValue cal = Obj(f, "obj_t_calendar");
      f.Of(cal, dsv_quest_id)[0] = CValue(4);
      f.Of(cal, dsv_quest_id)[1] = CValue(11);  // rehab_first
      f.Of(cal, dsv_quests) = CValue(2);
      Make(f, "obj_hospital_visit");
    };
    w.step = [&](const CScriptFrame& f, int n) {
      if (Number(f, "obj_hospital_visit") == 0) {
        goneAt = n;
        return true;
      }
      const CValue v = First(f, "obj_hospital_visit");
      alpha.push_back(Num(f, v, dsv_bg_alpha));
      if (dialogueAt == 0 && !Calls(w, "scr_create_dialogue").empty()) {
        dialogueAt = n;
        dialogue = f.Of(v, dsv_dialogue).Get();
      }
      if (dialogueAt != 0 && n == dialogueAt + 10) f.Call(sof_instance_destroy, {dialogue});  // the window closes
      return n > 300;
    };
    RunWorld(w);
    // 40 steps in (alpha 1 on the 40th, when the dialogue opens), 40 steps out after the window closes.
    ASSERT_GE(alpha.size(), 41u);
    EXPECT_DOUBLE_EQ(alpha[0], 1.0 / 40);
    EXPECT_DOUBLE_EQ(alpha[39], 1);
    EXPECT_EQ(dialogueAt, 40);
    EXPECT_EQ(Calls(w, "scr_create_dialogue"), (std::vector<std::string>{"scr_create_dialogue(rehab_doctor, -4)"}));
    EXPECT_EQ(goneAt - (dialogueAt + 10), 40);
    EXPECT_DOUBLE_EQ(alpha.back(), 1 - 39.0 / 40);
    EXPECT_EQ(Calls(w, "scr_music_pause").size(), playing ? 1u : 0u);
    EXPECT_EQ(Calls(w, "scr_music_resume").size(), playing ? 1u : 0u);
    EXPECT_EQ(Calls(w, "scr_quest_remove"), (std::vector<std::string>{"scr_quest_remove(1)"}));
    EXPECT_EQ(Calls(w, "scr_create_quest_window"), (std::vector<std::string>{"scr_create_quest_window(12)"}));
    EXPECT_EQ(Calls(w, "scr_sound_ambience_change_back_to_outside").size(), 1u);
  }
}

TEST(SceneObjects, WithoutItsDialogueTheVisitGoesStraightToItsFadeOut) {
  DestSceneWorld w;
  int goneAt = 0;
  w.create = [&](const CScriptFrame& f) {
    dest_scene_world::Setup(f, w);
    w.answers["scr_dialogue_get_id"] = [](const CScriptFrame&) { return CValue(-1); };
    Make(f, "obj_hospital_visit");
  };
  w.step = [&](const CScriptFrame& f, int n) {
    if (Number(f, "obj_hospital_visit") == 0) goneAt = n;
    return goneAt != 0 || n > 200;
  };
  RunWorld(w);
  EXPECT_EQ(goneAt, 79);  // 40 steps in, the fade-out starting in the 40th, 40 steps out
  EXPECT_TRUE(Calls(w, "scr_create_dialogue").empty());
  EXPECT_TRUE(Calls(w, "scr_create_quest_window").empty());  // no rehab_first in the log
}

// The hot tub's loop as the audio engine sees it: plays answer 777, gains
// and stops are written down, and the loop plays until it is stopped.
struct TubAudio {
  std::vector<std::string> log;
  bool playing = false;
};
TubAudio* g_tub = nullptr;
std::string Arg(const RValue& v) { return T(CValue(v)); }
void TubPlay(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_tub->log.push_back("play " + (argc > 1 ? Arg(args[1]) : std::string()) + " " + (argc > 2 ? Arg(args[2]) : ""));
  g_tub->playing = true;
  RValue_Free(result);
  RValue_InitReal(result, 777);
}
void TubGain(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc >= 2) g_tub->log.push_back("gain " + Arg(args[1]));
  RValue_Free(result);
  RValue_InitUndefined(result);
}
void TubIsPlaying(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  RValue_InitReal(result, g_tub->playing ? 1 : 0);
}
void TubStop(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_tub->log.push_back("stop " + (argc > 0 ? Arg(args[0]) : std::string()));
  g_tub->playing = false;
  RValue_Free(result);
  RValue_InitUndefined(result);
}

TEST(SceneObjects, TheHotTubSwellsNearItsPerson) {
  DestSceneWorld w;
  TubAudio audio;
  g_tub = &audio;
  const char* names[] = {"audio_play_sound_on", "audio_sound_gain", "audio_is_playing", "audio_stop_sound"};
  NativeFunction fakes[] = {&TubPlay, &TubGain, &TubIsPlaying, &TubStop};
  NativeFunction originals[4] = {};
  auto swap = [&]() {  // once the run has registered the built-ins
    for (int i = 0; i < 4; ++i) {
      const int32_t index = BuiltinFunction_IndexOf(names[i]);
      originals[i] = index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr;
      BuiltinFunction_Replace(names[i], fakes[i]);
    }
  };
  std::vector<std::string> gains;
  std::string noPerson, stopped;
  const double positions[] = {1100, 1150, 1200, 1250, 900, 1000};
  w.create = [&](const CScriptFrame& f) {
    dest_scene_world::Setup(f, w);
    swap();
    f.Of(Obj(f, "obj_t_sound"), dsv_sfx_emitter) = CValue(3);
    f.Of(Obj(f, "obj_t_music"), dsv_playing) = CValue(true);
    const CValue tub = Make(f, "obj_party_hot_tub");
    noPerson = T(f.Of(tub, dsv_hot_tub_index)) + " " + T(f.Of(tub, dsv_hot_tub_dest_pos));
    f.Call(sof_instance_destroy, {tub});
    QXL_WITH(g, f, Road(f)) {
      g.Call(&qxl_Script_scr_dest_add_person,
             {CValue(0), CValue(5), CValue(1000), CValue("forest"), CValue(-1), CValue(true)});
    }
    f.Of(Road(f), so_next_dest_options) = CValue(1);
    Make(f, "obj_party_hot_tub");
  };
  w.step = [&](const CScriptFrame& f, int n) {
    const CValue tub = First(f, "obj_party_hot_tub");
    if (n >= 2 && n <= 7) gains.push_back(T(f.Of(tub, dsv_music_gain)));
    if (n <= 6) f.Of(Road(f), dsv_dest_pos) = CValue(positions[n - 1]);
    if (n == 7) {
      f.Call(sof_instance_destroy, {tub});
      stopped = audio.log.back();
    }
    return n >= 7;
  };
  RunWorld(w);
  for (int i = 0; i < 4; ++i) {
    if (originals[i] != nullptr) BuiltinFunction_Replace(names[i], originals[i]);
  }
  g_tub = nullptr;
  EXPECT_EQ(noPerson, "-1 0");
  EXPECT_EQ(audio.log[0], "play 136 1");
  EXPECT_EQ(audio.log[1], "gain 0");  // the loop starts silent
  // The person stands at 1,000: d = 100, 150, 200, 250, 100, 0.
  EXPECT_EQ(gains, (std::vector<std::string>{"1", "0.5", "0", "0", "1", "1"}));
  EXPECT_EQ(stopped, "stop 777");
  EXPECT_EQ(Calls(w, "scr_music_pause").size(), 2u);
  EXPECT_TRUE(Calls(w, "scr_music_resume").empty());
}

TEST(SceneObjects, TheFestivalGateOpensOnceWithTheTicket) {
  DestSceneWorld w;
  std::string props, closed, opened, again, restored;
  w.create = [&](const CScriptFrame& f) {
    dest_scene_world::Setup(f, w);
    const CValue road = Road(f);
    f.Of(road, dsv_dest_pos) = CValue(40);
    QXL_WITH(g, f, road) {
      g.Call(&qxl_Script_scr_dest_add_building, {CValue(0), CValue("festival_info"), CValue(428), CValue("city")});
    }
    f.Of(road, so_next_dest_options) = CValue(1);
    f.Of(road, dsv_next_dest_length) = CValue(1000);
    const CValue festival = Make(f, "obj_festival_controller");
    for (int32_t i = 0; i < Number(f, "obj_t_temp"); ++i) {
      const CValue o = f.Call(dsf_instance_find, {Obj(f, "obj_t_temp"), CValue(i)});
      props += T(f.Of(o, dsv_sprite)) + "@" + T(f.Of(o, dsv_draw_x)) + "/" + T(f.Of(o, dsv_draw_y_extra)) + " ";
    }
    closed = T(f.Of(road, dsv_car_pos_max)) + " " + T(f.Of(festival, dsv_ticket_gate_x));
  };
  w.step = [&](const CScriptFrame& f, int n) {
    const CValue road = Road(f);
    const CValue festival = First(f, "obj_festival_controller");
    if (n == 1) f.Of(festival, dsv_ticket_use) = CValue(true);
    if (n == 2) {
      opened = T(f.Of(road, dsv_car_pos_max)) + " " + T(f.Of(road, dsv_next_dest_option_sprite)[0]) + " " +
               T(f.Of(festival, dsv_ticket_used)) + " " + std::to_string(Calls(w, "scr_hh_enable_talk").size());
      f.Of(road, dsv_car_pos_max) = CValue(60);
      f.Of(festival, dsv_ticket_use) = CValue(true);
    }
    if (n == 3) {
      again = T(f.Of(road, dsv_car_pos_max)) + " " + std::to_string(Calls(w, "scr_hh_enable_talk").size());
      f.Call(sof_instance_destroy, {festival});
      restored = T(f.Of(road, dsv_car_pos_max));
    }
    return n >= 3;
  };
  RunWorld(w);
  // base = 240 - 40 = 200: the props at base + 1245, 1080, 1626 ... 3612, some raised.
  EXPECT_EQ(props,
            "1499@1445/0 1499@1280/0 1500@1826/-26 1501@2099/-30 1502@2660/-20 1501@2767/-30 1503@3214/-20 "
            "1500@3619/-22 1503@3812/-20 ");
  EXPECT_EQ(closed, "50 500");  // the desk's option x 428 + 72, as a percentage of 1,000
  EXPECT_EQ(opened, "100 1507 1 11");
  EXPECT_EQ(again, "60 11");
  EXPECT_EQ(restored, "100");
  EXPECT_EQ(Calls(w, "scr_hh_enable_talk").front(), "scr_hh_enable_talk(hh_suit_festival)");
  EXPECT_EQ(Calls(w, "scr_hh_enable_talk").back(), "scr_hh_enable_talk(hh_idiot_festival)");
}

void AudioQuiet(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  RValue_InitReal(result, 2);
}

TEST(SceneObjects, PedestriansSpawnOffScreenWalkAndLeave) {
  DestSceneWorld w;
  const char* names[] = {"audio_play_sound_on", "audio_sound_length", "audio_sound_set_track_position",
                         "audio_pause_sound"};
  NativeFunction originals[4] = {};
  std::string lists, spawns, walker, drunk, kills;
  std::vector<double> walkerX;
  std::vector<std::string> drunkLooks;
  CValue walkerInst, drunkInst;
  w.create = [&](const CScriptFrame& f) {
    dest_scene_world::Setup(f, w);
    w.answers["scr_is_night"] = [](const CScriptFrame&) { return CValue(false); };
    w.answers["scr_create_pedestrian"] = [](const CScriptFrame&) { return CValue(); };
    for (int i = 0; i < 4; ++i) {  // the ambience loop answers without the audio engine
      const int32_t index = BuiltinFunction_IndexOf(names[i]);
      originals[i] = index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr;
      BuiltinFunction_Replace(names[i], &AudioQuiet);
    }
    f.Of(Obj(f, "obj_t_sound"), dsv_ambience_emitter) = CValue(3);
    const CValue road = Road(f);
    f.Of(road, dsv_next_dest_length) = CValue(3000);
    f.Of(road, dsv_dest_pos) = CValue(1000);
    const CValue c = Make(f, "obj_pedestrian_controller");
    auto count = [&](const CVariableBinding& list, int32_t entries, int32_t kind) {
      int n = 0;
      for (int32_t i = 0; i < entries; ++i) n += f.Of(c, list)[i].Get().Int() == kind;
      return n;
    };
    const int32_t day = f.Of(c, dsv_day_list_entries).Get().Int(), night = f.Of(c, dsv_night_list_entries).Get().Int();
    std::string absent;
    for (int32_t k = 0; k < 19; ++k) {
      if (count(dsv_night_list, night, k) == 0) absent += T(f.Of(c, dsv_p_name)[k]) + " ";
    }
    lists = std::to_string(day) + " " + std::to_string(night) + " suits " +
            std::to_string(count(dsv_day_list, day, 0)) + "," + std::to_string(count(dsv_day_list, day, 1)) +
            " trash_posh " + std::to_string(count(dsv_night_list, night, 2)) + " | " + absent + "| caps " +
            T(f.Of(c, dsv_max_pedestrians)) + " " + T(f.Of(c, dsv_max_pedestrians_night)) + " " +
            T(f.Of(c, dsv_p_types)) + " looks " + T(f.Of(c, dsv_p_sprite)[0].Get().Length()) + " " +
            T(f.Of(c, dsv_p_sprite)[18][0]);
    f.Of(c, dsv_spawn_pedestrians) = CValue(true);
    // A walker of frame time 8 and speed 1, facing right; the drunk man on his first walk.
    walkerInst = Make(f, "obj_pedestrian", 0);
    for (const auto& [inst, sprite, speed, time, isDrunk] :
         {std::tuple{walkerInst, 1760, 1, 8, false}, std::tuple{CValue(), 1785, 1, 1, true}}) {
      const CValue p = inst.IsUndefined() ? Make(f, "obj_pedestrian", 0) : inst;
      if (isDrunk) drunkInst = p;
      f.Of(p, dsv_sprite) = CValue(sprite);
      f.Of(p, dsv_ii) = CValue(0);
      f.Of(p, dsv_iis) = CValue(isDrunk ? 2 : 6);
      f.Of(p, dsv_walk_speed) = CValue(speed);
      f.Of(p, dsv_ii_time) = CValue(time);
      f.Of(p, dsv_drunk_man) = CValue(isDrunk);
      stats_kit::SetBuiltin(f, p, "image_xscale", CValue(1));
    }
  };
  w.step = [&](const CScriptFrame& f, int n) {
    if (n <= 17) walkerX.push_back(Num(f, walkerInst, dsv_draw_x));
    if (n <= 19) drunkLooks.push_back(T(f.Of(drunkInst, dsv_sprite)) + "/" + T(f.Of(drunkInst, dsv_walk_speed)));
    if (n == 18) {
      // The strip's ends on screen are -1,000 and 2,000: at the left end and 480 past the right one
      // a pedestrian goes, one pixel inside it stays.
      const double xs[] = {-1000, -999, 2479, 2480};
      for (double x : xs) {
        const CValue p = Make(f, "obj_pedestrian", x);
        f.Of(p, dsv_ii_time) = CValue(1000);
        f.Of(p, dsv_iis) = CValue(6);
        f.Of(p, dsv_walk_speed) = CValue(0);
        f.Of(p, dsv_ii) = CValue(0);
      }
    }
    if (n == 19) {
      std::string left;
      for (int32_t i = 0; i < Number(f, "obj_pedestrian"); ++i) {
        left += T(f.Of(f.Call(dsf_instance_find, {Obj(f, "obj_pedestrian"), CValue(i)}), dsv_draw_x)) + " ";
      }
      kills = left;
    }
    return n >= 200;
  };
  RunWorld(w);
  for (int i = 0; i < 4; ++i) {
    if (originals[i] != nullptr) BuiltinFunction_Replace(names[i], originals[i]);
  }
  EXPECT_EQ(lists,
            "57 25 suits 12,12 trash_posh 7 | runner jacket_dude jacket_girl soccer_mom twin | caps 100 40 19 looks 10 "
            "1803");
  // One pixel every 8 steps.
  ASSERT_EQ(walkerX.size(), 17u);
  EXPECT_EQ(walkerX[6], 0);
  EXPECT_EQ(walkerX[7], 1);
  EXPECT_EQ(walkerX[15], 2);
  // Walk 1 (2 frames as set here) at speed 1, pause 1 (3 frames) at 0, walk 2 (6) at 1, pause 2 (6) at 0, then
  // walk 1 again (now its sprite's 6 frames); a frame a step, each later look for its sprite's frame count.
  std::vector<std::string> cycle = {"1785/1"};
  for (const auto& [look, frames] : {std::pair{"1804/0", 3}, {"1805/1", 6}, {"1806/0", 6}, {"1785/1", 3}}) {
    for (int i = 0; i < frames; ++i) cycle.push_back(look);
  }
  EXPECT_EQ(drunkLooks, cycle);
  EXPECT_EQ(kills.find("-1000 "), std::string::npos) << kills;
  EXPECT_EQ(kills.find("2480 "), std::string::npos) << kills;
  EXPECT_NE(kills.find("-999 "), std::string::npos) << kills;
  EXPECT_NE(kills.find("2479 "), std::string::npos) << kills;
  // Every 20 steps a spawn, never inside -100 < x <= 580 of the screen.
  const std::vector<std::string> made = Calls(w, "scr_create_pedestrian");
  EXPECT_EQ(made.size(), 10u);
  for (const std::string& c : made) {
    const double x = std::stod(c.substr(c.find('(') + 1));
    EXPECT_TRUE(x <= -100 || x > 580) << c;
    EXPECT_TRUE(x >= -1000 && x <= 2000) << c;
  }
}

}  // namespace scene_objects_test
