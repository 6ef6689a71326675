// The title-block fields dialog and the style editor's "Add partition" and "Add field"
// dialogs, driven through the user driver; each shows in English and Russian from its template.
#include <gtest/gtest.h>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "dialogtest.h"
#include "resource.h"
#include "specification/drawingrecord.h"
#include "specification/titlefields.h"
#include "styles/insertfielddlg.h"
#include "styles/insertpartitiondlg.h"
#include "styles/specnamedlg.h"
#include "win/resource.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Feeds scripted steps to three modal dialogs and checks what their getters return once each one
// has closed. A test first loads the dialog object with existing fields or entries, then gives Run
// a list of steps: strings are commands for the driver, and callbacks receive the open window so
// that control states can be checked midway. The dialog object outlives its window, so results are
// read after Run returns. The last test switches the shared UI language and sets English back,
// since the other tests pick list entries and answer messages by their English text.
bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id));
}

class SmallDialogTest : public SpecTest {
protected:
    // DoModal returns only when the dialog has closed, so the steps are handed to the driver first
    // and the last of them has to close the window.
    template <class Dialog>
    INT_PTR Run(Dialog& dialog, UINT templateId, const std::vector<DialogStep>& steps) {
        PlayDialog(Driver(), templateId, steps);
        // A local scope, destroyed only after DoModal has produced its result, so it covers the
        // whole life of the window.
        BomsheetResourceScope resources;
        return dialog.DoModal();
    }
    // Flattens each field to "Key=Value" paired with its check state, so one comparison covers all
    // three; an empty value leaves the text ending in '='.
    static std::vector<std::pair<std::string, INT>> Fields(const CSpecNameDlg& dialog) {
        std::vector<std::pair<std::string, INT>> fields;
        // GetNextField moves the position on through its reference; zero ends the walk, and a zero
        // first position gives an empty list.
        for (INT position = dialog.GetFirstFieldPosition(); position;) {
            SpcTitleField field;
            INT checked = 0;
            dialog.GetNextField(position, field, checked);
            fields.emplace_back(trm::ToUtf8(field.Key.GetString()) + "=" + trm::ToUtf8(field.Value.GetString()), checked);
        }
        return fields;
    }
};

TEST_F(SmallDialogTest, TitleBlockFieldsAreCheckedEditedAndReadBack) {
    CSpecNameDlg dialog(nullptr);
    // Fields are matched by key: Designation and Approve land in fields the dialog already has,
    // while Version is added behind them.
    dialog.SetField(MakeTitleField(u"Designation", u"AB.123"), 1);
    dialog.SetField(MakeTitleField(u"Approve", u"Ivanov"), 0);
    dialog.SetField(MakeTitleField(u"Version", u"2"), 1);
    const INT_PTR result = Run(dialog, IDD_SPECNAME,
                               {[](HWND window) {
                                    EXPECT_EQ(ItemText(window, 30027), "AB.123");
                                    // A field's edit is disabled while its check box is off. 27813
                                    // is the Author edit with check box 27790, and Author starts
                                    // checked because nothing was set for it.
                                    EXPECT_TRUE(Enabled(window, 27813));
                                    EXPECT_FALSE(Enabled(window, 27817)) << "Approve came unchecked";
                                    EXPECT_EQ(ItemText(window, 27817), "Ivanov");
                                },
                                "set 27813 \"Petrov\"", "check 27790 off",
                                [](HWND window) { EXPECT_FALSE(Enabled(window, 27813)); }, "set 27823 \"XX.1\"",
                                "click ok"});
    ASSERT_EQ(result, IDOK);
    const auto fields = Fields(dialog);
    // The 23 fields the dialog has by itself plus Version, which it was given.
    ASSERT_EQ(fields.size(), 24u);
    // Never set and never touched: such a field comes back empty and checked.
    EXPECT_EQ(fields[0], std::make_pair(std::string("DrawingName="), 1));
    EXPECT_EQ(fields[1], std::make_pair(std::string("Designation=AB.123"), 1));
    EXPECT_EQ(fields[2], std::make_pair(std::string("Author=Petrov"), 0)) << "unchecked keeps the text it shows";
    EXPECT_EQ(fields[7], std::make_pair(std::string("Approve=Ivanov"), 0));
    EXPECT_EQ(fields[22], std::make_pair(std::string("Reference#=XX.1"), 1));
    EXPECT_EQ(fields[23], std::make_pair(std::string("Version=2"), 0)) << "a field without controls ends unchecked";
}

