// Skeleton text reader (docs/skeletal-json.md): builds skeleton data from a JSON text over json-c. Everything it
// adds goes through the data's own checked entry points, and everything it reads from the text is checked first:
// counts against their limits, names against the tables read so far, numbers for finiteness, key times for order.
// Any fault disposes of the partial data, so a caller sees either whole data or null with one error text.
#include <json-c/json.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

namespace {

// Table limits: far above any real skeleton, low enough that name lookups and checks stay cheap.
constexpr int32_t kSkelJsonMaxItems = 1000;         // bones, slots, skins, events, animations
// Compared with skin->entriesCount before an attachment is added, so the count covers the whole
// skin and not one slot: 10000 entries pass and the next one is refused.
constexpr int32_t kSkelJsonMaxSkinEntries = 10000;  // attachments in one skin
// An index up to 65534 must fit the uint16_t triangle list, which this limit guarantees: 65535
// vertices have the indices 0 to 65534.
constexpr int32_t kSkelJsonMaxVertices = 65535;     // per attachment (triangles index 16-bit)
// Checked before the timeline is allocated, so a huge list is refused without asking for memory.
constexpr int32_t kSkelJsonMaxKeys = 100000;        // per timeline
// The deepest path the reader follows has 8 nested containers: root, animations, one animation,
// bones, one bone, a timeline's key list, a key and its curve list. A new format level must still
// fit this limit.
constexpr int kSkelJsonMaxDepth = 32;

// The reader's state: the data being built, name indexes of its tables, and the first error met.
struct SkelJsonReader {
  // May be null. Regions and meshes are then created without looking up an atlas region.
  const SkelAtlas* atlas = nullptr;
  // The reader has no destructor that frees this. Skel_SkeletonJson_Read either returns it to the
  // caller or disposes of it.
  SkelSkeletonData* data = nullptr;
  // The keys are views of the names stored in the bone and slot data, not copies. Those names must
  // not be freed or changed while lookups are still made. The values are indexes into data->bones
  // and data->slots.
  std::unordered_map<std::string_view, int32_t> bones, slots;
  // The objects belong to the parsed JSON tree and no reference is taken, so the tree must live
  // until the last animation is read.
  std::unordered_map<std::string, json_object*> events;  // event name -> defaults object (may be null)
  std::string error;

  // Keeps the first error and drops later ones, so the most precise message survives when an outer
  // caller also reports. It returns false so that a check can end in "return r.Fail(...)". With
  // where "slot 'head'" and what "name used twice" the text is "skeleton: slot 'head': name used
  // twice".
  bool Fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where.empty() ? "skeleton: " + what : "skeleton: " + where + ": " + what;
    return false;
  }
};

// Accepts null and gives '' for it, so a missing field can be put straight into an error message.
std::string SkelJsonQuoted(const char* name) { return std::string("'") + (name ? name : "") + "'"; }

// Refuses null and also texts such as "12", which json_object_get_double would otherwise convert
// without complaint.
bool SkelJsonIsNumber(json_object* value) {
  const json_type type = json_object_get_type(value);
  return type == json_type_int || type == json_type_double;
}

// An optional number field: absent keeps *out; present must be a finite number.
bool SkelJsonNumber(SkelJsonReader& r, const std::string& where, json_object* object, const char* key, float* out) {
  // json-c hands back a JSON null as a null pointer even though the key is found, so both tests
  // are needed to treat null like an absent field.
  json_object* value = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return true;
  if (!SkelJsonIsNumber(value)) return r.Fail(where, std::string("'") + key + "' is not a number");
  const double d = json_object_get_double(value);
  // The largest float is about 3.4e38, so the 3.0e38 bound keeps the narrowing cast below from
  // overflowing. A value such as 1e39 is finite as a double but is refused here.
  if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return r.Fail(where, std::string("'") + key + "' is not a number");
  *out = static_cast<float>(d);
  return true;
}

// A whole number in [low, high] held by a JSON value.
bool SkelJsonWhole(json_object* value, int64_t low, int64_t high, int64_t* out) {
  // Sets no error text, so the caller must report the failure in its own words. The value is
  // judged by size and not by spelling: 3 and 3.0 both pass, 3.5 does not. A null value fails too.
  if (!SkelJsonIsNumber(value)) return false;
  const double d = json_object_get_double(value);
  // The range is tested before the cast, because converting an out-of-range double to an integer
  // is undefined. The callers' limits lie within 32 bits, which a double holds exactly.
  if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(low) || d > static_cast<double>(high))
    return false;
  *out = static_cast<int64_t>(d);
  return true;
}

// An optional text field: absent or null gives null; present must be a text.
bool SkelJsonText(SkelJsonReader& r, const std::string& where, json_object* object, const char* key, const char** out) {
  // The text handed out belongs to the JSON tree, so anything that must outlive the tree has to be
  // copied. An empty text is not turned into null; callers that need a real name test its first
  // character as well.
  json_object* value = nullptr;
  *out = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return true;
  if (!json_object_is_type(value, json_type_string)) return r.Fail(where, std::string("'") + key + "' is not a text");
  *out = json_object_get_string(value);
  return true;
}

// Absent or null keeps the value already in *out, so the creator's default stands. The numbers 0
// and 1 are refused, since the JSON type must be boolean.
bool SkelJsonBool(SkelJsonReader& r, const std::string& where, json_object* object, const char* key, bool* out) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return true;
  if (!json_object_is_type(value, json_type_boolean))
    return r.Fail(where, std::string("'") + key + "' is not true or false");
  *out = json_object_get_boolean(value) != 0;
  return true;
}

// A field that must be a list (or absent: *out null).
bool SkelJsonList(SkelJsonReader& r, const std::string& where, json_object* object, const char* key,
                  json_object** out) {
  // The list is borrowed from its parent object without a new reference, so the caller must not
  // release it. An empty list is returned as a list, not as null.
  json_object* value = nullptr;
  *out = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return true;
  if (!json_object_is_type(value, json_type_array)) return r.Fail(where, std::string("'") + key + "' is not a list");
  *out = value;
  return true;
}

// Works like SkelJsonList for an object: absent or null succeeds with *out null, and the object
// found is borrowed from the tree.
bool SkelJsonObject(SkelJsonReader& r, const std::string& where, json_object* object, const char* key,
                    json_object** out) {
  json_object* value = nullptr;
  *out = nullptr;
  if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return true;
  if (!json_object_is_type(value, json_type_object))
    return r.Fail(where, std::string("'") + key + "' is not an object");
  *out = value;
  return true;
}

