// The instance iterator: the one way built-ins and dispatch visit what a
// target names (-1 self, -2 other, -3 all, -5 the global object, an object
// with its descendants, an instance id).
// Invariant: it yields candidates whatever their destroyed or deactivated
// flags (callers filter), each at most once per phase, in list order, and
// never changes a list.
#pragma once

#include <cstdint>

class CInstance;
struct ObjectInstanceNode;

struct InstanceIterator {
  int32_t target;
  CInstance* self;
  CInstance* other;
  bool includeDeactivated;
  int32_t phase;
  ObjectInstanceNode* node;
  CInstance* roomCursor;
  int32_t index;
};

void InstanceIterator_Init(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                           bool includeDeactivated);
// The current candidate (an instance, or the global object for -5), null
// when finished.
CInstance* InstanceIterator_Get(InstanceIterator* it);
void InstanceIterator_Advance(InstanceIterator* it);

// Whether the instance's object is the index or has it as an ancestor.
bool Instance_BelongsTo(const CInstance* instance, int32_t objectIndex);
