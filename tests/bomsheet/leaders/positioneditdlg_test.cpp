// The position editor: the "Position" command opening it on a new leader, its command states,
// its ways out (all of them OK, with the placement kept and a cut record dropped), the requests
// that hand over to the full editor, and the notices to the project system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bomsheetmodule.h"
#include "dialogtest.h"
#include "leaders/poscmd.h"
#include "leaders/positioneditdlg.h"
#include "leadertest.h"
#include "resource.h"
#include "specification/tmspecification.h"
#include "styles/gridtest.h"
#include "tmtyp/context.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/settings.h"
#include "win/files.h"
#include "win/hostidentity.h"
#include "win/text.h"

namespace bomsheet::test {
namespace {

// TwoRecordLeader fills the specification, the leader and the editor parameters; Open passes them
// to the dialog and runs it. The steps then look at the running dialog through m_dialog, so
// Enabled and the closures from Expect work only while Open is on the stack.
class PositionEditTest : public LeaderTest {
protected:
    void SetUp() override {
        LeaderTest::SetUp();
        trm::SetCurrentHost(trm::kInventorHost);  // the specification lives in the document
    }
    // A simple specification with two records, both items of a new leader.
    void TwoRecordLeader() {
        // m_spec has to be set before the next line, because Record adds to it.
        m_spec = NewSpec(kSpcTypeSimple);
        m_records = {Record(u"Bolt", 1), Record(u"Nut", 2)};
        m_leader = NewLeader();
        // The leader's id stands both in the editor parameters and in the record content, and that
        // is how the dialog finds the two records as items of this leader.
        m_params.LeaderId = TRMVariant(m_leader->getWorkID());
        SpcRecordContent content;
        content.LeaderId = m_params.LeaderId;
        for (INT id : m_records) {
            SpcLeaderItem item;
            item.RecordId = id;
            content.Items.Add(item);
        }
        m_spec->SetRecordContent(content);
    }
    INT Record(const char16_t* name, INT position) {
        return Add(m_spec, {{kSpcFieldName, TRMVariant(name)}, {kSpcFieldPartition, TRMVariant(3)},
                            {kSpcFieldPosition, TRMVariant(position)}});
    }
    INT_PTR Open(CPositionEditDlg& dialog, const std::vector<DialogStep>& steps) {
        // The steps run inside DoModal and reach the dialog through this pointer, so it is set
        // beforehand. It is cleared afterwards because the dialog is a local of the test and soon
        // gone.
        m_dialog = &dialog;
        dialog.Grid().SetSpecification(m_spec);
        dialog.Grid().SetEditorParams(&m_params);
        PlayDialog(Driver(), IDD_POSEDIT, steps);
        // The scope object lives until Open returns, so it spans the whole modal run.
        BomsheetResourceScope resources;
        const INT_PTR result = dialog.DoModal();
        m_dialog = nullptr;
        return result;
    }
    // Enabled in the tool bar (where it has a button) and in the menu (where it has an item).
    bool Enabled(UINT id) {
        VxToolBar& bar = m_dialog->ToolBar();
        const bool hasButton = bar.CommandToIndex(id) >= 0;
        const UINT state = m_dialog->GetMenu()->GetMenuState(id, MF_BYCOMMAND);
        // GetMenuState reports a missing item as -1, which has every bit set, MF_GRAYED among
        // them. The missing item is therefore told apart before the state is read as flags.
        const bool hasItem = state != static_cast<UINT>(-1);
        const bool button = hasButton && bar.IsButtonEnabled(static_cast<int>(id));
        const bool item = hasItem && !(state & MF_GRAYED);
        // The two states are compared only where the command has both a button and a menu item;
        // with one of them, that one decides. A command found in neither place counts as disabled.
        if (hasButton && hasItem) {
            EXPECT_EQ(button, item) << id << ": tool bar and menu agree";
        }
        return hasButton ? button : item;
    }
    std::function<void(HWND)> Expect(std::vector<UINT> enabled, std::vector<UINT> disabled, const char* when) {
        // The id lists are captured by copy, since the parameters are gone by the time the dialog
        // runs the step.
        return [this, enabled, disabled, when](HWND) {
            for (UINT id : enabled)
                EXPECT_TRUE(Enabled(id)) << id << " " << when;
            for (UINT id : disabled)
                EXPECT_FALSE(Enabled(id)) << id << " " << when;
        };
    }

