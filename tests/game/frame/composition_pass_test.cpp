// The compositor's drawing events read as a dump of their drawing calls:
// the pass order with its uniforms, linear filtering only around the bloom's
// blur passes, the final draw at scale 2, what the switches leave out, the
// road summary's shades, the blur masks' rectangles, lost surfaces made
// again, and a target stack that balances in every configuration. The drawer
// is a struct passed as self whose Create ran over recording built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/value/RValue.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "tests/game/frame/frame_fixture.h"

namespace composition_pass_test {

using Calls = std::vector<std::string>;

// The one log the fakes write to. They are plain functions with the engine's built-in signature
// and carry no state of their own, so this and the sets below live at namespace scope, and SetUp
// must empty them or one test's calls would show up in the next.
Calls g_calls;
std::vector<std::string> g_handles;  // "shader:name" by handle - 1
std::set<int> g_lost;                // surfaces the engine lost
std::set<int> g_exists;              // objects with a live instance
std::vector<CValue> g_masks;
// Last surface id handed out. Ids start at 1, so after nine creations the next surface is 10.
int g_surfaces = 0;

// Object indices made up for the tests: AssetIndex hands them out by name, and InstanceExists and
// InstanceNumber are asked with them again. They just have to differ from each other and from -1.
constexpr int kRoadSummary = 901, kVignette = 902, kBlurMask = 903;
// Indexed by surface id, which is creation order: id 1 reads "ping", id 9 "rain_done", and "?"
// fills the unused 0. If the drawer's Create event makes its surfaces in another order, these
// names must move with it, or the dumps will name the wrong surfaces.
const char* const kSurfaceNames[] = {"?",         "ping", "pong", "master", "gui",
                                     "unblurred", "test", "mask", "rain",   "rain_done"};

// Whole numbers print without a decimal point and the rest with six significant digits, so 1.0 /
// 960 becomes "0.00104167". Expected lines must be written in that rounded form.
std::string Num(const RValue& v) {
  const double d = RValue_GetReal(&v) + 0.0;
  if (d == double(int64_t(d))) return std::to_string(int64_t(d));
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", d);
  return text;
}
// Without a running engine application_surface may read undefined.
bool IsApp(const RValue& v) { return RValue_Kind(&v) == VALUE_REF || RValue_Kind(&v) == VALUE_UNDEFINED; }
// The application surface is told apart by its value kind before the value is read as a number.
// Ids past the nine named ones print as "new10", "new11" and so on, which is how a replacement
// surface shows in a dump.
std::string Surface(const RValue& v) {
  if (IsApp(v)) return "app";
  const int id = int(RValue_GetReal(&v));
  return id >= 1 && id <= 9 ? kSurfaceNames[id] : "new" + std::to_string(id);
}
// Undoes the number ranges SurfaceTexture and SpriteTexture use: 99 is the application surface,
// 100 + id a surface, and 100000 + sprite * 10 + frame a sprite. For example 124613 reads
// "spr2461/3". One digit is kept for the frame, so frames must stay below 10; a fractional frame
// is cut by the int conversion.
std::string Texture(const RValue& v) {
  const int t = int(RValue_GetReal(&v));
  if (t >= 100000) return "spr" + std::to_string((t - 100000) / 10) + "/" + std::to_string(t % 10);
  if (t == 99) return "tex:app";
  return "tex:" + Surface(CValue(t - 100).v);
}
// Handles count from 1, so a field that was never filled from a lookup and holds 0 prints "none"
// instead of some other uniform's name.
std::string Handle(const RValue& v) {
  const int h = int(RValue_GetReal(&v));
  return h >= 1 && h <= int(g_handles.size()) ? g_handles[size_t(h - 1)] : "none";
}
void Log(const std::string& line) { g_calls.push_back(line); }

// Gives each fake the native signature that Swap takes. The bodies rely on the parameter names r
// (result), argc and a (arguments); the casts to void in them silence unused-parameter warnings.
#define FAKE(name) void name(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a)
// Leaves the result untouched and logs nothing, so a built-in mapped to it is invisible to the
// tests: its absence or a wrong argument would not fail them.
FAKE(Ignore) { (void)r, (void)argc, (void)a; }
// Logs from the tenth surface on. The first nine belong to the drawer's own set-up, so a "create"
// line in a dump means a surface was made again.
FAKE(Create) {
  (void)argc, (void)a;
  RValue_SetReal(r, ++g_surfaces);
  if (g_surfaces > 9) Log("create " + Surface(*r));
}
// A surface exists unless a test put its id in g_lost. A replacement gets a fresh id that is not
// in the set, so it counts as present from then on.
FAKE(Exists) {
  (void)argc;
  RValue_SetBool(r, IsApp(a[0]) || g_lost.count(int(RValue_GetReal(&a[0]))) == 0);
}
FAKE(Target) { (void)r, (void)argc, Log("target " + Surface(a[0])); }
FAKE(Reset) { (void)r, (void)argc, (void)a, Log("reset"); }
FAKE(ShaderSet) { (void)r, (void)argc, Log("shader " + Num(a[0])); }
FAKE(ShaderReset) { (void)r, (void)argc, (void)a, Log("shader off"); }
// Serves uniforms and samplers alike with one numbering. The list grows by one on every lookup,
// even for a repeated name, which is what lets a test notice lookups made while drawing.
FAKE(GetHandle) {
  (void)argc;
  g_handles.push_back(Num(a[0]) + ":" + RValue_StringText(&a[1]));
  RValue_SetReal(r, double(g_handles.size()));
}
// Takes as many values as the call passes, so a two-part uniform prints both: "uniform 35:texel
// 0.00104167 0.00185185".
FAKE(UniformF) {
  (void)r;
  std::string line = "uniform " + Handle(a[0]);
  for (int32_t i = 1; i < argc; ++i) line += " " + Num(a[i]);
  Log(line);
}
FAKE(Stage) { (void)r, (void)argc, Log("stage " + Handle(a[0]) + " " + Texture(a[1])); }
FAKE(SurfaceTexture) {
  (void)argc;
  RValue_SetReal(r, IsApp(a[0]) ? 99 : 100 + RValue_GetReal(&a[0]));
}
// The sprite's frame lands in the last digit; Texture takes it apart again.
FAKE(SpriteTexture) { (void)argc, RValue_SetReal(r, 100000 + RValue_GetReal(&a[0]) * 10 + RValue_GetReal(&a[1])); }
// The same texel size whatever the texture, that of a 960 by 540 one. A different size in a dump
// was therefore worked out by the drawer and not asked for here.
FAKE(TexelW) { (void)argc, (void)a, RValue_SetReal(r, 1.0 / 960); }
FAKE(TexelH) { (void)argc, (void)a, RValue_SetReal(r, 1.0 / 540); }
FAKE(Filter) { (void)r, (void)argc, Log(std::string("filter ") + (RValue_GetReal(&a[0]) > 0.5 ? "on" : "off")); }
FAKE(BlendExt) { (void)r, (void)argc, Log("blend " + Num(a[0]) + "/" + Num(a[1])); }
FAKE(Blend) { (void)r, (void)argc, Log("blend " + Num(a[0])); }
FAKE(Clear) { (void)r, (void)argc, Log("clear " + Num(a[0]) + " " + Num(a[1])); }
FAKE(DrawSurface) { (void)r, (void)argc, Log("draw " + Surface(a[0]) + " at " + Num(a[1]) + "," + Num(a[2])); }
// The colour, a[6], is left out of the line, so a changed tint does not show in these tests.
FAKE(DrawSurfaceExt) {
  (void)r, (void)argc;
  Log("draw " + Surface(a[0]) + " at " + Num(a[1]) + "," + Num(a[2]) + " scale " + Num(a[3]) + "x" + Num(a[4]) +
      " rot " + Num(a[5]) + " alpha " + Num(a[7]));
}
// Scale, rotation and colour (a[4] to a[7]) are not logged; position and alpha are what the shade
// tests compare.
FAKE(SpriteExt) {
  (void)r, (void)argc;
  Log("sprite " + Num(a[0]) + "/" + Num(a[1]) + " at " + Num(a[2]) + "," + Num(a[3]) + " alpha " + Num(a[8]));
}
FAKE(Colour) { (void)r, (void)argc, Log("colour " + Num(a[0])); }
FAKE(Alpha) { (void)r, (void)argc, Log("alpha " + Num(a[0])); }
FAKE(Rectangle) {
  (void)r, (void)argc;
  Log("rect " + Num(a[0]) + "," + Num(a[1]) + "," + Num(a[2]) + "," + Num(a[3]));
}
// Any other name gives -1, which InstanceExists then reports as absent as long as no test adds -1
// to g_exists.
FAKE(AssetIndex) {
  (void)argc;
  const std::string name = RValue_StringText(&a[0]);
  RValue_SetReal(r, name == "obj_road_summary" ? kRoadSummary
                    : name == "obj_vignette"   ? kVignette
                    : name == "obj_blur_mask"  ? kBlurMask
                                               : -1);
}
FAKE(InstanceExists) { (void)argc, RValue_SetBool(r, g_exists.count(int(RValue_GetReal(&a[0]))) > 0); }
// Blur masks are counted from g_masks, and any other object counts as having no instances.
FAKE(InstanceNumber) {
  (void)argc;
  RValue_SetReal(r, int(RValue_GetReal(&a[0])) == kBlurMask ? double(g_masks.size()) : 0);
}
// Ignores which object is asked for and indexes g_masks, so it agrees with InstanceNumber for blur
// masks alone. An index past the end throws from at() instead of reading stray memory.
FAKE(InstanceFind) { (void)argc, RValue_Assign(r, &g_masks.at(size_t(RValue_GetReal(&a[1]))).v); }
FAKE(DrawText) { (void)r, (void)argc, Log("text " + Num(a[0]) + "," + Num(a[1]) + " " + RValue_StringText(&a[2])); }
#undef FAKE

// Shared by drops and trails. It logs x1 of the struct it is bound to, so that number is what
// identifies the drawn item and shows the drawing order.
QXL_SCRIPT(composition_test_drop_draw) { Log("drop " + Num(f.Self(var_x1).Get().v)); }

class CompositionPass : public FrameScriptTest {
 protected:
  // The order matters: the records are emptied, the fakes swapped in, the globals set, and then
  // Create runs, so that its surfaces and handles are numbered from 1. The log is emptied once
  // more at the end, but g_handles and g_surfaces keep what Create left, since later dumps are
  // read through them.
  void SetUp() override {
    FrameScriptTest::SetUp();
    g_calls.clear();
    g_handles.clear();
    g_lost.clear();
    g_exists.clear();
    g_masks.clear();
    g_surfaces = 0;
    const std::pair<const char*, NativeFunction> fakes[] = {
        {"display_set_gui_size", &Ignore},
        {"application_surface_draw_enable", &Ignore},
        {"variable_instance_set", &Ignore},
        {"surface_create", &Create},
        {"surface_exists", &Exists},
        {"surface_set_target", &Target},
        {"surface_reset_target", &Reset},
        {"shader_set", &ShaderSet},
        {"shader_reset", &ShaderReset},
        {"shader_get_uniform", &GetHandle},
        {"shader_get_sampler_index", &GetHandle},
        {"shader_set_uniform_f", &UniformF},
        {"texture_set_stage", &Stage},
        {"surface_get_texture", &SurfaceTexture},
        {"sprite_get_texture", &SpriteTexture},
        {"texture_get_texel_width", &TexelW},
        {"texture_get_texel_height", &TexelH},
        {"gpu_set_texfilter", &Filter},
        {"gpu_set_blendmode_ext", &BlendExt},
        {"gpu_set_blendmode", &Blend},
        {"draw_clear_alpha", &Clear},
        {"draw_surface", &DrawSurface},
        {"draw_surface_ext", &DrawSurfaceExt},
        {"draw_sprite_ext", &SpriteExt},
        {"draw_set_colour", &Colour},
        {"draw_set_alpha", &Alpha},
        {"draw_rectangle", &Rectangle},
        {"asset_get_index", &AssetIndex},
        {"instance_exists", &InstanceExists},
        {"instance_number", &InstanceNumber},
        {"instance_find", &InstanceFind},
        {"draw_set_halign", &Ignore},
        {"draw_set_valign", &Ignore},
        {"draw_set_font", &Ignore},
        {"draw_text", &DrawText},
    };
    for (const auto& [name, fake] : fakes) Swap(name, fake);
    drawer_ = RootedStruct("drawer");
    // Set before Create runs, so neither it nor the drawing events depend on what the globals held
    // before.
    InFrame([&](CScriptFrame&) {
      Global(var_STREAMER_MODE) = CValue(false);
      Global(var_DEBUG_COMMANDS) = CValue(false);
    });
    qxl_Object_obj_world_drawer_Create_0(Script_Instance(drawer_), nullptr);
    g_calls.clear();
  }

