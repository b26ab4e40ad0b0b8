// The records of the debugger wire: values, instances, struct members,
// variables, the interpreter's call stack, data-structure pages, textures and
// surfaces, and the paused and running state blocks. Invariants: every
// routine writes at the reply's position and reads nothing from it; callers
// pass live objects only (the link checks every address it receives); a page
// of a structure never reads outside the structure, whatever start it is given.
#pragma once

#include <cstdint>

class CInstance;
class IBuffer;
class ZqrObjectBase;
struct RValue;

// Variable ids below this were named to the debugger by the game-information
// reply; records name the others by text.
extern int32_t Debug_NamingThreshold;

// Pages: at most 50 elements per request, and whole grids of at most 400 cells.
constexpr int32_t kDebugRangeLimit = 50;
constexpr int32_t kDebugGridCellLimit = 400;

// Data-structure kinds of the wire.
enum DebugDsKind : int32_t {
  DEBUG_DS_LIST = 0,
  DEBUG_DS_MAP = 1,
  DEBUG_DS_STACK = 2,
  DEBUG_DS_QUEUE = 3,
  DEBUG_DS_PRIORITY = 4,
  DEBUG_DS_GRID = 5,
};

// Flags of the state requests.
constexpr int32_t DEBUG_STATE_ROOM_INSTANCES = 0x1;
constexpr int32_t DEBUG_STATE_RENDER = 0x2;
constexpr int32_t DEBUG_STATE_TEXTURES = 0x4;
constexpr int32_t DEBUG_STATE_GLOBALS = 0x8;
constexpr int32_t DEBUG_STATE_LOCALS = 0x10;
constexpr int32_t DEBUG_STATE_SELF = 0x20;
constexpr int32_t DEBUG_STATE_CALL_STACK = 0x40;

// u32 length + 1 and the text with its NUL; "<null>" for no text.
void Debug_WriteString(IBuffer* out, const char* text);
void Debug_WriteValue(IBuffer* out, const RValue* value);
void Debug_WriteVariablesById(IBuffer* out, ZqrObjectBase* object, bool flag);
void Debug_WriteInstanceVariables(IBuffer* out, CInstance* instance);
void Debug_WriteStructMembers(IBuffer* out, ZqrObjectBase* object);
void Debug_WriteGlobals(IBuffer* out, bool flag);
void Debug_WriteRoomInstances(IBuffer* out, bool flag);
void Debug_WriteInstance(IBuffer* out, CInstance* instance);
// The range header; returns the element count n (negative past the end) and
// moves *start to where the elements begin.
int32_t Debug_WriteRange(IBuffer* out, int32_t total, int32_t* start);
void Debug_ReadDsContents(IBuffer* out, int32_t kind, int32_t index, int32_t start);
void Debug_WriteDsCounts(IBuffer* out);
void Debug_WriteCallStack(IBuffer* out, bool flag);
void Debug_WriteTextures(IBuffer* out, bool flag);
// pendingError: the script error handed to the debugger (null: none).
void Debug_WritePausedState(IBuffer* out, int32_t flags, const char* pendingError);
void Debug_WriteRunningState(IBuffer* out, int32_t flags);
