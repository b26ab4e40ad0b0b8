// Argument padding for native calls and the table of the counts natives are
// registered with. The table is an open-addressed set keyed by the function
// address; it only grows (registration and function-object creation) and is
// read on every call of a method value that wraps a native.
#include "engine/value/NativeFunction.h"

#include <cstring>

#include "engine/value/MemoryManager.h"

namespace {

struct NativeArgSlot {
  NativeFunction fn;
  int32_t count;
};

NativeArgSlot* g_nativeSlots = nullptr;
uint32_t g_nativeCapacity = 0;  // power of two, or 0
uint32_t g_nativeUsed = 0;

uint32_t NativeSlotHome(NativeFunction fn, uint32_t capacity) {
  uint64_t bits = reinterpret_cast<uintptr_t>(fn);
  bits ^= bits >> 33;
  bits *= 0xFF51AFD7ED558CCDull;
  bits ^= bits >> 33;
  return static_cast<uint32_t>(bits) & (capacity - 1);
}

NativeArgSlot* NativeSlotFind(NativeFunction fn) {
  if (g_nativeCapacity == 0) return nullptr;
  for (uint32_t i = NativeSlotHome(fn, g_nativeCapacity);; i = (i + 1) & (g_nativeCapacity - 1)) {
    NativeArgSlot* slot = &g_nativeSlots[i];
    if (slot->fn == fn || slot->fn == nullptr) return slot;
  }
}

void NativeSlotsGrow() {
  const uint32_t capacity = g_nativeCapacity ? g_nativeCapacity * 2 : 1024;
  auto* slots =
      static_cast<NativeArgSlot*>(MemoryManager_Allocate(sizeof(NativeArgSlot) * capacity, __FILE__, __LINE__, true));
  NativeArgSlot* old = g_nativeSlots;
  const uint32_t oldCapacity = g_nativeCapacity;
  g_nativeSlots = slots;
  g_nativeCapacity = capacity;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].fn != nullptr) *NativeSlotFind(old[i].fn) = old[i];
  }
  MemoryManager_Release(old);
}

constexpr int32_t kPaddedInline = 16;

// The padded block: the caller's values bit for bit, then undefined. On exit
// the caller's slots get back what the built-in left there (it may have
// taken a value over), and whatever it stored in the padding is released.
class CPaddedArgs {
 public:
  CPaddedArgs(RValue* args, int32_t argc, int32_t declared) : m_args(args), m_argc(argc), m_declared(declared) {
    m_values = declared <= kPaddedInline
                   ? m_inline
                   : static_cast<RValue*>(MemoryManager_Allocate(sizeof(RValue) * static_cast<size_t>(declared),
                                                                 __FILE__, __LINE__, false));
    if (argc > 0) std::memcpy(m_values, args, sizeof(RValue) * static_cast<size_t>(argc));
    for (int32_t i = argc; i < declared; ++i) {
      m_values[i].flags = 0;
      RValue_InitUndefined(&m_values[i]);
    }
  }
  ~CPaddedArgs() {
    if (m_argc > 0) std::memcpy(m_args, m_values, sizeof(RValue) * static_cast<size_t>(m_argc));
    for (int32_t i = m_argc; i < m_declared; ++i) RValue_Free(&m_values[i]);
    if (m_values != m_inline) MemoryManager_Release(m_values);
  }
  CPaddedArgs(const CPaddedArgs&) = delete;
  CPaddedArgs& operator=(const CPaddedArgs&) = delete;
  RValue* Values() { return m_values; }

 private:
  RValue* m_args;
  int32_t m_argc;
  int32_t m_declared;
  RValue* m_values;
  RValue m_inline[kPaddedInline];
};

}  // namespace

void NativeFunction_Call(NativeFunction fn, int32_t declared, RValue* result, CInstance* self, CInstance* other,
                         int32_t argc, RValue* args) {
  if (argc < 0 || args == nullptr) argc = 0;
  if (argc >= declared) {
    fn(result, self, other, argc, args);
    return;
  }
  CPaddedArgs padded(args, argc, declared);
  fn(result, self, other, argc, padded.Values());
}

void NativeFunction_CallNoted(NativeFunction fn, RValue* result, CInstance* self, CInstance* other, int32_t argc,
                              RValue* args) {
  NativeFunction_Call(fn, NativeFunction_ArgCount(fn), result, self, other, argc, args);
}

void NativeFunction_NoteArgCount(NativeFunction fn, int32_t count) {
  if (fn == nullptr || count <= 0) return;
  if ((g_nativeUsed + 1) * 2 > g_nativeCapacity) NativeSlotsGrow();
  NativeArgSlot* slot = NativeSlotFind(fn);
  if (slot->fn == nullptr) {
    slot->fn = fn;
    slot->count = count;
    ++g_nativeUsed;
  } else if (count > slot->count) {
    slot->count = count;
  }
}

int32_t NativeFunction_ArgCount(NativeFunction fn) {
  const NativeArgSlot* slot = NativeSlotFind(fn);
  return slot != nullptr && slot->fn == fn && fn != nullptr ? slot->count : -1;
}
