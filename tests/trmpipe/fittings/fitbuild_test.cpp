// The pipe build driver: long runs divided at the maximal pipe length (exact lengths, a point
// standing at the limit, the limit reached inside a bend after a line, runs of several bends,
// runs that cannot be divided and their report, a refused cut), the fittings placed at the
// route's points, and the whole build of a small route kept by the document it is saved in.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fit_test_support.h"
#include "fittings/jointdlg.h"
#include "route/routerules.h"
#include "route/routestart.h"
#include "tmtyp/document.h"
#include "tmtyp/notificator.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/text.h"

namespace {

using fittest::Key;
using P = TmGePoint3d;

const double kWeldTube = Key(0x52645C4596D2EF80);
const double kWeldTee = Key(0x42B1593E995E1003);
constexpr UINT kDivide = 0x1000;
constexpr UINT kJointAtCut = 0x20000;

// The length of each tube the build made, and whether one of them runs through the segment.
struct TubeLengths {
    std::vector<double> lengths;
    std::vector<bool> through;  // per tube: whether it runs through the segment
    bool throughSegment = false;
};

class PipeBuildTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        fittest::RegisterModuleWithPipeRecords();
        ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3.5;
        settings.Lmax = 1000;
        Route().GetHeader().state |= kDivide;
    }
    void TearDown() override {
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }

    // A polyline of route points along the given positions; the point ids.
    std::vector<INT> Polyline(std::initializer_list<P> at) {
        std::vector<INT> ids;
        for (const P& p : at) {
            ids.push_back(Point(p.x, p.y, p.z));
            if (ids.size() > 1)
                Line(ids[ids.size() - 2], ids.back());
        }
        return ids;
    }

    INT Arc(INT from, INT to, const P& mid) {
        TmRouteSegment arc;
        arc.geometry.SetArc(TmGeCircArc3d(Position(from), mid, Position(to)));
        arc.startPointId = from;
        arc.endPointId = to;
        EXPECT_TRUE(Route().AddSegment(arc));
        return arc.id;
    }

    // The division as the driver runs it; the passes it took.
    bool Divide(INT& passes) {
        trmCmdPiping::DivisionPasses taken;
        const bool divided = Command().DivideLongRuns(taken);
        passes = taken.passes;
        return divided;
    }

    // The positions of the points that carry the joint bit, by x then y.
    std::vector<P> Joints() {
        std::vector<P> joints;
        ForEachEntry(Route().GetGeometry().points, [&](INT id, const TmRoutePoint& point) {
            if (point.flags & kJointAtCut)
                joints.push_back(Position(id));
        });
        std::sort(joints.begin(), joints.end(), [](const P& a, const P& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return joints;
    }

    TubeLengths Tubes(INT segmentId) {
        TubeLengths made;
        ForEachEntry(Route().GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
            double length = 0;
            bool through = false;
            for (INT i = 0; i < tube.path.segmentIds.GetSize(); ++i) {
                TmRouteSegment segment;
                EXPECT_TRUE(Route().GetSegment(tube.path.segmentIds.GetAt(i), segment));
                const TmGeCircArc3d* arc = segment.geometry.AsArc();
                length += arc ? arc->radius() * std::fabs(arc->endAng() - arc->startAng())
                              : Position(segment.startPointId).distanceTo(Position(segment.endPointId));
                through = through || segment.id == segmentId;
            }
            made.throughSegment = made.throughSegment || through;
            made.lengths.push_back(length);
            made.through.push_back(through);
        });
        return made;
    }

    // A staircase of lines alternately along X and Y, each joined to the next by a quarter bend
    // of radius 50, from the origin; the ids of its bends.
    std::vector<INT> Staircase(const std::vector<double>& lines) {
        const double r = 50, s = r * std::sin(M_PI / 4);
        std::vector<INT> bends;
        P at(0, 0, 0);
        INT last = Point(0, 0, 0);
        for (size_t k = 0; k < lines.size(); ++k) {
            const bool alongX = k % 2 == 0;
            at = alongX ? P(at.x + lines[k], at.y, 0) : P(at.x, at.y + lines[k], 0);
            const INT end = Point(at.x, at.y, 0);
            Line(last, end);
            last = end;
            if (k + 1 == lines.size())
                break;
            // Left from X to Y about a centre above, right from Y to X about one beside.
            const P mid = alongX ? P(at.x + s, at.y + r - s, 0) : P(at.x + r - s, at.y + s, 0);
            at = P(at.x + r, at.y + r, 0);
            const INT to = Point(at.x, at.y, 0);
            bends.push_back(Arc(last, to, mid));
            last = to;
        }
        return bends;
    }

    // Whether a point of a joint stands where a bend starts or ends.
    bool JointAtABend(const std::vector<INT>& bends) {
        for (const INT id : bends) {
            TmRouteSegment bend;
            EXPECT_TRUE(Route().GetSegment(id, bend));
            for (const INT end : {bend.startPointId, bend.endPointId}) {
                TmRoutePoint point;
                if (Route().GetPoint(end, point) && (point.flags & kJointAtCut))
                    return true;
            }
        }
        return false;
    }

    static bool Near(const P& a, const P& b) { return a.isEqualTo(b, TmGeTol(1e-6, 1e-6)); }

    // The chosen row of the joints of tubes describes a simple joint, as the wizard writes it:
    // the row's stream left at its end.
    void ChooseSimpleJoint() {
        TubeJointParams chosen;
        chosen.jointType = kJointSimple;
        FittingReference* row = nullptr;
        TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
        for (INT c = 0; c < categories.GetSize(); ++c) {
            FittingCategory& category = categories.ElementAt(c);
            for (INT r = 0; r < category.references.GetSize() && category.code == kCategoryTubeJoints; ++r)
                if (category.references.GetAt(r).kind == 1)
                    row = &category.references.ElementAt(r);
        }
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(TubeJointParams::WriteToStream(chosen, row->data), S_OK);
    }
};

