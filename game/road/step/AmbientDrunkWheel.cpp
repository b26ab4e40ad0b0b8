// scr_drive_ui_drunk: the driving panel's wheel pointer drifts between two
// presets the panel holds, the normal one and the drunk one; this copies one
// preset into the four live values.
// Invariant: the values are copied, so a later change to a preset shows only
// at the next call; without a driving panel the access raises, as the
// language's access through a missing object does.
#include "game/road/draw/DrawKit.h"

QXL_SCRIPT(scr_drive_ui_drunk) {
  using namespace road_draw;
  const bool drunk = Flag(f.Arg(0));
  const CValue ui = Obj(f, "obj_drive_ui");
  const std::pair<const CVariableBinding*, const CVariableBinding*> pairs[] = {
      {&rd_wheel_pointer_max, drunk ? &rd_wheel_pointer_max_drunk : &rd_wheel_pointer_max_normal},
      {&rd_wheel_pointer_min, drunk ? &rd_wheel_pointer_min_drunk : &rd_wheel_pointer_min_normal},
      {&rd_wheel_pointer_time_min, drunk ? &rd_wheel_pointer_time_min_drunk : &rd_wheel_pointer_time_min_normal},
      {&rd_wheel_pointer_time_extra, drunk ? &rd_wheel_pointer_time_extra_drunk : &rd_wheel_pointer_time_extra_normal}};
  for (const auto& [live, preset] : pairs) f.Of(ui, *live) = f.Of(ui, *preset).Get();
}

GAME_BIND_SCRIPT(scr_drive_ui_drunk)
