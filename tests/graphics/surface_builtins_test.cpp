// The surface built-ins called by name over the fake texture table: the
// creation checks, resize limits and the deferred application-surface
// resize, pixel values by format, saves of other formats, and the copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/graphics/RenderState.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/graphics/View.h"
#include "tests/graphics/surface_fakes.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace surface_builtins_test {

namespace {

// The members are static so that a hook without captures can reach them. Only the counter is reset
// for each test, so the name means something only once writes is above zero.
struct SaveFake {
  static inline int writes = 0;
  static inline std::string name;
};

// Adds two recording hooks to the base fixture: one stands in for the PNG writer, the other for
// the request to resize the application surface.
class SurfaceBuiltinsTest : public SurfaceFixture {
 protected:
  void SetUp() override {
    SurfaceFixture::SetUp();
    SaveFake::writes = 0;
    // Reports 1 without touching the disk, so a test can count the saves that got past the format
    // check.
    Surface_Hooks.writePng = [](const char* name, const uint8_t*, int32_t, int32_t) {
      ++SaveFake::writes;
      SaveFake::name = name;
      return 1;
    };
    // The request is logged and not carried out, which lets a test see that the surface itself has
    // kept its size.
    Surface_Hooks.requestApplicationSurfaceResize = [](int32_t w, int32_t h) {
      SurfaceFakes::cameraLog.push_back("app resize " + std::to_string(w) + "x" + std::to_string(h));
    };
  }
  // Checks that the value is a handle before taking its index. This has to be EXPECT, because the
  // ASSERT macros cannot be used in a function that returns a value, so a wrong kind is reported
  // and the call still goes on.
  static int32_t Id(const CValue& handle) {
    EXPECT_EQ(RValue_Kind(&handle.v), uint32_t(VALUE_REF));
    return RValue_RefIndex(&handle.v);
  }
  // Reads the number without checking the kind. Where the kind matters, a test has to check it
  // separately.
  static double Real(const CValue& v) { return RValue_AsReal(&v.v); }
};

TEST_F(SurfaceBuiltinsTest, CreateChecksAndResizeLimits) {
  // The arrays behind the argument lists live as long as cases does, because the braces initialise
  // it in place. A Case copied out of the array would not keep them alive, hence the loop by
  // reference.
  struct Case {
    std::initializer_list<CValue> args;
    const char* message;
  } cases[] = {
      {{0, 10}, "Can't create a surface with either a width or height with a value less than or equal to zero"},
      {{10, 10, 7}, "Surface can't be created with format 7\n"},
      {{10}, "surface_create() - wrong number of arguments"},
  };
  for (const Case& c : cases) {
    CValue result;
    EXPECT_EQ(MessageOf([&] { result = CallBuiltin("surface_create", c.args); }), c.message);
  }
  // With errors suppressed the result of a refused size is real 0, not a handle.
  ErrorsSuppressed = true;
  const CValue zero = CallBuiltin("surface_create", {0, 10});
  // Both flags are global. They are put back at once so that the error checks further down are not
  // affected by this call.
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
  EXPECT_EQ(RValue_Kind(&zero.v), uint32_t(VALUE_REAL));
  EXPECT_EQ(Real(zero), 0.0);
  // Beyond the device's size: -1 and no record.
  const int32_t count = Surface_Count();
  // One side over the limit is enough for a refusal, even though the other is only 4.
  EXPECT_EQ(Real(CallBuiltin("surface_create", {GR_MaxTextureSize() + 1, 4})), -1.0);
  EXPECT_EQ(Surface_Count(), count);

  const CValue s = CallBuiltin("surface_create", {8, 8});
  ASSERT_TRUE(Surface_Exists(Id(s)));
  EXPECT_EQ(Real(CallBuiltin("surface_get_width", {s})), 8.0);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_resize", {s, 8193, 10}); }), "Invalid surface dimensions");
  // A plain number is accepted in place of a handle, so an unknown id gets as far as the existence
  // check and its own message.
  EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_resize", {55, 10, 10}); }), "Surface does not exist");
  EXPECT_EQ(Real(CallBuiltin("surface_resize", {s, 20, 10})), 1.0);
  EXPECT_EQ(Real(CallBuiltin("surface_get_width", {s})), 20.0);

  // The application surface keeps its size until the room renderer's next frame.
  Surface_SetApplicationSurface(Id(s));
  EXPECT_EQ(Real(CallBuiltin("surface_resize", {s, 640, 360})), 1.0);
  EXPECT_EQ(SurfaceFakes::cameraLog.back(), "app resize 640x360");
  // 20 is the width from the earlier resize. The call reported success, yet the record is
  // unchanged.
  EXPECT_EQ(Surface_Get(Id(s))->width, 20);
  // Without this the id would still count as the application surface in later calls.
  Surface_SetApplicationSurface(kSurface_NoApplicationSurface);

  // A format the device lacks.
  GR_DisplayResetForTests();
  // The device is told that this format works as a texture and nothing more, so it cannot be a
  // render target. This is set after the reset and before the device is initialised again.
  GpuRecord_Config().formatSupport[kGpuFormatR32Float] = kGpuSupportTexture2D;
  ASSERT_TRUE(GR_D3D_Init(1, 320, 200, 0));
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("surface_create", {8, 8, 10});
            }),
            "Platform doesn't support surface created with format 10\n");
  EXPECT_EQ(Real(CallBuiltin("surface_format_is_supported", {10})), 0.0);
  EXPECT_EQ(Real(CallBuiltin("surface_format_is_supported", {6})), 1.0);
}

