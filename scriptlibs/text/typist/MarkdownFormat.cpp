// The markdown formatter: the text is written into the shared buffer A and
// rewritten there in place, one byte at a time, into the library's tags;
// each edit moves the tail of the text through buffer B and back.
// Invariant: between two steps the buffer's read position lies just after
// the next byte, the text runs from offset 0 to `length` − 1 and ends in
// its one 0 byte; no step reads or writes past that byte. Both buffers are
// used only inside one call, on the main thread.
#include <cstring>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistNames.h"
#include "scriptlibs/text/typist/TypistScripts.h"

QXL_DECLARE_SCRIPT(__quill_markdown_delete_buffer);
QXL_DECLARE_SCRIPT(__quill_markdown_insert_buffer);
QXL_DECLARE_SCRIPT(__quill_markdown_delete_and_insert_buffer);

namespace markdown_format {

constexpr int32_t kTypeU8 = 1;
constexpr int32_t kTypeString = 11;
constexpr int32_t kTypeText = 13;
constexpr int32_t kSeekStart = 0;
constexpr int32_t kSeekRelative = 1;

double Tell(const CScriptFrame& f, const CValue& buffer) { return f.Call(qt::fn_buffer_tell, {buffer}).Real(); }
void SeekBy(const CScriptFrame& f, const CValue& buffer, double delta) {
  f.Call(qt::fn_buffer_seek, {buffer, kSeekRelative, delta});
}

// The editing functions' common start: their own buffer B, and the position
// argument (the current byte when undefined).
CValue ScratchBuffer(const CScriptFrame& f, const NameBinding& script) {
  return TextStatic(script, qt::var__buffer_b, [&] { return f.Call(qxl_Script___quill_get_buffer_b); }).Get();
}
double PositionArg(const CScriptFrame& f, const CValue& buffer, int32_t index) {
  return f.Arg(index).IsUndefined() ? Tell(f, buffer) - 2 : f.Arg(index).Real();
}

// Poking never grows a buffer, so buffer B is made large enough for the
// text before it goes in: a long address, prefix or suffix arrives whole.
void PokeText(const CScriptFrame& f, const CValue& scratch, const CValue& text, double bytes) {
  const double size = f.Call(qt::fn_buffer_get_size, {scratch}).Real();
  if (size < bytes) f.Call(qt::fn_buffer_resize, {scratch, bytes > 2 * size ? bytes : 2 * size});
  f.Call(qt::fn_buffer_poke, {scratch, 0, kTypeText, text});
}

// Puts `bytes` bytes of text and the tail from `from` up to `length` at
// `position`: the tail goes into buffer B behind the text, then the whole
// run goes back.
void MoveTail(const CScriptFrame& f, const CValue& buffer, const CValue& scratch, double length, double position,
              double from, double bytes) {
  const double tail = length - from;
  f.Call(qt::fn_buffer_copy, {buffer, from, tail, scratch, bytes});
  f.Call(qt::fn_buffer_copy, {scratch, 0, bytes + tail, buffer, position});
}

// A number in a tag: the engine's `string` writes a real that is not whole
// with two decimals ("1.60"); the tags carry it without the zeros that end
// them ("1.6"), as the style's number was written.
CValue NumberText(const CScriptFrame& f, const CValue& number) {
  const CValue text = f.Call(qt::fn_string, {number});
  const char* bytes = text.Text();
  if (number.Kind() != VALUE_REAL || bytes == nullptr || std::strchr(bytes, '.') == nullptr) return text;
  std::string trimmed(bytes);
  while (trimmed.back() == '0') trimmed.pop_back();
  if (trimmed.back() == '.') trimmed.pop_back();
  return CValue(trimmed.c_str());
}

// The formatter's scanner over the text in buffer A.
class Scanner {
 public:
  Scanner(const CScriptFrame& f, const CValue& buffer, const CValue& defaults, const CValue& stored,
          const CValue& emptyStruct, const CValue& deleteBuffer, const CValue& insertBuffer,
          const CValue& deleteAndInsertBuffer)
      : f_(f),
        buffer_(buffer),
        defaults_(defaults),
        stored_(stored),
        emptyStruct_(emptyStruct),
        deleteBuffer_(deleteBuffer),
        insertBuffer_(insertBuffer),
        deleteAndInsertBuffer_(deleteAndInsertBuffer) {}

