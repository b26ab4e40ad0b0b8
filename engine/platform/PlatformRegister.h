// The platform area's start-up registration. Every area has one idempotent
// `<Area>_Register()` that first registers the areas it is built on; the
// engine's start-up calls them in layer order and test programs call the
// ones they link.
#pragma once

void Platform_Register();