TEST_F(PipeBuildTest, StraightRunsAreDividedAtTheMaximalLength) {
    const struct {
        const char* what;
        double length;
        bool divide;
        std::vector<double> joints;
    } cases[] = {
        {"setting off", 2500, false, {}},
        {"exactly Lmax", 1000.00005, true, {}},
        {"two and a half", 2500, true, {1000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        UINT& state = Route().GetHeader().state;
        state = c.divide ? state | kDivide : state & ~kDivide;
        Polyline({P(0, 0, 0), P(c.length, 0, 0)});
        INT passes = 0;
        EXPECT_TRUE(Divide(passes));
        const std::vector<P> joints = Joints();
        ASSERT_EQ(joints.size(), c.joints.size());
        for (size_t i = 0; i < joints.size(); ++i)
            EXPECT_TRUE(Near(joints[i], P(c.joints[i], 0, 0)));
        EXPECT_EQ(passes, static_cast<INT>(c.joints.size()) + 1);
    }
}

// A point standing exactly at Lmax takes the joint; the next joint is Lmax further on.
TEST_F(PipeBuildTest, APointAtTheLimitBecomesTheJoint) {
    Polyline({P(0, 0, 0), P(1000, 0, 0), P(1500, 0, 0), P(2500, 0, 0)});
    const INT points = Route().GetGeometry().points.GetCount();
    INT passes = 0;
    EXPECT_TRUE(Divide(passes));
    EXPECT_EQ(Route().GetGeometry().points.GetCount(), points + 1);
    const std::vector<P> joints = Joints();
    ASSERT_EQ(joints.size(), 2u);
    EXPECT_TRUE(Near(joints[0], P(1000, 0, 0)));
    EXPECT_TRUE(Near(joints[1], P(2000, 0, 0)));
}

// Lmax reached inside a bend that follows a line: a tube begins and ends straight, so the line is
// cut Lmin (20) short of the bend and the next runs count from the cut; every tube, the bend's
// among them, stays within Lmax.
TEST_F(PipeBuildTest, TheLimitInsideABendAfterALineCutsTheLineLminShortOfIt) {
    Route().GetPipelineSettings().minSegmentLength = 20;
    const std::vector<INT> first = Polyline({P(0, 0, 0), P(900, 0, 0)});
    const std::vector<INT> second = Polyline({P(1000, 100, 0), P(1000, 2100, 0)});
    const double r = 100, quarter = M_PI * r / 2;
    const INT bend = Arc(first[1], second[0], P(900 + r * std::sin(M_PI / 4), r - r * std::cos(M_PI / 4), 0));
    INT passes = 0;
    EXPECT_TRUE(Divide(passes));
    const std::vector<P> joints = Joints();
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_TRUE(Near(joints[0], P(880, 0, 0)));
    EXPECT_TRUE(Near(joints[1], P(1000, 100 + 1000 - 20 - quarter, 0)));
    EXPECT_TRUE(Near(joints[2], P(1000, 100 + 2000 - 20 - quarter, 0)));

    ChooseSimpleJoint();
    ASSERT_TRUE(Command().BuildPipes());
    const TubeLengths tubes = Tubes(bend);
    EXPECT_EQ(tubes.lengths.size(), 4u);
    for (const double length : tubes.lengths)
        EXPECT_LE(length, 1000 + 1e-4);
    EXPECT_TRUE(tubes.throughSegment);
}

// Every place the limit can fall on a line, the bend after it and the line after that, a quarter
// bend of radius 100 between a line of `before` along X and a line of `after` along Y: inside the
// first line, at the bend's start, inside the bend after a long or a short line, at the bend's end,
// and inside the line after the bend. A tube begins and ends straight, so the limit inside the bend
// or at its ends cuts the line before it Lmin (20) short of the bend, or half of what the line and
// the limit leave the bend's tube where that is less: no tube longer than Lmax, no short pieces
// cut off the line pass after pass, no joint within Lmin of the bend's ends, and the bend has a
// tube; a bend that alone reaches Lmax is reported too long and keeps a tube of its own with a
// lead of Lmin on either side, the lines before and after it divided as any other.
TEST_F(PipeBuildTest, EveryPlaceOfTheLimitGivesTubesWithinItOrTheReport) {
    const double r = 100, quarter = M_PI * r / 2;
    const struct {
        const char* what;
        double before, after, lmax;
        bool divided;
        std::vector<P> joints;  // sorted by x, then y
    } cases[] = {
        {"inside the line before the bend", 1500, 100, 1000, true, {P(1000, 0, 0)}},
        {"at the bend's start", 1000, 2000, 1000, true,
         {P(980, 0, 0), P(1100, 100 + 1000 - 20 - quarter, 0), P(1100, 100 + 2000 - 20 - quarter, 0)}},
        {"inside the bend after a long line", 900, 40, 1000, true, {P(880, 0, 0)}},
        {"inside the bend after a short line", 100, 40, 250, true, {P(80, 0, 0)}},
        {"inside the bend, less than Lmin left for its lead", 30, 10, 180, true, {P(20, 0, 0)}},
        {"inside the bend, a line just short of the limit", 249, 50, 250, true, {P(229, 0, 0)}},
        {"inside the bend, and again in the line after it", 249, 100, 250, true,
         {P(229, 0, 0), P(349, 100 + 250 - 20 - quarter, 0)}},
        {"a line just past the limit, Lmin kept before the bend", 251, 50, 250, true, {P(231, 0, 0)}},
        {"at the bend's end", 1000 - quarter, 100, 1000, true, {P(1000 - quarter - 20, 0, 0)}},
        {"inside the line after the bend", 100, 1000, 1000, true, {P(100 + r, r + 1000 - 100 - quarter, 0)}},
        {"within Lmin before the bend's start", 1001, 100, 1000, true, {P(981, 0, 0)}},
        {"within Lmin past the bend's end", 99.92, 300, 257, true, {P(79.92, 0, 0), P(199.92, 100 + 257 - 20 - quarter, 0)}},
        {"inside a bend not shorter than Lmax", 100, 50, 150, false, {P(80, 0, 0), P(200, 120, 0)}},
        {"a bend not shorter than Lmax between long lines", 250, 250, 150, false,
         {P(150, 0, 0), P(230, 0, 0), P(350, 120, 0), P(350, 270, 0)}},
    };
    Route().GetPipelineSettings().minSegmentLength = 20;
    ChooseSimpleJoint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Command().EraseRouteParts(false);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetProblemParts().longPaths.RemoveAll();
        Route().GetHeader().state &= ~kRouteStateLongPaths;
        Route().GetPipelineSettings().Lmax = c.lmax;
        const std::vector<INT> first = Polyline({P(0, 0, 0), P(c.before, 0, 0)});
        const std::vector<INT> second = Polyline({P(c.before + r, r, 0), P(c.before + r, r + c.after, 0)});
        const INT bend = Arc(first[1], second[0], P(c.before + r * std::sin(M_PI / 4), r - r * std::cos(M_PI / 4), 0));
        INT passes = 0;
        EXPECT_EQ(Divide(passes), c.divided);
        EXPECT_LT(passes, 6);
        const std::vector<P> joints = Joints();
        ASSERT_EQ(joints.size(), c.joints.size());
        for (size_t i = 0; i < joints.size(); ++i)
            EXPECT_TRUE(Near(joints[i], c.joints[i])) << joints[i].x << " " << joints[i].y;
        EXPECT_EQ(Command().BuildPipes(), c.divided);
        EXPECT_EQ(Route().GetProblemParts().longPaths.GetSize(), c.divided ? 0 : 1);
        const TubeLengths tubes = Tubes(bend);
        EXPECT_EQ(tubes.lengths.size(), c.joints.size() + 1);
        // Only a bend not shorter than Lmax makes a longer tube, its own.
        for (size_t i = 0; i < tubes.lengths.size(); ++i) {
            if (c.divided || !tubes.through[i]) {
                EXPECT_LE(tubes.lengths[i], c.lmax + 1e-4) << tubes.lengths[i];
            }
        }
        EXPECT_TRUE(tubes.throughSegment);
    }
}

// Runs of several bends with lines between them, the limit falling in a bend after a line too
// short to cut before it, or where a line ends at a bend: a joint never stands at a bend's ends
// (it would join no tubes, and one tube would run on past the limit), so the cut goes on the line
// before the bends, where the line before starts, or halfway along the line between the bends:
// every tube stays within Lmax and every bend has its tube.
TEST_F(PipeBuildTest, RunsOfSeveralBendsAreDividedWithinTheLimit) {
    const struct {
        const char* what;
        std::vector<double> lines;
        double lmax, lmin;
    } cases[] = {
        {"a short line between two bends", {125, 10, 60, 100}, 250, 0},
        {"Lmin, lines of Lmin between bends", {100, 60, 60, 60, 100}, 250, 60},
        {"a line just under the limit, then a line between bends", {299.99995, 100, 400}, 300, 0},
        {"the limit at a bend after a line the first cut left", {250, 10, 325}, 250, 0},
        {"lines of the limit's length between bends", {250, 60, 100, 60}, 250, 0},
        {"a long line, then lines shorter than a bend's lead", {1000, 400, 60, 921.460184}, 1000, 0},
        {"Lmin, a line between bends too short for two leads", {100, 10, 171.460184, 171.460184}, 250, 20},
        {"Lmin, a line between bends, the line before them a lead", {300, 60, 10, 400}, 300, 20},
        {"a line between bends cut in two", {100, 10, 100}, 150, 0},
        {"Lmin, a line between bends holding two shorter leads", {100, 30, 100}, 170, 20},
        {"Lmin, a line between bends cut in two as no line before holds a lead", {10, 10, 100}, 150, 20},
        {"bends all but as long as the limit, a short line between them", {100, 10, 100}, 80, 0},
    };
    ChooseSimpleJoint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Command().EraseRouteParts(false);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetProblemParts().longPaths.RemoveAll();
        Route().GetHeader().state &= ~kRouteStateLongPaths;
        Route().GetPipelineSettings().Lmax = c.lmax;
        Route().GetPipelineSettings().minSegmentLength = c.lmin;
        const std::vector<INT> bends = Staircase(c.lines);
        INT passes = 0;
        EXPECT_TRUE(Divide(passes));
        EXPECT_LT(passes, 8);
        EXPECT_FALSE(JointAtABend(bends));
        EXPECT_TRUE(Command().BuildPipes());
        for (const INT bend : bends)
            EXPECT_TRUE(Tubes(bend).throughSegment) << "a bend without its tube";
        for (const double length : Tubes(-1).lengths)
            EXPECT_LE(length, c.lmax + 1e-4);
    }
}

