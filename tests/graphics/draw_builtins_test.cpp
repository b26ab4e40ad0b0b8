// The drawing built-ins called by name: colours, shapes and clears on the
// recording device, the draw state, pixel values by format, and the sprite,
// surface and text forms over a recording fake of the sprite and text
// drawers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Instance.h"
#include "tests/graphics/gpu_state_fixture.h"
#include "tests/support/builtin_call.h"

namespace draw_builtins_test {

namespace {

// The sprite and text drawers: each call is logged as one line.
struct DrawLog {
  // The lambdas put into the hook table capture nothing, so the log and its settings are static
  // and every test shares them. SetUp empties the lines before each test.
  static inline std::vector<std::string> lines;
  // What spriteKind answers for every sprite. A test that changes it affects all later draws of
  // that test, since only SetUp or the test itself puts it back to 0.
  static inline int32_t kind = 0;
  // The value of CurrentSkeletonInstance at the moment spriteDraw runs, because the global is null
  // again by the time the built-in returns. SetUp does not reset it, so read it only after a call
  // that reaches spriteDraw.
  static inline CInstance* drawingDuringCall = nullptr;
  static void Add(const std::string& line) { lines.push_back(line); }
};

// Ten significant digits keep whole numbers free of an exponent, so a colour of 0x00FF00 logs as
// 65280 and the largest int32_t as 2147483647. The expected log lines depend on this form.
std::string Num(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", d);
  return text;
}

// Runs each test on the recording device with the sprite and text hooks replaced by logging fakes.
// Tests read sprite and text calls from DrawLog, and shapes from Drawn.
class DrawBuiltinsTest : public GpuStateFixture {
 protected:
  void SetUp() override {
    GpuStateFixture::SetUp();
    // The table is global to the program, so the copy is taken before anything is replaced and
    // TearDown puts it back.
    m_hooks = DrawBuiltin_Hooks;
    DrawLog::lines.clear();
    DrawLog::kind = 0;
    // The fake table starts empty instead of from the saved one, so none of the previously
    // installed drawers is carried into a test.
    DrawBuiltinHooks h{};
    // Sprites 0 to 4 exist. The tests use 7, 9 and 44 as missing ones.
    h.spriteExists = [](int32_t sprite) { return sprite >= 0 && sprite < 5; };
    h.spriteKind = [](int32_t) { return DrawLog::kind; };
    h.spriteDrawSimple = [](int32_t s, float f, float x, float y) {
      DrawLog::Add("simple " + Num(s) + " " + Num(f) + " " + Num(x) + " " + Num(y));
    };
    // Only the sprite, frame and colour are logged. Position, scale, angle and alpha are dropped,
    // so a test that must check those has to extend this line and every expected "draw" entry.
    h.spriteDraw = [](int32_t s, float f, float, float, float, float, float, uint32_t colour, float) {
      DrawLog::drawingDuringCall = CurrentSkeletonInstance;
      DrawLog::Add("draw " + Num(s) + " " + Num(f) + " " + Num(colour));
    };
    // The frame is left out here, so a "part" line proves the sprite and the colour and nothing
    // about the subimage.
    h.spriteDrawPart = [](int32_t s, float, float, float, float, float, float, float, float, float, uint32_t c, float) {
      DrawLog::Add("part " + Num(s) + " " + Num(c));
    };
    h.spriteDrawStretched = [](int32_t s, float, float, float, float, float, uint32_t, float) {
      DrawLog::Add("stretched " + Num(s));
    };
    h.spriteDrawPos = [](int32_t s, float, const float*, float) { DrawLog::Add("pos " + Num(s)); };
    h.textDraw = [](float, float, const char* text, int32_t sep, int32_t w) {
      DrawLog::Add(std::string("text ") + text + " " + Num(sep) + " " + Num(w));
    };
    // The fixed 7 has no relation to the text. A result of 7 from a measuring built-in therefore
    // shows that it came through this hook.
    h.textWidth = [](const char* text, int32_t sep, int32_t w) {
      DrawLog::Add(std::string("width ") + text + " " + Num(sep) + " " + Num(w));
      return 7;
    };
    // Stands for having no font set; draw_get_font must hand this -1 back as the index of a
    // reference.
    h.fontCurrent = [] { return -1; };
    DrawBuiltin_Hooks = h;
  }
  // Undoes SetUp in reverse order: the hooks first, then the device state of the base fixture.
  void TearDown() override {
    DrawBuiltin_Hooks = m_hooks;
    GpuStateFixture::TearDown();
  }

