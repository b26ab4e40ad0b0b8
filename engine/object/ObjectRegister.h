// The object area's one registration step. Invariant: idempotent; it first
// registers the areas it builds on.
#pragma once

// Installs the OBJT loader, the Game group, the object built-ins of the
// Resource group and the hooks objects, dispatch and instances fill.
void Object_Register();