// The limit reached in a line shortly before a bend whose tube cannot hold what is left of the
// line: a second joint must stand ahead of the bend, at its lead, so the first cut moves back far
// enough that no piece between the two is shorter than Lmin, or, with less than the lead left,
// to where the bend's tube starts. Wherever a division keeps every tube within Lmin and Lmax the
// run gets one, however short its lines between bends; a run no division keeps within them is
// left whole and reported. Quarter bends of radius 50 (78.54 long).
TEST_F(PipeBuildTest, NoPieceShorterThanLminIsCutOffAheadOfABend) {
    const struct {
        const char* what;
        std::vector<double> lines;
        double lmax, lmin;
        size_t tubes;  // one, reported as too long: no division keeps the run within the limits
    } cases[] = {
        {"less than the bend's lead left after the cut", {307, 30}, 150, 60, 3},
        {"more than the lead, less than the lead and Lmin left", {317, 20}, 100, 10, 6},
        {"a line of Lmin between the joints", {193, 561}, 150, 60, 7},
        {"a short line before the bend, the rest after it", {105, 456}, 163, 69, 5},
        {"the last tube takes the bend and the short last line", {395, 105}, 547, 260, 2},
        {"Lmax under twice Lmin, the last line short", {369, 222, 98}, 260, 135, 5},
        {"a line shorter than Lmin between bends", {38, 376, 375, 6, 364}, 136, 48, 13},
        {"Lmin past the bend, the last line short", {479, 563, 65}, 762, 446, 2},
        {"no division: a first line under Lmin, the bend past Lmax", {63, 87, 543, 324, 399, 415}, 140, 64, 1},
    };
    ChooseSimpleJoint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Command().EraseRouteParts(false);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetProblemParts().longPaths.RemoveAll();
        Route().GetHeader().state &= ~kRouteStateLongPaths;
        Route().GetPipelineSettings().Lmax = c.lmax;
        Route().GetPipelineSettings().minSegmentLength = c.lmin;
        const std::vector<INT> bends = Staircase(c.lines);
        const bool divided = c.tubes > 1;
        INT passes = 0;
        EXPECT_EQ(Divide(passes), divided);
        EXPECT_EQ(Command().BuildPipes(), divided);
        EXPECT_EQ(Route().GetProblemParts().longPaths.GetSize(), divided ? 0 : 1);
        for (const INT bend : bends)
            EXPECT_TRUE(Tubes(bend).throughSegment) << "a bend without its tube";
        const std::vector<double> lengths = Tubes(-1).lengths;
        EXPECT_EQ(lengths.size(), c.tubes);
        for (const double length : lengths) {
            EXPECT_GE(length, c.lmin - 1e-4);
            EXPECT_LE(length, divided ? c.lmax + 1e-4 : 1e9);
        }
    }
}

// A cut at Lmax that would leave the run's last tube under Lmin (20): the last two tubes share
// their length, on a straight line, across a point between two lines (the joint then stands at
// the point) and on a line after a bend (the joint keeps Lmin from the bend's end).
TEST_F(PipeBuildTest, TheLastTubeOfARunIsNeverLeftUnderLmin) {
    const double r = 100, quarter = M_PI * r / 2;
    const struct {
        const char* what;
        std::vector<P> points;  // a bend of radius r at the second point where `bend`
        bool bend;
        double lmax;
        std::vector<P> joints;
    } cases[] = {
        {"a straight line 10 past the limit", {P(0, 0, 0), P(1010, 0, 0)}, false, 1000, {P(505, 0, 0)}},
        {"a straight line 10 past twice the limit", {P(0, 0, 0), P(2010, 0, 0)}, false, 1000,
         {P(1000, 0, 0), P(1505, 0, 0)}},
        {"the limit 10 before a line's end, a point between lines", {P(0, 0, 0), P(600, 0, 0), P(1010, 0, 0)}, false,
         1000, {P(600, 0, 0)}},
        {"the limit just past Lmin before the end", {P(0, 0, 0), P(1020, 0, 0)}, false, 1000, {P(1000, 0, 0)}},
        {"the limit in the line after a bend", {P(0, 0, 0), P(100, 0, 0), P(100 + r, r + 750, 0)}, true, 1000,
         {P(100 + r, r + (100 + quarter + 750) / 2 - 100 - quarter, 0)}},
    };
    Route().GetPipelineSettings().minSegmentLength = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetPipelineSettings().Lmax = c.lmax;
        if (c.bend) {
            const std::vector<INT> first = Polyline({c.points[0], c.points[1]});
            const std::vector<INT> second = Polyline({P(c.points[1].x + r, r, 0), c.points[2]});
            Arc(first[1], second[0],
                P(c.points[1].x + r * std::sin(M_PI / 4), r - r * std::cos(M_PI / 4), 0));
        } else if (c.points.size() == 3) {
            Polyline({c.points[0], c.points[1], c.points[2]});
        } else {
            Polyline({c.points[0], c.points[1]});
        }
        INT passes = 0;
        EXPECT_TRUE(Divide(passes));
        const std::vector<P> joints = Joints();
        ASSERT_EQ(joints.size(), c.joints.size());
        for (size_t i = 0; i < joints.size(); ++i)
            EXPECT_TRUE(Near(joints[i], c.joints[i])) << joints[i].x << " " << joints[i].y;
    }
}

