// The style editor: its variants by the flags word, every page's exchange down to the bytes of
// the settings blocks, saving under a name, style files, help and its pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "dialogtest.h"
#include "resource.h"
#include "specification/spcquantities.h"
#include "styles/styledlg.h"
#include "trmtest/dialogpicture.h"
#include "specification/stylestorage.h"
#include "styles/tablectrl.h"
#include "tmtyp/context.h"
#include "tmtyp/settings.h"
#include "win/commctrl.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {


// Holds up to 255 characters and the terminating zero; a longer text comes back cut.
std::string Text(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return trm::ToUtf8(text);
}

// Reads the captions back from the tab control in tab order, so a comparison covers which pages
// exist, their order and their exact text.
std::vector<std::string> TabCaptions(HWND dialog) {
    HWND tab = GetDlgItem(dialog, 27708);
    std::vector<std::string> captions;
    const auto count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[64] = {};
        TCITEMW item{};
        // The control copies the caption into the caller's buffer only when the mask asks for text
        // and both the pointer and the capacity are set.
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        captions.push_back(trm::ToUtf8(text));
    }
    return captions;
}

// The shown page's control of that id (pages reuse ids).
HWND Control(HWND dialog, int id) {
    HWND tab = GetDlgItem(dialog, 27708);
    // Pages are children of the tab control. Visibility is tested on the page, not on the control,
    // so a hidden control on the shown page is still found. Tests that expect a control to be
    // hidden depend on that.
    for (HWND page = GetWindow(tab, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
        if (IsWindowVisible(page) && GetDlgItem(page, id))
            return GetDlgItem(page, id);
    // No shown page has the id. A hidden page that has it does not count.
    return nullptr;
}

// Asks for the size with a null buffer first, then fetches that many bytes. A size of zero or less
// gives an empty vector, so a block that is not there compares unequal to any expected content.
std::vector<BYTE> Block(ISpecificationStyle* style, INT key) {
    const INT size = style->GetDataBlock(key, nullptr, 0);
    std::vector<BYTE> bytes(static_cast<std::size_t>(std::max(size, 0)));
    if (size > 0)
        style->GetDataBlock(key, bytes.data(), size);
    return bytes;
}

// Lays the words out as the settings blocks store them, four bytes each with the lowest first: 2
// becomes 02 00 00 00 and -1 becomes FF FF FF FF.
std::vector<BYTE> Words(std::initializer_list<INT> words) {
    std::vector<BYTE> bytes;
    for (INT word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>(static_cast<UINT>(word) >> shift));
    return bytes;
}

// The doubles are plain functions without state of their own, so what they were asked and what
// they answer is kept in globals. After a run this holds the last request only.
SpcNameRequest gNameSeen;
// Empty means that the double answers Cancel. SetUp clears it, so a test that needs a name sets
// one before running the editor.
TrmStringW gNameAnswer;
// Takes the place of the name dialog. The request is copied before the answer is written into it,
// so gNameSeen shows what the editor asked with.
INT_PTR NameDouble(SpcNameRequest& request) {
    gNameSeen = request;
    if (gNameAnswer.IsEmpty())
        return IDCANCEL;
    request.name = gNameAnswer;
    return IDOK;
}

SpcPerformanceRequest gPerformanceSeen;
// SetUp does not clear this one: a test that adds or changes an execution fills it in first.
SpcPerformanceRequest gPerformanceAnswer;
// Answers OK without any of the checks of the real dialog, so a number already in use goes
// through.
INT_PTR PerformanceDouble(SpcPerformanceRequest& request) {
    gPerformanceSeen = request;
    request.number = gPerformanceAnswer.number;
    request.letter = gPerformanceAnswer.letter;
    return IDOK;
}

// Gives each test one style of the simple type and replaces the name and execution dialogs by
// doubles, so a script has to drive only the editor and the dialogs not replaced. Runners and
// flags word are global, which is why TearDown puts them back.
class StyleDialogTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        // An answer left by an earlier test would otherwise turn an expected Cancel into OK.
        gNameAnswer = TrmStringW();
        SetStyleDialogRunners(NameDouble, PerformanceDouble);
        m_style = NewSpcStyle();
        m_style->CreateDefault(kSpcTypeSimple);
    }
    void TearDown() override {
        // Null takes the doubles out again, so tests of the real dialogs are not answered by them.
        SetStyleDialogRunners(nullptr, nullptr);
        // Tests set the flags word and leave it set; clearing it here keeps the next test on the
        // default set of pages.
        trm::SetFlagsWord(0);
        if (m_style)
            m_style->Release();
        SpecTest::TearDown();
    }
    // Runs the editor on the test's style; after OK the style is the edited one.
    INT Run(const std::vector<DialogStep>& steps) {
        // The steps are queued first because RunStyleEditor returns only after the editor has
        // closed.
        PlayDialog(Driver(), IDD_SPCSTYLE, steps);
        ISpecificationStyle* edited = nullptr;
        const INT result = RunStyleEditor(nullptr, m_style, &edited);
        // Still null after Cancel, and the test's style then stays as it is. After OK the old
        // reference is released and the new one kept, so TearDown has exactly one to release. A
        // copy of the m_style pointer taken before Run must not be used after it.
        if (edited) {
            m_style->Release();
            m_style = edited;
        }
        return result;
    }

    // The one reference the fixture owns. Run may replace it with another object.
    ISpecificationStyle* m_style = nullptr;
};