  // Writes the text (bytes and a 0 byte) at offset 0 and reads the first byte.
  void Load(const CValue& text) {
    f_.Call(qt::fn_buffer_seek, {buffer_, kSeekStart, 0});
    f_.Call(qt::fn_buffer_write, {buffer_, kTypeString, text});
    length_ = Tell(f_, buffer_);
    f_.Call(qt::fn_buffer_seek, {buffer_, kSeekStart, 0});
    next_ = ReadByte();
  }

  void Run() {
    while (next_ != 0) {
      current_ = next_;
      next_ = ReadByte();
      if (current_ == 10 || current_ == 13) {
        LineBreak();
        continue;
      }
      if (atLineStart_ && LineStart()) continue;
      Inline();
    }
  }

  CValue Result() const {
    f_.Call(qt::fn_buffer_seek, {buffer_, kSeekStart, 0});
    return f_.Call(qt::fn_buffer_read, {buffer_, kTypeString});
  }

 private:
  int32_t ReadByte() const { return f_.Call(qt::fn_buffer_read, {buffer_, kTypeU8}).Int(); }
  int32_t PeekByte(double offset) const { return f_.Call(qt::fn_buffer_peek, {buffer_, offset, kTypeU8}).Int(); }
  // The byte just before the read position becomes the next byte again.
  void ReReadNext() { next_ = PeekByte(Tell(f_, buffer_) - 1); }
  double CurrentPosition() const { return Tell(f_, buffer_) - 2; }

  void Delete(double count, const CValue& position = CValue()) {
    length_ += f_.CallMethod(deleteBuffer_, {buffer_, length_, count, position}).Real();
  }
  void Insert(const CValue& text, const CValue& position = CValue()) {
    length_ += f_.CallMethod(insertBuffer_, {buffer_, length_, text, position}).Real();
  }
  void Replace(double count, const CValue& text) {
    length_ += f_.CallMethod(deleteAndInsertBuffer_, {buffer_, length_, count, text}).Real();
  }

  static bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
  void Select(const char* style) {
    newStyle_ = style;
    if (!Same(oldStyle_, style)) pending_ = true;
  }
  // A line-start construct's style lands in front of its marker at once;
  // the marker is then at the current position again.
  void SelectAtMarker(const char* style) {
    Select(style);
    if (Same(oldStyle_, style)) return;
    ApplyChange();
    SeekBy(f_, buffer_, 1);
  }

  // The emphasis toggles, which only ordinary text and emphasis follow.
  void ToggleBold() {
    static const char* const kPairs[][2] = {
        {"body", "bold"}, {"bold", "body"}, {"italic", "bold_italic"}, {"bold_italic", "italic"}};
    Toggle(kPairs);
  }
  void ToggleItalic() {
    static const char* const kPairs[][2] = {
        {"body", "italic"}, {"bold", "bold_italic"}, {"italic", "body"}, {"bold_italic", "bold"}};
    Toggle(kPairs);
  }
  void Toggle(const char* const (&pairs)[4][2]) {
    for (const auto& pair : pairs) {
      if (Same(newStyle_, pair[0])) {
        Select(pair[1]);
        return;
      }
    }
  }

  void LineBreak() {
    atLineStart_ = true;
    if (indented_) {
      indented_ = false;
      Insert("[/indent]");
      ReReadNext();
    }
    if (!pending_ && (Same(oldStyle_, "quote") || Same(oldStyle_, "header1") || Same(oldStyle_, "header2") ||
                      Same(oldStyle_, "header3"))) {
      Select("body");
    }
  }

