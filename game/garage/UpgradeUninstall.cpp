// Removing an upgrade from a slot position: the garage's jolt, the cleared
// slot, the reverted effect, the bobble head cleared for the charm slot, the
// rescaled resources and the quest objectives un-completed. Cured ailments
// stay cured and nothing sounds.
// Invariants: the slot is cleared and the named upgrade's effect reverted
// whatever the slot held (the callers remove what they installed); an
// effect whose object is missing is skipped.
#include <string>

#include "game/garage/GarageScripts.h"
#include "game/garage/UpgradeEffects.h"

namespace upgrade_uninstall {

using garage_kit::Exists;
using garage_kit::Num;
using garage_kit::Obj;

void SubMax(const CScriptFrame& f, double health, double gas) {
  const CValue s = garage_kit::Stats(f);
  if (health != 0) f.Of(s, grv_car_health_max) -= CValue(health);
  if (gas != 0) f.Of(s, grv_gas_max) -= CValue(gas);
}

void Revert(const CScriptFrame& f, const std::string& dev) {
  struct Max {
    const char* name;
    double health, gas;
  } const maxima[] = {{"sport_brakes", 8, 0},   {"improved_brakes", 4, 0}, {"undershield", 2, 0},
                      {"dimmed_windows", 2, 0}, {"skirts", 2, 2},          {"roof_hardcover", 0, 3},
                      {"roll_cage", 4, 0},      {"kofangare_1", 2, 0},     {"kofangare_2", 2, 0}};
  for (const Max& m : maxima) {
    if (dev == m.name) SubMax(f, m.health, m.gas);
  }
  const CValue road = Obj(f, "obj_road_controller");
  const bool roadHere = Exists(f, "obj_road_controller");
  if (dev == "speakers" && Exists(f, "obj_music_menu")) {
    // The two dropped places keep their tracks.
    f.Of(Obj(f, "obj_music_menu"), grv_playlist_length) -= CValue(2);
  } else if (dev == "subwoofer" && Exists(f, "obj_sound_controller")) {
    const CValue effect = f.Of(Obj(f, "obj_sound_controller"), grv_music_bb_effect).Get();
    if (effect.Obj() != nullptr) Var(effect, grv_bypass) = CValue(true);
  } else if (dev == "suspension" && roadHere) {
    f.Of(road, grv_do_car_bump) = CValue(true);
  } else if (dev == "sport_intake") {
    if (roadHere) f.Of(road, grv_road_t_inc_base) -= f.Of(road, grv_road_t_inc_sport).Get();
    QXL_WITH(w, f, Obj(f, "obj_sound_controller")) {
      w.Self(grv_audio_bus_mix_volume)[w.Self(grv_pc_bus_id).Int()] = w.Self(grv_audio_bus_pc_standard).Get();
    }
  } else if (dev == "seat_comfy") {
    garage_kit::Call(f, grc_scr_skill_ui_reload_skills);
  } else if (dev == "flag_gas") {
    upgrade_effects::ShopFlag(f, "gas_station", nullptr, true);
  } else if (dev == "flag_supermarket") {
    upgrade_effects::ShopFlag(f, "supermarket", nullptr, true);
  } else if (dev == "flag_garage") {
    upgrade_effects::ShopFlag(f, "garage", "mechanic", true);
  } else if (dev == "roof_lights" && roadHere) {
    f.Of(road, grv_draw_roof_light) = CValue(false);
  } else if (upgrade_effects::IsRack(dev) && Exists(f, "obj_inventory")) {
    // Also while loading; without an inventory there is no space to close.
    const CValue space = upgrade_effects::ExtraSpace(f, dev);
    if (Num(space, -1) != -1) {
      f.Of(Obj(f, "obj_inventory"), grv_extra_space_active)[space.Int()] = CValue(false);
      garage_kit::Call(f, grc_scr_inventory_extra_space_enable_space);
    }
  }
}

}  // namespace upgrade_uninstall

QXL_SCRIPT(scr_upgrade_uninstall) {
  using namespace upgrade_uninstall;
  const CValue id = f.Arg(0), slot = f.Arg(1);
  if (!upgrade_effects::Valid(f, "scr_upgrade_uninstall", id, slot)) return;
  QXL_WITH(w, f, Obj(f, "obj_garage_ui")) { w.Self(grv_car_bump_extra) -= CValue(2); }
  f.Of(garage_kit::Stats(f), grv_upg_id)[slot.Int()] = CValue(-1);
  const std::string dev = Game_TextOf(f.Call(qxl_Script_scr_upgrade_get_dev_name, {id}));
  const upgrade_effects::Fractions kept = upgrade_effects::Remember(f);
  Revert(f, dev);
  if (slot.Int() == 6) garage_kit::Call(f, grc_scr_dashboard_bobble_head_change_sprite, {CValue(-1)});
  upgrade_effects::Rescale(f, kept);
  upgrade_effects::Objectives(f, dev, grc_scr_quest_objective_uncomplete);
}

GRG_BIND(scr_upgrade_uninstall)
