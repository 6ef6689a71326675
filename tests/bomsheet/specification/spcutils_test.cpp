// Text, path and flat-buffer helpers: number readers, standard designations, record paths and
// the bounded buffer readers.
#include <gtest/gtest.h>

#include <cstring>

#include "bomsheettest.h"
#include "specification/flatbuffer.h"
#include "specification/spcutils.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Runs the helpers on fixed inputs and checks both the returned value and what is left in the
// output arguments, since callers rely on outputs staying untouched after a refusal. Each test
// builds its own input, and only the splitting of part names runs on the SpecTest fixture.
// Positions follow two conventions: the number readers give the index after the last character
// read, while the designation search gives the index of the last character itself. Results pass
// through this function so that wide strings can be compared with UTF-8 literals.
std::string Utf8(const TrmStringW& text) { return trm::ToUtf8(text.GetString()); }

TEST(SpcText, NumbersWordsAndDigits) {
    INT end = -7;
    // Leading spaces are skipped and a comma counts as the decimal sign: the digits start at index
    // 2, "5" stands at 5, so the end is 6.
    EXPECT_DOUBLE_EQ(ParseNumberAt(u"  12,5 mm", 0, &end), 12.5);
    EXPECT_EQ(end, 6);
    end = -7;
    // A start beyond the text and a null text both give 0 and leave the end alone, so the -7 set
    // above must survive both calls.
    EXPECT_EQ(ParseNumberAt(u"M12", 5, &end), 0);
    EXPECT_EQ(ParseNumberAt(nullptr, 0, &end), 0);
    EXPECT_EQ(end, -7);
    EXPECT_DOUBLE_EQ(ParseNumberAt(u"M12x60", 1, &end), 12);
    EXPECT_EQ(end, 3);

    INT position = -1;
    EXPECT_EQ(SkipToDigit(u"Bolt M12", 0, &position), 6);
    EXPECT_EQ(position, 6);
    // Without a digit the result is the text's length, here 4, and the position pointer may be
    // null. A negative start gives -1 and leaves the earlier 6 in place.
    EXPECT_EQ(SkipToDigit(u"Bolt", 1, nullptr), 4);
    EXPECT_EQ(SkipToDigit(u"Bolt 1", -1, &position), -1);
    EXPECT_EQ(position, 6);

    position = 0;
    // The token takes one decimal point at most: "7798.70" fills indexes 2 to 8, and the second
    // point stops it at 9. A sign does not begin a token, so "-70" is refused.
    EXPECT_TRUE(ReadNumberToken(u"  7798.70.1", &position));
    EXPECT_EQ(position, 9);
    position = 0;
    EXPECT_FALSE(ReadNumberToken(u"  -70", &position));

    position = 0;
    // The position is carried from call to call, so the three calls walk one text and the empty
    // word marks its end.
    EXPECT_EQ(Utf8(NextWord(u"  Bolt  M12", &position)), "Bolt");
    EXPECT_EQ(Utf8(NextWord(u"  Bolt  M12", &position)), "M12");
    EXPECT_TRUE(NextWord(u"  Bolt  M12", &position).IsEmpty());

    // An empty text passes, so a caller that needs a digit has to test for emptiness itself.
    EXPECT_TRUE(IsDigitsOrSpaces(u""));
    EXPECT_TRUE(IsDigitsOrSpaces(u"12 5"));
    EXPECT_FALSE(IsDigitsOrSpaces(u"M12"));
    TrmStringW text(u" Bolt  ");
    TrimTrailingSpaces(text);
    EXPECT_EQ(Utf8(text), " Bolt");
    EXPECT_EQ(Utf8(RemoveChar(u"Болт#1#", u'#')), "Болт1");
}

TEST(SpcText, FindsDesignationsAlsoInsideWords) {
    struct Case {
        const char16_t* text;
        INT start, end;
    } cases[] = {
        {u"Bolt M10x30 GOST 7798-70", 12, 23},
        {u"Bolt GOST R 50 - 12 tail", 5, 18},
        {u"Ring GOST R ISO 1234", 5, 19},
        {u"Болт ГОСТ Р ИСО 4014-2013", 5, 24},
        {u"Штифт ОСТ 1 12345-80", 6, 19},
        {u"Screw DIN 912-1", 6, 12},
        {u"Plate ISO", 6, 8},
        // The keyword is matched inside a word: МОСТ holds ОСТ.
        {u"МОСТ 5", 1, 5},
    };
    // Both ends are inclusive: "GOST 7798-70" starts at 12 and its last digit is at 23. The part
    // after a dash belongs to a GOST designation even with spaces around the dash, but not to a
    // DIN one, where "DIN 912-1" ends at 12. A bare keyword such as "ISO" is also found.
    for (const Case& c : cases) {
        INT start = -1, end = -1;
        EXPECT_TRUE(FindStandardDesignation(c.text, &start, &end)) << Utf8(c.text);
        EXPECT_EQ(start, c.start) << Utf8(c.text);
        EXPECT_EQ(end, c.end) << Utf8(c.text);
    }
    INT start = -1, end = -1;
    EXPECT_FALSE(FindStandardDesignation(u"Plate 10x20", &start, &end));
}

