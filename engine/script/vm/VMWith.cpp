// `with` blocks: pushenv leaves a record on the value stack and switches
// self; popenv steps to the next instance or restores self and other.
// Invariant: a list record's array is linked in the context's with-list
// chain from pushenv until the popenv that frees it, so an error leaving
// the context frees every array still in use.
#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Variable.h"

namespace {

// A list record's array: the chain link, then one entry per instance.
struct VMWithList {
  // Links to the list opened just before this one in the same context, so the chain runs from
  // newest to oldest.
  VMWithList* next;
  int64_t count;
  // Declared with one entry but allocated with room for the whole count, so the entries follow the
  // header in the same block.
  uint64_t entries[1];
};

// Record layouts in 8-byte words from the lowest address: single is {0, other, self}, pair is
// {second instance, 0, other, self}, list is {-1, cursor, array, other, self}. The saved other and
// self close every layout, which lets popenv restore them from the record's size alone.
constexpr size_t kWithSingleBytes = 24;
constexpr size_t kWithPairBytes = 32;
constexpr size_t kWithListBytes = 40;

uint64_t InstanceWord(CInstance* instance) { return uint64_t(reinterpret_cast<uintptr_t>(instance)); }
CInstance* WordInstance(uint64_t word) { return reinterpret_cast<CInstance*>(uintptr_t(word)); }

// The stack grows downwards, and the first word given lands at the new sp. That word is the one
// popenv reads to tell the layouts apart.
uint8_t* PushWithWords(uint8_t* sp, std::initializer_list<uint64_t> words) {
  sp -= words.size() * 8;
  size_t i = 0;
  for (uint64_t w : words) VMStack_Write(sp + 8 * i++, w);
  return sp;
}

// The instances a target names, in collection order.
struct WithCollector {
  CInstance** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  ~WithCollector() { MemoryManager_Free(items); }
  // Matches the hook's callback shape, with the collector passed as the cookie. Null instances are
  // dropped, so a stored entry can't be mistaken for the zero that ends a list. Capacity goes 8,
  // 16, 32 and so on.
  static void Add(CInstance* instance, void* cookie) {
    auto* c = static_cast<WithCollector*>(cookie);
    if (!instance) return;
    if (c->count == c->capacity) {
      c->capacity = c->capacity ? c->capacity * 2 : 8;
      auto* grown = static_cast<CInstance**>(
          MemoryManager_Allocate(sizeof(CInstance*) * size_t(c->capacity), __FILE__, __LINE__, false));
      if (c->count) std::memcpy(static_cast<void*>(grown), c->items, sizeof(CInstance*) * size_t(c->count));
      MemoryManager_Free(c->items);
      c->items = grown;
    }
    c->items[c->count++] = instance;
  }
};

// Runs the body for no instance. It still pushes a single record holding the current self and
// other, so the matching popenv has a record to remove and restores the same pair.
uint8_t* SkipWithBody(uint32_t word, uint8_t* sp, VMContext* ctx) {
  sp = PushWithWords(sp, {0, InstanceWord(ctx->other), InstanceWord(ctx->self)});
  // The branch offset counts 4-byte words from this instruction: at offset 100 with a branch of 5,
  // pc becomes 120 and nextIndex comes from indexTable[30]. Both must move together, as they
  // describe the same position.
  const uint32_t target = uint32_t(int64_t(ctx->instructionOffset) + int64_t(VM_BranchOffset(word)) * 4);
  ctx->pc = target;
  ctx->nextIndex = ctx->indexTable[target / 4];
  return sp;
}

// The record is written from the context before self and other are replaced; the other order would
// lose the values popenv has to restore.
uint8_t* EnterSingle(uint8_t* sp, VMContext* ctx, CInstance* self, CInstance* other) {
  sp = PushWithWords(sp, {0, InstanceWord(ctx->other), InstanceWord(ctx->self)});
  ctx->self = self;
  ctx->other = other;
  ArrayOwnerContext = self;
  return sp;
}

// Picks the smallest record for the number found. Two instances run in collection order, three or
// more in reverse. For A, B, C the entries are 0, A, B and C starts; popenv then lowers the cursor
// from 3 to 2 (B), to 1 (A), and to 0, where the zero entry ends the loop.
uint8_t* EnterCollected(uint32_t word, uint8_t* sp, VMContext* ctx, const WithCollector& found) {
  CInstance* previous = ctx->self;
  if (found.count == 0) return SkipWithBody(word, sp, ctx);
  if (found.count == 1) return EnterSingle(sp, ctx, found.items[0], previous);
  if (found.count == 2) {
    sp = PushWithWords(sp, {InstanceWord(found.items[1]), 0, InstanceWord(ctx->other), InstanceWord(previous)});
  } else {
    // Each entry holds the instance before it; the last one runs first.
    auto* list = static_cast<VMWithList*>(
        MemoryManager_Allocate(sizeof(VMWithList) + sizeof(uint64_t) * size_t(found.count), __FILE__, __LINE__, false));
    list->count = found.count;
    for (int32_t i = 0; i < found.count; ++i) list->entries[i] = i == 0 ? 0 : InstanceWord(found.items[i - 1]);
    list->next = static_cast<VMWithList*>(ctx->withLists);
    ctx->withLists = list;
    sp = PushWithWords(sp, {uint64_t(-1), uint64_t(found.count), uint64_t(reinterpret_cast<uintptr_t>(list)),
                            InstanceWord(ctx->other), InstanceWord(previous)});
  }
  ctx->self = found.count == 2 ? found.items[0] : found.items[found.count - 1];
  ctx->other = previous;
  ArrayOwnerContext = ctx->self;
  return sp;
}

// Walks the links rather than the nodes, so removing the head needs no special case and a list
// that isn't the newest can be taken out too.
void UnlinkWithList(VMContext* ctx, VMWithList* list) {
  for (void** link = &ctx->withLists; *link; link = reinterpret_cast<void**>(&static_cast<VMWithList*>(*link)->next)) {
    if (*link == list) {
      *link = list->next;
      break;
    }
  }
  MemoryManager_Free(list);
}

// The collector's array is only needed while the record is built, since the instances are copied
// into the record or list; its destructor frees it on return. Without a hook nothing is found and
// the body is skipped.
uint8_t* CollectWith(uint32_t word, uint8_t* sp, VMContext* ctx, int32_t target) {
  WithCollector found;
  if (VM_Hooks.withInstances) VM_Hooks.withInstances(target, &WithCollector::Add, &found);
  return EnterCollected(word, sp, ctx, found);
}

}  // namespace

