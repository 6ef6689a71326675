// The update after a route edit: a fitting whose segments were only re-shaped is put back onto
// its point and its tube re-threaded; an added or removed segment at the point erases the
// fitting; a fitting that cannot be put back is reported under one warning group.
#include <string>
#include <vector>

#include "fitupdate_test_support.h"
#include "tmtyp/notificator.h"
#include "tmtyp/sketchgate.h"

namespace {

using P = TmGePoint3d;

class UpdateTest : public fittest::RouteUpdateTest {
protected:
    void SetUp() override {
        RouteUpdateTest::SetUp();
        ASSERT_GE(Command().LoadPartChoice(fittest::kElbow90, 26, false), 0);
        ASSERT_GE(Command().LoadPartChoice(fittest::kWeldTee, 3, false), 0);
    }
    struct Corner {
        INT start, at, end, first, second;
        TrmStringW tube;
    };
    // A right-angled corner with an elbow and a tube along its second leg; the point allows the
    // codes given.
    Corner ElbowCorner(double x, std::initializer_list<UINT> codes) {
        Corner c{};
        c.start = Point(x, 0);
        c.at = Point(x + 100, 0);
        c.end = Point(x + 100, 100);
        c.first = Line(c.start, c.at);
        c.second = Line(c.at, c.end);
        EXPECT_TRUE(Command().PlaceStandardFitting(fittest::kElbow90, 26, c.at, false));
        c.tube = Tube({c.at, c.end}, {c.second}, 1, -1);
        TmRoutePoint point;
        EXPECT_TRUE(Route().GetPoint(c.at, point));
        for (const UINT code : codes)
            point.partNumbers.Add(code);
        Route().UpdatePoint(c.at, point);
        return c;
    }
    // What the host sketch holds now stands as written.
    void Written() {
        if (Route().GetHeader().objectId.IsNull()) {
            trmCmdPiping::FitPart marker = MakePart(fittest::kElbow90);
            Route().GetHeader().objectId = marker->getWorkID();
        }
        SketchDiff& diff = Command().Sketch();
        Route().GetSketchRecords(diff.writtenPoints, diff.writtenSegments);
        diff.writtenPoints.Sort(true);
        diff.writtenSegments.Sort(true);
    }
    void Commit() {
        SketchDiff& diff = Command().Sketch();
        Route().GetSketchRecords(diff.newPoints, diff.newSegments);
        diff.newPoints.Sort(true);
        diff.newSegments.Sort(true);
        Command().DiffSketchRecords();
        EXPECT_TRUE(Command().UpdateAfterChange());
    }
    void MovePoint(INT id, const P& to) {
        TmRoutePoint point;
        ASSERT_TRUE(Route().GetPoint(id, point));
        point.SetPosition(to);
        Route().UpdatePoint(id, point);
        TrmArray<INT> segments;
        for (const TrmArray<INT>* list : {&point.startingSegments, &point.endingSegments})
            for (INT i = 0; i < list->GetSize(); ++i)
                segments.Add(list->GetAt(i));
        for (INT i = 0; i < segments.GetSize(); ++i) {
            TmRouteSegment segment = Segment(segments.GetAt(i));
            segment.geometry.SetLineSeg(TmGeLineSeg3d(Position(segment.startPointId), Position(segment.endPointId)));
            Route().UpdateSegment(segment.id, segment);
        }
    }
    bool HasFitting(INT pointId) {
        FittingPlacement placement;
        return Route().GetFittingPlacement(pointId, placement);
    }
    std::vector<std::pair<INT, std::u16string>> Lines() {
        std::vector<std::pair<INT, std::u16string>> lines;
        for (const TmNotificationLine& line : gpTmNotificator->lines())
            lines.emplace_back(line.level, std::u16string(line.text.GetString()));
        return lines;
    }
};

TEST_F(UpdateTest, ReshapedLegKeepsTheFittingAndRethreadsItsTube) {
    const Corner c = ElbowCorner(0, {26, 3});
    FittingPlacement before;
    ASSERT_TRUE(Route().GetFittingPlacement(c.at, before));
    Written();
    MovePoint(c.end, P(100, 250, 0));
    Commit();
    FittingPlacement after;
    ASSERT_TRUE(Route().GetFittingPlacement(c.at, after));
    EXPECT_EQ(after.objectId, before.objectId);
    EXPECT_TRUE(Lines().empty());
    TmParamList params;
    TubePart(c.tube)->getParameters(params, 1);
    TmParamItem end;
    ASSERT_TRUE(params.Find(u"pntEnd", end));
    EXPECT_TRUE(end.point.isEqualTo(P(100, 250, 0)));
}

TEST_F(UpdateTest, AddedOrRemovedSegmentErasesTheFitting) {
    const std::string kinds[] = {"added", "removed"};
    for (INT i = 0; i < 2; ++i) {
        const std::string& k = kinds[i];
        SCOPED_TRACE(k);
        const Corner c = ElbowCorner(1000 * i, {26, 3});
        Written();
        if (k == "added") {
            Line(c.at, Point(1000 * i + 100, -100));
        } else {
            Route().EraseSegment(c.second);
        }
        Commit();
        EXPECT_FALSE(HasFitting(c.at));
    }
}

// A point that allows fewer than two codes keeps its fitting where it was, even when the one code
// is the fitting's own: every such fitting is a line of one warning group.
TEST_F(UpdateTest, FittingsThatCannotBePutBackAreReportedInOneGroup) {
    const Corner first = ElbowCorner(0, {26});
    const Corner second = ElbowCorner(1000, {});
    Written();
    MovePoint(first.start, P(0, -50, 0));
    MovePoint(second.start, P(1000, -50, 0));
    Commit();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::pair<INT, std::u16string>{4, u"Some fittings have been stay at incorrect positiion:"}));
    EXPECT_EQ(lines[1].first, 4);
    EXPECT_EQ(lines[1].second.rfind(u"Can not reposition fitting <", 0), 0u);
    EXPECT_EQ(Route().GetProblemParts().misplacedParts.GetSize(), 2);
    EXPECT_TRUE(Route().GetHeader().state & kRouteStateMisplaced);
    EXPECT_TRUE(HasFitting(first.at));
}

}  // namespace
