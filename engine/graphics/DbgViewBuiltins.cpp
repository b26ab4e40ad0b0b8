// The debug-view built-ins: argument parsing for the overlay's views,
// sections, controls and debug references.
// Invariants: every debug reference handed to the overlay was read through
// the ranged reader against the overlay's table; a refused argument creates
// nothing; callables of buttons live in "@@DbgRef%d@@" globals for the rest
// of the run, numbered by one counter that both button built-ins share, so
// no two buttons ever share a callable.
#include "engine/graphics/DbgViews.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/ValueText.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

// Connection to the overlay. Each hook is tested before it is called, so with none installed the
// built-ins add nothing, and the query functions that return a boolean answer false.
DbgOverlayHooks DbgOverlay_Hooks;

namespace {

using Args = RValue*;

// Used when a script leaves a slider's limits out. The minimum is the smallest positive normal
// double, in effect 0, and it truncates to 0 for the integer slider. The maximum is the largest
// finite double.
constexpr double kDbgSliderMin = 2.2250738585072014e-308;
constexpr double kDbgSliderMax = 1.7976931348623157e308;

// A count of 0 without an overlay makes DbgRefOf turn down every index.
int32_t DbgRefCount() { return DbgOverlay_Hooks.refCount ? DbgOverlay_Hooks.refCount() : 0; }

// Treats a missing argument and an explicit undefined alike, so scripts can skip an optional
// argument in the middle of a list. The count is compared first, which keeps the value from being
// read past the end.
bool DbgIsUndefined(int32_t argc, const RValue* args, int32_t n) {
  return n >= argc || RValue_Kind(&args[n]) == VALUE_UNDEFINED || RValue_Kind(&args[n]) == VALUE_UNSET;
}

// A debug reference read from a value (-1 when a suppressed error refused it).
int32_t DbgRefOf(const RValue* value, int32_t n) {
  const int32_t index = ZqrGRefRanged(value, n, REFTYPE_DBGREF, DbgRefCount(), nullptr, false, false);
  // The index is checked again because the reader can return after a suppressed error. Callers can
  // rely on the result being -1 or a valid index into the overlay's table.
  return index >= 0 && index < DbgRefCount() ? index : -1;
}

// One reference or an array of them; refused elements are left out.
std::vector<int32_t> DbgRefsOf(const RValue* args, int32_t n) {
  // Gives the references in array order, duplicates included. A refused element shortens the list,
  // so positions in the result need not match positions in the script's array.
  std::vector<int32_t> refs;
  const RValue* v = &args[n];
  if (RValue_Kind(v) == VALUE_ARRAY) {
    // Held: reading a reference cannot run script code, but keep the array alive anyway.
    RValue held{};
    RValue_CopyConstruct(&held, v);
    for (int32_t i = 0; held.arr && i < held.arr->length; ++i) {
      const int32_t r = DbgRefOf(&held.arr->items[i], 0);
      if (r >= 0) refs.push_back(r);
    }
    // Releases the extra hold taken above; the function must not return between the two.
    RValue_Free(&held);
    return refs;
  }
  const int32_t r = DbgRefOf(args, n);
  if (r >= 0) refs.push_back(r);
  return refs;
}

// Lets the text controls tell references from plain text in the same argument position.
bool DbgIsRefsArgument(const RValue* v) { return RValue_Kind(v) == VALUE_REF || RValue_Kind(v) == VALUE_ARRAY; }

void DbgAdd(const DbgControlDesc& d) {
  if (DbgOverlay_Hooks.addControl) DbgOverlay_Hooks.addControl(&d);
}

// The optional label at argument n (null: the reference's name).
const char* DbgLabel(int32_t argc, const RValue* args, int32_t n) {
  return DbgIsUndefined(argc, args, n) ? nullptr : ZqrGS(args, n);
}

// Supplies the fallback for a missing or undefined argument and converts it otherwise. DbgInt does
// the same for integers.
double DbgReal(int32_t argc, const RValue* args, int32_t n, double fallback) {
  return DbgIsUndefined(argc, args, n) ? fallback : ZqrGR(args, n);
}

int32_t DbgInt(int32_t argc, const RValue* args, int32_t n, int32_t fallback) {
  return DbgIsUndefined(argc, args, n) ? fallback : ZqrGI32(args, n);
}

// Controls of one reference each, with an optional label at argument labelArg.
void DbgAddPerRef(DbgControlKind kind, int32_t argc, Args args, int32_t labelArg) {
  // The descriptor is filled once and reused, with just the reference changing per control. An
  // array of three references with one refused therefore adds two controls, both with the same
  // label.
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  DbgControlDesc d;
  d.kind = kind;
  d.label = DbgLabel(argc, args, labelArg);
  for (int32_t r : DbgRefsOf(args, 0)) {
    d.ref = r;
    DbgAdd(d);
  }
}

// A button's callable: a debug reference as it is; anything else callable
// is kept in a new global and reached through a reference to it.
int32_t DbgCallbackRef(Args args, int32_t n, const char* message) {
  const RValue* v = &args[n];
  // A reference that is not to a script has to be a debug reference and is used directly, without
  // making a new global. Script references fall through to the callable check.
  if (RValue_Kind(v) == VALUE_REF && RValue_RefType(v) != REFTYPE_SCRIPT) return DbgRefOf(args, n);
  // Checked before the counter moves, so a refused value uses up no number and creates no global.
  if (!RValue_IsCallable(v)) {
    Error_Raise("%s", message);
    return -1;
  }
  if (!DbgOverlay_Hooks.refCreate) return -1;
  // Shared by all calls for the whole run, giving "@@DbgRef0@@", "@@DbgRef1@@" and so on.
  // Resetting it would make a new button overwrite the callable of an older one.
  static int32_t counter = 0;
  const std::string name = "@@DbgRef" + std::to_string(counter++) + "@@";
  const int32_t id = Variable_IdForName(name.c_str());
  if (!GlobalStruct) return -1;
  // The callable is stored before the reference is created, so the reference finds its value from
  // the start. The global also keeps the callable alive after the script's own variable is gone.
  Variable_SetOnObject(GlobalStruct, id, ARRAY_INDEX_NONE, v);
  return DbgOverlay_Hooks.refCreate(name.c_str(), GlobalStruct, id, kDbgRefNoIndex);
}

// A negative index leaves the result as the caller received it, so a failed creation does not
// return a reference.
void DbgReturnRef(RValue* result, int32_t index) {
  if (index < 0) return;
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_DBGREF, index);
}

}  // namespace

