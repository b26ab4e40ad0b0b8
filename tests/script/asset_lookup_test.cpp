// Asset lookup over fake asset tables: the kind order of a name lookup,
// asset references and their kinds, the id lists per kind, string lists,
// animation curves and sequences from values, sprite-change marking, the
// path table and the Resource group's registration list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/builtins/ResourceGroup.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "tests/script/script_fixture.h"
#include "tests/support/builtin_call.h"

namespace asset_lookup_test {

namespace {

// One fake table per kind: index -> name (absent: no asset).
std::map<int32_t, std::map<int32_t, std::string>> g_tables;
// The position is the particle system's index; a null entry is an index without one, so
// "ps_sparks" keeps index 2.
std::vector<const char*> g_particles;
std::vector<void*> g_curves;
std::vector<void*> g_sequences;
// The two lists the forEachRoomInstance hook walks; they only borrow the instances, which owned_
// holds.
std::vector<CInstance*> g_active;
std::vector<CInstance*> g_deactivated;
int g_collisionUpdates = 0;

// The hooks are plain function pointers, so the lambdas can't capture the kind. As a template
// parameter it is built into each instantiation, which then reads its own table.
template <int32_t K>
AssetKindHooks FakeKind() {
  AssetKindHooks h{};
  h.find = [](const char* name) -> int32_t {
    // std::map iterates in ascending order, so when a kind holds a name twice the lowest index
    // wins.
    for (auto& [index, n] : g_tables[K])
      if (n == name) return index;
    return -1;
  };
  h.exists = [](int32_t index) { return g_tables[K].count(index) != 0; };
  // at() throws for an absent index, so exists has to be asked first. The returned text lives only
  // as long as its table entry.
  h.name = [](int32_t index) { return g_tables[K].at(index).c_str(); };
  h.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    for (auto& [index, n] : g_tables[K]) AssetIdList_Append(list, count, capacity, index);
  };
  return h;
}

template <int32_t... Ks>
void InstallKinds(std::integer_sequence<int32_t, Ks...>) {
  ((Asset_Hooks.kinds[Ks] = FakeKind<Ks>()), ...);
}

class AssetLookupTest : public ScriptWorldTest {
 protected:
  // The real hooks are saved before the fakes overwrite them, since TearDown puts back exactly
  // what saved_ and savedInstances_ hold.
  void SetUp() override {
    ScriptWorldTest::SetUp();
    saved_ = Asset_Hooks;
    savedInstances_ = Instance_Hooks;
    g_tables.clear();
    // Kind 11, particle systems, is left out because it answers through its own count and name
    // hooks below; kind 12 gets no table at all.
    InstallKinds(std::integer_sequence<int32_t, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13>{});
    g_particles = {"ps_smoke", nullptr, "ps_sparks"};
    Asset_Hooks.particleSystemCount = [] { return static_cast<int32_t>(g_particles.size()); };
    Asset_Hooks.particleSystemName = [](int32_t i) { return g_particles[static_cast<size_t>(i)]; };
    // Built-in ids are registration positions, so the table is emptied first. ResourceGroupList
    // relies on this when it expects asset_get_index at 149.
    BuiltinFunction_Free();
    Resource_RegisterBuiltins();
  }
  // Hooks go back before the instances are deleted, so destructors run with the saved hooks and
  // not with a test's lambdas. The pointer lists are emptied too, so that no later test walks
  // deleted instances.
  void TearDown() override {
    BuiltinFunction_Free();
    Asset_Hooks = saved_;
    Instance_Hooks = savedInstances_;
    for (CInstance* i : owned_) delete i;
    g_active.clear();
    g_deactivated.clear();
    g_curves.clear();
    g_sequences.clear();
    ScriptWorldTest::TearDown();
  }

  static CValue Call(const char* name, std::initializer_list<CValue> args) { return CallBuiltin(name, args); }
  // The kind is asserted first because type and index mean something only in a reference. A failed
  // ASSERT leaves this helper alone; the calling test goes on.
  static void ExpectRef(const CValue& v, uint32_t type, int32_t index) {
    ASSERT_EQ(v.Kind(), uint32_t(VALUE_REF));
    EXPECT_EQ(RValue_RefType(&v.v), type);
    EXPECT_EQ(RValue_RefIndex(&v.v), index);
  }

