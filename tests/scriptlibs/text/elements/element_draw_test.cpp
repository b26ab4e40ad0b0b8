// Drawing elements on the recording device with stand-in text shaders as
// assets 4 (MSDF) and 5 (standard): the clock and blink phase, the world
// matrix around the submission, and every uniform write the two uniform
// methods make, read from a log that the three uniform setters feed before
// they pass the write on to the shader.
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderProgram.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/elements/element_fixture.h"
#include "tools/datafile/DataFileBakeShaders.h"

namespace element_draw_test {

// One uniform write: the shader set at the time, the uniform's name, the values.
struct Write {
  // Ids as the tests spell them: 5 is the standard text shader, 4 the MSDF one, and -1 is what the
  // engine reports with no shader set.
  int32_t shader;
  std::string name;
  // Whole numbers and floats both land here as doubles, so writes made through the integer setter
  // and the float setters are compared in the same way.
  std::vector<double> values;
};
// A global, because the setters below are installed as plain function pointers and can't carry a
// fixture with them. The fixture's Draw empties it before a draw and returns a copy afterwards.
std::vector<Write> g_writes;
// The engine's real setters, fetched in SetUp after the logging ones are swapped in. They must be
// filled before the first draw, since LogF, LogI and LogFArray call them without a null check.
NativeFunction g_setF = nullptr, g_setI = nullptr, g_setFArray = nullptr;
// Frame time that the replaced deltaTime hook returns. A value of 16666 moves an element's clock
// by one unit at speed 1, and 8333 by half a unit.
double g_delta = 0;
// The typist's and the model's calls, as "name self other arg0 arg1 ...".
std::vector<std::vector<CValue>> g_calls;
// Runs parallel to g_calls: entry i names the call whose objects and arguments are in g_calls[i].
// The pairing holds only while both are cleared together, so a test that compares names must empty
// both.
std::vector<std::string> g_callNames;
// Points at the fixture's world_ while a test runs and is null otherwise, in which case a recorded
// __submit skips the matrix copy.
CValue* g_submitWorld = nullptr;

// Treats the handle as an index into the uniform list of the current shader's program, so the
// answer is right only while the shader being written to is still set.
std::string UniformName(int32_t handle) {
  const ShaderAsset* asset = Shader_Get(shader_current_direct());
  const ShaderProgram* program = asset != nullptr ? ShaderProgram_Get(asset->program) : nullptr;
  // A handle that can't be resolved becomes a readable "(handle -1)" style name. The write then
  // still shows up in a failing list of names instead of indexing outside the uniform table.
  if (program == nullptr || handle < 0 || handle >= int32_t(program->uniforms.size()))
    return "(handle " + std::to_string(handle) + ")";
  return program->uniforms[size_t(handle)].name;
}

// args[0] is the uniform handle. With `array` false each further argument is one value, so
// (handle, 0.25, 0) logs {0.25, 0}; with it true args[1] is a script array whose entries are
// unpacked, so a 21 entry array logs 21 values.
void Log(int32_t argc, RValue* args, bool array) {
  Write w{shader_current_direct(), UniformName(CValue(args[0]).Int()), {}};
  if (array) {
    const CValue a(args[1]);
    for (int32_t i = 0; i < a.Length(); ++i) w.values.push_back(a[i].Real());
  } else {
    for (int32_t i = 1; i < argc; ++i) w.values.push_back(CValue(args[i]).Real());
  }
  g_writes.push_back(w);
}
// Logging comes first, while the arguments are untouched, and then the call goes on with the same
// result slot and instances, so the shader still receives its value.
void LogF(RValue* r, CInstance* s, CInstance* o, int32_t argc, RValue* args) {
  Log(argc, args, false);
  g_setF(r, s, o, argc, args);
}
void LogI(RValue* r, CInstance* s, CInstance* o, int32_t argc, RValue* args) {
  Log(argc, args, false);
  g_setI(r, s, o, argc, args);
}
void LogFArray(RValue* r, CInstance* s, CInstance* o, int32_t argc, RValue* args) {
  Log(argc, args, true);
  g_setFArray(r, s, o, argc, args);
}

// A method that records its name, self, other and arguments.
template <int Which>
RValue* Recorded(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  // Which is an index into this table, so its order has to match the instantiations: 0 to 2 are
  // the typist's methods in FakeTypist, 3 is the model's __submit in Drawable.
  static const char* const kNames[] = {"__tick", "__set_shader_uniforms", "__set_msdf_shader_uniforms", "__submit"};
  // Entry 0 is self and entry 1 is other, so script arguments start at entry 2. A __submit with
  // page, feather and second pass flag therefore gives a record of five entries.
  std::vector<CValue> call = {CValue::Object(Script_Object(self)), CValue::Object(Script_Object(other))};
  for (int32_t i = 0; i < argc; ++i) call.push_back(CValue(*args[i]));
  g_calls.push_back(call);
  g_callNames.push_back(kNames[Which]);
  // The world matrix has to be read from inside the submission, because draw puts the old one back
  // before it returns and a test could no longer see the combined matrix.
  if (Which == 3 && g_submitWorld != nullptr) *g_submitWorld = CallBuiltin("matrix_get", {CValue(2)});
  // Whatever the result slot held is released before it is overwritten with undefined, the answer
  // that both the fake typist's and the fake model's methods give.
  RValue_Free(result);
  RValue_InitUndefined(result);
  return result;
}

namespace {

using Floats = std::vector<double>;

// Puts the logging setters, a controllable frame time and the recording device around ElementTest.
// A test builds an element with Drawable, sets it up through its methods or members, calls Draw,
// and then reads the returned writes, last_, world_ or the recorded calls.
class ElementDrawTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    // The skip leaves SetUp here, but GoogleTest still runs TearDown, which is why TearDown
    // repeats the backend check before it restores the hook and stops the device.
    if (Gpu_BackendKind() != GpuBackendKind::Recording) GTEST_SKIP() << "the draws are read from the recording device";
    std::vector<DataFileShaderDesc> shaders = DataFileQuillBakeShaders();
    for (const DataFileShaderDesc& s : TextDeviceScope::StandInTextShaders()) shaders.push_back(s);
    device_.Start(shaders);
    // A failed ASSERT inside Start returns only from Start, so the failure has to be looked for
    // here to keep the rest of the set-up from running on a device that did not start.
    if (HasFatalFailure()) return;
    Swap("shader_set_uniform_f", &LogF);
    Swap("shader_set_uniform_i", &LogI);
    Swap("shader_set_uniform_f_array", &LogFArray);
    g_setF = Original("shader_set_uniform_f");
    g_setI = Original("shader_set_uniform_i");
    g_setFArray = Original("shader_set_uniform_f_array");
    // Saved before the hook is replaced, because the hook table is global and outlives this test.
    savedDelta_ = BuiltinVariable_Hooks.deltaTime;
    g_delta = 16666;
    // A lambda without captures converts to the plain function pointer the hook needs. It reads
    // g_delta at the time of the call, so a test changes the step by assigning the variable.
    BuiltinVariable_Hooks.deltaTime = [] { return g_delta; };
    // The tail of start-up: the array made, then the defaults loaded.
    Run(qxl_Script___quill_get_anim_properties);
    // Leaves the default values loaded and still owed to both shaders, which is why the first draw
    // with either one uploads u_aDataFields.
    Run(qxl_Script_quill_anim_reset);
    world_ = Keep(CallBuiltin("array_create", {CValue(0)}));
    g_submitWorld = &world_;
    // Anything recorded during set-up is dropped here, so a test can count from zero at its first
    // draw.
    g_writes.clear();
    g_calls.clear();
    g_callNames.clear();
  }
  void TearDown() override {
    if (Gpu_BackendKind() == GpuBackendKind::Recording) {
      BuiltinVariable_Hooks.deltaTime = savedDelta_;
      device_.Stop();
    }
    // The recorded calls, world_ and last_ hold script values, so they are released before
    // ElementTest::TearDown shuts the collector down. g_writes holds only numbers and strings and
    // can stay.
    g_calls.clear();
    g_submitWorld = nullptr;
    world_ = CValue();
    last_ = CValue();
    ElementTest::TearDown();
  }

