// Installs the file and buffer built-in groups. Each group's registration is
// the concatenation of its parts in their fixed order; a part whose area is
// not built yet adds nothing, and its owner appends it here.
#include "engine/data/BufferBuiltins.h"
#include "engine/data/FileBuiltins.h"
#include "engine/script/BuiltinGroups.h"

namespace {

// "File..": text and binary files with INI first (emptying both file tables);
// the file-system, JSON, ZIP, HTTP and load_csv built-ins follow once built.
void FileGroup_Register() { FileBuiltins_RegisterTextBinaryAndIni(); }

// "Buffers..": buffers, then vertex buffers once graphics exists.
void BuffersGroup_Register() { InitBufferFunctions(); }

const CBuiltinGroupInstaller kInstallFileGroup(BUILTIN_GROUP_FILE, &FileGroup_Register);
const CBuiltinGroupInstaller kInstallBuffersGroup(BUILTIN_GROUP_BUFFERS, &BuffersGroup_Register);

}  // namespace
