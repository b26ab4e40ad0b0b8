// Two one-line interface scripts, each bound under its own global name: the
// divider between the two halves of the half-screen menus, and the caller's
// interact icon.
// Invariant: the divider is frame 0 of its sprite at (237, 0), unscaled and
// untinted, on whatever target the caller draws to.
#include "game/frame/FrameNames.h"
#include "game/ui/KitNames.h"

namespace divider_icon {

constexpr int kDividerSprite = 4280, kInteractIcon = 2421;
constexpr double kDividerX = 237;

inline CFunctionBinding di_draw_sprite{"draw_sprite"};
inline CVariableBinding di_interact_icon{"interact_icon"};

}  // namespace divider_icon

QXL_SCRIPT(scr_ui_draw_divider) {
  using namespace divider_icon;
  f.Call(di_draw_sprite, {CValue(kDividerSprite), CValue(0), CValue(kDividerX), CValue(0)});
}

QXL_SCRIPT(scr_set_interact_icon) { f.Self(divider_icon::di_interact_icon) = CValue(divider_icon::kInteractIcon); }

GAME_BIND_SCRIPT(scr_ui_draw_divider)
GAME_BIND_SCRIPT(scr_set_interact_icon)
