// The host's 3D server and site: temporary graphics registered with the view, host objects,
// route bodies and the sketch gate on the Inventor-type host only, bodies of revolution, tube
// pieces and images as triangles, the read-only check of a part.
#include <gtest/gtest.h>

#include <cmath>

#include "testentity.h"
#include "tmtyp/testfixture.h"
#include "tmtyp/threed.h"
#include "tmtyp/transactions.h"
#include "win/eventlog.h"
#include "win/hostidentity.h"

namespace {

using ThreeDTest = trm::test::DocumentTest;

// Distance of a point from the X axis.
double Radius(const TmGePoint3d& point) {
    return std::hypot(point.y, point.z);
}

// Visits the corners triangle by triangle, so a corner shared by neighbours is checked once for
// each. An image without triangles runs no check at all.
template <typename Check>
void ForEachVertex(const Tm3dImages& image, Check check) {
    for (INT i = 0; i < image.triangleCount(); ++i) {
        for (const TmGePoint3d& point : image.triangleAt(i).points)
            check(point);
    }
}

// The corners run anticlockwise when x0 < x1 and y0 < y1; closing the line adds the fourth edge,
// from (x0, y1) back to (x0, y0).
trmPline3d Rectangle(double x0, double y0, double x1, double y1) {
    trmPline3d profile;
    profile.appendVertex(TmGePoint3d(x0, y0, 0));
    profile.appendVertex(TmGePoint3d(x1, y0, 0));
    profile.appendVertex(TmGePoint3d(x1, y1, 0));
    profile.appendVertex(TmGePoint3d(x0, y1, 0));
    profile.setClosed(true);
    return profile;
}

TEST_F(ThreeDTest, ServerKeepsTheRegisteredDisplaysAndGivesHostObjects) {
    trmWorkID first;
    trmWorkID second;
    first.Generate();
    second.Generate();
    EXPECT_EQ(gp3dServer->addTempGraphics(first), S_OK);
    // A repeated id is answered with S_FALSE and adds no second entry, so the count below is 2
    // after three calls with valid ids.
    EXPECT_EQ(gp3dServer->addTempGraphics(first), S_FALSE);
    EXPECT_EQ(gp3dServer->addTempGraphics(second), S_OK);
    EXPECT_EQ(gp3dServer->addTempGraphics(trmWorkID()), E_INVALIDARG);
    EXPECT_EQ(gp3dServer->tempGraphics().GetSize(), 2);
    EXPECT_EQ(gp3dServer->removeTempGraphics(first), S_OK);
    EXPECT_EQ(gp3dServer->removeTempGraphics(first), S_FALSE);
    trmWorkIDArray set;
    set.Add(second);
    EXPECT_EQ(gp3dServer->removeTempGraphics(set), S_OK);
    EXPECT_EQ(gp3dServer->tempGraphics().GetSize(), 0);

    TestEntity::Register();
    TComPtr<ITmObject> entity = gpTmObjManager->createObject(kTestEntityClass);
    ASSERT_EQ(gpTmObjManager->appendObject(entity.Get()), S_OK);
    EXPECT_EQ(gp3dServer->getObject(entity->getWorkID()), entity.Get());
    // This id was only ever registered for graphics, never given to an appended object, so the
    // lookup finds nothing.
    EXPECT_EQ(gp3dServer->getObject(first), nullptr);

    const std::string id = trm::ToUtf8(first.ToString().GetString());
    const std::vector<std::string> log = trm::EventsOf("3d");
    // The seven add and remove calls above leave one entry each, the refused ones included: four
    // adds fill 0 to 3, the two single removals 4 and 5, the set removal 6.
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log[0], "addTempGraphics " + id);
    EXPECT_EQ(log[4], "removeTempGraphics " + id);
    EXPECT_EQ(log[6], "removeTempGraphics set 1");
}

