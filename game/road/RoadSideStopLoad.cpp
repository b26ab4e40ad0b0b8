// Loading a side stop into the road controller: the row of option buildings
// laid out from the side-stop table, each with its sprite, size, place,
// icon and (for shops and garages) its shop, and where on the road the stop
// begins. Runs with the controller as self.
// Invariant: a margin of 128, then per option the spacing and its width,
// then a margin of 128; entries beyond the new count are left as they were.
#include "game/road/RoadScripts.h"
#include "game/road/RoadSetup.h"
#include "game/road/step/PlaceNames.h"

#define SIDE_STOP_VAR(name) \
  inline CVariableBinding ssl_##name { #name }

namespace side_stop_load {

SIDE_STOP_VAR(start_up_from_nothing);
SIDE_STOP_VAR(sss_icons);
SIDE_STOP_VAR(sss_icon);
SIDE_STOP_VAR(side_stop_length);
SIDE_STOP_VAR(side_stop_start_x);
SIDE_STOP_VAR(side_stop_option_id);
SIDE_STOP_VAR(side_stop_option_type);
SIDE_STOP_VAR(side_stop_option_sprite);
SIDE_STOP_VAR(side_stop_option_w);
SIDE_STOP_VAR(side_stop_option_h);
SIDE_STOP_VAR(side_stop_option_x);
SIDE_STOP_VAR(side_stop_option_x_extra);
SIDE_STOP_VAR(side_stop_option_draw_x);
SIDE_STOP_VAR(side_stop_option_dot);
SIDE_STOP_VAR(side_stop_option_bar_x);
SIDE_STOP_VAR(side_stop_shop);
SIDE_STOP_VAR(dest_option_spacing);
SIDE_STOP_VAR(option_interact_x);
SIDE_STOP_VAR(option_ss_icon);
SIDE_STOP_VAR(option_shop_item_pool);
SIDE_STOP_VAR(option_shop_type);
SIDE_STOP_VAR(scr_destination_option_get_id);
SIDE_STOP_VAR(scr_destination_option_get_sprite);
SIDE_STOP_VAR(scr_destination_option_get_type);
SIDE_STOP_VAR(scr_create_shop);
SIDE_STOP_VAR(scr_load_side_stop);

using namespace place_kit;

// Element i of an array, undefined beyond its end.
CValue Elem(const CValue& a, int32_t i) { return (i >= 0 && i < a.Length()) ? a[i] : CValue(); }

}  // namespace side_stop_load

QXL_SCRIPT(scr_load_side_stop) {
  using namespace side_stop_load;
  const int32_t s = static_cast<int32_t>(Num(f.Arg(0)));
  auto table = [&](const CVariableBinding& b) { return SafeRead(f, "obj_destination_list", b); };
  f.Self(ssl_start_up_from_nothing) = CValue(false);
  RC_SET(side_stop_exists, true);
  double xx = 128;
  const int32_t n = static_cast<int32_t>(Num(Elem(table(rc_side_stop_options), s)));
  RC_SET(side_stop_options, n);
  f.Self(ssl_sss_icons) = CValue(n);
  const CValue names = Elem(table(rc_side_stop_option), s);
  const double spacing = Num(table(ssl_dest_option_spacing), 32);
  for (int32_t k = 0; k < n; ++k) {
    const CValue name = Elem(names, k);
    f.Self(rc_side_stop_option)[k] = name;
    const CValue id = Game_CallByName(f, ssl_scr_destination_option_get_id, {name});
    const int32_t kind = static_cast<int32_t>(Num(id, -1));
    f.Self(ssl_side_stop_option_id)[k] = id;
    f.Self(ssl_side_stop_option_type)[k] = CValue("building");
    const CValue sprite = Game_CallByName(f, ssl_scr_destination_option_get_sprite, {name});
    f.Self(ssl_side_stop_option_sprite)[k] = sprite;
    double w = SpriteW(f, sprite);
    if (IsText(name, "junk_yard")) w -= 700;
    f.Self(ssl_side_stop_option_w)[k] = CValue(w);
    f.Self(ssl_side_stop_option_h)[k] = CValue(SpriteH(f, sprite));
    f.Self(ssl_side_stop_option_x)[k] = CValue(xx + spacing);
    f.Self(ssl_side_stop_option_x_extra)[k] = Elem(table(ssl_option_interact_x), kind);
    f.Self(ssl_side_stop_option_draw_x)[k] = CValue(0);
    f.Self(ssl_side_stop_option_dot)[k] = CValue(kNoone);
    xx += w + spacing;
    f.Self(ssl_sss_icon)[k] = Elem(table(ssl_option_ss_icon), kind);
    const CValue type = Game_CallByName(f, ssl_scr_destination_option_get_type, {name});
    if (IsText(type, "shop") || IsText(type, "garage")) {
      f.Self(ssl_side_stop_shop)[k] =
          Game_CallByName(f, ssl_scr_create_shop,
                          {Elem(table(ssl_option_shop_item_pool), kind), Elem(table(ssl_option_shop_type), kind)});
    }
  }
  f.Self(ssl_side_stop_length) = CValue(xx + 128);
  const double start = R(f, rc_car_pos_world) + 480;
  f.Self(ssl_side_stop_start_x) = CValue(start);
  const double roadLength = R(f, rc_road_length), max = R(f, rc_car_pos_max, 100);
  RC_SET(side_stop_start_x_car_pos, roadLength != 0 ? start / roadLength * max : 0);
  for (int32_t k = 0; k < n; ++k) {
    const double x = Num(f.Self(ssl_side_stop_option_x)[k].Get());
    f.Self(ssl_side_stop_option_bar_x)[k] = CValue(xx + 128 != 0 ? x / (xx + 128) * max : 0);
  }
}

QXL_GLOBAL_SCRIPT(scr_load_side_stop) {
  Global(side_stop_load::ssl_scr_load_side_stop) = CValue::Method(&qxl_Script_scr_load_side_stop, nullptr);
}

#undef SIDE_STOP_VAR
