// The ROOM chunk: room records with their views, instance records and layer
// lists, read into the room table.
// Invariant: nothing is read outside the image. Every count, offset and text
// is checked first; a bad one refuses the record with a message naming
// "ROOM", the room and the field, and the room's slot stays empty. Records
// stay in the image: instance records are rewritten in place (their code ids
// become code-table slots), tilemap cells stay packed until first used.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"

namespace {

// Bounds-checked reads for one room. Offsets count from the start of the image. A failed read has
// already been reported, so callers just pass the false on. Entry and At check nothing themselves
// and need a successful List or Range first.
class RoomReader {
 public:
  RoomReader(DataFileChunk& chunk, int32_t room) : m_c(chunk), m_room(room) {}

  // Until the name has been read, messages show "?" in its place.
  void SetName(const char* name) { m_name = name ? name : "?"; }

  // Returns false in every case, so a caller can report and leave in one statement.
  bool Fail(uint32_t at, const char* field, const char* problem) {
    m_c.RefuseRecord(m_room, at, "room %d (\"%s\"): %s %s", m_room, m_name, field, problem);
    return false;
  }
  // The length is 64 bits wide so that a count times a record size cannot wrap into a small,
  // acceptable number.
  bool Range(uint32_t at, uint64_t length, const char* field) {
    if (!m_c.InImage(at, length)) return Fail(at, field, "lies outside the file");
    return true;
  }
  bool U32(uint32_t at, uint32_t* out, const char* field) {
    if (!Range(at, 4, field)) return false;
    *out = DataFile_GetU32(m_c.Image() + at);
    return true;
  }
  bool I32(uint32_t at, int32_t* out, const char* field) {
    uint32_t v = 0;
    if (!U32(at, &v, field)) return false;
    *out = int32_t(v);
    return true;
  }
  // Takes the stored bits as they are, without converting the number: 0x3F800000 becomes 1.0.
  bool F32(uint32_t at, float* out, const char* field) {
    uint32_t v = 0;
    if (!U32(at, &v, field)) return false;
    memcpy(out, &v, 4);
    return true;
  }
  // A text offset: 0 gives null.
  bool Text(uint32_t at, const char** out, const char* field) {
    uint32_t offset = 0;
    if (!U32(at, &offset, field)) return false;
    *out = nullptr;
    if (offset == 0) return true;
    // The start must be inside the image before the search for the terminator may begin there.
    if (offset >= m_c.ImageSize()) return Fail(at, field, "text lies outside the file");
    const uint8_t* text = m_c.Image() + offset;
    if (!m_c.Terminated(offset)) return Fail(at, field, "text is not terminated");
    // Room texts are copied out of the image.
    if (!m_c.ChargeText(reinterpret_cast<const char*>(text), at)) return false;
    *out = reinterpret_cast<const char*>(text);
    return true;
  }
  // A list at a file offset (0: empty): the count and the offset table.
  bool List(uint32_t listAt, uint32_t* count, const char* field) {
    *count = 0;
    // A missing list succeeds with a count of 0, so callers need no case of their own for it.
    if (listAt == 0) return true;
    if (!U32(listAt, count, field)) return false;
    // Adding 4 to an offset near the top of the 32-bit range would wrap to the start of the file;
    // it is held at the maximum instead. Success means that the whole offset table is readable,
    // not that its entries point anywhere valid.
    return Range(listAt + 4ull > UINT32_MAX ? UINT32_MAX : listAt + 4, uint64_t(*count) * 4, field);
  }
  // Valid only for i below the count that List gave. The offset returned is still unchecked, so
  // pass it to Range or Text before using At.
  uint32_t Entry(uint32_t listAt, uint32_t i) { return DataFile_GetU32(m_c.Image() + listAt + 4 + 4 * i); }
  uint8_t* At(uint32_t at) { return m_c.Image() + at; }
  uint32_t ImageSize() const { return m_c.ImageSize(); }

