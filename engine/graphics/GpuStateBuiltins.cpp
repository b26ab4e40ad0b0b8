// The GPU state built-ins and the "3D.." group's registration list. Script
// values are translated to the render-state manager's words here and nowhere
// else: float states hold a float's bit pattern, blend equations are stored
// 0-4 and read back 1-5, sampler setters without a stage act on all 8 stages.
// Every built-in presets its result before checking its arguments, and a
// refused call changes no state.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/graphics/GpuState.h"
#include "engine/graphics/GpuStateArgs.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"

namespace {

// Kept in the negative so that the zero-initialised start means culling is on. Both the script
// built-ins and the GR_ accessors at the end of the file use this one flag. The script side sees
// it inverted: gpu_get_sprite_cull returns 1 while this is false.
bool g_spriteCullOff = false;

// Fetches the manager on each use, so no pointer to it is cached here.
RenderStateManager& States() { return GR_RenderStates(); }

// Keeps the bits and converts nothing, because the render-state manager stores only int32 words:
// 1.0f becomes 0x3F800000, which is 1065353216 as an integer. A plain cast would store 1 and lose
// fractions such as 0.5.
int32_t FloatWord(float f) { return std::bit_cast<int32_t>(f); }
// Exact inverse of FloatWord. Use it only on states written as floats; on an integer state it
// would reinterpret a small count as a tiny fraction.
float WordFloat(int32_t w) { return std::bit_cast<float>(w); }

// ---- one-value render states ---------------------------------------------------------------

enum class OneRead { Int, Bool, StencilOp, Compare };
// How a stored word is shown to the script. NonZero folds any set value to 1, Raw gives the signed
// word, and Unsigned keeps a mask with its top bit set positive, so 0xFFFFFFFF reads 4294967295
// and not -1.
enum class OneGet { NonZero, Raw, Unsigned };

// One setter and getter pair that differs from the others only in data. The templates
// F_GpuSetOneValue and F_GpuGetOneValue take a row index and read everything else from here, so a
// new simple state needs a row, an id and two registration entries.
struct OneValueRow {
  // Index of the word in the render-state manager. The same numbers appear in kRenderStateKeys,
  // which gpu_get_state and gpu_set_state use, so a change must be made in both tables.
  int32_t state;
  // How the setter reads and checks its argument before storing it.
  OneRead read;
  // How the getter turns the stored word back into a real.
  OneGet get;
  // Raised when the setter is not given exactly one argument.
  const char* setMessage;
  // Raised when the getter is given an argument.
  const char* getMessage;
};

// Row order is fixed by OneValueRowId, which indexes this table by position. Rows read as Int with
// a NonZero getter store the number as given: gpu_set_blendenable(2) keeps 2 in the word, while
// gpu_get_blendenable still answers 1.
constexpr OneValueRow kOneValueRows[] = {
    {12, OneRead::Int, OneGet::NonZero,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)",
     "gpu_get_blendenable() - shouldn't take any arguments"},
    {1, OneRead::Int, OneGet::NonZero,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)",
     "gpu_get_ztestenable() - shouldn't take any arguments"},
    {4, OneRead::Bool, OneGet::NonZero,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)",
     "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {9, OneRead::Int, OneGet::Raw, "gpu_set_zfunc() - should be passed a single parameter",
     "gpu_get_zfunc() - shouldn't take any arguments"},
    {8, OneRead::Int, OneGet::Raw, "gpu_set_cullmode() - should be passed a single parameter",
     "gpu_get_cullmode() - shouldn't take any arguments"},
    {5, OneRead::Bool, OneGet::NonZero,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)",
     "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {10, OneRead::Int, OneGet::Raw,
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)",
     "gpu_get_alphatestref() - shouldn't take any arguments"},
    {25, OneRead::Bool, OneGet::NonZero, "gpu_set_stencil_enable() - should be passed a single parameter",
     "gpu_get_stencil_enable() - shouldn't take any arguments"},
    {29, OneRead::Compare, OneGet::Raw, "gpu_set_stencil_func() - should be given a single parameter",
     "gpu_get_stencil_func() - shouldn't take any arguments"},
    {30, OneRead::Int, OneGet::Raw, "gpu_set_stencil_ref() - should be given a single parameter",
     "gpu_get_stencil_ref() - shouldn't take any arguments"},
    {31, OneRead::Int, OneGet::Unsigned, "gpu_set_stencil_read_mask() - should be given a single parameter",
     "gpu_get_stencil_read_mask() - shouldn't take any arguments"},
    {32, OneRead::Int, OneGet::Unsigned, "gpu_set_stencil_write_mask() - should be given a single parameter",
     "gpu_get_stencil_write_mask() - shouldn't take any arguments"},
    {26, OneRead::StencilOp, OneGet::Raw, "gpu_set_stencil_fail() - should be passed a single parameter",
     "gpu_get_stencil_fail() - shouldn't take any arguments"},
    {27, OneRead::StencilOp, OneGet::Raw, "gpu_set_stencil_depth_fail() - should be passed a single parameter",
     "gpu_get_stencil_depth_fail() - shouldn't take any arguments"},
    {28, OneRead::StencilOp, OneGet::Raw, "gpu_set_stencil_pass() - should be passed a single parameter",
     "gpu_get_stencil_pass() - shouldn't take any arguments"},
};
// Positions in kOneValueRows, in the same order. Nothing ties the two together at compile time, so
// a row inserted in the table needs its id at the same place: kOne_ZFunc is 3 and must stay the
// fourth row, the one for state 9. A slip would make a built-in drive another state.
enum OneValueRowId {
  kOne_BlendEnable,
  kOne_ZTest,
  kOne_ZWrite,
  kOne_ZFunc,
  kOne_Cull,
  kOne_AlphaTest,
  kOne_AlphaRef,
  kOne_StencilEnable,
  kOne_StencilFunc,
  kOne_StencilRef,
  kOne_StencilRead,
  kOne_StencilWrite,
  kOne_StencilFail,
  kOne_StencilDepthFail,
  kOne_StencilPass,
};

