// Maps: key identity and hashing, the bucket iteration order, fixed bucket
// counts, the set/add key checks, find_next and find_previous against the
// walks they are defined by, replace and the marked forms, arrays of keys
// and values, copy, and the lookup index of large maps.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/data/DsMap.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Hash.h"
#include "engine/value/ValueOps.h"
#include "tests/data/ds_fixture.h"
#include "tests/support/crc_collisions.h"

namespace ds_map_test {

namespace {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Fixture for the map tests. Most tests go through the script functions by name with Call, which
// hands back a V, or with ErrorOf, which gives the error text. They reach into DsMap_Get or
// CDS_Dictionary only for what scripts cannot see, such as bucket counts, the stored key's kind or
// the lookup index.
class DsMapTest : public dstest::DsTest {
 protected:
  // Keys in iteration order, through find_first / find_next.
  std::vector<V> Walk(const V& map) {
    // Each step looks the last key up again, so the walk works only for keys that find_next can
    // find. Undefined ends it, which means that a stored undefined key would also stop it early.
    std::vector<V> keys;
    for (V k = Call("ds_map_find_first", {map}); !k.IsUndefined(); k = Call("ds_map_find_next", {map, k})) {
      keys.push_back(k);
      // Bounds a find_next that runs in a circle: the caller then sees a wrong size instead of a
      // test that hangs.
      if (keys.size() > 100000) break;
    }
    return keys;
  }
  // Gives the expected hash for strings and for kinds that convert to a number. Int32 5, int64 5
  // and real 5 all become the same 8 bytes of 5.0, so they must share a hash. Undefined and the
  // pointer kinds follow other rules and are checked on their own below.
  static uint32_t ReferenceHash(const V& key) {
    // The engine's own CRC (no final inversion), independent of the map's.
    if (key.kind() == VALUE_STRING) return CRC32_String(RValue_StringText(key.raw()));
    const double d = key.Real();
    return CRC32_Bytes(&d, 8);
  }
};

TEST_F(DsMapTest, HashIsTheEnginesCrcOfTheKeyBytes) {
  const std::vector<V> keys = {V(0.0), V(-0.0), V(1), V(5.5), V(1e300), V(-7), V(""), V("a"), V("abcdefgh"),
                               V("a key longer than eight bytes"), V::Int32(5), V::Int64(5), V::Bool(true)};
  for (const V& k : keys) EXPECT_EQ(DsValue_Hash(k.raw()), ReferenceHash(k)) << k.Real();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(DsValue_Hash(V(nan).raw()), CRC32_Bytes(&nan, 8));
  EXPECT_EQ(DsValue_Hash(V().raw()), 0u) << "undefined hashes to 0";
  // The payload is a plain number with no object behind it, so the hash has to come from the 8
  // bytes themselves and not from anything they would point to.
  const V vec = V::Kind(VALUE_VEC3, 0x1122334455667788ull);
  const uint64_t bits = 0x1122334455667788ull;
  EXPECT_EQ(DsValue_Hash(vec.raw()), CRC32_Bytes(&bits, 8)) << "pointer kinds hash their payload";
  // A string value can have no text at all. It must still hash, and to all ones rather than to the
  // 0 that undefined gets.
  RValue noText;
  noText.flags = 0;
  RValue_InitString(&noText, nullptr);
  EXPECT_EQ(DsValue_Hash(&noText), 0xFFFFFFFFu);
  RValue_Free(&noText);
}

TEST_F(DsMapTest, KeyIdentity) {
  struct Case {
    const char* what;
    V first;
    V second;
    bool sameKey;
  };
  // Two keys are the same only if their hashes match and the values compare equal. 1.0 and 1.0 +
  // 1e-12 differ by far less than the precision, yet their bytes differ, so they hash apart and
  // become two entries. The same goes for 0.0 and -0.0, whose sign bits differ.
  const Case cases[] = {
      {"int32 5 and real 5", V::Int32(5), V(5), true},
      {"int64 5 and real 5", V::Int64(5), V(5.0), true},
      {"bool true and real 1", V::Bool(true), V(1), true},
      {"string 1 and real 1", V("1"), V(1), false},
      {"0.0 and -0.0 hash apart", V(0.0), V(-0.0), false},
      {"within the precision but a different hash", V(1.0), V(1.0 + 1e-12), false},
      {"equal strings", V("abc"), V("abc"), true},
      {"case matters", V("abc"), V("ABC"), false},
      {"undefined twice", V(), V(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FreeAll();
    const V map = Call("ds_map_create");
    EXPECT_EQ(Call("ds_map_add", {map, c.first, V("first")}).Real(), 1);
    // A refused add returns 0 and leaves the first value in place, so looking up the second key
    // then gives "first" with a size of 1. Distinct keys give 1, a size of 2 and "second".
    EXPECT_EQ(Call("ds_map_add", {map, c.second, V("second")}).Real(), c.sameKey ? 0 : 1);
    EXPECT_EQ(Call("ds_map_size", {map}).Real(), c.sameKey ? 1 : 2);
    EXPECT_EQ(Call("ds_map_find_value", {map, c.second}).Text(), c.sameKey ? "first" : "second");
    EXPECT_EQ(Call("ds_map_exists", {map, c.first}).Real(), 1);
  }
}

// Repeats the identity rules with the index present, and with a precision per case. The order
// differs from the small test: the second key is looked up before it is added, so a key that
// counts as different must find nothing at that point.
TEST_F(DsMapTest, LargeMapsDecideKeyIdentityAsSmallOnes) {
  // Past a few entries per bucket, finds go through the lookup index and
  // skip the CRC when the keys alone decide; the answers must not change.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    V first;
    V second;
    double precision;
    bool sameKey;
  };
  // The precision decides the two NaN cases: their hashes are the same, so only the comparison can
  // part them, and it does so at 1e-8 but not at 0. In the 1.005 case it is the reverse: the
  // values compare equal within 0.01 and the hashes part them.
  const Case cases[] = {
      {"int32 5 and real 5", V::Int32(5), V(5), 1e-8, true},
      {"bool true and real 1", V::Bool(true), V(1), 1e-8, true},
      {"string 1 and real 1", V("1"), V(1), 1e-8, false},
      {"0.0 and -0.0 hash apart", V(0.0), V(-0.0), 1e-8, false},
      {"within the precision but a different hash", V(1.0), V(1.005), 0.01, false},
      {"the same real", V(2.5), V(2.5), 1e-8, true},
      {"NaN never equals NaN", V(nan), V(nan), 1e-8, false},
      {"NaN equals itself at precision 0", V(nan), V(nan), 0, true},
      {"equal texts in two records", V("a longer key text"), V("a longer key text"), 1e-8, true},
      {"texts differing in the last byte", V("a longer key text"), V("a longer key texT"), 1e-8, false},
      {"undefined twice", V(), V(), 1e-8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FreeAll();
    Call("ds_set_precision", {V(c.precision)});
    const V map = Call("ds_map_create");
    // 600 fillers over the default 256 buckets make more than two entries per bucket, enough for
    // the index to be built, which the next line confirms. With the case's one or two keys the
    // size becomes 601 or 602.
    for (int i = 0; i < 600; ++i) Call("ds_map_add", {map, V(("filler" + std::to_string(i)).c_str()), V(i)});
    ASSERT_NE(DsMap_Get(map.Index())->m_table->index, nullptr);
    EXPECT_EQ(Call("ds_map_add", {map, c.first, V("first")}).Real(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {map, c.second}).Text(), c.sameKey ? "first" : "");
    EXPECT_EQ(Call("ds_map_add", {map, c.second, V("second")}).Real(), c.sameKey ? 0 : 1);
    EXPECT_EQ(Call("ds_map_size", {map}).Real(), c.sameKey ? 601 : 602);
    EXPECT_EQ(Call("ds_map_find_value", {map, V("filler599")}).Real(), 599);
  }
  // The precision is a global setting and not part of a map, so the value of the last case has to
  // be undone here.
  Call("ds_set_precision", {V(1e-8)});
}

TEST_F(DsMapTest, PrecisionDoesNotReachAcrossHashes) {
  const V map = Call("ds_map_create");
  Call("ds_map_add", {map, V(1.0), V("one")});
  // Widened after the add, so 1.0 and 1.005 now compare equal, being 0.005 apart. Find and exists
  // must still miss, because they also require equal hashes.
  Call("ds_set_precision", {V(0.01)});
  EXPECT_TRUE(Call("ds_map_find_value", {map, V(1.005)}).IsUndefined());
  EXPECT_EQ(Call("ds_map_exists", {map, V(1.005)}).Real(), 0);
  // find_previous compares without the hash test, so 1.005 finds 1.0 there.
  Call("ds_map_add", {map, V(2.0), V("two")});
  const V first = Call("ds_map_find_first", {map});
  const V second = Call("ds_map_find_next", {map, first});
  // Which of 1.0 and 2.0 comes first depends on their buckets, so the probe is built from
  // whichever came second. If the order is 1.0, 2.0, the probe is 2.005 and the answer must be
  // 1.0.
  const V near = V(second.Real() + 0.005);
  EXPECT_EQ(Call("ds_map_find_previous", {map, near}).Real(), first.Real());
}

// Computes the expected order from ReferenceHash alone and holds it against four views of the map:
// the walk, the key array, the value array and find_last. 2000 keys in 256 buckets must still
// follow the low 8 bits of the hash, so a table that grew its bucket count with its size would
// fail here.
TEST_F(DsMapTest, IterationFollowsBucketsThenInsertionOrder) {
  struct Case {
    int buckets;  // 0: the default
    int keys;
  };
  for (const Case c : {Case{0, 3}, Case{0, 300}, Case{0, 2000}, Case{4, 100}, Case{1, 40}, Case{100, 500}}) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets, " + std::to_string(c.keys) + " keys");
    DS_FreeAll();
    // The bucket is the hash masked by the count less one, which needs a power of two. 100 buckets
    // become 128, giving mask 127, while 4 gives mask 3 and 1 gives mask 0, which puts every key
    // in one bucket.
    const V map = c.buckets > 0 ? Call("ds_map_create", {V(c.buckets)}) : Call("ds_map_create");
    // A non-power-of-two count is rounded up to one.
    const uint32_t mask = c.buckets == 0 ? 255u : c.buckets == 100 ? 127u : static_cast<uint32_t>(c.buckets - 1);
    EXPECT_EQ(static_cast<uint32_t>(DsMap_Get(map.Index())->BucketCount()), mask + 1);
    std::vector<V> inserted;
    for (int i = 0; i < c.keys; ++i) {
      // Odd steps give strings and even steps whole reals, for example "k5" for 5 and 2.0 for 4.
      // No key repeats, so each add stores an entry and the map ends up with c.keys of them.
      inserted.push_back(i % 2 ? V(("k" + std::to_string(i)).c_str()) : V(i * 0.5));
      Call("ds_map_add", {map, inserted.back(), V(i)});
    }
    std::vector<size_t> order(inserted.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts insertion positions by bucket number. The sort has to be stable: keys of one bucket
    // compare as equal here, and only stability keeps them in the order they were added.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return (ReferenceHash(inserted[a]) & mask) < (ReferenceHash(inserted[b]) & mask);
    });
    const std::vector<V> walked = Walk(map);
    ASSERT_EQ(walked.size(), inserted.size());
    for (size_t i = 0; i < order.size(); ++i) {
      ASSERT_EQ(RValue_Compare(walked[i].raw(), inserted[order[i]].raw(), 0, false), 0) << i;
    }
    const V keys = Call("ds_map_keys_to_array", {map});
    const V values = Call("ds_map_values_to_array", {map});
    ASSERT_EQ(keys.raw()->arr->length, c.keys);
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(RValue_Compare(&keys.raw()->arr->items[i], inserted[order[i]].raw(), 0, false), 0);
      // Each value is the position at which its key was added, so the value array must read
      // exactly like the sorted positions. That also proves keys and values are listed in the same
      // order.
      EXPECT_EQ(values.raw()->arr->items[i].real, static_cast<double>(order[i]));
    }
    if (!order.empty()) {
      EXPECT_EQ(RValue_Compare(Call("ds_map_find_last", {map}).raw(), inserted[order.back()].raw(), 0, false), 0);
    }
  }
}

TEST_F(DsMapTest, DeletionKeepsTheOrderOfTheRest) {
  // Two buckets make chains of many keys, so the deletes take entries from within chains and not
  // just lone ones. Keys 0, 3, up to 48 go, which is 17 of 50, and the remaining 33 must appear as
  // in the walk taken before. Deleting an absent key must change nothing.
  const V map = Call("ds_map_create", {V(2)});
  for (int i = 0; i < 50; ++i) Call("ds_map_add", {map, V(i), V(i)});
  std::vector<V> before = Walk(map);
  for (int i = 0; i < 50; i += 3) Call("ds_map_delete", {map, V(i)});
  Call("ds_map_delete", {map, V("absent")});
  std::vector<V> expected;
  for (const V& k : before) {
    if (static_cast<int>(k.Real()) % 3 != 0) expected.push_back(k);
  }
  const std::vector<V> after = Walk(map);
  ASSERT_EQ(after.size(), expected.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].Real(), expected[i].Real());
}

