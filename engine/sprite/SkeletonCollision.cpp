// Collision of skeletal sprites by their bounding polygons, the box they give the instance, and the bone, slot and
// name queries that scripts read and write through data structures. Every test first poses the state at the frame
// and transform it is given; the polygons are then in rotated world space, so shapes are tested as given.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "engine/data/DsCore.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Instance.h"
#include "engine/value/RValue.h"

namespace {

// Half a turn in radians; the angles below arrive in degrees and are multiplied by this over 180
// before any sine or cosine.
constexpr float kSkeletonCollisionPi = 3.1415927f;

// Whole-number walk limits, clamped so a huge box cannot overflow the conversion.
int32_t SkeletonWalkBound(float value) {
  // Both comparisons are negated so that NaN, which fails every comparison, leaves here with the
  // lower limit instead of reaching the cast, where it would be undefined. Values in range are cut
  // toward zero, so 7.9 gives 7 and -2.7 gives -2.
  if (!(value > -1.0e9f)) return -1000000000;
  if (!(value < 1.0e9f)) return 1000000000;
  return static_cast<int32_t>(value);
}

// Reduces the polygon that was hit, or null, to a yes or no. Callers must have checked that the
// bounds exist.
bool SkeletonSegmentHits(const SkelSkeletonBounds* bounds, float x1, float y1, float x2, float y2) {
  return Skel_SkeletonBounds_IntersectsSegment(bounds, x1, y1, x2, y2) != nullptr;
}

void SkeletonMapAddReal(CDS_Dictionary* map, const char* key, double value) { map->AddKeyValue(key, value, nullptr); }

// Writes the result only when the key is present. The setters below rely on this: they pass the
// address of a live bone field, and a missing key leaves that field as it was.
bool SkeletonMapFind(CDS_Dictionary* map, const char* key, float* out) {
  RValue name;
  RValue_InitString(&name, key);
  const DsMapEntry* entry = map->Find(&name);
  RValue_Free(&name);
  if (!entry) return false;
  *out = static_cast<float>(RValue_AsReal(&entry->value));
  return true;
}

// Null text is stored as an empty string, so the list still gains one item per name and positions
// keep matching the source array.
void SkeletonListAddText(CDS_List* list, const char* text) {
  RValue value;
  RValue_InitString(&value, text ? text : "");
  list->Add(&value);
  RValue_Free(&value);
}

// The bone's world position turned by -angle about the skeleton's position.
void SkeletonTurnedWorld(const SkelSkeleton* skeleton, const SkelBone* bone, float angle, double* wx, double* wy) {
  // The minus sign makes this the inverse of the turn in SetBoneState. With angle 90 and a bone 10
  // to the right of the skeleton, dx = 10 and dy = 0 give an offset of about (0, -10).
  const double t = -static_cast<double>(angle) * static_cast<double>(kSkeletonCollisionPi) / 180.0;
  const double dx = bone->worldX - skeleton->x, dy = bone->worldY - skeleton->y;
  *wx = dx * std::cos(t) - dy * std::sin(t) + skeleton->x;
  *wy = dx * std::sin(t) + dy * std::cos(t) + skeleton->y;
}

}  // namespace

// The pose has to come first because the polygons follow it. The state is left in pose p
// afterwards, and a state without bounds hits nothing.
bool CSkeletonAnimState::CollidePoint(const Pose& p, float px, float py) {
  UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
  return bounds && Skel_SkeletonBounds_ContainsPoint(bounds, px, py) != nullptr;
}

bool CSkeletonAnimState::CollideLine(const Pose& p, float x1, float y1, float x2, float y2) {
  UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
  return bounds && SkeletonSegmentHits(bounds, x1, y1, x2, y2);
}

bool CSkeletonAnimState::CollideRectangle(const Pose& p, float x1, float y1, float x2, float y2) {
  UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
  if (!bounds) return false;
  // The diagonal goes first, then the four sides. The diagonal can meet a polygon that lies inside
  // the rectangle and touches none of its sides. The first hit ends the chain.
  return SkeletonSegmentHits(bounds, x1, y1, x2, y2) || SkeletonSegmentHits(bounds, x1, y1, x2, y1) ||
         SkeletonSegmentHits(bounds, x2, y1, x2, y2) || SkeletonSegmentHits(bounds, x2, y2, x1, y2) ||
         SkeletonSegmentHits(bounds, x1, y2, x1, y1);
}

