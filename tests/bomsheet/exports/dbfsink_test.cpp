// The DBF sink: the file byte for byte against one built by hand, read back by dbfread, values
// cut and converted, rows beyond the old limit, blank lines, the wide path, cancel and failure.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bomsheettest.h"
#include "exports/dbfsink.h"
#include "win/resource.h"
#include "win/text.h"
#include "win/time.h"

namespace bomsheet::test {
namespace {

namespace fs = std::filesystem;

// CP866 of the Cyrillic letters the tests use, written out independently of the platform.
std::string Cp866(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        // CP866 keeps the Cyrillic letters in two runs. А (U+0410) to п (U+043F) become 0x80 to
        // 0xAF, so Ж (U+0416) is 0x86; р to я become 0xE0 to 0xEF. Any other character keeps just
        // its low byte, so text with Ё or a symbol outside ASCII must not go through here.
        if (c >= u'А' && c <= u'я' && c < u'р')
            bytes += static_cast<char>(0x80 + (c - u'А'));
        else if (c >= u'р' && c <= u'я')
            bytes += static_cast<char>(0xE0 + (c - u'р'));
        else
            bytes += static_cast<char>(c);
    }
    return bytes;
}

// A row of the file as the format lays it out: the deletion mark, then the fields.
struct Row {
    // One mark byte and 890 bytes of fields make the 891-byte record. Fields that no Put touches
    // stay zero bytes, not blanks, and the byte-for-byte test depends on that difference.
    std::string bytes = " " + std::string(890, '\0');
    // The offset counts from the first field, so Put(10, 10, ...) fills bytes 11 to 20 of the
    // record. The text is cut after conversion, when one character is one byte, and a short value
    // is padded with blanks. Returning the row lets calls be chained.
    Row& Put(int offset, int length, std::u16string_view text) {
        std::string value = Cp866(text).substr(0, static_cast<size_t>(length));
        value.resize(static_cast<size_t>(length), ' ');
        bytes.replace(static_cast<size_t>(1 + offset), static_cast<size_t>(length), value);
        return *this;
    }
};

// Builds the 577 bytes before the first record: a 32-byte prefix, 17 field descriptors of 32 bytes
// and one closing byte, 32 + 544 + 1. The test's fixed clock must agree with the date bytes here.
std::string Header(int rows) {
    // The braces make a string of four bytes, not a repeated character. After the leading 3 comes
    // the date as year minus 1900, month and day: 124, 3, 5 for the fixed 5 March 2024.
    std::string header{3, 124, 3, 5};
    // The row count takes four bytes, lowest first: 3001 (0x0BB9) would be B9 0B 00 00.
    for (int i = 0; i < 4; ++i)
        header += static_cast<char>((rows >> (8 * i)) & 0xFF);
    // Header and record length, two bytes each, low byte first: 577 is 41 02 and 891 is 7B 03.
    header += std::string{static_cast<char>(577 & 0xFF), static_cast<char>(577 >> 8), static_cast<char>(891 & 0xFF),
                          static_cast<char>(891 >> 8)};
    // This closes the 32-byte prefix and puts 0x65 at offset 29, the place of the code page mark
    // in a DBF header.
    header += std::string(17, '\0') + '\x65' + std::string(2, '\0');
    // The widths add up to 890. Their running sums are the offsets passed to Row::Put: S1 at 10,
    // S2 at 20, S5 at 50, S6 at 70, S7 at 120, S9 at 300, S10 at 320, S16 at 740. Changing one
    // width moves every later field.
    const int lengths[] = {10, 10, 10, 10, 10, 20, 50, 150, 30, 20, 20, 50, 20, 150, 30, 150, 150};
    for (int i = 0; i < 17; ++i) {
        std::string descriptor = "S" + std::to_string(i);
        // The name takes 11 bytes filled up with zeros, so the type letter stands at byte 11 and
        // the width at byte 16 of each descriptor.
        descriptor.resize(11, '\0');
        descriptor += 'C';
        descriptor += std::string(4, '\0');
        descriptor += static_cast<char>(lengths[i]);
        descriptor += std::string(15, '\0');
        header += descriptor;
    }
    return header + '\x0D';
}

// Binary mode keeps every byte as written. A file that cannot be opened gives an empty string, not
// an error, so callers notice it by the size or content they compare.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> ReadDbf(const std::string& path) {
    // The script's path is a string literal supplied by the build and joined at compile time. The
    // quotes let the path hold blanks but not an apostrophe. Error output is merged in so that a
    // failing script explains itself in the test message.
    const std::string command = "/usr/bin/python3 '" DBFREAD_SCRIPT "' '" + path + "' 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::string output;
    // The output is drained before pclose, which waits for the script to end; a script blocked on
    // a full pipe would never finish.
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    // A failed script is recorded but does not stop the caller, so the tests assert the number of
    // lines before indexing them.
    EXPECT_EQ(pclose(pipe), 0) << output;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class DbfSinkTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        // The header carries the day of the export, so the clock is pinned to the date Header
        // writes.
        trm::SetFixedTime(SYSTEMTIME{2024, 3, 0, 5, 10, 0, 0, 0});
        m_path = TempDir() + "/spec.dbf";
    }
    void Begin(CExportSpcDbf& sink, const std::string& path) {
        // A leftover file would bring up the question about replacing it, which this script does
        // not answer. Tests about replacing therefore call BeginExport themselves.
        fs::remove(fs::u8path(path));
        Script("file \"" + path + "\"\n");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(sink.BeginExport(u"Pump", u"АБ.001", 0, u"v2"), 0);
    }
    // A record of the Parts partition with both standard references, a blank line, a count.
    void WriteSample(CExportSpcDbf& sink) {
        Begin(sink, m_path);
        sink.SetTitleField(u"Author", u"Developer", u"Smith");
        sink.SetTitleField(u"Approve", u"Approved", u"Jones");
        // The heading adds no row of its own: the partition shows up as the code ДЕ in S2 of the
        // rows that follow.
        sink.AddHeaderLine(u"Parts", nullptr, nullptr);
        // One record with two references gives three rows, one RZD and two PAR. The key Unknown
        // leaves no trace in the file.
        for (auto [key, text] : {std::pair{u"Partition", u"Parts"}, {u"Position", u"1"}, {u"Name", u"Plate"},
                                 {u"Count", u"2"}, {u"TRMGost", u"7798"}, {u"TRMKod", u"12"}, {u"Unknown", u"x"}})
            sink.SetCell(key, key, text, -1);
        sink.NextLine();
        // The two calls together leave just one blank row in the expected file.
        sink.NextLine();
        // Execution 3 is written as -03 with count 4. Execution 0 is the base one, written as --,
        // and its zero count stays blank.
        sink.AddExecutionCount(3, 4);
        sink.AddExecutionCount(0, 0);
        EXPECT_EQ(sink.EndExport(), 0);
    }

    std::string m_path;
};