// ---- references ---------------------------------------------------------------------------

void F_RefCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, Args args) {
  // Two families of calls share this function. If argument 0 is a debug reference, the new one is
  // derived from it: an element, a named member or a nested reference. Otherwise argument 0 names
  // an owner (struct, object or instance) and argument 1 a variable on it, with an optional index
  // in argument 2.
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const DbgOverlayHooks& h = DbgOverlay_Hooks;
  const RValue* target = &args[0];
  int32_t targetId = 0;
  bool byId = false;
  if (RValue_Kind(target) == VALUE_REF) {
    const uint32_t type = RValue_RefType(target);
    // Object and instance references are reduced to their index and take the same path as a plain
    // number further down.
    if (type == REFTYPE_OBJECT || type == REFTYPE_INSTANCE) {
      targetId = RValue_RefIndex(target);
      byId = true;
    } else if (type == REFTYPE_DBGREF) {
      const int32_t first = DbgRefOf(args, 0);
      if (first < 0) return;
      // A debug reference alone is allowed and yields an element reference without an index.
      if (argc < 2) {
        if (h.refCreateElement) DbgReturnRef(result, h.refCreateElement(first, kDbgRefNoIndex));
        return;
      }
      const RValue* second = &args[1];
      if (RValue_Kind(second) == VALUE_REF) {
        if (RValue_RefType(second) != REFTYPE_DBGREF) {
          Error_Raise("argument 1 invalid handle, expecting dbgref got %s",
                      RefType_Name(static_cast<int32_t>(RValue_RefType(second))));
          return;
        }
        // Both references are now known to be valid, so the hook receives two usable indices.
        const int32_t inner = DbgRefOf(args, 1);
        if (inner >= 0 && h.refCreateNested) DbgReturnRef(result, h.refCreateNested(first, inner));
        return;
      }
      if (RValue_Kind(second) == VALUE_STRING) {
        // A string names a member of what the first reference points at; the optional third
        // argument indexes into that member.
        const int32_t id = Variable_IdForName(ZqrGS(args, 1));
        const int32_t index = argc >= 3 ? ZqrGI32(args, 2) : kDbgRefNoIndex;
        if (h.refCreateMember) DbgReturnRef(result, h.refCreateMember(first, id, index));
        return;
      }
      int32_t index = ZqrGI32(args, 1);
      if (argc >= 3) {
        index = ZqrGI32(args, 2);
        if (index < 0) index = kDbgRefNoIndex;
      }
      if (h.refCreateElement) DbgReturnRef(result, h.refCreateElement(first, index));
      return;
    } else {
      Error_Raise("argument 0 invalid handle, expecting dbgref got %s",
                  RefType_Name(static_cast<int32_t>(RValue_RefType(target))));
      return;
    }
  }
  // The second argument is demanded here and not at the top, because the debug-reference form
  // above may come with just one.
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  ZqrObjectBase* owner = nullptr;
  // A struct is its own owner. Anything else is an id that is resolved relative to the calling
  // self and other; the owner stays null when the id matches nothing or the hook is absent.
  if (!byId && RValue_Kind(target) == VALUE_OBJECT) {
    owner = target->obj;
  } else {
    if (!byId) targetId = ZqrGI32(args, 0);
    if (Variable_Hooks.firstDesignated)
      owner = Variable_Hooks.firstDesignated(Script_Object(self), Script_Object(other), targetId);
  }
  int32_t id;
  std::string name;
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    // The text is copied into a string of our own, because it is still needed after further
    // arguments have been read.
    name = ZqrGS(args, 1);
    id = Variable_IdForName(name.c_str());
  } else {
    id = ZqrGI32(args, 1);
    // The variable was given by id, so its name is looked up for display; an id without a name
    // gets an empty one.
    const char* known = Variable_GetName(nullptr, id);
    name = known ? known : "";
  }
  if (argc >= 3 && !DbgIsUndefined(argc, args, 2)) {
    if (RValue_Kind(&args[2]) == VALUE_REF) {
      // An index that is itself a debug reference is passed on as a reference, not as its present
      // value. If it is refused, no reference is made.
      const int32_t indexRef = DbgRefOf(args, 2);
      if (indexRef >= 0 && h.refCreateIndexedByRef)
        DbgReturnRef(result, h.refCreateIndexedByRef(name.c_str(), owner, id, indexRef));
      return;
    }
    if (h.refCreate) DbgReturnRef(result, h.refCreate(name.c_str(), owner, id, ZqrGI32(args, 2)));
    return;
  }
  // With no index left to handle, a reference without an owner has nothing to point at, so this is
  // reported as an error.
  if (!owner) {
    Error_Raise("Unable to create a ref");
    return;
  }
  if (h.refCreate) DbgReturnRef(result, h.refCreate(name.c_str(), owner, id, kDbgRefNoIndex));
}

