// The core containers: element helpers, the growable array `TrmArray`, the bucket sizes and key
// hashes of the hash containers, and the hash set `TrmHashsetEx` (the map is in trmmap.h).
//
// Elements are moved between slots and blocks as raw bytes: every element type must stay valid
// when its bytes move to another address. The containers take no locks.
#pragma once

#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

#include "trmtypes.h"
#include "utb/trmplex.h"

inline constexpr const char* kTrmTemplFile = __FILE__;
// Indices and counts beyond this do not fit the 32-bit fields and are refused.
inline constexpr INT_PTR kTrmMaxCount = 0x7FFFFFFF;
// What the reference accessors yield for an index out of range: never a valid element.
inline constexpr UINT_PTR kTrmBadElementAddress = 0xFDFD2006;
inline constexpr BYTE kTrmDefecateByte = 0xFC;

// ---------------------------------------------------------------------------------------------
// Element helpers. Types with helpers of their own (the runtime's strings, the geometry
// library's points) declare non-template overloads, which are preferred to these.

template <class T>
void TrmConstructElements(T* elements, INT_PTR count) {
    if (count < 1)
        return;
    // Constructors may rely on zero-filled storage for the fields they leave alone.
    std::memset(static_cast<void*>(elements), 0, static_cast<std::size_t>(count) * sizeof(T));
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
        for (INT_PTR i = 0; i < count; ++i)
            ::new (static_cast<void*>(elements + i)) T;
    }
}

template <class T>
void TrmCopyElements(T* destination, const T* source, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i)
        destination[i] = source[i];
}

template <class T>
void TrmDestructElements(T* elements, INT_PTR count) {
    if (count < 1)
        return;
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (INT_PTR i = 0; i < count; ++i)
            elements[i].~T();
    }
    if (gTrmDefecateMem)
        std::memset(static_cast<void*>(elements), kTrmDefecateByte, static_cast<std::size_t>(count) * sizeof(T));
}

template <class T>
void TrmSwap(T& first, T& second) {
    if (&first == &second)
        return;
    T temporary(first);
    first = second;
    second = temporary;
}

template <class T, class U>
bool TrmCompareElements(const T& first, const U& second) {
    return first == second;
}

// ---------------------------------------------------------------------------------------------
// TrmArray

template <class TYPE, class ARG_TYPE = const TYPE&>
class TrmArray {
public:
    TRM_DECLARE_TRMMEM_OPERATORS(__FILE__, 428)

    // A match test of `Find`: the stored element and the value searched for.
    using CompareFn = bool (*)(const TYPE& element, const TYPE& value);

    TrmArray() = default;
    TrmArray(const TrmArray& source) { *this = source; }
    ~TrmArray() { RemoveAll(); }

