// Skeleton texts: what the writer writes the reader reads back (bones, slots, every attachment kind against an atlas,
// events and every timeline kind); each kind of fault gives no data and its own error text; truncations and byte
// flips read or fail cleanly; a sprite resource reads its texts with this reader into engine memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/skeletal/Skeletal.h"
#include "engine/value/MemoryManager.h"
#include "tools/datafile/DataFileSkeletonWriter.h"

namespace skeletal_json_test {

namespace {

// Fields not set here keep the description's defaults. The number of values depends on the
// timeline: one for rotate, two for translate and scale.
DataFileSkelKeyDesc Key(float time, std::vector<float> values = {}) {
  DataFileSkelKeyDesc key;
  key.time = time;
  key.values = std::move(values);
  return key;
}

// The text is an attachment name, a colour or an event name, depending on the timeline that holds
// the key.
DataFileSkelKeyDesc TextKey(float time, const std::string& text) {
  DataFileSkelKeyDesc key = Key(time);
  key.text = text;
  return key;
}

// A root with a child arm; slots body (region), arm (weighted mesh), box (bounding box), clip (clipping to arm).
DataFileSkeletonDesc Fixture() {
  // The fault cases further down reach into this description by index (bones[1], attachments[3],
  // timelines[6]), so adding or reordering entries here means adjusting them too.
  DataFileSkeletonDesc s;
  // After name and parent come length, x, y, rotation and scale: the arm has length 20, x 10,
  // rotation 90 and scaleX 2. A parent has to stand before its children.
  s.bones = {{"root", "", 0, 0, 0, 0, 1, 1, 0, 0}, {"arm", "root", 20, 10, 0, 90, 2, 1, 0, 0}};
  // The slot colour has 8 hex digits with alpha last, the dark colour 6. ff800040 reads as red 1,
  // green 128/255, blue 0, alpha 64/255.
  s.slots = {{"body", "root", "head", "ff800040", "", ""},
             {"arm", "arm", "skin", "", "102030", "additive"},
             {"box", "root", "hit", "", "", "screen"},
             {"clip", "root", "", "", "", ""}};
  DataFileSkelSkinDesc skin{"default", {}};
  // No type is set, and the attachment reads back as a region.
  DataFileSkelAttachmentDesc head;
  head.slot = "body";
  head.name = "head";
  head.x = 3;
  head.width = 32;
  head.height = 16;
  head.color = "ffffff80";
  DataFileSkelAttachmentDesc mesh;
  mesh.slot = "arm";
  mesh.name = "skin";
  mesh.type = "mesh";
  // The atlas region is looked up by path when there is one, so "skin" draws from the region
  // "turned".
  mesh.path = "turned";
  mesh.uvs = {0, 0, 1, 0, 1, 1};
  mesh.triangles = {0, 1, 2};
  // Vertex 0 on the root only, vertices 1 and 2 half on each bone.
  mesh.vertices = {1, 0, 1, 2, 1, 2, 0, 4, 0, 0.5f, 1, 4, 0, 0.5f, 2, 0, 0, 6, 0.5f, 1, 0, 6, 0.5f};
  // The hull is counted in vertices here but in floats once read, where it becomes 6.
  mesh.hull = 3;
  DataFileSkelAttachmentDesc hit;
  hit.slot = "box";
  hit.name = "hit";
  hit.type = "boundingbox";
  // For unweighted vertices the list must hold two floats per vertex, here 6 for 3; the reader
  // refuses one that falls short.
  hit.vertexCount = 3;
  hit.vertices = {0, 0, 10, 0, 0, 10};
  DataFileSkelAttachmentDesc clip;
  clip.slot = "clip";
  clip.name = "clipper";
  clip.type = "clipping";
  clip.vertexCount = 4;
  // The polygon has to be convex, as the reader refuses a concave one.
  clip.vertices = {0, 0, 8, 0, 8, 8, 0, 8};
  // This names the slot "arm", not the bone of the same name.
  clip.end = "arm";
  DataFileSkelAttachmentDesc point;
  point.slot = "clip";
  point.name = "tip";
  point.type = "point";
  point.x = 5;
  point.rotation = 45;
  DataFileSkelAttachmentDesc path;
  path.slot = "clip";
  path.name = "track";
  path.type = "path";
  path.vertexCount = 2;
  path.vertices = {0, 0, 1, 1};
  path.closed = true;
  // Clip, point and path share the slot "clip", so an attachment is found by slot and name
  // together.
  skin.attachments = {head, mesh, hit, clip, point, path};
  DataFileSkelSkinDesc other{"other", {}};
  DataFileSkelAttachmentDesc otherHead = head;
  // Same slot and name as the default skin's head; the different x shows which skin a lookup used.
  otherHead.x = 7;
  other.attachments = {otherHead};
  s.skins = {skin, other};
  // The values after the name are defaults, which a key takes over unless it brings its own.
  s.events = {{"step", 4, 0.5f, "left"}, {"hit", 0, 0, ""}};
  DataFileSkelAnimationDesc walk{"walk", 1.0f, {}};
  DataFileSkelKeyDesc eased = Key(0, {10});
  // The handles are two time and value pairs, (0.25, 0) and (0.75, 1). A handle's time has to stay
  // within 0 to 1.
  eased.bezier = {0.25f, 0, 0.75f, 1};
  DataFileSkelKeyDesc stepped = Key(0, {1, 1});
  stepped.curve = "stepped";
  DataFileSkelKeyDesc cleared = Key(0.5f);
  // A key without text clears the slot's attachment and reads back as a null name.
  cleared.hasText = false;
  DataFileSkelKeyDesc reordered = Key(0.25f);
  // An order has to name each of the four slots exactly once. This one reverses the setup order
  // and reads back as 3, 2, 1, 0.
  reordered.order = {"clip", "box", "arm", "body"};
  DataFileSkelKeyDesc ownString = TextKey(0.75f, "step");
  // The flags, not the values, tell that the key overrides the event's own string and number.
  ownString.hasString = true;
  ownString.stringValue = "right";
  ownString.hasInt = true;
  ownString.intValue = -3;
  // The last two event keys share the time 0.75, which the reader accepts; times must merely not
  // run backwards.
  walk.timelines = {{"rotate", "arm", {eased, Key(0.5f, {-30})}},
                    {"translate", "root", {Key(0, {1, 2}), Key(0.25f, {3, 4})}},
                    {"scale", "arm", {stepped, Key(0.5f, {2, 3})}},
                    {"attachment", "body", {TextKey(0, "head"), cleared}},
                    {"color", "arm", {TextKey(0, "00ff00ff"), TextKey(0.5f, "ff000080")}},
                    {"drawOrder", "", {reordered, Key(0.5f)}},
                    {"events", "", {TextKey(0.25f, "step"), ownString, TextKey(0.75f, "hit")}}};
  // The duration of -1 stands for none given, so the reader takes the last key's time, 2.5.
  DataFileSkelAnimationDesc idle{"idle", -1.0f, {{"rotate", "root", {Key(0, {0}), Key(2.5f, {5})}}}};
  s.animations = {walk, idle};
  return s;
}

std::string FixtureAtlas() {
  DataFileAtlasPageDesc page{"hero.png", 64, 64, {}};
  // The packed 32 by 16 pixels were cut from a 36 by 20 original at offset 2, 1, which the region
  // offset check relies on.
  page.regions.push_back({"head", 0, 0, 32, 16, false, true, 36, 20, 2, 1});
  // Packed a quarter turned, the 16 by 8 region covers 8 by 16 pixels from (32, 0). On a 64 pixel
  // page that is u 32/64 to 40/64 and v 0 to 16/64.
  page.regions.push_back({"turned", 32, 0, 16, 8, true, false, 0, 0, 0, 0});
  return DataFileAtlas_WriteText({page});
}

// An atlas without page hooks (pages get no texture), and the text read against it.
struct ReadResult {
  SkelAtlas* atlas = nullptr;
  // Stays null in the fault cases, so the destructor hands a null to the dispose call there.
  SkelSkeletonData* data = nullptr;
  char error[512] = {};
  ReadResult(const std::string& json, const std::string& atlasText = FixtureAtlas()) {
    const SkelAtlasHooks saved = Skel_AtlasHooks;
    // The hooks are global, so they are emptied just for the atlas read and put back right after,
    // leaving other tests with what they had.
    Skel_AtlasHooks = {};
    char atlasError[256];
    atlas = Skel_Atlas_Read(atlasText.data(), atlasText.size(), nullptr, atlasError, sizeof atlasError);
    Skel_AtlasHooks = saved;
    EXPECT_NE(atlas, nullptr) << atlasError;
    // The atlas has to exist first, since regions are looked up in it during the read.
    data = Skel_SkeletonJson_Read(atlas, json.data(), json.size(), error, sizeof error);
  }
  ~ReadResult() {
    // The data goes before the atlas because its region attachments point at the atlas's regions.
    Skel_SkeletonData_Dispose(data);
    const SkelAtlasHooks saved = Skel_AtlasHooks;
    // The pages were made without hooks, so they are disposed without them too.
    Skel_AtlasHooks = {};
    Skel_Atlas_Dispose(atlas);
    Skel_AtlasHooks = saved;
  }
  // A copy would dispose the same atlas and data a second time.
  ReadResult(const ReadResult&) = delete;
  ReadResult& operator=(const ReadResult&) = delete;
};

// Returns the first match. The target is a bone index for bone timelines and a slot index for
// attachment and colour ones.
const SkelTimeline* FindTimeline(const SkelAnimation* animation, int32_t type, int32_t target) {
  for (int32_t i = 0; i < animation->timelinesCount; ++i) {
    const SkelTimeline* t = animation->timelines[i];
    // Types from draw order upwards concern the whole skeleton, so their target is ignored. This
    // leans on the order of the type constants.
    if (t->type == type && (t->target == target || type >= SKEL_TIMELINE_DRAW_ORDER)) return t;
  }
  return nullptr;
}

}  // namespace

TEST(SkeletalJsonTest, WrittenSkeletonReadsBack) {
  ReadResult r(DataFileSkeleton_WriteJson(Fixture()));
  ASSERT_NE(r.data, nullptr) << r.error;
  const SkelSkeletonData* d = r.data;
  ASSERT_EQ(d->bonesCount, 2);
  // Links are compared as pointers: the parent has to be the very bone in this data, not an equal
  // copy.
  EXPECT_EQ(d->bones[1]->parent, d->bones[0]);
  EXPECT_EQ(d->bones[1]->length, 20.0f);
  EXPECT_EQ(d->bones[1]->x, 10.0f);
  EXPECT_EQ(d->bones[1]->rotation, 90.0f);
  EXPECT_EQ(d->bones[1]->scaleX, 2.0f);

  ASSERT_EQ(d->slotsCount, 4);
  const SkelSlotData* body = d->slots[0];
  EXPECT_STREQ(body->attachmentName, "head");
  // Hex 80 is 128, and hex 40 is 64.
  EXPECT_FLOAT_EQ(body->color.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(body->color.a, 64.0f / 255.0f);
  EXPECT_FALSE(body->hasDarkColor);
  EXPECT_EQ(body->blendMode, SKEL_BLEND_NORMAL);
  const SkelSlotData* arm = d->slots[1];
  EXPECT_EQ(arm->boneData, d->bones[1]);
  EXPECT_TRUE(arm->hasDarkColor);
  // The last pair of 102030 is hex 30, which is 48.
  EXPECT_FLOAT_EQ(arm->darkColor.b, 48.0f / 255.0f);
  EXPECT_EQ(arm->blendMode, SKEL_BLEND_ADDITIVE);
  EXPECT_EQ(d->slots[2]->blendMode, SKEL_BLEND_SCREEN);
  EXPECT_EQ(d->slots[3]->attachmentName, nullptr);

  ASSERT_EQ(d->skinsCount, 2);
  ASSERT_NE(d->defaultSkin, nullptr);
  EXPECT_STREQ(d->defaultSkin->name, "default");
  const SkelSkin* skin = d->defaultSkin;
  // Lookup goes by slot index and name. The cast holds only as long as the base is the first
  // member of the attachment struct, so the type is checked before the region's own fields.
  auto* head = reinterpret_cast<SkelRegionAttachment*>(Skel_Skin_GetAttachment(skin, 0, "head"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->base.type, SKEL_ATTACHMENT_REGION);
  EXPECT_EQ(head->x, 3.0f);
  EXPECT_EQ(head->width, 32.0f);
  EXPECT_FLOAT_EQ(head->color.a, 128.0f / 255.0f);
  ASSERT_NE(head->rendererObject, nullptr) << "the region comes from the atlas";
  EXPECT_STREQ(static_cast<SkelAtlasRegion*>(head->rendererObject)->name, "head");
  EXPECT_EQ(head->regionOriginalWidth, 36.0f) << "the packed rectangle and offsets come with the region";
  // Half the width is taken from x, then the cut-off margin of 2 is added, scaled from the
  // original width 36 to 32: 3 - 16 + 1.78 is about -11.22.
  EXPECT_FLOAT_EQ(head->offset[0], 3.0f - 16.0f + 2.0f * 32.0f / 36.0f) << "the offset is computed after reading";

  auto* mesh = reinterpret_cast<SkelMeshAttachment*>(Skel_Skin_GetAttachment(skin, 1, "skin"));
  ASSERT_NE(mesh, nullptr);
  // Three vertices with x and y each.
  EXPECT_EQ(mesh->vertex.worldVerticesLength, 6);
  ASSERT_NE(mesh->vertex.bones, nullptr) << "weighted";
  // The written list holds, for each vertex, a bone count and then bone, x, y and weight for each
  // bone. Counts and bone indices go here: 3 counts + 5 indices = 8.
  EXPECT_EQ(mesh->vertex.bonesCount, 8);
  // The five bone entries (1 + 2 + 2) keep x, y and weight each: 15.
  EXPECT_EQ(mesh->vertex.verticesCount, 15);
  EXPECT_EQ(mesh->trianglesCount, 3);
  EXPECT_EQ(mesh->hullLength, 6);
  // The turned region covers u 0.5..0.625, v 0..0.25; its uv (1, 0) lands at the rectangle's top-right.
  EXPECT_FLOAT_EQ(mesh->uvs[2], 0.625f);
  EXPECT_FLOAT_EQ(mesh->uvs[3], 0.25f);

  auto* hit = reinterpret_cast<SkelBoundingBoxAttachment*>(Skel_Skin_GetAttachment(skin, 2, "hit"));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->vertex.base.type, SKEL_ATTACHMENT_BOUNDING_BOX);
  // No bone list marks the vertices as unweighted.
  EXPECT_EQ(hit->vertex.bones, nullptr);
  EXPECT_EQ(hit->vertex.vertices[2], 10.0f);
  auto* clip = reinterpret_cast<SkelClippingAttachment*>(Skel_Skin_GetAttachment(skin, 3, "clipper"));
  ASSERT_NE(clip, nullptr);
  // The name "arm" has been resolved to the slot's data.
  EXPECT_EQ(clip->endSlot, d->slots[1]);
  auto* tip = reinterpret_cast<SkelPointAttachment*>(Skel_Skin_GetAttachment(skin, 3, "tip"));
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->rotation, 45.0f);
  auto* track = reinterpret_cast<SkelPathAttachment*>(Skel_Skin_GetAttachment(skin, 3, "track"));
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->closed);
  auto* otherHead = reinterpret_cast<SkelRegionAttachment*>(Skel_Skin_GetAttachment(d->skins[1], 0, "head"));
  ASSERT_NE(otherHead, nullptr);
  EXPECT_EQ(otherHead->x, 7.0f);

