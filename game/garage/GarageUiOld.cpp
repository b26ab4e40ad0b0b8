// The old garage screen (obj_garage_ui_old): a main menu, a repair menu
// with the old price list, and the upgrade tree of the selected car, whose
// icons are bought after a question and joined to their requirements.
// Invariants: a screen's buttons come alive two steps after it is entered
// and are put out every step on the other screens; a "yes" buys or repairs
// once; a tier outside 0-3 costs the nearest tier's price; the seat-moving
// sub-mode ends when the inventory stops moving seats.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"

namespace garage_ui_old {

using garage_kit::Call;
using garage_kit::Is;
using garage_kit::Num;
using garage_kit::Obj;
using garage_kit::Yes;

// Reads one of the screen's own variables as a number through the kit's Num, so the layout and
// price sums below can use it directly.
double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }
// The number test comes first, so a value that is not a number is never handed to instance_exists.
bool Alive(const CScriptFrame& f, const CValue& i) {
  return garage_kit::IsNumber(i) && f.Call(fn_instance_exists, {i}).Bool();
}
// Tolerates a button that is already gone, which lets the Step blocks call it every step without
// checking first.
void Activate(const CScriptFrame& f, const CValue& button, bool on) {
  if (Alive(f, button)) f.Of(button, grv_active) = CValue(on);
}
// Reports a click and clears the flag in the same call, so one press is acted on once. Call it
// only where the click will be used, since a second call finds nothing.
bool Clicked(const CScriptFrame& f, const CValue& button) {
  if (!Alive(f, button) || !Yes(f.Of(button, grv_clicked).Get())) return false;
  f.Of(button, grv_clicked) = CValue(false);
  return true;
}
// Without the font list, entry 0 falls back to font 8 and every other entry to font 7. The list's
// handle is looked up before the existence test but read only after it.
CValue Font(const CScriptFrame& f, int32_t entry) {
  const CValue fonts = Obj(f, "obj_font_list");
  if (!garage_kit::Exists(f, "obj_font_list")) return CValue(entry == 0 ? 8 : 7);
  return f.Of(fonts, grv_font)[entry].Get();
}
CValue TextButton(const CScriptFrame& f, double x, double y, const CValue& label) {
  return Call(f, grc_scr_create_button_text,
              {CValue(x), CValue(y), CValue(-3), label, Font(f, 0)});
}
// Changes the screen and sets alarm 0 to two steps. The Alarm event then reads the mode afresh and
// wakes that screen's buttons. The main and repair menus both have a button at (240, 60), so the
// two sets must not be live together.
void Switch(const CScriptFrame& f, const char* mode) {
  Set(f, grv_mode, CValue(mode));
  f.Call(fn_alarm_set, {CValue(0), CValue(2)});
}
// Destroys the screen itself, but the running event carries on after instance_destroy. Callers
// must therefore stop using self once this returns. The buttons are removed by the CleanUp event.
void Close(const CScriptFrame& f) {
  if (garage_kit::Exists(f, "obj_road_controller")) f.Of(Obj(f, "obj_road_controller"), grv_dest_mode) = CValue("normal");
  f.Call(fn_instance_destroy);
}
double TierPrice(const CScriptFrame& f, const CValue& tier) {
  // Rounding and then clamping keeps the index inside the four prices. With the table from Create
  // (40, 60, 80, 100), tier 5 costs 100, tier -1 costs 40 and tier 1.5 rounds to 2 and costs 80.
  const int32_t t = int32_t(std::clamp(std::round(Num(tier)), 0.0, 3.0));
  return Num(f.Self(grv_upg_cost)[t].Get());
}
// Tiers 0 and 2 pass, 1 and 3 do not. Even tiers are drawn lower than odd ones, and both Create
// and Connector depend on this test for that shift.
bool EvenTier(double tier) { return std::fabs(std::fmod(tier, 2.0)) < 0.00001; }
CValue OldList(const CScriptFrame& f) { return Obj(f, "obj_upgrade_list_OLD"); }

