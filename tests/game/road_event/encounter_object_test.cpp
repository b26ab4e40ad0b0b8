// The encounter object and its vocabulary in one world
// (tests/game/road_event/scene172/encounter.toml): the enemy table read
// with its odd lines, the road types, the road-event object's defaults and
// turn timer, the threat keys' sprites and texts, the sounds' overlap, the
// row's layout, the death pieces and the row effects' timers. The probe
// checks at its Create event and in its Steps; the shipped enemy table is
// checked as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/road_event/RoadEventNames.h"
#include "game/road_event/RoadEventScripts.h"
#include "tests/game/ScenarioHarness.h"

namespace encounter_object_test {

RE_VAR(re172_trait);
RE_VAR(re172_ailment);
RE_FN(font_exists);
RE_FN(audio_get_name);

// What the stand-ins heard, one line a call.
std::vector<std::string>& Heard() {
  // The log is a function static handed out by reference, so Heard().clear() empties it for every
  // user. Checks clear it before the call they measure; otherwise lines from earlier calls would
  // join the comparison.
  static std::vector<std::string> heard;
  return heard;
}
// One entry for each early Step of the probe: the hit effect's scale, or -1 when no hit effect is
// left. The Step event fills it and the test body reads it after the scenario has run.
std::vector<double>& HitScales() {
  static std::vector<double> scales;
  return scales;
}
// The number of the last probe Step at whose end the attack effect still existed; it stays 0 if
// the effect was never seen.
int g_attackLife = 0;
int g_frame = 0;

// Undefined becomes "u", text stays as it is, and the rest goes through a default stream, which
// keeps six significant digits and drops trailing zeros: 114.5 gives "114.5" and 3 gives "3".
// Expected lines must be built with the same formatting.
std::string Arg(const CValue& v) {
  if (v.IsUndefined()) return "u";
  if (v.Text() != nullptr) return Game_TextOf(v);
  std::ostringstream out;
  out << v.Real();
  return out.str();
}
QXL_SCRIPT(re172_sfx) { Heard().push_back("sfx " + Arg(f.Arg(0)) + " " + Arg(f.Arg(1)) + " " + Arg(f.Arg(2))); }
// Logs the first four arguments and hands back a new struct on each call, so two pieces never
// share one result.
QXL_SCRIPT(re172_gui_effect) {
  Heard().push_back("piece " + Arg(f.Arg(0)) + " " + Arg(f.Arg(1)) + " " + Arg(f.Arg(2)) + " " + Arg(f.Arg(3)));
  f.Return(CValue::NewStruct());
}
// Fixed answers, bound to many scripts at once. Where a name, description or id is asked for, the
// caller gets false instead of a text or number.
QXL_SCRIPT(re172_no) { f.Return(CValue(false)); }
QXL_SCRIPT(re172_yes) { f.Return(CValue(true)); }
// Items by name: rope 1, crowbar 2, gum 3, flash_light 4; the car holds rope, gum and the light.
QXL_SCRIPT(re172_item_id) {
  // An unknown name gives -1, which re172_item_got then answers with false.
  const std::string name = Game_TextOf(f.Arg(0));
  f.Return(CValue(name == "rope" ? 1 : name == "crowbar" ? 2 : name == "gum" ? 3 : name == "flash_light" ? 4 : -1));
}
// Id 2, the crowbar, is left out on purpose of the three ids held: CheckPhases needs one clear
// item that the car lacks.
QXL_SCRIPT(re172_item_got) { f.Return(CValue(f.Arg(0).Real() == 1 || f.Arg(0).Real() == 3 || f.Arg(0).Real() == 4)); }
QXL_SCRIPT(re172_trait) { f.Return(CValue(Game_TextOf(f.Arg(0)) == Game_TextOf(Global(re_re172_trait)))); }
QXL_SCRIPT(re172_ailment) { f.Return(CValue(Game_TextOf(f.Arg(0)) == Game_TextOf(Global(re_re172_ailment)))); }

// Looks a variable up by its name at run time, so it also reads built-in ones such as x, y and
// depth without a declared binding.
CValue Of(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(refn_variable_instance_get, {target, CValue(name)});
}
// Sprites are compared by name because an index depends on the order of the assets.
std::string SpriteName(const CScriptFrame& f, const CValue& sprite) {
  return Game_TextOf(f.Call(refn_sprite_get_name, {sprite}));
}

// Reads the list through its object index and creates no instance, so the list object must already
// stand in the world, with its table read, before the probe's Create event runs.
void CheckTable(const CScriptFrame& f) {
  const CValue list = Game_ObjectIndex(f, "obj_road_event_list");
  // The lone "}" after record 1 counts nothing: three records.
  EXPECT_EQ(f.Of(list, re_enemies).Real(), 3);
  EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy)[0]), "quiet_lane");
  EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy_name)[0]), "noname0");  // a dev name sets only the dev name
  // The leading space belongs to the expected text: the name is kept untrimmed.
  EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy_name)[1]), " Gravel Rush Hour");
  EXPECT_EQ(f.Of(list, re_enemy_tags)[1].Real(), 2);
  EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy_tag)[1][0]), "day");
  EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy_tag)[1][1]), "road:rough");
  // A record whose one tag is "none" has a tag count of 1, not 0, so a loop over the tags still
  // runs once for it.
  EXPECT_EQ(f.Of(list, re_enemy_tags)[0].Real(), 1);
  EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy_tag)[0][0]), "none");
  // The order matters as well as the count: CheckPhases later expects the item list to follow
  // rope, crowbar, gum.
  EXPECT_EQ(f.Of(list, re_enemy_clear_items)[1].Real(), 3);
  const char* items[] = {"rope", "crowbar", "gum"};
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy_clear_item)[1][k]), items[k]);
  EXPECT_EQ(f.Of(list, re_enemy_speed)[1].Real(), -1);
  EXPECT_EQ(f.Of(list, re_enemy_speed)[2].Real(), 2);
  EXPECT_EQ(f.Of(list, re_enemy_sprite)[1].Real(), -1);
  EXPECT_EQ(SpriteName(f, f.Of(list, re_enemy_sprite)[2]), "spr_re172_known");
  EXPECT_EQ(f.Of(list, re_enemy_level)[1].Real(), 1);  // "three" is no number: the default stays
  EXPECT_EQ(f.Of(list, re_enemy_rarity)[1].Real(), 2);
  EXPECT_TRUE(f.Of(list, re_enemy_stop)[2].Bool());
  EXPECT_EQ(Game_TextOf(f.Of(list, re_enemy_sprite_type)[2]), "normal");
  EXPECT_EQ(f.Of(list, re_ec_count)[0].Real(), 3);
  // The other four slots must exist and hold 0, so the five counts add up to the three records.
  for (int32_t c = 1; c < 5; ++c) EXPECT_EQ(f.Of(list, re_ec_count)[c].Real(), 0);
  EXPECT_EQ(f.Of(list, re_last_road_event_id).Real(), -1);
  for (const auto& [type, id] : std::vector<std::pair<const char*, double>>{
           {"country", 0}, {"rough", 2}, {"city", 3}, {"other", -1}, {"Country", -1}}) {
    // The lookup is exact: "Country" with a capital gives -1, just as the unknown "other" does.
    EXPECT_EQ(f.Call(qxl_Script_scr_road_type_get_id, {CValue(type)}).Real(), id) << type;
  }
}