// One instantiation for each row, so that every built-in is a plain function pointer for the
// registration list. The result is -1 on success as well as on refusal, so a script can't tell the
// two apart by the return value.
template <int Row>
void F_GpuSetOneValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const OneValueRow& row = kOneValueRows[Row];
  GS_SetReal(result, -1);
  if (argc != 1) {
    Error_RaiseText(row.setMessage);
    return;
  }
  int32_t value = 0;
  // A Bool row stores exactly 0 or 1 whatever the argument was, unlike an Int row, which keeps the
  // number.
  if (row.read == OneRead::Bool) {
    value = ZqrGB(args, 0) ? 1 : 0;
  } else {
    value = ZqrGI32(args, 0);
    // Stencil operations run from 1 to 8, so 0 and 9 both raise. The check comes before
    // SetRenderState, which leaves the old operation in force after a refusal.
    if (row.read == OneRead::StencilOp && (value < 1 || value > 8)) {
      Error_RaiseText("Invalid argument stencil_op - should be one of the stencilop_* constants");
      return;
    }
    // The same 1 to 8 range for the comparison, with its own message. Only the stencil function
    // row uses this reading; gpu_set_zfunc reads a plain Int and passes its number on without this
    // check.
    if (row.read == OneRead::Compare && (value < 1 || value > 8)) {
      Error_RaiseText("Invalid argument cmp_func - should be one of the cmpfunc_* constants");
      return;
    }
  }
  States().SetRenderState(row.state, value);
}

// Counterpart of F_GpuSetOneValue on the same row. The preset 0 is what remains when arguments
// were passed and the error was raised.
template <int Row>
void F_GpuGetOneValue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  const OneValueRow& row = kOneValueRows[Row];
  GS_SetReal(result, 0);
  if (argc != 0) {
    Error_RaiseText(row.getMessage);
    return;
  }
  const int32_t value = States().GetRenderState(row.state);
  if (row.get == OneGet::NonZero) {
    GS_SetReal(result, value != 0 ? 1.0 : 0.0);
  } else if (row.get == OneGet::Unsigned) {
    // The cast to uint32_t must come before the cast to double. Going straight from int32_t would
    // turn the mask 0xFFFFFFFF into -1.
    GS_SetReal(result, double(uint32_t(value)));
  } else {
    GS_SetReal(result, double(value));
  }
}

// Shared argument check for the getters: true means go on, false means the error has been raised
// and the caller should return with its preset result in place.
bool NoArguments(int32_t argc, const char* message) {
  if (argc == 0) return true;
  Error_RaiseText(message);
  return false;
}

// ---- blending ------------------------------------------------------------------------------

int32_t StoredEquation(int32_t script) {
  switch (script) {
    case 2:
      return 4;
    case 3:
      return 1;
    case 4:
      return 3;
    case 5:
      return 2;
    default:
      return 0;
  }
}

// Inverse of StoredEquation, indexed by the stored word: 0 to 1, 1 to 3, 2 to 5, 3 to 4 and 4 to
// 2. So script 2 is stored as 4 and reads back as kScript[4], which is 2. A word outside 0 to 4
// reads as 1. A change to either mapping needs the matching change in the other.
int32_t ScriptEquation(int32_t stored) {
  static constexpr int32_t kScript[5] = {1, 3, 5, 4, 2};
  return stored >= 0 && stored <= 4 ? kScript[stored] : 1;
}

// Writes the four factors and the separate-alpha flag, but not the blend equations. An equation
// set earlier, for example by gpu_set_blendmode(4), therefore stays in force after
// gpu_set_blendmode_ext.
void SetBlendStates(int32_t src, int32_t dest, int32_t srcAlpha, int32_t destAlpha, bool separate) {
  RenderStateManager& s = States();
  s.SetRenderState(kRS_SrcBlend, src);
  s.SetRenderState(kRS_DestBlend, dest);
  s.SetRenderState(kRS_SrcBlendAlpha, srcAlpha);
  s.SetRenderState(kRS_DestBlendAlpha, destAlpha);
  // State 33 is the word that gpu_get_state calls sepalphaenable. The factor setters and the
  // equation setters share it, so the latest call of either kind decides its value.
  s.SetRenderState(33, separate ? 1 : 0);
}

// Expands a mode number into factors and an equation, then writes the same values for colour and
// alpha. Unlike SetBlendStates it also sets both equations, so choosing a mode undoes an equation
// left by an earlier call.
void F_GpuSetBlendMode(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  if (argc != 1) {
    Error_RaiseText("gpu_set_blendmode() - should be passed a single parameter");
    return;
  }
  // The values for mode 0, and also for a number outside 1 to 5. The cases below override only
  // what differs: mode 1 becomes 5 and 2 with equation 0, and mode 3 becomes 1 and 4 with equation
  // 0.
  int32_t src = 5, dest = 6, equation = 0;
  switch (ZqrGI32(args, 0)) {
    case 1:
      dest = 2;
      break;
    case 2:
      dest = 4;
      break;
    case 3:
      src = 1;
      dest = 4;
      break;
    case 4:
      src = 2;
      dest = 2;
      // Equations here are already in stored form and skip StoredEquation. The 3 of mode 4 reads
      // back through gpu_get_blendequation as 4, and the 2 of mode 5 reads back as 5.
      equation = 3;
      break;
    case 5:
      dest = 2;
      equation = 2;
      break;
    default:
      break;
  }
  RenderStateManager& s = States();
  s.SetRenderState(kRS_SrcBlend, src);
  s.SetRenderState(kRS_DestBlend, dest);
  s.SetRenderState(kRS_BlendEquation, equation);
  s.SetRenderState(kRS_SrcBlendAlpha, src);
  s.SetRenderState(kRS_DestBlendAlpha, dest);
  s.SetRenderState(kRS_BlendEquationAlpha, equation);
  s.SetRenderState(33, 0);
}

