// Route part references: the fitting categories of points, the tube runs, the records at points
// and the removal cascades between fittings and tubes.
#include "routeedit_test_support.h"

#include <algorithm>
#include <cmath>

#include "tmtyp/placement.h"

using namespace routeedit;

namespace {

using P = TmGePoint3d;
using V = TmGeVector3d;

// The helpers build small routes and real document objects, so the tests can see both what a
// rebuild writes at a point and what a removal erases.
class RouteRefsTest : public RouteEditTest {
protected:
    // The categories go into the settings of the current manager, so a new manager needs this call
    // again before its links are rebuilt.
    void Enable(std::initializer_list<INT> codes) {
        for (const INT code : codes) {
            FittingCategory category;
            category.code = code;
            Route().GetPipelineSettings().categories.Add(category);
        }
    }

    // Lines from a centre point along the directions; `ending` lines run into the centre.
    INT Star(const std::vector<V>& directions, const std::vector<bool>& ending, UINT flags = 0) {
        // Only the centre gets the flags. Each tip lies at 50 times its direction, and the second
        // list needs an entry for each direction, as it is read by the same index.
        const INT centre = Point(P(0, 0, 0), flags);
        for (size_t i = 0; i < directions.size(); ++i) {
            const INT tip = Point(P(0, 0, 0) + directions[i] * 50.0);
            ending[i] ? Line(tip, centre) : Line(centre, tip);
        }
        return centre;
    }

    std::vector<UINT> Categories(INT pointId) {
        TmRoutePoint point;
        Route().GetPoint(pointId, point);
        return std::vector<UINT>(point.partNumbers.GetData(), point.partNumbers.GetData() + point.partNumbers.GetSize());
    }

    // Creates an object and puts it in the document. The removal tests need this: an id with no
    // object behind it would look erased from the start, and the checks after the removal would
    // prove nothing.
    trmWorkID Existing() {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
        gpTmObjManager->appendObject(object.p);
        return object.p->getWorkID();
    }
    static bool InDocument(const trmWorkID& id) { return gpTmObjManager->getObject(id) != nullptr; }
};

TEST_F(RouteRefsTest, FittingCategoriesOfPoints) {
    // The vectors point away from the centre, so a straight pass has opposite ones and a turn of
    // 45 degrees has 135 degrees between them. That is why -s stands beside (1, 0, 0) when both
    // lines start at the centre.
    const double s = std::sqrt(0.5);
    const struct {
        const char* name;
        std::vector<V> directions;
        std::vector<bool> ending;
        UINT flags;
        // Compared with its order, which is not the order of enabling: 2 is enabled first but
        // comes last at a route end.
        std::vector<UINT> categories;
    } cases[] = {
        {"route end", {V(1, 0, 0)}, {false}, 0, {6, 5, 4, 26, 25, 40, 3, 2}},
        {"end at equipment", {V(1, 0, 0)}, {false}, 0x4000, {}},
        {"end with part data", {V(1, 0, 0)}, {true}, 0x10000, {}},
        {"straight pass", {V(1, 0, 0), V(-1, 0, 0)}, {true, false}, 0, {6, 3, 2, 39, 40, 27}},
        {"straight, both starting", {V(1, 0, 0), V(-1, 0, 0)}, {false, false}, 0, {6, 3, 2, 39, 40, 27}},
        {"45 degree turn, both starting", {V(1, 0, 0), V(-s, s, 0)}, {false, false}, 0, {5, 26, 38, 27}},
        {"45 degree turn, passing", {V(-1, 0, 0), V(s, s, 0)}, {true, false}, 0, {5, 26, 38, 27}},
        {"right angle", {V(1, 0, 0), V(0, 1, 0)}, {true, false}, 0, {4, 26, 38, 3, 2, 27}},
        {"other angle", {V(1, 0, 0), V(0.5, std::sqrt(0.75), 0)}, {false, false}, 0, {26, 38, 27}},
        {"planar tee", {V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0)}, {true, false, false}, 0, {3, 2, 27}},
        {"tee out of plane", {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, {false, false, false}, 0, {27}},
        {"planar cross", {V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0), V(0, -1, 0)}, {false, false, false, true}, 0, {2, 27}},
        {"five lines", {V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0), V(0, -1, 0), V(0, 0, 1)}, {false, false, false, false, false}, 0, {}},
    };
    for (const auto& c : cases) {
        m_route = std::make_unique<TmRouteManager>();
        Enable({2, 3, 4, 5, 6, 25, 26, 27, 38, 39, 40});
        // The straight pass and the 45 degree turn each come twice, with their lines drawn in
        // different directions, and must give the same list both times.
        const INT centre = Star(c.directions, c.ending, c.flags);
        ASSERT_TRUE(Route().RebuildPointLinks());
        EXPECT_EQ(Categories(centre), c.categories) << c.name;
    }
}