TEST_F(SmallDialogTest, TitleBlockClosedWithItsCloseBoxChangesNothing) {
    CSpecNameDlg dialog(nullptr);
    // 30027 is the Designation edit, so the typed text would show up in the second field if
    // closing the box stored anything.
    EXPECT_EQ(Run(dialog, IDD_SPECNAME, {"set 30027 \"typed\"", "close"}), IDCANCEL);
    const auto fields = Fields(dialog);
    ASSERT_EQ(fields.size(), 23u);
    for (const auto& [field, checked] : fields) {
        // The text holds at least the '=', so back() has a character to read.
        EXPECT_EQ(field.back(), '=') << field;
        EXPECT_EQ(checked, 1) << field;
    }
}

TEST_F(SmallDialogTest, AddPartitionOffersTheMissingStandardOnesOrAUserPartition) {
    CInsertPartitionDlg dialog(nullptr);
    dialog.AddExisting(0, u"Documentation", 0);
    dialog.AddExisting(3, u"Parts", 1);
    dialog.AddExisting(101, u"Tools", 1);
    // OK is pressed three times. With an empty name and with the taken name "Tools" a message
    // appears and the dialog stays open; "tools" differs in case, passes, and closes it.
    const INT_PTR result = Run(dialog, IDD_INSERTPARTITION,
                               {[](HWND window) {
                                    // Documentation (0) and Parts (3) are already present, so they
                                    // are missing from the list and six entries remain.
                                    EXPECT_EQ(SendDlgItemMessageW(window, 30040, LB_GETCOUNT, 0, 0), 6);
                                    // The name edit 30039 and the list 30040 exclude each other:
                                    // 27716 enables the edit and disables the list.
                                    EXPECT_FALSE(Enabled(window, 30039));
                                },
                                "check 27716 on", [](HWND window) { EXPECT_FALSE(Enabled(window, 30040)); },
                                "click ok", "answer \"Input partition name\" ok", "set 30039 \"Tools\"", "click ok",
                                "answer \"Partition already exist\" ok", "set 30039 \"tools\"", "check 27707 on",
                                "click ok"});
    ASSERT_EQ(result, IDOK);
    // A user partition has no standard id; -1 tells the caller to go by the name.
    EXPECT_EQ(dialog.GetPartitionId(), -1);
    EXPECT_EQ(trm::ToUtf8(dialog.GetPartitionName()), "tools") << "the comparison is case-sensitive";
    EXPECT_EQ(dialog.GetHasLeaders(), 1);

    CInsertPartitionDlg standard(nullptr);
    EXPECT_EQ(Run(standard, IDD_INSERTPARTITION, {"choose 30040 \"Materials\"", "click ok"}), IDOK);
    EXPECT_EQ(standard.GetPartitionId(), 6);
    // The leaders box was not touched here, so the 1 comes with the choice of Materials.
    EXPECT_EQ(standard.GetHasLeaders(), 1);
}

TEST_F(SmallDialogTest, AddPartitionWithEveryStandardOnePresentOffersOnlyAUserOne) {
    CInsertPartitionDlg dialog(nullptr);
    for (INT i = 0; i < GetStandardPartitionCount(); ++i)
        dialog.AddExisting(GetStandardPartition(i).id, LoadModuleString(GetStandardPartition(i).caption), 1);
    const std::string longName(200, 'p');
    const INT_PTR result = Run(dialog, IDD_INSERTPARTITION,
                               {[](HWND window) {
                                    // With no standard partition left to offer, the user choice
                                    // comes already checked, which is why the script types a name
                                    // without checking 27716 first.
                                    EXPECT_EQ(IsDlgButtonChecked(window, 27716), BST_CHECKED);
                                    EXPECT_FALSE(Enabled(window, 27715));
                                },
                                "set 30039 \"" + longName + "\"", "click ok"});
    ASSERT_EQ(result, IDOK);
    // A name of 200 characters is cut to 127 without a message; the dialog still ends with OK.
    EXPECT_EQ(trm::ToUtf8(dialog.GetPartitionName()), longName.substr(0, 127));
}

