// The controller database files: the SDL2 mapping database (a file and the
// environment's text), the controller type table and the blacklist table,
// loaded once at start-up into the library state.
// Invariants: a definition array is shared by every dictionary that holds
// its line; a line or row of separators only is skipped, never read at
// field [0]; a file that cannot be read loads nothing.
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_gamepad_database {

// These codes go to the buffer built-ins as plain numbers, so they must match the engine's own
// type and seek constants.
constexpr int32_t kBufferU32 = 5;
constexpr int32_t kBufferText = 13;
constexpr int32_t kSeekStart = 0;

// A field is compared with the whole text of `field`, so "platform:Mac" does not match
// "platform:Mac OS X" and the order of the rows has no effect.
struct PlatformRow {
  const char* field;
  bool kept;
};
// Lines for a listed platform that is not kept are dropped after being counted. A platform that is
// not in this table is a different case: its line is traced and still stored.
constexpr PlatformRow kPlatforms[] = {
    {"platform:Windows", true}, {"platform:Linux", false}, {"platform:Android", false}, {"platform:Mac OS X", false},
    {"platform:iOS", false},    {"platform:MacOS", false}, {"platform:Mac", false},
};

CValue NewArray(CScriptFrame& f) { return f.Call(fn_array_create, {0}); }
// The push changes the array in place, so a list already stored in a dictionary grows without
// being stored again.
void Push(CScriptFrame& f, const CValue& array, const CValue& value) { f.Call(padfn_array_push, {array, value}); }
CValue Get(CScriptFrame& f, const CValue& s, const CValue& key) { return f.Call(fn_variable_struct_get, {s, key}); }
void Set(CScriptFrame& f, const CValue& s, const CValue& key, const CValue& value) {
  f.Call(fn_variable_struct_set, {s, key, value});
}
bool IsArray(CScriptFrame& f, const CValue& v) { return f.Call(pidfn_is_array, {v}).Bool(); }

CValue Quoted(const CValue& name) { return CValue("\"") + name + CValue("\""); }

// The whole file as text (from past a byte-order mark), or undefined when
// it cannot be opened.
CValue ReadFile(CScriptFrame& f, const CValue& name, bool skipMark) {
  const CValue buffer = f.Call(pidfn_buffer_load, {name});
  // A buffer is a reference; a failed load answers a number below zero.
  if (InputLib_IsNumber(buffer) ? bool(buffer < 0) : buffer.IsUndefined()) return CValue();
  const CValue size = f.Call(pidfn_buffer_get_size, {buffer});
  // The peek reads four bytes, so a shorter buffer is not tested for the mark.
  if (skipMark && size >= 4) {
    const CValue word = f.Call(pidfn_buffer_peek, {buffer, 0, kBufferU32});
    // The word is little-endian, so the mark's bytes EF BB BF form its low three bytes, and the
    // remainder drops the fourth. A file starting EF BB BF 30 peeks as 0x30BFBBEF, leaves
    // 0xBFBBEF, and reading starts at byte 3. The peek does not move the read position, so a file
    // without the mark is read from its start.
    if (InputLib_PadInteger(word) % 0x1000000 == 0xBFBBEF) f.Call(pidfn_buffer_seek, {buffer, kSeekStart, 3});
  }
  // An empty file has no text to read.
  const CValue text = size > 0 ? f.Call(pidfn_buffer_read, {buffer, kBufferText}) : CValue("");
  // The script owns the loaded buffer and must free it by hand. The only earlier return is the
  // failed load, which has no buffer to free.
  f.Call(pidfn_buffer_delete, {buffer});
  // A read that gives no text becomes an empty text, which keeps undefined as the sign of a file
  // that could not be opened.
  return text.Text() != nullptr ? text : CValue("");
}

void TraceTime(CScriptFrame& f, const CValue& start) {
  // The timer counts microseconds, so a difference of 2500 is traced as 2.5 ms.
  InputPad_Trace(f, {"Loaded in ", (f.Call(pidfn_get_timer) - start) / CValue(1000.0), "ms"});
}

// The CSV loaders' text: a file that exists but cannot be read is traced
// and loads nothing.
CValue CsvRows(CScriptFrame& f, const CValue& name) {
  const CValue text = ReadFile(f, name, false);
  if (text.IsUndefined()) {
    InputPad_Trace(f, {"Warning! Could not read ", Quoted(name)});
    // With an empty array the callers' row loops run zero times, and they still trace a count of 0
    // and return true.
    return NewArray(f);
  }
  return f.Call(qxl_Script___input_csv_to_array, {text});
}

}  // namespace input_gamepad_database

namespace gdb = input_gamepad_database;

std::string InputPad_Text(CScriptFrame& f, const CValue& value) {
  if (value.Text() != nullptr) return value.Text();
  const CValue text = f.Call(fn_string, {value});
  return text.Text() != nullptr ? text.Text() : "";
}

