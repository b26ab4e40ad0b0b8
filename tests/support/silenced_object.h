// Makes every event an object owns run nothing for the rest of the run: a
// test world that needs only an object's presence (a blocker, a screen that
// another object makes) keeps it without running its real events.
// Invariant: only the loaded game's copy of the object changes; the next
// run loads its events afresh.
#pragma once

#include "engine/object/ObjectType.h"

inline void TestSupport_SilenceObject(const char* name) {
  CObjectType* target = Object_Get(Object_FindByName(name));
  if (target == nullptr) return;
  for (CEvent* e : target->m_ownedEvents) e->m_code = nullptr;
}
