// What the interpreter's value stacks hold, for the collector and for the
// unwinding of an exception or a fault.
// Invariant: while interpreted code runs, every collected object that an
// item of a live stack part refers to is a root of each collection; and an
// item is released exactly once, either by the instruction that consumes it
// or, when the stack is abandoned, by the release below, which frees the
// items that every shape of the code's stack-type map filling the part
// places alike (same place, same type) and leaves the others.
#pragma once

#include <cstdint>

struct VMBuffer;
struct VMContext;

// The collector's root hook: every object that a word of the live part of a
// running context's stack (from its stack pointer to the block's end:
// items, arguments, frames, `with` records) addresses, and every context's
// self and other. Words are matched against the live objects and arrays, so
// a raw number that happens to look like an address only keeps an object a
// little longer.
void VM_PushStackRoots();

// Releases the items of one call's stack part [top, bottom) that lie above
// `limit` (limit <= bottom), typed by the map at the offset with the top
// `dropTop` modelled items absent (a call's result not yet pushed). Of the
// shapes the map keeps there, those whose items fill the part exactly type
// it: a string or value that all of them place at the same bytes is
// released; nothing else is (nothing at all when no shape fits).
void VMStack_ReleasePart(VMBuffer* buffer, uint32_t offset, int32_t dropTop, uint8_t* top, uint8_t* bottom,
                         uint8_t* limit);
// Releases everything a context's stack still holds below the outermost
// frame: the items of every call, the arguments and try records of every
// frame but the outermost (whose arguments VM_Execute hands back). The
// innermost call is typed at `offset` (its instruction in progress, or the
// point the code stopped at).
void VMStack_ReleaseAll(VMContext* ctx, uint32_t offset, int32_t dropTop, uint8_t* top);

// A part an exception dispatch abandons while the instruction that threw is
// still running (a built-in may still read its arguments): kept with the
// context and released by VMStack_ReleaseDeferred once that instruction has
// returned, before anything writes over the part.
void VMStack_DeferRelease(VMContext* ctx, VMBuffer* buffer, uint32_t offset, int32_t dropTop, uint8_t* top,
                          uint8_t* bottom, uint8_t* limit);
void VMStack_ReleaseDeferred(VMContext* ctx);
