// The music table: one record per track read from "music.tmr", each track's
// length and measured widths, the song groups that CD items unlock, the
// marquee scroll of titles and artists too wide for their menu column, and
// the getters by track index.
// Invariants: the per-track arrays all have `songs` entries once the table
// is built; a group track missing from the table keeps the index -1 and is
// never used as an index; only `song_available` and the scroll state change
// after creation.
#include <vector>

#include "game/sound/SoundKit.h"

namespace music_table {

using namespace sound_kit;

// One unlockable release. The tracks are written as dev names, which Create turns into table
// indexes, and their number may differ from group to group.
struct Group {
  const char* key;
  int preview_start;
  std::vector<const char*> tracks;
};

// The releases that CD items unlock, in index order.
const std::vector<Group>& Groups() {
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // valid. A group's place in this list is its index in every song_group array, so reordering the
  // entries renumbers the groups.
  static const std::vector<Group> groups = {
#include "game/sound/SongGroups.inc"
  };
  return groups;
}

// Gives both flags an entry for the record, so a track whose text has no "start:" or
// "streamer_ban:" still reads as false instead of leaving a hole in the array.
void OpenRecord(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, mu_music_start_track)[record] = CValue(false);
  Var(list, mu_music_streamer_banned)[record] = CValue(false);
}

// Maps each label of the text file to the array it fills. Title and artist carry the first-space
// flag where the other fields carry the spaces flag, because blanks between words belong to the
// shown text.
const TextTableDesc& Desc() {
  static const TextTableDesc desc = {
      "music.tmr",
      &mu_songs,
      true,
      {
          {"dev_name:", &mu_music_dev_name, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS,
           TextTableConv::Text},
          {"title:", &mu_music_title, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS,
           TextTableConv::Text},
          {"artist:", &mu_music_artist, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS,
           TextTableConv::Text},
          {"track:", &mu_music_track, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, TextTableConv::Asset},
          {"start:", &mu_music_start_track, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS,
           TextTableConv::Number},
          {"streamer_ban:", &mu_music_streamer_banned, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS,
           TextTableConv::Number},
      },
      &OpenRecord,
      nullptr,
      nullptr,
      true,
  };
  return desc;
}

// "m:ss" of a length in seconds, rounded half to even.
}  // namespace music_table

