// Maps: key hashing, the bucket chains that fix the iteration order, the
// lookup index of large maps, and the engine helpers that build result maps.
// Invariants: every node sits in the chain of bucket (hash AND mask); when the
// index exists, every node also sits in exactly one index group, and a
// group's order is its nodes' chain order (both only ever append, and both
// unlink without reordering), so the first node of a group with the key's
// hash that compares equal is the first match of the chain walk. Groups are
// keyed by DsValue_IndexHash, whose key no outside source can know, so keys
// crafted to share one CRC (and so one bucket) still land in groups of about
// one entry each. Every node in use lies in one of its map's own chunks,
// which live until the map is emptied.
#include "engine/data/DsMap.h"

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "engine/data/DsCore.h"
#include "engine/data/DsList.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"
#include "engine/value/Hash.h"
#include "engine/value/MemoryManager.h"

namespace {

// The real and payload keys hash their 8 bytes in memory order.
inline uint32_t CrcOf8(const void* bytes) { return CRC32_Bytes(bytes, 8); }

// ---- node storage --------------------------------------------------------------------
// Each map carves its nodes from chunks of its own, handed out in address
// order, so that entries added one after another lie one after another: a
// walk over them in that order reads memory the way the hardware prefetches
// it. Deleted nodes wait on the map's free list; chunks go back when the map
// is emptied.

// Chunk sizes double from one small pool block (the few entries of most
// result maps) to 64 KiB.
constexpr uint32_t kFirstChunkBytes = 512;
constexpr uint32_t kLargestChunkBytes = 65536;
constexpr size_t kNodeAlignment = 64;

// Under AddressSanitizer, a node not in use stays unreadable, as a freed
// block would be.
inline void HideNodes(void* first, size_t count) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(first, count * sizeof(DsMapNode));
#else
  (void)first;
  (void)count;
#endif
}
inline void ShowNode(DsMapNode* node) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(node, sizeof(DsMapNode));
#else
  (void)node;
#endif
}

// A chunk: one node-sized header (the link to the previous chunk) and then
// its nodes, aligned (where pools are on) so that no node straddles two
// cache lines.
DsMapNode* NewNode(DsHashTable* t) {
  DsMapNode* node = t->freeNodes;
  if (node != nullptr) {
    ShowNode(node);
    t->freeNodes = node->next;
    return node;
  }
  if (t->carveNext == t->carveEnd) {
    const uint32_t bytes = t->chunkBytes != 0 ? t->chunkBytes : kFirstChunkBytes;
    // A pool block is aligned to its size; larger chunks ask for the alignment.
    void* block = bytes <= kFirstChunkBytes ? MemoryManager_Allocate(bytes, __FILE__, __LINE__, false)
                                            : MemoryManager_AllocateAligned(bytes, kNodeAlignment, __FILE__, __LINE__);
    if (block == nullptr) return nullptr;
    auto* chunk = static_cast<DsMapNode*>(block);
    const uint32_t nodes = bytes / sizeof(DsMapNode) - 1;
    *reinterpret_cast<DsMapNode**>(chunk) = t->chunks;
    t->chunks = chunk;
    t->carveNext = chunk + 1;
    t->carveEnd = chunk + 1 + nodes;
    t->chunkBytes = bytes < kLargestChunkBytes ? bytes * 2 : bytes;
    HideNodes(t->carveNext, nodes);
  }
  node = t->carveNext++;
  ShowNode(node);
  return node;
}

void FreeNode(DsHashTable* t, DsMapNode* node) {
  RValue_Free(&node->entry.key);
  RValue_Free(&node->entry.value);
  node->next = t->freeNodes;
  t->freeNodes = node;
  HideNodes(node, 1);
}

// Every node of the map must already be released.
void FreeChunks(DsHashTable* t) {
  for (DsMapNode* chunk = t->chunks; chunk != nullptr;) {
    DsMapNode* previous = *reinterpret_cast<DsMapNode**>(chunk);
    MemoryManager_Release(chunk);
    chunk = previous;
  }
  t->chunks = nullptr;
  t->carveNext = nullptr;
  t->carveEnd = nullptr;
  t->chunkBytes = 0;
  t->freeNodes = nullptr;
}

inline uint32_t IndexHome(uint32_t hash, uint32_t shift) { return (hash * 0x9E3779B1u) >> shift; }

// Whether an index of this many slots is too full for this many groups.
// Small indexes stay at most a quarter full, so that most probes end at the
// first slot; large ones at most half full, since there the index's share of
// the caches costs more than a second probe.
constexpr uint32_t kQuarterFullBelowSlots = 1u << 15;
inline bool IndexOverfull(uint32_t groups, uint32_t capacity) {
  return groups > (capacity < kQuarterFullBelowSlots ? capacity / 4 : capacity / 2);
}

// ---- index slots and group links: see DsMapIndexSlot and DsMapNode::sameLink.

constexpr uint64_t kSlotAddressMask = (uint64_t{1} << 48) - 1;

