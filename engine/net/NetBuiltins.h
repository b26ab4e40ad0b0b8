// The "Networking.." built-in group: the 17 network_ built-ins in their
// fixed order, over the socket table.
#pragma once

// Clears every socket slot, then registers the built-ins.
void Network_InitFunctions();
