// The input controller's cursor in Draw End: once on the GUI surface while
// the cursor is wanted, and once more on the unblurred surface while the
// full-screen blur is on, whatever draw_mouse says; never under a gamepad.
// The controller, the compositor and the input library's gamepad question
// are stand-ins on one struct passed as self (see frame_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/InputNames.h"
#include "tests/game/frame/frame_fixture.h"

namespace input_cursor_test {

std::vector<std::string> g_calls;
bool g_gamepad = false;

std::string Num(const RValue& v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", RValue_GetReal(&v) + 0.0);
  return text;
}
void Target(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_calls.push_back("target " + Num(a[0])); }
void Reset(RValue*, CInstance*, CInstance*, int32_t, RValue*) { g_calls.push_back("reset"); }
void Exists(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(r, true); }
void Ignore(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void SpriteExt(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_calls.push_back("cursor " + Num(a[0]) + "/" + Num(a[1]) + " at " + Num(a[2]) + "," + Num(a[3]));
}
void Sprite(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_calls.push_back("sharp cursor " + Num(a[0]) + "/" + Num(a[1]) + " at " + Num(a[2]) + "," + Num(a[3]));
}
RValue* UsingGamepad(CInstance*, CInstance*, RValue* r, int32_t, RValue**) {
  RValue_SetBool(r, g_gamepad);
  return r;
}

class InputCursor : public FrameScriptTest {
 protected:
  void SetUp() override {
    FrameScriptTest::SetUp();
    Swap("surface_exists", &Exists);
    Swap("surface_set_target", &Target);
    Swap("surface_reset_target", &Reset);
    Swap("gpu_set_blendmode_ext", &Ignore);
    Swap("gpu_set_blendmode", &Ignore);
    Swap("shader_set", &Ignore);
    Swap("shader_reset", &Ignore);
    Swap("draw_sprite_ext", &SpriteExt);
    Swap("draw_sprite", &Sprite);
  }
  std::vector<std::string> Draw(bool drawMouse, bool blur, bool gamepad) {
    g_calls.clear();
    g_gamepad = gamepad;
    ZqrObjectBase* self = RootedStruct("controller");
    InFrame([&](CScriptFrame&) {
      Global(var_input_player_using_gamepad) = CValue::Method(&UsingGamepad, nullptr);
      Global(var_MX) = CValue(gamepad ? -1 : 120);
      Global(var_MY) = CValue(gamepad ? -1 : 80);
      Var(self, var_draw_mouse) = CValue(drawMouse);
      Var(self, var_mouse_sprite) = CValue(3400);
      Var(self, var_mouse_ii) = CValue(2);
      Var(self, var_surf_gui) = CValue(11);
      Var(self, var_surf_unblurred_gui) = CValue(12);
      Var(self, var_full_screen_blur) = CValue(blur);
      // No legend, pointer text or console this frame.
      Var(self, var_draw_gp_legend) = CValue(false);
      Var(self, icv_draw_mouse_pos) = CValue(false);
      Var(self, icv_cheat_typing) = CValue(false);
    });
    qxl_Object_obj_input_controller_Draw_73(Script_Instance(self), nullptr);
    return g_calls;
  }
};

TEST_F(InputCursor, DrawsOnTheGuiSurfaceAndAgainAboveTheBlur) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Draw(true, false, false), (V{"target 11", "cursor 3400/2 at 120,80", "reset"}));
  EXPECT_EQ(Draw(true, true, false), (V{"target 11", "cursor 3400/2 at 120,80", "reset", "target 12",
                                        "sharp cursor 3400/2 at 120,80", "reset"}));
  EXPECT_EQ(Draw(false, true, false), (V{"target 11", "reset", "target 12", "sharp cursor 3400/2 at 120,80", "reset"}));
  EXPECT_EQ(Draw(true, true, true), (V{"target 11", "reset"}));
}

}  // namespace input_cursor_test
