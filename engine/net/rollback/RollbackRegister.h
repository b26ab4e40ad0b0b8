// Start-up of the rollback layer: the areas it builds on, then the room's
// rollback frame hooks. Idempotent.
#pragma once

void Rollback_Register();