// Recognises factor pairs only: mode 5 shares mode 1's factors and reads 1,
// mode 4 reads -1.
void F_GpuGetBlendMode(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendmode() - shouldn't take any arguments")) return;
  const RenderStateManager& s = States();
  const int32_t src = s.GetRenderState(kRS_SrcBlend), dest = s.GetRenderState(kRS_DestBlend);
  // With different alpha factors no single mode describes the state, so the preset -1 stands. The
  // comparison looks at the factors and not at state 33: gpu_set_blendmode_ext_sepalpha(5, 6, 5,
  // 6) still reads as mode 0.
  if (src != s.GetRenderState(kRS_SrcBlendAlpha) || dest != s.GetRenderState(kRS_DestBlendAlpha)) return;
  int32_t mode = -1;
  if (src == 5 && dest == 6) mode = 0;
  if (src == 5 && dest == 2) mode = 1;
  if (src == 5 && dest == 4) mode = 2;
  if (src == 1 && dest == 4) mode = 3;
  GS_SetReal(result, mode);
}

// The arguments of an array-form setter: the arguments themselves with the
// full count, or the elements of a single array of an accepted length.
// Null after raising the setter's message.
const RValue* ArrayFormValues(int32_t argc, const RValue* args, int32_t full, bool atLeast, const char* countMessage,
                              const char* arrayMessage) {
  // The direct form is tested first and returns the caller's own argument list. Both forms then
  // look alike to the setter, which reads elements 0 to full - 1.
  if (argc == full) return args;
  if (argc != 1) {
    Error_RaiseText(countMessage);
    return nullptr;
  }
  const CountedArray* a = GS_ArrayOf(&args[0]);
  // With atLeast a longer array passes and its extra elements are ignored; otherwise the length
  // must match exactly. For gpu_set_blendmode_ext an array of 3 is accepted, while gpu_set_fog
  // refuses an array of 5.
  if (a == nullptr || (atLeast ? a->length < full : a->length != full)) {
    Error_RaiseText(arrayMessage);
    return nullptr;
  }
  // Points into the script's array and transfers no ownership: callers read the values straight
  // away and must neither keep nor free the pointer.
  return a->items;
}

// Accepts (src, dest) or one array. The pair is used for alpha too and the separate flag is
// cleared, so alpha factors from an earlier separate call do not linger.
void F_GpuSetBlendModeExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  const RValue* v = ArrayFormValues(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                                    "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
  if (v == nullptr) return;
  const int32_t src = ZqrGI32(v, 0), dest = ZqrGI32(v, 1);
  SetBlendStates(src, dest, src, dest, false);
}

// Accepts (src, dest, srcalpha, destalpha) or one array of exactly four. State 33 is set to 1 even
// when the alpha pair equals the colour pair.
void F_GpuSetBlendModeExtSepAlpha(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  const RValue* v =
      ArrayFormValues(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                      "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  const int32_t src = ZqrGI32(v, 0), dest = ZqrGI32(v, 1), srcAlpha = ZqrGI32(v, 2), destAlpha = ZqrGI32(v, 3);
  SetBlendStates(src, dest, srcAlpha, destAlpha, true);
}

// Returns n state words as an array of reals, in the order given. The buffer holds four, so n must
// stay within 0 to 4; the callers pass 2 and 4.
void StatesArray(RValue* result, const int32_t* states, int32_t n) {
  double values[4];
  for (int32_t i = 0; i < n; ++i) values[i] = States().GetRenderState(states[i]);
  GS_SetRealArray(result, values, n);
}

// The array has the shape that gpu_set_blendmode_ext takes as its single argument, so a script can
// save the pair and pass it back unchanged. It carries only the colour factors.
void F_GpuGetBlendModeExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
  static constexpr int32_t kStates[] = {kRS_SrcBlend, kRS_DestBlend};
  StatesArray(result, kStates, 2);
}

// Element order matches the setter's arguments, so the array can be handed back to
// gpu_set_blendmode_ext_sepalpha. That call sets state 33 to 1, whatever it was when the array was
// read.
void F_GpuGetBlendModeExtSepAlpha(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
  static constexpr int32_t kStates[] = {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha};
  StatesArray(result, kStates, 4);
}

// One getter for the four factor words. State is the manager's index itself and not a table row,
// and the message is picked by comparing it; the last branch serves kRS_DestBlendAlpha, so another
// state added here needs its own branch.
template <int State>
void F_GpuGetBlendFactor(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, 0);
  const char* message = State == kRS_SrcBlend        ? "gpu_get_blendmode_src() - shouldn't take any arguments"
                        : State == kRS_DestBlend     ? "gpu_get_blendmode_dest() - shouldn't take any arguments"
                        : State == kRS_SrcBlendAlpha ? "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"
                                                     : "gpu_get_blendmode_destalpha() - shouldn't take any arguments";
  if (!NoArguments(argc, message)) return;
  GS_SetReal(result, States().GetRenderState(State));
}

// Sets one equation for colour and alpha and clears the separate flag. The factors are left alone,
// so the equation combines with whatever blend mode was set before.
void F_GpuSetBlendEquation(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  if (argc != 1) {
    Error_RaiseText("gpu_set_blendequation() - should be passed a single parameter");
    return;
  }
  const int32_t equation = StoredEquation(ZqrGI32(args, 0));
  States().SetRenderState(kRS_BlendEquation, equation);
  States().SetRenderState(kRS_BlendEquationAlpha, equation);
  States().SetRenderState(33, 0);
}

// Takes the two equations as separate arguments only; there is no array form here. Both are
// translated before the first write, and an unknown number becomes the stored 0.
void F_GpuSetBlendEquationSepAlpha(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  if (argc != 2) {
    Error_RaiseText("gpu_set_blendequation() - should be passed two parameters");
    return;
  }
  const int32_t colour = StoredEquation(ZqrGI32(args, 0)), alpha = StoredEquation(ZqrGI32(args, 1));
  States().SetRenderState(kRS_BlendEquation, colour);
  States().SetRenderState(kRS_BlendEquationAlpha, alpha);
  States().SetRenderState(33, 1);
}

// Reports the colour equation alone. After a separate call the alpha equation may differ, and only
// the sepalpha getter shows it.
void F_GpuGetBlendEquation(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, 0);
  if (!NoArguments(argc, "gpu_get_blendequation() - shouldn't take any arguments")) return;
  GS_SetReal(result, ScriptEquation(States().GetRenderState(kRS_BlendEquation)));
}

