// The with block's view of the instance lists, over the variable layer's
// instance hooks. Invariant: an absent hook answers "nothing".
#include "engine/script/WithLists.h"

#include "engine/value/Variable.h"

namespace {

InstanceList ToHookList(WithList list) {
  switch (list) {
    case WithList::Object: return InstanceList::Object;
    case WithList::PendingChange: return InstanceList::PendingChange;
    case WithList::ActivationChange: return InstanceList::ActivationChange;
    case WithList::Room: break;
  }
  return InstanceList::Room;
}

}  // namespace

bool WithLists_ForEach(WithList list, int32_t objectIndex, WithListVisitor visit, void* user) {
  if (!Variable_Hooks.forEachInstance) return false;
  Variable_Hooks.forEachInstance(ToHookList(list), objectIndex, visit, user);
  return true;
}

ZqrObjectBase* WithLists_LookupId(int32_t id) {
  return Variable_Hooks.lookupId ? Variable_Hooks.lookupId(id) : nullptr;
}

bool WithLists_BelongsTo(ZqrObjectBase* instance, int32_t objectIndex, bool* known) {
  *known = Variable_Hooks.belongsTo != nullptr;
  return *known && Variable_Hooks.belongsTo(instance, objectIndex);
}
