// Skeleton data, attachments and skins. Every block comes from Skel_Hooks and goes back through Skel_Free; every
// index stored here is checked against its table on the way in, so readers of the data never re-check it.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/sprite/skeletal/Skeletal.h"

namespace {

// The default hooks use the C heap and ignore file and line. They belong together, as realloc and
// free need blocks from that same heap.
void* SkelDefaultAllocate(size_t size, const char*, int) { return std::malloc(size); }
void SkelDefaultRelease(void* block) { std::free(block); }
void* SkelDefaultReallocate(void* block, size_t size, const char*, int) { return std::realloc(block, size); }

// Grows a pointer-sized table to hold one more entry; false when out of memory.
template <typename T>
bool SkelGrowTable(T*& table, int32_t count, int32_t& capacity) {
  // Entries past count are left unset, so callers fill an entry when they raise count. On failure
  // the table and its capacity are untouched.
  if (count < capacity) return true;
  const int32_t wanted = capacity < 4 ? 4 : capacity * 2;
  void* grown = Skel_Hooks.reallocate(table, sizeof(T) * static_cast<size_t>(wanted), __FILE__, __LINE__);
  if (!grown) return false;
  table = static_cast<T*>(grown);
  capacity = wanted;
  return true;
}

// Used for bones, slots, animations and skins added to skeleton data. Attachments and skin entries
// accept an empty name and refuse just null.
bool SkelNameUsable(const char* name) { return name && name[0] != '\0'; }

// Leaves the two pointers dangling, so the caller must overwrite them or free the attachment next.
void SkelVertexAttachmentFree(SkelVertexAttachment* vertex) {
  Skel_Free(vertex->bones);
  Skel_Free(vertex->vertices);
}

}  // namespace

// A block is released through whatever hooks are set at that moment, so a replacement set should
// be installed whole and before the first allocation.
SkelHooks Skel_Hooks = {SkelDefaultAllocate, SkelDefaultRelease, SkelDefaultReallocate};

// The creators rely on the zeroing for null pointers and zero counts. A size of 0 still asks for
// one byte, so a null result means failure and not an empty request.
void* Skel_Allocate(size_t size, const char* file, int line) {
  void* block = Skel_Hooks.allocate(size == 0 ? 1 : size, file, line);
  if (block) std::memset(block, 0, size);
  return block;
}

// Null stops here and does not reach the hook, which lets failure paths free blocks that were
// never obtained.
void Skel_Free(void* block) {
  if (block) Skel_Hooks.release(block);
}

char* Skel_CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  // Takes the block straight from the hook, since the copy overwrites every byte, terminator
  // included, and zeroing would be wasted.
  char* copy = static_cast<char*>(Skel_Hooks.allocate(length + 1, __FILE__, __LINE__));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

void Skel_Color_SetFromFloats(SkelColor* color, float r, float g, float b, float a) { *color = {r, g, b, a}; }

void Skel_Color_Clamp(SkelColor* color) {
  float* channels[4] = {&color->r, &color->g, &color->b, &color->a};
  for (float* channel : channels) {
    // A NaN channel becomes 0, so nothing downstream packs an undefined byte.
    if (!(*channel > 0.0f)) *channel = 0.0f;
    if (*channel > 1.0f) *channel = 1.0f;
  }
}

// --- skeleton data -------------------------------------------------------------------------------------------------

SkelSkeletonData* Skel_SkeletonData_Create() {
  return static_cast<SkelSkeletonData*>(Skel_Allocate(sizeof(SkelSkeletonData), __FILE__, __LINE__));
}

