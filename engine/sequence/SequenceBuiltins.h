// The sequence built-ins of the Resource group.
// Invariant: installed by replacing the group's placeholders by name, so the
// group's order (and the built-in ids) stay as the group lists them.
#pragma once

// Puts the nine sequence_* bodies in place of their placeholders.
void SequenceBuiltins_Replace();
