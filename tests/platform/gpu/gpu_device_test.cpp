// Device life: creation over the driver list and feature levels, injected
// failures that give their code and a null object, device removal, the
// generation number, and the swap chain's rules for its buffers.
#include <cstdlib>

#include "engine/platform/gpu/GpuDisplay.h"
#include "tests/platform/gpu/gpu_fixture.h"

namespace gpu_device_test {

namespace {

using GpuDeviceTest = GpuTest;

// Ordered from highest to lowest because creation settles on the first entry the device supports.
// The cases below start at an index into this list, so its order is part of their meaning.
const GpuFeatureLevel kAllLevels[] = {kGpuLevel11_1, kGpuLevel11_0, kGpuLevel10_1, kGpuLevel10_0,
                                      kGpuLevel9_3,  kGpuLevel9_2,  kGpuLevel9_1};

// Each row describes a machine and a request. With hardware limited to 11_0, the full list skips
// 11_1 and gives 11_0. With the old runtime, the mere presence of 11_1 fails the whole call, and
// starting at index 1 succeeds.
TEST_F(GpuDeviceTest, CreationWalksDriversAndLevels) {
  struct Case {
    const char* what;
    bool hardware, warp, oldRuntime;
    GpuFeatureLevel max;
    GpuDriverType driver;
    uint32_t firstLevel;  // index into kAllLevels
    int32_t expect;
    GpuFeatureLevel level;
  };
  const Case cases[] = {
      {"11_0 hardware picks 11_0", true, true, false, kGpuLevel11_0, kGpuDriverHardware, 0, kGpuOk, kGpuLevel11_0},
      {"11_1 hardware picks 11_1", true, true, false, kGpuLevel11_1, kGpuDriverHardware, 0, kGpuOk, kGpuLevel11_1},
      {"old runtime refuses 11_1", true, true, true, kGpuLevel11_0, kGpuDriverHardware, 0, kGpuErrInvalidArg,
       kGpuLevel9_1},
      {"old runtime from 11_0", true, true, true, kGpuLevel11_0, kGpuDriverHardware, 1, kGpuOk, kGpuLevel11_0},
      {"no hardware", false, true, false, kGpuLevel11_0, kGpuDriverHardware, 0, kGpuErrUnsupported, kGpuLevel9_1},
      {"software fallback", false, true, false, kGpuLevel10_1, kGpuDriverWarp, 0, kGpuOk, kGpuLevel10_1},
      {"no reference driver", true, true, false, kGpuLevel11_0, kGpuDriverReference, 0, kGpuErrUnsupported,
       kGpuLevel9_1},
  };
  for (const Case& c : cases) {
    // A reference to settings shared by all creations, so each row sets all four fields; a field
    // left out would keep the value of the row before.
    GpuRecordConfig& config = GpuRecord_Config();
    config.hardwareAvailable = c.hardware;
    config.warpAvailable = c.warp;
    config.rejectsLevel11_1 = c.oldRuntime;
    config.maxFeatureLevel = c.max;
    std::unique_ptr<GpuDevice> device;
    // Rows that fail expect this same value back, as no level was chosen.
    GpuFeatureLevel level = kGpuLevel9_1;
    EXPECT_EQ(GpuRecord_CreateDevice(c.driver, kGpuCreateBgraSupport | kGpuCreateVideoSupport,
                                     kAllLevels + c.firstLevel, 7 - c.firstLevel, &device, &level),
              c.expect)
        << c.what;
    EXPECT_EQ(device != nullptr, c.expect == kGpuOk) << c.what;
    EXPECT_EQ(level, c.level) << c.what;
    if (device) {
      EXPECT_EQ(device->DriverType(), c.driver) << c.what;
    }
  }
}

TEST_F(GpuDeviceTest, EachCreationHasAHigherGeneration) {
  const uint32_t first = dev->Generation();
  // The global number follows the newest device, so it equals this device's own only until another
  // is created.
  EXPECT_EQ(Gpu_DeviceGeneration(), first);
  std::unique_ptr<GpuDevice> again;
  // A null list with a count of 0 is accepted, and so is a null output for the level.
  ASSERT_EQ(GpuRecord_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &again, nullptr), kGpuOk);
  EXPECT_GT(again->Generation(), first);
  EXPECT_EQ(Gpu_DeviceGeneration(), again->Generation());

