// The labels of the destinations in view: each frame the markup of every
// shown destination's label is rebuilt (its name, bracketed and upper-cased
// when it can be chosen, over its icon line), and the icon under the pointer
// is lit through the label element's regions with its tooltip.
// Invariants: a destination out of view or removed keeps its last label;
// the last lit region is dimmed before the next one lights, in one frame;
// the region test takes the raw interface pointer against the view-shifted
// anchor (the map window's own place is not added).
#include <string>

#include "game/map/MapScreenKit.h"

namespace map_labels {

using namespace map_screen;

void Regions(const CScriptFrame& f, const CValue& e, double ax, double ay) {
  const CValue colour = Me(f, mv_dest_scrib_region_color);
  const CValue lit = Game_CallMember(f, e, msv_region_get_active);
  if (!lit.IsUndefined()) Game_CallMember(f, e, msv_region_set_active, {lit, colour, CValue(0)});
  const CValue list = Obj(f, "obj_destination_list");
  if (!Exists(f, "obj_destination_list")) return;
  const int32_t icons = Int(Field(list, mv_icons), 0);
  const CValue options = Field(list, mv_icon_option);
  // The region under the pointer is one query; each icon kind compares with it.
  const CValue under = Game_CallMember(f, e, msv_region_detect, {CValue(ax), CValue(ay), CValue(GuiX()), CValue(GuiY())});
  for (int32_t a = 0; a < icons; ++a) {
    const CValue option = Elem(options, a);
    if (!(under == option)) continue;
    SetMouseFrame(f, 2);
    Tooltip(f, {CValue(0), CValue(0), Elem(Field(list, msv_icon_title), a),
                Elem(Field(list, msv_icon_desc), a), CValue("normal")});
    Game_CallMember(f, e, msv_region_set_active, {option, colour, Me(f, mv_dest_scrib_region_blend)});
  }
}

}  // namespace map_labels

void MapScreen_Labels(const CScriptFrame& f) {
  using namespace map_labels;
  const double gx = MeN(f, mv_grid_pos_x), gy = MeN(f, mv_grid_pos_y);
  const double textY = MeN(f, mv_dest_text_y), extraY = MeN(f, mv_dest_text_extra_y);
  const CValue draw = Me(f, mv_dest_draw), exists = Me(f, mv_dest_exists);
  const int32_t n = Int(Me(f, mv_destinations), 0);
  for (int32_t d = 0; d < n; ++d) {
    if (!Flag(Elem(draw, d)) || !Flag(Elem(exists, d))) continue;
    const double ax = gx + Num(MeAt(f, mv_dest_x, d));
    double ay = gy + Num(MeAt(f, mv_dest_y, d)) - textY;
    std::string label = Str(f, MeAt(f, mv_dest_name, d));
    if (Flag(MeAt(f, mv_dest_available, d))) {
      label = "[[ " + Str(f, f.Call(msf_string_upper, {CValue(label.c_str())})) + " ]";
    }
    const std::string icons = Str(f, MeAt(f, mv_dest_icon_string, d));
    label += "\n" + icons;
    const bool hasIcons = !icons.empty();
    if (hasIcons) ay -= extraY;
    const CValue text(("[fa_center][fa_top][fnt_debug_small]" + label).c_str());
    f.Self(mv_dest_map_text)[d] = text;
    const CValue e = Element(f, text);
    if (e.Obj() == nullptr) continue;  // no text library in this build
    Game_CallMember(f, e, mv_starting_format, {CValue("fnt_debug_small"), CValue("c_white")});
    Game_CallMember(f, e, mv_line_spacing, {CValue(10)});
    if (hasIcons) Regions(f, e, ax, ay);
  }
}
