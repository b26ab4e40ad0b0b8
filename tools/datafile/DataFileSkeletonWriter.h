// Writer of skeletal sprite texts: the skeleton JSON and the atlas text that a kind-2 sprite carries
// (docs/skeletal-json.md, docs/skeletal-atlas.md). It writes whatever it is given, faults included, so that tests can
// build both good and bad texts from one description; field order follows the description's order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DataFileSkelBoneDesc {
  std::string name;
  std::string parent;  // empty: a root
  float length = 0.0f, x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f, shearX = 0.0f, shearY = 0.0f;
};

struct DataFileSkelSlotDesc {
  std::string name, bone;
  std::string attachment;  // empty: none in the setup pose
  std::string color;       // "RRGGBBAA"; empty: not written (white)
  std::string dark;        // "RRGGBB"; empty: no dark colour
  std::string blend;       // empty: not written (normal)
};

struct DataFileSkelAttachmentDesc {
  std::string slot, name;
  std::string type = "region";  // empty: not written (a region)
  std::string path;             // empty: the name
  float x = 0.0f, y = 0.0f, scaleX = 1.0f, scaleY = 1.0f, rotation = 0.0f, width = 0.0f, height = 0.0f;
  std::string color;  // empty: not written
  // Vertex kinds: vertexCount (bounding box, path, clipping), vertices (plain pairs or the weighted form), and for
  // meshes uvs, triangles and hull.
  int32_t vertexCount = 0;
  std::vector<float> vertices, uvs;
  std::vector<int32_t> triangles;
  int32_t hull = -1;  // -1: not written
  std::string end;    // clipping: the end slot; empty: none
  bool closed = false;
};

struct DataFileSkelSkinDesc {
  std::string name;
  std::vector<DataFileSkelAttachmentDesc> attachments;
};

struct DataFileSkelEventDesc {
  std::string name;
  int32_t intValue = 0;
  float floatValue = 0.0f;
  std::string stringValue;  // empty: not written
};

// One key. Which fields are written depends on the timeline kind: rotate "angle" = values[0]; translate and scale
// "x", "y" = values[0..1]; color "color" = text; attachment "name" = text (null when hasText is false); drawOrder
// "order" = order (not written when empty); events "name" = text with optional int, float and string.
struct DataFileSkelKeyDesc {
  float time = 0.0f;
  std::vector<float> values;
  std::string text;
  bool hasText = true;
  std::vector<std::string> order;
  std::string curve;          // "", "stepped" or "linear"
  std::vector<float> bezier;  // four handles; wins over curve when set
  bool hasInt = false, hasFloat = false, hasString = false;
  int32_t intValue = 0;
  float floatValue = 0.0f;
  std::string stringValue;
};

// kind: "rotate", "translate", "scale" (target a bone), "attachment", "color" (target a slot), "drawOrder" or
// "events" (no target).
struct DataFileSkelTimelineDesc {
  std::string kind, target;
  std::vector<DataFileSkelKeyDesc> keys;
};

struct DataFileSkelAnimationDesc {
  std::string name;
  float duration = -1.0f;  // below 0: not written (the last key's time)
  std::vector<DataFileSkelTimelineDesc> timelines;
};

struct DataFileSkeletonDesc {
  std::vector<DataFileSkelBoneDesc> bones;
  std::vector<DataFileSkelSlotDesc> slots;
  std::vector<DataFileSkelSkinDesc> skins;
  std::vector<DataFileSkelEventDesc> events;
  std::vector<DataFileSkelAnimationDesc> animations;
  // Further top-level entries written as given: a name and its JSON text.
  std::vector<std::pair<std::string, std::string>> raw;
};

std::string DataFileSkeleton_WriteJson(const DataFileSkeletonDesc& skeleton);

struct DataFileAtlasRegionDesc {
  std::string name;
  int32_t x = 0, y = 0, width = 1, height = 1;
  bool rotate = false;
  bool hasOriginal = false;
  int32_t originalWidth = 0, originalHeight = 0, offsetX = 0, offsetY = 0;
};

struct DataFileAtlasPageDesc {
  std::string name;
  int32_t width = 1, height = 1;
  std::vector<DataFileAtlasRegionDesc> regions;
};

std::string DataFileAtlas_WriteText(const std::vector<DataFileAtlasPageDesc>& pages);
