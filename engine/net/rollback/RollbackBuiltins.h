// The rollback built-ins and variables: registration entry points the
// rollback layer installs as the last built-in group and in the built-in
// variable table.
#pragma once

// The "Multiplayer.." group, in its fixed order.
void Rollback_RegisterBuiltins();
// rollback_current_frame ... rollback_api_server, read-only, in order.
void Rollback_RegisterVariables();