// Rounding comes before the split into minutes and seconds, so 59.6 becomes 60 and gives "1:00",
// never "0:60". A length of 62.5 gives "1:02".
std::string MusicTable_LengthText(double seconds) {
  const double whole = std::nearbyint(seconds);
  // Zero, negative, infinite and NaN lengths all end as "0:00". The finite test must stay ahead of
  // the cast, since converting NaN or infinity to an integer is undefined.
  const int64_t total = std::isfinite(whole) && whole > 0 ? int64_t(whole) : 0;
  const int64_t minutes = total / 60, rest = total % 60;
  return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

namespace music_table {

using namespace sound_kit;

// Measures in the font that is set at the moment of the call, so the caller has to set the right
// one first.
double Width(const CScriptFrame& f, const CValue& text) { return f.Call(mufn_string_width, {text}).Real(); }

// One text's marquee: the two copies move left a text width plus the spacing
// apart and each rests once per pass at the column's left edge.
struct Scroll {
  // Holds references to the variable bindings, not values: one Scroll names a whole set of
  // per-track arrays, and the index passed beside it picks the track.
  const CVariableBinding &w, &xa, &xb, &scrolling, &pause, &pause_t, &paused_a, &paused_b;
};

// Advances one text by one step. It either stands still because the text fits, counts down a rest,
// or moves both copies and wraps the one that has left the column.
void Step(const CScriptFrame& f, const Scroll& s, int32_t i, double column, double speed, double spacing, double rest) {
  const double w = f.Self(s.w)[i].Real();
  // A text exactly as wide as the column still scrolls. One that fits keeps its old positions, and
  // only the scrolling flag tells that they are not in use.
  if (w < column) {
    f.Self(s.scrolling)[i] = CValue(false);
    return;
  }
  f.Self(s.scrolling)[i] = CValue(true);
  if (f.Self(s.pause)[i].Bool()) {
    const double t = f.Self(s.pause_t)[i].Real() + 1;
    f.Self(s.pause_t)[i] = CValue(t);
    // The step that ends the rest still returns without moving. With a rest of 120, the copies
    // stand still for 120 steps and move again on the next one.
    if (t >= rest) {
      f.Self(s.pause_t)[i] = CValue(0);
      f.Self(s.pause)[i] = CValue(false);
    }
    return;
  }
  double xa = f.Self(s.xa)[i].Real() - speed;
  // The position stays at or below zero for the remainder of the pass, so without paused_a the
  // copy would start a new rest after every single move. The rest begins on the next step; this
  // step's move is still stored for both copies.
  if (xa <= 0 && !f.Self(s.paused_a)[i].Bool()) {
    f.Self(s.pause)[i] = CValue(true);
    f.Self(s.paused_a)[i] = CValue(true);
  }
  double xb = f.Self(s.xb)[i].Real();
  // Copy a is now wholly left of the column and goes behind copy b. With a width of 100, a spacing
  // of 12 and b at 12, it lands at 124. Its flag is cleared so that it can rest again on the next
  // pass.
  if (xa < -w) {
    f.Self(s.paused_a)[i] = CValue(false);
    xa = xb + w + spacing;
  }
  f.Self(s.xa)[i] = CValue(xa);
  xb -= speed;
  if (xb <= 0 && !f.Self(s.paused_b)[i].Bool()) {
    f.Self(s.pause)[i] = CValue(true);
    f.Self(s.paused_b)[i] = CValue(true);
  }
  // Placed from the position a has just been given, so the overshoot past the left end does not
  // add up over many passes.
  if (xb < -w) {
    f.Self(s.paused_b)[i] = CValue(false);
    xb = xa + w + spacing;
  }
  f.Self(s.xb)[i] = CValue(xb);
}

// The members are filled by position and all have the same type, so a swapped pair would compile
// without complaint. Keep the order of the Scroll declaration.
const Scroll kTitle{mu_music_title_w,         mu_music_title_scroll_xa,    mu_music_title_scroll_xb,
                    mu_music_title_scrolling, mu_music_title_scroll_pause, mu_music_title_scroll_pause_t,
                    mu_music_title_paused_a,  mu_music_title_paused_b};
const Scroll kArtist{mu_music_artist_w,         mu_music_artist_scroll_xa,    mu_music_artist_scroll_xb,
                     mu_music_artist_scrolling, mu_music_artist_scroll_pause, mu_music_artist_scroll_pause_t,
                     mu_music_artist_paused_a,  mu_music_artist_paused_b};

// Needs the width to be measured already, since the second copy starts at width plus spacing: 112
// for a width of 100 and a spacing of 12. The text begins at rest, and scrolling stays true until
// Step compares the width with the menu's column.
void ResetScroll(const CScriptFrame& f, const Scroll& s, int32_t i, double spacing) {
  f.Self(s.xa)[i] = CValue(0);
  f.Self(s.xb)[i] = CValue(f.Self(s.w)[i].Real() + spacing);
  f.Self(s.scrolling)[i] = CValue(true);
  f.Self(s.pause)[i] = CValue(true);
  f.Self(s.pause_t)[i] = CValue(0);
  f.Self(s.paused_a)[i] = CValue(false);
  f.Self(s.paused_b)[i] = CValue(false);
}

CValue List(const CScriptFrame& f) { return Obj(f, "obj_music_list"); }
// Entry id of a column; undefined for an id outside the table (or a table not filled yet).
CValue Field(const CScriptFrame& f, const CVariableBinding& field) {
  // The kind is tested before the length because the variable may not hold an array yet. The -1
  // that scr_music_get_id returns for an unknown name is caught by the range test.
  const CValue column = f.Of(List(f), field).Get();
  const int32_t id = f.Arg(0).Int();
  if (column.Kind() != VALUE_ARRAY || id < 0 || id >= column.Length()) return CValue();
  return column[id];
}

}  // namespace music_table

// The order matters: the table is read first, since everything after it loops over its tracks;
// then come lengths, widths and scroll state; then the groups, whose names are looked up in the
// finished table; and the list update last.
QXL_EVENT(obj_music_list, Create, 0) {
  using namespace music_table;
  f.Self(mu_no_music_text) = CValue("---- - ----");
  TextTable_Read(f, f.self, Desc());
  f.Self(mu_scroll_spacing) = CValue(12);
  f.Self(mu_scroll_pause_time) = CValue(120);
  // Speeds are in pixels per step: a title needs five steps for one pixel, an artist four.
  f.Self(mu_mm_scroll_speed) = CValue(0.2);
  f.Self(mu_mm_artist_scroll_speed) = CValue(0.25);
  const int32_t songs = f.Self(mu_songs).Int();
  // Must equal the scroll_spacing set above: this value sets the first gap between the copies, the
  // variable sets the gap after each wrap.
  const double spacing = 12;
  for (int32_t i = 0; i < songs; ++i) {
    f.Self(mu_song_available)[i] = f.Self(mu_music_start_track)[i].Get();
    // A track that names no sound has no length (the engine refuses to measure -1).
    const CValue track = f.Self(mu_music_track)[i].Get();
    const double length = track == -1 ? 0 : f.Call(mufn_audio_sound_length, {track}).Real();
    f.Self(mu_music_length)[i] = CValue(length);
    f.Self(mu_music_length_string)[i] = CValue(MusicTable_LengthText(length).c_str());
    // The font is shared drawing state, and the artist measurement leaves 29 set, so it has to be
    // set again for every title.
    f.Call(mufn_draw_set_font, {CValue(30)});
    f.Self(mu_music_title_w)[i] = CValue(Width(f, f.Self(mu_music_title)[i].Get()));
    f.Call(mufn_draw_set_font, {CValue(29)});
    f.Self(mu_music_artist_w)[i] = CValue(Width(f, f.Self(mu_music_artist)[i].Get()));
    ResetScroll(f, kTitle, i, spacing);
    ResetScroll(f, kArtist, i, spacing);
  }
  const std::vector<Group>& groups = Groups();
  for (size_t g = 0; g < groups.size(); ++g) {
    const int32_t n = int32_t(groups[g].tracks.size());
    f.Self(mu_song_group)[int32_t(g)] = CValue(groups[g].key);
    CValue names = f.Call(mufn_array_create, {CValue(n), CValue(0)});
    for (int32_t k = 0; k < n; ++k) names[k] = CValue(groups[g].tracks[size_t(k)]);
    f.Self(mu_song_group_track)[int32_t(g)] = names;
    f.Self(mu_song_group_tracks)[int32_t(g)] = CValue(n);
    f.Self(mu_song_group_preview_track)[int32_t(g)] = CValue(0);
    f.Self(mu_song_group_preview_start)[int32_t(g)] = CValue(groups[g].preview_start);
  }
  f.Self(mu_song_groups) = CValue(int32_t(groups.size()));
  // Turns the dev names into table indexes. This works inside Create only because the song count
  // and dev names are already stored on the list object the lookup reads.
  for (size_t g = 0; g < groups.size(); ++g) {
    const int32_t n = int32_t(groups[g].tracks.size());
    CValue ids = f.Call(mufn_array_create, {CValue(n), CValue(-1)});
    for (int32_t k = 0; k < n; ++k) {
      const CValue id = f.Call(qxl_Script_scr_music_get_id, {CValue(groups[g].tracks[size_t(k)])});
      ids[k] = id;
      // The -1 stays in its slot, so position k means the same track in the name array and in the
      // id array.
      if (id == -1) {
        const std::string line = std::string("music table: group ") + groups[g].key + " names track " +
                                 groups[g].tracks[size_t(k)] + ", which the table lacks; it is skipped";
        f.Call(mufn_show_debug_message, {CValue(line.c_str())});
      }
    }
    f.Self(mu_song_group_track_id)[int32_t(g)] = ids;
  }
  f.Call(qxl_Script_scr_update_music_list);
}

QXL_EVENT(obj_music_list, Step, 0) {
  using namespace music_table;
  // The column widths belong to the menu. While it does not exist, every marquee keeps its state
  // and later goes on from there.
  if (!Exists(f, "obj_music_menu")) return;
  const CValue menu = Obj(f, "obj_music_menu");
  const double titleColumn = f.Of(menu, mu_screen_column_w_b).Real();
  const double artistColumn = f.Of(menu, mu_screen_column_w_c).Real();
  const double spacing = f.Self(mu_scroll_spacing).Real(), rest = f.Self(mu_scroll_pause_time).Real();
  const double titleSpeed = f.Self(mu_mm_scroll_speed).Real(), artistSpeed = f.Self(mu_mm_artist_scroll_speed).Real();
  const int32_t songs = f.Self(mu_songs).Int();
  for (int32_t i = 0; i < songs; ++i) {
    Step(f, kTitle, i, titleColumn, titleSpeed, spacing, rest);
    Step(f, kArtist, i, artistColumn, artistSpeed, spacing, rest);
  }
}

QXL_SCRIPT(scr_music_get_title) {
  using namespace music_table;
  f.Return(Field(f, mu_music_title));
}
QXL_SCRIPT(scr_music_get_devname) {
  using namespace music_table;
  // Answered before the table lookup, so "no track" gives a printable word, while other ids out of
  // range still give undefined.
  if (f.Arg(0) == -1) {
    f.Return(CValue("none"));
    return;
  }
  f.Return(Field(f, mu_music_dev_name));
}
QXL_SCRIPT(scr_music_get_artist) {
  using namespace music_table;
  f.Return(Field(f, mu_music_artist));
}
QXL_SCRIPT(scr_music_get_track) {
  using namespace music_table;
  f.Return(Field(f, mu_music_track));
}
QXL_SCRIPT(scr_music_get_track_length) {
  using namespace music_table;
  f.Return(Field(f, mu_music_length));
}
QXL_SCRIPT(scr_music_get_track_length_string) {
  using namespace music_table;
  f.Return(Field(f, mu_music_length_string));
}
QXL_SCRIPT(scr_music_get_title_scroll_a) {
  using namespace music_table;
  // Only the returned value is rounded. Rounding the stored position would stop the marquee, as a
  // first move of 0.2 would round back to 0 each time.
  f.Return(f.Call(mufn_round, {Field(f, mu_music_title_scroll_xa)}));
}
QXL_SCRIPT(scr_music_get_title_scroll_b) {
  using namespace music_table;
  f.Return(f.Call(mufn_round, {Field(f, mu_music_title_scroll_xb)}));
}
QXL_SCRIPT(scr_music_get_artist_scroll_a) {
  using namespace music_table;
  f.Return(f.Call(mufn_round, {Field(f, mu_music_artist_scroll_xa)}));
}
QXL_SCRIPT(scr_music_get_artist_scroll_b) {
  using namespace music_table;
  f.Return(f.Call(mufn_round, {Field(f, mu_music_artist_scroll_xb)}));
}
QXL_SCRIPT(scr_music_get_title_width) {
  using namespace music_table;
  f.Return(f.Call(mufn_round, {Field(f, mu_music_title_w)}));
}
// Searches the dev names from the front, so if two records share a name the lower index wins.
QXL_SCRIPT(scr_music_get_id) {
  using namespace music_table;
  const CValue list = List(f);
  // A table another part has not filled yet holds no song.
  const CValue count = f.Of(list, mu_songs).Get();
  const uint32_t kind = count.Kind();
  // Converts the count only if it is a number; otherwise the loop does not run and the length of
  // names is not asked for.
  const int32_t songs = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 ? count.Int() : 0;
  const CValue names = f.Of(list, mu_music_dev_name).Get();
  // The answer for no match, set in advance and replaced when the loop finds the name.
  f.Return(CValue(-1));
  for (int32_t i = 0; i < songs && i < names.Length(); ++i) {
    if (names[i] == f.Arg(0)) {
      f.Return(CValue(i));
      return;
    }
  }
}

// Pastes one name into both the global and the function, so the two cannot drift apart. A new
// getter needs its own line in the list below.
#define MU_BIND(name) Global(mucall_##name) = CValue::Method(&qxl_Script_##name, nullptr)
QXL_GLOBAL_SCRIPT(music_get_scripts) {
  MU_BIND(scr_music_get_title);
  MU_BIND(scr_music_get_devname);
  MU_BIND(scr_music_get_artist);
  MU_BIND(scr_music_get_track);
  MU_BIND(scr_music_get_track_length);
  MU_BIND(scr_music_get_track_length_string);
  MU_BIND(scr_music_get_title_scroll_a);
  MU_BIND(scr_music_get_title_scroll_b);
  MU_BIND(scr_music_get_artist_scroll_a);
  MU_BIND(scr_music_get_artist_scroll_b);
  MU_BIND(scr_music_get_title_width);
  MU_BIND(scr_music_get_id);
}
#undef MU_BIND
