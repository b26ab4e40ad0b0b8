// The explore view's life: what its Create sets and builds (the grid
// arrays, the floor mesh, the render surface, the camera, the on-screen
// controls and the message box), its opening, and what its Destroy and
// CleanUp release.
// Invariants: every per-cell array covers the whole grid from the Create
// on, so the walk and the drawing never read past a grid's end; the fog is
// chosen anew at every opening; a view that goes frees its surface, its
// buffers, its format and its camera, and takes every prop with it.
#include "game/explore/ExploreKit.h"
#include "game/explore/ExploreScripts.h"
#include "game/explore/MeshKit.h"

namespace explore_menu {
using namespace explore_kit;

constexpr double kFogForest = 8306099;
constexpr double kFogCity = 8421504;
constexpr double kWhite = 16777215;

// The lookup goes by name at run time, so a misspelt sprite name still compiles.
CValue Sprite(const CScriptFrame& f, const char* name) { return f.Call(exfn_asset_get_index, {CValue(name)}); }
CValue Round(const CScriptFrame& f, double v) { return f.Call(exfn_round, {CValue(v)}); }

// A control's sprite, its hover image and its shadow.
void Control(const CScriptFrame& f, const CVariableBinding& image, const CVariableBinding& hover,
             const CVariableBinding& shadow, const char* name) {
  // One base name gives all three images: "spr_explore_investigate" also looks up
  // "spr_explore_investigate_hover" and "spr_explore_investigate_shadow", so a new control needs
  // all three assets named this way.
  const std::string base(name);
  f.Self(image) = Sprite(f, base.c_str());
  f.Self(hover) = Sprite(f, (base + "_hover").c_str());
  f.Self(shadow) = Sprite(f, (base + "_shadow").c_str());
}

// Stores the sprite's collision bounds in the sprite's own pixels, not at a screen position, so a
// hit test has to add where the control is drawn. The fields are taken as x1, x2, y1, y2, with
// both horizontal bounds first.
void Box(const CScriptFrame& f, const CValue& sprite, const CVariableBinding& x1, const CVariableBinding& x2,
         const CVariableBinding& y1, const CVariableBinding& y2) {
  f.Self(x1) = f.Call(exfn_sprite_get_bbox_left, {sprite});
  f.Self(x2) = f.Call(exfn_sprite_get_bbox_right, {sprite});
  f.Self(y1) = f.Call(exfn_sprite_get_bbox_top, {sprite});
  f.Self(y2) = f.Call(exfn_sprite_get_bbox_bottom, {sprite});
}

void Controls(const CScriptFrame& f) {
  f.Self(ex_arrow_alpha) = CValue(0.75);
  Control(f, ex_arrow_forward_sprite, ex_arrow_forward_sprite_hover, ex_arrow_forward_shadow_sprite,
          "spr_explore_arrow_forward");
  Control(f, ex_investigate_sprite, ex_investigate_sprite_hover, ex_investigate_shadow_sprite,
          "spr_explore_investigate");
  Control(f, ex_arrow_side_sprite, ex_arrow_side_sprite_hover, ex_arrow_side_shadow_sprite, "spr_explore_arrow_side");
  // The handles are read back from the fields, so the three Control calls above have to run first.
  const CValue forward = f.Self(ex_arrow_forward_sprite).Get();
  const CValue investigate = f.Self(ex_investigate_sprite).Get();
  const CValue side = f.Self(ex_arrow_side_sprite).Get();
  // 360 is the middle of the view: the surface starts at x 240 and is 240 wide. Half the sprite's
  // width is rounded before it is subtracted, which keeps x on a whole pixel; a sprite 64 wide
  // would start at 360 - 32 = 328.
  f.Self(ex_arrow_forward_x) = CValue(360 - Num(Round(f, Num(f.Call(exfn_sprite_get_width, {forward})) * 0.5)));
  f.Self(ex_arrow_forward_y) = CValue(168);
  f.Self(ex_arrow_forward_ii) = CValue(0);
  f.Self(ex_arrow_forward_is) = CValue(0.15);
  f.Self(ex_arrow_forward_iis) = f.Call(exfn_sprite_get_number, {forward});
  Box(f, forward, ex_f_arrow_x1, ex_f_arrow_x2, ex_f_arrow_y1, ex_f_arrow_y2);
  f.Self(ex_investigate_sprite_x) =
      CValue(360 - Num(Round(f, Num(f.Call(exfn_sprite_get_width, {investigate})) * 0.5)));
  f.Self(ex_investigate_sprite_y) = CValue(152);
  Box(f, investigate, ex_f_inv_x1, ex_f_inv_x2, ex_f_inv_y1, ex_f_inv_y2);
  f.Self(ex_investigate_active) = CValue(false);
  f.Self(ex_arrow_side_w) = f.Call(exfn_sprite_get_width, {side});
  // Derived from the forward arrow's y, so it must follow that assignment: 168 + 12 = 180.
  f.Self(ex_arrow_side_y) = CValue(Num(f.Self(ex_arrow_forward_y).Get()) + 12);
  // The side arrows stand 48 apart around the middle, at 336 and 384. The 48 is written out here
  // and does not follow `ex_arrow_side_w`.
  f.Self(ex_arrow_left_x) = CValue(360 - 48 * 0.5);
  f.Self(ex_arrow_right_x) = CValue(360 + 48 * 0.5);
  Box(f, side, ex_s_arrow_x1, ex_s_arrow_x2, ex_s_arrow_y1, ex_s_arrow_y2);
  for (const CVariableBinding* flag : {&ex_left_arrow_pressed, &ex_right_arrow_pressed, &ex_forward_arrow_pressed,
                                       &ex_left_arrow_hover, &ex_right_arrow_hover, &ex_forward_arrow_hover}) {
    f.Self(*flag) = CValue(false);
  }
  for (const CVariableBinding* dip : {&ex_left_arrow_extra_y, &ex_right_arrow_extra_y, &ex_forward_arrow_extra_y}) {
    f.Self(*dip) = CValue(0);
  }
  f.Self(ex_arrow_extra_y_max) = CValue(4);
  f.Self(ex_arrow_extra_y_smoothing) = CValue(0.1);
}

void TextBox(const CScriptFrame& f) {
  f.Self(ex_text_box_active) = CValue(false);
  // A placeholder: scr_explore_create_text_box sets the real text and restarts the timer at 0
  // whenever it activates the box.
  f.Self(ex_text_box_text) = CValue("error");
  f.Self(ex_text_box_t) = CValue(0);
  f.Self(ex_text_box_time) = CValue(240);
  f.Self(ex_text_box_w) = CValue(160);
  f.Self(ex_text_box_h) = CValue(60);
  // Centres the box on 120, half the surface's width, giving x 40. Unlike the arrows' 360, this
  // leaves out the surface's own offset of 240.
  f.Self(ex_text_box_x) = CValue(120 - 160 * 0.5);
  f.Self(ex_text_box_y) = CValue(40);
  // Read once at creation, so a later change of the global colour does not reach a view that
  // already exists.
  f.Self(ex_text_box_bg_color) = Global(ex_MENU_COL).Get();
  f.Self(ex_text_box_bg_alpha) = CValue(0.75);
  f.Self(ex_text_box_text_color) = CValue(5696511);
  f.Self(ex_tb_text_item_find) = CValue("You found an item. Return to starting position to claim it.");
  f.Self(ex_tb_text_item_claim) =
      CValue("You claimed the items you're carrying. Receive all claimed item when you exit exploration.");
}

// The three calls must keep the order of the vertex format's attributes: position, colour, texture
// coordinate. A z of 0 lays the floor flat, below the camera's height of 1.5.
void FloorVertex(const CScriptFrame& f, const CValue& buffer, double x, double y, double u, double v) {
  f.Call(exfn_vertex_position_3d, {buffer, CValue(x), CValue(y), CValue(0)});
  f.Call(exfn_vertex_colour, {buffer, CValue(kWhite), CValue(1)});
  f.Call(exfn_vertex_texcoord, {buffer, CValue(u), CValue(v)});
}

// Releases the handle a field holds, if there is one, then writes -1, the same mark Create gives
// the wall and passage buffers before they are built. A buffer that was never made thus takes the
// same path as one that was.
void Free(const CScriptFrame& f, const CVariableBinding& field, const CFunctionBinding& release) {
  const CValue handle = f.Self(field).Get();
  if (Handle(handle)) f.Call(release, {handle});
  f.Self(field) = CValue(-1);
}

}  // namespace explore_menu

