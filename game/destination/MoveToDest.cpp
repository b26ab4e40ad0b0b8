// Entering a map place at once, without driving there: the previous scene's
// objects go, the road controller takes the place's environment, road and
// strip, the car is parked at the first option, and the place gets its
// ambience and special background strips. Invariants: the ailment "camping"
// is cured on every entry and given back only with camping grounds in the
// strip; a running race keeps its controller.
#include "game/destination/SceneKit.h"

namespace move_to_dest {

using namespace dest_scene;

// Runs with the road controller as self, so Self writes the controller's fields while the map is
// reached through its own instance. The argument is the place's index in the map's arrays, not the
// destination kind.
DS_LOCAL_SCRIPT(Enter) {
  const CValue place = f.Arg(0);
  const CValue map = Obj(f, "obj_map");
  const CValue kind = f.Of(map, dsv_dest_id)[place.Int()].Get();
  // Stored before the load below, which is given no argument and so depends on what the controller
  // already holds.
  f.Self(dsv_dest_id) = kind;
  f.Call(qxl_Script_scr_destination_load_next);
  f.Self(dsv_hide_dest_hhs) = CValue(false);
  f.Self(dsv_dest_pos) = CValue(0);
  f.Self(dsv_old_dest_pos) = CValue(0);
  f.Self(dsv_current_dest_option) = CValue(0);
  f.Self(dsv_mode) = CValue("destination");
  f.Self(dsv_dest_mode) = CValue("normal");
  f.Self(dsv_road_env) = f.Of(map, dsv_dest_env)[place.Int()].Get();
  const CValue roadType = f.Of(map, dsv_dest_road_type)[place.Int()].Get();
  f.Self(dsv_road_type) = roadType;
  // The city list is the default: a road type other than rough, motorway or country ends up with
  // it.
  const CVariableBinding* list = &dsv_rp_sprite_list_city;
  if (IsText(roadType, "rough")) list = &dsv_rp_sprite_list_rough;
  if (IsText(roadType, "motorway")) list = &dsv_rp_sprite_list_motorway;
  if (IsText(roadType, "country")) list = &dsv_rp_sprite_list_country;
  const int32_t parts = Num(f.Self(dsv_road_parts).Get(), 0).Int();
  const CValue sprites = f.Self(*list).Get();
  for (int32_t i = 0; i < parts; ++i) {
    // The list object carries its own get method, called once per road part, so each part receives
    // its own answer. Without a list object or a method the part gets sprite -1.
    const CValue get = sprites.Kind() == VALUE_OBJECT ? CValue(f.Of(sprites, dsv_get)) : CValue();
    f.Self(dsv_rp_sprite)[i] = get.IsUndefined() ? CValue(-1) : f.CallMethod(get);
    f.Self(dsv_road_part_y_extra)[i] = CValue(IsText(roadType, "rough") ? -1 : 0);
  }
  f.Self(dsv_road_part_speed) = CValue(0);
  f.Self(dsv_car_pos) = CValue(0);
  DestroyAll(f, "obj_road_temp_object");
  DestroyAll(f, "obj_bg_temp_object");
  // Replaces the 0 stored above with the first option's place: bar_x for the position on the
  // progress bar, x for the position in the strip. Both must be read after the strip has been
  // loaded.
  f.Self(dsv_car_pos) = f.Self(dsv_next_dest_option_bar_x)[0].Get();
  f.Self(dsv_car_pos_world) = f.Self(dsv_next_dest_option_x)[0].Get();
}

}  // namespace move_to_dest