  // A handle of the old device is refused by the new one.
  const GpuBuffer old = MakeBuffer(16, kGpuUsageDefault, kGpuBindVertexBuffer);
  // Creation hands back the base type; the validation messages are on the recording type.
  auto* second = static_cast<CGpuRecordingDevice*>(again.get());
  EXPECT_EQ(second->IASetVertexBuffer(old, 4, 0), kGpuErrInvalidArg);
  EXPECT_NE(second->ValidationErrors().at(0).find("another device"), std::string::npos);
}

TEST_F(GpuDeviceTest, InjectedFailuresHitTheNthCallOfTheirKindOnly) {
  // Counting starts at 1 and runs per kind of call: texture a passes, b is the second and fails,
  // and c passes again. The blend state calls in between have their own count.
  GpuRecord_InjectFailure(GpuCall::CreateTexture2D, 2, kGpuErrOutOfMemory);
  // The first blend state creation fails and the second succeeds, so this injection also fires
  // just once.
  GpuRecord_InjectFailure(GpuCall::CreateBlendState, 1, kGpuErrDeviceHung);
  GpuTexture2DDesc desc;
  desc.width = desc.height = 4;
  desc.format = kGpuFormatR8G8B8A8Unorm;
  desc.bindFlags = kGpuBindShaderResource;
  GpuTexture2D a, b, c;
  EXPECT_EQ(dev->CreateTexture2D(desc, nullptr, &a), kGpuOk);
  b.value = 1234;  // the failure must clear it
  EXPECT_EQ(dev->CreateTexture2D(desc, nullptr, &b), kGpuErrOutOfMemory);
  EXPECT_FALSE(b);
  EXPECT_EQ(dev->CreateTexture2D(desc, nullptr, &c), kGpuOk) << "an injection fires once";
  GpuBlendState blend;
  EXPECT_EQ(dev->CreateBlendState(GpuBlendDesc(), &blend), kGpuErrDeviceHung);
  EXPECT_FALSE(blend);
  EXPECT_EQ(dev->CreateBlendState(GpuBlendDesc(), &blend), kGpuOk);

  // Device creation itself, and counting that spans a re-created device.
  GpuRecord_InjectFailure(GpuCall::CreateDevice, 1, kGpuErrUnsupported);
  // The count belongs to the process and not to a device: the first map happens on the fixture's
  // device and the second on the one created after it.
  GpuRecord_InjectFailure(GpuCall::Map, 2, kGpuErrDeviceRemoved);
  std::unique_ptr<GpuDevice> next;
  // Uses up the creation failure, so the same request further down succeeds.
  EXPECT_EQ(GpuRecord_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &next, nullptr), kGpuErrUnsupported);
  EXPECT_EQ(next, nullptr);
  // Still made on the fixture's device, which the failed creation left working.
  const GpuBuffer buffer = MakeBuffer(16, kGpuUsageDynamic, kGpuBindVertexBuffer, kGpuCpuAccessWrite);
  GpuMappedSubresource map;
  ASSERT_EQ(dev->Map(buffer, 0, kGpuMapWriteDiscard, 0, &map), kGpuOk);
  dev->Unmap(buffer, 0);
  ASSERT_EQ(GpuRecord_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &next, nullptr), kGpuOk);
  auto* second = static_cast<CGpuRecordingDevice*>(next.get());
  GpuBufferDesc bd;
  bd.byteWidth = 16;
  bd.usage = kGpuUsageDynamic;
  bd.bindFlags = kGpuBindVertexBuffer;
  bd.cpuAccessFlags = kGpuCpuAccessWrite;
  GpuBuffer other;
  ASSERT_EQ(second->CreateBuffer(bd, nullptr, &other), kGpuOk);
  // The first map on this device but the second since the injection, so it is the one that fails.
  EXPECT_EQ(second->Map(other, 0, kGpuMapWriteDiscard, 0, &map), kGpuErrDeviceRemoved);
  EXPECT_EQ(map.data, nullptr);
}

