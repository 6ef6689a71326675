// The small dialogs of the specification: the broken file link and record removal questions,
// the name input and the new execution of the style editor, driven through the user driver and
// shown in English and Russian from their templates.
#include <gtest/gtest.h>

#include "bomsheetmodule.h"
#include "bomsheettest.h"
#include "dialogtest.h"
#include "resource.h"
#include "specification/specstyle.h"
#include "specification/stylestorage.h"
#include "styles/breakedlinkdlg.h"
#include "styles/changenamedlg.h"
#include "styles/insertperformancedlg.h"
#include "styles/removespcitemdlg.h"
#include "styles/styledlg.h"
#include "win/resource.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// Narrowed to UTF-8 so that results compare with plain literals and print readably when an
// expectation fails.
std::string Utf8(const TrmStringW& text) {
    return trm::ToUtf8(text.GetString());
}

class SpecQuestionTest : public SpecTest {};

TEST_F(SpecQuestionTest, BrokenLinkShowsTheShortenedPathAndAnswersTheChoice) {
    // Seven parts, of which the middle three are cut: the drive and "Users" stay in front, "Pump
    // station", "Parts" and the file name stay at the end, and "..." replaces
    // "Engineer\Documents\Projects". The dialog adds the quotes.
    const LPCWSTR path = u"C:\\Users\\Engineer\\Documents\\Projects\\Pump station\\Parts\\impeller.ipt";
    // PlayDialog only queues the steps for the next dialog with this id. It has to come before the
    // modal call, which returns only once the dialog is closed.
    PlayDialog(Driver(), IDD_BREAKEDLINK,
               {[](HWND window) {
                    EXPECT_EQ(ItemText(window, IDC_BREAKEDLINK_PATH), "\"C:\\Users\\...\\Pump station\\Parts\\impeller.ipt\"");
                    EXPECT_EQ(IsDlgButtonChecked(window, IDC_LEAVE_LINK), BST_CHECKED);
                },
                "check 27715 on", "click ok"});
    EXPECT_EQ(AskBreakLink(path), 0);
    PlayDialog(Driver(), IDD_BREAKEDLINK, {"check 27717 on", "click ok"});
    EXPECT_EQ(AskBreakLink(path), 2);
    // The first choice is ticked before Cancel. An answer of 0 would mean that Cancel had let the
    // ticked button through.
    PlayDialog(Driver(), IDD_BREAKEDLINK, {"check 27715 on", "click cancel"});
    EXPECT_EQ(AskBreakLink(path), 1) << "Cancel leaves the link";
}

TEST_F(SpecQuestionTest, RemoveItemOpensOnThePresetAndCancelAnswersFour) {
    // Presets 0, 1 and 2 tick "remove item", "remove all" and "leave item" at the opening. Preset
    // 4 ticks nothing, and a plain OK then answers 1. Cancel answers 4 even though a button is
    // ticked.
    struct Case {
        INT preset;
        int checkedAtOpen;  // 0: none
        const char* step;
        INT answer;
    } cases[] = {
        {2, IDC_LEAVE_ITEM, "click ok", 2},
        {0, IDC_REMOVE_ITEM, "check 27718 on", 3},
        {4, 0, "click ok", 1},
        {1, IDC_REMOVE_ALL_ITEMS, "click cancel", 4},
    };
    for (const Case& c : cases) {
        std::vector<DialogStep> steps{[&c](HWND window) {
            EXPECT_EQ(ItemText(window, IDC_REMOVESPCITEM_QUESTION), "Bolt M12 is gone");
            // The walk relies on the radio buttons having consecutive ids. With checkedAtOpen 0 no
            // id matches, so each button is expected to be clear.
            for (int id = IDC_REMOVE_ITEM; id <= IDC_LEAVE_ALL_ITEMS; ++id)
                EXPECT_EQ(IsDlgButtonChecked(window, id) == BST_CHECKED, id == c.checkedAtOpen) << c.preset << " " << id;
        }};
        steps.emplace_back(c.step);
        // A "check" step leaves the dialog open and needs an OK after it. The "click" steps close
        // the dialog by themselves.
        if (std::string(c.step).rfind("check", 0) == 0)
            steps.emplace_back("click ok");
        PlayDialog(Driver(), IDD_REMOVESPCITEM, steps);
        EXPECT_EQ(RemoveSpcItemQuestion(u"Bolt M12 is gone", c.preset), c.answer) << "preset " << c.preset;
    }
}

