// The build: resolves the manifest against the compiled functions, makes the
// placeholder assets and writes the chunks.
// Invariants: object index order is the manifest's fixed indices, then the
// other names alphabetically in the free slots; every asset slot of a kind
// has one name and no name is shared between kinds (or with an object or a
// room), since name look-ups search every kind; nothing is written when any
// check failed.
#include "tools/databuild/DataBuild.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/databuild/DataBuildArt.h"
#include "tools/databuild/DataBuildManifest.h"
#include "tools/databuild/DataBuildText.h"
#include "tools/datafile/DataFileBakeShaders.h"
#include "tools/datafile/DataFileExtensionWriter.h"
#include "tools/datafile/DataFileFontWriter.h"
#include "tools/datafile/DataFileRoomWriter.h"
#include "tools/datafile/DataFileStageBlob.h"
#include "tools/datafile/DataFileTextShaders.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/qiof/QiofEncoder.h"

namespace {

// Turns a parsed manifest and the ordered list of compiled function names into the game data:
// data.win, the tables and any extra audio group files, held in memory until DataBuild_WriteFiles
// stores them. Run first settles indices, since events, rooms, tags, sprites and shaders refer to
// each other by index, then registers names so that later checks can resolve them. Art, shaders
// and sounds are made only after those checks report nothing, and Write assembles the chunks last.
// The steps share the Builder's fields and report into one error list, whose being non-empty is
// what stops the build.
constexpr int32_t kPageSize = 2048;
// The lowest id an instance may have: ids given in the manifest are checked against it, and
// automatic numbering starts here.
constexpr int32_t kFirstInstanceId = 100001;
// Placed ids stay far below the top of their range: the game's own
// instances are numbered on from the highest placed one.
constexpr int32_t kLastPlacedId = 999999999;
constexpr int32_t kRoomWidth = 480, kRoomHeight = 270;

// Where every name lives, for uniqueness and for resolving asset names.
struct NameSlot {
  // The number also goes into the top byte of a tag's asset key, so it has to be the file format's
  // own kind number and not just a local label.
  int32_t kind;  // asset kind: 0 object, 1 sprite, 2 sound, 3 room, 6 font, 8 shader
  int32_t index;
  // Manifest line for error messages; 0 marks a default slot that no manifest line declares, and
  // AddName then leaves out the "also line" hint.
  int32_t line;
};

// Holds the state of one build. The steps must run in the order Run gives them, because each reads
// fields that earlier ones filled; a Builder is used for one Run, as its lists are appended to and
// not reset.
class Builder {
 public:
  Builder(const DataBuildInput& in, DataBuildOutput* out) : m_in(in), m_out(out) {}

  bool Run();

 private:
  // Reports against the manifest as "file:line: reason" and carries on, so one run can show
  // several mistakes. Callers must skip the bad item themselves.
  void Error(int32_t line, const std::string& reason) {
    m_out->errors.push_back(m_m.file + ":" + std::to_string(line) + ": " + reason);
  }
  // Looks at the shared error list, so it also sees errors pushed without Error(), such as those
  // from Table_Read or the registry checks.
  bool Failed() const { return !m_out->errors.empty(); }

  void PlaceObjects();
  void BindEvents();
  template <class Entry>
  std::vector<const Entry*> PlaceAssets(const std::vector<Entry>& entries, int32_t count, const char* kind,
                                        const char* prefix, std::vector<std::string>* names);
  void CheckNames();
  bool AddName(const std::string& name, int32_t kind, int32_t index, int32_t line);
  const NameSlot* FindName(const std::string& name) const;
  void MakeSprites();
  void MakeFonts();
  void MakeSounds();
  void MakeShaders();
  void MakeRooms();
  void ReadTables();
  void MakeTags();
  void CheckLiterals();
  void Write();

  // Folder of the manifest, under which "tables" and "shaders" are looked up. A bare file name has
  // no parent path and gives ".", so "/tables" is never taken from the file system root.
  std::string Dir() const {
    const std::filesystem::path p(m_in.manifestPath);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
  }

  // Held by reference: the input must outlive the Builder, which DataBuild_Run ensures by keeping
  // the Builder local to the call.
  const DataBuildInput& m_in;
  DataBuildOutput* m_out;
  // The m_...At vectors point at entries inside this manifest, so its lists must not grow or be
  // reordered once PlaceObjects has run.
  Manifest m_m;

  // Objects by index.
  std::vector<const ManifestObject*> m_objectAt;
  // Runs parallel to the object slots; an empty string stands for an empty slot, which is already
  // an error.
  std::vector<std::string> m_objectName;
  // The reverse of the name list. Collision events, parents and room instances are resolved
  // through it, so PlaceObjects has to come before them.
  std::map<std::string, int32_t> m_objectIndex;
  // By object index, in the order the functions are listed.
  std::vector<std::vector<DataFileObjectEventDesc>> m_events;
  // Each entry holds the script's code index, with the top bit set for a constructor.
  std::vector<DataFileScriptDesc> m_scripts;
  // Code indices of the global scripts, in function list order; written as the GLOB list.
  std::vector<int32_t> m_globals;

  // Assets by index (null: a default slot).
  std::vector<const ManifestSprite*> m_spriteAt;
  std::vector<const ManifestSound*> m_soundAt;
  std::vector<const ManifestFont*> m_fontAt;
  std::vector<const ManifestShader*> m_shaderAt;
  std::vector<std::string> m_spriteName, m_soundName, m_fontName, m_shaderName;
  // One name space for all kinds. CheckNames fills it, so FindName finds nothing before that step.
  std::map<std::string, NameSlot> m_names;

