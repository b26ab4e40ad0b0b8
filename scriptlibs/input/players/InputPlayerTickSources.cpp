// One frame of a player's raw input read into its basic verbs: a virtual
// offer or forced value is the starting point, then every binding of the
// current profile is read through every source the player holds.
// Invariant: every basic verb that has a state is written every call
// (value, raw, flags, thresholds), so nothing of an earlier frame survives;
// an offer or forced value is used once, and only in a frame that allows
// game input. A reading is always a number in 0..1 (never NaN).
#include <cmath>
#include <cstring>
#include <vector>

#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

namespace {

// The working values of one verb while it is read.
struct VerbReading {
  double value = 0;
  double raw = 0;
  bool analogue = false;
  bool rawAnalogue = false;
  double minThreshold = 0;
  double maxThreshold = 1;
};

// A binding's type, read once per binding: comparing texts is cheaper than
// comparing values.
enum class BindingKind { None, Key, MouseButton, WheelUp, WheelDown, PadButton, PadAxis, Other };

BindingKind KindOfBinding(const CValue& binding) {
  if (!InputLib_IsStruct(binding)) return BindingKind::None;
  const CValue type = Var(binding, var___type).Get();
  if (InputLib_Unset(type)) return BindingKind::None;
  const char* t = type.Text();
  if (t == nullptr) return BindingKind::Other;
  if (std::strcmp(t, "key") == 0) return BindingKind::Key;
  if (std::strcmp(t, "mouse button") == 0) return BindingKind::MouseButton;
  if (std::strcmp(t, "mouse wheel up") == 0) return BindingKind::WheelUp;
  if (std::strcmp(t, "mouse wheel down") == 0) return BindingKind::WheelDown;
  if (std::strcmp(t, "gamepad button") == 0) return BindingKind::PadButton;
  if (std::strcmp(t, "gamepad axis") == 0) return BindingKind::PadAxis;
  return BindingKind::Other;
}

// A binding's own field; undefined when it has none.
CValue BindingField(const CValue& binding, const CVariableBinding& field) {
  CValue v = Var(binding, field).Get();
  return InputLib_Unset(v) ? CValue() : v;
}

// Greater by more than the value model's epsilon.
bool ReadingGreater(double a, double b) { return CValue(a) > CValue(b); }

void Hit(VerbReading& r) {
  r.value = 1;
  r.raw = 1;
  r.analogue = false;
  r.rawAnalogue = false;
}

// A number from a script-chosen field, 0 when it is none.
double ReadingNumber(const CValue& v) { return InputLib_IsNumber(v) ? v.Real() : 0.0; }

// (raw - min) / (max - min) clamped to 0..1. Equal thresholds have no
// width: the reading steps from 0 to 1 at the threshold instead of
// dividing by zero.
double Normalise(double raw, double min, double max) {
  if (max == min) return raw >= min ? 1.0 : 0.0;
  const double v = (raw - min) / (max - min);
  if (std::isnan(v)) return 0.0;
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

struct SourceReadContext {
  CScriptFrame& f;
  const CValue& player;
  const CValue& state;  // the library state
  const CValue& verb;
  bool multidevicePlayer0;
  bool lenientModes;  // mixed and multidevice skip bindings a source cannot read
};

void Unsupported(const SourceReadContext& c, const CValue& source, int32_t alternate, const CValue& binding) {
  if (c.lenientModes) return;
  c.f.Call(qxl_Script___input_error,
           {"Binding unsupported\nplayer index = ", Var(c.player, var___index),
            "\nprofile = ", Var(c.player, var___profile_name), "\nsource = ", c.f.Call(fn_string, {source}),
            "\nverb = ", c.verb, "\nalt = ", alternate, "\nbinding = ", c.f.Call(fn_string, {binding})});
}

// Key codes reach the engine as whole numbers; the engine clamps them.
CValue WholeKey(const CValue& value) { return InputLib_IsNumber(value) ? CValue(std::trunc(value.Real())) : value; }

// Keyboard and mouse bindings; `keys` is false for a mouse-only source.
void ReadKeyboardMouse(const SourceReadContext& c, const CValue& source, const CValue& alternates, bool keys,
                       VerbReading& r) {
  for (int32_t a = 0; a < alternates.Length() && a < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++a) {
    const CValue binding = alternates[a];
    const BindingKind kind = KindOfBinding(binding);
    if (kind == BindingKind::None) continue;
    bool hit = false;
    if (keys && kind == BindingKind::Key) {
      hit = c.f.Call(fn_keyboard_check, {WholeKey(Var(binding, var___value).Get())}).Bool();
    } else if (kind == BindingKind::MouseButton) {
      hit = InputLib_Call(c.f, &InputLibHooks::mouseCheck, {Var(binding, var___value)}).Bool();
    } else if (kind == BindingKind::WheelUp) {
      hit = c.f.Call(fn_mouse_wheel_up).Bool();
    } else if (kind == BindingKind::WheelDown) {
      hit = c.f.Call(fn_mouse_wheel_down).Bool();
    } else {
      Unsupported(c, source, a, binding);
      continue;
    }
    if (hit) Hit(r);
  }
}

// A connected pad source, looked up once per call: its slot, its record
// and the record's two readers.
struct PadSource {
  CValue slot;
  CValue pad;
  CValue getHeld;
  CValue getValue;
  bool connected = false;
};

void ReadAxis(const SourceReadContext& c, const PadSource& p, const CValue& binding, VerbReading& r) {
  const CValue axis = Var(binding, var___value).Get();
  double raw = ReadingNumber(InputLib_CallTaken(c.f, p.pad, p.getValue, "__get_value", {axis}));
  CValue min = BindingField(binding, var___threshold_min);
  CValue max = BindingField(binding, var___threshold_max);
  if (min.IsUndefined() || max.IsUndefined()) {
    const CValue thresholds = InputLib_CallMethod(c.f, c.player, var___axis_threshold_get, {axis});
    min = Var(thresholds, var___mini).Get();
    max = Var(thresholds, var___maxi).Get();
  }
  const double lo = ReadingNumber(min);
  const double hi = ReadingNumber(max);
  if (BindingField(binding, var___axis_negative).Bool()) raw = -raw;
  const double value = Normalise(raw, lo, hi);
  if (ReadingGreater(raw, r.raw)) {
    r.raw = raw;
    r.rawAnalogue = true;
    r.minThreshold = lo;
    r.maxThreshold = hi;
  }
  if (ReadingGreater(value, r.value)) {
    r.value = value;
    r.analogue = true;
  }
}

PadSource TakePadSource(CScriptFrame& f, const CValue& state, const CValue& source) {
  PadSource p;
  p.slot = Var(source, var___gamepad).Get();
  p.connected = InputLib_Call(f, &InputLibHooks::gamepadIsConnected, {p.slot}).Bool();
  if (!p.connected) return p;
  p.pad = InputLib_ElementAt(Var(state, var___gamepads).Get(), p.slot);
  if (InputLib_IsStruct(p.pad)) {
    p.getHeld = InputLib_MethodOf(p.pad, "__get_held");
    p.getValue = InputLib_MethodOf(p.pad, "__get_value");
  }
  return p;
}

void ReadGamepad(const SourceReadContext& c, const CValue& source, const PadSource& p, const CValue& alternates,
                 VerbReading& r) {
  if (!p.connected) return;
  const CValue& slot = p.slot;
  for (int32_t a = 0; a < alternates.Length() && a < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++a) {
    const CValue binding = alternates[a];
    if (!InputLib_IsStruct(binding)) continue;
    if (c.multidevicePlayer0) {
      const CValue tied = BindingField(binding, var___gamepad_index);
      if (!tied.IsUndefined() && tied != slot) continue;
    }
    const BindingKind kind = KindOfBinding(binding);
    if (kind == BindingKind::None) continue;
    if (kind == BindingKind::PadButton) {
      if (InputLib_CallTaken(c.f, p.pad, p.getHeld, "__get_held", {Var(binding, var___value)}).Bool()) Hit(r);
    } else if (kind == BindingKind::PadAxis) {
      ReadAxis(c, p, binding, r);
    } else {
      Unsupported(c, source, a, binding);
    }
  }
}

// An offer is pending when every one of its fields is defined.
bool OfferPending(const CValue& verbState, std::initializer_list<const CVariableBinding*> fields) {
  for (const CVariableBinding* field : fields)
    if (InputLib_Unset(Var(verbState, *field).Get())) return false;
  return true;
}

}  // namespace

QXL_SCRIPT(__input_player_tick_sources) {
  const CValue player = f.Arg(0);
  const CValue state = InputLib_StateOf(f, qxl_id___input_player_tick_sources);
  const CValue name = Var(player, var___profile_name).Get();
  const CValue profile =
      name.Kind() == VALUE_STRING ? f.Call(fn_variable_struct_get, {Var(player, var___profiles_dict), name}) : CValue();
  const CValue mode = Var(state, var___source_mode).Get();
  const bool multidevice = mode == INPUT_SOURCE_MODE_MULTIDEVICE;
  const bool lenient = multidevice || mode == INPUT_SOURCE_MODE_MIXED;
  const bool multidevicePlayer0 = multidevice && Var(player, var___index).Get() == 0.0;
  const bool allowed = Var(state, var___game_input_allowed).Bool();
  const bool haveProfile = InputLib_IsStruct(profile);

  const CValue verbs = Var(state, var___basic_verb_array).Get();
  const CValue states = Var(player, var___verb_state_dict).Get();
  const CValue sources = Var(player, var___source_array).Get();
  // Whether each pad source is connected cannot change while the verbs
  // are read: it is asked once per source.
  std::vector<PadSource> pads(size_t(sources.Length()));
  if (allowed && haveProfile) {
    for (int32_t s = 0; s < sources.Length(); ++s)
      if (Var(sources[s], var___source).Get() == INPUT_SOURCE_GAMEPAD)
        pads[size_t(s)] = TakePadSource(f, state, sources[s]);
  }
  for (int32_t v = 0; v < verbs.Length(); ++v) {
    const CValue verb = verbs[v];
    const CValue verbState = InputLib_NamedMember(f, states, verb);
    if (!InputLib_IsStruct(verbState)) continue;
    VerbReading r;
    if (allowed) {
      if (OfferPending(verbState, {&var___virtual_value, &var___virtual_raw_value, &var___virtual_analogue})) {
        r.raw = ReadingNumber(Var(verbState, var___virtual_raw_value).Get());
        r.value = ReadingNumber(Var(verbState, var___virtual_value).Get());
        r.analogue = r.rawAnalogue = Var(verbState, var___virtual_analogue).Get().Bool();
        Var(verbState, var___virtual_value) = CValue();
        Var(verbState, var___virtual_raw_value) = CValue();
        Var(verbState, var___virtual_analogue) = CValue();
      }
      if (OfferPending(verbState, {&var___force_value, &var___force_analogue})) {
        r.raw = r.value = ReadingNumber(Var(verbState, var___force_value).Get());
        r.analogue = r.rawAnalogue = Var(verbState, var___force_analogue).Get().Bool();
        r.minThreshold = 0;
        r.maxThreshold = 1;
        Var(verbState, var___force_value) = CValue();
        Var(verbState, var___force_analogue) = CValue();
      }
      // A profile without the verb (it cannot arise: profiles are made
      // complete) reads no bindings for it.
      const CValue alternates = haveProfile ? InputLib_NamedMember(f, profile, verb) : CValue();
      if (alternates.Kind() == VALUE_ARRAY) {
        const SourceReadContext c{f, player, state, verb, multidevicePlayer0, lenient};
        for (int32_t s = 0; s < sources.Length(); ++s) {
          const CValue source = sources[s];
          const CValue kind = Var(source, var___source).Get();
          if (kind == INPUT_SOURCE_KEYBOARD) {
            ReadKeyboardMouse(c, source, alternates, true, r);
          } else if (kind == INPUT_SOURCE_MOUSE) {
            ReadKeyboardMouse(c, source, alternates, false, r);
          } else if (kind == INPUT_SOURCE_GAMEPAD) {
            ReadGamepad(c, source, pads[size_t(s)], alternates, r);
          }
          // Touch reaches verbs only through the virtual offer.
        }
      }
    }
    Var(verbState, var___value) = r.value;
    Var(verbState, var___raw) = r.raw;
    Var(verbState, var___raw_analogue) = r.rawAnalogue;
    Var(verbState, var___analogue) = r.analogue;
    Var(verbState, var___min_threshold) = r.minThreshold;
    Var(verbState, var___max_threshold) = r.maxThreshold;
  }
}
INPUT_SCRIPT_FILE(__input_player_tick_sources) {}