// A rebuild after an edit gives each point the categories of its new shape and of the settings
// in force, also where an earlier rebuild had already filled the point's list.
TEST_F(RouteRefsTest, ARebuildFollowsTheTurnOfAPointAndTheCategoriesDropped) {
    Enable({2, 3, 4, 5, 6, 26, 27, 38, 39, 40});
    const INT centre = Star({V(1, 0, 0), V(-1, 0, 0)}, {true, false});
    const INT end = Point(P(300, 0, 0));
    Line(end, Point(P(300, 50, 0)));
    ASSERT_TRUE(Route().RebuildPointLinks());
    ASSERT_EQ(Categories(centre), (std::vector<UINT>{6, 3, 2, 39, 40, 27}));
    // The edits below do not touch this line, so its end must show the same codes after the next
    // rebuild. A list that was added to instead of refilled would have grown.
    const std::vector<UINT> endCodes = Categories(end);
    TmRoutePoint tip;
    TmRouteSegment second;
    ASSERT_TRUE(Route().GetPoint(centre, tip));
    // One line runs into the centre and one out of it, so the first starting segment is the line
    // to be turned. The variable tip is then used again for that line's far point.
    ASSERT_TRUE(Route().GetSegment(tip.startingSegments.GetAt(0), second));
    ASSERT_TRUE(Route().GetPoint(second.endPointId, tip));
    tip.SetPosition(P(0, 50, 0));
    ASSERT_TRUE(Route().UpdatePoint(tip.id, tip));
    // The point and the line hold their coordinates separately, so both are written. The line
    // swings from (-50, 0, 0) to (0, 50, 0), and the straight pass becomes a right angle.
    second.geometry.SetLineSeg(TmGeLineSeg3d(P(0, 0, 0), P(0, 50, 0)));
    ASSERT_TRUE(Route().UpdateSegment(second.id, second));
    ASSERT_TRUE(Route().RebuildPointLinks());
    EXPECT_EQ(Categories(centre), (std::vector<UINT>{4, 26, 38, 3, 2, 27}));
    EXPECT_EQ(Categories(end), endCodes);
    TrmArray<FittingCategory>& categories = Route().GetPipelineSettings().categories;
    // Going down from the end keeps the indexes still to be visited valid after each RemoveAt.
    for (INT i = categories.GetSize() - 1; i >= 0; --i)
        if (categories.GetAt(i).code == 26 || categories.GetAt(i).code == 2)
            categories.RemoveAt(i);
    ASSERT_TRUE(Route().RebuildPointLinks());
    EXPECT_EQ(Categories(centre), (std::vector<UINT>{4, 38, 3, 27}));
}

TEST_F(RouteRefsTest, ALineMeetingABendTakesNoFitting) {
    Enable({2, 3, 4, 5, 6, 25, 26, 27, 38, 39, 40, 41});
    const Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0)}, {0, 20, 0});
    Route().RebuildPointLinks();
    // This is the tangent point where the first line runs into the bend. It gets no category,
    // although two lines passing straight through a point would.
    EXPECT_TRUE(Categories(built.points[1]).empty());
    EXPECT_EQ(Categories(built.points[0]).size(), 8u);
    TrmArray<INT> needing;
    // The route ends do have categories, but that alone does not make them points in need of a
    // fitting.
    EXPECT_FALSE(Route().CollectFittingPoints(needing));
}

