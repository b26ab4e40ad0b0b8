// The net area's start-up registration: idempotent, registers the areas it
// is built on first.
#pragma once

void Net_Register();
// Adds the HTTP entries to the runner-interface table (Net_Register does).
void Net_ProvideRunnerInterface();