// Pointers obtained from the Add and Find functions are dead after this. Attachments just lose the
// references held by the skins, so one retained elsewhere lives on.
void Skel_SkeletonData_Dispose(SkelSkeletonData* data) {
  if (!data) return;
  for (int32_t i = 0; i < data->bonesCount; ++i) {
    Skel_Free(data->bones[i]->name);
    Skel_Free(data->bones[i]);
  }
  for (int32_t i = 0; i < data->slotsCount; ++i) {
    Skel_Free(data->slots[i]->name);
    Skel_Free(data->slots[i]->attachmentName);
    Skel_Free(data->slots[i]);
  }
  for (int32_t i = 0; i < data->skinsCount; ++i) Skel_Skin_Dispose(data->skins[i]);
  for (int32_t i = 0; i < data->animationsCount; ++i) Skel_Animation_Dispose(data->animations[i]);
  Skel_Free(data->animations);
  Skel_Free(data->bones);
  Skel_Free(data->slots);
  Skel_Free(data->skins);
  Skel_Free(data);
}

SkelBoneData* Skel_SkeletonData_FindBone(const SkelSkeletonData* data, const char* name) {
  if (!data || !name) return nullptr;
  for (int32_t i = 0; i < data->bonesCount; ++i)
    if (std::strcmp(data->bones[i]->name, name) == 0) return data->bones[i];
  return nullptr;
}

SkelSlotData* Skel_SkeletonData_FindSlot(const SkelSkeletonData* data, const char* name) {
  const int32_t index = Skel_SkeletonData_FindSlotIndex(data, name);
  // The index is also -1 for null data, so data is not dereferenced in that case.
  return index < 0 ? nullptr : data->slots[index];
}

// The result equals the slot's own index field, because slots are appended and stored at the index
// they are given.
int32_t Skel_SkeletonData_FindSlotIndex(const SkelSkeletonData* data, const char* name) {
  if (!data || !name) return -1;
  for (int32_t i = 0; i < data->slotsCount; ++i)
    if (std::strcmp(data->slots[i]->name, name) == 0) return i;
  return -1;
}

SkelSkin* Skel_SkeletonData_FindSkin(const SkelSkeletonData* data, const char* name) {
  if (!data || !name) return nullptr;
  for (int32_t i = 0; i < data->skinsCount; ++i)
    if (std::strcmp(data->skins[i]->name, name) == 0) return data->skins[i];
  return nullptr;
}

// Names are unique within the data, so a duplicate gives null. The parent must already be in the
// table, so its index is below the child's and a walk in table order meets parents first. A null
// parent makes a root.
SkelBoneData* Skel_SkeletonData_AddBone(SkelSkeletonData* data, const char* name, SkelBoneData* parent) {
  if (!data || !SkelNameUsable(name) || Skel_SkeletonData_FindBone(data, name)) return nullptr;
  // Comparing the pointer stored at the parent's index rejects a bone of another skeleton without
  // a search. The range test comes first so that the read stays inside the table.
  if (parent && (parent->index < 0 || parent->index >= data->bonesCount || data->bones[parent->index] != parent))
    return nullptr;
  // Growing first means that a later failure costs nothing but spare capacity. The table holds
  // pointers, so bones already handed out stay where they are when it moves.
  if (!SkelGrowTable(data->bones, data->bonesCount, data->bonesCapacity)) return nullptr;
  auto* bone = static_cast<SkelBoneData*>(Skel_Allocate(sizeof(SkelBoneData), __FILE__, __LINE__));
  char* copy = Skel_CopyText(name);
  // Both allocations are tried before the test, and Skel_Free ignores whichever one is null.
  if (!bone || !copy) {
    Skel_Free(bone);
    Skel_Free(copy);
    return nullptr;
  }
  bone->index = data->bonesCount;
  bone->name = copy;
  bone->parent = parent;
  // The zeroed scale would flatten the bone to a point, so the neutral value is set.
  bone->scaleX = bone->scaleY = 1.0f;
  data->bones[data->bonesCount++] = bone;
  return bone;
}

