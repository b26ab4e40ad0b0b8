// The probe of tests/game/frame/title.toml. It stands in for the input
// library (gamepad question and verbs, from tp_gamepad and tp_verbs), the
// sounds (logged in tp_sounds), the endings, the settings and save loaders,
// the options and the hitchhiker resets, gives the meta save and the sound
// controller the fields the title reads, and runs one case per run (the
// build flag CASE): its Begin Step sets the input of step n, its End Step
// logs what the case looks at into tp_log.
#include <functional>
#include <map>
#include <string>

#include "game/GameRegister.h"
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

namespace title_game {

CVariableBinding tp_legend_button{"legend_button"};  // the map's legend button

TK_VAR(tp_step);
TK_VAR(tp_case);
TK_VAR(tp_gamepad);
TK_VAR(tp_verbs);
TK_VAR(tp_sounds);
TK_VAR(tp_log);
TK_VAR(tp_true_ending);
TK_VAR(tp_calls);
TK_VAR(tp_prompt);
TK_VAR(tp_button);
TK_VAR(tp_emitter);
TK_VAR(tp_audio);
TK_VAR(tp_height);
TK_VAR(tp_element);
TK_VAR(endings_done);
TK_VAR(gp_mode);
TK_VAR(gp_calendar_focus);

TK_VAR(gp_gb_mode);
TK_FN(audio_sound_get_track_position);
TK_FN(audio_emitter_create);

int Step() { return CValue(Global(tk_tp_step)).Int(); }
int Case() { return CValue(Global(tk_tp_case)).Int(); }

std::string Num(const CValue& v) {
  if (v.Kind() == VALUE_STRING) return TkText(v);
  if (v.IsUndefined()) return "undefined";
  char text[32];
  std::snprintf(text, sizeof text, "%g", v.Real());
  return text;
}

void Append(const CVariableBinding& log, const std::string& text) {
  const std::string old = TkText(Global(log));
  Global(log) = CValue((old.empty() ? text : old + "; " + text).c_str());
}
void Log(const std::string& text) { Append(tk_tp_log, std::to_string(Step()) + ": " + text); }
void Call(const std::string& text) { Append(tk_tp_calls, std::to_string(Step()) + ": " + text); }

// ---- the stand-ins ----------------------------------------------------------------

bool HasVerb(const CValue& verb) {
  const std::string verbs = " " + TkText(Global(tk_tp_verbs)) + " ";
  return verbs.find(" " + TkText(verb) + " ") != std::string::npos;
}
QXL_SCRIPT(title_probe_gamepad) { f.Return(CValue(CValue(Global(tk_tp_gamepad)).Bool())); }
QXL_SCRIPT(title_probe_pressed) { f.Return(CValue(HasVerb(f.Arg(0)))); }
QXL_SCRIPT(title_probe_false) { f.Return(CValue(false)); }
QXL_SCRIPT(title_probe_true) { f.Return(CValue(true)); }
// The road event's Create asks the run record, which this game lacks: no trait, no ailment.
CVariableBinding title_probe_ailment_got{"scr_ailment_got"};
CVariableBinding title_probe_got_trait{"scr_got_trait"};
TK_FN(audio_get_name);
TK_FN(audio_group_is_loaded);
TK_FN(audio_play_sound);
TK_FN(audio_stop_sound);
QXL_SCRIPT(title_probe_sfx) {
  // The hover sounds are picked at random: logged by their tag.
  std::string name = Num(f.Call(tkfn_audio_get_name, {f.Arg(0)}));
  if (name.rfind("sfx_mm_hover_", 0) == 0) name = "hover";
  Append(tk_tp_sounds, std::to_string(Step()) + ":" + name + (f.Arg(1).Bool() ? "(loop)" : ""));
}
const char* const kEndings[] = {"prison",   "party", "festival", "original", "game_over",
                                "mountain", "race",  "rehab",    "work",     "inheritance"};
QXL_SCRIPT(title_probe_ending_id) {
  for (int i = 0; i < 10; ++i) {
    if (TkText(f.Arg(0)) == kEndings[i]) f.Return(CValue(i));
  }
}
// Reached in earlier runs: "work" (8) and "race" (6), in the cases that have endings.
QXL_SCRIPT(title_probe_ending_got) {
  f.Return(CValue((Case() == 2) && (f.Arg(0).Real() == 8 || f.Arg(0).Real() == 6)));
}
QXL_SCRIPT(title_probe_unlock_id) { f.Return(CValue(TkText(f.Arg(0)) == "true_ending" ? 7 : -1)); }
QXL_SCRIPT(title_probe_unlock_got) {
  f.Return(CValue(f.Arg(0).Real() == 7 && CValue(Global(tk_tp_true_ending)).Bool()));
}
QXL_SCRIPT(title_probe_load_game) {
  Call("load_game");
  f.Call(tkfn_room_goto, {CValue(5)});
}
QXL_SCRIPT(title_probe_named) { Call("call"); }
QXL_SCRIPT(title_probe_settings) { Call("load_settings"); }
QXL_SCRIPT(title_probe_options) { Call("open_options"); }
QXL_SCRIPT(title_probe_talks) { Call("reset_talks"); }
QXL_SCRIPT(title_probe_pickedup) { Call("reset_pickedup"); }
QXL_SCRIPT(title_probe_offset) { Call("driver_offset"); }
QXL_SCRIPT(title_probe_save) { Call("save_game"); }
QXL_SCRIPT(title_probe_fade) { Call("copy_fade"); }
QXL_SCRIPT(title_probe_price) { f.Return(CValue(30)); }
QXL_SCRIPT(title_probe_charges) { f.Return(CValue(4)); }
QXL_SCRIPT(title_probe_type) { f.Return(CValue("combat")); }
QXL_SCRIPT(title_probe_pattern) { f.Return(CValue("AB")); }
QXL_SCRIPT(title_probe_pattern_text) { f.Return(CValue(("<" + TkText(f.Arg(0)) + ">").c_str())); }
QXL_SCRIPT(title_probe_option_id) { f.Return(CValue(0)); }
// The text library's element, as the tooltip uses it: its height is tp_height.
QXL_SCRIPT(title_probe_height) { f.Return(Global(tk_tp_height)); }
QXL_SCRIPT(title_probe_element_call) {}
QXL_SCRIPT(title_probe_quill) {
  if (Global(tk_tp_element).Get().Obj() == nullptr) {
    const CValue call = CValue::Method(&qxl_Script_title_probe_element_call, nullptr);
    Global(tk_tp_element) =
        StructOf(f, {"get_height", CValue::Method(&qxl_Script_title_probe_height, nullptr), "starting_format", call,
                     "wrap", call, "blend", call, "flash", call, "draw", call});
  }
  f.Return(Global(tk_tp_element));
}

void Bind(const CVariableBinding& name, ScriptFunction script) { Global(name) = CValue::Method(script, nullptr); }

// ---- the cases ----------------------------------------------------------------------

using Schedule = std::function<void(const CScriptFrame& f, int n)>;

CValue Obj(const CScriptFrame& f, const char* name) { return TkObj(f, name); }
CValue Title(const CScriptFrame& f) { return Obj(f, "obj_title_screen_controller"); }
std::string Flag(const CValue& v) { return v.Bool() ? "1" : "0"; }

// The title's menu state in one line.
std::string MenuState(const CScriptFrame& f) {
  const CValue t = Title(f);
  return TkText(f.Of(t, tk_mode)) + "/" + TkText(f.Of(t, tk_menu_mode)) + " gp_just " +
         Flag(f.Of(t, tk_gp_button_just_pressed)) + " grid " + Num(f.Of(t, tk_gp_start_button_x)) + "," +
         Num(f.Of(t, tk_gp_start_button_y)) + " slot " + Num(f.Of(t, tk_gp_button_current));
}

void Verbs(int n, std::map<int, const char*> table) {
  const auto it = table.find(n);
  Global(tk_tp_verbs) = CValue(it == table.end() ? "" : it->second);
}

// 1: the opening screens and the setup, then the menu in place with no save.
void Opening(const CScriptFrame& f, int n) {
  if (n == 1) f.Call(tkfn_room_goto, {CValue(6)});
  if (n >= 858) Global(tk_tp_gamepad) = CValue(true);
  Verbs(n,
        {{861, "down"}, {863, "right"}, {864, "down"}, {865, "up left"}, {866, "up"}, {867, "down"}, {868, "accept"}});
}

// 2: from an ending, with the true ending's unlock: the slow zoom, the list,
// STAND UP and the closing book into the epilogue.
void FromEnding(const CScriptFrame& f, int n) {
  if (n == 1) {
    Global(tk_RESTART_FROM_ENDING) = CValue(true);
    Global(tk_RESTARTING) = CValue(true);
    Global(tk_tp_true_ending) = CValue(true);
    f.Of(Obj(f, "obj_meta_save_controller"), tk_endings_done) = CValue(2);
    f.Call(tkfn_room_goto, {CValue(4)});
  }
  if (n >= 340) Global(tk_tp_gamepad) = CValue(true);
  Verbs(n, {{350, "up"},
            {351, "up"},
            {352, "down"},
            {353, "down"},
            {354, "down"},
            {355, "down"},
            {356, "down"},
            {357, "up"},
            {358, "up"},
            {359, "up"},
            {360, "up"},
            {362, "accept"}});
  if (n == 370) f.Of(Title(f), tk_close_book) = CValue(true);
}

// 3: a save exists: NEW GAME asks; No by the gamepad, both buttons at once,
// the message box closed by accept without a gamepad, then Yes starts the
// run with the tutorials reset.
void Prompts(const CScriptFrame& f, int n) {
  const CValue meta = Obj(f, "obj_meta_save_controller");
  if (n == 1) {
    Global(tk_RESTARTING) = CValue(true);
    f.Of(meta, tk_save_exists) = CValue(true);
    f.Of(meta, tk_reset_tutorials) = CValue(true);
    f.Of(meta, tk_meta_counter) = ArrayOf(f, {CValue(7), CValue(7), CValue(7)});
    f.Call(tkfn_room_goto, {CValue(4)});
  }
  Global(tk_tp_gamepad) = CValue(n < 30 || n >= 45);
  Verbs(n, {{5, "accept"},
            {6, "accept"},
            {7, "down"},
            {8, "accept"},
            {10, "accept"},
            {40, "accept"},
            {50, "accept"},
            {52, "left"},
            {53, "right"},
            {54, "left"},
            {55, "accept"}});
  if (n == 20) {
    Global(tk_tp_prompt) = f.Call(qxl_Script_scr_create_prompt, {CValue("Both"), CValue("Which?")});
    Log("question source " + Num(f.Of(Global(tk_tp_prompt), tk_source)));
  }
  if (n == 21) {
    const CValue box = Global(tk_tp_prompt);
    f.Of(f.Of(box, tk_button_yes), tk_clicked) = CValue(true);
    f.Of(f.Of(box, tk_button_no), tk_clicked) = CValue(true);
  }
  if (n == 35) {
    Global(tk_tp_prompt) = f.Call(qxl_Script_scr_create_prompt_empty, {CValue("Note"), CValue("Read me.")});
    Log("message source " + Num(f.Of(Global(tk_tp_prompt), tk_source)));
  }
}

// 4 to 6: the restart with a track at 12.5 s, with none, with a track that is no sound.
void Restart(const CScriptFrame& f, int n) {
  if (n == 1) {
    Global(tk_TITLE_SCREEN_MUSIC) = CValue(-77);
    f.Call(tkfn_room_goto, {CValue(4)});
  }
  if (n != 5) return;
  // Two of each re-made controller before: the restart must leave one, the new one.
  for (const char* name : {"obj_input_controller", "obj_world_drawer", "obj_car_list", "obj_ending_list"}) {
    f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, name)});
  }
  // Whether this run can play at all (a later run in one process may not).
  const CValue probe = f.Call(tkfn_audio_play_sound, {CValue(583), CValue(1), CValue(false)});
  Global(tk_tp_audio) = CValue(probe.Real() >= 0 ? "plays" : "silent");
  f.Call(tkfn_audio_stop_sound, {probe});
  if (Case() == 4)
    f.Call(qxl_Script_scr_game_restart, {f.Call(tkfn_asset_get_index, {CValue("snd_title_loop")}), CValue(12.5)});
  if (Case() == 5) f.Call(qxl_Script_scr_game_restart);
  if (Case() == 6) f.Call(qxl_Script_scr_game_restart, {CValue(4321)});
  const CValue music = Global(tk_TITLE_SCREEN_MUSIC);
  const std::string heard =
      music.Real() == -77 ? "unchanged" : "playing at " + Num(f.Call(tkfn_audio_sound_get_track_position, {music}));
  if (Case() == 4) {
    Global(tk_tp_audio) = CValue((TkText(Global(tk_tp_audio)) + ", music " + heard).c_str());
  } else {
    Log("music " + heard);
  }
}

