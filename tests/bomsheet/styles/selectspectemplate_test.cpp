// The select style dialog: the stored names of the current kind or of every kind, the built-in
// names that cannot be deleted, the deletion question, editing a stored style, help and the
// variant of a host with its own bill of materials.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "dialogtest.h"
#include "resource.h"
#include "specification/stylestorage.h"
#include "styles/selectspectemplate.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/defparams.h"
#include "tmtyp/stylemanager.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Reads the captions in the order the list shows them, which the tests compare as well. LB_GETTEXT
// takes no buffer size, so a caption must stay below 256 characters.
std::vector<std::string> ListedNames(HWND dialog) {
    std::vector<std::string> names;
    const auto count = static_cast<int>(SendDlgItemMessageW(dialog, 30040, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        SendDlgItemMessageW(dialog, 30040, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        names.push_back(trm::ToUtf8(text));
    }
    return names;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id));
}

// Counts the runs of EditDouble; SetUp sets it back to 0 for each test.
int gEdits = 0;
// Takes the place of the style editor's window. Start number 42 is a mark to look for in the
// stored style, and true reports the edit as accepted.
bool EditDouble(ISpecificationStyle* style) {
    ++gEdits;
    style->SetStartNumber(42);
    return true;
}

// Each test starts with three styles of kind 0, two under built-in names and one of the user's,
// and a fourth of kind 0x10000 that is listed only when every kind is shown.
class SelectStyleTest : public SpecTest {
protected:
    void SetUp() override {
        SpecTest::SetUp();
        gEdits = 0;
        SetStyleEditorRunner(EditDouble);
        for (const char16_t* name : {u"Simple", u"Group type B", u"Mine"})
            Store(name, 0);
        Store(u"Sheet style", 0x10000);
    }
    // The editor runner and the flags word are global, so they are put back here even for tests
    // that did not change them; otherwise they would carry over into the next test.
    void TearDown() override {
        SetStyleEditorRunner(nullptr);
        trm::SetFlagsWord(0);
        SpecTest::TearDown();
    }
    static void Store(LPCWSTR name, LONG kind) {
        // The style is saved under the kind that is current, so the kind is switched just for the
        // save and set back to 0 below, the kind the dialogs are opened with.
        gpTmStyleManager->setCurrent(kind, u"", 1.0, 0);
        ISpecificationStyle* style = NewSpcStyle();
        style->CreateDefault(kSpcTypeSimple);
        ASSERT_TRUE(SaveStyle(name, style));
        // NewSpcStyle hands over a reference that is given back once the style is stored.
        style->Release();
        gpTmStyleManager->setCurrent(0, u"", 1.0, 0);
    }
    // Queues the steps before the blocking DoModal. Nothing is appended, so the last step must
    // close the dialog; its result is returned for tests that expect IDOK.
    INT_PTR Run(CSelectSpecTemplate& dialog, const std::vector<DialogStep>& steps) {
        PlayDialog(Driver(), IDD_SELECTSTYLE, steps);
        BomsheetResourceScope resources;
        return dialog.DoModal();
    }
};

TEST_F(SelectStyleTest, PresetNameIsSelectedAndReturned) {
    CSelectSpecTemplate dialog(nullptr);
    dialog.SetStyleName(u"Simple");
    ASSERT_EQ(Run(dialog, {[](HWND window) {
                               // "Sheet style" is absent because it belongs to another kind. With
                               // a built-in name selected, editing (27728) is open but deleting
                               // (27701) is not.
                               EXPECT_EQ(ListedNames(window), (std::vector<std::string>{"Simple", "Group type B", "Mine"}));
                               EXPECT_TRUE(Enabled(window, 27728));
                               EXPECT_FALSE(Enabled(window, 27701)) << "a built-in name";
                               EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, 30033))) << "the help tool bar";
                           },
                           "click ok"}),
              IDOK);
    EXPECT_EQ(trm::ToUtf8(dialog.GetStyleName().GetString()), "Simple");
}

