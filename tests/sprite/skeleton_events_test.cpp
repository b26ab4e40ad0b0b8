// The object events a skeleton raises: the animation-update event after each pose update of an instance's own
// skeleton, and one animation event per key crossed with event_data a map of the event's values, destroyed
// afterwards; nothing is raised for a skeleton drawn for no instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/DsMap.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "tests/object/object_fixture.h"
#include "tests/sprite/skeleton_fixture.h"

namespace skeleton_events_test {

namespace {

std::string SkeletonEventText(CDS_Dictionary* map, const char* key) {
  RValue k;
  RValue_InitString(&k, key);
  const DsMapEntry* entry = map->Find(&k);
  RValue_Free(&k);
  if (!entry) return "(missing)";
  if (const char* text = RValue_StringText(&entry->value)) return text;
  return std::to_string(int(RValue_AsReal(&entry->value)));
}

class SkeletonEventsTest : public ObjectWorldTest {};

}  // namespace

TEST_F(SkeletonEventsTest, UpdateAndAnimationEventsReachTheInstance) {
  SkeletonSpriteFixture f;
  ASSERT_TRUE(Load({Obj("hero", -1, {Ev(7, 58, 0), Ev(7, 59, 1)})}));
  CInstance* hero = Spawn(0);
  hero->m_spriteIndex = f.index;
  std::vector<std::string> log;
  int32_t lastMap = -1;
  g_handlers[0] = [&](CInstance*, CInstance*) { log.push_back("update"); };
  g_handlers[1] = [&](CInstance*, CInstance*) {
    lastMap = BuiltinVariable_Hooks.eventData();
    CDS_Dictionary* map = DsMap_Get(lastMap);
    ASSERT_NE(map, nullptr);
    log.push_back(SkeletonEventText(map, "name") + " track " + SkeletonEventText(map, "track") + " int " +
                  SkeletonEventText(map, "integer") + " string " + SkeletonEventText(map, "string"));
  };
  CSkeletonAnimState* state = hero->GetSkeletonInstance();
  ASSERT_NE(state, nullptr);
  CurrentSkeletonInstance = hero;
  state->UpdatePose(0, 0, 0, 1, 1, 0, hero, f.sprite);
  state->UpdatePose(16, 0, 0, 1, 1, 0, hero, f.sprite);  // 0 to 16 frames crosses 7.5 ("step") and 15 ("land")
  state->UpdatePose(16, 0, 0, 1, 1, 0, hero, f.sprite);  // time has not moved: no event again
  CurrentSkeletonInstance = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"update", "step track 0 int 1 string left", "land track 0 int 2 string ",
                                           "update", "update"}));
  EXPECT_EQ(DsMap_Get(lastMap), nullptr) << "the map does not outlive the event";
  EXPECT_EQ(BuiltinVariable_Hooks.eventData(), -1);

  // Without a current skeleton instance (a draw for another instance) no animation event is raised.
  log.clear();
  state->UpdatePose(25, 0, 0, 1, 1, 0, hero, f.sprite);
  EXPECT_EQ(log, (std::vector<std::string>{"update"}));
}

TEST_F(SkeletonEventsTest, AnEventScriptMayDropTheStateWhileItPlays) {
  SkeletonSpriteFixture f;
  ASSERT_TRUE(Load({Obj("hero", -1, {Ev(7, 59, 0)})}));
  CInstance* hero = Spawn(0);
  hero->m_spriteIndex = f.index;
  // The event changes the sprite: the instance drops its state in the middle of the update.
  g_handlers[0] = [&](CInstance* self, CInstance*) { self->SetSpriteIndex(-1); };
  CSkeletonAnimState* state = hero->GetSkeletonInstance();
  ASSERT_NE(state, nullptr);
  CurrentSkeletonInstance = hero;
  state->UpdatePose(0, 0, 0, 1, 1, 0, hero, f.sprite);
  state->UpdatePose(10, 0, 0, 1, 1, 0, hero, f.sprite);  // freed on return (the sanitizer build checks)
  CurrentSkeletonInstance = nullptr;
  EXPECT_EQ(hero->m_skeleton, nullptr);
}

}  // namespace skeleton_events_test
