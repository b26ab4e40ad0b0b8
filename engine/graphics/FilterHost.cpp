// Filter hosts: the engine struct behind a filter effect, its native
// methods, the uniform handles of its shader, and the two passes the room
// renderer reaches through "layer_begin" and "layer_end".
// Invariants: a pass changes render states only between a push and its pop,
// and restores the shader, the draw depth and the three matrices it found,
// also when a parameter upload raises; the temporary surface of a
// single-layer pass is taken by the layer's begin and given back by its end
// (or dropped by "cleanup", "@@Dispose@@" and "room_end"); nothing is drawn
// outside the normal Draw event or without a surface target.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/Effects.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderBuiltins.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/object/EventDispatch.h"
#include "engine/run/ViewMapping.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/VariableNames.h"

namespace {

// Render states the passes set (numbering of the render-state manager).
constexpr int32_t kFilterRS_SepAlphaEnable = 33;
constexpr int32_t kFilterBlend_One = 2;
constexpr int32_t kFilterBlend_SrcAlpha = 5;
constexpr int32_t kFilterBlend_InvSrcAlpha = 6;
constexpr int32_t kFilterBlend_InvDestAlpha = 8;
constexpr int32_t kFilterColourWriteAll = 15;
constexpr uint32_t kSpriteRefType = 0x1000001;

const char* const kFilterBuiltinNames[kFilterU_Count] = {"kvg_vTime", "kvg_pTime", "kvg_pSurfaceDimensions",
                                                         "kvg_pSurfaceTexelSize", "kvg_pCamOffset",
                                                         "kvg_pPreMultiplyAlpha"};

ZqrObjectBase* g_filterHostPrototype = nullptr;
int32_t g_filterHostStepId = -1;

FilterHost* HostOf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  return object && object->m_kind == OBJECT_KIND_FILTER_HOST ? static_cast<FilterHost*>(object) : nullptr;
}

void HostCleanup(RValue*, CInstance* self, CInstance*, int32_t, RValue*) {
  if (FilterHost* h = HostOf(self)) h->m_tempSurface = -1;
}

void HostStep(RValue*, CInstance* self, CInstance*, int32_t, RValue*) {
  FilterHost* h = HostOf(self);
  if (!h) return;
  const int64_t now = Timing_Microseconds();
  if (h->m_startTime < 0)
    h->m_startTime = now;
  else
    h->m_elapsed = now - h->m_startTime;
}

int32_t LayerArgument(int32_t argc, const RValue* args) { return argc > 0 ? RValue_GetInt32(&args[0]) : -1; }

void HostLayerBegin(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (FilterHost* h = HostOf(self)) h->BeginLayer(LayerArgument(argc, args));
}

void HostLayerEnd(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  if (FilterHost* h = HostOf(self)) h->EndLayer(LayerArgument(argc, args));
}

void HostRoomStart(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

void HostRoomEnd(RValue*, CInstance* self, CInstance*, int32_t, RValue*) {
  FilterHost* h = HostOf(self);
  if (!h) return;
  if (h->m_tempSurface >= 0) Surface_Free(h->m_tempSurface, false);
  h->m_tempSurface = -1;
}

struct HostMethod {
  const char* name;
  NativeFunction function;
  int32_t arity;
};
const HostMethod kHostMethods[] = {
    {"cleanup", &HostCleanup, 0},     {"step", &HostStep, 0},        {"layer_begin", &HostLayerBegin, 1},
    {"layer_end", &HostLayerEnd, 1},  {"room_start", &HostRoomStart, 0}, {"room_end", &HostRoomEnd, 0},
    {"@@Dispose@@", &HostCleanup, 0},
};

bool IsDrawEvent() { return Event_Current.type == kDraw_EventType && Event_Current.number == kDraw_Normal; }

void TargetSize(int32_t target, int32_t* width, int32_t* height) {
  if (target >= 0 && Surface_Exists(target)) {
    *width = Surface_GetWidth(target);
    *height = Surface_GetHeight(target);
    return;
  }
  const GR_DisplayModule& d = GR_Display();
  *width = d.swapWidth > 0 ? d.swapWidth : AppSurface_State.displayWidth;
  *height = d.swapHeight > 0 ? d.swapHeight : AppSurface_State.displayHeight;
}

void SetMatrixMarked(int32_t kind, const float m[16]) {
  GR_SetMatrix(kind, m);
  View_MarkChanged();
}

void SetIdentityMatrices() {
  float identity[16];
  Matrix_Identity(identity);
  SetMatrixMarked(kMatrix_World, identity);
  SetMatrixMarked(kMatrix_View, identity);
  SetMatrixMarked(kMatrix_Projection, identity);
}

// The saved view and projection on the spare camera, applied.
void ApplySavedView(const float view[16], const float projection[16]) {
  ViewCamera* camera = CameraPool::GetSpareCamera();
  if (!camera) return;
  camera->SetViewMat(view);
  camera->SetProjMat(projection);
  camera->Apply();
}

void SetFloats(int32_t handle, float a, float b = 0.0f, int32_t n = 1) {
  const float values[4] = {a, b, 0.0f, 0.0f};
  Shader_SetUniformFloats(handle, n, values);
}

float Reciprocal(int32_t size) { return size < 1 ? 0.0f : 1.0f / float(size); }

// A value as a phase in [0, 1) cycling every m / |v| seconds, with its sign.
double TimeModulated(double v, float modulation, double seconds) {
  if (!(modulation > 0.0f) || !(std::fabs(v) > 0.0)) return v;
  const double period = double(modulation) / std::fabs(v);
  if (!(period > 0.0) || !std::isfinite(period)) return v;
  const double phase = std::fmod(seconds, period) / period;
  return v < 0 ? -phase : phase;
}

int32_t SpriteIndexOfValue(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return RValue_GetInt32(v);
    case VALUE_REF:
      return RValue_RefType(v) == kSpriteRefType ? RValue_RefIndex(v) : -1;
    default:
      return -1;
  }
}