void CheckObject(const CScriptFrame& f) {
  struct Case {
    const char* trait;
    const char* ailment;
    bool racing;
    double timeMax;
    bool timed;
  };
  // The limit doubles from 3600000 to 7200000 for bad_driver, and either ailment turns the timer
  // on with 780. The last row sets everything and expects 1800, not 780 doubled to 1560, so it
  // can't be worked out from the rows above it.
  const Case cases[] = {{"", "", false, 3600000, false},
                        {"bad_driver", "", false, 7200000, false},
                        {"", "drunk", false, 780, true},
                        {"", "high", false, 780, true},
                        {"bad_driver", "drunk", true, 1800, true}};
  const CValue object = Game_ObjectIndex(f, "obj_road_event");
  for (const Case& c : cases) {
    // The three globals must be set before the instance is made: its Create event runs inside
    // instance_create_depth, and the values are read straight afterwards.
    Global(re_re172_trait) = CValue(c.trait);
    Global(re_re172_ailment) = CValue(c.ailment);
    Global(re_RACING) = CValue(c.racing);
    const CValue event = f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), object});
    EXPECT_EQ(Of(f, event, "time_max").Real(), c.timeMax) << c.trait << c.ailment;
    EXPECT_EQ(Of(f, event, "do_timer").Bool(), c.timed) << c.trait << c.ailment;
    EXPECT_EQ(Of(f, event, "draw_time").Real(), c.timeMax);
    // Held to a range, 8 to 28 with both ends allowed, because its exact value isn't fixed here.
    const double tick = Of(f, event, "css_tick").Real();
    EXPECT_TRUE(tick >= 8 && tick <= 28) << tick;
    // Destroyed before the next case, so the road events of this loop never stand side by side.
    f.Call(refn_instance_destroy, {event});
  }
  // The trait keeps bad_driver from the last case. That does no harm to the layout checks below,
  // since none of them reads the time limit.
  Global(re_RACING) = CValue(false);
  Global(re_re172_ailment) = CValue("");
  const CValue event = f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), object});
  // The instance was made at 0, 0 with depth -1, so these values show that the object places
  // itself. CheckRow builds its expected positions on 71, 206 and -5.
  EXPECT_EQ(Of(f, event, "x").Real(), 71);
  EXPECT_EQ(Of(f, event, "y").Real(), 206);
  EXPECT_EQ(Of(f, event, "depth").Real(), -5);
  EXPECT_EQ(Of(f, event, "timer_x").Real(), 2);
  EXPECT_EQ(Of(f, event, "phase_text_y").Real(), 261);
  // Both offsets start equal to their "_out" partners, 29 and 12, so a new road event begins with
  // its row slid out.
  EXPECT_EQ(Of(f, event, "threat_bg_extra_y").Real(), 29);
  EXPECT_EQ(Of(f, event, "threat_bg_extra_y_out").Real(), 29);
  EXPECT_EQ(Of(f, event, "threat_status_extra_y").Real(), 12);
  EXPECT_EQ(Of(f, event, "threat_status_extra_y_out").Real(), 12);
  EXPECT_EQ(Of(f, event, "threat_spr_h").Real(), 15);
  EXPECT_EQ(Of(f, event, "sae_iis").Real(), 8);
  EXPECT_EQ(Of(f, event, "info_button_w").Real(), 16);
  EXPECT_EQ(Game_TextOf(Of(f, event, "mode")), "event_start_wait");
  // The three attack_dest arrays run in parallel: slot 2 is durability, and its target point is
  // 440, 217.
  EXPECT_EQ(Game_TextOf(Of(f, event, "attack_dest")[2]), "durability");
  EXPECT_EQ(Of(f, event, "attack_dest_x")[2].Real(), 440);
  EXPECT_EQ(Of(f, event, "attack_dest_y")[2].Real(), 217);
  EXPECT_TRUE(f.Call(refn_font_exists, {Of(f, event, "phase_font")}).Bool());
  f.Call(refn_instance_destroy, {event});
}

