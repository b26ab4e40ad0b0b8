// The text model and its pages: the cache registration and the rebuild of
// a live name, the padded box, the scaled size, freezing, flushing, the
// page check and the switched-off getters, and the page's vertex buffers
// and draws. The GPU built-ins the page calls are swapped for recorders,
// so each test reads the calls in order.
#include <string>
#include <vector>

#include "engine/value/GC.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace model_test {

// Every GPU call the page makes, as "name(arg,arg)".
std::vector<std::string> g_calls;
// SetUp doesn't rewind this, so a buffer's handle depends on the tests that ran before.
// Expectations are therefore built from the handle a request returned, not from literal numbers.
int32_t g_nextBuffer = 100;

// Strings come out in quotes, so the text "7" and the number 7 stay apart in a recorded call.
// Anything else that is not undefined is read as a real, so a boolean true prints as 1.
std::string ArgText(const RValue& v) {
  if (const char* text = RValue_StringText(&v)) return std::string("\"") + text + "\"";
  const CValue value(v);
  if (value.IsUndefined()) return "undefined";
  const double x = value.Real();
  std::string s = std::to_string(x);
  // to_string writes six decimals, and the point stops the trimming of zeros: 0.250000 becomes
  // 0.25, while 100.000000 becomes "100." and then, with the point dropped below, 100. Without
  // that stop, 100 would shrink to 1.
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

struct Fake {
  const char* name;
  NativeFunction body;
};

void Record(const char* name, int32_t argc, const RValue* args) {
  std::string call = std::string(name) + "(";
  // The comma goes before each argument but the first, so a call without arguments reads
  // "vertex_end()" and one with two reads "vertex_format_add_custom(2,2)". The expected lists in
  // the tests rely on this exact form.
  for (int32_t i = 0; i < argc; ++i) call += (i ? "," : "") + ArgText(args[i]);
  g_calls.push_back(call + ")");
}

// Handles 1 to 4 for the MSDF shader's four uniforms, in their order.
int32_t UniformHandle(const std::string& name) {
  // The position in this list decides the handle, and the draw tests name uniforms by it: handle 3
  // is u_fMSDFThicknessOffset and handle 4 is u_fSecondDraw. Reordering the names changes what
  // those expectations mean.
  const char* names[] = {"u_vTexel", "u_fMSDFRange", "u_fMSDFThicknessOffset", "u_fSecondDraw"};
  for (int32_t i = 0; i < 4; ++i)
    if (name == names[i]) return i + 1;
  return -1;
}

// The name is turned into text by the macro, so the recorded name cannot drift from the function's
// suffix. The result expression runs inside the body on each call, after the recording, so it may
// read args or step a counter and give a new answer every time.
#define MODEL_TEST_FAKE(fn, result_expr)                                               \
  void Fake_##fn(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) { \
    Record(#fn, argc, args);                                                           \
    *reinterpret_cast<CValue*>(result) = (result_expr);                                \
  }
MODEL_TEST_FAKE(vertex_format_begin, CValue())
MODEL_TEST_FAKE(vertex_format_add_position_3d, CValue())
MODEL_TEST_FAKE(vertex_format_add_normal, CValue())
MODEL_TEST_FAKE(vertex_format_add_colour, CValue())
MODEL_TEST_FAKE(vertex_format_add_texcoord, CValue())
MODEL_TEST_FAKE(vertex_format_add_custom, CValue())
MODEL_TEST_FAKE(vertex_format_end, CValue(44))
MODEL_TEST_FAKE(vertex_create_buffer, CValue(g_nextBuffer++))
MODEL_TEST_FAKE(vertex_begin, CValue())
MODEL_TEST_FAKE(vertex_end, CValue())
MODEL_TEST_FAKE(vertex_freeze, CValue())
MODEL_TEST_FAKE(vertex_delete_buffer, CValue())
MODEL_TEST_FAKE(vertex_submit, CValue())
MODEL_TEST_FAKE(shader_set, CValue())
MODEL_TEST_FAKE(shader_reset, CValue())
MODEL_TEST_FAKE(shader_get_uniform, CValue(UniformHandle(RValue_StringText(&args[1]))))
MODEL_TEST_FAKE(shader_set_uniform_f, CValue())
MODEL_TEST_FAKE(gpu_get_tex_filter, CValue(false))
MODEL_TEST_FAKE(gpu_set_tex_filter, CValue())
MODEL_TEST_FAKE(texture_get_texel_width, CValue(0.25))
MODEL_TEST_FAKE(texture_get_texel_height, CValue(0.5))
#undef MODEL_TEST_FAKE

// A page stand-in whose __submit keeps its arguments.
std::vector<std::string> g_pageSubmits;
// Only the first two arguments are kept, joined by a comma, so one submit reads as "1.5,0".
QXL_SCRIPT(model_test_page_submit) { g_pageSubmits.push_back(ArgText(f.Arg(0).v) + "," + ArgText(f.Arg(1).v)); }

namespace {

// Builds real models and pages through their scripts while the GPU built-ins only record. Tests
// drive a page directly with Call and then check both the recorded calls and the fields left on
// the objects. The recordings are globals, so they are shared by the tests and emptied in SetUp.
class ModelTest : public TextBuildTest {
 protected:
  void SetUp() override {
    TextBuildTest::SetUp();
    const Fake fakes[] = {
        {"vertex_format_begin", &Fake_vertex_format_begin},
        {"vertex_format_add_position_3d", &Fake_vertex_format_add_position_3d},
        {"vertex_format_add_normal", &Fake_vertex_format_add_normal},
        {"vertex_format_add_colour", &Fake_vertex_format_add_colour},
        {"vertex_format_add_texcoord", &Fake_vertex_format_add_texcoord},
        {"vertex_format_add_custom", &Fake_vertex_format_add_custom},
        {"vertex_format_end", &Fake_vertex_format_end},
        {"vertex_create_buffer", &Fake_vertex_create_buffer},
        {"vertex_begin", &Fake_vertex_begin},
        {"vertex_end", &Fake_vertex_end},
        {"vertex_freeze", &Fake_vertex_freeze},
        {"vertex_delete_buffer", &Fake_vertex_delete_buffer},
        {"vertex_submit", &Fake_vertex_submit},
        {"shader_set", &Fake_shader_set},
        {"shader_reset", &Fake_shader_reset},
        {"shader_get_uniform", &Fake_shader_get_uniform},
        {"shader_set_uniform_f", &Fake_shader_set_uniform_f},
        {"gpu_get_tex_filter", &Fake_gpu_get_tex_filter},
        {"gpu_set_tex_filter", &Fake_gpu_set_tex_filter},
        {"texture_get_texel_width", &Fake_texture_get_texel_width},
        {"texture_get_texel_height", &Fake_texture_get_texel_height},
    };
    // The fakes must be in place before a test builds a model, since the pages and buffers made
    // from then on have to reach the recorders and carry the fake handles.
    for (const Fake& fake : fakes) Swap(fake.name, fake.body);
    g_calls.clear();
    g_pageSubmits.clear();
    // A default text for the element. A test that needs another one sets it before BuildModel,
    // because the constructor lays the text out.
    Set("__text", "ab cd");
  }

  // Each caller passes a root name of its own, so two models of one test are held side by side,
  // even when they share a cache name. A model meant to be collected has to be created without
  // this helper.
  CValue BuildModel(const char* name, const char* root) const {
    return text_fixture::RootedValue(
        root, CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_model.id), element_, CValue(name)}));
  }
  // A model with the pages of its build dropped, for a test to add its own.
  CValue NewModel(const char* name, const char* root) const {
    // The constructor has already laid out pages for the element's text. The reset removes them,
    // so the first page a test adds has index 0 and page counts cover the test's own pages only.
    const CValue model = BuildModel(name, root);
    Call(model, qxl_Script___quill_class_model___reset);
    return model;
  }
  // Runs a script with the object as self and no other instance. The script gets pointers into
  // args, not copies, which is fine because the vector outlives the call; the const_cast is there
  // only to fit the script signature.
  static CValue Call(const CValue& self, ScriptFunction script, const std::vector<CValue>& args = {}) {
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    script(Script_Instance(self.Obj()), nullptr, &result.v, int32_t(pointers.size()), pointers.data());
    return result;
  }
  static CValue CacheState() { return Run(qxl_Script___quill_get_cache_state); }
  static CValue NewPage(const CValue& model) { return Call(model, qxl_Script___quill_class_model___new_page); }
  // A buffer for texture `texture`, MSDF when `range` is set.
  static CValue Buffer(const CValue& page, const CValue& model, double texture, const CValue& range,
                       const CValue& filter = CValue()) {
    // The request runs on the page, but the model goes along as the last argument because its font
    // flags are set here too. The fixed 0.125 is the buffer's own thickness offset; it reappears
    // in slot 3 of the record and in the sum sent to the shader.
    return Call(page, qxl_Script___quill_class_page___get_vertex_buffer,
                {CValue(texture), range, CValue(0.125), filter, model});
  }
  static size_t Count(const std::string& prefix) {
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // To count calls for one handle, include the closing bracket: "vertex_delete_buffer(10" would
    // also match handle 100.
    for (const std::string& c : g_calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  static int32_t Length(const CValue& array) { return CallBuiltin("array_length", {array}).Int(); }
};

TEST_F(ModelTest, ARebuildUnderALiveNameFlushesTheOldModel) {
  const CValue first = NewModel("n", "model_test_first");
  const CValue page = NewPage(first);
  // Gives the first model one buffer, so that flushing it leaves exactly one vertex_delete_buffer
  // to count.
  Buffer(page, first, 7, CValue());
  EXPECT_EQ(Log().find("Rebuilding"), std::string::npos);
  log_.Clear();
  const CValue second = NewModel("n", "model_test_second");
  const std::string log = Log();
  EXPECT_NE(log.find("Warning! Rebuilding model \"n\""), std::string::npos) << log;
  // Looks for a second trace starting one character after the first. If there were no first, npos
  // + 1 would wrap to 0 and the search would simply start over.
  EXPECT_EQ(log.find("Rebuilding", log.find("Rebuilding") + 1), std::string::npos) << "traced once";
  EXPECT_TRUE(Member(first, "__flushed").Bool());
  EXPECT_EQ(Member(first, "__pages").Int(), 0);
  EXPECT_EQ(Count("vertex_delete_buffer"), 1u);
  EXPECT_FALSE(Member(second, "__flushed").Bool());
  // The name array and the dictionary differ on a rebuild: the array gains a second "n", while the
  // dictionary has one entry per name, whose weak reference must now lead to the second model.
  const CValue names = Member(CacheState(), "__mcache_name_array");
  ASSERT_EQ(Length(names), 2);
  EXPECT_STREQ(names[0].Text(), "n");
  EXPECT_STREQ(names[1].Text(), "n");
  const CValue weak = CallBuiltin("variable_struct_get", {Member(CacheState(), "__mcache_dict"), CValue("n")});
  EXPECT_EQ(CallBuiltin("variable_struct_get", {weak, CValue("ref")}).Obj(), second.Obj());

  // Under the name of a flushed model: nothing traced.
  Call(second, qxl_Script___quill_class_model___flush);
  // Clears the log after the flush, so that only what the third construction traces is searched.
  log_.Clear();
  NewModel("n", "model_test_third");
  EXPECT_EQ(Log().find("Rebuilding"), std::string::npos);

  // Under the name of a freed one: nothing traced either.
  CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_model.id), element_, CValue("m")});
  // The model "m" was built without a root and its value dropped at once, so this collection can
  // free it. The name then has no live model behind it when the next one is built.
  GC_Collect(-1);
  log_.Clear();
  NewModel("m", "model_test_fourth");
  EXPECT_EQ(Log().find("Rebuilding"), std::string::npos);
}

