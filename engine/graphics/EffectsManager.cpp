// The effects manager: the description table (open addressing, Robin Hood
// insertion), effect creation, the layer effects of every room at game
// start and their removal at game end, the per-frame step with its sweep of
// temporary surfaces, and the room start and end calls.
// Invariants: an occupied table entry has a hash other than 0 and lies at
// most as far from its home slot as the probe that would find it, so a
// lookup stops at the first entry nearer to its own home; the count stays
// at most the grow threshold plus one; a pool record's surface is freed
// only by the sweep, by the game end or when it no longer exists.
#include <cstring>
#include <string>
#include <utility>

#include "engine/graphics/Effects.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Surface.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/room/LayerScripts.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/RuntimeOps.h"
#include "engine/script/ScriptHooks.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Hash.h"
#include "engine/value/Instance.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/ValueText.h"

// Turns effect names into descriptions, descriptions into effect instances, and instances into the
// effects of room layers. CreateEffect gets its description through GetInfo, and CreateLayerEffect
// stores the result on a layer and puts the layer's id in the room's effect list. Step,
// CallOnLayers and Shutdown reach layers only through that list. Init builds the effects of every
// room once and does nothing more until Shutdown has undone it. Step also advances the frame
// number, which limits stepping to once per frame and times how long released temporary surfaces
// stay in the pool.
EffectsManager g_EffectsManager;
EffectsHooks Effects_Hooks = {};

