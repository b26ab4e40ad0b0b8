// Road-type changes: the controller's list of road types by car position,
// applying a road type with everything that hangs on it (tyre sound, panel,
// buffs, trait and perk reactions, rough-road pieces, the city, railing and
// the decks), and the icon and table index of a road type.
// Invariant: applying the current type again changes no state of its own but
// still runs the railing switch and the three deck rebuilds.
#include "game/road/RoadScriptKit.h"

namespace road_types {

using namespace road_scripts;

}  // namespace road_types

QXL_SCRIPT(scr_road_type_change_add) {
  using namespace road_types;
  const int32_t n = int32_t(R(f, rs_rt_changes));
  f.Self(rs_rt_change)[n] = f.Arg(0);
  f.Self(rs_rt_change_pos)[n] = f.Arg(1);
  f.Self(rs_rt_change_done)[n] = CValue(false);
  f.Self(rs_rt_changes) = CValue(n + 1);
}

QXL_SCRIPT(scr_road_type_change) {
  using namespace road_types;
  const CValue type = f.Arg(0);
  if (!Same(type, f.Self(rs_road_type).Get())) {
    Call(f, rscall_scr_sound_tire_condition_change, {type});
    const CValue old = f.Self(rs_road_type).Get();
    Set(f, rs_road_type, type);
    Set(f, rs_rta_active, CValue(true));
    Set(f, rs_rta_active_t, CValue(0));
    Call(f, rscall_scr_road_buffs_update);
    if (IsText(type, "country") && Flag(Call(f, rscall_scr_got_trait, {CValue("allergic")}))) {
      Call(f, rscall_scr_stat_change, {CValue("energy"), CValue(-1)});
      Call(f, rscall_scr_create_passive_effect_flash_trait, {Call(f, rscall_scr_trait_get_id, {CValue("allergic")})});
    }
    const int32_t right = int32_t(R(f, rs_road_part_right));
    if (IsText(type, "rough")) {
      f.Self(rs_rp_sprite)[right] = Asset(f, "spr_road_rough_start");
    } else if (IsText(old, "rough")) {
      f.Self(rs_rp_sprite)[right] = Asset(f, "spr_road_rough_end");
    }
    if (IsText(type, "city")) {
      Set(f, rs_road_env, CValue("city"));
      Call(f, rscall_scr_trigger_env_change, {CValue("city")});
      if (Flag(Call(f, rscall_scr_hh_got_perk, {CValue("hh_city_hate")}))) {
        Call(f, rscall_scr_ailment_add, {CValue("sad")});
        Call(f, rscall_scr_create_passive_effect_flash_passive_skill,
             {Call(f, rscall_scr_passive_skill_get_id, {CValue("hh_city_hate")})});
      }
    }
  }
  Call(f, rscall_scr_bg_railing_change);
  Call(f, rscall_scr_road_event_deck_setup);
  Call(f, rscall_scr_introspection_deck_update, {CValue("road")});
  Call(f, rscall_scr_banter_deck_shuffle);
}

QXL_SCRIPT(scr_road_type_get_icon) {
  using namespace road_types;
  const CValue t = f.Arg(0);
  const char* icon = "spr_road_type_icon_country";
  if (IsText(t, "city")) icon = "spr_road_type_icon_city";
  if (IsText(t, "rough")) icon = "spr_road_type_icon_rough";
  if (IsText(t, "motorway") || IsText(t, "motor_way")) icon = "spr_road_type_icon_motorway";
  f.Return(Asset(f, icon));
}

QXL_SCRIPT(scr_road_type_get_id) {
  using namespace road_types;
  const int32_t n = int32_t(ReadNum(f, "obj_road_event_list", rs_road_types));
  int32_t id = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (Same(ReadAt(f, "obj_road_event_list", rs_road_type, i), f.Arg(0))) id = i;
  }
  f.Return(CValue(id));
}

RS_BIND_SCRIPT(scr_road_type_change_add)
RS_BIND_SCRIPT(scr_road_type_change)
RS_BIND_SCRIPT(scr_road_type_get_icon)
RS_BIND_SCRIPT(scr_road_type_get_id)
