// The tube table of a route and its index by segment.
#include "routetubes.h"

#include <algorithm>

namespace {

// Where a node stands in the table's iteration order: buckets in index order, and within a
// bucket the node linked last first, that is the one with the most nodes after it.
struct TubePlace {
    INT bucket;
    // The count of nodes that follow in the chain. In a bucket chained A, B, C the values are 2, 1
    // and 0.
    INT after;
    // Points at the key inside the node, so a place is good only while the table is not changed.
    const TrmStringW* key;

    template <class Node>
    static TubePlace Of(Node& node) {
        INT after = 0;
        for (const Node* next = node.next; next; next = next->next)
            ++after;
        return TubePlace{node.bucket, after, node.key.Get()};
    }

    bool operator<(const TubePlace& other) const {
        // The larger count sorts first within a bucket, which gives A, B, C for the chain above.
        return bucket != other.bucket ? bucket < other.bucket : after > other.after;
    }
    // No two nodes share both bucket and count, so equal places mean the same node and the key
    // need not be compared.
    bool operator==(const TubePlace& other) const { return bucket == other.bucket && after == other.after; }
};

}  // namespace

RouteTubeTable::RouteTubeTable(INT tableSize) {
    tubes.InitHashTable(tableSize, false);
    bySegment.InitHashTable(tableSize, false);
}

RouteTubeTable::Node* RouteTubeTable::FindNode(const TrmStringW& key) const {
    UINT bucket = 0;
    return const_cast<Table&>(tubes).GetAssocAt(key, bucket, false);
}

const RouteTube* RouteTubeTable::PLookup(const TrmStringW& key) const {
    Node* node = FindNode(key);
    return node ? node->value.Get() : nullptr;
}

bool RouteTubeTable::Lookup(const TrmStringW& key, RouteTube& tube) const {
    const RouteTube* stored = PLookup(key);
    if (!stored)
        return false;
    tube = *stored;
    return true;
}

std::vector<std::pair<const TrmStringW*, const RouteTube*>> RouteTubeTable::SortedEntries() const {
    return TrmSortedEntries(tubes);
}

void RouteTubeTable::SetAt(const TrmStringW& key, const RouteTube& tube) {
    const TrmArray<INT>& segmentIds = tube.path.segmentIds;
    if (Node* node = FindNode(key)) {
        RouteTube& stored = *node->value.Get();
        const bool sameRun = stored.path.segmentIds == segmentIds;
        // The old run must leave the index before the assignment below overwrites it. Changing a
        // run from {4, 5} to {5, 6} takes the key from 4 and 5, then adds it to 5 and 6. An
        // unchanged run skips both steps.
        if (!sameRun)
            Unindex(key, stored.path.segmentIds);
        stored = tube;
        if (!sameRun)
            Index(key, segmentIds);
        return;
    }
    tubes.SetAt(key, tube);
    Index(key, segmentIds);
}

bool RouteTubeTable::RemoveKey(const TrmStringW& key) {
    const RouteTube* stored = PLookup(key);
    if (!stored)
        return false;
    // This comes before the removal because the segment ids are read from the stored tube itself.
    Unindex(key, stored->path.segmentIds);
    return tubes.RemoveKey(key);
}

void RouteTubeTable::RemoveAll() {
    tubes.RemoveAll();
    bySegment.RemoveAll();
}

void RouteTubeTable::Index(const TrmStringW& key, const TrmArray<INT>& segmentIds) {
    for (INT i = 0; i < segmentIds.GetSize(); ++i)
        bySegment[segmentIds.GetData()[i]].AddUnique(key);
}

void RouteTubeTable::Unindex(const TrmStringW& key, const TrmArray<INT>& segmentIds) {
    for (INT i = 0; i < segmentIds.GetSize(); ++i) {
        const INT segmentId = segmentIds.GetData()[i];
        TrmArray<TrmStringW>* keys = bySegment.PLookup(segmentId);
        INT at = -1;
        // A run that names a segment twice finds its key already gone the second time.
        if (!keys || !keys->Find(key, at))
            continue;
        keys->RemoveAt(at);
        // Dropping the emptied list keeps only segments with tubes in the index.
        if (keys->GetSize() == 0)
            bySegment.RemoveKey(segmentId);
    }
}

void RouteTubeTable::FindBySegments(const TrmArray<INT>& segmentIds, TrmArray<TrmStringW>& keys) const {
    std::vector<TubePlace> found;
    for (INT i = 0; i < segmentIds.GetSize(); ++i) {
        const TrmArray<TrmStringW>* indexed = const_cast<SegmentIndex&>(bySegment).PLookup(segmentIds.GetData()[i]);
        // The node is used without a null check: this relies on every indexed key being in the
        // table, which SetAt and RemoveKey maintain.
        for (INT k = 0; indexed && k < indexed->GetSize(); ++k)
            found.push_back(TubePlace::Of(*FindNode(indexed->GetData()[k])));
    }
    std::sort(found.begin(), found.end());
    // A tube over segments 4 and 5 is found twice when both are asked for; sorting has put the two
    // equal places side by side, so one is dropped here.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const TubePlace& place : found)
        keys.AddUnique(*place.key);
}