// Gives 0 to 15, or -1 for any other character. The caller must test the sign before combining two
// digits.
int SkelJsonHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A colour field of hex digits: "RRGGBBAA" (digits 8) or "RRGGBB" (digits 6, alpha kept).
bool SkelJsonColor(SkelJsonReader& r, const std::string& where, json_object* object, const char* key, int digits,
                   SkelColor* out, bool* present) {
  json_object* value = nullptr;
  // Cleared before any return, so an absent or faulty colour is not reported as present.
  if (present) *present = false;
  if (!json_object_object_get_ex(object, key, &value) || value == nullptr) return true;
  const char* text = json_object_is_type(value, json_type_string) ? json_object_get_string(value) : nullptr;
  // The length is compared before any character is read, which keeps the index 2 * i + 1 inside
  // the text.
  bool ok = text && static_cast<int>(json_object_get_string_len(value)) == digits;
  // Starting from the current colour is what keeps alpha for six digits, as the loop then fills
  // three channels. Example: "80FF00" gives 8 * 16 + 0 = 128, so red is 128 / 255 or about 0.502,
  // green is 1 and blue is 0. *out is written after all digits have passed.
  float channels[4] = {out->r, out->g, out->b, out->a};
  for (int i = 0; ok && i < digits / 2; ++i) {
    const int high = SkelJsonHexDigit(text[2 * i]), low = SkelJsonHexDigit(text[2 * i + 1]);
    ok = high >= 0 && low >= 0;
    if (ok) channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  if (!ok)
    return r.Fail(where, std::string("'") + key + "' is not a colour of " + std::to_string(digits) + " hex digits");
  *out = {channels[0], channels[1], channels[2], channels[3]};
  if (present) *present = true;
  return true;
}

// Numbers of a list into floats; false (with the error) for a non-number.
bool SkelJsonFloats(SkelJsonReader& r, const std::string& where, json_object* list, const char* key,
                    std::vector<float>* out) {
  // The caller must already know that this is a list. On failure *out is partly filled and must
  // not be used.
  const size_t n = json_object_array_length(list);
  out->resize(n);
  for (size_t i = 0; i < n; ++i) {
    json_object* item = json_object_array_get_idx(list, i);
    // Anything that is not a number becomes NAN, so the one finiteness test below refuses wrong
    // types and bad values alike.
    const double d = SkelJsonIsNumber(item) ? json_object_get_double(item) : NAN;
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
      return r.Fail(where, std::string("'") + key + "' holds something other than numbers");
    (*out)[i] = static_cast<float>(d);
  }
  return true;
}

// --- bones and slots ------------------------------------------------------------------------------------------------

bool SkelJsonReadBones(SkelJsonReader& r, json_object* list) {
  // The list is read in order and a bone enters r.bones as soon as it is added, so a parent can be
  // found just among earlier bones. This also rules out cycles and a bone that is its own parent.
  const size_t n = json_object_array_length(list);
  if (n > static_cast<size_t>(kSkelJsonMaxItems)) return r.Fail("", "too many bones");
  for (size_t i = 0; i < n; ++i) {
    json_object* item = json_object_array_get_idx(list, i);
    // Errors name the position until the name is known; from then on they use the name.
    std::string where = "bone " + std::to_string(i);
    if (!json_object_is_type(item, json_type_object)) return r.Fail(where, "not an object");
    const char *name = nullptr, *parentName = nullptr;
    if (!SkelJsonText(r, where, item, "name", &name)) return false;
    if (!name || !name[0]) return r.Fail(where, "no name");
    where = "bone " + SkelJsonQuoted(name);
    // Checked before the bone is added, because emplace would keep the old entry without a word
    // and later lookups would miss the new bone.
    if (r.bones.count(name)) return r.Fail(where, "name used twice");
    if (!SkelJsonText(r, where, item, "parent", &parentName)) return false;
    SkelBoneData* parent = nullptr;
    // Without a parent the bone becomes a root, and several roots are accepted. An empty parent
    // name is still looked up, and it fails because no bone can have an empty name.
    if (parentName) {
      const auto found = r.bones.find(parentName);
      if (found == r.bones.end())
        return r.Fail(where, "parent " + SkelJsonQuoted(parentName) + " not found among the bones before it");
      parent = r.data->bones[found->second];
    }
    SkelBoneData* bone = Skel_SkeletonData_AddBone(r.data, name, parent);
    if (!bone) return r.Fail(where, "out of memory");
    // The key must come from bone->name and not from the JSON text, so that the view depends on
    // the skeleton data and not on the tree.
    r.bones.emplace(bone->name, bone->index);
    // Pairs each JSON key with the float it fills. A field missing from the text keeps the value
    // that Skel_SkeletonData_AddBone gave it.
    const struct {
      const char* key;
      float* field;
    } fields[] = {{"length", &bone->length},     {"x", &bone->x},           {"y", &bone->y},
                  {"rotation", &bone->rotation}, {"scaleX", &bone->scaleX}, {"scaleY", &bone->scaleY},
                  {"shearX", &bone->shearX},     {"shearY", &bone->shearY}};
    for (const auto& f : fields)
      if (!SkelJsonNumber(r, where, item, f.key, f.field)) return false;
  }
  return true;
}

// Needs the bones to be read first, as every slot must name one. The index given to each slot here
// is what skins and animations use later.
bool SkelJsonReadSlots(SkelJsonReader& r, json_object* list) {
  const size_t n = json_object_array_length(list);
  if (n > static_cast<size_t>(kSkelJsonMaxItems)) return r.Fail("", "too many slots");
  for (size_t i = 0; i < n; ++i) {
    json_object* item = json_object_array_get_idx(list, i);
    std::string where = "slot " + std::to_string(i);
    if (!json_object_is_type(item, json_type_object)) return r.Fail(where, "not an object");
    const char *name = nullptr, *boneName = nullptr, *attachment = nullptr, *blend = nullptr;
    if (!SkelJsonText(r, where, item, "name", &name)) return false;
    if (!name || !name[0]) return r.Fail(where, "no name");
    where = "slot " + SkelJsonQuoted(name);
    if (r.slots.count(name)) return r.Fail(where, "name used twice");
    if (!SkelJsonText(r, where, item, "bone", &boneName)) return false;
    // The null test is required, because building a string_view from a null pointer is undefined.
    // A missing bone thus ends in the same error as an unknown one.
    const auto bone = boneName ? r.bones.find(boneName) : r.bones.end();
    if (bone == r.bones.end()) return r.Fail(where, "bone " + SkelJsonQuoted(boneName) + " not found");
    SkelSlotData* slot = Skel_SkeletonData_AddSlot(r.data, name, r.data->bones[bone->second]);
    if (!slot) return r.Fail(where, "out of memory");
    r.slots.emplace(slot->name, slot->index);
    if (!SkelJsonColor(r, where, item, "color", 8, &slot->color, nullptr)) return false;
    // The six-digit form leaves alpha as it is, so alpha has to be set to 1 here. hasDarkColor
    // tells whether the text held a dark colour; without one the black stays as a filler.
    slot->darkColor = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!SkelJsonColor(r, where, item, "dark", 6, &slot->darkColor, &slot->hasDarkColor)) return false;
    if (!SkelJsonText(r, where, item, "attachment", &attachment)) return false;
    // Copied because the JSON text is released when reading ends. The name is not checked against
    // the skins, which are read after the slots.
    if (attachment && !(slot->attachmentName = Skel_CopyText(attachment))) return r.Fail(where, "out of memory");
    if (!SkelJsonText(r, where, item, "blend", &blend)) return false;
    if (blend) {
      static const char* const kModes[] = {"normal", "additive", "multiply", "screen"};
      // -1 marks "no match" until the search ends. The position in kModes is stored as the blend
      // mode, so the order of that table must not change: "multiply" gives 2.
      slot->blendMode = -1;
      for (int32_t m = 0; m < 4; ++m)
        if (std::strcmp(blend, kModes[m]) == 0) slot->blendMode = m;
      if (slot->blendMode < 0) return r.Fail(where, "'blend' is not normal, additive, multiply or screen");
    }
  }
  return true;
}

// --- attachments
// ------------------------------------------------------------------------------------------------------