 private:
  // Held by reference, so the chunk must outlive the reader.
  DataFileChunk& m_c;
  int32_t m_room;
  const char* m_name = "?";
};

bool GameCodeLoaded() { return Code_LinkRecord() != nullptr; }

// Returns the code-table slot for a code id. Without game code the id passed on is -1, whatever
// the record says.
int32_t AddCode(int32_t codeId) { return Code_Add(GameCodeLoaded() ? codeId : -1, 0); }

// The low 24 bits are the colour and the top byte is the alpha: 0x80FF0000 gives blend 0xFF0000
// and alpha 128/255, about 0.5.
void SplitColour(uint32_t word, uint32_t* blend, float* alpha) {
  *blend = word & 0xFFFFFF;
  *alpha = float(word >> 24) / 255.0f;
}

// ---- effect parameters ----------------------------------------------------------------

bool IsImageName(const char* text) { return strstr(text, ".png") || strstr(text, ".jpg"); }

// Reads and checks all n entries before building anything, then gathers neighbouring entries of
// the same name into one parameter with several values. The caller must have checked that n
// entries of 12 bytes lie in the image.
bool ReadEffect(RoomReader& r, RoomLayer* layer, uint32_t at, uint32_t n, const char* typeName) {
  // The name stays a file offset, so names are compared by offset and not by their letters. Type 0
  // is read as a number, 1 as a colour and 2 as text.
  struct Entry {
    uint32_t type, name;
    const char* value;
  };
  std::vector<Entry> entries(n);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t e = at + 12 * k;
    if (!r.U32(e, &entries[k].type, "effect parameter type") ||
        !r.U32(e + 4, &entries[k].name, "effect parameter name") ||
        !r.Text(e + 8, &entries[k].value, "effect parameter value"))
      return false;
    // Read only to check it. The text is fetched again through its offset when the parameter is
    // made.
    const char* nameText = nullptr;
    if (!r.Text(e + 4, &nameText, "effect parameter name")) return false;
  }
  // Counting and filling must share this test, or the parameter array would not fit what is put in
  // it. Entries without a value, with a type above 2, or with an image file name as value are
  // passed over.
  auto taken = [&](const Entry& e) { return e.value && e.type <= 2 && !IsImageName(e.value); };
  int32_t count = 0;
  for (uint32_t k = 0; k < n; ++k) {
    if (!taken(entries[k])) continue;
    bool seen = false;
    for (uint32_t j = 0; j < k && !seen; ++j) seen = entries[j].name == entries[k].name;
    if (!seen) ++count;
  }
  auto* info = new LayerEffectInfo();
  info->typeName = Room_DuplicateText(typeName);
  // The usual case; ReadLayer clears it for a layer of type 6.
  info->affectsSingleLayer = true;
  info->paramCount = count;
  info->params = count > 0 ? new LayerEffectParam[size_t(count)] : nullptr;
  // The layer owns the info from here and frees it with itself.
  layer->effectInfo = info;
  int32_t current = -1;
  uint32_t lastName = 0;
  bool any = false;
  for (uint32_t k = 0; k < n; ++k) {
    const Entry& e = entries[k];
    if (!taken(e)) continue;
    // The flag is needed because 0 is a possible name offset and also the start value of lastName.
    // Names A, A, B fill slots 0, 0, 1.
    if (!any || e.name != lastName) {
      if (current + 1 >= count) break;  // a repeated name after another one: no slot left for it
      ++current;
      any = true;
      lastName = e.name;
      LayerEffectParam& p = info->params[current];
      // Offset 0 stands for no text, so the name becomes an empty string instead of whatever lies
      // at the start of the image.
      p.name = Room_DuplicateText(e.name ? reinterpret_cast<const char*>(r.At(e.name)) : "");
      // Numbers and colours are both kept as floats in kind 1; texts become kind 4, the one whose
      // values LayerEffectInfo_Free releases one by one.
      p.kind = e.type == 2 ? 4 : 1;
    }
    LayerEffectParam& p = info->params[current];
    if ((e.type == 2) != (p.kind == 4)) continue;  // mixed kinds under one name: not representable
    // A colour adds four floats, the other types one value. A number followed by a colour under
    // one name gives a count of 5.
    const int32_t add = e.type == 1 ? 4 : 1;
    const int32_t newCount = p.count + add;
    if (p.kind == 4) {
      char** grown = new char*[size_t(newCount)];
      // Only the pointers move to the larger array; the texts themselves are carried over, not
      // copied.
      if (p.count) memcpy(grown, p.values, sizeof(char*) * size_t(p.count));
      delete[] static_cast<char**>(p.values);
      grown[p.count] = Room_DuplicateText(e.value);
      p.values = grown;
    } else {
      // Starts zeroed, so a colour value that does not begin with '#' still takes its four places,
      // all 0.
      auto* grown = new float[size_t(newCount)]();
      if (p.count) memcpy(grown, p.values, sizeof(float) * size_t(p.count));
      delete[] static_cast<uint8_t*>(p.values);
      if (e.type == 0) {
        grown[p.count] = float(strtod(e.value, nullptr));
      } else if (e.value[0] == '#') {
        const uint32_t v = uint32_t(strtoul(e.value + 1, nullptr, 16));
        // The lowest byte comes first: "#FF8040C0" gives 0xC0, 0x40, 0x80 and 0xFF, each divided
        // by 255, so about 0.75, 0.25, 0.5 and 1.
        for (int32_t b = 0; b < 4; ++b) grown[p.count + b] = float((v >> (8 * b)) & 0xFF) / 255.0f;
      }
      p.values = grown;
    }
    p.count = newCount;
  }
  return true;
}

