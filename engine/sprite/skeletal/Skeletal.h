// Skeletal-animation runtime: skeleton data (bones, slots, skins, attachments), skeletons posed from it, and the
// world transforms and world vertices of that pose. It includes no engine header: every block it owns comes from
// Skel_Hooks, so the engine can point it at its memory manager. Invariants: every index held by the data (a bone's
// parent, a slot's bone, a weighted vertex's bone, a timeline's target) was checked against its table when it was
// added; the bones of a data set are ordered parents first; skins are free-standing, so their slot indices are
// checked where a skeleton uses them.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocation hooks; the defaults use the C heap.
struct SkelHooks {
  void* (*allocate)(size_t size, const char* file, int line);
  void (*release)(void* block);
  void* (*reallocate)(void* block, size_t size, const char* file, int line);
};
extern SkelHooks Skel_Hooks;

// Attachment kinds; the numbers are those the engine switches on.
enum SkelAttachmentType : int32_t {
  SKEL_ATTACHMENT_REGION = 0,
  SKEL_ATTACHMENT_BOUNDING_BOX = 1,
  SKEL_ATTACHMENT_MESH = 2,
  SKEL_ATTACHMENT_PATH = 4,
  SKEL_ATTACHMENT_POINT = 5,
  SKEL_ATTACHMENT_CLIPPING = 6,
};

// Slot blend modes.
enum SkelBlendMode : int32_t {
  SKEL_BLEND_NORMAL = 0,
  SKEL_BLEND_ADDITIVE = 1,
  SKEL_BLEND_MULTIPLY = 2,
  SKEL_BLEND_SCREEN = 3,
};

struct SkelColor {
  float r, g, b, a;
};

struct SkelBoneData {
  int32_t index;
  char* name;
  SkelBoneData* parent;  // null for a root; always earlier in the data's bone list
  float length, x, y, rotation, scaleX, scaleY, shearX, shearY;
};

struct SkelSlotData {
  int32_t index;
  char* name;
  SkelBoneData* boneData;
  SkelColor color;
  SkelColor darkColor;
  bool hasDarkColor;
  char* attachmentName;  // shown in the setup pose; null for none
  int32_t blendMode;     // SkelBlendMode
};

// Common head of every attachment. Attachments are counted: a skin entry holds one reference each.
struct SkelAttachment {
  char* name;
  int32_t type;  // SkelAttachmentType
  int32_t refCount;
};

// Attachments whose vertices are bound to bones. Unweighted: bones is null and vertices holds x, y pairs in the
// slot's bone space. Weighted: bones holds, per vertex, a count n then n bone indices, and vertices holds, per bone of
// each vertex, x, y and weight. worldVerticesLength is the float count of the world vertices (twice the vertex count).
struct SkelVertexAttachment {
  SkelAttachment base;
  int32_t bonesCount;
  int32_t* bones;
  int32_t verticesCount;
  float* vertices;
  int32_t worldVerticesLength;
};

// A textured quad. offset holds the four corners in bone space after Skel_RegionAttachment_UpdateOffset, in the order
// bottom-left, top-left, top-right, bottom-right (y up); uvs holds the matching texture coordinates.
struct SkelRegionAttachment {
  SkelAttachment base;
  char* path;
  float x, y, scaleX, scaleY, rotation, width, height;
  SkelColor color;
  void* rendererObject;  // the atlas region it draws from, or null
  // The packed rectangle within the original image: its offset from the original's bottom-left and its size.
  float regionOffsetX, regionOffsetY, regionWidth, regionHeight, regionOriginalWidth, regionOriginalHeight;
  float offset[8];
  float uvs[8];
};

struct SkelMeshAttachment {
  SkelVertexAttachment vertex;
  char* path;
  SkelColor color;
  void* rendererObject;
  float* regionUVs;  // per vertex, in [0, 1] of the image
  float* uvs;        // per vertex, on the atlas page, after Skel_MeshAttachment_UpdateUVs
  int32_t trianglesCount;
  uint16_t* triangles;
  int32_t hullLength;
};

struct SkelBoundingBoxAttachment {
  SkelVertexAttachment vertex;
};