  // Art: every image in TPAG order, and which sprite frames / font atlases own them.
  std::vector<ArtImage> m_images;
  // Must get one entry for each push to m_images, as the packer reads the two side by side.
  std::vector<bool> m_ownPage;  // by image: a texture page of its own
  // The position in this list is the sprite index in the file. A slot skipped after an error would
  // shift the later ones, which does no harm only because the build stops before Write.
  std::vector<DataFileSpriteDesc> m_sprites;
  std::vector<DataFileFontDesc> m_fonts;
  std::vector<DataFileSoundDesc> m_sounds;
  // The outer index is the audio group, the inner one the sound's audioIndex. Group 0 goes into
  // data.win, the others into files of their own.
  std::vector<std::vector<DataFileAudioDesc>> m_audio;  // per group
  std::vector<DataFileShaderDesc> m_shaders;
  std::vector<DataFileRoomDesc> m_rooms;
  // One above the highest id in use once MakeRooms has run; stays at the first id when no room
  // holds an instance.
  int32_t m_lastInstanceId = kFirstInstanceId;
  // The position in this list is the tag index that the tagged assets refer to.
  std::vector<std::string> m_tagNames;
  std::vector<DataFileTaggedAssetDesc> m_tagged;
};

// Reads the whole file as raw bytes. Binary mode keeps line endings as they are, which matters
// because table files are shipped byte for byte. The text is left untouched when the file can't be
// opened.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// ---- objects --------------------------------------------------------------------------------

void Builder::PlaceObjects() {
  std::map<std::string, const ManifestObject*> byName;
  for (const ManifestObject& o : m_m.objects) {
    // emplace keeps the first entry of a repeated name, so the rest of the step works with one
    // object a name.
    if (!byName.emplace(o.name, &o).second) Error(o.line, "the object " + o.name + " is listed twice");
  }
  // The larger of the declared count and the number of distinct names. A declared count above the
  // number of objects leaves empty slots, which are reported below.
  int32_t count = std::max(m_m.objectCount, int32_t(byName.size()));
  std::map<int32_t, std::string> fixedAt;
  std::set<std::string> fixedNames;
  for (size_t i = 0; i < m_m.fixedObjects.size(); ++i) {
    const auto& [name, index] = m_m.fixedObjects[i];
    const int32_t line = m_m.fixedObjectLines[i];
    if (index < 0) {
      Error(line, "the fixed index of " + name + " is negative");
      continue;
    }
    if (byName.count(name) == 0) {
      Error(line, "fixed index " + std::to_string(index) + " is missing: no object " + name + " is listed");
      continue;
    }
    auto [it, fresh] = fixedAt.emplace(index, name);
    if (!fresh) {
      // The first name to claim an index keeps it. The loser is not put in fixedNames, so it still
      // gets a free slot and causes no further errors.
      Error(line, "two objects on index " + std::to_string(index) + ": " + it->second + " and " + name);
      continue;
    }
    fixedNames.insert(name);
    // A fixed index beyond the count widens the table: index 9 makes ten slots, and those the
    // other names can't fill are reported as empty.
    count = std::max(count, index + 1);
  }
  m_objectAt.assign(size_t(count), nullptr);
  for (const auto& [index, name] : fixedAt) m_objectAt[size_t(index)] = byName[name];
  // std::map iterates in byte order of the names: the alphabetical fill.
  int32_t next = 0;
  for (const auto& [name, object] : byName) {
    if (fixedNames.count(name) != 0) continue;
    while (next < count && m_objectAt[size_t(next)] != nullptr) ++next;
    // No free slot is left, so the table grows by one and the object takes the new last slot.
    if (next >= count) {
      m_objectAt.push_back(nullptr);
      ++count;
    }
    m_objectAt[size_t(next)] = object;
  }
  m_objectName.assign(size_t(count), "");
  for (int32_t i = 0; i < count; ++i) {
    if (m_objectAt[size_t(i)] == nullptr) {
      Error(1, "object index " + std::to_string(i) + " is empty");
      continue;
    }
    m_objectName[size_t(i)] = m_objectAt[size_t(i)]->name;
    m_objectIndex[m_objectAt[size_t(i)]->name] = i;
  }
  // One event list an object, made here because the object count is now final; BindEvents indexes
  // it directly.
  m_events.assign(size_t(count), {});
}

// Sorts the compiled functions by name prefix into scripts, global scripts and object events. The
// code index is the function's position in the input list, and Write emits the CODE chunk from the
// same list in the same order; filtering or sorting only one of them would bind events to the
// wrong code.
void Builder::BindEvents() {
  const std::set<std::string> constructors(m_in.constructors.begin(), m_in.constructors.end());
  for (size_t code = 0; code < m_in.functions.size(); ++code) {
    const std::string& name = m_in.functions[code];
    if (name.compare(0, 11, "qxl_Script_") == 0) {
      // The top bit marks a constructor, the lower bits hold the code index: function 5 becomes
      // 0x80000005.
      const uint32_t constructor = constructors.count(name) != 0 ? 0x80000000u : 0u;
      m_scripts.push_back(DataFileScriptDesc{name, uint32_t(code) | constructor});
      continue;
    }
    if (name.compare(0, 17, "qxl_GlobalScript_") == 0) {
      m_globals.push_back(int32_t(code));
      continue;
    }
    // Other functions still take up a code index and are written to CODE, but are bound to nothing
    // here.
    if (name.compare(0, 11, "qxl_Object_") != 0) continue;
    DataBuildEventName e;
    if (!DataBuild_SplitEventName(name, &e)) {
      m_out->errors.push_back("registry: " + name + ": not an event name (qxl_Object_<object>_<event>_<n>)");
      continue;
    }
    auto object = m_objectIndex.find(e.object);
    if (object == m_objectIndex.end()) {
      // With skipForeignEvents, an event of an object not in the manifest is passed over silently.
      // An unknown object on the other side of a collision is still an error.
      if (m_in.skipForeignEvents) continue;
      m_out->errors.push_back("registry: " + name + ": unknown object " + e.object);
      continue;
    }
    const int32_t type = DataBuild_EventType(e.event);
    if (type < 0) {
      m_out->errors.push_back("registry: " + name + ": unknown event " + e.event);
      continue;
    }
    int32_t number = 0;
    // Type 4 is a collision: the tail of the name is the other object's name, and its index
    // becomes the event number. For the other types the tail is the number itself.
    if (type == 4) {
      auto other = m_objectIndex.find(e.tail);
      if (other == m_objectIndex.end()) {
        m_out->errors.push_back("registry: " + name + ": collision with unknown object " + e.tail);
        continue;
      }
      number = other->second;
    } else {
      // At most six digits are accepted, so the value tops out at 999999 and std::stoi can't
      // overflow. A minus sign fails the digit test too.
      if (e.tail.size() > 6 || e.tail.find_first_not_of("0123456789") != std::string::npos) {
        m_out->errors.push_back("registry: " + name + ": the event number " + e.tail + " is not a number");
        continue;
      }
      number = std::stoi(e.tail);
    }
    m_events[size_t(object->second)].push_back(DataFileObjectEventDesc{type, number, int32_t(code)});
  }
}

// ---- assets by index ----------------------------------------------------------------------------

template <class Entry>
std::vector<const Entry*> Builder::PlaceAssets(const std::vector<Entry>& entries, int32_t count, const char* kind,
                                               const char* prefix, std::vector<std::string>* names) {
  // Places entries with an index first, then those without one (e.index below 0) by name into the
  // holes, then past the end. With count 3, one entry at index 1 and "b" and "a" without an index,
  // a gets 0 and b gets 2. Slots still null become default assets.
  std::vector<const Entry*> at(size_t(std::max(count, 0)), nullptr);
  std::vector<const Entry*> byRole;
  for (const Entry& e : entries) {
    if (e.index < 0) {
      byRole.push_back(&e);
      continue;
    }
    // An index past the count widens the table, and the gap this opens is filled by unindexed
    // entries or default assets.
    if (size_t(e.index) >= at.size()) at.resize(size_t(e.index) + 1, nullptr);
    if (at[size_t(e.index)] != nullptr) {
      Error(e.line, std::string(kind) + " index " + std::to_string(e.index) + " is given twice (also line " +
                        std::to_string(at[size_t(e.index)]->line) + ")");
      continue;
    }
    at[size_t(e.index)] = &e;
  }
  // Sorting by name makes the result independent of the manifest's line order; the stable sort
  // keeps entries of equal name in that order, so the duplicate report names the later line.
  std::stable_sort(byRole.begin(), byRole.end(), [](const Entry* a, const Entry* b) { return a->name < b->name; });
  size_t next = 0;
  for (const Entry* e : byRole) {
    while (next < at.size() && at[next] != nullptr) ++next;
    if (next == at.size()) at.push_back(nullptr);
    at[next] = e;
  }
  // A slot without an entry is named after its index, such as "spr_3". CheckNames registers these
  // names too, so a manifest entry that uses one of them for another slot is reported.
  names->assign(at.size(), "");
  for (size_t i = 0; i < at.size(); ++i) {
    (*names)[i] = at[i] != nullptr ? at[i]->name : std::string(prefix) + std::to_string(i);
  }
  return at;
}

// The first user of a name keeps it; the second gets the error on its own line, with the first
// one's line added when it has one.
bool Builder::AddName(const std::string& name, int32_t kind, int32_t index, int32_t line) {
  auto [it, fresh] = m_names.emplace(name, NameSlot{kind, index, line});
  if (!fresh) {
    Error(line, "the name " + name + " is used twice" +
                    (it->second.line > 0 ? " (also line " + std::to_string(it->second.line) + ")" : ""));
  }
  return fresh;
}

// The pointer goes into m_names and stays valid as long as the entry does, since std::map never
// moves its nodes. Callers that need one kind must check slot->kind themselves.
const NameSlot* Builder::FindName(const std::string& name) const {
  auto it = m_names.find(name);
  return it == m_names.end() ? nullptr : &it->second;
}

// Registers each name under its kind and index, reporting repeats. It has to run after the last
// name is settled and before tables, tags and literals are resolved.
void Builder::CheckNames() {
  for (size_t i = 0; i < m_objectName.size(); ++i) {
    // Empty slots share the empty name and would clash with each other; PlaceObjects has reported
    // them already.
    if (m_objectAt[i] != nullptr) AddName(m_objectName[i], 0, int32_t(i), m_objectAt[i]->line);
  }
  auto add = [this](const auto& at, const std::vector<std::string>& names, int32_t kind) {
    for (size_t i = 0; i < names.size(); ++i) AddName(names[i], kind, int32_t(i), at[i] != nullptr ? at[i]->line : 0);
  };
  add(m_spriteAt, m_spriteName, 1);
  add(m_soundAt, m_soundName, 2);
  add(m_fontAt, m_fontName, 6);
  add(m_shaderAt, m_shaderName, 8);
  for (const ManifestRoom& r : m_m.rooms) AddName(r.name, 3, r.index, r.line);
}

// ---- art -------------------------------------------------------------------------------------

// The code points of a UTF-8 text (a sprite font's glyphs); a byte that
// starts no valid sequence stands for itself.
std::vector<uint32_t> CodePoints(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Number of continuation bytes, read from the lead byte. A stray continuation byte (0x80 to
    // 0xBF) falls to 0 and so is taken as a value of its own.
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // Keeps the lead byte's payload: five bits for a two-byte sequence, four for three, three for
    // four. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
    uint32_t cp = extra == 0 ? b : b & (0x3Fu >> extra);
    // A sequence cut off by the end of the text is not ok, so the loop below never reads past the
    // last byte.
    bool ok = i + size_t(extra) < text.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + size_t(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!ok) {
      out.push_back(b);
      // Only the lead byte is consumed, so the bytes after it are tried again as starts of their
      // own.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

// A precise collision mask: one bit a pixel that has any cover, rows padded
// to whole bytes, the leftmost pixel in the high bit.
std::vector<uint8_t> MaskOf(const ArtImage& img) {
  // Ten pixels need two bytes a row; the pixel at x = 9 is then bit 0x40 of the second byte.
  const size_t stride = size_t((img.width + 7) / 8);
  std::vector<uint8_t> mask(stride * size_t(img.height), 0);
  for (int32_t y = 0; y < img.height; ++y) {
    for (int32_t x = 0; x < img.width; ++x) {
      // Offset 3 of the four bytes is alpha, so a faintly covered pixel counts as solid.
      if (img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3] != 0) {
        mask[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x & 7));
      }
    }
  }
  return mask;
}

// Builds the descriptor and the frame images of each sprite slot, default ones included. Frames
// are appended to m_images, and the index there is what the sprite records, as Write makes one
// TPAG entry for each image in that order.
void Builder::MakeSprites() {
  ArtFonts fonts(m_in.fontDir);
  for (size_t i = 0; i < m_spriteAt.size(); ++i) {
    const ManifestSprite* s = m_spriteAt[i];
    DataFileSpriteDesc d;
    d.name = m_spriteName[i];
    // Width, height and frame count each fall back separately to the manifest's sprite defaults
    // when the entry leaves them at 0 or less.
    d.width = s != nullptr && s->width > 0 ? s->width : m_m.spriteWidth;
    d.height = s != nullptr && s->height > 0 ? s->height : m_m.spriteHeight;
    int32_t frames = s != nullptr && s->frames > 0 ? s->frames : m_m.spriteFrames;
    const std::vector<uint32_t> glyphs = s != nullptr ? CodePoints(s->glyphs) : std::vector<uint32_t>{};
    // A sprite font has one frame for each code point, so the glyph text overrides any frame
    // count: "abc" gives three frames.
    if (!glyphs.empty()) frames = int32_t(glyphs.size());
    // A frame is never split over pages, so neither side may exceed the page size. The check comes
    // before any image is allocated.
    if (d.width <= 0 || d.height <= 0 || d.width > kPageSize || d.height > kPageSize) {
      Error(s != nullptr ? s->line : 1, "sprite " + d.name + " has a size that does not fit a page");
      continue;
    }
    // Set before the frames are drawn, because Art_Frame is given the origin.
    if (s != nullptr && s->hasOrigin) {
      d.xOrigin = s->xorigin;
      d.yOrigin = s->yorigin;
    }
    d.bboxLeft = 0;
    d.bboxTop = 0;
    // The box edges are inclusive: a sprite 32 wide runs from 0 to 31.
    d.bboxRight = d.width - 1;
    d.bboxBottom = d.height - 1;
    const bool precise = s != nullptr && s->precise;
    // Kind 0 goes with the masks pushed below, one for each frame; kind 1 carries no mask and
    // leaves the full-frame box.
    d.collisionKind = precise ? 0 : 1;
    for (int32_t f = 0; f < frames; ++f) {
      ArtImage img;
      std::string error;
      // The sources are tried in a fixed order: glyphs, then lut, then noise, then the drawn
      // placeholder. An entry that gives more than one gets the first.
      if (!glyphs.empty()) {
        if (!fonts.GlyphFrame("DejaVuSans", glyphs[size_t(f)], d.width, d.height, &img, &error)) {
          Error(s->line, error);
          return;
        }
      } else if (s != nullptr && !s->lut.empty()) {
        // White is the tint for "identity"; otherwise the six digits are read as one number, so
        // "#ff8000" becomes 0xFF8000. The check above std::stoul lets through only hex digits, so
        // it can't throw.
        uint32_t tint = 0xFFFFFF;
        if (s->lut != "identity") {
          if (s->lut.size() != 7 || s->lut[0] != '#' ||
              s->lut.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
            Error(s->line, "lut must be \"identity\" or a tint \"#rrggbb\"");
            return;
          }
          tint = uint32_t(std::stoul(s->lut.substr(1), nullptr, 16));
        }
        img = Art_LutStrip(d.width, d.height, tint);
      } else if (s != nullptr && s->noiseSeed >= 0) {
        // The frame number is added to the seed, so frames differ but come out the same in each
        // build: seed 7 with three frames uses 7, 8 and 9.
        img = Art_Noise(d.width, d.height, uint32_t(s->noiseSeed) + uint32_t(f));
      } else {
        img = Art_Frame(d.name, d.width, d.height, f, d.xOrigin, d.yOrigin, s != nullptr ? s->colour : -1,
                        s != nullptr && s->clearInside);
      }
      // The mask has to be taken before the image is moved into m_images.
      if (precise) d.masks.push_back(MaskOf(img));
      d.entries.push_back(int32_t(m_images.size()));
      m_images.push_back(std::move(img));
      m_ownPage.push_back(s != nullptr && s->ownPage);
    }
    m_sprites.push_back(std::move(d));
  }
}

// Renders each font slot's glyphs, lays them out in rows on one atlas image and records where each
// glyph sits. Layout and copying are separate passes because the atlas height is known only after
// the last glyph is placed.
void Builder::MakeFonts() {
  ArtFonts faces(m_in.fontDir);
  for (size_t i = 0; i < m_fontAt.size(); ++i) {
    const ManifestFont* mf = m_fontAt[i];
    // An undeclared slot uses the default values of ManifestFont for its face and size.
    ManifestFont f = mf != nullptr ? *mf : ManifestFont{};
    f.name = m_fontName[i];
    std::vector<ArtFonts::Glyph> glyphs;
    std::string error;
    // A slot no manifest line declares only holds an index open: printable
    // ASCII serves it, at less than half the glyphs every start-up reads.
    const int32_t last = mf != nullptr ? 255 : 126;
    // The second call asks for the single code point 0x2026, the ellipsis, which lies far outside
    // the first range.
    if (!faces.Render(f.face, f.px, 32, last, f.cellWidth, &glyphs, &error) ||
        !faces.Render(f.face, f.px, 0x2026, 0x2026, f.cellWidth, &glyphs, &error)) {
      Error(f.line > 0 ? f.line : 1, "font " + f.name + ": " + error);
      return;
    }
    // Every glyph image runs from the line top, so a glyph's y offset is 0.
    int32_t lineHeight = f.cellHeight > 0 ? f.cellHeight : f.px + f.px / 3;
    // Raises the line height until the lowest glyph fits. A size of 24 starts at 24 + 8 = 32; a
    // glyph with top 10 and height 25 makes it 35.
    for (const ArtFonts::Glyph& g : glyphs) lineHeight = std::max(lineHeight, g.top + g.image.height);
    constexpr int32_t kAtlasWidth = 512;
    int32_t x = 0, y = 0;
    ArtImage atlas;
    atlas.width = kAtlasWidth;
    std::vector<std::pair<int32_t, int32_t>> at;
    for (const ArtFonts::Glyph& g : glyphs) {
      const int32_t w = std::max(g.image.width, 1);
      // Starts a new row when the glyph would cross the right edge. The one pixel gap to the right
      // and between rows keeps neighbours from bleeding into each other when the texture is
      // filtered: with line height 32 the rows start at 0, 33, 66.
      if (x + w > kAtlasWidth) {
        x = 0;
        y += lineHeight + 1;
      }
      at.emplace_back(x, y);
      x += w + 1;
    }
    atlas.height = y + lineHeight;
    atlas.rgba.assign(size_t(atlas.width) * size_t(atlas.height) * 4, 0);
    DataFileFontDesc d;
    d.name = f.name;
    d.fontName = f.face;
    d.size = float(f.px);
    d.first = 32;
    // first and last only bound the range; most code points between 255 and 0x2026 have no glyph
    // in the list.
    d.last = 0x2026;
    d.ascender = f.px;
    d.lineHeight = lineHeight;
    for (size_t g = 0; g < glyphs.size(); ++g) {
      const ArtFonts::Glyph& gl = glyphs[g];
      const auto [gx, gy] = at[g];
      for (int32_t row = 0; row < gl.image.height; ++row) {
        // The image is put down at its distance from the line top, so the blank space above a
        // glyph is part of its cell and no y offset is needed at draw time.
        const int32_t ty = gy + std::max(gl.top, 0) + row;
        // Keeps the copy inside the atlas buffer.
        if (ty >= atlas.height) break;
        std::copy_n(gl.image.rgba.data() + size_t(row) * size_t(gl.image.width) * 4, size_t(gl.image.width) * 4,
                    atlas.rgba.data() + (size_t(ty) * size_t(atlas.width) + size_t(gx)) * 4);
      }
      DataFileFontGlyphDesc gd;
      gd.ch = gl.ch;
      gd.x = int16_t(gx);
      gd.y = int16_t(gy);
      // A glyph without pixels, such as a space, still gets a cell one pixel wide; the layout pass
      // reserved the same width, and the two must agree.
      gd.w = int16_t(std::max(gl.image.width, 1));
      gd.h = int16_t(lineHeight);
      gd.shift = int16_t(gl.advance);
      // With a fixed cell the glyph is centred: cell 16 and image 10 give 3. A glyph wider than
      // its cell starts at 0. Without a cell the font's own left bearing is used.
      gd.offset = int16_t(f.cellWidth > 0 ? std::max(0, (f.cellWidth - gl.image.width) / 2) : gl.left);
      d.glyphs.push_back(gd);
    }
    // Taken before the push, so it is the index the atlas is about to get.
    d.entry = int32_t(m_images.size());
    m_images.push_back(std::move(atlas));
    m_ownPage.push_back(false);
    m_fonts.push_back(std::move(d));
  }
}

// ---- sounds ------------------------------------------------------------------------------------

std::vector<uint8_t> WaveOf(const DataBuildSoundRequest& request) {
  constexpr int32_t kRate = 22050;
  // The fraction is cut off: 0.25 seconds at 22050 gives 5512 samples.
  const size_t frames = size_t(request.seconds * kRate);
  std::vector<int16_t> samples(frames, 0);
  // A fixed start value makes the noise the same in each build. The generator relies on unsigned
  // wrap-around.
  uint32_t noise = 12345;
  for (size_t i = 0; i < frames; ++i) {
    double v = 0.0;
    if (request.kind == "noise") {
      noise = noise * 1664525u + 1013904223u;
      // The upper 16 bits are mapped to -1..1 and scaled to a fifth of full volume.
      v = (double(noise >> 16) / 32768.0 - 1.0) * 0.2;
    } else if (request.kind != "silence") {
      // Kinds other than "noise" and "silence" are a plain sine. Its peak of 0.3 becomes about
      // 9830, well inside the 16-bit range.
      v = 0.3 * std::sin(2.0 * M_PI * request.hz * double(i) / kRate);
    }
    samples[i] = int16_t(v * 32767.0);
  }
  return DataFileWrite_Wave(kRate, 1, samples);
}

// Collects one request and one descriptor for each sound slot, has them encoded in one batch, then
// sorts the results into audio groups. requests, m_sounds and blobs share one index, so an entry
// must be added to the first two together or to neither.
void Builder::MakeSounds() {
  std::vector<DataBuildSoundRequest> requests;
  for (size_t i = 0; i < m_soundAt.size(); ++i) {
    const ManifestSound* s = m_soundAt[i];
    DataBuildSoundRequest request;
    request.name = m_soundName[i];
    request.kind = s != nullptr ? s->kind : "tone";
    // Default tones step by 20 Hz and repeat after 24 slots: slot 0 has 220 Hz, slot 23 has 680,
    // slot 24 has 220 again.
    request.hz = s != nullptr ? s->hz : 220.0 + double(i % 24) * 20.0;
    static const std::map<std::string, double> kLength = {
        {"tone", 0.25}, {"loop", 1.5}, {"music", 8.0}, {"noise", 1.5}, {"silence", 1.0}};
    auto length = kLength.find(request.kind);
    const int32_t line = s != nullptr ? s->line : 1;
    if (length == kLength.end()) {
      Error(line, "sound " + request.name + " has an unknown kind \"" + request.kind + "\"");
      continue;
    }
    request.seconds = s != nullptr && s->seconds > 0.0 ? s->seconds : length->second;
    const int32_t group = s != nullptr ? s->group : 0;
    // Groups count from 0, so with two groups only 0 and 1 are valid. m_audio is indexed with this
    // value later without another check.
    if (group < 0 || group >= m_m.audioGroups) {
      Error(line, "sound " + request.name + " names audio group " + std::to_string(group) + " of " +
                      std::to_string(m_m.audioGroups));
      continue;
    }
    requests.push_back(request);
    DataFileSoundDesc d;
    d.name = request.name;
    d.group = group;
    d.duration = float(request.seconds);
    m_sounds.push_back(d);
  }
  // Stops before the encoder runs on a list from which faulty sounds were left out.
  if (Failed()) return;
  std::vector<std::vector<uint8_t>> blobs;
  if (m_in.encodeSounds) {
    std::string error;
    // The result must hold one blob for each request, in the same order. A wrong count is treated
    // as failure even when the encoder reports success.
    if (!m_in.encodeSounds(requests, &blobs, &error) || blobs.size() != requests.size()) {
      m_out->errors.push_back("sounds: " + (error.empty() ? std::string("the encoder gave no sounds") : error));
      return;
    }
  } else {
    for (const DataBuildSoundRequest& request : requests) blobs.push_back(WaveOf(request));
  }
  // At least one group exists even when the manifest declares none, as group 0 is written into
  // data.win.
  m_audio.assign(size_t(std::max(m_m.audioGroups, 1)), {});
  for (size_t i = 0; i < m_sounds.size(); ++i) {
    auto& group = m_audio[size_t(m_sounds[i].group)];
    // The size before the push is the position the sound gets within its group: the third sound of
    // group 1 has audioIndex 2.
    m_sounds[i].audioIndex = int32_t(group.size());
    // Ogg Vorbis stays compressed in memory and is decoded as it plays (102);
    // WAVE is loaded as it is (0).
    const std::vector<uint8_t>& b = blobs[i];
    // The format is told by the "OggS" signature, so the encoder may return either. This has to be
    // read before the blob is moved away below.
    m_sounds[i].kind = b.size() >= 4 && b[0] == 'O' && b[1] == 'g' && b[2] == 'g' && b[3] == 'S' ? 102 : 0;
    group.push_back(DataFileAudioDesc{true, std::move(blobs[i])});
  }
}

// ---- shaders -----------------------------------------------------------------------------------

const char kShaderVertex[] = R"(#version 330
layout(std140) uniform VSBlock { mat4 kvg_Matrices[5]; };
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_Position, 1.0) * kvg_Matrices[4];
  v_colour = in_Colour;
  v_uv = in_TextureCoord;
}
)";

