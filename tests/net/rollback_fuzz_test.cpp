// A short run of the rollback state fuzz entry over mutated pairs of real
// saved states, so the diff's and the summary's reads of malformed blocks
// also run in the ordinary and sanitizer test builds.
#include <gtest/gtest.h>

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/SequenceBase.h"
#include "engine/value/CountedArray.h"
#include "tests/net/rollback_fixture.h"
#include "tests/support/mutated_seeds.h"

namespace rollback_fuzz_test {

extern "C" int RollbackStateFuzzEntry(const uint8_t* data, size_t size);

TEST_F(RollbackRoomTest, MutatedStatesNeverReadOutsideTheirBlocks) {
  CInstance* i = Make(0, 1.0f, 2.0f);
  CInstance* j = Make(0, 3.0f, 4.0f);
  j->SetPathSpeed(1.0f);
  RValue s;
  s.flags = 0;
  RValue_NewStruct(&s);
  RValue a;
  a.flags = 0;
  a.arr = Array_Create();
  a.kind = VALUE_ARRAY;
  Array_SetLength(a.arr, 2);
  // The array holds the struct and the struct's "items" will hold the array, so the saved state
  // contains a cycle as well as the instance reference in slot 1.
  RValue_CopyConstruct(&a.arr->items[0], &s);
  RValue_InitRef(&a.arr->items[1], REFTYPE_INSTANCE, j->m_id);
  s.obj->SetNamedValue("items", &a, RVALUE_FLAG_ALL_PROPERTIES);
  s.obj->SetNamedString("name", "box", RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("s", &s, RVALUE_FLAG_ALL_PROPERTIES);
  i->SetNamedValue("a", &a, RVALUE_FLAG_ALL_PROPERTIES);
  RValue self;
  self.flags = 0;
  // Here j is stored as an object value, whereas the array slot above names it by its id.
  RValue_InitObject(&self, j);
  i->SetNamedValue("j", &self, RVALUE_FLAG_ALL_PROPERTIES);
  CAnimCurve* curve = AnimCurveTable::Add();
  curve->name = Sequence_CopyText("c");
  auto* channel = new CAnimCurveChannel();
  CCurvePoint* point = new CCurvePoint();
  channel->SetPoints(&point, 1);
  curve->SetChannels(&channel, 1);
  RValue cv;
  cv.flags = 0;
  RValue_InitObject(&cv, curve);
  j->SetNamedValue("curve", &cv, RVALUE_FLAG_ALL_PROPERTIES);
  Saved base = Save();
  // A moved instance and an extra variable make the two states differ in a built-in field and in
  // the variable map.
  i->m_x = 7.0f;
  j->SetNamedReal("extra", 1.0, RVALUE_FLAG_ALL_PROPERTIES);
  Saved rollback = Save();
  RValue_Free(&a);

  // The first byte gives the base block's share of both blocks on a scale of 255, rounded down:
  // sizes 300 and 330 give 300 * 255 / 630 = 121.
  std::vector<uint8_t> seed(
      1, static_cast<uint8_t>(base.block.size() * 255 / (base.block.size() + rollback.block.size())));
  seed.insert(seed.end(), base.block.begin(), base.block.end());
  seed.insert(seed.end(), rollback.block.begin(), rollback.block.end());
  // The unchanged pair runs first, so well-formed blocks are covered before the mutations.
  RollbackStateFuzzEntry(seed.data(), seed.size());
  RunMutatedSeeds(seed.data(), seed.size(), 93, 400, &RollbackStateFuzzEntry);
}

}  // namespace rollback_fuzz_test
