// Tubes along a route and what lies around its fittings: a tube between two tees bound to their
// ports, the runs from route ends, no second tube on a rebuild, the path of a run through
// collinear points and a half-turn bend, threads at bound ends, route ends linked to tees
// standing outside the route (however far off), and the accessory chains of connection types 1
// and 8.
#include <algorithm>
#include <string>
#include <vector>

#include "fit_test_support.h"
#include "pipe/pipetools.h"
#include "tmtyp/objmanager.h"

namespace {

using fittest::Key;
using P = TmGePoint3d;
using V = TmGeVector3d;
using FitPart = trmCmdPiping::FitPart;

const double kWeldTube = Key(0x52645C4596D2EF80);
const double kWeldTee = Key(0x42B1593E995E1003);

FitPart PartOf(const trmWorkID& id) {
    return FitPart(static_cast<IUnknown*>(gpTmObjManager->getObject(id)));
}

class RouteTubeTest : public fittest::FittingCommandTest {
protected:
    void SetUp() override {
        FittingCommandTest::SetUp();
        fittest::RegisterModuleWithPipeRecords();
        ASSERT_GE(Command().FindPipelineEntry(kWeldTube), 0);
        PipelineSettings& settings = Route().GetPipelineSettings();
        settings.B = 57;
        settings.s = 3.5;
        ASSERT_GE(Command().LoadPartChoice(kWeldTee, 3, true), 0);
    }
    void TearDown() override {
        fittest::ForgetPipeRecords();
        FittingCommandTest::TearDown();
    }

    // A tee at `at` with branches to the given far points; the tee's point id.
    INT TeeAt(const P& at, std::initializer_list<P> ends, std::vector<INT>* lines = nullptr) {
        const INT centre = Point(at.x, at.y, at.z);
        for (const P& end : ends) {
            const INT line = Line(centre, Point(end.x, end.y, end.z));
            if (lines)
                lines->push_back(line);
        }
        return centre;
    }

    std::vector<RouteTube> Tubes() {
        std::vector<RouteTube> tubes;
        ForEachEntry(Route().GetReferences().tubes, [&](const TrmStringW&, const RouteTube& t) { tubes.push_back(t); });
        return tubes;
    }

    RouteTube TubeWithKey(const char* key) {
        RouteTube tube;
        EXPECT_TRUE(Route().GetTube(TrmStringW(trm::FromUtf8(key).c_str()), tube)) << key;
        return tube;
    }

    // The tube's path as points with their bend radii, in world coordinates.
    std::vector<TmPathPointM1> Path(const trmWorkID& id) { return fittest::TubePath(id); }

    static P At(const TmPathPointM1& entry) { return P(entry.x, entry.y, entry.z); }

