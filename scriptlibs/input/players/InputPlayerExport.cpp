// A player's saved settings: its profiles, axis thresholds, gyro settings,
// gamepad type override, both strengths and cursor inversion, written as a
// struct or JSON text and read back, in the current underscored form or the
// older one without underscores; one profile alone the same way.
// Invariants: an export shares nothing with the player; an import either
// completes or, on any error, leaves the player exactly as it found it
// (profiles, their arrays and binding records, thresholds and settings are
// put back before the same error goes on to the caller); what an import
// stores would not raise in a later frame (binding types the binding
// recognises, devices an automatic profile may hold, number thresholds,
// gyro axes 0 to 2 with number sensitivities).
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigGamepads.h"
#include "scriptlibs/input/config/InputConfigProfiles.h"
#include "scriptlibs/input/config/InputConfigVibration.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_player_export {

CValue Get(CScriptFrame& f, const CValue& record, const CValue& name) {
  return f.Call(fn_variable_struct_get, {record, name});
}
void Set(CScriptFrame& f, const CValue& record, const CValue& name, const CValue& value) {
  f.Call(fn_variable_struct_set, {record, name, value});
}
bool Has(CScriptFrame& f, const CValue& record, const char* name) {
  return f.Call(fn_variable_struct_exists, {record, name}).Bool();
}
std::vector<CValue> NamesOf(CScriptFrame& f, const CValue& record) {
  const CValue names = f.Call(fn_variable_struct_get_names, {record});
  std::vector<CValue> out;
  for (int32_t i = 0; i < names.Length(); ++i) out.push_back(names[i]);
  return out;
}
bool Contains(const std::vector<CValue>& names, const CValue& name) {
  for (const CValue& n : names)
    if (n == name) return true;
  return false;
}

// The export in the form asked for: the struct, compact engine JSON, or the
// library's indented JSON with sorted keys.
CValue InForm(CScriptFrame& f, const CValue& root, const CValue& string, const CValue& prettify) {
  if (!string.Bool()) return root;
  if (prettify.Bool()) return InputLib_Call(f, &InputLibHooks::snapToJson, {root, true, true});
  return f.Call(fn_json_stringify, {root});
}

// Import data as a struct or array: text is parsed (bad JSON raises the
// engine's parse error); anything else must already be one.
CValue Parsed(CScriptFrame& f, const CValue& data) {
  const CValue parsed = data.Kind() == VALUE_STRING ? f.Call(fn_json_parse, {data}) : data;
  if (!InputLib_IsStruct(parsed) && parsed.Kind() != VALUE_ARRAY) {
    f.Call(qxl_Script___input_error, {"Input must be valid JSON (typeof=", CValue(TypeOf(data)), ")"});
    return CValue();
  }
  return parsed;
}

void Corrupted(CScriptFrame& f, const char* what) {
  f.Call(qxl_Script___input_error, {"Player ", f.Self(var___index), what});
}

// The player's settings that an import sets, in the order it sets them.
const CVariableBinding* const kSettings[] = {
    &var___gyro_axis_x,           &var___gyro_axis_y,        &var___gyro_sensitivity_x,      &var___gyro_sensitivity_y,
    &var___gamepad_type_override, &var___vibration_strength, &var___trigger_effect_strength, &var___cursor_inverted,
};

// What an import may change, kept as the objects themselves so that the
// restore gives back the same arrays and binding records, not copies: an
// import only ever puts new records into the player, so the saved ones are
// unchanged. Nothing here runs while the collector may move or free them:
// it collects only between frames.
class ImportSnapshot {
 public:
  // Everything a player import touches.
  void TakePlayer(CScriptFrame& f) {
    TakeProfileNames(f);
    for (const CValue& name : profileNames_) TakeProfile(f, name);
    const CValue thresholds = f.Self(var___axis_thresholds_dict).Get();
    for (const CValue& axis : NamesOf(f, thresholds)) thresholds_.push_back({axis, Get(f, thresholds, axis)});
    thresholdsTaken_ = true;
    for (const CVariableBinding* field : kSettings) settings_.push_back(f.Self(*field).Get());
  }
  // What a profile import touches: the profile list and the one profile.
  void TakeOneProfile(CScriptFrame& f, const CValue& name) {
    TakeProfileNames(f);
    if (Contains(profileNames_, name)) TakeProfile(f, name);
  }

