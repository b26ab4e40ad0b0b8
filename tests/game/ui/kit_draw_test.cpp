// The kit's and the title's drawing, with the drawing built-ins swapped for
// recorders and the buttons and the title controller as structs (their
// built-in x, y and frame read through a stand-in of variable_instance_get).
// Asset names map to small numbers in the order first asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/ui/KitNames.h"
#include "game/ui/KitScripts.h"
#include "tests/game/frame/frame_fixture.h"

namespace kit_draw_test {

// Records drawing as lines of text and compares those lines with what the kit's scripts and the
// title and disclaimer events should draw. The fixture puts recorders in place of the drawing
// built-ins; a test then fills a struct with the members the drawing code reads, runs the script
// or event, and inspects g_draws whole or by prefix. The recorders are plain functions, so the log
// and the asset numbers are globals. SetUp clears both, and a test that draws several times clears
// the log between draws.
std::vector<std::string> g_draws;
std::map<std::string, int> g_assets;

// Formats an argument for the log. Ten significant digits keep a colour such as 16777215 whole,
// where the default six would print 1.67772e+07, and 0.75 stays 0.75. Adding 0.0 turns a negative
// zero into plain 0, so a place computed as -0 still matches.
std::string Num(const RValue& v) {
  if (RValue_Kind(&v) == VALUE_STRING) return RValue_StringText(&v);
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", RValue_GetReal(&v) + 0.0);
  return text;
}
void Colour(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_draws.push_back("colour " + Num(a[0])); }
// The built-in takes x, y and then the text, while the log line puts the text first.
void RecordText(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_draws.push_back("text " + Num(a[2]) + " at " + Num(a[0]) + "," + Num(a[1]));
}
// Logs the same line as the plain text call. The separation and width arguments are dropped, so
// the tests do not depend on which of the two a script uses.
void RecordTextExt(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_draws.push_back("text " + Num(a[2]) + " at " + Num(a[0]) + "," + Num(a[1]));
}
// Arguments 5 and 6, the vertical scale and the rotation, are not logged, so a change in either
// goes unnoticed by these tests.
void SpriteExt(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_draws.push_back("sprite " + Num(a[0]) + "/" + Num(a[1]) + " at " + Num(a[2]) + "," + Num(a[3]) + " x" + Num(a[4]) +
                    " colour " + Num(a[7]) + " alpha " + Num(a[8]));
}
// Stands in for both the horizontal and the vertical setter, so only the order of two align lines
// tells them apart.
void Align(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_draws.push_back("align " + Num(a[0])); }
void Alpha(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_draws.push_back("alpha " + Num(a[0])); }
void Font(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_draws.push_back("font " + Num(a[0])); }
void Clear(RValue*, CInstance*, CInstance*, int32_t, RValue* a) { g_draws.push_back("clear " + Num(a[0])); }
void Ignore(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
// Answers surface_exists, so drawing code that first checks for its surface carries on although
// none was made.
void True(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetBool(r, true); }
// Objects are not in this world (-1 reads self); every other name gets a number.
void AssetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const std::string name = Num(a[0]);
  if (name.rfind("obj_", 0) == 0) {
    RValue_SetReal(r, -1);
    return;
  }
  if (g_assets.count(name) == 0) {
    // Taken before the insertion, because indexing the map adds the entry and changes its size.
    // The first name gets 1000 and the second 1001, clear of the 500 to 800 that the title test
    // uses as sprites.
    const int next = 1000 + int(g_assets.size());
    g_assets[name] = next;
  }
  RValue_SetReal(r, g_assets[name]);
}
void InstanceGet(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  // A null object or an unknown variable leaves the result as it was.
  RValue* cell = a[0].obj != nullptr ? a[0].obj->FindNamedVariable(RValue_StringText(&a[1])) : nullptr;
  if (cell != nullptr) RValue_Assign(r, cell);
}

void SetMember(ZqrObjectBase* object, const char* name, const CValue& value) {
  // SetNamedValue takes a mutable pointer, hence the cast on a value received as const.
  object->SetNamedValue(name, const_cast<RValue*>(&value.v), RVALUE_FLAG_ALL_PROPERTIES);
}

// Fixture that routes drawing into the log and offers a ready-made text button and a prefix
// filter.
class KitDraw : public FrameScriptTest {
 protected:
  void SetUp() override {
    FrameScriptTest::SetUp();
    g_draws.clear();
    g_assets.clear();
    Swap("draw_set_colour", &Colour);
    Swap("draw_text", &RecordText);
    Swap("draw_text_ext", &RecordTextExt);
    Swap("draw_sprite_ext", &SpriteExt);
    Swap("draw_set_halign", &Align);
    Swap("draw_set_valign", &Align);
    Swap("draw_set_alpha", &Alpha);
    Swap("draw_set_font", &Font);
    Swap("draw_clear_alpha", &Clear);
    Swap("variable_instance_get", &InstanceGet);
    Swap("asset_get_index", &AssetIndex);
    // These change surface, blend or shader state. They are swallowed without a log line, so they
    // never show up in an expected list.
    for (const char* name : {"surface_set_target", "surface_reset_target", "gpu_set_blendmode_ext", "gpu_set_blendmode",
                             "shader_set", "shader_reset"}) {
      Swap(name, &Ignore);
    }
    Swap("surface_exists", &True);
  }
  // A text button at (x, y) in the given state, with distinct colours.
  ZqrObjectBase* TextButton(const char* name, const char* label, double x, double y, bool hovered = false,
                            bool pressed = false, bool active = true) {
    ZqrObjectBase* b = RootedStruct(name);
    SetMember(b, "x", CValue(x));
    SetMember(b, "y", CValue(y));
    SetMember(b, "style", CValue("text"));
    SetMember(b, "text", CValue(label));
    SetMember(b, "font", CValue(44));
    SetMember(b, "hovered", CValue(hovered));
    SetMember(b, "pressed", CValue(pressed));
    SetMember(b, "active", CValue(active));
    // Three different numbers, so the colour line in the log tells which state the script chose.
    SetMember(b, "col_active", CValue(1));
    SetMember(b, "col_hover", CValue(2));
    SetMember(b, "col_pressed", CValue(3));
    return b;
  }
  // Keeps the lines that start with the prefix, in draw order. Sprite lines also contain the words
  // colour and alpha, but not at the start, so they are not picked up by those prefixes.
  static std::vector<std::string> Only(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& d : g_draws) {
      if (d.rfind(prefix, 0) == 0) out.push_back(d);
    }
    return out;
  }
};

