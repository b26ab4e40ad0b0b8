// The flex-box layout: small trees and the boxes they lay out to, the
// layout cache after a change, and trees too deep to recurse through.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/value/VariableNames.h"
#include "tests/room/flex_fixture.h"

namespace flex_layout_test {

// Builds small trees from JSON, lays them out and compares the boxes, read back in pre-order, with
// worked-out ones to within 0.01. Run does this for one LayoutCase at a time; the other tests keep
// the root and call the node functions themselves, as they read single layout fields, change
// styles between layouts or build very deep chains. NaN as available width or height means
// undefined. The trees are left for the fixture to free when the test ends.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// width and height are the space offered to the root, not its size. Lefts and tops in boxes count
// from the parent's corner, so a child at the corner of a parent at 5, 7 is listed as 0, 0.
struct LayoutCase {
  const char* what;
  std::string json;
  float width, height;
  int32_t direction;
  FlexBoxes boxes;  // pre-order: left, top, width, height
};

// Four 50 by 20 items wrap into two lines of two, which leaves 100 - 40 = 60 of the height for
// alignContent to hand out. This is a printf format, so a percent size added here would need its
// sign doubled.
const char* const kWrap4 =
    R"({"flexDirection":"row","flexWrap":"wrap","width":100,"height":100,"alignContent":"%s","nodes":[
        {"width":50,"height":20},{"width":50,"height":20},{"width":50,"height":20},{"width":50,"height":20}]})";

std::string Wrap4(const char* alignContent) {
  char text[512];
  std::snprintf(text, sizeof text, kWrap4, alignContent);
  return text;
}

// line1 and line2 are the tops of the two lines. With 60 free, space-around leaves 15 above the
// first line and 15 + 20 + 30 = 65 above the second, and space-evenly uses gaps of 60 / 3 = 20.
// Under stretch both lines become 50 high, but the items keep their 20.
FlexBoxes Wrap4Boxes(float line1, float line2) {
  return {{0, 0, 100, 100}, {0, line1, 50, 20}, {50, line1, 50, 20}, {0, line2, 50, 20}, {50, line2, 50, 20}};
}

const char* const kJustify =
    R"({"flexDirection":"row","width":100,"height":10,"justifyContent":"%s","nodes":[{"width":20},{"width":20}]})";
std::string Justify(const char* value) {
  char text[256];
  std::snprintf(text, sizeof text, kJustify, value);
  return text;
}
// a and b are the lefts of the two items, which leave 100 - 40 = 60 to share: space-between gives
// 0 and 80, space-around 15 and 65. The height of 10 comes from stretching, as the items have
// none.
FlexBoxes JustifyBoxes(float a, float b) { return {{0, 0, 100, 10}, {a, 0, 20, 10}, {b, 0, 20, 10}}; }

// The item leaves 50 - 20 = 30 of the line free, so center puts its top at 15 and flex-end at 30.
const char* const kAlign =
    R"({"flexDirection":"row","width":100,"height":50,"alignItems":"%s","nodes":[{"width":10,"height":20}]})";
std::string Align(const char* value) {
  char text[256];
  std::snprintf(text, sizeof text, kAlign, value);
  return text;
}

// The sizes are asserted first because the loop indexes got by the length of want. In a message,
// the node number is the pre-order place and fields 0 to 3 are left, top, width and height.
void ExpectBoxes(const char* what, const FlexBoxes& got, const FlexBoxes& want) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(got[i][k], want[i][k], 0.01f) << what << ": node " << i << " field " << k;
}

class FlexLayoutTest : public FlexTest {
 protected:
  // A null tree ends this call but not the test, so later cases of a table still run. With a new
  // tree per call, no layout cached for an earlier case can answer for this one.
  void Run(const LayoutCase& c) {
    CFlexNode* root = FlexTree(c.json.c_str());
    ASSERT_NE(root, nullptr) << c.what;
    FlexNode_CalculateLayout(root, c.width, c.height, c.direction);
    ExpectBoxes(c.what, FlexBoxesOf(root), c.boxes);
  }
};

