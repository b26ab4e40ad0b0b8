// The desync diff. Values of different kinds are reported by their kind line
// only: the pair is not read further, so neither side is read as a kind it
// does not hold.
#include "engine/net/rollback/RollbackDiff.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "engine/net/rollback/RollbackDetached.h"
#include "engine/net/rollback/RollbackVars.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/VariableNames.h"

namespace {

// Prints where the bytes of two saved states first part, then decodes both and reports the
// differences field by field. RollbackDiff_Compare reads the leading frame and room fields,
// decodes the instances and pairs them by their position in the two lists. One walk object takes
// the pairs in turn: it compares plain fields directly, pairs variables in Maps, and lets Values
// branch by kind into Arrays and Objects, which call back into Values for what they hold. The walk
// keeps the pair number and object name for the messages, and the set of slots already met.
#define ROLLBACK_DIFF_PRINT(...) Platform_ConsolePrintf(PlatformConsole::Output, __VA_ARGS__)

class RollbackDiffWalk {
 public:
  // The set holds slots of both sides and lives as long as the walk, which covers all instance
  // pairs. A value shared by two instances is therefore compared at the first and skipped at the
  // second.
  RollbackDiffWalk() : visited_(8) { visited_.max_load_factor(1.0f); }

  // The pair number and name are set first because the helpers print them. The name comes from the
  // base side, so a pair with different object indexes is still reported under the base's object.
  // Neither pointer may be null.
  void Instances(int32_t n, CInstance* a, CInstance* b) {
    n_ = n;
    name_ = Object_GetName(a->m_objectIndex);
    Uint("m_Instflags", a->m_instanceFlags, b->m_instanceFlags);
    Int("i_objectindex", a->m_objectIndex, b->m_objectIndex);
    Int("i_spriteindex", a->m_spriteIndex, b->m_spriteIndex);
    Float("i_sequencePos", a->m_sequencePosition, b->m_sequencePosition);
    Float("i_lastSequencePos", a->m_sequenceExtra, b->m_sequenceExtra);
    Float("i_sequenceDir", a->m_sequenceSpeedFactor, b->m_sequenceSpeedFactor);
    Float("i_imageindex", a->m_imageIndex, b->m_imageIndex);
    Float("i_imagespeed", a->m_imageSpeed, b->m_imageSpeed);
    Float("i_imagescalex", a->m_imageXScale, b->m_imageXScale);
    Float("i_imagescaley", a->m_imageYScale, b->m_imageYScale);
    Float("i_imageangle", a->m_imageAngle, b->m_imageAngle);
    Float("i_imagealpha", a->m_imageAlpha, b->m_imageAlpha);
    Uint("i_imageblend", a->m_imageBlend, b->m_imageBlend);
    Int("i_maskindex", a->m_maskIndex, b->m_maskIndex);
    Float("i_depth", a->m_depth, b->m_depth);
    Float("i_x", a->m_x, b->m_x);
    Float("i_y", a->m_y, b->m_y);
    Float("i_xstart", a->m_xStart, b->m_xStart);
    Float("i_ystart", a->m_yStart, b->m_yStart);
    Float("i_xprevious", a->m_xPrevious, b->m_xPrevious);
    Float("i_yprevious", a->m_yPrevious, b->m_yPrevious);
    Float("i_direction", a->m_direction, b->m_direction);
    Float("i_speed", a->m_speed, b->m_speed);
    Float("i_friction", a->m_friction, b->m_friction);
    Float("i_gravitydir", a->m_gravityDirection, b->m_gravityDirection);
    Float("i_gravity", a->m_gravity, b->m_gravity);
    Float("i_hspeed", a->m_hspeed, b->m_hspeed);
    Float("i_vspeed", a->m_vspeed, b->m_vspeed);
    // m_bbox is stored left, top, right, bottom, so printing left, right, top, bottom needs the
    // indexes 0, 2, 1, 3.
    Float("i_bbox.left", a->m_bbox[0], b->m_bbox[0]);
    Float("i_bbox.right", a->m_bbox[2], b->m_bbox[2]);
    Float("i_bbox.top", a->m_bbox[1], b->m_bbox[1]);
    Float("i_bbox.bottom", a->m_bbox[3], b->m_bbox[3]);
    // The persistent bit is also part of m_Instflags above, so a change in it gives two lines: the
    // whole flag word and this readable 0 or 1.
    Int("persistent", (a->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0,
        (b->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    for (int32_t k = 0; k < INSTANCE_ALARM_COUNT; ++k) Int("timer[]", a->m_alarms[k], b->m_alarms[k]);
    const CPathAndTimeline* p = a->m_pathState;
    const CPathAndTimeline* q = b->m_pathState;
    // Path fields are read only when both sides have the record. If one side has it, a single
    // existence line stands for all of them; if neither has, nothing is printed.
    if (p && q) {
      Int("pPath->i_pathindex", p->pathIndex, q->pathIndex);
      Float("pPath->i_pathposition", p->pathPosition, q->pathPosition);
      Float("pPath->i_pathpositionprevious", p->pathPositionPrevious, q->pathPositionPrevious);
      Float("pPath->i_pathspeed", p->pathSpeed, q->pathSpeed);
      Float("pPath->i_pathscale", p->pathScale, q->pathScale);
      Float("pPath->i_pathorientation", p->pathOrientation, q->pathOrientation);
      Int("pPath->i_pathend", p->pathEndAction, q->pathEndAction);
      Float("pPath->i_pathxstart", p->pathXOffset, q->pathXOffset);
      Float("pPath->i_pathystart", p->pathYOffset, q->pathYOffset);
      Int("pPath->i_timelineindex", p->timelineIndex, q->timelineIndex);
      Float("pPath->i_timelineprevposition", p->timelinePositionPrevious, q->timelinePositionPrevious);
      Float("pPath->i_timelineposition", p->timelinePosition, q->timelinePosition);
      Float("pPath->i_timelinespeed", p->timelineSpeed, q->timelineSpeed);
    } else if (p || q) {
      ROLLBACK_DIFF_PRINT("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", n_, p ? 1 : 0,
                          q ? 1 : 0);
    }
    // Only the low 16 bits take part: 65541 and 5 both become 5 and print nothing.
    Int("m_nMouseOver", static_cast<int16_t>(a->m_reserved), static_cast<int16_t>(b->m_reserved));
    Float("i_lastImageNumber", a->m_seenFrameCount, b->m_seenFrameCount);
    const bool ma = RollbackVars_HasMap(a), mb = RollbackVars_HasMap(b);
    if (ma && mb)
      Maps(a, b, "varMap");
    else if (ma || mb)
      ROLLBACK_DIFF_PRINT("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", n_, ma ? 1u : 0u,
                          mb ? 1u : 0u);
  }

 private:
  void Int(const char* field, int32_t a, int32_t b) {
    if (a != b) ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s: %d %d\n", n_, name_, field, a, b);
  }
  void Uint(const char* field, uint32_t a, uint32_t b) {
    if (a != b) ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s: %u %u\n", n_, name_, field, a, b);
  }
  // A NaN on either side prints a line, even when both sides are NaN, while 0.0 and -0.0 count as
  // equal. %f shows six decimals, so a line can show the same digits twice and still report a real
  // difference.
  void Float(const char* field, float a, float b) {
    if (a != b || std::isnan(a) || std::isnan(b))
      ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s: %f %f\n", n_, name_, field, static_cast<double>(a),
                          static_cast<double>(b));
  }
  // A null text counts as an empty one, so null against "" prints nothing.
  void Text(const std::string& path, const char* a, const char* b) {
    const char* x = a ? a : "";
    const char* y = b ? b : "";
    if (std::string(x) != y) ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s: %s %s\n", n_, name_, path.c_str(), x, y);
  }
  // True when the slot is new to the walk.
  bool Visit(const void* slot) { return visited_.insert(slot).second; }

  // The path grows as the walk descends, for example varMap.list[2], and names the value in each
  // message. Slots whose kinds differ return before they are marked as visited.
  void Values(const RValue* a, const RValue* b, const std::string& path) {
    if (a->kind != b->kind) {
      ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", n_, name_, path.c_str(),
                          static_cast<int32_t>(a->kind), static_cast<int32_t>(b->kind));
      return;
    }
    // Both slots are marked before either result is tested, so the two sides stay in step. If only
    // one was seen before, the states share values differently and a line says so; if both were,
    // the pair ends silently, which is also what stops a cycle.
    const bool newA = Visit(a), newB = Visit(b);
    if (!newA || !newB) {
      if (newA != newB)
        ROLLBACK_DIFF_PRINT(
            "Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance "
            "seens: %u\n",
            n_, name_, newA ? 0u : 1u, newB ? 0u : 1u);
      return;
    }
    const char* p = path.c_str();
    switch (RValue_Kind(a)) {
      case VALUE_REAL: {
        // Reals are narrowed to float before the comparison, so differences below float precision
        // are ignored: 16777217.0 and 16777216.0 both become 16777216 and print nothing.
        const float x = static_cast<float>(a->real), y = static_cast<float>(b->real);
        if (x != y || std::isnan(x) || std::isnan(y))
          ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s: %f %f\n", n_, name_, p, static_cast<double>(x),
                              static_cast<double>(y));
        return;
      }
      case VALUE_STRING:
        Text(path, RValue_StringText(a), RValue_StringText(b));
        return;
      case VALUE_ARRAY:
        Arrays(a->arr, b->arr, path);
        return;
      case VALUE_PTR:
      case VALUE_INT64:
      case VALUE_REF:
        // These kinds are compared by their raw bits; nothing they may refer to is followed.
        if (a->bits != b->bits)
          ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s: %lu %lu\n", n_, name_, p,
                              static_cast<unsigned long>(a->bits), static_cast<unsigned long>(b->bits));
        return;
      // Equal kinds already make these equal, as they carry no payload to compare.
      case VALUE_UNDEFINED:
      case VALUE_NULL:
        return;
      case VALUE_OBJECT:
        Objects(a->obj, b->obj, path);
        return;
      case VALUE_INT32:
        Int(p, a->i32, b->i32);
        return;
      case VALUE_BOOL:
        Int(p, static_cast<int32_t>(a->real), static_cast<int32_t>(b->real));
        return;
      default:
        Error_Raise("Type unknown\n");
        return;
    }
  }

