// Saves that fail (here: past a file-size limit, as on a full device) keep
// the old file, say so on the error console and give a result that differs
// from success; without the limit the same calls succeed as before. Where
// success has a result of its own (ds_map_secure_save's 0, game_save's
// none), failure is the value false.
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>

#include "engine/data/BufferBuiltins.h"
#include "engine/data/DsBuiltins.h"
#include "engine/data/DsCore.h"
#include "engine/data/FileBuiltins.h"
#include "engine/data/GameSave.h"
#include "engine/data/IniOpenFile.h"
#include "engine/value/RValue.h"
#include "tests/data/file_temp_root.h"
#include "tests/support/builtin_call.h"

namespace save_failure_test {

namespace {

// Lowers this process's soft file-size limit, with SIGXFSZ ignored so that a
// write past it fails with EFBIG instead of ending the process; both are put
// back when it ends. The consoles are captured meanwhile, so the test's own
// output never meets the limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_previous = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_saved;
    lowered.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    signal(SIGXFSZ, m_previous);
  }
  bool Set() const { return m_set; }

 private:
  rlimit m_saved{};
  void (*m_previous)(int) = SIG_DFL;
  bool m_set = false;
};

class SaveFailureTest : public FileTempRoot {
 protected:
  static void SetUpTestSuite() {
    if (BuiltinFunction_IndexOf("ini_open") < 0) FileBuiltins_RegisterTextBinaryAndIni();
    if (BuiltinFunction_IndexOf("buffer_create") < 0) InitBufferFunctions();
    if (BuiltinFunction_IndexOf("ds_map_create") < 0) DS_RegisterBuiltins();
  }
  void TearDown() override {
    Ini_DropOpenFile();
    DS_FreeAll();
    FileTempRoot::TearDown();
  }

  static bool IsReal(const CValue& v, double expected) {
    return RValue_Kind(&v.v) == VALUE_REAL && v.v.real == expected;
  }
  static bool IsUndefined(const CValue& v) { return RValue_Kind(&v.v) == VALUE_UNDEFINED; }
  static bool IsText(const CValue& v) { return RValue_Kind(&v.v) == VALUE_STRING; }
  static bool IsFalse(const CValue& v) { return RValue_Kind(&v.v) == VALUE_BOOL && v.v.real == 0.0; }

  CConsoleCapture errors{PlatformConsole::Error};
};

struct SaveCase {
  const char* what;
  const char* file;
  std::function<CValue()> save;  // the script-visible result of the save
  std::function<bool(const CValue&)> succeeded;
  std::function<bool(const CValue&)> failed;
};

const std::string kLongValue(4096, 'v');

CValue SaveBuffer(const char* name, bool ranged) {
  CValue buffer = CallBuiltin("buffer_create", {4096, 0, 1});
  CallBuiltin("buffer_set_used_size", {buffer, 4096});
  CValue result = ranged ? CallBuiltin("buffer_save_ext", {buffer, name, 0, 4096})
                         : CallBuiltin("buffer_save", {buffer, name});
  CallBuiltin("buffer_delete", {buffer});
  return result;
}

CValue SecureSave(const char* name) {
  CValue map = CallBuiltin("ds_map_create", {});
  CallBuiltin("ds_map_add", {map, "k", kLongValue.c_str()});
  CValue result = CallBuiltin("ds_map_secure_save", {map, name});
  CallBuiltin("ds_map_destroy", {map});
  return result;
}

// game_save of a game whose header carries a long caption.
CValue GameSave(const char* name) {
  const GameSaveHooks saved = GameSave_Hooks;
  GameSave_Hooks = {};
  GameSave_Hooks.getHeader = [](GameSaveHeader* out) { out->scoreCaption = kLongValue; };
  CValue result;
  CValue args[1] = {CValue(name)};
  F_GameSave(&result.v, nullptr, nullptr, 1, &args[0].v);
  GameSave_Hooks = saved;
  return result;
}

TEST_F(SaveFailureTest, FailedSavesKeepTheOldFileAndReportFailure) {
  const SaveCase cases[] = {
      {"buffer_save", "a.bin", [] { return SaveBuffer("a.bin", false); }, [](const CValue& v) { return IsReal(v, 0); },
       [](const CValue& v) { return IsReal(v, -1); }},
      {"buffer_save_ext", "b.bin", [] { return SaveBuffer("b.bin", true); }, IsUndefined,
       [](const CValue& v) { return IsReal(v, -1); }},
      {"ini_close", "c.ini",
       [] {
         CallBuiltin("ini_open", {"c.ini"});
         CallBuiltin("ini_write_string", {"s", "k", kLongValue.c_str()});
         return CallBuiltin("ini_close", {});
       },
       IsText, [](const CValue& v) { return IsReal(v, -1); }},
      {"the INI flush command", "d.ini",
       [] {
         CallBuiltin("ini_open", {"d.ini"});
         CallBuiltin("ini_write_string", {"s", "k", kLongValue.c_str()});
         CValue result = CallBuiltin("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
         Ini_DropOpenFile();
         return result;
       },
       IsUndefined, [](const CValue& v) { return IsReal(v, -1); }},
      {"ds_map_secure_save", "e.sav", [] { return SecureSave("e.sav"); }, [](const CValue& v) { return IsReal(v, 0); },
       IsFalse},
      {"game_save", "f.sav", [] { return GameSave("f.sav"); }, IsUndefined, IsFalse},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = save + "/" + c.file;
    WriteBytes(path, "old");
    errors.Clear();
    {
      FileSizeLimit limit(1024);
      ASSERT_TRUE(limit.Set());
      EXPECT_TRUE(c.failed(c.save()));
    }
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_NE(errors.Text().find("could not save"), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find(c.file), std::string::npos) << errors.Text();

    errors.Clear();
    EXPECT_TRUE(c.succeeded(c.save()));
    EXPECT_GT(ReadBytes(path).size(), 1024u);
    EXPECT_EQ(errors.Text(), "");
  }
}

// A refused name is a failed save too.
TEST_F(SaveFailureTest, RefusedNameIsAFailedSave) {
  EXPECT_TRUE(IsReal(SaveBuffer("../escape.bin", false), -1));
  EXPECT_FALSE(Exists(root + "/escape.bin"));
  EXPECT_NE(errors.Text().find("could not save '../escape.bin'"), std::string::npos) << errors.Text();
}

}  // namespace

}  // namespace save_failure_test