// Read so that files using it load; nothing draws or samples it.
struct SkelPathAttachment {
  SkelVertexAttachment vertex;
  bool closed, constantSpeed;
};

struct SkelPointAttachment {
  SkelAttachment base;
  float x, y, rotation;
};

struct SkelClippingAttachment {
  SkelVertexAttachment vertex;
  SkelSlotData* endSlot;  // clipping stops after this slot; null clips to the end of the draw order
};

struct SkelSkinEntry {
  int32_t slotIndex;
  char* name;
  SkelAttachment* attachment;
};

struct SkelSkin {
  char* name;
  int32_t entriesCount, entriesCapacity;
  SkelSkinEntry* entries;
};

struct SkelAnimation;

struct SkelSkeletonData {
  int32_t bonesCount, bonesCapacity;
  SkelBoneData** bones;
  int32_t slotsCount, slotsCapacity;
  SkelSlotData** slots;
  int32_t skinsCount, skinsCapacity;
  SkelSkin** skins;
  SkelSkin* defaultSkin;  // one of skins, or null
  int32_t animationsCount, animationsCapacity;
  SkelAnimation** animations;  // owned
};

struct SkelSkeleton;

struct SkelBone {
  SkelBoneData* data;
  SkelSkeleton* skeleton;
  SkelBone* parent;
  float x, y, rotation, scaleX, scaleY, shearX, shearY;
  // The values the world transform was last computed from (no constraint changes them in this runtime).
  float ax, ay, arotation, ascaleX, ascaleY, ashearX, ashearY;
  float a, b, c, d, worldX, worldY;  // world = [a b; c d] * local + (worldX, worldY)
};

struct SkelSlot {
  SkelSlotData* data;
  SkelBone* bone;
  SkelColor color;
  SkelColor darkColor;
  bool hasDarkColor;
  SkelAttachment* attachment;
};

struct SkelSkeleton {
  SkelSkeletonData* data;
  int32_t bonesCount;
  SkelBone** bones;
  int32_t slotsCount;
  SkelSlot** slots;
  SkelSlot** drawOrder;  // slotsCount entries
  SkelSkin* skin;        // worn skin, or null; not owned
  SkelColor color;
  float x, y, scaleX, scaleY;
};

// --- allocation and text ----------------------------------------------------------------------------------------
void* Skel_Allocate(size_t size, const char* file, int line);  // zero-filled
void Skel_Free(void* block);
char* Skel_CopyText(const char* text);  // null stays null

// --- colours ----------------------------------------------------------------------------------------------------
void Skel_Color_SetFromFloats(SkelColor* color, float r, float g, float b, float a);
void Skel_Color_Clamp(SkelColor* color);  // each channel into [0, 1]

// --- skeleton data ----------------------------------------------------------------------------------------------
SkelSkeletonData* Skel_SkeletonData_Create();
void Skel_SkeletonData_Dispose(SkelSkeletonData* data);
// Adds a bone (setup values identity). Null when the name is empty or taken, or the parent is not of this data.
SkelBoneData* Skel_SkeletonData_AddBone(SkelSkeletonData* data, const char* name, SkelBoneData* parent);
// Adds a slot on a bone of this data (white, no dark colour, normal blend). Null when the name is empty or taken.
SkelSlotData* Skel_SkeletonData_AddSlot(SkelSkeletonData* data, const char* name, SkelBoneData* bone);
// Adds an empty skin; the one named "default" becomes the default skin. Null when the name is empty or taken.
SkelSkin* Skel_SkeletonData_AddSkin(SkelSkeletonData* data, const char* name);
SkelBoneData* Skel_SkeletonData_FindBone(const SkelSkeletonData* data, const char* name);
SkelSlotData* Skel_SkeletonData_FindSlot(const SkelSkeletonData* data, const char* name);
SkelSkin* Skel_SkeletonData_FindSkin(const SkelSkeletonData* data, const char* name);
int32_t Skel_SkeletonData_FindSlotIndex(const SkelSkeletonData* data, const char* name);  // -1 when absent