  // True when the step ends here.
  bool LineStart() {
    if (current_ == '>' && next_ == ' ') {
      SelectAtMarker("quote");
      indented_ = true;
      Replace(2, "[indent]");
      EnterItem();
      return true;
    }
    if (current_ == '#' && Heading()) return true;
    if ((current_ == '-' || current_ == '*') && next_ == ' ') {
      SelectAtMarker("body");
      indented_ = true;
      Replace(2, Bullet());
      EnterItem();
      return true;
    }
    if (current_ >= '0' && current_ <= '9') {
      NumberedItem();
      atLineStart_ = false;
      return true;
    }
    if (current_ <= 32) return true;
    atLineStart_ = false;
    return false;
  }

  void EnterItem() {
    ReReadNext();
    previousPlain_ = 32;
    atLineStart_ = false;
  }

  bool Heading() {
    int32_t level = 1;
    for (double at = Tell(f_, buffer_) - 1;; ++at) {
      const int32_t byte = PeekByte(at);
      if (byte == ' ') break;
      if (byte != '#') return false;
      ++level;
    }
    Select(level == 1 ? "header1" : level == 2 ? "header2" : "header3");
    Delete(level + 1);
    ReReadNext();
    atLineStart_ = false;
    return true;
  }

  CValue Bullet() const {
    const CValue sprite = f_.Call(qt::fn_variable_struct_get, {stored_, "bullet_sprite"});
    if (sprite.IsUndefined()) return CValue("- [indent]");
    const CValue name = f_.Call(qt::fn_is_string, {sprite}).Bool() ? sprite : f_.Call(qt::fn_sprite_get_name, {sprite});
    return CValue("[") + name + CValue("] [indent]");
  }

  void NumberedItem() {
    int32_t count = 1;
    for (double at = Tell(f_, buffer_) - 1;; ++at) {
      const int32_t byte = PeekByte(at);
      if (byte == '.' || byte == ')') break;
      if (byte < '0' || byte > '9') return;
      ++count;
    }
    SelectAtMarker("body");
    // The marker's digits, its "." or ")" and one byte more stay; a marker
    // that ends the text has no byte more and gets no "[indent]".
    const double markerEnd = CurrentPosition() + count;
    if (PeekByte(markerEnd + 1) == 0) {
      f_.Call(qt::fn_buffer_seek, {buffer_, kSeekStart, markerEnd + 2});
      next_ = 0;
      return;
    }
    SeekBy(f_, buffer_, count + 2);
    Insert("[indent]");
    indented_ = true;
    ReReadNext();
    previousPlain_ = 32;
  }

  void Inline() {
    if (current_ == '*') {
      if (next_ == '*') {
        ToggleBold();
        Delete(2);
      } else {
        ToggleItalic();
        Delete(1);
      }
      ReReadNext();
      return;
    }
    if (current_ == '_' && (previousPlain_ <= 32 || next_ <= 32)) {
      ToggleItalic();
      Delete(1);
      ReReadNext();
      return;
    }
    if (current_ == '!' && next_ == '[') {
      Delete(1);
      ReReadNext();
      return;
    }
    if (current_ == '\\') {
      // A final backslash stays as it is and ends the text.
      if (next_ == 0) return;
      Delete(1);
      SeekBy(f_, buffer_, 1);
      ReReadNext();
      return;
    }
    if (inLink_ && current_ == ']' && next_ == '(') {
      Replace(2, "[/region]");
      ReReadNext();
      Select("body");
      inLink_ = false;
      return;
    }
    if (!inLink_ && current_ == '[' && LinkStart()) return;
    previousPlain_ = current_;
    if (current_ > 32 && pending_) {
      ApplyChange();
      ReReadNext();
    }
  }

  // "[" text "](" address ")": the address moves into a region tag after
  // the "[", the "](" stays for the link's end.
  bool LinkStart() {
    const double open = CurrentPosition();
    double at = open + 1;
    for (;; ++at) {
      const int32_t byte = PeekByte(at);
      if (byte == 0) return false;
      if (byte == ']' && PeekByte(at + 1) == '(') break;
    }
    const double start = at + 2;
    double end = start;
    int32_t byte = PeekByte(end);
    while (byte != 0 && byte != ')') byte = PeekByte(++end);
    if (byte == ')') f_.Call(qt::fn_buffer_poke, {buffer_, end, kTypeU8, 0});
    const CValue address = f_.Call(qt::fn_buffer_peek, {buffer_, start, kTypeString});
    Delete(end - start + (byte == ')' ? 1 : 0), CValue(start));
    Insert(CValue("region,") + address + CValue("]"), CValue(open + 1));
    SeekBy(f_, buffer_, 2);
    ReReadNext();
    inLink_ = true;
    Select("link");
    return true;
  }

