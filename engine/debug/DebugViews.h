// Script-built debug views: the debug-reference table, and the views,
// sections and controls the overlay's DebugView window draws.
// Invariants: references are never removed, so a reference number stays
// valid for the rest of the run and a reference's parent and index
// reference always have smaller numbers (no cycles); a reference's weak
// object sits in the global container and never dangles. A view or section
// pointer that came from a script is only ever compared with the listed
// elements, never followed. Every element takes its id from one counter.
#pragma once

#include <cstdint>
#include <string>

#include "engine/graphics/DbgViews.h"
#include "engine/value/RValue.h"

struct json_object;
class CWeakRef;

// ---- debug references ----------------------------------------------------------------------

struct DbgRef {
  DbgRef* parent = nullptr;
  DbgRef* indexRef = nullptr;
  CWeakRef* weak = nullptr;  // null for references with a parent
  int32_t id = -1;           // -1: an element of the parent
  int32_t index = kDbgRefNoIndex;
  char* name = nullptr;  // owned
};

// Appends a reference (the table takes it); its number.
int32_t DbgRef_Register(DbgRef* ref);
int32_t DbgRef_Count();
// The reference of that number, or null outside the table.
DbgRef* DbgRef_At(int32_t number);
// Variable id of owner at index (kDbgRefNoIndex or negative: none), named
// name, with "@index" when there is an index. -1 when no reference can be
// made (no global container yet).
int32_t DbgRef_Create(const char* name, ZqrObjectBase* owner, int32_t id, int32_t index);
// The same with the index read from reference indexRef ("name@indexname").
int32_t DbgRef_CreateIndexedByRef(const char* name, ZqrObjectBase* owner, int32_t id, int32_t indexRef);
// Member id (at index) of the struct that reference ref holds.
int32_t DbgRef_CreateMember(int32_t ref, int32_t id, int32_t index);
// Element index of the array that ref holds (kDbgRefNoIndex: the value itself).
int32_t DbgRef_CreateElement(int32_t ref, int32_t index);
// Element of outer's array at the value of inner ("outer@inner").
int32_t DbgRef_CreateWithIndexRef(int32_t outer, int32_t inner);
// out (released first) := the referenced value; false (out undefined) when
// the owner is gone or the path does not resolve. Script errors raised on
// the way only make the answer false.
bool DbgRef_Evaluate(const DbgRef* ref, RValue* out);
// Writes the referenced variable or element; false when it does not resolve.
bool DbgRef_Assign(const DbgRef* ref, const RValue* value);
// The referenced value's text (as scripts print it); false when it does not
// resolve. Like evaluating, it never raises.
bool DbgRef_EvaluateText(const DbgRef* ref, std::string* text);

// ---- elements ----------------------------------------------------------------------------------

// The next element id (every element construction takes one).
int32_t DBGControl_NextId();

class DBGControl {
 public:
  explicit DBGControl(bool single);
  virtual ~DBGControl();
  DBGControl(const DBGControl&) = delete;
  DBGControl& operator=(const DBGControl&) = delete;

  virtual void Draw() {}
  // Adds this control's member (its reference's name: the value) to a JSON object.
  virtual void SaveValue(json_object*) {}
  // Takes the JSON value when key is its reference's name.
  virtual void LoadValue(const char*, json_object*) {}

  DBGControl* next = nullptr;
  DBGControl* prev = nullptr;
  bool singleColumn;
  int32_t id;
  int32_t columns = 1;
};

// A control with a label and one reference (null for none).
class DBGLabelled : public DBGControl {
 public:
  DBGLabelled(bool single, const char* labelText, DbgRef* reference);
  ~DBGLabelled() override;
  char* label = nullptr;  // owned; the reference's name when none was given
  DbgRef* ref;
  // The text a text, watch or separator shows: the label without a
  // reference, else the value's text or "Unable to evaluate".
  std::string Shown() const;

