// Drawing one item at its place: turned and shaken as its held entry says,
// the frame of its used charges (the letter animates instead and reminds the
// player in a shop), glovebox items dimmed while nothing can use them, the
// threat pattern when hovered (always in the glovebox) and the quest mark.
// Invariants: an item of -1 or without a sprite draws nothing; a charge frame never passes the
// sprite's last frame; the cell size of the turning rule is 16 pixels.
#include <algorithm>

#include "game/inventory/ScreenNames.h"

namespace draw_item {

using namespace inventory_screen;

// Used charges as a frame, capped at the sprite's last frame.
double ChargeFrame(const CScriptFrame& f, const CValue& sprite, double charges, double left) {
  const double last = f.Call(fn_sprite_get_number, {sprite}).Real() - 1;
  return std::min(charges - left, last);
}

double Shake(const CScriptFrame& f, double amplitude) {
  return f.Call(fn_random_range, {CValue(-amplitude), CValue(amplitude)}).Real();
}

void DrawTurned(const CScriptFrame& f, const CValue& sprite, double frame, double x, double y, int32_t w,
                bool rotated) {
  const double r = rotated ? 1 : 0;
  f.Call(fn_draw_sprite_ext, {sprite, CValue(frame), CValue(x), CValue(y + 16 * w * r), CValue(1), CValue(1),
                              CValue(90 * r), CValue(kWhite), CValue(1)});
}

}  // namespace draw_item

QXL_SCRIPT(scr_draw_item) {
  using namespace draw_item;
  double x = f.Arg(0).Real(), y = f.Arg(1).Real();
  const CValue item = f.Arg(2);
  if (!grid_kit::IsNumber(item) || item.Real() < 0) return;
  const std::string context = Game_TextOf(f.Arg(3));
  const int32_t index = f.Arg(4).Int();
  const CValue owner = grid_kit::Resolve(f, f.Arg(5));
  const CValue inv = grid_kit::InventoryObject(f);
  const CValue list = grid_kit::ItemList(f);
  const int32_t id = item.Int();
  const CValue sprite = f.Of(list, var_item_sprite)[id].Get();
  // A table row naming no sprite prints the engine's line and draws nothing,
  // instead of stopping the frame.
  if (!f.Call(isf_sprite_exists, {sprite}).Bool()) {
    f.Call(fn_show_debug_message,
           {CValue(("Unable to render sprite " + Game_TextOf(f.Call(fn_string, {sprite}))).c_str())});
    return;
  }
  const int32_t w = f.Call(qxl_Script_scr_item_get_w, {item}).Int();
  const int32_t h = f.Call(qxl_Script_scr_item_get_h, {item}).Int();
  const double charges = f.Of(list, var_item_charges)[id].Real();
  bool rotated = false, dimmed = false;
  double frame = 0;
  // The envelope belongs to the inventory: the glovebox is also drawn by the
  // dashboard, which has none, so only the other contexts ask for it.
  const auto letter = [&] { return sprite == f.Self(var_ia_envelope_sprite).Get(); };
  if (context == "trunk") {
    rotated = f.Of(inv, var_item_rotated)[index].Bool();
    frame = ChargeFrame(f, sprite, charges, f.Of(inv, var_item_charges)[index].Real());
    x += Shake(f, f.Of(inv, var_item_shake_x)[index].Real());
    y += Shake(f, f.Of(inv, var_item_shake_y)[index].Real());
    if (letter()) frame = f.Self(var_ia_envelope_ii).Real();
    DrawTurned(f, sprite, frame, x, y, w, rotated);
  } else if (context == "glovebox") {
    frame = ChargeFrame(f, sprite, charges, f.Of(inv, var_gb_item_charges)[index].Real());
    f.Call(fn_draw_sprite, {sprite, CValue(frame), CValue(x), CValue(y)});
    if (!grid_kit::IsText(f.Of(list, var_item_type)[id].Get(), "consumable") && !f.Of(inv, var_active).Bool() &&
        !Game_InstanceExists(f, "obj_road_event")) {
      dimmed = true;
      f.Call(fn_draw_sprite_ext,
             {sprite, CValue(frame), CValue(x), CValue(y), CValue(1), CValue(1), CValue(0), CValue(0), CValue(0.6)});
    }
  } else {
    if (context == "shop") {
      x += Shake(f, Var(owner, var_item_shake_x)[index].Real());
      y += Shake(f, Var(owner, var_item_shake_y)[index].Real());
      rotated = Var(owner, var_item_rotated)[index].Bool();
    }
    if (letter()) {
      frame = f.Self(var_ia_envelope_ii).Real();
      if (Var(owner, var_item_in_trunk)[index].Bool()) {
        f.Call(fn_draw_sprite, {CValue(kLetterReminderSprite), CValue(0), CValue(x + 16), CValue(y + 18)});
        f.Call(fn_draw_set_halign, {CValue(1)});
        f.Call(fn_draw_set_valign, {CValue(0)});
        f.Call(fn_draw_set_font, {CValue(kLabelFont)});
        f.Call(qxl_Script_scr_draw_text_outline,
               {CValue(x + 8), CValue(y + 29), CValue("Don't forget your letter!"), CValue(10280703), CValue(2042931)});
      }
    }
    DrawTurned(f, sprite, frame, x, y, w, rotated);
  }
  if (charges != 1) {
    f.Call(fn_draw_set_font, {CValue(kLabelFont)});
    f.Call(fn_draw_set_valign, {CValue(0)});
    f.Call(fn_draw_set_halign, {CValue(0)});
  }
  if (context == "glovebox" || Var(owner, var_hovering_item).Get() == CValue(index)) {
    const CValue pattern = f.Call(qxl_Script_scr_item_get_pattern, {item});
    if (!grid_kit::IsText(pattern, "none") && !dimmed) {
      Game_CallByName(f, iscall_scr_draw_threat_pattern, {CValue(x + 8), CValue(y + 12), pattern, CValue(), CValue()});
    }
  }
  CValue quest(-1);
  if (context == "trunk") quest = f.Of(inv, var_item_quest)[index].Get();
  if (context == "glovebox") quest = f.Of(inv, var_gb_item_quest)[index].Get();
  if (quest != -1.0) {
    f.Call(fn_draw_set_font, {CValue(kLabelFont)});
    const double qx = x + 16 * (rotated ? h : w);
    // Without the quest service's answer the mark is white, not an error.
    CValue colour = Game_CallByName(f, iscall_scr_quest_get_color, {quest});
    if (!grid_kit::IsNumber(colour)) colour = CValue(kWhite);
    f.Call(fn_draw_set_halign, {CValue(2)});
    f.Call(fn_draw_set_valign, {CValue(0)});
    f.Call(qxl_Script_scr_draw_text_outline, {CValue(qx), CValue(y), CValue("Q"), colour, Global(var_MENU_COL).Get()});
  }
}

GRID_BIND_SCRIPT(scr_draw_item)
