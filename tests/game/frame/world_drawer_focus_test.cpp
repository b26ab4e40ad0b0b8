// The compositor's focus handling in its Step: losing focus marks
// LOST_FOCUS; regaining it clears the mark and, in full screen only, turns
// full screen off and on once (a window is left alone). The window is a
// recording stand-in; the drawer is a struct whose Create ran (see
// frame_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "tests/game/frame/frame_fixture.h"

namespace world_drawer_focus_test {

std::vector<std::string> g_calls;
bool g_focus = true, g_fullscreen = false;

void Ignore(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void HasFocus(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(r, g_focus); }
void GetFullscreen(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(r, g_fullscreen); }
void SetFullscreen(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_fullscreen = RValue_GetReal(&a[0]) > 0.5;
  g_calls.push_back(g_fullscreen ? "full screen on" : "full screen off");
}

class WorldDrawerFocus : public FrameScriptTest {
 protected:
  void SetUp() override {
    FrameScriptTest::SetUp();
    for (const char* name : {"display_set_gui_size", "application_surface_draw_enable", "surface_create",
                             "shader_get_uniform", "shader_get_sampler_index"})
      Swap(name, &Ignore);
    Swap("window_has_focus", &HasFocus);
    Swap("window_get_fullscreen", &GetFullscreen);
    Swap("window_set_fullscreen", &SetFullscreen);
    drawer_ = RootedStruct("drawer");
    InFrame([&](CScriptFrame&) {
      Global(var_DEBUG_COMMANDS) = CValue(false);
      Global(var_LOST_FOCUS) = CValue(false);
    });
    qxl_Object_obj_world_drawer_Create_0(Script_Instance(drawer_), nullptr);
  }
  // One Step with the window's focus as given; what it did to the window.
  std::vector<std::string> Step(bool focus) {
    g_calls.clear();
    g_focus = focus;
    qxl_Object_obj_world_drawer_Step_0(Script_Instance(drawer_), nullptr);
    return g_calls;
  }
  bool Lost() {
    bool lost = false;
    InFrame([&](CScriptFrame&) { lost = CValue(Global(var_LOST_FOCUS)).Bool(); });
    return lost;
  }
  ZqrObjectBase* drawer_ = nullptr;
};

TEST_F(WorldDrawerFocus, RegainingFocusInFullScreenTogglesItOnce) {
  using V = std::vector<std::string>;
  for (bool fullscreen : {true, false}) {
    g_fullscreen = fullscreen;
    EXPECT_EQ(Step(true), V{});
    EXPECT_EQ(Step(false), V{});
    EXPECT_TRUE(Lost());
    EXPECT_EQ(Step(false), V{});
    const V regained = Step(true);
    EXPECT_EQ(regained, fullscreen ? V({"full screen off", "full screen on"}) : V{}) << fullscreen;
    EXPECT_FALSE(Lost());
    EXPECT_EQ(g_fullscreen, fullscreen);
    EXPECT_EQ(Step(true), V{});  // once only
  }
}

}  // namespace world_drawer_focus_test