TEST_F(DbfSinkTest, WritesTheDocumentByteForByte) {
    CExportSpcDbf sink;
    WriteSample(sink);
    // Nine rows: the ZGL title row, two AWT, one RZD, two PAR, one blank and two ISP.
    std::string expected = Header(9);
    // The title row comes from BeginExport alone: designation in S6, name in S7 and the last
    // argument in S16.
    expected += Row().Put(10, 10, u"ZGL").Put(20, 10, u"СБ").Put(70, 50, u"АБ.001").Put(120, 150, u"Pump")
                    .Put(320, 20, u"шт").Put(740, 150, u"v2").bytes;
    expected += Row().Put(10, 10, u"AWT").Put(70, 50, u"Developer").Put(120, 150, u"Smith").bytes;
    // The title passed for Approve was "Approved", yet the row carries the Russian word, while
    // Developer above goes through as given.
    expected += Row().Put(10, 10, u"AWT").Put(70, 50, u"Утвердил").Put(120, 150, u"Jones").bytes;
    expected += Row().Put(10, 10, u"RZD").Put(20, 10, u"ДЕ").Put(50, 20, u"1").Put(120, 150, u"Plate")
                    .Put(300, 20, u"2").Put(320, 20, u"шт").bytes;
    expected += Row().Put(10, 10, u"PAR").Put(20, 10, u"ДЕ").Put(70, 50, u"TRM_GOST")
                    .Put(120, 150, u"Гост программы Tormeld").Put(300, 20, u"7798").Put(740, 150, u"Tormeld").bytes;
    expected += Row().Put(10, 10, u"PAR").Put(20, 10, u"ДЕ").Put(70, 50, u"TRM_KOD")
                    .Put(120, 150, u"Код геометрии Tormeld").Put(300, 20, u"12").Put(740, 150, u"Tormeld").bytes;
    // The references close the record's line; the line closed without values is a blank row.
    expected += " " + std::string(890, ' ');
    expected += Row().Put(10, 10, u"ISP").Put(70, 50, u"-03").Put(120, 150, u"Исполнение -03").Put(300, 20, u"4").bytes;
    // Putting an empty text is not idle: it turns the 20 zero bytes of S9 into blanks, as the sink
    // does for a zero count.
    expected += Row().Put(10, 10, u"ISP").Put(70, 50, u"--").Put(120, 150, u"Основное исполнение").Put(300, 20, u"").bytes;
    expected += '\x1A';
    const std::string written = ReadFile(m_path);
    // The size is asserted first, so the loop cannot index past the written bytes. Comparing as
    // unsigned numbers makes a mismatch print byte values and its position.
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(written[i])), static_cast<int>(static_cast<unsigned char>(expected[i])))
            << "byte " << i;
}