// Used for a slot without a file or a library program of its name. It declares no uniform block,
// so its stage blob is made with a null block name.
const char kShaderPassThrough[] = R"(#version 330
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = texture(kvg_BaseTexture, v_uv) * v_colour; }
)";

// Fills each shader slot from the first source that applies: the manifest's file, a library
// program of the same name, or the pass-through. The file-based and pass-through shaders share one
// vertex stage, so a pixel shader can read only v_colour and v_uv from it.
void Builder::MakeShaders() {
  // The block is 320 bytes: five mat4 of 64 bytes each in std140 layout.
  const std::vector<uint8_t> vertex =
      DataFile_StageBlob("VSBlock", 0, 320, {{"kvg_Matrices", 0, 320, 5, 4, 5}}, {}, true, kShaderVertex);
  // The text library's bake and text shaders are the writer's own programs:
  // a slot the manifest gives one of their names (and no file) gets that
  // program.
  std::vector<DataFileShaderDesc> bake = DataFileQuillBakeShaders();
  for (DataFileShaderDesc& d : DataFileQuillTextShaders()) bake.push_back(std::move(d));
  for (size_t i = 0; i < m_shaderAt.size(); ++i) {
    const ManifestShader* s = m_shaderAt[i];
    const auto own =
        std::find_if(bake.begin(), bake.end(), [&](const DataFileShaderDesc& d) { return d.name == m_shaderName[i]; });
    // A file named in the manifest wins over the library program, so an entry can replace one on
    // purpose.
    if (own != bake.end() && (s == nullptr || s->file.empty())) {
      m_shaders.push_back(*own);
      continue;
    }
    std::string text = kShaderPassThrough;
    std::string file = "(pass-through)";
    if (s != nullptr && !s->file.empty()) {
      // Also shown in error messages, where the pass-through has no path.
      file = Dir() + "/shaders/" + s->file;
      if (!ReadFile(file, &text)) {
        Error(s->line, "shader " + s->name + ": cannot read " + file);
        continue;
      }
    }
    GlslProgram program;
    std::string error;
    if (!Glsl_Read(text, &program, &error)) {
      Error(s != nullptr ? s->line : 1, "shader " + m_shaderName[i] + " (" + file + "): " + error);
      continue;
    }
    // The drawing devices bind uniforms only through the one block the data
    // file records; a uniform outside it could never be set.
    if (!program.looseUniforms.empty()) {
      Error(s != nullptr ? s->line : 1, "shader " + m_shaderName[i] + " (" + file + "): uniform " +
                                            program.looseUniforms[0] + " is outside its first uniform block");
      continue;
    }
    // Checks the names the manifest lists against what the shader declares. These errors don't
    // skip the slot, so each missing name is reported in one go.
    if (s != nullptr) {
      std::set<std::string> uniforms(program.looseUniforms.begin(), program.looseUniforms.end());
      for (const GlslUniform& u : program.uniforms) uniforms.insert(u.name);
      const std::set<std::string> samplers(program.samplers.begin(), program.samplers.end());
      for (const std::string& u : s->uniforms) {
        if (uniforms.count(u) == 0) Error(s->line, "shader " + s->name + " does not declare the uniform " + u);
      }
      for (const std::string& u : s->samplers) {
        if (samplers.count(u) == 0) Error(s->line, "shader " + s->name + " does not declare the sampler " + u);
      }
    }
    std::vector<DataFileStageUniform> records;
    for (const GlslUniform& u : program.uniforms) {
      records.push_back({u.name, u.offset, u.size, u.type, u.columns, u.arrayLength});
    }
    DataFileShaderDesc d;
    d.name = m_shaderName[i];
    d.type = 1;
    d.vertex = vertex;
    // The pixel stage gets the block's layout as parsed from the source, so offsets follow the
    // shader text and need no entry in the manifest.
    d.pixel = DataFile_StageBlob(program.block.empty() ? nullptr : program.block.c_str(), 1, program.blockSize, records,
                                 program.samplers, false, text);
    d.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    m_shaders.push_back(std::move(d));
  }
}