namespace {

constexpr uint32_t kTempSurfaceFormat = 6;  // rgba8unorm

uint32_t EffectKeyHash(const char* key) {
  const uint32_t h = MurmurHash3_32(key, int64_t(std::strlen(key)), 0) & 0x7FFFFFFFu;
  return h != 0 ? h : 1;  // 0 marks an empty entry
}

char* EffectsCopyText(const char* text) {
  const size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The function id of a script by name, with or without the compiled prefix.
int32_t EffectScriptId(const char* name) {
  // The prefixed name is tried first, so a compiled script wins over an entry with the bare name.
  // The result is a function id offset by the script base, not the plain index, and -1 stands for
  // not found.
  if (!name || !Script_Hooks.indexByName) return -1;
  const std::string prefixed = std::string("qxl_Script_") + name;
  int32_t index = Script_Hooks.indexByName(prefixed.c_str());
  if (index < 0) index = Script_Hooks.indexByName(name);
  return index < 0 ? -1 : FUNCTION_ID_SCRIPT_BASE + index;
}

// "@@Dispose@@" of a script effect: its "cleanup" method when it has one.
void DisposeScriptEffect(RValue*, CInstance* self, CInstance*, int32_t, RValue*) {
  Struct_CallNamedMethod(reinterpret_cast<ZqrObjectBase*>(self), "cleanup", 0, nullptr);
}

// The value on the layer and the id in the room's list belong together: an effect whose layer is
// not listed would never be stepped, called or removed at game end.
void StoreLayerEffect(CRoom* room, RoomLayer* layer, EffectInstance* instance) {
  RValue value;
  value.flags = 0;
  RValue_InitObject(&value, instance);
  Layer_SetEffect(layer, &value);
  room->AddEffectLayerId(layer->id);
}

void SetSingleLayer(EffectInstance* instance, bool single) {
  // A bool parameter takes one byte per value, so the raw data passed on must be a byte and not an
  // int.
  const uint8_t flag = single ? 1 : 0;
  instance->SetParameterRaw("kvgAffectsSingleLayerOnly", kEffectParam_Bool, 1, &flag);
}

}  // namespace

// ---- members of structs --------------------------------------------------------------------------

RValue* Struct_FindMember(ZqrObjectBase* object, const char* name, bool* found) {
  *found = false;
  if (!object || !name) return nullptr;
  RValue* cell = object->FindNamedVariable(name);
  // A slot can exist without ever having been set, and that counts as missing. A member holding
  // undefined still counts as found.
  if (!cell || RValue_Kind(cell) == VALUE_UNSET) return nullptr;
  *found = true;
  return cell;
}

void Struct_CallNamedMethod(ZqrObjectBase* object, const char* name, int32_t argc, RValue* args) {
  bool found = false;
  RValue* cell = Struct_FindMember(object, name, &found);
  if (!found || RValue_Kind(cell) != VALUE_OBJECT || !cell->obj || cell->obj->m_kind != OBJECT_KIND_METHOD) return;
  // The method may replace its own member while it runs.
  CHeldValue callee;
  RValue_Assign(&callee.v, cell);
  CHeldValue result;
  Function_CallValue(object, &result.v, &callee.v, argc, args);
}

bool FilterHost_Is(const RValue* value) { return LayerEffect_IsFxObject(value); }

ZqrObjectBase* FilterHost_GetEffect(const RValue* value) {
  // The cast relies on the test before it, which accepts only effect instances. Callers can
  // therefore pass a layer's effect value unchecked and test the result for null.
  return FilterHost_Is(value) ? static_cast<EffectInstance*>(value->obj)->m_effect : nullptr;
}

// ---- the description table --------------------------------------------------------------------

void EffectsManager::Grow() {
  // Doubling keeps the size a power of two, which the hash masks need. The count restarts at 0
  // because Insert counts each entry again. Keys and descriptions move over by pointer, so nothing
  // is copied or freed here.
  std::vector<Entry> old = std::move(m_table);
  m_table.assign(old.size() * 2, Entry{});
  m_count = 0;
  for (Entry& e : old)
    if (e.hash != 0) Insert(e);
}

// Takes over the entry's key and description. The loop has no bound of its own and ends only
// because AddInfo grows the table early enough to leave an empty slot.
void EffectsManager::Insert(Entry entry) {
  const auto mask = uint32_t(m_table.size() - 1);
  uint32_t at = entry.hash & mask;
  uint32_t travelled = 0;
  for (;;) {
    Entry& e = m_table[at];
    if (e.hash == 0) {
      e = entry;
      ++m_count;
      return;
    }
    if (e.hash == entry.hash && std::strcmp(e.key, entry.key) == 0) {
      delete[] e.key;
      // Adding the same description again under its name must not free it, because the entry about
      // to be stored still points at it.
      if (e.info != entry.info) EffectInfo_Free(e.info);
      e = entry;
      return;
    }
    const uint32_t own = (at - (e.hash & mask)) & mask;
    // An entry closer to its home gives up its slot and is carried on instead. With 8 slots, let
    // hashes 1, 9 and 2 lie in slots 1, 2 and 3. Hash 17 has home 1 and reaches slot 3 after 2
    // steps; hash 2 is only 1 from home there, so 17 takes slot 3 and 2 moves on to slot 4.
    if (own < travelled) {
      std::swap(e, entry);
      travelled = own;
    }
    at = (at + 1) & mask;
    ++travelled;
  }
}

void EffectsManager::AddInfo(const char* name, EffectInfo* info) {
  if (!name || !info) return;
  // Checked before the insertion and rounded down: 8 slots give 4.8, so 4, and the sixth name
  // finds 5 entries and doubles the table first.
  if (m_count > int32_t(double(m_table.size()) * 0.6)) Grow();
  Insert(Entry{info, EffectsCopyText(name), EffectKeyHash(name)});
}

EffectInfo* EffectsManager::FindInfo(const char* name) const {
  if (!name) return nullptr;
  const uint32_t hash = EffectKeyHash(name);
  const auto mask = uint32_t(m_table.size() - 1);
  uint32_t at = hash & mask;
  for (uint32_t travelled = 0; travelled <= mask; ++travelled, at = (at + 1) & mask) {
    const Entry& e = m_table[at];
    // The distance is masked so that it stays right across the end of the table: with 8 slots, an
    // entry with home 7 lying in slot 0 gives (0 - 7) & 7 = 1.
    if (e.hash == 0 || ((at - (e.hash & mask)) & mask) < travelled) return nullptr;
    if (e.hash == hash && std::strcmp(e.key, name) == 0) return e.info;
  }
  return nullptr;
}

// The sources are tried in a fixed order: the table, the global text, then a default. The outcome
// is stored under the name, so a global set or changed after the first lookup has no effect on
// later ones.
EffectInfo* EffectsManager::GetInfo(const char* name) {
  if (!name) return nullptr;
  if (EffectInfo* info = FindInfo(name)) return info;
  const std::string global = std::string(name) + "_info";
  bool found = false;
  const RValue* text = Struct_FindMember(GlobalStruct, global.c_str(), &found);
  if (found) {
    const std::string json = RValue_Kind(text) == VALUE_STRING && RValue_StringText(text)
                                 ? std::string(RValue_StringText(text))
                                 : ValueText_String(text);
    Platform_ConsolePrintf(PlatformConsole::Debug, "Info string found for filter/effect \"%s\":\n%s\n", name,
                           json.c_str());
    auto* info = new EffectInfo();
    if (EffectInfo_Parse(info, json.c_str())) {
      AddInfo(name, info);
      return info;
    }
    // Freed before the error is raised, since raising may not come back here.
    EffectInfo_Free(info);
    Error_Raise("JSON parse error");
    // With errors suppressed the name still gets its default description.
  }
  auto* info = new EffectInfo();
  info->name = EffectsCopyText(name);
  info->displayName = EffectsCopyText(name);
  // The name alone decides the default kind: "_effect_rain" becomes a script effect whose
  // constructor is "_effect_rain", while "_filter_blur" becomes a filter using the shader
  // "_filter_blur_shader".
  if (StartsWith(name, "effect_") || StartsWith(name, "_effect_")) {
    info->type = kEffectType_Script;
    info->targetName = EffectsCopyText(name);
  } else {
    info->type = kEffectType_Filter;
    info->targetName = EffectsCopyText((std::string(name) + "_shader").c_str());
  }
  AddInfo(name, info);
  return info;
}

// ---- creation ---------------------------------------------------------------------------------

EffectInstance* EffectsManager::CreateEffect(const char* name) {
  if (!name) return nullptr;
  EffectInfo* info = GetInfo(name);
  // A description read from JSON may lack a target name, for instance when its top level is not an
  // object, and then there is nothing to construct.
  if (!info || !info->targetName) return nullptr;
  ZqrObjectBase* effect = nullptr;
  CHeldValue made;
  if (info->type == kEffectType_Script) {
    const int32_t id = EffectScriptId(info->targetName);
    if (id < 0) return nullptr;
    // Constructors run on the engine's own instance; fx_create may come
    // before the game start has made it.
    if (!m_context) {
      m_context = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
      GlobalContainer_Add(m_context);
    }
    RValue argument;
    RValue_InitInt32(&argument, id);
    Runtime_NewQXLObject(&made.v, m_context, m_context, 1, &argument);
    if (RValue_Kind(&made.v) != VALUE_OBJECT || !made.v.obj) return nullptr;
    effect = made.v.obj;
    RValue dispose;
    dispose.flags = 0;
    RValue_InitObject(&dispose, Function_NewNative(&DisposeScriptEffect, 0, false));
    effect->SetNamedValue("@@Dispose@@", &dispose, RVALUE_FLAG_ALL_PROPERTIES);
  } else if (info->type == kEffectType_Filter) {
    const int32_t shader = Shader_FindByName(info->targetName);
    if (shader < 0) return nullptr;
    effect = new FilterHost(shader, info);
  } else {
    return nullptr;
  }
  // Both new objects are held until the function returns, because filling in the parameters runs
  // while nothing else refers to them yet. The caller has to store the returned instance itself.
  COwnerScope keepEffect(effect);
  auto* instance = new EffectInstance(effect, info);
  COwnerScope keepInstance(instance);
  instance->InitParameters();
  // Set after the defaults so that a default of the same name cannot override it, and the member
  // is there even when the description does not declare it.
  SetSingleLayer(instance, false);
  return instance;
}

void EffectsManager::CreateLayerEffect(CRoom* room, RoomLayer* layer) {
  if (!room || !layer) return;
  // A record from the room data takes precedence over the layer's name, and when its effect cannot
  // be created the name is not tried instead.
  if (const LayerEffectInfo* record = layer->effectInfo) {
    EffectInstance* instance = CreateEffect(record->typeName);
    if (!instance) return;
    StoreLayerEffect(room, layer, instance);
    for (int32_t k = 0; k < record->paramCount; ++k) {
      const LayerEffectParam& p = record->params[k];
      instance->SetParameterRaw(p.name, p.kind, p.count, p.values);
    }
    // Comes after the recorded parameters, so the record's own flag wins over a parameter of the
    // same name.
    SetSingleLayer(instance, record->affectsSingleLayer);
    return;
  }
  if (!(StartsWith(layer->name, "effect_") || StartsWith(layer->name, "filter_"))) return;
  // An effect already on the layer is kept; only the naming rule gives way to it, not the record
  // above.
  if (RValue_Kind(&layer->effect) != VALUE_UNDEFINED) return;
  EffectInstance* instance = CreateEffect((std::string("_") + layer->name).c_str());
  if (!instance) return;
  StoreLayerEffect(room, layer, instance);
  SetSingleLayer(instance, false);
}

void EffectsManager::DropContext() {
  CInstance* context = m_context;
  if (!context) return;
  // Cleared before the instance is let go, so the manager never holds a pointer to an instance it
  // has given up.
  m_context = nullptr;
  if (GC_IsEnabled())
    ObjectContainer_Remove(context);
  else
    context->ReleaseObject(false);
}

void EffectsManager::Init() {
  if (m_initialised) return;
  // A context made by an earlier CreateEffect call is dropped here, so that only one is held.
  DropContext();
  m_context = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
  GlobalContainer_Add(m_context);
  for (int32_t r = 0; r < Room_Count(); ++r) {
    CRoom* room = Room_Get(r);
    if (!room) continue;
    for (RoomLayer* layer = room->firstLayer; layer; layer = layer->next) {
      // Layers named in the old way register their description first.
      if (!layer->effectInfo && (StartsWith(layer->name, "effect_") || StartsWith(layer->name, "filter_")))
        GetInfo((std::string("_") + layer->name).c_str());
      CreateLayerEffect(room, layer);
    }
  }
  m_initialised = true;
}

// Undoes Init for all rooms but leaves the description table alone, so instances still held
// elsewhere keep a valid description and a later Init finds the names again.
void EffectsManager::Shutdown() {
  for (int32_t r = 0; r < Room_Count(); ++r) {
    CRoom* room = Room_Get(r);
    if (!room) continue;
    RValue none;
    RValue_InitUndefined(&none);
    for (int32_t id : room->effectLayerIds)
      if (RoomLayer* layer = Layer_FindById(room, id)) Layer_SetEffect(layer, &none);
    room->ClearEffectLayerIds();
  }
  DropContext();
  for (EffectTempSurface* t : m_pool) {
    if (!t) continue;
    if (Surface_Exists(t->surface)) Surface_Free(t->surface, false);
    delete t;
  }
  m_pool.clear();
  m_pool.shrink_to_fit();
  m_initialised = false;
}

// ---- the frame --------------------------------------------------------------------------------

void EffectsManager::Step(CRoom* room) {
  if (!room) room = Room_Current();
  // Without a room the whole step is skipped, so the frame number stands still and released
  // surfaces do not age.
  if (!room) return;
  // A step method may change the list (layer_clear_fx): walk a copy.
  const std::vector<int32_t> ids = room->effectLayerIds;
  for (int32_t id : ids) {
    RoomLayer* layer = Layer_FindById(room, id);
    if (!layer) continue;
    // Copied before the visibility test, so a requested switch takes effect at the next step even
    // on a hidden layer, and never halfway through a frame.
    layer->effectEnabled = layer->effectRequested;
    if (!layer->visible || !layer->effectEnabled || !FilterHost_Is(&layer->effect)) continue;
    auto* instance = static_cast<EffectInstance*>(layer->effect.obj);
    // Several layers may share one instance, and its "step" method must run once per frame. The
    // mark is set before the call and starts at -1, so frame 0 is stepped too.
    if (instance->m_lastStepFrame == m_frame) continue;
    instance->m_lastStepFrame = m_frame;
    if (ZqrObjectBase* effect = instance->m_effect) Struct_CallNamedMethod(effect, "step", 0, nullptr);
  }
  for (size_t i = 0; i < m_pool.size();) {
    EffectTempSurface* t = m_pool[i];
    const bool gone = t && !Surface_Exists(t->surface);
    // A surface released in frame 10 is kept by the steps of frames 10 and 11 and freed by that of
    // frame 12, where 10 >= 11 fails. A record whose surface no longer exists goes at once, even
    // when marked in use.
    if (t && !gone && (t->inUse || t->releaseFrame >= m_frame - 1)) {
      ++i;
      continue;
    }
    if (t && !gone) Surface_Free(t->surface, false);
    delete t;
    // The last record fills the gap, and the index stays put so that the moved record is examined
    // as well.
    m_pool[i] = m_pool.back();
    m_pool.pop_back();
  }
  ++m_frame;
}

// Unlike Step, this ignores whether the effect is enabled and calls a shared instance once for
// each of its layers. It walks a copy of the list because the called method may change it.
void EffectsManager::CallOnLayers(const char* method, CRoom* room, bool visibleOnly) {
  if (!room) room = Room_Current();
  if (!room || !method) return;
  const std::vector<int32_t> ids = room->effectLayerIds;
  for (int32_t id : ids) {
    RoomLayer* layer = Layer_FindById(room, id);
    if (!layer || (visibleOnly && !layer->visible)) continue;
    if (ZqrObjectBase* effect = FilterHost_GetEffect(&layer->effect)) Struct_CallNamedMethod(effect, method, 0, nullptr);
  }
}

int32_t EffectsManager::AcquireTempSurface(int32_t width, int32_t height) {
  for (EffectTempSurface* t : m_pool) {
    // Only an exact size match is reused. Each surface handed out needs a matching release, since
    // the sweep leaves an existing one alone while it is in use.
    if (t && !t->inUse && t->width == width && t->height == height && Surface_Exists(t->surface)) {
      t->inUse = true;
      return t->surface;
    }
  }
  auto* t = new EffectTempSurface();
  t->width = width;
  t->height = height;
  t->surface = Surface_Create(width, height, -1, kTempSurfaceFormat);
  t->inUse = true;
  m_pool.push_back(t);
  return t->surface;
}

void EffectsManager::ReleaseTempSurface(int32_t surface) {
  for (EffectTempSurface* t : m_pool) {
    if (!t || t->surface != surface) continue;
    if (t->inUse) {
      t->inUse = false;
      // Nothing is freed here; the frame number starts the sweep's countdown. A second release
      // only logs and leaves the first release frame standing.
      t->releaseFrame = m_frame;
    } else {
      Platform_ConsolePrintf(PlatformConsole::Debug, "Trying to release temp surface %d which isn't in use\n",
                             surface);
    }
  }
}

void EffectsManager::ResetForTests() {
  for (Entry& e : m_table) {
    // Entries do not free what they point at, so this must come before the table is overwritten.
    // Empty slots hold null in both fields, which both calls accept.
    delete[] e.key;
    EffectInfo_Free(e.info);
  }
  m_table.assign(8, Entry{});
  m_count = 0;
  Shutdown();
  m_frame = 0;
}