// Growing shares free space by weight: 300 - 60 = 240 splits 1 to 2 into 80 and 160. Shrinking
// weighs factor times basis: the 100 too much splits 150 to 450, taking 25 and 75. Under the flex
// shorthand the width of 90 is no basis, so 100 splits into 25 and 75. With padding 10, border 5
// and margin 3 the first item starts at 18, and the second at 18 + 20 + 3 + 4 + 7 = 52.
TEST_F(FlexLayoutTest, SmallTreesLayOutToTheirBoxes) {
  // The max of 50 cuts a share of 130, and the other growing item gets 260 - 50 = 210. Absolute
  // items measure from the parent's edges, not its padding: right 10 gives 200 - 10 - 30 = 160. A
  // hidden node stays in the list as a zero box. In edge precedence, left 3 beats horizontal 2 and
  // start 4 beats left 3; the second top is 1 + 10 + 1 + 6 = 18.
  const LayoutCase cases[] = {
      {"row", R"({"flexDirection":"row","width":300,"height":100,"nodes":[{"width":50},{"width":70}]})", kNaN, kNaN,
       FLEX_DIRECTION_LTR, {{0, 0, 300, 100}, {0, 0, 50, 100}, {50, 0, 70, 100}}},
      {"column", R"({"width":100,"height":300,"nodes":[{"height":40},{"height":60}]})", kNaN, kNaN,
       FLEX_DIRECTION_LTR, {{0, 0, 100, 300}, {0, 0, 100, 40}, {0, 40, 100, 60}}},
      {"grow by weight",
       R"({"flexDirection":"row","width":300,"height":50,"nodes":[{"flexGrow":1},{"flexGrow":2},{"width":60}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 300, 50}, {0, 0, 80, 50}, {80, 0, 160, 50}, {240, 0, 60, 50}}},
      {"flex shorthand", R"({"flexDirection":"row","width":100,"height":5,"nodes":[{"flex":1},{"flex":3,"width":90}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 100, 5}, {0, 0, 25, 5}, {25, 0, 75, 5}}},
      {"shrink by weight and basis",
       R"({"flexDirection":"row","width":200,"height":10,"nodes":[
           {"width":150,"flexShrink":1},{"width":150,"flexShrink":3}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 200, 10}, {0, 0, 125, 10}, {125, 0, 75, 10}}},
      {"no shrink by default",
       R"({"flexDirection":"row","width":200,"height":10,"nodes":[{"width":150},{"width":150}]})", kNaN, kNaN,
       FLEX_DIRECTION_LTR, {{0, 0, 200, 10}, {0, 0, 150, 10}, {150, 0, 150, 10}}},
      {"wrap flex-start", Wrap4("flex-start"), kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(0, 20)},
      {"wrap flex-end", Wrap4("flex-end"), kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(60, 80)},
      {"wrap center", Wrap4("center"), kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(30, 50)},
      {"wrap stretch", Wrap4("stretch"), kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(0, 50)},
      {"wrap space-between", Wrap4("space-between"), kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(0, 80)},
      {"wrap space-around", Wrap4("space-around"), kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(15, 65)},
      {"wrap space-evenly", Wrap4("space-evenly"), kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(20, 60)},
      {"wrap-reverse",
       R"({"flexDirection":"row","flexWrap":"wrap-reverse","width":100,"height":100,"nodes":[
           {"width":50,"height":20},{"width":50,"height":20},{"width":50,"height":20},{"width":50,"height":20}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, Wrap4Boxes(80, 60)},
      {"justify flex-start", Justify("flex-start"), kNaN, kNaN, FLEX_DIRECTION_LTR, JustifyBoxes(0, 20)},
      {"justify center", Justify("center"), kNaN, kNaN, FLEX_DIRECTION_LTR, JustifyBoxes(30, 50)},
      {"justify flex-end", Justify("flex-end"), kNaN, kNaN, FLEX_DIRECTION_LTR, JustifyBoxes(60, 80)},
      {"justify space-between", Justify("space-between"), kNaN, kNaN, FLEX_DIRECTION_LTR,
       JustifyBoxes(0, 80)},
      {"justify space-around", Justify("space-around"), kNaN, kNaN, FLEX_DIRECTION_LTR,
       JustifyBoxes(15, 65)},
      {"justify space-evenly", Justify("space-evenly"), kNaN, kNaN, FLEX_DIRECTION_LTR,
       JustifyBoxes(20, 60)},
      {"align flex-start", Align("flex-start"), kNaN, kNaN, FLEX_DIRECTION_LTR,
       {{0, 0, 100, 50}, {0, 0, 10, 20}}},
      {"align center", Align("center"), kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 100, 50}, {0, 15, 10, 20}}},
      {"align flex-end", Align("flex-end"), kNaN, kNaN, FLEX_DIRECTION_LTR,
       {{0, 0, 100, 50}, {0, 30, 10, 20}}},
      {"align-self over align-items",
       R"({"flexDirection":"row","width":100,"height":50,"nodes":[{"width":10,"height":20,"alignSelf":"center"}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 100, 50}, {0, 15, 10, 20}}},
      {"align stretch fills the line",
       R"({"flexDirection":"row","width":100,"height":50,"nodes":[{"width":10},{"width":10,"maxHeight":30}]})", kNaN,
       kNaN, FLEX_DIRECTION_LTR, {{0, 0, 100, 50}, {0, 0, 10, 50}, {10, 0, 10, 30}}},
      {"margins, paddings, borders and gaps",
       R"({"flexDirection":"row","width":200,"height":100,"padding":10,"border":5,"gap":4,"nodes":[
           {"width":20,"margin":3},{"width":30,"marginLeft":7}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 200, 100}, {18, 18, 20, 64}, {52, 15, 30, 70}}},
      {"percent sizes against the parent",
       R"({"flexDirection":"row","width":200,"height":100,"nodes":[{"width":"25%","height":"50%"},{"width":"10%"}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 200, 100}, {0, 0, 50, 50}, {50, 0, 20, 100}}},
      {"percent root against the available size", R"({"width":"50%","height":"25%"})", 400, 200,
       FLEX_DIRECTION_LTR, {{0, 0, 200, 50}}},
      {"min and max clamp the flexed sizes",
       R"({"flexDirection":"row","width":300,"height":10,"nodes":[
           {"flexGrow":1,"maxWidth":50},{"flexGrow":1},{"width":10,"minWidth":40}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 300, 10}, {0, 0, 50, 10}, {50, 0, 210, 10}, {260, 0, 40, 10}}},
      {"aspect ratio in a row",
       R"({"flexDirection":"row","width":200,"height":100,"alignItems":"flex-start","nodes":[
           {"width":40,"aspectRatio":2}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 200, 100}, {0, 0, 40, 20}}},
      {"aspect ratio in a column",
       R"({"width":100,"height":200,"alignItems":"flex-start","nodes":[{"height":30,"aspectRatio":2}]})", kNaN, kNaN,
       FLEX_DIRECTION_LTR, {{0, 0, 100, 200}, {0, 0, 60, 30}}},
      {"absolute positions",
       R"({"flexDirection":"row","width":200,"height":100,"padding":10,"nodes":[
           {"positionType":"absolute","left":5,"top":6,"width":20,"height":10},
           {"width":50},
           {"positionType":"absolute","right":10,"bottom":20,"width":30,"height":15},
           {"positionType":"absolute","left":10,"right":30,"top":0,"height":5}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR,
       {{0, 0, 200, 100}, {5, 6, 20, 10}, {10, 10, 50, 80}, {160, 65, 30, 15}, {10, 0, 160, 5}}},
      {"display none takes no room",
       R"({"flexDirection":"row","width":100,"height":10,"nodes":[{"width":30,"display":"none"},{"width":40}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 100, 10}, {0, 0, 0, 0}, {0, 0, 40, 10}}},
      {"rtl rows start at the right",
       R"({"flexDirection":"row","width":100,"height":10,"nodes":[{"width":20,"marginStart":5},{"width":30}]})", kNaN,
       kNaN, FLEX_DIRECTION_RTL, {{0, 0, 100, 10}, {75, 0, 20, 10}, {45, 0, 30, 10}}},
      {"rtl row-reverse runs left to right",
       R"({"flexDirection":"row-reverse","width":100,"height":10,"nodes":[{"width":20},{"width":30}]})", kNaN, kNaN,
       FLEX_DIRECTION_RTL, {{0, 0, 100, 10}, {0, 0, 20, 10}, {20, 0, 30, 10}}},
      {"column-reverse stacks from the bottom",
       R"({"width":10,"height":100,"flexDirection":"column-reverse","nodes":[{"height":20},{"height":30}]})", kNaN,
       kNaN, FLEX_DIRECTION_LTR, {{0, 0, 10, 100}, {0, 80, 10, 20}, {0, 50, 10, 30}}},
      {"undefined width sizes the root to its content",
       R"({"flexDirection":"row","padding":5,"nodes":[{"width":30,"height":10},{"width":40,"height":20}]})", kNaN,
       kNaN, FLEX_DIRECTION_LTR, {{0, 0, 80, 30}, {5, 5, 30, 10}, {35, 5, 40, 20}}},
      {"a defined available width fills the root",
       R"({"flexDirection":"row","margin":10,"nodes":[{"width":30,"height":10}]})", 200, kNaN, FLEX_DIRECTION_LTR,
       {{10, 10, 180, 10}, {0, 0, 30, 10}}},
      {"edge precedence",
       R"({"width":100,"height":100,"alignItems":"flex-start","nodes":[
           {"width":10,"height":10,"margin":1,"marginHorizontal":2,"marginLeft":3},
           {"width":10,"height":10,"margin":9,"marginVertical":6,"marginStart":4,"marginLeft":3}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 100, 100}, {3, 1, 10, 10}, {4, 18, 10, 10}}},
      {"relative offsets and nesting",
       R"({"flexDirection":"row","width":100,"height":100,"nodes":[
           {"width":50,"left":5,"top":7,"nodes":[{"height":10}]}]})",
       kNaN, kNaN, FLEX_DIRECTION_LTR, {{0, 0, 100, 100}, {5, 7, 50, 100}, {0, 0, 50, 10}}},
  };
  for (const LayoutCase& c : cases) Run(c);
}

