// Virtual keys over scripted steps: touches and clicks go through the
// headless window's input script, the main loop's snapshot and the input
// step; the transcript names the key and button edges of each step. Also
// the saved-game block, room-end clearing and the overlay's vertices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/GameSave.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/VirtualKeys.h"
#include "engine/run/ViewMapping.h"
#include "tests/run/input_fixture.h"

namespace virtual_keys_test {

namespace {

// Keys are written straight into the global slots, then touches, clicks, saved blocks or a draw
// call act on them. Transcript plays an input script frame by frame and turns the key and button
// states into text, so that a test compares a whole sequence at once. The remaining tests call the
// store, save and draw functions directly. Slots, hooks, GUI settings and the window's script are
// shared state, which the fixture resets around each test.
class VirtualKeysTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    VirtualKey_Reset();
    hooks_ = VirtualKey_Hooks;
  }
  void TearDown() override {
    // The drawing test replaces the hooks with its own recorders, so they are put back before
    // anything else runs.
    VirtualKey_Hooks = hooks_;
    VirtualKey_Reset();
    GUI_Reset();
    // An empty script keeps the last test's events from being played into a later one.
    window_.SetScript({});
    InputFixture::TearDown();
  }

  // Fills a slot as a 10 x 10 key that is in use but not shown. The slot's index is left alone,
  // and the returned reference lets a test change flags or reserved fields afterwards.
  VirtualKey& Key(int32_t slot, int32_t x, int32_t y, int32_t keyCode, int32_t button = 0) {
    VirtualKey& k = VirtualKey_Slots[slot];
    k.flags = kVirtualKeyInUse;
    k.left = x;
    k.top = y;
    k.width = k.height = 10;
    k.right = x + 10;
    k.bottom = y + 10;
    k.keyCode = keyCode;
    k.button = button;
    return k;
  }

  // Runs the script for a number of frames as the main loop does (pump,
  // snapshot, input step) and writes each step's key edges and the edges of
  // buttons 2 to 5 of device 0.
  std::string Transcript(const std::string& script, int frames) {
    std::vector<InputScriptEvent> events;
    std::string error;
    // EXPECT rather than ASSERT, since a fatal gtest check can only stand in a function returning
    // void.
    EXPECT_TRUE(InputScript_Parse(script, "vk.txt", &events, &error)) << error;
    window_.SetScript(events);
    std::string out;
    for (int frame = 0; frame < frames; ++frame) {
      // Set before the pump, because the script's events are due by frame number.
      Frame_Timing.framesRun = uint64_t(frame);
      Window_Pump();
      // Copied after the pump and before the input step, so that the step sees this frame's
      // touches and not those of the frame before.
      std::memcpy(IO_TouchSnapshot, IO_Pointers, sizeof IO_TouchSnapshot);
      IO_Update();
      out += std::to_string(frame) + ":";
      // In the step of a press both the edge and the held state are true, which prints as +65 65;
      // a release prints only -65, as the key is no longer down.
      for (int32_t k = 1; k < 256; ++k) {
        if (IO_KeyPressed(k)) out += " +" + std::to_string(k);
        if (IO_KeyDown(k)) out += " " + std::to_string(k);
        if (IO_KeyReleased(k)) out += " -" + std::to_string(k);
      }
      // Button 1 of device 0 is the touch's or the click's own.
      for (int32_t b = 2; b <= 5; ++b) {
        if (IO_MouseButtonPressed(b, 0)) out += " +b" + std::to_string(b);
        if (IO_MouseButtonDown(b, 0)) out += " b" + std::to_string(b);
        if (IO_MouseButtonReleased(b, 0)) out += " -b" + std::to_string(b);
      }
      out += "\n";
    }
    return out;
  }

  VirtualKeyHooks hooks_{};
};

}  // namespace

TEST_F(VirtualKeysTest, ATouchHeldOnAKeyGivesOnePressThenHeldStepsThenOneRelease) {
  Key(0, 100, 100, 65);
  // The key covers 100 to 110 both ways, so the move to 106 stays on it and step 2 shows neither a
  // release nor a second press.
  EXPECT_EQ(Transcript("0 touchdown 7 105 105\n"
                       "2 touchmove 7 106 106\n"
                       "3 touchup 7 106 106\n",
                       5),
            "0: +65 65\n"
            "1: 65\n"
            "2: 65\n"
            "3: -65\n"
            "4:\n");
}

