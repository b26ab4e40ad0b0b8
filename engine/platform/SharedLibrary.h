// Native libraries loaded at run time. A handle stays valid until it is
// closed once per successful open; symbols found through it are valid as
// long as the handle is. Paths are used exactly as given: deciding which
// paths may be loaded is the caller's job.
#pragma once

#include <string>

// Opens the library (all its symbols bound at once, none shared with later
// libraries). Null on failure, with the system's reason in error when given
// ("" when it has none).
void* Library_Open(const char* path, std::string* error);
// The address of an exported symbol, or null.
void* Library_Symbol(void* handle, const char* name);
// Closes a handle that Library_Open gave (null does nothing).
void Library_Close(void* handle);
