// The traits page's list: one text element per trait the player holds, its
// height and place, the highlight box behind its title, and the scroll range
// and thumb of the whole list.
// Invariants: block i starts 4 pixels below the end of block i - 1 (the
// first at 12); `tsbb_h` stays within 10 .. the track's height; the scroll
// offset itself is left to the Step.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/journal/JournalKit.h"
#include "game/journal/JournalNames.h"

namespace journal_traits {

constexpr int kTitleFont = 43, kDescFont = 7, kUnlockFont = 4;

std::string FontName(const CScriptFrame& f, int font) {
  return journal::Text(f.Call(jnfn_font_get_name, {CValue(font)}));
}

double Width(const CScriptFrame& f, const CValue& text) { return f.Call(jnfn_string_width, {text}).Real(); }

void Build(const CScriptFrame& f, const CValue& j) {
  using journal::Call;
  const CValue stats = journal::Obj(f, "obj_stats_controller");
  const int n = journal::Exists(f, "obj_stats_controller") ? f.Of(stats, jn_traits).Int() : 0;
  const double tx = f.Of(j, jn_traits_x).Real();
  const std::string titleFont = FontName(f, kTitleFont), descFont = FontName(f, kDescFont);
  const std::string unlockFont = FontName(f, kUnlockFont);
  for (int i = 0; i < n; ++i) {
    f.Call(fn_draw_set_font, {CValue(kTitleFont)});
    const int k = f.Call(fn_irandom, {CValue(8)}).Int();
    const std::string indent(static_cast<size_t>(k < 0 ? 0 : k), ' ');
    const double w = Width(f, CValue(indent.c_str()));
    const CValue t = f.Of(stats, jn_trait)[i].Get();
    const CValue name = Call(f, jnc_scr_trait_get_name, {t});
    const std::string desc = journal::Text(Call(f, jnc_scr_trait_get_desc, {t})) + "[" + unlockFont + "]" +
                             "\n[#646899]Unlock: " + journal::Text(Call(f, jnc_scr_trait_get_unlock_desc, {t}));
    const std::string text = "[fa_left][fa_top][" + titleFont + "][#E7E9DB]" + indent + journal::Text(name) +
                             "[color][#132116][" + descFont + "]\n\n" + desc;
    const CValue element = Call(f, jnc_quill, {CValue(text.c_str())});
    Game_CallMember(f, element, jn_starting_format, {CValue(descFont.c_str()), CValue("c_menu_bg")});
    Game_CallMember(f, element, jn_wrap, {f.Of(j, jn_trait_desc_w).Get()});
    f.Of(j, jn_trait_text_scrib)[i] = element;
    f.Of(j, jn_trait_text_h)[i] = CValue(journal::Num(Game_CallMember(f, element, jn_get_height)));
    if (i == 0) {
      f.Of(j, jn_trait_text_y)[i] = CValue(12);
    } else {
      f.Of(j, jn_trait_text_y)[i] = f.Of(j, jn_trait_text_y)[i - 1].Get() + f.Of(j, jn_trait_text_h)[i - 1].Get() + 4;
    }
    f.Call(fn_draw_set_font, {CValue(kTitleFont)});
    const double top = f.Of(j, jn_trait_text_y)[i].Real();
    f.Of(j, jn_trait_rect_x1)[i] = CValue(tx + w - 2);
    f.Of(j, jn_trait_rect_y1)[i] = CValue(top + 3);
    f.Of(j, jn_trait_rect_x2)[i] = CValue(tx + w + Width(f, name));
    f.Of(j, jn_trait_rect_y2)[i] = CValue(top + f.Call(jnfn_string_height, {name}).Real() - 1);
  }
  const double max = n > 0 ? f.Of(j, jn_trait_rect_y2)[n - 1].Real() - 64 : 0;
  f.Of(j, jn_trait_scroll_max) = CValue(max);
  const double track = f.Of(j, jn_trait_scroll_bar_h).Real();
  double thumb = track - max;
  if (thumb < 10) thumb = 10;
  if (thumb > track) thumb = track;
  f.Of(j, jn_tsbb_h) = CValue(thumb);
  f.Of(j, jn_tsbb_y) = CValue(0);
}

}  // namespace journal_traits

QXL_SCRIPT(scr_journal_set_trait_text) {
  // There is one journal: it is built whether the journal itself or the
  // traits part calls.
  if (!journal::Exists(f, "obj_journal")) return;
  QXL_WITH(w, f, journal::Journal(f)) { journal_traits::Build(f, w.SelfValue()); }
}
JN_BIND_SCRIPT(scr_journal_set_trait_text)