// ---- rooms ---------------------------------------------------------------------------------------

void Builder::MakeRooms() {
  std::vector<const ManifestRoom*> at;
  for (const ManifestRoom& r : m_m.rooms) {
    // The upper limit keeps a mistyped index from growing the table to a huge size.
    if (r.index < 0 || r.index > 1000) {
      Error(r.line, "room index " + std::to_string(r.index) + " is out of range");
      continue;
    }
    if (size_t(r.index) >= at.size()) at.resize(size_t(r.index) + 1, nullptr);
    if (at[size_t(r.index)] != nullptr) {
      Error(r.line, "room index " + std::to_string(r.index) + " is given twice");
      continue;
    }
    at[size_t(r.index)] = &r;
  }
  // Ids given in the manifest are gathered from all rooms before any is handed out; otherwise an
  // automatic id in room 0 could take one that room 1 asks for.
  std::set<int32_t> ids;
  for (const ManifestRoom& r : m_m.rooms) {
    for (const ManifestInstance& inst : r.instances) {
      // An id of 0 means that none was given, and one is assigned below.
      if (inst.id == 0) continue;
      if (inst.id < kFirstInstanceId || inst.id > kLastPlacedId) {
        Error(inst.line, "instance id " + std::to_string(inst.id) + " is outside " + std::to_string(kFirstInstanceId) +
                             ".." + std::to_string(kLastPlacedId));
      } else if (!ids.insert(inst.id).second) {
        Error(inst.line, "instance id " + std::to_string(inst.id) + " is placed twice");
      }
    }
  }
  // Both counters run on across rooms, so instance and layer ids are unique in the whole game and
  // not just within a room.
  int32_t nextId = kFirstInstanceId;
  int32_t layerId = 1;
  for (size_t i = 0; i < at.size(); ++i) {
    if (at[i] == nullptr) {
      Error(1, "room index " + std::to_string(i) + " is missing");
      continue;
    }
    const ManifestRoom& r = *at[i];
    DataFileRoomDesc room;
    room.name = r.name;
    // Added in step with m_rooms, so roomObjects has one list for each room even when the room is
    // empty.
    m_out->roomObjects.emplace_back();
    room.width = kRoomWidth;
    room.height = kRoomHeight;
    room.speed = m_m.fps;
    room.flags = 1 | 2;  // views on, viewports cleared
    room.views[0].visible = 1;
    room.views[0].width = kRoomWidth;
    room.views[0].height = kRoomHeight;
    room.views[0].portWidth = m_m.windowWidth;
    room.views[0].portHeight = m_m.windowHeight;
    // One layer holds the room's instances. It refers to them by id, so each instance goes into
    // both the room's list and the layer's.
    DataFileLayerDesc layer;
    layer.name = "Instances";
    layer.id = layerId++;
    layer.type = 2;
    for (const ManifestInstance& inst : r.instances) {
      auto object = m_objectIndex.find(inst.object);
      if (object == m_objectIndex.end()) {
        Error(inst.line, "room " + r.name + " places the unknown object " + inst.object);
        continue;
      }
      DataFileRoomInstanceDesc d;
      d.object = object->second;
      d.x = inst.x;
      d.y = inst.y;
      if (inst.id != 0) {
        d.id = inst.id;
      } else {
        while (ids.count(nextId) != 0) ++nextId;
        d.id = nextId;
        // Marking the id as used is what moves nextId on at the next request. With 100002 placed
        // by the manifest, two automatic instances get 100001 and 100003.
        ids.insert(nextId);
      }
      room.instances.push_back(d);
      layer.instances.push_back(d.id);
      m_out->roomObjects.back().push_back(inst.object);
    }
    room.layers.push_back(layer);
    m_rooms.push_back(std::move(room));
  }
  // The set is sorted, so its last element is the highest id, whether placed or assigned.
  m_lastInstanceId = ids.empty() ? kFirstInstanceId : *ids.rbegin() + 1;
}

