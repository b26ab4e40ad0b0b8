// Flex panels as scripts see them: the node table that gives every layout
// node an id and a handle, the record each node carries (name, data struct),
// and the description structs (or their JSON text) that set a whole tree.
// Invariants: ids are handed out once and never reused; a table entry is
// filled exactly while its node lives; a node's data struct stays in the
// global object container exactly while it is attached; a description is
// checked for its depth and node count before any of it is applied.
#pragma once

#include <cstdint>

#include "engine/room/flex/FlexLayout.h"
#include "engine/value/RValue.h"

constexpr uint32_t REFTYPE_FLEXPANEL = 0x8000007;
// Bounds of one description: levels of "nodes" and nodes in all.
constexpr int32_t kFlexMaxDescriptionDepth = 128;
constexpr int32_t kFlexMaxDescriptionNodes = 65536;

class FlexNodeInfo {
 public:
  explicit FlexNodeInfo(int32_t nodeId) : id(nodeId) {}
  ~FlexNodeInfo();
  FlexNodeInfo(const FlexNodeInfo&) = delete;
  FlexNodeInfo& operator=(const FlexNodeInfo&) = delete;

  void SetName(const char* text);
  // Null detaches the current data struct.
  void SetData(ZqrObjectBase* object);

  char* name = nullptr;
  ZqrObjectBase* data = nullptr;
  uint32_t nameId = 0;
  int32_t id;
};

// The node table.
struct FlexNodeTable {
  void** nodes = nullptr;  // CFlexNode*, typed for the ranged reference reader
  int32_t capacity = 0;
  int32_t nextId = 0;
};
extern FlexNodeTable FlexNode_Table;

// Resolves the key ids on first use; a new node with its record, or null.
CFlexNode* FlexPanel_CreateNode();
FlexNodeInfo* FlexPanel_Info(const CFlexNode* node);
// The live node of an id, or null.
CFlexNode* FlexPanel_NodeById(int32_t id);
// Releases the node's record and empties its table entry (the layout node
// itself is the caller's to free).
void FlexPanel_ReleaseNode(CFlexNode* node);
// Deletes a node alone or with its subtree, releasing every record.
void FlexPanel_DeleteNode(CFlexNode* node, bool recursive);

// Applies a description; false when an unknown key was met anywhere in it
// or the description is too deep or too large (then nothing is applied).
// The reason is kept as the last error.
bool FlexPanel_ApplyStruct(CFlexNode* node, const RValue* value);
// out (uninitialised) := the node and its subtree as a description struct.
void FlexPanel_NodeToStruct(CFlexNode* node, RValue* out);
// Depth-first, the node first: the first node named text, or (text null)
// whose nameId equals id.
CFlexNode* FlexPanel_FindByName(CFlexNode* node, const char* text, uint32_t id);
// The text of the last refused description, or null.
const char* FlexPanel_LastError();

// Length values: a string ("50%", "8px", "auto" where allowed), a real, or
// anything RValue_GetReal converts.
void FlexPanel_SetLength(CFlexNode* node, const RValue* value, FlexLengthProp prop);
void FlexPanel_SetEdgeLength(CFlexNode* node, const RValue* value, FlexEdgeProp prop, int32_t edge);
// Writes a length member into a struct (nothing for an undefined length).
void FlexPanel_WriteLength(ZqrObjectBase* object, int32_t key, FlexValue value);

// A script number as a float: out-of-range values become infinities, not
// undefined conversions.
float FlexPanel_ToFloat(double d);

// Registers the 66 flexpanel_ built-ins (the miscellaneous group calls it first).
void FlexPanel_RegisterBuiltins();
