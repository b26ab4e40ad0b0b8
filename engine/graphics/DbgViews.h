// Script-built debug views: the dbg_ built-ins and ref_create parse their
// arguments here and hand the result to the debug overlay through
// DbgOverlay_Hooks, which the debug area fills at start-up.
// Invariants: a built-in calls the overlay only with references it has
// range-checked against the overlay's reference table, and creates nothing
// when an argument is refused; an empty hook table makes every built-in
// create nothing and return its preset (no overlay in this build).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value/RValue.h"

constexpr uint32_t REFTYPE_DBGREF = 0x4000002;
// The index of a debug reference without an array index.
constexpr int32_t kDbgRefNoIndex = INT32_MIN;

enum class DbgControlKind : int32_t {
  Text,            // ref, or a plain label when ref is -1
  TextSeparator,   // label or ref, alignment
  Watch,           // ref, label
  CheckBox,        // ref, label
  Colour,          // ref, label
  TextInput,       // ref, label, valueType
  Slider,          // ref, label, min, max, step
  SliderInt,       // ref, label, intMin, intMax, intStep
  DropDown,        // ref, label, items (the whole "label[:value],..." text, parsed by the overlay)
  DropDownValues,  // ref, label, count, texts, values
  Button,          // label, callbackRef, width, height
  Sprite,          // ref (sprite), frameRef, label, width, height
  SpriteButton,    // callbackRef, ref (sprite), frameRef, ints
  SameLine,
};

// Value types of a text input.
constexpr int32_t kDbgInputString = 1;
constexpr int32_t kDbgInputInteger = 2;
constexpr int32_t kDbgInputReal = 3;

// One control to add to the current section. Texts and arrays are valid
// during the call only; a null label means the reference's variable name.
struct DbgControlDesc {
  DbgControlKind kind = DbgControlKind::Text;
  const char* label = nullptr;
  int32_t ref = -1;
  int32_t frameRef = -1;
  int32_t callbackRef = -1;
  float alignment = 0;
  int32_t valueType = kDbgInputString;
  double min = 0, max = 0, step = -1;
  int32_t intMin = 0, intMax = 0, intStep = -1;
  const char* items = nullptr;
  int32_t count = 0;
  const char* const* texts = nullptr;
  const RValue* values = nullptr;
  int32_t width = 0, height = 0;
  // Sprite buttons: width, height, left, top, part width, part height,
  // background colour, tint colour.
  int32_t ints[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// The overlay's side. Every creation marks the overlay as holding user
// views. Reference creators return the new reference's index.
struct DbgOverlayHooks {
  // The debug-reference table.
  int32_t (*refCount)();
  // A reference to variable `id` (named `name`) of owner, at `index` or
  // kDbgRefNoIndex; the owner is held weakly.
  int32_t (*refCreate)(const char* name, ZqrObjectBase* owner, int32_t id, int32_t index);
  // The same with the array index taken from the value of reference indexRef.
  int32_t (*refCreateIndexedByRef)(const char* name, ZqrObjectBase* owner, int32_t id, int32_t indexRef);
  // Member `id` (at index, or none) of the struct that reference `ref` evaluates to.
  int32_t (*refCreateMember)(int32_t ref, int32_t id, int32_t index);
  // Element `index` of what `ref` evaluates to (kDbgRefNoIndex: the value itself).
  int32_t (*refCreateElement)(int32_t ref, int32_t index);
  // Reference `inner` inside reference `outer`; the names join with "@".
  int32_t (*refCreateNested)(int32_t outer, int32_t inner);
  // Views and sections; a section goes into the last view.
  void* (*viewCreate)(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t (*viewCount)();
  void (*viewDelete)(void* view);  // only a listed view; anything else is ignored
  bool (*viewExists)(void* view);
  void* (*sectionCreate)(const char* name, bool open);
  void (*sectionDelete)(void* section);
  bool (*sectionExists)(void* section);
  // Appends a control to the current section.
  void (*addControl)(const DbgControlDesc* control);
  // Queues a file's bytes as an extra glyph source of the overlay's font.
  void (*addFontGlyphs)(const uint8_t* data, size_t length, int32_t size, int32_t range);
  bool (*wantsMouse)();
  bool (*wantsKeyboard)();
};
extern DbgOverlayHooks DbgOverlay_Hooks;

// The built-ins of the "Graphic.." group's list.
void F_RefCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgView(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgViewDelete(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgViewExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSection(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSectionDelete(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSectionExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSameLine(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgText(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgTextSeparator(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgWatch(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgCheckbox(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgColour(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgTextInput(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSlider(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSliderInt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgDropDown(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgButton(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSprite(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgSpriteButton(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DbgAddFontGlyphs(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IsMouseOverDebugOverlay(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IsKeyboardUsedDebugOverlay(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
