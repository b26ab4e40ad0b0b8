// Flex-panel nodes through their built-ins: handles and deletion, description
// structs and JSON, writing nodes back, searching, layout positions and the
// bounds on codes and descriptions.
#include <cmath>
#include <string>

#include "engine/platform/Console.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Struct.h"
#include "tests/room/flex_fixture.h"
#include "tests/support/builtin_call.h"

namespace flex_panel_test {

// Drives the flex-panel nodes by calling the built-ins by name, with handles passed as values, and
// checks results, error texts and side effects. Member and Length take apart the structs that
// getters return, while NodeOf goes from a handle to the node itself where a test needs the
// engine's own functions. Nodes made by either route count up the same id table, so the fixture
// frees whatever a test leaves. Several tests depend on call order, since ids only rise and errors
// can leave a node behind.
CValue Node(const char* json = nullptr) {
  if (!json) return CallBuiltin("flexpanel_create_node", {});
  return CallBuiltin("flexpanel_create_node", {CValue(json)});
}

// The kind is not checked, so the value must be a reference. IdOf checks it and gives -1 for
// anything else, such as the undefined of a failed lookup.
CFlexNode* NodeOf(const CValue& handle) { return FlexPanel_NodeById(RValue_RefIndex(&handle.v)); }
int32_t IdOf(const CValue& handle) { return handle.Kind() == VALUE_REF ? RValue_RefIndex(&handle.v) : -1; }

// A struct member of a value (undefined when absent).
CValue Member(const CValue& s, const char* name) {
  // A value that is no object reads like one without the member, so an undefined result does not
  // tell the two apart.
  ZqrObjectBase* o = s.Obj();
  if (!o) return CValue();
  RValue* cell = o->FindNamedVariable(name);
  // A cell can exist without ever having been set; it counts as absent too.
  return cell && RValue_Kind(cell) != VALUE_UNSET ? CValue(*cell) : CValue();
}

// FlexPanel_ApplyStruct of a JSON description.
bool ApplyJson(CFlexNode* node, const char* json) {
  RValue d;
  d.flags = 0;
  RValue_InitUndefined(&d);
  // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
  // function that returns bool.
  EXPECT_TRUE(Json_Parse(&d, json)) << json;
  const bool ok = FlexPanel_ApplyStruct(node, &d);
  RValue_Free(&d);
  return ok;
}

// {value, unit} of a length getter.
std::pair<double, double> Length(const char* getter, const CValue& node, std::vector<CValue> more = {}) {
  // The node goes first and the selector, such as an edge, after it, as the getters take them.
  std::vector<CValue> args{node};
  for (CValue& m : more) args.push_back(m);
  const CValue s = CallBuiltin(getter, args);
  // The units seen in these tests are 1 for points, 2 for percent and 3 for auto, so 50% comes
  // back as 50, 2.
  return {Member(s, "value").Real(), Member(s, "unit").Real()};
}

using FlexPanelTest = FlexTest;

TEST_F(FlexPanelTest, HandlesAreNeverReusedAndDeletesAreChecked) {
  const CValue a = Node();
  ASSERT_EQ(a.Kind(), VALUE_REF);
  EXPECT_EQ(RValue_RefType(&a.v), REFTYPE_FLEXPANEL);
  CallBuiltin("flexpanel_delete_node", {a});
  const CValue b = Node();
  EXPECT_GT(RValue_RefIndex(&b.v), RValue_RefIndex(&a.v));
  // Deleting twice has a message of its own; other built-ins report a stale handle as an invalid
  // reference.
  EXPECT_EQ(CallBuiltinError("flexpanel_delete_node", {a}), "Flexpanel node has already been deleted");
  const std::string stale = CallBuiltinError("flexpanel_node_get_num_children", {a});
  // The max in the text is the id the next node will get, not a count of live nodes.
  EXPECT_EQ(stale, "flexpanel_node_get_num_children argument 1 invalid reference to (flexpanel) - requested " +
                       std::to_string(RValue_RefIndex(&a.v)) + " max is " + std::to_string(FlexNode_Table.nextId));
  // Wrong counts raise and change nothing.
  EXPECT_EQ(CallBuiltinError("flexpanel_delete_node", {}), "flexpanel_delete_node() - wrong number of arguments");
  EXPECT_EQ(CallBuiltinError("flexpanel_delete_node", {b, CValue(true), CValue(1)}),
            "flexpanel_delete_node() - wrong number of arguments");
  // b is still alive, so the argument count was checked before anything was deleted.
  EXPECT_NE(NodeOf(b), nullptr);
}

TEST_F(FlexPanelTest, DeletingAloneOrWithTheSubtree) {
  const CValue root = Node(R"({"nodes":[{"name":"a","nodes":[{"name":"deep"}]},{"name":"b"}]})");
  // A name is searched for through the whole subtree, which is how deep is found two levels down;
  // a number picks a direct child.
  const CValue a = CallBuiltin("flexpanel_node_get_child", {root, CValue("a")});
  const CValue deep = CallBuiltin("flexpanel_node_get_child", {root, CValue("deep")});
  const CValue b = CallBuiltin("flexpanel_node_get_child", {root, CValue(1)});
  ASSERT_EQ(deep.Kind(), VALUE_REF);
  // Alone: the children stay, as roots with their handles.
  CallBuiltin("flexpanel_delete_node", {a, CValue(false)});
  EXPECT_EQ(CallBuiltin("flexpanel_node_get_parent", {deep}).Kind(), VALUE_UNDEFINED);
  // Only b is left: the child of the deleted node is not moved up to its grandparent.
  EXPECT_EQ(CallBuiltin("flexpanel_node_get_num_children", {root}).Real(), 1);
  // With the subtree: every descendant is deleted too.
  CallBuiltin("flexpanel_node_insert_child", {b, deep, CValue(0)});
  CallBuiltin("flexpanel_delete_node", {root, CValue(true)});
  for (const CValue* h : {&root, &b, &deep})
    EXPECT_EQ(CallBuiltinError("flexpanel_delete_node", {*h}), "Flexpanel node has already been deleted");
}

TEST_F(FlexPanelTest, DescriptionLengthsAndNames) {
  const CValue n = Node(R"({"width":"50%","height":100,"padding":"8px","minWidth":"auto",
                            "flexBasis":"auto","alignItems":"initial","rowGap":6,"borderWidth":2,"marginInline":"3%"})");
  EXPECT_EQ(Length("flexpanel_node_style_get_width", n), std::make_pair(50.0, 2.0));
  EXPECT_EQ(Length("flexpanel_node_style_get_height", n), std::make_pair(100.0, 1.0));
  EXPECT_EQ(Length("flexpanel_node_style_get_padding", n, {CValue(FLEX_EDGE_ALL)}), std::make_pair(8.0, 1.0));
  // Auto is not kept as a unit for a minimum width, nor for a margin below; both read 0 points.
  EXPECT_EQ(Length("flexpanel_node_style_get_min_width", n), std::make_pair(0.0, 1.0));
  EXPECT_EQ(Length("flexpanel_node_style_get_margin", n, {CValue(FLEX_EDGE_LEFT)}), std::make_pair(3.0, 2.0));
  // The one marginInline key is seen through the left and the right edge.
  EXPECT_EQ(Length("flexpanel_node_style_get_margin", n, {CValue(FLEX_EDGE_RIGHT)}), std::make_pair(3.0, 2.0));
  EXPECT_EQ(Length("flexpanel_node_style_get_flex_basis", n).second, 3.0);
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_align_items", {n}).Real(), FLEX_ALIGN_STRETCH);
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_gap", {n, CValue(FLEX_GUTTER_ROW)}).Real(), 6);
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_border", {n, CValue(FLEX_EDGE_ALL)}).Real(), 2);
  // rowGap leaves the column gap unset, which reads as NaN. NaN equals nothing, not even itself,
  // hence isnan.
  EXPECT_TRUE(std::isnan(CallBuiltin("flexpanel_node_style_get_gap", {n, CValue(FLEX_GUTTER_COLUMN)}).Real()));
  const CValue m = Node(R"({"alignItems":"center","marginLeft":"auto","gapRow":4,"border":3})");
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_gap", {m, CValue(FLEX_GUTTER_ROW)}).Real(), 4);
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_border", {m, CValue(FLEX_EDGE_ALL)}).Real(), 3);
  EXPECT_EQ(Length("flexpanel_node_style_get_margin", m, {CValue(FLEX_EDGE_LEFT)}), std::make_pair(0.0, 1.0));
  // A name no table has changes nothing and raises nothing.
  EXPECT_TRUE(ApplyJson(NodeOf(m), R"({"alignItems":"baseline"})"));
  // An unknown value is skipped without failing the description, unlike an unknown key, so center
  // from the first description stays.
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_align_items", {m}).Real(), FLEX_ALIGN_CENTER);
}