  ASSERT_EQ(d->animationsCount, 2);
  const SkelAnimation* walk = Skel_SkeletonData_FindAnimation(d, "walk");
  ASSERT_NE(walk, nullptr);
  // The written duration wins although the last key is at 0.75.
  EXPECT_EQ(walk->duration, 1.0f);
  EXPECT_EQ(Skel_SkeletonData_FindAnimation(d, "idle")->duration, 2.5f) << "without a duration: the last key";
  const SkelTimeline* rotate = FindTimeline(walk, SKEL_TIMELINE_ROTATE, 1);
  ASSERT_NE(rotate, nullptr);
  // Rotation has one value per key, so index 1 is the second key.
  EXPECT_EQ(rotate->values[1], -30.0f);
  EXPECT_EQ(rotate->curves[0], SKEL_CURVE_BEZIER);
  EXPECT_EQ(rotate->bezier[2], 0.75f);
  const SkelTimeline* scale = FindTimeline(walk, SKEL_TIMELINE_SCALE, 1);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->curves[0], SKEL_CURVE_STEPPED);
  const SkelTimeline* attachment = FindTimeline(walk, SKEL_TIMELINE_ATTACHMENT, 0);
  ASSERT_NE(attachment, nullptr);
  EXPECT_STREQ(attachment->names[0], "head");
  EXPECT_EQ(attachment->names[1], nullptr);
  const SkelTimeline* color = FindTimeline(walk, SKEL_TIMELINE_COLOR, 1);
  ASSERT_NE(color, nullptr);
  // Colours take four values per key, so index 7 is the alpha of the second key, ff000080.
  EXPECT_FLOAT_EQ(color->values[7], 128.0f / 255.0f);
  const SkelTimeline* order = FindTimeline(walk, SKEL_TIMELINE_DRAW_ORDER, 0);
  ASSERT_NE(order, nullptr);
  // Each order is an array with one slot index per slot and no length of its own, hence the fixed
  // 4.
  EXPECT_EQ(std::vector<int32_t>(order->orders[0], order->orders[0] + 4), (std::vector<int32_t>{3, 2, 1, 0}));
  EXPECT_EQ(order->orders[1], nullptr) << "a key without an order goes back to the setup order";
  const SkelTimeline* events = FindTimeline(walk, SKEL_TIMELINE_EVENT, 0);
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->keyCount, 3);
  EXPECT_STREQ(events->events[0].name, "step");
  // The key at 0.25 brings no values, so the definition's 4, 0.5 and "left" are filled in during
  // reading.
  EXPECT_EQ(events->events[0].intValue, 4) << "the event's defaults";
  EXPECT_EQ(events->events[0].floatValue, 0.5f);
  EXPECT_STREQ(events->events[0].stringValue, "left");
  EXPECT_EQ(events->events[0].time, 0.25f);
  EXPECT_EQ(events->events[1].intValue, -3) << "the key's own values win";
  EXPECT_STREQ(events->events[1].stringValue, "right");
  EXPECT_EQ(events->events[2].stringValue, nullptr);
}

