// The debug area's start-up registration: idempotent, registers the areas it
// is built on first.
#pragma once

void Debug_Register();