// Returns the pair in script numbering, colour first. After a call that stored 4 and 1 the array
// holds 2 and 3.
void F_GpuGetBlendEquationSepAlpha(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendequation_sepalpha() - shouldn't take any arguments")) return;
  const double values[2] = {double(ScriptEquation(States().GetRenderState(kRS_BlendEquation))),
                            double(ScriptEquation(States().GetRenderState(kRS_BlendEquationAlpha)))};
  GS_SetRealArray(result, values, 2);
}

// ---- colour mask and fog -------------------------------------------------------------------

void F_GpuSetColourWriteEnable(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  const RValue* v =
      ArrayFormValues(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                      "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  const int32_t red = ZqrGI32(v, 0), green = ZqrGI32(v, 1), blue = ZqrGI32(v, 2), alpha = ZqrGI32(v, 3);
  // Packs the four switches into a mask: red is bit 0, green bit 1, blue bit 2 and alpha bit 3.
  // Each argument is first reduced to 0 or 1, so red and blue alone give 1 + 4 = 5 and all four
  // give 15. Without the comparison with 0, an argument of 2 would spill into a neighbour's bit.
  States().SetRenderState(kRS_ColorWriteEnable, (alpha != 0) * 8 + (blue != 0) * 4 + (green != 0) * 2 + (red != 0));
}

void F_GpuGetColourWriteEnable(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
  const int32_t mask = States().GetRenderState(kRS_ColorWriteEnable);
  // Unpacks the mask in the setter's argument order, so 5 gives 1, 0, 1, 0. The array can be
  // passed straight back to the setter.
  const double values[4] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1),
                            double((mask >> 3) & 1)};
  GS_SetRealArray(result, values, 4);
}

void F_GpuSetFog(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  const RValue* v = ArrayFormValues(
      argc, args, 4, false, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
      "gpu_set_fog() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  const int32_t enable = ZqrGI32(v, 0), colour = ZqrGI32(v, 1);
  const float start = ZqrGF(v, 2), end = ZqrGF(v, 3);
  States().SetRenderState(kRS_FogEnable, enable);
  // Turning fog off writes only the enable word. Colour, start and end keep their old values, and
  // gpu_get_fog still reports them.
  if (enable == 0) return;
  // Only the low 24 bits of the script colour are kept, and the top byte is forced to 0xFF. Colour
  // 255 is stored as 0xFF0000FF. The unsigned arithmetic avoids sign trouble with the top bit
  // before the word is stored as int32.
  States().SetRenderState(kRS_FogColor, int32_t(0xFF000000u | (uint32_t(colour) & 0xFFFFFFu)));
  // Start and end are stored as float bit patterns, so a reader must go through WordFloat.
  States().SetRenderState(kRS_FogStart, FloatWord(start));
  States().SetRenderState(kRS_FogEnd, FloatWord(end));
}

// Returns enable, colour, start and end in the order gpu_set_fog takes them. The colour comes back
// with its 0xFF top byte, so 255 reads as 4278190335. Passing the array back is harmless to the
// colour, because the setter masks that byte off and adds it again.
void F_GpuGetFog(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  const RenderStateManager& s = States();
  const double values[4] = {
      s.GetRenderState(kRS_FogEnable) != 0 ? 1.0 : 0.0, double(uint32_t(s.GetRenderState(kRS_FogColor))),
      double(WordFloat(s.GetRenderState(kRS_FogStart))), double(WordFloat(s.GetRenderState(kRS_FogEnd)))};
  GS_SetRealArray(result, values, 4);
}

// ---- samplers ------------------------------------------------------------------------------

enum class SamplerRead { Filter, Repeat, Int, Float, Aniso };

// One sampler setting behind four built-ins: set and get, each for all stages or for one. The
// F_Gpu…Sampler templates take the row index, and SamplerWord and SamplerValue do the translation
// according to the read kind.
struct SamplerRow {
  // First sampler state of the setting. For Filter and Repeat rows the state with the next index
  // is written along with it.
  int32_t state;
  // Selects the conversion in both directions, so a setter and its getter cannot disagree about
  // the format.
  SamplerRead read;
  // What the getters return when the argument count is wrong or, for the one-stage getter, when
  // the stage is out of range: 0 for filter and repeat, -1 for the rest.
  double getPreset;
  const char* setMessage;
  const char* setExtMessage;
  const char* getMessage;
  const char* getExtMessage;
};

// Indexed by SamplerRowId, so the rows must keep that enum's order. The short and long script
// names, such as gpu_set_texfilter and gpu_set_tex_filter, are registered to the same
// instantiation and so share a row and its messages.
constexpr SamplerRow kSamplerRows[] = {
    {kSS_MagFilter, SamplerRead::Filter, 0, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
     "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {kSS_AddressU, SamplerRead::Repeat, 0, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
     "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {kSS_MipFilter, SamplerRead::Int, -1, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
     "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {kSS_MipEnable, SamplerRead::Int, -1, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
     "gpu_get_texmipenable() - shouldn't take any parameters", "gpu_get_texmipenable_ext() - should take stage index"},
    {kSS_MinMip, SamplerRead::Float, -1, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
     "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {kSS_MaxMip, SamplerRead::Float, -1, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
     "gpu_get_texmaxmip() - shouldn't take any parameters", "gpu_get_texmaxmip_ext() - should take stage index"},
    {kSS_MipBias, SamplerRead::Float, -1, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
     "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {kSS_MaxAniso, SamplerRead::Aniso, -1, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
     "gpu_get_texmaxaniso() - shouldn't take any parameters", "gpu_get_texmaxaniso_ext() - should take stage index"},
};
// Row positions in kSamplerRows, used as template arguments. Insert an id and its row at the same
// place in both lists.
enum SamplerRowId {
  kSam_Filter,
  kSam_Repeat,
  kSam_MipFilter,
  kSam_MipEnable,
  kSam_MinMip,
  kSam_MaxMip,
  kSam_MipBias,
  kSam_MaxAniso
};

// The stored word of argument n; false (after the console line) for an
// anisotropy outside 1-16.
bool SamplerWord(const SamplerRow& row, const RValue* args, int32_t n, int32_t* word) {
  switch (row.read) {
    case SamplerRead::Filter:
      *word = ZqrGB(args, n) ? 1 : 0;
      return true;
    // Repeat is stored inverted: true gives the address word 0 and false gives 1. SamplerValue
    // reverses this by testing for 0.
    case SamplerRead::Repeat:
      *word = ZqrGB(args, n) ? 0 : 1;
      return true;
    case SamplerRead::Float:
      *word = FloatWord(ZqrGF(args, n));
      return true;
    case SamplerRead::Int:
      *word = ZqrGI32(args, n);
      return true;
    case SamplerRead::Aniso:
      *word = ZqrGI32(args, n);
      // Both ends are allowed, so 1 and 16 pass while 0 and 17 do not. The output has already been
      // written at this point, so a caller must not use it after false.
      if (*word >= 1 && *word <= 16) return true;
      // A bad anisotropy is reported on the console and does not raise a script error, so the
      // script runs on with the old setting.
      Platform_ConsoleWrite(PlatformConsole::Debug, "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
      return false;
  }
  return false;
}

void SetSamplerWord(const SamplerRow& row, int32_t stage, int32_t word) {
  States().SetSamplerState(stage, row.state, word);
  // Filter and repeat set both of their pair (mag/min, u/v).
  if (row.read == SamplerRead::Filter || row.read == SamplerRead::Repeat) {
    // Relies on each pair having adjacent indices: mag filter 0 and min filter 1, address u 2 and
    // address v 3, as in kSamplerStateKeys. Renumbering the states would send this write to an
    // unrelated setting.
    States().SetSamplerState(stage, row.state + 1, word);
  }
}

// Turns one stage's word back into the script's value. For filter and repeat it looks at the first
// state of the pair only, so a min filter changed on its own through gpu_set_state does not show
// here. The stage is not checked, so callers must pass a valid one.
double SamplerValue(const SamplerRow& row, int32_t stage) {
  const int32_t word = States().GetSamplerState(stage, row.state);
  switch (row.read) {
    case SamplerRead::Filter:
      // Only the word 1 counts as linear. A different word, such as a 2 stored through
      // gpu_set_state, reads as 0.
      return word == 1 ? 1.0 : 0.0;
    case SamplerRead::Repeat:
      return word == 0 ? 1.0 : 0.0;
    case SamplerRead::Float:
      return double(WordFloat(word));
    default:
      return double(word);
  }
}

// The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails, like a stage
// equal to the count.
bool StageValid(int32_t stage) { return uint32_t(stage) < uint32_t(kGR_SamplerStageCount); }

// Converts the argument once and then writes the word to every stage. Since a refused value
// returns before the loop, the stages are never left partly updated.
template <int Row>
void F_GpuSetSampler(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const SamplerRow& row = kSamplerRows[Row];
  GS_SetReal(result, -1);
  if (argc != 1) {
    Error_RaiseText(row.setMessage);
    return;
  }
  int32_t word = 0;
  if (!SamplerWord(row, args, 0, &word)) return;
  for (int32_t stage = 0; stage < kGR_SamplerStageCount; ++stage) SetSamplerWord(row, stage, word);
}

// One-stage form, taking (stage, value). A wrong count raises an error, but a stage outside the
// range is ignored quietly. As the value goes first, a bad anisotropy is reported on the console
// even when the stage is invalid too.
template <int Row>
void F_GpuSetSamplerExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const SamplerRow& row = kSamplerRows[Row];
  GS_SetReal(result, -1);
  if (argc != 2) {
    Error_RaiseText(row.setExtMessage);
    return;
  }
  const int32_t stage = ZqrGI32(args, 0);
  int32_t word = 0;
  // The value is checked before the stage.
  if (!SamplerWord(row, args, 1, &word) || !StageValid(stage)) return;
  SetSamplerWord(row, stage, word);
}

// Reads stage 0 to stand for all stages. If a script changed stage 3 alone with the ext setter,
// this still reports what stage 0 holds.
template <int Row>
void F_GpuGetSampler(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  const SamplerRow& row = kSamplerRows[Row];
  GS_SetReal(result, row.getPreset);
  if (!NoArguments(argc, row.getMessage)) return;
  GS_SetReal(result, SamplerValue(row, 0));
}

// An invalid stage returns the row's preset and raises nothing. For filter and repeat that 0 looks
// the same as a setting that is off; for the other rows it is -1.
template <int Row>
void F_GpuGetSamplerExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const SamplerRow& row = kSamplerRows[Row];
  GS_SetReal(result, row.getPreset);
  if (argc != 1) {
    Error_RaiseText(row.getExtMessage);
    return;
  }
  const int32_t stage = ZqrGI32(args, 0);
  if (StageValid(stage)) GS_SetReal(result, SamplerValue(row, stage));
}

