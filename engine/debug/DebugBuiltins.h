// The debug overlay's built-ins: they take the places of their placeholders
// in the graphic group's list, so their ids do not move.
#pragma once

// Wraps the installed graphic group so that its registration ends with the
// bodies bound; Bind replaces registered placeholders at once.
void DebugBuiltins_Install();
void DebugBuiltins_Bind();
