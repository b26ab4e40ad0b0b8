// The audio chunks of the data file and the audio-group files. Invariants:
// sound asset index i is SOND entry i (a missing entry still takes its slot
// as "unused"); no description or data block reaching the library points
// outside the image or the group file it was read from, and a data block is
// handed over with exactly the bytes that follow it there; a group file's
// block is owned by the pending list until the library takes it, and freed
// by us whenever the library does not.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/MemoryManager.h"

namespace {

constexpr uint32_t kSoundEntryBytes = 40;
constexpr uint32_t kAudoTag = DataFile_Tag("AUDO");
constexpr uint32_t kGroupFileHeaderBytes = 20;

struct AudioGroupFile {
  AudioGroupFile* next = nullptr;
  std::string fileName;
  int32_t state = 2;
  uint8_t* contents = nullptr;
  uint32_t size = 0;
  int32_t group = 0;
};

AudioGroupFile* g_pendingGroupFiles = nullptr;

// The AUDO block at `offset` of an image of `size` bytes: its length word
// and data must lie inside. 0 when it does not.
uint64_t AudioBlockBytes(const uint8_t* image, uint64_t size, uint64_t offset) {
  if (offset > size || size - offset < 4) return 0;
  const uint64_t length = DataFile_GetU32(image + offset);
  if (length > size - offset - 4) return 0;
  return length + 4;
}

// The result check of the loaders: as Audio_CheckResult, but a failure is
// only ever printed. A script error thrown out of the data file's walk (or
// the tick's group step) would end start-up over one orphaned record.
int32_t AudioLoadCheck(int32_t code) {
  if (code == kAudioOk || code == kAudioNothingPending) return code;
  Platform_ConsolePrintf(PlatformConsole::Output, "Error: %s", ZqrAL_GetLastErrorText());
  return code;
}

void PrintFormatError(const AudioGroupFile& file, uint32_t tag, uint32_t size) {
  Platform_ConsolePrintf(PlatformConsole::Output, "Format error loading %s, id=%08x, size=%08x\n",
                         file.fileName.c_str(), tag, size);
}

// Hands one read group file to the library; false when it was refused (the
// block is then ours to free).
bool HandGroupFileOver(AudioGroupFile& file) {
  const uint8_t* data = file.contents;
  const uint32_t size = file.size;
  const uint32_t tag = size >= 12 ? DataFile_GetU32(data + 8) : 0;
  const uint32_t chunkSize = size >= 16 ? DataFile_GetU32(data + 12) : 0;
  if (size < kGroupFileHeaderBytes || chunkSize == 0 || tag != kAudoTag) {
    PrintFormatError(file, tag, chunkSize);
    return false;
  }
  const uint32_t count = DataFile_GetU32(data + 16);
  if (count > (size - kGroupFileHeaderBytes) / 4) {
    Platform_ConsolePrintf(PlatformConsole::Output, "%s: %u entries do not fit in the file (%u bytes)\n",
                           file.fileName.c_str(), count, size);
    PrintFormatError(file, tag, chunkSize);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = DataFile_GetU32(data + kGroupFileHeaderBytes + 4 * i);
    const uint8_t* block = nullptr;
    uint64_t bytes = 0;
    if (offset != 0) {
      bytes = AudioBlockBytes(data, size, offset);
      if (bytes == 0) {
        Platform_ConsolePrintf(PlatformConsole::Output,
                               "%s: entry %u at %u does not lie inside the file (%u bytes); refused\n",
                               file.fileName.c_str(), i, offset, size);
        continue;
      }
      block = data + offset;
    }
    AudioLoadCheck(ZqrAL_GroupSetAssetData(file.group, int32_t(i), block, bytes));
  }
  if (AudioLoadCheck(ZqrAL_GroupLoad(file.group, file.contents)) == kAudioOk) return true;
  // Not taken: nothing may keep pointing into the block we free.
  for (uint32_t i = 0; i < count; ++i) ZqrAL_GroupSetAssetData(file.group, int32_t(i), nullptr, 0);
  return false;
}

const char* GroupStateText(int32_t state) {
  switch (state) {
    case kAudioGroupLoading:
      return "currently loading";
    case kAudioGroupLoaded:
      return "already loaded";
    case kAudioGroupUnloading:
      return "currently unloading";
    default:
      return "in an unknown state";
  }
}

SoundDescription UnusedSound() {
  SoundDescription d;
  d.name = "unused";
  d.kind = 102;
  d.volume = 1.0f;
  d.audioGroup = -1;
  d.dataIndex = -1;
  d.duration = -1.0f;
  return d;
}

// Reads SOND entry i at file offset `at`; false (reported) when it is bad.
bool ReadSoundEntry(DataFileChunk& c, uint32_t i, uint32_t at, SoundDescription* d, char* path, size_t room) {
  if (!c.InImage(at, kSoundEntryBytes)) {
    c.RefuseRecord(i, at, "sound entry does not lie inside the file");
    return false;
  }
  const uint8_t* e = c.Image() + at;
  const uint32_t kind = DataFile_GetU32(e + 4);
  const char* name = nullptr;
  if (!c.Name(DataFile_GetU32(e), &name, at)) return false;
  d->name = name ? name : "";
  d->kind = int32_t(kind);
  std::memcpy(&d->volume, e + 20, 4);
  d->audioGroup = int32_t(DataFile_GetU32(e + 28));
  d->dataIndex = int32_t(DataFile_GetU32(e + 32));
  std::memcpy(&d->duration, e + 36, 4);
  d->filePath = nullptr;
  if (kind == 100) {
    const char* fileName = nullptr;
    if (!c.String(DataFile_GetU32(e + 12), &fileName, at + 12)) return false;
    if (fileName && LoadSave_BundlePath(path, room, fileName) == 0) d->filePath = path;
  }
  return true;
}

}  // namespace