// 7: the kit's bench in room 3: a sprite button driven by the mouse, the top
// bar's halves, tabs and close buttons, the tooltip's requests, placement
// and drawing anchor.
std::string ButtonState(const CScriptFrame& f, const CValue& b) {
  return "h" + Flag(f.Of(b, tk_hovered)) + " p" + Flag(f.Of(b, tk_pressed)) + " c" + Flag(f.Of(b, tk_clicked)) + " i" +
         Num(TkGet(f, b, "image_index"));
}
std::string Array(const CValue& a) {
  std::string out = "[";
  for (int i = 0; i < a.Length(); ++i) out += (i ? "," : "") + Num(a[i]);
  return out + "]";
}
CValue Bar(const CScriptFrame& f) { return Obj(f, "obj_top_close_buttons"); }
std::string Tabs(const CScriptFrame& f, bool left) {
  const CValue bar = Bar(f);
  const int n = f.Of(bar, left ? tk_tcb_left_sub_buttons : tk_tcb_right_sub_buttons).Int();
  std::string out;
  for (int k = 0; k < n; ++k) {
    out += Flag(f.Of(bar, left ? tk_left_sub_button_active : tk_right_sub_button_active)[k]);
    out += Flag(f.Of(bar, left ? tk_left_sub_button_clicked : tk_right_sub_button_clicked)[k]);
    out += k + 1 < n ? "," : "";
  }
  return out;
}
void Clicked(const std::string& what, bool result) { Log(what + " " + (result ? "true" : "false")); }