// Pops the target and enters the body through one of the helpers above, each of which leaves
// exactly one record. With the flag bit set the target is an object value on top of the stack;
// otherwise a 4-byte scope number is there.
uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  if (word & 0x800000u) {
    const RValue v = VMStack_Read<RValue>(sp);
    if (RValue_Kind(&v) != VALUE_OBJECT || !v.obj) {
      VM_Error(ctx, "FOo");
      return sp;
    }
    VMStack_ReleaseItem(VMTYPE_VALUE, sp);
    return EnterSingle(sp + 16, ctx, Script_Instance(v.obj), ctx->self);
  }
  if (sp + 4 > ctx->frame) {
    VM_Error(ctx, "DoPushEnv :: nothing to pop below the frame");
    return sp;
  }
  const int32_t scope = VMStack_Read<int32_t>(sp);
  switch (scope) {
    // The real target is a 16-byte value above the 4-byte scope, hence the 20 bytes checked and
    // popped.
    case -9: {
      if (sp + 20 > ctx->frame) {
        VM_Error(ctx, "DoPushEnv :: nothing to pop below the frame");
        return sp;
      }
      const RValue v = VMStack_Read<RValue>(sp + 4);
      const uint32_t kind = RValue_Kind(&v);
      if (kind == VALUE_UNDEFINED) return SkipWithBody(word, sp + 20, ctx);
      if (kind == VALUE_OBJECT && v.obj) {
        CInstance* target = Script_Instance(v.obj);
        VMStack_ReleaseItem(VMTYPE_VALUE, sp + 4);
        return EnterSingle(sp + 20, ctx, target, ctx->self);
      }
      if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
          kind == VALUE_STRING || kind == VALUE_REF) {
        // A reference carries its id in the low 32 bits; other kinds are converted. The id is
        // taken before the release because converting a string needs its text.
        const int32_t id = kind == VALUE_REF ? int32_t(v.i64 & 0xFFFFFFFF) : ZqrGI32(&v, 0);
        VMStack_ReleaseItem(VMTYPE_VALUE, sp + 4);
        // Negative ids have no special meaning here: a value of -1 skips the body, while a scope
        // of -1 enters self.
        if (id < 0) return SkipWithBody(word, sp + 20, ctx);
        return CollectWith(word, sp + 20, ctx, id);
      }
      Error_Raise("invalid with reference");
      return sp;
    }
    case -1:
    case -6:
      return EnterSingle(sp + 4, ctx, ctx->self, ctx->self);
    case -2:
      // Self and other trade places for the body.
      return EnterSingle(sp + 4, ctx, ctx->other, ctx->self);
    case -3:
      return CollectWith(word, sp + 4, ctx, -3);
    case -5:
      Error_Raise("Cannot use global in with statement");
      return sp;
    case -7:
      Error_Raise("Cannot use local in with statement");
      return sp;
    default:
      if (scope < 0) return SkipWithBody(word, sp + 4, ctx);
      return CollectWith(word, sp + 4, ctx, scope);
  }
}

