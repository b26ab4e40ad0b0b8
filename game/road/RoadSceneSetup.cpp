// The driving scene's one-time set-up: the scene objects of a run, then the
// road controller's scene state (decks, buttons, the ring of road parts, the
// ten parallax layers, the home or saved scenery, shader handles, surfaces,
// the destination view's defaults), and the clean-up that closes gaps in the
// ring of road parts after a room change.
// Invariant: `initialized` is written last, after every other value; the
// ring of parts is contiguous and centred on x 120 when the set-up ends.
#include <cmath>
#include <string>

#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace road_scene_setup {

using namespace road_scripts;

// Builds the driving scene in two stages: scr_setup_road_controller makes the objects, then runs
// scr_road_initialize with the road controller as self, and finishes with car stats and upgrades.
// The helpers hand results on by writing fields of the controller, and later steps read what
// earlier ones wrote, so the order of calls in scr_road_initialize matters. The global loading
// flag decides whether scenery, temporary objects and weather come from obj_save_controller or
// from fixed new-run choices. scr_road_parts_clean_up runs apart from this and works on the part
// count, width and positions that RoadParts stored.
constexpr double kBaseHorizon = 135;

// One row per parallax layer, where the row's index is the layer number. With fromBase set,
// horizon is an offset added to kBaseHorizon; otherwise it is an absolute y. Layers reads exactly
// ten rows, and a table with fewer initialisers would still compile, leaving null type names at
// its end.
struct LayerRow {
  const char* type;
  double speed, blur, horizon;
  bool fromBase;
};
// Layer 8's horizon is the road's own height (filled in below).
constexpr LayerRow kLayers[10] = {
    {"clouds", 0.00125, 0, 0, false},
    {"none", 0.025, 0.25, -24, true},
    {"distant_hills_green", 0.04, 0.15, -16, true},
    {"flat_grass_3_1", 0.08, 0, -4, true},
    {"none", 0.1, 0, 0, true},
    {"grassy_hills_5", 0.15, 0, 14, true},
    {"grassy_hills_6", 0.5, 0, 16, true},
    {"grassy_hills_7", 1, 0, 44, true},
    {"none", 1, 0, 0, false},
    {"basic_fg", 1.5, 0, 190, false},
};

// Looks up five tiles by built name: type "city" gives spr_road_tile_city_1 to
// spr_road_tile_city_5, as the assets count from 1 and the array from 0. The struct made from them
// must offer the get method that RoadParts calls for its tiles.
CValue SpriteList(const CScriptFrame& f, const char* type) {
  CValue sprites[5];
  for (int i = 0; i < 5; ++i)
    sprites[i] = Asset(f, ("spr_road_tile_" + std::string(type) + "_" + std::to_string(i + 1)).c_str());
  return f.New(qxl_id_struct_sprite_list, {sprites[0], sprites[1], sprites[2], sprites[3], sprites[4]});
}

