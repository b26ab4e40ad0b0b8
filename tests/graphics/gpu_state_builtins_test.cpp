// The GPU state built-ins called by name: registration, the one-value
// setters and their reads, blending, colour mask and fog, samplers, the
// state map round trip, the scissor and the texture flush.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DsMap.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/View.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/graphics/gpu_state_fixture.h"

namespace gpu_state_builtins_test {

namespace {

using GpuStateTest = GpuStateFixture;

// Calls the GPU state built-ins by script name and checks both ends of each: the raw slot in the
// render state manager, read through State and Sampler, and the value the matching getter returns.
// Most tests walk a table of cases, so a new case is usually a new row. Call is used where a
// numeric result will do, CallBuiltin where the result is an array or struct, and MessageOf where
// the raised text matters. The state is shared by the whole process, so steps within a test build
// on the ones before them.
NativeFunction FunctionOf(const char* name) {
  const char* n = nullptr;
  NativeFunction f = nullptr;
  int32_t count = 0;
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf(name), &n, &f, &count);
  return f;
}

// Gives the argument count held in the registration table, which is separate from the checks a
// function makes when it runs.
int32_t CountOf(const char* name) {
  const char* n = nullptr;
  NativeFunction f = nullptr;
  int32_t count = 0;
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf(name), &n, &f, &count);
  return count;
}

// Reads the stored integer without any getter's conversion, so a test can tell a wrong store from
// a wrong read.
int32_t State(int32_t index) { return GR_RenderStates().GetRenderState(index); }
int32_t Sampler(int32_t stage, int32_t state) { return GR_RenderStates().GetSamplerState(stage, state); }

TEST_F(GpuStateTest, RegistrationOrderCountsAndAliases) {
  const int32_t first = BuiltinFunction_IndexOf("matrix_get");
  // Stops here if the name is missing, since each offset below is measured from this id.
  ASSERT_GE(first, 0);
  // Ids run without a gap from matrix_get to draw_get_lighting: 127 entries.
  EXPECT_EQ(BuiltinFunction_IndexOf("draw_get_lighting"), first + 126);
  EXPECT_EQ(BuiltinFunction_IndexOf("matrix_stack_push"), BuiltinFunction_IndexOf("draw_flush") + 1);
  // Landmarks inside the block: an entry added or dropped before one of them shifts it and fails
  // here.
  EXPECT_EQ(BuiltinFunction_IndexOf("gpu_get_sprite_cull"), first + 64);
  EXPECT_EQ(BuiltinFunction_IndexOf("draw_light_define_ambient"), first + 119);
  struct Count {
    const char* name;
    int32_t count;
  } counts[] = {{"matrix_build", 9},
                {"matrix_transform_vertex", 4},
                {"gpu_set_fog", -1},
                {"gpu_set_scissor", -1},
                {"gpu_get_tex_max_aniso", 1},
                {"gpu_get_tex_max_aniso_ext", 2},
                {"draw_light_define_point", 6},
                {"gpu_set_blendequation_sepalpha", 1}};
  // The two names expected to give -1, gpu_set_fog and gpu_set_scissor, are the ones this file
  // calls both with separate numbers and with a single array or struct.
  for (const Count& c : counts) EXPECT_EQ(CountOf(c.name), c.count) << c.name;
  const char* aliases[][2] = {{"gpu_set_texfilter", "gpu_set_tex_filter"},
                              {"gpu_set_texfilter_ext", "gpu_set_tex_filter_ext"},
                              {"gpu_set_texrepeat", "gpu_set_tex_repeat"},
                              {"gpu_get_texrepeat_ext", "gpu_get_tex_repeat_ext"},
                              {"gpu_set_colorwriteenable", "gpu_set_colourwriteenable"},
                              {"gpu_get_colorwriteenable", "gpu_get_colourwriteenable"}};
  // Equal function pointers mean both spellings run the same code, so behaviour tested under one
  // name holds for the other.
  for (auto& pair : aliases) EXPECT_EQ(FunctionOf(pair[0]), FunctionOf(pair[1])) << pair[0];
  // Both names of a pair raise the message without the underscore.
  EXPECT_EQ(MessageOf([] { CallBuiltin("gpu_set_tex_filter", {}); }),
            "gpu_set_texfilter() - should be passed a single parameter");
  EXPECT_EQ(MessageOf([] { CallBuiltin("gpu_get_tex_repeat", {1}); }),
            "gpu_get_texrepeat() - shouldn't take any arguments");
  // This name is not in the alias table above, so the message text is what ties it to the spelling
  // without the underscore.
  EXPECT_EQ(MessageOf([] { CallBuiltin("gpu_get_tex_mip_filter", {1}); }),
            "gpu_get_texmipfilter() - shouldn't take any arguments");
  // The text differs by more than the underscore here: it carries the American spelling and an _r
  // suffix.
  EXPECT_EQ(MessageOf([] { CallBuiltin("gpu_get_colourwriteenable", {1}); }),
            "gpu_get_colorwriteenable_r() - shouldn't take any arguments");
}

