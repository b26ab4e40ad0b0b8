// A script-built debug view on the GL device against a golden image: one
// view with a section of two-column controls (watch, check box, slider,
// colour, text input), texts, a separator and a disabled button, drawn by
// the overlay over a cleared frame.
#include <gtest/gtest.h>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/DebugViews.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Struct.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/gl/gl_graphics_fixture.h"

namespace gl_debug_view_test {

// The fixture replaces the base display with one of the golden image's size and owns a script
// object whose variables back the controls.
class GLDebugView : public GLGraphicsTest {
 protected:
  static constexpr int32_t kViewW = 360, kViewH = 280;

  void SetUp() override {
    // The base class brings up its own display first, so that one is finished and reset before
    // another is started at this size.
    GLGraphicsTest::SetUp();
    GR_D3D_Finish();
    GR_DisplayResetForTests();
    {
      CConsoleCapture quiet(PlatformConsole::Debug);
      ASSERT_TRUE(GR_D3D_Init(0, kViewW, kViewH, 0));
    }
    VertexBuilder_EndFrame();
    // The test overwrites this global state, so a copy is kept for TearDown to put back.
    m_overlay = Debug_Overlay;
    DebugRender_OverrideClientSize(kViewW, kViewH);
    DebugOverlay_InitScreenText();
    // Globals may already exist from an earlier test in the process, and are made only when
    // absent.
    if (GlobalStruct == nullptr) Object_CreateGlobals(0);
    JS_NewObject(&m_owner);
    GlobalContainer_Add(m_owner.obj);
  }
  // Views are deleted first, while the object their controls refer to still exists. The object
  // then leaves its container before its value is freed.
  void TearDown() override {
    while (DbgView_First() != nullptr) DbgView_Delete(DbgView_First());
    ObjectContainer_Remove(m_owner.obj);
    RValue_Free(&m_owner);
    DebugRender_OverrideClientSize(-1, -1);
    Debug_Overlay = m_overlay;
    GLGraphicsTest::TearDown();
  }
  // The variable is stored on the owner before the reference to it is made, so a control finds a
  // value from its first frame.
  DbgRef* Member(const char* name, const RValue& value) {
    const int32_t id = Variable_IdForName(name);
    Variable_SetOnObject(m_owner.obj, id, ARRAY_INDEX_NONE, &value);
    return DbgRef_At(DbgRef_Create(name, m_owner.obj, id, kDbgRefNoIndex));
  }
  std::vector<uint8_t> OverlayFrame() {
    EXPECT_TRUE(Start_Frame());
    GR_SetView(0, 0, float(kViewW), float(kViewH), 0);
    GR_SetViewport(0, 0, kViewW, kViewH);
    GR_D3D_SetScissor(0, 0, kViewW, kViewH);
    Clear(0xFF302818u);
    // The overlay is drawn after the clear and before End_Frame presents, so the back buffer read
    // below contains it.
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    EXPECT_TRUE(End_Frame(true));
    return ReadRGBA(GR_Display().backBuffer, kViewW, kViewH);
  }

  RValue m_owner{};

 private:
  DebugOverlayState m_overlay{};
};

TEST_F(GLDebugView, AViewWithItsControls) {
  // One scratch value serves all the controls because each statement stores it on the owner before
  // the next overwrites it.
  RValue v{};
  DbgView_Create("Tester", true, 8, 24, 340, 240);
  DbgView_AddSection("Pad", true);
  DbgView_AddControl(new DBGText("Press a button", nullptr));
  DbgView_AddControl(new DBGWatch(nullptr, Member("axis", *RValue_InitReal(&v, 0.25))));
  DbgView_AddControl(new DBGCheckBox("enabled", Member("enabled", *RValue_InitBool(&v, 1))));
  DbgView_AddControl(new DBGSlider("dead zone", Member("dead", *RValue_InitReal(&v, 0.5)), 0.0, 1.0, -1));
  // The unsigned literal keeps the colour positive as a real; a double holds its 32 bits exactly.
  DbgView_AddControl(new DBGColour("tint", Member("tint", *RValue_InitReal(&v, double(0xff2080e0u)))));
  DbgView_AddControl(new DBGTextInput("name", Member("name", *RValue_InitReal(&v, 42)), kDbgInputInteger));
  DbgView_AddControl(new DBGTextSeparator("centred", nullptr, 0.5f));
  DbgView_AddControl(new DBGButton("Vibrate", Member("no_callback", *RValue_InitReal(&v, 1)), 120, 22));
  Debug_Overlay = {DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW, 0, 1.0f, 1.0f};
  // The first frame places the new window; the second is the one compared.
  OverlayFrame();
  ExpectGolden("debug_view", OverlayFrame(), kViewW, kViewH, 2);
}

}  // namespace gl_debug_view_test