// The kit bench's inventory: a bare child with none of its parent's
// events, holding only the fields the top bar reads (open, nothing held,
// no extra space).
QXL_EVENT(obj_kit_inventory, Alarm, 0) {}
QXL_EVENT(obj_kit_inventory, CleanUp, 0) {}
QXL_EVENT(obj_kit_inventory, Create, 0) {}
QXL_EVENT(obj_kit_inventory, Draw, 73) {}
QXL_EVENT(obj_kit_inventory, Step, 0) {}
QXL_EVENT(obj_kit_inventory, Step, 1) {}
QXL_EVENT(obj_kit_inventory, Step, 2) {}

void KitBench(const CScriptFrame& f, int n) {
  const CValue bar = Bar(f);
  if (n == 1) {
    // The bar's tooltip texts come from the menu texts (the scenario's files).
    for (const char* list : {"obj_definition_list", "obj_menu_text_list"}) {
      f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, list)});
    }
    f.Call(tkfn_room_goto, {CValue(3)});
  }
  if (n == 2) {
    // The closed map's legend button is off, as the map's step keeps it.
    const CValue legend = f.Of(Obj(f, "obj_map"), title_game::tp_legend_button);
    if (legend.Kind() != VALUE_UNDEFINED && legend.Real() >= 0) f.Of(legend, tk_active) = CValue(false);
    Global(tk_tp_height) = CValue(10);
    Bind(tkcall_quill, &qxl_Script_title_probe_quill);
    f.Of(Obj(f, "obj_glovebox_lid"), tk_gp_gb_mode) = CValue(false);
    Global(tk_tp_button) = f.Call(qxl_Script_scr_create_button,
                                  {CValue(100), CValue(100), CValue(0), CValue(1667), CValue(32), CValue(32)});
    Log("active buttons " + Num(f.Call(qxl_Script_scr_button_get_active).Length()));
  }
  const CValue b = Global(tk_tp_button);
  if (n == 20) {
    f.Call(qxl_Script_scr_keyboard_update_buttons);
    Log("keyboard walk MX " + Num(Global(tk_MX)) + " MY " + Num(Global(tk_MY)));
  }
  // A press and a release in one step (the window's events give one or the other).
  if (n == 14) {
    Bind(tkcall_scr_input_lclick_pressed, &qxl_Script_title_probe_true);
    Bind(tkcall_scr_input_lclick_released, &qxl_Script_title_probe_true);
  }
  if (n == 15) {
    Global(tkcall_scr_input_lclick_pressed) = CValue::Method(&qxl_Script_scr_input_lclick_pressed, nullptr);
    Global(tkcall_scr_input_lclick_released) = CValue::Method(&qxl_Script_scr_input_lclick_released, nullptr);
  }
  if (n == 30) f.Of(b, tk_active) = CValue(false);
  if (n == 32) {
    Log("active list " + Num(f.Call(qxl_Script_scr_button_get_active)));
    f.Of(b, tk_active) = CValue(true);
  }
  // The bar: the trunk without extra space, the shoulder verbs on the left.
  if (n == 40) {
    // Both halves open, so the gamepad's focus stays where the triggers put it.
    f.Call(qxl_Script_scr_top_close_button_right_activate, {CValue("shop")});
    f.Call(qxl_Script_scr_top_close_button_left_activate, {CValue("inventory")});
    Log("left mode " + Num(f.Of(bar, tk_tcb_left_current_mode)) + " x " + Array(f.Of(bar, tk_left_sub_button_x)) +
        " enabled " + Array(f.Of(bar, tk_left_sub_button_enabled)) + " tabs " + Tabs(f, true));
  }
  // An open inventory without extra space keeps "rb" from the extra tab (steps 41..51).
  if (n == 41) {
    const CValue inv =
        f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_kit_inventory")});
    f.Of(inv, tk_active) = CValue(true);
    f.Of(inv, tk_holding_item) = CValue(-1);
    f.Of(inv, tk_rc_menu_active) = CValue(false);
    f.Of(inv, tk_seat_dragging) = CValue(-1);
    f.Of(inv, tk_extra_space_available) = CValue(false);
  }
  if (n == 52) f.Call(tkfn_instance_destroy, {Obj(f, "obj_kit_inventory")});
  if (n >= 41) Global(tk_tp_gamepad) = CValue(n < 70 || n >= 90);
  Verbs(n, {{42, "rb"}, {44, "rb"}, {46, "lb"}, {48, "lb"}, {50, "lb"}, {60, "rt"}, {62, "rb"}, {64, "rb"}});
  if (n == 43)
    Clicked("upgrades polled", f.Call(qxl_Script_scr_top_sub_menu_button_clicked,
                                      {CValue("left"), CValue("inventory"), CValue("upgrades")})
                                   .Bool());
  if (n == 43)
    Clicked("upgrades polled again", f.Call(qxl_Script_scr_top_sub_menu_button_clicked,
                                            {CValue("left"), CValue("inventory"), CValue("upgrades")})
                                         .Bool());
  if (n == 51)
    Clicked("trunk tab polled late",
            f.Call(qxl_Script_scr_top_sub_menu_button_clicked, {CValue("left"), CValue("inventory"), CValue("trunk")})
                .Bool());
  if (n == 58) {
    f.Call(qxl_Script_scr_top_close_button_right_activate, {CValue("garage")});
    Log("right mode " + Num(f.Of(bar, tk_tcb_right_current_mode)) + " tabs " + Tabs(f, false));
  }
  if (n == 63) {
    Clicked(
        "garage shop polled in another mode",
        f.Call(qxl_Script_scr_top_sub_menu_button_clicked, {CValue("right"), CValue("quest"), CValue("shop")}).Bool());
  }
  // The mouse: a quest tab hit 20 and 40 pixels right of its laid-out x.
  if (n == 70) {
    f.Call(qxl_Script_scr_top_close_button_right_activate, {CValue("quest")});
    Log("quest x " + Array(f.Of(bar, tk_right_sub_button_x)) + " w " + Array(f.Of(bar, tk_right_sub_button_w)) +
        " tabs " + Tabs(f, false));
  }
  if (n == 80) {
    f.Call(qxl_Script_scr_top_close_button_right_activate, {CValue("no_such_screen")});
    Log("unknown key opens mode " + Num(f.Of(bar, tk_tcb_right_current_mode)));
    f.Of(f.Of(bar, tk_tcb_left_button), tk_clicked) = CValue(true);
    Clicked("trunk close", f.Call(qxl_Script_scr_top_close_button_left_clicked).Bool());
    Log("left mode after " + Num(f.Of(bar, tk_tcb_left_current_mode)));
    const CValue road =
        f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_road_controller")});
    f.Of(road, tk_mode) = CValue("destination");
    f.Call(qxl_Script_scr_top_close_button_left_activate, {CValue("journal")});
    f.Of(f.Of(bar, tk_tcb_left_button), tk_clicked) = CValue(true);
    Clicked("journal close", f.Call(qxl_Script_scr_top_close_button_left_clicked).Bool());
    Log("left mode after " + Num(f.Of(bar, tk_tcb_left_current_mode)) + " open " +
        Num(f.Call(qxl_Script_scr_top_close_button_active, {CValue("left")})));
    Clicked("side other", f.Call(qxl_Script_scr_top_close_button_active, {CValue("middle")}).Bool());
  }
}

