// obj_top_close_buttons: the bar across the top that frames the half-screen
// menus. Each half has a close button, a coloured background, a title with
// its underline and a strip of tabs; the right half may show hitchhiker
// portraits, bag icons or salvaged-car icons. Create builds the layout and
// the mode tables, Step handles tabs (mouse, or shoulder verbs on the
// focused half), portraits, the tooltip and the exit look, Alarm 1 expires
// unconsumed tab clicks, Draw End draws the open halves.
// Invariants: a half is drawn only while its current mode is set and its
// button is active; a tab click stands until polled or for two steps.
#include <algorithm>
#include <vector>

#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace top_bar {

// These numbers go straight to the runtime's sprite, font and sound calls, so each has to match
// the asset table the game loads. A changed asset order shows up here as the wrong picture or
// sound, not as an error.
constexpr int kMouseLook = 4577, kGamepadLook = 4576, kBgLeft = 4356, kBgRight = 4459, kExitHover = 4578;
constexpr int kLineLeft = 4121, kLineRight = 4122, kStrip = 4579, kHhBase = 2754, kBag = 2561, kClaimed = 2560;
constexpr int kTabFont = 7, kPressSound = 306;

// The key is stored for scripts to compare, while the label is what DrawTabs prints. Changing a
// label is harmless to the logic in these tables, changing a key is not.
struct Tab {
  const char* key;
  const char* label;
};
// A mode's position in its vector is its mode number: the same index selects its title, colours,
// tab rows and measured widths. The col value tints the half's background and subCol tints the
// strip behind the tabs. Colours are in GameMaker order, blue-green-red, so 0x255DFF has red 0xFF,
// green 0x5D and blue 0x25.
struct Mode {
  const char* key;
  const char* title;
  double col, subCol;
  std::vector<Tab> tabs;
};

// The table is built on the first call and the same object is returned afterwards, so callers may
// hold the reference. Reordering rows renumbers the modes, so any code that stores a mode as a
// number depends on this order.
const std::vector<Mode>& LeftModes() {
  static const std::vector<Mode> modes = {
      {"inventory",
       "TRUNK",
       0x255DFF,
       0x122E7F,
       {{"trunk", "TRUNK"}, {"upgrades", "UPGRADES"}, {"extra_space", "EXTRA"}}},
      {"journal", "JOURNAL", 0x3DB148, 0x365C3A, {{"skills", "SKILLS"}, {"traits", "TRAITS"}}},
      {"calendar", "TASKS", 0x3DB148, 0x365C3A, {{"quests", "Log"}, {"calendar", "Calendar"}}},
      {"map_preview", "MAP", 0x255DFF, 0x3B4830, {}},
      {"music", "MUSIC", 0x3DB148, 0x365C3A, {}},
  };
  return modes;
}

// Keys such as "hh", "quest", "map", "explore" and "junkyard" are compared as text further down,
// so renaming one here silently turns off its special layout or drawing. The "shop" tabs under
// garage and quest are separate from the "shop" mode: tab keys live in their own array per mode.
const std::vector<Mode>& RightModes() {
  static const std::vector<Mode> modes = {
      {"shop", "SHOP", 0xB9BB00, 0x544804, {}},
      {"garage", "GARAGE", 0xB9BB00, 0x544804, {{"repair", "REPAIR"}, {"customize", "CUSTOMIZE"}, {"shop", "SHOP"}}},
      {"work", "WORK", 0x1D2623, 0x2C3E38, {}},
      {"hh", "HITCHER", 0x48B4E6, 0x365F61, {}},
      {"gas", "FUEL", 0x255DFF, 0x122E7F, {}},
      {"hostel", "REST", 0x664F39, 0x3B4830, {}},
      {"map", "MAP", 0x255DFF, 0x3B4830, {}},
      {"quest", "TASKS", 0x664F39, 0x3B4830, {{"shop", "SHOP"}, {"board", "BOARD"}}},
      {"explore", "EXPLORE", 0x1D2623, 0x2C3E38, {}},
      {"home", "HOME", 0xB9BB00, 0x544804, {}},
      {"casino", "CASINO", 0x255DFF, 0x122E7F, {}},
      {"junkyard", "SALVAGE", 0x1D2623, 0x2C3E38, {}},
  };
  return modes;
}

// The names of one half's variables, so both halves share one body.
struct Half {
  // Selects the few behaviours that differ between the halves, such as the enabled flags, the
  // quest spacing and the title alignment.
  bool left;
  // These refer to variable names, not values: each use goes through f.Self to reach the current
  // instance. The initialisers below are positional and share one type, so two swapped entries
  // would still compile and quietly mix up variables.
  const CVariableBinding &button, &currentMode, &modeKey, &modeCol, &modeSubCol, &modeSubButtons, &subKey, &subName;
  const CVariableBinding &title, &titleW, &tabs, &tabX, &tabW, &tabActive, &tabClicked, &tabHovered, &menuActive;
  const CVariableBinding& menuX;
};

// The order must follow the members of Half exactly, from the button down to the strip's x.
const Half kLeft{true,
                 tk_tcb_left_button,
                 tk_tcb_left_current_mode,
                 tk_tcb_left_mode,
                 tk_tcb_left_mode_col,
                 tk_tcb_left_mode_sub_col,
                 tk_tcb_left_mode_sub_buttons,
                 tk_tcb_left_sub_button,
                 tk_tcb_left_sub_button_name,
                 tk_tcb_left_title,
                 tk_tcb_left_title_w,
                 tk_tcb_left_sub_buttons,
                 tk_left_sub_button_x,
                 tk_left_sub_button_w,
                 tk_left_sub_button_active,
                 tk_left_sub_button_clicked,
                 tk_left_sub_button_hovered,
                 tk_sub_menu_left_active,
                 tk_sub_menu_left_x};
