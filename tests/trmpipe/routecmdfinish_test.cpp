// Tests of finishing a run of the piping command: the change bits the wizard's settings leave,
// their consequences, the position kept in the header, and the build-problem report.
#include "routecmd_test_support.h"

#include "tmtyp/notificator.h"
#include "win/text.h"

namespace {

using routecmdtest::PipingCommandTest;

class PipingFinishTest : public PipingCommandTest {
protected:
    void SetUp() override {
        PipingCommandTest::SetUp();
        Command().SaveSettingsSnapshot();
    }
    UINT& StateWord() { return Route().GetHeader().state; }
    // Every line of the notification list as "level|parent's index|text" (-1: no parent).
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        const std::vector<TmNotificationLine>& all = gpTmNotificator->lines();
        for (const TmNotificationLine& line : all) {
            int parent = -1;
            for (size_t i = 0; i < all.size(); ++i)
                if (all[i].handle == line.parent)
                    parent = static_cast<int>(i);
            lines.push_back(std::to_string(line.level) + "|" + std::to_string(parent) + "|" +
                            trm::ToUtf8(trm::View(line.text)));
        }
        return lines;
    }
};

TEST_F(PipingFinishTest, FinishingKeepsThePositionAndEndsTheRunWithACommit) {
    const Corner c = BuildCorner();
    State().currentIds[kCurrentPoint] = c.end;
    State().currentIds[kCurrentSegment] = c.second;
    m_wizard.step = 3;
    ASSERT_TRUE(Command().FinishEditing());
    EXPECT_TRUE(Command().CommitRequested());
    const RouteHeader& header = Route().GetHeader();
    EXPECT_EQ(header.wizardPage, 3);
    EXPECT_EQ(header.activePointId, c.end);
    EXPECT_EQ(header.activeSegmentId, c.second);
    // The route is not stored yet: its change bit is cleared without a sketch commit.
    EXPECT_EQ(header.state & kRouteStateGeometryChanged, 0u);
    EXPECT_TRUE(header.objectId.IsNull());
}

// Builders whose diameter change always fails.
class RefusingFittings : public IPipingFittings {
public:
    HRESULT LoadPipelineTypes(trmCmdPiping&, TrmArray<PipelineSettings>&) override { return S_OK; }
    bool ReloadRouteSettings() override { return false; }
    bool ApplyNewDiameter(trmCmdPiping&) override { return false; }
    void ReapplyPipelineParameters(trmCmdPiping&) override {}
    void SetRoutePartsState(trmCmdPiping&, INT) override {}
    bool BuildTubes(trmCmdPiping&) override { return true; }
    void UpdateAfterChange(trmCmdPiping&) override {}
};

// A consequence that fails does not stop the finish: the run still commits, the change bit stays
// set with the route, and the problems are reported.
TEST_F(PipingFinishTest, AFailedConsequenceStillFinishesWithACommit) {
    RefusingFittings fittings;
    SetPipingFittings(&fittings);
    Route().GetPipelineSettings().B = 48.0;
    EXPECT_TRUE(Command().FinishEditing());
    SetPipingFittings(nullptr);
    EXPECT_TRUE(Command().CommitRequested());
    EXPECT_EQ(StateWord() & 0x8, 0x8u);
}

TEST_F(PipingFinishTest, ALimitChangeLeavesItsRederiveBits) {
    StateWord() |= 0x8000000 | 0x400;
    Route().GetPipelineSettings().Lmax = 6000.0;
    ASSERT_TRUE(Command().ApplySettingChanges());
    EXPECT_EQ(StateWord() & 0x4, 0u);
    EXPECT_EQ(StateWord() & 0x480, 0x480u);
    EXPECT_EQ(StateWord() & 0x8000000, 0u);
    // The snapshot took the new value: nothing more changes.
    StateWord() = 0;
    ASSERT_TRUE(Command().ApplySettingChanges());
    EXPECT_EQ(StateWord(), 0u);
}

// A new pipeline kind without bends keeps the route joined: each bend gives way to its corner.
TEST_F(PipingFinishTest, AKindWithoutBendsReplacesEachBendByItsCorner) {
    const Corner c = BuildCorner();
    Command().SetBendRadius(20.0);
    ASSERT_TRUE(Command().MakeBending(c.corner));
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.minBendRadius = 10.0;
    Command().SaveSettingsSnapshot();
    settings.kind = 4;
    settings.minBendRadius = 0.0;
    ASSERT_TRUE(Command().ApplySettingChanges());
    EXPECT_EQ(Command().GetHistoryCount(), 0);
    EXPECT_EQ(Route().GetGeometry().segments.GetCount(), 2);
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), 3);
    EXPECT_NEAR(Segment(c.first).geometry.AsLineSeg()->length(), 100.0, 1e-9);
    EXPECT_EQ(StateWord() & 0x1, 0u);
    EXPECT_EQ(StateWord() & 0x4C0, 0x4C0u);
}

TEST_F(PipingFinishTest, ProblemsAreReportedInGroupsWithTheirTexts) {
    RouteProblemLists& problems = Route().GetProblemParts();
    for (const INT code : {26, 4, 26}) {
        RouteObjectEntry part;
        part.objectId = trmWorkID().Generate();
        part.code = code;
        problems.diameterFittings.Add(part);
    }
    FittingCategory bends;
    bends.code = 26;
    bends.name = u"Bends";
    Route().GetPipelineSettings().categories.Add(bends);
    TrmArray<INT> path;
    path.Add(3);
    problems.longPaths.Add(path);
    problems.longPaths.Add(path);
    StateWord() = 0x80000000u | 0x40000000u | 0x4000000u;
    Command().ReportBuildProblems();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "4|-1|New pipeline diameter is not supported by some fittings");
    EXPECT_EQ(lines[1], "-1|-1|Bends");
    EXPECT_EQ(lines[3], "-1|-1|Code = 90 Angles");
    // One group line per category however many of its parts are listed.
    EXPECT_EQ(lines[2].substr(0, 4), "1|1|");
    EXPECT_EQ(lines[4].substr(0, 4), "1|3|");
    EXPECT_EQ(lines[5].substr(0, 4), "1|1|");
    EXPECT_EQ(lines[6], "1|-1|There are too long tube paths");
    EXPECT_EQ(lines[7], "1|6|Long tube path 1");
    EXPECT_EQ(lines[8], "1|6|Long tube path 2");
    EXPECT_EQ(Command().ProblemItems().GetSize(), 5);
}

}  // namespace
