// How a typed value reads in TRMPipe and the words it is refused in: the number's text, the
// quantity's bounds, and the exact bringing of an angle into one turn.
#include "typedvalues.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "resource.h"
#include "routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "win/text.h"

namespace {

bool IsBlank(LPCWSTR text) {
    for (; text && *text; ++text) {
        if (*text != u' ' && *text != u'\t')
            return false;
    }
    return true;
}

// A number too small to tell from 0 ("1e-400") reads as 0 although its digits are not all 0.
bool ReadsAsUnderflow(LPCWSTR text) {
    double value = 0;
    if (!ReadTypedNumber(text, value) || value != 0)
        return false;
    const std::string narrow = trm::ToUtf8(text);
    const size_t exponent = narrow.find_first_of("eE");
    return narrow.substr(0, exponent).find_first_of("123456789") != std::string::npos;
}

// Why a text is no value at all, in the words every door uses: nothing typed, too small to tell
// from 0, or no finite number; with the field's name where the caller knows it.
TrmStringW NotANumberWords(LPCWSTR text, LPCWSTR field) {
    TrmStringW words;
    if (IsBlank(text))
        return ResString(IDS_VP_EMPTY);
    const bool named = field && *field;
    const bool underflow = ReadsAsUnderflow(text);
    if (named)
        words.Format(ResString(underflow ? IDS_NOT_REPRESENTABLE : IDS_FIELD_NOT_A_FINITE_NUMBER), field, text);
    else
        words.Format(ResString(underflow ? IDS_TYPED_NOT_REPRESENTABLE : IDS_NOT_A_FINITE_NUMBER), text);
    return words;
}

// The limit with the digits the words pin: four decimals, or none for the largest length.
TrmStringW Words(UINT id, LPCWSTR text, double limit, LPCWSTR digits = u"%.4lf") {
    TrmStringW words;
    words.Format(ResString(id), text, FormatNumberInWords(limit, digits).GetString());
    return words;
}

bool IsSized(TypedQuantity kind) {
    return kind != TypedQuantity::kNumber && kind != TypedQuantity::kAngle && kind != TypedQuantity::kPointNumber;
}

// The quantity's own bounds, once the text is a number of a size the geometry holds.
bool WithinBounds(const TypedLimits& limits, LPCWSTR text, double value, TrmStringW& refusal) {
    switch (limits.kind) {
    case TypedQuantity::kLength:
        if (value >= limits.least)
            return true;
        refusal = Words(IDS_TYPED_LENGTH_TOO_SHORT, text, limits.least);
        return false;
    case TypedQuantity::kStraight:
        if (value >= limits.least)
            return true;
        refusal = Words(IDS_TYPED_STRAIGHT_TOO_SHORT, text, limits.least);
        return false;
    case TypedQuantity::kRadius:
        if (value < limits.least) {
            refusal = Words(IDS_TYPED_RADIUS_TOO_SMALL, text, limits.least);
            return false;
        }
        if (value <= limits.most)
            return true;
        refusal.Format(ResString(IDS_BEND_RADIUS_TOO_LARGE), text, TypedLimitText(limits.most).GetString());
        return false;
    case TypedQuantity::kPointNumber:
        // A row is whole: "1,5" is no row, not the row below it.
        if (value >= limits.least && value <= limits.most && value == std::floor(value))
            return true;
        refusal.Format(ResString(IDS_TYPED_POINT_NUMBER), text, static_cast<INT>(limits.most));
        return false;
    default:
        return true;
    }
}

}  // namespace

// Four decimals at most, without trailing zeros; a limit a hair off a round number (79.99999999
// of a computed 80) is that number, and any other is rounded down, so that no refused value
// looks allowed.
TrmStringW TypedLimitText(double limit) {
    const double scaled = limit * 1e4;
    const double nearest = std::round(scaled);
    TrmStringW text =
        FormatNumberInWords((std::fabs(scaled - nearest) < 1e-3 ? nearest : std::floor(scaled)) / 1e4, u"%.4lf");
    text.TrimRight(u"0");
    text.TrimRight(u".,");
    return text;
}

bool IsStoredBendRadius(double radius) {
    return std::isfinite(radius) && radius >= 0 && radius <= kLargestTypedLength;
}

double OneTurn(double degrees) {
    if (std::fabs(degrees) <= 360)
        return degrees;
    // fmod is exact: 1e16 comes to 280 here, where radians would have lost the turn's rest.
    const double rest = std::fmod(degrees, 360.0);
    return rest == 0 ? std::copysign(360.0, degrees) : rest;
}

bool ReadTypedValue(const TypedLimits& limits, LPCWSTR text, double& value, TrmStringW& refusal) {
    double read = 0;
    if (!ReadFiniteNumber(text, read)) {
        refusal = NotANumberWords(text, nullptr);
        return false;
    }
    if (IsSized(limits.kind) && std::fabs(read) > kLargestTypedLength) {
        refusal = Words(IDS_LENGTH_TOO_LARGE, text, kLargestTypedLength, u"%.0lf");
        return false;
    }
    if (limits.kind == TypedQuantity::kAngle)
        read = OneTurn(read);
    if (!WithinBounds(limits, text, read, refusal))
        return false;
    value = read;
    return true;
}

bool TakeTypedValue(const TypedLimits& limits, LPCWSTR text, double& value) {
    TrmStringW refusal;
    if (ReadTypedValue(limits, text, value, refusal))
        return true;
    if (gpTmContext)
        gpTmContext->showMessage(refusal);
    return false;
}

bool ReadTypedNumber(LPCWSTR text, double& value) {
    if (!text)
        return false;
    std::string narrow = trm::ToUtf8(text);
    for (char& c : narrow) {
        if (c == ',')
            c = '.';
    }
    char* end = nullptr;
    value = std::strtod(narrow.c_str(), &end);
    if (end == narrow.c_str())
        return false;
    // strtod also reads hexadecimal ("0x10" as 16) and words ("inf"): a person types decimals.
    for (const char* at = narrow.c_str(); at < end; ++at) {
        if (!std::strchr(" \t+-.0123456789eE", *at))
            return false;
    }
    // Blanks may follow the number, nothing else: "100abc" is no number, not 100.
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

bool ReadFiniteNumber(LPCWSTR text, double& value) {
    return ReadTypedNumber(text, value) && std::isfinite(value) && !ReadsAsUnderflow(text);
}

void ShowNotAFiniteNumber(LPCWSTR text, LPCWSTR field) {
    gpTmContext->showMessage(NotANumberWords(text ? text : u"", field));
}

bool TakeTypedNumber(LPCWSTR text, double& value, LPCWSTR field) {
    if (ReadFiniteNumber(text, value))
        return true;
    ShowNotAFiniteNumber(text, field);
    return false;
}

bool TakeTypedLength(LPCWSTR text, double& value, LPCWSTR field) {
    if (!TakeTypedNumber(text, value, field))
        return false;
    if (std::fabs(value) <= kLargestTypedLength)
        return true;
    gpTmContext->showMessage(Words(IDS_LENGTH_TOO_LARGE, text, kLargestTypedLength, u"%.0lf"));
    return false;
}
