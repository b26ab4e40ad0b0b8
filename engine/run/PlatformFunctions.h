// Bodies of the platform and system built-ins, the os_* built-in variables
// and the pause event. Invariants: the stubs of other platforms' services
// answer the same value whatever their arguments; the paused flag is set for
// exactly the one frame after a pause request.
#pragma once

#include <cstdint>

#include "engine/script/BuiltinGroups.h"

// The body for a name of the platform list, null when it has none yet. The
// other-platform names answer through PlatformStub_MinusOne / _Zero.
NativeFunction PlatformFunctions_Body(const char* name);
void PlatformStub_MinusOne(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void PlatformStub_Zero(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void ReturnZero(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Hashes and base64 (PlatformHashes.cpp).
void F_Md5StringUtf8(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Md5StringUnicode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Md5File(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Sha1StringUtf8(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Sha1StringUnicode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Sha1File(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Base64Encode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Base64Decode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// url_open, url_open_ext, url_open_full (PlatformUrl.cpp).
void F_UrlOpen(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_UrlOpenExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_UrlOpenFull(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Application surface switches beside AppSurface_State: drawn by the
// engine each frame (initially on), and the size kept when it is disabled.
extern bool AppSurface_DrawAutomatically;
extern int32_t AppSurface_SavedWidth;
extern int32_t AppSurface_SavedHeight;

// os_type, os_device, os_version, os_browser, browser_width, browser_height.
void OSVariables_Register();

// The window lost activation to another program: the next frame reports it.
void PauseEvent_Register();
// Once per frame before the update: a pending request becomes this frame's
// paused flag, and the flag of an earlier frame clears.
void PauseEvent_Update();
bool PauseEvent_IsPaused();
// Tests: both flags cleared.
void PauseEvent_Reset();
