// Ending a run: the one way every ending happens. Unless a pop-up window is
// open (then the ending waits in the pop-up queue), it cures the drink,
// grants the ending's achievement and memory, opens the ending screen,
// starts its music, records the ending, queues its unlocks, takes the small
// blurred photo with its date stamp, gives the screen its lines and saves.
// Invariants: an id the table lacks is taken as ending 0 before anything
// reads the table with it; the photo's three surfaces are freed before the
// call returns; the ending screen's own Create has run before any field of
// it is written here.
#include "game/endings/EndingKit.h"
#include "game/endings/EndingScripts.h"

namespace create_ending {

using namespace ending_kit;

constexpr int kSpriteMugshotDefault = 2466, kShaderBlur = 22, kFontStamp = 7, kStampColour = 0x0776FF;
constexpr int kSoundMountainA = 134, kSoundMountainB = 135, kAlignRight = 2, kAlignTop = 0;
constexpr double kPhotoW = 120, kPhotoH = 60;

struct Grant {
  const char* ending;
  const char* achievement;
  const char* memory;
};
constexpr Grant kGrants[] = {
    {"game_over", "ACH_ENDING_FAIL", "end_game_over"},   {"race", "ACH_ENDING_RACE", "end_race"},
    {"festival", "ACH_ENDING_FESTIVAL", "end_festival"}, {"prison", "ACH_ENDING_JAIL", "end_prison"},
    {"mountain", "ACH_ENDING_MOUNTAIN", "end_mountain"}, {"work", "ACH_ENDING_WORK", "end_work"},
    {"rehab", "ACH_ENDING_REHAB", "end_rehab"},          {"inheritance", "ACH_ENDING_INHERITANCE", "end_inheritance"},
    {"party", "ACH_ENDING_PARTY", "end_party"},
};

std::string Str(const CScriptFrame& f, const CValue& v) { return Text(f.Call(enfn_string, {v})); }

// Bypasses one effect struct of the sound controller (none: nothing to switch).
void Bypass(const CValue& sound, const CVariableBinding& effect) {
  const CValue e = FieldOf(sound, effect);
  if (e.Obj() != nullptr) Var(e, env_bypass) = CValue(true);
}

void Photo(const CScriptFrame& f, const CValue& id, const std::string& key) {
  const CValue a = f.Call(enfn_surface_create, {CValue(kPhotoW), CValue(kPhotoH)});
  const CValue b = f.Call(enfn_surface_create, {CValue(kPhotoW), CValue(kPhotoH)});
  const CValue c = f.Call(enfn_surface_create, {CValue(kPhotoW), CValue(kPhotoH)});
  const CValue texel = f.Call(enfn_shader_get_uniform, {CValue(kShaderBlur), CValue("texel_size")});
  const CValue vector = f.Call(enfn_shader_get_uniform, {CValue(kShaderBlur), CValue("blur_vector")});
  f.Call(enfn_surface_set_target, {a});
  // Without the game's frame (a world that draws none) the photo starts blank.
  const CValue frame = Game_BuiltinVariable(f, "application_surface");
  if (IsNumber(frame) && f.Call(enfn_surface_exists, {frame}).Bool()) {
    f.Call(enfn_draw_surface_stretched, {frame, CValue(-60), CValue(-40), CValue(240), CValue(135)});
  }
  if (key == "prison") {
    CValue mug(kSpriteMugshotDefault);
    if (Exists(f, "obj_prison_ending_controller")) mug = Read(f, "obj_prison_ending_controller", env_mugshot_sprite);
    if (SpriteOk(f, mug)) {
      f.Call(enfn_draw_sprite, {mug, CValue(5), CValue(60 - SpriteW(f, mug) / 2), CValue(30 - SpriteH(f, mug) / 2)});
    }
  }
  f.Call(enfn_surface_reset_target);
  f.Call(enfn_surface_set_target, {b});
  f.Call(enfn_shader_set, {CValue(kShaderBlur)});
  f.Call(enfn_shader_set_uniform_f, {texel, CValue(1 / kPhotoW), CValue(1 / kPhotoH)});
  f.Call(enfn_shader_set_uniform_f, {vector, CValue(0), CValue(1)});
  f.Call(enfn_draw_surface, {a, CValue(0), CValue(0)});
  f.Call(enfn_shader_reset);
  f.Call(enfn_surface_reset_target);
  f.Call(enfn_surface_set_target, {c});
  f.Call(enfn_shader_set, {CValue(kShaderBlur)});
  f.Call(enfn_shader_set_uniform_f, {texel, CValue(1 / kPhotoW), CValue(1 / kPhotoH)});
  f.Call(enfn_shader_set_uniform_f, {vector, CValue(1), CValue(0)});
  f.Call(enfn_draw_surface, {b, CValue(0), CValue(0)});
  // The stamp is drawn through the blur too, so it softens like the picture.
  f.Call(enfn_draw_set_halign, {CValue(kAlignRight)});
  f.Call(enfn_draw_set_valign, {CValue(kAlignTop)});
  f.Call(enfn_draw_set_font, {CValue(kFontStamp)});
  f.Call(enfn_draw_set_colour, {CValue(kStampColour)});
  f.Call(enfn_draw_set_alpha, {CValue(0.85)});
  const std::string stamp = "200X-" + Str(f, Read(f, "obj_stats_controller", env_day)) + "-" +
                            Str(f, Read(f, "obj_stats_controller", env_month));
  f.Call(enfn_draw_text, {CValue(118), CValue(2), CValue(stamp.c_str())});
  f.Call(enfn_shader_reset);
  f.Call(enfn_draw_set_alpha, {CValue(1)});
  f.Call(enfn_surface_reset_target);
  const std::string file = "ending_photo_" + Str(f, id) + ".png";
  f.Call(enfn_surface_save, {c, CValue(file.c_str())});
  for (const CValue& s : {a, b, c}) f.Call(enfn_surface_free, {s});
}

}  // namespace create_ending

