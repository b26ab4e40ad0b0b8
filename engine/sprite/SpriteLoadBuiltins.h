// The run-time sprite built-ins of the "Resource.." group (sprite_add,
// sprite_add_ext, sprite_replace, sprite_duplicate, sprite_assign,
// sprite_merge, the surface ones, sprite_set_alpha_from_sprite and
// sprite_delete). Invariant: they only replace placeholders already in the
// group's list, so no built-in id moves.
#pragma once

// Chains the group's registration so the bodies replace their placeholders.
void SpriteLoadBuiltins_Install();