void CheckLetters(const CScriptFrame& f) {
  struct Group {
    std::vector<const char*> keys;
    // Sprite names are stored without their shared "spr_threat_" start, which the loop adds:
    // "fade_gas" stands for spr_threat_fade_gas. The last field, name, is the full text and gets
    // nothing added.
    const char *icon, *status, *fade, *solution, *name;
  };
  // Two groups break the pattern: the fade of "none" is spr_threat_none_fade, with the words the
  // other way round, and "all" uses the single sprite spr_threat_all for all four lookups.
  const Group groups[] = {
      {{"E", "e", "energy"}, "icon_energy", "status_energy", "fade_energy", "solution_energy", "Energy"},
      {{"G", "g", "gas"}, "icon_gas", "status_gas", "fade_gas", "solution_gas", "Gas"},
      {{"M", "m", "money"}, "icon_money", "status_money", "fade_money", "solution_money", "Money"},
      {{"D", "d", "durability", "car_health", "carhealth"},
       "icon_durability",
       "status_durability",
       "fade_durability",
       "solution_durability",
       "Car Health"},
      {{"X", "x", "none"}, "none", "none", "none_fade", "none", "Nothing"},
      {{"A", "a", "all"}, "all", "all", "all", "all", "Everything"},
  };
  // Takes any of the icon scripts as a function pointer, calls it with the key and turns the
  // returned index into a sprite name.
  auto look = [&](RValue* (*script)(CInstance*, CInstance*, RValue*, int32_t, RValue**), const CValue& key) {
    return SpriteName(f, f.Call(script, {key}));
  };
  for (const Group& g : groups) {
    for (const char* key : g.keys) {
      const CValue k(key);
      EXPECT_EQ(look(qxl_Script_scr_threat_get_icon, k), std::string("spr_threat_") + g.icon) << key;
      EXPECT_EQ(look(qxl_Script_scr_threat_get_icon_status, k), std::string("spr_threat_") + g.status) << key;
      EXPECT_EQ(look(qxl_Script_scr_threat_get_fade_icon, k), std::string("spr_threat_") + g.fade) << key;
      EXPECT_EQ(look(qxl_Script_scr_threat_get_solution_icon, k), std::string("spr_threat_") + g.solution) << key;
      EXPECT_EQ(Game_TextOf(f.Call(qxl_Script_scr_threat_get_name, {k})), g.name) << key;
      // Only checked for being there, so the wording of a description can change without breaking
      // this test.
      EXPECT_FALSE(Game_TextOf(f.Call(qxl_Script_scr_threat_get_desc, {k})).empty()) << key;
    }
  }
  // Not keys: the energy row, the energy threat icon as solution, "error" unlooked.
  for (const CValue& k :
       {CValue("R"), CValue(0), CValue(""), CValue(" E"), CValue("Energy"), CValue("random"), CValue()}) {
    // The list holds a wrong case ("Energy"), a leading space (" E"), a number and undefined: keys
    // match exactly and are neither trimmed nor folded to lower case.
    EXPECT_EQ(look(qxl_Script_scr_threat_get_icon, k), "spr_threat_icon_energy");
    EXPECT_EQ(look(qxl_Script_scr_threat_get_icon_status, k), "spr_threat_status_energy");
    EXPECT_EQ(look(qxl_Script_scr_threat_get_fade_icon, k), "spr_threat_fade_energy");
    EXPECT_EQ(look(qxl_Script_scr_threat_get_solution_icon, k), "spr_threat_icon_energy");
    EXPECT_EQ(Game_TextOf(f.Call(qxl_Script_scr_threat_get_name, {k})), "error");
    EXPECT_EQ(Game_TextOf(f.Call(qxl_Script_scr_threat_get_desc, {k})), "error");
  }
}