    CSpecification* m_spec = nullptr;
    std::vector<INT> m_records;
    CTmSpcLeader* m_leader = nullptr;
    SpcEditorParams m_params;
    CPositionEditDlg* m_dialog = nullptr;
};

// The states are checked at four points. With autosort on, 32777 and 32778 are disabled; once it
// is off and the second of two rows is chosen, they are enabled. 32783 starts disabled and becomes
// enabled after 32782 has copied a record.
TEST_F(PositionEditTest, CommandStatesFollowSelectionAutosortClipboardAndHost) {
    TwoRecordLeader();
    m_leader->SetAutoSort(1);
    CPositionEditDlg dialog(nullptr);
    const INT_PTR result = Open(
        dialog, {[&](HWND) { EXPECT_TRUE(dialog.ToolBar().IsButtonChecked(27760)); }, "choose 3004 0",
                 Expect({32781, 32782, 32776, 32779, 32828, 32775}, {32777, 32778, 32783, 32780, 32812, 32771},
                        "autosort on"),
                 "press 3008 27760",
                 [&](HWND) {
                     EXPECT_FALSE(dialog.ToolBar().IsButtonChecked(27760));
                     // The button acts on the leader at once: its flag is already 0 while the
                     // dialog is still open.
                     EXPECT_EQ(m_leader->GetAutoSort(), 0);
                 },
                 "choose 3004 1", Expect({32777, 32778}, {}, "autosort off, two rows"), "press 3008 32782",
                 Expect({32783}, {}, "a record copied"), "close"});
    EXPECT_EQ(result, IDOK);

    // A leader without records shows no row; a DWG-type host adds standard parts.
    m_spec->SetRecordContent(SpcRecordContent{});
    // The parameters now point at a second leader that has no items, so the commands that need a
    // row must all be disabled.
    m_params.LeaderId = TRMVariant(NewLeader()->getWorkID());
    // With Flag at 1, command 32771 is expected to be enabled. The first dialog ran with the flag
    // untouched and expected it disabled.
    m_params.Flag = 1;
    CPositionEditDlg empty(nullptr);
    Open(empty, {Expect({32775, 32773, 32771}, {32781, 32782, 32776, 32777, 32778, 32779, 32783, 32828}, "no row"),
                 "close"});
}

// The system beep is switched on first, so that the test can tell silence caused by the dialog
// from a beep that was off already. It must be off while the dialog is open and on again after
// each way out.
TEST_F(PositionEditTest, EveryWayOutIsOkAndKeepsThePlacementAndTheBeep) {
    TwoRecordLeader();
    BOOL beep = FALSE;
    ::SystemParametersInfoW(SPI_SETBEEP, TRUE, nullptr, 0);
    // The last two commands are posted, not sent, so the step returns to the driver before the
    // dialog handles the message and closes.
    const std::pair<const char*, DialogStep> ways[] = {
        {"close box", std::string("close")},
        {"Escape", std::string("key escape")},
        {"Cancel", [](HWND window) { PostMessageW(window, WM_COMMAND, IDCANCEL, 0); }},
        {"Close", [](HWND window) { PostMessageW(window, WM_COMMAND, 32785, 0); }},
    };
    for (const auto& [way, step] : ways) {
        CPositionEditDlg dialog(nullptr);
        const INT_PTR result = Open(dialog, {[&](HWND) {
                                                 ::SystemParametersInfoW(SPI_GETBEEP, 0, &beep, 0);
                                                 EXPECT_FALSE(beep) << "silent while open";
                                             },
                                             step});
        // IDCANCEL ends with IDOK as well, so callers cannot use the result to recognise a
        // cancelled edit.
        EXPECT_EQ(result, IDOK) << way;
        ::SystemParametersInfoW(SPI_GETBEEP, 0, &beep, 0);
        EXPECT_TRUE(beep) << way;
        EXPECT_FALSE(dialog.OpenEditorRequested());
        EXPECT_FALSE(dialog.AddStandardPartsRequested());
    }
    ITmSettingsSection* section = gpTmContext->getSettingsSection(u"TRMSpecification");
    // The section is used and released below, so the test has to stop here if there is none.
    ASSERT_NE(section, nullptr);
    TrmStringW placement;
    // This checks that a placement was stored under the name, not what it says.
    EXPECT_TRUE(section->readString(u"PosDlg", placement));
    section->Release();
}

// The first dialog shows that a record which was cut and not pasted is gone from the specification
// once the dialog has closed. The other two end through a command, and the caller learns from a
// flag on the dialog object which follow-up was asked for.
TEST_F(PositionEditTest, ACutRecordLeavesWithTheDialogAndRequestsCloseIt) {
    TwoRecordLeader();
    const INT before = m_spec->GetRecordCount();
    CPositionEditDlg cut(nullptr);
    Open(cut, {"choose 3004 0", "press 3008 32781", "close"});
    EXPECT_EQ(m_spec->GetRecordCount(), before - 1) << "cut and never pasted";

    CPositionEditDlg editor(nullptr);
    // No "close" step follows, because the command has to end the modal loop by itself; the result
    // is IDOK as for the ordinary ways out.
    EXPECT_EQ(Open(editor, {"press 3008 32801"}), IDOK);
    EXPECT_TRUE(editor.OpenEditorRequested());
    m_params.Flag = 1;
    CPositionEditDlg parts(nullptr);
    Open(parts, {[](HWND window) { PostMessageW(window, WM_COMMAND, 32771, 0); }});
    EXPECT_TRUE(parts.AddStandardPartsRequested());
}

TEST_F(PositionEditTest, ProjectModeReportsRecordChanges) {
    // This replaces the host chosen in SetUp, and it comes first so that the specification and the
    // leader are already made under it.
    trm::SetCurrentHost(trm::kDwgHost);
    TwoRecordLeader();
    const std::string owner = trm::ToUtf8(m_spec->GetOwnerId().ToString().GetString());
    CPositionEditDlg dialog(nullptr);
    Open(dialog, {[&](HWND window) {
                      // SendMessageW returns after the dialog has handled the message, so the
                      // notices arrive in the order of these calls. Five messages are sent and
                      // three events expected: the added record with id -1 and the edit of row -1
                      // must leave no trace.
                      SendMessageW(window, kMsgRecordAdded, static_cast<WPARAM>(m_records[1]), 0);
                      SendMessageW(window, kMsgRecordAdded, static_cast<WPARAM>(-1), 0);
                      SendMessageW(window, kMsgRecordRemoved, static_cast<WPARAM>(m_records[0]), 0);
                      SendMessageW(window, kMsgAfterEdit, 0, 0);
                      SendMessageW(window, kMsgAfterEdit, static_cast<WPARAM>(-1), 0);
                  },
                  "close"});
    const std::vector<std::string> events = EventsOf("project");
    const std::vector<std::string> expected = {"recordAdded " + owner + " " + std::to_string(m_records[1]),
                                               "recordRemoved " + owner + " " + std::to_string(m_records[0])};
    // The size is asserted before the indexing below, which would otherwise read past the end when
    // a notice is absent.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], expected[0]) << "a negative id is refused";
    EXPECT_EQ(events[1], expected[1]);
    // Only the beginning is compared, so the event may name any record after the owner.
    EXPECT_EQ(events[2].rfind("recordChanged " + owner + " ", 0), 0u) << events[2];
    EXPECT_EQ(events.size(), 3u) << "a negative row is refused";
}

// The leader placed by "Position" (the only one in the document) with its items.
ITmSpcLeader* PlacedLeader() {
    trmWorkIDArray leaders;
    gpTmObjManager->getObjectsByClass(DocViewRequest(kDocViewDrawing, CLSID_SpcLeader), leaders);
    // Anything but exactly one leader gives null, which stops the calling test at its ASSERT_TRUE.
    // The caller has to release the leader it receives.
    return leaders.GetSize() == 1 ? GetSpcLeader(leaders.GetAt(0)) : nullptr;
}

// Draws the leader into a recording and joins the texts found there, each closed by a semicolon,
// so a single position 7 reads "7;". Lines and other drawn items are skipped.
std::string DrawnTexts(ITmSpcLeader* leader) {
    ITmGraphics* graphics = nullptr;
    trm::CreateRecordingGraphics(&graphics);
    leader->Draw(graphics);
    std::string texts;
    for (const TmDrawnItem& item : graphics->drawn()) {
        if (item.kind == kDrawnText)
            texts += Utf8(item.text) + ";";
    }
    graphics->Release();
    return texts;
}

// The record made on the new row becomes the new leader's item: the leader draws its number,
// and leader and record content come back with the saved document.
TEST_F(PositionEditTest, PositionCommandOpensTheEditorOnTheNewLeaderWithANewRow) {
    // The hook stands in for the editor call, checks the mode and passes everything on to the real
    // EditBomsheet, so the dialog still opens.
    gEditBomsheet = [](CSpecification* specification, SpcEditorParams* params, ISpcDlgReactor* reactor) {
        EXPECT_EQ(params->Mode, 1) << "the leader is new";
        return EditBomsheet(specification, params, reactor);
    };
    // The picks and the dialog steps are both prepared before RunPositionCommand, which uses the
    // picks to place the leader and then opens the editor.
    Script("pick 10,10,0\nmove 40,25,0\npick 30,20,0\n");  // on no part
    // Rows and record start at -1, so if the dialog step does not run, the checks after the
    // command fail.
    int rows = -1;
    INT record = -1;
    PlayDialog(Driver(), IDD_POSEDIT,
               {[&](HWND window) {
                    rows = static_cast<int>(SendDlgItemMessageW(window, IDC_POSEDIT_GRID, LVM_GETITEMCOUNT, 0, 0));
                    trm::test::ExpectDialogPicture(window, "positionedit_new");
                    // What the person types into the new row.
                    CTmSpecification* specification = TRM_GetDocSpecification(nullptr);
                    // The new row has already made a record in the document's specification. The
                    // step fetches its id and writes the fields directly; without a record the id
                    // stays -1 and ASSERT_GE below reports it.
                    TrmPosition position = specification->GetFirstRecordPosition();
                    if (position)
                        specification->GetNextRecordId(position, record);
                    specification->SetRecordField(record, kSpcFieldName, TRMVariant(u"Flange"));
                    specification->SetRecordField(record, kSpcFieldPosition, TRMVariant(7));
                    specification->Release();
                },
                "close"});
    RunPositionCommand(nullptr);
    // The hook is global, so it is taken out before the first assertion that could leave the test
    // early.
    gEditBomsheet = nullptr;
    EXPECT_EQ(rows, 1) << "an empty leader starts on a new record row";
    ASSERT_GE(record, 0);

    ITmSpcLeader* leader = PlacedLeader();
    ASSERT_TRUE(leader);
    const trmWorkID leaderId = leader->getWorkID();
    ASSERT_EQ(leader->GetItemCount(), 1);
    SpcLeaderItem item;
    leader->GetItem(0, item);
    EXPECT_EQ(item.RecordId, record);
    // The 7 was written to the record, not to the leader, so the drawn text shows that the leader
    // follows its record's position.
    EXPECT_EQ(DrawnTexts(leader), "7;");
    leader->Release();

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/positions.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    // A copy of the file, so that it is read rather than found open.
    std::filesystem::copy_file(TempDir() + "/positions.trmdoc", TempDir() + "/reopened.trmdoc");
    const std::u16string copy = trm::ToWindowsPath(TempDir() + "/reopened.trmdoc");
    ITmDocument* reopened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&reopened, copy.c_str(), 0, 1), S_OK);
    // PlacedLeader accepts a single leader, so this also needs the search to stay within one
    // document and not to count the original's leader and the copy's together.
    ITmSpcLeader* loaded = PlacedLeader();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(DrawnTexts(loaded), "7;");
    CTmSpecification* specification = TRM_GetDocSpecification(reopened);
    ASSERT_TRUE(specification);
    SpcRecordContent content;
    // The reopened content is looked up by the id of the loaded leader, and its first item leads
    // to the record. The name "Flange" at the end shows that the whole chain survived saving.
    ASSERT_TRUE(specification->GetRecordContent(TRMVariant(loaded->getWorkID()), content));
    ASSERT_EQ(content.Items.GetSize(), 1);
    IRecord* loadedRecord = specification->GetRecord(specification->GetItemRecordId(content, 0));
    TRMVariant name;
    ASSERT_TRUE(loadedRecord && loadedRecord->GetField(kSpcFieldName, name));
    EXPECT_EQ(Utf8(name.ToText()), "Flange");
    specification->Release();
    loaded->Release();
    EXPECT_FALSE(leaderId.IsNull());
    gpTmDocManager->closeDocument(reopened);
}