    INT GetSize() const { return m_size; }
    TYPE* GetData() { return m_data; }
    const TYPE* GetData() const { return m_data; }

    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        if (newSize < 0 || newSize > kTrmMaxCount || growBy > kTrmMaxCount || growBy < INT_PTR{-kTrmMaxCount - 1})
            return;
        if (growBy != -1)
            m_growBy = static_cast<INT>(growBy);
        if (gTrmJumpArrOnAdd && newSize > m_capacity)
            JumpArr();
        const INT size = static_cast<INT>(newSize);
        if (size == 0)
            return DestroyAll();
        if (!m_data)
            return AllocateFirst(size);
        if (size <= m_capacity)
            return ResizeInPlace(size);
        Grow(size);
    }

    void FreeExtra() {
        if (m_capacity == m_size)
            return;
        auto* block = static_cast<TYPE*>(GetTrmMem()->Realloc(m_data, Bytes(m_size), kTrmTemplFile, 1248));
        if (!block && m_size != 0)
            TrmThrowOutOfMemory(kTrmTemplFile, 1249);
        m_data = block;
        m_capacity = m_size;
    }

    void Clear() {
        SetSize(0, -1);
        FreeExtra();
    }

    // Exchanges the elements with `other` without allocating.
    void Swap(TrmArray& other) {
        TrmSwap(m_data, other.m_data);
        TrmSwap(m_size, other.m_size);
        TrmSwap(m_capacity, other.m_capacity);
        TrmSwap(m_growBy, other.m_growBy);
    }

    void RemoveAll() {
        if (m_data) {
            TrmDestructElements(m_data, m_size);
            GetTrmMem()->Free(m_data, kTrmTemplFile, 1017, 0);
        }
        m_data = nullptr;
        m_size = m_capacity = m_growBy = 0;
    }

    // An index out of range yields the bad-element address; callers index within the size.
    __attribute__((no_sanitize("alignment"))) TYPE& ElementAt(INT index) {
        if (index < 0 || index >= m_size)
            return *reinterpret_cast<TYPE*>(kTrmBadElementAddress);
        return m_data[index];
    }
    __attribute__((no_sanitize("alignment"))) const TYPE& ElementAt(INT index) const {
        if (index < 0 || index >= m_size)
            return *reinterpret_cast<const TYPE*>(kTrmBadElementAddress);
        return m_data[index];
    }

    // A copy of the element; a default element for an index out of range.
    TYPE GetAt(INT_PTR index) const {
        if (index < 0 || index >= m_size)
            return TYPE();
        return m_data[index];
    }

    void SetAt(INT_PTR index, ARG_TYPE element) {
        if (static_cast<UINT_PTR>(index) > 0xFFFFFFFFu || index >= m_size)
            return;
        if (&m_data[index] != &element)
            m_data[index] = element;
    }

    void SetAtGrow(INT_PTR index, ARG_TYPE element) {
        if (index < 0 || index > kTrmMaxCount - 1)
            return;
        if (m_size > 0 && index >= m_size && HoldsElement(&element)) {
            TrmTraceA("TrmArray::SetAtGrow --- Self-insert, can cause problems !", kTrmKindWarning,
                      kTrmColourSelfInsert, kTrmTemplFile, 1268);
            const TYPE copy(element);
            SetSize(index + 1, -1);
            if (index < m_size)
                m_data[index] = copy;
            return;
        }
        if (index >= m_size)
            SetSize(index + 1, -1);
        if (index < m_size)
            m_data[index] = element;
    }

    INT Add(ARG_TYPE element) {
        const INT index = m_size;
        SetAtGrow(index, element);
        return index;
    }

    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
        if (index < 0 || count < 1 || index > kTrmMaxCount || count > kTrmMaxCount - index)
            return;
        const TYPE* source = &element;
        std::unique_ptr<TYPE> copy;
        if (HoldsElement(source) && (m_size + count > m_capacity || !Before(source, m_data + index))) {
            TrmTraceA("TrmArray::InsertAt --- Self-insert, can cause problems !", kTrmKindWarning,
                      kTrmColourSelfInsert, kTrmTemplFile, 1346);
            copy = std::make_unique<TYPE>(element);
            source = copy.get();
        }
        if (!OpenGap(static_cast<INT>(index), static_cast<INT>(count)))
            return;
        for (INT_PTR i = index; i < index + count; ++i)
            m_data[i] = *source;
    }

    void InsertAt(INT_PTR index, INT_PTR count, const TYPE* source) {
        if (index < 0 || count < 1 || index > m_size || count > kTrmMaxCount - index || !source)
            return;
        if (Overlaps(source, count)) {
            if (Before(m_data + m_size, source + count))
                return;
            if (m_size + count > m_capacity || Before(m_data + index, source + count)) {
                TrmTraceA("TrmArray::InsertAt --- Self-append, can cause problems !", kTrmKindWarning,
                          kTrmColourSelfInsert, kTrmTemplFile, 1455);
                TrmArray copy;
                copy.InsertAt(0, count, source);
                InsertAt(index, count, copy.GetData());
                return;
            }
        }
        if (!OpenGap(static_cast<INT>(index), static_cast<INT>(count)))
            return;
        for (INT_PTR i = 0; i < count; ++i)
            m_data[index + i] = source[i];
    }

    // An index beyond the end grows the array to reach it, as the element form does.
    void InsertAt(INT_PTR index, const TrmArray& source, INT_PTR start, INT_PTR count) {
        if (index < 0 || start < 0 || count < 1 || index > kTrmMaxCount || count > kTrmMaxCount - index ||
            start + count > source.m_size)
            return;
        if (m_data && &source == this) {
            TrmTraceA("TrmArray::InsertAt --- Self-insert, can cause problems !", kTrmKindWarning,
                      kTrmColourSelfInsert, kTrmTemplFile, 1413);
            TrmArray copy;
            copy.InsertAt(0, count, m_data + start);
            InsertAt(index, copy);
            return;
        }
        if (!OpenGap(static_cast<INT>(index), static_cast<INT>(count)))
            return;
        for (INT_PTR i = count - 1; i >= 0; --i)
            m_data[index + i] = source.m_data[start + i];
    }

    void InsertAt(INT_PTR index, const TrmArray& source) { InsertAt(index, source, 0, source.m_size); }

    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        if (index < 0 || count < 1 || index > kTrmMaxCount || count > m_size - index)
            return;
        if (gTrmJumpArrOnRemove)
            JumpArr();
        TrmDestructElements(m_data + index, count);
        const INT_PTR tail = m_size - index - count;
        if (tail > 0)
            std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + count), Bytes(tail));
        m_size -= static_cast<INT>(count);
    }

    TrmArray& operator=(const TrmArray& source) {
        if (this == &source)
            return *this;
        SetSize(source.m_size, -1);
        m_growBy = source.m_growBy;
        TrmCopyElements(m_data, source.m_data, m_size);
        return *this;
    }

    // Moves the elements into a fresh block of the same capacity: with the debug switches, a
    // stale pointer into the array then shows up at once.
    void JumpArr() {
        if (m_size == 0 || m_size > m_capacity)
            return;
        auto* block = static_cast<TYPE*>(GetTrmMem()->Alloc(Bytes(m_capacity), kTrmTemplFile, 1123, 0));
        if (!block)
            TrmThrowOutOfMemory(kTrmTemplFile, 1124);
        if (gTrmDefecateMem)
            std::memset(static_cast<void*>(block), kTrmDefecateByte, Bytes(m_capacity));
        TrmConstructElements(block, m_size);
        TrmCopyElements(block, m_data, m_size);
        TrmDestructElements(m_data, m_size);
        GetTrmMem()->Free(m_data, kTrmTemplFile, 1131, 0);
        m_data = block;
    }

    TrmArray& Reverse() {
        if (m_size <= 0)
            return *this;
        auto* block = static_cast<TYPE*>(GetTrmMem()->Alloc(Bytes(m_capacity), kTrmTemplFile, 1879, 0));
        if (!block)
            TrmThrowOutOfMemory(kTrmTemplFile, 1880);
        if (gTrmDefecateMem)
            std::memset(static_cast<void*>(block + m_size), kTrmDefecateByte, Bytes(m_capacity - m_size));
        for (INT i = 0; i < m_size; ++i)
            std::memcpy(static_cast<void*>(block + i), static_cast<const void*>(m_data + m_size - 1 - i), sizeof(TYPE));
        GetTrmMem()->Free(m_data, kTrmTemplFile, 1888, 0);
        m_data = block;
        return *this;
    }

    // Search and order.

    bool Find(ARG_TYPE value, INT& foundIndex, INT_PTR start = 0, CompareFn compare = nullptr) const {
        if (start > kTrmMaxCount)
            return false;
        foundIndex = -1;
        for (INT_PTR i = start < 0 ? m_size : start; i < m_size; ++i) {
            if (compare ? compare(m_data[i], value) : TrmCompareElements(m_data[i], value)) {
                foundIndex = static_cast<INT>(i);
                return true;
            }
        }
        return false;
    }

    bool Contains(ARG_TYPE value, CompareFn compare = nullptr) const {
        INT index;
        return Find(value, index, 0, compare);
    }

    bool AddUnique(ARG_TYPE value, CompareFn compare = nullptr) {
        if (HoldsElement(&value) || Contains(value, compare))
            return false;
        Add(value);
        return true;
    }

    INT BinarySearch(ARG_TYPE value, bool ascending) const {
        if (m_size <= 0)
            return -1;
        if (m_size <= 4) {
            INT index;
            Find(value, index);
            return index;
        }
        INT low = 0;
        INT high = m_size - 1;
        INT middle = m_size / 2;
        while (low < high) {
            if (TrmCompareElements(m_data[middle], value))
                return middle;
            const bool smaller = m_data[middle] < value;
            if (ascending == smaller)
                low = middle + 1;
            else
                high = middle - 1;
            middle = (low + high) / 2;
        }
        return low < m_size && TrmCompareElements(m_data[low], value) ? low : -1;
    }

    void Sort(bool ascending, INT_PTR start = 0, INT_PTR count = 0) {
        if (!m_data || m_size == 0 || start < 0 || start >= m_size || count < 0 || count > m_size - start)
            return;
        if (count == 0)
            count = m_size - start;
        if (count == 1)
            return;
        SortRange(static_cast<INT>(start), static_cast<INT>(start + count - 1), ascending);
    }