// Turns the runs into vectors in the order of the walk. Each call also checks that a run of n
// segments names n + 1 points; in a closed run the first point comes again at the end.
std::vector<std::vector<INT>> Runs(const TrmArray<RoutePath>& runs) {
    std::vector<std::vector<INT>> result;
    for (INT i = 0; i < runs.GetSize(); ++i) {
        const TrmArray<INT>& ids = runs.ElementAt(i).segmentIds;
        result.emplace_back(ids.GetData(), ids.GetData() + ids.GetSize());
        EXPECT_EQ(runs.ElementAt(i).pointIds.GetSize(), ids.GetSize() + 1);
    }
    return result;
}

TEST_F(RouteRefsTest, TubeRunsBetweenParts) {
    TrmArray<RoutePath> runs;
    EXPECT_FALSE(Route().CollectTubePaths(runs));
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0));
    const INT line = Line(a, b);
    ASSERT_TRUE(Route().CollectTubePaths(runs));
    EXPECT_EQ(Runs(runs), (std::vector<std::vector<INT>>{{line}}));

    // A part at a point ends the run there; the far side is a run of its own.
    const INT c = Point(P(200, 0, 0), 0x40);
    const INT d = Point(P(300, 0, 0));
    const INT second = Line(b, c);
    const INT third = Line(c, d);
    // The list still holds the run found above, and exactly two come back, so the call replaces
    // it. Point b has no part and is walked through; c has the flag 0x40 and cuts the route.
    ASSERT_TRUE(Route().CollectTubePaths(runs));
    EXPECT_EQ(Runs(runs), (std::vector<std::vector<INT>>{{line, second}, {third}}));
}

TEST_F(RouteRefsTest, ArcsAtTheEndsOfARunAreLeftToTheFittings) {
    // Begun at point 0 with two bends: the run keeps only its line.
    const INT p0 = Point(P(0, 0, 0)), p1 = Point(P(20, 20, 0));
    Arc(p0, p1, TmGeCircArc3d(P(0, 0, 0), P(5.857864, 14.142136, 0), P(20, 20, 0)));
    const INT p3 = Point(P(40, 40, 0));
    // The two quarter circles of radius 20 form an S: the first leaves p0 upwards and reaches p1
    // along x, the second turns up again into the line. The second bend touches no route end
    // itself, but it is left out too, as no line comes before it.
    Arc(p1, p3, TmGeCircArc3d(P(20, 20, 0), P(34.142136, 25.857864, 0), P(40, 40, 0)));
    const INT p5 = Point(P(40, 100, 0));
    const INT line = Line(p3, p5);
    TrmArray<RoutePath> runs;
    ASSERT_TRUE(Route().CollectTubePaths(runs));
    EXPECT_EQ(Runs(runs), (std::vector<std::vector<INT>>{{line}}));
}

// A route whose ids run past the table's bucket count is walked from its last line first (that
// id wraps round to the table's first buckets): the run must still cover the whole route, its
// bend among its lines, and not end at the route's far end and leave the bend to no tube.
TEST_F(RouteRefsTest, ARunCoversTheRouteWhicheverLineTheWalkMeetsFirst) {
    for (const INT firstId : {0, 1994, 1995, 5993}) {
        SCOPED_TRACE(firstId);
        m_route = std::make_unique<TmRouteManager>();
        // Has to be set on the empty manager before anything is drawn, since the ids of the new
        // points and segments follow from it.
        Route().GetGeometry().nextId = firstId;
        const Built built = Polyline({P(0, 0, 0), P(234, 0, 0), P(234, 167, 0)}, {0, 50, 0});
        TrmArray<RoutePath> runs;
        ASSERT_TRUE(Route().CollectTubePaths(runs));
        ASSERT_EQ(Runs(runs).size(), 1u);
        std::vector<INT> walked = Runs(runs).front();
        // The walk may go either way along the route, so a run that begins at the far line is
        // turned round before the comparison.
        if (walked.front() != built.segments.front())
            std::reverse(walked.begin(), walked.end());
        EXPECT_EQ(walked, built.segments);
    }
}