  // The part of a draw record that the shape tests compare. The defaulted equality is what lets
  // whole vectors of shapes go into EXPECT_EQ.
  struct Shape {
    GpuTopology topology;
    uint32_t count;
    bool operator==(const Shape&) const = default;
  };
  // Returns the draws made since the recording was last cleared, then clears it, so each call
  // reports only the shapes drawn after the one before.
  std::vector<Shape> Drawn() {
    // Shapes wait in the vertex batch until a flush, so without this the newest ones would be
    // absent from the list.
    VertexBuilder_Flush();
    std::vector<Shape> out;
    for (const GpuDrawRecord& d : Draws()) out.push_back({d.topology, d.vertexCount});
    // Must come after the copy above, since the records being read belong to the recording.
    Recorder()->ClearRecording();
    return out;
  }

 private:
  DrawBuiltinHooks m_hooks{};
};

// Looks a built-in up by name and returns only its function pointer. The name and count are
// fetched because the entry call fills all three, and are then ignored.
NativeFunction FunctionOf(const char* name) {
  const char* n = nullptr;
  NativeFunction f = nullptr;
  int32_t count = 0;
  BuiltinFunction_GetEntry(BuiltinFunction_IndexOf(name), &n, &f, &count);
  return f;
}

TEST(DrawColourTest, ColourWordsAndHsv) {
  // Colours keep red in the lowest byte, then green, then blue. Hue runs over 0 to 255 for a full
  // turn, so pure green at 120 degrees gives 120 * 255 / 360 = 85. Merging black and white halfway
  // gives 127.5 per channel, which must round up to 0x80.
  struct Case {
    const char* name;
    std::initializer_list<CValue> args;
    double want;
  } cases[] = {
      {"make_colour_hsv", {0, 0, 255}, 0xFFFFFF},
      {"colour_get_hue", {0x00FF00}, 85},
      {"colour_get_hue", {0x808080}, 0},
      {"colour_get_saturation", {0x808080}, 0},
      {"colour_get_value", {0x0000FF}, 255},
      {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
      {"make_colour_rgb", {300, 0, 0}, 300},
      {"colour_get_green", {0x123456}, 0x34},
      // hue 255 is 360 degrees, which is 0: red.
      {"make_colour_hsv", {255, 255, 255}, 0x0000FF},
      {"make_colour_hsv", {std::nan(""), 255, 255}, 0x0000FF},
  };
  for (const Case& c : cases) {
    // Goes through the name lookup and argument list as a script call would, and the result must
    // equal the wanted number exactly, without a tolerance.
    const CValue got = CallBuiltin(c.name, c.args);
    EXPECT_EQ(RValue_AsReal(&got.v), c.want) << c.name;
  }
  // One hue in the middle of each sextant: (r, g, b) with the half channel rounded up.
  const uint32_t sextants[6][3] = {{255, 128, 0}, {128, 255, 0}, {0, 255, 128},
                                   {0, 128, 255}, {128, 0, 255}, {255, 0, 128}};
  for (int i = 0; i < 6; ++i) {
    // Converts the middle of the sextant to the 0 to 255 scale. For i = 0 that is 30 degrees, or
    // 21.25, where red is full and green is half way up: 127.5, rounded to 128.
    const float hue = float(30 + 60 * i) * 255.0f / 360.0f;
    const uint32_t* want = sextants[i];
    // The table rows are in r, g, b order, so they are packed with blue on top. The first row,
    // 255, 128, 0, becomes 0x0080FF.
    EXPECT_EQ(ColourHSV_ToRGB(ColourHSV_Set(hue, 255, 255)), want[2] << 16 | want[1] << 8 | want[0]) << i;
  }
  EXPECT_EQ(make_colour_rgb_direct(300, 0, 0), 0x12C);  // the excess carries into green
  EXPECT_EQ(colour_get_blue_direct(0x123456), 0x12);
  // The two spellings of a name must share one function, so that a change to one cannot leave the
  // other behind.
  const char* pairs[][2] = {{"window_minimize", "window_minimise"},
                            {"draw_set_color", "draw_set_colour"},
                            {"merge_color", "merge_colour"},
                            {"draw_text_ext_transformed_color", "draw_text_ext_transformed_colour"},
                            {"draw_vertex_texture_color", "draw_vertex_texture_colour"},
                            {"window_get_color", "window_get_colour"}};
  for (auto& p : pairs) {
    // Checked before the comparison below, because two names that both gave null would compare as
    // equal.
    EXPECT_NE(FunctionOf(p[0]), nullptr) << p[0];
    EXPECT_EQ(FunctionOf(p[0]), FunctionOf(p[1])) << p[0];
    // A placeholder shared by both spellings would pass the two checks above, so it is ruled out
    // separately.
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf(p[0]))) << p[0];
  }
}

// The whole group in registration order, name:count; placeholders may remain
// only for the names other work owns (skeletons, sprite and texture queries,
// fonts, debug views).
constexpr const char* kGraphicGroupOrder =
    "display_get_width:0 display_get_height:0 display_get_frequency:0 display_get_orientation:0 display_reset:1 "
    "display_mouse_get_x:0 display_mouse_get_y:0 display_mouse_set:2 draw_enable_drawevent:1 "
    "display_set_windows_alternate_sync:1 display_set_ui_visibility:1 display_set_timing_method:1 "
    "display_get_timing_method:0 display_set_sleep_margin:1 display_get_sleep_margin:0 window_set_visible:1 "
    "window_get_visible:0 window_set_fullscreen:1 window_get_fullscreen:0 window_set_showicons:1 "
    "window_get_showicons:0 window_set_stayontop:1 window_get_stayontop:0 window_set_sizeable:1 "
    "window_get_sizeable:0 window_set_showborder:1 window_get_showborder:0 window_set_caption:1 "
    "window_get_caption:0 window_set_cursor:1 window_get_cursor:0 window_set_color:1 window_set_colour:1 "
    "window_get_color:0 window_get_colour:0 window_enable_borderless_fullscreen:1 "
    "window_get_borderless_fullscreen:0 window_set_min_width:1 window_set_max_width:1 window_set_min_height:1 "
    "window_set_max_height:1 window_set_position:2 window_set_size:2 window_set_rectangle:4 window_center:0 "
    "window_default:0 window_get_x:0 window_get_y:0 window_get_width:0 window_get_height:0 "
    "window_get_visible_rects:4 window_minimise:0 window_minimize:0 window_restore:0 window_mouse_get_x:0 "
    "window_mouse_get_y:0 window_mouse_set:2 window_mouse_set_locked:1 window_mouse_get_locked:0 "
    "window_mouse_get_delta_x:0 window_mouse_get_delta_y:0 window_view_mouse_get_x:1 window_view_mouse_get_y:1 "
    "window_view_mouse_set:3 window_views_mouse_get_x:0 window_views_mouse_get_y:0 window_views_mouse_set:2 "
    "screen_save:1 screen_save_part:5 draw_getpixel:2 draw_getpixel_ext:2 draw_set_color:1 draw_set_colour:1 "
    "draw_set_alpha:1 draw_get_color:0 draw_get_colour:0 draw_get_alpha:0 make_color_rgb:3 make_colour_rgb:3 "
    "make_color_hsv:3 make_colour_hsv:3 color_get_red:1 colour_get_red:1 color_get_green:1 colour_get_green:1 "
    "color_get_blue:1 colour_get_blue:1 color_get_hue:1 colour_get_hue:1 color_get_saturation:1 "
    "colour_get_saturation:1 color_get_value:1 colour_get_value:1 merge_color:3 merge_colour:3 draw_clear:1 "
    "draw_clear_alpha:2 draw_clear_depth:1 draw_clear_stencil:1 draw_clear_ext:-1 draw_point:2 draw_line:4 "
    "draw_line_width:5 draw_rectangle:5 draw_roundrect:5 draw_roundrect_ext:5 draw_triangle:7 draw_circle:4 "
    "draw_ellipse:5 draw_arrow:5 draw_button:5 draw_healthbar:11 draw_path:4 draw_point_color:3 draw_point_colour:3 "
    "draw_line_color:6 draw_line_colour:6 draw_line_width_color:7 draw_line_width_colour:7 draw_rectangle_color:9 "
    "draw_rectangle_colour:9 draw_roundrect_color:7 draw_roundrect_colour:7 draw_roundrect_color_ext:7 "
    "draw_roundrect_colour_ext:7 draw_triangle_color:10 draw_triangle_colour:10 draw_circle_color:6 "
    "draw_circle_colour:6 draw_ellipse_color:7 draw_ellipse_colour:7 draw_get_circle_precision:0 "
    "draw_set_circle_precision:1 draw_primitive_begin:1 draw_primitive_begin_texture:2 draw_primitive_end:0 "
    "draw_vertex:2 draw_vertex_color:4 draw_vertex_colour:4 draw_vertex_texture:4 draw_vertex_texture_color:6 "
    "draw_vertex_texture_colour:6 sprite_get_uvs:2 font_get_uvs:2 font_get_info:1 font_cache_glyph:2 "
    "sprite_get_texture:2 sprite_get_info:1 font_get_texture:1 font_enable_sdf:2 font_get_sdf_enabled:1 "
    "font_sdf_spread:2 font_get_sdf_spread:1 font_enable_effects:2 texture_get_width:1 texture_get_height:1 "
    "texture_preload:1 texture_set_priority:2 texture_global_scale:1 texture_get_uvs:1 draw_get_font:0 "
    "draw_set_font:1 draw_get_halign:0 draw_set_halign:1 draw_get_valign:0 draw_set_valign:1 string_width:1 "
    "string_height:1 string_width_ext:3 string_height_ext:3 draw_text:3 draw_text_ext:5 draw_text_transformed:6 "
    "draw_text_ext_transformed:8 draw_text_color:8 draw_text_colour:8 draw_text_transformed_color:11 "
    "draw_text_transformed_colour:11 draw_text_ext_color:10 draw_text_ext_colour:10 "
    "draw_text_ext_transformed_color:13 draw_text_ext_transformed_colour:13 draw_self:0 draw_sprite:4 "
    "draw_sprite_ext:9 draw_sprite_pos:11 draw_sprite_stretched:6 draw_sprite_stretched_ext:8 draw_sprite_part:8 "
    "draw_sprite_part_ext:12 draw_sprite_general:16 draw_sprite_tiled:4 draw_sprite_tiled_ext:8 "
    "shader_enable_corner_id:1 surface_create:-1 surface_create_ext:3 surface_format_is_supported:1 "
    "surface_get_format:1 surface_resize:3 surface_free:1 surface_exists:1 surface_get_width:1 surface_get_height:1 "
    "surface_get_texture:1 surface_get_texture_depth:1 surface_get_target:0 surface_get_target_depth:0 "
    "surface_set_target:-1 surface_get_target_ext:1 surface_set_target_ext:2 surface_reset_target:0 "
    "surface_depth_disable:1 surface_get_depth_disable:0 surface_has_depth:1 draw_surface:3 draw_surface_ext:8 "
    "draw_surface_stretched:5 draw_surface_stretched_ext:7 draw_surface_part:7 draw_surface_part_ext:11 "
    "draw_surface_general:15 draw_surface_tiled:3 draw_surface_tiled_ext:7 surface_save:2 surface_save_part:6 "
    "surface_getpixel:3 surface_getpixel_ext:3 surface_copy:4 surface_copy_part:8 skeleton_animation_set:1 "
    "skeleton_animation_get:0 skeleton_animation_mix:3 skeleton_animation_set_ext:2 skeleton_animation_get_ext:1 "
    "skeleton_animation_get_duration:1 skeleton_animation_get_frames:1 skeleton_animation_clear:1 "
    "skeleton_skin_set:2 skeleton_skin_get:2 skeleton_skin_create:2 skeleton_attachment_set:2 "
    "skeleton_attachment_get:2 skeleton_attachment_create:8 skeleton_attachment_create_colour:10 "
    "skeleton_attachment_create_color:10 skeleton_attachment_replace:8 skeleton_attachment_replace_colour:10 "
    "skeleton_attachment_replace_color:10 skeleton_attachment_destroy:1 skeleton_attachment_exists:1 "
    "skeleton_collision_draw_set:1 skeleton_bone_data_get:2 skeleton_bone_data_set:2 skeleton_bone_state_get:2 "
    "skeleton_bone_state_set:2 draw_skeleton:11 draw_skeleton_time:11 draw_skeleton_instance:4 "
    "draw_skeleton_collision:9 draw_enable_skeleton_blendmodes:1 draw_get_enable_skeleton_blendmodes:0 "
    "skeleton_animation_list:2 skeleton_skin_list:2 skeleton_bone_list:2 skeleton_slot_list:2 skeleton_slot_data:2 "
    "skeleton_slot_data_instance:1 skeleton_slot_colour_set:3 skeleton_slot_color_set:3 skeleton_slot_colour_get:1 "
    "skeleton_slot_color_get:1 skeleton_slot_alpha_get:1 skeleton_animation_get_frame:1 "
    "skeleton_animation_set_frame:2 skeleton_animation_is_looping:1 skeleton_animation_is_finished:1 "
    "skeleton_animation_get_position:1 skeleton_animation_set_position:2 skeleton_animation_get_event_frames:2 "
    "skeleton_get_minmax:0 skeleton_get_num_bounds:0 skeleton_get_bounds:1 skeleton_find_slot:3 "
    "draw_enable_swf_aa:1 draw_set_swf_aa_level:1 draw_get_swf_aa_level:0 draw_enable_svg_aa:1 "
    "draw_set_svg_aa_level:1 draw_get_svg_aa_level:0 ref_create:-1 dbg_view:-1 dbg_section:-1 dbg_slider:-1 "
    "dbg_drop_down:-1 dbg_watch:-1 dbg_same_line:0 dbg_button:-1 dbg_text_input:-1 dbg_checkbox:-1 dbg_colour:-1 "
    "dbg_color:-1 dbg_text:1 dbg_text_separator:-1 dbg_sprite:-1 dbg_view_delete:1 dbg_view_exists:1 dbg_section_delete:1 "
    "dbg_section_exists:1 dbg_slider_int:-1 dbg_add_font_glyphs:-1 dbg_sprite_button:-1 "
    "is_mouse_over_debug_overlay:-1 is_keyboard_used_debug_overlay:-1 ";

// Turns the list above into name and count pairs and compares them with the table entry by entry.
// Order matters: entry i must sit exactly i places after the first name, so an inserted, removed
// or moved registration shows up from that place on.
TEST(DrawRegistrationTest, GraphicGroupOrderAndRemainingPlaceholders) {
  std::vector<std::pair<std::string, int32_t>> expected;
  std::string text = kGraphicGroupOrder;
  // The loop has no step of its own; start moves past the separating space at the end of the body.
  // The trailing space of the list makes start equal the size after the last item, which ends the
  // loop.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(' ', start);
    // Needed when the list does not end in a space: npos + 1 wraps round to 0, and the loop would
    // start over from the beginning for ever.
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    // Two spaces in a row would give an empty item, which has no colon to split at.
    if (!item.empty()) {
      // The text after the colon is the argument count and may be negative: "draw_clear_ext:-1"
      // splits into draw_clear_ext and -1.
      const size_t colon = item.rfind(':');
      expected.emplace_back(item.substr(0, colon), std::stoi(item.substr(colon + 1)));
    }
    start = end + 1;
  }
  // Guards the list itself, so a name lost while editing the text is noticed. Adding or removing a
  // built-in means changing both the list and this number.
  ASSERT_EQ(expected.size(), 313u);
  const int32_t first = BuiltinFunction_IndexOf("display_get_width");
  // Every index below is an offset from this one, so a negative result has to stop the test here.
  ASSERT_GE(first, 0);
  // Names starting with one of these may still be placeholders. The match is on the start only, so
  // draw_enable_skeleton_blendmodes and draw_set_font are not covered and must have real
  // functions.
  const char* owned[] = {"skeleton_",
                         "draw_skeleton",
                         "sprite_get_",
                         "texture_",
                         "font_",
                         "dbg_",
                         "ref_create",
                         "is_mouse_over_debug_overlay",
                         "is_keyboard_used_debug_overlay"};
  for (size_t i = 0; i < expected.size(); ++i) {
    const char* name = nullptr;
    NativeFunction f = nullptr;
    int32_t count = 0;
    BuiltinFunction_GetEntry(first + int32_t(i), &name, &f, &count);
    // The comparisons and the std::string built below need a real string, so a null name ends the
    // test at once.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name, expected[i].first) << i;
    // The registered count is compared as it stands, including -1. draw_clear_ext carries -1 and
    // is called with one to four arguments in a test below.
    EXPECT_EQ(count, expected[i].second) << name;
    bool elsewhere = false;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    for (const char* prefix : owned) elsewhere = elsewhere || std::string(name).rfind(prefix, 0) == 0;
    if (!elsewhere) {
      EXPECT_FALSE(BuiltinFunction_IsPlaceholder(first + int32_t(i))) << name;
    }
  }
}

