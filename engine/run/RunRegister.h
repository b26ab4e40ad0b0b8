// The run area's start-up registration. Idempotent; registers the data area
// first.
#pragma once

void Run_Register();
