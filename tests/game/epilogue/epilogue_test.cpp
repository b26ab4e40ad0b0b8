// The epilogue of room 9: its props, the scene's set-up, a whole walk from the
// first view to the change to the credits, and the drawing of its frames.
#include <gtest/gtest.h>

#include <cmath>

#include "game/frame/FrameNames.h"
#include "tests/game/epilogue/epilogue_world.h"

namespace epilogue_test {

using namespace epilogue_world;

CVariableBinding et_MX{"MX"}, et_MY{"MY"};

double Num(const CScriptFrame& f, const char* var) { return Get(f, "obj_3d_ending", var).Real(); }
std::string Str(const CScriptFrame& f, const char* var) { return Text(Get(f, "obj_3d_ending", var)); }

// ---- props --------------------------------------------------------------------------------

TEST(EpilogueProps, DoorsPlayTheirFramesOnceAndStayOnTheLast) {
  struct Case {
    const char* sprite;
    int openAt;       // step in which `open` is set (0: never)
    int endStep;      // first step that ends with `opened`
    double endFrame;  // ii then
  };
  // A 6-frame door: ii 0.15 a step reaches 6 in its 40th step of opening; a
  // 1-frame sprite reaches 1.05 in its 7th.
  const Case cases[] = {{"spr_ep_wc_door", 0, 0, 0}, {"spr_ep_wc_door", 3, 42, 5}, {"spr_ep_coats", 3, 9, 0}};
  for (const Case& c : cases) {
    EpilogueWorld w;
    w.frames = 50;
    CValue prop;
    std::vector<double> ii;
    std::vector<bool> opened;
    w.create = [&](const CScriptFrame& f) {
      prop = Builtin(f, "instance_create_depth", {0, 0, 0, Object(f, "obj_ending_room_prop")});
      EXPECT_EQ(Text(GetOf(f, prop, "sprite")), "2523");
      EXPECT_EQ(Builtin(f, "vertex_get_number", {GetOf(f, prop, "v_buff")}).Real(), 6);
      SetOf(f, prop, "sprite", Builtin(f, "asset_get_index", {c.sprite}));
    };
    w.before = [&](const CScriptFrame& f, int n) {
      if (n == c.openAt) SetOf(f, prop, "open", CValue(true));
      // Setting open again once opened changes nothing.
      if (c.openAt != 0 && n == c.endStep + 2) SetOf(f, prop, "open", CValue(true));
    };
    w.after = [&](const CScriptFrame& f, int) {
      ii.push_back(GetOf(f, prop, "ii").Real());
      opened.push_back(GetOf(f, prop, "opened").Bool());
    };
    ASSERT_EQ(EpilogueWorld_Run(w), "");
    ASSERT_EQ(ii.size(), 50u);
    if (c.openAt == 0) {
      for (size_t n = 0; n < ii.size(); ++n) EXPECT_TRUE(ii[n] == 0 && !opened[n]);
      continue;
    }
    const size_t end = size_t(c.endStep - 1);
    EXPECT_FALSE(opened[end - 1]) << c.sprite;
    EXPECT_LT(ii[end - 1], c.endFrame + 1) << c.sprite;
    EXPECT_TRUE(opened[end]) << c.sprite;
    EXPECT_EQ(ii[end], c.endFrame) << c.sprite;
    EXPECT_EQ(ii.back(), c.endFrame) << c.sprite;
  }
}

// ---- set-up -------------------------------------------------------------------------------

struct PropRow {
  double x, y;
  int sprite;
  double zrot, scale;
};
const PropRow kProps[] = {
    {72, 16.16, 2476, 90, 1},   {40, 32.16, 2484, 90, 1},
    {40, 47.84, 2484, 270, 1},  {32.16, 40, 2484, 180, 1},
    {48.16, 40, 2472, 0, 1},    {56, 32.01, 2471, 90, 1},
    {32.32, 40, 2482, 0, 1},    {40.16, 32.176, 2477, 270, 1},
    {48.16, 56, 2469, 180, 1},  {48.16, 72, 2475, 180, 1},
    {72, 63.84, 2483, 90, 1},   {81.6, 24, 2480, 0, 1},
    {80.16, 24, 2485, 0, 1.01}, {81.6, 56, 2480, 0, 1},
    {80.16, 56, 2485, 0, 1.01}, {56.016, 79.99999, 2473, 90, 1.02},
    {56.016, 86, 2478, 270, 1},
};

// The room map: 'w' wall box, '.' walkable, 'd' door and 'o' window (blocked, no box), 'g' walkable gap.
const char* const kMap[6] = {"wwwwww", "wwww.o", "ww...w", "www..o", "www.ww", "wwgdgg"};  // by row y

TEST(EpilogueSetup, BuildsTheFlatTheCameraAndTheLines) {
  for (int seed : {1, 2, 3}) {
    EpilogueWorld w;
    w.epilogue = true;
    w.create = [seed](const CScriptFrame& f) { Builtin(f, "random_set_seed", {seed}); };
    w.before = [&w, seed](const CScriptFrame& f, int) {
      const CValue props = Object(f, "obj_ending_room_prop");
      ASSERT_EQ(Builtin(f, "instance_number", {props}).Real(), 17);
      for (int i = 0; i < 17; ++i) {
        const CValue p = Builtin(f, "instance_find", {props, i});
        const PropRow& r = kProps[i];
        EXPECT_FLOAT_EQ(float(GetOf(f, p, "x").Real()), float(r.x)) << i;  // instances keep 32-bit positions
        EXPECT_FLOAT_EQ(float(GetOf(f, p, "y").Real()), float(r.y)) << i;
        EXPECT_EQ(GetOf(f, p, "sprite").Real(), r.sprite) << i;
        EXPECT_EQ(GetOf(f, p, "zrot").Real(), r.zrot) << i;
        EXPECT_EQ(GetOf(f, p, "scale").Real(), r.scale) << i;
        if (i == 4) {
          EXPECT_EQ(Text(p), Text(Get(f, "obj_3d_ending", "wc_door")));
        }
        if (i == 15) {
          EXPECT_EQ(Text(p), Text(Get(f, "obj_3d_ending", "exit_door")));
        }
        if (i == 16) {
          EXPECT_EQ(Text(p), Text(Get(f, "obj_3d_ending", "silhouette")));
        }
      }
      // The first view: from (72, 20, 8.5) north and steeply down at (72, 4, -100).
      EXPECT_EQ(Num(f, "cam_x"), 72);
      EXPECT_EQ(Num(f, "cam_y"), 20);
      EXPECT_EQ(Num(f, "cam_z"), 8.5);
      EXPECT_NEAR(Num(f, "cam_target_x"), 72, 1e-9);
      EXPECT_NEAR(Num(f, "cam_target_y"), 4, 1e-9);
      EXPECT_EQ(Num(f, "cam_target_z"), -100);
      const CValue look = Builtin(f, "matrix_build_lookat",
                                  {72, 20, 8.5, Get(f, "obj_3d_ending", "cam_target_x"),
                                   Get(f, "obj_3d_ending", "cam_target_y"), -100, 0, 0, -1});
      EXPECT_EQ(Text(Get(f, "obj_3d_ending", "mLookat")), Text(look));
      // The lines, verbatim.
      const char* lines[] = {"Hey!",
                             "Sorry I didn't have time to call before I left.",
                             "How are the new meds?",
                             "Do you remember me?",
                             "...",
                             "My mom,",
                             "I mean your daughter...",
                             "...told me you have a really nice Road Book I could have.",
                             "Off on my first road trip, you know! ",
                             "...",
                             "Wish me luck! Bye!"};
      EXPECT_EQ(Num(f, "dialogue_parts"), 11);
      const CValue text = Get(f, "obj_3d_ending", "dialogue_text");
      ASSERT_EQ(text.Length(), 11);
      for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(text[i]), lines[i]);
      // The map, and which cells got a wall box (the jitter within 0.1 of the centre).
      const CValue grid = Get(f, "obj_3d_ending", "grid_empty");
      std::set<std::pair<int, int>> boxes;
      for (const std::string& c : Only(w.calls, "scr_make_3d_cube(")) {
        double x, y;
        ASSERT_EQ(std::sscanf(c.c_str(), "scr_make_3d_cube(%lf, %lf", &x, &y), 2);
        const int cx = int(std::floor(x / 16)), cy = int(std::floor(y / 16));
        EXPECT_LE(std::fabs(x - (cx * 16 + 8)), 0.1) << c;
        EXPECT_LE(std::fabs(y - (cy * 16 + 8)), 0.1) << c;
        EXPECT_NE(x, cx * 16 + 8) << "seed " << seed;  // a jitter was drawn
        boxes.insert({cx, cy});
        EXPECT_NE(c.find(", 0, 8, "), std::string::npos) << c;
      }
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
          const char m = kMap[y][x];
          EXPECT_EQ(grid[x][y].Bool(), m == '.' || m == 'g') << x << "," << y;
          EXPECT_EQ(boxes.count({x, y}), m == 'w' ? 1u : 0u) << x << "," << y;
        }
      }
      // The table within 0.1 of (72, 18.7); the things on it exactly placed.
      const std::vector<std::string> ext = Only(w.calls, "scr_make_3d_cube_ext(");
      ASSERT_EQ(ext.size(), 2u);
      double tx, ty;
      ASSERT_EQ(std::sscanf(ext[0].c_str(), "scr_make_3d_cube_ext(%lf, %lf", &tx, &ty), 2);
      EXPECT_LE(std::fabs(tx - 72), 0.1);
      EXPECT_LE(std::fabs(ty - 18.7), 0.1 + 1e-12);
      EXPECT_NE(ext[0].find(", 3, 7.56, 2.7, 1.00001, "), std::string::npos) << ext[0];
      EXPECT_EQ(ext[1].rfind("scr_make_3d_cube_ext(71.3, 18.3, 3.1, 5.88, 2.52, 1.0001, ", 0), 0u) << ext[1];
      // Rows 0 to 4 only: 30 quads in the floor and in the ceiling.
      EXPECT_EQ(Builtin(f, "vertex_get_number", {Get(f, "obj_3d_ending", "v_buff_floor")}).Real(), 180);
      EXPECT_EQ(Builtin(f, "vertex_get_number", {Get(f, "obj_3d_ending", "v_buff_ceiling")}).Real(), 180);
      EXPECT_EQ(Builtin(f, "vertex_get_number", {Get(f, "obj_3d_ending", "v_buff_wall")}).Real(),
                24.0 * double(boxes.size()));
      EXPECT_EQ(Builtin(f, "vertex_get_number", {Get(f, "obj_3d_ending", "v_buff_table")}).Real(), 36);
      const double knock = Num(f, "door_knock_time");
      EXPECT_TRUE(knock >= 200 && knock <= 400);
      EXPECT_EQ(Only(w.calls, "scr_sfx_play(").size(), 1u);
      EXPECT_EQ(Only(w.calls, "scr_sfx_play(")[0], "scr_sfx_play(537)");
      EXPECT_EQ(Num(f, "arrow_forward_x"), 228);
      EXPECT_EQ(Num(f, "arrow_side_y"), 241);
      EXPECT_EQ(Num(f, "arrow_left_x"), 180);
      EXPECT_EQ(Num(f, "arrow_right_x"), 300);
      EXPECT_EQ(Num(f, "book_y_goal"), 294);
      EXPECT_EQ(Num(f, "book_y"), 138);
      EXPECT_NEAR(Num(f, "fog_col_r"), 0x14 / 255.0, 1e-12);
      EXPECT_NEAR(Num(f, "fog_col_b"), 0x16 / 255.0, 1e-12);
    };
    ASSERT_EQ(EpilogueWorld_Run(w), "");
  }
}

