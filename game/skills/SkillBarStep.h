// The pieces of the skill bar object's Step event that live in their own
// files (cards, usability, glovebox), called in the Step's fixed order.
// Invariant: each piece reads the frame's input branch from SkillStepInput
// and never asks the input library again which branch it is on.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

struct SkillStepInput {
  bool gamepad;  // this frame is in gamepad mode (else mouse mode)
  bool mayAct;   // the turn gate: no road event, or one in "passive" mode
  double mx, my;
};

// Whether a saved id names a row of the skill table (ids outside it are
// neither usable nor drawn).
bool SkillBar_ValidSkill(const CScriptFrame& f, const CValue& id);
// Cost entry u of a skill in its resource after the player's modifiers,
// never below 0.
double SkillBar_CostAfterModifiers(const CScriptFrame& f, const CValue& skill, int32_t u, const CValue& resource);

// Row `id` of a per-skill column of the skill table; undefined where the
// column has no entry for it (a record without that key).
CValue SkillBar_Column(const CScriptFrame& f, const CVariableBinding& column, const CValue& id);

// Element [i][j] of one of the bar's per-card arrays, `fallback` where the
// saved arrays have no entry (a slot filled after the last reload).
CValue SkillBar_CardField(const CScriptFrame& f, const CVariableBinding& field, int32_t i, int32_t j,
                          const CValue& fallback);

void SkillBar_CardHover(const CScriptFrame& f, const SkillStepInput& in);
void SkillBar_Usability(const CScriptFrame& f);
void SkillBar_Glovebox(const CScriptFrame& f, const SkillStepInput& in);
void SkillBar_CardPlay(const CScriptFrame& f, const SkillStepInput& in);
void SkillBar_CardTooltipOutside(const CScriptFrame& f);
void SkillBar_CardsManage(const CScriptFrame& f, const SkillStepInput& in);
void SkillBar_CardTimers(const CScriptFrame& f);
void SkillBar_Targeting(const CScriptFrame& f, const SkillStepInput& in);
