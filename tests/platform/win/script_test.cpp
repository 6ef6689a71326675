/*
 * Checks the way from script text to answered waits. ParseScript turns text into actions or one
 * error line, a ScriptDriver hands the actions out, and fake dialogs, message boxes, monitor input
 * and the host's idle loop take them. The parser tests compare whole messages, so they depend on
 * the UI language, which is shared by the tests and has to be put back after a change. The
 * ScriptTest tests first give the fixture's driver a script, feed or callback, and then start the
 * wait that should use it. Where a fault is provoked on purpose, a failure handler collects the
 * driver's messages for comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "fakedialog.h"
#include "trmtest/fixture.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/text.h"

#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime keeps its own count (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using trm::test::FakeDialog;

// Sets the prompt and leaves the other fields at their defaults, for tests that care only about
// which answer comes back.
trm::MonitorWait Input(std::u16string prompt) {
    trm::MonitorWait wait;
    wait.prompt = std::move(prompt);
    return wait;
}

// Adds a list of driver failures to the platform fixture. A test has to call RecordFailures before
// it provokes a fault; otherwise the fixture's own handling stays in force and the list stays
// empty.
class ScriptTest : public trm::test::PlatformTest {
protected:
    // Records the faults instead of failing, for the tests that provoke them.
    void RecordFailures() {
        // The handler captures this, so it must not be called once the test object is gone.
        Driver().SetFailureHandler([this](const std::string& text) { failures.push_back(text); });
    }
    // Held in the order the driver reported them, so tests can compare the whole list as well as
    // its length.
    std::vector<std::string> failures;
};

// Lines the reader refuses, each with what it says in an English session.
struct Malformed {
    // A C string ends at its first NUL, so the UTF-16 row reaches the parser as three bytes, 0xFF
    // 0xFE and '#', which is enough for its byte order mark to be recognised.
    const char* script;
    // Compared whole: a changed word, line number or column fails the row.
    const char* error;
};
const Malformed kMalformed[] = {
    {"command route\nfrobnicate 3", "line 2: unknown action 'frobnicate' (a command is run as: command frobnicate 3)"},
    // What was likely meant: a value without "type", a command without "command", an action mistyped.
    {"100", "line 1: unknown action '100' (a value is typed as: type \"100\")"},
    {"pipe", "line 1: unknown action 'pipe' (a command is run as: command pipe)"},
    {"dialgo 5", "line 1: unknown action 'dialgo' (did you mean 'dialog'?)"},
    {"Comand route", "line 1: unknown action 'Comand' (did you mean 'command'?)"},
    {"click 1", "line 1: click belongs in a dialog block"},
    {"# comment\n\nend", "line 3: end without a dialog block"},
    {"pick 1,2,3\ndialog 1118\n  click 1\n", "line 2: the dialog block has no end"},
    {"dialog 1118\n  set 1105 \"250\nend", "line 2: a quoted text is not closed"},
    {"dialog 1118\n  set 1105 \"a\\q\"\nend", "line 2: unknown escape in a quoted text"},
    {"answer 57703 maybe", "line 1: unknown button 'maybe'"},
    {"answer yes", "line 1: answer takes a string id, a quoted text or *, and a button"},
    {"dialog 1\n  check 1107 maybe\nend", "line 2: check takes on or off"},
    {"dialog 1\n  click\nend", "line 2: click takes 1 argument(s)"},
    {"dialog 1\n  command route\nend", "line 2: command belongs to the top level, not to a dialog block"},
    {"dialog Options\nend", "line 1: dialog takes a template id or a quoted caption"},
    {"pick 1,2", "line 1: pick takes a point x,y,z"},
    {"pick nan,0,0", "line 1: pick takes a point x,y,z"},
    {"move 0,1e10,0", "line 1: move takes a point x,y,z"},
    {"# \xCF\xF0\xEE\xE5\xEA\xF2", "line 1: the line is not UTF-8 text (byte 0xCF at column 3); a script is read as UTF-8"},
    {"\xFF\xFE#\0 \0", "line 1: the script is UTF-16 text (it begins with a UTF-16 byte order mark); a script is read as UTF-8"},
    {"clock +1\n\xEF\xBB\xBF" "clock +1",
     "line 2: the line begins with a byte order mark (U+FEFF), which belongs only at the start of a file: remove it "
     "from this line"},
    {"pick object x", "line 1: pick object takes an object number, last or last-N"},
    {"pick object 1 x", "line 1: pick object takes a point x,y,z after the object"},
    {"move object last-y", "line 1: move object takes an object number, last or last-N"},
    {"edit object", "line 1: edit takes object and an object number, last or last-N"},
    {"edit object last-x", "line 1: edit takes object and an object number, last or last-N"},
    {"clock soon", "line 1: clock takes +milliseconds"},
    {"file out.txt", "line 1: file takes a quoted path or cancel"},
    {"page maybe", "line 1: page takes ok or cancel"},
    {"\"route\"", "line 1: a line begins with an action, not a quoted text"},
    {"dialog 1\n  drag 1601 0\nend", "line 2: drag takes 3 argument(s)"},
    {"dialog 1\n  wheel 1601\nend", "line 2: wheel takes 2 argument(s)"},
    {"property x", "line 1: property takes an object number, last or last-N, then a quoted name and value or nothing"},
    {"property last \"Text height\"",
     "line 1: property takes an object number, last or last-N, then a quoted name and value or nothing"},
    {"picture \"Uxctl.dll\" 101 \"m.png\" de",
     "line 1: picture takes a quoted module name, a dialog template id, a quoted file and en or ru"},
    {"end now", "line 1: end takes nothing"},
    {"answer x ok", "line 1: answer takes a string id, a quoted text or * first"},
    {"command", "line 1: command takes a command name"},
    {"menu", "line 1: menu takes an item id, a quoted item text or cancel"},
    {"keyword", "line 1: keyword takes 1 argument(s)"},
    {"pick 1,2,3 view 0,0,0", "line 1: view takes a direction dx,dy,dz"},
    {"play", "line 1: play takes a quoted file name"},
    {"dialog 1\n  play \"a.trms\"\nend", "line 2: play belongs to the top level, not to a dialog block"},
};

// Parses each row with fresh outputs and expects both the refusal and its exact text. It sets no
// language itself, so the session has to be English when it starts.
TEST(ScriptParse, ErrorsNameTheLineAndTheReason) {
    for (const Malformed& c : kMalformed) {
        std::vector<trm::ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(trm::ParseScript(c.script, actions, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

// A Russian session hears every refusal of the reader in Russian, the reason as well as the line.
TEST(ScriptParse, ARussianSessionHearsEachRefusalInRussian) {
    trm::SetUiLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    for (const Malformed& c : kMalformed) {
        std::vector<trm::ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(trm::ParseScript(c.script, actions, error)) << c.script;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the message begins with the Russian word.
        EXPECT_EQ(error.rfind("строка ", 0), 0u) << error;
        // Russian letters in UTF-8 begin with byte 0xD0 or 0xD1. The search starts at the first ":
        // ", behind the line number, so the Russian word at the start cannot satisfy it. A reason
        // given in plain English would contain neither byte.
        EXPECT_NE(error.find_first_of("\xD0\xD1", error.find(": ")), std::string::npos) << "said in English: " << error;
    }
    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "\xD0\xAF";
    // The 300 letters take 600 bytes. The cut at 400 bytes leaves 200 whole letters, and the note
    // gives the full length as 300 characters, not 600.
    EXPECT_EQ(trm::Shortened(cyrillic), cyrillic.substr(0, 400) + "... (символов: 300)");
    // The checks above are EXPECTs, which do not leave the test, so the language is put back even
    // after a failed row.
    trm::SetUiLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
}

// What is wrong with a file's text is said as it is: its encoding, its line ends, and columns
// and lengths in characters, not bytes.
TEST(ScriptParse, TextFaultsAreNamedForWhatTheyAre) {
    struct Case {
        // A std::string with a given length, because the UTF-32 row has NUL bytes inside: its 12
        // bytes are the mark, '#' and a line feed, four bytes each. Its first two bytes are also
        // the UTF-16 mark, so the row shows that the longer mark has to be tried before the
        // shorter one.
        std::string script;
        const char* error;
    };
    // Columns start at 1 and count characters. In the last row '#' and a blank take columns 1 and
    // 2, five Cyrillic letters 3 to 7 and a blank 8, so the bad byte is at column 9 although it is
    // the 14th byte of the line.
    const Case cases[] = {
        {std::string("\xFF\xFE\0\0#\0\0\0\n\0\0\0", 12),
         "line 1: the script is UTF-32 text (it begins with a UTF-32 byte order mark); a script is read as UTF-8"},
        {"clock +1\rcommand objects\r",
         "line 1: a carriage return (CR) at column 9 ends no line: the script's lines end with CR alone, and a "
         "script's lines end with LF or CR LF"},
        {"# \xD0\xA2\xD1\x80\xD1\x83\xD0\xB1\xD0\xB0 \xFF",
         "line 1: the line is not UTF-8 text (byte 0xFF at column 9); a script is read as UTF-8"},
    };
    for (const Case& c : cases) {
        std::vector<trm::ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(trm::ParseScript(c.script, actions, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
    std::vector<trm::ScriptAction> actions;
    std::string error;
    // A CR directly before LF is part of the line end, also after a trailing blank. Only a CR
    // without its LF, as in the table above, is a fault.
    EXPECT_TRUE(trm::ParseScript("clock +1\r\nclock +1 \r\n", actions, error)) << error;

    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "\xD0\xAF";
    const std::string shown = trm::Shortened(cyrillic);
    // Cut at the same 400 bytes as in the Russian test above; only the words of the note follow
    // the session's language.
    EXPECT_EQ(shown, cyrillic.substr(0, 400) + "... (300 characters)");
}

// A NUL in a line would cut a name where no one sees it.
TEST(ScriptParse, ANulByteIsNoText) {
    std::vector<trm::ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(trm::ParseScript(std::string("clock +1\ncommand objects\0 x\n", 28), actions, error));
    EXPECT_EQ(error, "line 2: the line holds a NUL byte at column 16: a script is text");
}

// A number as a person types it: finite, whole, and a coordinate no larger than the geometry
// takes.
TEST(ScriptParse, NumbersAndPointsAreFiniteAndWhole) {
    struct Case {
        const char* text;
        bool number;  // read as a number
        bool point;   // read as x,y,z
    };
    // Each text goes through both readers, so a row also shows that neither takes the other's
    // form: 2.5 is no point and 1,2,3 is no number. A coordinate may be exactly 1e9 or -1e9, while
    // 1e10 is refused. A blank before a number or after a point is refused as well, and so are two
    // parts, four parts or an empty one.
    const Case cases[] = {
        {"2.5", true, false},     {"-1e9", true, false},     {"nan", false, false},      {"inf", false, false},
        {"", false, false},       {" 2", false, false},      {"2.5mm", false, false},    {"1,2,3", false, true},
        {"1,2", false, false},    {"1,2,3,4", false, false}, {"1,nan,3", false, false},  {"1e9,0,-1e9", false, true},
        {"1e10,0,0", false, false}, {"1,,3", false, false},  {"1,2,3 ", false, false},
    };
    for (const Case& c : cases) {
        double value = 0, x = 0, y = 0, z = 0;
        EXPECT_EQ(trm::ParseFiniteNumber(c.text, value), c.number) << c.text;
        EXPECT_EQ(trm::ParseCoordinates(c.text, x, y, z), c.point) << c.text;
    }
}

// An index or an id as a person types it: whole, within int, nothing after it.
TEST(ScriptParse, WholeNumbersAreWholeAndWithinRange) {
    struct Case {
        const char* text;
        bool whole;
        int value;
    };
    // The limits are those of a 32-bit int: 2147483647 is read and one more is refused. The lowest
    // value is written as -2147483647 - 1 because the literal 2147483648 does not fit an int. A
    // leading minus is taken, a leading plus is not.
    const Case cases[] = {
        {"12", true, 12},          {"0", true, 0},     {"-1", true, -1},        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},        {"2147483648", false, 0}, {"-2147483649", false, 0},
        {"99999999999", false, 0}, {"1e3", false, 0},  {"2.5", false, 0},       {"12abc", false, 0},
        {"", false, 0},            {"-", false, 0},    {" 1", false, 0},        {"+1", false, 0},
        {"nan", false, 0},         {"--1", false, 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(trm::ParseWholeNumber(c.text, value), c.whole) << c.text;
        // The value is compared only after a success; what a refused text leaves in it is not part
        // of the check.
        if (c.whole) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Shows that a '#' or an escape inside quotes belongs to the text, while a '#' outside them starts
// a comment. The C++ literals add a second layer of escapes: \\\" in the source is \" in the
// script, which the reader turns into a plain quote, giving the caption Pipe "A".
TEST(ScriptParse, QuotedTextsKeepEscapesAndHashes) {
    std::vector<trm::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(trm::ParseScript("dialog \"Pipe \\\"A\\\"\"\n"
                                 "  set 1105 \"a # b\\\\c\\n\"   # a comment\n"
                                 "  choose 1106 2\n"
                                 "end\n"
                                 "pick 100, 0.5, -2\n"
                                 "clock +100\n",
                                 actions, error))
        << error;
    // Six lines give three actions, because set and choose go into the body of the dialog action
    // and end only closes it.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].text, u"Pipe \"A\"");
    const auto& set = actions[0].body[0];
    // The source keeps the line as written, escapes included, but without its indent and comment.
    // Failure messages name an action in this same form.
    EXPECT_EQ(set.source, "set 1105 \"a # b\\\\c\\n\"");
    EXPECT_EQ(set.window.verb, "set");
    ASSERT_EQ(set.window.args.size(), 2u);
    // Whether an argument was quoted is kept beside its text, so a bare 1105 and a quoted "1105"
    // can be told apart.
    EXPECT_FALSE(set.window.args[0].quoted);
    // Here the escapes are resolved: the doubled backslash has become one and \n a line feed.
    EXPECT_EQ(set.window.args[1].text, u"a # b\\c\n");
    EXPECT_TRUE(set.window.args[1].quoted);
    // The pick line has blanks after its commas, which the script reader accepts.
    EXPECT_EQ(actions[1].monitor.kind, trm::MonitorAnswer::Kind::Point);
    EXPECT_DOUBLE_EQ(actions[1].monitor.y, 0.5);
    EXPECT_DOUBLE_EQ(actions[1].monitor.z, -2);
    EXPECT_EQ(actions[2].number, 100u);
}

// At the top level "edit object" is the host's edit of an object, run as its "edit" command; in a
// dialog block "edit" stays the in-place edit of a list row.
TEST(ScriptParse, EditObjectIsTheHostsEditCommand) {
    std::vector<trm::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(trm::ParseScript("edit object last-1\ndialog 1\n  edit 1106 3 \"name\"\nend\n", actions, error))
        << error;
    // The edit line inside the block is not counted here; it belongs to the body of the dialog
    // action.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].kind, trm::ScriptAction::Kind::Command);
    EXPECT_EQ(actions[0].text, u"edit");
    EXPECT_EQ(actions[0].args, (std::vector<std::u16string>{u"object", u"last-1"}));
    ASSERT_EQ(actions[1].body.size(), 1u);
    EXPECT_EQ(actions[1].body[0].kind, trm::ScriptAction::Kind::Window);
    int object = 0;
    EXPECT_TRUE(trm::ParseObjectNumber("last-1", object));
    // The form last-N is held as kLastObject minus N, so the parser need not know how many objects
    // there are. A plain number such as 7 stays as it is.
    EXPECT_EQ(object, trm::MonitorAnswer::kLastObject - 1);
    EXPECT_TRUE(trm::ParseObjectNumber("7", object));
    EXPECT_EQ(object, 7);
    EXPECT_FALSE(trm::ParseObjectNumber("last1", object));
}

// "play" puts another file's actions in its place; it is refused inside a block, without a
// readable file (a folder, a device that never ends) and with the played file's own error.
TEST(ScriptParse, PlayTakesAnotherFilesActionsInPlace) {
    const std::string folder = testing::TempDir();
    const std::string good = folder + "/played.trms";
    const std::string bad = folder + "/broken.trms";
    // The stream is a temporary, so the file is written and closed when the statement ends, before
    // the parser opens it.
    std::ofstream(good) << "dialog 1118\n  click 1\nend\nclock +5\n";
    // The block is left open on purpose, so that playing this file fails with an error of its own.
    std::ofstream(bad) << "dialog 1118\n";
    std::vector<trm::ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(trm::ParseScript("clock +1\nplay \"" + good + "\"\nclock +2\n", actions, error)) << error;
    // The play line itself leaves no action: clock +1 is followed by the dialog and clock +5 of
    // the played file, then by clock +2.
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[1].kind, trm::ScriptAction::Kind::Dialog);
    EXPECT_EQ(actions[2].number, 5u);
    EXPECT_EQ(actions[3].number, 2u);
    // The first line number in each message is that of the play line in the outer script. For the
    // broken file its path and a second number follow, which is the line inside that file.
    const struct {
        std::string script;
        std::string error;
    } refused[] = {
        {"dialog 1\nplay \"" + good + "\"\nend\n", "line 2: play belongs to the top level, not to a dialog block"},
        {"play \"" + folder + "/none.trms\"\n",
         "line 1: play cannot read '" + folder + "/none.trms': no such file, or it may not be read"},
        {"play \"" + folder + "\"\n", "line 1: play cannot read '" + folder + "': it is a folder, not a script"},
        {"play \"/dev/zero\"\n", "line 1: play cannot read '/dev/zero': it is not a file of text"},
        {"play \"" + bad + "\"\n", "line 1: " + bad + ", line 1: the dialog block has no end"},
        {"play none\n", "line 1: play takes a quoted file name"},
    };
    for (const auto& c : refused) {
        // The outputs are reused from row to row and still hold the results of the successful
        // parse, so each refusal has to replace the earlier error, not add to it.
        EXPECT_FALSE(trm::ParseScript(c.script, actions, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

TEST(ScriptDriver, LeftoverNamesTheActionsNotTaken) {
    trm::SetUiLanguage(0x0409);  // the words are English whichever test ran before
    trm::ScriptDriver driver;  // not installed: nothing plays it
    ASSERT_TRUE(driver.Queue("pick 1,2,3\ndialog 5\n  click 1\nend\n"));
    EXPECT_FALSE(driver.PlayedOut());
    // A block is one entry, named by its dialog line; the click inside it is not listed. Each
    // entry ends with a line feed.
    EXPECT_EQ(driver.Leftover(), "line 1: pick 1,2,3\nline 2: dialog 5\n");
}

// The bytes the program holds allocated now.
std::size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // The uordblks field counts blocks in use, not memory that was freed but is still kept by
    // malloc. The fields of mallinfo2 are size_t, while those of the older mallinfo are int and
    // wrap on large heaps.
    return mallinfo2().uordblks;
#endif
}

// A long script is held as its text and a part parsed at a time: its lines cost their bytes,
// not a parsed action each (about a kilobyte), and they all play, in order, each by its line.
TEST_F(ScriptTest, ALongScriptIsHeldAsItsTextAndPlaysWhole) {
    // Every thousandth line is a command, which makes 200 commands and 199800 clock lines.
    constexpr int kLines = 200000;
    std::string text;
    for (int i = 1; i <= kLines; ++i)
        text += i % 1000 == 0 ? "command mark " + std::to_string(i) + "\n" : "clock +1\n";
    // Taken once the text is built, so the difference shows what Queue adds and not the test's own
    // copy.
    const std::size_t before = AllocatedBytes();
    ASSERT_TRUE(Driver().Queue(text, "long.trms"));
    const std::size_t held = AllocatedBytes() - before;
    // The text is about 1.8 MB, so the bound is near 6 MB. A parsed action of a kilobyte for each
    // line would need about 200 MB and fail clearly.
    EXPECT_LT(held, text.size() + 4 * 1024 * 1024) << "bytes held for " << kLines << " lines";

    int marks = 0;
    // Plays the host's part: each call moves the script on by a step. The driver carries out a
    // clock line itself and the loop just asks again, while a command is handed back to be
    // checked.
    for (trm::HostStep step = Driver().HostIdle(); step.kind != trm::HostStep::Kind::End; step = Driver().HostIdle()) {
        if (step.kind != trm::HostStep::Kind::Command)
            continue;
        ++marks;
        // A mark carries its own line number, so a lost, repeated or misplaced one shows at once:
        // the third has to be 3000.
        ASSERT_EQ(step.args, std::vector<std::u16string>{trm::FromUtf8(std::to_string(marks * 1000))});
        // The line has to be counted over the whole script, not within the part that was parsed
        // last.
        ASSERT_EQ(Driver().LastTopLevelAction()->line, marks * 1000);
    }
    EXPECT_EQ(marks, kLines / 1000);
    // Each clock line adds one millisecond and the commands add none: 200000 - 200 = 199800,
    // counted from a clock that starts at 0.
    EXPECT_EQ(trm::ClockNow(), static_cast<ULONGLONG>(kLines - kLines / 1000));
    EXPECT_TRUE(Driver().PlayedOut());
}

// A mistake on the last line of a long script is found before any of it plays.
TEST_F(ScriptTest, AMistakeAtTheEndOfALongScriptPlaysNothing) {
    RecordFailures();
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "command mark\n";
    text += "frobnicate\n";
    EXPECT_FALSE(Driver().Queue(text));
    // Queue returns false and also tells the failure handler, with "script: " put before the
    // parser's message. The bad line follows 5000 good ones, hence 5001.
    EXPECT_EQ(failures, std::vector<std::string>{"script: line 5001: unknown action 'frobnicate' (a command is run as: command frobnicate)"});
    // The good lines before the mistake are not kept either: after the refusal the queue has
    // nothing to play.
    EXPECT_TRUE(Driver().PlayedOut());
}

// A script file larger than the memory left is never taken cut short: it is read whole, or the
// read runs out of memory, which its caller says in words.
TEST_F(ScriptTest, AScriptFileLargerThanTheMemoryLeftIsNeverReadCut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's runtime reserves more address space than a limit leaves";
#else
    // Five times the 8 MB of slack granted below, so a second copy of the file cannot fit under
    // the limit.
    constexpr std::size_t kBytes = 40u << 20;
    const std::string path = TempDir() + "/large.trms";
    {
        std::ofstream out(path, std::ios::binary);
        // Forty blocks of 1 MB make exactly kBytes, the size the child compares with. The
        // enclosing braces close the stream before the file is read.
        const std::string block(1u << 20, '\n');
        for (std::size_t written = 0; written < kBytes; written += block.size())
            out << block;
    }
    // In a child: the limit leaves room for the file's bytes and a little more, not for two copies.
    const auto readUnderLimit = [&path] {
        long pages = 0;
        // The first number in statm is the size of the process's address space in pages, the same
        // quantity that RLIMIT_AS limits.
        std::ifstream("/proc/self/statm") >> pages;
        struct rlimit limit {};
        getrlimit(RLIMIT_AS, &limit);
        // What is mapped now, in bytes, plus one copy of the file and 8 MB. Only the soft limit is
        // changed; the hard one stays as getrlimit returned it.
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + kBytes + (8u << 20);
        setrlimit(RLIMIT_AS, &limit);
        std::string text;
        std::string error;
        bool read = false;
        try {
            read = trm::ReadScriptFile(path, text, error);
        } catch (const std::bad_alloc&) {
            // Running out of memory is an accepted outcome. _Exit leaves at once, without
            // destructors or exit handlers that might need memory under the limit.
            std::_Exit(0);
        }
        // The one bad outcome is a read that reports success with a text of another size. A read
        // that returns false passes, since its caller knows it has no script.
        std::_Exit(read && text.size() != kBytes ? 1 : 0);
    };
    // The lowered limit would bind every later test in this process, so the lambda runs in the
    // child that EXPECT_EXIT starts, and only the exit code comes back.
    EXPECT_EXIT(readUnderLimit(),
        testing::ExitedWithCode(0), "");
#endif
}

// Pins what the other tests here build on: the settings folder exists and is named in the
// environment, and Driver() is the very object that GetUserDriver returns, so a queued script
// reaches the code under test.
TEST_F(ScriptTest, FixtureGivesAFreshSettingsFolder) {
    EXPECT_TRUE(std::filesystem::is_directory(TempDir()));
    EXPECT_EQ(std::getenv("TRM_SETTINGS_DIR"), TempDir());
    EXPECT_EQ(&trm::GetUserDriver(), &Driver());
}

// Follows control through three nested waits. The options dialog runs inside the first dialog's
// click 1200, and the message box inside the second dialog's click 8. The answer line goes to the
// box, and then each window, from the inside out, gets the rest of its own block.
TEST_F(ScriptTest, NestedBlocksReachTheirWindows) {
    FakeDialog pipe(1118, u"Pipe");
    // With the id 0, this window is found by its caption, as the inner block names it.
    FakeDialog options(0, u"Options");
    int boxAnswer = 0;
    // Runs while the action is being performed, so the options dialog opens and closes before
    // click 1200 is finished.
    pipe.onAction = [&](const std::string& action) {
        if (action == "click 1200")
            options.RunModal();
    };
    options.onAction = [&](const std::string& action) {
        if (action == "click 8")
            boxAnswer = MessageBoxW(nullptr, u"Really delete?", u"Options", MB_YESNO);
    };
    Script(R"(
        dialog 1118
          set 1105 "250"
          click 1200            # opens the options
          dialog "Options"
            check 7 on
            click 8             # asks a question
            answer "Really" yes
            click 1
          end
          click 1
        end
    )");

    // The result is the id of the button that closed the window, here 1. The tests below in which
    // a window is given up expect 2.
    EXPECT_EQ(pipe.RunModal(), 1);
    // Neither list contains the inner dialog line or the answer, since those went to other
    // windows.
    EXPECT_EQ(pipe.performed, (std::vector<std::string>{"set 1105 \"250\"", "click 1200", "click 1"}));
    EXPECT_EQ(options.performed, (std::vector<std::string>{"check 7 on", "click 8", "click 1"}));
    EXPECT_EQ(boxAnswer, IDYES);
    EXPECT_TRUE(Driver().PlayedOut());
}

// The click closes the dialog while a set line is still left in its block. The driver reports the
// line instead of offering it to the next window.
TEST_F(ScriptTest, LeftoverActionsOfAClosedWindowAreReported) {
    RecordFailures();
    FakeDialog pipe(1118, u"Pipe");
    Script("dialog 1118\n  click 1\n  set 5 \"x\"\nend\n");

    EXPECT_EQ(pipe.RunModal(), 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "dialog 1118 \"Pipe\" closed with actions left; line 3: set 5 \"x\"");
    EXPECT_TRUE(Driver().PlayedOut());  // the block went with its window
}

// The opposite case: set does not close the dialog, so the block runs out while the window still
// waits. The driver gives the window up instead of waiting for ever, and the message names the
// block by the line of its dialog action.
TEST_F(ScriptTest, AWindowStillWaitingAfterItsBlockIsGivenUp) {
    RecordFailures();
    FakeDialog pipe(1118, u"Pipe");
    Script("dialog 1118\n  set 1 \"a\"\nend\n");

    EXPECT_EQ(pipe.RunModal(), 2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "unanswered: dialog 1118 \"Pipe\"; its block (line 1) is played out");
}

// A pick cannot answer a dialog, so the window is given up at once and the message says what the
// script wanted to do next.
TEST_F(ScriptTest, AWindowNobodyScriptedIsGivenUpNamingTheNextAction) {
    RecordFailures();
    FakeDialog pipe(1118, u"Pipe");
    Script("pick 1,2,3");

    EXPECT_EQ(pipe.RunModal(), 2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "unanswered: dialog 1118 \"Pipe\"; the script's next action is line 1: pick 1,2,3");
    // The failure did not use up the pick: the next wait for a point still gets it.
    EXPECT_EQ(trm::GetUserDriver().MonitorInput(Input(u"Point")).kind, trm::MonitorAnswer::Kind::Point);
}

// The fake dialog's own reason ends the message. A refusal does not stop the block: with no second
// failure reported, the result 2 comes from click 2 closing the window.
TEST_F(ScriptTest, ARefusedActionIsReported) {
    RecordFailures();
    FakeDialog pipe(1118, u"Pipe");
    Script("dialog 1118\n  click 404\n  click 2\nend");

    EXPECT_EQ(pipe.RunModal(), 2);
    EXPECT_EQ(failures, (std::vector<std::string>{"line 2: click 404: dialog 1118 \"Pipe\" refused: no such control"}));
}

// The route wizard's way: a modeless window stays open while a pick loop runs; its buttons
// are pressed while the loop waits for input.
TEST_F(ScriptTest, ModelessWindowIsDrivenFromAPickLoop) {
    FakeDialog wizard(3001, u"Route");
    wizard.Open();
    Script(R"(
        dialog 3001
          click 5
          pick 1,2,3
          clock +50
          click 6
        end
        command next
    )");

    std::vector<trm::MonitorAnswer::Kind> answers;
    trm::MonitorAnswer answer;
    // Pumped means that the driver did something other than answer, so the caller has to ask
    // again. Here click 5 uses up the first call and the point comes with the second.
    do {
        answer = trm::GetUserDriver().MonitorInput(Input(u"Next point"));
        answers.push_back(answer.kind);
    } while (answer.kind == trm::MonitorAnswer::Kind::Pumped);
    using K = trm::MonitorAnswer::Kind;
    EXPECT_EQ(answers, (std::vector<K>{K::Pumped, K::Point}));
    EXPECT_EQ(trm::GetUserDriver().MonitorInput(Input(u"Next point")).kind, K::Pumped);  // the clock step
    EXPECT_EQ(trm::ClockNow(), 50u);
    EXPECT_EQ(trm::GetUserDriver().MonitorInput(Input(u"Next point")).kind, K::Pumped);
    // The pick and the clock line stand in the window's block but are not the window's actions, so
    // they are missing from its list.
    EXPECT_EQ(wizard.performed, (std::vector<std::string>{"click 5", "click 6"}));

    // The window outlives its block: the host goes on with the next command.
    const trm::HostStep step = Driver().HostIdle();
    EXPECT_EQ(step.kind, trm::HostStep::Kind::Command);
    EXPECT_EQ(step.command, u"next");
    EXPECT_TRUE(wizard.IsOpen());
    // No action in the script closes the wizard, so the test does it.
    wizard.Close();
}

TEST_F(ScriptTest, HostRunsCommandsAndClockSteps) {
    RecordFailures();
    Script(R"(
        command route 1 "two words"
        clock +100
        answer * yes
        command Specification
    )");
    using Kind = trm::HostStep::Kind;

    trm::HostStep step = Driver().HostIdle();
    EXPECT_EQ(step.kind, Kind::Command);
    EXPECT_EQ(step.command, u"route");
    EXPECT_EQ(step.args, (std::vector<std::u16string>{u"1", u"two words"}));
    // The driver has already moved the clock when it returns Pumped; the host has nothing to do
    // for this step.
    EXPECT_EQ(Driver().HostIdle().kind, Kind::Pumped);
    EXPECT_EQ(trm::ClockNow(), 100u);
    // This one call passes over the answer line, reports that no box waits for it, and returns the
    // command behind it.
    EXPECT_EQ(Driver().HostIdle().command, u"Specification");
    EXPECT_EQ(failures, (std::vector<std::string>{"line 4: answer * yes: nothing waits for this action"}));
    EXPECT_EQ(Driver().HostIdle().kind, Kind::End);
}

// No script is queued here. A dialog callback acts on the window it is given, and a message box
// callback returns the button to press.
TEST_F(ScriptTest, CallbacksStandInForActions) {
    FakeDialog pipe(1118, u"Pipe");
    std::u16string seenText;
    Driver().OnDialog(1118, [&](trm::IDriverTarget& window) {
        EXPECT_EQ(window.Caption(), u"Pipe");
        std::string error;
        // A verb with one unquoted argument, the same form the parser makes of the line click 1.
        window.Perform({"click", {{u"1", false}}}, error);
    });
    Driver().OnMessageBox([&](const trm::MessageBoxWait& box) {
        seenText = box.text;
        return IDRETRY;
    });

    EXPECT_EQ(pipe.RunModal(), 1);
    EXPECT_EQ(MessageBoxW(nullptr, u"Disk full", nullptr, MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(seenText, u"Disk full");
}

// Without --script the host reads the same actions from the terminal as the waits come; a
// waiting window takes typed actions without a dialog line.
TEST_F(ScriptTest, TerminalFeedAnswersWaitsAsTheyCome) {
    RecordFailures();
    std::istringstream in("frobnicate\n"
                          "command route\n"
                          "set 1105 \"250\"\n"
                          "click 1\n"
                          "answer * no\n");
    std::ostringstream out;
    trm::StreamFeed feed(in, &out);
    Driver().SetFeed(&feed);
    FakeDialog pipe(1118, u"Pipe");

    // The first typed line is not an action. The feed says so on its output and reads on, so this
    // call already returns the command of the second line. Unlike a mistake in a queued script, it
    // is not counted as a failure.
    EXPECT_EQ(Driver().HostIdle().command, u"route");
    EXPECT_EQ(pipe.RunModal(), 1);
    EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Route", MB_YESNO), IDNO);
    // The typed input has run out, which the host sees as the end of the script.
    EXPECT_EQ(Driver().HostIdle().kind, trm::HostStep::Kind::End);

    EXPECT_EQ(pipe.performed, (std::vector<std::string>{"set 1105 \"250\"", "click 1"}));
    EXPECT_NE(out.str().find("line 1: unknown action 'frobnicate'"), std::string::npos) << out.str();
    // The prompt names the waiting window, which is why typed actions need no dialog line.
    EXPECT_NE(out.str().find("[dialog 1118 \"Pipe\"] > "), std::string::npos) << out.str();
    EXPECT_TRUE(failures.empty()) << failures.front();
    // The feed is a local variable, so the driver must let go of its pointer before the test
    // returns.
    Driver().SetFeed(nullptr);
}

}  // namespace