// Lmax under twice Lmin, where two tubes sharing what the limit leaves over may both be short:
// the run is divided evenly into the fewest tubes within Lmax. A run no division keeps within
// Lmax and Lmin is left whole and reported as too long.
TEST_F(PipeBuildTest, ARunIsDividedEvenlyWhenLmaxIsUnderTwiceLmin) {
    const struct {
        double run, lmin, lmax;
        std::vector<double> joints;  // empty: not divided, reported
    } cases[] = {
        {2010, 600, 1000, {670, 1340}},
        {2500, 600, 1000, {2500.0 / 3, 5000.0 / 3}},
        {1800, 600, 1000, {900}},
        {1100, 600, 1000, {}},
        {35, 20, 30, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetProblemParts().longPaths.RemoveAll();
        Route().GetHeader().state &= ~kRouteStateLongPaths;
        Route().GetPipelineSettings().minSegmentLength = c.lmin;
        Route().GetPipelineSettings().Lmax = c.lmax;
        Polyline({P(0, 0, 0), P(c.run, 0, 0)});
        INT passes = 0;
        EXPECT_EQ(Divide(passes), !c.joints.empty());
        const std::vector<P> joints = Joints();
        ASSERT_EQ(joints.size(), c.joints.size());
        for (size_t i = 0; i < joints.size(); ++i)
            EXPECT_TRUE(Near(joints[i], P(c.joints[i], 0, 0))) << joints[i].x;
        EXPECT_EQ(Route().GetProblemParts().longPaths.GetSize(), c.joints.empty() ? 1 : 0);
    }
}

// A line longer than Lmax that starts at a point standing at the limit: the point takes the joint
// and the line is cut Lmax further on.
TEST_F(PipeBuildTest, ALongLineAfterAPointAtTheLimitIsCutToo) {
    Polyline({P(0, 0, 0), P(1000, 0, 0), P(3500, 0, 0)});
    INT passes = 0;
    EXPECT_TRUE(Divide(passes));
    const std::vector<P> joints = Joints();
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_TRUE(Near(joints[0], P(1000, 0, 0)));
    EXPECT_TRUE(Near(joints[1], P(2000, 0, 0)));
    EXPECT_TRUE(Near(joints[2], P(3000, 0, 0)));
}

// Runs that cannot be divided: a bend not shorter than Lmax, and a cut the command refuses. The
// bend's run is reported under "There are too long tube paths" once, however many passes meet it,
// and the rest of the route is built: the lines on either side divided, its fittings and tubes
// placed, and only the bend's own tube too long.
TEST_F(PipeBuildTest, RunsThatCannotBeDividedAreReportedAndTheRestIsBuilt) {
    ChooseSimpleJoint();
    Route().GetPipelineSettings().Lmax = 100;
    Route().GetPipelineSettings().minSegmentLength = 20;
    const std::vector<INT> first = Polyline({P(-200, 0, 0), P(50, 0, 0)});
    const std::vector<INT> second = Polyline({P(150, 100, 0), P(150, 200, 0)});
    const INT bend = Arc(first[1], second[0], P(50 + 100 * std::sin(M_PI / 4), 100 - 100 * std::cos(M_PI / 4), 0));
    EXPECT_FALSE(Command().BuildPipes());
    EXPECT_TRUE(Route().GetHeader().state & kRouteStateLongPaths);
    const TrmArray<TrmArray<INT>>& long_ = Route().GetProblemParts().longPaths;
    ASSERT_EQ(long_.GetSize(), 1);
    INT found = -1;
    EXPECT_TRUE(long_.GetAt(0).Find(bend, found));
    std::vector<std::string> texts;
    for (const TmNotificationLine& line : gpTmNotificator->lines())
        texts.push_back(trm::ToUtf8(trm::View(line.text)));
    EXPECT_EQ(texts, (std::vector<std::string>{"There are too long tube paths", "Long tube path 1"}));
    EXPECT_EQ(Joints().size(), 0u);  // built into joints of tubes
    // Two of the line and its rest, the bend's own with Lmin (20) of the lines on either side,
    // the rest of the line after it.
    TubeLengths tubes = Tubes(bend);
    std::sort(tubes.lengths.begin(), tubes.lengths.end());
    ASSERT_EQ(tubes.lengths.size(), 5u);
    EXPECT_NEAR(tubes.lengths[0], 30, 1e-6);
    EXPECT_NEAR(tubes.lengths[4], 40 + M_PI * 50, 1e-6);
    EXPECT_TRUE(tubes.throughSegment);

    // A command whose tool window is hidden refuses every cut: the division ends at once.
    m_wizard.visible = false;
    Route().GetPipelineSettings().Lmax = 1000;
    Route().GetProblemParts().longPaths.RemoveAll();
    Route().GetHeader().state &= ~kRouteStateLongPaths;
    Command().EraseRouteParts(false);
    Route().GetGeometry().points.RemoveAll();
    Route().GetGeometry().segments.RemoveAll();
    Polyline({P(0, 500, 0), P(2500, 500, 0)});
    INT passes = 0;
    EXPECT_FALSE(Divide(passes));
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(Command().BuildPipes());

    Route().GetPipelineSettings().Lmax = 3.5;
    INT cuts = 0;
    EXPECT_FALSE(Command().SplitLongTubePaths(cuts));
}

// A run divided twice gets a joint of tubes at each division point, as the joint row chosen in
// the wizard describes it, and its tubes end at the joints.
TEST_F(PipeBuildTest, DividedRunGetsJointsAndTubesBetweenThem) {
    ChooseSimpleJoint();
    const std::vector<INT> ends = Polyline({P(0, 0, 0), P(2500, 0, 0)});
    ASSERT_TRUE(Command().BuildPipes());
    EXPECT_TRUE(Joints().empty());
    std::vector<double> joints;
    ForEachEntry(Route().GetGeometry().points, [&](INT id, const TmRoutePoint&) {
        FittingPlacement placement;
        if (Route().GetFittingPlacement(id, placement) && placement.category == kCategoryTubeJoints)
            joints.push_back(Position(id).x);
    });
    std::sort(joints.begin(), joints.end());
    EXPECT_EQ(joints, (std::vector<double>{1000, 2000}));
    std::vector<std::pair<double, double>> tubes;
    ForEachEntry(Route().GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
        const TrmArray<INT>& points = tube.path.pointIds;
        tubes.emplace_back(Position(points.GetAt(0)).x, Position(points.GetAt(points.GetSize() - 1)).x);
    });
    for (auto& tube : tubes)
        tube = {std::min(tube.first, tube.second), std::max(tube.first, tube.second)};
    std::sort(tubes.begin(), tubes.end());
    EXPECT_EQ(tubes, (std::vector<std::pair<double, double>>{{0, 1000}, {1000, 2000}, {2000, 2500}}));
}

