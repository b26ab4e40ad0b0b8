// The OBJT loader: what each format version carries, the event table, the
// internal object, and refusal of bad records.
#include <cstring>

#include "tests/object/object_fixture.h"
#include "tests/support/error_text.h"

namespace object_load_test {

namespace {

using ObjectLoadTest = ObjectWorldTest;

// Friction, awake and kinematic differ from what a record without these fields yields (0.7 against
// 0.2, for instance), so the test can tell a value that was read from a default.
DataFileObjectDesc PhysicsObject() {
  DataFileObjectDesc d = Obj("obj_car");
  d.usesPhysics = true;
  d.isSensor = true;
  d.shape = 2;
  d.density = 1.5f;
  d.group = -3;
  d.vertices = {{1, 2}, {3, 4}, {5, 6}};
  d.friction = 0.7f;
  d.awake = false;
  d.kinematic = true;
  d.events = {Ev(3, 0, 4)};
  return d;
}

// Loads the same object in four formats. The writer drops what a version lacks, and the loader
// must then supply defaults and still find the event table.
TEST_F(ObjectLoadTest, EachFormatVersionReadsItsFields) {
  struct Case {
    int version;
    bool physics;
    int32_t vertices;
    float friction;
    bool awake;
    bool kinematic;
  };
  // The versions sit on both sides of each change: 5 has no physics block, 6 adds it with the
  // vertices, 8 still lacks the last three fields, and 9 carries them.
  const Case cases[] = {
      {5, false, 0, 0.2f, true, false},
      {6, true, 3, 0.2f, true, false},
      {8, true, 3, 0.2f, true, false},
      {9, true, 3, 0.7f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Needed for each case because the end of the loop frees the table.
    Object_InitTable();
    ASSERT_TRUE(Load({PhysicsObject()}, c.version));
    const CObjectType* o = Object_Get(0);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->m_name, "obj_car");
    EXPECT_EQ(o->m_physics.usesPhysics, c.physics);
    EXPECT_EQ(o->m_physics.isSensor, c.physics);
    EXPECT_EQ(o->m_physics.group, c.physics ? -3 : 0);
    EXPECT_EQ(o->m_physics.vertexCount, c.vertices);
    // Vertices are stored flat as x, y pairs, so three of them fill indices 0 to 5 and the last y
    // is 6.
    if (c.vertices > 0) {
      EXPECT_EQ(o->m_physics.vertices[5], 6.0f);
    }
    EXPECT_EQ(o->m_physics.friction, c.friction);
    EXPECT_EQ(o->m_physics.awake, c.awake);
    EXPECT_EQ(o->m_physics.kinematic, c.kinematic);
    // The event table follows the physics fields wherever they end.
    const CEvent* step = Object_FindEvent(o, 3, 0);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->m_code, nullptr);
    // Code 4 comes back only if the loader skipped exactly the fields this version has; one word
    // off and it would read the table from the wrong place.
    EXPECT_EQ(step->m_code->m_codeIndex, 4);
    ObjectLists_Free();
    Object_FreeAll();
    Code_FreeTable();
  }
}

TEST_F(ObjectLoadTest, RecordFieldsAndFlags) {
  DataFileObjectDesc d = Obj("obj_wall");
  // Visible is switched off, so its flag must be absent from the exact comparison below.
  d.visible = false;
  d.solid = true;
  d.persistent = true;
  d.managed = true;
  d.depth = -40;
  d.mask = 12;
  d.sprite = int32_t(0x80000005u);  // bit 31 alone is dropped
  DataFileObjectDesc tagged = Obj("obj_tagged");
  tagged.sprite = int32_t(0x90000005u);  // with bit 28 it stays
  // An empty name loads as a null m_name, and a sprite left unset reads as -1.
  DataFileObjectDesc none = Obj("");
  ASSERT_TRUE(Load({d, tagged, none}));
  const CObjectType* wall = Object_Get(0);
  // The masked flag has no field in the record. The others must match exactly, so a surplus flag
  // fails as well.
  EXPECT_EQ(wall->m_flags & ~OBJECT_COLLISIONS_WIDENED,
            OBJECT_COLLIDES | OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_MANAGED);
  EXPECT_EQ(wall->m_depth, -40);
  EXPECT_EQ(wall->m_maskIndex, 12);
  EXPECT_EQ(wall->m_spriteIndex, 5);
  EXPECT_EQ(Object_Get(1)->m_spriteIndex, int32_t(0x90000005u));
  EXPECT_EQ(Object_Get(2)->m_spriteIndex, -1);
  EXPECT_EQ(Object_Get(2)->m_name, nullptr);
  EXPECT_TRUE(Object_AnyManaged());
}

TEST_F(ObjectLoadTest, EventTableKeysAndCode) {
  // Code 0 is a valid handler, so the null m_code expected below can only come from the missing
  // action.
  DataFileObjectEventDesc noAction = Ev(7, 10, 0);
  noAction.noAction = true;
  ASSERT_TRUE(Load({Obj("obj_a", -1,
                        {Ev(3, 0, 1), Ev(3, 0, 2),  // the second replaces the first
                         Ev(2, 4, -1), noAction, Ev(4, 0, 3)})}));
  const CObjectType* a = Object_Get(0);
  EXPECT_EQ(Object_FindEvent(a, 3, 0)->m_code->m_codeIndex, 2);
  EXPECT_EQ(Object_FindEvent(a, 3, 0)->m_owner, 0);
  // Code -1 and a missing action both give an event without code.
  ASSERT_TRUE(Object_HasEvent(a, 2, 4));
  EXPECT_EQ(Object_FindEvent(a, 2, 4)->m_code, nullptr);
  ASSERT_TRUE(Object_HasEvent(a, 7, 10));
  EXPECT_EQ(Object_FindEvent(a, 7, 10)->m_code, nullptr);
  EXPECT_TRUE(Object_HasEvent(a, 4, 0));
  EXPECT_FALSE(Object_HasEvent(a, 3, 1));
  // Asking a null object is allowed and answers false.
  EXPECT_FALSE(Object_HasEvent(nullptr, 3, 0));
}

TEST_F(ObjectLoadTest, InternalObjectAndEmptySlots) {
  DataFileObjectDesc empty;
  empty.present = false;
  ASSERT_TRUE(Load({Obj("obj_a"), empty, Obj("obj_c")}));
  // Three slots, the empty one included, plus the internal object that the loader appends at index
  // 3.
  EXPECT_EQ(Object_Count(), 4);
  EXPECT_EQ(Object_InternalIndex(), 3);
  EXPECT_STREQ(Object_GetName(3), "__ZqrInternalObject__3");
  EXPECT_FALSE(Object_Exists(1));
  EXPECT_STREQ(Object_GetName(1), "<undefined>");
  EXPECT_EQ(Object_FindByName("obj_c"), 2);
  EXPECT_EQ(Object_FindByName("obj_b"), -1);
  std::vector<int32_t> ids;
  Object_ListIndices(&ids);
  // Neither the empty slot 1 nor the internal object 3 is listed.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
  EXPECT_NE(capture_.Text().find("Collision Event time(microsecs)="), std::string::npos);
}

// Each case damages one record of a three-object file; that record is
// refused with a message naming OBJT and the record, and the others load.
TEST_F(ObjectLoadTest, BadRecordsAreRefusedAlone) {
  struct Case {
    const char* what;
    // Word to overwrite, relative to the damaged record (object 1), and the value.
    uint32_t at;
    uint32_t value;
    const char* expect;
  };
  // Byte offsets for a version 17 record without vertices: name at 0, vertex count at 68, event
  // table at 84. The large counts aim at size arithmetic: 0x40000000 four-byte offsets make 2^32
  // bytes, which wraps to 0 in 32 bits, so a check made after multiplying would let it pass.
  const Case cases[] = {
      {"name outside the file", 0, 0x7FFFFFF0u, "name at offset"},
      {"vertex count too large", 68, 0x10000000u, "physics vertices"},
      {"negative vertex count", 68, 0xFFFFFFFFu, "physics vertices"},
      {"event table count too large", 84, 0x40000000u, "event table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object_InitTable();
    CDataFileWriter w;
    DataFileWrite_OBJT(w, 17, {Obj("obj_a"), Obj("obj_b"), Obj("obj_c")});
    image_ = w.Finish();
    const uint32_t chunk = image_.ChunkData("OBJT");
    // The chunk starts with the slot count, followed by one offset per slot; object 1's offset is
    // therefore at +8.
    const uint32_t record = image_.GetU32(chunk + 8);
    image_.PutU32(record + c.at, c.value);
    GameData_SetFormatVersion(17);
    GameData_SetWalkImage(image_.Data(), image_.Size());
    capture_.Clear();
    const std::string raised =
        MessageOf([&] { EXPECT_FALSE(Object_Load(image_.Data() + chunk, image_.GetU32(chunk - 4), image_.Data())); });
    // A refused record must not raise a script error; it shows in the return value and the message
    // text.
    EXPECT_EQ(raised, "(no error)");
    const std::string text = GameData_LastError() + capture_.Text();
    EXPECT_NE(text.find("OBJT, record 1"), std::string::npos) << text;
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_TRUE(Object_Exists(0));
    EXPECT_FALSE(Object_Exists(1));
    // Each record is reached through its own offset, so damage to record 1 does not shift record
    // 2.
    EXPECT_TRUE(Object_Exists(2));
    Object_FreeAll();
    Code_FreeTable();
  }
}

TEST_F(ObjectLoadTest, EventListsAndCodeIndexesAreChecked) {
  struct Case {
    const char* what;
    // With 16 handlers, 16 is the first index too high; -1 means no code, which makes -2 the first
    // too low.
    std::vector<DataFileObjectEventDesc> events;
    // Damage applied to the first event list of object 0 (0: none).
    uint32_t listCount;
    const char* expect;
  };
  const Case cases[] = {
      {"code index past the table", {Ev(3, 0, kHandlerCount)}, 0, "code index"},
      {"code index below -1", {Ev(3, 0, -2)}, 0, "code index"},
      {"event list too long", {Ev(0, 0, 1)}, 0x20000000u, "event list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object_InitTable();
    CDataFileWriter w;
    DataFileWrite_OBJT(w, 17, {Obj("obj_a", -1, c.events), Obj("obj_b")});
    image_ = w.Finish();
    const uint32_t chunk = image_.ChunkData("OBJT");
    if (c.listCount) {
      const uint32_t record = image_.GetU32(chunk + 4);
      const uint32_t table = record + 84;
      // The word after the table's count is the offset of the list for event type 0, and a list
      // begins with its own count. That is why this case uses an event of type 0: its list has an
      // entry.
      image_.PutU32(image_.GetU32(table + 4), c.listCount);
    }
    // The format version is not set here; the 17 from SetUp still holds.
    GameData_SetWalkImage(image_.Data(), image_.Size());
    capture_.Clear();
    EXPECT_FALSE(Object_Load(image_.Data() + chunk, image_.GetU32(chunk - 4), image_.Data()));
    const std::string text = GameData_LastError() + capture_.Text();
    EXPECT_NE(text.find("OBJT, record 0"), std::string::npos) << text;
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_TRUE(Object_Exists(1));
    Object_FreeAll();
    Code_FreeTable();
  }
}

TEST_F(ObjectLoadTest, ParentCyclesAreCut) {
  // 0 <- 1 <- 0 and 2 its own parent; 3 hangs below the loop.
  ASSERT_TRUE(Load({Obj("obj_a", 1, {Ev(3, 0, 0)}), Obj("obj_b", 0), Obj("obj_self", 2), Obj("obj_d", 1)}));
  const std::string text = capture_.Text();
  EXPECT_NE(text.find("OBJT, object 1 (obj_b)"), std::string::npos) << text;
  EXPECT_NE(text.find("OBJT, object 2 (obj_self)"), std::string::npos) << text;
  // The loop is cut at object 1: the link from 0 to 1 stays, and the one from 1 back to 0 is
  // dropped.
  EXPECT_EQ(Object_Get(0)->m_parentIndex, 1);
  EXPECT_EQ(Object_Get(1)->m_parentIndex, -1);
  EXPECT_EQ(Object_Get(2)->m_parentIndex, -1);
  // From 3 the chain is now 3, 1, end. Object 0 is no longer above it, and the walk terminates.
  EXPECT_TRUE(Object_Get(3)->HasAncestor(1));
  EXPECT_FALSE(Object_Get(3)->HasAncestor(0));
  EXPECT_FALSE(Object_Get(2)->HasAncestor(2));
}

}  // namespace

}  // namespace object_load_test