// The kit bench's requests, made in the probe's Step (the tooltip drops the
// previous frame's at its Begin Step).
void KitRequests(const CScriptFrame& f, int n) {
  const CValue tip = Obj(f, "obj_tooltip");
  auto show = [&](const char* title, const char* text, const char* type, double id) {
    f.Call(qxl_Script_scr_tooltip_show, {CValue(0), CValue(0), CValue(title), CValue(text), CValue(type), CValue(id)});
  };
  if (n == 100) {
    show("First", "one", "default", -1);
    show("Second", "two", "default", -1);
  }
  if (n == 101) {
    show("Hidden", "three", "default", -1);
    f.Call(qxl_Script_scr_tooltip_hide);
    Log("after hide " + Flag(f.Of(tip, tk_show)));
    show("Shown again", "four", "default", -1);
  }
  if (n == 102 || n == 103) show("Tags", "a, b, c,", "map", -1);
  if (n == 104) {
    show("Tags", "a,b,c,d,e,f", "map", -1);
    Log("six tags without the last: " + Num(f.Of(tip, tk_map_tags)) + " x " + Array(f.Of(tip, tk_map_tag_x)) + " y " +
        Array(f.Of(tip, tk_map_tag_y)));
  }
  if (n == 105)
    show("Plain",
         "\xC2\xA7"
         "amnt left",
         "normal", 4);
  if (n == 106) {
    const CValue shop = f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_shop")});
    f.Of(shop, tk_active) = CValue(true);
    f.Of(shop, tk_sell_multiplier) = CValue(0.5);
    f.Of(shop, tk_buy_multiplier) = CValue(2);
  }
  if (n >= 106 && n <= 108) show("Sling", "A shot", "item", 3);
  if (n == 109) show("Sling", "A shot", "item_shop", 3);
  if (n == 110) {
    const CValue ui = f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_skill_ui")});
    f.Of(ui, tk_rm_frame_x) = CValue(300);
    f.Of(ui, tk_rm_frame_y) = CValue(20);
    f.Of(ui, tk_rm_tt_bg_alpha) = CValue(0.5);
    Global(title_probe_ailment_got) = CValue::Method(&qxl_Script_title_probe_false, nullptr);
    Global(title_probe_got_trait) = CValue::Method(&qxl_Script_title_probe_false, nullptr);
    f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_road_event")});
  }
  if (n == 110 || n == 111) show("Mirror", "In the mirror", "default", -1);
  if (n == 111) f.Call(tkfn_instance_destroy, {Obj(f, "obj_road_event")});
  // A text taller than the 28-pixel surface: an 80-step pause, then 60 steps down.
  if (n >= 120 && n <= 262) {
    Global(tk_tp_height) = CValue(60);
    show("Tall", "many lines", "default", -1);
  }
  if (n == 112) {
    show("Icons", "a, b, c,", "map", -1);
    const CValue list =
        f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_destination_list")});
    f.Of(list, tk_option_ss_icon) = ArrayOf(f, {CValue(1667)});
    QXL_WITH(w, f, tip) { w.Call(qxl_Script_scr_draw_tooltip); }
    Log("drawn at " + Num(TkGet(f, f.Call(tkfn_instance_find, {tip, CValue(0)}), "x")) + "," +
        Num(TkGet(f, f.Call(tkfn_instance_find, {tip, CValue(0)}), "y")) + " i " + Num(f.Of(tip, tk_i)));
  }
}

