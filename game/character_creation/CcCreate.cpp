// The creation screen's Create, Destroy, Alarm 0 and End Step: every
// variable of obj_character_creation with its start value, the layout of the
// four pages, the entries the survey offers and the carried-over cars.
// Invariants: the occupation and loadout lists hold only table indexes that
// exist and may be offered (locked ones only with their unlock); every
// size derived from a list length divides by at least 1, so an empty list
// leaves a usable screen; every car row holds 12 upgrade ids.
#include <algorithm>
#include <string>
#include <utility>

#include "game/character_creation/CcKit.h"

namespace cc_create {

using namespace cc_kit;

// Car index order is shared by the name, year and description lists, the start positions and the
// unlock lines in Cars: 0 sedan, 1 truck, 2 muscle. Raising this number means extending all of
// those by hand.
constexpr int kCars = 3;
// Same number as the literal 12 in scr_cc_car_set_upgrades, which walks these slots; the two must
// change together.
constexpr int kSlots = 12;

double SpriteW(const CScriptFrame& f, double sprite) { return f.Call(ccfn_sprite_get_width, {CValue(sprite)}).Real(); }
double SpriteH(const CScriptFrame& f, double sprite) { return f.Call(ccfn_sprite_get_height, {CValue(sprite)}).Real(); }
double Frames(const CScriptFrame& f, double sprite) { return f.Call(ccfn_sprite_get_number, {CValue(sprite)}).Real(); }

// Fills by position, so the order of the literals becomes the index that parallel lists on this
// screen share.
CValue Strings(const CScriptFrame& f, std::initializer_list<const char*> texts) {
  CValue a = NewArray(f);
  int32_t i = 0;
  for (const char* t : texts) a[i++] = CValue(t);
  return a;
}

// Runs first because the depth set here is read back by Button, which places the screen's buttons
// one lower: -111 gives -112. The rest stops the traffic and hides the player's car and driver
// behind the screen.
void HoldWorld(const CScriptFrame& f) {
  f.Of(Obj(f, "obj_traffic_controller"), ccv_pause_all_cars) = CValue(true);
  Game_SetDepth(f, -111);
  f.Of(Obj(f, "obj_world_drawer"), ccv_current_lut_map) = CValue(0);
  const CValue road = Obj(f, "obj_road_controller");
  f.Of(road, ccv_player_car_draw) = CValue(false);
  f.Of(road, ccv_car_draw_driver) = CValue(false);
  f.Of(road, ccv_driver_outside_draw) = CValue(true);
  const CValue skills = Obj(f, "obj_skill_list");
  f.Of(skills, ccv_skill_uses)[0] = CValue(999);
  f.Of(skills, ccv_skill_active_uses)[0] = CValue(999);
}

// Leaves main_mode at "intro_text". Draw End paints the tabs and pages only in mode "cc", so
// nothing of them appears until that value changes.
void Intro(const CScriptFrame& f) {
  f.Self(ccv_intro_t) = CValue(0);
  f.Self(ccv_intro_time) = CValue(460);
  f.Self(ccv_tweened_bottom) = CValue(false);
  f.Self(ccv_name) = CValue("Driver");
  f.Self(ccv_main_mode) = CValue("intro_text");
  f.Call(ccfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_intro")});
  f.Of(Obj(f, "obj_stats_controller"), ccv_bottom_ui_y_extra) = CValue(80);
  const CValue road = Obj(f, "obj_road_controller");
  // Every road height is an offset from this resting place. With a rest of 200 the road starts at
  // 500, has 270 as its intro goal and 200 as its car goal. A value that is no number counts as 0.
  const double rest = Num(f.Of(road, ccv_road_y_dest).Get(), 0);
  f.Self(ccv_road_y_start) = CValue(rest + 300);
  f.Self(ccv_road_y_intro_goal) = CValue(rest + 70);
  f.Self(ccv_road_y_car_goal) = CValue(rest);
  f.Self(ccv_cam_y_start) = CValue(250);
  f.Self(ccv_cam_y_goal) = CValue(0);
  // The live road and camera values must equal road_y_start and cam_y_start above. If they
  // differed, the picture would jump when a movement begins from the stored start.
  f.Of(road, ccv_road_y) = CValue(rest + 300);
  f.Of(road, ccv_cam_y) = CValue(250);
}

// cc_mode, cc_top_title and cc_part_x share one index, and Draw End picks the page to paint by
// comparing the strings in cc_mode. A new page needs an entry in all three, a higher cc_modes and
// a branch there.
void ModesAndTabs(const CScriptFrame& f) {
  f.Self(ccv_cc_modes) = CValue(4);
  f.Self(ccv_cc_mode) = Strings(f, {"portrait", "survey", "car", "summary"});
  f.Self(ccv_cc_top_title) = Strings(f, {"Portrait", "Background", "Car", "Summary"});
  f.Self(ccv_cc_mode_current) = CValue(0);
  f.Self(ccv_cc_current_x) = CValue(0);
  // Pages stand 480 apart at 0, 480, 960 and 1440. Drawing subtracts cc_current_x, so a value of
  // 480 puts the survey at 0 and the portrait page at -480.
  for (int i = 0; i < 4; ++i) f.Self(ccv_cc_part_x)[i] = CValue(480 * i);
  f.Self(ccv_top_option_hovered) = CValue(-1);
  f.Self(ccv_hovering) = CValue(false);
  f.Self(ccv_hover_t) = CValue(0);
  f.Self(ccv_hover_amp) = CValue(3);
  f.Self(ccv_hover_freq) = CValue(0.1);
  f.Self(ccv_hover_amnt) = CValue(0);

  // Must agree with cc_modes above, since the tab strip's width and both arrow positions are
  // worked out from this local copy.
  const double spacing = 80, modes = 4;
  f.Self(ccv_top_option_font) = CValue(4);
  f.Self(ccv_top_option_font_hl) = CValue(5);
  f.Self(ccv_top_option_col) = Global(ccv_TEXT_COL).Get();
  f.Self(ccv_top_option_ol_col) = Global(ccv_MENU_COL).Get();
  f.Self(ccv_top_option_spacing) = CValue(spacing);
  f.Self(ccv_top_option_h) = CValue(10);
  f.Self(ccv_top_option_center_x) = CValue(240);
  // The centre of the first tab, not its left edge: 240 - 160 + 40 = 120. The four centres are
  // then 120, 200, 280 and 360, and the strip spans 80 to 400.
  const double left = 240 - spacing * modes * 0.5 + spacing * 0.5;
  f.Self(ccv_top_option_left_x) = CValue(left);
  f.Self(ccv_top_option_y) = CValue(8);
  f.Self(ccv_arrow_left_sprite) = CValue(2279);
  f.Self(ccv_arrow_right_sprite) = CValue(2280);
  // Measured on the right arrow and used for the left one too, so both sprites need the same size
  // for the strip to stay symmetrical.
  const double aw = SpriteW(f, 2280), ah = SpriteH(f, 2280);
  f.Self(ccv_arrow_w) = CValue(aw);
  f.Self(ccv_arrow_h) = CValue(ah);
  // Half a tab back from the first centre is the strip's left edge, 80; taking off the arrow's
  // width as well makes the arrow end exactly there.
  f.Self(ccv_arrow_left_x) = CValue(left - aw - spacing * 0.5);
  // The strip's right edge: 120 + 320 - 40 = 400, where the right arrow begins.
  f.Self(ccv_arrow_right_x) = CValue(left + spacing * modes - spacing * 0.5);
  // Centres the arrow on the tab line at 8. An odd sprite height would give a half pixel, hence
  // the rounding.
  f.Self(ccv_arrow_y) = CValue(Round(f, 8 - ah * 0.5));
}

// The faces, the names and the button positions in ptb_x share one index, and portrait_selected
// points into all three. Adding a face also means changing portraits and the 2 in the button
// arithmetic below.
void Portraits(const CScriptFrame& f) {
  f.Self(ccv_portraits) = CValue(2);
  CValue faces = NewArray(f);
  faces[0] = CValue(3743);
  faces[1] = CValue(3741);
  f.Self(ccv_portrait) = faces;
  f.Self(ccv_portrait_name) = Strings(f, {"A", "B"});
  f.Self(ccv_portrait_selected) = CValue(0);
  f.Self(ccv_portrait_hovered) = CValue(-1);
  f.Self(ccv_portrait_flash) = CValue(false);
  f.Self(ccv_portrait_flash_t) = CValue(0);
  f.Self(ccv_portrait_flash_time) = CValue(40);
  f.Self(ccv_portrait_flash_alpha) = CValue(0);
  f.Self(ccv_pc_ii) = CValue(0);
  // The frame count comes from the sprite itself, so swapping the artwork needs no edit here.
  f.Self(ccv_pc_iis) = CValue(Frames(f, 2286));
  f.Self(ccv_pc_is) = CValue(0.5);
  f.Self(ccv_pc_angle) = CValue(Choose4(f));

  f.Self(ccv_portrait_bg_sprite) = CValue(4340);
  f.Self(ccv_portrait_fg_sprite) = CValue(4342);
  f.Self(ccv_portrait_flash_sprite) = CValue(4341);
  const double pw = SpriteW(f, 4340), ph = SpriteH(f, 4340);
  f.Self(ccv_p_w) = CValue(pw);
  f.Self(ccv_p_h) = CValue(ph);
  f.Self(ccv_portrait_bg_extra_x) = CValue(7);
  f.Self(ccv_portrait_bg_extra_y) = CValue(6);
  f.Self(ccv_p_center_x) = CValue(240);
  f.Self(ccv_portrait_y) = CValue(60);
  f.Self(ccv_port_x) = CValue(240 - pw * 0.5);
  f.Self(ccv_port_y) = CValue(60);
  f.Self(ccv_portrait_circle_sprite) = CValue(2286);
  f.Self(ccv_ptb_sprite) = CValue(2288);
  const double bw = SpriteW(f, 2288), bh = SpriteH(f, 2288), spc = 12;
  f.Self(ccv_ptb_w) = CValue(bw);
  f.Self(ccv_ptb_h) = CValue(bh);
  f.Self(ccv_ptb_center_x) = CValue(240);
  f.Self(ccv_ptb_spc) = CValue(spc);
  // Two buttons with one gap between them, centred on 240. With a button width of 40: 240 - 52 + 6
  // = 194, so the buttons start at 194 and 246 and the pair ends at 286.
  const double left = 240 - 2 * (spc + bw) * 0.5 + spc * 0.5;
  f.Self(ccv_ptb_x_left) = CValue(left);
  for (int i = 0; i < 2; ++i) f.Self(ccv_ptb_x)[i] = CValue(left + (spc + bw) * i);
  // Hangs the buttons 20 above the lower edge of the portrait background; the 60 repeats
  // portrait_y and has to move with it.
  f.Self(ccv_ptb_y) = CValue(60 + ph - 20);
}

void SurveyState(const CScriptFrame& f) {
  f.Self(ccv_survey_name_box_hovered) = CValue(false);
  f.Self(ccv_survey_name_typing) = CValue(false);
  f.Self(ccv_name_max_letters) = CValue(11);
  f.Self(ccv_survey_name_type_alpha) = CValue(0);
  f.Self(ccv_survey_name_type_alpha_t) = CValue(0);
  f.Self(ccv_survey_name_type_alpha_time) = CValue(20);
  f.Self(ccv_sp_numbers) = CValue(5);
  for (int i = 0; i < 5; ++i) f.Self(ccv_sp_number)[i] = CValue(i + 1);
  // An index into sp_number, not the answer itself: 2 selects the value 3, the middle of 1 to 5.
  f.Self(ccv_sp_number_selected) = CValue(2);
  f.Self(ccv_sp_number_hovered) = CValue(-1);
  f.Self(ccv_sp_number_selection_angle) = CValue(Choose4(f));
  f.Self(ccv_sp_number_selection_sprite) = CValue(2290);
  f.Self(ccv_sp_number_selection_ii) = CValue(0);
  f.Self(ccv_sp_number_selection_iis) = CValue(Frames(f, 2290));
  f.Self(ccv_sp_number_selection_is) = CValue(0.5);
}

// Apart from the sheet's own position, the coordinates here count from the sheet's top left
// corner, and Survey in the drawing code adds that corner and the slide offset. Heights are
// chained, so moving one row shifts those below: numbers 82, description 96, occupation question
// 120, its box 134, items question 164, its box 178.
void SurveyLayout(const CScriptFrame& f) {
  f.Self(ccv_survey_bg) = CValue(4339);
  const double w = SpriteW(f, 4339), h = SpriteH(f, 4339);
  f.Self(ccv_survey_bg_w) = CValue(w);
  f.Self(ccv_survey_bg_h) = CValue(h);
  const double bgx = 240 - w * 0.5;
  f.Self(ccv_survey_bg_x) = CValue(bgx);
  f.Self(ccv_survey_bg_y) = CValue(16);
  f.Self(ccv_survey_bg_col) = CValue(14874103);
  f.Self(ccv_survey_title_bg_col) = CValue(13088188);
  f.Self(ccv_survey_ink_col) = CValue(3346704);
  f.Self(ccv_survey_text_col) = CValue(5070169);
  f.Self(ccv_survey_invis_text_col) = CValue(13097178);
  f.Self(ccv_survey_title) = CValue("Background");
  f.Self(ccv_survey_title_font) = CValue(1);
  f.Self(ccv_survey_title_x) = CValue(w * 0.5);
  f.Self(ccv_survey_title_y) = CValue(11);
  // string_width and string_height measure in the font currently set, so this must come first and
  // must match survey_title_font; otherwise the bar behind the title has the wrong size.
  f.Call(ccfn_draw_set_font, {CValue(1)});
  // The bar is drawn centred on the title, so the extra 4 becomes a margin of 2 on either side.
  f.Self(ccv_survey_title_w) = CValue(f.Call(ccfn_string_width, {CValue("Background")}).Real() + 4);
  f.Self(ccv_survey_title_h) = f.Call(ccfn_string_height, {CValue("Background")});
  f.Self(ccv_survey_top_left_text) = CValue("Form TM-7");
  f.Self(ccv_survey_top_right_text) = CValue("2001");
  f.Self(ccv_survey_bottom_center_text) = CValue("Answer in block letters. Keep this sheet in the glovebox.");
  f.Self(ccv_survey_name_question) = CValue("1) What's your name?");
  f.Self(ccv_survey_name_question_x) = CValue(w * 0.5);
  f.Self(ccv_survey_name_question_y) = CValue(36);
  f.Self(ccv_survey_name_box_w) = CValue(136);
  f.Self(ccv_survey_name_box_h) = CValue(14);
  // 68 is half the box width of 136, which centres the box on the sheet; the occupation box below
  // repeats the same pair.
  f.Self(ccv_survey_name_box_x) = CValue(w * 0.5 - 68);
  f.Self(ccv_survey_name_box_y) = CValue(36 + 8);
  f.Self(ccv_survey_parent_question) = CValue("2) Relationship with your parents:");
  f.Self(ccv_survey_parent_question_x) = CValue(w * 0.5);
  f.Self(ccv_survey_parent_question_y) = CValue(70);
  f.Self(ccv_survey_parent_bad) = CValue("Very Bad");
  f.Self(ccv_survey_parent_good) = CValue("Very Good");
  const double nw = 8, nspc = 8, n = 5;
  f.Self(ccv_sp_number_w) = CValue(nw);
  f.Self(ccv_sp_numbers_spc) = CValue(nspc);
  f.Self(ccv_sp_numbers_center_x) = CValue(w * 0.5);
  // The numbers advance by 16, their width plus the gap. On a sheet 200 wide the first lands at
  // 100 - 40 + 4 = 64, the others at 80, 96, 112 and 128.
  const double nleft = w * 0.5 - n * (nw + nspc) * 0.5 + nspc * 0.5;
  f.Self(ccv_sp_numbers_left_x) = CValue(nleft);
  for (int i = 0; i < 5; ++i) f.Self(ccv_sp_number_x)[i] = CValue(nleft + (nw + nspc) * i);
  const double ny = 70 + 12;
  f.Self(ccv_sp_number_y) = CValue(ny);
  // The drawing aligns this label to the right, so the words end here and grow outwards. With the
  // first number at 64 the end is at 54, while the opposite label begins at 138.
  f.Self(ccv_sp_bad_x) = CValue(nleft - nw - 2);
  f.Self(ccv_sp_good_x) = CValue(nleft + (nw + nspc) * 4 + nw + 2);
  f.Self(ccv_sp_desc) = CValue("(A good relationship with your parents will help you in a pinch!)");
  f.Self(ccv_sp_desc_x) = CValue(w * 0.5);
  const double descY = ny + 14;
  f.Self(ccv_sp_desc_y) = CValue(descY);
  f.Self(ccv_sp_desc_w) = CValue(w * 0.85);
  f.Self(ccv_sp_occupation_question) = CValue("3) What's your occupation?");
  f.Self(ccv_sp_occupation_question_x) = CValue(w * 0.5);
  const double occQ = descY + 24;
  f.Self(ccv_sp_occupation_question_y) = CValue(occQ);
  f.Self(ccv_sp_occ_box_w) = CValue(136);
  f.Self(ccv_sp_occ_box_h) = CValue(14);
  f.Self(ccv_sp_occ_box_x) = CValue(w * 0.5 - 68);
  const double occBox = occQ + 14;
  f.Self(ccv_sp_occ_box_y) = CValue(occBox);
  f.Self(ccv_sp_occ_box_text_x) = CValue(6);
  f.Self(ccv_sp_occ_box_text_y) = CValue(14 * 0.5 + 1);
  f.Self(ccv_sp_items_question) = CValue("4) What are you bringing with you?");
  f.Self(ccv_sp_items_question_x) = CValue(w * 0.5);
  const double itemsQ = occBox + 30;
  f.Self(ccv_sp_items_question_y) = CValue(itemsQ);
  f.Self(ccv_sp_items_box_y) = CValue(itemsQ + 14);
  f.Self(ccv_dropdown_entries_max) = CValue(3);
  // Three rows of 14 with a gap of 2 before each. The drawing starts rows at 2, 18 and 34 below
  // the box, so the last one ends at 48, exactly this height.
  f.Self(ccv_dropdown_h) = CValue(14 * 3 + 6);
}

// The entries offered, in table order: open ones, and locked ones whose unlock is earned.
void Offered(const CScriptFrame& f, const CVariableBinding& count, const CVariableBinding& ids,
             const CVariableBinding& tableCount, const CVariableBinding& keys, const CVariableBinding& open,
             bool openByLocked, std::initializer_list<std::pair<const char*, const char*>> unlocks) {
  // A count that is no number is taken as 0, which yields an empty list and an offered count of 0.
  const int32_t n = int32_t(Num(Field(f, "obj_cc_list", tableCount), 0));
  const CValue flags = Field(f, "obj_cc_list", open);
  const CValue names = Field(f, "obj_cc_list", keys);
  CValue out = NewArray(f);
  int32_t offered = 0;
  for (int32_t i = 0; i < n; ++i) {
    // A flag list shorter than the table reads as unset. For occupations that means not locked and
    // therefore offered; for loadouts it means not open from the start.
    const bool flag = i < flags.Length() && Flag(flags[i]);
    // The two tables carry opposite flags: occ_locked closes an entry when set, loadout_start
    // opens it when set. openByLocked says which reading applies.
    bool take = openByLocked ? !flag : flag;
    if (!take) {
      const std::string key = i < names.Length() ? Text(names[i]) : std::string();
      // Closed entries get a second chance here, but one without a pair in the list stays out. The
      // table key and the unlock name may differ: "camping" asks for "camping_gear".
      for (const auto& u : unlocks) {
        if (key == u.first) take = UnlockGot(f, u.second);
      }
    }
    // Stores the table index, not the offered position. If entry 1 of four is closed the list
    // becomes 0, 2, 3, and position 1 then means table entry 2. Selections and hovers on this
    // screen are such positions.
    if (take) out[offered++] = CValue(i);
  }
  f.Self(ids) = out;
  // Has the same name as the table's count on obj_cc_list but lives on this screen and counts
  // offered entries, so the two can differ.
  f.Self(count) = CValue(offered);
}

// Needs SurveyLayout to have run, because the post-its are placed from the sheet's position and
// width stored there.
void Lists(const CScriptFrame& f) {
  Offered(f, ccv_occupations, ccv_occ_id, ccv_occupations, ccv_occ, ccv_occ_locked, true,
          {{"rehab", "rehab"},
           {"racer", "racer"},
           {"veteran", "veteran_start_trait"},
           {"worker", "worker"},
           {"mourning", "mourning"}});
  // Position 0 is kept even if nothing is offered; the drawing then finds no table entry and shows
  // a blank title.
  f.Self(ccv_sp_occ_selected) = CValue(0);
  f.Self(ccv_sp_occ_hovered) = CValue(-1);
  f.Self(ccv_sp_occ_box_hovered) = CValue(false);
  f.Self(ccv_sp_occ_dropdown_draw) = CValue(false);
  f.Self(ccv_sp_occ_dropdown_draw_this_step) = CValue(false);
  f.Self(ccv_sp_occ_dd_top) = CValue(0);
  f.Self(ccv_occ_scroll_bar_y) = CValue(0);
  f.Self(ccv_occ_scroll_start_y) = CValue(0);
  f.Self(ccv_occ_scroll_start_scroll_y) = CValue(0);
  f.Self(ccv_occ_scroll_dragging) = CValue(false);

  Offered(f, ccv_loadouts, ccv_loadout_id, ccv_loadouts, ccv_loadout, ccv_loadout_start, false,
          {{"prison_stuff", "prison"},
           {"camping", "camping_gear"},
           {"music_lover", "music_lover"},
           {"art_stuff", "art_stuff"}});
  f.Self(ccv_sp_loadout_selected) = CValue(0);
  f.Self(ccv_sp_loadout_hovered) = CValue(-1);
  f.Self(ccv_sp_items_box_hovered) = CValue(false);
  f.Self(ccv_sp_items_dropdown_draw) = CValue(false);
  f.Self(ccv_sp_items_dd_top) = CValue(0);
  f.Self(ccv_items_scroll_bar_y) = CValue(0);
  f.Self(ccv_items_scroll_start_y) = CValue(0);
  f.Self(ccv_items_scroll_start_scroll_y) = CValue(0);
  f.Self(ccv_items_scroll_dragging) = CValue(false);

  // A list offering nothing still sizes its bar as if it held one entry.
  const double h = 14 * 3 + 6;
  const double occ = std::max(1.0, Num(f.Self(ccv_occupations).Get()));
  const double lo = std::max(1.0, Num(f.Self(ccv_loadouts).Get()));
  // The bar shrinks as the list outgrows the three visible rows. With 6 occupations: 48 * 3 / 6 -
  // 2 = 22. The loadout bar is not reduced by 2, so 6 loadouts give 24.
  f.Self(ccv_sp_occ_dd_bar_h) = CValue(h * 3 / occ - 2);
  f.Self(ccv_sp_items_dd_bar_h) = CValue(h * 3 / lo);
  // The bar's furthest offset, which repeats the height formula above and must follow any change
  // to it. For 6 occupations: 48 - 22 - 2 = 24, leaving 2 below the bar.
  f.Self(ccv_occ_scroll_bar_y_max) = CValue(h - (h * 3 / occ - 2) - 2);
  f.Self(ccv_items_scroll_bar_y_max) = CValue(h - h * 3 / lo - 2);

  f.Self(ccv_post_it_sprite) = CValue(2289);
  const double pw = SpriteW(f, 2289);
  const double bgx = Num(f.Self(ccv_survey_bg_x).Get()), bgw = Num(f.Self(ccv_survey_bg_w).Get());
  f.Self(ccv_post_it_w) = CValue(pw);
  // Each note overlaps the sheet by 6: the left one ends at bgx + 6, the right one begins 6 before
  // the sheet's right edge.
  f.Self(ccv_post_it_left_x) = CValue(bgx + 6 - pw);
  f.Self(ccv_post_it_right_x) = CValue(bgx + bgw - 6);
  f.Self(ccv_post_it_text_w) = CValue(pw * 0.8);
  f.Self(ccv_post_it_out_y) = CValue(270);
  // Both notes begin at post_it_out_y with their tweens off; the two in_ heights hold where each
  // belongs once it has slid in.
  f.Self(ccv_post_it_left_y) = CValue(270);
  f.Self(ccv_post_it_right_y) = CValue(270);
  f.Self(ccv_post_it_in_left_y) = CValue(90);
  f.Self(ccv_post_it_in_right_y) = CValue(140);
  f.Self(ccv_post_it_left_tween) = CValue(false);
  f.Self(ccv_post_it_right_tween) = CValue(false);
  f.Self(ccv_post_it_left_tween_t) = CValue(0);
  f.Self(ccv_post_it_right_tween_t) = CValue(0);
  f.Self(ccv_post_it_tween_time) = CValue(40);
  f.Self(ccv_post_it_left_tween_done) = CValue(false);
  f.Self(ccv_post_it_right_tween_done) = CValue(false);
}

// An upgrade id the table holds, else -1 (a meta-save row is outside data).
double UpgradeOrNone(const CScriptFrame& f, const CValue& id) {
  // Should the table's count be no number it becomes 0, and then no id passes the range test.
  const double known = Num(f.Of(Obj(f, "obj_upgrade_list"), ccv_upgrades).Get(), 0);
  const double u = Num(id, -1);
  // Accepts whole numbers from 0 up to one below the table's count. With 40 upgrades 39 passes,
  // while 40, -2 and 3.5 all become -1, the mark for an empty slot.
  if (u == -1 || u != double(int32_t(u)) || u < 0 || u >= known) return -1;
  return u;
}

// Works in a fixed order: layout, then the saved rows, then the fitting that consumes them, and
// last the highlight of car 0. The fitting reads car_upg_id, so it cannot move above the loop that
// fills it.
void Cars(const CScriptFrame& f) {
  f.Self(ccv_cars) = CValue(kCars);
  f.Self(ccv_car_name) = Strings(f, {"Sedan", "Truck", "Muscle"});
  f.Self(ccv_car_year) = Strings(f, {"1981", "1988", "1970"});
  f.Self(ccv_car_desc) =
      Strings(f, {"4 passenger seats, Average trunk, average engine", "2 passenger seats, Big trunk, average engine",
                  "3 passenger seats, Small trunk, good engine"});
  f.Self(ccv_car_bg_sprite) = CValue(2281);
  const double w = SpriteW(f, 2281), h = SpriteH(f, 2281);
  f.Self(ccv_car_bg_w) = CValue(w);
  f.Self(ccv_car_bg_h) = CValue(h);
  const double cx = 240 - w * 0.5, cy = 68, spc = 16;
  // The side cards reach behind the centre card and sit 12 higher. With a card width of 200:
  // centre 140, left 24, right 256, so the left card's last 84 pixels lie under the centre one.
  const double lx = cx - w * 0.5 - spc, rx = cx + w * 0.5 + spc, sy = cy - 12;
  f.Self(ccv_car_center_x) = CValue(cx);
  f.Self(ccv_car_center_y) = CValue(cy);
  f.Self(ccv_car_spc) = CValue(spc);
  f.Self(ccv_car_left_x) = CValue(lx);
  f.Self(ccv_car_left_y) = CValue(sy);
  f.Self(ccv_car_right_x) = CValue(rx);
  f.Self(ccv_car_right_y) = CValue(sy);
  // These rectangles cover just the part of a side card that the centre card leaves visible: on
  // the left from lx to cx, on the right from the centre card's right edge to the side card's own.
  f.Self(ccv_car_left_x1) = CValue(lx);
  f.Self(ccv_car_left_y1) = CValue(sy);
  f.Self(ccv_car_left_x2) = CValue(cx);
  f.Self(ccv_car_left_y2) = CValue(sy + h);
  f.Self(ccv_car_right_x1) = CValue(cx + w);
  f.Self(ccv_car_right_y1) = CValue(sy);
  f.Self(ccv_car_right_x2) = CValue(rx + w);
  f.Self(ccv_car_right_y2) = CValue(sy + h);
  f.Self(ccv_car_year_x) = CValue(12);
  f.Self(ccv_car_year_y) = CValue(56);
  f.Self(ccv_car_name_x) = CValue(70);
  f.Self(ccv_car_name_y) = CValue(56);
  f.Self(ccv_car_desc_x) = CValue(w * 0.5);
  f.Self(ccv_car_desc_y) = CValue(89);
  f.Self(ccv_car_desc_w) = CValue(w * 0.75);
  f.Self(ccv_check_box_sprite) = CValue(2282);
  f.Self(ccv_check_box_w) = CValue(SpriteW(f, 2282));
  f.Self(ccv_check_box_h) = CValue(SpriteH(f, 2282));
  f.Self(ccv_new_car_check_box_x) = CValue(97);
  f.Self(ccv_new_car_check_box_y) = CValue(188);
  // Car 0 in the centre, 1 on the right, 2 on the left. This is the ring scr_cc_cars_start_tween
  // uses, where the right neighbour is c + 1 and the left one c - 1, both wrapping.
  const double xs[kCars] = {cx, rx, lx}, ys[kCars] = {cy, sy, sy};
  for (int c = 0; c < kCars; ++c) {
    f.Self(ccv_car_x)[c] = CValue(xs[c]);
    f.Self(ccv_car_y)[c] = CValue(ys[c]);
    f.Self(ccv_car_x_start)[c] = CValue(xs[c]);
    f.Self(ccv_car_y_start)[c] = CValue(ys[c]);
    f.Self(ccv_car_x_goal)[c] = CValue(xs[c]);
    f.Self(ccv_car_y_goal)[c] = CValue(ys[c]);
  }
  f.Self(ccv_car_selected) = CValue(0);
  f.Self(ccv_car_to_be_selected) = CValue(0);
  f.Self(ccv_car_left_hovered) = CValue(false);
  f.Self(ccv_car_right_hovered) = CValue(false);
  f.Self(ccv_car_col_selected) = CValue(16777215);
  f.Self(ccv_car_col_back) = CValue(4210752);

  Call(f, ccc_scr_stats_copy_from_meta);
  const CValue meta = Obj(f, "obj_meta_save_controller");
  const CValue exists = f.Of(meta, ccv_last_car_exists).Get();
  const CValue rows = f.Of(meta, ccv_last_car_upg_id).Get();
  for (int c = 0; c < kCars; ++c) {
    f.Self(ccv_car_blend)[c] = CValue(4210752);
    f.Self(ccv_car_blend_start)[c] = CValue(4210752);
    f.Self(ccv_car_available)[c] = CValue(true);
    // A saved list with fewer than three entries counts the absent cars as not existing.
    f.Self(ccv_last_car_exists)[c] = CValue(c < exists.Length() && Flag(exists[c]));
    const CValue row = c < rows.Length() ? rows[c] : CValue();
    // A fresh array per car, so that no two cars share a row. It starts from the saved ids and
    // ends with 12 entries, -1 wherever nothing usable was stored.
    CValue upg = NewArray(f);
    // Short rows are padded, unknown ids dropped: the fitting installs them unchecked.
    for (int s = 0; s < kSlots; ++s) upg[s] = CValue(s < row.Length() ? UpgradeOrNone(f, row[s]) : -1.0);
    f.Self(ccv_car_upg_id)[c] = upg;
  }
  // Car 0 has no unlock test, so at least one car can be chosen on a new profile.
  if (!UnlockGot(f, "car_truck")) f.Self(ccv_car_available)[1] = CValue(false);
  if (!UnlockGot(f, "car_muscle")) f.Self(ccv_car_available)[2] = CValue(false);
  f.Self(ccv_car_tween_rotation) = CValue(false);
  f.Self(ccv_car_tween_rotation_t) = CValue(0);
  f.Self(ccv_car_tween_rotation_time) = CValue(40);
  // Called without an argument, which the script takes as "do not clear", so the carried-over ids
  // are fitted. It works on the car in CURRENT_CAR, not on car_selected.
  f.Call(qxl_Script_scr_cc_car_set_upgrades);
  // Car 0 is the one in front at the start, so its flag decides whether the box shows; a turn of
  // the carousel hides the box again.
  f.Self(ccv_show_new_car_check_box) = f.Self(ccv_last_car_exists)[0].Get();
  f.Self(ccv_new_car_check_box_checked) = CValue(true);
  f.Self(ccv_new_car_check_box_hovered) = CValue(false);
  f.Self(ccv_new_car_check_box_text) = CValue("Keep previous upgrades");
  // Has to follow the loop, which gives all cars the dark back colour, this one included.
  f.Self(ccv_car_blend)[0] = CValue(16777215);
}

// summary_text holds the fixed labels and summary_text_b the answers, still blank here. Drawing
// joins the two by index, so both lists and summary_text_y need summary_texts entries.
void Summary(const CScriptFrame& f) {
  f.Self(ccv_summary_texts) = CValue(5);
  f.Self(ccv_summary_text) =
      Strings(f, {"1. Name: ", "2. Parent rel.: ", "3. Occupation:\n   ", "4. Packing:\n   ", "5. Car: "});
  f.Self(ccv_summary_text_b) = Strings(f, {"", "", "", "", ""});
  f.Self(ccv_summary_done_hover) = CValue(false);
  f.Self(ccv_summary_done_bg) = CValue(2291);
  const double dw = SpriteW(f, 2291);
  f.Self(ccv_summary_done_w) = CValue(dw);
  f.Self(ccv_summary_done_h) = CValue(SpriteH(f, 2291));
  f.Self(ccv_summary_done_x) = CValue(240 - dw * 0.5);
  f.Self(ccv_summary_done_y) = CValue(170);
  f.Self(ccv_license_sprite) = CValue(2285);
  const double lw = SpriteW(f, 2285);
  f.Self(ccv_license_w) = CValue(lw);
  f.Self(ccv_summary_license_x) = CValue(240 - lw * 0.5);
  f.Self(ccv_summary_license_y) = CValue(60);
  f.Self(ccv_license_portrait_x) = CValue(8);
  f.Self(ccv_license_portrait_y) = CValue(27);
  f.Self(ccv_license_text_col) = CValue(4017735);
  f.Self(ccv_summary_text_x) = CValue(75);
  f.Self(ccv_summary_text_start_y) = CValue(33);
  f.Self(ccv_summary_text_y_spc) = CValue(8);
  // Gives 33, 41, 57, 73 and 81. Entries 2 and 3 contain a line break and are drawn upwards from
  // their baseline, so each gets 8 more room above it.
  for (int i = 0; i < 5; ++i) f.Self(ccv_summary_text_y)[i] = CValue(33 + 8 * i + (i >= 2 ? 8 : 0) + (i >= 3 ? 8 : 0));
}

// In GameMaker a lower depth is drawn in front, so one below the screen's own depth keeps the
// button above it.
CValue Button(const CScriptFrame& f, double x, double y, double sprite, double w, double h) {
  const double depth = Num(Game_BuiltinVariable(f, "depth"), 0) - 1;
  return Call(f, ccc_scr_create_button, {CValue(x), CValue(y), CValue(depth), CValue(sprite), CValue(w), CValue(h)});
}

// Relies on the arrow sizes and positions that ModesAndTabs stored, so it cannot run before it.
void Buttons(const CScriptFrame& f) {
  const double aw = Num(f.Self(ccv_arrow_w).Get()), ah = Num(f.Self(ccv_arrow_h).Get());
  const double ay = Num(f.Self(ccv_arrow_y).Get());
  f.Self(ccv_arrow_left_button) = Button(f, Num(f.Self(ccv_arrow_left_x).Get()), ay, 2279, aw, ah);
  f.Self(ccv_arrow_right_button) = Button(f, Num(f.Self(ccv_arrow_right_x).Get()), ay, 2280, aw, ah);
  const CValue next = Button(f, 348, 190, 2278, SpriteW(f, 2278), SpriteH(f, 2278));
  f.Self(ccv_next_button) = next;
  // The creation script may hand back nothing, and then there is no instance to write to.
  // Otherwise the button starts inactive.
  if (!next.IsUndefined()) f.Of(next, ccv_active) = CValue(false);
  f.Self(ccv_next_button_first_x) = CValue(208);
  f.Self(ccv_next_button_first_y) = CValue(161);
  f.Self(ccv_next_button_second_x) = CValue(348);
  f.Self(ccv_next_button_second_y) = CValue(101);
  // Repeats the coordinates the button was created with above; a change to one belongs in the
  // other.
  f.Self(ccv_next_button_other_x) = CValue(348);
  f.Self(ccv_next_button_other_y) = CValue(190);
}

void GamepadState(const CScriptFrame& f) {
  f.Self(ccv_marker_sprite) = CValue(3115);
  f.Self(ccv_marker_active) = CValue(false);
  f.Self(ccv_gp_marker_x1) = CValue(0);
  f.Self(ccv_gp_marker_y1) = CValue(0);
  f.Self(ccv_gp_marker_x2) = CValue(0);
  f.Self(ccv_gp_marker_y2) = CValue(0);
  f.Self(ccv_gp_portrait_hovered) = CValue(0);
  f.Self(ccv_gp_portrait_next) = CValue(false);
  f.Self(ccv_gp_car_next) = CValue(false);
  f.Self(ccv_gp_survey_sections) = CValue(5);
  // gp_survey_section_current indexes this list, starting at "name"; the count above must match
  // its length.
  f.Self(ccv_gp_survey_section) = Strings(f, {"name", "relationship", "trait", "loadout", "done"});
  f.Self(ccv_gp_survey_section_current) = CValue(0);
  f.Self(ccv_gp_relationship_hovered) = CValue(0);
  f.Self(ccv_gp_dd_trait_hovered) = CValue(0);
  f.Self(ccv_gp_dd_items_hovered) = CValue(0);
  f.Self(ccv_gp_just_opened_dd) = CValue(false);
  f.Self(ccv_gp_typing) = CValue(false);
  f.Self(ccv_gp_ended_typing) = CValue(true);
  f.Self(ccv_gp_just_started_typing) = CValue(false);
}

}  // namespace cc_create

QXL_EVENT(obj_character_creation, Create, 0) {
  using namespace cc_create;
  HoldWorld(f);
  Intro(f);
  ModesAndTabs(f);
  Portraits(f);
  SurveyState(f);
  SurveyLayout(f);
  Lists(f);
  Cars(f);
  Summary(f);
  Buttons(f);
  // Set ahead of the call below so that the save script already finds it true.
  Global(ccv_LONG_SAVE) = CValue(true);
  Call(f, ccc_scr_save_game);
  // Comes after the save, so these variables do not exist yet while scr_save_game runs.
  GamepadState(f);
}

QXL_EVENT(obj_character_creation, Destroy, 0) {
  using namespace cc_kit;
  Global(ccv_NEW_GAME) = CValue(false);
  for (const CVariableBinding* b : {&ccv_next_button, &ccv_arrow_left_button, &ccv_arrow_right_button}) {
    const CValue button = f.Self(*b).Get();
    // A button may already be gone by now, so its existence is checked before entering its scope.
    if (f.Call(ccfn_instance_exists, {button}).Bool()) {
      // instance_destroy without an argument removes the instance in scope. Calling it through w
      // makes that the button instead of this screen.
      CWith w(f, button);
      while (w.Next()) w.Call(ccfn_instance_destroy);
    }
  }
  // Tested when the screen closes, not in Create, so a trait gained while it was open counts.
  if (Flag(Call(f, ccc_scr_got_trait, {CValue("veteran")}))) {
    f.Of(Obj(f, "obj_road_controller"), ccv_road_level) = CValue(4);
  }
}

QXL_EVENT(obj_character_creation, Alarm, 0) { f.Self(ccv_gp_just_opened_dd) = CValue(false); }

// Step 2 is the End Step, so the flag lasts through the ordinary Step events of the frame that set
// it and is gone in the next.
QXL_EVENT(obj_character_creation, Step, 2) { f.Self(ccv_gp_just_started_typing) = CValue(false); }
