// obj_3d_ending's drawing. Draw Begin renders the first-person view of the
// flat into the scene's own surface (fog, the fog shader, depth and alpha
// tests on for the pass), then clears the GUI surface to the closing fade's
// colour at its opacity; Draw End puts the surface on screen with the
// opening overlay, the road book, the arrows and the visitor's line over it.
// Invariants: both events recreate a lost surface before use; a shader the
// data lacks is left out; the render
// state (fog, depth, alpha test, shader, target) and the world matrix are
// back at their defaults when Draw Begin ends; arrows never show while a
// move runs.
#include "game/endings/EpilogueKit.h"

namespace epilogue_draw {

using namespace epilogue_kit;

// The runtime may drop a surface at any time, so both draw events come through here first. A fresh
// surface keeps the same 480 by 270 size but has lost the picture: Draw Begin repaints it at once,
// while Draw End merely gains something valid to draw until the next pass. The number test keeps
// an unset field away from the surface call.
void KeepSurface(const CScriptFrame& f) {
  const CValue surf = f.Self(eg_surf).Get();
  if (!IsNumber(surf) || !f.Call(egfn_surface_exists, {surf}).Bool()) {
    f.Self(eg_surf) = f.Call(egfn_surface_create, {f.Self(eg_surf_w), f.Self(eg_surf_h)});
  }
}

CValue Texture(const CScriptFrame& f, const CValue& sprite, const CValue& frame) {
  return f.Call(egfn_sprite_get_texture, {sprite, frame});
}

// The texture of a prop: its frame, or for the window picture the sky's live surface.
CValue PropTexture(const CScriptFrame& f, const CValue& prop) {
  const CValue sprite = f.Of(prop, eg_sprite).Get();
  // The frame counter moves in fractions (0.15 a step by default), so it is floored to a whole
  // frame: after seven steps 1.05 gives frame 1.
  CValue texture = Texture(f, sprite, CValue(std::floor(f.Of(prop, eg_ii).Real())));
  if (sprite == kSkyWindowSprite) {
    const CValue sky = Obj(f, "obj_sky");
    // Without a sky (or before it drew) the window keeps its own picture.
    if (Exists(f, sky)) {
      // The handle is read again for each draw and checked, because the sky's surface can vanish
      // or be replaced like any other.
      const CValue surf = f.Call(egfn_variable_instance_get, {sky, "surf"});
      if (IsNumber(surf) && f.Call(egfn_surface_exists, {surf}).Bool()) {
        texture = f.Call(egfn_surface_get_texture, {surf});
      }
    }
  }
  return texture;
}

void Button(const CScriptFrame& f, const CValue& sprite, const CValue& shadow, const CValue& x, const CValue& y,
            const CValue& dip, double xscale) {
  // All the buttons, side arrows included, share the forward arrow's frame, so they animate
  // together.
  const CValue frame = f.Self(eg_arrow_forward_ii).Get();
  if (xscale == 1) {
    f.Call(egfn_draw_sprite, {shadow, 0, x, y});
  } else {
    f.Call(egfn_draw_sprite_ext, {shadow, 0, x, y, xscale, 1, 0, kWhite, 1});
  }
  // The dip moves the face while the shadow stays at y, which makes the button seem to press in or
  // lift. The arrow alpha also applies to the face alone. An x scale of -1 mirrors both pictures
  // about the sprite's origin.
  f.Call(egfn_draw_sprite_ext, {sprite, frame, x, y + dip, xscale, 1, 0, kWhite, f.Self(eg_arrow_alpha)});
}

}  // namespace epilogue_draw