    std::string Key6(INT a, INT b, INT c, INT d, INT e, INT f) {
        RouteTubeKey key;
        const INT values[] = {a, b, c, d, e, f};
        std::copy(values, values + 6, key.values);
        return trm::ToUtf8(trm::View(FormatLinkKey(key)));
    }
};

TEST_F(RouteTubeTest, TubeBetweenTeesIsBoundToTheirPortsAndBuiltOnce) {
    std::vector<INT> a, b;
    const INT left = TeeAt(P(0, 0, 0), {P(-200, 0, 0), P(0, 200, 0)}, &a);
    const INT right = TeeAt(P(500, 0, 0), {P(700, 0, 0), P(500, 200, 0)}, &b);
    const INT middle = Line(left, right);
    ASSERT_TRUE(Command().PlaceStandardFitting(kWeldTee, 3, left, false));
    ASSERT_TRUE(Command().PlaceStandardFitting(kWeldTee, 3, right, false));
    FittingPlacement first, second;
    ASSERT_TRUE(Route().GetFittingPlacement(left, first));
    ASSERT_TRUE(Route().GetFittingPlacement(right, second));
    auto portOf = [&](const FittingPlacement& placement) {
        for (INT i = 0; i < 3; ++i)
            if (placement.ports[i].portSegmentId == middle)
                return i;
        return -1;
    };
    const INT p0 = portOf(first), p1 = portOf(second);
    ASSERT_GE(p0, 0);
    ASSERT_GE(p1, 0);

    ASSERT_TRUE(Command().BuildTubes());
    EXPECT_EQ(Tubes().size(), 5u);  // the middle run and four runs to route ends
    const RouteTube tube = TubeWithKey(Key6(left, right, middle, middle, p0, p1).c_str());
    FitPart part = PartOf(tube.objectId);
    ASSERT_TRUE(part);
    ASSERT_EQ(part->links.GetSize(), 2);
    EXPECT_EQ(part->links.GetAt(0), first.objectId);
    EXPECT_EQ(part->links.GetAt(1), second.objectId);
    const std::vector<TmPathPointM1> path = Path(tube.objectId);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_TRUE(At(path.front()).isEqualTo(P(50, 0, 0), TmGeTol(1e-6, 1e-6)));
    EXPECT_TRUE(At(path.back()).isEqualTo(P(450, 0, 0), TmGeTol(1e-6, 1e-6)));
    ASSERT_TRUE(Route().GetFittingPlacement(left, first));
    EXPECT_EQ(first.ports[p0].tubeObjectId, tube.objectId);
    EXPECT_TRUE(Route().GetHeader().state & 0x200);

    // A run from a fitting to a route end has no port at its free end, and is bound once.
    const RouteTube free = TubeWithKey(Key6(left, left + 1, a[0], a[0], portOf(first) == 0 ? 1 : 0, -1).c_str());
    EXPECT_EQ(PartOf(free.objectId)->links.GetSize(), 1);

    const INT objects = gpTmObjManager->counters().appended;
    ASSERT_TRUE(Command().BuildTubes());
    EXPECT_EQ(Tubes().size(), 5u);
    EXPECT_EQ(gpTmObjManager->counters().appended, objects);
}

// A run between route ends through a collinear point and a half turn: the straight point gives
// no vertex, the half turn becomes two bends of its radius around a short straight piece.
TEST_F(RouteTubeTest, PathSkipsStraightPointsAndSplitsAHalfTurn) {
    const INT a = Point(0, 0, 0), b = Point(50, 0, 0), c = Point(100, 0, 0), d = Point(100, 100, 0),
              e = Point(0, 100, 0);
    Line(a, b);
    Line(b, c);
    TmRouteSegment arc;
    arc.geometry.SetArc(TmGeCircArc3d(P(100, 0, 0), P(150, 50, 0), P(100, 100, 0)));
    arc.startPointId = c;
    arc.endPointId = d;
    ASSERT_TRUE(Route().AddSegment(arc));
    Line(d, e);
    ASSERT_TRUE(Command().BuildTubes());
    const std::vector<RouteTube> tubes = Tubes();
    ASSERT_EQ(tubes.size(), 1u);
    const std::vector<TmPathPointM1> path = Path(tubes[0].objectId);
    ASSERT_EQ(path.size(), 4u);
    EXPECT_TRUE(At(path[0]).isEqualTo(P(0, 0, 0), TmGeTol(1e-6, 1e-6)));
    const double radii[] = {path[1].radius, path[2].radius}, corner = path[1].x;
    EXPECT_NEAR(radii[0], 50.0, 1e-6);
    EXPECT_NEAR(radii[1], 50.0, 1e-6);
    EXPECT_GT(corner, 100.0);
    EXPECT_TRUE(At(path[3]).isEqualTo(P(0, 100, 0), TmGeTol(1e-6, 1e-6)));
    EXPECT_TRUE(PartOf(tubes[0].objectId)->links.GetSize() == 0);
}

TEST_F(RouteTubeTest, ThreadedTubeBoundAtBothEndsGetsBothThreads) {
    const INT left = TeeAt(P(0, 0, 0), {P(-200, 0, 0), P(0, 200, 0)});
    const INT right = TeeAt(P(500, 0, 0), {P(700, 0, 0), P(500, 200, 0)});
    const INT middle = Line(left, right);
    ASSERT_TRUE(Command().PlaceStandardFitting(kWeldTee, 3, left, false));
    ASSERT_TRUE(Command().PlaceStandardFitting(kWeldTee, 3, right, false));
    PipelineSettings& settings = Route().GetPipelineSettings();
    settings.kind = kCylinderThread;
    settings.l2 = 14;
    settings.l2Second = 16;
    ASSERT_TRUE(Command().BuildTubes());
    for (const RouteTube& tube : Tubes()) {
        TmParamList list;
        PartOf(tube.objectId)->getParameters(list, 1);
        TmParamItem on1, on2, length2;
        ASSERT_TRUE(list.Find(u"Thread1_On", on1) && list.Find(u"Thread2_On", on2));
        // Runs to route ends are bound at their tee's end only.
        const bool both = tube.path.segmentIds.GetAt(0) == middle;
        EXPECT_EQ(on1.number + on2.number, both ? 2.0 : 1.0);
        ASSERT_TRUE(list.Find(u"Thread2_Length", length2));
        EXPECT_EQ(length2.number, 16.0);
    }
}

class EndLinkTest : public RouteTubeTest {
protected:
    // A weld tee standing outside the route, its free run along +X.
    FitPart OutsideTee(const P& at) {
        FitPart tee;
        EXPECT_EQ(CreateParametricPart(kWeldTee, at, V(1, 0, 0), V(0, 1, 0), nullptr, tee, 0), S_OK);
        for (const INT pass : {1, 2}) {
            TmParamList params;
            EXPECT_TRUE(Command().ApplyPipelineParameters(tee, params, 3, pass));
        }
        return tee;
    }
};

// Route ends near a tee standing outside the route: linked only where a port of the tee lies on
// the end line and leaves along it; a tee of the route itself is never an outside fitting.
TEST_F(EndLinkTest, RouteEndLinksToAFacingPortOfAnOutsideTee) {
    // Away from the part choices' own parts at the origin.
    const P o(1000, 0, 0);
    FitPart tee;
    ASSERT_EQ(CreateParametricPart(kWeldTee, o, TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), nullptr, tee, 0), S_OK);
    for (const INT pass : {1, 2}) {
        TmParamList params;
        ASSERT_TRUE(Command().ApplyPipelineParameters(tee, params, 3, pass));
    }
    const struct {
        P end, far;
        bool linked;
    } cases[] = {
        {o + V(50, 0, 0), o + V(400, 0, 0), true},    // into the free port along +X
        {o + V(0, 50, 0), o + V(0, -400, 0), false},  // through the tee against its port
        {o + V(50, 0, 0), o + V(50, 0, 400), false},  // across the port
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.far.z + c.far.y);
        Route().GetReferences().links.RemoveAll();
        const INT end = Point(c.end.x, c.end.y, c.end.z);
        const INT line = Line(end, Point(c.far.x, c.far.y, c.far.z));
        ASSERT_TRUE(Command().FindEndConnections());
        TrmArray<RouteConnectionLink>& links = Route().GetReferences().links;
        ASSERT_EQ(links.GetSize(), c.linked ? 1 : 0);
        if (c.linked) {
            EXPECT_EQ(links.GetAt(0).objectId, tee->getWorkID());
            EXPECT_EQ(links.GetAt(0).pointId, end);
            EXPECT_EQ(links.GetAt(0).kind, 3);
            EXPECT_TRUE(links.GetAt(0).port.direction.isCodirectionalTo(V(1, 0, 0)));
            // The tube of the run is bound to the tee.
            ASSERT_TRUE(Command().BuildTubes());
            const std::vector<RouteTube> tubes = Tubes();
            ASSERT_EQ(tubes.size(), 1u);
            EXPECT_EQ(PartOf(tubes[0].objectId)->links.GetAt(0), tee->getWorkID());
            EXPECT_EQ(links.GetAt(0).port.tubeObjectId, tubes[0].objectId);
            // A rebuild keeps the link's tube.
            ASSERT_TRUE(Command().FindEndConnections());
            EXPECT_EQ(links.GetAt(0).port.tubeObjectId, tubes[0].objectId);
        }
        Route().EraseSegment(line);
        Route().GetReferences().tubes.RemoveAll();
        Route().GetReferences().tubeKeys.RemoveAll();
    }
    RoutePartRef own;
    own.objectId = tee->getWorkID();
    own.category = 3;
    Route().AddPart(own);
    const INT end = Point(1050, 0, 0);
    Line(end, Point(1400, 0, 0));
    ASSERT_TRUE(Command().FindEndConnections());
    EXPECT_EQ(Route().GetReferences().links.GetSize(), 0);
}