  AssetHooks saved_{};
  InstanceHooks savedInstances_{};
  std::vector<CInstance*> owned_;
};

// Several names are given to two kinds on purpose, so the result shows which kind is asked first:
// "car" is object 2 and sprite 7, and must come back as object 2.
TEST_F(AssetLookupTest, NamesResolveInKindOrder) {
  g_tables[ASSET_OBJECT][2] = "car";
  g_tables[ASSET_SPRITE][7] = "car";
  g_tables[ASSET_SPRITE][8] = "spr_wheel";
  g_tables[ASSET_ROOM][1] = "rm_road";
  g_tables[ASSET_SCRIPT][100004] = "scr_drive";
  g_tables[ASSET_SCRIPT][100006] = "rm_road";
  g_tables[ASSET_BACKGROUND][3] = "bg_sky";
  g_tables[ASSET_PATH][3] = "bg_sky";

  // An asset reference's type is 0x1000000 plus the kind, so a script (kind 5) has type 0x1000005.
  ExpectRef(Call("asset_get_index", {"car"}), 0x1000000, 2);  // objects come first
  ExpectRef(Call("asset_get_index", {"spr_wheel"}), 0x1000001, 8);
  ExpectRef(Call("asset_get_index", {"scr_drive"}), 0x1000005, 100004);
  ExpectRef(Call("asset_get_index", {"rm_road"}), 0x1000005, 100006);  // scripts before rooms
  ExpectRef(Call("asset_get_index", {"bg_sky"}), 0x100000D, 3);       // backgrounds before paths
  ExpectRef(Call("asset_get_index", {"ps_sparks"}), 0x100000B, 2);
  // A miss is the plain number -1 and not a reference, so a script can compare it directly.
  const CValue unknown = Call("asset_get_index", {"nothing_here"});
  EXPECT_EQ(unknown.Kind(), uint32_t(VALUE_REAL));
  EXPECT_EQ(unknown.Real(), -1);

  // The type can be asked by name or by reference, and both ways must agree.
  EXPECT_EQ(Call("asset_get_type", {"scr_drive"}).Real(), 5);
  EXPECT_EQ(Call("asset_get_type", {Call("asset_get_index", {"scr_drive"})}).Real(), 5);
  EXPECT_EQ(Call("asset_get_type", {"bg_sky"}).Real(), 13);
  EXPECT_EQ(Call("asset_get_type", {"nothing_here"}).Real(), -1);
  // The low digits of these two types, 2 and 1, would pass for asset kinds. The -1 shows that the
  // high part is checked as well.
  EXPECT_EQ(Call("asset_get_type", {CValue::Ref(0x2000002, 4)}).Real(), -1);  // a data structure
  EXPECT_EQ(Call("asset_get_type", {CValue::Ref(0x4000001, 100001)}).Real(), -1);

  // 99 is a marker: a failed search must leave the caller's kind as it was.
  int32_t kind = 99;
  EXPECT_EQ(Asset_FindByName("nothing_here", &kind), -1);
  EXPECT_EQ(kind, 99);
  EXPECT_STREQ(Asset_GetName(7, ASSET_SPRITE), "car");
  // The fake name hook would throw for sprite 9, so the null result also shows that existence is
  // checked before the name is fetched.
  EXPECT_EQ(Asset_GetName(9, ASSET_SPRITE), nullptr);
  EXPECT_STREQ(Asset_GetName(2, ASSET_PARTICLE_SYSTEM), "ps_sparks");
  // Three other ways to have no name: a null particle slot, a kind without a table and a kind
  // number past the last one.
  EXPECT_EQ(Asset_GetName(1, ASSET_PARTICLE_SYSTEM), nullptr);
  EXPECT_EQ(Asset_GetName(0, ASSET_UNUSED), nullptr);
  EXPECT_EQ(Asset_GetName(0, 40), nullptr);
}

// Object 1 carries the prefix of an internal object and is left out of the list, so the second
// entry is object 4.
TEST_F(AssetLookupTest, IdsPerKind) {
  g_tables[ASSET_OBJECT][0] = "obj_car";
  g_tables[ASSET_OBJECT][1] = "__ZqrInternalObject__layer";
  g_tables[ASSET_OBJECT][4] = "obj_player";
  g_tables[ASSET_SCRIPT][100000] = "scr_a";
  g_tables[ASSET_SCRIPT][100001] = "";  // an empty slot is listed too
  const CValue objects = Call("asset_get_ids", {0});
  ASSERT_EQ(objects.Length(), 2);
  ExpectRef(CValue(objects.v.arr->items[0]), 0x1000000, 0);
  ExpectRef(CValue(objects.v.arr->items[1]), 0x1000000, 4);
  EXPECT_EQ(Call("asset_get_ids", {5}).Length(), 2);
  // The null slot at index 1 is skipped but the indices aren't renumbered: two entries, the second
  // referring to index 2.
  const CValue particles = Call("asset_get_ids", {11});
  ASSERT_EQ(particles.Length(), 2);
  ExpectRef(CValue(particles.v.arr->items[1]), 0x100000B, 2);
  // A kind without assets or out of range still gives an array, so a script can loop over it
  // without a check.
  for (int32_t kind : {12, -1, 14, 99}) {
    const CValue none = Call("asset_get_ids", {kind});
    EXPECT_EQ(none.Kind(), uint32_t(VALUE_ARRAY)) << kind;
    EXPECT_EQ(none.Length(), 0) << kind;
  }
}

// Elements that aren't strings are skipped: from 3, "road", "rain" the list keeps two texts,
// closed up to positions 0 and 1.
TEST_F(AssetLookupTest, StringLists) {
  CValue list;
  list.v.arr = Array_Create();
  list.v.kind = VALUE_ARRAY;
  CValue number(3.0), first("road"), second("rain");
  RValue_ArraySetElement(&list.v, &number.v, nullptr, 0);
  RValue_ArraySetElement(&list.v, &first.v, nullptr, 1);
  RValue_ArraySetElement(&list.v, &second.v, nullptr, 2);
  int32_t count = -1;
  const char** texts = Args_GetStringList(&list.v, 0, "tag_get_assets", &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(texts[0], "road");
  EXPECT_STREQ(texts[1], "rain");
  // The caller owns the returned pointer list and has to release it after the last use of its
  // texts.
  MemoryManager_Release(texts);

  CValue one("desert");
  texts = Args_GetStringList(&one.v, 0, "tag_get_assets", &count);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(texts[0], "desert");
  MemoryManager_Release(texts);

  // These failures are printed and not raised, so the console is captured. The caller sees them as
  // a null list with count 0. Messages number parameters from one, so index 1 is reported as
  // parameter 2.
  CConsoleCapture errors(PlatformConsole::Error);
  CValue args[2] = {CValue("x"), CValue(5.0)};
  EXPECT_EQ(Args_GetStringList(&args[0].v, 1, "asset_has_tags", &count), nullptr);
  EXPECT_EQ(count, 0);
  CValue empty;
  empty.v.arr = Array_Create();
  empty.v.kind = VALUE_ARRAY;
  EXPECT_EQ(Args_GetStringList(&empty.v, 0, "asset_add_tags", &count), nullptr);
  EXPECT_EQ(errors.Text(),
            "asset_has_tags: parameter 2 should be string or array of strings\n"
            "asset_add_tags: array parameter 1 invalid\n");
}

// Taking the value by const reference lets the tests pass temporaries, which live until the call
// has finished.
ZqrObjectBase* Curve(const CValue& v) { return AnimCurve_FromValue(&v.v); }
ZqrObjectBase* Sequence(const CValue& v) { return Sequence_FromValue(&v.v); }

TEST_F(AssetLookupTest, CurvesAndSequencesFromValues) {
  ZqrObjectBase* curve = RootedStruct("curve");
  // RootedStruct makes an ordinary struct; the lookup tells curves and sequences apart by m_kind,
  // so setting it is enough here.
  curve->m_kind = OBJECT_KIND_ANIMCURVE;
  ZqrObjectBase* sequence = RootedStruct("sequence");
  sequence->m_kind = OBJECT_KIND_SEQUENCE;
  g_curves = {nullptr, curve};
  g_sequences = {sequence};
  // A name takes two steps: the name table gives index 0, and the sequence table gives the object
  // at that index.
  g_tables[ASSET_SEQUENCE][0] = "seq_intro";
  Asset_Hooks.animCurveTable = [](int32_t* count) -> void* const* {
    *count = static_cast<int32_t>(g_curves.size());
    return g_curves.data();
  };
  Asset_Hooks.sequenceTable = [](int32_t* count) -> void* const* {
    *count = static_cast<int32_t>(g_sequences.size());
    return g_sequences.data();
  };
  EXPECT_EQ(Curve(CValue::Object(curve)), curve);
  // An object of the wrong kind or an unknown name gives null, while a reference to an empty slot
  // raises an error.
  EXPECT_EQ(Curve(CValue::Object(sequence)), nullptr);
  EXPECT_EQ(Curve(CValue::Ref(0x100000A, 1)), curve);
  EXPECT_EQ(Curve(CValue(1.0)), curve);
  const std::string empty = MessageOf([] { Curve(CValue::Ref(0x100000A, 0)); });
  EXPECT_NE(empty.find("invalid reference"), std::string::npos) << empty;
  EXPECT_EQ(Sequence(CValue::Object(sequence)), sequence);
  EXPECT_EQ(Sequence(CValue("seq_intro")), sequence);
  EXPECT_EQ(Sequence(CValue("seq_missing")), nullptr);
  EXPECT_EQ(Sequence(CValue::Ref(0x1000009, 0)), sequence);
}

TEST_F(AssetLookupTest, SpriteChangeMarksInstancesOfBothLists) {
  Instance_Hooks.updateCollisionLink = [](CInstance*) { ++g_collisionUpdates; };
  // The dirty bit is cleared by hand; otherwise the checks below couldn't tell a mark set now from
  // one left by construction.
  auto make = [&](int32_t sprite) {
    auto* i = new CInstance(0.0f, 0.0f, 100001 + static_cast<int32_t>(owned_.size()), 0, false);
    i->m_spriteIndex = sprite;
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    owned_.push_back(i);
    return i;
  };
  CInstance* a = make(4);
  CInstance* b = make(5);
  CInstance* c = make(4);
  g_active = {a, b};
  g_deactivated = {c};
  // A visitor that returns true ends the walk, so the marking has to return false to reach the
  // whole list.
  Asset_Hooks.forEachRoomInstance = [](bool deactivated, bool (*visit)(CInstance*, void*), void* user) {
    for (CInstance* i : deactivated ? g_deactivated : g_active)
      if (visit(i, user)) return;
  };
  // Reset after the instances exist, so that only updates caused by the marking are counted: one
  // for a and one for c.
  g_collisionUpdates = 0;
  Instance_MarkBBoxDirtyForSprite(4);
  EXPECT_TRUE(a->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_FALSE(b->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_TRUE(c->m_instanceFlags & INSTANCE_BBOX_DIRTY);
  EXPECT_EQ(g_collisionUpdates, 2);
}

TEST_F(AssetLookupTest, PathTable) {
  // The entries are just non-null addresses inside the array itself. No path object is behind
  // them, so this works only while the called functions don't look into the entries.
  CPathAsset* slots[4] = {reinterpret_cast<CPathAsset*>(slots), nullptr, reinterpret_cast<CPathAsset*>(slots + 2),
                          nullptr};
  Path_Table = slots;
  // Capacity counts slots and Path_Count the filled ones: four slots, two paths.
  Path_TableCapacity = 4;
  EXPECT_EQ(Path_Count(), 2);
  Path_ClearTable();
  EXPECT_EQ(Path_Table, nullptr);
  EXPECT_EQ(Path_Count(), 0);
}

TEST_F(AssetLookupTest, ResourceGroupList) {
  size_t count = 0;
  const BuiltinListEntry* list = ResourceGroup_List(&count);
  // These numbers pin the registration order: an entry added or moved in the middle would shift
  // the id of those after it.
  ASSERT_EQ(count, 192u);
  EXPECT_EQ(BuiltinFunction_Count(), 192);
  EXPECT_STREQ(list[0].name, "sprite_exists");
  EXPECT_STREQ(list[191].name, "asset_clear_tags");
  const int32_t index = BuiltinFunction_IndexOf("asset_get_index");
  EXPECT_EQ(index, 149);
  EXPECT_STREQ(BuiltinFunction_Entry(150)->name, "asset_get_type");
  EXPECT_STREQ(BuiltinFunction_Entry(151)->name, "asset_get_ids");
  for (const char* name : {"asset_get_index", "asset_get_type", "asset_get_ids", "script_execute", "script_exists"}) {
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf(name))) << name;
  }
  EXPECT_TRUE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("sprite_get_width")));
  // An argCount of -1 marks a function that takes a varying number of arguments.
  EXPECT_EQ(BuiltinFunction_Entry(BuiltinFunction_IndexOf("script_execute"))->argCount, -1);
  EXPECT_EQ(BuiltinFunction_Entry(BuiltinFunction_IndexOf("sprite_collision_mask"))->argCount, 9);
  // Seven entries have a body, five of them named in the loop above. The number has to change
  // whenever another entry gets one.
  EXPECT_EQ(BuiltinFunction_PlaceholderCount(), 192 - 7);
}

}  // namespace

}  // namespace asset_lookup_test