TEST_F(FlexLayoutTest, ComputedEdgesDirectionAndOverflow) {
  // The items need 80 + 4 + 80 = 164 in a box of 100 and do not shrink by default, hence the
  // overflow.
  CFlexNode* root = FlexTree(R"({"flexDirection":"row","width":100,"height":20,"paddingLeft":"10%","nodes":[
      {"width":80,"marginRight":4,"paddingTop":2},{"width":80}]})");
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_RTL);
  EXPECT_TRUE(root->layout.hadOverflow);
  EXPECT_EQ(root->layout.direction, FLEX_DIRECTION_RTL);
  // The edge arrays run 0 left, 1 top, 2 right.
  EXPECT_FLOAT_EQ(root->children[0]->layout.margin[2], 4);
  EXPECT_FLOAT_EQ(root->children[0]->layout.padding[1], 2);
  // Percent paddings resolve against the available width (the root's owner).
  FlexNode_CalculateLayout(root, 300, kNaN, FLEX_DIRECTION_LTR);
  // 10% of the 300 offered; of the root's own width it would be 10.
  EXPECT_FLOAT_EQ(root->layout.padding[0], 30);
  EXPECT_EQ(root->layout.direction, FLEX_DIRECTION_LTR);
  // The right and bottom distances are from the parent's far edges.
  const FlexBox& second = root->children[1]->layout;
  // left is 30 + 80 + 4 = 114, so right is 100 - 114 - 80 = -94: a child that runs over its parent
  // has a negative distance.
  EXPECT_FLOAT_EQ(second.right, 100 - second.left - second.width);
  EXPECT_FLOAT_EQ(second.bottom, 0);
}