// Draws a three-part line from requirement r to icon i. The start is worked out from r's tier and
// position with the layout formula of Create, not looked up among the icons, so the two formulas
// must stay in step.
void Connector(const CScriptFrame& f, int32_t i, const CValue& r, int32_t colour) {
  const double t = Num(f.Call(qxl_Script_scr_upgrade_get_tier, {r})), p = Num(f.Call(qxl_Script_scr_upgrade_get_pos, {r}));
  const double o = EvenTier(t) ? Self(f, grv_upg_pos_offset) : 0;
  const double wh = Self(f, grv_upg_wh), px = Num(garage_kit::BuiltinOf(f, f.SelfValue(), "x")), py = Num(garage_kit::BuiltinOf(f, f.SelfValue(), "y"));
  // With r at tier 0, position 0, the line starts at x 64 + 0 + 16 = 80, its right edge, and y 10
  // + 0 + 16 + 8 = 34, its middle.
  const double x1 = Self(f, grv_upg_start_x) + t * Self(f, grv_upg_tier_sep) + wh;
  const double y1 = Self(f, grv_upg_start_y) + p * Self(f, grv_upg_pos_sep) + o + wh * 0.5;
  // The bend lies half a tier gap past the requirement's right edge: 80 + 24 = 104 in the same
  // example.
  const double xm = x1 + Self(f, grv_upg_tier_sep) * 0.5;
  // The end is one pixel left of icon i at half its height. For an icon at (112, 10) that is (111,
  // 18), so the path runs (80,34), (104,34), (104,18), (111,18).
  const double x2 = Num(f.Self(grv_upg_x)[i].Get()) - 1, y2 = Num(f.Self(grv_upg_y)[i].Get()) + wh * 0.5;
  f.Call(fn_draw_set_colour, {CValue(colour)});
  const double pts[3][4] = {{x1, y1, xm, y1}, {xm, y1, xm, y2}, {xm, y2, x2, y2}};
  for (const auto& s : pts) {
    Call(f, grc_scr_draw_line,
         {CValue(px + s[0]), CValue(py + s[1]), CValue(px + s[2]), CValue(py + s[3]), CValue(colour), CValue(1)});
  }
}

void MainBlock(const CScriptFrame& f) {
  // Runs on every step spent outside the main menu, so the buttons left live by the step that
  // switched away are put out on the next one.
  if (!Is(f.Self(grv_mode).Get(), "main")) {
    for (int32_t i = 0; i < 3; ++i) Activate(f, f.Self(grv_main_option_button)[i].Get(), false);
    return;
  }
  for (int32_t i = 0; i < 3; ++i) {
    if (!Clicked(f, f.Self(grv_main_option_button)[i].Get())) continue;
    const CValue option = f.Self(grv_main_option)[i].Get();
    if (Is(option, "upgrade")) Switch(f, "upgrade");
    if (Is(option, "repair")) Switch(f, "repair");
    if (Is(option, "close")) {
      Close(f);
      // Self has just been destroyed, so no further option may be read.
      return;
    }
  }
}

