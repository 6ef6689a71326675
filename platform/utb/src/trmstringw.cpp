// The operations of the wide string beyond storage: conversion, string tables, comparison
// without case, trimming, replacing, splitting and reading numbers.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "utb/trmstring.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

bool IsBlank(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Accepts ASCII digits only, which lets LeadingNumber narrow them to char without loss.
bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// The leading number of `text` after blanks, as ASCII with "." as decimal separator: a sign,
// digits, one separator of `separators` with digits, an exponent.
std::string LeadingNumber(std::u16string_view text, std::u16string_view separators) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number += static_cast<char>(text[i++]);
    for (; i < text.size() && IsDigit(text[i]); ++i)
        number += static_cast<char>(text[i]);
    // Whichever separator matched, a "." is written: "1,5" with "," among the separators gives
    // "1.5". A second separator ends the number.
    if (i < text.size() && separators.find(text[i]) != std::u16string_view::npos) {
        number += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            number += static_cast<char>(text[i]);
    }
    // An exponent needs at least one character after the "e", which also makes reading text[j]
    // valid.
    if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (text[j] == u'-' || text[j] == u'+')
            exponent += static_cast<char>(text[j++]);
        for (; j < text.size() && IsDigit(text[j]); ++j)
            exponent += static_cast<char>(text[j]);
        // The exponent is kept only if it ends in a digit, so "12e" and "12e+" both give "12".
        if (exponent.back() != 'e' && exponent.back() != '-' && exponent.back() != '+')
            number += exponent;
    }
    return number;
}

double ReadDouble(std::u16string_view text, std::u16string_view separators) {
    std::string number = LeadingNumber(text, separators);
    const char* first = number.data();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over.
    if (!number.empty() && number[0] == '+')
        ++first;
    double value = 0;
    auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of a double: an overflow reads as infinity, an underflow as 0.
        const bool underflow = number.find("e-") != std::string::npos;
        const double huge = number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return underflow ? 0.0 : huge;
    }
    return error == std::errc() ? value : 0.0;
}

}  // namespace

// Null is converted as an empty text. The result is assigned by its counted length, not up to a
// first zero.
TrmStringW::TrmStringW(const char* ansiText) {
    const std::u16string text = trm::FromCodePage(CP_ACP, ansiText ? ansiText : "");
    Assign(text.data(), static_cast<int>(text.size()));
}

TrmStringA::TrmStringA(LPCWSTR text) {
    const std::string narrow = trm::ToCodePage(CP_ACP, trm::View(text));
    Assign(narrow.data(), static_cast<int>(narrow.size()));
}

// Null compares like an empty text, so it equals an empty string.
bool TrmStringW::EqualsNoCase(LPCWSTR text) const {
    if (text == GetString())
        return true;
    return lstrcmpiW(GetString(), text ? text : u"") == 0;
}

// Removes the characters of the set at both ends; a text made up of them alone, or an empty one,
// becomes empty.
TrmStringW& TrmStringW::Trim(LPCWSTR chars) {
    const std::u16string_view set = trm::View(chars);
    const std::u16string_view text(GetString(), GetLength());
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::u16string_view::npos) {
        Empty();
        return *this;
    }
    const std::size_t last = text.find_last_not_of(set);
    // A new string is made only if something is cut, and it copies the range before the old
    // characters are given up. For "  ab " and a blank, first is 2 and last is 3, so 2 characters
    // are kept.
    if (first > 0 || last + 1 < text.size())
        *this = TrmStringW(GetString() + first, static_cast<int>(last + 1 - first));
    return *this;
}

TrmStringW& TrmStringW::TrimRight(LPCWSTR chars) {
    const std::u16string_view text(GetString(), GetLength());
    const std::size_t last = text.find_last_not_of(trm::View(chars));
    const int length = last == std::u16string_view::npos ? 0 : static_cast<int>(last + 1);
    if (length == 0) {
        Empty();
    } else if (length < GetLength()) {
        // ReleaseBuffer ignores a shared block, so GetBuffer first makes it this string's own.
        // That may replace the characters that text views, which is why the length is worked out
        // beforehand.
        GetBuffer(0);
        ReleaseBuffer(length);
    }
    return *this;
}

