// Script errors: suppression, the exception struct, the unhandled path
// (report between lines of 92 "#" and exit code 1, or the installed
// handler's result as exit code) and the handler built-in.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Console.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/value/GCHolders.h"
#include "tests/script/script_fixture.h"

namespace script_error_test {

// Raises errors from nested scripts and follows them along two routes: caught in C++ as a
// ZqrQXLException and inspected, or handed to Exception_Unhandled, which ends the process. The
// second route runs inside death tests, where a child process exits and the parent checks its exit
// code and stderr. Suppression flags and the error context are globals that each test using them
// must put back itself, while an installed handler is cleared by the base TearDown.
QXL_VAR(message);
QXL_VAR(longMessage);

namespace {

QXL_SCRIPT(err_inner) {
  f.Line(7);
  Error_Raise("the %s broke", "thing");
}
QXL_SCRIPT(err_outer) {
  f.Line(3);
  f.Call(qxl_Script_err_inner);
}
// A handler that reports what it was given and returns 5.
QXL_SCRIPT(err_handler_five) {
  // The printed text shows that the handler received the exception struct, and the returned 5 is
  // looked for later both as an exit code and as a plain call result.
  DebugConsole_Printf("handler saw: %s\n", Var(f.Arg(0), var_message).Get().Text());
  f.Return(5);
}
QXL_SCRIPT(err_handler_nothing) {}
// Its own message must not replace the first error: the fallback report still names "the thing
// broke".
QXL_SCRIPT(err_handler_fails) {
  Error_Raise("handler failed too");
}

// The `method` built-in as far as these tests need it: (undefined, id) ->
// an unbound method value for a script id.
void FakeMethod(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 0 is the undefined self and is ignored. Script ids start at FUNCTION_ID_SCRIPT_BASE,
  // so base + 3 selects entry 3 of the script table.
  const int32_t id = RValue_GetInt32(&args[1]);
  RValue_MakeMethod(result, Script_Hooks.function(id - FUNCTION_ID_SCRIPT_BASE), nullptr);
}

class ScriptErrorTest : public ScriptWorldTest {
 protected:
  void SetUp() override {
    ScriptWorldTest::SetUp();
    // In this style the child starts the test program again and runs the test from its beginning,
    // so a handler installed before EXPECT_EXIT is installed in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Empties the table first, so that it holds just the two built-ins registered here.
    BuiltinFunction_Free();
    BuiltinFunction_Register("method", &FakeMethod, 2);
    BuiltinFunction_Register("exception_unhandled_handler", &F_ExceptionUnhandledHandler, 1);
  }
  void TearDown() override {
    BuiltinFunction_Free();
    ScriptWorldTest::TearDown();
  }
  // Goes through the built-in table as a script call would, and returns the handler that was
  // installed before.
  static CValue InstallHandler(const CValue& handler) {
    return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("exception_unhandled_handler"), {handler});
  }
  // Runs the outer script; its uncaught error takes the unhandled path.
  static void RunUncaught() {
    try {
      CValue result;
      qxl_Script_err_outer(nullptr, nullptr, &result.v, 0, nullptr);
    } catch (ZqrQXLException& e) {
      // Called inside the catch block, while the exception object that e refers to still exists.
      Exception_Unhandled(&e);
    }
  }
};

TEST_F(ScriptErrorTest, SuppressedErrorsAreOnlyRecorded) {
  ErrorsSuppressed = true;
  ScriptErrorPending = false;
  // With suppression on, the raise sets the pending flag and returns; if it threw, the next line
  // would not be reached. Both flags are reset afterwards because the MessageOf checks below need
  // errors that throw.
  Error_Raise("quiet %d", 1);
  EXPECT_TRUE(ScriptErrorPending);
  ErrorsSuppressed = false;
  ScriptErrorPending = false;

  const std::string longText(3000, 'x');
  // Long text is cut, not refused: of 3000 characters the first 1023 arrive.
  EXPECT_EQ(MessageOf([&] { Error_RaiseText(longText.c_str()); }), std::string(1023, 'x'));
  // Script text is never read as a format.
  EXPECT_EQ(MessageOf([] { Error_RaiseText("100%s%d"); }), "100%s%d");
}

TEST_F(ScriptErrorTest, ExceptionStructCarriesTheReport) {
  try {
    CValue result;
    qxl_Script_err_outer(nullptr, nullptr, &result.v, 0, nullptr);
    FAIL() << "no error";
  } catch (ZqrQXLException& e) {
    EXPECT_STREQ(e.what(), "the thing broke");
    EXPECT_STREQ(e.Script(), "qxl_Script_err_inner");
    CValue err(*ZqrQXLException_GetValue(&e));
    // A second request returns the same object as the copy in err, so the struct is not rebuilt
    // for each call.
    EXPECT_EQ(ZqrQXLException_GetValue(&e)->obj, err.Obj());  // built once
    EXPECT_STREQ(Var(err, var_longMessage).Get().Text(), "the thing broke\n");
    ZqrObjectBase* prototype = err.Obj()->m_prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->m_className, "[[ZqrQXLException]]");
    EXPECT_EQ(prototype->m_kind, OBJECT_KIND_PROTOTYPE);
    // The chain ends at the exception prototype; it does not lead on to a general object
    // prototype.
    EXPECT_EQ(prototype->m_prototype, nullptr);
    // Members are defined in order with no property attributes.
    const char* names[] = {"message", "longMessage", "script", "line", "stacktrace"};
    for (const char* n : names) {
      RValue* cell = err.Obj()->FindNamedVariable(n);
      ASSERT_NE(cell, nullptr) << n;
      // Zero flags set these members apart from ordinary struct members, which RootedStruct for
      // example stores with RVALUE_FLAG_ALL_PROPERTIES.
      EXPECT_EQ(cell->flags, 0u) << n;
    }
  }
}