TEST_F(FlexPanelTest, UnknownKeysFailTheDescriptionButTheRestApplies) {
  std::string error;
  std::string printed;
  {
    CConsoleCapture capture(PlatformConsole::Debug);
    error = CallBuiltinError("flexpanel_create_node", {CValue(R"({"width":10,"bogus":1,"flexGrow":2})")});
    // The text has to be taken out before the block ends and the capture with it.
    printed = capture.Text();
  }
  EXPECT_EQ(error, "unknown flexpanel style key bogus");
  EXPECT_EQ(printed, "unknown flexpanel style key bogus\n");
  EXPECT_STREQ(FlexPanel_LastError(), "unknown flexpanel style key bogus");
  // The node was made before the description failed, with the good keys applied.
  CFlexNode* made = FlexPanel_NodeById(FlexNode_Table.nextId - 1);
  // The call raised and gave no handle, so the node is found as the newest id. This holds only
  // while no other node is made in between.
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(FlexNode_GetLength(made, FlexLengthProp::Width).value, 10);
  // flexGrow comes after the bad key in the text, so reading goes on past a failure.
  EXPECT_EQ(FlexNode_GetFloat(made, FlexFloatProp::FlexGrow), 2);
  // A failure anywhere fails the whole description, whatever child comes last.
  CConsoleCapture quiet;
  CFlexNode* root = FlexPanel_CreateNode();
  EXPECT_FALSE(ApplyJson(root, R"({"nodes":[{"nope":1},{"width":5}]})"));
  EXPECT_FALSE(ApplyJson(root, R"({"oops":1,"nodes":[{"width":5}]})"));
  // The count is 1 because a nodes array replaces the children already there; appending would have
  // left more.
  EXPECT_EQ(FlexNode_ChildCount(root), 1);
  EXPECT_TRUE(ApplyJson(root, R"({"nodes":[{"width":5}]})"));
}

