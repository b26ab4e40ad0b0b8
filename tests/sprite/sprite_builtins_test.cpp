// The sprite built-ins of the Resource group and the sprite, texture and
// tileset queries, called through the built-in table over sprites put in the
// sprite table by hand: missing sprites, box and mask changes, speeds,
// nine-slices, prefetch and flush walks, PNG saving, uvs and texture values,
// and the sprite described as a struct.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/GraphicsBuiltins.h"
#include "engine/platform/Console.h"
#include "engine/room/Background.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/NineSlice.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBuiltins.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/Struct.h"
#include "tests/data/file_temp_root.h"
#include "tests/sprite/skeleton_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_builtin_table.h"
#include "tools/datafile/DataFileWriter.h"

namespace sprite_builtins_test {

namespace {

constexpr uint32_t kSpriteRef = 0x1000001;

// Wraps an index as a typed sprite reference without looking it up, so the tests also use it for
// indices that name no sprite, such as Sprite_Count() + 3.
CValue Spr(int32_t index) { return CValue::Ref(kSpriteRef, index); }

// A bitmap sprite in the table whose frames lie on one 1024 x 512 page, each
// frame i at x = 256 + 128 i, y 64, 128 x 32 of an untrimmed 160 x 40 frame,
// with a frame bitmap each unless the test drops them.
class SpriteInTable {
 public:
  // Builds the sprite completely before Sprite_Add puts it in the table. The page comes first
  // because each entry stores its id. Six frames are the most that fit: frame 5 starts at 256 +
  // 640 = 896 and ends at 1024, the page's right edge.
  explicit SpriteInTable(int32_t frames, const char* name = "spr_strip") {
    // Read before the page below is created, since afterwards the count could no longer tell
    // whether this fixture was the one to start the texture table.
    m_tableWasEmpty = Texture_Count() == 0;
    page = Texture_CreateEmpty(1024, 512, false, false, 6);
    sprite = new CSprite();
    sprite->width = 160;
    sprite->height = 40;
    sprite->frameCount = frames;
    // Flag and count mark the entries as the sprite's own. The fixture allocates them but never
    // deletes them itself, so a test that takes an entry out of its slot has to put it back.
    sprite->entriesOwned = true;
    sprite->ownedEntryCount = frames;
    sprite->entryCount = frames;
    // Zeroed memory, so a slot is null until the loop fills it. A null slot stands for a frame
    // without an entry, a state some tests set up on purpose.
    sprite->entries = static_cast<const TexturePageEntry**>(std::calloc(size_t(frames), sizeof(void*)));
    sprite->bitmapCount = frames;
    sprite->bitmaps = static_cast<CBitmap32**>(std::calloc(size_t(frames), sizeof(CBitmap32*)));
    for (int32_t i = 0; i < frames; ++i) {
      sprite->entries[i] =
          new TexturePageEntry{int16_t(256 + 128 * i), 64, 128, 32, 16, 4, 128, 32, 160, 40, int16_t(page)};
      // A different colour for each frame lets the strip test tell which frame a pixel came from.
      sprite->bitmaps[i] = new CBitmap32(160, 40, uint32_t(i + 1));  // opaque red i + 1
    }
    index = Sprite_Add(sprite, name);
  }
  // Sprite first, then page, because the sprite's entries name the page by id. The texture table
  // is cleared only if it was empty at construction, so a fixture built while other textures exist
  // leaves them alone.
  ~SpriteInTable() {
    Sprite_Delete(index);
    Texture_Unload(page);
    if (m_tableWasEmpty) Textures_ClearTable();
  }
  // Not copyable: a second copy would delete the same table index and unload the same page again.
  SpriteInTable(const SpriteInTable&) = delete;
  SpriteInTable& operator=(const SpriteInTable&) = delete;

  // Borrowed pointer: once added, the sprite is released through Sprite_Delete(index) and must not
  // be deleted directly. Tests use it to read fields back and to alter frames behind the
  // built-ins.
  CSprite* sprite = nullptr;
  int32_t index = -1;
  int32_t page = -1;

