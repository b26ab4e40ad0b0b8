// The font table, the FONT chunk, FreeType start-up and the SDF passes.
// Invariant: a slot is either empty (no font, no name) or holds a valid font
// and its name; a font that fails to build never reaches a slot.
#include "engine/graphics/FontTable.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/graphics/Font.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Shader.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Utf8.h"

namespace {

// The slot owns its font: resetting or assigning `font` destroys the old one, so a pointer
// obtained from Font_Get dies with the delete, replacement or reload that touches the slot.
struct FontSlot {
  std::unique_ptr<CFontKvg> font;
  std::string name;
};

struct FontTableState {
  std::vector<FontSlot> slots;  // capacity slots; the first `count` are in use
  int32_t count = 0;
  FT_Library library = nullptr;
  // Last spread known to be set in FreeType. Font_BeginSDF compares against it to skip needless
  // property calls, so it changes only after a FreeType call has succeeded.
  int32_t spread = 8;
  int32_t shaders[3] = {-1, -1, -1};  // plain, effect, blur
  // Parallel to kFontSDFUniformNames: 0 to 7 belong to the effect shader, 8 and 9 to the blur
  // shader.
  int32_t handles[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Also serves as the "pass is open" flag: savedStage and savedFilters hold meaningful values
  // only while this is 0 or more.
  int32_t passInUse = -1;
  int32_t savedStage = 0;
  int32_t savedFilters[2] = {0, 0};
  // Lives outside the slots, so it has no index and survives FontDestroyAll; Font_FreeBuiltin is
  // what drops it.
  std::unique_ptr<CFontKvg> builtin;
};

// A function-local static is built on first use, so the table can be reached even from the static
// initialisers of other units.
FontTableState& Fonts() {
  static FontTableState s;
  return s;
}

int32_t FontInitLibraryDefault(FT_Library* library) { return FT_Init_FreeType(library); }
// Reads into a local FT_Int first, so `*spread` keeps the caller's value when FreeType reports an
// error. Returns the FreeType error code, 0 for success.
int32_t FontGetSpreadDefault(FT_Library library, int32_t* spread) {
  FT_Int value = 0;
  const FT_Error err = FT_Property_Get(library, "bsdf", "spread", &value);
  if (err == 0) *spread = value;
  return err;
}
// The property belongs to the library, not to a face: changing it for one font affects the glyphs
// of every font rendered afterwards.
int32_t FontSetSpreadDefault(FT_Library library, int32_t spread) {
  const FT_Int value = spread;
  return FT_Property_Set(library, "bsdf", "spread", &value);
}

const char* const kFontSDFShaderNames[3] = {"__zqr_sdf_shader", "__zqr_sdf_effect_shader", "__zqr_sdf_blur_shader"};
// The order is a contract: Font_InitSDFShaders looks up the first eight in the effect shader and
// the last two in the blur shader, and Font_BeginSDF writes them by fixed index.
const char* const kFontSDFUniformNames[10] = {"kvg_SDF_DrawGlow",     "kvg_SDF_Glow_MinMax",    "kvg_SDF_Glow_Col",
                                              "kvg_SDF_DrawOutline",  "kvg_SDF_Outline_Thresh", "kvg_SDF_Outline_Col",
                                              "kvg_SDF_Core_Thresh",  "kvg_SDF_Core_Col",       "kvg_SDF_Blur_MinMax",
                                              "kvg_SDF_Blur_Col"};

// Resets both the slot vector and the count, so the next appended font gets index 0 again and
// indices from before the call mean nothing.
void FontDestroyAll() {
  FontTableState& s = Fonts();
  s.slots.clear();
  s.slots.shrink_to_fit();
  s.count = 0;
}

// Appends a slot for a font that built; -1 (and nothing kept) otherwise.
int32_t FontAppend(std::unique_ptr<CFontKvg> font) {
  if (!font->IsValid()) return -1;
  FontTableState& s = Fonts();
  // Grows by five empty slots when full: the first font takes an empty table to 5 slots, the sixth
  // takes it to 10. After a chunk of 3 fonts, the next font gets index 3 and capacity becomes 8.
  if (s.count >= static_cast<int32_t>(s.slots.size())) s.slots.resize(s.slots.size() + 5);
  const int32_t index = s.count++;
  char name[32];
  std::snprintf(name, sizeof name, "__newfont%d", index);
  s.slots[size_t(index)].font = std::move(font);
  s.slots[size_t(index)].name = name;
  return index;
}

// Builds the character map for a sprite whose frames follow consecutive code points: with `first`
// 65 and three frames the result is "ABC". Without the sprite hook, or when it refuses the sprite,
// the map is empty.
std::string FontFirstCharacters(int32_t sprite, int32_t first) {
  FontSpriteInfo info;
  if (Font_Hooks.spriteInfo == nullptr || !Font_Hooks.spriteInfo(sprite, &info)) return std::string();
  std::string map;
  for (int32_t i = 0; i < info.frameCount; ++i) {
    char bytes[8];
    char* w = bytes;
    UTF8_PutChar(&w, static_cast<uint32_t>(first + i));
    // UTF8_PutChar moves `w` past what it wrote, so the difference is the encoded length; the
    // bytes carry no terminator.
    map.append(bytes, size_t(w - bytes));
  }
  return map;
}

// Swaps the font but leaves index and name alone, so references held by scripts and lookups by
// name keep working. Validity is tested before the move, which leaves the old font in place when
// the new one failed to build.
bool FontReplace(int32_t index, std::unique_ptr<CFontKvg> font) {
  if (!Font_Exists(index) && (index < 0 || index >= Font_Count())) return false;
  if (!font->IsValid()) return false;
  Fonts().slots[size_t(index)].font = std::move(font);
  return true;
}

// Font_BeginSDF itself makes its shader the pending one, so a pending shader counts as the user's
// only while no SDF pass is open.
bool FontUserShaderSet() { return Shader_Pending() != nullptr && Font_SDFPassInUse() < 0; }

// The lowest byte becomes the first component and bits 24 to 31 are ignored, since alpha comes
// separately: 0x00FF8000 with alpha 1 gives about (0, 0.5, 1, 1).
void FontSetColour(int32_t handle, uint32_t colour, float alpha) {
  const float v[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                      float((colour >> 16) & 0xFF) / 255.0f, alpha};
  Shader_SetUniformFloats(handle, 4, v);
}

void FontSetFloat(int32_t handle, float a) {
  const float v[4] = {a, 0, 0, 0};
  Shader_SetUniformFloats(handle, 1, v);
}

void FontSetPair(int32_t handle, float a, float b) {
  const float v[4] = {a, b, 0, 0};
  Shader_SetUniformFloats(handle, 2, v);
}

}  // namespace

// Font_ShutdownFreeType does not go through this table: it hands the stored library pointer
// straight to FT_Done_FreeType, so a replaced initLibrary must still yield a real library if
// shutdown will run.
FontFreeTypeCalls Font_FreeType = {FontInitLibraryDefault, FontGetSpreadDefault, FontSetSpreadDefault};

FT_LibraryRec_* Font_Library() { return Fonts().library; }
int32_t Font_CurrentSpread() { return Fonts().spread; }

// Runs for each load: the FreeType library is created once and kept, while fonts, shader indices
// and uniform handles of the previous load are dropped.
void Font_Init() {
  FontTableState& s = Fonts();
  if (s.library == nullptr) {
    const int32_t err = Font_FreeType.initLibrary(&s.library);
    if (err != 0) {
      // Null after a failure lets the next Font_Init try again and makes Font_ShutdownFreeType do
      // nothing.
      s.library = nullptr;
      Platform_ConsolePrintf(PlatformConsole::Output, "Error while initialising FreeType %d\n", err);
    }
  }
  int32_t spread = s.spread;
  const int32_t err = Font_FreeType.getSpread(s.library, &spread);
  if (err != 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Couldn't get SDF spread value from FreeType %d\n", err);
  } else {
    s.spread = spread;
  }
  // The SDF shaders are found again after the chunks of this load.
  for (int32_t& shader : s.shaders) shader = -1;
  for (int32_t& handle : s.handles) handle = -1;
  FontDestroyAll();
}

void Font_ShutdownFreeType() {
  FontTableState& s = Fonts();
  if (s.library == nullptr) return;
  // Faces belong to the library: every font goes first.
  FontDestroyAll();
  FT_Done_FreeType(s.library);
  s.library = nullptr;
}

// The chunk holds a count and then that many offsets of font records, which start with the offset
// of their name. One unreadable record makes the result false, yet the loop goes on, so the
// readable fonts are still loaded.
bool Font_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  if (!c.Valid()) return false;
  // Comes after the validity test, so a chunk refused there leaves the existing fonts untouched.
  FontDestroyAll();
  uint32_t n = 0;
  // The count and the offset table must pass before `n` sizes the slots and before the loop reads
  // the offsets through a plain pointer.
  if (!c.U32(0, &n) || !c.Table(4, n, "font offsets")) return false;
  FontTableState& s = Fonts();
  s.slots.resize(n);
  s.count = static_cast<int32_t>(n);
  const int32_t version = GameData_FormatVersion();
  bool ok = true;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = DataFile_GetU32(chunk + 4 + 4 * i);
    // A zero offset is a gap, not an error: the slot stays empty but keeps its place, so later
    // fonts have the index of their chunk entry.
    if (at == 0) continue;
    const char* name = nullptr;
    uint32_t nameAt = 0;
    auto font = std::make_unique<CFontKvg>();
    if (!c.FileU32(at, &nameAt) || !c.Name(nameAt, &name, at) || !font->LoadFromData(c, at, version)) {
      c.RefuseRecord(i, at, "font record %u is not readable; its slot stays empty", i);
      ok = false;
      continue;
    }
    s.slots[i].font = std::move(font);
    s.slots[i].name = name != nullptr ? name : "";
  }
  return ok;
}