TEST_F(DsMapTest, SetChecksKeyKindsAndAddDoesNot) {
  struct Case {
    const char* what;
    V key;
    bool addable;  // ds_map_add takes it (it hashes the payload) without an error
  };
  const Case cases[] = {
      {"vec3", V::Kind(VALUE_VEC3, 0x10), true},
      {"vec4", V::Kind(VALUE_VEC4, 0x20), true},
      {"vec44", V::Kind(VALUE_VEC44, 0x30), true},
      {"accessor", V::Kind(VALUE_ACCESSOR, 0), true},
      {"null", V::Kind(VALUE_NULL, 0), false},
      {"iterator", V::Kind(VALUE_ITERATOR, 0), false},
      {"unset", V::Kind(VALUE_UNSET, 0), false},
      {"kind 16", V::Kind(16, 0), false},
  };
  // Both set forms must reject the key before touching the map, hence the size check ahead of any
  // add. Only the kinds marked addable are then passed to ds_map_add; for the others just the
  // refusal by set is tested.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FreeAll();
    const V map = Call("ds_map_create");
    EXPECT_EQ(ErrorOf("ds_map_set", {map, c.key, V(1)}), "Illegal key type for ds_map");
    EXPECT_EQ(ErrorOf("ds_map_set_post", {map, c.key, V(1)}), "Illegal key type for ds_map");
    EXPECT_EQ(Call("ds_map_size", {map}).Real(), 0) << "a refused set changes nothing";
    if (c.addable) {
      // The value comparison orders none of these kinds, so such a key is
      // stored but never found again.
      EXPECT_EQ(Call("ds_map_add", {map, c.key, V(1)}).Real(), 1);
      EXPECT_EQ(Call("ds_map_size", {map}).Real(), 1);
    }
  }
  const V map = Call("ds_map_create");
  // The kinds that set must accept, undefined and references included. ErrorOf gives an empty text
  // when the call raises no error.
  for (const V& key : {V(1), V("s"), V::Int32(3), V::Int64(4), V::Bool(false), V(), V::Ref(REFTYPE_DS_LIST, 2)}) {
    EXPECT_EQ(ErrorOf("ds_map_set", {map, key, V(1)}), "") << key.kind();
  }
}

