// Input recording built-ins over the recorder's hooks. Invariant: the
// recorder only ever sees paths the file layer mapped (a recording is read
// from the save area or the program folder and written to the save area); a
// refused or missing name reaches nothing.
#include "engine/data/FileRoots.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/script/ArgGetters.h"

InputRecorderHooks InputRecorder_Hooks = {};

void F_VpwInputPlayback(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  if (name == nullptr || InputRecorder_Hooks.playback == nullptr) return;
  // The program folder first, then the save area.
  char path[1024];
  if ((LoadSave_FileExists(name) && LoadSave_BundlePath(path, sizeof(path), name) == 0) ||
      (LoadSave_SaveFileExists(name) && LoadSave_SavePath(path, sizeof(path), name) == 0)) {
    InputRecorder_Hooks.playback(path);
  } else if (InputRecorder_Hooks.playbackMissing != nullptr) {
    InputRecorder_Hooks.playbackMissing(name);
  }
}

void F_VpwRecordInputPlayback(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t mode = ZqrGI32(args, 0);
  if (InputRecorder_Hooks.record != nullptr) InputRecorder_Hooks.record(mode);
}

void F_VpwSaveInputPlayback(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  if (name == nullptr || InputRecorder_Hooks.save == nullptr) return;
  char path[1024];
  if (LoadSave_SavePath(path, sizeof(path), name) == 0) InputRecorder_Hooks.save(path);
}
