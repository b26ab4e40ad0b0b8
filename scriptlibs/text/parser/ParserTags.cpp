// Command tags: the "[[" escape, a tag's parts cut out of the input in
// place, the order in which a name is looked up, the alignment a tag asks
// for, macros spliced into the input, and the warning for unknown names.
// Invariant: between "[" and "]" nothing is written; a tag's commas and its
// closing bracket become zero bytes, so its parts read back as the strings
// between them. A macro's text replaces its tag in a copy of the input, so
// it is read exactly as if it had stood there, tags included; expansion is
// bounded (kMacroExpansionLimit, kMacroInputLimit).
#include <vector>

#include "engine/script/CompiledScript.h"
#include "scriptlibs/text/parser/Parser.h"
#include "scriptlibs/text/parser/ParserNames.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_parser {

void ParserRun::BracketRule() {
  const CValue position = f.Call(fn_buffer_tell, {stringBuffer});
  if (!literalBracket && f.Call(fn_buffer_peek, {stringBuffer, position, kBufferU8}) == 91) {
    OrdinaryPath(91);
    return;
  }
  if (literalBracket) {
    literalBracket = false;
    return;
  }
  inTag = true;
  tagStart = position.Int64Value();
  tagParameterCount = 0;
}

void ParserRun::TagSeparator() {
  ++tagParameterCount;
  f.Call(fn_buffer_poke, {stringBuffer, f.Call(fn_buffer_tell, {stringBuffer}) - 1, kBufferU8, 0});
}

bool ParserRun::TagEnd() {
  ++tagParameterCount;
  f.Call(fn_buffer_poke, {stringBuffer, f.Call(fn_buffer_tell, {stringBuffer}) - 1, kBufferU8, 0});
  f.Call(fn_buffer_seek, {stringBuffer, 0, CValue::Int64(tagStart)});
  tagParameters = f.Call(fn_array_create, {tagParameterCount});
  for (int32_t i = 0; i < tagParameterCount; ++i)
    tagParameters[i] = f.Call(fn_buffer_read, {stringBuffer, kBufferString});
  inTag = false;
  tagCommandName = tagParameters[0];
  pendingHalign = CValue();
  pendingValign = CValue();
  if (!Dispatch()) return false;
  return AfterTag();
}

bool ParserRun::Dispatch() {
  const CValue& name = tagCommandName;
  const CValue code = f.Call(fn_ds_map_find_value, {tagTable, name});
  if (!code.IsUndefined()) return RunTableHandler(code.Int());
  if (f.Call(fn_ds_map_exists, {effectsMap, name}).Bool()) {
    EffectStart(f.Call(fn_ds_map_find_value, {effectsMap, name}));
    return true;
  }
  if (f.Call(fn_ds_map_exists, {effectsSlashMap, name}).Bool()) {
    EffectEnd(f.Call(fn_ds_map_find_value, {effectsSlashMap, name}));
    return true;
  }
  if (f.Call(fn_variable_struct_exists, {colorsStruct, name}).Bool()) {
    NamedColour();
    return true;
  }
  if (f.Call(fn_ds_map_exists, {typewriterEventsMap, name}).Bool()) return TypewriterEvent();
  if (f.Call(fn_ds_map_exists, {macrosMap, name}).Bool()) return Macro(f.Call(fn_ds_map_find_value, {macrosMap, name}));
  if (f.Call(fn_ds_map_exists, {fontDataMap, name}).Bool()) return FontByName();
  if (AssetTag()) return true;
  ColourLiteral();
  return true;
}

bool ParserRun::AfterTag() {
  if (!pendingHalign.IsUndefined() && pendingHalign != stateHalign) {
    stateHalign = pendingHalign;
    pendingHalign = CValue();
    AddControl(CONTROL_HALIGN, stateHalign);
    if (glyphCount > 0) {
      // An alignment change starts a new line, unless one has just begun.
      if (glyphPrev != 0 && glyphPrev != 10) {
        WriteFixedRow(10, BIDI_ISOLATED, 0, fontLineHeight, 0);
      } else {
        f.Call(fn_ds_grid_add, {glyphGrid, glyphCount - 1, GLYPH_CONTROL_COUNT, 1});
      }
    }
  }
  if (!pendingValign.IsUndefined()) {
    const CValue valign = f.Self(var___valign).Get();
    if (valign.IsUndefined()) {
      f.Self(var___valign) = pendingValign;
    } else if (valign != pendingValign) {
      Error("In-line vertical alignment cannot be set more than once");
      return false;
    }
    pendingValign = CValue();
  }
  return true;
}

bool ParserRun::Macro(const CValue& function) {
  const int32_t parts = tagParameterCount;
  if (parts >= 10) {
    Error(CValue("Macro argument count ") + f.Call(fn_string, {parts}) + CValue(" unsupported"));
    return false;
  }
  if (++macroExpansions > kMacroExpansionLimit) {
    Error(CValue("Macro \"") + f.Call(fn_string, {tagCommandName}) + CValue("\" expanded more than ") +
          f.Call(fn_string, {kMacroExpansionLimit}) + CValue(" times in one text"));
    return false;
  }
  std::vector<CValue> arguments;
  for (int32_t i = 1; i < parts; ++i) arguments.push_back(Part(i));
  RValue* pointers[9];
  for (size_t i = 0; i < arguments.size(); ++i) pointers[i] = &arguments[i].v;
  CValue callee = function;
  CValue returned;
  Method_Call(Script_Instance(f.self), Script_Instance(f.other), &returned.v, int32_t(arguments.size()), &callee.v,
              pointers);
  const CValue result = f.Call(fn_string, {returned});

  // The rest of the input goes behind the macro's text, in the other buffer.
  const CValue position = f.Call(fn_buffer_tell, {stringBuffer});
  const int64_t remaining = bufferLength - position.Int64Value();
  const int64_t resultBytes = f.Call(fn_string_byte_length, {result}).Int64Value();
  if (double(resultBytes) + double(remaining) > kMacroInputLimit) {
    Error(CValue("Macro \"") + f.Call(fn_string, {tagCommandName}) + CValue("\" makes the text longer than ") +
          f.Call(fn_string, {kMacroInputLimit}) + CValue(" bytes"));
    return false;
  }
  bufferLength = resultBytes + remaining;
  const CValue length = CValue::Int64(bufferLength);
  if (length > f.Call(fn_buffer_get_size, {otherStringBuffer})) f.Call(fn_buffer_resize, {otherStringBuffer, length});
  f.Call(fn_buffer_seek, {otherStringBuffer, 0, 0});
  f.Call(fn_buffer_write, {otherStringBuffer, kBufferText, result});
  f.Call(fn_buffer_copy,
         {stringBuffer, position, CValue::Int64(remaining), otherStringBuffer, CValue::Int64(resultBytes)});
  f.Call(fn_buffer_seek, {otherStringBuffer, 0, 0});
  const CValue previous = stringBuffer;
  stringBuffer = otherStringBuffer;
  otherStringBuffer = previous;
  // The swap outlives the build.
  ZqrObjectBase* statics = TextStatics_Of(qxl_id___quill_gen_2_parser);
  Var(statics, var__string_buffer) = stringBuffer;
  Var(statics, var__other_string_buffer) = otherStringBuffer;
  return true;
}

void ParserRun::Unrecognised() {
  CValue line = f.Call(fn_string, {tagCommandName});
  for (int32_t i = 1; i < tagParameterCount; ++i) line = line + CValue(",") + Part(i);
  Trace(CValue("Warning! Unrecognised command tag [") + line + CValue("]"));
}

}  // namespace quill_parser
