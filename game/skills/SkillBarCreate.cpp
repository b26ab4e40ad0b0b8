// The skill bar object's Create and Clean Up events: every value the bar's
// other scripts and events read, in the order later values need them.
// Invariants: the player's bar starts with "have_a_go" and "relax" (and
// "god_hand" in slot 3 with the debug commands); every rider bar starts
// asleep and empty; Clean Up frees only the surfaces that still exist.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"
#include "game/skills/SkillScripts.h"

namespace skill_bar_create {

// A name that is not in the data gives a negative index, which Handle tests for.
CValue Art(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {CValue(name)}); }

// A skill's id; -1 in a scene without the skill table.
CValue SkillId(const CScriptFrame& f, const char* name) {
  // The value -1 is also what marks an empty slot, so the bar simply starts without that card.
  if (!SkillBar_Has(f, "obj_skill_list")) return CValue(-1);
  return f.Call(qxl_Script_scr_skill_get_id, {CValue(name)});
}

// A shader's uniform or sampler handle; -1 while the shader is not in the data.
CValue Handle(const CScriptFrame& f, const char* shader, const char* name, bool sampler) {
  const CValue s = Art(f, shader);
  if (s.Real() < 0) return CValue(-1);
  // Samplers and plain uniforms are looked up by different functions, so the flag has to match how
  // the shader declares the name.
  return f.Call(sampler ? fn_shader_get_sampler_index : fn_shader_get_uniform, {s, CValue(name)});
}

// Sets up the mirror frame from its sprite. Bars needs the height, offset and position stored
// here, so this has to run before it.
void Mirror(const CScriptFrame& f) {
  f.Self(sk_rear_mirror_bg) = Art(f, "spr_rm_bg_240");
  const CValue frame = Art(f, "spr_rm_frame");
  f.Self(sk_rm_frame_sprite) = frame;
  const double w = SkillBar_Measure(f, skfn_sprite_get_width, frame).Real();
  const double h = SkillBar_Measure(f, skfn_sprite_get_height, frame).Real();
  f.Self(sk_rm_frame_w) = CValue(w);
  f.Self(sk_rm_frame_h) = CValue(h);
  f.Self(sk_rm_frame_ii) = CValue(3);
  f.Self(sk_rm_frame_iis) = SkillBar_Measure(f, skfn_sprite_get_number, frame);
  f.Self(sk_rm_frame_ii_skill_x_extra) = CValue(0);
  f.Self(sk_rm_y_offset) = SkillBar_Measure(f, skfn_sprite_get_yoffset, frame);
  // Hidden means the full height plus 40 above the top: a frame 100 high waits at -140.
  f.Self(sk_rm_frame_y_out) = CValue(-h - 40);
  f.Self(sk_rm_frame_y_in) = CValue(1);
  // Centred on x 240, like the skill bar: a frame 200 wide starts at 140.
  f.Self(sk_rm_frame_x) = CValue(240 - w / 2);
  // Begins hidden; Bars derives its own starting height from this value.
  f.Self(sk_rm_frame_y) = f.Self(sk_rm_frame_y_out).Get();
  f.Self(sk_rm_frame_y_in_normal) = CValue(1);
  f.Self(sk_rm_frame_y_in_manage) = CValue(-32);
  // The four surfaces share the frame's size. Clean Up names the same four, so a surface added
  // here needs an entry there too.
  for (const CVariableBinding* s : {&sk_rm_surf_ping, &sk_rm_surf_pong, &sk_rm_blur_surf, &sk_rm_alpha_surf}) {
    // Without the frame's art (a test game) there is nothing to draw into.
    f.Self(*s) = w > 0 && h > 0 ? f.Call(fn_surface_create, {CValue(w), CValue(h)}) : CValue(-1);
  }
  f.Self(sk_rm_hl_gradient_sprite) = Art(f, "spr_rm_hl_gradient");
  f.Self(sk_rm_hl_gradient_x) = CValue(0);
  f.Self(sk_rm_hl_gradient_x_goal) = CValue(0);
  f.Self(sk_rm_hl_grad_target) = CValue(0);
  f.Self(sk_rm_hl_gradient_x_min) = CValue(33.5);
  f.Self(sk_rm_hl_gradient_x_max) = CValue(168.5);
  f.Self(sk_rm_border_wh) = CValue(3);
  const CValue seat = Art(f, "spr_rm_front_seat");
  f.Self(sk_rm_front_seat_sprite) = seat;
  f.Self(sk_rm_front_seat_w) = SkillBar_Measure(f, skfn_sprite_get_width, seat);
  f.Self(sk_rm_front_seat_h) = SkillBar_Measure(f, skfn_sprite_get_height, seat);
  f.Self(sk_front_seat_char_w) = CValue(64);
  f.Self(sk_front_seat_char_h) = CValue(64);
}