TEST_F(KitDraw, TextButtonColourFollowsItsStateAndTheOverride) {
  struct Case {
    const char* what;
    bool hovered, pressed, active;
    double colour;  // the override argument (16777215: none given)
    const char* expected;
  } const cases[] = {
      {"at rest", false, false, true, 16777215, "colour 1"},
      {"hovered", true, false, true, 16777215, "colour 2"},
      {"pressed beats hovered", true, true, true, 16777215, "colour 3"},
      {"inactive shows the pressed colour", true, false, false, 16777215, "colour 3"},
      {"black overrides", true, false, true, 0, "colour 0"},
  };
  for (const Case& c : cases) {
    g_draws.clear();
    ZqrObjectBase* b = TextButton("button", "GO", 50, 60, c.hovered, c.pressed, c.active);
    // After the button come the x and y offsets, the alpha and the colour override. A button at
    // 50,60 with offsets 2 and -1 draws its text at 52,59.
    Run(&qxl_Script_scr_draw_button, {CValue::Object(b), CValue(2), CValue(-1), CValue(0.5), CValue(c.colour)});
    // The last colour set is the one in force when the text is drawn.
    EXPECT_EQ(Only("colour").back(), c.expected) << c.what;
    EXPECT_EQ(Only("text"), std::vector<std::string>{"text GO at 52,59"}) << c.what;
    // The requested alpha must be put back to 1 afterwards, or later drawing would inherit the
    // half transparency.
    EXPECT_EQ(Only("alpha"), (std::vector<std::string>{"alpha 0.5", "alpha 1"})) << c.what;
  }
  // The button alone: its own place, opaque, its own colour; centred and middle.
  g_draws.clear();
  Run(&qxl_Script_scr_draw_button, {CValue::Object(TextButton("button", "GO", 50, 60))});
  // The whole log is compared, which fixes the order: alignment, alpha, colour and font before the
  // text, then the alpha reset.
  EXPECT_EQ(g_draws, (std::vector<std::string>{"align 1", "align 1", "alpha 1", "colour 1", "font 44",
                                               "text GO at 50,60", "alpha 1"}));
}