  // An element with a built model using the fonts given, its submission recorded.
  CValue Drawable(const char* text, bool standard = true, bool msdf = false) const {
    // Kept in the rooted array, since the element has to survive collections between this call and
    // the draws that a test makes later.
    const CValue element = Keep(NewElement(text));
    const CValue model = Call(element, "__get_model", {CValue(true)});
    // These two flags decide which of the two uniform methods a draw runs: standard only, MSDF
    // only, or standard followed by MSDF when both are true.
    Set(model, "__uses_standard_font", standard);
    Set(model, "__uses_msdf_font", msdf);
    // Stored on this one model, so draw's call reaches Recorded<3>, which notes page, feather and
    // pass flag instead of submitting glyphs.
    Set(model, "__submit", CValue::Method(&Recorded<3>, nullptr));
    return element;
  }
  // element.draw(args) called from `other`; the writes it made.
  std::vector<Write> Draw(const CValue& element, const std::vector<CValue>& args = {CValue(0), CValue(0)},
                          const CValue& other = CValue()) {
    // Only the uniform log is emptied here. Recorded calls pile up over several draws, so a test
    // that indexes g_calls or compares g_callNames clears those itself.
    g_writes.clear();
    CValue callee = Get(element, "draw");
    std::vector<RValue*> pointers;
    // The call takes pointers to mutable values, hence the cast. They point into args, which stays
    // alive until the method has returned.
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    Method_Call(Script_Instance(element.Obj()), Script_Instance(other.Obj()), &result.v, int32_t(pointers.size()),
                &callee.v, pointers.data());
    // The method's own result is kept on the side because this helper returns the writes: the null
    // element after a real draw, undefined when there was no model.
    last_ = result;
    return g_writes;
  }
  // The default -2 means any shader. It can't be -1, because that is the id logged for a write
  // made while no shader is set.
  static std::vector<std::string> Names(const std::vector<Write>& writes, int32_t shader = -2) {
    std::vector<std::string> names;
    for (const Write& w : writes)
      if (shader == -2 || w.shader == shader) names.push_back(w.name);
    return names;
  }
  // The values of the one write of a uniform to a shader (empty when none).
  static Floats Values(const std::vector<Write>& writes, const char* name, int32_t shader = 5) {
    // Starts empty and is overwritten by a match, so after a duplicate the last write's values
    // come back and the check below fails with the uniform's name.
    Floats found;
    int32_t count = 0;
    for (const Write& w : writes)
      if (w.name == name && w.shader == shader) found = w.values, ++count;
    EXPECT_LE(count, 1) << name << " written twice";
    return found;
  }
  // Answers only whether a write took place, for tests where the point is that a uniform was left
  // alone and its values don't matter.
  static bool Wrote(const std::vector<Write>& writes, const char* name, int32_t shader = 5) {
    for (const Write& w : writes)
      if (w.name == name && w.shader == shader) return true;
    return false;
  }
  // Draw compares the library's frame counter with the element's __last_drawn. Without this step a
  // second draw counts as the same frame and the clock stands still.
  static void NextFrame() {
    const CValue state = State();
    Set(state, "__frames", Get(state, "__frames").Real() + 1);
  }
  static double Real(const CValue& record, const char* member) { return Get(record, member).Real(); }
  // Position first, then no rotation and a scale of 1. The offsets end up in entries 12 and 13 of
  // the 16 entry matrix, which is where the tests look for them.
  static CValue Translation(double x, double y) {
    return CallBuiltin("matrix_build", {CValue(x), CValue(y), CValue(0), CValue(0), CValue(0), CValue(0), CValue(1),
                                        CValue(1), CValue(1)});
  }
  // A bare struct with just the three methods that the uniform code and draw call on a typist.
  // They are bound to no instance, so the recorded self shows which object the caller passed.
  static CValue FakeTypist() {
    CValue typist = CValue::NewStruct();
    Set(typist, "__tick", CValue::Method(&Recorded<0>, nullptr));
    Set(typist, "__set_shader_uniforms", CValue::Method(&Recorded<1>, nullptr));
    Set(typist, "__set_msdf_shader_uniforms", CValue::Method(&Recorded<2>, nullptr));
    return typist;
  }