// ---- depth, culling, scissor ---------------------------------------------------------------

void F_GpuSetDepth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  if (argc != 1) {
    Error_RaiseText("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
    return;
  }
  // The depth is a global and not a word in the render-state manager, and the gpu_get_state map
  // has no key for it. It is narrowed to float, so 0.1 reads back as about 0.100000001.
  GR_Depth = float(ZqrGR(args, 0));
}

void F_GpuGetDepth(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, 0);
  if (!NoArguments(argc, "gpu_get_depth() - shouldn't take any arguments")) return;
  GS_SetReal(result, double(GR_Depth));
}

void F_GpuSetSpriteCull(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  if (argc != 1) {
    Error_RaiseText("gpu_set_sprite_cull() - should be given a single parameter");
    return;
  }
  // The script says whether to cull, while the flag says whether culling is off, hence the
  // negation here and the reversed choice in the getter.
  g_spriteCullOff = !ZqrGB(args, 0);
}

void F_GpuGetSpriteCull(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  GS_SetReal(result, 0);
  if (!NoArguments(argc, "gpu_get_sprite_cull() - shouldn't take any arguments")) return;
  GS_SetReal(result, g_spriteCullOff ? 0.0 : 1.0);
}

// A struct needs all four members; without a struct, four numbers. Anything
// less is ignored (after the flush).
void F_GpuSetScissor(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetUndefined(result);
  // Flushing before the rectangle changes lets vertices batched so far be drawn with the old
  // scissor. It happens ahead of the argument checks, so an ignored call still ends the batch.
  VertexBuilder_Flush();
  if (argc >= 1 && RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj != nullptr) {
    ZqrObjectBase* s = args[0].obj;
    const RValue* x = s->FindNamedVariable("x");
    const RValue* y = s->FindNamedVariable("y");
    const RValue* w = s->FindNamedVariable("w");
    const RValue* h = s->FindNamedVariable("h");
    // All four members are looked up before the first is read, so a struct lacking one changes
    // nothing. No error is raised, and the function does not go on to try the numeric form.
    if (x == nullptr || y == nullptr || w == nullptr || h == nullptr) return;
    GR_D3D_SetScissor(RValue_GetInt32(x), RValue_GetInt32(y), RValue_GetInt32(w), RValue_GetInt32(h));
    return;
  }
  if (argc < 4) return;
  GR_D3D_SetScissor(ZqrGI32(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3));
}

