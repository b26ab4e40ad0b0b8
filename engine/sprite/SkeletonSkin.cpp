// Skin structs made by scripts. The owned skin is disposed with the struct on either release path, so a skin freed by
// the collector's thread does not leak its entries.
#include "engine/sprite/SkeletonSkin.h"

#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"

CSkeletonSkin::CSkeletonSkin(SkelSkin* made, bool own) : ZqrObjectBase(0, VALUE_UNSET), skin(made), owned(own) {
  GC_RegisterObject(this);
  m_kind = OBJECT_KIND_SKELETON_SKIN;
}

CSkeletonSkin::~CSkeletonSkin() {
  if (owned) Skel_Skin_Dispose(skin);
  skin = nullptr;
}

void CSkeletonSkin::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void CSkeletonSkin::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

void CSkeletonSkin::Hold() {
  if (holders++ == 0) GlobalContainer_Add(this);
}

void CSkeletonSkin::Drop() {
  if (holders > 0 && --holders == 0) ObjectContainer_Remove(this);
}

CSkeletonSkin* SkeletonSkin_FromObject(ZqrObjectBase* object) {
  return object != nullptr && object->m_kind == OBJECT_KIND_SKELETON_SKIN ? static_cast<CSkeletonSkin*>(object)
                                                                          : nullptr;
}
