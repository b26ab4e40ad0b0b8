// Sequence elements as rooms see them: the sequence area answers the room's
// SequenceElement_Hooks (the layer_sequence_* built-ins) and draws sequence
// elements for the room renderer.
#pragma once

#include <cstdint>

class RoomLayer;
struct LayerElement;

// Fills SequenceElement_Hooks from the sequence manager's tables and the
// room renderer's sequence element entry.
void SequenceElements_InstallHooks();

// The layer draw pass's entry for a sequence element: its instance made
// ready for drawing, then its evaluated tracks drawn under the element's
// placement (world matrix, sequence stack and render states put back).
void Layer_DrawSequence(RoomLayer* layer, LayerElement* element);
// Clip masks being drawn (0 outside a draw).
int32_t Sequence_ClipMaskDepth();
// The renderer's entry alone (SequenceElements_InstallHooks calls it).
void SequenceElementDraw_InstallHooks();