// Works as two states inside the repair screen. "normal" listens to the buttons, "prompt" waits
// for the answer of the box, and every way out of the prompt leads back to "normal".
void RepairBlock(const CScriptFrame& f) {
  if (!Is(f.Self(grv_mode).Get(), "repair")) {
    for (int32_t i = 0; i < 3; ++i) Activate(f, f.Self(grv_rep_option_button)[i].Get(), false);
    return;
  }
  if (Is(f.Self(grv_repair_mode).Get(), "normal")) {
    for (int32_t i = 0; i < 3; ++i) {
      if (!Clicked(f, f.Self(grv_rep_option_button)[i].Get())) continue;
      const CValue option = f.Self(grv_rep_option)[i].Get();
      // Keeps the box's handle and the kind of repair, because the answer arrives in a later step
      // and must then be matched to the right cost and amount.
      auto ask = [&](const std::string& text, const char* type) {
        Set(f, grv_repair_prompt, Call(f, grc_scr_create_prompt, {CValue("Repair car"), CValue(text.c_str()), f.SelfValue()}));
        Set(f, grv_repair_mode, CValue("prompt"));
        Set(f, grv_repair_type, CValue(type));
      };
      if (Is(option, "repair_small")) {
        ask("Do you want to repair part of your car for $" + Game_TextOf(f.Call(fn_string, {f.Self(grv_rep_cost_small).Get()})) + "?", "small");
      } else if (Is(option, "repair_full")) {
        ask("Do you want to fully repaircar for $" + Game_TextOf(f.Call(fn_string, {f.Self(grv_rep_cost_full).Get()})) + "?", "full");
      } else if (Is(option, "back")) {
        Switch(f, "main");
      }
    }
    return;
  }
  if (!Is(f.Self(grv_repair_mode).Get(), "prompt")) return;
  const CValue prompt = f.Self(grv_repair_prompt).Get();
  // A box that vanished without an answer being seen counts as a refusal. Without this the menu
  // would wait for it forever.
  if (!Alive(f, prompt)) {
    Set(f, grv_repair_mode, CValue("normal"));
    return;
  }
  const CValue choice = f.Of(prompt, grv_choice).Get();
  if (Is(choice, "yes")) {
    const bool small = Is(f.Self(grv_repair_type).Get(), "small");
    const double cost = small ? Self(f, grv_rep_cost_small) : Self(f, grv_rep_cost_full);
    // A small repair restores at least 1 point, even when the calculated amount is below that.
    const double amount = small ? std::max(1.0, Self(f, grv_rep_amount_small)) : Self(f, grv_rep_amount_full);
    // Funds are tested when the answer comes, not when the question is asked. Money equal to the
    // cost is enough; with less, an event is raised and nothing is changed.
    if (Num(Call(f, grc_scr_stat_check, {CValue("money")})) < cost) {
      Call(f, grc_scr_create_event, {Call(f, grc_scr_event_get_id, {CValue("no_money")})});
    } else {
      Call(f, grc_scr_stat_change, {CValue("money"), CValue(-cost)});
      Call(f, grc_scr_stat_change, {CValue("car_health"), CValue(amount)});
    }
    // Leaving "prompt" at once is what makes a "yes" count a single time, since the box is no
    // longer read on the next step.
    Set(f, grv_repair_mode, CValue("normal"));
    // Runs after the health and money changes, so the next offer is worked out from the car's new
    // state.
    f.Call(qxl_Script_scr_garage_calc_repair_cost);
  } else if (Is(choice, "no")) {
    Set(f, grv_repair_mode, CValue("normal"));
  }
}

// Looks for a seat whose social slot is neither blocked nor occupied, where -1 in grv_slot_hh
// means empty. One such seat is enough; with no seats the answer is false.
bool SeatFree(const CScriptFrame& f) {
  const CValue inv = Obj(f, "obj_inventory"), social = Obj(f, "obj_social_ui");
  const int32_t seats = int32_t(Num(f.Of(inv, grv_seats).Get()));
  for (int32_t k = 0; k < seats; ++k) {
    const int32_t s = int32_t(Num(f.Of(inv, grv_seat_social_slot)[k].Get(), -1));
    // A negative index means the seat has no social slot. It must be skipped before the index is
    // used on the social screen's arrays.
    if (s < 0) continue;
    if (!Yes(f.Of(social, grv_slot_blocked)[s].Get()) && f.Of(social, grv_slot_hh)[s].Get() == CValue(-1)) return true;
  }
  return false;
}