  CVarRef Drawer(const CVariableBinding& v) const { return Var(drawer_, v); }

  // Runs one Draw GUI event and returns a copy of its calls alone. The drawer itself is not reset,
  // so clocks and replaced surfaces carry over from one call to the next within a test.
  Calls DrawGui() {
    g_calls.clear();
    qxl_Object_obj_world_drawer_Draw_64(Script_Instance(drawer_), nullptr);
    return g_calls;
  }
  // The calls from the first that starts with `from` up to the end.
  static Calls From(const Calls& calls, const std::string& from) {
    // rfind from position 0 can match only at the start of the line, so this is a prefix test.
    // With no match the result is an empty list, so a caller that indexes it relies on the call
    // being there.
    auto at = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(from, 0) == 0; });
    return Calls(at, calls.end());
  }
  static int Count(const Calls& calls, const std::string& prefix) {
    return int(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
  // x1 is the drop's index, so the dump reads "drop 0", "drop 1" in array order. The draw method
  // is bound to the drop itself, which makes it self when the drawer calls it.
  void AddDrops(int n) {
    for (int i = 0; i < n; ++i) {
      CValue drop = CValue::NewStruct();
      Var(drop, var_x1) = CValue(i);
      Var(drop, var_draw) = CValue::Method(&qxl_Script_composition_test_drop_draw, drop.Obj());
      Drawer(var_rain_drop)[i] = drop;
    }
  }
  // A plain struct stands in for a mask instance. Masks are found in the order they were added,
  // which fixes the order of their rectangles in the dump.
  void AddMask(double x1, double y1, double x2, double y2, double alpha) {
    CValue mask = CValue::NewStruct();
    Var(mask, var_x1) = CValue(x1);
    Var(mask, var_y1) = CValue(y1);
    Var(mask, var_x2) = CValue(x2);
    Var(mask, var_y2) = CValue(y2);
    Var(mask, var_alpha) = CValue(alpha);
    g_masks.push_back(mask);
  }

  ZqrObjectBase* drawer_ = nullptr;
};

// The list is compared in lookup order because a handle is a position in it: lut_tex is the 17th
// lookup, so the drawer's field must hold 17 to read back as "31:lut_tex".
TEST_F(CompositionPass, LooksUpEveryHandleOnceAtCreate) {
  const std::vector<std::string> expected = {
      "35:time",          "35:texel",       "35:high",         "35:high_intensity", "35:heat_intensity",
      "35:distort_tex",   "23:texel_size",  "23:blur_vector",  "17:blur_tex",       "21:texel_size",
      "21:blur_vector",   "21:blur_amount", "21:left",         "21:right",          "21:darken",
      "21:highlight_tex", "31:lut_tex",     "31:noise_tex",    "31:pure_noise_tex", "31:streamer_lut_tex",
      "31:noise_pos1",    "31:noise_pos2",  "31:lut_strength", "31:streamer_mode",  "31:uYrot",
      "31:uScale",        "31:uFreq",       "54:tex"};
  EXPECT_EQ(g_handles, expected);
  EXPECT_EQ(Handle(Drawer(var_u_lut_tex).Get().v), "31:lut_tex");
  DrawGui();
  DrawGui();
  EXPECT_EQ(g_handles.size(), expected.size());  // never per frame
}

// One ordinary frame: blur, rain and overlay off, film and bloom on.
TEST_F(CompositionPass, OneFrameInPassOrder) {
  // Values chosen to be recognisable in the dump: the left shade draws at alpha 1 while the right
  // stays at 0, the heat uniform reads 0.25, and noise frame 3.45 shows as "spr2461/3".
  Drawer(var_left_screen_alpha) = CValue(1);
  Drawer(var_hw_intensity) = CValue(0.25);
  Drawer(var_current_lut_map) = CValue(2);
  Drawer(var_noise_ii) = CValue(3.45);
  // The composite pass uses texels of 1/960 and 1/540, while the blur passes use 1/480 and 1/270.
  // That fits the scales: the application surface is drawn in at 0.5 and the finished master drawn
  // out at 2.
  const Calls expected = {
      // the composite
      "target test", "clear 0 1", "shader 35", "stage 35:distort_tex spr3825/0", "uniform 35:time 0.001",
      "uniform 35:heat_intensity 0.25", "uniform 35:high 0", "uniform 35:high_intensity 0",
      "uniform 35:texel 0.00104167 0.00185185", "draw app at 0,0 scale 0.5x0.5 rot 0 alpha 1", "shader off",
      "sprite 4234/0 at 0,0 alpha 1", "sprite 4234/0 at 240,0 alpha 0", "shader 53", "blend 2/6",
      "draw gui at 0,0 scale 1x1 rot 0 alpha 1", "blend 0", "shader off", "reset",
      // bloom: linear filtering only here
      "filter on", "target ping", "shader 18", "draw test at 0,0", "shader off", "reset", "shader 23",
      "uniform 23:blur_vector 1 0", "uniform 23:texel_size 0.00208333 0.0037037", "target pong", "draw ping at 0,0",
      "reset", "shader off", "shader 23", "uniform 23:blur_vector 0 1", "uniform 23:texel_size 0.00208333 0.0037037",
      "target ping", "draw pong at 0,0", "reset", "filter off", "shader 17", "stage 17:blur_tex tex:ping",
      "target master", "draw app at 0,0 scale 0.5x0.5 rot 0 alpha 1", "draw test at 0,0", "shader off", "reset",
      // the film pass into the GUI layer, at scale 2
      "shader 31", "stage 31:noise_tex spr2461/0", "stage 31:pure_noise_tex spr2461/3", "stage 31:lut_tex spr3268/0",
      "stage 31:streamer_lut_tex spr3261/0", "uniform 31:streamer_mode 0", "uniform 31:noise_pos1 5.00152",
      "uniform 31:noise_pos2 5.00253", "uniform 31:lut_strength 0.5", "uniform 31:uYrot 0", "uniform 31:uScale 2",
      "uniform 31:uFreq -360", "draw master at 0,0 scale 2x2 rot 0 alpha 1", "shader off"};
  EXPECT_EQ(DrawGui(), expected);
  // The shimmer and noise clocks advance once per composed frame.
  EXPECT_EQ(From(DrawGui(), "uniform 35:time")[0], "uniform 35:time 0.002");
}

// Surface 5 is "unblurred". It has to be made again before it becomes the target, and its
// replacement is new10 because Create used up ids 1 to 9; the GUI surface still exists and is just
// cleared.
TEST_F(CompositionPass, DrawBeginEmptiesBothGuiSurfaces) {
  g_lost.insert(5);
  qxl_Object_obj_world_drawer_Draw_72(Script_Instance(drawer_), nullptr);
  EXPECT_EQ(g_calls, (Calls{"target gui", "clear 16777215 0", "reset", "create new10", "target new10",
                            "clear 16777215 0", "reset"}));
}

// Switches: which final draws each combination leaves, and the interface.
TEST_F(CompositionPass, SwitchesDecideTheFinalDraws) {
  struct Case {
    bool shader, bloom, drawGui, effects;
    Calls finals;  // the draws after the bloom blend (from the film shader on)
    bool interfaceComposed;
  };
  // The offsets come from the values set in the loop: the first draw's 5.5,2.5 is rot_surf 4.5,1.5
  // plus a shake of 1,1, at the negated screen_rot. The second draw uses drunk_alpha 0.4 and the
  // third half of it. The rain layer moves with the shake alone.
  const Calls swaying = {"draw master at 5.5,2.5 scale 2x2 rot -3 alpha 1",
                         "draw master at -1.5,0.5 scale 2x2 rot 3 alpha 0.4",
                         "draw master at 0.2,-0.8 scale 2x2 rot 0 alpha 0.2",
                         "blend 2/6",
                         "shader 53",
                         "draw rain_done at 1,1 scale 2x2 rot 0 alpha 0.5",
                         "shader off",
                         "blend 0"};
  const Case cases[] = {
      {true, true, true, false, {"draw master at 0,0 scale 2x2 rot 0 alpha 1"}, true},
      // no interface at all with bloom on and draw_gui off
      {true, true, false, false, {"draw master at 0,0 scale 2x2 rot 0 alpha 1"}, false},
      // without bloom the GUI surface is drawn whatever draw_gui says
      {true,
       false,
       false,
       false,
       {"draw app at 0,0 scale 1x1 rot 0 alpha 1", "draw gui at 0,0 scale 2x2 rot 0 alpha 1"},
       false},
      {true, true, true, true, swaying, true},
      // shader off: no rotation, double vision or rain, even while asked for
      {false, true, true, true, {"draw master at 1,1 scale 2x2 rot 0 alpha 1"}, true},
      {false,
       false,
       true,
       true,
       {"draw app at 0,0 scale 1x1 rot 0 alpha 1", "draw gui at 1,1 scale 2x2 rot 0 alpha 1"},
       true},
  };
  // One drawer serves all the cases, so every field is written for both states of effects; a field
  // set just when effects is on would leak into the next case.
  for (const Case& c : cases) {
    Drawer(var_shader_enabled) = CValue(c.shader);
    Drawer(var_bloom_enabled) = CValue(c.bloom);
    Drawer(var_draw_gui) = CValue(c.drawGui);
    Drawer(var_rotate_screen) = CValue(c.effects);
    Drawer(var_wasted) = CValue(c.effects);
    Drawer(var_rain_active) = CValue(c.effects);
    Drawer(var_screen_rot) = CValue(c.effects ? 3 : 0);
    Drawer(var_rot_surf_x) = CValue(c.effects ? 4.5 : 0);
    Drawer(var_rot_surf_y) = CValue(c.effects ? 1.5 : 0);
    Drawer(var_shake_x) = CValue(c.effects ? 1 : 0);
    Drawer(var_shake_y) = CValue(c.effects ? 1 : 0);
    Drawer(var_drunk_x) = CValue(c.effects ? 2 : 0);
    Drawer(var_drunk_y) = CValue(c.effects ? 1 : 0);
    Drawer(var_drunk_scale) = CValue(2);
    Drawer(var_drunk_alpha) = CValue(0.4);
    const Calls calls = DrawGui();
    const std::string label = std::string(c.shader ? "shader" : "no shader") + (c.bloom ? ", bloom" : "") +
                              (c.drawGui ? ", draw_gui" : "") + (c.effects ? ", effects" : "");
    // With the film pass: after its last uniform, less its shader reset;
    // without: after the last target reset.
    Calls finals(std::find(calls.rbegin(), calls.rend(), c.shader ? "uniform 31:uFreq -360" : "reset").base(),
                 calls.end());
    // The reverse search's base() points just past the last marker, so finals starts right after
    // it. Erasing the first "shader off" removes the one that ends the film pass; the later one,
    // after the rain layer, stays and is part of swaying.
    if (c.shader) finals.erase(std::find(finals.begin(), finals.end(), "shader off"));
    EXPECT_EQ(finals, c.finals) << label;
    // Cut at the first "filter on" so that the GUI surface's own final draw, which has the same
    // prefix, is not counted as composing the interface. Were that call absent, the slice would
    // run to the end of the frame and count both.
    const Calls composite(calls.begin(), std::find(calls.begin(), calls.end(), "filter on"));
    EXPECT_EQ(Count(composite, "draw gui"), c.interfaceComposed ? 1 : 0) << label;
  }
}

TEST_F(CompositionPass, ShadesAtThreeQuartersUnderTheRoadSummary) {
  Drawer(var_left_screen_alpha) = CValue(1);
  // Each call draws a new frame, so the same lambda shows the shades before and after the road
  // summary appears.
  auto shades = [&] {
    Calls s;
    for (const std::string& c : DrawGui())
      if (c.rfind("sprite 4234", 0) == 0) s.push_back(c);
    return s;
  };
  EXPECT_EQ(shades(), (Calls{"sprite 4234/0 at 0,0 alpha 1", "sprite 4234/0 at 240,0 alpha 0"}));
  // From here the two halves must both read 0.75: the left comes down from 1 and the right up from
  // 0, so the summary's value replaces the drawer's own alphas and is not a cap or a minimum.
  g_exists.insert(kRoadSummary);
  EXPECT_EQ(shades(), (Calls{"sprite 4234/0 at 0,0 alpha 0.75", "sprite 4234/0 at 240,0 alpha 0.75"}));
}

// The full-screen blur: a mask adds its rectangle at its alpha and a rim of
// six at half of it; a mask still at alpha 0 adds nothing; the sharp
// interface goes on top with the normal blend.
TEST_F(CompositionPass, BlurMasksAndTheTwoBlurPasses) {
  Drawer(var_full_screen_blur) = CValue(true);
  Drawer(var_full_screen_blur_amount) = CValue(0.5);
  // Just the right side is switched off, so "left 1" next to "right 0" in both passes shows that
  // the two uniforms are not mixed up.
  Drawer(var_full_screen_blur_right) = CValue(false);
  AddMask(10, 20, 30, 40, 0.8);
  // At alpha 0 the mask still issues its seven rectangles; they are in the expected list with
  // "alpha 0" before them.
  AddMask(50, 60, 70, 80, 0);
  const Calls calls = From(DrawGui(), "target mask");
  const Calls expected = {
      "target mask", "clear 0 0", "colour 16777215", "alpha 0.8", "rect 10,20,30,40", "alpha 0.4", "rect 9,19,31,41",
      "rect 11,18,29,42", "rect 8,21,32,39", "rect 8,18,32,42", "rect 12,16,28,44", "rect 6,22,34,38", "alpha 1",
      "alpha 0", "rect 50,60,70,80", "alpha 0", "rect 49,59,71,81", "rect 51,58,69,82", "rect 48,61,72,79",
      "rect 48,58,72,82", "rect 52,56,68,84", "rect 46,62,74,78", "alpha 1", "reset",
      // first pass, along x, with the mask bound
      "target ping", "shader 21", "stage 21:highlight_tex tex:mask", "uniform 21:blur_vector 1 0",
      "uniform 21:texel_size 0.00208333 0.0037037", "uniform 21:blur_amount 0.5", "uniform 21:left 1",
      "uniform 21:right 0", "uniform 21:darken 1", "draw master at 0,0", "shader off", "reset",
      // second pass, along y, the mask not bound again; the sharp interface above
      "target master", "shader 21", "uniform 21:blur_vector 0 1", "uniform 21:texel_size 0.00208333 0.0037037",
      "uniform 21:blur_amount 0.5", "uniform 21:left 1", "uniform 21:right 0", "uniform 21:darken 1",
      "draw ping at 0,0", "shader off", "blend 0", "draw unblurred at 0,0", "reset"};
  // Has to be an ASSERT: with a shorter dump the next line would step past the end of calls. What
  // follows the second blur pass is not compared here.
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + std::ptrdiff_t(expected.size())), expected);
  // With no masks the surface is still cleared, so rectangles from the frame before cannot linger
  // in it.
  g_masks.clear();
  const Calls none = From(DrawGui(), "target mask");
  EXPECT_EQ(Calls(none.begin(), none.begin() + 4), (Calls{"target mask", "clear 0 0", "colour 16777215", "reset"}));
}