struct VariantCase {
    DWORD flags;
    // Compared exactly, including the blank that ends "Document ".
    std::vector<std::string> tabs;
    bool saveShown;
    int firstPageControl;  // a control only the first page has
};

TEST_F(StyleDialogTest, VariantsByTheFlagsWordShowTheirPages) {
    // The page numbers in "tab 27708 n" count the pages of the current variant only. Numbering is
    // 3 by default, 0 under 0x20000000 and 1 under 0x400000; Tables is 5, 2 and 3. A test that
    // sets the flags word has to count its tabs anew.
    const VariantCase cases[] = {
        {0, {"Document ", "Partitions", "Header", "Numbering", "Export", "Tables"}, true, 27715},
        {0x20000000, {"Numbering", "Export", "Tables"}, false, 30018},
        {0x400000, {"Partitions", "Numbering", "Export", "Tables", "Mapping"}, true, 3004},
    };
    for (const VariantCase& variant : cases) {
        // Set before the run, since the editor chooses its pages when it opens.
        trm::SetFlagsWord(variant.flags);
        Run({[&](HWND window) {
                 EXPECT_EQ(TabCaptions(window), variant.tabs) << std::hex << variant.flags;
                 EXPECT_EQ(IsWindowVisible(GetDlgItem(window, 27713)) != FALSE, variant.saveShown);
                 // No tab has been clicked yet, so the page on show is the variant's first one,
                 // and Control looks only there.
                 EXPECT_NE(Control(window, variant.firstPageControl), nullptr);
                 EXPECT_EQ(Text(window), "Specification settings");
             },
             "click cancel"});
    }
}

TEST_F(StyleDialogTest, ExportPageWritesBlockFourWordByWord) {
    // Box 27721 is ticked before a choice is made in 27761, which is disabled while the box is
    // clear. "Lines as numeration break" is stored as -1 in word 5, and "1.01" as 2 in word 9.
    Run({"tab 27708 4", "set 27728 \"2\"", "check 27746 off", "check 27707 on", "check 27721 on",
         "choose 27761 \"Lines as numeration break\"", "choose 27754 \"1.01\"", "choose 27751 2", "choose 27755 1",
         "check 27768 off", "click ok"});
    // Words in stored order: empty lines, GOST, through line, names, unclassified, break lines,
    // after group, zone target, format target, mass digits, first/last, wrap, after name, same
    // level, autofill zone, sort zones, zone sheet.
    EXPECT_EQ(Block(m_style, kSpcBlockSettings), Words({2, 1, 0, 0, 0, -1, 1, 2, 0, 2, 1, 1, 1, 0, 0, 0, 0}));
}

// "Number of empty lines between partitions" takes a whole number up to what a sheet holds; any
// other text is refused in words, the editor stays open and the count kept shows again.
TEST_F(StyleDialogTest, EmptyLinesBetweenPartitionsAreBoundedToASheet) {
    struct Case {
        const char16_t* typed;
        bool taken;
    };
    // The limits are met from both sides: 32 is taken and 33 refused, 0 is taken and -1 refused.
    // "nan", "inf", "1e999" and "1e-400" cover texts that a floating point reader might accept,
    // overflow or round to zero; " 7 " shows that blanks around a number do no harm.
    const Case cases[] = {{u"", false},     {u" ", false},     {u"abc", false},  {u"nan", false},   {u"inf", false},
                          {u"-inf", false}, {u"1e999", false}, {u"1e300", false}, {u"-1e300", false}, {u"1e12", false},
                          {u"-5e9", false}, {u"1e-400", false}, {u"1,5", false},  {u"-1", false},    {u"33", false},
                          {u"99999", false}, {u"0", true},     {u"32", true},    {u" 7 ", true}};
    std::vector<DialogStep> steps{"tab 27708 4"};
    for (const Case& c : cases) {
        // Every text goes straight to the reading function, with 3 as the count to keep. The
        // refused ones are typed into the editor as well.
        const SpcTypedValue read = ReadEmptyLinesText(c.typed, 3);
        EXPECT_EQ(read.taken, c.taken) << trm::ToUtf8(c.typed);
        // A text that is taken would let OK close the editor in the middle of the script, so it
        // gets no steps here.
        if (c.taken)
            continue;
        // OK brings the message and not the end of the dialog, after which the box shows 3 again.
        // Each refused text therefore starts from the same state as the one before.
        steps.insert(steps.end(), {"set 27728 \"" + trm::ToUtf8(c.typed) + "\"", "click ok",
                                   "answer \"is a whole number from 0 to 32 (a sheet holds no more)\" ok",
                                   [](HWND window) { EXPECT_EQ(Text(Control(window, 27728)), "3"); }});
    }
    // The script needs one accepted value at its end, or the editor would stay open. The upper
    // limit itself serves for that.
    steps.insert(steps.end(), {"set 27728 \"32\"", "click ok"});
    EXPECT_EQ(Run(steps), IDOK);
    // Checks that every queued step was used. A refusal that did not appear would leave its answer
    // in the queue.
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    EXPECT_EQ(ReadStyleSettings(m_style).EmptyLinesBetweenPartitions, 32);
    EXPECT_EQ(trm::ToUtf8(ReadEmptyLinesText(u"99999", 3).refusal.GetString()),
              "The number of empty lines between partitions is a whole number from 0 to 32 (a sheet holds no more): "
              "\"99999\" is refused, the number stays 3.");
    // A style from elsewhere holding more reaches the export bounded.
    EXPECT_EQ(BoundedEmptyLines(99999), 32);
    // The lower end of the same bound: a negative count becomes 0.
    EXPECT_EQ(BoundedEmptyLines(-4), 0);
}