// Follows the same steps as AddBone, except that the bone is required and must belong to this
// data.
SkelSlotData* Skel_SkeletonData_AddSlot(SkelSkeletonData* data, const char* name, SkelBoneData* boneData) {
  if (!data || !SkelNameUsable(name) || Skel_SkeletonData_FindSlot(data, name)) return nullptr;
  if (!boneData || boneData->index < 0 || boneData->index >= data->bonesCount) return nullptr;
  if (data->bones[boneData->index] != boneData) return nullptr;
  if (!SkelGrowTable(data->slots, data->slotsCount, data->slotsCapacity)) return nullptr;
  auto* slot = static_cast<SkelSlotData*>(Skel_Allocate(sizeof(SkelSlotData), __FILE__, __LINE__));
  char* copy = Skel_CopyText(name);
  if (!slot || !copy) {
    Skel_Free(slot);
    Skel_Free(copy);
    return nullptr;
  }
  slot->index = data->slotsCount;
  slot->name = copy;
  slot->boneData = boneData;
  // Opaque white leaves colours unchanged when multiplied; the zeroed value would be transparent
  // black.
  slot->color = {1.0f, 1.0f, 1.0f, 1.0f};
  slot->blendMode = SKEL_BLEND_NORMAL;
  data->slots[data->slotsCount++] = slot;
  return slot;
}

SkelAnimation* Skel_SkeletonData_AddAnimation(SkelSkeletonData* data, const char* name, float duration) {
  if (!data || !SkelNameUsable(name) || Skel_SkeletonData_FindAnimation(data, name)) return nullptr;
  // Zero is accepted as a duration; negative, NaN and infinite values are refused.
  if (!(duration >= 0.0f) || !std::isfinite(duration)) return nullptr;
  if (!SkelGrowTable(data->animations, data->animationsCount, data->animationsCapacity)) return nullptr;
  auto* animation = static_cast<SkelAnimation*>(Skel_Allocate(sizeof(SkelAnimation), __FILE__, __LINE__));
  char* copy = Skel_CopyText(name);
  if (!animation || !copy) {
    Skel_Free(animation);
    Skel_Free(copy);
    return nullptr;
  }
  animation->name = copy;
  animation->duration = duration;
  data->animations[data->animationsCount++] = animation;
  return animation;
}

SkelAnimation* Skel_SkeletonData_FindAnimation(const SkelSkeletonData* data, const char* name) {
  if (!data || !name) return nullptr;
  for (int32_t i = 0; i < data->animationsCount; ++i)
    if (std::strcmp(data->animations[i]->name, name) == 0) return data->animations[i];
  return nullptr;
}

SkelSkin* Skel_SkeletonData_AddSkin(SkelSkeletonData* data, const char* name) {
  if (!data || !SkelNameUsable(name) || Skel_SkeletonData_FindSkin(data, name)) return nullptr;
  if (!SkelGrowTable(data->skins, data->skinsCount, data->skinsCapacity)) return nullptr;
  SkelSkin* skin = Skel_Skin_Create(name);
  if (!skin) return nullptr;
  data->skins[data->skinsCount++] = skin;
  // The default skin stays in the table like any other and is freed from there, so defaultSkin is
  // a second pointer and not a second owner.
  if (std::strcmp(name, "default") == 0) data->defaultSkin = skin;
  return skin;
}

// --- attachments ---------------------------------------------------------------------------------------------------

namespace {

// T has to start with the SkelAttachment head, as the cast writes name, type and count through it.
// The single reference belongs to the caller, who gives it up with Skel_Attachment_Dispose.
template <typename T>
T* SkelAttachmentMake(const char* name, int32_t type) {
  if (!name) return nullptr;
  auto* made = static_cast<T*>(Skel_Allocate(sizeof(T), __FILE__, __LINE__));
  if (!made) return nullptr;
  auto* base = reinterpret_cast<SkelAttachment*>(made);
  base->name = Skel_CopyText(name);
  if (!base->name) {
    Skel_Free(made);
    return nullptr;
  }
  base->type = type;
  base->refCount = 1;
  return made;
}

}  // namespace

// Without a path the name is used. Scale and colour are set because the zeroed values would give
// an invisible, sizeless image.
SkelRegionAttachment* Skel_RegionAttachment_Create(const char* name, const char* path) {
  auto* region = SkelAttachmentMake<SkelRegionAttachment>(name, SKEL_ATTACHMENT_REGION);
  if (!region) return nullptr;
  region->path = Skel_CopyText(path ? path : name);
  region->scaleX = region->scaleY = 1.0f;
  region->color = {1.0f, 1.0f, 1.0f, 1.0f};
  return region;
}

