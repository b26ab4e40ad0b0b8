// Installs the input library: the engine areas it runs on, then its seam's
// placeholder listing. The library's other parts fill their InputLib_Hooks
// entries in their own registration, after this.
// Invariant: idempotent, like every area's registration.
#pragma once

void InputLib_Register();