TEST_F(ThreeDTest, RouteBodiesAndTheSketchGateAreThereOnTheInventorHostOnly) {
    // Both pointers start as a non-null dummy, so the null checks prove that a failing call clears
    // its output instead of leaving it alone.
    ITmGeneratedBody* bodies = reinterpret_cast<ITmGeneratedBody*>(1);
    IRouteSketchGate* gate = reinterpret_cast<IRouteSketchGate*>(1);
    EXPECT_EQ(gp3dSite->getGeneratedBody(&bodies), E_NOINTERFACE);
    EXPECT_EQ(bodies, nullptr);
    EXPECT_EQ(gp3dSite->getGeneratedBody(&gate), E_NOINTERFACE);
    EXPECT_EQ(gate, nullptr);

    // The same site object now gives another answer, so the host has to be looked up at the call
    // and not remembered from before.
    trm::SetCurrentHost(trm::kInventorHost);
    ASSERT_EQ(gp3dSite->getGeneratedBody(&gate), S_OK);
    IRouteSketchGate* again = nullptr;
    ASSERT_EQ(gp3dSite->getGeneratedBody(&again), S_OK);
    // Both calls hand out the same object but a reference each, hence the two releases.
    EXPECT_EQ(again, gate);
    again->Release();
    gate->Release();

    trmWorkID route;
    route.Generate();
    ASSERT_EQ(gp3dSite->getGeneratedBody(&bodies), S_OK);
    void* answer = nullptr;
    // A route answers E_NOINTERFACE until setGeneratedBody gives it a body.
    EXPECT_EQ(bodies->getObjectInterface(route, IID_ITmObject, &answer), E_NOINTERFACE);
    TComPtr<ITmObject> body = gpTmObjManager->createObject(IID_ITmIface00000013);
    ASSERT_TRUE(body);
    gp3dSite->setGeneratedBody(route, body.Get());
    ASSERT_EQ(bodies->getObjectInterface(route, IID_ITmObject, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<void*>(body.Get()));
    static_cast<ITmObject*>(answer)->Release();
    // A body that lacks the interface gives the same code as a route with no body, so the result
    // alone does not tell the two cases apart.
    EXPECT_EQ(bodies->getObjectInterface(route, IID_ITmEntity, &answer), E_NOINTERFACE);
    bodies->Release();
}

TEST_F(ThreeDTest, BodyOfRevolutionTurnsTheProfileAboutTheXAxis) {
    Tm3dImages whole;
    ASSERT_EQ(gp3dSite->makeRevolution(Rectangle(0, 8, 50, 10), false, 0.2, whole), S_OK);
    ASSERT_GT(whole.triangleCount(), 0);
    EXPECT_EQ(whole.triangleCount() % 8, 0);  // two per quad, four profile edges
    ForEachVertex(whole, [](const TmGePoint3d& point) {
        EXPECT_GE(point.x, -1e-9);
        EXPECT_LE(point.x, 50 + 1e-9);
        // The expected radius is picked by the point itself, split at 9, halfway between the
        // walls: a stray vertex at 8.5 is compared with 8 and fails.
        EXPECT_NEAR(Radius(point), Radius(point) < 9 ? 8 : 10, 1e-9);
    });

    Tm3dImages half;
    ASSERT_EQ(gp3dSite->makeRevolution(Rectangle(0, 8, 50, 10), true, 0.2, half), S_OK);
    EXPECT_LT(half.triangleCount(), whole.triangleCount());
    // The half body is the side with z at or above zero; the slack absorbs rounding at the two cut
    // edges.
    ForEachVertex(half, [](const TmGePoint3d& point) { EXPECT_GE(point.z, -1e-9); });

    // A half-circle bulge from (0, 1) to (2, 1) dips to the axis: the body reaches it.
    trmPline3d bulged;
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 means 180 degrees: centre (1,
    // 1), radius 1, lowest point (1, 0). The closing edge stays at radius 1, which is the upper
    // limit checked below.
    bulged.appendVertex(TmGePoint3d(0, 1, 0), 1.0);
    bulged.appendVertex(TmGePoint3d(2, 1, 0));
    bulged.setClosed(true);
    Tm3dImages round;
    ASSERT_EQ(gp3dSite->makeRevolution(bulged, false, 0.01, round), S_OK);
    // Starts above any radius the body may have, so an image without vertices would fail the final
    // comparison.
    double nearest = 10;
    ForEachVertex(round, [&nearest](const TmGePoint3d& point) {
        nearest = std::min(nearest, Radius(point));
        EXPECT_LE(Radius(point), 1 + 1e-9);
    });
    EXPECT_LT(nearest, 0.01);

    // The image still holds the triangles of the call before, so the zero count shows that a
    // refused profile empties it.
    EXPECT_EQ(gp3dSite->makeRevolution(trmPline3d(), false, 0.2, round), E_INVALIDARG);
    EXPECT_EQ(round.triangleCount(), 0);
}

TEST_F(ThreeDTest, ImageOfAProfileArrayBecomesColouredTriangles) {
    trmGeomEntArray profile;
    trmGeomEnt outline(Rectangle(0, 1, 3, 2));
    outline.color = 0xFF0000;
    profile.Add(outline);
    // The image carries the profile in and the triangles out: makeImage reads the outline from it
    // and replaces it with the body.
    Tm3dImages image(profile);
    ASSERT_EQ(gp3dSite->makeImage(TmGeLine3d(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0)), 0, image, 0.2), S_OK);
    trmGeomEntArray triangles;
    ASSERT_EQ(image.getAsGeomEntArray(triangles), S_OK);
    ASSERT_EQ(triangles.GetSize(), image.triangleCount());
    EXPECT_EQ(triangles.ElementAt(0).kind, kTrmGeomThreePoints);
    EXPECT_EQ(triangles.ElementAt(0).color, 0xFF0000u);

    // A profile lying on the axis makes no body.
    Tm3dImages flat(trmGeomEntArray{});
    // An image built from an empty array holds no outline to turn, and the call is refused.
    EXPECT_EQ(gp3dSite->makeImage(TmGeLine3d(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0)), 0, flat, 0.2), E_INVALIDARG);
}

