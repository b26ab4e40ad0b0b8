// What the six kinds share: handle issue and reuse, ds_exists, stale
// handles, the registration list, argument errors, the precision, DsMutex,
// the extension and engine helpers and the teardown.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsQueues.h"
#include "engine/platform/Lock.h"
#include "engine/script/BuiltinGroups.h"
#include "tests/data/ds_fixture.h"
#include "tests/support/error_text.h"

namespace ds_core_test {

namespace {

using dstest::Call;
using dstest::CallArgs;
using dstest::ErrorOf;
using dstest::V;

// One row lets the shared tests run the same steps on each kind. dsType is the number a script
// passes to ds_exists, while refType is the tag stored inside a reference; the two are separate
// numberings and must not be swapped.
struct KindCase {
  const char* create;
  const char* destroy;
  const char* size;
  int32_t dsType;
  uint32_t refType;
};

// Grids are created by their own module; the other five are here.
const KindCase kKinds[] = {
    {"ds_map_create", "ds_map_destroy", "ds_map_size", DS_TYPE_MAP, REFTYPE_DS_MAP},
    {"ds_list_create", "ds_list_destroy", "ds_list_size", DS_TYPE_LIST, REFTYPE_DS_LIST},
    {"ds_stack_create", "ds_stack_destroy", "ds_stack_size", DS_TYPE_STACK, REFTYPE_DS_STACK},
    {"ds_queue_create", "ds_queue_destroy", "ds_queue_size", DS_TYPE_QUEUE, REFTYPE_DS_QUEUE},
    {"ds_priority_create", "ds_priority_destroy", "ds_priority_size", DS_TYPE_PRIORITY, REFTYPE_DS_PRIORITY},
};

class DsCoreTest : public dstest::DsTest {};

TEST_F(DsCoreTest, HandlesReuseTheLowestFreeSlotOfEachKind) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.create);
    const V a = Call(k.create);
    EXPECT_EQ(a.kind(), VALUE_REF);
    EXPECT_EQ(RValue_RefType(a.raw()), k.refType);
    // Index 0 is expected because no structure of this kind is alive when the test begins. A
    // structure left over in slot 0 would shift all the indices below.
    EXPECT_EQ(a.Index(), 0);
    Call(k.destroy, {a});
    EXPECT_EQ(Call(k.create).Index(), 0) << "create, destroy, create gives the same index";
    EXPECT_EQ(Call(k.create).Index(), 1);
    EXPECT_EQ(Call(k.create).Index(), 2);
    // Slots 0, 1 and 2 are in use here. Freeing 0 and 1 by plain number leaves two holes, which
    // the next two creates fill in order; the third finds 2 still taken and gets 3.
    Call(k.destroy, {V(0)});
    Call(k.destroy, {V(1)});
    EXPECT_EQ(Call(k.create).Index(), 0) << "lowest free slot first, not the end";
    EXPECT_EQ(Call(k.create).Index(), 1);
    EXPECT_EQ(Call(k.create).Index(), 3);
  }
}

TEST_F(DsCoreTest, TablesGrowBySixteenAndKeepTheirCount) {
  // Tables live for the whole run: start from whatever earlier tests left.
  const int32_t capacity = DsListTable.capacity;
  // The loop makes one list more than there are slots. With a capacity of 16, the first 16 lists
  // fill the table and the 17th forces it to 32, with a count of 17.
  for (int32_t i = 0; i <= capacity; ++i) Call("ds_list_create");
  EXPECT_EQ(DsListTable.count, capacity + 1);
  EXPECT_EQ(DsListTable.capacity, capacity + 16) << "one growth of 16 slots when every slot was used";
  for (int32_t i = 0; i <= capacity; ++i) Call("ds_list_destroy", {V(i)});
  EXPECT_EQ(DsListTable.count, capacity + 1) << "destroy never lowers the count";
  int32_t maxIndex = 0, tableCount = 0;
  // The return value is the number of live lists, and maxIndex is the highest slot in use, or -1
  // when there is none. Only tableCount still remembers the destroyed lists.
  EXPECT_EQ(DsList_Stats(&maxIndex, &tableCount), 0);
  EXPECT_EQ(maxIndex, -1);
  EXPECT_EQ(tableCount, capacity + 1);
  Call("ds_list_create");
  Call("ds_list_create");
  // The two new lists went into slots 0 and 1, so two are alive and the highest index is 1,
  // however large the table has grown.
  EXPECT_EQ(DsList_Stats(&maxIndex, &tableCount), 2);
  EXPECT_EQ(maxIndex, 1);
}

