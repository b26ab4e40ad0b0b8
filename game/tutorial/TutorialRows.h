// The writer of a scripted tutorial's step table: each Row() takes the
// index `steps`, writes its name and type there and counts it; the setters
// that follow fill the other columns of that row only.
// Invariant: a row writes only the columns its type reads (and the blur
// count where a table sets it); `steps` ends equal to the number of rows.
#pragma once

#include "game/tutorial/TutorialNames.h"

namespace tut {

class Rows {
 public:
  explicit Rows(const CScriptFrame& f) : m_f(f) {
    // Written by the parent's Create; a tutorial made without that parent starts from 0.
    if (!f.Call(tf_variable_instance_exists, {SelfId(f), CValue("steps")}).Bool()) f.Self(tv_steps) = CValue(0);
  }
  Rows& Row(const char* step, const char* type) {
    m_row = m_f.Self(tv_steps).Int();
    m_f.Self(tv_step)[m_row] = CValue(step);
    m_f.Self(tv_step_type)[m_row] = CValue(type);
    m_f.Self(tv_steps) = CValue(m_row + 1);
    return *this;
  }
  Rows& Message(const char* text, double x, double y) {
    m_f.Self(tv_step_message)[m_row] = CValue(text);
    m_f.Self(tv_step_message_x)[m_row] = CValue(x);
    m_f.Self(tv_step_message_y)[m_row] = CValue(y);
    return *this;
  }
  // The gamepad wording in place of the one before it, when a gamepad is in use.
  Rows& Gamepad(bool gamepad, const char* text) {
    if (gamepad) m_f.Self(tv_step_message)[m_row] = CValue(text);
    return *this;
  }
  Rows& GamepadAt(bool gamepad, const char* text, double x) {
    if (gamepad) {
      m_f.Self(tv_step_message)[m_row] = CValue(text);
      m_f.Self(tv_step_message_x)[m_row] = CValue(x);
    }
    return *this;
  }
  Rows& NoMasks() {
    m_f.Self(tv_step_blur_masks)[m_row] = CValue(0);
    return *this;
  }
  Rows& Arrow(double x, double y, double dir) {
    m_f.Self(tv_step_arrow_x)[m_row] = CValue(x);
    m_f.Self(tv_step_arrow_y)[m_row] = CValue(y);
    m_f.Self(tv_step_arrow_dir)[m_row] = CValue(dir);
    return *this;
  }
  Rows& Rect(double x1, double y1, double x2, double y2) {
    m_f.Self(tv_step_blur_masks)[m_row] = CValue(1);
    m_f.Self(tv_step_blur_mask_x1)[m_row][0] = CValue(x1);
    m_f.Self(tv_step_blur_mask_y1)[m_row][0] = CValue(y1);
    m_f.Self(tv_step_blur_mask_x2)[m_row][0] = CValue(x2);
    m_f.Self(tv_step_blur_mask_y2)[m_row][0] = CValue(y2);
    return *this;
  }
  Rows& Wait(double frames) {
    m_f.Self(tv_step_wait_time)[m_row] = CValue(frames);
    return *this;
  }
  // Shorthands for the rows that carry nothing but their type.
  Rows& Plain(const char* type) { return Row(type, type); }

 private:
  const CScriptFrame& m_f;
  int m_row = 0;
};

}  // namespace tut