// The build reads the catalogue's tube element once for all the tubes it lays, each tube part
// taking it as it is made; with its tubes erased, the next build reads it again for itself and
// lays the same tubes.
TEST_F(PipeBuildTest, ABuildReadsItsTubesElementOnce) {
    const auto tubeReads = [] {
        const std::vector<std::string> events = trm::EventsOf("database");
        return std::count_if(events.begin(), events.end(),
                             [](const std::string& e) { return e.rfind("getElement 568D865CF0A2F1FF", 0) == 0; });
    };
    const auto tubeCount = [&] { return static_cast<std::ptrdiff_t>(Route().GetReferences().tubes.GetCount()); };
    ChooseSimpleJoint();
    Polyline({P(0, 0, 0), P(4500, 0, 0)});
    trm::ClearEvents();
    ASSERT_TRUE(Command().BuildPipes());
    ASSERT_EQ(tubeCount(), 5);
    EXPECT_EQ(tubeReads(), tubeCount() + 1);

    ASSERT_TRUE(Command().EraseRouteTubes());
    ASSERT_EQ(tubeCount(), 0);
    trm::ClearEvents();
    EXPECT_TRUE(Command().BuildPipes());
    EXPECT_EQ(tubeCount(), 5);
    EXPECT_EQ(tubeReads(), tubeCount() + 1);
}

// The chosen joint's gap, wider than the legs of a division point hold: no joint is built there,
// but the tubes still end at the division, within Lmax, and each joint refused is named with the
// gap its legs hold.
TEST_F(PipeBuildTest, AJointTheLegsOfADivisionCannotHoldIsNamedAndTheTubesStillEndThere) {
    TubeJointParams chosen;
    chosen.jointType = kJointSimple;
    chosen.gapLength = 5000;
    TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
    for (INT c = 0; c < categories.GetSize(); ++c) {
        FittingCategory& category = categories.ElementAt(c);
        for (INT r = 0; r < category.references.GetSize() && category.code == kCategoryTubeJoints; ++r) {
            if (category.references.GetAt(r).kind == 1) {
                ASSERT_EQ(TubeJointParams::WriteToStream(chosen, category.references.ElementAt(r).data), S_OK);
            }
        }
    }
    Polyline({P(0, 0, 0), P(2500, 0, 0)});
    Command().BuildPipes();
    EXPECT_EQ(Route().GetReferences().joints.GetCount(), 0);
    std::vector<double> lengths = Tubes(-1).lengths;
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (std::vector<double>{500, 1000, 1000}));
    std::vector<std::string> texts;
    for (const TmNotificationLine& line : gpTmNotificator->lines())
        texts.push_back(trm::ToUtf8(trm::View(line.text)));
    ASSERT_EQ(texts.size(), 3u);  // legs of 1000 and 500, each keeping Lmin (100)
    EXPECT_EQ(texts[0], "Joints of tubes not built where long runs were divided; the tubes end there without them:");
    EXPECT_NE(texts[1].find("the joint at (1000, 0, 0): its gap 5000 is wider than the 1800 its legs hold"),
              std::string::npos)
        << texts[1];
    EXPECT_NE(texts[2].find("the joint at (2000, 0, 0): its gap 5000 is wider than the 800 its legs hold"),
              std::string::npos)
        << texts[2];
}

// The row of the element `key` becomes the category's chosen part (with its part choice); with
// no key, no row is chosen.
void ChooseRows(trmCmdPiping& command, INT code, double key) {
    TrmArray<FittingCategory>& categories = command.Route().GetPipelineSettings().categories;
    for (INT c = 0; c < categories.GetSize(); ++c) {
        FittingCategory& category = categories.ElementAt(c);
        if (category.code != code)
            continue;
        for (INT r = 0; r < category.references.GetSize(); ++r)
            category.references.ElementAt(r).kind = category.references.GetAt(r).value == key ? 1 : 0;
        if (key != 0.0) {
            ASSERT_GE(command.LoadPartChoice(key, code, true), 0);
        }
    }
}

// A small route built whole: a tee at its junction, a trimming of tubes at its corner and tubes
// between them; the document it is saved in holds them all when it is opened again.
TEST_F(PipeBuildTest, TheWholeBuildIsKeptByTheSavedDocument) {
    Route().GetHeader().state &= ~kDivide;
    ChooseRows(Command(), 3, kWeldTee);
    ChooseRows(Command(), kCategoryBends, 0.0);
    FittingCategory bends;
    bends.code = kCategoryAssembledBend;
    Route().GetPipelineSettings().categories.Add(bends);
    const INT tee = Point(0, 0, 0), corner = Point(600, 0, 0);
    Line(Point(-300, 0, 0), tee);
    Line(tee, Point(0, 300, 0));
    Line(tee, corner);
    Line(corner, Point(600, 600, 0));
    ASSERT_TRUE(Command().BuildPipes());
    FittingPlacement placement;
    ASSERT_TRUE(Route().GetFittingPlacement(tee, placement));
    EXPECT_EQ(placement.category, 3);
    AssembledBendSettings bend;
    ASSERT_TRUE(Route().GetAssembledBend(corner, bend));
    EXPECT_EQ(bend.bendType, 3);
    ASSERT_EQ(Route().GetReferences().tubes.GetCount(), 4);

    TComPtr<ITmObject> created = gpTmObjManager->createObject(CLSID_TmRouteEntity);
    ASSERT_TRUE(created);
    ASSERT_EQ(gpTmObjManager->updateObject(created, 0), S_OK);
    const trmWorkID routeId = created->getWorkID();
    Command().AttachRouteEntity(created);
    ASSERT_EQ(Command().CommitRun(), S_OK);
    Command().AttachRouteEntity(nullptr);
    created.Release();
    const std::u16string path = trm::ToWindowsPath(TempDir() + "/pipes.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    {
        TComQIPtr<ITmRouteEntity> reopened(static_cast<IUnknown*>(gpTmObjManager->getObject(routeId)));
        ASSERT_TRUE(reopened);
        TmRouteManager loaded;
        fittest::LoadRouteEntity(reopened, loaded);
        ASSERT_TRUE(loaded.GetFittingPlacement(tee, placement));
        EXPECT_NE(gpTmObjManager->getObject(placement.objectId), nullptr);
        EXPECT_TRUE(loaded.GetAssembledBend(corner, bend));
        INT tubes = 0;
        ForEachEntry(loaded.GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
            ++tubes;
            EXPECT_NE(gpTmObjManager->getObject(tube.objectId), nullptr);
        });
        EXPECT_EQ(tubes, 4);
    }
    opened->Release();
}

