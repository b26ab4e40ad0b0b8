// Drawing of the run record on the GUI surface: the stats window (panel,
// tabs, the Stats tab's columns or the seat panel), the gamepad hint and
// marker, the ailment row with its timers, and a developer listing of the
// introspection decks. Drawing changes no variable but the loop counters.
// Invariant: an ailment slot holding no kind of the table is never drawn.
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "game/stats/StatsScripts.h"

namespace stats_draw {

using namespace stats_kit;

// At Draw End the event opens the GUI surface, draws the window, the gamepad hint, the ailment row
// and the developer listing, then closes the surface. Later parts lie over earlier ones. Each part
// checks for itself whether it has anything to show, except the window, whose flag the event
// tests. Positions and states come from the variables of the run record, while seats and
// passengers are read from obj_social_ui.
constexpr int kWhite = 16777215, kBlack = 0, kGrey = 8421504, kTeal = 8421376, kYellow = 65535, kRed = 255;
// The engine's codes: 17 is the Ctrl key, 0 to 2 align text left, centred and right, and 0 is also
// the top alignment.
constexpr int kCtrl = 17, kLeft = 0, kCentre = 1, kRight = 2, kTop = 0;
// Portraits sit 20 px up and left of a seat's centre.
constexpr int kPortraitOffset = 20;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }
CValue Sprite(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

void Draw(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y) {
  f.Call(fn_draw_sprite, {sprite, frame, x, y});
}
// Takes one scale and passes it for both axes, so a sprite keeps its proportions.
void SpriteExt(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y,
               const CValue& scale, const CValue& angle, const CValue& colour, const CValue& alpha) {
  f.Call(fn_draw_sprite_ext, {sprite, frame, x, y, scale, scale, angle, colour, alpha});
}
void Line(const CScriptFrame& f, const CValue& x1, const CValue& y1, const CValue& x2, const CValue& y2, int colour,
          int width) {
  f.Call(qxl_Script_scr_draw_line, {x1, y1, x2, y2, CValue(colour), CValue(width)});
}
// Alignment stays in force for later text until it is changed, so a part that draws text sets its
// own first.
void Align(const CScriptFrame& f, int h, int v) {
  f.Call(fn_draw_set_halign, {CValue(h)});
  f.Call(fn_draw_set_valign, {CValue(v)});
}

// A blocked seat is decided first, and its passenger is then not looked at. The block id "dog" has
// its own portrait, and any other id gets the general one.
CValue Portrait(const CScriptFrame& f, const CValue& social, int seat) {
  if (Flag(f.Of(social, var_slot_blocked)[seat].Get())) {
    return IsText(f.Of(social, var_slot_block_id)[seat].Get(), "dog") ? Sprite(f, "spr_stats_dog_portrait")
                                                                      : Sprite(f, "spr_stats_blocked_portrait");
  }
  return Game_CallByName(f, call_scr_hh_get_portrait, {f.Of(social, var_slot_hh)[seat].Get()});
}

void Passenger(const CScriptFrame& f, const CValue& social) {
  const int s = Self(f, var_hh_slot_selected).Int();
  // With no seat selected nothing of the panel is drawn, not even the kick button.
  if (s == -1) return;
  const CValue h = f.Of(social, var_slot_hh)[s].Get();
  const CValue x = Self(f, var_sm_x), y = Self(f, var_sm_y);
  // -1 is a selected seat without a passenger. The details are skipped, but the button at the end
  // is still drawn.
  if (h != CValue(-1)) {
    // Half the length of the rules above the name and the description. A width of 80 gives 36 to
    // each side, so a rule is 72 px long and stays a little narrower than the text.
    const CValue nx = x + Self(f, var_hh_name_x), ny = y + Self(f, var_hh_name_y), half = Self(f, var_hh_desc_w) * 0.45;
    Align(f, kCentre, kTop);
    f.Call(fn_draw_set_font, {CValue(8)});
    f.Call(fn_draw_set_colour, {CValue(kWhite)});
    f.Call(fn_draw_text, {nx, ny, Game_CallByName(f, call_scr_hh_get_name, {h})});
    Line(f, nx - half, ny - 3, nx + half, ny - 3, kWhite, 1);
    f.Call(fn_draw_set_font, {CValue(7)});
    const CValue level = f.Of(social, var_slot_level)[s].Get();
    f.Call(fn_draw_text, {nx, ny + 12, CValue("Level: ") + f.Call(fn_string, {level})});
    const CValue x1 = x + Self(f, var_hh_exp_bar_x), y1 = y + Self(f, var_hh_exp_bar_y);
    const CValue x2 = x1 + Self(f, var_hh_exp_bar_w), y2 = y1 + Self(f, var_hh_exp_bar_h);
    f.Call(fn_draw_set_colour, {CValue(kBlack)});
    // The black bar goes down first at full width and shows as the unfilled rest behind the teal
    // part.
    f.Call(fn_draw_rectangle, {x1, y1, x2, y2, CValue(false)});
    // The experience needed grows with the level. With exp_max 10, exp_extra 5 and level 2 it is
    // 20, so 5 points fill a quarter of the bar, 12 of its 48 px. The sum must not be 0, as it
    // divides the next line.
    const CValue need = CValue(f.Of(social, var_exp_max)) + CValue(f.Of(social, var_exp_extra)) * level;
    const CValue p = f.Of(social, var_slot_exp)[s].Get() / need;
    f.Call(fn_draw_set_colour, {CValue(kTeal)});
    f.Call(fn_draw_rectangle, {x1, y1, x1 + p * Self(f, var_hh_exp_bar_w), y2, CValue(false)});
    const CValue dx = x + Self(f, var_hh_desc_x), dy = y + Self(f, var_hh_desc_y);
    f.Call(fn_draw_set_colour, {CValue(kWhite)});
    f.Call(fn_draw_text_ext,
           {dx, dy, Game_CallByName(f, call_scr_hh_get_desc, {h}), CValue(8), Self(f, var_hh_desc_w)});
    Line(f, dx - half, dy - 3, dx + half, dy - 3, kWhite, 1);
    const CValue sp = Game_CallByName(f, call_scr_hh_get_sprite, {h, CValue("idle")});
    // The script may answer with no sprite. Handle stops here before the size and offset calls are
    // made with something that names no asset.
    if (Handle(sp)) {
      Draw(f, sp, CValue(0),
           x + Self(f, var_hh_sprite_x) - f.Call(fn_round, {f.Call(fn_sprite_get_width, {sp}) * 0.5}) -
               f.Call(fn_sprite_get_xoffset, {sp}),
           y + Self(f, var_hh_sprite_y) - f.Call(fn_sprite_get_height, {sp}) - f.Call(fn_sprite_get_yoffset, {sp}));
    }
    const CValue perks = f.Of(social, var_slot_perks)[s].Get();
    // Uses the instance variable i, as the other loops here do, so nothing called inside the loop
    // may change it.
    for (f.Self(var_i) = CValue(0); Self(f, var_i) < Self(f, var_hh_level_boxes); ++f.Self(var_i)) {
      const CValue i = Self(f, var_i);
      // Perks fill the boxes from the top: with 2 perks, boxes 0 and 1 are white and box 2 is
      // grey. The skill sprite takes the same colour as its box.
      const int colour = perks > i ? kWhite : kGrey;
      const CValue bx = x + Self(f, var_hh_level_box_x),
                   by = y + Self(f, var_hh_level_box_y_start) + i * Self(f, var_hh_level_box_spc);
      f.Call(fn_draw_set_colour, {CValue(colour)});
      f.Call(fn_draw_rectangle,
             {bx, by, bx + Self(f, var_hh_level_box_w), by + Self(f, var_hh_level_box_h), CValue(true)});
      SpriteExt(f, Self(f, var_hh_lb_skill_sprite), CValue(0), bx + Self(f, var_hh_lb_skill_x),
                by + Self(f, var_hh_lb_skill_y), CValue(1), CValue(0), CValue(colour), CValue(1));
    }
  }
  Game_CallByName(f, call_scr_draw_button, {Self(f, var_hh_kick_button)});
}

// Draws the seats from the back forward: frame, highlights, portrait, and at the end the portrait
// being dragged.
void Seats(const CScriptFrame& f, const CValue& social) {
  const CValue frame = Sprite(f, "spr_stats_seat_frame"), highlight = Sprite(f, "spr_stats_seat_highlight");
  const int slots = CValue(f.Of(social, var_slots)).Int();
  for (f.Self(var_i) = CValue(0); Self(f, var_i) < CValue(slots); ++f.Self(var_i)) {
    const int i = Self(f, var_i).Int();
    const CValue cx = f.Of(social, var_car_slot_x)[i].Get(), cy = f.Of(social, var_car_slot_y)[i].Get();
    Draw(f, frame, CValue(0), cx, cy);
    // Selection uses frame 0 of the highlight and hovering frame 1. A seat can have both, and both
    // lie beneath the portrait.
    if (Self(f, var_hh_slot_selected) == i) Draw(f, highlight, CValue(0), cx, cy);
    if (Self(f, var_hh_slot_hovered) == i) Draw(f, highlight, CValue(1), cx, cy);
    Draw(f, Portrait(f, social, i), CValue(0), cx - kPortraitOffset, cy - kPortraitOffset);
  }
  Draw(f, frame, CValue(1), CValue(f.Of(social, var_p_car_slot_x)), CValue(f.Of(social, var_p_car_slot_y)));
  const int dragged = Self(f, var_hh_slot_dragged).Int();
  // Drawn after the loop so that it passes over all the seats. The seat it was taken from still
  // shows its portrait, and the copy at the pointer is told apart by its alpha of 0.75.
  if (dragged != -1) {
    const CValue mx = Global(var_MX), my = Global(var_MY);
    SpriteExt(f, frame, CValue(0), mx, my, CValue(1), CValue(0), CValue(kWhite), CValue(0.75));
    SpriteExt(f, Portrait(f, social, dragged), CValue(0), mx - kPortraitOffset, my - kPortraitOffset, CValue(1),
              CValue(0), CValue(kWhite), CValue(0.75));
  }
}

// The filled panel must come first, since it would cover the tabs and the content.
void Window(const CScriptFrame& f) {
  const CValue x = Self(f, var_sm_x), y = Self(f, var_sm_y);
  f.Call(fn_draw_set_colour, {Global(var_MENU_COL)});
  f.Call(fn_draw_rectangle, {x, y, x + Self(f, var_sm_w), y + Self(f, var_sm_h), CValue(false)});
  const int tabs = Self(f, var_sm_tabs).Int();
  for (int i = 0; i < tabs; ++i) Game_CallByName(f, call_scr_draw_button, {f.Self(var_sm_tab_button)[i].Get()});
  const CValue ly = y + Self(f, var_sm_tab_line_y);
  Line(f, x - 2, ly, x + Self(f, var_sm_w), ly, kWhite, 2);
  // The mode chooses the content by text. Any value other than the two tested here leaves just the
  // panel, the tabs and the line.
  const CValue mode = Self(f, var_stat_menu_mode);
  if (IsText(mode, "sw")) {
    Align(f, kLeft, kTop);
    f.Call(fn_draw_set_colour, {CValue(kWhite)});
    f.Call(fn_draw_set_font, {CValue(7)});
    const int parts = Self(f, var_sw_parts).Int();
    // Two counters are needed because the rows are nested in the parts: with i for both, the inner
    // loop would disturb the outer one.
    for (f.Self(var_i) = CValue(0); Self(f, var_i) < CValue(parts); ++f.Self(var_i)) {
      const int i = Self(f, var_i).Int();
      const int rows = f.Self(var_sw_part_rows)[i].Get().Int();
      for (f.Self(var_j) = CValue(0); Self(f, var_j) < CValue(rows); ++f.Self(var_j)) {
        const int j = Self(f, var_j).Int();
        // Rows lie sw_sep apart below the top of their part. With sw_y 50 and a step of 8, row 3
        // of a part at y 0 is drawn at 74.
        f.Call(fn_draw_text, {Self(f, var_sw_x) + f.Self(var_sw_part_x)[i].Get(),
                              Self(f, var_sw_y) + f.Self(var_sw_part_y)[i].Get() + Self(f, var_sw_sep) * j,
                              f.Self(var_sw_part_text)[i][j].Get()});
      }
    }
  } else if (IsText(mode, "hh")) {
    const CValue social = Obj(f, "obj_social_ui");
    // Without a live instance there are no seats to read, so the panel stays empty.
    if (!Exists(f, "obj_social_ui")) return;
    Passenger(f, social);
    // Comes after the passenger's details, so that a dragged portrait also passes over them.
    Seats(f, social);
  }
}

void GamepadHint(const CScriptFrame& f, bool gamepad) {
  if (!gamepad || Room_CurrentIndex() != kGameRoom) return;
  const CValue hint = Sprite(f, "spr_stats_gp_hint");
  // The extra offset makes the hint move together with the bottom interface. The marker corners
  // below do not use it.
  const CValue x = Self(f, var_gp_status_icon_x), y = Self(f, var_gp_status_icon_y) + Self(f, var_bottom_ui_y_extra);
  // Frame 1 in the outline colour goes beneath frame 0 in the text colour.
  SpriteExt(f, hint, CValue(1), x, y, CValue(1), CValue(0), Self(f, var_gp_status_icon_col_ol), CValue(1));
  SpriteExt(f, hint, CValue(0), x, y, CValue(1), CValue(0), Self(f, var_gp_status_icon_col), CValue(1));
  if (!Flag(Self(f, var_marker_active))) return;
  const CValue marker = Self(f, var_marker_sprite);
  // The four frames are the corners of one rectangle, in the order x1 y1, x2 y1, x1 y2, x2 y2.
  Draw(f, marker, CValue(0), Self(f, var_marker_x1), Self(f, var_marker_y1));
  Draw(f, marker, CValue(1), Self(f, var_marker_x2), Self(f, var_marker_y1));
  Draw(f, marker, CValue(2), Self(f, var_marker_x1), Self(f, var_marker_y2));
  Draw(f, marker, CValue(3), Self(f, var_marker_x2), Self(f, var_marker_y2));
}

// Accepts whole numbers from 0 to 21, which can index the sprite table. It refuses -1 for an empty
// slot, 2.5 and texts.
bool Drawable(const CValue& kind) {
  return IsNumber(kind) && kind.Real() >= 0 && kind.Real() <= 21 && kind.Real() == double(kind.Int());
}

void AilmentRow(const CScriptFrame& f) {
  const int count = Self(f, var_ailments).Int();
  if (count <= 0) return;
  const CValue list = Obj(f, "obj_ailment_list");
  CValue rise(0);
  if (Exists(f, "obj_road_controller")) {
    const CValue road = Obj(f, "obj_road_controller");
    // While a road controller exists, the row shifts by the distance of its tl_top_y from
    // tl_top_y_down. Otherwise the shift stays 0.
    rise = CValue(f.Of(road, var_tl_top_y)) - CValue(f.Of(road, var_tl_top_y_down));
  }
  const CValue timers = Self(f, var_ailment_timer), maxima = Self(f, var_ailment_timer_max);
  for (f.Self(var_i) = CValue(0); Self(f, var_i) < CValue(count); ++f.Self(var_i)) {
    const int i = Self(f, var_i).Int();
    const CValue kind = f.Self(var_ailment)[i].Get();
    // A skipped slot still keeps its place, because x is computed from i. The icons after it do
    // not close the gap.
    if (!Drawable(kind)) continue;
    // Icons are 10 px wide with 1 px between them, so slot 2 lies at 9 + 2 * 11 = 31.
    const CValue x =
        Self(f, var_ailments_x_start) + CValue(i) * (Self(f, var_ailments_wh) + Self(f, var_ailments_spacing));
    const CValue y = Self(f, var_bottom_ui_y_extra) + Self(f, var_ailments_y) + rise;
    const CValue scale = f.Self(var_ailment_scale)[i].Get(), alpha = f.Self(var_ailment_alpha)[i].Get();
    SpriteExt(f, f.Of(list, var_ailment_sprite)[kind.Int()].Get(), CValue(0), x, y, scale, CValue(1), CValue(kWhite),
              alpha);
    // An ailment without a timer entry is drawn without a timer. The test for a maximum above 0
    // also keeps the division below from dividing by zero.
    if (i < maxima.Length() && i < timers.Length() && maxima[i] > 0) {
      // The remaining share chooses the frame: 30 of 60 with 8 frames gives frame 4. The timer
      // follows the icon's scale and fades with it at three quarters of its alpha.
      SpriteExt(f, Sprite(f, "spr_ailment_timer"), timers[i] / maxima[i] * Self(f, var_ailment_timer_frames), x, y,
                scale, CValue(1), CValue(kWhite), alpha * 0.75);
    }
  }
}

// Draws one line for each card, 8 px apart from y = 4, with its index in front. A deck that was
// never created draws nothing.
void Listing(const CScriptFrame& f, const CValue& deck, const CValue& x0, int colour) {
  if (deck.Obj() == nullptr) return;
  const CValue cards = f.Of(deck, var_deck);
  const int n = f.Call(fn_ds_list_size, {cards}).Int();
  for (int i = 0; i < n; ++i) {
    const CValue card = f.Call(fn_ds_list_find_value, {cards, CValue(i)});
    const CValue name = Game_CallByName(f, call_scr_introspection_get_name, {f.Of(card, var_introspection_id)});
    f.Call(qxl_Script_scr_draw_text_outline,
           {x0, CValue(4 + 8 * i), f.Call(fn_string, {CValue(i)}) + CValue(" ") + f.Call(fn_string, {name}),
            CValue(colour), CValue(kBlack)});
  }
}

void DeveloperListing(const CScriptFrame& f) {
  // Needs both the developer flag and a held Ctrl key. The flag is tested first, so the keyboard
  // is not asked without it.
  if (!Flag(Global(var_DEBUG_COMMANDS)) || !f.Call(fn_keyboard_check, {CValue(kCtrl)}).Bool()) return;
  f.Call(fn_draw_set_colour, {CValue(kTeal)});
  f.Call(fn_draw_set_font, {CValue(7)});
  // Right alignment makes the x values 478, 398 and 318 the right edges of three columns, 80 px
  // apart: deck, tags and discard pile.
  Align(f, kRight, kTop);
  const CValue deck = Self(f, var_introspection_deck);
  Listing(f, deck, CValue(478), kWhite);
  // The tags belong to the deck object, so they can be read only when it exists. The discard pile
  // is listed either way.
  if (deck.Obj() != nullptr) {
    const CValue tags = f.Of(deck, var_tags);
    const int n = f.Call(fn_ds_list_size, {tags}).Int();
    for (int i = 0; i < n; ++i) {
      const CValue tag = f.Call(fn_ds_list_find_value, {tags, CValue(i)});
      f.Call(qxl_Script_scr_draw_text_outline,
             {CValue(398), CValue(4 + 8 * i), f.Call(fn_string, {CValue(i)}) + CValue(" ") + f.Call(fn_string, {tag}),
              CValue(kYellow), CValue(kBlack)});
    }
  }
  Listing(f, Self(f, var_introspection_discard_pile), CValue(318), kRed);
}

}  // namespace stats_draw

// Drawn only in Draw End: the empty Draw keeps the engine from drawing the sprite.
QXL_EVENT(obj_stats_controller, Draw, 0) {}

// The begin and end scripts enclose all the drawing, so a new part belongs between them and must
// not return from the event early.
QXL_EVENT(obj_stats_controller, Draw, 73) {
  using namespace stats_draw;
  // Flag turns an undefined answer into false, so the hint then stays hidden.
  const bool gamepad = Flag(Game_CallByName(f, var_input_player_using_gamepad));
  // A live tutorial or quest window selects the ordinary begin script, and otherwise the unblurred
  // one is used.
  if (Exists(f, "obj_tutorial") || Exists(f, "obj_quest_window")) {
    f.Call(qxl_Script_scr_draw_gui_begin);
  } else {
    f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
  }
  if (Flag(Self(f, var_stat_menu_show))) Window(f);
  GamepadHint(f, gamepad);
  AilmentRow(f);
  DeveloperListing(f);
  f.Call(qxl_Script_scr_draw_gui_end);
}
