/*
 * Checks the geometric primitives by building small shapes whose results can be worked out by
 * hand. Many tests share one matrix that scales, turns and moves, so lengths, directions and
 * positions each show their own part of the change. Others check that copies do not share data,
 * that polylines measure and mirror arcs correctly, that a cone is cut only within its height, and
 * that text notices real changes only. The tests keep no state between them and compare computed
 * points through the Near helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tmgel/circarc3d.h"
#include "tmgel/linearent3d.h"
#include "tmgel/matrix3d.h"
#include "tmgel/plane.h"
#include "tmtyp/primitives.h"
#include "trmtest/fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const TmGeTol kTol;

// A quarter turn computed from kPi leaves tiny remainders where zeros belong, so transformed
// points are compared within 1e-9.
bool Near(const TmGePoint3d& a, const TmGePoint3d& b) {
    return a.isEqualTo(b, TmGeTol(1e-9, 1e-9));
}
bool Near(const TmGeVector3d& a, const TmGeVector3d& b) {
    return a.isEqualTo(b, TmGeTol(1e-9, 1e-9));
}

// Moves by (10, 0, 0), turns a quarter about Z and doubles every length.
trmMatrix MoveTurnScale() {
    // The rightmost factor acts first: scale, then turn, then move. The point (1, 0, 0) becomes
    // (2, 0, 0), then (0, 2, 0), then (10, 2, 0). Another order of the factors would change the
    // positions expected in the tests below.
    TmGeMatrix3d scale;
    scale.entry[0][0] = scale.entry[1][1] = scale.entry[2][2] = 2.0;
    return TmGeMatrix3d::translation(TmGeVector3d(10, 0, 0)) * TmGeMatrix3d::rotation(kPi / 2, TmGeVector3d::kZAxis) *
           scale;
}

using Primitives = trm::test::PlatformTest;

TEST_F(Primitives, SolidsFollowTheTransformation) {
    const trmMatrix m = MoveTurnScale();
    trmCylinder cylinder;
    cylinder.setData(TmGePoint3d(1, 0, 0), TmGeVector3d(2, 0, 0), 0.5, 3);
    EXPECT_TRUE(Near(cylinder.axis(), TmGeVector3d::kXAxis));  // kept as a unit vector
    // The scale reaches the radius (0.5 to 1) and the height (3 to 6), while the axis only turns
    // and stays a unit vector.
    cylinder.transformBy(m);
    EXPECT_TRUE(Near(cylinder.baseCenter(), TmGePoint3d(10, 2, 0)));
    EXPECT_TRUE(Near(cylinder.axis(), TmGeVector3d::kYAxis));
    EXPECT_NEAR(cylinder.radius(), 1.0, 1e-12);
    EXPECT_NEAR(cylinder.height(), 6.0, 1e-12);

    trmCone cone;
    // A top radius of 0 makes a pointed cone, and the apex must stay a point after scaling.
    cone.setData(TmGePoint3d(), TmGeVector3d::kZAxis, 2, 0, 4);
    cone.transformBy(m);
    EXPECT_TRUE(Near(cone.baseCenter(), TmGePoint3d(10, 0, 0)));
    EXPECT_NEAR(cone.baseRadius(), 4.0, 1e-12);
    EXPECT_NEAR(cone.topRadius(), 0.0, 1e-12);
    EXPECT_NEAR(cone.height(), 8.0, 1e-12);

    trmTorus torus;
    // The centre (0, 1, 0) goes to (0, 2, 0), then (-2, 0, 0), then (8, 0, 0). The normal lies on
    // the turning axis, so it does not change.
    torus.setData(TmGePoint3d(0, 1, 0), TmGeVector3d::kZAxis, 5, 1);
    torus.transformBy(m);
    EXPECT_TRUE(Near(torus.center(), TmGePoint3d(8, 0, 0)));
    EXPECT_TRUE(Near(torus.normal(), TmGeVector3d::kZAxis));
    EXPECT_NEAR(torus.radius(), 10.0, 1e-12);
    EXPECT_NEAR(torus.tubeRadius(), 2.0, 1e-12);

    trmSphere sphere;
    EXPECT_EQ(sphere.radius(), 1.0);
    sphere.setData(TmGePoint3d(1, 1, 1), 3);
    sphere.transformBy(m);
    EXPECT_TRUE(Near(sphere.center(), TmGePoint3d(8, 2, 2)));
    EXPECT_NEAR(sphere.radius(), 6.0, 1e-12);
}

TEST_F(Primitives, CopiesAreIndependent) {
    trmCylinder cylinder;
    cylinder.setData(TmGePoint3d(), TmGeVector3d::kZAxis, 2, 3);
    trmCylinder copy(cylinder);
    copy.setData(TmGePoint3d(), TmGeVector3d::kZAxis, 7, 3);
    EXPECT_EQ(cylinder.radius(), 2.0);
    copy = trmCylinder();
    EXPECT_EQ(copy.radius(), 1.0);
    // Assigning an object to itself must keep its data.
    cylinder = cylinder;
    EXPECT_EQ(cylinder.radius(), 2.0);

    trmHatch hatch;
    trmPline3d boundary;
    boundary.appendVertex(TmGePoint3d(0, 0, 0));
    boundary.appendVertex(TmGePoint3d(1, 0, 0));
    hatch.Boundaries().Add(boundary);
    hatch.BoundaryIds().Add(trmWorkIDArray());
    hatch.patternName = u"ANSI31";
    trmHatch hatchCopy(hatch);
    // Changing a vertex inside the copy's boundary tells a deep copy from one that shares its
    // vertices with the source.
    hatchCopy.Boundaries().ElementAt(0).setVertexAt(1, TmGePoint3d(5, 0, 0));
    hatchCopy.patternName = u"SOLID";
    EXPECT_TRUE(Near(hatch.Boundaries().ElementAt(0).vertexAt(1), TmGePoint3d(1, 0, 0)));
    EXPECT_EQ(hatch.patternName, TrmStringW(u"ANSI31"));
    EXPECT_NEAR(hatch.angle, kPi / 4, 1e-15);
    EXPECT_EQ(hatch.scale, 1.0);
}

TEST_F(Primitives, InPlacePrimitivesSurviveMovesOfTheirBytes) {
    // Arrays move their elements as raw bytes when they grow.
    TrmArray<trmPline3d> plines;
    // A polyline that kept a pointer into its own bytes would still point at the old place after
    // such a move. Each one carries its index as x, so a damaged or mixed-up element shows.
    for (int i = 0; i < 40; ++i) {
        trmPline3d pline;
        pline.appendVertex(TmGePoint3d(i, 0, 0));
        plines.Add(pline);
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(plines.ElementAt(i).vertexAt(0).x, i);
}

TEST_F(Primitives, PolylineMeasuresAlongStraightAndBulgedSegments) {
    trmPline3d pline;
    EXPECT_TRUE(Near(pline.normal(), TmGeVector3d::kZAxis));
    pline.appendVertex(TmGePoint3d(0, 0, 0));
    // A bulge is the tangent of a quarter of the arc's angle, so 1 gives 180 degrees. The chord of
    // 4 makes the radius 2 and the arc length 2 pi.
    pline.appendVertex(TmGePoint3d(10, 0, 0), 1.0);  // a half circle to the next vertex
    pline.appendVertex(TmGePoint3d(10, 4, 0));
    // The new point is only 0.00001 from the last vertex, which counts as the same point under
    // this tolerance, so it is refused and the count stays 3.
    EXPECT_FALSE(pline.appendVertex(TmGePoint3d(10, 4.00001, 0), TmGeVector3d(0, 0, 2), gDefPolTol));
    EXPECT_EQ(pline.numVerts(), 3);
    EXPECT_NEAR(pline.length(), 10 + 2 * kPi, 1e-9);

    double distance = -1;
    EXPECT_TRUE(pline.distAtPoint(TmGePoint3d(4, 0, 0), distance));
    EXPECT_NEAR(distance, 4.0, 1e-9);
    // Counter-clockwise about Z from (10, 0) to (10, 4): the arc passes (12, 2).
    EXPECT_TRUE(pline.distAtPoint(TmGePoint3d(12, 2, 0), distance));
    // The point (12, 2) is the middle of the half circle about (10, 2): the straight 10 plus a
    // quarter circle of radius 2, which is pi long.
    EXPECT_NEAR(distance, 10 + kPi, 1e-9);
    // This point is on the full circle but on the half that the arc does not cover.
    EXPECT_FALSE(pline.isOn(TmGePoint3d(8, 2, 0)));
    EXPECT_FALSE(pline.isOn(TmGePoint3d(5, 0.001, 0)));
    EXPECT_TRUE(pline.isOn(TmGePoint3d(10, 4, 0)));

    pline.setClosed(true);
    EXPECT_EQ(pline.numSegments(), 3);
    // Closing adds a straight segment from (10, 4) back to (0, 0), of length sqrt(100 + 16).
    EXPECT_NEAR(pline.length(), 10 + 2 * kPi + std::sqrt(116.0), 1e-9);
}

TEST_F(Primitives, MirroringAPolylineTurnsItsArcs) {
    trmPline3d pline;
    pline.appendVertex(TmGePoint3d(0, 0, 0), 1.0);
    pline.appendVertex(TmGePoint3d(2, 0, 0));
    // Counter-clockwise from (0, 0) to (2, 0): below the chord.
    EXPECT_TRUE(pline.isOn(TmGePoint3d(1, -1, 0)));
    // The mirror plane passes through the origin with normal Y, so y changes sign. The vertices
    // stay where they are, and only the opposite sign of the bulge moves the arc above the chord.
    const trmMatrix mirror = TmGeMatrix3d::mirroring(TmGePlane(TmGePoint3d(), TmGeVector3d::kYAxis));
    pline.transformBy(mirror);
    EXPECT_EQ(pline.bulgeAt(0), -1.0);
    EXPECT_TRUE(pline.isOn(TmGePoint3d(1, 1, 0)));
    EXPECT_NEAR(pline.length(), kPi, 1e-9);
}

TEST_F(Primitives, ConeIsCutByALine) {
    trmCone cone;
    cone.setData(TmGePoint3d(0, 0, 0), TmGeVector3d::kZAxis, 2, 0, 4);
    int count = -1;
    TmGePoint3d p1, p2;
    // Half way up the radius is 1.
    EXPECT_TRUE(cone.intersectBy(TmGeLine3d(TmGePoint3d(-5, 0, 2), TmGeVector3d::kXAxis), count, p1, p2));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(Near(p1, TmGePoint3d(-1, 0, 2)));
    EXPECT_TRUE(Near(p2, TmGePoint3d(1, 0, 2)));
    // Only one point lies on a segment ending inside.
    EXPECT_TRUE(cone.intersectBy(TmGeLineSeg3d(TmGePoint3d(0, 0, 2), TmGePoint3d(5, 0, 2)), count, p1, p2));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(Near(p1, TmGePoint3d(1, 0, 2)));
    // Above the apex and below the base there is nothing to cut.
    EXPECT_FALSE(cone.intersectBy(TmGeLine3d(TmGePoint3d(0, -5, 5), TmGeVector3d::kYAxis), count, p1, p2));
    EXPECT_FALSE(cone.intersectBy(TmGeLine3d(TmGePoint3d(0, -5, -1), TmGeVector3d::kYAxis), count, p1, p2));
    EXPECT_EQ(count, 0);
}

TEST_F(Primitives, TextSettersMarkOnlyRealChanges) {
    trmText text(u"10", nullptr, TmGePoint3d(1, 2, 3), TmGeVector3d::kXAxis, 7.0, -10, 0);
    EXPECT_FALSE(text.IsChanged());
    // The difference of 0.00005 is within tolerance: the setter reports success but keeps 7 and
    // sets no mark.
    EXPECT_TRUE(text.SetHeight(7.00005));
    EXPECT_EQ(text.Height(), 7.0);
    text.SetPosition(TmGePoint3d(1, 2, 3));
    text.SetString(u"10");
    // The text was built with a null style name, and an empty one counts as equal to it.
    text.SetStyleName(u"");
    EXPECT_FALSE(text.IsChanged());

    // The number lands in the height and marks the text, although the call returns false.
    EXPECT_FALSE(text.SetNumber(20));
    EXPECT_TRUE(text.IsChanged());
    EXPECT_EQ(text.Height(), 20.0);
    // Once marked, the exact setters store even an equal value.
    text.SetStyleName(u"tmRouting_TextStyle_Drawing");
    EXPECT_EQ(text.StyleName(), TrmStringW(u"tmRouting_TextStyle_Drawing"));

    trmText copy(text);
    copy.SetString(u"changed");
    EXPECT_EQ(text.String(), TrmStringW(u"10"));
    EXPECT_EQ(copy.State(), text.State());

    text.transformBy(MoveTurnScale());
    // (1, 2, 3) goes to (2, 4, 6), then (-4, 2, 6), then (6, 2, 6). The direction keeps the
    // doubled length, unlike the axis of a cylinder.
    EXPECT_TRUE(Near(text.Position(), TmGePoint3d(6, 2, 6)));
    EXPECT_TRUE(Near(text.Direction(), TmGeVector3d(0, 2, 0)));
    EXPECT_NEAR(text.Height(), 40.0, 1e-9);
}

TEST_F(Primitives, ArrowsMeshesAndReferencesTransform) {
    const trmMatrix m = MoveTurnScale();
    trmArrow arrow(TmGePoint3d(1, 0, 0), TmGeVector3d(0, 0, 3), 0.5);
    arrow.transformBy(m);
    EXPECT_TRUE(Near(arrow.basePoint, TmGePoint3d(10, 2, 0)));
    // A vector ignores the move and lies along the turning axis, so only its length doubles.
    EXPECT_TRUE(Near(arrow.vector, TmGeVector3d(0, 0, 6)));
    EXPECT_NEAR(arrow.size, 1.0, 1e-12);

    trmDimArrow dimension;
    EXPECT_EQ(dimension.curveKind(), trmDimArrow::kNone);
    dimension.setLine(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(1, 0, 0)));
    dimension.text = u"100";
    trmDimArrow dimensionCopy(dimension);
    dimensionCopy.transformBy(m);
    EXPECT_TRUE(Near(dimensionCopy.line().endPoint(), TmGePoint3d(10, 2, 0)));
    EXPECT_TRUE(Near(dimension.line().endPoint(), TmGePoint3d(1, 0, 0)));
    // Setting an arc replaces the line, and the kind follows the last curve set.
    dimension.setArc(TmGeCircArc3d(TmGePoint3d(), TmGeVector3d::kZAxis, 1.0));
    EXPECT_EQ(dimension.curveKind(), trmDimArrow::kArc);

    trmMesh mesh;
    mesh.Vertices().Add(TmGePoint3d(0, 0, 0));
    mesh.Triangles().Add(0);
    trmMesh meshCopy(mesh);
    meshCopy.transformBy(m);
    EXPECT_TRUE(Near(meshCopy.Vertices().ElementAt(0), TmGePoint3d(10, 0, 0)));
    EXPECT_TRUE(Near(mesh.Vertices().ElementAt(0), TmGePoint3d(0, 0, 0)));

    trmObjGeomRef reference;
    EXPECT_TRUE(reference.id.IsNull());
    EXPECT_EQ(reference.flags, 0);
    reference.transformBy(TmGeMatrix3d::translation(TmGeVector3d(1, 0, 0)));
    reference.transformBy(TmGeMatrix3d::translation(TmGeVector3d(0, 2, 0)));
    // The second move is added to the first, so the origin ends at (1, 2, 0).
    EXPECT_TRUE(Near(TmGePoint3d().transformBy(reference.matrix), TmGePoint3d(1, 2, 0)));
}

TEST_F(Primitives, BoundBlockAndImage) {
    _trmBoundBlock block(false);
    EXPECT_TRUE(block.isEmpty());
    EXPECT_FALSE(block.contains(TmGePoint3d()));
    // The first point replaces the empty state, giving equal corners. The second then widens each
    // coordinate on its own, so the minimum takes x and z from it but y from the first point.
    block.extend(TmGePoint3d(1, 2, 3)).extend(TmGePoint3d(-1, 5, 0));
    EXPECT_TRUE(Near(block.minPoint(), TmGePoint3d(-1, 2, 0)));
    EXPECT_TRUE(Near(block.maxPoint(), TmGePoint3d(1, 5, 3)));
    // The point lies 0.00005 beyond the top y of 5 and still counts as inside.
    EXPECT_TRUE(block.contains(TmGePoint3d(0, 5.00005, 1)));
    EXPECT_FALSE(_trmBoundBlock(true).isEmpty());

    VxImage image;
    EXPECT_TRUE(image.isEmpty());
    const DWORD pixels[] = {0xFF000000, 0xFFFFFFFF};
    EXPECT_FALSE(image.setPixels(0, 1, pixels));
    EXPECT_TRUE(image.setPixels(2, 1, pixels));
    VxImage copy(image);
    EXPECT_EQ(copy, image);
    // Clearing the source must not touch the copy, which needs pixels of its own.
    image.clear();
    EXPECT_EQ(copy.width(), 2);
    EXPECT_NE(copy, image);
}

}  // namespace