// Mirrors kLeft entry for entry. A member added to Half needs a binding in both tables at the same
// position.
const Half kRight{false,
                  tk_tcb_right_button,
                  tk_tcb_right_current_mode,
                  tk_tcb_right_mode,
                  tk_tcb_right_mode_col,
                  tk_tcb_right_mode_sub_col,
                  tk_tcb_right_mode_sub_buttons,
                  tk_tcb_right_sub_button,
                  tk_tcb_right_sub_button_name,
                  tk_tcb_right_title,
                  tk_tcb_right_title_w,
                  tk_tcb_right_sub_buttons,
                  tk_right_sub_button_x,
                  tk_right_sub_button_w,
                  tk_right_sub_button_active,
                  tk_right_sub_button_clicked,
                  tk_right_sub_button_hovered,
                  tk_sub_menu_right_active,
                  tk_sub_menu_right_x};

// Copies a static table into parallel instance arrays indexed by mode. It creates the key and
// tab-name arrays itself, but the title, colour and tab-count arrays must already exist, which is
// why Create makes them before calling this.
void FillModes(const CScriptFrame& f, const Half& half, const std::vector<Mode>& modes) {
  f.Self(half.modeKey) = f.Call(tkfn_array_create, {CValue(0)});
  f.Self(half.subKey) = f.Call(tkfn_array_create, {CValue(0)});
  f.Self(half.subName) = f.Call(tkfn_array_create, {CValue(0)});
  for (size_t m = 0; m < modes.size(); ++m) {
    const int i = int(m);
    f.Self(half.modeKey)[i] = CValue(modes[m].key);
    f.Self(half.title)[i] = CValue(modes[m].title);
    f.Self(half.modeCol)[i] = CValue(modes[m].col);
    f.Self(half.modeSubCol)[i] = CValue(modes[m].subCol);
    f.Self(half.modeSubButtons)[i] = CValue(int(modes[m].tabs.size()));
    // Fresh arrays are made for each mode so that rows never share storage. A mode without tabs,
    // such as "gas", gets two empty rows and a count of 0.
    CValue keys = f.Call(tkfn_array_create, {CValue(0)}), names = f.Call(tkfn_array_create, {CValue(0)});
    for (size_t k = 0; k < modes[m].tabs.size(); ++k) {
      keys[int(k)] = CValue(modes[m].tabs[k].key);
      names[int(k)] = CValue(modes[m].tabs[k].label);
    }
    f.Self(half.subKey)[i] = keys;
    f.Self(half.subName)[i] = names;
  }
}

// The existence test comes first and short-circuits, so the active flag is not read from an object
// that is not there.
bool InventoryOpen(const CScriptFrame& f) {
  return TkExists(f, "obj_inventory") && f.Of(TkObj(f, "obj_inventory"), tk_active).Bool();
}
// Has no existence check of its own. The callers here reach it only after InventoryOpen has
// returned true, and new callers must do the same.
double InventoryNum(const CScriptFrame& f, const CVariableBinding& field) {
  return f.Of(TkObj(f, "obj_inventory"), field).Real();
}

// Gives a tab's left edge on screen. Hit testing and drawing both use it, so the clickable area
// follows the text. In quest mode the tabs shift by 20 and the second by a further 20: with the
// strip at 243 and a stored offset of 50, tab 1 lands at 243 + 50 + 20 + 20 = 333.
double TabX(const CScriptFrame& f, const Half& half, int k) {
  double x = f.Self(half.menuX).Real() + f.Self(half.tabX)[k].Real();
  // The comparison with -1 must stay ahead of the lookup, because -1 means no mode is open and is
  // not a valid index into the mode keys.
  if (!half.left && f.Self(tk_tcb_right_current_mode).Real() != -1 &&
      TkIs(f.Self(tk_tcb_right_mode)[f.Self(tk_tcb_right_current_mode).Int()], "quest")) {
    x += f.Self(tk_quest_extra_sub_x).Real();
    if (k == 1) x += f.Self(tk_quest_extra_spacing_x).Real();
  }
  return x;
}

// Only the left half has an enabled array, so right tabs always pass. The mouse test and DrawTabs
// share this check, which keeps a tab that is not drawn from being clicked with the mouse.
bool Enabled(const CScriptFrame& f, const Half& half, int k) {
  return !half.left || f.Self(tk_left_sub_button_enabled)[k].Bool();
}

// Makes cur the single active tab and raises its click flag for other scripts to poll. The caller
// must pass an index below the tab count, since cur is written without a check.
void Select(const CScriptFrame& f, const Half& half, int cur) {
  const int n = f.Self(half.tabs).Int();
  for (int k = 0; k < n; ++k) f.Self(half.tabActive)[k] = CValue(false);
  f.Self(half.tabActive)[cur] = CValue(true);
  f.Self(half.tabClicked)[cur] = CValue(true);
  // Alarm 1 fires two steps from now and clears leftover clicks. Both halves share this one alarm,
  // so a selection on either half restarts the countdown for the other as well.
  f.Call(tkfn_alarm_set, {CValue(1), CValue(2)});
}