// ---- views and sections ---------------------------------------------------------------------

void F_DbgView(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  // Without an overlay the result stays as it was and no argument is converted.
  if (!DbgOverlay_Hooks.viewCreate) return;
  const char* name = ZqrGS(args, 0);
  const bool visible = ZqrGB(args, 1);
  // Omitted positions are passed as -1 and an omitted size as 500 by 400. Each can be skipped
  // separately with undefined.
  void* view = DbgOverlay_Hooks.viewCreate(name, visible, DbgInt(argc, args, 2, -1), DbgInt(argc, args, 3, -1),
                                           DbgInt(argc, args, 4, 500), DbgInt(argc, args, 5, 400));
  RValue_Free(result);
  // The script holds the view as a raw pointer value, which dbg_view's delete and exists
  // counterparts below take back.
  RValue_InitPointer(result, view);
}

void F_DbgViewDelete(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // Any other kind of value is ignored without an error; whether the pointer names a view is for
  // the overlay to decide.
  if (RValue_Kind(&args[0]) == VALUE_PTR && DbgOverlay_Hooks.viewDelete) DbgOverlay_Hooks.viewDelete(args[0].ptr);
}

void F_DbgViewExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // The overlay is asked about the pointer, and it is not dereferenced here. A value that is not a
  // pointer answers false.
  const bool exists = RValue_Kind(&args[0]) == VALUE_PTR && DbgOverlay_Hooks.viewExists &&
                      DbgOverlay_Hooks.viewExists(args[0].ptr);
  RValue_SetBool(result, exists ? 1 : 0);
}

