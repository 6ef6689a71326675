// Queries, ordering, sorting and position numbering of the specification's records, in the
// partition order of GOST 2.106 that the style's partitions follow.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bomsheetmodule.h"
#include "specsort.h"
#include "specvalues.h"
#include "tmtyp/objmanager.h"
#include "trmspecification/spcleader.h"
#include "trmspecification/specification.h"

namespace {

// Answers which records belong together and in what order, sorts them and gives them position
// numbers. A group query picks the records of one partition and execution and sorts them by their
// Order field; if none has an order, the query itself writes one. Sorting a group stores its
// result by rewriting those Order fields. Renumbering first moves the given numbers to values
// below -10, then numbers group by group in that order, and at the end restores what no group
// reached and refreshes the leaders. Between HoldQueries and ReleaseQueries, queries other than
// kind 0 work on one snapshot of the records.
constexpr INT kParkStart = -10;
constexpr UINT kNumberingMessage = 57749;

// Records of a specification are CRecords: their values are read in place.
const TRMVariant* ValueOf(IRecord* record, INT field) {
    return static_cast<CRecord*>(record)->FieldValue(field);
}

INT IntField(IRecord* record, INT field, INT absent) {
    const TRMVariant* value = ValueOf(record, field);
    return value ? value->ToInt() : absent;
}

TRMVariant Field(IRecord* record, INT field) {
    const TRMVariant* value = ValueOf(record, field);
    return value ? *value : TRMVariant();
}

bool HasOrder(IRecord* record, INT& order) {
    const TRMVariant* value = ValueOf(record, kSpcFieldOrder);
    if (!value)
        return false;
    order = value->ToInt();
    return true;
}

bool IsHidden(IRecord* record) {
    const TRMVariant* flags = ValueOf(record, kSpcFieldFlags);
    return flags && flags->GetType() == TRMVT_INT && (flags->ToInt() & kSpcRecordHidden);
}

// Records with an order first, ascending; those without after them.
struct OrderKey {
    bool has;
    INT order;
};

// Two records without an order count as equal, so a stable sort leaves them as they stood: orders
// 3, none, 1 become 1, 3, none.
bool OrderedBefore(const OrderKey& a, const OrderKey& b) {
    return a.has && (!b.has || a.order < b.order);
}

// Ids with their keys in the order of the keys, equal ones keeping their order; false when they
// were in that order already.
template <class Key, class Less>
bool SortKeyed(std::vector<std::pair<INT, Key>>& entries, Less less) {
    // The ids take no part in the comparison; comparing whole pairs would reorder records with
    // equal keys by id.
    const auto keyLess = [&](const auto& a, const auto& b) { return less(a.second, b.second); };
    if (std::is_sorted(entries.begin(), entries.end(), keyLess))
        return false;
    std::stable_sort(entries.begin(), entries.end(), keyLess);
    return true;
}

void RefuseNumbering() {
    ShowSpcMessage(LoadModuleString(kNumberingMessage), 0x30);
    SetLastError(kSpcErrorNoNumbering);
}

}  // namespace

// Kind 0 lists the records that are not hidden, in map order for key 0 and by Order otherwise; it
// reads the live records even while queries are held. Kind 1 gives the group of a partition key, 2
// the numbered records, 3 those at position key, and 4 those of the same item as record key.
INT CSpecification::QueryRecordIds(SpcIdList& out, INT kind, INT key) {
    if (kind != 0 && m_heldQueries)
        return QueryHeld(out, kind, key);
    if (kind != 0) {
        SpcIdList all;
        QueryRecordIds(all, 0, 0);
        return QueryRecords(out, all, kind, key);
    }
    ListShown(out, nullptr);
    if (key != 0)
        OrderRecords(out, 0);
    return 1;
}

// What the partition queries read of each record, read once per query or numbering.
struct CSpecification::GroupIndex {
    struct Entry {
        // Partition and performance are -1 where the record has none, and additional is 0 unless
        // the field holds an integer. The two known flags tell whether the style has that
        // partition and that execution.
        INT id;
        INT partition;
        INT performance;
        INT additional;
        bool knownPartition;
        bool knownExecution;
        // The order as the index was made.
        bool hasOrder;
        INT order;
    };
    INT type = -1;
    std::vector<Entry> entries;
    // The held index's orders stand for the records' until an order is written.
    bool ordersCurrent = false;
};

void CSpecification::AddGroupEntry(GroupIndex& index, INT id, CRecord* record) {
    const INT partition = IntField(record, kSpcFieldPartition, -1);
    const INT performance = IntField(record, kSpcFieldPerformance, -1);
    const TRMVariant* additional = ValueOf(record, kSpcFieldAdditionalPartition);
    GroupIndex::Entry entry{id, partition, performance,
                            additional && additional->GetType() == TRMVT_INT ? additional->ToInt() : 0,
                            FindPartition(partition) >= 0, FindExecution(performance) >= 0, false, 0};
    entry.hasOrder = HasOrder(record, entry.order);
    index.entries.push_back(entry);
}