// Returns a new struct whose members x, y, w and h are the names gpu_set_scissor looks up, so the
// result can be saved and passed back to restore the rectangle.
void F_GpuGetScissor(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  GR_GetScissor(&x, &y, &w, &h);
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  RValue_Free(result);
  RValue_InitObject(result, o);
  o->SetNamedInt("x", x, RVALUE_FLAG_ALL_PROPERTIES);
  o->SetNamedInt("y", y, RVALUE_FLAG_ALL_PROPERTIES);
  o->SetNamedInt("w", w, RVALUE_FLAG_ALL_PROPERTIES);
  o->SetNamedInt("h", h, RVALUE_FLAG_ALL_PROPERTIES);
}

// ---- the whole state -----------------------------------------------------------------------

void F_GpuPushState(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetUndefined(result);
  States().PushStates();
}

void F_GpuPopState(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetUndefined(result);
  States().PopStates(false);
}

// Links a key of the gpu_get_state map to a word in the manager. Both directions use the same
// tables, so a map written by the getter is understood by the setter.
struct StateKey {
  // The full key for a render state; for a sampler state, the part in front of the stage number.
  const char* key;
  int32_t index;
  // True when the word holds a float's bit pattern. A wrong flag would put a huge integer such as
  // 1065353216 in the map in place of 1.0.
  bool isFloat;
};

// The 26 render states that travel through the map; a state without a row here is neither saved
// nor restored by it. The key texts are visible to scripts, so renaming one would make maps built
// with the old name lose that entry without an error.
constexpr StateKey kRenderStateKeys[] = {
    {"blendenable", 12, false},
    {"ztestenable", 1, false},
    {"zfunc", 9, false},
    {"zwriteenable", 4, false},
    {"fogenable", 13, false},
    {"fogcolor", 15, false},
    {"fogstart", 17, true},
    {"fogend", 18, true},
    {"cullmode", 8, false},
    {"srcblend", 6, false},
    {"destblend", 7, false},
    {"srcblendalpha", 34, false},
    {"destblendalpha", 35, false},
    {"sepalphaenable", 33, false},
    {"colorwriteenable", 24, false},
    {"alphatestenable", 5, false},
    {"alphatestref", 10, false},
    {"alphatestfunc", 11, false},
    {"stencilenable", 25, false},
    {"stencilfunc", 29, false},
    {"stencilref", 30, false},
    {"stencilreadmask", 31, false},
    {"stencilwritemask", 32, false},
    {"stencilfail", 26, false},
    {"stencilzfail", 27, false},
    {"stencilpass", 28, false},
};

// Prefixes that get a stage number appended, as in magfilter0. No prefix here may begin with
// another one, because ApplyStateEntry takes the first that matches.
constexpr StateKey kSamplerStateKeys[] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false},
};

// Integer words go out unsigned, so a stored -1 appears as 4294967295; StateWordOf brings it back.
// A double holds every 32-bit value exactly, so nothing is rounded.
double StateWordValue(int32_t word, bool isFloat) { return isFloat ? double(WordFloat(word)) : double(uint32_t(word)); }

// Copies the listed states into a new ds_map and returns its index, which the script then owns and
// has to destroy. If the map can't be fetched the result stays -1.
void F_GpuGetState(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetReal(result, -1);
  // Held until the function returns, so creating, finding and filling the map happen under one
  // lock.
  DsLockGuard lock;
  const int32_t index = DsMap_CreateWithValues(0);
  CDS_Dictionary* map = DsMap_Get(index);
  if (map == nullptr) return;
  const RenderStateManager& s = States();
  for (const StateKey& k : kRenderStateKeys)
    map->AddKeyValue(k.key, StateWordValue(s.GetRenderState(k.index), k.isFloat), nullptr);
  for (const StateKey& k : kSamplerStateKeys) {
    // Each sampler setting gives one entry for each stage. With 8 stages the 10 prefixes make 80
    // entries, which join the 26 render states for 106 in all.
    for (int32_t stage = 0; stage < kGR_SamplerStageCount; ++stage) {
      char key[256];
      std::snprintf(key, sizeof key, "%s%d", k.key, stage);
      map->AddKeyValue(key, StateWordValue(s.GetSamplerState(stage, k.index), k.isFloat), nullptr);
    }
  }
  GS_SetReal(result, index);
}

// Integer words go through 64 bits and keep the low 32, so the unsigned
// values gpu_get_state writes (the stencil masks 0xFFFFFFFF) come back intact
// instead of saturating.
int32_t StateWordOf(const RValue* value, bool isFloat) {
  return isFloat ? FloatWord(ZqrGF(value, 0)) : int32_t(uint32_t(uint64_t(ZqrGI64(value, 0))));
}

// The decimal stage at the start of text (0 when there is none); digits
// beyond int32 saturate, so a huge stage is simply out of range.
int32_t LeadingStage(const char* text) {
  // The 64-bit total can't overflow: it is at most INT32_MAX before each step, and the check
  // follows each multiplication by ten.
  int64_t stage = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    stage = stage * 10 + (*text - '0');
    if (stage > INT32_MAX) return INT32_MAX;
  }
  return int32_t(stage);
}

