// Connection links of route ends to equipment, checked when a route is loaded, and the queries of
// a route's parts.
#include "routeedit_test_support.h"

#include <bit>
#include <cmath>

#include "route_test_support.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/stream.h"
#include "win/text.h"

using namespace routeedit;

namespace {

using P = TmGePoint3d;
using V = TmGeVector3d;

// Fixture for links between route ends and equipment. A test builds a route, places equipment in
// the object manager, adds a link from a point to that equipment and lets CheckConnectionLinks
// decide whether the link stays.
class RouteLinksTest : public RouteEditTest {
protected:
    // Equipment with one connection point of that name, declared as a part script declares it:
    // a work point, the point with its direction.
    trmWorkID Equipment(const char16_t* name, const P& at, const V& along) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        EXPECT_NE(part, nullptr);
        // The object manager has to know the part, because links name equipment by work id and the
        // tests look it up again with getObject.
        gpTmObjManager->appendObject(part);
        TrmStringW script;
        // For WP1 at (-30, 0, 0) looking along -X this gives "workpoint WP1 -30 0 0 -1 0 0": the
        // name, three coordinates, then three direction components.
        script.Format(u"workpoint %s %g %g %g %g %g %g", name, at.x, at.y, at.z, along.x, along.y, along.z);
        TmParamList declared;
        TrmStringW behaviour;
        EXPECT_TRUE(trm::ParsePartScript(script, declared, behaviour)) << trm::ToUtf8(script.GetString());
        for (INT i = 0; i < declared.items.GetSize(); ++i)
            part->setParam(declared.items.ElementAt(i));
        return part->getWorkID();
    }

    // Adds one link for the point, runs the check and tells whether the link is still there. The
    // route must hold no links on entry, since the result is read from a total count of one; a
    // test that calls this repeatedly on one route can therefore have a kept link only in its last
    // call.
    bool LinkSurvives(INT pointId, const trmWorkID& equipment, INT kind = 1) {
        RouteConnectionLink link;
        link.objectId = equipment;
        link.kind = kind;
        link.pointId = pointId;
        link.connectionIndex = 0;
        Route().GetReferences().links.Add(link);
        Route().CheckConnectionLinks();
        TmRoutePoint point;
        Route().GetPoint(pointId, point);
        const bool kept = Route().GetReferences().links.GetSize() == 1;
        // The point's flag and the link must agree: the callers create the point with the flag
        // set, so a dropped link has to clear it and a kept one has to leave it.
        EXPECT_EQ(kept, (point.flags & kRoutePointCheckLink) != 0);
        return kept;
    }
};

// Each case changes one condition of a link that would otherwise hold: distance, direction, offset
// from the axis, or the name of the connection point.
TEST_F(RouteLinksTest, LinksOfRouteEnds) {
    // Distances are judged against the 20 set in the loop: 30 is 1.5 times that and passes, 50 is
    // 2.5 times and fails. An offset of 10 is nearer than both but fails because it lies beside
    // the line. Directions along +X and -X both pass. Connection index 0 finds WP1 in the ordinary
    // cases, and WP11 when the pipeline kind is 5 and the link kind is 3.
    const struct {
        const char* name;
        const char16_t* parameter;
        P at;
        V along;
        INT pipelineKind, linkKind;
        bool kept;
    } cases[] = {
        {"at the end along the line", u"WP1", P(0, 0, 0), V(1, 0, 0), 4, 1, true},
        {"within twice the size", u"WP1", P(-30, 0, 0), V(-1, 0, 0), 4, 1, true},
        {"two and a half sizes away", u"WP1", P(-50, 0, 0), V(1, 0, 0), 4, 1, false},
        {"across the line", u"WP1", P(0, 0, 0), V(0, 1, 0), 4, 1, false},
        {"off the line's axis", u"WP1", P(0, 10, 0), V(1, 0, 0), 4, 1, false},
        {"no such connection", u"WP2", P(0, 0, 0), V(1, 0, 0), 4, 1, false},
        {"counted from 11", u"WP11", P(0, 0, 0), V(1, 0, 0), 5, 3, true},
        {"not counted from 11", u"WP11", P(0, 0, 0), V(1, 0, 0), 5, 1, false},
    };
    for (const auto& c : cases) {
        // A fresh route for each case keeps the link list empty, as LinkSurvives requires.
        m_route = std::make_unique<TmRouteManager>();
        Route().GetPipelineSettings().kind = c.pipelineKind;
        Route().GetPipelineSettings().B = 20;
        const INT end = Point(P(0, 0, 0), kRoutePointCheckLink);
        Line(end, Point(P(100, 0, 0)));
        EXPECT_EQ(LinkSurvives(end, Equipment(c.parameter, c.at, c.along), c.linkKind), c.kept) << c.name;
    }
}