bool CSkeletonAnimState::CollideEllipse(const Pose& p, float x1, float y1, float x2, float y2) {
  UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
  if (!bounds || !skeleton) return false;
  const float minX = bounds->minX, minY = bounds->minY, maxX = bounds->maxX, maxY = bounds->maxY;
  // Centre and radii of the ellipse from its box: x1 = 10 and x2 = 30 give cx = 20 and rx = 10.
  const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f, rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f;
  const float width = maxX - minX, height = maxY - minY;
  const float dx = skeleton->x - minX, dy = skeleton->y - minY;
  const bool plain = p.xscale == 1.0f && p.yscale == 1.0f && std::fabs(p.angle) < 0.0001f;
  const float t = -p.angle * kSkeletonCollisionPi / 180.0f;
  const float sine = std::sin(t), cosine = std::cos(t);
  // Only whole pixels in the overlap of the bounds and the ellipse's box are walked. Bounds of 5
  // to 40 against an ellipse of 10 to 30 walk 10 to 30; bounds of 50 to 60 would start at 50 and
  // end at 30, so the loop never runs.
  const int32_t iEnd = SkeletonWalkBound(std::fmin(maxX, x2)), jEnd = SkeletonWalkBound(std::fmin(maxY, y2));
  for (int32_t i = SkeletonWalkBound(std::fmax(minX, x1)); i <= iEnd; ++i) {
    for (int32_t j = SkeletonWalkBound(std::fmax(minY, y1)); j <= jEnd; ++j) {
      const float ex = (static_cast<float>(i) - cx) / rx, ey = (static_cast<float>(j) - cy) / ry;
      // Scaled by the radii, the ellipse becomes a unit circle. With centre (20, 20) and radii of
      // 10, pixel (26, 25) gives 0.36 + 0.25 = 0.61 and stays, while (28, 28) gives 1.28 and is
      // skipped.
      if (ex * ex + ey * ey > 1.0f) continue;
      float s, u;
      if (plain) {
        // Without scale or rotation the column is a plain subtraction. With p.x = 100 and dx = 20,
        // the left edge is 79.5 cut to 79, so i = 85 gives column 6.
        s = static_cast<float>(i - SkeletonWalkBound(p.x - dx - 0.5f));
        u = static_cast<float>(j - SkeletonWalkBound(p.y - dy - 0.5f));
      } else {
        const float fi = static_cast<float>(i) - p.x, fj = static_cast<float>(j) - p.y;
        s = std::floor((fj * sine + fi * cosine) / p.xscale + dx);
        u = std::floor((fj * cosine - fi * sine) / p.yscale + dy);
      }
      // The upper limits are written as negated comparisons so that NaN is rejected too, for
      // instance from a zero offset divided by a zero scale.
      if (s < 0.0f || !(s < width) || u < 0.0f || !(u < height)) continue;
      // The polygon test decides, and it takes the world pixel itself, not the column and row
      // worked out above, which only filter.
      if (Skel_SkeletonBounds_ContainsPoint(bounds, static_cast<float>(i), static_cast<float>(j))) return true;
    }
  }
  return false;
}

// Both states are posed before either set of bounds is read, then each edge of the other's
// polygons is tested against this state's polygons. Both keep their new poses after the call.
bool CSkeletonAnimState::CollideSkeleton(const Pose& p, CSkeletonAnimState* other, const Pose& o) {
  if (!other) return false;
  UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
  other->UpdatePose(o.frame, o.x, o.y, o.xscale, o.yscale, o.angle, nullptr, nullptr);
  if (!bounds || !other->bounds) return false;
  for (int32_t k = 0; k < other->bounds->count; ++k) {
    const SkelPolygon& polygon = other->bounds->polygons[k];
    // The polygon's count is in floats, two per vertex, so a square with count 8 has n = 4.
    const int32_t n = polygon.count / 2;
    for (int32_t i = 0; i < n; ++i) {
      // Wraps the last vertex to the first to close the outline: for n = 4 the edges are 0-1, 1-2,
      // 2-3 and 3-0. An empty polygon never enters the loop, so the remainder never divides by
      // zero.
      const int32_t next = (i + 1) % n;
      if (SkeletonSegmentHits(bounds, polygon.vertices[2 * i], polygon.vertices[2 * i + 1], polygon.vertices[2 * next],
                              polygon.vertices[2 * next + 1]))
        return true;
    }
  }
  return false;
}

