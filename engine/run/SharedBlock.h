// The window-state block: 136 bytes with a fixed little-endian layout, so a
// process started by game_change can read the window where its parent left
// it. Invariant: the layout never changes (a static check pins every offset);
// fields this platform has no use for (styles, placement) are kept as plain
// words so the layout stays whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedRunnerBlock {
  int32_t clientWidth;   // 0
  int32_t clientHeight;  // 4
  int32_t windowWidth;   // 8
  int32_t windowHeight;  // 12
  int32_t windowX;       // 16
  int32_t windowY;       // 20
  int32_t savedWidth;    // 24
  int32_t savedHeight;   // 28
  uint32_t createStyle;  // 32
  uint32_t currentStyle;
  uint32_t borderlessStyle;
  uint32_t windowedStyle;
  int32_t minClientWidth;  // 48
  int32_t maxClientWidth;
  int32_t minClientHeight;
  int32_t maxClientHeight;
  uint8_t hasFocus;         // 64
  uint8_t fullScreen;       // 65
  uint8_t displayOwned;     // 66
  uint8_t borderlessKind;   // 67
  uint8_t reserved68[4];    // 68
  uint64_t windowHandle;    // 72
  uint32_t childThreadId;   // 80
  uint8_t reserved84[4];    // 84
  int32_t framesPresented;  // 88
  uint8_t placement[44];    // 92
};
static_assert(sizeof(SharedRunnerBlock) == 136);
static_assert(offsetof(SharedRunnerBlock, minClientWidth) == 48);
static_assert(offsetof(SharedRunnerBlock, hasFocus) == 64);
static_assert(offsetof(SharedRunnerBlock, windowHandle) == 72);
static_assert(offsetof(SharedRunnerBlock, framesPresented) == 88);
static_assert(offsetof(SharedRunnerBlock, placement) == 92);

// The block's initial content.
inline SharedRunnerBlock SharedBlock_Initial() {
  SharedRunnerBlock b{};
  b.clientWidth = b.windowWidth = 640;
  b.clientHeight = b.windowHeight = 480;
  b.savedWidth = b.savedHeight = -1;
  b.minClientWidth = b.maxClientWidth = b.minClientHeight = b.maxClientHeight = -1;
  b.hasFocus = 1;
  return b;
}

// The environment variable that hands the block's descriptor to a process
// started by game_change (upper-case hexadecimal).
constexpr const char* kSharedBlockVariable = "QUORVANE_RUNNER_BLOCK_HANDLE";

// The block this process uses: the inherited mapping, a new shared mapping,
// or a static block when no mapping could be made.
SharedRunnerBlock& SharedBlock_Get();
// Start-up: with the variable set, maps the inherited descriptor (which must
// be an open descriptor of a 136-byte mapping) and notes that game_change
// started this process; a bad one prints "Unable to map inherited
// SharedRunnerBlock (error %u)!" and exits with 1. Otherwise makes a new
// inheritable mapping with the initial content. Once per process.
void SharedBlock_Attach();
// Puts the descriptor into the environment variable / removes it.
void SharedBlock_Export();
void SharedBlock_ClearExport();
// True when this process was started by game_change (the window is made from the block).
bool SharedBlock_Inherited();
// The descriptor of the mapping; -1 for the static block.
int32_t SharedBlock_Descriptor();
// Tests: back to the static block, unmapping and closing what was attached.
void SharedBlock_Detach();
