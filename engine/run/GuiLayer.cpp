// GUI size built-ins and the transform helpers. Every setter leaves the
// settings whole and, when the transform is in use, rebuilds it at once so
// no frame sees a transform that disagrees with the settings.
#include "engine/run/GuiLayer.h"

#include <cmath>

#include "engine/run/IO.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/Window.h"
#include "engine/script/ArgGetters.h"

// Script built-ins write one settings record, and the width and height getters work the extent out
// from it on each call, so no size is cached here. The setters run the rebuild hook only when the
// graphics layer reports its transform in use, and that hook refills the shared matrix. Device
// positions come from the frame state that the input step commits, and are returned either raw in
// window pixels or passed through the matrix and floored.
GuiSettings GUI_Settings;
GuiHooks GUI_Hooks = {};
float GUI_Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {

// With either hook missing, the new settings are only stored.
void GuiRebuildWhenInUse() {
  if (GUI_Hooks.transformInUse != nullptr && GUI_Hooks.transformInUse() && GUI_Hooks.rebuildTransform != nullptr) {
    GUI_Hooks.rebuildTransform();
  }
}

// The GUI extent on one axis: the set size, else the window's (maximised or
// no application surface), else the application surface's; over the scale.
int32_t GuiExtent(bool vertical) {
  const GuiSettings& g = GUI_Settings;
  int32_t size = vertical ? g.height : g.width;
  // Each axis is judged alone: a negative size counts as unset, while 0 is kept as a set size.
  if (size < 0) {
    int32_t w = 0, h = 0;
    bool haveSurface = false;
    if (GUI_Hooks.applicationSurfaceSize != nullptr) {
      haveSurface = GUI_Hooks.applicationSurfaceSize(&w, &h);
    } else if (AppSurface_State.enabled && AppSurface_State.inUse) {
      haveSurface = true;
      w = AppSurface_State.width;
      h = AppSurface_State.height;
    }
    // Maximise replaces a surface size that was already fetched, and a hook that returns false
    // ends up here too.
    if (g.maximise || !haveSurface) Window_GetClientSize(&w, &h);
    size = vertical ? h : w;
  }
  float scale = vertical ? g.yScale : g.xScale;
  // A script can pass 0 as a scale, and the division below must not see it.
  if (scale == 0) scale = 1;
  // The cast cuts towards zero: 1280 at scale 1.5 is 853.33 and returns 853.
  return static_cast<int32_t>(static_cast<float>(size) / scale);
}

bool GuiDeviceInRange(int32_t device) { return device >= 0 && device < kIO_Devices; }

}  // namespace

// The point counts as z 0 and w 1, so the third column drops out and elements 12 and 13 are the
// translation.
void GUI_TransformPoint(float x, float y, float* guiX, float* guiY) {
  *guiX = x * GUI_Matrix[0] + y * GUI_Matrix[4] + GUI_Matrix[12];
  *guiY = x * GUI_Matrix[1] + y * GUI_Matrix[5] + GUI_Matrix[13];
}

float GUI_TransformX(float x, float y) { return x * GUI_Matrix[0] + y * GUI_Matrix[4] + GUI_Matrix[12]; }
float GUI_TransformY(float x, float y) { return x * GUI_Matrix[1] + y * GUI_Matrix[5] + GUI_Matrix[13]; }

// The 0 for a bad device can't be told from a real position on the window's edge.
int32_t IO_GetDeviceX(int32_t device) { return GuiDeviceInRange(device) ? IO_Frame.deviceX[device] : 0; }
int32_t IO_GetDeviceY(int32_t device) { return GuiDeviceInRange(device) ? IO_Frame.deviceY[device] : 0; }

void GUI_Reset() {
  GUI_Settings = GuiSettings();
  // Indexes 0, 5, 10 and 15 form the diagonal.
  for (int32_t i = 0; i < 16; ++i) GUI_Matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void F_DisplaySetGuiSize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Starting from a fresh record drops any maximise flag, scales and offsets set before.
  GuiSettings g;
  g.width = ZqrGI32(args, 0);
  g.height = ZqrGI32(args, 1);
  GUI_Settings = g;
  GuiRebuildWhenInUse();
  RValue_SetReal(result, 0);
}

void F_DisplaySetGuiMaximise(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Width and height fall back to -1 here, so an earlier explicit size is forgotten.
  GuiSettings g;
  g.maximise = true;
  float given[4] = {};
  const int32_t n = argc < 4 ? argc : 4;
  for (int32_t i = 0; i < n; ++i) given[i] = ZqrGF(args, i);
  // Exactly (-1, -1) asks for the defaults.
  if (!(n == 2 && given[0] == -1.0f && given[1] == -1.0f)) {
    // Arguments fill the fields in this order and the missing ones keep their defaults: a single 2
    // sets xScale to 2 and leaves yScale at 1. With three or four arguments, a leading -1, -1 is
    // taken as real scales.
    float* fields[4] = {&g.xScale, &g.yScale, &g.xOffset, &g.yOffset};
    for (int32_t i = 0; i < n; ++i) *fields[i] = given[i];
  }
  GUI_Settings = g;
  GuiRebuildWhenInUse();
}

void F_DisplayGetGuiWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, GuiExtent(false));
}

void F_DisplayGetGuiHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, GuiExtent(true));
}

// The checks take the button first, the built-ins the device first.
void F_DeviceMouseCheckButton(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, MouseCheck_Held(ZqrGI32(args, 1), ZqrGI32(args, 0)) ? 1.0 : 0.0);
}

void F_DeviceMouseCheckButtonPressed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, MouseCheck_Pressed(ZqrGI32(args, 1), ZqrGI32(args, 0)) ? 1.0 : 0.0);
}

void F_DeviceMouseCheckButtonReleased(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, MouseCheck_Released(ZqrGI32(args, 1), ZqrGI32(args, 0)) ? 1.0 : 0.0);
}

void F_DeviceMouseX(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_GetMouseRoomX(ZqrGI32(args, 0)));
}

void F_DeviceMouseY(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_GetMouseRoomY(ZqrGI32(args, 0)));
}

void F_DeviceMouseRawX(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_GetDeviceX(ZqrGI32(args, 0)));
}

void F_DeviceMouseRawY(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, IO_GetDeviceY(ZqrGI32(args, 0)));
}

void F_DeviceMouseXToGui(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t device = ZqrGI32(args, 0);
  // For a bad device the result stays as the caller set it, whereas the raw getters write 0.
  if (!GuiDeviceInRange(device)) return;
  const float x = static_cast<float>(IO_GetDeviceX(device)), y = static_cast<float>(IO_GetDeviceY(device));
  // Floor, unlike a cast, sends -0.5 to -1, so points just left of the GUI's origin don't merge
  // with pixel 0.
  RValue_SetReal(result, std::floor(GUI_TransformX(x, y)));
}

void F_DeviceMouseYToGui(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t device = ZqrGI32(args, 0);
  if (!GuiDeviceInRange(device)) return;
  const float x = static_cast<float>(IO_GetDeviceX(device)), y = static_cast<float>(IO_GetDeviceY(device));
  RValue_SetReal(result, std::floor(GUI_TransformY(x, y)));
}