// The rain layer: drops then trails draw into rain_surf through the GUI
// shader; the rain shader bends the frame after blur into rain_surf_done;
// a vignette hides the layer but not its building.
TEST_F(CompositionPass, RainLayerBuiltAndLaidOver) {
  Drawer(var_rain_active) = CValue(true);
  Drawer(var_rain_bg_col) = CValue(255);
  AddDrops(2);
  // The trail uses the same draw script as the drops, and its x1 of 7 cannot be confused with
  // their 0 and 1.
  CValue trail = CValue::NewStruct();
  Var(trail, var_x1) = CValue(7);
  Var(trail, var_draw) = CValue::Method(&qxl_Script_composition_test_drop_draw, trail.Obj());
  Drawer(var_rain_drop_trail)[0] = trail;
  const Calls calls = DrawGui();
  // Ends with "shader 31" to pin down that the film pass follows at once, with no target left set.
  const Calls built = {"target rain",
                       "blend 2/6",
                       "shader 53",
                       "clear 16777215 0",
                       "drop 0",
                       "drop 1",
                       "drop 7",
                       "shader off",
                       "blend 0",
                       "reset",
                       "target rain_done",
                       "shader 54",
                       "stage 54:tex tex:master",
                       "clear 255 0",
                       "draw rain at 0,0",
                       "shader off",
                       "reset",
                       "shader 31"};
  const Calls rain = From(calls, "target rain");
  EXPECT_EQ(Calls(rain.begin(), rain.begin() + std::ptrdiff_t(built.size())), built);
  EXPECT_EQ(Count(calls, "draw rain_done at 0,0 scale 2x2 rot 0 alpha 0.5"), 1);
  g_exists.insert(kVignette);
  const Calls hidden = DrawGui();
  EXPECT_EQ(Count(hidden, "drop 0"), 1);
  EXPECT_EQ(Count(hidden, "draw rain_done"), 0);
}