bool CSkeletonAnimState::CollideMask(const Pose& p, const CSprite* sprite, float left, float top, float right,
                                     float bottom, float frame, float ox, float oy, float oxscale, float oyscale,
                                     float oangle) {
  // A sprite without frames must leave here, because the frame count is the divisor when the frame
  // is wrapped below.
  if (!sprite || sprite->frameCount <= 0) return false;
  UpdatePose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
  if (!bounds) return false;
  const int32_t count = sprite->frameCount;
  // Wraps any frame into 0 to count - 1. The remainder of a negative number is negative, hence the
  // added count: with 4 frames, -1.5 floors to -2, the remainder is -2, and adding 4 gives frame
  // 2. Frame 5.2 gives 1.
  const int32_t frameIndex = ((SkeletonWalkBound(std::floor(frame)) % count) + count) % count;
  int32_t maskSize = 0;
  const uint8_t* mask = sprite->GetMaskData(frameIndex, &maskSize);
  const float c = -oangle * 0.017453292f;
  const float sine = std::sin(c), cosine = std::cos(c);
  // Limits the walk to pixels that lie in both the polygons' box and the given rectangle; with no
  // overlap the loops do not run and the result is false.
  const int32_t iEnd = SkeletonWalkBound(std::fmin(bounds->maxX, right));
  const int32_t jEnd = SkeletonWalkBound(std::fmin(bounds->maxY, bottom));
  for (int32_t i = SkeletonWalkBound(std::fmax(bounds->minX, left)); i <= iEnd; ++i) {
    for (int32_t j = SkeletonWalkBound(std::fmax(bounds->minY, top)); j <= jEnd; ++j) {
      const float fi = static_cast<float>(i) - ox, fj = static_cast<float>(j) - oy;
      // Takes the world pixel back into the sprite's image by undoing position, rotation and
      // scale, then adding the origin. At angle 90 and scale 1, with the origin at (16, 16), a
      // pixel 10 above the position has fj = -10 and sine = -1, so it lands on mask pixel (26,
      // 16).
      const int32_t mx = SkeletonWalkBound((fj * sine + fi * cosine) / oxscale + static_cast<float>(sprite->xOrigin));
      const int32_t my = SkeletonWalkBound((fj * cosine - fi * sine) / oyscale + static_cast<float>(sprite->yOrigin));
      // A hit needs one pixel that is both set in the mask and inside a polygon; the mask is asked
      // first, and the polygons only for pixels it accepts.
      if (!sprite->PointInMask(mx, my, mask, maskSize)) continue;
      if (Skel_SkeletonBounds_ContainsPoint(bounds, static_cast<float>(i), static_cast<float>(j))) return true;
    }
  }
  return false;
}

// Poses the state and writes left, top, right and bottom. The array is left untouched when the
// result is false, so callers must check it before reading.
bool CSkeletonAnimState::GetBoundsRect(float frame, float x, float y, float xscale, float yscale, float angle,
                                       float out[4]) {
  const CSprite* sprite = CurrentSkeletonInstance ? Sprite_Get(CurrentSkeletonInstance->m_spriteIndex) : nullptr;
  UseScope use(this);
  UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
  // The scope is asked before any member is read, so a state dropped during the pose update is not
  // touched again. With no polygons there is no box to report.
  if (use.Dropped() || !bounds || bounds->count <= 0) return false;
  out[0] = bounds->minX;
  out[1] = bounds->minY;
  out[2] = bounds->maxX;
  out[3] = bounds->maxY;
  return true;
}

// Unlike GetBoundsRect this takes no pose: it refreshes the bounds for the pose the state already
// has.
bool CSkeletonAnimState::GetMinMax(float out[4]) {
  UpdateBounds();
  if (!bounds || bounds->count <= 0) return false;
  out[0] = bounds->minX;
  out[1] = bounds->minY;
  out[2] = bounds->maxX;
  out[3] = bounds->maxY;
  return true;
}

// Refreshes the bounds before counting. The result is the exclusive upper limit for the index
// GetBounds accepts.
int32_t CSkeletonAnimState::GetNumBounds() {
  UpdateBounds();
  return bounds ? bounds->count : 0;
}

