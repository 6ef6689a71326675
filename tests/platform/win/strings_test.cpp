#include <gtest/gtest.h>

#include <string>

#include "win/debug.h"
#include "win/strings.h"

namespace {

const std::u16string kRussian = u"Абв ЁёЯя";  // the letters at the edges of both pages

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
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(lstrcpynW(buffer, u"abcdef", 4), buffer);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(lstrlenW(buffer), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    lstrcpynW(buffer, u"ab", 4);
    EXPECT_EQ(std::u16string(buffer), u"ab");
}

std::string ToNarrow(UINT page, const std::u16string& text) {
    const int size = WideCharToMultiByte(page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(WideCharToMultiByte(page, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr), size);
    EXPECT_EQ(out.back(), '\0');  // -1 converts and counts the terminator
    out.pop_back();
    return out;
}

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
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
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
    EXPECT_EQ(WideCharToMultiByte(866, 0, text.c_str(), 3, out, 8, "*", &usedDefault), 3);
    EXPECT_EQ(std::string(out, 3), "a**");
    EXPECT_EQ(WideCharToMultiByte(866, 0, u"ok", 2, out, 8, nullptr, &usedDefault), 2);
    EXPECT_FALSE(usedDefault);
}

TEST(Strings, ExplicitLengthsShortBuffersAndBadArguments) {
    WCHAR wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1\xC2", 2, wide, 8), 2);  // no terminator added
    EXPECT_EQ(std::u16string(wide, 2), u"АБ");

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char narrow[2];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Я", -1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 8), 0);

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
    ASSERT_TRUE(CharToOemBuffW(u"Яяя", buffer, 2));
    EXPECT_EQ(std::string(buffer, 3), "\x9F\xEFx");
}

}  // namespace