protected:
    static std::size_t Bytes(INT_PTR count) { return static_cast<std::size_t>(count) * sizeof(TYPE); }

    static bool Before(const TYPE* first, const TYPE* second) { return std::less<const TYPE*>()(first, second); }

    bool HoldsElement(const TYPE* element) const {
        return m_data && !Before(element, m_data) && Before(element, m_data + m_size);
    }

    bool Overlaps(const TYPE* source, INT_PTR count) const {
        return m_data && Before(source, m_data + m_size) && Before(m_data, source + count);
    }

    void DestroyAll() {
        if (m_data)
            TrmDestructElements(m_data, m_size);
        m_size = 0;
    }

    void AllocateFirst(INT size) {
        const INT capacity = size > m_growBy ? size : m_growBy;
        auto* block = static_cast<TYPE*>(GetTrmMem()->Alloc(Bytes(capacity), kTrmTemplFile, 1169, 0));
        if (!block)
            TrmThrowOutOfMemory(kTrmTemplFile, 1170);
        if (gTrmDefecateMem)
            std::memset(static_cast<void*>(block), kTrmDefecateByte, Bytes(capacity));
        TrmConstructElements(block, size);
        m_data = block;
        m_size = size;
        m_capacity = capacity;
    }

    void ResizeInPlace(INT size) {
        if (size > m_size)
            TrmConstructElements(m_data + m_size, size - m_size);
        else
            TrmDestructElements(m_data + size, m_size - size);
        m_size = size;
    }

    // The automatic step is half the size, at least 10 elements and at most 1 MiB of them.
    INT_PTR GrowthStep() const {
        if (m_growBy != 0)
            return m_growBy;
        INT_PTR step = m_size / 2;
        if (step < 10)
            step = 10;
        const INT_PTR limit = static_cast<INT_PTR>(1048576 / sizeof(TYPE));
        return step > limit ? limit : step;
    }

    void Grow(INT size) {
        INT_PTR capacity = m_capacity + GrowthStep();
        if (size >= capacity)
            capacity = size;
        if (capacity > kTrmMaxCount)
            return;
        auto* block = static_cast<TYPE*>(GetTrmMem()->Realloc(m_data, Bytes(capacity), kTrmTemplFile, 1218));
        if (!block)
            TrmThrowOutOfMemory(kTrmTemplFile, 1219);
        if (gTrmDefecateMem)
            std::memset(static_cast<void*>(block + m_size), kTrmDefecateByte, Bytes(capacity - m_size));
        m_data = block;
        TrmConstructElements(m_data + m_size, size - m_size);
        m_size = size;
        m_capacity = static_cast<INT>(capacity);
    }

    // Makes room for `count` fresh elements at `index` (growing past the end when the index lies
    // beyond it); false when the array could not grow.
    bool OpenGap(INT index, INT count) {
        const INT oldSize = m_size;
        if (index >= oldSize) {
            SetSize(INT_PTR{index} + count, -1);
            return m_size == index + count;
        }
        SetSize(INT_PTR{oldSize} + count, -1);
        if (m_size != oldSize + count)
            return false;
        TrmDestructElements(m_data + oldSize, count);
        std::memmove(static_cast<void*>(m_data + index + count), static_cast<const void*>(m_data + index),
                     Bytes(oldSize - index));
        TrmConstructElements(m_data + index, count);
        return true;
    }

    // Quicksort around the middle element; equal elements may change their order.
    void SortRange(INT first, INT last, bool ascending) {
        const TYPE pivot(m_data[(first + last) / 2]);
        INT i = first;
        INT j = last;
        while (i <= j) {
            if (ascending) {
                while (m_data[i] < pivot)
                    ++i;
                while (m_data[j] > pivot)
                    --j;
            } else {
                while (m_data[i] > pivot)
                    ++i;
                while (m_data[j] < pivot)
                    --j;
            }
            if (i <= j) {
                if (i != j)
                    TrmSwap(m_data[i], m_data[j]);
                ++i;
                --j;
            }
        }
        if (first < j)
            SortRange(first, j, ascending);
        if (i < last)
            SortRange(i, last, ascending);
    }

    TYPE* m_data = nullptr;
    INT m_size = 0;
    INT m_capacity = 0;
    INT m_growBy = 0;
};