// The ids of the records shown, in the map's order; with an index, what the partition
// queries read of each of them in the same walk, so that each record is visited once.
void CSpecification::ListShown(SpcIdList& out, GroupIndex* index) {
    out.RemoveAll();
    out.SetSize(0, m_records.GetCount() + 1);
    if (index) {
        index->type = GetSpecificationType();
        index->entries.clear();
        index->entries.reserve(static_cast<size_t>(m_records.GetCount()));
    }
    for (TrmPosition position = m_records.GetStartPosition(); position;) {
        INT* id;
        CRecord** record;
        m_records.GetNextAssoc(position, id, record);
        if (IsHidden(*record))
            continue;
        out.Add(*id);
        if (index)
            AddGroupEntry(*index, *id, *record);
    }
}

// Works on the list as given and does not leave out hidden records; ids without a record are
// skipped. ordersCurrent stays false, so QueryGroup reads the orders from the records each time.
void CSpecification::IndexGroups(GroupIndex& index, const SpcIdList& in) {
    index.type = GetSpecificationType();
    index.entries.clear();
    index.entries.reserve(static_cast<size_t>(in.GetSize()));
    for (INT i = 0; i < in.GetSize(); ++i) {
        if (CRecord* record = Find(in.GetAt(i)))
            AddGroupEntry(index, in.GetAt(i), record);
    }
}

// A record's group: the signed execution half of the key matches records without an execution
// (-1) in the groups that ask for none.
bool CSpecification::InGroup(const GroupIndex& index, size_t at, INT key) {
    const GroupIndex::Entry& e = index.entries[at];
    const INT partition = PartitionOfKey(key);
    const INT execution = ExecutionOfKey(key);
    const INT type = index.type;
    // For the wiring type the second half of the key names the additional partition instead of an
    // execution.
    if (type == kSpcTypeWiring)
        return e.partition == partition && e.additional == execution;
    // The group without a partition also takes in records that no other group would show: in a
    // simple specification those with a performance above 0, and in type A those whose performance
    // is not among the style's executions.
    if (partition == -1)
        return !e.knownPartition || (type == kSpcTypeSimple && e.performance > 0) ||
               (type == kSpcTypeGroupA && e.performance >= 0 && !e.knownExecution);
    // A simple specification treats performance 0 like none: asked for partition 4 and execution
    // -1, it gives the records of partition 4 with -1 or 0. Type B ignores the execution here.
    return e.partition == partition &&
           (e.performance == execution || (e.performance == 0 && type == kSpcTypeSimple) || type == kSpcTypeGroupB);
}

// Collects the records of one group, sorted by Order. With ordersCurrent set the orders held in
// the index are used; otherwise OrderRecords reads them from the records. Either way this query
// can write: a group in which no record has an order gets 1, 2, 3 and so on stored in its records.
void CSpecification::QueryGroup(SpcIdList& out, const GroupIndex& index, INT key) {
    out.RemoveAll();
    out.SetSize(0, 30);
    if (!index.ordersCurrent) {
        for (size_t at = 0; at < index.entries.size(); ++at) {
            if (InGroup(index, at, key))
                out.Add(index.entries[at].id);
        }
        OrderRecords(out, 0);
        return;
    }
    // OrderRecords(out, 0) over the orders the index holds, without visiting the records again.
    std::vector<std::pair<INT, OrderKey>> keyed;
    bool anyOrder = false;
    for (size_t at = 0; at < index.entries.size(); ++at) {
        if (!InGroup(index, at, key))
            continue;
        const GroupIndex::Entry& e = index.entries[at];
        keyed.emplace_back(e.id, OrderKey{e.hasOrder, e.order});
        anyOrder = anyOrder || e.hasOrder;
    }
    SortKeyed(keyed, OrderedBefore);
    for (const auto& entry : keyed)
        out.Add(entry.first);
    // BubbleByOrder does the same: a single record gets order 1 even if it held another, and a
    // group without orders is numbered as it stands. The two ways must give the same result.
    if (out.GetSize() == 1 || !anyOrder)
        OrderRecords(out, 1);
}

namespace {

// Records of one item have equal Position, Partition, Name and Mark, and equal values have one
// type and one text or number; a hash of these leaves only a few candidates to compare.
size_t ItemHash(IRecord* record) {
    size_t hash = 0;
    for (INT field : {kSpcFieldPosition, kSpcFieldPartition, kSpcFieldName, kSpcFieldMark}) {
        const TRMVariant* value = ValueOf(record, field);
        size_t part = value ? static_cast<size_t>(value->GetType()) + 1 : 0;
        if (value && value->GetType() == TRMVT_TEXT) {
            const TrmStringW& text = value->Text();
            part ^= std::hash<std::u16string_view>()({text.GetString(), static_cast<size_t>(text.GetLength())}) << 1;
        } else if (value && value->GetType() == TRMVT_INT) {
            part ^= std::hash<INT>()(value->ToInt()) << 1;
        }
        // Multiplying before mixing makes the place of a field count, so a text moved from Name to
        // Mark changes the hash. A field that RecordsMatchForMerge does not require to be equal
        // must not be added, or matching records would land in different buckets.
        hash = hash * 1000003u ^ part;
    }
    return hash;
}

}  // namespace

