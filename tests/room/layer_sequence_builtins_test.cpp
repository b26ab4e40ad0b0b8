// The sequence element built-ins against a fake sequence area: placement
// setters and their change bits and notices, the playback setters (head
// clamp, direction, play of a finished instance), create with every form
// of sequence argument, destroy and exists.
#include <cmath>
#include <string>
#include <vector>

#include "engine/room/SequenceElement.h"
#include "engine/script/AssetLookup.h"
#include "tests/room/tilemap_fixture.h"

namespace layer_sequence_builtins_test {

// A sequence as scripts hold it: a struct of the sequence kind.
class FakeSequenceObject : public ZqrObjectBase {
 public:
  // The kind is the one thing that marks this struct as a sequence; both numbers handed to the
  // base constructor are zero.
  FakeSequenceObject() : ZqrObjectBase(0, 0) { m_kind = OBJECT_KIND_SEQUENCE; }
};

// Two sequences ("walk", 60 frames; "run", 30 frames) and the instances made
// for elements, numbered from 0; every call through the hooks is logged.
struct FakeSequences {
  // The position in objects is the sequence index, and lengths uses the same index, so objects[1]
  // and lengths[1] both belong to "run". The hooks below depend on the two arrays staying in step.
  FakeSequenceObject objects[2];
  float lengths[2] = {60.0f, 30.0f};
  // An instance id is a position in this vector, and entries are never erased, so ids stay stable.
  // A push can move the storage, so a reference to an instance must not be kept across a create
  // call.
  std::vector<SequenceInstanceState> instances;
  std::vector<std::string> log;
};
// The hook lambdas capture nothing, so they reach the state through this pointer. It is set only
// between SetUp and TearDown of SequenceBuiltinTest.
FakeSequences* g_fake = nullptr;

// The sign is tested before the cast, because -1 (an element without an instance) would turn into
// a huge size_t. With one instance, id 0 gives its address while -1 and 1 give null.
SequenceInstanceState* FakeInstance(int32_t id) {
  return id >= 0 && size_t(id) < g_fake->instances.size() ? &g_fake->instances[size_t(id)] : nullptr;
}

void InstallFakeHooks() {
  // Stands in for the room service that makes an instance when a sequence element is created. The
  // new id is the size after the push less one, so the first instance gets 0.
  RoomService_Hooks.sequenceInstanceCreate = [](CRoom*, LayerElement* e) {
    SequenceInstanceState s;
    s.sequence = e->sequence.sequence;
    // Both heads start at the element's own position, so a new instance does not look as if its
    // head had already moved.
    s.headPosition = s.lastHeadPosition = e->sequence.headPosition;
    g_fake->instances.push_back(s);
    return int32_t(g_fake->instances.size() - 1);
  };
  SequenceElementHooks& h = SequenceElement_Hooks;
  h.getInstance = [](int32_t id, SequenceInstanceState* out) {
    // An unknown id returns false and leaves *out untouched; the built-ins then answer with their
    // presets.
    if (!FakeInstance(id)) return false;
    *out = *FakeInstance(id);
    return true;
  };
  h.setInstance = [](int32_t id, const SequenceInstanceState* s) {
    g_fake->log.push_back("set " + std::to_string(id));
    // The written state carries a paused flag of its own, which is dropped here. Only the pause
    // and resume hooks can change the flag, so a test that sees it change knows that the right
    // hook was called.
    const bool paused = FakeInstance(id)->paused;
    *FakeInstance(id) = *s;
    FakeInstance(id)->paused = paused;
  };
  h.pause = [](int32_t id) {
    g_fake->log.push_back("pause " + std::to_string(id));
    FakeInstance(id)->paused = true;
  };
  h.resume = [](int32_t id) {
    g_fake->log.push_back("resume " + std::to_string(id));
    FakeInstance(id)->paused = false;
  };
  h.performEvent = [](int32_t id, int32_t event) {
    g_fake->log.push_back("event " + std::to_string(id) + " " + std::to_string(event));
  };
  // Reports the length through the pointer and returns false outside indexes 0 and 1. PauseAndPlay
  // uses index 7 to reach that false.
  h.getSequence = [](int32_t index, float* length) {
    if (index < 0 || index > 1) return false;
    *length = g_fake->lengths[index];
    return true;
  };
  // Hands out the object of the instance's sequence, as the fake has no separate instance objects.
  // A test can therefore check that an object came back, but not tell the two apart.
  h.instanceObject = [](int32_t id) -> ZqrObjectBase* {
    return FakeInstance(id) ? &g_fake->objects[FakeInstance(id)->sequence] : nullptr;
  };
  h.sequenceObject = [](int32_t index) -> ZqrObjectBase* {
    return index >= 0 && index <= 1 ? &g_fake->objects[index] : nullptr;
  };
  // The inverse of sequenceObject, by address: an object that is not one of the two fakes gives
  // -1.
  h.sequenceIndex = [](ZqrObjectBase* o) -> int32_t {
    for (int32_t i = 0; i < 2; ++i) {
      if (o == &g_fake->objects[i]) return i;
    }
    return -1;
  };
  Asset_Hooks.sequenceTable = [](int32_t* count) -> void* const* {
    // Static, because the caller reads the table after this function has returned. The entries are
    // filled in on each call since every test has its own FakeSequences.
    static void* table[2];
    table[0] = &g_fake->objects[0];
    table[1] = &g_fake->objects[1];
    *count = 2;
    return table;
  };
  // Names are matched exactly, and a miss gives -1, which is how "fly" reaches the error for a
  // sequence that can't be found.
  Asset_Hooks.kinds[ASSET_SEQUENCE].find = [](const char* name) -> int32_t {
    if (std::string(name) == "walk") return 0;
    if (std::string(name) == "run") return 1;
    return -1;
  };
}

// Sets up one sequence element and one sprite on the fixture's layer. Tests call the built-ins by
// name through CallTilemap, then look at the element through Data() and at the fake instance
// through Instance().
class SequenceBuiltinTest : public TilemapTest {
 protected:
  void SetUp() override {
    TilemapTest::SetUp();
    // Both tables are copied before InstallFakeHooks overwrites them, so that TearDown can put
    // back what was there.
    savedHooks_ = SequenceElement_Hooks;
    savedAssets_ = Asset_Hooks;
    // Must come before the Create call below, whose instance hook already writes through g_fake.
    g_fake = &fake_;
    InstallFakeHooks();
    sequence_ = Create({"tiles", 4, 5, "walk"});
    // An element that exists but is of another kind, for the cases where a sequence built-in is
    // given the wrong element.
    sprite_ = Layer_AddElement(room_, layer_, LayerElement_New(ELEMENT_SPRITE), true);
  }
  void TearDown() override {
    // The tables go back before g_fake is cleared, so none of their fakes can run with a null
    // pointer.
    Asset_Hooks = savedAssets_;
    SequenceElement_Hooks = savedHooks_;
    g_fake = nullptr;
    TilemapTest::TearDown();
  }

