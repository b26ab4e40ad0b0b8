// Waiting for the GL device's rasteriser: llvmpipe rasterises on worker
// threads after the draw calls return, so a benchmark that times raster work
// reads one pixel of the back buffer back, which returns only once every
// draw so far has landed.
// Invariant: the staging texture lives exactly as long as the waiter and is
// made on the device that is current when the waiter is made.
#pragma once

#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"

class CGLPixelWait {
 public:
  CGLPixelWait() {
    GpuTexture2DDesc desc;
    desc.width = desc.height = 1;
    desc.format = kGpuFormatB8G8R8A8Unorm;
    desc.usage = kGpuUsageStaging;
    desc.cpuAccessFlags = kGpuCpuAccessRead;
    GR_Device()->CreateTexture2D(desc, nullptr, &m_staging);
  }
  ~CGLPixelWait() {
    if (m_staging && GR_Device() != nullptr) GR_Device()->Release(m_staging);
  }
  CGLPixelWait(const CGLPixelWait&) = delete;
  CGLPixelWait& operator=(const CGLPixelWait&) = delete;

  void WaitForBackBuffer() {
    GpuDevice* device = GR_Device();
    GpuBox box;
    box.right = box.bottom = 1;
    device->CopySubresourceRegion(m_staging, 0, 0, 0, 0, GR_Display().backBuffer, 0, &box);
    GpuMappedSubresource mapped;
    if (!Gpu_Failed(device->Map(m_staging, 0, kGpuMapRead, 0, &mapped))) device->Unmap(m_staging, 0);
  }

 private:
  GpuTexture2D m_staging;
};
