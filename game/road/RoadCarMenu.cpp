// The radial car menu's state as the Create builds it: the eleven base
// options with their icons and click boxes, the five modes with the options
// each offers in fan order, and every slot's place on the upper half circle.
// The black-out list names a sixth option after its five, which its count
// keeps out of every loop, so it is never offered.
// Invariant: for every mode i and slot j below cm_options[i], cm_o_id[i][j]
// names the base option whose cm_option equals cm_o[i][j].
#include "game/road/RoadSetup.h"

namespace road_setup {

using namespace road_kit;

namespace {

constexpr int kBaseOptions = 11, kModes = 5;
constexpr double kFanRadius = 80;

// A name's position in this table is the id that CarMenu stores in cm_o_id, and kOptionIcons is
// read with the same index, so the two tables must be reordered together. "tow", for example, is
// index 5 in both.
const char* const kOptionNames[kBaseOptions] = {"inventory", "sleep", "map",      "leave",    "journal", "tow",
                                                "walk",      "phone", "tollmere", "calendar", "music"};
// Entries 3 ("leave") and 8 ("tollmere") share one icon, so those two options also end up with the
// same frame count and click box.
const char* const kOptionIcons[kBaseOptions] = {"spr_cm_icon_inventory", "spr_cm_icon_sleep",   "spr_cm_icon_map",
                                                "spr_cm_icon_leave",     "spr_cm_icon_journal", "spr_cm_icon_tow",
                                                "spr_cm_icon_walk",      "spr_cm_icon_phone",   "spr_cm_icon_leave",
                                                "spr_cm_icon_calendar",  "spr_cm_icon_music"};

struct Mode {
  // Must not exceed the number of names: the slot loops read cm_o for each j below it, and a slot
  // without a name would get no id.
  int count;
  std::initializer_list<const char*> names;
};
const Mode kModeList[kModes] = {
    {6, {"inventory", "sleep", "journal", "calendar", "music", "map"}},
    {5, {"inventory", "journal", "calendar", "music", "map"}},
    {7, {"inventory", "sleep", "journal", "calendar", "music", "map", "leave"}},
    {5, {"inventory", "sleep", "tow", "walk", "phone", "tollmere"}},
    {3, {"inventory", "calendar", "map"}},
};

// Gives a bounding box edge relative to the sprite's origin, so a box can be placed by adding the
// option's position. A left edge at 2 with an x offset of 16 gives -14. A sprite that fails
// SpriteOk gives 0, which collapses its box to a point.
double Box(const CScriptFrame& f, const CValue& sprite, const CFunctionBinding& edge, const CFunctionBinding& origin) {
  if (!SpriteOk(f, sprite)) return 0;
  return Num(f.Call(edge, {sprite})) - Num(f.Call(origin, {sprite}));
}

}  // namespace

// Works in passes, each reading what an earlier one stored: base options, click boxes, mode rows,
// ids, per-slot animation state, then fan positions. Moving a pass up would make it read fields
// that are not filled yet.
void CarMenu(const CScriptFrame& f) {
  RC_SET(cm_active, false);
  RC_SET(cm_active_mode, "tween");
  RC_SET(cm_tween_t, 0);
  RC_SET(cm_tween_time, 30);
  RC_SET(cm_alpha, 0);
  const double frameH = SpriteH(f, Asset(f, "spr_cm_frame"));
  for (int k = 0; k < kBaseOptions; ++k) {
    f.Self(rc_cm_option)[k] = CValue(kOptionNames[k]);
    f.Self(rc_cm_option_sprite)[k] = Asset(f, kOptionIcons[k]);
  }
  for (int k = 0; k < kBaseOptions; ++k) {
    const CValue s = At(f, rc_cm_option_sprite, k);
    f.Self(rc_cm_option_x1)[k] = CValue(Box(f, s, rfn_sprite_get_bbox_left, rfn_sprite_get_xoffset));
    f.Self(rc_cm_option_x2)[k] = CValue(Box(f, s, rfn_sprite_get_bbox_right, rfn_sprite_get_xoffset));
    f.Self(rc_cm_option_y1)[k] = CValue(Box(f, s, rfn_sprite_get_bbox_top, rfn_sprite_get_yoffset));
    f.Self(rc_cm_option_y2)[k] = CValue(Box(f, s, rfn_sprite_get_bbox_bottom, rfn_sprite_get_yoffset));
  }
  f.Self(rc_cm_radial_sprite) = Asset(f, "spr_cm_radial_pointer");
  RC_SET(cm_radial_ii, 0);
  RC_SET(cm_radial_iis, SpriteN(f, f.Self(rc_cm_radial_sprite).Get()));
  RC_SET(cm_radial_alpha, 0.3);
  f.Self(rc_cm_notification_sprite) = Asset(f, "spr_cm_notification");
  const CValue badge = f.Self(rc_cm_notification_sprite).Get();
  RC_SET(cm_notification_sprite_h, SpriteH(f, badge));
  RC_SET(cm_notification_x, 4);
  RC_SET(cm_notification_y, -17);
  RC_SET(cm_notification_text_x, SpriteW(f, badge) * 0.5 - 1);
  // Reads back the height stored a few lines above, so that assignment has to stay first.
  RC_SET(cm_notification_text_y, R(f, rc_cm_notification_sprite_h) * 0.5);
  RC_SET(cm_option_pressed, -1);
  RC_SET(cm_option_hovered, -1);
  RC_SET(gp_cm_option, 0);
  RC_SET(cm_radial_active, true);
  RC_SET(cm_mode, 0);
  for (int i = 0; i < kModes; ++i) {
    f.Self(rc_cm_options)[i] = CValue(kModeList[i].count);
    int j = 0;
    // Stores the whole list, including names past the count; the count written above is what keeps
    // the later loops from reaching them.
    for (const char* name : kModeList[i].names) f.Self(rc_cm_o)[i][j++] = CValue(name);
  }
  for (int i = 0; i < kModes; ++i) {
    for (int j = 0; j < kModeList[i].count; ++j) {
      f.Self(rc_cm_o_available)[i][j] = CValue(true);
      const CValue name = f.Self(rc_cm_o)[i][j].Get();
      for (int k = 0; k < kBaseOptions; ++k) {
        // Turns the name into its base index: slot 2 of mode 0 is "journal", which gives id 4. A
        // name missing from kOptionNames would leave the slot without an id, and the next pass
        // reads that id.
        if (IsText(name, kOptionNames[k])) f.Self(rc_cm_o_id)[i][j] = CValue(k);
      }
    }
  }
  for (int i = 0; i < kModes; ++i) {
    for (int j = 0; j < kModeList[i].count; ++j) {
      const int id = f.Self(rc_cm_o_id)[i][j].Int();
      f.Self(rc_cm_option_ii)[i][j] = CValue(0);
      f.Self(rc_cm_option_iis)[i][j] = CValue(SpriteN(f, At(f, rc_cm_option_sprite, id)));
      f.Self(rc_cm_option_blend)[i][j] = CValue(kWhite);
      f.Self(rc_cm_option_blend_t)[i][j] = CValue(0);
    }
  }
  RC_SET(cm_option_blend_full, 4210752);
  RC_SET(cm_option_blend_time, 20);
  RC_SET(cm_base_x, 0);
  RC_SET(cm_base_y, 50 - frameH * 0.5);
  RC_SET(cm_tween_center_x, 0);
  RC_SET(cm_tween_center_y, -50);
  RC_SET(cm_options_is, 0.2);
  const double baseX = R(f, rc_cm_base_x), baseY = R(f, rc_cm_base_y);
  for (int i = 0; i < kModes; ++i) {
    // Each option gets an equal slice of the half circle: 36 degrees with five options, 30 with
    // six.
    const double w = 180.0 / kModeList[i].count;
    for (int j = 0; j < kModeList[i].count; ++j) {
      // Aims at the middle of the slice, going from left to right. With five options the angles
      // are 162, 126, 90, 54 and 18, so the fan is symmetric and the third option sits straight
      // above the base point.
      const CValue a(180 - w * j - w * 0.5);
      const CValue gx = baseX + f.Call(rfn_lengthdir_x, {CValue(kFanRadius), a});
      const CValue gy = baseY + f.Call(rfn_lengthdir_y, {CValue(kFanRadius), a});
      f.Self(rc_cm_goal_x)[i][j] = gx;
      f.Self(rc_cm_goal_y)[i][j] = gy;
      f.Self(rc_cm_x)[i][j] = CValue(0);
      f.Self(rc_cm_y)[i][j] = CValue(0);
    }
  }
}

}  // namespace road_setup