TEST_F(DsCoreTest, ExistsForEveryKindMasksReferenceTypesAndNeverRaises) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.create);
    // Four creates fill slots 0 to 3, so index 3 is valid for this kind, both as a plain number
    // and inside a reference.
    for (int i = 0; i < 4; ++i) Call(k.create);
    // The reference is put together from type and index instead of being kept from a create, which
    // shows that these two parts are enough to name a structure.
    const V ref = V::Ref(k.refType, 3);
    EXPECT_EQ(Call("ds_exists", {ref, V(k.dsType)}).Real(), 1.0);
    EXPECT_EQ(Call("ds_exists", {V(3), V(k.dsType)}).Real(), 1.0) << "a plain number names the slot";
    EXPECT_EQ(Call("ds_exists", {V("3"), V(k.dsType)}).Real(), 1.0);
    EXPECT_EQ(Call("ds_exists", {V(3), V(k.dsType)}).kind(), VALUE_BOOL);
    for (const KindCase& other : kKinds) {
      if (other.dsType == k.dsType) continue;
      // Slot 3 of the other kind may exist too: the reference's own type decides.
      EXPECT_EQ(Call("ds_exists", {V::Ref(other.refType, 3), V(k.dsType)}).Real(), 0.0) << other.create;
    }
    Call(k.destroy, {ref});
    EXPECT_EQ(Call("ds_exists", {ref, V(k.dsType)}).Real(), 0.0) << "stale handle";
    EXPECT_EQ(Call("ds_exists", {V(-1), V(k.dsType)}).Real(), 0.0);
    // 1e12 does not fit a 32-bit index. It has to be answered with false rather than be cut down
    // to some number that could name a live slot.
    EXPECT_EQ(Call("ds_exists", {V(1e12), V(k.dsType)}).Real(), 0.0);
    EXPECT_EQ(Call("ds_exists", {V(), V(k.dsType)}).Real(), 0.0) << "undefined is no handle, and no error";
    EXPECT_EQ(Call("ds_exists", {V("x"), V(k.dsType)}).Real(), 0.0);
  }
  // Slot 0 is still alive for each kind in kKinds, as only slot 3 was destroyed, so false here
  // cannot be put down to those kinds having an empty slot.
  for (const int type : {0, 5, 7, -1}) EXPECT_EQ(Call("ds_exists", {V(0), V(type)}).Real(), 0.0) << type;
}

