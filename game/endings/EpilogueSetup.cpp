// obj_3d_ending's Create: builds the whole epilogue scene of room 9 (surface,
// format, the five frozen room buffers, seventeen props, camera, lines,
// arrows, book and every stage's timer), and its CleanUp, which frees what
// the Create made.
// Invariants: the room is the same at every creation but for the walls' and
// the table's jitter (within ±0.1); the door cell and the window cells have
// no wall box and are blocked once the Create ends; row 5 has no floor and
// no ceiling.
#include <utility>

#include "game/endings/EpilogueKit.h"
#include "game/explore/MeshKit.h"

namespace epilogue_setup {

using namespace epilogue_kit;

constexpr int kGrid = 6;
// World units along one cell: cell n spans n * 16 to n * 16 + 16, with its centre at n * 16 + 8.
constexpr double kG = 16;

// The three calls must follow the attribute order of the vertex format the buffer was begun with;
// another order would corrupt the vertex data.
void Vertex(const CScriptFrame& f, const CValue& buffer, double x, double y, double z, double u, double v) {
  f.Call(egfn_vertex_position_3d, {buffer, x, y, z});
  f.Call(egfn_vertex_colour, {buffer, kWhite, 1});
  f.Call(egfn_vertex_texcoord, {buffer, u, v});
}

// One quad per cell of rows 0 to 4 at height z.
void Slab(const CScriptFrame& f, const CValue& buffer, double z, bool markCells) {
  for (int x = 0; x < kGrid; ++x) {
    for (int y = 0; y < kGrid; ++y) {
      // Marking happens before the row 5 skip, so all 36 cells get a flag even though only 30 get
      // a quad. The border starts blocked and the interior open, and the player's own cell is open
      // wherever it lies.
      if (markCells) {
        bool empty = true;
        if (x == 0 || y == 0 || x == kGrid - 1 || y == kGrid - 1) empty = false;
        if (x == f.Self(eg_player_x).Int() && y == f.Self(eg_player_y).Int()) empty = true;
        f.Self(eg_grid_empty)[x][y] = CValue(empty);
      }
      if (y == kGrid - 1) continue;
      // Worked for x = 4 with a start of 0 and a piece of 16: the quad runs from 64 to 80.
      const double x1 = f.Self(eg_x_start).Real() + x * f.Self(eg_x_piece).Real(), x2 = x1 + f.Self(eg_x_piece).Real();
      const double y1 = f.Self(eg_y_start).Real() + y * f.Self(eg_y_piece).Real(), y2 = y1 + f.Self(eg_y_piece).Real();
      // Two triangles share the diagonal from (x2, y1) to (x1, y2), and the texture coordinates
      // span 0 to 1, so the picture repeats once in each cell.
      Vertex(f, buffer, x1, y1, z, 0, 0);
      Vertex(f, buffer, x2, y1, z, 1, 0);
      Vertex(f, buffer, x1, y2, z, 0, 1);
      Vertex(f, buffer, x1, y2, z, 0, 1);
      Vertex(f, buffer, x2, y1, z, 1, 0);
      Vertex(f, buffer, x2, y2, z, 1, 1);
    }
  }
}

// Returns a buffer still open for writing. It needs the scene's format to exist already, and it
// must go through Close before it can be submitted.
CValue NewBuffer(const CScriptFrame& f) {
  const CValue buffer = f.Call(egfn_vertex_create_buffer);
  f.Call(egfn_vertex_begin, {buffer, f.Self(eg_my_format)});
  return buffer;
}
void Close(const CScriptFrame& f, const CValue& buffer) {
  f.Call(egfn_vertex_end, {buffer});
  // Freezing turns the buffer into static data for faster drawing; nothing can be written to it
  // afterwards.
  f.Call(egfn_vertex_freeze, {buffer});
}

void SetCells(const CScriptFrame& f, std::initializer_list<std::pair<int, int>> cells, bool empty) {
  for (const auto& [x, y] : cells) f.Self(eg_grid_empty)[x][y] = CValue(empty);
}

// Each axis of a box gets its own small shift, so neighbouring boxes seldom have faces in exactly
// the same plane, where the depth test would flicker between them.
double Jitter(const CScriptFrame& f) { return f.Call(egfn_random_range, {-0.1, 0.1}).Real(); }

struct Prop {
  double x, y;
  int sprite;
  double zrot, scale;  // scale 0: left at the prop's own
  // Field of the scene object that receives the new instance, or null when the scene keeps no
  // handle to it.
  CVariableBinding* kept;
};

void Props(const CScriptFrame& f) {
  // Small offsets decide which picture is in front. The first prop stands at y = 1.01 * 16 =
  // 16.16, ahead of a wall face at 16 that jitter moves to 16.1 at most. Each sky picture at x =
  // 81.6 lies 1.44 behind its window picture at 80.16. The silhouette at y = 86 is about 6 units
  // beyond the exit door, as seen from the room.
  const Prop props[] = {
      {4.5 * kG, 1.01 * kG, 2476, 90, 0, nullptr},
      {2.5 * kG, 2.01 * kG, 2484, 90, 0, nullptr},
      {2.5 * kG, 2.99 * kG, 2484, 270, 0, nullptr},
      {2.01 * kG, 2.5 * kG, 2484, 180, 0, nullptr},
      {3.01 * kG, 2.5 * kG, 2472, 0, 0, &eg_wc_door},
      {3.5 * kG, 2 * kG + 0.01, 2471, 90, 0, nullptr},
      {2.02 * kG, 2.5 * kG, 2482, 0, 0, nullptr},
      {2.51 * kG, 2.011 * kG, 2477, 270, 0, nullptr},
      {3.01 * kG, 3.5 * kG, 2469, 180, 0, nullptr},
      {3.01 * kG, 4.5 * kG, 2475, 180, 0, nullptr},
      {4.5 * kG, 4 * kG - 0.01 * kG, 2483, 90, 0, nullptr},
      {5.1 * kG, 1.5 * kG, kSkyWindowSprite, 0, 0, nullptr},
      {5.01 * kG, 1.5 * kG, 2485, 0, 1.01, nullptr},
      {5.1 * kG, 3.5 * kG, kSkyWindowSprite, 0, 0, nullptr},
      {5.01 * kG, 3.5 * kG, 2485, 0, 1.01, nullptr},
      {3.501 * kG, 5 * kG - 0.00001, 2473, 90, 1.02, &eg_exit_door},
      {3.501 * kG, 5 * kG + 6, 2478, 270, 0, &eg_silhouette},
  };
  const CValue object = Obj(f, "obj_ending_room_prop");
  for (const Prop& p : props) {
    const CValue prop = f.Call(egfn_instance_create_depth, {p.x, p.y, 0, object});
    // Creating the instance has already run the prop's own Create, which set a default sprite, a
    // turn of 0 and a scale of 1, so these values must be written afterwards.
    f.Of(prop, eg_sprite) = CValue(p.sprite);
    f.Of(prop, eg_zrot) = CValue(p.zrot);
    if (p.scale != 0) f.Of(prop, eg_scale) = CValue(p.scale);
    if (p.kept != nullptr) f.Self(*p.kept) = prop;
  }
}

// A sprite's bounding box into four fields.
void Bbox(const CScriptFrame& f, const CValue& sprite, CVariableBinding& x1, CVariableBinding& x2, CVariableBinding& y1,
          CVariableBinding& y2) {
  // The edges are measured inside the sprite, not on the screen, so they need the button's
  // position added before they are compared with a pointer.
  f.Self(x1) = f.Call(egfn_sprite_get_bbox_left, {sprite});
  f.Self(x2) = f.Call(egfn_sprite_get_bbox_right, {sprite});
  f.Self(y1) = f.Call(egfn_sprite_get_bbox_top, {sprite});
  f.Self(y2) = f.Call(egfn_sprite_get_bbox_bottom, {sprite});
}
CValue HalfWidth(const CScriptFrame& f, const CValue& sprite) {
  // Rounding keeps a button on whole pixels when its sprite has an odd width.
  return f.Call(egfn_round, {f.Call(egfn_sprite_get_width, {sprite}) * 0.5});
}

void Arrows(const CScriptFrame& f) {
  f.Self(eg_draw_arrows) = CValue(false);
  f.Self(eg_arrow_alpha) = CValue(1);
  f.Self(eg_arrow_forward_sprite) = CValue(2552);
  f.Self(eg_arrow_forward_sprite_hover) = CValue(2551);
  f.Self(eg_arrow_forward_shadow_sprite) = CValue(2553);
  // 240 is the middle of the 480 wide picture: a sprite 40 wide would start at 220.
  f.Self(eg_arrow_forward_x) = 240 - HalfWidth(f, f.Self(eg_arrow_forward_sprite));
  f.Self(eg_arrow_forward_y) = CValue(229);
  f.Self(eg_arrow_forward_ii) = CValue(0);
  // The box comes from the resting sprite and serves the hover sprite as well, so the two need
  // matching outlines.
  Bbox(f, f.Self(eg_arrow_forward_sprite), eg_f_arrow_x1, eg_f_arrow_x2, eg_f_arrow_y1, eg_f_arrow_y2);
  f.Self(eg_investigate_sprite) = CValue(2555);
  f.Self(eg_investigate_sprite_hover) = CValue(2554);
  f.Self(eg_investigate_shadow_sprite) = CValue(2556);
  f.Self(eg_investigate_sprite_x) = 240 - HalfWidth(f, f.Self(eg_investigate_sprite));
  f.Self(eg_investigate_sprite_y) = CValue(222);
  Bbox(f, f.Self(eg_investigate_sprite), eg_f_inv_x1, eg_f_inv_x2, eg_f_inv_y1, eg_f_inv_y2);
  f.Self(eg_investigate_active) = CValue(false);
  f.Self(eg_investigate_mode) = CValue("none");
  f.Self(eg_arrow_side_sprite) = CValue(2558);
  f.Self(eg_arrow_side_sprite_hover) = CValue(2557);
  f.Self(eg_arrow_side_shadow_sprite) = CValue(2559);
  f.Self(eg_arrow_side_w) = f.Call(egfn_sprite_get_width, {f.Self(eg_arrow_side_sprite)});
  f.Self(eg_arrow_side_y) = f.Self(eg_arrow_forward_y).Get() + 12;
  f.Self(eg_side_arrow_dist) = CValue(120);
  f.Self(eg_arrow_side_base_x) = CValue(240);
  // Half of the 120 unit distance goes to each side of 240, giving 180 for the left arrow and 300
  // for the right.
  f.Self(eg_arrow_left_x) = f.Self(eg_arrow_side_base_x).Get() - f.Self(eg_side_arrow_dist).Get() / 2.0;
  f.Self(eg_arrow_right_x) = f.Self(eg_arrow_side_base_x).Get() + f.Self(eg_side_arrow_dist).Get() / 2.0;
  // Measured on the unmirrored picture, whereas Draw End flips the left arrow, so its left and
  // right edges swap sides about the origin.
  Bbox(f, f.Self(eg_arrow_side_sprite), eg_s_arrow_x1, eg_s_arrow_x2, eg_s_arrow_y1, eg_s_arrow_y2);
  for (CVariableBinding* b : {&eg_left_arrow_pressed, &eg_right_arrow_pressed, &eg_forward_arrow_pressed,
                              &eg_left_arrow_hover, &eg_right_arrow_hover, &eg_forward_arrow_hover}) {
    f.Self(*b) = CValue(false);
  }
  for (CVariableBinding* b : {&eg_left_arrow_extra_y, &eg_right_arrow_extra_y, &eg_forward_arrow_extra_y}) {
    f.Self(*b) = CValue(0);
  }
  f.Self(eg_arrow_extra_y_max) = CValue(4);
  f.Self(eg_arrow_extra_y_smoothing) = CValue(0.1);
  f.Self(eg_book_sprite) = CValue(kBookSprite);
  f.Self(eg_book_ii) = CValue(0);
  f.Self(eg_book_x) = CValue(240);
  f.Self(eg_book_y_start) = CValue(138);
  // The goal lies below the 270 high picture by a quarter of the sprite's height: a book 100 high
  // would end at 295.
  f.Self(eg_book_y_goal) = 270 + f.Call(egfn_sprite_get_height, {f.Self(eg_book_sprite)}) * 0.25;
  f.Self(eg_book_y) = f.Self(eg_book_y_start).Get();
  f.Self(eg_book_scale) = CValue(1);
  f.Self(eg_book_wob_y) = CValue(0);
  f.Self(eg_book_wob_freq) = CValue(0.1);
  f.Self(eg_book_wob_amp) = CValue(6);
  f.Self(eg_book_wob_t) = CValue(0);
}

// Shown one at a time by index. The count is taken from the filled array, so a line added here
// needs no second number changed.
const char* const kLines[] = {
    "Hey!",
    "Sorry I didn't have time to call before I left.",
    "How are the new meds?",
    "Do you remember me?",
    "...",
    "My mom,",
    "I mean your daughter...",
    "...told me you have a really nice Road Book I could have.",
    "Off on my first road trip, you know! ",
    "...",
    "Wish me luck! Bye!",
};

}  // namespace epilogue_setup

