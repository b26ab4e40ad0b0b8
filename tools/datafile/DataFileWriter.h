// The data-file writer: builds a game data file (FORM container) from the
// same chunk layouts the engine reads. Tests build their fixtures with it and
// the data-file builder writes data.win with it.
// Invariant: every file offset in the output is written through a fixup
// resolved at Finish, once the final position of every chunk and string is
// known, so a reference can never point anywhere but at its target; strings
// are deduplicated into one string table (STRG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A finished file: the bytes followed by one NUL guard byte, as the engine
// keeps the loaded image (so text stays terminated whatever is patched).
struct DataFileImage {
  std::vector<uint8_t> bytes;  // Size() + 1 bytes, the last one 0

  uint8_t* Data() { return bytes.data(); }
  const uint8_t* Data() const { return bytes.data(); }
  uint32_t Size() const { return bytes.empty() ? 0 : uint32_t(bytes.size() - 1); }
  uint32_t GetU32(uint32_t at) const;
  void PutU32(uint32_t at, uint32_t value);
  // Appends a byte before the guard.
  void Append(uint8_t byte);
  // Cuts the file to `size` bytes (guard kept).
  void Truncate(uint32_t size);
  // File offset of the data of the n-th chunk with that tag (0: none).
  uint32_t ChunkData(const char* tag, int nth = 0) const;
};

class CDataFileWriter;
struct DataFileSequenceDesc;

// The data of one chunk, with its pending references.
class CChunkBuilder {
 public:
  uint32_t Tag() const { return m_tag; }
  size_t Size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  // Each write appends and returns the position it wrote at.
  size_t U8(uint8_t v);
  size_t U16(uint16_t v);
  size_t U32(uint32_t v);
  size_t I32(int32_t v);
  size_t U64(uint64_t v);
  size_t F32(float v);
  size_t Bytes(const void* data, size_t length);
  size_t Zeros(size_t length);
  void Align(size_t alignment);
  void PutU8(size_t at, uint8_t v);
  void PutU32(size_t at, uint32_t v);
  uint32_t GetU32(size_t at) const;

  // A u32 that becomes the file offset of position `target` of a chunk.
  size_t Offset(const CChunkBuilder& chunk, size_t target);
  size_t Offset(size_t target) { return Offset(*this, target); }
  // Points an existing u32 at position `target` of a chunk.
  void SetOffset(size_t at, const CChunkBuilder& chunk, size_t target);
  // A u32 that becomes the file offset of the text of a string.
  size_t String(std::string_view text);
  // Points an existing u32 at the text of a string.
  void SetString(size_t at, std::string_view text);
  // A u32 0: no string or record.
  size_t Null() { return U32(0); }

 private:
  friend class CDataFileWriter;
  CChunkBuilder(CDataFileWriter* writer, uint32_t tag) : m_writer(writer), m_tag(tag) {}

  struct Fixup {
    size_t at;
    const CChunkBuilder* chunk;  // null: a string
    size_t target;               // position in the chunk, or string index
  };
  CDataFileWriter* m_writer;
  uint32_t m_tag;
  bool m_stringTable = false;
  std::vector<uint8_t> m_bytes;
  std::vector<Fixup> m_fixups;
};

class CDataFileWriter {
 public:
  CDataFileWriter();
  ~CDataFileWriter();
  CDataFileWriter(const CDataFileWriter&) = delete;
  CDataFileWriter& operator=(const CDataFileWriter&) = delete;

  // Appends a chunk in file order; tag is four characters.
  CChunkBuilder& Chunk(const char* tag);
  // Places the string table here; without a call it goes last (when any
  // string is used).
  void StringTable();
  // Index of a string in the table (added when new).
  size_t Intern(std::string_view text);
  // The file; the writer can go on and finish again.
  DataFileImage Finish(const char* formTag = "FORM") const;

 private:
  std::vector<std::unique_ptr<CChunkBuilder>> m_chunks;
  std::vector<std::string> m_strings;
  std::unordered_map<std::string, size_t> m_stringIndex;  // text -> index in m_strings
  bool m_hasStringTable = false;
};

// ---- chunk layouts -------------------------------------------------------------

