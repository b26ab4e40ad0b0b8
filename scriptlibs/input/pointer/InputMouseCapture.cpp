// Switching mouse capture on and off, and the report of its settings. The
// per-frame recentring and motion belong to the system tick.
// Invariant: a windowed capture is blocked exactly when some monitor shows
// only part of the window; full screen is never blocked; the monitors are
// read at most once per library frame, and every call of the same frame
// works on that reading. Nothing here confines the system cursor.
#include <limits>

#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_pointer {

namespace {

QXL_VAR(_monitor_coords);
QXL_VAR(_monitor_update_frame);

// Eight numbers a monitor: the part of the window on it (left, top, right,
// bottom), then the monitor's own edges.
constexpr int32_t kMonitorStride = 8;

CValue Wrapped(CScriptFrame& f, const CValue& rects, int32_t index) {
  return f.Call(qxl_Script___input_wrap_underflow, {rects[index]});
}

}  // namespace

// Arguments: state (taken by its truth, stored unchanged), sensitivity (default 1, stored unchanged).
QXL_SCRIPT(input_mouse_capture_set) {
  const CValue state = f.Arg(0);
  const CValue sensitivity = f.Arg(1).IsUndefined() ? CValue(1) : f.Arg(1);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_mouse_capture_set);
  if (statics == nullptr) return;
  const CValue global = InputLib_StateOf(f, qxl_id_input_mouse_capture_set);
  if (InputLib_Unset(Var(statics, var__monitor_update_frame).Get()))
    Var(statics, var__monitor_update_frame) = -std::numeric_limits<double>::infinity();

  const bool on = state.Bool();
  if (on) Var(global, var___mouse_capture_frame) = Var(global, var___frame).Get();
  Var(global, var___mouse_capture) = state;
  Var(global, var___mouse_capture_sensitivity) = sensitivity;
  Var(global, var___mouse_capture_blocked) = false;
  if (!on || f.Call(fn_window_get_fullscreen).Bool()) return;

  const CValue w = f.Call(fn_window_get_width);
  const CValue h = f.Call(fn_window_get_height);
  const CValue x = f.Call(fn_window_get_x);
  const CValue y = f.Call(fn_window_get_y);
  const CValue frame = Var(global, var___frame).Get();
  if (Var(statics, var__monitor_update_frame).Get() < frame) {
    Var(statics, var__monitor_update_frame) = frame;
    Var(statics, var__monitor_coords) = f.Call(fn_window_get_visible_rects, {x, y, x + w, y + h});
  }
  const CValue rects = Var(statics, var__monitor_coords).Get();
  const int32_t monitors = rects.Kind() == VALUE_ARRAY ? rects.Length() / kMonitorStride : 0;
  for (int32_t i = 0; i < monitors; ++i) {
    const int32_t base = i * kMonitorStride;
    const CValue right = Wrapped(f, rects, base + 2);
    const CValue bottom = Wrapped(f, rects, base + 3);
    // No part of the window on this monitor.
    if (right == 0.0 || bottom == 0.0) continue;
    if (right - Wrapped(f, rects, base + 0) != w || bottom - Wrapped(f, rects, base + 1) != h) {
      Var(global, var___mouse_capture_blocked) = true;
      break;
    }
  }
}
INPUT_SCRIPT_FILE(input_mouse_capture_set) {}

// A new report on every call.
QXL_SCRIPT(input_mouse_capture_get) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_mouse_capture_get);
  CValue report = CValue::NewStruct();
  Var(report, var___capture) = Var(global, var___mouse_capture).Get();
  Var(report, var___sensitivity) = Var(global, var___mouse_capture_sensitivity).Get();
  Var(report, var___blocked) = Var(global, var___mouse_capture_blocked).Get();
  f.Return(report);
}
INPUT_SCRIPT_FILE(input_mouse_capture_get) {}

}  // namespace input_pointer
