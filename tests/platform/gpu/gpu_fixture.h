// A fresh recording system and device per test, on a virtual clock. Every
// test ends with no validation line it did not ask for: a test that provokes
// misuse takes the lines it expects with TakeValidation().
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/platform/gpu/GpuShaderCode.h"

class GpuTest : public testing::Test {
 protected:
  void SetUp() override {
    GpuRecord_Reset();
    ASSERT_EQ(GpuRecord_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &m_device, nullptr), kGpuOk);
    dev = static_cast<CGpuRecordingDevice*>(m_device.get());
  }
  void TearDown() override {
    if (dev != nullptr) {
      EXPECT_TRUE(dev->ValidationErrors().empty()) << "unexpected: " << dev->ValidationErrors().front();
    }
    GpuRecord_Reset();
  }

  // The validation lines so far, joined, and forgotten.
  std::string TakeValidation() {
    std::string text;
    for (const std::string& line : dev->ValidationErrors()) text += line + "\n";
    dev->ClearValidationErrors();
    return text;
  }

  static std::vector<uint8_t> VertexCode(const std::vector<GpuShaderInput>& inputs) {
    return GpuShaderCode_Build(kGpuStageVertex, inputs, "void main() {}");
  }
  static std::vector<uint8_t> PixelCode() { return GpuShaderCode_Build(kGpuStagePixel, {}, "void main() {}"); }

  GpuTexture2D MakeTexture(uint32_t w, uint32_t h, GpuFormat format, uint32_t bind, GpuUsage usage = kGpuUsageDefault,
                           uint32_t cpu = 0, uint32_t mips = 1, uint32_t samples = 1) {
    GpuTexture2DDesc desc;
    desc.width = w;
    desc.height = h;
    desc.mipLevels = mips;
    desc.format = format;
    desc.sampleDesc.count = samples;
    desc.usage = usage;
    desc.bindFlags = bind;
    desc.cpuAccessFlags = cpu;
    GpuTexture2D texture;
    EXPECT_EQ(dev->CreateTexture2D(desc, nullptr, &texture), kGpuOk);
    return texture;
  }

  GpuBuffer MakeBuffer(uint32_t bytes, GpuUsage usage, uint32_t bind, uint32_t cpu = 0) {
    GpuBufferDesc desc;
    desc.byteWidth = bytes;
    desc.usage = usage;
    desc.bindFlags = bind;
    desc.cpuAccessFlags = cpu;
    GpuBuffer buffer;
    EXPECT_EQ(dev->CreateBuffer(desc, nullptr, &buffer), kGpuOk);
    return buffer;
  }

  // Validation lines also go to the debug console; kept out of test output.
  CConsoleCapture m_debugConsole{PlatformConsole::Debug};
  CVirtualClock m_clock{0};
  CClockOverride m_clockScope{&m_clock};
  std::unique_ptr<GpuDevice> m_device;
  CGpuRecordingDevice* dev = nullptr;
};
