// The stub list is written once, in its fixed order; function ids follow it.
#include "engine/run/PlatformStubs.h"

#include "engine/script/builtins/MiscBuiltins.h"

// Answers the win8_* and uwp_* script calls with a fixed result and a console line. Both handlers
// set the real 0 before they print, and neither looks at its arguments. The table binds each
// script name to one of the two handlers. It feeds PlatformStubs_Register, which hands it to the
// group registration, and PlatformStubs_List, which lends it to callers. DebugConsole has to point
// at a console before a stub runs, because the handlers call through it.
void Win8_NotSupported(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, 0.0);
  DebugConsole->Output("Windows8 functionality not supported\n");
}

// Differs from the win8 handler in its text alone, which is how the console shows which family of
// names a script has called.
void Uwp_NotSupported(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, 0.0);
  DebugConsole->Output("Windows UWP functionality not supported\n");
}

namespace {

// A row's position matters as much as its content: a new row put between the two groups would move
// uwp_livetile_tile_clear from index 33 to 34 and shift the id of every row after it. The handlers
// ignore what they are passed, so the number in a row has no effect on the answer.
const BuiltinListEntry kPlatformStubs[] = {
    {"win8_livetile_tile_notification", &Win8_NotSupported, 4},
    {"win8_livetile_tile_clear", &Win8_NotSupported, 0},
    {"win8_livetile_badge_notification", &Win8_NotSupported, 1},
    {"win8_livetile_badge_clear", &Win8_NotSupported, 0},
    {"win8_livetile_queue_enable", &Win8_NotSupported, 1},
    {"win8_appbar_enable", &Win8_NotSupported, 1},
    {"win8_appbar_add_element", &Win8_NotSupported, 6},
    {"win8_appbar_remove_element", &Win8_NotSupported, 1},
    {"win8_share_image", &Win8_NotSupported, 3},
    {"win8_share_screenshot", &Win8_NotSupported, 2},
    {"win8_share_file", &Win8_NotSupported, 3},
    {"win8_share_url", &Win8_NotSupported, 3},
    {"win8_share_text", &Win8_NotSupported, 3},
    {"win8_settingscharm_add_entry", &Win8_NotSupported, 2},
    {"win8_settingscharm_add_html_entry", &Win8_NotSupported, 3},
    {"win8_settingscharm_add_xaml_entry", &Win8_NotSupported, 4},
    {"win8_settingscharm_set_xaml_property", &Win8_NotSupported, 4},
    {"win8_settingscharm_get_xaml_property", &Win8_NotSupported, 3},
    {"win8_settingscharm_remove_entry", &Win8_NotSupported, 1},
    {"win8_search_enable", &Win8_NotSupported, 1},
    {"win8_search_disable", &Win8_NotSupported, 0},
    {"win8_search_add_suggestions", &Win8_NotSupported, 1},
    {"win8_device_touchscreen_available", &Win8_NotSupported, 0},
    {"win8_secondarytile_pin", &Win8_NotSupported, 8},
    {"win8_secondarytile_delete", &Win8_NotSupported, 1},
    {"win8_secondarytile_badge_notification", &Win8_NotSupported, 2},
    {"win8_livetile_notification_begin", &Win8_NotSupported, 1},
    {"win8_livetile_notification_secondary_begin", &Win8_NotSupported, 2},
    {"win8_livetile_notification_expiry", &Win8_NotSupported, 1},
    {"win8_livetile_notification_tag", &Win8_NotSupported, 1},
    {"win8_livetile_notification_text_add", &Win8_NotSupported, 1},
    {"win8_livetile_notification_image_add", &Win8_NotSupported, 1},
    {"win8_livetile_notification_end", &Win8_NotSupported, 0},
    {"uwp_livetile_tile_clear", &Uwp_NotSupported, 0},
    {"uwp_livetile_badge_notification", &Uwp_NotSupported, 1},
    {"uwp_livetile_badge_clear", &Uwp_NotSupported, 0},
    {"uwp_livetile_queue_enable", &Uwp_NotSupported, 1},
    {"uwp_secondarytile_pin", &Uwp_NotSupported, 8},
    {"uwp_secondarytile_delete", &Uwp_NotSupported, 1},
    {"uwp_secondarytile_badge_notification", &Uwp_NotSupported, 2},
    {"uwp_secondarytile_tile_clear", &Uwp_NotSupported, 1},
    {"uwp_secondarytile_badge_clear", &Uwp_NotSupported, 1},
    {"uwp_livetile_notification_begin", &Uwp_NotSupported, 1},
    {"uwp_livetile_notification_secondary_begin", &Uwp_NotSupported, 2},
    {"uwp_livetile_notification_expiry", &Uwp_NotSupported, 1},
    {"uwp_livetile_notification_tag", &Uwp_NotSupported, 1},
    {"uwp_livetile_notification_text_add", &Uwp_NotSupported, 1},
    {"uwp_livetile_notification_image_add", &Uwp_NotSupported, 1},
    {"uwp_livetile_notification_end", &Uwp_NotSupported, 0},
    {"uwp_livetile_notification_template_add", &Uwp_NotSupported, 1},
    {"uwp_appbar_enable", &Uwp_NotSupported, 1},
    {"uwp_appbar_add_element", &Uwp_NotSupported, 7},
    {"uwp_appbar_remove_element", &Uwp_NotSupported, 1},
    {"uwp_device_touchscreen_available", &Uwp_NotSupported, 0},
};
// Stops the build when a row is added or lost without this total being changed too. It checks the
// sum only: 32 + 22 rows would also pass, so the split in the message has to be kept right by
// hand.
static_assert(sizeof(kPlatformStubs) / sizeof(kPlatformStubs[0]) == 54, "33 + 21 platform stubs");

}  // namespace

// Lends the static table itself, which lives as long as the program, so the caller must not free
// it. A null count is accepted and skips the size.
const BuiltinListEntry* PlatformStubs_List(size_t* count) {
  if (count != nullptr) *count = sizeof(kPlatformStubs) / sizeof(kPlatformStubs[0]);
  return kPlatformStubs;
}

// Passes the same array that PlatformStubs_List exposes, so the registered names and the listed
// ones cannot drift apart.
void PlatformStubs_Register() { BuiltinGroup_RegisterList(kPlatformStubs); }