std::vector<std::string> InputPad_Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // The test is `<=` and each pass moves past the separator it found, so the last piece sets
  // `start` to size + 1 and ends the loop. For "a,,b" the pieces end at 1, 2 and 4, the middle one
  // is empty, and the result is "a", "b". Dropped pieces shift later fields to the left.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

CValue InputPad_State(CScriptFrame& f) { return f.Call(qxl_Script___input_global); }
void InputPad_Trace(CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___input_trace, pieces); }

// Argument: text. Rows at line feeds, fields at commas, empty pieces dropped, nothing trimmed.
QXL_SCRIPT(__input_csv_to_array) {
  CValue rows = gdb::NewArray(f);
  for (const std::string& line : InputPad_Split(InputPad_Text(f, f.Arg(0)), '\n')) {
    CValue row = gdb::NewArray(f);
    for (const std::string& field : InputPad_Split(line, ',')) gdb::Push(f, row, CValue(field.c_str()));
    // A row is pushed even when it has no fields, as for a line of commas, so a reader of the rows
    // must check the length before it takes field 0.
    gdb::Push(f, rows, row);
  }
  f.Return(rows);
}
INPUT_SCRIPT_FILE(__input_csv_to_array) {}

// Argument: file name. False when the file cannot be opened.
QXL_SCRIPT(__input_load_sdl2_from_file) {
  const CValue name = f.Arg(0);
  InputPad_Trace(f, {"Loading SDL2 database from ", gdb::Quoted(name)});
  const CValue text = gdb::ReadFile(f, name, true);
  if (text.IsUndefined()) {
    f.Call(fn_show_message, {CValue("Could not load external SDL2 database ") + gdb::Quoted(name)});
    f.Return(false);
    return;
  }
  // An empty file arrives here as an empty text, not undefined, so it loads no definitions but
  // still counts as a success.
  f.Return(f.Call(qxl_Script___input_load_sdl2_from_string_internal, {text}));
}
INPUT_SCRIPT_FILE(__input_load_sdl2_from_file) {}

QXL_SCRIPT(__input_load_sdl2_from_string) {
  InputPad_Trace(f, {"Loading SDL2 database from string ", gdb::Quoted(f.Arg(0))});
  f.Return(f.Call(qxl_Script___input_load_sdl2_from_string_internal, {f.Arg(0)}));
}
INPUT_SCRIPT_FILE(__input_load_sdl2_from_string) {}

// Both SDL2 loaders end here. The definitions are added to whatever the dictionaries already hold,
// so a later load can replace a GUID's entry but only extends the lists kept by description and by
// vendor and product.
QXL_SCRIPT(__input_load_sdl2_from_string_internal) {
  const CValue start = f.Call(pidfn_get_timer);
  InputPad_Trace(f, {"Unpacking SDL2 string..."});
  const CValue database = Var(InputPad_State(f), var___sdl2_database).Get();
  const CValue byGuid = Var(database, var_by_guid).Get();
  const CValue byDescription = Var(database, var_by_description).Get();
  const CValue byVendorProduct = Var(database, var_by_vendor_product).Get();
  int32_t lines = 0;
  int32_t active = 0;
  for (const std::string& raw : InputPad_Split(InputPad_Text(f, f.Arg(0)), '\n')) {
    // Trimming also removes the carriage return left by CR LF line ends, which would otherwise
    // stick to the last field and could spoil the platform match.
    const std::string line = InputPad_Text(f, f.Call(pidfn_string_trim, {CValue(raw.c_str())}));
    if (line.empty() || line[0] == '#') continue;
    ++lines;
    const std::vector<std::string> fields = InputPad_Split(line, ',');
    // A line of separators only has no GUID: nothing to store it under.
    if (fields.empty()) continue;
    // One array is made per line and stored by reference in up to two dictionaries, so changing it
    // through one changes it for the other.
    CValue definition = gdb::NewArray(f);
    for (const std::string& field : fields) gdb::Push(f, definition, CValue(field.c_str()));
    const CValue guid = definition[0];
    // The parse is quiet, because a large database would otherwise trace a warning for each odd
    // GUID, and it reads the ids at the non-legacy positions.
    const CValue parsed = f.Call(qxl_Script___input_gamepad_guid_parse, {guid, false, true});

    const gdb::PlatformRow* platform = nullptr;
    // The search runs from the last field backwards and stops at the first match, so the last
    // platform field decides if a line has several. The inner break leaves only the row loop, and
    // the null test ends the outer one. Testing `i-- > 0` stops the unsigned index before it can
    // wrap.
    for (size_t i = fields.size(); i-- > 0 && platform == nullptr;)
      for (const gdb::PlatformRow& row : gdb::kPlatforms)
        if (fields[i] == row.field) {
          platform = &row;
          break;
        }
    if (platform == nullptr) InputPad_Trace(f, {"Warning! Platform not found for ", definition});
    if (platform != nullptr && !platform->kept) continue;
    ++active;

    const std::string description = InputPad_Text(f, Var(parsed, pid_description).Get());
    const std::string key =
        InputPad_Text(f, Var(parsed, pid_vendor).Get()) + InputPad_Text(f, Var(parsed, pid_product).Get());
    // The description here is the first 20 characters of a GUID that carries no ids, not the
    // controller's name. Otherwise the key is vendor then product, so
    // "03000000111100002222000000000000" is listed under "11112222". When both are empty the line
    // can be found by its GUID only.
    const CValue* dictionary = !description.empty() ? &byDescription : !key.empty() ? &byVendorProduct : nullptr;
    if (dictionary != nullptr) {
      const CValue name(description.empty() ? key.c_str() : description.c_str());
      CValue list = gdb::Get(f, *dictionary, name);
      // A key not seen before gives no array, so the first line for it creates the list.
      if (!gdb::IsArray(f, list)) {
        list = gdb::NewArray(f);
        gdb::Set(f, *dictionary, name, list);
      }
      // Lists keep load order and the device lookup takes element 0, so the first definition
      // loaded wins here, while in the GUID dictionary the last one wins.
      gdb::Push(f, list, definition);
    }
    if (f.Call(fn_variable_struct_exists, {byGuid, guid}).Bool())
      InputPad_Trace(f, {"Warning! Overwriting GUID ", gdb::Quoted(guid), " with ", definition,
                         " (old=", gdb::Get(f, byGuid, guid), ")"});
    // A repeated GUID replaces the entry here, but the older definition stays in its description
    // or vendor-product list.
    gdb::Set(f, byGuid, guid, definition);
  }
  InputPad_Trace(f, {lines, " controller definitions found, of which ", active, " are active for this platform"});
  gdb::TraceTime(f, start);
  f.Return(true);
}
INPUT_SCRIPT_FILE(__input_load_sdl2_from_string_internal) {}