TEST_F(DsMapTest, AddSetReplaceAndTheirResults) {
  const V map = Call("ds_map_create");
  EXPECT_EQ(Call("ds_map_add", {map, V("k"), V(1)}).Real(), 1);
  EXPECT_EQ(Call("ds_map_add", {map, V("k"), V(2)}).Real(), 0);
  EXPECT_EQ(Call("ds_map_find_value", {map, V("k")}).Real(), 1) << "add keeps the first value";
  Call("ds_map_set", {map, V("k"), V(3)});
  EXPECT_EQ(Call("ds_map_find_value", {map, V("k")}).Real(), 3);
  EXPECT_EQ(Call("ds_map_set_post", {map, V("k"), V(4)}).Real(), 3) << "old value when present";
  EXPECT_EQ(Call("ds_map_set_post", {map, V("new"), V(5)}).Real(), 5) << "new value when added";
  // The pre form answers with the value just stored, whereas the post form above answers with the
  // one it displaced.
  EXPECT_EQ(Call("ds_map_set_pre", {map, V("k"), V(6)}).Real(), 6);
  // Replace stores the value either way; its result tells whether the key was there, 1 for "k" and
  // 0 for "r", which it has to add.
  EXPECT_EQ(Call("ds_map_replace", {map, V("k"), V(7)}).Real(), 1);
  EXPECT_EQ(Call("ds_map_replace", {map, V("r"), V(8)}).Real(), 0);
  EXPECT_EQ(Call("ds_map_find_value", {map, V("r")}).Real(), 8);
  // Set over an equal key takes the given key; replace keeps the stored one.
  Call("ds_map_add", {map, V::Int32(1), V("int")});
  Call("ds_map_replace", {map, V(1.0), V("replaced")});
  // Int32 1 and real 1.0 are the same key, so a find by value cannot show which of them is stored.
  // The kind in the entry can: it stays int32 after replace and turns real after set.
  EXPECT_EQ(DsMap_Get(map.Index())->Find(V(1).raw())->key.kind, static_cast<uint32_t>(VALUE_INT32));
  Call("ds_map_set", {map, V(1.0), V("set")});
  EXPECT_EQ(DsMap_Get(map.Index())->Find(V(1).raw())->key.kind, static_cast<uint32_t>(VALUE_REAL));
  // Four keys remain: "k", "new", "r" and the number 1, which was added once and then overwritten
  // twice.
  EXPECT_EQ(Call("ds_map_size", {map}).Real(), 4);
  EXPECT_EQ(Call("ds_map_empty", {map}).Real(), 0);
  Call("ds_map_delete", {map, V(1)});
  EXPECT_EQ(Call("ds_map_exists", {map, V(1)}).Real(), 0);
  EXPECT_TRUE(Call("ds_map_find_value", {map, V(1)}).IsUndefined());
  EXPECT_TRUE(Call("ds_map_is_map", {map, V(1)}).IsUndefined());
}

