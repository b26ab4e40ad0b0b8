// The names the temporary road and background objects bind (rto_ for
// variables, rtofn_ for built-ins, rtocall_ for scripts of other parts called
// by their global names), kept apart from the controller's shared list.
// Invariant: every file of the temporary objects takes its names from here,
// and no name here is also bound through RoadNames.h.
#pragma once

#include "game/road/RoadKit.h"

#define RTO_VAR(name) \
  inline CVariableBinding rto_##name { #name }
#define RTO_FN(name) \
  inline CFunctionBinding rtofn_##name { #name }
#define RTO_CALL(name) \
  inline CVariableBinding rtocall_##name { #name }

RTO_FN(asset_has_tags);
RTO_FN(random_range);
RTO_FN(show_debug_message);

RTO_CALL(scr_car_get_wheel_collision);

RTO_VAR(sprite);
RTO_VAR(ii);
RTO_VAR(is);
RTO_VAR(iis);
RTO_VAR(draw_y);
RTO_VAR(draw_y_extra);
RTO_VAR(kill_x);
RTO_VAR(dest_locked);
RTO_VAR(move_speed);
RTO_VAR(alpha);
RTO_VAR(loop);
RTO_VAR(animate_once);
RTO_VAR(animation_done);
RTO_VAR(light_animate);
RTO_VAR(save_me);
RTO_VAR(css);
RTO_VAR(css_current);
RTO_VAR(make_splash);
RTO_VAR(make_bump);
RTO_VAR(bg_layer);
RTO_VAR(scr_create_road_temp_object);
RTO_VAR(scr_create_temp_bg_object);