// The mesh starts without geometry. Skel_VertexAttachment_SetVertices has to come before
// Skel_MeshAttachment_SetGeometry, which takes the vertex count from it.
SkelMeshAttachment* Skel_MeshAttachment_Create(const char* name, const char* path) {
  auto* mesh = SkelAttachmentMake<SkelMeshAttachment>(name, SKEL_ATTACHMENT_MESH);
  if (!mesh) return nullptr;
  mesh->path = Skel_CopyText(path ? path : name);
  mesh->color = {1.0f, 1.0f, 1.0f, 1.0f};
  return mesh;
}

SkelBoundingBoxAttachment* Skel_BoundingBoxAttachment_Create(const char* name) {
  return SkelAttachmentMake<SkelBoundingBoxAttachment>(name, SKEL_ATTACHMENT_BOUNDING_BOX);
}

SkelPathAttachment* Skel_PathAttachment_Create(const char* name) {
  return SkelAttachmentMake<SkelPathAttachment>(name, SKEL_ATTACHMENT_PATH);
}

SkelPointAttachment* Skel_PointAttachment_Create(const char* name) {
  return SkelAttachmentMake<SkelPointAttachment>(name, SKEL_ATTACHMENT_POINT);
}

SkelClippingAttachment* Skel_ClippingAttachment_Create(const char* name) {
  return SkelAttachmentMake<SkelClippingAttachment>(name, SKEL_ATTACHMENT_CLIPPING);
}

// Each retain needs one matching dispose, or the attachment is not freed.
void Skel_Attachment_Retain(SkelAttachment* attachment) {
  if (attachment) ++attachment->refCount;
}

// Drops one reference and frees at zero. An attachment is made with 1, goes to 2 when a skin takes
// it and to 1 when its maker disposes it, and is freed when the skin lets go.
void Skel_Attachment_Dispose(SkelAttachment* attachment) {
  if (!attachment || --attachment->refCount > 0) return;
  // type decides which struct the block is read as, so it must stay as set at creation.
  switch (attachment->type) {
    case SKEL_ATTACHMENT_REGION:
      Skel_Free(reinterpret_cast<SkelRegionAttachment*>(attachment)->path);
      break;
    case SKEL_ATTACHMENT_MESH: {
      auto* mesh = reinterpret_cast<SkelMeshAttachment*>(attachment);
      SkelVertexAttachmentFree(&mesh->vertex);
      Skel_Free(mesh->path);
      Skel_Free(mesh->regionUVs);
      Skel_Free(mesh->uvs);
      Skel_Free(mesh->triangles);
      break;
    }
    case SKEL_ATTACHMENT_BOUNDING_BOX:
    case SKEL_ATTACHMENT_PATH:
    case SKEL_ATTACHMENT_CLIPPING:
      SkelVertexAttachmentFree(reinterpret_cast<SkelVertexAttachment*>(attachment));
      break;
    default:
      break;
  }
  Skel_Free(attachment->name);
  Skel_Free(attachment);
}