QXL_SCRIPT(scr_create_ending) {
  using namespace create_ending;
  CValue id = f.Arg(0);
  if (Exists(f, "obj_popup_parent")) {
    Call(f, encall_scr_queue_add_entry, {CValue("ending"), id});
    return;
  }
  // Every step below reads the table with the id: one it lacks is the first ending.
  const double given = Num(id, -1);
  if (given < 0 || given >= Endings(f) || given != std::floor(given)) {
    f.Call(enfn_show_debug_message,
           {CValue(("scr_create_ending: no ending " + Str(f, id) + " in the table, ending 0 instead").c_str())});
    id = CValue(0);
  }
  Call(f, encall_scr_ailment_cure, {CValue("drunk")});
  Call(f, encall_scr_ailment_cure, {CValue("wasted")});
  const std::string key = Text(Call(f, encall_scr_ending_get_devname, {id}));
  for (const Grant& g : kGrants) {
    if (key != g.ending) continue;
    Call(f, encall_scr_steam_achievement_unlock, {CValue(g.achievement)});
    Call(f, encall_scr_memory_add, {CValue(g.memory)});
  }
  const CValue screen = Make(f, "obj_ending");
  Call(f, encall_scr_music_pause);
  Call(f, encall_scr_sound_pc_change_mode, {CValue("stopped")});
  if (Flag(Read(f, "obj_inventory", env_active))) Call(f, encall_scr_inventory_close);
  f.Of(screen, env_ending_id) = id;
  const CValue music = At(Read(f, "obj_ending_list", env_ending_music), int32_t(Num(id)));
  const CValue mid = Call(f, encall_scr_music_get_id, {music});
  if (Exists(f, "obj_sound_controller")) {
    const CValue sound = Inst(f, "obj_sound_controller");
    Bypass(sound, env_music_lp_effect);
    Bypass(sound, env_music_bb_effect);
    f.Of(sound, env_audio_bus_volume)[int32_t(Num(FieldOf(sound, env_music_bus_id)))] = CValue(1);
    if (Num(mid, -1) != -1) {
      const CValue track = Call(f, encall_scr_music_get_track, {mid});
      f.Of(screen, env_music_playing) =
          f.Call(enfn_audio_play_sound_on, {FieldOf(sound, env_music_emitter), track, CValue(false), CValue(1)});
    }
  }
  Global(env_END_SAVE_ENDING_ID) = id;
  Call(f, encall_scr_write_ending_to_meta_save_controller, {id});
  QXL_WITH(w, f, screen) w.Call(&qxl_Script_scr_ending_queue_unlocks);
  Photo(f, id, key);
  f.Of(screen, env_ending_id) = id;
  if (Same(id, Call(f, encall_scr_ending_get_id, {CValue("mountain")}))) {
    Call(f, encall_scr_sfx_play, {CValue(kSoundMountainA), CValue(1)});
    Call(f, encall_scr_sfx_play, {CValue(kSoundMountainB), CValue(1)});
  }
  QXL_WITH(w, f, screen) w.Call(&qxl_Script_scr_ending_set_text_variables);
  Global(env_END_SAVE) = CValue(true);
  Global(env_END_SAVE_FAILED) = CValue(false);
  Call(f, encall_scr_save_game);
}

QXL_SCRIPT(scr_ending_set_text_variables) {
  using namespace ending_kit;
  CValue e = Mine(f, env_ending_id);
  if (GFlag(env_GAME_OVER_TIME_OUT)) e = Call(f, encall_scr_ending_get_id, {CValue("game_over_time")});
  if (GFlag(env_INHERITANCE_BAD_ENDING)) e = Call(f, encall_scr_ending_get_id, {CValue("inheritance_bad")});
  const double ei = Num(e, -1);
  const bool valid = ei >= 0 && ei < Endings(f);
  const int texts = valid ? int(Num(At(Read(f, "obj_ending_list", env_ending_texts), int32_t(ei)))) : 0;
  const CValue lines = valid ? At(Read(f, "obj_ending_list", env_ending_text), int32_t(ei)) : CValue();
  Set(f, env_texts, CValue(texts));
  for (int i = 0; i < texts; ++i) {
    f.Self(env_text)[i] = At(lines, i);
    f.Self(env_text_alpha)[i] = CValue(0);
  }
}

EN_BIND(scr_create_ending)
EN_BIND(scr_ending_set_text_variables)