// The vertices of a vertex attachment: 2 x vertexCount numbers, or the weighted form (per vertex a bone count n, then
// n groups of bone index, x, y, weight).
bool SkelJsonReadVertices(SkelJsonReader& r, const std::string& where, json_object* item, int32_t vertexCount,
                          SkelVertexAttachment* vertex) {
  json_object* list = nullptr;
  if (!SkelJsonList(r, where, item, "vertices", &list)) return false;
  if (!list) return r.Fail(where, "no 'vertices'");
  std::vector<float> numbers;
  if (!SkelJsonFloats(r, where, list, "vertices", &numbers)) return false;
  // The number count alone tells the two forms apart. A weighted vertex takes at least 5 numbers
  // (a count and one group of 4), so for 4 vertices the plain form has 8 numbers and the weighted
  // form 20 or more.
  if (numbers.size() == static_cast<size_t>(vertexCount) * 2) {
    if (!Skel_VertexAttachment_SetVertices(vertex, vertexCount, nullptr, 0, numbers.data(), vertexCount * 2, 0))
      return r.Fail(where, "out of memory");
    return true;
  }
  // bones receives the count n and then n indexes for a vertex; weights receives x, y and weight
  // for each of them. Example: 2, 0, 1, 5, 0.5, 3, 2, 4, 0.5 becomes bones {2, 0, 3} and weights
  // {1, 5, 0.5, 2, 4, 0.5}.
  std::vector<int32_t> bones;
  std::vector<float> weights;
  size_t at = 0;
  for (int32_t v = 0; v < vertexCount; ++v) {
    // Past the end of the list the count becomes -1, so a list that is too short fails the range
    // test below instead of being read out of bounds.
    const float count = at < numbers.size() ? numbers[at] : -1.0f;
    if (count < 1.0f || count > static_cast<float>(r.data->bonesCount) || count != std::floor(count))
      return r.Fail(where, "'vertices' do not match the vertex count");
    const size_t n = static_cast<size_t>(count);
    ++at;
    // at is at most numbers.size() here, since the count itself was just read from the list, so
    // the unsigned subtraction cannot wrap.
    if (numbers.size() - at < n * 4) return r.Fail(where, "'vertices' do not match the vertex count");
    bones.push_back(static_cast<int32_t>(n));
    for (size_t k = 0; k < n; ++k, at += 4) {
      // Tested as a float before the cast. Bone counts stay at 1000 or below, where a float holds
      // every whole number exactly.
      const float bone = numbers[at];
      if (bone < 0.0f || bone >= static_cast<float>(r.data->bonesCount) || bone != std::floor(bone))
        return r.Fail(where, "a weighted vertex names a bone that does not exist");
      bones.push_back(static_cast<int32_t>(bone));
      weights.insert(weights.end(), {numbers[at + 1], numbers[at + 2], numbers[at + 3]});
    }
  }
  // Numbers left over mean that vertexCount and the list disagree, even though every vertex read
  // so far was well formed.
  if (at != numbers.size()) return r.Fail(where, "'vertices' do not match the vertex count");
  if (!Skel_VertexAttachment_SetVertices(vertex, vertexCount, bones.data(), static_cast<int32_t>(bones.size()),
                                         weights.data(), static_cast<int32_t>(weights.size()), r.data->bonesCount))
    return r.Fail(where, "out of memory");
  return true;
}

// "vertexCount" of a bounding box, path or clipping attachment.
bool SkelJsonVertexCount(SkelJsonReader& r, const std::string& where, json_object* item, int32_t* out) {
  // The field is required. An absent field and a JSON null both end in the error, the null because
  // SkelJsonWhole refuses it.
  json_object* value = nullptr;
  int64_t count = 0;
  if (!json_object_object_get_ex(item, "vertexCount", &value) || !SkelJsonWhole(value, 1, kSkelJsonMaxVertices, &count))
    return r.Fail(where, "'vertexCount' is not a whole number from 1 to 65535");
  *out = static_cast<int32_t>(count);
  return true;
}

// Fields missing from the text keep the values set when the attachment was created.
bool SkelJsonReadRegion(SkelJsonReader& r, const std::string& where, json_object* item, SkelRegionAttachment* region) {
  const struct {
    const char* key;
    float* field;
  } fields[] = {{"x", &region->x},
                {"y", &region->y},
                {"scaleX", &region->scaleX},
                {"scaleY", &region->scaleY},
                {"rotation", &region->rotation},
                {"width", &region->width},
                {"height", &region->height}};
  for (const auto& f : fields)
    if (!SkelJsonNumber(r, where, item, f.key, f.field)) return false;
  if (!SkelJsonColor(r, where, item, "color", 8, &region->color, nullptr)) return false;
  // Has to follow the loop above, so that the offsets are worked out from the final position,
  // scale, rotation and size.
  Skel_RegionAttachment_UpdateOffset(region);
  return true;
}

// A mesh has no "vertexCount" field: the number of uv pairs fixes it, and the vertices, triangles
// and hull are then checked against it. That is why the uvs are read first.
bool SkelJsonReadMesh(SkelJsonReader& r, const std::string& where, json_object* item, SkelMeshAttachment* mesh) {
  json_object *uvList = nullptr, *triangleList = nullptr;
  if (!SkelJsonList(r, where, item, "uvs", &uvList) || !SkelJsonList(r, where, item, "triangles", &triangleList))
    return false;
  if (!uvList) return r.Fail(where, "no 'uvs'");
  std::vector<float> uvs;
  if (!SkelJsonFloats(r, where, uvList, "uvs", &uvs)) return false;
  // Two numbers make one vertex, so 8 numbers give 4 vertices. The upper bound also keeps the cast
  // to int32_t below in range.
  if (uvs.size() % 2 != 0 || uvs.empty() || uvs.size() > static_cast<size_t>(kSkelJsonMaxVertices) * 2)
    return r.Fail(where, "'uvs' is not 1 to 65535 pairs");
  const int32_t vertexCount = static_cast<int32_t>(uvs.size() / 2);
  if (!SkelJsonReadVertices(r, where, item, vertexCount, &mesh->vertex)) return false;
  std::vector<uint16_t> triangles;
  // A mesh without "triangles" is accepted and gets an empty triangle list.
  const size_t n = triangleList ? json_object_array_length(triangleList) : 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t index = 0;
    // vertexCount is at most 65535, so an accepted index is at most 65534 and the cast to uint16_t
    // loses nothing.
    if (!SkelJsonWhole(json_object_array_get_idx(triangleList, i), 0, vertexCount - 1, &index))
      return r.Fail(where, "'triangles' name a vertex that does not exist");
    triangles.push_back(static_cast<uint16_t>(index));
  }
  if (triangles.size() % 3 != 0 || triangles.size() > 3u * 65535u)
    return r.Fail(where, "'triangles' is not a whole number of triangles");
  // The call is given no vertex count; the vertices were already stored in mesh->vertex by
  // SkelJsonReadVertices.
  if (!Skel_MeshAttachment_SetGeometry(mesh, uvs.data(), triangles.data(), static_cast<int32_t>(triangles.size())))
    return r.Fail(where, "out of memory");
  json_object* hull = nullptr;
  int64_t hullLength = 0;
  // An absent hull leaves the length at 0, but a hull that is present and null is refused.
  if (json_object_object_get_ex(item, "hull", &hull) && !SkelJsonWhole(hull, 0, vertexCount, &hullLength))
    return r.Fail(where, "'hull' is not a whole number up to the vertex count");
  // The text counts hull vertices while the field counts coordinates, two for each vertex: a hull
  // of 4 is stored as 8.
  mesh->hullLength = static_cast<int32_t>(hullLength) * 2;
  if (!SkelJsonColor(r, where, item, "color", 8, &mesh->color, nullptr)) return false;
  // rendererObject is read as an atlas region. If there is one, the uvs from the text are mapped
  // into it, which must wait until SetGeometry has stored them.
  if (const auto* region = static_cast<const SkelAtlasRegion*>(mesh->rendererObject))
    Skel_MeshAttachment_UpdateUVs(mesh, region->u, region->v, region->u2, region->v2, region->rotate);
  return true;
}

