// The flex-panel node table, node records and description structs.
// Invariants: table entry i holds node i from its creation until its
// deletion and is empty afterwards, ids only grow; a data struct sits in the
// global object container while at least one live node holds it (a count
// per struct, so two nodes sharing one struct do not unpin it early); walks
// over trees and descriptions keep their own stacks or a depth bound, so
// neither a deep tree nor a struct that contains itself exhausts the stack.
#include "engine/room/flex/FlexPanel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GCHolders.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/ValueText.h"
#include "engine/value/VariableNames.h"

// Builds and edits flex nodes from script structs and writes them back as structs, while a table
// maps ids to nodes. A description is first checked for depth and size, then walked member by
// member: each variable id is looked up in the key map, and the key's action picks the setter,
// with "nodes" creating children and recursing. The reverse path writes the properties that differ
// from their defaults, under the same key names. The key ids must be set up before the walks that
// read them directly, so the entry points call InitKeyIds first. A node made here carries a
// FlexNodeInfo in its context, which ties it to its table slot, its name and its pinned data
// struct.
FlexNodeTable FlexNode_Table;

namespace {

// ---- keys -------------------------------------------------------------------------------

enum class FlexKeyAction : uint8_t {
  // The action decides how FlexKeyDef::prop is cast and which setter receives the value; None
  // marks names that have an id in the table but are refused as style keys in a description.
  Nodes, Name, Data, Enum, Float, Gap, Length, EdgeLength, MarginInline, Border, None
};

struct FlexNamedCode {
  const char* name;
  int32_t code;
};

// Name tables in their comparison order; a code writes back as its first name.
const FlexNamedCode kAlignNames[] = {{"auto", 0},          {"stretch", 4},       {"center", 2},
                                     {"flex-start", 1},    {"flex-end", 3},      {"space-between", 6},
                                     {"space-around", 7},  {"space-evenly", 8},  {"initial", 4}};
const FlexNamedCode kJustifyNames[] = {{"flex-start", 0},    {"flex-end", 2},     {"center", 1},
                                       {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
const FlexNamedCode kFlowNames[] = {{"row", 2}, {"row-reverse", 3}, {"column", 0}, {"column-reverse", 1}};
const FlexNamedCode kWrapNames[] = {{"initial", 0}, {"no-wrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
const FlexNamedCode kDisplayNames[] = {{"flex", 0}, {"none", 1}};
const FlexNamedCode kDirectionNames[] = {{"ltr", 1}, {"rtl", 2}, {"inherit", 0}};
const FlexNamedCode kPositionNames[] = {{"static", 0}, {"relative", 1}, {"absolute", 2}};

struct FlexNameTable {
  const FlexNamedCode* entries;
  int32_t count;
};
// Taking the array by reference lets the compiler deduce its length, so the count follows when a
// name is added to a table.
template <size_t N>
constexpr FlexNameTable TableOf(const FlexNamedCode (&t)[N]) {
  return FlexNameTable{t, static_cast<int32_t>(N)};
}

// The three align properties share one table. A prop outside the enumeration yields an empty
// table, so the loops in ApplyEnum and NameOfCode simply find nothing.
FlexNameTable NamesOf(FlexEnumProp prop) {
  switch (prop) {
    case FlexEnumProp::AlignContent:
    case FlexEnumProp::AlignItems:
    case FlexEnumProp::AlignSelf: return TableOf(kAlignNames);
    case FlexEnumProp::JustifyContent: return TableOf(kJustifyNames);
    case FlexEnumProp::FlexDirection: return TableOf(kFlowNames);
    case FlexEnumProp::FlexWrap: return TableOf(kWrapNames);
    case FlexEnumProp::Display: return TableOf(kDisplayNames);
    case FlexEnumProp::Direction: return TableOf(kDirectionNames);
    case FlexEnumProp::PositionType: return TableOf(kPositionNames);
  }
  return FlexNameTable{nullptr, 0};
}

// The first entry with the code wins, so the order of the tables matters: align code 4 gives
// "stretch" because that stands before "initial", and wrap code 0 gives "initial" because that
// stands before "no-wrap".
const char* NameOfCode(FlexEnumProp prop, int32_t code) {
  const FlexNameTable t = NamesOf(prop);
  for (int32_t i = 0; i < t.count; ++i)
    if (t.entries[i].code == code) return t.entries[i].name;
  return "";  // baseline has no name
}

struct FlexKeyDef {
  const char* name;
  FlexKeyAction action;
  int32_t prop;  // the property enum of the action
  int32_t edge;  // edge or gutter
};

#define QXL_FLEX_ENUM(name, p) {name, FlexKeyAction::Enum, static_cast<int32_t>(FlexEnumProp::p), 0}
#define QXL_FLEX_FLOAT(name, p) {name, FlexKeyAction::Float, static_cast<int32_t>(FlexFloatProp::p), 0}
#define QXL_FLEX_LENGTH(name, p) {name, FlexKeyAction::Length, static_cast<int32_t>(FlexLengthProp::p), 0}
#define QXL_FLEX_EDGE(name, p, e) {name, FlexKeyAction::EdgeLength, static_cast<int32_t>(FlexEdgeProp::p), e}
// Entry 0 must stay "nodes", because CheckDescription takes that key's id from g_flexKeyIds[0].
// Several names may lead to one property, as "gapRow" and "rowGap" do; if a struct holds both, the
// one visited later wins.
const FlexKeyDef kFlexKeys[] = {
    {"nodes", FlexKeyAction::Nodes, 0, 0},
    {"name", FlexKeyAction::Name, 0, 0},
    {"data", FlexKeyAction::Data, 0, 0},
    {"hadOverflow", FlexKeyAction::None, 0, 0},
    {"value", FlexKeyAction::None, 0, 0},
    {"unit", FlexKeyAction::None, 0, 0},
    QXL_FLEX_ENUM("alignContent", AlignContent),
    QXL_FLEX_ENUM("alignItems", AlignItems),
    QXL_FLEX_ENUM("alignSelf", AlignSelf),
    QXL_FLEX_FLOAT("aspectRatio", AspectRatio),
    QXL_FLEX_ENUM("display", Display),
    QXL_FLEX_FLOAT("flex", Flex),
    QXL_FLEX_FLOAT("flexGrow", FlexGrow),
    QXL_FLEX_FLOAT("flexShrink", FlexShrink),
    QXL_FLEX_LENGTH("flexBasis", FlexBasis),
    QXL_FLEX_ENUM("flexDirection", FlexDirection),
    QXL_FLEX_ENUM("flexWrap", FlexWrap),
    {"gapColumn", FlexKeyAction::Gap, 0, FLEX_GUTTER_COLUMN},
    {"gapRow", FlexKeyAction::Gap, 0, FLEX_GUTTER_ROW},
    {"rowGap", FlexKeyAction::Gap, 0, FLEX_GUTTER_ROW},
    {"gap", FlexKeyAction::Gap, 0, FLEX_GUTTER_ALL},
    QXL_FLEX_ENUM("justifyContent", JustifyContent),
    QXL_FLEX_ENUM("direction", Direction),
    QXL_FLEX_EDGE("marginLeft", Margin, 0),
    QXL_FLEX_EDGE("marginTop", Margin, 1),
    QXL_FLEX_EDGE("marginRight", Margin, 2),
    QXL_FLEX_EDGE("marginBottom", Margin, 3),
    QXL_FLEX_EDGE("marginStart", Margin, 4),
    QXL_FLEX_EDGE("marginEnd", Margin, 5),
    QXL_FLEX_EDGE("marginHorizontal", Margin, 6),
    QXL_FLEX_EDGE("marginVertical", Margin, 7),
    QXL_FLEX_EDGE("margin", Margin, 8),
    {"marginInline", FlexKeyAction::MarginInline, static_cast<int32_t>(FlexEdgeProp::Margin), 0},
    QXL_FLEX_EDGE("paddingLeft", Padding, 0),
    QXL_FLEX_EDGE("paddingTop", Padding, 1),
    QXL_FLEX_EDGE("paddingRight", Padding, 2),
    QXL_FLEX_EDGE("paddingBottom", Padding, 3),
    QXL_FLEX_EDGE("paddingStart", Padding, 4),
    QXL_FLEX_EDGE("paddingEnd", Padding, 5),
    QXL_FLEX_EDGE("paddingHorizontal", Padding, 6),
    QXL_FLEX_EDGE("paddingVertical", Padding, 7),
    QXL_FLEX_EDGE("padding", Padding, 8),
    {"borderLeft", FlexKeyAction::Border, 0, 0},
    {"borderTop", FlexKeyAction::Border, 0, 1},
    {"borderRight", FlexKeyAction::Border, 0, 2},
    {"borderBottom", FlexKeyAction::Border, 0, 3},
    {"borderStart", FlexKeyAction::Border, 0, 4},
    {"borderEnd", FlexKeyAction::Border, 0, 5},
    {"borderHorizontal", FlexKeyAction::Border, 0, 6},
    {"borderVertical", FlexKeyAction::Border, 0, 7},
    {"border", FlexKeyAction::Border, 0, 8},
    {"borderWidth", FlexKeyAction::Border, 0, 8},
    QXL_FLEX_EDGE("left", Position, 0),
    QXL_FLEX_EDGE("top", Position, 1),
    QXL_FLEX_EDGE("right", Position, 2),
    QXL_FLEX_EDGE("bottom", Position, 3),
    QXL_FLEX_EDGE("start", Position, 4),
    QXL_FLEX_EDGE("end", Position, 5),
    QXL_FLEX_EDGE("horizontal", Position, 6),
    QXL_FLEX_EDGE("vertical", Position, 7),
    QXL_FLEX_ENUM("position", PositionType),
    QXL_FLEX_ENUM("positionType", PositionType),
    QXL_FLEX_LENGTH("minWidth", MinWidth),
    QXL_FLEX_LENGTH("maxWidth", MaxWidth),
    QXL_FLEX_LENGTH("minHeight", MinHeight),
    QXL_FLEX_LENGTH("maxHeight", MaxHeight),
    QXL_FLEX_LENGTH("width", Width),
    QXL_FLEX_LENGTH("height", Height),
};
#undef QXL_FLEX_ENUM
#undef QXL_FLEX_FLOAT
#undef QXL_FLEX_LENGTH
#undef QXL_FLEX_EDGE
constexpr int32_t kFlexKeyCount = static_cast<int32_t>(sizeof kFlexKeys / sizeof kFlexKeys[0]);

// Parallel to kFlexKeys: element i is the variable id of kFlexKeys[i].name, valid for the
// generation in g_flexKeyGeneration.
int32_t g_flexKeyIds[kFlexKeyCount];
std::unordered_map<int32_t, int32_t>* g_flexKeyById = nullptr;  // variable id -> key index
std::string g_flexLastError;
bool g_flexHasLastError = false;
// Attachments per data struct.
std::unordered_map<ZqrObjectBase*, int32_t> g_flexDataPins;

// The name tables the key ids were taken from.
uint32_t g_flexKeyGeneration = 0;

// FlexPanel_InitKeyIds: with the first node, and again once the name tables
// were made anew (the names then have other ids).
void InitKeyIds() {
  const uint32_t generation = Variable_TablesGeneration();
  // This makes repeated calls cheap: while the generation is unchanged, the ids and the map stand
  // and nothing is looked up again.
  if (g_flexKeyById && g_flexKeyGeneration == generation) return;
  g_flexKeyGeneration = generation;
  if (!g_flexKeyById) g_flexKeyById = new std::unordered_map<int32_t, int32_t>();
  // Ids from the former name tables must go, or an old number could lead an unrelated variable to
  // a style key.
  g_flexKeyById->clear();
  for (int32_t i = 0; i < kFlexKeyCount; ++i) {
    g_flexKeyIds[i] = Variable_IdForName(kFlexKeys[i].name);
    g_flexKeyById->emplace(g_flexKeyIds[i], i);
  }
}

// Finds the id by comparing names along the key table, refreshing the ids first if the generation
// changed. A name outside the table still gets an id from Variable_IdForName.
int32_t KeyId(const char* name) {
  InitKeyIds();
  for (int32_t i = 0; i < kFlexKeyCount; ++i)
    if (std::strcmp(kFlexKeys[i].name, name) == 0) return g_flexKeyIds[i];
  return Variable_IdForName(name);
}

// Keeps only the latest message, so when one description has several unknown keys, the last one
// met is what FlexPanel_LastError returns.
void SetLastError(const std::string& text) {
  g_flexLastError = text;
  g_flexHasLastError = true;
}

// ---- values -----------------------------------------------------------------------------

double NumberOf(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_GetReal(v); }

const char* TextOf(const RValue* v) { return ZqrGS(v, 0); }

// Copies the ids out before anything is applied, so that ApplyDescription does not hold an open
// member walk while setters or script code run and may change the struct.
std::vector<int32_t> MemberIds(const ZqrObjectBase* object) {
  std::vector<int32_t> ids;
  for (ZqrMemberWalk walk(object); walk.Next();) ids.push_back(walk.Id());
  return ids;
}

// Gives null for a null object, a missing member and a member whose cell is unset, so callers need
// a single test for absence. The result points into the object and is not a copy.
const RValue* MemberOf(const ZqrObjectBase* object, int32_t id) {
  if (!object) return nullptr;
  const RValue* cell = const_cast<ZqrObjectBase*>(object)->FindOwnVariable(id);
  return cell && RValue_Kind(cell) != VALUE_UNSET ? cell : nullptr;
}

bool IsStructValue(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj; }

// Checks a description before it is applied: at most kFlexMaxDescriptionDepth
// levels of "nodes" and kFlexMaxDescriptionNodes nodes (a struct that holds
// itself fails the depth test instead of looping).
bool CheckDescription(const RValue* root) {
  struct Pending {
    const RValue* value;
    int32_t depth;
  };
  // The root is at depth 0 and its "nodes" elements are at depth 1. The explicit stack keeps the
  // native stack flat however the description nests.
  std::vector<Pending> stack{{root, 0}};
  int64_t nodes = 0;
  const int32_t nodesKey = g_flexKeyIds[0];
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (!IsStructValue(p.value)) continue;
    const RValue* list = MemberOf(p.value->obj, nodesKey);
    // A "nodes" member that is not an array adds no nodes and no depth; ApplyNodes ignores such a
    // member in the same way.
    if (!list || RValue_Kind(list) != VALUE_ARRAY || !list->arr) continue;
    if (p.depth + 1 > kFlexMaxDescriptionDepth) {
      SetLastError(Platform_Format("flexpanel description nests deeper than %d levels", kFlexMaxDescriptionDepth));
      return false;
    }
    // Elements are counted by array length before they are pushed, so the pending stack cannot
    // outgrow the node limit. Elements that are not structs count too, since ApplyNodes creates a
    // node for them as well; the root itself is not counted. A struct reached by two paths counts
    // twice.
    nodes += list->arr->length;
    if (nodes > kFlexMaxDescriptionNodes) {
      SetLastError(Platform_Format("flexpanel description holds more than %d nodes", kFlexMaxDescriptionNodes));
      return false;
    }
    for (int32_t i = 0; i < list->arr->length; ++i) stack.push_back({&list->arr->items[i], p.depth + 1});
  }
  return true;
}

// Compares the whole text, case included, with the names of the property. A text that matches none
// leaves the property as it was and records no error.
void ApplyEnum(CFlexNode* node, FlexEnumProp prop, const RValue* v) {
  const char* text = TextOf(v);
  const FlexNameTable t = NamesOf(prop);
  for (int32_t i = 0; i < t.count; ++i) {
    if (std::strcmp(t.entries[i].name, text) == 0) {
      FlexNode_SetEnum(node, prop, t.entries[i].code);
      return;
    }
  }
}

// One budget is shared by the whole recursion of a single FlexPanel_ApplyStruct call, so the node
// limit applies to the complete tree and not to each array.
struct ApplyBudget {
  int32_t nodes = 0;
};

// Declared ahead because ApplyNodes and ApplyDescription call each other; the depth argument grows
// by one per level of "nodes" and bounds that recursion.
bool ApplyDescription(CFlexNode* node, const RValue* value, int32_t depth, ApplyBudget* budget);

// "nodes": the children are replaced by one new node per element.
bool ApplyNodes(CFlexNode* node, const RValue* list, int32_t depth, ApplyBudget* budget) {
  // A value of another kind counts as success and leaves the existing children in place.
  if (RValue_Kind(list) != VALUE_ARRAY) return true;
  // The limits are tested again although CheckDescription has passed, because script code run by a
  // text conversion can change the description between the check and this point.
  if (depth + 1 > kFlexMaxDescriptionDepth) {
    SetLastError(Platform_Format("flexpanel description nests deeper than %d levels", kFlexMaxDescriptionDepth));
    return false;
  }
  // Held for the walk: a name's text conversion may run script code.
  CHeldValue held;
  RValue_CopyConstruct(&held.v, list);
  FlexNode_RemoveAllChildren(node);
  bool ok = true;
  // The length is read anew on each pass, since applying an earlier element may run script code
  // that resizes the array.
  for (int32_t i = 0; held.v.arr && i < held.v.arr->length; ++i) {
    if (++budget->nodes > kFlexMaxDescriptionNodes) {
      SetLastError(Platform_Format("flexpanel description holds more than %d nodes", kFlexMaxDescriptionNodes));
      ok = false;
      break;
    }
    CFlexNode* child = FlexPanel_CreateNode();
    if (!child) break;
    // Inserting at the current child count appends, so the children keep the order of the array.
    // The child joins the tree before its own description is applied.
    FlexNode_InsertChild(node, child, FlexNode_ChildCount(node));
    // The element gets a hold of its own, because the array slot may be overwritten while the
    // child's members are being applied.
    CHeldValue element;
    RValue_CopyConstruct(&element.v, &held.v.arr->items[i]);
    // The call stands left of the && so that it runs even after an earlier sibling failed: one bad
    // key makes the result false but does not stop the remaining children.
    ok = ApplyDescription(child, &element.v, depth + 1, budget) && ok;
  }
  return ok;
}

// Applies the members in the order the struct's walk gives them. Unknown keys and failed children
// turn the result to false, yet the members after them are still applied. The node must have its
// FlexNodeInfo, since the name and data cases use it without a test; FlexPanel_CreateNode supplies
// one.
bool ApplyDescription(CFlexNode* node, const RValue* value, int32_t depth, ApplyBudget* budget) {
  if (!IsStructValue(value) || value->obj->MemberCount() == 0) return true;
  ZqrObjectBase* object = value->obj;
  bool result = true;
  for (int32_t id : MemberIds(object)) {
    // Looked up afresh for each id, because the setter for an earlier member may have changed or
    // removed this one.
    const RValue* x = MemberOf(object, id);
    if (!x) continue;  // removed while the walk ran
    const auto found = g_flexKeyById->find(id);
    const FlexKeyDef* key = found == g_flexKeyById->end() ? nullptr : &kFlexKeys[found->second];
    // Names with the action None, such as "unit", are reported just like names that are not in the
    // key table.
    if (!key || key->action == FlexKeyAction::None) {
      const char* name = Variable_GetName(nullptr, id);
      const std::string text = std::string("unknown flexpanel style key ") + (name ? name : "");
      Platform_ConsolePrintf(PlatformConsole::Debug, "%s\n", text.c_str());
      SetLastError(text);
      result = false;
      continue;
    }
    switch (key->action) {
      case FlexKeyAction::Nodes:
        if (!ApplyNodes(node, x, depth, budget)) result = false;
        break;
      case FlexKeyAction::Name:
        FlexPanel_Info(node)->SetName(TextOf(x));
        break;
      case FlexKeyAction::Data:
        if (!IsStructValue(x)) {
          Error_Raise("flexpanel data must be a struct");
          break;
        }
        FlexPanel_Info(node)->SetData(x->obj);
        break;
      case FlexKeyAction::Enum:
        ApplyEnum(node, static_cast<FlexEnumProp>(key->prop), x);
        break;
      case FlexKeyAction::Float:
        FlexNode_SetFloat(node, static_cast<FlexFloatProp>(key->prop), FlexPanel_ToFloat(NumberOf(x)));
        break;
      case FlexKeyAction::Gap:
        FlexNode_SetGap(node, key->edge, FlexPanel_ToFloat(NumberOf(x)));
        break;
      case FlexKeyAction::Length:
        FlexPanel_SetLength(node, x, static_cast<FlexLengthProp>(key->prop));
        break;
      case FlexKeyAction::EdgeLength:
        FlexPanel_SetEdgeLength(node, x, static_cast<FlexEdgeProp>(key->prop), key->edge);
        break;
      case FlexKeyAction::MarginInline:
        // Writes the physical left and right edges, the same slots as "marginLeft" and
        // "marginRight", so whichever of these keys is visited later wins. "marginHorizontal" has
        // a slot of its own.
        FlexPanel_SetEdgeLength(node, x, FlexEdgeProp::Margin, FLEX_EDGE_LEFT);
        FlexPanel_SetEdgeLength(node, x, FlexEdgeProp::Margin, FLEX_EDGE_RIGHT);
        break;
      case FlexKeyAction::Border:
        // Borders are read as a plain number in points, so they do not go through the percent
        // parsing of FlexPanel_SetEdgeLength.
        FlexNode_SetEdge(node, FlexEdgeProp::Border, key->edge,
                         FlexValue{FlexPanel_ToFloat(NumberOf(x)), FLEX_UNIT_POINT});
        break;
      case FlexKeyAction::None: break;
    }
  }
  return result;
}

// ---- writing a node ---------------------------------------------------------------------

void PutReal(ZqrObjectBase* object, int32_t key, double d) {
  RValue v{};
  RValue_InitReal(&v, d);
  object->SetVariable(key, ARRAY_INDEX_NONE, &v);
}

// The local value has its own hold on the new string, which is released once the member has been
// set; PutReal needs no such release because a real owns nothing.
void PutText(ZqrObjectBase* object, int32_t key, const char* text) {
  RValue v{};
  RValue_InitString(&v, text);
  object->SetVariable(key, ARRAY_INDEX_NONE, &v);
  RValue_Free(&v);
}

void PutEnumName(ZqrObjectBase* object, const char* key, FlexEnumProp prop, int32_t code) {
  PutText(object, KeyId(key), NameOfCode(prop, code));
}

// One node's own members (everything but "nodes").
void WriteNodeMembers(CFlexNode* n, ZqrObjectBase* o) {
  const FlexNodeInfo* info = FlexPanel_Info(n);
  if (info && info->name) PutText(o, KeyId("name"), info->name);
  if (info && info->data) {
    RValue v{};
    RValue_InitObject(&v, info->data);
    o->SetVariable(KeyId("data"), ARRAY_INDEX_NONE, &v);
  }
  const int32_t alignContent = FlexNode_GetEnum(n, FlexEnumProp::AlignContent);
  const int32_t alignItems = FlexNode_GetEnum(n, FlexEnumProp::AlignItems);
  const int32_t alignSelf = FlexNode_GetEnum(n, FlexEnumProp::AlignSelf);
  if (alignContent != FLEX_ALIGN_FLEX_START) PutEnumName(o, "alignContent", FlexEnumProp::AlignContent, alignContent);
  if (alignItems != FLEX_ALIGN_STRETCH) PutEnumName(o, "alignItems", FlexEnumProp::AlignItems, alignItems);
  if (alignSelf != FLEX_ALIGN_AUTO) PutEnumName(o, "alignSelf", FlexEnumProp::AlignSelf, alignSelf);
  const float aspect = FlexNode_GetFloat(n, FlexFloatProp::AspectRatio);
  if (!std::isnan(aspect)) PutReal(o, KeyId("aspectRatio"), aspect);
  const int32_t display = FlexNode_GetEnum(n, FlexEnumProp::Display);
  if (display != 0) PutEnumName(o, "display", FlexEnumProp::Display, display);
  const float flex = FlexNode_GetFloat(n, FlexFloatProp::Flex);
  if (!std::isnan(flex)) PutReal(o, KeyId("flex"), flex);
  const float grow = FlexNode_GetFloat(n, FlexFloatProp::FlexGrow);
  // Unset grow and shrink read as 0, so an explicit 0 is left out as well.
  if (grow != 0) PutReal(o, KeyId("flexGrow"), grow);
  const float shrink = FlexNode_GetFloat(n, FlexFloatProp::FlexShrink);
  if (shrink != 0) PutReal(o, KeyId("flexShrink"), shrink);
  const FlexValue basis = FlexNode_GetLength(n, FlexLengthProp::FlexBasis);
  if (!std::isnan(basis.value)) FlexPanel_WriteLength(o, KeyId("flexBasis"), basis);
  const int32_t flow = FlexNode_GetEnum(n, FlexEnumProp::FlexDirection);
  if (flow != 0) PutEnumName(o, "flexDirection", FlexEnumProp::FlexDirection, flow);
  const int32_t wrap = FlexNode_GetEnum(n, FlexEnumProp::FlexWrap);
  if (wrap != 0) PutEnumName(o, "flexWrap", FlexEnumProp::FlexWrap, wrap);
  // Ordered by gutter code: 0 column, 1 row, 2 all. The loop index serves both as the gutter and
  // as the position of the key.
  const char* gapKeys[3] = {"gapColumn", "gapRow", "gap"};
  for (int32_t g = 0; g < 3; ++g) {
    const float gap = FlexNode_GetGap(n, g);
    if (!std::isnan(gap)) PutReal(o, KeyId(gapKeys[g]), gap);
  }
  const int32_t justify = FlexNode_GetEnum(n, FlexEnumProp::JustifyContent);
  if (justify != 0) PutEnumName(o, "justifyContent", FlexEnumProp::JustifyContent, justify);
  const int32_t direction = FlexNode_GetEnum(n, FlexEnumProp::Direction);
  if (direction != 0) PutEnumName(o, "direction", FlexEnumProp::Direction, direction);
  // Maps the position in the key arrays below to an edge code, so these arrays must keep one
  // common order. For i = 1 the edge is 2, which pairs right with "marginRight"; for i = 3 it is
  // 1, which pairs top with "marginTop".
  static const int32_t kEdgeOrder[9] = {0, 2, 3, 1, 4, 5, 6, 7, 8};
  static const char* const kMarginKeys[9] = {"marginLeft",  "marginRight",      "marginBottom",
                                             "marginTop",   "marginStart",      "marginEnd",
                                             "marginHorizontal", "marginVertical", "margin"};
  static const char* const kPaddingKeys[9] = {"paddingLeft",  "paddingRight",      "paddingBottom",
                                              "paddingTop",   "paddingStart",      "paddingEnd",
                                              "paddingHorizontal", "paddingVertical", "padding"};
  static const char* const kPositionKeys[9] = {"left",  "right",      "bottom",   "top",     "start",
                                               "end",   "horizontal", "vertical", "position"};
  static const char* const kBorderKeys[9] = {"borderLeft",  "borderRight",      "borderBottom",
                                             "borderTop",   "borderStart",      "borderEnd",
                                             "borderHorizontal", "borderVertical", "border"};
  const struct {
    FlexEdgeProp prop;
    const char* const* keys;
  } edgeSets[3] = {{FlexEdgeProp::Margin, kMarginKeys}, {FlexEdgeProp::Padding, kPaddingKeys},
                   {FlexEdgeProp::Position, kPositionKeys}};
  for (const auto& set : edgeSets) {
    for (int32_t i = 0; i < 9; ++i) {
      const FlexValue v = FlexNode_GetEdge(n, set.prop, kEdgeOrder[i]);
      if (!std::isnan(v.value)) FlexPanel_WriteLength(o, KeyId(set.keys[i]), v);
    }
  }
  for (int32_t i = 0; i < 9; ++i) {
    // Borders hold points only, so they are written as plain reals without a unit, the form in
    // which ApplyDescription reads them.
    const FlexValue v = FlexNode_GetEdge(n, FlexEdgeProp::Border, kEdgeOrder[i]);
    if (!std::isnan(v.value)) PutReal(o, KeyId(kBorderKeys[i]), v.value);
  }
  const int32_t positionType = FlexNode_GetEnum(n, FlexEnumProp::PositionType);
  if (positionType != FLEX_POSITION_RELATIVE)
    PutEnumName(o, "positionType", FlexEnumProp::PositionType, positionType);
  const struct {
    FlexLengthProp prop;
    const char* key;
  } sizes[6] = {{FlexLengthProp::MinWidth, "minWidth"},   {FlexLengthProp::MaxWidth, "maxWidth"},
                {FlexLengthProp::MinHeight, "minHeight"}, {FlexLengthProp::MaxHeight, "maxHeight"},
                {FlexLengthProp::Width, "width"},         {FlexLengthProp::Height, "height"}};
  for (const auto& sz : sizes) {
    const FlexValue v = FlexNode_GetLength(n, sz.prop);
    if (!std::isnan(v.value)) FlexPanel_WriteLength(o, KeyId(sz.key), v);
  }
}

// A new array of n undefined elements.
void NewArray(RValue* out, int32_t n) {
  out->flags = 0;
  out->kind = VALUE_ARRAY;
  out->arr = Array_Create();
  Array_SetLength(out->arr, n);
  // Gives each slot a defined value before the array is handed on, so it can be read before
  // FlexPanel_NodeToStruct has filled it.
  for (int32_t i = 0; i < n; ++i) RValue_InitUndefined(&out->arr->items[i]);
}

}  // namespace

// ---- records and the table -------------------------------------------------------------------

FlexNodeInfo::~FlexNodeInfo() {
  SetData(nullptr);
  delete[] name;
}

// Keeps a private copy of the text together with its variable id, so that FlexPanel_FindByName can
// search by either. A null text clears the name and sets the id to 0.
void FlexNodeInfo::SetName(const char* text) {
  delete[] name;
  name = nullptr;
  nameId = 0;
  if (!text) return;
  const size_t n = std::strlen(text) + 1;
  name = new char[n];
  std::memcpy(name, text, n);
  nameId = static_cast<uint32_t>(Variable_IdForName(text));
}

// Pins are counted per struct. If two nodes take the same struct, the count goes 1, 2 and the
// struct is added to the container once; when the first lets go the count is 1 and it stays, and
// when the second lets go it reaches 0 and is removed.
void FlexNodeInfo::SetData(ZqrObjectBase* object) {
  // Setting the same struct again must not touch the count, since this node already holds its one
  // share.
  if (object == data) return;
  if (data) {
    auto pin = g_flexDataPins.find(data);
    if (pin != g_flexDataPins.end() && --pin->second <= 0) {
      g_flexDataPins.erase(pin);
      ObjectContainer_Remove(data);
    }
  }
  data = object;
  // A struct seen for the first time gets a count of 0 from the map, so the old value 0 marks the
  // moment to add it to the container.
  if (data && g_flexDataPins[data]++ == 0) GlobalContainer_Add(data);
}

// Returns null when the ids are used up or no node could be made; in both cases the table is
// unchanged. The id is the next slot of the table, and as ids are not reused, an old id cannot
// come to mean a newer node.
CFlexNode* FlexPanel_CreateNode() {
  InitKeyIds();
  FlexNodeTable& t = FlexNode_Table;
  // Stopping here keeps the id + 1 below from overflowing.
  if (t.nextId == INT32_MAX) return nullptr;
  CFlexNode* node = FlexNode_New();
  if (!node) return nullptr;
  const int32_t id = t.nextId;
  if (id >= t.capacity) {
    // Grows by half, starting at 10: the capacities run 10, 15, 22, 33. The product is taken in 64
    // bits and then clamped, so a large table cannot overflow the int32_t capacity.
    const int64_t grown = std::max<int64_t>(10, int64_t(t.capacity) * 3 / 2);
    const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(grown, id + 1), INT32_MAX));
    // The trailing parentheses zero the new array, so slots past the copied part read as null.
    void** nodes = new void*[static_cast<size_t>(capacity)]();
    if (t.nodes) std::memcpy(nodes, t.nodes, sizeof(void*) * static_cast<size_t>(t.capacity));
    delete[] t.nodes;
    t.nodes = nodes;
    t.capacity = capacity;
  }
  t.nodes[id] = node;
  t.nextId = id + 1;
  node->context = new FlexNodeInfo(id);
  return node;
}

FlexNodeInfo* FlexPanel_Info(const CFlexNode* node) {
  return node ? static_cast<FlexNodeInfo*>(node->context) : nullptr;
}

// Null for an id that was never given out and for one whose node has been released, because
// FlexPanel_ReleaseNode empties the slot.
CFlexNode* FlexPanel_NodeById(int32_t id) {
  const FlexNodeTable& t = FlexNode_Table;
  return id >= 0 && id < t.nextId ? static_cast<CFlexNode*>(t.nodes[id]) : nullptr;
}

// Undoes what FlexPanel_CreateNode added to the node: the table slot and the record, with its name
// and data pin. The node itself is not freed. A second call finds no record and does nothing.
void FlexPanel_ReleaseNode(CFlexNode* node) {
  FlexNodeInfo* info = FlexPanel_Info(node);
  if (!info) return;
  FlexNodeTable& t = FlexNode_Table;
  // The slot is emptied only if it still refers to this very node.
  if (info->id >= 0 && info->id < t.nextId && t.nodes[info->id] == node) t.nodes[info->id] = nullptr;
  delete info;
  node->context = nullptr;
}

void FlexPanel_DeleteNode(CFlexNode* node, bool recursive) {
  if (!node) return;
  if (recursive) {
    // The visitor runs on each node before it is freed, while its context can still be read.
    FlexNode_FreeRecursive(node, [](CFlexNode* n, void*) { FlexPanel_ReleaseNode(n); }, nullptr);
  } else {
    // Must come before the free, since it reads the node's context. The children keep their ids
    // and table entries and become roots.
    FlexPanel_ReleaseNode(node);
    FlexNode_Free(node);
  }
}

// ---- descriptions -------------------------------------------------------------------------

bool FlexPanel_ApplyStruct(CFlexNode* node, const RValue* value) {
  // Needed before the check and the walk, which read g_flexKeyIds and g_flexKeyById without
  // refreshing them.
  InitKeyIds();
  if (!node || !IsStructValue(value)) return true;
  if (!CheckDescription(value)) return false;
  ApplyBudget budget;
  return ApplyDescription(node, value, 0, &budget);
}

// Leaves out undefined for a null node. Otherwise each node becomes a new struct, and a node
// without children gets no "nodes" member.
void FlexPanel_NodeToStruct(CFlexNode* node, RValue* out) {
  InitKeyIds();
  RValue_InitUndefined(out);
  if (!node) return;
  // Pre-order with a stack of (node, slot its struct goes into).
  struct Pending {
    CFlexNode* node;
    RValue* slot;
  };
  std::vector<Pending> stack{{node, out}};
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    JS_NewObject(p.slot);
    ZqrObjectBase* o = p.slot->obj;
    WriteNodeMembers(p.node, o);
    const int32_t n = FlexNode_ChildCount(p.node);
    if (n == 0) continue;
    RValue list{};
    NewArray(&list, n);
    o->SetVariable(KeyId("nodes"), ARRAY_INDEX_NONE, &list);
    RValue_Free(&list);
    // The member now holds the array; fill its elements in place.
    RValue* stored = o->FindOwnVariable(KeyId("nodes"));
    // The stacked slots point straight into this array's items, so it must not be resized until
    // the walk is over.
    if (!stored || RValue_Kind(stored) != VALUE_ARRAY || !stored->arr) continue;
    // Pushed from last to first so that child 0 is popped first, which gives the pre-order.
    for (int32_t i = n - 1; i >= 0; --i) stack.push_back({FlexNode_GetChild(p.node, i), &stored->arr->items[i]});
  }
}