TEST_F(GpuStateTest, OneValueSettersReadTheirArgumentTheirOwnWay) {
  // The columns follow one value through: the argument passed, the slot it lands in, the integer
  // stored there and the number the getter returns. The last two can differ. A depth test value of
  // 7 is stored as 7 but read as 1, and a stencil mask of -1 is stored as a signed integer but
  // read as the unsigned 4294967295.
  struct Case {
    const char* setter;
    const char* getter;
    CValue value;
    int32_t state;
    int32_t stored;
    double read;
  } cases[] = {
      {"gpu_set_blendenable", "gpu_get_blendenable", 0.6, 12, 0, 0},   // integer read: 0.6 is 0
      {"gpu_set_zwriteenable", "gpu_get_zwriteenable", 0.6, 4, 1, 1},  // boolean read: above 0.5
      {"gpu_set_ztestenable", "gpu_get_ztestenable", 7, 1, 7, 1},
      {"gpu_set_zfunc", "gpu_get_zfunc", 9, 9, 9, 9},  // not checked
      {"gpu_set_cullmode", "gpu_get_cullmode", 2, 8, 2, 2},
      {"gpu_set_alphatestref", "gpu_get_alphatestref", 40, 10, 40, 40},
      {"gpu_set_stencil_read_mask", "gpu_get_stencil_read_mask", -1, 31, -1, 4294967295.0},
      {"gpu_set_stencil_func", "gpu_get_stencil_func", 8, 29, 8, 8},
      {"gpu_set_stencil_pass", "gpu_get_stencil_pass", 3, 28, 3, 3},
  };
  for (Case& c : cases) {
    EXPECT_EQ(Call(c.setter, {c.value}), -1.0) << c.setter;
    // Checked before the getter runs, so a conversion on reading cannot hide what was stored.
    EXPECT_EQ(State(c.state), c.stored) << c.setter;
    EXPECT_EQ(Call(c.getter), c.read) << c.getter;
  }
}

