// The texture and texture-group built-ins of the "Resource.." group. A first
// argument that is a string names a group (any case); anything else is a
// texture id. Every error is a console line and a -1 (0 for
// texture_is_ready) except the list built-ins' argument count.
#include "engine/sprite/TextureGroupBuiltins.h"

#include <algorithm>
#include <string>

#include "engine/graphics/GPUTexture.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

// Lets scripts prefetch, flush, load, unload, list and query texture pages, by group name or by
// single texture id. Most functions store their failure value first and replace it only once the
// work has succeeded. Group lookups go to the group table, while queued work goes through the
// TextureLoadManager, which may be absent. TextureGroupBuiltins_Install wraps the group's
// registration, so that Bind runs after the placeholders exist. The debug panel reads the same
// group flags and draws through these hooks, which start out null.
TextureGroupHooks TextureGroup_Hooks{};

namespace {

// The registration that was installed before ours, called first by ResourceWithTextures; null when
// there was none.
BuiltinGroupRegister g_resourceBeforeTextures = nullptr;

// Reads args[0] unconditionally, so a function that accepts no arguments at all must test argc
// before calling it.
bool IsName(const RValue* args) { return RValue_Kind(&args[0]) == VALUE_STRING; }

// Stricter than having a texture: a substitute does not count, and the GPU texture must have live
// objects.
bool Resident(const TextureEntry* e) {
  return e != nullptr && e->gpuTexture != nullptr && !e->substitute && GR_Texture_HasLiveObjects(e->gpuTexture);
}

// The group named by argument 0, with "<what>(): Texture group %s not found\n"
// when there is none.
TextureGroup* NamedGroup(const RValue* args, const char* format, int32_t* index) {
  // The index is written only on a match, which is why callers preset it to -1. The format must
  // contain exactly one %s.
  const char* name = RValue_StringText(&args[0]);
  TextureGroup* g = TextureGroup_FindByName(name, index);
  if (g == nullptr) Platform_ConsolePrintf(PlatformConsole::Debug, format, name != nullptr ? name : "");
  return g;
}

// The lookup may return no entry, one without a GPU texture or one standing on a substitute; in
// those cases nothing is prefetched.
void PrefetchPage(int32_t texture) {
  TextureEntry* e = Texture_GetForUse(texture, true, true, false, false);
  if (e != nullptr && !e->substitute && e->gpuTexture != nullptr) GR_Texture_Prefetch(e->gpuTexture);
}

void F_TexturePrefetch(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // This stays the result even when the prefetch works, so scripts cannot read success from it.
  RValue_SetReal(result, -1);
  if (IsName(args)) {
    int32_t index = -1;
    TextureGroup* g = NamedGroup(args, "texture_prefetch(): Texture group %s not found\n", &index);
    if (g == nullptr) return;
    for (int32_t texture : g->textures) PrefetchPage(texture);
    // The group's flags are recomputed once, after all its pages have been tried, since fetched
    // depends on every page.
    TextureGroup_UpdateState(index);
    return;
  }
  const int32_t texture = ZqrGI32(args, 0);
  PrefetchPage(texture);
  // A group number outside the table makes TextureGroup_UpdateState return at once, so a texture
  // without a valid group needs no test here.
  if (const TextureEntry* e = Texture_GetEntry(texture)) TextureGroup_UpdateState(e->group);
}

void F_TextureFlush(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1);
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (IsName(args)) {
    int32_t index = -1;
    TextureGroup* g = NamedGroup(args, "texture_flush(): Texture group %s not found\n", &index);
    if (g == nullptr) return;
    // Pending requests are cancelled before the pages are flushed; in the reverse order one could
    // still complete after the flush.
    if (manager != nullptr) manager->CancelGroupRequests(index, true);
    for (int32_t texture : g->textures) {
      const TextureEntry* e = Texture_GetEntry(texture);
      // Entries on a substitute are passed over, so a texture standing in for a page is not
      // flushed on that page's behalf.
      if (e != nullptr && e->gpuTexture != nullptr && !e->substitute) FlushD3DTexture(e->gpuTexture);
    }
    return;
  }
  const int32_t texture = ZqrGI32(args, 0);
  if (manager != nullptr) manager->CancelTextureRequests(texture, true);
  const TextureEntry* e = Texture_GetEntry(texture);
  if (e != nullptr && e->gpuTexture != nullptr && !e->substitute) FlushD3DTexture(e->gpuTexture);
}

void F_TextureIsReady(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, 0);
  if (IsName(args)) {
    TextureGroup* g = NamedGroup(args, "texture_is_ready(): Texture group %s not found\n", nullptr);
    if (g == nullptr) return;
    // The first page that is not resident settles the answer as 0. A group with no pages falls
    // through the loop and counts as ready.
    for (int32_t texture : g->textures) {
      if (!Resident(Texture_GetEntry(texture))) return;
    }
    RValue_SetReal(result, 1);
    return;
  }
  if (Resident(Texture_GetEntry(ZqrGI32(args, 0)))) RValue_SetReal(result, 1);
}

