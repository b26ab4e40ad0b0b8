// The explore view's picture: the 3D pass into its own surface (floor,
// walls, passages, the city's upper storey and the props, under fog with
// depth and alpha testing) and the composition into the interface
// (backdrop, tint, the scene, the controls, the message box, the cave fade
// and the divider).
// Invariants: nothing is drawn and no render state touched while the view
// is closed or before its scene exists; the 3D pass leaves fog, depth
// writing, depth testing and alpha testing off and the world matrix at the
// identity; a lost surface is made again before it is drawn into.
#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"

namespace explore_draw {
using namespace explore_kit;

constexpr int kBackdrop = 4012;
constexpr int kUpperStorey = 2515;
constexpr int kFont = 23;
constexpr double kWhite = 16777215;
constexpr int kTriangles = 4;

// Both draw events ask this, so the second one cannot compose a surface the first one has not yet
// prepared.
bool Shown(const CScriptFrame& f) { return Flag(f.Self(ex_active).Get()) && Flag(f.Self(ex_generated).Get()); }

// A world matrix without rotation or scaling, moved by `z` only; the city's second storey uses it
// with 16.
CValue Identity(const CScriptFrame& f, double z = 0) {
  const CValue zero(0), one(1);
  return f.Call(exfn_matrix_build, {zero, zero, CValue(z), zero, zero, zero, one, one, one});
}

// Draws one of the menu's own vertex buffers as a triangle list under whatever world matrix is set
// at that moment, so the matrix has to be set first.
void Submit(const CScriptFrame& f, const CVariableBinding& buffer, const CValue& texture) {
  f.Call(exfn_vertex_submit, {f.Self(buffer).Get(), CValue(kTriangles), texture});
}

CValue Texture(const CScriptFrame& f, const CValue& sprite, const CValue& frame) {
  return f.Call(exfn_sprite_get_texture, {sprite, frame});
}

// One prop: its own world matrix and its own buffer.
void Prop(const CWith& w, const CScriptFrame& f) {
  if (!Flag(w.Self(ex_draw).Get())) return;
  // The ids of the built-in variables are looked up on the first call and kept for all props. `x`
  // and `y` belong to the engine, hence `BuiltinOf` in place of an `ex_` binding.
  static const int32_t xId = BuiltinVariable_Find("x"), yId = BuiltinVariable_Find("y");
  const CValue x = BuiltinOf(w.Self(), xId), y = BuiltinOf(w.Self(), yId);
  const CValue scale = w.Self(ex_scale).Get();
  // The one `scale` is passed for all three axes, so a prop keeps its proportions.
  Call(f, excall_scr_explore_draw_object,
       {x, y, w.Self(ex_z).Get(), w.Self(ex_xrot).Get(), w.Self(ex_yrot).Get(), w.Self(ex_zrot).Get(), scale, scale,
        scale, w.Self(ex_v_buff).Get(), Texture(f, w.Self(ex_sprite).Get(), w.Self(ex_ii).Get())});
}

// Draws a button over its shadow. Only the image moves by `dip`, the shadow stays at `y`.
// `extShadow` takes the longer draw call, which can mirror the shadow and give it an alpha;
// without it `xscale` and `shadowAlpha` have no effect on the shadow. The image fades with
// `arrow_alpha`.
void Control(const CScriptFrame& f, const CValue& shadow, const CValue& image, double x, double y, double dip,
             double xscale, double shadowAlpha, bool extShadow) {
  const CValue frame = f.Self(ex_arrow_forward_ii).Get();
  if (extShadow) {
    f.Call(exfn_draw_sprite_ext, {shadow, CValue(0), CValue(x), CValue(y), CValue(xscale), CValue(1), CValue(0),
                                  CValue(kWhite), CValue(shadowAlpha)});
  } else {
    f.Call(exfn_draw_sprite, {shadow, CValue(0), CValue(x), CValue(y)});
  }
  f.Call(exfn_draw_sprite_ext, {image, frame, CValue(x), CValue(y + dip), CValue(xscale), CValue(1), CValue(0),
                                CValue(kWhite), f.Self(ex_arrow_alpha).Get()});
}

double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }

}  // namespace explore_draw