// A corner beside a bend, the straight between them of every length from none to past what an
// elbow's leg and Lmin take: the elbow stands only where its leg leaves the straight a tube; else
// it is named in the notification list with its leg and the straight, and the corner is built
// another way. Either way every segment of the route, the bend's among them, lies in a tube.
TEST_F(PipeBuildTest, AnElbowThatWouldReachIntoTheNextBendIsNamedAndNoRunLosesItsTube) {
    Route().GetHeader().state &= ~kDivide;
    const double r = 50;
    for (const double straight : {0.0, 10.0, 35.0, 50.0, 84.0, 86.0, 100.0, 120.0, 200.0}) {
        SCOPED_TRACE(straight);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetReferences().tubes.RemoveAll();
        gpTmNotificator->clear();
        // Along X into a quarter bend up Y, the straight up to the corner, then along X again.
        const std::vector<INT> first = Polyline({P(0, 0, 0), P(300 - r, 0, 0)});
        const INT bendEnd = Point(300, r, 0);
        const INT bend = Arc(first[1], bendEnd, P(300 - r + r * std::sin(M_PI / 4), r - r * std::cos(M_PI / 4), 0));
        const INT corner = straight > 0 ? Point(300, r + straight, 0) : bendEnd;
        if (straight > 0)
            Line(bendEnd, corner);
        Line(corner, Point(600, r + straight, 0));
        Command().BuildPipes();

        TrmArray<INT> segmentIds;
        Route().GetSegmentIds(segmentIds);
        std::vector<INT> covered;
        ForEachEntry(Route().GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
            for (INT i = 0; i < tube.path.segmentIds.GetSize(); ++i)
                covered.push_back(tube.path.segmentIds.GetAt(i));
        });
        std::vector<std::string> texts;
        for (const TmNotificationLine& line : gpTmNotificator->lines())
            texts.push_back(trm::ToUtf8(trm::View(line.text)));
        const bool named = std::find(texts.begin(), texts.end(),
                                     "Fittings not placed, for a leg of theirs would leave a segment without its tube:") !=
                           texts.end();
        // A corner at the bend's very end has no straight for any tube: that run alone is said.
        if (straight == 0) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Segments of the route left without a tube:"), texts.end());
            continue;
        }
        for (INT i = 0; i < segmentIds.GetSize(); ++i) {
            EXPECT_NE(std::find(covered.begin(), covered.end(), segmentIds.GetAt(i)), covered.end())
                << "segment " << segmentIds.GetAt(i) << (segmentIds.GetAt(i) == bend ? " (the bend)" : "");
        }
        FittingPlacement elbow;
        const bool placed = Route().GetFittingPlacement(corner, elbow) && !elbow.objectId.IsNull();
        EXPECT_NE(placed, named);
        if (named) {
            EXPECT_NE(texts.at(1).find(std::to_string(static_cast<int>(straight))), std::string::npos) << texts.at(1);
        }
    }
}

// Corners of sharp turns whose elbows (legs of 86, Lmin 20) stand at the ends of their lines: the
// division counts the legs, so a line whose tubes fit within Lmax once the elbows take their legs
// is not cut, and no cut takes the straight an elbow needs; where two corners stand closer than
// two legs and Lmin, the second elbow is not placed (no sliver of a tube between them) but named.
// Auto build all pressed again keeps what the first made, and tries the refused elbow again, which
// it names once more. The route keeps every rule either way.
TEST_F(PipeBuildTest, TheDivisionAndTheElbowsCountEachOthersLegs) {
    Route().GetPipelineSettings().minSegmentLength = 20;
    struct Case {
        const char* name;
        std::vector<P> points;
        double lmax;
        INT elbows;
        INT joints;
    };
    const Case cases[] = {
        {"a line of 1050 into a corner at Lmax 1000", {P(0, 0, 0), P(1050, 0, 0), P(1050, 500, 0), P(1550, 500, 0)},
         1000, 2, 0},
        {"a line of 1200 into a corner at Lmax 1000", {P(0, 0, 0), P(1200, 0, 0), P(1200, 500, 0), P(1700, 500, 0)},
         1000, 2, 1},
        {"a staircase of 300 at Lmax 250", {P(0, 0, 0), P(300, 0, 0), P(300, 300, 0), P(600, 300, 0), P(600, 600, 0)},
         250, 3, 0},
        {"corners 172.001 apart", {P(0, 0, 0), P(300, 0, 0), P(300, 172.001, 0), P(600, 172.001, 0)}, 1000, 1, 0},
        {"corners 172.01 apart", {P(0, 0, 0), P(300, 0, 0), P(300, 172.01, 0), P(600, 172.01, 0)}, 1000, 1, 0},
        {"corners 192 apart", {P(0, 0, 0), P(300, 0, 0), P(300, 192, 0), P(600, 192, 0)}, 1000, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetReferences().tubes.RemoveAll();
        Route().GetReferences().fittings.RemoveAll();
        Route().GetReferences().joints.RemoveAll();
        Route().GetPipelineSettings().Lmax = c.lmax;
        std::vector<INT> ids;
        for (const P& at : c.points) {
            ids.push_back(Point(at.x, at.y, at.z));
            if (ids.size() > 1)
                Line(ids[ids.size() - 2], ids.back());
        }
        for (int build = 0; build < 2; ++build) {
            gpTmNotificator->clear();
            Command().BuildPipes();
            INT elbows = 0;
            for (size_t i = 1; i + 1 < ids.size(); ++i) {
                FittingPlacement placement;
                elbows += Route().GetFittingPlacement(ids[i], placement) && !placement.objectId.IsNull() ? 1 : 0;
            }
            EXPECT_EQ(elbows, c.elbows) << "build " << build;
            // Each cut made a point of its own.
            EXPECT_EQ(Route().GetGeometry().points.GetCount() - static_cast<INT>(ids.size()), c.joints)
                << "build " << build;
            INT named = 0;
            for (const TmNotificationLine& line : gpTmNotificator->lines())
                named += trm::ToUtf8(trm::View(line.text)).find("its leg reaches 86") != std::string::npos ? 1 : 0;
            EXPECT_EQ(named, static_cast<INT>(ids.size()) - 2 - c.elbows) << "build " << build;
            for (const RouteRuleBreach& breach : CheckRouteRules(Route()))
                ADD_FAILURE() << "build " << build << ": rule " << static_cast<int>(breach.rule) << " at segment "
                              << breach.segmentId << ": " << breach.value << " against " << breach.limit;
        }
    }
}

// A line of `lead` along X, a quarter bend of radius r, a line of 2000 along Y; Lmax 250, Lmin 20,
// a simple joint. Wherever the run can be divided into tubes within the limits, it is; it is
// reported too long only where no division exists. None exists when the run begins with the
// bend (a tube begins straight), when the bend alone is not shorter than Lmax, or when the lead
// and the bend together reach Lmax while the lead is too short for a joint on it that leaves a
// first tube of Lmin.
TEST_F(PipeBuildTest, ARunIsDividedAroundItsBendWheneverADivisionExists) {
    Route().GetPipelineSettings().Lmax = 250;
    Route().GetPipelineSettings().minSegmentLength = 20;
    ChooseSimpleJoint();
    const double lmax = 250, lmin = 20, after = 2000;
    for (const double r : {10.0, 20.0, 40.0, 60.0, 80.0, 100.0, 120.0, 140.0, 150.0, 155.0, 160.0, 200.0}) {
        for (const double lead : {0.0, 5.0, 10.0, 19.0, 21.0, 30.0, 50.0, 80.0, 100.0, 150.0, 200.0, 249.0, 250.0}) {
            SCOPED_TRACE("radius " + std::to_string(r) + ", lead " + std::to_string(lead));
            Route().GetGeometry().points.RemoveAll();
            Route().GetGeometry().segments.RemoveAll();
            Route().GetReferences().tubes.RemoveAll();
            Route().GetReferences().joints.RemoveAll();
            gpTmNotificator->clear();
            const double arc = M_PI * r / 2;
            const INT start = Point(0, 0, 0);
            const INT bendStart = lead > 0 ? Point(lead, 0, 0) : start;
            if (lead > 0)
                Line(start, bendStart);
            const INT bendEnd = Point(lead + r, r, 0);
            Arc(bendStart, bendEnd, P(lead + r * std::sin(M_PI / 4), r - r * std::cos(M_PI / 4), 0));
            Line(bendEnd, Point(lead + r, r + after, 0));
            const bool exists = lead > 0 && arc < lmax - 1e-3 && (lead + arc < lmax - 1e-3 || lead > lmin + 1e-3);
            const bool built = Command().BuildPipes();
            const TubeLengths tubes = Tubes(-1);
            if (lead == 0) {
                // No tube starts at the bend: it is named, with the rest built around it.
                bool named = false;
                for (const TmNotificationLine& line : gpTmNotificator->lines())
                    named = named || trm::ToUtf8(trm::View(line.text)).rfind("the bend from (0, 0, 0)", 0) == 0;
                EXPECT_TRUE(named);
                continue;
            }
            if (!exists) {
                EXPECT_FALSE(built);
                EXPECT_GT(Route().GetProblemParts().longPaths.GetSize(), 0);
                continue;
            }
            EXPECT_TRUE(built);
            EXPECT_EQ(Route().GetProblemParts().longPaths.GetSize(), 0);
            double total = 0;
            for (const double length : tubes.lengths) {
                EXPECT_LE(length, lmax + 1e-4);
                EXPECT_GE(length, lmin - 1e-4);
                total += length;
            }
            EXPECT_NEAR(total, lead + arc + after, 1e-3);
        }
    }
}

}  // namespace

