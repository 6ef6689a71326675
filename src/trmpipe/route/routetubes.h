// The tubes of a route under their key texts, with an index from each segment to the tubes whose
// runs take it: an edit that touched a few segments finds its tubes without a walk over every
// tube of a long route.
#pragma once

#include <utility>
#include <vector>

#include "3droute/routetypes.h"

// The table is written only through its own members, each of which keeps the index in step with
// the tube it stores or drops; readers get const access alone, so the index cannot go stale.
class RouteTubeTable {
public:
    explicit RouteTubeTable(INT tableSize);
    RouteTubeTable(const RouteTubeTable&) = delete;
    RouteTubeTable& operator=(const RouteTubeTable&) = delete;

    INT GetCount() const { return tubes.GetCount(); }
    bool IsEmpty() const { return tubes.IsEmpty(); }
    const RouteTube* PLookup(const TrmStringW& key) const;
    bool Lookup(const TrmStringW& key, RouteTube& tube) const;
    bool Contains(const TrmStringW& key) const { return PLookup(key) != nullptr; }

    // Calls `fn(key, tube)` for every tube, in the table's iteration order.
    template <class Fn>
    void ForEach(Fn&& fn) const {
        ForEachEntry(tubes, [&](const TrmStringW& key, const RouteTube& tube) { fn(key, tube); });
    }

    // The tubes in ascending key order, as they are saved.
    std::vector<std::pair<const TrmStringW*, const RouteTube*>> SortedEntries() const;

    // Stores the tube under the key, in place of one stored there.
    void SetAt(const TrmStringW& key, const RouteTube& tube);
    bool RemoveKey(const TrmStringW& key);
    void RemoveAll();

    // Adds to `keys`, each once and in the table's iteration order, the keys of the tubes whose
    // runs take any of the segments; the cost grows with the ids asked and the tubes found, not
    // with the table.
    void FindBySegments(const TrmArray<INT>& segmentIds, TrmArray<TrmStringW>& keys) const;

private:
    using Table = TrmMapEx<TrmStringW, const TrmStringW&, RouteTube, const RouteTube&>;
    using Node = TrmMapNode<TrmStringW, RouteTube>;
    // The keys of the tubes that run over a segment.
    using SegmentIndex = TrmMapEx<INT, INT, TrmArray<TrmStringW>, const TrmArray<TrmStringW>&>;

    Node* FindNode(const TrmStringW& key) const;
    void Index(const TrmStringW& key, const TrmArray<INT>& segmentIds);
    void Unindex(const TrmStringW& key, const TrmArray<INT>& segmentIds);

    Table tubes{10};
    SegmentIndex bySegment{10};
};

// The walk of ForEachEntry over the tubes; the tubes come out read-only.
template <class Fn>
void ForEachEntry(const RouteTubeTable& table, Fn&& fn) {
    table.ForEach(fn);
}

inline std::vector<std::pair<const TrmStringW*, const RouteTube*>> TrmSortedEntries(const RouteTubeTable& table) {
    return table.SortedEntries();
}