// Refreshes the bounds by itself, so it can be called without GetNumBounds. On a bad index it
// returns false and leaves all three outputs alone.
bool CSkeletonAnimState::GetBounds(int32_t index, std::string* name, int32_t* vertexCount,
                                   std::vector<float>* vertices) {
  UpdateBounds();
  if (index < 0 || !bounds || index >= bounds->count) return false;
  const SkelPolygon& polygon = bounds->polygons[index];
  // Polygons and bounding boxes are parallel arrays, so the same index gives the outline and the
  // attachment that carries its name.
  const SkelAttachment* box = &bounds->boundingBoxes[index]->vertex.base;
  *name = box->name ? box->name : "";
  *vertexCount = polygon.count / 2;
  // Copies the x, y pairs, twice as many floats as the vertex count, so the caller's vector does
  // not depend on later updates of the bounds.
  vertices->assign(polygon.vertices, polygon.vertices + polygon.count);
  return true;
}

bool CSkeletonAnimState::GetBoneData(const char* boneName, int32_t mapIndex) {
  SkelBoneData* bone = Skel_SkeletonData_FindBone(data, boneName);
  // Taken before the map is looked up and held until return, so the lookup and all the changes
  // happen under one lock.
  DsLockGuard lock;
  CDS_Dictionary* map = DsMap_Get(mapIndex);
  if (!bone || !map) return false;
  // Cleared only after both lookups succeed, so an unknown bone name leaves the script's map as it
  // was.
  map->Clear();
  SkeletonMapAddReal(map, "length", bone->length);
  SkeletonMapAddReal(map, "x", bone->x);
  SkeletonMapAddReal(map, "y", bone->y);
  SkeletonMapAddReal(map, "angle", bone->rotation);
  SkeletonMapAddReal(map, "xscale", bone->scaleX);
  SkeletonMapAddReal(map, "yscale", bone->scaleY);
  // The parent is stored as text; a root bone gets an empty string here, whereas GetBoneState
  // leaves the key out.
  map->AddKeyValue("parent", 0.0, bone->parent ? bone->parent->name : "");
  return true;
}

// Writes to the bone's setup data, not to the posed bone that SetBoneState changes. Keys absent
// from the map leave their fields alone, and a parent key is ignored.
bool CSkeletonAnimState::SetBoneData(const char* boneName, int32_t mapIndex) {
  SkelBoneData* bone = Skel_SkeletonData_FindBone(data, boneName);
  DsLockGuard lock;
  CDS_Dictionary* map = DsMap_Get(mapIndex);
  if (!bone || !map) return false;
  SkeletonMapFind(map, "length", &bone->length);
  SkeletonMapFind(map, "x", &bone->x);
  SkeletonMapFind(map, "y", &bone->y);
  SkeletonMapFind(map, "angle", &bone->rotation);
  SkeletonMapFind(map, "xscale", &bone->scaleX);
  SkeletonMapFind(map, "yscale", &bone->scaleY);
  return true;
}

bool CSkeletonAnimState::GetBoneState(CInstance* instance, const char* boneName, int32_t mapIndex) {
  SkelBone* bone = skeleton ? Skel_Skeleton_FindBone(skeleton, boneName) : nullptr;
  DsLockGuard lock;
  CDS_Dictionary* map = DsMap_Get(mapIndex);
  if (!bone || !map || !instance) return false;
  map->Clear();
  const float angle = instance->m_imageAngle;
  SkeletonMapAddReal(map, "x", bone->x);
  SkeletonMapAddReal(map, "y", bone->y);
  SkeletonMapAddReal(map, "angle", bone->rotation);
  SkeletonMapAddReal(map, "xscale", bone->scaleX);
  SkeletonMapAddReal(map, "yscale", bone->scaleY);
  double wx = 0.0, wy = 0.0;
  // World values are reported with the instance's rotation taken out, position here and angles
  // below, so a world rotation of 120 on an instance turned by 30 is reported as 90. They come
  // from the last computed transform; nothing here recomputes it.
  SkeletonTurnedWorld(skeleton, bone, angle, &wx, &wy);
  SkeletonMapAddReal(map, "worldX", wx);
  SkeletonMapAddReal(map, "worldY", wy);
  SkeletonMapAddReal(map, "worldAngleX", Skel_Bone_GetWorldRotationX(bone) - angle);
  SkeletonMapAddReal(map, "worldAngleY", Skel_Bone_GetWorldRotationY(bone) - angle);
  SkeletonMapAddReal(map, "worldScaleX", Skel_Bone_GetWorldScaleX(bone));
  SkeletonMapAddReal(map, "worldScaleY", Skel_Bone_GetWorldScaleY(bone));
  SkeletonMapAddReal(map, "appliedAngle", bone->arotation);
  if (bone->parent) map->AddKeyValue("parent", 0.0, bone->parent->data->name);
  return true;
}

