// Start-up of the rollback layer: the areas it builds on, then the hooks it
// answers (rollback frames, managed instances, the variable-write guard),
// the "Multiplayer.." group and the rollback variables. Idempotent.
#pragma once

void Rollback_Register();