// Handles one half's tabs for one step. With a gamepad the shoulder verbs move from the active
// tab; otherwise the mouse position is tested against each enabled tab. Both routes end in Select,
// so polling scripts see the same flags whichever device was used.
void Tabs(const CScriptFrame& f, const Half& half, bool gp, double mx, double my) {
  const int n = f.Self(half.tabs).Int();
  // Cleared before either route runs, so no hover colour lingers from the mouse once a gamepad
  // takes over.
  f.Self(half.tabHovered) = CValue(-1);
  if (gp) {
    const CValue controller = TkObj(f, "obj_input_controller");
    // Both halves are processed in the same step, so this test is what stops one shoulder press
    // from moving the tabs on both sides.
    if (!TkIs(f.Of(controller, tk_gamepad_screen_focus), half.left ? "left" : "right")) return;
    int cur = 0;
    // Scanning downwards leaves the lowest active index in cur. If no tab is active, cur stays 0.
    for (int k = n - 1; k >= 0; --k) {
      if (f.Self(half.tabActive)[k].Bool()) cur = k;
    }
    const int prev = cur;
    bool changed = false, free = true, blockNext = false;
    // An open inventory can hold the tabs in place: a held item or its open rc menu blocks both
    // halves, and a seat being dragged blocks the left one.
    if (InventoryOpen(f)) {
      if (InventoryNum(f, tk_holding_item) != -1 || f.Of(TkObj(f, "obj_inventory"), tk_rc_menu_active).Bool()) {
        free = false;
      }
      if (half.left && InventoryNum(f, tk_seat_dragging) != -1) free = false;
      // On the left half, a forward push from tab 1 would reach tab 2, the "extra_space" tab of
      // the trunk. The push is ignored while that space is unavailable; moving back with lb still
      // works.
      if (half.left && !f.Of(TkObj(f, "obj_inventory"), tk_extra_space_available).Bool() && cur == 1) blockNext = true;
    }
    if (free) {
      // The sound plays before the index is clamped, so a push against either end is still heard.
      // If both verbs arrive in one step they cancel out: cur returns to prev, though changed is
      // true.
      if (TkVerbPressed(f, "rb") && !blockNext) {
        TkSfx(f, CValue(kPressSound));
        ++cur;
        changed = true;
      }
      if (TkVerbPressed(f, "lb")) {
        TkSfx(f, CValue(kPressSound));
        --cur;
        changed = true;
      }
    }
    if (!changed) return;
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires. With
    // three tabs and cur at 2, a forward push gives 3 and is clamped back to 2.
    cur = std::clamp(cur, 0, std::max(0, n - 1));
    // The left half ignores a push past its ends; the right clicks the end tab again.
    if (half.left && cur == prev) return;
    Select(f, half, cur);
    return;
  }
  // The clickable band is 6 units high with both edges included: with the values from Create, 4 +
  // 5 = 9, so it covers y from 9 to 15.
  const double y1 = f.Self(tk_sub_menu_y).Real() + f.Self(tk_sub_button_y).Real();
  for (int k = 0; k < n; ++k) {
    if (!Enabled(f, half, k)) continue;
    const double x1 = TabX(f, half, k), x2 = x1 + f.Self(half.tabW)[k].Real();
    // The loop does not stop at a hit, so if two tabs overlap the later one is taken.
    if (x1 <= mx && mx <= x2 && y1 <= my && my <= y1 + 6) f.Self(half.tabHovered) = CValue(k);
  }
  const int hovered = f.Self(half.tabHovered).Int();
  // The active tab keeps its hover index for drawing but does not react further, so clicking it
  // neither plays the sound nor raises its click flag again.
  if (hovered == -1 || f.Self(half.tabActive)[hovered].Bool()) return;
  // Set on hover alone, before the click is tested, so it applies even when the button is not
  // pressed.
  f.Of(TkObj(f, "obj_input_controller"), tk_mouse_ii) = CValue(1);
  if (!f.Call(qxl_Script_scr_input_lclick_pressed).Bool()) return;
  TkSfx(f, CValue(kPressSound));
  Select(f, half, hovered);
}

// Portraits are laid out left to right from the strip. With Create's values the first starts at
// 243 + 8 = 251, and each next one is a portrait width plus 8 further on. Portraits and the Draw
// event both use this, so hit areas and pictures stay aligned.
double PortraitX(const CScriptFrame& f, int n) {
  return f.Self(tk_sub_menu_right_x).Real() + f.Self(tk_hh_buttons_start_x).Real() +
         n * (f.Self(tk_hh_button_w).Real() + f.Self(tk_hh_button_spc).Real());
}

// The mode is checked against -1 before it is used as an index, and the menu object must exist
// before its own mode is read. In that menu's "pickup" mode the portraits are neither drawn nor
// clickable.
bool PortraitsShown(const CScriptFrame& f) {
  const int mode = f.Self(tk_tcb_right_current_mode).Int();
  if (mode == -1 || !TkIs(f.Self(tk_tcb_right_mode)[mode], "hh")) return false;
  return TkExists(f, "obj_hh_menu") && !TkIs(f.Of(TkObj(f, "obj_hh_menu"), tk_mode), "pickup");
}

// The hitchhiker and slot arrays run in parallel, so one index n must describe the same portrait
// in both.
void OpenHitchhiker(const CScriptFrame& f, int n) {
  Game_CallByName(f, tkcall_scr_open_hh_menu, {f.Self(tk_hh_button_hh)[n].Get(), f.Self(tk_hh_button_slot)[n].Get()});
}

