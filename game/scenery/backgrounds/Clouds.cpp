// The sky's clouds: small clouds (one sprite each) and big banks of two to
// four parts 480 pixels apart, as structs the sky keeps in two arrays, and
// the scripts that add ten small clouds, one big cloud, or clear them all.
// Invariants: a bank's part_x is x + 480 * index after every update; the
// sky's clouds and big_clouds equal the lengths these scripts leave.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "game/scenery/weather/AtmosKit.h"

namespace clouds {

// The moves both kinds share: their own drift, a hundredth of the road's
// scroll and the wind, and the far layer's height while a road exists.
void Drift(const CScriptFrame& f) {
  using namespace atmos;
  const CValue road = Road(f), multiplier = Read(f, Sky(f), at_cloud_multiplier);
  if (Exists(f, road)) {
    f.Self(at_x) += CValue(f.Self(at_x_speed)) * multiplier + CValue(f.Of(road, at_road_part_speed)) * 0.01;
    f.Self(at_x) += CValue(f.Of(road, at_wind_strength)) * CValue(f.Self(at_x_speed)) * 2;
    f.Self(at_y) = f.Call(qxl_Script_scr_bg_calc_parallax_y, {CValue(0)}) + CValue(f.Of(road, at_cam_y));
  } else {
    f.Self(at_x) += CValue(f.Self(at_x_speed)) * multiplier;
  }
}

CValue FromTag(const CScriptFrame& f, const char* tag) {
  return Game_CallByName(f, acall_scr_get_random_asset_from_tag, {CValue(tag)});
}

}  // namespace clouds

QXL_SCRIPT(struct_cloud_update) { clouds::Drift(f); }

QXL_SCRIPT(struct_cloud_draw) {
  const CValue blend = atmos::Read(f, atmos::Sky(f), at_sky_blend);
  f.Call(afn_draw_sprite_ext,
         {f.Self(at_sprite), CValue(0), f.Self(at_x), f.Self(at_y), CValue(1), CValue(1), CValue(0), blend, CValue(1)});
}

QXL_CONSTRUCTOR(struct_cloud) {
  f.Self(at_sprite) = f.Arg(0);
  f.Self(at_x) = f.Arg(1);
  f.Self(at_y) = f.Arg(2);
  f.Self(at_x_speed) = f.Arg(3);
  f.Self(at_update) = f.Method(&qxl_Script_struct_cloud_update);
  f.Self(at_draw) = f.Method(&qxl_Script_struct_cloud_draw);
}

QXL_SCRIPT(struct_big_cloud_update) {
  clouds::Drift(f);
  const int32_t parts = f.Self(at_parts).Int();
  for (int32_t i = 0; i < parts; ++i) f.Self(at_part_x)[i] = CValue(f.Self(at_x)) + 480 * i;
}

QXL_SCRIPT(struct_big_cloud_draw) {
  const int32_t parts = f.Self(at_parts).Int();
  for (int32_t i = 0; i < parts; ++i) {
    f.Call(afn_draw_sprite, {f.Self(at_part_sprite)[i], CValue(0), f.Self(at_part_x)[i], f.Self(at_y)});
  }
}