TEST_F(DrawBuiltinsTest, OutlineFlagsClearsAndState) {
  // draw_triangle's outline is a number above 0; draw_circle's a boolean above 0.5.
  CallBuiltin("draw_triangle", {0, 0, 5, 0, 0, 5, 0.3});
  // An outline of 0.3 counts as set, so the triangle is a line strip of four vertices: its three
  // corners and one more to close it.
  EXPECT_EQ(Drawn(), (std::vector<Shape>{{kGpuTopologyLineStrip, 4}}));
  CallBuiltin("draw_circle", {10, 10, 5, 0.3});
  const std::vector<Shape> circle = Drawn();
  // The next line reads the first element, so the count has to be certain. Here 0.3 is too low to
  // count as an outline and the circle comes out filled.
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_EQ(circle[0].topology, kGpuTopologyTriangleList);
  CallBuiltin("draw_roundrect_ext", {0, 0, 40, 20, 8, 8, 0.3});
  ASSERT_EQ(Drawn().size(), 1u);

  // Depth only clears no colour target; colour with alpha does.
  GR_SetViewport(0, 0, 640, 480);
  // Counts the colour target clears since the last call and then empties the recording, so that
  // each check below sees only the clears of its own call. Each comparison adds 0 or 1.
  auto colourClears = [&] {
    int n = 0;
    for (const GpuCommand& command : Recorder()->Commands()) n += command.kind == GpuCommandKind::ClearTarget;
    Recorder()->ClearRecording();
    return n;
  };
  // Throws away what the earlier drawing and the viewport change recorded, so the first count
  // starts from nothing.
  Recorder()->ClearRecording();
  CallBuiltin("draw_clear_ext", {CValue(), CValue(), 1});
  EXPECT_EQ(colourClears(), 0);
  // Colour and alpha are both given and depth is left undefined. A skipped argument in the middle
  // must not keep the others from taking effect.
  CallBuiltin("draw_clear_ext", {0xFF, 0.5, CValue(), 3});
  EXPECT_EQ(colourClears(), 1);
  // Colour and alpha are valid only as a pair: both undefined, or both given. This call has the
  // first without the second, and the next one has the reverse.
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_clear_ext", {0xFF}); }),
            "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
  EXPECT_EQ(MessageOf([] {
              CallBuiltin("draw_clear_ext", {CValue(), 0.5});
            }),
            "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
  // The call reaches the built-in with no arguments at all, so the message comes from the built-in
  // checking the number it was given.
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_clear_depth", {}); }),
            "draw_clear_depth() - should be passed a single parameter");
  // The texture goes through the engine's texture-value decoder, which refuses it.
  VertexBuilder_Hooks.decodePrimitiveTexture = [](int64_t, GR_PrimitiveTexture*) { return false; };
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_primitive_begin_texture", {4, 12345}); }), "Illegal texture supplied.");
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_path", {3, 0, 0, true}); }), "Trying to drawn non-existing path.");

  CallBuiltin("draw_set_alpha", {0.5});
  CallBuiltin("draw_set_colour", {0x123456});
  EXPECT_EQ(Call("draw_get_colour"), double(0x123456));  // never the alpha byte
  // Alpha lives in the top byte of the draw colour and is cut, not rounded: 0.5 * 255 = 127.5 is
  // stored as 127. Setting the colour afterwards must leave that byte alone.
  EXPECT_EQ(GR_DrawColour >> 24, 127u);
  const CValue font = CallBuiltin("draw_get_font", {});
  EXPECT_EQ(font.Kind(), uint32_t(VALUE_REF));
  // The -1 from the fontCurrent fake, seen as an unsigned index. The result is a reference and not
  // a plain number, so its index is read from the reference.
  EXPECT_EQ(uint32_t(RValue_RefIndex(&font.v)), 0xFFFFFFFFu);
  // The flag is a global that outlives this test, so its value is kept and put back after the
  // check.
  const bool drawEnabled = Runner_DrawEnabled;
  CallBuiltin("draw_enable_drawevent", {false});
  EXPECT_FALSE(Runner_DrawEnabled);
  Runner_DrawEnabled = drawEnabled;
  const float svgLevel = GR_SvgAntialiasLevel;
  // A level of 3 is not stored as given: it reads back as 1. The old level is saved first because
  // it is global too.
  CallBuiltin("draw_set_svg_aa_level", {3});
  EXPECT_EQ(Call("draw_get_svg_aa_level"), 1.0);
  GR_SvgAntialiasLevel = svgLevel;
  // Makes the shared draw colour opaque again after the half alpha set above.
  CallBuiltin("draw_set_alpha", {1});
}

