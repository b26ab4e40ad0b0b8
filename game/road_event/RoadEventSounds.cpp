// The encounter's recurring sounds: each script draws one sound of its tag
// and plays it once. Invariant: hits and warnings restart a sound still
// playing (overlap undefined); disappear, perfect and attack overlap.
#include "game/frame/FrameScripts.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace road_event_sounds {

void Play(const CScriptFrame& f, const char* tag, bool overlap) {
  const CValue sound = re_kit::Call(f, recall_scr_get_random_asset_from_tag, {CValue(tag)});
  re_kit::Call(f, recall_scr_sfx_play, {sound, CValue(false), overlap ? CValue(true) : CValue()});
}

}  // namespace road_event_sounds

#define RE_SOUND(script, tag, overlap) \
  QXL_SCRIPT(script) { road_event_sounds::Play(f, tag, overlap); }

RE_SOUND(scr_re_sound_hit_durability, "sfx_re_hit_d", false)
RE_SOUND(scr_re_sound_hit_energy, "sfx_re_hit_e", false)
RE_SOUND(scr_re_sound_hit_gas, "sfx_re_hit_g", false)
RE_SOUND(scr_re_sound_hit_money, "sfx_re_hit_m", false)
RE_SOUND(scr_re_sound_threat_disappear, "sfx_re_t_disappear", true)
RE_SOUND(scr_re_sound_threat_perfect, "sfx_re_t_perfect", true)
RE_SOUND(scr_re_sound_threat_warning, "sfx_re_t_warning", false)
RE_SOUND(scr_re_sound_threat_attack, "sfx_re_t_attack", true)

#undef RE_SOUND

RE_BIND_SCRIPT(scr_re_sound_hit_durability)
RE_BIND_SCRIPT(scr_re_sound_hit_energy)
RE_BIND_SCRIPT(scr_re_sound_hit_gas)
RE_BIND_SCRIPT(scr_re_sound_hit_money)
RE_BIND_SCRIPT(scr_re_sound_threat_disappear)
RE_BIND_SCRIPT(scr_re_sound_threat_perfect)
RE_BIND_SCRIPT(scr_re_sound_threat_warning)
RE_BIND_SCRIPT(scr_re_sound_threat_attack)