TEST_F(DsCoreTest, StaleAndWrongHandlesRaiseTheReferenceError) {
  // Tables keep their counts for the whole run, so "max" is the table count.
  auto invalid = [](const char* name, int n, const char* type, int index, const DsHandleTable& table) {
    return std::string(name) + " argument " + std::to_string(n) + " invalid reference to (" + type +
           ") - requested " + std::to_string(index) + " max is " + std::to_string(table.count);
  };
  const V list = Call("ds_list_create");
  const V map = Call("ds_map_create");
  Call("ds_list_destroy", {list});
  EXPECT_EQ(ErrorOf("ds_list_size", {list}), invalid("ds_list_size", 1, "ds_list", list.Index(), DsListTable));
  // The reference carries its own type, so a map given to a list function is reported by type,
  // with no index or maximum in the message.
  EXPECT_EQ(ErrorOf("ds_list_size", {map}), "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list");
  EXPECT_EQ(ErrorOf("ds_list_size", {V(-5)}), invalid("ds_list_size", 1, "ds_list", -5, DsListTable));
  // Valid indices run from 0 to count - 1, which makes the count itself the first one out of
  // range.
  const int beyond = DsMapTable.count;
  EXPECT_EQ(ErrorOf("ds_map_add", {V(beyond), V("k"), V(1)}), invalid("ds_map_add", 1, "ds_map", beyond, DsMapTable));
  // Both arguments are bad: the first is stale and the second has the wrong type. Only the first
  // is reported, so arguments are checked from left to right.
  EXPECT_EQ(ErrorOf("ds_list_copy", {list, map}), invalid("ds_list_copy", 1, "ds_list", list.Index(), DsListTable));
  // List and map destroy only check the range; the other kinds want a used slot.
  EXPECT_EQ(ErrorOf("ds_list_destroy", {list}), "");
  EXPECT_EQ(ErrorOf("ds_list_destroy", {V(DsListTable.count)}),
            invalid("ds_list_destroy", 1, "ds_list", DsListTable.count, DsListTable));
  Call("ds_map_destroy", {map});
  EXPECT_EQ(ErrorOf("ds_map_destroy", {map}), "");
  // Destroying a stack twice raises, whereas the second destroy of the list and of the map above
  // passed silently.
  const V stack = Call("ds_stack_create");
  Call("ds_stack_destroy", {stack});
  EXPECT_EQ(ErrorOf("ds_stack_destroy", {stack}), invalid("ds_stack_destroy", 1, "ds_stack", stack.Index(), DsStackTable));
  EXPECT_EQ(ErrorOf("ds_queue_head", {V(0)}), invalid("ds_queue_head", 1, "ds_queue", 0, DsQueueTable));
  // An undefined handle is a type error here, although ds_exists answers the same value with
  // false.
  EXPECT_EQ(ErrorOf("ds_priority_add", {V(), V(1), V(1)}),
            "ds_priority_add argument 1 incorrect type (undefined) expecting a ds_priority");
}

TEST_F(DsCoreTest, SuppressedHandleErrorsLeaveEverythingAlone) {
  // With this flag set, a bad handle raises nothing: the call returns, the result stays undefined
  // and ScriptErrorPending records the failure. The flag is global and is cleared by hand at the
  // end; the checks between are EXPECTs, so a failed one does not skip that step.
  ErrorsSuppressed = true;
  const dstest::Outcome out = CallArgs("ds_list_add", {V(3), V(1)});
  EXPECT_EQ(out.error, "");
  EXPECT_TRUE(ScriptErrorPending);
  EXPECT_TRUE(CallArgs("ds_map_find_value", {V(9), V("k")}).result.IsUndefined());
  CallArgs("ds_stack_pop", {V(-4)});
  ErrorsSuppressed = false;
}