TEST_F(CompositionPass, DeveloperOverlayAtHalfAlpha) {
  Drawer(var_debug_on) = CValue(true);
  Drawer(var_current_lut_map) = CValue(3);
  const Calls calls = DrawGui();
  // The bloom blur also targets pong, so the search runs from the back to find the overlay's use
  // of it. base() is one past the match, and the -1 steps back so that overlay[0] is the "target
  // pong" line itself.
  const Calls overlay(std::find(calls.rbegin(), calls.rend(), "target pong").base() - 1, calls.end());
  ASSERT_EQ(overlay.size(), 10u) << ::testing::PrintToString(overlay);
  EXPECT_EQ(overlay[1], "clear 16777215 0");
  EXPECT_EQ(overlay[2], "colour 0");
  // The frame rates differ from run to run, so these two lines are checked up to the number.
  EXPECT_EQ(overlay[3].rfind("text 480,2 FPS: ", 0), 0u) << overlay[3];
  EXPECT_EQ(overlay[4].rfind("text 480,20 FPS_real: ", 0), 0u) << overlay[4];
  EXPECT_EQ(overlay[5], "text 480,48 LUT: look_3");
  EXPECT_EQ(overlay[6], "text 480,64 LUT_strength: 0.50");
  EXPECT_EQ(overlay[7], "text 480,80 vsync: 0");
  EXPECT_EQ(overlay[8], "reset");
  EXPECT_EQ(overlay[9], "draw pong at 0,0 scale 2x2 rot 0 alpha 0.5");
}