bool SOND_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  if (Audio_IsDisabled()) return false;
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "sound table")) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    c.U32(4 + 4 * i, &at);
    SoundDescription d = UnusedSound();
    char path[1024] = {};
    if (at != 0 && !ReadSoundEntry(c, i, at, &d, path, sizeof path)) {
      // Refused: the slot stays taken, so later sounds keep their indexes.
      ok = false;
      d = UnusedSound();
    }
    int32_t index = -1;
    AudioLoadCheck(ZqrAL_AudioCreate(&d, &index));
  }
  return ok;
}

bool AUDO_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  if (Audio_IsDisabled()) return false;
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "audio table")) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    c.U32(4 + 4 * i, &at);
    const uint8_t* block = nullptr;
    uint64_t bytes = 0;
    if (at != 0) {
      bytes = AudioBlockBytes(image, c.ImageSize(), at);
      if (bytes == 0) {
        c.RefuseRecord(i, at, "audio data does not lie inside the file");
        ok = false;
        continue;
      }
      block = image + at;
    }
    AudioLoadCheck(ZqrAL_GroupSetAssetData(0, int32_t(i), block, bytes));
  }
  return ok;
}

bool AGRP_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  if (Audio_IsDisabled()) return false;
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "audio group table")) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    c.U32(4 + 4 * i, &at);
    const char* name = "unused";
    if (at != 0) {
      uint32_t nameOffset = 0;
      const char* text = nullptr;
      if (!c.FileU32(at, &nameOffset) || !c.Name(nameOffset, &text, at)) {
        // The group still takes its index, so later groups keep theirs.
        ok = false;
      } else if (text) {
        name = text;
      }
    }
    int32_t index = -1;
    AudioLoadCheck(ZqrAL_GroupCreate(name, &index));
  }
  return ok;
}

bool Audio_GroupLoad(int32_t group) {
  if (!Audio_Guard("Audio_GroupLoad")) return false;
  int32_t count = 0;
  if (Audio_CheckResult(ZqrAL_GroupGetCount(&count)) != kAudioOk) return false;
  if (group <= 0 || group >= count) return false;
  int32_t state = -1;
  if (Audio_CheckResult(ZqrAL_GroupGetState(group, &state)) != kAudioOk) return false;
  if (state != kAudioGroupUnloaded) {
    std::string name;
    ZqrAL_GroupGetName(group, &name);
    Platform_ConsolePrintf(PlatformConsole::Output, "audio_group_load() -> Group '%s' is %s\n", name.c_str(),
                           GroupStateText(state));
    return false;
  }
  char fileName[128];
  std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", group);
  std::string contents;
  if (!LoadSave_ReadBundleFile(fileName, &contents)) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Failed to load %s\n", fileName);
    return false;
  }
  Audio_GroupQueueFile(group, fileName, reinterpret_cast<const uint8_t*>(contents.data()),
                       uint32_t(contents.size()));
  Audio_GroupProcessFiles();
  return true;
}

void Audio_GroupQueueFile(int32_t group, const char* fileName, const uint8_t* data, uint32_t size) {
  AudioGroupFile* file = new AudioGroupFile();
  file->fileName = fileName;
  file->size = size;
  // The library gives the block back through its free queue; the engine
  // allocator releases it there.
  file->contents = static_cast<uint8_t*>(
      MemoryManager_Allocate(size ? size : 1, "runner/Files/Sound/Audio_Interface", 0, false));
  if (size) std::memcpy(file->contents, data, size);
  file->group = group;
  file->next = g_pendingGroupFiles;
  g_pendingGroupFiles = file;
}

void Audio_GroupProcessFiles() {
  AudioGroupFile** link = &g_pendingGroupFiles;
  while (AudioGroupFile* file = *link) {
    if (file->state != 2) {
      link = &file->next;
      continue;
    }
    *link = file->next;
    if (!HandGroupFileOver(*file)) MemoryManager_Release(file->contents);
    delete file;
  }
}

int32_t Audio_GroupPendingFiles() {
  int32_t count = 0;
  for (const AudioGroupFile* file = g_pendingGroupFiles; file; file = file->next) ++count;
  return count;
}
