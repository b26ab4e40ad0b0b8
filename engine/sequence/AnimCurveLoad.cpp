// The "ACRV" chunk: the animation curves of the game data, one table slot
// per entry in entry order. The file is not trusted: every offset, count and
// name is checked against the image before it is read, counts are bounded by
// the bytes their records need, and a bad entry is refused with a message
// naming the chunk and the entry (the load then fails). A refused entry still
// holds its slot, as an empty curve, so later entries keep their indexes.
#include <cstring>

#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/AnimCurve.h"

namespace {

constexpr uint32_t kCurveHeaderBytes = 12;
constexpr uint32_t kChannelHeaderBytes = 16;
constexpr uint32_t kPointBytes = 24;

float CurveFileFloat(const uint8_t* image, uint32_t at) {
  const uint32_t bits = DataFile_GetU32(image + at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Reads one channel record at `at`; false (refused) when it is bad. `next`
// is where the record ends.
bool LoadCurveChannel(DataFileChunk& c, int32_t entry, uint32_t at, CAnimCurveChannel* channel, uint64_t* next) {
  if (!c.InImage(at, kChannelHeaderBytes)) {
    c.RefuseRecord(entry, at, "channel record at %u lies outside the file", at);
    return false;
  }
  const uint8_t* image = c.Image();
  const char* name = nullptr;
  if (!c.Name(DataFile_GetU32(image + at), &name, at)) return false;
  const auto type = static_cast<int32_t>(DataFile_GetU32(image + at + 4));
  const auto iterations = static_cast<int32_t>(DataFile_GetU32(image + at + 8));
  const auto points = static_cast<int32_t>(DataFile_GetU32(image + at + 12));
  const uint32_t first = at + kChannelHeaderBytes;
  if (points < 0 || !c.InImage(first, static_cast<uint64_t>(points) * kPointBytes)) {
    c.RefuseRecord(entry, at, "channel of %d points does not fit the file", points);
    return false;
  }
  channel->name = Sequence_CopyText(name);
  channel->type = type;
  channel->iterations = iterations;
  if (points > 0) {
    channel->points = static_cast<CCurvePoint**>(
        MemoryManager_Allocate(static_cast<size_t>(points) * sizeof(CCurvePoint*), __FILE__, __LINE__, true));
  }
  channel->MarkChanged();
  for (int32_t k = 0; k < points; ++k) {
    const uint32_t p = first + static_cast<uint32_t>(k) * kPointBytes;
    auto* point = new CCurvePoint();
    point->posx = CurveFileFloat(image, p);
    point->value = CurveFileFloat(image, p + 4);
    point->inHandleX = CurveFileFloat(image, p + 8);
    point->inHandleY = CurveFileFloat(image, p + 12);
    point->outHandleX = CurveFileFloat(image, p + 16);
    point->outHandleY = CurveFileFloat(image, p + 20);
    point->MarkChanged();
    channel->points[k] = point;
    channel->pointCount = k + 1;
    GC_WriteBarrier(channel, point);
  }
  *next = static_cast<uint64_t>(first) + static_cast<uint64_t>(points) * kPointBytes;
  return true;
}

// Reads one curve record into a curve already in its slot.
bool LoadCurveRecord(DataFileChunk& c, int32_t entry, uint32_t at, CAnimCurve* curve) {
  if (!c.InImage(at, kCurveHeaderBytes)) {
    c.RefuseRecord(entry, at, "curve record at %u lies outside the file", at);
    return false;
  }
  const uint8_t* image = c.Image();
  const char* name = nullptr;
  if (!c.Name(DataFile_GetU32(image + at), &name, at)) return false;
  const auto channels = static_cast<int32_t>(DataFile_GetU32(image + at + 8));
  // Each channel needs its header at least, so the count is bounded by the
  // bytes left: no huge allocation from a forged count.
  const uint64_t left = c.ImageSize() - (static_cast<uint64_t>(at) + kCurveHeaderBytes);
  if (channels < 0 || static_cast<uint64_t>(channels) > left / kChannelHeaderBytes) {
    c.RefuseRecord(entry, at, "curve of %d channels does not fit the file", channels);
    return false;
  }
  curve->name = Sequence_CopyText(name);
  if (channels > 0) {
    curve->channels = static_cast<CAnimCurveChannel**>(
        MemoryManager_Allocate(static_cast<size_t>(channels) * sizeof(CAnimCurveChannel*), __FILE__, __LINE__, true));
  }
  curve->MarkChanged();
  uint64_t next = static_cast<uint64_t>(at) + kCurveHeaderBytes;
  for (int32_t k = 0; k < channels; ++k) {
    auto* channel = new CAnimCurveChannel();
    curve->channels[k] = channel;
    curve->channelCount = k + 1;
    GC_WriteBarrier(curve, channel);
    if (next > c.ImageSize() || !LoadCurveChannel(c, entry, static_cast<uint32_t>(next), channel, &next)) {
      if (next > c.ImageSize()) c.RefuseRecord(entry, at, "channel %d lies outside the file", k);
      return false;
    }
  }
  return true;
}

}  // namespace

bool AnimCurveTable_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  int32_t count = 0;
  if (!c.I32(4, &count)) return false;
  if (count < 0 || !c.Table(8, static_cast<uint32_t>(count), "curve offsets")) {
    if (count < 0) c.Refuse(c.Offset() + 4, "negative curve count %d", count);
    return false;
  }
  // The chunk defines the table: curves of an earlier load go.
  AnimCurveTable::Shutdown();
  bool ok = true;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    c.U32(8 + 4 * static_cast<uint32_t>(i), &at);
    CAnimCurve* curve = AnimCurveTable::Add();
    if (!curve) return false;
    if (at == 0) continue;
    if (!LoadCurveRecord(c, i, at, curve)) {
      ok = false;
      continue;
    }
    curve->createdInIde = true;
  }
  return ok;
}