TEST(SkeletalJsonTest, ReadSkeletonPosesAndAnimates) {
  // The read data drives the runtime end to end: setup attachments by name, and an animation moving a bone.
  ReadResult r(DataFileSkeleton_WriteJson(Fixture()));
  ASSERT_NE(r.data, nullptr) << r.error;
  SkelSkeleton* skeleton = Skel_Skeleton_Create(r.data);
  ASSERT_NE(skeleton, nullptr);
  // The skin has to be set first: the setup pose finds the slots' attachments by name in it.
  Skel_Skeleton_SetSkin(skeleton, r.data->defaultSkin);
  Skel_Skeleton_SetSlotsToSetupPose(skeleton);
  ASSERT_NE(skeleton->slots[0]->attachment, nullptr);
  EXPECT_STREQ(skeleton->slots[0]->attachment->name, "head");
  // The idle animation turns the root from 0 to 5 over 2.5 seconds, so half way, at 1.25, it
  // stands at 2.5.
  Skel_Animation_Apply(Skel_SkeletonData_FindAnimation(r.data, "idle"), skeleton, -1.0f, 1.25f, false, 1.0f, nullptr,
                       nullptr);
  EXPECT_FLOAT_EQ(skeleton->bones[0]->rotation, 2.5f);
  // Must come before the end of the scope, where r frees the data the skeleton was made from.
  Skel_Skeleton_Dispose(skeleton);
}

