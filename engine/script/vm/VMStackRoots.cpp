// The interpreter's value stacks as collector roots, and the release of the
// items an unwinding abandons. Invariant: the roots are found without
// knowing the types (any word that equals the address of a live object or
// array counts), so an item in the middle of an instruction is never missed;
// a release needs the types and takes them from the code's stack map, and a
// part whose size the map does not explain is left alone, so an item is
// never released twice.
#include "engine/script/vm/VMStackRoots.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/script/CompiledScript.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/script/vm/VMTry.h"
#include "engine/script/vm/VMValueStack.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"

namespace {

// The live objects and arrays of the collector's table by address, in an
// open-addressed hash set: a stack word costs one probe or two. Built once
// per collection (while it marks): an object made later lies outside the
// slots the collection can free, and an entry is trusted only while the
// table still holds its object in its slot, so a stale entry marks nothing.
class CLiveAddresses {
 public:
  void Build() {
    const int32_t length = GC_TableLength();
    size_t capacity = 16;
    while (capacity < size_t(length) * 2) capacity *= 2;
    m_entries.assign(capacity, Entry{});
    m_mask = capacity - 1;
    for (int32_t slot = 0; slot < length; ++slot) {
      ZqrObjectBase* o = GC_TableEntry(slot);
      if (!o) continue;
      Insert(reinterpret_cast<uintptr_t>(o), slot, false);
      if (o->m_kind == OBJECT_KIND_ARRAY) {
        if (auto* holder = dynamic_cast<GCArrayThing*>(o); holder && holder->m_array)
          Insert(reinterpret_cast<uintptr_t>(holder->m_array), slot, true);
      }
    }
  }

  void MarkWord(uintptr_t word) const {
    // Objects and array records are at least 8-byte aligned.
    if (word == 0 || (word & 7) != 0) return;
    for (size_t i = Hash(word);; i = (i + 1) & m_mask) {
      const Entry& e = m_entries[i];
      if (e.key == 0) return;
      if (e.key != word) continue;
      ZqrObjectBase* o = GC_TableEntry(e.slot);
      if (!o) return;
      if (e.array) {
        if (o->m_kind != OBJECT_KIND_ARRAY) return;
        auto* holder = dynamic_cast<GCArrayThing*>(o);
        if (!holder || reinterpret_cast<uintptr_t>(holder->m_array) != word) return;
      } else if (reinterpret_cast<uintptr_t>(o) != word) {
        return;
      }
      // A stale word must not bring back what an earlier collection condemned.
      if (!GC_IsCondemned(o)) GC_MarkPush(o, true);
      return;
    }
  }

  // Every 8-byte word at 4-byte steps: items lie at 4-byte alignment.
  void MarkRange(const uint8_t* from, const uint8_t* to) const {
    for (const uint8_t* p = from; p + sizeof(uintptr_t) <= to; p += 4) {
      uintptr_t word;
      std::memcpy(&word, p, sizeof word);
      MarkWord(word);
    }
  }

 private:
  struct Entry {
    uintptr_t key = 0;
    int32_t slot = -1;
    bool array = false;  // key is the array record of the holder in slot
  };

  size_t Hash(uintptr_t key) const { return size_t((uint64_t(key) >> 3) * 0x9E3779B97F4A7C15ull >> 20) & m_mask; }

  void Insert(uintptr_t key, int32_t slot, bool array) {
    size_t i = Hash(key);
    while (m_entries[i].key != 0 && m_entries[i].key != key) i = (i + 1) & m_mask;
    m_entries[i] = {key, slot, array};
  }

  std::vector<Entry> m_entries;
  size_t m_mask = 0;
};

// The set of the collection that is marking now (rebuilt for each one);
// outside marking each call builds its own.
CLiveAddresses g_live;
uint32_t g_liveCollection = 0;

}  // namespace

void VM_PushStackRoots() {
  if (!VM_CurrentContext) return;
  CLiveAddresses fresh;
  const CLiveAddresses* live = &fresh;
  if (GC_IsMarking()) {
    if (g_liveCollection != GCCollectionNumber) {
      g_live.Build();
      g_liveCollection = GCCollectionNumber;
    }
    live = &g_live;
  } else {
    fresh.Build();
  }
  for (const VMContext* ctx = VM_CurrentContext; ctx; ctx = ctx->outer) {
    if (!ctx->stackBlock) continue;
    const uint8_t* end = ctx->stackBlock + ctx->stackSize;
    const uint8_t* from = ctx->sp ? ctx->sp : end;
    // A call through a value may lay its arguments out below the stack
    // pointer before it calls.
    if (ctx->lowWater && ctx->lowWater < from) from = ctx->lowWater;
    if (from < ctx->stackBlock) from = ctx->stackBlock;
    live->MarkRange(from, end);
    live->MarkWord(reinterpret_cast<uintptr_t>(Script_Object(ctx->self)));
    live->MarkWord(reinterpret_cast<uintptr_t>(Script_Object(ctx->other)));
  }
}