// The pointer test runs whichever device is in use; the shoulder verbs are an addition for the
// gamepad. Either way the result is a call to OpenHitchhiker rather than a click flag, so Alarm 1
// plays no part here.
void Portraits(const CScriptFrame& f, bool gp, double mx, double my) {
  if (!PortraitsShown(f)) return;
  const int count = f.Self(tk_hh_buttons).Int();
  const double y1 = f.Self(tk_sub_menu_y).Real() + f.Self(tk_hh_buttons_y).Real();
  for (int n = 0; n < count; ++n) {
    const double x1 = PortraitX(f, n);
    if (x1 <= mx && mx <= x1 + f.Self(tk_hh_button_w).Real() && y1 <= my && my <= y1 + f.Self(tk_hh_button_h).Real()) {
      f.Of(TkObj(f, "obj_input_controller"), tk_mouse_ii) = CValue(1);
      if (f.Call(qxl_Script_scr_input_lclick_pressed).Bool()) OpenHitchhiker(f, n);
    }
  }
  if (!gp) return;
  // The shoulder verbs are also used by the inventory's own states, so they are ignored while an
  // item is held, its rc menu is open or a seat is being dragged. InventoryOpen stands first
  // because the reads after it need the object to exist.
  if (InventoryOpen(f) &&
      (InventoryNum(f, tk_holding_item) != -1 || f.Of(TkObj(f, "obj_inventory"), tk_rc_menu_active).Bool() ||
       InventoryNum(f, tk_seat_dragging) != -1)) {
    return;
  }
  bool changed = false;
  if (TkVerbPressed(f, "rb")) {
    TkSfx(f, CValue(kPressSound));
    ++f.Self(tk_gp_hh_button_current);
    changed = true;
  }
  if (TkVerbPressed(f, "lb")) {
    TkSfx(f, CValue(kPressSound));
    --f.Self(tk_gp_hh_button_current);
    changed = true;
  }
  if (!changed) return;
  // The counter may step one past either end, so it is clamped and written back before use. With
  // three portraits and the counter at 2, rb gives 3, which becomes 2, and the last hitchhiker is
  // opened again.
  const int cur = std::clamp(f.Self(tk_gp_hh_button_current).Int(), 0, std::max(0, count - 1));
  f.Self(tk_gp_hh_button_current) = CValue(cur);
  OpenHitchhiker(f, cur);
}

void Sprite(const CScriptFrame& f, const CValue& sprite, const CValue& frame, double x, double y) {
  f.Call(tkfn_draw_sprite, {sprite, frame, CValue(x), CValue(y)});
}
// Draws frame 0 at normal size, unrotated and opaque; the colour multiplies the sprite's own
// pixels, so white art takes on exactly the mode colour.
void Tinted(const CScriptFrame& f, const CValue& sprite, double x, double y, const CValue& colour) {
  f.Call(tkfn_draw_sprite_ext,
         {sprite, CValue(0), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), colour, CValue(1)});
}

// The mode index m picks the row of labels, while the number of tabs comes from the instance's
// live count. The two must agree, or a label would be looked up beyond its row.
void DrawTabs(const CScriptFrame& f, const Half& half, int m) {
  const int n = f.Self(half.tabs).Int();
  if (!f.Self(half.menuActive).Bool() || n <= 0) return;
  f.Call(tkfn_draw_set_font, {CValue(kTabFont)});
  f.Call(tkfn_draw_set_halign, {CValue(kTkAlignLeft)});
  f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
  const double y = f.Self(tk_sub_menu_y).Real() + f.Self(tk_sub_button_y).Real();
  for (int k = 0; k < n; ++k) {
    if (!Enabled(f, half, k)) continue;
    const double x = TabX(f, half, k);
    CValue colour = f.Self(tk_sub_button_col_inactive);
    if (f.Self(half.tabActive)[k].Bool()) {
      colour = f.Self(tk_sub_button_col_active);
      // The underline sits 7 units below the top of the text, at y 16 with Create's values. It is
      // drawn before the hover colour is chosen, so an active tab under the mouse keeps its
      // underline in the active colour.
      f.Call(qxl_Script_scr_draw_line,
             {CValue(x), CValue(y + 7), CValue(x + f.Self(half.tabW)[k].Real()), CValue(y + 7), colour, CValue(1)});
    }
    // Comes after the active test so that hover wins. A hovered value of -1 matches no tab.
    if (f.Self(half.tabHovered).Real() == k) colour = f.Self(tk_sub_button_col_hover);
    f.Call(tkfn_draw_set_colour, {colour});
    f.Call(tkfn_draw_text, {CValue(x), CValue(y), f.Self(half.subName)[m][k].Get()});
  }
}

// The title font lives in the font table (the sprite font of capitals).
void TitleFont(const CScriptFrame& f) {
  // Without the font table the current font is left alone. That matters for measuring too, as
  // MeasureTitles would then use whatever font was set before.
  if (TkExists(f, "obj_font_list"))
    f.Call(tkfn_draw_set_font, {f.Of(TkObj(f, "obj_font_list"), tk_fnt_tcb_title).Get()});
}