TEST_F(DbfSinkTest, DbfreadReadsTheRowsBack) {
    CExportSpcDbf sink;
    WriteSample(sink);
    const std::vector<std::string> lines = ReadDbf(m_path);
    // The script prints one line of field definitions and then one line for each of the nine rows.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "fields S0:C:10,S1:C:10,S2:C:10,S3:C:10,S4:C:10,S5:C:20,S6:C:50,S7:C:150,S8:C:30,"
                        "S9:C:20,S10:C:20,S11:C:50,S12:C:20,S13:C:150,S14:C:30,S15:C:150,S16:C:150");
    // The printed rows begin at S1: 15 bars part the 16 values S1 to S16, so the first value is
    // the row kind at offset 10.
    EXPECT_EQ(lines[1], "ZGL|СБ||||АБ.001|Pump|||шт||||||v2");
    EXPECT_EQ(lines[3], "AWT|||||Утвердил|Jones|||||||||");
    EXPECT_EQ(lines[4], "RZD|ДЕ|||1||Plate||2|шт||||||");
    EXPECT_EQ(lines[5], "PAR|ДЕ||||TRM_GOST|Гост программы Tormeld||7798|||||||Tormeld");
    EXPECT_EQ(lines[6], "PAR|ДЕ||||TRM_KOD|Код геометрии Tormeld||12|||||||Tormeld");
    // Blanks and zero bytes both read back as empty, so only the byte-for-byte test can tell the
    // blank row's filling from that of the others.
    EXPECT_EQ(lines[7], "|||||||||||||||");
    EXPECT_EQ(lines[8], "ISP|||||-03|Исполнение -03||4|||||||");
}

// An execution's count is written as it is kept, fractions too; only no count is blank.
TEST_F(DbfSinkTest, ExecutionCountsAreWrittenInFull) {
    CExportSpcDbf sink;
    Begin(sink, m_path);
    // The values cover a fraction that must not round to zero and the largest 32-bit integer,
    // which must not switch to exponent form.
    for (const auto& [execution, count] : {std::pair{1, 1.5}, {2, 2.75}, {3, 0.001}, {4, 2147483647.0}, {0, 0.0}})
        sink.AddExecutionCount(execution, count);
    EXPECT_EQ(sink.EndExport(), 0);
    const std::vector<std::string> lines = ReadDbf(m_path);
    // The field line, the title row and five ISP rows.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "ISP|||||-01|Исполнение -01||1.5|||||||");
    EXPECT_EQ(lines[3], "ISP|||||-02|Исполнение -02||2.75|||||||");
    EXPECT_EQ(lines[4], "ISP|||||-03|Исполнение -03||0.001|||||||");
    EXPECT_EQ(lines[5], "ISP|||||-04|Исполнение -04||2147483647|||||||");
    EXPECT_EQ(lines[6], "ISP|||||--|Основное исполнение|||||||||");
}

