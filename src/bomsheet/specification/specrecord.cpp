// The record of a specification and the small value holders around it.
#include "trmspecification/specification.h"

#include <cstring>

#include "specrecord.h"

namespace {

constexpr INT kStoredFields = 8;

}  // namespace

CRecord& CRecord::operator=(const CRecord& other) {
    m_fields = other.m_fields;
    m_id = other.m_id;
    // IndexOf answers from m_nearIds without looking at the fields, so the ids must be copied
    // together with m_fields or lookups would return stale positions.
    std::memcpy(m_nearIds, other.m_nearIds, sizeof m_nearIds);
    return *this;
}

// Searches the compact id array for the first kNearIds positions and reads the larger field
// entries only beyond them. Returns -1 when the id is absent.
INT CRecord::IndexOf(INT id) const {
    const INT count = m_fields.GetSize();
    // Slots at or past the field count are not live and may hold 0, so the bound keeps a search
    // for id 0 from matching one.
    const INT near = count < kNearIds ? count : kNearIds;
    for (INT i = 0; i < near; ++i) {
        if (m_nearIds[i] == id)
            return i;
    }
    const TRMFIELDCONT* fields = m_fields.GetData();
    for (INT i = near; i < count; ++i) {
        if (fields[i].id == id)
            return i;
    }
    return -1;
}

void CRecord::PrefetchFields() const {
    constexpr size_t kLine = 64;
    const auto* at = reinterpret_cast<const char*>(m_fields.GetData());
    const auto* end = reinterpret_cast<const char*>(m_fields.GetData() + m_fields.GetSize());
    for (; at < end; at += kLine)
        __builtin_prefetch(at);
}

void CRecord::PrefetchTexts() const {
    // This loop reads the field entries themselves to find the texts, so it gains most when
    // PrefetchFields has run some time before.
    for (INT i = 0; i < m_fields.GetSize(); ++i) {
        const TRMVariant& value = m_fields.GetData()[i].value;
        if (value.GetType() != TRMVT_TEXT)
            continue;
        // The copy counts its reference in the block before the characters.
        const auto* characters = reinterpret_cast<const char*>(value.Text().GetString());
        __builtin_prefetch(characters - sizeof(TrmStringBlock), 1);
        __builtin_prefetch(characters);
    }
}

bool CRecord::GetField(INT id, TRMVariant& value) {
    const INT index = IndexOf(id);
    if (index < 0)
        return false;
    value = m_fields.ElementAt(index).value;
    return true;
}

// An empty value means removal: it deletes an existing field and adds nothing for an unknown id,
// which still counts as success.
bool CRecord::SetField(INT id, const TRMVariant& value) {
    const INT index = IndexOf(id);
    if (index >= 0) {
        if (value.IsEmpty()) {
            m_fields.RemoveAt(index);
            // Removal shifts the later fields down, so the near ids are rebuilt from that
            // position. With ids 5, 7, 9 and four near slots, removing 7 leaves 5, 9, 0, 0.
            for (INT i = index; i < kNearIds; ++i)
                m_nearIds[i] = i < m_fields.GetSize() ? m_fields.GetData()[i].id : 0;
        } else {
            m_fields.ElementAt(index).value = value;
        }
        return true;
    }
    if (!value.IsEmpty()) {
        const INT at = m_fields.GetSize();
        m_fields.SetSize(at + 1);
        m_fields.ElementAt(at).id = id;
        m_fields.ElementAt(at).value = value;
        if (at < kNearIds)
            m_nearIds[at] = id;
    }
    return true;
}

// Walks the fields in storage order: pass -1 to start, then the id last returned. The end sets id
// back to -1 and leaves value untouched.
bool CRecord::GetNextField(INT& id, TRMVariant& value) {
    // An id no longer in the record maps to the end, so removing the current field during a walk
    // stops it early.
    const INT next = id == -1 ? 0 : (IndexOf(id) < 0 ? m_fields.GetSize() : IndexOf(id) + 1);
    if (next >= m_fields.GetSize()) {
        id = -1;
        return false;
    }
    id = m_fields.ElementAt(next).id;
    value = m_fields.ElementAt(next).value;
    return true;
}

CRecord* CreateSpcRecord() {
    // The record's allocator answers null when it has no memory.
    auto* record = new CRecord;
    if (record)
        record->ReserveFields(kSpcLineFields);
    return record;
}

// A stored record grows eight fields at a time: exports walk records by the thousand, and the
// room a line record keeps for footnotes and wrapped texts would only spread them apart.
CRecord* NewSpcRecord() {
    CRecord* record = CreateSpcRecord();
    if (record)
        record->ReserveFields(kStoredFields);
    return record;
}

bool SpcLinkEntry::GetField(INT id, TRMVariant& value) const {
    INT index;
    // FieldIds and Values are parallel arrays, so the index check guards against a value list
    // shorter than its ids.
    if (!FieldIds.Find(id, index) || index >= Values.GetSize())
        return false;
    value = Values.ElementAt(index);
    return true;
}

// Unlike CRecord::SetField, an empty value is stored here and does not remove the entry.
bool SpcLinkEntry::SetField(INT id, const TRMVariant& value) {
    // Appending to lists of unequal length would pair the new id with the wrong value, so the call
    // is refused.
    if (FieldIds.GetSize() != Values.GetSize())
        return false;
    INT index;
    if (FieldIds.Find(id, index)) {
        Values.ElementAt(index) = value;
        return true;
    }
    FieldIds.Add(id);
    Values.Add(value);
    return true;
}

// Keeps one zone per item: a repeated item overwrites its text, and a new one is appended to both
// arrays so their indexes stay matched.
void SpcRecordContent::SetZone(INT item, const TrmStringW& zone) {
    INT index;
    if (ZoneKeys.Find(item, index)) {
        ZoneTexts.ElementAt(index) = zone;
        return;
    }
    ZoneKeys.Add(item);
    ZoneTexts.Add(zone);
}

// Leaves zone unchanged when the item has none.
bool SpcRecordContent::GetZone(INT item, TrmStringW& zone) const {
    INT index;
    if (!ZoneKeys.Find(item, index))
        return false;
    zone = ZoneTexts.ElementAt(index);
    return true;
}
