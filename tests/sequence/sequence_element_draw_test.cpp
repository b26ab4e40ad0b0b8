// Drawing sequence elements on the recording device, with the renderer's
// sprite and instance entries recording what they were asked to draw: the
// element's placement around the sequence origin, the pairing of tracks and
// nodes in the walk, colours, graphic frames, nested heads, the stencil
// states of clip masks, instance tracks and particle tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/StateObjects.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/VertexFormat.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sequence/SequenceElements.h"
#include "engine/sequence/SequenceTrackKinds.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/Instance.h"
#include "tests/sequence/particle_fixture.h"
#include "tests/sequence/sequence_playback_fixture.h"
#include "tools/datafile/DataFileWriter.h"

namespace sequence_element_draw_test {

namespace {

// One call of the renderer's sprite or instance entry, with the world
// matrix and the stencil states of the moment.
struct Drawn {
  // Stays -1 when the instance hook made the record, just as `instance` stays null for a sprite
  // draw, so a test can tell which entry was called.
  int32_t sprite = -1;
  float frame = 0, x = 0, y = 0, xscale = 1, yscale = 1;
  uint32_t colour = 0;
  float alpha = 0;
  float world[16] = {};
  int32_t stencilRef = 0, stencilPass = 0, colourWrite = 0, stateDepth = 0, clipDepth = 0;
  CInstance* instance = nullptr;

  // Where a point of the draw's own space lands.
  std::pair<float, float> At(float px, float py) const {
    // Row-vector multiplication with z taken as 0: entries 12 and 13 hold the translation. With a
    // pure move to (40, 0), the point (0, 0) lands at (40, 0).
    return {px * world[0] + py * world[4] + world[12], px * world[1] + py * world[5] + world[13]};
  }
};
// The hooks are lambdas without captures and cannot reach the fixture, so they report through this
// list. Tests with several draws clear it before each one, then index it only after checking its
// size.
std::vector<Drawn> g_drawn;

// Has to be called from inside a hook. Once Layer_DrawSequence returns, the world matrix and the
// pushed states have been put back, so a later reading would show none of what the draw used.
Drawn Now() {
  Drawn d;
  GR_GetMatrix(kMatrix_World, d.world);
  const RenderStateManager& s = GR_RenderStates();
  d.stencilRef = s.GetRenderState(30);
  d.stencilPass = s.GetRenderState(28);
  d.colourWrite = s.GetRenderState(kRS_ColorWriteEnable);
  d.stateDepth = s.StackCount();
  d.clipDepth = Sequence_ClipMaskDepth();
  return d;
}

// Tests build tracks with the helpers, then call DrawAt, which runs the real evaluation and
// drawing code. Only the last step is replaced: the sprite and instance hooks append to g_drawn
// instead of rendering. SetUp saves each global it changes and TearDown restores it, so a new
// global change needs both halves.
class ElementDraw : public PlaybackFixture {
 protected:
  void SetUp() override {
    // The real track steps: drawing reads what they put in the nodes.
    const SequencePlaybackHooks real = SequencePlayback_Hooks;
    // The copy above has to be taken before this call, because it is written back over whatever
    // the base fixture installs.
    PlaybackFixture::SetUp();
    SequencePlayback_Hooks = real;
    m_gr = GR_Hooks;
    m_render = RoomRender_Hooks;
    // The old states are kept and a default manager takes their place, so the stack depths and
    // stencil values that tests compare do not depend on what ran earlier.
    m_states = GR_RenderStates();
    GR_RenderStates() = RenderStateManager();
    GpuRecord_Reset();
    GR_DisplayResetForTests();
    // An unexpected message box becomes a test failure that carries its text, and the test goes
    // on.
    GR_Hooks.messageBox = [](const char* text) { ADD_FAILURE() << "message box: " << text; };
    {
      // Lives only to the end of this block, so just the console output of the device start is
      // captured.
      CConsoleCapture quiet;
      // A failure here leaves SetUp and skips the test body, but TearDown still runs. The three
      // saved copies must therefore be filled in before this point, or TearDown would restore
      // empty hooks.
      ASSERT_TRUE(GR_D3D_Init(0, 640, 480, 0));
    }
    GR_TransformsResetForTests();
    g_drawn.clear();
    RoomRender_Hooks.spriteExists = [](int32_t sprite) { return Sprite_Exists(sprite); };
    // The unnamed float after the scales is not recorded. Rotation is checked through the world
    // matrix, which Now captures first, before the call's own arguments are filled in.
    RoomRender_Hooks.spriteDraw = [](int32_t sprite, float frame, float x, float y, float xs, float ys, float,
                                     uint32_t colour, float alpha) {
      Drawn d = Now();
      d.sprite = sprite;
      d.frame = frame;
      d.x = x;
      d.y = y;
      d.xscale = xs;
      d.yscale = ys;
      d.colour = colour;
      d.alpha = alpha;
      g_drawn.push_back(d);
    };
    RoomRender_Hooks.drawInstance = [](CInstance* instance, bool) {
      Drawn d = Now();
      d.instance = instance;
      g_drawn.push_back(d);
    };
    Sprite_Init();
    // With the layer at 0, expected positions are those of the element alone: an element at 100
    // shows at 100.
    layer_.x = layer_.y = 0.0f;
  }
  void TearDown() override {
    // Runs before Sprite_FreeAll, while the sprites can still be reached. A slot may be empty,
    // hence the null test.
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
      if (CSprite* s = Sprite_Get(i)) s->sequence = nullptr;  // kept by the test, not the sprite
    }
    Sprite_FreeAll();
    VertexBuilder_ResetForTests();
    GR_D3D_StateResetForTests();
    GR_DisplayResetForTests();
    VertexFormat_ResetForTests();
    GR_TransformsResetForTests();
    GR_PrimitivesResetForTests();
    GpuRecord_Reset();
    // The saved globals go back after the resets, so the resets cannot disturb them, and the base
    // fixture is taken down last.
    GR_RenderStates() = m_states;
    RoomRender_Hooks = m_render;
    GR_Hooks = m_gr;
    PlaybackFixture::TearDown();
  }

