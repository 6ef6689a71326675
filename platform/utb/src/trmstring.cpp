/*
 * Implements the storage of the narrow and wide strings as reference-counted, copy-on-write
 * blocks. A string holds only a pointer to its characters; the block with count, length and
 * capacity lies directly ahead of them. Copies share a block, and a write goes in place only when
 * Writable finds a sole owner with enough room; otherwise a new block is filled before the old one
 * is released. Empty strings point at a static block whose negative count keeps it from being
 * counted, written or freed.
 */
#include "utb/trmstring.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using StringData = TrmStringBlock;
// The characters start right behind this header, in heap blocks and in EmptyString alike, and
// DataOf relies on that distance.
static_assert(sizeof(StringData) == 16);

template <class C>
struct EmptyString {
    StringData data;
    C zero;
};

// The count of -1 marks the block as static: Share and Release leave it alone and Writable rejects
// it. Constant initialization makes it usable by strings built during static initialization.
constinit EmptyString<WCHAR> gEmptyWide{{-1, 0, 0, 0}, 0};
constinit EmptyString<char> gEmptyNarrow{{-1, 0, 0, 0}, 0};

template <class C>
C* EmptyChars();
template <>
WCHAR* EmptyChars<WCHAR>() {
    return &gEmptyWide.zero;
}
template <>
char* EmptyChars<char>() {
    return &gEmptyNarrow.zero;
}

// Keeps the growth sum in Append within int: 536870911 plus its half is 805306366.
constexpr int kMaxLength = INT_MAX / 4;

template <class C>
StringData* DataOf(const C* chars) {
    return reinterpret_cast<StringData*>(const_cast<C*>(chars)) - 1;
}

// Null counts as an empty text, and a text longer than kMaxLength is cut to that length.
template <class C>
int TextLength(const C* text) {
    if (!text)
        return 0;
    std::size_t n = 0;
    while (text[n])
        ++n;
    return static_cast<int>(std::min<std::size_t>(n, kMaxLength));
}

// Returns an empty text in a new block with one reference, owned by the caller. The capacity
// excludes the terminating zero: 10 wide characters take 16 + 11 * 2 = 38 bytes.
template <class C>
C* NewChars(int capacity) {
    if (capacity < 0 || capacity > kMaxLength)
        throw static_cast<HRESULT>(E_OUTOFMEMORY);
    void* memory = std::malloc(sizeof(StringData) + (static_cast<std::size_t>(capacity) + 1) * sizeof(C));
    if (!memory)
        throw static_cast<HRESULT>(E_OUTOFMEMORY);
    auto* data = new (memory) StringData{{1}, 0, capacity, 0};
    auto* chars = reinterpret_cast<C*>(data + 1);
    chars[0] = 0;
    return chars;
}

template <class C>
void Release(C* chars) {
    StringData* data = DataOf(chars);
    if (data->refs.load(std::memory_order_relaxed) < 0)
        return;
    // The owner that takes the count from 1 to 0 frees the block; acquire-release ordering makes
    // the other owners' earlier accesses complete before that.
    if (data->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        data->~StringData();
        std::free(data);
    }
}

template <class C>
C* Share(C* chars) {
    StringData* data = DataOf(chars);
    // Relaxed order is enough here, since the caller's string already holds a reference that keeps
    // the block alive.
    if (data->refs.load(std::memory_order_relaxed) >= 0)
        data->refs.fetch_add(1, std::memory_order_relaxed);
    return chars;
}

// True when the characters may be written in place: an own block (not shared, not the
// empty one) that holds `length` characters.
template <class C>
bool Writable(const C* chars, int length) {
    const StringData* data = DataOf(chars);
    return data->refs.load(std::memory_order_acquire) == 1 && data->capacity >= length;
}

template <class C>
void SetLength(C* chars, int length) {
    DataOf(chars)->length = length;
    chars[length] = 0;
}

}  // namespace

template <class C>
TrmStringT<C>::TrmStringT() : m_pchData(EmptyChars<C>()) {}

template <class C>
TrmStringT<C>::TrmStringT(const C* text) : TrmStringT() {
    Assign(text, TextLength(text));
}

template <class C>
TrmStringT<C>::TrmStringT(const C* text, int length) : TrmStringT() {
    Assign(text, text ? std::max(length, 0) : 0);
}

template <class C>
TrmStringT<C>::TrmStringT(const TrmStringT& other) : m_pchData(Share(other.m_pchData)) {}

template <class C>
TrmStringT<C>::TrmStringT(TrmStringT&& other) noexcept : m_pchData(other.m_pchData) {
    other.m_pchData = EmptyChars<C>();
}

template <class C>
TrmStringT<C>::~TrmStringT() {
    Release(m_pchData);
}

template <class C>
TrmStringT<C>& TrmStringT<C>::operator=(const TrmStringT& other) {
    // Sharing comes before releasing, so self-assignment cannot drop the last reference to the
    // block.
    C* shared = Share(other.m_pchData);
    Release(m_pchData);
    m_pchData = shared;
    return *this;
}

template <class C>
TrmStringT<C>& TrmStringT<C>::operator=(TrmStringT&& other) noexcept {
    // Without this test a self-move would release the block and then go on pointing at it.
    if (this != &other) {
        Release(m_pchData);
        m_pchData = other.m_pchData;
        other.m_pchData = EmptyChars<C>();
    }
    return *this;
}

