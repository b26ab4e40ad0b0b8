// What a virtual button does with a touch: taking a new one, the frame's
// update into pressed, held and released, the analogue vector, following
// the finger, the verb offers to the touch player, and the touch history.
// Invariants: a button holds at most one touch; the flags move Free ->
// Captured -> Held -> Released -> Free, one step per tick; the history's 11
// samples are made once when recording starts and recycled by every push.
#include <algorithm>
#include <cmath>

#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/pointer/virtual/InputVirtual.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_virtual {

namespace {

CValue GuiX(CScriptFrame& f, const CValue& device) { return f.Call(fn_device_mouse_x_to_gui, {device}); }
CValue GuiY(CScriptFrame& f, const CValue& device) { return f.Call(fn_device_mouse_y_to_gui, {device}); }

// The ramp from the lower threshold to the upper one, clamped to 0..1. With
// equal thresholds it is a step: 1 at or beyond the threshold, 0 below.
double Ramp(double distance, double lo, double hi) {
  // Both comparisons fail when the thresholds are equal, which keeps a division by zero out of the
  // line below.
  if (!(hi > lo) && !(hi < lo)) return distance >= lo ? 1.0 : 0.0;
  // With thresholds 50 and 100, a distance of 75 gives 0.5, 20 gives 0 and 130 gives 1.
  return std::clamp((distance - lo) / (hi - lo), 0.0, 1.0);
}

void Offer(CScriptFrame& f, const CValue& player, const CValue& verb, double raw, double value, bool analogue) {
  InputLib_CallMember(f, player, "__verb_set_from_virtual", {verb, raw, value, analogue});
}

// The sector of a direction: floor(theta * step + offset) mod count, the
// product and sum in single precision as the engine's compiled scripts do.
int64_t Sector(double theta, float step, float offset, int64_t count) {
  // The angle is narrowed to float before the product. Doing this in double could put angles right
  // on a sector border into the other sector.
  const float q = float(theta) * step + offset;
  const int64_t k = int64_t(std::floor(double(q)));
  // Folds the last half sector back to the first: 350 degrees in 4 sectors gives 4.39, so 4, so 0.
  // The added count keeps a negative k within range as well.
  return ((k % count) + count) % count;
}

// Expects a vector longer than zero, which __tick ensures by calling it for a positive strength
// alone. dx and dy are the raw offsets; the normalized members already carry the thresholds.
void OfferDirections(CScriptFrame& f, const CValue& p, double dx, double dy, double lo, double hi) {
  const int64_t type = f.Self(var___type).Get().Int64Value();
  const double nx = f.Self(var___normalized_x).Get().Real(), ny = f.Self(var___normalized_y).Get().Real();
  const auto verb = [&](const CVariableBinding& m) { return f.Self(m).Get(); };
  if (type == 5 || type == 6) {
    double ax = 0, ay = 0, rx = dx, ry = dy;
    if (type == 5) {
      // The ramp runs per axis on the raw offset: dx = -75 and dy = 20 with thresholds 50 and 100
      // offer left with raw 75 and value 0.5, and down with raw 20 and value 0.
      ax = Ramp(std::fabs(dx), lo, hi) * double((dx > 0) - (dx < 0));
      ay = Ramp(std::fabs(dy), lo, hi) * double((dy > 0) - (dy < 0));
    } else {
      ax = rx = nx;
      ay = ry = ny;
    }
    // Each axis is split by sign into two opposite verbs. All four are offered, the ones pointing
    // away from the finger with 0.
    Offer(f, p, verb(var___verb_left), std::max(0.0, -rx), std::max(0.0, -ax), true);
    Offer(f, p, verb(var___verb_up), std::max(0.0, -ry), std::max(0.0, -ay), true);
    Offer(f, p, verb(var___verb_right), std::max(0.0, rx), std::max(0.0, ax), true);
    Offer(f, p, verb(var___verb_down), std::max(0.0, ry), std::max(0.0, ay), true);
    return;
  }
  if (type < 1 || type > 4) return;
  // Degrees run counter-clockwise from 0 at the right, with 90 up although GUI y grows downwards.
  const double theta = f.Call(fn_point_direction, {0, 0, nx, ny}).Real();
  const auto digital = [&](const CVariableBinding& m) { Offer(f, p, verb(m), 1, 1, false); };
  if (type == 4) {
    digital(Sector(theta, 1.0f / 180.0f, 0.0f, 2) == 1 ? var___verb_down : var___verb_up);
  } else if (type == 3) {
    // The offset of 1.5 centres the right half on 0 degrees: 0 gives 1.5, so sector 1 and right;
    // 180 gives 2.5, so 2 mod 2 = 0 and left.
    digital(Sector(theta, 1.0f / 180.0f, 1.5f, 2) == 1 ? var___verb_right : var___verb_left);
  } else if (type == 1) {
    // Listed counter-clockwise from the right to match the sector numbers; the half-sector offset
    // centres each on its axis. 100 degrees gives 1.61, so sector 1 and up.
    const CVariableBinding* quadrant[] = {&var___verb_right, &var___verb_up, &var___verb_left, &var___verb_down};
    digital(*quadrant[Sector(theta, 1.0f / 90.0f, 0.5f, 4)]);
  } else {
    const int64_t k = Sector(theta, 1.0f / 45.0f, 0.5f, 8);
    // Sectors are 45 degrees wide and the odd ones are diagonals that match two tests: 50 degrees
    // gives sector 1 and offers both right and up.
    if (k == 7 || k == 0 || k == 1) digital(var___verb_right);
    if (k == 3 || k == 4 || k == 5) digital(var___verb_left);
    if (k == 1 || k == 2 || k == 3) digital(var___verb_up);
    if (k == 5 || k == 6 || k == 7) digital(var___verb_down);
  }
}

// The frame count a history getter was given: 10 when missing or undefined.
CValue FramesArg(CScriptFrame& f) { return f.argc > 0 && !f.Arg(0).IsUndefined() ? f.Arg(0) : CValue(kHistoryFrames); }

// The count clamped to the samples present (and the limit).
double ClampedFrames(CScriptFrame& f, const CValue& n) {
  // Going back n frames needs n + 1 samples, hence the count less 1: with 4 samples and 10 frames
  // asked, the result is 3. An empty history gives -1. The count itself keeps growing, so the
  // limit also keeps the index inside the array.
  return std::min({f.Self(var___history_count).Get().Real() - 1, n.Real(), double(kHistoryFrames)});
}

bool RefusedFrames(CScriptFrame& f, const CValue& n) {
  // Reports the bad count and returns true; the getter then leaves without setting a result.
  if (n <= 0.0) {
    f.Call(qxl_Script___input_error, {"Number of sampling frames must be 1 or greater"});
    return true;
  }
  if (n > double(kHistoryFrames)) {
    f.Call(qxl_Script___input_error,
           {"Number of sampling frames (", n, ") cannot exceed INPUT_TOUCH_HISTORY_FRAMES (", kHistoryFrames, ")"});
    return true;
  }
  return false;
}

CValue Sample(CScriptFrame& f, int32_t i) { return f.Self(var___history_array).Get()[i]; }

}  // namespace

