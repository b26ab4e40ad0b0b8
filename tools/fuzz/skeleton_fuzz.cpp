// Fuzz target of the skeleton text reader: any byte string is read as a skeleton text against a fixed atlas. A text
// that reads must then be safe to use whole: a skeleton wearing each skin in its setup pose, world vertices of every
// attachment, every animation played on an animation state across its end with events, bounds and clipping. A text
// that does not read must leave nothing behind and give an error text.
// Built with -DSKELETON_FUZZ_WRITE_SEEDS it is instead a program that writes seed texts to a folder. The test suite
// links this file with -DSKELETON_FUZZ_IN_TESTS and calls SkeletonFuzz_OneInput itself.
// Build and run: scripts/fuzz.sh skeleton [seconds]
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"
#include "tools/datafile/DataFileSkeletonWriter.h"
#include "tools/fuzz/FuzzSeeds.h"
#include "tools/fuzz/SkeletalFuzz.h"

namespace {

// Builds the text of the one atlas each input is read against: a 64x64 page whose regions "a" and
// "b" are the names the seeds' region and mesh attachments draw from. The flags and trailing sizes
// differ between the two, so both forms of region get read.
std::string SkeletonFuzzAtlasText() {
  DataFileAtlasPageDesc page{"page.png", 64, 64, {}};
  page.regions.push_back({"a", 0, 0, 16, 16, false, true, 20, 20, 2, 2});
  page.regions.push_back({"b", 16, 0, 8, 24, true, false, 0, 0, 0, 0});
  return DataFileAtlas_WriteText({page});
}

// Sets only the three naming fields; the caller fills in whatever its attachment type needs.
DataFileSkelAttachmentDesc SkeletonFuzzAttachment(const char* slot, const char* name, const char* type) {
  DataFileSkelAttachmentDesc a;
  a.slot = slot;
  a.name = name;
  a.type = type;
  return a;
}

// Seeds: each attachment kind, weights, every timeline kind and events.
[[maybe_unused]] std::vector<std::string> SkeletonFuzzSeeds() {
  DataFileSkeletonDesc s;
  s.bones = {{"root", "", 0, 0, 0, 0, 1, 1, 0, 0}, {"arm", "root", 10, 5, 2, 30, 1.5f, 1, 10, 0}};
  s.slots = {{"s0", "root", "a", "", "", ""},
             {"s1", "arm", "m", "80ff80ff", "102030", "multiply"},
             {"s2", "root", "c", "", "", ""},
             {"s3", "arm", "box", "", "", ""}};
  DataFileSkelAttachmentDesc region = SkeletonFuzzAttachment("s0", "a", "region");
  region.width = 16;
  region.height = 16;
  DataFileSkelAttachmentDesc mesh = SkeletonFuzzAttachment("s1", "m", "mesh");
  mesh.path = "b";
  mesh.uvs = {0, 0, 1, 0, 0, 1};
  // Weighted form: each vertex is a bone count, then bone index, x, y and weight for each bone.
  // The 19 numbers make three vertices, matching the three uv pairs: 5 for one on bone 0, 9 for
  // one shared half and half by bones 0 and 1, and 5 for one on bone 1.
  mesh.vertices = {1, 0, 0, 0, 1, 2, 0, 4, 0, 0.5f, 1, 4, 0, 0.5f, 1, 1, 0, 4, 1};
  mesh.triangles = {0, 1, 2};
  mesh.hull = 3;
  DataFileSkelAttachmentDesc clip = SkeletonFuzzAttachment("s2", "c", "clipping");
  clip.vertexCount = 3;
  clip.vertices = {-5, -5, 20, -5, 0, 20};
  // Names a slot that comes later in draw order, so the clip stays open across one slot boundary
  // before it ends.
  clip.end = "s3";
  DataFileSkelAttachmentDesc box = SkeletonFuzzAttachment("s3", "box", "boundingbox");
  box.vertexCount = 4;
  box.vertices = {0, 0, 6, 0, 6, 6, 0, 6};
  DataFileSkelAttachmentDesc point = SkeletonFuzzAttachment("s3", "p", "point");
  DataFileSkelAttachmentDesc path = SkeletonFuzzAttachment("s3", "path", "path");
  path.vertexCount = 2;
  path.vertices = {0, 0, 3, 3};
  s.skins = {{"default", {region, mesh, clip, box, point, path}}, {"alt", {region}}};
  s.events = {{"e", 1, 2, "x"}};
  auto key = [](float time, std::vector<float> values) {
    DataFileSkelKeyDesc k;
    k.time = time;
    k.values = std::move(values);
    return k;
  };
  DataFileSkelKeyDesc bezier = key(0, {0});
  bezier.bezier = {0.2f, 0.1f, 0.8f, 0.9f};
  DataFileSkelKeyDesc order = key(0.3f, {});
  // Lists all four slots, in the reverse of their setup order, which also puts the clip's end slot
  // s3 ahead of the clip itself.
  order.order = {"s3", "s2", "s1", "s0"};
  DataFileSkelKeyDesc event = key(0.5f, {});
  event.text = "e";
  DataFileSkelKeyDesc show = key(0.2f, {});
  show.text = "a";
  DataFileSkelKeyDesc tint = key(0.1f, {});
  tint.text = "ff00ff80";
  s.animations = {{"walk",
                   1.0f,
                   {{"rotate", "arm", {bezier, key(1, {90})}},
                    {"translate", "root", {key(0, {0, 0}), key(0.5f, {4, 2})}},
                    {"scale", "arm", {key(0, {1, 1}), key(1, {2, 0.5f})}},
                    {"attachment", "s0", {show}},
                    {"color", "s1", {tint}},
                    {"drawOrder", "", {order}},
                    {"events", "", {event}}}},
                  {"still", -1.0f, {}}};
  std::vector<std::string> seeds = {DataFileSkeleton_WriteJson(s)};
  // The description is changed in place after the full text is written, so the second seed has
  // only the default skin and no animations.
  s.animations.clear();
  s.skins.pop_back();
  seeds.push_back(DataFileSkeleton_WriteJson(s));
  seeds.push_back(R"({"bones":[{"name":"r"}],"slots":[{"name":"s","bone":"r"}],"ik":[]})");
  return seeds;
}

// Fills both atlas hooks while an input runs, so reading and disposing the atlas do nothing
// further for its page.
void SkeletonFuzzNoHook(SkelAtlas*, SkelAtlasPage*) {}

void SkeletonFuzzOnEvent(SkelAnimationState*, int32_t, SkelTrackEntry* entry, const SkelEvent* event) {
  // Whatever the listener reads must be there.
  if (!entry || !entry->animation || !event || !event->name) std::abort();
}

// World vertices of every attachment the skeleton shows, into a buffer sized by the attachment.
void SkeletonFuzzVertices(SkelSkeleton* skeleton, SkelSkeletonClipping* clipper) {
  std::vector<float> world;
  for (int32_t i = 0; i < skeleton->slotsCount; ++i) {
    // Clipping depends on draw order: a clip covers the slots drawn after it until its end slot,
    // so walking the slots in setup order would test something else.
    SkelSlot* slot = skeleton->drawOrder[i];
    SkelAttachment* attachment = slot->attachment;
    if (!attachment) {
      // An empty slot may still be the end slot of the open clip; skipping this call would let the
      // clip run on.
      Skel_SkeletonClipping_ClipEnd(clipper, slot);
      continue;
    }
    if (attachment->type == SKEL_ATTACHMENT_REGION) {
      // Four corners of x and y.
      world.resize(8);
      Skel_RegionAttachment_ComputeWorldVertices(reinterpret_cast<SkelRegionAttachment*>(attachment), slot->bone,
                                                 world.data(), 0, 2);
      static const uint16_t kQuad[] = {0, 1, 2, 2, 3, 0};
      if (Skel_SkeletonClipping_IsClipping(clipper))
        Skel_SkeletonClipping_ClipTriangles(clipper, world.data(), 8, kQuad, 6,
                                            reinterpret_cast<SkelRegionAttachment*>(attachment)->uvs, 2);
    } else if (attachment->type == SKEL_ATTACHMENT_CLIPPING) {
      // The slot is not reported to ClipEnd as well, so the new clip stays open until a later slot
      // or ClipEnd2 closes it.
      Skel_SkeletonClipping_ClipStart(clipper, slot, reinterpret_cast<SkelClippingAttachment*>(attachment));
      continue;
    } else if (attachment->type != SKEL_ATTACHMENT_POINT) {
      // Points are kept out because they have no vertex list, which this cast relies on.
      auto* vertex = reinterpret_cast<SkelVertexAttachment*>(attachment);
      // The length counts floats, not vertices: the four-corner box needs 8 and gets 10. The spare
      // two keep the buffer from being empty when an attachment has no vertices.
      world.resize(static_cast<size_t>(vertex->worldVerticesLength) + 2);
      Skel_VertexAttachment_ComputeWorldVertices(vertex, slot, 0, vertex->worldVerticesLength, world.data(), 0, 2);
      if (attachment->type == SKEL_ATTACHMENT_MESH && Skel_SkeletonClipping_IsClipping(clipper)) {
        auto* mesh = reinterpret_cast<SkelMeshAttachment*>(attachment);
        Skel_SkeletonClipping_ClipTriangles(clipper, world.data(), vertex->worldVerticesLength, mesh->triangles,
                                            mesh->trianglesCount, mesh->uvs, 2);
      }
    }
    // Called after the slot's own triangles, so the end slot itself is still clipped.
    Skel_SkeletonClipping_ClipEnd(clipper, slot);
  }
  // Closes a clip whose end slot never came up, since the same clipper is used for the next pose.
  Skel_SkeletonClipping_ClipEnd2(clipper);
}

// Borrows the skeleton data, which the caller disposes afterwards; everything created here is
// freed before returning.
void SkeletonFuzzExercise(SkelSkeletonData* data) {
  SkelSkeleton* skeleton = Skel_Skeleton_Create(data);
  SkelAnimationStateData* mixes = Skel_AnimationStateData_Create(data);
  SkelAnimationState* state = mixes ? Skel_AnimationState_Create(mixes) : nullptr;
  SkelSkeletonBounds* bounds = Skel_SkeletonBounds_Create();
  SkelSkeletonClipping* clipper = Skel_SkeletonClipping_Create();
  if (!skeleton || !state || !bounds || !clipper) std::abort();
  state->listener = &SkeletonFuzzOnEvent;
  // Pass -1 wears the default skin, so even a text without skins gets one pass.
  for (int32_t s = -1; s < data->skinsCount; ++s) {
    Skel_Skeleton_SetSkin(skeleton, s < 0 ? data->defaultSkin : data->skins[s]);
    // Must follow SetSkin, because the setup pose looks up its attachments through the skin; the
    // vertices in turn need the updated world transforms.
    Skel_Skeleton_SetToSetupPose(skeleton);
    Skel_Skeleton_UpdateWorldTransform(skeleton);
    SkeletonFuzzVertices(skeleton, clipper);
  }
  // The cap of 8 bounds the time one input takes. Animations share three tracks, so number 3
  // replaces number 0, and even numbers loop while odd ones do not.
  for (int32_t a = 0; a < data->animationsCount && a < 8; ++a) {
    if (a > 0)
      Skel_AnimationStateData_SetMixByName(mixes, data->animations[a - 1]->name, data->animations[a]->name, 0.25f);
    Skel_AnimationState_SetAnimation(state, a % 3, data->animations[a], a % 2 == 0);
    // Six steps of 0.3 make 1.8 seconds, so the one-second "walk" seed passes its end on the
    // fourth step.
    for (int step = 0; step < 6; ++step) {
      Skel_AnimationState_Update(state, 0.3f);
      Skel_AnimationState_Apply(state, skeleton);
      Skel_Skeleton_UpdateWorldTransform(skeleton);
      // Bounds come from world positions, so they are updated after the transforms. The answers of
      // the two queries are ignored; only running them matters.
      Skel_SkeletonBounds_Update(bounds, skeleton, true);
      Skel_SkeletonBounds_ContainsPoint(bounds, 1.0f, 1.0f);
      Skel_SkeletonBounds_IntersectsSegment(bounds, -100.0f, -100.0f, 100.0f, 100.0f);
      SkeletonFuzzVertices(skeleton, clipper);
    }
  }
  // The 0.2 update outlasts the 0.1 mix, so track 0 fades out completely. This also runs for a
  // text without animations.
  Skel_AnimationState_SetEmptyAnimation(state, 0, 0.1f);
  Skel_AnimationState_Update(state, 0.2f);
  Skel_AnimationState_Apply(state, skeleton);
  // The state goes before the mix data it was created from.
  Skel_SkeletonClipping_Dispose(clipper);
  Skel_SkeletonBounds_Dispose(bounds);
  Skel_AnimationState_Dispose(state);
  Skel_AnimationStateData_Dispose(mixes);
  Skel_Skeleton_Dispose(skeleton);
}

}  // namespace

