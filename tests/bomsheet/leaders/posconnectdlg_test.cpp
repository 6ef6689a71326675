// The record choice by position number: the position list (one row per positive number, sorted),
// the execution list of the group types, what OK, Cancel and a preset give back, and the export's
// refusal of null arguments.
#include <gtest/gtest.h>

#include "bomsheettest.h"
#include "dialogtest.h"
#include "leaders/posconnectdlg.h"
#include "resource.h"
#include "win/commctrl.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Reads one column of a list view from top to bottom, one string per row. A list without rows
// gives an empty vector, which the group test uses to see that no executions are listed yet.
std::vector<std::string> Column(HWND window, int listId, int column) {
    HWND list = GetDlgItem(window, listId);
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        // The 128 characters include the terminator, so a longer text would come back cut to 127.
        WCHAR text[128] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        texts.push_back(trm::ToUtf8(text));
    }
    return texts;
}

using Texts = std::vector<std::string>;

// The tests name records by their index in m_ids, which follows the order of the table in Fill and
// not the sorted order of the dialog's rows. Row 1 of the position list is position 2, whose first
// record is m_ids[1].
class PositionConnectionTest : public SpecTest {
protected:
    // Records at positions 3, 2, 0, 2, -1 and 1 (in that order); the first with 2 is a bolt.
    CSpecification* Fill(INT type) {
        CSpecification* spec = NewSpec(type);
        const std::pair<INT, const char16_t*> records[] = {{3, u"Nut"},  {2, u"Bolt #M12#"}, {0, u"Washer"},
                                                          {2, u"Bolt"}, {-1, u"Pin"},        {1, u"Plate"}};
        // The size is read before push_back adds the new id, so the records get performance 0 to 5
        // in table order: "Bolt #M12#" gets 1 and the second "Bolt" gets 3. The group test sees
        // these as "01" and "03".
        for (const auto& [position, name] : records)
            m_ids.push_back(Add(spec, {{kSpcFieldPosition, TRMVariant(position)}, {kSpcFieldName, TRMVariant(name)},
                                       {kSpcFieldPerformance, TRMVariant(static_cast<INT>(m_ids.size()))}}));
        return spec;
    }
    // The steps are handed over first because the selection call returns after the dialog has
    // ended. Record and execution work in both directions: their values on entry are the preset,
    // and afterwards they hold whatever the dialog left in them.
    INT Select(CSpecification* spec, const std::vector<DialogStep>& steps, INT& record, INT& execution) {
        PlayDialog(Driver(), IDD_POSCONNECT, steps);
        return SelectPositionRecordFromDlg(spec, &record, &execution);
    }
    std::vector<INT> m_ids;
};

TEST_F(PositionConnectionTest, SimpleTypeListsEachPositiveNumberOnceAndPassesTheExecutionThrough) {
    CSpecification* spec = Fill(kSpcTypeSimple);
    INT record = -1;
    // 77 matches no value the test sets up, so finding it again afterwards shows that the simple
    // type leaves the execution alone.
    INT execution = 77;
    EXPECT_EQ(Select(spec,
                     {[](HWND window) {
                          // Six records shrink to three rows: positions 0 and -1 are left out, and
                          // the two records at position 2 share one row.
                          EXPECT_EQ(Column(window, IDC_POSCONNECT_POSITIONS, 0), (Texts{"1", "2", "3"}));
                          // The shared row takes its name from the first record at position 2, and
                          // the # marks around M12 do not appear in the list.
                          EXPECT_EQ(Column(window, IDC_POSCONNECT_POSITIONS, 2), (Texts{"Plate", "Bolt M12", "Nut"}));
                          EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_POSCONNECT_EXECUTIONS)));
                          trm::test::ExpectDialogPicture(window, "posconnect_simple");
                      },
                      "choose 3004 1", "click ok"},
                     record, execution),
              1);
    EXPECT_EQ(record, m_ids[1]) << "the first record met with position 2";
    EXPECT_EQ(execution, 77) << "Simple has no execution list";

    // The preset is the record at position 3. OK without a choice returns 0 and leaves both values
    // as they were, so a caller has to look at the result to tell a fresh choice from an old one.
    record = m_ids[0];
    execution = -1;
    EXPECT_EQ(Select(spec, {"click ok"}, record, execution), 0) << "a preset record is only marked, not chosen";
    EXPECT_EQ(record, m_ids[0]);
    // Row 0 would give the record of "Plate", so an unchanged m_ids[0] proves that Cancel throws
    // the choice away.
    EXPECT_EQ(Select(spec, {"choose 3004 0", "click cancel"}, record, execution), 0);
    EXPECT_EQ(record, m_ids[0]);
    EXPECT_EQ(execution, -1);
}