  // A sprite of `frames` frames in the sprite table.
  static int32_t NewSprite(int32_t frames, int32_t xOrigin = 0, int32_t yOrigin = 0, float speed = 1.0f,
                           int32_t speedType = 1) {
    // A sprite without any image is enough, because the draw hook records the call and never reads
    // pixels. Speed type 1 counts frames per sequence frame and 0 counts frames per second, as the
    // cases in GraphicFrames show.
    auto* s = new CSprite();
    s->frameCount = frames;
    s->xOrigin = xOrigin;
    s->yOrigin = yOrigin;
    s->playbackSpeed = speed;
    s->speedType = speedType;
    return Sprite_Add(s, "spr");
  }
  // A keyed track with one key per (frame, length, value) in its store.
  template <class Key>
  static CSequenceBaseTrack* Keyed(int32_t type, std::vector<std::tuple<float, float, int32_t>> keys,
                                   bool stretch = false) {
    CSequenceBaseTrack* t = NewTrack(type);
    for (auto [frame, length, value] : keys) {
      // Each keyframe gets a map of its own holding a single key. The key's channel and the number
      // it is filed under must agree; both are 0 here.
      OpenHashMap* map = IntMap_New(1);
      auto* key = new Key();
      key->channel = 0;
      SetValue(key, value);
      IntHashMap_Insert(map, 0, key);
      t->GetKeyframeStore()->AddKeyframe(frame, length, stretch, false, map);
    }
    return t;
  }
  // Keyed picks one of these overloads by key type, so using it with another kind of key needs
  // another overload.
  static void SetValue(CGraphicTrackKey* k, int32_t v) { k->spriteIndex = v; }
  static void SetValue(CSequenceTrackKey* k, int32_t v) { k->sequence = v; }
  static void SetValue(CInstanceTrackKey* k, int32_t v) { k->objectIndex = v; }
  static void SetValue(CParticleTrackKey* k, int32_t v) { k->particleSystemIndex = v; }

  // The default key runs from 0 to 60, the whole length of the sequences most tests play, so it is
  // under the head wherever a test puts it.
  static CSequenceBaseTrack* Graphic(int32_t sprite, float from = 0.0f, float length = 60.0f) {
    return Keyed<CGraphicTrackKey>(SEQ_TRACK_GRAPHIC, {{from, length, sprite}});
  }
  // Evaluated at the head and drawn.
  void DrawAt(float head) {
    // Both positions get the same value, so the head appears at the new place without having
    // travelled there.
    instance_->headPosition = instance_->lastHeadPosition = head;
    // Bit 48 is added to the mask with an OR, which leaves changes already noted on the element in
    // place.
    element_.sequence.changedMask |= 0x1000000000000ull;
    Layer_DrawSequence(&layer_, &element_);
  }