  void Restore(CScriptFrame& f) const {
    const CValue dict = f.Self(var___profiles_dict).Get();
    for (const CValue& name : NamesOf(f, dict))
      if (!Contains(profileNames_, name)) f.Call(fn_variable_struct_remove, {dict, name});
    for (const SavedProfile& profile : profiles_) {
      Set(f, dict, profile.name, profile.record);
      std::vector<CValue> verbs;
      for (const SavedVerb& verb : profile.verbs) verbs.push_back(verb.name);
      for (const CValue& name : NamesOf(f, profile.record))
        if (!Contains(verbs, name)) f.Call(fn_variable_struct_remove, {profile.record, name});
      for (const SavedVerb& verb : profile.verbs) {
        Set(f, profile.record, verb.name, verb.value);
        if (verb.value.Kind() != VALUE_ARRAY) continue;
        // Writes through array_set change the array itself, never a copy.
        for (size_t i = 0; i < verb.elements.size(); ++i)
          f.Call(fn_array_set, {verb.value, int32_t(i), verb.elements[i]});
        f.Call(fn_array_resize, {verb.value, int32_t(verb.elements.size())});
      }
    }
    if (thresholdsTaken_) {
      const CValue thresholds = f.Self(var___axis_thresholds_dict).Get();
      std::vector<CValue> axes;
      for (const auto& entry : thresholds_) axes.push_back(entry.first);
      for (const CValue& axis : NamesOf(f, thresholds))
        if (!Contains(axes, axis)) f.Call(fn_variable_struct_remove, {thresholds, axis});
      for (const auto& entry : thresholds_) Set(f, thresholds, entry.first, entry.second);
    }
    for (size_t i = 0; i < settings_.size(); ++i) f.Self(*kSettings[i]) = settings_[i];
  }

 private:
  struct SavedVerb {
    CValue name;
    CValue value;
    std::vector<CValue> elements;
  };
  struct SavedProfile {
    CValue name;
    CValue record;
    std::vector<SavedVerb> verbs;
  };

  void TakeProfileNames(CScriptFrame& f) { profileNames_ = NamesOf(f, f.Self(var___profiles_dict).Get()); }
  void TakeProfile(CScriptFrame& f, const CValue& name) {
    const CValue record = Get(f, f.Self(var___profiles_dict).Get(), name);
    if (!InputLib_IsStruct(record)) return;
    SavedProfile saved{name, record, {}};
    for (const CValue& verb : NamesOf(f, record)) {
      SavedVerb entry{verb, Get(f, record, verb), {}};
      if (entry.value.Kind() == VALUE_ARRAY)
        for (int32_t i = 0; i < entry.value.Length(); ++i) entry.elements.push_back(entry.value[i]);
      saved.verbs.push_back(entry);
    }
    profiles_.push_back(saved);
  }

  std::vector<CValue> profileNames_;
  std::vector<SavedProfile> profiles_;
  std::vector<std::pair<CValue, CValue>> thresholds_;
  bool thresholdsTaken_ = false;
  std::vector<CValue> settings_;
};

// Runs the import; on a script error puts the snapshot back and lets the
// same error go on.
template <class Body>
void AllOrNothing(CScriptFrame& f, const ImportSnapshot& snapshot, Body body) {
  CTryScope scope;
  try {
    body();
  } catch (ZqrQXLException& e) {
    scope.Caught(e);
    snapshot.Restore(f);
    throw;
  }
}

// Fills a new binding from its exported form and refuses what would raise
// whenever the player's sources are read: a type the binding does not
// recognise, or a device the profile's automatic rule does not take.
void ImportBinding(CScriptFrame& f, const CValue& profile, const CValue& verb, const CValue& binding,
                   const CValue& form) {
  InputLib_CallMethod(f, binding, var___import, {form});
  InputLib_CallMethod(f, binding, var___get_source_type);
  InputLib_ProfileTakesBinding(f, profile, verb, binding, true);
}

