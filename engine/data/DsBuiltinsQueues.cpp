// The ds_stack_, ds_queue_ and ds_priority_ built-ins.
// Invariant: none of them takes DsMutex (these kinds live on the main
// thread only), and each create hands out the lowest free slot of its kind.
#include <cstdint>

#include "engine/data/DsBuiltinsInternal.h"
#include "engine/data/DsQueues.h"
#include "engine/script/BuiltinGroups.h"

namespace {

// Resolves argument n to a structure of one kind, or to null, which each caller tests before use.
// The cast from void* is unchecked, so T, refType and table must all name the same kind. The three
// wrappers below fix that pairing in one place, and the built-ins go through them instead of
// calling this directly.
template <class T>
T* Arg(const RValue* args, int32_t n, uint32_t refType, const DsHandleTable* table) {
  return static_cast<T*>(DsArgs_Structure(args, n, refType, table));
}

CDS_Stack* StackArg(const RValue* args, int32_t n) { return Arg<CDS_Stack>(args, n, REFTYPE_DS_STACK, &DsStackTable); }
CDS_Queue* QueueArg(const RValue* args, int32_t n) { return Arg<CDS_Queue>(args, n, REFTYPE_DS_QUEUE, &DsQueueTable); }
CDS_Priority* PriorityArg(const RValue* args, int32_t n) {
  return Arg<CDS_Priority>(args, n, REFTYPE_DS_PRIORITY, &DsPriorityTable);
}

// Shared body of the three create built-ins. The structure is fully built before a slot is sought,
// so the table never points at a half-made object. As in Arg, T has to match refType and table.
template <class T>
void Create(RValue* result, int32_t argc, uint32_t refType, DsHandleTable* table) {
  if (!DsArgs_Exactly(argc, 0)) return;
  T* structure = new T();
  const int32_t index = DsTable_Alloc(table, structure);
  // DsTable_Alloc gives -1 when the table has to grow and the memory is refused. Nothing else owns
  // the new structure at that point, so it is deleted here; the script still receives a reference,
  // holding index -1.
  if (index < 0) delete structure;
  DsResult_Ref(result, refType, index);
}

// Shared body of the three destroy built-ins. One lookup yields both things needed: the pointer
// says what to delete, the index says which slot to empty. An argument that resolves to no
// structure ends the call with the table untouched.
template <class T>
void Destroy(int32_t argc, RValue* args, uint32_t refType, DsHandleTable* table) {
  if (!DsArgs_Exactly(argc, 1)) return;
  int32_t index = -1;
  T* structure = static_cast<T*>(DsArgs_Structure(args, 0, refType, table, &index));
  if (structure == nullptr) return;
  // The slot is emptied first, so nothing that runs during the destructor can reach the structure
  // through its table. The index is then free for reuse: with slots 0 to 4 in use, destroying 3
  // makes the next create return 3.
  DsTable_Release(table, index);
  delete structure;
}

// Turns a possibly null entry pointer into a script result, with null standing for "no such
// entry". Callers choose between the entry's address and null first, so an empty container or an
// absent value never causes a read from an entry array.
void CopyOrUndefined(RValue* result, const RValue* v) {
  if (v != nullptr) {
    DsValue_CopyOut(result, v);
  } else {
    DsResult_Undefined(result);
  }
}

// ---- stacks -------------------------------------------------------------------

void F_DsStackCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  Create<CDS_Stack>(result, argc, REFTYPE_DS_STACK, &DsStackTable);
}

void F_DsStackDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Destroy<CDS_Stack>(argc, args, REFTYPE_DS_STACK, &DsStackTable);
}

void F_DsStackClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A wrong argument count ends the call before args is touched, which is why args[0] can be read
  // below without a bounds test. Each built-in here makes such a check first, directly or through
  // its shared helper.
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Stack* stack = StackArg(args, 0)) stack->Clear();
}

void F_DsStackCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_Stack* destination = StackArg(args, 0);
  CDS_Stack* source = StackArg(args, 1);
  // Both handles are resolved before anything is changed, so one bad argument leaves the
  // destination's contents as they were.
  if (destination != nullptr && source != nullptr) destination->CopyFrom(source);
}

void F_DsStackSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Stack* stack = StackArg(args, 0)) DsResult_Real(result, stack->Size());
}

void F_DsStackEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  // The answer is a real, 1.0 or 0.0. A handle that resolves to nothing does not count as empty:
  // the function then writes no result of its own.
  if (CDS_Stack* stack = StackArg(args, 0)) DsResult_Real(result, stack->Size() == 0 ? 1.0 : 0.0);
}

void F_DsStackPush(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Only the handle is required and INT32_MAX means no upper limit. With argc 4 the loop pushes
  // args[1], args[2] and args[3] in that order, leaving the last one on top; with argc 1 it pushes
  // nothing.
  if (!DsArgs_Between(argc, 1, INT32_MAX)) return;
  CDS_Stack* stack = StackArg(args, 0);
  if (stack == nullptr) return;
  for (int32_t i = 1; i < argc; ++i) stack->Push(&args[i]);
}

