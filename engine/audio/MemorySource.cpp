// Memory source callbacks. Offsets come from the decoder and may be anything,
// so the arithmetic saturates instead of overflowing.
#include "engine/audio/MemorySource.h"

#include <cstring>

size_t MemorySource_Read(void* destination, size_t size, size_t count, void* source) {
  MemorySource* s = static_cast<MemorySource*>(source);
  if (!s || !destination || size == 0 || count == 0) return 0;
  const size_t wanted = count > SIZE_MAX / size ? SIZE_MAX : size * count;
  const int64_t left = s->size - s->position;
  if (left <= 0) return 0;
  const size_t n = uint64_t(left) < wanted ? size_t(left) : wanted;
  std::memcpy(destination, s->data + s->position, n);
  s->position += int64_t(n);
  return n;
}

int MemorySource_Seek(void* source, int64_t offset, int whence) {
  MemorySource* s = static_cast<MemorySource*>(source);
  if (!s) return -1;
  int64_t target = 0;
  bool overflow = false;
  switch (whence) {
    case 0: target = offset; break;
    case 1: overflow = __builtin_add_overflow(s->position, offset, &target); break;
    case 2: overflow = __builtin_sub_overflow(s->size, offset, &target); break;
    default: return -1;
  }
  if (overflow) {
    // Past either end: the sign of the offset says which one.
    s->position = (whence == 2 ? offset < 0 : offset > 0) ? s->size : 0;
    return -1;
  }
  if (target < 0) {
    s->position = 0;
    return -1;
  }
  if (target > s->size) {
    s->position = s->size;
    return -1;
  }
  s->position = target;
  return 0;
}

int MemorySource_Close(void*) { return 0; }

long MemorySource_Tell(void* source) {
  const MemorySource* s = static_cast<const MemorySource*>(source);
  return s ? long(s->position) : -1;
}