void Panel(const CScriptFrame& f) {
  // The two seat values are not assigned in Create itself, so this has to stay after the call to
  // scr_skill_ui_set_for_car.
  f.Self(sk_back_seat_char_y) = CValue(f.Self(sk_back_seats_y).Real() + f.Self(sk_rm_back_seat_h).Real() - 42);
  f.Self(sk_rm_tt_bg_alpha) = CValue(0);
  f.Self(sk_rm_tt_bg_alpha_max) = CValue(0.95);
  f.Self(sk_rm_tt_bg_alpha_tween_time) = CValue(20);
  f.Self(sk_rm_tt_bg_alpha_tween_t) = CValue(0);
  f.Self(sk_rm_par_y_update_t) = CValue(0);
  f.Self(sk_rm_par_y_update_time) = CValue(6);
  f.Self(sk_rm_par_y) = CValue(0);
  f.Self(sk_rm_par_y_fs_perc) = CValue(1);
  f.Self(sk_rm_par_y_bs_perc) = CValue(-0.75);
  f.Self(sk_rm_par_y_bg_perc) = CValue(-0.85);
  f.Self(sk_rm_par_x) = CValue(0);
  f.Self(sk_rm_par_x_max) = CValue(4);
  for (const CVariableBinding* v :
       {&sk_rm_par_x_fs, &sk_rm_par_x_bs, &sk_rm_par_x_bg, &sk_rm_par_y_fs, &sk_rm_par_y_bs, &sk_rm_par_y_bg}) {
    f.Self(*v) = CValue(0);
  }
  // The driver's portrait and the sunglasses that fit it.
  const CValue current = SkillBar_Field(f, "obj_stats_controller", "rw_portrait_current", sk_rw_portrait_current);
  const CValue portraits = SkillBar_Field(f, "obj_stats_controller", "rw_portrait", sk_rw_portrait);
  // The portrait is read only when the list is an array and the index lies inside it; otherwise -1
  // stands for no sprite.
  const CValue player =
      portraits.Kind() == VALUE_ARRAY && Skill_Number(current, -1) >= 0 && current.Int() < portraits.Length()
          ? portraits[current.Int()]
          : CValue(-1);
  f.Self(sk_player_sprite) = player;
  f.Self(sk_sunglasses) = CValue(false);
  // The first portrait has its own sunglasses; any other result uses the second pair.
  const bool first = player == Art(f, "spr_stats_portrait_0");
  f.Self(sk_sunglasses_sprite) = Art(f, first ? "spr_sunglasses_0" : "spr_sunglasses_1");
}

