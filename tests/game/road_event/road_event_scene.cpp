// The probe of tests/game/road_event/scene/road_event.toml: at creation it
// fills an enemy table and an attack-card table of plain fields, builds the
// enemy deck and draws from it, sets the road event up from an enemy, gives it
// two armour pieces, chooses three attackers, builds its attack deck and plays
// the first card, adds threats, orders the row and removes a destroyed
// threat; every frame it draws three threat patterns and a tooltip row. The
// solution-icon lookups of the skill and threat parts are stand-ins.
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/road/RoadKit.h"
#include "game/road_event/RoadEventNames.h"
#include "game/road_event/RoadEventScripts.h"

namespace road_event_scene {

// These five globals carry the results out of the probe. Its Create writes each of them once, and
// nothing in the scene reads them back, so a renamed one has to be renamed wherever the results
// are checked.
RE_VAR(road_event_scene_first);
RE_VAR(road_event_scene_second);
RE_VAR(road_event_scene_deck);
RE_VAR(road_event_scene_card);
RE_VAR(road_event_scene_string);

// Turns a pattern letter into a sprite of the scene: "G" looks up spr_re_probe_solution_g. Only
// the capitals G, M and D are told apart; any other text, "E" and small letters included, ends at
// the energy sprite.
QXL_SCRIPT(road_event_scene_icon) {
  const std::string letter = Game_TextOf(f.Arg(0));
  const std::string name = "spr_re_probe_solution_" + std::string(letter == "G"   ? "g"
                                                                  : letter == "M" ? "m"
                                                                  : letter == "D" ? "d"
                                                                                  : "e");
  f.Return(f.Call(fn_asset_get_index, {CValue(name.c_str())}));
}

// The run record's, the riders' and the garage's answers: nobody, nothing.
QXL_SCRIPT(road_event_scene_nothing) { f.Return(CValue(false)); }

// The place depends on the index alone, so threat 0 stands at 0 and threat 3 at 60 however many
// threats the row holds.
QXL_SCRIPT(road_event_scene_threat_x) { f.Return(CValue(20 * f.Arg(0).Real())); }

// Holds only the columns in which the scene's enemies differ. The probe writes the same level,
// reward, requirement and type for all of them.
struct EnemyRow {
  const char* name;
  const char* pattern;
  const char* tag;
  int rarity;
};

// The road controller's Create asks for these before the probe exists; this scene answers none.
QXL_SCRIPT(re_scene_no_answer) {}
QXL_EVENT(obj_re_scene_services, Create, 0) {
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait}) {
    Global(*name) = CValue::Method(&qxl_Script_re_scene_no_answer, nullptr);
  }
  // The road event's Create (placed before the probe) asks the run record: no trait, no ailment.
  for (const CVariableBinding* name : {&recall_scr_ailment_got, &recall_scr_got_trait}) {
    Global(*name) = CValue::Method(&qxl_Script_road_event_scene_nothing, nullptr);
  }
}

