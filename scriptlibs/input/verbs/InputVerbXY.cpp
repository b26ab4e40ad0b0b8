// Four verbs of one player (left, right, up, down) as a vector on screen
// axes: x to the right, y downwards, directions counter-clockwise from the
// positive x axis. input_xy answers in one struct shared by every caller;
// the other readings are built on it, except the quick flick, which reads
// the raw histories itself.
// Invariant: input_xy allocates nothing per call and writes both members of
// its struct on every call that gets past the lookup; no division it makes
// can give NaN (equal thresholds read as a step, not as 0 / 0).
#include <cmath>

#include "scriptlibs/input/config/InputConfigVerbBehaviour.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbNames.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

enum { kSideLeft, kSideRight, kSideUp, kSideDown, kSides };

const char* const kXYNotRecognised[kSides] = {"Left verb not recognised (", "Right verb not recognised (",
                                              "Up verb not recognised (", "Down verb not recognised ("};

// The four verb states of f's arguments 0 to 3 for a player index (a
// number, or a player struct); false when an error was raised.
bool XYVerbs(CScriptFrame& f, const CValue& global, const CValue& player, CValue states[kSides]) {
  CValue dict;
  if (InputLib_IsStruct(player)) {
    dict = Var(player, var___verb_state_dict).Get();
  } else {
    const int32_t index = InputLib_PlayerIndex(f, player);
    dict = Var(Var(global, var___players)[index], var___verb_state_dict).Get();
  }
  // A record without verb states has none of the four.
  const bool any = InputLib_IsStruct(dict);
  for (int32_t side = 0; side < kSides; ++side)
    states[side] = any ? f.Call(fn_variable_struct_get, {dict, f.Arg(side)}) : CValue();
  for (int32_t side = 0; side < kSides; ++side) {
    if (InputLib_IsStruct(states[side])) continue;
    f.Call(qxl_Script___input_error, {kXYNotRecognised[side], f.Arg(side), ")"});
    return false;
  }
  return true;
}

CValue XYLength(const CValue& dx, const CValue& dy) { return std::sqrt((dx * dx + dy * dy).Real()); }

// The averaged thresholds of the verbs whose value is above 0; false when none is.
bool XYThresholds(const CValue states[kSides], const CValue values[kSides], CValue* minimum, CValue* maximum) {
  CValue low = 0;
  CValue high = 0;
  int32_t count = 0;
  for (int32_t side = 0; side < kSides; ++side) {
    if (!(values[side] > 0.0)) continue;
    ++count;
    low += Var(states[side], var___min_threshold).Get();
    high += Var(states[side], var___max_threshold).Get();
  }
  if (count == 0) return false;
  *minimum = low / double(count);
  *maximum = high / double(count);
  return true;
}

// How much of the length passes the band between the thresholds: 0 up to
// the minimum, rising to 1 at the maximum. Equal thresholds make a step.
CValue XYFactor(const CValue& length, const CValue& minimum, const CValue& maximum) {
  if (minimum == maximum) return length >= minimum ? 1 : 0;
  const double factor = ((length - minimum) / (maximum - minimum)).Real();
  if (std::isnan(factor)) return 0;
  return std::fmin(std::fmax(factor, 0.0), 1.0);
}

CValue XYResult(CScriptFrame& f, ZqrObjectBase* statics, const CValue& x, const CValue& y) {
  const CValue result = Var(statics, var__result).Get();
  Var(result, var_x) = x;
  Var(result, var_y) = y;
  f.Return(result);
  return result;
}

// input_xy over f's arguments from `first` on, as the readings call it.
CValue CallXY(CScriptFrame& f, int32_t first, const CValue& mostRecent) {
  return f.Call(qxl_Script_input_xy,
                {f.Arg(first), f.Arg(first + 1), f.Arg(first + 2), f.Arg(first + 3), f.Arg(first + 4), mostRecent});
}

}  // namespace