// ---------------------------------------------------------------------------------------------
// Hash containers: bucket counts and key hashes

// The prime bucket count for a requested count; every result maps to itself.
inline UINT TrmHashTableSize(ULONGLONG requested) {
    static constexpr UINT kPrimes[50] = {
        7,     19,     29,     37,     47,     59,     67,     79,     89,     97,
        97,    199,    293,    397,    499,    599,    691,    797,    887,    997,
        997,   1999,   2999,   3989,   4999,   5987,   6997,   7993,   8999,   9973,
        9973,  19997,  29989,  39989,  49999,  59999,  69997,  79999,  89989,  99991,
        99991, 199999, 299993, 399989, 499979, 599999, 699967, 799999, 899981, 999983};
    ULONGLONG n = requested;
    if (n == 0 || n > 0xFFFFFFFFull)
        n = 11;
    if (n >= 1000000)
        return 1000003;
    if (n < 100)
        return kPrimes[n / 10];
    if (n < 1000)
        return kPrimes[10 + n / 100];
    if (n < 10000)
        return kPrimes[20 + n / 1000];
    if (n < 100000)
        return kPrimes[30 + n / 10000];
    return kPrimes[40 + n / 100000];
}

inline UINT TrmHashKey(INT key) {
    return static_cast<UINT>(key);
}