void F_TexturegroupLoad(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (argc < 1 || !IsName(args)) return;
  int32_t index = -1;
  if (NamedGroup(args, "texturegroup_load(): Texture group \"%s\" not found\n", &index) == nullptr) return;
  // With the name alone, prefetching is on; a second argument decides it otherwise.
  const bool prefetch = argc == 1 ? true : ZqrGB(args, 1);
  TextureLoadManager* manager = TextureLoadManager::Get();
  // Whether the load runs in the background is the manager's setting, not an argument. The result
  // becomes 0 only if a manager exists and accepts the request.
  if (manager != nullptr && manager->LoadGroup(index, prefetch, manager->asynchronous)) RValue_SetReal(result, 0);
}

void F_TexturegroupUnload(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1);
  if (!IsName(args)) return;
  int32_t index = -1;
  if (NamedGroup(args, "texturegroup_load(): Texture group %s not found\n", &index) == nullptr) return;
  TextureLoadManager* manager = TextureLoadManager::Get();
  // As with loading, 0 reports success and the preset -1 covers both a missing manager and a
  // refusal.
  if (manager != nullptr && manager->UnloadGroup(index)) RValue_SetReal(result, 0);
}

void F_TexturegroupGetStatus(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1);
  if (!IsName(args)) return;
  int32_t index = -1;
  TextureGroup* g = NamedGroup(args, "texturegroup_load(): Texture group %s not found\n", &index);
  if (g == nullptr) return;
  const int32_t status = TextureGroup_GetStatus(index);
  // The group was just found, so -1 here means that it is not fetched and there is no load manager
  // to ask.
  if (status == -1) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "texturegroup_load(): Texture group %s status can't be determined\n",
                           g->name != nullptr ? g->name : "");
    return;
  }
  RValue_SetReal(result, status);
}

// A new array as the result, n reals 0.
CountedArray* NewResultArray(RValue* result, int32_t n) {
  // The old value is released before its fields are overwritten; otherwise whatever it held would
  // be lost. The result then owns the new array.
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  if (n > 0) Array_SetLength(result->arr, n);
  return result->arr;
}

void F_TexturegroupGetNames(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  const int32_t count = TextureGroup_Count();
  if (count == 0) return;
  CountedArray* array = NewResultArray(result, count);
  // Each name lands at its group's own index, so the array follows the table's order although the
  // loop runs backwards.
  for (int32_t i = count - 1; i >= 0; --i) {
    const char* name = TextureGroup_Get(i)->name;
    RValue_AssignString(&array->items[i], name != nullptr ? name : "");
  }
}

// Shared body of the four list functions; the member pointer picks which of the group's lists is
// copied. A wrong argument count raises a script error, while an unknown group gives an empty
// array and not -1. A list of 4 and 7 becomes the reals 4.0 and 7.0.
void ListBuiltin(RValue* result, int32_t argc, RValue* args, const char* name,
                 const std::vector<int32_t> TextureGroup::*list) {
  RValue_SetReal(result, -1);
  if (argc != 1) {
    Error_Raise("%s() - needs the name of the texture group", name);
    return;
  }
  // A null name is accepted by the lookup and simply finds nothing.
  const TextureGroup* g = TextureGroup_FindByName(RValue_StringText(&args[0]), nullptr);
  const std::vector<int32_t>* values = g != nullptr ? &(g->*list) : nullptr;
  CountedArray* array = NewResultArray(result, values != nullptr ? int32_t(values->size()) : 0);
  for (size_t i = 0; values != nullptr && i < values->size(); ++i) {
    RValue_InitReal(&array->items[i], double((*values)[i]));
  }
}

void F_TexturegroupGetTextures(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The values are texture ids only once TextureGroups_ResolveTextureIds has run; until then they
  // are record indexes.
  ListBuiltin(result, argc, args, "texturegroup_get_textures", &TextureGroup::textures);
}
void F_TexturegroupGetSprites(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ListBuiltin(result, argc, args, "texturegroup_get_sprites", &TextureGroup::sprites);
}
void F_TexturegroupGetFonts(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ListBuiltin(result, argc, args, "texturegroup_get_fonts", &TextureGroup::fonts);
}
void F_TexturegroupGetTilesets(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ListBuiltin(result, argc, args, "texturegroup_get_tilesets", &TextureGroup::tilesets);
}

// Each argument is optional and changes its setting only when given. The result is -1 in every
// case.
void F_TexturegroupSetMode(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager == nullptr) return;
  // The script's flag is the opposite of the manager's: true turns loading on demand off.
  if (argc >= 1) manager->loadOnDemand = !ZqrGB(args, 0);
  if (argc >= 2) {
    manager->showDebugInfo = ZqrGB(args, 1);
    if (TextureGroup_Hooks.debugFlags) {
      if (manager->showDebugInfo) {
        // Showing the panel needs the overlay as well, so both bits are set. Hiding it clears the
        // panel's bit alone and leaves the overlay's bit as it was.
        TextureGroup_Hooks.debugFlags(kDebugFlagTextureGroupPanel | kDebugFlagOverlay, 0);
      } else {
        TextureGroup_Hooks.debugFlags(0, kDebugFlagTextureGroupPanel);
      }
    }
  }
  if (argc >= 3) {
    int32_t sprite = ZqrGI32(args, 2);
    if (!Sprite_Exists(sprite)) {
      Platform_ConsolePrintf(PlatformConsole::Debug,
                             "texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                             sprite);
      // The setting is still stored, so a bad sprite number replaces an earlier choice with -1.
      sprite = -1;
    }
    manager->fallbackSprite = sprite;
  }
}

