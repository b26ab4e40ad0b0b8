// Drawing of skeletal sprites: a posed skeleton becomes one reservation of textured triangles per slot (clipped when a
// clipping attachment is open), coloured with the product of skeleton, slot, attachment and draw colours and turned
// by the drawing angle about the skeleton's position. The shared world-vertex buffer only grows; the dark-tint
// uniform is sent (with a flush) only when its values or the shader change, so ordinary skeletons batch with other
// drawing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/data/DsList.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/Instance.h"
#include "engine/value/RValue.h"

namespace {

constexpr float kSkeletonDrawPi = 3.1415927f;
constexpr const char* kSkeletonTintUniform = "kvg_SkeletonTintBlackColour";
// Two triangles that share the diagonal between corners 0 and 2. This relies on the four corners
// coming back as a walk round the outline, which is also how FindSlotsAtPoint reads them.
const uint16_t kSkeletonQuad[6] = {0, 1, 2, 2, 3, 0};

// The world vertices of the slot being drawn (x, y pairs); shared by every draw, never shrunk.
std::vector<float> g_skeletonWorld;

// What was last sent to the dark-tint uniform and for which shader. It outlives single draws, so a
// run of skeletons with equal tints can share one batch. A handle of -1 means there is no uniform
// to send to.
struct SkeletonTintState {
  const ShaderAsset* shader = nullptr;
  int32_t handle = -1;
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
SkeletonTintState g_skeletonTint;

// Hands out room for at least the given number of floats. Growing may move the storage, and each
// caller writes from the start, so a pointer from an earlier call must not be kept. Sizes double
// from 16: a request for 20 floats gives 32.
float* SkeletonWorld(size_t floats) {
  if (g_skeletonWorld.size() < floats) {
    size_t size = 16;
    while (size < floats) size *= 2;
    g_skeletonWorld.resize(size);
  }
  return g_skeletonWorld.data();
}

// One colour channel: the product times 255, truncated into a byte.
uint32_t SkeletonChannel(float product) {
  const float scaled = product * 255.0f;
  // Written as a negated test so that NaN also ends as 0. With the upper limit below, it keeps the
  // result within one byte, so a channel cannot spill into its neighbour when shifted into the
  // packed colour. A product of 0.5 gives 127.5 and so 127.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// The texture of an atlas page: the page entry's texture when the record borrows one, else the record's own id.
GPUTexture* SkeletonPageTexture(const SkelAtlasPage* page) {
  const auto* record = page ? static_cast<const SkeletonTextureRecord*>(page->rendererObject) : nullptr;
  // A region without a page, or a page without a record, has no texture. RenderSkeleton then skips
  // the triangles of that slot and goes on.
  if (!record) return nullptr;
  const int32_t id = record->entry ? record->entry->texture : record->id;
  const TextureEntry* texture = Texture_GetForUse(id, true, false, false, true);
  return texture ? texture->gpuTexture : nullptr;
}

// Blend factor pairs by slot blend mode, straight and premultiplied.
void SkeletonBlendPair(int32_t mode, bool premultiplied, int32_t* source, int32_t* destination) {
  // The premultiplied flag matters only for normal and additive, where it changes the source
  // factor. Multiply, screen and an unknown mode give the same pair either way.
  switch (mode) {
    case SKEL_BLEND_NORMAL:
      *source = premultiplied ? 2 : 5, *destination = 6;
      return;
    case SKEL_BLEND_ADDITIVE:
      *source = premultiplied ? 2 : 5, *destination = 2;
      return;
    case SKEL_BLEND_MULTIPLY:
      *source = 9, *destination = 6;
      return;
    case SKEL_BLEND_SCREEN:
      *source = 2, *destination = 4;
      return;
    default:
      *source = 5, *destination = 6;
      return;
  }
}

// Sets the current skeleton instance for one draw and restores it.
class SkeletonInstanceScope {
 public:
  // Remembers the previous instance instead of assuming there was none, so nested draws unwind
  // properly and the early returns of DrawForSprite restore it too.
  explicit SkeletonInstanceScope(CInstance* instance) : m_saved(CurrentSkeletonInstance) {
    CurrentSkeletonInstance = instance;
  }
  ~SkeletonInstanceScope() { CurrentSkeletonInstance = m_saved; }
  SkeletonInstanceScope(const SkeletonInstanceScope&) = delete;
  SkeletonInstanceScope& operator=(const SkeletonInstanceScope&) = delete;

 private:
  CInstance* m_saved;
};

// The animation of a temporary state: the named one or the first, set on track 0 looping as a start without an
// instance does, whatever it showed before.
void SkeletonSetDrawAnimation(CSkeletonAnimState* state, const char* animation) {
  if (!state->data) return;
  // A null name stands for the first animation, so it is passed on only when the data has at least
  // one. A given name is passed on without that check.
  if (animation || state->data->animationsCount > 0) state->SetAnimation(animation, true, nullptr);
}

// A named skin is set only when it differs from the one worn. Null goes through SetSkin each time,
// so a skin left from an earlier draw does not stay on.
void SkeletonSetDrawSkin(CSkeletonAnimState* state, const char* skin) {
  if (skin) {
    if (std::strcmp(skin, state->GetSkinName()) != 0) state->SetSkin(skin);
  } else {
    state->SetSkin(nullptr);
  }
}

}  // namespace

CSkeletonResource* Skeleton_SpriteResource(const CSprite* sprite) {
  // The kind is tested before the cast because the sprite's skeleton pointer is only taken as a
  // CSkeletonResource for this kind of sprite.
  if (!sprite || sprite->kind != SPRITE_SKELETON) return nullptr;
  return static_cast<CSkeletonResource*>(sprite->skeleton);
}

// Draws the skeleton as it is posed now, so callers run UpdatePose first. The angle is in degrees
// and is applied here to the finished vertices, about (cx, cy); the bones are not touched.
void CSkeletonResource::RenderSkeleton(SkelSkeleton* skeleton, uint32_t colour, float alpha, float angle, float cx,
                                       float cy) {
  if (!skeleton) return;
  RenderStateManager& states = GR_RenderStates();
  const bool blendModes = GR_SkeletonBlendModes;
  int32_t saved[4] = {0, 0, 0, 0};
  // States 6 and 34 receive the source factor and 7 and 35 the destination factor. The four are
  // saved as a set and put back after the last slot, so slot blend modes do not leak into later
  // drawing.
  static const int32_t kBlendStates[4] = {6, 7, 34, 35};
  if (blendModes)
    for (int32_t i = 0; i < 4; ++i) saved[i] = states.GetRenderState(kBlendStates[i]);
  // Red sits in the lowest byte and blue in the third. The top byte is ignored, since opacity
  // comes in through alpha.
  const float drawRed = static_cast<float>(colour & 0xFF) / 255.0f;
  const float drawGreen = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float drawBlue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  bool shaderChanged = false;
  const ShaderAsset* shader = Shader_Pending();
  // The uniform handle is looked up only when the shader differs from the last one seen. A handle
  // belongs to its shader, as do the values it holds, so the cached values cannot be relied on
  // after a change.
  if (shader != g_skeletonTint.shader) {
    g_skeletonTint.shader = shader;
    g_skeletonTint.handle = shader ? Shader_FindUniform(shader, kSkeletonTintUniform) : -1;
    shaderChanged = true;
  }
  // The sign is turned because y grows downwards, which makes positive angles counterclockwise on
  // screen. With 90 degrees the cosine is 0 and the sine -1, so a vertex 10 to the right of the
  // centre moves to 10 above it.
  const double t = -static_cast<double>(angle) * static_cast<double>(kSkeletonDrawPi) / 180.0;
  const double cosine = std::cos(t), sine = std::sin(t);
  // Slots mostly share a page: its texture is looked up once per change of page.
  const SkelAtlasPage* lastPage = nullptr;
  GPUTexture* lastTexture = nullptr;
  // Both cached values start as null, so a null page gives a null texture without a lookup.
  auto pageTexture = [&](const SkelAtlasPage* page) {
    if (page != lastPage) {
      lastPage = page;
      lastTexture = SkeletonPageTexture(page);
    }
    return lastTexture;
  };
  // Walks drawOrder and not slots, because an animation can reorder the slots and later ones must
  // cover earlier ones.
  for (int32_t s = 0; s < skeleton->slotsCount; ++s) {
    SkelSlot* slot = skeleton->drawOrder[s];
    SkelAttachment* attachment = slot->attachment;
    if (!attachment) {
      // A clip can end at a slot that shows nothing, so the clipper has to hear of empty slots
      // too. Otherwise the clip would run on over the slots behind it.
      if (clipper) Skel_SkeletonClipping_ClipEnd(clipper, slot);
      continue;
    }
    if (blendModes) {
      int32_t source = 5, destination = 6;
      SkeletonBlendPair(slot->data->blendMode, premultiplied, &source, &destination);
      states.SetRenderState(6, source);
      states.SetRenderState(7, destination);
      states.SetRenderState(34, source);
      states.SetRenderState(35, destination);
    }
    // White is the neutral factor for attachment types without a colour of their own. The type has
    // to be checked before the cast, as only regions and meshes are read for a colour here.
    SkelColor attachmentColour = {1.0f, 1.0f, 1.0f, 1.0f};
    if (attachment->type == SKEL_ATTACHMENT_REGION)
      attachmentColour = reinterpret_cast<SkelRegionAttachment*>(attachment)->color;
    else if (attachment->type == SKEL_ATTACHMENT_MESH)
      attachmentColour = reinterpret_cast<SkelMeshAttachment*>(attachment)->color;
    const SkelColor& k = skeleton->color;
    const SkelColor& c = slot->color;
    // Packed with red lowest and alpha highest, as in the incoming colour. A slot red of 0.5 with
    // the other factors at 1 gives 127; factors whose product exceeds 1 end at 255.
    const uint32_t packed = SkeletonChannel(k.r * c.r * attachmentColour.r * drawRed) |
                            SkeletonChannel(k.g * c.g * attachmentColour.g * drawGreen) << 8 |
                            SkeletonChannel(k.b * c.b * attachmentColour.b * drawBlue) << 16 |
                            SkeletonChannel(k.a * c.a * attachmentColour.a * alpha) << 24;
    if (g_skeletonTint.shader && g_skeletonTint.handle != -1) {
      // A slot without a dark colour sends black and not nothing, so it does not inherit the tint
      // of the slot before it. The fourth value is the draw alpha, not the dark colour's own.
      const SkelColor dark = slot->hasDarkColor ? slot->darkColor : SkelColor{0.0f, 0.0f, 0.0f, 0.0f};
      const float tint[4] = {drawRed * dark.r, drawGreen * dark.g, drawBlue * dark.b, alpha};
      // Each send breaks the batch, so equal values are skipped. A changed shader forces one send
      // even when the numbers match, because they went to another shader.
      if (shaderChanged || std::memcmp(tint, g_skeletonTint.values, sizeof tint) != 0) {
        Shader_PrepareForUniforms();  // flushes, and makes the shader active so the values reach it
        std::memcpy(g_skeletonTint.values, tint, sizeof tint);
        Shader_SetUniformFloatArray(g_skeletonTint.handle, 4, g_skeletonTint.values);
        shaderChanged = false;
      }
    }
    const float* vertices = nullptr;
    const float* uvs = nullptr;
    const uint16_t* indices = nullptr;
    int32_t vertexFloats = 0, indexCount = 0;
    GPUTexture* texture = nullptr;
    if (attachment->type == SKEL_ATTACHMENT_REGION) {
      auto* region = reinterpret_cast<SkelRegionAttachment*>(attachment);
      // Four corners of two floats each. The shared buffer can be reused for each slot because the
      // vertices are copied into the batch before the next slot is computed.
      float* world = SkeletonWorld(8);
      Skel_RegionAttachment_ComputeWorldVertices(region, slot->bone, world, 0, 2);
      vertices = world;
      uvs = region->uvs;
      indices = kSkeletonQuad;
      vertexFloats = 8;
      indexCount = 6;
      const auto* atlasRegion = static_cast<const SkelAtlasRegion*>(region->rendererObject);
      texture = atlasRegion ? pageTexture(atlasRegion->page) : nullptr;
    } else if (attachment->type == SKEL_ATTACHMENT_MESH) {
      auto* mesh = reinterpret_cast<SkelMeshAttachment*>(attachment);
      // The length counts floats, not vertices: a mesh of 5 vertices has a length of 10.
      const int32_t length = mesh->vertex.worldVerticesLength;
      float* world = SkeletonWorld(static_cast<size_t>(length));
      Skel_VertexAttachment_ComputeWorldVertices(&mesh->vertex, slot, 0, length, world, 0, 2);
      vertices = world;
      uvs = mesh->uvs;
      indices = mesh->triangles;
      vertexFloats = length;
      indexCount = mesh->trianglesCount;
      const auto* atlasRegion = static_cast<const SkelAtlasRegion*>(mesh->rendererObject);
      texture = atlasRegion ? pageTexture(atlasRegion->page) : nullptr;
    } else if (attachment->type == SKEL_ATTACHMENT_CLIPPING) {
      // Made at the first clipping attachment and kept in the resource for later draws, so
      // skeletons that never clip do not pay for one.
      if (!clipper) clipper = Skel_SkeletonClipping_Create();
      if (clipper)
        Skel_SkeletonClipping_ClipStart(clipper, slot, reinterpret_cast<SkelClippingAttachment*>(attachment));
      // Leaves before the ClipEnd at the foot of the loop, so the clip just opened stays open for
      // the slots that follow.
      continue;
    }
    // Vertices are still null for types that draw nothing, such as bounding boxes. Cutting makes
    // new corners, so vertices, texture coordinates and indices must be swapped together; mixing
    // old and new arrays would index the wrong points.
    if (vertices && clipper && Skel_SkeletonClipping_IsClipping(clipper)) {
      Skel_SkeletonClipping_ClipTriangles(clipper, vertices, vertexFloats, indices, indexCount, uvs, 2);
      vertices = clipper->clippedVertices;
      uvs = clipper->clippedUVs;
      indices = clipper->clippedTriangles;
      vertexFloats = clipper->clippedVerticesCount;
      indexCount = clipper->clippedTrianglesCount;
    }
    // A slot clipped away completely arrives here with no indices and reserves nothing. The
    // ClipEnd below still runs for it.
    if (vertices && vertexFloats > 0 && indexCount > 0 && texture) {
      // The batch takes no index list, so one vertex is reserved per index and shared corners are
      // written again: a region's 4 corners become 6 vertices.
      auto* out = static_cast<GR_Vertex24*>(
          VertexBuilder_Reserve(kPrim_TriangleList, texture, kVF_TextureColourPosition, indexCount));
      if (out) {
        const float depth = GR_Depth;
        for (int32_t k2 = 0; k2 < indexCount; ++k2) {
          const int32_t at = indices[k2];
          // Indices were checked when the attachment or the clipped list was made.
          const double dx = vertices[2 * at] - cx, dy = vertices[2 * at + 1] - cy;
          GR_Vertex24& v = out[k2];
          v.x = static_cast<float>(dx * cosine - dy * sine + cx);
          v.y = static_cast<float>(dx * sine + dy * cosine + cy);
          v.z = depth;
          v.colour = packed;
          v.u = uvs[2 * at];
          v.v = uvs[2 * at + 1];
        }
      }
    }
    // Comes after the drawing, so the slot that ends a clip is itself still clipped.
    if (clipper) Skel_SkeletonClipping_ClipEnd(clipper, slot);
  }
  // Called without a slot, for a clip whose end slot was not met. The clipper is kept between
  // draws, so an open clip would otherwise cut the next skeleton.
  if (clipper) Skel_SkeletonClipping_ClipEnd2(clipper);
  if (blendModes)
    for (int32_t i = 0; i < 4; ++i) states.SetRenderState(kBlendStates[i], saved[i]);
}

void CSkeletonResource::DrawForSprite(float frame, float x, float y, float xscale, float yscale, float angle,
                                      uint32_t colour, float alpha, const CSprite* sprite) {
  // The instance whose sprite is being drawn comes first, then the current skeleton instance.
  // Without a state on the chosen one, the sprite is drawn through a temporary state by
  // DrawSkeleton.
  CInstance* owner = Sprite_CurrentDrawInstance ? Sprite_CurrentDrawInstance : CurrentSkeletonInstance;
  CSkeletonAnimState* state = owner ? owner->GetSkeletonInstance() : nullptr;
  if (!state) {
    DrawSkeleton(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr, sprite);
    return;
  }
  SkeletonInstanceScope current(owner);
  Skel_Bone_SetYDown(true);
  if (!state->skeleton) return;
  CSkeletonAnimState::UseScope use(state);
  state->UpdatePose(frame, x, y, xscale, yscale, angle, owner, sprite);
  // UpdatePose is given the owner and the state can be dropped while it runs. After that the state
  // must not be touched, so this test has to stay ahead of the drawing.
  if (use.Dropped()) return;
  RenderSkeleton(state->skeleton, colour, alpha, angle, state->skeleton->x, state->skeleton->y);
  if (state->drawCollision) Skeleton_DrawBounds(state->bounds);
}

// With an instance that has a state, that state itself is changed, so the animation and skin set
// here remain on it after the draw. Otherwise a temporary state is built and thrown away.
void CSkeletonResource::DrawSkeleton(const char* animation, const char* skin, float frame, float x, float y,
                                     float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                     CInstance* instance, const CSprite* sprite) {
  Skel_Bone_SetYDown(true);
  CSkeletonAnimState* own = instance ? instance->GetSkeletonInstance() : nullptr;
  CSkeletonAnimState temporary;
  CSkeletonAnimState* state = own;
  if (!state) {
    temporary.Init(this);
    state = &temporary;
  }
  // Declared after the temporary state, so it is destroyed before it and does not outlive the
  // state it refers to.
  CSkeletonAnimState::UseScope use(state);
  const SkelAnimation* before = state->currentAnimation;
  if (animation) {
    // Naming the animation already on track 0 leaves it running instead of starting it again.
    if (std::strcmp(animation, state->GetTrackAnimationName(0)) != 0) state->SetAnimation(animation, true, nullptr);
  } else {
    state->SetAnimation(nullptr, true, nullptr);
  }
  SkeletonSetDrawSkin(state, skin);
  // Comparing the pointers catches a change made by either branch above. The frame number alone
  // would not show that a different animation is now playing.
  if (state->currentAnimation != before) state->poseDirty = true;
  state->UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
  if (state->skeleton) RenderSkeleton(state->skeleton, colour, alpha, angle, state->skeleton->x, state->skeleton->y);
}

void CSkeletonResource::DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y,
                                         float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  Skel_Bone_SetYDown(true);
  CSkeletonAnimState state;
  state.Init(this);
  SkeletonSetDrawAnimation(&state, animation);
  SkeletonSetDrawSkin(&state, skin);
  // Without an animation, or with one of no length, the first frame is drawn.
  float frame = 0.0f;
  const SkelAnimation* shown = state.currentAnimation;
  if (shown && shown->duration > 0.0f) {
    // The share of the duration that has passed is turned into a whole frame, rounded to the
    // nearest. With a 2 second animation at 30 frames per second there are 60 frames, so a time of
    // 0.52 gives 15.6 and frame 16. Times past the end are not wrapped here: 3 seconds gives 90.
    const double frames = static_cast<double>(shown->duration) * Skeleton_GameFramesPerSecond();
    frame = static_cast<float>(std::floor(static_cast<double>(time) / shown->duration * frames + 0.5));
  }
  state.UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
  if (state.skeleton) RenderSkeleton(state.skeleton, colour, alpha, angle, state.skeleton->x, state.skeleton->y);
}

void CSkeletonResource::DrawSkeletonInstance(const CSkeletonAnimState* source, const char* animation, const char* skin,
                                             float frame, float x, float y, float xscale, float yscale, float angle,
                                             uint32_t colour, float alpha) {
  if (!source) return;
  Skel_Bone_SetYDown(true);
  CSkeletonAnimState copy;
  // The work is done on a copy, so the animation, skin and pose chosen for this draw leave the
  // source as it was.
  copy.InitCopy(source);
  copy.SetAnimation(animation, true, nullptr);
  if (copy.skinObject) {
    copy.SetSkin(nullptr);  // drops the struct; the default skin is chosen below
  }
  const char* name = skin ? skin : (copy.data && copy.data->defaultSkin ? copy.data->defaultSkin->name : nullptr);
  // The skin is changed only if the copy does not already wear it. The slots then return to the
  // setup pose so they pick up attachments from the new skin, and this comes before UpdatePose so
  // the animation is applied on top.
  if (name && copy.skeleton && !(copy.skeleton->skin && std::strcmp(copy.skeleton->skin->name, name) == 0)) {
    Skel_Skeleton_SetSkinByName(copy.skeleton, name);
    Skel_Skeleton_SetSlotsToSetupPose(copy.skeleton);
  }
  copy.UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
  if (source->skeleton && copy.skeleton) {
    // Runs after UpdatePose, which could otherwise replace these attachments. Slots are matched by
    // name. One that is empty in the source is emptied here, and one showing a custom attachment
    // gets the copy's own of that name; the rest keep what the pose gave them.
    for (int32_t i = 0; i < source->skeleton->slotsCount; ++i) {
      const SkelSlot* shown = source->skeleton->slots[i];
      SkelSlot* slot = Skel_Skeleton_FindSlot(copy.skeleton, shown->data->name);
      if (!slot) continue;
      if (!shown->attachment) {
        Skel_Slot_SetAttachment(slot, nullptr);
      } else if (SkelAttachment* custom = copy.FindCustomAttachment(shown->attachment->name)) {
        Skel_Slot_SetAttachment(slot, custom);
      }
    }
  }
  if (copy.skeleton) RenderSkeleton(copy.skeleton, colour, alpha, angle, copy.skeleton->x, copy.skeleton->y);
}

// Poses a temporary state just to obtain its bounds; the skeleton itself is not drawn and the
// colour argument is not used.
void CSkeletonResource::DrawSkeletonCollision(const char* animation, float frame, float x, float y, float xscale,
                                              float yscale, float angle, uint32_t, const CSprite* sprite) {
  Skel_Bone_SetYDown(true);
  CSkeletonAnimState state;
  state.Init(this);
  SkeletonSetDrawAnimation(&state, animation);
  state.UpdatePose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
  if (state.bounds) Skeleton_DrawBounds(state.bounds);
}

void CSkeletonResource::FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame,
                                         float x, float y, float xscale, float yscale, float angle, float px, float py,
                                         int32_t listIndex) {
  CDS_List* list = DsList_Find(listIndex);
  if (!list) return;
  // Cleared before anything can fail, so a missing skeleton leaves an empty list and not the
  // results of an earlier query.
  list->Clear();
  Skel_Bone_SetYDown(true);
  CSkeletonAnimState* own = instance ? instance->GetSkeletonInstance() : nullptr;
  CSkeletonAnimState temporary;
  CSkeletonAnimState* state = own;
  // On an instance's own state a null animation or skin means keep the present one, and a given
  // one stays set afterwards. A temporary state has nothing to keep, so there null selects the
  // defaults.
  if (state) {
    if (animation) state->SetAnimation(animation, true, nullptr);
    if (skin) state->SetSkin(skin);
  } else {
    temporary.Init(this);
    state = &temporary;
    SkeletonSetDrawAnimation(state, animation);
    state->SetSkin(skin);
  }
  if (!state->skeleton) return;
  CSkeletonAnimState::UseScope use(state);
  state->UpdatePose(frame, x, y, xscale, yscale, angle, own ? instance : nullptr, nullptr);
  if (use.Dropped() || !state->skeleton) return;
  // Tells by its sign on which side of the line from a to b the point lies. For a (0, 0), b (10,
  // 0) and the point (5, 5) it gives -50. On the line it is 0, which the strict tests below count
  // as a miss.
  auto edge = [px, py](const float* a, const float* b) {
    return (b[1] - a[1]) * (px - a[0]) - (b[0] - a[0]) * (py - a[1]);
  };
  // Holds pointers to the names in the slot data, not copies, so it is read out while the state is
  // still alive.
  std::vector<const char*> hits;
  SkelSkeleton* skeleton = state->skeleton;
  for (int32_t s = 0; s < skeleton->slotsCount; ++s) {
    const SkelSlot* slot = skeleton->drawOrder[s];
    const SkelAttachment* attachment = slot->attachment;
    if (!attachment) continue;
    bool hit = false;
    if (attachment->type == SKEL_ATTACHMENT_REGION) {
      float c[8];
      Skel_RegionAttachment_ComputeWorldVertices(reinterpret_cast<const SkelRegionAttachment*>(attachment), slot->bone,
                                                 c, 0, 2);
      hit = edge(c, c + 2) < 0 && edge(c + 2, c + 4) < 0 && edge(c + 4, c + 6) < 0 && edge(c + 6, c) < 0;
    } else if (attachment->type == SKEL_ATTACHMENT_BOUNDING_BOX || attachment->type == SKEL_ATTACHMENT_MESH) {
      // The cast works for meshes too because their vertex attachment part comes first in the
      // struct. That layout must be kept.
      const auto* vertex = reinterpret_cast<const SkelVertexAttachment*>(attachment);
      const int32_t length = vertex->worldVerticesLength;
      // A buffer of its own, apart from the one used for drawing. The two extra floats keep it
      // from being empty when the attachment has no vertices.
      std::vector<float> world(static_cast<size_t>(length) + 2);
      Skel_VertexAttachment_ComputeWorldVertices(vertex, slot, 0, length, world.data(), 0, 2);
      const int32_t n = length / 2;
      if (attachment->type == SKEL_ATTACHMENT_BOUNDING_BOX) {
        // A polygon without vertices would pass the loop untested, so it starts as a miss. The
        // modulo joins the last vertex to the first: with 4 vertices the final edge runs from 3 to
        // 0.
        hit = n > 0;
        for (int32_t i = 0; hit && i < n; ++i) hit = edge(&world[2 * i], &world[2 * ((i + 1) % n)]) > 0;
      } else {
        const auto* mesh = reinterpret_cast<const SkelMeshAttachment*>(attachment);
        // The count is of indices, three to a triangle, so 6 means two triangles. The search stops
        // at the first one that contains the point, and an incomplete group at the end is not
        // read.
        for (int32_t t = 0; !hit && t + 2 < mesh->trianglesCount; t += 3) {
          const float* a = &world[2 * mesh->triangles[t]];
          const float* b = &world[2 * mesh->triangles[t + 1]];
          const float* c = &world[2 * mesh->triangles[t + 2]];
          hit = edge(a, b) < 0 && edge(b, c) < 0 && edge(c, a) < 0;
        }
      }
    }
    if (hit) hits.push_back(slot->data->name);
  }
  // Hits were gathered from back to front, so reading them backwards puts the topmost slot first:
  // body, arm, hand becomes hand, arm, body.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    RValue value;
    RValue_InitString(&value, *it);
    list->Add(&value);
    RValue_Free(&value);
  }
}