// Runs the tree in three states: "normal" hovers and asks, "prompt" buys on a "yes", and
// "inventory" waits while seats are moved. The state is read once at the top, so a change made
// here takes effect on the next step.
void UpgradeBlock(const CScriptFrame& f, double mx, double my) {
  if (!Is(f.Self(grv_mode).Get(), "upgrade")) return;
  const CValue mode = f.Self(grv_upgrade_mode).Get();
  // While the skill unlock object exists, the tree ignores both hovering and clicks.
  if (Is(mode, "normal") && !garage_kit::Exists(f, "obj_skill_unlock")) {
    const CValue back = f.Self(grv_upg_back_button).Get();
    if (Clicked(f, back)) {
      // No other block puts this button out when the mode changes, unlike the menu buttons, so it
      // has to happen here.
      Activate(f, back, false);
      Switch(f, "main");
      return;
    }
    // Reset on each "normal" step and then left alone during the prompt. The purchase relies on
    // this, as it takes the icon from grv_upg_hovered.
    Set(f, grv_upg_hovered, CValue(-1));
    const int32_t icons = int32_t(Self(f, grv_upgrades));
    const double px = Num(garage_kit::BuiltinOf(f, f.SelfValue(), "x")), py = Num(garage_kit::BuiltinOf(f, f.SelfValue(), "y")), wh = Self(f, grv_upg_wh);
    for (int32_t i = 0; i < icons; ++i) {
      const double ix = px + Num(f.Self(grv_upg_x)[i].Get()), iy = py + Num(f.Self(grv_upg_y)[i].Get());
      // Both edges count as inside. The loop does not stop at a hit, so if icons overlapped the
      // last one would become the hovered one.
      if (mx < ix || mx > ix + wh || my < iy || my > iy + wh) continue;
      const CValue id = f.Self(grv_upg_id)[i].Get();
      // The title of the old layout's record: only the old list holds these ids.
      const std::string title = Game_TextOf(f.Of(OldList(f), grv_upg_title)[id.Int()].Get()) + " $" +
                                Game_TextOf(f.Call(fn_string, {CValue(TierPrice(f, f.Self(grv_upg_tier)[i].Get()))}));
      if (Is(f.Call(qxl_Script_scr_upgrade_get_type, {id}), "skill")) {
        // A skill upgrade shows the skill's own tooltip, so its name in the old list is first
        // turned into a skill id and the text is left blank.
        const CValue skill = Call(f, grc_scr_skill_get_id, {f.Of(OldList(f), grv_upg_skill)[id.Int()].Get()});
        Call(f, grc_scr_tooltip_show, {CValue(mx), CValue(my), CValue(title.c_str()), CValue(""), CValue("skill"), skill});
      } else {
        Call(f, grc_scr_tooltip_show, {CValue(mx), CValue(my), CValue(title.c_str()),
                                      f.Call(qxl_Script_scr_upgrade_get_text, {id}), CValue("default"), CValue(0)});
      }
      Set(f, grv_upg_hovered, CValue(i));
    }
    const int32_t h = int32_t(Self(f, grv_upg_hovered));
    // The test for -1 must come first, because h is used as an array index in the last condition.
    if (h == -1 || !Yes(Call(f, grc_scr_input_lclick_pressed)) || Yes(f.Self(grv_upg_unlocked)[h].Get())) return;
    bool met = false;
    const int32_t reqs = int32_t(Num(f.Self(grv_upg_reqs)[h].Get()));
    for (int32_t j = 0; j < reqs; ++j) {
      const CValue r = f.Self(grv_upg_req)[h][j].Get();
      // One met requirement is enough, not all of them. An entry named "none" opens the upgrade
      // from the start, while an upgrade with an empty requirement list stays closed.
      if (Is(f.Self(grv_upg_req_name)[h][j].Get(), "none") || Yes(f.Call(qxl_Script_scr_upgrade_got, {r}))) met = true;
    }
    if (!met) return;
    const double price = TierPrice(f, f.Self(grv_upg_tier)[h].Get());
    if (Num(Call(f, grc_scr_stat_check, {CValue("money")})) < price) return;
    // A seat upgrade needs an empty seat before the question is even asked, so no money is taken
    // for one that cannot be placed.
    if (Is(f.Self(grv_upg_type)[h].Get(), "seat") && !SeatFree(f)) {
      Call(f, grc_scr_create_event, {Call(f, grc_scr_event_get_id, {CValue("seats_occupied")})});
      return;
    }
    const std::string text =
        "Do you want to purchase this upgrade for $" + Game_TextOf(f.Call(fn_string, {CValue(price)})) + "?";
    Set(f, grv_upgrade_buy_prompt, Call(f, grc_scr_create_prompt, {CValue("Warning"), CValue(text.c_str()), CValue()}));
    Set(f, grv_upgrade_mode, CValue("prompt"));
  } else if (Is(mode, "prompt")) {
    const CValue prompt = f.Self(grv_upgrade_buy_prompt).Get();
    // Also the way back after any answer other than "yes": the state stays "prompt" until the box
    // is gone.
    if (!Alive(f, prompt)) {
      Set(f, grv_upgrade_mode, CValue("normal"));
      return;
    }
    if (!Is(f.Of(prompt, grv_choice).Get(), "yes")) return;
    const int32_t h = int32_t(Self(f, grv_upg_hovered));
    Call(f, grc_scr_stat_change, {CValue("money"), CValue(-TierPrice(f, f.Self(grv_upg_tier)[h].Get()))});
    f.Call(qxl_Script_scr_upgrade_unlock, {f.Self(grv_upg_id)[h].Get()});
    // The screen's copy of the owned state was filled once in Create. It is updated here so the
    // icon changes its frame and cannot be bought again.
    f.Self(grv_upg_unlocked)[h] = CValue(true);
    // The box keeps its "yes" until it removes itself: it is forgotten here so it buys once.
    Set(f, grv_upgrade_buy_prompt, CValue(-4));
    if (Is(f.Self(grv_upg_type)[h].Get(), "seat")) {
      Call(f, grc_scr_inventory_open);
      // Set before the state becomes "inventory", because that state ends as soon as it finds this
      // flag false.
      f.Of(Obj(f, "obj_inventory"), grv_moving_seats) = CValue(true);
      Set(f, grv_upgrade_mode, CValue("inventory"));
    } else {
      Set(f, grv_upgrade_mode, CValue("normal"));
    }
  } else if (Is(mode, "inventory")) {
    // The seats are moved: the tree takes input again.
    if (!garage_kit::Exists(f, "obj_inventory") || !Yes(f.Of(Obj(f, "obj_inventory"), grv_moving_seats).Get())) {
      Set(f, grv_upgrade_mode, CValue("normal"));
    }
  }
}

}  // namespace garage_ui_old