TEST_F(DrawBuiltinsTest, PixelValuesByFormat) {
  // The bytes of a pixel are stored lowest first, so 0x11, 0x22, 0x33, 0x44 reads as 0x44332211.
  // For the nibble case, 0x21, 0xF3 is the word 0xF321: its third nibble, 3, becomes the low byte
  // 0x33, and its lowest, 1, becomes 0x11 in the third byte.
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
    std::vector<double> want;  // one value: a number; four: an array
  } cases[] = {
      {6, {0x11, 0x22, 0x33, 0x44}, {double(0x44332211u)}},
      {9, {0x00, 0x3C}, {1, 0, 0, 0}},               // half 1.0
      {10, {0x00, 0x00, 0x00, 0x40}, {2, 0, 0, 0}},  // float 2.0
      {11, {0x21, 0xF3}, {double(0xFF112233u)}},     // nibbles 0x3, 0xF ... scaled by 255 / 15
      {12, {0x7F}, {127}},
      {13, {0x34, 0x12}, {double(0x1234)}},
      {14, {0x00, 0x3C, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3C}, {1, 2, 0, 1}},
      {15, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    CValue v;
    ASSERT_TRUE(Surface_PixelToValue(&v.v, c.bytes.data(), c.format)) << c.format;
    // The length of the wanted list also decides the type of result that is expected. Float
    // formats give an array of four with absent channels as 0, so a single half of 1.0 becomes 1,
    // 0, 0, 0.
    if (c.want.size() == 1) {
      EXPECT_EQ(RValue_AsReal(&v.v), c.want[0]) << c.format;
    } else {
      EXPECT_EQ(GpuArrayValues(v), c.want) << c.format;
    }
  }
  CValue bad;
  // Sixteen bytes match the widest pixel in the table above, so the buffer is long enough for any
  // of those formats.
  const uint8_t zero[16] = {};
  // A format that is not handled must report failure, and the value then has to read as 0.
  EXPECT_FALSE(Surface_PixelToValue(&bad.v, zero, 7));
  EXPECT_EQ(RValue_AsReal(&bad.v), 0.0);
}

