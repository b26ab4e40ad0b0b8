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

#include "engine/sprite/skeletal/Skeletal.h"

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
