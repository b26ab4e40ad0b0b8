// The 66 flexpanel_ built-ins over the node table and the layout nodes.
// Invariants: a node argument is a live node or the built-in raises and does
// nothing; codes outside their tables never reach the style (the layout's
// setters refuse them); a refused insert leaves both trees as they were.
#include <cmath>
#include <limits>

#include "engine/data/Json.h"
#include "engine/room/flex/FlexPanel.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/Struct.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/VariableNames.h"

namespace {

using Args = RValue*;

// The live node of argument n; `which` numbers the node arguments (0, 1) in
// the message raised when a suppressed reader error lets the call go on.
CFlexNode* FlexNodeArg(const RValue* args, int32_t n, int32_t which) {
  // The upper bound is nextId, not capacity, so an id that has not been handed out yet is out of
  // range even when the table already has room for it. The lookup after it is still needed,
  // because an id below nextId may belong to a node that has since been deleted, and its entry is
  // then empty.
  const FlexNodeTable& t = FlexNode_Table;
  const int32_t index = ZqrGRefRanged(args, n, REFTYPE_FLEXPANEL, t.nextId, t.nodes, false, false);
  CFlexNode* node = FlexPanel_NodeById(index);
  if (!node) Error_Raise("invalid flexpanel node at argument %d", which);
  return node;
}

// Gives the script a reference that carries the node's id and not its pointer. Because ids are not
// reused, a handle kept after its node is deleted can't come to mean a newer node. Callers pass
// the outcome of a lookup without checking it first; when no record is found, the result keeps the
// value it came in with.
void FlexSetHandle(RValue* result, const CFlexNode* node) {
  const FlexNodeInfo* info = FlexPanel_Info(node);
  if (!info) return;
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_FLEXPANEL, info->id);
}

// Scripts hold doubles and the layout holds floats, so numeric style and size arguments are
// narrowed here in one place. A value such as 1e300 becomes infinity instead of an undefined
// conversion.
float FlexArgFloat(const RValue* args, int32_t n) { return FlexPanel_ToFloat(ZqrGR(args, n)); }

// Sets one numeric member of a struct under construction. The value is a plain number that owns
// nothing, so the local needs no release afterwards.
void FlexPutReal(ZqrObjectBase* o, const char* key, double d) {
  RValue v{};
  RValue_InitReal(&v, d);
  o->SetVariable(Variable_IdForName(key), ARRAY_INDEX_NONE, &v);
}

// Lengths go back to scripts as a struct with two members, because the number alone would not tell
// points from percent: 50% comes back as value 50 and unit 2. The old result is freed first, since
// the new object is written over it.
void FlexLengthStruct(RValue* result, FlexValue v) {
  RValue_Free(result);
  JS_NewObject(result);
  FlexPutReal(result->obj, "value", v.value);
  FlexPutReal(result->obj, "unit", v.unit);
}

// ---- nodes and trees ---------------------------------------------------------------------

void F_FlexpanelCreateNode(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // The handle is stored before the description is looked at. If the description is then refused,
  // the node is not deleted: it stays in the table and the result already refers to it.
  CFlexNode* node = FlexPanel_CreateNode();
  if (!node) return;
  FlexSetHandle(result, node);
  // The function is registered with -1 arguments, so argc has to be tested before args[0] may be
  // read. No argument and an explicit undefined both give a node with its default style.
  if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
  bool ok = true;
  if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
    ok = FlexPanel_ApplyStruct(node, &args[0]);
  } else {
    // Anything that is not a struct is read as JSON text. The parsed value lives in a scope
    // holder, so it lasts through the apply call and is let go on the error return as well.
    CHeldValue description;
    if (!Json_Parse(&description.v, ZqrGS(args, 0))) {
      Error_Raise("json parsing error - %s", Json_LastError() ? Json_LastError() : "");
      return;
    }
    ok = FlexPanel_ApplyStruct(node, &description.v);
  }
  // The reason is passed as an argument and not as the format, so a percent sign in it can't be
  // taken for a conversion. The null test is needed because %s must not be given a null pointer.
  if (!ok) Error_Raise("%s", FlexPanel_LastError() ? FlexPanel_LastError() : "");
}

