// Rollback input definitions, sampling, synchronised fields and mock input.
// Invariant: a definition that would not fit the session's input record is
// refused whole, so the packed size always fits ROLLBACK_INPUT_MAX_BYTES.
#include "engine/net/rollback/RollbackInput.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "engine/net/rollback/RollbackVars.h"
#include "engine/platform/Console.h"
#include "engine/run/Gamepad.h"
#include "engine/run/IO.h"
#include "engine/run/ViewMapping.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

// Packs local devices into a compact bit field and turns each player's synchronised field back
// into a script struct. A definition fixes the entries and their order, and packing and unpacking
// both walk it, so a field carries no labels or offsets. All state lives in this one global. The
// definition must come before RollbackInput_AllocateBuffers, which takes its sizes from inputSize.
// Each frame RollbackInput_CommitSynced splits the shared blocks into per-player fields, and
// RollbackInput_GetStruct compares the current field with the previous one to find presses and
// releases.
RollbackInputState RollbackInput;

namespace {

// Bits needed for a value: halve down to 1, counting the steps.
constexpr int32_t RollbackBitsFor(int32_t value) {
  // Starts at 1, so 0 and 1 still take one bit. For 250 the halvings run 125, 62, 31, 15, 7, 3, 1,
  // which is seven steps and gives 8 bits.
  int32_t bits = 1;
  while (value > 1) {
    value /= 2;
    ++bits;
  }
  return bits;
}
// Packing multiplies by these scales and unpacking divides by them, so a changed scale must reach
// both sides. A trigger travels as 0 to 250, in steps of 0.004.
constexpr int32_t kTriggerScale = 250;
// An axis travels as 0 to 500 with its centre at 250, which is again a step of 0.004 over the
// range -1 to 1.
constexpr int32_t kAxisScale = 500;
constexpr int32_t kTriggerBits = RollbackBitsFor(kTriggerScale);
constexpr int32_t kAxisBits = RollbackBitsFor(kAxisScale);
// Fourteen bits hold 0 to 16383; a window coordinate survives packing only inside that range.
constexpr int32_t kWindowMouseBits = RollbackBitsFor(16000);
static_assert(kTriggerBits == 8 && kAxisBits == 9 && kWindowMouseBits == 14, "field widths");

bool RollbackIsTrigger(int32_t code) { return code == ROLLBACK_KEY_GP_TRIGGER_L || code == ROLLBACK_KEY_GP_TRIGGER_R; }
bool RollbackIsAxis(int32_t code) { return code >= ROLLBACK_KEY_GP_AXIS_FIRST && code <= ROLLBACK_KEY_GP_AXIS_LAST; }
// The triggers and axes lie inside the gamepad code range, so they are cut out here; what is left
// is on or off and fits one bit.
bool RollbackIsGamepadButton(int32_t code) {
  return code >= ROLLBACK_KEY_GP_FIRST && code <= ROLLBACK_KEY_GP_AXIS_LAST && !RollbackIsTrigger(code) &&
         !RollbackIsAxis(code);
}
bool RollbackIsMouseButton(int32_t code) { return code >= 1 && code <= 5; }
bool RollbackHasGamepad() { return Gamepad_Slot(0) != nullptr; }

// The range test comes first because codes come from scripts and index the key tables directly. A
// code outside the tables reads as not held.
bool RollbackKeyHeld(int32_t code) { return code >= 0 && code < kIO_Keys && IO_Frame.held[code] != 0; }
bool RollbackKeyPressed(int32_t code) { return code >= 0 && code < kIO_Keys && IO_Frame.pressed[code] != 0; }
bool RollbackKeyReleased(int32_t code) { return code >= 0 && code < kIO_Keys && IO_Frame.released[code] != 0; }

int32_t RollbackRoomMouse(bool y) {
  int32_t rx = 0, ry = 0;
  Window_MouseToRoom(IO_Frame.mouseX, IO_Frame.mouseY, &rx, &ry);
  return y ? ry : rx;
}

// The value one entry samples, before packing.
uint32_t RollbackSampleEntry(int32_t code) {
  if (RollbackIsMouseButton(code)) return IO_MouseButtonDown(code, 0) ? 1u : 0u;
  if (RollbackIsTrigger(code)) {
    if (!RollbackHasGamepad()) return 0;
    // The clamp keeps the scaled value at 250 or less, which fits 8 bits. The cast drops the
    // fraction: 0.5 gives 125, and 0.999 gives 249.
    const float v = std::clamp(Gamepad_ButtonValue(0, code), 0.0f, 1.0f);
    return static_cast<uint32_t>(v * kTriggerScale);
  }
  if (RollbackIsAxis(code)) {
    if (!RollbackHasGamepad()) return 0;
    const float v = std::clamp(Gamepad_AxisValue(0, code), -1.0f, 1.0f);
    // Shifts -1..1 to 0..2, then scales by 250: -1 gives 0, the rest position 0 gives 250 and 1
    // gives 500.
    return static_cast<uint32_t>((v + 1.0f) * kAxisScale * 0.5f);
  }
  if (RollbackIsGamepadButton(code)) return RollbackHasGamepad() && Gamepad_ButtonCheck(0, code) ? 1u : 0u;
  switch (code) {
    case ROLLBACK_KEY_MOUSE_ROOM_X:
      // Room coordinates can be negative. The cast keeps all 32 bits and RollbackInput_GetStruct
      // casts back, so -5 travels as 0xFFFFFFFB and returns as -5.
      return static_cast<uint32_t>(RollbackRoomMouse(false));
    case ROLLBACK_KEY_MOUSE_ROOM_Y:
      return static_cast<uint32_t>(RollbackRoomMouse(true));
    case ROLLBACK_KEY_MOUSE_WINDOW_X:
      return static_cast<uint32_t>(IO_Frame.mouseX);
    case ROLLBACK_KEY_MOUSE_WINDOW_Y:
      return static_cast<uint32_t>(IO_Frame.mouseY);
    case ROLLBACK_KEY_WHEEL_UP:
      return IO_MouseWheelUp(0) ? 1u : 0u;
    case ROLLBACK_KEY_WHEEL_DOWN:
      return IO_MouseWheelDown(0) ? 1u : 0u;
    default:
      return RollbackKeyHeld(code) ? 1u : 0u;
  }
}

// Position 0 is the lowest bit of byte 0, the same numbering as in RollbackInput_WriteBits. A
// position past the end reads as false.
bool RollbackReadBit(const RollbackInputBuffer& field, int32_t position) {
  const size_t byte = static_cast<size_t>(position) / 8;
  return byte < field.data.size() && ((field.data[byte] >> (position % 8)) & 1u) != 0;
}

void RollbackNewStruct(RValue* out) {
  out->flags = 0;  // held, not owned
  RValue_NewStruct(out);
}

// Lets several codes share one label: a value of zero counts as unset, so the first nonzero value
// in definition order wins. With "jump" on codes 32 and 38, holding only 38 first stores 0 and
// then 1; holding only 32 stores 1, and the later 0 is ignored.
void RollbackSetIfUnset(ZqrObjectBase* object, std::map<std::string, double>* seen, const std::string& label,
                        double value) {
  auto it = seen->find(label);
  if (it != seen->end() && it->second != 0.0) return;
  object->SetNamedReal(label.c_str(), value, RVALUE_FLAG_ALL_PROPERTIES);
  (*seen)[label] = value;
}

// Writes without looking at earlier values, unlike RollbackSetIfUnset, so a mock replaces what the
// synchronised field put under the same label.
void RollbackSetBools(ZqrObjectBase* object, const std::string& label, bool held, bool pressed, bool released) {
  object->SetNamedBool(label.c_str(), held ? 1 : 0, RVALUE_FLAG_ALL_PROPERTIES);
  object->SetNamedBool((label + "_pressed").c_str(), pressed ? 1 : 0, RVALUE_FLAG_ALL_PROPERTIES);
  object->SetNamedBool((label + "_released").c_str(), released ? 1 : 0, RVALUE_FLAG_ALL_PROPERTIES);
}

// Reads the live devices, not the packed fields, so mock values are neither scaled nor cut to a
// width. Without a gamepad in slot 0 the gamepad branches write nothing and the synchronised value
// stays.
void RollbackApplyMock(ZqrObjectBase* object, const RollbackInputEntry& entry) {
  const int32_t code = entry.keyCode;
  const std::string& label = entry.label;
  if (RollbackIsMouseButton(code)) {
    RollbackSetBools(object, label, IO_MouseButtonDown(code, 0), IO_MouseButtonPressed(code, 0),
                     IO_MouseButtonReleased(code, 0));
  } else if (RollbackIsGamepadButton(code)) {
    if (RollbackHasGamepad())
      RollbackSetBools(object, label, Gamepad_ButtonCheck(0, code), Gamepad_ButtonPressed(0, code),
                       Gamepad_ButtonReleased(0, code));
  } else if (RollbackIsTrigger(code)) {
    if (RollbackHasGamepad())
      object->SetNamedReal(label.c_str(), Gamepad_ButtonValue(0, code), RVALUE_FLAG_ALL_PROPERTIES);
  } else if (RollbackIsAxis(code)) {
    if (RollbackHasGamepad())
      object->SetNamedReal(label.c_str(), Gamepad_AxisValue(0, code), RVALUE_FLAG_ALL_PROPERTIES);
  } else if (code == ROLLBACK_KEY_MOUSE_ROOM_X || code == ROLLBACK_KEY_MOUSE_ROOM_Y) {
    object->SetNamedInt(label.c_str(), RollbackRoomMouse(code == ROLLBACK_KEY_MOUSE_ROOM_Y),
                        RVALUE_FLAG_ALL_PROPERTIES);
  } else if (code == ROLLBACK_KEY_MOUSE_WINDOW_X || code == ROLLBACK_KEY_MOUSE_WINDOW_Y) {
    object->SetNamedInt(label.c_str(), code == ROLLBACK_KEY_MOUSE_WINDOW_X ? IO_Frame.mouseX : IO_Frame.mouseY,
                        RVALUE_FLAG_ALL_PROPERTIES);
  } else {
    RollbackSetBools(object, label, RollbackKeyHeld(code), RollbackKeyPressed(code), RollbackKeyReleased(code));
  }
}

}  // namespace

