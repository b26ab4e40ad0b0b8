// The names the hitchhiker table and the talk scripts bind at load, declared
// once here. Their C++ names carry this folder's prefixes (tlv_ variables,
// tlf_ built-ins, tlc_ scripts of other parts called by their global name,
// tlb_ this folder's own scripts bound to theirs), so no other file of the
// game defines the same binding twice in one batch.
// Invariant: every hitchhiker-table and talk file takes its bindings here.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

// Turns script names into C++ objects, so that hitchhiker and talk code can reach a script
// variable, an engine function or a script elsewhere without repeating its string. Each list entry
// expands to one inline binding built from the spelled name. One more macro works the other way:
// it stores a script's own method value in the global of the same name, which is where a caller
// using a tlc_ binding looks. The helpers in talk_kit then read values fetched this way, whose
// kind is not certain, and fall back instead of converting blindly.
#define TLK_VAR(name) \
  inline CVariableBinding tlv_##name { #name }
// TLK_BUILTIN(ceil) gives tlf_ceil, bound to the text "ceil". The prefix also keeps such an entry
// apart from the C library function of the same name. The type is CFunctionBinding, so these
// entries are for calling and not for reading or writing as variables.
#define TLK_BUILTIN(name) \
  inline CFunctionBinding tlf_##name { #name }
// This is the same binding type as TLK_VAR, because a script of another part is reached through a
// global variable that holds its method. Only the prefix differs, so one global name can have both
// a tlc_ and a tlb_ binding without a clash.
#define TLK_CALL(name) \
  inline CVariableBinding tlc_##name { #name }