QXL_CONSTRUCTOR(struct_big_cloud) {
  const CValue x = f.Arg(0);
  f.Self(at_x) = x;
  f.Self(at_y) = CValue(-64);
  f.Self(at_type) = f.Call(afn_choose, {CValue("chonky"), CValue("chonky"), CValue("stack")});
  f.Self(at_parts) = CValue(atmos::Irandom(f, 2) + 2);
  f.Self(at_x_speed) = CValue(-0.04);
  const bool chonky = atmos::IsText(f.Self(at_type).Get(), "chonky");
  const char* first = chonky ? "cloud_chonky_start" : "cloud_stack_start";
  const char* middle = chonky ? "bg_0_clouds_1" : "cloud_stack_part";
  const char* last = chonky ? "cloud_chonky_end" : "cloud_stack_end";
  const int32_t parts = f.Self(at_parts).Int();
  f.Self(at_part_sprite)[0] = clouds::FromTag(f, first);
  f.Self(at_part_x)[0] = x;
  for (int32_t i = 1; i < parts - 1; ++i) {
    f.Self(at_part_sprite)[i] = clouds::FromTag(f, middle);
    f.Self(at_part_x)[i] = x + 480 * i;
  }
  f.Self(at_part_sprite)[parts - 1] = clouds::FromTag(f, last);
  f.Self(at_part_x)[parts - 1] = x + 480 * (parts - 1);
  f.Self(at_update) = f.Method(&qxl_Script_struct_big_cloud_update);
  f.Self(at_draw) = f.Method(&qxl_Script_struct_big_cloud_draw);
}

QXL_SCRIPT(scr_create_clouds_small) {
  using namespace atmos;
  CValue x0 = f.Arg(0).IsUndefined() ? CValue(-1) : f.Arg(0);
  const CValue sky = Sky(f);
  if (!Exists(f, sky)) return;
  QXL_WITH(w, f, sky) {
    int32_t i = Num(w.Self(at_clouds).Get()) > 0 ? w.Self(at_clouds).Int() : 0;
    for (int k = 0; k < 10; ++k) {
      if (x0 == -1) x0 = CValue(Irandom(f, 480));
      const CValue list = w.Self(at_cloud_sprite_list).Get();
      const CValue s = list.Obj() != nullptr ? f.CallMethod(f.Of(list, at_get)) : CValue(-1);
      const CValue cloud = New(f, Global(acall_struct_cloud).Get(),
                               {s, x0 + Irandom(f, 480), CValue(0), CValue(-0.05 - Random(f, 0.15))});
      w.Self(at_cloud)[i] = cloud;
      ++i;
    }
    w.Self(at_clouds) = CValue(w.Self(at_cloud).Length());
  }
}

QXL_SCRIPT(scr_create_cloud_big) {
  using namespace atmos;
  CValue x0 = f.Arg(0).IsUndefined() ? CValue(-1) : f.Arg(0);
  if (x0 == -1) x0 = CValue(Irandom(f, 480));
  const CValue sky = Sky(f);
  if (!Exists(f, sky)) return;
  QXL_WITH(w, f, sky) {
    const int32_t n = Num(w.Self(at_big_clouds).Get()) > 0 ? w.Self(at_big_clouds).Int() : 0;
    w.Self(at_big_cloud)[n] = New(f, Global(acall_struct_big_cloud).Get(), {x0});
    w.Self(at_big_clouds) = CValue(n + 1);
  }
}

QXL_SCRIPT(scr_clear_clouds) {
  using namespace atmos;
  const CValue sky = Sky(f);
  if (!Exists(f, sky)) return;
  QXL_WITH(w, f, sky) {
    const int32_t n = w.Self(at_clouds).Int();
    for (int32_t i = 0; i < n && i < w.Self(at_cloud).Length(); ++i) w.Self(at_cloud)[i] = CValue();
    // A new empty array: the sky holds the only reference to the old one.
    w.Self(at_cloud) = w.Call(afn_array_create, {CValue(0)});
    w.Self(at_clouds) = CValue(0);
    const int32_t b = w.Self(at_big_clouds).Int();
    for (int32_t i = 0; i < b && i < w.Self(at_big_cloud).Length(); ++i) w.Self(at_big_cloud)[i] = CValue();
    w.Self(at_big_clouds) = CValue(0);
  }
}

QXL_GLOBAL_SCRIPT(scr_cloud_structs) {
  AT_BIND(struct_cloud);
  AT_BIND(struct_big_cloud);
}

QXL_GLOBAL_SCRIPT(scr_create_clouds_small) {
  AT_BIND(scr_create_clouds_small);
  AT_BIND(scr_create_cloud_big);
  AT_BIND(scr_clear_clouds);
}