TEST_F(FlexPanelTest, JsonTextEdgeCases) {
  // Valid JSON that is no struct is no error: the node is made with its defaults.
  const CValue plain = Node("42");
  CValue written = CallBuiltin("flexpanel_node_get_struct", {plain});
  ASSERT_NE(written.Obj(), nullptr);
  // An object with nothing stored may have no map at all, so a null map counts as empty.
  EXPECT_EQ(written.Obj()->m_map ? written.Obj()->m_map->Count() : 0u, 0u);
  const std::string parse = CallBuiltinError("flexpanel_create_node", {CValue("{bad")});
  // rfind from position 0 tests for a prefix. The parser's own words follow it and are only
  // required to be there, not to read a certain way.
  EXPECT_EQ(parse.rfind("json parsing error - ", 0), 0u) << parse;
  EXPECT_GT(parse.size(), std::string("json parsing error - ").size());
  // A data member must be a struct.
  EXPECT_EQ(CallBuiltinError("flexpanel_create_node", {CValue(R"({"data":5})")}), "flexpanel data must be a struct");
  // "nodes" that is no array leaves the children; an empty one removes them.
  const CValue parent = Node(R"({"nodes":[{},{}]})");
  CFlexNode* p = NodeOf(parent);
  EXPECT_TRUE(ApplyJson(p, R"({"nodes":3})"));
  EXPECT_EQ(FlexNode_ChildCount(p), 2);
  EXPECT_TRUE(ApplyJson(p, R"({"nodes":[]})"));
  EXPECT_EQ(FlexNode_ChildCount(p), 0);
}

