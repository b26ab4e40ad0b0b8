// The ending book of the title screen: a stamp per ending on the left page
// (its own when reached in some run, a blank one otherwise); hovering a
// reached stamp, with the mouse or on the gamepad's 3 x 3 grid, shows its
// title, distance, memories and riders on the right page and slides its
// photo in. What a reached stamp shows is the last run that reached it.
// Invariants: photos are loaded once, in Create, and freed in Destroy; a
// stamp's record fields are read only when the stamp is reached; hover
// boxes are half-open; the grid never leaves columns and rows 0..2.
#include "game/endings/EndingKit.h"
#include "game/endings/EndingScripts.h"

namespace ending_book {

using namespace ending_kit;

// The sprite numbers are resource indices compared and drawn directly, so they must match the data
// file. kPhotoDefault also serves as the mark of a photo that was never loaded, which Destroy
// relies on.
constexpr int kPhotoDefault = 4198, kPhotoFrame = 4197, kMarker = 3115, kFontTitle = 14, kFontSmall = 7;
constexpr int kSoundClose = 536, kKeyT = 84, kAlignCentre = 1, kAlignTop = 0, kIcons = 6;
// How many pixels each rider icon sits below the common line, by place. Draw indexes this table
// with the rider number, so it must keep kIcons entries.
constexpr double kHhIconExtra[kIcons] = {0, 1, 0, 2, 1, 0};
constexpr int kBlankStamps[] = {4083, 4078, 4079, 4080, 4081};

// Looks the ending's developer name up by exact, case-sensitive match. A name outside the table
// gets the common stamp 4076, and so does the "error" that scr_ending_get_devname answers for an
// ending without a name.
int StampSprite(const std::string& key) {
  static const struct {
    const char* key;
    int sprite;
  } kStamps[] = {{"mountain", 4077}, {"inheritance", 4073}, {"work", 4087}, {"festival", 4071},
                 {"party", 4084},    {"rehab", 4086},       {"race", 4085}, {"prison", 4074}};
  for (const auto& s : kStamps) {
    if (key == s.key) return s.sprite;
  }
  return 4076;
}

// Without a meta save controller this is undefined, which At and Num turn into a count of 0, so
// the book then shows no stamp as reached.
CValue Meta(const CScriptFrame& f, const CVariableBinding& b) { return Read(f, "obj_meta_save_controller", b); }
// Element j of row i. An index out of range on either level gives undefined instead of raising.
CValue Cell(const CValue& a, int i, int j) { return At(At(a, i), j); }

void Sound(const CScriptFrame& f, const char* tag) {
  Call(f, encall_scr_sfx_play, {Call(f, encall_scr_get_random_asset_from_tag, {CValue(tag)})});
}

// True on the step of the press and again on each repeat the input library reports, so holding a
// direction walks the grid.
bool Direction(const CScriptFrame& f, const char* verb) {
  return Pressed(f, verb) || Flag(Call(f, encall_input_check_repeat, {CValue(verb)}));
}

// Copies one row of the meta save into the book's own arrays. The two are numbered differently: i
// is the ending id, r the place of that ending in the save's list of reached endings. If ending 5
// was the first one reached, Record(f, 5, 0) copies save row 0 to book row 5.
void Record(const CScriptFrame& f, int i, int r) {
  const int hhs = int(Num(At(Meta(f, env_ending_hhs), r)));
  // The count goes through Num and int, so a missing one is stored as 0 and the loop below does
  // not run.
  f.Self(env_ending_hhs)[i] = CValue(hhs);
  for (int j = 0; j < hhs; ++j) {
    f.Self(env_ending_hh_button_sprite)[i][j] =
        Call(f, encall_scr_hh_get_button_sprite, {Cell(Meta(f, env_ending_hh_id), r, j)});
  }
  f.Self(env_ending_km)[i] = At(Meta(f, env_ending_km), r);
  const int memories = int(Num(At(Meta(f, env_ending_memories), r)));
  f.Self(env_ending_memories)[i] = CValue(memories);
  for (int j = 0; j < memories; ++j) {
    const CValue name = Cell(Meta(f, env_ending_memory), r, j);
    f.Self(env_ending_memory)[i][j] = name;
    // The id is looked up once here, so that Draw can index the memory texts directly. Draw skips
    // a row whose id is -1.
    f.Self(env_ending_memory_id)[i][j] = f.Call(&qxl_Script_scr_memory_get_id, {name});
  }
}

}  // namespace ending_book