TEST_F(StyleDialogTest, ExportPageLoadsCombosAndUnchecksTheBreak) {
    SpcStyleSettings settings;
    // No combo item stands for 9, so the page is expected to fall back to the first item, "No
    // round".
    settings.MassDigits = 9;
    settings.AutofillZone = 0;
    BYTE bytes[SpcStyleSettings::kSize];
    settings.ToBytes(bytes);
    // Written into the style before the editor opens, so the values come in through the stored
    // block, as those of a loaded style would.
    m_style->SetDataBlock(kSpcBlockSettings, bytes, SpcStyleSettings::kSize);
    Run({"tab 27708 4",
         [](HWND window) {
             EXPECT_EQ(Text(Control(window, 27754)), "No round") << "a value without an item selects the first";
             EXPECT_FALSE(IsWindowEnabled(Control(window, 27769))) << "sort zones follows autofill";
         },
         "check 27721 off", [](HWND window) { EXPECT_FALSE(IsWindowEnabled(Control(window, 27761))); }, "click ok"});
    // Word 5 starts at byte 20. Its lowest byte is enough to tell the cleared value 0 from -1,
    // which would read 255.
    EXPECT_EQ(Block(m_style, kSpcBlockSettings)[5 * 4], 0) << "numberingBreakLines";
}

TEST_F(StyleDialogTest, SecondDraftingVariantKeepsItsTargetsThroughOk) {
    trm::SetFlagsWord(0x20000000);
    m_style->SetStartNumber(5);
    // In this variant Export is the second page, hence tab 1 and not 4. OK is pressed without any
    // edit: the test is about what the page writes back from controls the user cannot reach.
    Run({"tab 27708 1",
         [](HWND window) {
             EXPECT_FALSE(IsWindowVisible(Control(window, 27754)));
             EXPECT_FALSE(IsWindowEnabled(Control(window, 27707)));
         },
         "click ok"});
    const std::vector<BYTE> block = Block(m_style, kSpcBlockSettings);
    // Seventeen words of four bytes. The size is asserted first because the slice below needs at
    // least 40 bytes; bytes 28 to 39 are words 7, 8 and 9: zone target, format target and mass
    // digits.
    ASSERT_EQ(block.size(), 68u);
    // The hidden combos keep the variant's values, not the combo defaults 1, 1.
    EXPECT_EQ(std::vector<BYTE>(block.begin() + 28, block.begin() + 40), Words({2, 2, -1}));
    EXPECT_EQ(m_style->GetStartNumber(), 5);
}

TEST_F(StyleDialogTest, TablesPageKeepsAChosenTemplateAcrossClicks) {
    // Each template is picked from the menu its button opens. The click on 27783 comes after both
    // choices, and only then are the two names read: the click must not put the templates back to
    // their defaults.
    Run({"tab 27708 5", "click 27722", "menu 1", "click 27725", "menu 2", "check 27707 on", "check 27719 on",
         "click 27783",
         [](HWND window) {
             EXPECT_EQ(Text(Control(window, 30039)), "Specification, first sheet");
             EXPECT_EQ(Text(Control(window, 30041)), "Specification, next sheets");
         },
         "check 27785 on", "click ok"});
    // The expected block is built in two parts, sixteen bytes for the two templates and then six
    // words, 40 bytes in all.
    std::vector<BYTE> expected = {0x00, 0x0C, 0x5E, 0x99, 0x3E, 0x59, 0xB1, 0x42,
                                  0x00, 0x0D, 0x5E, 0x99, 0x3E, 0x59, 0xB1, 0x42};
    const std::vector<BYTE> words = Words({1, 1, 0, 2, 1, 0});
    expected.insert(expected.end(), words.begin(), words.end());
    EXPECT_EQ(Block(m_style, kSpcBlockTableExport), expected);
}

TEST_F(StyleDialogTest, TablesPageExcelFormsAndOwnBomVariant) {
    Run({"tab 27708 5", "click 27782", "click ok"});
    // Byte 28 is the lowest byte of the fourth word after the sixteen template bytes (16 + 3 * 4).
    // The test above finds 2 in the same place.
    EXPECT_EQ(Block(m_style, kSpcBlockTableExport)[28], 4) << "Plaz";
    // The second run opens the style that came out of the first, so the form chosen there should
    // be ticked already. Tables is page 3 in this variant.
    trm::SetFlagsWord(0x400000);
    Run({"tab 27708 3",
         [](HWND window) {
             EXPECT_FALSE(IsWindowVisible(Control(window, 27719)));
             EXPECT_FALSE(IsWindowEnabled(Control(window, 27722)));
             EXPECT_TRUE(IsWindowVisible(Control(window, 27782))) << "the Plaz form stays checked";
             EXPECT_EQ(SendMessageW(Control(window, 27782), BM_GETCHECK, 0, 0), BST_CHECKED);
         },
         "click cancel"});
}