// Header. Fields that the format version V does not carry are not written.
struct DataFileHeaderDesc {
  uint8_t debuggerFlags = 0;
  uint8_t version = 17;
  std::string fileName = "data";
  std::string configName;  // empty: no string (the reader gives "Default")
  uint32_t lastInstanceId = 100000;
  uint32_t lastTileId = 10000000;
  uint32_t gameId[5] = {};
  std::string gameName = "game";
  uint32_t windowWidth = 640;
  uint32_t windowHeight = 480;
  uint32_t windowFlags = 0;
  uint64_t featureMask = ~uint64_t(0);
  std::vector<int32_t> roomOrder;
  float frameRate = 60.0f;
};
CChunkBuilder& DataFileWrite_GEN8(CDataFileWriter& w, const DataFileHeaderDesc& h, const char* tag = "GEN8");

struct DataFileOptionsDesc {
  int32_t marker = -1;  // negative: the layout below
  uint32_t version = 2;
  uint64_t flags = 0;  // the option word, bytes 8..15
  uint32_t windowColour = 0;
  std::vector<std::pair<std::string, std::string>> constants;
};
CChunkBuilder& DataFileWrite_OPTN(CDataFileWriter& w, const DataFileOptionsDesc& o);

struct DataFileLanguageDesc {
  std::string name;
  std::string region;
  std::vector<std::string> texts;  // one per key
};
CChunkBuilder& DataFileWrite_LANG(CDataFileWriter& w, const std::vector<std::string>& keys,
                                  const std::vector<DataFileLanguageDesc>& languages);

// FEAT: feature names.
CChunkBuilder& DataFileWrite_FEAT(CDataFileWriter& w, const std::vector<std::string>& features);
// GLOB and GMEN: code indexes.
CChunkBuilder& DataFileWrite_CodeList(CDataFileWriter& w, const char* tag, const std::vector<int32_t>& codes);

// SCPT: one slot per script; an empty name leaves the slot empty.
struct DataFileScriptDesc {
  std::string name;       // the full "qxl_Script_..." name
  uint32_t codeWord = 0;  // code index, bit 31 for constructors
};
CChunkBuilder& DataFileWrite_SCPT(CDataFileWriter& w, const std::vector<DataFileScriptDesc>& scripts);

// CODE. Old layout (V < 15): {name, length, bytecode}; new layout: {name,
// length, u16 locals, u16 arguments, i32 bytecode offset from entry + 12, u32 0}
// with the bytecode after the entries.
struct DataFileCodeDesc {
  std::string name;
  std::vector<uint8_t> bytecode;
  uint16_t locals = 0;
  uint16_t arguments = 0;
};
struct DataFileCodeLayout {
  CChunkBuilder* chunk = nullptr;
  std::vector<size_t> bytecodeAt;  // chunk position of each entry's bytecode
};
DataFileCodeLayout DataFileWrite_CODE(CDataFileWriter& w, int version, const std::vector<DataFileCodeDesc>& code);

// A place in bytecode: the position of an instruction word in a chunk.
struct DataFileCodeSite {
  CChunkBuilder* chunk = nullptr;
  size_t at = 0;
};

// VARI. New layout (V >= 15) with the header counts; old layout records.
// Occurrence chains are written into the bytecode (all sites of one record
// in one chunk, in order).
struct DataFileVariableDesc {
  std::string name;
  int32_t instanceType = -1;
  int32_t variableId = 0;
  std::vector<DataFileCodeSite> occurrences;
};
struct DataFileVariablesDesc {
  uint32_t globalCount = 0;
  uint32_t slotHint = 0;
  uint32_t localCount = 0;
  std::vector<DataFileVariableDesc> variables;
};
CChunkBuilder& DataFileWrite_VARI(CDataFileWriter& w, int version, const DataFileVariablesDesc& v);
// The same into a chunk made earlier (VARI stands before the code it names).
void DataFileFill_VARI(CChunkBuilder& c, int version, const DataFileVariablesDesc& v);

struct DataFileFunctionDesc {
  std::string name;
  std::vector<DataFileCodeSite> occurrences;
};
CChunkBuilder& DataFileWrite_FUNC(CDataFileWriter& w, int version, const std::vector<DataFileFunctionDesc>& f);

// TXTR page records and the TPAG entries that name pages (page number at +20
// of each 22-byte entry; the other fields are zero here).
struct DataFileTexturePageDesc {
  uint32_t flags = 0;
  uint32_t scale = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint32_t extra = 0;
  std::vector<uint8_t> image;  // empty: not in the file
};
CChunkBuilder& DataFileWrite_TXTR(CDataFileWriter& w, const std::vector<DataFileTexturePageDesc>& pages);
CChunkBuilder& DataFileWrite_TPAG(CDataFileWriter& w, const std::vector<int16_t>& pageOfEntry);