// Calls FreeTexture on each font before destroying it, a step the other callers of FontDestroyAll
// leave out. The FreeType library and the built-in font stay.
void Font_Shutdown() {
  for (FontSlot& slot : Fonts().slots) {
    if (slot.font) slot.font->FreeTexture();
  }
  FontDestroyAll();
}

int32_t Font_AddFile(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last) {
  return FontAppend(std::make_unique<CFontKvg>(file, size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  // The temporary map string lives until the end of this full expression, so its pointer is good
  // for the duration of the call and no longer.
  return Font_AddSpriteExt(sprite, FontFirstCharacters(sprite, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation) {
  return FontAppend(std::make_unique<CFontKvg>(sprite, map, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation) {
  return Font_ReplaceSpriteExt(index, sprite, FontFirstCharacters(sprite, first).c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation) {
  // Tested before the font is built, so a bad index costs no construction.
  if (index < 0 || index >= Font_Count()) return false;
  return FontReplace(index, std::make_unique<CFontKvg>(sprite, map, proportional, separation));
}

// Null covers both an index out of range and an emptied slot. The pointer is borrowed from the
// table.
CFontKvg* Font_Get(int32_t index) {
  if (index < 0 || index >= Font_Count()) return nullptr;
  return Fonts().slots[size_t(index)].font.get();
}

bool Font_Exists(int32_t index) { return Font_Get(index) != nullptr; }

// The count stays as it is, so the index is retired rather than handed to the next added font.
bool Font_Delete(int32_t index) {
  if (!Font_Exists(index)) return false;
  FontSlot& slot = Fonts().slots[size_t(index)];
  slot.font.reset();
  slot.name.clear();
  return true;
}

// Names need not be unique: the lowest index wins. The comparison is case-sensitive, and the font
// test keeps emptied slots from matching an empty name.
int32_t Font_FindByName(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < Font_Count(); ++i) {
    const FontSlot& slot = Fonts().slots[size_t(i)];
    if (slot.font && slot.name == name) return i;
  }
  return -1;
}

// The text belongs to the slot. Besides deletion, adding a font can end its life: growing the
// vector moves the slots, and a short std::string keeps its characters inside itself.
const char* Font_GetName(int32_t index) {
  return Font_Exists(index) ? Fonts().slots[size_t(index)].name.c_str() : "<undefined>";
}

int32_t Font_Count() { return Fonts().count; }
int32_t Font_Capacity() { return static_cast<int32_t>(Fonts().slots.size()); }

// Appends in ascending order without clearing what the caller's vector already holds.
void Font_CollectIds(std::vector<int32_t>* ids) {
  for (int32_t i = 0; i < Font_Count(); ++i) {
    if (Font_Exists(i)) ids->push_back(i);
  }
}

// ---- SDF passes ---------------------------------------------------------------------------

void Font_InitSDFShaders() {
  FontTableState& s = Fonts();
  for (int i = 0; i < 3; ++i) s.shaders[i] = Shader_FindByName(kFontSDFShaderNames[i]);
  const ShaderAsset* effect = Shader_Get(s.shaders[1]);
  const ShaderAsset* blur = Shader_Get(s.shaders[2]);
  for (int i = 0; i < 8; ++i) s.handles[i] = Shader_FindUniform(effect, kFontSDFUniformNames[i]);
  for (int i = 8; i < 10; ++i) s.handles[i] = Shader_FindUniform(blur, kFontSDFUniformNames[i]);
}

// Maps a distance to a field threshold that falls as the distance grows. With spread 8, x = 0
// gives 0.5, x = 4 gives 0.25, and x = 8 gives 0, clamped to 0.001. The spread must not be zero.
float Font_SDFThreshold(float x, int32_t spread) {
  const float f = 1.0f / (2.0f * float(spread));
  return std::clamp(1.0f - (x * f + 0.5f), 0.001f, 0.9999f);
}

// Tells whether Font_BeginSDF with `shadowPass` would select the blur pass. Effects given by the
// caller replace the font's own entirely, as they do there.
bool Font_NeedsShadowPass(const CFontKvg* font, const FontEffects* effects) {
  if (font == nullptr || FontUserShaderSet() || !font->IsSDF()) return false;
  const FontEffects& e = effects != nullptr ? *effects : font->Effects();
  return e.enabled && e.dropShadowEnable;
}

void Font_BeginSDF(CFontKvg* font, bool shadowPass, const FontEffects* effects) {
  if (font == nullptr) return;
  FontTableState& s = Fonts();
  // Done before the user-shader test below, because glyphs rendered into the cache need this
  // font's spread whichever shader draws them. On failure s.spread stays, so the next call tries
  // again.
  if (font->HasGlyphCache() && font->GetSDFSpread() != s.spread) {
    if (Font_FreeType.setSpread(s.library, font->GetSDFSpread()) != 0) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Could not set spread value of %d for SDF rendering of font %s\n",
                             font->GetSDFSpread(), font->HasFontName() ? font->GetFontName() : "unknown");
    } else {
      s.spread = font->GetSDFSpread();
    }
  }
  const FontEffects& e = effects != nullptr ? *effects : font->Effects();
  if (FontUserShaderSet()) return;
  // Disabled effects give the plain pass even when a shadow is asked for; a shadow request without
  // an enabled drop shadow falls back to the effect pass.
  const int32_t pass = !e.enabled ? 0 : (shadowPass && e.dropShadowEnable ? 2 : 1);
  ShaderAsset* shader = Shader_Get(s.shaders[pass]);
  // A nested begin stops here, before it could overwrite the saved filters with the values this
  // function forces.
  if (shader == nullptr || s.passInUse >= 0) return;
  Shader_SetPending(shader);
  Shader_Apply();
  const int32_t spread = font->GetSDFSpread();
  auto T = [spread](float x) { return Font_SDFThreshold(x, spread); };
  const float th = e.thickness;
  if (pass == 1) {
    FontSetFloat(s.handles[0], e.glowEnable ? 1.0f : 0.0f);
    // Thresholds fall with distance, so the outer end comes first to give (min, max): spread 8,
    // thickness 0, glow from 0 to 4 yields (0.25, 0.5).
    FontSetPair(s.handles[1], T(th + e.glowEnd), T(th + e.glowStart));
    FontSetColour(s.handles[2], e.glowColour, e.glowAlpha);
    FontSetFloat(s.handles[3], e.outlineEnable ? 1.0f : 0.0f);
    FontSetFloat(s.handles[4], T(th + e.outlineDistance));
    FontSetColour(s.handles[5], e.outlineColour, e.outlineAlpha);
    FontSetFloat(s.handles[6], T(th));
    FontSetColour(s.handles[7], e.coreColour, e.coreAlpha);
  } else if (pass == 2) {
    const float h = e.dropShadowSoftness * 0.5f;
    const float f = 1.0f / (2.0f * float(spread));
    // Half the softness lies on either side of the thickness: spread 8, thickness 0 and softness 4
    // give (0.375, 0.625). The second value is written out without the clamp of T.
    FontSetPair(s.handles[8], T(th + h), 1.0f - ((th - h) * f + 0.5f));
    FontSetColour(s.handles[9], e.dropShadowColour, e.dropShadowAlpha);
  }
  RenderStateManager& rs = GR_RenderStates();
  // The stage is saved along with its filters, so Font_EndSDF restores the same stage even if the
  // base texture stage differs by then.
  s.savedStage = Shader_BaseTextureStage();
  s.savedFilters[0] = rs.GetSamplerState(s.savedStage, 0);
  s.savedFilters[1] = rs.GetSamplerState(s.savedStage, 1);
  rs.SetSamplerState(s.savedStage, 0, 1);
  rs.SetSamplerState(s.savedStage, 1, 1);
  s.passInUse = pass;
}

void Font_EndSDF() {
  FontTableState& s = Fonts();
  if (s.passInUse < 0) return;
  RenderStateManager& rs = GR_RenderStates();
  rs.SetSamplerState(s.savedStage, 0, s.savedFilters[0]);
  rs.SetSamplerState(s.savedStage, 1, s.savedFilters[1]);
  s.passInUse = -1;
  // Null is the earlier state: Font_BeginSDF opens a pass only when no shader was pending.
  Shader_SetPending(nullptr);
  Shader_Apply();
}

int32_t Font_SDFPassInUse() { return Fonts().passInUse; }

// ---- the built-in font ----------------------------------------------------------------------

CFontKvg* Font_Builtin() {
  FontTableState& s = Fonts();
  if (!s.builtin) s.builtin = std::make_unique<CFontKvg>(Font_BuiltinRecord());
  return s.builtin.get();
}

void Font_FreeBuiltin() { Fonts().builtin.reset(); }