TEST_F(GpuStateTest, RefusedSettersAndGettersChangeNothing) {
  struct Case {
    const char* name;
    // The backing array of a braced list lives as long as the list it initialises in place.
    // Copying a Case out of this function would leave its args dangling.
    std::initializer_list<CValue> args;
    const char* message;
  } cases[] = {
      {"gpu_set_stencil_func", {0}, "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
      {"gpu_set_stencil_func", {9}, "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
      {"gpu_set_stencil_fail", {9}, "Invalid argument stencil_op - should be one of the stencilop_* constants"},
      {"gpu_set_stencil_depth_fail", {0}, "Invalid argument stencil_op - should be one of the stencilop_* constants"},
      {"gpu_set_stencil_ref", {}, "gpu_set_stencil_ref() - should be given a single parameter"},
      {"gpu_set_depth", {1, 2}, "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)"},
      {"gpu_set_blendequation_sepalpha", {1}, "gpu_set_blendequation() - should be passed two parameters"},
      {"gpu_get_zfunc", {1}, "gpu_get_zfunc() - shouldn't take any arguments"},
      {"gpu_get_tex_max_aniso", {0}, "gpu_get_texmaxaniso() - shouldn't take any parameters"},
      {"gpu_get_tex_min_mip_ext",
       {},
       "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
      {"gpu_set_tex_mip_bias_ext",
       {1},
       "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
      {"gpu_set_blendmode_ext", {1, 2, 3}, "gpu_set_blendmode_ext() - should be passed two parameters"},
      {"gpu_set_blendmode_ext", {4}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
      {"gpu_set_blendmode_ext_sepalpha",
       {GpuRealArray({1, 2, 3})},
       "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
      {"gpu_set_colourwriteenable", {1, 1}, "gpu_set_colourwriteenable() - should be passed four parameters"},
      {"gpu_set_fog", {GpuRealArray({1, 2, 3, 4, 5})}, "gpu_set_fog() - invalid array (must be 4 values)"},
      {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
      {"gpu_set_state", {9999}, "gpu_set_state() - ds_map index is invalid"},
  };
  // The snapshot is taken once and compared after all the calls, so a failure names the slot that
  // changed but not the call that changed it.
  int32_t before[kGR_RenderStateCount];
  for (int32_t i = 0; i < kGR_RenderStateCount; ++i) before[i] = State(i);
  // MessageOf turns the raised error into text, so one refused call does not stop the loop. The
  // rows sit at the edges of what is accepted: comparison 0 and 9 are refused while 8 passes in
  // the test above, and fog refuses an array of five.
  for (const Case& c : cases) EXPECT_EQ(MessageOf([&] { CallBuiltin(c.name, c.args); }), c.message) << c.name;
  for (int32_t i = 0; i < kGR_RenderStateCount; ++i) EXPECT_EQ(State(i), before[i]) << "state " << i;
}

TEST_F(GpuStateTest, BlendModesFactorsAndEquations) {
  // A blend mode is not stored as such; it expands into factors and an equation, and the getter
  // has to work back from them. Mode 5 therefore reads as 1, because both use factors 5 and 2 and
  // differ only in the equation. Mode 4 gives 2 and 2, which reads as -1. The unknown mode 9 is
  // stored like mode 0.
  struct Case {
    int32_t mode;
    int32_t src, dest, equation;
    double read;
  } modes[] = {{2, 5, 4, 0, 2}, {1, 5, 2, 0, 1}, {3, 1, 4, 0, 3}, {4, 2, 2, 3, -1},
               {5, 5, 2, 2, 1}, {0, 5, 6, 0, 0}, {9, 5, 6, 0, 0}};
  for (const Case& c : modes) {
    Call("gpu_set_blendmode", {c.mode});
    EXPECT_EQ(State(6), c.src) << c.mode;
    EXPECT_EQ(State(7), c.dest) << c.mode;
    // Slots 34, 35 and 37 are the alpha counterparts of 6, 7 and 36. A plain blend mode must fill
    // both sets alike.
    EXPECT_EQ(State(34), c.src) << c.mode;
    EXPECT_EQ(State(35), c.dest) << c.mode;
    EXPECT_EQ(State(36), c.equation) << c.mode;
    EXPECT_EQ(State(37), c.equation) << c.mode;
    EXPECT_EQ(Call("gpu_get_blendmode"), c.read) << c.mode;
  }
  Call("gpu_set_blendmode_ext", {1, 1});
  // Factors 1 and 1 belong to none of the modes above, hence -1.
  EXPECT_EQ(Call("gpu_get_blendmode"), -1.0);
  // An array of three: the first two are used.
  Call("gpu_set_blendmode_ext", {GpuRealArray({3, 4, 99})});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("gpu_get_blendmode_ext", {})), (std::vector<double>{3, 4}));
  // Slot 33 tells whether alpha has its own factors: 0 after the two-value setter, 1 after the
  // four-value one below.
  EXPECT_EQ(State(33), 0);
  Call("gpu_set_blendmode_ext_sepalpha", {GpuRealArray({5, 6, 2, 2})});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("gpu_get_blendmode_ext_sepalpha", {})), (std::vector<double>{5, 6, 2, 2}));
  EXPECT_EQ(State(33), 1);
  EXPECT_EQ(Call("gpu_get_blendmode"), -1.0);  // colour and alpha factors differ
  // The four values run colour source, colour destination, alpha source, alpha destination, so the
  // third one, 2, comes back here.
  EXPECT_EQ(Call("gpu_get_blendmode_srcalpha"), 2.0);

  // Script equations 1-5 are stored 0, 4, 1, 3, 2; anything else as add.
  const int32_t stored[] = {0, 4, 1, 3, 2};
  // Script numbers start at 1 and the table at 0, hence e - 1. Equation 4 is stored as 3, and the
  // getter must turn that 3 back into 4.
  for (int32_t e = 1; e <= 5; ++e) {
    Call("gpu_set_blendequation", {e});
    EXPECT_EQ(State(36), stored[e - 1]);
    EXPECT_EQ(Call("gpu_get_blendequation"), double(e));
  }
  Call("gpu_set_blendequation", {7});
  EXPECT_EQ(State(36), 0);
  // The unknown 7 was stored as 0, so it reads back as 1 and the original number is lost.
  EXPECT_EQ(Call("gpu_get_blendequation"), 1.0);
  Call("gpu_set_blendequation_sepalpha", {3, 4});
  EXPECT_EQ(GpuArrayValues(CallBuiltin("gpu_get_blendequation_sepalpha", {})), (std::vector<double>{3, 4}));
  EXPECT_EQ(State(33), 1);
  // A stored equation outside 0-4 reads back as add.
  GR_RenderStates().SetRenderState(36, 9);
  EXPECT_EQ(Call("gpu_get_blendequation"), 1.0);
}

TEST_F(GpuStateTest, ColourMaskAndFog) {
  Call("gpu_set_colourwriteenable", {1, 0, 2, 0});
  // The four arguments become bits 1, 2, 4 and 8. The first and third are set, giving 1 + 4 = 5.
  // The 2 passed third counts as true and reads back as 1.
  EXPECT_EQ(State(24), 5);
  EXPECT_EQ(GpuArrayValues(CallBuiltin("gpu_get_colorwriteenable", {})), (std::vector<double>{1, 0, 1, 0}));
  Call("gpu_set_colorwriteenable", {GpuRealArray({0, 1, 0, 1})});
  // Second and fourth set: 2 + 8 = 10. The array form fills the same bits as four separate
  // arguments.
  EXPECT_EQ(State(24), 10);

  Call("gpu_set_fog", {1, 0x123456, 10, 20});
  // The colour comes back with its top byte set to FF, so it does not equal the number passed in.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("gpu_get_fog", {})), (std::vector<double>{1, double(0xFF123456u), 10, 20}));
  // Off keeps colour, start and end.
  Call("gpu_set_fog", {GpuRealArray({0, 0x00FF00, 50, 60})});
  // Only the enable flag changed. Had the new colour been taken, the second value would be
  // 0xFF00FF00.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("gpu_get_fog", {})), (std::vector<double>{0, double(0xFF123456u), 10, 20}));
}

TEST_F(GpuStateTest, SamplersActOnAllStagesOrOne) {
  Call("gpu_set_tex_filter", {false});
  Call("gpu_set_texrepeat", {true});
  Call("gpu_set_tex_mip_bias", {0.25});
  for (int32_t stage = 0; stage < 8; ++stage) {
    EXPECT_EQ(Sampler(stage, 0), 0);
    EXPECT_EQ(Sampler(stage, 1), 0);
    // Repeat is stored the other way round from its argument: switched on, slots 2 and 3 hold 0,
    // yet the getter below answers 1.
    EXPECT_EQ(Sampler(stage, 2), 0);
    EXPECT_EQ(Sampler(stage, 3), 0);
    float bias;
    const int32_t word = Sampler(stage, 7);
    // The integer slot holds the bit pattern of a float, so the bits are copied rather than the
    // number converted. 0.25 is exact in binary, which makes the equality check sound.
    std::memcpy(&bias, &word, 4);
    EXPECT_EQ(bias, 0.25f);
  }
  EXPECT_EQ(Call("gpu_get_texfilter"), 0.0);
  EXPECT_EQ(Call("gpu_get_tex_repeat"), 1.0);
  EXPECT_EQ(Call("gpu_get_tex_mip_bias"), 0.25);

  // The _ext forms take the stage first. Stage 2 is read as well, to show that a neighbour keeps
  // its value.
  Call("gpu_set_texfilter_ext", {3, true});
  EXPECT_EQ(Call("gpu_get_tex_filter_ext", {3}), 1.0);
  EXPECT_EQ(Call("gpu_get_tex_filter_ext", {2}), 0.0);
  Call("gpu_set_tex_max_mip_ext", {5, 4.5});
  EXPECT_EQ(Call("gpu_get_tex_max_mip_ext", {5}), 4.5);
  // The getter without a stage does not pick up the 4.5 given to stage 5 alone.
  EXPECT_EQ(Call("gpu_get_tex_max_mip"), 16.0);

  // Stage 9: the setter does nothing and reports nothing, getters give their preset.
  const RenderStateManager before = GR_RenderStates();
  // "(no error)" is what MessageOf returns when the call raised nothing.
  EXPECT_EQ(MessageOf([] { CallBuiltin("gpu_set_tex_filter_ext", {9, true}); }), "(no error)");
  EXPECT_EQ(Call("gpu_get_tex_filter_ext", {9}), 0.0);
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {9}), -1.0);
  // A negative stage is out of range too, and must not be used as an index.
  EXPECT_EQ(Call("gpu_get_tex_mip_enable_ext", {-1}), -1.0);
  for (int32_t stage = 0; stage < 8; ++stage) EXPECT_EQ(Sampler(stage, 0), before.GetSamplerState(stage, 0));

  // Anisotropy outside 1-16 prints its line and keeps the value, even with a bad stage.
  Call("gpu_set_tex_max_aniso", {8});
  // 0 and 17 are the nearest values outside the range on either side.
  for (CValue bad : {CValue(0), CValue(17)}) {
    // A fresh capture for each bad value, so the text holds just the two lines of this pass.
    CConsoleCapture capture(PlatformConsole::Debug);
    Call("gpu_set_tex_max_aniso", {bad});
    // Stage 99 does not exist, yet the line is still printed: the value is judged whatever the
    // stage.
    Call("gpu_set_tex_max_aniso_ext", {99, bad});
    EXPECT_EQ(capture.Text(),
              "gpu_set_tex_max_aniso() - value must be between 1 and 16\n"
              "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
  }
  EXPECT_EQ(Call("gpu_get_tex_max_aniso"), 8.0);
  // Stage 7 is the last one, so this shows that the setter for all stages reached the end and that
  // the refused values left it alone.
  EXPECT_EQ(Call("gpu_get_tex_max_aniso_ext", {7}), 8.0);
}

TEST_F(GpuStateTest, StateMapRoundTripAndPartialMaps) {
  const int32_t map = int32_t(Call("gpu_get_state"));
  CDS_Dictionary* d = DsMap_Get(map);
  ASSERT_NE(d, nullptr);
  // 26 render states, the ones listed in kKeyed below, plus 10 sampler states for each of 8
  // stages: 26 + 80 = 106. A new keyed state changes this number and needs an entry in that list.
  EXPECT_EQ(d->Size(), 106);
  CValue key("fogend");
  ASSERT_NE(d->Find(&key.v), nullptr);
  EXPECT_EQ(RValue_AsReal(&d->Find(&key.v)->value), 1.0);
  CValue mask("stencilreadmask");
  // The map holds the mask as the unsigned number the getter returns, not as the stored -1.
  // Restoring has to turn it back into the same 32 bits.
  EXPECT_EQ(RValue_AsReal(&d->Find(&mask.v)->value), 4294967295.0);

  // Change every keyed state, then restore them all from the map.
  const RenderStateManager saved = GR_RenderStates();
  Call("gpu_set_blendmode_ext_sepalpha", {1, 2, 3, 4});
  Call("gpu_set_fog", {1, 0xFF, 3, 4});
  Call("gpu_set_stencil_write_mask", {7});
  Call("gpu_set_cullmode", {2});
  Call("gpu_set_tex_filter", {false});
  Call("gpu_set_tex_repeat", {true});
  Call("gpu_set_tex_mip_filter", {2});
  Call("gpu_set_tex_min_mip", {1.5});
  Call("gpu_set_tex_max_mip", {3});
  Call("gpu_set_tex_mip_bias", {-1});
  Call("gpu_set_tex_max_aniso", {4});
  Call("gpu_set_tex_mip_enable", {0});
  Call("gpu_set_state", {map});
  static const int32_t kKeyed[] = {12, 1,  9, 4,  13, 15, 17, 18, 8,  6,  7,  34, 35,
                                   33, 24, 5, 10, 11, 25, 29, 30, 31, 32, 26, 27, 28};
  // Compared with the copy of the manager, not with the map, so a value distorted on its way into
  // the map or out of it shows up. No state changes between filling the map and taking the copy.
  for (int32_t index : kKeyed) EXPECT_EQ(State(index), saved.GetRenderState(index)) << "state " << index;
  for (int32_t stage = 0; stage < 8; ++stage) {
    for (int32_t s = 0; s < 10; ++s) EXPECT_EQ(Sampler(stage, s), saved.GetSamplerState(stage, s));
  }

  // Only mipbias3; "magfilter" without a number is stage 0; srcblend2 and a
  // number key name nothing; of two keys for one state the later wins.
  const int32_t partial = DsMap_CreateWithValues(4, "mipbias3", 0.5, nullptr, "magfilter", 0.0, nullptr, "srcblend2",
                                                 1.0, nullptr, "zfunc", 2.0, nullptr);
  CDS_Dictionary* p = DsMap_Get(partial);
  const CValue numberKey(12), numberValue(0);
  // 12 is also the slot number of blend enable. If number keys were taken as slot numbers, this 0
  // could switch blending off, which the check of slot 12 below would catch where it was on.
  p->Add(&numberKey.v, &numberValue.v);
  const CValue zfunc2("zfunc"), three(3);
  // Overwrites the 2 given to zfunc when the map was created, so 3 is the value expected in slot
  // 9.
  p->Replace(&zfunc2.v, &three.v);
  const RenderStateManager before = GR_RenderStates();
  Call("gpu_set_state", {partial});
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {3}), 0.5);
  // Stage 2 still has the bias restored from the full map, as the 3 in the key limits the change
  // to that stage.
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {2}), double(0.0f));
  EXPECT_EQ(Sampler(0, 0), 0);
  // Stage 1 keeps its filter: a key without a number does not mean all stages.
  EXPECT_EQ(Sampler(1, 0), before.GetSamplerState(1, 0));
  EXPECT_EQ(State(6), before.GetRenderState(6));
  EXPECT_EQ(State(12), before.GetRenderState(12));
  EXPECT_EQ(State(9), 3);
  // gpu_get_state creates a map that its caller has to destroy, just like the one built by hand.
  DsMap_DestroyIndex(map);
  DsMap_DestroyIndex(partial);
}

