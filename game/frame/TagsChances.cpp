// Tag strings, random assets of a tag, percent chances and the n-th nearest
// instance. Tags keep a leading "!" (the matching code reads it), and empty
// entries stay: an empty string is one empty tag, a trailing "," one more.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

namespace tags_chances {

std::string TagOf(const std::string& text) {
  const size_t comma = text.find(',');
  return comma == std::string::npos ? text : text.substr(0, comma);
}

}  // namespace tags_chances

QXL_SCRIPT(scr_string_get_tag) {
  const CValue text = f.Arg(0);
  f.Return(CValue(tags_chances::TagOf(text.Text() != nullptr ? text.Text() : "").c_str()));
}

QXL_SCRIPT(scr_string_get_tags_arr) {
  const CValue arg = f.Arg(0);
  std::string rest = arg.Text() != nullptr ? arg.Text() : "";
  Text_ReplaceAll(&rest, " ", "");
  // One entry more than there are commas: "a, !b," loses its space to become "a,!b," and yields
  // three entries, "a", "!b" and "".
  int32_t entries = 1;
  for (char c : rest) entries += c == ',' ? 1 : 0;
  CValue tags = f.Call(fn_array_create, {CValue(0)});
  for (int32_t i = 0; i < entries; ++i) {
    const std::string tag = tags_chances::TagOf(rest);
    tags[i] = CValue(tag.c_str());
    // The tag is the front of the remaining text, so tag plus comma matches at 0 and the erase
    // brings the next tag forward. The last entry has no comma after it and nothing is erased.
    const size_t at = rest.find(tag + ",");
    if (at != std::string::npos) rest.erase(at, tag.size() + 1);
  }
  f.Return(tags);
}

QXL_SCRIPT(scr_get_random_asset_from_tag) {
  const CValue names = f.Call(fn_tag_get_assets, {f.Arg(0)});
  f.Call(fn_show_debug_message, {CValue("Adding assets from tag: ") + f.Call(fn_string, {f.Arg(0)})});
  f.Call(fn_show_debug_message, {CValue("assets found: ") + f.Call(fn_string, {CValue(names.Length())})});
  // irandom can return its upper bound, so the bound is the last index and not the length.
  const int32_t pick = f.Call(fn_irandom, {CValue(names.Length() - 1)}).Int();
  f.Return(f.Call(fn_asset_get_index, {names[pick]}));
}

QXL_SCRIPT(scr_percent_chance) {
  // The draw is a whole number from 0 to 100, both included: for an argument of 50 the draws 0 to
  // 49 succeed and 50 fails, and for 0 none succeeds.
  const double draw = f.Call(fn_irandom, {CValue(100)}).Real();
  f.Return(CValue(draw < f.Arg(0).Real() - 0.00002));
}

QXL_SCRIPT(scr_instance_nth_nearest) {
  const CValue x = f.Arg(0), y = f.Arg(1), object = f.Arg(2);
  const int32_t count = f.Call(fn_instance_number, {object}).Int();
  int32_t n = f.Arg(3).Int();
  // Asking for the 5th of 3 gives the 3rd. With no instances n ends as 1, and the count test below
  // keeps the result at -4.
  if (n > count) n = count;
  if (n < 1) n = 1;
  const CValue queue = f.Call(fn_ds_priority_create);
  QXL_WITH(w, f, object) {
    // Runs as each instance in turn, so the distance is that instance's own. It serves as the
    // priority, and the n-th removal of the smallest is the answer.
    w.Call(fn_ds_priority_add, {queue, CValue(Script_Instance(w.Self())->m_id), w.Call(fn_distance_to_point, {x, y})});
  }
  CValue result(-4);
  if (count > 0) {
    for (int32_t i = 0; i < n; ++i) result = f.Call(fn_ds_priority_delete_min, {queue});
  }
  f.Call(fn_ds_priority_destroy, {queue});
  f.Return(result);
}

GAME_BIND_SCRIPT(scr_string_get_tag)
GAME_BIND_SCRIPT(scr_string_get_tags_arr)
GAME_BIND_SCRIPT(scr_get_random_asset_from_tag)
GAME_BIND_SCRIPT(scr_percent_chance)
GAME_BIND_SCRIPT(scr_instance_nth_nearest)