// --- attachments ------------------------------------------------------------------------------------------------
// Each is made with one reference, held by its creator; Skel_Attachment_Dispose drops a reference.
SkelRegionAttachment* Skel_RegionAttachment_Create(const char* name, const char* path);
SkelMeshAttachment* Skel_MeshAttachment_Create(const char* name, const char* path);
SkelBoundingBoxAttachment* Skel_BoundingBoxAttachment_Create(const char* name);
SkelPathAttachment* Skel_PathAttachment_Create(const char* name);
SkelPointAttachment* Skel_PointAttachment_Create(const char* name);
SkelClippingAttachment* Skel_ClippingAttachment_Create(const char* name);
void Skel_Attachment_Retain(SkelAttachment* attachment);
void Skel_Attachment_Dispose(SkelAttachment* attachment);

// Sets a vertex attachment's vertices (copied). Unweighted when bones is null: vertices holds 2 x vertexCount floats.
// Weighted: bones/vertices as described at SkelVertexAttachment; false (nothing changed) when the arrays are
// inconsistent with vertexCount or a bone index is negative or not below boneLimit.
bool Skel_VertexAttachment_SetVertices(SkelVertexAttachment* attachment, int32_t vertexCount, const int32_t* bones,
                                       int32_t bonesCount, const float* vertices, int32_t verticesCount,
                                       int32_t boneLimit);
// Sets a mesh's region uvs (2 per vertex, copied) and triangles (copied, each index below the vertex count).
bool Skel_MeshAttachment_SetGeometry(SkelMeshAttachment* mesh, const float* regionUVs, const uint16_t* triangles,
                                     int32_t trianglesCount);

// The atlas rectangle an attachment draws from: u, v top-left and u2, v2 bottom-right on the page. A rotated
// rectangle holds the image turned a quarter turn clockwise.
void Skel_RegionAttachment_SetUVs(SkelRegionAttachment* region, float u, float v, float u2, float v2, bool rotate);
void Skel_MeshAttachment_UpdateUVs(SkelMeshAttachment* mesh, float u, float v, float u2, float v2, bool rotate);
// Recomputes the corners in bone space from x, y, scale, rotation, size and the packed rectangle.
void Skel_RegionAttachment_UpdateOffset(SkelRegionAttachment* region);
// Writes the four corners in world space: out[offset + k * stride], out[offset + k * stride + 1] for corner k.
void Skel_RegionAttachment_ComputeWorldVertices(const SkelRegionAttachment* region, const SkelBone* bone, float* out,
                                                int32_t offset, int32_t stride);
// Writes world vertices start / 2 .. (start + count) / 2 - 1 (start and count in floats) of the attachment on the slot.
void Skel_VertexAttachment_ComputeWorldVertices(const SkelVertexAttachment* attachment, const SkelSlot* slot,
                                                int32_t start, int32_t count, float* out, int32_t offset,
                                                int32_t stride);

// --- skins ------------------------------------------------------------------------------------------------------
SkelSkin* Skel_Skin_Create(const char* name);
void Skel_Skin_Dispose(SkelSkin* skin);
// Puts an attachment under (slot index, name), replacing any there; the skin takes a reference.
bool Skel_Skin_SetAttachment(SkelSkin* skin, int32_t slotIndex, const char* name, SkelAttachment* attachment);
SkelAttachment* Skel_Skin_GetAttachment(const SkelSkin* skin, int32_t slotIndex, const char* name);
// Adds every entry of other to skin (shared attachments, replacing same keys).
void Skel_Skin_AddSkin(SkelSkin* skin, const SkelSkin* other);
const SkelSkinEntry* Skel_Skin_GetEntries(const SkelSkin* skin, int32_t* count);

// --- skeletons and pose -----------------------------------------------------------------------------------------
// Chooses whether world y grows downwards (screen space) for every skeleton; false at start.
void Skel_Bone_SetYDown(bool yDown);
bool Skel_Bone_IsYDown();