// Full TPAG records (the eleven int16 fields; `page` is the TXTR record index
// the loader rewrites to a texture id). An absent entry gets offset 0.
struct DataFileTexturePageEntryDesc {
  int16_t x = 0, y = 0, width = 0, height = 0;
  int16_t xOffset = 0, yOffset = 0, targetWidth = 0, targetHeight = 0;
  int16_t frameWidth = 0, frameHeight = 0;
  int16_t page = 0;
  bool present = true;
};
// Where the records went, for chunks that point at them (EMBI, sprites).
struct DataFileTexturePageLayout {
  CChunkBuilder* chunk = nullptr;
  std::vector<size_t> records;  // position of each record in the chunk
};
DataFileTexturePageLayout DataFileWrite_TPAGEntries(CDataFileWriter& w,
                                                    const std::vector<DataFileTexturePageEntryDesc>& entries);

// EMBI: named embedded images; `entry` indexes the TPAG layout (-1: none).
struct DataFileEmbeddedImageDesc {
  std::string name;
  int32_t entry = -1;
};
CChunkBuilder& DataFileWrite_EMBI(CDataFileWriter& w, const std::vector<DataFileEmbeddedImageDesc>& images,
                                  const DataFileTexturePageLayout& pages, uint32_t version = 1);

// TGIN: texture groups. Lists hold TXTR record indexes (textures) and data
// file indexes; every string is written, an empty one as "".
struct DataFileTextureGroupDesc {
  std::string name;
  std::string directory;
  std::string extension = ".zqrtex";
  int32_t loadType = 0;  // 0 default, 1 dynamic
  std::vector<int32_t> textures, sprites, fonts, tilesets;
};
CChunkBuilder& DataFileWrite_TGIN(CDataFileWriter& w, const std::vector<DataFileTextureGroupDesc>& groups,
                                  int32_t version = 1);

// A chunk of {u32 count, count x u32} (the debug side file's INST table).
CChunkBuilder& DataFileWrite_WordList(CDataFileWriter& w, const char* tag, const std::vector<uint32_t>& words);

// OBJT: one slot per object; a slot with present false stays empty. The
// physics fields are written from format version 6, friction, awake and
// kinematic from 9. An event with codeIndex -1 gets an action whose code
// index is -1; one with noAction gets no action at all.
struct DataFileObjectEventDesc {
  int32_t type = 0;
  int32_t number = 0;
  int32_t codeIndex = -1;
  bool noAction = false;
};
struct DataFileObjectDesc {
  bool present = true;
  std::string name;  // empty: no name
  int32_t sprite = -1;
  bool visible = true;
  bool managed = false;
  bool solid = false;
  int32_t depth = 0;
  bool persistent = false;
  int32_t parent = -1;
  int32_t mask = -1;
  bool usesPhysics = false;
  bool isSensor = false;
  int32_t shape = 1;
  float density = 0.5f;
  float restitution = 0.1f;
  int32_t group = 0;
  float linearDamping = 0.1f;
  float angularDamping = 0.1f;
  std::vector<std::pair<float, float>> vertices;
  float friction = 0.2f;
  bool awake = true;
  bool kinematic = false;
  std::vector<DataFileObjectEventDesc> events;
};
CChunkBuilder& DataFileWrite_OBJT(CDataFileWriter& w, int version, const std::vector<DataFileObjectDesc>& objects);

// PATH: one slot per path; a slot with present false stays empty (offset
// 0). Kind, closed flag and precision are written as given.
struct DataFilePathDesc {
  bool present = true;
  std::string name;  // empty: no name (offset 0)
  int32_t kind = 0;
  bool closed = false;
  int32_t precision = 4;
  struct Point {
    float x, y, speed;
  };
  std::vector<Point> points;
};
CChunkBuilder& DataFileWrite_PATH(CDataFileWriter& w, const std::vector<DataFilePathDesc>& paths);

// TMLN: one slot per timeline; a slot with present false stays empty. Each
// moment has an action list of one action holding the code index (-1:
// none), or of no action with noAction.
struct DataFileTimelineDesc {
  bool present = true;
  std::string name;  // empty: no name (offset 0)
  struct Moment {
    int32_t step = 0;
    int32_t codeIndex = -1;
    bool noAction = false;
  };
  std::vector<Moment> moments;
};
CChunkBuilder& DataFileWrite_TMLN(CDataFileWriter& w, const std::vector<DataFileTimelineDesc>& timelines);

