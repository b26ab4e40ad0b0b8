// A room-render world for layer effects: the script registry in place of a
// data file's scripts (so constructor scripts can be found), shaders and
// effect descriptions loaded from chunks the data-file writer builds, and
// the surface drawer faked into the render log.
// Invariant: every test leaves the effects manager, the effects hooks, the
// shader table and the script hooks as it found them.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/Effects.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/script/ScriptHooks.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/GCHolders.h"
#include "tests/graphics/room_render_fixture.h"
#include "tools/datafile/DataFileEffectWriter.h"

class EffectsTest : public RoomRenderTest {
 protected:
  void SetUp() override {
    RoomRenderTest::SetUp();
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    savedScripts_ = Script_Hooks;
    ScriptRegistry_UseWithoutDataFile();
    savedEffects_ = Effects_Hooks;
    Effects_Hooks = EffectsHooks{};
    g_EffectsManager.ResetForTests();
    Shader_InstallHooks();
  }
  void TearDown() override {
    g_EffectsManager.ResetForTests();
    Shader_FreeAll();
    ShaderProgram_ResetForTests();
    Effects_Hooks = savedEffects_;
    ScriptRegistry_ForgetStaticStructs();
    Script_Hooks = savedScripts_;
    RoomRenderTest::TearDown();
    // Method values made for constructors die with the collector's objects.
    Method_ResetCache();
  }

  // Loads the shaders, then the effect descriptions, from one file; returns
  // whether the FEDS loader accepted its chunk.
  bool LoadEffects(const std::vector<DataFileEffectDesc>& effects, const std::vector<DataFileShaderDesc>& shaders = {}) {
    CDataFileWriter w;
    if (!shaders.empty()) DataFileWrite_SHDR(w, shaders);
    DataFileWrite_FEDS(w, effects);
    fxImage_ = w.Finish();
    GameData_SetWalkImage(fxImage_.Data(), fxImage_.Size());
    if (!shaders.empty()) {
      const uint32_t at = fxImage_.ChunkData("SHDR");
      Shader_LoadChunk(fxImage_.Data() + at, fxImage_.GetU32(at - 4), fxImage_.Data());
    }
    const uint32_t at = fxImage_.ChunkData("FEDS");
    return FEDS_Load(fxImage_.Data() + at, fxImage_.GetU32(at - 4), fxImage_.Data());
  }

  // A filter shader for an effect: float uniforms as given, every built-in uniform.
  static DataFileShaderDesc Filter(const std::string& effect, std::vector<DataFileFilterUniform> uniforms = {},
                                   std::vector<std::string> samplers = {}) {
    DataFileFilterShaderDesc d;
    d.effect = effect;
    d.uniforms = {{"kvg_vTime"},
                  {"kvg_pTime"},
                  {"kvg_pSurfaceDimensions", false, 2},
                  {"kvg_pSurfaceTexelSize", false, 2},
                  {"kvg_pCamOffset", false, 2},
                  {"kvg_pPreMultiplyAlpha"}};
    d.uniforms.insert(d.uniforms.end(), uniforms.begin(), uniforms.end());
    d.samplers = std::move(samplers);
    d.body = "o_colour = texture(kvg_BaseTexture, v_uv);";
    return DataFileFilterShader(d);
  }

  static CValue FxValue(EffectInstance* fx) { return CValue::Object(fx); }

  DataFileImage fxImage_;

 private:
  ScriptHooks savedScripts_{};
  EffectsHooks savedEffects_{};
};
