// The talk scripts other talk files call directly, and the text cutting of
// the dialogue opener as a plain function (the windows and their tests use it).
// Invariant: a cut text has at least one part, and part_length has an entry
// for every part that `parts` counts.
#pragma once

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_dialogue_get_id);
QXL_DECLARE_SCRIPT(scr_dialogue_get_from_tag);
QXL_DECLARE_SCRIPT(scr_create_dialogue);
QXL_DECLARE_SCRIPT(scr_banter_get_id);
QXL_DECLARE_SCRIPT(scr_banter_check_req);
QXL_DECLARE_SCRIPT(scr_banter_deck_shuffle);
QXL_DECLARE_SCRIPT(scr_banter_deck_draw);
QXL_DECLARE_SCRIPT(scr_create_banter);
QXL_DECLARE_SCRIPT(struct_introspection_card);
QXL_DECLARE_SCRIPT(struct_introspection_deck);
QXL_DECLARE_SCRIPT(scr_introspection_get_id);
QXL_DECLARE_SCRIPT(scr_introspection_get_title);
QXL_DECLARE_SCRIPT(scr_introspection_get_name);
QXL_DECLARE_SCRIPT(scr_introspection_get_text);
QXL_DECLARE_SCRIPT(scr_introspection_get_choices);
QXL_DECLARE_SCRIPT(scr_introspection_get_choice);
QXL_DECLARE_SCRIPT(scr_introspection_get_reward);
QXL_DECLARE_SCRIPT(scr_introspection_get_resolution);
QXL_DECLARE_SCRIPT(scr_introspection_deck_update);
QXL_DECLARE_SCRIPT(scr_introspection_deck_draw);
QXL_DECLARE_SCRIPT(scr_introspection_check_req);
QXL_DECLARE_SCRIPT(scr_create_introspection);
QXL_DECLARE_SCRIPT(scr_social_ui_set_for_car);

struct TalkCutText {
  std::vector<std::string> part;     // every element, the empty last one after a final cut included
  std::vector<int32_t> part_length;  // visible characters of each part before its last one
  int32_t parts = 0;                 // how many parts are shown
};

// A text's width in a font; the current font is left as it was.
CValue Talk_StringWidthIn(const CScriptFrame& f, const CValue& font, const CValue& text);

// Cuts after each of . , ! - ? (inside markup too); brackets are markup.
TalkCutText Talk_CutText(const std::string& text);
