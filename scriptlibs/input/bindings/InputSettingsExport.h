// The library's own JSON writer and the export, import and verification of
// one profile and of the library's whole settings document.
// Invariant: an import that raises leaves what it imports into exactly as
// it found it (the error goes on to the caller unchanged); a verification
// leaves the settings as its backup export held them.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// The writer: (value, pretty, alphabetise) -> text; its constructor.
QXL_DECLARE_SCRIPT(__input_snap_to_json);
QXL_DECLARE_SCRIPT(__input_snap_to_json_parser);
// Profiles.
QXL_DECLARE_SCRIPT(input_profile_export);
QXL_DECLARE_SCRIPT(input_profile_import);
QXL_DECLARE_SCRIPT(input_profile_verify);
QXL_DECLARE_SCRIPT(input_profile_copy);
// The settings document.
QXL_DECLARE_SCRIPT(input_system_export);
QXL_DECLARE_SCRIPT(input_system_import);
QXL_DECLARE_SCRIPT(input_system_verify);

// Deepest nesting of structs and arrays the writer writes (the root is
// level 1), as the engine's own JSON conversion allows.
inline constexpr int32_t kInputSnapMaxDepth = 512;