// One attachment of a skin; *out holds the creator's reference.
bool SkelJsonReadAttachment(SkelJsonReader& r, const std::string& where, const char* name, json_object* item,
                            SkelAttachment** out) {
  *out = nullptr;
  if (!json_object_is_type(item, json_type_object)) return r.Fail(where, "not an object");
  const char *typeName = nullptr, *path = nullptr;
  if (!SkelJsonText(r, where, item, "type", &typeName) || !SkelJsonText(r, where, item, "path", &path)) return false;
  static const struct {
    const char* name;
    int32_t type;
  } kTypes[] = {{"region", SKEL_ATTACHMENT_REGION}, {"boundingbox", SKEL_ATTACHMENT_BOUNDING_BOX},
                {"mesh", SKEL_ATTACHMENT_MESH},     {"path", SKEL_ATTACHMENT_PATH},
                {"point", SKEL_ATTACHMENT_POINT},   {"clipping", SKEL_ATTACHMENT_CLIPPING}};
  // No type means a region. A given type starts at -1, so a name missing from kTypes is caught
  // below.
  int32_t type = typeName ? -1 : SKEL_ATTACHMENT_REGION;
  for (const auto& t : kTypes)
    if (typeName && std::strcmp(typeName, t.name) == 0) type = t.type;
  if (type < 0) return r.Fail(where, "unknown attachment type " + SkelJsonQuoted(typeName));
  SkelAttachment* made = nullptr;
  if (r.atlas) {
    made = Skel_AtlasAttachmentLoader_CreateAttachment(r.atlas, type, name, path);
    // For regions and meshes a null result is reported as a region missing from the atlas, under
    // the path if there is one and otherwise under the attachment's name. For the other types a
    // null result falls through to the memory error.
    if (!made && (type == SKEL_ATTACHMENT_REGION || type == SKEL_ATTACHMENT_MESH))
      return r.Fail(where, "region " + SkelJsonQuoted(path ? path : name) + " not in the atlas");
  } else if (type == SKEL_ATTACHMENT_REGION) {
    // Without an atlas the region is created directly, so no lookup can fail and skeletons can be
    // read without their images.
    made = reinterpret_cast<SkelAttachment*>(Skel_RegionAttachment_Create(name, path));
  } else if (type == SKEL_ATTACHMENT_MESH) {
    made = reinterpret_cast<SkelAttachment*>(Skel_MeshAttachment_Create(name, path));
  } else {
    // These types need no atlas region, so the loader is called with a null atlas.
    made = Skel_AtlasAttachmentLoader_CreateAttachment(nullptr, type, name, path);
  }
  if (!made) return r.Fail(where, "out of memory");
  *out = made;
  // *out is set before the type's own fields are read. If one of them is faulty the caller still
  // receives the attachment and must release it, although this function returns false.
  int32_t vertexCount = 0;
  switch (type) {
    case SKEL_ATTACHMENT_REGION:
      return SkelJsonReadRegion(r, where, item, reinterpret_cast<SkelRegionAttachment*>(made));
    // The casts here and in the cases below rely on the base attachment lying at the start of each
    // concrete type. Keep that layout when a type is added.
    case SKEL_ATTACHMENT_MESH:
      return SkelJsonReadMesh(r, where, item, reinterpret_cast<SkelMeshAttachment*>(made));
    case SKEL_ATTACHMENT_BOUNDING_BOX:
      // The order of the && chain matters: vertexCount is filled by the first call and used by the
      // second, which is skipped if the first fails.
      return SkelJsonVertexCount(r, where, item, &vertexCount) &&
             SkelJsonReadVertices(r, where, item, vertexCount, reinterpret_cast<SkelVertexAttachment*>(made));
    case SKEL_ATTACHMENT_PATH: {
      auto* pathAttachment = reinterpret_cast<SkelPathAttachment*>(made);
      return SkelJsonVertexCount(r, where, item, &vertexCount) &&
             SkelJsonReadVertices(r, where, item, vertexCount, &pathAttachment->vertex) &&
             SkelJsonBool(r, where, item, "closed", &pathAttachment->closed) &&
             SkelJsonBool(r, where, item, "constantSpeed", &pathAttachment->constantSpeed);
    }
    case SKEL_ATTACHMENT_POINT: {
      auto* point = reinterpret_cast<SkelPointAttachment*>(made);
      return SkelJsonNumber(r, where, item, "x", &point->x) && SkelJsonNumber(r, where, item, "y", &point->y) &&
             SkelJsonNumber(r, where, item, "rotation", &point->rotation);
    }
    case SKEL_ATTACHMENT_CLIPPING: {
      auto* clip = reinterpret_cast<SkelClippingAttachment*>(made);
      if (!SkelJsonVertexCount(r, where, item, &vertexCount) ||
          !SkelJsonReadVertices(r, where, item, vertexCount, &clip->vertex))
        return false;
      // Convexity is kept by any bone transform, so the setup vertices decide it; weights would need a pose.
      if (clip->vertex.bones) return r.Fail(where, "weighted clipping polygons are not supported");
      if (!Skel_Polygon_IsConvex(clip->vertex.vertices, clip->vertex.verticesCount))
        return r.Fail(where, "clipping polygon is not convex");
      const char* end = nullptr;
      if (!SkelJsonText(r, where, item, "end", &end)) return false;
      if (end) {
        // Works because the slots are read before the skins. Without "end" the attachment keeps
        // the endSlot it was created with.
        const auto found = r.slots.find(end);
        if (found == r.slots.end()) return r.Fail(where, "end slot " + SkelJsonQuoted(end) + " not found");
        clip->endSlot = r.data->slots[found->second];
      }
      return true;
    }
    default:
      return true;
  }
}

