// Detached instances decoded from a saved state, released when the holder
// goes, also when a malformed block raises half-way through the read.
#pragma once

#include <vector>

#include "engine/net/rollback/RollbackState.h"

struct RollbackDetachedSet {
  std::vector<CInstance*> instances;
  RollbackDetachedSet() = default;
  RollbackDetachedSet(const RollbackDetachedSet&) = delete;
  RollbackDetachedSet& operator=(const RollbackDetachedSet&) = delete;
  ~RollbackDetachedSet() { RollbackState_ReleaseDetached(&instances); }
};
