// Skeletons posed from their data: world transforms of the bone tree (parents first, so one pass suffices), skins
// and slots, and the world vertices of region and vertex attachments. Each bone's world transform maps its own space
// to world space as [a b; c d] * p + (worldX, worldY); with y down, the root flips the y axis once for the whole tree.
#include <cmath>
#include <cstring>

#include "engine/sprite/skeletal/Skeletal.h"

namespace {

// One flag shared by every skeleton. It is read only in Skel_Skeleton_UpdateWorldTransform, so
// changing it leaves world transforms already worked out as they are until the next update.
bool SkelYDownFlag = false;

// Multiply by it to get radians from degrees, divide to go back. Angles are stored in degrees, and
// the math functions need radians.
constexpr float kSkelDegRad = 3.14159265358979323846f / 180.0f;

}  // namespace

void Skel_Bone_SetYDown(bool yDown) { SkelYDownFlag = yDown; }
bool Skel_Bone_IsYDown() { return SkelYDownFlag; }

// Builds bones before slots and returns null if any allocation fails. Fields that are not assigned
// here, among them skin, position and both counts, are relied on to come back as zero from
// Skel_Allocate.
SkelSkeleton* Skel_Skeleton_Create(SkelSkeletonData* data) {
  if (!data) return nullptr;
  auto* skeleton = static_cast<SkelSkeleton*>(Skel_Allocate(sizeof(SkelSkeleton), __FILE__, __LINE__));
  if (!skeleton) return nullptr;
  skeleton->data = data;
  skeleton->color = {1.0f, 1.0f, 1.0f, 1.0f};
  skeleton->scaleX = skeleton->scaleY = 1.0f;
  const size_t bones = static_cast<size_t>(data->bonesCount), slots = static_cast<size_t>(data->slotsCount);
  skeleton->bones = static_cast<SkelBone**>(Skel_Allocate(sizeof(SkelBone*) * bones, __FILE__, __LINE__));
  skeleton->slots = static_cast<SkelSlot**>(Skel_Allocate(sizeof(SkelSlot*) * slots, __FILE__, __LINE__));
  skeleton->drawOrder = static_cast<SkelSlot**>(Skel_Allocate(sizeof(SkelSlot*) * slots, __FILE__, __LINE__));
  if (!skeleton->bones || !skeleton->slots || !skeleton->drawOrder) {
    Skel_Skeleton_Dispose(skeleton);
    return nullptr;
  }
  for (int32_t i = 0; i < data->bonesCount; ++i) {
    auto* bone = static_cast<SkelBone*>(Skel_Allocate(sizeof(SkelBone), __FILE__, __LINE__));
    if (!bone) {
      Skel_Skeleton_Dispose(skeleton);
      return nullptr;
    }
    bone->data = data->bones[i];
    bone->skeleton = skeleton;
    // Parents come first in the data, so the parent bone already exists.
    bone->parent = data->bones[i]->parent ? skeleton->bones[data->bones[i]->parent->index] : nullptr;
    skeleton->bones[i] = bone;
    // Raised only once the bone is stored, so when a later allocation fails, Skel_Skeleton_Dispose
    // frees exactly the bones made so far. The slot loop does the same.
    skeleton->bonesCount = i + 1;
  }
  for (int32_t i = 0; i < data->slotsCount; ++i) {
    auto* slot = static_cast<SkelSlot*>(Skel_Allocate(sizeof(SkelSlot), __FILE__, __LINE__));
    if (!slot) {
      Skel_Skeleton_Dispose(skeleton);
      return nullptr;
    }
    slot->data = data->slots[i];
    // Bones keep the index they have in the data, so the slot's bone is found by position. This is
    // why all bones must exist before the first slot is made.
    slot->bone = skeleton->bones[data->slots[i]->boneData->index];
    skeleton->slots[i] = slot;
    skeleton->slotsCount = i + 1;
  }
  // This fills in the local pose only. Skel_Skeleton_UpdateWorldTransform must still run before
  // any world value or world vertex is read.
  Skel_Skeleton_SetToSetupPose(skeleton);
  return skeleton;
}