// The records by item hash, each bucket in the order of the list it was made from.
struct CSpecification::ItemIndex {
    std::unordered_map<size_t, std::vector<INT>> buckets;
};

// Adds to the buckets without clearing them, so a second run on the same index would list the ids
// twice.
void CSpecification::IndexItems(ItemIndex& index, const SpcIdList& in) {
    for (INT i = 0; i < in.GetSize(); ++i) {
        if (CRecord* record = Find(in.GetAt(i)))
            index.buckets[ItemHash(record)].push_back(in.GetAt(i));
    }
}

// SelectEqual over the indexed list: the records of the item of `key`.
void CSpecification::SelectItem(SpcIdList& out, const ItemIndex& index, INT key) {
    // The result is appended, so callers clear the list first. Position, partition, Name and Mark
    // must not change between IndexItems and this call, or the model would look in the wrong
    // bucket; writing orders does no harm, as Order is not hashed.
    CRecord* model = Find(key);
    if (!model)
        return;
    const auto bucket = index.buckets.find(ItemHash(model));
    if (bucket == index.buckets.end())
        return;
    for (INT candidate : bucket->second) {
        CRecord* record = Find(candidate);
        if (record == model || RecordsMatchForMerge(record, model))
            out.Add(candidate);
    }
}

// Filled on demand by QueryHeld. The item index has its own flag because just the queries of kind
// 4 need it.
struct CSpecification::HeldQueries {
    bool built = false;
    SpcIdList all;
    GroupIndex groups;
    bool itemsBuilt = false;
    ItemIndex items;
};

// True when this call holds the queries and so must release them; an export within an export
// keeps the outer one's.
bool CSpecification::HoldQueries() {
    if (m_heldQueries)
        return false;
    // If memory is short the result is false, and the queries go on without a snapshot.
    m_heldQueries = new (std::nothrow) HeldQueries;
    return m_heldQueries != nullptr;
}

void CSpecification::ReleaseQueries() {
    delete m_heldQueries;
    m_heldQueries = nullptr;
}

// The queries of QueryRecordIds over the records as the first of them found them.
INT CSpecification::QueryHeld(SpcIdList& out, INT kind, INT key) {
    HeldQueries& held = *m_heldQueries;
    if (!held.built) {
        // One walk fills both the list and the group index. Records added or hidden later are not
        // seen until the queries are released, but changed orders are, since SetOrder drops
        // ordersCurrent.
        ListShown(held.all, &held.groups);
        held.groups.ordersCurrent = true;
        held.built = true;
    }
    if (kind == 4) {
        if (!held.itemsBuilt)
            IndexItems(held.items, held.all);
        held.itemsBuilt = true;
        out.RemoveAll();
        SelectItem(out, held.items, key);
        return 1;
    }
    if (kind != 1)
        return QueryRecords(out, held.all, kind, key);
    QueryGroup(out, held.groups, key);
    return 1;
}

bool CSpecification::RecordsMatchForMerge(CRecord* a, CRecord* b) {
    const TRMVariant position = Field(a, kSpcFieldPosition);
    const TRMVariant other = Field(b, kSpcFieldPosition);
    if (position != other || Field(a, kSpcFieldPartition) != Field(b, kSpcFieldPartition) ||
        Field(a, kSpcFieldName) != Field(b, kSpcFieldName) || Field(a, kSpcFieldMark) != Field(b, kSpcFieldMark))
        return false;
    // Without a number, two records of different executions stay apart: equal Name and Mark with
    // performances 1 and 2 do not match. With position 5 on both they do. If either performance is
    // not an integer, it is not compared.
    const bool unnumbered = position.IsEmpty() || (position.GetType() == TRMVT_INT && position.ToInt() == 0);
    const TRMVariant first = Field(a, kSpcFieldPerformance);
    const TRMVariant second = Field(b, kSpcFieldPerformance);
    if (unnumbered && first.GetType() == TRMVT_INT && second.GetType() == TRMVT_INT)
        return first.ToInt() == second.ToInt();
    return true;
}

void CSpecification::SelectEqual(SpcIdList& out, const SpcIdList& in, INT key) {
    CRecord* model = Find(key);
    if (!model)
        return;
    for (INT i = 0; i < in.GetSize(); ++i) {
        CRecord* record = Find(in.GetAt(i));
        if (record && (record == model || RecordsMatchForMerge(record, model)))
            out.Add(in.GetAt(i));
    }
}