QXL_EVENT(obj_3d_ending, Draw, 72) {
  using namespace epilogue_draw;
  const CValue menu = Global(eg_MENU_COL).Get();
  KeepSurface(f);
  // Fog runs linearly from 2 to 64 units, four cells of 16, so a wall 33 units away is half
  // fogged. Its colour is also the clear colour below, so far geometry melts into the background
  // without an edge.
  f.Call(egfn_gpu_set_fog, {true, f.Self(eg_fog_col), 2, 64});
  if (ShaderOk(f, kFogShader)) {
    // Uniforms and the sampler go to the shader that is currently set, so this call must precede
    // them.
    f.Call(egfn_shader_set, {kFogShader});
    f.Call(egfn_shader_set_uniform_f, {f.Self(eg_u_px), f.Self(eg_cam_x)});
    f.Call(egfn_shader_set_uniform_f, {f.Self(eg_u_py), f.Self(eg_cam_y)});
    f.Call(egfn_shader_set_uniform_f, {f.Self(eg_u_pz), f.Self(eg_cam_z).Get() + 5});
    f.Call(egfn_shader_set_uniform_f,
           {f.Self(eg_u_fog_col), f.Self(eg_fog_col_r), f.Self(eg_fog_col_g), f.Self(eg_fog_col_b)});
    f.Call(egfn_texture_set_stage, {f.Self(eg_u_tex), Texture(f, CValue(kGrainSprite), CValue(0))});
  }
  f.Call(egfn_gpu_set_zwriteenable, {true});
  f.Call(egfn_gpu_set_ztestenable, {true});
  // Props are flat cut-outs: without the alpha test their transparent texels would still write
  // depth and hide whatever is drawn later behind them.
  f.Call(egfn_gpu_set_alphatestenable, {true});
  f.Call(egfn_surface_set_target, {f.Self(eg_surf)});
  f.Call(egfn_matrix_set, {kMatrixWorld, f.Call(egfn_matrix_build, {0, 0, 0, 0, 0, 0, 1, 1, 1})});
  f.Call(egfn_draw_clear_alpha, {f.Self(eg_fog_col), 1});
  // The same offset goes to the eye and to the target, so the outro slides the camera along y
  // without turning it.
  const CValue extra = f.Self(eg_outro_y_extra).Get();
  f.Self(eg_mLookat) =
      f.Call(egfn_matrix_build_lookat,
             {f.Self(eg_cam_x), f.Self(eg_cam_y).Get() + extra, f.Self(eg_cam_z), f.Self(eg_cam_target_x),
              f.Self(eg_cam_target_y).Get() + extra, f.Self(eg_cam_target_z), 0, 0, -1});
  // View and projection are set after the surface becomes the target, because choosing a target
  // installs a projection of its own.
  f.Call(egfn_matrix_set, {kMatrixView, f.Self(eg_mLookat)});
  f.Call(egfn_matrix_set, {kMatrixProjection, f.Self(eg_mat_proj)});
  const std::pair<CVariableBinding*, int> room[] = {{&eg_v_buff_floor, kFloorSprite},
                                                    {&eg_v_buff_ceiling, kCeilingSprite},
                                                    {&eg_v_buff_wall, kWallSprite},
                                                    {&eg_v_buff_table, kTableSprite},
                                                    {&eg_v_buff_table_things, kThingsSprite}};
  // These buffers already hold world coordinates, so the identity world matrix set above is all
  // they need.
  for (const auto& [buffer, sprite] : room) {
    f.Call(egfn_vertex_submit, {f.Self(*buffer), kTriangleList, Texture(f, CValue(sprite), CValue(0))});
  }
  const CValue props = Obj(f, "obj_ending_room_prop");
  // Props differ from the room buffers: each holds a plane around its own origin, so position,
  // turn and one scale for all three axes are passed with it on each draw.
  for (int i = 0; i < f.Call(egfn_instance_number, {props}).Int(); ++i) {
    const CValue prop = f.Call(egfn_instance_find, {props, i});
    const CValue texture = PropTexture(f, prop);
    const CValue scale = f.Of(prop, eg_scale).Get();
    Game_CallByName(f, egcall_scr_explore_draw_object,
                    {f.Call(egfn_variable_instance_get, {prop, "x"}), f.Call(egfn_variable_instance_get, {prop, "y"}),
                     f.Of(prop, eg_z), f.Of(prop, eg_xrot), f.Of(prop, eg_yrot), f.Of(prop, eg_zrot), scale, scale,
                     scale, f.Of(prop, eg_v_buff), texture});
  }
  // From here the state is undone before any 2D drawing. A leftover world matrix, depth test or
  // fog would displace, hide or tint the GUI and whatever draws after this event.
  f.Call(egfn_matrix_set, {kMatrixWorld, f.Call(egfn_matrix_build_identity)});
  f.Call(egfn_shader_reset);
  f.Call(egfn_surface_reset_target);
  f.Call(egfn_gpu_set_alphatestenable, {false});
  f.Call(egfn_gpu_set_zwriteenable, {false});
  f.Call(egfn_gpu_set_ztestenable, {false});
  f.Call(egfn_gpu_set_fog, {false, menu, 32, 64});
  Game_CallByName(f, egcall_scr_draw_gui_begin);
  // A clear replaces pixels instead of blending, so it also wipes the GUI's previous contents. At
  // opacity 0 the GUI starts the frame transparent; at 1 it hides the scene fully.
  f.Call(egfn_draw_clear_alpha, {menu, f.Self(eg_black_screen_alpha)});
  Game_CallByName(f, egcall_scr_draw_gui_end);
}