  // A style name's record: the stored one, else the default one.
  CValue Record(const char* style) const {
    if (style == nullptr) return emptyStruct_;
    const CValue stored = f_.Call(qt::fn_variable_struct_get, {stored_, style});
    if (!stored.IsUndefined()) return stored;
    return f_.Call(qt::fn_variable_struct_get, {defaults_, style});
  }
  CValue Member(const CValue& record, const char* name) const {
    return f_.Call(qt::fn_variable_struct_get, {record, name});
  }
  // italic | bold << 1, unset members counting as 0.
  int64_t Emphasis(const CValue& record) const {
    const CValue italic = Member(record, "italic");
    const CValue bold = Member(record, "bold");
    return (italic.IsUndefined() ? 0 : italic.Int64Value()) | ((bold.IsUndefined() ? 0 : bold.Int64Value()) << 1);
  }

  void ApplyChange() {
    pending_ = false;
    const CValue from = Record(oldStyle_);
    const CValue to = Record(newStyle_);
    CValue text("");
    const CValue suffix = Member(from, "suffix");
    if (!suffix.IsUndefined()) text = text + suffix;

    const CValue fromFont = Member(from, "font");
    const CValue toFont = Member(to, "font");
    if (fromFont != toFont) text = text + (toFont.IsUndefined() ? CValue("[/font]") : CValue("[") + toFont + "]");

    CValue fromScale = Member(from, "scale");
    CValue toScale = Member(to, "scale");
    if (fromScale.IsUndefined()) fromScale = 1;
    if (toScale.IsUndefined()) toScale = 1;
    if (fromScale != toScale) {
      text = text + (toScale == 1 ? CValue("[/scale]") : CValue("[scale,") + NumberText(f_, toScale) + CValue("]"));
    }

    const CValue fromColour = Member(from, "color");
    const CValue toColour = Member(to, "color");
    if (fromColour != toColour) {
      text =
          text + (toColour.IsUndefined() ? CValue("[/color]") : CValue("[d#") + NumberText(f_, toColour) + CValue("]"));
    }

    static const char* const kOpen[] = {"", "[i]", "[b]", "[bi]"};
    static const char* const kClose[] = {"", "[/i]", "[/b]", "[/bi]"};
    const int64_t fromCode = Emphasis(from);
    const int64_t toCode = Emphasis(to);
    if (fromCode != toCode) {
      const int64_t code = toCode == 0 ? fromCode : toCode;
      if (code >= 0 && code <= 3) text = text + CValue((toCode == 0 ? kClose : kOpen)[code]);
    }

    const CValue prefix = Member(to, "prefix");
    if (!prefix.IsUndefined()) text = text + prefix;

    Insert(text);
    oldStyle_ = newStyle_;
  }

  const CScriptFrame& f_;
  CValue buffer_, defaults_, stored_, emptyStruct_;
  CValue deleteBuffer_, insertBuffer_, deleteAndInsertBuffer_;

  int32_t current_ = 0;
  int32_t next_ = 0;
  int32_t previousPlain_ = 0;
  double length_ = 0;
  const char* oldStyle_ = nullptr;
  const char* newStyle_ = "body";
  bool pending_ = true;
  bool atLineStart_ = true;
  bool indented_ = false;
  bool inLink_ = false;
};

CValue Static(const CVariableBinding& name, ScriptFunction function) {
  return TextStatic(qxl_id_quill_markdown_format, name, [&] { return CValue::Method(function, nullptr); }).Get();
}

}  // namespace markdown_format