// A link made where the route touched a part goes once it no longer holds (the part erased
// during the run), and the parts placed at it go with it; a link that holds keeps its own.
TEST_F(EndLinkTest, ALinkThatNoLongerHoldsTakesThePartsPlacedAtIt) {
    for (const bool erased : {false, true}) {
        SCOPED_TRACE(erased);
        const P o(erased ? 3000 : 1000, 0, 0);
        Route().GetReferences().links.RemoveAll();
        const FitPart tee = OutsideTee(o);
        const FitPart nipple = OutsideTee(P(0, 5000, 0));
        const INT end = Point(o.x + 50, o.y, o.z, kRoutePointCheckLink);
        const INT line = Line(end, Point(o.x + 400, o.y, o.z));
        ASSERT_TRUE(Command().FindEndConnections());
        ASSERT_EQ(Route().GetReferences().links.GetSize(), 1);
        Route().GetReferences().links.ElementAt(0).port.attachedObjects.Add(
            RouteObjectEntry{nipple->getWorkID(), 35});
        if (erased)
            gpTmObjManager->removeObject(tee->getWorkID());
        ASSERT_TRUE(Command().FindEndConnections());
        EXPECT_EQ(Route().GetReferences().links.GetSize(), erased ? 0 : 1);
        EXPECT_EQ(gpTmObjManager->getObject(nipple->getWorkID()) != nullptr, !erased);
        Route().EraseSegment(line);
    }
}