// The bounds are written straight to the model, so the expected numbers depend on the padding rule
// alone and not on any layout.
TEST_F(ModelTest, PaddingsWidenTheBoxOnTheSidesTheFlagsChoose) {
  const CValue model = NewModel("box", "model_test_box");
  const CValue values[] = {CValue(10), CValue(20), CValue(110), CValue(60)};
  const char* bounds[] = {"__min_x", "__min_y", "__max_x", "__max_y"};
  for (int i = 0; i < 4; ++i) text_fixture::SetMember(model, bounds[i], values[i]);
  struct Case {
    bool flags;
    double left, top, right, bottom;
  };
  // The paddings passed are 1, 2, 3 and 4. With the flags on they go to left, top, right and
  // bottom in that order, so left is 10 - 1 = 9. With them off each side takes the opposite side's
  // padding, so left is 10 - 3 = 7 and right is 110 + 1 = 111.
  const Case cases[] = {{false, 10 - 3, 20 - 4, 110 + 1, 60 + 2}, {true, 10 - 1, 20 - 2, 110 + 3, 60 + 4}};
  for (const Case& c : cases) {
    for (const char* flag : {"__pad_bbox_l", "__pad_bbox_t", "__pad_bbox_r", "__pad_bbox_b"})
      text_fixture::SetMember(model, flag, c.flags);
    // An undefined page index asks for the box of the whole model, which is why bounds set on the
    // model are enough and no page is needed.
    const CValue box =
        Call(model, qxl_Script___quill_class_model___get_bbox, {CValue(), CValue(1), CValue(2), CValue(3), CValue(4)});
    EXPECT_DOUBLE_EQ(Member(box, "left").Real(), c.left) << c.flags;
    EXPECT_DOUBLE_EQ(Member(box, "top").Real(), c.top) << c.flags;
    EXPECT_DOUBLE_EQ(Member(box, "right").Real(), c.right) << c.flags;
    EXPECT_DOUBLE_EQ(Member(box, "bottom").Real(), c.bottom) << c.flags;
  }
  // The fit scale shrinks the size, never the box.
  text_fixture::SetMember(model, "__fit_scale", 0.5);
  // 200 at a fit scale of 0.5 reads as 100, while the unpadded right edge below still reads 110,
  // not 55.
  text_fixture::SetMember(model, "__width", 200);
  EXPECT_DOUBLE_EQ(Call(model, qxl_Script___quill_class_model___get_width).Real(), 100);
  const CValue box =
      Call(model, qxl_Script___quill_class_model___get_bbox, {CValue(), CValue(0), CValue(0), CValue(0), CValue(0)});
  EXPECT_DOUBLE_EQ(Member(box, "right").Real(), 110);
}