void CheckSounds(const CScriptFrame& f) {
  Heard().clear();
  using Script = RValue* (*)(CInstance*, CInstance*, RValue*, int32_t, RValue**);
  // Each expected text is the sound's name, then the second and third arguments as Arg writes
  // them. The final "1" or "u" tells the sounds that pass an overlap value from those that leave
  // it undefined.
  const std::pair<Script, const char*> cases[] = {
      {qxl_Script_scr_re_sound_hit_energy, "sfx_re_hit_e_1 0 u"},
      {qxl_Script_scr_re_sound_hit_gas, "sfx_re_hit_g_1 0 u"},
      {qxl_Script_scr_re_sound_hit_money, "sfx_re_hit_m_1 0 u"},
      {qxl_Script_scr_re_sound_hit_durability, "sfx_re_hit_d_1 0 u"},
      {qxl_Script_scr_re_sound_threat_disappear, "sfx_re_t_disappear_1 0 1"},
      {qxl_Script_scr_re_sound_threat_perfect, "sfx_re_t_perfect_1 0 1"},
      {qxl_Script_scr_re_sound_threat_warning, "sfx_re_t_warning_1 0 u"},
      {qxl_Script_scr_re_sound_threat_attack, "sfx_re_t_attack_1 0 1"},
  };
  for (const auto& [script, expected] : cases) {
    Heard().clear();
    f.Call(script);
    // Must be an ASSERT, since the next lines read entry 0. A wrong count leaves CheckSounds at
    // once, but the probe's later checks still run.
    ASSERT_EQ(Heard().size(), 1u);
    // The sound comes as its index: name it for the comparison.
    std::istringstream words(Heard()[0].substr(4));
    // The first four characters, "sfx ", are already cut off, so a line such as "sfx 12 0 1" is
    // read here as index 12, loop "0" and overlap "1".
    double index = 0;
    std::string loop, overlap;
    words >> index >> loop >> overlap;
    const std::string name = Game_TextOf(f.Call(refn_audio_get_name, {CValue(index)}));
    EXPECT_EQ(name + " " + loop + " " + overlap, expected);
  }
}

