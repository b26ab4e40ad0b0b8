// The compositor's two drawing events on obj_world_drawer. Draw Begin empties
// the GUI surfaces before any interface object draws; Draw GUI, after all of
// them, builds the frame at 480x270 (heat shimmer, shades, interface, bloom,
// the full-screen blur with its sharp masks, rain) and draws it once into
// the 960x540 GUI layer. Invariants: every surface is made again before its
// first use in a frame, every target set is reset before the event ends,
// and only the bloom's blur passes filter linearly. Shader handles are
// looked up once, at Create.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

// Builds a frame by handing it along a chain of surfaces. Composite joins the application surface
// and surf_gui in surf_test, Bloom reads that and leaves its result in surf_master, FullScreenBlur
// rewrites surf_master in place, and Output draws it to the screen. The stages pass data through
// these surfaces and the drawer's variables, not through arguments, so the call order in the Draw
// 64 event matters. surf_ping and surf_pong are scratch space that later stages overwrite. Pass
// wraps the engine calls and holds no state of its own beyond the frame reference.
void WorldDrawer_RainDraw(const CScriptFrame& f);

namespace composition_pass {

constexpr int kWhite = 16777215, kBlack = 0;
constexpr int kBlendNormal = 0, kBlendOne = 2, kBlendInvSrcAlpha = 6;
// These are positions in the shader list, passed straight to shader_set, so they must follow the
// order of the shader assets.
constexpr int kHeatWave = 35, kGui = 53, kBloomExtract = 18, kBlur = 23, kBloomBlend = 17, kFullScreenBlur = 21;
constexpr int kFilm = 31, kRain = 54;
// The first four are sprite indexes and the last is a font index, tied to the asset order in the
// same way.
constexpr int kDistortion = 3825, kShade = 4234, kNoise = 2461, kStreamerLut = 3261, kOverlayFont = 7;

// Ties one drawer variable to one named input of a shader. The sampler flag picks the lookup call,
// because texture stages and plain uniforms are numbered separately.
struct Handle {
  const CVariableBinding* variable;
  int shader;
  const char* name;
  bool sampler;
};

// Variable names do not always match the shader's own: u_tex holds the film shader's noise_tex,
// while the rain shader's input named tex goes to u_rain_drop_tex. The quoted text must match the
// shader source.
const Handle kHandles[] = {
    {&var_u_hw_time, kHeatWave, "time", false},
    {&var_u_hw_texel, kHeatWave, "texel", false},
    {&var_u_hw_high, kHeatWave, "high", false},
    {&var_u_hw_high_intensity, kHeatWave, "high_intensity", false},
    {&var_u_hw_intensity, kHeatWave, "heat_intensity", false},
    {&var_u_hw_distort_tex, kHeatWave, "distort_tex", true},
    {&var_u_blur_hc_texel_size, kBlur, "texel_size", false},
    {&var_u_blur_hc_blur_vector, kBlur, "blur_vector", false},
    {&var_u_bloom_blend_tex, kBloomBlend, "blur_tex", true},
    {&var_u_blur_fs_hc_texel_size, kFullScreenBlur, "texel_size", false},
    {&var_u_blur_fs_hc_blur_vector, kFullScreenBlur, "blur_vector", false},
    {&var_u_blur_fs_hc_blur_amount, kFullScreenBlur, "blur_amount", false},
    {&var_u_blur_fs_hc_blur_left, kFullScreenBlur, "left", false},
    {&var_u_blur_fs_hc_blur_right, kFullScreenBlur, "right", false},
    {&var_u_blur_fs_hc_darken, kFullScreenBlur, "darken", false},
    {&var_u_blur_fs_hc_highlight_tex, kFullScreenBlur, "highlight_tex", true},
    {&var_u_lut_tex, kFilm, "lut_tex", true},
    {&var_u_tex, kFilm, "noise_tex", true},
    {&var_u_pure_tex, kFilm, "pure_noise_tex", true},
    {&var_u_streamer_lut, kFilm, "streamer_lut_tex", true},
    {&var_u_noise_pos1, kFilm, "noise_pos1", false},
    {&var_u_noise_pos2, kFilm, "noise_pos2", false},
    {&var_u_lut_strength, kFilm, "lut_strength", false},
    {&var_u_streamer_mode, kFilm, "streamer_mode", false},
    {&var_u_uYrot, kFilm, "uYrot", false},
    {&var_u_uScale, kFilm, "uScale", false},
    {&var_u_uFreq, kFilm, "uFreq", false},
    {&var_u_rain_drop_tex, kRain, "tex", true},
};

// Drawing calls, named as the steps say them.
struct Pass {
  // Held by reference, so a Pass must not outlive the event that made it.
  const CScriptFrame& f;

