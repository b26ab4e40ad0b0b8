// Structures and the collector: a struct or array held by a structure lives
// as long as the structure holds it (through the structure's proxy), is
// freed once the structure lets it go, and a young value stored into an old
// structure survives a young collection (the write barrier saw the proxy).
#include <functional>
#include <string>

#include "engine/data/DsList.h"
#include "engine/data/DsProxy.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "tests/data/ds_gc_fixture.h"

namespace ds_gc_test {

namespace {

using dstest::Call;
using dstest::V;

// Adds nothing to the base fixture: ProvideBuiltins stays empty, so these tests run on the ds_
// group alone.
class DsGCTest : public dstest::DsGCWorldTest {};

// One way for a structure to hold a value and drop it. The test runs create, then store, then
// release on the same structure, so release must undo exactly what store put in.
struct HolderCase {
  const char* what;
  std::function<V()> create;
  std::function<void(const V&, const V&)> store;  // (structure, value)
  std::function<void(const V&)> release;
};

// The V made for the store is gone when that statement ends, so from then on the structure is what
// holds the struct. The weak reference tells the rest: its target stays s through two full
// collections and reads null after the release. The handle in holder outlives the release, which
// shows that the contents count and not the handle.
TEST_F(DsGCTest, HeldStructsSurviveCollectionsAndAreFreedWhenLetGo) {
  const HolderCase cases[] = {
      {"list entry, cleared", [] { return Call("ds_list_create"); },
       [](const V& s, const V& v) { Call("ds_list_add", {s, V(1), v}); },
       [](const V& s) { Call("ds_list_clear", {s}); }},
      {"list entry, deleted", [] { return Call("ds_list_create"); },
       [](const V& s, const V& v) { Call("ds_list_add", {s, v}); },
       [](const V& s) { Call("ds_list_delete", {s, V(0)}); }},
      {"list entry, list destroyed", [] { return Call("ds_list_create"); },
       [](const V& s, const V& v) { Call("ds_list_set", {s, V(3), v}); },
       [](const V& s) { Call("ds_list_destroy", {s}); }},
      {"map value, cleared", [] { return Call("ds_map_create"); },
       [](const V& s, const V& v) { Call("ds_map_add", {s, V("k"), v}); },
       [](const V& s) { Call("ds_map_clear", {s}); }},
      {"map value, replaced", [] { return Call("ds_map_create"); },
       [](const V& s, const V& v) { Call("ds_map_set", {s, V("k"), v}); },
       [](const V& s) { Call("ds_map_replace", {s, V("k"), V(0)}); }},
      {"map key, deleted", [] { return Call("ds_map_create"); },
       [](const V& s, const V& v) { Call("ds_map_add", {s, v, V(1)}); },
       [](const V& s) { Call("ds_map_delete", {s, Call("ds_map_find_first", {s})}); }},
      {"stack entry, popped", [] { return Call("ds_stack_create"); },
       [](const V& s, const V& v) { Call("ds_stack_push", {s, v}); },
       [](const V& s) { Call("ds_stack_pop", {s}); }},
      {"queue entry, dequeued", [] { return Call("ds_queue_create"); },
       [](const V& s, const V& v) { Call("ds_queue_enqueue", {s, v, V(2)}); },
       [](const V& s) { Call("ds_queue_dequeue", {s}); }},
      {"queue entry, cleared", [] { return Call("ds_queue_create"); },
       [](const V& s, const V& v) { Call("ds_queue_enqueue", {s, V(1), v}); },
       [](const V& s) { Call("ds_queue_clear", {s}); }},
      {"priority value, deleted", [] { return Call("ds_priority_create"); },
       [](const V& s, const V& v) { Call("ds_priority_add", {s, v, V(4)}); },
       [](const V& s) { Call("ds_priority_delete_max", {s}); }},
      {"priority priority, cleared", [] { return Call("ds_priority_create"); },
       [](const V& s, const V& v) { Call("ds_priority_add", {s, V("x"), v}); },
       [](const V& s) { Call("ds_priority_clear", {s}); }},
  };
  for (const HolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const V holder = c.create();
    ZqrObjectBase* s = NewStruct();
    CWeakRef* w = Watch(s);
    c.store(holder, V::Object(s));
    GC_Collect(4);
    // ASSERT leaves the whole test, so a struct lost here stops the later rows as well.
    ASSERT_EQ(w->Target(), s) << "held by the structure";
    GC_Collect(4);
    ASSERT_EQ(w->Target(), s);
    c.release(holder);
    GC_Collect(4);
    EXPECT_EQ(w->Target(), nullptr) << "let go";
  }
}

TEST_F(DsGCTest, ArraysHeldInAMapLiveWithTheEntry) {
  const V map = Call("ds_map_create");
  RValue raw;
  raw.flags = 0;
  raw.arr = Array_Create();
  raw.kind = VALUE_ARRAY;
  // Watch takes an object, so the array is followed through its holder object.
  ZqrObjectBase* holder = raw.arr->holder;
  CWeakRef* w = Watch(holder);
  {
    // The copy takes its own reference before raw gives up the first one. When the block ends the
    // copy is gone too, and the map entry is left as the array's owner.
    const V array(raw);
    RValue_Free(&raw);
    Call("ds_map_add", {map, V("a"), array});
  }
  GC_Collect(4);
  EXPECT_EQ(w->Target(), holder);
  Call("ds_map_delete", {map, V("a")});
  GC_Collect(4);
  EXPECT_EQ(w->Target(), nullptr);
}

TEST_F(DsGCTest, YoungValuesStoredIntoAnOldStructureSurviveAYoungCollection) {
  const V list = Call("ds_list_create");
  ZqrObjectBase* first = NewStruct();
  Call("ds_list_add", {list, V::Object(first)});
  // Age the proxy (and the first struct) with full collections.
  for (int i = 0; i < 6; ++i) GC_Collect(4);
  // Made after the ageing loop, so an old proxy is about to point at a young struct: the case a
  // young collection depends on the write barrier for.
  ZqrObjectBase* young = NewStruct();
  CWeakRef* w = Watch(young);
  Call("ds_list_set", {list, V(1), V::Object(young)});
  GC_Collect(0);
  EXPECT_EQ(w->Target(), young);
  // After the young collection a full one: the struct must also be reached the ordinary way, from
  // the proxy.
  GC_Collect(4);
  EXPECT_EQ(w->Target(), young);
}

TEST_F(DsGCTest, ClearDetachesTheProxyAndTheNextStoreMakesANewOne) {
  const V list = Call("ds_list_create");
  // Clearing empties the list without replacing it, so l can be read again after the clear. It
  // must not be used once the list is destroyed.
  CDS_List* l = DsList_Find(list.Index());
  EXPECT_EQ(l->m_proxy, nullptr);
  Call("ds_list_add", {list, V("numbers and strings need no proxy"), V(1)});
  EXPECT_EQ(l->m_proxy, nullptr);
  Call("ds_list_add", {list, V::Object(NewStruct())});
  DS_GCProxy* proxy = l->m_proxy;
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->m_dsType, DS_TYPE_LIST);
  EXPECT_TRUE(GlobalObjectContainer->Contains(proxy));
  // Watched before the clear, because afterwards the list no longer leads to the proxy. The raw
  // proxy pointer may be read only up to the collection below, which frees it.
  CWeakRef* watchProxy = Watch(proxy);
  Call("ds_list_clear", {list});
  EXPECT_EQ(l->m_proxy, nullptr);
  EXPECT_EQ(proxy->m_dsType, -1);
  EXPECT_FALSE(GlobalObjectContainer->Contains(proxy));
  GC_Collect(4);
  EXPECT_EQ(watchProxy->Target(), nullptr) << "a detached proxy is freed by the collector";

  ZqrObjectBase* s = NewStruct();
  CWeakRef* w = Watch(s);
  Call("ds_list_add", {list, V::Object(s)});
  EXPECT_NE(l->m_proxy, nullptr);
  GC_Collect(4);
  EXPECT_EQ(w->Target(), s);

  // A copy of a list with a proxy gets one too and keeps the struct alive.
  const V copy = Call("ds_list_create");
  Call("ds_list_copy", {copy, list});
  EXPECT_NE(DsList_Find(copy.Index())->m_proxy, nullptr);
  // With the source gone, the copy's own proxy is what keeps the struct alive.
  Call("ds_list_destroy", {list});
  GC_Collect(4);
  EXPECT_EQ(w->Target(), s);
  // Frees the copy as well, the last holder, so the next collection drops the struct.
  DS_FreeAll();
  GC_Collect(4);
  EXPECT_EQ(w->Target(), nullptr);
}

}  // namespace

}  // namespace ds_gc_test
