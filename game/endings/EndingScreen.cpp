// The ending screen: it pans the road and camera down, fades the ending's
// lines in one after another, waits for the player, fades the title card in,
// announces the queued unlocks one pop-up at a time, fades the title's
// backdrop in and restarts into the title with the ending music's place.
// Invariants: `main_mode` only moves forwards, each mode's test runs on the
// current value so a stage that ends hands over within the same step; input
// is read only while idle; the next pop-up comes only once none is left.
#include "game/endings/EndingKit.h"
#include "game/endings/EndingScripts.h"

namespace ending_screen {

using namespace ending_kit;

constexpr int kFontLines = 24, kAlignCentre = 1, kAlignTop = 0;

// Places a full-screen layer at the origin, unscaled. A missing frame or opacity reads as 0, and
// DrawExt skips a sprite that does not exist.
void Draw(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& alpha) {
  DrawExt(f, sprite, Num(frame), 0, 0, 1, 0, Num(alpha));
}

// Hands the title a track and a position, so the music can go on from there. When no voice is
// playing they stay -1 and 0. The position has to be read before the restart call, while the voice
// still exists.
void Restart(const CScriptFrame& f) {
  Global(env_RESTART_FROM_ENDING) = CValue(true);
  CValue track(-1), position(0);
  const CValue voice = Mine(f, env_music_playing);
  if (Num(voice, -1) >= 0 && f.Call(enfn_audio_is_playing, {voice}).Bool()) {
    position = f.Call(enfn_audio_sound_get_track_position, {voice});
    // The music of the ending itself, also when its lines came from a variant.
    const double id = R(f, env_ending_id, -1);
    // An ending id below 0 names no record, so the music name "none" is looked up instead.
    const CValue key = id >= 0 ? At(Read(f, "obj_ending_list", env_ending_music), int32_t(id)) : CValue("none");
    track = Call(f, encall_scr_music_get_track, {Call(f, encall_scr_music_get_id, {key})});
  }
  Call(f, encall_scr_game_restart, {track, position});
}

}  // namespace ending_screen

// Sets the defaults of the whole sequence: no ending, no music, the lines "1", "2" and "3", and an
// empty unlock queue. Step reads the texts, their count and the queue anew each time, so they can
// be replaced after creation.
QXL_EVENT(obj_ending, Create, 0) {
  using namespace ending_screen;
  Set(f, env_ending_id, CValue(-1));
  Set(f, env_music_playing, CValue(-1));
  // The modes follow one another as intro, text_fade_in, idle, title_fade, title_idle,
  // main_menu_fade. They are compared as text, so a misspelt name would stop the sequence.
  Set(f, env_main_mode, CValue("intro"));
  Set(f, env_pan, CValue(true));
  Set(f, env_pan_t, CValue(0));
  // The pan has its own timer beside the modes. With three lines it ends at step 460, while the
  // second line is fading in (steps 280 to 479).
  Set(f, env_pan_time, CValue(460));
  Set(f, env_cam_y_start, CValue(0));
  Set(f, env_cam_y_goal, CValue(270));
  Set(f, env_intro_t, CValue(0));
  Set(f, env_intro_time, CValue(80));
  Set(f, env_text_fade_t, CValue(0));
  Set(f, env_text_fade_time, CValue(200));
  Set(f, env_text_spacing, CValue(13));
  Set(f, env_text_x, CValue(240));
  Set(f, env_text_y, CValue(80));
  Set(f, env_current_text, CValue(0));
  Set(f, env_texts, CValue(3));
  for (int i = 0; i < 3; ++i) f.Self(env_text)[i] = CValue(std::to_string(i + 1).c_str());
  // The index lookup is used for sprite names here; a negative answer fails SpriteOk, and the
  // layer is then left out.
  Set(f, env_title_sprite, Game_ObjectIndex(f, "spr_ending_title_card"));
  Set(f, env_title_sprite_alpha, CValue(0));
  Set(f, env_title_fade_t, CValue(0));
  Set(f, env_title_fade_time, CValue(120));
  Set(f, env_mm_sprite, Game_ObjectIndex(f, "spr_title_artwork"));
  Set(f, env_mm_ii, CValue(0));
  Set(f, env_mm_alpha, CValue(0));
  Set(f, env_mm_fade_t, CValue(0));
  Set(f, env_mm_fade_time, CValue(80));
  Set(f, env_smoker_sprite, Game_ObjectIndex(f, "spr_title_smoker"));
  Set(f, env_smoker_ii, CValue(0));
  // Frames advance by 0.15 a step, so each picture stays for about seven steps.
  Set(f, env_smoker_is, CValue(0.15));
  Set(f, env_smoker_iis, CValue(SpriteN(f, Mine(f, env_smoker_sprite))));
  Set(f, env_unlock_queue, CValue(0));
  Set(f, env_current_unlock, CValue(0));
  Set(f, env_all_unlocks_done, CValue(false));
  Write(f, "obj_stats_controller", env_bottom_ui_y_extra, CValue(80));
  // The road's start is taken at this moment and its goal lies 300 beyond its destination. Without
  // a road controller both reads give 0, and the writes in Step do nothing.
  Set(f, env_road_y_start, CValue(ReadNum(f, "obj_road_controller", env_road_y)));
  Set(f, env_road_y_intro_goal, CValue(ReadNum(f, "obj_road_controller", env_road_y_dest) + 300));
}

