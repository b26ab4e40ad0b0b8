// The manifest reader: TOML in, the plain Manifest out. The only file that
// sees the TOML library, so its compile cost is paid once.
// Invariant: a key that this reader does not know is an error (a misspelt
// option must not fall back silently to a default), and every error carries
// the line of the value it is about.
#include "tools/databuild/DataBuildManifest.h"

// The TOML library asserts parser invariants that some malformed inputs
// break (the fuzz target finds them) although its error path then refuses
// the input cleanly. Its assertions are turned off here, and without
// NDEBUG, so that they become neither an abort nor (under clang) an
// assumption the optimiser may build on.
#pragma push_macro("NDEBUG")
#undef NDEBUG
// Must stand before the include, because the library supplies its own definition when none exists.
// The expression is dropped unevaluated.
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include <initializer_list>
#include <set>

namespace {

constexpr int32_t kMaxSlots = 100000;  // indices of one asset kind
constexpr int32_t kMaxSide = 2048;     // a frame must fit a texture page
constexpr int32_t kMaxFrames = 1024;

// Gathers errors instead of stopping at the first. The typed getters share one contract: true when
// the key is present and valid; false without an error when it is absent, so the caller decides
// whether it was required; false with an error when it has the wrong type. The scalar getters
// leave *out untouched on false, which keeps the Manifest's defaults.
class ManifestReader {
 public:
  // The error list is borrowed and must outlive the reader.
  ManifestReader(const std::string& file, std::vector<std::string>* errors) : m_file(file), m_errors(errors) {}

  int32_t Line(const toml::node& n) const { return int32_t(n.source().begin.line); }

  void Error(int32_t line, const std::string& reason) {
    m_errors->push_back(m_file + ":" + std::to_string(line) + ": " + reason);
  }

  // Refuses keys outside `known`.
  void Known(const toml::table& t, std::initializer_list<const char*> known, const char* what) {
    // A new manifest key has to be added to the list passed here as well as read, or files that
    // use it are refused.
    for (const auto& [key, value] : t) {
      bool ok = false;
      for (const char* k : known) ok = ok || key.str() == k;
      if (!ok) Error(Line(value), std::string("unknown key \"") + std::string(key.str()) + "\" in " + what);
    }
  }

  bool Int(const toml::table& t, const char* key, int32_t* out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return false;
    // The type is strict: 30.0 is a floating-point value in TOML and is refused here.
    if (!n->is_integer()) {
      Error(Line(*n), std::string("\"") + key + "\" must be a whole number");
      return false;
    }
    const int64_t v = n->as_integer()->get();
    // Compared in 64 bits before narrowing, so a large value cannot wrap into a plausible one. The
    // range is symmetric: -2147483648 is refused too.
    if (v < -2147483647 || v > 2147483647) {
      Error(Line(*n), std::string("\"") + key + "\" is out of range");
      return false;
    }
    *out = int32_t(v);
    return true;
  }

  bool Number(const toml::table& t, const char* key, double* out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return false;
    // Whole numbers are widened, so hz = 440 and hz = 440.0 mean the same. TOML's inf and nan pass
    // through here; the caller's range check has to stop them.
    if (n->is_integer()) {
      *out = double(n->as_integer()->get());
    } else if (n->is_floating_point()) {
      *out = n->as_floating_point()->get();
    } else {
      Error(Line(*n), std::string("\"") + key + "\" must be a number");
      return false;
    }
    return true;
  }

  bool Bool(const toml::table& t, const char* key, bool* out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return false;
    if (!n->is_boolean()) {
      Error(Line(*n), std::string("\"") + key + "\" must be true or false");
      return false;
    }
    *out = n->as_boolean()->get();
    return true;
  }

  bool String(const toml::table& t, const char* key, std::string* out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return false;
    // An empty text counts as present and returns true.
    if (!n->is_string()) {
      Error(Line(*n), std::string("\"") + key + "\" must be a text");
      return false;
    }
    *out = n->as_string()->get();
    return true;
  }