// TAGS: the version, the tag texts, then one record per tagged asset whose
// tags name texts of the list by index (written at the same offsets, as
// the engine compares tags by pointer).
struct DataFileTaggedAssetDesc {
  int32_t key = 0;  // (kind << 24) | index
  std::vector<int32_t> tags;
};
CChunkBuilder& DataFileWrite_TAGS(CDataFileWriter& w, uint32_t version, const std::vector<std::string>& tags,
                                  const std::vector<DataFileTaggedAssetDesc>& assets);

// Shaders: one record per entry (absent entries leave a 0 offset). Words
// 8 and 9 point at the vertex and pixel stage blobs (empty: 0); an extended
// record sets bit 31 of the type and adds a version and, above 0, four
// {offset, size} pairs for the extra blobs.
struct DataFileShaderDesc {
  bool present = true;
  std::string name;
  uint32_t type = 1;
  bool extended = false;
  int32_t version = 1;
  std::vector<uint8_t> vertex;
  std::vector<uint8_t> pixel;
  std::vector<std::string> attributes;
  std::vector<uint8_t> extra[4];
};
CChunkBuilder& DataFileWrite_SHDR(CDataFileWriter& w, const std::vector<DataFileShaderDesc>& shaders);
// SPRT: one slot per sprite; a slot with present false stays empty. Layout
// version 0 writes the plain record (kind 0; with zeroFrameWord the frame
// count goes in the word after a 0), versions 1-3 the extended one (the
// sequence from 2, the nine-slice from 3). `entries` index the TPAG layout
// (-1: a null entry). Masks are written as given, back to back.
struct DataFileSpriteDesc {
  bool present = true;
  std::string name;  // empty: no name
  int32_t width = 1, height = 1;
  int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
  bool transparent = true, smooth = false, preload = true;
  int32_t bboxMode = 0;
  int32_t collisionKind = 1;
  int32_t xOrigin = 0, yOrigin = 0;
  int32_t layoutVersion = 0;
  bool zeroFrameWord = false;
  int32_t kind = 0;
  float playbackSpeed = 30.0f;
  int32_t speedType = 0;
  std::vector<int32_t> entries;
  int32_t maskCount = -1;  // -1: masks.size()
  std::vector<std::vector<uint8_t>> masks;
  // Kinds 1 and 3: the payload version word and the bytes after the entries.
  int32_t vectorVersion = 8;
  std::vector<uint8_t> vectorData;
  // Kind 2: skeleton data version, the texts and page sizes. The record is
  // always written in the layout of versions 2 and 3 (a count of pages and
  // their records); a version-1 payload is not made by this writer. The
  // texts are given plain and stored scrambled (SkeletonScramble.h).
  int32_t skeletonVersion = 3;
  std::string json, atlas;
  std::vector<std::pair<int32_t, int32_t>> pages;
  // The sequence record's bytes (after the unused word); empty: none.
  std::vector<uint8_t> sequence;
  // Or a sequence record written field by field (used when set).
  std::shared_ptr<const DataFileSequenceDesc> sequenceRecord;
  bool nineSlice = false;
  int32_t nineSliceWords[10] = {};
};
// ACRV: one slot per curve (a curve with present false gets offset 0). The
// channel records are also the layout of the curves embedded in sequences.
struct DataFileCurvePointDesc {
  float posx = 0.0f, value = 0.0f;
  float inHandleX = 0.0f, inHandleY = 0.0f, outHandleX = 0.0f, outHandleY = 0.0f;
};
struct DataFileCurveChannelDesc {
  std::string name;  // empty: no name
  int32_t type = 0;
  int32_t iterations = 16;
  std::vector<DataFileCurvePointDesc> points;
};
struct DataFileCurveDesc {
  bool present = true;
  std::string name;  // empty: no name
  std::vector<DataFileCurveChannelDesc> channels;
};
CChunkBuilder& DataFileWrite_ACRV(CDataFileWriter& w, const std::vector<DataFileCurveDesc>& curves);
// Appends channel records (name, type, iterations, point count, points).
void DataFileWrite_CurveChannels(CChunkBuilder& c, const std::vector<DataFileCurveChannelDesc>& channels);

