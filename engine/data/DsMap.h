// The script map (ds_map): a hash table from key values to values.
// Invariants: the bucket count is a power of two fixed for the map's life; a
// key's bucket is (hash AND mask), where hash is the key's DsValue_Hash; a
// new entry goes to the end of its bucket's chain and deletion never
// reorders, so iteration (bucket 0 up, then chain order) is insertion order
// within a bucket. Large maps also keep a lookup index from a keyed hash of
// the key (DsValue_IndexHash, keyed per process, so that keys crafted to
// share a CRC still spread) to the group of entries with that keyed hash, in
// chain order; a lookup through it takes the first entry of the group with
// the key's CRC that compares equal, which is the entry the chain walk finds
// (the one exception: two reals that compare equal within the precision but
// differ in their bits would also need equal CRCs to be found by the walk,
// and the index finds only the key's own bits).
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class DS_GCProxy;

struct DsMapEntry {
  RValue key;
  RValue value;
};

// The entry leads and the node fills one aligned 64-byte line of its map's
// node storage: a find reads the key, the value and the index hash at once.
struct DsMapNode {
  DsMapEntry entry;
  DsMapNode* prev;      // chain of the bucket
  DsMapNode* next;
  // Lookup index only: the next entry of the same index group, with bit 0
  // set on the group's first entry (meaningful while the index exists).
  uintptr_t sameLink;
  int32_t hash;
  uint32_t indexHash;  // DsValue_IndexHash of the key (set while the index exists)
};
static_assert(sizeof(DsMapNode) == 64, "a node fills one 64-byte line");

struct DsMapBucket {
  DsMapNode* first;
  DsMapNode* last;
};

// One word per index group: the first entry's address in the low 48 bits
// and the low 16 bits of the group's keyed hash above it, so that probing
// passes other groups without touching their nodes; 0: empty slot.
struct DsMapIndexSlot {
  uint64_t word;
};

struct DsHashTable {
  DsMapBucket* buckets;
  int32_t mask;              // bucket count - 1
  int32_t count;             // entries
  DsMapIndexSlot* index;     // null until the map grows past a few entries per bucket
  uint32_t indexShift;       // slot = (hash * golden) >> shift
  uint32_t indexCapacity;    // power of two
  uint32_t indexGroups;      // occupied slots
  bool indexRefused;         // an entry's address does not fit a slot: bucket chains only
  // Node storage (DsMap.cpp): chunks of the map's own, the unused rest of
  // the newest one, and the nodes that deletes gave back (linked by next).
  DsMapNode* chunks;
  DsMapNode* carveNext;
  DsMapNode* carveEnd;
  DsMapNode* freeNodes;
  uint32_t chunkBytes;  // size of the next chunk (0: the first size)
};

constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 256;

// CRC-32 (no final inversion) of the key as the map hashes it.
uint32_t DsValue_Hash(const RValue* key);
// The keyed hash of the same bytes, under a key drawn at random once per
// process: what the lookup index of large maps is keyed by.
uint32_t DsValue_IndexHash(const RValue* key);

class CDS_Dictionary {
 public:
  // bucketCount is rounded up to a power of two, at least 1 and at most 2^20.
  explicit CDS_Dictionary(int32_t bucketCount = DS_MAP_DEFAULT_BUCKETS);
  virtual ~CDS_Dictionary();
  CDS_Dictionary(const CDS_Dictionary&) = delete;
  CDS_Dictionary& operator=(const CDS_Dictionary&) = delete;