void F_DbgSection(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const DbgOverlayHooks& h = DbgOverlay_Hooks;
  if (!h.sectionCreate) return;
  const char* name = ZqrGS(args, 0);
  const bool open = DbgIsUndefined(argc, args, 1) ? true : ZqrGB(args, 1);
  // A section needs a view to live in. If the count is known to be 0, one named "Default" is made
  // first, with the same position and size that F_DbgView falls back to.
  if (h.viewCount && h.viewCount() == 0 && h.viewCreate) h.viewCreate("Default", true, -1, -1, 500, 400);
  void* section = h.sectionCreate(name, open);
  RValue_Free(result);
  RValue_InitPointer(result, section);
}

void F_DbgSectionDelete(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (RValue_Kind(&args[0]) == VALUE_PTR && DbgOverlay_Hooks.sectionDelete)
    DbgOverlay_Hooks.sectionDelete(args[0].ptr);
}

void F_DbgSectionExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const bool exists = RValue_Kind(&args[0]) == VALUE_PTR && DbgOverlay_Hooks.sectionExists &&
                      DbgOverlay_Hooks.sectionExists(args[0].ptr);
  RValue_SetBool(result, exists ? 1 : 0);
}

// ---- controls -------------------------------------------------------------------------------

void F_DbgSameLine(RValue*, CInstance*, CInstance*, int32_t, Args) {
  DbgControlDesc d;
  // Carries nothing but its kind, since it concerns layout and has no value or label.
  d.kind = DbgControlKind::SameLine;
  DbgAdd(d);
}

void F_DbgText(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // References become one live control each, with the label in argument 1. Any other value is
  // shown as fixed text, and then argument 0 itself is the label.
  if (DbgIsRefsArgument(&args[0])) {
    DbgAddPerRef(DbgControlKind::Text, argc, args, 1);
    return;
  }
  DbgControlDesc d;
  d.kind = DbgControlKind::Text;
  d.label = ZqrGS(args, 0);
  DbgAdd(d);
}

void F_DbgTextSeparator(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  DbgControlDesc d;
  d.kind = DbgControlKind::TextSeparator;
  const int32_t align = DbgInt(argc, args, 1, 0);
  // Turns the script's 0, 1 or 2 into a fraction of 0, 0.5 or 1; any other number falls back to 0.
  d.alignment = align == 1 ? 0.5f : (align == 2 ? 1.0f : 0.0f);
  if (!DbgIsRefsArgument(&args[0])) {
    d.label = ZqrGS(args, 0);
    DbgAdd(d);
    return;
  }
  for (int32_t r : DbgRefsOf(args, 0)) {
    d.ref = r;
    DbgAdd(d);
  }
}

void F_DbgWatch(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  // Watch, checkbox and colour controls differ just in their kind; the argument check, label and
  // loop are in DbgAddPerRef.
  DbgAddPerRef(DbgControlKind::Watch, argc, args, 1);
}

void F_DbgCheckbox(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  DbgAddPerRef(DbgControlKind::CheckBox, argc, args, 1);
}

void F_DbgColour(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  DbgAddPerRef(DbgControlKind::Colour, argc, args, 1);
}

void F_DbgTextInput(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  DbgControlDesc d;
  d.kind = DbgControlKind::TextInput;
  d.label = DbgLabel(argc, args, 1);
  const char* type = DbgIsUndefined(argc, args, 2) ? "s" : ZqrGS(args, 2);
  // The first character alone decides: "int" selects integer and "float" real. An unknown letter
  // selects string, as does leaving the argument out.
  switch (type[0]) {
    case 'd': case 'i': d.valueType = kDbgInputInteger; break;
    case 'f': case 'g': case 'r': d.valueType = kDbgInputReal; break;
    default: d.valueType = kDbgInputString; break;
  }
  for (int32_t r : DbgRefsOf(args, 0)) {
    d.ref = r;
    DbgAdd(d);
  }
}

