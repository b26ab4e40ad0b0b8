// The machine-bound keyed digest: HMAC-SHA-1 keyed by the game's identity
// (game id words and project name of the data file) over a use label and the
// machine identifier. It ties data to one machine for one game; it protects
// nothing, since everything it is made from can be read on that machine.
// Invariant: the same game on the same machine gives the same text for a
// label, and nothing is cached, so a changed identity takes effect at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// HMAC-SHA-1 of message under key, as 40 lower-case hex digits.
std::string Hmac_Sha1Hex(const void* key, std::size_t keyLength, const void* message, std::size_t messageLength);

// The keyed digest for a label (40 lower-case hex digits).
std::string MachineKey_Digest(const char* label);

// The 80-character prefix of secure map data: the digests of the labels
// "secure-map-1" and "secure-map-2".
constexpr std::size_t kSecureMapPrefixLength = 80;
std::string MachineKey_SecureMapPrefix();