// 8: the intro's line sets by the endings done (a non-number counts as 0),
// then one intro driven by presses to its fade-out.
void Intro(const CScriptFrame& f, int n) {
  const CValue meta = Obj(f, "obj_meta_save_controller");
  if (n == 2) {
    const CValue counts[] = {CValue(0), CValue(1), CValue(2), CValue(3), CValue(7), CValue("many")};
    for (const CValue& done : counts) {
      f.Of(meta, tk_endings_done) = done;
      const CValue intro = f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_intro")});
      Log("endings " + Num(done) + ": " + Num(f.Of(intro, tk_texts)) + " lines, first \"" +
          Num(f.Of(intro, tk_text)[0]) + "\"");
      f.Call(tkfn_instance_destroy, {intro});
    }
    f.Of(meta, tk_endings_done) = CValue(0);
    f.Call(tkfn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_intro")});
  }
}

// 9: the first title of a trailer build with debug keys: the splash screens
// run, a press in the first picture's linger shortens it, the press-start
// line reads the trailer text and starts invisible, the A key fades it in.
void Trailer(const CScriptFrame& f, int n) {
  if (n == 1) {
    Global(tk_TRAILER_BUILD) = CValue(true);
    Global(tk_DEBUG_COMMANDS) = CValue(true);
    f.Call(tkfn_room_goto, {CValue(4)});
  }
}

const std::map<int, Schedule>& Cases() {
  static const std::map<int, Schedule> cases = {{1, &Opening},  {2, &FromEnding}, {3, &Prompts},
                                                {4, &Restart},  {5, &Restart},    {6, &Restart},
                                                {7, &KitBench}, {8, &Intro},      {9, &Trailer}};
  return cases;
}

QXL_EVENT(obj_title_probe, Create, 0) {
  int which = 0;
  for (const auto& [name, value] : Game_BuildFlagOverrides) {
    if (name == "CASE") which = int(value);
  }
  Global(tk_tp_case) = CValue(which);
  Global(tk_tp_step) = CValue(0);
  Global(tk_tp_gamepad) = CValue(false);
  Global(tk_tp_verbs) = CValue("");
  Global(tk_tp_sounds) = CValue("");
  Global(tk_tp_log) = CValue("");
  Global(tk_tp_calls) = CValue("");
  Global(tk_tp_true_ending) = CValue(false);
  // A release build's flags and colours (the first setup is not in this game).
  Global(tk_DEBUG_COMMANDS) = CValue(false);
  Global(tk_TRAILER_BUILD) = CValue(false);
  Global(tk_SKIP_INTRO) = CValue(false);
  Global(var_STREAMER_MODE) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  Global(tk_RESTARTING) = CValue(false);
  Global(tk_RESTART_FROM_ENDING) = CValue(false);
  Global(tk_BUILD_STRING) = CValue("1.1.0.1");
  Global(tk_MENU_COL) = CValue(1448724);
  Global(tk_TEXT_COL) = CValue(14482941);
  Global(tk_TITLE_SCREEN_MUSIC) = CValue(-1);
  Global(tk_NEW_GAME) = CValue(false);
  Bind(tkcall_input_player_using_gamepad, &qxl_Script_title_probe_gamepad);
  Bind(tkcall_input_check_pressed, &qxl_Script_title_probe_pressed);
  Bind(tkcall_input_check_repeat, &qxl_Script_title_probe_false);
  Bind(tkcall_scr_waiting_for_tutorial, &qxl_Script_title_probe_false);
  Bind(tkcall_scr_sfx_play, &qxl_Script_title_probe_sfx);
  Bind(tkcall_scr_ending_get_id, &qxl_Script_title_probe_ending_id);
  Bind(tkcall_scr_ending_got, &qxl_Script_title_probe_ending_got);
  Bind(tkcall_scr_ending_unlock_get_id, &qxl_Script_title_probe_unlock_id);
  Bind(tkcall_scr_ending_unlock_got, &qxl_Script_title_probe_unlock_got);
  Bind(tkcall_scr_load_settings, &qxl_Script_title_probe_settings);
  Bind(tkcall_scr_load_game, &qxl_Script_title_probe_load_game);
  Bind(tkcall_scr_open_options, &qxl_Script_title_probe_options);
  Bind(tkcall_scr_hh_list_reset_talks, &qxl_Script_title_probe_talks);
  Bind(tkcall_scr_hh_list_reset_pickedup_status, &qxl_Script_title_probe_pickedup);
  Bind(tkcall_scr_car_driver_set_offset, &qxl_Script_title_probe_offset);
  Bind(tkcall_scr_save_game, &qxl_Script_title_probe_save);
  Bind(tkcall_scr_trigger_any_top_button_activate, &qxl_Script_title_probe_named);
  Bind(tkcall_scr_dashboard_start_copy_fade, &qxl_Script_title_probe_fade);
  Bind(tkcall_scr_item_get_price, &qxl_Script_title_probe_price);
  Bind(tkcall_scr_item_get_charges, &qxl_Script_title_probe_charges);
  Bind(tkcall_scr_item_get_type, &qxl_Script_title_probe_type);
  Bind(tkcall_scr_item_get_pattern, &qxl_Script_title_probe_pattern);
  Bind(tkcall_scr_get_threat_pattern_sprite_string, &qxl_Script_title_probe_pattern_text);
  Bind(tkcall_scr_destination_option_get_id, &qxl_Script_title_probe_option_id);
  // The meta save as read: no endings, no save, no tutorial reset.
  const CValue meta = TkObj(f, "obj_meta_save_controller");
  f.Of(meta, tk_endings_done) = CValue(0);
  f.Of(meta, tk_save_exists) = CValue(false);
  f.Of(meta, tk_reset_tutorials) = CValue(false);
  // The map as the input controller reads it: closed.
  const CValue map = TkObj(f, "obj_map");
  f.Of(map, tk_show) = CValue(false);
  f.Of(map, tk_gp_mode) = CValue("normal");
  f.Of(map, tk_gp_calendar_focus) = CValue(false);
  // The sound controller is the real one: its creation made the music filter, emitter and bus levels.
}

QXL_EVENT(obj_title_probe, Step, 1) {
  ++Global(tk_tp_step);
  const auto it = Cases().find(Case());
  if (it != Cases().end()) it->second(f, Step());
}

QXL_EVENT(obj_title_probe, Step, 0) {
  if (Case() == 7) KitRequests(f, Step());
}

QXL_EVENT(obj_title_probe, Step, 2) {
  const int n = Step();
  if (Case() == 1 && n >= 858 && n <= 869 && TkExists(f, "obj_title_screen_controller")) Log(MenuState(f));
  if (Case() == 2 && TkExists(f, "obj_title_screen_controller") &&
      (n == 6 || n == 304 || n == 305 || (n >= 349 && n <= 363))) {
    Log(MenuState(f) + " zoom " + Num(f.Of(Title(f), tk_zoom_t)) + "/" + Num(f.Of(Title(f), tk_zoom_time)) + " book " +
        Num(f.Of(Title(f), tk_book_ii)));
  }
  if (Case() == 7 && ((n >= 3 && n <= 36) || (n >= 41 && n <= 66) || (n >= 71 && n <= 80))) {
    const CValue bar = Bar(f);
    Log("button " + ButtonState(f, Global(tk_tp_button)) + " left tabs " + Tabs(f, true) + " right tabs " +
        Tabs(f, false) + " hovered " + Num(f.Of(bar, tk_right_sub_button_hovered)) + " focus " +
        Num(f.Of(Obj(f, "obj_input_controller"), tk_gamepad_screen_focus)));
  }
  if (Case() == 8 && TkExists(f, "obj_intro") && n >= 30) {
    const CValue intro = Obj(f, "obj_intro");
    Log(Num(f.Of(intro, tk_mode)) + " line " + Num(f.Of(intro, tk_current_text)) + " alpha " +
        Num(f.Of(intro, tk_text_overall_alpha)));
  }
  if (Case() == 3) {
    if (TkExists(f, "obj_title_screen_controller") && ((n >= 4 && n <= 14) || (n >= 50 && n <= 56))) {
      Log(MenuState(f));
    }
    QXL_WITH(w, f, TkObj(f, "obj_prompt")) {
      Log("question " + TkText(w.Self(tk_title)) + " gp " + TkText(w.Self(tk_gp_pos)) + " choice " +
          TkText(w.Self(tk_choice)));
    }
    QXL_WITH(w, f, TkObj(f, "obj_prompt_empty")) {
      Log("message " + TkText(w.Self(tk_title)) + " choice " + TkText(w.Self(tk_choice)));
    }
  }
}

// After every End Step: what the tooltip laid out in this frame.
QXL_EVENT(obj_title_probe, Draw, 72) {
  const int n = Step();
  if (Case() == 7 && (n == 120 || n == 198 || n == 199 || n == 200 || n == 229 || n == 259 || n == 260)) {
    Log("scroll " + Num(TkFieldOf(f, "obj_tooltip", "scrib_scroll_mode")) + " y " +
        Num(TkFieldOf(f, "obj_tooltip", "scrib_scroll_y")) + " linger " +
        Num(TkFieldOf(f, "obj_tooltip", "scrib_linger_t")));
  }
  if (Case() == 7 && n >= 100 && n <= 112) {
    const CValue tip = Obj(f, "obj_tooltip");
    Log("tooltip " + Num(TkFieldOf(f, "obj_tooltip", "title")) + " / " + Num(TkFieldOf(f, "obj_tooltip", "text")) +
        " show " + Flag(TkFieldOf(f, "obj_tooltip", "show")) + " pos " + Num(TkFieldOf(f, "obj_tooltip", "tt_pos")) +
        " at " + Num(TkFieldOf(f, "obj_tooltip", "tt_x")) + "," + Num(TkFieldOf(f, "obj_tooltip", "tt_y")) +
        " corners " + Num(TkFieldOf(f, "obj_tooltip", "tt_text_top_left")) + " | " +
        Num(TkFieldOf(f, "obj_tooltip", "tt_text_top_right")) + " scroll " +
        Num(TkFieldOf(f, "obj_tooltip", "scrib_scroll_mode")) + " tags " +
        Num(TkFieldOf(f, "obj_tooltip", "map_tags")) + " " + Array(TkFieldOf(f, "obj_tooltip", "map_tag_x")) +
        Array(TkFieldOf(f, "obj_tooltip", "map_tag_y")));
  }
}

}  // namespace title_game
