// The value area's start-up registration: the struct model's property hooks.
// Idempotent; registers the platform area first.
#pragma once

void Value_Register();
