// Evaluation-node properties: the node colours in both integer and array
// forms with their read and write index messages, the matrix and the
// transform that rebuilds it, per-type values of other track types, the
// text-effect values and colours with their parameter bits, and the links.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/sequence/property_fixture.h"

namespace sequence_node_properties_test {

// Supplies nodes of a chosen track type and readable mask bits. Most checks look both at what Get
// returns and at the node's own fields, so a getter and a setter that are wrong in the same way
// cannot cancel out.
class NodeProperties : public PropertyFixture {
 protected:
  // With trackType 0 the node has no track at all, which the link test relies on to read "track"
  // as -1. Passing a parent does not replace linking the node into the parent's activeTracks list;
  // tests that need the list do that themselves.
  TrackEvalNode* NewNode(int32_t trackType = 0, TrackEvalNode* under = nullptr) {
    auto* node = Keep(new TrackEvalNode(under));
    if (trackType != 0) node->track = Keep(SequenceTrack_New(trackType));
    return node;
  }
  // The shift is done on a 64-bit one because the parameter bits go past 31; the shadow colour
  // uses bit 33.
  static uint64_t Bit(int n) { return uint64_t{1} << n; }
};

TEST_F(NodeProperties, NodeColoursReadAlphaFirstAndTakeIntegersAsArgb) {
  TrackEvalNode* n = NewNode(SEQ_TRACK_GRAPHIC);
  // Script order is alpha, red, green, blue, while the field keeps alpha last: {0.5, 1, 0, 0} is
  // stored as {1, 0, 0, 0.5}.
  Set(n, "colormultiply", ArrayOf({0.5, 1, 0, 0}));
  EXPECT_EQ(Reals(Get(n, "colormultiply")), (std::vector<double>{0.5, 1, 0, 0}));
  EXPECT_EQ(n->colormultiply[3], 0.5f) << "stored red, green, blue, alpha";
  EXPECT_EQ(n->setParameterMask, Bit(10));
  // The integer splits from its top byte down: FF alpha, 00 red, 00 green, FF blue, giving {1, 0,
  // 0, 1}. It is above the 32-bit signed range, so it has to be passed as a 64-bit value. Both
  // spellings reach the same field.
  Set(n, "colourmultiply", Int64(0xFF0000FF));
  EXPECT_EQ(Reals(Get(n, "colourmultiply")), (std::vector<double>{1, 0, 0, 1}));
  Set(n, "coloradd", 0.25, 2);
  EXPECT_EQ(Get(n, "colouradd", 2).v.real, 0.25);
  // Bits accumulate: writing one element of coloradd adds bit 9 and leaves bit 10 from the earlier
  // writes.
  EXPECT_EQ(n->setParameterMask, Bit(10) | Bit(9));

  struct Bad {
    double index;
    int32_t shown;
  };
  // The shown column is the index after conversion to a 32-bit integer, as the message prints it.
  // NaN becomes -1 and so falls under the ordinary range check.
  const Bad bad[] = {{4, 4}, {-1, -1}, {2147483647.0, 2147483647}, {std::nan(""), -1}};
  for (const Bad& b : bad) {
    const std::string n4 = " from an array with 4 elements";
    // The read and write messages differ in the case of their first letter, so the two directions
    // need separate expectations.
    EXPECT_EQ(RawGetError(n, "colormultiply", b.index), "trying to access index " + std::to_string(b.shown) + n4);
    EXPECT_EQ(RawSetError(n, "colormultiply", 1, b.index), "Trying to access index " + std::to_string(b.shown) + n4);
  }
  // A wide integer index is clamped, not cut to its low 32 bits (which are 1).
  EXPECT_EQ(RawSetError(n, "colormultiply", 1, Int64(0x100000001)),
            "Trying to access index 2147483647 from an array with 4 elements");
  EXPECT_EQ(Reals(Get(n, "colormultiply")), (std::vector<double>{1, 0, 0, 1})) << "refused writes change nothing";
  // A colour array must have exactly four entries; three here and five below cover both sides of
  // that length.
  EXPECT_EQ(SetError(n, "colormultiply", ArrayOf({1, 1, 1})), "Invalid array passed to colorMultiply property");
  EXPECT_EQ(SetError(n, "coloradd", ArrayOf({1, 1, 1, 1, 1})), "Invalid array passed to colorAdd property");
}

TEST_F(NodeProperties, MatrixElementsAndTheTransformThatRebuildsThem) {
  TrackEvalNode* n = NewNode(SEQ_TRACK_GRAPHIC);
  std::vector<CValue> fifteen(15, CValue(1.0));
  EXPECT_EQ(SetError(n, "matrix", ArrayOf(fifteen)), "Invalid array passed to matrix property");
  // The refused array leaves no bits behind, so the bits checked after the next write can only
  // come from that write.
  EXPECT_EQ(n->setParameterMask, 0u);
  Set(n, "matrix", 7.5, 3);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(n->matrix[k], k == 3 ? 7.5f : 0.0f) << k;
  // Writing a single matrix element marks three bits together, not one bit per element.
  EXPECT_EQ(n->setParameterMask, Bit(8) | Bit(14) | Bit(15));
  EXPECT_EQ(GetError(n, "matrix", 16), "trying to access index 16 from an array with 16 elements");
  EXPECT_EQ(SetError(n, "matrix", 1, 16), "Trying to access index 16 from an array with 16 elements");
  // Unusual doubles end in the same range check: NaN turns into -1, and negative infinity is
  // limited to -2147483647, one above the smallest 32-bit integer.
  EXPECT_EQ(RawSetError(n, "matrix", 1, std::nan("")), "Trying to access index -1 from an array with 16 elements");
  EXPECT_EQ(RawSetError(n, "matrix", 1, -std::numeric_limits<double>::infinity()),
            "Trying to access index -2147483647 from an array with 16 elements");

  // A transform write makes the matrix come from the transform again, so the 7.5 put in element 3
  // is gone in the next read.
  Set(n, "posx", 10);
  const std::vector<double> rebuilt = Reals(Get(n, "matrix"));
  ASSERT_EQ(rebuilt.size(), 16u);
  for (int k = 0; k < 16; ++k) {
    // Element 12 holds the x translation, and k % 5 == 0 picks the diagonal 0, 5, 10 and 15. With
    // only posx set, the result is the identity moved by 10.
    const double expected = k == 12 ? 10.0 : (k % 5 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(rebuilt[k], expected) << k;
  }
  Set(n, "xorigin", 2);
  EXPECT_EQ(n->overrideFlags, 1);
  // With scale 1 and no rotation the translation is posx minus xorigin, 10 - 2 = 8. The field is
  // read directly, so the write itself must have brought the matrix up to date.
  EXPECT_EQ(n->matrix[12], 8.0f) << "the origin is taken off before the move";
  Set(n, "imagespeed", 0.5);
  Set(n, "imageindex", 3);
  // The flags build up across writes: 1 was there after xorigin, and the two image writes add 4
  // and 8.
  EXPECT_EQ(n->overrideFlags, 1 | 4 | 8);
  EXPECT_EQ(n->setParameterMask, Bit(8) | Bit(14) | Bit(15) | Bit(16) | Bit(17) | Bit(18));
  Set(n, "gain", 0.25);
  EXPECT_EQ(Get(n, "gain").v.real, 0.25);
  EXPECT_NE(n->setParameterMask & Bit(5), 0u);
}

TEST_F(NodeProperties, OtherTrackTypesReadTheirDefaultsAndIgnoreTextWrites) {
  TrackEvalNode* graphic = NewNode(SEQ_TRACK_GRAPHIC);
  // The meaning of this word depends on the track type: a graphic node reads it as spriteIndex,
  // the instance node further down as instanceID. That is why instanceID reads -4 here and not 17.
  graphic->typeWords01[0] = 17;
  struct Case {
    const char* property;
    double value;
  };
  const Case cases[] = {
      {"spriteIndex", 17}, {"emitterIndex", -1}, {"soundIndex", -1},    {"instanceID", -4},
      {"sequenceID", -1},  {"sequence", -1},     {"frameSizeX", -1},    {"lineSpacing", -1},
      {"glowEnd", 0},      {"thickness", 0},     {"effectsEnabled", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(graphic, c.property).v.real, c.value) << c.property;
  // These writes raise no error on a graphic node; they are dropped, and the reads below still
  // give the defaults.
  Set(graphic, "frameSizeX", 40);
  Set(graphic, "glowEnd", 5);
  Set(graphic, "shadowColor", ArrayOf({1, 1, 1, 1}));
  Set(graphic, "shadowColor", 1, 9);
  EXPECT_EQ(Get(graphic, "frameSizeX").v.real, -1.0);
  // The property reads 0 on this node although the record holds 32, so the getter decides by track
  // type before it looks at the record.
  EXPECT_EQ(graphic->textEffects->glowEnd, 32.0f) << "the record of another track type is not touched";
  EXPECT_EQ(Reals(Get(graphic, "shadowColor")), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(Get(graphic, "shadowColor", 9).v.real, 0.0) << "no range check without effects";
  EXPECT_EQ(graphic->setParameterMask, 0u);
  for (const char* readOnly : {"spriteIndex", "instanceID", "sequence", "track", "parent", "activeTracks"}) {
    EXPECT_EQ(SetError(graphic, readOnly, 1), "Unable to set property") << readOnly;
  }
  // A scalar property refuses every index form, even index 0, and does so before the track type
  // matters.
  EXPECT_EQ(GetError(graphic, "glowEnd", 0), "trying to index a property which is not an array");
  EXPECT_EQ(SetError(graphic, "glowEnd", 1, 0), "trying to index a property which is not an array");

  TrackEvalNode* instance = NewNode(SEQ_TRACK_INSTANCE);
  instance->typeWords01[0] = 100123;
  EXPECT_EQ(Get(instance, "instanceID").v.real, 100123.0);
  TrackEvalNode* nested = NewNode(SEQ_TRACK_SEQUENCE);
  CSequence* s = SequenceManager.CreateSequence();
  nested->typeWords[1] = s->index;
  nested->SetNestedSequence(s);
  EXPECT_EQ(Get(nested, "sequence").v.obj, s);
  EXPECT_EQ(Get(nested, "sequenceID").v.real, s->index);
}

TEST_F(NodeProperties, TextNodesSetOnlyTheWrittenEffectAndItsBit) {
  TrackEvalNode* text = NewNode(SEQ_TRACK_TEXT);
  Set(text, "glowEnd", 12);
  EXPECT_EQ(text->textEffects->glowEnd, 12.0f);
  EXPECT_EQ(text->textEffects->glowStart, 0.0f);
  EXPECT_EQ(text->setParameterMask, Bit(27));
  Set(text, "effectsEnabled", true);
  EXPECT_TRUE(text->textEffects->enabled);
  EXPECT_EQ(text->setParameterMask, Bit(27)) << "flags set no bit";
  Set(text, "frameSizeX", 40);
  Set(text, "paragraphSpacing", 3);
  EXPECT_EQ(Get(text, "frameSizeX").v.real, 40.0);
  EXPECT_EQ(Get(text, "paragraphSpacing").v.real, 3.0);
  // Each numeric effect has its own bit, and earlier ones stay: glowEnd keeps 27 while the two
  // later writes add 20 and 23.
  EXPECT_EQ(text->setParameterMask, Bit(27) | Bit(20) | Bit(23));

  // A node that lost its record makes a fresh one with the defaults.
  delete text->textEffects;
  text->textEffects = nullptr;
  // The read gives 0, not the 1 that a fresh record holds, so reading does not create a record;
  // only the write below does.
  EXPECT_EQ(Get(text, "outlineDist").v.real, 0.0);
  Set(text, "shadowColor", ArrayOf({1, 2, 0, 0}));
  ASSERT_NE(text->textEffects, nullptr);
  // Red sits in the low byte and is scaled without a clamp: 2 * 255 = 510 = 0x1FE, whose low byte
  // is 254. Alpha is kept apart as a float.
  EXPECT_EQ(text->textEffects->shadowColour & 0xFFu, 254u);
  EXPECT_EQ(text->textEffects->shadowAlpha, 1.0f);
  EXPECT_EQ(text->textEffects->outlineDistance, 1.0f) << "defaults in the new record";
  EXPECT_NE(text->setParameterMask & Bit(33), 0u);

  Set(text, "coreColour", Int64(0x80FF0000));
  std::vector<double> core = Reals(Get(text, "coreColor"));
  ASSERT_EQ(core.size(), 4u);
  // The integer's top byte 0x80 is alpha, 128 / 255 or about 0.502, which has no exact float form,
  // hence the tolerant comparison.
  EXPECT_FLOAT_EQ(core[0], 128.0 / 255.0);
  EXPECT_FLOAT_EQ(core[1], 1.0);
  EXPECT_EQ(core[3], 0.0);
  Set(text, "glowColour", 0.5, 3);
  // Index 3 is blue, held in bits 16 to 23. 0.5 * 255 = 127.5 is cut to 127, not rounded up.
  EXPECT_EQ((text->textEffects->glowColour >> 16) & 0xFFu, 127u);
  EXPECT_EQ(text->textEffects->glowColour & 0xFFFFu, 0xFFFFu) << "the other bytes stay";
  EXPECT_EQ(SetError(text, "glowColour", 1, 4), "Trying to access index 4 from an array with 4 elements");
  EXPECT_EQ(GetError(text, "glowColour", 4), "trying to access index 4 from an array with 4 elements");
  EXPECT_EQ(SetError(text, "outlineColor", ArrayOf({1})), "Invalid array passed to colorMultiply property");
}

TEST_F(NodeProperties, LinksReadMinusOneAtTheEnds) {
  TrackEvalNode* root = NewNode();
  EXPECT_EQ(Get(root, "track").v.real, -1.0);
  EXPECT_EQ(Get(root, "parent").v.real, -1.0);
  EXPECT_EQ(Objects(Get(root, "activeTracks")).size(), 0u);
  TrackEvalNode* a = NewNode(SEQ_TRACK_GRAPHIC, root);
  TrackEvalNode* b = NewNode(SEQ_TRACK_GRAPHIC, root);
  // The child list is linked by hand: the parent points to its first child, and siblings follow
  // through nextNode.
  root->activeTracks = a;
  a->nextNode = b;
  EXPECT_EQ(Get(a, "parent").v.obj, root);
  EXPECT_EQ(Get(a, "track").v.obj, a->track);
  EXPECT_EQ(Objects(Get(root, "activeTracks")), (std::vector<ZqrObjectBase*>{a, b}));
  EXPECT_EQ(Get(root, "activeTracks", 1).v.obj, b);
  // The count comes from walking the list, so index 2 with two children is the first one refused.
  EXPECT_EQ(GetError(root, "activeTracks", 2), "trying to access index 2 from an array with 2 elements");
}

}  // namespace sequence_node_properties_test
