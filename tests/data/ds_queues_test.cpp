// Queues, stacks and priority queues: order, the queue's compaction,
// priority ties and removal order, empty answers, copies and clears.
#include <string>
#include <vector>

#include "engine/data/DsQueues.h"
#include "tests/data/ds_fixture.h"

namespace ds_queues_test {

namespace {

using dstest::Call;
using dstest::V;

// Adds nothing of its own to DsTest. The tests drive the built-ins by name through Call and, where
// the answer depends on storage, look the structure up with a Find function and check its fields.
class DsQueuesTest : public dstest::DsTest {};

TEST_F(DsQueuesTest, QueueIsFirstInFirstOut) {
  const V q = Call("ds_queue_create");
  Call("ds_queue_enqueue", {q, V(1), V(2), V(3)});
  EXPECT_EQ(Call("ds_queue_head", {q}).Real(), 1);
  EXPECT_EQ(Call("ds_queue_tail", {q}).Real(), 3);
  EXPECT_EQ(Call("ds_queue_dequeue", {q}).Real(), 1);
  EXPECT_EQ(Call("ds_queue_dequeue", {q}).Real(), 2);
  EXPECT_EQ(Call("ds_queue_dequeue", {q}).Real(), 3);
  // Taking from an empty queue answers undefined, not 0 as the two priority delete functions do.
  EXPECT_TRUE(Call("ds_queue_dequeue", {q}).IsUndefined());
  EXPECT_EQ(Call("ds_queue_size", {q}).Real(), 0);
  EXPECT_EQ(Call("ds_queue_empty", {q}).Real(), 1);
  EXPECT_TRUE(Call("ds_queue_head", {q}).IsUndefined());
  EXPECT_TRUE(Call("ds_queue_tail", {q}).IsUndefined());
}

TEST_F(DsQueuesTest, QueueCompactsOnlyWhenHeadPassesSixteenAndHalfTheTail) {
  const V q = Call("ds_queue_create");
  for (int i = 1; i <= 40; ++i) Call("ds_queue_enqueue", {q, V(i)});
  CDS_Queue* queue = DsQueue_Find(q.Index());
  // An empty queue fills at tail 0, 16 and 32, so its capacity goes 16, 32, 48, and 40 entries end
  // up in 48.
  EXPECT_EQ(queue->m_capacity, 48) << "grows to tail + 16 each time it fills";
  struct Step {
    int dequeues;  // total so far
    int head;
    int tail;
  };
  // Both conditions have to hold. At 17 the head is past 16 but not past half of 40, and at 20 it
  // equals the half, so nothing moves. At 21 it passes 20, and the 19 live entries move to the
  // front: head 0, tail 19.
  const Step steps[] = {{16, 16, 40}, {17, 17, 40}, {20, 20, 40}, {21, 0, 19}, {25, 4, 19}};
  int done = 0;
  for (const Step& s : steps) {
    while (done < s.dequeues) {
      ++done;
      // The values were queued as 1 to 40, so the running total is also the value due next,
      // including after the move at 21.
      ASSERT_EQ(Call("ds_queue_dequeue", {q}).Real(), done);
    }
    EXPECT_EQ(queue->m_head, s.head) << "after " << s.dequeues;
    EXPECT_EQ(queue->m_tail, s.tail) << "after " << s.dequeues;
  }
  EXPECT_EQ(Call("ds_queue_size", {q}).Real(), 15);
  EXPECT_EQ(Call("ds_queue_dequeue", {q}).Real(), 26);
  // Kind 0 is a plain real, so no slot past the tail holds on to a string or an array.
  for (int i = queue->m_tail; i < queue->m_capacity; ++i) EXPECT_EQ(queue->m_entries[i].kind, 0u) << i;
}

TEST_F(DsQueuesTest, QueueClearKeepsTheArrayAndCopyTakesEveryAllocatedEntry) {
  const V q = Call("ds_queue_create");
  // Twenty entries take the second growth, to 32, and the dequeue below puts the head at 1, so the
  // copy has to carry a head other than 0.
  for (int i = 0; i < 20; ++i) Call("ds_queue_enqueue", {q, V(std::to_string(i).c_str())});
  Call("ds_queue_dequeue", {q});
  const V c = Call("ds_queue_create");
  // This entry must be gone after the copy, which replaces the target's contents.
  Call("ds_queue_enqueue", {c, V("old")});
  Call("ds_queue_copy", {c, q});
  CDS_Queue* copy = DsQueue_Find(c.Index());
  CDS_Queue* source = DsQueue_Find(q.Index());
  EXPECT_EQ(copy->m_head, source->m_head);
  EXPECT_EQ(copy->m_tail, source->m_tail);
  EXPECT_EQ(copy->m_capacity, source->m_capacity);
  EXPECT_EQ(Call("ds_queue_head", {c}).Text(), "1");
  EXPECT_EQ(Call("ds_queue_tail", {c}).Text(), "19");

  Call("ds_queue_clear", {q});
  // The pointer found before the clear is still good, because the clear works on the same queue
  // object.
  EXPECT_EQ(source->m_capacity, 0);
  EXPECT_NE(source->m_entries, nullptr) << "the array is kept";
  EXPECT_EQ(Call("ds_queue_size", {q}).Real(), 0);
  Call("ds_queue_enqueue", {q, V(5)});
  // With tail and capacity both 0 the queue counts as full, so the first enqueue grows it to 0 +
  // 16.
  EXPECT_EQ(source->m_capacity, 16);
  EXPECT_EQ(Call("ds_queue_dequeue", {q}).Real(), 5);
  Call("ds_queue_copy", {q, q});
  // The copy still has its 19 entries, 20 less the one dequeued, although q has since been
  // cleared, refilled, emptied and copied onto itself.
  EXPECT_EQ(Call("ds_queue_size", {c}).Real(), 19);
}

TEST_F(DsQueuesTest, StackIsLastInFirstOut) {
  const V s = Call("ds_stack_create");
  Call("ds_stack_push", {s, V(1), V(2), V(3)});
  EXPECT_EQ(Call("ds_stack_top", {s}).Real(), 3);
  EXPECT_EQ(Call("ds_stack_pop", {s}).Real(), 3);
  EXPECT_EQ(Call("ds_stack_size", {s}).Real(), 2);
  const V copy = Call("ds_stack_create");
  Call("ds_stack_copy", {copy, s});
  // The copy takes over the allocated size, not just the two entries in use.
  EXPECT_EQ(DsStack_Find(copy.Index())->m_capacity, DsStack_Find(s.Index())->m_capacity);
  EXPECT_EQ(Call("ds_stack_pop", {s}).Real(), 2);
  EXPECT_EQ(Call("ds_stack_pop", {s}).Real(), 1);
  EXPECT_TRUE(Call("ds_stack_pop", {s}).IsUndefined());
  EXPECT_TRUE(Call("ds_stack_top", {s}).IsUndefined());
  EXPECT_EQ(Call("ds_stack_empty", {s}).Real(), 1);
  EXPECT_EQ(Call("ds_stack_pop", {copy}).Real(), 2) << "the copy is independent";
  Call("ds_stack_push", {copy, V("x")});
  // A queue keeps its array on a clear, but a stack ends with a null one, so the pushes below have
  // to allocate again.
  Call("ds_stack_clear", {copy});
  EXPECT_EQ(DsStack_Find(copy.Index())->m_entries, nullptr) << "clear frees the array";
  EXPECT_EQ(Call("ds_stack_size", {copy}).Real(), 0);
  for (int i = 0; i < 40; ++i) Call("ds_stack_push", {copy, V(i)});
  EXPECT_EQ(DsStack_Find(copy.Index())->m_capacity, 48);
}

TEST_F(DsQueuesTest, PriorityTiesGoToTheLowestStorageIndex) {
  const V pq = Call("ds_priority_create");
  Call("ds_priority_add", {pq, V("a"), V(5)});
  Call("ds_priority_add", {pq, V("b"), V(5)});
  Call("ds_priority_add", {pq, V("c"), V(1)});
  // A later pair has to be greater to win, so a at index 0 beats b at index 1 with the same
  // priority of 5.
  EXPECT_EQ(Call("ds_priority_find_max", {pq}).Text(), "a");
  EXPECT_EQ(Call("ds_priority_delete_max", {pq}).Text(), "a");
  // c moved into index 0, b stays at 1.
  CDS_Priority* p = DsPriority_Find(pq.Index());
  EXPECT_EQ(std::string(p->m_values[0].str->text), "c");
  EXPECT_EQ(Call("ds_priority_find_max", {pq}).Text(), "b");
  EXPECT_EQ(Call("ds_priority_find_min", {pq}).Text(), "c");
  EXPECT_EQ(Call("ds_priority_delete_min", {pq}).Text(), "c");
  EXPECT_EQ(Call("ds_priority_size", {pq}).Real(), 1);

  // Within the precision, equal priorities: the earlier pair wins both ways.
  const V tie = Call("ds_priority_create");
  Call("ds_set_precision", {V(0.5)});
  Call("ds_priority_add", {tie, V("first"), V(1.4)});
  Call("ds_priority_add", {tie, V("second"), V(1.0)});
  EXPECT_EQ(Call("ds_priority_find_max", {tie}).Text(), "first");
  // The priorities differ by 0.4, which is within 0.5. An exact comparison would answer second
  // here, so this check is the one that shows the precision at work.
  EXPECT_EQ(Call("ds_priority_find_min", {tie}).Text(), "first");
}

TEST_F(DsQueuesTest, PriorityEmptyAnswersAndValueOperations) {
  const V pq = Call("ds_priority_create");
  // Deleting from an empty priority queue answers a real 0, while finding answers undefined. A
  // caller can't tell that 0 from a stored 0.
  EXPECT_EQ(Call("ds_priority_delete_max", {pq}).kind(), VALUE_REAL);
  EXPECT_EQ(Call("ds_priority_delete_max", {pq}).Real(), 0);
  EXPECT_EQ(Call("ds_priority_delete_min", {pq}).Real(), 0);
  EXPECT_TRUE(Call("ds_priority_find_max", {pq}).IsUndefined());
  EXPECT_TRUE(Call("ds_priority_find_min", {pq}).IsUndefined());

  Call("ds_priority_add", {pq, V("x"), V(3)});
  Call("ds_priority_add", {pq, V("y"), V(2)});
  Call("ds_priority_add", {pq, V("z"), V(9)});
  Call("ds_priority_change_priority", {pq, V("absent"), V(100)});
  EXPECT_EQ(Call("ds_priority_find_max", {pq}).Text(), "z") << "changing an absent value changes nothing";
  Call("ds_priority_change_priority", {pq, V("y"), V(100)});
  EXPECT_EQ(Call("ds_priority_find_max", {pq}).Text(), "y");
  EXPECT_EQ(Call("ds_priority_find_priority", {pq, V("y")}).Real(), 100);
  EXPECT_TRUE(Call("ds_priority_find_priority", {pq, V("absent")}).IsUndefined());
  Call("ds_priority_delete_value", {pq, V("x")});
  Call("ds_priority_delete_value", {pq, V("absent")});
  EXPECT_EQ(Call("ds_priority_size", {pq}).Real(), 2);
  CDS_Priority* p = DsPriority_Find(pq.Index());
  // x was at index 0, so z moved there from index 2 and y stayed at 1.
  EXPECT_EQ(std::string(p->m_values[0].str->text), "z") << "the last pair filled the gap";

  const V copy = Call("ds_priority_create");
  Call("ds_priority_copy", {copy, pq});
  EXPECT_EQ(DsPriority_Find(copy.Index())->m_valueCapacity, p->m_valueCapacity);
  EXPECT_EQ(Call("ds_priority_delete_max", {copy}).Text(), "y");
  EXPECT_EQ(Call("ds_priority_size", {pq}).Real(), 2);
  Call("ds_priority_clear", {pq});
  // The clear drops the arrays but keeps the object, so p can still be used.
  EXPECT_EQ(p->m_values, nullptr);
  EXPECT_EQ(p->m_valueCapacity, 0);
  EXPECT_EQ(Call("ds_priority_empty", {pq}).Real(), 1);
  for (int i = 0; i < 17; ++i) Call("ds_priority_add", {pq, V(i), V(-i)});
  // The seventeenth pair is one more than 16 slots hold. Values and priorities have separate
  // capacities that must grow in step.
  EXPECT_EQ(p->m_valueCapacity, 32);
  EXPECT_EQ(p->m_priorityCapacity, 32);
  // Priorities run from 0 down to -16, so the lowest belongs to the value added last.
  EXPECT_EQ(Call("ds_priority_delete_min", {pq}).Real(), 16);
}

}  // namespace

}  // namespace ds_queues_test
