// Delivery of asynchronous events (Other 60 and up) to instances, the step
// of the data area's asynchronous pass that needs the object table.
// Invariant: one delivery is one dispatch pass: it takes a stamp from
// DispatchCounter, so an instance created by a handler of the event does not
// receive that same event, and it visits each live instance once, through its
// own object, in the order of the per-event object list.
#pragma once

#include <cstdint>

// Runs event (7, number) on every live instance whose object defines it (own
// or inherited handler with code), under the nesting guard. Unlike the frame
// passes it runs while a room change is pending and without a room: results
// of asynchronous work are never dropped. Script errors propagate to the
// caller (the asynchronous pass ends the request and rethrows).
void Object_DispatchAsyncEvent(int32_t number);
