// The debug-view controls: each shows its reference's value in a widget and
// writes an edit back through the reference at once.
// Invariants: a control reads its value afresh every frame and keeps no copy
// that could go stale (the text input's buffer is refilled each frame);
// a reference that does not resolve leaves the widget disabled with a
// neutral value and writes nothing; every widget's id is the control's
// address, so equal labels never clash; numbers handed to the GUI library
// stay inside the ranges it accepts.
#include <imgui.h>
#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/Async.h"
#include "engine/data/Json.h"
#include "engine/debug/DebugViews.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/ValueOps.h"
#include "engine/value/ValueText.h"

namespace {

// Turns control descriptions into ImGui widgets bound to debug references. DbgView_ControlFromDesc
// looks up the reference numbers and builds the matching class; from then on a value control's
// Draw evaluates its reference into a scratch DbgControlValue, hands a plain copy to the widget
// and assigns the reference when the widget reports an edit. Buttons queue a script call instead
// of assigning. Saving and loading go through the same references, with the reference's name as
// the JSON key. Controls borrow their references and own only their label, item and buffer memory.
constexpr const char* kDbgUnable = "Unable to evaluate";

// An owned value, released at scope exit.
struct DbgControlValue {
  RValue v{};
  // Evaluating a reference releases the old contents of its output first, so the value must be a
  // valid undefined before its first use.
  DbgControlValue() { RValue_InitUndefined(&v); }
  ~DbgControlValue() { RValue_Free(&v); }
  DbgControlValue(const DbgControlValue&) = delete;
  DbgControlValue& operator=(const DbgControlValue&) = delete;
};

// Numbers only; anything else reads as 0 (a draw must not raise).
double DbgNumber(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      // A bool keeps its number in the real field, so both kinds are read the same way.
      return v->real;
    case VALUE_INT32:
      return double(v->i32);
    case VALUE_INT64:
      return double(v->i64);
    default:
      return 0.0;
  }
}

int64_t DbgWhole(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_INT32:
      return v->i32;
    case VALUE_INT64:
      return v->i64;
    case VALUE_REAL:
    case VALUE_BOOL: {
      const double d = v->real;
      // NaN fails its own comparison. It has to be caught here, because converting NaN or an
      // out-of-range double to an integer is undefined in C++.
      if (!(d == d)) return 0;
      // The bound is 2 to the 63rd, the first double that no longer fits. Values beyond either end
      // saturate; those inside lose their fraction, so 2.9 gives 2 and -2.9 gives -2.
      if (d >= 9.2233720368547758e18) return INT64_MAX;
      if (d <= -9.2233720368547758e18) return INT64_MIN;
      return int64_t(d);
    }
    default:
      return 0;
  }
}

int32_t DbgInt32(const RValue* v) {
  const int64_t n = DbgWhole(v);
  // Saturates instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
  return n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : int32_t(n));
}

void DbgWriteReal(const DbgRef* ref, double d) {
  // A real owns no memory, so the value needs no release after the assignment. A failed assignment
  // is ignored; the next frame simply shows what the variable holds.
  RValue v{};
  RValue_InitReal(&v, d);
  DbgRef_Assign(ref, &v);
}

// "##<address>": the widget's id.
struct DbgWidgetId {
  char text[32];
  // ImGui hides everything from "##" on but still hashes it into the id. The address stays the
  // same while the control lives, so focus and drags survive from frame to frame.
  explicit DbgWidgetId(const void* control) { std::snprintf(text, sizeof text, "##%p", control); }
};

// The label in the first column, the widget in the second.
void DbgLabelColumn(const char* label) {
  ImGui::TextUnformatted(label);
  // Callers must advance once more after their widget, or the next control's label would land in
  // the widget column.
  ImGui::NextColumn();
}

// The GUI library's slider limits: half the type's range each way.
double DbgClampSliderReal(double d) {
  // A NaN limit becomes 0 and an infinite one falls to half of DBL_MAX, since the slider asserts
  // on limits beyond that half range.
  if (!(d == d)) return 0.0;
  return d > DBL_MAX / 2 ? DBL_MAX / 2 : (d < -DBL_MAX / 2 ? -DBL_MAX / 2 : d);
}
int32_t DbgClampSliderInt(int64_t n) {
  // The accepted range is -1073741824 to 1073741823, so that the distance between two limits still
  // fits in 32 bits.
  return n > INT32_MAX / 2 ? INT32_MAX / 2 : (n < INT32_MIN / 2 ? INT32_MIN / 2 : int32_t(n));
}

