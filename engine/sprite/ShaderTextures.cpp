// The texture side of the shader built-ins: texture values (ids or page
// entries) decoded by the texture table, for texture_set_stage and the texel
// sizes. A value that names no loadable texture binds nothing and measures 1.
#include "engine/sprite/ShaderTextures.h"

#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/ShaderBuiltins.h"
#include "engine/sprite/TextureTable.h"

namespace {

void SetStage(int32_t stage, const RValue* value) {
  const TextureValue v = Texture_DecodeValue(value);
  if (v.kind != TextureValueKind::Id && v.kind != TextureValueKind::Entry) {
    // An invalid id unbinds the stage.
    if (GR_Hooks.setTexture != nullptr) GR_Hooks.setTexture(stage, nullptr);
    return;
  }
  const TextureEntry* e = Texture_GetForUse(v.id, false, false, false, true);
  if (e == nullptr) {
    if (v.kind == TextureValueKind::Id && GR_Hooks.setTexture != nullptr) GR_Hooks.setTexture(stage, nullptr);
    return;
  }
  if (GR_Hooks.setTexture != nullptr) GR_Hooks.setTexture(stage, e->gpuTexture);
}

double Texel(const RValue* value, bool width) {
  const TextureValue v = Texture_DecodeValue(value);
  if (v.kind != TextureValueKind::Id && v.kind != TextureValueKind::Entry) return 1.0;
  const TextureEntry* e = Texture_GetForUse(v.id, false, false, false, true);
  if (e == nullptr) return 1.0;
  return width ? e->texelWidth : e->texelHeight;
}

double TexelWidth(const RValue* value) { return Texel(value, true); }
double TexelHeight(const RValue* value) { return Texel(value, false); }

}  // namespace

void ShaderTextures_InstallHooks() {
  ShaderBuiltins_Hooks.setStage = SetStage;
  ShaderBuiltins_Hooks.texelWidth = TexelWidth;
  ShaderBuiltins_Hooks.texelHeight = TexelHeight;
}