// Unlike the other node built-ins this one does not go through FlexNodeArg. It passes no node
// table to the reader and looks the id up itself, which gives a second delete of the same node its
// own message.
void F_FlexpanelDeleteNode(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (argc < 1 || argc > 2) {
    Error_Raise("flexpanel_delete_node() - wrong number of arguments");
    return;
  }
  const int32_t index = ZqrGRefRanged(args, 0, REFTYPE_FLEXPANEL, FlexNode_Table.nextId, nullptr, true, false);
  CFlexNode* node = FlexPanel_NodeById(index);
  if (!node) {
    Error_Raise("Flexpanel node has already been deleted");
    return;
  }
  // With one argument only the node itself is deleted. The count is tested first, so args[1] is
  // not read when the script did not pass it.
  FlexPanel_DeleteNode(node, argc == 2 && ZqrGB(args, 1));
}

// Every check comes before the single call that changes anything, so an error leaves parent and
// child untouched. Keep that order when adding a check.
void F_FlexpanelNodeInsertChild(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* parent = FlexNodeArg(args, 0, 0);
  if (!parent) return;
  CFlexNode* child = FlexNodeArg(args, 1, 1);
  if (!child) return;
  const int32_t index = ZqrGI32(args, 2);
  // A node has one parent pointer and can sit in one child list only. Moving a node therefore
  // takes two calls: remove it from the old parent, then insert it here.
  if (child->parent) {
    Error_Raise("cannot insert child that is already added to another flexpanel node");
    return;
  }
  const int32_t count = FlexNode_ChildCount(parent);
  // An index equal to the count is allowed and appends. With 3 children the valid indexes are 0 to
  // 3; 4 and -1 raise.
  if (index < 0 || index > count) {
    Error_Raise("cannot insert child at index %d, only %d children in this node", index, count);
    return;
  }
  // The parent test above does not catch this case, since the root of a tree has no parent. If A
  // holds B, inserting A into B would close a ring, and walks up the parent chain, such as the one
  // for absolute positions, would never end.
  if (FlexNode_IsInSubtree(child, parent)) {
    Error_Raise("cannot insert a flexpanel node into its own subtree");
    return;
  }
  FlexNode_InsertChild(parent, child, index);
}

// Only takes the child out of the tree. Nothing here releases its record, so the script's handle
// stays usable and the child can be inserted elsewhere or deleted later.
void F_FlexpanelNodeRemoveChild(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* parent = FlexNodeArg(args, 0, 0);
  if (!parent) return;
  CFlexNode* child = FlexNodeArg(args, 1, 1);
  if (child) FlexNode_RemoveChild(parent, child);
}

// The former children are not deleted by this built-in. A script that no longer wants them must
// delete them through handles it kept, or delete the parent recursively instead of emptying it.
void F_FlexpanelNodeRemoveAllChildren(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) FlexNode_RemoveAllChildren(node);
}

void F_FlexpanelNodeGetNumChildren(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) RValue_SetReal(result, FlexNode_ChildCount(node));
}

// The two argument kinds search differently. A number picks a direct child by position, while a
// string searches the whole subtree depth-first and starts with the node itself, so a node that
// bears the name is its own answer.
void F_FlexpanelNodeGetChild(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    FlexSetHandle(result, FlexPanel_FindByName(node, ZqrGS(args, 1), 0));
    return;
  }
  FlexSetHandle(result, FlexNode_GetChild(node, ZqrGI32(args, 1)));
}

// A number is matched against nameId throughout the subtree and is not a child index. The cast
// keeps the bit pattern, so an id that a script sees as -1 is compared as 0xFFFFFFFF. A string
// works as in flexpanel_node_get_child.
void F_FlexpanelNodeGetChildHash(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    FlexSetHandle(result, FlexPanel_FindByName(node, ZqrGS(args, 1), 0));
    return;
  }
  FlexSetHandle(result, FlexPanel_FindByName(node, nullptr, static_cast<uint32_t>(ZqrGI32(args, 1))));
}

void F_FlexpanelNodeGetStruct(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  // The struct is built in a local because FlexPanel_NodeToStruct treats its output as
  // uninitialised and would not release an old result. The plain assignment then hands over
  // ownership, so the local must not be freed.
  RValue made{};
  FlexPanel_NodeToStruct(node, &made);
  RValue_Free(result);
  *result = made;
}

