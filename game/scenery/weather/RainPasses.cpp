// The falling rain of the road scene, drawn by the rain shader into two
// surfaces: the first pass (day or night, moving positions) every second
// frame, the second (full force, no night) every frame; the road
// controller lays both over the scene.
// Invariants: the three rain surfaces exist (made again at their nominal
// size when lost) before anything draws into them; the positions and the
// wave advance only on first-pass frames.
#include "game/scenery/weather/AtmosKit.h"

namespace rain_passes {

// Surfaces can vanish between frames, so the handle is tested on every call. A lost one is
// replaced and the new handle is stored back in the same field.
void Ensure(const CScriptFrame& f, const CVariableBinding& surface) {
  if (f.Call(afn_surface_exists, {f.Self(surface)}).Bool()) return;
  f.Self(surface) = f.Call(afn_surface_create, {f.Self(at_rain_surf_w), f.Self(at_rain_surf_h)});
}

CValue Texture(const CScriptFrame& f, const char* sprite, int frame) {
  return f.Call(afn_sprite_get_texture, {atmos::Asset(f, sprite), CValue(frame)});
}

// The scale (from rain_surf's size in both passes) and the position.
void ScaleAndPos(const CScriptFrame& f) {
  // Both passes measure rain_surf, even while the second draws into rain_surf_2; Ensure makes the
  // two at the same nominal size. A 960 x 540 surface gives a scale of 2 by 2.
  const CValue w = f.Call(afn_surface_get_width, {f.Self(at_rain_surf)}) / 480.0;
  const CValue h = f.Call(afn_surface_get_height, {f.Self(at_rain_surf)}) / 270.0;
  f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_scale), w, h});
  f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_pos), f.Self(at_jr_pos)});
}

}  // namespace rain_passes

QXL_SCRIPT(scr_pre_draw_rain) {
  using namespace rain_passes;
  // All three are checked before the first target is set, so no pass can start on a lost surface.
  Ensure(f, at_rain_surf);
  Ensure(f, at_rain_surf_0);
  Ensure(f, at_rain_surf_2);
  const CValue shader = atmos::Asset(f, "shd_road_rain_layers");
  f.Call(afn_surface_set_target, {f.Self(at_rain_surf)});
  // With rain_draw off, nothing is cleared or drawn, so rain_surf keeps its last picture and the
  // positions stand still.
  if (f.Self(at_rain_draw).Bool()) {
    f.Call(afn_draw_clear, {CValue(0)});
    f.Call(afn_shader_set, {shader});
    // Uniforms go to the shader that is current, so this must follow shader_set.
    ScaleAndPos(f);
    f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_pos2), f.Self(at_jr_pos2)});
    f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_wave_pos), f.Self(at_jr_wave_pos)});
    f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rain1), Texture(f, "spr_rain_texture_1", 0)});
    f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rain2), Texture(f, "spr_rain_texture_2", 0)});
    f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rainwave1), Texture(f, "spr_rain_wave_1", 0)});
    f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rainwave2), Texture(f, "spr_rain_wave_1", 1)});
    f.Call(afn_texture_set_stage,
           {f.Self(at_jr_uni_night_tex), f.Call(afn_surface_get_texture, {f.Self(at_light_surf)})});
    f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_night), CValue(f.Self(at_is_night).Bool() ? 1 : 0)});
    f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_full_force), CValue(0)});
    // Drawing rain_surf_0 makes the shader run over that surface's area; the uniforms and textures
    // set above must be in place by now.
    f.Call(afn_draw_surface, {f.Self(at_rain_surf_0), CValue(0), CValue(0)});
    f.Call(afn_shader_reset);
    // The positions move after the draw, so this frame showed the old values. The first steps by a
    // fixed 0.01, the second with the road: a speed of 2 adds 0.2.
    f.Self(at_jr_pos) = CValue(f.Self(at_jr_pos)) - 0.01;
    f.Self(at_jr_pos2) += CValue(f.Self(at_road_part_speed)) * 0.1;
    if (f.Self(at_jr_wave_move).Bool()) {
      // A wave travels from 1.25 down to -0.5, a span of 1.75. At a speed of 0.025 that takes
      // about 70 first-pass frames, at 0.05 about 35.
      f.Self(at_jr_wave_pos) = CValue(f.Self(at_jr_wave_pos)) - CValue(f.Self(at_jr_speed));
      if (CValue(f.Self(at_jr_wave_pos)) <= -0.5) {
        f.Self(at_jr_speed) = f.Call(afn_choose, {CValue(0.025), CValue(0.04), CValue(0.015), CValue(0.05)});
        // One wave in four is followed by a rest of 12 to 24 first-pass frames. The position goes
        // back to 1.25 either way, so a resting wave waits at its start.
        if (atmos::Chance(f, 25)) {
          f.Self(at_jr_wave_pause_t) = CValue(0);
          f.Self(at_jr_wave_pause_time) = CValue(12 + atmos::Irandom(f, 12));
          f.Self(at_jr_wave_move) = CValue(false);
        }
        f.Self(at_jr_wave_pos) = CValue(1.25);
      }
    } else {
      ++f.Self(at_jr_wave_pause_t);
      // The rest ends here, but the wave itself moves only from the next first-pass frame.
      if (CValue(f.Self(at_jr_wave_pause_t)) >= CValue(f.Self(at_jr_wave_pause_time))) {
        f.Self(at_jr_wave_pause_t) = CValue(0);
        f.Self(at_jr_wave_move) = CValue(true);
      }
    }
  }
  // This reset pairs with the set_target above the rain_draw test, so it must run even when
  // nothing was drawn.
  f.Call(afn_surface_reset_target);
  f.Call(afn_surface_set_target, {f.Self(at_rain_surf_2)});
  f.Call(afn_draw_clear, {CValue(0)});
  f.Call(afn_shader_set, {shader});
  // On a first-pass frame the positions have already advanced, so this pass draws one step ahead
  // of the first.
  ScaleAndPos(f);
  f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_wave_pos), f.Self(at_jr_wave_pos)});
  f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rain1), Texture(f, "spr_rain_texture_1", 0)});
  f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rain2), Texture(f, "spr_rain_texture_2", 0)});
  f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rainwave1), Texture(f, "spr_rain_wave_2", 0)});
  f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_rainwave2), Texture(f, "spr_rain_wave_2", 1)});
  // The night slot gets a wave frame instead of the light surface, in keeping with the night flag
  // of 0 set next.
  f.Call(afn_texture_set_stage, {f.Self(at_jr_uni_night_tex), Texture(f, "spr_rain_wave_2", 0)});
  f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_night), CValue(0)});
  f.Call(afn_shader_set_uniform_f, {f.Self(at_jr_uni_full_force), CValue(1)});
  f.Call(afn_draw_surface, {f.Self(at_rain_surf_0), CValue(0), CValue(0)});
  f.Call(afn_shader_reset);
  f.Call(afn_surface_reset_target);
}

QXL_GLOBAL_SCRIPT(scr_pre_draw_rain) { AT_BIND(scr_pre_draw_rain); }