INPUT_VIRTUAL_METHOD(__capture_touchpoint) {
  const CValue device = f.Arg(0);
  // A touch is refused if the button already has one, has no shape, is switched off, or accepts
  // the first touch alone and this is a later device.
  if (!f.Self(var___touch_device).Get().IsUndefined() || f.Self(var___circular).Get().IsUndefined() ||
      !f.Self(var___active).Get().Bool() || (f.Self(var___first_touch_only).Get().Bool() && device > 0.0)) {
    f.Return(false);
    return;
  }
  const CValue tx = GuiX(f, device), ty = GuiY(f, device);
  const bool over =
      f.Self(var___circular).Get().Bool()
          ? f.Call(fn_point_in_circle, {tx, ty, f.Self(var___x), f.Self(var___y), f.Self(var___radius)}).Bool()
          : f.Call(fn_point_in_rectangle,
                   {tx, ty, f.Self(var___left), f.Self(var___top), f.Self(var___right), f.Self(var___bottom)})
                .Bool();
  if (over) {
    f.Self(var___touch_start_x) = tx;
    f.Self(var___touch_start_y) = ty;
    f.Self(var___touch_x) = tx;
    f.Self(var___touch_y) = ty;
    // The capture adds a sample and the tick of the same frame adds another if the touch still
    // holds, so the getters have one step to work with from that tick on.
    if (f.Self(var___record_history).Get().Bool())
      InputLib_CallMethod(f, f.SelfValue(), method___history_push, {tx, ty});
    f.Self(var___touch_device) = device;
    // The flags are not set here. The tick recognises a new press by this frame number, so it must
    // run after the capture and before the frame counter moves on, or the button never becomes
    // held.
    f.Self(var___capture_frame) = Var(State(f), var___frame).Get();
  }
  f.Return(over);
}

