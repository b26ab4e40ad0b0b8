// Records the drawing calls one object makes, by step, while the drawing
// itself still happens (each call is forwarded to the real built-in), so one
// scenario run gives both its dumps and what a screen drew. Surface targets
// are recorded too: a page drawn into its own surface shows where it went.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct DrawRecord {
  std::string object;                             // the drawing object's name (calls of other selves are ignored)
  std::function<int()> step;                      // the step a call belongs to
  std::map<int, std::vector<std::string>> lines;  // "built-in arg ..." by step; sprites by name
};

// Calls go to `record` from the next DrawRecorder_Arm until DrawRecorder_Stop.
// (A run registers the built-ins afresh at its start, so the recorders are
// swapped in from inside the run: the probes' Create arms them.)
void DrawRecorder_Start(DrawRecord* record);
// Swaps the recorders in when a record is waiting; nothing otherwise.
void DrawRecorder_Arm();
// Puts the real built-ins back and forgets the record.
void DrawRecorder_Stop();

// How many lines of `lines` begin with `prefix`.
size_t DrawRecorder_Count(const std::vector<std::string>& lines, const std::string& prefix);
// The position of the first line equal to `line`, or -1.
int DrawRecorder_Find(const std::vector<std::string>& lines, const std::string& line);
