// The journal's scripts, callable from other files by their functions.
// Invariant: each is also bound to its global name where it is defined.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_journal_open);
QXL_DECLARE_SCRIPT(scr_journal_close);
QXL_DECLARE_SCRIPT(scr_journal_skill_focus);
QXL_DECLARE_SCRIPT(scr_journal_set_active_skill_tree);
QXL_DECLARE_SCRIPT(scr_journal_set_trait_text);