// Builds all three screens at once and then only shows or wakes parts of them. Buttons are
// instances of their own, and the upgrade data is copied into arrays that share one icon index.
QXL_EVENT(obj_garage_ui_old, Create, 0) {
  using namespace garage_ui_old;
  Game_SetDepth(f, -2);
  Set(f, grv_mode, CValue("main"));
  Set(f, grv_w, CValue(360));
  Set(f, grv_h, CValue(200));
  garage_kit::SetBuiltinOf(f, f.SelfValue(), "x", CValue(60));
  garage_kit::SetBuiltinOf(f, f.SelfValue(), "y", CValue(20));
  Set(f, grv_main_options, CValue(3));
  const char* main[3] = {"upgrade", "repair", "close"};
  Set(f, grv_main_options_x, CValue(240));
  Set(f, grv_main_options_y_start, CValue(60));
  Set(f, grv_main_options_y_spc, CValue(20));
  for (int32_t i = 0; i < 3; ++i) {
    f.Self(grv_main_option)[i] = CValue(main[i]);
    const CValue b = TextButton(f, 240, 60 + 20 * i, CValue(main[i]));
    f.Self(grv_main_option_button)[i] = b;
    // The main menu is live from the first step; the two-step delay applies only to screens
    // entered through Switch.
    Activate(f, b, true);
  }
  Set(f, grv_repair_mode, CValue("normal"));
  Set(f, grv_rep_cost_per_ch, CValue(5));
  Set(f, grv_rep_options, CValue(3));
  const char* rep[3] = {"repair_small", "repair_full", "back"};
  Set(f, grv_repair_type, CValue("full"));
  Set(f, grv_rep_options_x, CValue(240));
  Set(f, grv_rep_options_y_start, CValue(60));
  Set(f, grv_rep_options_y_spc, CValue(48));
  for (int32_t i = 0; i < 3; ++i) {
    f.Self(grv_rep_option)[i] = CValue(rep[i]);
    const CValue b = TextButton(f, 240, 60 + 48 * i, CValue(rep[i]));
    f.Self(grv_rep_option_button)[i] = b;
    Activate(f, b, false);
  }
  // Nothing else in this event gives the repair costs and amounts a value, and both the repair
  // menu and its drawing read them.
  f.Call(qxl_Script_scr_garage_calc_repair_cost);
  Set(f, grv_upgrade_mode, CValue("normal"));
  Set(f, grv_upg_hovered, CValue(-1));
  // -4 is GameMaker's "noone", so Alive reports false until a box is really created.
  Set(f, grv_upgrade_buy_prompt, CValue(-4));
  Set(f, grv_upg_wh, CValue(16));
  Set(f, grv_upg_start_x, CValue(64));
  Set(f, grv_upg_start_y, CValue(10));
  Set(f, grv_upg_pos_offset, CValue(16));
  Set(f, grv_upg_pos_sep, CValue(32));
  Set(f, grv_upg_tier_sep, CValue(48));
  const CValue old = OldList(f);
  const bool listed = garage_kit::Exists(f, "obj_upgrade_list_OLD");
  // Without the old list the count is 0, and every loop over icons, here and in Step and Draw,
  // does nothing.
  const int32_t icons = listed ? int32_t(Num(f.Of(old, grv_active_upgrades).Get())) : 0;
  Set(f, grv_upgrades, CValue(icons));
  for (int32_t i = 0; i < icons; ++i) {
    const CValue id = f.Of(old, grv_active_upg)[i].Get();
    const CValue tier = f.Call(qxl_Script_scr_upgrade_get_tier, {id});
    f.Self(grv_upg_id)[i] = id;
    f.Self(grv_upg_tier)[i] = tier;
    // Tier 2 gives 64 + 2 * 48 = 160. The numbers repeat the fields set above, which Connector
    // reads, so change both together.
    f.Self(grv_upg_x)[i] = CValue(64 + Num(tier) * 48);
    f.Self(grv_upg_type)[i] = f.Of(old, grv_upg_type)[id.Int()].Get();
    f.Self(grv_upg_unlocked)[i] = f.Call(qxl_Script_scr_upgrade_got, {id});
    const double pos = Num(f.Call(qxl_Script_scr_upgrade_get_pos, {id}));
    // Tier 2 at position 1 gives 10 + 32 + 16 = 58, the last 16 being the shift of even tiers.
    // Tier 1 at the same position gives 42.
    f.Self(grv_upg_y)[i] = CValue(10 + pos * 32 + (EvenTier(Num(tier)) ? 16 : 0));
    const CValue reqs = f.Call(qxl_Script_scr_upgrade_get_reqs, {id});
    f.Self(grv_upg_reqs)[i] = CValue(reqs.Length());
    for (int32_t j = 0; j < reqs.Length(); ++j) f.Self(grv_upg_req_name)[i][j] = reqs[j];
  }
  Set(f, grv_base_upg_cost, CValue(40));
  Set(f, grv_upg_cost_inc, CValue(20));
  Set(f, grv_upg_tiers, CValue(4));
  // Each tier costs 20 more than the one before: 40, 60, 80, 100. TierPrice clamps to these four
  // entries, so its limit must follow any change in their number.
  for (int32_t t = 0; t < 4; ++t) f.Self(grv_upg_cost)[t] = CValue(40 + 20 * t);
  for (int32_t i = 0; i < icons; ++i) {
    const int32_t reqs = int32_t(Num(f.Self(grv_upg_reqs)[i].Get()));
    for (int32_t j = 0; j < reqs; ++j) {
      // Names become ids once, so Step and Draw need no lookup by name. Draw leaves out entries
      // whose id is -1.
      f.Self(grv_upg_req)[i][j] = f.Call(qxl_Script_scr_upgrade_get_id, {f.Self(grv_upg_req_name)[i][j].Get()});
    }
  }
  Set(f, grv_upg_back_button_x, CValue(356));
  Set(f, grv_upg_back_button_y, CValue(84));
  Set(f, grv_upg_back_button, TextButton(f, 356, 84, CValue("back")));
  Set(f, grv_close_button_x, CValue(402));
  Set(f, grv_close_button_y, CValue(22));
  Set(f, grv_close_button, Call(f, grc_scr_create_button, {CValue(402), CValue(22), CValue(-3),
                                                          garage_kit::Sprite(f, "spr_garage_old_close"), CValue(32),
                                                          CValue(32)}));
}