int32_t ClampedInt(const RValue* v) {
  const double d = RValue_GetReal(v);
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return int32_t(d);
}

bool NumberKind(const RValue* v) {
  const uint32_t k = RValue_Kind(v);
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

}  // namespace

FilterHost::FilterHost(int32_t shader, EffectInfo* info) : ZqrObjectBase(0, VALUE_UNSET), m_shader(shader), m_info(info) {
  GC_RegisterObject(this);
  m_kind = OBJECT_KIND_FILTER_HOST;
  // The shared prototype lives in the global container; after the globals
  // were released (game end) a new one is made.
  if (g_filterHostPrototype != nullptr &&
      (GlobalObjectContainer == nullptr || !GlobalObjectContainer->Contains(g_filterHostPrototype) ||
       Variable_FindId("step") != g_filterHostStepId)) {
    g_filterHostPrototype = nullptr;
  }
  SetupNativeClass(&g_filterHostPrototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
  for (const HostMethod& m : kHostMethods) {
    RValue method;
    method.flags = 0;
    RValue_InitObject(&method, Function_NewNative(m.function, m.arity, false));
    SetNamedValue(m.name, &method, RVALUE_FLAG_ALL_PROPERTIES);
  }
  g_filterHostStepId = Variable_FindId("step");
  if (const ShaderAsset* asset = Shader_Get(m_shader)) {
    for (int32_t k = 0; k < kFilterU_Count; ++k) m_builtin[k] = Shader_FindUniform(asset, kFilterBuiltinNames[k]);
  }
  BindParameterUniforms();
}

FilterHost::~FilterHost() {
  delete[] m_paramHandles;
  delete[] m_dimensionHandles;
  delete[] m_texelHandles;
}

void FilterHost::ReleaseObject(bool keepMap) {
  ZqrObjectBase::ReleaseObject(keepMap);
  delete this;
}

void FilterHost::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ZqrObjectBase::ReleaseObjectOnGCThread(keepMap, deferred);
  delete this;
}

void FilterHost::BindParameterUniforms() {
  const ShaderAsset* asset = Shader_Get(m_shader);
  if (!asset || !m_info || m_info->paramCount <= 0) return;
  const auto n = size_t(m_info->paramCount);
  m_paramHandles = new int32_t[n];
  m_dimensionHandles = new int32_t[n];
  m_texelHandles = new int32_t[n];
  for (size_t k = 0; k < n; ++k) {
    const EffectParamInfo& p = m_info->params[k];
    const std::string name = p.name ? p.name : "";
    if (p.kind == kEffectParam_Sampler) {
      m_paramHandles[k] = Shader_FindSampler(asset, name.c_str());
      m_dimensionHandles[k] = Shader_FindUniform(asset, (name + "Dimensions").c_str());
      m_texelHandles[k] = Shader_FindUniform(asset, (name + "TexelSize").c_str());
    } else {
      m_paramHandles[k] = Shader_FindUniform(asset, name.c_str());
      m_dimensionHandles[k] = -1;
      m_texelHandles[k] = -1;
    }
  }
}