// ---- tables --------------------------------------------------------------------------------------

namespace {

// Whether `id` is a record of one of the tables named, "a.tmr|b.tmr".
bool RecordOfAny(std::map<std::string, std::set<std::string>>& idsOf, const std::string& files, const std::string& id) {
  std::stringstream names(files);
  std::string file;
  while (std::getline(names, file, '|')) {
    // A table that was not read has no ids here: the look-up adds an empty set and finds nothing,
    // so a wrong table name shows up as an unresolved reference. The map is non-const for that
    // reason.
    if (idsOf[file].count(id) != 0) return true;
  }
  return false;
}

// The talk tables' own rules: a banter without lines shows nothing, and the
// introspection deck refills only from cards tagged "basic".
void TalkLints(const std::string& file, const std::string& path, const std::vector<TableRecord>& records,
               std::vector<std::string>* errors) {
  if (file == "banter.tmr") {
    for (const TableRecord& rec : records) {
      bool line = false;
      // Keys carry their colon, as they stand in the table text.
      for (const TableField& f : rec.fields) line = line || f.key == "text:";
      if (!line) errors->push_back(path + ":" + std::to_string(rec.line) + ": a banter without any text: line");
    }
  }
  if (file == "introspections.tmr") {
    bool basic = false;
    for (const TableRecord& rec : records) {
      for (const TableField& f : rec.fields) {
        if (f.key != "tags:") continue;
        std::stringstream tags(f.value);
        std::string tag;
        while (std::getline(tags, tag, ',')) {
          // Trims spaces on both sides. For a tag of spaces only, the first erase clears it, and
          // the second then gets npos + 1, which wraps to 0 and is valid on an empty string.
          tag.erase(0, tag.find_first_not_of(' '));
          tag.erase(tag.find_last_not_of(' ') + 1);
          basic = basic || tag == "basic";
        }
      }
    }
    // Also reported when the table has no records at all.
    if (!basic) errors->push_back(path + ":1: no card is tagged basic");
  }
}

}  // namespace

