// Fitting ports and orientation: ports and sizes read from a part's parameters by connection
// type, the size test of weld ends, and catalogue fittings (tee, cross, angle, 135° angle,
// elbows) turned at route points until every segment leaves through a port of the pipeline's
// size, a route end reached by any turn, and a fitting whose port sizes differ.
#include <cmath>
#include <string>

#include "fit_test_support.h"

namespace {

using fittest::Key;
using P = TmGePoint3d;
using V = TmGeVector3d;

// Seed fittings.
const double kWeldTee = Key(0x42B1593E995E1003);
const double kReducingTee = Key(0x42B1593E995E1004);
const double kFlange = Key(0x42B1593E995E1006);
const double kElbow90 = Key(0x42B1593E995E1001);
const double kElbow45 = Key(0x42B1593E995E1002);
const double kCross = Key(0x42B1593E995E0200);
const double kAngle = Key(0x42B1593E995E0100);
const double kAngle135 = Key(0x42B1593E995E1012);
const double kCuttingRingTee = Key(0x42B1593E995E1022);

class FittingPortsTest : public fittest::FittingCommandTest {
protected:
    // Every segment leaves the point through a port that points its way, as the part's planes
    // (which move with it) now say.
    void ExpectPortsOnSegments(trmCmdPiping::FitPart& part, INT category, INT pointId) {
        TmParamList list;
        part->getParameters(list, 1);
        TrmArray<TmGePoint3d> points;
        TrmArray<TmGeVector3d> directions;
        ASSERT_TRUE(Command().GetFittingPorts(list, category, points, directions));
        const TmGePoint3d at = Position(pointId);
        const TrmArray<trmGeomEnt> curves = CurvesAt(pointId);
        for (INT k = 0; k < curves.GetSize(); ++k) {
            const TmGeLineSeg3d* line = curves.GetData()[k].AsLineSeg();
            ASSERT_NE(line, nullptr);
            const TmGePoint3d far = line->startPoint().isEqualTo(at) ? line->endPoint() : line->startPoint();
            const V leaving = (far - at).normal();
            bool found = false;
            for (INT j = 0; j < points.GetSize() && !found; ++j)
                found = (points.GetAt(j) - at).normal().isEqualTo(leaving) && directions.GetAt(j).isEqualTo(leaving);
            EXPECT_TRUE(found) << "segment " << k;
        }
    }
};

TEST_F(FittingPortsTest, PortsAndSizesByConnectionType) {
    TmParamList list;
    MakePart(kCuttingRingTee)->getParameters(list, 1);
    TrmArray<TmGePoint3d> points;
    TrmArray<TmGeVector3d> directions;
    EXPECT_FALSE(Command().GetFittingPorts(list, 3, points, directions));  // no "WP1"
    UseType(Command(), 5);
    ASSERT_TRUE(Command().GetFittingPorts(list, 3, points, directions));  // "WP11" to "WP13"
    ASSERT_EQ(points.GetSize(), 3);
    EXPECT_TRUE(points.GetAt(1).isEqualTo(P(40, 0, 0)));
    EXPECT_TRUE(directions.GetAt(2).isEqualTo(V(0, 1, 0)));
    TrmArray<double> diameters, walls;
    ASSERT_TRUE(Command().GetPortSizes(list, 3, diameters, walls));
    EXPECT_EQ(diameters.GetSize(), 3);
    EXPECT_EQ(diameters.GetAt(2), 12.0);
    EXPECT_EQ(walls.GetAt(2), 0.0);
    EXPECT_FALSE(Command().GetFittingPorts(list, 1, points, directions));  // pipes have no ports

    UseType(Command(), 4);
    MakePart(kReducingTee)->getParameters(list, 1);
    ASSERT_TRUE(Command().GetPortSizes(list, 3, diameters, walls));
    EXPECT_EQ(diameters.GetAt(2), 32.0);
    EXPECT_EQ(walls.GetAt(2), 3.0);

    // A flange joint has only its second port in the route.
    MakePart(kFlange)->getParameters(list, 1);
    ASSERT_TRUE(Command().GetFittingPorts(list, 40, points, directions));
    EXPECT_EQ(points.GetAt(0).x, 1e308);
    EXPECT_TRUE(directions.GetAt(0).isZeroLength());
    ASSERT_TRUE(Command().GetPortSizes(list, 40, diameters, walls));
    EXPECT_EQ(diameters.GetAt(0), 0.0);
    EXPECT_EQ(diameters.GetAt(1), 57.0);
    EXPECT_EQ(walls.GetAt(1), 3.5);

    Route().GetPipelineSettings().kind = 0;
    EXPECT_FALSE(Command().GetPortSizes(list, 40, diameters, walls));
}

TEST_F(FittingPortsTest, WeldEndsFitWhenTheirWallRingsOverlap) {
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.B = 57;
    settings.s = 3.5;
    EXPECT_TRUE(Command().SizeMatches(57, 3.5));
    EXPECT_TRUE(Command().SizeMatches(60, 3.5));  // rings 53-60 and 50-57
    EXPECT_FALSE(Command().SizeMatches(32, 3));
    EXPECT_FALSE(Command().SizeMatches(64, 3.5));  // rings only touch
    settings.kind = 1;
    EXPECT_TRUE(Command().SizeMatches(57.00005, 0));
    EXPECT_FALSE(Command().SizeMatches(60, 3.5));
}

struct OrientCase {
    const char* name;
    INT kind;
    double key;
    INT category;
    double size;
    std::vector<P> ends;  // the far ends of the lines that meet at the origin
};

TEST_F(FittingPortsTest, FittingsAreTurnedOntoTheSegmentsAtTheirPoint) {
    const double r = std::sqrt(0.5);
    const OrientCase cases[] = {
        {"weld tee in the XZ plane", 4, kWeldTee, 3, 57, {P(-200, 0, 0), P(200, 0, 0), P(0, 0, 200)}},
        {"cross in the YZ plane", 1, kCross, 2, 16, {P(0, 0, 100), P(0, 100, 0), P(0, 0, -100), P(0, -100, 0)}},
        {"90 angle", 1, kAngle, 4, 16, {P(0, 100, 0), P(0, 0, 100)}},
        {"135 angle in 45 degree steps", 1, kAngle135, 5, 16, {P(100, 0, 0), P(-100 * r, 0, 100 * r)}},
        {"elbow 90 in 1 degree steps", 4, kElbow90, 26, 57, {P(0, -300, 0), P(0, 0, 300)}},
        {"elbow 45", 4, kElbow45, 26, 57, {P(-300, 0, 0), P(300 * r, 300 * r, 0)}},
    };
    for (const OrientCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseType(Command(), c.kind);
        Route().GetPipelineSettings().B = c.size;
        Route().GetPipelineSettings().s = 3.5;
        const INT at = Point(0, 0, 0);
        for (const P& end : c.ends)
            Line(at, Point(end.x, end.y, end.z));
        trmCmdPiping::FitPart part = MakePart(c.key);
        TmParamList params;
        ASSERT_TRUE(Command().OrientFitting(part, params, c.category, CurvesAt(at), Position(at)));
        ExpectPortsOnSegments(part, c.category, at);
        EXPECT_FALSE(trmCmdPiping::s_sizeMismatch);
    }
}

// At a route end port 0 goes onto the point and into the segment, whichever way it has to turn:
// towards +Y is a turn against the sense of the part's X x Y, towards +Z a turn out of its plane.
TEST_F(FittingPortsTest, RouteEndIsReachedByAnyTurn) {
    Route().GetPipelineSettings().B = 57;
    Route().GetPipelineSettings().s = 3.5;
    for (const V& towards : {V(0, 1, 0), V(0, -1, 0), V(0, 0, 1), V(1, 0, 0), V(-1, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << towards.x << " " << towards.y << " " << towards.z);
        const INT end = Point(10, 20, 30);
        Line(end, Point(10 + 100 * towards.x, 20 + 100 * towards.y, 30 + 100 * towards.z));
        trmCmdPiping::FitPart part = MakePart(kElbow90);
        TmParamList params;
        ASSERT_TRUE(Command().OrientFitting(part, params, 26, CurvesAt(end), Position(end)));
        part->getParameters(params, 1);
        TmParamItem port;
        ASSERT_TRUE(params.Find(u"WP1", port));
        EXPECT_TRUE(port.point.isEqualTo(P(10, 20, 30)));
        EXPECT_TRUE(port.vector.isEqualTo(towards));
    }
    // Only port 0's size counts at a route end.
    Route().GetPipelineSettings().B = 32;
    const INT end = Point(0, 0, 0);
    Line(end, Point(100, 0, 0));
    trmCmdPiping::FitPart part = MakePart(kElbow90);
    TmParamList params;
    EXPECT_FALSE(Command().OrientFitting(part, params, 26, CurvesAt(end), Position(end)));
    EXPECT_TRUE(trmCmdPiping::s_sizeMismatch);
}

TEST_F(FittingPortsTest, PortOfAnotherSizeFindsNoOrientation) {
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.B = 57;
    settings.s = 3.5;
    const INT at = Point(0, 0, 0);
    for (const P& end : {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)})
        Line(at, Point(end.x, end.y, end.z));
    trmCmdPiping::FitPart part = MakePart(kReducingTee);
    const TmGePoint3d origin = part->origin;
    TmParamList params;
    EXPECT_FALSE(Command().OrientFitting(part, params, 3, CurvesAt(at), Position(at)));
    EXPECT_TRUE(trmCmdPiping::s_sizeMismatch);
    EXPECT_TRUE(part->origin.isEqualTo(origin));  // a failed search moves nothing
}

TEST_F(FittingPortsTest, ResizedFittingMovesBackOntoItsPoint) {
    Route().GetPipelineSettings().B = 57;
    Route().GetPipelineSettings().s = 3.5;
    const INT at = Point(0, 0, 0);
    for (const P& end : {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)})
        Line(at, Point(end.x, end.y, end.z));
    trmCmdPiping::FitPart part = MakePart(kWeldTee);
    TmParamList params;
    ASSERT_TRUE(Command().OrientFitting(part, params, 3, CurvesAt(at), Position(at)));
    part->transformBy(TmGeMatrix3d::translation(V(5, 5, 0)));
    params.items.RemoveAll();
    ASSERT_TRUE(Command().RepositionFitting(part, params, 3, CurvesAt(at), Position(at)));
    ExpectPortsOnSegments(part, 3, at);
}

TEST_F(FittingPortsTest, BendAngleFollowsThePoint) {
    const INT at = Point(0, 0, 0);
    Line(at, Point(-100, 0, 0));
    Line(at, Point(100, 100, 0));
    trmCmdPiping::FitPart part = MakePart(kElbow90);
    TmParamList params;
    ASSERT_TRUE(Command().SetBendAngle(part, params, CurvesAt(at), Position(at)));
    TmParamItem angle;
    ASSERT_TRUE(params.Find(u"Ug", angle));
    EXPECT_NEAR(angle.number, 45.0, 1e-9);
    TmParamList noAngle;
    MakePart(kWeldTee)->getParameters(noAngle, 1);
    EXPECT_FALSE(Command().SetBendAngle(MakePart(kWeldTee), noAngle, CurvesAt(at), Position(at)));
}

}  // namespace