TEST_F(SurfaceBuiltinsTest, PixelsSavesAndFree) {
  const CValue s = CallBuiltin("surface_create", {4, 4});
  const uint8_t red[4] = {0xFF, 0, 0, 0xFF};
  GPUTexture* texture = Surface_Hooks.gpuTexture(Surface_GetTexture(Id(s)));
  GR_Texture_WritePixels(red, texture, 1, 2, 1, 1);
  // The bytes FF 00 00 FF read as 0xFF0000FF, which is 4278190335. surface_getpixel drops the
  // alpha byte and leaves 255, while the ext form keeps all four.
  EXPECT_EQ(Real(CallBuiltin("surface_getpixel", {s, 1, 2})), 255.0);
  EXPECT_EQ(Real(CallBuiltin("surface_getpixel_ext", {s, 1, 2})), 4278190335.0);
  // A position outside the 4 by 4 surface gives 0 and raises no error.
  EXPECT_EQ(Real(CallBuiltin("surface_getpixel_ext", {s, 100, 100})), 0.0);

  // r32float: an array of four, cut to three by surface_getpixel.
  const CValue f = CallBuiltin("surface_create", {4, 4, 10});
  // 0.5 is exact in binary, so it survives the change from float to double and can be compared for
  // equality.
  const float value = 0.5f;
  GR_Texture_WritePixels(&value, Surface_Hooks.gpuTexture(Surface_GetTexture(Id(f))), 0, 0, 1, 1);
  const CValue ext = CallBuiltin("surface_getpixel_ext", {f, 0, 0});
  ASSERT_EQ(RValue_Kind(&ext.v), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(ext.v.arr->length, 4);
  EXPECT_EQ(ext.v.arr->items[0].real, 0.5);
  const CValue cut = CallBuiltin("surface_getpixel", {f, 0, 0});
  ASSERT_EQ(RValue_Kind(&cut.v), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(cut.v.arr->length, 3);

  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("surface_save", {f, "a.png"});
            }),
            "F_SurfaceSave: surface format is surface_r32float but must be surface_rgba8unorm");
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("surface_save_part", {f, "a.png", 0, 0, 2, 2});
            }),
            "F_SurfaceSavePart: surface format is surface_r32float but must be surface_rgba8unorm");
  // Neither refused save may reach the writer. The format is checked before any output is made.
  EXPECT_EQ(SaveFake::writes, 0);
  CallBuiltin("surface_save", {s, "shots/b.png"});
  EXPECT_EQ(SaveFake::writes, 1);
  EXPECT_EQ(SaveFake::name, "shots/b.png");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_save", {77, "c.png"}); }), "Trying to use non-existing surface.");

  // The handle surface_create gave names a surface that exists.
  EXPECT_EQ(Real(CallBuiltin("surface_exists", {s})), 1.0);
  // The current target is not freed.
  ASSERT_EQ(Real(CallBuiltin("surface_set_target", {s})), 1.0);
  // The surface is still on the target stack. It has to be taken off with surface_reset_target
  // before the free below can succeed.
  EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_free", {s}); }),
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the surface "
            "stack.");
  EXPECT_EQ(Real(CallBuiltin("surface_reset_target", {})), 1.0);
  CallBuiltin("surface_free", {s});
  // The old handle can still be passed to surface_exists after the free and simply reports 0.
  EXPECT_EQ(Real(CallBuiltin("surface_exists", {s})), 0.0);
}

