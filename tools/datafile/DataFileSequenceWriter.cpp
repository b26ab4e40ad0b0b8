// Sequence records, written in the order the loader reads them.
// Invariant: keyframe sections are padded with zero bytes to the next
// multiple of 4 of the file offset, nothing else is ever padded.
#include "tools/datafile/DataFileSequenceWriter.h"

namespace {

// Writes sequences as one continuous stream of values, with offsets only for texts and for the
// table of records. DataFileWrite_SEQN reserves that table and calls DataFileWrite_SequenceRecord
// for each present sequence, which writes its messages, its tree of tracks, its event functions
// and its moments in that order. WriteTrack recurses through the tree, and messages, moments and
// track keys all pass through WriteKeyframes. As nothing in the stream can be skipped by offset,
// each count and condition here has to agree with the reader.
const char* const kKvgPrefix = "Kvg";

// Searching backwards from position 0 tests for a prefix only, so "KvgRealTrack" gives "RealTrack"
// and a model without the prefix gives an empty type. The 3 is the length of kKvgPrefix and has to
// change with it.
std::string TypeOfModel(const std::string& model) { return model.rfind(kKvgPrefix, 0) == 0 ? model.substr(3) : ""; }

void TextOrNull(CChunkBuilder& c, const std::string& text) {
  if (text.empty()) {
    c.Null();
  } else {
    c.String(text);
  }
}

void WriteEmbeddedCurve(CChunkBuilder& c, const std::vector<DataFileCurveChannelDesc>& channels) {
  c.U32(0);  // not read
  c.U32(uint32_t(channels.size()));
  DataFileWrite_CurveChannels(c, channels);
}

void WriteKeyframes(CChunkBuilder& c, const std::vector<DataFileSeqKeyframeDesc>& keyframes) {
  c.U32(uint32_t(keyframes.size()));
  for (const DataFileSeqKeyframeDesc& k : keyframes) {
    c.F32(k.frame);
    c.F32(k.length);
    c.I32(k.stretch);
    c.I32(k.disabled);
    c.U32(uint32_t(k.channels.size()));
    for (const DataFileSeqChannelDesc& ch : k.channels) {
      c.I32(ch.channel);
      // Items are written bare, with neither their kind nor their number, so a channel whose
      // length varies has to carry its own count as an item.
      for (const DataFileSeqItem& item : ch.data) {
        switch (item.kind) {
          case DataFileSeqItem::Int:
            c.I32(item.i);
            break;
          case DataFileSeqItem::Float:
            c.F32(item.f);
            break;
          case DataFileSeqItem::Text:
            TextOrNull(c, item.text);
            break;
          case DataFileSeqItem::Curve:
            WriteEmbeddedCurve(c, item.curve);
            break;
        }
      }
    }
  }
}

void WriteTrack(CChunkBuilder& c, const DataFileSeqTrackDesc& t, uint32_t baseMod4) {
  TextOrNull(c, t.model);
  TextOrNull(c, t.name);
  c.I32(t.subType);
  c.I32(t.traits);
  c.I32(t.applyOnce);
  // The three counts stand together ahead of the three lists, not each before its own.
  c.U32(uint32_t(t.tags.size()));
  c.U32(uint32_t(t.resources.size()));
  c.U32(uint32_t(t.subTracks.size()));
  for (const auto& [kind, link] : t.tags) {
    c.I32(kind);
    // Only a tag of kind 0 is followed by a link, so it takes 8 bytes where others take 4.
    if (kind == 0) c.I32(link);
  }
  for (const DataFileSeqResourceDesc& r : t.resources) {
    TextOrNull(c, r.type);
    // A resource of another type is written as its type text alone, and its curve is ignored.
    if (r.type == "KvgAnimCurve") WriteEmbeddedCurve(c, r.curve);
  }
  // Sub-tracks are written in full before this track's own keyframes.
  for (const DataFileSeqTrackDesc& sub : t.subTracks) WriteTrack(c, sub, baseMod4);
  // A track without keyframes ends here, without padding. For the others baseMod4 turns the chunk
  // position into the remainder of the file offset: size 10 with baseMod4 1 makes 11, so one zero
  // byte is added.
  if (!DataFileSeq_HasKeyframes(t.model)) return;
  while ((c.Size() + baseMod4) % 4 != 0) c.U8(0);
  if (DataFileSeq_HasInterpolation(t.model)) c.I32(t.interpolation);
  WriteKeyframes(c, t.keyframes);
}

}  // namespace