// Item callback for the combo: data is the drop-down itself, and the returned text stays owned by
// it. The index must lie in 0..count-1, as no check is made here.
bool DbgDropDownLabel(void* data, int index, const char** out) {
  *out = static_cast<const DBGDropDown*>(data)->labels[index];
  return true;
}

}  // namespace

// ---- labelled controls -------------------------------------------------------------------------

DBGLabelled::DBGLabelled(bool single, const char* labelText, DbgRef* reference)
    : DBGControl(single),
      label(DbgView_CopyText(labelText != nullptr ? labelText : (reference ? reference->name : ""))),
      ref(reference) {}

// Only the label copy is freed. The reference belongs to the table, which other controls may
// share.
DBGLabelled::~DBGLabelled() { std::free(label); }

// Without a reference, out is left untouched, so callers pass an initialised value and can still
// release it.
bool DBGLabelled::Read(RValue* out) const { return ref != nullptr && DbgRef_Evaluate(ref, out); }

void DBGLabelled::SaveRef(json_object* object, const DbgRef* which) const {
  if (which == nullptr) return;
  DbgControlValue value;
  // An unresolved reference adds no member at all, so a later paste leaves that variable alone
  // rather than overwriting it with a placeholder.
  if (!DbgRef_Evaluate(which, &value.v)) return;
  // The object takes ownership of the converted value. Adding a name that is already present
  // replaces it, so of two controls whose references share a name, the later one saved wins.
  json_object_object_add(object, which->name, Json_FromRValue(which->name, &value.v));
}

void DBGLabelled::LoadRef(const char* key, json_object* value, const DbgRef* which) const {
  // Keys match on the reference's name, not the visible label, so relabelling a control does not
  // break saved data.
  if (which == nullptr || std::strcmp(key, which->name) != 0) return;
  DbgControlValue converted;
  Json_ToRValue(&converted.v, key, value);
  DbgRef_Assign(which, &converted.v);
}

// ---- plain texts ---------------------------------------------------------------------------------

void DBGSameLine::Draw() { ImGui::SameLine(); }

std::string DBGLabelled::Shown() const {
  // The label is both the answer for a control without a reference and the initial text that a
  // successful evaluation overwrites.
  std::string text = label;
  if (ref != nullptr && !DbgRef_EvaluateText(ref, &text)) text = kDbgUnable;
  return text;
}

void DBGText::Draw() { ImGui::TextUnformatted(Shown().c_str()); }

void DBGTextSeparator::Draw() {
  const std::string text = Shown();
  const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(text.c_str()).x;
  // Alignment is the share of the spare width put before the text: with 300 available, text 100
  // wide and alignment 0.5, it moves 100 to the right. Text wider than the region stays at the
  // cursor, because a negative shift would push it out on the left.
  if (room > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room * alignment);
  ImGui::TextUnformatted(text.c_str());
  ImGui::Separator();
}

void DBGWatch::Draw() {
  DbgLabelColumn(label);
  ImGui::TextUnformatted(Shown().c_str());
  ImGui::NextColumn();
}

// ---- check box and colour -------------------------------------------------------------------

void DBGCheckBox::Draw() {
  DbgLabelColumn(label);
  DbgControlValue value;
  const bool readable = Read(&value.v);
  // The member is overwritten from the variable on each draw, so it serves only as the widget's
  // storage. Numbers above 0.5 count as checked; strings and other non-numbers read as 0 and show
  // unchecked.
  state = readable && DbgNumber(&value.v) > 0.5;
  ImGui::BeginDisabled(!readable);
  if (ImGui::Checkbox(DbgWidgetId(this).text, &state) && readable) {
    RValue v{};
    // An edit stores a bool, even if the variable held a number before.
    RValue_InitBool(&v, state ? 1 : 0);
    DbgRef_Assign(ref, &v);
  }
  // Must run whatever the checkbox returned, as ImGui requires each BeginDisabled to be matched.
  ImGui::EndDisabled();
  ImGui::NextColumn();
}

