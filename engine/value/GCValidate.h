// The collector's invariant checker, run after every collection step in
// ENGINE_VALIDATE builds (GC_SetStepValidation turns it on elsewhere).
// It walks every object of the table and checks:
// - table: each object sits at the slot it records, the live count matches,
//   its generation is 0..4, is the one the collector notes for its slot, and
//   its slot lies in its generation's slot range; an object marked as a
//   plain struct (OBJECT_FLAG_PLAIN_STRUCT) has that shape;
// - remembered sets: each entry is a registered object flagged 0x20 whose
//   generation is at least the set's;
// - generations: for every reference from an object O to a younger object C,
//   C is in the remembered set of its generation and O in the set of every
//   generation strictly between the two (what the write barrier records);
// - colours, while an incremental collection is marking: no black object
//   (neither queued nor a remembered-set root still to be pushed, and marked,
//   older than the collected generation, or outside the collected slot
//   range) refers to a white object of the collection (in the range, of
//   a collected generation, unmarked) that is neither queued nor a
//   remembered-set root still to be pushed; when idle, no
//   object is queued and the mark list is empty;
// - while dead objects are being freed, no live object refers to one (dead
//   objects themselves are skipped: they may refer to freed ones); during a
//   compaction, generations are read as the compaction will leave them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZqrObjectBase;

// What the object's GCMark would queue (prototype, variables, items, bound
// values, members, weak references), with no effect on the collection.
void GC_EnumerateReferences(ZqrObjectBase* object, std::vector<ZqrObjectBase*>* out);

// Returns the number of violations. Each is described in `report` when
// given; otherwise the first few are printed to the debug console.
int32_t GCValidate_Check(std::vector<std::string>* report);