// The registration list: names and argument counts in the fixed order.
struct Entry {
  const char* name;
  // A value of -1 marks a name without a fixed argument count. Such a name can still refuse a
  // call, as ds_stack_push does when it gets no arguments.
  int32_t argc;
};
// The position in this table is part of what is tested, because function ids are handed out in
// registration order. A name inserted in the middle would move the ids of all the names behind it.
const Entry kOrder[] = {
    {"ds_set_precision", 1}, {"ds_exists", 2},
    {"ds_stack_create", 0}, {"ds_stack_destroy", 1}, {"ds_stack_clear", 1}, {"ds_stack_copy", 2},
    {"ds_stack_size", 1}, {"ds_stack_empty", 1}, {"ds_stack_push", -1}, {"ds_stack_pop", 1}, {"ds_stack_top", 1},
    {"ds_stack_write", 1}, {"ds_stack_read", 2},
    {"ds_queue_create", 0}, {"ds_queue_destroy", 1}, {"ds_queue_clear", 1}, {"ds_queue_copy", 2},
    {"ds_queue_size", 1}, {"ds_queue_empty", 1}, {"ds_queue_enqueue", -1}, {"ds_queue_dequeue", 1},
    {"ds_queue_head", 1}, {"ds_queue_tail", 1}, {"ds_queue_write", 1}, {"ds_queue_read", 2},
    {"ds_priority_create", 0}, {"ds_priority_destroy", 1}, {"ds_priority_clear", 1}, {"ds_priority_copy", 2},
    {"ds_priority_size", 1}, {"ds_priority_empty", 1}, {"ds_priority_add", 3}, {"ds_priority_change_priority", 3},
    {"ds_priority_find_priority", 2}, {"ds_priority_delete_value", 2}, {"ds_priority_find_min", 1},
    {"ds_priority_find_max", 1}, {"ds_priority_delete_min", 1}, {"ds_priority_delete_max", 1},
    {"ds_priority_write", 1}, {"ds_priority_read", 2},
    {"ds_list_create", 0}, {"ds_list_destroy", 1}, {"ds_list_clear", 1}, {"ds_list_copy", 2}, {"ds_list_size", 1},
    {"ds_list_empty", 1}, {"ds_list_add", -1}, {"ds_list_insert", 3}, {"ds_list_replace", 3}, {"ds_list_delete", 2},
    {"ds_list_find_index", 2}, {"ds_list_find_value", 2}, {"ds_list_is_map", 2}, {"ds_list_is_list", 2},
    {"ds_list_mark_as_map", 2}, {"ds_list_mark_as_list", 2}, {"ds_list_sort", 2}, {"ds_list_shuffle", 1},
    {"ds_list_set", 3}, {"ds_list_set_post", 3}, {"ds_list_set_pre", 3}, {"ds_list_write", 1}, {"ds_list_read", 2},
    {"ds_map_create", 0}, {"ds_map_destroy", 1}, {"ds_map_clear", 1}, {"ds_map_copy", 2}, {"ds_map_size", 1},
    {"ds_map_empty", 1}, {"ds_map_add", 3}, {"ds_map_set", 3}, {"ds_map_set_post", 3}, {"ds_map_set_pre", 3},
    {"ds_map_add_list", 3}, {"ds_map_add_map", 3}, {"ds_map_replace", 3}, {"ds_map_replace_list", 3},
    {"ds_map_replace_map", 3}, {"ds_map_delete", 2}, {"ds_map_exists", 2}, {"ds_map_find_value", 2},
    {"ds_map_is_map", 2}, {"ds_map_is_list", 2}, {"ds_map_find_first", 1}, {"ds_map_find_last", 1},
    {"ds_map_find_next", 2}, {"ds_map_find_previous", 2}, {"ds_map_keys_to_array", -1},
    {"ds_map_values_to_array", -1}, {"ds_map_write", 1}, {"ds_map_read", 2}, {"ds_map_secure_save", 2},
    {"ds_map_secure_load", 1}, {"ds_map_secure_load_buffer", 1}, {"ds_map_secure_save_buffer", 2},
    {"ds_grid_create", 2}, {"ds_grid_destroy", 1}, {"ds_grid_copy", 2}, {"ds_grid_resize", 3}, {"ds_grid_width", 1},
    {"ds_grid_height", 1}, {"ds_grid_clear", 2}, {"ds_grid_set", 4}, {"ds_grid_set_pre", 4}, {"ds_grid_set_post", 4},
    {"ds_grid_add", 4}, {"ds_grid_multiply", 4}, {"ds_grid_set_region", 6}, {"ds_grid_add_region", 6},
    {"ds_grid_multiply_region", 6}, {"ds_grid_set_disk", 5}, {"ds_grid_add_disk", 5}, {"ds_grid_multiply_disk", 5},
    {"ds_grid_set_grid_region", 8}, {"ds_grid_add_grid_region", 8}, {"ds_grid_multiply_grid_region", 8},
    {"ds_grid_get", 3}, {"ds_grid_get_sum", 5}, {"ds_grid_get_max", 5}, {"ds_grid_get_min", 5},
    {"ds_grid_get_mean", 5}, {"ds_grid_get_disk_sum", 4}, {"ds_grid_get_disk_max", 4}, {"ds_grid_get_disk_min", 4},
    {"ds_grid_get_disk_mean", 4}, {"ds_grid_value_exists", 6}, {"ds_grid_value_x", 6}, {"ds_grid_value_y", 6},
    {"ds_grid_value_disk_exists", 5}, {"ds_grid_value_disk_x", 5}, {"ds_grid_value_disk_y", 5},
    {"ds_grid_shuffle", 1}, {"ds_grid_sort", 3}, {"ds_grid_write", 1}, {"ds_grid_read", 2},
    {"ds_grid_to_mp_grid", -1},
};

