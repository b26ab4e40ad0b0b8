// Skeletal runtime hot paths: world transforms and attachment vertices of a 60-bone, 40-slot skeleton; three tracks
// applied with one cross-fading; 200 triangles clipped to a convex polygon.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace {

// A chain-and-fan skeleton: 60 bones, each a child of bone i / 2; 40 slots showing a region or a 16-vertex mesh.
struct BenchSkeleton {
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  SkelSkeleton* skeleton = nullptr;
  BenchSkeleton() {
    for (int i = 0; i < 60; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "b%d", i);
      // Bone 0 is the root and bone i hangs from bone (i - 1) / 2, so bones 1 and 2 share parent 0
      // and bone 59 has parent 29. The parent's index is always the smaller one, so it is already
      // in data->bones when it is looked up.
      SkelBoneData* bone = Skel_SkeletonData_AddBone(data, name, i ? data->bones[(i - 1) / 2] : nullptr);
      bone->x = 5.0f + i % 7;
      bone->rotation = 7.0f * i;
      bone->shearY = i % 3 ? 0.0f : 5.0f;
    }
    SkelSkin* skin = Skel_SkeletonData_AddSkin(data, "default");
    for (int i = 0; i < 40; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "s%d", i);
      // Slots 0 to 39 sit on bones 20 to 59, so i + 20 must stay below the 60 bones made above.
      SkelSlotData* slot = Skel_SkeletonData_AddSlot(data, name, data->bones[i + 20]);
      // This name has to match the one the attachment gets in the skin below.
      // BM_SkeletalWorldVertices reads slot->attachment without a null test, so a slot that found
      // nothing would crash it.
      slot->attachmentName = Skel_CopyText("a");
      SkelAttachment* attachment = nullptr;
      // Odd slots get a region and even slots a mesh, 20 of each, so both vertex paths carry the
      // same number of slots.
      if (i % 2) {
        SkelRegionAttachment* region = Skel_RegionAttachment_Create("a", nullptr);
        region->width = 32;
        region->height = 16;
        Skel_RegionAttachment_UpdateOffset(region);
        attachment = &region->base;
      } else {
        SkelMeshAttachment* mesh = Skel_MeshAttachment_Create("a", nullptr);
        std::vector<float> vertices;
        // The vertices form a 4 x 4 grid with a spacing of 8, stored as x and y in turn: v = 6
        // gives x = 2 * 8 = 16 and y = 1 * 8 = 8.
        for (int v = 0; v < 16; ++v) {
          vertices.push_back(static_cast<float>(v % 4) * 8);
          vertices.push_back(static_cast<float>(v / 4) * 8);
        }
        Skel_VertexAttachment_SetVertices(&mesh->vertex, 16, nullptr, 0, vertices.data(), 32, 60);
        attachment = &mesh->vertex.base;
      }
      Skel_Skin_SetAttachment(skin, i, "a", attachment);
      // This gives up only the local hold. The skin has the attachment by now, and the benchmarks
      // still reach it through the slots.
      Skel_Attachment_Dispose(attachment);
    }
    for (int a = 0; a < 3; ++a) {
      char name[16];
      std::snprintf(name, sizeof name, "anim%d", a);
      SkelAnimation* animation = Skel_SkeletonData_AddAnimation(data, name, 2.0f);
      // Only the even bones are keyed, which makes 30 rotate timelines in each animation.
      for (int b = 0; b < 60; b += 2) {
        SkelTimeline* rotate = Skel_Timeline_Create(SKEL_TIMELINE_ROTATE, b, 5);
        // The five keys fall at 0, 0.5, 1, 1.5 and 2 seconds and so span the whole 2-second
        // animation. The offset a shifts the pattern: animation 1 gets the values 10, 20, 0, 10,
        // 20, while animation 0 starts at 0.
        for (int k = 0; k < 5; ++k) {
          rotate->times[k] = 0.5f * k;
          rotate->values[k] = 10.0f * ((k + a) % 3);
        }
        Skel_Animation_AddTimeline(data, animation, rotate);
      }
    }
    // The skeleton is built from the data, so it is created only after the bones, slots, skin and
    // animations are in place.
    skeleton = Skel_Skeleton_Create(data);
  }
  // The skeleton goes first because it was created from the data.
  ~BenchSkeleton() {
    Skel_Skeleton_Dispose(skeleton);
    Skel_SkeletonData_Dispose(data);
  }
};