// Red goes into the lowest byte, then green, blue and alpha. Channels are clamped and then
// truncated: (1, 0.5, 0) over a previous 0x80000000 gives 255, 127, 0 and alpha 0x80, which is
// 0x80007FFF.
int64_t DBGColour::Pack(const float rgb[3], uint32_t previous) {
  int64_t channel[3];
  for (int32_t i = 0; i < 3; ++i) {
    const float f = rgb[i] < 0.0f ? 0.0f : (rgb[i] > 1.0f ? 1.0f : rgb[i]);
    channel[i] = int64_t(f * 255.0f);
  }
  // The editor handles three channels only, so alpha has to come from the colour just read. The
  // 64-bit type keeps the result positive when alpha is 0x80 or more.
  const int64_t alpha = (previous >> 24) & 0xff;
  return channel[0] | (channel[1] << 8) | (channel[2] << 16) | (alpha << 24);
}

void DBGColour::Draw() {
  DbgLabelColumn(label);
  DbgControlValue value;
  const bool readable = Read(&value.v);
  // The low 32 bits, so colours above the signed range keep their alpha.
  const uint32_t colour = readable ? uint32_t(uint64_t(DbgWhole(&value.v)) & 0xffffffffu) : 0xffffffffu;
  // Splits the colour in the byte order Pack uses: 0x00FF8000 gives red 0, green 128/255 and blue
  // 1. An unreadable reference shows as white.
  float rgb[3] = {float(colour & 0xff) / 255.0f, float((colour >> 8) & 0xff) / 255.0f,
                  float((colour >> 16) & 0xff) / 255.0f};
  ImGui::BeginDisabled(!readable);
  if (ImGui::ColorEdit3(DbgWidgetId(this).text, rgb) && readable) {
    RValue v{};
    RValue_InitInt64(&v, Pack(rgb, colour));
    DbgRef_Assign(ref, &v);
  }
  ImGui::EndDisabled();
  ImGui::NextColumn();
}

// ---- sliders -----------------------------------------------------------------------------------

int32_t DBGSlider::StepCount() const {
  if (!Stepped()) return 0;
  // Only whole steps count: a range of 0 to 10 with step 3 gives 3 steps, so the last reachable
  // value is 9.
  const double steps = (maximum - minimum) / step;
  // Written as a negated test so that NaN is caught along with an empty or reversed range.
  if (!(steps > 0.0)) return 0;
  // The cap keeps the cast in range and also respects the integer slider's limit on its maximum.
  return steps >= double(INT32_MAX / 2) ? INT32_MAX / 2 : int32_t(steps);
}

int32_t DBGSlider::StepOf(double value) const {
  if (!Stepped()) return 0;
  // Adding 0.5 before the floor rounds to the nearest step. With minimum 0, maximum 1 and step
  // 0.25, a value of 0.6 gives floor(2.9) = 2, which ValueOfStep turns back into 0.5. Results
  // outside 0..StepCount are clamped to the ends.
  const double n = std::floor((value - minimum) / step + 0.5);
  const int32_t last = StepCount();
  if (!(n > 0.0)) return 0;
  return n >= double(last) ? last : int32_t(n);
}

// Answers true only when the user changed the slider, and sets written only then. Draw relies on
// this to avoid assigning the variable each frame.
bool DBGSlider::Edit(const RValue* current, bool, double* written) {
  const DbgWidgetId id(this);
  const double now = DbgNumber(current);
  if (Stepped()) {
    // A stepped slider moves over step numbers, not values, so an edit always lands on minimum
    // plus a whole number of steps.
    int32_t n = StepOf(now);
    char shown[64];
    // The text is passed as the slider's format. It holds no conversion, so the slider shows the
    // variable's real value instead of the step number, even when that value lies between steps.
    std::snprintf(shown, sizeof shown, "%.3f", now);
    if (!ImGui::SliderInt(id.text, &n, 0, StepCount(), shown)) return false;
    *written = ValueOfStep(n);
    return true;
  }
  double v = now;
  // Only the limits are clamped. A variable already outside them keeps its value until the user
  // moves the slider.
  const double lo = DbgClampSliderReal(minimum), hi = DbgClampSliderReal(maximum);
  if (!ImGui::SliderScalar(id.text, ImGuiDataType_Double, &v, &lo, &hi, "%.3f")) return false;
  *written = v;
  return true;
}