// Draws the title and a three-piece underline: frame 0 as the starting cap, frame 1 stretched
// between, frame 2 as the ending cap. The positions were worked out by MeasureTitles, so a title
// changed later needs measuring again.
void DrawTitle(const CScriptFrame& f, const Half& half, int m) {
  TitleFont(f);
  f.Call(tkfn_draw_set_colour, {f.Self(tk_tcb_title_col).Get()});
  f.Call(tkfn_draw_set_valign, {CValue(kTkAlignTop)});
  f.Call(tkfn_draw_set_halign, {CValue(half.left ? kTkAlignLeft : kTkAlignRight)});
  const CValue& titleX = half.left ? f.Self(tk_tcb_left_title_x).Get() : f.Self(tk_tcb_right_title_x).Get();
  const CValue& titleY = half.left ? f.Self(tk_tcb_left_title_y).Get() : f.Self(tk_tcb_right_title_y).Get();
  f.Call(tkfn_draw_text, {titleX, titleY, f.Self(half.title)[m].Get()});
  const CValue line = half.left ? f.Self(tk_tcb_left_line_sprite).Get() : f.Self(tk_tcb_right_line_sprite).Get();
  const double lx = half.left ? f.Self(tk_tcb_left_line_x).Real() : f.Self(tk_tcb_right_line_x).Real();
  const double ly = half.left ? f.Self(tk_tcb_left_line_y).Real() : f.Self(tk_tcb_right_line_y).Real();
  // The right title is aligned to its right edge, so its underline starts one title width back
  // from the anchor: with the anchor at 452 and a width of 60, at 392.
  const double startX = half.left ? lx : lx - f.Self(tk_tcb_right_title_w)[m].Real();
  const CVariableBinding& centreX = half.left ? tk_tcb_left_line_center_x : tk_tcb_right_line_center_x;
  const CVariableBinding& centreW = half.left ? tk_tcb_left_line_center_w : tk_tcb_right_line_center_w;
  const CVariableBinding& endX = half.left ? tk_tcb_left_line_end_x : tk_tcb_right_line_end_x;
  Sprite(f, line, CValue(0), startX, ly);
  f.Call(tkfn_draw_sprite_stretched,
         {line, CValue(1), f.Self(centreX)[m].Get(), CValue(ly), f.Self(centreW)[m].Get(), CValue(2)});
  Sprite(f, line, CValue(2), f.Self(endX)[m].Real(), ly);
}

// Draws a row of count icons, with a second sprite over those that are claimed. When always is
// true the short-circuit means claimed is never indexed, which lets the junkyard pass an empty
// value.
void Icons(const CScriptFrame& f, int count, const CValue& claimed, bool always) {
  const double by = f.Self(tk_sub_menu_y).Real() + f.Self(tk_explore_bag_y).Real();
  for (int b = 0; b < count; ++b) {
    const double bx = f.Self(tk_sub_menu_right_x).Real() + f.Self(tk_explore_bag_x_start).Real() +
                      b * (f.Self(tk_explore_bag_sprite_w).Real() + f.Self(tk_explore_bag_spc).Real());
    Sprite(f, f.Self(tk_explore_bag_sprite), CValue(0), bx, by);
    if (always || claimed[b].Bool()) Sprite(f, CValue(kClaimed), CValue(0), bx, by);
  }
}

// Titles measured once per mode; the underline spans the title.
void MeasureTitles(const CScriptFrame& f) {
  // The font has to be set before string_width, which measures with the current font. If drawing
  // used another font, the underline would no longer match the title.
  TitleFont(f);
  const double l = f.Self(tk_tcb_left_line_x).Real(), ls = f.Self(tk_tcb_left_line_sprite_w).Real();
  for (int m = 0; m < f.Self(tk_tcb_left_modes).Int(); ++m) {
    const double w = f.Call(tkfn_string_width, {f.Self(tk_tcb_left_title)[m].Get()}).Real();
    f.Self(tk_tcb_left_title_w)[m] = CValue(w);
    // The caps and the stretched middle add up to the title width. With l = 26, a cap of 3 and a
    // title of 60, the middle starts at 29 and is 54 wide, and the end cap starts at 83 and
    // finishes at 86, which is 26 + 60.
    f.Self(tk_tcb_left_line_end_x)[m] = CValue(l + w - ls);
    f.Self(tk_tcb_left_line_center_x)[m] = CValue(l + ls);
    f.Self(tk_tcb_left_line_center_w)[m] = CValue(w - 2 * ls);
  }
  const double r = f.Self(tk_tcb_right_line_x).Real(), rs = f.Self(tk_tcb_right_line_sprite_w).Real();
  for (int m = 0; m < f.Self(tk_tcb_right_modes).Int(); ++m) {
    const double w = f.Call(tkfn_string_width, {f.Self(tk_tcb_right_title)[m].Get()}).Real();
    f.Self(tk_tcb_right_title_w)[m] = CValue(w);
    // The same sum counted back from the right anchor. With r = 452, a cap of 3 and a title of 60,
    // the start cap is at 392, the middle runs from 395 for 54 units, and the end cap starts at
    // 449.
    f.Self(tk_tcb_right_line_end_x)[m] = CValue(r - rs);
    f.Self(tk_tcb_right_line_center_x)[m] = CValue(r + rs - w);
    f.Self(tk_tcb_right_line_center_w)[m] = CValue(w - 2 * rs);
  }
}

}  // namespace top_bar

