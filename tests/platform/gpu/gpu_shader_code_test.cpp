// Shader code blobs carry their reflection tables (constant buffers with
// slot and size, samplers with slot) to the device; older blobs without the
// tables still parse; a damaged table is refused and never read past.
#include <gtest/gtest.h>

#include "engine/platform/gpu/GpuShaderCode.h"

namespace gpu_shader_code_test {

TEST(GpuShaderCode, TablesTravelWithTheCode) {
  const std::vector<uint8_t> blob =
      GpuShaderCode_Build(kGpuStagePixel, {}, "text", {{"Matrices", 0, 192}, {"Lights", 2, 528}}, {{"Tex", 3, 99}});
  GpuShaderCodeInfo info;
  ASSERT_TRUE(GpuShaderCode_Parse(blob.data(), blob.size(), &info));
  ASSERT_EQ(info.buffers.size(), 2u);
  EXPECT_EQ(info.buffers[1].name, "Lights");
  EXPECT_EQ(info.buffers[1].slot, 2u);
  EXPECT_EQ(info.buffers[1].size, 528u);
  ASSERT_EQ(info.samplers.size(), 1u);
  EXPECT_EQ(info.samplers[0].name, "Tex");
  EXPECT_EQ(info.samplers[0].slot, 3u);
  EXPECT_EQ(info.samplers[0].size, 0u);  // samplers have no size
  EXPECT_EQ(info.text, "text");
  for (size_t size = 0; size < blob.size(); ++size) {
    EXPECT_FALSE(GpuShaderCode_Parse(blob.data(), size, &info)) << "truncated to " << size;
  }
  std::vector<uint8_t> bad = blob;
  bad[16] = 200;  // buffer count past the limit
  EXPECT_FALSE(GpuShaderCode_Parse(bad.data(), bad.size(), &info));
}

TEST(GpuShaderCode, VersionOneBlobsHaveNoTables) {
  // "QXSC", version 1, vertex, one input POSITION0, then the text.
  const uint8_t blob[] = {'Q', 'X', 'S', 'C', 1, 0, 0, 0, 0,   0,   0,   0,   1,   0,   0, 0, 0, 0,
                          0,   0,   8, 0, 0, 0, 'P', 'O', 'S', 'I', 'T', 'I', 'O', 'N', 2, 0, 0, 0, 'h', 'i'};
  GpuShaderCodeInfo info;
  ASSERT_TRUE(GpuShaderCode_Parse(blob, sizeof blob, &info));
  ASSERT_EQ(info.inputs.size(), 1u);
  EXPECT_EQ(info.inputs[0].semantic, "POSITION");
  EXPECT_TRUE(info.buffers.empty());
  EXPECT_EQ(info.text, "hi");
}

}  // namespace gpu_shader_code_test
