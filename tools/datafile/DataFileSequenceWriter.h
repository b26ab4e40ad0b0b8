// Sequence records for the data-file writer: the SEQN chunk and the record a
// sprite embeds. A record is written field by field in file order; every
// string goes through the string table and every keyframe section starts on
// a multiple of 4 counted from the start of the file.
// Invariant: the writer decides whether a track record carries a keyframe
// section (and an interpolation word) from its model name exactly as the
// loader does, so a record of a known type always reads back whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

// One field of key data: an int32, a float, a string reference (an empty
// text writes 0) or an embedded curve record (unused word, channel count,
// channels).
struct DataFileSeqItem {
  enum Kind : uint8_t { Int, Float, Text, Curve };
  Kind kind = Int;
  int32_t i = 0;
  float f = 0.0f;
  std::string text;
  std::vector<DataFileCurveChannelDesc> curve;

  static DataFileSeqItem I(int32_t v) { return {Int, v, 0.0f, {}, {}}; }
  static DataFileSeqItem F(float v) { return {Float, 0, v, {}, {}}; }
  static DataFileSeqItem S(std::string v) { return {Text, 0, 0.0f, std::move(v), {}}; }
  static DataFileSeqItem C(std::vector<DataFileCurveChannelDesc> v) { return {Curve, 0, 0.0f, {}, std::move(v)}; }
};

// A channel record: the channel number, then the key data.
struct DataFileSeqChannelDesc {
  int32_t channel = 0;
  std::vector<DataFileSeqItem> data;
};

struct DataFileSeqKeyframeDesc {
  float frame = 0.0f;
  float length = 1.0f;
  int32_t stretch = 0;
  int32_t disabled = 0;
  std::vector<DataFileSeqChannelDesc> channels;
};

// An owned resource: its type name (empty: a 0 reference); "KvgAnimCurve"
// is followed by the curve.
struct DataFileSeqResourceDesc {
  std::string type;
  std::vector<DataFileCurveChannelDesc> curve;
};

struct DataFileSeqTrackDesc {
  std::string model;  // "Kvg" + the type name; empty: a 0 reference
  std::string name;   // empty: no name
  int32_t subType = 0;
  int32_t traits = 0;
  int32_t applyOnce = 0;
  std::vector<std::pair<int32_t, int32_t>> tags;  // kind, linked track id (written for kind 0 only)
  std::vector<DataFileSeqResourceDesc> resources;
  std::vector<DataFileSeqTrackDesc> subTracks;
  int32_t interpolation = 0;
  std::vector<DataFileSeqKeyframeDesc> keyframes;
};

struct DataFileSequenceDesc {
  bool present = true;    // false: offset 0 in the chunk
  uint32_t misalign = 0;  // filler bytes written before the record
  std::string name;
  int32_t loopmode = 0;
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = 0;
  float length = 60.0f;
  int32_t xorigin = 0;
  int32_t yorigin = 0;
  float volume = 1.0f;
  std::vector<DataFileSeqKeyframeDesc> messages;
  std::vector<DataFileSeqTrackDesc> tracks;
  std::vector<std::pair<int32_t, std::string>> eventFunctions;
  std::vector<DataFileSeqKeyframeDesc> moments;
};

// The channel data of a broadcast-message key and of a moment key (count n,
// then one name when n is above 0 and the name is given).
DataFileSeqChannelDesc DataFileSeq_MessageChannel(int32_t channel, const std::vector<std::string>& messages);
DataFileSeqChannelDesc DataFileSeq_MomentChannel(int32_t channel, int32_t n, const std::string& function);

// Whether a model name's track type has a keyframe section, and whether it
// starts with an interpolation word.
bool DataFileSeq_HasKeyframes(const std::string& model);
bool DataFileSeq_HasInterpolation(const std::string& model);

// Appends a sequence record at the chunk's end (after its filler bytes);
// returns the record's position. `baseMod4` is the file offset of the
// chunk's data modulo 4 (0 unless a chunk of odd size stands before it).
size_t DataFileWrite_SequenceRecord(CChunkBuilder& c, const DataFileSequenceDesc& sequence, uint32_t baseMod4 = 0);
// SEQN: an unused word, the count, the record offsets, the records.
CChunkBuilder& DataFileWrite_SEQN(CDataFileWriter& w, const std::vector<DataFileSequenceDesc>& sequences,
                                  uint32_t baseMod4 = 0);
