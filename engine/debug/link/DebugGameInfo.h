// The game-information reply: the loaded game's code entries, objects with
// their event handlers, scripts, built-in and variable names, room creation
// code and timelines. Invariant: the reply is complete in the buffer (its
// length word filled) before anything sends it, and the naming threshold is
// raised only once every variable name it covers has been written.
#pragma once

class IBuffer;

// Writes the whole reply from the buffer's start; the caller sends it.
void Debug_SendGameInfo(IBuffer* out);