int SkeletonFuzz_OneInput(const uint8_t* data, size_t size) {
  const SkelAtlasHooks saved = Skel_AtlasHooks;
  // The hooks are global, so the caller's are put back at the end, after the atlas is disposed.
  Skel_AtlasHooks = {&SkeletonFuzzNoHook, &SkeletonFuzzNoHook};
  // Only the text is kept between inputs; the atlas is read anew each time.
  static const std::string atlasText = SkeletonFuzzAtlasText();
  char error[512];
  SkelAtlas* atlas = Skel_Atlas_Read(atlasText.data(), atlasText.size(), nullptr, error, sizeof error);
  if (!atlas) std::abort();
  // The input need not end in a zero byte, so its size is the reader's only bound.
  SkelSkeletonData* skeleton =
      Skel_SkeletonJson_Read(atlas, reinterpret_cast<const char*>(data), size, error, sizeof error);
  if (skeleton) {
    SkeletonFuzzExercise(skeleton);
    Skel_SkeletonData_Dispose(skeleton);
  } else if (error[0] == '\0') {
    std::abort();  // a refusal always says why
  }
  // Comes after the skeleton data is gone, because its attachments refer to regions of this atlas.
  Skel_Atlas_Dispose(atlas);
  Skel_AtlasHooks = saved;
  return 0;
}

#if defined(SKELETON_FUZZ_WRITE_SEEDS)
int main(int argc, char** argv) { return FuzzSeeds_Main(argc, argv, SkeletonFuzzSeeds()); }
#elif defined(SKELETON_FUZZ_IN_TESTS)
// Gives the test suite the seeds, whose builder is local to this file.
std::vector<std::string> SkeletonFuzz_Seeds() { return SkeletonFuzzSeeds(); }
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return SkeletonFuzz_OneInput(data, size); }
#endif
