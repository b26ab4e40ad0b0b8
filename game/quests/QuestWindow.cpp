// The quest offer window: a quest sheet, or for a main quest a sealed
// envelope the player tears open to reach its postcard. The window closes
// in the step that sets `destroy` and never twice: accept and decline in
// one step add the quest once. Accepting needs the envelope open (main
// quests) and a press of its own; the tearing progress survives letting go.
#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/quests/QuestNames.h"
#include "game/quests/QuestScripts.h"

namespace quest_window {

// Carries a quest offer from its creation to the player's answer through fields on one window
// instance. scr_create_quest_window makes the instance, which runs Create for the defaults and
// buttons, and then writes the quest's own text, destination and layout over them. Step advances
// the tweens, reads the buttons and destroys the window, while Draw paints from the same fields
// and Destroy releases the buttons and the sound. Because the script overwrites what Create set, a
// default changed in Create may still be replaced for main quests.
CValue Object(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

bool Exists(const CScriptFrame& f, const CValue& what) { return f.Call(fn_instance_exists, {what}).Bool(); }
// Takes an object's name and resolves it to its index first, so the answer is true while at least
// one instance of that object exists.
bool Exists(const CScriptFrame& f, const char* object) { return Exists(f, Object(f, object)); }

// The existence test has to come first, since without an obj_map instance there is no show field
// to read.
bool MapShowing(const CScriptFrame& f) { return Exists(f, "obj_map") && f.Of(Object(f, "obj_map"), var_show).Bool(); }

double Width(const CScriptFrame& f, const CValue& sprite) { return f.Call(qf_sprite_get_width, {sprite}).Real(); }
double Height(const CScriptFrame& f, const CValue& sprite) { return f.Call(qf_sprite_get_height, {sprite}).Real(); }
CValue Round(const CScriptFrame& f, const CValue& v) { return f.Call(qf_round, {v}); }

// A button field; nothing while the kit has made no button.
CValue Get(const CScriptFrame& f, const CValue& button, const CVariableBinding& field) {
  return button.IsUndefined() ? CValue() : CValue(f.Of(button, field));
}
void Set(const CScriptFrame& f, const CValue& button, const CVariableBinding& field, const CValue& value) {
  // A write to a missing button is dropped, so the layout code can run unchanged without buttons.
  if (!button.IsUndefined()) f.Of(button, field) = value;
}

// The tearing sound's calls; none while no sound plays in this build.
bool SoundPaused(const CScriptFrame& f, const CValue& sound) {
  // A missing sound counts as not paused, so code that acts on "not paused" must also test for
  // undefined, as Step does before it pauses.
  return !sound.IsUndefined() && f.Call(qf_audio_is_paused, {sound}).Bool();
}
void Sound(const CScriptFrame& f, const CFunctionBinding& fn, const CValue& sound) {
  if (!sound.IsUndefined()) f.Call(fn, {sound});
}

// "§dest" and "§location" name the quest's place.
std::string Places(std::string text, const std::string& place) {
  // The two bytes are the UTF-8 form of the section sign. The literal is split because a hex
  // escape takes in every hex digit after it, and the "de" of "dest" would become part of the
  // escape. With an empty place the markers simply vanish.
  Text_ReplaceAll(&text, "\xC2\xA7" "dest", place);
  Text_ReplaceAll(&text, "\xC2\xA7" "location", place);
  return text;
}

// A value without text gives an empty string, because a std::string must not be built from a null
// pointer.
std::string TextOf(const CValue& v) { return v.Text() != nullptr ? v.Text() : ""; }

// Eight compass words, 0 degrees east and counted counter-clockwise.
const char* Compass(double degrees) {
  static const char* const kWords[] = {"east", "north-east", "north", "north-west",
                                       "west", "south-west", "south", "south-east"};
  // Adding half a sector, 22.5, centres each word on its direction. 350 degrees becomes 372.5,
  // wraps to 12.5 and gives 0, east; 100 becomes 122.5, and 122.5 / 45 is 2.7, which gives 2,
  // north.
  const int k = int(std::floor(std::fmod(degrees + 22.5, 360.0) / 45.0)) % 8;
  // An angle below -22.5 leaves k negative, and this keeps the index inside the table.
  return kWords[k < 0 ? 0 : k];
}

}  // namespace quest_window

// Fills in the defaults for an ordinary quest and makes the three buttons. It runs inside the
// instance_create_depth call of scr_create_quest_window, so the script can rely on buttons and
// sizes being there as soon as that call returns.
QXL_EVENT(obj_quest_window, Create, 0) {
  using quest_window::Height;
  using quest_window::Round;
  using quest_window::Width;
  Game_SetDepth(f, -12);
  f.Self(qv_is_main_quest) = CValue(false);
  f.Self(qv_envelope) = CValue(false);
  // -1 stands for no destination to show; any other value makes Step open the map on it when the
  // window closes.
  f.Self(qv_show_new_dest) = CValue(-1);
  f.Self(qv_qv_hh) = CValue(-1);
  f.Self(qv_qv_quest_id) = CValue(-1);
  f.Self(qv_qv_title) = CValue("TITLE");
  f.Self(qv_qv_desc) = CValue("IL YIOIYOIO");
  f.Self(qv_destroy) = CValue(false);
  f.Self(qv_undeclineable) = CValue(false);

  f.Self(qv_postcard_bg) = CValue(3291);
  f.Self(qv_postcard_bg_w) = CValue(Width(f, CValue(3291)));
  f.Self(qv_postcard_bg_h) = CValue(Height(f, CValue(3291)));
  f.Self(qv_qv_bg) = CValue(3560);
  f.Self(qv_qv_bg_w) = CValue(Width(f, CValue(3560)));
  f.Self(qv_qv_bg_h) = CValue(Height(f, CValue(3560)));
  const CValue bgW = f.Self(qv_qv_bg_w);
  // Subtracting half the width centres the panel on x 240. A panel 160 wide would rest at 160
  // here, and at 280 for the right-hand place centred on 360.
  f.Self(qv_qv_bg_x) = Round(f, 240 - bgW * 0.5);
  f.Self(qv_qv_bg_y) = CValue(22);
  f.Self(qv_qv_bg_x_center) = f.Self(qv_qv_bg_x);
  f.Self(qv_qv_bg_x_right) = Round(f, 360 - bgW * 0.5);
  f.Self(qv_qv_title_x) = Round(f, bgW * 0.5);
  f.Self(qv_qv_title_y) = CValue(4);
  f.Self(qv_qv_desc_x) = CValue(6);
  f.Self(qv_qv_desc_y) = CValue(22);
  // Leaves the same 6 pixel margin on the right as on the left.
  f.Self(qv_qv_desc_w) = Round(f, bgW - 2 * CValue(f.Self(qv_qv_desc_x)));

  // One less than the window's own -12, and in GameMaker the lower depth lies nearer the viewer.
  const CValue depth = CValue(-13);
  f.Self(qv_qv_button_x) = CValue(f.Self(qv_qv_desc_x)) + 10;
  f.Self(qv_qv_button_y) = CValue(139);
  // This position is still relative to the panel, unlike those of the two buttons below; the
  // panel's position is added later, by the creation script and by Step.
  f.Self(qv_qv_location_button) = Game_CallByName(
      f, qv_scr_create_button_text, {f.Self(qv_qv_button_x), f.Self(qv_qv_button_y), depth, CValue("location"), 45});
  // Stays inactive until the creation script finds that the quest leads to one single destination.
  quest_window::Set(f, f.Self(qv_qv_location_button), var_active, CValue(false));
  const CValue bgX = f.Self(qv_qv_bg_x), bgY = f.Self(qv_qv_bg_y);
  f.Self(qv_qv_accept_button_x) = CValue(2);
  f.Self(qv_qv_accept_button_y) = CValue(148);
  f.Self(qv_qv_accept_button_sprite) = CValue(3558);
  f.Self(qv_qv_accept_button_w) = CValue(Width(f, CValue(3558)));
  f.Self(qv_qv_accept_button_h) = CValue(Height(f, CValue(3558)));
  // The button gets a screen position, while the offset fields stay relative to the panel so that
  // Step can place the button again when the panel moves.
  f.Self(qv_qv_accept_button) = Game_CallByName(
      f, qv_scr_create_button,
      {bgX + CValue(f.Self(qv_qv_accept_button_x)), bgY + CValue(f.Self(qv_qv_accept_button_y)), depth,
       f.Self(qv_qv_accept_button_sprite), f.Self(qv_qv_accept_button_w), f.Self(qv_qv_accept_button_h)});
  f.Self(qv_qv_decline_button_x) = CValue(78);
  f.Self(qv_qv_decline_button_y) = CValue(148);
  f.Self(qv_qv_decline_button_sprite) = CValue(3559);
  f.Self(qv_qv_decline_button_w) = CValue(Width(f, CValue(3559)));
  f.Self(qv_qv_decline_button_h) = CValue(Height(f, CValue(3559)));
  f.Self(qv_qv_decline_button) = Game_CallByName(
      f, qv_scr_create_button,
      {bgX + CValue(f.Self(qv_qv_decline_button_x)), bgY + CValue(f.Self(qv_qv_decline_button_y)), depth,
       f.Self(qv_qv_decline_button_sprite), f.Self(qv_qv_decline_button_w), f.Self(qv_qv_decline_button_h)});
  // Fades the accept button alone; a main quest sets it to 0 and lets it rise with the postcard.
  f.Self(qv_button_alpha) = CValue(1);

  f.Self(qv_tween_in) = CValue(true);
  f.Self(qv_tween_in_t) = CValue(0);
  f.Self(qv_tween_in_time) = CValue(60);
  f.Self(qv_tween_in_y_start) = CValue(270);
  // Must read the resting height, 22, before the panel is moved to its start. Main quests replace
  // this goal with 30.
  f.Self(qv_tween_in_y_goal) = f.Self(qv_qv_bg_y);
  // Only now, with the buttons made at the resting place, does the view drop below the screen.
  f.Self(qv_qv_bg_y) = f.Self(qv_tween_in_y_start);
  f.Self(qv_qv_tween_right) = CValue(false);
  f.Self(qv_qv_tween_right_t) = CValue(0);
  f.Self(qv_qv_tween_right_time) = CValue(50);

  f.Self(qv_envelope_sprite) = CValue(3293);
  f.Self(qv_envelope_w) = CValue(Width(f, CValue(3293)));
  f.Self(qv_envelope_h) = CValue(Height(f, CValue(3293)));
  // The frame count of the tearing animation; Step runs the frame from 0 to this count less 1.
  f.Self(qv_envelope_iis) = f.Call(qf_sprite_get_number, {CValue(3294)});
  f.Self(qv_envelope_ii) = CValue(0);
  const CValue envW = f.Self(qv_envelope_w), envH = f.Self(qv_envelope_h);
  // Centres the envelope over the postcard as an offset from the postcard's corner. An envelope 20
  // pixels wider gets -10, so it sticks out equally on both sides.
  f.Self(qv_envelope_extra_x) = -Round(f, (envW - CValue(f.Self(qv_postcard_bg_w))) * 0.5).Real();
  f.Self(qv_envelope_extra_y) = -Round(f, (envH - CValue(f.Self(qv_postcard_bg_h))) * 0.5).Real();
  f.Self(qv_envelope_title_x) = envW * 0.5;
  f.Self(qv_envelope_title_y) = CValue(40);
  f.Self(qv_envelope_open_text) = CValue("Click and hold to open envelope");
  f.Self(qv_envelope_open_text_gp) = CValue("Hold A to open envelope");
  f.Self(qv_envelope_open_text_x) = envW * 0.5;
  f.Self(qv_envelope_open_text_y) = envH - 36;
  f.Self(qv_envelope_hover) = CValue(false);
  f.Self(qv_envelope_open) = CValue(false);

  f.Self(qv_envelope_rip_t) = CValue(0);
  f.Self(qv_envelope_rip_time) = CValue(60);
  f.Self(qv_rip_sound) = Game_CallByName(f, qv_scr_sfx_play, {CValue(348), CValue(true)});
  // The sound is started and paused at once, so that Step can resume and pause the same playing
  // sound as the player holds and lets go.
  quest_window::Sound(f, qf_audio_pause_sound, f.Self(qv_rip_sound));
  f.Self(qv_rip_pitch) = CValue(1);
  f.Self(qv_rip_pitch_goal) = CValue(1.9);
  f.Self(qv_envelope_shake_x) = CValue(0);
  f.Self(qv_envelope_shake_y) = CValue(0);

  f.Self(qv_envelope_bob_y) = CValue(0);
  f.Self(qv_envelope_bob_amp) = CValue(4);
  // With 0.05 radians a step, one full bob takes about 126 steps and swings 4 pixels either way.
  f.Self(qv_envelope_bob_freq) = CValue(0.05);
  f.Self(qv_envelope_bob_t) = CValue(0);

  f.Self(qv_envelope_tween_y) = CValue(0);
  f.Self(qv_envelope_tween_y_goal) = CValue(270);
  f.Self(qv_envelope_tween_out) = CValue(false);
  f.Self(qv_envelope_tween_out_t) = CValue(0);
  f.Self(qv_envelope_tween_out_time) = CValue(60);
  // Must not be shorter than the envelope's own 60 steps: the end of the postcard's tween clears
  // the envelope flag, and with it the block in Step that moves the envelope.
  f.Self(qv_envelope_pc_tween_out_time) = CValue(120);
  f.Self(qv_envelope_pc_tween_y) = CValue(0);
  f.Self(qv_envelope_pc_tween_out) = CValue(false);
  f.Self(qv_envelope_pc_tween_out_t) = CValue(0);

  f.Self(qv_draw_objectives) = CValue(false);
  f.Self(qv_objectives_x) = CValue(161);
  f.Self(qv_objectives_y_start) = CValue(64);
  f.Self(qv_objectives_spc) = CValue(13);
  f.Self(qv_title_col) = CValue(0xDCFDFD);
  f.Self(qv_text_col) = CValue(0xA2B8AB);
  // The same two colours as the numbers above, written for text markup. GameMaker numbers hold
  // blue in the high byte and markup starts with red, so 0xDCFDFD and #fdfddc match. Change both
  // forms together.
  f.Self(qv_title_col_hex) = CValue("#fdfddc");
  f.Self(qv_text_col_hex) = CValue("#abb8a2");
  f.Self(qv_qv_pc_text_col) = CValue(0xA48363);
  f.Self(qv_envelope_text_col) = CValue(0x3F509E);
  f.Self(qv_envelope_top_col) = CValue(0x384F5A);
}

// Works in a fixed order: envelope, button presses, panel tweens, button positions, closing.
// Buttons are placed after the tweens so that they do not trail the panel by a step.
QXL_EVENT(obj_quest_window, Step, 0) {
  using quest_window::Get;
  using quest_window::Set;
  const CValue mx = Global(var_MX), my = Global(var_MY);
  const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad).Bool();
  // Cleared at the start of each step, so the shaking stops as soon as the player lets go.
  f.Self(qv_envelope_shake_x) = CValue(0);
  f.Self(qv_envelope_shake_y) = CValue(0);
  const CValue sound = f.Self(qv_rip_sound);

