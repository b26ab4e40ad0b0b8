// The sprite built-ins of the Resource group and the sprite, texture and
// tileset queries are listed by lower areas (script, graphics, run) while
// their bodies live in the sprite area: after the engine's own start-up
// registration every one of them must be its real body.
#include <gtest/gtest.h>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"

namespace sprite_builtins_bound_test {

TEST(SpriteBuiltins, BoundAfterStartUpRegistration) {
  BuiltinFunction_Free();
  {
    CConsoleCapture quiet(PlatformConsole::Debug);
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  for (const char* name : {"sprite_exists", "sprite_get_height", "sprite_collision_mask", "sprite_get_tpe",
                           "sprite_save_strip", "sprite_flush_multi", "sprite_get_speed", "sprite_nineslice_create",
                           "sprite_get_uvs", "sprite_get_info", "sprite_get_texture", "texture_get_uvs",
                           "texture_global_scale", "texture_set_priority", "tileset_get_uvs", "tileset_get_texture"}) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_FALSE(BuiltinFunction_IsPlaceholder(index)) << name;
  }
  BuiltinFunction_Free();
}

}  // namespace sprite_builtins_bound_test
