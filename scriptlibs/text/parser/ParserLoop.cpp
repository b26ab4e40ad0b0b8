// The parser's input and its character loop: the element's text in the
// string buffer with a zero terminator and eight zero bytes behind it, the
// scan for the text's overall direction, and the pass over every character
// that writes glyph rows or hands tags to the tag reader.
// Invariant: the buffer's read position is the only cursor; the loop ends
// only at a zero code, and the zero bytes behind the text guarantee one
// before a look-ahead or an unfinished character could leave the input.
#include "scriptlibs/text/parser/Parser.h"
#include "scriptlibs/text/parser/ParserNames.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"

namespace quill_parser {

void ParserRun::FillInput() {
  f.Call(fn_buffer_seek, {stringBuffer, 0, 0});
  f.Call(fn_buffer_write, {stringBuffer, kBufferString, text});
  f.Call(fn_buffer_write, {stringBuffer, kBufferU64, 0});
  bufferLength = f.Call(fn_buffer_tell, {stringBuffer}).Int64Value();
  f.Call(fn_buffer_seek, {stringBuffer, 0, 0});
}

void ParserRun::DirectionPreScan() {
  // The first character of a strong class decides; tags are skipped.
  int32_t decided = 0;
  bool inScannedTag = false;
  bool bracket = false;
  const double limit = f.Call(fn_string_byte_length, {text}).Real();
  for (double i = 0; i < limit; ++i) {
    const CValue code = f.Call(qxl_Script___quill_buffer_read_unicode, {stringBuffer});
    if (code == 0) break;
    if (inScannedTag) {
      if (code == 93) inScannedTag = false;
      continue;
    }
    if (code == 91 && !ignoreCommandTags) {
      const CValue next =
          f.Call(qxl_Script___quill_buffer_peek_unicode, {stringBuffer, f.Call(fn_buffer_tell, {stringBuffer})});
      if (next == 91) {
        bracket = true;
      } else if (!bracket) {
        inScannedTag = true;
        continue;
      } else {
        bracket = false;
      }
    }
    CValue bidi = f.Call(fn_ds_map_find_value, {bidiMap, code});
    if (bidi.IsUndefined()) bidi = int(BIDI_L2R);
    if (bidi == BIDI_L2R) {
      decided = BIDI_L2R;
      break;
    }
    if (bidi >= BIDI_R2L) {
      decided = BIDI_R2L;
      break;
    }
  }
  f.Call(fn_buffer_seek, {stringBuffer, 0, 0});
  overallBidi = decided == 0 ? int32_t(BIDI_L2R) : decided;
  Var(generatorState, var___overall_bidi) = overallBidi;
}

bool ParserRun::RunLoop() {
  for (;;) {
    // The buffer is read afresh: a macro swaps it.
    const int64_t code = f.Call(qxl_Script___quill_buffer_read_unicode, {stringBuffer}).Int64Value();
    if (code == 0) return true;
    if (inTag) {
      if (code == 93) {
        if (!TagEnd()) return false;
      } else if (code == 44) {
        TagSeparator();
      }
      continue;
    }
    if (code == 91 && !ignoreCommandTags) {
      BracketRule();
      continue;
    }
    switch (code) {
      case 10:
        WriteFixedRow(10, BIDI_ISOLATED, 0, fontLineHeight, 0);
        break;
      case 9: {
        const CValue width = fontSpaceWidth * 4;
        WriteFixedRow(9, BIDI_WHITESPACE, width, fontLineHeight, width);
        break;
      }
      case 32:
        WriteFixedRow(32, BIDI_WHITESPACE, fontSpaceWidth, fontLineHeight, fontSpaceWidth);
        break;
      case 160:
        WriteFixedRow(160, BIDI_SYMBOL, fontSpaceWidth, fontLineHeight, fontSpaceWidth);
        break;
      case 8203:
        WriteFixedRow(8203, BIDI_WHITESPACE, 0, fontLineHeight, 0);
        break;
      default:
        // Control characters (the carriage return among them) leave nothing.
        if (code > 32) OrdinaryPath(code);
        break;
    }
  }
}

}  // namespace quill_parser