// Copies both arrays. Without bones, vertices holds x and y per vertex. With bones, that array
// holds for each vertex a count and then that many bone indices, and vertices holds three floats
// per index. On false the attachment is unchanged.
bool Skel_VertexAttachment_SetVertices(SkelVertexAttachment* attachment, int32_t vertexCount, const int32_t* bones,
                                       int32_t bonesCount, const float* vertices, int32_t verticesCount,
                                       int32_t boneLimit) {
  if (!attachment || vertexCount < 0 || vertexCount > (1 << 20) || !vertices || verticesCount < 0) return false;
  if (!bones) {
    if (verticesCount != vertexCount * 2) return false;
  } else {
    // Walk the weights once: every vertex's bone count and bone indices must lie inside both arrays.
    int32_t b = 0;
    int64_t floats = 0;
    for (int32_t v = 0; v < vertexCount; ++v) {
      if (b >= bonesCount) return false;
      const int32_t n = bones[b++];
      // Compared with what is left in the array, because adding a huge n to b could overflow. A
      // vertex with no bones passes.
      if (n < 0 || n > bonesCount - b) return false;
      for (int32_t k = 0; k < n; ++k)
        if (bones[b + k] < 0 || bones[b + k] >= boneLimit) return false;
      b += n;
      floats += 3 * static_cast<int64_t>(n);
    }
    // Both arrays must be used up exactly. Two vertices with bones {2, 0, 1, 1, 0} end with b = 5
    // and floats = 9, so bonesCount must be 5 and verticesCount 9.
    if (b != bonesCount || floats != verticesCount) return false;
  }
  auto* vertexCopy = static_cast<float*>(Skel_Allocate(sizeof(float) * verticesCount, __FILE__, __LINE__));
  int32_t* boneCopy =
      bones ? static_cast<int32_t*>(Skel_Allocate(sizeof(int32_t) * bonesCount, __FILE__, __LINE__)) : nullptr;
  if (!vertexCopy || (bones && !boneCopy)) {
    Skel_Free(vertexCopy);
    Skel_Free(boneCopy);
    return false;
  }
  if (verticesCount) std::memcpy(vertexCopy, vertices, sizeof(float) * verticesCount);
  if (boneCopy && bonesCount) std::memcpy(boneCopy, bones, sizeof(int32_t) * bonesCount);
  // The old arrays go after the copies exist, so running out of memory loses nothing and a caller
  // may even pass in the attachment's own arrays.
  SkelVertexAttachmentFree(attachment);
  attachment->bones = boneCopy;
  attachment->bonesCount = bones ? bonesCount : 0;
  attachment->vertices = vertexCopy;
  attachment->verticesCount = verticesCount;
  // World positions take two floats per vertex, however many bones weigh on it.
  attachment->worldVerticesLength = vertexCount * 2;
  return true;
}

// regionUVs must hold worldVerticesLength floats; its length is not passed, so it cannot be
// checked here. Call this again after SetVertices changes the vertex count, as the uvs and
// triangle indices fit the old one.
bool Skel_MeshAttachment_SetGeometry(SkelMeshAttachment* mesh, const float* regionUVs, const uint16_t* triangles,
                                     int32_t trianglesCount) {
  if (!mesh || !regionUVs || trianglesCount < 0 || trianglesCount % 3 != 0 || (trianglesCount && !triangles))
    return false;
  // Four vertices have a worldVerticesLength of 8, so indices 0 to 3 pass and 4 is refused. A mesh
  // without vertices can take no triangles.
  const int32_t vertexCount = mesh->vertex.worldVerticesLength / 2;
  for (int32_t i = 0; i < trianglesCount; ++i)
    if (triangles[i] >= vertexCount) return false;
  const size_t uvBytes = sizeof(float) * mesh->vertex.worldVerticesLength;
  // regionUVs and uvs start with the same values but are separate blocks, each freed on its own in
  // Skel_Attachment_Dispose.
  auto* regionCopy = static_cast<float*>(Skel_Allocate(uvBytes, __FILE__, __LINE__));
  auto* uvCopy = static_cast<float*>(Skel_Allocate(uvBytes, __FILE__, __LINE__));
  auto* triangleCopy = static_cast<uint16_t*>(Skel_Allocate(sizeof(uint16_t) * trianglesCount, __FILE__, __LINE__));
  if (!regionCopy || !uvCopy || !triangleCopy) {
    Skel_Free(regionCopy);
    Skel_Free(uvCopy);
    Skel_Free(triangleCopy);
    return false;
  }
  if (uvBytes) {
    std::memcpy(regionCopy, regionUVs, uvBytes);
    std::memcpy(uvCopy, regionUVs, uvBytes);
  }
  if (trianglesCount) std::memcpy(triangleCopy, triangles, sizeof(uint16_t) * trianglesCount);
  // Replaced after all three copies succeed, so a failure keeps the old geometry whole.
  Skel_Free(mesh->regionUVs);
  Skel_Free(mesh->uvs);
  Skel_Free(mesh->triangles);
  mesh->regionUVs = regionCopy;
  mesh->uvs = uvCopy;
  mesh->triangles = triangleCopy;
  mesh->trianglesCount = trianglesCount;
  return true;
}

