// Virtual-key store, its hit test against the touch snapshot, its overlay
// and its saved-game block. A handle outside the store is refused before the
// slot is touched. The hit mask is 32 bits wide: slots 32 and up are kept
// and drawn but never hit.
#include "engine/run/VirtualKeys.h"

#include <cmath>
#include <cstring>

#include "engine/run/GuiLayer.h"
#include "engine/run/IO.h"
#include "engine/run/RunBufferValues.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/Window.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"

// Keeps on-screen rectangles that stand in for keys or mouse buttons and turns touches on them
// into input. The script built-ins claim, show, hide and free slots; the input step builds a bit
// mask of touched slots, compares it with the mask of the step before and writes the differences
// into IO_Frame. Drawing scales the same rectangles from GUI to window pixels and emits them
// through VirtualKey_Hooks. Loading a saved block fills a separate stage first and copies it over
// the live slots once every field has been read.
VirtualKey VirtualKey_Slots[kVirtualKeySlots] = {};
int32_t VirtualKey_SlotCount = kVirtualKeySlots;
VirtualKeyHooks VirtualKey_Hooks = {};

namespace {

// Bit n is slot n as hit in the last VirtualKey_Process. Presses and releases are found by
// comparing against it.
uint32_t g_previousHitMask = 0;

// The slot of a script handle, or null after raising the script error.
VirtualKey* VirtualKeyOfHandle(RValue* args) {
  // Handle 1 is slot 0, so a handle of 0 becomes -1 and fails the range check.
  const int32_t slot = ZqrGI32(args, 0) - 1;
  if (slot < 0 || slot >= VirtualKey_SlotCount) {
    Error_Raise("Illegal virtual key handle");
    return nullptr;
  }
  return &VirtualKey_Slots[slot];
}

// A GUI coordinate as a whole pixel, halves to even; far values saturate.
int32_t VirtualKeyGuiPixel(float v) {
  // The comparisons are negated so that NaN, which fails every comparison, also returns here.
  // 2147483520 is the largest float below 2^31; converting anything beyond the int32_t range would
  // be undefined.
  if (!(v > -2147483520.0f)) return INT32_MIN;
  if (!(v < 2147483520.0f)) return INT32_MAX;
  return static_cast<int32_t>(std::nearbyint(v));
}

// One loaded block waiting to be applied. Whoever holds the pointer owns it until it goes to
// VirtualKey_ApplyStaged or VirtualKey_DiscardStaged, which free it.
struct VirtualKeyStage {
  int32_t count;
  VirtualKey slots[kVirtualKeySlots];
};

}  // namespace

void VirtualKey_Reset() {
  for (int32_t i = 0; i < kVirtualKeySlots; ++i) {
    VirtualKey_Slots[i] = VirtualKey{};
    VirtualKey_Slots[i].index = static_cast<int16_t>(i);
  }
  VirtualKey_SlotCount = kVirtualKeySlots;
  // Without this the next input step would compare new keys with hits on the old ones.
  g_previousHitMask = 0;
}

// Tests the whole flags field, so a slot with just the shown bit set also counts as taken.
int32_t VirtualKey_FindFree() {
  for (int32_t i = 0; i < VirtualKey_SlotCount; ++i)
    if (VirtualKey_Slots[i].flags == 0) return i;
  return -1;
}

void VirtualKey_Delete(int32_t slot) {
  if (slot >= 0 && slot < VirtualKey_SlotCount) VirtualKey_Slots[slot].flags = 0;
}

void VirtualKey_DeleteAll() {
  // Covers the whole array, including slots beyond a smaller count taken from a saved block.
  for (VirtualKey& k : VirtualKey_Slots) k.flags = 0;
}

// ---- the input step ------------------------------------------------------------------------