  // Variables are sorted by id and then paired by position, so the order in which Collect returns
  // them does not matter. With ids 1, 2, 3 against 1, 3, the first pair is compared, the second
  // gives an id line for 2 and 3, and the leftover 3 leads to the count line.
  void Maps(ZqrObjectBase* a, ZqrObjectBase* b, const std::string& path) {
    auto va = RollbackVars_Collect(a);
    auto vb = RollbackVars_Collect(b);
    auto byId = [](const auto& x, const auto& y) { return x.first < y.first; };
    std::sort(va.begin(), va.end(), byId);
    std::sort(vb.begin(), vb.end(), byId);
    const size_t n = std::min(va.size(), vb.size());
    for (size_t k = 0; k < n; ++k) {
      const char* name = Variable_GetName(a, va[k].first);
      const std::string sub = path + "." + (name ? name : "");
      if (va[k].first != vb[k].first) {
        ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in variable ids %s: %d %d\n", n_, name_, sub.c_str(), va[k].first,
                            vb[k].first);
        continue;
      }
      Values(va[k].second, vb[k].second, sub);
    }
    if (va.size() != vb.size()) {
      // Each side reports its first unpaired slot, or 0 when it has none. Setting the lowest bit
      // keeps the number nonzero even if the address has only zeros in its low 32 bits, so nonzero
      // marks the longer side.
      const uintptr_t ta = va.size() > n ? reinterpret_cast<uintptr_t>(va[n].second) : 0;
      const uintptr_t tb = vb.size() > n ? reinterpret_cast<uintptr_t>(vb[n].second) : 0;
      ROLLBACK_DIFF_PRINT("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", n_,
                          ta ? static_cast<uint32_t>(ta | 1u) : 0u, tb ? static_cast<uint32_t>(tb | 1u) : 0u);
    }
  }

  void Arrays(const CountedArray* a, const CountedArray* b, const std::string& path) {
    if (!a || !b) {
      if (a || b)
        ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s arrays: %d %d\n", n_, name_, path.c_str(), a ? 1 : 0,
                            b ? 1 : 0);
      return;
    }
    // Elements are compared only at equal lengths; the loop below indexes both arrays with the
    // length of one.
    if (a->length != b->length) {
      ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s array lengths: %d %d\n", n_, name_, path.c_str(), a->length,
                          b->length);
      return;
    }
    for (int32_t k = 0; k < a->length; ++k) Values(&a->items[k], &b->items[k], path + "[" + std::to_string(k) + "]");
  }

  void Objects(ZqrObjectBase* a, ZqrObjectBase* b, const std::string& path) {
    const char* p = path.c_str();
    if (!a || !b) {
      if (a || b) ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s ojbs: %d %d\n", n_, name_, p, a ? 1 : 0, b ? 1 : 0);
      return;
    }
    // Past this check both objects have the same kind, which is what allows the casts below to use
    // one side's kind for both.
    if (a->m_kind != b->m_kind) {
      ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s kind: %u %u\n", n_, name_, p, static_cast<uint32_t>(a->m_kind),
                          static_cast<uint32_t>(b->m_kind));
      return;
    }
    if (a->m_kind == OBJECT_KIND_METHOD) {
      Values(&static_cast<CScriptRef*>(a)->m_boundSelf, &static_cast<CScriptRef*>(b)->m_boundSelf, path);
    } else if (a->m_kind == OBJECT_KIND_SEQ_CURVE) {
      auto* x = static_cast<CAnimCurve*>(a);
      auto* y = static_cast<CAnimCurve*>(b);
      Text(path, x->name, y->name);
      Int(p, x->channelCount, y->channelCount);
      Int(p, x->createdInIde ? 1 : 0, y->createdInIde ? 1 : 0);
      // Unequal channel counts were reported just above; indexing both lists is valid only when
      // they agree.
      if (x->channelCount == y->channelCount)
        for (int32_t k = 0; k < x->channelCount; ++k)
          Channels(x->channels[k], y->channels[k], path + ".channels[" + std::to_string(k) + "]");
    } else if (a->m_kind == OBJECT_KIND_SEQ_CHANNEL) {
      Channels(static_cast<CAnimCurveChannel*>(a), static_cast<CAnimCurveChannel*>(b), path);
    } else if (a->m_kind == OBJECT_KIND_SEQ_POINT) {
      Points(static_cast<CCurvePoint*>(a), static_cast<CCurvePoint*>(b), path);
    }
    // Variables are compared for objects of whatever kind, after the fields special to methods and
    // curves.
    const bool ma = RollbackVars_HasMap(a), mb = RollbackVars_HasMap(b);
    if (ma && mb)
      Maps(a, b, path + ".varMap");
    else if (ma || mb)
      ROLLBACK_DIFF_PRINT("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", n_, name_, p, ma ? 1u : 0u,
                          mb ? 1u : 0u);
  }

  // Channels and points need no visited check: a channel leads only to its points and a point to
  // nothing further, so the descent ends by itself.
  void Channels(CAnimCurveChannel* a, CAnimCurveChannel* b, const std::string& path) {
    if (!a || !b) return;
    const char* p = path.c_str();
    Text(path, a->name, b->name);
    Int(p, a->type, b->type);
    Int(p, a->iterations, b->iterations);
    Int(p, a->pointCount, b->pointCount);
    if (a->pointCount != b->pointCount) return;
    for (int32_t k = 0; k < a->pointCount; ++k)
      Points(a->points[k], b->points[k], path + ".points[" + std::to_string(k) + "]");
  }

  void Points(CCurvePoint* a, CCurvePoint* b, const std::string& path) {
    if (!a || !b) return;
    const char* p = path.c_str();
    Float(p, a->posx, b->posx);
    Float(p, a->value, b->value);
    Float(p, a->inHandleX, b->inHandleX);
    Float(p, a->inHandleY, b->inHandleY);
    Float(p, a->outHandleX, b->outHandleX);
    Float(p, a->outHandleY, b->outHandleY);
  }

  std::unordered_set<const void*> visited_;
  int32_t n_ = 0;
  const char* name_ = "";
};

}  // namespace

