// A started graphics device for the library's drawing tests: the display on
// the device of the process (recording, or GL under ENGINE_GPU=gl), a
// 64 x 64 back buffer, the test's shaders loaded from a writer-built SHDR
// chunk (asset i is shaders[i]) and a frame begun; the library's own
// shaders as the data-file writer ships them, or two stand-ins for the text
// shaders, whose programs declare the uniforms the page's draws set.
// Invariant: Stop puts back the graphics tables, the shader table, the
// vertex buffers and formats and the render states Start found or made.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/graphics/View.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuDevice.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "tools/datafile/DataFileBakeShaders.h"
#include "tools/datafile/DataFileEffectWriter.h"
#include "tools/datafile/DataFileTextShaders.h"
#include "tools/datafile/DataFileWriter.h"

// `shaders` written as a SHDR chunk into `image` and loaded (asset i is
// shaders[i]); the image must outlive the shader table, which reads its
// programs from there. False when the chunk was refused.
inline bool TextDevice_LoadShaders(const std::vector<DataFileShaderDesc>& shaders, DataFileImage* image) {
  CDataFileWriter w;
  DataFileWrite_SHDR(w, shaders);
  *image = w.Finish();
  const uint32_t at = image->ChunkData("SHDR");
  GameData_SetWalkImage(image->Data(), image->Size());
  return Shader_LoadChunk(image->Data() + at, image->GetU32(at - 4), image->Data());
}

class TextDeviceScope {
 public:
  static constexpr int32_t kBackBuffer = 64;

  void Start(const std::vector<DataFileShaderDesc>& shaders) {
    states_ = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GR_DisplayResetForTests();
    {
      CConsoleCapture quiet(PlatformConsole::Debug);
      ASSERT_TRUE(GR_D3D_Init(0, kBackBuffer, kBackBuffer, 0));
    }
    VertexBuilder_EndFrame();
    VertexBuilder_ResetDrawCalls();
    GR_SetView(0, 0, float(kBackBuffer), float(kBackBuffer), 0);
    GR_PrimitivesResetForTests();

    ASSERT_TRUE(TextDevice_LoadShaders(shaders, &image_));
    for (int32_t i = 0; i < int32_t(shaders.size()); ++i) {
      const ShaderAsset* a = Shader_Get(i);
      ASSERT_NE(a, nullptr);
      ASSERT_FALSE(a->hasError) << a->name << ": " << a->errorText;
    }
    ASSERT_TRUE(Start_Frame());
  }

  void Stop() {
    End_Frame(false);
    Sprite_FreeAll();
    Surface_ResetForTests();
    VertexBuffer_ResetForTests();
    Shader_FreeAll();
    GameData_SetWalkImage(nullptr, 0);
    GR_D3D_Finish();
    Textures_ClearTable();
    VertexBuilder_ResetForTests();
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GR_RenderStates() = states_;
  }

  // The library's six shaders: the four bake shaders, then the MSDF and
  // standard text shaders (assets 4 and 5) as the data-file writer ships them.
  static std::vector<DataFileShaderDesc> LibraryShaders() {
    std::vector<DataFileShaderDesc> shaders = DataFileQuillBakeShaders();
    for (const DataFileShaderDesc& s : DataFileQuillTextShaders()) shaders.push_back(s);
    return shaders;
  }

  // Stand-ins for the library's MSDF and standard text shaders: each draws
  // the base texture's colour; the MSDF one declares the four uniforms its
  // page draws set, in this order from offset 0 of its pixel block
  // (register 1): the texel size (2 floats), the range, the thickness
  // offset and the second-draw flag. After them (first in the standard
  // one) come the element's uniforms, so that none of its handles is -1.
  static std::vector<DataFileShaderDesc> StandInTextShaders() {
    const char body[] = "  o_colour = texture(kvg_BaseTexture, v_uv) * v_colour;";
    // The shipped shaders' own lists, so the stand-ins declare what they do.
    const std::vector<DataFileFilterUniform> element = DataFileQuillTextSharedUniforms();
    const std::vector<DataFileFilterUniform> own = DataFileQuillTextMsdfUniforms();
    DataFileFilterShaderDesc msdf;
    msdf.effect = "quill_stand_in_msdf";
    msdf.uniforms.assign(own.begin(), own.begin() + 4);
    msdf.uniforms.insert(msdf.uniforms.end(), element.begin(), element.end());
    msdf.uniforms.insert(msdf.uniforms.end(), own.begin() + 4, own.end());
    msdf.body = body;
    DataFileFilterShaderDesc standard;
    standard.effect = "quill_stand_in_standard";
    standard.uniforms = element;
    standard.body = body;
    return {DataFileFilterShader(msdf), DataFileFilterShader(standard)};
  }

 private:
  RenderStateManager states_;
  DataFileImage image_;
  CVirtualClock clock_{0};
  CClockOverride clockScope_{&clock_};
};