void F_DbgSlider(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  DbgControlDesc d;
  d.kind = DbgControlKind::Slider;
  // The range comes before the label here, so the label is argument 3 and not 1 as in the simpler
  // controls. An omitted step is passed as -1.
  d.min = DbgReal(argc, args, 1, kDbgSliderMin);
  d.max = DbgReal(argc, args, 2, kDbgSliderMax);
  d.label = DbgLabel(argc, args, 3);
  d.step = DbgReal(argc, args, 4, -1);
  for (int32_t r : DbgRefsOf(args, 0)) {
    d.ref = r;
    DbgAdd(d);
  }
}

void F_DbgSliderInt(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  DbgControlDesc d;
  d.kind = DbgControlKind::SliderInt;
  // The default maximum has no 32-bit value: the truncation clamps it to the largest.
  d.intMin = Script_TruncateToInt32(DbgReal(argc, args, 1, kDbgSliderMin));
  d.intMax = Script_TruncateToInt32(DbgReal(argc, args, 2, kDbgSliderMax));
  d.label = DbgLabel(argc, args, 3);
  // Limits and step are read as reals and then truncated, so a step of 2.9 becomes 2.
  d.intStep = Script_TruncateToInt32(DbgReal(argc, args, 4, -1));
  for (int32_t r : DbgRefsOf(args, 0)) {
    d.ref = r;
    DbgAdd(d);
  }
}

// Accepts three layouts: an item string, an array of values, or arrays of values and labels. The
// control's own label is argument 2 in the first two and moves to argument 3 when a label array
// takes its place.
void F_DbgDropDown(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  DbgControlDesc d;
  std::vector<RValue> values;
  std::vector<std::string> texts;
  const bool valueArray = RValue_Kind(&args[1]) == VALUE_ARRAY;
  if (argc >= 3) {
    if (RValue_Kind(&args[2]) == VALUE_ARRAY) {
      if (!valueArray) {
        Error_Raise("dbg_drop_down :: when value array is not provided, label array is not supported.");
        return;
      }
      const CountedArray* labels = args[2].arr;
      for (int32_t i = 0; labels && i < labels->length; ++i) texts.push_back(ValueText_String(&labels->items[i]));
      d.label = DbgLabel(argc, args, 3);
    } else {
      d.label = DbgLabel(argc, args, 2);
    }
  }
  const std::vector<int32_t> refs = DbgRefsOf(args, 0);
  if (valueArray) {
    const CountedArray* source = args[1].arr;
    // An empty label array still counts as given. The values then do not supply their own texts,
    // and the entry count below becomes 0.
    const bool textsGiven = !texts.empty() || (argc >= 3 && RValue_Kind(&args[2]) == VALUE_ARRAY);
    for (int32_t i = 0; source && i < source->length; ++i) {
      RValue copy{};
      // The copies keep the values alive while the controls are added, independently of the
      // script's array; they are released after the loop.
      RValue_CopyConstruct(&copy, &source->items[i]);
      values.push_back(copy);
      if (!textsGiven) texts.push_back(ValueText_String(&source->items[i]));
    }
    // Collected once the list of texts is complete. Adding a string can move the others in memory,
    // which would leave earlier pointers dangling.
    std::vector<const char*> textPointers;
    for (const std::string& t : texts) textPointers.push_back(t.c_str());
    d.kind = DbgControlKind::DropDownValues;
    // Uses the shorter list, so each entry has both a value and a text: three values with two
    // labels give two entries.
    d.count = static_cast<int32_t>(std::min(values.size(), texts.size()));
    // These pointers refer to local vectors and end with this call, so the overlay must copy
    // whatever it wants to keep.
    d.texts = textPointers.data();
    d.values = values.data();
    for (int32_t r : refs) {
      d.ref = r;
      DbgAdd(d);
    }
    for (RValue& v : values) RValue_Free(&v);
    return;
  }
  const std::string items = ZqrGS(args, 1);
  d.kind = DbgControlKind::DropDown;
  // Points into the local string above, which has to outlive the loop.
  d.items = items.c_str();
  for (int32_t r : refs) {
    d.ref = r;
    DbgAdd(d);
  }
}

