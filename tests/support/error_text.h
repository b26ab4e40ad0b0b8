// The text of the script error a call raises, for tests that check messages.
// Invariant: only a script error is caught; anything else still fails the
// test, and a call that raises nothing gives `none` ("(no error)" unless a
// suite names its own).
#pragma once

#include <string>

#include "engine/value/Error.h"

template <class F>
std::string MessageOf(F f, const char* none = "(no error)") {
  try {
    f();
  } catch (const ZqrQXLException& e) {
    return e.what();
  }
  return none;
}
