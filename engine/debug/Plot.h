// The overlay's plot layer: line plots drawn straight onto the current GUI
// window's draw list, with only what the tool windows need (fixed or fitted
// axis limits, axis labels, a horizontal legend at the top right, qualitative
// colour maps and two pushable background colours).
// Invariants: one plot is open at a time, between a Begin that returned true
// and its End; items are kept until End so that fitted limits see every
// point; colour-map and style-colour stacks are balanced by their callers and
// never popped below the default.
#pragma once

#include <imgui.h>

#include <cstdint>

enum DebugPlotAxis : int32_t { kDebugPlotX = 0, kDebugPlotY = 1 };
// The fitted axis follows the data of this frame unless limits were set.
constexpr int32_t kDebugPlotAutoFit = 1;

enum DebugPlotColour : int32_t { kDebugPlotFrameBg = 0, kDebugPlotPlotBg = 1, kDebugPlotColourCount = 2 };

// Reserves a frame of width x height (width <= 0: the available width) at
// the cursor. False when it is clipped away: then no End.
bool DebugPlot_Begin(const char* title, float width, float height);
// Labels may be null (no label); flags are kDebugPlotAutoFit or 0.
void DebugPlot_SetupAxes(const char* xLabel, const char* yLabel, int32_t xFlags, int32_t yFlags);
// Fixes the axis to [minimum, maximum] for this frame (set again each frame).
void DebugPlot_SetupAxisLimits(int32_t axis, double minimum, double maximum);
// The next item's legend swatch is its colour with this alpha.
void DebugPlot_SetNextFillAlpha(float alpha);

// Line items. The label's part from "##" on is not shown; a label that
// starts with "##" has no legend entry.
// A ring of (x, y) float pairs read from offset on, wrapping, stride bytes apart.
void DebugPlot_LineRing(const char* label, const float* pairs, int32_t count, int32_t offset, int32_t stride);
// Values at x = xStart, xStart + 1, ...
void DebugPlot_LineDoubles(const char* label, const double* values, int32_t count, double xStart);
void DebugPlot_LineU32(const char* label, const uint32_t* values, int32_t count, double xStart);
void DebugPlot_LineFloats(const char* label, const float* values, int32_t count, double xStart);

// Draws the frame, the backgrounds, the lines, the labels and the legend.
void DebugPlot_End();

// A qualitative colour map (colours in the GUI's packed form); registering
// a name twice gives the first map's id. The id of a name, or -1.
int32_t DebugPlot_AddColourMap(const char* name, const uint32_t* colours, int32_t count);
int32_t DebugPlot_FindColourMap(const char* name);
int32_t DebugPlot_ColourMapSize(int32_t id);
// Items take their colours from the map on top, by their order in the plot.
void DebugPlot_PushColourMap(int32_t id);
void DebugPlot_PopColourMap();

void DebugPlot_PushStyleColour(int32_t which, const ImVec4& colour);
void DebugPlot_PopStyleColour(int32_t count);

// The colour the next item of the open plot would take.
uint32_t DebugPlot_NextItemColour();