// Self is the road event here.
void CheckRow(const CScriptFrame& f, const CValue& event) {
  QXL_WITH(w, f, event) {
    // Pitch 15 (gap 2, slot 13), offset 60, no dashboard: the panel stands at 0.
    const std::vector<std::vector<double>> rows = {{59.5}, {60, 75}, {44.5, 59.5, 74.5}, {45, 60, 75, 90}};
    for (const auto& row : rows) {
      // Only the count is set; the x script works the layout out from it. Two more threats move
      // the left end by one pitch of 15: 59.5 to 44.5 for odd rows, 60 to 45 for even ones.
      w.Self(re_threat) = CValue(double(row.size()));
      for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(w.Call(qxl_Script_scr_road_event_threat_get_x, {CValue(double(i))}).Real(), row[i])
            << row.size() << " threats, slot " << i;
      }
    }
    const char* targets[] = {"energy", "money", "gas"};
    const char* statuses[] = {"shield", "bomb", "crit"};
    w.Self(re_threat) = CValue(3);
    // This row outlives the check: CheckPhases relies on its dead money threat in slot 1, and the
    // hit effect later starts on slot 0.
    for (int32_t i = 0; i < 3; ++i) {
      w.Self(re_threat_target)[i] = CValue(targets[i]);
      w.Self(re_threat_status)[i] = CValue(statuses[i]);
      w.Self(re_threat_dead)[i] = CValue(i == 1);
    }
    // Create leaves these at 29 and 12. At 0 the row stands in its final place, so the expected
    // heights below carry no slide offset.
    w.Self(re_threat_bg_extra_y) = CValue(0);
    w.Self(re_threat_status_extra_y) = CValue(0);
  }
  // Called through f, with the probe as self rather than the road event. Whole target words are
  // compared, so "M" fails here although the icon scripts accept it as a key.
  EXPECT_TRUE(f.Call(qxl_Script_scr_road_event_threat_exists, {CValue("money")}).Bool());  // dead, still counts
  EXPECT_FALSE(f.Call(qxl_Script_scr_road_event_threat_exists, {CValue("durability")}).Bool());
  EXPECT_FALSE(f.Call(qxl_Script_scr_road_event_threat_exists, {CValue("M")}).Bool());
  // The log holds sprite and sound numbers, so the expected lines are put together from indices
  // looked up in this run.
  const double shield = Game_ObjectIndex(f, "spr_re_shield_break").Real();
  const double explosion = Game_ObjectIndex(f, "spr_re_explosion").Real();
  const double fadeEnergy = Game_ObjectIndex(f, "spr_threat_fade_energy").Real();
  const double fadeGas = Game_ObjectIndex(f, "spr_threat_fade_gas").Real();
  const double shieldSound = Game_ObjectIndex(f, "snd_re_shield").Real();
  const double bombSound = Game_ObjectIndex(f, "snd_re_bomb").Real();
  auto text = [](double v) { return Arg(CValue(v)); };
  // One death: the row slot, the second argument of the effect script, and the full log expected
  // from it. With blast set, the icon piece is the explosion in place of the target's fade sprite.
  struct Death {
    int index;
    bool blast;
    std::vector<std::string> heard;
  };
  // Row x 71 + 44.5 + 15 i; icons at y 206 + 30; marks 1 right, 13 up; depth -5 - 1.
  const Death deaths[] = {
      {0,
       false,
       {"piece 114.5 236 " + text(fadeEnergy) + " -6", "sfx " + text(shieldSound) + " u u",
        "piece 116.5 223 " + text(shield) + " -6"}},
      {1,
       true,
       {"piece 129.5 236 " + text(explosion) + " -6", "sfx " + text(bombSound) + " u u",
        "piece 131.5 223 " + text(explosion) + " -6"}},
      {2, false, {"piece 144.5 236 " + text(fadeGas) + " -6"}},
  };
  // The logs are compared whole, so order counts: icon piece, status sound, status mark. For
  // threat 0, 71 + 44.5 is 115.5; the icon is expected 1 left of it at 114.5 and the mark 1 right
  // at 116.5, with y 236 - 13 = 223. The "crit" threat leaves only its icon piece.
  for (const Death& d : deaths) {
    Heard().clear();
    QXL_WITH(w, f, event) { w.Call(qxl_Script_scr_road_event_threat_death_effect, {CValue(d.index), CValue(d.blast)}); }
    EXPECT_EQ(Heard(), d.heard) << "threat " << d.index;
  }
}

