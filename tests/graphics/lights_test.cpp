// The light built-ins: the script table read back, the device mirror, the
// index checks of every light built-in and the light buffer they produce.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/RenderState.h"
#include "engine/graphics/StateObjects.h"
#include "tests/graphics/gpu_state_fixture.h"

namespace lights_test {

namespace {

using LightsTest = GpuStateFixture;

TEST_F(LightsTest, DefinitionsReadBack) {
  CallBuiltin("draw_light_define_direction", {0, 0, 0, -2, 0x0000FF});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_light_get", {0})),
            (std::vector<double>{0, 0, 0, 0, -1, 1, double(0xFF0000FFu)}));
  // Defining does not enable; enabling shows in the first element.
  CallBuiltin("draw_light_enable", {0, true});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_light_get", {0}))[0], 1.0);

  CallBuiltin("draw_light_define_point", {1, 10, 20, 30, 100, 0xFFFFFF});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_light_get", {1})),
            (std::vector<double>{0, 1, 10, 20, 30, 100, double(0xFFFFFFFFu)}));
  // Redefining keeps the slot's on/off state.
  CallBuiltin("draw_light_define_point", {0, 1, 2, 3, 4, 0});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_light_get", {0}))[0], 1.0);
  // An undefined slot reads back zero.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_light_get", {7})), (std::vector<double>{0, 0, 0, 0, 0, 1, 0}));
  // A zero direction is stored as zero, not NaN.
  CallBuiltin("draw_light_define_direction", {2, 0, 0, 0, 0});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_light_get", {2})),
            (std::vector<double>{0, 0, 0, 0, 0, 1, double(0xFF000000u)}));
}

TEST_F(LightsTest, IndexAndCountChecks) {
  struct Case {
    const char* name;
    std::initializer_list<CValue> args;
    const char* message;
  } cases[] = {
      {"draw_light_define_direction",
       {8, 0, 0, 1, 0},
       "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_define_direction",
       {-1, 0, 0, 1, 0},
       "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_define_point", {8, 0, 0, 0, 1, 0}, "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_define_point",
       {-1, 0, 0, 0, 1, 0},
       "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_enable", {8, true}, "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_enable", {-1, true}, "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_get", {8}, "draw_light_get() - light index out of range"},
      {"draw_light_get", {-1}, "draw_light_get() - light index out of range"},
      {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
  };
  const uint32_t dirtyBefore = GR_D3D_DirtyFlags();
  for (const Case& c : cases) EXPECT_EQ(MessageOf([&] { CallBuiltin(c.name, c.args); }), c.message) << c.name;
  EXPECT_EQ(GR_D3D_DirtyFlags(), dirtyBefore);
  // Missing numbers read as 0: slot 0 becomes a zero-range point light at the origin.
  CallBuiltin("draw_light_define_point", {0});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_light_get", {0})),
            (std::vector<double>{0, 1, 0, 0, 0, 0, double(0xFF000000u)}));
}

TEST_F(LightsTest, AmbientLightingAndTheDeviceMirror) {
  EXPECT_EQ(Call("draw_light_get_ambient"), 4278190080.0);
  CallBuiltin("draw_light_define_ambient", {0x00102030});
  EXPECT_EQ(Call("draw_light_get_ambient"), double(0x00102030));
  EXPECT_FLOAT_EQ(GR_Lights().ambient[0], 0x30 / 255.0f);
  EXPECT_FLOAT_EQ(GR_Lights().ambient[2], 0x10 / 255.0f);
  EXPECT_EQ(GR_Lights().ambient[3], 1.0f);

  EXPECT_EQ(Call("draw_get_lighting"), 0.0);
  CallBuiltin("draw_set_lighting", {true});
  EXPECT_EQ(Call("draw_get_lighting"), 1.0);
  EXPECT_EQ(GR_RenderStates().GetRenderState(kRS_Lighting), 1);

  // The device gets the normalised direction itself; a directional light
  // defined over a point light keeps the point light's range.
  CallBuiltin("draw_light_define_point", {3, 1, 2, 3, 50, 0x00FF00});
  CallBuiltin("draw_light_define_direction", {3, 0, 3, 0, 0xFF0000});
  const GR_LightMirrorSlot& s = GR_Lights().slots[3];
  EXPECT_EQ(s.kind, 0);
  EXPECT_EQ(s.posdir[1], 1.0f);
  EXPECT_EQ(s.range, 50.0f);
  EXPECT_EQ(s.diffuse[2], 1.0f);
  EXPECT_EQ(s.diffuse[3], 1.0f);
  EXPECT_NE(GR_D3D_DirtyFlags() & kSO_Lights, 0u);

  // The light buffer: slot 3 enabled goes to the directional array; every
  // other entry is (0, 1, 0), range 1, colour 0.
  CallBuiltin("draw_light_enable", {3, true});
  uint8_t buffer[kSO_LightBufferBytes];
  GR_D3D_FillLightBuffer(buffer);
  float f[kSO_LightBufferBytes / 4];
  std::memcpy(f, buffer, sizeof f);
  const float* dir3 = f + 4 + 3 * 8;
  EXPECT_EQ((std::vector<float>(dir3, dir3 + 8)), (std::vector<float>{0, 1, 0, 50, 0, 0, 1, 1}));
  const float* point3 = f + 4 + 64 + 3 * 8;
  EXPECT_EQ((std::vector<float>(point3, point3 + 8)), (std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0}));
  const float* dir0 = f + 4;
  EXPECT_EQ((std::vector<float>(dir0, dir0 + 8)), (std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0}));
  CallBuiltin("draw_set_lighting", {false});
}

}  // namespace

}  // namespace lights_test
