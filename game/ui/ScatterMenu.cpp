// obj_menu, a test bench for buttons: five sprite buttons scattered at
// random over the room, 64 pixels in from every edge. It draws nothing and
// keeps no hold on its buttons once it is gone.
// Invariant: every button's top-left corner lies in [64, room size - 64].
#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"

QXL_EVENT(obj_menu, Create, 0) {
  f.Self(tk_w) = CValue(200);
  f.Self(tk_h) = CValue(100);
  f.Self(tk_active) = CValue(false);
  f.Self(tk_buttons) = CValue(5);
  const double depth = TkSelfGet(f, "depth").Real();
  const double x = TkSelfGet(f, "x").Real(), y = TkSelfGet(f, "y").Real();
  f.Self(tk_button) = f.Call(tkfn_array_create, {CValue(0)});
  for (int k = 0; k < 5; ++k) {
    f.Self(tk_button)[k] = f.Call(qxl_Script_scr_create_button,
                                  {CValue(x), CValue(y), CValue(depth), CValue(1667), CValue(32), CValue(32)});
  }
  f.Call(tkfn_randomize);
  const double roomW = TkSelfGet(f, "room_width").Real(), roomH = TkSelfGet(f, "room_height").Real();
  for (f.Self(tk_i) = CValue(0); f.Self(tk_i).Real() < f.Self(tk_buttons).Real(); ++f.Self(tk_i)) {
    const CValue button = f.Self(tk_button)[f.Self(tk_i).Int()];
    f.Of(button, tk_active) = CValue(true);
    TkSet(f, button, "x", CValue(f.Call(tkfn_irandom, {CValue(roomW - 128)}).Real() + 64));
    TkSet(f, button, "y", CValue(f.Call(tkfn_irandom, {CValue(roomH - 128)}).Real() + 64));
  }
  f.Self(tk_col) = f.Call(tkfn_choose, {CValue(255), CValue(kTkWhite), CValue(16711680)});
}

// Empty, so the engine does not draw the instance's sprite either.
QXL_EVENT(obj_menu, Draw, 0) {}
