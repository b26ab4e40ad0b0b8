// The script built-ins over the text and binary file handles and the open
// INI file. Each checks its argument count, reads its arguments with the
// argument getters, stores its result and only then raises the misuse error
// of the handle tables, so that a run with errors suppressed still sees that
// result.
#pragma once

#include <cstddef>

struct BuiltinListEntry;

// The registration lists, in registration order, with argument counts.
const BuiltinListEntry* FileBuiltins_TextBinaryList(std::size_t* count);
const BuiltinListEntry* FileBuiltins_IniList(std::size_t* count);

// The part of the file group's registration step that belongs to these
// built-ins: empties both file tables, then registers the text and binary
// list and the INI list.
void FileBuiltins_RegisterTextBinaryAndIni();
