// The sprite table, the sprite record's life and the SPRT chunk loader.
// Invariants: a slot and its name are filled together and emptied together,
// and the name map holds (name -> index) for exactly the filled slots; a
// record is checked whole (every offset, count, text length and mask range
// against the loaded image) before any of it enters the table, so a refused
// record leaves its slot empty and nothing of the sprite points outside the
// image.
#include "engine/sprite/Sprite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/graphics/GPUTexture.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/SpriteInternal.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"
#include "engine/value/OpenHashMap.h"

// Keeps the sprites in two parallel vectors, records and names, with a hash map from name to index
// beside them. Loading a chunk empties the table, passes each record through a checking reader and
// files the result in its slot; run-time sprites are appended through the same slot-filling step.
// Vector, skeletal and sequence payloads are read and freed through the function pointers held
// here, and a null pointer skips that payload. The pointers therefore have to be set before the
// chunk is loaded, or the sprites come out without those parts.
SpriteHooks Sprite_Hooks;

namespace {

std::vector<CSprite*> g_sprites;
std::vector<char*> g_spriteNames;
// Skeletal payloads of the last SPRT load that did not load, and the last
// message: start-up reports them once the game is running.
int32_t g_skeletonErrors = 0;
std::string g_lastSkeletonError;

// Built on first use, so it does not depend on the order in which globals are constructed.
OpenHashMap& NameMap() {
  static OpenHashMap map(HashMapKeys::Text, 8);
  return map;
}

// Emptied slots keep their index; only the map entry and the name go.
void ForgetName(int32_t index) {
  char* name = g_spriteNames[size_t(index)];
  if (name == nullptr) return;
  OpenHashMapBucket* b = StringHashMap_Find(&NameMap(), name);
  // When two sprites share a name, the map's entry may belong to the other slot, so it goes only
  // if it holds this index. The removal comes before the free because the name block is handed
  // over as the key.
  if (b != nullptr && StringHashMap_Value(b) == index) NameMap().Remove(reinterpret_cast<uintptr_t>(name));
  std::free(name);
  g_spriteNames[size_t(index)] = nullptr;
}

void EmptyTable() {
  for (size_t i = 0; i < g_sprites.size(); ++i) {
    delete g_sprites[i];
    // Nulled at once, so a lookup made while a later sprite is being destroyed finds an empty slot
    // and not a dead pointer.
    g_sprites[i] = nullptr;
  }
  NameMap().Clear(false);
  for (char*& name : g_spriteNames) {
    std::free(name);
    name = nullptr;
  }
  g_sprites.clear();
  g_spriteNames.clear();
}

// The index must already exist in both vectors. One copied block serves as the table's name, the
// sprite's name and the map's key, so it has to live until the slot is emptied.
void FillSlot(int32_t index, CSprite* sprite, const char* name) {
  char* copy = strdup(name ? name : "");
  g_sprites[size_t(index)] = sprite;
  g_spriteNames[size_t(index)] = copy;
  sprite->index = index;
  sprite->name = copy;
  StringHashMap_Insert(&NameMap(), copy, index);
}

// ---- SPRT ---------------------------------------------------------------------------

int32_t ImageI32(const uint8_t* image, uint32_t at) { return int32_t(DataFile_GetU32(image + at)); }

// Reads and checks one record; on any fault reports it (naming SPRT, the
// slot and the sprite) and returns null.
class CSpriteRecordReader {
 public:
  CSpriteRecordReader(DataFileChunk& c, uint32_t slot, uint32_t record) : m_c(c), m_slot(slot), m_record(record) {}

  CSprite* Read();

 private:
  // Gives false in every case, so a check can report and leave in one return. The name is still
  // null when the record header itself is refused.
  bool Fail(const char* what, uint64_t at) {
    m_c.RefuseRecord(m_slot, m_record, "sprite \"%s\": %s (at offset %llu)", m_name ? m_name : "", what,
                     static_cast<unsigned long long>(at));
    return false;
  }
  // Offsets are 64-bit so that sums built from counts in the file do not wrap before they are
  // checked; only a checked offset is narrowed.
  bool Word(uint64_t at, int32_t* out) {
    if (!m_c.InImage(at, 4)) return Fail("record runs past the end of the file", at);
    *out = ImageI32(m_c.Image(), uint32_t(at));
    return true;
  }
  // A count and that many entry offsets at `at`; each entry must lie in the
  // image. Advances `at` past them.
  bool Entries(uint64_t* at, CSprite* s);
  bool Masks(uint64_t at, CSprite* s);
  bool Skeleton(uint64_t at, CSprite* s);