  TextDeviceScope device_;
  double (*savedDelta_)() = nullptr;
  CValue world_;
  CValue last_;
};

// These effects are written as one group: when any of them is in use all five go out, and when the
// last user is gone all five are zeroed once.
const std::vector<std::string> kOptional = {"u_vGradient", "u_vSkew", "u_vFlash", "u_vRegionActive", "u_vRegionColour"};
// Listed in the order of the writes, because the reveal test compares the whole sequence and not
// just its members.
const std::vector<std::string> kTypewriter = {
    "u_iTypewriterUseLines",      "u_iTypewriterMethod",        "u_iTypewriterCharMax",
    "u_fTypewriterSmoothness",    "u_vTypewriterStartPos",      "u_vTypewriterStartScale",
    "u_fTypewriterStartRotation", "u_fTypewriterAlphaDuration", "u_fTypewriterWindowArray"};

// ---- draw -------------------------------------------------------------------------

TEST_F(ElementDrawTest, TheClockAdvancesOncePerLibraryFrame) {
  // The element is made and first drawn in the same library frame, so that draw must leave the
  // clock at 0. Of the two draws in the next frame only the first adds 16666 / 16666 = 1.
  const CValue element = Drawable("Hi");
  Set(element, "__animation_time", 0);
  Draw(element);
  EXPECT_EQ(Real(element, "__animation_time"), 0) << "drawn in its construction frame";
  EXPECT_TRUE(last_.Obj() != nullptr) << "the null element";
  NextFrame();
  Draw(element);
  Draw(element);
  EXPECT_DOUBLE_EQ(Real(element, "__animation_time"), 1) << "twice in one frame, once forward";
  EXPECT_EQ(Real(element, "__last_drawn"), Get(State(), "__frames").Real());

  // The expected time is start + speed * delta / 16666, then the remainder by 16383 with the sign
  // kept. So 16382.5 + 1 = 16383.5 gives 0.5, -16382.5 - 1 gives -0.5, and 10 + 2 * 8333 / 16666
  // gives 11.
  const struct {
    double start, speed, delta, expected;
  } cases[] = {
      {0, 1, 16666, 1},
      {16382.5, 1, 16666, 0.5},     // wraps at 16383
      {5, 0, 16666, 5},             // speed 0 holds it
      {0.5, -1, 16666, -0.5},       // backwards below zero
      {-16382.5, -1, 16666, -0.5},  // the remainder keeps it above -16383
      {10, 2, 8333, 11},            // half a unit's time at double speed
  };
  for (const auto& c : cases) {
    Set(element, "__animation_time", c.start);
    Call(element, "animation_speed", {CValue(c.speed)});
    g_delta = c.delta;
    NextFrame();
    Draw(element);
    EXPECT_NEAR(Real(element, "__animation_time"), c.expected, 1e-9) << c.start << " at speed " << c.speed;
  }
}

