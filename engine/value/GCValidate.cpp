// The collector's invariant checker (see GCValidate.h for the rules).
// It only reads: references are listed through each object's own GCMark in
// capture mode, so subclasses of other areas are checked with the same
// traversal the collector uses.
#include "engine/value/GCValidate.h"

#include <cstdarg>
#include <cstdio>

#include "engine/platform/Console.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"

namespace {

// Checks the object table in two passes, with a walk over the remembered sets between them, and
// gathers every failure in one Checker. The first pass compares each object with the table's and
// the generations' own records; the second lists each object's references and tests the generation
// and colour rules across them. The marking state, collected generation and slot range are read
// once at the start, so the collector must not advance during a check.
constexpr int32_t kPrintedViolations = 8;

struct Checker {
  std::vector<std::string>* report;
  int32_t violations = 0;

  // The print limit holds only for the console: a report receives every text, and the count rises
  // either way. The format attribute counts the implicit `this` as argument 1, hence 2 and 3.
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::string text = Platform_FormatV(format, args);
    va_end(args);
    if (report) {
      report->push_back(std::move(text));
    } else if (violations < kPrintedViolations) {
      GC_DebugPrint("GC invariant: %s\n", text.c_str());
    }
    ++violations;
  }
};

// The sign test comes first so that a negative slot never reaches the table lookup; the comparison
// then catches an object whose recorded slot holds something else.
bool Registered(const ZqrObjectBase* o) { return o->m_gcSlot >= 0 && GC_TableEntry(o->m_gcSlot) == o; }

bool Remembered(int32_t generation, const ZqrObjectBase* o) { return GC_IsRemembered(generation, o); }

struct SetCheck {
  Checker* c;
  int32_t generation;
};

void CheckRememberedEntry(ZqrObjectBase* o, void* data) {
  auto* check = static_cast<SetCheck*>(data);
  Checker& c = *check->c;
  const int32_t g = check->generation;
  // One failure is enough here: the later messages identify an object by its slot, which means
  // nothing outside the table.
  if (!Registered(o)) {
    c.Fail("remembered set %d holds an object outside the table", g);
    return;
  }
  if (!(o->m_flags & OBJECT_FLAG_REMEMBERED)) c.Fail("slot %d: in remembered set %d without flag 0x20", o->m_gcSlot, g);
  const int32_t og = GC_EffectiveGeneration(o);
  // An older object in a younger set is legitimate: a generation 3 object that refers to
  // generation 1 belongs in set 2.
  if (og < g) c.Fail("slot %d: generation %d in remembered set %d", o->m_gcSlot, og, g);
}

bool MarkedNow(const ZqrObjectBase* o) { return o->m_markStamp >= GCCollectionNumber; }

}  // namespace

