// The unlocks an ending earns and their pop-ups. The queue is built on the
// ending screen: set unlocks in list order, then the ending's own unlock,
// then its song group (-1 in the queue); each is marked earned when queued,
// so an unlock is announced at most once across runs. A pop-up fades in,
// waits for a press made in the current step, fades out and removes itself.
// Invariant: the modes of a pop-up are tested in order within one step, so
// a press in the step the fade-in ends already takes the first fade-out step.
#include "game/endings/EndingKit.h"

namespace ending_unlocks {

using namespace ending_kit;

constexpr int kAnyKey = 1, kFontUnlock = 22, kAlignCentre = 1, kAlignTop = 0;

CValue Meta(const CScriptFrame& f, const CVariableBinding& b) { return Read(f, "obj_meta_save_controller", b); }

bool UnlockGot(const CScriptFrame& f, const CValue& uid) { return Flag(Call(f, encall_scr_ending_unlock_got, {uid})); }

void Queue(const CScriptFrame& f, const CValue& uid) {
  const int at = int(R(f, env_unlock_queue));
  f.Self(env_unlock_id)[at] = uid;
  if (Exists(f, "obj_meta_save_controller")) {
    f.Of(Inst(f, "obj_meta_save_controller"), env_unlock_got)[int32_t(Num(uid))] = CValue(true);
  }
  Set(f, env_unlock_queue, CValue(at + 1));
}

}  // namespace ending_unlocks

QXL_SCRIPT(scr_ending_queue_unlocks) {
  using namespace ending_unlocks;
  const CValue e = G(env_END_SAVE_ENDING_ID);
  const int n = int(Num(Meta(f, env_endings_done)));
  Set(f, env_unlock_queue, CValue(0));
  Set(f, env_current_unlock, CValue(0));
  const int sets = int(ReadNum(f, "obj_ending_list", env_set_unlocks));
  const CValue setUnlock = Read(f, "obj_ending_list", env_set_unlock);
  for (int i = 0; i < n && i < sets; ++i) {
    const CValue uid = Call(f, encall_scr_ending_unlock_get_id, {At(setUnlock, i)});
    if (!UnlockGot(f, uid) && Num(uid, -1) != -1) Queue(f, uid);
  }
  const CValue own = Call(f, encall_scr_ending_unlock_get_id, {Call(f, encall_scr_ending_get_unlock, {e})});
  if (!UnlockGot(f, own) && Num(own, -1) != -1) Queue(f, own);
  const double ei = Num(e, -1);
  const CValue music = ei >= 0 ? At(Read(f, "obj_ending_list", env_ending_music), int32_t(ei)) : CValue();
  if (music.Text() == nullptr || IsText(music, "none")) return;
  if (Num(Call(f, encall_scr_music_song_group_get_id, {music}), -1) == -1) return;
  const int groups = int(Num(Meta(f, env_song_groups_unlocked)));
  const CValue names = Meta(f, env_song_group_name);
  for (int i = 0; i < groups; ++i) {
    if (Same(At(names, i), music)) return;
  }
  Call(f, encall_scr_music_unlock, {music, CValue(false)});
  const int at = int(R(f, env_unlock_queue));
  f.Self(env_unlock_id)[at] = CValue(-1);
  Set(f, env_unlock_queue, CValue(at + 1));
}

QXL_SCRIPT(scr_create_ending_unlock) {
  using namespace ending_unlocks;
  // In front of the ending screen (depth 0), whose title card covers the whole
  // GUI: at an equal depth the newer instance draws first, under the card.
  const CValue popup = Make(f, "obj_ending_unlock", 0, 0, -1);
  const double uid = Num(f.Arg(0), -1);
  std::string text;
  if (uid == -1) {
    const double id = Num(Read(f, "obj_ending", env_ending_id), -1);
    const CValue m = id >= 0 ? At(Read(f, "obj_ending_list", env_ending_music), int32_t(id)) : CValue("none");
    const CValue mid = Call(f, encall_scr_music_get_id, {m});
    text = Text(Call(f, encall_scr_music_get_title, {mid})) + " by " +
           Text(Call(f, encall_scr_music_get_artist, {mid})) + Text(Meta(f, env_unlock_music_text));
  } else {
    text = Text(At(Meta(f, env_unlock_text), int32_t(uid)));
  }
  if (Num(popup, -1) >= 0) f.Of(popup, env_text) = CValue(text.c_str());
}

QXL_EVENT(obj_ending_unlock, Create, 0) {
  using namespace ending_kit;
  Set(f, env_text, CValue("You unlocked something"));
  Set(f, env_text_x, CValue(240));
  Set(f, env_text_y, CValue(220));
  Set(f, env_alpha, CValue(0));
  Set(f, env_mode, CValue("tween_in"));
  Set(f, env_tween_in_t, CValue(0));
  Set(f, env_tween_in_time, CValue(30));
  Set(f, env_tween_out_t, CValue(0));
  Set(f, env_tween_out_time, CValue(30));
  Set(f, env_text_col, G(env_TEXT_COL));
  Set(f, env_text_ol_col, G(env_MENU_COL));
}

QXL_EVENT(obj_ending_unlock, Step, 0) {
  using namespace ending_unlocks;
  if (Is(f, env_mode, "tween_in")) {
    const bool done = Tick(f, env_tween_in_t, env_tween_in_time);
    Set(f, env_alpha, CValue(Lin(f, R(f, env_tween_in_t), 0, 1, R(f, env_tween_in_time))));
    if (done) {
      Set(f, env_mode, CValue("idle"));
      Set(f, env_tween_in_t, CValue(0));
    }
  }
  if (Is(f, env_mode, "idle")) {
    if (Flag(Call(f, encall_scr_input_lclick_pressed)) || Pressed(f, "accept") ||
        f.Call(enfn_keyboard_check_pressed, {CValue(kAnyKey)}).Bool()) {
      Set(f, env_mode, CValue("tween_out"));
    }
  }
  if (Is(f, env_mode, "tween_out")) {
    const bool done = Tick(f, env_tween_out_t, env_tween_out_time);
    Set(f, env_alpha, CValue(Lin(f, R(f, env_tween_out_t), 1, -1, R(f, env_tween_out_time))));
    if (done) f.Call(enfn_instance_destroy, {});
  }
}

QXL_EVENT(obj_ending_unlock, Draw, 73) {
  using namespace ending_unlocks;
  GuiBegin(f);
  f.Call(enfn_draw_set_font, {CValue(kFontUnlock)});
  f.Call(enfn_draw_set_halign, {CValue(kAlignCentre)});
  f.Call(enfn_draw_set_valign, {CValue(kAlignTop)});
  f.Call(enfn_draw_set_alpha, {Mine(f, env_alpha)});
  f.Call(&qxl_Script_scr_draw_text_outline, {Mine(f, env_text_x), Mine(f, env_text_y), Mine(f, env_text),
                                             Mine(f, env_text_col), Mine(f, env_text_ol_col)});
  f.Call(enfn_draw_set_alpha, {CValue(1)});
  GuiEnd(f);
}

// A short-lived timer the festival's closing talk leaves behind.
QXL_EVENT(obj_ending_delayer, Create, 0) { f.Call(enfn_alarm_set, {CValue(0), CValue(80)}); }

QXL_EVENT(obj_ending_delayer, Alarm, 0) { f.Call(enfn_instance_destroy, {}); }

EN_BIND(scr_ending_queue_unlocks)
EN_BIND(scr_create_ending_unlock)