// Builds everything in dependency order: backgrounds, then the buttons placed from them, then the
// mode tables, then the title measurements that need both the tables and the line sprites. Moving
// a block upwards can make it read a variable that has not been set yet.
QXL_EVENT(obj_top_close_buttons, Create, 0) {
  using namespace top_bar;
  Game_SetDepth(f, -91);
  const double depth = -91;
  f.Self(tk_tcb_left_sprite) = CValue(kMouseLook);
  f.Self(tk_tcb_right_sprite) = CValue(kMouseLook);
  f.Self(tk_tcb_left_w) = f.Call(tkfn_sprite_get_width, {CValue(kMouseLook)});
  f.Self(tk_tcb_left_h) = f.Call(tkfn_sprite_get_height, {CValue(kMouseLook)});
  f.Self(tk_tcb_right_w) = f.Self(tk_tcb_left_w);
  f.Self(tk_tcb_right_h) = f.Self(tk_tcb_left_h);
  f.Self(tk_tcb_bg_left) = CValue(kBgLeft);
  f.Self(tk_tcb_bg_right) = CValue(kBgRight);
  f.Self(tk_tcb_bg_left_x) = CValue(0);
  f.Self(tk_tcb_bg_left_y) = CValue(0);
  f.Self(tk_tcb_bg_right_w) = f.Call(tkfn_sprite_get_width, {CValue(kBgRight)});
  // Places the background so that its right edge falls at x 480, whatever the sprite's width.
  f.Self(tk_tcb_bg_right_x) = CValue(480 - f.Self(tk_tcb_bg_right_w).Real());
  f.Self(tk_tcb_bg_right_y) = CValue(0);
  f.Self(tk_tcb_left_x) = CValue(f.Self(tk_tcb_bg_left_x).Real() + 3);
  f.Self(tk_tcb_left_y) = CValue(f.Self(tk_tcb_bg_left_y).Real() + 1);
  f.Self(tk_tcb_right_x) = CValue(f.Self(tk_tcb_bg_right_x).Real() + 122);
  f.Self(tk_tcb_right_y) = CValue(f.Self(tk_tcb_bg_right_y).Real() + 1);
  // Each button gets depth -92, one less than the bar, and a lower depth is drawn nearer the front
  // in GameMaker. The buttons start inactive, and since Draw End requires an active button,
  // neither half appears yet.
  for (const bool left : {true, false}) {
    const CValue button = f.Call(qxl_Script_scr_create_button,
                                 {left ? f.Self(tk_tcb_left_x).Get() : f.Self(tk_tcb_right_x).Get(),
                                  left ? f.Self(tk_tcb_left_y).Get() : f.Self(tk_tcb_right_y).Get(), CValue(depth - 1),
                                  CValue(kMouseLook), left ? f.Self(tk_tcb_left_w).Get() : f.Self(tk_tcb_right_w).Get(),
                                  left ? f.Self(tk_tcb_left_h).Get() : f.Self(tk_tcb_right_h).Get()});
    // A persistent instance survives a room change, so the stored button handles do not go stale
    // when the room switches.
    TkSet(f, button, "persistent", CValue(true));
    f.Of(button, tk_active) = CValue(false);
    f.Self(left ? tk_tcb_left_button : tk_tcb_right_button) = button;
  }
  f.Self(tk_gp_buttons) = CValue(false);
  f.Self(tk_tcb_left_exit) = CValue(false);
  f.Self(tk_tcb_exit_hover_sprite) = CValue(kExitHover);
  f.Self(tk_tcb_exit_ii) = CValue(0);
  // The exit animation advances 0.15 of a frame per step, so one frame lasts between six and seven
  // steps.
  f.Self(tk_tcb_exit_is) = CValue(0.15);
  f.Self(tk_tcb_exit_iis) = f.Call(tkfn_sprite_get_number, {CValue(kExitHover)});
  f.Self(tk_tt_close_title) = f.Call(qxl_Script_scr_menu_text_get, {CValue("top_close_button_title")});
  f.Self(tk_tt_close_desc) = f.Call(qxl_Script_scr_menu_text_get, {CValue("top_close_button_desc")});
  f.Self(tk_tcb_left_title_x) = CValue(26);
  f.Self(tk_tcb_left_title_y) = CValue(2);
  f.Self(tk_tcb_left_line_x) = CValue(26);
  f.Self(tk_tcb_left_line_y) = CValue(17);
  f.Self(tk_tcb_right_title_x) = CValue(452);
  f.Self(tk_tcb_right_title_y) = CValue(2);
  f.Self(tk_tcb_right_line_x) = CValue(452);
  f.Self(tk_tcb_right_line_y) = CValue(17);
  f.Self(tk_tcb_left_line_sprite) = CValue(kLineLeft);
  f.Self(tk_tcb_right_line_sprite) = CValue(kLineRight);
  f.Self(tk_tcb_left_line_sprite_w) = f.Call(tkfn_sprite_get_width, {CValue(kLineLeft)});
  f.Self(tk_tcb_right_line_sprite_w) = f.Call(tkfn_sprite_get_width, {CValue(kLineRight)});
  f.Self(tk_tcb_title_col) = CValue(0xBCF0ED);
  f.Self(tk_tcb_left_modes) = CValue(int(LeftModes().size()));
  f.Self(tk_tcb_right_modes) = CValue(int(RightModes().size()));
  // These arrays must exist before FillModes and MeasureTitles write into them by index.
  for (const CVariableBinding* v :
       {&tk_tcb_left_title, &tk_tcb_left_mode_col, &tk_tcb_left_mode_sub_col, &tk_tcb_left_mode_sub_buttons,
        &tk_tcb_left_title_w, &tk_tcb_left_line_end_x, &tk_tcb_left_line_center_x, &tk_tcb_left_line_center_w,
        &tk_tcb_right_title, &tk_tcb_right_mode_col, &tk_tcb_right_mode_sub_col, &tk_tcb_right_mode_sub_buttons,
        &tk_tcb_right_title_w, &tk_tcb_right_line_end_x, &tk_tcb_right_line_center_x, &tk_tcb_right_line_center_w}) {
    f.Self(*v) = f.Call(tkfn_array_create, {CValue(0)});
  }
  FillModes(f, kLeft, LeftModes());
  FillModes(f, kRight, RightModes());
  // Runs last of the three, as it reads the titles, the mode counts, the line anchors and the cap
  // widths set above.
  MeasureTitles(f);
  // -1 stands for no open mode. Code that indexes by mode tests for it first.
  f.Self(tk_tcb_left_current_mode) = CValue(-1);
  f.Self(tk_tcb_right_current_mode) = CValue(-1);
  f.Self(tk_sub_menu_sprite) = CValue(kStrip);
  f.Self(tk_sub_menu_left_active) = CValue(true);
  f.Self(tk_sub_menu_right_active) = CValue(true);
  f.Self(tk_sub_menu_y) = CValue(4);
  f.Self(tk_sub_menu_left_x) = CValue(-1);
  f.Self(tk_sub_menu_right_x) = CValue(243);
  f.Self(tk_sub_button_spc) = CValue(3);
  f.Self(tk_sub_button_y) = CValue(5);
  f.Self(tk_sub_button_col_active) = CValue(0xCCEFF0);
  f.Self(tk_sub_button_col_inactive) = CValue(0x697361);
  f.Self(tk_sub_button_col_hover) = CValue(0x8DEFEE);
  f.Self(tk_tcb_left_sub_button_start_x) = CValue(133);
  f.Self(tk_tcb_right_sub_button_start_x) = CValue(2);
  f.Self(tk_quest_extra_sub_x) = CValue(20);
  f.Self(tk_quest_extra_spacing_x) = CValue(20);
  f.Self(tk_tcb_left_sub_buttons) = CValue(0);
  f.Self(tk_tcb_right_sub_buttons) = CValue(0);
  // The tab and portrait arrays start empty, in step with their counts of 0. Whoever raises a
  // count has to fill the matching arrays for that many entries.
  for (const CVariableBinding* v :
       {&tk_left_sub_button_x, &tk_left_sub_button_w, &tk_left_sub_button_active, &tk_left_sub_button_clicked,
        &tk_left_sub_button_enabled, &tk_right_sub_button_x, &tk_right_sub_button_w, &tk_right_sub_button_active,
        &tk_right_sub_button_clicked, &tk_hh_button_hh, &tk_hh_button_slot, &tk_hh_button_sprite}) {
    f.Self(*v) = f.Call(tkfn_array_create, {CValue(0)});
  }
  f.Self(tk_left_sub_button_hovered) = CValue(-1);
  f.Self(tk_right_sub_button_hovered) = CValue(-1);
  f.Self(tk_hh_button_base_sprite) = CValue(kHhBase);
  f.Self(tk_hh_button_w) = f.Call(tkfn_sprite_get_width, {CValue(kHhBase)});
  f.Self(tk_hh_button_h) = f.Call(tkfn_sprite_get_height, {CValue(kHhBase)});
  f.Self(tk_hh_button_spc) = CValue(8);
  f.Self(tk_hh_buttons_start_x) = CValue(f.Self(tk_tcb_right_sub_button_start_x).Real() + 6);
  f.Self(tk_hh_buttons_y) = CValue(f.Self(tk_sub_button_y).Real() - 5);
  f.Self(tk_hh_buttons) = CValue(0);
  f.Self(tk_gp_hh_button_current) = CValue(0);
  f.Self(tk_explore_bag_sprite) = CValue(kBag);
  f.Self(tk_explore_bag_sprite_w) = f.Call(tkfn_sprite_get_width, {CValue(kBag)});
  f.Self(tk_explore_bag_sprite_h) = f.Call(tkfn_sprite_get_height, {CValue(kBag)});
  f.Self(tk_explore_bag_x_start) = CValue(f.Self(tk_tcb_right_sub_button_start_x).Real() + 6);
  f.Self(tk_explore_bag_spc) = CValue(4);
  // Raises the row by half the icon's height. For a height of 10 this gives 5 - 5 + 1 = 1, and
  // Icons then adds the strip's y of 4 to draw at 5.
  f.Self(tk_explore_bag_y) =
      CValue(f.Self(tk_sub_button_y).Real() -
             f.Call(tkfn_round, {CValue(f.Self(tk_explore_bag_sprite_h).Real() * 0.5)}).Real() + 1);
  f.Self(tk_explore_bags) = CValue(0);
  f.Self(tk_salvaged_cars) = CValue(0);
  f.Self(tk_gp_lb_left_x) = CValue(118);
  f.Self(tk_gp_rb_left_x) = CValue(230);
  f.Self(tk_gp_lb_left_y) = CValue(6);
  f.Self(tk_gp_lb_right_x) = CValue(228);
  f.Self(tk_gp_rb_right_x) = CValue(348);
  f.Self(tk_gp_lb_right_y) = CValue(6);
}

