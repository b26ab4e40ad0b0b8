// The script side of HTTP: the request built-ins, the connect time-out, the
// header text made from a ds_map, and the completions that turn a finished
// request into the map of the asynchronous HTTP event (62).
// Invariants: a request built-in returns the id its request takes (the
// counter read just before the start) or -1 having started nothing; a target
// buffer's use count is raised once per download and lowered exactly once,
// by the completion or, when the request is dropped, by its cleanup.
#pragma once

#include <cstdint>
#include <string>

#include "engine/data/Async.h"

constexpr int32_t kHttpDefaultConnectTimeout = 60000;
constexpr int32_t kHttpMaxConnectTimeout = 600000;

// The eight built-ins in their place at the end of the file group.
void HttpBuiltins_Register();

// The time-out the request built-ins hand on, kept within 1 .. 600000 ms.
int32_t Http_ConnectTimeout();
void Http_SetConnectTimeout(int32_t milliseconds);

// Header lines "key: value\r\n" of every entry of the map in its order,
// under DsMutex; "" for an index that names no map. A "Content-Length" entry
// (any case) of 0 or more lowers *bodySize to its value and is written with
// the final *bodySize; a "Cookie" entry (any case) sets *cookie. Keys and
// values that are not strings are written as their text.
std::string Http_HeadersFromDsMap(int32_t map, int32_t* bodySize, bool* cookie);

// Completions (Async completion signature), each building the event-62 map.
int32_t Http_OnStringDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap);
int32_t Http_OnFileDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap);
int32_t Http_OnBufferDone(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap);