  bool Strings(const toml::table& t, const char* key, std::vector<std::string>* out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return false;
    const toml::array* a = n->as_array();
    if (a == nullptr) {
      Error(Line(*n), std::string("\"") + key + "\" must be a list of texts");
      return false;
    }
    // Appends to *out as it goes, so texts before a bad entry remain in the list; the recorded
    // error makes the whole parse fail anyway.
    for (const toml::node& e : *a) {
      if (!e.is_string()) {
        Error(Line(e), std::string("\"") + key + "\" must hold texts only");
        return false;
      }
      out->push_back(e.as_string()->get());
    }
    return true;
  }

  // A pair of whole numbers, [a, b].
  bool Pair(const toml::table& t, const char* key, int32_t* a, int32_t* b) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return false;
    const toml::array* arr = n->as_array();
    // The shape is checked in full before either output is written, so a list such as [32] leaves
    // both defaults in place rather than changing one.
    if (arr == nullptr || arr->size() != 2 || !(*arr)[0].is_integer() || !(*arr)[1].is_integer()) {
      Error(Line(*n), std::string("\"") + key + "\" must be two whole numbers");
      return false;
    }
    *a = int32_t((*arr)[0].as_integer()->get());
    *b = int32_t((*arr)[1].as_integer()->get());
    return true;
  }

  // Each table of an array of tables (or of inline tables).
  template <class F>
  void Each(const toml::table& root, const char* key, F f) {
    // [[room]] sections and a list of inline tables both arrive as an array, so one path serves
    // both. A missing key means no calls and no error.
    const toml::node* n = root.get(key);
    if (n == nullptr) return;
    const toml::array* a = n->as_array();
    if (a == nullptr) {
      Error(Line(*n), std::string("\"") + key + "\" must be a list of tables");
      return;
    }
    for (const toml::node& e : *a) {
      const toml::table* t = e.as_table();
      if (t == nullptr) {
        Error(Line(e), std::string("each \"") + key + "\" entry must be a table");
        // Goes on after a bad entry so that one run reports the mistakes in later entries too.
        continue;
      }
      f(*t, Line(e));
    }
  }

  // Sizes and counts beyond these are typing mistakes, and would make the
  // build run out of memory or time rather than fail with a message.
  void Range(int32_t line, const char* what, int32_t value, int32_t low, int32_t high) {
    // Both ends are allowed. The value is reported but not clamped, so it stays in the Manifest
    // and must not be used after a failed parse.
    if (value < low || value > high) {
      Error(line, std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
                      std::to_string(high));
    }
  }

