// Zero-fills one large block at a time on a helper thread, so that the first
// touch of its pages (the faults, and on a virtual machine the host backing
// them: milliseconds for a few megabytes) falls on that thread instead of a
// collection step. Invariant: the helper writes the block only between
// BackgroundClear_Start and the moment BackgroundClear_Done first answers
// true or BackgroundClear_Finish returns, and after BackgroundClear_TakeBack
// only below the end it returned; the caller uses no byte the helper may
// still write, and afterwards sees every byte the helper cleared.
#pragma once

#include <cstddef>

// Starts clearing `bytes` at `block` on the helper, which takes a block a
// huge page at a time from its start. False (nothing started) when no helper
// thread can run: the caller clears the block itself.
bool BackgroundClear_Start(void* block, size_t bytes);

// True once the helper's part of the block started last is zero: all of
// it, unless it was taken back.
bool BackgroundClear_Done();

// Takes the rest of the block back without waiting: the helper keeps only
// the stretch it has in hand, and BackgroundClear_Done answers true once
// that is zero too. Returns where the helper's part ends: the caller clears
// from there on.
size_t BackgroundClear_TakeBack();

// Takes the block back before it is done: waits for the stretch the helper
// is clearing, if any, and returns how many bytes from the start are zero
// (all of them when it was done). The helper does not touch it again.
size_t BackgroundClear_Finish();
