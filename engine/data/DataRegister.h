// The data area's start-up registration: the data-structure, file and buffer
// groups, the grid kind and the file-access option. Idempotent; registers the
// script area first.
#pragma once

void Data_Register();
