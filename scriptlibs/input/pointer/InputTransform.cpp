// Conversion of a point between room, GUI and device space through the
// normalised square 0..1 that each space's rectangle maps onto.
// Invariant: one result struct, made with the statics, serves every call;
// the drawn rectangle of the application surface is read only when the
// cache asks for it (a new surface size at once, a new window size at the
// first device-space call more than 200 ms later), and only calls that
// involve device space look at or change the cache.
#include <cmath>
#include <limits>

#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_pointer {

namespace {

QXL_VAR(_result);
QXL_VAR(_windowW);
QXL_VAR(_windowH);
QXL_VAR(_appSurfW);
QXL_VAR(_appSurfH);
QXL_VAR(_appSurfDrawL);
QXL_VAR(_appSurfDrawT);
QXL_VAR(_appSurfDrawW);
QXL_VAR(_appSurfDrawH);
QXL_VAR(_recacheTime);

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// How long a new window size waits before the drawn rectangle is read again.
constexpr double kRecacheDelayMs = 200;

struct View {
  double x = 0, y = 0, w = 0, h = 0;
  CValue angle;
};

// Room space: the camera given, else view 0's while views are on, else the room.
View SettleView(CScriptFrame& f, CValue camera) {
  if (camera.IsUndefined() && InputLib_BuiltinVariable(f, "view_enabled").Bool() &&
      InputLib_BuiltinVariableAt(f, "view_visible", 0).Bool())
    camera = InputLib_BuiltinVariableAt(f, "view_camera", 0);
  View view;
  if (!camera.IsUndefined()) {
    view.x = f.Call(fn_camera_get_view_x, {camera}).Real();
    view.y = f.Call(fn_camera_get_view_y, {camera}).Real();
    view.w = f.Call(fn_camera_get_view_width, {camera}).Real();
    view.h = f.Call(fn_camera_get_view_height, {camera}).Real();
    view.angle = f.Call(fn_camera_get_view_angle, {camera});
  } else {
    view.w = InputLib_BuiltinVariable(f, "room_width").Real();
    view.h = InputLib_BuiltinVariable(f, "room_height").Real();
    view.angle = 0.0;
  }
  return view;
}

// Brings the drawn rectangle up to date, in the order the cache's states need.
void SettleRectangle(CScriptFrame& f, ZqrObjectBase* s) {
  const CValue surface = InputLib_BuiltinVariable(f, "application_surface");
  const CValue surfaceW = f.Call(fn_surface_get_width, {surface});
  const CValue surfaceH = f.Call(fn_surface_get_height, {surface});
  if (Var(s, var__appSurfW).Get() != surfaceW || Var(s, var__appSurfH).Get() != surfaceH) {
    Var(s, var__appSurfW) = surfaceW;
    Var(s, var__appSurfH) = surfaceH;
    Var(s, var__recacheTime) = -kInfinity;
  }
  if (InputLib_BuiltinVariable(f, "current_time") > Var(s, var__recacheTime).Get()) {
    Var(s, var__recacheTime) = kInfinity;
    const CValue position = f.Call(fn_application_get_position);
    Var(s, var__appSurfDrawL) = position[0];
    Var(s, var__appSurfDrawT) = position[1];
    Var(s, var__appSurfDrawW) = position[2] - position[0];
    Var(s, var__appSurfDrawH) = position[3] - position[1];
  }
  const CValue windowW = f.Call(fn_window_get_width);
  const CValue windowH = f.Call(fn_window_get_height);
  if (Var(s, var__windowW).Get() != windowW || Var(s, var__windowH).Get() != windowH) {
    Var(s, var__windowW) = windowW;
    Var(s, var__windowH) = windowH;
    Var(s, var__recacheTime) = InputLib_BuiltinVariable(f, "current_time") + kRecacheDelayMs;
  }
}

struct Rect {
  double l, t, w, h;
};

Rect DrawnRect(ZqrObjectBase* s) {
  return {Var(s, var__appSurfDrawL).Real(), Var(s, var__appSurfDrawT).Real(), Var(s, var__appSurfDrawW).Real(),
          Var(s, var__appSurfDrawH).Real()};
}

double Dsin(CScriptFrame& f, double degrees) { return f.Call(fn_dsin, {degrees}).Real(); }
double Dcos(CScriptFrame& f, double degrees) { return f.Call(fn_dcos, {degrees}).Real(); }

}  // namespace