// A line drawn into a part from a bend: the run beyond the part starts at the part and takes the
// bend, however the line runs.
TEST_F(RouteRefsTest, ARunLeavingAPartTakesTheBendBeyondALineDrawnIntoIt) {
    const INT far = Point(P(0, 300, 0)), part = Point(P(0, 200, 0), 0x40);
    const INT first = Line(far, part);
    const INT end = Point(P(200, 0, 0)), t1 = Point(P(50, 0, 0)), t2 = Point(P(0, 50, 0));
    const INT toBend = Line(end, t1);
    // A quarter circle about (50, 50, 0) with radius 50; the middle point lies on the diagonal
    // towards the origin. The drawing order is end, t1, t2, part, so the expected second run goes
    // against the direction of its segments.
    const INT bend = Arc(t1, t2, TmGeCircArc3d(P(50, 0, 0), P(50 - 50 * std::sqrt(0.5), 50 - 50 * std::sqrt(0.5), 0), P(0, 50, 0)));
    const INT intoPart = Line(t2, part);
    TrmArray<RoutePath> runs;
    ASSERT_TRUE(Route().CollectTubePaths(runs));
    EXPECT_EQ(Runs(runs), (std::vector<std::vector<INT>>{{first}, {intoPart, bend, toBend}}));
}

TEST_F(RouteRefsTest, JunctionsWithoutPartsAndClosedLoopsEndTheirRuns) {
    // The centre has no part flag, yet no line is joined to another there: with three lines
    // meeting, each one is a run of its own.
    Star({V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0)}, {true, true, true});
    TrmArray<RoutePath> runs;
    ASSERT_TRUE(Route().CollectTubePaths(runs));
    EXPECT_EQ(runs.GetSize(), 3);
    for (INT i = 0; i < runs.GetSize(); ++i)
        EXPECT_EQ(runs.ElementAt(i).segmentIds.GetSize(), 1);

    // A closed square: the walk comes back to where it began and stops there.
    m_route = std::make_unique<TmRouteManager>();
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0)), c = Point(P(100, 100, 0)), d = Point(P(0, 100, 0));
    // The braced list is evaluated from left to right, so the ids stand in the order of drawing.
    // The walk may begin at any side and go either way, which is why its ids are sorted before
    // they are compared.
    const std::vector<INT> sides = {Line(a, b), Line(b, c), Line(c, d), Line(d, a)};
    ASSERT_TRUE(Route().CollectTubePaths(runs));
    ASSERT_EQ(runs.GetSize(), 1);
    std::vector<INT> walked = Runs(runs).front();
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, sides);
    EXPECT_EQ(runs.ElementAt(0).pointIds.ElementAt(4), runs.ElementAt(0).pointIds.ElementAt(0));
}

TEST_F(RouteRefsTest, TubePathsFromKeys) {
    const Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 0, 0, 0});
    RouteTube tube;
    // The key names the first and last point and the first and last segment. The middle line is
    // not in it and has to be found by walking, which gives 3 segments and 4 points.
    tube.key = RouteTubeKey{{built.points[0], built.points[3], built.segments[0], built.segments[2], 0, 1}};
    ASSERT_TRUE(Route().RebuildTubePath(tube));
    EXPECT_EQ(tube.path.segmentIds.GetSize(), 3);
    EXPECT_EQ(tube.path.pointIds.GetSize(), 4);
    // A tube of one segment names it as both first and last. The path still holds the longer walk
    // from above, so the counts also show that it is replaced.
    tube.key = RouteTubeKey{{built.points[1], built.points[2], built.segments[1], built.segments[1], 0, 1}};
    ASSERT_TRUE(Route().RebuildTubePath(tube));
    EXPECT_EQ(tube.path.pointIds.GetSize(), 2);
    EXPECT_EQ(tube.path.segmentIds.GetSize(), 1);
    // Entry 3 is the last segment; with no such segment the walk has no goal and the rebuild
    // fails.
    tube.key.values[3] = -1;
    EXPECT_FALSE(Route().RebuildTubePath(tube));
}

TEST_F(RouteRefsTest, PartsAnswerTheirCategoryAndPoint) {
    RoutePartRef part;
    part.objectId = Existing();
    part.category = 3;
    // The route has no points here, so a part is taken without its point being looked up.
    part.pointId = 7;
    ASSERT_TRUE(Route().AddPart(part));
    RoutePartRef found;
    ASSERT_TRUE(Route().FindPart(part.objectId, found));
    EXPECT_EQ(found.category, 3);
    EXPECT_EQ(found.pointId, 7);
    trmWorkIDArray ids;
    EXPECT_TRUE(Route().ListParts(ids));
    EXPECT_TRUE(Route().ErasePart(part.objectId));
    EXPECT_FALSE(Route().LookupPart(part.objectId, found));
    EXPECT_FALSE(InDocument(part.objectId));
}