TEST_F(DsMapTest, MarkedChildrenAndTheirErrors) {
  const V map = Call("ds_map_create");
  const V child = Call("ds_map_create");
  const V list = Call("ds_list_create");
  EXPECT_EQ(Call("ds_map_add_map", {map, V("m"), child}).Real(), 1);
  EXPECT_EQ(Call("ds_map_add_list", {map, V("l"), list}).Real(), 1);
  EXPECT_EQ(Call("ds_map_is_map", {map, V("m")}).Real(), 1);
  EXPECT_EQ(Call("ds_map_is_list", {map, V("m")}).Real(), 0);
  EXPECT_EQ(Call("ds_map_is_list", {map, V("l")}).Real(), 1);
  const V got = Call("ds_map_find_value", {map, V("m")});
  // Compares the whole kind word and not just kind(), so that a leftover mark bit would show up.
  EXPECT_EQ(got.kindWord(), static_cast<uint32_t>(VALUE_REF)) << "the reference comes back without marks";
  EXPECT_EQ(got.Index(), child.Index());

  // Valid indices run below the table's count, so the count itself is the first invalid one, and
  // the error text reports it as the maximum. Both counts are read after the creations above so
  // that they are current.
  const int noList = DsListTable.count;
  const int noMap = DsMapTable.count;
  EXPECT_EQ(ErrorOf("ds_map_add_list", {map, V("x"), V(noList)}),
            "ds_map_add_list argument 3 invalid reference to (ds_list) - requested " + std::to_string(noList) +
                " max is " + std::to_string(noList));
  EXPECT_EQ(ErrorOf("ds_map_add_map", {map, V("x"), V(-1)}),
            "ds_map_add_map argument 3 invalid reference to (ds_map) - requested -1 max is " + std::to_string(noMap));
  EXPECT_EQ(ErrorOf("ds_map_replace_list", {map, V("x"), V(noList)}), "Invalid list index for value");
  // A map marked as its own child is refused, with an error separate from the one for an index
  // that does not exist.
  EXPECT_EQ(ErrorOf("ds_map_replace_map", {map, V("x"), map}), "Unable to use same map for replace");
  EXPECT_EQ(ErrorOf("ds_map_replace_map", {map, V("x"), V(noMap)}), "Invalid map index for value");
  EXPECT_EQ(Call("ds_map_exists", {map, V("x")}).Real(), 0) << "refused calls add nothing";

  // Deleting the key leaves the child; clearing destroys the marked ones.
  const V other = Call("ds_map_create");
  EXPECT_EQ(Call("ds_map_replace_map", {map, V("o"), other}).Real(), 0);
  Call("ds_map_delete", {map, V("o")});
  EXPECT_EQ(Call("ds_exists", {other, V(DS_TYPE_MAP)}).Real(), 1);
  // The keys "m" and "l" are still marked at this point, so the clear takes the child map and the
  // list with it. The map itself stays usable, as the calls after it rely on.
  Call("ds_map_clear", {map});
  EXPECT_EQ(Call("ds_exists", {child, V(DS_TYPE_MAP)}).Real(), 0);
  EXPECT_EQ(Call("ds_exists", {list, V(DS_TYPE_LIST)}).Real(), 0);
  EXPECT_EQ(Call("ds_exists", {map, V(DS_TYPE_MAP)}).Real(), 1);
  EXPECT_EQ(DsMap_Get(map.Index())->BucketCount(), 256) << "clearing keeps the bucket count";
  // Destroying a map destroys its marked children too.
  const V list2 = Call("ds_list_create");
  Call("ds_map_replace_list", {map, V("l2"), list2});
  Call("ds_map_destroy", {map});
  EXPECT_EQ(Call("ds_exists", {list2, V(DS_TYPE_LIST)}).Real(), 0);
}

// ds_map_find_next as defined: walk from the first entry to the first entry
// with the key's hash that compares equal, and answer the next key.
V ReferenceFindNext(CDS_Dictionary* map, const V& key) {
  // The hash is needed as well as the comparison: at precision 0.3 the key 2.1 compares equal to a
  // stored 2.0, but must not be found through it. Undefined is the answer both for a key that is
  // not there and for the last key.
  const uint32_t hash = DsValue_Hash(key.raw());
  for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    if (RValue_Compare(&n->entry.key, key.raw(), DsPrecision, false) == 0 && static_cast<uint32_t>(n->hash) == hash) {
      DsMapNode* next = map->Next(n);
      return next != nullptr ? V(next->entry.key) : V();
    }
  }
  return V();
}

V ReferenceFindPrevious(CDS_Dictionary* map, const V& key) {
  // There is no hash test here, so the first entry in walk order that lies within the precision
  // wins, whatever its bucket. With 0.3 and the probe 2.1, stored keys 2.0 and 2.25 both match,
  // and the one walked first decides the answer. A match on the very first entry has nothing
  // before it and gives undefined.
  DsMapNode* before = nullptr;
  for (DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    if (RValue_Compare(&n->entry.key, key.raw(), DsPrecision, false) == 0) {
      return before != nullptr ? V(before->entry.key) : V();
    }
    before = n;
  }
  return V();
}

// Decides whether two answers are the same key. NaN needs its own test because it does not compare
// equal to itself in the usual way. Equal strings may sit in different records with different
// pointers, so when the bits differ an exact comparison settles it.
bool SameAnswer(const V& a, const V& b) {
  if (a.kind() != b.kind()) return false;
  if (a.IsUndefined()) return true;
  if (a.kind() == VALUE_REAL && std::isnan(a.raw()->real)) return std::isnan(b.raw()->real);
  return a.raw()->bits == b.raw()->bits || RValue_Compare(a.raw(), b.raw(), 0, false) == 0;
}