// Reads each table of the manifest, then checks the values in later passes, once the record ids of
// all tables are known; a table may so refer to one listed after it. FindName must already work,
// so CheckNames comes first.
void Builder::ReadTables() {
  const std::string dir = Dir() + "/tables";
  std::map<std::string, std::set<std::string>> idsOf;
  struct Read {
    const ManifestTable* table;
    std::string path;
    std::vector<TableRecord> records;
  };
  std::vector<Read> reads;
  std::set<std::string> described;
  for (const ManifestTable& t : m_m.tables) {
    described.insert(t.file);
    Read r{&t, dir + "/" + t.file, {}};
    std::string text;
    if (!ReadFile(r.path, &text)) {
      Error(t.line, "cannot read the table " + r.path);
      continue;
    }
    std::vector<std::string> keys = t.keys;
    // The id key is accepted even if the manifest leaves it out of the key list.
    if (std::find(keys.begin(), keys.end(), t.id) == keys.end()) keys.push_back(t.id);
    r.records = Table_Read(r.path, text, keys, t.id, &m_out->errors);
    TalkLints(t.file, r.path, r.records, &m_out->errors);
    for (const TableRecord& rec : r.records) {
      for (const TableField& f : rec.fields) {
        if (f.key == t.id) idsOf[t.file].insert(f.value);
      }
    }
    // The table ships as the exact bytes read; parsing serves only the checks. If the build fails
    // later, DataBuild_Run clears these files again.
    m_out->files.push_back(DataBuildFile{t.file, std::vector<uint8_t>(text.begin(), text.end())});
    reads.push_back(std::move(r));
  }
  std::error_code ec;
  // The error code form doesn't throw, so a project without a tables folder passes.
  if (std::filesystem::is_directory(dir, ec)) {
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      if (entry.path().extension() == ".tmr") present.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the error list the same from run to run.
    std::sort(present.begin(), present.end());
    for (const std::string& name : present) {
      if (described.count(name) == 0) m_out->errors.push_back(dir + "/" + name + ":1: no table entry in the manifest");
    }
  }
  // Entry lists read every digit of an amount together ("1.5" is 15): a "." there is a mistake.
  for (const Read& r : reads) {
    for (const TableRecord& rec : r.records) {
      for (const TableField& f : rec.fields) {
        const auto& lists = r.table->entryListKeys;
        if (std::find(lists.begin(), lists.end(), f.key) == lists.end()) continue;
        if (f.value.find('.') != std::string::npos) {
          m_out->errors.push_back(r.path + ":" + std::to_string(f.line) +
                                  ": a \".\" in an entry list (amounts are whole numbers)");
        }
      }
    }
  }
  // Values that name an asset or a record of another table; "none" is the empty reference.
  for (const Read& r : reads) {
    for (const TableRecord& rec : r.records) {
      for (const TableField& f : rec.fields) {
        const bool asset =
            std::find(r.table->assetKeys.begin(), r.table->assetKeys.end(), f.key) != r.table->assetKeys.end();
        auto ref = r.table->refs.find(f.key);
        if (!asset && ref == r.table->refs.end()) continue;
        std::stringstream parts(f.value);
        std::string part;
        while (std::getline(parts, part, ',')) {
          part.erase(0, part.find_first_not_of(' '));
          part.erase(part.find_last_not_of(' ') + 1);
          // Empty parts, as from a trailing comma, are passed over like "none".
          if (part.empty() || part == "none") continue;
          // A key can be both an asset key and a reference. The reference is then checked only if
          // the asset is known, so one bad value gives one error.
          if (asset && FindName(part) == nullptr) {
            m_out->errors.push_back(r.path + ":" + std::to_string(f.line) + ": unknown asset " + part);
          } else if (ref != r.table->refs.end() && !RecordOfAny(idsOf, ref->second, part)) {
            m_out->errors.push_back(r.path + ":" + std::to_string(f.line) + ": " + part + " is no record of " +
                                    ref->second);
          }
        }
      }
    }
  }
}

