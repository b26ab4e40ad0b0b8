// Scripts of other parts that the encounter calls before their owners have
// written them and that no other part of the game calls yet: the battle
// objects' row geometry, threat names and icons and hit sounds; the
// hitchhikers' seat lookup; the road types; the event
// triggers. Each raises "<script> is not available in this build" and is
// listed with the placeholders; its owner replaces it.
// Invariant: each is bound to its global name, where tests put stand-ins.
#include "game/road_event/RoadEventNames.h"

RE_PLACEHOLDER(scr_road_event_threat_get_x)
RE_PLACEHOLDER(scr_threat_get_desc)
RE_PLACEHOLDER(scr_threat_get_name)
RE_PLACEHOLDER(scr_threat_get_solution_icon)
RE_PLACEHOLDER(scr_re_sound_hit_energy)
RE_PLACEHOLDER(scr_re_sound_hit_gas)
RE_PLACEHOLDER(scr_re_sound_hit_money)
RE_PLACEHOLDER(scr_re_sound_hit_durability)
RE_PLACEHOLDER(scr_hh_get_slot)
RE_PLACEHOLDER(scr_trigger_road_event_clear)
RE_PLACEHOLDER(scr_trigger_road_event_golden_clear)