SkelSkeleton* Skel_Skeleton_Create(SkelSkeletonData* data);  // in the setup pose, no skin, world not yet computed
void Skel_Skeleton_Dispose(SkelSkeleton* skeleton);
void Skel_Skeleton_UpdateWorldTransform(SkelSkeleton* skeleton);
void Skel_Skeleton_SetToSetupPose(SkelSkeleton* skeleton);
void Skel_Skeleton_SetBonesToSetupPose(SkelSkeleton* skeleton);
// Draw order back to slot order; colours and attachments back to the slot data's.
void Skel_Skeleton_SetSlotsToSetupPose(SkelSkeleton* skeleton);
SkelBone* Skel_Skeleton_FindBone(const SkelSkeleton* skeleton, const char* name);
SkelSlot* Skel_Skeleton_FindSlot(const SkelSkeleton* skeleton, const char* name);
// Looks the name up in the worn skin, then in the default skin.
SkelAttachment* Skel_Skeleton_GetAttachmentForSlotIndex(const SkelSkeleton* skeleton, int32_t slotIndex,
                                                        const char* name);
// Wears a skin (or none). Slots showing an attachment of the old skin get the new skin's one of the same name; with
// no old skin, slots get the new skin's attachment named by their setup pose.
void Skel_Skeleton_SetSkin(SkelSkeleton* skeleton, SkelSkin* skin);
// As SetSkin with the data's skin of that name; an unknown name changes nothing and returns false.
bool Skel_Skeleton_SetSkinByName(SkelSkeleton* skeleton, const char* name);
void Skel_Slot_SetAttachment(SkelSlot* slot, SkelAttachment* attachment);

float Skel_Bone_GetWorldRotationX(const SkelBone* bone);  // degrees
float Skel_Bone_GetWorldRotationY(const SkelBone* bone);
float Skel_Bone_GetWorldScaleX(const SkelBone* bone);
float Skel_Bone_GetWorldScaleY(const SkelBone* bone);
// World point into the bone's own space and back.
void Skel_Bone_WorldToLocal(const SkelBone* bone, float worldX, float worldY, float* localX, float* localY);
void Skel_Bone_LocalToWorld(const SkelBone* bone, float localX, float localY, float* worldX, float* worldY);

// --- animations ---------------------------------------------------------------------------------------------------
// Timeline kinds. Bone values are relative to the setup pose: rotation and translation are added to it, scale
// multiplies it. The event timeline's number is the one the engine checks for.
enum SkelTimelineType : int32_t {
  SKEL_TIMELINE_ROTATE = 0,      // per key: angle
  SKEL_TIMELINE_TRANSLATE = 1,   // per key: x, y
  SKEL_TIMELINE_SCALE = 2,       // per key: x, y
  SKEL_TIMELINE_ATTACHMENT = 4,  // per key: an attachment name or none (stepped)
  SKEL_TIMELINE_COLOR = 5,       // per key: r, g, b, a
  SKEL_TIMELINE_DRAW_ORDER = 8,  // per key: a slot order or none for the setup order (stepped)
  SKEL_TIMELINE_EVENT = 23,      // per key: an event
};

// How a key interpolates towards the next one.
enum SkelCurveType : int32_t { SKEL_CURVE_LINEAR = 0, SKEL_CURVE_STEPPED = 1, SKEL_CURVE_BEZIER = 2 };

struct SkelEvent {
  char* name;
  float time;
  int32_t intValue;
  float floatValue;
  char* stringValue;
};

struct SkelTimeline {
  int32_t type;      // SkelTimelineType
  int32_t target;    // bone index for bone timelines, slot index for slot timelines, unused otherwise
  int32_t keyCount;
  int32_t valueCount;  // values per key
  float* times;        // keyCount, non-decreasing and finite
  float* values;       // keyCount x valueCount
  int32_t* curves;     // keyCount, SkelCurveType
  float* bezier;       // keyCount x 4: cx1, cy1, cx2, cy2 in [0, 1] of the key span
  char** names;        // attachment timeline: keyCount names (null entries clear the slot)
  int32_t** orders;    // draw-order timeline: keyCount orders of slotCount indices (null: setup order)
  SkelEvent* events;   // event timeline: keyCount events
};

struct SkelAnimation {
  char* name;
  float duration;
  int32_t timelinesCount, timelinesCapacity;
  SkelTimeline** timelines;  // owned
};

// Receives an event crossed while applying an animation.
typedef void (*SkelEventSink)(void* context, const SkelEvent* event);

// Adds an empty animation to the data; null when the name is empty or taken, or the duration is not finite and >= 0.
SkelAnimation* Skel_SkeletonData_AddAnimation(SkelSkeletonData* data, const char* name, float duration);
SkelAnimation* Skel_SkeletonData_FindAnimation(const SkelSkeletonData* data, const char* name);
void Skel_Animation_Dispose(SkelAnimation* animation);  // the data disposes of its own