TEST_F(ElementDrawTest, TheBlinkPhaseFollowsTheClock) {
  const CValue element = Drawable("Hi");
  // Shown while (time + offset) modulo (on + off) is below on. With 50/50 and offset 10, time 45
  // becomes 55 and is hidden; with 30/10, time 35 is past 30 and hidden. A period of 0 has no
  // phase and counts as shown.
  const struct {
    double on, off, offset, time;
    bool shown;
  } cases[] = {
      {50, 50, 0, 0, true},   {50, 50, 0, 49.5, true}, {50, 50, 0, 50, false}, {50, 50, 0, 99.5, false},
      {50, 50, 0, 100, true}, {50, 50, 10, 45, false}, {0, 0, 0, 75, true},    {30, 10, 0, 35, false},
  };
  for (const auto& c : cases) {
    Run(qxl_Script_quill_anim_blink, {CValue(c.on), CValue(c.off), CValue(c.offset)});
    Set(element, "__animation_time", c.time);
    const std::vector<Write> writes = Draw(element);  // same frame: the clock stays
    EXPECT_EQ(Get(element, "__animation_blink_state").Bool(), c.shown) << c.on << "/" << c.off << " at " << c.time;
    EXPECT_EQ(Values(writes, "u_fBlinkState"), Floats{c.shown ? 1.0 : 0.0});
  }
}

TEST_F(ElementDrawTest, AFlushedElementDrawsNothing) {
  const CValue element = Drawable("Hi");
  // In a new frame a working draw would move both the clock and __last_drawn, so finding them
  // unchanged proves that the draw stopped before either step.
  NextFrame();
  Call(element, "flush");
  const double drawn = Real(element, "__last_drawn");
  const double time = Real(element, "__animation_time");
  // A world matrix that is not the identity, so the check on entry 12 would notice if a draw
  // without a model replaced or reset it.
  CallBuiltin("matrix_set", {CValue(2), Translation(7, 8)});
  EXPECT_TRUE(Draw(element).empty());
  EXPECT_TRUE(last_.IsUndefined());
  EXPECT_EQ(Real(element, "__last_drawn"), drawn);
  EXPECT_EQ(Real(element, "__animation_time"), time);
  EXPECT_DOUBLE_EQ(CallBuiltin("matrix_get", {CValue(2)})[12].Real(), 7);
  EXPECT_TRUE(g_callNames.empty());
  // An empty text has no model either.
  EXPECT_TRUE(Draw(Keep(NewElement(""))).empty());
  EXPECT_TRUE(last_.IsUndefined());
}

TEST_F(ElementDrawTest, TheElementMatrixGoesOverTheWorldForTheSubmission) {
  const CValue element = Drawable("Hi");
  // A world offset of 1000 is far from the draw position 10, so the x of 1010 seen during the
  // submission can only come from both matrices combined, in contrast to either one alone.
  const CValue old = Translation(1000, 0);
  CallBuiltin("matrix_set", {CValue(2), old});
  Call(element, "page", {CValue(0)});
  Call(element, "msdf_feather", {CValue(3)});
  Draw(element, {CValue(10), CValue(20)});
  ASSERT_EQ(g_callNames, std::vector<std::string>{"__submit"});
  const std::vector<CValue>& submit = g_calls[0];
  EXPECT_EQ(submit[0].Obj(), Get(element, "__model").Obj()) << "the model as self";
  // Self, other and three arguments: the page, the feather thickness and whether a second pass is
  // wanted.
  ASSERT_EQ(submit.size(), 5u);
  EXPECT_EQ(submit[2].Real(), 0) << "page";
  EXPECT_EQ(submit[3].Real(), 3) << "feather";
  EXPECT_FALSE(submit[4].Bool()) << "no border, no shadow";
  EXPECT_DOUBLE_EQ(world_[12].Real(), 1010) << "the element's offset, then the world's";
  EXPECT_DOUBLE_EQ(world_[13].Real(), 20);
  const CValue now = CallBuiltin("matrix_get", {CValue(2)});
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(now[i].Real(), old[i].Real()) << "entry " << i << " put back";

  // A shadow alpha or a border thickness above zero asks for the second pass. The comparison uses
  // the engine's epsilon, so a border of 0.000001 counts as none.
  const struct {
    double border, shadowAlpha;
    bool second;
  } passes[] = {{0, 0.5, true}, {0, 0, false}, {0.5, 0, true}, {0.000001, 0, false}};
  for (const auto& p : passes) {
    Set(element, "__msdf_border_thickness", p.border);
    Set(element, "__msdf_shadow_alpha", p.shadowAlpha);
    // Emptied per case so that entry 0 is the submission of this draw and the count of 1 shows
    // there was just one.
    g_calls.clear();
    Draw(element);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0][4].Bool(), p.second) << "border " << p.border << ", shadow " << p.shadowAlpha;
  }
}

