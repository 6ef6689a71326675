/*
 * Tests reading and writing of ini files through the private profile calls. The fixture makes a
 * temporary folder and keeps the file's path in two forms: the native one for direct access to the
 * bytes, the Windows one for the calls under test. Reading tests put raw bytes in place and ask
 * for values; writing tests compare the whole file afterwards, so line ends, encoding and
 * untouched lines count as well.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "win/eventlog.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        trm::ResetPlatform();
        // The process id keeps parallel runs apart. Tests within one process share the folder
        // name, hence the removal before it is created.
        m_folder = fs::temp_directory_path() / ("trm-profile-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_file = trm::ToWindowsPath((m_folder / "utb.ini").string());
    }
    void TearDown() override {
        trm::ResetPlatform();
        fs::remove_all(m_folder);
    }

    void WriteIni(const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // a profile call reads them.
        std::ofstream(m_folder / "utb.ini", std::ios::binary) << bytes;
    }
    std::string ReadIni() const {
        std::ifstream in(m_folder / "utb.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    INT Int(const char16_t* section, const char16_t* key, INT defaultValue = 0) const {
        // The call returns an unsigned number; the cast brings a stored -1 back from 0xFFFFFFFF.
        return static_cast<INT>(GetPrivateProfileIntW(section, key, defaultValue, m_file.c_str()));
    }
    std::u16string Text(const char16_t* section, const char16_t* key, const char16_t* defaultValue = u"none") const {
        WCHAR buffer[64];
        const DWORD n = GetPrivateProfileStringW(section, key, defaultValue, buffer, 64, m_file.c_str());
        return std::u16string(buffer, n);
    }

    fs::path m_folder;
    std::u16string m_file;
};

TEST_F(Profile, ReadsTheDebugSwitches) {
    // The same key stands in [other] with 3, so reading 7 shows that the search keeps to its
    // section. Case and the blanks around key and value do not matter.
    WriteIni("; switches of the utility runtime\r\n"
             "[other]\r\nDefecateMem=3\r\n"
             "[UTB]\r\n  jumparronadd = -1 \r\nDefecateMem=7\r\n");
    EXPECT_EQ(Int(u"utb", u"JumpArrOnAdd"), -1);
    EXPECT_EQ(Int(u"utb", u"DefecateMem"), 7);
    EXPECT_EQ(Int(u"utb", u"JumpArrOnRemove"), 0);
    EXPECT_EQ(Int(u"utb", u"trmassert", 5), 5);
    EXPECT_EQ(Int(u"missing", u"DefecateMem", 9), 9);

    const std::u16string missing = trm::ToWindowsPath((m_folder / "none.ini").string());
    EXPECT_EQ(GetPrivateProfileIntW(u"utb", u"DefecateMem", 4, missing.c_str()), 4u);
}

TEST_F(Profile, IntegersAreReadLikeWindows) {
    struct Case {
        const char* value;
        INT expected;
    };
    // An optional sign and the leading digits count, and reading stops at the first other
    // character. Text without digits gives 0; only the empty value gives the default, 77.
    const Case cases[] = {
        {"12", 12}, {"+3", 3}, {"-0", 0}, {"12abc", 12}, {"abc", 0}, {"1.9", 1}, {"\"5\"", 5}, {"", 77},
    };
    for (const auto& c : cases) {
        WriteIni(std::string("[s]\nk=") + c.value + "\n");
        EXPECT_EQ(Int(u"s", u"k", 77), c.expected) << c.value;
    }
}

std::string Utf16Bytes(std::u16string_view text) {
    // The mark FF FE announces little-endian units, so the low byte goes first: U+0418 becomes 18
    // 04.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST_F(Profile, ReadsTextsInEveryFileEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-8", "[Страница]\nИмя=Труба\n"},
        {"utf-8 with mark", "\xEF\xBB\xBF[Страница]\r\nИмя=Труба\r\n"},
        {"windows-1251", "[\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0]\r\n\xC8\xEC\xFF=\xD2\xF0\xF3\xE1\xE0\r\n"},
        {"utf-16", Utf16Bytes(u"[Страница]\r\nИмя=Труба\r\n")},
    };
    for (const auto& c : cases) {
        WriteIni(c.bytes);
        // The names asked for differ in case from those in the file, so Cyrillic letters must
        // match without case too.
        EXPECT_EQ(Text(u"страница", u"ИМЯ"), u"Труба") << c.name;
    }
}

TEST_F(Profile, StringResultsAndDefaults) {
    WriteIni("[s]\nquoted = \"  padded  \"\nempty=\nlong=0123456789\n");
    EXPECT_EQ(Text(u"s", u"quoted"), u"  padded  ");
    EXPECT_EQ(Text(u"s", u"empty"), u"");  // present but empty: not the default
    // Trailing blanks of the default are dropped, whereas quotes protect those of a stored value.
    EXPECT_EQ(Text(u"s", u"absent", u"fallback  "), u"fallback");
    EXPECT_EQ(Text(u"s", u"absent", nullptr), u"");

    WCHAR small[5];
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"long", u"", small, 5, m_file.c_str()), 4u);
    EXPECT_EQ(std::u16string(small), u"0123");

    WCHAR keys[64];
    // A null key asks for the names of all keys in the section, each with its own terminator: 7 +
    // 6 + 5 = 18 units. The closing extra terminator is not counted.
    const DWORD n = GetPrivateProfileStringW(u"s", nullptr, u"", keys, 64, m_file.c_str());
    EXPECT_EQ(std::u16string(keys, n), std::u16string(u"quoted\0empty\0long\0", 18));
    EXPECT_EQ(keys[n], u'\0');
}

TEST_F(Profile, WritesKeepTheRestOfTheFile) {
    WriteIni("; comment\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"X", u"10", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"z", u"Ёлка", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"c", u"w", u"3", m_file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"b", u"y", nullptr, m_file.c_str()));
    // A replaced line takes the caller's spelling of the key. The new key goes before the blank
    // line that ends its section, and removing the last key leaves the header [b] standing.
    EXPECT_EQ(ReadIni(), "; comment\r\n[a]\r\nX=10\r\nz=Ёлка\r\n\r\n[b]\r\n[c]\r\nw=3\r\n");

    // A null key removes the whole section, including the blank line before the next header.
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", nullptr, nullptr, m_file.c_str()));
    EXPECT_EQ(ReadIni(), "; comment\r\n[b]\r\n[c]\r\nw=3\r\n");
    EXPECT_EQ(Int(u"c", u"w"), 3);
}

TEST_F(Profile, WritesANewFileAndKeepsAnAnsiOne) {
    fs::remove(m_folder / "utb.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(u"utb", u"DefecateMem", u"1", m_file.c_str()));
    EXPECT_EQ(ReadIni(), "[utb]\r\nDefecateMem=1\r\n");

    WriteIni("[s]\nk=\xC0\n");  // not UTF-8: the ANSI page
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"n", u"Я", m_file.c_str()));
    // The added line follows the file: a bare \n as line end, and page 1251, where Я is the byte
    // DF.
    EXPECT_EQ(ReadIni(), "[s]\nk=\xC0\nn=\xDF\n");

    // A missing folder is not created, so the write fails.
    const std::u16string nowhere = trm::ToWindowsPath((m_folder / "no" / "utb.ini").string());
    EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", nowhere.c_str()));
}

}  // namespace