INPUT_VIRTUAL_METHOD(__tick) {
  if (f.Self(var___destroyed).Get().Bool() || f.Self(var___touch_device).Get().IsUndefined()) return;
  // Released lasts for one tick: the next one clears the state, which frees the button for a new
  // touch.
  if (f.Self(var___released).Get().Bool()) {
    InputLib_CallMethod(f, f.SelfValue(), method___clear_state);
    if (f.Self(var___destroyed).Get().Bool()) return;
  }
  const CValue state = State(f);
  const bool captureFrame = f.Self(var___capture_frame).Get() == Var(state, var___frame).Get();
  if (captureFrame) {
    f.Self(var___pressed) = true;
    f.Self(var___held) = true;
    f.Self(var___released) = false;
    // This stands if the touch ends within this same tick; while it holds, the last touch position
    // replaces it further down.
    f.Self(var___prev_x) = GuiX(f, f.Self(var___touch_device));
    f.Self(var___prev_y) = GuiY(f, f.Self(var___touch_device));
  } else {
    f.Self(var___pressed) = false;
    f.Self(var___released) = false;
  }
  // Reached after the clear above. Undefined previous positions make the movement queries answer
  // 0.
  if (!f.Self(var___held).Get().Bool()) {
    f.Self(var___prev_x) = CValue();
    f.Self(var___prev_y) = CValue();
    return;
  }
  const bool holding = f.Self(var___momentary).Get().Bool()
                           ? captureFrame
                           : f.Call(fn_device_mouse_check_button, {f.Self(var___touch_device), 1}).Bool();
  // A touch that ends in its capture frame shows released but not pressed, as the flag set above
  // is taken back. The return comes before the offers, so no verb is sent in the release frame.
  if (!holding) {
    f.Self(var___pressed) = false;
    f.Self(var___held) = false;
    f.Self(var___released) = true;
    return;
  }
  const CValue p = Var(state, var___touch_player).Get();
  // The click verb is offered in every held tick, whatever the type and the distance.
  Offer(f, p, f.Self(var___verb_click).Get(), 1, 1, false);
  // The old position must be saved before the new one is read, or reference 2 and the movement
  // queries would yield 0.
  f.Self(var___prev_x) = f.Self(var___touch_x).Get();
  f.Self(var___prev_y) = f.Self(var___touch_y).Get();
  f.Self(var___touch_x) = GuiX(f, f.Self(var___touch_device));
  f.Self(var___touch_y) = GuiY(f, f.Self(var___touch_device));
  if (f.Self(var___record_history).Get().Bool())
    InputLib_CallMethod(f, f.SelfValue(), method___history_push, {f.Self(var___touch_x), f.Self(var___touch_y)});

  const CValue reference = f.Self(var___type).Get() == 6.0 ? CValue(2) : f.Self(var___reference).Get();
  CValue fromX, fromY;
  if (reference == 0.0) {
    fromX = f.Self(var___x).Get(), fromY = f.Self(var___y).Get();
  } else if (reference == 1.0) {
    fromX = f.Self(var___touch_start_x).Get(), fromY = f.Self(var___touch_start_y).Get();
  } else if (reference == 2.0) {
    fromX = f.Self(var___prev_x).Get(), fromY = f.Self(var___prev_y).Get();
  } else {
    // The touch stays held and its click has been offered, but the vector keeps its former value
    // and no direction is sent.
    f.Call(qxl_Script___input_error, {"Reference point type (", reference, ") not supported"});
    return;
  }
  const double tx = f.Self(var___touch_x).Get().Real(), ty = f.Self(var___touch_y).Get().Real();
  const double dx = tx - fromX.Real(), dy = ty - fromY.Real();
  const double q = dx * dx + dy * dy;
  const double lo = f.Self(var___threshold_min).Get().Real(), hi = f.Self(var___threshold_max).Get().Real();
  double s = 0;
  if (q <= 0) {
    f.Self(var___normalized_x) = 0;
    f.Self(var___normalized_y) = 0;
  } else {
    const double d = std::sqrt(q);
    // Dividing by the length makes s a factor for both axes: offsets 45 and 60 have length 75,
    // strength 0.5 with thresholds 50 and 100, and give 0.3 and 0.4, a vector of length 0.5.
    s = Ramp(d, lo, hi) / d;
    f.Self(var___normalized_x) = s * dx;
    f.Self(var___normalized_y) = s * dy;
    if (f.Self(var___follow).Get().Bool()) {
      double fx = 0, fy = 0;
      if (f.Self(var___circular).Get().Bool()) {
        // The button moves by the part of the distance beyond its radius: radius 50 and offsets 75
        // and 0 shift it 25 to the right.
        const double o = std::max(0.0, d - f.Self(var___radius).Get().Real());
        fx = o * dx / d;
        fy = o * dy / d;
      } else {
        // At most one of the two terms differs from 0, and inside the edges both are 0: with left
        // 0 and right 100, a finger at 130 shifts the button by 30.
        fx = std::min(0.0, tx - f.Self(var___left).Get().Real()) + std::max(0.0, tx - f.Self(var___right).Get().Real());
        fy = std::min(0.0, ty - f.Self(var___top).Get().Real()) + std::max(0.0, ty - f.Self(var___bottom).Get().Real());
      }
      // Centre and edges move together, which keeps the size. The start position stays, so release
      // behaviour 2 can undo the shift.
      f.Self(var___x) += fx;
      f.Self(var___y) += fy;
      f.Self(var___left) += fx;
      f.Self(var___top) += fy;
      f.Self(var___right) += fx;
      f.Self(var___bottom) += fy;
    }
  }
  // A distance with strength 0 offers no directions, though the click above was sent. dx and dy
  // were taken before following moved the button.
  if (s > 0) OfferDirections(f, p, dx, dy, lo, hi);
}