TEST_F(ElementDrawTest, AMethodOnDrawsResultReachesTheNullElement) {
  const CValue element = Drawable("Hi");
  Draw(element);
  // The next draw overwrites last_, and the null element must stay comparable after that.
  const CValue null = Keep(last_);
  // rfind with start 0 can match only at the very beginning, so this checks the message's prefix
  // and leaves the rest of its text open.
  EXPECT_EQ(CallError(null, "blend", {CValue(255), CValue(0.5)}).rfind("Quill:\nCannot call text element methods", 0),
            0u);
  EXPECT_EQ(Real(element, "__blend_colour"), 0xFFFFFF);
  EXPECT_EQ(Real(element, "__blend_alpha"), 1);
  // draw keeps one null element of its own, for every element.
  Draw(Drawable("other"));
  EXPECT_EQ(last_.Obj(), null.Obj());
  EXPECT_NE(Call(element, "build").Obj(), null.Obj());
}

TEST_F(ElementDrawTest, ANonNumberSettingFailsAtTheDraw) {
  for (const char* member : {"__animation_speed", "__blend_colour"}) {
    const CValue element = Drawable(member);
    Set(element, member, CValue("fast"));
    // Drawing in a later frame makes the clock advance, which is the step that calculates with the
    // speed. The setting itself was stored without complaint, so the error comes up only here.
    NextFrame();
    EXPECT_NE(MessageOf([&] { Draw(element); }), "(no error)") << member;
  }
}

// ---- standard uniforms ----------------------------------------------------------------

TEST_F(ElementDrawTest, AFirstDrawWritesTheSharedUniformsInOrder) {
  const CValue element = Drawable("Hi");
  Set(element, "__animation_time", 12);
  // Colours keep red in the low byte: 0x0080FF is red 255, green 128, blue 0, which reaches the
  // shader as 1, 128 / 255 and 0, followed by the alpha.
  Call(element, "blend", {CValue(0x0080FF), CValue(0.5)});
  const std::vector<Write> writes = Draw(element);
  // The full list for a shader that was never drawn with: the five optional effects are cleared
  // and the animation array is uploaded, and both steps drop out of later draws that change
  // nothing.
  EXPECT_EQ(Names(writes), (std::vector<std::string>{"u_fTime", "u_vColourBlend", "u_fBlinkState", "u_vGradient",
                                                     "u_vSkew", "u_vFlash", "u_vRegionActive", "u_vRegionColour",
                                                     "u_aDataFields", "u_iTypewriterMethod"}));
  EXPECT_EQ(Values(writes, "u_fTime"), Floats{12});
  const Floats blend = Values(writes, "u_vColourBlend");
  ASSERT_EQ(blend.size(), 4u);
  EXPECT_NEAR(blend[0], 1, 1e-6) << "red in the low byte";
  EXPECT_NEAR(blend[1], 128 / 255.0, 1e-6);
  EXPECT_NEAR(blend[2], 0, 1e-6);
  EXPECT_NEAR(blend[3], 0.5, 1e-6);
  const Floats data = Values(writes, "u_aDataFields");
  ASSERT_EQ(data.size(), 21u);
  EXPECT_EQ(data[0], 4);
  EXPECT_EQ(data[20], 0.25);
  EXPECT_EQ(Values(writes, "u_iTypewriterMethod"), Floats{0});
  EXPECT_EQ(CallBuiltin("shader_current", {}).Int(), -1) << "no shader left set";
  EXPECT_TRUE(Names(writes, 4).empty()) << "a standard-only model leaves the MSDF shader alone";
}

TEST_F(ElementDrawTest, OptionalEffectsAreClearedOnceAfterTheyWereUsed) {
  const CValue a = Drawable("a"), b = Drawable("b"), c = Drawable("c");
  Draw(c);  // the shader starts out possibly dirty: cleared once
  // 0xFF0000 is blue, the high byte, so the third component of the gradient is the one expected to
  // be 1.
  Call(a, "gradient", {CValue(0xFF0000), CValue(0.75)});
  std::vector<Write> writes = Draw(a);
  EXPECT_EQ(Values(writes, "u_vGradient").size(), 4u);
  EXPECT_NEAR(Values(writes, "u_vGradient")[2], 1, 1e-6) << "blue";
  // Element b uses no effect, but the shader still holds a's gradient, so this draw has to send
  // zeros for the whole group. The following draw of c finds it clean and sends none.
  writes = Draw(b);
  for (const std::string& name : kOptional) {
    const Floats values = Values(writes, name.c_str());
    ASSERT_FALSE(values.empty()) << name;
    for (double v : values) EXPECT_EQ(v, 0) << name;
  }
  writes = Draw(c);
  for (const std::string& name : kOptional) EXPECT_FALSE(Wrote(writes, name.c_str())) << name;

  // A skew alone writes all five, the others with their colours and zero alphas.
  Call(b, "skew", {CValue(0.25), CValue(0)});
  writes = Draw(b);
  EXPECT_EQ(Values(writes, "u_vSkew"), (Floats{0.25, 0}));
  EXPECT_EQ(Values(writes, "u_vFlash"), (Floats{1, 1, 1, 0})) << "white flash colour, alpha 0";
  EXPECT_EQ(Values(writes, "u_vRegionActive"), (Floats{0, 0}));
  // Clears what b's skew left in the shader. Otherwise the next draw of c would write the group
  // for that reason and hide the epsilon case.
  Draw(c);
  // A gradient alpha within the epsilon of 0 is none.
  Call(c, "gradient", {CValue(0xFF0000), CValue(0.000001)});
  writes = Draw(c);
  for (const std::string& name : kOptional) EXPECT_FALSE(Wrote(writes, name.c_str())) << name;
}

