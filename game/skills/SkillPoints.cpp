// Skill points and the gain-time effects of passive skills (the riders'
// level-up perks), and the obsolete skill check that only says so.
// Invariant: the two once-a-run passives ("skill_points", "idiot_flowers")
// pay only while their run counter (51, 78) is false, and set it when they
// do; the counters travel with the run's save, so a loaded run keeps them.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

QXL_SCRIPT(scr_gain_skill_point) {
  const CValue amount = f.Arg(0);
  f.Of(Game_ObjectIndex(f, "obj_stats_controller"), sk_skill_points) += amount;
  Game_CallByName(f, skcall_scr_create_skill_point_effect, {amount});
  Game_CallByName(f, skcall_scr_sfx_play, {f.Call(fn_asset_get_index, {CValue("snd_skill_point")})});
}

QXL_SCRIPT(scr_passive_skill_gain) {
  const std::string name = Skill_TextOf(f.Call(qxl_Script_scr_passive_skill_get_devname, {f.Arg(0)}));
  const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
  if (name == "skill_points") {
    if (f.Of(stats, sk_counter)[51].Bool()) return;
    f.Of(stats, sk_counter)[51] = CValue(true);
    f.Call(qxl_Script_scr_gain_skill_point, {3});
  } else if (name == "idiot_flowers") {
    if (f.Of(stats, sk_counter)[78].Bool()) return;
    const CValue held = f.Of(stats, sk_upg_id)[2].Get();
    if (held != -1) Game_CallByName(f, skcall_scr_upgrade_uninstall, {held, 2});
    Game_CallByName(f, skcall_scr_upgrade_install,
                    {Game_CallByName(f, skcall_scr_upgrade_get_id, {"idiot_flowers"}), 2});
    f.Of(stats, sk_counter)[78] = CValue(true);
  } else if (name == "demanding") {
    Game_CallByName(f, skcall_scr_ailment_add, {"tired"});
  } else if (name == "dog_friend") {
    // The dog in the lowest seat grows to level 1 and learns its next two perks.
    const CValue seats = Game_ObjectIndex(f, "obj_social_ui");
    const int32_t slots = f.Of(seats, sk_slots).Int();
    for (int32_t i = 0; i < slots; ++i) {
      const CValue hh = f.Of(seats, sk_slot_hh)[i].Get();
      if (hh == -1 || Skill_TextOf(Game_CallByName(f, skcall_scr_hh_get_dev_name, {hh})) != "dog") continue;
      f.Of(seats, sk_slot_level)[i] = CValue(1);
      for (int k = 0; k < 2; ++k) {
        Game_CallByName(f, skcall_scr_hh_add_perk, {f.Of(seats, sk_slot_hh)[i], i, f.Of(seats, sk_slot_perks)[i]});
      }
      break;
    }
  } else if (name == "hiker_new_roads") {
    Game_CallByName(f, skcall_scr_map_add_hiker_paths);
  } else if (name == "hh_drive_faster") {
    const CValue road = Game_ObjectIndex(f, "obj_road_controller");
    f.Of(road, sk_road_t_inc_base) += f.Of(road, sk_road_t_inc_convict).Get();
  }
}

QXL_SCRIPT(scr_create_skill_check) {
  f.Call(skfn_show_message, {"ran super old script scr_create_skill_check. remove from game"});
}

SK_BIND_SCRIPT(scr_gain_skill_point)
SK_BIND_SCRIPT(scr_passive_skill_gain)
SK_BIND_SCRIPT(scr_create_skill_check)
