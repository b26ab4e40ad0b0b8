// The road-sign state of the road being driven, from a save, on the calling
// road controller; and the option list and small icons of a side-stop sign,
// from the destination table. Nothing in the game calls either yet.
// Invariant: a sign at or behind the car is done and hidden; with no road
// end (car_pos_max 0) no sign counts as passed and none gets a scene place;
// a side-stop kind the tables do not hold fills nothing.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestScripts.h"
#include "game/loading/LoadKit.h"

QXL_SCRIPT(scr_load_road_from_save) {
  using namespace load_kit;
  const auto r = [&](const std::string& key, double fallback) { return ReadReal(f, "road", key, fallback); };
  f.Self(ldr_road_t) = CValue(ReadReal(f, "world", "road_t", 0));
  f.Self(ldr_road_signs) = CValue(r("road_signs", 0));
  const double end = Num(f.Self(ldr_car_pos_max), 0);
  const double length = Num(f.Self(ldr_road_length), 0);
  for (int i = 0; i < Passes(Num(f.Self(ldr_road_signs), 0)); ++i) {
    f.Self(ldr_road_sign_done)[i] = CValue(On(r(Key("road_sign_done_", i), 0)));
    f.Self(ldr_road_sign)[i] = ReadText(f, "road", Key("road_sign_", i), "none");
    const double x = r(Key("road_sign_x_", i), 0);
    f.Self(ldr_road_sign_x)[i] = CValue(x);
    f.Self(ldr_road_sign_id)[i] = CValue(r(Key("road_sign_id_", i), 0));
    f.Self(ldr_road_sign_world_x)[i] = CValue(end != 0 ? length * x / end : 0.0);
  }
  f.Self(ldr_speed_signs) = CValue(r("speed_signs", 0));
  for (int i = 0; i < Passes(Num(f.Self(ldr_speed_signs), 0)); ++i) {
    f.Self(ldr_speed_sign_value)[i] = CValue(r(Key("speed_sign_value_", i), 50));
  }
  if (end == 0) return;
  const double car = Num(f.Self(ldr_car_pos), 0);
  for (int i = 0; i < Passes(Num(f.Self(ldr_road_signs), 0)); ++i) {
    if (car >= Num(f.Self(ldr_road_sign_x)[i], 0)) {
      f.Self(ldr_road_sign_draw)[i] = CValue(false);
      f.Self(ldr_road_sign_done)[i] = CValue(true);
    }
  }
}

QXL_SCRIPT(scr_load_side_stop_icons) {
  using namespace load_kit;
  if (!Exists(f, "obj_destination_list")) return;
  const CValue list = Obj(f, "obj_destination_list");
  const CValue counts = f.Of(list, ldr_side_stop_options);
  const int kind = IndexIn(Num(f.Arg(0), -1), counts.Length());
  if (kind < 0) return;
  const CValue options = At(f.Of(list, ldr_side_stop_option), kind);
  const CValue icons = f.Of(list, ldr_option_ss_icon);
  f.Self(ldr_sss_icons) = CValue(counts[kind]);
  for (int i = 0; i < Passes(Num(counts[kind], 0)); ++i) {
    const CValue option = At(options, i);
    f.Self(ldr_side_stop_option)[i] = option;
    const CValue id =
        CallScript(f, ldrcall_scr_destination_option_get_id, qxl_Script_scr_destination_option_get_id, {option});
    // An option the option table lacks has no icon.
    const int k = IndexIn(Num(id, -1), icons.Length());
    f.Self(ldr_sss_icon)[i] = k >= 0 ? CValue(icons[k]) : CValue(-1);
  }
}

LDR_BIND_SCRIPT(scr_load_road_from_save)
LDR_BIND_SCRIPT(scr_load_side_stop_icons)