void F_DsStackPop(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  // Pop writes the result itself, so what an empty stack yields is decided there. F_DsStackTop
  // differs: it goes through CopyOrUndefined and gives undefined when Top returns null.
  if (CDS_Stack* stack = StackArg(args, 0)) stack->Pop(result);
}

void F_DsStackTop(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Stack* stack = StackArg(args, 0)) CopyOrUndefined(result, stack->Top());
}

// ---- queues --------------------------------------------------------------------

void F_DsQueueCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  Create<CDS_Queue>(result, argc, REFTYPE_DS_QUEUE, &DsQueueTable);
}

void F_DsQueueDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Destroy<CDS_Queue>(argc, args, REFTYPE_DS_QUEUE, &DsQueueTable);
}

void F_DsQueueClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Queue* queue = QueueArg(args, 0)) queue->Clear();
}

void F_DsQueueCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_Queue* destination = QueueArg(args, 0);
  CDS_Queue* source = QueueArg(args, 1);
  if (destination != nullptr && source != nullptr) destination->CopyFrom(source);
}

void F_DsQueueSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Queue* queue = QueueArg(args, 0)) DsResult_Real(result, queue->Size());
}

void F_DsQueueEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Queue* queue = QueueArg(args, 0)) DsResult_Real(result, queue->Size() == 0 ? 1.0 : 0.0);
}

void F_DsQueueEnqueue(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Between(argc, 1, INT32_MAX)) return;
  CDS_Queue* queue = QueueArg(args, 0);
  if (queue == nullptr) return;
  // Values go in from left to right, so the first one given in a call is also the first of them to
  // be dequeued.
  for (int32_t i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Queue* queue = QueueArg(args, 0)) queue->Dequeue(result);
}

void F_DsQueueHead(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  CDS_Queue* queue = QueueArg(args, 0);
  if (queue == nullptr) return;
  // Live entries run from m_head up to, but not including, m_tail. With m_head 2 and m_tail 5 this
  // reads entry 2. The size is tested first because in an empty queue m_head does not point at a
  // live entry.
  CopyOrUndefined(result, queue->Size() > 0 ? &queue->m_entries[queue->m_head] : nullptr);
}

void F_DsQueueTail(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  CDS_Queue* queue = QueueArg(args, 0);
  if (queue == nullptr) return;
  // m_tail is one past the newest entry, hence the -1: with m_head 2 and m_tail 5 the newest is
  // entry 4. The size test also keeps an m_tail of 0 from turning into index -1.
  CopyOrUndefined(result, queue->Size() > 0 ? &queue->m_entries[queue->m_tail - 1] : nullptr);
}

// ---- priority queues --------------------------------------------------------------

void F_DsPriorityCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  Create<CDS_Priority>(result, argc, REFTYPE_DS_PRIORITY, &DsPriorityTable);
}

void F_DsPriorityDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Destroy<CDS_Priority>(argc, args, REFTYPE_DS_PRIORITY, &DsPriorityTable);
}

void F_DsPriorityClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Priority* pq = PriorityArg(args, 0)) pq->Clear();
}

void F_DsPriorityCopy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_Priority* destination = PriorityArg(args, 0);
  CDS_Priority* source = PriorityArg(args, 1);
  if (destination != nullptr && source != nullptr) destination->CopyFrom(source);
}

void F_DsPrioritySize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Priority* pq = PriorityArg(args, 0)) DsResult_Real(result, pq->Size());
}

void F_DsPriorityEmpty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 1)) return;
  if (CDS_Priority* pq = PriorityArg(args, 0)) DsResult_Real(result, pq->Size() == 0 ? 1.0 : 0.0);
}

void F_DsPriorityAdd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  // args[1] is the value and args[2] its priority, the same order that F_DsPriorityChangePriority
  // expects.
  if (CDS_Priority* pq = PriorityArg(args, 0)) pq->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 3)) return;
  // FindValue returns a negative index for an absent value, and that index is passed on untested.
  // ChangePriority therefore has to accept a negative index; F_DsPriorityDeleteValue relies on
  // RemoveAt in the same way.
  if (CDS_Priority* pq = PriorityArg(args, 0)) pq->ChangePriority(pq->FindValue(&args[1]), &args[2]);
}

void F_DsPriorityFindPriority(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  CDS_Priority* pq = PriorityArg(args, 0);
  if (pq == nullptr) return;
  const int32_t i = pq->FindValue(&args[1]);
  // One index serves both arrays: the priority of m_values[i] is m_priorities[i]. An absent value
  // gives undefined, which a script can tell apart from a stored priority of 0.
  CopyOrUndefined(result, i >= 0 ? &pq->m_priorities[i] : nullptr);
}

void F_DsPriorityDeleteValue(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!DsArgs_Exactly(argc, 2)) return;
  if (CDS_Priority* pq = PriorityArg(args, 0)) pq->RemoveAt(pq->FindValue(&args[1]), nullptr);
}

