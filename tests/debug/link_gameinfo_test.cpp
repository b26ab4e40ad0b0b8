// The game-information reply over a small game: a room without creation
// code, scripts without code, an object without events beside one with its
// own and an inherited handler, and the naming threshold of later requests.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/link/DebugData.h"
#include "engine/debug/link/DebugGameInfo.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/VariableNames.h"
#include "tests/debug/link_fixture.h"
#include "tools/datafile/DataFileWriter.h"

namespace link_gameinfo_test {

using linktest::ReplyBuffer;
using linktest::WireReader;

// Builds a small game in the process's own tables, asks for the game-information reply and parses
// it into plain records that the tests compare. SetUp fills the object, room and script tables,
// Request sends and parses, and TearDown empties the tables again. ReadGameInfo walks the reply
// strictly in order, so one field of the wrong width upsets all that follows. The naming threshold
// is a global that a request changes, so it is saved first and put back last.
struct EventRecord {
  uint32_t number;
  uint32_t codeIndex;
  std::string codeName;
};

struct ObjectRecord {
  uint32_t index;
  std::string name;
  // The outer index is the event type, so events[EVENT_STEP] holds the step handlers.
  std::vector<std::vector<EventRecord>> events;  // per event type
};

struct RoomRecord {
  std::string name;
  // 0xFFFFFFFF when the room has no creation code.
  uint32_t codeIndex;
  uint32_t instances;
};

// The reply read back into its parts.
struct GameInfo {
  uint32_t length = 0;
  std::vector<ObjectRecord> objects;
  std::vector<std::pair<uint32_t, std::string>> scripts;
  uint32_t builtins = 0;
  int32_t variableNames = 0;
  std::vector<RoomRecord> rooms;
  uint32_t timelines = 0;
};

GameInfo ReadGameInfo(WireReader r) {
  GameInfo info;
  // The checks here are EXPECT because an ASSERT cannot return from a function with a result. A
  // wrong word is reported and the parse goes on; the fixed words between sections show roughly
  // where it lost its place.
  EXPECT_EQ(r.U32(), kDebugMagic);
  info.length = r.U32();
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), 0x5645525Fu);
  EXPECT_EQ(r.U32(), 18u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0x434F4445u);
  for (uint32_t n = r.U32(), i = 0; i < n; ++i) {
    r.U32();
    r.String();
  }
  EXPECT_EQ(r.U32(), 0x4F424A5Fu);
  for (uint32_t n = r.U32(), i = 0; i < n; ++i) {
    ObjectRecord o;
    o.index = r.U32();
    r.Skip(5 * 4);
    o.name = r.String();
    // A count is sent for each of the 15 event types even when it is zero, so an object without
    // events still takes 15 words here.
    o.events.resize(15);
    for (auto& list : o.events) {
      for (uint32_t m = r.U32(), k = 0; k < m; ++k) {
        EventRecord e;
        e.number = r.U32();
        e.codeIndex = r.U32();
        // Not compared, but it must be consumed to reach the code's name.
        r.U64();
        e.codeName = r.String();
        list.push_back(e);
      }
    }
    info.objects.push_back(o);
  }
  EXPECT_EQ(r.U32(), 0x53435254u);
  for (uint32_t n = r.U32(), i = 0; i < n; ++i) {
    const uint32_t code = r.U32();
    // The 16 bytes are there only when the script has code; without it the name follows the index
    // directly.
    if (code != 0xFFFFFFFFu) r.Skip(16);
    info.scripts.emplace_back(code, r.String());
  }
  EXPECT_EQ(r.U32(), 0x46554E43u);
  info.builtins = r.U32();
  for (uint32_t i = 0; i < info.builtins; ++i) r.String();
  // The variable names follow the built-in names with no fixed word between them. The count is
  // signed, and zero or less reads no entries.
  info.variableNames = r.S32();
  for (int32_t i = 0; i < info.variableNames; ++i) {
    r.S32();
    r.String();
  }
  EXPECT_EQ(r.U32(), 0x43434F44u);
  for (uint32_t n = r.U32(), i = 0; i < n; ++i) {
    RoomRecord room;
    room.name = r.String();
    room.codeIndex = r.U32();
    // As with scripts, the eight bytes are left out when there is no code.
    if (room.codeIndex != 0xFFFFFFFFu) r.U64();
    room.instances = r.U32();
    info.rooms.push_back(room);
  }
  EXPECT_EQ(r.U32(), 0x544D4C4Eu);
  // Only the count is read, since the game built here has no timelines; the reply must end right
  // after it.
  info.timelines = r.U32();
  EXPECT_EQ(r.Left(), 0u);
  return info;
}

class GameInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before any request can raise it, so that later tests find the old value.
    m_threshold = Debug_NamingThreshold;
    Object_InitTable();
    Insert(0, "obj_empty");
    CObjectType* child = Insert(1, "obj_child");
    // The 7 is the code index that the step event's record must carry.
    m_step = new CCode(7, 0);
    m_step->m_unlisted = 0;
    m_step->m_name = "obj_child_Step_0";
    child->m_events.Insert(Event_Key(EVENT_STEP, 0), new CEvent(m_step, 1));
    // The step event is in both the map and the owned list, while the draw event below is in the
    // map alone. That difference decides which of them the reply lists.
    child->m_ownedEvents.push_back(child->m_events.Find(Event_Key(EVENT_STEP, 0)));
    // Inherited from obj_empty: in the map, but not the object's own.
    m_inherited = new CEvent(m_step, 0);
    child->m_events.Insert(Event_Key(EVENT_DRAW, 0), m_inherited);
    Room_SetSlot(0, new CRoom(), "room_first");

    CDataFileWriter w;
    // No code is loaded for indices 3 and 4, so the reply must give 0xFFFFFFFF for both scripts,
    // not these numbers.
    DataFileWrite_SCPT(w, {{"qxl_Script_scr_declared", 3}, {"qxl_Script_scr_other", 4}});
    m_image = w.Finish();
    // The offset of the chunk's contents; the word just before it, at - 4, is the chunk's length.
    const uint32_t at = m_image.ChunkData("SCPT");
    // The walk image is set only around the load and cleared afterwards, so the global does not
    // keep pointing at this fixture's bytes.
    GameData_SetWalkImage(m_image.Data(), m_image.Size());
    ASSERT_TRUE(SCPT_Load(m_image.Data() + at, m_image.GetU32(at - 4), m_image.Data()));
    GameData_SetWalkImage(nullptr, 0);
  }
  void TearDown() override {
    {
      CConsoleCapture quiet;
      Script_Free();
    }
    Room_InitTables();
    // The objects go before the event and code they point to. The inherited event is not in the
    // owned list, so the fixture deletes it itself, and the code goes last because both events use
    // it.
    Object_FreeAll();
    delete m_inherited;
    delete m_step;
    Debug_NamingThreshold = m_threshold;
  }
  static CObjectType* Insert(int32_t index, const char* name) {
    auto* object = new CObjectType(index);
    object->m_name = strdup(name);
    Object_Insert(object);
    return object;
  }
  // Rewinding makes the buffer's position equal to this reply's size, which the length check
  // relies on. A call also moves the naming threshold, so a second request may list fewer variable
  // names.
  GameInfo Request() {
    m_reply.Rewind();
    CConsoleCapture quiet;
    Debug_SendGameInfo(m_reply.get());
    return ReadGameInfo(m_reply.Read());
  }

  ReplyBuffer m_reply;
  CCode* m_step = nullptr;
  CEvent* m_inherited = nullptr;
  DataFileImage m_image;
  int32_t m_threshold = 0;
};

TEST_F(GameInfoTest, RoomsScriptsAndObjectsAreDescribedWithTheirDefaults) {
  const GameInfo info = Request();
  // The length in the header counts the whole reply, header included.
  EXPECT_EQ(info.length, uint32_t(m_reply->position));
  ASSERT_EQ(info.rooms.size(), 1u);
  EXPECT_EQ(info.rooms[0].name, "room_first");
  EXPECT_EQ(info.rooms[0].codeIndex, 0xFFFFFFFFu);
  EXPECT_EQ(info.rooms[0].instances, 0u);
  ASSERT_EQ(info.scripts.size(), 2u);
  EXPECT_EQ(info.scripts[0], std::make_pair(0xFFFFFFFFu, std::string("qxl_Script_scr_declared")));
  EXPECT_EQ(info.scripts[1].first, 0xFFFFFFFFu);
  EXPECT_EQ(info.builtins, uint32_t(BuiltinFunction_Count()));
  EXPECT_EQ(info.timelines, 0u);

  ASSERT_EQ(info.objects.size(), 2u);
  // The objects are picked by index because the test does not depend on their order in the reply.
  const ObjectRecord& empty = info.objects[0].index == 0 ? info.objects[0] : info.objects[1];
  const ObjectRecord& child = info.objects[0].index == 1 ? info.objects[0] : info.objects[1];
  EXPECT_EQ(empty.name, "obj_empty");
  ASSERT_EQ(empty.events.size(), 15u);
  for (const auto& list : empty.events) EXPECT_TRUE(list.empty());
  ASSERT_EQ(child.events[EVENT_STEP].size(), 1u);
  EXPECT_EQ(child.events[EVENT_STEP][0].codeIndex, 7u);
  EXPECT_EQ(child.events[EVENT_STEP][0].codeName, "obj_child_Step_0");
  EXPECT_TRUE(child.events[EVENT_DRAW].empty());  // inherited, not its own
}

TEST_F(GameInfoTest, EachRequestRaisesTheNamingThresholdToTheNameTable) {
  Request();
  const int32_t first = Debug_NamingThreshold;
  EXPECT_EQ(first, VARIABLE_NAMED_BASE + Variable_RuntimeCount());
  // A new name adds to the runtime count, so the second request must raise the threshold past the
  // first and send at least this name.
  Variable_IdForName("debug_link_test_fresh_name");
  const GameInfo second = Request();
  EXPECT_EQ(Debug_NamingThreshold, VARIABLE_NAMED_BASE + Variable_RuntimeCount());
  EXPECT_GT(Debug_NamingThreshold, first);
  EXPECT_GE(second.variableNames, 1);
}

}  // namespace link_gameinfo_test