void ImportProfile(CScriptFrame& f, const CValue& data, const CValue& name) {
  const CValue parsed = Parsed(f, data);
  if (parsed.IsUndefined()) return;
  InputLib_CallMethod(f, f.SelfValue(), var___profile_ensure, {name});
  const CValue profile = Get(f, f.Self(var___profiles_dict).Get(), name);
  const CValue verbs = Var(f.Self(var___global).Get(), var___basic_verb_array).Get();
  const int32_t count = verbs.Length();
  const int32_t slots = int32_t(INPUT_MAX_ALTERNATE_BINDINGS);
  for (int32_t v = 0; v < count; ++v) {
    const CValue verb = verbs[v];
    CValue alternates = Get(f, profile, verb);
    if (alternates.Kind() != VALUE_ARRAY) {
      alternates = f.Call(fn_array_create, {slots});
      Set(f, profile, verb, alternates);
    }
    for (int32_t a = 0; a < slots; ++a)
      f.Call(fn_array_set, {alternates, a, InputLib_Call(f, &InputLibHooks::bindingEmpty)});
    const CValue imported = Get(f, parsed, verb);
    if (imported.Kind() != VALUE_ARRAY) {
      f.Call(qxl_Script___input_error, {"Player ", f.Self(var___index), " data is missing verb \"", verb, "\""});
      return;
    }
    const int32_t length = imported.Length();
    if (length != slots) {
      f.Call(qxl_Script___input_error, {"JSON malformed, player ", f.Self(var___index), " verb \"", verb,
                                        "\" should have ", slots, " alternate bindings, but it had ", length});
      return;
    }
    for (int32_t a = 0; a < length && a < slots; ++a) {
      const CValue binding = alternates[a];
      ImportBinding(f, name, verb, binding, imported[a]);
    }
  }
}

// A section under its underscored key, or the older key's struct copied
// there; undefined when neither holds a struct.
CValue Section(CScriptFrame& f, const CValue& root, const char* current, const char* older, bool* olderForm) {
  CValue section = Get(f, root, current);
  *olderForm = false;
  if (InputLib_IsStruct(section)) return section;
  section = Get(f, root, older);
  if (!InputLib_IsStruct(section)) return CValue();
  Set(f, root, current, section);
  *olderForm = true;
  return section;
}

void ImportThresholds(CScriptFrame& f, const CValue& root) {
  bool older = false;
  const CValue section = Section(f, root, "__axis_thresholds", "axis_thresholds", &older);
  const char* corrupted = " gamepad axis thresholds are corrupted";
  if (section.IsUndefined()) {
    Corrupted(f, corrupted);
    return;
  }
  const CValue thresholds = f.Self(var___axis_thresholds_dict).Get();
  for (const CValue& axis : NamesOf(f, section)) {
    const CValue entry = Get(f, section, axis);
    if (!InputLib_IsStruct(entry)) {
      Corrupted(f, corrupted);
      return;
    }
    const CValue mini = Get(f, entry, older ? "mini" : "__mini");
    const CValue maxi = Get(f, entry, older ? "maxi" : "__maxi");
    // The source reading compares axis values with both.
    if (!InputLib_IsNumber(mini) || !InputLib_IsNumber(maxi)) {
      Corrupted(f, corrupted);
      return;
    }
    CValue record = CValue::NewStruct();
    Var(record, var___mini) = mini;
    Var(record, var___maxi) = maxi;
    Set(f, thresholds, axis, record);
  }
}

// A gyro axis picks one of the motion data's three angular velocities.
bool GyroAxis(const CValue& axis) {
  return InputLib_IsNumber(axis) && (axis.Real() == 0.0 || axis.Real() == 1.0 || axis.Real() == 2.0);
}

