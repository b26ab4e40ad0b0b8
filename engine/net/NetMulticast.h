// Broadcast and link-local multicast: the process-wide set of interfaces
// with a link-local IPv6 address, rebuilt when the system reports a change.
// Invariants: only the change flag crosses threads (atomic exchange); the
// set and every socket's joined set are touched with SocketMutex held; a
// socket's joined set names exactly the interfaces it is a member of
// FF02::1 on.
#pragma once

#include <cstdint>
#include <set>

// Marks the interface set stale (any thread).
void Network_OnInterfaceChange();
// Rebuilds the set when it is stale or the system reported a change since
// the last call; true when it did.
bool Network_RefreshInterfaces();
// The current set of link-local interface indices.
const std::set<uint32_t>& Network_LinkLocalInterfaces();
// Closes the change listener (shutdown).
void Network_StopInterfaceListener();