// The part choices' template parts lie at the origin only to be copied: a route that starts there
// is linked to none of them, though a port of a fitting template faces its first line.
TEST_F(EndLinkTest, ARouteStartingAtTheTemplatePartsIsNotLinkedToThem) {
    const INT choice = Command().LoadPartChoice(kWeldTee, 3, true);
    PartChoice tee;
    ASSERT_TRUE(Command().PartChoices().GetAt(choice, tee));
    ASSERT_TRUE(tee.fits);
    Line(Point(0, 0, 0), Point(300, 0, 0));
    ASSERT_TRUE(Command().FindEndConnections());
    EXPECT_EQ(Route().GetReferences().links.GetSize(), 0);
}

// Many route ends among many outside tees, each end linked to the tee whose free port it runs
// into: tees on the edges of the search cells (at multiples of the reach, below zero too), two
// tees standing at one place (within the tolerance) of which the first made wins, as a search
// of the document in its order finds it, and ends exactly at the reach from a tee's nearest
// point (linked) or just beyond it (not linked).
TEST_F(EndLinkTest, EveryEndFindsTheTeeItFacesAmongMany) {
    const double reach = Route().GetEndSearchSize();
    ASSERT_GT(reach, 1.0);
    // How far along +X the tee's points reach beyond its origin (its origin and grip points are
    // what the search looks at).
    auto farthestX = [](const FitPart& tee) {
        double x = tee->origin.x;
        for (INT i = 0; i < tee->gripPoints.GetSize(); ++i)
            x = std::max(x, tee->gripPoints.GetAt(i).x);
        return x - tee->origin.x;
    };
    const struct {
        P tee;
        double endOffset;  // the end's distance along +X from the tee's origin; < 0: by the reach
        bool linked;
    } cases[] = {
        {P(1000, 0, 0), 50, true},
        {P(20 * reach, 0, 0), 50, true},
        {P(-20 * reach, 0, 0), 50, true},
        {P(5000, 0, 0), -1, true},   // the end exactly at the reach
        {P(8000, 0, 0), -2, false},  // a little beyond it
    };
    std::vector<trmWorkID> expected;
    std::vector<INT> ends;
    for (const auto& c : cases) {
        const FitPart tee = OutsideTee(c.tee);
        const double offset = c.endOffset >= 0 ? c.endOffset : farthestX(tee) + reach + (c.endOffset == -1 ? 0 : 0.01);
        const P end = c.tee + V(offset, 0, 0);
        ends.push_back(Point(end.x, end.y, end.z));
        Line(ends.back(), Point(end.x + 400, end.y, end.z));
        expected.push_back(c.linked ? tee->getWorkID() : trmWorkID());
    }
    // Two tees at one place: the one made first is linked.
    const P twice(12000, 0, 0);
    const FitPart first = OutsideTee(twice);
    OutsideTee(twice + V(1e-12, 0, 0));
    ends.push_back(Point(twice.x + 50, twice.y, twice.z));
    Line(ends.back(), Point(twice.x + 450, twice.y, twice.z));
    expected.push_back(first->getWorkID());

    ASSERT_TRUE(Command().FindEndConnections());
    const TrmArray<RouteConnectionLink>& links = Route().GetReferences().links;
    for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(i);
        trmWorkID linked;
        for (INT l = 0; l < links.GetSize(); ++l)
            if (links.GetAt(l).pointId == ends[i])
                linked = links.GetAt(l).objectId;
        EXPECT_EQ(linked, expected[i]);
    }
    EXPECT_EQ(links.GetSize(), 5);
}

