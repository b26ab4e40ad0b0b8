// The skeleton built-ins through the built-in table: the instance-context error, track positions and frames, event
// frames, attachments from sprites, bones and slots through data structures, and sprite lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/DsCore.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Console.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Instance.h"
#include "tests/sprite/skeleton_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"

namespace skeleton_builtins_test {

namespace {

// Calls the skeleton functions by name through the built-in table and checks both the returned
// value and the effect on a live instance. SetUp creates an instance at (100, 50) showing the
// fixture's sprite; Call passes it as the calling instance, and State gives direct access to its
// animation state. Tests that use CallBuiltin or CallBuiltinError without an instance run outside
// any instance. Maps and lists are passed by index, and TearDown frees them all together after
// deleting the instance.
class SkeletonBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_instance = new CInstance(100.0f, 50.0f, 100001, -1, false);
    m_instance->m_spriteIndex = m_sprite.index;
  }
  void TearDown() override {
    delete m_instance;
    DS_FreeAll();
  }
  CSkeletonAnimState* State() { return m_instance->GetSkeletonInstance(); }
  CValue Call(const char* name, std::vector<CValue> args) { return CallBuiltin(name, std::move(args), m_instance); }

  CWholeBuiltinTable m_table;
  SkeletonSpriteFixture m_sprite;
  CInstance* m_instance = nullptr;
};

// Reads the number without checking the kind, so it is meant for results known to be numeric.
double Real(const CValue& v) { return v.v.real; }
std::string Text(const CValue& v) {
  // The text pointer is null for a value that is not a string. The marker avoids building a
  // std::string from null and makes the failed comparison readable.
  const char* text = RValue_StringText(&v.v);
  return text ? text : "(not a string)";
}

}  // namespace

TEST_F(SkeletonBuiltinsTest, InstanceBuiltinsRefuseToRunOutsideAnInstance) {
  const char* const names[] = {"skeleton_animation_set",
                               "skeleton_animation_get",
                               "skeleton_animation_mix",
                               "skeleton_animation_get_frame",
                               "skeleton_animation_set_position",
                               "skeleton_attachment_set",
                               "skeleton_skin_set",
                               "skeleton_skin_get",
                               "skeleton_bone_state_get",
                               "skeleton_slot_colour_get",
                               "skeleton_get_bounds",
                               "skeleton_get_minmax",
                               "skeleton_collision_draw_set",
                               "skeleton_find_slot"};
  for (const char* name : names) {
    // The same three arguments go to every name, even to functions that take none, so the context
    // check must come before any look at the arguments.
    EXPECT_EQ(CallBuiltinError(name, {"a", 0, 0}), std::string(name) + "() must be called in an instance context");
  }
}

TEST_F(SkeletonBuiltinsTest, AnimationsPositionsAndFrames) {
  EXPECT_EQ(Text(Call("skeleton_animation_get", {})), "walk");
  // 29.6 of 30 frames: 29 / 30.
  m_instance->m_imageIndex = 29.6f;
  // The position drops the fraction of the frame, whereas the frame call below returns 29.6
  // unchanged.
  EXPECT_DOUBLE_EQ(Real(Call("skeleton_animation_get_position", {0})), 29.0 / 30.0);
  EXPECT_NEAR(Real(Call("skeleton_animation_get_frame", {0})), 29.6, 1e-3);
  // Positions of a 40-frame animation (the game at 40 frames a second).
  GameClock_SetFPS(GameClock_Main(), 40.0);
  // The whole part is discarded and negatives count from the end: 1.25 becomes 0.25 * 40 = 10, and
  // -0.25 becomes 0.75 * 40 = 30. The frame is truncated as well: 0.999 * 40 = 39.96 gives 39.
  const struct {
    double position;
    float frame;
  } positions[] = {{1.25, 10}, {-0.25, 30}, {1.0, 0}, {0.999, 39}};
  for (const auto& p : positions) {
    Call("skeleton_animation_set_position", {0, p.position});
    EXPECT_FLOAT_EQ(State()->GetTrackFrame(0), p.frame) << p.position;
  }
  // Back to 30 frames a second, which the frame count at the end of this test depends on: 2
  // seconds * 30 = 60.
  GameClock_SetFPS(GameClock_Main(), 30.0);

  // A change without a mix resets image_index and the track; with a mix set for the pair, image_index stays.
  m_instance->m_imageIndex = 12.0f;
  EXPECT_EQ(Real(Call("skeleton_animation_set", {"jump"})), 1);
  EXPECT_EQ(m_instance->m_imageIndex, 0.0f);
  EXPECT_EQ(State()->GetTrackFrame(0), 0.0f);
  Call("skeleton_animation_mix", {"jump", "walk", 0.5});
  // Set again because the previous change reset it; a value of 0 could not show that the mixed
  // change leaves it alone.
  m_instance->m_imageIndex = 12.0f;
  Call("skeleton_animation_set", {"walk"});
  EXPECT_EQ(m_instance->m_imageIndex, 12.0f);
  m_instance->m_imageIndex = 7.0f;
  Call("skeleton_animation_set", {"swim"});
  // The built-in resets image_index although the animation state itself ignores a name it does not
  // know.
  EXPECT_EQ(m_instance->m_imageIndex, 0.0f) << "an unknown name resets too";

  EXPECT_EQ(Real(Call("skeleton_animation_get_duration", {"jump"})), 2.0);
  EXPECT_EQ(Real(Call("skeleton_animation_get_frames", {"jump"})), 60.0);
  EXPECT_EQ(Call("skeleton_animation_is_looping", {0}).v.real, 1.0);
}