 private:
  GraphicsHooks m_gr{};
  RoomRenderHooks m_render{};
  RenderStateManager m_states;
};

TEST_F(ElementDraw, ThePlacementTurnsAboutTheElementWithTheOriginInside) {
  // The probe (42, 32) lies 10 to the right of the origin, so only the x scale alters its
  // distance. For {90, 2} it lands 20 away with no horizontal offset; for {-30, 0.5} it lands 5
  // away, 5 x cos 30 = 4.33 of it horizontal.
  const struct { float angle, xscale; } cases[] = {{0, 1}, {90, 1}, {90, 2}, {-30, 0.5f}};
  const int32_t sprite = NewSprite(1);
  CSequence* s = Play(1, 60.0f, 30.0f);
  s->xorigin = s->yorigin = 32.0f;
  s->AddTrack(Graphic(sprite));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    g_drawn.clear();
    // The sequence is shared by all cases; only the element's placement changes between them.
    element_.sequence.x = element_.sequence.y = 100.0f;
    element_.sequence.angle = c.angle;
    element_.sequence.xscale = c.xscale;
    DrawAt(5.0f);
    ASSERT_EQ(g_drawn.size(), 1u);
    const auto [ox, oy] = g_drawn[0].At(32.0f, 32.0f);
    EXPECT_NEAR(ox, 100.0f, 1e-3f) << "the sequence origin shows at the element";
    EXPECT_NEAR(oy, 100.0f, 1e-3f);
    const auto [px, py] = g_drawn[0].At(42.0f, 32.0f);
    const float turned = c.angle * 3.14159265f / 180.0f;
    EXPECT_NEAR(std::hypot(px - 100.0f, py - 100.0f), 10.0f * c.xscale, 1e-3f);
    EXPECT_NEAR(std::fabs(px - 100.0f), std::fabs(10.0f * c.xscale * std::cos(turned)), 1e-3f);
  }
  // The element stood at 100 in the last draw, so a matrix left behind would show a translation
  // here.
  float world[16];
  GR_GetMatrix(kMatrix_World, world);
  EXPECT_EQ(world[12], 0.0f) << "the world matrix is put back";
  EXPECT_EQ(SequenceStack.top, 0);
}

TEST_F(ElementDraw, TheKeyUnderTheHead) {
  // A: [0, 10); B: from 20, stretching to the next key; C: [40, 60), ending
  // with the sequence (a head at the length still shows it). Channels 3
  // and 1 of B's keyframe hold sprites: the lowest channel's counts.
  const int32_t a = NewSprite(1), b = NewSprite(1), c = NewSprite(1), other = NewSprite(1);
  CSequence* s = Play(0, 60.0f, 30.0f);
  CSequenceBaseTrack* t = NewTrack(SEQ_TRACK_GRAPHIC);
  // Unlike Keyed, this can put several channels into one keyframe, which the lowest-channel rule
  // needs.
  const auto add = [&](float frame, float length, bool stretch, std::vector<std::pair<int32_t, int32_t>> channels) {
    OpenHashMap* map = IntMap_New(2);
    for (auto [channel, sprite] : channels) {
      auto* key = new CGraphicTrackKey();
      key->channel = channel;
      key->spriteIndex = sprite;
      IntHashMap_Insert(map, channel, key);
    }
    t->GetKeyframeStore()->AddKeyframe(frame, length, stretch, false, map);
  };
  add(0, 10, false, {{0, a}});
  // The length of 1 would end this key at 21; stretching carries it to the next key at 40, so head
  // 39.5 still shows B. Channel 3 is inserted before channel 1, so taking the first one inserted
  // would pick the wrong sprite.
  add(20, 1, true, {{3, other}, {1, b}});
  add(40, 20, false, {{0, c}});
  s->AddTrack(t);
  const struct {
    float head;
    int32_t sprite;
  } cases[] = {{0, a}, {9.5f, a}, {10, -1}, {20, b}, {39.5f, b}, {40, c}, {59.5f, c}, {60, c}};
  // A sprite of -1 stands for no draw at all: head 10 is just past A, whose end is exclusive, and
  // B starts only at 20.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.head);
    g_drawn.clear();
    // Cleared before every draw, so that a head near or at the end of the sequence cannot leave a
    // finished instance to the next case.
    instance_->finished = false;
    DrawAt(k.head);
    ASSERT_EQ(g_drawn.size(), k.sprite < 0 ? 0u : 1u);
    if (k.sprite >= 0) {
      EXPECT_EQ(g_drawn[0].sprite, k.sprite);
    }
  }
}