// Parts as far off as a number can put them share the outermost cells of the index of parts that
// an import's searches share with every other part out there: they are indexed and looked
// through without harm, and the end near the tee it faces is still linked to it.
TEST_F(EndLinkTest, FarOffPartsAreIndexedWithTheOthers) {
    const SharedEndSearch shared;
    for (const P& far : {P(1e300, -1e300, 1e300), P(-1e300, 1e300, -1e300), P(1e16, 0, -1e16)})
        OutsideTee(far);
    const FitPart tee = OutsideTee(P(1000, 0, 0));
    const INT end = Point(1050, 0, 0);
    Line(end, Point(1400, 0, 0));
    const INT far = Point(1e300, -1e300, 1e300);
    Line(far, Point(1e300, -1e300, 1e300 + 400));
    ASSERT_TRUE(Command().FindEndConnections());
    const TrmArray<RouteConnectionLink>& links = Route().GetReferences().links;
    trmWorkID linked;
    for (INT i = 0; i < links.GetSize(); ++i)
        if (links.GetAt(i).pointId == end)
            linked = links.GetAt(i).objectId;
    EXPECT_EQ(linked, tee->getWorkID());
}

// Searches that share one index of the parts, as an import of many routes does, see the parts as
// the document holds them at each search: a tee made after the index is found, a tee removed is
// not.
TEST_F(EndLinkTest, SharedSearchesSeeThePartsAsTheDocumentHoldsThem) {
    const SharedEndSearch shared;
    const INT end = Point(1050, 0, 0);
    Line(end, Point(1400, 0, 0));
    auto linkedTo = [&] {
        EXPECT_TRUE(Command().FindEndConnections());
        const TrmArray<RouteConnectionLink>& links = Route().GetReferences().links;
        return links.GetSize() == 1 ? links.GetAt(0).objectId : trmWorkID();
    };
    EXPECT_EQ(linkedTo(), trmWorkID());
    const FitPart tee = OutsideTee(P(1000, 0, 0));
    EXPECT_EQ(linkedTo(), tee->getWorkID());
    const trmWorkID id = tee->getWorkID();
    ASSERT_EQ(gpTmObjManager->removeObject(id), S_OK);
    EXPECT_EQ(linkedTo(), trmWorkID());
    // The removed tee's place takes the next one made there.
    const FitPart again = OutsideTee(P(1000, 0, 0));
    EXPECT_EQ(linkedTo(), again->getWorkID());
}