TEST_F(SpecQuestionTest, NameInputRefusesATakenNameButNotOneDifferingInCase) {
    SpcNameRequest request;
    request.caption = u"Save style";
    request.label = u"Style name:";
    request.name = u"GOST";
    request.taken.Add(u"GOST");
    request.taken.Add(u"Plant");
    // The first OK sends the unchanged "GOST", which is in the taken list, so the message appears
    // and the dialog stays open. "plant" then passes beside the taken "Plant", because the
    // comparison respects case.
    PlayDialog(Driver(), IDD_CHANGENAME,
               {[](HWND window) {
                    EXPECT_EQ(ItemText(window, IDC_CHANGENAME_LABEL), "Style name:");
                    EXPECT_EQ(ItemText(window, IDC_CHANGENAME_EDIT), "GOST");
                    WCHAR caption[64] = {};
                    GetWindowTextW(window, caption, 64);
                    EXPECT_EQ(trm::ToUtf8(caption), "Save style");
                },
                "click ok", "answer \"\\\"GOST\\\" already exist, please input another.\" ok", "set 30039 \"plant\"",
                "click ok"});
    EXPECT_EQ(RunChangeNameDialog(request), IDOK);
    EXPECT_EQ(Utf8(request.name), "plant");

    // Text typed before Cancel must not reach the request, so the caller's name is still "kept".
    request.name = u"kept";
    PlayDialog(Driver(), IDD_CHANGENAME, {"set 30039 \"typed\"", "click cancel"});
    EXPECT_EQ(RunChangeNameDialog(request), IDCANCEL);
    EXPECT_EQ(Utf8(request.name), "kept");

    // A field's name is checked against the other columns of its style as the style keeps names:
    // ".Name" is the "Name" already there, while the field's own name is no other's.
    CSpecificationStyle style;
    style.InsertColumn(0, kSpcFieldName, u"Name", TRMVT_TEXT, 0);
    style.InsertColumn(1, 1001, u"Supplier", TRMVT_TEXT, 0);
    SpcNameRequest field;
    field.name = u"Supplier";
    // The taken list stays empty here, so the refusal of ".Name" can come only from the style's
    // columns.
    field.columns = &style;
    // The column being renamed. Without it the unchanged "Supplier" would count as a twin of
    // itself.
    field.column = 1001;
    PlayDialog(Driver(), IDD_CHANGENAME,
               {"set 30039 \".Name\"", "click ok", "answer \"\\\".Name\\\" already exist\" ok", "set 30039 \"Supplier\"",
                "click ok"});
    EXPECT_EQ(RunChangeNameDialog(field), IDOK);
    EXPECT_EQ(Utf8(field.name), "Supplier");
    // The request hands back the text as typed, leading dot included.
    PlayDialog(Driver(), IDD_CHANGENAME, {"set 30039 \".Vendor\"", "click ok"});
    EXPECT_EQ(RunChangeNameDialog(field), IDOK);
    EXPECT_EQ(Utf8(field.name), ".Vendor");
}

TEST_F(SpecQuestionTest, NewPerformanceOffersFreeNumbersAndChecksTheTypedOne) {
    SpcPerformanceRequest request;
    // Numbers run from 0 to 99, so three used ones leave 97 in the list. It starts 2, 3, 4, 6: the
    // first free number, "02", is offered at the opening, and index 3 holds "06" because 5 is
    // skipped.
    for (INT used : {0, 1, 5})
        request.used.Add(used);
    // Each bad number meets its own message and leaves the dialog open: "x" is no number, 120 is
    // above 99, and 5 is in the used list. " 7" is accepted, loses its blank and is padded to
    // "07".
    PlayDialog(Driver(), IDD_INSERTPERFORMANCE,
               {[](HWND window) {
                    ASSERT_EQ(SendDlgItemMessageW(window, IDC_PERFORMANCE_NUMBER, CB_GETCOUNT, 0, 0), 97);
                    EXPECT_EQ(ItemText(window, IDC_PERFORMANCE_NUMBER), "02");
                    // CB_GETLBTEXT is given no buffer size, so the buffer itself must be large
                    // enough for the item and its terminating zero.
                    WCHAR item[8] = {};
                    SendDlgItemMessageW(window, IDC_PERFORMANCE_NUMBER, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
                    EXPECT_EQ(trm::ToUtf8(item), "06");
                },
                "set 30038 \"x\"", "click ok", "answer \"Set performance number between 0 and 99.\" ok",
                "set 30038 \"120\"", "click ok", "answer \"Max performance number is 99.\" ok", "set 30038 \"5\"",
                "click ok", "answer \"Performance already exist\" ok", "set 30038 \" 7\"", "set 30039 \"ab\"",
                "click ok"});
    EXPECT_EQ(RunInsertPerformanceDialog(request), IDOK);
    EXPECT_EQ(Utf8(request.number), "07");
    EXPECT_EQ(Utf8(request.letter), "a") << "the letter takes one character";
}

TEST_F(SpecQuestionTest, ChangedPerformanceKeepsItsNumberAndEditsTheLetter) {
    SpcPerformanceRequest request;
    // A number already in the request makes this a change and not an addition: the number box is
    // disabled and only the letter can be edited.
    request.number = u"03";
    request.letter = u"A";
    PlayDialog(Driver(), IDD_INSERTPERFORMANCE,
               {[](HWND window) {
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_PERFORMANCE_NUMBER)));
                    EXPECT_EQ(ItemText(window, IDC_PERFORMANCE_NUMBER), "03");
                    EXPECT_EQ(ItemText(window, IDC_PERFORMANCE_LETTER), "A");
                },
                "set 30039 \"B\"", "click ok"});
    EXPECT_EQ(RunInsertPerformanceDialog(request), IDOK);
    EXPECT_EQ(Utf8(request.number), "03");
    EXPECT_EQ(Utf8(request.letter), "B");
}