// Fills the sprite lists first, because the loop at the end takes its tiles from the city list.
// The width of the basic part then fixes how many parts there are and where each one starts.
void RoadParts(const CScriptFrame& f) {
  Set(f, rs_road_part_speed, CValue(0));
  Set(f, rs_highest_rps, CValue(0));
  Set(f, rs_rp_sprite_list_rough, SpriteList(f, "rough"));
  Set(f, rs_rp_sprite_list_city, SpriteList(f, "city"));
  Set(f, rs_rp_sprite_list_motorway, SpriteList(f, "motorway"));
  Set(f, rs_rp_sprite_list_country, SpriteList(f, "country"));
  // The controller's Create leaves the basic part to the set-up.
  CValue sprite = f.Self(rs_road_part_sprite).Get();
  if (!SpriteOk(f, sprite)) {
    sprite = Asset(f, "spr_road_part");
    Set(f, rs_road_part_sprite, sprite);
  }
  const double w = SpriteW(f, sprite), h = SpriteH(f, sprite);
  Set(f, rs_road_part_w, CValue(w));
  Set(f, rs_road_part_h, CValue(h));
  const double range = R(f, rs_road_part_range, 1440);
  // Rounding up makes the parts cover at least the whole range: 1440 over a width of 200 is 7.2,
  // so 8 parts. A width of zero gives no parts instead of a division by zero.
  const int32_t parts = w > 0 ? int32_t(std::ceil(range / w)) : 0;
  Set(f, rs_road_parts, CValue(parts));
  // Half the row's total width lies on each side of x 120. With 8 parts of 200 the first starts at
  // -680 and the last at 720, ending at 920.
  const double first = 120 - parts * 0.5 * w;
  const CValue city = f.Self(rs_rp_sprite_list_city).Get();
  const CValue get = Var(city, rs_get).Get();
  for (int32_t i = 0; i < parts; ++i) {
    f.Self(rs_road_part_x)[i] = CValue(first + i * w);
    f.Self(rs_road_part_y_extra)[i] = CValue(0);
    // The method is called again for each part, so neighbouring parts can get different tiles from
    // the same list.
    f.Self(rs_rp_sprite)[i] = f.CallMethod(get);
    f.Self(rs_rp_extra_sprite)[i] = CValue(-1);
  }
  // Left and right hold indexes into the part arrays, not positions. The loop lays parts out in
  // rising x, so 0 is leftmost and parts - 1 rightmost; with no parts, right is -1.
  Set(f, rs_road_part_left, CValue(0));
  Set(f, rs_road_part_right, CValue(parts - 1));
}

void Layers(const CScriptFrame& f) {
  Set(f, rs_bg_base_horizon, CValue(kBaseHorizon));
  for (int32_t i = 0; i < 10; ++i) {
    const LayerRow& row = kLayers[i];
    f.Self(rs_bg_layer_type)[i] = CValue(row.type);
    f.Self(rs_bg_layer_speed)[i] = CValue(row.speed);
    f.Self(rs_bg_layer_blur_amount)[i] = CValue(row.blur);
    // Three cases: layer 8 takes the road's height from the controller, or 196 if unset, and
    // ignores its table row; a fromBase row is shifted from the base, so layer 7 gets 135 + 44 =
    // 179; the others use their number as it is, such as 190 for layer 9.
    const double horizon = i == 8 ? R(f, rs_road_y_road, 196) : row.fromBase ? kBaseHorizon + row.horizon : row.horizon;
    f.Self(rs_bg_layer_horizon_y)[i] = CValue(horizon);
    f.Self(rs_bg_layer_has_surf)[i] = CValue(true);
    f.Self(rs_bg_layer_blur)[i] = CValue(false);
  }
  Set(f, rs_bg_layer_range, CValue(1440));
  Set(f, rs_bg_layer_range_clouds, CValue(1920));
}

// A saved sprite: a name from the save resolves to its index; a name or an
// index that no longer designates a sprite is undefined.
CValue SavedSprite(const CScriptFrame& f, const CValue& saved) {
  CValue sprite = saved;
  if (saved.Text() != nullptr) sprite = f.Call(rsfn_asset_get_index, {saved});
  return SpriteOk(f, sprite) ? sprite : CValue();
}

// Sets the built-in persistent flag on each instance that inst designates, so that it outlives a
// room change. A value that is neither an object nor a number from 0 up, such as the undefined
// result of a failed creation, is ignored.
void Persist(const CScriptFrame& f, const CValue& inst) {
  if (Num(inst, -1) < 0 && inst.Obj() == nullptr) return;
  const int32_t id = BuiltinVariable_Find("persistent");
  const CValue yes(true);
  QXL_WITH(o, f, inst) {
    const CValue self = o.SelfValue();
    if (id >= 0) BuiltinVariable_SetOnValue(&self.v, id, ARRAY_INDEX_NONE, &yes.v);
  }
}