// The output is cleared before the input is read, so the two must be different lists. An unknown
// kind leaves the output empty, sets the error and returns 0.
INT CSpecification::QueryRecords(SpcIdList& out, const SpcIdList& in, INT kind, INT key) {
    out.RemoveAll();
    out.SetSize(0, 30);
    switch (kind) {
    case 0:
        out = in;
        return 1;
    case 1: {
        GroupIndex index;
        IndexGroups(index, in);
        QueryGroup(out, index, key);
        return 1;
    }
    case 2: {
        // A key other than 0 keeps one record per number, the first in the list: positions 3, 3,
        // 0, 5 give the first 3 and the 5. Key 0 gives both records with 3 and the 5.
        TrmArray<INT> numbers;
        for (INT i = 0; i < in.GetSize(); ++i) {
            CRecord* record = Find(in.GetAt(i));
            const TRMVariant position = record ? Field(record, kSpcFieldPosition) : TRMVariant();
            if (position.GetType() != TRMVT_INT || position.ToInt() <= 0)
                continue;
            if (key != 0 && !numbers.AddUnique(position.ToInt()))
                continue;
            out.Add(in.GetAt(i));
        }
        return 1;
    }
    case 3:
        // Position 0 means not numbered, so asking for it gives an empty list and not the
        // unnumbered records.
        if (key == 0)
            return 1;
        for (INT i = 0; i < in.GetSize(); ++i) {
            CRecord* record = Find(in.GetAt(i));
            if (record && IntField(record, kSpcFieldPosition, 0) == key)
                out.Add(in.GetAt(i));
        }
        OrderRecords(out, 0);
        return 1;
    case 4:
        SelectEqual(out, in, key);
        return 1;
    default:
        SetLastError(kSpcErrorUnsupportedKind);
        return 0;
    }
}

namespace {

// The records in the order their keys give, equal ones keeping their order: what passes of
// adjacent swaps give, in n log n. A list naming a missing record is left to the caller, as
// such a record stops the swaps that would pass it.
template <class Key, class MakeKey, class Less>
bool SortByKeys(CSpecification& spec, SpcIdList& list, MakeKey makeKey, Less less) {
    std::vector<std::pair<INT, Key>> entries;
    entries.reserve(static_cast<size_t>(list.GetSize()));
    for (INT i = 0; i < list.GetSize(); ++i) {
        IRecord* record = spec.GetRecord(list.GetAt(i));
        if (!record)
            return false;
        entries.emplace_back(list.GetAt(i), makeKey(record));
    }
    if (SortKeyed(entries, less)) {
        for (INT i = 0; i < list.GetSize(); ++i)
            list.SetAt(i, entries[static_cast<size_t>(i)].first);
    }
    return true;
}

OrderKey OrderOf(IRecord* record) {
    OrderKey key{false, 0};
    key.has = HasOrder(record, key.order);
    return key;
}

bool AnyOrder(CSpecification& spec, const SpcIdList& list) {
    for (INT i = 0; i < list.GetSize(); ++i) {
        INT order;
        IRecord* record = spec.GetRecord(list.GetAt(i));
        if (record && HasOrder(record, order))
            return true;
    }
    return false;
}

}  // namespace

void CSpecification::BubbleByOrder(SpcIdList& list) {
    if (list.GetSize() > 1 && SortByKeys<OrderKey>(*this, list, OrderOf, OrderedBefore)) {
        if (!AnyOrder(*this, list))
            OrderRecords(list, 1);
        return;
    }
    // Reached with fewer than two ids or when an id has no record. Such an id stays in its place
    // and nothing passes it: order 3, a missing record, order 1 remains as it is. A single record
    // sees no comparison, so anyOrder stays false and it gets order 1 below.
    const INT count = list.GetSize();
    bool anyOrder = false;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (INT j = 0; j + 1 < count; ++j) {
            CRecord* first = Find(list.GetAt(j));
            CRecord* second = Find(list.GetAt(j + 1));
            if (!first || !second)
                continue;
            INT a = 0, b = 0;
            const bool hasA = HasOrder(first, a);
            const bool hasB = HasOrder(second, b);
            anyOrder = anyOrder || hasA || hasB;
            if ((!hasA && hasB) || (hasA && hasB && a > b)) {
                const INT id = list.GetAt(j);
                list.SetAt(j, list.GetAt(j + 1));
                list.SetAt(j + 1, id);
                swapped = true;
            }
        }
    }
    if (!anyOrder)
        OrderRecords(list, 1);
}

namespace {

bool HasRepeatedIds(const SpcIdList& list) {
    std::vector<INT> ids(list.GetData(), list.GetData() + list.GetSize());
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
}

}  // namespace

// Writes an order unless the record holds it already.
void CSpecification::SetOrder(INT id, INT order) {
    CRecord* record = Find(id);
    const TRMVariant* current = record ? record->FieldValue(kSpcFieldOrder) : nullptr;
    if (!record || (current && current->GetType() == TRMVT_INT && current->ToInt() == order))
        return;
    record->SetField(kSpcFieldOrder, TRMVariant(order));
    // The held index still has the old order, so later group queries must read the records again.
    if (m_heldQueries)
        m_heldQueries->groups.ordersCurrent = false;
}

