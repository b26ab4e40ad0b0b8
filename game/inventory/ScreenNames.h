// What the inventory screen's files share: the scripts they define (open,
// close, sounds, drawing), the names they bind under prefixes of their own
// (isv_ fields, iscall_ scripts of other parts called by their global names)
// and the assets they draw by role.
// Invariant: every screen file takes its extra bindings from here, so no
// binding meets one of another part in a unity batch.
#pragma once

#include <vector>

#include "game/frame/FrameScripts.h"
#include "game/inventory/GridKit.h"

QXL_DECLARE_SCRIPT(scr_inventory_open);
QXL_DECLARE_SCRIPT(scr_inventory_close);
QXL_DECLARE_SCRIPT(scr_inventory_close_action);
QXL_DECLARE_SCRIPT(scr_inventory_sound_pickup);
QXL_DECLARE_SCRIPT(scr_inventory_sound_pickdown);
QXL_DECLARE_SCRIPT(scr_inventory_sound_car_seat_down);
QXL_DECLARE_SCRIPT(scr_inventory_sound_car_seat_up);
QXL_DECLARE_SCRIPT(scr_inventory_outside_space_items_sort);
QXL_DECLARE_SCRIPT(scr_draw_item);
QXL_DECLARE_SCRIPT(scr_draw_inventory);
QXL_DECLARE_SCRIPT(scr_draw_inventory_extra_space);
QXL_DECLARE_SCRIPT(scr_draw_items);
QXL_DECLARE_SCRIPT(scr_draw_items_only_patterns);

#define SCREEN_VAR(name) \
  inline CVariableBinding isv_##name { #name }
#define SCREEN_FN(name) \
  inline CFunctionBinding isf_##name { #name }
#define SCREEN_CALL(name) \
  inline CVariableBinding iscall_##name { #name }

SCREEN_FN(sprite_exists);

SCREEN_VAR(tooltip_item);
SCREEN_VAR(dest_mode);
SCREEN_VAR(counter);
SCREEN_VAR(IGNORE_CAMERA_SPLIT);
SCREEN_VAR(sprite);
SCREEN_VAR(destroy);
SCREEN_VAR(shoplifting);
SCREEN_VAR(slot_hover_col);
SCREEN_VAR(slot_hover_alpha);
SCREEN_VAR(portrait_holding);
SCREEN_VAR(outside_space_w);
SCREEN_VAR(outside_space_h);
SCREEN_VAR(outside_space_x);
SCREEN_VAR(outside_space_y);
SCREEN_VAR(outside_space_items);
SCREEN_VAR(outside_space_item);
SCREEN_VAR(os_pos_seq_x);
SCREEN_VAR(os_pos_seq_y);

SCREEN_CALL(scr_journal_close);
SCREEN_CALL(scr_calendar_close);
SCREEN_CALL(scr_music_menu_close);
SCREEN_CALL(scr_top_close_button_left_activate);
SCREEN_CALL(scr_top_close_button_left_deactivate);
SCREEN_CALL(scr_top_close_button_right_deactivate);
SCREEN_CALL(scr_sound_pc_change_mode);
SCREEN_CALL(scr_sound_ambience_change_back_to_outside);
SCREEN_CALL(scr_tooltip_hide);
SCREEN_CALL(scr_camera_zoom_out);
SCREEN_CALL(scr_introspection_deck_update);
SCREEN_CALL(scr_skill_tree_add);
SCREEN_CALL(scr_garage_close);
SCREEN_CALL(scr_create_prompt);
SCREEN_CALL(scr_create_prompt_empty);
SCREEN_CALL(scr_sleep_in_car);
SCREEN_CALL(scr_get_random_asset_from_tag);
SCREEN_CALL(scr_draw_threat_pattern);
SCREEN_CALL(scr_draw_glovebox_items);
SCREEN_CALL(scr_quest_get_color);
SCREEN_CALL(scr_hh_get_portrait);
SCREEN_CALL(scr_hh_get_dev_name);

namespace inventory_screen {

// Assets the screen names by index: the letter reminder, the shop overlays
// and the font of the small labels.
constexpr int32_t kLetterReminderSprite = 2496;
constexpr int32_t kNoSaleOverlaySprite = 4470;
constexpr int32_t kSellOverlaySprite = 4471;
constexpr int32_t kLabelFont = 7;

constexpr int32_t kWhite = 16777215;
constexpr int32_t kSilver = 12632256;
constexpr int32_t kTakenOverlay = 2448895;

inline CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {name}); }

// A field of an object's first instance, or undefined when none is alive
// (the screens these scripts look at may not exist at all).
inline CValue FieldOf(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  if (!Game_InstanceExists(f, object)) return CValue();
  return f.Of(Game_ObjectIndex(f, object), field).Get();
}

// The live instances of an object, as ids, taken before any is destroyed.
inline std::vector<CValue> InstancesOf(const CScriptFrame& f, const char* object) {
  std::vector<CValue> out;
  const CValue index = Game_ObjectIndex(f, object);
  if (index.Real() < 0) return out;
  const int32_t n = f.Call(fn_instance_number, {index}).Int();
  for (int32_t i = 0; i < n; ++i) out.push_back(f.Call(fn_instance_find, {index, CValue(i)}));
  return out;
}

// A filled rectangle in a colour and alpha; the alpha goes back to 1.
inline void Fill(const CScriptFrame& f, double x1, double y1, double x2, double y2, int32_t colour, double alpha) {
  f.Call(fn_draw_set_colour, {CValue(colour)});
  f.Call(fn_draw_set_alpha, {CValue(alpha)});
  f.Call(fn_draw_rectangle, {CValue(x1), CValue(y1), CValue(x2), CValue(y2), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
}

}  // namespace inventory_screen