TEST_F(DsMapTest, FindNextAndPreviousGiveTheAnswersOfTheirWalks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int buckets;
    int keys;
    double precision;
  };
  // The cases pick the way the lookup goes: 40 keys stay on the chains, 3000 over 256 buckets use
  // the index, and one bucket puts all keys in a single chain. The real keys lie 0.25 apart, so at
  // a precision of 0.3 neighbours compare equal and find_previous has several candidates.
  const Case cases[] = {
      {"small map, chains", 256, 40, 1e-08},
      {"large map, lookup index", 256, 3000, 1e-08},
      {"one bucket", 1, 200, 1e-08},
      {"coarse precision", 16, 500, 0.3},
      {"zero precision", 64, 300, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_FreeAll();
    // The map is filled at the normal precision in every case, which also undoes what the previous
    // case left behind. Only the lookups further down run at the case's own precision.
    DsPrecision = 1e-08;
    const V map = Call("ds_map_create", {V(c.buckets)});
    std::vector<V> probes;
    uint32_t x = 99;
    for (int i = 0; i < c.keys; ++i) {
      // A generator with a fixed seed, wrapping at 32 bits, so every run builds the same map and a
      // failure can be repeated.
      x = x * 1664525u + 1013904223u;
      // The top four bits range from 0 to 15, so about 5 in 16 keys are strings from "s0" to
      // "s999"; the rest are reals from 0 to 499.75. Repeats do occur: add refuses them, but they
      // are still probed.
      V key = (x >> 28) < 5 ? V(("s" + std::to_string(x % 1000)).c_str()) : V(static_cast<double>(x % 2000) / 4.0);
      Call("ds_map_add", {map, key, V(i)});
      probes.push_back(key);
      // A near miss for each real: 0.1 away compares equal at precision 0.3 but has another hash,
      // which is where find_next and find_previous must differ.
      probes.push_back(V(key.kind() == VALUE_REAL ? key.Real() + 0.1 : 3.0));
    }
    // NaN keys never equal each other at a non-zero precision: several land
    // in one hash group, and precision 0 makes them equal afterwards.
    for (int i = 0; i < 3; ++i) Call("ds_map_add", {map, V(nan), V(i)});
    Call("ds_map_add", {map, V(0.0), V(-1)});
    Call("ds_map_add", {map, V(-0.0), V(-2)});
    for (const V& extra : {V(nan), V(0.0), V(-0.0), V("absent"), V(), V::Int32(7), V::Bool(true), V(1e300)}) {
      probes.push_back(extra);
    }
    // Deleting some entries unlinks them from chains and hash groups.
    for (size_t i = 0; i < probes.size(); i += 7) Call("ds_map_delete", {map, probes[i]});
    // Switched only after the adds and deletes, so that lookups run over keys stored under another
    // precision, such as several NaN entries that now count as equal at 0.
    DsPrecision = c.precision;
    CDS_Dictionary* m = DsMap_Get(map.Index());
    // Adds every key still stored, so the first and last entries and the survivors of the deletes
    // are sure to be probed.
    for (DsMapNode* n = m->First(); n != nullptr; n = m->Next(n)) probes.push_back(V(n->entry.key));
    for (const V& p : probes) {
      ASSERT_TRUE(SameAnswer(Call("ds_map_find_next", {map, p}), ReferenceFindNext(m, p))) << p.Real() << " " << p.Text();
      ASSERT_TRUE(SameAnswer(Call("ds_map_find_previous", {map, p}), ReferenceFindPrevious(m, p)));
    }
    // Chained as scripts iterate: each step passes the key the last step
    // handed out (the lookup's shortcut for that key must agree too).
    for (const double precision : {c.precision, 0.0, 1e-08}) {
      // The same map is walked under different precisions in turn, so nothing the lookup remembers
      // from one walk may spoil the answers of the next.
      DsPrecision = precision;
      V key = Call("ds_map_find_first", {map});
      // The step limit is needed because a walk may never end. At precision 0 the NaN keys are
      // equal, so asking for the one after the second NaN finds the first again and answers with
      // the second once more.
      for (int step = 0; step <= m->Size() && !key.IsUndefined(); ++step) {
        const V next = Call("ds_map_find_next", {map, key});
        ASSERT_TRUE(SameAnswer(next, ReferenceFindNext(m, key))) << step;
        key = next;
      }
    }
  }
}

TEST_F(DsMapTest, FindNextAndPreviousAtTheEnds) {
  const V map = Call("ds_map_create");
  EXPECT_TRUE(Call("ds_map_find_first", {map}).IsUndefined());
  EXPECT_TRUE(Call("ds_map_find_last", {map}).IsUndefined());
  Call("ds_map_add", {map, V("a"), V(1)});
  Call("ds_map_add", {map, V("b"), V(2)});
  Call("ds_map_add", {map, V("c"), V(3)});
  const V first = Call("ds_map_find_first", {map});
  const V last = Call("ds_map_find_last", {map});
  EXPECT_TRUE(Call("ds_map_find_next", {map, last}).IsUndefined());
  EXPECT_TRUE(Call("ds_map_find_previous", {map, first}).IsUndefined());
  EXPECT_TRUE(Call("ds_map_find_next", {map, V("zz")}).IsUndefined());
  EXPECT_TRUE(Call("ds_map_find_previous", {map, V("zz")}).IsUndefined());
  // Going one forward and one back must return to the start, whichever order the three letters
  // hash into.
  EXPECT_EQ(Call("ds_map_find_previous", {map, Call("ds_map_find_next", {map, first})}).Text(), first.Text());
}