void F_TextureDebugMessages(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1);
  GR_SetTextureDebugLevel(ZqrGI32(args, 0));
}

// Bind matches entries by name and passes on only the name and the function.
const BuiltinListEntry kTextureBuiltins[] = {
    {"texture_is_ready", &F_TextureIsReady, 1},
    {"texture_prefetch", &F_TexturePrefetch, 1},
    {"texture_flush", &F_TextureFlush, 1},
    {"texturegroup_get_textures", &F_TexturegroupGetTextures, 1},
    {"texturegroup_get_sprites", &F_TexturegroupGetSprites, 1},
    {"texturegroup_get_fonts", &F_TexturegroupGetFonts, 1},
    {"texturegroup_get_tilesets", &F_TexturegroupGetTilesets, 1},
    {"texturegroup_get_names", &F_TexturegroupGetNames, 0},
    {"texturegroup_load", &F_TexturegroupLoad, -1},
    {"texturegroup_unload", &F_TexturegroupUnload, 1},
    {"texturegroup_get_status", &F_TexturegroupGetStatus, 1},
    {"texturegroup_set_mode", &F_TexturegroupSetMode, -1},
    {"texture_debug_messages", &F_TextureDebugMessages, 1},
};

void ResourceWithTextures() {
  // The placeholders must be registered first, because Bind skips names that it cannot find.
  if (g_resourceBeforeTextures) g_resourceBeforeTextures();
  TextureGroupBuiltins_Bind();
}

}  // namespace

// Goes over the groups twice: once to find the width of the name column, then to draw the rows.
// Without the text hook it does nothing.
void TextureGroup_DrawDebugInfo() {
  const TextureGroupHooks& h = TextureGroup_Hooks;
  if (h.drawOutlinedText == nullptr) return;
  constexpr uint32_t kOutline = 0xFF000000u;
  constexpr uint32_t kText = 0xFFFFFFFFu;
  const float line = h.lineHeight != nullptr ? h.lineHeight() : 14.0f;
  float width = 200.0f;
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
    const char* name = TextureGroup_Get(i)->name;
    // The status column moves right for long names. If the widest name measures 230, width becomes
    // 250 and the statuses start at x = 260.
    if (h.textWidth != nullptr) width = std::max(width, h.textWidth(name != nullptr ? name : "") + 20.0f);
  }
  h.drawOutlinedText(10, 100, kOutline, kText, "Texture Group Info");
  h.drawOutlinedText(10, 2 * line + 100, kOutline, kText, "Name:");
  h.drawOutlinedText(width + 10, 2 * line + 100, kOutline, kText, "Status:");
  // With the default line height of 14, the title is at 100, the column heads at 128 and the first
  // row at 142.
  float y = 3 * line + 100;
  TextureLoadManager* manager = TextureLoadManager::Get();
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
    const TextureGroup* g = TextureGroup_Get(i);
    // Skipped before y advances, so internal groups leave no gap in the list.
    if (TextureGroup_IsInternal(g)) continue;
    const char* status = "Unknown";
    // From here the cases mirror TextureGroup_GetStatus, with words for its numbers; a change to
    // one belongs in the other too. Without a manager, a group that is not fetched stays
    // "Unknown".
    if (g->fetched) {
      status = "Fetched";
    } else if (manager != nullptr) {
      // Held for both request lookups and released before the row is drawn.
      CCriticalSectionGuard lock(manager->Mutex());
      const int32_t request = manager->FindGroupRequest(i, false);
      if (request < 0) {
        status = g->loaded ? "Loaded" : "Unloaded";
      } else if (manager->FindGroupRequestById(request) == nullptr) {
        status = "Unloaded";
      } else {
        status = g->loaded ? "Loaded" : "Loading";
      }
    }
    h.drawOutlinedText(10, y, kOutline, kText, g->name != nullptr ? g->name : "");
    h.drawOutlinedText(width + 10, y, kOutline, kText, status);
    y += line;
  }
}

void TextureGroupBuiltins_Bind() {
  for (const BuiltinListEntry& e : kTextureBuiltins) {
    // A name missing from the function table is skipped and not added. Binding again just stores
    // the same functions.
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
  }
}

// Call this once, before the group is registered. When the placeholders are already in place, call
// TextureGroupBuiltins_Bind instead.
void TextureGroupBuiltins_Install() {
  g_resourceBeforeTextures = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceWithTextures);
}
