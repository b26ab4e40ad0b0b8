// The audio area's start-up registration: idempotent, registers the areas
// the audio library is built on first.
#pragma once

void Audio_Register();