TEST_F(FlexPanelTest, DescriptionsAreBoundedInDepthAndSize) {
  std::string deep;
  // One level more than allowed, so this is the smallest nesting of this shape the test expects to
  // be refused.
  for (int32_t i = 0; i < kFlexMaxDescriptionDepth + 1; ++i) deep += R"({"nodes":[)";
  deep += "{}";
  for (int32_t i = 0; i < kFlexMaxDescriptionDepth + 1; ++i) deep += "]}";
  const int32_t before = FlexNode_Table.nextId;
  EXPECT_EQ(CallBuiltinError("flexpanel_create_node", {CValue(deep.c_str())}),
            "flexpanel description nests deeper than 128 levels");
  // The id counter moved by one, so the depth was refused before any child node was made.
  EXPECT_EQ(FlexNode_Table.nextId, before + 1) << "only the node itself was made";
  std::string wide = R"({"nodes":[)";
  // i runs up to and including the limit, which gives 65536 + 1 elements. A plain 0 is no struct,
  // yet it counts as a node here.
  for (int32_t i = 0; i <= kFlexMaxDescriptionNodes; ++i) wide += i ? ",0" : "0";
  wide += "]}";
  EXPECT_EQ(CallBuiltinError("flexpanel_create_node", {CValue(wide.c_str())}),
            "flexpanel description holds more than 65536 nodes");
  // A struct that holds itself is refused, not followed forever.
  CValue self;
  JS_NewObject(&self.v);
  // The array holds self and becomes its nodes member, which closes a loop. The depth limit is
  // what ends the walk.
  CValue list = CallBuiltin("array_create", {CValue(1), self});
  self.Obj()->SetNamedValue("nodes", &list.v, 0);
  CConsoleCapture quiet;
  EXPECT_EQ(CallBuiltinError("flexpanel_create_node", {self}), "flexpanel description nests deeper than 128 levels");
  const CValue none;
  // Takes the array out of self again, so that the two no longer hold each other.
  self.Obj()->SetNamedValue("nodes", &none.v, 0);
}

TEST_F(FlexPanelTest, WritingANodeBack) {
  const CValue n = Node(R"({"width":"33.333%","height":"50%","flexDirection":"row","name":"box",
                            "positionType":"absolute","margin":4,"nodes":[{}]})");
  const CValue s = CallBuiltin("flexpanel_node_get_struct", {n});
  // 33.333 is cut to two decimals. Percentages are written as text, while points, like the margin
  // of 4 below, are written as numbers.
  EXPECT_STREQ(Member(s, "width").Text(), "33.33%");
  EXPECT_STREQ(Member(s, "height").Text(), "50%");
  EXPECT_STREQ(Member(s, "flexDirection").Text(), "row");
  EXPECT_STREQ(Member(s, "positionType").Text(), "absolute");
  EXPECT_STREQ(Member(s, "name").Text(), "box");
  EXPECT_EQ(Member(s, "margin").Real(), 4);
  // Percentages keep at most two decimals and no trailing zeros.
  for (const auto& [percent, text] : {std::pair{12.5f, "12.5%"}, std::pair{7.25f, "7.25%"}, std::pair{7.0f, "7%"}}) {
    // 12.5, 7.25 and 7 are exact as floats, so the text shows the formatting and no rounding
    // error.
    FlexNode_SetLength(NodeOf(n), FlexLengthProp::MaxWidth, FlexValue{percent, FLEX_UNIT_PERCENT});
    EXPECT_STREQ(Member(CallBuiltin("flexpanel_node_get_struct", {n}), "maxWidth").Text(), text) << percent;
  }
  // Defaults are left out, and so is the auto flex basis.
  for (const char* absent : {"alignItems", "alignContent", "display", "flexGrow", "flexBasis", "minWidth", "gap"})
    EXPECT_TRUE(Member(s, absent).IsUndefined()) << absent;
  const CValue nodes = Member(s, "nodes");
  ASSERT_EQ(nodes.Length(), 1);
  // Applied again, the struct gives the same struct.
  const CValue copy = CallBuiltin("flexpanel_create_node", {s});
  const CValue s2 = CallBuiltin("flexpanel_node_get_struct", {copy});
  for (const char* key : {"width", "height", "flexDirection", "positionType", "name"})
    EXPECT_STREQ(Member(s2, key).Text(), Member(s, key).Text()) << key;
}