// Prepares the values kept per slot. They have no bar index, so the bars share them when the
// current one changes.
void Cards(const CScriptFrame& f) {
  f.Self(sk_skill_cat)[0] = CValue("player");
  // Bars runs later and writes "hh" over the entries of the rider bars, from index 1 up.
  f.Self(sk_skill_cat)[1] = CValue("car");
  f.Self(sk_skill_cat)[2] = CValue("hh");
  f.Self(sk_skill_slots_max) = CValue(5);
  f.Self(sk_skills_tweening) = CValue(false);
  f.Self(sk_skills_tween_t) = CValue(0);
  f.Self(sk_skills_tween_time) = CValue(20);
  // The slide starts at -48 and changes by 48, so it ends at 0; the current y begins at the start
  // value.
  f.Self(sk_skills_tween_y_start) = CValue(-48);
  f.Self(sk_skills_tween_y_change) = CValue(48);
  f.Self(sk_skills_tween_y) = CValue(-48);
  f.Self(sk_skills_tweening_up) = CValue(false);
  f.Self(sk_skills_tween_up_t) = CValue(0);
  f.Self(sk_skills_tween_up_time) = CValue(20);
  f.Self(sk_skill_move_range) = CValue(24);
  // Here -1 means that no card is held, and CardPlay tests for it before it uses the slot as an
  // index.
  f.Self(sk_skill_holding) = CValue(-1);
  f.Self(sk_skill_holding_actual) = CValue(-1);
  f.Self(sk_skill_holding_start_mx) = CValue(0);
  f.Self(sk_skill_holding_start_my) = CValue(0);
  f.Self(sk_skill_holding_x) = CValue(0);
  f.Self(sk_skill_holding_y) = CValue(0);
  f.Self(sk_skill_move_tween_back_time) = CValue(24);
  f.Self(sk_wob_t_general) = CValue(0);
  // The 5 has to agree with skill_slots_max, as CardTimers indexes these arrays by slot.
  for (int32_t s = 0; s < 5; ++s) {
    for (const CVariableBinding* v : {&sk_skill_move_x, &sk_skill_move_y, &sk_skill_move_t, &sk_skill_move_x_t_start,
                                      &sk_skill_move_y_t_start, &sk_skill_wob_t, &sk_skill_clamp_ii_t}) {
      f.Self(*v)[s] = CValue(0);
    }
    f.Self(sk_skill_move_tween)[s] = CValue(false);
    // A resting amplitude between 0.5 and 1.5. The same value goes into the goal and the current
    // amplitude, so a card starts at rest, and later kicks raise just the current one.
    const CValue gx = CValue(1) + f.Call(fn_random_range, {CValue(-0.5), CValue(0.5)});
    const CValue gy = CValue(1) + f.Call(fn_random_range, {CValue(-0.5), CValue(0.5)});
    f.Self(sk_wob_amp_goal_x)[s] = gx;
    f.Self(sk_wob_amp_goal_y)[s] = gy;
    f.Self(sk_skill_wob_amp_x)[s] = gx;
    f.Self(sk_skill_wob_amp_y)[s] = gy;
    f.Self(sk_skill_wob_freq)[s] = CValue(0.25);
    f.Self(sk_skill_wob_x)[s] = f.Call(fn_random_range, {CValue(-2), CValue(2)});
    f.Self(sk_skill_wob_y)[s] = f.Call(fn_random_range, {CValue(-1), CValue(1)});
    f.Self(sk_skill_clamp_ii)[s] = CValue(2);
    f.Self(sk_skill_clamp_ii_time)[s] = CValue(4);
  }
}