QXL_EVENT(obj_explore_menu, Create, 0) {
  using namespace explore_menu;
  f.Self(ex_active) = CValue(false);
  f.Self(ex_generated) = CValue(false);
  f.Self(ex_layout_set) = CValue(false);
  f.Self(ex_dead) = CValue(false);
  // The forest is the default. scr_create_explore overwrites the environment and the sprites for a
  // city, but only after this event has run, so nothing here may depend on the final environment.
  f.Self(ex_env) = CValue("forest");
  f.Self(ex_tree_spawn_len) = CValue(12);
  f.Self(ex_move_cd) = CValue(false);
  f.Self(ex_move_cd_t) = CValue(0);
  f.Self(ex_move_cd_time) = CValue(10);
  const CValue wall = Sprite(f, "spr_explore_forest_wall");
  f.Self(ex_wall_sprite) = wall;
  f.Self(ex_floor_sprite) = Sprite(f, "spr_explore_forest_floor");
  f.Self(ex_passage_sprite) = wall;

  f.Self(ex_surf_w) = CValue(240);
  f.Self(ex_surf_h) = CValue(270);
  f.Self(ex_surf) = f.Call(exfn_surface_create, {CValue(240), CValue(270)});
  f.Self(ex_surf_x) = CValue(240);
  f.Self(ex_surf_y) = CValue(0);
  f.Self(ex_bags_collected) = CValue(0);
  f.Self(ex_bags_claimed) = CValue(0);
  f.Self(ex_cave_fade) = CValue(false);
  f.Self(ex_cave_fade_t) = CValue(0);
  f.Self(ex_cave_fade_time) = CValue(40);
  f.Self(ex_cave_fade_alpha) = CValue(0);
  f.Self(ex_height_tween) = CValue(false);
  f.Self(ex_height_tween_t) = CValue(0);
  f.Self(ex_height_tween_time) = CValue(40);
  f.Self(ex_height_tween_z) = CValue(0);
  f.Self(ex_height_tween_z_max) = CValue(6);

  f.Self(ex_my_format) = mesh_kit::SceneFormat(f);

  // The loops and the camera below use 12 and 16 as literals, so a new grid size means changing
  // those along with these fields.
  f.Self(ex_grid_w) = CValue(12);
  f.Self(ex_grid_h) = CValue(12);
  f.Self(ex_grid_size) = CValue(16);
  // The player starts at column 6 of the last row, row 11.
  f.Self(ex_player_x) = Round(f, 12 * 0.5);
  f.Self(ex_player_y) = CValue(12 - 1);
  // Kept apart from the player's position because scr_close_explore puts the player back on this
  // cell.
  f.Self(ex_start_x) = f.Self(ex_player_x).Get();
  f.Self(ex_start_y) = f.Self(ex_player_y).Get();
  f.Self(ex_x_squares) = f.Self(ex_grid_w).Get();
  f.Self(ex_y_squares) = f.Self(ex_grid_h).Get();

  const CValue floor = f.Call(exfn_vertex_create_buffer);
  f.Self(ex_v_buff_floor) = floor;
  f.Call(exfn_vertex_begin, {floor, f.Self(ex_my_format).Get()});
  const int px = f.Self(ex_player_x).Int(), py = f.Self(ex_player_y).Int();
  for (int x = 0; x < 12; ++x) {
    for (int y = 0; y < 12; ++y) {
      for (const CVariableBinding* cell :
           {&ex_grid_special, &ex_grid_cave, &ex_grid_cave_dir, &ex_grid_height, &ex_grid_height_dir, &ex_grid_empty}) {
        f.Self(*cell)[x][y] = CValue(false);
      }
      // The start cell has to be opened here: the upward walk begins one row ahead, in row 10, and
      // the walks clamp their steps to row 10 at most.
      if (x == px && y == py) f.Self(ex_grid_empty)[x][y] = CValue(true);
      const double x1 = 16.0 * x, x2 = x1 + 16, y1 = 16.0 * y, y2 = y1 + 16;
      // Two triangles share the diagonal from (x2, y1) to (x1, y2), and each cell shows the whole
      // texture once. Cell (3, 11) spans x 48 to 64 and y 176 to 192.
      FloorVertex(f, floor, x1, y1, 0, 0);
      FloorVertex(f, floor, x2, y1, 1, 0);
      FloorVertex(f, floor, x1, y2, 0, 1);
      FloorVertex(f, floor, x1, y2, 0, 1);
      FloorVertex(f, floor, x2, y1, 1, 0);
      FloorVertex(f, floor, x2, y2, 1, 1);
    }
  }
  f.Call(exfn_vertex_end, {floor});
  // Freezing makes the buffer read-only, so a changed floor needs a new buffer.
  f.Call(exfn_vertex_freeze, {floor});
  f.Self(ex_v_buff_wall) = CValue(-1);
  f.Self(ex_v_buff_passage) = CValue(-1);
  // The alarm waits two steps, which lets scr_create_explore set the environment and sprites
  // before it fires.
  f.Call(exfn_alarm_set, {CValue(0), CValue(2)});
  f.Self(ex_front_x) = f.Self(ex_player_x).Get();
  f.Self(ex_front_y) = f.Self(ex_player_y).Get() - 1;
  f.Self(ex_front_blocked) = CValue(false);

  const CValue camera = f.Call(exfn_camera_create);
  f.Self(ex_camera) = camera;
  // The aspect ratio must match the surface's 240 by 270, or the scene looks stretched. Whatever
  // lies nearer than 1 or farther than 800 units is clipped.
  f.Self(ex_mat_proj) = f.Call(exfn_matrix_build_projection_perspective_fov,
                               {CValue(-70), CValue(240.0 / 270.0), CValue(1), CValue(800)});
  f.Call(exfn_camera_set_proj_mat, {camera, f.Self(ex_mat_proj).Get()});
  // The centre of the start cell: 6 * 16 + 8 = 104 and 11 * 16 + 8 = 184. scr_close_explore
  // repeats this sum when it puts the camera back.
  f.Self(ex_cam_x) = CValue(px * 16.0 + 8);
  f.Self(ex_cam_y) = CValue(py * 16.0 + 8);
  f.Self(ex_cam_z) = CValue(1.5);
  f.Self(ex_cam_x_goal) = f.Self(ex_cam_x).Get();
  f.Self(ex_cam_y_goal) = f.Self(ex_cam_y).Get();
  f.Self(ex_cam_ang) = CValue(90);
  f.Self(ex_cam_target_x) = CValue(Num(Game_BuiltinVariable(f, "room_width")) * 0.5);
  f.Self(ex_cam_target_y) = CValue(Num(Game_BuiltinVariable(f, "room_height")) * 0.5);
  f.Self(ex_cam_target_z) = f.Self(ex_cam_z).Get();
  f.Self(ex_fog_col) = CValue(kFogForest);
  f.Self(ex_dead_prompt) = CValue(-1);

  Controls(f);
  TextBox(f);
}