TEST_F(GpuStateTest, LaterEntriesWinInMapOrder) {
  // ztestenable and zfunc set twice through keys the map walks in order:
  // "mipbias0" and "mipbias00" both name stage 0's bias.
  const int32_t map = DsMap_CreateWithValues(2, "mipbias0", 1.0, nullptr, "mipbias00", 2.0, nullptr);
  CDS_Dictionary* d = DsMap_Get(map);
  double last = 0;
  // Walks the map to learn which entry comes last instead of assuming insertion order. The
  // expected bias is 1 or 2 accordingly, so the test does not depend on how the map orders its
  // keys.
  for (DsMapNode* n = d->First(); n != nullptr; n = d->Next(n)) last = RValue_AsReal(&n->entry.value);
  Call("gpu_set_state", {map});
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {0}), last);
  DsMap_DestroyIndex(map);
}

TEST_F(GpuStateTest, DepthCullScissorAndPushPop) {
  Call("gpu_set_depth", {20000});
  EXPECT_EQ(Call("gpu_get_depth"), 20000.0);  // no clamp
  Call("gpu_set_sprite_cull", {false});
  // The flag behind this built-in is inverted: culling set to false makes GR_SpriteCullOff true.
  EXPECT_TRUE(GR_SpriteCullOff());
  EXPECT_EQ(Call("gpu_get_sprite_cull"), 0.0);
  Call("gpu_set_sprite_cull", {true});
  EXPECT_EQ(Call("gpu_get_sprite_cull"), 1.0);

  CallBuiltin("gpu_set_scissor", {1, 2, 30, 40});
  CValue got = CallBuiltin("gpu_get_scissor", {});
  // The result must be a struct; the reads below go through its object pointer.
  ASSERT_NE(got.Obj(), nullptr);
  const char* names[] = {"x", "y", "w", "h"};
  const double want[] = {1, 2, 30, 40};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RValue_AsReal(got.Obj()->FindNamedVariable(names[i])), want[i]);
  // A struct: used whole; missing "h": nothing; fewer than four numbers: nothing.
  CValue s = CValue::NewStruct();
  s.Obj()->SetNamedReal("x", 5, RVALUE_FLAG_ALL_PROPERTIES);
  s.Obj()->SetNamedReal("y", 6, RVALUE_FLAG_ALL_PROPERTIES);
  s.Obj()->SetNamedReal("w", 7, RVALUE_FLAG_ALL_PROPERTIES);
  // Both incomplete calls run before the rectangle is read, so a single check covers them. A
  // partial update from either would show as a 5, 6, 7 or 9 in place of the old numbers.
  CallBuiltin("gpu_set_scissor", {s});
  CallBuiltin("gpu_set_scissor", {9, 9, 9});
  int32_t x, y, w, h;
  GR_GetScissor(&x, &y, &w, &h);
  EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{1, 2, 30, 40}));
  // Adding the missing member to the same struct makes it acceptable, so the absent "h" was the
  // reason it was ignored before.
  s.Obj()->SetNamedReal("h", 8, RVALUE_FLAG_ALL_PROPERTIES);
  CallBuiltin("gpu_set_scissor", {s});
  GR_GetScissor(&x, &y, &w, &h);
  EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{5, 6, 7, 8}));

  // Changes one render state and one sampler state after the push, because both kinds must come
  // back with the pop.
  CallBuiltin("gpu_push_state", {});
  Call("gpu_set_cullmode", {1});
  Call("gpu_set_tex_max_aniso", {2});
  CallBuiltin("gpu_pop_state", {});
  EXPECT_EQ(State(8), 0);
  // Nothing in this test set anisotropy before the push, so 16 is the starting value. One stage is
  // read as a sample.
  EXPECT_EQ(Sampler(4, 8), 16);
}

