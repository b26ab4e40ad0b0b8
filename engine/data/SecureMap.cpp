// ds_map_secure_*: a map as its compact JSON text (with the terminator) in
// Base64, behind the 80-character machine prefix. Invariant: a load reads
// only bytes that are there (from the file's start or the buffer's position
// to its end) and makes a map only when all 80 prefix characters match this
// machine's; what follows the prefix is outside data and only ever parsed.
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsBuiltins.h"
#include "engine/data/DsBuiltinsInternal.h"
#include "engine/data/DsCore.h"
#include "engine/data/FileLoadSave.h"
#include "engine/data/FileRoots.h"
#include "engine/data/Json.h"
#include "engine/data/MachineKey.h"
#include "engine/data/SecureMap.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Hash.h"

namespace {

// The bytes a save writes: prefix, then Base64 of the text and its zero.
bool SecureMapBytes(const RValue* args, std::string* out) {
  const int32_t index = DsArgs_RangeIndex(args, 0, REFTYPE_DS_MAP, &DsMapTable);
  std::string text;
  if (!Json_DsMapToText(index, &text)) text = "{ }";
  const std::size_t length = text.size() + 1;  // the terminator is encoded too
  if (length > static_cast<std::size_t>(INT32_MAX / 4 * 3 - 8)) return false;
  const int32_t room = static_cast<int32_t>((length + 2) / 3 * 4 + 1);
  std::vector<char> encoded(static_cast<std::size_t>(room));
  const int32_t written = Base64_EncodeToBuffer(text.c_str(), static_cast<int32_t>(length), encoded.data(), room);
  if (written < 0) return false;
  *out = MachineKey_SecureMapPrefix();
  out->append(encoded.data(), static_cast<std::size_t>(written));
  return true;
}

// The real 0 when the file was written; false, with the error line, when
// it was not (0 alone would read the same either way).
void F_DsMapSecureSave(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0.0);
  if (!DsArgs_Exactly(argc, 2)) return;
  const char* name = ZqrGS(args, 1);
  std::string bytes;
  if (!SecureMapBytes(args, &bytes)) {
    Platform_ConsolePrintf(PlatformConsole::Error, "Error! could not save '%s': the map's text is too long\n",
                           name != nullptr ? name : "");
    RValue_SetBool(result, 0);
    return;
  }
  // The file writer tells its own failures on the error console.
  if (!LoadSave_WriteSaveFile(name, bytes.data(), bytes.size())) RValue_SetBool(result, 0);
}

void F_DsMapSecureSaveBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1.0);
  if (!DsArgs_Exactly(argc, 2)) return;
  IBuffer* buffer = Buffer_Get(static_cast<int32_t>(ZqrGRef(args, 1, BUFFER_REF_TYPE, nullptr, true, true)));
  std::string bytes;
  if (buffer == nullptr || !SecureMapBytes(args, &bytes)) return;
  RValue text;
  text.flags = 0;
  RValue_InitString(&text, bytes.c_str());
  const int32_t written = buffer->Write(BUFFER_TEXT, &text);
  RValue_Free(&text);
  RValue_SetReal(result, written);
}

void ReturnSecureLoad(RValue* result, int32_t outcome) {
  RValue_Free(result);
  if (outcome == kSecureMapNoMap)
    RValue_InitReal(result, -1.0);
  else
    RValue_InitRef(result, REFTYPE_DS_MAP, outcome);
}

void F_DsMapSecureLoad(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1.0);
  if (!DsArgs_Exactly(argc, 1)) return;
  LoadSaveFile* file = LoadSaveFile_Open(ZqrGS(args, 0), "rb");
  if (file == nullptr) return;
  const int32_t outcome = SecureMap_Decode(file->Data(), static_cast<std::size_t>(file->Size()));
  file->Discard();
  ReturnSecureLoad(result, outcome);
}

void F_DsMapSecureLoadBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1.0);
  if (!DsArgs_Exactly(argc, 1)) return;
  IBuffer* buffer = Buffer_Get(static_cast<int32_t>(ZqrGRef(args, 0, BUFFER_REF_TYPE, nullptr, true, true)));
  if (buffer == nullptr) return;
  // From the position to the end: nothing past the buffer is read.
  const int32_t start = buffer->kind == BUFFER_WRAP && buffer->size > 0
                            ? static_cast<int32_t>(Buffer_PositiveMod(buffer->position, buffer->size))
                            : buffer->position;
  const int32_t available = start >= 0 && start < buffer->size ? buffer->size - start : 0;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(available));
  const int32_t read = available > 0 ? buffer->ReadBytes(bytes.data(), 1, available) : 0;
  ReturnSecureLoad(result, SecureMap_Decode(bytes.data(), static_cast<std::size_t>(read)));
}

const DsBuiltinBody kSecureMapBodies[] = {
    {"ds_map_secure_save", &F_DsMapSecureSave},
    {"ds_map_secure_load", &F_DsMapSecureLoad},
    {"ds_map_secure_load_buffer", &F_DsMapSecureLoadBuffer},
    {"ds_map_secure_save_buffer", &F_DsMapSecureSaveBuffer},
};

}  // namespace

int32_t SecureMap_Decode(const uint8_t* bytes, std::size_t length) {
  if (length < kSecureMapPrefixLength) return kSecureMapNoMap;
  const std::string prefix = MachineKey_SecureMapPrefix();
  if (std::memcmp(bytes, prefix.data(), kSecureMapPrefixLength) != 0) return kSecureMapNoMap;
  const std::string text(reinterpret_cast<const char*>(bytes) + kSecureMapPrefixLength,
                         length - kSecureMapPrefixLength);
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 3)) return -1;
  const int32_t room = static_cast<int32_t>(text.size() * 3 / 4 + 4);
  std::vector<char> decoded(static_cast<std::size_t>(room));
  Base64_DecodeToBuffer(text.c_str(), room, decoded.data(), true);
  return Json_DecodeToDsMap(decoded.data(), -1);
}

void SecureMap_ProvideBuiltins() {
  for (const DsBuiltinBody& body : kSecureMapBodies) DsBuiltins_Provide(body.name, body.function);
}