QXL_SCRIPT(scr_open_explore) {
  using namespace explore_menu;
  QXL_WITH(w, f, f.Arg(0)) {
    w.Self(ex_active) = CValue(true);
    w.Self(ex_dead) = CValue(false);
    // A closed view can be opened again, so the colour starts afresh instead of keeping the last
    // visit's. Later choices win: city replaces forest, and night, tested last, replaces both with
    // 0.
    w.Self(ex_fog_col) = CValue(kFogForest);
    const bool city = Is(w.Self(ex_env).Get(), "city");
    if (city) w.Self(ex_fog_col) = CValue(kFogCity);
    const CValue asset =
        Call(f, excall_scr_sound_ambience_get_asset, {CValue(city ? "explore_city" : "explore_forest")});
    Call(f, excall_scr_sound_ambience_change, {asset});
    if (Flag(Call(f, excall_scr_is_night))) w.Self(ex_fog_col) = CValue(0);
  }
  // Outside the loop over views, so it runs once per call.
  Call(f, excall_scr_top_close_button_right_activate, {CValue("explore")});
}

QXL_EVENT(obj_explore_menu, Destroy, 0) {
  using namespace explore_menu;
  // Destroying by object removes every prop at once, and each frees its own buffer and format in
  // its clean-up.
  if (Exists(f, "obj_explore_prop")) f.Call(exfn_instance_destroy, {Obj(f, "obj_explore_prop")});
  // scr_close_explore sets this too; repeating it here covers a view destroyed without being
  // closed.
  if (Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), ex_car_draw_driver) = CValue(true);
}

// Resources are released here and not in Destroy because this event also runs when the room ends,
// where Destroy does not.
QXL_EVENT(obj_explore_menu, CleanUp, 0) {
  using namespace explore_menu;
  const CValue surf = f.Self(ex_surf).Get();
  // A surface can be lost while its handle still looks valid, so its existence is checked before
  // it is freed.
  if (Handle(surf) && f.Call(exfn_surface_exists, {surf}).Bool()) f.Call(exfn_surface_free, {surf});
  Free(f, ex_v_buff_floor, exfn_vertex_delete_buffer);
  Free(f, ex_v_buff_wall, exfn_vertex_delete_buffer);
  Free(f, ex_v_buff_passage, exfn_vertex_delete_buffer);
  Free(f, ex_my_format, exfn_vertex_format_delete);
  Free(f, ex_camera, exfn_camera_destroy);
  // Depth writing and testing are global drawing state, not the view's own; left on, they would
  // affect whatever is drawn after the view is gone.
  f.Call(exfn_gpu_set_zwriteenable, {CValue(false)});
  f.Call(exfn_gpu_set_ztestenable, {CValue(false)});
}

QXL_GLOBAL_SCRIPT(scr_open_explore) { EX_BIND(scr_open_explore); }
