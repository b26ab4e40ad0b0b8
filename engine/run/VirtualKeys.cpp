// Virtual-key store and its script built-ins. A handle outside the table is
// refused before the slot is touched.
#include "engine/run/VirtualKeys.h"

#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"

VirtualKey VirtualKey_Slots[kVirtualKeySlots] = {};

namespace {

// The slot of a script handle, or null after raising the script error.
VirtualKey* VirtualKeyOfHandle(RValue* args) {
  const int32_t slot = ZqrGI32(args, 0) - 1;
  if (slot < 0 || slot >= kVirtualKeySlots) {
    Error_Raise("Illegal virtual key handle");
    return nullptr;
  }
  return &VirtualKey_Slots[slot];
}

}  // namespace

void VirtualKey_Reset() {
  for (int32_t i = 0; i < kVirtualKeySlots; ++i) {
    VirtualKey_Slots[i] = VirtualKey{};
    VirtualKey_Slots[i].index = static_cast<int16_t>(i);
  }
}

void F_VirtualKeyAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t x = ZqrGI32(args, 0), y = ZqrGI32(args, 1), w = ZqrGI32(args, 2), h = ZqrGI32(args, 3);
  const int32_t key = ZqrGI32(args, 4);
  for (int32_t i = 0; i < kVirtualKeySlots; ++i) {
    VirtualKey& k = VirtualKey_Slots[i];
    if ((k.flags & kVirtualKeyInUse) != 0) continue;
    k = VirtualKey{};
    k.index = static_cast<int16_t>(i);
    k.flags = kVirtualKeyInUse;
    k.left = x;
    k.top = y;
    k.width = w;
    k.height = h;
    k.right = x + w;
    k.bottom = y + h;
    k.keyCode = key;
    RValue_SetReal(result, i + 1);
    return;
  }
  RValue_SetReal(result, -1);
}

void F_VirtualKeyDelete(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  if (VirtualKey* k = VirtualKeyOfHandle(args)) k->flags = 0;
}

void F_VirtualKeyShow(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  if (VirtualKey* k = VirtualKeyOfHandle(args)) k->flags = static_cast<int16_t>(k->flags | kVirtualKeyShown);
}

void F_VirtualKeyHide(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  if (VirtualKey* k = VirtualKeyOfHandle(args)) k->flags = static_cast<int16_t>(k->flags & ~kVirtualKeyShown);
}
