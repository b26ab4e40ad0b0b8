// The virtual-key store: 128 slots of on-screen rectangles that act as keys.
// Invariants: a slot's index field is its own position; a script handle is
// the slot index + 1 and is checked against the table before any use; a
// freed slot has flags 0.
#pragma once

#include <cstdint>

#include "engine/script/BuiltinGroups.h"

constexpr int32_t kVirtualKeySlots = 128;
constexpr int16_t kVirtualKeyInUse = 0x1;
constexpr int16_t kVirtualKeyShown = 0x2;

struct VirtualKey {
  int16_t flags;
  int16_t index;
  int32_t left, top, right, bottom, width, height;
  int32_t reserved[2];
  int32_t keyCode;  // 0: a mouse button
  int32_t button;
};

extern VirtualKey VirtualKey_Slots[kVirtualKeySlots];

// Every slot free, indices written (start-up, tests).
void VirtualKey_Reset();

void F_VirtualKeyAdd(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VirtualKeyDelete(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VirtualKeyShow(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VirtualKeyHide(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