// ---- layer records ----------------------------------------------------------------------

bool ReadAssets(RoomReader& r, CRoom* room, RoomLayer* layer, uint32_t at) {
  // The block holds five list offsets in this order. The index picks the message name, the record
  // size and the case below, so all of them must stay in step.
  static const char* const kLists[5] = {"legacy tile list", "sprite list", "sequence list", "particle system list",
                                        "text list"};
  // Record sizes in 32-bit words. Each is one more than the highest word its case reads, so a case
  // that reads further needs a larger number here.
  static const uint32_t kWords[5] = {12, 11, 11, 8, 17};
  for (int32_t list = 0; list < 5; ++list) {
    uint32_t listAt = 0, count = 0;
    if (!r.U32(at + 4 * uint32_t(list), &listAt, kLists[list]) || !r.List(listAt, &count, kLists[list])) return false;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t rec = r.Entry(listAt, k);
      if (!r.Range(rec, kWords[list] * 4, kLists[list])) return false;
      const uint8_t* p = r.At(rec);
      auto I = [&](int w) { return int32_t(DataFile_GetU32(p + 4 * w)); };
      auto F = [&](int w) {
        float f;
        memcpy(&f, p + 4 * w, 4);
        return f;
      };
      LayerElement* e = nullptr;
      const char* name = nullptr;
      // Tile records carry no name; their first word is already the x position.
      if (list != 0 && !r.Text(rec, &name, kLists[list])) return false;
      switch (list) {
        case 0: {
          // Words 7 and 8 of a tile record are not used.
          e = LayerElement_New(ELEMENT_TILE);
          TileElementData& t = e->tile;
          t.visible = true;
          t.x = float(I(0));
          t.y = float(I(1));
          t.sprite = I(2);
          t.left = I(3);
          t.top = I(4);
          t.width = I(5);
          t.height = I(6);
          t.xscale = F(9);
          t.yscale = F(10);
          SplitColour(uint32_t(I(11)), &t.blend, &t.alpha);
          break;
        }
        case 1: {
          e = LayerElement_New(ELEMENT_SPRITE);
          SpriteElementData& s = e->sprite;
          s.sprite = I(1);
          s.x = float(I(2));
          s.y = float(I(3));
          s.xscale = F(4);
          s.yscale = F(5);
          SplitColour(uint32_t(I(6)), &s.blend, &s.alpha);
          s.imageSpeed = F(7);
          s.speedType = I(8);
          // One stored word sets both the image index and the sequence position.
          s.imageIndex = s.sequencePosition = F(9);
          s.angle = F(10);
          break;
        }
        case 2: {
          e = LayerElement_New(ELEMENT_SEQUENCE);
          SequenceElementData& s = e->sequence;
          s.sequence = I(1);
          s.x = float(I(2));
          s.y = float(I(3));
          s.xscale = F(4);
          s.yscale = F(5);
          SplitColour(uint32_t(I(6)), &s.blend, &s.alpha);
          s.speedScale = F(7);
          s.speedType = I(8);
          s.headPosition = F(9);
          s.angle = F(10);
          break;
        }
        case 3: {
          e = LayerElement_New(ELEMENT_PARTICLE);
          ParticleElementData& s = e->particle;
          s.systemAsset = I(1);
          s.x = float(I(2));
          s.y = float(I(3));
          s.xscale = F(4);
          s.yscale = F(5);
          SplitColour(uint32_t(I(6)), &s.blend, &s.alpha);
          s.angle = F(7);
          s.systemInstance = -1;
          break;
        }
        default: {
          const char* text = nullptr;
          // Word 10 holds the text offset. It is read before the element is made, so a refusal
          // here leaves nothing to free.
          if (!r.Text(rec + 40, &text, "text element text")) return false;
          e = LayerElement_New(ELEMENT_TEXT);
          TextElementData& s = e->text;
          s.x = float(I(1));
          s.y = float(I(2));
          s.font = I(3);
          s.xscale = F(4);
          s.yscale = F(5);
          s.angle = F(6);
          SplitColour(uint32_t(I(7)), &s.blend, &s.alpha);
          s.xorigin = F(8);
          s.yorigin = F(9);
          // Points into the image and is not marked as owned, so deleting the element leaves it
          // alone.
          s.text = text;
          s.alignment = uint32_t(I(11));
          s.charSpacing = F(12);
          s.lineSpacing = F(13);
          s.frameWidth = F(14);
          s.frameHeight = F(15);
          s.wrap = I(16) != 0;
          break;
        }
      }
      e->name = name;
      e->id = LayerElement_NextId();
      // With no instances in the layer each element goes to the front, so records A, B, C end as
      // C, B, A, and the elements of later lists stand before those of earlier ones.
      Room_InsertElement(room, layer, e, false);
    }
  }
  return true;
}

