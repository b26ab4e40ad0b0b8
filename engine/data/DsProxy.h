// The collector object through which a data structure keeps the arrays,
// structs and accessors it holds alive.
// Invariant: an attached proxy (kind 1..6) sits in the global object
// container and its structure's link points at it; detaching sets the kind to
// -1, takes it out of the container and empties the link, after which the
// proxy marks nothing and the collector frees it. A proxy that the collector
// frees while still attached (shutdown) empties its structure's link first.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class DS_GCProxy : public ZqrObjectBase {
 public:
  DS_GCProxy(int32_t dsType, void* owner, DS_GCProxy** link);
  ~DS_GCProxy() override;

  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  // Kind -1, out of the global container, link emptied.
  void Detach();

  int32_t m_dsType;       // ds_type of the owner; -1 once detached
  void* m_owner;          // the structure whose values it marks
  DS_GCProxy** m_link;    // the structure's proxy field
};