// ---- step ---------------------------------------------------------------------------------

TEST(EpilogueStep, TurningWrapsAndCancelsAndWallsStopTheWalk) {
  EpilogueWorld w;
  w.epilogue = true;
  w.frames = 470;
  // Step: verbs pressed, then cam_dir after it.
  const std::vector<std::pair<std::set<std::string>, double>> script = {
      {{"up", "left"}, 180},     // facing the wall (4, 0): no move, the turn still counts
      {{"left", "right"}, 180},  // cancel
      {{"repeat:left"}, 270},    // a repeating verb turns too
      {{"left"}, 360},           // east, like 0
      {{"left"}, 90},           {{"right"}, 0}, {{"right"}, 270},
  };
  for (size_t i = 0; i < script.size(); ++i) w.input[460 + int(i)] = script[i].first;
  w.input[30] = {"up", "left", "click"};  // during the opening fade
  w.input[300] = {"right", "accept"};     // during the intro
  std::map<int, double> dir, moving, canMove;
  w.after = [&](const CScriptFrame& f, int n) {
    dir[n] = Num(f, "cam_dir");
    moving[n] = Num(f, "moving");
    canMove[n] = Num(f, "can_move");
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
  EXPECT_EQ(canMove[458], 0);
  EXPECT_EQ(canMove[459], 1);  // the intro ends in the scene's 459th step
  EXPECT_EQ(dir[30], 90);
  EXPECT_EQ(dir[459], 90);  // nothing turned before walking was allowed
  for (size_t i = 0; i < script.size(); ++i) EXPECT_EQ(dir[460 + int(i)], script[i].second) << i;
  for (int n = 455; n <= 470; ++n) EXPECT_EQ(moving[n], 0) << n;
  EXPECT_TRUE(Only(w.calls, "scr_sfx_play(").size() == 1u);  // only the opening sound
}

TEST(EpilogueStep, TheWholeWalkFromTheTableToTheCredits) {
  EpilogueWorld w;
  w.epilogue = true;
  w.frames = 2000;
  w.input[460] = {"right"};       // 0
  w.input[461] = {"right"};       // 270
  w.input[462] = {"click"};       // on the forward arrow: (4, 2)
  w.input[500] = {"left", "up"};  // during the move: ignored
  w.input[542] = {"right"};       // 180
  w.input[543] = {"up"};          // (3, 2), the WC ahead
  w.input[623] = {"up"};          // the WC door
  w.input[624] = {"accept"};      // again, before it has opened
  w.input[625] = {"left"};        // 270
  w.input[626] = {"up"};          // (3, 3)
  w.input[706] = {"up"};          // (3, 4)
  w.input[786] = {"up"};          // the front door
  for (int n = 787; n < 1500; ++n) w.input[n] = {"click"};
  std::map<int, std::map<std::string, std::string>> at;
  std::vector<std::pair<int, double>> rooms;
  const char* const watched[] = {"player_x",
                                 "player_y",
                                 "cam_dir",
                                 "door_knock_active",
                                 "investigate_mode",
                                 "investigate_active",
                                 "dialogue",
                                 "dialogue_mode",
                                 "current_dialogue",
                                 "black_screen_alpha",
                                 "forward_arrow_hover",
                                 "outro_c",
                                 "outro_c_tween_t",
                                 "can_move",
                                 "draw_arrows"};
  w.before = [&](const CScriptFrame&, int n) {
    if (n == 462) {
      Global(et_MX) = CValue(230);
      Global(et_MY) = CValue(232);
    }
  };
  std::vector<CValue> buffers;  // the scene's and the props' buffers, as room 9 ends
  CValue surface;
  bool freed = false;
  w.after = [&](const CScriptFrame& f, int n) {
    rooms.emplace_back(n, Game_BuiltinVariable(f, "room").Real());
    if (n == 1953) {
      for (const char* b : {"v_buff_floor", "v_buff_ceiling", "v_buff_wall", "v_buff_table", "v_buff_table_things"}) {
        buffers.push_back(Get(f, "obj_3d_ending", b));
      }
      const CValue props = Object(f, "obj_ending_room_prop");
      for (int i = 0; i < 17; ++i) buffers.push_back(GetOf(f, Builtin(f, "instance_find", {props, i}), "v_buff"));
      surface = Get(f, "obj_3d_ending", "surf");
      for (const CValue& b : buffers) EXPECT_TRUE(BufferAlive(b));
      EXPECT_TRUE(Builtin(f, "surface_exists", {surface}).Bool());
    }
    if (n == 1955) {
      // Leaving room 9 leaks nothing: the scene and its props freed what they made.
      for (const CValue& b : buffers) EXPECT_FALSE(BufferAlive(b));
      EXPECT_FALSE(Builtin(f, "surface_exists", {surface}).Bool());
      freed = true;
    }
    if (Builtin(f, "instance_number", {Object(f, "obj_3d_ending")}).Real() == 0) return;
    for (const char* v : watched) at[n][v] = Str(f, v);
    at[n]["wc_open"] = Text(GetOf(f, Get(f, "obj_3d_ending", "wc_door"), "open"));
    at[n]["exit_open"] = Text(GetOf(f, Get(f, "obj_3d_ending", "exit_door"), "open"));
  };
  ASSERT_EQ(EpilogueWorld_Run(w), "");
  // The knock starts with the first move.
  EXPECT_EQ(at[461]["door_knock_active"], "0");
  EXPECT_EQ(at[462]["door_knock_active"], "1");
  EXPECT_EQ(at[462]["forward_arrow_hover"], "1");
  EXPECT_EQ(at[463]["forward_arrow_hover"], "0");  // MX back at -1
  EXPECT_EQ(at[500]["cam_dir"], "270");
  EXPECT_EQ(at[500]["player_x"] + at[500]["player_y"], "42");
  EXPECT_EQ(at[541]["player_x"] + at[541]["player_y"], "42");
  EXPECT_EQ(at[622]["player_x"] + at[622]["player_y"], "32");
  EXPECT_EQ(at[622]["investigate_mode"], "wc");
  EXPECT_EQ(at[623]["wc_open"], "1");
  // Four moves reach (3, 4); the door is used facing south.
  EXPECT_EQ(at[785]["player_x"] + at[785]["player_y"], "34");
  EXPECT_EQ(at[785]["investigate_mode"], "exit");
  EXPECT_EQ(at[786]["cam_dir"], "270");
  EXPECT_EQ(at[786]["exit_open"], "1");
  EXPECT_EQ(at[786]["dialogue"], "1");
  EXPECT_EQ(at[786]["can_move"], "0");
  EXPECT_EQ(at[786]["draw_arrows"], "0");
  // Clicks during a fade do nothing; one on a fully shown line fades it out.
  EXPECT_EQ(at[800]["dialogue_mode"], "fade_in");
  EXPECT_EQ(at[815]["current_dialogue"], "0");
  EXPECT_EQ(at[816]["dialogue_mode"], "fade_out");
  EXPECT_EQ(at[845]["current_dialogue"], "1");
  // Eleven lines of 60 steps each: the last fades out in step 1445.
  EXPECT_EQ(at[1444]["dialogue"], "1");
  EXPECT_EQ(at[1445]["dialogue"], "0");
  EXPECT_EQ(at[1445]["current_dialogue"], "11");
  // The closing fade runs steps 1744 to 1755; room 10 comes 509 steps after 1445.
  EXPECT_LT(std::stod(at[1754]["black_screen_alpha"]), 1);
  EXPECT_EQ(at[1755]["black_screen_alpha"], "1");
  EXPECT_EQ(at[1755]["outro_c"], "1");
  // The wait's 200th step, 1954, calls room_goto(10): the room changes straight after that Step.
  EXPECT_EQ(at[1953]["outro_c_tween_t"], "199");
  EXPECT_EQ(at.count(1954), 0u);
  for (const auto& [n, room] : rooms) EXPECT_EQ(room, n <= 1953 ? 9 : 10) << n;
  EXPECT_EQ(rooms.back().second, 10);
  EXPECT_TRUE(freed);
  // Sounds: the opening, the footsteps, two door sounds at the WC, the front door, the last line.
  std::vector<std::string> sounds = Only(w.calls, "scr_sfx_play(");
  std::vector<std::string> doors = Only(sounds, "scr_sfx_play(541)");
  EXPECT_EQ(doors.size(), 3u);
  EXPECT_EQ(Only(sounds, "scr_sfx_play(168)").size(), 4u);
  EXPECT_EQ(Only(w.calls, "scr_get_random_asset_from_tag(sfx_footstep_carpet)").size(), 4u);
  EXPECT_EQ(Only(sounds, "scr_sfx_play(4)").size(), 1u);
  // Knocks come at least 200 steps after the first move, and none once the front door is open.
  int step = 0;
  for (const std::string& c : w.calls) {
    if (c[0] == '@') step = std::stoi(c.substr(1));
    if (c == "scr_sfx_play(540)") {
      EXPECT_TRUE(step >= 662 && step < 786) << step;
    }
  }
}

// ---- data without the scene's shaders and door sounds -----------------------------------------

TEST(EpilogueMissingAssets, TheSceneGoesOnWithoutItsShadersAndDoorSounds) {
  EpilogueWorld w;
  w.epilogue = true;
  w.frames = 12;
  w.input[3] = {"up"};  // the front door
  std::map<int, std::string> dialogue;
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue e = Builtin(f, "instance_find", {Object(f, "obj_3d_ending"), 0});
    if (n == 1) {
      // Straight to the cell before the front door, facing it, walking allowed.
      for (const auto& [var, value] : std::initializer_list<std::pair<const char*, double>>{
               {"player_x", 3}, {"player_y", 4}, {"cam_dir", 270}, {"cam_x", 56}, {"cam_y", 72}}) {
        SetOf(f, e, var, CValue(value));
      }
      SetOf(f, e, "things_alpha_fade", CValue(false));
      SetOf(f, e, "can_move", CValue(true));
      SetOf(f, e, "draw_arrows", CValue(true));
    }
    dialogue[n] = Text(GetOf(f, e, "dialogue")) + " " + Text(GetOf(f, e, "dialogue_alpha"));
  };
  ASSERT_EQ(EpilogueWorld_Run(w, "tests/game/epilogue/epilogue_bare.scenario"), "");
  EXPECT_EQ(dialogue[2], "0 0");
  EXPECT_EQ(dialogue[3].substr(0, 2), "1 ");
  EXPECT_GT(std::stod(dialogue[12].substr(2)), 0);
  EXPECT_EQ(Only(w.calls, "scr_sfx_play(541)").size(), 1u);
}

}  // namespace epilogue_test