// Needs the slots for its lookups and the bones for weighted vertices. A skin is added to the data
// before its attachments are read, so a later fault leaves a partial skin that goes away with the
// data.
bool SkelJsonReadSkins(SkelJsonReader& r, json_object* list) {
  const size_t n = json_object_array_length(list);
  if (n > static_cast<size_t>(kSkelJsonMaxItems)) return r.Fail("", "too many skins");
  for (size_t i = 0; i < n; ++i) {
    json_object* item = json_object_array_get_idx(list, i);
    std::string where = "skin " + std::to_string(i);
    if (!json_object_is_type(item, json_type_object)) return r.Fail(where, "not an object");
    const char* name = nullptr;
    if (!SkelJsonText(r, where, item, "name", &name)) return false;
    if (!name || !name[0]) return r.Fail(where, "no name");
    where = "skin " + SkelJsonQuoted(name);
    // Skins come as a list, so the JSON itself does not stop two of them from sharing a name as it
    // does for the keys of an object.
    if (Skel_SkeletonData_FindSkin(r.data, name)) return r.Fail(where, "name used twice");
    SkelSkin* skin = Skel_SkeletonData_AddSkin(r.data, name);
    if (!skin) return r.Fail(where, "out of memory");
    json_object* slots = nullptr;
    if (!SkelJsonObject(r, where, item, "attachments", &slots)) return false;
    // A skin without attachments is valid and stays empty.
    if (!slots) continue;
    // Walks json-c's hash table directly, in the order in which the keys were inserted. A JSON
    // null shows up as a null value pointer, which the type checks refuse.
    for (lh_entry* s = lh_table_head(json_object_get_object(slots)); s; s = lh_entry_next(s)) {
      const char* slotName = static_cast<const char*>(lh_entry_k(s));
      auto* attachments = static_cast<json_object*>(const_cast<void*>(lh_entry_v(s)));
      const std::string slotWhere = where + ", slot " + SkelJsonQuoted(slotName);
      const auto slot = r.slots.find(slotName);
      if (slot == r.slots.end()) return r.Fail(where, "slot " + SkelJsonQuoted(slotName) + " not found");
      if (!json_object_is_type(attachments, json_type_object)) return r.Fail(slotWhere, "not an object");
      for (lh_entry* a = lh_table_head(json_object_get_object(attachments)); a; a = lh_entry_next(a)) {
        const char* attachmentName = static_cast<const char*>(lh_entry_k(a));
        const std::string attachmentWhere = slotWhere + ", attachment " + SkelJsonQuoted(attachmentName);
        if (!attachmentName[0]) return r.Fail(attachmentWhere, "no name");
        // Tested before the attachment is created, so nothing has to be released when the limit is
        // reached.
        if (skin->entriesCount >= kSkelJsonMaxSkinEntries) return r.Fail(where, "too many attachments");
        SkelAttachment* attachment = nullptr;
        const bool read =
            SkelJsonReadAttachment(r, attachmentWhere, attachmentName,
                                   static_cast<json_object*>(const_cast<void*>(lh_entry_v(a))), &attachment);
        // Evaluated just when reading succeeded, so a half-read attachment does not enter the
        // skin. The two flags stay apart because a read fault already has its message while a
        // failed add still needs one.
        const bool added = read && Skel_Skin_SetAttachment(skin, slot->second, attachmentName, attachment);
        // Dropping the creator's reference before the checks below covers all three outcomes: read
        // failed, add failed and success. Returning earlier would leak the attachment.
        if (attachment) Skel_Attachment_Dispose(attachment);  // the skin holds its own reference
        if (!read) return false;
        if (!added) return r.Fail(attachmentWhere, "out of memory");
      }
    }
  }
  return true;
}

// Events add nothing to the skeleton data. They are indexed here so that event keys in animations
// can find their defaults, so this has to run before the animations are read.
bool SkelJsonReadEvents(SkelJsonReader& r, json_object* events) {
  for (lh_entry* e = lh_table_head(json_object_get_object(events)); e; e = lh_entry_next(e)) {
    const char* name = static_cast<const char*>(lh_entry_k(e));
    auto* item = static_cast<json_object*>(const_cast<void*>(lh_entry_v(e)));
    const std::string where = "event " + SkelJsonQuoted(name);
    if (!name[0]) return r.Fail(where, "no name");
    // The size is tested before the insertion, so 1000 events pass and one more is refused.
    if (r.events.size() >= static_cast<size_t>(kSkelJsonMaxItems)) return r.Fail("", "too many events");
    if (!json_object_is_type(item, json_type_object)) return r.Fail(where, "not an object");
    // The defaults are checked here once; keys take them over field by field.
    float f = 0.0f;
    const char* text = nullptr;
    json_object* value = nullptr;
    int64_t whole = 0;
    if (json_object_object_get_ex(item, "int", &value) && !SkelJsonWhole(value, INT32_MIN, INT32_MAX, &whole))
      return r.Fail(where, "'int' is not a whole number");
    // The values read into f and text are thrown away. The calls serve to report a faulty default
    // under the event's own name, even if no animation uses it.
    if (!SkelJsonNumber(r, where, item, "float", &f) || !SkelJsonText(r, where, item, "string", &text)) return false;
    r.events[name] = item;
  }
  return true;
}

// --- animations
// -------------------------------------------------------------------------------------------------------

// Key times and curves of one timeline's keys; refuses times that are not finite, negative or out of order.
bool SkelJsonReadKeyTimes(SkelJsonReader& r, const std::string& where, json_object* keys, SkelTimeline* timeline,
                          float* lastTime) {
  // The caller guarantees that keys is a list with keyCount items. The check below that every key
  // is an object is one the value readers rely on, as they fetch the same keys again without
  // testing them.
  for (int32_t k = 0; k < timeline->keyCount; ++k) {
    json_object* key = json_object_array_get_idx(keys, static_cast<size_t>(k));
    const std::string keyWhere = where + ", key " + std::to_string(k);
    if (!json_object_is_type(key, json_type_object)) return r.Fail(keyWhere, "not an object");
    json_object* value = nullptr;
    if (!json_object_object_get_ex(key, "time", &value)) value = nullptr;
    // An absent or null time counts as 0, while a value of another type becomes NAN and is refused
    // below.
    const double time = value ? (SkelJsonIsNumber(value) ? json_object_get_double(value) : NAN) : 0.0;
    if (!std::isfinite(time) || time < 0.0 || time > 3.0e38)
      return r.Fail(keyWhere, "'time' is not a finite number of seconds from 0");
    timeline->times[k] = static_cast<float>(time);
    // Compares the stored floats and not the doubles, because those are the times kept for
    // playback. Equal times are allowed; just a step backwards is refused.
    if (k > 0 && timeline->times[k] < timeline->times[k - 1]) return r.Fail(keyWhere, "keys out of order");
    json_object* curve = nullptr;
    // Without a curve, and for "linear" below, the key keeps the curve type that
    // Skel_Timeline_Create gave it.
    if (!json_object_object_get_ex(key, "curve", &curve) || curve == nullptr) continue;
    if (json_object_is_type(curve, json_type_string) && std::strcmp(json_object_get_string(curve), "stepped") == 0) {
      timeline->curves[k] = SKEL_CURVE_STEPPED;
      continue;
    }
    if (json_object_is_type(curve, json_type_string) && std::strcmp(json_object_get_string(curve), "linear") == 0)
      continue;
    std::vector<float> handles;
    // The length test comes first, so handles has exactly four numbers when it is used. If
    // SkelJsonFloats fails, its own message was recorded first and the one below is dropped.
    if (!json_object_is_type(curve, json_type_array) || json_object_array_length(curve) != 4 ||
        !SkelJsonFloats(r, keyWhere, curve, "curve", &handles))
      return r.Fail(keyWhere, "'curve' is not \"linear\", \"stepped\" or four numbers");
    // Handles 0 and 2 are the time parts of the two control points and must stay within the key's
    // span. Handles 1 and 3 are the value parts and may go beyond 0 to 1, which lets a curve
    // overshoot.
    if (handles[0] < 0.0f || handles[0] > 1.0f || handles[2] < 0.0f || handles[2] > 1.0f)
      return r.Fail(keyWhere, "a curve handle's time lies outside 0 to 1");
    timeline->curves[k] = SKEL_CURVE_BEZIER;
    // bezier holds four floats for every key, used or not, so key 3 has the floats 12 to 15.
    std::memcpy(timeline->bezier + 4 * k, handles.data(), sizeof(float) * 4);
  }
  // The keys are in order, so the last one is the latest. The maximum is taken because *lastTime
  // is shared by all timelines of the animation.
  if (timeline->keyCount > 0) *lastTime = std::fmax(*lastTime, timeline->times[timeline->keyCount - 1]);
  return true;
}