// If one block is the beginning of the other, the reported position is the shorter length: 100
// equal bytes against 120 give 100.
void RollbackDiff_Compare(const uint8_t* base, size_t baseSize, const uint8_t* rollback, size_t rollbackSize) {
  ROLLBACK_DIFF_PRINT("============= Diff =============\n");
  const size_t shorter = std::min(baseSize, rollbackSize);
  size_t at = 0;
  while (at < shorter && base[at] == rollback[at]) ++at;
  ROLLBACK_DIFF_PRINT("Diff at byte position %d\n", static_cast<int32_t>(at));
  RollbackReader ra(base, baseSize), rb(rollback, rollbackSize);
  uint64_t fa = 0, fb = 0;
  int32_t roomA = 0, roomB = 0;
  // The reads follow the block's order, 8 bytes of frame and 4 of room, and leave each reader at
  // byte 12, where decoding goes on. A failed read leaves its variable at 0.
  ra.U64(&fa);
  ra.S32(&roomA);
  rb.U64(&fb);
  rb.S32(&roomB);
  if (fa != fb)
    ROLLBACK_DIFF_PRINT("Diff in current frame: base: %llu rollback: %llu\n", static_cast<unsigned long long>(fa),
                        static_cast<unsigned long long>(fb));
  if (baseSize != rollbackSize)
    ROLLBACK_DIFF_PRINT("Diff in state len: base: %d rollback: %d\n", static_cast<int32_t>(baseSize),
                        static_cast<int32_t>(rollbackSize));
  {
    // The sets own the decoded instances and the walk only borrows them, so the walk must end
    // inside this block.
    RollbackDetachedSet a, b;
    // A block that cannot be decoded whole is compared as far as it was read.
    RollbackState_ReadDetached(ra, &a.instances);
    RollbackState_ReadDetached(rb, &b.instances);
    // Pairs are matched by index, so with unequal counts one extra instance would shift all those
    // after it; only the counts are printed then.
    if (a.instances.size() == b.instances.size()) {
      RollbackDiffWalk walk;
      for (size_t k = 0; k < a.instances.size(); ++k)
        walk.Instances(static_cast<int32_t>(k), a.instances[k], b.instances[k]);
    } else {
      ROLLBACK_DIFF_PRINT("Diff in number of instances: %d != %d\n", static_cast<int32_t>(a.instances.size()),
                          static_cast<int32_t>(b.instances.size()));
    }
  }
  ROLLBACK_DIFF_PRINT("=========== End Diff ===========\n");
}

#undef ROLLBACK_DIFF_PRINT