// Three links on one route: to a point inside the run, to equipment that has been removed, and to
// a lone point with its equipment in place. Only the last is kept.
TEST_F(RouteLinksTest, LinksAwayFromEndsOrEquipmentAreDropped) {
    Route().GetPipelineSettings().B = 20;
    const INT a = Point(P(-100, 0, 0)), middle = Point(P(0, 0, 0), kRoutePointCheckLink);
    Line(a, middle);
    Line(middle, Point(P(100, 0, 0)));
    // The connection matches the point in place and direction, so what rules the link out is that
    // two segments meet there.
    EXPECT_FALSE(LinkSurvives(middle, Equipment(u"WP1", P(0, 0, 0), V(1, 0, 0))));

    const INT lone = Point(P(500, 0, 0), kRoutePointCheckLink);
    const trmWorkID gone = Equipment(u"WP1", P(500, 0, 0), V(1, 0, 0));
    // Removed before the link is added, so the link names a work id that the manager no longer
    // holds.
    gpTmObjManager->removeObject(gone);
    EXPECT_FALSE(LinkSurvives(lone, gone));
    // Like the lone point above but with its equipment still present, which shows that lacking
    // segments is not what dropped the other link.
    const INT other = Point(P(600, 0, 0), kRoutePointCheckLink);
    EXPECT_TRUE(LinkSurvives(other, Equipment(u"WP1", P(600, 0, 0), V(1, 0, 0)))) << "a point without segments";
}

// The nipple and nut placed at a linked end go with a link that no longer holds when the route
// is read again, whether its equipment was moved away or erased (the reader leaves out a link to
// erased equipment); the equipment itself stays where it was put.
TEST_F(RouteLinksTest, ADroppedLinkTakesThePartsPlacedAtItsEnd) {
    for (const bool erased : {false, true}) {
        m_route = std::make_unique<TmRouteManager>();
        Route().GetPipelineSettings().B = 20;
        const INT end = Point(P(0, 0, 0), kRoutePointCheckLink);
        Line(end, Point(P(-300, 0, 0)));
        const trmWorkID equipment = Equipment(u"WP1", P(0, 0, 0), V(-1, 0, 0));
        RouteConnectionLink link;
        link.objectId = equipment;
        link.pointId = end;
        link.connectionIndex = 0;
        // The nipple and nut are ordinary parts with work ids of their own; being listed in the
        // link's port is what ties them to the route end.
        const trmWorkID nipple = Equipment(u"WP1", P(0, 0, 0), V(-1, 0, 0));
        const trmWorkID nut = Equipment(u"WP1", P(0, 0, 0), V(-1, 0, 0));
        link.port.attachedObjects.Add(RouteObjectEntry{nipple, 35});
        link.port.attachedObjects.Add(RouteObjectEntry{nut, 8});
        Route().GetReferences().links.Add(link);
        // This first check has to keep the link and both parts, otherwise their absence further
        // down would prove nothing about the moved or erased equipment.
        Route().CheckConnectionLinks();
        EXPECT_EQ(Route().GetReferences().links.GetSize(), 1) << "the link holds while the equipment is there";
        EXPECT_NE(gpTmObjManager->getObject(nipple), nullptr);

        if (erased) {
            gpTmObjManager->removeObject(equipment);
        } else {
            auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(gpTmObjManager->getObject(equipment));
            ASSERT_NE(part, nullptr);
            // A shift of 500 is far beyond the distance of 30 that still passes in
            // LinksOfRouteEnds.
            part->transformBy(TmGeMatrix3d::translation(V(500, 0, 0)));
        }
        // The route is saved only after the equipment has changed, so the stored model still
        // carries the link and the mismatch comes to light on reading and checking it.
        TmStreamHolder model = routetest::NewStream();
        ASSERT_EQ(Route().SaveModel(model), S_OK);
        ASSERT_EQ(Route().LoadModel(model), S_OK);
        Route().CheckConnectionLinks();
        TmRoutePoint point;
        Route().GetPoint(end, point);
        EXPECT_EQ(Route().GetReferences().links.GetSize(), 0) << (erased ? "erased" : "moved");
        EXPECT_EQ(point.flags & kRoutePointCheckLink, 0u);
        EXPECT_EQ(gpTmObjManager->getObject(nipple), nullptr) << (erased ? "erased" : "moved");
        EXPECT_EQ(gpTmObjManager->getObject(nut), nullptr);
        // Only the fitted parts go with the link: moved equipment must still exist, while erased
        // equipment is absent because the test removed it.
        EXPECT_EQ(gpTmObjManager->getObject(equipment) != nullptr, !erased);
    }
}