TEST_F(ElementDraw, TheWalkPairsTracksWithTheirNodes) {
  // Top to bottom: a parameter track, a disabled, an invisible and a shown
  // graphic track, each moved to its own x.
  const int32_t sprite = NewSprite(1);
  CSequence* s = Play(1, 60.0f, 30.0f);
  CSequenceBaseTrack* shown = Graphic(sprite);
  // The four x positions differ, so the drawn x tells whose node was used. A walk that skipped a
  // track without also skipping its node would draw this one at 10, 20 or 30 instead of 40.
  AddParameter(shown, "position", {{0, 60, {40.0f, 0.0f}}});
  AddParameter(shown, "blend_add", {{0, 60, {float(0xFF000001u)}}}, SEQ_TRACK_COLOUR);
  CSequenceBaseTrack* invisible = Graphic(sprite);
  AddParameter(invisible, "position", {{0, 60, {30.0f, 0.0f}}});
  invisible->SetTag(new TagInvisible());
  CSequenceBaseTrack* disabled = Graphic(sprite);
  AddParameter(disabled, "position", {{0, 60, {20.0f, 0.0f}}});
  disabled->SetTag(new TagDisable());
  // AddTrack puts each new track on top, so the tracks are added from the bottom up and the
  // parameter track, added last, is walked first.
  for (CSequenceBaseTrack* t : {shown, invisible, disabled}) s->AddTrack(t);
  s->AddTrack(AddParameter(nullptr, "position", {{0, 60, {10.0f, 0.0f}}}));
  element_.sequence.blend = 0xFF10FF80u;  // red 0x80, green 0xFF, blue 0x10
  element_.sequence.alpha = 0.75f;
  DrawAt(1.0f);
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_FLOAT_EQ(g_drawn[0].At(0, 0).first, 40.0f) << "the shown track drew with its own node";
  // Red (1 + 1/255) x 0x80 = 128.5; green (1 + 0) x 255; blue 1 x 16;
  // alpha (1 + 1) x 0.75 capped at 1.
  EXPECT_EQ(g_drawn[0].colour, 0x10FF80u);
  // Opacity travels as an argument of its own, and the recorded colour above has its top byte
  // clear. Without the cap this would be 1.5.
  EXPECT_EQ(g_drawn[0].alpha, 1.0f);
}

TEST_F(ElementDraw, GraphicFrames) {
  // Positions wrap around the frame count: override 5 on 3 frames gives 5 - 3 = 2, head 4 gives 1,
  // head 7 gives 1, and 2 x 4 = 8 on 5 frames gives 3. An override below 0 shows frame 0 instead
  // of wrapping. NaN shows frame 0 too, as does 3e38 x 4, which is beyond the float range.
  const struct {
    const char* what;
    int32_t frames;
    float speed;
    int32_t speedType;
    float head;
    const char* parameter;
    float value;
    float frame;
  } cases[] = {
      {"an index override of 5 on 3 frames", 3, 1, 1, 4, "image_index", 5, 2},
      {"an index override below 0", 3, 1, 1, 4, "image_index", -5, 0},
      {"one frame per sequence frame", 3, 1, 1, 4, nullptr, 0, 1},
      {"30 a second in a sequence of 30 a second", 3, 30, 0, 7, nullptr, 0, 1},
      {"a speed of 0 counts as 1", 3, 0, 1, 5, nullptr, 0, 2},
      {"the image speed gives the position: 2 x 4", 5, 1, 1, 4, "image_speed", 2, 3},
      {"a single frame", 1, 1, 1, 4, "image_index", 5, 0},
      {"an index override of NaN", 3, 1, 1, 4, "image_index", NAN, 0},
      {"an image speed that overflows the position", 3, 1, 1, 4, "image_speed", 3e38f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_drawn.clear();
    const int32_t sprite = NewSprite(c.frames, 0, 0, c.speed, c.speedType);
    CSequence* s = Play(1, 60.0f, 30.0f);
    CSequenceBaseTrack* t = Graphic(sprite);
    // A null name means the track gets no parameter, so the frame follows from the head and the
    // sprite's speed alone.
    if (c.parameter) AddParameter(t, c.parameter, {{0, 60, {c.value}}});
    s->AddTrack(t);
    // Keeps the element on the fixture's current instance, the one whose head DrawAt moves.
    element_.sequence.instance = instance_->index;
    DrawAt(c.head);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0].frame, c.frame);
  }
}