// Arguments: left, right, up, down verbs, player index (0), most recent (false).
QXL_SCRIPT(input_xy) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_xy);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var__result).Get())) {
    CValue result = CValue::NewStruct();
    Var(result, var_x) = 0;
    Var(result, var_y) = 0;
    Var(statics, var__result) = result;
  }
  const CValue global = InputLib_StateOf(f, qxl_id_input_xy);
  CValue states[kSides];
  if (!XYVerbs(f, global, f.Arg(4), states)) return;

  CValue values[kSides];
  bool analogue[kSides];
  bool digital = false;
  for (int32_t side = 0; side < kSides; ++side) {
    values[side] = Var(states[side], var___inactive).Bool() ? CValue(0) : Var(states[side], var___raw).Get();
    analogue[side] = Var(states[side], var___raw_analogue).Bool();
    if (values[side] > 0.0 && !analogue[side]) digital = true;
  }
  // One digitally driven verb silences every analogue one of the four.
  if (digital) {
    for (int32_t side = 0; side < kSides; ++side)
      if (analogue[side]) values[side] = 0;
  }

  CValue dx = values[kSideRight] - values[kSideLeft];
  CValue dy = values[kSideDown] - values[kSideUp];
  if (f.Arg(5).Bool()) {
    const auto Later = [&](int32_t a, int32_t b) {
      return Var(states[a], var___press_time).Get() > Var(states[b], var___press_time).Get();
    };
    if (values[kSideLeft] > 0.0 && values[kSideRight] > 0.0)
      dx = Later(kSideLeft, kSideRight) ? 0 - values[kSideLeft] : values[kSideRight];
    if (values[kSideUp] > 0.0 && values[kSideDown] > 0.0)
      dy = Later(kSideUp, kSideDown) ? 0 - values[kSideUp] : values[kSideDown];
  }

  CValue length = XYLength(dx, dy);
  if (!(length > 0.0)) {
    XYResult(f, statics, 0, 0);
    return;
  }
  if (INPUT_2D_CLAMP || !digital) {
    const CValue scale = length > 1.0 ? length : CValue(1);
    dx = dx / scale;
    dy = dy / scale;
    if (length > 1.0) length = 1;
  }
  if (digital) {
    XYResult(f, statics, dx, dy);
    return;
  }
  CValue minimum;
  CValue maximum;
  if (!XYThresholds(states, values, &minimum, &maximum)) {
    XYResult(f, statics, 0, 0);
    return;
  }
  const CValue factor = XYFactor(length, minimum, maximum);
  XYResult(f, statics, dx * factor, dy * factor);
}
INPUT_SCRIPT_FILE(input_xy) {}

// Arguments of the two: left, right, up, down verbs, player index, most recent.
QXL_SCRIPT(input_x) { f.Return(Var(CallXY(f, 0, f.Arg(5)), var_x).Get()); }
INPUT_SCRIPT_FILE(input_x) {}

QXL_SCRIPT(input_y) { f.Return(Var(CallXY(f, 0, f.Arg(5)), var_y).Get()); }
INPUT_SCRIPT_FILE(input_y) {}

// Arguments: the answer for no direction, then the six of input_xy.
QXL_SCRIPT(input_direction) {
  if (f.Arg(0).Kind() == VALUE_STRING) {
    f.Call(qxl_Script___input_error,
           {"Usage of input_direction() has changed. Please refer to documentation for details"});
    return;
  }
  const CValue v = CallXY(f, 1, f.Arg(6));
  const CValue x = Var(v, var_x).Get();
  const CValue y = Var(v, var_y).Get();
  if (x == 0.0 && y == 0.0) {
    f.Return(f.Arg(0));
    return;
  }
  f.Return(f.Call(fn_point_direction, {0, 0, x, y}));
}
INPUT_SCRIPT_FILE(input_direction) {}

// Arguments: the six of input_xy.
QXL_SCRIPT(input_distance) {
  const CValue v = CallXY(f, 0, f.Arg(5));
  f.Return(f.Call(fn_point_distance, {0, 0, Var(v, var_x), Var(v, var_y)}));
}
INPUT_SCRIPT_FILE(input_distance) {}