QXL_EVENT(obj_road_event_probe, Create, 0) {
  Global(recall_scr_skill_get_threat_solution_icon) = CValue::Method(&qxl_Script_road_event_scene_icon, nullptr);
  Global(recall_scr_threat_get_solution_icon) = CValue::Method(&qxl_Script_road_event_scene_icon, nullptr);
  // One script answering false is enough for all of these. For the questions it means that no
  // trait, perk, rider or upgrade is held; for the calls that act, such as a stat change or a
  // sound, it means that nothing happens.
  for (const CVariableBinding* name :
       {&recall_scr_ailment_got, &recall_scr_got_trait, &recall_scr_hh_got_perk, &recall_scr_hh_get_id,
        &recall_scr_hh_got, &recall_scr_upgrade_get_id, &recall_scr_upgrade_got, &recall_scr_stat_check,
        &recall_scr_stat_change, &recall_scr_dashboard_set_text, &recall_scr_is_night, &recall_scr_sfx_play}) {
    Global(*name) = CValue::Method(&qxl_Script_road_event_scene_nothing, nullptr);
  }
  // The row's layout belongs to the battle objects: 20 pixels a threat here.
  Global(recall_scr_road_event_threat_get_x) = CValue::Method(&qxl_Script_road_event_scene_threat_x, nullptr);
  Global(re_ROAD_MAX_LEVEL) = CValue(3);
  Global(re_RACING) = CValue(false);
  Global(re_SKIP_TUTORIALS) = CValue(true);
  Global(re_DO_TUTORIAL_FIRST_ATTACK) = CValue(false);
  const CValue road = Game_ObjectIndex(f, "obj_road_controller");
  f.Of(road, re_road_type) = CValue("country");
  f.Of(road, re_road_env) = CValue("forest");
  f.Of(road, re_weather) = CValue("rain");
  f.Of(road, re_road_level) = CValue(1);
  f.Of(Game_ObjectIndex(f, "obj_social_ui"), re_hhs) = CValue(0);
  const CValue list = Game_ObjectIndex(f, "obj_road_event_list");
  // The tags are picked against the road set above, which is a country road in the rain:
  // "road:country" and "rain" fit it, "road:city" does not, and "none" asks for nothing. The deck
  // set-up thus meets matching and non-matching rows.
  const EnemyRow enemies[] = {{"stalled_van", "EE", "none", 0},
                              {"hay_bales", "DDG", "road:country", 2},
                              {"rain_slick", "GGE", "rain", 3},
                              {"city_gridlock", "MME", "road:city", 5}};
  // The count, the loop bound and the array length are three separate fours; a new enemy needs all
  // of them changed.
  f.Of(list, re_enemies) = CValue(4);
  for (int32_t i = 0; i < 4; ++i) {
    f.Of(list, re_enemy)[i] = CValue(enemies[i].name);
    f.Of(list, re_enemy_name)[i] = CValue((std::string("The ") + enemies[i].name).c_str());
    f.Of(list, re_enemy_pattern)[i] = CValue(enemies[i].pattern);
    f.Of(list, re_enemy_reward)[i] = CValue("none");
    f.Of(list, re_enemy_rarity)[i] = CValue(enemies[i].rarity);
    f.Of(list, re_enemy_level)[i] = CValue(0);
    f.Of(list, re_enemy_stop)[i] = CValue(false);
    f.Of(list, re_enemy_tags)[i] = CValue(1);
    f.Of(list, re_enemy_tag)[i][0] = CValue(enemies[i].tag);
    f.Of(list, re_enemy_reqs)[i] = CValue(1);
    f.Of(list, re_enemy_req)[i][0] = CValue("none");
    f.Of(list, re_enemy_types)[i] = CValue(1);
    f.Of(list, re_enemy_type)[i][0] = CValue("road");
  }
  f.Of(list, re_enemy_deck) = f.Call(refn_ds_list_create);
  f.Of(list, re_last_road_event_id) = CValue(-1);
  const CValue cards = Game_ObjectIndex(f, "obj_road_event_card_list");
  const char* keys[] = {"all_attack", "saving_grace", "fog_bank", "pothole"};
  f.Of(cards, re_cards) = CValue(4);
  for (int32_t i = 0; i < 4; ++i) {
    f.Of(cards, re_card)[i] = CValue(keys[i]);
    f.Of(cards, re_card_name)[i] = CValue((std::string("Card ") + keys[i]).c_str());
    f.Of(cards, re_card_desc)[i] = CValue("A card of the scene.");
    // Only the last card, "pothole", is of the type that adds a threat, and its stat and amount
    // below make that one gas threat. The first two cards have rarity 0 and the others 2.
    f.Of(cards, re_card_type)[i] = CValue(i == 3 ? "add_threat" : "special");
    f.Of(cards, re_card_rarity)[i] = CValue(i < 2 ? 0 : 2);
    f.Of(cards, re_card_level)[i] = CValue(0);
    f.Of(cards, re_card_reqs)[i] = CValue(1);
    f.Of(cards, re_card_req)[i][0] = CValue("none");
    f.Of(cards, re_card_stat)[i] = CValue("gas");
    f.Of(cards, re_card_amount)[i] = CValue(1);
  }

  // The deck is built from the enemy table just filled. Its size is stored before the two draws,
  // so the published number is that of the full deck.
  f.Call(qxl_Script_scr_road_event_deck_setup);
  Global(re_road_event_scene_deck) = f.Call(refn_ds_list_size, {f.Of(list, re_enemy_deck)});
  Global(re_road_event_scene_first) = f.Call(qxl_Script_scr_road_event_deck_draw);
  Global(re_road_event_scene_second) = f.Call(qxl_Script_scr_road_event_deck_draw);

  const CValue event = Game_ObjectIndex(f, "obj_road_event");
  QXL_WITH(w, f, event) {
    // These flags are set by their names on the instance itself; the bound fields below go through
    // Self. Both have to be done with the road event as the running instance, which is what the
    // surrounding block arranges.
    for (const char* flag : {"all_attack", "force_side_bombs", "flee_mode", "free_escape"}) {
      w.Call(fn_variable_instance_set, {w.SelfValue(), CValue(flag), CValue(false)});
    }
    // The battle values repeat those of the test fixture's Fresh, with the row's height and the
    // threat sprite size added for a scene that really draws.
    w.Self(re_armor) = CValue(0);
    w.Self(re_armor_ang_max) = CValue(20);
    w.Self(re_armor_start_x) = CValue(240);
    w.Self(re_armor_start_y) = CValue(210);
    w.Self(re_armor_x_spc) = CValue(8);
    w.Self(re_threat_fade_time) = CValue(60);
    w.Self(re_threat_y) = CValue(30);
    w.Self(re_threat_bg_extra_y) = CValue(0);
    w.Self(re_threat_spr_w) = CValue(16);
    w.Self(re_threat_spr_h) = CValue(16);
    w.Self(re_order_ascending) = CValue(true);
    w.Self(re_last_attack_card_id) = CValue(-1);
    w.Self(re_last_turn_attacks) = CValue(99);
    w.Self(re_last_turn_attacks_zero) = CValue(0);
    w.Self(re_last_turn_attacks_zero_max) = CValue(2);
    w.Self(re_attack_card) = CValue(-4);
    w.Self(re_mode) = CValue("player_phase");
  }
  f.Call(qxl_Script_scr_road_event_set_enemy, {event, CValue(2)});
  f.Call(qxl_Script_scr_road_event_add_armor, {CValue(2)});
  QXL_WITH(w, f, event) {
    w.Call(qxl_Script_scr_road_event_select_attackers, {CValue(3)});
    // This scene has no GUI surface: the attackers' spawn marks step unseen.
    QXL_WITH(mark, w, w.Call(fn_asset_get_index, {CValue("obj_road_event_attack_spawn_effect")})) {
      mark.Call(fn_variable_instance_set, {mark.SelfValue(), CValue("visible"), CValue(false)});
    }
    // The deck has to exist before a card is taken from it. The card's name is read only after
    // this, because the road event's card field holds -4 until a card has been created.
    w.Call(qxl_Script_scr_road_event_create_attack_deck, {w.SelfValue()});
    w.Call(qxl_Script_scr_road_event_create_attack_card);
  }
  Global(re_road_event_scene_card) = f.Of(f.Of(event, re_attack_card), re_card_name);
  f.Call(qxl_Script_scr_road_event_add_threat, {event, CValue("money"), CValue(2)});
  f.Call(qxl_Script_scr_road_event_order_threat);
  // The mark is set after ordering, so it hits whichever threat has ended up second. The pattern's
  // three threats and the two added ones make sure that there is a second one.
  f.Of(event, re_threat_dead)[1] = CValue(true);
  QXL_WITH(w, f, event) { w.Call(qxl_Script_scr_road_event_remove_dead_threat); }
  Global(re_road_event_scene_string) = f.Call(qxl_Script_scr_get_threat_pattern_sprite_string, {CValue("EGMD")});
}

// The calls cover the shapes the pattern script can be given: the short form without the last two
// arguments, a fractional x with both of them, an empty pattern, and the tooltip version.
QXL_EVENT(obj_road_event_probe, Draw, 0) {
  f.Call(qxl_Script_scr_draw_threat_pattern, {CValue(40), CValue(40), CValue("EGM")});
  f.Call(qxl_Script_scr_draw_threat_pattern, {CValue(40.6), CValue(60), CValue("DDGE"), CValue(0.5), CValue(2)});
  f.Call(qxl_Script_scr_draw_threat_pattern, {CValue(40), CValue(90), CValue("")});
  f.Call(qxl_Script_scr_draw_threat_pattern_tooltip, {CValue(120), CValue(40), CValue("GM"), CValue(255)});
}

}  // namespace road_event_scene