// The row is energy, money (dead), gas; the enemy is gravel_rush (rope, crowbar, gum).
void CheckPhases(const CScriptFrame& f, const CValue& event) {
  Global(recall_scr_item_get_id) = CValue::Method(&qxl_Script_re172_item_id, nullptr);
  Global(recall_scr_item_got) = CValue::Method(&qxl_Script_re172_item_got, nullptr);
  Global(recall_scr_is_night) = CValue::Method(&qxl_Script_re172_yes, nullptr);
  Global(re_SKIP_TUTORIALS) = CValue(true);
  for (const CVariableBinding* name :
       {&recall_scr_item_get_name, &recall_scr_item_get_desc, &recall_scr_trait_get_name, &recall_scr_trait_get_desc,
        &recall_scr_upgrade_get_name, &recall_scr_upgrade_get_desc, &recall_scr_trait_get_id,
        &recall_scr_upgrade_get_id, &recall_scr_upgrade_got}) {
    // The trait id lookup answers false too, so the 0 in "trait:0" below points to no particular
    // trait.
    Global(*name) = CValue::Method(&qxl_Script_re172_no, nullptr);
  }
  Global(recall_scr_stat_check) = CValue::Method(&qxl_Script_re172_yes, nullptr);  // every resource left
  // Must be set before the first phase starts: record 1 supplies the clear items that the list is
  // built from.
  f.Of(event, re_enemy_id) = CValue(1);
  // Writes the list as "type:id " with a space after each entry, so an expected text needs that
  // last space too. It reads only up to the stored count; older values beyond it don't show.
  auto entries = [&]() {
    std::string out;
    for (int32_t k = 0; k < int32_t(f.Of(event, re_phase_list_entries).Real()); ++k) {
      out += Game_TextOf(f.Of(event, re_pl_type)[k]) + ":" + Arg(f.Of(event, re_pl_id)[k]) + " ";
    }
    return out;
  };
  // Rope, crowbar and gum become ids 1, 2 and 3; 2 drops out because the car doesn't hold it. The
  // flash light, 4, is added last because night is on.
  f.Call(qxl_Script_scr_road_event_start_phase, {CValue("event_start")});
  // No wheel (no run record), clear items in order, then the night's flash light.
  EXPECT_EQ(entries(), "item:1 item:3 item:4 ");
  EXPECT_EQ(Game_TextOf(f.Of(event, re_phase_mode)), "execute");
  EXPECT_EQ(Game_TextOf(f.Of(event, re_mode)), "event_start_wait");
  struct Case {
    const char* trait;
    const char* list;
  };
  // "broke" with a money threat (dead, still in the row); "loner" while nobody rides.
  for (const Case& c : {Case{"broke", "trait:0 "}, Case{"loner", "trait:0 "}, Case{"bad_driver", ""}}) {
    Global(re_re172_trait) = CValue(c.trait);
    // The same road event enters the phase again for each case, so a phase start must rebuild the
    // list: "bad_driver" has to find it empty although "loner" left an entry.
    f.Call(qxl_Script_scr_road_event_start_phase, {CValue("player_phase")});
    EXPECT_EQ(entries(), c.list) << c.trait;
    EXPECT_EQ(Game_TextOf(f.Of(event, re_phase_text)), "PLAYER PHASE");
    EXPECT_EQ(Game_TextOf(f.Of(event, re_mode)), "passive");
  }
  // Cleared so that the last case's trait can't add an entry to the road phase.
  Global(re_re172_trait) = CValue("");
  f.Call(qxl_Script_scr_road_event_start_phase, {CValue("road_phase")});
  EXPECT_EQ(entries(), "");
  EXPECT_EQ(Game_TextOf(f.Of(event, re_phase_text)), "ROAD PHASE");
  f.Call(qxl_Script_scr_road_event_start_phase, {CValue("select_attackers")});
  EXPECT_EQ(Game_TextOf(f.Of(event, re_mode)), "threat_status_tween_in");
  // The argument is kept in skill_wait_mode while the mode itself changes to waiting, so both have
  // to be checked.
  f.Call(qxl_Script_scr_road_event_skill_wait, {CValue("extra_turn")});
  EXPECT_EQ(Game_TextOf(f.Of(event, re_mode)), "waiting_for_skill");
  EXPECT_EQ(Game_TextOf(f.Of(event, re_skill_wait_mode)), "extra_turn");
}

}  // namespace encounter_object_test