// Outlines the enclosing box first and then each polygon inside it, so the polygons lie over the
// box where they meet.
void Skeleton_DrawBounds(const SkelSkeletonBounds* bounds) {
  if (!bounds) return;
  const float minX = bounds->minX, minY = bounds->minY, maxX = bounds->maxX, maxY = bounds->maxY;
  Skeleton_DrawBoundsLine(minX, minY, minX, maxY);
  Skeleton_DrawBoundsLine(minX, maxY, maxX, maxY);
  Skeleton_DrawBoundsLine(maxX, maxY, maxX, minY);
  Skeleton_DrawBoundsLine(maxX, minY, minX, minY);
  for (int32_t p = 0; p < bounds->count; ++p) {
    const SkelPolygon& polygon = bounds->polygons[p];
    // The count is in floats, so 6 means 3 vertices. The wrap to vertex 0 below closes the outline
    // with the edges 0-1, 1-2 and 2-0.
    const int32_t n = polygon.count / 2;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t next = (i + 1) % n;
      Skeleton_DrawBoundsLine(polygon.vertices[2 * i], polygon.vertices[2 * i + 1], polygon.vertices[2 * next],
                              polygon.vertices[2 * next + 1]);
    }
  }
}

// Without a pending shader the ordinary line drawing is enough. With one, the line is built as
// textured vertices, the same format as the skeleton's triangles, and a white texture leaves the
// vertex colour unchanged when the two are multiplied.
void Skeleton_DrawBoundsLine(float x1, float y1, float x2, float y2) {
  if (!Shader_Pending()) {
    GR_Draw_Line(x1, y1, x2, y2);
    return;
  }
  GPUTexture* white = GR_PrimitiveWhiteTexture();
  if (!white) return;
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_LineList, white, kVF_TextureColourPosition, 2));
  if (!v) return;
  const uint32_t colour = Colour_CombineAlpha(GR_GetDrawColour());
  // Filled by position, so the order must follow the struct: texture coordinates, colour, then x,
  // y and depth. Reordering its members would break these two lines, unlike the named assignments
  // in RenderSkeleton.
  v[0] = {0.0f, 0.0f, colour, x1, y1, GR_Depth};
  v[1] = {0.0f, 0.0f, colour, x2, y2, GR_Depth};
}
