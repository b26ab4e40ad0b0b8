// One destination of the map: its sprite (blinking while one road away, lit
// while hovered; the goal's and side stops' own sprites), the animated
// marker a quest or the debug pick puts on it, and its outlined label.
// Invariants: a destination that is not present draws only its label; the
// label's alignment comes from its own text, never from the draw state.
#include "game/map/MapDrawKit.h"
#include "game/map/MapScripts.h"

namespace dest_marker_draw {

using namespace map_draw_kit;

constexpr double kGoalSprite = 3333, kSideStopSprite = 3334, kMarkerSprite = 3330;

// `v` names destination i: a number equal to it (an array names none).
bool Names(const CValue& v, int32_t i) { return IsNumber(v) && Num(v) == i; }

}  // namespace dest_marker_draw

QXL_SCRIPT(scr_map_draw_dest) {
  using namespace dest_marker_draw;
  const int32_t i = Int(f.Arg(0), 0);
  const double x = MeN(f, mv_grid_pos_x) + Num(MeAt(f, mv_dest_x, i));
  const double y = MeN(f, mv_grid_pos_y) + Num(MeAt(f, mv_dest_y, i));
  const bool available = Flag(MeAt(f, mv_dest_available, i));
  double frame = available ? MeN(f, mv_dest_pulse_ii) : 0;
  if (Names(Me(f, mv_dest_hovered), i)) frame = 1;
  CValue sprite = MeAt(f, mv_dest_sprite, i);
  if (Flag(MeAt(f, mv_dest_is_goal, i))) sprite = CValue(kGoalSprite);
  if (Flag(MeAt(f, mv_dest_is_sidestop, i))) sprite = CValue(kSideStopSprite);
  if (Flag(MeAt(f, mv_dest_exists, i))) {
    Sprite(f, sprite, frame, x, y);
    if (Names(Me(f, mv_quest_dest), i) || Names(Me(f, mv_debug_dest), i)) {
      Sprite(f, CValue(kMarkerSprite), MeN(f, mv_dest_selectable_ii), x, y);
    }
  }
  double ty = y - MeN(f, mv_dest_text_y);
  const CValue icons = MeAt(f, mv_dest_icon_string, i);
  if (!IsText(icons, "") || Names(Me(f, mv_dest_current), i)) ty -= MeN(f, mv_dest_text_extra_y);
  const CValue e = Element(f, MeAt(f, mv_dest_map_text, i));
  Member(f, e, mv_starting_format, {CValue("fnt_debug_small"), CValue("c_white")});
  Member(f, e, mv_line_spacing, {CValue(10)});
  Outlined(f, e, x, ty, CValue("c_menu_bg"), CValue(available ? "c_white_text" : "c_dark_white"));
}
GAME_BIND_SCRIPT(scr_map_draw_dest);