void F_DbgButton(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  DbgControlDesc d;
  d.kind = DbgControlKind::Button;
  const std::string label = ZqrGS(args, 0);
  d.width = DbgInt(argc, args, 2, 150);
  d.height = DbgInt(argc, args, 3, 25);
  if (argc >= 5) (void)ZqrGI32(args, 4);
  // Made after the other arguments are read, because it can create a global that lasts for the
  // rest of the run. A refused callable ends the call with no button added.
  d.callbackRef = DbgCallbackRef(args, 1, "argument 1 needs to be function");
  if (d.callbackRef < 0) return;
  d.label = label.c_str();
  DbgAdd(d);
}

void F_DbgSprite(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  DbgControlDesc d;
  d.kind = DbgControlKind::Sprite;
  const std::vector<int32_t> sprites = DbgRefsOf(args, 0);
  const std::vector<int32_t> frames = DbgRefsOf(args, 1);
  d.label = DbgLabel(argc, args, 2);
  d.width = DbgInt(argc, args, 3, -1);
  d.height = DbgInt(argc, args, 4, -1);
  // Sprites and frames are paired by position in the filtered lists, and the surplus of the longer
  // one is dropped: three sprites with two frames give two controls.
  for (size_t i = 0; i < std::min(sprites.size(), frames.size()); ++i) {
    d.ref = sprites[i];
    d.frameRef = frames[i];
    DbgAdd(d);
  }
}

void F_DbgSpriteButton(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  DbgControlDesc d;
  d.kind = DbgControlKind::SpriteButton;
  const std::vector<int32_t> sprites = DbgRefsOf(args, 1);
  const std::vector<int32_t> frames = DbgRefsOf(args, 2);
  // Arguments 3 to 8 fill the first six integers and default to 0. Arguments 9 and 10 follow with
  // defaults of their own, so the slot number is the argument number minus 3.
  for (int32_t i = 0; i < 6; ++i) d.ints[i] = DbgInt(argc, args, 3 + i, 0);
  d.ints[6] = DbgInt(argc, args, 9, static_cast<int32_t>(0xFF000000u));
  d.ints[7] = DbgInt(argc, args, 10, -1);
  // One callable serves all sprite and frame pairs of this call, so a list of four pairs makes
  // four buttons but at most one new global.
  d.callbackRef = DbgCallbackRef(args, 0, "argument 0 needs to be function");
  if (d.callbackRef < 0) return;
  for (size_t i = 0; i < std::min(sprites.size(), frames.size()); ++i) {
    d.ref = sprites[i];
    d.frameRef = frames[i];
    DbgAdd(d);
  }
}

// Reads a font file and hands its bytes to the overlay. The save area is tried first, so a file
// there takes precedence over one of the same name in the bundle; if neither can be read, nothing
// is added. Size defaults to 8 and range to -1.
void F_DbgAddFontGlyphs(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const std::string name = ZqrGS(args, 0);
  const int32_t size = DbgInt(argc, args, 1, 8);
  const int32_t range = DbgInt(argc, args, 2, -1);
  std::string bytes;
  // Both readers map the name (and refuse what leaves their folder).
  if (!LoadSave_ReadSaveFile(name.c_str(), &bytes) && !LoadSave_ReadBundleFile(name.c_str(), &bytes)) return;
  // The bytes belong to a local string, so the pointer is valid just for the duration of this
  // call.
  if (DbgOverlay_Hooks.addFontGlyphs)
    DbgOverlay_Hooks.addFontGlyphs(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), size, range);
}

void F_IsMouseOverDebugOverlay(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  // Answers false when no overlay is connected, so game code can ask without checking for one. The
  // keyboard query below works the same way.
  RValue_SetBool(result, DbgOverlay_Hooks.wantsMouse && DbgOverlay_Hooks.wantsMouse() ? 1 : 0);
}

void F_IsKeyboardUsedDebugOverlay(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  RValue_SetBool(result, DbgOverlay_Hooks.wantsKeyboard && DbgOverlay_Hooks.wantsKeyboard() ? 1 : 0);
}
