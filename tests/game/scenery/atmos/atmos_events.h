// The atmosphere's events and scripts the tests run directly (each is
// defined once, in its game file).
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Declares event functions and scripts so a test can run a single one at a chosen moment. The
// tests hand an event's address to AtmosWorld_Event together with an instance and a step count.
// Names and parameters must match the definitions exactly, or the tests will not link.
void qxl_Object_obj_bg_temp_object_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_mist_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_particle_controller_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_particle_controller_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_rain_spawner_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_road_director_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_sky_Draw_0(CInstance* self, CInstance* other);
void qxl_Object_obj_sky_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_thunder_Step_0(CInstance* self, CInstance* other);
void qxl_Object_obj_water_controls_Step_0(CInstance* self, CInstance* other);

// The tests reach these through the qxl_Script_ prefix, as in f.Call(qxl_Script_scr_env_change,
// ...), with the arguments as a list of values.
QXL_DECLARE_SCRIPT(scr_change_all_haze);
QXL_DECLARE_SCRIPT(scr_change_env_lut);
QXL_DECLARE_SCRIPT(scr_change_haze);
QXL_DECLARE_SCRIPT(scr_clear_clouds);
QXL_DECLARE_SCRIPT(scr_create_cloud_big);
QXL_DECLARE_SCRIPT(scr_create_clouds_small);
QXL_DECLARE_SCRIPT(scr_env_change);
QXL_DECLARE_SCRIPT(scr_env_get_lut);
QXL_DECLARE_SCRIPT(scr_layer_draw_bg_strips);
QXL_DECLARE_SCRIPT(scr_pre_draw_rain);
QXL_DECLARE_SCRIPT(scr_weather_change);
