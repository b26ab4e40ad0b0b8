// Rollback inputs: the bit-field layout one definition gives every player,
// the sampling of the local devices into it, the per-player current and
// previous fields and the struct scripts read, plus mock inputs for a local
// sync tester.
// Invariants: the definition is sorted by key code and its packed size never
// exceeds the session's 30-byte input record; every buffer is zero-filled
// whenever its size changes; field i of a block is bytes [i * size, (i+1) * size).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/value/RValue.h"

class ZqrObjectBase;

// The session's per-player input record holds this many bytes.
constexpr int32_t ROLLBACK_INPUT_MAX_BYTES = 30;

// Key codes with a meaning of their own.
constexpr int32_t ROLLBACK_KEY_GP_FIRST = 32769;       // gp_face1
constexpr int32_t ROLLBACK_KEY_GP_TRIGGER_L = 32775;   // gp_shoulderlb
constexpr int32_t ROLLBACK_KEY_GP_TRIGGER_R = 32776;   // gp_shoulderrb
constexpr int32_t ROLLBACK_KEY_GP_AXIS_FIRST = 32785;  // gp_axislh
constexpr int32_t ROLLBACK_KEY_GP_AXIS_LAST = 32788;   // gp_axisrv
constexpr int32_t ROLLBACK_KEY_MOUSE_ROOM_X = 40960;
constexpr int32_t ROLLBACK_KEY_MOUSE_ROOM_Y = 40961;
constexpr int32_t ROLLBACK_KEY_MOUSE_WINDOW_X = 40962;
constexpr int32_t ROLLBACK_KEY_MOUSE_WINDOW_Y = 40963;
constexpr int32_t ROLLBACK_KEY_WHEEL_UP = 40964;
constexpr int32_t ROLLBACK_KEY_WHEEL_DOWN = 40965;

struct RollbackInputEntry {
  std::string label;
  int32_t keyCode;
};

struct RollbackInputBuffer {
  std::vector<uint8_t> data;
  // Zero-filled when the size changes; kept otherwise.
  void Resize(size_t size) {
    if (data.size() != size) data.assign(size, 0);
  }
};

struct RollbackInputState {
  std::vector<RollbackInputEntry> definition;
  int32_t inputSize = 0;
  int32_t players = 0;
  RollbackInputBuffer local;
  RollbackInputBuffer current;
  RollbackInputBuffer previous;
  std::vector<RollbackInputBuffer> playerCurrent;
  std::vector<RollbackInputBuffer> playerPrevious;
  std::map<int32_t, std::vector<RollbackInputEntry>> mock;
};
extern RollbackInputState RollbackInput;

// Width in bits of a key code's field.
int32_t RollbackInput_Width(int32_t keyCode);

void RollbackInput_Define(ZqrObjectBase* definition);
void RollbackInput_DefineDefault();
void RollbackInput_DefineMock(int32_t playerId, ZqrObjectBase* definition);
int32_t RollbackInput_GetSize();
void RollbackInput_AllocateBuffers(int32_t players);
const uint8_t* RollbackInput_SampleLocal();
void RollbackInput_CommitSynced();
uint32_t RollbackInput_ReadField(const uint8_t* field, int32_t keyCode, int32_t* bitPosition);
// Writes value's low `width` bits, most significant first, from bitPosition.
void RollbackInput_WriteBits(uint8_t* field, int32_t bitPosition, int32_t width, uint32_t value);
// out (uninitialised) := the struct of the player's inputs; the empty struct
// after the out-of-range error.
void RollbackInput_GetStruct(RValue* out, int32_t playerId, bool includeMock);
void RollbackInput_Clear();
// Back to no definition, no buffers (tests, game end).
void RollbackInput_Reset();
