// Counted pointer arrays with a virtual clear-element: the plain array
// forgets an element, the owning ones delete or free it.
// Invariant: Destroy clears every element through the most derived
// ClearElement (each class's destructor calls it, since a base destructor
// would only reach its own) and then frees the item array.
#pragma once

#include <cstdint>
#include <cstdlib>

template <class T>
class cArray {
 public:
  cArray() = default;
  cArray(const cArray&) = delete;
  cArray& operator=(const cArray&) = delete;
  virtual ~cArray() { Destroy(); }

  // Sets element i to null; false when i is out of range or there are no items.
  virtual bool ClearElement(int32_t i) {
    if (m_items == nullptr || i < 0 || i >= m_length) return false;
    m_items[i] = T{};
    return true;
  }

  void Destroy() {
    for (int32_t i = 0; i < m_length; ++i) ClearElement(i);
    std::free(m_items);
    m_items = nullptr;
    m_length = 0;
  }

  // Resizes to n slots; new slots are null, dropped slots are cleared first.
  void SetLength(int32_t n) {
    if (n < 0) n = 0;
    for (int32_t i = n; i < m_length; ++i) ClearElement(i);
    T* items = static_cast<T*>(std::realloc(m_items, sizeof(T) * size_t(n > 0 ? n : 1)));
    if (items == nullptr) std::abort();
    for (int32_t i = m_length; i < n; ++i) items[i] = T{};
    m_items = items;
    m_length = n;
  }

  int32_t Length() const { return m_length; }
  T& operator[](int32_t i) { return m_items[i]; }
  const T& operator[](int32_t i) const { return m_items[i]; }

 protected:
  int32_t m_length = 0;
  T* m_items = nullptr;
};

// Clearing an element deletes it.
template <class T>
class cOwningArrayDelete : public cArray<T*> {
 public:
  ~cOwningArrayDelete() override { this->Destroy(); }
  bool ClearElement(int32_t i) override {
    if (this->m_items == nullptr || i < 0 || i >= this->m_length) return false;
    delete this->m_items[i];
    this->m_items[i] = nullptr;
    return true;
  }
};

// Clearing an element frees it (engine blocks from malloc).
template <class T>
class cOwningArrayFree : public cArray<T*> {
 public:
  ~cOwningArrayFree() override { this->Destroy(); }
  bool ClearElement(int32_t i) override {
    if (this->m_items == nullptr || i < 0 || i >= this->m_length) return false;
    std::free(this->m_items[i]);
    this->m_items[i] = nullptr;
    return true;
  }
};
