// Curves, channels and points as collected objects, and the curve table.
// Invariant: the table is searched by address only, so a release may ask
// for a curve that the same sweep already freed.
#include "engine/sequence/AnimCurve.h"

#include <cstring>

#include "engine/script/AssetLookup.h"
#include "engine/value/GCHolders.h"

namespace {

// The number in each entry is the length of its property table and has to match the array size
// declared in the header. One entry serves all objects of its type.
SequenceScriptClass g_curveClass = {"AnimationCurve", "AnimationCurvePrototype", AnimCurve_PropertyTable, 2, nullptr};
SequenceScriptClass g_channelClass = {"AnimationCurveChannel", "AnimationCurveChannelPrototype",
                                      AnimCurveChannel_PropertyTable, 4, nullptr};
SequenceScriptClass g_pointClass = {"CurvePoint", "CurvePointPrototype", CurvePoint_PropertyTable, 2, nullptr};

// Clears the first slot holding the curve; true when one did.
bool CurveTableForget(const CAnimCurve* curve) {
  // Free slots are null, so without this test a null curve would match one and lower the count
  // wrongly.
  if (!curve) return false;
  for (int32_t i = 0; i < AnimCurveTable::slotCount; ++i) {
    if (AnimCurveTable::curves[i] != curve) continue;
    AnimCurveTable::curves[i] = nullptr;
    --AnimCurveTable::curveCount;
    return true;
  }
  return false;
}

}  // namespace

// ---- points and channels -------------------------------------------------------

CCurvePoint::CCurvePoint() {
  m_kind = OBJECT_KIND_SEQ_POINT;
  SequenceScriptClass_Apply(this, &g_pointClass);
}

CAnimCurveChannel::CAnimCurveChannel() {
  m_kind = OBJECT_KIND_SEQ_CHANNEL;
  SequenceScriptClass_Apply(this, &g_channelClass);
}

// Frees the array of pointers, not the points, which are collected objects of their own.
CAnimCurveChannel::~CAnimCurveChannel() {
  Sequence_FreeText(&name);
  Sequence_FreeArray(&samples);
  Sequence_FreeArray(&points);
}

// The points are marked only when the base class accepts the mark. Without this step, points
// reachable only through the channel would be lost to the collector.
bool CAnimCurveChannel::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  for (int32_t i = 0; i < pointCount; ++i) MarkChild(points[i]);
  return true;
}

// The old array is freed before the new one is read, so `newPoints` must not be the channel's own
// array. A count of zero or less just empties the channel.
void CAnimCurveChannel::SetPoints(CCurvePoint* const* newPoints, int32_t count) {
  Sequence_FreeArray(&points);
  pointCount = 0;
  if (count <= 0) return;
  points = static_cast<CCurvePoint**>(
      MemoryManager_Allocate(static_cast<size_t>(count) * sizeof(CCurvePoint*), __FILE__, __LINE__, true));
  for (int32_t i = 0; i < count; ++i) {
    points[i] = newPoints[i];
    Adopt(points[i]);
  }
  // Set last, so code that walks the points, such as GCMark, never sees a count covering unfilled
  // entries.
  pointCount = count;
}

// ---- curves ----------------------------------------------------------------------

CAnimCurve::CAnimCurve() {
  m_kind = OBJECT_KIND_SEQ_CURVE;
  SequenceScriptClass_Apply(this, &g_curveClass);
}

CAnimCurve::~CAnimCurve() {
  // The table is touched only on the main thread; a curve destroyed elsewhere leaves it alone
  // here.
  if (GC_OnMainThread()) CurveTableForget(this);
  Sequence_FreeText(&name);
  Sequence_FreeArray(&channels);
}

bool CAnimCurve::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  for (int32_t i = 0; i < channelCount; ++i) MarkChild(channels[i]);
  return true;
}

void CAnimCurve::ClearWeakRefs() {
  // The container is told only when the table really held the curve, so a repeated call, or a
  // curve already removed, does nothing more.
  if (CurveTableForget(this)) ObjectContainer_Remove(this);
  ZqrObjectBase::ClearWeakRefs();
}

