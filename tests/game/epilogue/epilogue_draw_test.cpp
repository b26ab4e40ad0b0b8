// The epilogue's two drawing events, read from the drawing and render-state
// calls of whole frames of room 9.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/epilogue/epilogue_world.h"

namespace epilogue_draw_test {

using namespace epilogue_world;

// Checks the order and the arguments of the drawing calls that the epilogue makes in single
// frames. The before hook files the lines logged since the last step under the previous frame, and
// the after hook notes the ending's fields and then changes its state, so each change shows in the
// drawing of that same frame. After the run the frames are compared line by line. Find returns the
// index of the first line at or after from that starts with the prefix, or -1; a negative from
// counts as 0.
int Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (int i = std::max(from, 0); i < int(lines.size()); ++i) {
    if (lines[size_t(i)].rfind(prefix, 0) == 0) return i;
  }
  return -1;
}

// Gives a variable of the ending as text, so that it can be pasted into an expected log line.
std::string Field(const CScriptFrame& f, const char* var) { return Text(Get(f, "obj_3d_ending", var)); }

TEST(EpilogueDraw, ThePassAndTheOverlaysInTheirOrder) {
  EpilogueWorld w;
  w.epilogue = true;
  w.record = true;
  // Frame n is stored when step n + 1 begins. The last frame examined is 7, so the run has to
  // reach step 8 at least.
  w.frames = 9;
  std::map<int, std::vector<std::string>> frames;  // draws of frame n (its Draw follows its End Step)
  std::map<std::string, std::string> fields;
  std::vector<std::string> propBuffers;
  std::string skySurface, identity;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n > 1) frames[n - 1] = w.draws;
    w.draws.clear();
    if (n != 1) return;
    const CValue sky = Builtin(f, "instance_find", {Object(f, "obj_eg_sky"), 0});
    // The sky gets a small surface of its own, whose id can then be looked for in the texture
    // calls of the window props.
    SetOf(f, sky, "surf", Builtin(f, "surface_create", {16, 16}));
    skySurface = Text(GetOf(f, sky, "surf"));
    identity = Text(Builtin(f, "matrix_build_identity"));
    // The calls just made for the setup are logged too, surface_create among them, and must not
    // count as part of frame 1.
    w.draws.clear();
  };
  w.after = [&](const CScriptFrame& f, int n) {
    for (const char* v : {"surf", "u_px", "u_py", "u_pz", "u_fog_col", "fog_col", "mLookat", "mat_proj", "v_buff_floor",
                          "v_buff_ceiling", "v_buff_wall", "v_buff_table", "v_buff_table_things", "things_alpha"}) {
      // The key is the step followed by the variable, such as "1surf". The values are read before
      // the changes below, so they show the state the step itself left.
      fields[std::to_string(n) + v] = Field(f, v);
    }
    const CValue ending = Builtin(f, "instance_find", {Object(f, "obj_3d_ending"), 0});
    if (n == 1) {
      const CValue props = Object(f, "obj_ending_room_prop");
      for (int i = 0; i < 17; ++i) {
        // Collected in the order instance_find counts the props, which is the order the pass is
        // expected to draw them in.
        propBuffers.push_back(Text(GetOf(f, Builtin(f, "instance_find", {props, i}), "v_buff")));
      }
    }
    // This stays on for the later frames, so the missing arrows in frame 3 are due to the move
    // alone.
    if (n == 2) SetOf(f, ending, "draw_arrows", CValue(true));
    if (n == 3) SetOf(f, ending, "moving", CValue(true));
    if (n == 4) {
      SetOf(f, ending, "moving", CValue(false));
      SetOf(f, ending, "investigate_active", CValue(true));
    }
    if (n == 5) {
      SetOf(f, ending, "dialogue", CValue(true));
      SetOf(f, ending, "current_dialogue", CValue(3));
      SetOf(f, ending, "dialogue_alpha", CValue(0.5));
    }
    if (n == 6) w.lost[GetOf(f, ending, "surf").Real()] = 0;  // lost before Draw Begin
    if (n == 7) {
      // The surface is read anew, because the drawing of frame 6 has replaced the one from before.
      w.lost[GetOf(f, ending, "surf").Real()] = 1;  // lost between Draw Begin and Draw End
      SetOf(f, ending, "black_screen_alpha", CValue(0.25));
    }
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
  const std::vector<std::string>& d = frames[1];
  ASSERT_FALSE(d.empty());
  // The log writes colours in decimal, so 0x161B14 is looked for as 1448724.
  const std::string fog = fields["1fog_col"], menu = std::to_string(0x161B14);
  // The 3D pass: fog, shader 28 and its uniforms, depth and alpha tests, the target, the clear.
  int at = Find(d, "gpu_set_fog 1 " + fog + " 2 64");
  ASSERT_GE(at, 0);
  // The search goes on from the fog line, so a shader set before the fog would not be found.
  at = Find(d, "shader_set 28", at);
  ASSERT_GE(at, 0);
  EXPECT_EQ(d[size_t(at + 1)], "shader_set_uniform_f " + fields["1u_px"] + " 72");
  EXPECT_EQ(d[size_t(at + 2)], "shader_set_uniform_f " + fields["1u_py"] + " 20");
  EXPECT_EQ(d[size_t(at + 3)], "shader_set_uniform_f " + fields["1u_pz"] + " 13.5");
  // Only the beginning of the first colour component is compared; the rest of the line is left
  // open.
  EXPECT_EQ(d[size_t(at + 4)].rfind("shader_set_uniform_f " + fields["1u_fog_col"] + " 0.07", 0), 0u);
  EXPECT_EQ(d[size_t(at + 5)].rfind("texture_set_stage ", 0), 0u);
  EXPECT_EQ(d[size_t(at + 6)], "gpu_set_zwriteenable 1");
  EXPECT_EQ(d[size_t(at + 7)], "gpu_set_ztestenable 1");
  EXPECT_EQ(d[size_t(at + 8)], "gpu_set_alphatestenable 1");
  EXPECT_EQ(d[size_t(at + 9)], "surface_set_target " + fields["1surf"]);
  // Slot 2 of matrix_set is the world matrix and slot 1 the projection.
  EXPECT_EQ(d[size_t(at + 10)], "matrix_set 2 " + identity);
  EXPECT_EQ(d[size_t(at + 11)], "draw_clear_alpha " + fog + " 1");
  EXPECT_EQ(d[size_t(at + 12)].rfind("matrix_set 0 [", 0), 0u);
  EXPECT_EQ(d[size_t(at + 13)], "matrix_set 1 " + fields["1mat_proj"]);
  // The five room buffers, whole, with the world at the identity; then each prop placed in instance order.
  const std::vector<std::string> submits = Only(d, "vertex_submit");
  // 5 room buffers and 17 props make 22. The loops below index up to entry 21, so a different
  // count has to stop the test here.
  ASSERT_EQ(submits.size(), 22u);
  const char* room[] = {"v_buff_floor", "v_buff_ceiling", "v_buff_wall", "v_buff_table", "v_buff_table_things"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(submits[size_t(i)].rfind("vertex_submit " + fields[std::string("1") + room[i]] + " 4 ", 0), 0u);
  for (int i = 0; i < 17; ++i)
    EXPECT_EQ(submits[size_t(5 + i)].rfind("vertex_submit " + propBuffers[size_t(i)] + " 4 ", 0), 0u) << i;
  const int firstProp = Find(d, "vertex_submit " + propBuffers[0]);
  // The line right before a prop's submit sets its world matrix. It must differ from the identity,
  // or the prop would not have been placed.
  EXPECT_EQ(d[size_t(firstProp - 1)].rfind("matrix_set 2 [", 0), 0u);
  EXPECT_NE(d[size_t(firstProp - 1)], "matrix_set 2 " + identity);
  // The two window props show the sky's surface.
  EXPECT_EQ(Only(d, "surface_get_texture " + skySurface).size(), 2u);
  // Everything back after the pass, then the GUI clear at the closing fade's alpha.
  at = Find(d, "vertex_submit " + propBuffers[16]);
  // Takes exactly the ten lines after the last prop, so an extra call between them fails the
  // comparison as well as a missing one.
  const std::vector<std::string> after(d.begin() + at + 1, d.begin() + at + 11);
  const std::vector<std::string> want = {"matrix_set 2 " + identity,
                                         "shader_reset",
                                         "surface_reset_target",
                                         "gpu_set_alphatestenable 0",
                                         "gpu_set_zwriteenable 0",
                                         "gpu_set_ztestenable 0",
                                         "gpu_set_fog 0 " + menu + " 32 64",
                                         "draw_clear_alpha " + menu + " 0",
                                         "surface_exists " + fields["1surf"] + " -> 1",
                                         "draw_surface " + fields["1surf"] + " 0 0"};
  EXPECT_EQ(after, want);
  // Draw End: the overlay through the GUI shader at things_alpha, then the book; no arrows yet.
  at = Find(d, "gpu_set_blendmode_ext 2 6");
  ASSERT_GE(at, 0);
  EXPECT_EQ(d[size_t(at + 1)], "shader_set 53");
  EXPECT_EQ(d[size_t(at + 2)], "draw_sprite_ext 3279 0 0 0 1 1 0 16777215 " + fields["1things_alpha"]);
  EXPECT_EQ(d[size_t(at + 3)], "draw_sprite_ext 3278 0 0 0 1 1 0 16777215 " + fields["1things_alpha"]);
  EXPECT_EQ(d[size_t(at + 4)], "shader_reset");
  EXPECT_EQ(d[size_t(at + 5)], "gpu_set_blendmode 0");
  EXPECT_EQ(d[size_t(at + 6)], "draw_sprite_ext 3297 0 240 138 1 1 0 16777215 1");
  // The book is the last line of the frame: nothing may follow it while draw_arrows is still off.
  EXPECT_EQ(int(d.size()), at + 7);
  // With an alpha of 1 the two overlay checks above could not tell things_alpha from a fixed full
  // opacity.
  EXPECT_LT(std::stod(fields["1things_alpha"]), 1);

  // Arrows: shadows at full opacity, the side ones mirrored on the left.
  const std::vector<std::string> arrows = {"draw_sprite 2553 0 228 229",
                                           "draw_sprite_ext 2552 0 228 229 1 1 0 16777215 1",
                                           "draw_sprite_ext 2559 0 180 241 -1 1 0 16777215 1",
                                           "draw_sprite_ext 2558 0 180 241 -1 1 0 16777215 1",
                                           "draw_sprite 2559 0 300 241",
                                           "draw_sprite_ext 2558 0 300 241 1 1 0 16777215 1"};
  const std::vector<std::string>& two = frames[2];
  at = Find(two, "draw_sprite_ext 3297");
  ASSERT_GE(at, 0);
  // Compares everything after the book up to the end of the frame, so order, count and arguments
  // are all checked.
  EXPECT_EQ(std::vector<std::string>(two.begin() + at + 1, two.end()), arrows);
  // None while a move runs.
  EXPECT_TRUE(Only(frames[3], "draw_sprite ").empty());
  // The three are the two overlays and the book; with the arrows there would be seven.
  EXPECT_EQ(Only(frames[3], "draw_sprite_ext").size(), 3u);
  // The investigate button replaces the forward arrow.
  EXPECT_EQ(Find(frames[4], "draw_sprite 2556 0 220 222") >= 0, true);
  EXPECT_GE(Find(frames[4], "draw_sprite_ext 2555 0 220 222 1 1 0 16777215 1"), 0);
  EXPECT_EQ(Find(frames[4], "draw_sprite 2553"), -1);
  // The visitor's line.
  const std::vector<std::string>& five = frames[5];
  at = Find(five, "draw_set_font 23");
  ASSERT_GE(at, 0);
  // The text itself goes through a script, which is logged in w.calls and not among the draws.
  // That is why the two alpha lines stand next to each other here.
  EXPECT_EQ(std::vector<std::string>(five.begin() + at, five.end()),
            (std::vector<std::string>{"draw_set_font 23", "draw_set_halign 1", "draw_set_valign 1",
                                      "draw_set_alpha 0.5", "draw_set_alpha 1"}));
  // Frame 5 draws after its End Step, before step 6 begins.
  const auto from = std::find(w.calls.begin(), w.calls.end(), "@5"),
             to = std::find(w.calls.begin(), w.calls.end(), "@6");
  const std::vector<std::string> lines = Only(std::vector<std::string>(from, to), "scr_draw_text_outline(");
  ASSERT_EQ(lines.size(), 1u);
  // 0xDCFDFD appears in the log as 14482941.
  EXPECT_EQ(lines[0],
            "scr_draw_text_outline(240, 135, Do you remember me?, " + std::to_string(0xDCFDFD) + ", " + fog + ")");
  // A lost surface is made again in either event before it is used.
  const std::vector<std::string>& six = frames[6];
  at = Find(six, "surface_create 480 270 -> ");
  ASSERT_GE(at, 0);
  // The new surface has to exist before the 3D pass begins, which the fog call opens.
  EXPECT_LT(at, Find(six, "gpu_set_fog 1"));
  // The log line ends in the new id, so the text after the last space is taken: "surface_create
  // 480 270 -> 7" gives "7".
  const std::string remade = six[size_t(at)].substr(six[size_t(at)].rfind(' ') + 1);
  EXPECT_NE(remade, fields["5surf"]);
  EXPECT_GE(Find(six, "surface_set_target " + remade), 0);
  const std::vector<std::string>& seven = frames[7];
  at = Find(seven, "surface_create 480 270 -> ");
  ASSERT_GE(at, 0);
  // Here the surface is lost after the pass, so it is made again only once the fog has been
  // switched off.
  EXPECT_GT(at, Find(seven, "gpu_set_fog 0"));
  EXPECT_GE(Find(seven, "draw_surface " + seven[size_t(at)].substr(seven[size_t(at)].rfind(' ') + 1) + " 0 0"), 0);
  // The 0.25 put into black_screen_alpha at step 7 arrives as the alpha of the clear, which was 0
  // in frame 1.
  EXPECT_GE(Find(seven, "draw_clear_alpha " + menu + " 0.25"), 0);
}

}  // namespace epilogue_draw_test