// Also takes a half-built skeleton from Skel_Skeleton_Create. The data, skin and attachments are
// only pointed at, so they are left alone and remain for their owner to release.
void Skel_Skeleton_Dispose(SkelSkeleton* skeleton) {
  if (!skeleton) return;
  for (int32_t i = 0; i < skeleton->bonesCount; ++i) Skel_Free(skeleton->bones[i]);
  for (int32_t i = 0; i < skeleton->slotsCount; ++i) Skel_Free(skeleton->slots[i]);
  Skel_Free(skeleton->bones);
  Skel_Free(skeleton->slots);
  Skel_Free(skeleton->drawOrder);
  Skel_Free(skeleton);
}

// Call it after changing a local bone value, the skeleton's position or scale, or the y direction.
// The world conversions and vertex functions below read its results and never refresh them.
void Skel_Skeleton_UpdateWorldTransform(SkelSkeleton* skeleton) {
  const float rootScaleX = skeleton->scaleX;
  // Only bones without a parent use this sign; the others inherit it through the parent's matrix.
  // With y down, scaleY 1 and skeleton y 100, a root bone at y 10 lands at worldY 90.
  const float rootScaleY = SkelYDownFlag ? -skeleton->scaleY : skeleton->scaleY;
  for (int32_t i = 0; i < skeleton->bonesCount; ++i) {
    SkelBone* bone = skeleton->bones[i];
    // Records the local values this pass used. The maths below reads the plain fields, so anything
    // written to these copies from outside is overwritten and has no effect on the result.
    bone->ax = bone->x;
    bone->ay = bone->y;
    bone->arotation = bone->rotation;
    bone->ascaleX = bone->scaleX;
    bone->ascaleY = bone->scaleY;
    bone->ashearX = bone->shearX;
    bone->ashearY = bone->shearY;
    // Local axes: x at rotation + shearX, y at rotation + 90 + shearY, each scaled.
    const float rx = (bone->rotation + bone->shearX) * kSkelDegRad;
    // With no shear and both scales 1, a rotation of 90 gives la 0, lc 1, lb -1 and ld 0: the x
    // axis points along +y and the y axis along -x.
    const float ry = (bone->rotation + 90.0f + bone->shearY) * kSkelDegRad;
    const float la = std::cos(rx) * bone->scaleX, lb = std::cos(ry) * bone->scaleY;
    const float lc = std::sin(rx) * bone->scaleX, ld = std::sin(ry) * bone->scaleY;
    const SkelBone* parent = bone->parent;
    if (!parent) {
      // The skeleton's scale is applied after the bone's rotation, so it stretches along the world
      // axes: a and b feed world x, c and d feed world y. The skeleton's own position is added
      // unscaled and unflipped.
      bone->a = la * rootScaleX;
      bone->b = lb * rootScaleX;
      bone->c = lc * rootScaleY;
      bone->d = ld * rootScaleY;
      bone->worldX = bone->x * rootScaleX + skeleton->x;
      bone->worldY = bone->y * rootScaleY + skeleton->y;
      continue;
    }
    // Parent matrix times local matrix. The pair (a, c) is the bone's x axis in world space and
    // (b, d) its y axis.
    bone->a = parent->a * la + parent->b * lc;
    bone->b = parent->a * lb + parent->b * ld;
    bone->c = parent->c * la + parent->d * lc;
    bone->d = parent->c * lb + parent->d * ld;
    // The bone's position is given in its parent's space, so its own rotation and scale don't move
    // its origin. Under an unscaled parent turned by 90 degrees (a 0, b -1, c 1, d 0), a child at
    // (10, 0) sits 10 above the parent in world y.
    bone->worldX = parent->a * bone->x + parent->b * bone->y + parent->worldX;
    bone->worldY = parent->c * bone->x + parent->d * bone->y + parent->worldY;
  }
}