// Arguments: left, right, up, down verbs, start angle (0), end angle (360),
// minimum length (0), maximum length (1), player index. The sector runs
// counter-clockwise from its start, included, to its end, excluded.
QXL_SCRIPT(input_radial_sector) {
  const auto Or = [&](int32_t i, double fallback) { return f.Arg(i).IsUndefined() ? CValue(fallback) : f.Arg(i); };
  const CValue start = Or(4, 0);
  const CValue end = Or(5, 360);
  const CValue minimum = Or(6, 0);
  const CValue maximum = Or(7, 1);
  const CValue v = f.Call(qxl_Script_input_xy, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(8), false});
  const CValue x = Var(v, var_x).Get();
  const CValue y = Var(v, var_y).Get();
  const CValue length = f.Call(fn_point_distance, {0, 0, x, y});
  const CValue inner = minimum > 0.0 ? minimum : CValue(0);
  if (!(length > inner) || length > maximum) {
    f.Return(false);
    return;
  }
  if (f.Call(fn_angle_difference, {start, end}) == 0.0) {
    f.Return(true);  // coinciding ends: the whole circle
    return;
  }
  CValue from = std::fmod(start.Real(), 360.0);
  if (from < 0.0) from += 360.0;
  CValue span = CValue(std::fmod(end.Real(), 360.0)) - from;
  if (span < 0.0) span += 360.0;
  CValue offset = f.Call(fn_point_direction, {0, 0, x, y}) - from;
  if (offset < 0.0) offset += 360.0;
  f.Return(offset < span);
}
INPUT_SCRIPT_FILE(input_radial_sector) {}

// Arguments: left, right, up, down verbs, player index (0). A flick: beyond
// the maximum threshold now, inside it one frame ago, and at rest or
// pointing the other way within the last INPUT_QUICK_BUFFER frames.
QXL_SCRIPT(input_check_quick_pressed_2d) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_check_quick_pressed_2d);
  CValue states[kSides];
  if (!XYVerbs(f, global, f.Arg(4), states)) return;
  CValue values[kSides];
  for (int32_t side = 0; side < kSides; ++side) {
    if (Var(states[side], var___inactive).Bool()) {
      f.Return(false);
      return;
    }
  }
  for (int32_t side = 0; side < kSides; ++side) {
    values[side] = Var(states[side], var___raw).Get();
    // Digital input never counts.
    if (values[side] > 0.0 && !Var(states[side], var___raw_analogue).Bool()) {
      f.Return(false);
      return;
    }
  }
  CValue minimum;
  CValue maximum;
  if (!XYThresholds(states, values, &minimum, &maximum)) {
    f.Return(false);
    return;
  }
  CValue dx = values[kSideRight] - values[kSideLeft];
  CValue dy = values[kSideDown] - values[kSideUp];
  const CValue length = XYLength(dx, dy);
  // Opposite values that cancel give no direction to divide by.
  if (length < maximum || !(length > 0.0)) {
    f.Return(false);
    return;
  }
  dx = dx / length;
  dy = dy / length;
  const auto History = [&](int32_t side, int32_t i) -> CValue {
    const CValue history = Var(states[side], var___raw_history_array).Get();
    return history[i];
  };
  const auto Past = [&](int32_t i, CValue* hx, CValue* hy) {
    *hx = History(kSideRight, i) - History(kSideLeft, i);
    *hy = History(kSideDown, i) - History(kSideUp, i);
  };
  CValue hx;
  CValue hy;
  Past(1, &hx, &hy);
  if (!(XYLength(hx, hy) < maximum)) {
    f.Return(false);
    return;
  }
  for (int32_t i = 1; i <= int32_t(INPUT_QUICK_BUFFER); ++i) {
    Past(i, &hx, &hy);
    if (XYLength(hx, hy) < minimum || f.Call(fn_dot_product, {dx, dy, hx, hy}) < 0 - minimum) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}
INPUT_SCRIPT_FILE(input_check_quick_pressed_2d) {}
