// The mesh scripts, the plane builder, the placed drawing and the tree bench,
// read back from the vertex bytes they wrote and the calls they made.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "tests/game/epilogue/epilogue_world.h"

namespace mesh_test {

using namespace epilogue_world;

// Runs the mesh scripts inside a headless scripted world and checks the vertices they append or
// the calls they log. Every test fills an EpilogueWorld with hooks, runs it and expects an empty
// error text; most assertions sit inside the hooks, because buffers, instances and script calls
// need the frame a hook is given. Build begins a buffer, calls a script with a caller instance as
// self, ends the buffer and reads it back. Span then reduces the vertices to their extents, and
// DrawsOf tells how many random numbers a build used. The last two tests read logged drawing calls
// instead, so they set record.
struct Box {
  // The extents start inside out, so the first vertex sets both ends of each axis. With no
  // vertices the box stays inverted (a width of -2e9) and cannot pass for a real size.
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9, z0 = 1e9, z1 = -1e9;
};
// Floats widen to double without loss, so whole-number corners can be compared exactly, while
// fractional ones need a float comparison.
Box Span(const std::vector<Vertex>& vs) {
  Box b;
  for (const Vertex& v : vs) {
    b.x0 = std::min(b.x0, double(v.x)), b.x1 = std::max(b.x1, double(v.x));
    b.y0 = std::min(b.y0, double(v.y)), b.y1 = std::max(b.y1, double(v.y));
    b.z0 = std::min(b.z0, double(v.z)), b.z1 = std::max(b.z1, double(v.z));
  }
  return b;
}

// Calls `script` with self = `self` on a fresh buffer (appended as its last
// argument unless `vbPlane`, which puts it in self's vb_plane) and reads back what it wrote.
std::vector<Vertex> Build(const CScriptFrame& f, const CValue& self, ScriptFunction script,
                          std::initializer_list<double> args, bool vbPlane = false, int calls = 1) {
  // A fresh buffer for each Build keeps vertices of an earlier case out of the count.
  const CValue buffer = BeginBuffer(f);
  if (vbPlane) SetOf(f, self, "vb_plane", buffer);
  std::vector<CValue> a;
  for (double d : args) a.emplace_back(d);
  if (!vbPlane) a.push_back(buffer);
  // Repeating the call on the same open buffer shows whether a script appends: two calls of a
  // six-vertex script must leave 12 vertices.
  for (int i = 0; i < calls; ++i) {
    QXL_WITH(w, f, self) {
      // The count includes the appended buffer: four numbers make 5 arguments, six numbers make 7,
      // and four numbers with vbPlane stay 4. The default branch reads a[6], so callers may pass
      // four numbers either way, but six only when the buffer is appended.
      switch (a.size()) {
        case 4:
          w.Call(script, {a[0], a[1], a[2], a[3]});
          break;
        case 5:
          w.Call(script, {a[0], a[1], a[2], a[3], a[4]});
          break;
        default:
          w.Call(script, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
          break;
      }
    }
  }
  // The buffer is ended once, after the last call has appended to it and before its bytes are
  // read.
  Builtin(f, "vertex_end", {buffer});
  return Vertices(buffer);
}

// Makes the instance the scripts run as. Its env text selects the cube's variant; a null env
// leaves the variable unset, which is enough for the plane scripts tested that way.
CValue Caller(const CScriptFrame& f, const char* env) {
  const CValue c = Builtin(f, "instance_create_depth", {0, 0, 0, Object(f, "obj_eg_caller")});
  if (env != nullptr) SetOf(f, c, "env", CValue(env));
  return c;
}

// Whether one call of `build` drew exactly `draws` random numbers.
int DrawsOf(const CScriptFrame& f, const std::function<void()>& build) {
  // The next random number after a build serves as a fingerprint of the generator's state. The
  // build runs from seed 777, then the same seed is advanced by 0, 1 or 2 irandom calls until the
  // next number matches. A build using one number fails at 0 and matches at 1. It is run again on
  // each try, so it must be repeatable; three or more numbers give -1.
  for (int draws = 0; draws < 3; ++draws) {
    Builtin(f, "random_set_seed", {777});
    build();
    const double after = Builtin(f, "random", {1}).Real();
    Builtin(f, "random_set_seed", {777});
    for (int i = 0; i < draws; ++i) Builtin(f, "irandom", {100});
    if (Builtin(f, "random", {1}).Real() == after) return draws;
  }
  return -1;
}

// Covers the vertex count, colour and corner order of three scripts, then the exact positions of
// one square and one box.
TEST(MeshScripts, EachScriptAppendsItsFacesInTheSceneLayout) {
  EpilogueWorld w;
  w.create = [](const CScriptFrame& f) {
    const CValue self = Caller(f, "forest");
    struct Case {
      const char* name;
      ScriptFunction script;
      std::vector<double> big, zero;
      size_t vertices;
    };
    // The last column is the vertex count: one square is 6, six box faces are 36 and the four
    // sides of the cube are 24. The zero row repeats each call with its sizes at 0, and the same
    // count is expected: a flat shape is still written.
    const Case cases[] = {
        {"centered plane", &qxl_Script_scr_make_3d_centered_plane, {1, 2, 3, 4}, {1, 2, 3, 0}, 6},
        {"cube ext", &qxl_Script_scr_make_3d_cube_ext, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 0, 0, 0}, 36},
        {"cube", &qxl_Script_scr_make_3d_cube, {1, 2, 3, 4}, {1, 2, 3, 0}, 24},
    };
    for (const Case& c : cases) {
      for (const auto* args : {&c.big, &c.zero}) {
        std::vector<Vertex> vs;
        if (args->size() == 4) {
          vs = Build(f, self, c.script, {(*args)[0], (*args)[1], (*args)[2], (*args)[3]});
        } else {
          vs = Build(f, self, c.script, {(*args)[0], (*args)[1], (*args)[2], (*args)[3], (*args)[4], (*args)[5]});
        }
        // A wrong count leaves the hook here. Past this line the count is a multiple of six, so
        // the offsets up to q + 4 below stay inside the list.
        ASSERT_EQ(vs.size(), c.vertices) << c.name;
        for (const Vertex& v : vs) EXPECT_EQ(v.colour, 0xFFFFFFFFu) << c.name;
        // Every face is A B C, C B D.
        for (size_t q = 0; q < vs.size(); q += 6) {
          EXPECT_TRUE(vs[q + 2].x == vs[q + 3].x && vs[q + 2].y == vs[q + 3].y && vs[q + 2].z == vs[q + 3].z);
          EXPECT_TRUE(vs[q + 1].x == vs[q + 4].x && vs[q + 1].y == vs[q + 4].y && vs[q + 1].z == vs[q + 4].z);
        }
      }
    }
    // The upright square: A (x, y+s, z+2s) uv (0,0) ... D (x, y-s, z) uv (1,1).
    const std::vector<Vertex> sq = Build(f, self, &qxl_Script_scr_make_3d_centered_plane, {5, 10, 2, 3});
    // With x 5, y 10, z 2 and s 3 the square reaches from y 7 to 13 and from z 2 to 8: it is
    // centred across y but stands on z. These whole numbers are exact in a float, so plain
    // equality is used.
    const float want[6][5] = {{5, 13, 8, 0, 0}, {5, 7, 8, 1, 0}, {5, 13, 2, 0, 1},
                              {5, 13, 2, 0, 1}, {5, 7, 8, 1, 0}, {5, 7, 2, 1, 1}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(sq[i].x, want[i][0]);
      EXPECT_EQ(sq[i].y, want[i][1]);
      EXPECT_EQ(sq[i].z, want[i][2]);
      EXPECT_EQ(sq[i].u, want[i][3]);
      EXPECT_EQ(sq[i].v, want[i][4]);
    }
    // Extents are half-lengths; the height is whole; the top shows v 0 at y0.
    const std::vector<Vertex> table =
        Build(f, self, &qxl_Script_scr_make_3d_cube_ext, {72, 18.7, 3, 7.56, 2.7, 1.00001});
    // The box is centred on x and y but rises from z: x runs from 64.44 to 79.56, y from 16 to
    // 21.4 and z from 3 to 4.00001. These values are not exact in a float, hence the float
    // comparisons.
    const Box b = Span(table);
    EXPECT_FLOAT_EQ(b.x0, 72 - 7.56);
    EXPECT_FLOAT_EQ(b.x1, 72 + 7.56);
    EXPECT_FLOAT_EQ(b.y0, 18.7 - 2.7);
    EXPECT_FLOAT_EQ(b.y1, 18.7 + 2.7);
    EXPECT_FLOAT_EQ(b.z0, 3);
    EXPECT_FLOAT_EQ(b.z1, 4.00001);
    // Face 5 (the top) lies at z1, face 6 at z0; face 3 at x0, face 4 at x1.
    for (int i = 0; i < 6; ++i) {
      // A face takes six vertices, so face k starts at 6 * (k - 1): face 5 at 24, face 6 at 30,
      // face 3 at 12 and face 4 at 18. The order of the faces is part of what is checked, not only
      // their extents.
      EXPECT_FLOAT_EQ(table[24 + i].z, 4.00001f);
      EXPECT_FLOAT_EQ(table[30 + i].z, 3.0f);
      EXPECT_FLOAT_EQ(table[12 + i].x, float(72 - 7.56));
      EXPECT_FLOAT_EQ(table[18 + i].x, float(72 + 7.56));
    }
    EXPECT_FLOAT_EQ(table[18].y, float(18.7 + 2.7));  // face 4 starts at y1
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
}

// The size is a half-width: 8 gives a block 16 wide. In forest and desert it is 32 high and shows
// the full texture width; in the city it is 16 high and shows one half, picked by a random number.
TEST(MeshScripts, CubeHeightAndTextureHalfFollowTheEnvironment) {
  EpilogueWorld w;
  w.create = [](const CScriptFrame& f) {
    for (const char* env : {"forest", "desert"}) {
      const CValue self = Caller(f, env);
      std::vector<Vertex> vs;
      // The build assigns vs on every try of DrawsOf, so the vertices checked below come from its
      // last run.
      EXPECT_EQ(DrawsOf(f, [&] { vs = Build(f, self, &qxl_Script_scr_make_3d_cube, {40, 40, 0, 8}); }), 0) << env;
      const Box b = Span(vs);
      EXPECT_EQ(b.z1 - b.z0, 32) << env;
      EXPECT_EQ(b.x1 - b.x0, 16) << env;
      for (const Vertex& v : vs) EXPECT_TRUE(v.u == 0 || v.u == 1) << env;
    }
    const CValue city = Caller(f, "city");
    int right = 0;
    for (int seed = 0; seed < 12; ++seed) {
      std::vector<Vertex> vs;
      // DrawsOf reseeds with 777 itself, so this checks the number of draws and not the half
      // picked for this seed.
      EXPECT_EQ(DrawsOf(f, [&] { vs = Build(f, city, &qxl_Script_scr_make_3d_cube, {40, 40, 0, 8}); }), 1);
      EXPECT_EQ(Span(vs).z1, 16);
      // The script's choice is predicted by peeking: seed, read the number it will get, then seed
      // again so the build sees the same one. A 49 means the right half and a 50 the left.
      Builtin(f, "random_set_seed", {seed});
      const bool wantRight = Builtin(f, "irandom", {100}).Real() < 50;
      Builtin(f, "random_set_seed", {seed});
      vs = Build(f, city, &qxl_Script_scr_make_3d_cube, {40, 40, 0, 8});
      for (const Vertex& v : vs) {
        // One half for all four faces of the block.
        if (wantRight) {
          EXPECT_TRUE(v.u == 0.5f || v.u == 1.0f);
        } else {
          EXPECT_TRUE(v.u == 0.0f || v.u == 0.5f);
        }
      }
      right += wantRight;
    }
    // The twelve seeds have to produce both halves, or one branch above would have gone unchecked.
    EXPECT_GT(right, 0);
    EXPECT_LT(right, 12);
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
}

// The counterpart of the city case above: env is still city, yet in room 9 the cube takes no
// random number and shows the whole texture. Centre 8 with half-width 8 gives 0 to 16 on x and y.
TEST(MeshScripts, CubeInTheEpilogueRoomIsACubeWithoutARandomDraw) {
  EpilogueWorld w;
  w.epilogue = true;
  w.before = [](const CScriptFrame& f, int) {
    const CValue city = Caller(f, "city");
    std::vector<Vertex> vs;
    EXPECT_EQ(DrawsOf(f, [&] { vs = Build(f, city, &qxl_Script_scr_make_3d_cube, {8, 8, 0, 8}); }), 0);
    const Box b = Span(vs);
    EXPECT_EQ(b.z1, 16);
    EXPECT_EQ(b.x0, 0);
    EXPECT_EQ(b.y1, 16);
    for (const Vertex& v : vs) EXPECT_TRUE(v.u == 0 || v.u == 1);
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
}

TEST(MeshScripts, PlaneHasTheSpriteSizeAndFrameZero) {
  EpilogueWorld w;
  w.create = [](const CScriptFrame& f) {
    const CValue self = Caller(f, nullptr);
    const CValue tree = Builtin(f, "asset_get_index", {"spr_tree_test_1"});  // 32 by 64, three frames
    // The sprite goes in as its number because Build takes doubles, and the buffer is handed over
    // through vb_plane. The sprite's 32 by 64 gives x 100 to 132 and y 136 to 200, so y is the
    // bottom edge and z stays constant.
    const std::vector<Vertex> vs = Build(f, self, &qxl_Script_scr_make_plane, {100, 200, -7, tree.Real()}, true);
    ASSERT_EQ(vs.size(), 6u);
    const Box b = Span(vs);
    EXPECT_EQ(b.x0, 100);
    EXPECT_EQ(b.x1, 132);
    EXPECT_EQ(b.y0, 136);
    EXPECT_EQ(b.y1, 200);
    EXPECT_EQ(b.z0, -7);
    EXPECT_EQ(b.z1, -7);
    const CValue uvs = Builtin(f, "texture_get_uvs", {Builtin(f, "sprite_get_texture", {tree, 0})});
    // Frame 2 is fetched only to prove that its texture area differs from that of frame 0.
    // Otherwise the comparisons below could not tell which frame the plane shows.
    const CValue other = Builtin(f, "texture_get_uvs", {Builtin(f, "sprite_get_texture", {tree, 2})});
    EXPECT_NE(Text(uvs), Text(other));  // the frames lie apart on the page
    // A (left, top) at (x, y - h); D (right, bottom) at (x + w, y).
    EXPECT_EQ(vs[0].x, 100);
    EXPECT_EQ(vs[0].y, 136);
    EXPECT_FLOAT_EQ(vs[0].u, float(uvs[0].Real()));
    EXPECT_FLOAT_EQ(vs[0].v, float(uvs[1].Real()));
    EXPECT_EQ(vs[5].x, 132);
    EXPECT_EQ(vs[5].y, 200);
    EXPECT_FLOAT_EQ(vs[5].u, float(uvs[2].Real()));
    EXPECT_FLOAT_EQ(vs[5].v, float(uvs[3].Real()));
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
}

// The corner pattern is the one of the centred plane, but the script takes its target from self's
// vb_plane instead of an argument.
TEST(PlaneBuilder, AppendsUprightSquaresToVbPlane) {
  EpilogueWorld w;
  w.create = [](const CScriptFrame& f) {
    const CValue self = Caller(f, nullptr);
    const std::vector<Vertex> one = Build(f, self, &qxl_Script_scr_create_3d_plane, {0, 0, 0, 1}, true);
    const float want[6][5] = {{0, 1, 2, 0, 0}, {0, -1, 2, 1, 0}, {0, 1, 0, 0, 1},
                              {0, 1, 0, 0, 1}, {0, -1, 2, 1, 0}, {0, -1, 0, 1, 1}};
    ASSERT_EQ(one.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(one[i].x, want[i][0]);
      EXPECT_EQ(one[i].y, want[i][1]);
      EXPECT_EQ(one[i].z, want[i][2]);
      EXPECT_EQ(one[i].u, want[i][3]);
      EXPECT_EQ(one[i].v, want[i][4]);
    }
    // Size 0 collapses the square on to its position instead of moving it.
    const std::vector<Vertex> flat = Build(f, self, &qxl_Script_scr_create_3d_plane, {3, 4, 5, 0}, true);
    for (const Vertex& v : flat) EXPECT_TRUE(v.x == 3 && v.y == 4 && v.z == 5);
    EXPECT_EQ(Build(f, self, &qxl_Script_scr_create_3d_plane, {0, 0, 0, 1}, true, 2).size(), 12u);
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
}

TEST(ExploreDrawObject, PlacesTheBufferByTheWorldMatrixAndSubmitsItWhole) {
  EpilogueWorld w;
  w.record = true;
  w.create = [&w](const CScriptFrame& f) {
    // An empty buffer is enough, since only the matrix and the logged submit are examined.
    const CValue buffer = BeginBuffer(f);
    Builtin(f, "vertex_end", {buffer});
    struct Case {
      double zrot, xscale;
      double px, py, pz;  // a vertex of the buffer
      double wx, wy, wz;  // where it lands, relative to (x, y, z)
    };
    // The rows with scale 2 fix the order of rotation and scaling. At 90 degrees (0, 1, 0) turns
    // to (1, 0, 0) and is then stretched to (2, 0, 0), while (1, 0, 0) turns to (0, -1, 0) and
    // keeps its length. So the scale acts along x after the turn.
    const Case cases[] = {
        {0, 1, 1, 2, 3, 1, 2, 3},    {90, 1, 1, 0, 0, 0, -1, 0}, {90, 1, 0, 1, 0, 1, 0, 0},
        {180, 1, 1, 0, 0, -1, 0, 0}, {90, 2, 1, 0, 0, 0, -1, 0}, {90, 2, 0, 1, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
      // The identity wipes the placement of the previous case. The log is cleared after it, since
      // this matrix_set would otherwise be counted with the script's own.
      Builtin(f, "matrix_set", {2, Builtin(f, "matrix_build_identity")});
      w.draws.clear();
      f.Call(qxl_Script_scr_explore_draw_object, {10, 20, 30, 0, 0, c.zrot, c.xscale, 1, 1, buffer, -1});
      // The placement can be read after the call because the script leaves the world matrix set.
      const CValue m = Builtin(f, "matrix_get", {2});
      ASSERT_EQ(m.Length(), 16);
      // Row vectors: p' = p M.
      const double p[4] = {c.px, c.py, c.pz, 1};
      double out[3];
      for (int col = 0; col < 3; ++col) {
        out[col] = 0;
        // Row 3 holds the translation and p[3] is 1, so for column 0 the sum ends with the 10 of
        // the position. The fourth column is left out, as only x, y and z are compared.
        for (int row = 0; row < 4; ++row) out[col] += p[row] * m[row * 4 + col].Real();
      }
      EXPECT_NEAR(out[0], 10 + c.wx, 1e-5) << c.zrot << " " << c.xscale;
      EXPECT_NEAR(out[1], 20 + c.wy, 1e-5) << c.zrot << " " << c.xscale;
      EXPECT_NEAR(out[2], 30 + c.wz, 1e-5) << c.zrot << " " << c.xscale;
      const std::vector<std::string> submits = Only(w.draws, "vertex_submit");
      ASSERT_EQ(submits.size(), 1u);
      EXPECT_EQ(submits[0], "vertex_submit " + Text(CValue(buffer.Real())) + " 4 -1");
      EXPECT_EQ(Only(w.draws, "matrix_set 2").size(), 1u);
    }
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
}

// Runs the bench in room 0 for four steps and compares the logged frames with the step counter t.
TEST(TreeBench, FeedsTheShaderTheStepsAndTheFirstTreesSize) {
  EpilogueWorld w;
  w.frames = 4;
  w.record = true;
  w.create = [](const CScriptFrame& f) {
    Builtin(f, "instance_create_depth", {300, 200, 0, Object(f, "obj_tree_shader_test")});
  };
  // The Draw of step n follows its End Step: step n + 1 collects it.
  std::vector<std::vector<std::string>> frames;
  std::vector<double> ts;
  // Steps 2, 3 and 4 collect the drawings of steps 1, 2 and 3; the fourth step's are not
  // collected, hence three frames from four steps. Clearing afterwards keeps each entry to one
  // frame.
  w.before = [&](const CScriptFrame&, int n) {
    if (n > 1) frames.push_back(w.draws);
    w.draws.clear();
  };
  // ts gets its entry before the Draw of the same step, so ts[n] and frames[n] belong together.
  w.after = [&](const CScriptFrame& f, int) { ts.push_back(Get(f, "obj_tree_shader_test", "t").Real()); };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
  ASSERT_EQ(frames.size(), 3u);
  for (size_t n = 0; n < frames.size(); ++n) {
    const std::vector<std::string>& d = frames[n];
    EXPECT_EQ(ts[n], double(n + 1));
    // The space at the end of the prefix keeps shader_set_uniform_f_array lines out of this list.
    const std::vector<std::string> f = Only(d, "shader_set_uniform_f ");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].substr(f[0].rfind(' ') + 1), std::to_string(n + 1));  // time = Steps run
    EXPECT_EQ(f[1].substr(f[1].rfind(' ') + 1), "32");                   // the first tree's size
    EXPECT_EQ(f[2].substr(f[2].rfind(' ') + 1), "64");
    const std::vector<std::string> sprites = Only(d, "draw_sprite ");
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0], "draw_sprite 2201 0 300 200");
    EXPECT_EQ(sprites[1], "draw_sprite 2201 0 100 200");
    EXPECT_EQ(sprites[2], "draw_sprite 2202 0 180 100");
    const std::vector<std::string> arrays = Only(d, "shader_set_uniform_f_array");
    ASSERT_EQ(arrays.size(), 2u);
    // The two sprites need different arrays; with equal ones the read-out check below could not
    // tell whose numbers are shown.
    EXPECT_NE(arrays[0], arrays[1]);
    // The read-out: four lines 10 px apart, the second sprite's 40 px to the right.
    const std::vector<std::string> texts = Only(d, "draw_text");
    ASSERT_EQ(texts.size(), 8u);
    for (int i = 0; i < 4; ++i) {
      // rfind with position 0 is a starts-with test. It pins the position of each line, such as
      // 300 220 for the third, and leaves the value to the check below.
      EXPECT_EQ(texts[size_t(i)].rfind("draw_text 300 " + std::to_string(200 + 10 * i) + " ", 0), 0u) << texts[i];
      EXPECT_EQ(texts[size_t(i) + 4].rfind("draw_text 340 " + std::to_string(200 + 10 * i) + " ", 0), 0u);
    }
    // The read-out is the first four numbers of each uniform array, as string() gives them.
    for (size_t k = 0; k < 2; ++k) {
      const std::string& a = arrays[k];
      std::vector<double> values;
      // stod stops at the comma, and the search then moves past it. The break is needed after the
      // last number: find would give npos, and npos + 1 wraps to 0, which would restart at the
      // front of the line.
      for (size_t at = a.find('[') + 1; at < a.size(); at = a.find(',', at) + 1) {
        values.push_back(std::stod(a.substr(at)));
        if (a.find(',', at) == std::string::npos) break;
      }
      ASSERT_EQ(values.size(), 8u);
      for (size_t i = 0; i < 4; ++i) {
        const std::string& line = texts[k * 4 + i];
        // string() writes two decimals, so a shown number may differ from the uniform by up to
        // half a hundredth.
        EXPECT_NEAR(std::stod(line.substr(line.rfind(' ') + 1)), values[i], 0.005) << line;
      }
    }
  }
}

}  // namespace mesh_test
