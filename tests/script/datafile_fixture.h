// Shared set-up of the game data tests: every test starts with no hooks, no
// link record and the consoles captured, and leaves the reader's state as it
// found it (no image of a finished test is left behind).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Console.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/VariableNames.h"
#include "tests/support/error_text.h"
#include "tools/datafile/DataFileWriter.h"

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHooks_ = GameData_Hooks;  // what registration filled, put back afterwards
    GameData_Hooks = {};
    GameData_Hooks.exitProcess = [](int code) { ExitCode() = code; };
    // The built-in table is shared by the whole test program: no registration.
    GameData_Hooks.initQXLFunctions = [] {};
    ExitCode() = -1;
    Code_SetLinkRecord(nullptr);
    GameData_Header = GameDataHeader();
  }
  void TearDown() override {
    Script_Free();
    Code_SetLinkRecord(nullptr);
    GameData_SetWalkImage(nullptr, 0);
    GameData_Free();
    GameData_Hooks = savedHooks_;
    // An OPTN chunk switches these process-wide, and the header's version
    // the layout of the variable names; the next test starts with the defaults.
    ArrayCopyOnWriteEnabled = true;
    StrictNumberParsing = true;
    MethodCallSetsOther = true;
    Variable_SetNewLayout(true);
  }

  GameDataHooks savedHooks_{};

  static int& ExitCode() {
    static int code = -1;
    return code;
  }

  // Runs the first pass; the text of a raised error, empty when none.
  std::string PreScan(DataFileImage& image) {
    return MessageOf([&] { Wad_PreScan(image.Data(), image.Size()); }, "");
  }
  bool Process(DataFileImage& image) { return Wad_ProcessChunks(image.Data(), image.Size()); }

  // Both passes, as start-up runs them; false when either failed.
  bool Load(DataFileImage& image) { return PreScan(image).empty() && Process(image); }

  CConsoleCapture capture;
};

// A header of the newest layout with a few recognisable values.
inline DataFileHeaderDesc TestHeader(uint8_t version = 17) {
  DataFileHeaderDesc h;
  h.version = version;
  h.gameName = "roadtrip";
  h.lastInstanceId = 123456;
  h.lastTileId = 10000042;
  h.windowWidth = 1280;
  h.windowHeight = 720;
  h.roomOrder = {3, 1, 2};
  h.frameRate = 30.0f;
  return h;
}