TEST_F(ElementDrawTest, ACurveIsSentEveryDrawAndClearedOnce) {
  const CValue curved = Drawable("curved"), plain = Drawable("plain");
  // The curve is set through its members, an array of six numbers from 10 to 60, so that the
  // upload can be compared entry by entry.
  Set(curved, "__bezier_using", true);
  const CValue curve = CallBuiltin("array_create", {CValue(6), CValue(0)});
  for (int32_t i = 0; i < 6; ++i) CallBuiltin("array_set", {curve, CValue(i), CValue(10 * (i + 1))});
  Set(curved, "__bezier_array", curve);
  EXPECT_FALSE(Wrote(Draw(plain), "u_aBezier")) << "no curve held yet";
  // Two draws in a row with nothing changed must both send the curve, unlike the animation array,
  // which is sent only when it is new.
  for (int n = 0; n < 2; ++n) EXPECT_EQ(Values(Draw(curved), "u_aBezier"), (Floats{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(Values(Draw(plain), "u_aBezier"), (Floats{0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(Wrote(Draw(plain), "u_aBezier"));
}

TEST_F(ElementDrawTest, TheRevealComesFromTheTypistOrTheElement) {
  const CValue revealed = Drawable("revealed"), plain = Drawable("plain");
  Call(revealed, "reveal", {CValue(7)});
  std::vector<Write> writes = Draw(revealed);
  std::vector<std::string> typewriter;
  for (const Write& w : writes)
    if (w.name.find("Typewriter") != std::string::npos) typewriter.push_back(w.name);
  EXPECT_EQ(typewriter, kTypewriter) << "the fixed set, in order";
  // A reveal of 7 is expressed as a typewriter window whose first entry is 7, with method 1 and
  // smoothness 0. Position, scale and rotation are neutral, so only the number of shown glyphs
  // changes.
  const struct {
    const char* name;
    Floats values;
  } fixed[] = {{"u_iTypewriterUseLines", {0}},
               {"u_iTypewriterMethod", {1}},
               {"u_iTypewriterCharMax", {0}},
               {"u_fTypewriterSmoothness", {0}},
               {"u_vTypewriterStartPos", {0, 0}},
               {"u_vTypewriterStartScale", {1, 1}},
               {"u_fTypewriterStartRotation", {0}},
               {"u_fTypewriterAlphaDuration", {1}},
               {"u_fTypewriterWindowArray", {7, 0, 0, 0, 0, 0}}};
  for (const auto& u : fixed) EXPECT_EQ(Values(writes, u.name), u.values) << u.name;

  // No typist, no reveal: every glyph shown, whatever the shader held.
  writes = Draw(plain);
  // Method 0 alone switches the reveal off. The other typewriter uniforms keep the values from the
  // draw before, which have no effect under that method.
  EXPECT_EQ(Values(writes, "u_iTypewriterMethod"), Floats{0});
  for (const std::string& name : kTypewriter) {
    EXPECT_EQ(Wrote(writes, name.c_str()), name == "u_iTypewriterMethod") << name;
  }

  // A typist writes them itself: the element's reveal is not used.
  const CValue typist = Keep(FakeTypist());
  const CValue scope = Keep(CValue::NewStruct());
  // The two draws above have each recorded a __submit, so both lists are emptied before the exact
  // order of calls is compared.
  g_calls.clear();
  g_callNames.clear();
  writes = Draw(revealed, {CValue(0), CValue(0), typist}, scope);
  for (const std::string& name : kTypewriter) EXPECT_FALSE(Wrote(writes, name.c_str())) << name;
  ASSERT_EQ(g_callNames, (std::vector<std::string>{"__tick", "__set_shader_uniforms", "__submit"}));
  EXPECT_EQ(g_calls[0][0].Obj(), typist.Obj()) << "the typist as self";
  EXPECT_EQ(g_calls[0][1].Obj(), revealed.Obj()) << "the element as other";
  ASSERT_EQ(g_calls[0].size(), 4u);
  EXPECT_EQ(g_calls[0][2].Obj(), revealed.Obj());
  EXPECT_EQ(g_calls[0][3].Obj(), scope.Obj()) << "draw's caller as the scope";
  EXPECT_EQ(g_calls[1].size(), 2u) << "no arguments";
}

TEST_F(ElementDrawTest, NewAnimationValuesAreUploadedOnce) {
  const CValue element = Drawable("Hi");
  Draw(element);
  EXPECT_FALSE(Wrote(Draw(element), "u_aDataFields"));
  Run(qxl_Script_quill_anim_wave, {CValue(5), CValue(60), CValue(0.3)});
  // The wave setter fills the first three entries of the shared array, so these hold 5, 60 and 0.3
  // while the upload still sends all 21.
  const Floats data = Values(Draw(element), "u_aDataFields");
  ASSERT_EQ(data.size(), 21u);
  EXPECT_EQ(data[0], 5);
  EXPECT_EQ(data[1], 60);
  EXPECT_NEAR(data[2], 0.3, 1e-9);
  EXPECT_FALSE(Wrote(Draw(element), "u_aDataFields"));
}

// ---- MSDF uniforms ----------------------------------------------------------------

TEST_F(ElementDrawTest, AnMsdfDrawSendsTheEffectsAndTheTargetSize) {
  const CValue element = Drawable("Hi", false, true);
  std::vector<Write> writes = Draw(element);
  EXPECT_TRUE(Names(writes, 5).empty());
  EXPECT_EQ(Values(writes, "u_vShadowOffsetAndSoftness", 4), (Floats{0, 0, 0}));
  EXPECT_EQ(Values(writes, "u_vShadowColour", 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(Values(writes, "u_vBorderColour", 4), (Floats{0, 0, 0}));
  EXPECT_EQ(Values(writes, "u_fBorderThickness", 4), Floats{0});
  // With no surface set as the target the output size is that of the window, read here through the
  // same built-ins instead of being written as numbers.
  const Floats window = {CallBuiltin("window_get_width", {}).Real(), CallBuiltin("window_get_height", {}).Real()};
  EXPECT_EQ(Values(writes, "u_vOutputSize", 4), window);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_FALSE(g_calls[0][4].Bool()) << "no second pass";

  // Softness is left out and falls back to 1, the third value of the offset uniform. The colours
  // 0x0000FF and 0xFF0000 are red and blue.
  Call(element, "msdf_shadow", {CValue(0x0000FF), CValue(0.5), CValue(2), CValue(-3)});
  Call(element, "msdf_border", {CValue(0xFF0000), CValue(1.5)});
  const CValue surface = CallBuiltin("surface_create", {CValue(32), CValue(16)});
  // The size is looked up at the time of the draw, so the 32 by 16 target must still be set when
  // Draw runs and is reset before the surface is freed.
  CallBuiltin("surface_set_target", {surface});
  writes = Draw(element);
  CallBuiltin("surface_reset_target", {});
  CallBuiltin("surface_free", {surface});
  EXPECT_EQ(Values(writes, "u_vOutputSize", 4), (Floats{32, 16})) << "the surface drawn to";
  EXPECT_EQ(Values(writes, "u_vShadowOffsetAndSoftness", 4), (Floats{2, -3, 1}));
  EXPECT_EQ(Values(writes, "u_vShadowColour", 4), (Floats{1, 0, 0, 0.5}));
  EXPECT_EQ(Values(writes, "u_vBorderColour", 4), (Floats{0, 0, 1}));
  EXPECT_EQ(Values(writes, "u_fBorderThickness", 4), Floats{1.5});
}

TEST_F(ElementDrawTest, EachShaderKeepsItsOwnBookkeeping) {
  const CValue both = Drawable("both", true, true);
  std::vector<Write> writes = Draw(both);
  // Standard first, then MSDF; each uploads the array and clears its effects once.
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front().shader, 5);
  EXPECT_EQ(writes.back().shader, 4);
  for (int32_t shader : {5, 4}) {
    EXPECT_TRUE(Wrote(writes, "u_aDataFields", shader)) << shader;
    EXPECT_TRUE(Wrote(writes, "u_vGradient", shader)) << shader;
  }
  const CValue state = State();
  EXPECT_TRUE(Get(state, "__standard_anim_default").Bool());
  EXPECT_TRUE(Get(state, "__msdf_anim_default").Bool());

  // The standard shader alone uploads new values; the MSDF one still owes them.
  Run(qxl_Script_quill_anim_shake, {CValue(3), CValue(0.5)});
  const CValue standard = Drawable("standard");
  EXPECT_TRUE(Wrote(Draw(standard), "u_aDataFields", 5));
  EXPECT_FALSE(Get(state, "__standard_anim_desync").Bool());
  EXPECT_TRUE(Get(state, "__msdf_anim_desync").Bool());
  writes = Draw(both);
  EXPECT_FALSE(Wrote(writes, "u_aDataFields", 5));
  // at() throws when the write is missing and the list is empty, so the test fails cleanly where
  // plain indexing would read outside it.
  EXPECT_EQ(Values(writes, "u_aDataFields", 4).at(3), 3);
}

TEST_F(ElementDrawTest, TheMsdfSettingsStoreWhatTheyAreGiven) {
  const CValue element = Drawable("Hi");
  EXPECT_FALSE(Get(element, "__model_cache_name_dirty").Bool());
  // A softness that is left out or undefined becomes 1, a negative one is raised to 0, and 2.5 is
  // kept.
  const struct {
    std::vector<CValue> args;
    double softness;
  } shadows[] = {{{CValue(1), CValue(0.5), CValue(2), CValue(3)}, 1},
                 {{CValue(1), CValue(0.5), CValue(2), CValue(3), CValue()}, 1},
                 {{CValue(1), CValue(0.5), CValue(2), CValue(3), CValue(-3)}, 0},
                 {{CValue(1), CValue(0.5), CValue(2), CValue(3), CValue(2.5)}, 2.5}};
  for (const auto& s : shadows) {
    EXPECT_EQ(Call(element, "msdf_shadow", s.args).Obj(), element.Obj());
    EXPECT_EQ(Real(element, "__msdf_shadow_softness"), s.softness);
  }
  EXPECT_EQ(Real(element, "__msdf_shadow_colour"), 1);
  EXPECT_EQ(Real(element, "__msdf_shadow_alpha"), 0.5);
  EXPECT_EQ(Real(element, "__msdf_shadow_xoffset"), 2);
  EXPECT_EQ(Real(element, "__msdf_shadow_yoffset"), 3);
  // This colour has more than 24 bits, which shows that the setter applies no mask before it
  // stores the value.
  EXPECT_EQ(Call(element, "msdf_border", {CValue(0xFFFFFFF), CValue(2)}).Obj(), element.Obj());
  EXPECT_EQ(Real(element, "__msdf_border_colour"), 0xFFFFFFF) << "stored as given";
  EXPECT_EQ(Call(element, "msdf_feather", {}).Obj(), element.Obj());
  EXPECT_TRUE(Get(element, "__msdf_feather_thickness").IsUndefined());
  EXPECT_FALSE(Get(element, "__model_cache_name_dirty").Bool()) << "not part of the key";
}

// ---- animation settings ------------------------------------------------------------

TEST_F(ElementDrawTest, SpeedZeroHoldsTheTime) {
  const CValue element = Drawable("Hi");
  EXPECT_EQ(Call(element, "get_animation_speed").Real(), 1);
  Call(element, "animation_speed", {CValue(0)});
  EXPECT_EQ(Call(element, "get_animation_speed").Real(), 0);
  // The first draw is moved out of the construction frame too, so the time it sends has already
  // been through a clock step with speed 0.
  NextFrame();
  const Floats first = Values(Draw(element), "u_fTime");
  ASSERT_EQ(first.size(), 1u);
  for (int n = 0; n < 3; ++n) {
    NextFrame();
    EXPECT_EQ(Values(Draw(element), "u_fTime"), first);
  }
}

// ---- parameters against the draws ----------------------------------------------------

TEST_F(ElementDrawTest, TheDefaultFlagsChangeOnlyWhenAShaderReceivesTheArray) {
  const CValue state = State();
  const CValue standard = Drawable("standard");
  Draw(standard);
  EXPECT_FALSE(Get(state, "__standard_anim_desync").Bool());
  EXPECT_TRUE(Get(state, "__standard_anim_default").Bool());
  EXPECT_TRUE(Get(state, "__msdf_anim_desync").Bool()) << "the MSDF family is still stale";
  EXPECT_TRUE(Get(state, "__msdf_anim_desync_to_default").Bool());
  EXPECT_FALSE(Get(state, "__msdf_anim_default").Bool());

  // Both hold the defaults; a setter then a reset before any draw keeps the setter's values.
  const CValue msdf = Drawable("msdf", false, true);
  Draw(msdf);
  Run(qxl_Script_quill_anim_wave, {CValue(5), CValue(6), CValue(7)});
  // Both default flags are still true here, because only an upload changes them and nothing was
  // drawn since the wave. The reset takes the defaults as already loaded and leaves the 5 in
  // place.
  Run(qxl_Script_quill_anim_reset);
  // This is the library's own array and not a snapshot, so the same variable shows the 4 after the
  // second reset without being fetched again.
  const CValue array = Run(qxl_Script___quill_get_anim_properties);
  EXPECT_EQ(array[0].Real(), 5);
  EXPECT_EQ(Values(Draw(standard), "u_aDataFields").at(0), 5);
  EXPECT_EQ(Values(Draw(msdf), "u_aDataFields", 4).at(0), 5);
  EXPECT_FALSE(Get(state, "__standard_anim_default").Bool());
  // Now the reset restores them, and both shaders receive them.
  Run(qxl_Script_quill_anim_reset);
  EXPECT_EQ(array[0].Real(), 4);
  EXPECT_EQ(Values(Draw(standard), "u_aDataFields").at(0), 4);
  EXPECT_TRUE(Get(state, "__standard_anim_default").Bool());
}

}  // namespace

}  // namespace element_draw_test