// Equipment as the host places it: a catalogue angle whose script declares its connection
// points as work points (WP1 at its origin, looking along -X), moved to where the route ends.
TEST_F(RouteLinksTest, LinkToAPlacedPartHolds) {
    Route().GetPipelineSettings().B = 20;
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* angle = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    ASSERT_NE(angle, nullptr);
    // The key is given by its 64 bits so that the exact double is passed, with no rounding from a
    // decimal text.
    ASSERT_EQ(angle->setElementKey(std::bit_cast<double>(0x42B1593E995E0100ULL)), S_OK);
    ASSERT_EQ(gpTmObjManager->appendObject(angle), S_OK);
    // The shift takes WP1 from the part's origin to (100, 50, 0), exactly the route end below, and
    // the line leaves that end along -X, the way WP1 looks.
    angle->transformBy(TmGeMatrix3d::translation(V(100, 50, 0)));
    const INT end = Point(P(100, 50, 0), kRoutePointCheckLink);
    Line(end, Point(P(0, 50, 0)));
    EXPECT_TRUE(LinkSurvives(end, angle->getWorkID()));
}

// Fills one route step by step, so each query is judged on what the lines before it added; the
// first two expectations need the route still empty.
TEST_F(RouteLinksTest, PartQueries) {
    EXPECT_FALSE(Route().HasReferences());
    EXPECT_FALSE(Route().HasLinks());
    RouteTube tube;
    tube.objectId = trmWorkID().Generate();
    Route().AddTube(tube.KeyText(), tube);
    // Callers read "has links" as "has tubes".
    EXPECT_TRUE(Route().HasLinks());
    RoutePartRef part;
    part.objectId = trmWorkID().Generate();
    Route().AddPart(part);
    EXPECT_TRUE(Route().HasReferences());
    FittingPlacement placement;
    placement.pointId = 1;
    placement.objectId = trmWorkID().Generate();
    placement.ports[3].attachedObjects.Add(RouteObjectEntry{trmWorkID().Generate(), 0});
    Route().AddFittingPlacement(placement);
    trmWorkIDArray objects;
    ASSERT_TRUE(Route().CollectPartObjects(objects));
    // Four ids were generated above, for the tube, the part, the placement and the object attached
    // to its port, but the expected count is three.
    EXPECT_EQ(objects.GetSize(), 3);
    EXPECT_DOUBLE_EQ(Route().GetEndSearchSize(), 0.0);
    IdListPair lists;
    lists.first.Add(1);
    // Two bits are set so that the reset can be seen to be selective: 0x40000000 is cleared along
    // with the lists, while 0x100 survives.
    Route().GetHeader().state = 0x40000100;
    EXPECT_TRUE(Route().ResetPendingLists(lists));
    EXPECT_EQ(lists.first.GetSize(), 0);
    EXPECT_EQ(Route().GetHeader().state, 0x100u);
}