  DataFileChunk& m_c;
  uint32_t m_slot;
  uint32_t m_record;
  const char* m_name = nullptr;
};

// With a count of 3 the list takes 4 + 12 bytes, so a cursor at 100 ends at 116. A failure part
// way leaves the array on the sprite; Read then deletes the sprite, which frees it.
bool CSpriteRecordReader::Entries(uint64_t* at, CSprite* s) {
  int32_t count = 0;
  if (!Word(*at, &count)) return false;
  *at += 4;
  if (count < 0 || !m_c.InImage(*at, uint64_t(count) * 4)) return Fail("entry list runs past the end of the file", *at);
  s->entries = count > 0 ? static_cast<const TexturePageEntry**>(std::calloc(size_t(count), sizeof(void*))) : nullptr;
  s->entryCount = count;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t off = DataFile_GetU32(m_c.Image() + *at + 4 * uint64_t(i));
    // A zero offset stays a null entry from calloc and still counts, so later entries keep their
    // frame numbers.
    if (off == 0) continue;
    if (!m_c.InImage(off, sizeof(TexturePageEntry))) return Fail("texture page entry lies outside the file", off);
    // Only the array is allocated. The records stay in the image, which must outlive the sprite.
    s->entries[i] = reinterpret_cast<const TexturePageEntry*>(m_c.Image() + off);
  }
  *at += uint64_t(count) * 4;
  return true;
}

bool CSpriteRecordReader::Masks(uint64_t at, CSprite* s) {
  int32_t count = 0;
  if (!Word(at, &count)) return false;
  if (count < 0) return Fail("negative mask count", at);
  if (count == 0) return true;
  const int64_t w = MaskSpan(s->bboxLeft, s->bboxRight);
  const int64_t h = MaskSpan(s->bboxTop, s->bboxBottom);
  if (w <= 0 || h <= 0) return Fail("masks over an empty or inverted bounding box", at);
  // A box 20 pixels wide and 10 high takes 3 bytes a row and 30 bytes a mask, so four masks take
  // 120.
  const uint64_t bytes = uint64_t((w + 7) / 8) * uint64_t(h);
  // The cap on one mask keeps its product with a 31-bit count inside 64 bits, so the range check
  // sees the true total.
  if (bytes > 0x7FFFFFFFu || !m_c.InImage(at + 4, bytes * uint64_t(count))) {
    return Fail("collision masks run past the end of the file", at);
  }
  s->dataMasks = m_c.Image() + at + 4;
  s->dataMaskCount = count;
  s->dataMaskBytes = uint32_t(bytes * uint64_t(count));
  // Needs the frame count to be set already. Four masks for four frames gives true; one mask for
  // four frames gives false.
  s->separateMasks = count == s->frameCount;
  return true;
}