// Resets bones and slots only. The skeleton's position, scale, colour and skin stay, as do the
// world transforms until the next update.
void Skel_Skeleton_SetToSetupPose(SkelSkeleton* skeleton) {
  Skel_Skeleton_SetBonesToSetupPose(skeleton);
  Skel_Skeleton_SetSlotsToSetupPose(skeleton);
}

void Skel_Skeleton_SetBonesToSetupPose(SkelSkeleton* skeleton) {
  for (int32_t i = 0; i < skeleton->bonesCount; ++i) {
    SkelBone* bone = skeleton->bones[i];
    const SkelBoneData* data = bone->data;
    bone->x = data->x;
    bone->y = data->y;
    bone->rotation = data->rotation;
    bone->scaleX = data->scaleX;
    bone->scaleY = data->scaleY;
    bone->shearX = data->shearX;
    bone->shearY = data->shearY;
  }
}

void Skel_Skeleton_SetSlotsToSetupPose(SkelSkeleton* skeleton) {
  for (int32_t i = 0; i < skeleton->slotsCount; ++i) {
    SkelSlot* slot = skeleton->slots[i];
    // Puts the draw order back to data order as well. These are the same pointers as in slots, so
    // they must not be freed through this array.
    skeleton->drawOrder[i] = slot;
    slot->color = slot->data->color;
    slot->hasDarkColor = slot->data->hasDarkColor;
    slot->darkColor = slot->data->darkColor;
    slot->attachment = slot->data->attachmentName
                           ? Skel_Skeleton_GetAttachmentForSlotIndex(skeleton, i, slot->data->attachmentName)
                           : nullptr;
  }
}

// Exact, case-sensitive search from the front, returning the first match or null. It is linear in
// the number of bones, so keep the result rather than looking it up again each frame.
SkelBone* Skel_Skeleton_FindBone(const SkelSkeleton* skeleton, const char* name) {
  if (!skeleton || !name) return nullptr;
  for (int32_t i = 0; i < skeleton->bonesCount; ++i)
    if (std::strcmp(skeleton->bones[i]->data->name, name) == 0) return skeleton->bones[i];
  return nullptr;
}

SkelSlot* Skel_Skeleton_FindSlot(const SkelSkeleton* skeleton, const char* name) {
  if (!skeleton || !name) return nullptr;
  for (int32_t i = 0; i < skeleton->slotsCount; ++i)
    if (std::strcmp(skeleton->slots[i]->data->name, name) == 0) return skeleton->slots[i];
  return nullptr;
}

// The current skin wins and the default skin fills the gaps, so a skin needs to hold only the
// entries in which it differs.
SkelAttachment* Skel_Skeleton_GetAttachmentForSlotIndex(const SkelSkeleton* skeleton, int32_t slotIndex,
                                                        const char* name) {
  if (!skeleton || !name) return nullptr;
  if (SkelAttachment* found = Skel_Skin_GetAttachment(skeleton->skin, slotIndex, name)) return found;
  return Skel_Skin_GetAttachment(skeleton->data->defaultSkin, slotIndex, name);
}

