// What the files of the extension module share.
#pragma once

#include "engine/script/extensions/ExtensionRecords.h"

// Replaces the packages (null: none) and empties the id tables.
void Extension_AdoptPackages(CExtensionArray<CExtensionPackage>* packages);
