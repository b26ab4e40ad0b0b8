// Nine-slice settings: the six script properties with their errors, and the
// settings' life when shared by sprites, with the collector on and off.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/platform/Console.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace nineslice_test {

namespace {

// Reads and writes a property as script variable access does.
struct CNineSliceAccess {
  CNineSliceData* n;
  // The id the prototype's property was filed under.
  static int32_t Id(const char* name) {
    const int32_t id = BuiltinVariable_Find(name);
    return id >= 0 ? id : Variable_IdForName(name);
  }
  RValue Get(const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    Variable_GetOnObject(n, Id(name), index, &out, false, false);
    return out;
  }
  double Real(const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue v = Get(name, index);
    const double d = RValue_GetReal(&v);
    RValue_Free(&v);
    return d;
  }
  void Set(const char* name, const RValue& value, int32_t index = ARRAY_INDEX_NONE) {
    Variable_SetOnObject(n, Id(name), index, &value);
  }
  void SetReal(const char* name, double d, int32_t index = ARRAY_INDEX_NONE) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    Set(name, v, index);
  }
  std::string Modes() {
    std::string s;
    for (int i = 0; i < 5; ++i) s += std::to_string(n->tileModes[i]);
    return s;
  }
};

RValue ArrayOf(std::initializer_list<double> values) {
  RValue v;
  v.flags = 0;
  v.arr = Array_Create();
  v.kind = VALUE_ARRAY;
  Array_SetLength(v.arr, int32_t(values.size()));
  int i = 0;
  for (double d : values) RValue_InitReal(&v.arr->items[i++], d);
  return v;
}

// The collector's roots (the global container holds the sprites' proxies).
class NineSliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlobalObjectContainer) Object_CreateGlobals(0);
    m_failures = GC_ValidationFailures();
  }
  void TearDown() override { EXPECT_EQ(GC_ValidationFailures(), m_failures); }
  int32_t m_failures = 0;
};

TEST_F(NineSliceTest, PropertiesReadAndWrite) {
  auto* settings = new CNineSliceData();
  CNineSliceAccess a{settings};
  EXPECT_STREQ(settings->m_className, "NineSlice");
  EXPECT_EQ(settings->m_kind, 20);
  for (const char* side : {"left", "top", "right", "bottom", "enabled"}) EXPECT_EQ(a.Real(side), 0.0) << side;
  RValue modes = a.Get("tilemode");
  ASSERT_EQ(RValue_Kind(&modes), VALUE_ARRAY);
  EXPECT_EQ(modes.arr->length, 5);
  RValue_Free(&modes);

  settings->changed = false;
  a.SetReal("enabled", 1);
  EXPECT_TRUE(settings->enabled);
  EXPECT_EQ(a.Real("enabled"), 1.0);
  EXPECT_FALSE(settings->changed);
  a.SetReal("left", 7.9);
  EXPECT_EQ(settings->left, 7);
  EXPECT_TRUE(settings->changed);

  // Out-of-range modes from an array become 0 with a debug line each.
  {
    CConsoleCapture debug(PlatformConsole::Debug);
    RValue v = ArrayOf({1, 7, -1, 2, 3, 9});
    a.Set("tilemode", v);
    RValue_Free(&v);
    EXPECT_EQ(a.Modes(), "10023");
    EXPECT_EQ(debug.Text(),
              "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n"
              "Invalid mode (-1) passed to tilemode property in nineslice, defaulting to stretch mode\n");
  }
  // Too short: refused, the modes stay.
  RValue four = ArrayOf({4, 4, 4, 4});
  EXPECT_THROW(a.Set("tilemode", four), ZqrQXLException);
  RValue_Free(&four);
  EXPECT_EQ(a.Modes(), "10023");
  // Indexed: no range test on the value, but on the index.
  a.SetReal("tilemode", 9, 4);
  EXPECT_EQ(a.Real("tilemode", 4), 9.0);
  EXPECT_THROW(a.Real("tilemode", 5), ZqrQXLException);
  EXPECT_THROW(a.Real("tilemode", -1), ZqrQXLException);
  EXPECT_THROW(a.Real("left", 0), ZqrQXLException);
  EXPECT_THROW(a.SetReal("right", 1, 2), ZqrQXLException);
  EXPECT_EQ(settings->right, 0);
  if (!GC_IsEnabled()) delete settings;
}

TEST_F(NineSliceTest, SharedSettingsLiveWhileHeld) {
  for (bool collector : {true, false}) {
    SCOPED_TRACE(collector);
    const bool saved = GC_IsEnabled();
    GC_SetEnabled(collector);
    auto* settings = new CNineSliceData();
    {
      CSprite a, b;
      a.SetNineSlice(settings);
      b.SetNineSlice(settings);
      EXPECT_EQ(a.gcProxy != nullptr, collector);
      a.Clear();
      if (collector) GC_Collect(4);  // only the sprites refer to the settings
      settings->left = 3;
      EXPECT_EQ(b.nineSlice->left, 3);  // the sanitizer build checks it is alive
      GC_SafePoint();
      EXPECT_EQ(b.nineSlice, settings);
      b.SetNineSlice(nullptr);  // the last holder lets go
      EXPECT_EQ(b.gcProxy, nullptr);
    }
    if (collector) GC_Collect(4);
    GC_SetEnabled(saved);
  }
}

}  // namespace

}  // namespace nineslice_test
