// The chained hash map `TrmMapEx`: a prime number of buckets, nodes handed out from blocks of
// the runtime's node pool, ten-fold growth when a chain gets long. The platform shares this
// definition (it takes and fills such maps), so the field order and widths are fixed.
#pragma once

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "trmtempl.h"

template <class KEY, class VALUE>
struct TrmMapNode {
    TrmMapNode* next;
    INT bucket;  // -1 while the node is free
    TrmSlot<KEY> key;
    TrmSlot<VALUE> value;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class TrmMapEx : public TrmHashTableOps<TrmMapEx<KEY, ARG_KEY, VALUE, ARG_VALUE>, TrmMapNode<KEY, VALUE>, KEY,
                                        ARG_KEY, VALUE, ARG_VALUE> {
    using Node = TrmMapNode<KEY, VALUE>;
    using Ops = TrmHashTableOps<TrmMapEx, Node, KEY, ARG_KEY, VALUE, ARG_VALUE>;
    friend Ops;

public:
    static constexpr const char* kFile = __FILE__;
    static constexpr INT kAllocLine = 557;
    static constexpr INT kFreeLine = 600;
    static constexpr INT kWarnLine = 690;
    static constexpr UINT kGrowthFactor = 10;
    static constexpr const char* kGrowthWarning = "Increase size of hash table or optimize TrmHashKey function";

    explicit TrmMapEx(INT_PTR blockSize = kTrmDefaultBlockSize) : m_blockSize(TrmHashBlockSize(blockSize)) {}
    TrmMapEx(const TrmMapEx&) = delete;
    TrmMapEx& operator=(const TrmMapEx&) = delete;
    ~TrmMapEx() { RemoveAll(); }

    // Exchanges the entries with `other` without allocating.
    void Swap(TrmMapEx& other) {
        TrmSwap(m_buckets, other.m_buckets);
        TrmSwap(m_tableSize, other.m_tableSize);
        TrmSwap(m_count, other.m_count);
        TrmSwap(m_freeList, other.m_freeList);
        TrmSwap(m_blocks, other.m_blocks);
        TrmSwap(m_blockSize, other.m_blockSize);
        TrmSwap(m_warned, other.m_warned);
        TrmSwap(m_valuesNotOwned, other.m_valuesNotOwned);
    }

    void RemoveAll() {
        if (m_buckets)
            this->ReleaseAll([](Node*) {});
    }

private:
    Node* NewAssoc() { return this->TakeNode(); }

    void FreeAssoc(Node* node) {
        this->ReturnNode(node);
        if (m_count == 0)
            RemoveAll();
    }

    Node** m_buckets = nullptr;
    INT m_tableSize = 11;
    INT m_count = 0;
    Node* m_freeList = nullptr;
    TrmPlex* m_blocks = nullptr;
    INT m_blockSize;
    BYTE m_warned = 0;
    BYTE m_valuesNotOwned = 0;
};

// Calls `fn(key, value)` for every entry of a table, in the table's iteration order.
template <class K, class AK, class V, class AV, class Fn>
void ForEachEntry(const TrmMapEx<K, AK, V, AV>& map, Fn&& fn) {
    TrmPosition position = map.GetStartPosition();
    while (position) {
        K* key = nullptr;
        V* value = nullptr;
        map.GetNextAssoc(position, key, value);
        if (!value)
            break;
        fn(*key, *value);
    }
}

// Keys in ascending order: numbers by value, texts by their characters.
inline bool TrmKeyBefore(INT a, INT b) {
    return a < b;
}

inline bool TrmKeyBefore(const TrmStringW& a, const TrmStringW& b) {
    return std::u16string_view(a.GetString(), static_cast<std::size_t>(a.GetLength())) <
           std::u16string_view(b.GetString(), static_cast<std::size_t>(b.GetLength()));
}

// The entries in ascending key order. A table's own order follows the order its entries went
// in, which a load does not keep: whatever is saved from a table goes in this order, so that
// what was loaded saves to the same bytes.
template <class K, class AK, class V, class AV>
std::vector<std::pair<const K*, const V*>> TrmSortedEntries(const TrmMapEx<K, AK, V, AV>& map) {
    std::vector<std::pair<const K*, const V*>> entries;
    entries.reserve(static_cast<std::size_t>(map.GetCount()));
    ForEachEntry(map, [&](const K& key, const V& value) { entries.emplace_back(&key, &value); });
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return TrmKeyBefore(*a.first, *b.first); });
    return entries;
}