INT CSpecification::OrderRecords(SpcIdList& list, INT mode) {
    // Mode 0 sorts the list by the stored orders; another mode goes the opposite way and stores
    // the list's sequence as orders counted from 1.
    if (mode == 0) {
        BubbleByOrder(list);
        return 1;
    }
    const bool merged = GetSpecificationType() == kSpcTypeGroupB;
    if (!merged && !HasRepeatedIds(list)) {
        for (INT i = 0; i < list.GetSize(); ++i)
            SetOrder(list.GetAt(i), i + 1);
        return 1;
    }
    TrmMapEx<INT, INT, BYTE, BYTE> handled;
    SpcIdList all, equal;
    ItemIndex items;
    // The index covers the whole specification, so records of the same item that are not in the
    // list get the order too.
    if (merged && !m_heldQueries) {
        QueryRecordIds(all, 0, 0);
        IndexItems(items, all);
    }
    for (INT i = 0; i < list.GetSize(); ++i) {
        const INT id = list.GetAt(i);
        // The first place of a record counts, and skipped ones leave gaps. For the ids 7, 9, 7
        // record 7 gets 1 and record 9 gets 2. In type B, with the second record the same item as
        // the first, both get 1 and a different third one gets 3.
        if (!Find(id) || handled.Contains(id))
            continue;
        if (merged) {
            equal.RemoveAll();
            if (m_heldQueries)
                QueryHeld(equal, 4, id);
            else
                SelectItem(equal, items, id);
            for (INT j = 0; j < equal.GetSize(); ++j) {
                SetOrder(equal.GetAt(j), i + 1);
                handled[equal.GetAt(j)] = 1;
            }
        }
        // Written even after the loop over the equal records, as a hidden record is not in the
        // index and would not find itself.
        SetOrder(id, i + 1);
        handled[id] = 1;
    }
    return 1;
}

