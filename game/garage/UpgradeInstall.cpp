// Installing an upgrade into a slot position of the car: the slot record,
// the garage's jolt and tilt, the slot kind's sound, the upgrade's own
// effect, the bobble head, the rescaled resources, the quest objectives and
// the mechanic's talk.
// Invariants: the fractions of health and gas are taken before any maximum
// changes and put back after every installation; an effect whose object is
// missing is skipped (only the rescaling and the slot record always run).
#include <string>

#include "game/garage/GarageScripts.h"
#include "game/garage/UpgradeEffects.h"

namespace upgrade_install {

using garage_kit::Exists;
using garage_kit::Num;
using garage_kit::Obj;

// A zero amount leaves that maximum unwritten. Current health and gas stay as they were, so until
// Rescale runs they no longer match the fraction that was remembered.
void AddMax(const CScriptFrame& f, double health, double gas) {
  const CValue s = garage_kit::Stats(f);
  if (health != 0) f.Of(s, grv_car_health_max) += CValue(health);
  if (gas != 0) f.Of(s, grv_gas_max) += CValue(gas);
}

// The table and the branch chain share no name, so an upgrade takes one kind of effect, and a name
// in neither changes nothing. Several effects add or multiply in place, so a second run for the
// same upgrade would stack.
void Effect(const CScriptFrame& f, const std::string& dev) {
  struct Max {
    const char* name;
    double health, gas;
  } const maxima[] = {{"sport_brakes", 8, 0},   {"improved_brakes", 4, 0}, {"undershield", 2, 0},
                      {"dimmed_windows", 2, 0}, {"skirts", 2, 2},          {"roof_hardcover", 0, 3},
                      {"roll_cage", 4, 0},      {"kofangare_1", 2, 0},     {"kofangare_2", 2, 0}};
  for (const Max& m : maxima) {
    if (dev == m.name) AddMax(f, m.health, m.gas);
  }
  const CValue road = Obj(f, "obj_road_controller");
  const bool roadHere = Exists(f, "obj_road_controller");
  if (dev == "speakers" && Exists(f, "obj_music_menu")) {
    const CValue music = Obj(f, "obj_music_menu");
    // The length grows first and the new entries are counted back from it: a playlist of 5 becomes
    // 7, and entries 5 and 6 are set to -1.
    f.Of(music, grv_playlist_length) += CValue(2);
    const int32_t length = int32_t(Num(f.Of(music, grv_playlist_length).Get()));
    f.Of(music, grv_playlist_track)[length - 2] = CValue(-1);
    f.Of(music, grv_playlist_track)[length - 1] = CValue(-1);
  } else if (dev == "subwoofer" && Exists(f, "obj_sound_controller")) {
    const CValue effect = f.Of(Obj(f, "obj_sound_controller"), grv_music_bb_effect).Get();
    if (effect.Obj() != nullptr) Var(effect, grv_bypass) = CValue(false);
  } else if (dev == "suspension" && roadHere) {
    f.Of(road, grv_do_car_bump) = CValue(false);
  } else if (dev == "sport_intake") {
    // The road is tested here and not in the branch condition, so the sound part below still runs
    // when there is no road controller.
    if (roadHere) f.Of(road, grv_road_t_inc_base) += f.Of(road, grv_road_t_inc_sport).Get();
    QXL_WITH(w, f, Obj(f, "obj_sound_controller")) {
      w.Self(grv_audio_bus_mix_volume)[w.Self(grv_pc_bus_id).Int()] = w.Self(grv_audio_bus_pc_boosted).Get();
    }
  } else if (dev == "rattmuff_1" || dev == "rattmuff_2") {
    garage_kit::Call(f, grc_scr_ailment_cure, {CValue("scared")});
  } else if (dev == "roof_lights" && roadHere) {
    f.Of(road, grv_draw_roof_light) = CValue(true);
  } else if (dev == "ac") {
    garage_kit::Call(f, grc_scr_ailment_cure, {CValue("hot")});
    garage_kit::Call(f, grc_scr_ailment_cure, {CValue("cold")});
  } else if (dev == "radiator") {
    garage_kit::Call(f, grc_scr_ailment_cure, {CValue("hot")});
  } else if (dev == "heater") {
    garage_kit::Call(f, grc_scr_ailment_cure, {CValue("cold")});
  } else if (dev == "seat_comfy") {
    garage_kit::Call(f, grc_scr_skill_ui_reload_skills);
  } else if (dev == "flag_gas") {
    upgrade_effects::ShopFlag(f, "gas_station", nullptr, false);
  } else if (dev == "flag_supermarket") {
    upgrade_effects::ShopFlag(f, "supermarket", nullptr, false);
  } else if (dev == "flag_garage") {
    // A shop of either kind is multiplied; the other two flags pass no second kind.
    upgrade_effects::ShopFlag(f, "garage", "mechanic", false);
  } else if (upgrade_effects::IsRack(dev) && !garage_kit::Yes(Global(var_IS_LOADING).Get()) &&
             Exists(f, "obj_inventory")) {
    const CValue space = upgrade_effects::ExtraSpace(f, dev);
    // -1 means this rack owns no extra space, and it must not reach the array index below.
    if (Num(space, -1) != -1) {
      f.Of(Obj(f, "obj_inventory"), grv_extra_space_active)[space.Int()] = CValue(true);
      garage_kit::Call(f, grc_scr_inventory_extra_space_enable_space);
    }
  }
}

}  // namespace upgrade_install