// A raised error's report text is the error report's: during an event it
// opens with the event's heading.
TEST_F(ScriptErrorTest, RaisedErrorsCarryTheReportHeading) {
  const ErrorContext saved = Error_Context;
  Error_Context = ErrorContext{};
  Error_Context.kind = ErrorContextKind::Event;
  // The counter starts from zero and the report from one, so 2 is printed as "action number 3".
  Error_Context.actionCounter = 2;
  Error_Context.eventName = "Step Event";
  Error_Context.objectName = "obj_car";
  // Stays as it is if nothing is thrown, which makes the comparison at the end fail.
  std::string longMessage = "(no error)";
  try {
    CValue result;
    qxl_Script_err_outer(nullptr, nullptr, &result.v, 0, nullptr);
  } catch (ZqrQXLException& e) {
    longMessage = e.LongMessage();
  }
  // Restored before the check, so that even a failing comparison leaves the global context as it
  // was found.
  Error_Context = saved;
  EXPECT_EQ(longMessage, "ERROR in action number 3\nof Step Event for object obj_car:\nthe thing broke\n");
}

TEST_F(ScriptErrorTest, UncaughtErrorPrintsTheReportAndExitsWithOne) {
  // The expected stderr is a regular expression: this stands for 92 "#" in a row, and the
  // parentheses around the line numbers are escaped for the same reason. The innermost script is
  // listed first.
  const std::string rule = "#{92}";
  EXPECT_EXIT(RunUncaught(), ::testing::ExitedWithCode(1),
              "ERROR!!! :: " + rule + "\nthe thing broke\n" + rule +
                  "\nqxl_Script_err_inner \\(line 7\\)\nqxl_Script_err_outer \\(line 3\\)\n");
}

TEST_F(ScriptErrorTest, HandlerResultBecomesTheExitCode) {
  InstallHandler(CValue::Method(qxl_Script_err_handler_five, nullptr));
  EXPECT_EXIT(RunUncaught(), ::testing::ExitedWithCode(5), "handler saw: the thing broke\n");
}