TEST_F(DsCoreTest, RegistrationListIsInTheFixedOrderWithItsArgumentCounts) {
  constexpr size_t n = sizeof kOrder / sizeof kOrder[0];
  ASSERT_EQ(DsBuiltins_Count(), n);
  // The terms are the general functions, then stacks, queues, priority queues, lists, maps and
  // grids, 137 in all. A name added to one group has to be counted here as well as in the table.
  EXPECT_EQ(n, 2u + 11u + 12u + 16u + 23u + 32u + 41u);
  const int32_t first = BuiltinFunction_IndexOf(kOrder[0].name);
  ASSERT_GE(first, 0);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(kOrder[i].name);
    const BuiltinListEntry* entry = DsBuiltins_Entry(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, kOrder[i].name);
    EXPECT_EQ(entry->argCount, kOrder[i].argc);
    // Registered one after the other, so function ids follow the list.
    const char* name = nullptr;
    NativeFunction fn = nullptr;
    int32_t argc = 0;
    // The id is worked out as the first id plus the position, not looked up by name. A function
    // registered in between by someone else would therefore show up as a wrong name.
    BuiltinFunction_GetEntry(first + static_cast<int32_t>(i), &name, &fn, &argc);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, kOrder[i].name);
    EXPECT_EQ(argc, kOrder[i].argc);
  }
  // The index one past the last entry gives null, so a caller can walk the list until it ends.
  EXPECT_EQ(DsBuiltins_Entry(n), nullptr);
  EXPECT_EQ(BuiltinGroup_Installed(BUILTIN_GROUP_DS), &DS_RegisterBuiltins);
}

TEST_F(DsCoreTest, ProvidedBodiesReplaceTheEntryAndKeepTheId) {
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("ds_map_secure_load")));
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("ds_map_add")));

  // The counter is static so that the lambda below can use it without a capture; only a lambda
  // without captures converts to the plain function pointer that a built-in needs.
  static int calls = 0;
  auto body = [](RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
    ++calls;
    RValue_SetReal(result, 42);
  };
  const int32_t id = BuiltinFunction_IndexOf("ds_map_secure_load");
  // The current body is saved before the first replacement, since the registration is shared by
  // the whole process and has to be restored at the end.
  const NativeFunction original = BuiltinFunction_Entry(id)->function;
  // Providing the placeholder makes the name unavailable again: it stays registered, but calling
  // it raises an error with its name in the text.
  EXPECT_TRUE(DsBuiltins_Provide("ds_map_secure_load", &Builtin_Placeholder));
  EXPECT_EQ(ErrorOf("ds_map_secure_load", {V("x")}), "ds_map_secure_load is not available in this build");
  EXPECT_TRUE(DsBuiltins_Provide("ds_map_secure_load", body));
  EXPECT_EQ(BuiltinFunction_IndexOf("ds_map_secure_load"), id) << "the id stays";
  // The count is compared with its value just before the call, so the test still holds when it is
  // repeated in one process and calls no longer starts at 0.
  const int before = calls;
  EXPECT_EQ(Call("ds_map_secure_load", {V("x")}).Real(), 42);
  EXPECT_EQ(calls, before + 1);
  // Only names already in the list can be given a body; an unknown one is refused with false.
  EXPECT_FALSE(DsBuiltins_Provide("ds_grid_nonsense", body));
  // Put the real body back for the other tests.
  EXPECT_TRUE(DsBuiltins_Provide("ds_map_secure_load", original));
}

struct ArgCountCase {
  const char* name;
  // This is the number of arguments the test passes, which is wrong on purpose, and not the number
  // the function expects.
  int32_t argc;
};

