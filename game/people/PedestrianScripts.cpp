// The scripts around the pedestrians: a kind's default, choosing a kind
// (weighted by the day or night list), creating one pedestrian, the first
// crowd of a destination, switching the controller, umbrellas and drawing.
// Invariants: the first crowd never raises the count above the day or night
// limit; a small city takes only its kinds; an umbrella swap changes only
// the sprite, and only between a look and its own umbrella look.
#include <cmath>
#include <vector>

#include "engine/value/Instance.h"

#include "game/people/PeopleKit.h"

namespace pedestrian_scripts {

using namespace people_kit;

// The walking looks that have an umbrella look, by kind and position in the
// kind's list; their umbrella looks follow each other in this order.
struct UmbrellaKind {
  const char* kind;
  std::vector<int32_t> positions;
};
const UmbrellaKind kUmbrellas[] = {
    {"suit_male", {0, 1, 3, 6, 7, 8}},
    {"suit_female", {0, 1, 2, 3, 4, 5, 6, 7}},
    {"old_man", {0}},
    {"cool_guy", {1}},
    {"jacket_girl", {0}},
    {"soccer_mom", {0}},
    {"bag_girl", {0}},
    {"twin", {0, 1}},
    {"sales_man", {0}},
    {"freezing_girl", {0}},
};

// Pairs of (walking look, umbrella look) read off the controller's table.
std::vector<std::pair<CValue, CValue>> Pairs(const CScriptFrame& f) {
  std::vector<std::pair<CValue, CValue>> out;
  if (!Exists(f, "obj_pedestrian_controller")) return out;
  const CValue c = Obj(f, "obj_pedestrian_controller");
  const int32_t kinds = int32_t(R(f.Of(c, pk_p_types).Get()));
  const CValue names = f.Of(c, pk_p_name).Get(), sprites = f.Of(c, pk_p_sprite).Get();
  int32_t umbrella = kSprUmbrellaFirst;
  for (const UmbrellaKind& u : kUmbrellas) {
    for (int32_t pos : u.positions) {
      for (int32_t k = 0; k < kinds && k < names.Length() && k < sprites.Length(); ++k) {
        if (IsText(names[k], u.kind) && pos < sprites[k].Length()) out.push_back({sprites[k][pos], CValue(umbrella)});
      }
      ++umbrella;
    }
  }
  return out;
}

CValue GenerateType(const CScriptFrame& f, bool small) {
  const bool night = Night(f);
  const CValue list = f.Self(night ? pk_night_list : pk_day_list).Get();
  const double entries = R(f.Self(night ? pk_night_list_entries : pk_day_list_entries).Get());
  if (entries < 1) return CValue(-1);
  const int32_t at = Irandom(f, entries - 1).Int();
  const CValue k = at < list.Length() ? list[at] : CValue(-1);
  if (!IsNumber(k) || k.Real() < 0) return CValue(-1);
  if (small && !Flag(f.Self(pk_p_city_small)[k.Int()].Get())) return CValue(-1);
  return k;
}

void SetUmbrella(const CScriptFrame& f, bool on) {
  const CValue now = f.Self(pk_sprite).Get();
  for (const auto& [plain, umbrella] : Pairs(f)) {
    if (on && now == plain) {
      f.Self(pk_sprite) = umbrella;
      return;
    }
    if (!on && now == umbrella) {
      f.Self(pk_sprite) = plain;
      return;
    }
  }
}

}  // namespace pedestrian_scripts

QXL_DECLARE_SCRIPT(scr_create_pedestrian);
QXL_DECLARE_SCRIPT(scr_pedestrian_set_umbrella);

namespace pedestrian_scripts {

// The first crowd, with the controller as self: attempts by day or night,
// never past the limit.
PK_LOCAL_SCRIPT(SpawnInitial) {
  const bool small = Flag(f.Arg(0));
  const bool night = Night(f);
  const double limit = R(f.Self(night ? pk_max_pedestrians_night : pk_max_pedestrians).Get());
  int attempts = night ? 20 : 40;
  if (small) attempts = 6;
  const CValue rc = RC(f);
  for (int i = 0; i < attempts; ++i) {
    if (Count(f, "obj_pedestrian") < limit) {
      const double x = -R(Field(f, rc, pk_dest_pos)) + R(Irandom(f, R(Field(f, rc, pk_next_dest_length))));
      f.Call(qxl_Script_scr_create_pedestrian, {CValue(x), CValue(0), CValue(small)});
    }
  }
}

}  // namespace pedestrian_scripts

QXL_SCRIPT(scr_pedestrian_set_base_stats) { f.Self(pk_p_city_small)[f.Arg(0).Int()] = CValue(false); }
QXL_GLOBAL_SCRIPT(scr_pedestrian_set_base_stats) { PK_BIND(scr_pedestrian_set_base_stats); }

QXL_SCRIPT(scr_pedestrian_generate_type) {
  f.Return(pedestrian_scripts::GenerateType(f, people_kit::Flag(people_kit::Opt(f, 0))));
}
QXL_GLOBAL_SCRIPT(scr_pedestrian_generate_type) { PK_BIND(scr_pedestrian_generate_type); }