// Drops clicks that nobody consumed, on both halves whichever of them set the alarm. The active
// flags are left alone, so the chosen tab stays chosen.
QXL_EVENT(obj_top_close_buttons, Alarm, 1) {
  for (int k = 0; k < f.Self(tk_tcb_left_sub_buttons).Int(); ++k) f.Self(tk_left_sub_button_clicked)[k] = CValue(false);
  for (int k = 0; k < f.Self(tk_tcb_right_sub_buttons).Int(); ++k) {
    f.Self(tk_right_sub_button_clicked)[k] = CValue(false);
  }
}

QXL_EVENT(obj_top_close_buttons, Step, 0) {
  using namespace top_bar;
  const double mx = TkMX(), my = TkMY();
  const bool gp = TkUsingGamepad(f);
  const CValue left = f.Self(tk_tcb_left_button), right = f.Self(tk_tcb_right_button);
  // The button sprites are swapped only when the input device changes. Create starts with the
  // mouse look and a false flag, so the first step with a gamepad triggers the swap.
  if (gp != f.Self(tk_gp_buttons).Bool()) {
    f.Self(tk_gp_buttons) = CValue(gp);
    TkSet(f, left, "sprite_index", CValue(gp ? kGamepadLook : kMouseLook));
    TkSet(f, right, "sprite_index", CValue(gp ? kGamepadLook : kMouseLook));
  }
  // When only the left half is open, its close button is switched on again each step, so turning
  // it off elsewhere has no lasting effect while that mode is set.
  if (f.Self(tk_tcb_right_current_mode).Real() == -1 && f.Self(tk_tcb_left_current_mode).Real() != -1) {
    f.Of(left, tk_active) = CValue(true);
  }
  if (f.Self(tk_sub_menu_left_active).Bool()) {
    if (f.Of(left, tk_hovered).Bool()) {
      f.Call(qxl_Script_scr_tooltip_show,
             {CValue(0), CValue(0), f.Self(tk_tt_close_title).Get(), f.Self(tk_tt_close_desc).Get()});
    }
    if (f.Self(tk_tcb_left_sub_buttons).Real() > 0) Tabs(f, kLeft, gp, mx, my);
    if (f.Self(tk_tcb_left_exit).Bool()) {
      if (f.Of(left, tk_hovered).Bool()) {
        // The counter wraps to 0 on reaching the frame count. With 4 frames, 26 steps give 3.9 and
        // the 27th gives 4.05, which restarts it. Leaving the button also resets it, so each hover
        // begins at the first frame.
        f.Self(tk_tcb_exit_ii) += CValue(f.Self(tk_tcb_exit_is));
        if (f.Self(tk_tcb_exit_ii).Real() >= f.Self(tk_tcb_exit_iis).Real()) f.Self(tk_tcb_exit_ii) = CValue(0);
      } else {
        f.Self(tk_tcb_exit_ii) = CValue(0);
      }
    }
  }
  if (f.Self(tk_sub_menu_right_active).Bool()) {
    if (f.Of(right, tk_hovered).Bool()) {
      f.Call(qxl_Script_scr_tooltip_show,
             {CValue(0), CValue(0), f.Self(tk_tt_close_title).Get(), f.Self(tk_tt_close_desc).Get()});
    }
    if (f.Self(tk_tcb_right_sub_buttons).Real() > 0) Tabs(f, kRight, gp, mx, my);
    // Called without a mode test because Portraits checks for itself whether the hitchhiker mode
    // is showing.
    Portraits(f, gp, mx, my);
  }
}