TEST(SkeletalJsonTest, FaultsGiveNoDataAndTheirErrorText) {
  using Change = std::function<void(DataFileSkeletonDesc&)>;
  // Each case spoils one thing in a sound description. The writer passes the fault on unchecked,
  // so it is the reader that has to find it.
  const struct {
    const char* what;
    Change change;
    // The whole text is compared, including the path to the faulty place, with positions counted
    // from 0. Moving the first idle key to 3.0 puts the blame on key 1, because its 2.5 is the
    // time that runs backwards.
    const char* error;
  } cases[] = {
      {"missing parent", [](auto& s) { s.bones[1].parent = "hips"; },
       "skeleton: bone 'arm': parent 'hips' not found among the bones before it"},
      {"parent after child", [](auto& s) { std::swap(s.bones[0], s.bones[1]); },
       "skeleton: bone 'arm': parent 'root' not found among the bones before it"},
      {"bone twice", [](auto& s) { s.bones[1].name = "root"; }, "skeleton: bone 'root': name used twice"},
      {"nameless bone", [](auto& s) { s.bones[1].name = ""; }, "skeleton: bone 1: no name"},
      {"bad number",
       [](auto& s) {
         // Raw entries carry ready JSON text for faults the typed description cannot hold. A
         // number in quotes is refused, not converted.
         s.raw = {{"bones", R"([{"name":"root","x":"12"}])"}};
       },
       "skeleton: bone 'root': 'x' is not a number"},
      {"huge number",
       [](auto& s) {
         // 1e39 is valid JSON and fits a double but exceeds the largest float, about 3.4e38, so it
         // is refused instead of turning into infinity.
         s.raw = {{"bones", R"([{"name":"root","y":1e39}])"}};
       },
       "skeleton: bone 'root': 'y' is not a number"},
      {"slot on a missing bone", [](auto& s) { s.slots[0].bone = "leg"; },
       "skeleton: slot 'body': bone 'leg' not found"},
      {"bad colour", [](auto& s) { s.slots[0].color = "ff80004"; },
       "skeleton: slot 'body': 'color' is not a colour of 8 hex digits"},
      {"bad dark colour", [](auto& s) { s.slots[1].dark = "10203g"; },
       "skeleton: slot 'arm': 'dark' is not a colour of 6 hex digits"},
      {"bad blend", [](auto& s) { s.slots[1].blend = "overlay"; },
       "skeleton: slot 'arm': 'blend' is not normal, additive, multiply or screen"},
      {"unknown attachment type", [](auto& s) { s.skins[0].attachments[4].type = "linkedmesh"; },
       "skeleton: skin 'default', slot 'clip', attachment 'tip': unknown attachment type 'linkedmesh'"},
      {"skin of a missing slot", [](auto& s) { s.skins[1].attachments[0].slot = "tail"; },
       "skeleton: skin 'other': slot 'tail' not found"},
      {"region missing from the atlas", [](auto& s) { s.skins[0].attachments[0].path = "face"; },
       "skeleton: skin 'default', slot 'body', attachment 'head': region 'face' not in the atlas"},
      {"weighted vertex of a missing bone", [](auto& s) { s.skins[0].attachments[1].vertices[1] = 2; },
       "skeleton: skin 'default', slot 'arm', attachment 'skin': a weighted vertex names a bone that does not exist"},
      {"vertices short of the count", [](auto& s) { s.skins[0].attachments[2].vertices.pop_back(); },
       "skeleton: skin 'default', slot 'box', attachment 'hit': 'vertices' do not match the vertex count"},
      {"triangle of a missing vertex", [](auto& s) { s.skins[0].attachments[1].triangles[2] = 3; },
       "skeleton: skin 'default', slot 'arm', attachment 'skin': 'triangles' name a vertex that does not exist"},
      {"concave clipping polygon", [](auto& s) { s.skins[0].attachments[3].vertices = {0, 0, 8, 0, 2, 2, 0, 8}; },
       "skeleton: skin 'default', slot 'clip', attachment 'clipper': clipping polygon is not convex"},
      {"clip end slot missing", [](auto& s) { s.skins[0].attachments[3].end = "tail"; },
       "skeleton: skin 'default', slot 'clip', attachment 'clipper': end slot 'tail' not found"},
      {"ik constraints",
       [](auto& s) {
         // The list is empty: the entry's presence is enough for a refusal, so that a skeleton
         // never loads with its constraints silently dropped.
         s.raw = {{"ik", "[]"}};
       },
       "skeleton: ik constraints are not supported"},
      {"transform constraints",
       [](auto& s) {
         s.raw = {{"transform", "[]"}};
       },
       "skeleton: transform constraints are not supported"},
      {"path constraints",
       [](auto& s) {
         // Path attachments do read, as the fixture's "track" shows; it is the constraints that
         // are refused.
         s.raw = {{"path", "[]"}};
       },
       "skeleton: path constraints are not supported"},
      {"deform timelines",
       [](auto& s) {
         // The fixture's animations are taken out so that "a" is the one left to read.
         s.animations.clear();
         s.raw = {{"animations", R"({"a":{"deform":{}}})"}};
       },
       "skeleton: animation 'a': deform timelines are not supported"},
      {"unknown top-level entry",
       [](auto& s) {
         // Unknown names are reported, not skipped, so a misspelt "bones" does not pass unnoticed.
         s.raw = {{"bonez", "[]"}};
       },
       "skeleton: unknown entry 'bonez'"},
      {"keys out of order", [](auto& s) { s.animations[1].timelines[0].keys[0].time = 3.0f; },
       "skeleton: animation 'idle', bone 'root', rotate, key 1: keys out of order"},
      {"negative time", [](auto& s) { s.animations[1].timelines[0].keys[0].time = -1.0f; },
       "skeleton: animation 'idle', bone 'root', rotate, key 0: 'time' is not a finite number of seconds from 0"},
      {"timeline of a missing bone", [](auto& s) { s.animations[1].timelines[0].target = "leg"; },
       "skeleton: animation 'idle': bone 'leg' not found"},
      {"bezier handle outside", [](auto& s) { s.animations[0].timelines[0].keys[0].bezier[0] = 1.5f; },
       "skeleton: animation 'walk', bone 'arm', rotate, key 0: a curve handle's time lies outside 0 to 1"},
      {"unknown event", [](auto& s) { s.animations[0].timelines[6].keys[2].text = "jump"; },
       "skeleton: animation 'walk', events, key 2: event 'jump' not found"},
      {"draw order naming a slot twice", [](auto& s) { s.animations[0].timelines[5].keys[0].order[0] = "body"; },
       "skeleton: animation 'walk', drawOrder, key 0: 'order' does not name every slot once"},
      {"draw order short", [](auto& s) { s.animations[0].timelines[5].keys[0].order.pop_back(); },
       "skeleton: animation 'walk', drawOrder, key 0: 'order' does not name every slot once"},
  };
  for (const auto& c : cases) {
    // A new fixture for each case keeps one case's change out of the next.
    DataFileSkeletonDesc s = Fixture();
    c.change(s);
    ReadResult r(DataFileSkeleton_WriteJson(s));
    // EXPECT lets the remaining cases run after a failure.
    EXPECT_EQ(r.data, nullptr) << c.what;
    EXPECT_STREQ(r.error, c.error) << c.what;
  }
}