void VirtualKey_Process() {
  uint32_t mask = 0;
  for (PointerSlot& entry : IO_TouchSnapshot) {
    // Only entries with a negative state take part. Their state is set to 0 after the test, so the
    // same entry is not counted again in a later step.
    if (entry.state >= 0) continue;
    float gx = 0.0f, gy = 0.0f;
    GUI_TransformPoint(float(entry.x), float(entry.y), &gx, &gy);
    const int32_t x = VirtualKeyGuiPixel(gx), y = VirtualKeyGuiPixel(gy);
    // The limit of 32 also keeps the shift below within the width of the mask. There is no early
    // exit, so one touch hits every key it lies on; a key at left 10 with width 20 covers 10 to
    // 29.
    for (int32_t n = 0; n < VirtualKey_SlotCount && n < 32; ++n) {
      const VirtualKey& k = VirtualKey_Slots[n];
      if ((k.flags & kVirtualKeyInUse) == 0) continue;
      if (k.left <= x && x < k.right && k.top <= y && y < k.bottom) mask |= 1u << n;
    }
    entry.state = 0;
  }
  IOFrameState& f = IO_Frame;
  for (int32_t n = 0; n < VirtualKey_SlotCount && n < 32; ++n) {
    const VirtualKey& k = VirtualKey_Slots[n];
    if ((k.flags & kVirtualKeyInUse) == 0) continue;
    const bool hit = (mask >> n & 1u) != 0;
    // With a previous mask of 0101 and a new one of 0110, the XOR is 0011: slot 0 was released,
    // slot 1 newly pressed, and slot 2 is still held.
    const bool changed = ((mask ^ g_previousHitMask) >> n & 1u) != 0;
    if (k.keyCode != 0) {
      // The code comes from a script or a saved block and is used as an index below, so values
      // outside the key arrays are skipped.
      if (k.keyCode < 0 || k.keyCode >= kIO_Keys) continue;
      if (hit) {
        // held is written on each step of the touch, pressed on the first one only.
        f.held[k.keyCode] = 1;
        if (changed) f.pressed[k.keyCode] = 1;
      } else if (changed) {
        f.held[k.keyCode] = 0;
        f.released[k.keyCode] = 1;
      }
    } else if (k.button >= 1 && k.button <= kIO_Buttons) {
      // Buttons count from 1, the arrays from 0. Unlike a key, a button gets exactly one mark per
      // step: pressed on the first, held on later ones, released at the end.
      const int32_t b = k.button - 1;
      if (hit && changed) {
        f.buttonPressed[0][b] = 1;
      } else if (hit) {
        f.buttonHeld[0][b] = 1;
      } else if (changed) {
        f.buttonReleased[0][b] = 1;
      }
    }
  }
  // Must come after the loop, which still needs the old mask.
  g_previousHitMask = mask;
}

// ---- drawing --------------------------------------------------------------------------------

void VirtualKey_Draw() {
  // reserveTriangles needs the exact vertex count up front. The drawing loop repeats the same flag
  // test; if the two differed, it could write past the reservation.
  int32_t visible = 0;
  for (const VirtualKey& k : VirtualKey_Slots)
    if ((k.flags & kVirtualKeyShown) != 0) ++visible;
  if (visible == 0 || VirtualKey_Hooks.reserveTriangles == nullptr) return;
  if (VirtualKey_Hooks.overlayBegin) VirtualKey_Hooks.overlayBegin();
  VirtualKeyVertex* v = VirtualKey_Hooks.reserveTriangles(6 * visible);
  // A refused reservation skips the vertices but still reaches overlayEnd, so begin and end stay
  // paired.
  if (v != nullptr) {
    int32_t windowWidth = 0, windowHeight = 0;
    Window_GetClientSize(&windowWidth, &windowHeight);
    float ox = 0.0f, oy = 0.0f;
    Window_LetterboxOffsets(&ox, &oy);
    const float guiWidth = float(GUI_Settings.width > 0 ? GUI_Settings.width : windowWidth);
    const float guiHeight = float(GUI_Settings.height > 0 ? GUI_Settings.height : windowHeight);
    // Window pixels per GUI pixel, inside the bars. A 1280 wide window with ox 160 and a GUI width
    // of 480 gives (1280 - 320) / 480 = 2, so a key at left 10 is drawn at 10 * 2 + 160 = 180.
    const float sx = guiWidth != 0.0f ? (float(windowWidth) - 2.0f * ox) / guiWidth : 0.0f;
    const float sy = guiHeight != 0.0f ? (float(windowHeight) - 2.0f * oy) / guiHeight : 0.0f;
    for (const VirtualKey& k : VirtualKey_Slots) {
      if ((k.flags & kVirtualKeyShown) == 0) continue;
      const float l = float(k.left) * sx + ox, r = float(k.right) * sx + ox;
      const float t = float(k.top) * sy + oy, b = float(k.bottom) * sy + oy;
      // Two triangles that share the diagonal from top left to bottom right.
      const float corners[6][2] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
      for (const auto& c : corners) *v++ = VirtualKeyVertex{0.0f, 0.0f, 0xFFFFFFFFu, c[0], c[1], 0.5f};
    }
  }
  if (VirtualKey_Hooks.overlayEnd) VirtualKey_Hooks.overlayEnd();
}

// ---- the saved-game block ---------------------------------------------------------------------

