// Opening a dialogue: at most one dialogue window exists, since any open
// one is destroyed (running its Destroy) before the new one is made; index
// -1 still plays the sound and closes the open window, then makes none.
// The text is cut after every cut character, so each part ends with one
// and a space after it starts the next part.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

// Cuts a text into the parts a dialogue window shows one after another, and opens that window. The
// script replaces any open window, picks the text by its table index, may put a recognition line
// in front, points the camera, and then stores the cut parts in the new window. The text must be
// complete before it is cut, because the parts and their lengths are derived from it. Lengths
// count characters outside square brackets, and the windows size their box from them.
TalkCutText Talk_CutText(const std::string& text) {
  TalkCutText out;
  out.part.emplace_back();
  out.part_length.push_back(0);
  size_t k = 0;
  int32_t visible = 0;
  bool markup = false;
  bool lastCut = false;
  for (size_t at = 0; at < text.size();) {
    // One character of the text: a UTF-8 lead byte and its continuation bytes.
    size_t len = 1;
    while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
    const std::string c = text.substr(at, len);
    at += len;
    out.part[k] += c;
    // Recorded before this character is counted, so the length is the number of visible characters
    // ahead of the part's last one: "Hi." ends with 2.
    out.part_length[k] = visible;
    // The flag goes up before the count and comes down after it, so both brackets and all between
    // them are left out: "[b]x" adds 1 to the count.
    if (c == "[") markup = true;
    if (!markup) ++visible;
    if (c == "]") markup = false;
    lastCut = c == "." || c == "," || c == "!" || c == "-" || c == "?";
    // A new part opens after each cut character, even in a row: "Wait..." becomes "Wait.", "." and
    // ".", plus an empty part.
    if (lastCut) {
      visible = 0;
      ++k;
      out.part.emplace_back();
      out.part_length.push_back(0);
    }
  }
  out.parts = int32_t(k) + 1;
  // A text ending in a cut character leaves an empty part behind. It stays in the vectors but is
  // not counted, so "Yes, sir." has 2 parts and needs no extra press. An empty text counts as one
  // part.
  if (lastCut) out.parts = int32_t(k);
  return out;
}

namespace dialogue_open {

using namespace talk_kit;

void Zoom(const CScriptFrame& f, const CValue& x, const CValue& y) {
  Game_CallByName(f, tlc_scr_camera_zoom, {x, y, CValue(0.5)});
}

}  // namespace dialogue_open

QXL_SCRIPT(scr_create_dialogue) {
  using namespace talk_kit;
  const CValue index = f.Arg(0), speaker = f.Arg(1);
  // Missing arguments get defaults: -1 means no separate camera focus, and the view is raised 40
  // above the road.
  const CValue focus = f.Arg(2).IsUndefined() ? CValue(-1) : f.Arg(2);
  const CValue rise = f.Arg(3).IsUndefined() ? CValue(40) : f.Arg(3);
  Game_CallByName(f, tlc_scr_sfx_play, {Sprite(f, "snd_dialogue_open")});
  const CValue windowObject = Obj(f, "obj_dialogue");
  if (f.Call(tlf_instance_exists, {windowObject}).Bool()) f.Call(tlf_instance_destroy, {windowObject});
  if (index == -1) {
    f.Return(CValue(-4));
    return;
  }
  const CValue window = f.Call(tlf_instance_create_depth, {CValue(0), CValue(0), CValue(-1), windowObject});
  const CValue list = Obj(f, "obj_dialogue_list");
  // Create has already run inside the call above, so these assignments replace its defaults.
  f.Of(window, tlv_speaker) = speaker;
  f.Of(window, tlv_dialogue_id) = index;
  std::string text = Game_TextOf(f.Of(list, tlv_dialogue_text)[index.Int()]);
  const CValue stats = Obj(f, "obj_stats_controller");
  const bool recognised = f.Of(stats, tlv_counter)[67].Bool();
  if (recognised && (index == f.Call(qxl_Script_scr_dialogue_get_id, {"sq_instrument_turn_in_greeting"}) ||
                     index == f.Call(qxl_Script_scr_dialogue_get_id, {"sq_gas_turn_in_greeting"}))) {
    const CValue prefix = f.Call(qxl_Script_scr_dialogue_get_id, {"sq_band_girls_recognize"});
    // The recognition line is joined on before cutting, so it is read as parts of its own. The
    // test for -1 keeps a failed lookup from being used as an index.
    if (prefix != -1) text = Game_TextOf(f.Of(list, tlv_dialogue_text)[prefix.Int()]) + text;
  }
  f.Of(window, tlv_text) = CValue(text.c_str());
  const CValue road = Obj(f, "obj_road_controller");
  // -4 means nobody is speaking. The person fields below are then not touched.
  if (speaker != -4) {
    const CValue people = Obj(f, "obj_people_list");
    const CValue drawX = Game_CallByName(f, tlc_scr_person_get_draw_x, {speaker});
    const CValue interact = f.Of(people, tlv_person_interact_x)[Whole(f.Of(speaker, tlv_person_id))];
    dialogue_open::Zoom(f, drawX - 90 + interact, CValue(f.Of(road, tlv_road_y)) - rise);
    f.Of(speaker, tlv_last_dialogue_id) = index;
    if (CValue(f.Of(speaker, tlv_hh_id)) == -1) {
      // The talking sprite is set first because the frame count is read from it, and the frame
      // position restarts at 0 to stay within the new sprite. This applies to people whose hh_id
      // is -1.
      f.Of(speaker, tlv_current_sprite) = CValue(f.Of(speaker, tlv_talk_sprite));
      f.Of(speaker, tlv_ii) = CValue(0);
      f.Of(speaker, tlv_current_iis) = f.Call(tlf_sprite_get_number, {f.Of(speaker, tlv_current_sprite)});
    }
  }
  // Comes after the speaker's zoom, so when both are given the explicit focus is the later
  // request.
  if (focus != -1) dialogue_open::Zoom(f, focus, CValue(f.Of(road, tlv_road_y)) - rise);
  Game_CallByName(f, tlc_scr_bottom_ui_tween_out);
  const TalkCutText cut = Talk_CutText(text);
  // Runs over the stored parts, including an uncounted empty one at the end. Placeholders from
  // Create may remain beyond them, but the count in parts closes the window before they are
  // reached.
  for (size_t k = 0; k < cut.part.size(); ++k) {
    f.Of(window, tlv_part)[int32_t(k)] = CValue(cut.part[k].c_str());
    f.Of(window, tlv_part_length)[int32_t(k)] = CValue(cut.part_length[k]);
  }
  f.Of(window, tlv_parts) = CValue(cut.parts);
  f.Return(window);
}

TLK_BIND_SCRIPT(scr_create_dialogue)