QXL_SCRIPT(scr_upgrade_install) {
  using namespace upgrade_install;
  const CValue id = f.Arg(0), slot = f.Arg(1);
  // This has to come before the conversions below: a position such as 2.5 or an id past the table
  // is refused here and never becomes an index.
  if (!upgrade_effects::Valid(f, "scr_upgrade_install", id, slot)) return;
  const int32_t position = slot.Int();
  // From here on scr_upgrade_got answers true for this id. An id already in the position is
  // overwritten, and its effect is not taken back here.
  f.Of(garage_kit::Stats(f), grv_upg_id)[position] = id;
  const std::string dev = Game_TextOf(f.Call(qxl_Script_scr_upgrade_get_dev_name, {id}));
  QXL_WITH(w, f, Obj(f, "obj_garage_ui")) {
    // The jolt and the tilt add up over successive installations. Positions 0 and 3 tilt by -2,
    // positions 2 and 4 by +2, and the others leave the angle alone.
    w.Self(grv_car_bump_extra) -= CValue(2);
    if (position == 0 || position == 3) w.Self(grv_car_angle) -= CValue(2);
    if (position == 2 || position == 4) w.Self(grv_car_angle) += CValue(2);
  }
  if (Num(Game_BuiltinVariable(f, "room"), -1) == 3 && !Exists(f, "obj_character_creation")) {
    // The sound follows the upgrade's own slot kind, looked up by id, not the position it was put
    // in.
    garage_kit::Call(f, grc_scr_sound_upgrade_install, {f.Of(garage_kit::List(f), grv_upg_slot)[id.Int()].Get()});
  }
  // Taken after Effect, the fractions would be measured against the new maximum and the rescaling
  // would change nothing but rounding. With 50 of 80 health, improved_brakes raises the maximum to
  // 84, and 0.625 of that is 52.5, stored as 52.
  const upgrade_effects::Fractions kept = upgrade_effects::Remember(f);
  Effect(f, dev);
  if (position == 6) {
    garage_kit::Call(f, grc_scr_dashboard_bobble_head_change_sprite,
                     {f.Call(qxl_Script_scr_upgrade_get_item_sprite, {id})});
  }
  // This also runs for an upgrade that changes no maximum; health and gas then return to the same
  // values, rounded.
  upgrade_effects::Rescale(f, kept);
  upgrade_effects::Objectives(f, dev, grc_scr_quest_objective_complete);
  // The talk is enabled only outside loading and only while the mechanic_upgrades quest has not
  // been got, so installations after that leave it alone.
  if (!garage_kit::Yes(Global(var_IS_LOADING).Get())) {
    const CValue quest = garage_kit::Call(f, grc_scr_quest_get_id, {CValue("mechanic_upgrades")});
    if (!garage_kit::Yes(garage_kit::Call(f, grc_scr_quest_got, {quest}))) {
      garage_kit::Call(f, grc_scr_hh_enable_talk, {CValue("hh_mechanic_talk1")});
      garage_kit::Call(f, grc_scr_dest_hhs_check_for_talks);
    }
  }
}

GRG_BIND(scr_upgrade_install)
