// The script-visible skin struct: a skin built from skins of the skeleton data, worn by animation states that hold
// it. Invariant: while any state holds the struct (holders above 0) it sits in the global object container, so the
// collector keeps it; the last holder's release takes it out again, and the collector frees it once scripts drop it.
#pragma once

#include <cstdint>

#include "engine/sprite/skeletal/Skeletal.h"
#include "engine/value/ObjectBase.h"

constexpr int32_t OBJECT_KIND_SKELETON_SKIN = 23;

class CSkeletonSkin : public ZqrObjectBase {
 public:
  // Takes the skin; owned: disposed with the struct.
  CSkeletonSkin(SkelSkin* skin, bool owned);
  ~CSkeletonSkin() override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  // A state's counted reference.
  void Hold();
  void Drop();

  SkelSkin* skin = nullptr;
  bool owned = false;
  int32_t holders = 0;
};

// The struct a value holds, or null when it holds no skin struct.
CSkeletonSkin* SkeletonSkin_FromObject(ZqrObjectBase* object);