// Stored names that differ only in case are two styles: the preset one is selected, not its twin.
TEST_F(SelectStyleTest, PresetNameIsMatchedWithItsCase) {
    Store(u"Kits", 0);
    Store(u"kits", 0);
    // Both spellings are tried because a search that ignored case would stop at the same entry for
    // either and so still pass for one of them.
    for (const char16_t* preset : {u"kits", u"Kits"}) {
        CSelectSpecTemplate dialog(nullptr);
        dialog.SetStyleName(preset);
        ASSERT_EQ(Run(dialog, {"click ok"}), IDOK);
        EXPECT_EQ(trm::ToUtf8(dialog.GetStyleName().GetString()), trm::ToUtf8(preset));
    }
}

TEST_F(SelectStyleTest, TheHelpButtonShowsItsTip) {
    CSelectSpecTemplate dialog(nullptr);
    std::string shown;
    // The test clock is moved on by 600 after the hover instead of really waiting, and the tip is
    // read in a step of its own because it has to be on show at that moment.
    Run(dialog, {"hover 30033 57670", "clock +600", [&](HWND) { shown = ShownTip(); }, "click cancel"});
    EXPECT_EQ(shown, "Help");
}

TEST_F(SelectStyleTest, OnlyUserStylesAreDeletedAndOnlyAfterYes) {
    // No name is preset, so the dialog opens without a selection and both buttons start disabled.
    CSelectSpecTemplate dialog(nullptr);
    // The delete button is clicked twice: after "no" the style must still be there to be asked
    // about again, and only "yes" removes it. The selection goes with the deleted entry, which
    // disables the button again.
    Run(dialog, {[](HWND window) {
                     EXPECT_FALSE(Enabled(window, 27728)) << "nothing selected";
                     EXPECT_FALSE(Enabled(window, 27701));
                 },
                 "choose 30040 \"Group type B\"", [](HWND window) { EXPECT_FALSE(Enabled(window, 27701)); },
                 "choose 30040 \"Mine\"", [](HWND window) { EXPECT_TRUE(Enabled(window, 27701)); }, "click 27701",
                 "answer \"Remove specification \\\"Mine\\\"?\" no", "click 27701",
                 "answer \"Remove specification \\\"Mine\\\"?\" yes",
                 [](HWND window) {
                     EXPECT_EQ(ListedNames(window), (std::vector<std::string>{"Simple", "Group type B"}));
                     EXPECT_FALSE(Enabled(window, 27701));
                 },
                 "click cancel"});
    // The list could drop the name on its own, so the storage is asked too.
    EXPECT_EQ(LoadStoredStyle(u"Mine"), nullptr);
}

// The seed's default style is stored under its English name: a Russian session shows it in
// Russian, still cannot delete it, and chooses it under the name it is stored under.
TEST_F(SelectStyleTest, DefaultStylesShowInTheSessionsLanguageAndStayBuiltIn) {
    // 0x0419 is Russian. The language is global: it is set before the dialog is built and returned
    // to English, 0x0409, before the results are checked.
    trm::SetUiLanguage(0x0419);
    CSelectSpecTemplate dialog(nullptr);
    dialog.SetStyleName(u"Simple");
    ASSERT_EQ(Run(dialog, {[](HWND window) {
                               // "Mine" has no translation and shows as stored.
                               EXPECT_EQ(ListedNames(window), (std::vector<std::string>{"Простая", "Групповая тип B", "Mine"}));
                               EXPECT_FALSE(Enabled(window, 27701)) << "the default style, in Russian too";
                           },
                           "choose 30040 \"Групповая тип B\"", [](HWND window) { EXPECT_FALSE(Enabled(window, 27701)); },
                           "choose 30040 \"Простая\"", "click ok"}),
              IDOK);
    trm::SetUiLanguage(0x0409);
    // "Простая" was chosen, yet the name returned is the stored "Simple", which works in any
    // language of the session.
    EXPECT_EQ(trm::ToUtf8(dialog.GetStyleName().GetString()), "Simple");
    ISpecificationStyle* kept = LoadStoredStyle(u"Simple");
    ASSERT_NE(kept, nullptr);
    kept->Release();
}

