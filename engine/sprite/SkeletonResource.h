// The skeleton resource of a skeletal sprite: its skeleton data, the atlas it
// draws from and the texture of each atlas page, made from the game data
// (pages borrowed from the sprite's frames) or from an atlas and a skeleton
// file of one name.
// Invariants: a page's renderer object is null or a SkeletonTextureRecord the
// resource owns; a texture is unloaded on destruction only when the record
// made it (id set, keep clear), never a frame's page the record borrowed. The
// page hooks act only inside a load or a destruction of a resource, so atlases
// made elsewhere keep whatever hooks their owners expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprite/skeletal/Skeletal.h"

class CInstance;
class CSkeletonAnimState;
class CSprite;
struct SpriteLoadRequest;
struct TexturePageEntry;

// The renderer object of an atlas page.
struct SkeletonTextureRecord {
  const TexturePageEntry* entry = nullptr;
  int32_t id = -1;     // a texture page made for the page, -1 none
  bool keep = false;   // disposing the page leaves the texture
};

// The skeleton reader: registration fills it with the skeletal runtime's
// reader; tests put fakes in it. Empty, a resource has an atlas and no
// skeleton data.
struct SkeletonResourceHooks {
  // Skeleton data from the JSON text with attachments from the atlas; null
  // with the reason in *error.
  SkelSkeletonData* (*readSkeletonData)(SkelAtlas* atlas, const char* json, std::size_t length, std::string* error);
};
extern SkeletonResourceHooks SkeletonResource_Hooks;

enum class SkeletonNameKind { Animations, Bones, Skins, Slots };

class CSkeletonResource {
 public:
  CSkeletonResource() = default;
  ~CSkeletonResource() { Destroy(); }
  CSkeletonResource(const CSkeletonResource&) = delete;
  CSkeletonResource& operator=(const CSkeletonResource&) = delete;

  // The texts of a version 2 or 3 payload, descrambled in place; page i takes
  // the sprite's frame i page entry (the last one serves further pages) and
  // its size from pageSizes (width, height pairs). Version 1 payloads are not
  // written by our builder: their pages get no texture.
  bool LoadEmbeddedPages(char* json, uint32_t jsonLength, char* atlasText, uint32_t atlasLength,
                         const int32_t* pageSizes, int32_t pageCount, const CSprite* sprite, int32_t version);
  // "dir/hero.json" reads "dir/hero.atlas" and "dir/hero.json", each from the
  // save area when it is there, else from the program folder.
  // With a request id the files are read in the background for that sprite
  // request (SpriteLoadRequest.h), which then owns the parse.
  bool LoadFromFile(const char* path, int32_t requestId = -1);
  bool LoadFilesSync(const std::string& name, const std::string& directory);
  bool LoadFilesAsync(const std::string& name, const std::string& directory, int32_t requestId);

  bool IsValid() const { return data != nullptr && atlas != nullptr; }
  // Frees the skeleton data, the clipper and the atlas (unloading the
  // textures made for file pages).
  void Destroy();

  // ---- drawing (SkeletonDraw.cpp): angles in degrees, colour 0xBBGGRR ----
  // A posed skeleton into the batch, slot by slot in draw order, turned by angle about (cx, cy).
  void RenderSkeleton(SkelSkeleton* skeleton, uint32_t colour, float alpha, float angle, float cx, float cy);
  // The skeletal branch of sprite drawing: the current skeleton instance's own state, else a temporary one.
  void DrawForSprite(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha, const CSprite* sprite);
  void DrawSkeleton(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha, CInstance* instance,
                    const CSprite* sprite);
  void DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                        float yscale, float angle, uint32_t colour, float alpha);
  void DrawSkeletonInstance(const CSkeletonAnimState* source, const char* animation, const char* skin, float frame,
                            float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
  // The colour argument is not used: the lines take the current drawing colour.
  void DrawSkeletonCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                             float angle, uint32_t colour, const CSprite* sprite);
  // Names of the slots whose unrotated attachments hold the point, top-most first, into a ds_list.
  void FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame, float x, float y,
                        float xscale, float yscale, float angle, float px, float py, int32_t list);

  // ---- queries (SkeletonCollision.cpp) ----
  void GetSlotData(int32_t list) const;
  void ListNames(int32_t list, SkeletonNameKind kind) const;
  std::vector<std::string> GetSlotAttachmentNames(const char* slot) const;  // byte order, each once
  int32_t GetAtlasTextureId(int32_t page) const;
  int32_t GetAtlasPageCount() const;
  bool IsPremultiplied() const { return premultiplied; }

  SkelSkeletonData* data = nullptr;
  SkelAtlas* atlas = nullptr;
  SkelSkeletonClipping* clipper = nullptr;
  bool premultiplied = false;
  std::string errorText;  // the reader's reason when there is no skeleton data

 private:
  void ReadSkeleton(const char* json, std::size_t length);
};

// The background parse (a worker, under the load manager's lock): the atlas
// with the request as its renderer object, so each page is listed on the
// request for its texture later, then the skeleton data; false (with
// "Error: %s\n") when there is none.
bool SkeletonResource_ParseForRequest(CSkeletonResource* resource, SpriteLoadRequest* request, const char* atlasText,
                                      std::size_t atlasLength, const char* json, std::size_t jsonLength);

// Outlines of bounding polygons and their box, in the current drawing colour.
void Skeleton_DrawBounds(const SkelSkeletonBounds* bounds);
void Skeleton_DrawBoundsLine(float x1, float y1, float x2, float y2);
// The box (left, top, right, bottom; whole numbers) of what a fresh state of the sprite shows in its current pose,
// else at the start of the first animation that shows anything; false when nothing is ever shown.
bool Skeleton_GetSpriteBounds(const CSprite* sprite, float box[4]);
// The resource of a skeletal sprite, or null.
CSkeletonResource* Skeleton_SpriteResource(const CSprite* sprite);

// The atlas page hooks, the skeleton text reader and the sprite loader's
// kind-2 payload hook.
void SkeletonResource_InstallHooks();
// Points the skeletal runtime's blocks at the memory manager. Called before
// any skeleton exists (registration, and each time the sprite table starts
// empty), so no block crosses from one allocator to the other.
void SkeletonResource_UseEngineMemory();
// The skeleton reader of the resource hooks: the skeletal runtime's JSON reader.
SkelSkeletonData* SkeletonResource_ReadSkeletonText(SkelAtlas* atlas, const char* json, std::size_t length,
                                                    std::string* error);