// Only logs. The index k is the entry's place in the save, so the message points at the saved
// record and not at a created object.
void Skipped(const CScriptFrame& f, const char* what, int32_t k, const CValue& saved) {
  f.Call(rsfn_show_debug_message, {CValue(("scr_road_initialize: saved " + std::string(what) + " " + std::to_string(k) +
                                           " has no sprite " + Text(f, saved) + ", skipped")
                                              .c_str())});
}

// Each count falls back to 0 when the save controller or its field is absent, so the matching loop
// then does nothing. Array reads past the end yield undefined instead of raising.
void FromSave(const CScriptFrame& f) {
  const char* save = "obj_save_controller";
  const int32_t strips = int32_t(ReadNum(f, save, rs_bg_strips));
  const CValue campers = Call(f, rscall_scr_bg_get_id, {CValue("festival_6_campers")});
  for (int32_t c = 0; c < strips; ++c) {
    const CValue x = ReadAt(f, save, rs_bg_strip_set_x, c), id = ReadAt(f, save, rs_bg_strip_id, c);
    // A saved x of -1 is a marker for a filling strip rather than a position; the same value is
    // still passed on as x.
    const bool fill = Num(x, 0) == -1;
    const CValue strip = Call(f, rscall_scr_bg_strip_create, {id, CValue(fill), x});
    // The campers strip is created like the others and then flagged kill and dead, instead of
    // being left out of the loop. The handle is checked first because the flags can only be
    // written to a strip that was really made.
    if (Same(id, campers) && (strip.Obj() != nullptr || Num(strip, -1) >= 0)) {
      f.Of(strip, rs_kill) = CValue(true);
      f.Of(strip, rs_dead) = CValue(true);
    }
  }
  const int32_t objects = int32_t(ReadNum(f, save, rs_tmp_objects));
  for (int32_t k = 0; k < objects; ++k) {
    const CValue saved = ReadAt(f, save, rs_tmp_object_sprite, k);
    const CValue sprite = SavedSprite(f, saved);
    // Skipping just this entry keeps one missing sprite from costing the player the rest of the
    // saved objects.
    if (sprite.IsUndefined()) {
      Skipped(f, "road object", k, saved);
      continue;
    }
    Persist(f,
            Call(f, rscall_scr_create_road_temp_object,
                 {sprite, ReadAt(f, save, rs_tmp_object_x, k), CValue(0), ReadAt(f, save, rs_tmp_object_front, k),
                  ReadAt(f, save, rs_tmp_object_loop, k), CValue(false), ReadAt(f, save, rs_tmp_object_way_back, k)}));
  }
  const int32_t bgObjects = int32_t(ReadNum(f, save, rs_tmp_bg_objects));
  for (int32_t k = 0; k < bgObjects; ++k) {
    const CValue saved = ReadAt(f, save, rs_tmp_bg_object_sprite, k);
    const CValue sprite = SavedSprite(f, saved);
    if (sprite.IsUndefined()) {
      Skipped(f, "background object", k, saved);
      continue;
    }
    Persist(f, Call(f, rscall_scr_create_temp_bg_object,
                    {sprite, ReadAt(f, save, rs_tmp_bg_object_x, k), ReadAt(f, save, rs_tmp_bg_object_y, k),
                     ReadAt(f, save, rs_tmp_bg_object_layer, k), ReadAt(f, save, rs_tmp_bg_object_loop, k),
                     CValue(false), CValue(true)}));
  }
  // A weather the game does not know is still handed on; the line tells.
  const CValue weather = Field(f, save, rs_weather);
  if (!IsText(weather, "clear") && !IsText(weather, "rain") && !IsText(weather, "fog")) {
    f.Call(rsfn_show_debug_message,
           {CValue(("scr_road_initialize: saved weather " + Text(f, weather) + " is no weather").c_str())});
  }
  Call(f, rscall_scr_weather_change, {weather});
  Set(f, rs_hide_dest_hhs, CValue(false));
}

