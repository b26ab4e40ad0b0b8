// With-statement iteration: what each kind of target designates, the order
// in which the body visits the instances, and what is restored afterwards.
// Compiled code keeps a WithIterationSet on its own stack:
//   n = WithIteration_Begin(&set, &self, &other, &target);
//   if (n > 0) do { body } while (WithIteration_Next(&set, &self));
//   WithIteration_End(&set, &self, &other);   // WithIteration_FreeList when unwinding
// Invariants: the list block starts with a null entry followed by the
// instances still to visit (the first one visited is never stored: it is
// put into self at once); the cursor points just past the next entry and
// moves toward the null; the global with-list is empty whenever a
// collection has returned, so nothing outside a collection ever sees it.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

struct WithIterationSet {
  CInstance* savedSelf;
  CInstance* savedOther;
  CInstance** list;    // engine block, null when there is none
  CInstance** cursor;  // just past the next entry to visit
};

// Number of instances to visit (0 or -1: the body does not run). Records
// self and other and may change them.
int32_t WithIteration_Begin(WithIterationSet* set, CInstance** self, CInstance** other, const RValue* target);
// False when there is no list or the next entry is the null at its start;
// otherwise self becomes the next entry.
bool WithIteration_Next(WithIterationSet* set, CInstance** self);
// Frees the list and gives self and other their saved values back.
void WithIteration_End(WithIterationSet* set, CInstance** self, CInstance** other);
// Unwinding clean-up: frees the list.
void WithIteration_FreeList(WithIterationSet* set);
// The object-index form of WithIteration_Begin.
int32_t WithIteration_CollectObject(WithIterationSet* set, CInstance** self, CInstance** other, int32_t objectIndex);

// The instances a numeric target names (-3 all, an object index or an
// instance id), passed to add in collection order: the order in which the
// interpreter's own with-list keeps them, the last one visited first.
void WithIteration_Collect(int32_t target, void (*add)(CInstance* instance, void* cookie), void* cookie);

// Blocks the with-iteration allocates and has not freed yet (tests).
int32_t WithIteration_LiveLists();
