// The engine's text form of a value, as messages and the text getter need it.
// Invariant: only appends; never raises for the kinds it is given except the
// unset kind, which has no text ("STRING argument is unset").
#pragma once

#include <string>

struct RValue;

void Value_AppendText(std::string* out, const RValue* v);
