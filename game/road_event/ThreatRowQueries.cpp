// The threat row's small services: where threat i's icon stands, whether any
// threat aims at a resource, the hit and death animations on a threat, and a
// random threat level of a map road. Invariants: neighbours stand exactly one
// pitch apart and the row is centred on the panel; the hit animation sits
// two depth units in front of the road event, the death pieces one.
#include <cmath>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace threat_row_queries {

using namespace re_kit;

constexpr double kWhite = 16777215;

// The script's own placing, so the effects need no call by name.
double RowX(const CScriptFrame& f, double i) {
  const double n = Number(f.Self(re_threat));
  const double p = Number(f.Self(re_threat_spc)) + Number(f.Self(re_threat_spr_w));
  const double base = Number(Read(f, "obj_dashboard", re_threat_bg_x)) + Number(f.Self(re_threat_x)) + p;
  double start = base - std::ceil(p * n * 0.5);
  if (std::fabs(std::fmod(n, 2.0)) > 1e-5) start -= p * 0.5;
  return start + p * i;
}

void Piece(const CScriptFrame& f, double x, double y, const CValue& sprite, double is) {
  const CValue depth = CValue(Number(MyBuiltin(f, "depth")) - 1);
  const CValue effect = Call(f, recall_scr_create_gui_effect,
                             {CValue(x), CValue(y), sprite, depth, CValue(false), CValue(kWhite), CValue(1)});
  if (effect.IsUndefined()) return;
  f.Call(refn_variable_instance_set,
         {effect.Obj() != nullptr ? Designate(effect.Obj()) : effect, CValue(re_is.m_binding.name), CValue(is)});
}

}  // namespace threat_row_queries

QXL_SCRIPT(scr_road_event_threat_get_x) { f.Return(CValue(threat_row_queries::RowX(f, re_kit::Number(f.Arg(0))))); }

QXL_SCRIPT(scr_road_event_threat_exists) {
  using namespace re_kit;
  bool found = false;
  const CValue events = Obj(f, "obj_road_event");
  if (Exists(f, "obj_road_event")) {
    QXL_WITH(w, f, events) {
      RE_AS(g, w);
      const double n = Number(g.Self(re_threat));
      for (double i = 0; i < n; ++i) {
        if (f.Arg(0).Text() != nullptr && Is(At(g.Self(re_threat_target), i), Text(f.Arg(0)).c_str())) found = true;
      }
    }
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_road_event_threat_hit_effect) {
  using namespace re_kit;
  const double i = Number(f.Arg(0));
  const CValue sprite = f.Call(qxl_Script_scr_threat_get_icon, {At(f.Self(re_threat_target), i)});
  const double x = Number(MyBuiltin(f, "x")) + threat_row_queries::RowX(f, i) - 1;
  const double y = Number(MyBuiltin(f, "y")) + Number(f.Self(re_threat_y));
  const CValue effect =
      f.Call(refn_instance_create_depth,
             {CValue(x), CValue(y), CValue(Number(MyBuiltin(f, "depth")) - 2), Obj(f, "obj_road_event_hit_effect")});
  f.Of(effect, re_sprite) = sprite;
}

QXL_SCRIPT(scr_road_event_threat_death_effect) {
  using namespace re_kit;
  using threat_row_queries::Piece;
  const double i = Number(f.Arg(0));
  const bool blast = Flag(f.Arg(1));
  const CValue target = At(f.Self(re_threat_target), i), status = At(f.Self(re_threat_status), i);
  const double rowX = Number(MyBuiltin(f, "x")) + threat_row_queries::RowX(f, i);
  const double iconY = Number(MyBuiltin(f, "y")) + Number(f.Self(re_threat_y));
  const CValue explosion = Obj(f, "spr_re_explosion");
  Piece(f, rowX - 1, iconY, blast ? explosion : f.Call(qxl_Script_scr_threat_get_fade_icon, {target}), 0.1);
  const double markX = rowX + Number(f.Self(re_threat_status_x));
  const double markY = iconY + Number(f.Self(re_threat_status_y)) + Number(f.Self(re_threat_bg_extra_y)) +
                       Number(f.Self(re_threat_status_extra_y));
  if (Is(status, "shield")) {
    Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_shield")});
    Piece(f, markX, markY, Obj(f, "spr_re_shield_break"), 0.15);
  } else if (Is(status, "bomb")) {
    Call(f, recall_scr_sfx_play, {Obj(f, "snd_re_bomb")});
    Piece(f, markX, markY, explosion, 0.15);
  }
}

QXL_SCRIPT(scr_road_get_threat) {
  using namespace re_kit;
  const double r = Number(f.Arg(0));
  const double lo = Number(At(Read(f, "obj_map", re_road_dmin), r));
  const double hi = Number(At(Read(f, "obj_map", re_road_dmax), r));
  f.Return(CValue(lo + Number(f.Call(refn_irandom, {CValue(hi - lo)}))));
}

RE_BIND_SCRIPT(scr_road_event_threat_get_x)
RE_BIND_SCRIPT(scr_road_event_threat_exists)
RE_BIND_SCRIPT(scr_road_event_threat_hit_effect)
RE_BIND_SCRIPT(scr_road_event_threat_death_effect)
RE_BIND_SCRIPT(scr_road_get_threat)
