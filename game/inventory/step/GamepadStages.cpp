// The stages of the inventory's Step that the gamepad side of the inventory
// owns (its cursor with the glovebox and outside-area actions, the quick
// actions and the right-click opening, the context menu, the seats): empty
// until that side lands, so the frame keeps calling them in their places.
// Invariant: each stage is listed with the game's placeholders while it is
// empty, so what is missing stays visible and counted.
#include "game/GamePlaceholder.h"
#include "game/inventory/step/StepKit.h"

namespace inventory_step_stages {

CGamePlaceholder cursorStage{"obj_inventory step: gamepad cursor"};
CGamePlaceholder quickStage{"obj_inventory step: quick actions and menu opening"};
CGamePlaceholder menuStage{"obj_inventory step: context menu"};
CGamePlaceholder seatsStage{"obj_inventory step: seats and hitchhikers"};

}  // namespace inventory_step_stages

namespace inventory_step {

void GamepadCursor(const CScriptFrame&, const StepLocals&) {}
void QuickActions(const CScriptFrame&, const StepLocals&) {}
void QuickSaleOrMove(const CScriptFrame&, const StepLocals&, int32_t) {}
void ContextMenu(const CScriptFrame&, const StepLocals&) {}
void Seats(const CScriptFrame&, const StepLocals&) {}

}  // namespace inventory_step