// A route of a wider reach than the searches before it still finds the parts that were there
// already when the shared index was first made.
TEST_F(EndLinkTest, SharedSearchOfAWiderReachFindsTheEarlierParts) {
    const SharedEndSearch shared;
    PipelineSettings& settings = Route().GetPipelineSettings();
    const double diameter = settings.B;
    const FitPart tee = OutsideTee(P(1000, 0, 0));
    const INT end = Point(1050, 0, 0);
    Line(end, Point(1400, 0, 0));
    settings.B = diameter / 3;
    ASSERT_TRUE(Command().FindEndConnections());
    EXPECT_EQ(Route().GetReferences().links.GetSize(), 0);
    settings.B = diameter;
    ASSERT_TRUE(Command().FindEndConnections());
    const TrmArray<RouteConnectionLink>& links = Route().GetReferences().links;
    ASSERT_EQ(links.GetSize(), 1);
    EXPECT_EQ(links.GetAt(0).objectId, tee->getWorkID());
}

class AccessoryTest : public RouteTubeTest {
protected:
    // The first row of a category becomes its chosen part, with a part choice loaded.
    void ChooseFirstRow(INT category, double key = 0.0) {
        PipelineSettings& settings = Route().GetPipelineSettings();
        FittingCategory probe;
        probe.code = category;
        INT at = -1;
        if (!settings.categories.Find(probe, at))
            at = settings.categories.Add(probe);
        FittingCategory& found = settings.categories.ElementAt(at);
        if (found.references.GetSize() == 0) {
            FittingReference row;
            row.value = key;
            found.references.Add(row);
        }
        FittingReference& row = found.references.ElementAt(0);
        row.kind = 1;
        ASSERT_GE(Command().LoadPartChoice(row.value, category, false), 0) << category;
    }

    // A route of connection type 1 with its nipple and nut chosen, whose end at (50,0,0) is linked
    // to the first port of an outside tee, with the tube there.
    void LinkTypeOneRouteEnd(FitPart& tee, FitPart& tube) {
        UseType(Command(), 1);
        ChooseFirstRow(7);
        ChooseFirstRow(8);
        tee = MakePart(kWeldTee);
        tube = MakePart(kWeldTube);
        RouteConnectionLink link;
        link.objectId = tee->getWorkID();
        link.kind = 3;
        link.pointId = Point(50, 0, 0);
        link.connectionIndex = 0;
        link.port.position = P(50, 0, 0);
        link.port.tubeObjectId = tube->getWorkID();
        Route().GetReferences().links.Add(link);
    }

    std::vector<RouteObjectEntry> Entries(const RoutePort& port) {
        return {port.attachedObjects.GetData(), port.attachedObjects.GetData() + port.attachedObjects.GetSize()};
    }
};

