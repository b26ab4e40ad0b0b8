// The dashboard's scripts and the pedal phases its Create and Step run,
// callable from the other dashboard files and from tests.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_dashboard_set_text);
QXL_DECLARE_SCRIPT(scr_dashboard_bobble_head_change_sprite);
QXL_DECLARE_SCRIPT(scr_dashboard_start_copy_fade);
QXL_DECLARE_SCRIPT(scr_dashboard_tween_in);
QXL_DECLARE_SCRIPT(scr_dashboard_tween_out);
// The frame's, declared here because its header does not.
QXL_DECLARE_SCRIPT(scr_get_random_asset_from_tag);

// What the dashboard's step takes once at its start.
struct DashboardInput {
  CValue mx, my;
  bool gamepad;
  CValue horn;
};

void Dashboard_CreatePedals(const CScriptFrame& f);
CValue Dashboard_HornSound(const CScriptFrame& f);
void Dashboard_UnlockGasPedal(const CScriptFrame& f);
void Dashboard_Horn(const CScriptFrame& f, const DashboardInput& in);
void Dashboard_GasPedal(const CScriptFrame& f, const DashboardInput& in);
void Dashboard_RevSound(const CScriptFrame& f);
void Dashboard_BrakePedal(const CScriptFrame& f, const DashboardInput& in);