void ImportGyro(CScriptFrame& f, const CValue& root) {
  const char* corrupted = " gyro parameters are corrupted";
  CValue axisX = CValue::Int64(1), axisY = CValue::Int64(0);
  CValue sensitivityX = INPUT_GYRO_DEFAULT_SENSITIVITY_X, sensitivityY = INPUT_GYRO_DEFAULT_SENSITIVITY_Y;
  const bool older = Has(f, root, "gyro");
  if (older || Has(f, root, "__gyro")) {
    const CValue gyro = Get(f, root, older ? "gyro" : "__gyro");
    if (!InputLib_IsStruct(gyro)) {
      Corrupted(f, corrupted);
      return;
    }
    if (older) Set(f, root, "__gyro", gyro);
    axisX = Get(f, gyro, older ? "axis_x" : "__axis_x");
    axisY = Get(f, gyro, older ? "axis_y" : "__axis_y");
    sensitivityX = Get(f, gyro, older ? "sensitivity_x" : "__sensitivity_x");
    sensitivityY = Get(f, gyro, older ? "sensitivity_y" : "__sensitivity_y");
    // The cursor reads the velocity by these axes and scales by these
    // sensitivities in every frame the gyro moves it.
    if (!GyroAxis(axisX) || !GyroAxis(axisY) || !InputLib_IsNumber(sensitivityX) || !InputLib_IsNumber(sensitivityY)) {
      Corrupted(f, corrupted);
      return;
    }
    axisX = CValue::Int64(int64_t(axisX.Real()));
    axisY = CValue::Int64(int64_t(axisY.Real()));
  } else {
    f.Call(qxl_Script___input_trace,
           {"Warning! Player ", f.Self(var___index), " gyro parameters not found, using defaults"});
  }
  f.Self(var___gyro_axis_x) = axisX;
  f.Self(var___gyro_axis_y) = axisY;
  f.Self(var___gyro_sensitivity_x) = sensitivityX;
  f.Self(var___gyro_sensitivity_y) = sensitivityY;
}

// One plain setting: the older key's value is copied over the underscored
// one first (so it wins); a missing setting is traced and takes its default.
struct PlainSetting {
  const char* older;
  const char* current;
  const CVariableBinding* field;
  bool (*valid)(CScriptFrame& f, const CValue& value);
  const char* corrupted;
  const char* missing;
  CValue (*fallback)();
};

bool NullPointer(const CValue& v) { return v.Kind() == VALUE_NULL || (v.Kind() == VALUE_PTR && v.v.ptr == nullptr); }
bool TypeOverride(CScriptFrame&, const CValue& v) { return v.Kind() == VALUE_STRING || v.IsUndefined(); }
bool Numeric(CScriptFrame& f, const CValue& v) { return f.Call(fn_is_numeric, {v}).Bool(); }
bool Boolean(CScriptFrame& f, const CValue& v) { return f.Call(fn_is_bool, {v}).Bool(); }

const PlainSetting kPlainSettings[] = {
    {"gamepad_type_override", "__gamepad_type_override", &var___gamepad_type_override, &TypeOverride,
     " gamepad type override is corrupted", " gamepad type override not found, defaulting to <undefined>",
     [] { return CValue(); }},
    {"vibration_strength", "__vibration_strength", &var___vibration_strength, &Numeric,
     " vibration strength is corrupted", " vibration strength not found, defaulting to ",
     [] { return CValue(INPUT_VIBRATION_DEFAULT_STRENGTH); }},
    {"trigger_effect_strength", "__trigger_effect_strength", &var___trigger_effect_strength, &Numeric,
     " trigger effect strength is corrupted", " trigger effect strength not found, defaulting to ",
     [] { return CValue(INPUT_TRIGGER_EFFECT_DEFAULT_STRENGTH); }},
    {"cursor_inverted", "__cursor_inverted", &var___cursor_inverted, &Boolean, " cursor inversion is corrupted",
     " cursor inversion not found, defaulting to <false>", [] { return CValue(false); }},
};

void ImportPlain(CScriptFrame& f, const CValue& root, const PlainSetting& setting) {
  if (Has(f, root, setting.older)) Set(f, root, setting.current, Get(f, root, setting.older));
  if (!Has(f, root, setting.current)) {
    const CValue fallback = setting.fallback();
    // The numbers' messages end with the default itself.
    const bool named = fallback.Kind() == VALUE_REAL;
    f.Call(qxl_Script___input_trace,
           {"Warning! Player ", f.Self(var___index), setting.missing, named ? fallback : CValue("")});
    f.Self(*setting.field) = fallback;
    return;
  }
  CValue value = Get(f, root, setting.current);
  if (NullPointer(value)) value = CValue();
  if (!setting.valid(f, value)) {
    Corrupted(f, setting.corrupted);
    return;
  }
  f.Self(*setting.field) = value;
}

void ImportPlayer(CScriptFrame& f, const CValue& data) {
  const CValue root = Parsed(f, data);
  if (root.IsUndefined()) return;
  bool older = false;
  const CValue profiles = Section(f, root, "__profiles", "profiles", &older);
  if (profiles.IsUndefined()) {
    Corrupted(f, " profiles are corrupted");
    return;
  }
  for (const CValue& name : NamesOf(f, profiles))
    InputLib_CallMethod(f, f.SelfValue(), var___profile_import, {Get(f, profiles, name), name});
  ImportThresholds(f, root);
  ImportGyro(f, root);
  for (const PlainSetting& setting : kPlainSettings) ImportPlain(f, root, setting);
}

}  // namespace input_player_export

