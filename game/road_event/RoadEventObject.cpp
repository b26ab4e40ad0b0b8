// The encounter object's Create event: every default of the encounter in its
// fixed order, the layout read from the dashboard and the sprites, the turn
// timer's length and the phase font. Invariants: the Create event creates
// no instance; the threat row and the status strip start hidden (their
// offsets equal their hidden values); the turn is untimed unless the driver
// is drunk or high or a race is on (a race wins).
#include <cmath>
#include <variant>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/scenery/backgrounds/BgScripts.h"

namespace road_event_object {

using namespace re_kit;

// Sets up a new encounter instance by writing tables of name and value pairs onto it, with
// computed values written between the tables. Each table goes through SetAll, ValueOf and Set,
// which store by text name; Get reads values back the same way. The Create event relies on that
// order: positions, tick lengths and the timer layout are computed from defaults already written,
// so a table must not move below the lines that read it. Sprite measures fall back to 0, which
// lets the event finish without the art.
struct Default {
  const char* name;
  // Numbers must be written as doubles, 1.0 and not 1: an int does not select one of these
  // alternatives and fails to compile. That is also why kNoone is wrapped in double().
  std::variant<double, const char*, bool> value;
};

// Plain defaults, in the order the Create event writes them.
const Default kEnemy[] = {
    {"enemy_id", -1.0},
    {"enemy_level", 1.0},
    {"name", "id not found"},
    {"reward_string", "none"},
    {"item_reward", false},
    {"reward_given", false},
    {"give_reward", false},
    {"golden_clear", true},
    {"last_turn_attacks", 99.0},
    {"last_turn_attacks_zero", 0.0},
    {"last_turn_attacks_zero_max", 2.0},
    {"drunk_attacks", 10.0},
    {"w", 338.0},
    {"h", 64.0},
    {"flee_mode", false},
    {"free_escape", false},
    {"step_on_it_escape", false},
    {"paused_traffic", false},
    {"start_road_after_event", false},
    {"all_attack", false},
    {"force_side_bombs", false},
};
// These stand on the instance before scr_road_event_armor_set_positions runs, so the script can
// find them.
const Default kArmor[] = {
    {"armor", 0.0}, {"armor_start_x", 240.0}, {"armor_start_y", 210.0}, {"armor_x_spc", 8.0}, {"armor_ang_max", 20.0},
};
// attack_blink_freq_start is copied to attack_blink_freq right after this table. The value of
// perfect_flash_is does not last: the Create event later replaces it with sae_is from kButton.
const Default kPhases[] = {
    {"phase", "none"},
    {"phase_mode", "none"},
    {"phase_list_entries", 0.0},
    {"phase_list_current", 0.0},
    {"phase_execute_t", 0.0},
    {"phase_execute_start_time", 12.0},
    {"phase_execute_end_time", 12.0},
    {"first_time_attackers", true},
    {"first_time_player_phase", true},
    {"skill_wait_t", 0.0},
    {"skill_wait_time", 40.0},
    {"skill_wait_mode", "attack"},
    {"perfect_attack", false},
    {"draw_perfect", false},
    {"perfect_text", "P E R F E C T !"},
    {"perfect_col", 11909962.0},
    {"perfect_xscale", 1.0},
    {"perfect_flash_is", 0.25},
    {"attack_start_t", 0.0},
    {"attack_start_time", 50.0},
    {"attack_blink_freq_start", 0.05},
    {"attack_blink_freq_goal", 0.5},
    {"attack_played_sound", false},
};
// Instance handles start as noone (-4) and not -1, since -1 would designate self. tj_structs must
// agree with the four slots the Create event fills by a loop of its own.
const Default kScene[] = {
    {"special_object", double(kNoone)},
    {"special_object_type", "none"},
    {"special_object2", double(kNoone)},
    {"other_object", double(kNoone)},
    {"tmp_object", double(kNoone)},
    {"so_tractor_goal", 380.0},
    {"so_epa_goal", 320.0},
    {"so_cyclist_goal", 320.0},
    {"biker_a", double(kNoone)},
    {"biker_b", double(kNoone)},
    {"biker_c", double(kNoone)},
    {"so_biker_goal_a", 230.0},
    {"so_biker_goal_b", 180.0},
    {"so_biker_goal_c", 200.0},
    {"car_struct", -1.0},
    {"tj_structs", 4.0},
    {"police_pull_over_start_x", -100.0},
    {"police_pull_over_goal_x", 88.0},
    {"police_exit", double(kNoone)},
    {"police_mode", "exit"},
    {"police", double(kNoone)},
    {"police_spawn_x", 73.0},
    {"police_walk_speed", 1.0},
    {"police_stop_x", 256.0},
    {"police_stop_frames", 2.0},
    {"police_chase_start_x", -100.0},
    {"police_chase_goal_x", 80.0},
    {"police_chase_freq", 0.02},
    {"police_chase_amp", 40.0},
    {"police_chase_t", 0.0},
    {"police_chase_wob_x", 0.0},
    {"behind_semitruck_start_x", 680.0},
    {"behind_semitruck_goal_x", 490.0},
    {"tailgating_start_x", -200.0},
    {"tailgating_goal_x", 70.0},
    {"tailgating_freq", 0.02},
    {"tailgating_amp", 20.0},
    {"tailgating_t", 0.0},
    {"tailgating_wob_x", 0.0},
    {"spawn_insects", false},
    {"insect_t", 0.0},
    {"insect_tick", 2.0},
    {"insects_max", 200.0},
    {"spawn_fireflies", false},
    {"firefly_t", 0.0},
    {"firefly_tick", 16.0},
    {"fireflies_max", 100.0},
    {"deer_started", false},
    {"deer_start_rs", 2.0},
    {"continuous_sprite_spawn", false},
    {"css_t", 0.0},
    {"css_tick_base", 8.0},
    {"css_tick_rand", 20.0},
    {"css_current", 0.0},
    {"css_max", 100.0},
    {"gui_effect", double(kNoone)},
};
// The encounter opens in "event_start_wait", with each _t counter at 0 beside its _time limit.
const Default kModes[] = {
    {"mode", "event_start_wait"},
    {"wait_t", 0.0},
    {"wait_time", 30.0},
    {"wait_mode", "attacking"},
    {"mode_before_shattering", "passive"},
    {"event_start_wait_t", 0.0},
    {"event_start_wait_time", 60.0},
    {"threat_status_tween_t", 0.0},
    {"threat_status_tween_time", 30.0},
    {"current_attack", 0.0},
    {"attack_effect", double(kNoone)},
    {"re_alpha", 1.0},
    {"tween_in", false},
    {"tween_out", false},
    {"tween_t", 0.0},
    {"tween_time", 60.0},
    {"raise_sound_played", false},
};
// threat_y is relative to the event's y. With the event at 206, an icon rests at 206 + 30 = 236,
// plus threat_bg_extra_y while the row is hidden or sliding.
const Default kRow[] = {
    {"threat", 3.0},
    {"threat_fade_time", 60.0},
    {"threat_x", 60.0},
    {"threat_y", 30.0},
    {"threat_spr_w", 13.0},
    {"threat_spc", 2.0},
    {"threat_status_x", 1.0},
    {"threat_status_y", -13.0},
    {"threat_change_status", "none"},
    {"threat_do_status_change", false},
    {"threat_swap", false},
};
// sae_is also supplies perfect_flash_is, so changing it here changes both speeds.
const Default kButton[] = {
    {"info_button_x", 314.0},
    {"info_button_y", 212.0},
    {"info_button_ii", 0.0},
    {"info_button_hovered", false},
    {"info_button_paused", false},
    {"info_button_paused_t", 0.0},
    {"info_button_paused_time", 6.0},
    {"sae_ii", 0.0},
    {"sae_is", 0.25},
    {"sae_ii_trigger", 4.0},
    {"sae_ii_triggered", false},
    {"attacking_ii", 0.0},
    {"attacking_is", 0.1},
    {"threat_snapped", -1.0},
    {"snap_point_number", 0.0},
    {"snap_offset", 0.0},
};
// timer_w, timer_y and timer_h are read back later in the Create event to place the bar and the
// phase text. attack_dests must match the length of the attack_dest arrays filled there.
const Default kTimer[] = {
    {"timer_w", 334.0},
    {"timer_h", 16.0},
    {"timer_y", 253.0},
    {"timer_sprite_end_ii", 0.0},
    {"timer_sprite_end_is", 0.15},
    {"turn_flash", false},
    {"turn_flash_alpha", 1.0},
    {"turn_flash_t", 0.0},
    {"turn_flash_tick", 12.0},
    {"done_happy_turn", false},
    {"attack_dests", 4.0},
};
const Default kShatter[] = {
    {"shatter_t", 0.0},
    {"shatter_time", 12.0},
    {"shatter_amount", 0.0},
    {"shatter_type", "all"},
    {"current_shatter", 0.0},
    {"no_more_threat_to_shatter", false},
    {"shatter_gambler", false},
    {"phase_text", ""},
    {"phase_text_player", "PLAYER PHASE"},
    {"phase_text_extra", "EXTRA TURN"},
    {"phase_text_happy", "HAPPY TURN"},
    {"phase_text_road", "ROAD PHASE"},
    {"phase_text_x", 240.0},
    {"phase_text_col", 14482941.0},
    {"phase_text_ol_col", 4209969.0},
    {"status_text_col", 3963118.0},
};

// A flag stays a boolean value and does not become the number 0 or 1. Whatever is neither a double
// nor a bool is taken as text, so a new alternative in the variant needs its own branch, or
// std::get throws.
CValue ValueOf(const Default& d) {
  if (const double* n = std::get_if<double>(&d.value)) return CValue(*n);
  if (const bool* b = std::get_if<bool>(&d.value)) return CValue(*b);
  return CValue(std::get<const char*>(d.value));
}

// Storing by name works for built-ins such as x, y and depth as well as for the encounter's own
// variables. A misspelt name creates another variable and raises nothing.
void Set(const CScriptFrame& f, const char* name, const CValue& value) {
  f.Call(refn_variable_instance_set, {Designate(f.self), CValue(name), value});
}
CValue Get(const CScriptFrame& f, const char* name) { return MyBuiltin(f, name); }
// N is deduced from the array itself, so every entry is written without a separate count. Entries
// go in table order, and a name that appears again later overwrites the earlier value.
template <size_t N>
void SetAll(const CScriptFrame& f, const Default (&defaults)[N]) {
  for (const Default& d : defaults) Set(f, d.name, ValueOf(d));
}
// A negative index comes back as noone, so a missing sprite is stored as -4 and not as -1.
CValue Sprite(const CScriptFrame& f, const char* name) { return Obj(f, name); }
// A sprite's measures; 0 for a data file without that sprite (a test game).
bool IsSprite(const CScriptFrame& f, const CValue& sprite) {
  // The kind is tested first, so undefined or a text never reaches sprite_exists. Both plain
  // numbers and asset references are accepted.
  return (IsNumber(sprite) || sprite.Kind() == VALUE_REF) && f.Call(refn_sprite_exists, {sprite}).Bool();
}
// The existence test comes before the measuring built-in, which is therefore not called for a
// missing sprite.
double Measure(const CScriptFrame& f, const CFunctionBinding& fn, const CValue& sprite) {
  return IsSprite(f, sprite) ? Number(f.Call(fn, {sprite})) : 0;
}
double Height(const CScriptFrame& f, const CValue& sprite) { return Measure(f, refn_sprite_get_height, sprite); }
double Width(const CScriptFrame& f, const CValue& sprite) { return Measure(f, refn_sprite_get_width, sprite); }
double Frames(const CScriptFrame& f, const CValue& sprite) { return Measure(f, refn_sprite_get_number, sprite); }

}  // namespace road_event_object