// Makes a timeline with keyCount zeroed keys (linear); its arrays are filled by the caller, then it is handed to
// Skel_Animation_AddTimeline, which checks it against the data and takes it, or refuses and disposes of it.
SkelTimeline* Skel_Timeline_Create(int32_t type, int32_t target, int32_t keyCount);
void Skel_Timeline_Dispose(SkelTimeline* timeline);
// Refused: a target outside its table, times not finite or out of order, an order that is not a permutation of the
// slots, Bezier handles outside [0, 1] in x or not finite.
bool Skel_Animation_AddTimeline(const SkelSkeletonData* data, SkelAnimation* animation, SkelTimeline* timeline);

// Poses the skeleton at time, blending alpha of the way from the current pose (1 replaces it). Looping animations
// wrap time into [0, duration). Events with lastTime < key time <= time are passed to the sink (across the wrap too,
// when looping); none when time equals lastTime. Stepped values (attachments, draw order) change only when
// alpha >= 0.5.
void Skel_Animation_Apply(const SkelAnimation* animation, SkelSkeleton* skeleton, float lastTime, float time,
                          bool loop, float alpha, SkelEventSink sink, void* context);

// --- mixing and the animation state -------------------------------------------------------------------------------
struct SkelMixEntry {
  const SkelAnimation* from;
  const SkelAnimation* to;
  float duration;
};

// Mix durations between pairs of animations; pairs not set mix over defaultMix (0).
struct SkelAnimationStateData {
  SkelSkeletonData* skeletonData;
  float defaultMix;
  int32_t mixesCount, mixesCapacity;
  SkelMixEntry* mixes;
};

SkelAnimationStateData* Skel_AnimationStateData_Create(SkelSkeletonData* skeletonData);
void Skel_AnimationStateData_Dispose(SkelAnimationStateData* stateData);
// False (nothing set) for an unknown name or a duration that is negative or not finite.
bool Skel_AnimationStateData_SetMixByName(SkelAnimationStateData* stateData, const char* fromName, const char* toName,
                                          float duration);
float Skel_AnimationStateData_GetMix(const SkelAnimationStateData* stateData, const SkelAnimation* from,
                                     const SkelAnimation* to);

// One animation playing on a track. The engine reads and writes the times directly (it steps frames backwards too);
// events fire for keys in (lastTime, trackTime] at the next apply, so setting both to one value fires none.
struct SkelTrackEntry {
  SkelAnimation* animation;
  bool loop;
  int32_t trackIndex;
  float trackTime;
  float lastTime;  // where the last apply's event window ended; -1 before the first
  float timeScale;
  float mixTime, mixDuration;
  SkelTrackEntry* mixingFrom;  // the entry being faded out, or null; owned
};

// Listener event types; only events keyed in animations (SKEL_EVENT_EVENT) are delivered.
enum SkelEventType : int32_t { SKEL_EVENT_EVENT = 5 };

struct SkelAnimationState;
typedef void (*SkelAnimationStateListener)(SkelAnimationState* state, int32_t type, SkelTrackEntry* entry,
                                           const SkelEvent* event);

struct SkelAnimationState {
  SkelAnimationStateData* data;  // borrowed
  int32_t tracksCount;           // tracks 0 .. tracksCount - 1, some null
  SkelTrackEntry** tracks;       // owned
  float timeScale;
  SkelAnimationStateListener listener;
  void* rendererObject;  // free for the owner
};

// The highest track index accepted; a file or script asking for more is refused.
constexpr int32_t kSkelMaxTracks = 1024;

SkelAnimationState* Skel_AnimationState_Create(SkelAnimationStateData* data);
void Skel_AnimationState_Dispose(SkelAnimationState* state);
// Starts an animation on a track. The current entry fades out over the mix duration of the pair (and is dropped at
// once when that is 0). Null for a bad track index or no animation.
SkelTrackEntry* Skel_AnimationState_SetAnimation(SkelAnimationState* state, int32_t trackIndex,
                                                 SkelAnimation* animation, bool loop);
