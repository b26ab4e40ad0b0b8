// The font table: index (the font reference scripts hold) to font and asset
// name, the FreeType library, and the signed-distance passes around text.
// Invariants: slots are never reused (count only grows until the table is
// emptied), a freed slot holds no font and no name, and count <= capacity;
// at most one SDF pass is in use at a time, and Font_EndSDF restores exactly
// the filters Font_BeginSDF saved.
#pragma once

#include <cstdint>
#include <vector>

class CFontKvg;
struct FontEffects;
struct FT_LibraryRec_;

constexpr uint32_t REFTYPE_FONT = 0x1000006;

// The FreeType calls start-up makes, replaceable so tests can fail them.
struct FontFreeTypeCalls {
  int32_t (*initLibrary)(FT_LibraryRec_** library);
  int32_t (*getSpread)(FT_LibraryRec_* library, int32_t* spread);
  int32_t (*setSpread)(FT_LibraryRec_* library, int32_t spread);
};
extern FontFreeTypeCalls Font_FreeType;
FT_LibraryRec_* Font_Library();
// FreeType's current "bsdf" spread (8 before any change).
int32_t Font_CurrentSpread();

void Font_Init();
// Ends the FreeType library (no font may be left from a file).
void Font_ShutdownFreeType();
bool Font_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
void Font_Shutdown();
int32_t Font_AddFile(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation);
CFontKvg* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
bool Font_Delete(int32_t index);
int32_t Font_FindByName(const char* name);
const char* Font_GetName(int32_t index);
int32_t Font_Count();
int32_t Font_Capacity();
void Font_CollectIds(std::vector<int32_t>* ids);

// ---- SDF passes ----
void Font_InitSDFShaders();
bool Font_NeedsShadowPass(const CFontKvg* font, const FontEffects* effects);
void Font_BeginSDF(CFontKvg* font, bool shadowPass, const FontEffects* effects);
void Font_EndSDF();
// -1 none, 0 plain, 1 effect, 2 blur.
int32_t Font_SDFPassInUse();
// T(x) of the SDF thresholds for a spread.
float Font_SDFThreshold(float x, int32_t spread);

// ---- the built-in default font ----
CFontKvg* Font_Builtin();
void Font_FreeBuiltin();

// Installs the FONT loader, the start-up steps and the font built-ins.
void Fonts_Register();
