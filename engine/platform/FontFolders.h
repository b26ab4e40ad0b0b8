// The folders where the system keeps its fonts, in place of one Windows font
// folder. The list is the font roots ($XDG_DATA_HOME/fonts, ~/.local/share/fonts,
// ~/.fonts, /usr/local/share/fonts, /usr/share/fonts) each followed by the
// folders below it, depth first in name order; tests replace it. Every entry
// ends with '/'. Symbolic links to folders are not followed, so the walk ends.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& Platform_FontFolders();
// Replaces the list (entries get a trailing '/'); an empty list with
// `useSystem` true goes back to the system's folders.
void Platform_SetFontFolders(const std::vector<std::string>& folders, bool useSystem = false);
