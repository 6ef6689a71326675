// The framework's CString.
#include "win/afxstr.h"

#include <algorithm>

#include "win/format.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"

// Implements a string class with int lengths and positions on top of std::u16string. Arguments
// pass through Clamp on the way in and search results through IndexOf on the way out, so
// out-of-range values are cut to fit instead of throwing. Methods that change the text work
// directly on m_text, while the extracting ones return new strings. GetBuffer and
// GetBufferSetLength open the storage for direct writing, and ReleaseBuffer then settles the
// length.
HINSTANCE AfxGetResourceHandle();

namespace {

using Text = std::u16string;
constexpr std::size_t npos = Text::npos;

// A negative value becomes 0 and one above the limit becomes the limit. With npos as the limit
// only negative values change.
std::size_t Clamp(int value, std::size_t limit) {
    return value < 0 ? 0 : std::min(static_cast<std::size_t>(value), limit);
}

int IndexOf(std::size_t position) {
    return position == npos ? -1 : static_cast<int>(position);
}

}  // namespace

CString::CString(const WCHAR* text) : m_text(trm::View(text)) {}

// Takes exactly `length` units, zeros among them included, so the source needs no terminator. A
// null pointer or a length below 1 gives an empty string.
CString::CString(const WCHAR* text, int length) {
    if (text && length > 0)
        m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(WCHAR ch, int repeat) : m_text(Clamp(repeat, npos), ch) {}

// Reads the bytes in the system's ANSI code page, so the result for non-ASCII text depends on the
// machine.
CString::CString(const char* ansiText) {
    if (ansiText)
        m_text = trm::FromCodePage(CP_ACP, ansiText);
}

CString& CString::operator=(const WCHAR* text) {
    m_text = Text(trm::View(text));  // the text may lie inside this string
    return *this;
}

CString& CString::operator=(WCHAR ch) {
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const WCHAR* text) {
    // The copy is made before the append, so the text may lie inside this string.
    m_text += Text(trm::View(text));
    return *this;
}

CString& CString::operator+=(const CString& text) {
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(WCHAR ch) {
    m_text += ch;
    return *this;
}

// Compares by the user's locale and stops at the first zero unit, unlike operator== and operator<,
// which compare the stored units. The two orders can differ.
int CString::Compare(const WCHAR* text) const {
    return lstrcmpW(m_text.c_str(), text);
}

int CString::CompareNoCase(const WCHAR* text) const {
    return lstrcmpiW(m_text.c_str(), text);
}

// A negative start finds nothing, and so does one past the end.
int CString::Find(WCHAR ch, int start) const {
    return start < 0 ? -1 : IndexOf(m_text.find(ch, static_cast<std::size_t>(start)));
}

int CString::Find(const WCHAR* text, int start) const {
    return start < 0 ? -1 : IndexOf(m_text.find(trm::View(text), static_cast<std::size_t>(start)));
}

int CString::ReverseFind(WCHAR ch) const {
    return IndexOf(m_text.rfind(ch));
}

int CString::FindOneOf(const WCHAR* chars) const {
    return IndexOf(m_text.find_first_of(trm::View(chars)));
}

// Too large a count returns everything and a negative one nothing: Left(5) of "abc" is "abc".
CString CString::Left(int count) const {
    return CString(m_text.substr(0, Clamp(count, m_text.size())));
}

CString CString::Right(int count) const {
    const std::size_t n = Clamp(count, m_text.size());
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const {
    return CString(m_text.substr(Clamp(first, m_text.size())));
}

// The start is clamped first and the count then limited to what remains: Mid(3, 10) of "hello"
// starts at 3, takes 2 units and gives "lo".
CString CString::Mid(int first, int count) const {
    const std::size_t from = Clamp(first, m_text.size());
    return CString(m_text.substr(from, Clamp(count, m_text.size() - from)));
}

CString CString::SpanIncluding(const WCHAR* chars) const {
    // If every character belongs to the set, the result is npos and substr returns the whole
    // string. SpanExcluding relies on the same when none does.
    const std::size_t end = m_text.find_first_not_of(trm::View(chars));
    return CString(m_text.substr(0, end));
}

CString CString::SpanExcluding(const WCHAR* chars) const {
    const std::size_t end = m_text.find_first_of(trm::View(chars));
    return CString(m_text.substr(0, end));
}

CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

CString& CString::Trim(WCHAR ch) {
    return TrimRight(ch).TrimLeft(ch);
}

CString& CString::Trim(const WCHAR* chars) {
    return TrimRight(chars).TrimLeft(chars);
}

CString& CString::TrimLeft() {
    return TrimLeft(u" \t\r\n\v\f");
}

CString& CString::TrimLeft(WCHAR ch) {
    const WCHAR chars[2] = {ch, 0};
    return TrimLeft(chars);
}

CString& CString::TrimLeft(const WCHAR* chars) {
    const std::size_t first = m_text.find_first_not_of(trm::View(chars));
    // When nothing but characters of the set is found, the whole string is erased.
    m_text.erase(0, first == npos ? m_text.size() : first);
    return *this;
}

CString& CString::TrimRight() {
    return TrimRight(u" \t\r\n\v\f");
}

CString& CString::TrimRight(WCHAR ch) {
    const WCHAR chars[2] = {ch, 0};
    return TrimRight(chars);
}

CString& CString::TrimRight(const WCHAR* chars) {
    const std::size_t last = m_text.find_last_not_of(trm::View(chars));
    // Erasing starts after the last character to keep, or at 0 when there is none.
    m_text.erase(last == npos ? 0 : last + 1);
    return *this;
}

int CString::Replace(WCHAR from, WCHAR to) {
    int count = 0;
    for (WCHAR& c : m_text) {
        if (c == from) {
            c = to;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const WCHAR* from, const WCHAR* to) {
    // Both texts are copied because they may point into this string, which the loop changes.
    const Text what(trm::View(from));
    const Text with(trm::View(to));
    // An empty pattern matches at every position, so the loop might never end.
    if (what.empty())
        return 0;
    int count = 0;
    // The search goes on after the inserted text, so replacements are not replaced again: "a" to
    // "aa" turns "aba" into "aabaa" with a count of 2.
    for (std::size_t at = m_text.find(what); at != npos; at = m_text.find(what, at + with.size())) {
        m_text.replace(at, what.size(), with);
        ++count;
    }
    return count;
}

int CString::Remove(WCHAR ch) {
    const std::size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

// A negative index inserts at the front, one past the end appends.
int CString::Insert(int index, WCHAR ch) {
    m_text.insert(Clamp(index, m_text.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const WCHAR* text) {
    m_text.insert(Clamp(index, m_text.size()), Text(trm::View(text)));
    return GetLength();
}

int CString::Delete(int index, int count) {
    const std::size_t from = Clamp(index, m_text.size());
    m_text.erase(from, Clamp(count, m_text.size() - from));
    return GetLength();
}

void CString::Format(const WCHAR* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    FormatV(pattern, args);
    va_end(args);
}

void CString::FormatV(const WCHAR* pattern, va_list args) {
    // The pattern may be this very string: build the text first, then assign it.
    Text text = trm::FormatV(trm::View(pattern), args);
    m_text = std::move(text);
}

void CString::AppendFormat(const WCHAR* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // The text is complete before m_text changes, so the arguments may point into this string.
    Text text = trm::FormatV(trm::View(pattern), args);
    va_end(args);
    m_text += text;
}

BOOL CString::LoadString(UINT id) {
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource itself in `text`. That
    // text need not end in a zero, so the returned length decides how much is copied.
    const int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    m_text.assign(text && length > 0 ? text : u"", static_cast<std::size_t>(std::max(length, 0)));
    // A string that is not found leaves this one empty and gives FALSE.
    return length > 0;
}

// Grows the string to minLength with zeros but does not shrink it. Until ReleaseBuffer, GetLength
// reports the grown size; changing the string in other ways may make the pointer invalid.
WCHAR* CString::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_text.resize(static_cast<std::size_t>(minLength));
    return m_text.data();
}

WCHAR* CString::GetBufferSetLength(int length) {
    m_text.resize(Clamp(length, npos));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A negative length means up to the first zero: after GetBuffer(260) and writing "abc" the
    // length becomes 3. An explicit length is cut to the current size, so this call cannot grow
    // the string.
    const std::size_t length = newLength < 0 ? trm::StrLen(m_text.c_str()) : Clamp(newLength, m_text.size());
    m_text.resize(length);
}

CString operator+(const CString& a, const CString& b) {
    CString sum(a);
    return sum += b;
}

CString operator+(const CString& a, const WCHAR* b) {
    CString sum(a);
    return sum += b;
}

CString operator+(const WCHAR* a, const CString& b) {
    CString sum(a);
    return sum += b;
}

CString operator+(const CString& a, WCHAR b) {
    CString sum(a);
    return sum += b;
}

bool operator==(const CString& a, const CString& b) {
    return a.Str() == b.Str();
}

bool operator==(const CString& a, const WCHAR* b) {
    return a.Str() == trm::View(b);
}

bool operator==(const WCHAR* a, const CString& b) {
    return b == a;
}

bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}

bool operator!=(const CString& a, const WCHAR* b) {
    return !(a == b);
}

bool operator!=(const WCHAR* a, const CString& b) {
    return !(b == a);
}

// Orders by unit values without regard to locale, so "Z" comes before "a".
bool operator<(const CString& a, const CString& b) {
    return a.Str() < b.Str();
}
