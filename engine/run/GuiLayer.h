// The GUI layer's size settings, the window-to-GUI transform, and device
// positions in window pixels. Invariants: the settings start unset (width and
// height -1, scales 1, offsets not given); the transform is the identity
// until the graphics layer builds it; a device outside 0-9 reads as 0.
#pragma once

#include <cstdint>

#include "engine/script/BuiltinGroups.h"

constexpr float kGuiOffsetNotGiven = 2147483648.0f;  // 2^31

struct GuiSettings {
  int32_t width = -1;
  int32_t height = -1;
  bool maximise = false;
  float xScale = 1;
  float yScale = 1;
  float xOffset = kGuiOffsetNotGiven;
  float yOffset = kGuiOffsetNotGiven;
};
extern GuiSettings GUI_Settings;

// The graphics layer's side; empty entries: the transform is never in use,
// and the application surface is AppSurface_State's (when enabled and in use).
struct GuiHooks {
  bool (*transformInUse)();                                         // the transform has been built once
  void (*rebuildTransform)();                                       // builds GUI_Matrix anew from GUI_Settings
  bool (*applicationSurfaceSize)(int32_t* width, int32_t* height);  // false: none exists
};
extern GuiHooks GUI_Hooks;

// Window to GUI: gx = x*m0 + y*m4 + m12, gy = x*m1 + y*m5 + m13.
extern float GUI_Matrix[16];
void GUI_TransformPoint(float x, float y, float* guiX, float* guiY);
float GUI_TransformX(float x, float y);
float GUI_TransformY(float x, float y);

int32_t IO_GetDeviceX(int32_t device);
int32_t IO_GetDeviceY(int32_t device);

// Tests: settings and matrix back to their initial state.
void GUI_Reset();

void F_DisplaySetGuiSize(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DisplaySetGuiMaximise(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DisplayGetGuiWidth(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DisplayGetGuiHeight(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseRawX(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// (device, button) of a mouse device; (device) for the room position.
void F_DeviceMouseCheckButton(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseCheckButtonPressed(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseCheckButtonReleased(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseX(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseY(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseRawY(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseXToGui(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseYToGui(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