// The style keys are variable names: once the name tables are made anew
// (another game, another test) they have other ids, and are looked up again.
TEST_F(FlexLayoutTest, StyleKeysFollowTheNameTablesMadeAnew) {
  const LayoutCase c = {"row",
                        R"({"flexDirection":"row","width":30,"height":10,"nodes":[{"width":5},{"width":7}]})",
                        kNaN,
                        kNaN,
                        FLEX_DIRECTION_LTR,
                        {{0, 0, 30, 10}, {0, 0, 5, 10}, {5, 0, 7, 10}}};
  Run(c);
  Variable_InitTables(0, 64);
  // These names take places in the new tables before the style keys are looked up. Without them
  // the keys might get their old ids back, and a stale id would go unnoticed.
  for (const char* name : {"one", "two", "three"}) Variable_IdForName(name);
  Run(c);
}

TEST_F(FlexLayoutTest, BaselineLaysOutAsFlexStart) {
  CFlexNode* root = FlexTree(Align("center").c_str());
  // The code is set directly because a description naming baseline leaves the value as it was. On
  // the child it overrides the parent's center, which would put the top at 15.
  ASSERT_TRUE(FlexNode_SetEnum(root->children[0], FlexEnumProp::AlignSelf, FLEX_ALIGN_BASELINE));
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_LTR);
  EXPECT_FLOAT_EQ(root->children[0]->layout.top, 0);
}