 private:
  bool m_tableWasEmpty = false;
};

// An empty sprite of another kind (vector kinds hold no payload here).
class KindSprite {
 public:
  // Sets just the kind and one frame, which is enough for built-ins that refuse by kind. A test
  // that needs a size, entries or bitmaps has to use SpriteInTable.
  explicit KindSprite(int32_t kind) {
    auto* s = new CSprite();
    s->kind = kind;
    s->frameCount = 1;
    index = Sprite_Add(s, "spr_kind");
  }
  ~KindSprite() { Sprite_Delete(index); }
  KindSprite(const KindSprite&) = delete;
  KindSprite& operator=(const KindSprite&) = delete;
  int32_t index = -1;
};

class SpriteBuiltinsTest : public ::testing::Test {
 protected:
  // Flattens a script array into doubles so that a whole answer compares in one expectation. The
  // comparison is exact, which is why the expected uvs are quotients like 256 / 1024.
  static std::vector<double> Reals(const CValue& array) {
    std::vector<double> out;
    for (int32_t i = 0; i < array.Length(); ++i) out.push_back(array[i].Real());
    return out;
  }
  // Reads one property of a struct value; s must hold an object. Where it matters that a member is
  // present but undefined, the tests ask Has as well.
  static CValue Member(const CValue& s, const char* name) {
    RValue out;
    ZqrObjectBase_GetPropertyByName(s.Obj(), &out, name);
    return CValue(out);
  }
  static bool Has(const CValue& s, const char* name) { return JS_HasProperty(s.Obj(), name); }