bool CSpriteRecordReader::Skeleton(uint64_t at, CSprite* s) {
  if (!Entries(&at, s)) return false;
  // Set before the load hook runs, because the hook is given this sprite.
  s->frameCount = 0x7FFFFFFF;
  int32_t version = 0, unused = 0, json = 0, atlas = 0;
  if (!Word(at, &version) || !Word(at + 4, &unused) || !Word(at + 8, &json) || !Word(at + 12, &atlas)) return false;
  at += 16;
  if (json < 0 || atlas < 0) return Fail("negative skeleton text length", at);
  std::vector<int32_t> pages;
  uint64_t texts = 0;
  // Up to version 1 there is a single page: a skipped word, its width and height, then the texts.
  // Versions 2 and 3 store a page count, then the texts, and put the page records after both
  // texts.
  if (version <= 1) {
    int32_t pw = 0, ph = 0;
    if (!Word(at, &unused) || !Word(at + 4, &pw) || !Word(at + 8, &ph)) return false;
    texts = at + 12;
    pages = {pw, ph};
  } else if (version <= 3) {
    int32_t count = 0;
    if (!Word(at, &count)) return false;
    texts = at + 4;
    if (count < 0) return Fail("negative atlas page count", at);
    // With texts at 5004, 1000 bytes of JSON and 200 of atlas, the page records start at 6204.
    // Each is 12 bytes, of which the first two words are used.
    const uint64_t pageAt = texts + uint64_t(json) + uint64_t(atlas);
    if (!m_c.InImage(pageAt, uint64_t(count) * 12)) return Fail("atlas page records run past the end of the file", at);
    for (int32_t i = 0; i < count; ++i) {
      pages.push_back(ImageI32(m_c.Image(), uint32_t(pageAt + 12 * uint64_t(i))));
      pages.push_back(ImageI32(m_c.Image(), uint32_t(pageAt + 12 * uint64_t(i) + 4)));
    }
  } else {
    return true;  // a skeleton format this engine does not know: no skeleton
  }
  // Checked ahead of the hook test, so bad lengths refuse the record even when no skeleton loader
  // is installed.
  if (!m_c.InImage(texts, uint64_t(json) + uint64_t(atlas)))
    return Fail("skeleton texts run past the end of the file", texts);
  if (Sprite_Hooks.skeletonLoad == nullptr) return true;
  bool valid = false;
  const char* error = "";
  const char* base = reinterpret_cast<const char*>(m_c.Image() + texts);
  s->skeleton = Sprite_Hooks.skeletonLoad(s, base, uint32_t(json), base + json, uint32_t(atlas), pages.data(),
                                          int32_t(pages.size() / 2), version, &valid, &error);
  // A payload that fails to load is counted and reported but does not refuse the record: the
  // sprite still enters its slot. Since valid starts as false, a hook that never sets it counts as
  // failed.
  if (s->skeleton == nullptr || !valid) {
    char message[512];
    std::snprintf(message, sizeof message, "Spine Error Detected: %s - %s\n", m_name ? m_name : "", error ? error : "");
    ++g_skeletonErrors;
    g_lastSkeletonError = message;
    static const char kBar[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
    Platform_ConsoleWrite(PlatformConsole::Output, kBar);
    Platform_ConsoleWrite(PlatformConsole::Output, kBar);
    Platform_ConsoleWrite(PlatformConsole::Output, message);
    Platform_ConsoleWrite(PlatformConsole::Output, kBar);
    Platform_ConsoleWrite(PlatformConsole::Output, kBar);
  }
  return true;
}

// Reads the fixed header, settles the kind, lets that kind's reader go on from the cursor, then
// reads the optional sequence and nine-slice records. Once the sprite exists, a fault only clears
// ok, so the single delete at the end frees whatever was attached by then.
CSprite* CSpriteRecordReader::Read() {
  int32_t w[15];
  if (!m_c.InImage(m_record, 60)) {
    Fail("record lies outside the file", m_record);
    return nullptr;
  }
  for (int i = 0; i < 15; ++i) w[i] = ImageI32(m_c.Image(), m_record + 4 * uint32_t(i));
  if (!m_c.String(uint32_t(w[0]), &m_name, m_record)) return nullptr;
  auto* s = new CSprite();
  s->Clear();
  s->width = w[1];
  s->height = w[2];
  s->bboxLeft = float(w[3]);
  s->bboxRight = float(w[4]);
  s->bboxBottom = float(w[5]);
  s->bboxTop = float(w[6]);
  s->transparent = w[7] != 0;
  s->smooth = w[8] != 0;
  s->preload = w[9] != 0;
  s->bboxMode = w[10];
  s->collisionKind = w[11];
  s->xOrigin = w[12];
  s->yOrigin = w[13];
  s->fromGameData = true;
  bool ok = true;
  uint64_t at = uint64_t(m_record) + 56;
  uint32_t sequenceAt = 0, nineAt = 0;
  // Word 14 decides the layout. A count such as 5 is the entry count itself, so the cursor stays
  // at record + 56 and Entries reads it again; 0 moves the cursor to record + 60. The value -1
  // marks the extended header: version at 60, kind at 64, speed at 68, speed type at 72.
  if (w[14] != -1) {
    s->kind = SPRITE_BITMAP;
    if (w[14] == 0) {
      at += 4;  // the count is in the next word
    }
  } else {
    int32_t version = 0, kind = 0, speedType = 0;
    float speed = 0;
    // The checks at 4 and 16 bytes on also cover the speed between them, which is read below
    // without a check of its own.
    ok = Word(at + 4, &version) && Word(at + 8, &kind) && Word(at + 16, &speedType);
    if (ok) {
      uint32_t bits = DataFile_GetU32(m_c.Image() + at + 12);
      std::memcpy(&speed, &bits, sizeof speed);
      s->kind = kind;
      s->playbackSpeed = speed;
      s->speedType = speedType;
      at = uint64_t(m_record) + 76;
      int32_t off = 0;
      // Each optional offset moves the body on by a word: it starts at record + 76 in version 1, +
      // 80 in version 2 and + 84 from version 3.
      if (version >= 2) {
        ok = ok && Word(at, &off);
        sequenceAt = uint32_t(off);
        at += 4;
      }
      if (version >= 3) {
        ok = ok && Word(at, &off);
        nineAt = uint32_t(off);
        at += 4;
      }
      // With the kind held to 0 to 3, the default branch of the switch below is reached by
      // skeletons alone.
      if (ok && (kind < 0 || kind > 3)) ok = Fail("unknown sprite kind", m_record + 64);
    }
  }
  if (ok) {
    switch (s->kind) {
      case SPRITE_BITMAP:
        ok = Entries(&at, s);
        if (ok) {
          // Must come before Masks, which compares its count with this one.
          s->frameCount = s->entryCount;
          ok = Masks(at, s);
        }
        if (ok) s->ComputeCullRadius();
        break;
      case SPRITE_SWF:
      case SPRITE_SVG: {
        int32_t version = 0;
        ok = Word(at, &version);
        at += 4;
        // An entry list comes before the payload from version 8 for SWF and from version 1 for
        // SVG.
        if (ok && version >= (s->kind == SPRITE_SWF ? 8 : 1)) ok = Entries(&at, s);
        // The hook is given all bytes up to the end of the image, as the payload's own length is
        // not read here. The range test keeps that subtraction from wrapping.
        if (ok && Sprite_Hooks.vectorLoad != nullptr && at <= m_c.ImageSize()) {
          s->vectorPayload = Sprite_Hooks.vectorLoad(s, s->kind, m_c.Image() + at, uint32_t(m_c.ImageSize() - at));
        }
        break;
      }
      default:
        ok = Skeleton(at, s);
        break;
    }
  }
  if (ok && sequenceAt != 0) {
    // Covers the leading word that is skipped below, and keeps the remaining length from going
    // negative.
    if (!m_c.InImage(sequenceAt, 4)) {
      ok = Fail("sequence lies outside the file", sequenceAt);
    } else if (Sprite_Hooks.sequenceLoad != nullptr) {
      float ox = 0, oy = 0;
      s->sequence = Sprite_Hooks.sequenceLoad(m_c.Image() + sequenceAt + 4, m_c.ImageSize() - sequenceAt - 4, &ox, &oy);
      if (s->sequence != nullptr) {
        // 2147483520 is the largest float below 2^31; casting a larger one to int32_t would be
        // undefined. When the hook returns no sequence, the origin from the record stays.
        s->xOrigin = int32_t(std::fmax(-2147483648.0f, std::fmin(ox, 2147483520.0f)));
        s->yOrigin = int32_t(std::fmax(-2147483648.0f, std::fmin(oy, 2147483520.0f)));
      }
    }
  }
  if (ok && nineAt != 0) {
    // Ten words: four margins, the enabled flag and five tile modes.
    if (!m_c.InImage(nineAt, 40)) {
      ok = Fail("nine-slice record lies outside the file", nineAt);
    } else {
      auto* n = new CNineSliceData();
      n->left = ImageI32(m_c.Image(), nineAt);
      n->top = ImageI32(m_c.Image(), nineAt + 4);
      n->right = ImageI32(m_c.Image(), nineAt + 8);
      n->bottom = ImageI32(m_c.Image(), nineAt + 12);
      n->enabled = ImageI32(m_c.Image(), nineAt + 16) != 0;
      for (int i = 0; i < 5; ++i) n->tileModes[i] = ImageI32(m_c.Image(), nineAt + 20 + 4 * uint32_t(i));
      n->changed = true;
      s->SetNineSlice(n);
    }
  }
  if (!ok) {
    delete s;
    return nullptr;
  }
  return s;
}

}  // namespace

