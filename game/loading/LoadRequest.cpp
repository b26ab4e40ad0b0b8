// The load request: continuing the saved run queues one asynchronous read of
// the save file and enters the load room; the save controller takes it from
// there when the read completes.
// Invariant: IS_LOADING is set before anything is queued, so that from here
// until the last loader nothing writes the settings or begins another group.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/saving/SaveKit.h"
#include "game/saving/SaveNames.h"
#include "game/saving/SaveScripts.h"

QXL_SCRIPT(scr_load_game) {
  using namespace save_kit;
  Global(sv_IS_LOADING) = CValue(true);
  Global(sv_LOAD_BUFFER) = f.Call(svfn_buffer_create, {CValue(1), CValue(kBufferGrow), CValue(1)});
  f.Call(svfn_buffer_async_group_begin, {CValue("savedata")});
  f.Call(svfn_buffer_async_group_option, {CValue("showdialog"), CValue(0)});
  f.Call(svfn_buffer_load_async, {G(f, sv_LOAD_BUFFER), CValue("savedata.ini"), CValue(0), CValue(-1)});
  Global(sv_LOAD_ID) = f.Call(svfn_buffer_async_group_end);
  f.Call(svfn_room_goto, {CValue(kLoadRoom)});
}

SAVE_BIND_SCRIPT(scr_load_game)