INPUT_VIRTUAL_METHOD(__set_as_background) {
  const CValue w = f.Call(fn_display_get_width), h = f.Call(fn_display_get_height);
  // A square on the longer side covers the display in both orientations: 1080 by 1920 gives a side
  // of 1920.
  const CValue m = w < h ? h : w;
  // The shape must be set before __background becomes true, because rectangle refuses a background
  // button.
  InputLib_CallMethod(f, f.SelfValue(), method_rectangle, {0, 0, m, m});
  f.Self(var___priority) = -INFINITY;
  f.Self(var___background) = true;
  f.Return(f.SelfValue());
}

INPUT_VIRTUAL_METHOD(record_history) {
  if (f.Self(var___destroyed).Get().Bool()) return;
  f.Self(var___record_history) = f.Arg(0);
  const bool on = f.Self(var___record_history).Get().Bool();
  // Work is needed only if the setting and the presence of the array disagree. Turning on a
  // history that is already on keeps its samples.
  if (on != (f.Self(var___history_array).Get().Kind() == VALUE_ARRAY)) {
    f.Self(var___history_count) = 0;
    if (on) {
      const CValue history = f.Call(fn_array_create, {kHistoryFrames + 1, CValue()});
      f.Self(var___history_array) = history;
      CValue array = f.Self(var___history_array).Get();
      for (int32_t i = 0; i <= kHistoryFrames; ++i) {
        // Each slot needs a struct of its own, since a push writes into one sample and expects the
        // others to stay as they are.
        CValue sample = CValue::NewStruct();
        Var(sample, var_x) = CValue();
        Var(sample, var_y) = CValue();
        array[i] = sample;
      }
    } else {
      f.Self(var___history_array) = CValue();
    }
  }
  f.Return(f.SelfValue());
}