TEST_F(StyleDialogTest, NumberingStoresRulesAndKeepsAStyleWithoutStartNumber) {
    // -1 stands for a style without a start number: its box is shown disabled and empty.
    m_style->SetStartNumber(-1);
    // The 0 typed in 30021 turns back into 1 when the focus moves on to 30020. The 4 is typed
    // before another list row is chosen, so it belongs to the entry that was selected at the
    // opening.
    Run({"tab 27708 3",
         [](HWND window) {
             EXPECT_FALSE(IsWindowEnabled(Control(window, 30018)));
             EXPECT_EQ(Text(Control(window, 30018)), "");
             EXPECT_EQ(Text(Control(window, 30021)), "1");
             EXPECT_EQ(Text(Control(window, 30023)), "1") << "1, 1, 3 only in the second drafting variant";
         },
         "set 30021 \"0\"", "focus 30020", [](HWND window) { EXPECT_EQ(Text(Control(window, 30021)), "1"); },
         "set 30020 \"4\"", "choose 30040 1", "tab 27708 0", "click ok"});
    EXPECT_EQ(m_style->GetStartNumber(), -1) << "the disabled edit does not store 0";
    SpcNumberingRule unclassified;
    // The key -1 holds the rule for unclassified items, the entry that received the 4.
    ASSERT_TRUE(m_style->GetNumberingRule(-1, unclassified));
    EXPECT_EQ(unclassified.continuousCount, 4);
    INT firstNumbered = 0;
    // Looks for the first partition that is numbered, and needs the default simple style to have
    // at least one, as the loop has no other end.
    while (!m_style->IsPartitionNumbered(m_style->GetPartitionId(firstNumbered)))
        ++firstNumbered;
    // Rules() is reached through the concrete class and looks into the stored rules themselves.
    // The partition was only selected and never edited, yet it must have a rule of its own.
    auto* stored = static_cast<CSpecificationStyle*>(m_style);
    SpcNumberingRule second;
    EXPECT_TRUE(stored->Rules().Lookup(m_style->GetPartitionId(firstNumbered), second)) << "every shown partition gets a rule";
}

TEST_F(StyleDialogTest, PartitionsAddedWithLeadersShowOnNumbering) {
    const INT before = m_style->GetPartitionCount();
    // A "dialog ... end" block scripts the nested dialog opened by the click before it. "Kits" is
    // added with no row selected and lands first; row 0 is then selected, so "Spares" follows it.
    // "Spares" is added without a leader, which the "cell 3004 1 1" step ticks in the list
    // afterwards.
    Run({"tab 27708 1", "click 27700",
         "dialog 27732\ncheck 27716 on\nset 30039 \"Kits\"\ncheck 27707 on\nclick ok\nend", "choose 3004 0",
         "click 27700", "dialog 27732\ncheck 27716 on\nset 30039 \"Spares\"\nclick ok\nend", "cell 3004 1 1",
         "tab 27708 3",
         [](HWND window) {
             HWND list = Control(window, 30040);
             // Starting from -1 searches the whole list box. A missing name gives LB_ERR, which is
             // negative.
             for (const char16_t* name : {u"Kits", u"Spares"})
                 EXPECT_GE(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)), 0);
         },
         "click ok"});
    // The count is asserted first so that positions 0 and 1 below are sure to exist.
    ASSERT_EQ(m_style->GetPartitionCount(), before + 2);
    EXPECT_EQ(m_style->GetPartitionId(0), 101) << "no row selected: first";
    EXPECT_EQ(m_style->GetPartitionId(1), 102) << "after the selected row";
    EXPECT_EQ(m_style->IsPartitionNumbered(101), 1);
    EXPECT_EQ(m_style->IsPartitionNumbered(102), 1) << "'Has leader' ticked in the list";
}

// A style file read into the editor brings partition ids of its own: a user partition added
// afterwards takes an id above them, so it is not refused as a twin of "Kits".
TEST_F(StyleDialogTest, APartitionAddedAfterAStyleFileIsOpenedIsTaken) {
    ISpecificationStyle* kits = NewSpcStyle();
    kits->CreateDefault(kSpcTypeSimple);
    // 101 is also the id the editor gives to the first user partition of a default style, as the
    // test above shows, so the file brings exactly the id that could collide. InsertPartition
    // returns the id it used.
    ASSERT_EQ(kits->InsertPartition(99, 101, u"Kits", 1), 101);
    const std::string path = TempDir() + "/kits.ssf";
    ASSERT_TRUE(SaveStyleFile(trm::FromUtf8(path).c_str(), kits));
    kits->Release();
    Run({"tab 27708 1", "click 27710", "file \"" + path + "\"", "click 27700",
         "dialog 27732\ncheck 27716 on\nset 30039 \"Pallets\"\nclick ok\nend", "click ok"});
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    ASSERT_GE(m_style->FindPartition(101), 0);
    EXPECT_EQ(trm::ToUtf8(m_style->GetPartitionName(101).GetString()), "Kits");
    // The highest id in the opened file is 101, so the next partition gets 102.
    // FindPartitionByName returns the id, while FindPartition above returns a position, or -1 when
    // there is none.
    EXPECT_EQ(m_style->FindPartitionByName(u"Pallets"), 102);
}