  // Targets stack in the engine, so a Target needs its own Reset before the event ends.
  void Target(const CVariableBinding& surface) const { f.Call(fn_surface_set_target, {f.Self(surface)}); }
  void Reset() const { f.Call(fn_surface_reset_target); }
  void Shader(int shader) const { f.Call(fn_shader_set, {CValue(shader)}); }
  void NoShader() const { f.Call(fn_shader_reset); }
  void Clear(int colour, double alpha) const { f.Call(fn_draw_clear_alpha, {CValue(colour), CValue(alpha)}); }
  // Acts on the shader that is set at the moment, so Shader must be called first, with a handle
  // that was looked up for that same shader.
  void Uniform(const CVariableBinding& handle, const CValue& a) const {
    f.Call(fn_shader_set_uniform_f, {f.Self(handle), a});
  }
  void Uniform(const CVariableBinding& handle, const CValue& a, const CValue& b) const {
    f.Call(fn_shader_set_uniform_f, {f.Self(handle), a, b});
  }
  void Stage(const CVariableBinding& sampler, const CValue& texture) const {
    f.Call(fn_texture_set_stage, {f.Self(sampler), texture});
  }
  CValue SurfaceTexture(const CVariableBinding& surface) const {
    return f.Call(fn_surface_get_texture, {f.Self(surface)});
  }
  CValue SpriteTexture(int sprite, const CValue& frame) const {
    return f.Call(fn_sprite_get_texture, {CValue(sprite), frame});
  }
  // Adds the source colour as it stands and dims what lies below by the source alpha. This suits
  // colours already multiplied by alpha: 0.5 at alpha 0.5 over 0.8 gives 0.5 + 0.8 * 0.5 = 0.9,
  // where normal blending would multiply by alpha twice and give 0.65. The mode is global state,
  // hence the NormalBlend after its uses.
  void GuiBlend() const { f.Call(fn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)}); }
  void NormalBlend() const { f.Call(fn_gpu_set_blendmode, {CValue(kBlendNormal)}); }
  // One scale serves both axes. The engine turns a surface about its top-left corner, not its
  // centre, so a rotated draw needs an offset to stay in place.
  void Draw(const CValue& surface, const CValue& x, const CValue& y, const CValue& scale, const CValue& rotation,
            const CValue& alpha) const {
    f.Call(fn_draw_surface_ext, {surface, x, y, scale, scale, rotation, CValue(kWhite), alpha});
  }
  void Draw(const CVariableBinding& surface) const { f.Call(fn_draw_surface, {f.Self(surface), CValue(0), CValue(0)}); }
  CValue AppSurface() const { return Game_BuiltinVariable(f, "application_surface"); }
  // The scale depends on the target: 0.5 brings a 960x540 application surface down to 480x270, and
  // 1 fills the GUI layer.
  void DrawApp(double scale) const { Draw(AppSurface(), CValue(0), CValue(0), CValue(scale), CValue(0), CValue(1)); }
  bool Exists(const char* object) const { return f.Call(fn_instance_exists, {Game_ObjectIndex(f, object)}).Bool(); }
};

void Rectangle(const CScriptFrame& f, const CValue& x1, const CValue& y1, const CValue& x2, const CValue& y2) {
  f.Call(fn_draw_rectangle, {x1, y1, x2, y2, CValue(false)});
}

