// The strip object's events: it measures its extent, grows one part a step
// while its right end is within the edge margin, ends once its end part is
// in and its parts are gone, and publishes its span as visible water.
// Invariant: at most one part is added and one dropped per strip and step;
// a dead strip adds nothing and destroys itself when its list is empty.
#include <algorithm>

#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"

QXL_EVENT(obj_bg_strip, Create, 0) {
  for (const CVariableBinding* flag : {&var_water_1, &var_water_2, &var_water_3, &var_animate, &var_short_lived,
                                       &var_remove_left, &var_kill, &var_dead}) {
    f.Self(*flag) = CValue(false);
  }
  f.Self(var_birth) = CValue(true);
  f.Self(var_set_x) = CValue(-1);
  f.Self(var_short_lived_p) = CValue(0);
  f.Self(var_short_lived_parts) = CValue(bg_kit::Irandom(f, 2) + 2);
  f.Self(var_parts) = CValue(0);
  f.Self(var_bg_id) = CValue(0);
  f.Self(var_bg_layer) = CValue(0);
  f.Self(var_layer_z) = CValue(0);
  f.Self(var_left_x) = CValue(480);
  f.Self(var_right_x) = CValue(480);
  f.Self(var_edge_w) = CValue(100);
  f.Self(var_delete_struct) = CValue(-1);
  f.Self(var_part_list) = f.Call(fn_ds_list_create);
  f.Self(var_dynamic_sprites) = f.Call(fn_ds_list_create);
}

QXL_EVENT(obj_bg_strip, Step, 0) {
  using namespace bg_kit;
  if (Flag(Global(var_DEBUG_COMMANDS).Get()) &&
      f.Call(fn_keyboard_check_pressed, {f.Call(fn_ord, {f.Call(fn_string, {f.Self(var_bg_layer)})})}).Bool()) {
    f.Self(var_kill) = CValue(true);
  }
  const CValue parts = f.Self(var_part_list);
  const int32_t n = f.Call(fn_ds_list_size, {parts}).Int();
  if (n > 0) {
    const CValue last = f.Call(fn_ds_list_find_value, {parts, CValue(n - 1)});
    const CValue first = f.Call(fn_ds_list_find_value, {parts, CValue(0)});
    f.Self(var_right_x) = CValue(f.Of(last, var_x)) + CValue(f.Of(last, var_w));
    f.Self(var_left_x) = f.Of(first, var_x).Get();
  }
  if (f.Self(var_dead).Bool()) {
    if (n == 0) {
      f.Call(fn_instance_destroy);
      return;
    }
  } else if (f.Self(var_right_x).Get() <= 480 + CValue(f.Self(var_edge_w))) {
    f.Call(qxl_Script_scr_bg_strip_add_part, {f.SelfValue()});
  }
  const CVariableBinding* flags[] = {&var_water_1, &var_water_2, &var_water_3};
  const CValue road = Road(f);
  for (int32_t k = 0; k < 3; ++k) {
    if (!f.Self(*flags[k]).Bool()) continue;
    f.Of(road, var_water_left)[k] = CValue(std::max(f.Self(var_left_x).Real(), 0.0));
    f.Of(road, var_water_right)[k] = CValue(std::min(f.Self(var_right_x).Real(), 480.0));
  }
}

QXL_EVENT(obj_bg_strip, Step, 2) {
  if (!f.Self(var_remove_left).Bool()) return;
  f.Call(qxl_Script_scr_bg_strip_remove_left, {f.SelfValue()});
  f.Self(var_remove_left) = CValue(false);
}

QXL_EVENT(obj_bg_strip, Destroy, 0) {
  if (f.Call(qxl_Script_scr_bg_is_sidewalk, {f.Self(var_bg_id)}).Bool()) {
    f.Of(bg_kit::Road(f), var_sidewalk_active) = CValue(false);
  }
}

QXL_EVENT(obj_bg_strip, CleanUp, 0) {
  f.Call(fn_ds_list_destroy, {f.Self(var_part_list)});
  f.Call(fn_ds_list_destroy, {f.Self(var_dynamic_sprites)});
}