// The pixel bytes and format that the replaced read hook delivers. They are static because the
// hook captures nothing; set both before each call, as the format decides how the bytes are read.
struct ReadFake {
  static inline GpuFormat format = kGpuFormatR8G8B8A8Unorm;
  static inline std::vector<uint8_t> pixel;
};

TEST_F(DrawBuiltinsTest, GetPixelDropsAlpha) {
  GR_Hooks.pixelToValue = GR_PixelToValue;
  GR_Hooks.readCurrentTarget = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, GpuFormat,
                                  std::vector<uint8_t>* pixels, GpuFormat* delivered) {
    *pixels = ReadFake::pixel;
    *delivered = ReadFake::format;
    return true;
  };
  ReadFake::format = kGpuFormatR8G8B8A8Unorm;
  ReadFake::pixel = {0x11, 0x22, 0x33, 0x80};
  // With bytes 0x11, 0x22, 0x33 and alpha 0x80, the plain form gives 0x332211, while the ext form
  // below keeps alpha in the top byte.
  EXPECT_EQ(Call("draw_getpixel", {1, 1}), double(0x332211));
  EXPECT_EQ(Call("draw_getpixel_ext", {1, 1}), double(0x80332211u));
  EXPECT_EQ(Call("draw_getpixel", {1e30, -1e30}), double(0x332211));  // far points are clamped, not undefined
  ReadFake::format = kGpuFormatR16G16B16A16Float;
  ReadFake::pixel = {0x00, 0x3C, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3C};
  // The halves are 1, 2, 0 and 1. The array form drops alpha by being one shorter, not by setting
  // it to 0.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_getpixel", {1, 1})), (std::vector<double>{1, 2, 0}));
  ReadFake::format = kGpuFormatR32Float;
  ReadFake::pixel = {0, 0, 0x40, 0x40};
  // The four bytes are the float 3.0. A format with one channel still gives three values, with
  // green and blue as 0.
  EXPECT_EQ(GpuArrayValues(CallBuiltin("draw_getpixel", {1, 1})), (std::vector<double>{3, 0, 0}));
}