void CAnimCurve::Refresh() {
  // The starting stamp is kept apart because changeStamp rises inside the loop. With a stamp of 5
  // and channels at 7, 9 and 8, each is tested against 5 and the curve ends at 9.
  const int32_t own = changeStamp;
  for (int32_t i = 0; i < channelCount; ++i) {
    CAnimCurveChannel* c = channels[i];
    if (c && c->ChangedSince(own) && c->changeStamp > changeStamp) changeStamp = c->changeStamp;
  }
}

// Follows the same order as SetPoints: free, zero the count, fill, then set the count. The caller
// must not pass the curve's own array.
void CAnimCurve::SetChannels(CAnimCurveChannel* const* newChannels, int32_t count) {
  Sequence_FreeArray(&channels);
  channelCount = 0;
  if (count <= 0) return;
  channels = static_cast<CAnimCurveChannel**>(
      MemoryManager_Allocate(static_cast<size_t>(count) * sizeof(CAnimCurveChannel*), __FILE__, __LINE__, true));
  for (int32_t i = 0; i < count; ++i) {
    channels[i] = newChannels[i];
    Adopt(channels[i]);
  }
  channelCount = count;
}

// ---- the table -------------------------------------------------------------------

int32_t AnimCurveTable::curveCount = 0;
int32_t AnimCurveTable::slotCount = 0;
CAnimCurve** AnimCurveTable::curves = nullptr;

// Grows only when every slot is taken; otherwise a gap is reused. With slots 0, 1 and 3 of 4 in
// use, the new curve gets slot 2. Null comes back only if no slot is free even after growing, and
// the unplaced curve is then deleted.
CAnimCurve* AnimCurveTable::Add() {
  auto* curve = new CAnimCurve();
  if (curveCount == slotCount) Sequence_GrowArray(&curves, &slotCount);
  for (int32_t i = 0; i < slotCount; ++i) {
    if (curves[i]) continue;
    curves[i] = curve;
    curve->index = i;
    ++curveCount;
    GlobalContainer_Add(curve);
    return curve;
  }
  delete curve;
  return nullptr;
}

CAnimCurve* AnimCurveTable::Get(int32_t index) {
  if (index < 0 || index >= slotCount) return nullptr;
  return curves[index];
}

// Expects a real curve, as null would compare equal to a free slot.
bool AnimCurveTable::Contains(const CAnimCurve* curve) {
  for (int32_t i = 0; i < slotCount; ++i) {
    if (curves[i] == curve) return true;
  }
  return false;
}

void AnimCurveTable::Remove(CAnimCurve* curve) {
  if (CurveTableForget(curve)) ObjectContainer_Remove(curve);
}

// The curves are handed over while the slots can still be read. With slotCount at 0 afterwards, a
// curve released later finds no slot to search and leaves the freed table alone.
void AnimCurveTable::Shutdown() {
  for (int32_t i = 0; i < slotCount; ++i) {
    if (curves[i]) ObjectContainer_Remove(curves[i]);
  }
  Sequence_FreeArray(&curves);
  curveCount = 0;
  slotCount = 0;
}

bool AnimCurveTable::Exists(int32_t index) { return Get(index) != nullptr; }

const char* AnimCurveTable::GetName(int32_t index) {
  const CAnimCurve* curve = Get(index);
  return curve ? curve->name : nullptr;
}

// The comparison is case-sensitive, and curves without a name are passed over.
int32_t AnimCurveTable::FindByName(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < slotCount; ++i) {
    const CAnimCurve* curve = curves[i];
    if (curve && curve->name && std::strcmp(curve->name, name) == 0) return curve->index;
  }
  return -1;
}

void AnimCurveTable::ListIds(int32_t** list, int32_t* count, int32_t* capacity) {
  for (int32_t i = 0; i < slotCount; ++i) {
    if (curves[i]) AssetIdList_Append(list, count, capacity, i);
  }
}