void FilterHost::BeginLayer(int32_t) {
  if (!IsDrawEvent()) return;
  bool found = false;
  const RValue* single = Struct_FindMember(this, "kvgAffectsSingleLayerOnly", &found);
  if (!found || !RValue_GetBool(single)) return;
  int32_t width = 0, height = 0;
  TargetSize(Surface_GetTarget(), &width, &height);
  // A begin without its end (a layer drawn twice over): the old surface goes back first.
  if (m_tempSurface >= 0) g_EffectsManager.ReleaseTempSurface(m_tempSurface);
  m_tempSurface = g_EffectsManager.AcquireTempSurface(width, height);
  if (m_tempSurface < 0 || !Surface_Exists(m_tempSurface)) {
    if (m_tempSurface >= 0) g_EffectsManager.ReleaseTempSurface(m_tempSurface);
    m_tempSurface = -1;
    return;
  }
  GR_GetMatrix(kMatrix_World, m_savedWorld);
  GR_GetMatrix(kMatrix_View, m_savedView);
  float projection[16];
  GR_GetMatrix(kMatrix_Projection, projection);
  // The camera flips the projection it is given; store it unflipped.
  if (GR_GetVerticalSign() == -1.0f) {
    std::memcpy(m_savedProjection, projection, sizeof projection);
  } else {
    float flip[16];
    Matrix_Identity(flip);
    flip[5] = -1.0f;
    Matrix_Multiply(m_savedProjection, projection, flip);
  }
  if (!GR_Surface_SetTarget(0, m_tempSurface, -1)) {
    g_EffectsManager.ReleaseTempSurface(m_tempSurface);
    m_tempSurface = -1;
    return;
  }
  GR_ClearAlpha(0, 0.0f);
  SetMatrixMarked(kMatrix_World, m_savedWorld);
  ApplySavedView(m_savedView, m_savedProjection);
  RenderStateManager& rs = GR_RenderStates();
  rs.PushStates();
  if (rs.GetRenderState(kFilterRS_SepAlphaEnable) == 0 && rs.GetRenderState(kRS_SrcBlend) == kFilterBlend_SrcAlpha &&
      rs.GetRenderState(kRS_DestBlend) == kFilterBlend_InvSrcAlpha) {
    // Coverage accumulates in alpha so the composite can be premultiplied.
    rs.SetRenderState(kFilterRS_SepAlphaEnable, 1);
    rs.SetRenderState(kRS_SrcBlendAlpha, kFilterBlend_InvDestAlpha);
    rs.SetRenderState(kRS_DestBlendAlpha, kFilterBlend_One);
  }
}

namespace {

// The state a filter pass changes, taken before it and put back after it,
// also when the pass is left by a raise.
class CFilterPassState {
 public:
  explicit CFilterPassState(RenderStateManager& rs) : m_rs(rs), m_shader(Shader_Active()) {
    m_rs.PushStates();
    GR_GetMatrix(kMatrix_World, m_world);
    GR_GetMatrix(kMatrix_View, m_view);
    GR_GetMatrix(kMatrix_Projection, m_projection);
    m_depth = GR_Depth;
  }
  CFilterPassState(const CFilterPassState&) = delete;
  CFilterPassState& operator=(const CFilterPassState&) = delete;
  void Restore(bool targetPushed) {
    if (targetPushed) GR_Surface_ResetTarget();
    m_rs.PopStates(true);
    Shader_SetPending(m_shader);
    Shader_Apply();
    GR_Depth = m_depth;
    SetMatrixMarked(kMatrix_World, m_world);
    SetMatrixMarked(kMatrix_View, m_view);
    SetMatrixMarked(kMatrix_Projection, m_projection);
  }