  DsMapEntry* Find(const RValue* key);
  // False (nothing changes) when the key is present. Key kinds unchecked.
  bool Add(const RValue* key, const RValue* value);
  // Illegal key kinds raise "Illegal key type for ds_map" and change
  // nothing (false). previous (when given) receives the old value when the
  // key was present, else the new value.
  bool Set(const RValue* key, const RValue* value, RValue* previous);
  // True when the key was present (value replaced, key kept), false when added.
  bool Replace(const RValue* key, const RValue* value);
  // Removes the first match; its marked child is not destroyed.
  bool Delete(const RValue* key);
  // Destroys marked children, frees every entry, detaches the proxy.
  void Clear();
  // Clear, then frees the buckets (the destructor calls it).
  void Destroy();
  int32_t Size() const { return m_table ? m_table->count : 0; }
  int32_t BucketCount() const { return m_table ? m_table->mask + 1 : 0; }
  // Adds the string key with a string value when text is given, else the real.
  bool AddKeyValue(const char* key, double real, const char* text);
  // This map becomes a copy of source in source's iteration order (its own
  // entries are freed first, marked children kept); onto itself: emptied.
  void CopyFrom(CDS_Dictionary* source);

  // Iteration order.
  DsMapNode* First() const;
  DsMapNode* Last() const;
  DsMapNode* Next(const DsMapNode* node) const;
  DsMapNode* Previous(const DsMapNode* node) const;
  // The first entry in iteration order with the key's hash that compares
  // equal (what ds_map_find_next walks to), and the first entry in iteration
  // order comparing equal without a hash test (ds_map_find_previous).
  DsMapNode* FindNode(const RValue* key);
  DsMapNode* FindNodeByCompare(const RValue* key) const;
  // The entry whose key a find built-in last handed out; FindNode answers a
  // lookup of that very key (same kind and payload) without hashing when the
  // entry is the first of its hash, which gives the same entry.
  void NoteVisited(DsMapNode* node) { m_lastVisited = node; }

  DsHashTable* m_table = nullptr;
  uint32_t m_destroyStamp = 0;
  DS_GCProxy* m_proxy = nullptr;
  bool m_clearing = false;  // a clear of this map is running
  DsMapNode* m_lastVisited = nullptr;

 private:
  bool IsFirstOfHash(const DsMapNode* node) const;
  DsMapNode* FindNodeHashed(const RValue* key, uint32_t hash) const;
  // Through the index, computing the key's CRC only when the keys alone
  // cannot decide.
  DsMapNode* FindNodeIndexed(const RValue* key) const;
  DsMapNode* Append(const RValue* key, const RValue* value, uint32_t hash);
  void Unlink(DsMapNode* node);
  void FreeEntries(bool destroyChildren);
  void BuildIndex();
  // Frees the index; refuse keeps the map on its bucket chains until it is emptied.
  void DropIndex(bool refuse);
  void IndexInsert(DsMapNode* node);
  void IndexRemove(DsMapNode* node);
};

// The map of an index or null (checked against the table; takes DsMutex).
CDS_Dictionary* DsMap_Get(int32_t index);
// Stores a new map in the lowest free map slot (takes DsMutex).
int32_t DsMap_AllocSlot(CDS_Dictionary* map);
// Destroys the map in a slot (slot emptied first); a free slot is ignored.
void DsMap_DestroyIndex(int32_t index);
// As DsMap_DestroyIndex, for engine code after an asynchronous event.
void DsMap_Destroy(int32_t index);

// Engine helpers on a map index, under DsMutex; each adds only when the key
// is absent. The plain forms do nothing for a map that does not exist.
void DsMap_AddString(int32_t index, const char* key, const char* text);
void DsMap_AddReal(int32_t index, const char* key, double value);
void DsMap_AddInt64(int32_t index, const char* key, int64_t value);
void DsMap_AddValue(int32_t index, const char* key, const RValue* value);
// False when the map does not exist or the key is null.
bool DsMap_AddRealChecked(int32_t index, const char* key, double value);
bool DsMap_AddBool(int32_t index, const char* key, bool value);
// count triples (const char* key, double real, const char* text or null),
// built outside the lock and published whole; returns the new index.
int32_t DsMap_CreateWithValues(int32_t count, ...);

// Functions handed to native extensions (handles checked by ZqrGRefRanged).
void DsMap_AddListIndex(int32_t map, const char* key, int32_t list);
void DsMap_ClearIndex(int32_t map);