// Draws in layers, later calls covering earlier ones. The begin and end calls enclose all of it,
// so an early return between them would leave the GUI drawing state open.
QXL_EVENT(obj_top_close_buttons, Draw, 73) {
  using namespace top_bar;
  f.Call(qxl_Script_scr_draw_gui_begin);
  const CValue left = f.Self(tk_tcb_left_button), right = f.Self(tk_tcb_right_button);
  const int lm = f.Self(tk_tcb_left_current_mode).Int();
  if (lm != -1 && f.Of(left, tk_active).Bool()) {
    Tinted(f, f.Self(tk_sub_menu_sprite), f.Self(tk_sub_menu_left_x).Real(), f.Self(tk_sub_menu_y).Real(),
           f.Self(tk_tcb_left_mode_sub_col)[lm]);
    Tinted(f, f.Self(tk_tcb_bg_left), f.Self(tk_tcb_bg_left_x).Real(), f.Self(tk_tcb_bg_left_y).Real(),
           f.Self(tk_tcb_left_mode_col)[lm]);
    DrawTabs(f, kLeft, lm);
    DrawTitle(f, kLeft, lm);
    // In exit mode the hovered button is replaced by the animated sprite at the button's own
    // position, using the frame that Step advanced; otherwise the normal button is drawn.
    if (f.Self(tk_tcb_left_exit).Bool() && f.Of(left, tk_hovered).Bool()) {
      Sprite(f, f.Self(tk_tcb_exit_hover_sprite), f.Self(tk_tcb_exit_ii), TkGet(f, left, "x").Real(),
             TkGet(f, left, "y").Real());
    } else {
      f.Call(qxl_Script_scr_draw_button, {left});
    }
  }
  const int rm = f.Self(tk_tcb_right_current_mode).Int();
  if (rm != -1 && f.Of(right, tk_active).Bool()) {
    const CValue key = f.Self(tk_tcb_right_mode)[rm];
    // The map mode leaves out the strip, but its background, title and button are still drawn.
    if (!TkIs(key, "map")) {
      Tinted(f, f.Self(tk_sub_menu_sprite), f.Self(tk_sub_menu_right_x).Real(), f.Self(tk_sub_menu_y).Real(),
             f.Self(tk_tcb_right_mode_sub_col)[rm]);
    }
    DrawTabs(f, kRight, rm);
    if (PortraitsShown(f)) {
      const double y1 = f.Self(tk_sub_menu_y).Real() + f.Self(tk_hh_buttons_y).Real();
      for (int n = 0; n < f.Self(tk_hh_buttons).Int(); ++n) {
        Sprite(f, f.Self(tk_hh_button_sprite)[n], CValue(0), PortraitX(f, n), y1);
      }
    }
    if (TkIs(key, "explore") && TkExists(f, "obj_explore_menu")) {
      const CValue menu = TkObj(f, "obj_explore_menu");
      // The count is copied from the menu on every draw, so the row follows newly collected bags
      // without any notification.
      f.Self(tk_explore_bags) = f.Of(menu, tk_bags_collected);
      Icons(f, f.Self(tk_explore_bags).Int(), f.Of(menu, tk_bag_claimed), false);
    }
    if (TkIs(key, "junkyard") && TkExists(f, "obj_junkyard")) {
      f.Self(tk_salvaged_cars) = f.Of(TkObj(f, "obj_junkyard"), tk_salvaged_cars);
      Icons(f, f.Self(tk_salvaged_cars).Int(), CValue(), true);
    }
    // Unlike on the left, the background comes after the tabs, portraits and icons, so it covers
    // them wherever they overlap. The title and button follow so that they stay on top.
    Tinted(f, f.Self(tk_tcb_bg_right), f.Self(tk_tcb_bg_right_x).Real(), f.Self(tk_tcb_bg_right_y).Real(),
           f.Self(tk_tcb_right_mode_col)[rm]);
    DrawTitle(f, kRight, rm);
    f.Call(qxl_Script_scr_draw_button, {right});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}