namespace {

// What makes two records repeats of one another: the position as a number, Name and Mark.
struct RepeatKey {
    INT position;
    std::u16string name, mark;
    bool operator==(const RepeatKey&) const = default;
};

struct RepeatKeyHash {
    size_t operator()(const RepeatKey& key) const {
        const std::hash<std::u16string> text;
        return (text(key.name) * 31u ^ text(key.mark)) * 31u ^ std::hash<INT>()(key.position);
    }
};

// The records kept so far under one key: one with position 0 removes no other of position 0.
struct RepeatModels {
    bool zero = false;
    bool other = false;
};

std::u16string TextOf(IRecord* record, INT field) {
    const TrmStringW text = Field(record, field).ToText();
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool IsPositionZero(const TRMVariant& position) {
    return position.GetType() == TRMVT_INT && position.ToInt() == 0;
}

}  // namespace

// Each kept record removes the later repeats of it; one pass with the kept records by key.
INT CSpecification::RemoveRepeatedRecords(SpcIdList& list) {
    std::unordered_map<RepeatKey, RepeatModels, RepeatKeyHash> kept;
    INT size = 0;
    for (INT i = 0; i < list.GetSize(); ++i) {
        const INT id = list.GetAt(i);
        CRecord* record = Find(id);
        if (!record) {
            // An id without a record is kept, as there is nothing to compare.
            list.SetAt(size++, id);
            continue;
        }
        const TRMVariant position = Field(record, kSpcFieldPosition);
        RepeatKey key{position.ToInt(), TextOf(record, kSpcFieldName), TextOf(record, kSpcFieldMark)};
        const bool zero = IsPositionZero(position);
        const TRMVariant performance = Field(record, kSpcFieldPerformance);
        // An unnumbered record of one execution is never a repeat.
        const bool unnumbered = position.IsEmpty() && performance.GetType() == TRMVT_INT && performance.ToInt() >= 0;
        auto found = kept.find(key);
        // Two records with the same Name and Mark at position 5 become one, while two at position
        // 0 both stay. The list is compacted in place, which works because the write index never
        // passes the read index.
        if (!unnumbered && found != kept.end() && (found->second.other || (found->second.zero && !zero)))
            continue;
        list.SetAt(size++, id);
        // A record without Name, Mark and position makes no repeats.
        if (key.name.empty() && key.mark.empty() && key.position < 1)
            continue;
        RepeatModels& models = found != kept.end() ? found->second : kept[key];
        (zero ? models.zero : models.other) = true;
    }
    list.SetSize(size);
    return size;
}

INT CSpecification::SortPartition(INT partition, INT execution) {
    SpcIdList all;
    QueryRecordIds(all, 0, 0);
    GroupIndex index;
    IndexGroups(index, all);
    return SortGroup(partition, execution, index);
}

// Returns the number of records in the group. The group arrives sorted by Order and the key sort
// is stable, so records with equal mark and name keep their earlier sequence. The new sequence
// lasts only because OrderRecords writes it to the Order fields at the end.
INT CSpecification::SortGroup(INT partition, INT execution, const GroupIndex& index) {
    SpcIdList list;
    QueryGroup(list, index, MakePartitionKey(partition, execution));
    const INT count = list.GetSize();
    const auto compare = partition == 4 ? CompareStandardParts : CompareByMarkAndName;
    const auto keyOf = [](IRecord* record) { return record; };
    // The standard-part order is not a strict order, so only the neighbour swaps below keep
    // its result defined.
    const bool sorted = partition != 4 &&
        SortByKeys<IRecord*>(*this, list, keyOf, [](IRecord* a, IRecord* b) { return CompareByMarkAndName(a, b) < 0; });
    if (sorted) {
        OrderRecords(list, 1);
        return count;
    }
    // The number of passes is fixed by the count, so the loops end even where the comparison
    // contradicts itself.
    for (INT i = 0; i + 1 < count; ++i) {
        for (INT j = 0; j + 1 < count - i; ++j) {
            CRecord* a = Find(list.GetAt(j));
            CRecord* b = Find(list.GetAt(j + 1));
            if (a && b && compare(a, b) > 0) {
                const INT id = list.GetAt(j);
                list.SetAt(j, list.GetAt(j + 1));
                list.SetAt(j + 1, id);
            }
        }
    }
    OrderRecords(list, 1);
    return count;
}

// Sorts group by group and returns the size of the last group sorted, or 0 if there was none. One
// index serves the whole run: sorting writes the Order field alone, which does not decide a
// record's group and is read from the records each time.
INT CSpecification::SortAll() {
    const INT type = GetSpecificationType();
    INT last = 0;
    const INT partitions = GetPartitionCount();
    SpcIdList all;
    QueryRecordIds(all, 0, 0);
    GroupIndex index;
    IndexGroups(index, all);
    if (type == kSpcTypeSimple || type == kSpcTypeGroupB) {
        for (INT p = 0; p < partitions; ++p)
            last = SortGroup(GetPartitionId(p), -1, index);
    } else if (type == kSpcTypeGroupA || type == kSpcTypeWiring) {
        // The group number goes into the execution half of the key; for the wiring type its values
        // 0 and 1 select the additional partition.
        const INT groups = type == kSpcTypeGroupA ? GetExecutionCount() : 2;
        for (INT e = 0; e < groups; ++e) {
            for (INT p = 0; p < partitions; ++p)
                last = SortGroup(GetPartitionId(p), e, index);
        }
    }
    return last;
}

// The records that share a park value, chained in list order through `next`, and the number
// each park value stands for.
struct CSpecification::ParkState {
    // Chains are made of indexes into this list, and -1 ends one. heads gives the first index for
    // a park value; origins gives the number to restore, or the park value itself where one was
    // found already stored.
    SpcIdList list;
    std::vector<INT> next;
    TrmMapEx<INT, INT, INT, INT> heads{10};
    TrmMapEx<INT, INT, INT, INT> origins{10};
};

// Numbers already given move to park values below -9, records that shared a number sharing
// one, so that the renumbering keeps them together.
void CSpecification::ParkPositions(ParkState& parked) {
    // Positions 4, 0, 4, 7 become -11, 0, -11, -12, with origins 4 for -11 and 7 for -12. The
    // first loop builds a chain for each number, the second moves one whole chain at a time, so
    // later members already read as negative and are passed over. Park values start below the
    // lowest position found, so they cannot meet one in use.
    QueryRecordIds(parked.list, 0, 1);
    const INT count = parked.list.GetSize();
    parked.next.assign(static_cast<size_t>(count), -1);
    TrmMapEx<INT, INT, INT, INT> holders(10);
    INT park = kParkStart;
    // Each record is put at the head of its chain, so walking backwards leaves the chains in list
    // order.
    for (INT i = count - 1; i >= 0; --i) {
        const INT position = IntField(Find(parked.list.GetAt(i)), kSpcFieldPosition, 0);
        park = position < park ? position : park;
        TrmMapEx<INT, INT, INT, INT>& chains = position > 0 ? holders : parked.heads;
        if (position > 0 || position <= kParkStart) {
            INT head = -1;
            chains.Lookup(position, head);
            parked.next[static_cast<size_t>(i)] = head;
            chains[position] = i;
            if (position <= kParkStart)
                parked.origins[position] = position;
        }
    }
    --park;
    for (INT i = 0; i < count; ++i) {
        const INT position = IntField(Find(parked.list.GetAt(i)), kSpcFieldPosition, 0);
        INT head = -1;
        if (position <= 0 || !holders.Lookup(position, head))
            continue;
        parked.heads[park] = head;
        parked.origins[park] = position;
        SetParked(parked, park, park);
        holders.RemoveKey(position);
        --park;
    }
}

// Every record of the chain of `park` that still holds it gets `position`.
void CSpecification::SetParked(ParkState& parked, INT park, INT position) {
    INT index = -1;
    parked.heads.Lookup(park, index);
    for (; index >= 0; index = parked.next[static_cast<size_t>(index)]) {
        CRecord* record = Find(parked.list.GetAt(index));
        // When parking, the two values are the same and the whole chain is written. Later calls
        // check the position first, so that a record changed since then keeps its number.
        if (record && (position == park || IntField(record, kSpcFieldPosition, 0) == park))
            record->SetField(kSpcFieldPosition, TRMVariant(position));
    }
}

// Numbers one group in its order. On entry next is the number to give and last the one given
// before, and both carry on into the following group. False means that the rule cannot be used;
// Renumber then restores the chains still parked.
bool CSpecification::NumberGroup(INT key, const SpcNumberingRule& rule, INT& next, INT& last, ParkState& parked,
                                 const GroupIndex& index) {
    SpcIdList list;
    QueryGroup(list, index, key);
    if (GetSpecificationType() == kSpcTypeGroupB)
        RemoveRepeatedRecords(list);
    INT given = 0;
    for (INT i = 0; i < list.GetSize(); ++i) {
        CRecord* record = Find(list.GetAt(i));
        if (!record)
            continue;
        const INT position = IntField(record, kSpcFieldPosition, 0);
        // The first member met gives its number to the whole chain, members in other groups
        // included. Taking the head away marks the chain as done, so RestoreParked will not touch
        // it.
        if (position <= kParkStart && parked.heads.Contains(position)) {
            SetParked(parked, position, next);
            parked.heads.RemoveKey(position);
        } else if (position <= kParkStart || position == 0) {
            record->SetField(kSpcFieldPosition, TRMVariant(next));
        } else {
            // A record numbered earlier in this run through its chain keeps its number and uses up
            // none.
            continue;
        }
        // Checked before the division by this count below.
        if (rule.continuousCount == 0) {
            RefuseNumbering();
            return false;
        }
        ++given;
        last = next;
        // After each full run of continuousCount numbers a jump of increaseBy follows: with 3 and
        // 5, starting at 1, the numbers are 1, 2, 3, 8, 9, 10, 15.
        next = given % rule.continuousCount == 0 ? next + rule.increaseBy : next + 1;
    }
    // The gap is counted from the last number given, not from next: after 10 with a gap of 5 the
    // next group starts at 15. A group that gave no number leaves last as it was, so gaps do not
    // add up.
    if (list.GetSize() > 0)
        next = last + rule.increaseAfterPartition;
    return true;
}

INT CSpecification::Renumber() {
    const INT start = m_style ? m_style->GetStartNumber() : 0;
    // Refused before anything is parked, so the positions are untouched. This also covers a
    // missing style, which the loops below rely on.
    if (start <= 0) {
        RefuseNumbering();
        return 0;
    }
    ParkState parked;
    ParkPositions(parked);
    SpcIdList all;
    QueryRecordIds(all, 0, 0);
    GroupIndex index;
    IndexGroups(index, all);
    const INT type = GetSpecificationType();
    // Type A goes through its records without an execution first, as k - 1 is then -1, and after
    // that through each execution. The wiring type uses k itself, 0 and 1. The other types make
    // one round with execution -1.
    const INT groups = type == kSpcTypeGroupA ? GetExecutionCount() : (type == kSpcTypeWiring ? 1 : 0);
    INT next = start, last = start;
    for (INT k = 0; k <= groups; ++k) {
        // The first round starts with the group without a known partition, under key -1; it is not
        // asked whether it is numbered.
        for (INT i = k == 0 ? -1 : 0; i < GetPartitionCount(); ++i) {
            const INT id = i == -1 ? -1 : GetPartitionId(i);
            if (id != -1 && !IsPartitionNumbered(id))
                continue;
            SpcNumberingRule rule, stored;
            if (m_style->GetNumberingRule(id, stored))
                rule = stored;
            INT key = -1;
            if (!(k == 0 && i == -1))
                key = type == kSpcTypeWiring ? MakePartitionKey(id, k) : MakePartitionKey(id, k - 1);
            if (!NumberGroup(key, rule, next, last, parked, index)) {
                RestoreParked(parked);
                return 0;
            }
        }
    }
    RestoreParked(parked);
    SyncLeaders();
    return 1;
}

// Records that no group numbered (a partition without numbering, a numbering stopped early)
// get back the number they had, or none: a park value never outlives the renumbering.
void CSpecification::RestoreParked(ParkState& parked) {
    for (TrmPosition position = parked.heads.GetStartPosition(); position;) {
        INT* park;
        INT* head;
        parked.heads.GetNextAssoc(position, park, head);
        INT origin = 0;
        parked.origins.Lookup(*park, origin);
        for (INT index = *head; index >= 0; index = parked.next[static_cast<size_t>(index)]) {
            CRecord* record = Find(parked.list.GetAt(index));
            // Park value -11 with origin 4 gives 4 back. A park value that was already stored
            // before this run has itself as origin and becomes 0, not numbered.
            if (record && IntField(record, kSpcFieldPosition, 0) == *park)
                record->SetField(kSpcFieldPosition, TRMVariant(origin > 0 ? origin : 0));
        }
    }
    parked.heads.RemoveAll();
}

// Leaders still in the drawing show the new numbers.
void CSpecification::SyncLeaders() {
    if (!gpTmObjManager)
        return;
    // UpdateRecordContent replaces a content in its place, so the index stays good. Leaders
    // without an object in the drawing are passed over and their contents stay as they are.
    for (INT i = m_recordContents.GetSize() - 1; i >= 0; --i) {
        const TRMVariant leaderId = m_recordContents.ElementAt(i)->LeaderId;
        ITmObject* object = gpTmObjManager->getObject(leaderId.ToWorkID());
        if (!object)
            continue;
        // The content is refreshed before the leader is told to take over the specification's
        // data.
        UpdateRecordContent(leaderId);
        ITmSpcLeader* leader = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_ITmSpcLeader, reinterpret_cast<void**>(&leader))) && leader) {
            leader->SyncWithSpecification(this, 0);
            leader->UpdateGraphics();
            leader->Release();
        }
    }
}

