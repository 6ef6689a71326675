/*
 * Checks that the Windows integer types have their fixed widths and that text converts between
 * UTF-8 and UTF-16 without loss. Bad input is covered from two sides: the converters replace it
 * with U+FFFD, while InvalidUtf8At reports where it starts. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "win/text.h"

namespace {

TEST(WinTypes, KeepWindowsWidths) {
    // These are checked at compile time, so a wrong width stops the build instead of failing a
    // run.
    static_assert(sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4);
    static_assert(sizeof(HRESULT) == 4 && sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
    static_assert(sizeof(WCHAR) == 2);
    EXPECT_EQ(static_cast<DWORD>(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(WinText, Utf8RoundTrip) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Route", u"Route"},
        {"Спецификация", u"Спецификация"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // outside the basic plane: a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trm::FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(trm::ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(WinText, MalformedInputBecomesReplacementCharacter) {
    EXPECT_EQ(trm::FromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(trm::FromUtf8("\xFF"), u"\uFFFD");
    // A high surrogate without its partner has no UTF-8 form, so it becomes EF BF BD, the encoding
    // of U+FFFD.
    EXPECT_EQ(trm::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(WinText, TheFirstByteThatIsNotUtf8IsFound) {
    struct Case {
        const char* text;
        std::size_t at;
    };
    // npos means that the whole text is valid; any other value is a zero-based byte offset, so
    // "ab\xCF\xF0" gives 2.
    constexpr std::size_t kWhole = std::string_view::npos;
    const Case cases[] = {
        {"", kWhole},
        {"Спецификация \xEF\xBF\xBD \xF0\x9F\x98\x80", kWhole},  // a replacement character as such is text
        {"ab\xCF\xF0", 2},                                      // Windows-1251
        {"a\xC3", 1},                                            // cut short
        {"\xC0\x80", 0},                                         // overlong
        {"x\xED\xA0\x80", 1},                                    // a surrogate
        {"\xF4\x90\x80\x80", 0},                                 // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(trm::InvalidUtf8At(c.text), c.at) << c.text;
}

TEST(WinText, NullTextCountsAsEmpty) {
    EXPECT_EQ(trm::StrLen(nullptr), 0u);
    EXPECT_TRUE(trm::View(nullptr).empty());
    EXPECT_EQ(trm::View(u"abc"), u"abc");
}

}  // namespace