// Checks asset and tag names written as string literals in the sources against the manifest, so a
// misspelt name fails the build and not the running game.
void Builder::CheckLiterals() {
  std::set<std::string> tags;
  for (const ManifestTag& t : m_m.tags) tags.insert(t.name);
  for (const auto& [file, text] : m_in.sources) {
    for (const DataBuildLiteral& lit : DataBuild_ScanLiterals(text)) {
      // Kind 'a' is looked up among the assets of any kind, others among the tags.
      const bool known = lit.kind == 'a' ? FindName(lit.name) != nullptr : tags.count(lit.name) != 0;
      if (!known) {
        m_out->errors.push_back(file + ":" + std::to_string(lit.line) + ": " + lit.function + "(\"" + lit.name +
                                "\") names no " + (lit.kind == 'a' ? "asset" : "tag") + " of the manifest");
      }
    }
  }
}

// Turns the manifest's tag -> assets lists into the asset -> tags form that the TAGS chunk holds.
void Builder::MakeTags() {
  std::map<int32_t, std::vector<int32_t>> byAsset;  // key -> tag indexes
  for (const ManifestTag& t : m_m.tags) {
    // A random draw from an empty tag would have nothing to return.
    if (t.random && t.assets.empty()) Error(t.line, "the tag " + t.name + " is drawn at random but has no asset");
    const int32_t tag = int32_t(m_tagNames.size());
    m_tagNames.push_back(t.name);
    for (const std::string& a : t.assets) {
      const NameSlot* slot = FindName(a);
      if (slot == nullptr) {
        Error(t.line, "the tag " + t.name + " names the unknown asset " + a);
        continue;
      }
      // The asset kind goes above 24 bits of index: sprite 5 is 0x01000005, object 5 is just 5.
      // Kinds and indices can so share one key without clashing.
      byAsset[(slot->kind << 24) | slot->index].push_back(tag);
    }
  }
  // The map hands out its keys in ascending order, so entries are sorted by kind, then index.
  for (auto& [key, tags] : byAsset) m_tagged.push_back(DataFileTaggedAssetDesc{key, tags});
}

// ---- the file ------------------------------------------------------------------------------------

void Builder::Write() {
  CDataFileWriter w;
  DataFileHeaderDesc h;
  h.version = 17;
  h.gameName = m_m.gameName;
  h.fileName = m_m.gameName;
  h.windowWidth = uint32_t(m_m.windowWidth);
  h.windowHeight = uint32_t(m_m.windowHeight);
  h.frameRate = float(m_m.fps);
  h.lastInstanceId = uint32_t(m_lastInstanceId);
  // Rooms run in index order, so the game starts in room 0.
  for (size_t i = 0; i < m_rooms.size(); ++i) h.roomOrder.push_back(int32_t(i));
  DataFileWrite_GEN8(w, h);

  DataFileOptionsDesc o;
  // Software cursor (bit 4 clear), array copy-on-write (bit 29), strict
  // number parsing (bit 31 clear).
  o.flags = uint64_t(1) << 29;
  o.constants = {{"@@VersionMajor", std::to_string(m_m.version[0])},
                 {"@@VersionMinor", std::to_string(m_m.version[1])},
                 {"@@VersionBuild", std::to_string(m_m.version[2])},
                 {"@@VersionRevision", std::to_string(m_m.version[3])}};
  DataFileWrite_OPTN(w, o);

  if (!m_m.extensionName.empty()) {
    DataFileExtPackageDesc p;
    p.name = m_m.extensionName;
    p.version = "1.0.0";
    DataFileExtFileDesc f;
    // The library is not shipped: every call answers 0.
    f.fileName = "lib" + m_m.extensionName + ".so";
    f.kind = 1;
    for (size_t i = 0; i < m_m.extensionFunctions.size(); ++i) {
      const ManifestExtFunction& mf = m_m.extensionFunctions[i];
      DataFileExtFunctionDesc fd;
      fd.name = mf.name;
      fd.externalName = mf.name;
      // Function ids count from 1.
      fd.id = int32_t(i) + 1;
      // 1 stands for a string result and 2 for a number; arguments are declared as numbers
      // throughout.
      fd.returnType = mf.returnsString ? 1 : 2;
      fd.argTypes.assign(size_t(std::max(mf.args, 0)), 2);
      f.functions.push_back(fd);
    }
    p.files.push_back(f);
    DataFileWrite_EXTN(w, {p});
  }

  DataFileWrite_SOND(w, m_sounds);
  std::vector<DataFileAudioGroupDesc> groups;
  for (int32_t g = 0; g < m_m.audioGroups; ++g) {
    groups.push_back(DataFileAudioGroupDesc{true, g == 0 ? "audiogroup_default" : "audiogroup" + std::to_string(g)});
  }
  DataFileWrite_AGRP(w, groups);

  // Texture pages: every image placed, then one TPAG entry per image.
  std::vector<const ArtImage*> images;
  // The pointers follow m_images, which must not grow from here on.
  for (const ArtImage& img : m_images) images.push_back(&img);
  std::vector<ArtPlacement> placements;
  int32_t pageCount = 0;
  std::string error;
  if (!Art_Pack(images, kPageSize, &placements, &pageCount, &error, &m_ownPage)) {
    m_out->errors.push_back("art: " + error);
    return;
  }
  std::vector<DataFileTexturePageEntryDesc> entries;
  for (size_t i = 0; i < images.size(); ++i) {
    DataFileTexturePageEntryDesc e;
    e.x = int16_t(placements[i].x);
    e.y = int16_t(placements[i].y);
    // The three sizes are equal because images are stored untrimmed and unscaled.
    e.width = e.targetWidth = e.frameWidth = int16_t(images[i]->width);
    e.height = e.targetHeight = e.frameHeight = int16_t(images[i]->height);
    e.page = int16_t(std::max(placements[i].page, 0));
    entries.push_back(e);
  }
  // The layout says where each entry landed; the sprite and font chunks need it to turn an image
  // index into a reference.
  const DataFileTexturePageLayout layout = DataFileWrite_TPAGEntries(w, entries);
  DataFileWrite_SPRT(w, m_sprites, layout);
  DataFileWrite_SCPT(w, m_scripts);
  DataFileWrite_CodeList(w, "GLOB", m_globals);
  DataFileWrite_SHDR(w, m_shaders);
  DataFileWrite_FONT(w, h.version, m_fonts, &layout);

  std::vector<DataFileObjectDesc> objects;
  for (size_t i = 0; i < m_objectAt.size(); ++i) {
    const ManifestObject& mo = *m_objectAt[i];
    DataFileObjectDesc d;
    d.name = mo.name;
    d.persistent = mo.persistent;
    if (mo.persistent) m_out->persistentObjects.push_back(mo.name);
    d.events = m_events[i];
    bool draws = false;
    for (const DataFileObjectEventDesc& e : d.events) draws = draws || e.type == 8;
    // A negative setting means automatic: the object is visible if it has an event of type 8
    // itself. Events of its parent don't count here.
    d.visible = mo.visible >= 0 ? mo.visible == 1 : draws;
    if (!mo.parent.empty()) {
      auto parent = m_objectIndex.find(mo.parent);
      if (parent == m_objectIndex.end()) {
        Error(mo.line, "the parent " + mo.parent + " of " + mo.name + " is no object");
      } else {
        d.parent = parent->second;
      }
    }
    if (!mo.sprite.empty()) {
      const NameSlot* slot = FindName(mo.sprite);
      // Names of all kinds share one map, so a sound's name would be found too; the kind check
      // rejects it.
      if (slot == nullptr || slot->kind != 1) {
        Error(mo.line, "the sprite " + mo.sprite + " of " + mo.name + " is no sprite");
      } else {
        d.sprite = slot->index;
      }
    }
    objects.push_back(std::move(d));
  }
  DataFileWrite_OBJT(w, h.version, objects);
  DataFileWrite_ROOM(w, m_rooms);

  std::vector<DataFileCodeDesc> code;
  for (const std::string& name : m_in.functions) code.push_back(DataFileCodeDesc{name, {}});
  DataFileWrite_CODE(w, h.version, code);

  // Takes the same images, placements, page size and own-page flags as the packing above; any
  // difference would leave TPAG entries pointing at the wrong pixels.
  std::vector<ArtImage> pages = Art_ComposePages(images, placements, pageCount, kPageSize, &m_ownPage);
  std::vector<DataFileTexturePageDesc> txtr;
  for (const ArtImage& page : pages) {
    DataFileTexturePageDesc p;
    p.width = int16_t(page.width);
    p.height = int16_t(page.height);
    p.image = Qiof_Encode(page.rgba.data(), page.width, page.height);
    txtr.push_back(std::move(p));
  }
  DataFileWrite_TXTR(w, txtr);
  // Only group 0 is embedded; the sounds of higher groups go into the audiogroup files below.
  DataFileWrite_AUDO(w, m_audio.empty() ? std::vector<DataFileAudioDesc>{} : m_audio[0]);
  if (!m_tagNames.empty()) DataFileWrite_TAGS(w, 1, m_tagNames, m_tagged);
  // Catches unknown parents and sprites from the object loop, before the output is touched.
  if (Failed()) return;

  DataFileImage image = w.Finish();
  // Inserted at the front, so data.win comes before the tables that ReadTables has already added.
  m_out->files.insert(m_out->files.begin(),
                      DataBuildFile{"data.win", std::vector<uint8_t>(image.Data(), image.Data() + image.Size())});
  for (size_t g = 1; g < m_audio.size(); ++g) {
    m_out->files.push_back(
        DataBuildFile{"audiogroup" + std::to_string(g) + ".dat", DataFileWrite_AudioGroupFile(m_audio[g])});
  }
  m_out->objectNames = m_objectName;
  m_out->spriteNames = m_spriteName;
  m_out->soundNames = m_soundName;
  m_out->fontNames = m_fontName;
  m_out->shaderNames = m_shaderName;
  m_out->objects = int32_t(objects.size());
  m_out->rooms = int32_t(m_rooms.size());
  m_out->sprites = int32_t(m_sprites.size());
  m_out->sounds = int32_t(m_sounds.size());
  m_out->fonts = int32_t(m_fonts.size());
  m_out->shaders = int32_t(m_shaders.size());
  m_out->pages = pageCount;
}