QXL_EVENT(obj_3d_ending, Create, 0) {
  using namespace epilogue_setup;
  Sfx(f, CValue(kStartSound));
  f.Self(eg_surf_w) = CValue(480);
  f.Self(eg_surf_h) = CValue(270);
  f.Self(eg_surf) = f.Call(egfn_surface_create, {f.Self(eg_surf_w), f.Self(eg_surf_h)});
  // Copied once, so the fog keeps this colour for the scene's whole life, while Draw Begin reads
  // the global again each frame for the closing fade.
  f.Self(eg_fog_col) = Global(eg_MENU_COL).Get();
  f.Self(eg_my_format) = mesh_kit::SceneFormat(f);

  f.Self(eg_grid_w) = CValue(kGrid);
  f.Self(eg_grid_h) = CValue(kGrid);
  f.Self(eg_grid_size) = CValue(kG);
  // Slab reads the player's cell and the start and piece sizes below, so they must all be set
  // before the floor is built.
  f.Self(eg_player_x) = CValue(4);
  f.Self(eg_player_y) = CValue(1);
  f.Self(eg_front_blocked) = CValue(false);
  f.Self(eg_can_move) = CValue(false);
  f.Self(eg_moving) = CValue(false);
  f.Self(eg_move_time) = CValue(80);
  f.Self(eg_move_t) = CValue(0);
  f.Self(eg_steps_taken) = CValue(0);
  f.Self(eg_door_knock_steps) = CValue(1);
  f.Self(eg_door_knock_started) = CValue(false);
  f.Self(eg_door_knock_active) = CValue(false);
  f.Self(eg_door_knock_t) = CValue(0);
  f.Self(eg_door_knock_time_base) = CValue(200);
  f.Self(eg_door_knock_time_rand) = CValue(200);
  // The random part includes both ends, so the wait is a whole number from 200 to 400.
  f.Self(eg_door_knock_time) =
      f.Self(eg_door_knock_time_base).Get() + f.Call(egfn_irandom, {f.Self(eg_door_knock_time_rand)});
  f.Self(eg_x_squares) = f.Self(eg_grid_w).Get();
  f.Self(eg_y_squares) = f.Self(eg_grid_h).Get();
  f.Self(eg_x_start) = CValue(0);
  f.Self(eg_y_start) = CValue(0);
  f.Self(eg_x_piece) = f.Self(eg_grid_size).Get();
  f.Self(eg_y_piece) = f.Self(eg_grid_size).Get();

  f.Self(eg_v_buff_floor) = NewBuffer(f);
  // Besides building the floor at height 0, this call fills the cell flags that the next steps
  // adjust and the wall loop reads.
  Slab(f, f.Self(eg_v_buff_floor), 0, true);
  Close(f, f.Self(eg_v_buff_floor));
  // Of the sixteen interior cells these nine become blocked. Seven stay walkable: (4,1), (4,2),
  // (4,3), (3,2), (3,3), (3,4) and (2,2).
  SetCells(f, {{1, 1}, {1, 2}, {2, 1}, {3, 1}, {2, 3}, {2, 4}, {1, 3}, {1, 4}, {4, 4}}, false);
  // Open only while the walls are built, so that they get no wall box.
  SetCells(f, {{3, 5}, {5, 1}, {5, 3}, {2, 5}, {4, 5}, {5, 5}}, true);

  f.Self(eg_v_buff_wall) = NewBuffer(f);
  for (int x = 0; x < kGrid; ++x) {
    for (int y = 0; y < kGrid; ++y) {
      // Thirteen cells are open at this point, seven walkable and six on the border, so 23 of the
      // 36 get a box. Cell (3,1) gets one centred within 0.1 of (56, 24).
      if (f.Self(eg_grid_empty)[x][y].Bool()) continue;
      const double jx = Jitter(f);
      const double jy = Jitter(f);
      Game_CallByName(f, egcall_scr_make_3d_cube, {x * kG + 8 + jx, y * kG + 8 + jy, 0, 8, f.Self(eg_v_buff_wall)});
    }
  }
  Close(f, f.Self(eg_v_buff_wall));

  f.Self(eg_v_buff_table) = NewBuffer(f);
  {
    const double jx = Jitter(f);
    const double jy = Jitter(f);
    Game_CallByName(f, egcall_scr_make_3d_cube_ext,
                    {4 * kG + 8 + jx, 1 * kG + 3 + jy - 0.3, 3, 7.56, 2.7, 1.00001, f.Self(eg_v_buff_table)});
  }
  Close(f, f.Self(eg_v_buff_table));
  f.Self(eg_v_buff_table_things) = NewBuffer(f);
  // No jitter here, so these things shift against the table by up to 0.1 on each axis from one
  // creation to another. Their base height of 3.1 against the table's 3 keeps the two from
  // coinciding.
  Game_CallByName(f, egcall_scr_make_3d_cube_ext,
                  {4 * kG + 8 - 0.7, 1 * kG + 3 - 0.7, 3.1, 5.88, 2.52, 1.0001, f.Self(eg_v_buff_table_things)});
  Close(f, f.Self(eg_v_buff_table_things));

  f.Self(eg_things_alpha) = CValue(1);
  f.Self(eg_things_alpha_t) = CValue(0);
  f.Self(eg_things_alpha_fade) = CValue(true);
  f.Self(eg_things_alpha_time) = CValue(60);

  Props(f);

  f.Self(eg_ceil_z) = CValue(16);
  f.Self(eg_v_buff_ceiling) = NewBuffer(f);
  // Marking is off because a second marking would reset the flags and undo the edits made since
  // the floor was built.
  Slab(f, f.Self(eg_v_buff_ceiling), f.Self(eg_ceil_z).Real(), false);
  Close(f, f.Self(eg_v_buff_ceiling));

  // The cell ahead of the player: direction 90 points towards smaller y, so from (4,1) it is
  // (4,0). It must agree with the camera direction set below.
  f.Self(eg_front_x) = f.Self(eg_player_x).Get();
  f.Self(eg_front_y) = f.Self(eg_player_y).Get() - 1;

  f.Self(eg_camera) = f.Call(egfn_camera_create);
  // The negative angle turns the picture by half a turn, and the up vector (0, 0, -1) of the view
  // matrix turns it back. Changing one without the other would show the room upside down.
  f.Self(eg_mat_proj) = f.Call(egfn_matrix_build_projection_perspective_fov,
                               {-45, f.Self(eg_surf_w).Get() / f.Self(eg_surf_h).Get(), 1, 800});
  f.Call(egfn_camera_set_proj_mat, {f.Self(eg_camera), f.Self(eg_mat_proj)});

  // The start is (72, 20): centred across cell (4,1) but 4 units short of its centre at y = 24,
  // which is where the intro's y goal lies.
  f.Self(eg_cam_x) = f.Self(eg_player_x).Get() * f.Self(eg_grid_size).Get() + 8;
  f.Self(eg_cam_y) = f.Self(eg_player_y).Get() * f.Self(eg_grid_size).Get() + 4;
  f.Self(eg_cam_z) = CValue(8.5);
  f.Self(eg_cam_dir) = CValue(90);
  f.Self(eg_cam_x_goal) = f.Self(eg_cam_x).Get();
  f.Self(eg_cam_y_goal) = f.Self(eg_cam_y).Get();
  f.Self(eg_cam_x_start) = f.Self(eg_cam_x).Get();
  f.Self(eg_cam_y_start) = f.Self(eg_cam_y).Get();
  // With direction 90 the target is (72, 4, -100), so the first view points about 82 degrees below
  // level. The 16 units of horizontal reach also keep the view from running parallel to the up
  // vector, for which no view matrix can be built.
  f.Self(eg_cam_target_x) = f.Self(eg_cam_x).Get() + Ldx(f, 16, f.Self(eg_cam_dir));
  f.Self(eg_cam_target_y) = f.Self(eg_cam_y).Get() + Ldy(f, 16, f.Self(eg_cam_dir));
  f.Self(eg_cam_target_z) = CValue(-100);

  f.Self(eg_intro_tween_cam_y_start) = f.Self(eg_cam_y).Get();
  f.Self(eg_intro_tween_cam_target_z_start) = CValue(-100);
  f.Self(eg_intro_tween_cam_y_goal) = f.Self(eg_cam_y).Get() + 4;
  // Ending with the target at the camera's own height, 8.5, makes the view level.
  f.Self(eg_intro_tween_cam_target_z_goal) = f.Self(eg_cam_z).Get();
  f.Self(eg_intro_tween) = CValue(false);
  f.Self(eg_intro_tween_t) = CValue(0);
  f.Self(eg_intro_tween_time) = CValue(400);
  f.Self(eg_intro_tween_ang_time) = CValue(400);
  f.Self(eg_outro_tween) = CValue(false);
  f.Self(eg_outro_tween_t) = CValue(0);
  f.Self(eg_outro_tween_time) = CValue(300);
  // Draw Begin adds this to the camera's y on every frame, so it must be a number from the start
  // even though the outro comes last.
  f.Self(eg_outro_y_extra) = CValue(0);
  f.Self(eg_outro_y_extra_goal) = CValue(5);
  f.Self(eg_outro_b) = CValue(false);
  f.Self(eg_outro_b_tween_t) = CValue(0);
  f.Self(eg_outro_b_tween_time) = CValue(12);
  f.Self(eg_black_screen_alpha) = CValue(0);
  f.Self(eg_outro_c) = CValue(false);
  f.Self(eg_outro_c_tween_t) = CValue(0);
  f.Self(eg_outro_c_tween_time) = CValue(200);

  int lines = 0;
  for (const char* line : kLines) f.Self(eg_dialogue_text)[lines++] = CValue(line);
  f.Self(eg_dialogue) = CValue(false);
  f.Self(eg_current_dialogue) = CValue(0);
  // Read after the loop above has filled the array, so it is 11.
  f.Self(eg_dialogue_parts) = CValue(f.Self(eg_dialogue_text).Length());
  f.Self(eg_dialogue_mode) = CValue("fade_in");
  f.Self(eg_dialogue_alpha) = CValue(0);
  f.Self(eg_dialogue_fade_t) = CValue(0);
  f.Self(eg_dialogue_fade_time) = CValue(30);

  f.Self(eg_mLookat) =
      f.Call(egfn_matrix_build_lookat, {f.Self(eg_cam_x), f.Self(eg_cam_y), f.Self(eg_cam_z), f.Self(eg_cam_target_x),
                                        f.Self(eg_cam_target_y), f.Self(eg_cam_target_z), 0, 0, -1});
  Arrows(f);
  // The door and the two windows become blocked now that no more boxes are built. Cells (2,5),
  // (4,5) and (5,5) stay flagged open, but their neighbours in the grid are blocked or are one
  // another, so no sideways or forward step from the room reaches them.
  SetCells(f, {{3, 5}, {5, 1}, {5, 3}}, false);

  const std::pair<CVariableBinding*, const char*> uniforms[] = {
      {&eg_u_px, "px"}, {&eg_u_py, "py"}, {&eg_u_pz, "pz"}, {&eg_u_fog_col, "fog_col"}};
  // Without the fog shader the handles stay -1 and the pass draws without it.
  const bool fogShader = ShaderOk(f, kFogShader);
  for (const auto& [field, name] : uniforms) {
    f.Self(*field) = fogShader ? f.Call(egfn_shader_get_uniform, {kFogShader, name}) : CValue(-1);
  }
  // A texture needs a sampler index rather than a uniform handle, hence the separate lookup.
  f.Self(eg_u_tex) = fogShader ? f.Call(egfn_shader_get_sampler_index, {kFogShader, "tex"}) : CValue(-1);
  const CValue fog = f.Self(eg_fog_col).Get();
  // The factor is 1/255 and maps a colour channel from 0 to 255 onto the 0 to 1 a shader works
  // with: 255 becomes 1 and 128 about 0.5.
  f.Self(eg_fog_col_r) = f.Call(egfn_colour_get_red, {fog}) * 0.00392156862745098;
  f.Self(eg_fog_col_g) = f.Call(egfn_colour_get_green, {fog}) * 0.00392156862745098;
  f.Self(eg_fog_col_b) = f.Call(egfn_colour_get_blue, {fog}) * 0.00392156862745098;
}

// Not in the scene's own design: leaving room 9 would otherwise leak the
// surface, the five buffers, the format and the camera.
QXL_EVENT(obj_3d_ending, CleanUp, 0) {
  using namespace epilogue_kit;
  // The surface may already have been dropped by the runtime, so it is freed only if it still
  // exists.
  if (IsNumber(f.Self(eg_surf).Get()) && f.Call(egfn_surface_exists, {f.Self(eg_surf)}).Bool()) {
    f.Call(egfn_surface_free, {f.Self(eg_surf)});
  }
  // These are the room's own buffers; each prop deletes its buffer and format in its own CleanUp.
  for (CVariableBinding* b :
       {&eg_v_buff_floor, &eg_v_buff_ceiling, &eg_v_buff_wall, &eg_v_buff_table, &eg_v_buff_table_things}) {
    f.Call(egfn_vertex_delete_buffer, {f.Self(*b)});
  }
  f.Call(egfn_vertex_format_delete, {f.Self(eg_my_format)});
  f.Call(egfn_camera_destroy, {f.Self(eg_camera)});
}