void Skel_Skeleton_SetSkin(SkelSkeleton* skeleton, SkelSkin* skin) {
  // Setting the same skin again changes nothing, so it can't be used to restore attachments.
  // Passing null only clears the pointer below, and the slots keep what they show.
  if (skeleton->skin == skin) return;
  if (skin) {
    if (skeleton->skin) {
      // Keep what each slot shows: the old skin's attachment is swapped for the new skin's of the same name.
      const SkelSkin* old = skeleton->skin;
      for (int32_t e = 0; e < old->entriesCount; ++e) {
        const SkelSkinEntry& entry = old->entries[e];
        // A skin may hold entries for more slots than this skeleton has; those are passed over.
        if (entry.slotIndex >= skeleton->slotsCount) continue;
        SkelSlot* slot = skeleton->slots[entry.slotIndex];
        // Only a slot that is showing this very entry is changed. A slot that was emptied or given
        // another attachment keeps that state, and one whose name the new skin lacks keeps the old
        // attachment.
        if (slot->attachment != entry.attachment) continue;
        if (SkelAttachment* replacement = Skel_Skin_GetAttachment(skin, entry.slotIndex, entry.name))
          Skel_Slot_SetAttachment(slot, replacement);
      }
    } else {
      // With no earlier skin to match against, each slot takes its setup attachment from the new
      // skin, whatever it shows now. Slots without a setup name, or whose name the skin lacks, are
      // untouched.
      for (int32_t i = 0; i < skeleton->slotsCount; ++i) {
        SkelSlot* slot = skeleton->slots[i];
        if (!slot->data->attachmentName) continue;
        if (SkelAttachment* found = Skel_Skin_GetAttachment(skin, i, slot->data->attachmentName))
          Skel_Slot_SetAttachment(slot, found);
      }
    }
  }
  // Assigned last because the choice above depends on the skin being replaced.
  skeleton->skin = skin;
}

// An unknown name returns false and leaves the current skin and all slots as they were.
bool Skel_Skeleton_SetSkinByName(SkelSkeleton* skeleton, const char* name) {
  SkelSkin* skin = Skel_SkeletonData_FindSkin(skeleton->data, name);
  if (!skin) return false;
  Skel_Skeleton_SetSkin(skeleton, skin);
  return true;
}

void Skel_Slot_SetAttachment(SkelSlot* slot, SkelAttachment* attachment) { slot->attachment = attachment; }

// Direction of the bone's x axis in degrees, from -180 to 180. It includes the y flip, so with y
// down and positive scales a root bone rotated by 30 reads -30.
float Skel_Bone_GetWorldRotationX(const SkelBone* bone) { return std::atan2(bone->c, bone->a) / kSkelDegRad; }
// Direction of the y axis itself, so an unrotated bone with y up reads 90, not 0.
float Skel_Bone_GetWorldRotationY(const SkelBone* bone) { return std::atan2(bone->d, bone->b) / kSkelDegRad; }
// A length, so the sign is lost: a root bone with scaleX -2 reads 2 under a skeleton scale of 1.
float Skel_Bone_GetWorldScaleX(const SkelBone* bone) { return std::sqrt(bone->a * bone->a + bone->c * bone->c); }
float Skel_Bone_GetWorldScaleY(const SkelBone* bone) { return std::sqrt(bone->b * bone->b + bone->d * bone->d); }

void Skel_Bone_WorldToLocal(const SkelBone* bone, float worldX, float worldY, float* localX, float* localY) {
  // The inverse of a 2x2 matrix divides by its determinant. With a 2, d 3 and b and c 0, a point
  // (4, 6) away from the bone's origin has determinant 6 and gives local (2, 2).
  const float det = bone->a * bone->d - bone->b * bone->c;
  // A bone scaled to nothing has no inverse; its origin is the only answer worth giving.
  if (det == 0.0f || !std::isfinite(det)) {
    *localX = *localY = 0.0f;
    return;
  }
  // The origin comes off first, since the inverse undoes only the matrix part.
  const float x = worldX - bone->worldX, y = worldY - bone->worldY;
  *localX = (x * bone->d - y * bone->b) / det;
  *localY = (y * bone->a - x * bone->c) / det;
}

void Skel_Bone_LocalToWorld(const SkelBone* bone, float localX, float localY, float* worldX, float* worldY) {
  *worldX = localX * bone->a + localY * bone->b + bone->worldX;
  *worldY = localX * bone->c + localY * bone->d + bone->worldY;
}

// --- attachment geometry -------------------------------------------------------------------------------------------