TEST_F(FlexPanelTest, TreesChildrenNamesAndData) {
  const CValue root = Node(R"({"name":"x","nodes":[{"name":"x"},{"nodes":[{"name":"y"}]}]})");
  // The root and its first child are both named x; the search begins at the node itself, so the
  // root wins.
  EXPECT_EQ(IdOf(CallBuiltin("flexpanel_node_get_child", {root, CValue("x")})), IdOf(root));
  const CValue y = CallBuiltin("flexpanel_node_get_child", {root, CValue("y")});
  EXPECT_STREQ(CallBuiltin("flexpanel_node_get_name", {y}).Text(), "y");
  EXPECT_TRUE(CallBuiltin("flexpanel_node_get_child", {root, CValue(2)}).IsUndefined());
  const CValue byHash =
      CallBuiltin("flexpanel_node_get_child_hash", {root, CallBuiltin("variable_get_hash", {CValue("y")})});
  EXPECT_EQ(RValue_RefIndex(&byHash.v), RValue_RefIndex(&y.v));
  const CValue unnamed = CallBuiltin("flexpanel_node_get_child", {root, CValue(1)});
  // An unnamed node matches hash 0, and as the search begins at itself, it is returned before its
  // child y.
  EXPECT_EQ(IdOf(CallBuiltin("flexpanel_node_get_child_hash", {unnamed, CValue(0)})),
            RValue_RefIndex(&unnamed.v));
  EXPECT_TRUE(CallBuiltin("flexpanel_node_get_name", {unnamed}).IsUndefined());
  // Inserting: at the count appends; past it, into a second parent or under itself is refused.
  const CValue extra = Node();
  EXPECT_EQ(CallBuiltinError("flexpanel_node_insert_child", {root, extra, CValue(3)}),
            "cannot insert child at index 3, only 2 children in this node");
  CallBuiltin("flexpanel_node_insert_child", {root, extra, CValue(2)});
  EXPECT_EQ(IdOf(CallBuiltin("flexpanel_node_get_child", {root, CValue(2)})), IdOf(extra));
  // extra is still a child of root; it has to be removed there before it can go elsewhere.
  EXPECT_EQ(CallBuiltinError("flexpanel_node_insert_child", {unnamed, extra, CValue(0)}),
            "cannot insert child that is already added to another flexpanel node");
  // y lies below root, so this insertion would close the tree into a loop.
  EXPECT_EQ(CallBuiltinError("flexpanel_node_insert_child", {y, root, CValue(0)}),
            "cannot insert a flexpanel node into its own subtree");
  CallBuiltin("flexpanel_node_remove_child", {root, extra});
  EXPECT_TRUE(CallBuiltin("flexpanel_node_get_parent", {extra}).IsUndefined());
  // Data: made on first read, kept in the global container while attached.
  if (!GlobalObjectContainer) Object_CreateGlobals(0);
  const CValue data = CallBuiltin("flexpanel_node_get_data", {extra});
  ASSERT_NE(data.Obj(), nullptr);
  EXPECT_EQ(CallBuiltin("flexpanel_node_get_data", {extra}).Obj(), data.Obj());
  EXPECT_TRUE(GlobalObjectContainer->Contains(data.Obj()));
  // The same struct is now attached to two nodes, so deleting one of them must not drop it from
  // the container.
  CallBuiltin("flexpanel_node_set_data", {unnamed, data});
  CallBuiltin("flexpanel_node_set_data", {extra, CValue(3)});  // ignored
  CallBuiltin("flexpanel_delete_node", {extra});
  EXPECT_TRUE(GlobalObjectContainer->Contains(data.Obj())) << "still attached to another node";
  CallBuiltin("flexpanel_delete_node", {root, CValue(true)});
  // unnamed went with the root's subtree, and with it the last attachment. The local data value
  // still holds the struct, so its pointer can be compared.
  EXPECT_FALSE(GlobalObjectContainer->Contains(data.Obj()));
}