// The single source of field widths: the size total, the sampler and the reader all add these up,
// so they agree on where each entry starts. One axis and one key take 9 + 1 = 10 bits.
int32_t RollbackInput_Width(int32_t keyCode) {
  if (RollbackIsTrigger(keyCode)) return kTriggerBits;
  if (RollbackIsAxis(keyCode)) return kAxisBits;
  if (keyCode == ROLLBACK_KEY_MOUSE_ROOM_X || keyCode == ROLLBACK_KEY_MOUSE_ROOM_Y) return 32;
  if (keyCode == ROLLBACK_KEY_MOUSE_WINDOW_X || keyCode == ROLLBACK_KEY_MOUSE_WINDOW_Y) return kWindowMouseBits;
  return 1;
}

void RollbackInput_Define(ZqrObjectBase* definition) {
  if (!RollbackVars_HasMap(definition)) {
    Error_Raise("Empty input definition.");
    return;
  }
  // Built aside: a refused definition leaves the old one in force.
  std::vector<RollbackInputEntry> entries;
  // Spans all labels, so a code may appear once in the whole definition, whether alone or inside
  // an array.
  std::set<int32_t> seen;
  int64_t totalBits = 0;
  // Returns false once it has raised the error, which tells the loops below to leave before
  // anything is stored.
  auto push = [&](const char* label, double real) {
    const int32_t code = static_cast<int32_t>(real);
    if (!seen.insert(code).second) {
      Error_Raise("Input definition contains constant %d twice which is not allowed.", code);
      return false;
    }
    totalBits += RollbackInput_Width(code);
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, code,
                           static_cast<int32_t>(totalBits));
    entries.push_back({label, code});
    return true;
  };
  for (const auto& [id, cell] : RollbackVars_Collect(definition)) {
    const char* label = Variable_GetName(definition, id);
    // The label becomes a std::string, which must not be built from a null pointer.
    if (label == nullptr) label = "";
    const uint32_t kind = RValue_Kind(cell);
    if (kind == VALUE_REAL) {
      if (!push(label, cell->real)) return;
    } else if (kind == VALUE_ARRAY) {
      // A null array counts as empty and adds no entries.
      const int32_t n = cell->arr ? cell->arr->length : 0;
      for (int32_t i = 0; i < n; ++i) {
        const RValue* element = &cell->arr->items[i];
        if (RValue_Kind(element) != VALUE_REAL) {
          Error_Raise("Input definition with label %s is not a real value or array of reals.", label);
          continue;
        }
        if (!push(label, element->real)) return;
      }
    } else {
      Error_Raise("Input definition with label %s is not a real value or array of reals.", label);
      return;
    }
  }
  // Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2 bytes, and 16 bits also give 2.
  const int64_t size = (totalBits + 7) / 8;
  if (size > ROLLBACK_INPUT_MAX_BYTES) {
    Error_Raise("Input definition is larger than 30 bytes.");
    return;
  }
  // Bit positions follow key codes, not the order in which the labels were collected, so two
  // definitions with the same codes share one layout.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const RollbackInputEntry& a, const RollbackInputEntry& b) { return a.keyCode < b.keyCode; });
  // Entries and size change together, since the size is worked out from these entries. The player
  // buffers keep their old size until RollbackInput_AllocateBuffers runs.
  RollbackInput.definition = std::move(entries);
  RollbackInput.inputSize = static_cast<int32_t>(size);
}