namespace {

// Whether the items of a shape (the top `count` of them, from the top down)
// fill the part exactly; a with record's size is read from its first word.
bool ShapeFits(const VMStackShape& shape, int32_t count, const uint8_t* top, const uint8_t* bottom) {
  const uint8_t* at = top;
  for (int32_t i = count - 1; i >= 0; --i) {
    uint32_t size = VM_StackSlotSize(shape.types[i]);
    if (shape.types[i] == VMSTACKMAP_WITH_RECORD) {
      if (at + 8 > bottom) return false;
      size = VMStack_WithRecordBytes(VMStack_Read<uint64_t>(at));
    }
    at += size;
    if (at > bottom) return false;
  }
  return at == bottom;
}

// What a release does with an item of a type: shapes that differ only in
// types released alike (a real or a 64-bit integer; 4-byte numbers) are
// the same to it.
uint8_t ReleaseClass(uint8_t type) {
  switch (type) {
    case VMTYPE_INT64:
      return VMTYPE_DOUBLE;
    case VMTYPE_FLOAT:
    case VMTYPE_BOOL:
      return VMTYPE_INT32;
    default:
      return type;
  }
}

bool ReleasedAlike(const VMStackShape& a, const VMStackShape& b, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (ReleaseClass(a.types[i]) != ReleaseClass(b.types[i])) return false;
  return true;
}

}  // namespace

void VMStack_ReleasePart(VMBuffer* buffer, uint32_t offset, int32_t dropTop, uint8_t* top, uint8_t* bottom,
                         uint8_t* limit) {
  if (!top || top >= bottom) return;
  VMStackShape shapes[VM_STACK_MAX_SHAPES];
  const int32_t n = VMBuffer_StackShapesAt(buffer, offset, shapes);
  // The part's items are typed by the one shape that fills it; shapes that
  // fill it as well must release alike, else nothing is released.
  const VMStackShape* chosen = nullptr;
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = shapes[i].count - dropTop;
    if (c < 0 || !ShapeFits(shapes[i], c, top, bottom)) continue;
    if (!chosen) {
      chosen = &shapes[i];
      count = c;
    } else if (c != count || !ReleasedAlike(*chosen, shapes[i], c)) {
      return;
    }
  }
  if (!chosen) return;
  uint8_t* p = top;
  for (int32_t i = count - 1; i >= 0 && p < limit; --i) {
    const uint8_t type = chosen->types[i];
    if (type == VMSTACKMAP_WITH_RECORD) {
      p += VMStack_WithRecordBytes(VMStack_Read<uint64_t>(p));  // instances only: nothing to release
      continue;
    }
    VMStack_ReleaseItem(type, p);
    p += VM_StackSlotSize(type);
  }
}

namespace {

uint8_t* StackAt(const VMContext* ctx, int32_t distance) {
  return distance < 0 ? nullptr : ctx->stackBlock + ctx->stackSize - distance;
}

struct VMReleasePart {
  VMBuffer* buffer;
  uint32_t offset;
  int32_t dropTop;
  uint8_t* top;
  uint8_t* bottom;
  uint8_t* limit;
};
using VMReleaseParts = std::vector<VMReleasePart>;

}  // namespace

void VMStack_ReleaseAll(VMContext* ctx, uint32_t offset, int32_t dropTop, uint8_t* top) {
  uint8_t* frame = ctx->frame;
  VMBuffer* buffer = ctx->buffer;
  uint8_t* args = ctx->arguments;
  int32_t argc = ctx->argumentCount;
  ZqrObjectBase* locals = ctx->locals;
  bool localsSupplied = ctx->localsSupplied != 0;
  while (frame) {
    VMStack_ReleasePart(buffer, offset, dropTop, top, frame, frame);
    const VMFrame f = VMStack_Read<VMFrame>(frame);
    // A broken frame ends the walk: what lies beyond it is left, not guessed.
    if (f.marker != VM_FRAME_MARKER) break;
    VM_FreeTryRecords(frame);
    if (f.callerFrame < 0) break;
    for (int32_t i = 0; i < argc; ++i) VMStack_ReleaseItem(VMTYPE_VALUE, args + size_t(i) * 16);
    // A called script's own locals (the outermost call's are VM_Execute's).
    if (!localsSupplied) VM_ReleaseOwnedLocals(ctx, locals);
    locals = f.locals;
    localsSupplied = f.callerLocalsSupplied != 0;
    buffer = f.buffer;
    offset = f.returnPc;
    dropTop = 1;  // the call's result is not there yet
    top = StackAt(ctx, f.callerTop);
    args = StackAt(ctx, f.callerArgs);
    argc = f.callerArgCount;
    frame = StackAt(ctx, f.callerFrame);
  }
}

void VMStack_DeferRelease(VMContext* ctx, VMBuffer* buffer, uint32_t offset, int32_t dropTop, uint8_t* top,
                          uint8_t* bottom, uint8_t* limit) {
  auto* parts = static_cast<VMReleaseParts*>(ctx->releases);
  if (!parts) ctx->releases = parts = new VMReleaseParts;
  parts->push_back({buffer, offset, dropTop, top, bottom, limit});
}

void VMStack_ReleaseDeferred(VMContext* ctx) {
  auto* parts = static_cast<VMReleaseParts*>(ctx->releases);
  if (!parts) return;
  ctx->releases = nullptr;
  for (const VMReleasePart& part : *parts)
    VMStack_ReleasePart(part.buffer, part.offset, part.dropTop, part.top, part.bottom, part.limit);
  delete parts;
}