int32_t GCValidate_Check(std::vector<std::string>* report) {
  Checker c{report};
  const int32_t length = GC_TableLength();
  const bool marking = GC_IsMarking();
  const int32_t collecting = GC_CollectingGeneration();
  // Half-open range: `low` is inside and `high` is outside, unlike a generation's slot range,
  // which includes both ends.
  int32_t low = 0, high = 0;
  GC_CollectedRange(&low, &high);

  // Table and generations.
  int32_t live = 0;
  for (int32_t s = 0; s < length; ++s) {
    ZqrObjectBase* o = GC_TableEntry(s);
    if (!o) continue;
    // Counted before the generation test, so an object with a bad generation still enters the live
    // total.
    ++live;
    if (o->m_gcSlot != s) c.Fail("slot %d holds an object that records slot %d", s, o->m_gcSlot);
    if (o->m_generation < 0 || o->m_generation >= GC_GENERATIONS) {
      c.Fail("slot %d: generation %d out of range", s, o->m_generation);
      // The generation indexes GCGenerations below, so a bad one must not get that far.
      continue;
    }
    if (GC_SlotGeneration(s) != o->m_generation) {
      c.Fail("slot %d: generation %d, noted as %d", s, o->m_generation, GC_SlotGeneration(s));
    }
    const GCGeneration& rec = GCGenerations[o->m_generation];
    if (s < rec.lowestSlot || s > rec.highestSlot) {
      c.Fail("slot %d: outside generation %d's slot range [%d, %d]", s, o->m_generation, rec.lowestSlot,
             rec.highestSlot);
    }
    if (!marking && (o->m_flags & OBJECT_FLAG_MARK_QUEUED)) c.Fail("slot %d: queued while no collection marks", s);
    // Marking trusts the mark instead of reading what it vouches for.
    if ((o->m_flags & OBJECT_FLAG_PLAIN_STRUCT) && !ZqrObjectBase_HasPlainShape(o)) {
      c.Fail("slot %d: marked as a plain struct without that shape", s);
    }
  }
  if (live != GC_LiveCount()) c.Fail("live count %d, table holds %d", GC_LiveCount(), live);
  if (!marking && GC_MarkListLength() != 0) c.Fail("%d mark entries left while idle", GC_MarkListLength());

  // Remembered sets.
  for (int32_t g = 0; g < GC_GENERATIONS; ++g) {
    SetCheck check{&c, g};
    GC_ForEachRemembered(g, &CheckRememberedEntry, &check);
  }

  // References: generations and colours.
  std::vector<ZqrObjectBase*> children;
  for (int32_t s = 0; s < length; ++s) {
    ZqrObjectBase* o = GC_TableEntry(s);
    // Objects whose slot or generation the first pass already reported are left out, as the rules
    // below depend on both.
    if (!o || o->m_gcSlot != s || o->m_generation < 0 || o->m_generation >= GC_GENERATIONS) continue;
    // A dead object may still refer to dead ones the sweep already freed.
    if (GC_IsCondemned(o)) continue;
    const int32_t og = GC_EffectiveGeneration(o);
    children.clear();
    GC_EnumerateReferences(o, &children);
    // Black means that marking will not come back to this object, so a white child seen only from
    // here would be missed.
    const bool black = marking && !(o->m_flags & OBJECT_FLAG_MARK_QUEUED) && !GC_IsPendingRoot(o) &&
                       (MarkedNow(o) || o->m_generation > collecting || s < low || s >= high);
    for (ZqrObjectBase* child : children) {
      if (!Registered(child)) {
        c.Fail("slot %d (kind %d) refers to an object outside the table", s, o->m_kind);
        continue;
      }
      if (GC_IsCondemned(child)) {
        c.Fail("slot %d (kind %d) refers to dead slot %d", s, o->m_kind, child->m_gcSlot);
        continue;
      }
      const int32_t cg = GC_EffectiveGeneration(child);
      // With og 3 and cg 1, the child must be in set 1 and the owner in set 2; with og 2 and cg 1
      // no generation lies between, and only the child is tested.
      if (cg >= 0 && cg < og) {
        if (!Remembered(cg, child)) {
          c.Fail("slot %d (generation %d) refers to slot %d (generation %d), which is not remembered", s, og,
                 child->m_gcSlot, cg);
        }
        for (int32_t h = cg + 1; h < og; ++h) {
          if (!Remembered(h, o)) {
            c.Fail("slot %d (generation %d) refers to generation %d but is not remembered in set %d", s, og, cg, h);
          }
        }
      }
      if (black) {
        const int32_t cs = child->m_gcSlot;
        if (cs >= low && cs < high && cg <= collecting && !MarkedNow(child) &&
            !(child->m_flags & OBJECT_FLAG_MARK_QUEUED) && !GC_IsPendingRoot(child)) {
          c.Fail("black slot %d (generation %d) refers to white slot %d (generation %d) that is not queued", s,
                 o->m_generation, cs, cg);
        }
      }
    }
  }
  return c.violations;
}
