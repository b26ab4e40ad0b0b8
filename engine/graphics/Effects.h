// Layer effects: effect descriptions (the FEDS chunk and "_info" globals),
// the description table, effect instances around a filter host or a script
// struct, the per-frame effects step with its pool of temporary surfaces,
// and the filter passes the room renderer runs around a layer.
// Invariants: a description, once in the table, lives until the process
// ends (instances point at it without owning it); an effect instance keeps
// its effect object alive through its mark; a pooled surface is either in
// use by one pass or free since a known frame, and a free one is freed by
// the third effects step after its release unless a pass takes it back.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/room/LayerEffects.h"
#include "engine/room/Room.h"
#include "engine/value/ObjectBase.h"

// ---- descriptions --------------------------------------------------------------------------

enum EffectParamKind : int32_t {
  kEffectParam_Unknown = 0,
  kEffectParam_Float = 1,
  kEffectParam_Int = 2,
  kEffectParam_Bool = 3,
  kEffectParam_Sampler = 4,  // a sprite, named by text
};

enum EffectType : int32_t {
  kEffectType_None = 0,
  kEffectType_Filter = 1,
  kEffectType_Script = 2,
};

// The most values (elements x array size) one parameter may declare; a
// description asking for more has that parameter refused.
constexpr int64_t kEffectMaxValues = 65536;

struct EffectParamInfo {
  char* name = nullptr;
  char* displayName = nullptr;
  float timeModulation = 0.0f;
  int32_t kind = kEffectParam_Unknown;
  int32_t elements = 0;
  int32_t arraySize = 0;
  // Blocks of ValueCount() elements of the kind's size (samplers hold owned
  // text pointers); null when absent.
  uint8_t* defaults = nullptr;
  uint8_t* min = nullptr;
  uint8_t* max = nullptr;
  bool repeat = false;
  bool filter = false;

  int32_t ValueCount() const { return elements * (arraySize > 0 ? arraySize : 1); }
};

struct EffectInfo {
  char* name = nullptr;
  char* displayName = nullptr;
  char* targetName = nullptr;  // filter: the shader's name; effect: the constructor's
  int32_t type = kEffectType_None;
  int32_t paramCount = 0;
  EffectParamInfo* params = nullptr;
};

// Bytes of one value of a kind: float and int 4, bool 1, sampler 8 (a text
// pointer); 0 for an unknown kind.
int32_t EffectParam_ElementSize(int32_t kind);
// Fills a zeroed description from JSON text. False when the text does not
// parse (the description is left as it was); a top level that is not an
// object leaves it empty (type 0).
bool EffectInfo_Parse(EffectInfo* info, const char* json);
// A description made by new, with everything it owns; null is ignored.
void EffectInfo_Free(EffectInfo* info);
// The FEDS loader: every record's description into the table.
bool FEDS_Load(uint8_t* chunk, uint32_t size, uint8_t* image);

// ---- services of the sprite area -----------------------------------------------------------

// Every entry may be null: sprites are then unknown (-1) and samplers bind nothing.
struct EffectsHooks {
  int32_t (*spriteFind)(const char* name);
  // A bitmap sprite's size and the texture value of its frame 0 (as
  // texture_set_stage takes it); false for other sprites and unknown ones.
  bool (*spriteSampler)(int32_t sprite, int32_t* width, int32_t* height, RValue* texture);
};
extern EffectsHooks Effects_Hooks;

// ---- members of structs --------------------------------------------------------------------

// The object's own member slot when it is set (found true), else null.
RValue* Struct_FindMember(ZqrObjectBase* object, const char* name, bool* found);
// Calls the object's own method member of that name with the object as
// self; nothing when there is no such method. The result is dropped.
void Struct_CallNamedMethod(ZqrObjectBase* object, const char* name, int32_t argc, RValue* args);

// ---- instances -------------------------------------------------------------------------------

// An FX object: the effect object (a filter host or the constructed struct)
// holds the parameter values as members.
class EffectInstance : public ZqrObjectBase {
 public:
  EffectInstance(ZqrObjectBase* effect, EffectInfo* info);
  ~EffectInstance() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;
  void ClearWeakRefs() override;