TEST_F(DrawBuiltinsTest, SpriteFramesDrawingInstanceAndMessages) {
  auto* instance = new CInstance(3.0f, 4.0f, 100001, -1, false);
  instance->m_spriteIndex = 2;
  instance->m_imageIndex = 5;
  instance->m_imageBlend = 0x00FF00;
  // Frame -1 from an instance is its image index; from a struct it is passed on.
  CallBuiltin("draw_sprite", {1, -1, 0, 0}, instance, instance);
  // The struct's object goes in where an instance is expected, so the built-in has to tell the two
  // apart before it reads an image index.
  CValue structSelf = CValue::NewStruct();
  CallBuiltin("draw_sprite", {1, -1, 0, 0}, reinterpret_cast<CInstance*>(structSelf.Obj()));
  EXPECT_EQ(DrawLog::lines, (std::vector<std::string>{"simple 1 5 0 0", "simple 1 -1 0 0"}));

  // draw_self adds the pending offset once and names self only during the call.
  DrawLog::lines.clear();
  // The offset is added to the image index of 5, so the logged frame is 7. The logged 65280 is the
  // image blend 0x00FF00.
  instance->m_wrappedImageCycles = 2;
  CallBuiltin("draw_self", {}, instance, instance);
  EXPECT_EQ(DrawLog::lines, (std::vector<std::string>{"draw 2 7 65280"}));
  EXPECT_EQ(DrawLog::drawingDuringCall, instance);
  EXPECT_EQ(CurrentSkeletonInstance, nullptr);
  EXPECT_EQ(instance->m_wrappedImageCycles, 0.0f);
  // draw_sprite_ext names self only for self's own sprite.
  CallBuiltin("draw_sprite_ext", {3, 0, 0, 0, 1, 1, 0, 0xFF, 1}, instance, instance);
  // Self's sprite is 2 and sprite 3 is drawn. The null also replaces the instance remembered from
  // draw_self, which proves that the hook ran again.
  EXPECT_EQ(DrawLog::drawingDuringCall, nullptr);

  // One refused call per row, apart from the last. As the messages show, kinds 1 and 3 are refused
  // as vector sprites and kind 2 as skeleton based, and the text names the built-in that was
  // called. Sprite 9 does not exist, and the trailing newline in its message is part of the
  // comparison.
  struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<CValue> args;
    const char* message;
  } cases[] = {
      {"draw_sprite", 0, {9, 0, 0, 0}, "Unable to render sprite 9\n"},
      {"draw_sprite_stretched", 0, {9, 0, 0, 0, 1, 1}, "Unable to render sprite 9\n"},
      {"draw_sprite_pos", 0, {9, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite."},
      {"draw_sprite_part", 1, {1, 0, 0, 0, 1, 1, 0, 0}, "draw_sprite_part: not supported for vector sprites"},
      {"draw_sprite_part_ext",
       3,
       {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1},
       "draw_sprite_part_ext: not supported for vector sprites"},
      {"draw_sprite_general",
       2,
       {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},
       "draw_sprite_general: not supported for skeleton based sprites"},
      {"draw_sprite_pos",
       2,
       {1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1},
       "draw_sprite_pos: not supported for skeleton based sprites"},
      {"draw_sprite_stretched_ext",
       2,
       {1, 0, 0, 0, 1, 1, 0, 1},
       "draw_sprite_stretched_ext: not supported for skeleton based sprites"},
      {"draw_sprite_stretched", 1, {1, 0, 0, 0, 1, 1}, "(no error)"},  // vector sprites stretch
  };
  for (const Case& c : cases) {
    // The fake reports this kind for every sprite, so it has to be set before the call is made.
    DrawLog::kind = c.kind;
    EXPECT_EQ(MessageOf([&] { CallBuiltin(c.name, c.args); }), c.message) << c.name << " kind " << c.kind;
  }
  // The last row leaves kind 1 behind; the direct call below should be judged on the missing
  // sprite alone.
  DrawLog::kind = 0;
  EXPECT_EQ(MessageOf([] { draw_sprite_direct(nullptr, 44, 0, 0, 0); }), "Unable to render sprite 44\n");
}

TEST_F(DrawBuiltinsTest, DirectForms) {
  auto* instance = new CInstance(0.0f, 0.0f, 100002, -1, false);
  instance->m_spriteIndex = 4;
  instance->m_imageIndex = 3;
  // Stays pending through the first three draws and is used up only by draw_self_direct at the
  // end, whose frame is 3 + 1 = 4.
  instance->m_wrappedImageCycles = 1;
  // A negative subimage takes image_index without the pending offset; the colour loses its top byte.
  draw_sprite_ext_direct(instance, 4, -1, 0, 0, 1, 1, 0, int32_t(0xFF00FF00u), 1);
  EXPECT_EQ(DrawLog::drawingDuringCall, instance);
  // Sprite 1 is not the instance's own sprite 4, so no instance is named during this draw. The
  // colour 0x123456 logs as 1193046.
  draw_sprite_ext_direct(instance, 1, 2, 0, 0, 1, 1, 0, 0x123456, 1);
  EXPECT_EQ(DrawLog::drawingDuringCall, nullptr);
  // This form takes no colour, and the log shows that it passes white, 0xFFFFFF or 16777215.
  draw_sprite_part_direct(instance, 1, 0, 0, 0, 4, 4, 0, 0);
  draw_self_direct(instance);
  EXPECT_EQ(DrawLog::lines,
            (std::vector<std::string>{"draw 4 3 65280", "draw 1 2 1193046", "part 1 16777215", "draw 4 4 16777215"}));
  EXPECT_EQ(CurrentSkeletonInstance, nullptr);
  EXPECT_EQ(MessageOf([&] { draw_sprite_part_direct(instance, 7, 0, 0, 0, 4, 4, 0, 0); }),
            "Unable to render sprite 7\n");
}

TEST_F(DrawBuiltinsTest, SurfacesTextAndMeasuring) {
  // Each form with its argument count as text. The counts must agree with those in the
  // registration list.
  const char* surfaceForms[][2] = {{"draw_surface", "3"},
                                   {"draw_surface_ext", "8"},
                                   {"draw_surface_general", "15"},
                                   {"draw_surface_part", "7"},
                                   {"draw_surface_part_ext", "11"},
                                   {"draw_surface_stretched", "5"},
                                   {"draw_surface_stretched_ext", "7"}};
  for (auto& form : surfaceForms) {
    // Fills every argument with 1 and then replaces the first by a surface that does not exist, so
    // the surface is the only thing wrong with the call.
    std::vector<CValue> args(size_t(std::atoi(form[1])), CValue(1));
    args[0] = CValue(4321);
    EXPECT_EQ(CallBuiltinError(form[0], args), "Trying to use non-existing surface.")
        << form[0];
  }
  // The tiled forms read nothing without a room.
  GR_Hooks.roomSize = nullptr;
  // The same missing surface raises no error here, because without a room size the built-in
  // returns before it looks the surface up.
  EXPECT_EQ(MessageOf([] { CallBuiltin("draw_surface_tiled", {4321, 0, 0}); }), "(no error)");

  // A number is accepted as text and drawn as "12". The plain form has no separation or width, so
  // both reach the hook as -1.
  CallBuiltin("draw_text", {1, 2, 12});
  CallBuiltin("draw_text_ext", {1, 2, "a", 20, 100});
  // A width of 1e12 does not fit an int32_t and is held at 2147483647 instead of wrapping.
  EXPECT_EQ(Call("string_width_ext", {"abc", -1, 1e12}), 7.0);
  // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. Rounding to even would give 2
  // and -2.
  Call("string_width_ext", {"abc", 2.5, -2.5});
  EXPECT_EQ(DrawLog::lines,
            (std::vector<std::string>{"text 12 -1 -1", "text a 20 100", "width abc -1 2147483647", "width abc 3 -3"}));
}

}  // namespace

}  // namespace draw_builtins_test