  // Walks the known sections one by one; an absent section leaves its defaults. Entries with
  // errors are still appended, because reading goes on to collect further errors, so the Manifest
  // is only meaningful when no error was added.
  void Read(const toml::table& root, Manifest* m) {
    Known(root,
          {"game", "counts", "sprite_default", "fixed_objects", "object", "room", "sprite", "sound", "font", "shader",
           "tag", "table", "extension"},
          "the manifest");
    if (const toml::table* g = root["game"].as_table()) {
      Known(*g, {"name", "window", "fps", "version"}, "game");
      String(*g, "name", &m->gameName);
      Pair(*g, "window", &m->windowWidth, &m->windowHeight);
      Int(*g, "fps", &m->fps);
      if (const toml::array* v = (*g)["version"].as_array()) {
        if (v->size() != 4) Error(Line(*v), "\"version\" must be four whole numbers");
        // Bounded by both sizes: a list of the wrong length has been reported just above, but must
        // not run past the four places of the version or the end of the list.
        for (size_t i = 0; i < 4 && i < v->size(); ++i) {
          if ((*v)[i].is_integer()) m->version[i] = int32_t((*v)[i].as_integer()->get());
        }
      }
    }
    if (const toml::table* c = root["counts"].as_table()) {
      Known(*c, {"sprites", "sounds", "fonts", "shaders", "objects", "audio_groups"}, "counts");
      Int(*c, "sprites", &m->spriteCount);
      Int(*c, "sounds", &m->soundCount);
      Int(*c, "fonts", &m->fontCount);
      Int(*c, "shaders", &m->shaderCount);
      Int(*c, "objects", &m->objectCount);
      Int(*c, "audio_groups", &m->audioGroups);
      // The checks below run on the resulting values, given or default, and point at the line of
      // the table, not of the single key.
      const int32_t line = Line(*c);
      Range(line, "the sprite count", m->spriteCount, 0, kMaxSlots);
      Range(line, "the sound count", m->soundCount, 0, kMaxSlots);
      Range(line, "the font count", m->fontCount, 0, kMaxSlots);
      Range(line, "the shader count", m->shaderCount, 0, kMaxSlots);
      Range(line, "the object count", m->objectCount, 0, kMaxSlots);
      // At least one group is required, unlike the asset counts, which may be 0.
      Range(line, "the audio group count", m->audioGroups, 1, 64);
    }
    if (const toml::table* d = root["sprite_default"].as_table()) {
      Known(*d, {"size", "frames"}, "sprite_default");
      Pair(*d, "size", &m->spriteWidth, &m->spriteHeight);
      Int(*d, "frames", &m->spriteFrames);
      // The defaults must be at least 1 in size and frames, while a single sprite may state 0
      // below.
      Range(Line(*d), "the default width", m->spriteWidth, 1, kMaxSide);
      Range(Line(*d), "the default height", m->spriteHeight, 1, kMaxSide);
      Range(Line(*d), "the default frame count", m->spriteFrames, 1, kMaxFrames);
    }
    if (const toml::table* f = root["fixed_objects"].as_table()) {
      // The keys here are object names, so Known cannot apply. The library keeps a table sorted by
      // key, which makes this order the same on each run, though not the order in the file.
      for (const auto& [key, value] : *f) {
        if (!value.is_integer()) {
          Error(Line(value), "a fixed object index must be a whole number");
          continue;
        }
        const int64_t index = value.as_integer()->get();
        // Tested before the cast to 32 bits, for the same reason as in Int.
        if (index < 0 || index >= kMaxSlots) {
          Error(Line(value),
                "the fixed index of " + std::string(key.str()) + " is outside 0.." + std::to_string(kMaxSlots - 1));
          continue;
        }
        // fixedObjects and fixedObjectLines are parallel: entry i of one belongs to entry i of the
        // other, so they must grow together.
        m->fixedObjects.emplace_back(std::string(key.str()), int32_t(index));
        m->fixedObjectLines.push_back(Line(value));
      }
    }
    Each(root, "object", [&](const toml::table& t, int32_t line) {
      Known(t, {"name", "persistent", "visible", "parent", "sprite"}, "an object");
      ManifestObject o;
      o.line = line;
      if (!String(t, "name", &o.name)) Error(line, "an object needs a name");
      Bool(t, "persistent", &o.persistent);
      bool visible = false;
      // Written only when the key is present, so an object that says visible = false (0) stays
      // distinct from one that says nothing and keeps the default.
      if (Bool(t, "visible", &visible)) o.visible = visible ? 1 : 0;
      String(t, "parent", &o.parent);
      String(t, "sprite", &o.sprite);
      m->objects.push_back(o);
    });
    Each(root, "room", [&](const toml::table& t, int32_t line) {
      Known(t, {"index", "name", "instances"}, "a room");
      ManifestRoom r;
      r.line = line;
      // The index is required for a room, while sprites, sounds, fonts and shaders may leave
      // theirs out.
      if (!Int(t, "index", &r.index)) Error(line, "a room needs an index");
      if (!String(t, "name", &r.name)) Error(line, "a room needs a name");
      // The nested callback fills the local room, which is copied into the Manifest only after its
      // instances are read. Instances keep their order in the file.
      Each(t, "instances", [&](const toml::table& i, int32_t iline) {
        Known(i, {"object", "id", "x", "y"}, "an instance");
        ManifestInstance inst;
        inst.line = iline;
        if (!String(i, "object", &inst.object)) Error(iline, "an instance needs an object");
        // The id is optional and keeps its default when absent; only the object is required.
        Int(i, "id", &inst.id);
        Int(i, "x", &inst.x);
        Int(i, "y", &inst.y);
        r.instances.push_back(inst);
      });
      m->rooms.push_back(r);
    });
    Each(root, "sprite", [&](const toml::table& t, int32_t line) {
      Known(t,
            {"index", "name", "size", "frames", "origin", "glyphs", "lut", "noise_seed", "precise", "colour",
             "own_page", "clear_inside"},
            "a sprite");
      ManifestSprite s;
      s.line = line;
      Int(t, "index", &s.index);
      if (!String(t, "name", &s.name)) Error(line, "a sprite needs a name");
      Pair(t, "size", &s.width, &s.height);
      Int(t, "frames", &s.frames);
      // Remembers whether an origin was given, since [0, 0] is itself a valid origin and could not
      // mark its absence.
      s.hasOrigin = Pair(t, "origin", &s.xorigin, &s.yorigin);
      String(t, "glyphs", &s.glyphs);
      String(t, "lut", &s.lut);
      Int(t, "noise_seed", &s.noiseSeed);
      Bool(t, "precise", &s.precise);
      Int(t, "colour", &s.colour);
      Bool(t, "own_page", &s.ownPage);
      Bool(t, "clear_inside", &s.clearInside);
      // The lower bound admits -1 beside the real slots 0..99999; the sound, font and shader
      // indices below follow the same rule.
      Range(line, "the sprite index", s.index, -1, kMaxSlots - 1);
      Range(line, "the width", s.width, 0, kMaxSide);
      Range(line, "the height", s.height, 0, kMaxSide);
      Range(line, "the frame count", s.frames, 0, kMaxFrames);
      if (s.glyphs.size() > size_t(kMaxFrames)) Error(line, "more glyphs than frames a sprite may have");
      m->sprites.push_back(s);
    });
    Each(root, "sound", [&](const toml::table& t, int32_t line) {
      Known(t, {"index", "name", "kind", "hz", "seconds", "group"}, "a sound");
      ManifestSound s;
      s.line = line;
      Int(t, "index", &s.index);
      if (!String(t, "name", &s.name)) Error(line, "a sound needs a name");
      String(t, "kind", &s.kind);
      Number(t, "hz", &s.hz);
      Number(t, "seconds", &s.seconds);
      Int(t, "group", &s.group);
      Range(line, "the sound index", s.index, -1, kMaxSlots - 1);
      // Written as a negated range because nan fails both comparisons: this form refuses it, while
      // hz < 1 || hz > 20000 would let it through. The length below is tested the same way.
      if (!(s.hz >= 1.0 && s.hz <= 20000.0)) Error(line, "the pitch must lie in 1..20000 Hz");
      if (!(s.seconds >= 0.0 && s.seconds <= 600.0)) Error(line, "the length must lie in 0..600 s");
      m->sounds.push_back(s);
    });
    Each(root, "font", [&](const toml::table& t, int32_t line) {
      Known(t, {"index", "name", "face", "px", "cell"}, "a font");
      ManifestFont f;
      f.line = line;
      Int(t, "index", &f.index);
      if (!String(t, "name", &f.name)) Error(line, "a font needs a name");
      String(t, "face", &f.face);
      Int(t, "px", &f.px);
      Pair(t, "cell", &f.cellWidth, &f.cellHeight);
      Range(line, "the font index", f.index, -1, kMaxSlots - 1);
      Range(line, "the pixel size", f.px, 1, 256);
      // A cell side of 0 is accepted, and ArtFonts::Render takes a width of 0 as proportional
      // spacing; the pixel size must be at least 1.
      Range(line, "the cell width", f.cellWidth, 0, 256);
      Range(line, "the cell height", f.cellHeight, 0, 256);
      m->fonts.push_back(f);
    });
    Each(root, "shader", [&](const toml::table& t, int32_t line) {
      Known(t, {"index", "name", "file", "uniforms", "samplers"}, "a shader");
      ManifestShader s;
      s.line = line;
      Int(t, "index", &s.index);
      if (!String(t, "name", &s.name)) Error(line, "a shader needs a name");
      String(t, "file", &s.file);
      Strings(t, "uniforms", &s.uniforms);
      Strings(t, "samplers", &s.samplers);
      Range(line, "the shader index", s.index, -1, kMaxSlots - 1);
      m->shaders.push_back(s);
    });
    Each(root, "tag", [&](const toml::table& t, int32_t line) {
      Known(t, {"name", "assets", "random"}, "a tag");
      ManifestTag g;
      g.line = line;
      if (!String(t, "name", &g.name)) Error(line, "a tag needs a name");
      Strings(t, "assets", &g.assets);
      Bool(t, "random", &g.random);
      m->tags.push_back(g);
    });
    Each(root, "table", [&](const toml::table& t, int32_t line) {
      Known(t, {"file", "id", "keys", "assets", "refs", "entry_lists"}, "a table");
      ManifestTable tb;
      tb.line = line;
      // The file and the id key are both required; the key lists and references below may be
      // absent and then stay empty.
      if (!String(t, "file", &tb.file)) Error(line, "a table needs a file");
      if (!String(t, "id", &tb.id)) Error(line, "a table needs its id key");
      Strings(t, "keys", &tb.keys);
      Strings(t, "assets", &tb.assetKeys);
      Strings(t, "entry_lists", &tb.entryListKeys);
      // Maps a key of this table to the table file it refers to: refs = { drop = "items.tmr" }
      // stores refs["drop"] = "items.tmr". A bad value is reported and the others are still read.
      if (const toml::table* refs = t["refs"].as_table()) {
        for (const auto& [key, value] : *refs) {
          if (value.is_string()) {
            tb.refs[std::string(key.str())] = value.as_string()->get();
          } else {
            Error(Line(value), "a table reference must name a table file");
          }
        }
      }
      m->tables.push_back(tb);
    });
    if (const toml::table* e = root["extension"].as_table()) {
      Known(*e, {"name", "functions"}, "the extension");
      String(*e, "name", &m->extensionName);
      Each(*e, "functions", [&](const toml::table& t, int32_t line) {
        Known(t, {"name", "args", "returns"}, "an extension function");
        ManifestExtFunction f;
        if (!String(t, "name", &f.name)) Error(line, "an extension function needs a name");
        Int(t, "args", &f.args);
        std::string ret;
        // Only the exact text "string" sets the flag; another text clears it, and an absent key
        // keeps the default.
        if (String(t, "returns", &ret)) f.returnsString = ret == "string";
        m->extensionFunctions.push_back(f);
      });
    }
  }