 protected:
  // The reference's value into out; the common save and load of a value.
  bool Read(RValue* out) const;
  void SaveRef(json_object* object, const DbgRef* which) const;
  void LoadRef(const char* key, json_object* value, const DbgRef* which) const;
};

class DBGSection : public DBGControl {
 public:
  DBGSection(const char* nameText, bool openAtStart);
  ~DBGSection() override;
  void Draw() override;
  void Append(DBGControl* control);
  // The section's two buttons: its controls' values to the clipboard as a
  // JSON object, and a clipboard object's members back into them.
  void CopyToClipboard();
  void PasteFromClipboard();

  char* name;
  DBGControl* first = nullptr;
  DBGControl* last = nullptr;
  bool open;
};

class DBGView : public DBGControl {
 public:
  DBGView(const char* nameText, bool isVisible, int32_t left, int32_t top, int32_t w, int32_t h);
  ~DBGView() override;
  void Draw() override;

  char* name;
  bool visible;
  bool collapsed = false;
  int32_t x, y, width, height;
  DBGSection* first = nullptr;
  DBGSection* last = nullptr;
};

class DBGSameLine : public DBGControl {
 public:
  DBGSameLine() : DBGControl(true) {}
  void Draw() override;
};

class DBGText : public DBGLabelled {
 public:
  DBGText(const char* text, DbgRef* reference) : DBGLabelled(true, text, reference) {}
  void Draw() override;
};

class DBGTextSeparator : public DBGLabelled {
 public:
  DBGTextSeparator(const char* text, DbgRef* reference, float align)
      : DBGLabelled(true, text, reference), alignment(align) {}
  void Draw() override;
  float alignment;
};

class DBGWatch : public DBGLabelled {
 public:
  DBGWatch(const char* labelText, DbgRef* reference) : DBGLabelled(false, labelText, reference) {}
  void Draw() override;
};

class DBGCheckBox : public DBGLabelled {
 public:
  DBGCheckBox(const char* labelText, DbgRef* reference) : DBGLabelled(false, labelText, reference) {}
  void Draw() override;
  void SaveValue(json_object* object) override { SaveRef(object, ref); }
  void LoadValue(const char* key, json_object* value) override { LoadRef(key, value, ref); }
  bool state = false;
};

class DBGColour : public DBGLabelled {
 public:
  DBGColour(const char* labelText, DbgRef* reference) : DBGLabelled(false, labelText, reference) {}
  void Draw() override;
  void SaveValue(json_object* object) override { SaveRef(object, ref); }
  void LoadValue(const char* key, json_object* value) override { LoadRef(key, value, ref); }
  // The value written for editor channels 0..1 over the colour read (alpha kept).
  static int64_t Pack(const float rgb[3], uint32_t previous);
};

class DBGSlider : public DBGLabelled {
 public:
  DBGSlider(const char* labelText, DbgRef* reference, double lo, double hi, double stepSize)
      : DBGLabelled(false, labelText, reference), minimum(lo), maximum(hi), step(stepSize) {}
  void Draw() override;
  void SaveValue(json_object* object) override { SaveRef(object, ref); }
  void LoadValue(const char* key, json_object* value) override { LoadRef(key, value, ref); }
  // Stepped sliders: the number of steps, the step number nearest a value,
  // and the value of step number n (minimum + n * step).
  bool Stepped() const { return step > 0; }
  int32_t StepCount() const;
  int32_t StepOf(double value) const;
  double ValueOfStep(int32_t n) const { return minimum + double(n) * step; }

  double minimum, maximum, step;

 protected:
  // The edit, for the integer slider to draw its own.
  virtual bool Edit(const RValue* current, bool readable, double* written);
};

class DBGSliderInt : public DBGSlider {
 public:
  using DBGSlider::DBGSlider;

 protected:
  bool Edit(const RValue* current, bool readable, double* written) override;
};