TEST_F(FlexPanelTest, LayoutPositionsRelativeAndAbsolute) {
  // The root's padding of 5 and the first child's 20 put the second child at left 25, top 5. Its
  // leaf sits at left 3, top 3 + 2 = 5, with a width of 40 - 3 - 3 = 34.
  const CValue root = Node(R"({"flexDirection":"row","width":100,"height":50,"padding":5,"nodes":[
      {"width":20},{"width":40,"padding":3,"nodes":[{"height":10,"marginTop":2}]}]})");
  CallBuiltin("flexpanel_calculate_layout", {root, CValue(), CValue(), CValue(FLEX_DIRECTION_LTR)});
  const CValue mid = CallBuiltin("flexpanel_node_get_child", {root, CValue(1)});
  const CValue leaf = CallBuiltin("flexpanel_node_get_child", {mid, CValue(0)});
  const CValue rel = CallBuiltin("flexpanel_node_layout_get_position", {leaf});
  EXPECT_EQ(Member(rel, "left").Real(), 3);
  EXPECT_EQ(Member(rel, "top").Real(), 5);
  EXPECT_EQ(Member(rel, "width").Real(), 34);
  EXPECT_EQ(Member(rel, "marginTop").Real(), 2);
  EXPECT_EQ(Member(rel, "direction").Real(), FLEX_DIRECTION_LTR);
  EXPECT_EQ(Member(rel, "hadOverflow").Kind(), VALUE_BOOL);
  const CValue abs = CallBuiltin("flexpanel_node_layout_get_position", {leaf, CValue(false)});
  EXPECT_EQ(Member(abs, "left").Real(), 3 + 25);
  EXPECT_EQ(Member(abs, "top").Real(), 5 + 5);
  // The absolute form adds the ancestors' left of 25 to right as well as to left: 3 becomes 28.
  EXPECT_EQ(Member(abs, "right").Real(), Member(rel, "right").Real() + 25);
  const CValue midPos = CallBuiltin("flexpanel_node_layout_get_position", {mid, CValue(true)});
  EXPECT_EQ(Member(midPos, "paddingLeft").Real(), 3);
  EXPECT_EQ(Member(midPos, "left").Real(), 25);
}

TEST_F(FlexPanelTest, SettersRefuseCodesOutsideTheirTables) {
  const CValue n = Node();
  CallBuiltin("flexpanel_node_style_set_align_items", {n, CValue(9)});
  CallBuiltin("flexpanel_node_style_set_flex_direction", {n, CValue(-1)});
  // The edge comes before the value, so it is the 9 that is refused here, and the -1 in the
  // padding call.
  CallBuiltin("flexpanel_node_style_set_margin", {n, CValue(9), CValue(5)});
  CallBuiltin("flexpanel_node_style_set_padding", {n, CValue(-1), CValue(5)});
  CallBuiltin("flexpanel_node_style_set_gap", {n, CValue(3), CValue(5)});
  CallBuiltin("flexpanel_node_style_set_position", {n, CValue(2), CValue(5), CValue(3)});
  // Unit 0 is refused for a minimum width, although for a width it means auto.
  CallBuiltin("flexpanel_node_style_set_min_width", {n, CValue(5), CValue(0)});
  const CValue s = CallBuiltin("flexpanel_node_get_struct", {n});
  // Defaults are left out of the struct, so an empty one shows that none of the seven calls had an
  // effect.
  EXPECT_EQ(s.Obj()->m_map ? s.Obj()->m_map->Count() : 0u, 0u) << "nothing changed";
  // Units: width 0 means auto, basis 3 auto, position 2 percent.
  CallBuiltin("flexpanel_node_style_set_width", {n, CValue(5), CValue(0)});
  EXPECT_EQ(Length("flexpanel_node_style_get_width", n).second, 3.0);
  CallBuiltin("flexpanel_node_style_set_flex_basis", {n, CValue(5), CValue(2)});
  EXPECT_EQ(Length("flexpanel_node_style_get_flex_basis", n), std::make_pair(5.0, 2.0));
  CallBuiltin("flexpanel_node_style_set_position", {n, CValue(FLEX_EDGE_TOP), CValue(7), CValue(2)});
  EXPECT_EQ(Length("flexpanel_node_style_get_position", n, {CValue(FLEX_EDGE_TOP)}), std::make_pair(7.0, 2.0));
  // Getters: unset grow and shrink read 0, unset flex and aspect ratio NaN.
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_flex_grow", {n}).Real(), 0);
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_flex_shrink", {n}).Real(), 0);
  // NaN keeps an unset flex apart from one set to 0, a difference the grow and shrink getters do
  // not show.
  EXPECT_TRUE(std::isnan(CallBuiltin("flexpanel_node_style_get_flex", {n}).Real()));
  EXPECT_TRUE(std::isnan(CallBuiltin("flexpanel_node_style_get_aspect_ratio", {n}).Real()));
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_position_type", {n}).Real(), FLEX_POSITION_RELATIVE);
  EXPECT_EQ(CallBuiltin("flexpanel_node_style_get_align_content", {n}).Real(), FLEX_ALIGN_FLEX_START);
}

}  // namespace flex_panel_test