// Arguments: x, y, input space code, output space code, camera (undefined: the default room space).
QXL_SCRIPT(__input_transform_coordinate) {
  ZqrObjectBase* s = InputLib_Statics(qxl_id___input_transform_coordinate);
  if (s == nullptr) return;
  if (InputLib_Unset(Var(s, var__result).Get())) {
    CValue result = CValue::NewStruct();
    Var(result, var_x) = 0;
    Var(result, var_y) = 0;
    Var(s, var__result) = result;
    for (const CVariableBinding* seen :
         {&var__windowW, &var__windowH, &var__appSurfW, &var__appSurfH, &var__appSurfDrawL, &var__appSurfDrawT,
          &var__appSurfDrawW, &var__appSurfDrawH})
      Var(s, *seen) = CValue();
    Var(s, var__recacheTime) = -kInfinity;
  }
  const CValue result = Var(s, var__result).Get();
  const CValue in = f.Arg(2);
  const CValue out = f.Arg(3);
  if (in == out) {
    Var(result, var_x) = f.Arg(0);
    Var(result, var_y) = f.Arg(1);
    f.Return(result);
    return;
  }
  View view;
  if (in == 0.0 || out == 0.0) view = SettleView(f, f.Arg(4));
  if (in == 2.0 || out == 2.0) SettleRectangle(f, s);
  const bool rotated = view.angle.Kind() != VALUE_UNDEFINED && view.angle != 0.0;
  const double va = rotated ? view.angle.Real() : 0.0;

  const double x = f.Arg(0).Real();
  const double y = f.Arg(1).Real();
  double u = 0, v = 0;
  int inCode = -1;
  if (in == 0.0) {
    inCode = 0;
    if (!rotated) {
      u = (x - view.x) / view.w;
      v = (y - view.y) / view.h;
    } else {
      const double cx = view.x + view.w / 2, cy = view.y + view.h / 2;
      const double sn = Dsin(f, -va), cs = Dcos(f, -va);
      const double ox = x - cx, oy = y - cy;
      u = ((ox * cs - oy * sn) + view.w / 2) / view.w;
      v = ((ox * sn + oy * cs) + view.h / 2) / view.h;
    }
  } else if (in == 1.0) {
    inCode = 1;
    u = x / f.Call(fn_display_get_gui_width).Real();
    v = y / f.Call(fn_display_get_gui_height).Real();
  } else if (in == 2.0) {
    inCode = 2;
    const Rect r = DrawnRect(s);
    u = (x - r.l) / r.w;
    v = (y - r.t) / r.h;
  } else {
    f.Call(qxl_Script___input_error, {"Unhandled input coordinate system (", in, ")"});
    return;
  }

  // The output is one of the two codes other than the input's.
  double ox = 0, oy = 0;
  if (inCode != 0 && out == 0.0) {
    if (!rotated) {
      ox = view.w * u + view.x;
      oy = view.h * v + view.y;
    } else {
      const double cx = view.x + view.w / 2, cy = view.y + view.h / 2;
      const double sn = Dsin(f, va), cs = Dcos(f, va);
      const double px = u * view.w - view.w / 2, py = v * view.h - view.h / 2;
      ox = (px * cs - py * sn) + cx;
      oy = (px * sn + py * cs) + cy;
    }
  } else if (inCode != 1 && out == 1.0) {
    ox = u * f.Call(fn_display_get_gui_width).Real();
    oy = v * f.Call(fn_display_get_gui_height).Real();
  } else if (inCode != 2 && out == 2.0) {
    const Rect r = DrawnRect(s);
    ox = r.w * u + r.l;
    oy = r.h * v + r.t;
  } else {
    f.Call(qxl_Script___input_error, {"Unhandled output coordinate system (", out, ")"});
    return;
  }
  Var(result, var_x) = ox;
  Var(result, var_y) = oy;
  f.Return(result);
}
// Makes the statics at game start; equal codes convert nothing.
INPUT_SCRIPT_FILE(__input_transform_coordinate) {
  f.Call(qxl_Script___input_transform_coordinate, {0, 0, 2, 2, CValue()});
}

}  // namespace input_pointer
