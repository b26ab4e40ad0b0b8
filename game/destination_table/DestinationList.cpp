// The destination list object: its Create event builds every table a
// destination is made of, once and in a fixed order (base options, option
// rows, map icons, kinds and roadside stops, background groups, shop pools).
// Invariant: the row counter alone numbers the option rows, and `options`
// is set from it after the last row; nothing writes the tables afterwards.
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/destination_table/DestTableKit.h"
#include "game/frame/FrameScripts.h"

const COptionRow& COptionRow::Set(const CVariableBinding& column, const CValue& value) const {
  m_f.Self(column)[m_k] = value;
  return *this;
}

const COptionRow& COptionRow::Sprites(std::initializer_list<int32_t> sprites) const {
  int32_t i = 0;
  for (int32_t s : sprites) m_f.Self(dn_option_sprite)[m_k][i++] = CValue(s);
  if (i > 1) Set(dn_option_sprites, CValue(i));
  return *this;
}

const COptionRow& COptionRow::Texts(const char* familyWord) const {
  const std::string word = familyWord;
  auto it = m_texts->find(word);
  if (it == m_texts->end()) {
    CValue title = m_f.Call(qxl_Script_scr_menu_text_get, {("dest_option_" + word + "_title").c_str()});
    CValue desc = m_f.Call(qxl_Script_scr_menu_text_get, {("dest_option_" + word + "_desc").c_str()});
    it = m_texts->emplace(word, std::make_pair(std::move(title), std::move(desc))).first;
  }
  Set(dn_option_title, it->second.first);
  return Set(dn_option_desc, it->second.second);
}

const COptionRow& COptionRow::Shop(const char* shopType, const char* tags) const {
  Set(dn_option_shop_type, CValue(shopType));
  return Set(dn_option_shop_tags, CValue(tags));
}

COptionRow COptionRows::Row(const char* key, const char* type, const char* text) {
  const int32_t k = m_counter++;
  m_f.Call(qxl_Script_scr_dest_option_base_values, {CValue(k)});
  COptionRow row(m_f, k, &m_texts);
  row.Set(dn_option, CValue(key)).Set(dn_option_type, CValue(type)).Set(dn_option_text, CValue(text));
  return row;
}

QXL_EVENT(obj_destination_list, Create, 0) {
  f.Self(dn_base_options) = CValue(2);
  f.Self(dn_base_option)[0] = CValue("map");
  f.Self(dn_base_option)[1] = CValue("sleep");
  COptionRows rows(f);
  DestTable_WorkToLodging(rows);
  DestTable_MotelToLandmarks(rows);
  DestTable_StoryPlaces(rows);
  f.Self(dn_options) = CValue(rows.Count());
  DestTable_MapIcons(f);
  DestTable_Kinds(f);
  DestTable_BgGroups(f);
  DestTable_ShopPools(f);
}