inline uint64_t SlotTag(uint32_t keyed) { return static_cast<uint64_t>(keyed & 0xFFFFu) << 48; }
inline DsMapNode* SlotNode(uint64_t word) { return reinterpret_cast<DsMapNode*>(word & kSlotAddressMask); }
inline bool FitsSlot(const DsMapNode* node) { return (reinterpret_cast<uintptr_t>(node) & ~kSlotAddressMask) == 0; }
inline uint64_t SlotWord(DsMapNode* node, uint32_t keyed) { return reinterpret_cast<uintptr_t>(node) | SlotTag(keyed); }

inline DsMapNode* SameNext(const DsMapNode* node) {
  return reinterpret_cast<DsMapNode*>(node->sameLink & ~static_cast<uintptr_t>(1));
}
inline bool IsGroupHead(const DsMapNode* node) { return (node->sameLink & 1u) != 0; }
inline void SetSameNext(DsMapNode* node, const DsMapNode* next) {
  node->sameLink = reinterpret_cast<uintptr_t>(next) | (node->sameLink & 1u);
}
inline void SetGroupHead(DsMapNode* node, bool head) {
  node->sameLink = (node->sameLink & ~static_cast<uintptr_t>(1)) | (head ? 1u : 0u);
}

// The slot of the group with this keyed hash, or (found false) the empty
// slot where such a group would go. Other groups are passed on their tags;
// a node is read only when the tag agrees.
[[gnu::always_inline]] inline uint32_t IndexProbe(const DsHashTable* t, uint32_t keyed, bool* found) {
  const uint32_t mask = t->indexCapacity - 1;
  const uint64_t tag = SlotTag(keyed);
  for (uint32_t pos = IndexHome(keyed, t->indexShift);; pos = (pos + 1) & mask) {
    const uint64_t word = t->index[pos].word;
    if (word == 0) {
      *found = false;
      return pos;
    }
    if ((word & ~kSlotAddressMask) == tag && SlotNode(word)->indexHash == keyed) {
      *found = true;
      return pos;
    }
  }
}

struct DsIndexKey {
  uint64_t k0;
  uint64_t k1;
  uint64_t k2;
  uint64_t k3;
};

uint64_t DrawKeyWord(std::random_device& device) { return (static_cast<uint64_t>(device()) << 32) ^ device(); }

// The key of this process; zero until IndexKey draws it. A map draws it
// before it builds its index, so lookups through an index read it directly.
DsIndexKey g_indexKey;