// A timeline of keys from a list; null (with the error) when refused.
SkelTimeline* SkelJsonMakeTimeline(SkelJsonReader& r, const std::string& where, json_object* keys, int32_t type,
                                   int32_t target, float* lastTime) {
  if (!json_object_is_type(keys, json_type_array)) {
    r.Fail(where, "not a list");
    return nullptr;
  }
  // An empty list is refused as well, so code that receives a timeline can count on at least one
  // key.
  const size_t n = json_object_array_length(keys);
  if (n == 0 || n > static_cast<size_t>(kSkelJsonMaxKeys)) {
    r.Fail(where, "not 1 to 100000 keys");
    return nullptr;
  }
  // target is the bone or slot index the timeline acts on; draw order and event timelines pass 0.
  SkelTimeline* timeline = Skel_Timeline_Create(type, target, static_cast<int32_t>(n));
  if (!timeline) {
    r.Fail(where, "out of memory");
    return nullptr;
  }
  if (!SkelJsonReadKeyTimes(r, where, keys, timeline, lastTime)) {
    Skel_Timeline_Dispose(timeline);
    return nullptr;
  }
  // Times and curves are set, but the values are not. The caller fills them in, owns the timeline
  // meanwhile and has to dispose of it if that fails.
  return timeline;
}

// Fills the values of a numeric timeline from named key fields with their defaults.
bool SkelJsonKeyValues(SkelJsonReader& r, const std::string& where, json_object* keys, SkelTimeline* timeline,
                       const char* const* fields, const float* defaults) {
  // fields and defaults must hold at least valueCount entries. The values lie key after key: with
  // two values, x and y of key 3 are at 6 and 7.
  for (int32_t k = 0; k < timeline->keyCount; ++k) {
    json_object* key = json_object_array_get_idx(keys, static_cast<size_t>(k));
    const std::string keyWhere = where + ", key " + std::to_string(k);
    for (int32_t i = 0; i < timeline->valueCount; ++i) {
      float* value = &timeline->values[k * timeline->valueCount + i];
      *value = defaults[i];
      // The default was stored just before, and SkelJsonNumber leaves it in place when the field
      // is absent.
      if (!SkelJsonNumber(r, keyWhere, key, fields[i], value)) return false;
    }
  }
  return true;
}

// The last step for a finished timeline. Callers dispose of a timeline for faults before this call
// and do not touch it afterwards, whatever the result.
bool SkelJsonAdd(SkelJsonReader& r, const std::string& where, SkelAnimation* animation, SkelTimeline* timeline) {
  if (!Skel_Animation_AddTimeline(r.data, animation, timeline)) return r.Fail(where, "out of memory");
  return true;
}

bool SkelJsonReadBoneTimelines(SkelJsonReader& r, const std::string& where, json_object* bones,
                               SkelAnimation* animation, float* lastTime) {
  for (lh_entry* b = lh_table_head(json_object_get_object(bones)); b; b = lh_entry_next(b)) {
    const char* boneName = static_cast<const char*>(lh_entry_k(b));
    auto* timelines = static_cast<json_object*>(const_cast<void*>(lh_entry_v(b)));
    const auto bone = r.bones.find(boneName);
    if (bone == r.bones.end()) return r.Fail(where, "bone " + SkelJsonQuoted(boneName) + " not found");
    const std::string boneWhere = where + ", bone " + SkelJsonQuoted(boneName);
    if (!json_object_is_type(timelines, json_type_object)) return r.Fail(boneWhere, "not an object");
    for (lh_entry* t = lh_table_head(json_object_get_object(timelines)); t; t = lh_entry_next(t)) {
      const char* kind = static_cast<const char*>(lh_entry_k(t));
      auto* keys = static_cast<json_object*>(const_cast<void*>(lh_entry_v(t)));
      // The field names decide how the values of a key are read, so their number has to match the
      // value count of the timeline type: one for rotate, two for translate and scale.
      static const char* const kAngle[] = {"angle"};
      static const char* const kXY[] = {"x", "y"};
      // A missing x or y means no change: 0 for a translation, 1 for a scale. With zeros as the
      // default, a scale key that gives x alone would flatten the bone.
      static const float kZero[] = {0.0f, 0.0f}, kOne[] = {1.0f, 1.0f};
      int32_t type = -1;
      const char* const* fields = kXY;
      const float* defaults = kZero;
      if (std::strcmp(kind, "rotate") == 0) {
        type = SKEL_TIMELINE_ROTATE;
        fields = kAngle;
      } else if (std::strcmp(kind, "translate") == 0) {
        type = SKEL_TIMELINE_TRANSLATE;
      } else if (std::strcmp(kind, "scale") == 0) {
        type = SKEL_TIMELINE_SCALE;
        defaults = kOne;
      } else {
        return r.Fail(boneWhere, "unknown bone timeline " + SkelJsonQuoted(kind));
      }
      const std::string timelineWhere = boneWhere + ", " + kind;
      SkelTimeline* timeline = SkelJsonMakeTimeline(r, timelineWhere, keys, type, bone->second, lastTime);
      if (!timeline) return false;
      // The timeline does not belong to the animation yet, so a fault here has to dispose of it.
      if (!SkelJsonKeyValues(r, timelineWhere, keys, timeline, fields, defaults)) {
        Skel_Timeline_Dispose(timeline);
        return false;
      }
      if (!SkelJsonAdd(r, timelineWhere, animation, timeline)) return false;
    }
  }
  return true;
}

bool SkelJsonReadSlotTimelines(SkelJsonReader& r, const std::string& where, json_object* slots,
                               SkelAnimation* animation, float* lastTime) {
  for (lh_entry* s = lh_table_head(json_object_get_object(slots)); s; s = lh_entry_next(s)) {
    const char* slotName = static_cast<const char*>(lh_entry_k(s));
    auto* timelines = static_cast<json_object*>(const_cast<void*>(lh_entry_v(s)));
    const auto slot = r.slots.find(slotName);
    if (slot == r.slots.end()) return r.Fail(where, "slot " + SkelJsonQuoted(slotName) + " not found");
    const std::string slotWhere = where + ", slot " + SkelJsonQuoted(slotName);
    if (!json_object_is_type(timelines, json_type_object)) return r.Fail(slotWhere, "not an object");
    for (lh_entry* t = lh_table_head(json_object_get_object(timelines)); t; t = lh_entry_next(t)) {
      const char* kind = static_cast<const char*>(lh_entry_k(t));
      auto* keys = static_cast<json_object*>(const_cast<void*>(lh_entry_v(t)));
      const bool isColor = std::strcmp(kind, "color") == 0;
      // Unknown kinds are refused and not skipped, so a misspelt entry cannot quietly drop part of
      // an animation. After this test isColor alone separates the two kinds.
      if (!isColor && std::strcmp(kind, "attachment") != 0)
        return r.Fail(slotWhere, "unknown slot timeline " + SkelJsonQuoted(kind));
      const std::string timelineWhere = slotWhere + ", " + kind;
      SkelTimeline* timeline = SkelJsonMakeTimeline(
          r, timelineWhere, keys, isColor ? SKEL_TIMELINE_COLOR : SKEL_TIMELINE_ATTACHMENT, slot->second, lastTime);
      if (!timeline) return false;
      bool ok = true;
      for (int32_t k = 0; ok && k < timeline->keyCount; ++k) {
        json_object* key = json_object_array_get_idx(keys, static_cast<size_t>(k));
        const std::string keyWhere = timelineWhere + ", key " + std::to_string(k);
        if (isColor) {
          // A key without a colour is opaque white. A faulty colour leaves c unchanged, so the
          // copy below is harmless before the loop ends on ok.
          SkelColor c = {1.0f, 1.0f, 1.0f, 1.0f};
          ok = SkelJsonColor(r, keyWhere, key, "color", 8, &c, nullptr);
          float* v = timeline->values + 4 * k;
          v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
        } else {
          const char* name = nullptr;
          ok = SkelJsonText(r, keyWhere, key, "name", &name);
          // A key without a name is valid and leaves names[k] as the timeline was created. Whether
          // a named attachment exists in some skin is not checked.
          if (ok && name && !(timeline->names[k] = Skel_CopyText(name))) ok = r.Fail(keyWhere, "out of memory");
        }
      }
      if (!ok) {
        Skel_Timeline_Dispose(timeline);
        return false;
      }
      if (!SkelJsonAdd(r, timelineWhere, animation, timeline)) return false;
    }
  }
  return true;
}