QXL_EVENT(obj_ending_book, Create, 0) {
  using namespace ending_book;
  Game_SetDepth(f, -9);
  Set(f, env_stamp_w, CValue(32));
  Set(f, env_stamp_h, CValue(32));
  Set(f, env_stamp_start_x, CValue(48));
  Set(f, env_stamp_start_y, CValue(94));
  Set(f, env_stamp_x_spc, CValue(40));
  Set(f, env_stamp_y_spc, CValue(48));
  // The count comes from obj_ending_list, so that object must have read its table before the book
  // is created; without it the count is 0 and the book stays empty. The copy in `stamps` is what
  // Step, Draw and Destroy loop over.
  const int stamps = Endings(f);
  Set(f, env_endings, CValue(stamps));
  Set(f, env_stamps, CValue(stamps));
  // The stamps start invisible. Step raises this opacity from 0 to 1 over the 80 steps of
  // tween_in_time.
  Set(f, env_stamp_alpha, CValue(0));
  Set(f, env_tween_in, CValue(true));
  Set(f, env_tween_in_t, CValue(0));
  Set(f, env_tween_in_time, CValue(80));
  Set(f, env_stamp_scale_small, CValue(0.9));
  Set(f, env_stamp_scale_big, CValue(1));
  Set(f, env_photo_default_sprite, CValue(kPhotoDefault));
  Set(f, env_photo_frame_sprite, CValue(kPhotoFrame));
  // Measured on the placeholder, not on the loaded photos; 0 when that sprite is missing. It sets
  // how far down the photo waits while it is out.
  Set(f, env_photo_h, CValue(SpriteH(f, CValue(kPhotoDefault))));
  // `row` counts the rows already filled, so c = i - 3 * row is the column 0..2. For i = 4, row is
  // 1 and c is 1: x = 48 + 40 = 88 and y = 94 + 48 + 24 = 166.
  int row = 0;
  for (int i = 0; i < stamps; ++i) {
    const int c = i - 3 * row;
    // The start and spacing are the same numbers as in stamp_start_x, stamp_start_y, stamp_x_spc
    // and stamp_y_spc above; change both places together.
    double y = 94 + 48 * row;
    if (c == 1) y += 24;  // the middle column sits lower
    f.Self(env_stamp_x)[i] = CValue(48 + 40 * c);
    f.Self(env_stamp_y)[i] = CValue(y);
    f.Self(env_stamp_ending)[i] = CValue(i);
    f.Self(env_stamp_scale)[i] = CValue(0.9);
    f.Self(env_stamp_sprite)[i] = CValue(StampSprite(Text(f.Call(&qxl_Script_scr_ending_get_devname, {CValue(i)}))));
    // Each stamp begins with the placeholder, so a missing or unreadable file still leaves
    // something to draw, and Destroy can tell loaded photos apart from it.
    f.Self(env_photo_sprite)[i] = CValue(kPhotoDefault);
    f.Self(env_stamp_got)[i] = CValue(true);
    // The place in the meta save's list, or -1 for an ending no run has reached. It picks the save
    // row for Record and decides between the real stamp and a blank one.
    const int r = int(Num(f.Call(&qxl_Script_scr_ending_get_meta_number, {CValue(i)}), -1));
    f.Self(env_stamp_ending_meta_number)[i] = CValue(r);
    if (r != -1) {
      const std::string name = "ending_photo_" + std::to_string(i) + ".png";
      if (f.Call(enfn_file_exists, {CValue(name.c_str())}).Bool()) {
        // One frame, no background removal, no smoothing, origin at (60, 30). The photo is placed
        // and turned about that origin, so a change here shifts it against its frame. The sprite
        // belongs to the book until Destroy deletes it.
        const CValue photo = f.Call(
            enfn_sprite_add, {CValue(name.c_str()), CValue(1), CValue(false), CValue(false), CValue(60), CValue(30)});
        // A file that is no picture leaves the placeholder photo.
        if (SpriteOk(f, photo)) f.Self(env_photo_sprite)[i] = photo;
      }
      Record(f, i, r);
    } else {
      f.Self(env_stamp_got)[i] = CValue(false);
      // The blank is drawn by lot once, here, and overwrites the sprite set above. It therefore
      // stays the same while the book is open but can differ the next time it is created.
      f.Self(env_stamp_sprite)[i] =
          f.Call(enfn_choose, {CValue(kBlankStamps[0]), CValue(kBlankStamps[1]), CValue(kBlankStamps[2]),
                               CValue(kBlankStamps[3]), CValue(kBlankStamps[4])});
    }
    // Moves on after the third column: i = 2 has c = 2, so i = 3 starts the next row at c = 0.
    if (c >= 2) ++row;
  }
  Set(f, env_row, CValue(row));
  Set(f, env_stamp_hovered, CValue(-1));
  Set(f, env_last_stamp_hovered, CValue(-1));
  // Unlike stamp_hovered, this is not cleared when the pointer leaves, so the last hovered stamp
  // stays on top while it shrinks back.
  Set(f, env_stamp_start_draw, CValue(0));
  Set(f, env_last_stamp, CValue(-1));
  Set(f, env_outro_tween, CValue(false));
  Set(f, env_outro_t, CValue(0));
  Set(f, env_outro_time, CValue(100));
  Set(f, env_outro_done, CValue(false));
  Set(f, env_rp_x1, CValue(181));
  Set(f, env_rp_y1, CValue(68));
  Set(f, env_rp_x2, CValue(301));
  Set(f, env_rp_y2, CValue(222));
  Set(f, env_rp_w, CValue(120));
  // The middle of the right page, (181 + 301) / 2 = 241, since the title and the memories are
  // drawn centred.
  Set(f, env_ending_title_x, CValue(241));
  Set(f, env_ending_title_y, CValue(72));
  Set(f, env_ending_title, CValue("HEYA"));
  Set(f, env_ending_text_alpha, CValue(0));
  Set(f, env_km_traveled_text_a, CValue("Drove for "));
  Set(f, env_km_traveled_text_b, CValue("km"));
  Set(f, env_memory_x, CValue(241));
  Set(f, env_memory_start_y, CValue(96));
  Set(f, env_memory_y_inc, CValue(18));
  Set(f, env_memory_sep, CValue(8));
  // The wrap width: 120 * 0.95 + 8 = 122.
  Set(f, env_memory_w, CValue(120 * 0.95 + 8));
  Set(f, env_hh_icon_start_x, CValue(185));
  Set(f, env_hh_icon_y, CValue(58));
  Set(f, env_hh_icon_spacing, CValue(10));
  for (int j = 0; j < kIcons; ++j) f.Self(env_hh_icon_extra)[j] = CValue(kHhIconExtra[j]);
  const double photoH = R(f, env_photo_h);
  // The two poses of the photo, out and in. The current pose set below equals the out pose,
  // matching photo_tween_t = 0, so the first Step does not make the photo jump.
  Set(f, env_photo_x_out, CValue(221));
  Set(f, env_photo_x_in, CValue(261));
  Set(f, env_photo_y_out, CValue(270 + photoH + 10));
  Set(f, env_photo_y_in, CValue(222));
  Set(f, env_photo_rot_out, CValue(80));
  Set(f, env_photo_rot_in, CValue(6));
  Set(f, env_photo_x, CValue(221));
  Set(f, env_photo_y, CValue(270 + photoH + 10));
  Set(f, env_photo_rot, CValue(80));
  Set(f, env_photo_tween_t, CValue(0));
  Set(f, env_photo_tween_time, CValue(12));
  Set(f, env_current_photo_sprite, CValue(kPhotoDefault));
  Set(f, env_gp_x, CValue(0));
  Set(f, env_gp_y, CValue(0));
  // Indexed column first, then row, in the numbering of the layout loop above: gp_stamp[2][1] is 2
  // + 3 * 1 = 5, the third stamp of the second row. Changing one numbering without the other would
  // select the wrong stamp.
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) f.Self(env_gp_stamp)[x][y] = CValue(x + 3 * y);
  }
  Set(f, env_gp_stamp_hovered, CValue(-1));
  Set(f, env_marker_sprite, CValue(kMarker));
  Set(f, env_marker_x1, CValue(0));
  Set(f, env_marker_x2, CValue(0));
  Set(f, env_marker_y1, CValue(0));
  Set(f, env_marker_y2, CValue(0));
  Set(f, env_marker_grid_wh, CValue(16));
}