// Shared by find_min and find_max. It only looks: the search gives an index, the value at that
// index is copied out and the queue keeps its entry. When nothing is found the result is
// undefined, unlike in DeleteBest.
void FindBest(RValue* result, int32_t argc, RValue* args, bool maximum) {
  if (!DsArgs_Exactly(argc, 1)) return;
  CDS_Priority* pq = PriorityArg(args, 0);
  if (pq == nullptr) return;
  const int32_t i = maximum ? pq->FindMax() : pq->FindMin();
  CopyOrUndefined(result, i >= 0 ? &pq->m_values[i] : nullptr);
}

// Shared by delete_min and delete_max. It runs the same search as FindBest, then removes the entry
// and returns its value, not its priority.
void DeleteBest(RValue* result, int32_t argc, RValue* args, bool maximum) {
  if (!DsArgs_Exactly(argc, 1)) return;
  CDS_Priority* pq = PriorityArg(args, 0);
  if (pq == nullptr) return;
  const int32_t i = maximum ? pq->FindMax() : pq->FindMin();
  // An empty queue answers 0.0 here, not undefined, so a script cannot tell it from a removed
  // value of 0 without checking the size first. Returning early also means RemoveAt below gets a
  // real index.
  if (i < 0) {
    DsResult_Real(result, 0.0);
    return;
  }
  pq->RemoveAt(i, result);
}

void F_DsPriorityFindMin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  FindBest(result, argc, args, false);
}
void F_DsPriorityFindMax(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  FindBest(result, argc, args, true);
}
void F_DsPriorityDeleteMin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  DeleteBest(result, argc, args, false);
}
void F_DsPriorityDeleteMax(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  DeleteBest(result, argc, args, true);
}

// Each row holds the script name, the function and the argument count, with -1 for a variable
// count. The counts repeat what the functions check through DsArgs_Exactly, so a changed signature
// has to be updated in both places.
BuiltinListEntry g_stackSection[] = {
    {"ds_stack_create", &F_DsStackCreate, 0},
    {"ds_stack_destroy", &F_DsStackDestroy, 1},
    {"ds_stack_clear", &F_DsStackClear, 1},
    {"ds_stack_copy", &F_DsStackCopy, 2},
    {"ds_stack_size", &F_DsStackSize, 1},
    {"ds_stack_empty", &F_DsStackEmpty, 1},
    {"ds_stack_push", &F_DsStackPush, -1},
    {"ds_stack_pop", &F_DsStackPop, 1},
    {"ds_stack_top", &F_DsStackTop, 1},
    {"ds_stack_write", nullptr, 1},
    {"ds_stack_read", nullptr, 2},
};

BuiltinListEntry g_queueSection[] = {
    {"ds_queue_create", &F_DsQueueCreate, 0},
    {"ds_queue_destroy", &F_DsQueueDestroy, 1},
    {"ds_queue_clear", &F_DsQueueClear, 1},
    {"ds_queue_copy", &F_DsQueueCopy, 2},
    {"ds_queue_size", &F_DsQueueSize, 1},
    {"ds_queue_empty", &F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", &F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", &F_DsQueueDequeue, 1},
    {"ds_queue_head", &F_DsQueueHead, 1},
    {"ds_queue_tail", &F_DsQueueTail, 1},
    {"ds_queue_write", nullptr, 1},
    {"ds_queue_read", nullptr, 2},
};

BuiltinListEntry g_prioritySection[] = {
    {"ds_priority_create", &F_DsPriorityCreate, 0},
    {"ds_priority_destroy", &F_DsPriorityDestroy, 1},
    {"ds_priority_clear", &F_DsPriorityClear, 1},
    {"ds_priority_copy", &F_DsPriorityCopy, 2},
    {"ds_priority_size", &F_DsPrioritySize, 1},
    {"ds_priority_empty", &F_DsPriorityEmpty, 1},
    {"ds_priority_add", &F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", &F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", &F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", &F_DsPriorityDeleteValue, 2},
    {"ds_priority_find_min", &F_DsPriorityFindMin, 1},
    {"ds_priority_find_max", &F_DsPriorityFindMax, 1},
    {"ds_priority_delete_min", &F_DsPriorityDeleteMin, 1},
    {"ds_priority_delete_max", &F_DsPriorityDeleteMax, 1},
    {"ds_priority_write", nullptr, 1},
    {"ds_priority_read", nullptr, 2},
};

}  // namespace

// The row count is taken from the array itself, so adding a row needs no other edit. This works
// only where the array's full type is visible, which is why these accessors sit beside the tables.
DsBuiltinSection DsBuiltins_StackSection() { return {g_stackSection, sizeof g_stackSection / sizeof g_stackSection[0]}; }
DsBuiltinSection DsBuiltins_QueueSection() { return {g_queueSection, sizeof g_queueSection / sizeof g_queueSection[0]}; }
DsBuiltinSection DsBuiltins_PrioritySection() {
  return {g_prioritySection, sizeof g_prioritySection / sizeof g_prioritySection[0]};
}