void BM_SkeletalWorldVertices(benchmark::State& state) {
  BenchSkeleton b;
  // One buffer serves all the slots, each overwriting the last. The largest writer is a mesh, with
  // 16 vertices of two floats, so 32 of the 64 floats are enough.
  std::vector<float> out(64);
  for (auto _ : state) {
    // The bones' world transforms must be current before any slot's vertices are computed from
    // them.
    Skel_Skeleton_UpdateWorldTransform(b.skeleton);
    for (int i = 0; i < b.skeleton->slotsCount; ++i) {
      const SkelSlot* slot = b.skeleton->slots[i];
      // The type decides which struct the base pointer is cast back to. The casts hold only while
      // base is at the very start of both structs.
      if (slot->attachment->type == SKEL_ATTACHMENT_REGION) {
        Skel_RegionAttachment_ComputeWorldVertices(reinterpret_cast<SkelRegionAttachment*>(slot->attachment),
                                                   slot->bone, out.data(), 0, 2);
      } else {
        Skel_VertexAttachment_ComputeWorldVertices(reinterpret_cast<SkelVertexAttachment*>(slot->attachment), slot,
                                                   0, 32, out.data(), 0, 2);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SkeletalWorldVertices);

void BM_SkeletalThreeTracksCrossFade(benchmark::State& state) {
  BenchSkeleton b;
  SkelAnimationStateData* mixes = Skel_AnimationStateData_Create(b.data);
  Skel_AnimationStateData_SetMixByName(mixes, "anim0", "anim1", 1000.0f);  // the fade never finishes
  SkelAnimationState* animationState = Skel_AnimationState_Create(mixes);
  Skel_AnimationState_SetAnimation(animationState, 0, b.data->animations[0], true);
  Skel_AnimationState_SetAnimation(animationState, 0, b.data->animations[1], true);
  Skel_AnimationState_SetAnimation(animationState, 1, b.data->animations[1], true);
  Skel_AnimationState_SetAnimation(animationState, 2, b.data->animations[2], true);
  for (auto _ : state) {
    // One iteration is a whole 60-fps frame: advance the tracks, write the pose to the bones, then
    // derive the world transforms from that pose. Another order would leave the world transforms a
    // step behind.
    Skel_AnimationState_Update(animationState, 1.0f / 60);
    Skel_AnimationState_Apply(animationState, b.skeleton);
    Skel_Skeleton_UpdateWorldTransform(b.skeleton);
    // Bone 59 ends the chain 0, 2, 6, 14, 29, 59, so its worldX depends on every transform above
    // it.
    benchmark::DoNotOptimize(b.skeleton->bones[59]->worldX);
  }
  // The state was created from the mix table, so it is disposed before it.
  Skel_AnimationState_Dispose(animationState);
  Skel_AnimationStateData_Dispose(mixes);
}
BENCHMARK(BM_SkeletalThreeTracksCrossFade);

void BM_SkeletalClip200Triangles(benchmark::State& state) {
  SkelSkeletonData* data = Skel_SkeletonData_Create();
  Skel_SkeletonData_AddSlot(data, "clip", Skel_SkeletonData_AddBone(data, "root", nullptr));
  SkelClippingAttachment* clip = Skel_ClippingAttachment_Create("clip");
  // Eight corners as x, y pairs: a 120 x 120 square with its corners cut off by 40.
  const float octagon[16] = {40, 0, 80, 0, 120, 40, 120, 80, 80, 120, 40, 120, 0, 80, 0, 40};
  Skel_VertexAttachment_SetVertices(&clip->vertex, 8, nullptr, 0, octagon, 16, 1);
  SkelSkeleton* skeleton = Skel_Skeleton_Create(data);
  // The clipping polygon is placed through its slot's bone, so the bone needs its world transform
  // before ClipStart.
  Skel_Skeleton_UpdateWorldTransform(skeleton);
  // A 10 x 10 grid of quads over 150 x 150: 200 triangles, inside, outside and across the octagon.
  std::vector<float> vertices, uvs;
  std::vector<uint16_t> triangles;
  // Ten quads a side need 11 x 11 = 121 shared vertices. Positions run from 0 to 150 and the
  // matching uvs from 0 to 1.
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= 10; ++x) {
      vertices.push_back(x * 15.0f);
      vertices.push_back(y * 15.0f);
      uvs.push_back(x / 10.0f);
      uvs.push_back(y / 10.0f);
    }
  }
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // i is the quad's corner with the lowest x and y, and a row holds 11 vertices, so i + 11 is
      // the vertex one row on. For x = 1, y = 0 the triangles are 1, 2, 13 and 1, 13, 12. The
      // largest index, 120, fits 16 bits easily.
      const uint16_t i = static_cast<uint16_t>(y * 11 + x);
      const uint16_t quad[6] = {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 12), i,
                                static_cast<uint16_t>(i + 12), static_cast<uint16_t>(i + 11)};
      triangles.insert(triangles.end(), quad, quad + 6);
    }
  }
  SkelSkeletonClipping* clipper = Skel_SkeletonClipping_Create();
  // The polygon is set up once, outside the loop, so only the clipping of triangles is timed.
  Skel_SkeletonClipping_ClipStart(clipper, skeleton->slots[0], clip);
  for (auto _ : state) {
    // Both sizes count array elements, not vertices or triangles: 242 floats and 600 indices.
    Skel_SkeletonClipping_ClipTriangles(clipper, vertices.data(), static_cast<int32_t>(vertices.size()),
                                        triangles.data(), static_cast<int32_t>(triangles.size()), uvs.data(), 2);
    benchmark::DoNotOptimize(clipper->clippedTrianglesCount);
  }
  Skel_SkeletonClipping_Dispose(clipper);
  Skel_Skeleton_Dispose(skeleton);
  // The clip was never put in a skin, so it has to be disposed here, apart from the data.
  Skel_Attachment_Dispose(&clip->vertex.base);
  Skel_SkeletonData_Dispose(data);
}
BENCHMARK(BM_SkeletalClip200Triangles);

}  // namespace