// Lays down clouds, then the "home" background set, then the dirt sidewalk. Unlike a loaded run, a
// new one also gets the "basic" cards added to its introspection deck, provided the stats
// controller has a deck with that method.
void NewRun(const CScriptFrame& f) {
  Call(f, rscall_scr_bg_strip_create, {Call(f, rscall_scr_bg_get_id, {CValue("clouds")}), CValue(true), CValue()});
  Call(f, rscall_scr_bg_strips_set_from_bgset, {Call(f, rscall_scr_bgset_get_id, {CValue("home")}), CValue(true)});
  Call(f, rscall_scr_bg_strip_create,
       {Call(f, rscall_scr_bg_get_id, {CValue("sidewalk_dirt_7")}), CValue(true), CValue()});
  const CValue deck = Field(f, "obj_stats_controller", rs_introspection_deck);
  if (deck.Obj() != nullptr) {
    const CValue add = Var(deck, rs_add_from_tag).Get();
    if (add.Obj() != nullptr) f.CallMethod(add, {CValue("basic")});
  }
}

// Yields -1 when the shader asset is missing, so the handle is never asked of an invalid shader.
// Sampler follows the same rule.
CValue Uniform(const CScriptFrame& f, const char* shader, const char* name) {
  const CValue s = Asset(f, shader);
  if (Num(s, -1) < 0) return CValue(-1);
  return f.Call(rfn_shader_get_uniform, {s, CValue(name)});
}
CValue Sampler(const CScriptFrame& f, const char* shader, const char* name) {
  const CValue s = Asset(f, shader);
  if (Num(s, -1) < 0) return CValue(-1);
  return f.Call(rfn_shader_get_sampler_index, {s, CValue(name)});
}

// Several shaders share uniform names such as texel_size, but a handle belongs to the one shader
// it was asked from, so each pairing keeps its own field.
void Shaders(const CScriptFrame& f) {
  Set(f, rs_u_blur_hc_texel_size, Uniform(f, "shd_road_blur", "texel_size"));
  Set(f, rs_u_blur_hc_blur_vector, Uniform(f, "shd_road_blur", "blur_vector"));
  Set(f, rs_u_blur_hc_photo_texel_size, Uniform(f, "shd_blur", "texel_size"));
  Set(f, rs_u_blur_hc_photo_blur_vector, Uniform(f, "shd_blur", "blur_vector"));
  Set(f, rs_u_blur_hc_et_texel_size, Uniform(f, "shd_road_blur_extra", "texel_size"));
  Set(f, rs_u_blur_hc_et_blur_vector, Uniform(f, "shd_road_blur_extra", "blur_vector"));
  Set(f, rs_u_blur_hc_et_tex, Sampler(f, "shd_road_blur_extra", "tex"));
  Set(f, rs_u_mix_amount, Uniform(f, "shd_road_mix", "mix_amount"));
  Set(f, rs_u_mix_tex, Sampler(f, "shd_road_mix", "tex"));
  Set(f, rs_u_mix_ag_amount, Uniform(f, "shd_road_mix_2", "mix_amount"));
  Set(f, rs_u_mix_ag_tex, Sampler(f, "shd_road_mix_2", "tex"));
  Set(f, rs_surf_ping, f.Call(rfn_surface_create, {CValue(480), CValue(270)}));
  Set(f, rs_surf_pong, f.Call(rfn_surface_create, {CValue(480), CValue(270)}));
  Set(f, rs_surf_extra, f.Call(rfn_surface_create, {CValue(480), CValue(270)}));
}