  if (f.Self(qv_envelope).Bool()) {
    if (f.Self(qv_envelope_open).Bool()) {
      const CValue bob = f.Self(qv_envelope_bob_y);
      f.Self(qv_envelope_bob_y) = quest_window::Round(f, bob - bob * 0.01);
    } else {
      const CValue left = CValue(f.Self(qv_qv_bg_x)) + CValue(f.Self(qv_envelope_extra_x));
      // Includes the bob, so the area that reacts to the pointer moves with the drawn envelope.
      const CValue top =
          CValue(f.Self(qv_qv_bg_y)) + CValue(f.Self(qv_envelope_bob_y)) + CValue(f.Self(qv_envelope_extra_y));
      f.Self(qv_envelope_hover) = CValue(false);
      if (mx >= left && mx < left + CValue(f.Self(qv_envelope_w)) && my >= top &&
          my < top + CValue(f.Self(qv_envelope_h))) {
        if (quest_window::Exists(f, "obj_input_controller")) {
          f.Of(quest_window::Object(f, "obj_input_controller"), var_mouse_ii) = CValue(1);
        }
        f.Self(qv_envelope_hover) = CValue(true);
      }
      ++f.Self(qv_envelope_bob_t);
      f.Self(qv_envelope_bob_y) =
          f.Call(fn_sin, {CValue(f.Self(qv_envelope_bob_t)) * CValue(f.Self(qv_envelope_bob_freq))}) *
          CValue(f.Self(qv_envelope_bob_amp));
      // A gamepad has no pointer to place on the envelope, so it counts as hovering whatever the
      // mouse position.
      if (gamepad) f.Self(qv_envelope_hover) = CValue(true);
      const bool holding = Game_CallByName(f, qv_scr_input_lclick).Bool() ||
                           Game_CallByName(f, qv_input_check, {CValue("accept")}).Bool();
      if (holding && f.Self(qv_envelope_hover).Bool()) {
        if (quest_window::SoundPaused(f, sound)) f.Call(qf_audio_resume_sound, {sound});
        // Grows only while the player holds and is not reset on release, so 60 held steps open the
        // envelope even when they are spread over several holds.
        ++f.Self(qv_envelope_rip_t);
        f.Self(qv_envelope_shake_x) = f.Call(fn_random_range, {CValue(1), CValue(-1)});
        f.Self(qv_envelope_shake_y) = f.Call(fn_random_range, {CValue(1), CValue(-1)});
        const CValue t = f.Self(qv_envelope_rip_t), time = f.Self(qv_envelope_rip_time);
        // The tween takes the time, the start, the change and the duration, not the end value;
        // hence the frame count less 1 as the change from 0.
        f.Self(qv_envelope_ii) =
            f.Call(qxl_Script_scr_tween_in_out_sin, {t, CValue(0), CValue(f.Self(qv_envelope_iis)) - 1, time});
        // Starts at 1 and changes by 0.9, so halfway, at step 30 of 60, the pitch is 1.45, and it
        // ends at 1.9.
        f.Self(qv_rip_pitch) =
            f.Call(qxl_Script_scr_tween_in_out_sin, {t, CValue(1), CValue(f.Self(qv_rip_pitch_goal)) - 1, time});
        if (!sound.IsUndefined()) f.Call(qf_audio_sound_pitch, {sound, f.Self(qv_rip_pitch)});
        if (t >= time) {
          // Opening shuts this branch for good, so the two tearing sounds play once. Both tweens
          // begin in this same step, because their blocks come further down.
          f.Self(qv_envelope_open) = CValue(true);
          f.Self(qv_envelope_tween_out) = CValue(true);
          f.Self(qv_envelope_pc_tween_out) = CValue(true);
          Game_CallByName(f, qv_scr_sfx_play, {CValue(346)});
          Game_CallByName(f, qv_scr_sfx_play, {CValue(347)});
          quest_window::Sound(f, qf_audio_stop_sound, sound);
        }
      } else if (!sound.IsUndefined() && !quest_window::SoundPaused(f, sound)) {
        f.Call(qf_audio_pause_sound, {sound});
      }
    }
    if (f.Self(qv_envelope_pc_tween_out).Bool()) {
      ++f.Self(qv_envelope_pc_tween_out_t);
      const CValue t = f.Self(qv_envelope_pc_tween_out_t), time = f.Self(qv_envelope_pc_tween_out_time);
      // Lifts the postcard by 270 - 10 = 260 pixels against the envelope's fall of 270, which Draw
      // adds to the postcard as well. The postcard therefore ends 10 pixels below its resting
      // place while the envelope leaves the screen.
      f.Self(qv_envelope_pc_tween_y) = f.Call(
          qxl_Script_scr_tween_ease_out_back, {t, CValue(0), -(CValue(f.Self(qv_envelope_tween_y_goal)) - 10).Real(), time});
      f.Self(qv_button_alpha) = f.Call(qxl_Script_scr_tween_in_lin, {t, CValue(0), CValue(1), time});
      if (t >= time) {
        f.Self(qv_envelope_pc_tween_out) = CValue(false);
        // Ends the whole envelope stage: this block is skipped from now on and Draw leaves the
        // envelope out. The tween offsets keep their last values, and those hold the postcard in
        // place.
        f.Self(qv_envelope) = CValue(false);
      }
    }
    if (f.Self(qv_envelope_tween_out).Bool()) {
      ++f.Self(qv_envelope_tween_out_t);
      const CValue t = f.Self(qv_envelope_tween_out_t), time = f.Self(qv_envelope_tween_out_time);
      f.Self(qv_envelope_tween_y) =
          f.Call(qxl_Script_scr_tween_in_out_sin, {t, CValue(0), f.Self(qv_envelope_tween_y_goal), time});
      if (t >= time) f.Self(qv_envelope_tween_out) = CValue(false);
    }
  }

