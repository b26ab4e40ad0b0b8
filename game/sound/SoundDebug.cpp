// The developer's sound list: the effects of audio group 0 by name, twenty
// rows at a time at the top left of the interface; the wheel scrolls, the
// row under the pointer lights up and a click plays its sound once.
// Invariants: rows stay in ascending byte order of their names (upper case
// first) with each asset beside its own name; the scroll never passes the
// last full page nor goes below 0.
#include <algorithm>

#include "game/sound/SoundKit.h"

namespace sound_debug {

using namespace sound_kit;

constexpr int kPanelFont = 7;
constexpr int kRowColour = 4235519;  // orange
constexpr int kHoverColour = 65535;  // yellow

struct Shown {
  int from, to;  // rows from .. to - 1
};
Shown Rows(const CScriptFrame& f) {
  const int start = f.Self(mu_sfx_start).Int();
  return {start, std::min(start + f.Self(mu_max_sfxs).Int(), f.Self(mu_audio_assets).Int())};
}

}  // namespace sound_debug

QXL_EVENT(obj_sound_debug, Create, 0) {
  using namespace sound_debug;
  TkSelfSetX(f, CValue(8));
  TkSelfSetY(f, CValue(20));
  f.Self(mu_text_sep) = CValue(10);
  f.Self(mu_max_sfxs) = CValue(20);
  f.Self(mu_sfx_start) = CValue(0);
  f.Self(mu_sfx_hovered) = CValue(-1);
  const CValue assets = f.Call(mufn_audio_group_get_assets, {CValue(0)});
  f.Self(mu_audio_asset) = assets;
  const int n = assets.Kind() == VALUE_ARRAY ? int(assets.Length()) : 0;
  f.Self(mu_audio_assets) = CValue(n);
  const CValue list = f.Call(mufn_ds_list_create);
  for (int i = 0; i < n; ++i) f.Call(mufn_ds_list_add, {list, f.Call(mufn_audio_get_name, {assets[i]})});
  f.Call(mufn_ds_list_sort, {list, CValue(true)});
  for (int i = 0; i < n; ++i) {
    const CValue name = f.Call(mufn_ds_list_find_value, {list, CValue(i)});
    f.Self(mu_sfx_name)[i] = name;
    f.Self(mu_audio_asset)[i] = f.Call(mufn_asset_get_index, {name});
    f.Call(mufn_draw_set_font, {CValue(kPanelFont)});
    f.Self(mu_sfx_w)[i] = f.Call(mufn_string_width, {name});
  }
  f.Call(mufn_ds_list_destroy, {list});
}

QXL_EVENT(obj_sound_debug, Step, 0) {
  using namespace sound_debug;
  const double mx = CValue(Global(var_MX)).Real(), my = CValue(Global(var_MY)).Real();
  const int n = f.Self(mu_audio_assets).Int(), page = f.Self(mu_max_sfxs).Int();
  if (Flag(f.Call(mufn_mouse_wheel_down))) {
    f.Self(mu_sfx_start) = CValue(std::max(0, std::min(f.Self(mu_sfx_start).Int() + 1, n - page)));
  }
  if (Flag(f.Call(mufn_mouse_wheel_up))) f.Self(mu_sfx_start) = CValue(std::max(0, f.Self(mu_sfx_start).Int() - 1));
  f.Self(mu_sfx_hovered) = CValue(-1);
  const double x = SelfX(f), y = SelfY(f), sep = f.Self(mu_text_sep).Real();
  const Shown rows = Rows(f);
  for (int i = rows.from; i < rows.to; ++i) {
    const double top = y + (i - rows.from) * sep;
    // The right end of the name counts; the next row's top belongs to the next row.
    if (x <= mx && mx <= x + f.Self(mu_sfx_w)[i].Real() && top <= my && my < top + sep) {
      f.Self(mu_sfx_hovered) = CValue(i);
    }
  }
  const int hovered = f.Self(mu_sfx_hovered).Int();
  if (hovered != -1 && Flag(Game_CallByName(f, mucall_scr_input_lclick_pressed))) {
    f.Call(mufn_audio_play_sound, {f.Self(mu_audio_asset)[hovered].Get(), CValue(1), CValue(false)});
  }
}

QXL_EVENT(obj_sound_debug, Draw, 73) {
  using namespace sound_debug;
  Game_CallByName(f, mucall_scr_draw_gui_begin);
  f.Call(mufn_draw_set_font, {CValue(kPanelFont)});
  f.Call(mufn_draw_set_halign, {CValue(0)});
  f.Call(mufn_draw_set_valign, {CValue(0)});
  const double x = SelfX(f), y = SelfY(f), sep = f.Self(mu_text_sep).Real();
  const int hovered = f.Self(mu_sfx_hovered).Int();
  const Shown rows = Rows(f);
  for (int i = rows.from; i < rows.to; ++i) {
    Game_CallByName(f, mucall_scr_draw_text_outline,
                    {CValue(x), CValue(y + (i - rows.from) * sep), f.Self(mu_sfx_name)[i].Get(),
                     CValue(i == hovered ? kHoverColour : kRowColour), CValue(Global(var_MENU_COL))});
  }
  Game_CallByName(f, mucall_scr_draw_gui_end);
}
