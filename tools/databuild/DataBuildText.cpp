// The table lints, the GLSL declaration reader and the event-name splitter.
// Invariant: every lint error names the file and the 1-based line it is
// about; a table line that the game's reader would ignore or misread is an
// error here, so a table that passes reads the way it looks.
#include "tools/databuild/DataBuildText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "tools/databuild/DataBuild.h"

namespace {

// Turns table files, GLSL programs, event function names and game sources into small records of
// names, values and places. Table_Read does all the work for tables, and the lint entry point just
// drops its records. Glsl_Read walks the token list from GlslTokens and takes member layouts from
// Std140; DataBuild_GlslDeclarations then flattens its result to names. Splitting an event name
// and looking up its type are separate steps, so a split name can still hold an event that
// DataBuild_EventType answers with -1. Nothing is kept between calls.
void TextError(std::vector<std::string>* errors, const std::string& file, int32_t line, const std::string& reason) {
  errors->push_back(file + ":" + std::to_string(line) + ": " + reason);
}

}  // namespace

// Checks line by line and carries on after an error, so one run reports as many problems as it
// can. A line that fails its shape checks adds no field, but the records around it are still
// returned.
std::vector<TableRecord> Table_Read(const std::string& file, const std::string& text,
                                    const std::vector<std::string>& keys, const std::string& idKey,
                                    std::vector<std::string>* errors) {
  std::vector<TableRecord> records;
  // The line named is the unfinished last one: "a\nb" holds one break, so the count starts at 1
  // and gives 2.
  if (!text.empty() && text.back() != '\n') {
    int32_t lines = 1;
    for (char c : text) lines += c == '\n';
    TextError(errors, file, lines, "the file does not end with a line break");
  }
  bool open = false;
  std::map<std::string, int32_t> ids;  // id value -> line
  int32_t lineNo = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    // The CR is removed after the report, so the checks below judge the rest of the line and a
    // lone CR counts as a blank line.
    if (!line.empty() && line.back() == '\r') {
      TextError(errors, file, lineNo, "CR LF line end (LF only)");
      line.pop_back();
    }
    // These two checks do not skip the line; its key and value are still read, and further errors
    // on it are reported too.
    if (line.find('"') != std::string::npos) TextError(errors, file, lineNo, "a double quote");
    if (line.find("//") != std::string::npos) TextError(errors, file, lineNo, "\"//\" in a line");
    if (line.empty()) continue;
    // A line holding only a tab passes here, since there is no second character to test, and is
    // then refused for having no known key.
    if (line[0] != '\t' || (line.size() > 1 && (line[1] == '\t' || line[1] == ' '))) {
      TextError(errors, file, lineNo, "a line must start with exactly one tab");
      continue;
    }
    const std::string body = line.substr(1);
    if (body == "{") {
      // A second "{" still starts a new record, so the fields after it do not land in the record
      // left unclosed.
      if (open) TextError(errors, file, lineNo, "\"{\" inside an open record");
      open = true;
      records.push_back(TableRecord{lineNo, {}});
      continue;
    }
    if (body == "}") {
      if (!open) TextError(errors, file, lineNo, "\"}\" without a \"{\"");
      open = false;
      continue;
    }
    // The longest key that starts the line (a key may contain another).
    const std::string* key = nullptr;
    // With the keys "perk" and "perk_end", the line "perk_end" matches both; taking the first
    // match would leave "_end" as a bad value.
    for (const std::string& k : keys) {
      if (body.compare(0, k.size(), k) == 0 && (key == nullptr || k.size() > key->size())) key = &k;
    }
    if (key == nullptr) {
      TextError(errors, file, lineNo, "no known key at the start of the line");
      continue;
    }
    const std::string rest = body.substr(key->size());
    // A key without a colon is a marker line of its own ("perk_end").
    if (key->back() != ':' && rest.empty()) {
      if (!open) TextError(errors, file, lineNo, "\"" + *key + "\" outside a record");
      // records may still be empty when no record is open, so back() is reached only behind this
      // test.
      if (open) records.back().fields.push_back(TableField{*key, "", lineNo});
      continue;
    }
    // For "hp: 5" with the key "hp:", rest is " 5" and passes. "hp:5", "hp: " and "hp:  5" all
    // fail, the first two because rest has fewer than two characters.
    if (rest.size() < 2 || rest[0] != ' ' || rest[1] == ' ' || rest[1] == '\t') {
      TextError(errors, file, lineNo, "\"" + *key + "\" must be followed by exactly one space and a value");
      continue;
    }
    const std::string value = rest.substr(1);
    bool clean = true;
    // Each key found in the value gets its own error. The field is dropped only further down, so a
    // line outside a record is reported for that as well.
    for (const std::string& k : keys) {
      if (value.find(k) != std::string::npos) {
        TextError(errors, file, lineNo, "the value contains the key \"" + k + "\"");
        clean = false;
      }
    }
    if (!open) {
      TextError(errors, file, lineNo, "\"" + *key + "\" outside a record");
      continue;
    }
    if (!clean) continue;
    // Safe to call back() here: open becomes true only where a record is pushed.
    records.back().fields.push_back(TableField{*key, value, lineNo});
    if (*key == idKey) {
      // emplace keeps the entry already there, so a third use of an id also points to the first
      // one. The line stored is that of the id field, not of its "{".
      auto [it, fresh] = ids.emplace(value, lineNo);
      if (!fresh) {
        TextError(errors, file, lineNo,
                  "the id \"" + value + "\" is also the id of the record at line " + std::to_string(it->second));
      }
    }
  }
  if (open) TextError(errors, file, lineNo, "the last record has no \"}\"");
  return records;
}