// Starts the empty animation, fading the track's pose back to the setup pose over mixDuration.
SkelTrackEntry* Skel_AnimationState_SetEmptyAnimation(SkelAnimationState* state, int32_t trackIndex,
                                                      float mixDuration);
void Skel_AnimationState_ClearTrack(SkelAnimationState* state, int32_t trackIndex);
SkelTrackEntry* Skel_AnimationState_GetCurrent(const SkelAnimationState* state, int32_t trackIndex);
// Advances every entry (and the entries it fades out) by delta seconds; a finished fade drops its chain.
void Skel_AnimationState_Update(SkelAnimationState* state, float delta);
// Poses the skeleton from the tracks in order, cross-fading linearly, then delivers the crossed events to the
// listener (events of a track the listener replaces or clears meanwhile are dropped).
void Skel_AnimationState_Apply(SkelAnimationState* state, SkelSkeleton* skeleton);

// --- bounds -------------------------------------------------------------------------------------------------------
struct SkelPolygon {
  float* vertices;  // x, y pairs
  int32_t count;    // floats in use
  int32_t capacity;
};

// The world polygons of the bounding-box attachments the slots show, in slot order, and their box.
struct SkelSkeletonBounds {
  int32_t count, capacity;
  SkelBoundingBoxAttachment** boundingBoxes;
  SkelPolygon* polygons;
  float minX, minY, maxX, maxY;
};

SkelSkeletonBounds* Skel_SkeletonBounds_Create();
void Skel_SkeletonBounds_Dispose(SkelSkeletonBounds* bounds);
// Rebuilds the polygons from the skeleton's current world transforms; with updateAabb, the box too (all zero when
// there is no polygon).
void Skel_SkeletonBounds_Update(SkelSkeletonBounds* bounds, const SkelSkeleton* skeleton, bool updateAabb);
// The first bounding box whose polygon holds the point strictly inside (a point on an edge is outside), or null.
SkelBoundingBoxAttachment* Skel_SkeletonBounds_ContainsPoint(const SkelSkeletonBounds* bounds, float x, float y);
// The first bounding box whose polygon edge the segment meets (a segment wholly inside meets none), or null.
SkelBoundingBoxAttachment* Skel_SkeletonBounds_IntersectsSegment(const SkelSkeletonBounds* bounds, float x1, float y1,
                                                                 float x2, float y2);
// Polygon tests on their own (vertices as x, y pairs, count in floats).
bool Skel_Polygon_ContainsPoint(const float* vertices, int32_t count, float x, float y);
bool Skel_Polygon_IntersectsSegment(const float* vertices, int32_t count, float x1, float y1, float x2, float y2);

// --- clipping -----------------------------------------------------------------------------------------------------
// Clips triangles of the slots drawn between a clipping attachment's slot and its end slot to the attachment's
// world polygon, which must be convex (a concave one does not start clipping).
struct SkelSkeletonClipping {
  SkelClippingAttachment* clipAttachment;  // null when not clipping
  SkelPolygon polygon;                     // the clip polygon in world space, counter-clockwise
  float* clippedVertices;
  int32_t clippedVerticesCount, clippedVerticesCapacity;  // floats
  float* clippedUVs;
  int32_t clippedUVsCount, clippedUVsCapacity;
  uint16_t* clippedTriangles;
  int32_t clippedTrianglesCount, clippedTrianglesCapacity;
};

SkelSkeletonClipping* Skel_SkeletonClipping_Create();
void Skel_SkeletonClipping_Dispose(SkelSkeletonClipping* clipping);
// Starts clipping with the attachment on the slot; returns the polygon count (0 when already clipping, or when the
// polygon has under three vertices or is not convex).
int32_t Skel_SkeletonClipping_ClipStart(SkelSkeletonClipping* clipping, const SkelSlot* slot,
                                        SkelClippingAttachment* clip);
