// Asynchronous event delivery over the per-event object lists.
// Invariant: the next node of an object's instance list is taken before the
// handler runs; handlers only append (creation) or flag (destruction,
// deactivation) during the walk, so the walk neither skips nor repeats an
// instance, and appended instances carry a stamp above this delivery's.
#include "engine/object/ObjectAsync.h"

#include <cstddef>
#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

void Object_DispatchAsyncEvent(int32_t number) {
  const int64_t stamp = DispatchCounter++;
  const std::vector<int32_t>* list = ObjectLists_Get(EVENT_OTHER, number);
  if (list == nullptr) return;
  // By index: the list itself never changes after game start, but a handler
  // must not be able to invalidate an iterator held across it.
  for (std::size_t k = 0; k < list->size(); ++k) {
    CObjectType* object = Object_Get((*list)[k]);
    if (object == nullptr) continue;
    ObjectInstanceNode* next = nullptr;
    for (ObjectInstanceNode* node = object->m_ownInstances.head; node != nullptr; node = next) {
      next = node->next;
      CInstance* instance = node->instance;
      if ((instance->m_instanceFlags & INSTANCE_FLAGS_NOT_LIVE) != 0 || instance->m_creationPass > stamp) continue;
      PerformEvent_Unchecked(instance, instance, instance->m_objectIndex, EVENT_OTHER, number);
    }
  }
}