 private:
  RenderStateManager& m_rs;
  ShaderAsset* m_shader;
  float m_depth = 0.0f;
  float m_world[16], m_view[16], m_projection[16];
};

// The shader pass draws the whole surface as it is: no depth, no blending,
// every channel, both faces, identity matrices.
void SetFilterPassStates(RenderStateManager& rs) {
  rs.SetRenderState(kRS_ZTestEnable, 0);
  rs.SetRenderState(kRS_ZWriteEnable, 0);
  rs.SetRenderState(kRS_BlendEnable, 0);
  rs.SetRenderState(kRS_ColorWriteEnable, kFilterColourWriteAll);
  rs.SetRenderState(kRS_CullMode, 0);
  SetIdentityMatrices();
}

// An array parameter: each number element, the others 0.
void SetFilterArrayParameter(const EffectParamInfo& p, int32_t handle, const RValue* v, double seconds) {
  const int32_t n = v->arr->length;
  if (n <= 0) return;
  if (p.kind == kEffectParam_Float) {
    std::vector<float> values(size_t(n), 0.0f);
    for (int32_t j = 0; j < n; ++j) {
      const RValue* e = &v->arr->items[j];
      if (NumberKind(e)) values[size_t(j)] = float(TimeModulated(RValue_GetReal(e), p.timeModulation, seconds));
    }
    Shader_SetUniformFloatArray(handle, n, values.data());
  } else if (p.kind == kEffectParam_Int || p.kind == kEffectParam_Bool) {
    std::vector<int32_t> values(size_t(n), 0);
    for (int32_t j = 0; j < n; ++j) {
      const RValue* e = &v->arr->items[j];
      if (NumberKind(e)) values[size_t(j)] = ClampedInt(e);
    }
    Shader_SetUniformIntArray(handle, n, values.data());
  }
}

// A sampler parameter: the sprite's texture in the stage, its size and
// texel size in their uniforms, and the parameter's wrap and filter.
void SetFilterSamplerParameter(const FilterHost& host, RenderStateManager& rs, int32_t k, int32_t handle,
                               const RValue* v) {
  const EffectParamInfo& p = host.m_info->params[k];
  int32_t spriteWidth = 0, spriteHeight = 0;
  CHeldValue texture;
  const int32_t sprite = SpriteIndexOfValue(v);
  if (handle < 0 || sprite < 0 || !Effects_Hooks.spriteSampler ||
      !Effects_Hooks.spriteSampler(sprite, &spriteWidth, &spriteHeight, &texture.v))
    return;
  VertexBuilder_Flush();
  if (ShaderBuiltins_Hooks.setStage) ShaderBuiltins_Hooks.setStage(handle, &texture.v);
  SetFloats(host.m_dimensionHandles[k], float(spriteWidth), float(spriteHeight), 2);
  SetFloats(host.m_texelHandles[k], Reciprocal(spriteWidth), Reciprocal(spriteHeight), 2);
  rs.SetSamplerState(handle, kSS_AddressU, p.repeat ? 0 : 1);
  rs.SetSamplerState(handle, kSS_AddressV, p.repeat ? 0 : 1);
  rs.SetSamplerState(handle, kSS_MagFilter, p.filter ? 1 : 0);
  rs.SetSamplerState(handle, kSS_MinFilter, p.filter ? 1 : 0);
}

// The filter's parameters from the struct's members of the same names; a
// member that is missing or of the wrong kind leaves its uniform as it was.
void SetFilterParameters(FilterHost& host, RenderStateManager& rs, double seconds) {
  for (int32_t k = 0; host.m_info && host.m_paramHandles && k < host.m_info->paramCount; ++k) {
    const EffectParamInfo& p = host.m_info->params[k];
    bool found = false;
    const RValue* v = Struct_FindMember(&host, p.name, &found);
    if (!found) continue;
    const int32_t handle = host.m_paramHandles[k];
    if (RValue_Kind(v) == VALUE_ARRAY && v->arr) {
      SetFilterArrayParameter(p, handle, v, seconds);
    } else if (p.kind == kEffectParam_Float) {
      if (NumberKind(v)) SetFloats(handle, float(TimeModulated(RValue_GetReal(v), p.timeModulation, seconds)));
    } else if (p.kind == kEffectParam_Int || p.kind == kEffectParam_Bool) {
      if (NumberKind(v)) {
        const int32_t values[4] = {ClampedInt(v), 0, 0, 0};
        Shader_SetUniformInts(handle, 1, values);
      }
    } else if (p.kind == kEffectParam_Sampler) {
      SetFilterSamplerParameter(host, rs, k, handle, v);
    }
  }
}

// The layer alone was drawn with coverage in alpha: composite premultiplied.
void SetPremultipliedComposite(RenderStateManager& rs) {
  rs.SetRenderState(kRS_BlendEnable, 1);
  rs.SetRenderState(kFilterRS_SepAlphaEnable, 0);
  rs.SetRenderState(kRS_SrcBlend, kFilterBlend_One);
  rs.SetRenderState(kRS_DestBlend, kFilterBlend_InvSrcAlpha);
  // Our device always blends alpha with the alpha factors: without a
  // separate alpha blend they are the colour ones.
  rs.SetRenderState(kRS_SrcBlendAlpha, kFilterBlend_One);
  rs.SetRenderState(kRS_DestBlendAlpha, kFilterBlend_InvSrcAlpha);
}

// The scissor of the room's current view: its surface, or its port.
void ScissorToCurrentView() {
  CRoom* room = Room_Current();
  if (!room || !room->viewsEnabled) return;
  const RoomRenderState& s = RoomRender_State();
  const int32_t index = s.currentView >= 0 && s.currentView < ROOM_VIEW_COUNT ? s.currentView : 0;
  const RoomView& v = room->views[index];
  if (v.surfaceId >= 0 && Surface_Exists(v.surfaceId)) {
    GR_D3D_SetScissor(0, 0, Surface_GetWidth(v.surfaceId), Surface_GetHeight(v.surfaceId));
  } else {
    GR_D3D_SetScissor(int32_t(float(v.xport) * s.viewScaleX), int32_t(float(v.yport) * s.viewScaleY),
                      int32_t(float(v.wport) * s.viewScaleX), int32_t(float(v.hport) * s.viewScaleY));
  }
}

// A surface drawn over the whole target in clip space.
void DrawSurfaceFullTarget(int32_t surface, int32_t width, int32_t height) {
  const float sign = GR_GetVerticalSign();
  Surface_DrawExt(surface, -1.0f, sign, 2.0f / float(width), -2.0f * sign / float(height), 0.0f, 0xFFFFFF, 1.0f);
  VertexBuilder_Flush();
}

}  // namespace

