// The library's three reporting scripts: a trace line, a loud line that is
// also shown in a box, and the fatal error. Everything the library says goes
// through them, so its voice (prefixes, number form, indentation) is decided
// here alone.
// Invariant: arguments are joined in order with nothing between them; the
// trace and the loud line write plain reals with four decimals, the error
// writes every argument as `string` gives it.
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"

namespace {

// prefix, then every argument; reals in the fixed four-decimal form when asked.
CValue JoinArguments(const CScriptFrame& f, const char* prefix, bool fixedReals) {
  CValue text(prefix);
  for (int32_t i = 0; i < f.argc; ++i) {
    const CValue& value = f.Arg(i);
    if (fixedReals && f.Call(fn_is_real, {value}).Bool()) {
      text = text + f.Call(fn_string_format, {value, 0, 4});
    } else {
      text = text + f.Call(fn_string, {value});
    }
  }
  return text;
}

}  // namespace

QXL_SCRIPT(__quill_trace) { f.Call(fn_show_debug_message, {JoinArguments(f, "Quill: ", true)}); }

QXL_SCRIPT(__quill_loud) {
  const CValue text = JoinArguments(f, "Quill:\n", true);
  f.Call(fn_show_debug_message, {text});
  f.Call(fn_show_message, {text});
}

QXL_SCRIPT(__quill_error) {
  const CValue message = JoinArguments(f, "", false);
  // Continuation lines sit under the first line's text in the log.
  const CValue indented = f.Call(fn_string_replace_all, {message, "\n", "\n          "});
  f.Call(fn_show_debug_message, {CValue("Quill 1.0.0: ") + indented});
  f.Call(fn_show_error, {CValue("Quill:\n") + message + "\n ", true});
}
