// The path runners along the chosen road and the pen record they stamp:
// counts and spacing by road length, direction, the runner's angle, and on
// the GL device the record's pixels (accumulating, old marks over new
// stamps, a second save within four steps that only copies, a record that
// is not a sprite).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"
#include "tests/game/map/map_world.h"

namespace map_pen_test {

using map_kit::Int;
using map_kit::Num;

CFunctionBinding tfn_surface_getpixel_ext{"surface_getpixel_ext"};

std::string T(const CValue& v) { return MapWorld_Text(v); }
CValue Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }
void AsMap(const CScriptFrame& f, ScriptFunction script, CArgs args = {}) {
  QXL_WITH(with, f, Map(f)) { with.Call(script, args); }
}
CValue Get(const CScriptFrame& f, const CValue& inst, const char* name) {
  return f.Call(mfn_variable_instance_get, {inst, CValue(name)});
}

// The runners by path position: "position speed angle".
std::vector<std::string> Runners(const CScriptFrame& f) {
  std::vector<std::string> out;
  const CValue obj = map_kit::Obj(f, "obj_map_runner");
  const int32_t n = Int(f.Call(mfn_instance_number, {obj}), 0);
  for (int32_t i = 0; i < n; ++i) {
    const CValue r = f.Call(mfn_instance_find, {obj, CValue(i)});
    out.push_back(T(CValue(std::round(Num(Get(f, r, "path_position")) * 1000) / 1000)) + " " +
                  T(Get(f, r, "path_speed")) + " " + T(Get(f, r, "image_angle")));
  }
  return out;
}

TEST(MapPen, RunnersAlongTheChosenRoad) {
  MapWorld w;
  w.frames = 3;
  std::map<std::string, std::string> got;
  std::vector<std::string> forty, moved;
  w.create = [&](const CScriptFrame& f) {
    const CValue m = Map(f);
    MapWorld_AddDest(f, 0, 0, 200, 0);
    const double lengths[] = {7, 21, 35, 140};
    std::vector<CValue> paths;
    for (int32_t r = 0; r < 4; ++r) paths.push_back(MapWorld_AddRoad(f, r, 0, 0, {0, 200, lengths[r], 200}));
    auto count = [&](const CValue& path, bool reverse, bool dense) {
      f.Of(m, mv_path_selected) = path;
      AsMap(f, qxl_Script_scr_map_make_path_runners, {CValue(reverse), CValue(dense)});
      return T(f.Call(mfn_instance_number, {map_kit::Obj(f, "obj_map_runner")}));
    };
    for (int32_t r = 0; r < 4; ++r) {
      got[T(CValue(lengths[r]))] = count(paths[r], false, false) + "/" + count(paths[r], false, true);
    }
    count(paths[3], false, false);
    forty = Runners(f);
    got["none"] = count(CValue(-1), false, false);
    // An upward road: the runners lie along it once the engine has moved them.
    const CValue up = MapWorld_AddRoad(f, 4, 0, 0, {0, 200, 0, 60});
    got["reverse"] = count(up, true, false);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n == 3) moved = Runners(f);

  };
  ASSERT_EQ(MapWorld_Run(w), "");
  // round(length / 14): 0.5, 1.5 and 2.5 round to 0, 2 and 2; dense doubles after.
  EXPECT_EQ(got["7"], "0/0");
  EXPECT_EQ(got["21"], "2/4");
  EXPECT_EQ(got["35"], "2/4");
  EXPECT_EQ(got["140"], "10/20");
  EXPECT_EQ(forty, (std::vector<std::string>{"0 0.75 0", "0.1 0.75 0", "0.2 0.75 0", "0.3 0.75 0", "0.4 0.75 0",
                                             "0.5 0.75 0", "0.6 0.75 0", "0.7 0.75 0", "0.8 0.75 0", "0.9 0.75 0"}));
  EXPECT_EQ(got["none"], "0");
  EXPECT_EQ(got["reverse"], "10");
  ASSERT_EQ(moved.size(), 10u);
  // Backwards down the upward road: speed -0.75, facing down (270) from the
  // third step (each Step sees the direction of the step before).
  for (const std::string& r : moved) EXPECT_EQ(r.substr(r.find(' ') + 1), "-0.75 270") << r;
}

// Alpha of the record's pixel at (x, y), drawn alone on a clear surface.
int Alpha(const CScriptFrame& f, const CValue& surf, double x, double y) {
  return int((uint64_t(Num(f.Call(tfn_surface_getpixel_ext, {surf, CValue(x), CValue(y)}))) >> 24) & 255);
}
std::string Pixel(const CScriptFrame& f, const CValue& surf, double x, double y) {
  return T(f.Call(tfn_surface_getpixel_ext, {surf, CValue(x), CValue(y)}));
}
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find(' ', at);
    if (next == std::string::npos) next = text.size();
    out.push_back(text.substr(at, next - at));
  }
  return out;
}

CValue Snapshot(const CScriptFrame& f) {
  const CValue m = Map(f);
  const CValue surf = f.Call(mfn_surface_create, {CValue(1280), CValue(832)});
  f.Call(mfn_surface_set_target, {surf});
  f.Call(mfn_draw_clear_alpha, {CValue(0), CValue(0)});
  f.Call(mfn_draw_sprite, {f.Of(m, mv_pen_marker_sprite).Get(), CValue(0), CValue(0), CValue(0)});
  f.Call(mfn_surface_reset_target);
  return surf;
}

