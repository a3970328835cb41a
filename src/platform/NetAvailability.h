// Whether the internet can be reached, from the system's view of the
// network: a route to a fixed public address exists (a UDP socket is
// connected to it, which sends nothing and resolves no name). Synchronous
// and quick. Callers: the store client and the network-connected query.
#pragma once

bool NetAvailability_IsInternetAvailable();
// The probed address (an IPv4 or IPv6 literal); null puts back the default.
void NetAvailability_SetProbeAddress(const char* address);