// Runs the steps in their required order and stops between groups of steps, so cheap checks can
// report together before costly work starts. Returns true only if the error list is still empty at
// the end.
bool Builder::Run() {
  std::string text = m_in.manifestText;
  // Text handed in directly wins over the file; the path is then used for messages and for finding
  // the tables and shaders folders.
  if (text.empty() && !ReadFile(m_in.manifestPath, &text)) {
    m_out->errors.push_back(m_in.manifestPath + ":0: cannot read the manifest");
    return false;
  }
  if (!Manifest_Parse(m_in.manifestPath, text, &m_m, &m_out->errors)) return false;
  PlaceObjects();
  BindEvents();
  m_spriteAt = PlaceAssets(m_m.sprites, m_m.spriteCount, "sprite", "spr_", &m_spriteName);
  m_soundAt = PlaceAssets(m_m.sounds, m_m.soundCount, "sound", "snd_", &m_soundName);
  m_fontAt = PlaceAssets(m_m.fonts, m_m.fontCount, "font", "fnt_", &m_fontName);
  m_shaderAt = PlaceAssets(m_m.shaders, m_m.shaderCount, "shader", "shd_", &m_shaderName);
  // The text library draws through fixed slots (its four bake shaders, then
  // the MSDF and the standard text shader). A slot there that no entry holds
  // gets the library's program: the pass-through would read the text
  // layout's packed glyph index as a depth and clip all but the first glyphs.
  std::vector<DataFileShaderDesc> library = DataFileQuillBakeShaders();
  for (DataFileShaderDesc& d : DataFileQuillTextShaders()) library.push_back(std::move(d));
  for (size_t i = 0; i < library.size() && i < m_shaderAt.size(); ++i) {
    // Renaming the slot is enough: MakeShaders matches library programs by name. It has to happen
    // before CheckNames, so that the new name is the one registered and checked for repeats.
    if (m_shaderAt[i] == nullptr) m_shaderName[i] = library[i].name;
  }
  CheckNames();
  MakeRooms();
  ReadTables();
  MakeTags();
  CheckLiterals();
  // The expensive steps run only on inputs that resolved.
  if (Failed()) return false;
  MakeSprites();
  MakeFonts();
  MakeShaders();
  // Sounds wait until art and shaders have passed, as they may go through a slow outside encoder.
  if (Failed()) return false;
  MakeSounds();
  if (Failed()) return false;
  Write();
  return !Failed();
}

}  // namespace

// Starts from a fresh output, so results of an earlier run don't linger. On failure the errors
// stay, while files, room objects and persistent objects are cleared, as some steps fill them
// before a later check fails.
bool DataBuild_Run(const DataBuildInput& input, DataBuildOutput* out) {
  *out = DataBuildOutput{};
  Builder builder(input, out);
  const bool ok = builder.Run();
  if (!ok) {
    out->files.clear();
    out->roomObjects.clear();
    out->persistentObjects.clear();
  }
  return ok;
}

// Stores the files of a successful build in dir, replacing those of the same name. It stops at the
// first failure and leaves the files written before it in place; error is set only then.
bool DataBuild_WriteFiles(const DataBuildOutput& out, const std::string& dir, std::string* error) {
  std::error_code ec;
  // A failure here isn't reported by itself: the first file can't be opened then, and the message
  // names that path.
  std::filesystem::create_directories(dir, ec);
  for (const DataBuildFile& f : out.files) {
    const std::string path = dir + "/" + f.name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    // Covers a failed open as well, since writing to an unopened stream leaves it in the failed
    // state.
    if (!file) {
      *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}