// The international prefix comes from the library's strings.
TEST_F(SpecTest, SplitsStandardPartNames) {
    struct Case {
        const char16_t* text;
        const char *name, *size, *standard, *remainder;
    } cases[] = {
        {u"Болт М12х40 ГОСТ 7798-70", "Болт", "М12х40", "ГОСТ 7798-70", ""},
        {u"Screw DIN 912 M6x20", "Screw ", "M6x20", "DIN 912", ""},
        {u"Washer spring 10 GOST 6402-70  zinc  ", "Washer spring", "10", "GOST 6402-70", "  zinc"},
        {u"Nut M10 - GOST 5915-70", "Nut", "M10", "GOST 5915-70", ""},
        {u"Ring GOST R ISO 1234 - 20 ", "Ring ", "", "GOST R ISO 1234 - 20", ""},
        {u"Ring DIN 471 - 20 ", "Ring ", "20", "DIN 471", ""},
        {u"Plate 10x20", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // The outputs start as "x" to show that each is overwritten, even for "Plate 10x20", where
        // no standard is found and all four come back empty. A size standing before the standard
        // is cut from the name together with the space between them; a size after it leaves the
        // name's space, as in "Screw ". In "DIN 471 - 20" the 20 becomes the size, while "GOST R
        // ISO 1234 - 20" keeps it in the standard.
        TrmStringW name(u"x"), size(u"x"), standard(u"x"), remainder(u"x");
        SplitStandardDesignation(c.text, name, size, standard, remainder);
        EXPECT_EQ(Utf8(name), c.name) << Utf8(c.text);
        EXPECT_EQ(Utf8(size), c.size) << Utf8(c.text);
        EXPECT_EQ(Utf8(standard), c.standard) << Utf8(c.text);
        EXPECT_EQ(Utf8(remainder), c.remainder) << Utf8(c.text);
    }
}

TEST(SpcPaths, AbsoluteAndRelative) {
    // The folder keeps its closing separator, and a bare file name has no folder.
    EXPECT_EQ(Utf8(FolderOfPath(u"C:\\work\\sub\\doc.dwg")), "C:\\work\\sub\\");
    EXPECT_EQ(Utf8(FolderOfPath(u"/home/a/doc.dwg")), "/home/a/");
    EXPECT_TRUE(FolderOfPath(u"doc.dwg").IsEmpty());

    const char16_t* base = u"C:\\work\\sub\\doc.dwg";
    // The base is a file path, so its last part is dropped before ".." is applied: "C:\work\sub\"
    // goes up to "C:\work\" and then into "lib". A path with its own drive, or a missing base,
    // leaves the path as given.
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"..\\lib\\a.dwg", base)), "C:\\work\\lib\\a.dwg");
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"sub2\\b.dwg", base)), "C:\\work\\sub\\sub2\\b.dwg");
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"D:\\x.dwg", base)), "D:\\x.dwg");
    EXPECT_EQ(Utf8(MakeAbsolutePath(u"..\\x.dwg", nullptr)), "..\\x.dwg");
    EXPECT_TRUE(MakeAbsolutePath(nullptr, base).IsEmpty());

    // The base may be a file or a folder ending in a separator; both count "sub" as one step up.
    // No relative path leads to another drive, so that path comes back whole.
    EXPECT_EQ(Utf8(MakeRelativePath(u"C:\\work\\lib\\a.dwg", base)), "..\\lib\\a.dwg");
    EXPECT_EQ(Utf8(MakeRelativePath(u"C:\\work\\lib\\a.dwg", u"C:\\work\\doc.dwg")), "lib\\a.dwg");
    EXPECT_EQ(Utf8(MakeRelativePath(u"C:\\work\\lib\\a.dwg", u"C:\\work\\sub\\")), "..\\lib\\a.dwg");
    EXPECT_EQ(Utf8(MakeRelativePath(u"D:\\a.dwg", base)), "D:\\a.dwg");
    EXPECT_EQ(Utf8(MakeRelativePath(u"C:\\a.dwg", nullptr)), "C:\\a.dwg");
}