TEST_F(GpuDeviceTest, ARemovedDeviceFailsEveryLaterCall) {
  const GpuBuffer buffer = MakeBuffer(16, kGpuUsageDefault, kGpuBindVertexBuffer);
  GpuSwapChainDesc sd;
  sd.width = 64;
  sd.height = 32;
  GpuSwapChain chain;
  ASSERT_EQ(dev->CreateSwapChain(sd, &chain), kGpuOk);
  // The reason given here is what GetDeviceRemovedReason returns. Later calls do not repeat it;
  // they all answer with the general device-removed code.
  dev->Remove(kGpuErrDeviceHung);
  EXPECT_EQ(dev->GetDeviceRemovedReason(), kGpuErrDeviceHung);

  GpuTexture2DDesc desc;
  desc.width = desc.height = 4;
  desc.format = kGpuFormatR8G8B8A8Unorm;
  GpuTexture2D texture;
  // This handle and the level count below start non-zero to show that failing calls reset them, to
  // an empty handle and to 0.
  texture.value = 5;
  uint32_t levels = 7;
  GpuMappedSubresource map;
  const float colour[4] = {};
  EXPECT_EQ(dev->CreateTexture2D(desc, nullptr, &texture), kGpuErrDeviceRemoved);
  EXPECT_FALSE(texture);
  EXPECT_EQ(dev->CheckMultisampleQualityLevels(kGpuFormatR8G8B8A8Unorm, 4, &levels), kGpuErrDeviceRemoved);
  EXPECT_EQ(levels, 0u);
  EXPECT_EQ(dev->Present(chain, 1, 0), kGpuErrDeviceRemoved);
  EXPECT_EQ(dev->ResizeBuffers(chain, 2, 32, 32, kGpuFormatB8G8R8A8Unorm, 0), kGpuErrDeviceRemoved);
  EXPECT_EQ(dev->IASetVertexBuffer(buffer, 4, 0), kGpuErrDeviceRemoved);
  EXPECT_EQ(dev->Draw(3, 0), kGpuErrDeviceRemoved);
  EXPECT_EQ(dev->Map(buffer, 0, kGpuMapRead, 0, &map), kGpuErrDeviceRemoved);
  EXPECT_EQ(dev->ClearRenderTargetView(GpuRenderTargetView(), colour), kGpuErrDeviceRemoved);
  // Objects can still be let go.
  EXPECT_EQ(dev->Release(buffer), kGpuOk);
  EXPECT_EQ(dev->Release(chain), kGpuOk);
}