TEST_F(VirtualKeysTest, WhichKeysRespond) {
  struct Case {
    const char* what;
    int32_t slot;
    int16_t flags;
    int32_t keyCode, button;
    const char* expected;
  };
  // In-use, not shown, decides whether a key responds. With key code 0 the button field takes
  // over, and its edges appear as b2 instead of a key number.
  const Case cases[] = {
      {"slot 31 is the last one the mask holds", 31, kVirtualKeyInUse, 66, 0, "0: +66 66\n1: 66\n2: -66\n"},
      {"slot 40 is never hit", 40, kVirtualKeyInUse, 66, 0, "0:\n1:\n2:\n"},
      {"a hidden key in use responds", 3, kVirtualKeyInUse, 66, 0, "0: +66 66\n1: 66\n2: -66\n"},
      {"a shown key that is not in use does not", 3, kVirtualKeyShown, 66, 0, "0:\n1:\n2:\n"},
      {"code 0 with button 2: pressed, then held, then released", 5, kVirtualKeyInUse, 0, 2,
       "0: +b2\n1: b2\n2: -b2\n"},
      {"code 0 with a button outside 1..5 does nothing", 5, kVirtualKeyInUse, 0, 6, "0:\n1:\n2:\n"},
  };
  for (const Case& c : cases) {
    // Slots and input state are both reset, so a key or touch left from one row cannot show up in
    // the next.
    VirtualKey_Reset();
    IO_ResetAll();
    IO_Init();
    // Key has just set the in-use flag; the row's own flags replace it, which makes the shown-only
    // case possible.
    Key(c.slot, 10, 10, c.keyCode, c.button).flags = c.flags;
    EXPECT_EQ(Transcript("0 touchdown 1 12 12\n2 touchup 1 12 12\n", 3), c.expected) << c.what;
  }
}

TEST_F(VirtualKeysTest, TheHeldLeftButtonActsAsATouchAtTheGuiPosition) {
  // The GUI is the window scaled by one half: window (210, 210) is GUI (105, 105).
  GUI_Matrix[0] = GUI_Matrix[5] = 0.5f;
  // The key covers 100 to 110 in GUI units: 210 * 0.5 = 105 hits it, while the unscaled 210 would
  // miss.
  Key(0, 100, 100, 32);
  EXPECT_EQ(Transcript("0 mousedown 1 210 210\n"
                       "1 mouseup 1 210 210\n",
                       3),
            "0: +32 32\n"
            "1: -32\n"
            "2:\n");
}

TEST_F(VirtualKeysTest, RoomEndClearsEverySlotAndFindFreeSeesThem) {
  Key(0, 0, 0, 65);
  Key(100, 0, 0, 66);
  EXPECT_EQ(VirtualKey_FindFree(), 1);
  // The slot count is one past the last valid slot.
  VirtualKey_Delete(kVirtualKeySlots);  // outside: ignored
  VirtualKey_DeleteAll();
  for (const VirtualKey& k : VirtualKey_Slots) ASSERT_EQ(k.flags, 0);
  // Deleting clears the flags but keeps each slot's own index.
  EXPECT_EQ(VirtualKey_Slots[100].index, 100);
  EXPECT_EQ(VirtualKey_FindFree(), 0);
}

TEST_F(VirtualKeysTest, SavedBlockIsTheMarkTheCountAndTheSlots) {
  Key(2, 5, 6, 65, 3).reserved[1] = 9;
  const int32_t index = Buffer_Create(16, BUFFER_GROW, 1);
  IBuffer* b = Buffer_Get(index);
  VirtualKey_WriteState(b);
  // Two 32-bit words, then 128 slots of 44 bytes: two 16-bit values and ten 32-bit fields each.
  // That makes 5640 bytes, so the buffer has to grow from its initial 16.
  EXPECT_EQ(b->position, 8 + 128 * 44);
  int32_t head[2];
  std::memcpy(head, b->data, sizeof head);
  EXPECT_EQ(head[0], 853);
  EXPECT_EQ(head[1], 128);
  const uint8_t* slot2 = b->data + 8 + 2 * 44;
  int16_t flagsAndIndex[2];
  int32_t fields[10];
  std::memcpy(flagsAndIndex, slot2, sizeof flagsAndIndex);
  std::memcpy(fields, slot2 + 4, sizeof fields);
  EXPECT_EQ(flagsAndIndex[0], kVirtualKeyInUse);
  EXPECT_EQ(flagsAndIndex[1], 2);
  // In order: left, top, right, bottom, width, height, the two reserved values, key code and
  // button. Changing this order would break blocks already saved.
  EXPECT_EQ(std::vector<int32_t>(fields, fields + 10), (std::vector<int32_t>{5, 6, 15, 16, 10, 10, 0, 9, 65, 3}));

  // Read back over a cleared store.
  VirtualKey_Reset();
  // Writing left the position at the end, and reading starts from the current position.
  b->Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(VirtualKey_ReadState(b));
  EXPECT_EQ(VirtualKey_Slots[2].keyCode, 65);
  EXPECT_EQ(VirtualKey_Slots[2].reserved[1], 9);
  Buffer_Destroy(index);
}