// For a root the parent lookup yields no node, and the result is left as it came in.
void F_FlexpanelNodeGetParent(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) FlexSetHandle(result, FlexNode_GetParent(node));
}

void F_FlexpanelNodeGetName(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  // The null test on the node comes first because the record is read through it. A node that was
  // never named leaves the result alone instead of returning an empty string.
  if (!node || !FlexPanel_Info(node)->name) return;
  RValue_Free(result);
  RValue_InitString(result, FlexPanel_Info(node)->name);
}

void F_FlexpanelNodeSetName(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) FlexPanel_Info(node)->SetName(ZqrGS(args, 1));
}

void F_FlexpanelNodeGetData(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  FlexNodeInfo* info = FlexPanel_Info(node);
  // The data struct is made on first request, so a script can write members into it without
  // setting one before. It is attached before the local reference is dropped; attachment keeps it
  // alive from then on, and later calls return the same struct.
  if (!info->data) {
    RValue made{};
    JS_NewObject(&made);
    info->SetData(made.obj);
    RValue_Free(&made);
  }
  // This value only wraps the attached pointer as the source of the copy. The result gets its own
  // copy-constructed value, and the node keeps its struct.
  RValue value{};
  RValue_InitObject(&value, info->data);
  RValue_Free(result);
  RValue_CopyConstruct(result, &value);
}

void F_FlexpanelNodeSetData(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  // Values that are not structs are ignored without an error. The test on obj matters because
  // SetData takes null as a request to detach, so a script can replace the data struct here but
  // not remove it.
  if (node && RValue_Kind(&args[1]) == VALUE_OBJECT && args[1].obj) FlexPanel_Info(node)->SetData(args[1].obj);
}

void F_FlexpanelCalculateLayout(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  // NaN stands for a size that was not given. Undefined is tested before the number reader is
  // called, so it selects this case instead of being converted as a number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float width = RValue_Kind(&args[1]) == VALUE_UNDEFINED ? nan : FlexArgFloat(args, 1);
  const float height = RValue_Kind(&args[2]) == VALUE_UNDEFINED ? nan : FlexArgFloat(args, 2);
  FlexNode_CalculateLayout(node, width, height, ZqrGI32(args, 3));
}

void F_FlexpanelNodeLayoutGetPosition(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  // The optional second argument asks for a position relative to the parent, and that is also the
  // default. Only an argument that is given, is not undefined and reads as false switches to
  // absolute coordinates.
  const bool absolute = argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED && !ZqrGB(args, 1);
  double sx = 0, sy = 0;
  if (absolute) {
    // The sum starts at the parent because the node's own offset is added further down. For a node
    // at left 3, in a parent at left 10, in a root at left 5, sx becomes 15 and the reported left
    // is 18. Doubles keep the addition from being rounded to float at each level.
    for (const CFlexNode* p = node->parent; p; p = p->parent) {
      sx += p->layout.left;
      sy += p->layout.top;
    }
  }
  // These are the stored results of the last layout. Nothing is computed here, so style changes
  // show up only after flexpanel_calculate_layout has run again.
  const FlexBox& b = node->layout;
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* o = result->obj;
  FlexPutReal(o, "left", b.left + sx);
  FlexPutReal(o, "top", b.top + sy);
  FlexPutReal(o, "width", b.width);
  FlexPutReal(o, "height", b.height);
  FlexPutReal(o, "bottom", b.bottom + sy);
  FlexPutReal(o, "right", b.right + sx);
  // Stored as a boolean, unlike the numeric members around it.
  RValue overflow{};
  RValue_InitBool(&overflow, b.hadOverflow ? 1 : 0);
  o->SetVariable(Variable_IdForName("hadOverflow"), ARRAY_INDEX_NONE, &overflow);
  FlexPutReal(o, "direction", b.direction);
  // The arrays are ordered left 0, top 1, right 2, bottom 3, while the members are written as
  // left, right, top, bottom. That is why the indexes run 0, 2, 1, 3 here and for the margins.
  FlexPutReal(o, "paddingLeft", b.padding[0]);
  FlexPutReal(o, "paddingRight", b.padding[2]);
  FlexPutReal(o, "paddingTop", b.padding[1]);
  FlexPutReal(o, "paddingBottom", b.padding[3]);
  FlexPutReal(o, "marginLeft", b.margin[0]);
  FlexPutReal(o, "marginRight", b.margin[2]);
  FlexPutReal(o, "marginTop", b.margin[1]);
  FlexPutReal(o, "marginBottom", b.margin[3]);
}