// --- skins ---------------------------------------------------------------------------------------------------------

SkelSkin* Skel_Skin_Create(const char* name) {
  if (!name) return nullptr;
  auto* skin = static_cast<SkelSkin*>(Skel_Allocate(sizeof(SkelSkin), __FILE__, __LINE__));
  if (!skin) return nullptr;
  skin->name = Skel_CopyText(name);
  if (!skin->name) {
    Skel_Free(skin);
    return nullptr;
  }
  return skin;
}

// Gives up one reference per entry; attachments shared with another skin stay alive.
void Skel_Skin_Dispose(SkelSkin* skin) {
  if (!skin) return;
  for (int32_t i = 0; i < skin->entriesCount; ++i) {
    Skel_Free(skin->entries[i].name);
    Skel_Attachment_Dispose(skin->entries[i].attachment);
  }
  Skel_Free(skin->entries);
  Skel_Free(skin->name);
  Skel_Free(skin);
}

// An entry is keyed by slot index and name together, and the name is copied and may differ from
// the attachment's own. The skin takes its own reference, so the caller still has to drop the one
// it holds.
bool Skel_Skin_SetAttachment(SkelSkin* skin, int32_t slotIndex, const char* name, SkelAttachment* attachment) {
  if (!skin || slotIndex < 0 || !name || !attachment) return false;
  for (int32_t i = 0; i < skin->entriesCount; ++i) {
    SkelSkinEntry& entry = skin->entries[i];
    if (entry.slotIndex == slotIndex && std::strcmp(entry.name, name) == 0) {
      Skel_Attachment_Retain(attachment);  // before the release, in case it is the same attachment
      Skel_Attachment_Dispose(entry.attachment);
      entry.attachment = attachment;
      return true;
    }
  }
  if (!SkelGrowTable(skin->entries, skin->entriesCount, skin->entriesCapacity)) return false;
  char* copy = Skel_CopyText(name);
  if (!copy) return false;
  // Retained once nothing can fail any more, so a false return leaves the reference count as it
  // was.
  Skel_Attachment_Retain(attachment);
  skin->entries[skin->entriesCount++] = {slotIndex, copy, attachment};
  return true;
}

// The result is borrowed: no reference is added, so a caller that keeps it beyond the skin's life
// must retain it.
SkelAttachment* Skel_Skin_GetAttachment(const SkelSkin* skin, int32_t slotIndex, const char* name) {
  if (!skin || !name) return nullptr;
  for (int32_t i = 0; i < skin->entriesCount; ++i) {
    const SkelSkinEntry& entry = skin->entries[i];
    if (entry.slotIndex == slotIndex && std::strcmp(entry.name, name) == 0) return entry.attachment;
  }
  return nullptr;
}

// Shares the attachments by reference instead of copying them. Where both skins have the same slot
// and name the entry from other wins, in place; the rest are appended.
void Skel_Skin_AddSkin(SkelSkin* skin, const SkelSkin* other) {
  if (!skin || !other || skin == other) return;
  for (int32_t i = 0; i < other->entriesCount; ++i)
    Skel_Skin_SetAttachment(skin, other->entries[i].slotIndex, other->entries[i].name, other->entries[i].attachment);
}

// Points into the live table, which may move when SetAttachment adds an entry, so fetch it again
// after changes. count must not be null; a null skin gives 0 and null.
const SkelSkinEntry* Skel_Skin_GetEntries(const SkelSkin* skin, int32_t* count) {
  *count = skin ? skin->entriesCount : 0;
  return skin ? skin->entries : nullptr;
}