TEST_F(KitDraw, SpriteButtonDrawsItsFrameAndOtherStylesNothing) {
  ZqrObjectBase* b = RootedStruct("button");
  SetMember(b, "x", CValue(10));
  SetMember(b, "y", CValue(20));
  SetMember(b, "style", CValue("sprite"));
  SetMember(b, "sprite_index", CValue(1667));
  SetMember(b, "image_index", CValue(2));
  Run(&qxl_Script_scr_draw_button, {CValue::Object(b), CValue(1), CValue(1), CValue(0.25), CValue(255)});
  // Offsets of 1 move the sprite from 10,20 to 11,21. Comparing the whole log also shows that this
  // style sets no font, alignment or separate alpha.
  EXPECT_EQ(g_draws, std::vector<std::string>{"sprite 1667/2 at 11,21 x1 colour 255 alpha 0.25"});
  g_draws.clear();
  SetMember(b, "style", CValue("none"));
  Run(&qxl_Script_scr_draw_button, {CValue::Object(b)});
  EXPECT_TRUE(g_draws.empty());
}

TEST_F(KitDraw, TitleDrawsBackToFrontWithButtonShadowsAndTheVersionLine) {
  ZqrObjectBase* self = RootedStruct("title");
  ZqrObjectBase* hovered = TextButton("b1", "NEW GAME", 208, 246, true);
  // Shared by the buttons other than NEW GAME, so after the first pair the texts repeat CONTINUE
  // at the same places.
  const CValue rest = CValue::Object(TextButton("b2", "CONTINUE", 208, 226));
  // Globals and arrays are written inside a script frame; the draw event itself is called
  // afterwards, outside it.
  InFrame([&](CScriptFrame& f) {
    Global(tk_MENU_COL) = CValue(1448724);
    Global(tk_TRAILER_BUILD) = CValue(false);
    Global(tk_BUILD_STRING) = CValue("1.1.0.1");
    SetMember(self, "surf_gui", CValue(11));
    SetMember(self, "bg_sprite", CValue(500));
    SetMember(self, "bg_sprite_x", CValue(-10));
    SetMember(self, "bg_sprite_y", CValue(-5));
    SetMember(self, "bg_sprite_scale", CValue(2));
    SetMember(self, "table_sprites", CValue(2));
    SetMember(self, "table_sprite", ArrayOf(f, {CValue(601), CValue(602)}));
    // Runs parallel to table_sprite: 601 is off and 602 on, so only 602 may appear, drawn with the
    // 0.75 of book_things_alpha.
    SetMember(self, "table_sprite_active", ArrayOf(f, {CValue(false), CValue(true)}));
    SetMember(self, "book_things_alpha", CValue(0.75));
    SetMember(self, "book_sprite", CValue(700));
    SetMember(self, "book_ii", CValue(3));
    SetMember(self, "zoom_done", CValue(false));
    SetMember(self, "zooming", CValue(false));
    SetMember(self, "main_menu_ii", CValue(0));
    SetMember(self, "title_sprite_x", CValue(0));
    SetMember(self, "title_sprite_y", CValue(0));
    SetMember(self, "title_sprite_scale", CValue(1));
    SetMember(self, "smoker_sprite", CValue(800));
    // A fractional frame, expected to reach the sprite call unrounded as 800/1.5.
    SetMember(self, "smoker_ii", CValue(1.5));
    SetMember(self, "bottom_text_alpha", CValue(1));
    SetMember(self, "mode", CValue("menu"));
    // With the ending button hidden, four of the five buttons are drawn.
    SetMember(self, "show_ending_button", CValue(false));
    for (const char* b : {"new_game_button", "continue_button", "options_button", "exit_button", "ending_button"}) {
      SetMember(self, b, std::string(b) == "new_game_button" ? CValue::Object(hovered) : rest);
    }
    SetMember(self, "text_col", CValue(14416637));
  });
  qxl_Object_obj_title_screen_controller_Draw_73(Script_Instance(self), nullptr);
  // Looked up after the draw, since a name gets its number when it is first asked for. at() throws
  // if the event never asked for the asset.
  const int bg2 = g_assets.at("spr_title_bg_2"), art = g_assets.at("spr_title_artwork");
  const int bottom = g_assets.at("spr_title_bottom");
  const std::vector<std::string> sprites = Only("sprite");
  const std::vector<std::string> expected = {
      "sprite 500/0 at -10,-5 x2 colour 16777215 alpha 1",
      "sprite " + std::to_string(bg2) + "/0 at -10,-5 x2 colour 16777215 alpha 1",
      "sprite 602/0 at -10,-5 x2 colour 16777215 alpha 0.75",  // only the active prop
      "sprite 700/3 at -10,-5 x2 colour 16777215 alpha 1",
      "sprite " + std::to_string(art) + "/0 at 0,0 x1 colour 16777215 alpha 1",
      "sprite 800/1.5 at 0,0 x1 colour 16777215 alpha 1",
      "sprite " + std::to_string(bottom) + "/0 at 0,0 x1 colour 16777215 alpha 1"};
  // Comparing the full list pins the stacking order as well as the places, since later sprites
  // cover earlier ones.
  EXPECT_EQ(sprites, expected);
  EXPECT_EQ(g_draws.front(), "clear 921102");
  // Shadow then label per button: hovered (+3,+3) and (-1,-1); resting (+2,+2) and (0,0).
  const std::vector<std::string> texts = Only("text");
  // Four buttons with two texts each plus the version line make 9. This is fatal because the
  // checks below index up to 8.
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0], "text NEW GAME at 211,249");
  EXPECT_EQ(texts[1], "text NEW GAME at 207,245");
  EXPECT_EQ(texts[2], "text CONTINUE at 210,228");
  EXPECT_EQ(texts[3], "text CONTINUE at 208,226");
  EXPECT_EQ(texts[8], "text 1.1.0.1 at 478,2") << "the version line, right-aligned, last in the menu";
  // The shadow takes the menu colour over the button's own.
  const auto shadow = std::find(g_draws.begin(), g_draws.end(), "text NEW GAME at 211,249");
  // A button logs its colour, then its font, then its text, so the colour in force lies two
  // entries before the text.
  EXPECT_EQ(*(shadow - 2), "colour 1448724");
}