TEST_F(DsCoreTest, WrongArgumentCountsRaiseTheBuiltinsMessage) {
  // Index 0 becomes a real list and a real map, so the zeros passed below are valid handles for
  // those two kinds. No queue or priority queue is made, so for ds_queue_copy and ds_priority_add
  // the count must be judged before the handle.
  Call("ds_list_create");
  Call("ds_map_create");
  const ArgCountCase cases[] = {
      {"ds_set_precision", 0}, {"ds_exists", 1},          {"ds_list_create", 1},     {"ds_list_add", 0},
      {"ds_list_insert", 2},   {"ds_list_set", 4},        {"ds_map_create", 2},      {"ds_map_add", 2},
      {"ds_map_find_next", 1}, {"ds_map_keys_to_array", 3}, {"ds_map_values_to_array", 0}, {"ds_stack_push", 0},
      {"ds_queue_enqueue", 0}, {"ds_priority_add", 2},    {"ds_priority_delete_max", 0}, {"ds_queue_copy", 1},
  };
  for (const ArgCountCase& c : cases) {
    std::vector<V> args(static_cast<size_t>(c.argc), V(0));
    EXPECT_EQ(ErrorOf(c.name, args), std::string(c.name) + "() - wrong number of arguments");
  }
  // The optional forms.
  EXPECT_EQ(ErrorOf("ds_map_create", {V(16)}), "");
  // The list has to stay empty, which the size check below confirms: naming only the handle is a
  // valid call that adds no value.
  EXPECT_EQ(ErrorOf("ds_list_add", {V(0)}), "") << "only the handle: nothing added";
  EXPECT_EQ(Call("ds_list_size", {V(0)}).Real(), 0);
}

TEST_F(DsCoreTest, PrecisionIsTheAbsoluteValueAndAppliesToEveryStructure) {
  // The sign is dropped, giving 0.5. Values closer together than that count as equal, and 1.0 and
  // 1.4 are 0.4 apart.
  Call("ds_set_precision", {V(-0.5)});
  EXPECT_EQ(DsPrecision, 0.5);
  const V list = Call("ds_list_create");
  Call("ds_list_add", {list, V(1.0)});
  EXPECT_EQ(Call("ds_list_find_index", {list, V(1.4)}).Real(), 0) << "1.0 and 1.4 compare equal";
  const V pq = Call("ds_priority_create");
  // The first pair has the larger priority on purpose. Within the precision 1.4 and 1.0 are a tie,
  // so find_min returns "a"; an exact comparison would have returned "b".
  Call("ds_priority_add", {pq, V("a"), V(1.4)});
  Call("ds_priority_add", {pq, V("b"), V(1.0)});
  EXPECT_EQ(Call("ds_priority_find_min", {pq}).Text(), "a") << "a tie: the earlier pair wins";
  Call("ds_set_precision", {V(0)});
  // With a precision of 0 even a difference of 1e-12 matters, so the search finds nothing and
  // returns -1.
  EXPECT_EQ(Call("ds_list_find_index", {list, V(1.0 + 1e-12)}).Real(), -1);
}

TEST_F(DsCoreTest, DsMutexIsReentrantAndExcludesOtherThreads) {
  // The attempt must come from another thread, because the holder itself could simply re-enter.
  // TryEnter does not wait, so a held lock gives false instead of a hang, and a successful entry
  // is left again by the same thread.
  auto otherThreadGetsIn = [] {
    std::atomic<bool> got{false};
    std::thread t([&] {
      if (DS_Mutex().TryEnter()) {
        got = true;
        DS_Mutex().Leave();
      }
    });
    t.join();
    return got.load();
  };
  DS_Lock();
  // The lock is now held twice. The map calls below enter and leave it in balance, so the first
  // unlock brings the depth to 1 and only the second lets others in.
  DS_Lock();
  EXPECT_FALSE(otherThreadGetsIn());
  // A map built-in inside the lock re-enters it.
  const V map = Call("ds_map_create");
  EXPECT_EQ(Call("ds_map_add", {map, V("k"), V(1)}).Real(), 1);
  DS_Unlock();
  EXPECT_FALSE(otherThreadGetsIn()) << "still held once";
  DS_Unlock();
  EXPECT_TRUE(otherThreadGetsIn());
}