// ---- CSprite ----------------------------------------------------------------------------

CSprite::~CSprite() { Clear(); }

// Only masks allocated for this sprite are freed. The data masks point into the image and are left
// alone.
void CSprite::FreeMasks() {
  if (!masksOwned) return;
  for (int32_t i = 0; i < ownedMaskCount; ++i) std::free(ownedMasks[i].bits);
  std::free(ownedMasks);
  ownedMasks = nullptr;
  ownedMaskCount = 0;
  masksOwned = false;
}

// The kind and the ownership flags choose how the payload and entries are freed, so each is reset
// only after its use. The destructor runs this too, so it has to cope with a sprite that is only
// partly filled.
void CSprite::Clear() {
  if ((kind == SPRITE_SWF || kind == SPRITE_SVG) && vectorPayload != nullptr && Sprite_Hooks.vectorFree) {
    Sprite_Hooks.vectorFree(this, kind, vectorPayload);
  }
  vectorPayload = nullptr;
  if (skeleton != nullptr && Sprite_Hooks.skeletonFree) Sprite_Hooks.skeletonFree(skeleton);
  skeleton = nullptr;
  // There are three cases: the sprite owns records and array, owns the array alone, or owns
  // neither and just drops the pointer.
  if (entriesOwned) {
    for (int32_t i = 0; entries != nullptr && i < ownedEntryCount; ++i) {
      if (entries[i] == nullptr) continue;
      TexturePageEntry_Unregister(entries[i]);
      delete entries[i];
    }
    std::free(entries);
    entriesOwned = false;
  } else if (fromGameData || entryArrayOwned) {
    // The loader's own array of game-data references, or a copy of it that a
    // sprite assigned from a loaded one keeps: the records themselves belong
    // to the game data.
    std::free(entries);
  }
  entryArrayOwned = false;
  entries = nullptr;
  entryCount = 0;
  for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
  if (sequence != nullptr && Sprite_Hooks.sequenceFree) Sprite_Hooks.sequenceFree(sequence);
  sequence = nullptr;
  DropGCProxy();
  if (GC_IsEnabled()) {
    nineSlice = nullptr;  // the collector frees them once nothing refers to them
  } else {
    SetNineSlice(nullptr);
  }
  for (int32_t i = 0; i < textureCount; ++i) {
    // -1 marks a frame without a texture.
    if (textures[i] != -1) Texture_Unload(textures[i]);
  }
  std::free(bitmaps);
  std::free(textures);
  bitmaps = nullptr;
  textures = nullptr;
  bitmapCount = textureCount = frameCount = 0;
  bboxLeft = bboxTop = bboxRight = bboxBottom = 0.0f;
  width = height = 1;
  xOrigin = yOrigin = 0;
  transparent = true;
  preload = true;
  smooth = false;
  bboxMode = 0;
  collisionKind = 1;
  // The block belongs to the table, so the pointer is dropped and not freed.
  name = nullptr;
  index = 0;
  kind = SPRITE_BITMAP;
  FreeMasks();
}