// Uses the mode at the time the alarm fires, so only the screen then showing gets its buttons.
QXL_EVENT(obj_garage_ui_old, Alarm, 0) {
  using namespace garage_ui_old;
  const CValue mode = f.Self(grv_mode).Get();
  if (Is(mode, "main")) {
    for (int32_t i = 0; i < 3; ++i) Activate(f, f.Self(grv_main_option_button)[i].Get(), true);
  } else if (Is(mode, "repair")) {
    for (int32_t i = 0; i < 3; ++i) Activate(f, f.Self(grv_rep_option_button)[i].Get(), true);
  } else if (Is(mode, "upgrade")) {
    Activate(f, f.Self(grv_upg_back_button).Get(), true);
  }
}

QXL_EVENT(obj_garage_ui_old, Step, 0) {
  using namespace garage_ui_old;
  // The fallback lies far outside the screen, so a missing mouse position hovers over no icon.
  const double mx = Num(Global(var_MX).Get(), -1e9), my = Num(Global(var_MY).Get(), -1e9);
  MainBlock(f);
  // The main menu's "close" may have destroyed the screen, and the later blocks must not run on
  // it.
  if (!f.Call(fn_instance_exists, {f.SelfValue()}).Bool()) return;
  RepairBlock(f);
  UpgradeBlock(f, mx, my);
  // Closing is refused while seats are being moved. The state is read again here, after
  // UpgradeBlock, so a purchase made in this very step already blocks it.
  if (!Is(f.Self(grv_upgrade_mode).Get(), "inventory") && Clicked(f, f.Self(grv_close_button).Get())) Close(f);
}