TEST_F(DsMapTest, KeysAndValuesToArray) {
  const V map = Call("ds_map_create");
  Call("ds_map_add", {map, V("a"), V(1)});
  Call("ds_map_add", {map, V("b"), V(2)});
  Call("ds_map_add", {map, V("c"), V(3)});
  // A given array: appended after its elements, the same array comes back.
  V array = Call("ds_map_keys_to_array", {Call("ds_map_create")});
  EXPECT_EQ(array.kind(), VALUE_ARRAY);
  EXPECT_EQ(array.raw()->arr->length, 0) << "an empty map gives an empty array";
  // Gives the array the elements 100 to 104, so that the three keys have to land at 5 to 7 and any
  // overwriting of the front would show.
  for (int i = 0; i < 5; ++i) RValue_ArraySetElement(array.raw(), V(100 + i).raw(), nullptr, i);
  const V result = Call("ds_map_keys_to_array", {map, array});
  EXPECT_EQ(result.raw()->arr, array.raw()->arr);
  ASSERT_EQ(result.raw()->arr->length, 8);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(result.raw()->arr->items[i].real, 100 + i);
  std::vector<std::string> keys;
  for (int i = 5; i < 8; ++i) keys.emplace_back(result.raw()->arr->items[i].str->text);
  // The order of the letters depends on their hashes, so the first is checked against find_first
  // and the whole set only after sorting.
  EXPECT_EQ(keys[0], Call("ds_map_find_first", {map}).Text());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  const V values = Call("ds_map_values_to_array", {map});
  EXPECT_EQ(values.raw()->arr->length, 3);
  EXPECT_EQ(ErrorOf("ds_map_values_to_array", {map, V(1)}), "expected array got number\n");
}

TEST_F(DsMapTest, CopyRehashesInTheSourcesOrder) {
  const V a = Call("ds_map_create", {V(8)});
  const V b = Call("ds_map_create", {V(2)});
  const V child = Call("ds_map_create");
  // The child is marked in both maps before the copy. The copy drops the old entries of b, "mine"
  // among them, and the child has to survive that; the size of 31 is the 30 numbers plus "child".
  for (int i = 0; i < 30; ++i) Call("ds_map_add", {a, V(i), V(i * 10)});
  Call("ds_map_add_map", {a, V("child"), child});
  Call("ds_map_add_map", {b, V("mine"), child});
  Call("ds_map_copy", {b, a});
  EXPECT_EQ(Call("ds_exists", {child, V(DS_TYPE_MAP)}).Real(), 1) << "copy frees without destroying children";
  EXPECT_EQ(Call("ds_map_size", {b}).Real(), 31);
  EXPECT_EQ(DsMap_Get(b.Index())->BucketCount(), 2) << "the destination keeps its buckets";
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Call("ds_map_find_value", {b, V(i)}).Real(), i * 10);
  EXPECT_EQ(Call("ds_map_is_map", {b, V("child")}).Real(), 1) << "marks are copied";
  const std::vector<V> walked = Walk(b);
  // With two buckets only the lowest hash bit chooses the bucket, so along the walk that bit may
  // go from 0 to 1 but never back.
  for (size_t i = 1; i < walked.size(); ++i) {
    EXPECT_LE(DsValue_Hash(walked[i - 1].raw()) & 1u, DsValue_Hash(walked[i].raw()) & 1u);
  }
  Call("ds_map_copy", {a, a});
  EXPECT_EQ(Call("ds_map_size", {a}).Real(), 0) << "a copy onto itself empties the map";
}

TEST_F(DsMapTest, LargeMapsStayConsistentThroughAddsDeletesAndSets) {
  const V map = Call("ds_map_create");
  constexpr int kKeys = 20000;
  for (int i = 0; i < kKeys; ++i) Call("ds_map_add", {map, V(("key" + std::to_string(i)).c_str()), V(i)});
  for (int i = 0; i < kKeys; i += 2) Call("ds_map_delete", {map, V(("key" + std::to_string(i)).c_str())});
  for (int i = 0; i < kKeys; i += 4) Call("ds_map_set", {map, V(("key" + std::to_string(i)).c_str()), V(-i)});
  // Of 20000 keys the 10000 even ones are deleted and every fourth, 5000 in all, is set again,
  // leaving 15000. So key 7 still holds 7, key 8 holds -8 and key 6 is gone.
  EXPECT_EQ(Call("ds_map_size", {map}).Real(), kKeys / 2 + kKeys / 4);
  for (int i = 0; i < kKeys; ++i) {
    const V v = Call("ds_map_find_value", {map, V(("key" + std::to_string(i)).c_str())});
    if (i % 4 == 0) {
      ASSERT_EQ(v.Real(), -i);
    } else if (i % 2 == 0) {
      ASSERT_TRUE(v.IsUndefined()) << i;
    } else {
      ASSERT_EQ(v.Real(), i);
    }
  }
  EXPECT_EQ(Walk(map).size(), static_cast<size_t>(kKeys / 2 + kKeys / 4));
}

TEST_F(DsMapTest, ATextHoldingAZeroByteIsTheKeyOfTheTextBeforeIt) {
  // Keys compare and hash up to the first zero byte, whatever the record's
  // length says; the lookup index must agree with the chains on that.
  struct Case {
    const char* what;
    const char* plain;
    const char* bytes;  // the same text, then a zero byte and more
    size_t length;
  };
  const Case cases[] = {
      {"short", "abc", "abc\0def", 7},
      {"past 16 bytes", "a longer key text", "a longer key text\0and a tail", 29},
      {"zero first", "", "\0x", 2},
      {"a tail past 16 bytes", "abc", "abc\0a tail past sixteen bytes", 33},
  };
  for (const Case& c : cases) {
    RValue raw;
    raw.flags = 0;
    raw.kind = VALUE_STRING;
    raw.str = CountedString_New(c.bytes, c.length);
    const V withZero(raw);
    RValue_Free(&raw);
    // Without fillers the lookups go through the chains, with 600 through the index. The assert on
    // the index pointer makes sure that each pass really takes its own path.
    for (const int fillers : {0, 600}) {
      SCOPED_TRACE(std::string(c.what) + (fillers ? ", indexed" : ", chains"));
      DS_FreeAll();
      const V map = Call("ds_map_create");
      for (int i = 0; i < fillers; ++i) Call("ds_map_add", {map, V(("filler" + std::to_string(i)).c_str()), V(i)});
      ASSERT_EQ(DsMap_Get(map.Index())->m_table->index != nullptr, fillers > 0);
      EXPECT_EQ(Call("ds_map_add", {map, V(c.plain), V("plain")}).Real(), 1);
      EXPECT_EQ(Call("ds_map_find_value", {map, withZero}).Text(), "plain");
      EXPECT_EQ(Call("ds_map_add", {map, withZero, V("second")}).Real(), 0);
      // Deletes the plain entry by way of the longer text. The add that follows then turns the
      // roles round: now the stored key carries the zero byte and the plain text has to find it.
      Call("ds_map_delete", {map, withZero});
      EXPECT_TRUE(Call("ds_map_find_value", {map, V(c.plain)}).IsUndefined());
      EXPECT_EQ(Call("ds_map_add", {map, withZero, V("zero")}).Real(), 1);
      EXPECT_EQ(Call("ds_map_find_value", {map, V(c.plain)}).Text(), "zero");
    }
  }
}