TEST_F(SpecQuestionTest, StyleEditorSavesUnderANameAndAddsAnExecutionThroughTheDialogs) {
    // No doubles are installed in this test, so the editor opens the real execution and name
    // dialogs, each with a script of its own.
    ISpecificationStyle* style = NewSpcStyle();
    style->CreateDefault(kSpcTypeGroupA);
    const INT executions = style->GetExecutionCount();
    PlayDialog(Driver(), IDD_SPCSTYLE,
               {"click 8", "click ok"});  // "Add" on the document page: the dialog below answers it
    PlayDialog(Driver(), IDD_INSERTPERFORMANCE, {"set 30038 \"42\"", "set 30039 \"b\"", "click ok"});
    // Two scripts wait for the same dialog id and are played in the order queued: the first editor
    // run adds an execution and ends with OK, the second saves under a name and ends with Cancel.
    PlayDialog(Driver(), IDD_SPCSTYLE, {"click 27713", "click cancel"});
    PlayDialog(Driver(), IDD_CHANGENAME, {"set 30039 \"Plant kits\"", "click ok"});
    ISpecificationStyle* edited = nullptr;
    EXPECT_EQ(RunStyleEditor(nullptr, style, &edited), IDOK);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetExecutionCount(), executions + 1);
    SpcExecution added;
    // The new execution is expected last in the list, at index count - 1.
    ASSERT_TRUE(edited->GetExecution(edited->GetExecutionCount() - 1, added));
    EXPECT_EQ(added.number, 42);
    EXPECT_EQ(added.letter, u'b');
    // The caller owns the style handed back after OK. It is released before the same variable goes
    // into the next run.
    edited->Release();
    // Cancel closes the editor, yet the save made inside it stands, as the lookup in the store
    // shows.
    EXPECT_EQ(RunStyleEditor(nullptr, style, &edited), IDCANCEL);
    ISpecificationStyle* stored = LoadStoredStyle(u"Plant kits");
    ASSERT_NE(stored, nullptr) << "Save stored the style under the typed name";
    stored->Release();
    style->Release();
}

TEST_F(SpecQuestionTest, DialogsShowInEnglishAndRussian) {
    struct Shown {
        UINT id;
        const char* name;
        // Indexed in the order of the languages array below: 0 is English, 1 is Russian.
        const char* captions[2];
    } shown[] = {
        {IDD_BREAKEDLINK, "breakedlink", {"Warning", "Предупреждение"}},
        {IDD_REMOVESPCITEM, "removespcitem", {"Remove item question", "Отсутствуют объекты чертежа"}},
        {IDD_CHANGENAME, "changename", {"Input", "Введите"}},
        {IDD_INSERTPERFORMANCE, "insertperformance", {"Add performance", "Добавить исполнение"}},
    };
    const std::pair<LANGID, const char*> languages[] = {{0x0409, "en"}, {0x0419, "ru"}};
    for (int l = 0; l < 2; ++l) {
        // Set before the dialog opens, as its texts are loaded in the language current at that
        // moment.
        trm::SetUiLanguage(languages[l].first);
        for (const Shown& s : shown) {
            // Capturing by reference is sound here because the dialog opens and closes within the
            // same turn of the loop.
            PlayDialog(Driver(), s.id,
                       {[&](HWND window) {
                            WCHAR caption[128] = {};
                            GetWindowTextW(window, caption, 128);
                            EXPECT_EQ(trm::ToUtf8(caption), s.captions[l]);
                            trm::test::ExpectDialogPicture(window, std::string(s.name) + "_" + languages[l].second);
                        },
                        "click cancel"});
            // Fresh, empty requests on each turn, so nothing carries over from one language to the
            // next.
            SpcNameRequest name;
            SpcPerformanceRequest performance;
            if (s.id == IDD_BREAKEDLINK)
                AskBreakLink(u"D:\\Drawings\\pump.dwg");
            else if (s.id == IDD_REMOVESPCITEM)
                RemoveSpcItemQuestion(u"Objects of position 4 were not found in the drawing.", 0);
            else if (s.id == IDD_CHANGENAME)
                RunChangeNameDialog(name);
            else
                RunInsertPerformanceDialog(performance);
        }
    }
    // The language is shared by the whole process and outlives the test, while other tests compare
    // English texts.
    trm::SetUiLanguage(0x0409);
}

}  // namespace
}  // namespace bomsheet::test
