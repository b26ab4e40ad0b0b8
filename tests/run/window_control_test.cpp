// Window control over the headless window model: size and position requests,
// full screen, the border switch, cursor constants, colour, the clipboard
// built-ins, monitors and keeping the window on screen, and the colour
// conversions the drawing code shares.
#include <string>
#include <vector>

#include "engine/run/WindowControl.h"
#include "tests/run/input_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace window_control_test {

namespace {

// Starts a test with a 640 x 480 window whose Window_State says it exists. Create is called on the
// window object directly, so the exists flag has to be set by hand. The resize hook only counts,
// which lets a test tell a request that was made from one that was refused.
class WindowControlTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    PlatformWindowDesc desc;
    desc.x = 100;
    desc.y = 50;
    desc.width = 640;
    desc.height = 480;
    window_.Create(desc);
    Window_State.exists = true;
    // The hook's lambda captures nothing, so it can reach the counter only through static storage.
    // The pointer is set again in every SetUp because GoogleTest builds a new fixture object for
    // each test, and the old address would dangle.
    static int32_t* requests = nullptr;
    requests = &requests_;
    WindowProc_Hooks.requestDisplayResize = [] { ++*requests; };
  }
  int32_t requests_ = 0;
};

// The first three sizes are refused, so the window is still 640 x 480 when 800 x 600 arrives and
// starts the countdown at 10.
TEST_F(WindowControlTest, SetSizeIgnoresThePresentSizeAndNonPositiveSides) {
  struct Case {
    int32_t w, h;
    bool resize;
  } cases[] = {{640, 480, false}, {0, 300, false}, {300, -1, false}, {800, 600, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Both values go back to 0 so that a 10 or a 1 can only come from the call in this round.
    Window_State.resizeCountdown = 0;
    requests_ = 0;
    Window_SetSize(c.w, c.h);
    EXPECT_EQ(Window_State.resizeCountdown, c.resize ? 10 : 0);
    EXPECT_EQ(requests_, c.resize ? 1 : 0);
  }
  EXPECT_EQ(Window_Control.requestedWidth, 800);
  // A countdown at 1 is about to finish and keeps its value.
  Window_State.resizeCountdown = 1;
  Window_SetSize(900, 700);
  EXPECT_EQ(Window_State.resizeCountdown, 1);
}

// Positions here are those of the client area, while desc.y in the model is the top of the frame.
// The test goes from bordered to borderless to full screen and back, and later steps rely on the
// position left by earlier ones.
TEST_F(WindowControlTest, TheClientAreaLandsWhereAskedAndFullScreenDoesNotMove) {
  Window_SetPosition(300, 200);
  EXPECT_EQ(Window_GetX(), 300);
  EXPECT_EQ(Window_GetY(), 200);
  EXPECT_EQ(window_.Model().desc.y, 200 - window_.Model().captionHeight);  // the caption sits above
  Window_SetShowBorder(false);
  EXPECT_FALSE(Window_GetShowBorder());
  EXPECT_EQ(Window_GetX(), 300);  // the client area kept its place
  EXPECT_EQ(Window_GetY(), 200);
  Window_SetPosition(10, 20);
  EXPECT_EQ(Window_GetY(), 20);

  // The flag is written straight into the shared block, not through Window_SetFullscreen, so no
  // saved size or display request mixes with the checks below.
  SharedBlock_Get().fullScreen = 1;
  Window_SetPosition(500, 500);
  // A real screen size is given before Window_Center, so the window staying at 10, 20 is due to
  // full screen and not to a missing size. The same numbers serve the centring after full screen
  // ends.
  Window_Control.screenWidth = 1920;
  Window_Control.screenHeight = 1080;
  Window_Center();
  EXPECT_EQ(Window_GetX(), 10);
  EXPECT_EQ(Window_GetY(), 20);
  Window_State.resizeCountdown = 0;
  Window_SetSize(1000, 1000);
  EXPECT_EQ(Window_State.resizeCountdown, 0);
  // In full screen the border switch only records the style.
  Window_SetShowBorder(true);
  // The getter reports the recorded style, while the model stays borderless until something
  // applies it.
  EXPECT_TRUE(Window_GetShowBorder());
  EXPECT_TRUE(window_.Model().desc.borderless);

  SharedBlock_Get().fullScreen = 0;
  Window_Center();
  // With full screen off again the centring works: (1920 - 640) / 2 is 640. The width is still 640
  // because the 1000 x 1000 request was ignored.
  EXPECT_EQ(Window_GetX(), (1920 - 640) / 2);
}

TEST_F(WindowControlTest, FullScreenSavesTheWindowedSizeAndAsksTheDisplay) {
  // The windowed size must be in the block before the switch, since it is what the saved
  // windowedWidth is compared with afterwards.
  SharedBlock_Get().clientWidth = 640;
  SharedBlock_Get().clientHeight = 480;
  Window_SetFullscreen(true);
  EXPECT_TRUE(Window_GetFullscreen());
  EXPECT_EQ(Window_Control.windowedWidth, 640);
  EXPECT_EQ(requests_, 1);
  Window_SetFullscreen(true);  // no change
  EXPECT_EQ(requests_, 1);
}

// Several constants share a slot: 0 and -2 give 0, -1 and -5 give 1, -12 and -21 give 10, -13 and
// -18 give 11.
TEST_F(WindowControlTest, CursorConstantsMapToSlotsAndTheLockHidesTheCursor) {
  struct Case {
    int32_t constant, slot;
  } cases[] = {{0, 0},  {-2, 0},  {-1, 1},  {-5, 1},   {-3, 2},   {-4, 3},   {-6, 4},   {-7, 5},   {-8, 6},
               {-9, 7}, {-10, 8}, {-11, 9}, {-12, 10}, {-21, 10}, {-13, 11}, {-18, 11}, {-19, 12}, {-22, 14}};
  for (const Case& c : cases) {
    Window_SetCursor(c.constant);
    EXPECT_EQ(window_.Model().cursorSlot, c.slot) << c.constant;
  }
  // Slot 2 is set first so that an unchanged shape can be seen: -20 is stored and read back, yet
  // the slot stays 2.
  Window_SetCursor(-3);
  Window_SetCursor(-20);  // kept, shape unchanged
  EXPECT_EQ(Window_GetCursor(), -20);
  EXPECT_EQ(window_.Model().cursorSlot, 2);
  // The cursor starts at slot 8, so the move to slot 1 on locking is visible. A cursor set while
  // locked is remembered but not shown; unlocking then gives slot 2 for -3, not the 8 from before
  // the lock.
  Window_SetCursor(-10);
  Window_SetMouseLocked(true);
  EXPECT_TRUE(Window_GetMouseLocked());
  EXPECT_EQ(window_.Model().cursorSlot, 1);
  Window_SetCursor(-3);
  EXPECT_EQ(window_.Model().cursorSlot, 1);
  Window_SetMouseLocked(false);
  EXPECT_EQ(window_.Model().cursorSlot, 2);
}

TEST_F(WindowControlTest, ColourCaptionAndLimitsReadBack) {
  Window_SetColour(0x123456);
  EXPECT_EQ(Window_GetColour(), 0x123456u);
  // The stored colour carries 0xFF in its top byte, and Window_GetColour leaves that byte out.
  EXPECT_EQ(Window_Control.colour, 0xFF123456u);
  // A null caption reads back as an empty string, so callers of the getter get text and not null.
  Window_SetCaption(nullptr);
  EXPECT_STREQ(Window_GetCaption(), "");
  Window_SetCaption("Road \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(window_.Model().desc.caption, "Road \xC3\xA9t\xC3\xA9");
  Window_SetMinWidth(200);
  EXPECT_EQ(SharedBlock_Get().minClientWidth, 200);
}

TEST_F(WindowControlTest, ClipboardBuiltinsKeepUtf8AndEmptyOnEmptyText) {
  // Declared first so that it outlives the calls by name below.
  CWholeBuiltinTable table;
  CallBuiltin("clipboard_set_text", {CValue("caf\xC3\xA9 \xF0\x9F\x9A\x97")});
  EXPECT_EQ(CallBuiltin("clipboard_has_text", {}).v.real, 1.0);
  CValue text = CallBuiltin("clipboard_get_text", {});
  EXPECT_STREQ(RValue_StringText(&text.v), "caf\xC3\xA9 \xF0\x9F\x9A\x97");
  // Setting empty text replaces the earlier text: the clipboard then reports no text, and reading
  // it gives an empty string.
  CallBuiltin("clipboard_set_text", {CValue("")});
  EXPECT_EQ(CallBuiltin("clipboard_has_text", {}).v.real, 0.0);
  text = CallBuiltin("clipboard_get_text", {});
  EXPECT_STREQ(RValue_StringText(&text.v), "");
  CValue handle = CallBuiltin("window_handle", {});
  EXPECT_EQ(handle.v.ptr, reinterpret_cast<void*>(window_.NativeHandle()));
}

TEST_F(WindowControlTest, VisibleRectsAndKeepingTheWindowOnScreen) {
  // A monitor is given by its left, top, right and bottom edges, so the second is 1280 wide and
  // begins where the first ends. The asked area from 1800 to 2000 is therefore split at 1920.
  window_.Model().monitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  const std::vector<VisibleRect> rects = Window_GetVisibleRects(1800, 100, 2000, 200);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].visible[0], 1800);
  EXPECT_EQ(rects[0].visible[2], 1920);
  EXPECT_EQ(rects[1].visible[0], 1920);
  EXPECT_EQ(rects[1].monitor[2], 3200);
  const std::vector<VisibleRect> missing = Window_GetVisibleRects(5000, 0, 5100, 10);
  EXPECT_EQ(missing[0].visible[2], 0);  // zeros for the part, the monitor's real bounds
  EXPECT_EQ(missing[0].monitor[2], 1920);
  // Mostly on the second monitor.
  EXPECT_EQ(Monitor_FindForRect(1800, 100, 400, 100, rects, false), 1);
  // The rectangle here is a position and a size. 1800 with width 400 has 120 columns on the first
  // monitor and 280 on the second, hence index 1 above. At 5000 nothing overlaps: false gives -1,
  // true gives the nearest monitor, whose right edge is 3200.
  EXPECT_EQ(Monitor_FindForRect(5000, 0, 10, 10, missing, false), -1);
  EXPECT_EQ(Monitor_FindForRect(5000, 0, 10, 10, missing, true), 1);

  // A window right of every monitor comes back to the nearest one's right edge.
  SharedBlock_Get().clientWidth = 640;
  SharedBlock_Get().clientHeight = 480;
  Window_SetPosition(4000, 100);
  Window_KeepOnScreen();
  // Only x is moved, to 2560. From y 100 a height of 480 ends at 580, which fits in 1024.
  EXPECT_EQ(Window_GetX(), 3200 - 640);
  EXPECT_EQ(Window_GetY(), 100);
  // One on a monitor stays.
  Window_SetPosition(50, 60);
  Window_KeepOnScreen();
  EXPECT_EQ(Window_GetX(), 50);
}

TEST(Colours, MultiplyTruncatesAndBgrTriplesRoundTrip) {
  // Channels are multiplied as fractions of 255: 128 x 128 / 255 is 64.25, cut to 0x40, and a 0xFF
  // channel leaves the other factor as it was.
  EXPECT_EQ(Colour_Multiply(0x80FF40, 0x80FFFF), 0x40FF40u);
  uint8_t bgr[3];
  ColourBGR_Pack(bgr, 1, 2, 3);
  // The last argument is stored first. Reading back puts byte 0 in the top channel, so 1, 2, 3
  // becomes 0x030201.
  EXPECT_EQ(bgr[0], 3);
  EXPECT_EQ(ColourBGR_ToColour(bgr), 0x030201u);
}

}  // namespace

}  // namespace window_control_test