void DestinationView(const CScriptFrame& f) {
  Set(f, rs_current_dest_option, CValue(0));
  Set(f, rs_hovered_dest_option, CValue(-1));
  Set(f, rs_dest_mode, CValue("normal"));
  // The list holds pointers to the bindings, so the fields are zeroed through the originals and no
  // binding is copied.
  for (const CVariableBinding* b : {&rs_dest_car_dist, &rs_dest_intro_t, &rs_dest_tween_t, &rs_dest_tween_start,
                                    &rs_dest_tween_goal, &rs_dest_tween_option}) {
    Set(f, *b, CValue(0));
  }
  Set(f, rs_current_dest_option_name, CValue(""));
  Set(f, rs_dest_option_name_x, CValue(240));
  Set(f, rs_dest_option_name_y, CValue(8));
  Set(f, rs_dest_intro_time, CValue(120));
  Set(f, rs_dest_intro_time_race, CValue(400));
  Set(f, rs_dest_tween_time, CValue(40));
  Set(f, rs_dest_tween_time_normal, CValue(40));
  Set(f, rs_dest_tween_time_snap, CValue(12));
  Copy(f, rs_car_speed_x, rs_dest_car_dist);

  const CValue sprite = Asset(f, "spr_interact_button");
  const double w = SpriteW(f, sprite);
  Set(f, rs_int_btn_spr, sprite);
  Set(f, rs_int_btn_w, CValue(w));
  Set(f, rs_int_btn_h, CValue(240));
  // Centres the button on x 240, the middle of a 480-wide view: a sprite 64 wide starts at 208 and
  // ends at 272. The height is a fixed 240, not the sprite's own.
  Set(f, rs_interact_button_x, CValue(240 - w / 2));
  Set(f, rs_interact_button_y, CValue(0));
  Set(f, rs_interact_button_show, CValue(false));
  // A lower depth is drawn later, so depth - 1 puts the button just in front of the controller.
  const double depth = Num(Game_BuiltinVariable(f, "depth"), 0);
  const CValue button = Call(f, rscall_scr_create_button,
                             {CValue(240 - w / 2), CValue(0), CValue(depth - 1), sprite, CValue(w), CValue(240)});
  Persist(f, button);
  Set(f, rs_interact_button, button);

  Set(f, rs_sleep_t, CValue(0));
  Set(f, rs_sleep_fade_alpha, CValue(0));
  Set(f, rs_sleep_fade_time, CValue(20));
  Set(f, rs_sleep_fade_in, CValue(false));
  Set(f, rs_sleep_fade_out, CValue(false));
  Set(f, rs_road_mode, CValue("driving"));
}

}  // namespace road_scene_setup

// The controller must exist before the block that initialises it, so all objects are made first.
// Wheels and car stats follow once its state is complete.
QXL_SCRIPT(scr_setup_road_controller) {
  using namespace road_scene_setup;
  for (const char* object :
       {"obj_social_ui", "obj_road_controller", "obj_drive_ui", "obj_calendar", "obj_skill_ui", "obj_journal",
        "obj_camera", "obj_music_menu", "obj_pedestrian_controller", "obj_map_3d_test"}) {
    Make(f, object, 0, 0, -1);
  }
  QXL_WITH(rc, f, Obj(f, "obj_road_controller")) {
    rc.Call(qxl_Script_scr_road_initialize);
    WithCall(rc, rscall_scr_hhs_in_car_update);
  }
  Call(f, rscall_scr_car_stats_update, {::Global(rs_CURRENT_CAR).Get()});
  Call(f, rscall_scr_upgrades_disable_items);
  const CValue wheels = Call(f, rscall_scr_upgrade_get_id, {CValue("basic_wheels")});
  // Slot 5 is overwritten on new and loaded runs alike, as the loading flag is not consulted here.
  if (Exists(f, "obj_stats_controller")) f.Of(Obj(f, "obj_stats_controller"), rs_upg_id)[5] = wheels;
}

