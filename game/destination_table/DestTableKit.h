// How the destination list writes one option row: the defaults for the row
// counter first, then the row's own columns (a later write of a column
// wins), the counter advancing as the next row begins.
// Invariant: a row's columns are written only at its own index, and a
// companion link is always the row counter +1 or -1.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/destination/DestNames.h"

// The menu texts of a family word, resolved once per build: the menu table
// does not change while the rows are written.
using COptionTexts = std::map<std::string, std::pair<CValue, CValue>>;

// One option row being written; every setter writes entry `k` of a column.
class COptionRow {
 public:
  COptionRow(const CScriptFrame& f, int32_t k, COptionTexts* texts) : m_f(f), m_k(k), m_texts(texts) {}
  const COptionRow& Set(const CVariableBinding& column, const CValue& value) const;
  // The variants; `option_sprites` only when there are more than one.
  const COptionRow& Sprites(std::initializer_list<int32_t> sprites) const;
  const COptionRow& Sprite(int32_t sprite) const { return Sprites({sprite}); }
  const COptionRow& Light(int32_t s) const { return Set(dn_option_light_sprite, CValue(s)); }
  const COptionRow& Reflection(int32_t s) const { return Set(dn_option_city_reflection, CValue(s)); }
  const COptionRow& Front(int32_t s) const { return Set(dn_option_front_sprite, CValue(s)); }
  const COptionRow& VeryFront(int32_t s) const { return Set(dn_option_very_front_sprite, CValue(s)); }
  const COptionRow& Night(int32_t s) const { return Set(dn_option_night_sprite, CValue(s)); }
  const COptionRow& Rain(int32_t s) const { return Set(dn_option_rain_sprite, CValue(s)); }
  const COptionRow& Icon(int32_t s) const { return Set(dn_option_ss_icon, CValue(s)); }
  const COptionRow& Enter(int32_t sound) const { return Set(dn_option_enter_sound, CValue(sound)); }
  const COptionRow& World(int32_t sound) const { return Set(dn_option_world_sound, CValue(sound)); }
  // Title and description from "dest_option_<word>_title" / "_desc", resolved now.
  const COptionRow& Texts(const char* familyWord) const;
  const COptionRow& Shop(const char* shopType, const char* tags) const;
  const COptionRow& HhPos(int32_t x) const { return Set(dn_option_hh_pos, CValue(x)); }
  const COptionRow& NoHh() const { return Set(dn_option_allow_hh, CValue(false)); }
  const COptionRow& Interact(int32_t x) const { return Set(dn_option_interact_x, CValue(x)); }
  const COptionRow& Gaps(int32_t before, int32_t after) const {
    Set(dn_option_pre_extra_x, CValue(before));
    return Set(dn_option_post_extra_x, CValue(after));
  }
  // The companion laid out right after this option: the next or the previous row.
  const COptionRow& ExtraNext() const { return Set(dn_option_extra, CValue(m_k + 1)); }
  const COptionRow& ExtraPrevious() const { return Set(dn_option_extra, CValue(m_k - 1)); }

 private:
  const CScriptFrame& m_f;
  int32_t m_k;
  COptionTexts* m_texts;
};

// The running row counter of the option table.
class COptionRows {
 public:
  explicit COptionRows(const CScriptFrame& f) : m_f(f) {}
  // Starts the next row: defaults, then its key, type and display text.
  COptionRow Row(const char* key, const char* type, const char* text);
  int32_t Count() const { return m_counter; }

 private:
  const CScriptFrame& m_f;
  int32_t m_counter = 0;
  COptionTexts m_texts;
};

// The rows by family, in build order (each continues the counter).
void DestTable_WorkToLodging(COptionRows& rows);
void DestTable_MotelToLandmarks(COptionRows& rows);
void DestTable_StoryPlaces(COptionRows& rows);
// The tables after the option rows.
void DestTable_MapIcons(const CScriptFrame& f);
void DestTable_Kinds(const CScriptFrame& f);
void DestTable_BgGroups(const CScriptFrame& f);
void DestTable_ShopPools(const CScriptFrame& f);
