// The room and view built-in variables over a fake current room: view index
// selection, the no-room answers, room speed, captions, the instance list and
// the view change mark.
#include <string>

#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "tests/script/builtin_var_fixture.h"

namespace builtin_var_room_test {

namespace {

// The fake room lends out pointers to its own fields, so a setter's write through RoomFields shows
// up here directly. The -999 in requested marks that no room change was asked for.
struct FakeRoom {
  bool present = true;
  std::string caption = "Desert";
  bool hasCaption = true;
  int32_t width = 640, height = 480, persistent = 0;
  uint8_t viewsEnabled = 1;
  RoomViewRecord views[ROOM_VIEW_COUNT] = {};
  CInstance* first = nullptr;
  int32_t count = 0;
  int marks = 0;
  double fps = 60.0;
  int32_t requested = -999;
};
// The hooks are lambdas without captures and find the current test's room through this pointer.
FakeRoom* g_room = nullptr;

class BuiltinVarRoomTest : public BuiltinVarTest {
 protected:
  void SetUp() override {
    BuiltinVarTest::SetUp();
    g_room = &room_;
    // Each view gets a different xview, so a value read tells which view was selected: 700 can
    // only come from view 7.
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) room_.views[i].xview = float(i * 100);
    Room_Hooks.current = [](RoomFields* f) {
      // Returning false leaves the fields unfilled, so callers must check the result before they
      // use a pointer from it.
      if (!g_room->present) return false;
      f->caption = g_room->hasCaption ? g_room->caption.c_str() : nullptr;
      f->width = &g_room->width;
      f->height = &g_room->height;
      f->persistent = &g_room->persistent;
      f->viewsEnabled = &g_room->viewsEnabled;
      f->views = g_room->views;
      f->firstInstance = g_room->first;
      f->instanceCount = g_room->count;
      return true;
    };
    // A null text means that there is no caption, which is kept apart from an empty one by
    // hasCaption.
    Room_Hooks.setCaption = [](const char* text) {
      g_room->hasCaption = text != nullptr;
      g_room->caption = text ? text : "";
    };
    Room_Hooks.viewMarkChanged = [] { ++g_room->marks; };
    Room_Hooks.gameClockGetFPS = [] { return g_room->fps; };
    Room_Hooks.gameClockSetFPS = [](double fps) { g_room->fps = fps; };
    Room_Hooks.requestChange = [](int32_t room) { g_room->requested = room; };
    Room_Hooks.roomIndex = [] { return 2; };
  }
  void TearDown() override {
    g_room = nullptr;
    BuiltinVarTest::TearDown();
  }
  FakeRoom room_;
};

TEST_F(BuiltinVarRoomTest, ViewIndexesOutsideZeroToSevenSelectViewZero) {
  // Index 9 is out of range and selects view 0. No instance is passed, since these variables
  // belong to the room.
  ASSERT_TRUE(SetReal(nullptr, "view_xview", 10.0, 9));
  EXPECT_EQ(room_.views[0].xview, 10.0f);
  EXPECT_EQ(GetReal(nullptr, "view_xview", -1), 10.0);
  EXPECT_EQ(GetReal(nullptr, "view_xview"), 10.0);  // no index
  EXPECT_EQ(GetReal(nullptr, "view_xview", 7), 700.0);
  ASSERT_TRUE(SetReal(nullptr, "view_wport", 320.5, 3));
  EXPECT_EQ(room_.views[3].wport, 320);
  // The writes of view_xview and view_wport each raised the mark once; the reads between them did
  // not.
  EXPECT_EQ(room_.marks, 2);
  ASSERT_TRUE(SetReal(nullptr, "view_hborder", 8.0, 3));  // not a marked setter
  EXPECT_EQ(room_.marks, 2);
  ASSERT_TRUE(SetReal(nullptr, "view_visible", 0.5, 1));
  EXPECT_EQ(room_.views[1].visible, 0);
  RValue surface;
  RValue_InitRef(&surface, BUILTIN_REF_SURFACE, 5);
  ASSERT_TRUE(Set(nullptr, "view_surface_id", surface, 2));
  // The reference type survives the round trip, not just the index 5.
  RValue read = Get(nullptr, "view_surface_id", 2);
  EXPECT_EQ(RValue_RefType(&read), BUILTIN_REF_SURFACE);
  EXPECT_EQ(RValue_RefIndex(&read), 5);
}

TEST_F(BuiltinVarRoomTest, WithoutARoomGettersAnswerMinusOneAndSettersChangeNothing) {
  room_.present = false;
  const char* minusOne[] = {"room_width", "room_height", "room_persistent", "instance_count", "view_enabled",
                            "view_current", "view_visible", "view_xview", "view_wport", "view_object"};
  for (const char* name : minusOne) EXPECT_EQ(GetReal(nullptr, name), -1.0) << name;
  // The missing-room answer is not the same for all variables: the camera gives 0, the caption an
  // empty text and instance_id -4.
  EXPECT_EQ(GetReal(nullptr, "view_camera"), 0.0);
  EXPECT_EQ(GetText(nullptr, "room_caption"), "");
  EXPECT_EQ(GetReal(nullptr, "instance_id", 0), -4.0);
  // Setters still report success without a room, so a true result does not prove that anything was
  // stored.
  ASSERT_TRUE(SetReal(nullptr, "room_width", 10.0));
  ASSERT_TRUE(SetReal(nullptr, "view_camera", 3.0));
  ASSERT_TRUE(SetText(nullptr, "room_caption", "x"));
  EXPECT_EQ(room_.width, 640);
  EXPECT_EQ(room_.views[0].camera, 0);
  EXPECT_EQ(room_.caption, "Desert");
  ASSERT_TRUE(SetReal(nullptr, "view_yview", 5.0));
  EXPECT_EQ(room_.marks, 1);  // the mark is raised even without a room
}

TEST_F(BuiltinVarRoomTest, RoomSpeedRefusesRatesThatRoundToZero) {
  EXPECT_EQ(GetReal(nullptr, "room_speed"), 60.0);
  // The check looks at the rounded rate: 0.4 rounds to 0 and is refused, while 0.6 rounds to 1 and
  // passes.
  EXPECT_EQ(ErrorOf([&] { SetReal(nullptr, "room_speed", 0.4); }), "Trying to set the room speed to a value <= 0.");
  EXPECT_EQ(room_.fps, 60.0);
  EXPECT_EQ(ErrorOf([&] { SetReal(nullptr, "room_speed", -5.0); }), "Trying to set the room speed to a value <= 0.");
  ASSERT_TRUE(SetReal(nullptr, "room_speed", 0.6));
  EXPECT_EQ(room_.fps, 0.6);  // the unrounded value
}

TEST_F(BuiltinVarRoomTest, RoomFieldsAndCaption) {
  EXPECT_EQ(GetText(nullptr, "room_caption"), "Desert");
  // A number is not taken as text: the hook receives null, which removes the caption, and the
  // getter then answers an empty string.
  ASSERT_TRUE(SetReal(nullptr, "room_caption", 5.0));
  EXPECT_FALSE(room_.hasCaption);
  EXPECT_EQ(GetText(nullptr, "room_caption"), "");
  ASSERT_TRUE(SetText(nullptr, "room_caption", "Coast"));
  EXPECT_EQ(room_.caption, "Coast");

  // Starting from 1 makes the change visible: 0.5 counts as false and stores 0.
  room_.persistent = 1;
  ASSERT_TRUE(SetReal(nullptr, "room_persistent", 0.5));
  EXPECT_EQ(room_.persistent, 0);
  // The width is rounded, as truncation would give 1023.
  ASSERT_TRUE(SetReal(nullptr, "room_width", 1023.5));
  EXPECT_EQ(room_.width, 1024);
  ASSERT_TRUE(SetReal(nullptr, "view_enabled", 0.0));
  EXPECT_EQ(room_.viewsEnabled, 0);

  RValue room = Get(nullptr, "room");
  EXPECT_EQ(RValue_RefType(&room), BUILTIN_REF_ROOM);
  EXPECT_EQ(RValue_RefIndex(&room), 2);
  // Writing room only hands the number to the change request; here nothing switches rooms at once.
  ASSERT_TRUE(SetReal(nullptr, "room", 4.0));
  EXPECT_EQ(room_.requested, 4);
}

TEST_F(BuiltinVarRoomTest, InstanceIdWalksTheActiveList) {
  CInstance* a = Make(0, 0, 100010);
  CInstance* b = Make(0, 0, 100011);
  CInstance* c = Make(0, 0, 100012);
  // Element n is found by following m_roomNext n times from the first instance, so index 2 reaches
  // c.
  a->m_roomNext = b;
  b->m_roomNext = c;
  room_.first = a;
  room_.count = 3;
  EXPECT_EQ(GetReal(nullptr, "instance_count"), 3.0);
  EXPECT_EQ(GetReal(nullptr, "instance_id", 0), 100010.0);
  EXPECT_EQ(GetReal(nullptr, "instance_id", 2), 100012.0);
  EXPECT_EQ(GetReal(nullptr, "instance_id", 3), -4.0);  // element instance_count
  EXPECT_EQ(GetReal(nullptr, "instance_id", -1), -4.0);
  // Leaving out the index gives -4 here, unlike the view variables, which then use view 0.
  EXPECT_EQ(GetReal(nullptr, "instance_id"), -4.0);
}

}  // namespace

}  // namespace builtin_var_room_test
