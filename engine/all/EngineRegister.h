// Registers every engine area in layer order. The program's start-up calls
// this once before anything else; each area's own `<Area>_Register()` is
// idempotent, so test programs may call any subset instead.
#pragma once

void Engine_Register();