TEST_F(VirtualKeysTest, ABadBlockChangesNothingAndACountOfThreeShrinksTheStore) {
  Key(0, 1, 1, 65);
  // Builds a block whose head may disagree with the number of slots that follow. Slot i gets key
  // code 70 + i, and the caller destroys the buffer.
  auto block = [](std::vector<int32_t> head, int32_t slots) {
    const int32_t index = Buffer_Create(8 + slots * 44, BUFFER_FIXED, 1);
    IBuffer* b = Buffer_Get(index);
    // Copied straight into the data, which leaves the buffer's position at the start, ready for
    // reading.
    std::memcpy(b->data, head.data(), head.size() * 4);
    for (int32_t i = 0; i < slots; ++i) {
      const int16_t flagsAndIndex[2] = {kVirtualKeyInUse, int16_t(i)};
      const int32_t fields[10] = {0, 0, 10, 10, 10, 10, 0, 0, 70 + i, 0};
      std::memcpy(b->data + 8 + i * 44, flagsAndIndex, 4);
      std::memcpy(b->data + 12 + i * 44, fields, 40);
    }
    return index;
  };
  struct Refused {
    const char* what;
    std::vector<int32_t> head;
    int32_t slots;
  };
  // Each row breaks one rule: 129 slots are really present for the count of 129, so only the limit
  // of 128 can refuse it.
  const Refused refused[] = {{"another mark", {852, 3}, 3},
                             {"a count above the store", {853, 129}, 129},
                             {"a negative count", {853, -1}, 0},
                             {"fewer slots than counted", {853, 3}, 2}};
  for (const Refused& r : refused) {
    const int32_t index = block(r.head, r.slots);
    EXPECT_FALSE(VirtualKey_ReadState(Buffer_Get(index))) << r.what;
    EXPECT_EQ(VirtualKey_SlotCount, 128) << r.what;
    // The key set at the top is still there, so a block is refused before any slot is overwritten.
    EXPECT_EQ(VirtualKey_Slots[0].keyCode, 65) << r.what;
    Buffer_Destroy(index);
  }
  const int32_t index = block({853, 3}, 3);
  ASSERT_TRUE(VirtualKey_ReadState(Buffer_Get(index)));
  Buffer_Destroy(index);
  EXPECT_EQ(VirtualKey_SlotCount, 3);
  EXPECT_EQ(VirtualKey_Slots[2].keyCode, 72);
  // A store of three in use has no free slot.
  EXPECT_EQ(VirtualKey_FindFree(), -1);
}

TEST_F(VirtualKeysTest, AGameSaveCarriesTheKeysThroughTheSavedGameSections) {
  Key(7, 1, 2, 88);
  const int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
  ASSERT_TRUE(Game_SaveToBuffer(index));
  // Emptied so that the key found below can only come from the save.
  VirtualKey_Reset();
  ASSERT_TRUE(Game_LoadFromBuffer(index));
  GameSave_Apply();
  EXPECT_EQ(VirtualKey_Slots[7].keyCode, 88);
  EXPECT_EQ(VirtualKey_Slots[7].flags, kVirtualKeyInUse);
  Buffer_Destroy(index);
}

TEST_F(VirtualKeysTest, VisibleKeysDrawAsTwoWhiteTrianglesInWindowPixels) {
  // Static because the hook lambdas capture nothing; both lists outlive the test and are therefore
  // emptied first.
  static std::vector<VirtualKeyVertex> drawn;
  static std::vector<std::string> calls;
  drawn.clear();
  calls.clear();
  VirtualKey_Hooks.overlayBegin = [] { calls.push_back("begin"); };
  VirtualKey_Hooks.overlayEnd = [] { calls.push_back("end"); };
  // The number is a count of vertices, 6 for one key's two triangles. The draw code fills the
  // returned storage, which the test then reads.
  VirtualKey_Hooks.reserveTriangles = [](int32_t n) {
    calls.push_back("reserve " + std::to_string(n));
    drawn.assign(size_t(n), VirtualKeyVertex{});
    return drawn.data();
  };
  // Nothing visible: no pass at all (an in-use hidden key does not count).
  Key(0, 0, 0, 65);
  VirtualKey_Draw();
  EXPECT_TRUE(calls.empty());
  // A GUI of 320 x 240 over a 640 x 480 window doubles every coordinate.
  window_.SetClientSize(640, 480);
  GUI_Settings.width = 320;
  GUI_Settings.height = 240;
  VirtualKey& k = Key(1, 10, 20, 66);
  k.flags = kVirtualKeyShown;  // drawn without the in-use bit
  VirtualKey_Draw();
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", "reserve 6", "end"}));
  // Left 10, top 20, right 20 and bottom 30 double to 20, 40, 40 and 60. The first triangle runs
  // top left, top right, bottom right and the second goes back by bottom left. Slot 0, still
  // hidden, adds no vertices.
  const float expected[6][2] = {{20, 40}, {40, 40}, {40, 60}, {40, 60}, {20, 60}, {20, 40}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(drawn[size_t(i)].x, expected[i][0]) << i;
    EXPECT_EQ(drawn[size_t(i)].y, expected[i][1]) << i;
    EXPECT_EQ(drawn[size_t(i)].z, 0.5f);
    EXPECT_EQ(drawn[size_t(i)].colour, 0xFFFFFFFFu);
    EXPECT_EQ(drawn[size_t(i)].u, 0.0f);
  }
}

}  // namespace virtual_keys_test