TEST_F(DsMapTest, LookupIndexAgreesWithAPlainMapThroughAddsSetsDeletesAndClears) {
  // Keys of several kinds found through other records and kinds, deletes
  // closing gaps in the index, freed nodes reused by later adds.
  constexpr int kKeys = 6000;
  std::vector<V> keys;
  std::vector<std::string> names;
  for (int i = 0; i < kKeys; ++i) {
    // Multiples of 3 become string keys, the odd ones with a longer text, such as "key 9 with a
    // longer tail". The other names are not used as keys; they keep both vectors aligned by i.
    names.push_back(i % 3 == 0 ? "key " + std::to_string(i) + (i % 2 ? " with a longer tail" : "")
                               : std::to_string(i * 0.25));
    keys.push_back(i % 3 == 0 ? V(names.back().c_str()) : V(i * 0.25));
  }
  // The same key as another kind (int32, int64, bool) or another record.
  auto alias = [&](int i) {
    if (i % 3 == 0) return V(names[static_cast<size_t>(i)].c_str());
    // Key i holds i * 0.25, so a multiple of 4 is a whole number and can be given as an integer: 8
    // is 2.0 and becomes int32 2, 20 is 5.0 and becomes int64 5. A fractional key such as 10,
    // which is 2.5, comes back unchanged.
    if (i % 8 == 0) return V::Int32(i / 4);
    if (i % 8 == 4) return V::Int64(i / 4);
    if (i == 4) return V::Bool(true);
    return keys[static_cast<size_t>(i)];
  };
  CDS_Dictionary map;
  // The plain map the dictionary is held against, one slot per key. Stored values are step numbers
  // from 0 up, so a negative number can safely mean absent.
  std::vector<double> model(kKeys, -1);  // -1: absent
  uint32_t x = 12345;
  auto next = [&] {
    // A xorshift generator. Its state must not be 0, since it would then stay 0 for good; the
    // fixed seed makes the sequence repeatable.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  // Looks up every key through its alias, so an entry is often found by another kind or record
  // than the one that stored it. The count of present keys is then held against Size, which
  // catches leftovers that no lookup reaches.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    int present = 0;
    for (int i = 0; i < kKeys; ++i) {
      const V probe = alias(i);
      const DsMapEntry* e = map.Find(probe.raw());
      if (model[static_cast<size_t>(i)] < 0) {
        ASSERT_EQ(e, nullptr) << i;
      } else {
        ASSERT_NE(e, nullptr) << i;
        ASSERT_EQ(e->value.real, model[static_cast<size_t>(i)]) << i;
        ++present;
      }
    }
    ASSERT_EQ(map.Size(), present);
  };
  for (int round = 0; round < 3; ++round) {
    // 18000 random steps over 6000 keys touch most keys several times, so adds meet present keys
    // and deletes meet absent ones as well.
    for (int step = 0; step < 3 * kKeys; ++step) {
      const int i = static_cast<int>(next() % kKeys);
      const double value = step;
      const V key = (step & 1) ? alias(i) : keys[static_cast<size_t>(i)];
      switch (next() % 4) {
        case 0:
        case 1:
          // Add succeeds only for an absent key and otherwise keeps the old value, so the model
          // may change only in the first case. Two of the four draws are adds, which keeps the map
          // well filled against one draw each of set and delete.
          ASSERT_EQ(map.Add(key.raw(), V(value).raw()), model[static_cast<size_t>(i)] < 0) << i;
          if (model[static_cast<size_t>(i)] < 0) model[static_cast<size_t>(i)] = value;
          break;
        case 2:
          map.Set(key.raw(), V(value).raw(), nullptr);
          model[static_cast<size_t>(i)] = value;
          break;
        default:
          ASSERT_EQ(map.Delete(key.raw()), model[static_cast<size_t>(i)] >= 0) << i;
          model[static_cast<size_t>(i)] = -1;
      }
    }
    // Without an index the checks would only exercise the bucket chains.
    ASSERT_NE(map.m_table->index, nullptr);
    check("after the mixed steps");
    CDS_Dictionary copy;
    copy.CopyFrom(&map);
    // The check lambda reads map, so the tables are exchanged to make it look at the copy's. They
    // must be swapped back before the copy goes out of scope, or map would be left with the copied
    // table and the original would go with the copy.
    std::swap(copy.m_table, map.m_table);  // the copy's index and nodes answer the same
    check("in a copy");
    std::swap(copy.m_table, map.m_table);
    if (round == 1) {
      map.Clear();
      // The model is emptied along with the map, so the third round starts from nothing and runs
      // on a cleared table.
      std::fill(model.begin(), model.end(), -1);
      check("after a clear");
    }
  }
}