bool CSkeletonAnimState::SetBoneState(CInstance* instance, const char* boneName, int32_t mapIndex) {
  SkelBone* bone = skeleton ? Skel_Skeleton_FindBone(skeleton, boneName) : nullptr;
  DsLockGuard lock;
  CDS_Dictionary* map = DsMap_Get(mapIndex);
  if (!bone || !map || !instance) return false;
  // Rotation and scale are taken from the local keys only; of the world keys, just worldX and
  // worldY are read.
  SkeletonMapFind(map, "angle", &bone->rotation);
  SkeletonMapFind(map, "xscale", &bone->scaleX);
  SkeletonMapFind(map, "yscale", &bone->scaleY);
  const float angle = instance->m_imageAngle;
  double wx = 0.0, wy = 0.0;
  // Starts from the bone's present world position in the form GetBoneState reports, so a map that
  // gives only one of the two coordinates keeps the other.
  SkeletonTurnedWorld(skeleton, bone, angle, &wx, &wy);
  float given = 0.0f;
  if (SkeletonMapFind(map, "worldX", &given)) wx = given;
  if (SkeletonMapFind(map, "worldY", &given)) wy = given;
  // Back by +angle about the skeleton's position.
  const double t = static_cast<double>(angle) * static_cast<double>(kSkeletonCollisionPi) / 180.0;
  const double dx = wx - skeleton->x, dy = wy - skeleton->y;
  const float ax = static_cast<float>(dx * std::cos(t) - dy * std::sin(t) + skeleton->x);
  const float ay = static_cast<float>(dx * std::sin(t) + dy * std::cos(t) + skeleton->y);
  // Decides which position keys win. A map filled by GetBoneState holds both kinds, so a world
  // position that comes back unchanged means the local x and y apply. If a script moves worldX
  // from 50 to 60, the difference of 10 is over the tolerance and the world position wins. The
  // tolerance absorbs rounding from turning there and back.
  if (std::fabs(ax - bone->worldX) < 0.01f && std::fabs(ay - bone->worldY) < 0.01f) {
    SkeletonMapFind(map, "x", &bone->x);
    SkeletonMapFind(map, "y", &bone->y);
  } else {
    // The bone's x and y are relative to its parent, so the world point is converted in the
    // parent's space.
    Skel_Bone_WorldToLocal(bone->parent ? bone->parent : bone, ax, ay, &bone->x, &bone->y);
  }
  return true;
}

// Returns opaque white for an unknown slot. The top byte is always 255; the slot's own alpha is
// read through GetSlotAlpha.
uint32_t CSkeletonAnimState::GetSlotColour(const char* slotName) const {
  const SkelSlot* slot = skeleton ? Skel_Skeleton_FindSlot(skeleton, slotName) : nullptr;
  if (!slot) return 0xFFFFFFFFu;
  // The clamp works on a copy, so the slot keeps its colour while each channel stays within 0 to
  // 255. Red 1, green 0.5 and blue 0 give 0xFF007FFF, with red in the lowest byte.
  SkelColor c = slot->color;
  Skel_Color_Clamp(&c);
  return 0xFF000000u | static_cast<uint32_t>(c.b * 255.0f) << 16 | static_cast<uint32_t>(c.g * 255.0f) << 8 |
         static_cast<uint32_t>(c.r * 255.0f);
}

float CSkeletonAnimState::GetSlotAlpha(const char* slotName) const {
  const SkelSlot* slot = skeleton ? Skel_Skeleton_FindSlot(skeleton, slotName) : nullptr;
  return slot ? slot->color.a : 1.0f;
}

