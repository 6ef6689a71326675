// The platform's typed value: conversions, text form, parsing and equality.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tmtyp/values.h"
#include "tmtyp/numbertext.h"
#include "win/resource.h"
#include "win/text.h"

namespace {

// Turns a typed value into numbers, text and back, with the number formatting this rests on. A
// TRMVariant carries one type tag and the member that goes with it; setters clear everything
// through Reset before storing, and the To methods switch on the tag to convert, with zero or
// empty results where a type has no such form. ParseText goes the other way: helpers here read
// strictly into a local, which then passes to a setter. The number writers outside the class give
// either plain "%g" text or a form for people, without small exponents and with the language's
// decimal sign.
template <class T>
T RoundToInteger(double value) {
    // NaN would fail both range checks below and reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The comparison must include equality: the largest LONGLONG becomes 2^63 as a double, one
    // more than the type holds, so a value of exactly 2^63 has to stop here and not reach the
    // cast.
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

// Narrows a whole number to T by saturation: for UINT, -1 gives 0 and 5000000000 gives 4294967295.
template <class T>
T Clamp(LONGLONG value) {
    if (value < static_cast<LONGLONG>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The comparison is unsigned, where a negative value looks huge; the test for value > 0 keeps
    // -5 from becoming the largest INT.
    if (static_cast<ULONGLONG>(value) > static_cast<ULONGLONG>(std::numeric_limits<T>::max()) && value > 0)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ASCII copy of a number's text; false when it holds anything else. A leading "+" is dropped
// and "," taken as the decimal separator.
bool NumberChars(std::u16string_view text, std::string& chars) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == u'+')
        text.remove_prefix(1);
    chars.clear();
    for (char16_t c : text) {
        // Checked before the cast to char, which would cut a wide character down to some unrelated
        // one.
        if (c >= 0x80)
            return false;
        chars += c == u',' ? '.' : static_cast<char>(c);
    }
    // Blank text, or a lone "+", is no number, so it is refused and not read as 0.
    return !chars.empty();
}

// Base 16 only permits a "0x" prefix, it does not impose hexadecimal: with it "0x1F" gives 31 and
// "10" still gives 10. The whole text must be used up, so "12a" and "1,5" (which becomes "1.5")
// fail, as does a number outside T's range.
template <class T>
bool ParseWhole(std::u16string_view text, T& value, int base = 10) {
    std::string chars;
    if (!NumberChars(text, chars))
        return false;
    const char* begin = chars.data();
    const char* end = begin + chars.size();
    // from_chars does not know the prefix, so it is stepped over here. A bare "0x" is too short,
    // is read as decimal and fails at the "x".
    if (base == 16 && chars.size() > 2 && chars[0] == '0' && (chars[1] == 'x' || chars[1] == 'X'))
        begin += 2;
    else
        base = 10;
    const auto [stop, error] = std::from_chars(begin, end, value, base);
    return error == std::errc() && stop == end;
}

bool ParseDouble(std::u16string_view text, double& value) {
    std::string chars;
    if (!NumberChars(text, chars))
        return false;
    const auto [stop, error] = std::from_chars(chars.data(), chars.data() + chars.size(), value);
    return error == std::errc() && stop == chars.data() + chars.size();
}

// Only `text` is lowered, and only its ASCII letters, so `word` must be given in lower case.
bool EqualsNoCase(std::u16string_view text, std::u16string_view word) {
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// Accepts just 1, 0, true and false, the words in any case; otherwise `value` is left as it was.
bool ParseBool(std::u16string_view text, bool& value) {
    text = Trimmed(text);
    if (text == u"1" || EqualsNoCase(text, u"true"))
        return value = true, true;
    if (text == u"0" || EqualsNoCase(text, u"false"))
        return value = false, true;
    return false;
}

// The pieces between ";" separators (an empty text has none).
std::vector<std::u16string_view> SplitList(std::u16string_view text) {
    // The pieces are views into the caller's text and must not outlive it.
    std::vector<std::u16string_view> pieces;
    if (Trimmed(text).empty())
        return pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = text.find(u';', start);
        // Empty pieces are kept: "1;;2" gives three and "1;" gives two, so a number list with a
        // stray separator fails to parse.
        pieces.push_back(text.substr(start, stop == std::u16string_view::npos ? stop : stop - start));
        if (stop == std::u16string_view::npos)
            return pieces;
        start = stop + 1;
    }
}

// The values of a ";" list, each read by `parse`; false when any piece is not one.
template <class T, class Parse>
bool ParseList(std::u16string_view text, TrmArray<T>& values, Parse parse) {
    bool parsed = true;
    for (const auto piece : SplitList(text)) {
        T value{};
        // After the first failure `parse` is no longer called and the remaining elements are
        // defaults, so the array is of use only when the result is true.
        parsed = parsed && parse(piece, value);
        values.Add(value);
    }
    return parsed;
}

// Elements are compared with ==, so an array of reals holding a NaN differs even from its own
// copy.
template <class T>
bool SameArrays(const TrmArray<T>& a, const TrmArray<T>& b) {
    if (a.GetSize() != b.GetSize())
        return false;
    for (INT i = 0; i < a.GetSize(); ++i) {
        if (!(a.GetData()[i] == b.GetData()[i]))
            return false;
    }
    return true;
}

template <class T, class F>
TrmStringW JoinArray(const TrmArray<T>& values, F format) {
    TrmStringW text;
    for (INT i = 0; i < values.GetSize(); ++i) {
        if (i > 0)
            text += u';';
        text += format(values.GetData()[i]);
    }
    return text;
}

// Numbers are written as text in bulk (every cell of an export), so their two forms skip the
// general formatter: to_chars writes exactly what printf does in the C locale the platform keeps.
template <class... Options>
TrmStringW NumberText(auto value, Options... options) {
    // At precision p the longest "%g" text takes p + 7 characters, such as "-1.23457e-308" with 13
    // at six digits. The room therefore suffices up to precision 25; the error code of to_chars is
    // not looked at.
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, value, options...).ptr;
    WCHAR wide[sizeof digits];
    const int length = static_cast<int>(end - digits);
    for (int i = 0; i < length; ++i)
        wide[i] = static_cast<WCHAR>(digits[i]);
    return TrmStringW(wide, length);
}

// "%d".
TrmStringW FormatInt(INT value) {
    return NumberText(value);
}

// "%g": six significant digits.
TrmStringW FormatDouble(double value) {
    // Digits past the sixth are lost: 1234567 becomes "1.23457e+06". ExactNumberText is the one
    // that keeps them.
    return GeneralNumberText(value, 6);
}

}  // namespace