TEST_F(ElementDraw, NineSlicesStretchInsteadOfScaling) {
  // For the nine-slice the origin is multiplied by the scale, (4 x 2, 2 x 3) = (8, 6), and the
  // scale is passed to the draw. The plain sprite is drawn at (4, 2) with scale 1 and the matrix
  // does the scaling. A nine-slice scale of 1.0005 is near enough to 1 to take the plain path.
  const struct {
    const char* what;
    bool nineSlice;
    float xscale, yscale;
    float drawnX, drawnY, drawnScaleX, drawnScaleY, worldX;
  } cases[] = {
      // The sprite's origin is (4, 2).
      {"a nine-slice scaled (2, 3)", true, 2, 3, 8, 6, 2, 3, 1},
      {"a nine-slice within 0.999 .. 1.001", true, 1.0005f, 1, 4, 2, 1, 1, 1.0005f},
      {"a plain sprite scaled (2, 3)", false, 2, 3, 4, 2, 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_drawn.clear();
    const int32_t sprite = NewSprite(1, 4, 2);
    if (c.nineSlice) {
      auto* settings = new CNineSliceData();
      settings->enabled = true;
      Sprite_Get(sprite)->SetNineSlice(settings);
    }
    CSequence* s = Play(1, 60.0f, 30.0f);
    CSequenceBaseTrack* t = Graphic(sprite);
    AddParameter(t, "scale", {{0, 60, {c.xscale, c.yscale}}});
    s->AddTrack(t);
    DrawAt(1.0f);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_FLOAT_EQ(g_drawn[0].x, c.drawnX) << "the origin offset is scaled with the stretch";
    EXPECT_FLOAT_EQ(g_drawn[0].y, c.drawnY);
    EXPECT_FLOAT_EQ(g_drawn[0].xscale, c.drawnScaleX);
    EXPECT_FLOAT_EQ(g_drawn[0].yscale, c.drawnScaleY);
    // Nothing is rotated here, so the first matrix entry is simply the x scale.
    EXPECT_FLOAT_EQ(g_drawn[0].world[0], c.worldX) << "the scale left the world matrix";
  }
}

TEST_F(ElementDraw, ASpriteTimedByItsOwnSequenceShowsItsFramesTrack) {
  // The sprite's sequence: image 0 from 0, image 2 from 2, 30 a second, 4 long, looping.
  CSequence* own = Play(1, 4.0f, 30.0f);
  CSequenceBaseTrack* frames = NewTrack(SEQ_TRACK_SPRITE_FRAMES);
  for (auto [frame, image] : {std::pair{0.0f, 0}, {2.0f, 2}}) {
    OpenHashMap* m = IntMap_New(1);
    auto* k = new CSpriteFramesTrackKey();
    k->channel = 0;
    k->imageIndex = image;
    IntHashMap_Insert(m, 0, k);
    // Each key is one frame long and does not stretch, which leaves gaps from 1 to 2 and from 3 to
    // 4 for the cases below.
    frames->GetKeyframeStore()->AddKeyframe(frame, 1.0f, false, false, m);
  }
  own->AddTrack(frames);
  const int32_t sprite = NewSprite(3);
  Sprite_Get(sprite)->sequence = own;
  // Played after the sprite's sequence, so DrawAt moves this outer one and the frames track is
  // reached only through the sprite.
  CSequence* s = Play(1, 60.0f, 30.0f);
  s->AddTrack(Graphic(sprite));
  // Both sequences run at 30 a second, so heads carry over one to one. Inside a key the fraction
  // is added to the image: 2.5 gives 2 + 0.5. Head 5.5 wraps to 1.5, in the gap before the second
  // key, and gives that key's image 2. Head 3.5 is past the last key and gives -1.
  const struct { float head, frame; } cases[] = {{0.5f, 0.5f}, {2.5f, 2.5f}, {5.5f, 2.0f}, {3.5f, -1.0f}};
  for (const auto& c : cases) {
    g_drawn.clear();
    DrawAt(c.head);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_FLOAT_EQ(g_drawn[0].frame, c.frame) << c.head;
  }
}

TEST_F(ElementDraw, NestedSequencesMapTheirHead) {
  // The nested sequence (60 a second, looping over 20) shows sprite A over
  // [0, 6) and B over [6, 20); its key in the outer sequence (30 a second)
  // runs from 10 to 20, so head 15.7 is 5.7 frames in.
  const int32_t a = NewSprite(1), b = NewSprite(1);
  // The change of sprite at 6 lies between 5.7 and 11.4, so leaving out either factor shows the
  // wrong one: 5.7 x 60 / 30 = 11.4 is in B, and half of that is in A. An image speed of 0 in the
  // table means that no parameter is added.
  const struct {
    const char* what;
    float imageSpeed;
    int32_t sprite;
  } cases[] = {{"twice as fast: 11.4", 0, b}, {"with an image speed of 0.5: 5.7", 0.5f, a}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_drawn.clear();
    // Made before the outer sequence, whose key refers to it by index.
    CSequence* nested = Play(1, 20.0f, 60.0f);
    nested->AddTrack(Keyed<CGraphicTrackKey>(SEQ_TRACK_GRAPHIC, {{0, 6, a}, {6, 14, b}}));
    CSequence* s = Play(1, 60.0f, 30.0f);
    CSequenceBaseTrack* t = Keyed<CSequenceTrackKey>(SEQ_TRACK_SEQUENCE, {{10, 10, nested->index}});
    if (c.imageSpeed != 0) AddParameter(t, "image_speed", {{10, 10, {c.imageSpeed}}});
    s->AddTrack(t);
    DrawAt(15.7f);
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0].sprite, c.sprite);
  }
  g_drawn.clear();
  // The sequences of the last case are still in place; head 25 is past the end of their key at 20.
  DrawAt(25.0f);
  EXPECT_TRUE(g_drawn.empty()) << "outside its key the nested sequence shows nothing";
}