// Outside document mode the new leader goes to the project system with the part it points at;
// no editor opens.
TEST_F(PositionEditTest, PositionCommandHandsTheLeaderToTheProjectSystem) {
    // The host is switched before the part is made, so the command runs outside document mode from
    // the start.
    trm::SetCurrentHost(trm::kDwgHost);
    ITmIfaceEB98CA4F* part = NewPart(u"Flange");
    const std::string partId = trm::ToUtf8(dynamic_cast<ITmObject*>(part)->getWorkID().ToString().GetString());
    // Being called at all is the failure here. The hook returns 0 without opening a dialog, so the
    // test is not left waiting for input.
    gEditBomsheet = [](CSpecification*, SpcEditorParams*, ISpcDlgReactor*) {
        ADD_FAILURE() << "no editor in project mode";
        return 0;
    };
    // The part is the first object in the document, so "object 1" makes the leader point at it.
    Script("pick object 1\nmove 40,25,0\npick 30,20,0\n");
    RunPositionCommand(nullptr);
    gEditBomsheet = nullptr;
    ITmSpcLeader* leader = PlacedLeader();
    ASSERT_TRUE(leader);
    const std::string leaderId = trm::ToUtf8(leader->getWorkID().ToString().GetString());
    leader->Release();
    const std::vector<std::string> events = EventsOf("project");
    // The event is searched for anywhere in the list, so other notices to the project system do
    // not disturb the test. It has to carry the leader's id first and the part's id second.
    EXPECT_NE(std::find(events.begin(), events.end(), "leaderCreated " + leaderId + " " + partId), events.end())
        << ::testing::PrintToString(events);
}