void DataBuild_LintTableText(const std::string& file, const std::string& text, const std::vector<std::string>& keys,
                             const std::string& idKey, std::vector<std::string>* errors) {
  Table_Read(file, text, keys, idKey, errors);
}

// ---- GLSL -----------------------------------------------------------------------------------

namespace {

// Tokens of a program: identifiers, numbers and single punctuation marks,
// with comments and preprocessor lines dropped.
std::vector<std::string> GlslTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  // True until something other than white space is met on the line, so an indented "#" still
  // starts a directive, while one later in a line becomes a token.
  bool lineStart = true;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (lineStart && c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      // The line break itself is left unread, so the next round sees it and sets lineStart again.
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      i = end == std::string::npos ? text.size() : end + 2;
      continue;
    }
    // A number with a point comes out in pieces: "1.0" gives "1", "." and "0". That does no harm
    // to declarations, where only names, types and array lengths are read.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = i;
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
      tokens.push_back(text.substr(start, i - start));
      continue;
    }
    tokens.push_back(std::string(1, c));
    ++i;
  }
  return tokens;
}

// std140 size, alignment and blob fields of a member type; false when unknown.
bool Std140(const std::string& type, int32_t* size, int32_t* align, int32_t* blobType, int32_t* columns) {
  // A vec3 takes 12 bytes but aligns to 16, so a float after it fits at offset 12. A matrix is
  // counted as one 16-byte register per column, which makes mat3 48 bytes. The outputs are left
  // untouched for an unknown type.
  static const struct {
    const char* name;
    int32_t size, align, type, columns;
  } kTypes[] = {
      {"float", 4, 4, 3, 1}, {"vec2", 8, 8, 3, 2},   {"vec3", 12, 16, 3, 3},  {"vec4", 16, 16, 3, 4},
      {"int", 4, 4, 2, 1},   {"ivec2", 8, 8, 2, 2},  {"ivec3", 12, 16, 2, 3}, {"ivec4", 16, 16, 2, 4},
      {"bool", 4, 4, 1, 1},  {"mat4", 64, 16, 5, 4}, {"mat3", 48, 16, 5, 3},  {"mat2", 32, 16, 5, 2},
  };
  for (const auto& t : kTypes) {
    if (type == t.name) {
      *size = t.size;
      *align = t.align;
      *blobType = t.type;
      *columns = t.columns;
      return true;
    }
  }
  return false;
}

}  // namespace

// Fills out as it goes, so on false it still holds what was read before the failing member.
bool Glsl_Read(const std::string& text, GlslProgram* out, std::string* error) {
  const std::vector<std::string> t = GlslTokens(text);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != "uniform") continue;
    if (i + 2 < t.size() && t[i + 2] == "{") {
      const std::string block = t[i + 1];
      size_t j = i + 3;
      int32_t offset = 0;
      // Only the first block is laid out in full; members of later blocks are kept by name among
      // the loose uniforms.
      const bool first = out->block.empty();
      while (j < t.size() && t[j] != "}") {
        // member: [precision] type name [ '[' n ']' ] ';'
        if (j + 1 >= t.size()) break;
        const std::string& type = t[j];
        const std::string& name = t[j + 1];
        int32_t count = 0;
        size_t k = j + 2;
        if (k + 2 < t.size() && t[k] == "[") {
          count = std::atoi(t[k + 1].c_str());
          k += 3;
        }
        while (k < t.size() && t[k] != ";" && t[k] != "}") ++k;
        int32_t size = 0, align = 0, blobType = 0, columns = 0;
        if (!Std140(type, &size, &align, &blobType, &columns)) {
          *error = "uniform \"" + name + "\" of block " + block + " has a type the builder does not lay out (\"" +
                   type + "\")";
          return false;
        }
        if (count > 0) {
          // Array elements take whole 16-byte registers.
          align = 16;
          // float[3] takes 3 * 16 = 48 bytes and mat4[5] takes 5 * 64 = 320, as a matrix is
          // already made of whole registers.
          size = (blobType == 5 ? size : 16) * count;
        }
        // Rounds up to the member's alignment: a vec3 after one float moves from 4 to 16 and ends
        // at 28, and the block size then rounds up to 32.
        offset = (offset + align - 1) / align * align;
        if (first) {
          out->uniforms.push_back(GlslUniform{name, offset, size, blobType, columns, count});
        } else {
          out->looseUniforms.push_back(name);
        }
        offset += size;
        // Steps over the ";" but stays on a "}", so the loop condition sees the end of the block.
        j = k < t.size() && t[k] == ";" ? k + 1 : k;
      }
      if (first) {
        out->block = block;
        out->blockSize = (offset + 15) / 16 * 16;
      }
      // Leaves i on the closing "}"; the loop's own step moves past it.
      i = j;
      continue;
    }
    if (i + 2 < t.size()) {
      const std::string& type = t[i + 1];
      if (type.compare(0, 7, "sampler") == 0) {
        out->samplers.push_back(t[i + 2]);
      } else {
        out->looseUniforms.push_back(t[i + 2]);
      }
    }
  }
  return true;
}