namespace {

// Random staircases of sharp corners and quarter bends of radius 50, the straight between two
// corners of every length from none to 4R + 2 Lmin, built with a weld and a simple joint at two
// maximal lengths: after the build every segment lies in exactly one tube or is named in the
// notification list, so that the tubes and the named segments make up the whole route.
TEST_F(PipeBuildTest, RandomStaircasesLeaveNoSegmentWithoutATubeOrAWord) {
    Route().GetPipelineSettings().minSegmentLength = 20;
    const double r = 50, s = r * std::sin(M_PI / 4), lmin = 20;
    std::mt19937 random(88);
    std::uniform_int_distribution<int> spacing(0, static_cast<int>((4 * r + 2 * lmin) / 5));
    std::uniform_int_distribution<int> coin(0, 1), count(2, 5);
    for (int round = 0; round < 80; ++round) {
        const bool simple = round >= 40;
        if (round == 40)
            ChooseSimpleJoint();
        Route().GetPipelineSettings().Lmax = round % 4 < 2 ? 1000 : 200;
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetReferences().tubes.RemoveAll();
        Route().GetReferences().joints.RemoveAll();
        Route().GetReferences().fittings.RemoveAll();
        Route().GetReferences().bends.RemoveAll();
        gpTmNotificator->clear();
        std::string shape;
        P at(0, 0, 0);
        INT last = Point(0, 0, 0);
        double total = 0;
        const int corners = count(random);
        bool lastSharp = true;  // the route's start: no corner may stand on it
        for (int k = 0; k <= corners; ++k) {
            const bool alongX = k % 2 == 0;
            double straight = k == 0 || k == corners ? 300 : 5.0 * spacing(random);
            const bool bend = k < corners && coin(random) == 1;
            if (straight == 0 && lastSharp && !bend)
                straight = 5;
            shape += std::to_string(static_cast<int>(straight)) + (k == corners ? "" : bend ? " bend " : " corner ");
            if (straight > 0) {
                at = alongX ? P(at.x + straight, at.y, 0) : P(at.x, at.y + straight, 0);
                const INT end = Point(at.x, at.y, 0);
                Line(last, end);
                last = end;
                total += straight;
            }
            lastSharp = !bend;
            if (!bend)
                continue;
            const P mid = alongX ? P(at.x + s, at.y + r - s, 0) : P(at.x + r - s, at.y + s, 0);
            at = P(at.x + r, at.y + r, 0);
            const INT to = Point(at.x, at.y, 0);
            Arc(last, to, mid);
            last = to;
            total += M_PI * r / 2;
        }
        SCOPED_TRACE(shape + (simple ? ", simple joint" : ", weld") + ", Lmax " +
                     std::to_string(Route().GetPipelineSettings().Lmax));
        Command().BuildPipes();
        std::vector<INT> covered;
        ForEachEntry(Route().GetReferences().tubes, [&](const TrmStringW&, const RouteTube& tube) {
            for (INT i = 0; i < tube.path.segmentIds.GetSize(); ++i)
                covered.push_back(tube.path.segmentIds.GetAt(i));
        });
        int named = 0;
        std::string texts;
        for (const TmNotificationLine& line : gpTmNotificator->lines()) {
            const std::string text = trm::ToUtf8(trm::View(line.text));
            texts += text + "\n";
            named += text.rfind("the bend from", 0) == 0 || text.rfind("the line from", 0) == 0;
        }
        TrmArray<INT> segmentIds;
        Route().GetSegmentIds(segmentIds);
        int uncovered = 0;
        double routeLength = 0;
        for (INT i = 0; i < segmentIds.GetSize(); ++i) {
            const auto times = std::count(covered.begin(), covered.end(), segmentIds.GetAt(i));
            EXPECT_LE(times, 1) << "segment " << segmentIds.GetAt(i) << " in two tubes\n" << texts;
            uncovered += times == 0;
            TmRouteSegment segment;
            ASSERT_TRUE(Route().GetSegment(segmentIds.GetAt(i), segment));
            const TmGeCircArc3d* arc = segment.geometry.AsArc();
            routeLength += arc ? arc->radius() * std::fabs(arc->endAng() - arc->startAng())
                               : Position(segment.startPointId).distanceTo(Position(segment.endPointId));
        }
        EXPECT_EQ(uncovered, named) << texts;
        EXPECT_NEAR(routeLength, total, 1e-6);
    }
}

// A long run is divided looking again only at the pieces of the runs a pass cut, where the rest of
// the route is walked as before, and otherwise as the passes over the whole route divide it: the
// same points and segments, id for id, the same places, joints and reports, and as many passes. A
// long line, after a bend, as a branch of a tee, drawn towards its start, in tables small enough
// that its walk starts elsewhere as it grows, two and three long runs at corners, a short run whose
// corner starts the walk, a loop, and a bend too long to divide. A route of one chain is walked
// whole once, wherever its walk starts as it is divided.
TEST_F(PipeBuildTest, ALongRunIsDividedAsPassesOverTheWholeRouteDivideIt) {
    const auto line = [&](double length) { Polyline({P(0, 0, 0), P(length, 0, 0)}); };
    const auto bend = [&](double before, double after) {
        const std::vector<INT> first = Polyline({P(0, 0, 0), P(before, 0, 0)});
        const std::vector<INT> second = Polyline({P(before + 100, 100, 0), P(before + 100, 100 + after, 0)});
        Arc(first[1], second[0], P(before + 100 * std::sin(M_PI / 4), 100 - 100 * std::cos(M_PI / 4), 0));
    };
    const struct {
        const char* what;
        std::function<void()> draw;
        double lmax;
        INT table;  // the buckets of the route's tables
        INT whole;  // the most passes over the whole route; 0: any
    } cases[] = {
        {"a long line", [&] { line(60500); }, 1000, 1021, 1},
        {"after a bend", [&] { bend(900, 30000); }, 1000, 1021, 1},
        {"a branch of a tee",
         [&] {
             const std::vector<INT> run = Polyline({P(0, 0, 0), P(3000, 0, 0), P(3500, 0, 0)});
             Line(run[1], Point(3000, 25000, 0));
         },
         1000, 1021, 3},
        {"drawn towards its start", [&] { Polyline({P(40000, 0, 0), P(0, 0, 0)}); }, 1000, 1021, 1},
        {"in small tables", [&] { line(90500); }, 1000, 11, 1},
        // Its walk starts now at the piece left to divide, now at the route's first line.
        {"in small tables, its walk starting here and there", [&] { line(300500); }, 1000, 13, 1},
        {"drawn towards its start in small tables", [&] { Polyline({P(200500, 0, 0), P(0, 0, 0)}); }, 1000, 13, 1},
        {"a corner in small tables", [&] { Polyline({P(0, 0, 0), P(0, 30500, 0), P(60000, 30500, 0)}); }, 1000, 13, 1},
        {"two long runs", [&] { Polyline({P(0, 0, 0), P(25000, 0, 0), P(25000, 25000, 0)}); }, 1000, 1021, 1},
        {"a long run and a short one in small tables",
         [&] { Polyline({P(0, 0, 0), P(60500, 0, 0), P(60500, 500, 0)}); }, 1000, 13, 1},
        // Its walk starts at the short run, from the corner.
        {"a short run drawn before a long one",
         [&] {
             const std::vector<INT> corner = Polyline({P(60500, 0, 0), P(60500, 500, 0)});
             Line(Point(0, 0, 0), corner[0]);
         },
         1000, 1021, 1},
        {"two long runs in small tables",
         [&] { Polyline({P(0, 0, 0), P(150500, 0, 0), P(150500, 150700, 0)}); }, 1000, 13, 1},
        {"three long runs",
         [&] { Polyline({P(0, 0, 0), P(30500, 0, 0), P(30500, 20000, 0), P(0, 20000, 0)}); }, 1000, 1021, 1},
        {"three long runs in small tables",
         [&] { Polyline({P(0, 0, 0), P(100500, 0, 0), P(100500, 120250, 0), P(0, 120250, 0)}); }, 1000, 13, 1},
        {"a loop",
         [&] {
             const std::vector<INT> run = Polyline({P(0, 0, 0), P(9000, 0, 0), P(9000, 9000, 0), P(0, 9000, 0)});
             Line(run.back(), run.front());
         },
         1000, 1021, 0},
        {"a bend too long", [&] { bend(2500, 2500); }, 150, 1021, 1},
    };
    Route().GetPipelineSettings().minSegmentLength = 20;
    const auto start = [&](const auto& c) {
        Route().GetGeometry().points.RemoveAll();
        Route().GetGeometry().segments.RemoveAll();
        Route().GetGeometry().points.InitHashTable(static_cast<ULONGLONG>(c.table), false);
        Route().GetGeometry().segments.InitHashTable(static_cast<ULONGLONG>(c.table), false);
        Route().GetGeometry().nextId = 0;
        Route().GetProblemParts().longPaths.RemoveAll();
        Route().GetHeader().state &= ~kRouteStateLongPaths;
        Route().GetPipelineSettings().Lmax = c.lmax;
        c.draw();
    };
    // Every point with its place and bits, every segment with its ends, and the runs reported.
    const auto drawn = [&] {
        std::ostringstream text;
        text << std::setprecision(17);
        for (const auto& [id, point] : TrmSortedEntries(Route().GetGeometry().points))
            text << "point " << *id << " " << point->Position().x << " " << point->Position().y << " " << point->flags
                 << "\n";
        for (const auto& [id, segment] : TrmSortedEntries(Route().GetGeometry().segments))
            text << "segment " << *id << " " << segment->startPointId << " " << segment->endPointId << "\n";
        const TrmArray<TrmArray<INT>>& reported = Route().GetProblemParts().longPaths;
        for (INT i = 0; i < reported.GetSize(); ++i)
            for (INT k = 0; k < reported.GetAt(i).GetSize(); ++k)
                text << (k == 0 ? "\nreported" : "") << " " << reported.GetAt(i).GetAt(k);
        return text.str();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c);
        INT cuts = 0, passes = 0;
        bool whole = true;
        do {
            whole = Command().SplitLongTubePaths(cuts);
            ++passes;
        } while (cuts > 0);
        const std::string expected = drawn();

        start(c);
        trmCmdPiping::DivisionPasses taken;
        EXPECT_EQ(Command().DivideLongRuns(taken), whole);
        EXPECT_EQ(taken.passes, passes);
        EXPECT_EQ(drawn(), expected);
        if (c.whole > 0) {
            EXPECT_GT(passes, 20);
            EXPECT_LE(taken.whole, c.whole);
        }
    }
}

}  // namespace