// Searches node and its subtree in pre-order and returns the first match, which may be node
// itself. A non-null text is compared with the names and id is ignored; with a null text the name
// ids are compared, where 0 matches unnamed nodes.
CFlexNode* FlexPanel_FindByName(CFlexNode* node, const char* text, uint32_t id) {
  std::vector<CFlexNode*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    CFlexNode* n = stack.back();
    stack.pop_back();
    const FlexNodeInfo* info = FlexPanel_Info(n);
    if (info) {
      if (text ? (info->name && std::strcmp(info->name, text) == 0) : info->nameId == id) return n;
    }
    for (size_t i = n->children.size(); i-- > 0;) stack.push_back(n->children[i]);
  }
  return nullptr;
}

// Null until an error has been recorded. The pointer refers to the stored string, so the next
// recorded error can invalidate it.
const char* FlexPanel_LastError() { return g_flexHasLastError ? g_flexLastError.c_str() : nullptr; }

// The range is tested first because converting a double outside the float range is undefined in
// C++. For example, 1e39 becomes infinity and -1e39 minus infinity, while NaN stays NaN and so
// keeps its meaning of unset.
float FlexPanel_ToFloat(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

void FlexPanel_SetLength(CFlexNode* node, const RValue* value, FlexLengthProp prop) {
  const bool takesAuto =
      prop == FlexLengthProp::FlexBasis || prop == FlexLengthProp::Width || prop == FlexLengthProp::Height;
  if (RValue_Kind(value) == VALUE_STRING) {
    const char* t = RValue_StringText(value);
    if (!t) t = "";
    // Only the first four characters are compared, so a text that merely begins with "auto" counts
    // too. For a minimum or maximum size this test is skipped and the text is parsed as a number.
    if (takesAuto && std::strncmp(t, "auto", 4) == 0) {
      FlexNode_SetLength(node, prop, FlexValue{0, FLEX_UNIT_AUTO});
      return;
    }
    char* end = nullptr;
    const double d = std::strtod(t, &end);
    // Percent needs the sign directly after the number: "50%" is 50 percent, while "50 %" and
    // "50px" are 50 points. Text without a leading number parses as 0.
    const bool percent = end && *end == '%';
    FlexNode_SetLength(node, prop, FlexValue{FlexPanel_ToFloat(d), percent ? FLEX_UNIT_PERCENT : FLEX_UNIT_POINT});
    return;
  }
  FlexNode_SetLength(node, prop, FlexValue{FlexPanel_ToFloat(NumberOf(value)), FLEX_UNIT_POINT});
}

// Parses like FlexPanel_SetLength but has no branch for "auto".
void FlexPanel_SetEdgeLength(CFlexNode* node, const RValue* value, FlexEdgeProp prop, int32_t edge) {
  if (RValue_Kind(value) == VALUE_STRING) {
    const char* t = RValue_StringText(value);
    char* end = nullptr;
    const double d = std::strtod(t ? t : "", &end);
    const bool percent = end && *end == '%';
    FlexNode_SetEdge(node, prop, edge, FlexValue{FlexPanel_ToFloat(d), percent ? FLEX_UNIT_PERCENT : FLEX_UNIT_POINT});
    return;
  }
  FlexNode_SetEdge(node, prop, edge, FlexValue{FlexPanel_ToFloat(NumberOf(value)), FLEX_UNIT_POINT});
}

// Points become a real, percent and auto become text, and an undefined length writes no member.
// The percent text has the form FlexPanel_SetLength parses, so "12.5%" reads back as 12.5 percent.
void FlexPanel_WriteLength(ZqrObjectBase* object, int32_t key, FlexValue value) {
  switch (value.unit) {
    case FLEX_UNIT_POINT: PutReal(object, key, value.value); break;
    case FLEX_UNIT_PERCENT: {
      char text[400];
      const double d = value.value;
      // Whole values skip the decimal formatting, so 50 gives "50%". The bound of 1e18 keeps the
      // cast within the range of long long.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18) {
        std::snprintf(text, sizeof text, "%lld%%", static_cast<long long>(d));
      } else {
        int32_t n = Real_FormatText(d, text);
        // Two decimals at most, without trailing zeros (12.5 percent is "12.5%").
        if (std::strchr(text, '.')) {
          while (n > 0 && text[n - 1] == '0') --n;
          // Drops a point left bare by the loop above: "12.50" ends as "12.5", while "0.00" first
          // becomes "0." and then "0". Zeros are trimmed only when a point is present, or a text
          // such as "100" would lose its own.
          if (n > 0 && text[n - 1] == '.') --n;
        }
        // Written at n, so the sign and its terminator replace whatever was trimmed.
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%%");
      }
      PutText(object, key, text);
      break;
    }
    case FLEX_UNIT_AUTO: PutText(object, key, "auto"); break;
    default: break;
  }
}