// A chain of separate tests, not else-ifs: each one reads main_mode again, so the order of the
// blocks must stay the order of the modes for a hand-over to happen within one step.
QXL_EVENT(obj_ending, Step, 0) {
  using namespace ending_screen;
  Set(f, env_smoker_ii, CValue(R(f, env_smoker_ii) + R(f, env_smoker_is)));
  // Starts over once the frame count is reached. For a missing sprite the count is 0, so the frame
  // stays at 0.
  if (R(f, env_smoker_ii) >= R(f, env_smoker_iis)) Set(f, env_smoker_ii, CValue(0));
  if (B(f, env_pan)) {
    // Tick runs first, so the finishing step computes with t equal to the length and puts road and
    // camera on their goals before the pan is switched off.
    const bool done = Tick(f, env_pan_t, env_pan_time);
    const double t = R(f, env_pan_t), d = R(f, env_pan_time);
    const double road = Sin(f, t, R(f, env_road_y_start), R(f, env_road_y_intro_goal) - R(f, env_road_y_start), d);
    const double cam = Sin(f, t, R(f, env_cam_y_start), R(f, env_cam_y_goal) - R(f, env_cam_y_start), d);
    Write(f, "obj_road_controller", env_road_y, CValue(road));
    Write(f, "obj_road_controller", env_cam_y, CValue(cam));
    if (done) Set(f, env_pan, CValue(false));
  }
  if (Is(f, env_main_mode, "intro")) {
    if (Tick(f, env_intro_t, env_intro_time)) Set(f, env_main_mode, CValue("text_fade_in"));
  }
  if (Is(f, env_main_mode, "text_fade_in")) {
    const bool done = Tick(f, env_text_fade_t, env_text_fade_time);
    // Written before current_text moves on, so the finishing line still gets its last value at the
    // full time.
    f.Self(env_text_alpha)[int32_t(R(f, env_current_text))] =
        CValue(Lin(f, R(f, env_text_fade_t), 0, 1, R(f, env_text_fade_time)));
    if (done) {
      Set(f, env_current_text, CValue(R(f, env_current_text) + 1));
      Set(f, env_text_fade_t, CValue(0));
      if (R(f, env_current_text) >= R(f, env_texts)) {
        // Puts the index back on the last line: with three texts it has just become 3 and returns
        // to 2.
        Set(f, env_current_text, CValue(R(f, env_texts) - 1));
        Set(f, env_main_mode, CValue("idle"));
      }
    }
  }
  if (Is(f, env_main_mode, "idle")) {
    // A press during the earlier fades is not remembered; the player has to press again once all
    // lines are in.
    if (Flag(Call(f, encall_scr_input_lclick_pressed)) || Pressed(f, "accept")) {
      Set(f, env_main_mode, CValue("title_fade"));
      Write(f, "obj_prison_ending_controller", env_mode, CValue("done"));
    }
  }
  if (Is(f, env_main_mode, "title_fade")) {
    const bool done = Tick(f, env_title_fade_t, env_title_fade_time);
    // Draw also subtracts this opacity from the lines, so the card's fade in is the lines' fade
    // out.
    Set(f, env_title_sprite_alpha, CValue(Lin(f, R(f, env_title_fade_t), 0, 1, R(f, env_title_fade_time))));
    if (done) Set(f, env_main_mode, CValue("title_idle"));
  }
  // Waits until no pop-up exists, then makes one. With two queued, the first visit creates number
  // 0, the next creates number 1 and sets all_unlocks_done, and the third moves on to
  // main_menu_fade.
  if (Is(f, env_main_mode, "title_idle") && !Exists(f, "obj_ending_unlock")) {
    // Covers the empty queue: 0 >= 0 holds at once, so the menu fade starts without a pop-up.
    if (R(f, env_current_unlock) >= R(f, env_unlock_queue)) Set(f, env_all_unlocks_done, CValue(true));
    if (B(f, env_all_unlocks_done)) {
      Set(f, env_main_mode, CValue("main_menu_fade"));
    } else {
      const int at = int(R(f, env_current_unlock));
      f.Call(&qxl_Script_scr_create_ending_unlock, {At(Mine(f, env_unlock_id), at)});
      Set(f, env_current_unlock, CValue(at + 1));
      // Marks the queue as finished, but the mode changes only when the pop-up just made is gone,
      // since the outer test looks for it first.
      if (R(f, env_current_unlock) >= R(f, env_unlock_queue)) Set(f, env_all_unlocks_done, CValue(true));
    }
  }
  if (Is(f, env_main_mode, "main_menu_fade")) {
    const bool done = Tick(f, env_mm_fade_t, env_mm_fade_time);
    Set(f, env_mm_alpha, CValue(Lin(f, R(f, env_mm_fade_t), 0, 1, R(f, env_mm_fade_time))));
    // Runs on the step where the backdrop has reached the end of its fade.
    if (done) Restart(f);
  }
}