// A layer is a 48-byte header, then 12 bytes for each effect parameter, then data whose form
// depends on the type. After a false return the layer may already be in the room, and is freed
// with it.
bool ReadLayer(RoomReader& r, CRoom* room, uint32_t at) {
  if (!r.Range(at, 48, "layer record")) return false;
  const uint8_t* p = r.At(at);
  auto I = [&](int w) { return int32_t(DataFile_GetU32(p + 4 * w)); };
  auto F = [&](int w) {
    float f;
    memcpy(&f, p + 4 * w, 4);
    return f;
  };
  const char* name = nullptr;
  const char* effectType = nullptr;
  if (!r.Text(at, &name, "layer name") || !r.Text(at + 40, &effectType, "layer effect type")) return false;
  const uint32_t n = uint32_t(I(11));
  // Computed in 64 bits, as n comes straight from the file. A layer at 1000 with two parameters
  // has its data at 1000 + 48 + 24 = 1072.
  const uint64_t dataAt = uint64_t(at) + 48 + uint64_t(n) * 12;
  if (!r.Range(at + 48, uint64_t(n) * 12, "layer effect parameters") || dataAt > UINT32_MAX) return false;
  auto* layer = new RoomLayer();
  // Points into the image and is not marked as owned, unlike the copied name that Layer_Create
  // stores.
  layer->name = name;
  layer->guiKind = Layer_GuiKindOfName(name);
  layer->id = I(1);
  const int32_t type = I(2);
  layer->depth = I(3);
  layer->x = F(4);
  layer->y = F(5);
  layer->hspeed = F(6);
  layer->vspeed = F(7);
  layer->visible = I(8) != 0;
  layer->effectEnabled = layer->effectRequested = I(9) != 0;
  // Linked first so that a refusal below frees it with the room.
  Room_LinkLayer(room, layer);
  Layer_RaiseFileMaxId(layer->id);
  // Without an effect type the parameters are ignored, yet dataAt has still stepped over them.
  if (DataFile_GetU32(p + 40) != 0 && !ReadEffect(r, layer, at + 48, n, effectType)) return false;
  const uint32_t d = uint32_t(dataAt);
  // Types with no case here, like type 6, give a layer without elements.
  switch (type) {
    case 1: {
      if (!r.Range(d, 40, "background data")) return false;
      const uint8_t* b = r.At(d);
      auto BI = [&](int w) { return int32_t(DataFile_GetU32(b + 4 * w)); };
      auto BF = [&](int w) {
        float f;
        memcpy(&f, b + 4 * w, 4);
        return f;
      };
      LayerElement* e = LayerElement_New(ELEMENT_BACKGROUND);
      // Owned by the element and freed in LayerElement_Delete.
      e->background = new BackgroundData();
      BackgroundData& g = *e->background;
      g.visible = BI(0) != 0;
      g.foreground = BI(1) != 0;
      g.sprite = BI(2);
      g.htiled = BI(3) != 0;
      g.vtiled = BI(4) != 0;
      g.stretch = BI(5) != 0;
      SplitColour(uint32_t(BI(6)), &g.blend, &g.alpha);
      g.imageIndex = BF(7);
      g.imageSpeed = BF(8);
      g.speedType = BI(9);
      // Shares the layer's text in the image; neither of the two frees it.
      e->name = layer->name;
      e->id = LayerElement_NextId();
      Room_InsertElement(room, layer, e, false);
      break;
    }
    case 2: {
      uint32_t count = 0;
      if (!r.U32(d, &count, "instance id count") ||
          !r.Range(d + 4ull > UINT32_MAX ? UINT32_MAX : d + 4, uint64_t(count) * 4, "instance id list"))
        return false;
      for (uint32_t k = 0; k < count; ++k) {
        // Only the instance id is known at this point. Each element goes to the front, so ids 100,
        // 101, 102 are listed as 102, 101, 100.
        LayerElement* e = LayerElement_New(ELEMENT_INSTANCE);
        e->instanceId = int32_t(DataFile_GetU32(r.At(d + 4 + 4 * k)));
        e->id = LayerElement_NextId();
        Room_InsertElement(room, layer, e, false);
      }
      break;
    }
    case 3:
      if (!r.Range(d, 20, "asset lists") || !ReadAssets(r, room, layer, d)) return false;
      break;
    case 4: {
      if (!r.Range(d, 12, "tilemap data")) return false;
      const int32_t tileset = int32_t(DataFile_GetU32(r.At(d)));
      const int32_t width = int32_t(DataFile_GetU32(r.At(d + 4)));
      const int32_t height = int32_t(DataFile_GetU32(r.At(d + 8)));
      // A negative tileset leaves the layer in the room without a tilemap.
      if (tileset < 0) break;
      // Each five bytes of the packed form give at most 128 cells.
      const int64_t cells = int64_t(width) * height;
      const uint32_t packedAt = d + 12;
      // No packed length is read, so the rest of the image is taken as the limit; unpacking stops
      // once it has enough cells. The range check above keeps this subtraction from going below
      // zero.
      const uint64_t packedSize = r.ImageSize() - uint64_t(packedAt);
      // Refuses sizes that the remaining bytes could never fill, before any memory is set aside
      // for them: 1000 bytes allow (200 + 1) * 128 = 25728 cells. Width and height are tested for
      // sign too, since two negative numbers have a positive product.
      if (width < 0 || height < 0 || cells > int64_t(packedSize / 5 + 1) * 128)
        return r.Fail(d + 4, "tilemap size", "does not fit the file");
      LayerElement* e = LayerElement_New(ELEMENT_TILEMAP);
      e->tilemap.tileset = tileset;
      e->tilemap.width = width;
      e->tilemap.height = height;
      // Tilemap_Cells reads from here on first use, so the image must stay loaded until then.
      e->tilemap.packed = r.At(packedAt);
      e->tilemap.packedSize = uint32_t(packedSize);
      e->name = layer->name;
      e->id = LayerElement_NextId();
      Room_InsertElement(room, layer, e, false);
      break;
    }
    case 6:
      // The info is missing when the record named no effect type.
      if (layer->effectInfo) layer->effectInfo->affectsSingleLayer = false;
      break;
    default:
      break;
  }
  return true;
}