QXL_EVENT(obj_3d_ending, Draw, 73) {
  using namespace epilogue_draw;
  KeepSurface(f);
  f.Call(egfn_draw_surface, {f.Self(eg_surf), 0, 0});
  // The source is added whole and the destination is cut by the source's alpha, the form meant for
  // colours already multiplied by alpha. Normal blending would multiply them a second time, so it
  // is restored only after both overlays.
  f.Call(egfn_gpu_set_blendmode_ext, {kBlendOne, kBlendInvSrcAlpha});
  if (ShaderOk(f, kGuiShader)) f.Call(egfn_shader_set, {kGuiShader});
  for (int sprite : {kOverlayBack, kOverlayTop}) {
    f.Call(egfn_draw_sprite_ext, {sprite, 0, 0, 0, 1, 1, 0, kWhite, f.Self(eg_things_alpha)});
  }
  f.Call(egfn_shader_reset);
  f.Call(egfn_gpu_set_blendmode, {0});
  const CValue bookScale = f.Self(eg_book_scale).Get();
  f.Call(egfn_draw_sprite_ext,
         {f.Self(eg_book_sprite), f.Self(eg_book_ii), f.Self(eg_book_x),
          f.Self(eg_book_y).Get() + f.Self(eg_book_wob_y).Get(), bookScale, bookScale, 0, kWhite, 1});
  // The investigate button takes the forward arrow's place and shares its hover flag and dip, so a
  // single set of forward-button state drives whichever is shown.
  if (Flag(f.Self(eg_draw_arrows).Get()) && !Flag(f.Self(eg_moving).Get())) {
    const bool hover = Flag(f.Self(eg_forward_arrow_hover).Get());
    if (Flag(f.Self(eg_investigate_active).Get())) {
      Button(f, f.Self(hover ? eg_investigate_sprite_hover : eg_investigate_sprite).Get(),
             f.Self(eg_investigate_shadow_sprite).Get(), f.Self(eg_investigate_sprite_x).Get(),
             f.Self(eg_investigate_sprite_y).Get(), f.Self(eg_forward_arrow_extra_y).Get(), 1);
    } else {
      Button(f, f.Self(hover ? eg_arrow_forward_sprite_hover : eg_arrow_forward_sprite).Get(),
             f.Self(eg_arrow_forward_shadow_sprite).Get(), f.Self(eg_arrow_forward_x).Get(),
             f.Self(eg_arrow_forward_y).Get(), f.Self(eg_forward_arrow_extra_y).Get(), 1);
    }
    const CValue shadow = f.Self(eg_arrow_side_shadow_sprite).Get();
    // The left arrow is the right arrow's sprite mirrored by the x scale of -1; both stand at the
    // same height.
    Button(f, f.Self(Flag(f.Self(eg_left_arrow_hover).Get()) ? eg_arrow_side_sprite_hover : eg_arrow_side_sprite).Get(),
           shadow, f.Self(eg_arrow_left_x).Get(), f.Self(eg_arrow_side_y).Get(), f.Self(eg_left_arrow_extra_y).Get(),
           -1);
    Button(
        f, f.Self(Flag(f.Self(eg_right_arrow_hover).Get()) ? eg_arrow_side_sprite_hover : eg_arrow_side_sprite).Get(),
        shadow, f.Self(eg_arrow_right_x).Get(), f.Self(eg_arrow_side_y).Get(), f.Self(eg_right_arrow_extra_y).Get(), 1);
  }
  if (Flag(f.Self(eg_dialogue).Get())) {
    f.Call(egfn_draw_set_font, {kLinesFont});
    f.Call(egfn_draw_set_halign, {1});
    f.Call(egfn_draw_set_valign, {1});
    f.Call(egfn_draw_set_alpha, {f.Self(eg_dialogue_alpha)});
    // The index must stay within the eleven lines filled in by the Create. The text is centred
    // both ways on 240, 135, the middle of the 480 by 270 picture.
    const CValue lines = f.Self(eg_dialogue_text).Get();
    Game_CallByName(f, egcall_scr_draw_text_outline,
                    {240, 135, lines[f.Self(eg_current_dialogue).Int()], Global(eg_TEXT_COL), f.Self(eg_fog_col)});
    // The draw alpha is global state: left at a half-faded value, it would fade later drawing too.
    f.Call(egfn_draw_set_alpha, {1});
  }
}