TEST(MapPen, PenRecord_gl) {
  MapWorld w;
  w.gl = true;
  w.frames = 30;
  std::map<std::string, std::string> got;
  CValue across, down, first;
  w.create = [&](const CScriptFrame& f) {
    MapWorld_AddDest(f, 0, 100, 100, 0);
    across = MapWorld_AddRoad(f, 0, 0, 0, {100, 100, 240, 100});
    down = MapWorld_AddRoad(f, 1, 0, 0, {170, 40, 170, 180});
    first = f.Of(Map(f), mv_pen_marker_sprite).Get();
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue m = Map(f);
    auto save = [&](const CValue& path, double colour) {
      f.Of(m, mv_path_selected) = path;
      f.Of(m, mv_pen_marker_color) = CValue(colour);
      f.Call(qxl_Script_scr_map_save_pen_marker_sprite);
    };
    // Along the first road (y 100) and the second (x 170, off the crossing):
    // how many pixels are marked, and their values.
    auto look = [&](const char* key) {
      const CValue surf = Snapshot(f);
      int row = 0, column = 0;
      std::string rowPixels, columnColour;
      for (double x = 96; x <= 244; ++x) {
        row += Alpha(f, surf, x, 100) > 0;
        rowPixels += Pixel(f, surf, x, 100) + " ";
      }
      for (double y = 36; y <= 184; ++y) {
        if (y >= 96 && y <= 104) continue;
        if (Alpha(f, surf, 170, y) > 0) ++column;
        // The dash's art has a black rim; its inside shows the ink.
        for (double x = 169; x <= 171; ++x) {
          const std::string p = Pixel(f, surf, x, y);
          if (p != "0" && p != "4278190080") columnColour = p;
        }
      }
      got[key] = std::to_string(row) + " " + std::to_string(column);
      got[std::string(key) + "_row"] = rowPixels;
      got[std::string(key) + "_column"] = columnColour;
      got[std::string(key) + "_empty"] = T(CValue(Alpha(f, surf, 300, 300)));
      f.Call(mfn_surface_free, {surf});
    };
    if (n == 6) {
      // The Create's save had no road: a copy in a new sprite.
      got["copy"] = T(f.Call(mfn_sprite_exists, {first})) + T(f.Call(mfn_sprite_exists, {f.Of(m, mv_pen_marker_sprite).Get()}));
      look("blank");
      save(across, 255);  // red ink
    }
    if (n == 11) {
      look("one");
      save(down, 65280);  // green ink: the crossing must stay red
    }
    if (n == 16) {
      look("two");
      // Two saves two steps apart: the first saver stamps the second's runners.
      f.Call(mfn_sprite_delete, {f.Of(m, mv_pen_marker_sprite).Get()});
      f.Of(m, mv_pen_marker_sprite) = CValue(-1);  // as a failed load leaves it
      save(down, 255);
    }
    if (n == 18) save(across, 255);
    if (n == 21) look("after_first");
    if (n == 24) {
      look("after_second");
      got["left"] = T(f.Call(mfn_instance_number, {map_kit::Obj(f, "obj_map_runner")})) +
                    T(f.Call(mfn_instance_number, {map_kit::Obj(f, "obj_map_marker_saver")}));
    }
  };
  ASSERT_EQ(MapWorld_Run(w), "");
  EXPECT_EQ(got["copy"], "01");
  EXPECT_EQ(got["blank"], "0 0");
  // 20 dashes of 4 pixels along the 140 px road, and nothing elsewhere.
  EXPECT_EQ(got["one"], "100 0");
  EXPECT_EQ(got["one_empty"], "0");
  EXPECT_GT(std::stoi(got["two"].substr(got["two"].find(' '))), 60);  // the second road's dashes
  // The old red marks lie over the new green stamps: every marked pixel of
  // the first road's row is unchanged, and the second road's ink is green.
  const std::vector<std::string> one = Words(got["one_row"]), two = Words(got["two_row"]);
  ASSERT_EQ(one.size(), two.size());
  int kept = 0;
  for (size_t i = 0; i < one.size(); ++i) {
    if (one[i] == "0") continue;
    EXPECT_EQ(two[i], one[i]) << i;
    ++kept;
  }
  EXPECT_EQ(kept, 100);
  ASSERT_FALSE(got["two_column"].empty());
  const uint64_t ink = std::stoull(got["two_column"]);  // a*2^24 + b*2^16 + g*2^8 + r
  EXPECT_EQ(ink & 255, 0u);                              // green ink, no red
  EXPECT_GT((ink >> 8) & 255, 0u);
  EXPECT_NE(got["one_row"].find("4278190335 "), std::string::npos);  // red ink
  EXPECT_EQ(got["one_row"].find(got["two_column"] + " "), std::string::npos);
  // The record had gone: it starts afresh with the second call's road only
  // (the first saver stamps the second call's runners), and the second saver,
  // finding no runners, copies it.
  EXPECT_EQ(got["after_first"].substr(0, 3), "100");
  EXPECT_EQ(got["after_first"].substr(got["after_first"].find(' ')), " 0");
  EXPECT_EQ(got["after_second_row"], got["after_first_row"]);
  EXPECT_EQ(got["after_second_empty"], "0");
  EXPECT_EQ(got["left"], "00");
  EXPECT_EQ(MapWorld_Lines(w, "pen marker record missing: a new one is started"), 1u);
}

}  // namespace map_pen_test