template <class E>
    requires std::is_enum_v<E>
UINT TrmHashKey(E key) {
    return static_cast<UINT>(key);
}

inline UINT TrmHashKey(LONGLONG key) {
    // The shift and the offset wrap as the 64-bit arithmetic of the original hash does.
    const auto shifted = static_cast<LONGLONG>(static_cast<ULONGLONG>(key) << 12);
    const auto sum = static_cast<LONGLONG>(static_cast<ULONGLONG>(shifted) + 150889u);
    return static_cast<UINT>(sum % 714025);
}

inline UINT TrmHashKey(const TrmStringW& key) {
    return TrmHashKey(key.GetString());
}

// Opaque iteration position: before the first node, a node, or the end (null).
using TrmPosition = void*;
inline const TrmPosition kTrmBeforeStartPosition = reinterpret_cast<TrmPosition>(static_cast<INT_PTR>(-1));

// Blocks of nodes per pool when the requested size cannot be used.
inline constexpr INT kTrmDefaultBlockSize = 10;

inline INT TrmHashBlockSize(INT_PTR requested) {
    return requested < 1 || requested > kTrmMaxCount ? kTrmDefaultBlockSize : static_cast<INT>(requested);
}

// Storage of one key or value inside a node: constructed and destroyed by the container.
template <class T>
struct TrmSlot {
    alignas(T) unsigned char bytes[sizeof(T)];
    T* Get() { return reinterpret_cast<T*>(bytes); }
};