QXL_EVENT(obj_garage_ui_old, Draw, 73) {
  using namespace garage_ui_old;
  Call(f, grc_scr_draw_gui_begin);
  const double px = Num(garage_kit::BuiltinOf(f, f.SelfValue(), "x")), py = Num(garage_kit::BuiltinOf(f, f.SelfValue(), "y"));
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL).Get()});
  // Drawn first, as the background on which everything else is laid.
  f.Call(fn_draw_rectangle, {CValue(px), CValue(py), CValue(px + Self(f, grv_w)), CValue(py + Self(f, grv_h)), CValue(false)});
  const CValue mode = f.Self(grv_mode).Get();
  if (Is(mode, "main")) {
    for (int32_t i = 0; i < 3; ++i) Call(f, grc_scr_draw_button, {f.Self(grv_main_option_button)[i].Get()});
  } else if (Is(mode, "repair")) {
    for (int32_t i = 0; i < 3; ++i) {
      const CValue b = f.Self(grv_rep_option_button)[i].Get();
      Call(f, grc_scr_draw_button, {b});
      const CValue option = f.Self(grv_rep_option)[i].Get();
      // "back" has no price; only the two repairs get a cost line.
      if (!Is(option, "repair_small") && !Is(option, "repair_full")) continue;
      f.Call(fn_draw_set_halign, {CValue(1)});
      f.Call(fn_draw_set_valign, {CValue(0)});
      f.Call(fn_draw_set_font, {Font(f, 1)});
      f.Call(fn_draw_set_colour, {CValue(0xFFFFFF)});
      const CValue cost = Is(option, "repair_small") ? f.Self(grv_rep_cost_small).Get() : f.Self(grv_rep_cost_full).Get();
      const std::string text = "Cost: " + Game_TextOf(f.Call(fn_string, {cost}));
      // The text is centred on the button's x and starts 8 pixels below its y.
      f.Call(fn_draw_text, {garage_kit::BuiltinOf(f, b, "x"), CValue(Num(garage_kit::BuiltinOf(f, b, "y")) + 8),
                            CValue(text.c_str())});
    }
  } else if (Is(mode, "upgrade")) {
    Call(f, grc_scr_draw_button, {f.Self(grv_upg_back_button).Get()});
    const int32_t icons = int32_t(Self(f, grv_upgrades));
    const CValue plain = garage_kit::Sprite(f, "spr_garage_old_upgrade_icon");
    const CValue skill = garage_kit::Sprite(f, "spr_garage_old_skill_icon");
    for (int32_t i = 0; i < icons; ++i) {
      const CValue icon = Is(f.Self(grv_upg_type)[i].Get(), "skill") ? skill : plain;
      const int frame = Yes(f.Self(grv_upg_unlocked)[i].Get()) ? 1 : 0;
      // An icon whose sprite was not found is left out, but its connectors are still drawn.
      if (Num(icon, -1) >= 0) {
        f.Call(fn_draw_sprite, {icon, CValue(frame), CValue(px + Num(f.Self(grv_upg_x)[i].Get())),
                                CValue(py + Num(f.Self(grv_upg_y)[i].Get()))});
      }
      const int32_t reqs = int32_t(Num(f.Self(grv_upg_reqs)[i].Get()));
      for (int32_t j = 0; j < reqs; ++j) {
        const CValue r = f.Self(grv_upg_req)[i][j].Get();
        // The first pass draws every connector in dark grey, whether or not its requirement is
        // owned.
        if (r != CValue(-1)) Connector(f, i, r, 0x404040);
      }
    }
    // Owned requirements are drawn white in a pass of their own. Connectors can share segments,
    // and in a single pass a later grey line could cover a white one.
    for (int32_t i = 0; i < icons; ++i) {
      const int32_t reqs = int32_t(Num(f.Self(grv_upg_reqs)[i].Get()));
      for (int32_t j = 0; j < reqs; ++j) {
        const CValue r = f.Self(grv_upg_req)[i][j].Get();
        if (r != CValue(-1) && Yes(f.Call(qxl_Script_scr_upgrade_got, {r}))) Connector(f, i, r, 0xFFFFFF);
      }
    }
  }
  Call(f, grc_scr_draw_button, {f.Self(grv_close_button).Get()});
  Call(f, grc_scr_draw_gui_end);
}

// The buttons do not vanish with the screen, so all eight are destroyed here, including those of
// screens that were not showing.
QXL_EVENT(obj_garage_ui_old, CleanUp, 0) {
  using namespace garage_ui_old;
  std::vector<CValue> buttons = {f.Self(grv_close_button).Get(), f.Self(grv_upg_back_button).Get()};
  for (int32_t i = 0; i < 3; ++i) {
    buttons.push_back(f.Self(grv_main_option_button)[i].Get());
    buttons.push_back(f.Self(grv_rep_option_button)[i].Get());
  }
  for (const CValue& b : buttons) {
    // A button may already have been removed, so each one is tested before it is destroyed.
    if (Alive(f, b)) f.Call(fn_instance_destroy, {b});
  }
}
