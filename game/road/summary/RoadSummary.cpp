// The road summary's state: the panel that closes a road works out all it
// will show at its creation (the resource graph from the road log, one icon
// per road event cleared with the road experience they are worth, and the
// riders who gain it with their bonuses), and on its end starts the next
// road's log, frees its graph and asks for a save.
// Invariant: nothing the pages show changes after Create; every array the
// Step and the drawing index holds an element for each icon and each rider.
#include <cmath>

#include "game/road/RoadScripts.h"
#include "game/road/summary/RoadSummaryNames.h"

namespace road_summary_create {

using namespace road_summary;

// Fills in the summary panel's fields when it is created and cleans up when it is destroyed.
// Create's helpers build on one another: Panel measures the sprite and sets the resting place,
// which the others read, and Events works out the event count and experience total that Riders
// turns into each rider's goal. The page names put into sum_mode select what the drawing shows.
// Positions come in two kinds: title, graph and rider places are relative to the panel, while the
// event icons and their titles are screen positions.
double Round(double v) { return std::nearbyint(v); }

// Whether a rider in the car has the perk.
bool Perk(const CScriptFrame& f, const char* perk) {
  return Flag(Game_CallByName(f, sumcall_scr_hh_got_perk, {CValue(perk)}));
}
bool Ailment(const CScriptFrame& f, const char* ailment) {
  return Flag(Game_CallByName(f, sumcall_scr_ailment_got, {CValue(ailment)}));
}

void Panel(const CScriptFrame& f) {
  const CValue bg = Asset(f, "spr_road_summary_panel");
  f.Self(sum_bg_sprite) = bg;
  const double w = SpriteW(f, bg), h = SpriteH(f, bg);
  f.Self(sum_w) = CValue(w);
  f.Self(sum_h) = CValue(h);
  Game_SetDepth(f, -995);
  // Centred on 240 by 135, then raised by 20. Halves go to the even number in the default rounding
  // mode: width 301 gives 89.5 and so 90, width 303 gives 88.5 and so 88.
  const double xIn = Round(240 - w * 0.5), yIn = Round(135 - h * 0.5) - 20;
  f.Self(sum_x_in) = CValue(xIn);
  f.Self(sum_y_in) = CValue(yIn);
  f.Self(sum_y_out) = CValue(270);
  SetPos(f, "x", xIn);
  SetPos(f, "y", 270);
}

void Line(const CScriptFrame& f) {
  const double w = R(f, sum_w), h = R(f, sum_h);
  f.Self(sum_main_mode) = CValue("tween_in_line");
  const CValue a = Asset(f, "spr_road_summary_line_a"), b = Asset(f, "spr_road_summary_line_b");
  const CValue loop = Asset(f, "spr_road_summary_line_loop");
  f.Self(sum_line_sprite_intro_a) = a;
  f.Self(sum_line_sprite_intro_b) = b;
  f.Self(sum_line_sprite_loop) = loop;
  const double lineH = SpriteH(f, loop);
  f.Self(sum_line_h) = CValue(lineH);
  f.Self(sum_line_x) = CValue(0);
  // Raised by the same 20 as the panel, so that the line and the resting panel share a middle.
  f.Self(sum_line_y) = CValue(Round(135 - lineH * 0.5) - 20);
  f.Self(sum_line_sprite) = a;
  f.Self(sum_line_ii) = CValue(0);
  f.Self(sum_line_iis) = CValue(SpriteN(f, a));
  f.Self(sum_line_is) = CValue(0.2);
  // The time the second intro sprite needs at 0.2 images a frame: 8 images give 40 frames. A
  // change of sum_line_is has to be made here too.
  f.Self(sum_tween_in_time) = CValue(SpriteN(f, b) / 0.2);
  f.Self(sum_tween_in_t) = CValue(0);
  f.Self(sum_sparkle_t) = CValue(0);
  f.Self(sum_sparkle_tick) = CValue(24);
  f.Self(sum_tween_out_time) = CValue(30);
  f.Self(sum_tween_out_t) = CValue(0);
  f.Self(sum_title_x) = CValue(Round(w * 0.5));
  f.Self(sum_title_y) = CValue(Round(h * 0.1));
  f.Self(sum_title_text) = CValue("Road Summary");
}

void Graph(const CScriptFrame& f) {
  const double w = R(f, sum_w), h = R(f, sum_h);
  f.Self(sum_dmg_stats) = CValue(4);
  const char* const stats[] = {"energy", "gas", "durability", "money"};
  for (int32_t k = 0; k < 4; ++k) f.Self(sum_dmg_stat)[k] = CValue(stats[k]);
  // These edges are relative to the panel. y grows downwards, so yMax is the graph's base line and
  // yMin its top.
  const double startX = 20, endX = w - 20, yMin = 40, yMax = h - 58;
  f.Self(sum_dmg_stat_start_x) = CValue(startX);
  f.Self(sum_dmg_stat_end_x) = CValue(endX);
  f.Self(sum_dmg_stat_w) = CValue(endX - startX);
  f.Self(sum_dmg_stat_y_min) = CValue(yMin);
  f.Self(sum_dmg_stat_y_max) = CValue(yMax);
  f.Self(sum_dmg_stat_start_y) = CValue(yMax);
  f.Self(sum_dmg_stat_h) = CValue(yMax - yMin);
  f.Self(sum_dmg_stat_border_w) = CValue(5);
  f.Self(sum_dmg_stat_surf_x) = CValue(startX);
  f.Self(sum_dmg_stat_surf_y) = CValue(yMin);
  f.Self(sum_dmg_stats_bg_lines) = CValue(6);
  // Divided by the line count set above, so the last line falls one step short of the far edge:
  // with a height of 120 the step is 20 and the lines lie 0 to 100 above the base.
  f.Self(sum_dmg_stats_bg_line_y_spc) = CValue((yMax - yMin) / 6);
  f.Self(sum_dmg_stats_bg_line_x_spc) = CValue((endX - startX) / 6);
  f.Self(sum_dmg_stats_text) = f.Call(qxl_Script_scr_menu_text_get, {CValue("road_summary_graph_text")});
}

void Events(const CScriptFrame& f) {
  f.Self(sum_mode)[1] = CValue("events_cleared");
  f.Self(sum_ec_mode) = CValue("count");
  // Whole cuts off a fraction and turns a negative count into 0, in which case the loop below
  // makes no icons.
  const int32_t goal = Whole(Num(Read(f, "obj_stats_controller", sum_road_events_cleared)));
  f.Self(sum_ec_goal) = CValue(goal);
  f.Self(sum_ec_current) = CValue(0);
  f.Self(sum_ec_wait_time) = CValue(60);
  f.Self(sum_ec_wait_t) = CValue(0);
  const CValue normal = Asset(f, "spr_road_summary_event"), gold = Asset(f, "spr_road_summary_event_gold");
  f.Self(sum_ec_normal_sprite) = normal;
  f.Self(sum_ec_gold_sprite) = gold;
  f.Self(sum_ec_event_icon_wh) = CValue(16);
  f.Self(sum_ec_normal_exp) = CValue(15);
  f.Self(sum_ec_gold_exp) = CValue(20);
  f.Self(sum_ec_event_icon_tween_t) = CValue(0);
  f.Self(sum_ec_event_icon_tween_time) = CValue(10);
  f.Self(sum_ec_icon_spc) = CValue(2);
  // Measured from the resting place, not from the panel's present one, which starts at y_out.
  const double startX = R(f, sum_x_in) + 32, startY = R(f, sum_y_in) + 64;
  f.Self(sum_ec_icon_start_x) = CValue(startX);
  f.Self(sum_ec_icon_start_y) = CValue(startY);
  f.Self(sum_ec_icon_title_x) = CValue(240);
  f.Self(sum_ec_icon_title_y) = CValue(startY - 20);
  f.Self(sum_ec_icon_title) = CValue("Events cleared:");
  f.Self(sum_ec_exp_title_x) = CValue(240);
  f.Self(sum_ec_exp_title_y) = CValue(startY + 20);
  f.Self(sum_ec_exp_title) = CValue("Road exp:");
  f.Self(sum_ec_icons_exp) = CValue(0);
  const CValue golden = Read(f, "obj_stats_controller", sum_road_event_golden_clear);
  double total = 0;
  for (int32_t i = 0; i < goal; ++i) {
    // A golden list shorter than the count leaves the remaining events normal.
    const bool isGold = i < golden.Length() && Flag(golden[i]);
    f.Self(sum_ec_icon_sprite)[i] = isGold ? gold : normal;
    f.Self(sum_ec_icon_x)[i] = CValue(startX + (2 + 16) * i);
    f.Self(sum_ec_icon_y)[i] = CValue(startY);
    f.Self(sum_ec_icon_scale)[i] = CValue(2);
    f.Self(sum_ec_icon_alpha)[i] = CValue(0);
    // The literals repeat sum_ec_gold_exp and sum_ec_normal_exp and must change with them. Two
    // normal events and one golden give 15 + 15 + 20 = 50.
    total += isGold ? 20 : 15;
  }
  f.Self(sum_ec_icons_exp_total) = CValue(total);
  f.Self(sum_ec_gold_ii) = CValue(0);
  f.Self(sum_ec_gold_is) = CValue(0.15);
  f.Self(sum_ec_gold_iis) = CValue(SpriteN(f, gold));
}

// The riders who gain the road's experience, in seat order: the dog only
// with a dog lover aboard, nobody female with a creep aboard.
void Riders(const CScriptFrame& f) {
  f.Self(sum_mode)[2] = CValue("hh_exp");
  f.Self(sum_hhe_mode) = CValue("intro_wait");
  f.Self(sum_hhe_intro_t) = CValue(0);
  f.Self(sum_hhe_intro_time) = CValue(30);
  f.Self(sum_hhe_count_t) = CValue(0);
  // Needs Events to have run first: three events give 3 * 20 + 20 = 80 frames.
  f.Self(sum_hhe_count_time) = CValue(R(f, sum_ec_goal) * 20 + 20);
  f.Self(sum_hhe_slots) = CValue(0);
  f.Self(sum_current_hh) = CValue(0);
  const int32_t seats = Whole(Num(Read(f, "obj_social_ui", sum_slots)));
  const CValue seated = Read(f, "obj_social_ui", sum_slot_hh);
  int32_t listed = 0;
  for (int32_t s = 0; s < seats; ++s) {
    const CValue h = s < seated.Length() ? seated[s] : CValue(-1);
    if (!IsNumber(h) || Eq(Num(h), -1)) continue;
    bool skip = false;
    if (IsText(Game_CallByName(f, sumcall_scr_hh_get_dev_name, {h}), "dog")) skip = !Perk(f, "dog_friend");
    if (IsText(Game_CallByName(f, sumcall_scr_hh_get_sex, {h}), "female") && Perk(f, "creepy")) skip = true;
    if (skip) continue;
    // Stores the seat number, not the rider, and closes gaps: riders in seats 0 and 2 give the
    // list 0, 2.
    f.Self(sum_hhe_slot)[listed++] = CValue(s);
  }
  f.Self(sum_hhe_slots) = CValue(listed);
  const double slotX = R(f, sum_w) * 0.25;
  f.Self(sum_hhe_hh_slot_x) = CValue(slotX);
  f.Self(sum_hhe_hh_slot_y_start) = CValue(32);
  f.Self(sum_hhe_hh_slot_spc) = CValue(32);
  const double total = R(f, sum_ec_icons_exp_total);
  for (int32_t i = 0; i < listed; ++i) {
    f.Self(sum_hhe_slot_x)[i] = CValue(slotX);
    // Every rider gets the same place, because the drawing shows one at a time.
    f.Self(sum_hhe_slot_y)[i] = CValue(32 + 32 * 0.5);
    f.Self(sum_hhe_slot_exp_amount)[i] = CValue(0);
    f.Self(sum_hhe_front_seat_bonus)[i] = CValue(false);
    const bool social = Ailment(f, "social"), dirty = Ailment(f, "dirty");
    f.Self(sum_hhe_social_bonus)[i] = CValue(social);
    f.Self(sum_hhe_dirty_bonus)[i] = CValue(dirty);
    // The flags count as 0 or 1, and the parts add up instead of multiplying. Both ailments
    // together cancel out. For a total of 50, social in the front seat gives 50 * 1.75 = 87.5, and
    // dirty in another seat 50 * 0.75 = 37.5.
    double multiplier = 1 + 0.25 * social - 0.25 * dirty;
    // Tests the stored seat number, not the list place i, so with seat 0 empty or left out nobody
    // gets the bonus.
    if (Eq(SAt(f, sum_hhe_slot, i, -1), 0)) {
      multiplier += 0.5;
      f.Self(sum_hhe_front_seat_bonus)[i] = CValue(true);
    }
    f.Self(sum_hhe_slot_exp_amount_goal)[i] = CValue(total * multiplier);
  }
}

}  // namespace road_summary_create