  // Every parameter's default into the effect object.
  void InitParameters();
  // Raw values in the layout of a defaults block (kind numbering of the
  // parameters); fewer than two values give a scalar, more an array.
  void SetParameterRaw(const char* name, int32_t kind, int32_t count, const void* values);
  // result := an array of the parameter names; false (result untouched)
  // without effect object, description or parameters.
  bool GetParameterNames(RValue* result);
  // The member of a declared parameter (made undefined when missing); null
  // for a name that is not declared.
  RValue* GetParameter(const char* name);
  // out (released first) := a struct of copies of the parameters; false
  // (out untouched) without effect object or parameters.
  bool GetParameters(RValue* out);
  bool SetParameter(const char* name, const RValue* value);
  bool SetParameters(ZqrObjectBase* values);
  // The effect object's own member, set or not declared alike; null when absent.
  RValue* FindMember(const char* name);

  ZqrObjectBase* m_effect = nullptr;
  EffectInfo* m_info = nullptr;
  int32_t m_lastStepFrame = -1;
};

// True for an object value of an effect instance.
bool FilterHost_Is(const RValue* value);
// The effect object of an effect instance value; null for anything else.
ZqrObjectBase* FilterHost_GetEffect(const RValue* value);

// ---- filter hosts ----------------------------------------------------------------------------

enum FilterBuiltinUniform : int32_t {
  kFilterU_VTime = 0,
  kFilterU_PTime,
  kFilterU_SurfaceDimensions,
  kFilterU_SurfaceTexelSize,
  kFilterU_CamOffset,
  kFilterU_PreMultiplyAlpha,
  kFilterU_Count
};

// The engine struct behind a filter: its shader pass over a layer.
class FilterHost : public ZqrObjectBase {
 public:
  FilterHost(int32_t shader, EffectInfo* info);
  ~FilterHost() override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  void BindParameterUniforms();
  // The single-layer redirect into a temporary surface.
  void BeginLayer(int32_t layerId);
  // The shader pass over what the layer (or the room so far) drew.
  void EndLayer(int32_t layerId);

  int32_t m_shader = -1;  // shader index (looked up at each use)
  EffectInfo* m_info = nullptr;
  int32_t m_tempSurface = -1;
  int64_t m_startTime = -1;
  int64_t m_elapsed = 0;
  int32_t m_builtin[kFilterU_Count] = {-1, -1, -1, -1, -1, -1};
  int32_t* m_paramHandles = nullptr;
  int32_t* m_dimensionHandles = nullptr;
  int32_t* m_texelHandles = nullptr;
  float m_savedWorld[16] = {};
  float m_savedView[16] = {};
  float m_savedProjection[16] = {};
};

// ---- the manager -----------------------------------------------------------------------------

struct EffectTempSurface {
  int32_t width = 0, height = 0;
  int32_t surface = -1;
  int32_t releaseFrame = -1;
  bool inUse = false;
};

class EffectsManager {
 public:
  // Lookup; a miss builds (from an "_info" global or by default), inserts
  // and returns a description. Never null for a name.
  EffectInfo* GetInfo(const char* name);
  // Lookup without building; null on a miss.
  EffectInfo* FindInfo(const char* name) const;
  // Inserts, or replaces (freeing the old key and description).
  void AddInfo(const char* name, EffectInfo* info);
  int32_t InfoCount() const { return m_count; }

  EffectInstance* CreateEffect(const char* name);
  void CreateLayerEffect(CRoom* room, RoomLayer* layer);
  void Init();
  void Shutdown();

  void Step(CRoom* room);
  void CallOnLayers(const char* method, CRoom* room, bool visibleOnly);
  int32_t AcquireTempSurface(int32_t width, int32_t height);
  void ReleaseTempSurface(int32_t surface);

  int32_t FrameCounter() const { return m_frame; }
  bool Initialised() const { return m_initialised; }
  CInstance* ConstructorContext() const { return m_context; }
  const std::vector<EffectTempSurface*>& TempSurfaces() const { return m_pool; }
  // Tests: the table emptied and the manager back to its start.
  void ResetForTests();

 private:
  struct Entry {
    EffectInfo* info = nullptr;
    char* key = nullptr;
    uint32_t hash = 0;  // 0: empty
  };
  void Insert(Entry entry);
  void Grow();
  void DropContext();

  std::vector<Entry> m_table = std::vector<Entry>(8);
  int32_t m_count = 0;
  CInstance* m_context = nullptr;
  int32_t m_frame = 0;
  std::vector<EffectTempSurface*> m_pool;
  bool m_initialised = false;
};
extern EffectsManager g_EffectsManager;

// Fills the frame, room-change and renderer hooks, the FEDS loader and the
// FX built-ins of the "Resource.." group. Idempotent; Graphics_Register calls it.
void Effects_Register();
