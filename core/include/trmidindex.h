// `TrmIdIndex`: values by element id, for ids handed out one after another.
#pragma once

#include "trmmap.h"
#include "trmtempl.h"

// The ids up to a few per value held (and a first stretch) are kept in an array indexed by the
// id itself: a look-up reads one slot beside the last one read, where a hash chain walks nodes
// made far apart in memory. An id far beyond them goes to a map instead, so that no id makes the
// array huge. `kNone` stands for no value and is never stored.
template <class VALUE, VALUE kNone>
class TrmIdIndex {
public:
    // The value of `id`; kNone when it has none.
    VALUE Find(INT id) {
        if (InArray(id) && m_byId.GetData()[id] != kNone)
            return m_byId.GetData()[id];
        const VALUE* other = m_others.IsEmpty() ? nullptr : m_others.PLookup(id);
        return other ? *other : kNone;
    }

    void Set(INT id, VALUE value) {
        if (!InArray(id) && (id < 0 || id >= Reach())) {
            m_others.SetAt(id, value);
            return;
        }
        // Kept aside while the array did not reach it.
        if (!m_others.IsEmpty())
            m_others.RemoveKey(id);
        if (!InArray(id)) {
            const INT_PTR filled = m_byId.GetSize();
            m_byId.SetSize(INT_PTR{id} + 1);
            for (INT_PTR i = filled; i < id; ++i)
                m_byId.GetData()[i] = kNone;
            m_byId.GetData()[id] = kNone;
        }
        VALUE& slot = m_byId.GetData()[id];
        m_countInArray += slot == kNone ? 1 : 0;
        slot = value;
    }

    void Remove(INT id) {
        if (InArray(id) && m_byId.GetData()[id] != kNone) {
            m_byId.GetData()[id] = kNone;
            --m_countInArray;
        }
        if (!m_others.IsEmpty())
            m_others.RemoveKey(id);
    }

    // Forgets every id.
    void RemoveAll() {
        m_byId.SetSize(0);
        m_countInArray = 0;
        m_others.RemoveAll();
    }

    // Exchanges the ids with `other` without allocating.
    void Swap(TrmIdIndex& other) {
        m_byId.Swap(other.m_byId);
        TrmSwap(m_countInArray, other.m_countInArray);
        m_others.Swap(other.m_others);
    }

private:
    // Elements of two kinds may share one sequence of ids (a route's points and segments), so
    // each kind takes about every second id.
    static constexpr INT kIdsPerValue = 4;
    static constexpr INT kFirstIds = 4096;

    bool InArray(INT id) const { return id >= 0 && id < m_byId.GetSize(); }
    INT_PTR Reach() const { return INT_PTR{kIdsPerValue} * m_countInArray + kFirstIds; }

    TrmArray<VALUE> m_byId;
    INT m_countInArray = 0;
    TrmMapEx<INT, INT, VALUE, VALUE> m_others{10};
};