// Works in a fixed order: find the hovered stamp, play the sound of a change, let the outro
// override the hover, then derive title, photo and opacity from what is left. Later parts read
// fields the earlier ones have just written, so the blocks cannot be swapped freely.
QXL_EVENT(obj_ending_book, Step, 0) {
  using namespace ending_book;
  // A missing mouse position reads as -1, which lies outside the stamp boxes, as the leftmost
  // starts at x = 32.
  const double mx = GNum(env_MX, -1), my = GNum(env_MY, -1);
  const bool gp = Flag(Call(f, encall_input_player_using_gamepad));
  // The hover is found afresh each step; -1 remains when the loop below finds no stamp.
  Set(f, env_stamp_hovered, CValue(-1));
  if (gp && Flag(Read(f, "obj_title_screen_controller", env_gp_in_book))) {
    double x = R(f, env_gp_x), y = R(f, env_gp_y);
    if (Direction(f, "left")) x -= 1;
    if (Direction(f, "right")) {
      x += 1;
      // Stepping right from the last column leaves the book: control goes back to the title
      // screen. The clamp below then brings x back from 3 to 2, so the next entry starts in the
      // column where the player left.
      if (x >= 3) {
        Write(f, "obj_title_screen_controller", env_gp_in_book, CValue(false));
        Sound(f, "sfx_mm_hover_over");
      }
    }
    if (Direction(f, "up")) y -= 1;
    if (Direction(f, "down")) y += 1;
    x = std::clamp(x, 0.0, 2.0);
    y = std::clamp(y, 0.0, 2.0);
    Set(f, env_gp_x, CValue(x));
    Set(f, env_gp_y, CValue(y));
    // Must follow the clamp, as the cell is looked up with the new column and row. Until the grid
    // is first used the field keeps the -1 from Create, which matches no stamp.
    Set(f, env_gp_stamp_hovered, Cell(Mine(f, env_gp_stamp), int(x), int(y)));
  }
  const int stamps = int(R(f, env_stamps));
  const double w = R(f, env_stamp_w), h = R(f, env_stamp_h);
  for (int i = 0; i < stamps; ++i) {
    const double sx = Num(At(Mine(f, env_stamp_x), i)), sy = Num(At(Mine(f, env_stamp_y), i));
    const double x1 = sx - w * 0.5, y1 = sy - h * 0.5;
    // The position is the stamp's centre. Stamp 0 at x = 48 with width 32 covers 32 <= mx < 64.
    bool hovered = x1 <= mx && mx < x1 + w && y1 <= my && my < y1 + h;
    if (gp && R(f, env_gp_stamp_hovered, -1) == i) {
      hovered = true;
      const CValue sprite = At(Mine(f, env_stamp_sprite), i);
      // The corner marks are centred on their positions, half a mark inside the sprite's edges.
      // With a sprite 32 wide at sx = 48 and marks of 16, they go to x = 48 - 16 + 8 = 40 and 48 +
      // 16 - 8 = 56.
      const double hw = SpriteW(f, sprite) * 0.5, hh = SpriteH(f, sprite) * 0.5, m = R(f, env_marker_grid_wh) * 0.5;
      Set(f, env_marker_x1, f.Call(enfn_round, {CValue(sx - hw + m)}));
      Set(f, env_marker_x2, f.Call(enfn_round, {CValue(sx + hw - m)}));
      Set(f, env_marker_y1, f.Call(enfn_round, {CValue(sy - hh + m)}));
      Set(f, env_marker_y2, f.Call(enfn_round, {CValue(sy + hh - m)}));
    }
    if (hovered) {
      // When mouse and gamepad point at different stamps, the one with the higher number is kept,
      // since it is written last.
      Set(f, env_stamp_hovered, CValue(i));
      Set(f, env_stamp_start_draw, CValue(i));
    }
    const double scale = Num(At(Mine(f, env_stamp_scale), i));
    // Grows at once but shrinks by a tenth of the remaining distance each step: 1, 0.99, 0.981 and
    // so on towards 0.9. It has to come after the hover test for the same stamp.
    f.Self(env_stamp_scale)[i] = CValue(
        R(f, env_stamp_hovered) == i ? R(f, env_stamp_scale_big) : scale + (R(f, env_stamp_scale_small) - scale) * 0.1);
  }
  // Compares with the step before, so a resting pointer is silent. Going straight from one stamp
  // to another plays the "on" sound, because the new hover is not -1.
  if (R(f, env_last_stamp_hovered) != R(f, env_stamp_hovered)) {
    Sound(f, R(f, env_stamp_hovered) == -1 ? "sfx_stamp_hover_off" : "sfx_stamp_hover_on");
  }
  // Stored before the outro clears the hover, so that this clearing is not taken for the pointer
  // leaving a stamp.
  Set(f, env_last_stamp_hovered, Mine(f, env_stamp_hovered));
  if (B(f, env_outro_tween)) {
    // While the book fades out nothing counts as hovered, which also sends the photo back out
    // below.
    Set(f, env_stamp_hovered, CValue(-1));
    const bool done = Tick(f, env_outro_t, env_outro_time);
    // The arguments are time, start, change and length: opacity starts at 1 and changes by -1.
    // Tick has already advanced the time, so the finishing step reaches the full length.
    Set(f, env_stamp_alpha, CValue(Lin(f, R(f, env_outro_t), 1, -1, R(f, env_outro_time))));
    if (done) {
      // Ending the tween in the same step makes the close request and its sound happen once.
      // outro_done stays set and keeps the photo from sliding in again.
      Set(f, env_outro_done, CValue(true));
      Set(f, env_outro_tween, CValue(false));
      Write(f, "obj_title_screen_controller", env_close_book, CValue(true));
      Call(f, encall_scr_sfx_play, {CValue(kSoundClose)});
    }
  }
  // Read again from the field, because the outro may have cleared it since the loop.
  const int hovered = int(R(f, env_stamp_hovered, -1));
  const bool got = hovered != -1 && Flag(At(Mine(f, env_stamp_got), hovered));
  if (hovered != -1) {
    Set(f, env_ending_title, f.Call(&qxl_Script_scr_ending_get_title, {At(Mine(f, env_stamp_ending), hovered)}));
    // Moves only to a reached stamp and is kept after the pointer leaves, so Draw still has a
    // title to fade out. While it is -1 Draw writes no text at all.
    if (got) Set(f, env_last_stamp, CValue(hovered));
    Set(f, env_ending_text_alpha, CValue(1));
  }
  const double tt = R(f, env_photo_tween_time);
  if (hovered != -1 && !B(f, env_outro_done) && got) {
    Set(f, env_current_photo_sprite, At(Mine(f, env_photo_sprite), hovered));
    // The timer runs up to 12 here and down to 0 in the other branch, so leaving half-way slides
    // the photo back from where it is. The picture is swapped at once, even when the photo is
    // already in.
    Set(f, env_photo_tween_t, CValue(std::min(R(f, env_photo_tween_t) + 1, tt)));
  } else {
    // The text loses a tenth of its opacity per step: 1, 0.9, 0.81.
    Set(f, env_ending_text_alpha, CValue(R(f, env_ending_text_alpha) * 0.9));
    Set(f, env_photo_tween_t, CValue(std::max(R(f, env_photo_tween_t) - 1, 0.0)));
  }
  // The pose depends on the timer alone, so the way out retraces the way in. Each curve gets the
  // out value and the difference to the in value, for example x from 221 with a change of 40.
  const double t = R(f, env_photo_tween_t);
  const double xo = R(f, env_photo_x_out), yo = R(f, env_photo_y_out), ro = R(f, env_photo_rot_out);
  Set(f, env_photo_x, CValue(Sin(f, t, xo, R(f, env_photo_x_in) - xo, tt)));
  Set(f, env_photo_y, CValue(Sin(f, t, yo, R(f, env_photo_y_in) - yo, tt)));
  // The "back" curve overshoots, so the angle swings a little past its end values before it
  // settles.
  Set(f, env_photo_rot,
      CValue(Tween(f, &qxl_Script_scr_tween_ease_in_out_back, t, ro, R(f, env_photo_rot_in) - ro, tt)));
  // Comes after the outro block, so the first step of the fade is the next Step.
  if (GFlag(env_DEBUG_COMMANDS) && f.Call(enfn_keyboard_check_pressed, {CValue(kKeyT)}).Bool()) {
    Set(f, env_outro_tween, CValue(true));
  }
  // Comes after the outro, so if both fades run in the same step the opacity written here is the
  // one that counts.
  if (B(f, env_tween_in)) {
    const bool done = Tick(f, env_tween_in_t, env_tween_in_time);
    Set(f, env_stamp_alpha, CValue(Lin(f, R(f, env_tween_in_t), 0, 1, R(f, env_tween_in_time))));
    if (done) Set(f, env_tween_in, CValue(false));
  }
}

