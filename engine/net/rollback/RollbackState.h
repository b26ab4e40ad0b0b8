// Saved rollback states: one byte block per simulated frame (frame, room,
// managed instances with every value they reach, the previous synchronised
// inputs and the random state) and the id list beside it, the writer that
// makes it, the reader that patches the room back to it, and the reader into
// detached instances that the summary and the desync diff use.
// Invariants: blocks are outside data to the reader: every read is
// bounds-checked, counts are bounded by the bytes left, nesting by
// ROLLBACK_MAX_DEPTH, and a malformed block fails the read (with the
// message of what was wrong) instead of reading past it. Reference ids and
// object maps live for one block only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/net/rollback/RollbackBytes.h"
#include "engine/value/RValue.h"

class CInstance;
class ZqrObjectBase;
class CAnimCurveChannel;
class CCurvePoint;

// Deepest nesting of values (arrays, objects, methods) written or read.
constexpr int32_t ROLLBACK_MAX_DEPTH = 256;
// Fixed part of an instance record before the optional path state.
constexpr int32_t ROLLBACK_RECORD_FIXED_BYTES = 184;

class RollbackSerializer {
 public:
  // Instance mapping is on when the vector is not empty.
  explicit RollbackSerializer(const std::vector<CInstance*>& instances);
  bool WriteInstance(RollbackWriter& w, CInstance* instance);
  bool WriteValue(RollbackWriter& w, CInstance* current, const RValue* value);
  bool WriteObject(RollbackWriter& w, CInstance* current, ZqrObjectBase* object);
  // True when nothing more is to be written for the object.
  bool WriteObjectReference(RollbackWriter& w, CInstance* current, const void* object);
  bool WriteVariables(RollbackWriter& w, CInstance* current, ZqrObjectBase* object, int32_t* count);
  bool WriteCurveChannel(RollbackWriter& w, CInstance* current, CAnimCurveChannel* channel);
  bool WriteCurvePoint(RollbackWriter& w, CInstance* current, CCurvePoint* point);

 private:
  bool WriteObjectVariables(RollbackWriter& w, CInstance* current, ZqrObjectBase* object);
  int32_t nextRefId_ = 0;
  std::unordered_map<const void*, int32_t> refs_;
  std::unordered_map<int32_t, int32_t> positions_;
  int32_t depth_ = 0;
};

class RollbackDeserializer {
 public:
  // Instance mapping is on when the list is not empty.
  explicit RollbackDeserializer(std::vector<int32_t> ids);
  bool ReadInstance(RollbackReader& r, CInstance* instance, bool isNew, bool joinLists);
  // out is uninitialised on entry and holds a value (possibly undefined) on return.
  bool ReadValue(RollbackReader& r, CInstance* current, ZqrObjectBase* container, RValue* out);
  bool ReadObject(RollbackReader& r, CInstance* current, ZqrObjectBase* container, RValue* out);
  bool ReadVariable(RollbackReader& r, CInstance* current, ZqrObjectBase* object);
  bool ReadVariables(RollbackReader& r, CInstance* current, ZqrObjectBase* object);
  void ResolvePendingInstances();

 private:
  struct Pending {
    RValue* slot;
    int32_t id;
    int32_t objectIndex;
  };
  struct Mapped {
    int32_t kind;
    void* object;  // the object, or the CountedArray of an array
  };
  // Reads the header; *done true when the object is complete (a back or self
  // reference), else *object is new and its contents follow.
  bool ReadObjectReference(RollbackReader& r, CInstance* current, ZqrObjectBase* container, int32_t kind, RValue* out,
                           bool* done);
  bool CreateObjectOfKind(int32_t kind, RValue* out);
  bool ReadCurve(RollbackReader& r, ZqrObjectBase* curve);
  bool ReadChannelBody(RollbackReader& r, CAnimCurveChannel* channel);
  bool ReadPointBody(RollbackReader& r, CCurvePoint* point);
  std::vector<int32_t> ids_;
  std::unordered_map<int32_t, Mapped> refs_;
  std::vector<Pending> pending_;
  int32_t depth_ = 0;
};

// The id list: [count, id 0, id 1, ...].
bool RollbackState_WriteInstances(RollbackWriter& w, std::vector<int32_t>* idList);
// With an id list (count first) or null (full load).
bool RollbackState_ReadInstances(RollbackReader& r, const std::vector<int32_t>* idList);
// New instances of the internal object, in no room, list or id map; the
// caller releases them with RollbackState_ReleaseDetached.
bool RollbackState_ReadDetached(RollbackReader& r, std::vector<CInstance*>* out);
void RollbackState_ReleaseDetached(std::vector<CInstance*>* instances);

// The listener's save and load of a whole state.
bool RollbackState_Save(std::vector<uint8_t>* block, std::vector<int32_t>* idList);
bool RollbackState_Load(const uint8_t* block, size_t size, const std::vector<int32_t>* idList);

// Bytes of the random state at the end of a block.
constexpr size_t ROLLBACK_RANDOM_BYTES = 72;
