// The interpreter's value stacks as collector roots, and the release of the
// items an unwinding abandons. Invariant: the roots are found without
// knowing the types (any word that equals the address of a live object or
// array counts), so an item in the middle of an instruction is never missed;
// a release needs the types and takes them from the code's stack map: it
// frees only what every shape of the map that explains the part's size
// places alike, so an item is never released twice.
#include "engine/script/vm/VMStackRoots.h"

#include <algorithm>
#include <cstring>
#include <iterator>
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

// An item a release frees: where it lies (bytes below the part's top) and
// its type.
struct VMHeldItem {
  uint32_t at;
  uint8_t type;
  bool operator<(const VMHeldItem& o) const { return at != o.at ? at < o.at : type < o.type; }
};

// The items that the shape's bottom `count` items place in the part, from the
// top down; false unless they fill it exactly. A with record's size is read
// from its first word.
bool HeldItems(const VMStackShape& shape, int32_t count, const uint8_t* top, const uint8_t* bottom,
               std::vector<VMHeldItem>* held) {
  held->clear();
  const uint8_t* at = top;
  for (int32_t i = count - 1; i >= 0; --i) {
    const uint8_t type = shape.types[i];
    uint32_t size = VM_StackSlotSize(type);
    if (type == VMSTACKMAP_WITH_RECORD) {
      if (at + 8 > bottom) return false;
      size = VMStack_WithRecordBytes(VMStack_Read<uint64_t>(at));  // instances only: nothing to release
    } else if (type == VMTYPE_STRING || type == VMTYPE_VALUE) {
      held->push_back({uint32_t(at - top), type});
    }
    at += size;
    if (at > bottom) return false;
  }
  return at == bottom;
}

}  // namespace

void VMStack_ReleasePart(VMBuffer* buffer, uint32_t offset, int32_t dropTop, uint8_t* top, uint8_t* bottom,
                         uint8_t* limit) {
  if (!top || top >= bottom) return;
  VMStackShape shapes[VM_STACK_MAX_SHAPES];
  const int32_t n = VMBuffer_StackShapesAt(buffer, offset, shapes);
  // The stack's real shape is one of those that fill the part exactly, so an
  // item that all of them place alike is there; one they disagree on is left.
  std::vector<VMHeldItem> agreed, held, common;
  bool fits = false;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = shapes[i].count - dropTop;
    if (c < 0 || !HeldItems(shapes[i], c, top, bottom, &held)) continue;
    if (!fits) {
      agreed.swap(held);
      fits = true;
      continue;
    }
    common.clear();
    std::set_intersection(agreed.begin(), agreed.end(), held.begin(), held.end(), std::back_inserter(common));
    agreed.swap(common);
  }
  for (const VMHeldItem& item : agreed)
    if (top + item.at < limit) VMStack_ReleaseItem(item.type, top + item.at);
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