TEST(SpcBuffers, ReadWhatIsThereAndRefuseShortBuffers) {
    // The buffer holds 4 bytes for the integer, 5 for the text (one byte per letter and the
    // closing zero) and 14 for the block (a 4-byte length and 10 bytes), which gives the offsets
    // 0, 4 and 9 used below.
    FlatWriter writer;
    writer.PutInt(-5);
    writer.PutText(u"Болт");
    const BYTE block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    writer.PutBytes(block, 10);
    const std::vector<BYTE>& bytes = writer.Bytes();
    const BYTE* data = bytes.data();
    const INT size = static_cast<INT>(bytes.size());

    INT value = 0;
    ASSERT_EQ(ReadIntFromBuffer(&value, data, size), 4);
    EXPECT_EQ(value, -5);
    TrmStringW text;
    ASSERT_EQ(ReadStringFromBuffer(text, data + 4, size - 4), 5);
    EXPECT_EQ(Utf8(text), "Болт");
    BYTE copy[10] = {};
    // The limit of 4 bounds what is copied, not what is consumed: the result is still 14, so a
    // caller steps over the whole block. A null target with limit 0 skips the block in the same
    // way.
    ASSERT_EQ(ReadBytesFromBuffer(copy, 4, data + 9, size - 9), 14);
    EXPECT_EQ(std::memcmp(copy, block, 4), 0);
    EXPECT_EQ(copy[4], 0);
    EXPECT_EQ(ReadBytesFromBuffer(nullptr, 0, data + 9, size - 9), 14);

    // A stored length beyond the buffer, a text without its zero, a cut integer: refused, and
    // nothing is written.
    value = 77;
    EXPECT_EQ(ReadIntFromBuffer(&value, data, 3), -1);
    EXPECT_EQ(value, 77);
    text = u"kept";
    EXPECT_EQ(ReadStringFromBuffer(text, data + 4, 4), -1);
    EXPECT_EQ(Utf8(text), "kept");
    BYTE untouched[10] = {};
    // The block needs 14 bytes and only 13 are offered.
    EXPECT_EQ(ReadBytesFromBuffer(untouched, -1, data + 9, size - 10), -1);
    EXPECT_EQ(untouched[0], 0);
    BYTE negative[4];
    PutLe32(negative, -3);
    EXPECT_EQ(ReadBytesFromBuffer(untouched, -1, negative, 4), -1);
}

TEST(SpcPath, ShortenPathDropsMiddleFoldersThenCutsTheName) {
    const LPCWSTR path = u"C:\\Data\\Projects\\Plant\\Drawings\\pump.dwg";
    struct Case {
        LPCWSTR path;
        INT length;
        const char* shortened;
    } cases[] = {
        {path, 50, "C:\\Data\\Projects\\Plant\\Drawings\\pump.dwg"},
        {path, 35, "C:\\Data\\...\\Plant\\Drawings\\pump.dwg"},
        {path, 30, "C:\\Data\\...\\Drawings\\pump.dwg"},
        {u"C:/ab/cd/e", 9, "C:\\...\\e"},
        {u"averyverylongname.dwg", 10, "averyve..."},
        {u"longname.dwg", 3, "lon"},
    };
    // The limit counts the dots too: the second case fits its 35 characters exactly, and at 30
    // another folder has to go, leaving 29. A shortened path is joined with backslashes even if it
    // came with slashes. A lone name keeps 7 letters and three dots at 10, but a limit of 3 leaves
    // no room for dots.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(ShortenPath(c.path, c.length)), c.shortened) << Utf8(c.path) << " to " << c.length;

    // The two leading separators give two empty parts, followed by "server" and "share"; both
    // kinds of separator split.
    TrmArray<TrmStringW> parts = SplitPathParts(u"\\\\server/share\\");
    ASSERT_EQ(parts.GetSize(), 4) << "empty parts between separators count, a last empty one does not";
    EXPECT_EQ(Utf8(parts.ElementAt(1)), "");
    EXPECT_EQ(Utf8(parts.ElementAt(3)), "share");
    EXPECT_EQ(Utf8(RemoveChar(u"#Bolt# M12", u'#')), "Bolt M12");
}

}  // namespace
}  // namespace bomsheet::test
