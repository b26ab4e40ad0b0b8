// The named-colour table and colour arguments. The table is one struct that
// the whole library shares (the parser, the element setters, the colour
// getter and setter), so a colour added later is seen by every holder.
// Colours are 0xBBGGRR numbers; a few members are written here in RGB order
// and turned around as the table is built.
// Invariant: the table is built once, by the first call of
// `__quill_config_colours`, and never replaced; a looked-up colour is its
// member's low 24 bits.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace {

// Exchanges the lowest and the third byte (RGB <-> BGR); the rest stays.
CValue RgbToBgr(int64_t rgb) {
  return CValue::Int64((rgb & ~int64_t(0xFF00FF)) | ((rgb & 0xFF) << 16) | ((rgb >> 16) & 0xFF));
}

}  // namespace

QXL_SCRIPT(__quill_config_colours) {
  // One colour a line, name then value.
  // clang-format off
  f.Return(TextStatic(qxl_id___quill_config_colours, var__colours, [&] {
    return StructOf(f, {
        // The engine's own colour constants.
        "c_aqua", 16776960.0,
        "c_black", 0.0,
        "c_blue", 16711680.0,
        "c_dkgray", 4210752.0,
        "c_dkgrey", 4210752.0,
        "c_fuchsia", 16711935.0,
        "c_gray", 8421504.0,
        "c_green", 32768.0,
        "c_grey", 8421504.0,
        "c_lime", 65280.0,
        "c_ltgray", 12632256.0,
        "c_ltgrey", 12632256.0,
        "c_maroon", 128.0,
        "c_navy", 8388608.0,
        "c_olive", 32896.0,
        "c_orange", 4235519.0,
        "c_purple", 8388736.0,
        "c_red", 255.0,
        "c_silver", 12632256.0,
        "c_teal", 8421376.0,
        "c_white", 16777215.0,
        "c_yellow", 65535.0,
        // Written in RGB order.
        "c_coquelicot", RgbToBgr(0xFF3800),
        "c_smaragdine", RgbToBgr(0x50C875),
        "c_xanadu", RgbToBgr(0x738678),
        "c_amaranth", RgbToBgr(0xE52B50),
        // The game's interface colours.
        "c_dashboard", 10016926.0,
        "c_dashboard_bold", 3007807.0,
        "c_dashboard_glow", 4052409.0,
        "c_dashboard_o", 2565503.0,
        "c_dashboard_glow_o", 4088278.0,
        "c_menu_bg", 1448724.0,
        "c_white_text", 14482941.0,
        "c_vanilla_text", 12382445.0,
        "c_slightly_yellow", 11135484.0,
        "c_dark_white", 1081392573.0,  // wider than 24 bits: lookups mask it
        "c_keyword", 10203773.0,
        "c_bonus_pos", 3656873.0,
        "c_bonus_neg", 5993189.0,
        "c_map_bg_col", 14351331.0,
    });
  }).Get());
  // clang-format on
}

QXL_GLOBAL_SCRIPT(__quill_config_colours) {
  Global(var___quill_config_colours) = CValue::Method(&qxl_Script___quill_config_colours, nullptr);
}

QXL_SCRIPT(__quill_process_colour) {
  const CValue colours = TextStatic(qxl_id___quill_process_colour, var__colors_struct, [&] {
                           return f.Call(qxl_Script___quill_config_colours);
                         }).Get();
  const CValue& colour = f.Arg(0);
  if (!f.Call(fn_is_string, {colour}).Bool()) {
    f.Return(colour);
    return;
  }
  if (!f.Call(fn_variable_struct_exists, {colours, colour}).Bool()) {
    f.Call(qxl_Script___quill_error,
           {"Colour \"", colour, "\" not recognised. Please add it to __quill_config_colours()"});
    return;
  }
  // The engine's integer conversion clamps, and NaN gives 0.
  const CValue member = f.Call(fn_variable_struct_get, {colours, colour});
  f.Return(CValue::Int64(member.Int64Value() & 0xFFFFFF));
}