// A buffer is kept alive by its handles, by views on it and by bindings of those views, and
// resizing needs all of them gone. The order below, release, then unbind, then resize, is
// therefore the one a caller has to follow.
TEST_F(GpuDeviceTest, SwapChainResizeNeedsEveryBufferReferenceGone) {
  GpuSwapChainDesc sd;
  sd.width = 640;
  sd.height = 480;
  sd.bufferCount = 1;
  GpuSwapChain chain;
  ASSERT_EQ(dev->CreateSwapChain(sd, &chain), kGpuOk);
  GpuTexture2D back;
  ASSERT_EQ(dev->GetBuffer(chain, 0, &back), kGpuOk);
  GpuTexture2D none;
  // The chain has one buffer, so index 0 is the only valid one.
  EXPECT_EQ(dev->GetBuffer(chain, 1, &none), kGpuErrInvalidCall);
  GpuRenderTargetView rtv;
  ASSERT_EQ(dev->CreateRenderTargetView(back, nullptr, &rtv), kGpuOk);
  ASSERT_EQ(dev->OMSetRenderTargets(1, &rtv, GpuDepthStencilView()), kGpuOk);
  // Gives up the test's own references to the buffer and its view; the render target binding is
  // now the last holder.
  dev->Release(back);
  dev->Release(rtv);
  // The binding still holds the buffer, as it does on Direct3D.
  EXPECT_EQ(dev->ResizeBuffers(chain, 2, 800, 600, kGpuFormatB8G8R8A8Unorm, 0), kGpuErrInvalidCall);
  EXPECT_NE(TakeValidation().find("still held"), std::string::npos);
  // Binding zero targets drops that last reference, and the same resize that was just refused goes
  // through.
  ASSERT_EQ(dev->OMSetRenderTargets(0, nullptr, GpuDepthStencilView()), kGpuOk);
  ASSERT_EQ(dev->ResizeBuffers(chain, 2, 800, 600, kGpuFormatB8G8R8A8Unorm, 0), kGpuOk);

  GpuSwapChainInfo info;
  ASSERT_TRUE(dev->SwapChainInfo(chain, &info));
  EXPECT_EQ(info.desc.width, 800u);
  EXPECT_EQ(info.desc.bufferCount, 2u);
  // The old handle was released before the resize, so the buffer has to be fetched again to see
  // the new storage.
  ASSERT_EQ(dev->GetBuffer(chain, 0, &back), kGpuOk);
  // 800 x 600 pixels of 4 bytes, 1920000 in all, shows that the storage was remade and not just
  // the description.
  EXPECT_EQ(dev->TextureLevel(back, 0)->size(), 800u * 600u * 4u);
  dev->Release(back);

  EXPECT_EQ(dev->Present(chain, 1, 0), kGpuOk);
  EXPECT_EQ(dev->Present(chain, 0, 0), kGpuOk);
  ASSERT_TRUE(dev->SwapChainInfo(chain, &info));
  // Two presents were made, with intervals 1 and then 0; the record keeps the last.
  EXPECT_EQ(info.presents, 2u);
  EXPECT_EQ(info.lastSyncInterval, 0u);
  dev->Release(chain);
  // With the back buffer and the chain released and nothing bound, no object may remain; a leaked
  // reference would show up here.
  EXPECT_EQ(dev->LiveObjects(), 0u);
}

// Creating a full-screen chain while covered still yields a usable chain, only windowed, together
// with a status that is neither kGpuOk nor an error. Switching an existing chain is different: it
// fails outright until the cover is gone.
TEST_F(GpuDeviceTest, FullScreenIsRefusedWhileOccluded) {
  // Occlusion is display state held outside the device, so it stays in force until it is switched
  // off below.
  GpuDisplay_SetOccluded(true);
  GpuSwapChainDesc sd;
  sd.width = 320;
  sd.height = 200;
  sd.windowed = false;
  GpuSwapChain chain;
  EXPECT_EQ(dev->CreateSwapChain(sd, &chain), kGpuStatusOccluded);
  ASSERT_TRUE(chain) << "occluded is a success status";
  GpuSwapChainInfo info;
  ASSERT_TRUE(dev->SwapChainInfo(chain, &info));
  // Full screen was asked for, but the chain reports itself as windowed.
  EXPECT_FALSE(info.fullscreen);
  EXPECT_EQ(dev->SetFullscreenState(chain, true), kGpuErrNotCurrentlyAvailable);
  GpuDisplay_SetOccluded(false);
  EXPECT_EQ(dev->SetFullscreenState(chain, true), kGpuOk);
  ASSERT_TRUE(dev->SwapChainInfo(chain, &info));
  EXPECT_TRUE(info.fullscreen);
}

// Follows one texture through its three holders in turn: its handle, a view on it, and the slot
// the view is bound to. Releasing the handle ends the handle at once, while the storage lives on
// until the last holder lets go.
TEST_F(GpuDeviceTest, ReleasedHandlesAreRefusedButViewsKeepTheirTexture) {
  const GpuTexture2D texture = MakeTexture(4, 4, kGpuFormatR8G8B8A8Unorm, kGpuBindShaderResource);
  GpuShaderResourceView view;
  ASSERT_EQ(dev->CreateShaderResourceView(texture, nullptr, &view), kGpuOk);
  EXPECT_EQ(dev->Release(texture), kGpuOk);
  EXPECT_NE(dev->TextureLevel(texture, 0), nullptr) << "the view keeps the texture alive";
  EXPECT_EQ(dev->PSSetShaderResources(0, 1, &view), kGpuOk);
  // The texture is still alive through the view, yet its handle has already been given up, so a
  // second release is an error.
  EXPECT_EQ(dev->Release(texture), kGpuErrInvalidArg) << "released twice";
  EXPECT_NE(TakeValidation().find("was released"), std::string::npos);
  // From here on, only the shader slot keeps the view, and through it the texture.
  dev->Release(view);
  const GpuShaderResourceView none;
  // An empty view clears the slot, and that releases the whole chain of references.
  ASSERT_EQ(dev->PSSetShaderResources(0, 1, &none), kGpuOk);
  EXPECT_EQ(dev->TextureLevel(texture, 0), nullptr) << "unbinding the last view frees it";
  EXPECT_EQ(dev->LiveObjects(), 0u);
}