TEST_F(ModelTest, FreezeAndFlushRunOnce) {
  const CValue model = NewModel("f", "model_test_freeze");
  // Two pages with one buffer each, so one full freeze or flush makes two calls, and a repeat that
  // did the work again would show up as four.
  for (double texture : {1, 2}) Buffer(NewPage(model), model, texture, CValue());
  g_calls.clear();
  Call(model, qxl_Script___quill_class_model___freeze);
  Call(model, qxl_Script___quill_class_model___freeze);
  EXPECT_EQ(Count("vertex_freeze"), 2u) << "each page's buffer once";

  // Taken before the flush, to check that the flush does not empty an array already handed out.
  const CValue pages = Call(model, qxl_Script___quill_class_model___get_page_array);
  Call(model, qxl_Script___quill_class_model___flush);
  Call(model, qxl_Script___quill_class_model___flush);
  EXPECT_EQ(Count("vertex_delete_buffer"), 2u);
  EXPECT_EQ(Call(model, qxl_Script___quill_class_model___get_page_count).Int(), 0);
  // The flush also takes the name out of the dictionary, so a later model of the same name finds
  // nothing to replace.
  EXPECT_TRUE(CallBuiltin("variable_struct_get", {Member(CacheState(), "__mcache_dict"), CValue("f")}).IsUndefined());
  EXPECT_EQ(Length(pages), 2) << "an array taken before keeps the flushed pages";
  g_calls.clear();
  // A flushed model must not reach any page: even an empty page records a shader_reset when it is
  // submitted, so an empty list proves that none was.
  Call(model, qxl_Script___quill_class_model___submit, {CValue(0), CValue(1), CValue(true)});
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ModelTest, PageQueriesCheckTheIndexAndTheSwitchesStayOff) {
  const CValue model = NewModel("q", "model_test_queries");
  // Two pages make 0 and 1 the valid indices, so 2 and -1 are the nearest failures on either side.
  const CValue page0 = NewPage(model);
  NewPage(model);
  text_fixture::SetMember(page0, "__glyph_count", 10);
  text_fixture::SetMember(page0, "__line_count", 3);
  // The getter answers one less than the stored count, so 10 reads as 9. The test of a text with
  // no line checks that the answer does not drop to -1.
  EXPECT_EQ(Call(model, qxl_Script___quill_class_model___get_glyph_count, {CValue(0)}).Int(), 9);
  EXPECT_EQ(Call(model, qxl_Script___quill_class_model___get_line_count, {CValue(0)}).Int(), 3);
  struct Case {
    ScriptFunction script;
    std::vector<CValue> args;
    const char* message;
  };
  // The cases also fix the order of the checks. The text getter looks at the index first: page 5
  // gives the index message, and only the valid page 0 gets as far as the switch. The revealed box
  // does the reverse, and page 9 is refused for the switch.
  const Case cases[] = {
      {qxl_Script___quill_class_model___get_glyph_count,
       {CValue(2)},
       "Page index 2 doesn't exist. Maximum page index is 1"},
      {qxl_Script___quill_class_model___get_line_count,
       {CValue(-1)},
       "Page index -1 doesn't exist. Minimum page index is 0"},
      {qxl_Script___quill_class_model___get_bbox,
       {CValue(2), CValue(0), CValue(0), CValue(0), CValue(0)},
       "Maximum page index is 1"},
      {qxl_Script___quill_class_model___get_text,
       {CValue(0)},
       "Cannot get text, QUILL_ALLOW_TEXT_GETTER = <false>\nPlease set QUILL_ALLOW_TEXT_GETTER to <true> to get text"},
      {qxl_Script___quill_class_model___get_text, {CValue(5)}, "Page index 5 doesn't exist"},
      {qxl_Script___quill_class_model___get_glyph_data,
       {CValue(0), CValue(1)},
       "Cannot get glyph data, QUILL_ALLOW_GLYPH_DATA_GETTER = <false>\nPlease set QUILL_ALLOW_GLYPH_DATA_GETTER to "
       "<true> to get glyph data"},
      {qxl_Script___quill_class_model___get_glyph_data_grid,
       {CValue(0)},
       "Getting glyph data requires QUILL_ALLOW_GLYPH_DATA_GETTER to be set to <true>"},
      {qxl_Script___quill_class_model___get_bbox_revealed,
       {CValue(9)},
       "Getting the revealed glyph bounding box requires QUILL_ALLOW_GLYPH_DATA_GETTER to be set to <true>"},
  };
  for (const Case& c : cases) {
    const std::string message = MessageOf([&] { Call(model, c.script, c.args); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST_F(ModelTest, ASecondPassIsAskedOnlyForArabicOrThai) {
  const CValue model = NewModel("d", "model_test_double");
  CValue stand = CValue::NewStruct();
  text_fixture::SetMember(stand, "__submit", CValue::Method(&qxl_Script_model_test_page_submit, nullptr));
  CallBuiltin("array_push", {Member(model, "__pages_array"), stand});
  text_fixture::SetMember(model, "__pages", 1);
  struct Case {
    bool arabic, thai, wish;
    const char* asked;
  };
  // The second pass needs the caller's wish and at least one of the two scripts. The last case has
  // both scripts but no wish and still asks for 0; the 1.5 goes through unchanged in all four.
  const Case cases[] = {{false, false, true, "1.5,0"},
                        {true, false, true, "1.5,1"},
                        {false, true, true, "1.5,1"},
                        {true, true, false, "1.5,0"}};
  for (const Case& c : cases) {
    g_pageSubmits.clear();
    text_fixture::SetMember(model, "__has_arabic", c.arabic);
    text_fixture::SetMember(model, "__has_thai", c.thai);
    Call(model, qxl_Script___quill_class_model___submit, {CValue(0), CValue(1.5), CValue(c.wish)});
    ASSERT_EQ(g_pageSubmits.size(), 1u);
    EXPECT_EQ(g_pageSubmits[0], c.asked) << c.arabic << c.thai << c.wish;
  }
}

TEST_F(ModelTest, ConstructionRunsTheStepsThatExist) {
  // The escaped bytes are the two right-to-left letters that turn __has_r2l on. Together with the
  // four Latin letters they make the six counted below.
  Set("__text", "ab \xD7\x90\xD7\x91 cd");
  const CValue model = BuildModel("steps", "model_test_steps");
  EXPECT_TRUE(Member(model, "__has_r2l").Bool());
  EXPECT_EQ(text_fixture::MemberOf(State(), "__word_count").Int(), 5);
  EXPECT_TRUE(Member(model, "__pad_bbox_r").Bool());
  ASSERT_EQ(Member(model, "__pages").Int(), 1);
  EXPECT_EQ(Call(model, qxl_Script___quill_class_model___get_line_count, {CValue(0)}).Int(), 1);
  // Six letters of 8 and two spaces of 4, from x 0: the box spans 0 to 56.
  EXPECT_DOUBLE_EQ(Member(model, "__max_x").Real(), 56);
  // The width is one more than the span of the box: 56 - 0 + 1 = 57.
  EXPECT_DOUBLE_EQ(Member(model, "__width").Real(), 57);
  EXPECT_EQ(Member(model, "__cache_name").Text(), std::string("steps"));
}

TEST_F(ModelTest, ATextWithNoLineHasOneEmptyPage) {
  // Fitted into a box too narrow for its first word at any scale.
  Set("__wrap_apply", true);
  Set("__wrap_no_pages", true);
  // Six letters of 8 are 48 wide, so fitting them into 0.25 would take a scale near 0.005. The fit
  // gives up on the word, and no line is made.
  Set("__wrap_max_width", 0.25);
  Set("__wrap_max_height", 100);
  Set("__text", "abcdef");
  const CValue model = BuildModel("empty", "model_test_empty");
  ASSERT_EQ(Member(model, "__pages").Int(), 1);
  EXPECT_EQ(Call(model, qxl_Script___quill_class_model___get_line_count, {CValue(0)}).Int(), 0);
  EXPECT_EQ(Call(model, qxl_Script___quill_class_model___get_glyph_count, {CValue(0)}).Int(), 0) << "not -1";
  const CValue page = Member(model, "__pages_array")[0];
  // Ends are inclusive, so -1 marks an empty range: a loop from 0 up to the end does not run at
  // all.
  EXPECT_EQ(Member(page, "__line_end").Int(), -1);
  EXPECT_EQ(Member(page, "__glyph_end").Int(), -1);
  EXPECT_EQ(Member(page, "__character_count").Int(), 0);
}

using PageTest = ModelTest;

// Four requests go in and two buffers come out, since a page keeps one record per texture. The
// flags, the format calls, the record slots and the release arrays must all follow the buffers
// made and not the requests.
TEST_F(PageTest, BuffersAreMadeOncePerTextureInOneFormat) {
  const CValue model = NewModel("p", "page_test_buffers");
  const CValue page = NewPage(model);
  const CValue msdf = Buffer(page, model, 7, CValue(3));
  EXPECT_TRUE(Member(model, "__uses_msdf_font").Bool());
  EXPECT_FALSE(Member(model, "__uses_standard_font").Bool());
  // Other MSDF values for the same texture: the first buffer, flags untouched.
  EXPECT_EQ(Buffer(page, model, 7, CValue()).Real(), msdf.Real());
  // A request without a range marks the model as using a standard font only when it creates a
  // record. This one found the existing record, so the flag stays off.
  EXPECT_FALSE(Member(model, "__uses_standard_font").Bool());
  // A texture whose text form is the same shares the record.
  const CValue same = Call(page, qxl_Script___quill_class_page___get_vertex_buffer,
                           {CValue("7"), CValue(), CValue(0), CValue(), model});
  EXPECT_EQ(same.Real(), msdf.Real());
  const CValue standard = Buffer(NewPage(model), model, 8, CValue(), CValue(true));
  EXPECT_TRUE(Member(model, "__uses_standard_font").Bool());
  const std::vector<std::string> format = {"vertex_format_begin()",        "vertex_format_add_position_3d()",
                                           "vertex_format_add_normal()",   "vertex_format_add_colour()",
                                           "vertex_format_add_texcoord()", "vertex_format_add_custom(2,2)",
                                           "vertex_format_end()"};
  std::vector<std::string> made;
  for (const std::string& c : g_calls)
    if (c.rfind("vertex_format", 0) == 0) made.push_back(c);
  EXPECT_EQ(made, format) << "one format for every buffer";
  EXPECT_EQ(Count("vertex_create_buffer"), 2u);
  // The new buffer is begun at once with the shared format 44, so it is ready for vertices when
  // the request returns.
  EXPECT_EQ(Count("vertex_begin(" + ArgText(msdf.v) + ",44)"), 1u);

  const CValue records = Member(page, "__vertex_buffer_array");
  ASSERT_EQ(Length(records), 1);
  const CValue r = records[0];
  ASSERT_EQ(Length(r), 9);
  // Slots 0 to 3 hold the handle, texture, range and thickness offset, and slots 4 and 5 the texel
  // size. Slot 6 is the shader, 4 for a buffer with a range and 5 for one without, as the draws
  // confirm. Code reads these by index, so the order matters.
  const std::vector<std::string> slots = {ArgText(msdf.v), "7", "3", "0.125", "0.25", "0.5", "4", "0", "undefined"};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(ArgText(r[i].v), slots[size_t(i)]) << "slot " << i;
  const CValue s = Member(Member(model, "__pages_array")[1], "__vertex_buffer_array")[0];
  EXPECT_EQ(ArgText(s[6].v), "5");
  EXPECT_EQ(ArgText(s[2].v), "undefined");
  EXPECT_EQ(ArgText(s[0].v), ArgText(standard.v));
  // Both release arrays hold each buffer at one index.
  const CValue ids = Member(CacheState(), "__gc_vbuff_ids");
  EXPECT_EQ(Length(ids), 2);
  EXPECT_EQ(Length(Member(CacheState(), "__gc_vbuff_refs")), 2);
}

TEST_F(PageTest, DrawsSetTheShadersUniformsAndFilters) {
  const CValue model = NewModel("s", "page_test_submit");
  const CValue empty = NewPage(model);
  // Passing true freezes the page right away, which keeps a vertex_freeze out of the draw calls
  // compared below.
  Call(empty, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(true)});
  g_calls.clear();
  Call(empty, qxl_Script___quill_class_page___submit, {CValue(2), CValue(true)});
  // The uniform handles are looked up on the first draw of any page only.
  const auto draws = [] {
    // Whether the lookups appear depends on which test drew first, so they are left out to make
    // the lists independent of test order.
    std::vector<std::string> got;
    for (const std::string& c : g_calls)
      if (c.rfind("shader_get_uniform", 0) != 0) got.push_back(c);
    return got;
  };
  EXPECT_EQ(draws(), std::vector<std::string>{"shader_reset()"});

  // This global offset is added to the buffer's own: 0.5 + 0.125 gives the 0.625 expected for
  // handle 3.
  text_fixture::SetMember(Run(qxl_Script___quill_get_state), "__msdf_thickness_offset", 0.5);
  const CValue page = NewPage(model);
  const CValue msdf = Buffer(page, model, 7, CValue(3));
  const CValue standard = Buffer(page, model, 8, CValue(), CValue(true));
  Call(page, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(true)});
  const std::string m = ArgText(msdf.v), st = ArgText(standard.v);
  for (bool twice : {false, true}) {
    g_calls.clear();
    Call(page, qxl_Script___quill_class_page___submit, {CValue(2), CValue(twice)});
    // The first submit argument scales the range: 2 times 3 gives the 6 sent to handle 2. The
    // shader comes before its uniforms, and all of them before the submit that uses them.
    std::vector<std::string> want = {"shader_set(4)", "shader_set_uniform_f(1,0.25,0.5)", "shader_set_uniform_f(2,6)",
                                     "shader_set_uniform_f(3,0.625)", "vertex_submit(" + m + ",4,7)"};
    // The second pass draws the same buffer again with handle 4 raised, then lowers it so that the
    // next draw starts as a first pass. The standard buffer is drawn once in either case.
    if (twice)
      want.insert(want.end(),
                  {"shader_set_uniform_f(4,1)", "vertex_submit(" + m + ",4,7)", "shader_set_uniform_f(4,0)"});
    // The record asks for filtering, so the current state is read, changed for this one submit and
    // put back to the 0 that was read. The shader is reset once, after the last buffer.
    want.insert(want.end(), {"shader_set(5)", "gpu_get_tex_filter()", "gpu_set_tex_filter(1)",
                             "vertex_submit(" + st + ",4,8)", "gpu_set_tex_filter(0)", "shader_reset()"});
    EXPECT_EQ(draws(), want) << twice;
  }
}

TEST_F(PageTest, AnUnfrozenPageFreezesOnItsFirstDrawInALaterFrame) {
  const CValue model = NewModel("z", "page_test_freeze");
  const CValue page = NewPage(model);
  Buffer(page, model, 7, CValue());
  // Passing false ends the buffers but leaves them unfrozen, so freezing is left to a later
  // submit.
  Call(page, qxl_Script___quill_class_page___finalize_vertex_buffers, {CValue(false)});
  EXPECT_FALSE(Member(page, "__frozen").Bool());
  Call(page, qxl_Script___quill_class_page___submit, {CValue(1), CValue(false)});
  EXPECT_EQ(Count("vertex_freeze"), 0u) << "the creation frame";
  const CValue state = Run(qxl_Script___quill_get_state);
  // Moves the library's frame counter on by hand. The page compares it with the frame it was
  // created in, so without this step the next draws would still count as the creation frame.
  text_fixture::SetMember(state, "__frames", Member(state, "__frames").Real() + 1);
  Call(page, qxl_Script___quill_class_page___submit, {CValue(1), CValue(false)});
  Call(page, qxl_Script___quill_class_page___submit, {CValue(1), CValue(false)});
  // Two draws follow the frame change but only one freeze is recorded: the first sets __frozen,
  // and the second sees it.
  EXPECT_EQ(Count("vertex_freeze"), 1u);
  EXPECT_TRUE(Member(page, "__frozen").Bool());
}

TEST_F(PageTest, AFlushDeletesEveryBufferAndBothReleaseEntries) {
  const CValue model = NewModel("x", "page_test_flush");
  // A second page that is not flushed, to show that a page's flush removes only its own entries
  // from the shared release arrays.
  const CValue keep = NewPage(model);
  const CValue kept = Buffer(keep, model, 1, CValue());
  const CValue page = NewPage(model);
  const CValue a = Buffer(page, model, 2, CValue()), b = Buffer(page, model, 3, CValue(4));
  Call(page, qxl_Script___quill_class_page___flush);
  EXPECT_EQ(Count("vertex_delete_buffer(" + ArgText(a.v) + ")"), 1u);
  EXPECT_EQ(Count("vertex_delete_buffer(" + ArgText(b.v) + ")"), 1u);
  const CValue ids = Member(CacheState(), "__gc_vbuff_ids");
  const CValue refs = Member(CacheState(), "__gc_vbuff_refs");
  ASSERT_EQ(Length(ids), 1);
  ASSERT_EQ(Length(refs), 1);
  // What is left at index 0 must be the same buffer in both arrays: the kept handle here and a
  // weak reference to its page in the other. Removing an entry from just one array would pair
  // handles with the wrong pages.
  EXPECT_EQ(ids[0].Real(), kept.Real());
  EXPECT_EQ(CallBuiltin("variable_struct_get", {refs[0], CValue("ref")}).Obj(), keep.Obj());
  EXPECT_EQ(Length(Member(page, "__vertex_buffer_array")), 0);
  // A new request after the flush starts a new record.
  g_calls.clear();
  // Texture 2 had a buffer before the flush. If its record had survived, this request would return
  // the deleted handle and create nothing.
  Buffer(page, model, 2, CValue());
  EXPECT_EQ(Count("vertex_create_buffer"), 1u);
}

}  // namespace

}  // namespace model_test
