/*
 * Exercises a chained hash map and a hash set: bucket counts, hash values, iteration order,
 * growth, node reuse and refused memory. Much of the state has no accessor, so the containers'
 * bytes are copied into mirror structs and checked there. The keys are chosen to steer the chains:
 * multiples of 11 meet in one bucket of the initial 11, and a key type with a constant hash
 * collides at each table size. Some checks also name the positions in the map's header where it
 * allocates and frees, so they depend on that header's layout.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "core_test_support.h"
#include "trmmap.h"

using namespace core_test;

namespace hash_test {

// A key whose every value lands in one bucket.
struct SameHashKey {
    // Equality still compares the id, so keys that share a bucket remain distinct members.
    int id = 0;
    bool operator==(const SameHashKey&) const = default;
};
// The containers find this overload through the key's namespace. It also hides the global
// functions of the same name inside this namespace, which is why the hash test below writes
// ::TrmHashKey.
UINT TrmHashKey(const SameHashKey&) {
    return 42;
}

// A value that counts its lives.
struct Counted {
    // Shared by the whole program run, so a test must reset it before counting.
    static inline int live = 0;
    int value = 0;
    Counted() { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    // Assignment leaves the count alone, because it replaces the value of an object that is
    // already alive.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

using IntMap = TrmMapEx<int, int, int, int>;

// The documented fields of a map, read from its bytes.
struct MapFields {
    void* buckets;
    // Holds the planned size even while buckets is null.
    INT tableSize;
    INT count;
    void* freeList;
    void* blocks;
    INT blockSize;
    BYTE warned;
    BYTE valuesNotOwned;
};

// The members of MapFields must keep the map's order and widths. They take 38 bytes, padded to 40
// on a 64-bit build, and the assertion stops the build if the map's size changes.
template <class M>
MapFields FieldsOfMap(const M& map) {
    static_assert(sizeof(M) == 40);
    MapFields fields;
    std::memcpy(&fields, &map, sizeof fields);
    return fields;
}

std::vector<int> KeysInOrder(const IntMap& map) {
    std::vector<int> keys;
    TrmPosition position = map.GetStartPosition();
    // GetNextAssoc() moves the position on and sets it to null after the last entry. An empty map
    // starts at null and yields no keys.
    while (position) {
        int* key;
        int* value;
        map.GetNextAssoc(position, key, value);
        keys.push_back(*key);
    }
    return keys;
}

class HashTest : public CoreTest {};

TEST_F(HashTest, BucketCountsComeFromThePrimeTable) {
    struct Case {
        ULONGLONG requested;
        UINT buckets;
    };
    // The chosen prime lies near the top of the requested leading digit's range: 100 and 101 both
    // give 199, and 1000 gives 1999. The largest count is 1000003. The last case has no bits in
    // its low 32, so it ends at 19 just as 0 does.
    const Case cases[] = {{0, 19},         {1, 7},           {9, 7},           {10, 19},         {11, 19},
                          {99, 97},        {100, 199},       {101, 199},       {499, 499},       {999, 997},
                          {1000, 1999},    {1021, 1999},     {99999, 99991},   {999999, 999983}, {1000000, 1000003},
                          {1000002, 1000003}, {1000003, 1000003}, {ULONGLONG{1} << 32, 19}};
    for (const Case& c : cases) {
        EXPECT_EQ(TrmHashTableSize(c.requested), c.buckets) << c.requested;
        // A count fed back in must return itself, or a table would change size each time its own
        // size was requested.
        EXPECT_EQ(TrmHashTableSize(c.buckets), c.buckets) << "fixed point " << c.buckets;
    }
}

TEST_F(HashTest, KeysHashAsDocumented) {
    EXPECT_EQ(::TrmHashKey(LONGLONG{0}), 150889u);
    EXPECT_EQ(::TrmHashKey(LONGLONG{1}), 154985u);
    EXPECT_EQ(::TrmHashKey(LONGLONG{-100}), 4294708585u);
    // An int hashes to its own bits, which lets the tests below choose buckets: 22 and 33 both
    // leave 0 modulo 11.
    EXPECT_EQ(::TrmHashKey(-5), static_cast<UINT>(-5));
    // Both string forms must agree, or a key stored as one could not be found through the other.
    EXPECT_EQ(::TrmHashKey(TrmStringW(u"ab")), ::TrmHashKey(u"ab"));
}

TEST_F(HashTest, MapKeepsItsDocumentedFieldsAndAllocatesOnFirstInsertion) {
    IntMap map;
    MapFields fields = FieldsOfMap(map);
    EXPECT_EQ(fields.buckets, nullptr);
    EXPECT_EQ(fields.tableSize, 11);
    EXPECT_EQ(fields.count, 0);
    EXPECT_EQ(fields.blockSize, 10);
    EXPECT_EQ(fields.warned + fields.valuesNotOwned, 0);
    // A block size of 1 << 32 does not fit the INT field, and the map falls back to 10.
    EXPECT_EQ(FieldsOfMap(IntMap(INT_PTR{1} << 32)).blockSize, 10);

    map[4] = 40;
    fields = FieldsOfMap(map);
    EXPECT_NE(fields.buckets, nullptr);
    EXPECT_EQ(fields.count, 1);
    const auto allocs = CallsFrom("trmmap.h", TrmMemOp::Alloc);
    ASSERT_EQ(allocs.size(), 1u);
    // Eleven bucket pointers of 8 bytes make 88. This is the only allocation recorded under the
    // map's header; the node block does not show up there.
    EXPECT_EQ(allocs[0].size, 11 * sizeof(void*));
    EXPECT_EQ(allocs[0].flag, 1);
    // The fault test further down aims at this same position, so the two numbers must change
    // together.
    EXPECT_EQ(allocs[0].line, 557);
}

TEST_F(HashTest, RequestedTableSizesAreNormalisedOnlyWhileEmpty) {
    struct Case {
        ULONGLONG requested;
        INT tableSize;
    };
    // A request for 11 stays at 11, the size a new map already has, although TrmHashTableSize(11)
    // answers 19.
    for (const Case& c : {Case{101, 199}, Case{1021, 1999}, Case{499, 499}, Case{11, 11}}) {
        IntMap map;
        map.InitHashTable(c.requested, false);
        EXPECT_EQ(FieldsOfMap(map).tableSize, c.tableSize);
        EXPECT_EQ(FieldsOfMap(map).buckets, nullptr);
    }
    IntMap filled;
    filled[1] = 1;
    // With an entry present the request is ignored, since a new size would leave that entry in the
    // wrong bucket.
    filled.InitHashTable(101, true);
    EXPECT_EQ(FieldsOfMap(filled).tableSize, 11);
}

TEST_F(HashTest, LookupsFindInsertReplaceAndRemove) {
    TrmMapEx<TrmStringW, const TrmStringW&, int, int> map;
    map.SetAt(TrmStringW(u"one"), 1);
    map.SetAt(TrmStringW(u"two"), 2);
    // Setting an existing key replaces its value, so the count stays at 2.
    map.SetAt(TrmStringW(u"one"), 11);
    EXPECT_EQ(map.GetCount(), 2);
    int value = 0;
    EXPECT_TRUE(map.Lookup(TrmStringW(u"one"), value));
    EXPECT_EQ(value, 11);
    EXPECT_FALSE(map.Lookup(TrmStringW(u"three"), value));
    EXPECT_TRUE(map.Contains(TrmStringW(u"two")));
    ASSERT_NE(map.PLookup(TrmStringW(u"two")), nullptr);
    EXPECT_EQ(*map.PLookup(TrmStringW(u"two")), 2);
    EXPECT_TRUE(map.RemoveKey(TrmStringW(u"two")));
    EXPECT_FALSE(map.RemoveKey(TrmStringW(u"two")));
    EXPECT_FALSE(map.Contains(TrmStringW(u"two")));
    EXPECT_EQ(map.PLookup(TrmStringW(u"two")), nullptr);
}

TEST_F(HashTest, IterationGoesByBucketAndLatestFirstWithinABucket) {
    IntMap map;
    for (int key : {1, 12, 2})
        map[key] = key;
    // Keys 1 and 12 share bucket 1, where the later 12 stands at the head; key 2 follows from
    // bucket 2.
    EXPECT_EQ(KeysInOrder(map), (std::vector<int>{12, 1, 2}));

    // A rehash relinks the old buckets in index order, each node at the head of its new chain.
    IntMap relinked;
    relinked[1] = 0;
    relinked[200] = 0;
    // Ten times 11 is 110, which becomes 199. Keys 1 and 200 sat in buckets 1 and 2 and now both
    // fall into bucket 1; 200 is relinked last and so comes first.
    EXPECT_TRUE(relinked.Rehash());
    EXPECT_EQ(FieldsOfMap(relinked).tableSize, 199);
    EXPECT_EQ(KeysInOrder(relinked), (std::vector<int>{200, 1}));

    IntMap single;
    single[5] = 50;
    TrmPosition position = single.GetStartPosition();
    int* key;
    int* value;
    single.GetNextAssoc(position, key, value);
    EXPECT_EQ(*key, 5);
    EXPECT_EQ(*value, 50);
    EXPECT_EQ(position, nullptr);
    // Asking again from a null position is allowed and gives a null key.
    single.GetNextAssoc(position, key, value);
    EXPECT_EQ(key, nullptr);
}

TEST_F(HashTest, ALongChainGrowsTheTableTenfoldOnInsertingLookupsOnly) {
    IntMap map;
    for (int i = 0; i < 6; ++i)
        map[i * 11] = i;  // one chain of six: the first key sits at position 5
    EXPECT_EQ(FieldsOfMap(map).tableSize, 11);
    int value;
    // This walks the same long chain, but a plain lookup must not relink nodes.
    EXPECT_TRUE(map.Lookup(0, value));
    EXPECT_FALSE(map.RemoveKey(1));
    EXPECT_EQ(FieldsOfMap(map).tableSize, 11);

    int* key;
    int* found;
    // Key 0 is reached behind five others, which triggers the growth from 11 to 199 even though
    // nothing is added. The returned pointer must still lead to its value after the relinking.
    map.FindOrAdd(0, key, found);
    EXPECT_EQ(*found, 0);
    EXPECT_EQ(FieldsOfMap(map).tableSize, 199);
    EXPECT_EQ(map.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(map.Lookup(i * 11, value));
        EXPECT_EQ(value, i);
    }
}

TEST_F(HashTest, GrowthStopsAtTheLargestTableWithOneWarning) {
    TrmMapEx<SameHashKey, const SameHashKey&, int, int> map;
    // Growing cannot split this chain, so the long walks keep enlarging the table until it reaches
    // 1000003; from there the map only sets its warned flag.
    for (int i = 0; i < 12; ++i)
        map[SameHashKey{i}] = i;
    const MapFields fields = FieldsOfMap(map);
    EXPECT_EQ(fields.tableSize, 1000003);
    EXPECT_EQ(fields.warned, 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(map.Contains(SameHashKey{i}));
}

TEST_F(HashTest, NodesComeFromBlocksAndTheLastRemovalEmptiesTheMap) {
    IntMap map;
    int* first = &map[1];
    int* second = &map[2];
    // Two nodes taken one after the other from a fresh block lie exactly one node apart.
    EXPECT_EQ(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first),
              static_cast<std::ptrdiff_t>(sizeof(TrmMapNode<int, int>)));

    EXPECT_TRUE(map.RemoveKey(2));
    EXPECT_EQ(&map[3], second);  // the freed node is handed out again

    map.RemoveKey(1);
    map.RemoveKey(3);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_EQ(FieldsOfMap(map).buckets, nullptr);
    EXPECT_EQ(FieldsOfMap(map).blocks, nullptr);
    // Only one free is recorded under this header, even though three keys were removed: single
    // removals recycle nodes, and the table goes with the last key.
    EXPECT_EQ(LinesOf(CallsFrom("trmmap.h", TrmMemOp::Free)), std::vector<INT>{600});
    map[4] = 4;
    EXPECT_EQ(KeysInOrder(map), std::vector<int>{4});
}

TEST_F(HashTest, KeysAndValuesLiveFromInsertionToRemoval) {
    Counted::live = 0;
    {
        TrmMapEx<int, int, Counted, const Counted&> map;
        // With 10 nodes to a block, 25 entries need three blocks. A count of exactly 25 shows that
        // the spare nodes hold no constructed values.
        for (int i = 0; i < 25; ++i)
            map[i].value = i;
        EXPECT_EQ(Counted::live, 25);
        map.RemoveKey(3);
        EXPECT_EQ(Counted::live, 24);
        map.RemoveAll();
        EXPECT_EQ(Counted::live, 0);
        // This entry is left in place so that the map's destructor has something to destroy.
        map[1].value = 1;
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST_F(HashTest, ExhaustedMemoryForTheTableRaisesAndKeepsTheMapUsable) {
    IntMap fresh;
    Mem().FailAllocationsAt("trmmap", 557);
    EXPECT_THROW(fresh.InitHashTable(101, true), HRESULT);
    // The new size is stored before the allocation, so it stays at 199 although no table exists.
    EXPECT_EQ(FieldsOfMap(fresh).tableSize, 199);
    EXPECT_EQ(FieldsOfMap(fresh).buckets, nullptr);

    Mem().ClearFaults();
    IntMap map;
    for (int i = 0; i < 6; ++i)
        map[i * 11] = i;
    Mem().FailAllocationsAt("trmmap", 557);
    try {
        // Key 66 falls into the same bucket behind six others, so inserting it needs a larger
        // table, and that allocation is refused.
        map[66] = 6;
        ADD_FAILURE() << "the growth did not fail";
    } catch (HRESULT status) {
        EXPECT_EQ(status, E_OUTOFMEMORY);
    }
    Mem().ClearFaults();
    // The old table must stay untouched until the new one exists. Otherwise the failed growth
    // would lose the six entries.
    EXPECT_EQ(FieldsOfMap(map).tableSize, 11);
    EXPECT_EQ(map.GetCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(map.Contains(i * 11));
}

// The documented fields of a set, read from its bytes.
struct SetFields {
    void* buckets;
    INT tableSize;
    INT count;
    void* freeList;
    void* blocks;
    INT blockSize;
    INT counter;
    BYTE ordered;
    TrmHashsetLifetime* lifetime;
    // These two arrays hold addresses of the members, not the members themselves.
    ArrayFields keys;
    ArrayFields values;
    BYTE warned;
    BYTE valuesNotOwned;
};

template <class S>
SetFields FieldsOfSet(const S& set) {
    static_assert(sizeof(S) == 112);
    SetFields fields;
    // Copies up to and including the last flag, 106 bytes, and leaves out the padding that fills
    // the set to 112.
    std::memcpy(static_cast<void*>(&fields), &set, offsetof(SetFields, warned) + 2);
    return fields;
}

// Follows the stored addresses, so the fields must be read afresh after the set changes; it works
// only for int members.
std::vector<int> Listed(const ArrayFields& addresses) {
    std::vector<int> keys;
    for (INT i = 0; i < addresses.size; ++i)
        keys.push_back(*static_cast<int**>(addresses.data)[i]);
    return keys;
}

// The set grows to twice its buckets, not ten times as the map does, and keeps its members
// and their insertion order; at the largest table it warns once.
TEST_F(HashTest, ALongChainGrowsTheSetTwofoldUpToTheLargestTable) {
    TrmHashsetEx<int> set(10, true);
    for (int i = 0; i < 6; ++i)
        set.SetAt(i * 11, i * 11);  // one chain of six
    EXPECT_EQ(FieldsOfSet(set).tableSize, 11);
    // Key 0 already exists at the end of the chain. Reaching it doubles 11 to 22, which becomes
    // 29, and the count stays at 6.
    set.SetAt(0, 0);
    SetFields fields = FieldsOfSet(set);
    EXPECT_EQ(fields.tableSize, 29);
    EXPECT_EQ(set.GetCount(), 6);
    EXPECT_EQ(Listed(fields.keys), (std::vector<int>{0, 11, 22, 33, 44, 55}));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(set.Contains(i * 11));

    TrmHashsetEx<SameHashKey> same;
    for (int i = 0; i < 12; ++i)
        same.SetAt(SameHashKey{i}, SameHashKey{i});
    fields = FieldsOfSet(same);
    EXPECT_EQ(fields.tableSize, 1000003);
    EXPECT_EQ(fields.warned, 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(same.Contains(SameHashKey{i}));
}

TEST_F(HashTest, OrderedSetListsItsMembersInInsertionOrder) {
    TrmHashsetEx<int> set(10, true);
    SetFields fields = FieldsOfSet(set);
    EXPECT_EQ(fields.tableSize, 11);
    EXPECT_EQ(fields.ordered, 1);
    EXPECT_EQ(fields.lifetime->users, 0);
    EXPECT_EQ(fields.lifetime->alive, 1);

    // The second 10 neither adds a member nor moves the first one to the end.
    for (int key : {30, 10, 20, 10})
        set.SetAt(key, key);
    fields = FieldsOfSet(set);
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_EQ(Listed(fields.keys), (std::vector<int>{30, 10, 20}));
    EXPECT_EQ(Listed(fields.values), (std::vector<int>{30, 10, 20}));

    // Removing the first member closes the gap in the list, and the next insertion goes to the
    // end.
    EXPECT_TRUE(set.RemoveKey(30));
    set.SetAt(40, 40);
    EXPECT_EQ(Listed(FieldsOfSet(set).keys), (std::vector<int>{10, 20, 40}));

    set.RemoveAll();
    fields = FieldsOfSet(set);
    EXPECT_EQ(fields.keys.size + fields.values.size + fields.count, 0);
    EXPECT_EQ(fields.buckets, nullptr);

    // Without the ordered flag the set keeps no address lists, yet lookups work as before.
    TrmHashsetEx<int> unordered;
    unordered.SetAt(1, 1);
    EXPECT_EQ(FieldsOfSet(unordered).keys.size, 0);
    EXPECT_TRUE(unordered.Contains(1));
}

}  // namespace hash_test