bool DBGSliderInt::Edit(const RValue* current, bool, double* written) {
  const DbgWidgetId id(this);
  // A fractional variable is cut to a whole number for display, 7.8 showing as 7; the variable
  // itself changes only on an edit.
  const int32_t now = DbgInt32(current);
  if (Stepped()) {
    int32_t n = StepOf(double(now));
    char shown[32];
    std::snprintf(shown, sizeof shown, "%d", now);
    if (!ImGui::SliderInt(id.text, &n, 0, StepCount(), shown)) return false;
    *written = ValueOfStep(n);
    return true;
  }
  int32_t v = now;
  const int32_t lo = DbgClampSliderInt(int64_t(minimum)), hi = DbgClampSliderInt(int64_t(maximum));
  if (!ImGui::SliderInt(id.text, &v, lo, hi, "%d")) return false;
  *written = double(v);
  return true;
}

void DBGSlider::Draw() {
  DbgLabelColumn(label);
  DbgControlValue value;
  const bool readable = Read(&value.v);
  // Gives Edit a number to draw, so an unreadable slider appears disabled at 0.
  if (!readable) RValue_SetReal(&value.v, 0.0);
  double written = 0.0;
  ImGui::BeginDisabled(!readable);
  // Edit is virtual, so this one Draw serves both slider classes. Both store their result as a
  // real, the integer slider included.
  if (Edit(&value.v, readable, &written) && readable) DbgWriteReal(ref, written);
  ImGui::EndDisabled();
  ImGui::NextColumn();
}

// ---- drop-down ---------------------------------------------------------------------------------

DBGDropDown::DBGDropDown(const char* labelText, DbgRef* reference, const char* text)
    : DBGLabelled(false, labelText, reference), itemText(DbgView_CopyText(text)) {
  RValue_InitUndefined(&values);
  // Items "label[:number]" cut at the commas; an item without a number
  // follows the one before it.
  std::string all = itemText;
  // One slot more than there are commas is the most items the text can hold, so the loop below
  // never outgrows the arrays. Skipped empty items just leave slots unused.
  int32_t capacity = 1;
  for (char c : all) capacity += c == ',' ? 1 : 0;
  labels = static_cast<char**>(std::calloc(size_t(capacity), sizeof(char*)));
  numbers = static_cast<int64_t*>(std::calloc(size_t(capacity), sizeof(int64_t)));
  // Starting at -1 makes a first item without a number 0. For "a:5,b,,c:2,d" the numbers are 5, 6,
  // 2 and 3: the empty item is skipped and does not advance the numbering.
  int64_t previous = -1;
  size_t start = 0;
  // The last item sets start to one past the text's size, which ends the loop. An empty text or
  // trailing comma gives one empty item and then stops.
  while (start <= all.size()) {
    size_t end = all.find(',', start);
    if (end == std::string::npos) end = all.size();
    const std::string item = all.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    const size_t colon = item.find(':');
    // At the largest number the sequence repeats it, since adding one would be signed overflow.
    int64_t number = previous == INT64_MAX ? previous : previous + 1;
    if (colon != std::string::npos) number = std::strtoll(item.c_str() + colon + 1, nullptr, 10);
    // When there is no colon, substr takes the whole item as the label.
    labels[count] = DbgView_CopyText(item.substr(0, colon).c_str());
    numbers[count] = number;
    previous = number;
    ++count;
  }
}

DBGDropDown::DBGDropDown(const char* labelText, DbgRef* reference, int32_t n, const char* const* texts,
                         const RValue* items)
    : DBGLabelled(false, labelText, reference) {
  RValue_InitUndefined(&values);
  count = n > 0 ? n : 0;
  // The extra slot avoids a zero-sized allocation when there are no items. The numbers array stays
  // null, which is how CurrentItem and Choose tell this form from the item-text form.
  labels = static_cast<char**>(std::calloc(size_t(count) + 1, sizeof(char*)));
  // The values live in an array whose holder the global container keeps, so
  // the collector sees what they hold.
  values.arr = Array_Create();
  values.kind = VALUE_ARRAY;
  GlobalContainer_Add(values.arr->holder);
  for (int32_t i = 0; i < count; ++i) {
    labels[i] = DbgView_CopyText(texts[i]);
    RValue_ArraySetElement(&values, &items[i], nullptr, i);
  }
}