TEST(SkeletalJsonTest, MalformedTextsGiveNoDataAndTheirErrorText) {
  const std::string fixture = DataFileSkeleton_WriteJson(Fixture());
  std::string manyBones = R"({"bones":[)";
  // Counts up to and including 1000, which makes 1001 bones, and puts a comma before each one but
  // the first.
  for (int i = 0; i <= 1000; ++i) manyBones += (i ? ",{\"name\":\"b" : "{\"name\":\"b") + std::to_string(i) + "\"}";
  manyBones += "]}";
  // Left open after the comma: each case adds its entry and the closing brace.
  const std::string oneBone = R"({"bones":[{"name":"a"}],)";
  // Byte positions count from 0: in "{} x" the x is byte 3, so text after the object is a fault.
  // The clipping case lists 15 numbers for 3 vertices, five each (a bone count of 1, bone, x, y,
  // weight) where plain ones would take 6, and is therefore read as weighted.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "skeleton: no text"},
      {fixture.substr(0, fixture.size() / 2), "skeleton: the text ends early"},
      {"{bones:[]}", "skeleton: not valid JSON at byte 1"},
      {"{} x", "skeleton: not valid JSON at byte 3"},
      {"[]", "skeleton: the text is not a JSON object"},
      {R"({"bones":{}})", "skeleton: 'bones' is not a list"},
      {R"({"bones":[{"name":"a","x":NaN}]})", "skeleton: bone 'a': 'x' is not a number"},
      {oneBone + R"("animations":{"x":{"bones":{"a":{"rotate":[{"time":1e999}]}}}}})",
       "skeleton: animation 'x', bone 'a', rotate, key 0: 'time' is not a finite number of seconds from 0"},
      {oneBone + R"("animations":{"x":{"bones":{"a":{"shear":[{"time":0}]}}}}})",
       "skeleton: animation 'x', bone 'a': unknown bone timeline 'shear'"},
      {oneBone + R"("animations":{"x":{"bones":{"a":{"rotate":[]}}}}})",
       "skeleton: animation 'x', bone 'a', rotate: not 1 to 100000 keys"},
      {oneBone + R"("animations":{"x":{"ik":{}}}})",
       "skeleton: animation 'x': ik constraint timelines are not supported"},
      {oneBone + R"("slots":[{"name":"s","bone":"a"}],"skins":[{"name":"default","attachments":{"s":{"c":{)"
                 R"("type":"clipping","vertexCount":3,"vertices":[1,0,0,0,1,1,0,8,0,1,1,0,0,8,1]}}}}]})",
       "skeleton: skin 'default', slot 's', attachment 'c': weighted clipping polygons are not supported"},
      {manyBones, "skeleton: too many bones"},
  };
  for (const auto& c : cases) {
    ReadResult r(c.text);
    // The first 80 characters name the case; the text with 1001 bones would flood the message.
    EXPECT_EQ(r.data, nullptr) << c.text.substr(0, 80);
    EXPECT_STREQ(r.error, c.error) << c.text.substr(0, 80);
  }
  // A stored text may end in its terminating zero.
  std::string withZero = fixture;
  // The zero counts towards size(), so the reader is given it as the last byte of the text.
  withZero.push_back('\0');
  ReadResult zero(withZero);
  EXPECT_NE(zero.data, nullptr) << zero.error;
}

