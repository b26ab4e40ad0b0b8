// Per-frame scratch memory for texts and values that built-ins hand back to
// native callers. Invariant: a block handed out stays valid until the next
// Nursery_Reset (once per frame, from the frame loop); nobody frees a block
// singly except the very last one (Nursery_FreeLast). Guarded by
// "NurseryMutex", so any thread may ask for scratch text.
#pragma once

#include <cstddef>

// A block of at least size bytes (16-byte aligned).
void* Nursery_Alloc(size_t size);
// Gives back the last allocation; anything else is ignored.
void Nursery_FreeLast(void* block);
// Frees every chained block and rewinds the main block.
void Nursery_Reset();
// A copy of a zero-terminated text in the nursery (null stays null).
char* Nursery_CopyText(const char* text);

// Sizes for tests and statistics.
size_t Nursery_LargestBlockSize();
size_t Nursery_RoomLeft();
int Nursery_ChainLength();