DBGDropDown::~DBGDropDown() {
  for (int32_t i = 0; i < count; ++i) std::free(labels[i]);
  std::free(labels);
  std::free(numbers);
  std::free(itemText);
  // The holder must leave the container before the release below, because it is reached through
  // the array that the release may destroy.
  if (RValue_Kind(&values) == VALUE_ARRAY && values.arr != nullptr) ObjectContainer_Remove(values.arr->holder);
  RValue_Free(&values);
}

// With duplicate values the first match wins. When nothing matches, item 0 is shown, but the
// variable is not changed until the user picks an item.
int32_t DBGDropDown::CurrentItem(const RValue* value) const {
  for (int32_t i = 0; i < count; ++i) {
    if (numbers != nullptr) {
      if (RValue_EqualInt64(value, numbers[i])) return i;
    } else if (RValue_Equal(value, &values.arr->items[i])) {
      return i;
    }
  }
  return 0;
}

void DBGDropDown::Choose(int32_t i) const {
  // Also covers an empty list, where the index 0 from CurrentItem names no item.
  if (i < 0 || i >= count) return;
  if (numbers != nullptr) {
    DbgWriteReal(ref, double(numbers[i]));
  } else {
    DbgRef_Assign(ref, &values.arr->items[i]);
  }
}

void DBGDropDown::Draw() {
  DbgLabelColumn(label);
  DbgControlValue value;
  const bool readable = Read(&value.v);
  int32_t current = 0;
  if (readable) {
    // Comparing may meet a value the engine refuses to compare.
    const bool suppressed = ErrorsSuppressed, pending = ScriptErrorPending;
    // The old flags are put back afterwards rather than cleared, so an error already pending
    // before this draw survives, while one raised by the comparison does not leak into script
    // execution.
    ErrorsSuppressed = true;
    current = CurrentItem(&value.v);
    ErrorsSuppressed = suppressed;
    ScriptErrorPending = pending;
  }
  ImGui::BeginDisabled(!readable);
  if (ImGui::Combo(DbgWidgetId(this).text, &current, &DbgDropDownLabel, this, count, 4) && readable) Choose(current);
  ImGui::EndDisabled();
  ImGui::NextColumn();
}

// ---- text input --------------------------------------------------------------------------------

DBGTextInput::DBGTextInput(const char* labelText, DbgRef* reference, int32_t type)
    : DBGLabelled(false, labelText, reference), buffer(static_cast<char*>(std::calloc(1024, 1))), valueType(type) {}

DBGTextInput::~DBGTextInput() { std::free(buffer); }

