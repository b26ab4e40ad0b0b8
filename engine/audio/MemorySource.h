// An in-memory sound read through the stream decoder's callback set. The
// position always lies in [0, size]: a seek outside it is refused with -1
// and pins the position to the nearer end.
#pragma once

#include <cstddef>
#include <cstdint>

struct MemorySource {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t position = 0;
};

// Copies up to size x count bytes; returns the bytes copied (not items).
size_t MemorySource_Read(void* destination, size_t size, size_t count, void* source);
// whence 0 from the start, 1 from the position, 2 back from the end.
int MemorySource_Seek(void* source, int64_t offset, int whence);
// The memory belongs to the sound's asset: nothing is freed.
int MemorySource_Close(void* source);
long MemorySource_Tell(void* source);