// Replaces matches from left to right without overlap and returns their count. The result is built
// apart from the old text, so from and to may point into this string.
int TrmStringW::Replace(LPCWSTR from, LPCWSTR to) {
    const std::u16string_view pattern = trm::View(from);
    const std::u16string_view replacement = trm::View(to);
    const std::u16string_view text(GetString(), GetLength());
    // An empty pattern would match at start without moving it on, and the loop would never end.
    if (pattern.empty())
        return 0;
    std::u16string result;
    int count = 0;
    std::size_t start = 0;
    for (std::size_t hit = text.find(pattern); hit != std::u16string_view::npos; hit = text.find(pattern, start)) {
        result.append(text.substr(start, hit - start)).append(replacement);
        // The search goes on behind the match in the old text, so inserted text is not searched
        // again: "aaa" with "aa" replaced by "b" gives "ba" and a count of 1.
        start = hit + pattern.size();
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(text.substr(start));
    *this = TrmStringW(result.data(), static_cast<int>(result.size()));
    return count;
}

// Each character of the set separates on its own, and empty pieces are dropped: "a;;b" split at
// ";" gives "a" and "b". With no separator found, the whole text is one piece.
std::vector<TrmStringW> TrmStringW::Split(LPCWSTR separators) const {
    const std::u16string_view set = trm::View(separators);
    const std::u16string_view text(GetString(), GetLength());
    std::vector<TrmStringW> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(set, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.data() + start, static_cast<int>(end - start));
        // After the last piece, end is the text's size, so start passes it and the loop stops.
        start = end + 1;
    }
    return pieces;
}

// Reads the leading number with "." as the only separator, whatever the locale; a text without a
// number gives 0.
double TrmStringW::ToDouble() const {
    return ReadDouble({GetString(), static_cast<std::size_t>(GetLength())}, u".");
}

// Any one character of separators may stand for the decimal point. There is no digit grouping:
// with ".," the text "1.234,5" reads as 1.234.
double TrmStringW::ParseDouble(LPCWSTR separators) const {
    return ReadDouble({GetString(), static_cast<std::size_t>(GetLength())}, trm::View(separators));
}

// Reads the leading whole number: with no separators allowed, "12.7" stops at the point and gives
// 12. An exponent is not applied, as integer parsing stops at the "e": "12e3" also gives 12.
int TrmStringW::ToInt() const {
    std::string number = LeadingNumber({GetString(), static_cast<std::size_t>(GetLength())}, u"");
    const char* first = number.data();
    if (!number.empty() && number[0] == '+')
        ++first;
    long long value = 0;
    auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
    // Numbers too large even for long long take the limit matching their sign; those that fit are
    // clamped below, so 3000000000 gives 2147483647.
    if (error == std::errc::result_out_of_range)
        return number[0] == '-' ? INT_MIN : INT_MAX;
    if (error != std::errc())
        return 0;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Stricter than the reading methods: the whole text must be a number, with an optional sign,
// digits, and optionally a "." with digits on both sides. Blanks, exponents and an empty text are
// refused.
bool TrmStringW::IsNumeric() const {
    std::u16string_view text(GetString(), GetLength());
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+'))
        text.remove_prefix(1);
    const std::size_t point = text.find(u'.');
    const std::u16string_view whole = text.substr(0, point);
    const std::u16string_view fraction =
        point == std::u16string_view::npos ? std::u16string_view() : text.substr(point + 1);
    auto allDigits = [](std::u16string_view part) {
        for (WCHAR c : part) {
            if (!IsDigit(c))
                return false;
        }
        return true;
    };
    // allDigits is true for an empty part, so "5." has to be refused here; ".5" fails below on its
    // empty whole part, and "1.2.3" on the point left in its fraction.
    if (point != std::u16string_view::npos && fraction.empty())
        return false;
    return !whole.empty() && allDigits(whole) && allDigits(fraction);
}
