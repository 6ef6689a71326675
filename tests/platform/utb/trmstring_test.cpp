/*
 * Checks the string class: shared buffers that separate on writing, direct buffer access,
 * comparison, formatting, trimming, replacing, splitting, reading numbers and conversion through
 * the ANSI code page. Many tests run a table of inputs and expected results, and compare as UTF-8
 * so that a failure prints readable text. A theme running through them is a string used as its own
 * source or pattern, where the old buffer must stay valid until the result is made. Another is
 * null, which counts as empty text when a string is built or compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "utb/trmstring.h"
#include "win/text.h"

namespace {

std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(trm::View(text));
}

// Lets a table row format in place through FormatV. The compiler does not check the arguments
// against a pattern, so each row has to pass the types its pattern names.
TrmStringW F(LPCWSTR pattern, ...) {
    va_list args;
    va_start(args, pattern);
    TrmStringW text;
    text.FormatV(pattern, args);
    va_end(args);
    return text;
}

TEST(TrmStringTest, EveryStringHasABufferAndCopiesShareUntilWritten) {
    TrmStringW a;
    // The cast picks the wide constructor; a bare nullptr would fit the narrow one equally well.
    TrmStringW b(static_cast<LPCWSTR>(nullptr));
    EXPECT_EQ(a.GetString(), b.GetString());  // one shared empty representation
    EXPECT_EQ(a.GetString()[0], u'\0');
    EXPECT_TRUE(a.IsEmpty());

    TrmStringW text(u"Pipe");
    TrmStringW copy = text;
    // Equal addresses show that the copy shares the buffer; the append below must give it one of
    // its own before writing.
    EXPECT_EQ(copy.GetString(), text.GetString());
    copy += u"line";
    EXPECT_EQ(Utf8(text), "Pipe");
    EXPECT_EQ(Utf8(copy), "Pipeline");
    EXPECT_EQ(copy.GetLength(), 8);

    copy.Empty();
    EXPECT_EQ(copy.GetString(), a.GetString());
    TrmStringA narrow;
    EXPECT_TRUE(narrow.IsEmpty());
    EXPECT_STREQ(narrow.GetString(), "");
}

TEST(TrmStringTest, BufferAccessWritesInPlace) {
    TrmStringW shared(u"abc");
    TrmStringW text = shared;
    // The new buffer holds the old text as well as room for 511 units, which is why only the first
    // letter changes below.
    WCHAR* buffer = text.GetBuffer(511);
    EXPECT_NE(buffer, shared.GetString());  // writing never reaches a shared copy
    buffer[0] = u'x';
    // Without an argument the length is measured up to the first zero.
    text.ReleaseBuffer();
    EXPECT_EQ(Utf8(text), "xbc");
    EXPECT_EQ(Utf8(shared), "abc");

    buffer = text.GetBuffer(0);
    // The zero cuts "xbc" after its first unit, so the release finds a length of 1.
    buffer[1] = u'\0';
    text.ReleaseBuffer();
    EXPECT_EQ(text.GetLength(), 1);
    text.GetBuffer(10);
    // A given length is taken as it is, without looking for a zero: the "x" still in the buffer
    // does not count.
    text.ReleaseBuffer(0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(TrmStringTest, AssignsAndAppendsItsOwnText) {
    TrmStringW text(u"abcdef");
    // The source lies inside the string's own buffer, two units in, so it has to be read before
    // that buffer is released or overwritten.
    text = text.GetString() + 2;
    EXPECT_EQ(Utf8(text), "cdef");
    // The append may need a larger buffer, and the text to add lives in the old one, which must
    // last until it has been copied.
    text += text.GetString();
    EXPECT_EQ(Utf8(text), "cdefcdef");
    text += u'!';
    EXPECT_EQ(Utf8(text), "cdefcdef!");
}

TEST(TrmStringTest, SetStringTakesTheGivenUnitsInOneCall) {
    // Nothing to take gives the empty string, whatever the string held.
    const struct {
        LPCWSTR text;
        int length;
    } empties[] = {{nullptr, 3}, {u"abc", 0}, {u"abc", -1}};
    for (const auto& empty : empties) {
        TrmStringW text(u"held");
        text.SetString(empty.text, empty.length);
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(text.GetString(), TrmStringW().GetString());
    }

    // Units at an odd address, as they lie in a byte stream; zeros among them are kept.
    alignas(2) const char bytes[] = {'-', 'P', 0, 0, 0, 'e', 0};
    TrmStringW read;
    // Behind the '-' the bytes pair up as P 0, 0 0 and e 0, the little-endian units 'P', zero and
    // 'e'. The length is in units, not bytes.
    read.SetString(reinterpret_cast<const WCHAR*>(bytes + 1), 3);
    EXPECT_EQ(read.GetLength(), 3);
    EXPECT_EQ(read.GetString()[1], u'\0');
    // The terminator has to be added by the string, as the source array ends with the third unit.
    EXPECT_EQ(read.GetString()[3], u'\0');

    // An own block large enough is reused; its own text may be the source.
    TrmStringW text(u"abcdef");
    const WCHAR* block = text.GetString();
    // Source and destination overlap in one buffer: units 2 to 4, "cde", move to its front.
    text.SetString(text.GetString() + 2, 3);
    EXPECT_EQ(Utf8(text), "cde");
    EXPECT_EQ(text.GetString(), block);

    // A shared block is left to the copy that shares it.
    TrmStringW copy = text;
    text.SetString(u"xy", 2);
    EXPECT_EQ(Utf8(text), "xy");
    EXPECT_EQ(Utf8(copy), "cde");
}

TEST(TrmStringTest, ComparesExactlyWithNullAsEmpty) {
    const TrmStringW rdn(u"rDn");
    const TrmStringW empty;
    struct Row {
        const TrmStringW& string;
        LPCWSTR text;
        bool equal;
    } rows[] = {
        {rdn, u"rDn", true},     {rdn, u"rdn", false},  {rdn, u"rDn ", false},
        {rdn, u"rD", false},     {empty, nullptr, true}, {empty, u"", true},
        {rdn, nullptr, false},   {rdn, rdn.GetString(), true},
    };
    // Each row is compared from both sides and with the negated operator, so the overloads cannot
    // drift apart. Null equals the empty string only.
    for (const Row& row : rows) {
        const std::string text = row.text ? trm::ToUtf8(row.text) : "(null)";
        EXPECT_EQ(row.string == row.text, row.equal) << text;
        EXPECT_EQ(row.text == row.string, row.equal) << text;
        EXPECT_EQ(row.string != row.text, !row.equal) << text;
        // Compare answers 1 for equal texts.
        EXPECT_EQ(row.string.Compare(row.text), row.equal ? 1 : 0) << text;
    }
    EXPECT_TRUE(rdn == TrmStringW(u"rDn"));
    EXPECT_TRUE(rdn != TrmStringW(u"rdn"));
    EXPECT_TRUE(TrmStringA("ab") == "ab");
    EXPECT_TRUE(TrmStringA("ab") != TrmStringA("aB"));
}

TEST(TrmStringTest, ComparesWithoutCaseInLatinAndCyrillic) {
    EXPECT_TRUE(TrmStringW(u"vaFlatFlange").EqualsNoCase(u"VAFLATFLANGE"));
    // Ё and ё stand outside the run of the other Russian letters and are 0x50 apart instead of
    // 0x20, so one fixed offset would miss them.
    EXPECT_TRUE(TrmStringW(u"Ёлка Сборка").EqualsNoCase(u"ёЛКА сБОРКА"));
    EXPECT_TRUE(TrmStringW().EqualsNoCase(nullptr));
    EXPECT_FALSE(TrmStringW(u"a").EqualsNoCase(nullptr));
    EXPECT_FALSE(TrmStringW(u"Flange").EqualsNoCase(u"Flanges"));
}

TEST(TrmStringTest, FormatsThePatternsItsCallersUse) {
    // Stays 7 if %n is ignored; the row with "a%nb" also expects it to print nothing.
    int untouched = 7;
    // %s takes wide text, while %S and %hs take narrow text, read in the ANSI code page. A null
    // string prints "(null)", and an unknown conversion such as %q is printed as it stands. The
    // last row expects 302 units, "1." and 300 decimals, so long output must not be cut at a fixed
    // buffer size.
    const struct {
        TrmStringW actual;
        const char* expected;
    } rows[] = {
        {F(u"%g", 2.5), "2.5"},
        {F(u"%g", 100.0), "100"},
        {F(u"%g", 1e-6), "1e-06"},
        {F(u"%g", 1.125), "1.125"},
        {F(u"%i", 42), "42"},
        {F(u"%d", -7), "-7"},
        {F(u"%ld", INT32_MIN), "-2147483648"},
        {F(u"%.11g", 1.0 / 3), "0.33333333333"},
        {F(u"%.14g", M_PI), "3.1415926535898"},
        {F(u"%.15g", 0.1), "0.1"},
        {F(u"%.3lf", 2.0), "2.000"},
        {F(u"%12.3lf", 3.14159), "       3.142"},
        {F(u"Bend radius must be not less than %.4lf .", 12.5), "Bend radius must be not less than 12.5000 ."},
        {F(u"%s%d", u"New set", 1), "New set1"},
        {F(u"%i(%g)", 3, 0.5), "3(0.5)"},
        {F(u"%s %gx%g", u"Ось", 2.5, 10.0), "Ось 2.5x10"},
        {F(u"%d %d %d %d %d %d", 1, 2, 3, 4, 5, 6), "1 2 3 4 5 6"},
        {F(u"ERROR(%X) '%s'", 0x80004003u, u"ERRBREAK vodor"), "ERROR(80004003) 'ERRBREAK vodor'"},
        {F(u"ERROR '%s'", u"ERRRET vodor"), "ERROR 'ERRRET vodor'"},
        {F(u"%x|%X|%u", -1, 255, 4000000000u), "ffffffff|FF|4000000000"},
        {F(u"%lld|%I64d", INT64_MIN, int64_t{1} << 40), "-9223372036854775808|1099511627776"},
        {F(u"%05d|%*d|%-4d|", 42, 5, 42, 7), "00042|   42|7   |"},
        {F(u"%5s|%-5s|%.2s", u"ab", u"ab", u"abcdef"), "   ab|ab   |ab"},
        {F(u"%S|%hs", "\xCF\xF0\xE8\xE2\xE5\xF2", "abc"), "Привет|abc"},
        {F(u"%c%c", u'Ж', u'1'), "Ж1"},
        {F(u"%s", static_cast<LPCWSTR>(nullptr)), "(null)"},
        {F(u"100%% %q"), "100% %q"},
        {F(u"a%nb", &untouched), "ab"},
        {F(u"%.300f", 1.0).GetLength() == 302 ? F(u"ok") : F(u"long output cut"), "ok"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Utf8(row.actual), row.expected);
    EXPECT_EQ(untouched, 7);  // %n never writes through the argument
}

TEST(TrmStringTest, FormatMayTakeItsOwnTextAsPattern) {
    TrmStringW text(u"%d mm");
    // The pattern is the buffer of the string being written, so the result has to be complete
    // before it replaces the old text.
    text.Format(text, 25);
    EXPECT_EQ(Utf8(text), "25 mm");
}

TEST(TrmStringTest, TrimsTheGivenCharacters) {
    const struct {
        const char16_t* text;
        const char16_t* chars;
        const char* both;
        const char* right;
    } rows[] = {
        {u"  a b  ", u" ", "a b", "  a b"},
        {u"\r\n\tDesignation \t", u" \t\r\n", "Designation", "\r\n\tDesignation"},
        {u"Сборка СБ", u"СБ", "борка ", "Сборка "},
        {u"   ", u" ", "", ""},
        {u"", u" ", "", ""},
        {u"abc", u"", "abc", "abc"},
    };
    // The characters form a set, not a word. With "СБ", "Сборка СБ" loses the С in front and both
    // letters at the end, and the space then stops the trim, which leaves "борка ".
    for (const auto& row : rows) {
        // Trimming changes the string itself, so each of the two calls gets its own copy.
        TrmStringW both(row.text);
        TrmStringW right(row.text);
        EXPECT_EQ(Utf8(both.Trim(row.chars)), row.both);
        EXPECT_EQ(Utf8(right.TrimRight(row.chars)), row.right);
    }
    // A designation loses its ending " СБ" through the three trims " ", "СБ", " ".
    TrmStringW designation(u"АБВГ.123456.001 СБ");
    // Here the first trim finds nothing, the second takes both letters and the third the space
    // before them; the digits stop it.
    designation.TrimRight(u" ").TrimRight(u"СБ").TrimRight(u" ");
    EXPECT_EQ(Utf8(designation), "АБВГ.123456.001");
}

TEST(TrmStringTest, ReplacesEveryOccurrence) {
    TrmStringW text(u"line 1\nline 2\n");
    // The inserted text is not searched again, or the new "\n" would match without end. The answer
    // is the number of replacements.
    EXPECT_EQ(text.Replace(u"\n", u"\r\n"), 2);
    EXPECT_EQ(Utf8(text), "line 1\r\nline 2\r\n");
    TrmStringW name(u"#Bolt#M12");
    EXPECT_EQ(name.Replace(u"#", u""), 2);
    EXPECT_EQ(Utf8(name), "BoltM12");
    // An empty search text matches nowhere and leaves the string alone.
    EXPECT_EQ(name.Replace(u"", u"x"), 0);
    EXPECT_EQ(name.Replace(u"zz", u"x"), 0);
    EXPECT_EQ(Utf8(name), "BoltM12");
}

TEST(TrmStringTest, SplitsIntoNonEmptyPieces) {
    const struct {
        const char16_t* text;
        std::vector<std::string> pieces;
    } rows[] = {
        {u"Set A;101;102", {"Set A", "101", "102"}},
        {u";;Set B;;7;", {"Set B", "7"}},
        {u"", {}},
        {u";;;", {}},
        {u"one", {"one"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> pieces;
        // Separators at the ends or next to each other yield no empty pieces: ";;Set B;;7;" gives
        // just "Set B" and "7". Spaces within a piece stay.
        for (const TrmStringW& piece : TrmStringW(row.text).Split(u";"))
            pieces.push_back(Utf8(piece));
        EXPECT_EQ(pieces, row.pieces) << trm::ToUtf8(row.text);
    }
}

TEST(TrmStringTest, ReadsNumbers) {
    const struct {
        const char16_t* text;
        // Either character of the set serves as the decimal point, so "2,5" gives 2.5.
        double parsed;  // ParseDouble with ".,"
        // Only the point counts here, so "2,5" stops at the comma and gives 2.
        double plain;   // ToDouble
        // Reading ends at the first character that is no digit, so "1e3" gives 1. Values beyond 32
        // bits are held at the nearest limit, as the last two rows show.
        int integer;    // ToInt
        // The whole text must be a plain number: a sign is allowed, but an exponent, a unit, or a
        // point without digits on both sides is not.
        bool numeric;   // IsNumeric
    } rows[] = {
        {u"2.5", 2.5, 2.5, 2, true},
        {u"2,5", 2.5, 2.0, 2, false},
        {u"  -12.75mm", -12.75, -12.75, -12, false},
        {u"+3", 3, 3, 3, true},
        {u"1e3", 1000, 1000, 1, false},
        {u"1.5E-2", 0.015, 0.015, 1, false},
        {u"abc", 0, 0, 0, false},
        {u"", 0, 0, 0, false},
        {u"-", 0, 0, 0, false},
        {u"12.", 12, 12, 12, false},
        {u".5", 0.5, 0.5, 0, false},
        {u"007", 7, 7, 7, true},
        {u"99999999999", 99999999999.0, 99999999999.0, INT32_MAX, true},
        {u"-99999999999", -99999999999.0, -99999999999.0, INT32_MIN, true},
    };
    for (const auto& row : rows) {
        const TrmStringW text(row.text);
        const std::string name = trm::ToUtf8(row.text);
        EXPECT_DOUBLE_EQ(text.ParseDouble(u".,"), row.parsed) << name;
        EXPECT_DOUBLE_EQ(text.ToDouble(), row.plain) << name;
        EXPECT_EQ(text.ToInt(), row.integer) << name;
        EXPECT_EQ(text.IsNumeric(), row.numeric) << name;
    }
    EXPECT_DOUBLE_EQ(TrmStringW(u"2,5").ParseDouble(), 2.5);  // ".," unless told otherwise
    // A value too large for a double becomes infinity, and one too small becomes 0.
    EXPECT_TRUE(std::isinf(TrmStringW(u"1e999").ToDouble()));
    EXPECT_EQ(TrmStringW(u"1e-999").ToDouble(), 0.0);
}

TEST(TrmStringTest, ConvertsThroughTheAnsiCodePage) {
    const TrmStringA narrow(u"Привет, DBF");
    EXPECT_STREQ(narrow.GetString(), "\xCF\xF0\xE8\xE2\xE5\xF2, DBF");
    // Every Cyrillic letter takes one byte in this page, so the length is 6 + 2 + 3 = 11, the same
    // as in units.
    EXPECT_EQ(narrow.GetLength(), 11);
    EXPECT_EQ(Utf8(TrmStringW(narrow.GetString())), "Привет, DBF");
    // Each character that the page lacks becomes one question mark.
    EXPECT_STREQ(TrmStringA(u"日本").GetString(), "??");  // not in the page
    EXPECT_TRUE(TrmStringW(static_cast<const char*>(nullptr)).IsEmpty());
}

}  // namespace