QXL_SCRIPT(scr_move_to_dest) {
  using namespace move_to_dest;
  const CValue place = f.Arg(0);
  // Cured before anything is loaded; the new strip is searched for camping grounds further down,
  // and only then can the ailment return.
  Call(f, dsc_scr_ailment_cure, {CValue("camping"), CValue()});
  f.Call(qxl_Script_scr_dest_deactivate_world_sounds);
  DestroyAll(f, "obj_graveyard_music");
  DestroyAll(f, "obj_festival_controller");
  if (!GlobalFlag(dsv_RACING)) DestroyAll(f, "obj_race_controller");
  const CValue rc = RC(f);
  const CValue map = Obj(f, "obj_map");
  f.Of(rc, dsv_road_start_triggered) = CValue(false);
  Call(f, dsc_scr_bg_strip_destroy_all);
  // Switched off for every place first, so that only the city branch below turns it on again.
  Call(f, dsc_scr_pedestrian_controller_activate, {CValue(false)});
  Call(f, dsc_scr_destroy_all_pedestrians);
  f.Of(rc, dsv_city_reflection) = CValue(false);
  const CValue special = f.Of(map, dsv_special_dest).Get();
  // The length is tested first because entry 5 exists only in an array of at least six. With a
  // shorter array the place counts as an ordinary one and the trail offset is 0.
  const bool top = special.Length() > 5 && special[5] == place;
  f.Of(rc, dsv_mountain_trail_y_extra) = top ? f.Of(rc, dsv_mountain_trail_y_extra_max).Get() : CValue(0);
  const CValue env = f.Of(map, dsv_dest_env)[place.Int()].Get();
  // Set ahead of the background and sidewalk calls; Enter later stores the same value again.
  f.Of(rc, dsv_road_env) = env;
  const CValue type = f.Of(map, dsv_dest_type)[place.Int()].Get();
  if (IsText(type, "city")) {
    f.Of(rc, dsv_city_reflection) = CValue(true);
    Call(f, dsc_scr_pedestrian_controller_activate, {CValue(true)});
    Call(f, dsc_scr_city_spawn_initial_pedestrians, {CValue()});
  }
  // A small city gets its initial walkers only: the controller stays off and there is no
  // reflection.
  if (IsText(type, "city_small")) Call(f, dsc_scr_city_spawn_initial_pedestrians, {CValue(true)});
  Call(f, dsc_scr_bg_strips_set_from_dest, {place, CValue(true)});
  Call(f, dsc_scr_bg_sidewalk_set, {env});
  // The map's selection is cleared and the place's extras are added after this call, since they
  // belong to the strip that Enter loads.
  AsEach(f, rc, &Enter, {place});
  f.Of(map, dsv_dest_locked) = CValue(false);
  f.Of(map, dsv_path_selected) = CValue(-1);
  f.Of(map, dsv_dest_selected) = CValue(-1);
  f.Of(map, dsv_tr_button_dest) = f.Of(map, dsv_tr_button_not_selected_text).Get();
  f.Of(map, dsv_dest_current) = place;
  // scr_move_to_last_dest passes this value back in to enter the same place again.
  Global(dsv_MAP_LAST_DEST_ID) = place;
  const CValue roadEnv = f.Of(rc, dsv_road_env).Get();
  Call(f, dsc_scr_trigger_env_change, {roadEnv});
  // Read after Enter, so the lights and animals are spread over the new strip's length. The
  // environment picks one branch, and one that matches none gets no extras.
  const CValue length = f.Of(rc, dsv_next_dest_length).Get();
  if (IsText(roadEnv, "city")) {
    f.Call(qxl_Script_scr_dest_add_street_lights, {length});
    f.Call(qxl_Script_scr_dest_add_birds, {length});
  } else if (IsText(roadEnv, "rural")) {
    f.Call(qxl_Script_scr_dest_add_butterflies, {length});
  } else if (IsText(roadEnv, "forest")) {
    f.Call(qxl_Script_scr_dest_add_forest_critters, {length});
  }
  Call(f, dsc_scr_skills_refresh);
  // The search answers -1 when the strip has no camping grounds.
  if (f.Call(qxl_Script_scr_destination_find_option, {"camping_grounds"}) != CValue(-1)) {
    Call(f, dsc_scr_ailment_add, {CValue("camping")});
  }
  const CValue list = Dest_List(f);
  const CValue kind = f.Of(map, dsv_dest_id)[place.Int()].Get();
  // The index j is used both for the kind's option table and for the strip's positions, so the
  // strip must hold its options in table order. A count that is not a number gives no passes.
  const int32_t n = Num(f.Of(list, dn_dest_options)[kind.Int()].Get(), 0).Int();
  for (int32_t j = 0; j < n; ++j) {
    const CValue key = f.Of(list, dn_dest_option)[kind.Int()][j].Get();
    const double x = R(f.Of(rc, dsv_next_dest_option_x)[j].Get());
    if (IsText(key, "junk_yard")) {
      // The background strip starts a little left of its option: a junk yard at 1000 starts at
      // 952, camping grounds at 1000 start at 900.
      Call(f, dsc_scr_bg_strip_create, {Call(f, dsc_scr_bg_get_id, {CValue("junkyard")}), CValue(false), CValue(x - 48)});
    } else if (IsText(key, "camping_grounds")) {
      Call(f, dsc_scr_bg_strip_create, {Call(f, dsc_scr_bg_get_id, {CValue("camping")}), CValue(false), CValue(x - 100)});
    }
  }
}

QXL_SCRIPT(scr_move_to_last_dest) { f.Call(qxl_Script_scr_move_to_dest, {Global(dsv_MAP_LAST_DEST_ID).Get()}); }

QXL_GLOBAL_SCRIPT(scr_move_to_dest) { DS_BIND(scr_move_to_dest); }
QXL_GLOBAL_SCRIPT(scr_move_to_last_dest) { DS_BIND(scr_move_to_last_dest); }