// Text-named Set calls write single values, while f.Self with a binding is used where an array
// element is written.
QXL_EVENT(obj_road_event, Create, 0) {
  using namespace road_event_object;
  SetAll(f, kEnemy);
  SetAll(f, kArmor);
  Set(f, "armor_sprite", Sprite(f, "spr_re_armor"));
  // Must follow kArmor and armor_sprite, which are then already on the instance.
  f.Call(qxl_Script_scr_road_event_armor_set_positions);
  SetAll(f, kPhases);
  Set(f, "attack_blink_freq", Get(f, "attack_blink_freq_start"));
  SetAll(f, kScene);
  // irandom includes its bound, so with a base of 8 and a range of 20 the first tick lies between
  // 8 and 28.
  Set(f, "css_tick", CValue(Number(Get(f, "css_tick_base")) + Number(f.Call(refn_irandom, {Get(f, "css_tick_rand")}))));
  Set(f, "css_sprite_list", f.New(qxl_id_struct_sprite_list));
  for (int32_t i = 0; i < 4; ++i) {
    // Start and goal are paired by index: slot 0 goes from -240 to 100 and slot 3 from 720 to 400,
    // so three slots come from the left and the last from the right.
    const double start[4] = {-240, -240, -240, 720}, goal[4] = {100, 200, 300, 400};
    f.Self(re_tj_struct)[i] = CValue(-1);
    f.Self(re_tj_struct_start_x)[i] = CValue(start[i]);
    f.Self(re_tj_struct_goal_x)[i] = CValue(goal[i]);
  }
  SetAll(f, kModes);
  // Read without raising: a controller placed after the encounter has not run its Create yet.
  const CValue road =
      Exists(f, "obj_road_controller") ? Builtin(f, Obj(f, "obj_road_controller"), "road_y_dest") : CValue();
  // Receives undefined when there is no road controller or it has no road_y_dest yet, so the
  // script must accept that.
  Call(f, recall_scr_road_y_tween, {road});
  Set(f, "order_ascending", CValue(true));
  Set(f, "golden_clear", CValue(true));
  Set(f, "depth", CValue(-5));
  // Centres the box on x 240 and rests its lower edge on y 270: 240 - 338 / 2 = 71 and 270 - 64 =
  // 206. Both need w and h from kEnemy.
  Set(f, "x", CValue(240 - Number(Get(f, "w")) / 2));
  Set(f, "y", CValue(270 - Number(Get(f, "h"))));

  SetAll(f, kRow);
  Set(f, "threat_spr_h", CValue(Height(f, Sprite(f, "spr_threat_icon_energy"))));
  // The dashboard stands in the road scene whenever an encounter is made.
  const CValue dash = Obj(f, "obj_dashboard");
  const bool hasDash = Exists(f, "obj_dashboard");
  // Without a dashboard the offsets count from 0, so threat_bg_x becomes 91 and threat_bg_y 34.
  const double dx = hasDash ? Number(Builtin(f, dash, "x")) : 0, dy = hasDash ? Number(Builtin(f, dash, "y")) : 0;
  const CValue bg = Sprite(f, "spr_re_threat_bg"), strip = Sprite(f, "spr_re_status_strip");
  Set(f, "threat_bg_sprite", bg);
  Set(f, "threat_bg_x", CValue(dx + 94 - 3));
  Set(f, "threat_bg_y", CValue(dy + 33 + 1));
  Set(f, "threat_bg_h", CValue(Height(f, bg)));
  // The hidden offset is one less than the height: a background 40 high gives 39. The current
  // offset on the next line must get the same value, or the row would not start hidden.
  Set(f, "threat_bg_extra_y_out", CValue(Height(f, bg) - 1));
  Set(f, "threat_bg_extra_y", CValue(Height(f, bg) - 1));
  Set(f, "threat_status_bg_sprite", strip);
  Set(f, "threat_status_bg_x", CValue(dx + 92));
  Set(f, "threat_status_bg_y", CValue(dy + 22 + 1));
  // The strip hides by its full height, without the one pixel taken off the threat background.
  Set(f, "threat_status_extra_y_out", CValue(Height(f, strip)));
  Set(f, "threat_status_extra_y", CValue(Height(f, strip)));

  SetAll(f, kButton);
  const CValue button = Sprite(f, "spr_re_info_button"), flash = Sprite(f, "spr_re_select_flash");
  Set(f, "info_button_sprite", button);
  Set(f, "info_button_w", CValue(Width(f, button)));
  Set(f, "info_button_h", CValue(Height(f, button)));
  Set(f, "select_attackser_effect_sprite", flash);
  Set(f, "sae_iis", CValue(Frames(f, flash)));
  Set(f, "attacking_iis", CValue(Frames(f, Sprite(f, "spr_re_attack_marker"))));
  Set(f, "perfect_flash_sprite", Sprite(f, "spr_re_perfect_flash"));
  // Has to come after kButton, which writes sae_is.
  Set(f, "perfect_flash_is", Get(f, "sae_is"));

  Set(f, "time", CValue(0));
  Set(f, "drunk_time", CValue(780));
  // Gives 3600000, or 7200000 with the bad_driver trait. While do_timer is false this is only a
  // stored length.
  Set(f, "time_max", CValue(3600000.0 * (1 + (HasTrait(f, "bad_driver") ? 1 : 0))));
  Set(f, "do_timer", CValue(false));
  if (HasAilment(f, "drunk") || HasAilment(f, "high")) {
    Set(f, "time_max", Get(f, "drunk_time"));
    Set(f, "do_timer", CValue(true));
  }
  // Comes after the drunk and high check so that its 1800 replaces the 780 set there. Flag reads a
  // missing RACING as false.
  if (Flag(Global(re_RACING))) {
    Set(f, "time_max", CValue(1800));
    Set(f, "do_timer", CValue(true));
  }
  // Copied once time_max is final, so the drawn time starts at the full length of whichever case
  // applied.
  Set(f, "draw_time", Get(f, "time_max"));

  SetAll(f, kTimer);
  // Centres the bar within the box: 338 / 2 - 334 / 2 = 2, counted from the box's left edge.
  Set(f, "timer_x", CValue(Number(Get(f, "w")) / 2 - Number(Get(f, "timer_w")) / 2));
  const CValue cap = Sprite(f, "spr_re_timer_end");
  Set(f, "timer_sprite", Sprite(f, "spr_re_timer_fill"));
  Set(f, "timer_sprite_end", cap);
  Set(f, "timer_end_w", CValue(Width(f, cap)));
  Set(f, "timer_sprite_end_iis", CValue(Frames(f, cap)));
  Set(f, "reward_string", CValue("none"));
  Set(f, "item_reward", CValue(false));
  Set(f, "give_reward", CValue(false));
  const char* dests[4] = {"energy", "money", "durability", "gas"};
  const double destX[4] = {34, 33, 440, 443}, destY[4] = {217, 254, 217, 250};
  for (int32_t i = 0; i < 4; ++i) {
    // Index i must mean the same destination in all three arrays: index 2 is durability at 440,
    // 217.
    f.Self(re_attack_dest)[i] = CValue(dests[i]);
    f.Self(re_attack_dest_x)[i] = CValue(destX[i]);
    f.Self(re_attack_dest_y)[i] = CValue(destY[i]);
  }

  SetAll(f, kShatter);
  const double timerY = Number(Get(f, "timer_y")), timerH = Number(Get(f, "timer_h"));
  // The vertical middle of the timer bar: 253 + round(16 / 2) = 261.
  Set(f, "phase_text_y", CValue(std::round(timerY + std::round(timerH / 2))));
  // Through the text library's global name, so the font is also one of the library's.
  const CValue addFont = Global(re___quill_font_add_sprite_ext), sheet = Sprite(f, "spr_re_phase_font");
  // The font is -1 when the library's global is undefined or the sheet is missing, so drawing code
  // must allow for that. The character list holds capitals, digits and a space, enough for texts
  // such as PLAYER PHASE; a character outside it has no glyph in the sheet.
  Set(f, "phase_font",
      addFont.IsUndefined() || !IsSprite(f, sheet)
          ? CValue(-1)
          : f.CallMethod(addFont, {sheet, CValue("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "), CValue(false), CValue(0)}));
  // attack_card holds an instance, so its empty value is noone; last_attack_card_id is a plain id
  // and uses -1.
  Set(f, "attack_card", CValue(kNoone));
  Set(f, "last_attack_card_id", CValue(-1));
  Set(f, "gp_threat_snap", CValue(0));
}