TEST_F(DbfSinkTest, ValuesAreCutPaddedAndWrittenInCp866) {
    struct Case {
        std::u16string name;
        // The literals are split after an escape such as \xFB because a hex escape would otherwise
        // swallow the digit 2 that follows. A character without a CP866 code is expected as a
        // question mark.
        std::string stored;  // the 150 bytes of S7, blanks trimmed
    } cases[] = {
        {std::u16string(200, u'Ж'), std::string(150, '\x86')},
        {u"Ось Ω/2", Cp866(u"Ось ") + "?/2"},
        // Symbols of CP866 that Windows-1251 lacks, and ones of 1251 that CP866 lacks.
        {u"√2 ■ ∙ №°", "\xFB" "2 \xFE \xF9 \xFC\xF8"},
        {u"±« »", "?? ?"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        CExportSpcDbf sink;
        Begin(sink, m_path);
        sink.SetCell(u"Name", u"Name", c.name.c_str(), -1);
        sink.NextLine();
        ASSERT_EQ(sink.EndExport(), 0);
        // Skips the header, the title row and the second row's deletion mark, then 120 bytes to
        // S7: the field begins at byte 1589.
        const std::string field = ReadFile(m_path).substr(577 + 891 + 1 + 120, 150);
        // For an all-blank field the search gives npos, and npos + 1 wraps to 0, so the result is
        // empty as the last case expects.
        std::string trimmed = field.substr(0, field.find_last_not_of(' ') + 1);
        EXPECT_EQ(trimmed, c.stored);
    }
    // A user partition puts its own name into S2, cut to ten bytes.
    CExportSpcDbf sink;
    Begin(sink, m_path);
    sink.AddHeaderLine(u"Cables and wires", nullptr, nullptr);
    // The cell's own text "x" is not what lands in S2; the name from the preceding heading is, so
    // the heading must come first.
    sink.SetCell(u"Partition", u"", u"x", -1);
    sink.NextLine();
    ASSERT_EQ(sink.EndExport(), 0);
    EXPECT_EQ(ReadFile(m_path).substr(577 + 891 + 1 + 20, 10), "Cables and");
}

TEST_F(DbfSinkTest, RowsGrowPastTheOldLimit) {
    CExportSpcDbf sink;
    Begin(sink, m_path);
    for (int i = 1; i <= 3000; ++i) {
        const std::u16string position = trm::FromUtf8(std::to_string(i));
        sink.SetCell(u"Position", u"", position.c_str(), -1);
        sink.NextLine();
    }
    INT line = 0, last = 0;
    sink.GetLinePosition(&line, &last);
    // The line number runs on past the reported last line, 3001 against 2048, so the last line is
    // no bound on the rows.
    EXPECT_EQ(line, 3001);
    EXPECT_EQ(last, 2048);
    ASSERT_EQ(sink.EndExport(), 0);
    const std::vector<std::string> lines = ReadDbf(m_path);
    ASSERT_EQ(lines.size(), 3002u);
    EXPECT_EQ(lines.back(), "||||3000|||||||||||");
    // The title row and 3000 records, 2674469 bytes in all: no row is dropped or written twice.
    EXPECT_EQ(fs::file_size(m_path), 577u + 3001u * 891u + 1u);
}

TEST_F(DbfSinkTest, WidePathCancelAndUnwritableFile) {
    // A name outside the ANSI page is the file's own name, not a look-alike.
    const std::string wide = TempDir() + "/спец路径.dbf";
    CExportSpcDbf sink;
    Begin(sink, wide);
    EXPECT_EQ(sink.EndExport(), 0);
    EXPECT_TRUE(fs::exists(fs::u8path(wide)));

    // Cancelling the file choice gives -2, distinct from the -1 of a failure.
    Script("file cancel\n");
    CExportSpcDbf cancelled;
    EXPECT_EQ(cancelled.BeginExport(u"Pump", u"X", 0, u""), -2);

    CExportSpcDbf failing;
    // The missing folder does not stop BeginExport, which Begin asserts to return 0; the failure
    // comes out at EndExport.
    Begin(failing, TempDir() + "/missing/folder/spec.dbf");
    EXPECT_EQ(failing.EndExport(), -1);
}

// A chosen name that is a link stays a link: the file it leads to takes the rows. A file that
// cannot be written is told by its name and the reason, in the session's language.
TEST_F(DbfSinkTest, ALinkIsWrittenThroughAndFailuresNameTheFileAndTheReason) {
    const std::string target = TempDir() + "/target.dbf";
    const std::string link = TempDir() + "/link.dbf";
    std::ofstream(target) << "earlier";
    fs::remove(link);
    // The link's target is relative, so it is resolved from the link's own folder.
    fs::create_symlink("target.dbf", link);
    CExportSpcDbf sink;
    // The link leads to an existing file, so the replace question is asked and needs its answer
    // after the file choice.
    Script("file \"" + link + "\"\nanswer \"already exists\" yes\n");
    ASSERT_EQ(sink.BeginExport(u"Pump", u"X", 0, u""), 0);
    ASSERT_EQ(sink.EndExport(), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    // Header, title row and end mark, 1469 bytes: nothing of the earlier text remains.
    EXPECT_EQ(fs::file_size(target), 577u + 891u + 1u);
    EXPECT_FALSE(fs::exists(target + ".part"));
    EXPECT_TRUE(sink.FailureText().IsEmpty());

    const std::string readOnly = TempDir() + "/readonly.dbf";
    std::ofstream(readOnly) << "kept";
    fs::permissions(readOnly, fs::perms::owner_read);
    const std::string pipe = TempDir() + "/pipe.dbf";
    fs::remove(pipe);
    // Opening a pipe for writing normally waits for a reader, and there is none here, so the sink
    // has to refuse it without such a wait.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const std::string intoMissing = TempDir() + "/into-missing.dbf";
    fs::remove(intoMissing);
    // The link dangles: fs::exists follows it and says no, so the loop below scripts no replace
    // answer for it.
    fs::create_symlink("missing/spec.dbf", intoMissing);
    const struct {
        std::string path;
        const char* english;
        const char* russian;
    } cases[] = {
        {TempDir() + "/missing/spec.dbf", "its folder does not exist", "его папка не существует"},
        {readOnly, "the file is read-only", "файл только для чтения"},
        {pipe, "it is not a regular file", "это не обычный файл"},
        {TempDir() + "/", "it is a folder", "это папка"},
        {intoMissing, "its folder does not exist", "его папка не существует"},
    };
    for (const auto& failure : cases) {
        for (const bool russian : {false, true}) {
            // The language is set before the export starts, because both the question and the
            // failure text depend on it.
            trm::SetUiLanguage(russian ? 0x0419 : 0x0409);
            CExportSpcDbf failing;
            // The replace question is asked in the session's language; it names the file in both.
            Script("file \"" + failure.path + "\"\n" +
                   (fs::exists(failure.path) ? "answer \"" + failure.path + "\" yes\n" : ""));
            // Even a folder or a pipe is accepted at the start; the reason is told only after
            // EndExport.
            ASSERT_EQ(failing.BeginExport(u"Pump", u"X", 0, u""), 0);
            EXPECT_EQ(failing.EndExport(), -1);
            const std::string text = trm::ToUtf8(failing.FailureText().GetString());
            EXPECT_NE(text.find(failure.path), std::string::npos) << text;
            EXPECT_NE(text.find(russian ? failure.russian : failure.english), std::string::npos) << text;
        }
    }
    // The language is set for the whole process, so it is put back for the tests that follow.
    trm::SetUiLanguage(0x0409);
    EXPECT_EQ(ReadFile(readOnly), "kept");
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(fs::is_fifo(pipe));
    // The folder case has an empty file name; it must not end up as a file made of the extension
    // alone.
    EXPECT_FALSE(fs::exists(TempDir() + "/.dbf"));
}

// Two runs onto one file at once each write a file of their own: both end well and leave one
// whole file. A run cut short by the file-size limit keeps the old file and says why in words.
TEST_F(DbfSinkTest, TwoRunsAtOnceAndARunCutShortKeepWholeFiles) {
    std::ofstream(m_path) << "earlier";
    CExportSpcDbf first, second;
    // Two pairs of file choice and answer, used up in order by the two BeginExport calls.
    Script("file \"" + m_path + "\"\nanswer \"already exists\" yes\nfile \"" + m_path +
           "\"\nanswer \"already exists\" yes\n");
    ASSERT_EQ(first.BeginExport(u"Pump", u"X", 0, u""), 0);
    ASSERT_EQ(second.BeginExport(u"Pump", u"Y", 0, u""), 0);
    second.SetCell(u"Name", u"", u"Plate", -1);
    second.NextLine();
    // Both runs are open and one has rows, yet the chosen file is untouched until an EndExport.
    EXPECT_EQ(ReadFile(m_path), "earlier");
    EXPECT_EQ(first.EndExport(), 0);
    EXPECT_EQ(fs::file_size(m_path), 577u + 891u + 1u);
    EXPECT_EQ(second.EndExport(), 0);
    // The run that ends last wins: its title row and one record replace the first run's file, 2360
    // bytes against 1469.
    EXPECT_EQ(fs::file_size(m_path), 577u + 2u * 891u + 1u);
    for (const auto& entry : fs::directory_iterator(TempDir()))
        EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();

    const std::string before = ReadFile(m_path);
    // Buffered output would be copied into the child and could appear twice.
    fflush(nullptr);
    // The limit applies to a whole process, and an ordinary user cannot raise a lowered hard limit
    // again, so a child takes it.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal kills the process; ignored, the write fails with an error the
        // sink can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The file would need 577 + 11 * 891 + 1 = 10379 bytes, far over the 1024 allowed.
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        CExportSpcDbf cut;
        Script("file \"" + m_path + "\"\nanswer \"already exists\" yes\n");
        // Test failures recorded in the child would not reach the parent, so the outcome is
        // gathered in one flag and passed on as the exit code.
        bool failedInWords = cut.BeginExport(u"Pump", u"X", 0, u"") == 0;
        for (int i = 0; i < 10; ++i) {
            cut.SetCell(u"Name", u"", u"Plate", -1);
            cut.NextLine();
        }
        failedInWords = failedInWords && cut.EndExport() == -1 &&
                        trm::ToUtf8(cut.FailureText().GetString()).find("too large for this system's limit") !=
                            std::string::npos;
        // _exit skips the exit handlers and static destructors inherited from the test program.
        _exit(failedInWords ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(m_path), before);
}

TEST_F(DbfSinkTest, OnlyAFinishedFileReplacesTheChosenOne) {
    const auto keep = [&] {
        std::ofstream(m_path, std::ios::binary) << "earlier";
    };
    const auto contents = [&] {
        std::ifstream in(m_path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    keep();
    {
        CExportSpcDbf unfinished;
        Script("file \"" + m_path + "\"\nanswer \"already exists\" yes\n");
        ASSERT_EQ(unfinished.BeginExport(u"Pump", u"X", 0, u""), 0);
        // A hundred rows come to about 89 KB, more than an ordinary stream buffer holds, so an
        // early write to the chosen name would show.
        for (int i = 0; i < 100; ++i) {
            unfinished.SetCell(u"Name", u"", u"Plate", -1);
            unfinished.NextLine();
        }
    }
    EXPECT_EQ(contents(), "earlier") << "a run that never ended leaves the file alone";
    EXPECT_FALSE(fs::exists(m_path + ".part"));

    CExportSpcDbf finished;
    Script("file \"" + m_path + "\"\nanswer \"already exists\" yes\n");
    ASSERT_EQ(finished.BeginExport(u"Pump", u"X", 0, u""), 0);
    ASSERT_EQ(finished.EndExport(), 0);
    EXPECT_EQ(fs::file_size(m_path), 577u + 891u + 1u);
    EXPECT_FALSE(fs::exists(m_path + ".part"));

    // A read-only file is not replaced: the run fails and the file stays as it was.
    keep();
    // Renaming over a file needs rights on its folder, not on the file, so the system alone would
    // not keep a read-only one. The file stays readable for the check below.
    fs::permissions(m_path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    CExportSpcDbf readOnly;
    Script("file \"" + m_path + "\"\nanswer \"already exists\" yes\n");
    ASSERT_EQ(readOnly.BeginExport(u"Pump", u"X", 0, u""), 0);
    // Answering yes to the replace question does not override the read-only mark.
    EXPECT_EQ(readOnly.EndExport(), -1);
    EXPECT_EQ(contents(), "earlier");
    EXPECT_FALSE(fs::exists(m_path + ".part"));
    fs::permissions(m_path, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace bomsheet::test
