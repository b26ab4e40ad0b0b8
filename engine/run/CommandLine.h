// The runner's command line: the options of one run and the parameter list
// that scripts read. Invariants: a token is at most kCommandLineTokenMax - 1
// bytes and is never cut inside a UTF-8 sequence; the parameter list never
// holds more than kCommandLineMaxParameters entries, while every token past
// that still acts as an option; options match whole tokens exactly; flags
// are per parse (each parse starts from the defaults), paths stay until
// replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kCommandLineTokenMax = 4096;
constexpr int32_t kCommandLineMaxParameters = 100;

// What the options of one run set. Later areas read the entries they own.
struct CommandLineOptions {
  // Flags: back to these values at the start of every parse.
  bool newExecution = true;  // cleared by "-oldexec"
  bool debugMode = false;    // "-debug"
  bool trace = false;
  bool vmTrace = false;
  bool ext = false;
  bool noErrors = false;
  bool noAudio = false;
  bool inAWindow = false;
  bool minidump = false;
  bool fullMinidump = false;
  bool outputDebugString = false;
  bool record = false;
  bool playback = false;
  bool software = false;
  bool intel = false;  // both graphics-adapter flags
  bool audioDebug = false;
  bool networkDebug = false;
  bool vanillaGfx = false;
  bool headless = false;
  bool multiVB = false;
  bool noVB = false;
  bool compressTextures = false;
  bool manualVSync = false;
  bool noDirectInput = false;
  bool runTest = false;
  bool wallpaper = false;
  bool sleepMarginGiven = false;
  uint32_t debugFlags = 0;  // 0x40000002 by "-debug", plus 0x40000010 by "-audiodebug"
  int32_t sleepMargin = 10;
  int32_t monitorMode = 0;  // 0 the primary, 1 an index, 2 all monitors
  int32_t monitorIndex = 0;
  int32_t profileFrames = 0;
  // Paths and texts: kept until replaced.
  std::string gameFile;  // also set before parsing when the program folder holds data.win
  std::string exitFile;
  std::string minidumpDir;
  std::string dir;
  std::string debugPath;
  std::string recordFile;
  std::string playbackFile;
  std::string outputFile;
  std::string debugOutputFile;
  std::string profileDumpFile;
};
extern CommandLineOptions CommandLine_Options;

// Resets the flags, then reads the tokens of text (null: only the reset;
// "": the parameter list emptied too) and applies the options.
void CommandLine_Parse(const char* text);
// The same over tokens that are already split (the process's argv): each
// element is one token, kept exactly.
void CommandLine_ParseTokens(int32_t count, const char* const* tokens);
// Reads one token of text from position: skips bytes below '!', then takes
// bytes up to one below '!' outside double quotes; a double quote toggles
// quoting and is not kept. The token goes to the token buffer and the
// parameter list. Returns the position after it.
int32_t CommandLine_NextToken(int32_t position, const char* text);
// The last token read.
const char* CommandLine_Token();
// Forgets the parameters from index count on (a caller that only split a
// text into tokens puts the list back as it was).
void CommandLine_DropParametersFrom(int32_t count);

int32_t CommandLine_ParameterCount();
// Parameter i, or null outside the list.
const char* CommandLine_Parameter(int32_t i);

// Tests and shutdown: every option back to its default, no parameters.
void CommandLine_ResetAll();

// The line a relaunch parses: "-game " and the file in double quotes (a
// double quote inside the name is dropped, since the line could not carry it).
std::string CommandLine_RelaunchLine(const std::string& file);

// Moves every regular, visible, writable file of folder whose name holds "@"
// into the subfolders the name spells ("x@y@z" becomes x/y/z). Names with an
// empty, "." or ".." part, or whose target would pass 2,048 bytes, are
// refused with a message; the number of files moved.
int32_t Files_MoveAtNames(const char* folder);
// The target of one name: false when the name is refused or holds no "@".
bool Files_AtNameTarget(const char* name, std::string* target);