TEST_F(StyleDialogTest, PartitionDeleteKeepsItsRuleAndRenameAsksTheNameDialog) {
    const INT id = m_style->GetPartitionId(0);
    // Three equal values that are easy to recognise after the partition has been deleted.
    SpcNumberingRule rule{2, 2, 2};
    m_style->SetNumberingRule(id, &rule);
    gNameAnswer = u"Renamed";
    // Row 1 is renamed first, then row 0 is deleted, so the renamed partition ends up in row 0.
    Run({"tab 27708 1", "choose 3004 1", "click 27748", "choose 3004 0", "click 27701", "click ok"});
    EXPECT_EQ(m_style->FindPartition(id), -1);
    SpcNumberingRule kept;
    // The rule is still found under the id of a partition that is no longer in the style.
    EXPECT_TRUE(m_style->GetNumberingRule(id, kept));
    EXPECT_EQ(kept.continuousCount, 2);
    EXPECT_EQ(trm::ToUtf8(m_style->GetPartitionName(m_style->GetPartitionId(0)).GetString()), "Renamed");
    // With n partitions at the time of the rename the dialog is given the n - 1 other names. One
    // partition is deleted later, so the final count is n - 1 too.
    EXPECT_EQ(gNameSeen.taken.GetSize(), m_style->GetPartitionCount()) << "every other partition's name";
}