// x, (not used), small city flag.
QXL_SCRIPT(scr_create_pedestrian) {
  using namespace pedestrian_scripts;
  const double x = R(f.Arg(0));
  const CValue kind = GenerateType(f, Flag(Opt(f, 2)));
  if (kind.Real() == -1) return;
  const int32_t k = kind.Int();
  const CValue p = Make(f, "obj_pedestrian", x, 0, 0);
  if (!Live(f, p)) return;
  f.Of(p, pk_draw_x) = CValue(x);
  const CValue facing = x > 480 ? f.Call(pkf_choose, {CValue(-1), CValue(-1), CValue(1)})
                                : f.Call(pkf_choose, {CValue(-1), CValue(1), CValue(1)});
  SetBuiltin(f, p, "image_xscale", facing);
  const double looks = R(f.Self(pk_p_sprites)[k].Get());
  const CValue sprite = f.Self(pk_p_sprite)[k][Irandom(f, looks - 1).Int()].Get();
  f.Of(p, pk_sprite) = sprite;
  const double iis = SprN(f, sprite);
  f.Of(p, pk_iis) = CValue(iis);
  f.Of(p, pk_walk_speed) = f.Self(pk_p_walk_speed)[k].Get();
  const double times = R(f.Self(pk_p_ii_times)[k].Get());
  f.Of(p, pk_ii_time) = f.Self(pk_p_ii_time)[k][Irandom(f, times - 1).Int()].Get();
  f.Of(p, pk_ii) = Irandom(f, iis - 1);
  if (IsText(f.Self(pk_p_name)[k].Get(), "drunk_man")) f.Of(p, pk_drunk_man) = CValue(true);
  const bool rain = IsText(Field(f, RC(f), pk_weather), "rain");
  QXL_WITH(w, f, p) { w.Call(&qxl_Script_scr_pedestrian_set_umbrella, {CValue(rain)}); }
}
QXL_GLOBAL_SCRIPT(scr_create_pedestrian) { PK_BIND(scr_create_pedestrian); }

QXL_SCRIPT(scr_city_spawn_initial_pedestrians) {
  using namespace pedestrian_scripts;
  if (!Exists(f, "obj_pedestrian_controller")) return;
  QXL_WITH(w, f, Obj(f, "obj_pedestrian_controller")) { w.Call(&SpawnInitial, {CValue(Flag(Opt(f, 0)))}); }
}
QXL_GLOBAL_SCRIPT(scr_city_spawn_initial_pedestrians) { PK_BIND(scr_city_spawn_initial_pedestrians); }

QXL_SCRIPT(scr_destroy_all_pedestrians) { people_kit::DestroyAll(f, "obj_pedestrian"); }
QXL_GLOBAL_SCRIPT(scr_destroy_all_pedestrians) { PK_BIND(scr_destroy_all_pedestrians); }

QXL_SCRIPT(scr_draw_pedestrians) {
  using namespace people_kit;
  const CValue colour = Given(Opt(f, 0)) ? Opt(f, 0) : CValue(kWhite);
  if (Count(f, "obj_pedestrian") == 0) return;
  const CValue rc = RC(f);
  const double offset = R(Field(f, rc, pk_cam_x)) + R(Field(f, rc, pk_cool_cam_x));
  // Every walker in instance order; the scales and angle are the engine's own fields.
  QXL_WITH(w, f, Obj(f, "obj_pedestrian")) {
    const CInstance* p = Script_Instance(w.Self());
    w.Call(pkf_draw_sprite_ext,
           {w.Self(pk_sprite).Get(), w.Self(pk_ii).Get(), CValue(std::round(offset + R(w.Self(pk_draw_x).Get()))),
            w.Self(pk_draw_y).Get(), CValue(double(p->m_imageXScale)), CValue(double(p->m_imageYScale)),
            CValue(double(p->m_imageAngle)), colour, w.Self(pk_alpha).Get()});
  }
}
QXL_GLOBAL_SCRIPT(scr_draw_pedestrians) { PK_BIND(scr_draw_pedestrians); }

QXL_SCRIPT(scr_pedestrian_controller_activate) {
  using namespace people_kit;
  const CValue arg = Opt(f, 0);
  const bool on = !Given(arg) || Flag(arg);
  if (!Exists(f, "obj_pedestrian_controller")) return;
  const CValue c = Obj(f, "obj_pedestrian_controller");
  const CValue sound = f.Of(c, pk_people_ambience).Get();
  if (IsNumber(sound) && sound.Real() >= 0) f.Call(on ? pkf_audio_resume_sound : pkf_audio_pause_sound, {sound});
  f.Of(c, pk_spawn_pedestrians) = CValue(on);
}
QXL_GLOBAL_SCRIPT(scr_pedestrian_controller_activate) { PK_BIND(scr_pedestrian_controller_activate); }

QXL_SCRIPT(scr_pedestrian_set_umbrella) { pedestrian_scripts::SetUmbrella(f, people_kit::Flag(people_kit::Opt(f, 0))); }
QXL_GLOBAL_SCRIPT(scr_pedestrian_set_umbrella) { PK_BIND(scr_pedestrian_set_umbrella); }