QXL_SCRIPT(__input_load_type_csv) {
  const CValue start = f.Call(pidfn_get_timer);
  InputPad_Trace(f, {"Loading controller type CSV from ", gdb::Quoted(f.Arg(0))});
  const CValue rows = gdb::CsvRows(f, f.Arg(0));
  const CValue dictionary = Var(InputPad_State(f), var___raw_type_dictionary).Get();
  int32_t count = 0;
  for (int32_t r = 0; r < rows.Length(); ++r) {
    const CValue row = rows[r];
    // Field 0 is the type and each later field is a key for it, so "a,b,c" stores b and c with the
    // value a and adds 2 to the count. Starting at 1 means an empty row never has its field 0
    // read. A key that appears again takes the later row's type.
    for (int32_t i = 1; i < row.Length(); ++i, ++count) gdb::Set(f, dictionary, row[i], row[0]);
  }
  InputPad_Trace(f, {count, " controller type definitions found"});
  gdb::TraceTime(f, start);
  f.Return(true);
}
INPUT_SCRIPT_FILE(__input_load_type_csv) {}

QXL_SCRIPT(__input_load_blacklist_csv) {
  const CValue start = f.Call(pidfn_get_timer);
  InputPad_Trace(f, {"Loading controller blacklist CSV from ", gdb::Quoted(f.Arg(0))});
  const CValue rows = gdb::CsvRows(f, f.Arg(0));
  const CValue dictionary = Var(InputPad_State(f), var___blacklist_dictionary).Get();
  int32_t count = 0;
  for (int32_t r = 0; r < rows.Length(); ++r) {
    const CValue row = rows[r];
    // A usable row needs a system, a filter kind and at least one value. Shorter rows are skipped
    // before anything is created, so they leave no empty filters behind.
    if (row.Length() < 3) continue;
    // The dictionary is nested: system, then filter kind, then values. Several rows for the same
    // system and kind add to one filter.
    CValue system = gdb::Get(f, dictionary, row[0]);
    if (!InputLib_IsStruct(system)) {
      system = CValue::NewStruct();
      gdb::Set(f, dictionary, row[0], system);
    }
    // This kind keeps its values in an array as a list of fragments. The other kinds use a struct
    // as a set, with the values as keys, so a repeated value is stored once there but twice in the
    // array.
    const bool fragments = row[1] == CValue("description contains");
    CValue filter = gdb::Get(f, system, row[1]);
    // The existing filter is tested for the container its kind needs. A missing one fails either
    // test and is created.
    if (fragments ? !gdb::IsArray(f, filter) : !InputLib_IsStruct(filter)) {
      filter = fragments ? gdb::NewArray(f) : CValue::NewStruct();
      gdb::Set(f, system, row[1], filter);
    }
    for (int32_t i = 2; i < row.Length(); ++i, ++count) {
      if (fragments) {
        gdb::Push(f, filter, row[i]);
      } else {
        gdb::Set(f, filter, row[i], true);
      }
    }
  }
  InputPad_Trace(f, {count, " controller blacklist definitions found"});
  gdb::TraceTime(f, start);
  f.Return(true);
}
INPUT_SCRIPT_FILE(__input_load_blacklist_csv) {}
