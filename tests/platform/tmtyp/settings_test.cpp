/*
 * Checks the settings store from its file up to the interfaces that callers use. Most tests write
 * through the context or a store object and then reset the platform or load a fresh store, so that
 * what they read must have come from disk. The file is also examined as text, including damaged
 * files that must stay untouched and a write that runs out of room. Further tests put two stores
 * on one folder to stand for two sessions, whose changes must merge. Window placements and column
 * widths go through the same sections.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/settings.h"
#include "trmtest/fixture.h"
#include "utb/services.h"
#include "win/commctrl.h"
#include "win/text.h"
#include "win/window.h"

#include <sys/resource.h>

namespace {

using Strings = std::vector<std::string>;

class SettingsTest : public trm::test::PlatformTest {
protected:
    std::string FilePath() const { return TempDir() + "/" + trm::kSettingsFileName; }

    // The file is read in binary so that tests can compare it byte for byte.
    std::string FileText() const {
        std::ifstream file(FilePath(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next context reads it.
    void WriteFile(const std::string& text) const { std::ofstream(FilePath(), std::ios::binary) << text; }

    // A fresh context that reads the settings file anew.
    static void NewContext() { trm::ResetPlatform(); }

    static Strings List(LPCWSTR section, LPCWSTR key) {
        TrmArray<TrmStringW> values;
        gpTmContext->readValueList(section, key, values);
        Strings out;
        // The values are turned into UTF-8 strings so that a failed comparison prints them
        // readably.
        for (INT i = 0; i < values.GetSize(); ++i)
            out.push_back(trm::ToUtf8(trm::View(values.ElementAt(i))));
        return out;
    }

    // This is bound once, when the fixture is built, and the tests go on using it after
    // NewContext. The platform must therefore exist by then, and a reset must keep the context
    // object at the same address.
    ITmContext& m_context = *gpTmContext;
};

TEST_F(SettingsTest, ValuesPersistAndReadBackInANewContext) {
    // The quotes, backslash, line break, tab and Cyrillic letters all have to survive the quoting
    // of a line-based text file.
    const std::u16string awkward = u"say \"hi\"\\ \nnext line\tДокументация";
    ITmSettingsSection* section = m_context.getSettingsSection(u"Involca.dll");
    EXPECT_TRUE(section->writeInt(u"CalculatorDebugMode", -7));
    EXPECT_TRUE(section->writeString(u"RouteCaption", awkward.c_str()));
    // The section comes with a reference that the caller must release; the tests do this before
    // they reset the platform.
    section->Release();
    m_context.writeValueList(u"Specification", u"NameДокументация", u"first", 1, 20);
    m_context.writeValueList(u"Specification", u"NameДокументация", u"second", 1, 20);

    // From here on values can only come from the file, since the context that wrote them has been
    // reset.
    NewContext();
    section = m_context.getSettingsSection(u"Involca.dll");
    INT number = 0;
    TrmStringW text;
    EXPECT_TRUE(section->readInt(u"CalculatorDebugMode", number));
    EXPECT_EQ(number, -7);
    EXPECT_TRUE(section->readString(u"RouteCaption", text));
    EXPECT_EQ(trm::View(text), awkward);
    // A text is not an integer; an absent key leaves the value alone.
    number = 5;
    EXPECT_FALSE(section->readInt(u"RouteCaption", number));
    EXPECT_FALSE(section->readInt(u"dlgSpurGearStatus", number));
    EXPECT_FALSE(section->readString(u"PipelineSettings", text));
    EXPECT_EQ(number, 5);
    section->Release();

    // Sections keep their keys apart.
    section = m_context.getSettingsSection(u"TRM_TRMPipe");
    EXPECT_FALSE(section->readInt(u"CalculatorDebugMode", number));
    section->Release();
    EXPECT_EQ(List(u"Specification", u"NameДокументация"), (Strings{"second", "first"}));
    EXPECT_EQ(trm::SettingsError(), "");
}

TEST_F(SettingsTest, ValueListsKeepTheNewestFirstUpToTheLimit) {
    // With a limit of 20, the 25 additions push out the oldest five, n1 to n5, so the list runs
    // from n25 down to n6.
    for (int i = 1; i <= 25; ++i)
        m_context.writeValueList(u"Specification", u"Name", trm::FromUtf8("n" + std::to_string(i)).c_str(), 1, 20);
    Strings names = List(u"Specification", u"Name");
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "n25");
    EXPECT_EQ(names.back(), "n6");

    // Flag 1 moves an equal value to the front; flag 0 adds it again.
    m_context.writeValueList(u"Specification", u"Name", u"n10", 1, 20);
    names = List(u"Specification", u"Name");
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(names[0], "n10");
    EXPECT_EQ(names[1], "n25");
    // The limit of 0 does not empty the list: both values stay.
    m_context.writeValueList(u"Specification", u"Symbol", u"A", 0, 0);
    m_context.writeValueList(u"Specification", u"Symbol", u"A", 0, 0);
    EXPECT_EQ(List(u"Specification", u"Symbol"), (Strings{"A", "A"}));

    TrmArray<TrmStringW> none;
    EXPECT_EQ(m_context.readValueList(u"Specification", u"Mark", none), S_FALSE);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(SettingsTest, ACorruptFileIsRefusedAndLeftAsItIs) {
    const std::string header = "# TRM settings 1\n";
    // Each text breaks one rule: no header, a key before any section, an open string or list, an
    // unknown escape, a missing equals sign, bytes that are not UTF-8, or plain binary. The last
    // one gives its length of 10 because it starts with a zero byte, where a plain literal would
    // end.
    const std::string cases[] = {
        "",
        "[settings]\nkey=1\n",
        header + "\"key\" = \"value\"\n",
        header + "[\"Involca.dll\"]\n\"key\" = \"unterminated\n",
        header + "[\"Involca.dll\"]\n\"key\" = [\"a\", \"b\"\n",
        header + "[\"Involca.dll\"]\n\"key\" = \"bad \\q escape\"\n",
        header + "[\"Involca.dll\"]\n\"key\" \"no equals\"\n",
        header + "[\"Involca.dll\"]\n\"key\" = \"\xff\xfe\"\n",
        std::string("\0\x01\x02 binary", 10),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        WriteFile(text);
        NewContext();
        ITmSettingsSection* section = m_context.getSettingsSection(u"Involca.dll");
        INT number = 0;
        EXPECT_FALSE(section->readInt(u"key", number));
        EXPECT_TRUE(section->writeInt(u"CalculatorDebugMode", 1));  // held for the session only
        EXPECT_TRUE(section->readInt(u"CalculatorDebugMode", number));
        section->Release();
        EXPECT_NE(trm::SettingsError().find("is refused"), std::string::npos) << trm::SettingsError();
        // The comparison comes after writeInt, so it shows that a write in this session does not
        // replace the refused file, which its owner may still want to repair.
        EXPECT_EQ(FileText(), text);
    }
}

TEST_F(SettingsTest, TheWrittenFileReadsAsWritten) {
    ITmSettingsSection* section = m_context.getSettingsSection(u"Gate");
    section->writeInt(u"Mapping", 3);
    section->Release();
    m_context.writeValueList(u"Gate", u"Names", u"a\"b", 1, 0);
    // The file is read without any closing step, so each write must reach the disk at once. An
    // integer is stored as quoted text, and a quote inside a value gets a backslash.
    EXPECT_EQ(FileText(),
              "# TRM settings 1\n"
              "\n"
              "[\"Gate\"]\n"
              "\"Mapping\" = \"3\"\n"
              "\"Names\" = [\"a\\\"b\"]\n");

    // A person's comments and blank lines are fine.
    WriteFile("# TRM settings 1\n# mine\n\n[\"Gate\"]\n  \"Mapping\"=\"4\"   \n");
    NewContext();
    section = m_context.getSettingsSection(u"Gate");
    INT mapping = 0;
    EXPECT_TRUE(section->readInt(u"Mapping", mapping));
    EXPECT_EQ(mapping, 4);
    section->Release();
}

TEST_F(SettingsTest, TheValueListStoreGivesTheLastAddedFirst) {
    // A store per access, as its callers make them.
    auto open = [](LPCWSTR key) {
        ITmObject* object = nullptr;
        EXPECT_EQ(gpTmObjManager->createObject(&object, CLSID_TmValueListStore, 0), S_OK);
        ITmValueListStore* store = nullptr;
        EXPECT_EQ(object->QueryInterface(CLSID_TmValueListStore, reinterpret_cast<void**>(&store)), S_OK);
        object->Release();
        EXPECT_EQ(store->openKey(u"Involca.dll", key), S_OK);
        return store;
    };
    ITmValueListStore* store = open(u"SetsList_8");
    store->addValue(u"first;1;2;", 0);
    store->addValue(u"second;3;", 0);
    store->Release();

    NewContext();
    store = open(u"SetsList_8");
    TrmArray<TrmStringW> values;
    // A count of -1 returns both stored values, so it sets no limit.
    EXPECT_EQ(store->readValues(values, -1, 0), S_OK);
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_EQ(trm::View(values.ElementAt(0)), u"second;3;");
    EXPECT_EQ(trm::View(values.ElementAt(1)), u"first;1;2;");
    EXPECT_EQ(store->clearValues(0), S_OK);
    // The array still holds two values from the reading above, so an empty result shows that
    // readValues replaces what it is given.
    EXPECT_EQ(store->readValues(values, -1, 0), S_OK);
    EXPECT_EQ(values.GetSize(), 0);
    store->Release();
}

TEST_F(SettingsTest, WindowPlacementComesBackWithoutHidingTheWindow) {
    const HWND window = gpTmContext->getMainWindow();
    ASSERT_TRUE(IsWindow(window));
    ITmSettingsSection* section = m_context.getSettingsSection(u"TRMSpecification");
    // The window takes a position and a size, so 10, 20, 300, 200 gives a right edge of 310 and a
    // bottom edge of 220.
    MoveWindow(window, 10, 20, 300, 200, FALSE);
    EXPECT_TRUE(section->saveWindowPlacement(u"SpcDlg", window));
    ShowWindow(window, SW_HIDE);
    // The window is moved away first, so that the old rectangle can only come back through the
    // restore.
    MoveWindow(window, 0, 0, 50, 50, FALSE);
    // Nothing was saved under this name, so the call fails and leaves the window for the next one
    // to restore.
    EXPECT_FALSE(section->restoreWindowPlacement(u"PosDlg", window));
    EXPECT_TRUE(section->restoreWindowPlacement(u"SpcDlg", window));
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 220);
    EXPECT_FALSE(IsWindowVisible(window));  // the saved state does not show a hidden window
    EXPECT_FALSE(section->saveWindowPlacement(u"SpcDlg", nullptr));
    section->Release();
}

// A placement saved on a larger screen, or written by hand, comes back inside the work area and
// no larger than it, with no overflow on sides the whole range of a LONG apart.
TEST_F(SettingsTest, WindowPlacementComesBackOnTheScreen) {
    const HWND window = gpTmContext->getMainWindow();
    ITmSettingsSection* section = m_context.getSettingsSection(u"TRMSpecification");
    RECT area{};
    // The work area is asked of the system, so the expected rectangles follow the screen the test
    // runs on.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The text holds left, top, right and bottom, then a last number. A rectangle too large is cut
    // to the area; one off the screen keeps its size, here 500 by 300, and moves to the nearest
    // corner. In the last case the width is 4294967295, more than a LONG holds, so it has to be
    // worked out in a wider type; the height of 10 stays as it was.
    const struct {
        const char16_t* stored;
        RECT expected;
    } cases[] = {
        {u"10 20 310 220 0", {10, 20, 310, 220}},
        {u"100 100 90000 90000 0", area},
        {u"-30000 -30000 -29500 -29700 0", {area.left, area.top, area.left + 500, area.top + 300}},
        {u"-2147483648 5 2147483647 15 0", {area.left, 5, area.right, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trm::ToUtf8(c.stored));
        // A placement is kept as an ordinary string value, so the test can write one by hand under
        // the key that the restore reads.
        section->writeString(u"Placed", c.stored);
        EXPECT_TRUE(section->restoreWindowPlacement(u"Placed", window));
        RECT rect{};
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
    section->Release();
}

TEST_F(SettingsTest, ListLayoutKeepsColumnWidthsForTheSameColumns) {
    const HWND owner = gpTmContext->getMainWindow();
    auto makeList = [owner](int columns) {
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | LVS_REPORT, 0, 0, 300, 100, owner, nullptr,
                                    nullptr, nullptr);
        for (int i = 0; i < columns; ++i) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH;
            // All columns start at 50, so the 80 and 120 found in the second list must come from
            // the settings.
            column.cx = 50;
            SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
        return list;
    };
    ITmSettingsSection* section = m_context.getSettingsSection(u"Involca.dll");
    HWND list = makeList(2);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, 80);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 120);
    EXPECT_TRUE(section->saveListLayout(u"dlgMaterialsList", list));
    HWND again = makeList(2);
    EXPECT_TRUE(section->restoreListLayout(u"dlgMaterialsList", again));
    EXPECT_EQ(SendMessageW(again, LVM_GETCOLUMNWIDTH, 0, 0), 80);
    EXPECT_EQ(SendMessageW(again, LVM_GETCOLUMNWIDTH, 1, 0), 120);
    HWND wider = makeList(3);  // another set of columns keeps its own widths
    EXPECT_FALSE(section->restoreListLayout(u"dlgMaterialsList", wider));
    EXPECT_EQ(SendMessageW(wider, LVM_GETCOLUMNWIDTH, 0, 0), 50);
    section->Release();
}

TEST_F(SettingsTest, RuntimeSwitchesReadTheHostSettings) {
    // The key does not exist yet, so the caller's default comes back.
    EXPECT_EQ(TrmGetIntSwitch(u"TrmPipe", u"EnableSetFittingCode", 0), 0);
    ITmSettingsSection* section = m_context.getSettingsSection(u"TrmPipe");
    section->writeInt(u"EnableSetFittingCode", 1);
    section->writeString(u"Caption", u"not a number");
    section->Release();
    EXPECT_EQ(TrmGetIntSwitch(u"TrmPipe", u"EnableSetFittingCode", 0), 1);
    // A value that is not a number counts as absent: the result is the default of 7, not 0.
    EXPECT_EQ(TrmGetIntSwitch(u"TrmPipe", u"Caption", 7), 7);
}

// Two sessions on one settings folder, each with the store it read at its start: what one writes
// is not lost when the other writes next, and either reads the other's keys after its own write.
// A parameter set another session renamed and changed while this one's results were open was
// deleted here without a word: the value list was read as this session last saw the file. A
// list is read as the file holds it now; this session's next change keeps the other's, and a new
// session reads it so.
TEST_F(SettingsTest, AValueListIsReadAsAnotherSessionLeftIt) {
    ITmObject* object = nullptr;
    ASSERT_EQ(gpTmObjManager->createObject(&object, CLSID_TmValueListStore, 0), S_OK);
    ITmValueListStore* store = nullptr;
    ASSERT_EQ(object->QueryInterface(CLSID_TmValueListStore, reinterpret_cast<void**>(&store)), S_OK);
    object->Release();
    ASSERT_EQ(store->openKey(u"Involca.dll", u"SetsList_8"), S_OK);
    store->addValue(u"Shared;1;", 0);
    TrmArray<TrmStringW> values;
    // This first reading lets the session see its own version of the list, so a stale copy would
    // show in the reading after the other session's change.
    store->readValues(values, -1, 0);
    ASSERT_EQ(values.GetSize(), 1);

    // A separate store loaded from the same folder plays the other session. It shares nothing with
    // the platform's store except the file.
    trm::SettingsStore other;
    ASSERT_TRUE(other.Load(std::filesystem::path(trm::PlatformSettings()->Path()).parent_path().string()));
    other.ClearList(u"Involca.dll", u"SetsList_8");
    other.AddToList(u"Involca.dll", u"SetsList_8", u"SHARED;1;7;", false, 0);

    EXPECT_EQ(store->readValues(values, -1, 0), S_OK);
    ASSERT_EQ(values.GetSize(), 1);
    EXPECT_EQ(trm::View(values.ElementAt(0)), u"SHARED;1;7;");
    // The addition has to go on top of the list as the file holds it now. Starting from the
    // session's older copy would bring back Shared and lose SHARED.
    store->addValue(u"Mine;2;", 0);
    store->Release();
    NewContext();
    trm::SettingsStore fresh;
    ASSERT_TRUE(fresh.Load(std::filesystem::path(other.Path()).parent_path().string()));
    EXPECT_EQ(fresh.ReadList(u"Involca.dll", u"SetsList_8"), (std::vector<std::u16string>{u"Mine;2;", u"SHARED;1;7;"}));
}

TEST_F(SettingsTest, TwoSessionsOnOneFolderKeepEachOthersKeys) {
    trm::SettingsStore first, second;
    // Both stores load before either one writes, so neither copy holds what the other adds later.
    ASSERT_TRUE(first.Load(TempDir()));
    ASSERT_TRUE(second.Load(TempDir()));
    second.AddToList(u"Involca.dll", u"SetsList_bevel", u"Mine", true, 0);
    second.Write(u"Involca.dll", u"dlgBevel", u"1 2 3 4");
    first.AddToList(u"Involca.dll", u"SetsList_spur", u"Ours", true, 0);
    first.Write(u"Involca.dll", u"dlgBevel", u"5 6 7 8");  // the same key: the last write holds
    // This store has never seen the value Ours, so it must take it from the file while writing;
    // the new value goes in front.
    second.AddToList(u"Involca.dll", u"SetsList_spur", u"Theirs", true, 0);

    trm::SettingsStore fresh;
    ASSERT_TRUE(fresh.Load(TempDir()));
    EXPECT_EQ(fresh.ReadList(u"Involca.dll", u"SetsList_bevel"), std::vector<std::u16string>{u"Mine"});
    EXPECT_EQ(fresh.ReadList(u"Involca.dll", u"SetsList_spur"), (std::vector<std::u16string>{u"Theirs", u"Ours"}));
    std::u16string placement;
    EXPECT_TRUE(first.Read(u"Involca.dll", u"dlgBevel", placement));
    EXPECT_EQ(placement, u"5 6 7 8");
    // The first store never asked for this list before; its own later write brought in what the
    // second had saved.
    EXPECT_EQ(first.ReadList(u"Involca.dll", u"SetsList_bevel"), std::vector<std::u16string>{u"Mine"});
}

// A disk that takes no more bytes (a file size limit stands in for it here): the write fails,
// the file keeps what it held, and no cut copy is left beside it.
TEST_F(SettingsTest, AWriteThatFailsLeavesTheFileAndNoPartialCopy) {
    m_context.writeValueList(u"Gate", u"Names", u"first", 1, 0);
    const std::string before = FileText();
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error that the store can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    // The limit is the present size of the file, so the longer list cannot fit. Only the soft
    // limit is lowered, since an ordinary process cannot raise the hard one again.
    small.rlim_cur = before.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    m_context.writeValueList(u"Gate", u"Names", u"a second value longer than the first", 1, 0);
    // The limit holds for the whole process, so it is lifted before anything else is written, and
    // only then does the signal get its old handler back.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(FileText(), before);
    // The new contents go to a copy with this ending beside the file; a failed write must remove
    // it.
    EXPECT_FALSE(std::filesystem::exists(FilePath() + ".new"));
}

}  // namespace