TEST(SkeletalJsonTest, EveryTruncationAndByteFlipReadsOrFailsCleanly) {
  const std::string text = DataFileSkeleton_WriteJson(Fixture());
  // Strides that are prime to the text's structure reach every kind of place; random mutation is skeletal_fuzz_test's.
  for (size_t cut = 0; cut < text.size(); cut += 23) {
    // A cut text has lost its end, so it must give both no data and an error; a cut at 0 is the
    // empty text.
    ReadResult r(text.substr(0, cut));
    EXPECT_TRUE(r.data == nullptr && r.error[0] != '\0') << cut;
  }
  const char flips[] = {'\0', '"', '9', '-', '[', '}', ',', 'e'};
  for (size_t at = 0; at < text.size(); at += 7) {
    std::string changed = text;
    // Positions advance by 7 and there are 8 characters; as these share no factor, successive
    // flips go through all eight.
    changed[at] = flips[at % sizeof flips];
    ReadResult r(changed);
    // A changed byte can leave a valid text, such as another digit in a number, so data is fine
    // here. What may not happen is no data with no error text.
    EXPECT_TRUE(r.data != nullptr || r.error[0] != '\0') << at;
  }
}

TEST(SkeletalJsonTest, SpriteResourcesReadTheirSkeletonIntoEngineMemory) {
  // Has to run first, as it sets the hooks checked next and used by the loads below.
  Sprite_Init();
  EXPECT_EQ(Skel_Hooks.release, &MemoryManager_Free) << "the sprite table points the runtime at the memory manager";
  EXPECT_EQ(SkeletonResource_Hooks.readSkeletonData, &SkeletonResource_ReadSkeletonText);

  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/engine-skeljson-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  // File names given to the resources from here on are relative to this directory.
  LoadSave_SetProgramDirectory((root + "/").c_str());
  DataFileSkeletonDesc bad = Fixture();
  bad.bones[1].parent = "hips";
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before loading. The atlas beside bad.json is sound, leaving the missing parent as its one
  // fault.
  std::ofstream(root + "/hero.atlas") << FixtureAtlas();
  std::ofstream(root + "/hero.json") << DataFileSkeleton_WriteJson(Fixture());
  std::ofstream(root + "/bad.atlas") << FixtureAtlas();
  std::ofstream(root + "/bad.json") << DataFileSkeleton_WriteJson(bad);
  // Created before the loads, whose output is searched below.
  CConsoleCapture console(PlatformConsole::Debug);
  {
    // The inner block destroys both resources before the directory is reset and the files are
    // removed.
    CSkeletonResource hero;
    EXPECT_TRUE(hero.LoadFromFile("hero.json"));
    ASSERT_TRUE(hero.IsValid());
    EXPECT_EQ(hero.data->animationsCount, 2);
    EXPECT_NE(console.Text().find("Default skin name: default\n"), std::string::npos);
    CSkeletonResource broken;
    EXPECT_FALSE(broken.LoadFromFile("bad.json"));
    // A failed load leaves no data behind, and the reader's own error text reaches the console
    // after "Error: ".
    EXPECT_EQ(broken.data, nullptr);
    EXPECT_NE(console.Text().find("Error: skeleton: bone 'arm': parent 'hips' not found among the bones before it\n"),
              std::string::npos);
  }
  // The directory is a process-wide setting, so it is reset for the tests that follow.
  LoadSave_SetProgramDirectory(nullptr);
  std::error_code ignored;
  // The overload with an error code does not throw, so a failed clean-up does not fail the test.
  std::filesystem::remove_all(root, ignored);
}

}  // namespace skeletal_json_test