QXL_EVENT(obj_explore_menu, Draw, 72) {
  using namespace explore_draw;
  // A view opened before its scene exists waits for it, as the walk does.
  if (!Shown(f)) return;
  const CValue surf = f.Self(ex_surf).Get();
  // Surfaces are volatile in GameMaker and can vanish between frames, so this is asked on every
  // draw. `Handle` comes first so that an unset value is not passed to `surface_exists`.
  if (!Handle(surf) || !f.Call(exfn_surface_exists, {surf}).Bool()) {
    f.Self(ex_surf) = f.Call(exfn_surface_create, {f.Self(ex_surf_w).Get(), f.Self(ex_surf_h).Get()});
  }
  const CValue fog = f.Self(ex_fog_col).Get();
  // Fog starts at distance 2 and is complete at 32, so geometry beyond that shows only the fog
  // colour.
  f.Call(exfn_gpu_set_fog, {CValue(true), fog, CValue(2), CValue(32)});
  f.Call(exfn_gpu_set_zwriteenable, {CValue(true)});
  f.Call(exfn_gpu_set_ztestenable, {CValue(true)});
  f.Call(exfn_gpu_set_alphatestenable, {CValue(true)});
  // The target is set before the camera matrices because GameMaker gives a new target a view and
  // projection of its own, which would replace them.
  f.Call(exfn_surface_set_target, {f.Self(ex_surf).Get()});
  f.Call(exfn_matrix_set, {CValue(2), Identity(f)});
  // Cleared to alpha 0, so wherever no geometry lands the backdrop shows through when the surface
  // is composed. The depth of the last frame must not hide this one either.
  f.Call(exfn_draw_clear_alpha, {CValue(0), CValue(0)});
  const double lift = Self(f, ex_height_tween_z);
  // The eye takes the whole lift and the point looked at only nine tenths, so the view tilts a
  // little as the camera moves: a lift of 10 shifts the eye by 10 and the target by 9.
  f.Self(ex_mLookat) = f.Call(
      exfn_matrix_build_lookat,
      {f.Self(ex_cam_x).Get(), f.Self(ex_cam_y).Get(), CValue(Self(f, ex_cam_z) + lift), f.Self(ex_cam_target_x).Get(),
       f.Self(ex_cam_target_y).Get(), CValue(Self(f, ex_cam_target_z) + lift * 0.9), CValue(0), CValue(0), CValue(-1)});
  // In `matrix_set`, 0 is the view, 1 the projection and 2 the world matrix.
  f.Call(exfn_matrix_set, {CValue(0), f.Self(ex_mLookat).Get()});
  f.Call(exfn_matrix_set, {CValue(1), f.Self(ex_mat_proj).Get()});
  const CValue floor = Texture(f, f.Self(ex_floor_sprite).Get(), CValue(0));
  const CValue wall = Texture(f, f.Self(ex_wall_sprite).Get(), CValue(0));
  // The passage texture is frame 1 of the wall sprite, so each wall sprite needs both frames.
  const CValue passage = Texture(f, f.Self(ex_wall_sprite).Get(), CValue(1));
  Submit(f, ex_v_buff_floor, floor);
  Submit(f, ex_v_buff_wall, wall);
  Submit(f, ex_v_buff_passage, passage);
  // The second storey has no buffer of its own: the wall buffer is submitted again, moved by 16
  // along z and with another texture.
  if (Is(f.Self(ex_env).Get(), "city")) {
    f.Call(exfn_matrix_set, {CValue(2), Identity(f, 16)});
    Submit(f, ex_v_buff_wall, Texture(f, CValue(kUpperStorey), CValue(0)));
  }
  if (Exists(f, "obj_explore_prop")) {
    QXL_WITH(w, f, Obj(f, "obj_explore_prop")) Prop(w, f);
  }
  // Each prop, and the city's storey, leaves its own world matrix behind; later drawing would be
  // displaced by it.
  f.Call(exfn_matrix_set, {CValue(2), f.Call(exfn_matrix_build_identity)});
  f.Call(exfn_surface_reset_target);
  f.Call(exfn_gpu_set_alphatestenable, {CValue(false)});
  f.Call(exfn_gpu_set_zwriteenable, {CValue(false)});
  f.Call(exfn_gpu_set_ztestenable, {CValue(false)});
  // The fog call takes colour and range even when switching off, so the values from above are
  // passed again.
  f.Call(exfn_gpu_set_fog, {CValue(false), fog, CValue(2), CValue(32)});
}