// The first word of the record selects the layout: -1 for a list, 0 for a single, and anything
// else is the pair's second instance. An early leave drops the record without running further
// instances.
uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMContext* ctx) {
  const bool leave = ((word >> 16) & 0xFF) == 0xF0;
  if (sp + kWithSingleBytes > ctx->frame) {
    VM_Error(ctx, "DoPopEnv :: no with record above the frame");
    return sp;
  }
  const uint64_t head = VMStack_Read<uint64_t>(sp);
  size_t recordBytes = kWithSingleBytes;
  if (head == uint64_t(-1)) {
    if (sp + kWithListBytes > ctx->frame) {
      VM_Error(ctx, "DoPopEnv :: no with record above the frame");
      return sp;
    }
    auto* list = reinterpret_cast<VMWithList*>(uintptr_t(VMStack_Read<uint64_t>(sp + 16)));
    uint64_t cursor = VMStack_Read<uint64_t>(sp + 8);
    if (!leave && cursor > 0) {
      --cursor;
      const uint64_t entry = list->entries[cursor];
      if (entry != 0) {
        // The lowered cursor is stored back in the record, so the next popenv goes on from here.
        // The saved pair and the context's other stay as they are for the whole loop.
        VMStack_Write(sp + 8, cursor);
        ctx->self = WordInstance(entry);
        ArrayOwnerContext = ctx->self;
        const uint32_t target = uint32_t(int64_t(ctx->instructionOffset) + int64_t(VM_BranchOffset(word)) * 4);
        ctx->pc = target;
        ctx->nextIndex = ctx->indexTable[target / 4];
        return sp;
      }
    }
    // Reached on an early leave or when the entries are used up. The array goes now because the
    // record holding its address is about to be popped.
    UnlinkWithList(ctx, list);
    recordBytes = kWithListBytes;
  } else if (head != 0) {
    if (sp + kWithPairBytes > ctx->frame) {
      VM_Error(ctx, "DoPopEnv :: no with record above the frame");
      return sp;
    }
    if (!leave) {
      // The second instance runs; the record becomes a single pass.
      ctx->self = WordInstance(head);
      ArrayOwnerContext = ctx->self;
      const uint32_t target = uint32_t(int64_t(ctx->instructionOffset) + int64_t(VM_BranchOffset(word)) * 4);
      ctx->pc = target;
      ctx->nextIndex = ctx->indexTable[target / 4];
      // Dropping only the first word leaves {0, other, self}, a valid single record, so the next
      // popenv ends the loop.
      return sp + 8;
    }
    recordBytes = kWithPairBytes;
  }
  // For a list of 40 bytes these are offsets 24 and 32; for a single of 24 bytes they are 8 and
  // 16.
  ctx->other = WordInstance(VMStack_Read<uint64_t>(sp + recordBytes - 16));
  ctx->self = WordInstance(VMStack_Read<uint64_t>(sp + recordBytes - 8));
  ArrayOwnerContext = ctx->self;
  return sp + recordBytes;
}

void VM_FreeWithLists(VMContext* ctx) { VM_FreeWithListsDownTo(ctx, nullptr); }

// Frees from the newest list back to `keep`, which stays linked along with everything older. A
// null `keep`, or one that isn't on the chain, empties the chain.
void VM_FreeWithListsDownTo(VMContext* ctx, void* keep) {
  while (ctx->withLists && ctx->withLists != keep) {
    auto* list = static_cast<VMWithList*>(ctx->withLists);
    ctx->withLists = list->next;
    MemoryManager_Free(list);
  }
}