TrmStringW GeneralNumberText(double value, INT precision) {
    return NumberText(value, std::chars_format::general, precision);
}

namespace {

// `text`, printf's text of `value`, written out in full where printf chose an exponent form:
// 10000000 for 1e+07, 0.0000015 for 1.5e-06, keeping the digits printf kept.
TrmStringW WrittenOut(TrmStringW text, double value) {
    // This view looks into `text`, so it must not be used once Format below has rewritten the
    // string.
    const std::u16string_view shown(text.GetString());
    const size_t exponentAt = shown.find_first_of(u"eE");
    // Zero and non-finite values must leave here, since the logarithm below has no usable exponent
    // for them.
    if (!std::isfinite(value) || value == 0 || exponentAt == std::u16string_view::npos)
        return text;
    // Numbers far beyond any length or load (a damaged record's) keep their exponent: written out
    // they would run to hundreds of digits.
    constexpr int kLongestWrittenOut = 15;
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    if (std::abs(exponent) > kLongestWrittenOut)
        return text;
    int digits = 0;
    for (const char16_t c : shown.substr(0, exponentAt))
        digits += c >= u'0' && c <= u'9' ? 1 : 0;
    // Decimals needed are the kept digits after the first, shifted by the exponent. For 1.5e-06
    // that is 2 - 1 + 6 = 7, giving 0.0000015; for 1e+07 it is -7, raised to 0, giving 10000000.
    text.Format(u"%.*f", std::max(0, digits - 1 - exponent), value);
    // Zeros go only after a decimal point, or 10000000 would shrink to 1. They arise when printf
    // rounded up to the next power: 0.0000099999999 shows as 1e-05 but has exponent -6, so six
    // decimals give 0.000010, trimmed to 0.00001.
    if (std::u16string_view(text.GetString()).find(u'.') != std::u16string_view::npos) {
        text.TrimRight(u"0");
        text.TrimRight(u".");
    }
    return text;
}

}  // namespace

// `format` must hold a single printf conversion that takes a double.
TrmStringW FormatNumberInWords(double value, LPCWSTR format) {
    TrmStringW text;
    text.Format(format, value);
    text = WrittenOut(text, value);
    // The comma comes last because WrittenOut looks for a "." when it trims. Every "." in the text
    // is replaced, including one that `format` itself brought in.
    if (PRIMARYLANGID(trm::UiLanguage()) == LANG_RUSSIAN)
        text.Replace(u".", u",");
    return text;
}