// One full-alpha rectangle and a stepped rim of six half-alpha ones around it.
void MaskRectangles(const CScriptFrame& f, const CValue& mask) {
  const CValue x1 = f.Of(mask, var_x1), y1 = f.Of(mask, var_y1), x2 = f.Of(mask, var_x2), y2 = f.Of(mask, var_y2);
  const CValue alpha = f.Of(mask, var_alpha);
  f.Call(fn_draw_set_alpha, {alpha});
  Rectangle(f, x1, y1, x2, y2);
  f.Call(fn_draw_set_alpha, {alpha * 0.5});
  // Offsets for x1, y1, x2, y2. For a mask from (100, 50) to (200, 100), the first entry grows it
  // by one pixel on all sides, the second gives (101, 48) to (199, 102), taller but narrower, and
  // the third (98, 51) to (202, 99), wider but lower. Together they cut the corners in steps; the
  // second row does the same at twice the distance.
  const int rim[6][4] = {{-1, -1, 1, 1}, {1, -2, -1, 2}, {-2, 1, 2, -1},
                         {-2, -2, 2, 2}, {2, -4, -2, 4}, {-4, 2, 4, -2}};
  for (const auto& r : rim) Rectangle(f, x1 + r[0], y1 + r[1], x2 + r[2], y2 + r[3]);
  // The drawing alpha is global, so it goes back to 1 for whatever is drawn next.
  f.Call(fn_draw_set_alpha, {CValue(1)});
}

void Composite(const Pass& p) {
  const CScriptFrame& f = p.f;
  p.Target(var_surf_test);
  p.Clear(kBlack, 1);
  p.Shader(kHeatWave);
  // Shimmer time moves by a fixed step per drawn frame, not by the clock: 60 frames add 0.06.
  f.Self(var_hw_t) += CValue(0.001);
  p.Stage(var_u_hw_distort_tex, p.SpriteTexture(kDistortion, CValue(0)));
  p.Uniform(var_u_hw_time, f.Self(var_hw_t));
  p.Uniform(var_u_hw_intensity, f.Self(var_hw_intensity));
  p.Uniform(var_u_hw_high, CValue(f.Self(var_high).Bool() ? 1 : 0));
  p.Uniform(var_u_hw_high_intensity, f.Self(var_high_intensity));
  // The texel size comes from the application surface because that is the texture the shader
  // samples here, not the half-size target.
  const CValue appTexture = f.Call(fn_surface_get_texture, {p.AppSurface()});
  p.Uniform(var_u_hw_texel, f.Call(fn_texture_get_texel_width, {appTexture}),
            f.Call(fn_texture_get_texel_height, {appTexture}));
  p.DrawApp(0.5);
  p.NoShader();
  CValue left = f.Self(var_left_screen_alpha), right = f.Self(var_right_screen_alpha);
  // While the road summary exists both halves get the same shade. Only the local copies change, so
  // the drawer's own values apply again once it is gone.
  if (p.Exists("obj_road_summary")) left = right = CValue(0.75);
  const CValue white(kWhite), one(1), zero(0);
  f.Call(fn_draw_sprite_ext, {CValue(kShade), zero, zero, zero, one, one, zero, white, left});
  // The same sprite again, starting at 240, the middle of the 480-wide frame, with the right
  // half's own alpha.
  f.Call(fn_draw_sprite_ext, {CValue(kShade), zero, CValue(240), zero, one, one, zero, white, right});
  if (f.Self(var_draw_gui).Bool()) {
    p.Shader(kGui);
    p.GuiBlend();
    p.Draw(f.Self(var_surf_gui), zero, zero, one, zero, f.Self(var_gui_alpha));
    p.NormalBlend();
    p.NoShader();
  }
  p.Reset();
}

