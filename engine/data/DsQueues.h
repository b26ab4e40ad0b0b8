// The three small containers: the first-in first-out queue, the last-in
// first-out stack and the unordered priority queue.
// Invariants: queue entries head .. tail-1 are live and every other
// allocated entry owns nothing; stack entries 0 .. count-1 are live;
// priority pair i is (values[i], priorities[i]) for i < count, both arrays
// have the same capacity, and removing a pair moves the last pair into its
// place. None of them takes a lock.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class DS_GCProxy;

class CDS_Queue {
 public:
  CDS_Queue() = default;
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  void Enqueue(const RValue* value);
  // result (old content released) receives the head value; undefined when
  // empty. Compacts when head passes 16 and half of tail.
  void Dequeue(RValue* result);
  int32_t Size() const { return m_tail - m_head; }
  void Clear();
  void CopyFrom(const CDS_Queue* source);
  // Replaces the contents with `count` values; capacity becomes exactly count.
  void Assign(const RValue* values, int32_t count);

  int32_t m_tail = 0;
  int32_t m_head = 0;
  int32_t m_capacity = 0;
  RValue* m_entries = nullptr;
  int32_t m_allocated = 0;  // entries the array holds (kept across a clear)
  DS_GCProxy* m_proxy = nullptr;

 private:
  bool Reserve(int32_t capacity);
};

class CDS_Stack {
 public:
  CDS_Stack() = default;
  virtual ~CDS_Stack();
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  void Push(const RValue* value);
  void Pop(RValue* result);
  RValue* Top() { return m_count > 0 ? &m_entries[m_count - 1] : nullptr; }
  int32_t Size() const { return m_count; }
  void Clear();
  void CopyFrom(const CDS_Stack* source);
  void Assign(const RValue* values, int32_t count);

  int32_t m_count = 0;
  int32_t m_capacity = 0;
  RValue* m_entries = nullptr;
  DS_GCProxy* m_proxy = nullptr;

 private:
  bool Reserve(int32_t capacity);
};

class CDS_Priority {
 public:
  CDS_Priority() = default;
  virtual ~CDS_Priority();
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue* value, const RValue* priority);
  // Index of the first pair whose value compares equal; -1 when none.
  int32_t FindValue(const RValue* value) const;
  // Index of the smallest (largest) priority, the lowest index among ties;
  // -1 when empty.
  int32_t FindMin() const;
  int32_t FindMax() const;
  void ChangePriority(int32_t i, const RValue* priority);
  // Removes pair i; result (when given) receives its value.
  void RemoveAt(int32_t i, RValue* result);
  int32_t Size() const { return m_count; }
  void Clear();
  void CopyFrom(const CDS_Priority* source);
  // Replaces the contents with `count` pairs; capacities become exactly count.
  void Assign(const RValue* values, const RValue* priorities, int32_t count);

  int32_t m_count = 0;
  int32_t m_valueCapacity = 0;
  RValue* m_values = nullptr;
  int32_t m_priorityCapacity = 0;
  RValue* m_priorities = nullptr;
  DS_GCProxy* m_proxy = nullptr;

 private:
  bool Reserve(int32_t capacity);
  int32_t FindBest(int sign) const;
};

// The structure of an index or null, without raising.
CDS_Queue* DsQueue_Find(int32_t index);
CDS_Stack* DsStack_Find(int32_t index);
CDS_Priority* DsPriority_Find(int32_t index);