void FilterHost::EndLayer(int32_t) {
  if (!IsDrawEvent()) return;
  const int32_t target = Surface_GetTarget();
  if (target < 0 || !Surface_Exists(target)) return;
  ShaderAsset* shader = Shader_Get(m_shader);
  const int32_t width = Surface_GetWidth(target);
  const int32_t height = Surface_GetHeight(target);
  const bool single = m_tempSurface >= 0;
  RenderStateManager& rs = GR_RenderStates();
  // A pass over what the room drew so far goes through a scratch surface; a
  // single layer's redirect ends here, back on the target it was drawn over.
  int32_t scratch = -1;
  if (!single) {
    scratch = g_EffectsManager.AcquireTempSurface(width, height);
    if (scratch < 0 || !Surface_Exists(scratch)) {
      if (scratch >= 0) g_EffectsManager.ReleaseTempSurface(scratch);
      return;
    }
  } else {
    rs.PopStates(true);
    GR_Surface_ResetTarget();
    SetMatrixMarked(kMatrix_World, m_savedWorld);
    ApplySavedView(m_savedView, m_savedProjection);
  }

  CFilterPassState saved(rs);
  float camX = 0.0f, camY = 0.0f;
  if (const ViewCamera* camera = CameraPool::GetActiveCamera()) {
    camX = camera->GetViewX();
    camY = camera->GetViewY();
  }
  bool targetPushed = false;
  try {
    if (!single) targetPushed = GR_Surface_SetTarget(0, scratch, -1);
    Shader_SetPending(shader);
    Shader_Apply();
    SetFilterPassStates(rs);

    const double seconds = double(m_elapsed) / 1000000.0;
    SetFloats(m_builtin[kFilterU_VTime], float(seconds));
    SetFloats(m_builtin[kFilterU_PTime], float(seconds));
    SetFloats(m_builtin[kFilterU_SurfaceDimensions], float(width), float(height), 2);
    SetFloats(m_builtin[kFilterU_SurfaceTexelSize], Reciprocal(width), Reciprocal(height), 2);
    SetFloats(m_builtin[kFilterU_CamOffset], camX, camY, 2);
    SetFloats(m_builtin[kFilterU_PreMultiplyAlpha], single ? 1.0f : 0.0f);
    SetFilterParameters(*this, rs, seconds);

    if (single) SetPremultipliedComposite(rs);
    GR_Depth = 0.0f;
    ScissorToCurrentView();
    DrawSurfaceFullTarget(target, width, height);
    if (single) {
      g_EffectsManager.ReleaseTempSurface(m_tempSurface);
      m_tempSurface = -1;
    } else {
      // The filtered scratch surface goes back onto the target, unshaded.
      if (targetPushed) GR_Surface_ResetTarget();
      targetPushed = false;
      GR_SetViewport(0, 0, width, height);
      SetIdentityMatrices();
      Shader_SetPending(nullptr);
      Shader_Apply();
      DrawSurfaceFullTarget(scratch, width, height);
      g_EffectsManager.ReleaseTempSurface(scratch);
    }
  } catch (...) {
    saved.Restore(targetPushed);
    if (!single) g_EffectsManager.ReleaseTempSurface(scratch);
    if (single && m_tempSurface >= 0) g_EffectsManager.ReleaseTempSurface(m_tempSurface);
    if (single) m_tempSurface = -1;
    throw;
  }
  saved.Restore(targetPushed);
}