  const CValue accept = f.Self(qv_qv_accept_button);
  const CValue decline = f.Self(qv_qv_decline_button);
  const CValue location = f.Self(qv_qv_location_button);
  // An ordinary quest can be accepted at once. For a main quest this depends on the envelope being
  // open, not on the button's fade, so accept already works while the postcard is still rising.
  const bool acceptable = !f.Self(qv_is_main_quest).Bool() || f.Self(qv_envelope_open).Bool();
  if (acceptable && (Get(f, accept, qv_clicked).Bool() ||
                     Game_CallByName(f, var_input_check_pressed, {CValue("accept")}).Bool())) {
    if (quest_window::MapShowing(f)) Game_CallByName(f, qv_scr_map_close);
    // scr_quest_add is given the quest's dev name, so the id is translated first.
    const CValue name = f.Call(qxl_Script_scr_quest_get_dev_name, {f.Self(qv_qv_quest_id)});
    f.Call(qxl_Script_scr_quest_add, {name, CValue(-1), f.Self(qv_qv_hh)});
    // Only marks the window; the rest of the step still runs and the closing happens at the
    // bottom.
    f.Self(qv_destroy) = CValue(true);
  }
  if (Get(f, decline, qv_clicked).Bool()) {
    if (quest_window::MapShowing(f)) Game_CallByName(f, qv_scr_map_close);
    f.Self(qv_destroy) = CValue(true);
  }
  if (Get(f, location, qv_clicked).Bool()) {
    f.Self(qv_qv_tween_right) = CValue(true);
    // Opens the map only when it is not showing, then hands it the destination and starts the
    // focus on that destination's coordinates. The index is valid because the creation script sets
    // it in the same branch that activates this button.
    if (!quest_window::MapShowing(f)) Game_CallByName(f, qv_scr_map_open, {CValue("quest_preview")});
    const CValue map = quest_window::Object(f, "obj_map");
    const int32_t dest = f.Self(qv_qv_dest).Int();
    f.Of(map, qv_quest_dest) = f.Self(qv_qv_dest);
    Game_CallByName(f, qv_scr_map_start_focus_tween, {f.Of(map, qv_dest_x)[dest], f.Of(map, qv_dest_y)[dest]});
    // The window stays open after this click, so the flag is cleared to keep the next step from
    // handling it again.
    Set(f, location, qv_clicked, CValue(false));
  }
  if (f.Self(qv_qv_tween_right).Bool()) {
    ++f.Self(qv_qv_tween_right_t);
    const CValue t = f.Self(qv_qv_tween_right_t), time = f.Self(qv_qv_tween_right_time);
    const CValue from = f.Self(qv_qv_bg_x_center);
    // Slides the panel to the right-hand place over 50 steps, about 120 pixels, with half of that
    // done at step 25.
    f.Self(qv_qv_bg_x) =
        f.Call(qxl_Script_scr_tween_in_out_sin, {t, from, CValue(f.Self(qv_qv_bg_x_right)) - from, time});
    if (t >= time) f.Self(qv_qv_tween_right) = CValue(false);
  }
  if (f.Self(qv_tween_in).Bool()) {
    ++f.Self(qv_tween_in_t);
    const CValue t = f.Self(qv_tween_in_t), time = f.Self(qv_tween_in_time);
    const CValue from = f.Self(qv_tween_in_y_start);
    // Rises from 270 to the goal, so the change is negative: -248 for an ordinary quest and -240
    // for a main one. It moves only the height, so it can overlap with the slide to the right.
    f.Self(qv_qv_bg_y) =
        f.Call(qxl_Script_scr_tween_in_out_sin, {t, from, CValue(f.Self(qv_tween_in_y_goal)) - from, time});
    if (t >= time) f.Self(qv_tween_in) = CValue(false);
  }
  // A main quest's accept button was given a fixed screen position at creation and must not be
  // pulled along with the postcard.
  if (!f.Self(qv_is_main_quest).Bool()) {
    const CValue x = f.Self(qv_qv_bg_x), y = f.Self(qv_qv_bg_y);
    Set(f, accept, qv_x, x + CValue(f.Self(qv_qv_accept_button_x)));
    Set(f, accept, qv_y, y + CValue(f.Self(qv_qv_accept_button_y)));
    Set(f, decline, qv_x, x + CValue(f.Self(qv_qv_decline_button_x)));
    Set(f, decline, qv_y, y + CValue(f.Self(qv_qv_decline_button_y)));
    // The location button is anchored at its middle, so half its width is added to keep its left
    // edge at the offset.
    Set(f, location, qv_x, x + CValue(f.Self(qv_qv_button_x)) + Get(f, location, qv_w) * 0.5);
    Set(f, location, qv_y, y + CValue(f.Self(qv_qv_button_y)));
  }
  // Comes last so that any reason to close, or several in one step, leads to a single destroy
  // after the other work is finished.
  if (f.Self(qv_destroy).Bool()) {
    if (quest_window::Exists(f, "obj_world_drawer") &&
        f.Of(quest_window::Object(f, "obj_world_drawer"), var_full_screen_blur).Bool()) {
      // Undoes the blur that a main quest turns on; the test leaves the call out when no blur is
      // active.
      f.Call(qxl_Script_scr_full_screen_blur, {CValue(false)});
    }
    if (f.Self(qv_show_new_dest) != -1) {
      f.Of(quest_window::Object(f, "obj_map"), qv_show_dest) = f.Self(qv_show_new_dest);
      Game_CallByName(f, qv_scr_map_open, {CValue("show_new_dest")});
    }
    f.Call(fn_instance_destroy);
  }
}

