// The room area's start-up registration: the ROOM loader, the room entries
// of the data-file reader's hooks and of Room_Hooks, and the instance id map
// behind id lookups. Idempotent; registers the areas below first.
#pragma once

void Room_Register();