// Expects the road controller as self, since each field below is written to it.
QXL_SCRIPT(scr_road_initialize) {
  using namespace road_scene_setup;
  Call(f, rscall_scr_road_event_deck_setup);
  Call(f, rscall_scr_introspection_deck_update, {CValue("env")});
  Call(f, rscall_scr_introspection_deck_update, {CValue("road")});

  const CValue stop = Call(f, rscall_scr_create_button_text,
                           {CValue(240), CValue(80), CValue(-1), CValue("[STOP FOR HITCHHIKER]"), Asset(f, "fnt_ui")});
  Set(f, rs_hh_stop_button, stop);
  // The stop button starts inactive. The check accepts either a struct or an instance number, and
  // skips the write if creation gave neither.
  if (stop.Obj() != nullptr || Num(stop, -1) >= 0) f.Of(stop, rs_active) = CValue(false);
  Set(f, rs_collision_car, Make(f, "obj_collision_car", R(f, rs_car_x), R(f, rs_road_y), -1));

  RoadParts(f);
  Layers(f);
  if (GFlag(rs_IS_LOADING)) {
    FromSave(f);
  } else {
    NewRun(f);
  }
  // The two preset entries apply nothing before the first road reloads the queue.
  Set(f, rs_env_changes, CValue(2));
  const double presetPos[2] = {25, 75};
  for (int32_t i = 0; i < 2; ++i) {
    f.Self(rs_env_change_layer)[i] = CValue(3);
    f.Self(rs_env_change_car_pos)[i] = CValue(presetPos[i]);
    f.Self(rs_env_change_done)[i] = CValue(false);
    f.Self(rs_env_change_env)[i] = CValue("none");
    f.Self(rs_env_change_bg_id)[i] = CValue(-1);
  }
  f.Call(qxl_Script_scr_road_bg_setup);
  Shaders(f);
  DestinationView(f);

  Copy(f, rs_car_pos_world, rs_car_pos);
  Copy(f, rs_old_car_pos, rs_car_pos);
  const double posMax = R(f, rs_car_pos_max, 100);
  // Scales progress along the road to the next destination's length: position 25 of 100 with a
  // length of 800 gives 200. A maximum of zero gives 0 rather than a division by zero.
  const double destPos = posMax > 0 ? R(f, rs_car_pos) / posMax * R(f, rs_next_dest_length) : 0;
  Set(f, rs_dest_pos, CValue(destPos));
  // Old and current positions start equal, so the first comparison between them sees no movement.
  Set(f, rs_old_dest_pos, CValue(destPos));
  Set(f, rs_road_part_speed, CValue(0));

  // The two calls below already run with the flag set.
  Set(f, rs_initialized, CValue(true));
  Call(f, rscall_scr_road_buffs_update);
  Call(f, rscall_scr_music_disable_cds);
}

QXL_SCRIPT(scr_road_parts_clean_up) {
  using namespace road_scene_setup;
  const int32_t parts = int32_t(R(f, rs_road_parts));
  const double w = R(f, rs_road_part_w);
  // Leaves before any element is read when there are no parts, or when the position array is
  // shorter than the stored count.
  if (parts <= 0 || f.Self(rs_road_part_x).Length() < parts) return;
  // Positions are read afresh on each pass, so a part moved earlier is seen at its new place. Both
  // tests are one-sided: neighbours closer than one width are left alone, which also spares the
  // seam between the rightmost and leftmost parts.
  for (int32_t i = 0; i < parts; ++i) {
    // Neighbours wrap around: with 8 parts, part 0 has 7 before it and part 7 has 0 after it.
    const int32_t prev = i == 0 ? parts - 1 : i - 1, next = i + 1 == parts ? 0 : i + 1;
    const double before = AtNum(f, rs_road_part_x, prev);
    if (AtNum(f, rs_road_part_x, i) > before + w) f.Self(rs_road_part_x)[i] = CValue(before + w);
    const double after = AtNum(f, rs_road_part_x, next);
    if (AtNum(f, rs_road_part_x, i) < after - w) f.Self(rs_road_part_x)[i] = CValue(after - w);
  }
}

RS_BIND_SCRIPT(scr_setup_road_controller)
RS_BIND_SCRIPT(scr_road_initialize)
RS_BIND_SCRIPT(scr_road_parts_clean_up)