// Applies one map entry, writing at most one word. Render-state names must match in full and are
// tried first; sampler names match by prefix. An unknown key matches neither loop and is ignored,
// so a map may hold other entries or only some of the states.
void ApplyStateEntry(const char* key, const RValue* value) {
  for (const StateKey& k : kRenderStateKeys) {
    if (std::strcmp(key, k.key) == 0) {
      States().SetRenderState(k.index, StateWordOf(value, k.isFloat));
      return;
    }
  }
  for (const StateKey& k : kSamplerStateKeys) {
    const size_t length = std::strlen(k.key);
    if (std::strncmp(key, k.key, length) == 0) {
      // The text after the prefix is the stage: "maxaniso5" sets stage 5, and a bare "maxaniso"
      // sets stage 0. Unlike gpu_set_texfilter, an entry for magfilter does not touch minfilter,
      // since the map has a key for each.
      States().SetSamplerState(LeadingStage(key + length), k.index, StateWordOf(value, k.isFloat));
      return;
    }
  }
}

// Applies a map of the form gpu_get_state returns. States without an entry keep their current
// value, so a partial map works as a patch. The result is -1 on success too.
void F_GpuSetState(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  GS_SetReal(result, -1);
  if (argc != 1) {
    Error_RaiseText("gpu_set_state() - wrong number of arguments - should take ds_map");
    return;
  }
  // Covers the lookup and the whole walk, so the nodes are visited under the lock.
  DsLockGuard lock;
  CDS_Dictionary* map = DsMap_Get(ZqrGI32(args, 0));
  if (map == nullptr) {
    Error_RaiseText("gpu_set_state() - ds_map index is invalid");
    return;
  }
  // Keys that are not strings name no state and are skipped.
  for (DsMapNode* node = map->First(); node != nullptr; node = map->Next(node)) {
    const char* key = RValue_StringText(&node->entry.key);
    if (key != nullptr) ApplyStateEntry(key, &node->entry.value);
  }
}

// ---- flushes -------------------------------------------------------------------------------

void F_DrawFlush(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetReal(result, 0);
  VertexBuilder_Flush();
}

void F_DrawTextureFlush(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  GS_SetReal(result, 0);
  // The batch goes first, because vertices still waiting in it may use textures that the hook is
  // about to flush.
  VertexBuilder_Flush();
  // The hook may be unset, in which case only the batch is flushed.
  if (GR_Hooks.flushTextures) GR_Hooks.flushTextures(false);
  // A non-zero debugger flag byte keeps the game quiet towards the debugger.
  if (GameData_Header.debuggerFlags == 0 && Misc_Hooks.debugLogCapture) {
    Misc_Hooks.debugLogCapture(4, "Flushed all textures");
  }
}

// ---- registration --------------------------------------------------------------------------

const BuiltinListEntry kGpuStateListHead[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"matrix_inverse", F_MatrixInverse, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};