TEST_F(SurfaceBuiltinsTest, CopyDrawsAndPutsTheStateBack) {
  // Logs the source rectangle and the position in place of drawing. The floats are cut to integers
  // so that the expected text stays simple.
  Surface_Hooks.drawTexturePart = [](int32_t id, float left, float top, float w, float h, float x, float y, float,
                                     float, int32_t, float) {
    SurfaceFakes::cameraLog.push_back("part " + std::to_string(id) + " " + std::to_string(int(left)) + "," +
                                      std::to_string(int(top)) + "," + std::to_string(int(w)) + "," +
                                      std::to_string(int(h)) + " at " + std::to_string(int(x)) + "," +
                                      std::to_string(int(y)));
    return true;
  };
  const CValue a = CallBuiltin("surface_create", {16, 8});
  const CValue b = CallBuiltin("surface_create", {4, 2});
  // An unusual view origin makes a missing restore visible, since the copies switch to another
  // target and back.
  GR_SetView(5, 6, 320, 200, 0);
  // A copy of the whole manager, so that later changes to the live one do not alter it.
  const RenderStateManager before = GR_RenderStates();
  SurfaceFakes::cameraLog.clear();
  // The destination comes first and the source last, so the texture logged is that of b. The whole
  // of b is drawn, 4 by 2, at 3,4.
  CallBuiltin("surface_copy", {a, 3, 4, b});
  CallBuiltin("surface_copy_part", {a, 1, 1, b, 1, 0, 2, 2});
  const std::vector<std::string> want = {"part " + std::to_string(Surface_GetTexture(Id(b))) + " 0,0,4,2 at 3,4",
                                         "part " + std::to_string(Surface_GetTexture(Id(b))) + " 1,0,2,2 at 1,1"};
  std::vector<std::string> parts;
  // Other hooks write to the same log, so only lines that start with "part" are kept. rfind with
  // position 0 looks at the start of the line and nowhere else.
  for (const std::string& line : SurfaceFakes::cameraLog)
    if (line.rfind("part", 0) == 0) parts.push_back(line);
  EXPECT_EQ(parts, want);
  // An empty stack and a target of -1 show that each copy has undone its own target change.
  EXPECT_EQ(Surface_StackCount(), 0);
  EXPECT_EQ(Surface_GetTarget(), -1);
  EXPECT_EQ(GR_GetView().x, 5.0f);
  EXPECT_EQ(GR_GetView().width, 320.0f);
  EXPECT_EQ(GR_RenderStates().GetRenderState(kRS_BlendEnable), before.GetRenderState(kRS_BlendEnable));
  EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_copy", {a, 0, 0, 99}); }), "Trying to use non-existing surface.");
}

TEST_F(SurfaceBuiltinsTest, BuffersReadAndWriteSurfacePixels) {
  const CValue s = CallBuiltin("surface_create", {2, 2});
  // Each texel has its top bit set or differs from its neighbours, so a signed read or a swapped
  // order would show. The last one has equal bytes.
  const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u};
  GR_Texture_WritePixels(texels, Surface_Hooks.gpuTexture(Surface_GetTexture(Id(s))), 0, 0, 2, 2);
  // 2 by 2 texels of four bytes fill the 16 bytes exactly.
  const CValue buffer = CallBuiltin("buffer_create", {16, 0, 1});
  CallBuiltin("buffer_get_surface", {buffer, s, 0});
  // Texel i lies at byte 4 * i, row after row without gaps, and is read back as an unsigned 32-bit
  // number.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Real(CallBuiltin("buffer_peek", {buffer, 4 * i, 5})), double(texels[i])) << i;
  // The poke changes the buffer alone. The surface gets the new texel only through
  // buffer_set_surface.
  CallBuiltin("buffer_poke", {buffer, 0, 5, 0x11223344});
  CallBuiltin("buffer_set_surface", {buffer, s, 0});
  EXPECT_EQ(Real(CallBuiltin("surface_getpixel_ext", {s, 0, 0})), double(0x11223344));
  EXPECT_EQ(MessageOf([&] { CallBuiltin("buffer_get_surface", {buffer, 42, 0}); }), "surface does not exist 42");
  CallBuiltin("buffer_delete", {buffer});
}

}  // namespace

}  // namespace surface_builtins_test