// The bucket table, growth, look-up, insertion, removal and iteration shared by the map and
// the set. `Table` holds the fields (in its own documented order) and its node pool.
template <class Table, class Node, class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class TrmHashTableOps {
public:
    // A store that walks past this many nodes of a chain grows the table.
    static constexpr INT kGrowingPosition = 5;

    void InitHashTable(ULONGLONG size, bool allocate) {
        Table& t = Self();
        UINT newSize;
        if (size != static_cast<ULONGLONG>(static_cast<UINT>(t.m_tableSize))) {
            if (t.m_count != 0)
                return;
            newSize = TrmHashTableSize(size);
            if (newSize == static_cast<UINT>(t.m_tableSize) && (!allocate || t.m_buckets))
                return;
        } else {
            if (!allocate || t.m_buckets)
                return;
            newSize = static_cast<UINT>(size);
        }
        t.m_tableSize = static_cast<INT>(newSize);
        FreeTable(t.m_buckets);
        t.m_buckets = nullptr;
        if (allocate)
            t.m_buckets = AllocateTable(newSize);
    }

    Node* GetAssocAt(ARG_KEY key, UINT& bucket, bool grow) {
        Table& t = Self();
        const UINT hash = TrmHashKey(key);
        for (;;) {
            bucket = hash % static_cast<UINT>(t.m_tableSize);
            if (!t.m_buckets)
                return nullptr;
            bool grown = false;
            INT position = 0;
            for (Node* node = t.m_buckets[bucket]; node; node = node->next, ++position) {
                if (grow && position >= kGrowingPosition && (grown = GrowLongChain()))
                    break;
                if (TrmCompareElements(*node->key.Get(), key))
                    return node;
            }
            if (!grown)
                return nullptr;
        }
    }

    bool Rehash() {
        Table& t = Self();
        if (!t.m_buckets)
            return false;
        const UINT oldSize = static_cast<UINT>(t.m_tableSize);
        const UINT newSize = TrmHashTableSize(Table::kGrowthFactor * oldSize);
        if (newSize == oldSize)
            return false;
        // The new table comes first: a refused block leaves the map as it was.
        Node** table = AllocateTable(newSize);
        for (UINT b = 0; b < oldSize; ++b) {
            Node* node = t.m_buckets[b];
            while (node) {
                Node* next = node->next;
                const UINT bucket = TrmHashKey(*node->key.Get()) % newSize;
                node->bucket = static_cast<INT>(bucket);
                node->next = table[bucket];
                table[bucket] = node;
                node = next;
            }
        }
        FreeTable(t.m_buckets);
        t.m_buckets = table;
        t.m_tableSize = static_cast<INT>(newSize);
        return true;
    }

    bool Lookup(ARG_KEY key, VALUE& value) {
        UINT bucket;
        Node* node = GetAssocAt(key, bucket, false);
        if (!node)
            return false;
        value = *node->value.Get();
        return true;
    }

    VALUE* PLookup(ARG_KEY key) {
        UINT bucket;
        Node* node = GetAssocAt(key, bucket, false);
        return node ? node->value.Get() : nullptr;
    }

    bool Contains(ARG_KEY key) {
        UINT bucket;
        return GetAssocAt(key, bucket, false) != nullptr;
    }

    VALUE* FindOrAdd(ARG_KEY key, KEY*& keyAddress, VALUE*& valueAddress) {
        UINT bucket;
        Node* node = GetAssocAt(key, bucket, true);
        if (!node)
            node = LinkNewNode(key, bucket);
        keyAddress = node->key.Get();
        valueAddress = node->value.Get();
        return valueAddress;
    }

    // Adds `key`, which the caller knows is not in the container, at the head of its chain
    // without walking the chain. A store walks the chain and may grow the table on the way (see
    // GrowLongChain): this is the same store only where the chain is too short to grow it, that
    // is of at most kGrowingPosition nodes, which the caller counts.
    VALUE* AddAbsent(ARG_KEY key) {
        return LinkNewNode(key, TrmHashKey(key) % static_cast<UINT>(Self().m_tableSize))->value.Get();
    }

    VALUE& operator[](ARG_KEY key) {
        KEY* keyAddress;
        VALUE* valueAddress;
        return *FindOrAdd(key, keyAddress, valueAddress);
    }

    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

    bool RemoveKey(ARG_KEY key) {
        Table& t = Self();
        if (!t.m_buckets)
            return false;
        const UINT bucket = TrmHashKey(key) % static_cast<UINT>(t.m_tableSize);
        for (Node** link = &t.m_buckets[bucket]; *link; link = &(*link)->next) {
            Node* node = *link;
            if (TrmCompareElements(*node->key.Get(), key)) {
                *link = node->next;
                t.FreeAssoc(node);
                return true;
            }
        }
        return false;
    }

    INT GetCount() const { return Self().m_count; }
    INT GetHashTableSize() const { return Self().m_tableSize; }
    bool IsEmpty() const { return Self().m_count == 0; }

    TrmPosition GetStartPosition() const { return Self().m_count != 0 ? kTrmBeforeStartPosition : nullptr; }

    // Buckets in index order; within a bucket the node linked last comes first.
    void GetNextAssoc(TrmPosition& position, KEY*& keyAddress, VALUE*& valueAddress) const {
        const Table& t = Self();
        keyAddress = nullptr;
        valueAddress = nullptr;
        if (!t.m_buckets || !position)
            return;
        Node* node = position == kTrmBeforeStartPosition ? FirstNodeFrom(0) : static_cast<Node*>(position);
        if (!node)
            return;
        Node* next = node->next ? node->next : FirstNodeFrom(node->bucket + 1);
        position = next;
        keyAddress = node->key.Get();
        valueAddress = node->value.Get();
    }

protected:
    Table& Self() { return static_cast<Table&>(*this); }
    const Table& Self() const { return static_cast<const Table&>(*this); }

    Node* FirstNodeFrom(INT bucket) const {
        const Table& t = Self();
        for (INT b = bucket; b < t.m_tableSize; ++b) {
            if (t.m_buckets[b])
                return t.m_buckets[b];
        }
        return nullptr;
    }

    // Walking past the fifth node of a chain asks for a larger table (ten-fold for the map, twice
    // for the set); at the largest size the container warns once and lives with long chains.
    bool GrowLongChain() {
        Table& t = Self();
        if (Rehash())
            return true;
        if (!t.m_warned) {
            t.m_warned = 1;
            TrmTraceA(Table::kGrowthWarning, kTrmKindWarning, kTrmColourWarning, Table::kFile, Table::kWarnLine);
        }
        return false;
    }

    static Node** AllocateTable(UINT size) {
        auto** table = static_cast<Node**>(
            GetTrmMem()->Alloc(ULONGLONG{size} * sizeof(Node*), Table::kFile, Table::kAllocLine, 1));
        if (!table)
            TrmThrowOutOfMemory(Table::kFile, Table::kAllocLine);
        std::memset(static_cast<void*>(table), 0, size * sizeof(Node*));
        return table;
    }

    static void FreeTable(Node** table) {
        if (table)
            GetTrmMem()->Free(table, Table::kFile, Table::kFreeLine, 1);
    }

    // A new node of `key` at the head of `bucket`'s chain; the first one allocates the table.
    Node* LinkNewNode(ARG_KEY key, UINT bucket) {
        Table& t = Self();
        if (!t.m_buckets)
            InitHashTable(static_cast<UINT>(t.m_tableSize), true);
        Node* node = t.NewAssoc();
        node->bucket = static_cast<INT>(bucket);
        *node->key.Get() = key;
        node->next = t.m_buckets[bucket];
        t.m_buckets[bucket] = node;
        return node;
    }

    // A node from the pool; a block of nodes is made when none is free. The caller links it.
    Node* TakeNode() {
        Table& t = Self();
        if (!t.m_freeList) {
            TrmPlex* block = TrmPlex::Create(t.m_blocks, static_cast<std::uint64_t>(t.m_blockSize), sizeof(Node));
            Node* nodes = static_cast<Node*>(block->data());
            // The first node of the block is handed out first.
            for (INT i = t.m_blockSize - 1; i >= 0; --i) {
                nodes[i].next = t.m_freeList;
                nodes[i].bucket = -1;
                t.m_freeList = &nodes[i];
            }
        }
        Node* node = t.m_freeList;
        t.m_freeList = node->next;
        ++t.m_count;
        TrmConstructElements(node->key.Get(), 1);
        if (!t.m_valuesNotOwned)
            TrmConstructElements(node->value.Get(), 1);
        return node;
    }

    void DestroyNode(Node* node) {
        if (!Self().m_valuesNotOwned)
            TrmDestructElements(node->value.Get(), 1);
        TrmDestructElements(node->key.Get(), 1);
    }

    // Returns the node to the pool; the container then empties itself when it was the last.
    void ReturnNode(Node* node) {
        Table& t = Self();
        DestroyNode(node);
        node->bucket = -1;
        node->next = t.m_freeList;
        t.m_freeList = node;
        --t.m_count;
    }

    // Detaches the table and the blocks, destroys every node, then frees both.
    template <class OnNode>
    void ReleaseAll(OnNode onNode) {
        Table& t = Self();
        Node** table = t.m_buckets;
        TrmPlex* blocks = t.m_blocks;
        const INT size = t.m_tableSize;
        t.m_blocks = nullptr;
        t.m_buckets = nullptr;
        t.m_count = 0;
        t.m_freeList = nullptr;
        for (INT b = 0; b < size; ++b) {
            for (Node* node = table[b]; node; node = node->next) {
                DestroyNode(node);
                onNode(node);
            }
        }
        FreeTable(table);
        TrmPlex::FreeDataChain(blocks);
    }
};