TEST_F(StyleDialogTest, HeaderInsertsChosenFieldsAfterTheSelectionAndWarnsOnRename) {
    const INT count = m_style->GetColumnCount();
    gNameAnswer = u"Vendor";
    // The field is added with row 0 selected and becomes row 1. That row is then renamed through
    // the double, which answers "Vendor", and the warning that follows is confirmed by its message
    // id.
    Run({"tab 27708 2", "choose 3004 0", "click 27700",
         "dialog 27734\ncheck 27716 on\nset 30039 \"Supplier\"\nchoose 30038 \"String\"\nclick ok\nend",
         [](HWND window) {
             WCHAR name[64] = {};
             // Zero-initialised, so iSubItem is 0 and the text read is that of the first list
             // column. The row number goes in the message's first parameter.
             LVITEMW item{};
             item.pszText = name;
             item.cchTextMax = 64;
             SendMessageW(Control(window, 3004), LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
             EXPECT_EQ(trm::ToUtf8(name), "Supplier") << "after the selected row";
         },
         "choose 3004 1", "click 27748",
         "answer 57816 ok", "click ok"});
    ASSERT_EQ(m_style->GetColumnCount(), count + 1);
    EXPECT_EQ(trm::ToUtf8(m_style->GetColumnName(m_style->GetColumnId(1)).GetString()), "Vendor");
}

// Column 2 of the list is the specification's flag and column 3 the leader's, in the list, in
// the style and for fields added through the field dialog.
TEST_F(StyleDialogTest, HeaderShowFlagsReachTheirOwnSelector) {
    // Despite its name this is a column id, that of the first field of the header, and not the id
    // of a partition.
    const INT partition = m_style->GetColumnId(0);
    ASSERT_EQ(partition, 0);
    // The two flags have to start out different. After the tick in list column 2 both should be 1,
    // and mixed-up selectors would leave the specification's flag at 0.
    ASSERT_EQ(m_style->GetColumnShown(partition, kSpcInSpecification), 0);
    ASSERT_EQ(m_style->GetColumnShown(partition, kSpcInLeader), 1);
    // The cell step ticks the first field's specification flag. The new field is added with the
    // specification box on and the leader box off, an unequal pair that shows which box reaches
    // which selector.
    Run({"tab 27708 2", "cell 3004 0 2", "choose 3004 0", "click 27700",
         "dialog 27734\ncheck 27716 on\nset 30039 \"Supplier\"\nchoose 30038 \"String\"\ncheck 27707 on\ncheck 27719 off\nclick ok\nend",
         "click ok"});
    EXPECT_EQ(m_style->GetColumnShown(partition, kSpcInSpecification), 1) << "ticked";
    EXPECT_EQ(m_style->GetColumnShown(partition, kSpcInLeader), 1) << "left as it was";
    const INT supplier = m_style->FindColumnByName(u"Supplier");
    ASSERT_GE(supplier, 0);
    EXPECT_EQ(m_style->GetColumnShown(supplier, kSpcInSpecification), 1);
    EXPECT_EQ(m_style->GetColumnShown(supplier, kSpcInLeader), 0);
}

TEST_F(StyleDialogTest, DocumentPageExecutionsAndTypes) {
    m_style->SetType(kSpcTypeGroupA);
    // The type may bring executions of its own. They are removed so that the positions below
    // depend only on the four inserted here.
    while (m_style->GetExecutionCount() > 0)
        m_style->RemoveExecution(0);
    // The gap between 2 and 5 leaves a place for the 3 added through the dialog.
    for (INT number : {0, 1, 2, 5}) {
        SpcExecution execution{number, u'A'};
        m_style->InsertExecution(m_style->GetExecutionCount(), &execution);
    }
    gPerformanceAnswer.number = u"03";
    gPerformanceAnswer.letter = u"B";
    Run({"click 8",
         [](HWND window) {
             HWND list = Control(window, 30040);
             WCHAR line[64] = {};
             SendMessageW(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(line));
             EXPECT_EQ(trm::ToUtf8(line), "03 Lit.\"B\"");
             EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
         },
         "choose 30040 0",
         [](HWND window) {
             HWND list = Control(window, 30040);
             // Sends the parent the notification a list box gives on a double click, which opens
             // the selected execution for a change.
             SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(30040, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
         },
         [](HWND window) {
             WCHAR line[64] = {};
             SendMessageW(Control(window, 30040), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
             EXPECT_EQ(trm::ToUtf8(line), "03 Lit. \"B\"") << "a changed line has a blank before the letter";
         },
         "click 27771", [](HWND window) { EXPECT_FALSE(IsWindowEnabled(Control(window, 30040))); },
         "set 27773 \"by XX\"", "click ok"});
    // The global holds the last request, the one for the change. The earlier one, for the
    // addition, has been overwritten.
    EXPECT_EQ(gPerformanceSeen.used.GetSize(), 0) << "changing an execution lists no used numbers";
    EXPECT_EQ(m_style->GetType(), kSpcTypeWiring);
    // The four inserted and the one added: choosing the wiring type disables the list but does not
    // drop its executions.
    EXPECT_EQ(m_style->GetExecutionCount(), 5);
    EXPECT_EQ(trm::ToUtf8(m_style->GetReferenceText().GetString()), "by XX");
}

TEST_F(StyleDialogTest, MappingStoresColumnsOfAtLeastOne) {
    trm::SetFlagsWord(0x400000);
    // Page 4 is Mapping under this flag, though it is Export in the default variant.
    Run({"tab 27708 4",
         [](HWND window) {
             EXPECT_EQ(Text(Control(window, 27775)), "2");
             EXPECT_EQ(Text(Control(window, 27776)), "3");
         },
         "set 27775 \"0\"", "set 27776 \"7\"", "click ok"});
    // The two columns are kept in the "Gate" section of the application settings and not in the
    // style, so they are read from there. The section is released after use.
    ITmSettingsSection* gate = gpTmContext->getSettingsSection(u"Gate");
    // Both start at 0, which is neither of the expected values: the typed 0 must come back as 1,
    // and the 7 unchanged.
    INT designation = 0;
    INT name = 0;
    gate->readInt(u"SW_PartNumberColumnMapping", designation);
    gate->readInt(u"SW_DescriptionColumnMapping", name);
    gate->Release();
    EXPECT_EQ(designation, 1);
    EXPECT_EQ(name, 7);
}

TEST_F(StyleDialogTest, SaveUnderANameAsksBeforeOverwriting) {
    // Stored beforehand so that saving under the same name has something to overwrite.
    ASSERT_TRUE(SaveStyle(u"Mine", m_style));
    gNameAnswer = u"Mine";
    // Answering "no" leaves the caption, and so the style's name, alone. Answering "yes" stores
    // the style and shows its name in the caption. The 9 is still only typed text when Save is
    // pressed, so saving has to read the page first.
    Run({"tab 27708 3", "set 30018 \"9\"", "click 27713", "answer \"Style \\\"Mine\\\" already exist.\" no",
         [](HWND window) { EXPECT_EQ(Text(window), "Specification settings"); }, "click 27713",
         "answer \"Style \\\"Mine\\\" already exist.\" yes",
         [](HWND window) { EXPECT_EQ(Text(window), "Specification type -Mine"); }, "click cancel"});
    ISpecificationStyle* stored = LoadStoredStyle(u"Mine");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetStartNumber(), 9);
    stored->Release();
    // The stored copy has 9 while the test's own style keeps 1: saving inside the editor and
    // handing a style back are separate.
    EXPECT_EQ(m_style->GetStartNumber(), 1) << "Cancel hands nothing back";
}

// A built-in template's name, in either language, is refused for a person's style: saved under it,
// the style would pass for the built-in one. Nothing is stored.
TEST_F(StyleDialogTest, SaveUnderABuiltInNameIsRefused) {
    for (const char16_t* name : {u"Простая", u"Simple", u"Group type A"}) {
        SCOPED_TRACE(trm::ToUtf8(name));
        // The store may or may not hold a style of that name already, so its start number is noted
        // first, with -1 for none, and compared afterwards.
        ISpecificationStyle* before = LoadStoredStyle(name);
        const INT startBefore = before ? before->GetStartNumber() : -1;
        if (before)
            before->Release();
        gNameAnswer = name;
        // 9 is typed so that a style stored in spite of the refusal would show by its start
        // number.
        Run({"tab 27708 3", "set 30018 \"9\"", "click 27713",
             "answer \"\\\"" + trm::ToUtf8(name) + "\\\" is the name of a built-in template\" ok", "click cancel"});
        ISpecificationStyle* after = LoadStoredStyle(name);
        EXPECT_EQ(after ? after->GetStartNumber() : -1, startBefore);
        if (after)
            after->Release();
    }
}

TEST_F(StyleDialogTest, StyleFileWrittenAndReadBack) {
    const std::string path = TempDir() + "/mine.ssf";
    const std::u16string file = trm::FromUtf8(path);
    // 12 goes to the file, then 3 is typed over it, so the 12 seen after opening can come only
    // from the file. The file dialog cancelled at the end must not disturb it, and OK stores it.
    Run({"tab 27708 3", "set 30018 \"12\"", "click 27712", "file \"" + path + "\"", "set 30018 \"3\"",
         "click 27710", "file \"" + path + "\"", [](HWND window) { EXPECT_EQ(Text(Control(window, 30018)), "12"); },
         "click 27710", "file cancel", "click ok"});
    EXPECT_EQ(m_style->GetStartNumber(), 12);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// A style file keeps its names in the ANSI code page: names with characters outside it are named
// at the save with those characters (a symbol beyond the 16-bit range named whole), and the file
// is written only when the person agrees.
TEST_F(StyleDialogTest, NamesAStyleFileCannotCarryAreAskedAboutAtTheSave) {
    m_style->InsertColumn(99, 1001, u"Ø tube", 9, 0);
    m_style->InsertPartition(99, 150, u"Ø pipes", 1);
    m_style->InsertPartition(99, 151, u"Ω parts", 1);
    // Cyrillic letters exist in Windows-1251, so this name is missing from the losses below and
    // comes back from the file intact.
    m_style->InsertPartition(99, 152, u"Трубы", 1);
    m_style->InsertPartition(99, 153, u"⚙ 😀😁 kits", 1);
    // One line for each affected name, the column before the partitions, listing only the
    // characters that would be lost and not the blanks between them.
    EXPECT_EQ(trm::ToUtf8(StyleFileLosses(m_style).GetString()),
              "“Ø tube”: Ø\n“Ø pipes”: Ø\n“Ω parts”: Ω\n“⚙ 😀😁 kits”: ⚙😀😁\n");
    const std::string path = TempDir() + "/symbols.ssf";
    // A file left by an earlier run would make the check for "nothing written" meaningless.
    std::filesystem::remove(path);
    Run({"click 27712", "file \"" + path + "\"", "answer \"code page Windows-1251\" no", "click ok"});
    EXPECT_FALSE(std::filesystem::exists(path)) << "cancelled: nothing written";
    // The same question is matched here by another part of its text, a line from the list of
    // losses, which shows that the message includes it.
    Run({"click 27712", "file \"" + path + "\"", "answer \"“Ω parts”: Ω\" yes", "click ok"});
    ASSERT_TRUE(std::filesystem::exists(path));
    // Read into a new style, so the names can come only from the file.
    ISpecificationStyle* read = NewSpcStyle();
    ASSERT_EQ(LoadStyleFile(trm::FromUtf8(path).c_str(), read), StyleFileRead::Loaded);
    EXPECT_EQ(trm::ToUtf8(read->GetPartitionName(150).GetString()), "? pipes") << "the file format is kept";
    EXPECT_EQ(trm::ToUtf8(read->GetPartitionName(152).GetString()), "Трубы");
    read->Release();
}

// A style file from elsewhere may name fields alike: a user field ".Name" (kept as "Name") beside
// the standard Name, two "Supplier"s. Each is given a name of its own, as the editor would not
// take a second one, and the person is told which; the field dialog then refuses the new name
// as taken. Saved again and read back, the file has no twins left: nothing more is said.
TEST_F(StyleDialogTest, AStyleFilesTwinFieldNamesAreGivenNamesOfTheirOwn) {
    ISpecificationStyle* foreign = NewSpcStyle();
    foreign->CreateDefault(kSpcTypeSimple);
    // Inserted directly into the style, past the editor and its refusal of a second field of the
    // same name.
    foreign->InsertColumn(99, 1001, u"Supplier", 9, 0);
    foreign->InsertColumn(99, 1002, u"Supplier", 9, 0);
    foreign->InsertColumn(99, 1003, u".Name", 9, 0);
    const std::string path = TempDir() + "/twins.ssf";
    const std::string again = TempDir() + "/twins-again.ssf";
    ASSERT_TRUE(SaveStyleFile(trm::FromUtf8(path).c_str(), foreign));
    foreign->Release();
    // The new file is opened last with no answer queued for a message, so the script fits only if
    // nothing is said about twins that time.
    Run({"click 27710", "file \"" + path + "\"", "answer \"“Name” as “Name (2)”\" ok", "tab 27708 2", "click 27700",
         "dialog 27734\ncheck 27716 on\nset 30039 \"Name (2)\"\nchoose 30038 \"String\"\nclick ok\n"
         "answer \"Field already exist\" ok\nclick cancel\nend",
         "click 27712", "file \"" + again + "\"", "click 27710", "file \"" + again + "\"", "click ok"});
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    std::vector<std::string> names;
    for (INT id : {kSpcFieldName, 1001, 1002, 1003})
        names.push_back(trm::ToUtf8(m_style->GetColumnName(id).GetString()));
    // The first holder of a name keeps it: the standard field stays "Name" and 1001 stays
    // "Supplier", while the later ones get "(2)".
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Supplier", "Supplier (2)", "Name (2)"}));

    // A Russian session says it in its words.
    trm::SetUiLanguage(0x0419);
    // Opens the first file again, since the one saved by the editor has no twins left to report.
    Run({"click 27710", "file \"" + path + "\"", "answer \"«Supplier» как «Supplier (2)»\" ok", "click ok"});
    trm::SetUiLanguage(0x0409);
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
}

// A style file that cannot be read, and a save that cannot be written, are told with the file's
// name; the style stays as it was.
TEST_F(StyleDialogTest, StyleFilesThatFailAreToldByName) {
    const std::string text = TempDir() + "/names.txt";
    const std::string magic = TempDir() + "/magic.ssf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // editor opens the file.
    std::ofstream(text) << "Name;Mark\n";
    // Begins the way a style file does but has nothing after it. It is therefore reported as cut
    // short, while the plain text file is said to be no style file at all.
    std::ofstream(magic) << "SSF!@";
    const std::string nowhere = TempDir() + "/no such folder/mine.ssf";
    // The 12 is typed before any of the failures. It has to survive two failed openings and one
    // failed save, and then reach the style through OK.
    Run({"tab 27708 3", "set 30018 \"12\"", "click 27710", "file \"" + text + "\"",
         "answer \"" + text + " is not a style file\" ok", "click 27710", "file \"" + magic + "\"",
         "answer \"The style file " + magic + " is cut short or damaged\" ok",
         [](HWND window) { EXPECT_EQ(Text(Control(window, 30018)), "12") << "the page keeps what was typed"; },
         "click 27712", "file \"" + nowhere + "\"",
         "answer \"The style could not be saved to " + nowhere + ": its folder does not exist.\" ok", "click ok"});
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    EXPECT_EQ(m_style->GetStartNumber(), 12);
    EXPECT_GT(m_style->GetColumnCount(), 0);
}

// A read-only style file is not written over, whether it is chosen itself or through a link:
// the person is told the file and why, and the file keeps its bytes.
TEST_F(StyleDialogTest, AReadOnlyStyleFileIsKept) {
    const std::string file = TempDir() + "/kept.ssf";
    const std::string link = TempDir() + "/kept-link.ssf";
    std::ofstream(file) << "earlier";
    // Replaces all permissions by reading for the owner, which leaves nobody the right to write.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    // Creating a link fails when its name is already taken, for instance by an earlier run. The
    // removal takes away the link itself and not the file it points to.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(file, link);
    // The question about overwriting comes first, and agreeing to it still does not get past the
    // read-only state. For the link the message gives the path that was chosen, not the file
    // behind it.
    Run({"click 27712", "file \"" + file + "\"", "answer \"already exists\" yes",
         "answer \"The style could not be saved to " + file + ": the file is read-only.\" ok", "click 27712",
         "file \"" + link + "\"", "answer \"already exists\" yes", "answer \"" + link + ": the file is read-only\" ok", "click ok"});
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    // Gives the owner the right to write back, so that a later run can create the file again under
    // the same name.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(StyleDialogTest, HelpFromAnyPageAndTheToolBar) {
    // F1 is pressed in an edit box on the third tab after the first, and then the help button of
    // the tool bar is used. Both lead to the same topic, so two equal entries are expected.
    Run({"tab 27708 3", "focus 30018", "key f1", "press 30033 57670", "click cancel"});
    EXPECT_EQ(EventsOf("help"),
              (std::vector<std::string>{"TRM_HELP_SPECIFICATION_STYLE", "TRM_HELP_SPECIFICATION_STYLE"}));
}

// The Partitions and Header lists keep every column in view and every caption whole, in both
// languages: the Header's check columns read "Show in specification" and "Show in leader" (not
// both "Sho..."), the field names giving up room their caption does not need.
TEST_F(StyleDialogTest, ListColumnsStayInViewWithTheirCaptionsWhole) {
    for (LANGID language : {LANGID(0x0409), LANGID(0x0419)}) {
        trm::SetUiLanguage(language);
        std::vector<DialogStep> steps;
        for (int tab : {1, 2}) {
            steps.push_back("tab 27708 " + std::to_string(tab));
            // The tab number is captured by value because the step runs later, inside Run, when
            // the loop variable no longer exists.
            steps.push_back([tab](HWND window) {
                HWND list = Control(window, 3004);
                ASSERT_NE(list, nullptr);
                RECT client{};
                GetClientRect(list, &client);
                int total = 0;
                int columns = 0;
                // The columns are counted by asking for widths until one comes back as 0, the
                // answer for an index that does not exist.
                for (; SendMessageW(list, LVM_GETCOLUMNWIDTH, columns, 0) > 0; ++columns)
                    total += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, columns, 0));
                EXPECT_GE(columns, 3) << "tab " << tab;
                // A sum no greater than the client width means that no column needs horizontal
                // scrolling to be seen.
                EXPECT_LE(total, client.right) << "tab " << tab;
                EXPECT_EQ(trm::test::CutHeadingFaults(list), std::vector<std::string>()) << "tab " << tab;
                EXPECT_EQ(trm::test::TextFitFaults(window), std::vector<std::string>()) << "tab " << tab;
            });
        }
        steps.push_back("click cancel");
        // One run for each language: the editor has to be opened anew for its texts to change.
        Run(steps);
    }
    trm::SetUiLanguage(0x0409);
}

TEST_F(StyleDialogTest, EveryPageShowsInEnglishAndRussian) {
    for (LANGID language : {LANGID(0x0409), LANGID(0x0419)}) {
        trm::SetUiLanguage(language);
        const std::string suffix = language == 0x0409 ? "en" : "ru";
        std::vector<DialogStep> steps;
        // Six is the number of pages in the default variant, which the cleared flags word gives.
        for (int tab = 0; tab < 6; ++tab) {
            steps.push_back("tab 27708 " + std::to_string(tab));
            // Tab and suffix are copied into the step, as both loop variables are gone or changed
            // by the time it runs. The picture names come out as "styledlg_3_ru", for example.
            steps.push_back([tab, suffix](HWND window) {
                ExpectDialogPicture(window, "styledlg_" + std::to_string(tab) + "_" + suffix);
            });
        }
        steps.push_back([language](HWND window) {
            EXPECT_EQ(Text(window), language == 0x0409 ? "Specification settings" : "Настройки спецификации");
        });
        steps.push_back("click cancel");
        Run(steps);
    }
    // Back to English for the Mapping picture below, and for the tests that follow.
    trm::SetUiLanguage(0x0409);
    // Mapping is not among the default pages, so it needs a run of its own with this flag.
    // TearDown clears the flag.
    trm::SetFlagsWord(0x400000);
    Run({"tab 27708 4", [](HWND window) { ExpectDialogPicture(window, "styledlg_mapping_en"); }, "click cancel"});
}

}  // namespace
}  // namespace bomsheet::test