TEST_F(GpuDeviceTest, ObjectsWhoseIdsShareTheLowBitsAreToldApart) {
  // A vertex buffer and, 256 ids on, a constant buffer: looked up in turn,
  // each call must find its own object, and a released one none.
  const GpuBuffer vertices = MakeBuffer(64, kGpuUsageDefault, kGpuBindVertexBuffer);
  // The temporaries take the 255 ids after the vertex buffer's, so the next buffer is 256 on and
  // shares its low eight bits. This relies on released ids not being handed out again.
  for (int i = 0; i < 255; ++i) dev->Release(MakeBuffer(16, kGpuUsageDefault, kGpuBindConstantBuffer));
  const GpuBuffer constants = MakeBuffer(16, kGpuUsageDefault, kGpuBindConstantBuffer);
  // The rest of the test only means something at this distance, so it stops here if ids are
  // assigned another way.
  ASSERT_EQ(GpuHandle_Id(constants.value), GpuHandle_Id(vertices.value) + 256);
  // Two rounds make the lookups alternate, so each one follows a lookup of the other object; an
  // answer remembered by low bits alone would return the wrong kind of buffer.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(dev->IASetVertexBuffer(vertices, 16, 0), kGpuOk);
    EXPECT_EQ(dev->IASetVertexBuffer(constants, 16, 0), kGpuErrInvalidArg);
    EXPECT_NE(TakeValidation().find("is not a vertex buffer"), std::string::npos);
  }
  // An empty handle is valid and clears the slot, so no binding holds the vertex buffer when it is
  // released next.
  EXPECT_EQ(dev->IASetVertexBuffer(GpuBuffer(), 16, 0), kGpuOk);
  EXPECT_EQ(dev->Release(vertices), kGpuOk);
  EXPECT_EQ(dev->IASetVertexBuffer(vertices, 16, 0), kGpuErrInvalidArg);
  EXPECT_NE(TakeValidation().find("was released"), std::string::npos);
  // Releasing one of the pair must not disturb the other: the constant buffer is still found and
  // can be bound.
  EXPECT_EQ(dev->VSSetConstantBuffers(0, 1, &constants), kGpuOk);
  dev->Release(constants);
}

TEST_F(GpuDeviceTest, BackendNamesParse) {
  // Starts as the kind the first name does not select, so the check after it proves that the
  // parser wrote a result.
  GpuBackendKind kind = GpuBackendKind::GL;
  EXPECT_TRUE(Gpu_ParseBackendName("record", &kind));
  EXPECT_EQ(kind, GpuBackendKind::Recording);
  EXPECT_TRUE(Gpu_ParseBackendName("gl", &kind));
  EXPECT_EQ(kind, GpuBackendKind::GL);
  // Names are case-sensitive, and a null name is refused rather than read.
  EXPECT_FALSE(Gpu_ParseBackendName("GL", &kind));
  EXPECT_FALSE(Gpu_ParseBackendName(nullptr, &kind));
  // Headless without ENGINE_GPU: the recording device.
  const char* chosen = std::getenv("ENGINE_GPU");
  // An empty variable counts as unset. When a backend is named, this check is skipped because the
  // choice is then the environment's.
  if (chosen == nullptr || *chosen == '\0') {
    EXPECT_EQ(Gpu_BackendKind(), GpuBackendKind::Recording);
  }
  std::unique_ptr<GpuDevice> device;
  ASSERT_EQ(Gpu_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &device, nullptr), kGpuOk);
  EXPECT_NE(dynamic_cast<CGpuRecordingDevice*>(device.get()), nullptr);
}

}  // namespace

}  // namespace gpu_device_test