// Connection type 1: a nipple bound to the tube end and a sleeve nut bound to the nipple; no
// part between fitting and tube.
TEST_F(AccessoryTest, TypeOnePutsNippleAndNutOnTubeEnds) {
    FitPart tee, tube;
    LinkTypeOneRouteEnd(tee, tube);
    ASSERT_TRUE(Command().BuildPortAccessories());
    EXPECT_EQ(Route().GetReferences().links.GetAt(0).port.attachedObjects.GetSize(), 0);
    ASSERT_TRUE(Command().BuildTubeEndAccessories());
    const std::vector<RouteObjectEntry> placed = Entries(Route().GetReferences().links.GetAt(0).port);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].code, 7);
    EXPECT_EQ(placed[1].code, 8);
    EXPECT_EQ(PartOf(placed[0].objectId)->links.GetAt(0), tube->getWorkID());
    EXPECT_EQ(PartOf(placed[1].objectId)->links.GetAt(0), placed[0].objectId);
    // A second pass finds them in place.
    const INT objects = gpTmObjManager->counters().appended;
    ASSERT_TRUE(Command().BuildTubeEndAccessories());
    EXPECT_EQ(gpTmObjManager->counters().appended, objects);
}

// Erasing all fittings takes the nipple and nut of a linked route end with it, but not the
// outside tee the end is linked to.
TEST_F(AccessoryTest, ErasingAllFittingsTakesALinkedEndsPartsAndLeavesItsTee) {
    FitPart tee, tube;
    LinkTypeOneRouteEnd(tee, tube);
    ASSERT_TRUE(Command().BuildTubeEndAccessories());
    const std::vector<RouteObjectEntry> placed = Entries(Route().GetReferences().links.GetAt(0).port);
    ASSERT_EQ(placed.size(), 2u);

    ASSERT_TRUE(Command().EraseRouteParts(false));
    for (const RouteObjectEntry& part : placed)
        EXPECT_EQ(gpTmObjManager->getObject(part.objectId), nullptr) << part.code;
    EXPECT_NE(gpTmObjManager->getObject(tee->getWorkID()), nullptr);
    EXPECT_EQ(Route().GetReferences().links.GetAt(0).port.attachedObjects.GetSize(), 0);
}

// Connection type 8 with conic nipples: nipple, ring and nut at a fitting port, the nut bound to
// the nipple rather than to the ring.
TEST_F(AccessoryTest, TypeEightBindsTheSleeveNutToTheConicNipple) {
    PipelineSettings& settings = Route().GetPipelineSettings();
    ASSERT_TRUE(BuildConnectionRules(Command().Catalogue(), 8, &settings));
    settings.tubeInt6 = 2;
    for (const INT category : {35, 33, 8})
        ChooseFirstRow(category, kWeldTee);
    std::vector<INT> lines;
    const INT at = TeeAt(P(0, 0, 0), {P(-200, 0, 0), P(200, 0, 0), P(0, 200, 0)}, &lines);
    FitPart tee = MakePart(kWeldTee);
    FittingPlacement placement;
    placement.objectId = tee->getWorkID();
    placement.category = 3;
    placement.pointId = at;
    placement.ports[1].portSegmentId = lines[1];
    placement.ports[1].position = P(50, 0, 0);
    Route().AddFittingPlacement(placement);
    RoutePartRef ref = placement;
    Route().AddPart(ref);
    ASSERT_TRUE(Command().BuildPortAccessories());
    ASSERT_TRUE(Route().GetFittingPlacement(at, placement));
    EXPECT_EQ(placement.ports[0].attachedObjects.GetSize(), 0);
    const std::vector<RouteObjectEntry> placed = Entries(placement.ports[1]);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].code, 35);
    EXPECT_EQ(placed[1].code, 33);
    EXPECT_EQ(placed[2].code, 8);
    EXPECT_EQ(PartOf(placed[0].objectId)->links.GetAt(0), tee->getWorkID());
    EXPECT_EQ(PartOf(placed[1].objectId)->links.GetAt(0), placed[0].objectId);
    EXPECT_EQ(PartOf(placed[2].objectId)->links.GetAt(0), placed[0].objectId);
}

}  // namespace