// A person's style stored under the Russian name of a built-in one (before such names were refused)
// is told from the built-in style by its stored name, not by the caption both show: it is deleted,
// the built-in one stays.
TEST_F(SelectStyleTest, APersonsStyleUnderABuiltInCaptionCanBeDeleted) {
    // Stored last, so it comes last in the list: "Simple" shows as "Простая" at index 0 and this
    // style shows the same caption at index 3. The steps therefore choose by index, as the caption
    // would fit both.
    Store(u"Простая", 0);
    trm::SetUiLanguage(0x0419);
    CSelectSpecTemplate dialog(nullptr);
    Run(dialog, {[](HWND window) {
                     EXPECT_EQ(ListedNames(window),
                               (std::vector<std::string>{"Простая", "Групповая тип B", "Mine", "Простая"}));
                 },
                 "choose 30040 0", [](HWND window) { EXPECT_FALSE(Enabled(window, 27701)) << "the built-in one"; },
                 "choose 30040 3", [](HWND window) { EXPECT_TRUE(Enabled(window, 27701)) << "the person's one"; },
                 "click 27701", "answer \"Простая\" yes", "click cancel"});
    trm::SetUiLanguage(0x0409);
    // The two stored names are checked separately: the Russian one is gone and "Simple" still
    // loads.
    EXPECT_EQ(LoadStoredStyle(u"Простая"), nullptr);
    ISpecificationStyle* kept = LoadStoredStyle(u"Simple");
    ASSERT_NE(kept, nullptr);
    kept->Release();
}

// The template new specifications take can be deleted, but not without the person being told
// what they take from then on.
TEST_F(SelectStyleTest, DeletingTheTemplateInUseSaysWhatFollows) {
    // Value 5042 holds the name of the template that new specifications take. With "Mine" there,
    // deleting it brings up the longer question in place of the usual one.
    gpTmDefParamManager->setValue(5042, TRMVariant(u"Mine"));
    CSelectSpecTemplate dialog(nullptr);
    Run(dialog, {"choose 30040 \"Mine\"", "click 27701",
                 "answer \"\\\"Mine\\\" is the template new specifications take: once it is deleted they take the "
                 "default style \\\"Simple\\\". Delete it?\" yes",
                 "click cancel"});
    // Steps left over, such as an answer to a question that never came up, fail the test here and
    // are printed.
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    EXPECT_EQ(LoadStoredStyle(u"Mine"), nullptr);
}

// A database that cannot be written keeps the template a deletion was asked of: the database
// says why, and the list still shows the template, which is still there.
TEST_F(SelectStyleTest, ATemplateTheDatabaseDidNotDeleteStaysListed) {
    // A database in a file takes the place of the fixture's, since the test needs one whose file
    // can be made read-only. Only "Mine" is stored in it; the "Simple" listed below is the seeded
    // default style.
    const std::string path = TempDir() + "/styles.db";
    ITmDatabase* database = nullptr;
    ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database), S_OK);
    trmSetPlatformDatabase(database);
    // The platform holds its own reference, so the local one is released at once.
    database->Release();
    Store(u"Mine", 0);
    // The file is locked only after "Mine" is stored. Opening it again then gives S_FALSE instead
    // of S_OK, but still a database that can be read and set as the platform's.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database), S_FALSE);
    trmSetPlatformDatabase(database);
    database->Release();
    CSelectSpecTemplate dialog(nullptr);
    // Two messages are answered: the usual question, then the report that the change was not
    // stored. The name must still be listed after both.
    Run(dialog, {"choose 30040 \"Mine\"", "click 27701", "answer \"Remove specification \\\"Mine\\\"?\" yes",
                 "answer \"did not store the change\" ok",
                 [](HWND window) { EXPECT_EQ(ListedNames(window), (std::vector<std::string>{"Simple", "Mine"})); },
                 "click cancel"});
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    ISpecificationStyle* kept = LoadStoredStyle(u"Mine");
    ASSERT_NE(kept, nullptr);
    kept->Release();
}

