// The graphics area's one registration entry. Idempotent: a second call does
// nothing.
#pragma once

void Graphics_Register();