// ---- style getters -------------------------------------------------------------------------

template <FlexEnumProp P>
void FlexGetEnum(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  // The property is a template argument, so each instance has the plain built-in signature and can
  // stand in the table as an ordinary function pointer. A new enum property needs table entries
  // but no new function.
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) RValue_SetReal(result, FlexNode_GetEnum(node, P));
}

// Values pass through float on the way in, so a script that sets 0.1 reads back about 0.100000001.
// Scripts should not compare these for exact equality.
template <FlexFloatProp P>
void FlexGetFloat(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) RValue_SetReal(result, FlexNode_GetFloat(node, P));
}

template <FlexLengthProp P>
void FlexGetLength(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) FlexLengthStruct(result, FlexNode_GetLength(node, P));
}

// flexpanel_node_style_get_position is registered with one argument and reads
// two: a missing edge reads as undefined, as the call mechanism pads.
template <FlexEdgeProp P>
void FlexGetEdge(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  RValue missing{};
  RValue_InitUndefined(&missing);
  const FlexValue v = FlexNode_GetEdge(node, P, argc >= 2 ? ZqrGI32(args, 1) : ZqrGI32(&missing, 0));
  // flexpanel_node_style_set_border stores points only, so the border is returned as a bare
  // number. Margin, padding and position return the struct with value and unit.
  if (P == FlexEdgeProp::Border) {
    RValue_SetReal(result, v.value);
  } else {
    FlexLengthStruct(result, v);
  }
}

// The gap is a bare number in both directions; neither this getter nor its setter has a unit.
void F_FlexpanelNodeStyleGetGap(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) RValue_SetReal(result, FlexNode_GetGap(node, ZqrGI32(args, 1)));
}

// ---- style setters -------------------------------------------------------------------------

template <FlexEnumProp P>
void FlexSetEnum(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) FlexNode_SetEnum(node, P, ZqrGI32(args, 1));
}

template <FlexFloatProp P>
void FlexSetFloat(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CFlexNode* node = FlexNodeArg(args, 0, 0)) FlexNode_SetFloat(node, P, FlexArgFloat(args, 1));
}

// Units 1 points and 2 percent; 3 auto where the property takes it; for
// width and height any other unit means auto, elsewhere nothing changes.
template <FlexLengthProp P>
void FlexSetLengthUnit(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  // Value and unit are both read before the unit is examined. The value is therefore converted
  // even where auto then discards it.
  const float value = FlexArgFloat(args, 1);
  const int32_t unit = ZqrGI32(args, 2);
  if (unit == FLEX_UNIT_POINT || unit == FLEX_UNIT_PERCENT) {
    FlexNode_SetLength(node, P, FlexValue{value, unit});
  } else if (P == FlexLengthProp::Width || P == FlexLengthProp::Height ||
             (P == FlexLengthProp::FlexBasis && unit == FLEX_UNIT_AUTO)) {
    FlexNode_SetLength(node, P, FlexValue{0, FLEX_UNIT_AUTO});
  }
}

template <FlexEdgeProp P>
void FlexSetEdgePoints(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  // The edge is read into a local first because C++ does not fix the order in which call arguments
  // are evaluated. This way the script's arguments are read, and any errors raised, from left to
  // right.
  const int32_t edge = ZqrGI32(args, 1);
  FlexNode_SetEdge(node, P, edge, FlexValue{FlexArgFloat(args, 2), FLEX_UNIT_POINT});
}

void F_FlexpanelNodeStyleSetPosition(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  const int32_t edge = ZqrGI32(args, 1);
  const float value = FlexArgFloat(args, 2);
  const int32_t unit = ZqrGI32(args, 3);
  // Auto and unknown units leave the edge as it was, so this call can't reset a position that was
  // set earlier.
  if (unit == FLEX_UNIT_POINT || unit == FLEX_UNIT_PERCENT)
    FlexNode_SetEdge(node, FlexEdgeProp::Position, edge, FlexValue{value, unit});
}

