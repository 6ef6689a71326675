// `EditBomsheet`: a cancelled update opens nothing, the position dialog runs again after
// "Add standart parts", "Specification dialog" opens the editor on the whole specification and
// the edits are written back to the drawing.
#include <gtest/gtest.h>

#include <memory>

#include "gridtest.h"
#include "styles/editbomsheet.h"

namespace bomsheet::test {
namespace {

// A specification whose updates from the drawing are counted by mode.
class CountingSpec : public CSpecification {
public:
    // Counter slot 0 takes mode 0 and slot 1 takes every other mode. Only mode 1 gets the scripted
    // answer; the rest return 1, so setting `firstAnswer` to 0 refuses the opening update and
    // nothing else.
    INT UpdateFromDrawing(INT mode) override {
        ++updates[mode == 0 ? 0 : 1];
        return mode == 1 ? firstAnswer : 1;
    }
    INT updates[2] = {0, 0};
    INT firstAnswer = 1;
};

class RecordingReactor : public ISpcDlgReactor {
public:
    INT PickLeader(CSpecification*, INT, TRMVariant&, INT) override { return -1; }
    INT ShowRecordLeader(CSpecification*, IRecord*, TRMVariant&) override { return -1; }
    INT ApplyToDrawing(CSpecification*) override { return 0; }
    // Returns the running count, so the first call answers 1 and a test can compare
    // `standardParts` with the number of calls it expects.
    INT AddStandardParts(CSpecification*, const TRMVariant&) override { return ++standardParts; }
    int standardParts = 0;
};

// The position dialog as the entry sees it: each run answers the next scripted request.
struct PositionRun {
    INT_PTR result;
    bool openEditor;
    bool addParts;
};
std::vector<PositionRun> gRuns;
int gDialogs = 0;

class PositionDialogDouble : public IPositionDialog {
public:
    CSpecificationTable& Grid() override { return m_grid; }
    INT_PTR DoModal() override {
        // `at` throws once the script is used up, so a position dialog that opens more often than
        // planned ends the test instead of looping. The run is stored because the two request
        // getters are read from it afterwards.
        m_run = gRuns.at(static_cast<std::size_t>(gDialogs++));
        EXPECT_FALSE(m_grid.GetLeaderId().IsEmpty()) << "the dialog shows the leader";
        return m_run.result;
    }
    bool OpenEditorRequested() override { return m_run.openEditor; }
    bool AddStandardPartsRequested() override { return m_run.addParts; }
    TRMVariant ContentLeaderId() override { return m_grid.GetLeaderId(); }

private:
    CSpecificationTable m_grid;
    PositionRun m_run{};
};

class EditBomsheetTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        m_counting = new CountingSpec;
        m_counting->CreateDefaultStyle(kSpcTypeSimple);
        m_spec = m_counting;
        // The script and the run counter are globals and outlive a fixture, so each test starts by
        // emptying them; a test that expects a position dialog fills `gRuns` itself.
        gRuns.clear();
        gDialogs = 0;
        SetPositionDialogFactory([](CWnd*) -> IPositionDialog* { return new PositionDialogDouble; });
        trmWorkID leader;
        // The id has to be non-empty, because the dialog double checks that its grid received a
        // leader.
        m_params.LeaderId = TRMVariant(leader.Generate());
    }
    void TearDown() override {
        SetPositionDialogFactory(nullptr);
        m_counting->Release();
        GridTest::TearDown();
    }

    CountingSpec* m_counting = nullptr;
    RecordingReactor m_reactor;
    SpcEditorParams m_params;
};

TEST_F(EditBomsheetTest, CancelledUpdateReturnsTwoAndOpensNothing) {
    m_counting->firstAnswer = 0;
    EXPECT_EQ(EditBomsheet(m_counting, &m_params, &m_reactor), 2);
    EXPECT_EQ(gDialogs, 0);
    EXPECT_EQ(m_counting->updates[0], 0) << "nothing is written back";
}

TEST_F(EditBomsheetTest, StandardPartsReopenThePositionDialog) {
    // Run 0 answers OK with a request for parts, which must bring the dialog back; run 1 cancels
    // and ends the loop. That makes two dialogs and a result of IDCANCEL.
    gRuns = {{IDOK, false, true}, {IDCANCEL, false, false}};
    m_params.Mode = 1;
    for (INT flag : {1, 0}) {
        SCOPED_TRACE(flag);
        m_reactor.standardParts = 0;
        // Setting the counter back to 0 replays the same two runs for the second flag value.
        gDialogs = 0;
        m_params.Flag = flag;
        EXPECT_EQ(EditBomsheet(m_counting, &m_params, &m_reactor), IDCANCEL);
        EXPECT_EQ(gDialogs, 2);
        EXPECT_EQ(m_reactor.standardParts, flag) << "parts are picked only in a DWG-type host";
        EXPECT_EQ(m_params.Mode, 0);
    }
    EXPECT_EQ(m_counting->updates[0], 0) << "a cancelled dialog writes nothing back";
}

TEST_F(EditBomsheetTest, SpecificationDialogOpensTheEditorOnTheWholeSpecification) {
    gRuns = {{IDOK, true, false}};
    // The steps are queued before `EditBomsheet` is called, since that call does not return until
    // the editor has closed. An empty leader id in the grid is what marks the whole specification.
    PlayDialog(Driver(), IDD_SPECEDITOR,
               {[](HWND window) {
                    auto* editor = dynamic_cast<CBomsheet*>(CWnd::FromHandle(window));
                    ASSERT_NE(editor, nullptr);
                    EXPECT_TRUE(editor->Grid().GetLeaderId().IsEmpty());
                },
                "key escape"});
    EXPECT_EQ(EditBomsheet(m_counting, &m_params, &m_reactor), 1);
    EXPECT_TRUE(m_params.LeaderId.IsEmpty()) << "so the leader is not synchronised afterwards";
    EXPECT_EQ(m_counting->updates[0], 1) << "the edits go back into the drawing";
    EXPECT_EQ(m_counting->updates[1], 1);
}

TEST_F(EditBomsheetTest, WithoutParametersTheEditorOpensDirectly) {
    PlayDialog(Driver(), IDD_SPECEDITOR, {"close"});
    // `gRuns` is empty here, so an unexpected position dialog would throw as well as fail the
    // count below.
    EXPECT_EQ(EditBomsheet(m_counting, nullptr, nullptr), 1);
    EXPECT_EQ(gDialogs, 0);
}

}  // namespace
}  // namespace bomsheet::test