void Bloom(const Pass& p) {
  const CScriptFrame& f = p.f;
  // One pixel of the small frame in texture coordinates, the step by which the blur shaders move
  // between samples.
  const CValue texelW(1.0 / 480), texelH(1.0 / 270);
  f.Call(fn_gpu_set_texfilter, {CValue(true)});
  p.Target(var_surf_ping);
  p.Shader(kBloomExtract);
  p.Draw(var_surf_test);
  p.NoShader();
  p.Reset();
  p.Shader(kBlur);
  // The blur is split into two passes, horizontal with (1, 0) from ping to pong, then vertical
  // with (0, 1) back to ping. Two surfaces are needed because a surface must not be read while it
  // is the target.
  p.Uniform(var_u_blur_hc_blur_vector, CValue(1), CValue(0));
  p.Uniform(var_u_blur_hc_texel_size, texelW, texelH);
  p.Target(var_surf_pong);
  p.Draw(var_surf_ping);
  p.Reset();
  p.NoShader();
  p.Shader(kBlur);
  p.Uniform(var_u_blur_hc_blur_vector, CValue(0), CValue(1));
  p.Uniform(var_u_blur_hc_texel_size, texelW, texelH);
  p.Target(var_surf_ping);
  p.Draw(var_surf_pong);
  p.Reset();
  // Point sampling from here on: the final scale by 2 stays pixel-sharp.
  f.Call(fn_gpu_set_texfilter, {CValue(false)});
  p.Shader(kBloomBlend);
  // The blurred highlights go in as a second texture, so surf_ping must keep its content until
  // both draws below are done.
  p.Stage(var_u_bloom_blend_tex, p.SurfaceTexture(var_surf_ping));
  p.Target(var_surf_master);
  p.DrawApp(0.5);
  p.Draw(var_surf_test);
  p.NoShader();
  p.Reset();
}

void FullScreenBlur(const Pass& p) {
  const CScriptFrame& f = p.f;
  WorldDrawer_EnsureSurface(f, f.SelfValue(), var_surf_unblurred_gui);
  // Made here rather than with the other surfaces, since it is needed only while the full-screen
  // blur is on.
  WorldDrawer_EnsureSurface(f, f.SelfValue(), var_blur_fs_hl_surf);
  p.Target(var_blur_fs_hl_surf);
  // Clears last frame's masks; with no obj_blur_mask instances the loop does nothing and the
  // surface stays empty.
  p.Clear(kBlack, 0);
  f.Call(fn_draw_set_colour, {CValue(kWhite)});
  const CValue masks = Game_ObjectIndex(f, "obj_blur_mask");
  const int32_t count = f.Call(fn_instance_number, {masks}).Int();
  for (int32_t i = 0; i < count; ++i) MaskRectangles(f, f.Call(fn_instance_find, {masks, CValue(i)}));
  p.Reset();
  // Both passes share these settings and differ in direction alone. They are sent after each
  // Shader call because they go to the shader then in use.
  auto uniforms = [&](int x, int y) {
    p.Uniform(var_u_blur_fs_hc_blur_vector, CValue(x), CValue(y));
    p.Uniform(var_u_blur_fs_hc_texel_size, CValue(1.0 / 480), CValue(1.0 / 270));
    p.Uniform(var_u_blur_fs_hc_blur_amount, f.Self(var_full_screen_blur_amount));
    p.Uniform(var_u_blur_fs_hc_blur_left, CValue(f.Self(var_full_screen_blur_left).Bool() ? 1 : 0));
    p.Uniform(var_u_blur_fs_hc_blur_right, CValue(f.Self(var_full_screen_blur_right).Bool() ? 1 : 0));
    p.Uniform(var_u_blur_fs_hc_darken, CValue(f.Self(var_blur_fs_darken).Bool() ? 1 : 0));
  };
  // surf_ping is free again: the bloom it held has already been blended into surf_master.
  p.Target(var_surf_ping);
  p.Shader(kFullScreenBlur);
  p.Stage(var_u_blur_fs_hc_highlight_tex, p.SurfaceTexture(var_blur_fs_hl_surf));
  uniforms(1, 0);
  p.Draw(var_surf_master);
  p.NoShader();
  p.Reset();
  // The second pass writes back into surf_master, so Output draws the same surface whether or not
  // the blur ran.
  p.Target(var_surf_master);
  p.Shader(kFullScreenBlur);
  uniforms(0, 1);
  p.Draw(var_surf_ping);
  p.NoShader();
  p.NormalBlend();
  // Drawn after the shader is off, so this part of the interface lies sharp on top of the blurred
  // frame.
  p.Draw(var_surf_unblurred_gui);
  p.Reset();
}