namespace {

// The fewest significant digits, from six, whose "%g" text reads back as the very number.
int ExactDigits(double value) {
    // Seventeen significant digits bring back any finite double, so that count is returned without
    // a trial.
    constexpr int kShortest = 6, kRoundTrip = 17;
    TrmStringW text;
    for (int digits = kShortest; digits < kRoundTrip; ++digits) {
        text.Format(u"%.*g", digits, value);
        // Exact equality is intended: 1234567 fails at six digits, which read back as 1234570, and
        // passes at seven. A NaN equals nothing and ends at seventeen.
        if (text.ParseDouble() == value)
            return digits;
    }
    return kRoundTrip;
}

}  // namespace

// Keeps the "." and any exponent whatever the interface language: 10000000 gives "1e+07", where
// FormatExactInWords gives "10000000".
TrmStringW ExactNumberText(double value) {
    TrmStringW text;
    text.Format(u"%.*g", ExactDigits(value), value);
    return text;
}

TrmStringW FormatExactInWords(double value) {
    TrmStringW format;
    // Builds the format itself, for instance "%.7g" when seven digits are needed.
    format.Format(u"%%.%dg", ExactDigits(value));
    return FormatNumberInWords(value, format);
}

TRMVariant& TRMVariant::operator=(const TRMVariant& other) {
    // Without this, Reset would empty the source before it is copied.
    if (this == &other)
        return *this;
    Reset(other.m_type);
    // No other scalar member is copied, so this relies on m_int, m_uint, m_double and m_bool
    // sharing storage with m_int64.
    m_int64 = other.m_int64;
    m_id = other.m_id;
    // Values are copied for every record field and every cell: a value holds one of these
    // members at most, and the others, left empty by Reset, need no copy.
    if (!other.m_text.IsEmpty())
        m_text = other.m_text;
    if (other.m_ints.GetSize())
        m_ints = other.m_ints;
    if (other.m_reals.GetSize())
        m_reals = other.m_reals;
    if (other.m_texts.GetSize())
        m_texts = other.m_texts;
    if (other.m_bytes.GetSize())
        m_bytes = other.m_bytes;
    return *this;
}

// Takes the type unchecked and leaves that type's zero or empty value. Setters call it before
// storing, never after, and anything that may refer to this value's own members has to be copied
// first.
void TRMVariant::Reset(INT type) {
    m_type = type;
    m_int64 = 0;
    m_id.setNull();
    m_text.Empty();
    m_ints.RemoveAll();
    m_reals.RemoveAll();
    m_texts.RemoveAll();
    m_bytes.RemoveAll();
}

bool TRMVariant::IsKnownType(INT type) {
    switch (type) {
    case TRMVT_EMPTY:
    case TRMVT_INT:
    case TRMVT_DOUBLE:
    case TRMVT_INTARRAY:
    case TRMVT_REALARRAY:
    case TRMVT_TEXTARRAY:
    case TRMVT_BOOL:
    case TRMVT_TEXT:
    case TRMVT_UNKNOWNDATA:
    case TRMVT_WORKID:
    case TRMVT_INT64:
    case TRMVT_UINT:
        return true;
    default:
        return false;
    }
}

// An unknown type leaves the value empty and answers false.
bool TRMVariant::SetType(INT type) {
    const bool known = IsKnownType(type);
    Reset(known ? type : TRMVT_EMPTY);
    return known;
}

void TRMVariant::SetInt(INT value) {
    Reset(TRMVT_INT);
    m_int = value;
}

void TRMVariant::SetUInt(UINT value) {
    Reset(TRMVT_UINT);
    m_uint = value;
}

void TRMVariant::SetInt64(LONGLONG value) {
    Reset(TRMVT_INT64);
    m_int64 = value;
}

void TRMVariant::SetDouble(double value) {
    Reset(TRMVT_DOUBLE);
    m_double = value;
}

void TRMVariant::SetBool(bool value) {
    Reset(TRMVT_BOOL);
    m_bool = value;
}

void TRMVariant::SetText(LPCWSTR text) {
    // The caller may pass this value's own buffer, which Reset would empty; the copy goes to the
    // overload below.
    if (text == m_text.GetString()) {
        const TrmStringW copy(m_text);
        return SetText(copy);
    }
    Reset(TRMVT_TEXT);
    m_text = text;
}