INPUT_PLAYER_METHOD(__profile_export) {
  namespace pe = input_player_export;
  const CValue name = f.Arg(0);
  const CValue profile = pe::Get(f, f.Self(var___profiles_dict).Get(), name);
  if (!f.Call(fn_variable_struct_exists, {f.Self(var___profiles_dict), name}).Bool()) {
    f.Call(qxl_Script___input_error, {"Profile \"", name, "\" doesn't exist for player ", f.Self(var___index)});
    return;
  }
  const CValue result = CValue::NewStruct();
  const CValue verbs = Var(f.Self(var___global).Get(), var___basic_verb_array).Get();
  const int32_t count = verbs.Length();
  for (int32_t v = 0; v < count; ++v) {
    CValue exported = f.Call(fn_array_create, {int32_t(INPUT_MAX_ALTERNATE_BINDINGS)});
    const CValue alternates = pe::Get(f, profile, verbs[v]);
    for (int32_t a = 0; a < int32_t(INPUT_MAX_ALTERNATE_BINDINGS); ++a)
      exported[a] = InputLib_CallMethod(f, InputLib_ElementAt(alternates, CValue(a)), var___export);
    pe::Set(f, result, verbs[v], exported);
  }
  f.Return(pe::InForm(f, result, f.Arg(1), f.Arg(2)));
}

INPUT_PLAYER_METHOD(__export) {
  namespace pe = input_player_export;
  const CValue profiles = CValue::NewStruct();
  const CValue thresholds = CValue::NewStruct();
  const CValue gyro = CValue::NewStruct();
  const CValue root = CValue::NewStruct();
  pe::Set(f, root, "__profiles", profiles);
  pe::Set(f, root, "__axis_thresholds", thresholds);
  pe::Set(f, root, "__gyro", gyro);
  pe::Set(f, root, "__gamepad_type_override", f.Self(var___gamepad_type_override));
  pe::Set(f, root, "__vibration_strength", f.Self(var___vibration_strength));
  pe::Set(f, root, "__trigger_effect_strength", f.Self(var___trigger_effect_strength));
  pe::Set(f, root, "__cursor_inverted", f.Self(var___cursor_inverted));

  for (const CValue& name : pe::NamesOf(f, f.Self(var___profiles_dict).Get()))
    pe::Set(f, profiles, name, f.Call(qxl_Script___input_class_player__profile_export, {name, false, false}));
  const CValue own = f.Self(var___axis_thresholds_dict).Get();
  for (const CValue& axis : pe::NamesOf(f, own)) {
    const CValue record = pe::Get(f, own, axis);
    CValue copy = CValue::NewStruct();
    Var(copy, var___mini) = Var(record, var___mini).Get();
    Var(copy, var___maxi) = Var(record, var___maxi).Get();
    pe::Set(f, thresholds, axis, copy);
  }
  pe::Set(f, gyro, "__axis_x", f.Self(var___gyro_axis_x));
  pe::Set(f, gyro, "__axis_y", f.Self(var___gyro_axis_y));
  pe::Set(f, gyro, "__sensitivity_x", f.Self(var___gyro_sensitivity_x));
  pe::Set(f, gyro, "__sensitivity_y", f.Self(var___gyro_sensitivity_y));
  f.Return(pe::InForm(f, root, f.Arg(0), f.Arg(1)));
}

INPUT_PLAYER_METHOD(__profile_import) {
  namespace pe = input_player_export;
  const CValue data = f.Arg(0);
  const CValue name = f.Arg(1);
  pe::ImportSnapshot snapshot;
  snapshot.TakeOneProfile(f, name);
  pe::AllOrNothing(f, snapshot, [&] { pe::ImportProfile(f, data, name); });
}

INPUT_PLAYER_METHOD(__import) {
  namespace pe = input_player_export;
  const CValue data = f.Arg(0);
  pe::ImportSnapshot snapshot;
  snapshot.TakePlayer(f);
  pe::AllOrNothing(f, snapshot, [&] { pe::ImportPlayer(f, data); });
}
