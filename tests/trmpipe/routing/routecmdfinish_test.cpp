// Tests of finishing a run of the piping command: the change bits the wizard's settings leave,
// their consequences, the position kept in the header, and the build-problem report.
#include "routecmd_test_support.h"

#include "fittings/fitupdate_test_support.h"
#include "tmtyp/parametricpart.h"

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

namespace {

// Settings changed in the wizard reach the parts already built along a weld-joint route.
class FinishSettingsTest : public fittest::RouteUpdateTest {
protected:
    void SetUp() override {
        RouteUpdateTest::SetUp();
        m_at = Point(0, 0);
        const INT start = Point(-300, 0), end = Point(0, 300);
        Line(start, m_at);
        const INT leg = Line(m_at, end);
        ASSERT_GE(Command().LoadPartChoice(fittest::kElbow90, 26, false), 0);
        ASSERT_TRUE(Command().PlaceStandardFitting(fittest::kElbow90, 26, m_at, false));
        m_tube = Tube({m_at, end}, {leg}, 1, -1);
        Command().SaveSettingsSnapshot();
    }
    static double Number(const trmWorkID& id, LPCWSTR name) { return fittest::PartNumber(id, name); }
    INT m_at = -1;
    TrmStringW m_tube;
};

// A thicker wall is not only noted: the tube and the elbow take it.
TEST_F(FinishSettingsTest, AWallChangeReachesTheTubesAndFittings) {
    Route().GetPipelineSettings().s = 4;
    ASSERT_TRUE(Command().ApplySettingChanges());
    EXPECT_EQ(Route().GetHeader().state & 0x10u, 0u);
    EXPECT_EQ(Number(TubePart(m_tube)->getWorkID(), u"s"), 4.0);
    FittingPlacement elbow;
    ASSERT_TRUE(Route().GetFittingPlacement(m_at, elbow));
    EXPECT_EQ(Number(elbow.objectId, u"rS1"), 4.0);
}

// The parts of the old pipeline kind fit nothing of the new one: they go, with their objects.
TEST_F(FinishSettingsTest, AKindChangeErasesTheRoutesParts) {
    FittingPlacement elbow;
    ASSERT_TRUE(Route().GetFittingPlacement(m_at, elbow));
    const trmWorkID tubeId = TubePart(m_tube)->getWorkID();
    Route().GetPipelineSettings().kind = 1;
    ASSERT_TRUE(Command().ApplySettingChanges());
    EXPECT_EQ(Route().GetHeader().state & 0x1u, 0u);
    EXPECT_FALSE(Route().GetFittingPlacement(m_at, elbow));
    RouteTube tube;
    EXPECT_FALSE(Route().GetTube(m_tube, tube));
    EXPECT_FALSE(gpTmObjManager->getObject(tubeId));
    EXPECT_FALSE(gpTmObjManager->getObject(elbow.objectId));
}

}  // namespace
