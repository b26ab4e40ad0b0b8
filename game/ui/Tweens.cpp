// The tween scripts: (time, start, change, duration) to a value, without
// state and without clamping. Each works on its own copies of the arguments.
// A duration of 0 answers start + change (the tween is over before it
// begins), so no curve divides by zero and no caller sees NaN.
#include <cmath>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"

namespace tweens {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

struct Args {
  double t, b, c, d;
};

Args Read(const CScriptFrame& f) { return {f.Arg(0).Real(), f.Arg(1).Real(), f.Arg(2).Real(), f.Arg(3).Real()}; }

double OutBounce(double t, double b, double c, double d) {
  double u = t / d;
  if (u < 0.36363636363636365) return c * 7.5625 * u * u + b;
  if (u < 0.7272727272727273) {
    u -= 0.5454545454545454;
    return c * (7.5625 * u * u + 0.75) + b;
  }
  if (u < 0.9090909090909091) {
    u -= 0.8181818181818182;
    return c * (7.5625 * u * u + 0.9375) + b;
  }
  u -= 0.9545454545454546;
  return c * (7.5625 * u * u + 0.984375) + b;
}

double InBounce(double t, double b, double c, double d) { return c - OutBounce(d - t, 0, c, d) + b; }

// Every curve but the circular ones (6, 7), which need the engine's sqrt.
double Curve(int which, const Args& a) {
  const double t = a.t, b = a.b, c = a.c, d = a.d;
  if (d == 0) return b + c;
  switch (which) {
    case 0:
      return c * t / d + b;
    case 1:
      return c * std::sin(t / d * kHalfPi) + b;
    case 2:
      return (-c / 2) * (std::cos(kPi * t / d) - 1) + b;
    case 3:
      return c * std::pow(2.0, 10 * (t / d - 1)) + b;
    case 4:
      return c * (-std::pow(2.0, -10 * t / d) + 1) + b;
    case 5: {
      double u = t / (d * 0.5);
      if (u < 1) {
        u -= 1;
        return c * 0.5 * std::pow(2.0, 10 * u) + b;
      }
      u -= 1;
      return c * 0.5 * (-std::pow(2.0, -10 * u) + 2) + b;
    }
    case 8: {
      const double s = 1.70158;
      const double u = t / d - 1;
      return c * (u * u * ((s + 1) * u + s) + 1) + b;
    }
    case 9: {
      double s = 1.70158;
      double u = t / d * 2;
      s *= 1.525;
      if (u < 1) return c * 0.5 * (u * u * ((s + 1) * u - s)) + b;
      u -= 2;
      return c * 0.5 * (u * u * ((s + 1) * u + s) + 2) + b;
    }
    case 10:
      return OutBounce(t, b, c, d);
    case 11:
      return InBounce(t, b, c, d);
    default:
      if (t < d * 0.5) return InBounce(t * 2, 0, c, d) * 0.5 + b;
      return OutBounce(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
  }
}

}  // namespace tweens

// The circular curves take their root with the engine's sqrt, which refuses
// a negative argument (time outside 0..duration) with a script error.

#define GAME_TWEEN(name, which)                                                 \
  QXL_VAR(name);                                                                \
  QXL_SCRIPT(name) {                                                            \
    const tweens::Args a = tweens::Read(f);                                     \
    if ((which == 6 || which == 7) && a.d != 0) {                               \
      const double u = which == 6 ? a.t / a.d : a.t / a.d - 1;                  \
      const double root = f.Call(fn_sqrt, {CValue(1 - u * u)}).Real();          \
      f.Return(CValue(which == 6 ? a.c * (1 - root) + a.b : a.c * root + a.b)); \
      return;                                                                   \
    }                                                                           \
    f.Return(CValue(tweens::Curve(which, a)));                                  \
  }                                                                             \
  QXL_GLOBAL_SCRIPT(name) { Global(var_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

GAME_TWEEN(scr_tween_in_lin, 0)
GAME_TWEEN(scr_tween_out_sin, 1)
GAME_TWEEN(scr_tween_in_out_sin, 2)
GAME_TWEEN(scr_tween_in_exp, 3)
GAME_TWEEN(scr_tween_out_exp, 4)
GAME_TWEEN(scr_tween_in_out_exp, 5)
GAME_TWEEN(scr_tween_ease_in_circ, 6)
GAME_TWEEN(scr_tween_ease_out_circ, 7)
GAME_TWEEN(scr_tween_ease_out_back, 8)
GAME_TWEEN(scr_tween_ease_in_out_back, 9)
GAME_TWEEN(scr_tween_ease_out_bounce, 10)
GAME_TWEEN(scr_tween_ease_in_bounce, 11)
GAME_TWEEN(scr_tween_ease_in_out_bounce, 12)

#undef GAME_TWEEN