// Draws from the fields Step has set and changes none of them. GuiBegin and GuiEnd enclose all the
// drawing, so an early return between them would leave the pair open.
QXL_EVENT(obj_ending_book, Draw, 73) {
  using namespace ending_book;
  const CValue col = G(env_MENU_COL);
  const bool gp = Flag(Call(f, encall_input_player_using_gamepad));
  const CValue photo = Mine(f, env_current_photo_sprite);
  GuiBegin(f);
  const int stamps = int(R(f, env_stamps));
  const double alpha = R(f, env_stamp_alpha);
  // With nine stamps and start_draw 4 the order is 5, 6, 7, 8, 0, 1, 2, 3, 4. The check below
  // wraps the start when the last stamp was the hovered one.
  int k = int(R(f, env_stamp_start_draw)) + 1;
  if (k >= stamps) k = 0;
  // Drawn from the one after the last hovered, so that one lands on top.
  for (int n = 0; n < stamps; ++n) {
    const double scale = Num(At(Mine(f, env_stamp_scale), k));
    DrawExt(f, At(Mine(f, env_stamp_sprite), k), 0, Num(At(Mine(f, env_stamp_x), k)), Num(At(Mine(f, env_stamp_y), k)),
            scale, 0, alpha);
    if (++k >= stamps) k = 0;
  }
  const int last = int(R(f, env_last_stamp, -1));
  const int hovered = int(R(f, env_stamp_hovered, -1));
  const double tx = R(f, env_ending_title_x), ty = R(f, env_ending_title_y);
  if (last != -1) {
    f.Call(enfn_draw_set_halign, {CValue(kAlignCentre)});
    f.Call(enfn_draw_set_valign, {CValue(kAlignTop)});
    f.Call(enfn_draw_set_font, {CValue(kFontTitle)});
    f.Call(enfn_draw_set_colour, {col});
    // The product lets the title fade both with the pointer leaving and with the whole book.
    f.Call(enfn_draw_set_alpha, {CValue(R(f, env_ending_text_alpha) * alpha)});
    f.Call(enfn_draw_text, {CValue(tx), CValue(ty), Mine(f, env_ending_title)});
    // Distance and memories show only while the stamp is hovered; once the pointer leaves they
    // vanish at once and the title fades alone.
    if (Flag(At(Mine(f, env_stamp_got), last)) && hovered == last) {
      f.Call(enfn_draw_set_font, {CValue(kFontSmall)});
      // Joined without further spaces, so 120 reads "Drove for 120km".
      const std::string km = Text(Mine(f, env_km_traveled_text_a)) +
                             Text(f.Call(enfn_string, {At(Mine(f, env_ending_km), last)})) +
                             Text(Mine(f, env_km_traveled_text_b));
      f.Call(enfn_draw_text, {CValue(tx), CValue(ty + 14), CValue(km.c_str())});
      f.Call(enfn_draw_set_halign, {CValue(kAlignCentre)});
      f.Call(enfn_draw_set_valign, {CValue(kAlignTop)});
      const int memories = int(Num(At(Mine(f, env_ending_memories), last)));
      const CValue texts = Read(f, "obj_memory_list", env_memory_text);
      for (int j = 0; j < memories; ++j) {
        const double id = Num(Cell(Mine(f, env_ending_memory_id), last, j), -1);
        if (id == -1) continue;  // a memory the table no longer has leaves its row empty
        // Rows are placed by j, 18 apart from 96, so the third memory sits at 96 + 36 = 132.
        f.Call(enfn_draw_text_ext,
               {CValue(R(f, env_memory_x)), CValue(R(f, env_memory_start_y) + R(f, env_memory_y_inc) * j),
                At(texts, int32_t(id)), CValue(R(f, env_memory_sep)), CValue(R(f, env_memory_w))});
      }
    }
    // The opacity is drawing state that outlasts this event, so it is put back for whatever is
    // drawn next.
    f.Call(enfn_draw_set_alpha, {CValue(1)});
  }
  if (hovered != -1 && Flag(At(Mine(f, env_stamp_got), hovered))) {
    // Only six places for riders: outside data with more draws the first six.
    const int hhs = std::min(int(Num(At(Mine(f, env_ending_hhs), hovered))), kIcons);
    for (int j = 0; j < hhs; ++j) {
      // The fourth rider, j = 3, lands at x = 185 + 30 = 215 and y = 58 + 2 = 60.
      DrawExt(f, Cell(Mine(f, env_ending_hh_button_sprite), hovered, j), 1,
              R(f, env_hh_icon_start_x) + R(f, env_hh_icon_spacing) * j, R(f, env_hh_icon_y) + kHhIconExtra[j], 1, 0,
              alpha);
    }
  }
  // The four frames are the corners: top left, top right, bottom left, bottom right. Step works
  // out their places while the gamepad's stamp is hovered.
  if (gp && Flag(Read(f, "obj_title_screen_controller", env_gp_in_book))) {
    const CValue marker = Mine(f, env_marker_sprite);
    const CValue x1 = Mine(f, env_marker_x1), x2 = Mine(f, env_marker_x2);
    const CValue y1 = Mine(f, env_marker_y1), y2 = Mine(f, env_marker_y2);
    if (SpriteOk(f, marker)) {
      f.Call(enfn_draw_sprite, {marker, CValue(0), x1, y1});
      f.Call(enfn_draw_sprite, {marker, CValue(1), x2, y1});
      f.Call(enfn_draw_sprite, {marker, CValue(2), x1, y2});
      f.Call(enfn_draw_sprite, {marker, CValue(3), x2, y2});
    }
  }
  const double px = R(f, env_photo_x), py = R(f, env_photo_y), pr = R(f, env_photo_rot);
  // Frame and photo share one pose and are drawn at full opacity, last of all, so they cover the
  // page and leave by sliding out, not by fading. The photo comes second to lie on top of its
  // frame.
  DrawExt(f, Mine(f, env_photo_frame_sprite), 0, px, py, 1, pr, 1);
  DrawExt(f, photo, 0, px, py, 1, pr, 1);
  GuiEnd(f);
}

// Frees the sprites Create added from files. The placeholder is a resource of the game and must
// not be deleted; a missing entry reads as the placeholder and is skipped too.
QXL_EVENT(obj_ending_book, Destroy, 0) {
  using namespace ending_book;
  const int stamps = int(R(f, env_stamps));
  for (int i = 0; i < stamps; ++i) {
    const CValue photo = At(Mine(f, env_photo_sprite), i);
    if (Num(photo, kPhotoDefault) != kPhotoDefault && SpriteOk(f, photo)) f.Call(enfn_sprite_delete, {photo});
  }
}
