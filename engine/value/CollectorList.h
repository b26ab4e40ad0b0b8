// The collector's working lists, which grow to millions of entries in a
// collection of a large heap: vectors whose blocks come from the memory
// manager without the zero fill of operator new, and whose added elements
// are left as they are. Invariant: every element is written before it is
// read, so neither fill is missed.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "engine/value/MemoryManager.h"

template <class T>
struct UnclearedAllocator {
  using value_type = T;
  UnclearedAllocator() = default;
  template <class U>
  explicit UnclearedAllocator(const UnclearedAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(MemoryManager_AllocateNoClear(n * sizeof(T))); }
  void deallocate(T* p, size_t) { MemoryManager_Release(p); }
  // A resize leaves the elements it adds as they are.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  bool operator==(const UnclearedAllocator&) const { return true; }
};
template <class T>
using CollectorList = std::vector<T, UnclearedAllocator<T>>;
