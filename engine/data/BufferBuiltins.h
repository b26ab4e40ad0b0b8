// The buffer built-ins: the script face of the buffer table and of the
// buffer operations. Each checks its argument count, reads its arguments
// with the argument getters (a buffer argument as a ranged "buffer"
// reference), stores its result and only then raises its misuse
// error, so that a run with errors suppressed still sees that result.
#pragma once

#include <cstddef>

struct BuiltinListEntry;

// The registration list in registration order with its argument counts.
// The five asynchronous entries (buffer_save_async to
// buffer_async_group_option) are placeholders here; the asynchronous
// save-and-load module replaces them by name.
const BuiltinListEntry* BufferBuiltins_List(std::size_t* count);

// Makes sure both buffer locks exist, then registers the list (the buffer
// half of the "Buffers.." group; the vertex-buffer built-ins follow it).
void InitBufferFunctions();