TEST_F(SelectStyleTest, ShowAllListsEveryKindAndOkNeedsASelection) {
    CSelectSpecTemplate dialog(nullptr);
    // OK without a selection only brings up the message; the dialog stays open for the steps after
    // it. Showing every kind gives 3 + 1 = 4 names, and switching that off returns to 3.
    Run(dialog, {"click ok", "answer \"Select specification type\" ok", "check 27765 on",
                 [](HWND window) { EXPECT_EQ(ListedNames(window).size(), 4u); }, "check 27765 off",
                 [](HWND window) { EXPECT_EQ(ListedNames(window).size(), 3u); }, "key f1", "click cancel"});
    EXPECT_EQ(EventsOf("help"), std::vector<std::string>{"TRM_HELP_SPECIFICATION_SELECTSTYLE"});
}

TEST_F(SelectStyleTest, EditStoresTheEditedStyleButNeverOneItCannotRead) {
    // Attach takes over the reference returned, so the record is released with the pointer. It
    // stays open through the whole test to be read again at the end.
    TObjPtr<IDBElement> record;
    record.Attach(OpenStyleRecord(u"Future", true));
    record->setValueText(u"TMSTREAM:010003000000000000");
    record->commit();
    CSelectSpecTemplate dialog(nullptr);
    Run(dialog, {"choose 30040 \"Mine\"", "click 27728", "choose 30040 \"Future\"", "click 27728",
                 "answer \"The specification template \\\"Future\\\" could not be read (it is damaged or was saved by "
                 "a newer version): it is not edited and stays as it is.\" ok",
                 "click cancel"});
    EXPECT_TRUE(Driver().PlayedOut()) << Driver().Leftover();
    // Edit was clicked for both styles but the editor ran once, for "Mine": "Future" was turned
    // away before the editor was reached.
    EXPECT_EQ(gEdits, 1);
    ISpecificationStyle* mine = LoadStoredStyle(u"Mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetStartNumber(), 42);
    mine->Release();
    // The record's text must be exactly what was written at the start, so the refused edit saved
    // nothing over it.
    TrmStringW value;
    record->getValueText(value);
    EXPECT_EQ(trm::ToUtf8(value.GetString()), "TMSTREAM:010003000000000000");
}

TEST_F(SelectStyleTest, HostWithItsOwnBillOfMaterialsHidesShowAllAndHelp) {
    // The flag has to be set before the dialog opens; TearDown clears it. F1 is pressed as well,
    // because hiding the help button alone would not show that the key is silent.
    trm::SetFlagsWord(0x400000);
    CSelectSpecTemplate dialog(nullptr);
    Run(dialog, {[](HWND window) {
                     EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, 27765)));
                     EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, 30033)));
                 },
                 "key f1", "click cancel"});
    EXPECT_TRUE(EventsOf("help").empty());
}

// One language to show the dialog in: the suffix completes the name of the reference picture, as
// in "selectstyle_ru".
struct Language {
    LANGID id;
    const char* suffix;
    const char* caption;
};

TEST_F(SelectStyleTest, ShowsInEnglishAndRussian) {
    for (const Language& language : {Language{0x0409, "en", "Select specification template"},
                                     Language{0x0419, "ru", "Выбор шаблона спецификации"}}) {
        trm::SetUiLanguage(language.id);
        CSelectSpecTemplate dialog(nullptr);
        dialog.SetStyleName(u"Mine");
        // The language is captured by value, so the step has its own copy of the caption and
        // suffix.
        Run(dialog, {[language](HWND window) {
                         WCHAR text[128] = {};
                         GetWindowTextW(window, text, 128);
                         EXPECT_EQ(trm::ToUtf8(text), language.caption);
                         trm::test::ExpectDialogPicture(window, std::string("selectstyle_") + language.suffix);
                     },
                     "click cancel"});
    }
    // Back to English, since the loop ends in Russian and the setting outlives the test.
    trm::SetUiLanguage(0x0409);
}

}  // namespace
}  // namespace bomsheet::test
