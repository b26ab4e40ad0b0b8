// The room the object benchmarks run in: a 4000 x 4000 room whose active
// instances are one chain in creation order, answered to the engine through
// Room_Hooks.current. The benchmark's world owns the instances.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/RoomHooks.h"
#include "engine/value/Instance.h"

struct CBenchRoom {
  std::vector<CInstance*> instances;
  CInstance* first = nullptr;
  int32_t width = 4000, height = 4000, persistent = 0;

  // Appends an instance to the chain.
  CInstance* Append(CInstance* in) {
    if (!instances.empty()) instances.back()->m_roomNext = in;
    instances.push_back(in);
    first = instances.front();
    return in;
  }
  void DeleteInstances() {
    for (CInstance* in : instances) delete in;
    instances.clear();
    first = nullptr;
  }
  // What Room_Hooks.current answers.
  bool Fields(RoomFields* out) {
    out->width = &width;
    out->height = &height;
    out->persistent = &persistent;
    out->firstInstance = first;
    out->instanceCount = int32_t(instances.size());
    return true;
  }
};