// A group choice has two parts. The position row gives the record, which is the first one with
// that number, and the execution row gives the id of one record among those sharing it. Choosing
// row 1 in both lists therefore yields m_ids[1] as record and m_ids[3] as execution.
TEST_F(PositionConnectionTest, GroupTypeListsTheExecutionsOfTheClickedPosition) {
    CSpecification* spec = Fill(kSpcTypeGroupA);
    INT record = -1;
    INT execution = 5;
    EXPECT_EQ(Select(spec,
                     {[](HWND window) {
                          EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_POSCONNECT_EXECUTIONS)));
                          EXPECT_TRUE(Column(window, IDC_POSCONNECT_EXECUTIONS, 0).empty());
                      },
                      "cell 3004 1 0",
                      [](HWND window) {
                          EXPECT_EQ(Column(window, IDC_POSCONNECT_EXECUTIONS, 2), (Texts{"Bolt M12", "Bolt"}));
                          EXPECT_EQ(Column(window, IDC_POSCONNECT_EXECUTIONS, 3), (Texts{"01", "03"}));
                          trm::test::ExpectDialogPicture(window, "posconnect_group");
                      },
                      "choose 3006 1", "click ok"},
                     record, execution),
              1);
    EXPECT_EQ(record, m_ids[1]);
    EXPECT_EQ(execution, m_ids[3]);

    // The execution still holds m_ids[3] from the first round. Row 2 is position 3, and OK without
    // an execution row overwrites the old value with -1 instead of keeping it.
    EXPECT_EQ(Select(spec, {"cell 3004 2 0", "click ok"}, record, execution), 1);
    EXPECT_EQ(record, m_ids[0]);
    EXPECT_EQ(execution, -1) << "no execution row chosen";
}

// The click on row 1 lists the two executions of position 2, then the selection moves to row 2
// unnoticed. Left and Right must leave the old pair "2", "2" standing; Down must replace it with
// "3". Row 2 is already the last row, so the refill has to come from the key and not from a
// selection that moved.
TEST_F(PositionConnectionTest, NavigationKeysRefillTheExecutionListAndSideKeysDoNot) {
    CSpecification* spec = Fill(kSpcTypeGroupB);
    INT record = -1;
    INT execution = -1;
    // A selection made without a click notice: only a key can bring the execution list along.
    auto selectQuietly = [](HWND window) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        // Index -1 addresses all rows at once. With the state still zero, this clears selection
        // and focus everywhere before row 2 receives them.
        SendDlgItemMessageW(window, IDC_POSCONNECT_POSITIONS, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(&item));
        item.state = item.stateMask;
        SendDlgItemMessageW(window, IDC_POSCONNECT_POSITIONS, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&item));
    };
    Select(spec,
           {"cell 3004 1 0", selectQuietly, "focus 3004", "key left", "key right",
            [](HWND window) { EXPECT_EQ(Column(window, IDC_POSCONNECT_EXECUTIONS, 0), (Texts{"2", "2"})); },
            "key down", [](HWND window) { EXPECT_EQ(Column(window, IDC_POSCONNECT_EXECUTIONS, 0), (Texts{"3"})); },
            "click cancel"},
           record, execution);
}

// The lists keep the widths they are given: a caption or a text its column cuts ("Position" beside
// its image in 30 pixels, a long name) shows whole as the tip of the mouse resting on it; one
// that fits shows none.
TEST_F(PositionConnectionTest, CutCaptionsAndNamesShowWholeAsTips) {
    CSpecification* spec = NewSpec(kSpcTypeSimple);
    Add(spec, {{kSpcFieldPosition, TRMVariant(1)},
               {kSpcFieldName, TRMVariant(u"Flange 1-50-16 with its gasket, bolts and nuts")}});
    std::vector<std::string> tips;
    // Records whatever tip is showing at that moment, or an empty string for none. The clock is
    // moved on by 600 before each call, so that the tip has had its time to appear.
    const auto tip = [&](HWND) { tips.push_back(ShownTip()); };
    INT record = -1;
    INT execution = -1;
    Select(spec,
           {"hover 3004 header 0", "clock +600", tip, "hover 3004 header 1", "clock +600", tip, "hover 3004 0 2",
            "clock +600", tip, "click cancel"},
           record, execution);
    EXPECT_EQ(tips, (Texts{"Position", "", "Flange 1-50-16 with its gasket, bolts and nuts"}));
}

// No dialog steps are prepared here, so each call has to return 0 before it opens anything.
TEST_F(PositionConnectionTest, NullArgumentsAreRefused) {
    CSpecification* spec = Fill(kSpcTypeSimple);
    INT record = -1;
    INT execution = -1;
    EXPECT_EQ(SelectPositionRecordFromDlg(nullptr, &record, &execution), 0);
    EXPECT_EQ(SelectPositionRecordFromDlg(spec, nullptr, &execution), 0);
    EXPECT_EQ(SelectPositionRecordFromDlg(spec, &record, nullptr), 0);
}

TEST_F(PositionConnectionTest, ShowsInRussianFromItsTemplate) {
    CSpecification* spec = Fill(kSpcTypeGroupA);
    trm::SetUiLanguage(0x0419);
    INT record = -1;
    INT execution = -1;
    Select(spec,
           {[](HWND window) {
                WCHAR caption[64] = {};
                GetWindowTextW(window, caption, 64);
                EXPECT_EQ(trm::ToUtf8(caption), "Выберите позицию");
                trm::test::ExpectDialogPicture(window, "posconnect_ru");
            },
            "click cancel"},
           record, execution);
    // The language setting outlasts the dialog, so English is put back for the tests that follow.
    trm::SetUiLanguage(0x0409);
}

}  // namespace
}  // namespace bomsheet::test