TEST_F(DsMapTest, IndexSlotsSharingATagAndAHomeKeepTheirGroupsApart) {
  // A slot holds only 16 bits of its group's hash: a key whose slot tag
  // matches another's must still get a group of its own (a group walk of
  // only the key's own hash), and both must stay reachable as they come
  // and go.
  CDS_Dictionary map;
  for (int i = 0; i < 1000; ++i) map.Add(V(("filler" + std::to_string(i)).c_str()).raw(), V(-1).raw());
  ASSERT_NE(map.m_table->index, nullptr);
  const uint32_t capacity = map.m_table->indexCapacity;
  // For a power of two, counting trailing zeros gives its logarithm, so the shift keeps just
  // enough top bits of the product to number the slots. A capacity of 4096 has 12, giving a shift
  // of 20 and homes from 0 to 4095. The formula has to match the map's own placement, or the pairs
  // chosen below would not collide.
  const uint32_t shift = 32 - static_cast<uint32_t>(__builtin_ctz(capacity));
  auto home = [&](uint32_t hash) { return (hash * 0x9E3779B1u) >> shift; };

  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::pair<uint32_t, std::string>> seen;
  // Sixteen lists per home, chosen by bits 12 to 15 of the hash. Home 5 with hash 0x1234A678 has
  // 0xA in those bits and goes to list 5 * 16 + 10 = 90. This keeps the search for pairs from
  // comparing every text with every other.
  std::vector<std::vector<size_t>> bySlot(static_cast<size_t>(capacity) << 4);
  for (int i = 0; pairs.size() < 8 && i < 400000; ++i) {
    const std::string text = "probe " + std::to_string(i);
    const uint32_t hash = DsValue_IndexHash(V(text.c_str()).raw());
    // Same home and the same top 4 bits of the tag: a 16th of the rest to check.
    std::vector<size_t>& near = bySlot[(static_cast<size_t>(home(hash)) << 4) | ((hash >> 12) & 15u)];
    for (size_t j : near) {
      // The low 16 bits are the tag and must match, while the full hashes must differ: keys with
      // the same full hash would rightly share a group and prove nothing.
      if ((seen[j].first & 0xFFFFu) == (hash & 0xFFFFu) && seen[j].first != hash) {
        pairs.emplace_back(seen[j].second, text);
        break;
      }
    }
    // Stores the position that the next line's entry is about to take in seen, so these two steps
    // must stay in this order.
    near.push_back(seen.size());
    seen.emplace_back(hash, text);
  }
  // The search stops after 400000 texts, so it could come up short; the rest of the test depends
  // on having all eight pairs.
  ASSERT_EQ(pairs.size(), 8u);

  for (size_t p = 0; p < pairs.size(); ++p) {
    SCOPED_TRACE(pairs[p].first + " / " + pairs[p].second);
    const V first(pairs[p].first.c_str());
    const V second(pairs[p].second.c_str());
    // Read afresh for each pair, since every earlier pair has left one key behind. Two new keys
    // must add exactly two groups.
    const uint32_t groups = map.m_table->indexGroups;
    EXPECT_EQ(map.Find(second.raw()), nullptr);
    ASSERT_TRUE(map.Add(first.raw(), V(1).raw()));
    // The first key now occupies a slot with the second key's tag and home, so a lookup that
    // trusted the tag alone would wrongly answer here.
    EXPECT_EQ(map.Find(second.raw()), nullptr);
    ASSERT_TRUE(map.Add(second.raw(), V(2).raw()));
    EXPECT_EQ(map.m_table->indexGroups, groups + 2) << "the second key joined the first one's group";
    EXPECT_EQ(map.Find(first.raw())->value.real, 1);
    EXPECT_EQ(map.Find(second.raw())->value.real, 2);
    // Alternate which one goes, so that both the group ahead and the one
    // behind lose their neighbour.
    const V& gone = p % 2 ? first : second;
    const V& kept = p % 2 ? second : first;
    ASSERT_TRUE(map.Delete(gone.raw()));
    EXPECT_EQ(map.Find(gone.raw()), nullptr);
    ASSERT_NE(map.Find(kept.raw()), nullptr);
    EXPECT_EQ(map.Find(kept.raw())->value.real, p % 2 ? 2 : 1);
  }
  // A grown index would assign new homes, and the pairs picked for the old capacity would no
  // longer collide. The size below is the 1000 fillers plus one survivor from each pair.
  EXPECT_EQ(map.m_table->indexCapacity, capacity) << "the slots moved: the pairs no longer share a home";
  EXPECT_EQ(map.Size(), 1000 + 8);
}

TEST_F(DsMapTest, KeysCraftedToShareACrcStillSpreadInTheLookupIndex) {
  // All of these land in one bucket and, without a keyed index, in one
  // lookup group: every add and find would walk all the others.
  const std::vector<std::string> texts = CrcCollidingTexts(65536);
  std::vector<V> keys;
  keys.reserve(texts.size());
  for (const std::string& t : texts) keys.emplace_back(t.c_str());
  const uint32_t shared = DsValue_Hash(keys[0].raw());
  // Confirms the premise: all keys have the same bucket hash, so they form a single chain whatever
  // the bucket count.
  for (const V& k : keys) ASSERT_EQ(DsValue_Hash(k.raw()), shared);

  CDS_Dictionary map;
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(map.Add(keys[i].raw(), V(static_cast<double>(i)).raw()));
  // The shared CRC cannot separate these keys, so a group count close to the number of keys shows
  // that the index is built on a different hash.
  ASSERT_NE(map.m_table->index, nullptr);
  // A keyed 32-bit hash of 65,536 keys meets itself about once.
  EXPECT_GT(map.m_table->indexGroups, 65000u);
  EXPECT_EQ(map.Add(keys[7].raw(), V(0.0).raw()), false);

  // Removes every second key, which takes entries out all along the one long chain. The loop after
  // it checks that the index lost exactly those and still leads to the right value for the rest.
  for (size_t i = 0; i < keys.size(); i += 2) ASSERT_TRUE(map.Delete(keys[i].raw()));
  for (size_t i = 0; i < keys.size(); ++i) {
    const DsMapEntry* e = map.Find(keys[i].raw());
    if (i % 2 == 0) {
      ASSERT_EQ(e, nullptr) << i;
    } else {
      ASSERT_NE(e, nullptr) << i;
      ASSERT_EQ(RValue_GetReal(&e->value), static_cast<double>(i));
    }
  }
  // One bucket: iteration is insertion order.
  size_t i = 1;
  // The survivors are the odd positions, so the values must read 1, 3, 5 and so on, with i moving
  // by 2 per node. After the last one, keys.size() - 1, i stands at keys.size() + 1, which proves
  // that no node was missing at the end.
  for (const DsMapNode* n = map.First(); n != nullptr; n = map.Next(n), i += 2) {
    ASSERT_EQ(RValue_GetReal(&n->entry.value), static_cast<double>(i));
  }
  EXPECT_EQ(i, keys.size() + 1);
}

}  // namespace

}  // namespace ds_map_test