// Stops clipping after the clip's end slot.
void Skel_SkeletonClipping_ClipEnd(SkelSkeletonClipping* clipping, const SkelSlot* slot);
// Stops clipping whatever the slot (after the last slot, so an open clip never outlives the draw).
void Skel_SkeletonClipping_ClipEnd2(SkelSkeletonClipping* clipping);
bool Skel_SkeletonClipping_IsClipping(const SkelSkeletonClipping* clipping);
// Clips triangles (indices into vertex pairs) with their uvs (stride floats apart, x, y first) into the clipped
// arrays: vertices and uvs as pairs, triangles as indices into them. Triangles naming a vertex past verticesLength
// are skipped.
void Skel_SkeletonClipping_ClipTriangles(SkelSkeletonClipping* clipping, const float* vertices, int32_t verticesLength,
                                         const uint16_t* triangles, int32_t trianglesLength, const float* uvs,
                                         int32_t stride);
bool Skel_Polygon_IsConvex(const float* vertices, int32_t count);

// --- atlas --------------------------------------------------------------------------------------------------------
// Pages are the textures; regions are rectangles on them. u, v is the rectangle's top-left and u2, v2 its
// bottom-right in page units; a rotated region holds the image turned a quarter clockwise, so its width and height
// are the image's, not the rectangle's.
struct SkelAtlasPage {
  char* name;
  int32_t width, height;
  void* rendererObject;  // set by the create-page hook
  SkelAtlasPage* next;
};

struct SkelAtlasRegion {
  char* name;
  SkelAtlasPage* page;
  int32_t x, y, width, height;
  float u, v, u2, v2;
  bool rotate;
  float offsetX, offsetY;                // of the packed image within the original, from the bottom-left
  int32_t originalWidth, originalHeight;
  int32_t index;
  SkelAtlasRegion* next;
};

struct SkelAtlas {
  SkelAtlasPage* pages;
  SkelAtlasRegion* regions;
  void* rendererObject;  // the owner's, passed to the page hooks
};

// The owner's texture for each page: made once when a page joins an atlas, dropped once when the atlas goes.
struct SkelAtlasHooks {
  void (*createPage)(SkelAtlas* atlas, SkelAtlasPage* page);
  void (*disposePage)(SkelAtlas* atlas, SkelAtlasPage* page);
};
extern SkelAtlasHooks Skel_AtlasHooks;

SkelAtlas* Skel_Atlas_Create(void* rendererObject);
// Disposes every page (through the dispose hook) and region.
void Skel_Atlas_Dispose(SkelAtlas* atlas);
// Appends a page and runs the create hook on it. Null for an empty name or a size not above 0.
SkelAtlasPage* Skel_Atlas_AddPage(SkelAtlas* atlas, const char* name, int32_t width, int32_t height);
// Appends a region on a page of this atlas: the rectangle x, y, width, height (of the image; swapped on the page when
// rotated) must lie on the page. Uvs are derived; original size defaults to the packed size. Null when refused.
SkelAtlasRegion* Skel_Atlas_AddRegion(SkelAtlas* atlas, SkelAtlasPage* page, const char* name, int32_t x, int32_t y,
                                      int32_t width, int32_t height, bool rotate);
SkelAtlasRegion* Skel_Atlas_FindRegion(const SkelAtlas* atlas, const char* name);

// Makes a region or mesh attachment drawing from the atlas region named by path; other kinds need no region. Null
// when the kind is unknown or the region is missing.
SkelAttachment* Skel_AtlasAttachmentLoader_CreateAttachment(const SkelAtlas* atlas, int32_t type, const char* name,
                                                            const char* path);
// Copies a region's rectangle into a region attachment (uvs and packed sizes); recompute the offset afterwards.
void Skel_RegionAttachment_SetRegion(SkelRegionAttachment* attachment, const SkelAtlasRegion* region);

// Reads an atlas text (docs/skeletal-atlas.md). On any fault: null, no pages left behind (each created page is
// disposed again), and the error text in error (cut to errorSize).
SkelAtlas* Skel_Atlas_Read(const char* text, size_t length, void* rendererObject, char* error, size_t errorSize);

// --- skeleton text ------------------------------------------------------------------------------------------------
// Reads a skeleton text (docs/skeletal-json.md). Region and mesh attachments draw from the atlas region their path
// names; without an atlas they are made with no region. On any fault: null, nothing left behind, and the error text
// in error (cut to errorSize).
SkelSkeletonData* Skel_SkeletonJson_Read(const SkelAtlas* atlas, const char* text, size_t length, char* error,
                                         size_t errorSize);
