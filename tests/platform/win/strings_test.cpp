/*
 * Checks the Windows string calls on this platform: comparison, bounded copy, conversion between
 * UTF-16 and the pages 1251, 866 and UTF-8, number reading, and ordering by locale. Several tests
 * run a table of cases through a pair of calls and also try the arguments swapped or the
 * conversion reversed. ToNarrow and ToWide hold the two-step conversion that the round trips
 * share. One Collation test changes the UI language, which it has to put back at its end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "trmtest/fixture.h"
#include "win/debug.h"
#include "win/resource.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

const std::u16string kRussian = u"Абв ЁёЯя";  // the letters at the edges of both pages

// Only the sign of a comparison result counts, not its size, so results are reduced to -1, 0 or 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(Strings, CompareOrdinallyAndCaseInsensitively) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int exact;
        int ignoringCase;
    };
    // The row B against a shows both rules: 'B' is 0x42 and 'a' 0x61, so the exact result is
    // negative, but with case ignored b follows a. A null pointer compares like an empty string.
    const Case cases[] = {
        {u"rDn", u"rDn", 0, 0},
        {u"rDn", u"RDN", 1, 0},
        {u"B", u"a", -1, 1},
        {u"abc", u"abcd", -1, -1},
        {u"Труба", u"ТРУБА", 1, 0},
        {u"ёлка", u"ЁЛКА", 1, 0},
        {u"Ёж", u"Жук", -1, 1},  // Ё sits before А in code order, ё after я
        {nullptr, u"", 0, 0},
        {nullptr, u"a", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(lstrcmpW(c.a, c.b)), c.exact);
        EXPECT_EQ(Sign(lstrcmpW(c.b, c.a)), -c.exact);
        EXPECT_EQ(Sign(lstrcmpiW(c.a, c.b)), c.ignoringCase);
    }
}

TEST(Strings, CopyTruncatesAndTerminates) {
    // Filled with x so that a missing terminator would show in the copied text.
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    // The 4 includes the terminator, so three of the six letters are copied.
    EXPECT_EQ(lstrcpynW(buffer, u"abcdef", 4), buffer);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(lstrlenW(buffer), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    lstrcpynW(buffer, u"ab", 4);
    EXPECT_EQ(std::u16string(buffer), u"ab");
}

// Asks for the size with a null buffer, then converts into exactly that many bytes and drops the
// terminator. The length -1 makes the call stop at the first NUL, so the text must hold none of
// its own.
std::string ToNarrow(UINT page, const std::u16string& text) {
    const int size = WideCharToMultiByte(page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(WideCharToMultiByte(page, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr), size);
    EXPECT_EQ(out.back(), '\0');  // -1 converts and counts the terminator
    out.pop_back();
    return out;
}

// The reverse of ToNarrow, with the same two calls and the same rule about a NUL in the text.
std::u16string ToWide(UINT page, const std::string& text) {
    const int size = MultiByteToWideChar(page, 0, text.c_str(), -1, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    EXPECT_EQ(MultiByteToWideChar(page, 0, text.c_str(), -1, out.data(), size), size);
    out.pop_back();
    return out;
}

TEST(Strings, CyrillicRoundTripThroughAnsiAndOemPages) {
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(GetOEMCP(), 866u);
    struct Case {
        UINT page;
        std::string bytes;
    };
    const Case cases[] = {
        {CP_ACP, "\xC0\xE1\xE2 \xA8\xB8\xDF\xFF"},
        {1251, "\xC0\xE1\xE2 \xA8\xB8\xDF\xFF"},
        {CP_OEMCP, "\x80\xA1\xA2 \xF0\xF1\x9F\xEF"},
        {866, "\x80\xA1\xA2 \xF0\xF1\x9F\xEF"},
        {CP_UTF8, "\xD0\x90\xD0\xB1\xD0\xB2 \xD0\x81\xD1\x91\xD0\xAF\xD1\x8F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToNarrow(c.page, kRussian), c.bytes) << c.page;
        EXPECT_EQ(ToWide(c.page, c.bytes), kRussian) << c.page;
    }
}

TEST(Strings, EveryAnsiAndOemByteSurvivesARoundTrip) {
    std::string all;
    // Starts at 1 because the helpers stop at a NUL.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // Getting every byte back also proves that no two of them share a character within a page.
    for (UINT page : {1251u, 866u})
        EXPECT_EQ(ToNarrow(page, ToWide(page, all)), all) << page;
}

TEST(Strings, UnmappableCharactersBecomeTheDefault) {
    BOOL usedDefault = FALSE;
    char out[8] = {};
    const std::u16string text = u"a€中";  // € is in 1251 (0x88), not in 866; 中 in neither
    EXPECT_EQ(WideCharToMultiByte(1251, 0, text.c_str(), 3, out, 8, nullptr, &usedDefault), 3);
    EXPECT_EQ(std::string(out, 3), "a\x88?");
    EXPECT_TRUE(usedDefault);
    // The given "*" takes the place of the usual '?', and it is used twice because page 866 lacks
    // both characters.
    EXPECT_EQ(WideCharToMultiByte(866, 0, text.c_str(), 3, out, 8, "*", &usedDefault), 3);
    EXPECT_EQ(std::string(out, 3), "a**");
    EXPECT_EQ(WideCharToMultiByte(866, 0, u"ok", 2, out, 8, nullptr, &usedDefault), 2);
    // The flag was TRUE before, so the call has to clear it when no default was needed.
    EXPECT_FALSE(usedDefault);
}

TEST(Strings, ExplicitLengthsShortBuffersAndBadArguments) {
    WCHAR wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1\xC2", 2, wide, 8), 2);  // no terminator added
    EXPECT_EQ(std::u16string(wide, 2), u"АБ");

    SetLastError(0);
    // The three letters and their terminator need four places, one more than is offered.
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char narrow[2];
    // The letter takes two bytes in UTF-8 and the terminator a third.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Я", -1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 8), 0);

    // Without the flag a bad byte becomes U+FFFD and the call succeeds; with MB_ERR_INVALID_CHARS
    // the same text is refused.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, wide, 8), 2);
    EXPECT_EQ(wide[1], u'\uFFFD');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(Strings, CharToOemWritesCp866) {
    char oem[16];
    ASSERT_TRUE(CharToOemW(u"Поз. 1", oem));
    EXPECT_EQ(std::string(oem), "\x8F\xAE\xA7. 1");
    char buffer[3] = {'x', 'x', 'x'};
    // The count 2 stops the call before the third letter and no terminator is added, so the x
    // stays.
    ASSERT_TRUE(CharToOemBuffW(u"Яяя", buffer, 2));
    EXPECT_EQ(std::string(buffer, 3), "\x9F\xEFx");
}

TEST(Strings, WideNumbersReadAsTheRuntimeReadsThem) {
    const struct {
        const char16_t* text;
        int integer;
        double real;
    } cases[] = {
        {u"  42abc", 42, 42.0},
        {u"-17", -17, -17.0},
        {u"+5", 5, 5.0},
        {u" 3.9", 3, 3.9},
        {u"2,5", 2, 2.0},  // the "C" locale's decimal point only
        {u"2.5e1x", 2, 25.0},
        {u"1.5мм", 1, 1.5},
        {u"99999999999", INT_MAX, 99999999999.0},
        {u"-99999999999", INT_MIN, -99999999999.0},
        {u"abc", 0, 0.0},
        {u"", 0, 0.0},
        {nullptr, 0, 0.0},
    };
    // Both readers skip leading blanks and stop at the first character that cannot continue the
    // number: "2.5e1x" gives 2 as an integer and 25.0 as a real. Too large an integer stops at the
    // limit of int, while the double still holds it.
    for (const auto& c : cases) {
        const std::string name = c.text ? trm::ToUtf8(c.text) : "(null)";
        EXPECT_EQ(_wtoi(c.text), c.integer) << name;
        EXPECT_DOUBLE_EQ(_wtof(c.text), c.real) << name;
    }
}

TEST(Strings, ScanfReadsNumbersFromWideText) {
    double value = -1;
    EXPECT_EQ(swscanf(u" 12.75", u"%lf", &value), 1);
    EXPECT_DOUBLE_EQ(value, 12.75);
    EXPECT_EQ(swscanf(u"12,75", u"%lf", &value), 1);
    EXPECT_DOUBLE_EQ(value, 12.0);
    EXPECT_EQ(swscanf(u"abc", u"%lf", &value), 0);
    // Text that runs out before the first conversion gives -1, while text that does not match
    // gives 0.
    EXPECT_EQ(swscanf(u"", u"%lf", &value), -1);

    // long is 32-bit here: %ld must not write past a LONG.
    struct {
        LONG number;
        LONG guard;
    } longs{0, 77};
    EXPECT_EQ(swscanf(u"-5", u"%ld", &longs.number), 1);
    EXPECT_EQ(longs.number, -5);
    // An eight-byte store through %ld would have overwritten this neighbour.
    EXPECT_EQ(longs.guard, 77);
    long long big = 0;
    // This is 2 to the power 33, so it would not fit a 32-bit number.
    EXPECT_EQ(swscanf(u"8589934592", u"%I64d", &big), 1);
    EXPECT_EQ(big, 8589934592LL);

    int count = 0;
    EXPECT_EQ(swscanf(u"Ø 7 x 3.5", u"Ø %d x %lf", &count, &value), 2);  // literal text, Cyrillic or not
    EXPECT_EQ(count, 7);
    EXPECT_DOUBLE_EQ(value, 3.5);
    // The scan ends before %s stores anything, so the null pointer is never written through.
    EXPECT_EQ(swscanf(u"9 pipes", u"%d %s", &count, nullptr), 1);  // a text conversion ends the scan
    EXPECT_EQ(count, 9);
}

class Collation : public trm::test::PlatformTest {};

TEST_F(Collation, OrdersRussianAndEnglishWordsAsTheirReadersDo) {
    const LCID russian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), 0);
    const LCID english = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0);
    // One row gives a result for each language; they differ only for the Latin word against the
    // Cyrillic one. item10 comes before item9 because digits are compared one by one, not as
    // numbers.
    const struct {
        const char16_t* a;
        const char16_t* b;
        DWORD flags;
        int english;
        int russian;
    } cases[] = {
        {u"ёлка", u"жук", 0, CSTR_LESS_THAN, CSTR_LESS_THAN},  // ё is a kind of е; in code order it follows я
        {u"ёж", u"ель", 0, CSTR_LESS_THAN, CSTR_LESS_THAN},
        {u"яблоко", u"Яблоко", 0, CSTR_LESS_THAN, CSTR_LESS_THAN},  // case weighs last, lower first
        {u"яблоко", u"Яблоко", NORM_IGNORECASE, CSTR_EQUAL, CSTR_EQUAL},
        {u"apple", u"Banana", 0, CSTR_LESS_THAN, CSTR_LESS_THAN},  // ordinally "B" < "a"
        {u"zebra", u"абрикос", 0, CSTR_LESS_THAN, CSTR_GREATER_THAN},  // each reader's own alphabet first
        {u"résumé", u"resume", 0, CSTR_GREATER_THAN, CSTR_GREATER_THAN},
        {u"résumé", u"resume", NORM_IGNORENONSPACE, CSTR_EQUAL, CSTR_EQUAL},
        {u"Ёлка", u"елка", NORM_IGNORENONSPACE, CSTR_GREATER_THAN, CSTR_GREATER_THAN},  // case still counts
        {u"co-op", u"coop", NORM_IGNORESYMBOLS, CSTR_EQUAL, CSTR_EQUAL},
        {u"item10", u"item9", SORT_STRINGSORT, CSTR_LESS_THAN, CSTR_LESS_THAN},
        {u"Труба 57", u"Труба 57", 0, CSTR_EQUAL, CSTR_EQUAL},
    };
    for (const auto& c : cases) {
        const std::string name = trm::ToUtf8(c.a) + " / " + trm::ToUtf8(c.b);
        EXPECT_EQ(CompareStringW(english, c.flags, c.a, -1, c.b, -1), c.english) << name;
        EXPECT_EQ(CompareStringW(russian, c.flags, c.a, -1, c.b, -1), c.russian) << name;
        // The results are 1 for less, 2 for equal and 3 for greater, so swapping the arguments
        // mirrors them around 2: 4 - 1 = 3, and equal stays 2.
        EXPECT_EQ(CompareStringW(russian, c.flags, c.b, -1, c.a, -1), 4 - c.russian) << name;
    }
}

TEST_F(Collation, DefaultLocaleSpeaksTheUiLanguageAndLengthsCount) {
    // Expects the session to be English on entry, where Latin letters come first.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"zebra", -1, u"абрикос", -1), CSTR_LESS_THAN);
    const LANGID before = trm::UiLanguage();
    trm::SetUiLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"zebra", -1, u"абрикос", -1), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, 0, u"zebra", -1, u"абрикос", -1), CSTR_GREATER_THAN);
    // With a length of 4 both words are cut to the same four letters.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"трубопровод", 4, u"труба", 4), CSTR_EQUAL);

    SetLastError(0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A length of -1 means up to the terminator; -2 is refused.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"a", -2, u"a", -1), 0);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x80000000u, u"a", -1, u"a", -1), 0);
    trm::SetUiLanguage(before);
}

}  // namespace