void F_FlexpanelNodeStyleSetGap(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CFlexNode* node = FlexNodeArg(args, 0, 0);
  if (!node) return;
  // Read into a local for the same reason as the edge in FlexSetEdgePoints: the gutter has to be
  // read before the value.
  const int32_t gutter = ZqrGI32(args, 1);
  FlexNode_SetGap(node, gutter, FlexArgFloat(args, 2));
}

// Each entry pairs a script name with its function and argument count. The three entries with -1
// take a varying number and test argc themselves; a function that indexes args directly relies on
// the count given here.
const BuiltinListEntry kFlexPanelGroup[] = {
    {"flexpanel_create_node", F_FlexpanelCreateNode, -1},
    {"flexpanel_delete_node", F_FlexpanelDeleteNode, -1},
    {"flexpanel_node_insert_child", F_FlexpanelNodeInsertChild, 3},
    {"flexpanel_node_remove_child", F_FlexpanelNodeRemoveChild, 2},
    {"flexpanel_node_remove_all_children", F_FlexpanelNodeRemoveAllChildren, 1},
    {"flexpanel_node_get_num_children", F_FlexpanelNodeGetNumChildren, 1},
    {"flexpanel_node_get_child", F_FlexpanelNodeGetChild, 2},
    {"flexpanel_node_get_child_hash", F_FlexpanelNodeGetChildHash, 2},
    {"flexpanel_node_get_struct", F_FlexpanelNodeGetStruct, 1},
    {"flexpanel_node_get_parent", F_FlexpanelNodeGetParent, 1},
    {"flexpanel_node_get_name", F_FlexpanelNodeGetName, 1},
    {"flexpanel_node_set_name", F_FlexpanelNodeSetName, 2},
    {"flexpanel_node_get_data", F_FlexpanelNodeGetData, 1},
    {"flexpanel_node_set_data", F_FlexpanelNodeSetData, 2},
    {"flexpanel_calculate_layout", F_FlexpanelCalculateLayout, 4},
    {"flexpanel_node_layout_get_position", F_FlexpanelNodeLayoutGetPosition, -1},
    {"flexpanel_node_style_get_align_content", FlexGetEnum<FlexEnumProp::AlignContent>, 1},
    {"flexpanel_node_style_get_align_items", FlexGetEnum<FlexEnumProp::AlignItems>, 1},
    {"flexpanel_node_style_get_align_self", FlexGetEnum<FlexEnumProp::AlignSelf>, 1},
    {"flexpanel_node_style_get_aspect_ratio", FlexGetFloat<FlexFloatProp::AspectRatio>, 1},
    {"flexpanel_node_style_get_display", FlexGetEnum<FlexEnumProp::Display>, 1},
    {"flexpanel_node_style_get_flex", FlexGetFloat<FlexFloatProp::Flex>, 1},
    {"flexpanel_node_style_get_flex_grow", FlexGetFloat<FlexFloatProp::FlexGrow>, 1},
    {"flexpanel_node_style_get_flex_shrink", FlexGetFloat<FlexFloatProp::FlexShrink>, 1},
    {"flexpanel_node_style_get_flex_basis", FlexGetLength<FlexLengthProp::FlexBasis>, 1},
    {"flexpanel_node_style_get_flex_direction", FlexGetEnum<FlexEnumProp::FlexDirection>, 1},
    {"flexpanel_node_style_get_flex_wrap", FlexGetEnum<FlexEnumProp::FlexWrap>, 1},
    {"flexpanel_node_style_get_gap", F_FlexpanelNodeStyleGetGap, 2},
    {"flexpanel_node_style_get_position", FlexGetEdge<FlexEdgeProp::Position>, 1},
    {"flexpanel_node_style_get_justify_content", FlexGetEnum<FlexEnumProp::JustifyContent>, 1},
    {"flexpanel_node_style_get_direction", FlexGetEnum<FlexEnumProp::Direction>, 1},
    {"flexpanel_node_style_get_margin", FlexGetEdge<FlexEdgeProp::Margin>, 2},
    {"flexpanel_node_style_get_padding", FlexGetEdge<FlexEdgeProp::Padding>, 2},
    {"flexpanel_node_style_get_border", FlexGetEdge<FlexEdgeProp::Border>, 2},
    {"flexpanel_node_style_get_position_type", FlexGetEnum<FlexEnumProp::PositionType>, 1},
    {"flexpanel_node_style_get_min_width", FlexGetLength<FlexLengthProp::MinWidth>, 1},
    {"flexpanel_node_style_get_max_width", FlexGetLength<FlexLengthProp::MaxWidth>, 1},
    {"flexpanel_node_style_get_min_height", FlexGetLength<FlexLengthProp::MinHeight>, 1},
    {"flexpanel_node_style_get_max_height", FlexGetLength<FlexLengthProp::MaxHeight>, 1},
    {"flexpanel_node_style_get_width", FlexGetLength<FlexLengthProp::Width>, 1},
    {"flexpanel_node_style_get_height", FlexGetLength<FlexLengthProp::Height>, 1},
    {"flexpanel_node_style_set_align_content", FlexSetEnum<FlexEnumProp::AlignContent>, 2},
    {"flexpanel_node_style_set_align_items", FlexSetEnum<FlexEnumProp::AlignItems>, 2},
    {"flexpanel_node_style_set_align_self", FlexSetEnum<FlexEnumProp::AlignSelf>, 2},
    {"flexpanel_node_style_set_aspect_ratio", FlexSetFloat<FlexFloatProp::AspectRatio>, 2},
    {"flexpanel_node_style_set_display", FlexSetEnum<FlexEnumProp::Display>, 2},
    {"flexpanel_node_style_set_flex", FlexSetFloat<FlexFloatProp::Flex>, 2},
    {"flexpanel_node_style_set_flex_grow", FlexSetFloat<FlexFloatProp::FlexGrow>, 2},
    {"flexpanel_node_style_set_flex_shrink", FlexSetFloat<FlexFloatProp::FlexShrink>, 2},
    {"flexpanel_node_style_set_flex_basis", FlexSetLengthUnit<FlexLengthProp::FlexBasis>, 3},
    {"flexpanel_node_style_set_flex_direction", FlexSetEnum<FlexEnumProp::FlexDirection>, 2},
    {"flexpanel_node_style_set_flex_wrap", FlexSetEnum<FlexEnumProp::FlexWrap>, 2},
    {"flexpanel_node_style_set_gap", F_FlexpanelNodeStyleSetGap, 3},
    {"flexpanel_node_style_set_position", F_FlexpanelNodeStyleSetPosition, 4},
    {"flexpanel_node_style_set_justify_content", FlexSetEnum<FlexEnumProp::JustifyContent>, 2},
    {"flexpanel_node_style_set_direction", FlexSetEnum<FlexEnumProp::Direction>, 2},
    {"flexpanel_node_style_set_margin", FlexSetEdgePoints<FlexEdgeProp::Margin>, 3},
    {"flexpanel_node_style_set_padding", FlexSetEdgePoints<FlexEdgeProp::Padding>, 3},
    {"flexpanel_node_style_set_border", FlexSetEdgePoints<FlexEdgeProp::Border>, 3},
    {"flexpanel_node_style_set_position_type", FlexSetEnum<FlexEnumProp::PositionType>, 2},
    {"flexpanel_node_style_set_min_width", FlexSetLengthUnit<FlexLengthProp::MinWidth>, 3},
    {"flexpanel_node_style_set_max_width", FlexSetLengthUnit<FlexLengthProp::MaxWidth>, 3},
    {"flexpanel_node_style_set_min_height", FlexSetLengthUnit<FlexLengthProp::MinHeight>, 3},
    {"flexpanel_node_style_set_max_height", FlexSetLengthUnit<FlexLengthProp::MaxHeight>, 3},
    {"flexpanel_node_style_set_width", FlexSetLengthUnit<FlexLengthProp::Width>, 3},
    {"flexpanel_node_style_set_height", FlexSetLengthUnit<FlexLengthProp::Height>, 3},
};
// Adding or removing a built-in fails to compile until this number is changed too, which guards
// against an entry lost in an edit.
static_assert(sizeof(kFlexPanelGroup) / sizeof(kFlexPanelGroup[0]) == 66, "the flex-panel group holds 66 entries");

}  // namespace

// The table is the only link between the script names and the functions above, which are private
// to this file.
void FlexPanel_RegisterBuiltins() { BuiltinGroup_RegisterList(kFlexPanelGroup); }
