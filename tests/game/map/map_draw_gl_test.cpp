// The map's pictures on the GL device, where the pixels matter: the composed
// map of a four-marker fixture (the land and the city-and-water passes), its
// blurred copy, and the folding sheet open, shut and half folded, each
// against a golden image, with the facts the goldens stand for checked too.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/map/MapDrawNames.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/map/map_draw_world.h"
#include "tests/support/golden_image.h"

namespace map_draw_gl_test {

using map_kit::Num;

CValue Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }

struct Picture {
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  // Pixels with any alpha.
  int Covered() const {
    int n = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] != 0 ? 1 : 0;
    return n;
  }
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(rgba[i]) | uint32_t(rgba[i + 1]) << 8 | uint32_t(rgba[i + 2]) << 16 | uint32_t(rgba[i + 3]) << 24;
  }
};
Picture Read(const CScriptFrame& f, const CValue& surface, int32_t w, int32_t h) {
  (void)f;
  Picture p;
  p.w = w;
  p.h = h;
  p.rgba = SurfacePixelsRGBA(int32_t(Num(surface)), w, h);
  return p;
}

CVariableBinding gl_dest_hidden{"dest_hidden"};

TEST(MapDrawGl, MapPicturesAndTheFoldingSheet_gl) {
  MapWorld w;
  w.gl = true;
  w.frames = 5;
  MapDrawLog log;
  std::map<std::string, Picture> got;
  CValue sheet;
  w.create = [&](const CScriptFrame& f) {
    f.Of(Map(f), mv_grid_pos_x) = CValue(0);
    f.Of(Map(f), mv_grid_pos_y) = CValue(0);
    MapWorld_AddDest(f, 0, 420, 150, 0);
    f.Of(Map(f), mv_dest_draw)[0] = CValue(false);
    f.Of(Map(f), gl_dest_hidden)[0] = CValue(true);  // kept out of view by the map's own step
    const double at[4][2] = {{90, 70}, {190, 70}, {290, 70}, {140, 140}};
    const char* objects[] = {"obj_map_forest", "obj_map_desert", "obj_map_mountain", "obj_map_city"};
    for (int i = 0; i < 4; ++i) road_kit::Make(f, objects[i], at[i][0], at[i][1], 0);
    const CValue lake = road_kit::Make(f, "obj_map_lake", 260, 150, 0);
    f.Call(mfn_variable_instance_set, {lake, CValue("sprite_index"), Game_ObjectIndex(f, "spr_map_lake")});
    f.Of(map_kit::Obj(f, "obj_map_draw_road"), mv_mode) = CValue("destination");
    f.Of(Map(f), mv_show) = CValue(true);
    sheet = road_kit::Make(f, "obj_map_3d_test", 0, 0, 0);
    f.Of(sheet, mv_show) = CValue(true);
    f.Of(sheet, mv_t1) = CValue(0);
    f.Of(sheet, mv_t2) = CValue(0);
  };
  w.setup = &MapDraw_RoadController;
  w.after = [&](const CScriptFrame& f, int n) {
    // Frame n - 1 is drawn; the sheet shows the picture of the frame before it.
    if (n == 3) {
      got["map"] = Read(f, f.Of(Map(f), mv_surf).Get(), 470, 200);
      got["blurred"] = Read(f, f.Of(Map(f), mv_final_map_surf).Get(), 470, 200);
      got["fold_0_0"] = Read(f, f.Of(sheet, mv_surf_3d).Get(), 480, 270);
      f.Of(sheet, mv_t1) = CValue(60);
      f.Of(sheet, mv_t2) = CValue(60);
    }
    if (n == 4) {
      got["fold_60_60"] = Read(f, f.Of(sheet, mv_surf_3d).Get(), 480, 270);
      f.Of(sheet, mv_t1) = CValue(30);
      f.Of(sheet, mv_t2) = CValue(0);
    }
    if (n == 5) got["fold_30_0"] = Read(f, f.Of(sheet, mv_surf_3d).Get(), 480, 270);
  };
  ASSERT_EQ(MapDraw_Run(w, log), "");
  ASSERT_EQ(got.size(), 5u);
  const Picture& map = got["map"];
  ASSERT_EQ(map.rgba.size(), size_t(470 * 200 * 4));
  // The land passes coloured each marker by its land: forest green, desert
  // sand, mountain grey-green, the city grey, the lake blue.
  auto rgb = [](uint32_t p) { return std::vector<int>{int(p & 255), int((p >> 8) & 255), int((p >> 16) & 255)}; };
  const std::vector<int> forest = rgb(map.At(90, 70)), desert = rgb(map.At(190, 70));
  const std::vector<int> mountain = rgb(map.At(290, 70)), city = rgb(map.At(140, 140)), lake = rgb(map.At(260, 150));
  EXPECT_GT(forest[1], forest[0]) << "forest";
  EXPECT_GT(desert[0], desert[2] + 30) << "desert";
  EXPECT_GT(lake[2], lake[0] + 40) << "lake";
  EXPECT_LT(std::abs(city[0] - 116), 40) << "city";
  EXPECT_NE(mountain, forest);
  // The blur runs along rows: where a row is flat three pixels each side it
  // stays flat (the copy is drawn over a clear surface, so its colours are
  // the blend's, not the map's own), and edges soften.
  const Picture& blurred = got["blurred"];
  int flat = 0, kept = 0, changed = 0;
  for (int y = 10; y < 190; y += 3) {
    for (int x = 10; x < 460; x += 3) {
      bool same = true;
      for (int d = -3; d <= 3; ++d) same = same && map.At(x + d, y) == map.At(x, y);
      auto near = [&](uint32_t p, uint32_t q) {
        const std::vector<int> a = rgb(p), b = rgb(q);
        return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2;
      };
      if (same) {
        ++flat;
        kept += near(blurred.At(x - 1, y), blurred.At(x, y)) && near(blurred.At(x + 1, y), blurred.At(x, y)) ? 1 : 0;
      } else if (!near(blurred.At(x, y), blurred.At(x + 1, y))) {
        ++changed;
      }
    }
  }
  EXPECT_GT(flat, 100);
  EXPECT_EQ(kept, flat);
  EXPECT_GT(changed, 0);
  // Open, the sheet covers most of its surface; shut, nothing; half folded, less.
  const int open = got["fold_0_0"].Covered(), shut = got["fold_60_60"].Covered(), half = got["fold_30_0"].Covered();
  EXPECT_GT(open, 480 * 270 / 2);
  EXPECT_EQ(shut, 0);
  EXPECT_GT(half, open / 4);
  EXPECT_LT(half, open * 3 / 4);
  const std::string dir = Scenario_SourceRoot() + "/tests/game/golden/";
  for (const char* name : {"map", "blurred", "fold_0_0", "fold_60_60", "fold_30_0"}) {
    const Picture& p = got[name];
    ExpectGoldenImage(dir, std::string("map_draw_") + name, p.rgba, p.w, p.h, 3);
  }
}

}  // namespace map_draw_gl_test