// Paints from back to front: lines, title card, backdrop, smoker. The backdrop thus covers the
// card as it fades in.
QXL_EVENT(obj_ending, Draw, 73) {
  using namespace ending_screen;
  GuiBegin(f);
  f.Call(enfn_draw_set_font, {CValue(kFontLines)});
  f.Call(enfn_draw_set_halign, {CValue(kAlignCentre)});
  f.Call(enfn_draw_set_valign, {CValue(kAlignTop)});
  const CValue texts = Mine(f, env_text), alphas = Mine(f, env_text_alpha);
  for (int i = 0; i < int(R(f, env_texts)); ++i) {
    // With the title card at 0.25 a finished line is drawn at 1 - 0.25 = 0.75, and at 0 when the
    // card is full. A line that has not begun has no opacity yet and reads as 0.
    f.Call(enfn_draw_set_alpha, {CValue(Num(At(alphas, i)) - R(f, env_title_sprite_alpha))});
    f.Call(&qxl_Script_scr_draw_text_outline,
           {CValue(R(f, env_text_x)), CValue(R(f, env_text_y) + R(f, env_text_spacing) * i), At(texts, i),
            G(env_TEXT_COL), G(env_MENU_COL)});
    // Reset after each line so that the last opacity does not carry over to later drawing.
    f.Call(enfn_draw_set_alpha, {CValue(1)});
  }
  Draw(f, Mine(f, env_title_sprite), CValue(0), Mine(f, env_title_sprite_alpha));
  Draw(f, Mine(f, env_mm_sprite), Mine(f, env_mm_ii), Mine(f, env_mm_alpha));
  // The smoker shares the backdrop's opacity.
  Draw(f, Mine(f, env_smoker_sprite), Mine(f, env_smoker_ii), Mine(f, env_mm_alpha));
  GuiEnd(f);
}
