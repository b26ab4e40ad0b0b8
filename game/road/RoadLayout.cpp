// The driving scene's interface geometry as the Create sets it: bottom
// panels and money digits, the energy and car-health bars, the gas meter,
// the trait list, the event track, the skill-point frame, the side-stop
// sign, the road-type banner and the four resource hover areas and texts.
// Invariant: positions derived from a sprite are computed right after its
// size is read; the money digit arrays have their full length before the
// money script fills them.
#include "game/road/RoadSetup.h"

namespace road_setup {

using namespace road_kit;

// Puts the road-type banner and the gas meter highlight in their resting state: both inactive,
// with their timers at 0.
void BannerAndGasHighlight(const CScriptFrame& f) {
  RC_SET(road_type_area_w, 100);
  RC_SET(road_type_area_h, 64);
  // The width must be set before this line reads it back. The result is -100, one full width left
  // of the screen's edge, and the banner starts there.
  RC_SET(road_type_area_cx_min, -R(f, rc_road_type_area_w));
  Copy(f, rc_road_type_area_cx, rc_road_type_area_cx_min);
  RC_SET(road_type_area_y, 20);
  RC_SET(rta_active, false);
  RC_SET(rta_active_t, 0);
  RC_SET(rta_active_time, 100);
  RC_SET(gas_meter_hl, false);
  RC_SET(gas_meter_hl_amount, 0);
  RC_SET(gas_meter_hl_angle, 0);
  RC_SET(gas_meter_hl_alpha, 0);
  // The highlight's alpha starts at its lower bound, so it is invisible at first; the upper bound
  // is 0.5.
  RC_SET(gas_meter_hl_alpha_min, 0);
  RC_SET(gas_meter_hl_alpha_max, 0.5);
  RC_SET(gas_meter_hl_t, 0);
  RC_SET(gas_meter_hl_tick, 12);
}

// Many values here are read back from fields set a few lines earlier, so a line that reads a field
// must stay below the one that sets it. Coordinates are laid out for a 480 by 270 view.
void PanelsAndMeters(const CScriptFrame& f) {
  RC_SET(ui_chunk_left_x, 0);
  RC_SET(ui_chunk_left_y, 210);
  // Gives 409, leaving 71 pixels to the right edge, the same width as a trait list segment.
  RC_SET(ui_chunk_right_x, 480 - 71);
  RC_SET(ui_chunk_right_y, 210);
  RC_SET(money_x, 10);
  RC_SET(money_dec_x, 52);
  RC_SET(money_y, 54);
  RC_SET(money_spacing, 8);
  RC_SET(money_abs_spaces, 5);
  RC_SET(money_dec_spaces, 2);
  // The digit counts are read back from the fields, so the arrays and the loops follow a change to
  // either number above: 5 whole digits and 2 decimals.
  const int whole = int(R(f, rc_money_abs_spaces)), decimals = int(R(f, rc_money_dec_spaces));
  f.Self(rc_money_abs_ii) = f.Call(rfn_array_create, {CValue(whole), CValue(0)});
  f.Self(rc_money_abs_alpha) = f.Call(rfn_array_create, {CValue(whole), CValue(1)});
  f.Self(rc_money_dec_ii) = f.Call(rfn_array_create, {CValue(decimals), CValue(0)});
  for (int i = 0; i < whole; ++i) {
    // irandom includes its upper bound, so each digit starts anywhere from 0 to 9. These draws
    // also advance the shared random sequence, so removing one shifts later random results under a
    // fixed seed.
    f.Self(rc_money_abs_ii)[i] = f.Call(rfn_irandom, {CValue(9)});
    f.Self(rc_money_abs_alpha)[i] = CValue(1);
  }
  for (int i = 0; i < decimals; ++i) f.Self(rc_money_dec_ii)[i] = f.Call(rfn_irandom, {CValue(9)});
  // Has to follow the random fill, which would otherwise overwrite the digits the script works
  // out.
  Call(f, rcall_scr_rc_calc_money);
  RC_SET(day_x, 35.5);
  RC_SET(day_y, 4);

  f.Self(rc_energy_sprite) = Asset(f, "spr_ui_energy_pip");
  // Measured from the sprite stored just above. A sprite the data file lacks measures 0 instead of
  // raising an error.
  RC_SET(energy_sprite_w, SpriteW(f, f.Self(rc_energy_sprite).Get()));
  RC_SET(energy_x_start, 6);
  RC_SET(energy_y, 22);
  RC_SET(energy_spacing, 1);
  f.Self(rc_ch_sprite) = Asset(f, "spr_ui_car_health_pip");
  f.Self(rc_ch_sprite_big) = Asset(f, "spr_ui_car_health_pip_big");
  // The width comes from the small pip; the big one is only stored.
  RC_SET(ch_sprite_w, SpriteW(f, f.Self(rc_ch_sprite).Get()));
  RC_SET(ch_x_start, 6);
  RC_SET(ch_y, 39);

  RC_SET(gas_meter_x, 34);
  RC_SET(gas_meter_y, 41);
  RC_SET(gas_meter_angle, 0);
  RC_SET(gas_meter_multiplier, 0.025);

  RC_SET(tl_segment_w, 71);
  RC_SET(tl_segment_h, 12);
  RC_SET(tl_top_h, 13);
  // The trait list's top rests at the height of the bottom panels, 210, and starts in that
  // position.
  Copy(f, rc_tl_top_y_down, rc_ui_chunk_left_y);
  Copy(f, rc_tl_top_y, rc_tl_top_y_down);
  RC_SET(tl_title, "-Traits-");
  // Centres the title on a segment: 71 * 0.5 = 35.5 across and 12 * 0.5 + 1 = 7 down.
  RC_SET(tl_title_x, R(f, rc_tl_segment_w) * 0.5);
  RC_SET(tl_title_y, R(f, rc_tl_segment_h) * 0.5 + 1);
  RC_SET(tl_segments, 0);

  RC_SET(event_track_w, 800);
  // Gives -160: the 800-wide track is centred on 240 and runs 160 pixels past the screen on both
  // sides.
  RC_SET(event_track_x, 240 - R(f, rc_event_track_w) * 0.5);
  // Gives 71. A stretch of 338 from there ends at 409, exactly the gap between the two bottom
  // panels, so a change to the panel positions affects this number too.
  RC_SET(event_track_actual_x, 240 - 338 * 0.5);
  RC_SET(event_track_center_x, 240);
  RC_SET(event_track_h, 18);
  // Sets the track flush with the bottom of the view: 270 - 18 = 252.
  RC_SET(event_track_y, 270 - R(f, rc_event_track_h));
  RC_SET(event_track_ii, 0);
  RC_SET(event_track_is, 0.25);
  f.Self(rc_event_track_sprite) = Asset(f, "spr_road_event_track");
  RC_SET(event_track_iis, SpriteN(f, f.Self(rc_event_track_sprite).Get()));
  RC_SET(event_draw_dist, 16000);
  // Dragging starts at rest: no drag under way, and no distance or speed carried over.
  RC_SET(event_track_dragging, false);
  RC_SET(event_track_drag_x, 0);
  RC_SET(event_track_drag_dist, 0);
  RC_SET(last_track_drag_dist, 0);
  RC_SET(event_drag_car_pos_start, 0);
  RC_SET(drag_speed, 0);
  RC_SET(drag_speed_max, 100);
  RC_SET(drag_mult, 1);
  RC_SET(drag_mult_base, 2000);
  RC_SET(drag_speed_stop_snap, false);
  RC_SET(event_track_snap_dist, 2);
  RC_SET(drag_stopped, false);

  // The sprite is stored first because the frame's height, text position and image count are all
  // measured from it.
  f.Self(rc_skill_point_frame_bg) = Asset(f, "spr_skill_point_frame");
  const CValue frame = f.Self(rc_skill_point_frame_bg).Get();
  RC_SET(skill_point_frame_bg_h, SpriteH(f, frame));
  RC_SET(skill_point_frame_x, 0);
  // Down sets the frame flush with the bottom of the view, and up is 50 pixels higher. A frame 40
  // high would rest at 230 and rise to 180.
  RC_SET(skill_point_frame_y_down, 270 - R(f, rc_skill_point_frame_bg_h));
  RC_SET(skill_point_frame_y_up, 270 - R(f, rc_skill_point_frame_bg_h) - 50);
  Copy(f, rc_skill_point_frame_y, rc_skill_point_frame_y_down);
  // Half the frame's width, rounded so that the text sits on a whole pixel even when the width is
  // odd.
  f.Self(rc_skill_point_frame_text_x) = f.Call(rfn_round, {CValue(SpriteW(f, frame) * 0.5)});
  RC_SET(skill_point_frame_text_y, 11);
  RC_SET(skill_point_frame_active, false);
  RC_SET(skill_point_frame_ii, 0);
  RC_SET(skill_point_frame_is, 0.05);
  RC_SET(skill_point_frame_iis, SpriteN(f, frame));
  RC_SET(skill_point_frame_tween_in, false);
  RC_SET(skill_point_frame_tween_out, false);
  RC_SET(skill_point_frame_tween_t, 0);
  RC_SET(skill_point_frame_tween_time, 40);
}

// Prepares the sign hidden above the screen, with both tweens off. Its size has to be read before
// the positions, which are derived from it.
void SideStopSign(const CScriptFrame& f) {
  RC_SET(side_stop_sign_active, false);
  f.Self(rc_side_stop_sign_sprite) = Asset(f, "spr_side_stop_sign");
  const CValue sign = f.Self(rc_side_stop_sign_sprite).Get();
  RC_SET(side_stop_sign_w, SpriteW(f, sign));
  RC_SET(side_stop_sign_h, SpriteH(f, sign));
  // Centres the sign across the 480-wide view: a sign 60 wide would start at 210.
  RC_SET(side_stop_sign_x, 240 - R(f, rc_side_stop_sign_w) * 0.5);
  // One full height above the top edge, so the sign is just out of view; the goal of 0 brings it
  // fully in.
  RC_SET(side_stop_sign_y_start, -R(f, rc_side_stop_sign_h));
  RC_SET(side_stop_sign_y_goal, 0);
  Copy(f, rc_side_stop_sign_y, rc_side_stop_sign_y_start);
  RC_SET(side_stop_sign_tween_in, false);
  RC_SET(side_stop_sign_tween_out, false);
  RC_SET(side_stop_sign_tween_t, 0);
  RC_SET(side_stop_sign_tween_time, 20);
  RC_SET(side_stop_sign_active_t, 0);
  // Scaled once, when this runs: a multiplier of 1.5 gives 300. A later change of the multiplier
  // does not reach this field. SpeedMultiplier answers 1 for a missing or non-positive value, so
  // the time cannot become 0 that way.
  RC_SET(side_stop_sign_active_time, 200 * SpeedMultiplier());
  RC_SET(side_stop_sign_id, 0);
  RC_SET(sss_icons, 0);
  RC_SET(sss_icon_w, 15);
  RC_SET(sss_icon_h, 15);
  RC_SET(sss_icon_spacing, 1);
  RC_SET(sss_icon_x, 1);
  RC_SET(sss_icon_y, 1);
}

// Loads a title and a description for each of the four resources, then sets the rectangles that
// belong to them.
void HoverTexts(const CScriptFrame& f) {
  auto text = [&](const CVariableBinding& field, const char* key) {
    f.Self(field) = f.Call(qxl_Script_scr_menu_text_get, {CValue(key)});
  };
  // Fetched once, in this order: a later change of the table shows on the next scene.
  text(rc_hover_title_energy, "stat_energy_title");
  text(rc_hover_desc_energy, "stat_energy_desc");
  text(rc_hover_title_money, "stat_money_title");
  text(rc_hover_desc_money, "stat_money_desc");
  text(rc_hover_title_gas, "stat_gas_title");
  text(rc_hover_desc_gas, "stat_gas_desc");
  text(rc_hover_title_durability, "stat_durability_title");
  text(rc_hover_desc_durability, "stat_durability_desc");
  // Pairs the fields of one hover area with their starting numbers. values holds x, y, width and
  // height in that order, so {4, 4, 65, 17} covers x from 4 to 69 and y from 4 to 21.
  struct Area {
    const CVariableBinding *x, *y, *w, *h, *hovered;
    double values[4];
  };
  const Area areas[] = {
      {&rc_energy_hover_x,
       &rc_energy_hover_y,
       &rc_energy_hover_w,
       &rc_energy_hover_h,
       &rc_energy_hovered,
       {4, 4, 65, 17}},
      {&rc_money_hover_x, &rc_money_hover_y, &rc_money_hover_w, &rc_money_hover_h, &rc_money_hovered, {3, 40, 65, 16}},
      {&rc_durability_hover_x,
       &rc_durability_hover_y,
       &rc_durability_hover_w,
       &rc_durability_hover_h,
       &rc_durability_hovered,
       {4, 5, 65, 16}},
      {&rc_gas_hover_x, &rc_gas_hover_y, &rc_gas_hover_w, &rc_gas_hover_h, &rc_gas_hovered, {3, 23, 65, 34}},
  };
  // The bindings are held as pointers, so the writes go to the controller's own fields. Each
  // hovered flag is given a value here too, so it exists before the first hover test.
  for (const Area& a : areas) {
    f.Self(*a.x) = CValue(a.values[0]);
    f.Self(*a.y) = CValue(a.values[1]);
    f.Self(*a.w) = CValue(a.values[2]);
    f.Self(*a.h) = CValue(a.values[3]);
    f.Self(*a.hovered) = CValue(false);
  }
}

}  // namespace road_setup