TEST_F(SkeletonBuiltinsTest, EventFramesGiveMinusOneWithAWarningWhenMissing) {
  CConsoleCapture console(PlatformConsole::Debug);
  CValue frames = Call("skeleton_animation_get_event_frames", {"walk", "step"});
  ASSERT_EQ(RValue_Kind(&frames.v), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(frames.v.arr->length, 2);
  EXPECT_EQ(frames.v.arr->items[0].real, 7.5);
  EXPECT_EQ(frames.v.arr->items[1].real, 22.5);
  CValue missing = Call("skeleton_animation_get_event_frames", {"swim", "step"});
  // A miss still returns an array, with -1 as its single item, so a script must look at the value
  // and not at the length.
  ASSERT_EQ(missing.v.arr->length, 1);
  EXPECT_EQ(missing.v.arr->items[0].real, -1.0);
  // The capture covers both calls, so this also shows that the successful one printed nothing.
  EXPECT_EQ(console.Text(), "WARNING: Could not find animation \"swim\"\n");
}

TEST_F(SkeletonBuiltinsTest, AttachmentsFromSprites) {
  CConsoleCapture errors(PlatformConsole::Error);
  // A skeletal sprite is no bitmap.
  EXPECT_EQ(Real(Call("skeleton_attachment_create", {"patch", m_sprite.index, 0, 0, 0, 1, 1, 0})), -1);
  EXPECT_EQ(errors.Text(), "ERROR: Sprite 'spr_hero' is not valid for use as an attachment (must be a bitmap)\n");
  // An index without a sprite gives the same -1 as a sprite of the wrong type.
  EXPECT_EQ(Real(Call("skeleton_attachment_create", {"patch", 9999, 0, 0, 0, 1, 1, 0})), -1) << "no such sprite";
  // -1 clears a slot.
  EXPECT_EQ(Real(Call("skeleton_attachment_set", {"arm", -1})), 1);
  EXPECT_EQ(Text(Call("skeleton_attachment_get", {"arm", 0})), "");
  Call("skeleton_attachment_set", {"arm", "arm"});
  EXPECT_EQ(Text(Call("skeleton_attachment_get", {"arm", 0})), "arm");
  // This message goes to the debug channel, which the error capture above does not record.
  CConsoleCapture debug(PlatformConsole::Debug);
  Call("skeleton_attachment_destroy", {"ghost"});
  // The text is compared letter by letter, including its spelling, so rewording the message breaks
  // this check.
  EXPECT_EQ(debug.Text(), "skeleton_attachment_destroy: Attempted to destroy non-existant attachment 'ghost'\n");
}

TEST_F(SkeletonBuiltinsTest, BonesSlotsAndLists) {
  // Makes y grow downwards for the runtime, which the world-to-local conversion further down
  // depends on.
  Skel_Bone_SetYDown(true);
  // Poses at the instance's position first, so that the bones have world coordinates to read and
  // compare.
  State()->UpdatePose(0, 100, 50, 1, 1, 0, nullptr, m_sprite.sprite);
  State()->UpdateBounds();
  const int32_t map = DsMap_CreateWithValues(0);
  EXPECT_EQ(Real(Call("skeleton_bone_data_get", {"arm", map})), 1);
  CDS_Dictionary* m = DsMap_Get(map);
  RValue key;
  RValue_InitString(&key, "parent");
  ASSERT_NE(m->Find(&key), nullptr);
  EXPECT_STREQ(RValue_StringText(&m->Find(&key)->value), "root");
  RValue_Free(&key);
  // An unknown bone returns 0, whereas a found one returns 1 and fills the map.
  EXPECT_EQ(Real(Call("skeleton_bone_data_get", {"leg", map})), 0);

  // A world position within 0.01 of the bone's own sets the local position from "x" and "y".
  SkelBone* arm = Skel_Skeleton_FindBone(State()->skeleton, "arm");
  m->Clear();
  // An offset of 0.005 is inside the tolerance, so the bone counts as not moved in world space and
  // the local x 3 and y 4 are taken.
  m->AddKeyValue("worldX", arm->worldX + 0.005, nullptr);
  m->AddKeyValue("worldY", arm->worldY, nullptr);
  m->AddKeyValue("x", 3, nullptr);
  m->AddKeyValue("y", 4, nullptr);
  EXPECT_EQ(Real(Call("skeleton_bone_state_set", {"arm", map})), 1);
  EXPECT_EQ(arm->x, 3.0f);
  EXPECT_EQ(arm->y, 4.0f);
  // Further away: the world position is converted through the parent (the root at (100, 50), y down).
  m->Clear();
  m->AddKeyValue("worldX", 130.0, nullptr);
  m->AddKeyValue("worldY", 40.0, nullptr);
  // This x is a decoy: once the world position has really changed, it wins over the local value.
  m->AddKeyValue("x", 3, nullptr);
  EXPECT_EQ(Real(Call("skeleton_bone_state_set", {"arm", map})), 1);
  // 130 - 100 = 30 along x. With y down the sign flips, so 50 - 40 = 10 along y.
  EXPECT_NEAR(arm->x, 30.0f, 1e-4);
  EXPECT_NEAR(arm->y, 10.0f, 1e-4);

  // A slot that does not exist reads as 0xFFFFFFFF, which is 4294967295.
  EXPECT_EQ(Real(Call("skeleton_slot_colour_get", {"tail"})), 4294967295.0);
  Call("skeleton_slot_colour_set", {"body", 0x0000FF, 0.5});
  // The top byte is FF although the alpha was set to 0.5: the colour call does not report alpha,
  // which has its own getter.
  EXPECT_EQ(Real(Call("skeleton_slot_colour_get", {"body"})), double(0xFF0000FFu));
  EXPECT_EQ(Real(Call("skeleton_slot_alpha_get", {"body"})), 0.5);

  const int32_t list = DsList_Create();
  // The result is -1 even though the list is filled, so success shows in the list and not in the
  // return value.
  EXPECT_EQ(Real(Call("skeleton_bone_list", {m_sprite.index, list})), -1);
  EXPECT_EQ(DsList_Get(list)->Size(), 2);
  EXPECT_STREQ(RValue_StringText(DsList_Get(list)->GetItem(1)), "arm");
  EXPECT_EQ(CallBuiltinError("skeleton_animation_list", {9999, list}),
            "skeleton_animation_list: Sprite is not a Skeleton");

  CValue bounds = Call("skeleton_get_bounds", {0});
  // A header of two items, the point count and the name, is followed by two coordinates per point:
  // 2 + 4 * 2 = 10.
  ASSERT_EQ(bounds.v.arr->length, 10);
  EXPECT_EQ(bounds.v.arr->items[0].real, 4.0);
  EXPECT_STREQ(RValue_StringText(&bounds.v.arr->items[1]), "hit");
  // An index past the last bounding box leaves just the header, with a point count of 0.
  CValue none = Call("skeleton_get_bounds", {3});
  ASSERT_EQ(none.v.arr->length, 2);
  EXPECT_EQ(none.v.arr->items[0].real, 0.0);
  CValue box = Call("skeleton_get_minmax", {});
  // The box reaches 20 around the root at (100, 50): the left edge is 100 - 20 = 80 and the
  // largest y is 50 + 20 = 70.
  EXPECT_EQ(box.v.arr->items[0].real, 80.0);
  EXPECT_EQ(box.v.arr->items[3].real, 70.0);
}

TEST_F(SkeletonBuiltinsTest, SkinStructsFromScripts) {
  EXPECT_EQ(CallBuiltinError("skeleton_skin_create", {"mix", 3}, m_instance),
            "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
  CValue names;
  // The array value is assembled by hand: the old content is released first, and the kind is set
  // after the pointer so that the value never claims an array it does not have.
  RValue_Free(&names.v);
  names.v.flags = 0;
  names.v.arr = Array_Create();
  names.v.kind = VALUE_ARRAY;
  Array_SetLength(names.v.arr, 2);
  RValue_AssignString(&names.v.arr->items[0], "alt");
  // A number among the names provokes the element error. The message counts arguments from 1 but
  // array elements from 0, hence "argument 2" with "element 1".
  RValue_InitReal(&names.v.arr->items[1], 5);
  EXPECT_EQ(CallBuiltinError("skeleton_skin_create", {"mix", names}, m_instance),
            "skeleton_skin_create argument 2 [array element 1] incorrect type (number) expecting a String");
  // Mends the same array in place, so the next call differs from the failing one in this item
  // alone.
  RValue_AssignString(&names.v.arr->items[1], "default");
  CValue skin = Call("skeleton_skin_create", {"mix", names});
  ASSERT_EQ(RValue_Kind(&skin.v), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(skin.v.obj->m_kind, 23);
  EXPECT_EQ(Text(Call("skeleton_skin_get", {})), "default") << "made, not worn";
  // The return value cannot confirm the change here, so the skin name is read back afterwards.
  EXPECT_EQ(Real(Call("skeleton_skin_set", {skin})), -1) << "the struct path keeps -1";
  EXPECT_EQ(Text(Call("skeleton_skin_get", {})), "mix");
  EXPECT_EQ(Real(Call("skeleton_skin_set", {""})), 1);
  EXPECT_EQ(Text(Call("skeleton_skin_get", {})), "default");
}

TEST_F(SkeletonBuiltinsTest, SlotMapsAndDrawingRefusals) {
  const int32_t list = DsList_Create();
  EXPECT_EQ(Real(Call("skeleton_slot_data", {m_sprite.index, list})), 1);
  CDS_List* l = DsList_Get(list);
  ASSERT_EQ(l->Size(), 4);
  // The list holds map indices stored as numbers, so each item is converted to an integer before
  // the map is looked up.
  CDS_Dictionary* clip = DsMap_Get(int32_t(RValue_AsReal(l->GetItem(3))));
  ASSERT_NE(clip, nullptr);
  RValue key;
  // One key serves all the lookups below and is freed once after the last of them.
  RValue_InitString(&key, "attachment");
  // A slot without an attachment in the setup pose is reported with this placeholder instead of
  // being left out of the map.
  EXPECT_STREQ(RValue_StringText(&clip->Find(&key)->value), "(none)");
  // Empties the slot on the instance only, which makes the instance's data differ from that of the
  // sprite.
  Call("skeleton_attachment_set", {"body", -1});
  const int32_t shown = DsList_Create();
  EXPECT_EQ(Real(Call("skeleton_slot_data_instance", {shown})), 1);
  CDS_Dictionary* body = DsMap_Get(int32_t(RValue_AsReal(DsList_Get(shown)->GetItem(0))));
  EXPECT_STREQ(RValue_StringText(&body->Find(&key)->value), "(none)") << "what the instance shows now";
  CDS_Dictionary* bodyData = DsMap_Get(int32_t(RValue_AsReal(l->GetItem(0))));
  EXPECT_STREQ(RValue_StringText(&bodyData->Find(&key)->value), "body") << "the setup pose";
  RValue_Free(&key);
  // The message says skeleton_slot_map although skeleton_slot_data was called; the expected text
  // follows the message, not the function's name.
  EXPECT_EQ(CallBuiltinError("skeleton_slot_data", {9999, list}), "skeleton_slot_map: Sprite is not a Skeleton");

  // Drawing a missing sprite or instance draws nothing.
  EXPECT_EQ(Real(CallBuiltin("draw_skeleton", {9999, "", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1})), -1);
  CConsoleCapture console(PlatformConsole::Debug);
  // Gives the same -1 as a missing sprite. The capture began after the sprite call, so the message
  // compared next belongs to this call alone.
  EXPECT_EQ(Real(CallBuiltin("draw_skeleton_instance", {424242, "", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1})), -1);
  EXPECT_EQ(console.Text(), "skeleton_draw_instance: could not find specified instance 424242\n");
}

}  // namespace skeleton_builtins_test