// Binds a script of these folders to its global name.
#define TLK_BIND_SCRIPT(name)                \
  inline CVariableBinding tlb_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(tlb_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

// The spelling inside the brackets is the very text that gets bound, so renaming an entry changes
// what is looked up at run time and not just the C++ name. A misspelt entry still compiles.
TLK_BUILTIN(ceil);
TLK_BUILTIN(draw_clear_alpha);
TLK_BUILTIN(draw_rectangle);
TLK_BUILTIN(draw_set_alpha);
TLK_BUILTIN(draw_set_font);
TLK_BUILTIN(draw_surface);
TLK_BUILTIN(ds_list_add);
TLK_BUILTIN(ds_list_clear);
// Lists are engine handles that nothing frees on its own: whoever creates one must hand it to
// ds_list_destroy once, or keep it where its owner can.
TLK_BUILTIN(ds_list_create);
TLK_BUILTIN(ds_list_delete);
TLK_BUILTIN(ds_list_destroy);
TLK_BUILTIN(ds_list_find_index);
TLK_BUILTIN(ds_list_find_value);
TLK_BUILTIN(ds_list_insert);
TLK_BUILTIN(ds_list_replace);
TLK_BUILTIN(ds_list_shuffle);
TLK_BUILTIN(ds_list_size);
TLK_BUILTIN(instance_create_depth);
TLK_BUILTIN(instance_destroy);
TLK_BUILTIN(instance_exists);
// The upper bound is included, so a pick from a list of 5 entries needs irandom(4); irandom(5)
// could also give position 5, one past the end.
TLK_BUILTIN(irandom);
TLK_BUILTIN(keyboard_check_pressed);
TLK_BUILTIN(show_message);
TLK_BUILTIN(sprite_exists);
TLK_BUILTIN(sprite_get_height);
TLK_BUILTIN(sprite_get_number);
TLK_BUILTIN(sprite_get_width);
TLK_BUILTIN(string_height);
TLK_BUILTIN(string_width);
// A surface can vanish between frames, so test it with surface_exists before drawing and create it
// again if needed. Each surface_set_target needs its surface_reset_target, or later drawing keeps
// landing on the surface.
TLK_BUILTIN(surface_create);
TLK_BUILTIN(surface_exists);
TLK_BUILTIN(surface_free);
TLK_BUILTIN(surface_reset_target);
TLK_BUILTIN(surface_set_target);

// Scripts of other parts, called by their global name (undefined while absent).
TLK_CALL(input_check_pressed);
TLK_CALL(quill);
TLK_CALL(scr_ailment_get_dev_name);
TLK_CALL(scr_ailment_got);
TLK_CALL(scr_bottom_ui_tween_in_fast);
TLK_CALL(scr_bottom_ui_tween_out);
TLK_CALL(scr_camera_zoom);
TLK_CALL(scr_camera_zoom_out);
TLK_CALL(scr_close_car_menu);
TLK_CALL(scr_create_ending);
TLK_CALL(scr_dashboard_tween_in);
TLK_CALL(scr_draw_gui_begin);
TLK_CALL(scr_draw_gui_end);
TLK_CALL(scr_draw_text_outline);
TLK_CALL(scr_ending_get_id);
TLK_CALL(scr_ending_got);
TLK_CALL(scr_ending_unlock_get_id);
TLK_CALL(scr_ending_unlock_got);
TLK_CALL(scr_give_reward);
TLK_CALL(scr_got_trait);
TLK_CALL(scr_hh_get_button_sprite);
TLK_CALL(scr_hh_get_dev_name);
TLK_CALL(scr_hh_get_id);
TLK_CALL(scr_hh_got);
TLK_CALL(scr_hh_list_reset_talks);
TLK_CALL(scr_hh_n_perk_get_desc);
TLK_CALL(scr_hh_n_perk_get_name);
TLK_CALL(scr_input_lclick_pressed);
TLK_CALL(scr_is_night);
TLK_CALL(scr_item_get_dev_name);
TLK_CALL(scr_item_get_id);
TLK_CALL(scr_item_got);
TLK_CALL(scr_map_close);
TLK_CALL(scr_person_get_draw_x);
TLK_CALL(scr_quest_get_id);
TLK_CALL(scr_road_event_deck_check_tag);
TLK_CALL(scr_sfx_play);
TLK_CALL(scr_sound_ambience_change);
TLK_CALL(scr_stat_check);
TLK_CALL(scr_tooltip_show);
TLK_CALL(scr_trunk_got_tag);

// The hitchhiker table (obj_hh_list).
TLK_VAR(hhs);
TLK_VAR(hh);
TLK_VAR(hh_name);
TLK_VAR(hh_desc);
TLK_VAR(hh_sex);
TLK_VAR(hh_occupation);
TLK_VAR(hh_age);
TLK_VAR(hh_start_skill);
TLK_VAR(hh_portrait_sprite);
TLK_VAR(hh_rw_big_sprite);
TLK_VAR(hh_rw_small_sprite);
TLK_VAR(hh_menu_portrait);
TLK_VAR(hh_button_sprite);
TLK_VAR(hh_sleep_sprite_full);
TLK_VAR(hh_sleep_sprite_small);
TLK_VAR(hh_idle_sprite);
TLK_VAR(hh_idle_sprites);
TLK_VAR(hh_hitch_sprite);
TLK_VAR(hh_hitch_sprites);
TLK_VAR(hh_car_sprite);
TLK_VAR(hh_kicked_sprite);
TLK_VAR(hh_kicked_sprites);
TLK_VAR(hh_perks);
TLK_VAR(hh_perk);
TLK_VAR(hh_perk_name);
TLK_VAR(hh_perk_type);
TLK_VAR(hh_perk_dialogue);
TLK_VAR(hh_perk_shown);
TLK_VAR(hh_n_perk);
TLK_VAR(hh_greeting);
TLK_VAR(hh_greetings);
TLK_VAR(hh_hitch_dialogue);
TLK_VAR(hh_talks);
TLK_VAR(hh_talk_dialogue);
TLK_VAR(hh_talk_dialogue_quest);
TLK_VAR(hh_talk_done);
TLK_VAR(hh_talk_available);
TLK_VAR(hh_impression);
TLK_VAR(hh_impressions);
TLK_VAR(hh_pick_up_quest);
TLK_VAR(hh_picked_up_this_run);
TLK_VAR(mechanic_smoke_sprite);
TLK_VAR(mechanic_smoke_ii);
TLK_VAR(mechanic_smoke_is);
TLK_VAR(mechanic_smoke_iis);
TLK_VAR(punk_dog_sprite);
TLK_VAR(punk_dog_ii);
TLK_VAR(punk_dog_is);
TLK_VAR(punk_dog_iis);

// The dialogue table and the run record it reads.
TLK_VAR(dialogues);
TLK_VAR(dialogue_id);
TLK_VAR(dialogue_tag);
TLK_VAR(dialogue_text);
TLK_VAR(counter);

// The dialogue windows.
TLK_VAR(font);
TLK_VAR(speaker);
TLK_VAR(skip_zoom_out);
TLK_VAR(zoom_wait);
TLK_VAR(zoom_mode);
TLK_VAR(text);
TLK_VAR(text_col);
TLK_VAR(textbox_w);
TLK_VAR(surf);
TLK_VAR(surf_w);
TLK_VAR(surf_h);
TLK_VAR(surf_x);
TLK_VAR(surf_y);
TLK_VAR(surf_draw_y);
TLK_VAR(current_part);
TLK_VAR(parts);
TLK_VAR(part);
TLK_VAR(part_length);
TLK_VAR(draw_x);
TLK_VAR(draw_y);
TLK_VAR(text_box_part_w);
TLK_VAR(textbox_parts);
TLK_VAR(textbox_part_start_x);
TLK_VAR(textbox_part_start_y);
TLK_VAR(draw_bubble);
TLK_VAR(bubble_x);
TLK_VAR(bubble_y);
TLK_VAR(y_t);
TLK_VAR(y_amp);
TLK_VAR(y_freq);
TLK_VAR(y_wob);
TLK_VAR(zoom_x);
TLK_VAR(zoom_y);
TLK_VAR(zoom_w);
TLK_VAR(zoom_h);
TLK_VAR(road_y);
TLK_VAR(last_dialogue_id);
TLK_VAR(hh_id);
TLK_VAR(person_id);
TLK_VAR(person_interact_x);
TLK_VAR(current_sprite);
TLK_VAR(talk_sprite);
TLK_VAR(idle_sprite);
TLK_VAR(ii);
TLK_VAR(current_iis);
TLK_VAR(starting_format);
TLK_VAR(blend);
TLK_VAR(draw);
TLK_VAR(ticket_use);
TLK_VAR(ready_to_race);
TLK_VAR(race_number_draw);
TLK_VAR(bottom_ui_tween_down);
TLK_VAR(bottom_ui_tween_up);
TLK_VAR(bottom_ui_tween_t);
TLK_VAR(object_index);

// The banter table, deck and bubble.
TLK_VAR(banters);
TLK_VAR(banter);
TLK_VAR(banter_reqs);
TLK_VAR(banter_req);
TLK_VAR(banter_texts);
TLK_VAR(banter_text);
TLK_VAR(banter_text_hh);
TLK_VAR(banter_text_hh_id);
TLK_VAR(banter_req_hhs);
TLK_VAR(banter_req_hh);
TLK_VAR(banter_seen);
TLK_VAR(banter_deck);
TLK_VAR(weather);
TLK_VAR(energy);
TLK_VAR(gas);
TLK_VAR(gas_max);
TLK_VAR(car_health);
TLK_VAR(car_health_max);
TLK_VAR(money);
TLK_VAR(road_type);
TLK_VAR(road_env);
TLK_VAR(playing);
TLK_VAR(CURRENT_CAR);
// Case matters here: TEXT_COL and the text_col of the dialogue windows are two separate variables
// with two separate bindings, tlv_TEXT_COL and tlv_text_col.
TLK_VAR(TEXT_COL);
TLK_VAR(MENU_COL);
TLK_VAR(banter_id);
TLK_VAR(ol_col);
TLK_VAR(center_x);
TLK_VAR(center_y);
TLK_VAR(mode);
TLK_VAR(messages);
TLK_VAR(message_text);
TLK_VAR(message_sprite);
TLK_VAR(message_active_text);
TLK_VAR(message_letters);
TLK_VAR(message_alpha);
TLK_VAR(message_fade);
TLK_VAR(message_fade_t);
TLK_VAR(message_fade_time);
TLK_VAR(letter_t);
TLK_VAR(letter_tick);
TLK_VAR(current_message);
TLK_VAR(current_letter);
TLK_VAR(linger_t);
TLK_VAR(linger_time);
TLK_VAR(line_t);
TLK_VAR(line_time);
TLK_VAR(line_y);
TLK_VAR(message_sep);
TLK_VAR(last_message_done);

// The introspection table, decks, upkeep and window.
TLK_VAR(introspections);
// Plain words such as name, title and weight are usable as entries only because the tlv_ prefix
// keeps them from colliding with ordinary C++ identifiers.
TLK_VAR(name);
TLK_VAR(title);
TLK_VAR(weight);
TLK_VAR(choices);
TLK_VAR(choice);
TLK_VAR(choice_req);
TLK_VAR(choice_reward_string);
TLK_VAR(choice_resolution);
TLK_VAR(introspection_tags);
TLK_VAR(introspection_tag);
TLK_VAR(weighted_introspections);
TLK_VAR(weighted_introspection);
TLK_VAR(introspection_id);
TLK_VAR(tags);
TLK_VAR(tag);
TLK_VAR(deck);
TLK_VAR(is_discard_pile);
TLK_VAR(introspection_deck);
TLK_VAR(introspection_discard_pile);
TLK_VAR(discard_pile_setup);
TLK_VAR(check_card);
TLK_VAR(add);
TLK_VAR(remove);
TLK_VAR(add_from_tag);
TLK_VAR(remove_from_tag);
TLK_VAR(shuffle);
TLK_VAR(create_new_deck);
TLK_VAR(item);
TLK_VAR(items);
TLK_VAR(trait);
TLK_VAR(traits);
TLK_VAR(ailment);
TLK_VAR(ailments);
TLK_VAR(phone_success_chance);
TLK_VAR(day_status);
TLK_VAR(show);
TLK_VAR(choice_w);
TLK_VAR(choice_h);
TLK_VAR(choice_font);
TLK_VAR(choice_made);
TLK_VAR(choice_answer);
TLK_VAR(resolution);
TLK_VAR(reward);

// The social screen's seats.
TLK_VAR(slots);
TLK_VAR(slot_start_x);
TLK_VAR(slot_w);
TLK_VAR(slot_h);
TLK_VAR(slot_spacing);
TLK_VAR(slot_y_down);
TLK_VAR(slot_y_up);
TLK_VAR(slot_x);
TLK_VAR(slot_y);
TLK_VAR(slot_hh);
TLK_VAR(slot_name);
TLK_VAR(slot_tween_t);
TLK_VAR(slot_tween_up);
TLK_VAR(slot_tween_down);
TLK_VAR(slot_perks);
TLK_VAR(slot_level_up);
TLK_VAR(slot_level);
TLK_VAR(slot_exp);
TLK_VAR(slot_blocked);
TLK_VAR(slot_block_id);
TLK_VAR(slot_selected);
TLK_VAR(slot_hovered);
TLK_VAR(slot_tween_time);
TLK_VAR(social_ui_w);
TLK_VAR(social_ui_h);
TLK_VAR(exp_max);
TLK_VAR(exp_extra);
TLK_VAR(level_max);
TLK_VAR(perks);
TLK_VAR(car_center_x);
TLK_VAR(car_center_y);
TLK_VAR(car_slot_wh);
TLK_VAR(car_slot_x);
TLK_VAR(car_slot_y);
TLK_VAR(p_car_slot_x);
TLK_VAR(p_car_slot_y);
TLK_VAR(gambler_money_lent);
TLK_VAR(street_musician_triggers);
TLK_VAR(street_musician_max_triggers);
TLK_VAR(street_musician_max_cash);
TLK_VAR(street_musician_max_cash_normal);
TLK_VAR(active);
TLK_VAR(activate);
TLK_VAR(activate_seen);
TLK_VAR(MX);
TLK_VAR(MY);

// Small helpers shared by these folders.
namespace talk_kit {

// Compares the characters and not the pointers, with case counted, so "Day" does not match "day".
// The null test has to come first, because building a std::string from a null pointer is
// undefined. A value that yields no text is therefore unequal to everything, the empty text
// included. The second argument must not be null.
inline bool IsText(const CValue& v, const char* text) {
  const char* t = v.Text();
  return t != nullptr && std::string(t) == text;
}
// Obj and Sprite make the same lookup by asset name; the two names only tell the reader which sort
// of asset is meant. Neither checks that the name found is of that sort.
inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline CValue Sprite(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
// The text goes out as a C string, so it ends at the first zero character. A line joined together
// in the argument itself is fine, as the temporary lives until the call returns.
inline void Debug(const CScriptFrame& f, const std::string& line) { f.Call(fn_show_debug_message, {line.c_str()}); }
// A whole number of a value that may be undefined or a text.
inline int32_t Whole(const CValue& v, int32_t fallback = 0) {
  const uint32_t k = v.Kind();
  // The kinds that count as numbers are listed, so whatever else arrives gives the fallback:
  // undefined, but also a text such as "12", which is not parsed. With the default fallback a
  // missing value looks just like a stored 0; pass something like -1 where 0 has a meaning of its
  // own.
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_BOOL) return fallback;
  return v.Int();
}

// A number of a value that may be undefined or a text.
inline double Number(const CValue& v, double fallback) {
  // Accepts the same four kinds as Whole, so the two lists should change together. Here the result
  // keeps its fraction, 2.5 staying 2.5, and the caller must name a fallback because there is no
  // default.
  const uint32_t k = v.Kind();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_BOOL) return fallback;
  return v.Real();
}

}  // namespace talk_kit
