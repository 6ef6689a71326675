// The runtime's strings: `TrmStringW` holds UTF-16 text, `TrmStringA` narrow text in the ANSI
// code page. A string is one pointer to its characters, which follow a shared, counted block;
// the empty value is one block shared by all, so every string always has a buffer. Copies share
// the block until one of them is written to. A string stays valid when its bytes are moved to
// another address, as the containers move their elements.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>

#include "win/types.h"

// The counted block in front of a string's characters. The shared empty block has the count
// -1 and is never written to or freed.
struct TrmStringBlock {
    std::atomic<int> refs;
    int length;
    int capacity;
    int reserved;
};

template <class C>
class TrmStringT {
public:
    TrmStringT();
    TrmStringT(const C* text);  // a null text gives the empty string
    TrmStringT(const C* text, int length);
    TrmStringT(const TrmStringT& other);
    TrmStringT(TrmStringT&& other) noexcept;
    ~TrmStringT();

    TrmStringT& operator=(const TrmStringT& other);
    TrmStringT& operator=(TrmStringT&& other) noexcept;
    TrmStringT& operator=(const C* text);
    // The `length` characters at `text` (which may lie anywhere, even unaligned or in this
    // string) in one call: the block is reused when it is this string's own and large enough.
    // A null text or a length below 1 gives the empty string.
    void SetString(const C* text, int length) {
        if (!text || length < 1)
            length = 0;
        // Inline where the string's own block already has the room, as when one string takes
        // text after text.
        if (length == 0 || !CopyInPlace(text, length))
            Assign(text, length);
    }

    int GetLength() const { return Block()->length; }
    bool IsEmpty() const;
    const C* GetString() const { return m_pchData; }
    operator const C*() const { return m_pchData; }

    // A writable buffer of at least `minLength` characters holding the current text; end the
    // writing with ReleaseBuffer (-1: the text ends at its first zero).
    C* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    void Empty();
    TrmStringT& operator+=(const C* text);
    TrmStringT& operator+=(C ch);

    // 1 when both texts are equal (case-sensitive, a null text counting as empty), else 0.
    int Compare(const C* text) const;

protected:
    void Append(const C* text, int length);
    void Assign(const C* text, int length);
    TrmStringBlock* Block() const { return reinterpret_cast<TrmStringBlock*>(m_pchData) - 1; }

    // Copies `length` characters into the string's own block when it holds them (not shared,
    // not the empty one); false, and nothing done, otherwise.
    bool CopyInPlace(const C* text, int length) {
        TrmStringBlock* block = Block();
        if (block->refs.load(std::memory_order_acquire) != 1 || block->capacity < length)
            return false;
        std::memmove(m_pchData, text, static_cast<std::size_t>(length) * sizeof(C));
        block->length = length;
        m_pchData[length] = 0;
        return true;
    }

    C* m_pchData;
};

extern template class TrmStringT<WCHAR>;
extern template class TrmStringT<char>;

// Equality as the core expects it: the same buffer is equal at once; a null text is empty.
template <class C>
bool operator==(const TrmStringT<C>& a, const TrmStringT<C>& b);
template <class C>
bool operator==(const TrmStringT<C>& a, const C* b);
template <class C>
bool operator==(const C* a, const TrmStringT<C>& b) {
    return b == a;
}
template <class C>
bool operator!=(const TrmStringT<C>& a, const TrmStringT<C>& b) {
    return !(a == b);
}
template <class C>
bool operator!=(const TrmStringT<C>& a, const C* b) {
    return !(a == b);
}
template <class C>
bool operator!=(const C* a, const TrmStringT<C>& b) {
    return !(b == a);
}

class TrmStringA;

class TrmStringW : public TrmStringT<WCHAR> {
public:
    using TrmStringT::TrmStringT;
    using TrmStringT::operator=;
    TrmStringW() = default;
    // Conversion from narrow text in the ANSI code page.
    explicit TrmStringW(const char* ansiText);
    // The text of string `id` from the string table of `module`; empty when there is none.
    TrmStringW(UINT id, HINSTANCE module);

    // Loads string `id` of `module` in the UI language; false (and empty) when it is missing.
    bool LoadString(UINT id, HINSTANCE module);

    // printf patterns: %s takes a wide text (%hs and %S a narrow one in the ANSI page), %c a
    // wide character; %d %i %u %x %X %o take 32-bit integers (also with l, as long is 32-bit),
    // ll and I64 64-bit ones; %e %f %g %a take a double (also with l or L).
    void Format(LPCWSTR pattern, ...);
    void FormatV(LPCWSTR pattern, va_list args);

    // Case-insensitive equality; a null text counts as empty.
    bool EqualsNoCase(LPCWSTR text) const;

    // Removes every character of `chars` from both ends, or from the end only.
    TrmStringW& Trim(LPCWSTR chars);
    TrmStringW& TrimRight(LPCWSTR chars);
    // Replaces every occurrence of `from` (not empty) by `to`; returns how many.
    int Replace(LPCWSTR from, LPCWSTR to);
    // The non-empty pieces between any of the `separators`.
    std::vector<TrmStringW> Split(LPCWSTR separators) const;

    // Plain conversions of the leading number (after blanks); 0 when there is none. The
    // decimal separator of ToDouble is "."; ToInt saturates at the 32-bit limits.
    double ToDouble() const;
    int ToInt() const;
    // As ToDouble, with any character of `separators` taken as the decimal separator.
    double ParseDouble(LPCWSTR separators = u".,") const;
    // True when the whole text is a decimal number: an optional sign, digits, and at most one
    // "." followed by digits.
    bool IsNumeric() const;
};

class TrmStringA : public TrmStringT<char> {
public:
    using TrmStringT::TrmStringT;
    using TrmStringT::operator=;
    TrmStringA() = default;
    // Conversion of wide text to the ANSI code page.
    explicit TrmStringA(LPCWSTR text);
};
