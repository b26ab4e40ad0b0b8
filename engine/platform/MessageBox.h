// Modal message boxes and display facts. Under the headless backend (and on
// the desktop when the build has no toolkit or the box cannot be shown) a
// message box is written to the debug stream and answered OK at once, so
// nothing ever blocks a test or a run without a display.
#pragma once

constexpr int kMessageBoxOk = 1;

// Shows text with caption and an OK button; returns what the player chose.
int Platform_MessageBox(const char* caption, const char* text);

// The primary display's refresh rate in hertz; 0 when unknown (always under
// the headless backend).
double Platform_DisplayFrequency();