// The second part of the group, registered after the draw colour is set. Entries given -1 belong
// to setters that accept more than one argument count, such as four numbers or one array. Both
// spellings of colour lead to the same functions, so they cannot drift apart.
const BuiltinListEntry kGpuStateListTail[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
    {"gpu_set_sprite_cull", F_GpuSetSpriteCull, 1},
    {"gpu_set_stencil_enable", F_GpuSetOneValue<kOne_StencilEnable>, 1},
    {"gpu_set_stencil_func", F_GpuSetOneValue<kOne_StencilFunc>, 1},
    {"gpu_set_stencil_ref", F_GpuSetOneValue<kOne_StencilRef>, 1},
    {"gpu_set_stencil_read_mask", F_GpuSetOneValue<kOne_StencilRead>, 1},
    {"gpu_set_stencil_write_mask", F_GpuSetOneValue<kOne_StencilWrite>, 1},
    {"gpu_set_stencil_fail", F_GpuSetOneValue<kOne_StencilFail>, 1},
    {"gpu_set_stencil_depth_fail", F_GpuSetOneValue<kOne_StencilDepthFail>, 1},
    {"gpu_set_stencil_pass", F_GpuSetOneValue<kOne_StencilPass>, 1},
    {"gpu_set_blendenable", F_GpuSetOneValue<kOne_BlendEnable>, 1},
    {"gpu_set_depth", F_GpuSetDepth, 1},
    {"gpu_set_ztestenable", F_GpuSetOneValue<kOne_ZTest>, 1},
    {"gpu_set_zfunc", F_GpuSetOneValue<kOne_ZFunc>, 1},
    {"gpu_set_zwriteenable", F_GpuSetOneValue<kOne_ZWrite>, 1},
    {"gpu_set_fog", F_GpuSetFog, -1},
    {"gpu_set_cullmode", F_GpuSetOneValue<kOne_Cull>, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1},
    {"gpu_set_blendequation", F_GpuSetBlendEquation, 1},
    {"gpu_set_blendequation_sepalpha", F_GpuSetBlendEquationSepAlpha, 1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_alphatestenable", F_GpuSetOneValue<kOne_AlphaTest>, 1},
    {"gpu_set_alphatestref", F_GpuSetOneValue<kOne_AlphaRef>, 1},
    {"gpu_set_texfilter", F_GpuSetSampler<kSam_Filter>, 1},
    {"gpu_set_texfilter_ext", F_GpuSetSamplerExt<kSam_Filter>, 2},
    {"gpu_set_texrepeat", F_GpuSetSampler<kSam_Repeat>, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetSamplerExt<kSam_Repeat>, 2},
    {"gpu_set_tex_filter", F_GpuSetSampler<kSam_Filter>, 1},
    {"gpu_set_tex_filter_ext", F_GpuSetSamplerExt<kSam_Filter>, 2},
    {"gpu_set_tex_repeat", F_GpuSetSampler<kSam_Repeat>, 1},
    {"gpu_set_tex_repeat_ext", F_GpuSetSamplerExt<kSam_Repeat>, 2},
    {"gpu_set_tex_mip_filter", F_GpuSetSampler<kSam_MipFilter>, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetSamplerExt<kSam_MipFilter>, 2},
    {"gpu_set_tex_mip_bias", F_GpuSetSampler<kSam_MipBias>, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetSamplerExt<kSam_MipBias>, 2},
    {"gpu_set_tex_min_mip", F_GpuSetSampler<kSam_MinMip>, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetSamplerExt<kSam_MinMip>, 2},
    {"gpu_set_tex_max_mip", F_GpuSetSampler<kSam_MaxMip>, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetSamplerExt<kSam_MaxMip>, 2},
    {"gpu_set_tex_max_aniso", F_GpuSetSampler<kSam_MaxAniso>, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetSamplerExt<kSam_MaxAniso>, 2},
    {"gpu_set_tex_mip_enable", F_GpuSetSampler<kSam_MipEnable>, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetSamplerExt<kSam_MipEnable>, 2},
    {"gpu_get_sprite_cull", F_GpuGetSpriteCull, 0},
    {"gpu_get_stencil_enable", F_GpuGetOneValue<kOne_StencilEnable>, 0},
    {"gpu_get_stencil_func", F_GpuGetOneValue<kOne_StencilFunc>, 0},
    {"gpu_get_stencil_ref", F_GpuGetOneValue<kOne_StencilRef>, 0},
    {"gpu_get_stencil_read_mask", F_GpuGetOneValue<kOne_StencilRead>, 0},
    {"gpu_get_stencil_write_mask", F_GpuGetOneValue<kOne_StencilWrite>, 0},
    {"gpu_get_stencil_fail", F_GpuGetOneValue<kOne_StencilFail>, 0},
    {"gpu_get_stencil_depth_fail", F_GpuGetOneValue<kOne_StencilDepthFail>, 0},
    {"gpu_get_stencil_pass", F_GpuGetOneValue<kOne_StencilPass>, 0},
    {"gpu_get_blendenable", F_GpuGetOneValue<kOne_BlendEnable>, 0},
    {"gpu_get_depth", F_GpuGetDepth, 0},
    {"gpu_get_ztestenable", F_GpuGetOneValue<kOne_ZTest>, 0},
    {"gpu_get_zfunc", F_GpuGetOneValue<kOne_ZFunc>, 0},
    {"gpu_get_zwriteenable", F_GpuGetOneValue<kOne_ZWrite>, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_get_cullmode", F_GpuGetOneValue<kOne_Cull>, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GpuGetBlendFactor<kRS_SrcBlend>, 0},
    {"gpu_get_blendmode_dest", F_GpuGetBlendFactor<kRS_DestBlend>, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendFactor<kRS_SrcBlendAlpha>, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendFactor<kRS_DestBlendAlpha>, 0},
    {"gpu_get_blendequation", F_GpuGetBlendEquation, 0},
    {"gpu_get_blendequation_sepalpha", F_GpuGetBlendEquationSepAlpha, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GpuGetOneValue<kOne_AlphaTest>, 0},
    {"gpu_get_alphatestref", F_GpuGetOneValue<kOne_AlphaRef>, 0},
    {"gpu_get_texfilter", F_GpuGetSampler<kSam_Filter>, 0},
    {"gpu_get_texfilter_ext", F_GpuGetSamplerExt<kSam_Filter>, 1},
    {"gpu_get_texrepeat", F_GpuGetSampler<kSam_Repeat>, 0},
    {"gpu_get_texrepeat_ext", F_GpuGetSamplerExt<kSam_Repeat>, 1},
    {"gpu_get_tex_filter", F_GpuGetSampler<kSam_Filter>, 0},
    {"gpu_get_tex_filter_ext", F_GpuGetSamplerExt<kSam_Filter>, 1},
    {"gpu_get_tex_repeat", F_GpuGetSampler<kSam_Repeat>, 0},
    {"gpu_get_tex_repeat_ext", F_GpuGetSamplerExt<kSam_Repeat>, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetSampler<kSam_MipFilter>, 0},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetSamplerExt<kSam_MipFilter>, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetSampler<kSam_MipBias>, 0},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetSamplerExt<kSam_MipBias>, 1},
    {"gpu_get_tex_min_mip", F_GpuGetSampler<kSam_MinMip>, 0},
    {"gpu_get_tex_min_mip_ext", F_GpuGetSamplerExt<kSam_MinMip>, 1},
    {"gpu_get_tex_max_mip", F_GpuGetSampler<kSam_MaxMip>, 0},
    {"gpu_get_tex_max_mip_ext", F_GpuGetSamplerExt<kSam_MaxMip>, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetSampler<kSam_MaxAniso>, 1},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetSamplerExt<kSam_MaxAniso>, 2},
    {"gpu_get_tex_mip_enable", F_GpuGetSampler<kSam_MipEnable>, 0},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetSamplerExt<kSam_MipEnable>, 1},
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1},
    {"gpu_set_scissor", F_GpuSetScissor, -1},
    {"gpu_get_scissor", F_GpuGetScissor, 0},
    {"draw_light_define_ambient", F_DrawLightDefineAmbient, 1},
    {"draw_light_define_direction", F_DrawLightDefineDirection, 5},
    {"draw_light_define_point", F_DrawLightDefinePoint, 6},
    {"draw_light_enable", F_DrawLightEnable, 2},
    {"draw_set_lighting", F_DrawSetLighting, 1},
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0},
    {"draw_light_get", F_DrawLightGet, 1},
    {"draw_get_lighting", F_DrawGetLighting, 0},
};

// Catches an entry dropped from or added to either list at compile time: 13 in the head and 114 in
// the tail. The number must be changed together with the lists, and it does not notice a changed
// order.
static_assert(std::size(kGpuStateListHead) + std::size(kGpuStateListTail) == 127);

}  // namespace

// Gives code outside this file the flag in its stored sense, the opposite of what
// gpu_get_sprite_cull returns.
bool GR_SpriteCullOff() { return g_spriteCullOff; }
// Writes the same flag as gpu_set_sprite_cull but without negation: passing true here equals
// gpu_set_sprite_cull(false).
void GR_SetSpriteCullOff(bool off) { g_spriteCullOff = off; }

// The group is split into two lists only so that the draw colour can be set between them. Keep the
// sequence when adding entries, since it fixes the order in which the built-ins are registered.
void GpuState_RegisterBuiltins() {
  BuiltinGroup_RegisterList(kGpuStateListHead);
  GR_DrawColour = 0xFFFFFFFFu;
  BuiltinGroup_RegisterList(kGpuStateListTail);
  // Gives the matrix stack a valid entry 0 before a script can call the matrix_stack built-ins.
  MatrixStack_Clear();
}