TEST_F(ScriptErrorTest, HandlerReturningNothingExitsWithZero) {
  InstallHandler(CValue::Method(qxl_Script_err_handler_nothing, nullptr));
  // An empty pattern matches any output, so only the exit code is tested here.
  EXPECT_EXIT(RunUncaught(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ScriptErrorTest, FailingHandlerFallsBackToTheReport) {
  InstallHandler(CValue::Method(qxl_Script_err_handler_fails, nullptr));
  // The handler's failure neither escapes nor chooses the exit code; the outcome is that of having
  // no handler.
  EXPECT_EXIT(RunUncaught(), ::testing::ExitedWithCode(1), "ERROR!!! :: #{92}\nthe thing broke\n");
}

TEST_F(ScriptErrorTest, HandlerBuiltinInstallsAndReturnsThePrevious) {
  // A bare number is accepted. The previous handler is undefined because none was installed yet.
  CValue first = InstallHandler(CValue(qxl_id_err_handler_five.id));  // a script id becomes a method
  EXPECT_TRUE(first.IsUndefined());
  ASSERT_EQ(RValue_Kind(&UnhandledExceptionHandler), uint32_t(VALUE_OBJECT));
  ZqrObjectBase* installed = UnhandledExceptionHandler.obj;
  // Being in the global container is what keeps the handler alive; once replaced it must leave
  // again, or it would never be collected.
  EXPECT_TRUE(GlobalObjectContainer->Contains(installed));

  CValue second = InstallHandler(CValue::Method(qxl_Script_err_handler_nothing, nullptr));
  EXPECT_EQ(second.Obj(), installed);
  EXPECT_FALSE(GlobalObjectContainer->Contains(installed));  // no longer kept alive

  EXPECT_EQ(MessageOf([&] { InstallHandler(CValue("x")); }), "argument needs to be callable");
  EXPECT_EQ(MessageOf([&] { InstallHandler(CValue(99999)); }),
            "attempting to call invalid function with script index 99999");
  CValue previous = InstallHandler(CValue());
  // The two refused installs above left the second handler in place, so there is still one to
  // return.
  EXPECT_NE(previous.Obj(), nullptr);
  // Installing undefined removes the handler.
  EXPECT_TRUE(UnhandledExceptionHandler.kind == VALUE_UNDEFINED);
}

TEST_F(ScriptErrorTest, MethodCallOfFunctionIds) {
  CValue result;
  CValue scriptId(qxl_id_err_handler_five.id);
  CValue messageHolder = CValue::NewStruct();
  Var(messageHolder, var_message) = "given";
  // Method_Call takes an array of pointers to values, unlike the built-ins, which get their
  // arguments as contiguous values.
  RValue* args[1] = {&messageHolder.v};
  CConsoleCapture capture(PlatformConsole::Debug);
  Method_Call(nullptr, nullptr, &result.v, 1, &scriptId.v, args);
  EXPECT_EQ(result.Real(), 5.0);
  EXPECT_EQ(capture.Text(), "handler saw: given\n");

  CValue bad(99999);
  EXPECT_EQ(MessageOf([&] { Method_Call(nullptr, nullptr, &result.v, 0, &bad.v, nullptr); }),
            "attempting to call invalid function with script index 99999");
  ErrorsSuppressed = true;
  // Returns without throwing while errors are suppressed, so the pending flag has to be cleared by
  // hand.
  Method_Call(nullptr, nullptr, &result.v, 0, &bad.v, nullptr);  // both messages, recorded only
  ErrorsSuppressed = false;
  ScriptErrorPending = false;

  CValue text("scr");
  // A string, a reference and a struct that is no method are all refused with this message, not
  // with the one for a bad script index.
  EXPECT_EQ(MessageOf([&] { Method_Call(nullptr, nullptr, &result.v, 0, &text.v, nullptr); }),
            "argument is not a method, unable to call");
  CValue list = CValue::Ref(0x2000001, 1);
  EXPECT_EQ(MessageOf([&] { Method_Call(nullptr, nullptr, &result.v, 0, &list.v, nullptr); }),
            "argument is not a method, unable to call");
  CValue plain = CValue::NewStruct();
  EXPECT_EQ(MessageOf([&] { Method_Call(nullptr, nullptr, &result.v, 0, &plain.v, nullptr); }),
            "argument is not a method, unable to call");
}

}  // namespace

}  // namespace script_error_test
