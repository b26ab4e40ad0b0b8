// Device object creation and release in one place, so that a device reset
// makes again exactly what it freed.
#include "engine/graphics/GpuResources.h"

#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexBuffer.h"

void GR_CreateGpuResources() {
  GR_D3D_ResetStateShadow();
  VertexBuilder_CreateDeviceObjects();
  GR_Textures_CreateDefaults();
  ShaderProgram_RecreateAll();
}

void GR_FreeGpuResources() {
  ShaderProgram_ReleaseAll();
  VertexBuffer_FreeAllGPU();
  GR_Textures_ReleaseDefaults();
  VertexBuilder_ReleaseDeviceObjects();
  GR_StateObjects().Release();
}
