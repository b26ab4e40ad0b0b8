// The set variables of an object as (id, cell) pairs, shared by the
// rollback input definitions, the state writer and the desync diff.
// Invariant: only cells whose kind is not unset are listed; slot cells come
// first in id order, then map cells in bucket order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/value/ObjectBase.h"

inline std::vector<std::pair<int32_t, RValue*>> RollbackVars_Collect(ZqrObjectBase* object) {
  std::vector<std::pair<int32_t, RValue*>> out;
  if (object == nullptr) return out;
  if (object->m_slots != nullptr) {
    for (uint32_t id = 0; id < object->m_slotCount; ++id) {
      RValue* cell = &object->m_slots[id];
      if (RValue_Kind(cell) != VALUE_UNSET) out.emplace_back(static_cast<int32_t>(id), cell);
    }
  }
  for (ZqrMemberWalk walk(object); walk.Next();) {
    if (RValue_Kind(walk.Cell()) != VALUE_UNSET) out.emplace_back(walk.Id(), walk.Cell());
  }
  return out;
}

// Whether the object keeps variables at all (a map or a slot array).
inline bool RollbackVars_HasMap(const ZqrObjectBase* object) {
  return object != nullptr && (object->MemberCount() > 0 || object->m_slots != nullptr);
}
