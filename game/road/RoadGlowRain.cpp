// Two drawing steps of the road controller's Draw: the glow that marks the
// usable place at a destination (noise pattern under a gradient mask), and
// the rain: the main rain surface added at the rain's strength, then a faint
// second layer masked by the front of the scene.
// Invariant: both leave the normal blend mode and no shader set, whatever
// they found; neither creates or checks a surface (the Draw event has).
#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"

namespace road_glow_rain {

using namespace road_scripts;

constexpr int kBlendNormal = 0, kBlendAdd = 1, kBlendOne = 2, kBlendInvSrcAlpha = 6;

}  // namespace road_glow_rain

QXL_SCRIPT(scr_road_controller_draw_interact_glow) {
  using namespace road_glow_rain;
  // The camera's y counts twice, as in the Draw End's own placement of the glow.
  const double gx = R(f, rs_cam_x) + (240 - R(f, rs_dest_pos)) + R(f, rs_interact_glow_x);
  const double gy =
      R(f, rs_cam_y) + R(f, rs_cam_y) + R(f, rs_interact_glow_y) + R(f, rs_road_y) - R(f, rs_interact_glow_h);
  f.Call(rsfn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)});
  f.Call(rsfn_shader_set, {Asset(f, "shd_road_interact_glow")});
  f.Call(rsfn_shader_set_uniform_f, {f.Self(rs_u_interact_glow_time).Get(), f.Self(rs_interact_glow_t).Get()});
  f.Call(rsfn_shader_set_uniform_f, {f.Self(rs_u_interact_glow_col).Get(), At(f, rs_ig_col_rgb, 0),
                                     At(f, rs_ig_col_rgb, 1), At(f, rs_ig_col_rgb, 2)});
  f.Call(rsfn_texture_set_stage, {f.Self(rs_u_interact_glow_noise_tex).Get(),
                                  f.Call(rfn_sprite_get_texture, {Asset(f, "spr_interact_glow_noise"), CValue(0)})});
  f.Call(rsfn_texture_set_stage, {f.Self(rs_u_interact_glow_alpha_tex).Get(),
                                  f.Call(rfn_sprite_get_texture, {f.Self(rs_ig_gradient_sprite).Get(), CValue(0)})});
  const CValue button = f.Self(rs_interact_button).Get();
  bool hovered = false;
  if (Num(button, -1) >= 0 && f.Call(rfn_instance_exists, {button}).Bool()) {
    hovered = Flag(f.Of(button, rs_hovered).Get());
  }
  const double a = hovered ? 0.9 : 0.8;
  f.Call(rsfn_draw_surface_ext, {f.Self(rs_interact_glow_surf).Get(), CValue(gx), CValue(gy), CValue(1), CValue(1),
                                 CValue(0), CValue(kWhite), CValue(R(f, rs_ig_surf_alpha) * a)});
  f.Call(rsfn_shader_reset);
  f.Call(rsfn_gpu_set_blendmode, {CValue(kBlendNormal)});
}

QXL_SCRIPT(scr_road_controller_draw_rain) {
  using namespace road_glow_rain;
  const CValue night = f.Arg(0);
  const bool noMask = f.Arg(1).IsUndefined() ? false : Flag(f.Arg(1));
  f.Call(rsfn_gpu_set_blendmode, {CValue(kBlendAdd)});
  f.Call(rsfn_draw_surface_ext, {f.Self(rs_rain_surf).Get(), CValue(0), CValue(0), CValue(1), CValue(1), CValue(0),
                                 CValue(kWhite), f.Self(rs_overall_rain_alpha).Get()});
  f.Call(rsfn_gpu_set_blendmode, {CValue(kBlendNormal)});
  if (noMask) return;
  f.Call(rsfn_gpu_set_blendmode, {CValue(kBlendAdd)});
  f.Call(rsfn_shader_set, {Asset(f, "shd_road_rain_mask")});
  f.Call(rsfn_shader_set_uniform_f, {f.Self(rs_u_alpha_mask_invert_rain).Get(), CValue(0)});
  f.Call(rsfn_shader_set_uniform_f, {f.Self(rs_u_alpha_mask_invert_alpha_mask).Get(), CValue(noMask ? 1 : 0)});
  f.Call(rsfn_shader_set_uniform_f, {f.Self(rs_u_alpha_mask_night_rain).Get(), CValue(Flag(night) ? 1 : 0)});
  f.Call(rsfn_texture_set_stage, {f.Self(rs_u_alpha_mask_tex_rain).Get(),
                                  f.Call(rsfn_surface_get_texture, {f.Self(rs_front_full_surf).Get()})});
  f.Call(rsfn_draw_surface_stretched_ext,
         {f.Self(rs_rain_surf_2).Get(), CValue(0), CValue(-1), CValue(480), CValue(270), CValue(kWhite), CValue(0.15)});
  f.Call(rsfn_shader_reset);
  f.Call(rsfn_gpu_set_blendmode, {CValue(kBlendNormal)});
}

RS_BIND_SCRIPT(scr_road_controller_draw_interact_glow)
RS_BIND_SCRIPT(scr_road_controller_draw_rain)