void CSkeletonAnimState::SetSlotColour(const char* slotName, uint32_t colour) {
  SkelSlot* slot = skeleton ? Skel_Skeleton_FindSlot(skeleton, slotName) : nullptr;
  if (!slot) return;
  // Uses the byte order of GetSlotColour, red lowest. The top byte of the argument is ignored and
  // the slot's present alpha is passed back, so colour and alpha can be set in either order.
  Skel_Color_SetFromFloats(&slot->color, static_cast<float>(colour & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 16) & 0xFF) / 255.0f, slot->color.a);
}

// The value is stored as given, without a clamp; an unknown slot name is ignored.
void CSkeletonAnimState::SetSlotAlpha(const char* slotName, float alpha) {
  SkelSlot* slot = skeleton ? Skel_Skeleton_FindSlot(skeleton, slotName) : nullptr;
  if (slot) slot->color.a = alpha;
}

// Appends one new map per slot, in the skeleton's slot order, without clearing the list first. It
// reports the attachment shown now, while the resource's GetSlotData reports the one from the
// setup data.
void CSkeletonAnimState::GetSlotDataInstance(int32_t listIndex) const {
  CDS_List* list = DsList_Get(listIndex);
  if (!list || !skeleton) return;
  for (int32_t i = 0; i < skeleton->slotsCount; ++i) {
    const SkelSlot* slot = skeleton->slots[i];
    const char* shown = slot->attachment && slot->attachment->name ? slot->attachment->name : "(none)";
    const int32_t map = DsMap_CreateWithValues(3, "name", 0.0, slot->data->name, "bone", 0.0,
                                               slot->data->boneData->name, "attachment", 0.0, shown);
    RValue value;
    // The list item is the map's index as a number, which a script uses to reach the map.
    RValue_InitReal(&value, map);
    list->Add(&value);
  }
}

// ---- resource queries --------------------------------------------------------------------------------------------

void CSkeletonResource::GetSlotData(int32_t listIndex) const {
  CDS_List* list = DsList_Get(listIndex);
  if (!list || !data) return;
  for (int32_t i = 0; i < data->slotsCount; ++i) {
    const SkelSlotData* slot = data->slots[i];
    const int32_t map =
        DsMap_CreateWithValues(3, "name", 0.0, slot->name, "bone", 0.0, slot->boneData->name, "attachment", 0.0,
                               slot->attachmentName ? slot->attachmentName : "(none)");
    RValue value;
    RValue_InitReal(&value, map);
    list->Add(&value);
  }
}

// Names are appended in the order of the data's arrays; what the list already held stays in front
// of them.
void CSkeletonResource::ListNames(int32_t listIndex, SkeletonNameKind kind) const {
  CDS_List* list = DsList_Get(listIndex);
  if (!list || !data) return;
  switch (kind) {
    case SkeletonNameKind::Animations:
      for (int32_t i = 0; i < data->animationsCount; ++i) SkeletonListAddText(list, data->animations[i]->name);
      break;
    case SkeletonNameKind::Bones:
      for (int32_t i = 0; i < data->bonesCount; ++i) SkeletonListAddText(list, data->bones[i]->name);
      break;
    case SkeletonNameKind::Skins:
      for (int32_t i = 0; i < data->skinsCount; ++i) SkeletonListAddText(list, data->skins[i]->name);
      break;
    case SkeletonNameKind::Slots:
      for (int32_t i = 0; i < data->slotsCount; ++i) SkeletonListAddText(list, data->slots[i]->name);
      break;
  }
}

std::vector<std::string> CSkeletonResource::GetSlotAttachmentNames(const char* slot) const {
  const int32_t index = Skel_SkeletonData_FindSlotIndex(data, slot);
  if (index < 0) return {};
  // Several skins can name the same attachment for one slot. The set keeps each name once and
  // sorts it: skins holding "sword" and "axe", and "sword" again, give "axe", "sword".
  std::set<std::string> names;
  for (int32_t s = 0; s < data->skinsCount; ++s) {
    int32_t count = 0;
    const SkelSkinEntry* entries = Skel_Skin_GetEntries(data->skins[s], &count);
    for (int32_t e = 0; e < count; ++e)
      if (entries[e].slotIndex == index) names.insert(entries[e].name);
  }
  return {names.begin(), names.end()};
}

