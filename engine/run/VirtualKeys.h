// The virtual-key store: 128 slots of on-screen rectangles that act as keys.
// Invariants: a slot's index field is its own position; a script handle is
// the slot index + 1 and is checked against the slot count before any use;
// a freed slot has flags 0; the slot count never exceeds the 128 slots that
// exist, so a saved block that claims more is refused whole.
#pragma once

#include <cstdint>

#include "engine/script/BuiltinGroups.h"

class IBuffer;

constexpr int32_t kVirtualKeySlots = 128;
constexpr int16_t kVirtualKeyInUse = 0x1;
constexpr int16_t kVirtualKeyShown = 0x2;
constexpr int32_t kVirtualKeyBlockMark = 853;

struct VirtualKey {
  int16_t flags;
  int16_t index;
  int32_t left, top, right, bottom, width, height;
  int32_t reserved[2];
  int32_t keyCode;  // 0: a mouse button of device 0
  int32_t button;
};

extern VirtualKey VirtualKey_Slots[kVirtualKeySlots];
// Slots the store answers for (128 unless a saved block said fewer).
extern int32_t VirtualKey_SlotCount;

// One vertex of the key overlay, laid out as the batcher's textured vertex
// (texture coordinates, colour, position).
struct VirtualKeyVertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};

// The drawing side (the overlay pass and the batcher live above this area);
// without reserveTriangles nothing is drawn.
struct VirtualKeyHooks {
  void (*overlayBegin)();
  void (*overlayEnd)();
  // Room for n vertices of an untextured triangle list, written before the
  // next call.
  VirtualKeyVertex* (*reserveTriangles)(int32_t n);
};
extern VirtualKeyHooks VirtualKey_Hooks;

// Every slot free, indices written, count 128 and no key hit (start-up, tests).
void VirtualKey_Reset();
// The first slot whose flags are 0, or -1.
int32_t VirtualKey_FindFree();
// Clears a slot's flags; slots outside the count are ignored.
void VirtualKey_Delete(int32_t slot);
// Clears every slot's flags (room end).
void VirtualKey_DeleteAll();

// Hit-tests the touch snapshot against the in-use keys and writes the
// resulting key and button edges into the frame state (a live input step).
void VirtualKey_Process();
// Draws the visible keys over the frame, in window pixels.
void VirtualKey_Draw();

// The saved-game block: 853, the slot count, then the slots.
void VirtualKey_WriteState(IBuffer* buffer);
// False, with nothing changed, for a block without the mark, a count outside
// 0..128 or too few bytes.
bool VirtualKey_ReadState(IBuffer* buffer);
// The same split into staging and applying, for the saved-game sections.
void* VirtualKey_StageState(IBuffer* buffer);
void VirtualKey_ApplyStaged(void* staged);
void VirtualKey_DiscardStaged(void* staged);

void F_VirtualKeyAdd(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VirtualKeyDelete(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VirtualKeyShow(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VirtualKeyHide(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