TEST_F(ThreeDTest, TubePieceEndsLieOnTheirCutPlanes) {
    const TmGePlane start(TmGePoint3d(0, 0, 0), TmGeVector3d(1, 0, 0));
    // The tilted normal puts this cut at x = 100 - z, so on the outer wall of radius 10 it runs
    // from x = 90 to x = 110.
    const TmGePlane end(TmGePoint3d(100, 0, 0), TmGeVector3d(1, 0, 1));
    Tm3dImages piece;
    ASSERT_EQ(gp3dSite->makeTubePiece(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(100, 0, 0)), 10, 2, start, end,
                                      0x00FF00, false, piece),
              S_OK);
    EXPECT_EQ(piece.colour(), 0x00FF00u);
    ForEachVertex(piece, [&](const TmGePoint3d& point) {
        EXPECT_NEAR(Radius(point), Radius(point) < 9 ? 8 : 10, 1e-9);
        // The start cut lies at x = 0 and the end cut never comes below 90, so 50 separates them.
        // Each vertex must lie on one of the two planes, which leaves none along the length
        // between.
        const bool atStart = point.x < 50;
        EXPECT_NEAR((atStart ? start : end).distanceTo(point), 0, 1e-9);
    });
    // A wall of 12 does not fit into a radius of 10, since the inner radius would be -2.
    EXPECT_EQ(gp3dSite->makeTubePiece(TmGeLineSeg3d(TmGePoint3d(0, 0, 0), TmGePoint3d(100, 0, 0)), 10, 12, start, end, 0,
                                      false, piece),
              E_INVALIDARG);
}

TEST_F(ThreeDTest, ReadOnlyPartsAreThoseWithTheReadOnlyFlag) {
    TestEntity::Register();
    TComPtr<ITmObject> entity = gpTmObjManager->createObject(kTestEntityClass);
    ASSERT_EQ(gpTmObjManager->appendObject(entity.Get()), S_OK);
    EXPECT_FALSE(gp3dSite->isReadOnly(entity->getWorkID()));
    // The flags come back by reference, so this changes the object itself, and the site sees it
    // when it looks the part up by id; the other flags stay set.
    entity->objectFlags() |= kTmObjectReadOnly;
    EXPECT_TRUE(gp3dSite->isReadOnly(entity->getWorkID()));
    // An empty id names no part and counts as writable rather than as an error.
    EXPECT_FALSE(gp3dSite->isReadOnly(trmWorkID()));

    TComPtr<ITmObject> cuttingIn = gpTmObjManager->createObject(CLSID_TmCuttingIn);
    ASSERT_TRUE(cuttingIn);
    EXPECT_TRUE(cuttingIn->isKindOf(CLSID_TmCuttingIn));
}

}  // namespace
