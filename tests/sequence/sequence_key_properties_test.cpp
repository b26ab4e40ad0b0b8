// Keyframe and keyframe-data properties: the channel list's two orders and
// its rewrite, the curve link (embedded by pointer, table by index), the
// colour word in both directions, text alignment bytes, message strings,
// the sequence key's lookup, and the sequence table's name lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/AssetLookup.h"
#include "tests/sequence/property_fixture.h"

namespace sequence_key_properties_test {

// Exercises key and keyframe properties by name, the way a script reads and writes them, and
// compares the result with the C++ fields behind them. Set and Get cover the accepted paths; the
// error helpers return the message a bad access raises, or "(no error)". Most refused writes are
// followed by a check that the old state survived, because the setters are expected to validate
// before they change anything. The last two tests leave the setters for the asset name lookup and
// for the track samples that depend on key values.
class KeyProperties : public PropertyFixture {
 protected:
  template <class T>
  T* NewKey(SequenceKeyType type, int32_t channel = -1) {
    // The cast is unchecked, so T has to be the class that SequenceKey_New makes for this type.
    auto* key = static_cast<T*>(Keep(SequenceKey_New(type)));
    key->channel = channel;
    return key;
  }
  static CAnimCurve* TableCurve() { return AnimCurveTable::Add(); }
};

TEST_F(KeyProperties, KeyframeScalarsAndChannelOrders) {
  auto* k = Keep(new Keyframe(SEQ_KEY_GRAPHIC));
  Set(k, "frame", 12.5);
  Set(k, "length", 3);
  Set(k, "stretch", true);
  EXPECT_EQ(k->frame, 12.5f);
  EXPECT_EQ(Get(k, "length").v.real, 3.0);
  EXPECT_EQ(Get(k, "stretch").v.real, 1.0);
  EXPECT_EQ(Get(k, "disabled").v.real, 0.0);
  EXPECT_EQ(GetError(k, "frame", 0), "trying to index a property which is not an array");

  // The channels are added as 2, 0, 1 on purpose: reading the whole list must sort by channel
  // number, which insertion order would not show.
  auto* c2 = NewKey<CGraphicTrackKey>(SEQ_KEY_GRAPHIC, 2);
  auto* c0 = NewKey<CGraphicTrackKey>(SEQ_KEY_GRAPHIC, 0);
  auto* c1 = NewKey<CGraphicTrackKey>(SEQ_KEY_GRAPHIC, 1);
  k->SetChannel(2, c2);
  k->SetChannel(0, c0);
  k->SetChannel(1, c1);
  EXPECT_EQ(Objects(Get(k, "channels")), (std::vector<ZqrObjectBase*>{c0, c1, c2}));
  // An element is taken in the map's slot order.
  ZqrObjectBase* firstSlot = nullptr;
  // A hash of 0 marks an empty bucket, so this stops at the first occupied one. Element 0 of the
  // property is that key, which need not be channel 0.
  for (uint32_t i = 0; i < k->channels->Capacity() && !firstSlot; ++i) {
    if (k->channels->Bucket(i).hash != 0) firstSlot = static_cast<CTrackKeyBase*>(k->channels->Bucket(i).value);
  }
  EXPECT_EQ(Get(k, "channels", 0).v.obj, firstSlot);
  // 3 is one past the end, and NaN is reported as index -1. The expected text handles NaN
  // separately because casting it to an integer is undefined.
  for (double bad : {3.0, -1.0, 2147483647.0, std::nan("")}) {
    EXPECT_EQ(RawGetError(k, "channels", bad), "trying to access index " +
                                                   std::to_string(std::isnan(bad) ? -1 : static_cast<int64_t>(bad)) +
                                                   " from an array with 3 elements")
        << bad;
  }
}

TEST_F(KeyProperties, ChannelNumbersMoveOnlyWhenTheChannelsAreWritten) {
  auto* k = Keep(new Keyframe(SEQ_KEY_REAL));
  auto* key = NewKey<CRealTrackKey>(SEQ_KEY_REAL, 3);
  auto* other = NewKey<CRealTrackKey>(SEQ_KEY_REAL, 0);
  k->SetChannel(3, key);
  // The setter changes the number in the key but does not know the keyframe, so the map entry
  // stays under 3 until the channel list is written again.
  Set(key, "channel", 5);
  EXPECT_EQ(Get(key, "channel").v.real, 5.0);
  EXPECT_EQ(k->Channel(3), key) << "the map keeps the old number";
  EXPECT_EQ(k->Channel(5), nullptr);
  // Writing the list rebuilds the map from the number each key carries now: 3 disappears, and 5
  // and 0 appear.
  Set(k, "channels", ArrayOf({Obj(key), Obj(other)}));
  EXPECT_EQ(k->Channel(5), key);
  EXPECT_EQ(k->Channel(3), nullptr);
  EXPECT_EQ(k->Channel(0), other);

  struct Case {
    const char* what;
    CValue value;
    int32_t index;
    const char* message;
  };
  // The first case starts with a valid key, so it also shows that nothing is replaced when a later
  // entry fails. A value that is not an array raises no error, yet leaves the channels alone.
  const Case cases[] = {
      {"a keyframe inside", ArrayOf({Obj(key), Obj(k)}), ARRAY_INDEX_NONE,
       "Entry 1 in array passed to channels property is not an keyframe channel"},
      {"an element", Obj(key), 0, "Can't currently set an individual element of the channels property"},
      {"not an array", 4, ARRAY_INDEX_NONE, "(no error)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetError(k, "channels", c.value, c.index), c.message) << c.what;
    EXPECT_EQ(k->channels->Count(), 2u) << c.what;
    EXPECT_EQ(k->Channel(5), key) << c.what;
  }
  // Keys of another type are taken too; the keyframe's refresh asks each
  // key its own type before reading a curve.
  auto* graphic = NewKey<CGraphicTrackKey>(SEQ_KEY_GRAPHIC, 7);
  Set(k, "channels", ArrayOf({Obj(key), Obj(graphic)}));
  EXPECT_EQ(k->Channel(7), graphic);
  const int32_t stamp = k->changeStamp;
  graphic->MarkChanged();
  EXPECT_TRUE(k->ChangedSince(stamp));
  // A later key with the same number replaces the earlier one.
  other->channel = 5;
  Set(k, "channels", ArrayOf({Obj(key), Obj(other)}));
  EXPECT_EQ(k->channels->Count(), 1u);
  EXPECT_EQ(k->Channel(5), other);
}

TEST_F(KeyProperties, CurveLinksByPointerOrByIndexAndValueClearsThem) {
  auto* key = NewKey<CRealTrackKey>(SEQ_KEY_REAL);
  EXPECT_EQ(Get(key, "curve").v.real, -1.0);
  auto* loose = Keep(new CAnimCurve());
  // An index of -1 means the curve is not in the table, which is what makes the setter link it by
  // pointer.
  ASSERT_EQ(loose->index, -1);
  Set(key, "curve", Obj(loose));
  EXPECT_EQ(key->curveEmbedded, 1);
  EXPECT_EQ(key->curve, loose);
  EXPECT_EQ(Get(key, "curve").v.obj, loose);

  CAnimCurve* inTable = TableCurve();
  // Linking by index must also drop the embedded curve; both the flag and the pointer are reset,
  // and the read then goes through the table.
  Set(key, "curve", inTable->index);
  EXPECT_EQ(key->curveEmbedded, 0);
  EXPECT_EQ(key->curve, nullptr);
  EXPECT_EQ(key->curveIndex, inTable->index);
  EXPECT_EQ(Get(key, "curve").v.obj, inTable);
  Set(key, "curve", Obj(inTable));
  EXPECT_EQ(key->curve, nullptr) << "a table curve given as a struct links by index";

  // -1 is what the property reads as when no curve is linked, but writing it is refused; a write
  // to value is what unlinks. 2147483648 is one more than an int32 can hold.
  for (double bad : {9999.0, -1.0, 2147483648.0}) {
    EXPECT_EQ(SetError(key, "curve", bad), "Invalid curve passed to curve property of keyframe channel") << bad;
    EXPECT_EQ(key->curveIndex, inTable->index);
  }
  Set(key, "value", 0.25);
  EXPECT_EQ(key->value, 0.25f);
  EXPECT_EQ(key->curveIndex, -1);
  EXPECT_EQ(Get(key, "curve").v.real, -1.0);
}

TEST_F(KeyProperties, ColourArraysAndWordsRoundTrip) {
  auto* key = NewKey<CColorTrackKey>(SEQ_KEY_COLOUR);
  struct Case {
    CValue written;
    uint32_t word;
    std::vector<double> read;
  };
  // Arrays are ordered alpha, red, green, blue, while the word keeps alpha in the top byte and red
  // in the lowest. Components are scaled by 255 and cut to a byte without rounding or clamping:
  // 0.5 gives 127.5, stored as 0x7F, and 2 gives 510 = 0x1FE, stored as 0xFE. NaN becomes 0. A
  // plain number is taken as the word itself, so 255 is full red with zero alpha.
  const Case cases[] = {
      {ArrayOf({1, 1, 0, 0}), 0xFF0000FFu, {1, 1, 0, 0}},
      {255, 0x000000FFu, {0, 1, 0, 0}},
      {ArrayOf({1, 2, 0, 0}), 0xFF0000FEu, {1, 254.0f / 255.0f, 0, 0}},
      {ArrayOf({0.5, 0, 0, 1}), 0x7FFF0000u, {127.0f / 255.0f, 0, 0, 1}},
      {ArrayOf({std::nan(""), 0, 0, 0}), 0u, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Set to a link again in each round, so that the reset to -1 below can be seen to come from
    // this write.
    key->curveIndex = 4;
    Set(key, "colour", c.written);
    EXPECT_EQ(key->colour, c.word);
    EXPECT_EQ(key->curveIndex, -1) << "a colour write clears the curve";
    // Written as "colour" and read as "color": both spellings reach the same field.
    std::vector<double> read = Reals(Get(key, "color"));
    ASSERT_EQ(read.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(read[k], c.read[k]) << std::hex << c.word << " " << k;
  }
  key->colour = 0xFF0000FFu;
  EXPECT_EQ(Get(key, "color", 1).v.real, 1.0);
  EXPECT_EQ(GetError(key, "color", 4), "trying to access index 4 from an array with 4 elements");
  EXPECT_EQ(RawGetError(key, "color", std::nan("")), "trying to access index -1 from an array with 4 elements");
  // A single component can be read by index but not written; a change has to supply the four
  // components together.
  EXPECT_EQ(SetError(key, "color", 1, 0), "trying to index a property which is not an array");
  for (const CValue& bad : {ArrayOf({1, 1, 0}), ArrayOf({1, 1, 0, 0, 0})}) {
    EXPECT_EQ(SetError(key, "color", bad), "Invalid array passed to color property");
    EXPECT_EQ(key->colour, 0xFF0000FFu);
  }
}

TEST_F(KeyProperties, TextKeysKeepTheirAlignmentBytesApart) {
  auto* key = NewKey<CTextTrackKey>(SEQ_KEY_TEXT);
  key->alignment = 0x00030001;
  // The vertical part is bits 8 to 15. 0x1FF is masked to 0xFF and placed there, the low byte 0x01
  // is kept, and the 0x0003 above is lost.
  Set(key, "alignmentV", 0x1FF);
  EXPECT_EQ(key->alignment, 0x0000FF01) << "bits 16 and up cleared";
  CValue v = Get(key, "alignmentV");
  EXPECT_EQ(RValue_Kind(&v.v), VALUE_INT32);
  EXPECT_EQ(v.v.i32, 255);
  Set(key, "alignmentH", 2);
  EXPECT_EQ(key->alignment, 0x0000FF02);
  EXPECT_EQ(Get(key, "alignmentH").v.i32, 2);
  Set(key, "text", 7);
  EXPECT_EQ(Text(Get(key, "text")), "7");
  Set(key, "wrap", 1);
  EXPECT_TRUE(key->wrap);
  auto* str = NewKey<CStringTrackKey>(SEQ_KEY_STRING);
  EXPECT_EQ(Text(Get(str, "value")), "");
  Set(str, "value", "hello");
  EXPECT_STREQ(str->value, "hello");
}

TEST_F(KeyProperties, EventsAreCheckedBeforeTheOldStringsGo) {
  auto* key = NewKey<CMessageEventKey>(SEQ_KEY_MESSAGE);
  Set(key, "events", ArrayOf({"start", "stop"}));
  ASSERT_EQ(key->eventCount, 2);
  EXPECT_EQ(Text(Get(key, "events", 1)), "stop");
  CValue all = Get(key, "events");
  ASSERT_EQ(RValue_Kind(&all.v), VALUE_ARRAY);
  EXPECT_EQ(all.v.arr->length, 2);

  struct Case {
    const char* what;
    CValue value;
    int32_t index;
    const char* message;
  };
  // "go" at entry 0 is valid and 5 at entry 1 is not, so a setter that replaced strings as it went
  // would already have lost "start".
  const Case cases[] = {
      {"a number at 1", ArrayOf({"go", 5}), ARRAY_INDEX_NONE,
       "Entry 1 in array passed to events property is not a string"},
      {"an element", CValue("go"), 0, "Can't currently set an individual element of the events property"},
      {"not an array", 5, ARRAY_INDEX_NONE, "(no error)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetError(key, "events", c.value, c.index), c.message) << c.what;
    ASSERT_EQ(key->eventCount, 2) << c.what;
    EXPECT_STREQ(key->events[0], "start") << c.what;
  }
  EXPECT_EQ(GetError(key, "events", 2), "Trying to access entry 2 in an array with 2 elements");
  EXPECT_EQ(GetError(key, "events", -1), "Trying to access entry -1 in an array with 2 elements");
  // An empty array is a valid write: it releases the strings and leaves a null pointer with a
  // count of 0.
  Set(key, "events", ArrayOf({}));
  EXPECT_EQ(key->eventCount, 0);
  EXPECT_EQ(key->events, nullptr);
}

TEST_F(KeyProperties, SequenceKeysNameTableSequences) {
  auto* key = NewKey<CSequenceTrackKey>(SEQ_KEY_SEQUENCE);
  EXPECT_EQ(Get(key, "sequence").v.real, -1.0);
  CSequence* a = SequenceManager.CreateSequence();
  CSequence* b = SequenceManager.CreateSequence();
  // The key stores the table index whether it is given an object or a number, and the read turns
  // that index back into the object.
  Set(key, "sequence", Obj(b));
  EXPECT_EQ(key->sequence, b->index);
  Set(key, "sequence", a->index);
  EXPECT_EQ(Get(key, "sequence").v.obj, a);
  for (double bad : {-1.0, 99.0}) {
    EXPECT_EQ(SetError(key, "sequence", bad), "Invalid sequence passed to sequence property of keyframe channel");
    EXPECT_EQ(key->sequence, a->index);
  }
}

TEST_F(KeyProperties, SequenceNamesAreFoundInTheLowerSlotAndCaseCounts) {
  CSequence* a = SequenceManager.CreateSequence();
  CSequence* b = SequenceManager.CreateSequence();
  a->name = Sequence_CopyText("intro");
  b->name = Sequence_CopyText("intro");
  const AssetKindHooks& kind = Asset_Hooks.kinds[ASSET_SEQUENCE];
  ASSERT_NE(kind.find, nullptr);
  // Both sequences are called "intro"; the lookup returns the one in the lower slot.
  EXPECT_EQ(kind.find("intro"), a->index);
  EXPECT_EQ(kind.find("Intro"), -1);
  EXPECT_TRUE(kind.exists(b->index));
  EXPECT_FALSE(kind.exists(-1));
  EXPECT_FALSE(kind.exists(b->index + 1));
}

TEST_F(KeyProperties, AKeyAScriptChangedIsSeenByTheTrackSamples) {
  CSequenceBaseTrack* track = Keep(SequenceTrack_New(SEQ_TRACK_REAL));
  auto* real = static_cast<CSequenceParameterTrack*>(track);
  auto* key = NewKey<CRealTrackKey>(SEQ_KEY_REAL, 0);
  key->value = 5.0f;
  OpenHashMap* map = IntMap_New(1);
  IntHashMap_Insert(map, 0, key);
  ASSERT_TRUE(real->keyframes->AddKeyframe(0.0f, 10.0f, false, false, map));
  float out = 0.0f;
  // Frame 2 lies inside the keyframe that covers 0 to 10. This first evaluation matters beyond its
  // value, since it builds the samples that the write below has to make stale.
  ASSERT_TRUE(real->EvaluateChannel(0, 2.0f, 10.0f, &out));
  EXPECT_EQ(out, 5.0f);
  Set(key, "value", 9);
  ASSERT_TRUE(real->EvaluateChannel(0, 2.0f, 10.0f, &out));
  EXPECT_EQ(out, 9.0f) << "the cached samples were rebuilt";
}

}  // namespace sequence_key_properties_test
