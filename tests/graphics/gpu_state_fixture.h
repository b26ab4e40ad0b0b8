// A recording device with a fresh render-state manager, light table and
// matrix stack for the "3D.." built-ins, and helpers that build script
// arrays and read them back. Everything the built-ins touch is put back on
// exit.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/graphics/GpuState.h"
#include "engine/graphics/Lights.h"
#include "engine/graphics/Primitives.h"
#include "tests/graphics/batcher_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

// Builds script arrays from plain numbers, reads them back as doubles, and wraps each test in a
// clean graphics state. The fixture saves the draw colour, depth and sprite cull flag after the
// base fixture has started, then empties the light table and matrix stack. Teardown clears both
// again and puts the saved values back. Tests call built-ins by name and compare the arrays or
// numbers returned.
inline CValue GpuRealArray(std::initializer_list<double> values) {
  CValue v;
  v.v.flags = 0;
  v.v.arr = Array_Create();
  v.v.kind = VALUE_ARRAY;
  Array_SetLength(v.v.arr, int32_t(values.size()));
  int32_t i = 0;
  for (double d : values) RValue_InitReal(&v.v.arr->items[i++], d);
  return v;
}

inline CValue GpuMatrixValue(const float m[16]) {
  // Starts from an empty array so the kind and flags are set in one place, then grows it to the
  // fixed 16 elements.
  CValue v = GpuRealArray({});
  Array_SetLength(v.v.arr, 16);
  for (int32_t i = 0; i < 16; ++i) RValue_InitReal(&v.v.arr->items[i], m[i]);
  return v;
}

inline std::vector<double> GpuArrayValues(const CValue& v) {
  std::vector<double> out;
  EXPECT_EQ(v.Kind(), uint32_t(VALUE_ARRAY));
  for (int32_t i = 0; i < v.Length(); ++i) out.push_back(RValue_AsReal(&v.v.arr->items[i]));
  return out;
}

class GpuStateFixture : public BatcherFixture {
 protected:
  void SetUp() override {
    BatcherFixture::SetUp();
    m_drawColour = GR_DrawColour;
    m_depth = GR_Depth;
    m_cullOff = GR_SpriteCullOff();
    GR_LightTableResetForTests();
    MatrixStack_Clear();
  }
  void TearDown() override {
    MatrixStack_Clear();
    GR_LightTableResetForTests();
    GR_SetSpriteCullOff(m_cullOff);
    // The colour and depth go back after the base teardown, so nothing it does to them can outlast
    // the test.
    BatcherFixture::TearDown();
    GR_DrawColour = m_drawColour;
    GR_Depth = m_depth;
  }
  static double Real(const CValue& v) { return RValue_AsReal(&v.v); }
  static double Call(const char* name, std::initializer_list<CValue> args = {}) {
    return Real(CallBuiltin(name, args));
  }

 private:
  uint32_t m_drawColour = 0;
  float m_depth = 0;
  bool m_cullOff = false;
};