TEST_F(DsCoreTest, DsMutexExcludesWhetherEnteredOnTheFastPathOrNot) {
  // The first thread to take the lock enters without an atomic exchange;
  // the others must still never overlap with it or with each other. A
  // plain counter loses increments when two holders overlap.
  DS_Lock();
  DS_Unlock();
  constexpr int kWorkers = 3;
  constexpr int kWorkerRounds = 1500;
  constexpr int kMainRounds = 30000;
  // The counter is deliberately not atomic: the lock is its only protection, so a failure of the
  // lock can show up as a lost step.
  int64_t counter = 0;
  std::atomic<int> overlaps{0};
  std::atomic<int> inside{0};
  auto bump = [&] {
    DsLockGuard lock;
    DsLockGuard again;  // re-entry on either path
    // fetch_add returns the value before the addition. Anything but 0 means that another thread is
    // between this line and the fetch_sub below while this one believes it holds the lock.
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    const int64_t seen = counter;
    // Widens the window in which an overlapping holder would lose this step.
    for (int k = 0; k < 100; ++k) asm volatile("" ::: "memory");
    // The stored value comes from the copy read before the delay, so increments made meanwhile by
    // an overlapping holder would be overwritten and missing from the total.
    counter = seen + 1;
    inside.fetch_sub(1);
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < kWorkers; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < kWorkerRounds; ++i) bump();
    });
  }
  // The main thread works at the same time as the workers and does far more rounds, so its own way
  // into the lock is contended as well as used alone.
  for (int i = 0; i < kMainRounds; ++i) bump();
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(overlaps.load(), 0);
  // Three workers with 1500 rounds each and 30000 rounds here must add up to exactly 34500.
  EXPECT_EQ(counter, int64_t(kWorkers) * kWorkerRounds + kMainRounds);
}

TEST_F(DsCoreTest, WorkerThreadsBuildResultMapsWhileTheMainThreadCreates) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 50;
  // The outer vector gets its full size before any thread starts, and each worker appends only to
  // its own inner vector, so the bookkeeping needs no lock.
  std::vector<std::vector<int32_t>> made(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t, &made] {
      for (int i = 0; i < kPerThread; ++i) {
        // The leading number is the count of values, each given as key, real and text. A text that
        // is not null is stored; otherwise the real is, so "thread" becomes a number and "text" a
        // string.
        made[t].push_back(DsMap_CreateWithValues(2, "thread", double(t), nullptr, "text", 0.0, "done"));
        DsMap_AddReal(made[t].back(), "i", i);
      }
    });
  }
  // Counts never fall, so an earlier test in this process may have left a higher one.
  const int32_t listsBefore = DsListTable.count;
  for (int i = 0; i < kPerThread; ++i) Call("ds_list_create");
  for (std::thread& w : workers) w.join();
  // Sized after the joins, when the map count is final. It has one flag per slot, so an index
  // handed out twice is caught on its second appearance.
  std::vector<bool> seen(static_cast<size_t>(DsMapTable.count), false);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      const int32_t index = made[t][i];
      ASSERT_GE(index, 0);
      ASSERT_FALSE(seen[index]) << "two maps in one slot";
      seen[index] = true;
      EXPECT_EQ(Call("ds_map_find_value", {V(index), V("thread")}).Real(), t);
      EXPECT_EQ(Call("ds_map_find_value", {V(index), V("text")}).Text(), "done");
      EXPECT_EQ(Call("ds_map_find_value", {V(index), V("i")}).Real(), i);
    }
  }
  // New lists take the lowest free slots, so 50 of them need slots 0 to 49. A count of 80 left by
  // an earlier test would stay 80, and a smaller one would rise to 50.
  EXPECT_EQ(DsListTable.count, std::max(listsBefore, int32_t(kPerThread)));
}