void DBGTextInput::Refill(const RValue* value) {
  std::string text = RValue_Kind(value) == VALUE_UNSET ? std::string("unset") : ValueText_String(value);
  // Keeps at most 1023 bytes, leaving room for the terminator copied below.
  if (text.size() > size_t(bufferSize - 1)) text.resize(size_t(bufferSize - 1));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void DBGTextInput::Commit() const {
  RValue v{};
  if (valueType == kDbgInputInteger) {
    // Parsing stops at the first character that does not fit: "12abc" stores 12, and an empty
    // field stores 0. The real form behaves the same way.
    RValue_InitInt64(&v, std::strtoll(buffer, nullptr, 10));
  } else if (valueType == kDbgInputReal) {
    RValue_InitReal(&v, std::strtod(buffer, nullptr));
  } else {
    RValue_InitString(&v, buffer);
  }
  DbgRef_Assign(ref, &v);
  // Needed for the string form, which holds a reference of its own; the numeric forms have nothing
  // to release.
  RValue_Free(&v);
}

void DBGTextInput::Draw() {
  DbgLabelColumn(label);
  std::string text;
  DbgControlValue value;
  const bool readable = Read(&value.v);
  // Cleared first, so a value that cannot be read or printed shows an empty field instead of the
  // previous frame's text.
  buffer[0] = '\0';
  if (readable) {
    if (RValue_Kind(&value.v) == VALUE_UNSET) {
      // An unset value goes straight to Refill, which has its own word for it. Other values are
      // first printed through the reference, because that path never raises a script error during
      // a draw.
      Refill(&value.v);
    } else if (DbgRef_EvaluateText(ref, &text)) {
      // Wrapping the text as a string value lets Refill apply the same length limit to it.
      RValue shown{};
      RValue_InitString(&shown, text.c_str());
      Refill(&shown);
      RValue_Free(&shown);
    }
  }
  ImGui::BeginDisabled(!readable);
  // InputText reports each change, so the variable is written while the user types. ImGui keeps
  // its own copy of the text while the field is active, so the refill on the next frame does not
  // disturb typing.
  if (ImGui::InputText(DbgWidgetId(this).text, buffer, size_t(bufferSize)) && readable) Commit();
  ImGui::EndDisabled();
  ImGui::NextColumn();
}

// ---- buttons -------------------------------------------------------------------------------------

bool DBGButton::Enabled() const {
  DbgControlValue value;
  return ref != nullptr && DbgRef_Evaluate(ref, &value.v) && RValue_IsCallable(&value.v);
}

void DBGButton::Click() const {
  DbgControlValue value;
  // Evaluates again rather than relying on Enabled, so Click can be called by itself and queues
  // whatever the reference holds at that moment. Queuing keeps script code from running in the
  // middle of the draw.
  if (ref != nullptr && DbgRef_Evaluate(ref, &value.v) && RValue_IsCallable(&value.v))
    Async_QueueScriptCall(&value.v, nullptr);
}

void DBGButton::Draw() {
  const bool enabled = Enabled();
  char text[1100];
  // The precision limits the label to 1000 bytes so that the address always fits behind it.
  // Cutting the address off would give two long, equal labels the same id.
  std::snprintf(text, sizeof text, "%.1000s##%p", label, static_cast<const void*>(this));
  ImGui::BeginDisabled(!enabled);
  if (ImGui::Button(text, ImVec2(float(width), float(height))) && enabled) Click();
  ImGui::EndDisabled();
}

// ---- sprites -------------------------------------------------------------------------------------

namespace {

// The frame a sprite reference and a frame reference show, with its page
// entry and texture; false when either does not resolve or there is nothing.
struct DbgSpriteFrame {
  const CSprite* sprite = nullptr;
  // As read from the variable: it may be negative or past the end, and DbgSpriteTexture does the
  // wrapping.
  int32_t frame = 0;
  // The entry and texture stay null until DbgSpriteTexture succeeds; DbgResolveSprite fills only
  // the sprite and frame.
  const TexturePageEntry* entry = nullptr;
  const TextureEntry* texture = nullptr;
};

bool DbgResolveSprite(const DbgRef* spriteRef, const DbgRef* frameRef, DbgSpriteFrame* out) {
  DbgControlValue sprite, frame;
  if (spriteRef == nullptr || frameRef == nullptr || !DbgRef_Evaluate(spriteRef, &sprite.v) ||
      !DbgRef_Evaluate(frameRef, &frame.v))
    return false;
  // A sprite may be given as a reference value or as a plain number, which is truncated and
  // saturated before the existence check.
  const int32_t index = RValue_Kind(&sprite.v) == VALUE_REF ? RValue_RefIndex(&sprite.v) : DbgInt32(&sprite.v);
  if (!Sprite_Exists(index)) return false;
  out->sprite = Sprite_Get(index);
  if (out->sprite == nullptr) return false;
  out->frame = DbgInt32(&frame.v);
  return true;
}

// Page entry and texture of the frame (fetching asks for loading).
bool DbgSpriteTexture(DbgSpriteFrame* f) {
  // Requires a successful DbgResolveSprite, since the sprite is followed without a null check.
  const CSprite* s = f->sprite;
  if (s->frameCount <= 0 || s->entries == nullptr) return false;
  // Wraps in both directions, as % keeps the sign in C++: with 4 frames, -1 gives 3 and 9 gives 1.
  const int32_t frame = ((f->frame % s->frameCount) + s->frameCount) % s->frameCount;
  if (frame >= s->entryCount || s->entries[frame] == nullptr) return false;
  f->entry = s->entries[frame];
  f->texture = Texture_GetForUse(f->entry->texture, true, false, false, true);
  // The size test matters to the callers, which divide by the entry's width when scaling.
  return f->texture != nullptr && f->texture->gpuTexture != nullptr && f->entry->width > 0 && f->entry->height > 0;
}

}  // namespace

void DBGSprite::SaveValue(json_object* object) {
  SaveRef(object, ref);
  SaveRef(object, frameRef);
}

void DBGSprite::LoadValue(const char* key, json_object* value) {
  // Both are tried for each key, so a sprite and frame reference with the same name would both
  // take the value.
  LoadRef(key, value, ref);
  LoadRef(key, value, frameRef);
}

void DBGSprite::Draw() {
  DbgLabelColumn(label);
  DbgSpriteFrame f;
  // A sprite without frames is skipped, as the frame number is taken modulo the count. The caption
  // needs no texture and appears even when the image cannot be drawn.
  if (DbgResolveSprite(ref, frameRef, &f) && f.sprite->frameCount > 0) {
    const int32_t frames = f.sprite->frameCount;
    ImGui::Text("%s - frame %d/%d", f.sprite->name != nullptr ? f.sprite->name : "", f.frame % frames, frames);
    if (DbgSpriteTexture(&f)) {
      const TexturePageEntry& e = *f.entry;
      const float w = width > 0 ? float(width) : float(e.width);
      // Without a height the entry's proportions are kept: a 32 by 16 entry drawn 64 wide becomes
      // 32 high.
      const float h = height > 0 ? float(height) : float(e.height) * w / float(e.width);
      const ImVec2 start = ImGui::GetCursorPos();
      ImGui::SetCursorPos(ImVec2(start.x + float(e.xOffset), start.y + float(e.yOffset)));
      const float tw = f.texture->texelWidth, th = f.texture->texelHeight;
      // The entry's position and size are in page pixels; multiplying by the texel size gives the
      // 0..1 texture coordinates ImGui expects.
      ImGui::Image(f.texture->gpuTexture, ImVec2(w, h), ImVec2(float(e.x) * tw, float(e.y) * th),
                   ImVec2(float(e.x + e.width) * tw, float(e.y + e.height) * th));
      // Leaves the cursor at the corner of the box, without the offsets. The empty item after it
      // makes ImGui count the moved cursor in the content size.
      ImGui::SetCursorPos(ImVec2(start.x + w, start.y + h));
      ImGui::Dummy(ImVec2(0, 0));
    }
  }
  ImGui::NextColumn();
}

// The array must hold eight numbers. Colours are reinterpreted bit by bit, so -1 becomes
// 0xFFFFFFFF, opaque white.
DBGSpriteButton::DBGSpriteButton(DbgRef* callback, DbgRef* sprite, DbgRef* frame, const int32_t ints[8])
    : DBGSprite(nullptr, sprite, frame, ints[0], ints[1]),
      callbackRef(callback),
      left(ints[2]),
      top(ints[3]),
      partWidth(ints[4]),
      partHeight(ints[5]),
      background(uint32_t(ints[6])),
      tint(uint32_t(ints[7])) {}

void DBGSpriteButton::Draw() {
  // No label: the first column stays empty.
  ImGui::NextColumn();
  DbgControlValue callback;
  DbgSpriteFrame f;
  const bool callable =
      callbackRef != nullptr && DbgRef_Evaluate(callbackRef, &callback.v) && RValue_IsCallable(&callback.v);
  // The order matters: the texture lookup may only run once the sprite has resolved. If either
  // fails, no button is drawn but the columns still advance.
  const bool resolved = DbgResolveSprite(ref, frameRef, &f) && DbgSpriteTexture(&f);
  if (resolved) {
    const TexturePageEntry& e = *f.entry;
    // The part, clipped to the frame; a start outside the frame counts as 0.
    const int32_t px = left > 0 && left < e.width ? left : 0;
    const int32_t py = top > 0 && top < e.height ? top : 0;
    // With an entry 32 wide, a start of 20 and a part width of 16, the result is 12. It is always
    // at least 1, because the start lies inside the entry.
    const int32_t pw = std::min<int32_t>(partWidth > 0 ? partWidth : e.width, e.width - px);
    const int32_t ph = std::min<int32_t>(partHeight > 0 ? partHeight : e.height, e.height - py);
    const float w = width > 0 ? float(width) : float(pw);
    const float h = height > 0 ? float(height) : float(ph) * w / float(pw > 0 ? pw : 1);
    const float tw = f.texture->texelWidth, th = f.texture->texelHeight;
    char id[32];
    std::snprintf(id, sizeof id, "#%p", static_cast<const void*>(this));
    ImGui::BeginDisabled(!callable);
    // This ImageButton form takes no id of its own, so buttons showing the same texture would
    // clash without the pushed address.
    ImGui::PushID(id);
    // The -1 asks for the style's default frame padding.
    const bool pressed =
        ImGui::ImageButton(f.texture->gpuTexture, ImVec2(w, h), ImVec2(float(e.x + px) * tw, float(e.y + py) * th),
                           ImVec2(float(e.x + px + pw) * tw, float(e.y + py + ph) * th), -1,
                           ImGui::ColorConvertU32ToFloat4(background), ImGui::ColorConvertU32ToFloat4(tint));
    ImGui::PopID();
    ImGui::EndDisabled();
    // Queues the same value that was tested above, so what runs is what made the button clickable.
    if (pressed && callable) Async_QueueScriptCall(&callback.v, nullptr);
  }
  ImGui::NextColumn();
}

// ---- from the built-ins' descriptions ----------------------------------------------------------

DBGControl* DbgView_ControlFromDesc(const DbgControlDesc& d) {
  DbgRef* ref = DbgRef_At(d.ref);
  // A text or separator with a negative number is a plain label, while one with a number outside
  // the table is refused like other kinds. Buttons are exempt because they use the callback
  // reference, checked in their own case.
  const bool needsRef = !(d.kind == DbgControlKind::SameLine || d.kind == DbgControlKind::Button ||
                          ((d.kind == DbgControlKind::Text || d.kind == DbgControlKind::TextSeparator) && d.ref < 0));
  if (needsRef && ref == nullptr) return nullptr;
  switch (d.kind) {
    case DbgControlKind::Text:
      return new DBGText(d.label, ref);
    case DbgControlKind::TextSeparator:
      return new DBGTextSeparator(d.label, ref, d.alignment);
    case DbgControlKind::Watch:
      return new DBGWatch(d.label, ref);
    case DbgControlKind::CheckBox:
      return new DBGCheckBox(d.label, ref);
    case DbgControlKind::Colour:
      return new DBGColour(d.label, ref);
    case DbgControlKind::TextInput:
      return new DBGTextInput(d.label, ref, d.valueType);
    case DbgControlKind::Slider:
      return new DBGSlider(d.label, ref, d.min, d.max, d.step);
    case DbgControlKind::SliderInt:
      return new DBGSliderInt(d.label, ref, double(d.intMin), double(d.intMax), double(d.intStep));
    case DbgControlKind::DropDown:
      return new DBGDropDown(d.label, ref, d.items);
    case DbgControlKind::DropDownValues:
      return new DBGDropDown(d.label, ref, d.count, d.texts, d.values);
    case DbgControlKind::Button: {
      DbgRef* callback = DbgRef_At(d.callbackRef);
      // References are checked before anything is constructed, so a refused description allocates
      // no control and takes no element id.
      return callback != nullptr ? new DBGButton(d.label, callback, d.width, d.height) : nullptr;
    }
    case DbgControlKind::Sprite: {
      DbgRef* frame = DbgRef_At(d.frameRef);
      return frame != nullptr ? new DBGSprite(d.label, ref, frame, d.width, d.height) : nullptr;
    }
    case DbgControlKind::SpriteButton: {
      DbgRef* callback = DbgRef_At(d.callbackRef);
      DbgRef* frame = DbgRef_At(d.frameRef);
      return callback != nullptr && frame != nullptr ? new DBGSpriteButton(callback, ref, frame, d.ints) : nullptr;
    }
    case DbgControlKind::SameLine:
      return new DBGSameLine();
  }
  // Reached only for a kind value that matches none of the cases; callers see the same null as for
  // an unknown reference.
  return nullptr;
}