// Bar 0 belongs to the player and bar b to rider slot b - 1. The player's slots and skills are
// filled in by Create afterwards.
void Bars(const CScriptFrame& f) {
  // This is the middle of the row, not its left edge; SlotX works out the edges from it.
  f.Self(sk_skill_bar_x) = CValue(240);
  f.Self(sk_skill_bar_frame_dist) = CValue(8);
  // While the frame is hidden this comes to -32 whatever its height: -h - 40 + h + 8. A card 32
  // high then ends at the top edge of the screen.
  f.Self(sk_skill_bar_y) =
      CValue(f.Self(sk_rm_frame_y).Real() + f.Self(sk_rm_frame_h).Real() + f.Self(sk_skill_bar_frame_dist).Real());
  f.Self(sk_skill_bar_x_selecting) = CValue(240);
  f.Self(sk_skill_bar_x_manage) = CValue(120);
  f.Self(sk_skill_bar_current) = CValue(-1);
  // One bar per seat slot plus the player's, so three seat slots make four bars.
  f.Self(sk_skill_bars) = CValue(SkillBar_SeatSlots(f) + 1);
  f.Self(sk_skill_bar)[0] = CValue("player");
  f.Self(sk_skill_bar_hh)[0] = CValue(-1);
  f.Self(sk_skill_bar_hh_slot)[0] = CValue(-1);
  f.Self(sk_hh_portrait_wh) = CValue(16);
  f.Self(sk_sb_btn_sprite) = Art(f, "spr_skill_bar_button");
  f.Self(sk_sb_btn_h) = CValue(f.Self(sk_rm_frame_h).Real() - f.Self(sk_rm_y_offset).Real());
  f.Self(sk_hh_skill_slots) = CValue(3);
  f.Self(sk_sb_btn_hovered) = CValue(-1);
  f.Self(sk_last_sb_btn_hovered) = CValue(-1);
  const int32_t bars = f.Self(sk_skill_bars).Int();
  // Half the frame's height below its position, corrected by the sprite's origin. It is worked out
  // while the frame is hidden.
  const double y = f.Self(sk_rm_frame_y).Real() + f.Self(sk_rm_frame_h).Real() / 2 - f.Self(sk_rm_y_offset).Real();
  for (int32_t b = 0; b < bars; ++b) {
    f.Self(sk_skill_bar_sleeping)[b] = CValue(b >= 1);
    if (b >= 1) {
      f.Self(sk_skill_bar)[b] = CValue("hh");
      f.Self(sk_skill_bar_hh)[b] = CValue(-1);
      f.Self(sk_skill_bar_hh_slot)[b] = CValue(b - 1);
      f.Self(sk_sb_btn_w)[b] = CValue(32);
      // The count is 0 while the slots are 3. Loops over skills skip the bar, and loops over slots
      // find the -1 entries written below.
      f.Self(sk_skills)[b] = CValue(0);
      f.Self(sk_skill_slots)[b] = CValue(3);
      f.Self(sk_skill_cat)[b] = CValue("hh");
      for (int32_t s = 0; s < 3; ++s) f.Self(sk_skill)[b][s] = CValue(-1);
    }
    f.Self(sk_skill_bar_button_x)[b] = CValue(0);
    f.Self(sk_skill_bar_button_y)[b] = CValue(y);
  }
}

void Rest(const CScriptFrame& f) {
  f.Self(sk_rope_col) = CValue(13364207);
  f.Self(sk_rope_col_dark) = CValue(8492697);
  for (const CVariableBinding* v :
       {&sk_energy_cost_mod, &sk_gas_cost_mod, &sk_durability_cost_mod, &sk_money_cost_mod, &sk_temp_energy_cost_mod,
        &sk_temp_gas_cost_mod, &sk_temp_durability_cost_mod, &sk_temp_money_cost_mod}) {
    f.Self(*v) = CValue(0);
  }
  f.Self(sk_sing_along_active) = CValue(false);
  // The same word that CardPlay passes when it starts aiming a basic card.
  f.Self(sk_targeting_from) = CValue("skill");
  f.Self(sk_targeting_skill_id) = CValue(0);
  f.Self(sk_targeting_cat) = CValue(0);
  f.Self(sk_targeting_slot) = CValue(0);
  f.Self(sk_target_pattern) = CValue("X");
  f.Self(sk_target_pattern_length) = CValue(0);
  f.Self(sk_target_snapped) = CValue(false);
  f.Self(sk_target_even) = CValue(false);
  f.Self(sk_drag_targeting) = CValue(false);
  f.Self(sk_tl_part_sprite) = Art(f, "spr_target_line_part");
  // Targeting divides the line's length by this spacing to get its number of points.
  f.Self(sk_tl_part_spc) = CValue(6);
  f.Self(sk_tl_number) = CValue(0);
  f.Self(sk_tl_start_x) = CValue(240);
  f.Self(sk_tl_start_y) = CValue(135);
  f.Self(sk_tl_goal_x) = CValue(0);
  f.Self(sk_tl_goal_y) = CValue(0);
  f.Self(sk_target_sprite) = Art(f, "spr_target_marker");
  f.Self(sk_target_sprite_w) = CValue(13);
  f.Self(sk_target_sprite_spc) = CValue(2);
  // The height is measured on the threat's sprite rather than on the marker's own.
  f.Self(sk_target_sprite_h) = SkillBar_Measure(f, skfn_sprite_get_height, Art(f, "spr_re_threat"));
  f.Self(sk_gb_drag_targeting_t) = CValue(0);
  f.Self(sk_gb_drag_targeting_time) = CValue(6);
  f.Self(sk_last_played_skill) = CValue(-1);
  f.Self(sk_gb_x) = CValue(333);
  f.Self(sk_gb_y) = CValue(223);
  f.Self(sk_gb_slot_hovered) = CValue(-1);
  f.Self(sk_skills_used) = CValue(0);
  f.Self(sk_exhausted_skills) = CValue(0);
  f.Self(sk_last_skill_threat_destroyed) = CValue(0);
  // The skill wheel, which no screen draws: three tribes at fixed places.
  f.Self(sk_skill_tribes) = CValue(3);
  f.Self(sk_skill_spc) = CValue(10);
  // kPlace gives a tribe's place and kPlaceX the x of that place: tribe 0 is at place 1, x 224,
  // tribe 1 at x 344 and tribe 2 at x 104.
  static const double kPlaceX[] = {104, 224, 344};
  static const int32_t kPlace[] = {1, 2, 0};
  for (int32_t t = 0; t < 3; ++t) {
    f.Self(sk_skill_wheel_w)[t] = CValue(200);
    f.Self(sk_skill_wheel_center_card)[t] = CValue(0);
    f.Self(sk_sw_pos)[t] = CValue(kPlace[t]);
    f.Self(sk_sw_x)[t] = CValue(kPlaceX[kPlace[t]]);
    f.Self(sk_sw_y)[t] = CValue(64);
  }
}

}  // namespace skill_bar_create