void TRMVariant::SetText(const TrmStringW& text) {
    // `text` may be m_text or an element of m_texts, both cleared by Reset.
    const TrmStringW copy(text);
    Reset(TRMVT_TEXT);
    m_text = copy;
}

void TRMVariant::SetWorkID(const trmWorkID& id) {
    const trmWorkID copy = id;
    Reset(TRMVT_WORKID);
    m_id = copy;
}

void TRMVariant::SetIntArray(const TrmArray<INT>& values) {
    // Given its own array, the value keeps it: Reset would clear the source before the assignment.
    // The other array setters do the same.
    if (&values == &m_ints)
        return void(m_type = TRMVT_INTARRAY);
    Reset(TRMVT_INTARRAY);
    m_ints = values;
}

void TRMVariant::SetRealArray(const TrmArray<double>& values) {
    if (&values == &m_reals)
        return void(m_type = TRMVT_REALARRAY);
    Reset(TRMVT_REALARRAY);
    m_reals = values;
}

void TRMVariant::SetTextArray(const TrmArray<TrmStringW>& values) {
    if (&values == &m_texts)
        return void(m_type = TRMVT_TEXTARRAY);
    Reset(TRMVT_TEXTARRAY);
    m_texts = values;
}

void TRMVariant::SetUnknownData(const BYTE* data, INT count) {
    // Filled before Reset, since `data` may point into m_bytes. Null data or a count of zero or
    // less gives an empty block.
    TrmArray<BYTE> bytes;
    if (data && count > 0) {
        bytes.SetSize(count);
        std::memcpy(bytes.GetData(), data, static_cast<std::size_t>(count));
    }
    Reset(TRMVT_UNKNOWNDATA);
    m_bytes = bytes;
}

double TRMVariant::ToDouble() const {
    switch (m_type) {
    case TRMVT_INT:
        return m_int;
    case TRMVT_UINT:
        return m_uint;
    case TRMVT_INT64:
        return static_cast<double>(m_int64);
    case TRMVT_DOUBLE:
        return m_double;
    case TRMVT_BOOL:
        return m_bool ? 1.0 : 0.0;
    case TRMVT_TEXT:
        return m_text.ParseDouble(u".,");
    default:
        return 0.0;
    }
}

// Whole types are returned without passing through double, which cannot hold every integer above
// 2^53: 9007199254740993 would come back as 9007199254740992.
LONGLONG TRMVariant::ToInt64() const {
    switch (m_type) {
    case TRMVT_INT:
        return m_int;
    case TRMVT_UINT:
        return m_uint;
    case TRMVT_INT64:
        return m_int64;
    case TRMVT_BOOL:
        return m_bool ? 1 : 0;
    case TRMVT_DOUBLE:
    case TRMVT_TEXT:
        return RoundToInteger<LONGLONG>(ToDouble());
    default:
        return 0;
    }
}

// Out-of-range values saturate: a double of 3e9 gives 2147483647.
INT TRMVariant::ToInt() const {
    if (m_type == TRMVT_DOUBLE || m_type == TRMVT_TEXT)
        return RoundToInteger<INT>(ToDouble());
    return Clamp<INT>(ToInt64());
}

UINT TRMVariant::ToUInt() const {
    if (m_type == TRMVT_DOUBLE || m_type == TRMVT_TEXT)
        return RoundToInteger<UINT>(ToDouble());
    return Clamp<UINT>(ToInt64());
}

bool TRMVariant::ToBool() const {
    switch (m_type) {
    case TRMVT_BOOL:
        return m_bool;
    case TRMVT_INT:
    case TRMVT_UINT:
    case TRMVT_INT64:
        return ToInt64() != 0;
    case TRMVT_DOUBLE:
        // NaN differs from 0.0, so it needs its own test to count as false. No rounding takes
        // place: 0.3 is true although ToInt gives 0.
        return m_double != 0.0 && !std::isnan(m_double);
    case TRMVT_TEXT:
        return EqualsNoCase(Trimmed(trm::View(m_text)), u"true") || ToDouble() != 0.0;
    case TRMVT_WORKID:
        return !m_id.IsNull();
    default:
        return false;
    }
}