// File order matters only between layers of equal depth, because Room_LinkLayer sorts the rest.
// The first bad layer ends the load, and those already linked are freed with the room.
bool LoadLayers(RoomReader& r, CRoom* room, uint32_t listAt) {
  if (!room || listAt == 0) return true;
  uint32_t count = 0;
  if (!r.List(listAt, &count, "layer list")) return false;
  for (uint32_t k = 0; k < count; ++k)
    if (!ReadLayer(r, room, r.Entry(listAt, k))) return false;
  return true;
}

// ---- the room record -----------------------------------------------------------------------

bool Parse(RoomReader& r, CRoom* room, uint32_t at, uint8_t* chunk) {
  // Fills the room from its record in file order and stops at the first bad field. The caller
  // deletes the room on false, so nothing is undone here.
  if (!r.Range(at, ROOM_RECORD_SIZE, "record")) return false;
  room->Reset();
  uint8_t* rec = r.At(at);
  room->roomRecord = rec;
  room->chunkRecord = chunk;
  // Here the argument is an offset in bytes, while the helpers of the same name in ReadLayer and
  // ReadAssets count words.
  auto I = [&](int o) { return int32_t(DataFile_GetU32(rec + o)); };
  auto F = [&](int o) {
    float f;
    memcpy(&f, rec + o, 4);
    return f;
  };
  const char* name = nullptr;
  const char* caption = nullptr;
  if (!r.Text(at, &name, "name")) return false;
  // Set as early as possible so that later refusals can name the room.
  r.SetName(name);
  if (!r.Text(at + 4, &caption, "caption")) return false;
  room->name = Room_DuplicateText(name);
  room->caption = Room_DuplicateText(caption);
  room->width = I(8);
  room->height = I(12);
  room->speed = I(16);
  room->persistent = I(20) != 0;
  room->backgroundColour = uint32_t(I(24));
  room->showBackgroundColour = I(28) != 0;
  if (GameCodeLoaded()) {
    room->creationCodeText = Room_DuplicateText("");
    const int32_t code = I(32);
    // An id of -1 means no creation code. Other ids are added to the code table first, and the
    // resulting slot is used to fetch the code.
    room->creationCode = code == -1 ? nullptr : Code_Get(Code_Add(code, 0));
  }
  uint16_t flags = 0;
  int16_t version = 0;
  memcpy(&flags, rec + 36, 2);
  memcpy(&version, rec + 38, 2);
  room->viewsEnabled = (flags & 1) != 0;
  room->clearViewportBackground = (flags & 2) != 0;
  // This bit works the other way round: set means do not clear. Flags of 5 enable the views and
  // turn both kinds of clearing off.
  room->clearDisplayBuffer = (flags & 4) == 0;
  // Stays false for data below version 6, whose physics fields are not read.
  room->hasPhysicsWorld = false;
  if (GameData_Header.version >= 6) {
    room->hasPhysicsWorld = I(56) != 0;
    // Truncated as stored, but a damaged float (huge, infinite, NaN) must not
    // reach an undefined conversion.
    room->gravityX = Script_TruncateToInt32(F(76));
    room->gravityY = Script_TruncateToInt32(F(80));
    room->pixelsToMetres = F(84);
    // The hooks are optional. Without one the room keeps its physics settings but has no world.
    if (room->hasPhysicsWorld && RoomService_Hooks.physicsWorldCreate) {
      const int32_t fps =
          RoomService_Hooks.headerFPS ? RoomService_Hooks.headerFPS() : int32_t(GameData_Header.frameRate);
      room->physicsWorld = RoomService_Hooks.physicsWorldCreate(room, room->pixelsToMetres, fps);
      // The world gets the truncated values: a stored gravity of 9.8 arrives as 9.0.
      if (room->physicsWorld && RoomService_Hooks.physicsWorldSetGravity)
        RoomService_Hooks.physicsWorldSetGravity(room->physicsWorld, float(room->gravityX), float(room->gravityY));
    }
  }
  uint32_t count = 0;
  // The list is checked and its presence reported, but nothing is loaded from it; backgrounds come
  // from the layers.
  if (!r.List(uint32_t(I(40)), &count, "background list")) return false;
  if (count != 0) Platform_ConsoleWrite(PlatformConsole::Error, "Background found\n");

  const uint32_t viewsAt = uint32_t(I(44));
  if (!r.List(viewsAt, &count, "view list")) return false;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t v = r.Entry(viewsAt, k);
    if (!r.Range(v, ROOM_VIEW_RECORD_SIZE, "view record")) return false;
    if (k >= uint32_t(ROOM_VIEW_COUNT)) continue;  // a room has eight views; more are checked, not kept
    const uint8_t* p = r.At(v);
    auto VI = [&](int w) { return int32_t(DataFile_GetU32(p + 4 * w)); };
    RoomView& view = room->views[k];
    view.visible = VI(0) != 0;
    view.xview = float(VI(1));
    view.yview = float(VI(2));
    view.wview = float(VI(3));
    view.hview = float(VI(4));
    view.xport = VI(5);
    view.yport = VI(6);
    view.wport = VI(7);
    view.hport = VI(8);
    view.angle = 0.0f;
    view.hborder = VI(9);
    view.vborder = VI(10);
    view.hspeed = VI(11);
    view.vspeed = VI(12);
    view.object = VI(13);
    // Called last because the hook gets the view itself and needs its fields filled. Without the
    // hook the view has camera -1.
    view.camera = RoomService_Hooks.cameraCreateFromView ? RoomService_Hooks.cameraCreateFromView(&view) : -1;
  }

  const uint32_t instancesAt = uint32_t(I(48));
  if (!r.List(instancesAt, &count, "instance list")) return false;
  if (count == 0) {
    // Stores 0, the offset that List treats as an empty list, in place of an offset to a list with
    // no entries.
    DataFile_PutU32(rec + 48, 0);
  } else {
    // All records are checked before the first is rewritten, so a refusal never leaves the list
    // half changed.
    for (uint32_t k = 0; k < count; ++k)
      if (!r.Range(r.Entry(instancesAt, k), ROOM_INSTANCE_RECORD_SIZE, "instance record")) return false;
    // The room owns this vector, but the records it points to stay part of the image.
    room->instanceRecords = new std::vector<uint8_t*>(count);
    room->instanceRecordsOwned = true;
    for (uint32_t k = 0; k < count; ++k) {
      uint8_t* ir = r.At(r.Entry(instancesAt, k));
      (*room->instanceRecords)[k] = ir;
      // Replaces the code ids at bytes 16 and 44 with their slots. This must happen once for an
      // image: a second pass would take the slots for ids.
      DataFile_PutU32(ir + 16, uint32_t(AddCode(int32_t(DataFile_GetU32(ir + 16)))));
      DataFile_PutU32(ir + 44, uint32_t(AddCode(int32_t(DataFile_GetU32(ir + 44)))));
    }
  }

  // Treated like the background list: checked and reported, never loaded.
  if (!r.List(uint32_t(I(52)), &count, "tile list")) return false;
  if (count != 0) Platform_ConsoleWrite(PlatformConsole::Error, "Room tiles found\n");
  // The layer list offset at byte 88 is used only from version 2 on, and the sequence list at byte
  // 92 only from version 3 on.
  if (version <= 1) return true;
  if (!LoadLayers(r, room, uint32_t(I(88)))) return false;
  // The sequence list becomes a layer of sequence elements (the sequences'
  // own business); its offset and entries are checked here.
  if (version > 2) {
    const auto listAt = uint32_t(I(92));
    if (!r.List(listAt, &count, "sequence list")) return false;
    // The hook gets the list from its count word on. Without a hook, or with an empty list, there
    // is nothing to do.
    if (count > 0 && RoomService_Hooks.sequenceListLoad) RoomService_Hooks.sequenceListLoad(room, r.At(listAt));
  }
  return true;
}

}  // namespace

// The chunk starts with a count and a table of record offsets, and the position in the table is
// the room's number. The first refused room ends the load with false; rooms before it stay in
// their slots.
bool Room_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  // The table is checked as a whole here because the loop below reads its offsets directly.
  if (!c.U32(0, &count) || !c.Table(4, count, "room list")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = DataFile_GetU32(chunk + 4 + 4 * i);
    // Offset 0 marks a number without a room. Its slot is cleared so that later rooms keep their
    // own numbers.
    if (at == 0) {
      Room_SetSlot(int32_t(i), nullptr, nullptr);
      continue;
    }
    RoomReader r(c, int32_t(i));
    auto* room = new CRoom();
    if (!Parse(r, room, at, chunk)) {
      // Also releases the layers and elements that were linked before the refusal.
      delete room;
      Room_SetSlot(int32_t(i), nullptr, nullptr);
      return false;
    }
    // Passes the room's own copy of the name, not the text in the image.
    Room_SetSlot(int32_t(i), room, room->name);
  }
  // Runs after the last room, when the cameras for all the loaded views have been made.
  if (RoomService_Hooks.cameraSetSearchStart) RoomService_Hooks.cameraSetSearchStart();
  return true;
}