// Adds mass times count over the records that are not hidden; a record without a count counts
// once, one with count 0 adds nothing. Mass 2.5 with count 3 and mass 1.2 without count give 8.7.
// The sum is rounded once at the end, and not at all if the style's digits are negative.
double CSpecification::GetTotalMass() {
    SpcIdList list;
    QueryRecordIds(list, 0, 0);
    double sum = 0;
    for (INT i = 0; i < list.GetSize(); ++i) {
        CRecord* record = Find(list.GetAt(i));
        TRMVariant count;
        record->GetField(kSpcFieldCount, count);
        sum += Field(record, kSpcFieldMass).ToDouble() * (count.IsEmpty() ? 1.0 : count.ToDouble());
    }
    if (m_style) {
        const INT digits = ReadStyleSettings(m_style).MassDigits;
        if (digits >= 0)
            sum = RoundToDigits(sum, digits);
    }
    return sum;
}

// Records with no numeric count, or one not above 0, are passed over, so an execution in which
// nothing is used does not raise the result. -1 means that no execution was found.
INT CSpecification::GetMaxExecution() {
    SpcIdList list;
    QueryRecordIds(list, 0, 0);
    INT largest = -1;
    for (INT i = 0; i < list.GetSize(); ++i) {
        CRecord* record = Find(list.GetAt(i));
        TRMVariant count;
        if (!record->GetField(kSpcFieldCount, count) || (count.GetType() != TRMVT_INT && count.GetType() != TRMVT_DOUBLE) ||
            count.ToInt() <= 0)
            continue;
        const TRMVariant performance = Field(record, kSpcFieldPerformance);
        const INT number = performance.GetType() == TRMVT_INT ? performance.ToInt() : -1;
        largest = number > largest ? number : largest;
    }
    return largest;
}