TrmStringW TRMVariant::ToText() const {
    TrmStringW text;
    switch (m_type) {
    case TRMVT_INT:
        return FormatInt(m_int);
    case TRMVT_UINT:
        text.Format(u"%u", m_uint);
        return text;
    case TRMVT_INT64:
        text.Format(u"%lld", m_int64);
        return text;
    case TRMVT_DOUBLE:
        return FormatDouble(m_double);
    case TRMVT_BOOL:
        return m_bool ? u"1" : u"0";
    case TRMVT_TEXT:
        return m_text;
    case TRMVT_WORKID:
        return m_id.ToString();
    case TRMVT_INTARRAY:
        return JoinArray(m_ints, FormatInt);
    case TRMVT_REALARRAY:
        return JoinArray(m_reals, FormatDouble);
    case TRMVT_TEXTARRAY:
        return JoinArray(m_texts, [](const TrmStringW& element) { return element; });
    // Empty values and unknown data have no text form and give an empty string.
    default:
        return text;
    }
}

trmWorkID TRMVariant::ToWorkID() const {
    if (m_type == TRMVT_WORKID)
        return m_id;
    trmWorkID id;
    if (m_type == TRMVT_TEXT)
        id.FromString(Trimmed(trm::View(m_text)).empty() ? nullptr : m_text.GetString());
    return id;
}

// Each case reads into a local and sets the value only on success, so `text` is done with before
// Reset runs. On failure the value becomes the zero of the requested type, or empty for an unknown
// one, and its former content is gone.
bool TRMVariant::ParseText(INT type, LPCWSTR text) {
    const std::u16string_view view = trm::View(text);
    bool parsed = false;
    switch (type) {
    case TRMVT_INT: {
        INT value = 0;
        if ((parsed = ParseWhole(view, value)))
            SetInt(value);
        break;
    }
    case TRMVT_UINT: {
        UINT value = 0;
        if ((parsed = ParseWhole(view, value, 16)))
            SetUInt(value);
        break;
    }
    case TRMVT_INT64: {
        LONGLONG value = 0;
        if ((parsed = ParseWhole(view, value)))
            SetInt64(value);
        break;
    }
    case TRMVT_DOUBLE: {
        double value = 0.0;
        if ((parsed = ParseDouble(view, value)))
            SetDouble(value);
        break;
    }
    case TRMVT_BOOL: {
        bool value = false;
        if ((parsed = ParseBool(view, value)))
            SetBool(value);
        break;
    }
    case TRMVT_TEXT:
        SetText(text);
        return true;
    case TRMVT_WORKID: {
        trmWorkID id;
        // Blank text is accepted and gives a default-constructed id. The u16string supplies the
        // terminating null that a trimmed view lacks.
        if ((parsed = Trimmed(view).empty() || id.FromString(std::u16string(Trimmed(view)).c_str())))
            SetWorkID(id);
        break;
    }
    case TRMVT_INTARRAY: {
        TrmArray<INT> values;
        const auto parseInt = [](std::u16string_view piece, INT& value) { return ParseWhole(piece, value); };
        if ((parsed = ParseList(view, values, parseInt)))
            SetIntArray(values);
        break;
    }
    case TRMVT_REALARRAY: {
        TrmArray<double> values;
        if ((parsed = ParseList(view, values, ParseDouble)))
            SetRealArray(values);
        break;
    }
    case TRMVT_TEXTARRAY: {
        TrmArray<TrmStringW> values;
        // Pieces are kept untrimmed: "a; b" gives "a" and " b".
        for (const auto piece : SplitList(view))
            values.Add(TrmStringW(piece.data(), static_cast<int>(piece.size())));
        SetTextArray(values);
        return true;
    }
    default:
        break;
    }
    if (!parsed)
        SetType(type);
    return parsed;
}

// Types must match before contents count, so an INT 1 and a DOUBLE 1.0 differ.
bool TRMVariant::operator==(const TRMVariant& other) const {
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case TRMVT_INT:
        return m_int == other.m_int;
    case TRMVT_UINT:
        return m_uint == other.m_uint;
    case TRMVT_INT64:
        return m_int64 == other.m_int64;
    case TRMVT_DOUBLE:
        return m_double == other.m_double;
    case TRMVT_BOOL:
        return m_bool == other.m_bool;
    case TRMVT_TEXT:
        return m_text == other.m_text;
    case TRMVT_WORKID:
        return m_id == other.m_id;
    case TRMVT_INTARRAY:
        return SameArrays(m_ints, other.m_ints);
    case TRMVT_REALARRAY:
        return SameArrays(m_reals, other.m_reals);
    case TRMVT_TEXTARRAY:
        return SameArrays(m_texts, other.m_texts);
    case TRMVT_UNKNOWNDATA:
        return SameArrays(m_bytes, other.m_bytes);
    default:
        return true;
    }
}