TEST_F(ElementDraw, ClipMasksDrawThroughTheStencil) {
  const int32_t maskSprite = NewSprite(1), subjectSprite = NewSprite(1), innerSprite = NewSprite(1);
  CSequence* s = Play(1, 60.0f, 30.0f);
  // clip mask { mask { graphic, clip mask { mask { inner }, subject {} } }, subject { graphic } }
  CSequenceBaseTrack* clip = NewTrack(SEQ_TRACK_CLIP_MASK);
  CSequenceBaseTrack* mask = NewTrack(SEQ_TRACK_CLIP_MASK_MASK);
  CSequenceBaseTrack* subject = NewTrack(SEQ_TRACK_CLIP_MASK_SUBJECT);
  CSequenceBaseTrack* inner = NewTrack(SEQ_TRACK_CLIP_MASK);
  CSequenceBaseTrack* innerMask = NewTrack(SEQ_TRACK_CLIP_MASK_MASK);
  // Sub-tracks also go on top of those added earlier, so each group is built in reverse: the
  // subject before its mask, and the inner clip mask before the mask's graphic.
  innerMask->AddSubTrack(Graphic(innerSprite));
  inner->AddSubTrack(NewTrack(SEQ_TRACK_CLIP_MASK_SUBJECT));
  inner->AddSubTrack(innerMask);
  mask->AddSubTrack(inner);
  mask->AddSubTrack(Graphic(maskSprite));
  subject->AddSubTrack(Graphic(subjectSprite));
  clip->AddSubTrack(subject);
  clip->AddSubTrack(mask);
  s->AddTrack(clip);
  RenderStateManager& states = GR_RenderStates();
  // A value other than 0 shows both that masks switch colour writing off and that the subject and
  // the end of the draw get the old value back.
  states.SetRenderState(kRS_ColorWriteEnable, 15);
  DrawAt(1.0f);
  struct Expected {
    int32_t sprite, stencilRef, stencilPass, colourWrite, clipDepth;
  };
  // The outer mask is walked twice, once to raise the stencil and once to erase it. Each walk
  // draws its own graphic once and the inner mask's twice, so with the subject there are 3 + 1 + 3
  // = 7 draws.
  const Expected expected[] = {
      // The mask raises the stencil from 0 to 1; inside it, the inner mask
      // from 1 to 2 and back (its erase keeps the subject's reference).
      {maskSprite, 0, 7, 0, 1},
      {innerSprite, 1, 7, 0, 2},
      {innerSprite, 2, 8, 0, 2},
      // The subject shows where the stencil is 1, with colours written.
      {subjectSprite, 1, 1, 15, 0},
      // The erase lowers what the mask raised.
      {maskSprite, 1, 8, 0, 1},
      {innerSprite, 1, 7, 0, 2},
      {innerSprite, 2, 8, 0, 2},
  };
  ASSERT_EQ(g_drawn.size(), std::size(expected));
  for (size_t i = 0; i < g_drawn.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_drawn[i].sprite, expected[i].sprite);
    EXPECT_EQ(g_drawn[i].stencilRef, expected[i].stencilRef);
    EXPECT_EQ(g_drawn[i].stencilPass, expected[i].stencilPass);
    EXPECT_EQ(g_drawn[i].colourWrite, expected[i].colourWrite);
    EXPECT_EQ(g_drawn[i].clipDepth, expected[i].clipDepth);
    // Holds at clip depth 2 as well: the inner clip mask works within the states the outer one
    // pushed.
    EXPECT_EQ(g_drawn[i].stateDepth, 1) << "the states are pushed once";
  }
  EXPECT_EQ(states.StackCount(), 0);
  EXPECT_EQ(states.GetRenderState(kRS_StencilEnable), 0);
  EXPECT_EQ(states.GetRenderState(kRS_ColorWriteEnable), 15);
  EXPECT_EQ(Sequence_ClipMaskDepth(), 0);
}