// Returns the first match in map order, hidden records included, or -1. The # characters are left
// out of both names before comparing, while Mark must agree exactly. Partition -2 accepts any, and
// -1 asks for records without one. With linkedOnly set, the record must have a link entry or carry
// the kSpcRecordFromObject flag.
INT CSpecification::FindRecordByNameMark(LPCWSTR name, LPCWSTR mark, INT execution, INT linkedOnly, INT partition) {
    const TrmStringW wanted = RemoveChar(TrmStringW(name), u'#');
    const TrmStringW wantedMark(mark);
    for (TrmPosition position = m_records.GetStartPosition(); position;) {
        INT* id;
        CRecord** slot;
        m_records.GetNextAssoc(position, id, slot);
        CRecord* record = *slot;
        if (RemoveChar(Field(record, kSpcFieldName).ToText(), u'#') != wanted || Field(record, kSpcFieldMark).ToText() != wantedMark ||
            IntField(record, kSpcFieldPerformance, -1) != execution)
            continue;
        if (partition != -2 && IntField(record, kSpcFieldPartition, -1) != partition)
            continue;
        if (!linkedOnly || IsRecordLinked(*id) || (IntField(record, kSpcFieldFlags, 0) & kSpcRecordFromObject))
            return *id;
    }
    return -1;
}

INT CSpecification::FindRecordAnyPartition(LPCWSTR name, LPCWSTR mark, INT execution) {
    return FindRecordByNameMark(name, mark, execution, 1, -2);
}

// Compares the style's columns except the seven listed below. One difference is enough for false,
// a value against none included. At least one column must be filled in both, so two empty records
// are not equal, and without a style the answer is false.
bool CSpecification::AreRecordsEqual(IRecord* a, IRecord* b) {
    bool compared = false;
    for (INT i = 0; m_style && i < m_style->GetColumnCount(); ++i) {
        const INT field = m_style->GetColumnId(i);
        if (field == kSpcFieldFormat || field == kSpcFieldZone || field == kSpcFieldPosition || field == kSpcFieldGost ||
            field == kSpcFieldKod || field == kSpcFieldParam || field == kSpcFieldKpxId)
            continue;
        const TRMVariant first = Field(a, field);
        const TRMVariant second = Field(b, field);
        if (first != second)
            return false;
        compared = compared || (!first.IsEmpty() && !second.IsEmpty());
    }
    return compared;
}

// The record must be a CRecord, as its fields are read through that class. One that belongs to
// this specification can find itself.
INT CSpecification::FindEqualRecord(IRecord* record) {
    if (!record)
        return -1;
    for (TrmPosition position = m_records.GetStartPosition(); position;) {
        INT* id;
        CRecord** candidate;
        m_records.GetNextAssoc(position, id, candidate);
        if (AreRecordsEqual(*candidate, record))
            return *id;
    }
    return -1;
}