  // A member, so the table exists before the test body runs and outlives the sprites declared
  // inside it, whose destructors run first.
  CWholeBuiltinTable m_table;
};

// Runs f with script errors suppressed; true when one was raised.
template <class F>
bool Suppressed(F f) {
  // The pending flag is cleared before f, so an older error is not counted, and again after it, so
  // the error f raised does not leak into later calls. The caller's suppression setting is put
  // back, which lets calls nest.
  const bool saved = ErrorsSuppressed;
  ErrorsSuppressed = true;
  ScriptErrorPending = false;
  f();
  const bool raised = ScriptErrorPending;
  ScriptErrorPending = false;
  ErrorsSuppressed = saved;
  return raised;
}

}  // namespace

TEST_F(SpriteBuiltinsTest, MissingSpritesAnswerOrRaiseAsEachQueryIs) {
  // The message quotes the table's size, so it is computed here and not written as a literal. It
  // holds for the test because no sprite is added afterwards.
  const std::string refused = "sprite_get_height argument 1 invalid reference to (sprite) - requested -5 max is " +
                              std::to_string(Sprite_Count());
  // Two neighbouring queries differ: the width of a missing sprite is quietly -1, while the height
  // raises. Both behaviours are pinned, so sharing one lookup between them would break this test.
  EXPECT_EQ(CallBuiltin("sprite_get_width", {-5}).Real(), -1.0);
  EXPECT_EQ(CallBuiltinError("sprite_get_width", {-5}), "(no error)");
  EXPECT_EQ(CallBuiltinError("sprite_get_height", {-5}), refused);
  CValue height;
  EXPECT_TRUE(Suppressed([&] { CallBuiltinInto(&height, "sprite_get_height", {-5}); }));
  EXPECT_EQ(height.Real(), -1.0) << "a suppressed refusal answers for a missing sprite";

  const struct {
    const char* name;
    double answer;
  } lenient[] = {{"sprite_exists", 0}, {"sprite_get_number", -1}, {"sprite_get_width", -1}};
  for (const auto& c : lenient) {
    // An index past the end of the table, where the calls above used a negative one, so both ends
    // of the range check are covered.
    EXPECT_EQ(CallBuiltin(c.name, {Spr(Sprite_Count() + 3)}).Real(), c.answer) << c.name;
  }
  EXPECT_STREQ(CallBuiltin("sprite_get_name", {-1}).Text(), "<undefined>");
  for (const char* strict : {"sprite_get_xoffset", "sprite_get_bbox_left", "sprite_get_bbox_mode", "sprite_get_info"}) {
    // Matches only the wording these messages share and leaves the argument number and the maximum
    // out of the comparison.
    EXPECT_NE(CallBuiltinError(strict, {-5}).find("invalid reference to (sprite)"), std::string::npos) << strict;
  }
}

TEST_F(SpriteBuiltinsTest, QueriesAndChangesOfOneSprite) {
  SpriteInTable s(3);
  const CValue spr = Spr(s.index);
  EXPECT_EQ(CallBuiltin("sprite_exists", {spr}).Real(), 1.0);
  EXPECT_STREQ(CallBuiltin("sprite_get_name", {spr}).Text(), "spr_strip");
  EXPECT_EQ(CallBuiltin("sprite_get_number", {spr}).Real(), 3.0);
  EXPECT_EQ(CallBuiltin("sprite_get_width", {s.index}).Real(), 160.0) << "a plain number is an index too";

  // Offsets become whole numbers by dropping the fraction, 20.9 to 20, and may be negative.
  CallBuiltin("sprite_set_offset", {spr, 20.9, -3});
  EXPECT_EQ(CallBuiltin("sprite_get_xoffset", {spr}).Real(), 20.0);
  EXPECT_EQ(CallBuiltin("sprite_get_yoffset", {spr}).Real(), -3.0);
  // With the origin at (20, -3) the farthest corner of the 160 x 40 frame is 160 - 20 = 140 across
  // and 40 + 3 = 43 down. The root of 19600 + 1849 is about 146.5, rounded up to 147. The radius
  // therefore has to follow each change of origin.
  EXPECT_EQ(s.sprite->cullRadius, 147) << "ceil of the farthest corner, (140, 43)";

  // The mask's box is ordered whatever the order given: left 10, right 2 become 2 and 10.
  CallBuiltin("sprite_collision_mask", {spr, 0, 2, 10, 30, 2, 5, 1, 0});
  EXPECT_EQ(CallBuiltin("sprite_get_bbox_left", {spr}).Real(), 2.0);
  EXPECT_EQ(CallBuiltin("sprite_get_bbox_right", {spr}).Real(), 10.0);
  // The vertical pair is ordered as well: top 30 and bottom 5 come back as 5 and 30.
  EXPECT_EQ(CallBuiltin("sprite_get_bbox_top", {spr}).Real(), 5.0);
  EXPECT_EQ(CallBuiltin("sprite_get_bbox_bottom", {spr}).Real(), 30.0);
  EXPECT_EQ(CallBuiltin("sprite_get_bbox_mode", {spr}).Real(), 2.0);
  // Script kinds and stored kinds are numbered differently: 1 is stored as 0 here, and 4 as 3 for
  // the skeletal sprite in the next test.
  EXPECT_EQ(s.sprite->collisionKind, 0) << "kind 1 is a rectangle";

  // Takes effect because the mask call above left the sprite in mode 2, the manual one.
  CallBuiltin("sprite_set_bbox", {spr, 1, 2, 3, 4});
  EXPECT_EQ(s.sprite->bboxLeft, 1.0f);
  EXPECT_EQ(s.sprite->bboxBottom, 4.0f);
  CallBuiltin("sprite_set_bbox_mode", {spr, 1});
  // Switching to mode 1 replaces the manual box at once with the whole frame. Box edges are
  // inclusive, so the right one is 160 - 1 = 159.
  EXPECT_EQ(s.sprite->bboxRight, 159.0f);
  CallBuiltin("sprite_set_bbox", {spr, 7, 7, 8, 8});
  EXPECT_EQ(s.sprite->bboxLeft, 0.0f) << "a manual box counts in manual mode only";

  EXPECT_EQ(CallBuiltin("sprite_set_cache_size", {spr, 10}).Real(), 0.0);
  EXPECT_EQ(CallBuiltin("sprite_set_cache_size_ext", {spr, 1, 10}).Real(), 0.0);
  EXPECT_EQ(CallBuiltin("sprite_get_tpe", {spr, 0}).Real(), 0.0);
  // A numeric string is not converted. This message counts arguments from 0, so the second one is
  // argument 1, whereas the missing-sprite refusal calls the first one argument 1.
  EXPECT_EQ(CallBuiltinError("sprite_get_tpe", {spr, "0"}), "sprite_get_tpe argument 1 should be a Real!");
}

TEST_F(SpriteBuiltinsTest, CollisionMaskRefusalsByKind) {
  SpriteInTable bitmap(1);
  SkeletonSpriteFixture skeleton;
  KindSprite svg(SPRITE_SVG);
  const struct {
    int32_t sprite;
    int32_t mode, kind;
    const char* message;
  } cases[] = {
      {bitmap.index, 2, 4, "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites"},
      {skeleton.index, 0, 1,
       "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites"},
      {skeleton.index, 2, 0,
       "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites"},
      {svg.index, 1, 1, "sprite_collision_mask: not supported for this sprite type"},
  };
  for (const auto& c : cases) {
    // The box and the other arguments are the same in each case, so the refusal can only come from
    // the pairing of sprite type, mode and kind.
    EXPECT_EQ(CallBuiltinError("sprite_collision_mask", {Spr(c.sprite), 1, c.mode, 0, 0, 4, 4, c.kind, 0}), c.message);
  }
  EXPECT_EQ(bitmap.sprite->collisionKind, 1) << "the refusal came before any change";

  // A skeletal sprite takes the manual box and a skeleton mask.
  CallBuiltin("sprite_collision_mask", {Spr(skeleton.index), 1, 2, 9, -4, -9, 4, 4, 0});
  // Left 9 and right -9 were swapped as for a bitmap sprite. Negative edges are kept, not clamped
  // to a frame.
  EXPECT_EQ(skeleton.sprite->bboxLeft, -9.0f);
  EXPECT_EQ(skeleton.sprite->bboxRight, 9.0f);
  EXPECT_EQ(skeleton.sprite->collisionKind, 3);
  EXPECT_EQ(CallBuiltinError("sprite_set_bbox_mode", {Spr(skeleton.index), 0}),
            "sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
  // Still the manual mode set by the mask call: a refused mode leaves the old one in place.
  EXPECT_EQ(skeleton.sprite->bboxMode, 2);
  // The largest int32_t stands in for a frame count, so code must not loop over the frames of a
  // skeletal sprite up to this number.
  EXPECT_EQ(CallBuiltin("sprite_get_number", {Spr(skeleton.index)}).Real(), 2147483647.0);
}

TEST_F(SpriteBuiltinsTest, SpeedsAndNineSlices) {
  SpriteInTable s(1);
  const CValue spr = Spr(s.index);
  CallBuiltin("sprite_set_speed", {spr, 12.5, 1});
  EXPECT_EQ(CallBuiltin("sprite_get_speed", {spr}).Real(), 12.5);
  EXPECT_EQ(CallBuiltin("sprite_get_speed_type", {spr}).Real(), 1.0);
  {
    CConsoleCapture debug(PlatformConsole::Debug);
    CValue speed;
    // Whether an error was raised is not checked here; the test pins the answer of -1 and the
    // console line.
    Suppressed([&] { CallBuiltinInto(&speed, "sprite_get_speed", {-2}); });
    EXPECT_EQ(speed.Real(), -1.0);
    EXPECT_EQ(debug.Text(), "Sprite id -2 not found\n");
  }

  EXPECT_EQ(CallBuiltinError("sprite_get_nineslice", {spr, 1}),
            "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
  EXPECT_EQ(CallBuiltinError("sprite_set_nineslice", {spr}),
            "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
  // The fixture attached no settings, yet an object comes back: the first query creates one,
  // disabled, and leaves it on the sprite. Later queries return that same object, so a script that
  // edits it edits the sprite.
  const CValue first = CallBuiltin("sprite_get_nineslice", {spr});
  ASSERT_NE(first.Obj(), nullptr);
  EXPECT_EQ(first.Obj()->m_kind, OBJECT_KIND_NINESLICE);
  EXPECT_FALSE(static_cast<CNineSliceData*>(first.Obj())->enabled);
  EXPECT_EQ(CallBuiltin("sprite_get_nineslice", {spr}).Obj(), first.Obj()) << "the settings themselves";
  EXPECT_EQ(Member(CallBuiltin("sprite_get_info", {spr}), "nineslice").Obj(), first.Obj());
  {
    CConsoleCapture debug(PlatformConsole::Debug);
    // A wrong kind of object is answered with -1 and a console line, without a script error, and
    // the old settings stay attached.
    EXPECT_EQ(CallBuiltin("sprite_set_nineslice", {spr, CValue::NewStruct()}).Real(), -1.0);
    EXPECT_EQ(debug.Text(),
              "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
  }
  EXPECT_EQ(s.sprite->nineSlice, first.Obj()) << "a plain struct changes nothing";
  const CValue fresh = CallBuiltin("sprite_nineslice_create", {});
  CallBuiltin("sprite_set_nineslice", {spr, fresh});
  EXPECT_EQ(s.sprite->nineSlice, fresh.Obj()) << "attached, not copied";
  // Passing -1 detaches the settings, in contrast to the plain struct above, which was refused.
  CallBuiltin("sprite_set_nineslice", {spr, -1});
  EXPECT_EQ(s.sprite->nineSlice, nullptr);
}

TEST_F(SpriteBuiltinsTest, PrefetchAndFlushWalks) {
  SpriteInTable a(2);
  SkeletonSpriteFixture skeletal;  // its one atlas page has no texture
  KindSprite swf(SPRITE_SWF);
  // Taken after all three sprites were added, so the index is really past the end, and so is
  // missing + 1 below.
  const int32_t missing = Sprite_Count() + 5;
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_EQ(CallBuiltin("sprite_flush", {Spr(a.index)}).Real(), 0.0);
  EXPECT_EQ(CallBuiltin("sprite_prefetch", {Spr(a.index)}).Real(), 0.0);
  EXPECT_EQ(CallBuiltin("sprite_flush", {Spr(skeletal.index)}).Real(), -1.0);
  EXPECT_EQ(CallBuiltin("sprite_prefetch", {Spr(swf.index)}).Real(), -1.0);
  CValue result;
  EXPECT_TRUE(Suppressed([&] { CallBuiltinInto(&result, "sprite_flush", {Spr(missing)}); }));
  // A missing sprite answers 0, the same as success. The raised error and the console line are
  // what set it apart.
  EXPECT_EQ(result.Real(), 0.0);
  const std::string s = std::to_string(skeletal.index), m = std::to_string(missing);
  // One comparison of the whole text also proves that the two calls on the bitmap sprite printed
  // nothing and that the messages came in call order.
  EXPECT_EQ(debug.Text(), "sprite_flush: spine sprite atlas texture not valid (sprite id " + s + ")\n" +
                              "sprite_prefetch: not supported for vector sprites (sprite id " +
                              std::to_string(swf.index) + ")\n" + "sprite_flush: Sprite id " + m + " not found\n");
  debug.Clear();

  // [a, missing, s, missing]: the skeletal sprite ends the walk, the last element is never looked at.
  CValue list;
  list[0] = Spr(a.index);
  list[1] = CValue(missing);
  list[2] = Spr(skeletal.index);
  // A different missing index from element 1, so a visit to this element would print its own
  // number and break the text expected below.
  list[3] = CValue(missing + 1);
  EXPECT_EQ(CallBuiltin("sprite_flush_multi", {list}).Real(), -1.0);
  EXPECT_EQ(debug.Text(), "sprite_flush_multi: Sprite id " + m + " not found\n" +
                              "sprite_flush_multi: spine sprite atlas texture not valid (sprite id " + s + ")\n");
  debug.Clear();
  CValue plain;
  plain[0] = Spr(a.index);
  plain[1] = CValue(missing);
  // A missing sprite is reported but does not change the answer: the walk reaches the end and
  // returns 0. The -1 answers come from a sprite that cannot be handled or from an argument that
  // is no array.
  EXPECT_EQ(CallBuiltin("sprite_prefetch_multi", {plain}).Real(), 0.0);
  EXPECT_EQ(CallBuiltin("sprite_prefetch_multi", {7}).Real(), -1.0);
  EXPECT_EQ(debug.Text(), "sprite_prefetch_multi: Sprite id " + m + " not found\n" +
                              "sprite_prefetch_multi: parameter should be array of sprite indices\n");
}

TEST_F(SpriteBuiltinsTest, UvsOfFramesAndPageEntries) {
  // The uvs array holds left, top, right and bottom as fractions of the page, then the trim
  // offsets and the kept share of the frame. For frame 0, top is 64 / 512 = 0.125, bottom 96 / 512
  // = 0.1875, the offsets are 16 and 4, and the shares 128 / 160 and 32 / 40, both 0.8.
  SpriteInTable s(3);
  const CValue spr = Spr(s.index);
  // Frame 0 at x 256, 128 wide, on a 1024-wide page: a quarter and three eighths.
  EXPECT_EQ(Reals(CallBuiltin("sprite_get_uvs", {spr, 0})),
            (std::vector<double>{0.25, 0.125, 0.375, 0.1875, 16, 4, 0.8, 0.8}));
  // Frame 1 starts at x 384, and 384 / 1024 = 0.375.
  EXPECT_EQ(CallBuiltin("sprite_get_uvs", {spr, 7})[0].Real(), 0.375) << "frame 7 of 3 is frame 1";
  auto* instance = new CInstance(0.0f, 0.0f, 100001, -1, false);
  // Frame -1 means the calling instance's current image. The fraction is dropped, so 2.7 selects
  // frame 2 at x 512, giving 0.5.
  instance->m_imageIndex = 2.7f;
  EXPECT_EQ(CallBuiltin("sprite_get_uvs", {spr, -1}, instance)[0].Real(), 0.5) << "the instance's frame 2";
  delete instance;
  EXPECT_EQ(CallBuiltin("sprite_get_uvs", {spr, -1})[0].Real(), 0.25) << "no instance: frame 0";

  // The answer for a value that is no page entry: the whole unit square with no trimming.
  const std::vector<double> none = {0, 0, 1, 1, 0, 0, 1, 1};
  EXPECT_EQ(Reals(CallBuiltin("texture_get_uvs", {-1})), none);
  EXPECT_EQ(Reals(CallBuiltin("texture_get_uvs", {s.page})), none) << "an id is no page entry";
  // The frame's texture value is a page entry the table decodes again.
  const CValue texture = CallBuiltin("sprite_get_texture", {spr, 1});
  // Fatal on failure, since the lines below treat the value as a pointer. It points at the
  // sprite's own entry, so it must not be used once the sprite is gone.
  ASSERT_EQ(texture.Kind(), uint32_t(VALUE_PTR));
  const TextureValue decoded = Texture_DecodeValue(&texture.v);
  EXPECT_EQ(decoded.kind, TextureValueKind::Entry);
  EXPECT_EQ(decoded.entry, s.sprite->entries[1]);
  EXPECT_EQ(CallBuiltin("texture_get_uvs", {texture})[2].Real(), 0.5);
  EXPECT_FLOAT_EQ(float(CallBuiltin("texture_get_width", {texture}).Real()), 1.0f);

  SkeletonSpriteFixture skeletal;
  KindSprite svg(SPRITE_SVG);
  const struct {
    int32_t sprite;
    const char* message;
  } refused[] = {{skeletal.index, "sprite_get_texture: not supported for skeleton based sprites"},
                 {svg.index, "sprite_get_texture: not supported for vector sprites"}};
  for (const auto& r : refused) {
    CValue result;
    EXPECT_EQ(MessageOf([&] { CallBuiltinInto(&result, "sprite_get_texture", {Spr(r.sprite), 0}); }), r.message);
    EXPECT_EQ(result.Real(), -1.0) << "set before raising";
  }
  // The direct form answers after a suppressed message all the same.
  const RValue direct = sprite_get_texture_direct(s.index, 4);
  EXPECT_EQ(direct.ptr, s.sprite->entries[1]) << "frame 4 of 3";
  RValue afterMessage;
  EXPECT_TRUE(Suppressed([&] { afterMessage = sprite_get_texture_direct(svg.index, 0); }));
  EXPECT_EQ(RValue_GetReal(&afterMessage), -1.0);
  // Sprite_Count() is the first index past the end, the edge of the range check.
  EXPECT_EQ(MessageOf([&] { sprite_get_texture_direct(Sprite_Count(), 0); }),
            "Trying to get texture from non-existing sprite.");
  EXPECT_EQ(CallBuiltinError("sprite_get_uvs", {Spr(svg.index), 0}),
            "sprite_get_uvs: not supported for vector sprites");
  EXPECT_EQ(CallBuiltinError("sprite_get_uvs", {Spr(Sprite_Count()), 0}),
            "Trying to get texture from non-existing sprite.");
  EXPECT_EQ(CallBuiltinError("tileset_get_uvs", {9999}), "Trying to get texture from non-existing tileset.");
}

TEST_F(SpriteBuiltinsTest, TilesetsAnswerFromTheirPageEntry) {
  SpriteInTable s(1);  // for its page
  CDataFileWriter w;
  DataFileTexturePageEntryDesc e;
  e.x = 128;
  e.y = 256;
  // Target and frame sizes equal the entry's size, so nothing is trimmed and the last four uvs are
  // 0, 0, 1, 1. The first four are 128 / 1024, 256 / 512, 192 / 1024 and 288 / 512.
  e.width = e.targetWidth = e.frameWidth = 64;
  e.height = e.targetHeight = e.frameHeight = 32;
  e.page = int16_t(s.page);
  // Written before the tilesets, because BGND needs the layout returned here to refer to its page
  // entries.
  const DataFileTexturePageLayout pages = DataFileWrite_TPAGEntries(w, {e});
  DataFileTilesetDesc tileset;
  tileset.name = "ts";
  tileset.entry = 0;
  DataFileWrite_BGND(w, {tileset}, pages);
  DataFileImage image = w.Finish();
  GameData_SetWalkImage(image.Data(), image.Size());
  const uint32_t at = image.ChunkData("BGND");
  // The chunk's length is the 32-bit number just before its data, hence at - 4. The image's start
  // is passed too, besides the chunk's own.
  ASSERT_TRUE(Background_LoadChunk(image.Data() + at, image.GetU32(at - 4), image.Data()));
  EXPECT_EQ(Reals(CallBuiltin("tileset_get_uvs", {0})), (std::vector<double>{0.125, 0.5, 0.1875, 0.5625, 0, 0, 1, 1}));
  // The entry lies in game data the table has not learned: the page's id is the value.
  const CValue texture = CallBuiltin("tileset_get_texture", {0});
  EXPECT_EQ(Texture_DecodeValue(&texture.v).kind, TextureValueKind::Id);
  EXPECT_EQ(texture.Real(), double(s.page));
  // Backgrounds are freed while the image they were loaded from is still set. The walk image is
  // reset next, because the local image dies at the end of the test and would leave a dangling
  // pointer.
  Background_FreeAll();
  GameData_SetWalkImage(nullptr, 0);
}

TEST_F(SpriteBuiltinsTest, PreloadAndPriorityTakeOnlyTextures) {
  SpriteInTable s(1);
  const CValue entry = CallBuiltin("sprite_get_texture", {Spr(s.index), 0});
  // An id, a page entry, -1 and an id past the end all pass without an error: these two calls
  // object to the type of the argument, not to a texture that does not exist.
  for (const CValue& value : {CValue(s.page), entry, CValue(-1), CValue(Texture_Count() + 4)}) {
    EXPECT_EQ(CallBuiltinError("texture_preload", {value}), "(no error)");
    EXPECT_EQ(CallBuiltinError("texture_set_priority", {value, 3}), "(no error)");
  }
  EXPECT_NE(CallBuiltinError("texture_preload", {"page"}), "(no error)") << "a string is no texture";
}

TEST_F(SpriteBuiltinsTest, GlobalTextureScaleTakesPowersOfTwoOnly) {
  const std::string message = "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
  // 2.5 is the telling case: cut to a whole number it would be 2 and pass, so the fraction has to
  // be checked before any conversion.
  for (double refused : {3.0, 0.0, -2.0, 2.5}) {
    EXPECT_EQ(CallBuiltinError("texture_global_scale", {refused}), message) << refused;
  }
  // The refused calls left the scale at 1.
  EXPECT_EQ(GR_GetGlobalTextureScale(), 1);
  EXPECT_EQ(CallBuiltinError("texture_global_scale", {4}), "(no error)");
  EXPECT_EQ(GR_GetGlobalTextureScale(), 4);
  // The scale is global and would carry over into later tests.
  GR_SetGlobalTextureScale(1);
}

TEST_F(SpriteBuiltinsTest, InfoOfABitmapSprite) {
  SpriteInTable s(2);
  // Kept so the slot can be restored below; otherwise the sprite would be deleted without freeing
  // this entry.
  const TexturePageEntry* second = s.sprite->entries[1];
  s.sprite->entries[1] = nullptr;
  const CValue info = CallBuiltin("sprite_get_info", {Spr(s.index)});
  for (const char* name : {"width",     "height",        "xoffset",     "yoffset",    "transparent", "smooth",
                           "preload",   "type",          "bbox_left",   "bbox_top",   "bbox_right",  "bbox_bottom",
                           "name",      "num_subimages", "frame_speed", "frame_type", "use_mask",    "rotated_bounds",
                           "num_masks", "frames",        "nineslice",   "frame_info", "messages"}) {
    EXPECT_TRUE(Has(info, name)) << name;
  }
  EXPECT_EQ(Member(info, "width").Real(), 160.0);
  EXPECT_STREQ(Member(info, "name").Text(), "spr_strip");
  EXPECT_EQ(Member(info, "transparent").Kind(), uint32_t(VALUE_BOOL));
  EXPECT_EQ(Member(info, "num_subimages").Real(), 2.0);
  EXPECT_EQ(Member(info, "frame_speed").Real(), 30.0);
  const CValue frames = Member(info, "frames");
  ASSERT_EQ(frames.Length(), 2);
  EXPECT_EQ(Member(frames[0], "x").Real(), 256.0);
  EXPECT_EQ(Member(frames[0], "original_width").Real(), 160.0);
  // The page's id, unlike sprite_get_texture, which answers with a pointer to the entry.
  EXPECT_EQ(Member(frames[0], "texture").Real(), double(s.page));
  EXPECT_TRUE(frames[1].IsUndefined()) << "a frame without an entry";
  // Describing a sprite does not create nine-slice settings, whereas sprite_get_nineslice does.
  // The member is still present, as the list above checked.
  EXPECT_TRUE(Member(info, "nineslice").IsUndefined());
  EXPECT_FALSE(Has(info, "bones"));
  s.sprite->entries[1] = second;

  // Without a first entry a bitmap sprite reports no frames.
  const TexturePageEntry* first = s.sprite->entries[0];
  s.sprite->entries[0] = nullptr;
  // Entry 1 is back in place, so the count of 0 comes from the missing first entry alone.
  EXPECT_EQ(Member(CallBuiltin("sprite_get_info", {Spr(s.index)}), "num_subimages").Real(), 0.0);
  s.sprite->entries[0] = first;
}

TEST_F(SpriteBuiltinsTest, InfoOfASkeletalSpriteListsBonesAndSlots) {
  SkeletonSpriteFixture skeletal;
  const CValue info = CallBuiltin("sprite_get_info", {Spr(skeletal.index)});
  EXPECT_EQ(Member(info, "type").Real(), 2.0);
  EXPECT_EQ(Member(info, "num_atlas").Real(), 1.0);
  // The fixture's atlas page has no texture, which is reported as -1 and still takes its place in
  // the list.
  EXPECT_EQ(Reals(Member(info, "atlas_textures")), std::vector<double>{-1});
  EXPECT_EQ(Member(info, "animation_names").Length(), 2);
  EXPECT_STREQ(static_cast<const CValue&>(Member(info, "skin_names"))[1].Text(), "alt");
  const CValue bones = Member(info, "bones");
  ASSERT_EQ(bones.Length(), 2);
  EXPECT_TRUE(Has(bones[0], "parent"));
  EXPECT_TRUE(Member(bones[0], "parent").IsUndefined()) << "the root has no parent";
  EXPECT_STREQ(Member(bones[1], "parent").Text(), "root");
  EXPECT_EQ(Member(bones[1], "x").Real(), 10.0);
  const CValue slots = Member(info, "slots");
  ASSERT_EQ(slots.Length(), 4);
  EXPECT_STREQ(Member(slots[1], "bone").Text(), "arm");
  EXPECT_STREQ(Member(slots[0], "attachment").Text(), "body");
  EXPECT_FALSE(Has(slots[0], "dark_red"));
  EXPECT_EQ(Member(slots[0], "attachments").Length(), 1) << "body, once, though two skins give it";
  // The two kinds of description exclude each other here: bones appears for the skeletal sprite
  // and not for the bitmap one, frames the other way round.
  EXPECT_FALSE(Has(info, "frames"));
}

// PNG saving: frames kept as bitmaps are written, whatever size the bitmaps have.
class SpriteSaveTest : public FileTempRoot {
 protected:
  static bool ReadPng(const std::string& bytes, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba) {
    png_image image;
    // libpng's simplified reader expects a zeroed struct with the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. The result is four bytes a pixel whatever the file
    // holds.
    image.format = PNG_FORMAT_RGBA;
    rgba->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) return false;
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    return true;
  }
  CWholeBuiltinTable m_table;
};

TEST_F(SpriteSaveTest, FramesAndStripsStayInsideTheirBitmaps) {
  SpriteInTable s(2);
  // Frame 1's bitmap is wider and shorter than the sprite: the strip takes
  // what lies inside both and leaves the rest black.
  delete s.sprite->bitmaps[1];
  // The old bitmap was deleted first because the slot held its only owner. Of these 300 x 10
  // pixels the strip can use 160 columns and 10 rows.
  s.sprite->bitmaps[1] = new CBitmap32(300, 10, 0x0000FF);
  CallBuiltin("sprite_save_strip", {Spr(s.index), "strip.png"});
  int32_t w = 0, h = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(ReadPng(ReadBytes(save + "/strip.png"), &w, &h, &px));
  // Two slots of the sprite's width, 2 x 160; the 300-pixel bitmap does not widen the strip.
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 40);
  // Reads the alpha byte, the fourth of each pixel, so these checks show that the pixels are
  // opaque and say nothing of their colour.
  const auto at = [&](int32_t x, int32_t y) { return px[size_t(y * w + x) * 4 + 3]; };
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(319, 9), 255);
  EXPECT_EQ(at(319, 10), 255) << "black fill below the short frame";
  const auto pixel = [&](int32_t x, int32_t y) {
    return std::vector<uint8_t>(&px[size_t(y * w + x) * 4], &px[size_t(y * w + x) * 4] + 4);
  };
  EXPECT_NE(pixel(319, 9), pixel(319, 10)) << "frame 1's colour ends with its tenth row";
  EXPECT_NE(pixel(0, 0), pixel(160, 0)) << "each frame in its own slot";

  CallBuiltin("sprite_save", {Spr(s.index), 1, "one.png"});
  ASSERT_TRUE(ReadPng(ReadBytes(save + "/one.png"), &w, &h, &px));
  // A single frame is saved at its bitmap's own size, 300 x 10, not at the sprite's 160 x 40.
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 10);

  CConsoleCapture debug(PlatformConsole::Debug);
  CallBuiltin("sprite_save", {Spr(s.index), 2, "none.png"});
  EXPECT_EQ(debug.Text(), "sprite_save() failed - no bitmap data available\n") << "frames are not wrapped";
  debug.Clear();
  delete s.sprite->bitmaps[0];
  // Cleared after the delete so the fixture's destructor does not free the bitmap a second time.
  s.sprite->bitmaps[0] = nullptr;
  CallBuiltin("sprite_save_strip", {Spr(s.index), "gap.png"});
  EXPECT_EQ(debug.Text(), "sprite_save_strip() failed - Missing bitmap data\n");
  // One missing bitmap refuses the whole strip, and no partial file is left behind.
  EXPECT_FALSE(Exists(save + "/gap.png"));
  KindSprite svg(SPRITE_SVG);
  EXPECT_EQ(CallBuiltinError("sprite_save", {Spr(svg.index), 0, "v.png"}),
            "sprite_save: not supported for vector sprites");
}

}  // namespace sprite_builtins_test