class DBGDropDown : public DBGLabelled {
 public:
  // The item-text form: "label[:number],...".
  DBGDropDown(const char* labelText, DbgRef* reference, const char* items);
  // The array form: values with their labels (count of each).
  DBGDropDown(const char* labelText, DbgRef* reference, int32_t count, const char* const* labels, const RValue* items);
  ~DBGDropDown() override;
  void Draw() override;
  void SaveValue(json_object* object) override { SaveRef(object, ref); }
  void LoadValue(const char* key, json_object* value) override { LoadRef(key, value, ref); }
  // The item the value selects (the first equal one), else 0.
  int32_t CurrentItem(const RValue* value) const;
  // Writes item i's number (a real) or a copy of its value.
  void Choose(int32_t i) const;

  int32_t count = 0;
  char** labels = nullptr;     // owned copies
  int64_t* numbers = nullptr;  // item-text form
  RValue values{};             // array form: an array value, its holder in the global container
  char* itemText = nullptr;    // owned, item-text form
};

class DBGTextInput : public DBGLabelled {
 public:
  DBGTextInput(const char* labelText, DbgRef* reference, int32_t type);
  ~DBGTextInput() override;
  void Draw() override;
  void SaveValue(json_object* object) override { SaveRef(object, ref); }
  void LoadValue(const char* key, json_object* value) override { LoadRef(key, value, ref); }
  // The buffer refilled from the variable ("unset" when unset).
  void Refill(const RValue* value);
  // Writes the buffer's text as the input's type.
  void Commit() const;

  char* buffer;
  int32_t bufferSize = 1024;
  int32_t valueType;
};

class DBGButton : public DBGLabelled {
 public:
  DBGButton(const char* labelText, DbgRef* callback, int32_t w, int32_t h)
      : DBGLabelled(true, labelText, callback), width(w), height(h) {}
  void Draw() override;
  // The callback reference holds something callable.
  bool Enabled() const;
  // Queues the callback for the next asynchronous pass.
  void Click() const;
  int32_t width, height;
};

class DBGSprite : public DBGLabelled {
 public:
  DBGSprite(const char* labelText, DbgRef* sprite, DbgRef* frame, int32_t w, int32_t h)
      : DBGLabelled(false, labelText, sprite), frameRef(frame), width(w), height(h) {}
  void Draw() override;
  void SaveValue(json_object* object) override;
  void LoadValue(const char* key, json_object* value) override;
  DbgRef* frameRef;
  int32_t width, height;
};

class DBGSpriteButton : public DBGSprite {
 public:
  DBGSpriteButton(DbgRef* callback, DbgRef* sprite, DbgRef* frame, const int32_t ints[8]);
  void Draw() override;
  DbgRef* callbackRef;
  int32_t left, top, partWidth, partHeight;
  uint32_t background, tint;
};

// A malloc'd copy of a name or label (null reads as ""), freed with free().
char* DbgView_CopyText(const char* text);

// ---- the view list ----------------------------------------------------------------------------

DBGView* DbgView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
// A section in the last view (made "Default" when there is none).
DBGSection* DbgView_AddSection(const char* name, bool open);
// Appends a control to the last section of the last view, making the
// "Default" view and section when they are missing.
void DbgView_AddControl(DBGControl* control);
// The control a built-in describes; null when a reference in it is unknown.
DBGControl* DbgView_ControlFromDesc(const DbgControlDesc& desc);
// Pointers are compared with the listed elements only.
void DbgView_Delete(const void* view);
bool DbgView_ViewExists(const void* view);
void DbgView_DeleteSection(const void* section);
bool DbgView_SectionExists(const void* section);
DBGView* DbgView_First();
int32_t DbgView_Count();

// The DebugView window's body: every view in creation order.
void DebugViews_Draw();
// The "Views" menu's items: one check item per view for its visible flag.
void DebugViews_MenuItems();
// Fills DbgOverlay_Hooks with the table and views above.
void DebugViews_FillHooks();