void CSprite::SetNineSlice(CNineSliceData* settings) {
  // Without this, attaching the same settings again would run the barrier or the holder count for
  // no change.
  if (settings == nineSlice) return;
  if (GC_IsEnabled()) {
    // The collector owns the settings; the proxy keeps them reachable.
    nineSlice = settings;
    if (settings != nullptr) {
      if (gcProxy == nullptr) gcProxy = new Sprite_GCProxy(this);
      // Tells the collector that the proxy now refers to the settings.
      GC_WriteBarrier(gcProxy, settings);
    } else {
      DropGCProxy();
    }
    return;
  }
  // Without the collector the sprites holding the settings count themselves;
  // the last one to let go deletes them.
  if (settings != nullptr) ++settings->holders;
  // Settings shared by two sprites have a count of 2: the first to detach leaves 1 and they live
  // on, the second reaches 0 and deletes them.
  if (nineSlice != nullptr && --nineSlice->holders <= 0) delete nineSlice;
  nineSlice = settings;
}

void CSprite::DropGCProxy() {
  if (gcProxy == nullptr) return;
  // The proxy can outlive the sprite until it is collected, so its link back is cut first.
  gcProxy->m_sprite = nullptr;
  ObjectContainer_Remove(gcProxy);
  gcProxy = nullptr;
}