// The message count becomes the first item, as WriteKeyframes writes none itself.
DataFileSeqChannelDesc DataFileSeq_MessageChannel(int32_t channel, const std::vector<std::string>& messages) {
  DataFileSeqChannelDesc ch{channel, {DataFileSeqItem::I(int32_t(messages.size()))}};
  for (const std::string& m : messages) ch.data.push_back(DataFileSeqItem::S(m));
  return ch;
}

DataFileSeqChannelDesc DataFileSeq_MomentChannel(int32_t channel, int32_t n, const std::string& function) {
  DataFileSeqChannelDesc ch{channel, {DataFileSeqItem::I(n)}};
  // With n at 0 or below, the integer is the channel's only item.
  if (n > 0) ch.data.push_back(DataFileSeqItem::S(function));
  return ch;
}

// Works by exclusion, so a model that is empty or lacks the prefix counts as having keyframes,
// though not interpolation.
bool DataFileSeq_HasKeyframes(const std::string& model) {
  const std::string type = TypeOfModel(model);
  return type != "ClipMaskTrack" && type != "ClipMask_Mask" && type != "ClipMask_Subject" && type != "GroupTrack";
}

bool DataFileSeq_HasInterpolation(const std::string& model) {
  const std::string type = TypeOfModel(model);
  return type == "RealTrack" || type == "ColourTrack" || type == "AudioEffectTrack";
}

// The misalign bytes go in front of the record and are not part of it: the returned position is
// the one after them.
size_t DataFileWrite_SequenceRecord(CChunkBuilder& c, const DataFileSequenceDesc& s, uint32_t baseMod4) {
  for (uint32_t i = 0; i < s.misalign; ++i) c.U8(0);
  const size_t record = c.Size();
  TextOrNull(c, s.name);
  c.I32(s.loopmode);
  c.F32(s.playbackSpeed);
  c.I32(s.playbackSpeedType);
  c.F32(s.length);
  c.I32(s.xorigin);
  c.I32(s.yorigin);
  c.F32(s.volume);
  WriteKeyframes(c, s.messages);
  c.U32(uint32_t(s.tracks.size()));
  for (const DataFileSeqTrackDesc& t : s.tracks) WriteTrack(c, t, baseMod4);
  c.U32(uint32_t(s.eventFunctions.size()));
  for (const auto& [event, function] : s.eventFunctions) {
    c.I32(event);
    TextOrNull(c, function);
  }
  WriteKeyframes(c, s.moments);
  return record;
}

CChunkBuilder& DataFileWrite_SEQN(CDataFileWriter& w, const std::vector<DataFileSequenceDesc>& sequences,
                                  uint32_t baseMod4) {
  CChunkBuilder& c = w.Chunk("SEQN");
  c.U32(1);  // not read
  c.U32(uint32_t(sequences.size()));
  std::vector<size_t> slots;
  for (size_t i = 0; i < sequences.size(); ++i) slots.push_back(c.U32(0));
  for (size_t i = 0; i < sequences.size(); ++i) {
    if (!sequences[i].present) continue;
    // The slot is set from the returned position, since the chunk size before the call would be
    // too low by misalign.
    const size_t record = DataFileWrite_SequenceRecord(c, sequences[i], baseMod4);
    c.SetOffset(slots[i], c, record);
  }
  return c;
}
