// Sequence elements as rooms see them: the sequence area answers the room's
// SequenceElement_Hooks (the layer_sequence_* built-ins) and draws sequence
// elements for the room renderer.
#pragma once

// Fills SequenceElement_Hooks from the sequence manager's tables.
void SequenceElements_InstallHooks();