void RollbackInput_DefineDefault() {
  // A definition that is already in place wins over the default one.
  if (!RollbackInput.definition.empty()) return;
  RollbackInput.definition = {{"w", 87}, {"a", 65},     {"s", 83},  {"d", 68},    {"z", 90},    {"x", 88},
                              {"c", 67}, {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
  std::sort(RollbackInput.definition.begin(), RollbackInput.definition.end(),
            [](const RollbackInputEntry& a, const RollbackInputEntry& b) { return a.keyCode < b.keyCode; });
  // Counting entries as bits works because every default is a keyboard key of width 1: twelve keys
  // give (12 + 7) / 8 = 2 bytes. A wider entry here would need the sum of the widths.
  RollbackInput.inputSize = static_cast<int32_t>((RollbackInput.definition.size() + 7) / 8);
}

// Mock entries are never packed, so there is no size limit, no duplicate test and no sorting.
void RollbackInput_DefineMock(int32_t playerId, ZqrObjectBase* definition) {
  if (!RollbackVars_HasMap(definition)) {
    Error_Raise("Empty mock input definition for player_id %d.", playerId);
    return;
  }
  std::vector<RollbackInputEntry> entries;
  for (const auto& [id, cell] : RollbackVars_Collect(definition)) {
    const char* label = Variable_GetName(definition, id);
    if (label == nullptr) label = "";
    if (RValue_Kind(cell) != VALUE_REAL) Error_Raise("Mock definition contains non-real value.");
    const int32_t code = static_cast<int32_t>(RValue_GetReal(cell));
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", label, code,
                           playerId);
    entries.push_back({label, code});
  }
  // Replaces this player's whole mock list and leaves the other players' lists alone.
  RollbackInput.mock[playerId] = std::move(entries);
}

int32_t RollbackInput_GetSize() { return RollbackInput.inputSize; }

// Needs the final inputSize. With 2 bytes and 3 players the shared blocks take 6 bytes, and player
// 2 owns bytes 4 and 5. Calling again with the same sizes keeps the contents.
void RollbackInput_AllocateBuffers(int32_t players) {
  if (players < 0) players = 0;
  const size_t size = static_cast<size_t>(RollbackInput.inputSize);
  RollbackInput.players = players;
  RollbackInput.local.Resize(size);
  RollbackInput.playerCurrent.resize(static_cast<size_t>(players));
  RollbackInput.playerPrevious.resize(static_cast<size_t>(players));
  for (int32_t i = 0; i < players; ++i) {
    RollbackInput.playerCurrent[static_cast<size_t>(i)].Resize(size);
    RollbackInput.playerPrevious[static_cast<size_t>(i)].Resize(size);
  }
  RollbackInput.current.Resize(size * static_cast<size_t>(players));
  RollbackInput.previous.Resize(size * static_cast<size_t>(players));
}

// Zero bits are cleared as well as ones set, so old contents do not shine through. Writing 6
// (binary 110) in 3 bits at position 7 sets bit 7 of byte 0 and bit 0 of byte 1, and clears bit 1
// of byte 1.
void RollbackInput_WriteBits(uint8_t* field, int32_t bitPosition, int32_t width, uint32_t value) {
  for (int32_t k = 0; k < width; ++k) {
    const uint32_t bit = (value >> (width - 1 - k)) & 1u;
    const int32_t p = bitPosition + k;
    uint8_t& byte = field[p / 8];
    if (bit)
      byte = static_cast<uint8_t>(byte | (1u << (p % 8)));
    else
      byte = static_cast<uint8_t>(byte & ~(1u << (p % 8)));
  }
}

const uint8_t* RollbackInput_SampleLocal() {
  std::vector<uint8_t>& field = RollbackInput.local.data;
  // Zeroing the whole field also fixes the padding bits after the last entry, so equal inputs give
  // equal bytes.
  field.assign(static_cast<size_t>(RollbackInput.inputSize), 0);
  int32_t position = 0;
  for (const RollbackInputEntry& entry : RollbackInput.definition) {
    const int32_t width = RollbackInput_Width(entry.keyCode);
    // Stops before an entry that would end outside the field. With 2 bytes, position 10 and width
    // 8, (10 + 8 + 7) / 8 is 3, so the loop ends.
    if ((position + width + 7) / 8 > static_cast<int32_t>(field.size())) break;
    RollbackInput_WriteBits(field.data(), position, width, RollbackSampleEntry(entry.keyCode));
    position += width;
  }
  return field.data();
}

// Expects RollbackInput.current to hold the new frame for all players, and the previous block to
// hold what the last commit left there.
void RollbackInput_CommitSynced() {
  const size_t size = static_cast<size_t>(RollbackInput.inputSize);
  for (int32_t i = 0; i < RollbackInput.players; ++i) {
    const size_t at = size * static_cast<size_t>(i);
    RollbackInputBuffer& prev = RollbackInput.playerPrevious[static_cast<size_t>(i)];
    RollbackInputBuffer& cur = RollbackInput.playerCurrent[static_cast<size_t>(i)];
    // The size tests skip a player whose buffers no longer match inputSize, as after a new
    // definition without a new allocation.
    if (at + size <= RollbackInput.previous.data.size() && prev.data.size() == size)
      std::memcpy(prev.data.data(), RollbackInput.previous.data.data() + at, size);
    if (at + size <= RollbackInput.current.data.size() && cur.data.size() == size)
      std::memcpy(cur.data.data(), RollbackInput.current.data.data() + at, size);
  }
  // Must follow the loop. Done earlier, both fields of a player would hold the same frame and no
  // press or release would ever show.
  RollbackInput.previous.data = RollbackInput.current.data;
}

// Undoes RollbackInput_WriteBits and moves the position on by the entry's width. It does not check
// bounds; the caller must know that the whole entry lies inside the field.
uint32_t RollbackInput_ReadField(const uint8_t* field, int32_t keyCode, int32_t* bitPosition) {
  const int32_t width = RollbackInput_Width(keyCode);
  uint32_t value = 0;
  for (int32_t k = 0; k < width; ++k) {
    const int32_t p = *bitPosition + k;
    value = (value << 1) | ((field[p / 8] >> (p % 8)) & 1u);
  }
  *bitPosition += width;
  return value;
}

void RollbackInput_GetStruct(RValue* out, int32_t playerId, bool includeMock) {
  // Made before the range check, so the caller gets a valid empty struct even when the player is
  // refused.
  RollbackNewStruct(out);
  if (playerId < 0 || playerId >= RollbackInput.players) {
    Error_Raise("Input player_id %d is out of range.", playerId);
    return;
  }
  ZqrObjectBase* object = out->obj;
  const RollbackInputBuffer& current = RollbackInput.playerCurrent[static_cast<size_t>(playerId)];
  const RollbackInputBuffer& previous = RollbackInput.playerPrevious[static_cast<size_t>(playerId)];
  std::map<std::string, double> seen;
  int32_t position = 0;
  const int32_t limit = static_cast<int32_t>(current.data.size()) * 8;
  for (const RollbackInputEntry& entry : RollbackInput.definition) {
    const int32_t code = entry.keyCode;
    // Keeps RollbackInput_ReadField inside the buffer when the definition has outgrown it; the
    // remaining labels are then absent from the struct.
    if (position + RollbackInput_Width(code) > limit) break;
    if (code >= ROLLBACK_KEY_MOUSE_ROOM_X && code <= ROLLBACK_KEY_MOUSE_WINDOW_Y) {
      const uint32_t v = RollbackInput_ReadField(current.data.data(), code, &position);
      RollbackSetIfUnset(object, &seen, entry.label, static_cast<double>(static_cast<int32_t>(v)));
    } else if (RollbackIsTrigger(code)) {
      const uint32_t v = RollbackInput_ReadField(current.data.data(), code, &position);
      RollbackSetIfUnset(object, &seen, entry.label, static_cast<double>(v) / kTriggerScale);
    } else if (RollbackIsAxis(code)) {
      const uint32_t v = RollbackInput_ReadField(current.data.data(), code, &position);
      // Reverses the sampling: 250 gives 250 / 500 * 2 - 1 = 0, and 500 gives 1.
      RollbackSetIfUnset(object, &seen, entry.label, static_cast<double>(v) / kAxisScale * 2.0 - 1.0);
    } else {
      // Both frames are read at the same position, which is only moved on afterwards. Down now and
      // up before is a press; the reverse is a release.
      const bool c = RollbackReadBit(current, position);
      const bool q = RollbackReadBit(previous, position);
      ++position;
      RollbackSetIfUnset(object, &seen, entry.label, c ? 1.0 : 0.0);
      RollbackSetIfUnset(object, &seen, entry.label + "_pressed", c && !q ? 1.0 : 0.0);
      RollbackSetIfUnset(object, &seen, entry.label + "_released", q && !c ? 1.0 : 0.0);
    }
  }
  if (!includeMock) return;
  auto it = RollbackInput.mock.find(playerId);
  if (it == RollbackInput.mock.end()) return;
  // Runs last so that mock values overwrite the synchronised ones.
  for (const RollbackInputEntry& entry : it->second) RollbackApplyMock(object, entry);
}

// Keeps the definition and its size, so buffers can be allocated again without defining anew. With
// players at 0, RollbackInput_CommitSynced does nothing and RollbackInput_GetStruct refuses every
// player.
void RollbackInput_Clear() {
  RollbackInput.mock.clear();
  RollbackInput.playerCurrent.clear();
  RollbackInput.playerPrevious.clear();
  RollbackInput.players = 0;
}

void RollbackInput_Reset() { RollbackInput = RollbackInputState{}; }