void VirtualKey_WriteState(IBuffer* buffer) {
  RunBuffer_Put(buffer, BUFFER_S32, kVirtualKeyBlockMark);
  RunBuffer_Put(buffer, BUFFER_S32, VirtualKey_SlotCount);
  for (int32_t i = 0; i < VirtualKey_SlotCount; ++i) {
    const VirtualKey& k = VirtualKey_Slots[i];
    // The fields carry no tags, so this order and these widths must match the reads in
    // VirtualKey_StageState.
    RunBuffer_Put(buffer, BUFFER_S16, k.flags);
    RunBuffer_Put(buffer, BUFFER_S16, k.index);
    for (int32_t v : {k.left, k.top, k.right, k.bottom, k.width, k.height, k.reserved[0], k.reserved[1], k.keyCode,
                      k.button})
      RunBuffer_Put(buffer, BUFFER_S32, v);
  }
}

void* VirtualKey_StageState(IBuffer* buffer) {
  int32_t mark = 0, count = 0;
  if (!RunBuffer_GetS32(buffer, &mark) || mark != kVirtualKeyBlockMark) return nullptr;
  if (!RunBuffer_GetS32(buffer, &count) || count < 0 || count > kVirtualKeySlots) return nullptr;
  auto* stage = new VirtualKeyStage{};
  stage->count = count;
  // Starting from the live slots means that those beyond the block's count keep their contents
  // once the stage is applied.
  std::memcpy(stage->slots, VirtualKey_Slots, sizeof stage->slots);
  for (int32_t i = 0; i < count; ++i) {
    VirtualKey& k = stage->slots[i];
    int32_t* fields[] = {&k.left, &k.top, &k.right, &k.bottom, &k.width, &k.height, &k.reserved[0], &k.reserved[1],
                         &k.keyCode, &k.button};
    // The && chain stops reading at the first failure, and the stage is then freed without having
    // touched the live slots.
    bool ok = RunBuffer_GetS16(buffer, &k.flags) && RunBuffer_GetS16(buffer, &k.index);
    for (int32_t* field : fields) ok = ok && RunBuffer_GetS32(buffer, field);
    if (!ok) {
      delete stage;
      return nullptr;
    }
  }
  return stage;
}

void VirtualKey_ApplyStaged(void* staged) {
  auto* stage = static_cast<VirtualKeyStage*>(staged);
  std::memcpy(VirtualKey_Slots, stage->slots, sizeof VirtualKey_Slots);
  VirtualKey_SlotCount = stage->count;
  // The pointer is dead after this call and must not be discarded as well.
  delete stage;
}

void VirtualKey_DiscardStaged(void* staged) { delete static_cast<VirtualKeyStage*>(staged); }

bool VirtualKey_ReadState(IBuffer* buffer) {
  void* stage = VirtualKey_StageState(buffer);
  if (stage == nullptr) return false;
  VirtualKey_ApplyStaged(stage);
  return true;
}

// ---- built-ins ---------------------------------------------------------------------------------

void F_VirtualKeyAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t x = ZqrGI32(args, 0), y = ZqrGI32(args, 1), w = ZqrGI32(args, 2), h = ZqrGI32(args, 3);
  const int32_t key = ZqrGI32(args, 4);
  const int32_t slot = VirtualKey_FindFree();
  if (slot < 0) {
    RValue_SetReal(result, -1);
    return;
  }
  VirtualKey& k = VirtualKey_Slots[slot];
  k = VirtualKey{};
  // The assignment above cleared index, so the slot's own position has to be written back.
  k.index = static_cast<int16_t>(slot);
  // A new key reacts to touches at once but is not drawn until F_VirtualKeyShow sets the shown
  // bit.
  k.flags = kVirtualKeyInUse;
  k.left = x;
  k.top = y;
  k.width = w;
  k.height = h;
  // Wrapping sums, as 32-bit arithmetic gives them, without overflow.
  k.right = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(w));
  k.bottom = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(h));
  k.keyCode = key;
  RValue_SetReal(result, slot + 1);
}

void F_VirtualKeyDelete(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  if (VirtualKey* k = VirtualKeyOfHandle(args)) k->flags = 0;
}

void F_VirtualKeyShow(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  if (VirtualKey* k = VirtualKeyOfHandle(args)) k->flags = static_cast<int16_t>(k->flags | kVirtualKeyShown);
}

void F_VirtualKeyHide(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  // Clears only the shown bit, so a hidden key keeps reacting to touches.
  if (VirtualKey* k = VirtualKeyOfHandle(args)) k->flags = static_cast<int16_t>(k->flags & ~kVirtualKeyShown);
}