// ---------------------------------------------------------------------------------------------
// TrmHashsetEx

// Shared with the platform that receives a set: while it still uses the set's memory after
// the set is gone, it clears `alive` instead of freeing.
struct TrmHashsetLifetime {
    INT users;
    BYTE alive;
};

template <class KEY>
struct TrmHashsetNode {
    TrmHashsetNode* next;
    INT bucket;
    TrmSlot<KEY> key;
    TrmSlot<KEY> value;
    INT order;
};

template <class KEY, class ARG_KEY = const KEY&>
class TrmHashsetEx
    : public TrmHashTableOps<TrmHashsetEx<KEY, ARG_KEY>, TrmHashsetNode<KEY>, KEY, ARG_KEY, KEY, ARG_KEY> {
    using Node = TrmHashsetNode<KEY>;
    using Ops = TrmHashTableOps<TrmHashsetEx, Node, KEY, ARG_KEY, KEY, ARG_KEY>;
    friend Ops;

public:
    static constexpr const char* kFile = kTrmTemplFile;
    static constexpr INT kAllocLine = __LINE__;
    static constexpr INT kFreeLine = __LINE__;
    static constexpr INT kWarnLine = 3446;
    static constexpr UINT kGrowthFactor = 2;
    static constexpr const char* kGrowthWarning = "Increase the size of a hash table or optimize an TrmHashKey function";

    explicit TrmHashsetEx(INT_PTR blockSize = kTrmDefaultBlockSize, bool ordered = false)
        : m_blockSize(TrmHashBlockSize(blockSize)), m_ordered(ordered ? 1 : 0) {
        m_lifetime = static_cast<TrmHashsetLifetime*>(
            GetTrmMem()->Alloc(sizeof(TrmHashsetLifetime), kTrmTemplFile, __LINE__, 0));
        if (!m_lifetime)
            TrmThrowOutOfMemory(kTrmTemplFile, __LINE__);
        m_lifetime->users = 0;
        m_lifetime->alive = 1;
    }

    TrmHashsetEx(const TrmHashsetEx&) = delete;
    TrmHashsetEx& operator=(const TrmHashsetEx&) = delete;

    ~TrmHashsetEx() {
        if (m_lifetime->users != 0)
            m_lifetime->alive = 0;
        else
            GetTrmMem()->Free(m_lifetime, kTrmTemplFile, __LINE__, 0);
        RemoveAll();
    }

    void RemoveAll() {
        if (!m_buckets)
            return;
        m_counter = 0;
        m_keyAddresses.RemoveAll();
        m_valueAddresses.RemoveAll();
        this->ReleaseAll([](Node* node) { node->order = -1; });
    }

private:
    Node* NewAssoc() {
        Node* node = this->TakeNode();
        node->order = -1;
        if (m_ordered) {
            node->order = m_keyAddresses.GetSize();
            m_keyAddresses.Add(node->key.Get());
            if (!m_valuesNotOwned)
                m_valueAddresses.Add(node->value.Get());
        }
        return node;
    }

    void FreeAssoc(Node* node) {
        if (node->order >= 0)
            Unlist(node->order);
        node->order = -1;
        this->ReturnNode(node);
        if (m_count == 0)
            RemoveAll();
    }

    // Takes a removed member out of the insertion-order lists and renumbers those after it.
    void Unlist(INT order) {
        m_keyAddresses.RemoveAt(order);
        if (!m_valuesNotOwned)
            m_valueAddresses.RemoveAt(order);
        for (INT b = 0; b < m_tableSize; ++b) {
            for (Node* node = m_buckets[b]; node; node = node->next) {
                if (node->order > order)
                    --node->order;
            }
        }
    }

    Node** m_buckets = nullptr;
    INT m_tableSize = 11;
    INT m_count = 0;
    Node* m_freeList = nullptr;
    TrmPlex* m_blocks = nullptr;
    INT m_blockSize;
    INT m_counter = 0;
    BYTE m_ordered;
    TrmHashsetLifetime* m_lifetime = nullptr;
    TrmArray<KEY*, KEY*> m_keyAddresses;
    TrmArray<KEY*, KEY*> m_valueAddresses;
    BYTE m_warned = 0;
    BYTE m_valuesNotOwned = 0;
};