  // Returns the new element's id. A refused call returns the preset -1, so callers check for an id
  // of at least 0.
  int32_t Create(std::vector<CValue> args) {
    return int32_t(RealOf(CallTilemap("layer_sequence_create", std::move(args)).result));
  }
  // Looks the element up on each call and dereferences the result unchecked, so it may only be
  // used while sequence_ exists, not after a destroy.
  SequenceElementData& Data() { return Room_FindElement(room_, sequence_, nullptr)->sequence; }
  // An element without an instance holds -1, which at() turns into an exception instead of a stray
  // read.
  SequenceInstanceState& Instance() { return fake_.instances.at(size_t(Data().instance)); }

  FakeSequences fake_;
  SequenceElementHooks savedHooks_{};
  AssetHooks savedAssets_{};
  int32_t sequence_ = -1;
  int32_t sprite_ = -1;
};

TEST_F(SequenceBuiltinTest, PlacementAndPresets) {
  // Chooses the first argument of the call: a real sequence, the sprite, an id no element has, or
  // no id at all, which leaves the call one argument short.
  enum Target { kSequence, kSprite, kUnknown, kNone };
  struct Case {
    const char* name;
    Target target;
    std::vector<CValue> more;
    // Setters return -1 whether they worked or not, so a setter's effect shows only in the getter
    // row that follows it.
    double result;
    // A script error and console output are separate channels: a wrong argument count raises the
    // error, while a wrong element prints at most a notice.
    const char* error;
    const char* notice;
  };
  // The rows run in order on the same element, so moving one changes what later rows see. For
  // example, get_x expects 4 before the layer_sequence_x row and 12.5 after it.
  const Case cases[] = {
      // As created.
      {"layer_sequence_get_x", kSequence, {}, 4, "", ""},
      {"layer_sequence_get_y", kSequence, {}, 5, "", ""},
      {"layer_sequence_get_xscale", kSequence, {}, 1, "", ""},
      {"layer_sequence_get_length", kSequence, {}, 60, "", ""},
      {"layer_sequence_get_headdir", kSequence, {}, 1, "", ""},
      {"layer_sequence_is_paused", kSequence, {}, 0, "", ""},
      // Setters, then what the getters see.
      {"layer_sequence_x", kSequence, {12.5}, -1, "", ""},
      {"layer_sequence_get_x", kSequence, {}, 12.5, "", ""},
      {"layer_sequence_angle", kSequence, {90}, -1, "", ""},
      {"layer_sequence_get_angle", kSequence, {}, 90, "", ""},
      {"layer_sequence_yscale", kSequence, {-2}, -1, "", ""},
      {"layer_sequence_get_yscale", kSequence, {}, -2, "", ""},
      {"layer_sequence_speedscale", kSequence, {0.5}, -1, "", ""},
      {"layer_sequence_get_speedscale", kSequence, {}, 0.5, "", ""},
      // Another kind or no element: setters say so, getters keep the preset.
      {"layer_sequence_x", kSprite, {1}, -1, "", "layer_sequence_x() - invalid sequence element specified\n"},
      {"layer_sequence_yscale",
       kUnknown,
       {1},
       -1,
       "",
       "layer_sequence_yscale() - invalid sequence element specified\n"},
      {"layer_sequence_get_x", kSprite, {}, -1, "", ""},
      {"layer_sequence_get_headdir", kSprite, {}, 1, "", ""},
      {"layer_sequence_get_headpos", kUnknown, {}, -1, "", ""},
      {"layer_sequence_is_finished", kUnknown, {}, -1, "", ""},
      {"layer_sequence_headpos", kSprite, {3}, -1, "", ""},
      {"layer_sequence_speedscale", kUnknown, {3}, -1, "", ""},
      // Counts: the preset stays.
      {"layer_sequence_get_headdir", kNone, {}, 1, "layer_sequence_get_headdir() - wrong number of arguments", ""},
      {"layer_sequence_x", kNone, {}, -1, "layer_sequence_x() - wrong number of arguments", ""},
      {"layer_sequence_exists", kNone, {}, 0, "layer_sequence_exists() - wrong number of arguments", ""},
      {"layer_sequence_create", kNone, {}, -1, "layer_sequence_create() - wrong number of arguments", ""},
  };
  for (const Case& c : cases) {
    std::vector<CValue> args;
    if (c.target == kSequence) args.push_back(sequence_);
    if (c.target == kSprite) args.push_back(sprite_);
    if (c.target == kUnknown) args.push_back(9999);
    for (const CValue& v : c.more) args.push_back(v);
    // Made anew for each row, so that a notice is compared only with the call that printed it.
    CConsoleCapture out(PlatformConsole::Output);
    const TilemapCall call = CallTilemap(c.name, args);
    EXPECT_DOUBLE_EQ(RealOf(call.result), c.result) << c.name;
    EXPECT_EQ(call.error, c.error) << c.name;
    EXPECT_EQ(out.Text(), c.notice) << c.name;
  }
  // The bits pile up over the whole table: x gives the position bit, angle its own and yscale the
  // scale bit. Equality also shows that speedscale and the rejected calls added none.
  EXPECT_EQ(Data().changedMask, SEQUENCE_CHANGED_POSITION | SEQUENCE_CHANGED_ANGLE | SEQUENCE_CHANGED_SCALE);
}

TEST_F(SequenceBuiltinTest, HeadPositionIsClampedAndMarkedOnce) {
  struct Case {
    double position;
    float head;
  };
  // The range is 0 to the 60 frames of "walk", both ends included. Values beyond it, infinities
  // too, land on the nearer end, and NaN lands on 0.
  const Case cases[] = {{-5, 0}, {20.5, 20.5f}, {100, 60}, {NAN, 0}, {INFINITY, 60}, {-INFINITY, 0}, {60, 60}};
  for (const Case& c : cases) {
    // 7 is not among the expected heads, so every row is a real change and has to set the bit.
    Instance().headPosition = Instance().lastHeadPosition = 7;
    Data().changedMask = 0;
    CallTilemap("layer_sequence_headpos", {sequence_, c.position});
    EXPECT_EQ(Instance().headPosition, c.head) << c.position;
    EXPECT_EQ(Instance().lastHeadPosition, c.head) << c.position;
    EXPECT_EQ(Data().changedMask, SEQUENCE_CHANGED_HEAD) << c.position;
  }
  // The same position again changes nothing and writes nothing back.
  Data().changedMask = 0;
  // The rows above logged their writes. The last one left both heads at 60, so the next call has
  // nothing to change and the log must stay empty.
  fake_.log.clear();
  CallTilemap("layer_sequence_headpos", {sequence_, 60});
  EXPECT_EQ(Data().changedMask, 0u);
  EXPECT_TRUE(fake_.log.empty());
  // Only the moving head counts: a head equal to the position with another
  // previous head is still set.
  Instance().lastHeadPosition = 3;
  // The head is at 60 already but the previous head is at 3, and the call still writes. It is
  // skipped only when both match.
  CallTilemap("layer_sequence_headpos", {sequence_, 60});
  EXPECT_EQ(Instance().lastHeadPosition, 60.0f);
  EXPECT_EQ(Data().changedMask, SEQUENCE_CHANGED_HEAD);
}

TEST_F(SequenceBuiltinTest, HeadDirection) {
  const struct {
    // Only the sign of the given value counts: -0.5 becomes -1 and 3 becomes 1. Zero and NaN have
    // no usable sign and leave the direction alone.
    double given;
    float before, after;
  } cases[] = {{0, -1, -1}, {NAN, -1, -1}, {-0.5, 1, -1}, {3, -1, 1}, {-INFINITY, 1, -1}};
  for (const auto& c : cases) {
    // The rows for 0 and NaN start from -1, because 1 is also the getter's preset and would not
    // show that the old direction was kept.
    Instance().headDirection = c.before;
    CallTilemap("layer_sequence_headdir", {sequence_, c.given});
    EXPECT_EQ(Instance().headDirection, c.after) << c.given;
    EXPECT_EQ(RealOf(CallTilemap("layer_sequence_get_headdir", {sequence_}).result), c.after);
  }
}

TEST_F(SequenceBuiltinTest, PauseAndPlay) {
  const struct {
    float direction;
    bool finished;
    // A finished instance restarts from the end it plays away from: backwards at 59, one frame
    // short of the length 60, forwards at 0. An unfinished one goes on from 25.
    float head;
  } cases[] = {{-1, true, 59}, {1, true, 0}, {-1, false, 25}, {1, false, 25}};
  for (const auto& c : cases) {
    // The fields are positional: sequence 0, head 25, previous head 24, and the paused and
    // finished flags at the end. The two heads differ so that the check below can tell which of
    // them was written.
    Instance() = SequenceInstanceState{0, 25, 24, c.direction, 1, false, c.finished};
    CallTilemap("layer_sequence_pause", {sequence_});
    EXPECT_EQ(RealOf(CallTilemap("layer_sequence_is_paused", {sequence_}).result), 1.0);
    CallTilemap("layer_sequence_play", {sequence_});
    EXPECT_FALSE(Instance().paused);
    EXPECT_FALSE(Instance().finished);
    EXPECT_EQ(Instance().headPosition, c.head);
    // A restart writes both heads, so no movement is seen between them; a plain resume keeps the
    // previous head at 24.
    EXPECT_EQ(Instance().lastHeadPosition, c.finished ? c.head : 24.0f);
  }
  // Backwards without a sequence to measure: the head stays, finished clears.
  Instance() = SequenceInstanceState{7, 25, 25, -1, 1, false, true};
  // Sequence 7 makes getSequence return false, so there is no length to count back from.
  CallTilemap("layer_sequence_play", {sequence_});
  EXPECT_EQ(Instance().headPosition, 25.0f);
  EXPECT_FALSE(Instance().finished);
}

TEST_F(SequenceBuiltinTest, CreateTakesEveryFormOfSequence) {
  CValue ref;
  // A reference is typed by ASSET_REF_BASE plus the asset kind and carries the index, here 1. All
  // four forms below stand for "run".
  RValue_InitRef(&ref.v, ASSET_REF_BASE + ASSET_SEQUENCE, 1);
  CValue object;
  RValue_InitObject(&object.v, &fake_.objects[1]);
  const CValue forms[] = {ref, object, CValue("run"), CValue(1)};
  for (const CValue& sequence : forms) {
    const int32_t id = Create({"tiles", 1.5, 2, sequence});
    ASSERT_GE(id, 0);
    const LayerElement* e = Room_FindElement(room_, id, nullptr);
    EXPECT_EQ(e->sequence.sequence, 1);
    EXPECT_EQ(e->sequence.x, 1.5f);
    // The target is the running room, so the instance is made during the create call itself.
    EXPECT_GE(e->sequence.instance, 0);
    // 30 can only come from "run"; "walk" would give 60.
    EXPECT_EQ(RealOf(CallTilemap("layer_sequence_get_length", {id}).result), 30.0);
  }
  // The set-up put every element on the room's sequence list.
  EXPECT_EQ(room_->sequenceElementIds.size(), 5u);

  // Sequence_FromValue numbers the value it reads as argument 1.
  CValue outside;
  // Index 2 is one past the last entry of the fake table, the smallest index that is out of range.
  RValue_InitRef(&outside.v, ASSET_REF_BASE + ASSET_SEQUENCE, 2);
  EXPECT_EQ(CallTilemap("layer_sequence_create", {"tiles", 0, 0, outside}).error,
            "layer_sequence_create argument 1 invalid reference to (sequence) - requested 2 max is 2");
  EXPECT_EQ(CallTilemap("layer_sequence_create", {"tiles", 0, 0, "fly"}).error,
            "layer_sequence_create() - couldn't find specified sequence\n");
  EXPECT_EQ(CallTilemap("layer_sequence_create", {"nowhere", 0, 0, "walk"}).error,
            "layer_sequence_create() - could not find specified layer in current room");
  // Still one element from SetUp plus four from the loop: the three refused calls left nothing
  // behind in the room.
  EXPECT_EQ(room_->sequenceElementIds.size(), 5u);
}

TEST_F(SequenceBuiltinTest, CreatedInAnotherRoomHasNoInstance) {
  CRoom* other = new CRoom();
  Layer_Create(other, 0, "tiles");
  Room_SetSlot(1, other, "other");
  // From here on the layer built-ins work on room 1 instead of the running room, so "tiles" means
  // the layer made above.
  Layer_SetTargetRoomIndex(1);
  ASSERT_EQ(Layer_GetTargetRoom(), other);
  const size_t made = fake_.instances.size();
  const int32_t id = Create({"tiles", 0, 0, "walk"});
  ASSERT_GE(id, 0);
  // The element is created all the same; it only lacks an instance, and the count below shows that
  // the create hook was not called.
  EXPECT_EQ(Room_FindElement(other, id, nullptr)->sequence.instance, -1);
  EXPECT_EQ(fake_.instances.size(), made);
  // Playback state lives in the instance, so this getter falls back to its preset -1, while x is
  // stored in the element and can still be read.
  EXPECT_EQ(RealOf(CallTilemap("layer_sequence_is_paused", {id}).result), -1.0);
  EXPECT_EQ(RealOf(CallTilemap("layer_sequence_get_x", {id}).result), 0.0);
  // The target index is held outside the fixture, so it has to be reset here.
  Layer_SetTargetRoomIndex(-1);
}

TEST_F(SequenceBuiltinTest, DestroyRunsTheDestroyEventAndRemovesAnyKind) {
  // Read first, because Data() needs the element that the next call removes.
  const int32_t instance = Data().instance;
  CallTilemap("layer_sequence_destroy", {sequence_});
  // Comparing the whole log shows that the event ran once and that no pause or state write came
  // with it.
  EXPECT_EQ(fake_.log, std::vector<std::string>{"event " + std::to_string(instance) + " 1"});
  EXPECT_EQ(Room_FindElement(room_, sequence_, nullptr), nullptr);
  EXPECT_TRUE(room_->sequenceElementIds.empty());
  fake_.log.clear();
  // The built-in removes an element of another kind too, but sends no event for it.
  CallTilemap("layer_sequence_destroy", {sprite_});
  EXPECT_EQ(Room_FindElement(room_, sprite_, nullptr), nullptr);
  EXPECT_TRUE(fake_.log.empty());
  EXPECT_EQ(CallTilemap("layer_sequence_destroy", {12345}).error, "");
}

TEST_F(SequenceBuiltinTest, Exists) {
  // The row with "TILES" shows that layer names match regardless of case. An element of another
  // kind, an empty value and an unknown layer all give 0 without finding the sequence.
  const struct {
    CValue layer, element;
    double result;
  } cases[] = {
      {CValue("tiles"), CValue(sequence_), 1},   {CValue("TILES"), CValue(sequence_), 1},
      {CValue("tiles"), CValue(sprite_), 0},     {CValue("tiles"), CValue(), 0},
      {CValue("nowhere"), CValue(sequence_), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealOf(CallTilemap("layer_sequence_exists", {c.layer, c.element}).result), c.result);
  }
}

TEST_F(SequenceBuiltinTest, ObjectsAreTheLiveOnes) {
  const TilemapCall sequence = CallTilemap("layer_sequence_get_sequence", {sequence_});
  ASSERT_EQ(KindOf(sequence.result), VALUE_OBJECT);
  // Compares addresses: the script gets the sequence object itself, not a copy, so its changes
  // reach the live one.
  EXPECT_EQ(sequence.result.v.obj, &fake_.objects[0]);
  const TilemapCall instance = CallTilemap("layer_sequence_get_instance", {sequence_});
  ASSERT_EQ(KindOf(instance.result), VALUE_OBJECT);
  EXPECT_EQ(RealOf(CallTilemap("layer_sequence_get_instance", {sprite_}).result), -1.0);
  EXPECT_EQ(RealOf(CallTilemap("layer_sequence_get_sequence", {9999}).result), -1.0);
}

}  // namespace layer_sequence_builtins_test
