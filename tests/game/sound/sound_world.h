// The music and sound test world: a scenario of sound.toml whose probe binds
// a logging stand-in to every other part's script the sound folder calls by
// name (answers are the test's), logs the audio calls it makes (and still
// makes them), and runs the test's hooks before and after each step. While
// `record` is set, the drawing built-ins log their calls instead of drawing.
// Runs are headless and repeatable; each test sets a fresh world.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct SoundWorld {
  // Probe Create, after the stand-ins are bound.
  std::function<void(const CScriptFrame&)> create;
  // The probe's Step of step n (1 = the first), before every other Step; its End Step after them.
  std::function<void(const CScriptFrame&, int n)> before, after;
  int frames = 1;
  bool record = false;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::vector<std::string> audio;  // the audio calls, "audio_play_sound_on <emitter> <sound> <loop>", ...
  std::vector<std::string> draws;  // drawing calls while recording
  std::string console;
  std::map<std::string, std::string> screens;
};

extern SoundWorld* g_soundWorld;

// Runs tests/game/sound/sound_world.scenario (or `path`) with `world`; empty when it ran.
std::string SoundWorld_Run(SoundWorld& world, const std::string& path = "tests/game/sound/sound_world.scenario");

namespace sound_world {

// The music table most tests read: four start tracks of two bands, one that
// names no sound, the graveyard's song, a banned group track, a banned
// start-only track of a band whose name differs only in case, and the six
// streamer-safe tracks.
inline constexpr const char* kMusicTable = R"({
	dev_name: t_a
	title: "Alpha Song"
	artist: "First Band"
	track: mus_test_a
	start: 1
}
{
	dev_name: t_b
	title: "Bravo Song"
	artist: "First Band"
	track: mus_test_b
	start: 1
}
{
	dev_name: t_c
	title: "Charlie"
	artist: "Second Band"
	track: mus_test_c
	start: 1
}
{
	dev_name: t_d
	title: "Delta"
	artist: "Second Band"
	track: mus_test_d
	start: 1
}
{
	dev_name: t_none
	title: "Nowhere"
	artist: "Third Band"
	track: mus_not_there
	start: 1
}
{
	dev_name: grave_hymn
	title: "Long One"
	artist: "Third Band"
	track: mus_test_long
}
{
	dev_name: rh_gravel_king
	title: "Gravel"
	artist: "Rusty"
	track: mus_test_a
	streamer_ban: 1
}
{
	dev_name: t_lower
	title: "Lower"
	artist: "first band"
	track: mus_test_b
	start: 1
	streamer_ban: 1
}
{
	dev_name: safe_dawn
	title: "Safe 1"
	artist: "Safe Artist"
	track: mus_test_c
	start: 1
}
{
	dev_name: safe_2
	title: "Safe 2"
	artist: "Safe Artist"
	track: mus_test_c
	start: 1
}
{
	dev_name: safe_3
	title: "Safe 3"
	artist: "Safe Artist"
	track: mus_test_c
	start: 1
}
{
	dev_name: safe_4
	title: "Safe 4"
	artist: "Safe Artist"
	track: mus_test_c
	start: 1
}
{
	dev_name: safe_5
	title: "Safe 5"
	artist: "Safe Artist"
	track: mus_test_c
	start: 1
}
{
	dev_name: safe_6
	title: "Safe 6"
	artist: "Safe Artist"
	track: mus_test_c
	start: 1
}
)";

// The meta save stand-in with these unlocked group keys; the controller,
// then the table (kMusicTable unless `table` is given) and the menu.
void MakeMusic(const CScriptFrame& f, std::initializer_list<const char*> unlocked = {}, const char* table = nullptr,
               bool menu = true);

std::vector<std::string> Calls(const SoundWorld& w, const std::string& name);
size_t Count(const std::vector<std::string>& lines, const std::string& prefix);
std::string Text(const CScriptFrame& f, const CValue& v);
CValue Make(const CScriptFrame& f, const char* object);
void WriteFile(const CScriptFrame& f, const char* name, const std::string& text);
// The sound controller stand-in: the emitters (named in the audio log by role), the seven bus names,
// the music bus's effects and the car's fields as at creation.
CValue MakeController(const CScriptFrame& f);
// The ambience table stand-in: (name, asset, inside) rows.
struct AmbienceRow {
  const char* name;
  int asset;
  bool inside;
};
CValue MakeAmbience(const CScriptFrame& f, const std::vector<AmbienceRow>& rows);
// Calls a script by its global name.
CValue Call(const CScriptFrame& f, const char* name, std::initializer_list<CValue> args = {});
// A variable of the first instance of an object.
CValue Get(const CScriptFrame& f, const char* object, const char* var);
void Set(const CScriptFrame& f, const char* object, const char* var, const CValue& v);
// Instances of `sound` (asset) still playing, among those started on the emitter of `role`.
int Playing(const CScriptFrame& f, const std::string& role, int sound = -1);

}  // namespace sound_world