bool g_gamepad = false;  // what the input library answers for the player
// Reads the flag at each call, so a test can change the device between two draws without binding
// the script again.
QXL_SCRIPT(kit_draw_gamepad) { f.Return(CValue(g_gamepad)); }

// The disclaimer's last line names the player's device, chosen anew each frame.
TEST_F(KitDraw, DisclaimerAsksAGamepadPlayerForAButton) {
  ZqrObjectBase* self = RootedStruct("disclaimer");
  InFrame([&](CScriptFrame&) {
    // Create runs once, before the three draws, and surf_gui is set after it so that the draws see
    // 11 whatever Create stored there.
    qxl_Object_obj_disclaimer_Create_0(Script_Instance(self), nullptr);
    SetMember(self, "surf_gui", CValue(11));
    Global(tk_MENU_COL) = CValue(1448724);
    Global(tk_TEXT_COL) = CValue(14416637);
    // Binds the name through which the drawing code asks for the device to the script above.
    Global(tkcall_input_player_using_gamepad) = CValue::Method(&qxl_Script_kit_draw_gamepad, nullptr);
  });
  // Going back to the keyboard in the third pass shows that the wording is not kept from the
  // gamepad frame.
  for (const bool gamepad : {false, true, false}) {
    SCOPED_TRACE(gamepad ? "gamepad" : "keyboard");
    g_gamepad = gamepad;
    g_draws.clear();
    qxl_Object_obj_disclaimer_Draw_73(Script_Instance(self), nullptr);
    // The six leading newlines are part of the drawn string: they push the line down while its
    // anchor stays at 240,100.
    const std::string last =
        std::string("text \n\n\n\n\n\n-Press any ") + (gamepad ? "button" : "key") + " to continue- at 240,100";
    // Searches the whole log, so the line's position among the other draws does not matter.
    EXPECT_NE(std::find(g_draws.begin(), g_draws.end(), last), g_draws.end()) << last;
  }
}

}  // namespace kit_draw_test