TEST_F(SmallDialogTest, AddFieldReturnsTheChosenStandardFieldsInListOrder) {
    CInsertField dialog(nullptr);
    for (INT id : {0, 4, 5})
        dialog.AddExisting(id, id == 4 ? u"Mark" : id == 5 ? u"Name" : u"Partition", 9, 0);
    // Each choose step toggles an entry of the multiple-selection list, so the three picks after
    // Format add up instead of replacing each other.
    const INT_PTR result =
        Run(dialog, IDD_INSERTFIELD,
            {"choose 30040 \"Format\"", "choose 30040 \"Count\"", "choose 30040 \"Material\"", "choose 30040 \"Zone\"",
             "check 27719 off", "click ok"});
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(dialog.GetChosenCount(), 3);
    // The first entry (Format) came selected: choosing it unselected it.
    EXPECT_EQ(trm::ToUtf8(dialog.GetChosenName(0)), "Zone");
    // Count was picked before Zone but comes after it: the results follow the list, not the order
    // of the picks.
    EXPECT_EQ(trm::ToUtf8(dialog.GetChosenName(1)), "Count");
    EXPECT_EQ(trm::ToUtf8(dialog.GetChosenName(2)), "Material");
    EXPECT_EQ(dialog.GetChosenId(1), 6);
    EXPECT_EQ(dialog.GetChosenType(1), 3);
    // The bool selects one of two show flags; with 27719 unchecked the flag for false is 0 while
    // the one for true stays 1.
    EXPECT_EQ(dialog.GetChosenShow(1, true), 1);
    EXPECT_EQ(dialog.GetChosenShow(1, false), 0);
    EXPECT_EQ(dialog.GetChosenWidth(2, true), 150);
    // Index 3 is one past the three chosen fields: the getters answer -1, an empty name and width
    // 0 instead of reading beyond the end.
    EXPECT_EQ(dialog.GetChosenId(3), -1);
    EXPECT_EQ(trm::ToUtf8(dialog.GetChosenName(3)), "");
    EXPECT_EQ(dialog.GetChosenWidth(3, false), 0);
}

TEST_F(SmallDialogTest, AddFieldRefusesAUserFieldWithoutTypeOrWithATakenName) {
    CInsertField dialog(nullptr);
    dialog.AddExisting(1000, u"Supplier", 9, 0);
    // The first OK breaks two rules, no type and a taken name, and the message is about the type:
    // that check comes first. Only after "Real" is chosen does the name get refused.
    const INT_PTR result = Run(dialog, IDD_INSERTFIELD,
                               {"check 27716 on", "set 30039 \"Supplier\"", "click ok", "answer \"Set field type\" ok",
                                "choose 30038 \"Real\"", "click ok", "answer \"Field already exist\" ok",
                                // Stored without its leading dot, ".Supplier" would be a second "Supplier".
                                "set 30039 \".Supplier\"", "click ok", "answer \"Field already exist\" ok",
                                "set 30039 \"Price\"", "click ok"});
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(dialog.GetChosenCount(), 1);
    EXPECT_EQ(dialog.GetChosenId(0), -1);
    EXPECT_EQ(trm::ToUtf8(dialog.GetChosenName(0)), "Price");
    EXPECT_EQ(dialog.GetChosenType(0), 3);
    // No step sets a width, so 100 is what a new user field starts with.
    EXPECT_EQ(dialog.GetChosenWidth(0, true), 100);
}

struct Language {
    LANGID id;
    const char* suffix;
};
// The order must match the rows of the captions table, because one index reads both; the suffix
// ends the name of the expected picture.
constexpr Language kLanguages[] = {{0x0409, "en"}, {0x0419, "ru"}};

TEST_F(SmallDialogTest, DialogsShowInEnglishAndRussian) {
    // Rows are languages, columns are the dialogs in the order they are run below.
    const char* captions[][3] = {{"Document header", "Add partition", "Add field"},
                                 {"Заголовок документа", "Добавить раздел", "Добавить поле"}};
    for (int l = 0; l < 2; ++l) {
        // Set before the dialogs are run, so that each takes its texts in this language.
        trm::SetUiLanguage(kLanguages[l].id);
        const std::string suffix = kLanguages[l].suffix;
        // Builds a checking step and a closing step. The inner callback copies name and caption
        // because it is played after this lambda has returned.
        auto picture = [&](const std::string& name, const char* caption, const char* close = "click cancel") {
            return std::vector<DialogStep>{[name, caption](HWND window) {
                                               WCHAR text[128] = {};
                                               GetWindowTextW(window, text, 128);
                                               EXPECT_EQ(trm::ToUtf8(text), caption);
                                               trm::test::ExpectDialogPicture(window, name);
                                           },
                                           close};
        };
        CSpecNameDlg names(nullptr);
        Run(names, IDD_SPECNAME, picture("specname_" + suffix, captions[l][0], "close"));
        CInsertPartitionDlg partition(nullptr);
        Run(partition, IDD_INSERTPARTITION, picture("insertpartition_" + suffix, captions[l][1]));
        CInsertField field(nullptr);
        Run(field, IDD_INSERTFIELD, picture("insertfield_" + suffix, captions[l][2]));
    }
    // The language outlives this test, so English has to be put back for whatever runs next.
    trm::SetUiLanguage(0x0409);
}

}  // namespace
}  // namespace bomsheet::test