// The cached pipeline-table sets: a part reads the set of its kind and exact diameter and hands
// its parameters on; a set it cannot read is dropped so that it is fetched again.
TEST_F(RouteLinksTest, PipelineParametersComeFromTheCachedSet) {
    const auto newPart = [] {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        TComQIPtr<ITmIfaceEB98CA4F> part(static_cast<IUnknown*>(object.Get()));
        gpTmObjManager->appendObject(part);
        return part;
    };
    // Builds a readable set by saving a part whose parameter s is 2.5; finding that value in the
    // list later proves that it came through the stream.
    TComQIPtr<ITmIfaceEB98CA4F> source = newPart();
    TmParamItem wall;
    wall.SetName(u"s");
    wall.SetDouble(2.5);
    source->setParam(wall);
    TmStreamHolder saved;
    // The empty holder receives the new stream's own reference directly, so no Release follows
    // here, unlike in NewStream.
    ASSERT_EQ(trmCreateStream(&saved.p, 0), S_OK);
    ASSERT_EQ(source->save(saved), S_OK);
    TmStreamHolder garbage;
    ASSERT_EQ(trmCreateStream(&garbage.p, 0), S_OK);
    // A lone integer is not a saved part, so loading from this stream must fail.
    garbage->writeInt(7);

    PipelineParamTable table;
    table.kind = 4;
    // Three states of a cached set under one kind: readable at 20, unreadable at 25, and with no
    // stream at all at 32.
    table.sets.Add(PipelineParamSet{20.0, saved});
    table.sets.Add(PipelineParamSet{25.0, garbage});
    table.sets.Add(PipelineParamSet{32.0, TmStreamHolder()});
    // The empty table of kind 9 comes first, so the search must match the kind rather than take
    // the first table. It also puts the table of kind 4 at index 1, which the last check relies
    // on.
    Route().GetPipelineSettings().paramSets.Add(PipelineParamTable{9, {}});
    Route().GetPipelineSettings().paramSets.Add(table);

    TComQIPtr<ITmIfaceEB98CA4F> part = newPart();
    TmParamList list;
    ASSERT_TRUE(Route().LoadPipelineParameters(20.0, 4, part, list));
    TmParamItem found;
    ASSERT_TRUE(list.Find(u"s", found));
    EXPECT_DOUBLE_EQ(found.number, 2.5);
    // Read again from the start of the same stream.
    EXPECT_TRUE(Route().LoadPipelineParameters(20.0, 4, part, list));

    EXPECT_FALSE(Route().LoadPipelineParameters(20.0, 4, nullptr, list));
    // The next double above 20 is only about 3.6e-15 larger, yet it must not find the set for 20.
    EXPECT_FALSE(Route().LoadPipelineParameters(std::nextafter(20.0, 21.0), 4, part, list)) << "diameters match exactly";
    // Kind 9 has no sets, and the one for 20 under kind 4 must not be used in its place.
    EXPECT_FALSE(Route().LoadPipelineParameters(20.0, 9, part, list)) << "the kind's own table";
    EXPECT_FALSE(Route().LoadPipelineParameters(32.0, 4, part, list)) << "nothing cached";
    // This failed read is what drops the stream, so it has to come before the check of table 1,
    // set 1, the one for diameter 25.
    EXPECT_FALSE(Route().LoadPipelineParameters(25.0, 4, part, list));
    EXPECT_FALSE(Route().GetPipelineSettings().paramSets.ElementAt(1).sets.ElementAt(1).data) << "dropped";
}

}  // namespace