// Takes the distance from the origin to the farthest corner, rounded up. A 64 x 48 sprite with its
// origin at (32, 24) gives 40; with the origin at (0, 0) it gives 80.
void CSprite::ComputeCullRadius() {
  // Squares in 64 bits: a 32-bit square of a damaged size would overflow.
  const int64_t dxs[2] = {int64_t(xOrigin), int64_t(width) - xOrigin};
  const int64_t dys[2] = {int64_t(yOrigin), int64_t(height) - yOrigin};
  float best = 0.0f;
  for (int64_t dx : dxs) {
    for (int64_t dy : dys) best = std::fmax(best, std::ceil(std::sqrt(float(dx * dx + dy * dy))));
  }
  // Larger values would not fit an int32_t, so they become its maximum.
  cullRadius = best >= 2147483520.0f ? 0x7FFFFFFF : int32_t(best);
}

// ---- table ------------------------------------------------------------------------------

void Sprite_Init() {
  EmptyTable();
  SkeletonResource_UseEngineMemory();
}

bool Sprite_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  // Checked before the table is emptied, so a chunk with a bad header leaves the earlier sprites
  // in place.
  if (!c.U32(0, &count) || !c.Table(4, count, "sprite table")) return false;
  EmptyTable();
  g_skeletonErrors = 0;
  g_lastSkeletonError.clear();
  g_sprites.assign(count, nullptr);
  g_spriteNames.assign(count, nullptr);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    c.U32(4 + 4 * i, &record);
    // A zero offset is an unused slot; it keeps its index, so the sprites after it do not shift.
    if (record == 0) continue;
    CSpriteRecordReader reader(c, i, record);
    CSprite* sprite = reader.Read();
    if (sprite == nullptr) {
      // One refused record makes the whole load return false, yet the remaining records are still
      // read and filed.
      ok = false;
      continue;
    }
    const char* name = nullptr;
    // Read has already checked this name, so it is used here without another check.
    const uint32_t nameAt = DataFile_GetU32(c.Image() + record);
    if (nameAt != 0) name = reinterpret_cast<const char*>(c.Image() + nameAt);
    FillSlot(int32_t(i), sprite, name);
  }
  return ok;
}

// Gives null both for an index out of range and for an emptied slot, so callers need only one
// test.
CSprite* Sprite_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_sprites.size()) return nullptr;
  return g_sprites[size_t(index)];
}

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

int32_t Sprite_Find(const char* name) {
  if (name == nullptr) return -1;
  OpenHashMapBucket* b = StringHashMap_Find(&NameMap(), name);
  return b ? StringHashMap_Value(b) : -1;
}

const char* Sprite_GetName(int32_t index) {
  if (!Sprite_Exists(index)) return "<undefined>";
  return g_spriteNames[size_t(index)];
}

void Sprite_InitTextures() {
  if (Sprite_Hooks.createTextures == nullptr) return;
  for (CSprite* s : g_sprites) {
    // Sprites from the game data are skipped because their entries refer to texture pages of the
    // data file.
    if (s != nullptr && s->bitmapCount > 0 && !s->fromGameData) Sprite_Hooks.createTextures(s);
  }
}

bool Sprite_Delete(int32_t index) {
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  // Done before the delete, so that no pending load is left for a sprite that is gone.
  if (Sprite_Hooks.cancelRequests) Sprite_Hooks.cancelRequests(index);
  delete s;
  g_sprites[size_t(index)] = nullptr;
  ForgetName(index);
  return true;
}

// Counts emptied slots too, which makes it the upper bound for a loop over indices and not the
// number of sprites.
int32_t Sprite_Count() { return int32_t(g_sprites.size()); }

int32_t Sprite_CountLive() {
  int32_t n = 0;
  for (CSprite* s : g_sprites) n += s != nullptr;
  return n;
}

// Appends to the list without clearing what it already holds.
void Sprite_ListIds(std::vector<int32_t>* list) {
  for (size_t i = 0; i < g_sprites.size(); ++i) {
    if (g_sprites[i] != nullptr) list->push_back(int32_t(i));
  }
}

