// Scripts of other parts that the encounter calls before their owners have
// written them and that no other part of the game calls yet: the event
// triggers. Each raises "<script> is not available in this build" and is
// listed with the placeholders; its owner replaces it.
// Invariant: each is bound to its global name, where tests put stand-ins.
#include "game/road_event/RoadEventNames.h"

RE_PLACEHOLDER(scr_trigger_road_event_clear)
RE_PLACEHOLDER(scr_trigger_road_event_golden_clear)