TEST_F(FlexLayoutTest, AChangeLaysOutAgainOnlyWhatItReaches) {
  // The first child takes 30 and the second grows to 70. The inner nodes have only a height and
  // are stretched, so their widths follow their parents.
  CFlexNode* root = FlexTree(R"({"flexDirection":"row","width":100,"height":10,"nodes":[
      {"width":30,"nodes":[{"height":5}]},{"flexGrow":1,"nodes":[{"height":5}]}]})");
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_LTR);
  CFlexNode* first = root->children[0];
  CFlexNode* second = root->children[1];
  EXPECT_FLOAT_EQ(second->layout.width, 70);
  // A recomputation would overwrite these marks.
  first->children[0]->layout.width = -1;
  // As the only growing child it gets 70 with weight 2 as with 1, so the sibling's input stays the
  // same and its cached layout can be kept.
  FlexNode_SetFloat(second, FlexFloatProp::FlexGrow, 2);
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_LTR);
  EXPECT_FLOAT_EQ(first->children[0]->layout.width, -1) << "the unchanged sibling was laid out again";
  EXPECT_FLOAT_EQ(second->layout.width, 70);
  // Setting the value it already has is no change at all.
  second->children[0]->layout.width = -1;
  // The mark sits below the node being set, so it would be lost if an equal value counted as a
  // change.
  FlexNode_SetFloat(second, FlexFloatProp::FlexGrow, 2);
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_LTR);
  EXPECT_FLOAT_EQ(second->children[0]->layout.width, -1);
  // A change of size reaches everything it moves.
  FlexNode_SetLength(first, FlexLengthProp::Width, FlexValue{40, FLEX_UNIT_POINT});
  // Both marks are overwritten now: second was not touched itself, but it moves to 40 and narrows
  // to 100 - 40 = 60, and its inner node with it.
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_LTR);
  EXPECT_FLOAT_EQ(first->children[0]->layout.width, 40);
  EXPECT_FLOAT_EQ(second->layout.left, 40);
  EXPECT_FLOAT_EQ(second->children[0]->layout.width, 60);
  // Laying out a subtree alone leaves its parent to lay it out again.
  FlexNode_CalculateLayout(second, 10, 10, FLEX_DIRECTION_LTR);
  // The separate call laid second out for another space, so the root may not take its own earlier
  // result for it as still valid.
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_LTR);
  EXPECT_FLOAT_EQ(second->layout.width, 60);
  EXPECT_FLOAT_EQ(second->layout.left, 40);
}

TEST_F(FlexLayoutTest, DeepTreesStopAtTheDepthLimit) {
  // A chain far deeper than any stack would take, laid out, searched and freed.
  CFlexNode* root = FlexPanel_CreateNode();
  // Only the root has a width, and the nodes below are stretched to it. A width of 40 thus shows
  // that the layout reached a node.
  FlexNode_SetLength(root, FlexLengthProp::Width, FlexValue{40, FLEX_UNIT_POINT});
  CFlexNode* tail = root;
  std::vector<CFlexNode*> chain{root};
  for (int32_t i = 0; i < 30000; ++i) {
    CFlexNode* next = FlexPanel_CreateNode();
    FlexNode_SetLength(next, FlexLengthProp::Height, FlexValue{1, FLEX_UNIT_POINT});
    ASSERT_TRUE(FlexNode_InsertChild(tail, next, 0));
    tail = next;
    chain.push_back(next);
  }
  FlexPanel_Info(tail)->SetName("tail");
  FlexNode_CalculateLayout(root, kNaN, kNaN, FLEX_DIRECTION_LTR);
  EXPECT_FLOAT_EQ(chain[10]->layout.width, 40);
  // The limit is inclusive, with the root at depth 0: this node is still laid out, and the one
  // below keeps a width of 0.
  EXPECT_FLOAT_EQ(chain[kFlexMaxLayoutDepth]->layout.width, 40);
  EXPECT_FLOAT_EQ(chain[kFlexMaxLayoutDepth + 1]->layout.width, 0);
  EXPECT_EQ(FlexPanel_FindByName(root, "tail", 0), tail);
  // A subtree's own layout starts counting again from its root.
  FlexNode_CalculateLayout(chain[kFlexMaxLayoutDepth], kNaN, kNaN, FLEX_DIRECTION_LTR);
  // This node is now at depth 1. Its height is checked because this subtree has no width set, so a
  // width could not tell a laid-out node from a skipped one.
  EXPECT_FLOAT_EQ(chain[kFlexMaxLayoutDepth + 1]->layout.height, 1);
}

}  // namespace flex_layout_test