TEST_F(ElementDraw, InstanceTracksDrawOnlyTheirLiveOwnedInstances) {
  CSequence* s = Play(1, 60.0f, 30.0f);
  instance_->initialised = true;  // no instance pass: the test binds the instance itself
  CSequenceBaseTrack* track = Keyed<CInstanceTrackKey>(SEQ_TRACK_INSTANCE, {{0, 60, 5}});
  s->AddTrack(track);
  auto* driven = Keep(new CInstance(0.0f, 0.0f, 424243, -1, false));
  // Drawing finds the instance by its id, so it has to be registered here and is taken out again
  // at the end.
  InstanceIdMap_Add(driven);
  {
    // The path the instance pass records: sequence, track, keyframe, key.
    Keyframe* keyframe = track->GetKeyframeStore()->keyframes[0];
    // The order of the pushes is the path itself, from the sequence down to the key. It is copied
    // out before the pops, which leave the stack empty for the draws that follow.
    SequenceStack_PushObject(s);
    SequenceStack_PushObject(track);
    SequenceStack_PushObject(keyframe);
    SequenceStack_PushObject(static_cast<CSequenceBaseClass*>(IntHashMap_Find(keyframe->channels, 0)));
    TrackPath path;
    SequenceStack_GetPath(&path);
    for (int i = 0; i < 4; ++i) SequenceStack_Pop();
    // Files the id 424243 under this path, which is what links the track's key to the instance.
    InstanceStateMap_Insert(instance_->instanceStates, &path, {nullptr, -1, 424243, true});
  }
  // Moves the element away from 0, so an instance drawn in the element's space would show 50 as
  // its translation.
  element_.sequence.x = 50.0f;
  const struct {
    const char* what;
    uint32_t set, clear;
    bool drawn;
  } cases[] = {
      {"owned and visible", INSTANCE_DRAWN_BY_SEQUENCE, 0, true},
      {"not owned by the sequence", 0, INSTANCE_DRAWN_BY_SEQUENCE, false},
      {"marked for destruction", INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_DESTROY_DEFERRED, 0, false},
      {"deactivated", INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_DEACTIVATED, INSTANCE_DESTROY_DEFERRED, false},
  };
  driven->m_spriteIndex = NewSprite(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_drawn.clear();
    // Flags carry over from case to case. The last case clears the destruction mark set by the one
    // before, so deactivation alone has to stop the draw.
    driven->m_instanceFlags = (driven->m_instanceFlags | c.set) & ~c.clear;
    DrawAt(2.0f);  // the evaluation makes it visible again
    ASSERT_EQ(g_drawn.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(g_drawn[0].instance, driven);
      EXPECT_EQ(g_drawn[0].world[12], 0.0f) << "instances draw in room space";
    }
  }
  // A path that names no instance draws nothing.
  driven->m_instanceFlags &= ~(INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED);
  // The flags above are cleared first, so the instance could be drawn again and only the missing
  // path explains the empty result.
  InstanceStateMap_FreeValues(instance_->instanceStates);
  g_drawn.clear();
  DrawAt(3.0f);
  EXPECT_TRUE(g_drawn.empty());
  InstanceIdMap_Remove(424243);
}

