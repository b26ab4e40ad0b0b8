// A skeletal sprite for the animation-state, drawing and built-in tests: written by the data-file writer, read by the
// runtime's readers, in the sprite table at 30 frames a second with the game clock at 30.
// "walk" loops one second (30 frames): the root moves 30 pixels to the right over it, and it fires "step" at 0.25
// and 0.75 s and "land" at 0.5 s. "jump" lasts two seconds and moves the root down. Slots in draw order: body
// (region "body", 16 x 16), arm (region "arm" on bone arm, 16 x 8), box (bounding box "hit", the square -20..20),
// clip (nothing shown). Skins: default, and "alt" whose "body" sits 5 pixels further right.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/run/FrameLoop.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/skeletal/Skeletal.h"
#include "tools/datafile/DataFileSkeletonWriter.h"

inline DataFileSkeletonDesc SkeletonFixture_Desc() {
  DataFileSkeletonDesc s;
  s.bones = {{"root", "", 0, 0, 0, 0, 1, 1, 0, 0}, {"arm", "root", 10, 10, 0, 0, 1, 1, 0, 0}};
  s.slots = {{"body", "root", "body", "", "", ""},
             {"arm", "arm", "arm", "", "", ""},
             {"box", "root", "hit", "", "", ""},
             {"clip", "root", "", "", "", ""}};
  DataFileSkelAttachmentDesc body;
  body.slot = "body";
  body.name = "body";
  body.width = 16;
  body.height = 16;
  DataFileSkelAttachmentDesc arm = body;
  arm.slot = "arm";
  arm.name = "arm";
  arm.height = 8;
  DataFileSkelAttachmentDesc hit;
  hit.slot = "box";
  hit.name = "hit";
  hit.type = "boundingbox";
  hit.vertexCount = 4;
  hit.vertices = {-20, -20, 20, -20, 20, 20, -20, 20};
  DataFileSkelAttachmentDesc altBody = body;
  altBody.x = 5;
  s.skins = {{"default", {body, arm, hit}}, {"alt", {altBody}}};
  s.events = {{"step", 1, 0.5f, "left"}, {"land", 2, 0.0f, ""}};
  auto key = [](float time, std::vector<float> values, const std::string& text = "") {
    DataFileSkelKeyDesc k;
    k.time = time;
    k.values = std::move(values);
    k.text = text;
    return k;
  };
  s.animations = {{"walk",
                   1.0f,
                   {{"translate", "root", {key(0, {0, 0}), key(1, {30, 0})}},
                    {"events", "", {key(0.25f, {}, "step"), key(0.5f, {}, "land"), key(0.75f, {}, "step")}}}},
                  {"jump", 2.0f, {{"translate", "root", {key(0, {0, 0}), key(2, {0, 60})}}}}};
  return s;
}

inline std::string SkeletonFixture_Atlas() {
  DataFileAtlasPageDesc page{"hero.png", 64, 64, {}};
  page.regions.push_back({"body", 0, 0, 16, 16, false, false, 0, 0, 0, 0});
  page.regions.push_back({"arm", 16, 0, 16, 8, false, false, 0, 0, 0, 0});
  return DataFileAtlas_WriteText({page});
}

// The sprite in the table, its resource, and the game clock at 30 frames a second; all restored afterwards.
class SkeletonSpriteFixture {
 public:
  // textureId: the atlas page's texture (-1: none, for tests that draw nothing).
  explicit SkeletonSpriteFixture(int32_t textureId = -1, const DataFileSkeletonDesc& desc = SkeletonFixture_Desc()) {
    m_fps = GameClock_GetFPS(GameClock_Main());
    GameClock_SetFPS(GameClock_Main(), 30.0);
    m_yDown = Skel_Bone_IsYDown();
    const SkelAtlasHooks savedHooks = Skel_AtlasHooks;
    Skel_AtlasHooks = {};
    auto* resource = new CSkeletonResource();
    const std::string atlas = SkeletonFixture_Atlas();
    char error[256] = {};
    resource->atlas = Skel_Atlas_Read(atlas.data(), atlas.size(), nullptr, error, sizeof error);
    Skel_AtlasHooks = savedHooks;
    EXPECT_NE(resource->atlas, nullptr) << error;
    if (resource->atlas) resource->atlas->pages->rendererObject = new SkeletonTextureRecord{nullptr, textureId, true};
    const std::string json = DataFileSkeleton_WriteJson(desc);
    resource->data = Skel_SkeletonJson_Read(resource->atlas, json.data(), json.size(), error, sizeof error);
    EXPECT_NE(resource->data, nullptr) << error;
    sprite = new CSprite();
    sprite->kind = SPRITE_SKELETON;
    sprite->playbackSpeed = 30.0f;
    sprite->speedType = 0;
    sprite->frameCount = 1;
    sprite->skeleton = resource;
    index = Sprite_Add(sprite, "spr_hero");
    this->resource = resource;
  }
  ~SkeletonSpriteFixture() {
    Sprite_Delete(index);
    GameClock_SetFPS(GameClock_Main(), m_fps);
    Skel_Bone_SetYDown(m_yDown);
  }
  SkeletonSpriteFixture(const SkeletonSpriteFixture&) = delete;
  SkeletonSpriteFixture& operator=(const SkeletonSpriteFixture&) = delete;

  CSprite* sprite = nullptr;
  CSkeletonResource* resource = nullptr;
  int32_t index = -1;

 private:
  double m_fps = 60.0;
  bool m_yDown = false;
};