void Skel_RegionAttachment_SetUVs(SkelRegionAttachment* region, float u, float v, float u2, float v2, bool rotate) {
  // Corners run bottom-left, top-left, top-right, bottom-right, the same order in which
  // Skel_RegionAttachment_UpdateOffset stores positions. Both must change together or the image is
  // drawn twisted.
  float* uvs = region->uvs;
  if (rotate) {
    // Turned a quarter clockwise: the image's top-left sits at the page rectangle's top-right.
    uvs[0] = u;  uvs[1] = v;    // bottom-left
    uvs[2] = u2; uvs[3] = v;    // top-left
    uvs[4] = u2; uvs[5] = v2;   // top-right
    uvs[6] = u;  uvs[7] = v2;   // bottom-right
  } else {
    // v grows down the page, so the bottom corners take v2 and the top ones v.
    uvs[0] = u;  uvs[1] = v2;
    uvs[2] = u;  uvs[3] = v;
    uvs[4] = u2; uvs[5] = v;
    uvs[6] = u2; uvs[7] = v2;
  }
}

void Skel_MeshAttachment_UpdateUVs(SkelMeshAttachment* mesh, float u, float v, float u2, float v2, bool rotate) {
  if (!mesh->regionUVs || !mesh->uvs) return;
  const float width = u2 - u, height = v2 - v;
  // The length counts floats, two for each vertex, and the condition keeps a stray last float from
  // being read as a pair.
  for (int32_t i = 0; i + 1 < mesh->vertex.worldVerticesLength; i += 2) {
    const float ru = mesh->regionUVs[i], rv = mesh->regionUVs[i + 1];
    if (rotate) {
      // In a turned image, u runs down the page and v runs from right to left. In a rectangle from
      // (0.5, 0) to (0.75, 0.5), the image's top-left (0, 0) maps to (0.75, 0) and its top-right
      // (1, 0) to (0.75, 0.5), matching Skel_RegionAttachment_SetUVs.
      mesh->uvs[i] = u2 - rv * width;
      mesh->uvs[i + 1] = v + ru * height;
    } else {
      mesh->uvs[i] = u + ru * width;
      mesh->uvs[i + 1] = v + rv * height;
    }
  }
}

// Works out the four corners in the bone's space. Run it again after changing the size, scale,
// rotation, position or atlas fields, because the world vertices are made from the stored corners
// alone.
void Skel_RegionAttachment_UpdateOffset(SkelRegionAttachment* region) {
  // Without an atlas rectangle the packed image is the whole image.
  const float originalWidth = region->regionOriginalWidth > 0.0f ? region->regionOriginalWidth : region->width;
  const float originalHeight = region->regionOriginalHeight > 0.0f ? region->regionOriginalHeight : region->height;
  const float packedWidth = region->regionOriginalWidth > 0.0f ? region->regionWidth : region->width;
  const float packedHeight = region->regionOriginalHeight > 0.0f ? region->regionHeight : region->height;
  // Bone-space length of one unit of the original image, scale included. A zero original size
  // gives 0 instead of a division by zero.
  const float unitX = originalWidth != 0.0f ? region->width / originalWidth * region->scaleX : 0.0f;
  const float unitY = originalHeight != 0.0f ? region->height / originalHeight * region->scaleY : 0.0f;
  // The attachment is centred on the original image, not on the trimmed part. With width and
  // original width 100, packed width 80, offset 10 and scale 1, left is -50 + 10 = -40 and right
  // is 40.
  const float left = -region->width / 2.0f * region->scaleX + region->regionOffsetX * unitX;
  const float bottom = -region->height / 2.0f * region->scaleY + region->regionOffsetY * unitY;
  const float right = left + packedWidth * unitX;
  const float top = bottom + packedHeight * unitY;
  const float radians = region->rotation * kSkelDegRad;
  const float cosine = std::cos(radians), sine = std::sin(radians);
  const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
  // Scale is already in the corners, so each is now rotated about the attachment's centre and then
  // moved. Moving first would swing the position around the bone.
  for (int32_t k = 0; k < 8; k += 2) {
    region->offset[k] = corners[k] * cosine - corners[k + 1] * sine + region->x;
    region->offset[k + 1] = corners[k] * sine + corners[k + 1] * cosine + region->y;
  }
}