// Lost surfaces come back empty before their first use; sets and resets of
// the target pair up, never nested, in every configuration.
TEST_F(CompositionPass, LostSurfacesAndABalancedTargetStack) {
  // Ids 1, 7 and 9 are ping, mask and rain_done; blur and rain are switched on so that the last
  // two are needed as well.
  g_lost = {1, 7, 9};
  Drawer(var_full_screen_blur) = CValue(true);
  Drawer(var_rain_active) = CValue(true);
  const Calls lost = DrawGui();
  EXPECT_EQ(Count(lost, "create"), 3);
  EXPECT_EQ(lost[0], "create new10");  // ping, at the start
  // The drawer must have stored the new id: drawing into the old one would still read "target
  // ping".
  EXPECT_EQ(Count(lost, "target ping"), 0);
  g_lost.clear();
  // Six switches give 64 combinations, one bit each; 5, for example, is blur and the overlay with
  // the rest off. All six are written every time because the drawer is kept between rounds.
  for (int bits = 0; bits < 64; ++bits) {
    Drawer(var_full_screen_blur) = CValue((bits & 1) != 0);
    Drawer(var_rain_active) = CValue((bits & 2) != 0);
    Drawer(var_debug_on) = CValue((bits & 4) != 0);
    Drawer(var_shader_enabled) = CValue((bits & 8) != 0);
    Drawer(var_bloom_enabled) = CValue((bits & 16) != 0);
    Drawer(var_draw_gui) = CValue((bits & 32) != 0);
    int depth = 0;
    for (const std::string& c : DrawGui()) {
      if (c.rfind("target ", 0) == 0) ++depth;
      if (c == "reset") --depth;
      // A depth of 2 means a target set inside another and -1 a reset with nothing set. Checking
      // after each call names the exact call, where a check at the end could miss two errors that
      // cancel out.
      ASSERT_TRUE(depth == 0 || depth == 1) << "configuration " << bits << " at " << c;
    }
    EXPECT_EQ(depth, 0) << "configuration " << bits;
  }
}

}  // namespace composition_pass_test