TEST_F(ElementDraw, AParticleTrackKeepsOneSystemPerKey) {
  ParticleTestState particles;
  particles.Begin();
  CDataFileWriter w;
  w.StringTable();
  DataFileParticleEmitterDesc emitter;
  emitter.name = "E";
  DataFileParticleSystemDesc asset;
  asset.name = "ps";
  asset.emitters = {0};
  DataFileWrite_PSEM(w, {emitter});
  DataFileWrite_PSYS(w, {asset});
  DataFileImage image = w.Finish();
  // The image is set for the time the chunk loaders run and taken away after them.
  GameData_SetWalkImage(image.Data(), image.Size());
  for (const char* tag : {"PSEM", "PSYS"}) {
    // The chunk's size is stored in the four bytes just before its data, hence the read at `at -
    // 4`.
    const uint32_t at = image.ChunkData(tag);
    ASSERT_TRUE(DataFile_GetChunkLoader(DataFile_GetU32(reinterpret_cast<const uint8_t*>(tag)))(
        image.Data() + at, image.GetU32(at - 4), image.Data()));
  }
  GameData_SetWalkImage(nullptr, 0);

  // Two keys of the same asset, then a key without one.
  Play(1, 60.0f, 30.0f)
      ->AddTrack(Keyed<CParticleTrackKey>(SEQ_TRACK_PARTICLE, {{0, 10, 0}, {10, 10, 0}, {20, 10, -1}}));
  const int32_t trackId = SequenceManager.GetSequence(instance_->sequence)->firstTrack->trackId;
  // Gives -2 when the track has no entry at all, which differs from an entry of -1, a track that
  // currently has no system.
  const auto mapped = [&] {
    const OpenHashMapBucket* b = instance_->particleSystems->FindBucket(IntKey(trackId));
    return b ? IntIntHashMap_Value(*b) : -2;
  };
  DrawAt(2.0f);
  const int32_t first = mapped();
  ASSERT_TRUE(ParticleSystem_Exists(first));
  EXPECT_FALSE(ParticleSystem_Get(first)->autoDraw) << "only the track draws it";
  ParticleSystem_Get(first)->depth = 77.0f;  // marks this system (slots are reused)
  DrawAt(5.0f);
  ASSERT_EQ(mapped(), first);
  EXPECT_EQ(ParticleSystem_Get(first)->depth, 77.0f) << "the same key keeps its system";
  // Head 12 is under the second key, which names the same asset, so it is the change of key and
  // not of asset that replaces the system.
  DrawAt(12.0f);
  const int32_t second = mapped();
  ASSERT_TRUE(ParticleSystem_Exists(second));
  // The new system may get the old one's index, so the depth mark is compared instead of the two
  // indices.
  EXPECT_NE(ParticleSystem_Get(second)->depth, 77.0f) << "a new key replaces the system";
  // The key from 20 names no asset: the old system is destroyed, while the track's entry stays and
  // holds -1.
  DrawAt(25.0f);
  EXPECT_EQ(mapped(), -1);
  EXPECT_FALSE(ParticleSystem_Exists(second));
  DrawAt(26.0f);
  EXPECT_EQ(mapped(), -1) << "a key without an asset makes nothing";
  ParticleAssets_Free();
  particles.End();
}

}  // namespace

}  // namespace sequence_element_draw_test