bool SkelJsonReadDrawOrder(SkelJsonReader& r, const std::string& where, json_object* keys, SkelAnimation* animation,
                           float* lastTime) {
  // Draw order concerns all slots at once, so the target is 0 and the slots must have been read
  // before.
  SkelTimeline* timeline = SkelJsonMakeTimeline(r, where, keys, SKEL_TIMELINE_DRAW_ORDER, 0, lastTime);
  if (!timeline) return false;
  const int32_t slotCount = r.data->slotsCount;
  // Holds, for each slot, the number of the last key that named it, counted from 1 so that 0 means
  // none yet. Because each key has its own mark, the list need not be cleared between keys.
  std::vector<int32_t> seen(static_cast<size_t>(slotCount));
  bool ok = true;
  for (int32_t k = 0; ok && k < timeline->keyCount; ++k) {
    json_object* key = json_object_array_get_idx(keys, static_cast<size_t>(k));
    const std::string keyWhere = where + ", key " + std::to_string(k);
    json_object* order = nullptr;
    ok = SkelJsonList(r, keyWhere, key, "order", &order);
    // On a fault this continue also ends the loop, since ok is part of its condition.
    if (!ok || !order) continue;  // no order: the setup order
    // The right length, together with the tests below for unknown and repeated names, proves that
    // the list is a full permutation: with 3 slots, 3 different known names must cover them all.
    if (json_object_array_length(order) != static_cast<size_t>(slotCount)) {
      ok = r.Fail(keyWhere, "'order' does not name every slot once");
      break;
    }
    int32_t* indices =
        static_cast<int32_t*>(Skel_Allocate(sizeof(int32_t) * static_cast<size_t>(slotCount), __FILE__, __LINE__));
    if (!indices) {
      ok = r.Fail(keyWhere, "out of memory");
      break;
    }
    // Stored before it is filled, so that a bad name further down needs no separate release: the
    // timeline already refers to the block when it is disposed of.
    timeline->orders[k] = indices;
    for (int32_t i = 0; ok && i < slotCount; ++i) {
      json_object* item = json_object_array_get_idx(order, static_cast<size_t>(i));
      const char* name = json_object_is_type(item, json_type_string) ? json_object_get_string(item) : nullptr;
      const auto slot = name ? r.slots.find(name) : r.slots.end();
      if (slot == r.slots.end()) {
        ok = r.Fail(keyWhere, "'order' names a slot that does not exist");
      } else if (seen[static_cast<size_t>(slot->second)] == k + 1) {
        // Example: in key 1 the mark is 2. A slot marked 1 was named by key 0 and may be used
        // again, while a slot already marked 2 is a repeat within this key.
        ok = r.Fail(keyWhere, "'order' does not name every slot once");
      } else {
        seen[static_cast<size_t>(slot->second)] = k + 1;
        indices[i] = slot->second;
      }
    }
  }
  if (!ok) {
    Skel_Timeline_Dispose(timeline);
    return false;
  }
  return SkelJsonAdd(r, where, animation, timeline);
}

bool SkelJsonReadEventKeys(SkelJsonReader& r, const std::string& where, json_object* keys, SkelAnimation* animation,
                           float* lastTime) {
  SkelTimeline* timeline = SkelJsonMakeTimeline(r, where, keys, SKEL_TIMELINE_EVENT, 0, lastTime);
  if (!timeline) return false;
  bool ok = true;
  for (int32_t k = 0; ok && k < timeline->keyCount; ++k) {
    json_object* key = json_object_array_get_idx(keys, static_cast<size_t>(k));
    const std::string keyWhere = where + ", key " + std::to_string(k);
    const char* name = nullptr;
    ok = SkelJsonText(r, keyWhere, key, "name", &name);
    if (!ok) break;
    // A missing name must not reach find, because a std::string cannot be built from null. It is
    // reported as an event that was not found.
    const auto found = name ? r.events.find(name) : r.events.end();
    if (found == r.events.end()) {
      ok = r.Fail(keyWhere, "event " + SkelJsonQuoted(name) + " not found");
      break;
    }
    // The key's own fields win over the event's defaults.
    SkelEvent& event = timeline->events[k];
    // The event carries its own copy of the key time, so the times must be read before this loop,
    // as SkelJsonMakeTimeline does.
    event.time = timeline->times[k];
    const char* text = nullptr;
    json_object* value = nullptr;
    // The defaults are applied first and the key second, and absent fields change nothing. With a
    // default int of 5 and float of 0.5, a key that gives int 7 ends up with 7 and 0.5.
    for (json_object* source : {found->second, key}) {
      int64_t whole = 0;
      if (json_object_object_get_ex(source, "int", &value)) {
        if (!SkelJsonWhole(value, INT32_MIN, INT32_MAX, &whole)) {
          ok = r.Fail(keyWhere, "'int' is not a whole number");
          // This leaves just the inner loop; the test of ok after it ends the outer one.
          break;
        }
        event.intValue = static_cast<int32_t>(whole);
      }
      const char* sourceText = nullptr;
      ok = SkelJsonNumber(r, keyWhere, source, "float", &event.floatValue) &&
           SkelJsonText(r, keyWhere, source, "string", &sourceText);
      if (!ok) break;
      // Remembers the pointer and copies later, so a default text that the key replaces is not
      // allocated for nothing.
      if (sourceText) text = sourceText;
    }
    if (!ok) break;
    event.name = Skel_CopyText(name);
    if (text) event.stringValue = Skel_CopyText(text);
    // Both copies are checked together. The text may be null when neither source had one, so its
    // copy counts as failed just when there was something to copy.
    if (!event.name || (text && !event.stringValue)) ok = r.Fail(keyWhere, "out of memory");
  }
  if (!ok) {
    Skel_Timeline_Dispose(timeline);
    return false;
  }
  return SkelJsonAdd(r, where, animation, timeline);
}