// Composes the picture from back to front. GameMaker runs draw event 73 after 72, so the surface
// already holds this frame's scene.
QXL_EVENT(obj_explore_menu, Draw, 73) {
  using namespace explore_draw;
  if (!Shown(f)) return;
  Call(f, excall_scr_draw_gui_begin);
  Call(f, excall_scr_ui_draw_divider);
  const double sx = Self(f, ex_surf_x), sy = Self(f, ex_surf_y), sw = Self(f, ex_surf_w), sh = Self(f, ex_surf_h);
  const CValue night(Flag(Call(f, excall_scr_is_night)) ? 1 : 0);
  // Two passes make partly transparent areas of the backdrop denser: with normal blending, a pixel
  // of alpha 0.5 ends up covering 0.75.
  for (int twice = 0; twice < 2; ++twice) {
    f.Call(exfn_draw_sprite_stretched,
           {CValue(kBackdrop), night, CValue(sx), CValue(sy), CValue(sw - 1), CValue(sh - 1)});
  }
  // Tinting the backdrop with the fog colour brings it close to the fogged geometry in front of
  // it. The alpha must be back at 1 before the surface is drawn, or the scene would come out
  // faint.
  f.Call(exfn_draw_set_colour, {f.Self(ex_fog_col).Get()});
  f.Call(exfn_draw_set_alpha, {CValue(0.75)});
  f.Call(exfn_draw_rectangle, {CValue(sx), CValue(sy), CValue(sx + sw - 1), CValue(sy + sh), CValue(false)});
  f.Call(exfn_draw_set_alpha, {CValue(1)});
  f.Call(exfn_draw_surface, {f.Self(ex_surf).Get(), CValue(sx), CValue(sy)});
  f.Call(exfn_draw_set_colour, {Global(ex_TEXT_COL).Get()});

  // One hover flag serves both buttons, since either the investigate or the forward button is
  // drawn, never both.
  const bool hover = Flag(f.Self(ex_forward_arrow_hover).Get());
  if (Flag(f.Self(ex_investigate_active).Get())) {
    Control(f, f.Self(ex_investigate_shadow_sprite).Get(),
            f.Self(hover ? ex_investigate_sprite_hover : ex_investigate_sprite).Get(), Self(f, ex_investigate_sprite_x),
            Self(f, ex_investigate_sprite_y), Self(f, ex_forward_arrow_extra_y), 1, 1, false);
  } else {
    Control(f, f.Self(ex_arrow_forward_shadow_sprite).Get(),
            f.Self(hover ? ex_arrow_forward_sprite_hover : ex_arrow_forward_sprite).Get(), Self(f, ex_arrow_forward_x),
            Self(f, ex_arrow_forward_y), Self(f, ex_forward_arrow_extra_y), 1, 1, false);
  }
  const CValue sideShadow = f.Self(ex_arrow_side_shadow_sprite).Get();
  const double sideY = Self(f, ex_arrow_side_y);
  // The left and right arrows share one sprite; an `xscale` of -1 mirrors it and its shadow for
  // the left one.
  Control(f, sideShadow,
          f.Self(Flag(f.Self(ex_left_arrow_hover).Get()) ? ex_arrow_side_sprite_hover : ex_arrow_side_sprite).Get(),
          Self(f, ex_arrow_left_x), sideY, Self(f, ex_left_arrow_extra_y), -1, 1, true);
  Control(f, sideShadow,
          f.Self(Flag(f.Self(ex_right_arrow_hover).Get()) ? ex_arrow_side_sprite_hover : ex_arrow_side_sprite).Get(),
          Self(f, ex_arrow_right_x), sideY, Self(f, ex_right_arrow_extra_y), 1, 1, true);

  if (Flag(f.Self(ex_text_box_active).Get())) {
    f.Call(exfn_draw_set_colour, {f.Self(ex_text_box_bg_color).Get()});
    // `text_box_x` is counted from x 240, where the view's half of the screen begins: a value of
    // 10 puts the box at 250. The y value is used as it is.
    const double x1 = Self(f, ex_text_box_x) + 240, bw = Self(f, ex_text_box_w), bh = Self(f, ex_text_box_h);
    const double y1 = Self(f, ex_text_box_y);
    f.Call(exfn_draw_set_alpha, {f.Self(ex_text_box_bg_alpha).Get()});
    f.Call(exfn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x1 + bw), CValue(y1 + bh), CValue(false)});
    f.Call(exfn_draw_set_halign, {CValue(1)});
    f.Call(exfn_draw_set_valign, {CValue(1)});
    f.Call(exfn_draw_set_colour, {f.Self(ex_text_box_text_color).Get()});
    // Undoes the box's background alpha so that the text is drawn at full strength.
    f.Call(exfn_draw_set_alpha, {CValue(1)});
    f.Call(exfn_draw_set_font, {CValue(kFont)});
    // With both alignments centred, the text sits on the middle of the box and wraps at 70% of its
    // width: a box 200 wide starting at 250 centres on 350 and wraps at 140. Lines are 11 apart.
    f.Call(exfn_draw_text_ext, {CValue(x1 + bw * 0.5), CValue(y1 + bh * 0.5), f.Self(ex_text_box_text).Get(),
                                CValue(11), CValue(bw * 0.7)});
  }
  // Drawn after the controls and the message box, so the fade covers them too. It fills the area
  // from x 240 to 480 over the full 270 of height.
  if (Flag(f.Self(ex_cave_fade).Get())) {
    f.Call(exfn_draw_set_colour, {Global(ex_MENU_COL).Get()});
    f.Call(exfn_draw_set_alpha, {f.Self(ex_cave_fade_alpha).Get()});
    f.Call(exfn_draw_rectangle, {CValue(240), CValue(0), CValue(480), CValue(270), CValue(false)});
    f.Call(exfn_draw_set_alpha, {CValue(1)});
  }
  // The divider is drawn a second time so that it lies above the scene and the fade, whose edge
  // meets it. The closing call pairs with `scr_draw_gui_begin`, so no early return may be put
  // between the two.
  Call(f, excall_scr_ui_draw_divider);
  Call(f, excall_scr_draw_gui_end);
}