QXL_EVENT(obj_re172_probe, Create, 0) {
  using namespace encounter_object_test;
  Global(recall_scr_sfx_play) = CValue::Method(&qxl_Script_re172_sfx, nullptr);
  Global(recall_scr_create_gui_effect) = CValue::Method(&qxl_Script_re172_gui_effect, nullptr);
  Global(recall_scr_got_trait) = CValue::Method(&qxl_Script_re172_trait, nullptr);
  Global(recall_scr_ailment_got) = CValue::Method(&qxl_Script_re172_ailment, nullptr);
  for (const CVariableBinding* name : {&recall_scr_dashboard_set_text, &recall_scr_is_night, &recall_scr_hh_got_perk}) {
    Global(*name) = CValue::Method(&qxl_Script_re172_no, nullptr);
  }
  // These live outside the game world, so a second run in the same process would otherwise start
  // with old values.
  HitScales().clear();
  g_attackLife = 0;
  g_frame = 0;
  CheckTable(f);
  CheckObject(f);
  CheckLetters(f);
  CheckSounds(f);
  // Unlike the instances in CheckObject, this road event is never destroyed here: the row, the
  // phases and the effects all work on it.
  const CValue event =
      f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(-1), Game_ObjectIndex(f, "obj_road_event")});
  // The set-up marks an item reward once the enemy's reward string is known.
  const CValue list = Game_ObjectIndex(f, "obj_road_event_list");
  // Written straight into the loaded table, so it must come before the set_enemy calls. The item
  // stands second in the reward string, after "money:5", and must still be found.
  f.Of(list, re_enemy_reward)[1] = CValue("money:5,item:rope");
  // Enemy 1 comes first and enemy 0 second on the same road event, so the second pass also shows
  // the mark being taken back.
  for (const auto& [enemy, item] : std::vector<std::pair<double, bool>>{{1, true}, {0, false}}) {
    f.Call(qxl_Script_scr_road_event_set_enemy, {event, CValue(enemy)});
    EXPECT_EQ(Of(f, event, "item_reward").Bool(), item) << enemy;
  }
  CheckRow(f, event);
  CheckPhases(f, event);
  // The effects run from the next Step on: a fleeing attack mark and a hit on threat 0.
  QXL_WITH(w, f, event) {
    // Set before both effects are made, because the attack effect takes its length at creation;
    // the flag is turned off again right after.
    w.Self(re_flee_mode) = CValue(true);
    w.Call(qxl_Script_scr_road_event_threat_hit_effect, {CValue(0)});
  }
  f.Call(refn_instance_create_depth,
         {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_road_event_attack_effect")});
  QXL_WITH(w, f, event) { w.Self(re_flee_mode) = CValue(false); }  // a running effect keeps its length
  // No GUI surface in this world: the effects step unseen.
  for (const char* name : {"obj_road_event_hit_effect", "obj_road_event_attack_effect"}) {
    QXL_WITH(w, f, Game_ObjectIndex(f, name)) {
      // The engine sends no Draw events to an invisible instance but keeps sending Step events,
      // and the timers need only those.
      w.Call(refn_variable_instance_set, {w.SelfValue(), CValue("visible"), CValue(false)});
    }
  }
}

// At the end of each Step, after the effects (made later than the probe) have stepped.
QXL_EVENT(obj_re172_probe, Step, 2) {
  using namespace encounter_object_test;
  // Counted up first, so the first Step is number 1 and HitScales index i belongs to Step i + 1.
  ++g_frame;
  const CValue hit = Game_ObjectIndex(f, "obj_road_event_hit_effect");
  if (Game_InstanceExists(f, "obj_road_event_hit_effect")) {
    HitScales().push_back(f.Of(hit, re_scale).Real());
  } else if (g_frame <= 9) {
    // Steps without the effect are noted only up to the 9th: a long scenario doesn't grow the
    // list, yet the test can still read the entry of the 8th.
    HitScales().push_back(-1);
  }
  // Overwritten on each Step while the effect exists, so it stops at the last Step that still saw
  // it.
  if (Game_InstanceExists(f, "obj_road_event_attack_effect")) g_attackLife = g_frame;
}

namespace encounter_object_test {

// The probe's own checks run inside Scenario_Run and count towards this test; what follows covers
// the console and the values gathered Step by Step.
TEST(EncounterObject, OneWorldOfTableObjectLettersRowAndEffects) {
  const ScenarioResult r = Scenario_Run("tests/game/road_event/encounter_object.scenario");
  ASSERT_TRUE(r.ok) << r.error << r.console;
  // The odd table lines must be reported as well as survived: the bad level in record 1 and the
  // lone closing brace each leave a message.
  EXPECT_NE(r.console.find("enemies.tmr: record 1, key level:"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("enemies.tmr: a \"}\" without its \"{\""), std::string::npos) << r.console;
  // The hit icon swells through its back easing (2.00 at its 8th Step, in which it goes).
  const double expected[] = {0.95, 0.90, 1.03, 1.50, 1.97, 2.10, 2.05};
  // Guards the reads of indices 0 to 7 below.
  ASSERT_GE(HitScales().size(), 8u);
  // The scale first dips to 0.90, then overshoots to 2.10 before settling towards 2.00, so a plain
  // rising curve would fail.
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(HitScales()[size_t(i)], expected[i], 0.01) << "step " << i + 1;
  EXPECT_EQ(HitScales()[7], -1);
  // The fleeing attack mark lives 6 Steps: gone at the end of the 6th.
  EXPECT_EQ(g_attackLife, 5);
}

// The shipped table: every dev name the scripts ask for, once, and record 0 plain.
TEST(EncounterObject, ShippedTableHoldsEveryNamedEnemy) {
  std::ifstream in(Scenario_SourceRoot() + "/game/data/tables/enemies.tmr");
  ASSERT_TRUE(in.good());
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    // "dev_name: " is 10 characters long, so the name starts at at + 10. It runs to the end of the
    // line, and a trailing space would make it a different name.
    const size_t at = line.find("dev_name: ");
    if (at != std::string::npos) names.push_back(line.substr(at + 10));
  }
  const char* wanted[] = {"abandoned_car",
                          "abandoned_hut",
                          "ambulance",
                          "bee",
                          "behind_large_truck",
                          "biker_gang",
                          "birds_on_road",
                          "car_crash",
                          "car_weird_sounds",
                          "chicken_race",
                          "confusing_road",
                          "construction_area",
                          "cow",
                          "cyclist",
                          "deer",
                          "dumpster_diving",
                          "epa",
                          "falcon",
                          "fallen_rocks",
                          "fallen_tree",
                          "find_item",
                          "fireflies",
                          "flat_tire",
                          "forest_shadows",
                          "goats",
                          "hh_argument",
                          "insect_swarm",
                          "kids_playing",
                          "leg_cramps",
                          "loan_sharks",
                          "lost",
                          "muddy_road",
                          "pee_break",
                          "police_chase",
                          "police_pull_over",
                          "pot_holes",
                          "race_catching_up",
                          "race_final_stretch",
                          "race_getting_ahead",
                          "race_hard_turn",
                          "race_slow_start",
                          "rainbow",
                          "road_kill",
                          "robber",
                          "rough_terrain",
                          "sheep",
                          "skate_kids",
                          "slow_driving",
                          "snake",
                          "speed_cameras",
                          "sun_in_eyes",
                          "tailgating",
                          "thunder_storm",
                          "tractor",
                          "traffic_jam",
                          "tumbleweed",
                          "turtle",
                          "water_puddles",
                          "window_cleaner"};
  // The 59 names wanted plus one more. Adding an enemy to the shipped table means changing this
  // number, and its name belongs in the list if scripts ask for it.
  EXPECT_EQ(names.size(), 60u);
  for (const char* name : wanted) EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  // The search starts after the first entry, so record 0's own name doesn't count as its
  // duplicate.
  EXPECT_EQ(std::count(names.begin() + 1, names.end(), names[0]), 0);
}

}  // namespace encounter_object_test