// PSEM: one slot per emitter template (present false: offset 0), each with
// the particle type it releases.
struct DataFileParticleEmitterDesc {
  bool present = true;
  std::string name;  // empty: name offset 0
  bool enabled = true;
  int32_t mode = 0;
  float number = 1.0f;
  bool relative = false;
  float delay[2] = {0, 0};
  int32_t delayUnit = 1;
  float interval[2] = {0, 0};
  int32_t intervalUnit = 1;
  int32_t distribution = 0, shape = 0;
  float centre[2] = {0, 0}, size[2] = {0, 0};
  int32_t sprite = -1, particleShape = 0;
  float frame = 0;
  bool animate = true, stretch = false, randomFrame = false;
  uint32_t colours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  bool additive = false;
  float life[2] = {100, 100};
  float scale[2] = {1, 1};
  float sizeX[2] = {1, 1}, sizeY[2] = {1, 1};
  float sizeIncrement[2] = {0, 0}, sizeWiggle[2] = {0, 0};
  float speed[4] = {0, 0, 0, 0};  // min, max, increment, wiggle
  float gravity[2] = {0, 270};   // amount, direction
  float direction[4] = {0, 0, 0, 0};
  float angle[4] = {0, 0, 0, 0};
  bool angleRelative = false;
  int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};
CChunkBuilder& DataFileWrite_PSEM(CDataFileWriter& w, const std::vector<DataFileParticleEmitterDesc>& emitters);
// PSYS: one slot per asset (present false: offset 0).
struct DataFileParticleSystemDesc {
  bool present = true;
  std::string name;  // empty: no name
  int32_t xorigin = 0, yorigin = 0;
  int32_t drawOrder = 0;
  bool globalSpace = false;
  std::vector<int32_t> emitters;
};
CChunkBuilder& DataFileWrite_PSYS(CDataFileWriter& w, const std::vector<DataFileParticleSystemDesc>& systems);

CChunkBuilder& DataFileWrite_SPRT(CDataFileWriter& w, const std::vector<DataFileSpriteDesc>& sprites,
                                  const DataFileTexturePageLayout& pages);

// ---- sounds ----------------------------------------------------------------------

// SOND: one 40-byte record per sound (a slot with present false stays
// empty). The file name is written only when not empty.
struct DataFileSoundDesc {
  bool present = true;
  std::string name;
  uint32_t kind = 0;  // 100: played from its own file
  std::string fileName;
  float volume = 1.0f;
  int32_t group = 0;
  int32_t audioIndex = 0;
  float duration = -1.0f;
};
CChunkBuilder& DataFileWrite_SOND(CDataFileWriter& w, const std::vector<DataFileSoundDesc>& sounds);

// AUDO entries: a length word and the encoded bytes (a whole WAVE or Ogg
// Vorbis file). An entry with present false gets offset 0.
struct DataFileAudioDesc {
  bool present = true;
  std::vector<uint8_t> data;
};
CChunkBuilder& DataFileWrite_AUDO(CDataFileWriter& w, const std::vector<DataFileAudioDesc>& audio);
// AGRP: one name per group; a null entry (present false) gets offset 0.
struct DataFileAudioGroupDesc {
  bool present = true;
  std::string name;
};
CChunkBuilder& DataFileWrite_AGRP(CDataFileWriter& w, const std::vector<DataFileAudioGroupDesc>& groups);
// An "audiogroup%d.dat" file: a FORM header, then one AUDO chunk whose entry
// offsets count from the file's first byte.
std::vector<uint8_t> DataFileWrite_AudioGroupFile(const std::vector<DataFileAudioDesc>& audio);
// A RIFF WAVE file of 16-bit PCM frames (channels interleaved).
std::vector<uint8_t> DataFileWrite_Wave(int32_t rate, int32_t channels, const std::vector<int16_t>& samples);
// BGND: one slot per background; a slot with present false stays empty.
// `entry` indexes the TPAG layout (-1: none). Data version 1 ends the record
// after the version word; later versions carry the tile fields and the frame
// table (written as given: tileCount x framesPerTile words are expected).
struct DataFileTilesetDesc {
  bool present = true;
  std::string name;  // empty: no name
  bool transparent = false, smooth = false, preload = false;
  int32_t entry = -1;
  int32_t dataVersion = 2;
  int32_t tileWidth = 0, tileHeight = 0, separatorX = 0, separatorY = 0;
  int32_t tileColumns = 0, framesPerTile = 0, tileCount = 0, reserved = 0;
  int64_t frameLength = 0;
  std::vector<int32_t> frames;
};
CChunkBuilder& DataFileWrite_BGND(CDataFileWriter& w, const std::vector<DataFileTilesetDesc>& backgrounds,
                                  const DataFileTexturePageLayout& pages);
