// The road actors' test world: a scenario of actors.toml whose probe
// silences the road controller and the road event objects (their events run
// an empty body: the actors only read and write their fields), makes the
// controller with the fields the actors read, and runs the test's hooks.
// Sounds, the car's collision and wheel tests and the camera zoom go through
// logging stand-ins bound to their global names; while `recording` is set
// the sprite draws are logged instead of drawn (sprites by name).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct ActorWorld {
  // After the controller is made (road_y 200, car 190..290, mode "road", speed 0).
  std::function<void(const CScriptFrame&)> create;
  // In the probe's Begin Step of frame n (1 = the first), before any actor's Step.
  std::function<void(const CScriptFrame&, int n)> before;
  // In the probe's End Step of frame n (before the lights' End Step).
  std::function<void(const CScriptFrame&, int n)> after;
  // The car: whether a point touches it, and its wheel over a span (-1 none).
  std::function<bool(double x, double y)> collides;
  std::function<double(double x1, double x2)> wheel;
  int frames = 1;
  bool recording = false;
  std::vector<std::string> draws;  // "sprite frame x y [xscale yscale angle blend alpha]"
  std::vector<std::string> calls;  // "scr_sfx_play <sound> ...", "scr_camera_zoom_time ..."
  std::string console;
};

// Runs the world; empty when it ran to its end.
std::string ActorWorld_Run(ActorWorld& world);
std::string ActorWorld_Number(double d);
// Makes an actor (instance_create_depth at 0, 0, depth 0, as its creators do).
CValue ActorWorld_Make(const CScriptFrame& f, const char* object);
// The road controller; its fields are the test's to set.
CValue ActorWorld_Road(const CScriptFrame& f);
bool ActorWorld_Alive(const CScriptFrame& f, const CValue& inst);
// "kept" or "gone".
std::string ActorWorld_Kept(const CScriptFrame& f, const CValue& inst);

// A field of an instance as a number (NaN when it holds none) and a setter.
double ActorWorld_Get(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b);
void ActorWorld_Set(const CScriptFrame& f, const CValue& inst, const CVariableBinding& b, const CValue& v);
// An engine instance variable (image_xscale ...), read and set.
double ActorWorld_Own(const CScriptFrame& f, const CValue& inst, const char* name);
void ActorWorld_SetOwn(const CScriptFrame& f, const CValue& inst, const char* name, const CValue& v);
// A sprite's index, and the name of the sprite an instance shows.
CValue ActorWorld_Sprite(const CScriptFrame& f, const char* name);
std::string ActorWorld_SpriteOf(const CScriptFrame& f, const CValue& inst);
