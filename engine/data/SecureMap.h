// Secure map files and buffers (ds_map_secure_*): maps bound to the machine
// that wrote them. The layout: the 80-character machine prefix, then the
// Base64 text of the map's compact JSON and its zero byte, nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// No map was made: the data is short or its prefix is not this machine's.
constexpr int32_t kSecureMapNoMap = -2;

// Reads secure data of length bytes: kSecureMapNoMap, else the index of the
// new map (-1 when what follows the prefix does not parse to an object).
int32_t SecureMap_Decode(const uint8_t* bytes, std::size_t length);

// Gives the four ds_map_secure_* names of the DS group their bodies.
void SecureMap_ProvideBuiltins();