// Drawn once per process. The index never shows through iteration, so runs
// stay deterministic whatever the key is.
const DsIndexKey& IndexKey() {
  static const bool drawn = [] {
    DsIndexKey k{0, 0, 0, 0};
    try {
      std::random_device device;
      k.k0 = DrawKeyWord(device);
      k.k1 = DrawKeyWord(device);
      k.k2 = DrawKeyWord(device);
      k.k3 = DrawKeyWord(device);
    } catch (...) {
      // No random device: the clock and an address still make a key that
      // a data file cannot be prepared for.
      const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      k.k0 = (now * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<uintptr_t>(&k);
      k.k1 = (now << 17 | now >> 47) ^ 0xD6E8FEB86659FD93ull;
      k.k2 = (k.k0 << 29 | k.k0 >> 35) ^ 0xA0761D6478BD642Full;
      k.k3 = (k.k1 * 0xE7037ED1A0B428DBull) ^ now;
    }
    // A zero word would let one input word cancel a whole product.
    k.k0 |= 1;
    k.k1 |= 1;
    k.k2 |= 1;
    k.k3 |= 1;
    g_indexKey = k;
    return true;
  }();
  (void)drawn;
  return g_indexKey;
}

inline uint64_t Load8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint64_t Load4(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Folds the 128-bit product: each output bit depends on every bit of both
// words, and with secret words mixed into both sides the outcome of any
// input is unknown outside the process.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// Whether any byte of the word is zero (exact, not only for the lowest).
inline uint64_t ZeroBytes(uint64_t w) { return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull; }

// A keyed multiply-fold hash: 16 bytes per step, the tail read as two
// overlapping words, length and secret words in the finish. A few
// nanoseconds for a table key, a fraction of what SipHash takes. With
// kWatchZero, *zeros is nonzero afterwards when one of the bytes was 0.
template <bool kWatchZero>
[[gnu::always_inline]] inline uint32_t KeyedHashBytes(const DsIndexKey& k, const void* bytes, int64_t length,
                                                      uint64_t* zeros) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint64_t h = k.k0 ^ static_cast<uint64_t>(length);
  int64_t n = length;
  while (n > 16) {
    const uint64_t w0 = Load8(p);
    const uint64_t w1 = Load8(p + 8);
    if constexpr (kWatchZero) *zeros |= ZeroBytes(w0) | ZeroBytes(w1);
    h = Fold(w0 ^ k.k1, w1 ^ h);
    p += 16;
    n -= 16;
  }
  uint64_t a = 0;
  uint64_t b = 0;
  if (n >= 8) {
    a = Load8(p);
    b = Load8(p + n - 8);
    if constexpr (kWatchZero) *zeros |= ZeroBytes(a) | ZeroBytes(b);
  } else if (n >= 4) {
    a = Load4(p);
    b = Load4(p + n - 4);
    if constexpr (kWatchZero) *zeros |= ZeroBytes(a | 0xFFFFFFFF00000000ull) | ZeroBytes(b | 0xFFFFFFFF00000000ull);
  } else if (n > 0) {
    a = (static_cast<uint64_t>(p[0]) << 16) | (static_cast<uint64_t>(p[n >> 1]) << 8) | p[n - 1];
    if constexpr (kWatchZero) *zeros |= ZeroBytes(a | 0xFFFFFFFFFF000000ull);
  }
  h = Fold(a ^ k.k1, b ^ h ^ k.k2);
  h = Fold(h ^ k.k3, static_cast<uint64_t>(length) ^ k.k1);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t KeyedHashOf(const DsIndexKey& k, const void* bytes, int64_t length) {
  return KeyedHashBytes<false>(k, bytes, length, nullptr);
}

// The 8 bytes of a real or a payload, the common key: one product of the
// word and its halves swapped, each under its own secret word.
[[gnu::always_inline]] inline uint32_t KeyedHashOf8(const DsIndexKey& k, const void* bytes) {
  const uint64_t x = Load8(static_cast<const unsigned char*>(bytes));
  const uint64_t h = Fold(x ^ k.k1, ((x << 32) | (x >> 32)) ^ k.k2);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

[[gnu::noinline]] uint32_t KeyedHashOfMeasuredText(const DsIndexKey& k, const char* text) {
  return KeyedHashOf(k, text, static_cast<int64_t>(std::strlen(text)));
}

// The keyed hash of a text up to its first zero byte. A record's length is
// the text's length unless the text holds a zero byte, so the hash reads the
// record's length of bytes and watches for a zero in them instead of first
// measuring the text; only when one turns up (or the byte at the length is
// not the terminator) does it measure and hash again.
[[gnu::always_inline]] inline uint32_t KeyedHashOfTextBytes(const DsIndexKey& k, const char* text, uint32_t length) {
  uint64_t zeros = 0;
  const uint32_t hash = KeyedHashBytes<true>(k, text, length, &zeros);
  if (zeros == 0 && text[length] == '\0') return hash;
  return KeyedHashOfMeasuredText(k, text);
}

// Texts past 16 bytes, out of line so that the common short key hashes
// with few registers.
[[gnu::noinline]] uint32_t KeyedHashOfLongText(const DsIndexKey& k, const char* text, uint32_t length) {
  return KeyedHashOfTextBytes(k, text, length);
}

[[gnu::always_inline]] inline uint32_t KeyedHashOfText(const DsIndexKey& k, const CountedString* record) {
  const char* text = record != nullptr ? record->text : nullptr;
  if (text == nullptr) return KeyedHashOf(k, nullptr, 0);
  const uint32_t length = record->length & COUNTED_STRING_LENGTH_MASK;
  if (length > 16) return KeyedHashOfLongText(k, text, length);
  return KeyedHashOfTextBytes(k, text, length);
}

// DsValue_IndexHash under a drawn key.
[[gnu::always_inline]] inline uint32_t IndexHashOf(const DsIndexKey& k, const RValue* key) {
  switch (key->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
      return KeyedHashOf8(k, &key->real);
    case VALUE_STRING:
      return KeyedHashOfText(k, key->str);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
      return KeyedHashOf8(k, &key->bits);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
      return 0;
    default: {
      const double real = RValue_GetReal(key);
      return KeyedHashOf8(k, &real);
    }
  }
}

// Entries per bucket on average before a map keeps a lookup index.
constexpr int32_t kIndexEntriesPerBucket = 2;
constexpr int32_t kIndexMinimumEntries = 16;
constexpr int32_t kMaxBuckets = 1 << 20;

int32_t RoundBuckets(int32_t requested) {
  if (requested <= 1) return 1;
  if (requested >= kMaxBuckets) return kMaxBuckets;
  int32_t n = 1;
  while (n < requested) n <<= 1;
  return n;
}

inline bool KeyIsIllegalForSet(const RValue* key) {
  switch (key->kind & RVALUE_KIND_MASK) {
    case VALUE_VEC3: case VALUE_VEC4: case VALUE_VEC44: case VALUE_ACCESSOR: case VALUE_NULL: case VALUE_ITERATOR:
      return true;
    default:
      return (key->kind & RVALUE_KIND_MASK) > VALUE_REF;
  }
}

inline bool KeyEqual(const RValue* stored, const RValue* key) { return DsValue_Compare(stored, key) == 0; }

// KeyMatchWithoutCrc (below) for a real key and for a key of kind string.
inline int RealKeyMatch(const RValue* stored, const RValue* key) {
  if ((stored->kind & RVALUE_KIND_MASK) != VALUE_REAL) return -1;
  const int order = DsCompareReals(stored->real, key->real, DsPrecision);
  if (stored->bits == key->bits) return order == 0 ? 1 : 0;
  return order == 0 ? -1 : 0;
}
inline int TextKeyMatch(const RValue* stored, const RValue* key) {
  if ((stored->kind & RVALUE_KIND_MASK) != VALUE_STRING || key->str == nullptr || key->str->text == nullptr) return -1;
  // A key stored from the same record: no need to read the stored one.
  if (stored->str == key->str) return 1;
  if (stored->str != nullptr && stored->str->text != nullptr) {
    return std::strcmp(stored->str->text, key->str->text) == 0 ? 1 : 0;
  }
  return -1;
}
// Whether a stored key matches (equal CRC and compares equal): 1 yes, 0 no,
// -1 only the CRC can tell. Equal real bits and equal texts hash to equal
// CRCs, so the usual hit and miss are decided without computing one.
inline int KeyMatchWithoutCrc(const RValue* stored, const RValue* key) {
  switch (key->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
      return RealKeyMatch(stored, key);
    case VALUE_STRING:
      return TextKeyMatch(stored, key);
    default:
      return -1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Hash

uint32_t DsValue_Hash(const RValue* key) {
  switch (key->kind & RVALUE_KIND_MASK) {
    case VALUE_REAL:
      return CrcOf8(&key->real);
    case VALUE_STRING:
      return CRC32_String(key->str != nullptr ? key->str->text : nullptr);
    case VALUE_ARRAY: case VALUE_PTR: case VALUE_VEC3: case VALUE_OBJECT: case VALUE_VEC4: case VALUE_VEC44:
    case VALUE_ACCESSOR:
      return CrcOf8(&key->bits);
    case VALUE_UNDEFINED: case VALUE_UNSET:
      return 0;
    default: {
      const double real = RValue_GetReal(key);
      return CrcOf8(&real);
    }
  }
}

// The bytes DsValue_Hash reads, under the keyed hash.
uint32_t DsValue_IndexHash(const RValue* key) { return IndexHashOf(IndexKey(), key); }

// ---------------------------------------------------------------------------
// CDS_Dictionary

CDS_Dictionary::CDS_Dictionary(int32_t bucketCount) {
  const int32_t buckets = RoundBuckets(bucketCount);
  m_table = static_cast<DsHashTable*>(MemoryManager_Allocate(sizeof(DsHashTable), __FILE__, __LINE__, true));
  m_table->buckets = static_cast<DsMapBucket*>(
      MemoryManager_Allocate(static_cast<size_t>(buckets) * sizeof(DsMapBucket), __FILE__, __LINE__, true));
  m_table->mask = buckets - 1;
  m_table->count = 0;
  m_table->index = nullptr;
}

CDS_Dictionary::~CDS_Dictionary() { Destroy(); }

void CDS_Dictionary::Destroy() {
  if (m_table == nullptr) return;
  Clear();
  MemoryManager_Release(m_table->buckets);
  MemoryManager_Release(m_table->index);
  MemoryManager_Release(m_table);
  m_table = nullptr;
  DsProxy_Detach(&m_proxy);
}

DsMapNode* CDS_Dictionary::FindNodeHashed(const RValue* key, uint32_t hash) const {
  const DsHashTable* t = m_table;
  const int32_t h = static_cast<int32_t>(hash);
  if (t->index != nullptr) {
    bool found;
    const uint32_t pos = IndexProbe(t, IndexHashOf(g_indexKey, key), &found);
    if (!found) return nullptr;
    for (DsMapNode* n = SlotNode(t->index[pos].word); n != nullptr; n = SameNext(n)) {
      if (n->hash == h && KeyEqual(&n->entry.key, key)) return n;
    }
    return nullptr;
  }
  for (DsMapNode* n = t->buckets[hash & static_cast<uint32_t>(t->mask)].first; n != nullptr; n = n->next) {
    if (n->hash == h && KeyEqual(&n->entry.key, key)) return n;
  }
  return nullptr;
}

bool CDS_Dictionary::IsFirstOfHash(const DsMapNode* node) const {
  if (m_table->index != nullptr) return IsGroupHead(node);
  const DsMapBucket& bucket = m_table->buckets[static_cast<uint32_t>(node->hash) & static_cast<uint32_t>(m_table->mask)];
  for (const DsMapNode* n = bucket.first; n != node; n = n->next) {
    if (n == nullptr) return false;
    if (n->hash == node->hash) return false;
  }
  return true;
}

namespace {

// The key kinds other than real and string, out of line.
[[gnu::noinline]] uint32_t IndexHashOfOther(const RValue* key) { return IndexHashOf(g_indexKey, key); }

// The rest of a group walk once a stored key needs the CRC to decide; out of
// line, so that the common walk keeps few registers.
[[gnu::noinline]] DsMapNode* GroupMatchFrom(DsMapNode* n, const RValue* key) {
  const int32_t crc = static_cast<int32_t>(DsValue_Hash(key));
  for (; n != nullptr; n = SameNext(n)) {
    const int match = KeyMatchWithoutCrc(&n->entry.key, key);
    if (match > 0) return n;
    if (match < 0 && n->hash == crc && KeyEqual(&n->entry.key, key)) return n;
  }
  return nullptr;
}

// The group of the keyed hash walked for the first match, with the key's
// kind known to the matcher.
template <int (*kMatch)(const RValue*, const RValue*)>
[[gnu::always_inline]] inline DsMapNode* WalkGroup(const DsHashTable* t, uint32_t keyed, const RValue* key) {
  bool found;
  const uint32_t pos = IndexProbe(t, keyed, &found);
  if (!found) return nullptr;
  for (DsMapNode* n = SlotNode(t->index[pos].word); n != nullptr; n = SameNext(n)) {
    const int match = kMatch(&n->entry.key, key);
    if (match > 0) return n;
    if (match < 0) return GroupMatchFrom(n, key);
  }
  return nullptr;
}

}  // namespace

// Inline in FindNode: a find is mostly this. The key's kind is tested first,
// so that a real or a string hashes inline.
[[gnu::always_inline]] inline DsMapNode* CDS_Dictionary::FindNodeIndexed(const RValue* key) const {
  switch (key->kind & RVALUE_KIND_MASK) {
    case VALUE_STRING:
      return WalkGroup<TextKeyMatch>(m_table, KeyedHashOfText(g_indexKey, key->str), key);
    case VALUE_REAL:
      return WalkGroup<RealKeyMatch>(m_table, KeyedHashOf8(g_indexKey, &key->real), key);
    default:
      return WalkGroup<KeyMatchWithoutCrc>(m_table, IndexHashOfOther(key), key);
  }
}

DsMapNode* CDS_Dictionary::FindNode(const RValue* key) {
  if (m_table == nullptr) return nullptr;
  DsMapNode* last = m_lastVisited;
  // The same kind and payload hash alike (a string's record fixes its text),
  // so when that entry leads its hash, the lookup would stop at it first.
  if (last != nullptr && ((last->entry.key.kind ^ key->kind) & RVALUE_KIND_MASK) == 0 &&
      last->entry.key.bits == key->bits && IsFirstOfHash(last) && KeyEqual(&last->entry.key, key)) {
    return last;
  }
  if (m_table->index != nullptr) return FindNodeIndexed(key);
  return FindNodeHashed(key, DsValue_Hash(key));
}

// The built-ins' find: FindNode and the paths under it in one body.
[[gnu::flatten]] DsMapEntry* CDS_Dictionary::Find(const RValue* key) {
  DsMapNode* node = FindNode(key);
  return node != nullptr ? &node->entry : nullptr;
}

DsMapNode* CDS_Dictionary::FindNodeByCompare(const RValue* key) const {
  for (DsMapNode* n = First(); n != nullptr; n = Next(n)) {
    if (KeyEqual(&n->entry.key, key)) return n;
  }
  return nullptr;
}

DsMapNode* CDS_Dictionary::Append(const RValue* key, const RValue* value, uint32_t hash) {
  DsMapNode* node = NewNode(m_table);
  if (node == nullptr) return nullptr;
  const bool collected = DsValue_IsCollectedKind(key->kind) || DsValue_IsCollectedKind(value->kind);
  if (collected) DsProxy_PushOwner(DsProxy_Ensure(&m_proxy, DS_TYPE_MAP, this));
  RValue_CopyConstruct(&node->entry.key, key);
  RValue_CopyConstruct(&node->entry.value, value);
  if (collected) DsProxy_PopOwner(m_proxy);
  node->hash = static_cast<int32_t>(hash);
  node->sameLink = 0;
  node->indexHash = 0;
  DsHashTable* t = m_table;
  DsMapBucket& bucket = t->buckets[hash & static_cast<uint32_t>(t->mask)];
  node->prev = bucket.last;
  node->next = nullptr;
  if (bucket.last != nullptr) {
    bucket.last->next = node;
  } else {
    bucket.first = node;
  }
  bucket.last = node;
  ++t->count;
  if (t->index != nullptr) {
    IndexInsert(node);
  } else if (!t->indexRefused) {
    const int32_t threshold = (t->mask + 1) * kIndexEntriesPerBucket;
    if (t->count > (threshold > kIndexMinimumEntries ? threshold : kIndexMinimumEntries)) BuildIndex();
  }
  return node;
}

void CDS_Dictionary::Unlink(DsMapNode* node) {
  DsHashTable* t = m_table;
  if (m_lastVisited == node) m_lastVisited = nullptr;
  if (t->index != nullptr) IndexRemove(node);
  DsMapBucket& bucket = t->buckets[static_cast<uint32_t>(node->hash) & static_cast<uint32_t>(t->mask)];
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    bucket.first = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    bucket.last = node->prev;
  }
  --t->count;
}

bool CDS_Dictionary::Add(const RValue* key, const RValue* value) {
  if (m_table == nullptr) return false;
  const uint32_t hash = DsValue_Hash(key);
  if (FindNodeHashed(key, hash) != nullptr) return false;
  return Append(key, value, hash) != nullptr;
}

bool CDS_Dictionary::Set(const RValue* key, const RValue* value, RValue* previous) {
  if (m_table == nullptr) return false;
  if (KeyIsIllegalForSet(key)) {
    Error_Raise("Illegal key type for ds_map");
    return false;
  }
  const uint32_t hash = DsValue_Hash(key);
  DsMapNode* node = FindNodeHashed(key, hash);
  if (node == nullptr) {
    if (previous != nullptr) RValue_Assign(previous, value);
    return Append(key, value, hash) != nullptr;
  }
  if (previous != nullptr) RValue_Assign(previous, &node->entry.value);
  const bool collected = DsValue_IsCollectedKind(key->kind) || DsValue_IsCollectedKind(value->kind);
  if (collected) DsProxy_PushOwner(DsProxy_Ensure(&m_proxy, DS_TYPE_MAP, this));
  RValue_Assign(&node->entry.key, key);
  RValue_Assign(&node->entry.value, value);
  if (collected) DsProxy_PopOwner(m_proxy);
  return true;
}

bool CDS_Dictionary::Replace(const RValue* key, const RValue* value) {
  if (m_table == nullptr) return false;
  const uint32_t hash = DsValue_Hash(key);
  DsMapNode* node = FindNodeHashed(key, hash);
  if (node == nullptr) {
    Append(key, value, hash);
    return false;
  }
  DsValue_Store(&node->entry.value, value, &m_proxy, DS_TYPE_MAP, this);
  return true;
}

bool CDS_Dictionary::Delete(const RValue* key) {
  DsMapNode* node = FindNode(key);
  if (node == nullptr) return false;
  Unlink(node);
  FreeNode(m_table, node);
  return true;
}

void CDS_Dictionary::FreeEntries(bool destroyChildren) {
  DsHashTable* t = m_table;
  m_lastVisited = nullptr;
  const int32_t buckets = t->mask + 1;
  for (int32_t b = 0; b < buckets; ++b) {
    DsMapNode* n = t->buckets[b].first;
    while (n != nullptr) {
      DsMapNode* next = n->next;
      if (destroyChildren && n->entry.value.kind > 0x3FFFFFFFu) DsChild_DestroyMarked(&n->entry.value);
      RValue_Free(&n->entry.key);
      RValue_Free(&n->entry.value);
      n = next;
    }
    t->buckets[b].first = nullptr;
    t->buckets[b].last = nullptr;
  }
  t->count = 0;
  FreeChunks(t);
  DropIndex(false);
}

void CDS_Dictionary::Clear() {
  DsLockGuard lock;
  if (m_table == nullptr || m_clearing) return;
  m_clearing = true;
  FreeEntries(true);
  DsProxy_Detach(&m_proxy);
  m_clearing = false;
}

bool CDS_Dictionary::AddKeyValue(const char* key, double real, const char* text) {
  if (key == nullptr) return false;
  RValue k;
  k.flags = 0;
  RValue_InitString(&k, key);
  RValue v;
  v.flags = 0;
  if (text != nullptr) {
    RValue_InitString(&v, text);
  } else {
    RValue_InitReal(&v, real);
  }
  const bool added = Add(&k, &v);
  RValue_Free(&k);
  RValue_Free(&v);
  return added;
}

void CDS_Dictionary::CopyFrom(CDS_Dictionary* source) {
  if (m_table == nullptr || source == nullptr || source->m_table == nullptr) return;
  FreeEntries(false);
  if (source == this) return;
  if (source->m_proxy != nullptr) DsProxy_Ensure(&m_proxy, DS_TYPE_MAP, this);
  for (DsMapNode* n = source->First(); n != nullptr; n = source->Next(n)) {
    Append(&n->entry.key, &n->entry.value, static_cast<uint32_t>(n->hash));
  }
}

// ---- iteration ---------------------------------------------------------------------

DsMapNode* CDS_Dictionary::First() const {
  if (m_table == nullptr || m_table->count == 0) return nullptr;
  for (int32_t b = 0; b <= m_table->mask; ++b) {
    if (m_table->buckets[b].first != nullptr) return m_table->buckets[b].first;
  }
  return nullptr;
}

DsMapNode* CDS_Dictionary::Last() const {
  if (m_table == nullptr || m_table->count == 0) return nullptr;
  for (int32_t b = m_table->mask; b >= 0; --b) {
    if (m_table->buckets[b].last != nullptr) return m_table->buckets[b].last;
  }
  return nullptr;
}

DsMapNode* CDS_Dictionary::Next(const DsMapNode* node) const {
  if (node->next != nullptr) return node->next;
  for (int32_t b = static_cast<int32_t>(static_cast<uint32_t>(node->hash) & static_cast<uint32_t>(m_table->mask)) + 1;
       b <= m_table->mask; ++b) {
    if (m_table->buckets[b].first != nullptr) return m_table->buckets[b].first;
  }
  return nullptr;
}

DsMapNode* CDS_Dictionary::Previous(const DsMapNode* node) const {
  if (node->prev != nullptr) return node->prev;
  for (int32_t b = static_cast<int32_t>(static_cast<uint32_t>(node->hash) & static_cast<uint32_t>(m_table->mask)) - 1;
       b >= 0; --b) {
    if (m_table->buckets[b].last != nullptr) return m_table->buckets[b].last;
  }
  return nullptr;
}

// ---- lookup index ----------------------------------------------------------------------

void CDS_Dictionary::BuildIndex() {
  DsHashTable* t = m_table;
  IndexKey();
  // No fuller than IndexOverfull allows, then and after each growth.
  uint32_t capacity = 64;
  while (IndexOverfull(static_cast<uint32_t>(t->count), capacity)) capacity <<= 1;
  MemoryManager_Release(t->index);
  t->index = static_cast<DsMapIndexSlot*>(
      MemoryManager_Allocate(static_cast<size_t>(capacity) * sizeof(DsMapIndexSlot), __FILE__, __LINE__, true));
  if (t->index == nullptr) return;
  t->indexCapacity = capacity;
  t->indexShift = 32 - static_cast<uint32_t>(__builtin_ctz(capacity));
  t->indexGroups = 0;
  for (DsMapNode* n = First(); n != nullptr && t->index != nullptr; n = Next(n)) IndexInsert(n);
}

void CDS_Dictionary::DropIndex(bool refuse) {
  DsHashTable* t = m_table;
  MemoryManager_Release(t->index);
  t->index = nullptr;
  t->indexCapacity = 0;
  t->indexGroups = 0;
  t->indexRefused = refuse;
}

void CDS_Dictionary::IndexInsert(DsMapNode* node) {
  DsHashTable* t = m_table;
  node->sameLink = 0;
  if (!FitsSlot(node)) {
    // Lookups stay right along the bucket chains; only the speed of
    // crafted keys is lost, on an address space no allocator here gives out.
    DropIndex(true);
    return;
  }
  if (IndexOverfull(t->indexGroups + 1, t->indexCapacity)) {
    // Rehash the groups into twice the slots; group contents stay as they are.
    const uint32_t oldCapacity = t->indexCapacity;
    DsMapIndexSlot* old = t->index;
    const uint32_t capacity = oldCapacity * 2;
    auto* slots = static_cast<DsMapIndexSlot*>(
        MemoryManager_Allocate(static_cast<size_t>(capacity) * sizeof(DsMapIndexSlot), __FILE__, __LINE__, true));
    if (slots == nullptr) {
      // Out of memory: the chains still answer every lookup.
      DropIndex(false);
      return;
    }
    const uint32_t shift = t->indexShift - 1;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
      if (old[i].word == 0) continue;
      uint32_t pos = IndexHome(SlotNode(old[i].word)->indexHash, shift);
      while (slots[pos].word != 0) pos = (pos + 1) & (capacity - 1);
      slots[pos] = old[i];
    }
    MemoryManager_Release(old);
    t->index = slots;
    t->indexCapacity = capacity;
    t->indexShift = shift;
  }
  const uint32_t hash = IndexHashOf(g_indexKey, &node->entry.key);
  node->indexHash = hash;
  bool found;
  const uint32_t pos = IndexProbe(t, hash, &found);
  if (!found) {
    t->index[pos].word = SlotWord(node, hash);
    SetGroupHead(node, true);
    ++t->indexGroups;
    return;
  }
  // Groups hold more than one entry only for keys whose keyed hashes meet by
  // chance, or that hash alike and do not compare equal (NaN): a short walk.
  DsMapNode* tail = SlotNode(t->index[pos].word);
  while (SameNext(tail) != nullptr) tail = SameNext(tail);
  SetSameNext(tail, node);
}

void CDS_Dictionary::IndexRemove(DsMapNode* node) {
  DsHashTable* t = m_table;
  bool found;
  const uint32_t pos = IndexProbe(t, node->indexHash, &found);
  if (!found) return;  // not indexed (cannot happen)
  DsMapIndexSlot& slot = t->index[pos];
  DsMapNode* before = nullptr;
  DsMapNode* n = SlotNode(slot.word);
  while (n != nullptr && n != node) {
    before = n;
    n = SameNext(n);
  }
  if (n == nullptr) return;
  DsMapNode* const after = SameNext(node);
  node->sameLink = 0;
  if (before != nullptr) {
    SetSameNext(before, after);
    return;
  }
  if (after != nullptr) {
    slot.word = SlotWord(after, after->indexHash);
    SetGroupHead(after, true);
    return;
  }
  // The group is gone: close the gap so that later probes still reach their groups.
  --t->indexGroups;
  const uint32_t mask = t->indexCapacity - 1;
  uint32_t hole = pos;
  for (uint32_t j = (hole + 1) & mask; t->index[j].word != 0; j = (j + 1) & mask) {
    const uint32_t home = IndexHome(SlotNode(t->index[j].word)->indexHash, t->indexShift);
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    t->index[hole] = t->index[j];
    hole = j;
  }
  t->index[hole].word = 0;
}

// ---------------------------------------------------------------------------
// Table access and helpers

namespace {

CDS_Dictionary* MapAt(int32_t index) { return static_cast<CDS_Dictionary*>(DsTable_At(&DsMapTable, index)); }

// A map handle from engine code, checked as a script argument would be.
CDS_Dictionary* CheckedMap(int32_t index) {
  RValue arg;
  arg.flags = 0;
  RValue_InitReal(&arg, index);
  DsLockGuard lock;
  const int32_t i = ZqrGRefRanged(&arg, 0, REFTYPE_DS_MAP, DsMapTable.count, DsMapTable.items, false, false);
  return MapAt(i);
}

void AddWithKey(int32_t index, const char* key, const RValue* value) {
  if (key == nullptr) return;
  DsLockGuard lock;
  CDS_Dictionary* map = MapAt(index);
  if (map == nullptr) return;
  RValue k;
  k.flags = 0;
  RValue_InitString(&k, key);
  map->Add(&k, value);
  RValue_Free(&k);
}

}  // namespace

CDS_Dictionary* DsMap_Get(int32_t index) {
  DsLockGuard lock;
  if (index < 0 || index >= DsMapTable.capacity) return nullptr;
  return static_cast<CDS_Dictionary*>(DsMapTable.items[index]);
}

int32_t DsMap_AllocSlot(CDS_Dictionary* map) {
  DsLockGuard lock;
  return DsTable_Alloc(&DsMapTable, map);
}

void DsMap_DestroyIndex(int32_t index) {
  DsLockGuard lock;
  CDS_Dictionary* map = MapAt(index);
  if (map == nullptr) return;
  DsTable_Release(&DsMapTable, index);
  delete map;
}

void DsMap_Destroy(int32_t index) { DsMap_DestroyIndex(index); }

void DsMap_AddString(int32_t index, const char* key, const char* text) {
  RValue v;
  v.flags = 0;
  RValue_InitString(&v, text);
  AddWithKey(index, key, &v);
  RValue_Free(&v);
}

void DsMap_AddReal(int32_t index, const char* key, double value) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, value);
  AddWithKey(index, key, &v);
}

void DsMap_AddInt64(int32_t index, const char* key, int64_t value) {
  RValue v;
  v.flags = 0;
  RValue_InitInt64(&v, value);
  AddWithKey(index, key, &v);
}

void DsMap_AddValue(int32_t index, const char* key, const RValue* value) {
  if (value != nullptr) AddWithKey(index, key, value);
}

bool DsMap_AddRealChecked(int32_t index, const char* key, double value) {
  DsLockGuard lock;
  if (key == nullptr || MapAt(index) == nullptr) return false;
  DsMap_AddReal(index, key, value);
  return true;
}

bool DsMap_AddBool(int32_t index, const char* key, bool value) {
  DsLockGuard lock;
  if (key == nullptr || MapAt(index) == nullptr) return false;
  RValue v;
  v.flags = 0;
  RValue_InitBool(&v, value ? 1 : 0);
  AddWithKey(index, key, &v);
  return true;
}

int32_t DsMap_CreateWithValues(int32_t count, ...) {
  auto* map = new CDS_Dictionary(DS_MAP_DEFAULT_BUCKETS);
  va_list args;
  va_start(args, count);
  for (int32_t i = 0; i < count; ++i) {
    const char* key = va_arg(args, const char*);
    const double real = va_arg(args, double);
    const char* text = va_arg(args, const char*);
    map->AddKeyValue(key, real, text);
  }
  va_end(args);
  const int32_t index = DsMap_AllocSlot(map);
  if (index < 0) delete map;
  return index;
}

void DsMap_AddListIndex(int32_t map, const char* key, int32_t list) {
  CDS_Dictionary* target = CheckedMap(map);
  if (target == nullptr || key == nullptr) return;
  RValue arg;
  arg.flags = 0;
  RValue_InitReal(&arg, list);
  const int32_t i = ZqrGRefRanged(&arg, 0, REFTYPE_DS_LIST, DsListTable.count, DsListTable.items, false, false);
  if (DsList_Find(i) == nullptr) return;
  arg.kind = (arg.kind & 0x0FFFFFFFu) | DS_MARK_LIST;
  AddWithKey(map, key, &arg);
}

void DsMap_ClearIndex(int32_t map) {
  DsLockGuard lock;
  CDS_Dictionary* target = CheckedMap(map);
  if (target != nullptr) target->Clear();
}