void Output(const Pass& p) {
  const CScriptFrame& f = p.f;
  // The shake is applied after the scaling by 2, so it counts pixels of the 960x540 layer: a shake
  // of 1 moves the picture by half a small-frame pixel.
  const CValue shakeX = f.Self(var_shake_x), shakeY = f.Self(var_shake_y);
  const CValue zero(0), one(1), two(2);
  const bool bloom = f.Self(var_bloom_enabled).Bool();
  if (!f.Self(var_shader_enabled).Bool()) {
    // No rotation, double vision or rain without the film pass.
    if (bloom) {
      p.Draw(f.Self(var_surf_master), shakeX, shakeY, two, zero, one);
    } else {
      p.DrawApp(1);
      p.Draw(f.Self(var_surf_gui), shakeX, shakeY, two, zero, one);
    }
    return;
  }
  p.Shader(kFilm);
  p.Stage(var_u_tex, p.SpriteTexture(kNoise, zero));
  // The counter may hold a fraction, so floor turns it into a whole sprite frame: 3.7 picks frame
  // 3. The noise stage above stays on frame 0.
  p.Stage(var_u_pure_tex, p.SpriteTexture(kNoise, f.Call(fn_floor, {f.Self(var_noise_ii)})));
  // current_lut_map picks an entry of lut_map, and the entry is the sprite index. Overlay uses the
  // same number on lut_map_name, so the two arrays must keep the same order and length.
  p.Stage(var_u_lut_tex, p.SpriteTexture(CValue(f.Self(var_lut_map)[f.Self(var_current_lut_map).Int()]).Int(), zero));
  p.Stage(var_u_streamer_lut, p.SpriteTexture(kStreamerLut, zero));
  p.Uniform(var_u_streamer_mode, CValue(CValue(Global(var_STREAMER_MODE)).Bool() ? 1 : 0));
  // The two noise positions move at different speeds, and only in frames where the film pass runs.
  f.Self(var_np1) += CValue(0.001525);
  f.Self(var_np2) += CValue(0.002525);
  p.Uniform(var_u_noise_pos1, f.Self(var_np1));
  p.Uniform(var_u_noise_pos2, f.Self(var_np2));
  p.Uniform(var_u_lut_strength, f.Self(var_lut_strength));
  p.Uniform(var_u_uYrot, f.Self(var_uYrot));
  p.Uniform(var_u_uScale, f.Self(var_uScale));
  p.Uniform(var_u_uFreq, f.Self(var_uFreq));
  if (bloom) {
    const CValue master = f.Self(var_surf_master), rot = f.Self(var_screen_rot);
    const CValue rx = f.Self(var_rot_surf_x), ry = f.Self(var_rot_surf_y);
    // The main picture turns by minus screen_rot, and the first ghost below by plus screen_rot
    // with the offset mirrored: for rot 2 and rx 5 they sit at 5 and -5, turned by -2 and 2.
    p.Draw(master, rx + shakeX, ry + shakeY, two, zero - rot, one);
    if (f.Self(var_wasted).Bool()) {
      // drunk_scale replaces the scale of 2 and does not multiply it, so a value of 2 gives a
      // ghost as large as the main picture.
      const CValue dx = f.Self(var_drunk_x), dy = f.Self(var_drunk_y), scale = f.Self(var_drunk_scale);
      const CValue alpha = f.Self(var_drunk_alpha);
      p.Draw(master, zero - rx + shakeX + dx, zero - ry + shakeY + dy, scale, rot, alpha);
      // The second ghost is not rotated, has half the alpha and drifts the other way: for dx 10
      // the first moves by 10 and this one by 1 - 9 = -8.
      p.Draw(master, shakeX + 1 - dx * 0.9, shakeY - dy * 0.8 - 1, scale, zero, alpha * 0.5);
    }
  } else {
    p.DrawApp(1);
    p.Draw(f.Self(var_surf_gui), shakeX, shakeY, two, zero, one);
  }
  p.NoShader();
  // Rain goes on after the film shader is off, so it is not graded and lies over the interface.
  if (f.Self(var_rain_active).Bool() && !p.Exists("obj_vignette")) {
    p.GuiBlend();
    p.Shader(kGui);
    p.Draw(f.Self(var_rain_surf_done), shakeX, shakeY, two, zero, CValue(0.5));
    p.NoShader();
    p.NormalBlend();
  }
}