TEST_F(RouteRefsTest, FittingPortsAreKeptInTheRouteFrame) {
    // Read as an origin and three axes, this frame gives the point (1, 2, 3) the coordinates (-18,
    // 9, -27): less the origin it is (-9, -18, -27), which is then measured along each axis.
    Route().SetCoordinateSystem(P(10, 20, 30), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1));
    FittingPlacement placement;
    placement.pointId = 4;
    placement.category = 9;
    placement.ports[2].position = P(1, 2, 3);
    placement.ports[2].direction = V(1, 0, 0);
    ASSERT_TRUE(Route().AddFittingPlacement(placement));
    // Read straight from the table, past GetFittingPlacement, to see the stored value. The getter
    // then has to turn it back; the direction is only rotated, not shifted by the origin.
    EXPECT_FALSE(routetest::SamePoint(Route().GetReferences().fittings.PLookup(4)->ports[2].position, P(1, 2, 3)));
    FittingPlacement out;
    ASSERT_TRUE(Route().GetFittingPlacement(4, out));
    EXPECT_TRUE(routetest::SamePoint(out.ports[2].position, P(1, 2, 3), 1e-9));
    EXPECT_TRUE(out.ports[2].direction.isEqualTo(V(1, 0, 0)));
    EXPECT_FALSE(Route().GetFittingPlacement(5, out));
    // Setting replaces an existing placement only and does not add one for an unknown point.
    EXPECT_FALSE(Route().SetFittingPlacement(5, out));
    // Port indexes end at 3, so 4 is refused for a point that does have a placement.
    EXPECT_FALSE(Route().ClearPortObjects(4, 4));
    EXPECT_FALSE(Route().ClearPortObjects(-1, 0));
    EXPECT_TRUE(Route().ClearPortObjects(4, 3));
}

TEST_F(RouteRefsTest, RemovingAFittingTakesItsTubesAndTheirFarPorts) {
    const INT a = Point(P(0, 0, 0)), b = Point(P(100, 0, 0)), c = Point(P(200, 0, 0));
    const INT first = Line(a, b);
    const INT second = Line(b, c);
    RouteTube tube;
    tube.objectId = Existing();
    tube.key = RouteTubeKey{{a, b, first, first, 0, 1}};
    Route().RebuildTubePath(tube);
    Route().AddTube(tube.KeyText(), tube);
    // A tube is entered twice, by its key text and by its object's id. The removal has to clear
    // both, and both are asked for below.
    Route().SetTubeKey(tube.objectId, tube.KeyText());
    FittingPlacement near, far;
    near.pointId = b;
    near.objectId = Existing();
    // This port leads the removal from the fitting to its tube. The port at the other end names no
    // tube, so it can be reached only through the tube's own data.
    near.ports[1].tubeObjectId = tube.objectId;
    RouteObjectEntry accessory;
    accessory.objectId = Existing();
    near.ports[1].attachedObjects.Add(accessory);
    far.pointId = a;
    far.objectId = Existing();
    RouteObjectEntry farAccessory;
    farAccessory.objectId = Existing();
    far.ports[0].attachedObjects.Add(farAccessory);
    Route().AddFittingPlacement(near);
    Route().AddFittingPlacement(far);
    RoutePartRef part;
    part.objectId = near.objectId;
    Route().AddPart(part);

    // One call takes the fitting, the tube on its port and the accessories on the ports at both
    // ends of that tube. The fitting at a stays, with an empty port.
    ASSERT_TRUE(Route().RemoveFittingPlacement(b));
    EXPECT_FALSE(Route().HasTube(tube.KeyText()));
    TrmStringW key;
    EXPECT_FALSE(Route().GetTubeKey(tube.objectId, key));
    for (const trmWorkID& id : {tube.objectId, near.objectId, accessory.objectId, farAccessory.objectId})
        EXPECT_FALSE(InDocument(id));
    FittingPlacement left;
    ASSERT_TRUE(Route().GetFittingPlacement(a, left));
    EXPECT_EQ(left.ports[0].attachedObjects.GetSize(), 0);
    EXPECT_TRUE(InDocument(far.objectId));
    EXPECT_FALSE(Route().RemoveFittingPlacement(b));
    (void)second;
}