// Both replaced hooks write to this one list, which makes the order between a flush and its log
// line testable. It is static because the hook lambdas capture nothing.
struct FlushLog {
  static inline std::vector<std::string> lines;
};

TEST_F(GpuStateTest, TextureFlushReleasesAndLogsUnlessQuiet) {
  // Saved and restored by hand within the test. The checks here are all EXPECT, which carries on
  // after a failure; an ASSERT would return early and leave the replaced hooks and flags in place.
  const GraphicsHooks savedGraphics = GR_Hooks;
  const MiscBuiltinHooks savedMisc = Misc_Hooks;
  const uint8_t savedFlags = GameData_Header.debuggerFlags;
  // Static storage outlives the test, so lines from an earlier run in the same process would
  // otherwise be counted.
  FlushLog::lines.clear();
  GR_Hooks.flushTextures = [](bool all) { FlushLog::lines.push_back(all ? "flush all" : "flush unkept"); };
  Misc_Hooks.debugLogCapture = [](int32_t type, const char* text) {
    FlushLog::lines.push_back(std::to_string(type) + " " + text);
  };
  // With the flags at 0 the flush also logs a message of type 4; with 1, set below, it flushes
  // without logging.
  GameData_Header.debuggerFlags = 0;
  EXPECT_EQ(Call("draw_texture_flush"), 0.0);
  GameData_Header.debuggerFlags = 1;
  Call("draw_texture_flush");
  // Three lines for two calls: the first flush and its message, in that order, then the second
  // flush alone. "unkept" shows that the hook was called with false both times.
  EXPECT_EQ(FlushLog::lines, (std::vector<std::string>{"flush unkept", "4 Flushed all textures", "flush unkept"}));
  EXPECT_EQ(Call("draw_flush"), 0.0);
  GameData_Header.debuggerFlags = savedFlags;
  Misc_Hooks = savedMisc;
  GR_Hooks = savedGraphics;
}

}  // namespace

}  // namespace gpu_state_builtins_test