INPUT_VIRTUAL_METHOD(__history_push) {
  const CValue history = f.Self(var___history_array).Get();
  // The last slot holds the oldest sample. It is overwritten and moved to the front, so index 0 is
  // the newest and nothing is allocated per tick. Recording must be on, or there is no array to
  // index.
  const CValue oldest = history[kHistoryFrames];
  Var(oldest, var_x) = f.Arg(0);
  Var(oldest, var_y) = f.Arg(1);
  f.Call(fn_array_delete, {history, kHistoryFrames, 1});
  f.Call(fn_array_insert, {history, 0, oldest});
  f.Self(var___history_count) += 1;
}

INPUT_VIRTUAL_METHOD(get_history) {
  if (f.Self(var___destroyed).Get().Bool()) return;
  // This is the array that later pushes rewrite, newest sample first. Slots not yet filled have
  // undefined coordinates, and with recording off the result is undefined.
  f.Return(f.Self(var___history_array).Get());
}

INPUT_VIRTUAL_METHOD(get_history_direction) {
  if (f.Self(var___destroyed).Get().Bool()) return;
  const CValue frames = FramesArg(f);
  if (RefusedFrames(f, frames)) return;
  const double n = ClampedFrames(f, frames);
  if (n <= 0) {
    f.Return(0);
    return;
  }
  const CValue a = Sample(f, 0), b = Sample(f, int32_t(std::trunc(n)));
  // The direction runs from the older sample to the newest, so it points the way the finger moved.
  f.Return(f.Call(fn_point_direction, {Var(b, var_x), Var(b, var_y), Var(a, var_x), Var(a, var_y)}));
}

INPUT_VIRTUAL_METHOD(get_history_distance) {
  if (f.Self(var___destroyed).Get().Bool()) return;
  const CValue frames = FramesArg(f);
  if (RefusedFrames(f, frames)) return;
  const double n = ClampedFrames(f, frames);
  if (n <= 0) {
    f.Return(0);
    return;
  }
  const int32_t steps = int32_t(std::trunc(n));
  double total = 0;
  double x = Var(Sample(f, 0), var_x).Get().Real(), y = Var(Sample(f, 0), var_y).Get().Real();
  // Adds up the path from sample to sample and not the straight line: (0,0), (3,4), (3,0) give 5 +
  // 4 = 9.
  for (int32_t i = 1; i <= steps; ++i) {
    const double px = x, py = y;
    x = Var(Sample(f, i), var_x).Get().Real();
    y = Var(Sample(f, i), var_y).Get().Real();
    total += std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
  }
  f.Return(total);
}

INPUT_VIRTUAL_METHOD(get_history_speed) {
  if (f.Self(var___destroyed).Get().Bool()) return;
  // The count is clamped here without the range check, so a number above the limit is cut down and
  // not reported.
  const double n = ClampedFrames(f, FramesArg(f));
  if (n <= 0) {
    f.Return(0);
    return;
  }
  // Divides by the steps really present: 4 samples and 10 frames asked give the path over 3 steps
  // divided by 3, the mean distance per step.
  f.Return(InputLib_CallMethod(f, f.SelfValue(), method_get_history_distance, {n}) / n);
}

}  // namespace input_virtual