void Sprite_FreeAll() { EmptyTable(); }

int32_t Sprite_SkeletonErrors(const char** lastError) {
  // The pointer refers to the stored string, so it holds only until the next load or skeleton
  // error changes it.
  if (lastError != nullptr) *lastError = g_lastSkeletonError.c_str();
  return g_skeletonErrors;
}

// Both vectors grow before the slot is filled, since FillSlot writes by index. The table owns the
// sprite from here on and deletes it with the slot.
int32_t Sprite_Add(CSprite* sprite, const char* name) {
  const int32_t index = int32_t(g_sprites.size());
  g_sprites.push_back(nullptr);
  g_spriteNames.push_back(nullptr);
  FillSlot(index, sprite, name);
  return index;
}

int32_t Sprite_NewEmpty() {
  char name[256];
  // The size before the append is the index the sprite is about to get.
  std::snprintf(name, sizeof name, "__newsprite%d", int32_t(g_sprites.size()));
  return Sprite_Add(new CSprite(), name);
}

void Sprite_GiveBack(int32_t index) {
  if (Sprite_Get(index) == nullptr) return;
  delete g_sprites[size_t(index)];
  g_sprites[size_t(index)] = nullptr;
  ForgetName(index);
  // With ten slots, giving back 9 shrinks the table so the next sprite gets 9 again, while giving
  // back 4 only empties it. Both vectors shrink together to stay parallel.
  if (size_t(index) + 1 == g_sprites.size()) {
    g_sprites.pop_back();
    g_spriteNames.pop_back();
  }
}

CSprite* Sprite_GetOrCreate(int32_t index) {
  // An index past the end gives null; the table is not grown to reach it.
  if (index < 0 || size_t(index) >= g_sprites.size()) return nullptr;
  if (g_sprites[size_t(index)] != nullptr) return g_sprites[size_t(index)];
  char name[256];
  std::snprintf(name, sizeof name, "__newsprite%d", index);
  auto* sprite = new CSprite();
  const char* kept = g_spriteNames[size_t(index)];
  if (kept != nullptr) {
    g_sprites[size_t(index)] = sprite;
    sprite->index = index;
    sprite->name = kept;
  } else {
    FillSlot(index, sprite, name);
  }
  return sprite;
}

void Sprite_RestoreIdentity(int32_t index) {
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) return;
  // Clear sets the index to 0 and the name to null in the record, while the table still holds
  // both.
  s->index = index;
  s->name = g_spriteNames[size_t(index)];
}

// For n = 8, -3 becomes -3 + 8 = 5, and 19 becomes 3, then 11, then 3 again. Adding n lifts a
// negative remainder and the second fmod takes the surplus off. When n is zero or negative, a
// comes back unchanged.
float Float_WrapPositive(float a, float n) {
  if (n <= 0.0f || (a >= 0.0f && a < n)) return a;
  const float r = std::fmod(std::fmod(a, n) + n, n);
  return r >= n ? 0.0f : r;
}

int32_t Surface_FormatBytesPerPixel(uint32_t kind) { return GR_Texture_BytesPerPixel(kind); }

// ---- hooks ------------------------------------------------------------------------------

namespace {

// Copies the values out, so a caller has to ask again after the sprite changes. An empty slot
// gives false and leaves the output untouched.
bool SpriteInfoForInstances(int32_t index, InstanceSpriteInfo* out) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return false;
  out->width = s->width;
  out->height = s->height;
  out->xOrigin = s->xOrigin;
  out->yOrigin = s->yOrigin;
  out->frameCount = s->frameCount;
  out->type = s->kind;
  out->collisionKind = s->collisionKind;
  out->sequenceBased = s->sequence != nullptr;
  return true;
}

}  // namespace

void Sprites_InstallHooks() {
  DataFile_SetChunkLoader(DataFile_Tag("SPRT"), &Sprite_Load);
  // This is Sprite_Init and not Sprite_FreeAll, so emptying the table through the hook also
  // repeats the skeleton memory set-up.
  GameData_Hooks.spriteFreeAll = &Sprite_Init;
  GameData_Hooks.spriteInitTextures = &Sprite_InitTextures;
  Instance_Hooks.spriteInfo = &SpriteInfoForInstances;
  Sprites_InstallCollisionHooks();
}