TEST_F(RouteRefsTest, TubesFoundBySegmentsInAnyOrder) {
    const Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0)}, {0, 0, 0, 0});
    for (INT i = 0; i < 3; ++i) {
        RouteTube tube;
        tube.objectId = Existing();
        // Each line gets a tube of its own, running from one corner to the next, so each inner
        // corner ends one tube and starts another.
        tube.key = RouteTubeKey{{built.points[i], built.points[i + 1], built.segments[i], built.segments[i], 0, 1}};
        Route().RebuildTubePath(tube);
        Route().AddTube(tube.KeyText(), tube);
    }
    TrmArray<INT> ids;
    ids.Add(built.segments[2]);
    ids.Add(built.segments[0]);
    // The third segment is asked for twice and out of order; its tube must still be given once,
    // which makes two keys in all.
    ids.Add(built.segments[2]);
    TrmArray<TrmStringW> keys;
    ASSERT_TRUE(Route().FindTubesBySegments(ids, keys));
    EXPECT_EQ(keys.GetSize(), 2);
    TrmArray<RouteTube> tubes;
    EXPECT_TRUE(Route().FindTubesFromPoint(built.points[1], tubes));
    EXPECT_EQ(tubes.GetSize(), 1);
    EXPECT_TRUE(Route().FindTubesToPoint(built.points[1], tubes));
    trmWorkIDArray objects;
    EXPECT_TRUE(Route().ListTubeObjects(objects));
    EXPECT_EQ(objects.GetSize(), 3);
    EXPECT_FALSE(Route().FindTubesBySegments(TrmArray<INT>(), keys));
}

TEST_F(RouteRefsTest, RecordsAtPointsTakeTheirObjectsAlong) {
    AssembledBendSettings bend;
    bend.pointId = 3;
    bend.partId = Existing();
    bend.sectionCount = 2;
    for (INT i = 0; i < 2; ++i) {
        BendPiece piece;
        piece.partId = Existing();
        bend.sections.Add(piece);
    }
    ASSERT_TRUE(Route().AddAssembledBend(bend));
    EXPECT_TRUE(Route().SetAssembledBend(3, bend));
    // There is no record at point 4, and setting does not make one.
    EXPECT_FALSE(Route().SetAssembledBend(4, bend));
    ASSERT_TRUE(Route().RemoveAssembledBend(3));
    EXPECT_FALSE(InDocument(bend.partId));
    // The second section is checked because a removal that stopped after the first would leave
    // this object behind.
    EXPECT_FALSE(InDocument(bend.sections.ElementAt(1).partId));
    EXPECT_FALSE(Route().RemoveAssembledBend(3));

    TubeJointParams joint;
    joint.pointId = 5;
    joint.partId = Existing();
    Route().AddTubeJoint(joint);
    TubeJointParams copy;
    EXPECT_TRUE(Route().GetTubeJoint(5, copy));
    EXPECT_TRUE(Route().RemoveTubeJoint(5));
    EXPECT_FALSE(InDocument(joint.partId));

    RoutePartPlacement plane;
    // locationA is the number under which the record is found again, as pointId is for bends and
    // joints.
    plane.locationA = 6;
    plane.placement.objectIds[0] = Existing();
    plane.placement.objectIds[1] = Existing();
    plane.placement.idList0.Add(Existing());
    Route().AddPlaneFitting(plane);
    RoutePartPlacement planeCopy;
    EXPECT_TRUE(Route().GetPlaneFitting(6, planeCopy));
    EXPECT_TRUE(Route().RemovePlaneFitting(6));
    // The second slot and the list entry are checked, so the removal has to go through all the
    // places where the placement keeps ids, not just the first.
    EXPECT_FALSE(InDocument(plane.placement.objectIds[1]));
    EXPECT_FALSE(InDocument(plane.placement.idList0.ElementAt(0)));
    EXPECT_FALSE(Route().GetPlaneFitting(6, planeCopy));
}

}  // namespace