// Entries may come in any order, because every one of them just raises lastTime. The animation
// starts with duration 0 and gets its real duration once all entries have been read.
bool SkelJsonReadAnimation(SkelJsonReader& r, const char* name, json_object* item) {
  const std::string where = "animation " + SkelJsonQuoted(name);
  if (!name[0]) return r.Fail(where, "no name");
  if (!json_object_is_type(item, json_type_object)) return r.Fail(where, "not an object");
  SkelAnimation* animation = Skel_SkeletonData_AddAnimation(r.data, name, 0.0f);
  if (!animation) return r.Fail(where, "out of memory");
  float lastTime = 0.0f;
  for (lh_entry* e = lh_table_head(json_object_get_object(item)); e; e = lh_entry_next(e)) {
    const char* key = static_cast<const char*>(lh_entry_k(e));
    auto* value = static_cast<json_object*>(const_cast<void*>(lh_entry_v(e)));
    bool ok = true;
    if (std::strcmp(key, "duration") == 0) {
      float duration = 0.0f;
      ok = SkelJsonNumber(r, where, item, "duration", &duration);
      if (ok && duration < 0.0f) ok = r.Fail(where, "'duration' is negative");
      // The text can lengthen the animation but not cut it short: a duration of 1.5 with a last
      // key at 2.0 gives 2.0, and a duration of 3.0 gives 3.0.
      lastTime = std::fmax(lastTime, duration);
    } else if (std::strcmp(key, "bones") == 0 || std::strcmp(key, "slots") == 0) {
      if (!json_object_is_type(value, json_type_object))
        return r.Fail(where, std::string("'") + key + "' is not an object");
      // The first letter is enough here, because the branch admits just "bones" and "slots".
      ok = key[0] == 'b' ? SkelJsonReadBoneTimelines(r, where, value, animation, &lastTime)
                         : SkelJsonReadSlotTimelines(r, where, value, animation, &lastTime);
    } else if (std::strcmp(key, "drawOrder") == 0) {
      ok = SkelJsonReadDrawOrder(r, where + ", drawOrder", value, animation, &lastTime);
    } else if (std::strcmp(key, "events") == 0) {
      ok = SkelJsonReadEventKeys(r, where + ", events", value, animation, &lastTime);
    } else if (std::strcmp(key, "deform") == 0) {
      // Refused, like the constraint timelines below, because skipping the entry would play the
      // animation without part of its motion.
      ok = r.Fail(where, "deform timelines are not supported");
    } else if (std::strcmp(key, "ik") == 0 || std::strcmp(key, "transform") == 0 || std::strcmp(key, "path") == 0) {
      ok = r.Fail(where, std::string(key) + " constraint timelines are not supported");
    } else {
      ok = r.Fail(where, "unknown entry " + SkelJsonQuoted(key));
    }
    if (!ok) return false;
  }
  animation->duration = lastTime;
  return true;
}

bool SkelJsonReadTop(SkelJsonReader& r, json_object* root) {
  if (!json_object_is_type(root, json_type_object)) return r.Fail("", "the text is not a JSON object");
  // The keys are checked before anything is built, so unsupported or misspelt entries fail early.
  // "skeleton" is accepted, but its content is not read.
  for (lh_entry* e = lh_table_head(json_object_get_object(root)); e; e = lh_entry_next(e)) {
    const char* key = static_cast<const char*>(lh_entry_k(e));
    static const char* const kKnown[] = {"skeleton", "bones", "slots", "skins", "events", "animations"};
    bool known = false;
    for (const char* k : kKnown) known = known || std::strcmp(key, k) == 0;
    if (known) continue;
    if (std::strcmp(key, "ik") == 0 || std::strcmp(key, "transform") == 0 || std::strcmp(key, "path") == 0)
      return r.Fail("", std::string(key) + " constraints are not supported");
    return r.Fail("", "unknown entry " + SkelJsonQuoted(key));
  }
  json_object *bones = nullptr, *slots = nullptr, *skins = nullptr, *events = nullptr, *animations = nullptr;
  // All five sections are optional, and their types are checked before the first one is read.
  if (!SkelJsonList(r, "", root, "bones", &bones) || !SkelJsonList(r, "", root, "slots", &slots) ||
      !SkelJsonList(r, "", root, "skins", &skins) || !SkelJsonObject(r, "", root, "events", &events) ||
      !SkelJsonObject(r, "", root, "animations", &animations))
    return false;
  // This order is fixed by the lookups and does not depend on the order in the text: slots name
  // bones, skins name slots and bones, and animations name bones, slots and events. Moving a step
  // up would make valid names fail as not found.
  if (bones && !SkelJsonReadBones(r, bones)) return false;
  if (slots && !SkelJsonReadSlots(r, slots)) return false;
  if (skins && !SkelJsonReadSkins(r, skins)) return false;
  if (events && !SkelJsonReadEvents(r, events)) return false;
  if (!animations) return true;
  int32_t count = 0;
  for (lh_entry* e = lh_table_head(json_object_get_object(animations)); e; e = lh_entry_next(e)) {
    // Counted before the animation is read, so the one over the limit is not built.
    if (++count > kSkelJsonMaxItems) return r.Fail("", "too many animations");
    if (!SkelJsonReadAnimation(r, static_cast<const char*>(lh_entry_k(e)),
                               static_cast<json_object*>(const_cast<void*>(lh_entry_v(e)))))
      return false;
  }
  return true;
}

// snprintf cuts a long message to the buffer and still ends it with a zero. A caller that passes
// no buffer simply gets no text.
void SkelJsonSetError(char* error, size_t errorSize, const std::string& text) {
  if (!error || errorSize == 0) return;
  std::snprintf(error, errorSize, "%s", text.c_str());
}

}  // namespace

SkelSkeletonData* Skel_SkeletonJson_Read(const SkelAtlas* atlas, const char* text, size_t length, char* error,
                                         size_t errorSize) {
  // Cleared first, so the buffer holds an empty text after success and not an old message.
  if (error && errorSize) error[0] = '\0';
  if (!text || length == 0) {
    SkelJsonSetError(error, errorSize, "skeleton: no text");
    return nullptr;
  }
  // A stored text may carry its terminating zero; nothing after a zero byte is text.
  if (const void* zero = std::memchr(text, 0, length))
    length = static_cast<size_t>(static_cast<const char*>(zero) - text);
  // The parser takes the length as an int, so a larger size would change its value in the cast
  // below. It is tested after the cut at the zero byte, when the length is final.
  if (length > static_cast<size_t>(INT32_MAX)) {
    SkelJsonSetError(error, errorSize, "skeleton: text too long");
    return nullptr;
  }
  json_tokener* tokener = json_tokener_new_ex(kSkelJsonMaxDepth);
  if (!tokener) {
    SkelJsonSetError(error, errorSize, "skeleton: out of memory");
    return nullptr;
  }
  // Strict mode turns off the parser's leniency towards input that is not standard JSON.
  json_tokener_set_flags(tokener, JSON_TOKENER_STRICT);
  json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(length));
  // The status and the end position live in the tokener, so both have to be read before it is
  // freed. The tree is separate and stays valid.
  const json_tokener_error status = json_tokener_get_error(tokener);
  size_t end = json_tokener_get_parse_end(tokener);
  json_tokener_free(tokener);
  std::string fault;
  // The parser was given the whole text, so a request for more input means that the text stops in
  // the middle of a value.
  if (status == json_tokener_continue) {
    fault = "skeleton: the text ends early";
  } else if (status != json_tokener_success || !root) {
    // A text that is just null parses with success but yields a null pointer, and is refused here
    // too.
    fault = "skeleton: not valid JSON at byte " + std::to_string(end);
  } else {
    while (end < length && std::strchr(" \t\r\n", text[end])) ++end;
    // Blanks after the value are allowed, anything else is not. strchr would also match a zero
    // byte as its own terminator, but the cut above has already removed those from the range.
    if (end < length) fault = "skeleton: more text after the JSON value at byte " + std::to_string(end);
  }
  if (!fault.empty()) {
    // The tree can exist even though the text is refused, as when extra text follows a complete
    // value, so it must be released here.
    if (root) json_object_put(root);
    SkelJsonSetError(error, errorSize, fault);
    return nullptr;
  }
  SkelJsonReader reader;
  reader.atlas = atlas;
  reader.data = Skel_SkeletonData_Create();
  if (!reader.data) reader.Fail("", "out of memory");
  if (reader.data && SkelJsonReadTop(reader, root)) {
    // The finished data must not point into the tree, which ends here. reader.events still holds
    // pointers into it, but nothing follows them any more.
    json_object_put(root);
    return reader.data;
  }
  json_object_put(root);
  // Reached with null data as well, when the creation failed, so the dispose function has to
  // accept null. The name views in the reader dangle after this and must not be used for lookups.
  Skel_SkeletonData_Dispose(reader.data);
  SkelJsonSetError(error, errorSize, reader.error);
  return nullptr;
}