QXL_EVENT(obj_road_summary, Create, 0) {
  using namespace road_summary_create;
  Panel(f);
  Line(f);
  f.Self(sum_modes) = CValue(3);
  f.Self(sum_current_mode) = CValue(0);
  f.Self(sum_mode)[0] = CValue("dmg_stats");
  Graph(f);
  // Closes the log at the road's end and fills the curves; may grant a trait.
  f.Call(qxl_Script_scr_road_summary_store_log);
  f.Self(sum_dmg_stat_surf) = f.Call(rfn_surface_create, {f.Self(sum_dmg_stat_w).Get(), f.Self(sum_dmg_stat_h).Get()});
  f.Self(sum_dmg_stat_surf_draw_perc) = CValue(0);
  f.Self(sum_dmg_stat_tween) = CValue(true);
  f.Self(sum_dmg_stat_tween_t) = CValue(0);
  f.Self(sum_dmg_stat_tween_time) = CValue(120);
  Events(f);
  Riders(f);
}

// GameMaker does not free a surface along with its instance, so it is released here if it still
// exists. The save comes last, after the log has been reset.
QXL_EVENT(obj_road_summary, Destroy, 0) {
  using namespace road_summary;
  f.Call(qxl_Script_scr_road_log_reset);
  const CValue surf = f.Self(sum_dmg_stat_surf).Get();
  if (IsNumber(surf) && f.Call(rfn_surface_exists, {surf}).Bool()) f.Call(rfn_surface_free, {surf});
  Game_CallByName(f, sumcall_scr_save_game);
}