// A tool-bar button's tip is the text under its command; the first one is a file link command.
TEST_F(PositionEditTest, ToolTipsNameTheToolBarButtons) {
    TwoRecordLeader();
    std::vector<std::string> shown;
    // The tips are collected while the dialog runs and compared after it has closed, in the order
    // of the hovers.
    auto tip = [&](HWND) { shown.push_back(ShownTip()); };
    CPositionEditDlg dialog(nullptr);
    Open(dialog, {"hover 3008 32779", "clock +600", tip, "hover 3008 27760", "clock +600", tip, "close"});
    EXPECT_EQ(shown, (std::vector<std::string>{"Link file", "Autosort by position number"}));
}

TEST_F(PositionEditTest, ShowsInEnglishAndRussian) {
    TwoRecordLeader();
    const std::pair<LANGID, const char*> languages[] = {{0x0409, "Position leader edit"}, {0x0419, "Редактор позиций"}};
    for (const auto& [language, caption] : languages) {
        trm::SetUiLanguage(language);
        CPositionEditDlg dialog(nullptr);
        // Language and caption are copied into captures of their own because names from a
        // structured binding cannot be captured directly in C++17.
        Open(dialog, {[&, language = language, caption = caption](HWND window) {
                          WCHAR text[64] = {};
                          GetWindowTextW(window, text, 64);
                          EXPECT_EQ(trm::ToUtf8(text), caption);
                          // Checked in both languages, since a column wide enough for one caption
                          // may cut its translation.
                          ExpectCaptionsWhole(dialog.Grid());
                          trm::test::ExpectDialogPicture(window, language == 0x0409 ? "positionedit_en" : "positionedit_ru");
                      },
                      "close"});
    }
    // The loop ends in Russian, so English is set again for later tests.
    trm::SetUiLanguage(0x0409);
}

}  // namespace
}  // namespace bomsheet::test