 private:
  std::string m_file;
  std::vector<std::string>* m_errors;
};

// The TOML library (3.3) reaches an "unreachable" branch on some non-ASCII
// characters (U+00A1 to U+049F among them) wherever it tests for white
// space, which is undefined behaviour. The manifest is therefore ASCII: a
// text that needs another character writes it as an escape ("\u00e9").
// Returns the 1-based line of the first other byte, 0 when none.
int32_t FirstNonAsciiLine(const std::string& text) {
  // Lines count from 1, which leaves 0 free to mean that no such byte was found.
  int32_t line = 1;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return line;
    // Adds 1 after a newline and 0 otherwise, so in "a\nb\n" followed by a non-ASCII byte the
    // answer is 3.
    line += c == '\n';
  }
  return 0;
}

}  // namespace

bool Manifest_Parse(const std::string& file, const std::string& text, Manifest* out, std::vector<std::string>* errors) {
  // The list may already hold errors from the caller, so success is judged by whether it has
  // grown, not by whether it is empty.
  const size_t before = errors->size();
  out->file = file;
  // Has to come before toml::parse, so that the library never sees the characters it cannot
  // handle.
  if (const int32_t line = FirstNonAsciiLine(text)) {
    errors->push_back(file + ":" + std::to_string(line) +
                      ": a non-ASCII character (the manifest is ASCII; write it as \\uXXXX in a text)");
    return false;
  }
  toml::table root;
  try {
    // A syntax error throws and ends the parse, so just one is reported per run and nothing is
    // read into *out beyond the file name. Mistakes in content are collected by the reader
    // instead.
    root = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    errors->push_back(file + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
    return false;
  }
  ManifestReader reader(file, errors);
  reader.Read(root, out);
  // False also when the text parsed but an entry was refused; *out is then partly filled and must
  // be discarded.
  return errors->size() == before;
}