template <class C>
TrmStringT<C>& TrmStringT<C>::operator=(const C* text) {
    Assign(text, TextLength(text));
    return *this;
}

template <class C>
bool TrmStringT<C>::IsEmpty() const {
    return GetLength() == 0;
}

// Gives a writable block for at least minLength characters, and never less than the current
// length, so a shared or static block is replaced by an own copy even for 0. After writing,
// ReleaseBuffer must set the length anew.
template <class C>
C* TrmStringT<C>::GetBuffer(int minLength) {
    const int length = GetLength();
    minLength = std::max(minLength, length);
    if (Writable(m_pchData, minLength))
        return m_pchData;
    C* chars = NewChars<C>(minLength);
    std::memcpy(chars, m_pchData, (static_cast<std::size_t>(length) + 1) * sizeof(C));
    DataOf(chars)->length = length;
    Release(m_pchData);
    m_pchData = chars;
    return m_pchData;
}

template <class C>
void TrmStringT<C>::ReleaseBuffer(int newLength) {
    StringData* data = DataOf(m_pchData);
    // A shared or static block is left untouched, so a cut takes effect only after GetBuffer has
    // made the block this string's own.
    if (data->refs.load(std::memory_order_relaxed) != 1)
        return;
    if (newLength >= 0) {
        // The length is held to the capacity: 50 in a block for 20 gives 20, and the zero still
        // fits in the extra place.
        SetLength(m_pchData, std::min(newLength, data->capacity));
        return;
    }
    // A negative length means the text ends at its first zero; the capacity bounds the search if
    // none was written.
    int length = 0;
    while (length < data->capacity && m_pchData[length])
        ++length;
    SetLength(m_pchData, length);
}

template <class C>
void TrmStringT<C>::Empty() {
    Release(m_pchData);
    m_pchData = EmptyChars<C>();
}

template <class C>
TrmStringT<C>& TrmStringT<C>::operator+=(const C* text) {
    Append(text, TextLength(text));
    return *this;
}

template <class C>
TrmStringT<C>& TrmStringT<C>::operator+=(C ch) {
    Append(&ch, 1);
    return *this;
}

template <class C>
int TrmStringT<C>::Compare(const C* text) const {
    return *this == text ? 1 : 0;
}

// Callers pass a length of 0 for a null text, which ends in the static empty block and never
// reaches the copying.
template <class C>
void TrmStringT<C>::Assign(const C* text, int length) {
    if (length == 0) {
        Empty();
        return;
    }
    if (CopyInPlace(text, length))
        return;
    // The text may lie in the old block: copy before releasing it.
    C* chars = NewChars<C>(length);
    std::memcpy(chars, text, static_cast<std::size_t>(length) * sizeof(C));
    SetLength(chars, length);
    Release(m_pchData);
    m_pchData = chars;
}

template <class C>
void TrmStringT<C>::Append(const C* text, int length) {
    if (length <= 0)
        return;
    const int oldLength = GetLength();
    if (length > kMaxLength - oldLength)
        throw static_cast<HRESULT>(E_OUTOFMEMORY);
    const int newLength = oldLength + length;
    if (Writable(m_pchData, newLength)) {
        // The appended text may be part of this same string, hence memmove; in the branch below,
        // the old block is released only after both copies for the same reason.
        std::memmove(m_pchData + oldLength, text, static_cast<std::size_t>(length) * sizeof(C));
        SetLength(m_pchData, newLength);
        return;
    }
    // Growing by half spares repeated appends a new block each time: adding 1 character to a full
    // block of 100 gives a capacity of 150, not 101.
    const int capacity = std::max(newLength, std::min(kMaxLength, oldLength + oldLength / 2));
    C* chars = NewChars<C>(capacity);
    std::memcpy(chars, m_pchData, static_cast<std::size_t>(oldLength) * sizeof(C));
    std::memcpy(chars + oldLength, text, static_cast<std::size_t>(length) * sizeof(C));
    SetLength(chars, newLength);
    Release(m_pchData);
    m_pchData = chars;
}

// Strings sharing a block are equal at once. Otherwise the stored lengths decide first, so zeros
// inside the text take part in the comparison.
template <class C>
bool operator==(const TrmStringT<C>& a, const TrmStringT<C>& b) {
    if (a.GetString() == b.GetString())
        return true;
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetString(), b.GetString(), static_cast<std::size_t>(a.GetLength()) * sizeof(C)) == 0;
}

// Compared up to the first zero of each, as the Windows comparison does.
template <class C>
bool operator==(const TrmStringT<C>& a, const C* b) {
    const C* chars = a.GetString();
    if (chars == b)
        return true;
    if (!b)
        return chars[0] == 0;
    // Stops at the first difference or at the common end, so the final test is true only when both
    // texts ended together.
    while (*chars && *chars == *b) {
        ++chars;
        ++b;
    }
    return *chars == *b;
}

// The member definitions are visible only here, so the character types other sources link against
// must be instantiated explicitly.
template class TrmStringT<WCHAR>;
template class TrmStringT<char>;
template bool operator==(const TrmStringT<WCHAR>&, const TrmStringT<WCHAR>&);
template bool operator==(const TrmStringT<char>&, const TrmStringT<char>&);
template bool operator==(const TrmStringT<WCHAR>&, const WCHAR*);
template bool operator==(const TrmStringT<char>&, const char*);
