// Instances under the collector: the sequence instance they drive is kept
// alive through them, and an unreachable instance is released with its
// lists and object membership cleaned up.
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "tests/value/gc_test_support.h"
#include "tests/value/instance_fixture.h"

namespace instance_gc_test {

namespace {

using gctest::NewStruct;
using gctest::Watch;

// Weak references show which objects survive GC_Collect while an instance is held by the global
// container, and which go once it is removed. A second test takes the collector through
// GC_Shutdown and back up. The globals are created after the base SetUp, and the base TearDown
// shuts the collector down again.
class InstanceGCTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    Object_CreateGlobals(16);
  }
};

TEST_F(InstanceGCTest, TheSequenceInstanceLivesThroughItsInstance) {
  world_.objects[1] = FakeObject{};
  // Made with plain new, not Make: the collector deletes this one, and an entry in owned_ would
  // delete it twice.
  auto* instance = new CInstance(0, 0, 100001, 1, true);
  GlobalContainer_Add(instance);
  ZqrObjectBase* sequence = NewStruct();
  instance->m_sequenceInstance = sequence;
  // The field was written directly, so the collector is told of the new reference by hand.
  GC_WriteBarrier(instance, sequence);
  CWeakRef* watchSequence = Watch(sequence);
  CWeakRef* watchInstance = Watch(instance);
  WithIteration_AppendInstance(instance);

  GC_Collect(4);
  EXPECT_EQ(watchSequence->Target(), sequence);
  EXPECT_EQ(watchInstance->Target(), instance);

  ObjectContainer_Remove(instance);
  GC_Collect(4);
  EXPECT_EQ(watchInstance->Target(), nullptr);
  EXPECT_TRUE(world_.objects[1].instances.empty());
  EXPECT_EQ(WithIteration_Count(), 0);
  // The sequence is checked only after a further collection, so it need not go in the same one as
  // its instance.
  GC_Collect(4);
  EXPECT_EQ(watchSequence->Target(), nullptr);
}

TEST_F(InstanceGCTest, ThePrototypeIsMadeAgainAfterShutdownFreedIt) {
  CInstance* first = Make(0, 0);
  ZqrObjectBase* prototype = first->m_prototype;
  ASSERT_EQ(prototype, InstancePrototype);
  Destroy(first);
  GC_Shutdown();
  EXPECT_EQ(InstancePrototype, nullptr);
  Object_CreateGlobals(16);
  CInstance* second = Make(0, 0);
  // The old and new pointers are not compared, since the new prototype may land at the freed
  // address.
  ASSERT_NE(second->m_prototype, nullptr);
  EXPECT_STREQ(second->m_prototype->m_className, "[[Instance]]");
}

}  // namespace

}  // namespace instance_gc_test
