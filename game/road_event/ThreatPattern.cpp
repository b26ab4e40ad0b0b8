// Threat patterns (strings of resource letters) shown one icon a letter: the
// row drawn in a Draw event, the same row's hover test in a Step event, the
// wider tooltip row, and the in-line sprite commands a tooltip's text holds.
// Invariant: the drawing and the hover test share one geometry, so a pattern
// drawn and tested with the same x, y, pattern and scale line up; the hover
// cells do not overlap, so at most one letter is hovered.
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace threat_pattern {

using namespace re_kit;

constexpr int kWhite = 0xFFFFFF;

// The row: where icon 0 starts, the step between icons, and the top of every icon.
struct Row {
  double left0, step, top;
  std::vector<std::string> letters;
};

double ScaleOf(const CValue& v) { return v.IsUndefined() ? 1 : Number(v, 1); }

// A letter as a text value, made once: rows are drawn every frame and their
// letters are the few resource letters. The table is kept for the life of the
// process and stops growing at a few hundred letters.
CValue LetterValue(const std::string& letter) {
  static auto* made = new std::unordered_map<std::string, CValue>();
  if (const auto found = made->find(letter); found != made->end()) return found->second;
  if (made->size() >= 256) return CValue(letter.c_str());
  return made->emplace(letter, CValue(letter.c_str())).first->second;
}

// unit: the scale of the row's offsets from x and y (the tooltip row's is 1).
Row Layout(const CScriptFrame& f, double step, double unit) {
  const double x = Number(f.Call(refn_round, {f.Arg(0)})), y = Number(f.Call(refn_round, {f.Arg(1)}));
  Row row;
  row.letters = Characters(Text(f.Arg(2)));
  row.step = step;
  const double centre = x + 1 * unit;
  row.left0 = centre - step * double(row.letters.size()) * 0.5;
  row.top = y + 2 * unit;
  return row;
}

}  // namespace threat_pattern

QXL_SCRIPT(scr_draw_threat_pattern) {
  using namespace threat_pattern;
  const double alpha = ScaleOf(f.Arg(3)), scale = ScaleOf(f.Arg(4));
  const Row row = Layout(f, 5 * scale, scale);
  for (size_t i = 0; i < row.letters.size(); ++i) {
    const CValue icon = Call(f, recall_scr_skill_get_threat_solution_icon, {LetterValue(row.letters[i])});
    f.Call(refn_draw_sprite_ext, {icon, CValue(0), CValue(row.left0 + row.step * double(i)), CValue(row.top),
                                  CValue(scale), CValue(scale), CValue(0), CValue(kWhite), CValue(alpha)});
  }
}

QXL_SCRIPT(scr_hoverable_threat_pattern) {
  using namespace threat_pattern;
  const double mx = Number(Global(re_MX), -1e9), my = Number(Global(re_MY), -1e9);
  const double scale = ScaleOf(f.Arg(3));
  const Row row = Layout(f, 5 * scale, scale);
  for (size_t i = 0; i < row.letters.size(); ++i) {
    const double left = row.left0 + row.step * double(i), top = row.top;
    const double right = left + row.step - 1, bottom = top + row.step - 1;
    if (!(left <= mx && mx < right && top <= my && my < bottom)) continue;
    if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), re_mouse_ii) = CValue(2);
    const CValue letter = LetterValue(row.letters[i]);
    Call(f, recall_scr_tooltip_show,
         {CValue(0), CValue(0), Call(f, recall_scr_threat_get_name, {letter}),
          Call(f, recall_scr_threat_get_desc, {letter}), CValue("normal")});
  }
}

QXL_SCRIPT(scr_draw_threat_pattern_tooltip) {
  using namespace threat_pattern;
  const Row row = Layout(f, 15, 1);
  for (size_t i = 0; i < row.letters.size(); ++i) {
    const CValue icon = Call(f, recall_scr_threat_get_solution_icon, {LetterValue(row.letters[i])});
    f.Call(refn_draw_sprite_ext, {icon, CValue(2), CValue(row.left0 + 15 * double(i)), CValue(row.top), CValue(1),
                                  CValue(1), CValue(0), f.Arg(3), CValue(1)});
  }
}

QXL_SCRIPT(scr_get_threat_pattern_sprite_string) {
  using namespace re_kit;
  std::string result = "\n";
  for (const std::string& letter : Characters(Text(f.Arg(0)))) {
    const CValue icon = Call(f, recall_scr_threat_get_solution_icon, {CValue(letter.c_str())});
    const CValue name = IsNumber(icon) || icon.Kind() == VALUE_REF ? f.Call(refn_sprite_get_name, {icon}) : CValue();
    result += "[" + Text(name) + ",2]";
  }
  f.Return(CValue(result.c_str()));
}

RE_BIND_SCRIPT(scr_draw_threat_pattern)
RE_BIND_SCRIPT(scr_hoverable_threat_pattern)
RE_BIND_SCRIPT(scr_draw_threat_pattern_tooltip)
RE_BIND_SCRIPT(scr_get_threat_pattern_sprite_string)