// The numbered steps build on one another: the mirror's measures feed the bars, and the card ids
// must be in place before the reload. A value moved upwards may be read before it exists.
QXL_EVENT(obj_skill_ui, Create, 0) {
  using namespace skill_bar_create;
  // 1. Mode and activation.
  f.Self(sk_active) = CValue(false);
  f.Self(sk_mode) = CValue("selecting");
  f.Self(sk_current_event) = CValue(-4);
  f.Self(sk_skill_wh) = CValue(32);
  // A lower depth is drawn in front, so the bar covers what lies at depth 0.
  Game_SetDepth(f, -10);
  f.Self(sk_dashboard_bg_col) = CValue(16777215);
  f.Self(sk_driving_mastery) = CValue(false);
  // 2. The clamp.
  const CValue clamp = Art(f, "spr_skill_clamp");
  f.Self(sk_skill_clamp_sprite) = clamp;
  // Centres the clamp on a card, 16 being half of 32: a clamp 20 wide goes to x 6.
  f.Self(sk_skill_clamp_x) =
      f.Call(skfn_round, {CValue(16 - SkillBar_Measure(f, skfn_sprite_get_width, clamp).Real() / 2)});
  // The clamp's lower edge reaches 4 pixels into the card, so with a height of 10 it starts at -6.
  f.Self(sk_skill_clamp_y) = CValue(4 - SkillBar_Measure(f, skfn_sprite_get_height, clamp).Real());
  // 3. The panel slides and the mirror frame.
  f.Self(sk_intro_tween_in) = CValue(false);
  f.Self(sk_intro_tween_t) = CValue(0);
  f.Self(sk_intro_tween_time) = CValue(30);
  f.Self(sk_outro_tween) = CValue(false);
  f.Self(sk_outro_tween_t) = CValue(0);
  f.Self(sk_outro_tween_time) = CValue(30);
  Mirror(f);
  // 4. The car's panel.
  f.Call(qxl_Script_scr_skill_ui_set_for_car);
  // 5 and 6.
  Panel(f);
  // 7. Cards, holding and wobble.
  Cards(f);
  // 8. The bars.
  Bars(f);
  // 9.
  f.Self(sk_hh_wake_up) = CValue(true);
  f.Call(qxl_Script_scr_skill_bars_set_positions);
  // 10. The player's bar.
  f.Self(sk_skill_slots)[0] = CValue(5);
  f.Self(sk_skills)[0] = CValue(5);
  f.Self(sk_skill)[0][0] = SkillId(f, "have_a_go");
  f.Self(sk_skill)[0][1] = SkillId(f, "relax");
  for (int32_t s = 2; s < 5; ++s) f.Self(sk_skill)[0][s] = CValue(-1);
  // Has to follow the loop above, which would otherwise set slot 3 back to empty.
  if (Skill_Number(Global(var_DEBUG_COMMANDS).Get(), 0) != 0) f.Self(sk_skill)[0][3] = SkillId(f, "god_hand");
  // 11. Hover; the cards' values from the table.
  f.Self(sk_skill_spacing) = CValue(6);
  f.Self(sk_manage_cat) = CValue(0);
  f.Self(sk_hovered_skill) = CValue(-1);
  f.Self(sk_hovered_cat) = CValue(-1);
  f.Self(sk_hovered_slot) = CValue(-1);
  f.Self(sk_hovered_skill_offset_x) = CValue(0);
  f.Self(sk_hovered_skill_offset_y) = CValue(0);
  f.Self(sk_hovered_skill_center_x) = CValue(240);
  f.Self(sk_hovered_skill_center_y) = CValue(135);
  f.Self(sk_skill_hover_t_max) = CValue(10);
  // Needs the ids and counts from step 10. Without the skill table it returns at once and leaves
  // the hover arrays unmade, which is why CardTimers reads them with fallbacks.
  f.Call(qxl_Script_scr_skill_ui_reload_skills);
  // 12.
  Rest(f);
  // 13. The seat highlight.
  f.Self(sk_sb_btn_hovered) = CValue(0);
  f.Call(qxl_Script_scr_skill_rm_mirror_set_hl_position);
  // 14. Shader handles, the idiot's resource, the gamepad.
  f.Self(sk_u_blur_hc_texel_size) = Handle(f, "shd_blur_hc", "texel_size", false);
  f.Self(sk_u_blur_hc_blur_vector) = Handle(f, "shd_blur_hc", "blur_vector", false);
  f.Self(sk_u_blur_hc_blur_surf) = Handle(f, "shd_blur_hc", "blur_surf", true);
  f.Self(sk_u_alpha_mask_tex) = Handle(f, "shd_alpha_mask", "alpha_tex", true);
  f.Self(sk_u_alpha_mask_invert) = Handle(f, "shd_alpha_mask", "invert", false);
  f.Self(sk_u_alpha_mask_max_alpha) = Handle(f, "shd_alpha_mask", "max_alpha", false);
  static const char* const kResources[] = {"all", "energy", "gas", "money", "durability"};
  // irandom(4) gives 0 to 4, one for each of the five words, so a longer list needs a higher
  // bound.
  f.Self(sk_idiot_resource) = CValue(kResources[f.Call(fn_irandom, {CValue(4)}).Int()]);
  f.Self(sk_ltr_sb_pos) = CValue(0);
  f.Self(sk_gp_mode) = CValue("skills");
  f.Self(sk_gp_skill_hovered) = CValue(0);
  f.Self(sk_gp_item_hovered) = CValue(0);
  f.Self(sk_gp_holding_skill) = CValue(false);
  f.Self(sk_gp_holding_skill_slot) = CValue(0);
}

// Surfaces are not released with the object, so they are freed by hand. The check is needed
// because a surface can vanish while the game runs, and because -1 was stored when the frame had
// no art.
QXL_EVENT(obj_skill_ui, CleanUp, 0) {
  for (const CVariableBinding* s : {&sk_rm_surf_ping, &sk_rm_blur_surf, &sk_rm_surf_pong, &sk_rm_alpha_surf}) {
    const CValue surface = f.Self(*s).Get();
    if (f.Call(fn_surface_exists, {surface}).Bool()) f.Call(fn_surface_free, {surface});
  }
}