void Overlay(const Pass& p) {
  const CScriptFrame& f = p.f;
  // Borrows surf_pong, which Bloom has finished with by now.
  p.Target(var_surf_pong);
  p.Clear(kWhite, 0);
  f.Call(fn_draw_set_halign, {CValue(2)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_colour, {CValue(kBlack)});
  f.Call(fn_draw_set_font, {CValue(kOverlayFont)});
  const CValue right(480);
  // Rows are given in small-frame pixels; the final draw doubles them, so y 20 appears at 40.
  auto line = [&](int y, const char* label, const CValue& value) {
    f.Call(fn_draw_text, {right, CValue(y), CValue(label) + f.Call(fn_string, {value})});
  };
  line(2, "FPS: ", Game_BuiltinVariable(f, "fps"));
  line(20, "FPS_real: ", Game_BuiltinVariable(f, "fps_real"));
  line(48, "LUT: ", f.Self(var_lut_map_name)[f.Self(var_current_lut_map).Int()]);
  line(64, "LUT_strength: ", f.Self(var_lut_strength));
  line(80, "vsync: ", f.Self(var_vsync));
  p.Reset();
  p.Draw(f.Self(var_surf_pong), CValue(0), CValue(0), CValue(2), CValue(0), CValue(0.5));
}

}  // namespace composition_pass

// Stores the handles in the calling instance, so it must run on the drawer itself before its first
// Draw 64 event.
void WorldDrawer_LookUpHandles(const CScriptFrame& f) {
  for (const composition_pass::Handle& h : composition_pass::kHandles) {
    f.Self(*h.variable) =
        f.Call(h.sampler ? fn_shader_get_sampler_index : fn_shader_get_uniform, {CValue(h.shader), CValue(h.name)});
  }
}

QXL_EVENT(obj_world_drawer, Draw, 72) {
  const composition_pass::Pass p{f};
  for (const CVariableBinding* surface : {&var_surf_gui, &var_surf_unblurred_gui}) {
    WorldDrawer_EnsureSurface(f, f.SelfValue(), *surface);
    p.Target(*surface);
    p.Clear(composition_pass::kWhite, 0);
    p.Reset();
  }
}

QXL_EVENT(obj_world_drawer, Draw, 64) {
  using namespace composition_pass;
  const Pass p{f};
  // surf_gui was already prepared in Draw 72. If it has been lost since, it comes back empty, and
  // the frame lacks its interface instead of drawing from a missing surface.
  for (const CVariableBinding* surface :
       {&var_surf_ping, &var_surf_pong, &var_surf_master, &var_surf_gui, &var_surf_test}) {
    WorldDrawer_EnsureSurface(f, f.SelfValue(), *surface);
  }
  Composite(p);
  Bloom(p);
  // Must stand between Bloom, which fills surf_master, and Output, which shows it.
  if (f.Self(var_full_screen_blur).Bool()) FullScreenBlur(p);
  if (f.Self(var_rain_active).Bool()) WorldDrawer_RainDraw(f);
  Output(p);
  // Comes last so that the debug text lies over the finished picture.
  if (f.Self(var_debug_on).Bool()) Overlay(p);
}