TEST_F(DsCoreTest, EngineAndExtensionHelpers) {
  // Three values are passed but only two keys, so the later "a" with 5.0 is ignored and the size
  // is 2.
  const int32_t map = DsMap_CreateWithValues(3, "a", 1.0, nullptr, "b", 0.0, "text", "a", 5.0, nullptr);
  EXPECT_EQ(map, 0);
  EXPECT_EQ(Call("ds_map_size", {V(map)}).Real(), 2);
  EXPECT_EQ(Call("ds_map_find_value", {V(map), V("a")}).Real(), 1) << "the first triple of a key wins";
  EXPECT_EQ(Call("ds_map_find_value", {V(map), V("b")}).Text(), "text");

  DsMap_AddString(map, "c", "x");
  DsMap_AddReal(map, "c", 9);  // present: nothing
  // This number needs more than 32 bits, and the entry must keep its integer kind instead of
  // turning into a real.
  DsMap_AddInt64(map, "n", 1LL << 40);
  EXPECT_EQ(Call("ds_map_find_value", {V(map), V("c")}).Text(), "x");
  EXPECT_EQ(Call("ds_map_find_value", {V(map), V("n")}).kind(), VALUE_INT64);
  EXPECT_TRUE(DsMap_AddBool(map, "flag", true));
  EXPECT_EQ(Call("ds_map_find_value", {V(map), V("flag")}).kind(), VALUE_BOOL);
  // The checked form reports failure as false, both for an index without a map and for a null key,
  // while DsMap_AddReal gives no answer.
  EXPECT_FALSE(DsMap_AddRealChecked(7, "k", 1));
  EXPECT_FALSE(DsMap_AddRealChecked(map, nullptr, 1));
  DsMap_AddReal(7, "k", 1);  // a map that does not exist: nothing, no crash
  // The five keys are a, b, c, n and flag. The repeated c and the refused additions left nothing
  // behind.
  EXPECT_EQ(DsMap_Get(map)->Size(), 5);
  EXPECT_EQ(DsMap_Get(500), nullptr);

  const int32_t list = DsList_CreateIndex();
  const int32_t child = DsMap_CreateWithValues(0);
  // Adding by this helper also marks the entry as a map, which makes the list responsible for it:
  // clearing the list destroys the map too.
  DsList_AddMapIndex(list, child);
  EXPECT_EQ(Call("ds_list_is_map", {V(list), V(0)}).Real(), 1);
  DsList_AddInt64(list, 7);
  EXPECT_EQ(Call("ds_list_find_value", {V(list), V(1)}).kind(), VALUE_INT64);
  DsMap_AddListIndex(map, "list", list);
  EXPECT_EQ(Call("ds_map_is_list", {V(map), V("list")}).Real(), 1);
  DsList_ClearIndex(list);
  EXPECT_EQ(Call("ds_exists", {V(child), V(DS_TYPE_MAP)}).Real(), 0) << "the marked child went with the clear";
  // The same holds one level up: clearing the outer map destroys the list it was given, while the
  // map itself stays alive with size 0.
  DsMap_ClearIndex(map);
  EXPECT_EQ(Call("ds_exists", {V(list), V(DS_TYPE_LIST)}).Real(), 0);
  EXPECT_EQ(Call("ds_map_size", {V(map)}).Real(), 0);

  // The list helpers throw for an index without a list. This differs from maps, where DsMap_Get
  // returns null and DsMap_AddReal does nothing.
  EXPECT_THROW(DsList_AddInt64(40, 1), ZqrQXLException);
  EXPECT_THROW(DsList_Get(40), ZqrQXLException);
  EXPECT_EQ(MessageOf([] { DsList_Get(-1); }), "Data structure with index does not exist.");
}

TEST_F(DsCoreTest, FreeAllEmptiesEveryKindAndResetsAsyncLoad) {
  static int resets = 0;
  // The hook belongs to the data area's registration: put it back, whatever happens here.
  struct RestoreHook {
    void (*saved)() = DsCore_Hooks.resetAsyncLoad;
    ~RestoreHook() { DsCore_Hooks.resetAsyncLoad = saved; }
  } restore;
  DsCore_Hooks.resetAsyncLoad = [] { ++resets; };
  for (const KindCase& k : kKinds) {
    Call(k.create);
    Call(k.create);
  }
  std::vector<int32_t> counts;
  // The counts are copied before the teardown, in the order of kKinds, so that the loop below can
  // compare them by the same index.
  for (const KindCase& k : kKinds) counts.push_back(DsTable_OfType(k.dsType)->count);
  const int before = resets;
  DS_FreeAll();
  EXPECT_EQ(resets, before + 1);
  for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
    const KindCase& k = kKinds[i];
    DsHandleTable* table = DsTable_OfType(k.dsType);
    EXPECT_EQ(table->count, counts[i]) << "counts are kept: " << k.create;
    // Both structures are gone although the table still counts their slots, so a null slot below
    // the count is normal and code that walks a table has to expect it.
    EXPECT_EQ(DsTable_At(table, 0), nullptr);
    EXPECT_EQ(DsTable_At(table, 1), nullptr);
    EXPECT_EQ(Call(k.create).Index(), 0) << "slots are reused after the teardown";
  }
}

}  // namespace

}  // namespace ds_core_test
