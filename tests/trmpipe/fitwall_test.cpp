// The parts follow new pipeline sizes: a tee that cannot take a new diameter is listed and flagged
// (the flag cleared again by a change it takes, left alone by a check), tubes of a threaded
// pipeline take its passage and pass the check.
#include "fitupdate_test_support.h"
#include "tmtyp/parametricpart.h"

namespace {

using P = TmGePoint3d;

class SizeChangeTest : public fittest::RouteUpdateTest {
protected:
    double Number(const trmWorkID& id, LPCWSTR name) {
        TComQIPtr<ITmIfaceEB98CA4F> part(gpTmObjManager->getObject(id));
        TmParamList list;
        TmParamItem item;
        if (!part || FAILED(part->getParameters(list, 1)) || !list.Find(name, item))
            return -1;
        return item.number;
    }
    INT Tee() {
        const INT at = Point(0, 0);
        for (const P& end : {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)})
            Line(at, Point(end.x, end.y, end.z));
        EXPECT_GE(Command().LoadPartChoice(fittest::kWeldTee, 3, false), 0);
        EXPECT_TRUE(Command().PlaceStandardFitting(fittest::kWeldTee, 3, at, false));
        return at;
    }
};

TEST_F(SizeChangeTest, FittingThatCannotTakeTheSizeIsListedAndFlagged) {
    const INT at = Tee();
    FittingPlacement tee;
    ASSERT_TRUE(Route().GetFittingPlacement(at, tee));
    trm::RegisterPartBehaviour(u"node", fittest::FixedSizes);
    UINT& state = Route().GetHeader().state;
    const auto& problems = Route().GetProblemParts().diameterFittings;
    Route().GetPipelineSettings().B = 76;

    EXPECT_FALSE(Command().ApplyNewDiameter(true));
    EXPECT_EQ(state & kRouteStateBadDiameter, 0u);  // a check only
    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    EXPECT_TRUE(state & kRouteStateBadDiameter);
    ASSERT_EQ(problems.GetSize(), 1);
    EXPECT_EQ(problems.GetAt(0).objectId, tee.objectId);
    EXPECT_EQ(problems.GetAt(0).code, 3);

    Route().GetPipelineSettings().B = 57;
    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    EXPECT_EQ(state & kRouteStateBadDiameter, 0u);
    EXPECT_EQ(problems.GetSize(), 0);
    EXPECT_TRUE(Command().RepositionAllFittings());
}

// The tubes are given the main size, which is the passage of a threaded pipeline, and the check
// compares with that: the change is taken and nothing is flagged.
TEST_F(SizeChangeTest, ThreadedTubesTakeThePassageAndPassTheCheck) {
    const INT a = Point(0, 0), b = Point(300, 0);
    const TrmStringW key = Tube({a, b}, {Line(a, b)});
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.kind = 9;
    settings.Passage = 40;
    EXPECT_TRUE(Command().ApplyNewDiameter(true));
    EXPECT_TRUE(Command().ApplyNewDiameter(false));
    EXPECT_EQ(Route().GetHeader().state & kRouteStateBadDiameter, 0u);
    EXPECT_EQ(Number(TubePart(key)->getWorkID(), u"Dn"), 40.0);
}

}  // namespace