void Skel_RegionAttachment_ComputeWorldVertices(const SkelRegionAttachment* region, const SkelBone* bone, float* out,
                                                int32_t offset, int32_t stride) {
  // Stride is the distance in floats between vertices, so other data can sit between them. Offset
  // 0 and stride 5 write pairs at 0, 5, 10 and 15; out needs room up to offset + 3 * stride + 1.
  for (int32_t k = 0; k < 4; ++k) {
    Skel_Bone_LocalToWorld(bone, region->offset[2 * k], region->offset[2 * k + 1], &out[offset + k * stride],
                           &out[offset + k * stride + 1]);
  }
}

void Skel_VertexAttachment_ComputeWorldVertices(const SkelVertexAttachment* attachment, const SkelSlot* slot,
                                                int32_t start, int32_t count, float* out, int32_t offset,
                                                int32_t stride) {
  // Start and count are in floats, two per vertex, so both should be even. A request outside the
  // attachment writes nothing to out.
  if (start < 0 || count <= 0) return;
  // Added in 64 bits so that a large start and count can't overflow and slip past the length
  // check.
  const int64_t end = static_cast<int64_t>(start) + count;
  if (end > attachment->worldVerticesLength) return;
  if (!attachment->bones) {
    // Without a bone list, the vertices are plain x, y pairs in the space of the slot's bone.
    const SkelBone* bone = slot->bone;
    for (int32_t v = start, w = offset; v < end; v += 2, w += stride)
      Skel_Bone_LocalToWorld(bone, attachment->vertices[v], attachment->vertices[v + 1], &out[w], &out[w + 1]);
    return;
  }
  // Skip the weights of the vertices before start.
  int32_t b = 0, f = 0;
  // Each vertex has a bone count followed by that many indices in bones, and an x, y, weight
  // triple per index in vertices. Sizes vary, so the start can only be found by walking. With
  // start 4 and two vertices of 2 and 1 bones, b becomes 3 + 2 = 5 and f becomes 6 + 3 = 9.
  for (int32_t skipped = 0; skipped < start; skipped += 2) {
    const int32_t n = attachment->bones[b];
    b += n + 1;
    f += n * 3;
  }
  SkelBone* const* bones = slot->bone->skeleton->bones;
  const int32_t boneCount = slot->bone->skeleton->bonesCount;
  for (int32_t v = start, w = offset; v < end; v += 2, w += stride) {
    const int32_t n = attachment->bones[b++];
    float wx = 0.0f, wy = 0.0f;
    // Both cursors advance in the loop header, so a skipped bone still steps over its index and
    // its triple, and the next vertex stays aligned.
    for (int32_t k = 0; k < n; ++k, ++b, f += 3) {
      // Indices were checked against the data the attachment was made for; a smaller skeleton skips the rest.
      if (attachment->bones[b] >= boneCount) continue;
      const SkelBone* bone = bones[attachment->bones[b]];
      const float x = attachment->vertices[f], y = attachment->vertices[f + 1], weight = attachment->vertices[f + 2];
      // Each bone places the vertex from its own local x, y, and the weights blend the results:
      // world x 10 and 20 at 0.5 each give 15. Weights are used as stored, so they need to add up
      // to 1 for a true average.
      wx += (x * bone->a + y * bone->b + bone->worldX) * weight;
      wy += (x * bone->c + y * bone->d + bone->worldY) * weight;
    }
    out[w] = wx;
    out[w + 1] = wy;
  }
}