// (buffer, length, count, position) -> −count.
QXL_SCRIPT(__quill_markdown_delete_buffer) {
  using namespace markdown_format;
  const CValue scratch = ScratchBuffer(f, qxl_id___quill_markdown_delete_buffer);
  const CValue& buffer = f.Arg(0);
  const double length = f.Arg(1).Real();
  const double count = f.Arg(2).Real();
  const double position = PositionArg(f, buffer, 3);
  const double tail = length - position - count;
  f.Call(qt::fn_buffer_copy, {buffer, position + count, tail, scratch, 0});
  f.Call(qt::fn_buffer_copy, {scratch, 0, tail, buffer, position});
  SeekBy(f, buffer, -1);
  f.Return(-count);
}

// (buffer, length, string, position) -> the string's byte length.
QXL_SCRIPT(__quill_markdown_insert_buffer) {
  using namespace markdown_format;
  const CValue scratch = ScratchBuffer(f, qxl_id___quill_markdown_insert_buffer);
  const CValue& buffer = f.Arg(0);
  const double bytes = f.Call(qt::fn_string_byte_length, {f.Arg(2)}).Real();
  if (bytes != 0) {
    const double position = PositionArg(f, buffer, 3);
    PokeText(f, scratch, f.Arg(2), bytes);
    MoveTail(f, buffer, scratch, f.Arg(1).Real(), position, position, bytes);
  }
  SeekBy(f, buffer, bytes - 1);
  f.Return(bytes);
}

// (buffer, length, count, string, position) -> the change of length.
QXL_SCRIPT(__quill_markdown_delete_and_insert_buffer) {
  using namespace markdown_format;
  const CValue scratch = ScratchBuffer(f, qxl_id___quill_markdown_delete_and_insert_buffer);
  const CValue& buffer = f.Arg(0);
  const double count = f.Arg(2).Real();
  const CValue text = f.Arg(3).IsUndefined() ? CValue("") : f.Arg(3);
  const double bytes = f.Call(qt::fn_string_byte_length, {text}).Real();
  const double position = PositionArg(f, buffer, 4);
  PokeText(f, scratch, text, bytes);
  MoveTail(f, buffer, scratch, f.Arg(1).Real(), position, position + count, bytes);
  SeekBy(f, buffer, bytes - 1);
  f.Return(bytes - count);
}

QXL_SCRIPT(quill_markdown_format) {
  using namespace markdown_format;
  const CValue deleteBuffer = Static(qt::var__func_delete_buffer, &qxl_Script___quill_markdown_delete_buffer);
  const CValue insertBuffer = Static(qt::var__func_insert_buffer, &qxl_Script___quill_markdown_insert_buffer);
  const CValue deleteAndInsertBuffer =
      Static(qt::var__func_delete_and_insert_buffer, &qxl_Script___quill_markdown_delete_and_insert_buffer);
  const CValue emptyStruct =
      TextStatic(qxl_id_quill_markdown_format, qt::var__empty_struct, [&] { return StructOf(f, {}); }).Get();
  const CValue buffer = TextStatic(qxl_id_quill_markdown_format, qt::var__buffer, [&] {
                          return f.Call(qxl_Script___quill_get_buffer_a);
                        }).Get();

  f.Call(qxl_Script___quill_initialize);
  const CValue defaults = QuillMarkdown_DefaultStyles(f);
  const CValue stored = Var(f.Call(qxl_Script___quill_get_state), qt::var___markdown_styles_struct).Get();

  // Any value is converted as its text ("undefined" without an argument).
  const CValue text = f.Call(qt::fn_is_string, {f.Arg(0)}).Bool() ? f.Arg(0) : f.Call(qt::fn_string, {f.Arg(0)});
  Scanner scanner(f, buffer, defaults, stored, emptyStruct, deleteBuffer, insertBuffer, deleteAndInsertBuffer);
  scanner.Load(text);
  scanner.Run();
  f.Return(scanner.Result());
}

QXL_GLOBAL_SCRIPT(quill_markdown_format) {
  Global(qt::var_quill_markdown_format) = CValue::Method(&qxl_Script_quill_markdown_format, nullptr);
}
