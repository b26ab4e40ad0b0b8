// The headless forms of the message box and the display query. The desktop
// forms need a windowing toolkit that this build does not link; they answer
// as the headless backend does until one is added.
#include "engine/platform/MessageBox.h"

#include "engine/platform/Console.h"

int Platform_MessageBox(const char* caption, const char* text) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "%s: %s\n", caption != nullptr ? caption : "",
                         text != nullptr ? text : "");
  return kMessageBoxOk;
}

double Platform_DisplayFrequency() { return 0.0; }