void DataBuild_GlslDeclarations(const std::string& text, std::vector<std::string>* uniforms,
                                std::vector<std::string>* samplers) {
  GlslProgram p;
  std::string error;
  // The result is ignored: only names are wanted here, and those read before an unknown type are
  // still passed on.
  Glsl_Read(text, &p, &error);
  for (const GlslUniform& u : p.uniforms) uniforms->push_back(u.name);
  for (const std::string& u : p.looseUniforms) uniforms->push_back(u);
  for (const std::string& s : p.samplers) samplers->push_back(s);
}

// ---- event names ------------------------------------------------------------------------------

namespace {

const struct {
  const char* name;
  int32_t type;
} kEventTypes[] = {
    {"Create", 0},      {"Destroy", 1},  {"Alarm", 2},    {"Step", 3},       {"Collision", 4},
    {"Keyboard", 5},    {"Mouse", 6},    {"Other", 7},    {"Draw", 8},       {"KeyPress", 9},
    {"KeyRelease", 10}, {"CleanUp", 12}, {"Gesture", 13}, {"PreCreate", 14},
};

}  // namespace

int32_t DataBuild_EventType(const std::string& event) {
  for (const auto& e : kEventTypes) {
    if (event == e.name) return e.type;
  }
  return -1;
}

// "qxl_Object_o_big_Step_0" gives object "o_big", event "Step" and tail "0": the last two
// underscores are the separators, so the object may contain more. On false, out may already be
// partly filled.
bool DataBuild_SplitEventName(const std::string& name, DataBuildEventName* out) {
  static const std::string kPrefix = "qxl_Object_";
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const std::string rest = name.substr(kPrefix.size());
  // A collision names the other object, which may hold underscores itself.
  const size_t collision = rest.find("_Collision_");
  if (collision != std::string::npos && collision > 0) {
    out->object = rest.substr(0, collision);
    out->event = "Collision";
    // 11 is the length of "_Collision_".
    out->tail = rest.substr(collision + 11);
    return !out->tail.empty();
  }
  const size_t last = rest.rfind('_');
  if (last == std::string::npos || last == 0 || last + 1 >= rest.size()) return false;
  const size_t before = rest.rfind('_', last - 1);
  // Refuses an empty object and an empty event, the latter being two underscores side by side.
  if (before == std::string::npos || before == 0 || before + 1 >= last) return false;
  out->object = rest.substr(0, before);
  out->event = rest.substr(before + 1, last - before - 1);
  out->tail = rest.substr(last + 1);
  return true;
}

// ---- literal names in the game's sources ------------------------------------------------------

std::vector<DataBuildLiteral> DataBuild_ScanLiterals(const std::string& text) {
  static const struct {
    const char* function;
    char kind;
  } kFunctions[] = {
      {"asset_get_index", 'a'}, {"tag_get_asset_ids", 't'}, {"tag_get_assets", 't'},
      {"asset_has_tags", 't'},  {"asset_has_any_tag", 't'},
  };
  std::vector<DataBuildLiteral> out;
  for (const auto& fn : kFunctions) {
    const std::string call = std::string("fn_") + fn.function;
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      const size_t end = at + call.size();
      // Not a longer name that starts the same.
      if (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) continue;
      size_t i = end;
      auto skip = [&](char c) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != c) return false;
        ++i;
        return true;
      };
      auto word = [&](const char* w) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (text.compare(i, std::strlen(w), w) != 0) return false;
        i += std::strlen(w);
        return true;
      };
      // Only a call whose first argument is a quoted literal gets through; a name held in a
      // variable is passed over.
      if (!skip(',') || !skip('{') || !word("CValue") || !skip('(') || !skip('"')) continue;
      const size_t close = text.find('"', i);
      // With no quote left in the text, no later call of this function could match either.
      if (close == std::string::npos) break;
      DataBuildLiteral lit;
      lit.kind = fn.kind;
      lit.function = fn.function;
      lit.name = text.substr(i, close - i);
      lit.line = 1 + int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
      out.push_back(lit);
    }
  }
  // Hits were gathered function by function; sorting by line restores source order, and hits on
  // one line keep the order in which they were found.
  std::stable_sort(out.begin(), out.end(),
                   [](const DataBuildLiteral& a, const DataBuildLiteral& b) { return a.line < b.line; });
  return out;
}
