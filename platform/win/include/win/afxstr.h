// The framework's text and array classes: CString (UTF-16), CStringArray and CArray.
//
// CString is the framework's own string and not the runtime's TrmStringW: the runtime lives
// in Utb, which builds on this library, and the two differ in contract (TrmStringW::Compare
// answers 1 for equal texts, CString::Compare answers 0 as the framework's callers expect).
// Both format through the one formatter of win/format.h.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "win/types.h"

class CString {
public:
    CString() = default;
    CString(const WCHAR* text);  // null gives the empty string
    CString(const WCHAR* text, int length);
    CString(WCHAR ch, int repeat = 1);
    explicit CString(const char* ansiText);  // from the ANSI code page
    CString(const std::u16string& text) : m_text(text) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const WCHAR* GetString() const { return m_text.c_str(); }
    operator const WCHAR*() const { return m_text.c_str(); }
    const std::u16string& Str() const { return m_text; }

    WCHAR GetAt(int index) const { return m_text[static_cast<std::size_t>(index)]; }
    WCHAR operator[](int index) const { return GetAt(index); }
    void SetAt(int index, WCHAR ch) { m_text[static_cast<std::size_t>(index)] = ch; }

    CString& operator=(const WCHAR* text);
    CString& operator=(WCHAR ch);
    CString& operator+=(const WCHAR* text);
    CString& operator+=(const CString& text);
    CString& operator+=(WCHAR ch);

    // 0 when equal, negative when this text sorts first (ordinal, as lstrcmpW of the stand-in).
    int Compare(const WCHAR* text) const;
    int CompareNoCase(const WCHAR* text) const;

    int Find(WCHAR ch, int start = 0) const;
    int Find(const WCHAR* text, int start = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(const WCHAR* chars) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const WCHAR* chars) const;
    CString SpanExcluding(const WCHAR* chars) const;

    CString& MakeReverse();
    CString& Trim();
    CString& Trim(WCHAR ch);
    CString& Trim(const WCHAR* chars);
    CString& TrimLeft();
    CString& TrimLeft(WCHAR ch);
    CString& TrimLeft(const WCHAR* chars);
    CString& TrimRight();
    CString& TrimRight(WCHAR ch);
    CString& TrimRight(const WCHAR* chars);
    int Replace(WCHAR from, WCHAR to);
    int Replace(const WCHAR* from, const WCHAR* to);  // an empty `from` replaces nothing
    int Remove(WCHAR ch);
    int Insert(int index, WCHAR ch);
    int Insert(int index, const WCHAR* text);
    int Delete(int index, int count = 1);

    // printf patterns as win/format.h describes them.
    void Format(const WCHAR* pattern, ...);
    void FormatV(const WCHAR* pattern, va_list args);
    void AppendFormat(const WCHAR* pattern, ...);
    // String `id` of the current resource handle (AfxGetResourceHandle); false and empty when
    // it has none.
    BOOL LoadString(UINT id);

    // A writable buffer of at least `minLength` characters holding the text; ReleaseBuffer
    // ends the writing (-1: the text ends at its first zero).
    WCHAR* GetBuffer(int minLength = 0);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    std::u16string m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const WCHAR* b);
CString operator+(const WCHAR* a, const CString& b);
CString operator+(const CString& a, WCHAR b);
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const WCHAR* b);
bool operator==(const WCHAR* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const WCHAR* b);
bool operator!=(const WCHAR* a, const CString& b);
bool operator<(const CString& a, const CString& b);

// A growable array with the framework's interface; INT_PTR indexes as the framework has them.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    void SetSize(INT_PTR size, INT_PTR = -1) { m_items.resize(static_cast<std::size_t>(size)); }

    const TYPE& GetAt(INT_PTR index) const { return m_items[static_cast<std::size_t>(index)]; }
    TYPE& ElementAt(INT_PTR index) { return m_items[static_cast<std::size_t>(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE value) { m_items[static_cast<std::size_t>(index)] = value; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    TYPE* GetData() { return m_items.data(); }
    const TYPE* GetData() const { return m_items.data(); }

    INT_PTR Add(ARG_TYPE value) {
        m_items.push_back(value);
        return GetUpperBound();
    }
    void SetAtGrow(INT_PTR index, ARG_TYPE value) {
        if (index >= GetSize())
            SetSize(index + 1);
        SetAt(index, value);
    }
    void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1) {
        if (index > GetSize())
            SetSize(index);
        m_items.insert(m_items.begin() + index, static_cast<std::size_t>(count), value);
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    void RemoveAll() { m_items.clear(); }
    INT_PTR Append(const CArray& other) {
        const INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) { m_items = other.m_items; }

private:
    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, const WCHAR*> {};