int32_t CSkeletonResource::GetAtlasTextureId(int32_t pageIndex) const {
  if (!atlas || !atlas->pages) return -1;
  const SkelAtlasPage* page = atlas->pages;
  for (int32_t i = 0; i < pageIndex && page; ++i) page = page->next;
  // An index past the last page falls back to the first one, so index 5 in an atlas of three pages
  // gives page 0. A negative index skips the walk and gives the first page as well.
  if (!page) page = atlas->pages;
  const auto* record = static_cast<const SkeletonTextureRecord*>(page->rendererObject);
  if (!record) return -1;
  // A record with a texture entry answers with the entry's texture; its own id is used only when
  // there is none. Without a record the answer is -1.
  return record->entry ? record->entry->texture : record->id;
}

int32_t CSkeletonResource::GetAtlasPageCount() const {
  int32_t n = 0;
  for (const SkelAtlasPage* page = atlas ? atlas->pages : nullptr; page; page = page->next) ++n;
  return n;
}

// ---- the sprite's own box ---------------------------------------------------------------------------------------

namespace {

// Min and max over the world vertices of the region and mesh attachments shown; false when none is shown.
bool SkeletonShownExtent(const SkelSkeleton* skeleton, float box[4]) {
  bool any = false;
  std::vector<float> world;
  for (int32_t s = 0; s < skeleton->slotsCount; ++s) {
    const SkelSlot* slot = skeleton->slots[s];
    const SkelAttachment* attachment = slot->attachment;
    if (!attachment) continue;
    if (attachment->type == SKEL_ATTACHMENT_REGION) {
      // A region has four corners of x and y, hence 8 floats. The buffer is sized anew for each
      // attachment, since the loop below reads all of it.
      world.resize(8);
      Skel_RegionAttachment_ComputeWorldVertices(reinterpret_cast<const SkelRegionAttachment*>(attachment), slot->bone,
                                                 world.data(), 0, 2);
    } else if (attachment->type == SKEL_ATTACHMENT_MESH) {
      const auto* vertex = reinterpret_cast<const SkelVertexAttachment*>(attachment);
      world.resize(static_cast<size_t>(vertex->worldVerticesLength));
      Skel_VertexAttachment_ComputeWorldVertices(vertex, slot, 0, vertex->worldVerticesLength, world.data(), 0, 2);
    } else {
      // Other attachment types, bounding boxes among them, add nothing to the extent.
      continue;
    }
    for (size_t i = 0; i + 1 < world.size(); i += 2) {
      // Vertices are cut to whole numbers toward zero before they are compared, so 10.7 counts as
      // 10 and -3.4 as -3.
      const float x = static_cast<float>(SkeletonWalkBound(world[i]));
      const float y = static_cast<float>(SkeletonWalkBound(world[i + 1]));
      // The first vertex seeds all four sides, so the box needs no starting value and is not
      // written when nothing is shown.
      if (!any) {
        box[0] = box[2] = x;
        box[1] = box[3] = y;
        any = true;
      }
      box[0] = std::fmin(box[0], x);
      box[1] = std::fmin(box[1], y);
      box[2] = std::fmax(box[2], x);
      box[3] = std::fmax(box[3], y);
    }
  }
  return any;
}

}  // namespace

// Works on a temporary state of its own, so no instance's pose is disturbed. The box is valid only
// when the result is true.
bool Skeleton_GetSpriteBounds(const CSprite* sprite, float box[4]) {
  const CSkeletonResource* resource = Skeleton_SpriteResource(sprite);
  if (!resource || !resource->data) return false;
  CSkeletonAnimState state;
  state.InitFromData(resource->data);
  if (!state.skeleton) return false;
  // World vertices are computed from the bones' world transforms, so these must be brought up to
  // date before the extent is measured.
  Skel_Skeleton_UpdateWorldTransform(state.skeleton);
  if (SkeletonShownExtent(state.skeleton, box)) return true;
  // Nothing shown in the current pose: the first animation that shows something at its start.
  for (int32_t a = 0; a < resource->data->animationsCount; ++a) {
    // Back to the setup pose before each animation, so that what the previous one changed does not
    // carry over into this measurement.
    Skel_Skeleton_SetToSetupPose(state.skeleton);
    Skel_Animation_Apply(resource->data->animations[a], state.skeleton, -1.0f, 0.0f, false, 1.0f, nullptr, nullptr);
    Skel_Skeleton_UpdateWorldTransform(state.skeleton);
    if (SkeletonShownExtent(state.skeleton, box)) return true;
  }
  return false;
}
