// The drawing built-ins see the sprite table through their hooks: which
// sprites exist and of what kind.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Error.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "tests/support/error_text.h"

namespace sprite_draw_hooks_test {

namespace {

// Checks that the drawing built-ins learn about sprites through DrawBuiltin_Hooks. Two sprites of
// different kinds are added to the table, and the hooks must report their existence and kind. An
// index past them must be unknown to the hook and make draw_sprite_direct raise its error.
TEST(SpriteDrawHooksTest, ExistenceAndKindComeFromTheTable) {
  ASSERT_NE(DrawBuiltin_Hooks.spriteExists, nullptr);
  ASSERT_NE(DrawBuiltin_Hooks.spriteKind, nullptr);
  // The globals are created only when absent, since another test in the process may have made
  // them.
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  Sprite_Init();
  auto* skeleton = new CSprite();
  skeleton->kind = SPRITE_SKELETON;
  const int32_t s = Sprite_Add(skeleton, "skeleton");
  const int32_t b = Sprite_Add(new CSprite(), "bitmap");
  EXPECT_TRUE(DrawBuiltin_Hooks.spriteExists(s));
  EXPECT_EQ(DrawBuiltin_Hooks.spriteKind(s), int32_t(SPRITE_SKELETON));
  EXPECT_EQ(DrawBuiltin_Hooks.spriteKind(b), int32_t(SPRITE_BITMAP));
  EXPECT_FALSE(DrawBuiltin_Hooks.spriteExists(b + 1));
  EXPECT_EQ(MessageOf([&] { draw_sprite_direct(nullptr, b + 1, 0, 0, 0); }),
            "Unable to render sprite " + std::to_string(b + 1) + "\n");
  Sprite_FreeAll();
}

}  // namespace

}  // namespace sprite_draw_hooks_test