QXL_EVENT(obj_quest_window, Destroy, 0) {
  // The buttons are instances of their own and do not go away with the window. Each is tested
  // first, since it may be missing or already gone.
  for (const CVariableBinding* b : {&qv_qv_location_button, &qv_qv_accept_button, &qv_qv_decline_button}) {
    const CValue button = f.Self(*b);
    if (!button.IsUndefined() && quest_window::Exists(f, button)) f.Call(fn_instance_destroy, {button});
  }
  const CValue sound = f.Self(qv_rip_sound);
  if (!sound.IsUndefined() && f.Call(qf_audio_is_playing, {sound}).Bool()) f.Call(qf_audio_stop_sound, {sound});
  // During character creation the closing of this window leads on to the "intro" mode, whether the
  // quest was accepted or declined.
  if (quest_window::Exists(f, "obj_character_creation")) {
    f.Of(quest_window::Object(f, "obj_character_creation"), qv_main_mode) = CValue("intro");
  }
}

// Runs as Draw End, after the normal draw events. Alignment, font, colour and alpha are shared
// drawing state, so each section sets what it needs instead of relying on the one before.
QXL_EVENT(obj_quest_window, Draw, 73) {
  f.Call(qxl_Script_scr_draw_gui_begin_unblurred);
  const CValue qx = CValue(f.Self(qv_qv_bg_x)) + CValue(f.Self(qv_envelope_shake_x));
  // Adds up all the vertical movements of the postcard. Once the envelope is gone, 270 and -260
  // leave 10 pixels here; for an ordinary quest the added terms are zero.
  const CValue qy = CValue(f.Self(qv_qv_bg_y)) + CValue(f.Self(qv_envelope_bob_y)) +
                    CValue(f.Self(qv_envelope_tween_y)) + CValue(f.Self(qv_envelope_pc_tween_y)) +
                    CValue(f.Self(qv_envelope_shake_y));
  const bool main = f.Self(qv_is_main_quest).Bool();
  f.Call(fn_draw_sprite, {f.Self(qv_qv_bg), CValue(0), qx, qy});
  if (!main) {
    f.Call(qf_draw_set_font, {CValue(39)});
    f.Call(fn_draw_set_halign, {CValue(1)});
    f.Call(fn_draw_set_valign, {CValue(0)});
    f.Call(fn_draw_set_colour, {f.Self(qv_title_col)});
    f.Call(fn_draw_text, {qx + CValue(f.Self(qv_qv_title_x)), qy + CValue(f.Self(qv_qv_title_y)), f.Self(qv_qv_title)});
  }
  f.Call(qf_draw_set_font, {CValue(45)});
  f.Call(fn_draw_set_halign, {CValue(0)});
  f.Call(fn_draw_set_valign, {CValue(0)});
  f.Call(fn_draw_set_colour, {f.Self(qv_text_col)});
  CValue dx = qx + CValue(f.Self(qv_qv_desc_x)), dy = qy + CValue(f.Self(qv_qv_desc_y));
  if (main) {
    // Postcard text starts closer to the corner: the offsets of 6 and 22 become 10 and 10.
    dx = dx + 4;
    dy = dy - 12;
    f.Call(qf_draw_set_font, {CValue(7)});
    f.Call(fn_draw_set_colour, {f.Self(qv_qv_pc_text_col)});
    f.Call(fn_draw_text_ext, {dx, dy, f.Self(qv_qv_desc), CValue(8), f.Self(qv_qv_desc_w)});
  } else {
    // An ordinary quest's text carries colour tags put in by Offer, so it goes through the markup
    // renderer; plain text drawing, as used for the postcard, would print the tags. The prefix
    // sets the alignment and the base colour.
    const CValue markup = CValue("[fa_left][fa_top][") + f.Self(qv_text_col_hex) + CValue("]") + f.Self(qv_qv_desc);
    // The element's methods run with the element as self.
    const CValue element = Game_CallByName(f, var_quill, {markup});
    Game_CallMember(f, element, var_starting_format, {CValue("fnt_work_desc"), CValue("c_vanilla_text")});
    Game_CallMember(f, element, var_wrap, {f.Self(qv_qv_desc_w), CValue(-1)});
    Game_CallMember(f, element, var_draw, {dx, dy});
  }
  // Set for main quests alone, after the script has stored the quest id and the objective count
  // that the loop uses as indexes.
  if (f.Self(qv_draw_objectives).Bool()) {
    f.Call(fn_draw_set_halign, {CValue(0)});
    f.Call(fn_draw_set_valign, {CValue(0)});
    f.Call(qf_draw_set_font, {CValue(7)});
    f.Call(fn_draw_set_colour, {f.Self(qv_qv_pc_text_col)});
    const CValue list = quest_window::Object(f, "obj_quest_list");
    const int32_t q = f.Self(qv_qv_quest_id).Int();
    const int32_t n = f.Self(qv_quest_objectives).Int();
    for (int32_t i = 0; i < n; ++i) {
      const CValue line = CValue("-") + f.Of(list, qv_quest_objective_title)[q][i];
      // Lines go down by 13 pixels, at 64, 77, 90 and so on below the top of the postcard.
      f.Call(fn_draw_text, {qx + CValue(f.Self(qv_objectives_x)),
                            qy + CValue(f.Self(qv_objectives_y_start)) + CValue(f.Self(qv_objectives_spc)) * i, line});
    }
  }
  Game_CallByName(f, qv_scr_draw_button, {f.Self(qv_qv_accept_button), CValue(0), CValue(0), f.Self(qv_button_alpha)});
  if (!main) {
    if (!f.Self(qv_undeclineable).Bool()) Game_CallByName(f, qv_scr_draw_button, {f.Self(qv_qv_decline_button)});
    const CValue location = f.Self(qv_qv_location_button);
    if (quest_window::Get(f, location, var_active).Bool()) Game_CallByName(f, qv_scr_draw_button, {location});
  }
  if (f.Self(qv_envelope).Bool()) {
    const CValue ex = qx + CValue(f.Self(qv_envelope_extra_x));
    // Takes the postcard's rise back out of qy, so the envelope keeps its own downward path while
    // the card moves up out of it.
    const CValue ey = qy + CValue(f.Self(qv_envelope_extra_y)) - CValue(f.Self(qv_envelope_pc_tween_y));
    f.Call(fn_draw_sprite, {f.Self(qv_envelope_sprite), CValue(0), ex, ey});
    // Drawn over the envelope at the same spot with the tearing frame from Step. The sprite number
    // must match the one whose frames Create counts.
    f.Call(fn_draw_sprite, {CValue(3294), f.Self(qv_envelope_ii), ex, ey});
    f.Call(qf_draw_set_font, {CValue(15)});
    f.Call(fn_draw_set_halign, {CValue(1)});
    f.Call(fn_draw_set_valign, {CValue(0)});
    f.Call(fn_draw_set_colour, {f.Self(qv_envelope_top_col)});
    const CValue tx = ex + CValue(f.Self(qv_envelope_title_x));
    f.Call(fn_draw_text, {tx, ey + CValue(f.Self(qv_envelope_title_y)), CValue("NEW JOURNEY")});
    f.Call(qf_draw_set_font, {CValue(38)});
    f.Call(fn_draw_set_colour, {f.Self(qv_envelope_text_col)});
    f.Call(fn_draw_text, {tx, ey + 78, f.Self(qv_qv_title)});
    // Aligns the hint by its bottom edge, which lies 36 pixels above the lower edge of the
    // envelope.
    f.Call(fn_draw_set_valign, {CValue(2)});
    f.Call(qf_draw_set_font, {CValue(7)});
    f.Call(fn_draw_set_colour, {f.Self(qv_envelope_top_col)});
    f.Call(qf_draw_set_alpha, {CValue(0.5)});
    const bool gamepad = Game_CallByName(f, var_input_player_using_gamepad).Bool();
    f.Call(fn_draw_text, {ex + CValue(f.Self(qv_envelope_open_text_x)), ey + CValue(f.Self(qv_envelope_open_text_y)),
                          gamepad ? f.Self(qv_envelope_open_text_gp) : f.Self(qv_envelope_open_text)});
    // Alpha is global drawing state, so without this reset whatever is drawn next would be half
    // transparent too.
    f.Call(qf_draw_set_alpha, {CValue(1)});
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}

namespace quest_window {

// The offer text of a quest that is not a main quest: its description, then
// where, what it pays and how long it runs, in the window's two colours.
std::string Offer(const CScriptFrame& f, const CValue& window, const CValue& q, const std::string& place,
                  int32_t dest) {
  // Tags that switch the renderer's colour; each added line opens with the heading colour and goes
  // back to the body colour for its value.
  const std::string head = "[" + TextOf(f.Of(window, qv_title_col_hex)) + "]";
  const std::string body = "[" + TextOf(f.Of(window, qv_text_col_hex)) + "]";
  std::string text = Places(TextOf(f.Call(qxl_Script_scr_quest_get_desc, {q})), place);
  // The line needs one known destination and a map instance to measure on; otherwise it is left
  // out. Each optional line brings its own leading line break, so a missing one leaves no gap.
  if (dest != -1 && Exists(f, "obj_map")) {
    const CValue map = Object(f, "obj_map");
    const int32_t here = f.Of(map, qv_dest_current).Int();
    const CValue x1 = f.Of(map, qv_dest_x)[here], y1 = f.Of(map, qv_dest_y)[here];
    const CValue x2 = f.Of(map, qv_dest_x)[dest], y2 = f.Of(map, qv_dest_y)[dest];
    // One map unit counts as one kilometre. From (10, 10) to (13, 6) the distance is 5, and since
    // y grows downwards the direction is about 53 degrees, so the text says "5 km north-east".
    const double km = std::round(f.Call(fn_point_distance, {x1, y1, x2, y2}).Real());
    const char* way = Compass(f.Call(fn_point_direction, {x1, y1, x2, y2}).Real());
    text += "\n" + head + "Where: " + body + place + ", " + std::to_string(int64_t(km)) + " km " + way;
  }
  const std::string reward = TextOf(f.Call(qxl_Script_scr_quest_get_reward, {q}));
  if (!reward.empty()) text += "\n" + head + "Reward: " + body + reward;
  const int32_t days = f.Call(qxl_Script_scr_quest_get_days, {q}).Int();
  // A day count of zero or less means that no time is shown.
  if (days > 0) text += "\n" + head + "Time: " + body + std::to_string(days) + " days";
  return text;
}

}  // namespace quest_window

// Takes the quest id and optionally an undeclineable flag, a value handed on to scr_quest_add, and
// a placement. It creates the window, fills it in and returns it, except when a popup is open.
QXL_SCRIPT(scr_create_quest_window) {
  using quest_window::Set;
  const CValue q = f.Arg(0);
  const bool undeclineable = f.Arg(1).IsUndefined() ? false : f.Arg(1).Bool();
  const CValue hh = f.Arg(2).IsUndefined() ? CValue(-1) : f.Arg(2);
  // -4 is GameMaker's noone and stands for no placement.
  const CValue placement = f.Arg(3).IsUndefined() ? CValue(-4) : f.Arg(3);
  // While a popup is open the quest goes into the queue instead and the caller gets no window
  // back.
  if (quest_window::Exists(f, "obj_popup_parent")) {
    Game_CallByName(f, qv_scr_queue_add_entry, {CValue("new_quest"), q});
    return;
  }
  if (quest_window::Exists(f, "obj_inventory") && f.Of(quest_window::Object(f, "obj_inventory"), var_active).Bool()) {
    Game_CallByName(f, qv_scr_inventory_close);
  }
  // Create runs to its end within this call, so every write below replaces a default and is not
  // itself overwritten.
  const CValue window = f.Call(fn_instance_create_depth,
                               {CValue(0), CValue(0), CValue(-12), quest_window::Object(f, "obj_quest_window")});
  const CValue list = quest_window::Object(f, "obj_quest_list");
  f.Of(window, qv_qv_quest_id) = q;
  f.Of(window, qv_qv_title) = f.Call(qxl_Script_scr_quest_get_title, {q});
  f.Of(window, qv_qv_hh) = hh;
  const int32_t n = f.Call(qxl_Script_scr_quest_get_objectives, {q}).Int();
  f.Of(window, qv_quest_objectives) = CValue(n);
  // The place the quest leads to: its last objective's, when that is one place.
  int32_t dest = -1;
  for (int32_t u = 0; u < n; ++u) {
    const CValue d = f.Call(qxl_Script_scr_quest_objective_set_dest, {q, CValue(u)});
    f.Of(window, qv_qv_obj_dest)[u] = d;
    // The last objective decides. Destinations 4 then 7 give 7, while 4 followed by an array gives
    // -1, as does a quest without objectives.
    dest = d.Kind() == VALUE_ARRAY ? -1 : d.Int();
  }
  std::string place;
  if (dest != -1) {
    place = quest_window::TextOf(f.Of(quest_window::Object(f, "obj_map"), qv_dest_name)[dest]);
    f.Of(window, qv_qv_dest) = CValue(dest);
    const CValue location = f.Of(window, qv_qv_location_button);
    const CValue text = CValue(("[" + place + "]").c_str());
    // Text is measured in the current font, so font 45 is set for the measurement and the caller's
    // font is put back afterwards.
    const CValue font = f.Call(fn_draw_get_font);
    f.Call(qf_draw_set_font, {CValue(45)});
    const CValue w = f.Call(qf_string_width, {text}), h = f.Call(qf_string_height, {text});
    f.Call(qf_draw_set_font, {font});
    Set(f, location, qv_text, text);
    Set(f, location, qv_w, w);
    Set(f, location, qv_h, h);
    Set(f, location, qv_x,
        CValue(f.Of(window, qv_qv_bg_x)) + CValue(f.Of(window, qv_qv_button_x)) + w * 0.5);
    Set(f, location, qv_y, CValue(f.Of(window, qv_qv_bg_y)) + CValue(f.Of(window, qv_qv_button_y)));
    Set(f, location, var_active, CValue(true));
  }
  const bool main = CValue(f.Call(qxl_Script_scr_quest_get_type, {q})) == CValue("main");
  if (main) {
    // The postcard's text is drawn without markup, so it gets the bare description and none of
    // Offer's tagged lines.
    f.Of(window, qv_qv_desc) =
        CValue(quest_window::Places(quest_window::TextOf(f.Call(qxl_Script_scr_quest_get_desc, {q})), place).c_str());
  } else {
    f.Of(window, qv_qv_desc) = CValue(quest_window::Offer(f, window, q, place, dest).c_str());
  }
  const CValue accept = f.Of(window, qv_qv_accept_button);
  if (main) {
    Game_CallByName(f, qv_scr_sfx_play, {CValue(345)});
    f.Of(window, qv_is_main_quest) = CValue(true);
    f.Of(window, qv_envelope) = CValue(true);
    f.Of(window, qv_qv_bg) = f.Of(list, qv_quest_pc_sprite)[q.Int()];
    // The size comes from the standard postcard sprite, not from the quest's own picture, so the
    // pictures need to share that size.
    f.Of(window, qv_qv_bg_w) = f.Of(window, qv_postcard_bg_w);
    f.Of(window, qv_qv_bg_h) = f.Of(window, qv_postcard_bg_h);
    CValue x = quest_window::Round(f, 240 - CValue(f.Of(window, qv_qv_bg_w)) * 0.5);
    // Any placement other than -4 centres the postcard on x 360 instead of 240.
    if (placement != -4) x = x + 120;
    f.Of(window, qv_qv_bg_x) = x;
    f.Of(window, qv_tween_in_y_goal) = CValue(30);
    f.Of(window, qv_qv_bg_y) = f.Of(window, qv_tween_in_y_start);
    f.Of(window, qv_title_col) = CValue(0x331110);
    f.Of(window, qv_text_col) = CValue(0x4D5D59);
    if (f.Call(qxl_Script_scr_quest_get_dev_name, {q}) == CValue("party")) {
      f.Of(window, qv_qv_pc_text_col) = CValue(0x7777F5);
    }
    f.Of(window, qv_draw_objectives) = CValue(true);
    Set(f, f.Of(window, qv_qv_decline_button), var_active, CValue(false));
    // Has to come after the destination block above, which may just have activated this button.
    Set(f, f.Of(window, qv_qv_location_button), var_active, CValue(false));
    if (!accept.IsUndefined()) {
      Set(f, accept, qv_x, 240 - CValue(f.Of(accept, qv_w)) * 0.5);
      // Create placed the button at 22 + 148 = 170, so it ends up at 218. Step does not move it
      // for a main quest.
      Set(f, accept, qv_y, CValue(f.Of(accept, qv_y)) + 48);
    }
    f.Of(window, qv_button_alpha) = CValue(0);
    // Create took 12 off the ordinary panel's width for the margins, and this gives them back: a
    // panel 160 wide would go from 148 to 160.
    f.Of(window, qv_qv_desc_w) = CValue(f.Of(window, qv_qv_desc_w)) + 12;
    f.Call(qxl_Script_scr_full_screen_blur, {CValue(true)});
  }
  if (undeclineable) {
    f.Of(window, qv_undeclineable) = CValue(true);
    // The accept button follows the view by its offset, so the offset centres it.
    f.Of(window, qv_qv_accept_button_x) = quest_window::Round(
        f, CValue(f.Of(window, qv_qv_bg_w)) * 0.5 - CValue(f.Of(window, qv_qv_accept_button_w)) * 0.5);
    Set(f, f.Of(window, qv_qv_decline_button), var_active, CValue(false));
  }
  f.Return(window);
}

QUEST_BIND_SCRIPT(scr_create_quest_window)
