// The five route streams: exact round trips, every older version, newer and damaged streams.
#include "route_test_support.h"

using namespace routetest;

namespace {

constexpr HRESULT kReadFault = STG_E_READFAULT;

class RouteStreamTest : public trm::test::DocumentTest {
protected:
    // A document object: its id names something that exists.
    trmWorkID Existing() {
        // The object has to be appended to the document to be found by its id: on loading, entries
        // whose object is missing are dropped or have the id cleared.
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
        EXPECT_NE(object.p, nullptr);
        EXPECT_GE(gpTmObjManager->appendObject(object.p), 0);
        return object.p->getWorkID();
    }

    // A fresh id that no object has, for the cases where loading meets a vanished object.
    static trmWorkID Gone() { return trmWorkID().Generate(); }

    struct Streams {
        TmStreamHolder header = NewStream(), geometry = NewStream(), settings = NewStream(), model = NewStream(),
                       references = NewStream();
        trmGeomEntArray drawables;
    };

    // ASSERT macros return from the function they stand in, so they need a void one; a failure
    // here ends the helper, and the test itself goes on.
    static void Save(TmRouteManager& route, Streams& streams) {
        ASSERT_EQ(route.SaveHeader(streams.header), S_OK);
        ASSERT_EQ(route.SaveGeometry(streams.geometry, streams.drawables), S_OK);
        ASSERT_EQ(route.SaveSettings(streams.settings), S_OK);
        ASSERT_EQ(route.SaveModel(streams.model), S_OK);
        ASSERT_EQ(route.SaveReferences(streams.references), S_OK);
    }

    // The order matters: the model walks the tubes over the geometry and completes the joints from
    // the settings, so both have to be loaded before it.
    static void Load(TmRouteManager& route, Streams& streams) {
        ASSERT_EQ(route.LoadHeader(streams.header), S_OK);
        ASSERT_EQ(route.LoadGeometry(streams.geometry), S_OK);
        ASSERT_EQ(route.LoadSettings(streams.settings), S_OK);
        ASSERT_EQ(route.LoadModel(streams.model), S_OK);
        ASSERT_EQ(route.LoadReferences(streams.references), S_OK);
    }

    // A route with something in every table and list.
    void Populate(TmRouteManager& route) {
        // A frame turned 90 degrees about z, so that axes lost in a stream could not hide behind a
        // plain frame.
        route.SetCoordinateSystem(TmGePoint3d(5, 6, 7), TmGeVector3d(0, 1, 0), TmGeVector3d(-1, 0, 0),
                                  TmGeVector3d(0, 0, 1));
        // Points and segments draw their ids from one counter: a = 0, b = 1, c = 2 and ab = 3. The
        // round trip test looks entries up by these numbers.
        const INT a = AddPoint(route, 0, 0, 0, 0x40);
        const INT b = AddPoint(route, 100, 0, 0, 0x100);
        const INT c = AddPoint(route, 100, 100, 0);
        const INT ab = AddLine(route, a, b, kRouteElementLabelShown);
        TmRouteSegment arc;
        arc.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(100, 0, 0), TmGePoint3d(150, 50, 0), TmGePoint3d(100, 100, 0)));
        arc.startPointId = b;
        arc.endPointId = c;
        ASSERT_TRUE(route.AddSegment(arc));
        route.SetPointSketchIds(a, trmWorkID().Generate(), trmWorkID().Generate());
        route.SetSegmentSketchIds(ab, trmWorkID().Generate(), Gone());

        RouteHeader& header = route.GetHeader();
        header.objectId = Existing();
        header.state = 0x80000100;
        header.activePointId = b;
        header.activeSegmentId = ab;
        header.wizardPage = 2;

        PipelineSettings& settings = route.GetPipelineSettings();
        settings.kind = 4;
        settings.B = 20;
        settings.s = 2;
        settings.minBendRadius = 30;
        settings.minSegmentLength = 15;
        settings.l_min = 10;
        settings.Lmax = 6000;
        settings.Tube_Type = 1;
        settings.Tube_Series = 2;
        settings.tubeInt6 = 6;
        FittingCategory category;
        category.code = 3;
        // Only kinds 1 and 2 are used, as a row of kind 3 is not written and would make the loaded
        // route differ.
        for (const INT kind : {1, 2}) {
            FittingReference row;
            row.kind = kind;
            row.value = kind * 1.5;
            row.categoryCode = 3;
            // Each row carries a nested stream with content of its own, so nested data has to come
            // back in its place.
            row.data->writeInt(kind);
            category.references.Add(row);
        }
        settings.categories.Add(category);

        RouteReferences& r = route.GetReferences();
        FittingPlacement tee;
        tee.objectId = Existing();
        tee.pointId = b;
        tee.category = 3;
        // Three of the four ports are filled, with diameters 20, 21 and 22. The fourth keeps its
        // default, as it is not written for this category.
        for (INT i = 0; i < 3; ++i) {
            tee.ports[i].position = TmGePoint3d(i, 2 * i, 0);
            tee.ports[i].portDiameter = 20 + i;
            tee.ports[i].portSegmentId = ab;
            tee.ports[i].tubeObjectId = Existing();
            RouteObjectEntry entry;
            entry.objectId = Existing();
            entry.code = 7;
            tee.ports[i].attachedObjects.Add(entry);
        }
        tee.objectIds.Add(Existing());
        r.fittings.SetAt(b, tee);
        // A fitting is entered twice, by point in fittings and by object id in parts, and both
        // entries name the same point and category.
        RoutePartRef part;
        part.objectId = tee.objectId;
        part.category = 3;
        part.pointId = b;
        r.parts.SetAt(tee.objectId, part);
        FittingPlacement end;
        // A fitting without an object, so its part entry goes in under the null id. Only the last
        // port is given a diameter, 8, and with this category that port has to be written.
        end.objectId.setNull();
        end.pointId = a;
        end.category = 1;
        end.ports[3].portDiameter = 8;
        r.fittings.SetAt(a, end);
        RoutePartRef endPart;
        endPart.pointId = a;
        endPart.category = 1;
        r.parts.SetAt(end.objectId, endPart);

        RouteTube tube;
        tube.objectId = Existing();
        // The text of this key is "0 1 3 3 -1 0", under which the round trip test finds the tube.
        tube.key = RouteTubeKey{{a, b, ab, ab, -1, 0}};
        tube.partIds.Add(Existing());
        // Works out the path before the tube goes into the table; loading walks it again, and the
        // two have to agree.
        route.RebuildTubePath(tube);
        r.tubes.SetAt(tube.KeyText(), tube);
        r.tubeKeys.SetAt(tube.objectId, tube.KeyText());

        RouteConnectionLink link;
        link.objectId = Existing();
        link.kind = 2;
        link.pointId = c;
        link.connectionIndex = 1;
        link.port.position = TmGePoint3d(1, 2, 3);
        r.links.Add(link);
        r.fittingsSuppressed = true;

        AssembledBendSettings bend;
        bend.pointId = c;
        bend.segmentId1 = ab;
        bend.bendType = 2;
        bend.subAssemblyName = u"bend";
        bend.bendRadius = 30;
        bend.sectionCount = 2;
        bend.plane0 = TmGePlane(TmGePoint3d(1, 1, 1), TmGeVector3d(0, 0, 1));
        bend.plane1 = TmGePlane(TmGePoint3d(2, 2, 2), TmGeVector3d(1, 0, 0));
        for (INT i = 0; i < 2; ++i) {
            BendPiece piece;
            piece.partId = Gone();
            piece.angle = i;
            piece.length = 10 + i;
            bend.sections.Add(piece);
        }
        r.bends.SetAt(c, bend);

        TubeJointParams joint;
        joint.pointId = b;
        joint.jointType = 1;
        joint.liningThickness = 2.5;
        joint.liningLength = 9;
        // The values below follow the settings because loading completes a joint from them: the
        // maximum thickness is 3 * 2 = 6 and the maximum length 15. Other numbers here would make
        // the loaded tables differ.
        joint.tubeDiameter = settings.GetMainSize();
        joint.tubeWallThickness = settings.s;
        joint.liningThicknessMax = 3 * settings.s;
        joint.liningLengthMax = settings.minSegmentLength;
        joint.partIds.Add(Gone());
        r.joints.SetAt(b, joint);

        RoutePartPlacement placement;
        placement.locationA = c;
        placement.locationB = ab;
        placement.placement.text0 = u"flange";
        placement.placement.objectIds[3] = Existing();
        placement.placement.objectIds[4] = Existing();
        placement.placement.origin = TmGePoint3d(4, 5, 6);
        r.partPlacements.SetAt(c, placement);
        // The objects of a placement are listed in parts as well, with one entry for each id set
        // above.
        for (const INT index : {3, 4}) {
            RoutePartRef flange;
            flange.objectId = placement.placement.objectIds[index];
            flange.category = 40;
            flange.pointId = c;
            r.parts.SetAt(flange.objectId, flange);
        }

        RoutePartData data;
        data.pointId = a;
        data.segmentId = ab;
        data.dataValue = 5;
        data.linkedId = Existing();
        data.data->writeDouble(2.5);
        route.AddPartData(a, data);
        RoutePartLink partLink;
        partLink.pointId = c;
        partLink.linkValue = 3;
        partLink.extraId = Existing();
        partLink.data->writeInt(11);
        route.AddPartLink(c, partLink);

        RouteProblemLists& problems = route.GetProblemParts();
        RouteObjectEntry entry;
        // The id has to exist, or loading would drop the entries and the written bytes would
        // differ the second time.
        entry.objectId = Existing();
        entry.code = 3;
        problems.diameterFittings.Add(entry);
        problems.misplacedParts.Add(entry);
        problems.blockedPoints.Add(b);
        TrmArray<INT> path;
        path.Add(ab);
        problems.longPaths.Add(path);
        problems.namedPoints.Add(b);
    }
};

TEST_F(RouteStreamTest, PopulatedRouteRoundTripsExactly) {
    TmRouteManager route;
    Populate(route);
    Streams first;
    Save(route, first);
    // One for the line and one for the arc; the three points add nothing to the drawing.
    EXPECT_EQ(first.drawables.GetSize(), 2);
    EXPECT_EQ(first.drawables.GetAt(0).color, RouteDisplayColour(kRouteColourPlain));

    TmRouteManager loaded;
    Load(loaded, first);
    Streams second;
    Save(loaded, second);
    // The header is not compared as bytes, since each save stamps its modified time; its fields
    // are checked one by one below.
    EXPECT_EQ(Bytes(second.geometry), Bytes(first.geometry));
    EXPECT_EQ(Bytes(second.settings), Bytes(first.settings));
    EXPECT_EQ(Bytes(second.model), Bytes(first.model));
    EXPECT_EQ(Bytes(second.references), Bytes(first.references));

    const RouteHeader& saved = route.GetHeader();
    const RouteHeader& read = loaded.GetHeader();
    EXPECT_EQ(read.objectId, saved.objectId);
    EXPECT_EQ(read.state, saved.state);
    EXPECT_EQ(read.wizardPage, 2);
    EXPECT_EQ(read.created.wYear, saved.created.wYear);
    EXPECT_EQ(read.created.wMilliseconds, saved.created.wMilliseconds);

    // The loaded model is the same route: lists rebuilt, tubes walked again and joints completed
    // from the settings.
    EXPECT_EQ(DescribeTables(loaded), DescribeTables(route));
    TmRoutePoint point;
    ASSERT_TRUE(loaded.GetPoint(2, point));
    EXPECT_TRUE(SamePoint(point.Position(), TmGePoint3d(100, 100, 0), 1e-9));
    const RouteTube* tube = loaded.GetReferences().tubes.PLookup(u"0 1 3 3 -1 0");
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(tube->path.segmentIds.GetSize(), 1);
    EXPECT_EQ(loaded.GetReferences().joints.PLookup(1)->liningThicknessMax, 6.0);
    EXPECT_EQ(loaded.GetReferences().partPlacements.PLookup(2)->placement.text0, u"flange");
    EXPECT_EQ(loaded.GetReferences().parts.GetCount(), route.GetReferences().parts.GetCount());
    // Only the ports a pass-through fitting has are written; the fourth comes back default.
    const FittingPlacement* tee = loaded.GetReferences().fittings.PLookup(1);
    EXPECT_EQ(tee->ports[2].portDiameter, 22.0);
    EXPECT_EQ(tee->ports[3].portDiameter, -1.0);
    EXPECT_EQ(loaded.GetReferences().fittings.PLookup(0)->ports[3].portDiameter, 8.0);
}

TEST_F(RouteStreamTest, HeaderTimesAreStampedOnceThenOnlyModified) {
    TmRouteManager route;
    TmStreamHolder stream = NewStream();
    ASSERT_EQ(route.SaveHeader(stream), S_OK);
    const SYSTEMTIME created = route.GetHeader().created;
    EXPECT_NE(created.wYear, 0);
    // The first save stamps both times with the same value; from then on created stays and only
    // modified moves.
    EXPECT_EQ(std::memcmp(&created, &route.GetHeader().modified, sizeof created), 0);
    // Cleared so that the second save shows whether it stamps the time again; an unchanged time
    // could otherwise not be told from one written within the same millisecond.
    route.GetHeader().modified = SYSTEMTIME{};
    stream->setSize(0);
    ASSERT_EQ(route.SaveHeader(stream), S_OK);
    EXPECT_EQ(std::memcmp(&created, &route.GetHeader().created, sizeof created), 0);
    EXPECT_NE(route.GetHeader().modified.wYear, 0);
}

// Hand-built blocks of older versions.
TEST_F(RouteStreamTest, GeometryVersionOneLoads) {
    TmStreamHolder s = NewStream();
    s->beginBlock(1, 0);
    s->writePoint(TmGePoint3d());
    for (const TmGeVector3d& axis : {TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0), TmGeVector3d(0, 0, 1)})
        s->writeVector(axis);
    s->writeInt(3);
    s->writeInt(1);  // one point
    s->writeInt(0);
    trmWriteGeomEnt(s, trmGeomEnt(TmGePoint3d(1, 2, 3)));
    // Loading keeps only 0x40 of these flags; the bit 0x2 is dropped.
    s->writeInt(0x42);
    s->writeInt(77);
    s->writeDouble(7.5);
    for (const TmGeVector3d& axis : {TmGeVector3d(0, 1, 0), TmGeVector3d(-1, 0, 0), TmGeVector3d(0, 0, 1)})
        s->writeVector(axis);
    const trmWorkID sketch = trmWorkID().Generate();
    // Version one holds a single sketch id for a point. It goes to sketchIdB, and sketchIdA stays
    // null.
    s->writeWorkID(sketch);
    s->writeInt(1);  // one segment whose start point is not in the stream
    s->writeInt(2);
    trmGeomEnt line;
    line.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(9, 9, 9), TmGePoint3d(1, 2, 3)));
    trmWriteGeomEnt(s, line);
    // Flags 0, start point 5 and end point 0. As point 5 is not there, the segment is entered only
    // with point 0, in its list of ending segments, and is kept all the same.
    s->writeInt(0);
    s->writeInt(5);
    s->writeInt(0);
    s->writeWorkID(sketch);
    s->endBlock();

    TmRouteManager route;
    ASSERT_EQ(route.LoadGeometry(s), S_OK);
    TmRoutePoint point;
    ASSERT_TRUE(route.GetPoint(0, point));
    EXPECT_EQ(point.flags, 0x40u);
    EXPECT_TRUE(point.sketchIdA.IsNull());
    EXPECT_EQ(point.sketchIdB, sketch);
    EXPECT_TRUE(point.axisX.isEqualTo(TmGeVector3d(0, 1, 0)));
    EXPECT_EQ(point.endingSegments.GetAt(0), 2);
    EXPECT_EQ(point.startingSegments.GetSize(), 0);
    TmRouteSegment segment;
    EXPECT_TRUE(route.GetSegment(2, segment));
    EXPECT_EQ(route.GetGeometry().nextId, 3);
}

TEST_F(RouteStreamTest, SettingsVersionOneHasNoNestedStreams) {
    TmStreamHolder s = NewStream();
    s->beginBlock(1, 0);
    s->writeInt(9);
    // The doubles are 1 to 6 and the integers 0 to 6, so a value shows its place: Lmax is the
    // sixth double and tubeInt6 the seventh integer.
    for (int i = 0; i < 6; ++i)
        s->writeDouble(i + 1.0);
    for (int i = 0; i < 7; ++i)
        s->writeInt(i);
    // One category with code 25 and one row in it, of kind 2 and value 4.5. The row does not
    // repeat the code; loading fills it in from the category.
    s->writeInt(1);
    s->writeInt(25);
    s->writeInt(1);
    s->writeInt(2);
    s->writeDouble(4.5);
    s->endBlock();
    TmRouteManager route;
    ASSERT_EQ(route.LoadSettings(s), S_OK);
    const PipelineSettings& settings = route.GetPipelineSettings();
    EXPECT_EQ(settings.kind, 9);
    EXPECT_EQ(settings.Lmax, 6.0);
    EXPECT_EQ(settings.tubeInt6, 6);
    ASSERT_EQ(settings.categories.GetSize(), 1);
    const FittingReference& row = settings.categories.GetAt(0).references.GetAt(0);
    EXPECT_EQ(row.categoryCode, 25);
    EXPECT_EQ(row.value, 4.5);
}

TEST_F(RouteStreamTest, SettingsRowsOfOtherKindsAreNotWritten) {
    TmRouteManager route;
    FittingCategory category;
    category.code = 2;
    // The kind that is not written comes first, so a row count taken before the filtering, or the
    // wrong row left out, would show.
    for (const INT kind : {3, 1}) {
        FittingReference row;
        row.kind = kind;
        category.references.Add(row);
    }
    route.GetPipelineSettings().categories.Add(category);
    TmStreamHolder s = NewStream();
    ASSERT_EQ(route.SaveSettings(s), S_OK);
    TmRouteManager loaded;
    ASSERT_EQ(loaded.LoadSettings(s), S_OK);
    const TrmArray<FittingReference>& rows = loaded.GetPipelineSettings().categories.GetAt(0).references;
    ASSERT_EQ(rows.GetSize(), 1);
    EXPECT_EQ(rows.GetAt(0).kind, 1);
}

class RouteModelVersionsTest : public RouteStreamTest {
protected:
    // The first three tables empty, the suppressed flag, then what the version adds.
    static void Head(ITrmStream* s, WORD major, WORD minor) {
        s->beginBlock(major, minor);
        for (int table = 0; table < 3; ++table)
            s->writeInt(0);
        s->writeByte(0);
    }

    void SetUp() override {
        RouteStreamTest::SetUp();
        // The point claims part data and a part link that the route does not hold, so a load that
        // finds none has to clear both bits.
        m_point = AddPoint(m_route, 0, 0, 0, kRoutePointPartData | kRoutePointPartLink);
    }

    TmRouteManager m_route;
    INT m_point = -1;
};

TEST_F(RouteModelVersionsTest, EarlyVersionTwoEndsAfterPlacements) {
    TmStreamHolder s = NewStream();
    Head(s, 2, 1);
    // Three more empty tables, and the block ends where version 2.2 goes on with the part data.
    for (int table = 0; table < 3; ++table)
        s->writeInt(0);
    s->endBlock();
    ASSERT_EQ(m_route.LoadModel(s), S_OK);
    EXPECT_TRUE(m_route.GetReferences().partData.IsEmpty());
    EXPECT_TRUE(m_route.GetReferences().fittingsSuppressed == false);
}

TEST_F(RouteModelVersionsTest, VersionTwoTwoDropsShortPartRecords) {
    TmStreamHolder s = NewStream();
    Head(s, 2, 2);
    for (int table = 0; table < 3; ++table)
        s->writeInt(0);
    // Although the record is dropped, it has to be read in full, or the part links after it would
    // be read from the wrong place.
    s->writeInt(1);  // part data without value and linked id
    s->writeInt(m_point);
    s->writeInt(-1);
    s->writeWorkID(Existing());
    s->writeWorkID(Existing());
    s->writeStream(nullptr);
    s->writeInt(1);  // part link without value and extra id
    s->writeInt(m_point);
    s->writeWorkID(Existing());
    s->writeWorkID(Existing());
    s->writeStream(nullptr);
    s->endBlock();
    ASSERT_EQ(m_route.LoadModel(s), S_OK);
    EXPECT_TRUE(m_route.GetReferences().partData.IsEmpty());
    EXPECT_TRUE(m_route.GetReferences().partLinks.IsEmpty());
    TmRoutePoint point;
    m_route.GetPoint(m_point, point);
    EXPECT_EQ(point.flags & (kRoutePointPartData | kRoutePointPartLink), 0u);
}

TEST_F(RouteModelVersionsTest, VersionOneCarriesTwoProblemLists) {
    // An entry from before the load, which has to go: the list holds one entry afterwards and not
    // two.
    m_route.GetProblemParts().diameterFittings.Add(RouteObjectEntry());
    TmStreamHolder s = NewStream();
    Head(s, 1, 0);
    const trmWorkID kept = Existing();
    // Each list has one entry to keep and one whose object is gone. The kept ones carry the codes
    // 1 and 2, which tells the lists apart: the second is diameterPortParts.
    for (int list = 0; list < 2; ++list) {
        s->writeInt(2);
        s->writeWorkID(kept);
        s->writeInt(list + 1);
        s->writeWorkID(Gone());
        s->writeInt(9);
    }
    s->endBlock();
    ASSERT_EQ(m_route.LoadModel(s), S_OK);
    const RouteProblemLists& problems = m_route.GetProblemParts();
    ASSERT_EQ(problems.diameterFittings.GetSize(), 1);
    EXPECT_EQ(problems.diameterFittings.GetAt(0).objectId, kept);
    ASSERT_EQ(problems.diameterPortParts.GetSize(), 1);
    EXPECT_EQ(problems.diameterPortParts.GetAt(0).code, 2);
}

TEST_F(RouteModelVersionsTest, VanishedObjectsAreDroppedOrCleaned) {
    FittingPlacement fitting;
    fitting.objectId = Gone();
    fitting.pointId = m_point;
    m_route.GetReferences().fittings.SetAt(m_point, fitting);
    RouteTube tube;
    tube.objectId = Gone();
    m_route.GetReferences().tubes.SetAt(tube.KeyText(), tube);
    // The link's own object exists and only the tube at its port is gone, so the link stays and
    // loses just that id.
    RouteConnectionLink link;
    link.objectId = Existing();
    link.port.tubeObjectId = Gone();
    m_route.GetReferences().links.Add(link);
    TmRoutePoint point;
    m_route.GetPoint(m_point, point);
    // The stored point now claims a fitting; once the fitting is dropped for its missing object,
    // these bits have to go too.
    point.flags |= kRoutePointFittingBits;
    m_route.UpdatePoint(m_point, point);
    TmStreamHolder s = NewStream();
    ASSERT_EQ(m_route.SaveModel(s), S_OK);
    ASSERT_EQ(m_route.LoadModel(s), S_OK);
    EXPECT_TRUE(m_route.GetReferences().fittings.IsEmpty());
    EXPECT_TRUE(m_route.GetReferences().tubes.IsEmpty());
    ASSERT_EQ(m_route.GetReferences().links.GetSize(), 1);
    EXPECT_TRUE(m_route.GetReferences().links.GetAt(0).port.tubeObjectId.IsNull());
    m_route.GetPoint(m_point, point);
    EXPECT_EQ(point.flags & kRoutePointFittingBits, 0u);
}

TEST_F(RouteStreamTest, ProblemListsOfOlderVersionsAndEmptyStreams) {
    TmRouteManager route;
    // Left over from before the load: an empty stream is read without error and still has to clear
    // the list.
    route.GetProblemParts().blockedPoints.Add(4);
    TmStreamHolder empty = NewStream();
    ASSERT_EQ(route.LoadReferences(empty), S_OK);
    EXPECT_EQ(route.GetProblemParts().blockedPoints.GetSize(), 0);

    const trmWorkID kept = Existing();
    // Lists older than the points the build named read with none named.
    route.GetProblemParts().namedPoints.Add(4);
    // The lists grow with the minor version: 1 has three lists of objects, 2 adds the blocked
    // points and 3 the long paths. The same route is loaded each time, so a size of 1 also shows
    // that a load replaces the lists and does not append to them.
    for (const WORD minor : {1, 2, 3}) {
        TmStreamHolder s = NewStream();
        s->beginBlock(1, minor);
        for (int list = 0; list < 3; ++list) {
            s->writeInt(2);
            s->writeWorkID(kept);
            s->writeInt(list);
            s->writeWorkID(Gone());
            s->writeInt(list);
        }
        if (minor >= 2) {
            s->writeInt(1);
            s->writeInt(7);
        }
        if (minor == 3)
            s->writeInt(0);
        s->endBlock();
        ASSERT_EQ(route.LoadReferences(s), S_OK);
        EXPECT_EQ(route.GetProblemParts().misplacedParts.GetSize(), 1);
        EXPECT_EQ(route.GetProblemParts().blockedPoints.GetSize(), minor >= 2 ? 1 : 0);
        EXPECT_EQ(route.GetProblemParts().longPaths.GetSize(), 0);
        EXPECT_EQ(route.GetProblemParts().namedPoints.GetSize(), 0);
    }
}

TEST_F(RouteStreamTest, MajorZeroReadsAsEmptyAndNewerMajorsAreRefused) {
    struct Reader {
        const char* name;
        // A major version the loader has to refuse. It differs between the streams: 2 for the
        // header and the references, 3 for the others.
        WORD refused;
        HRESULT (TmRouteManager::*load)(ITrmStream*);
    };
    const Reader readers[] = {{"header", 2, &TmRouteManager::LoadHeader},
                              {"geometry", 3, &TmRouteManager::LoadGeometry},
                              {"settings", 3, &TmRouteManager::LoadSettings},
                              {"model", 3, &TmRouteManager::LoadModel},
                              {"references", 2, &TmRouteManager::LoadReferences}};
    for (const Reader& reader : readers) {
        TmRouteManager route;
        TmStreamHolder zero = NewStream();
        zero->beginBlock(0, 0);
        zero->endBlock();
        EXPECT_EQ((route.*reader.load)(zero), S_OK) << reader.name;
        TmStreamHolder newer = NewStream();
        newer->beginBlock(reader.refused, 0);
        newer->writeInt(1);
        newer->endBlock();
        EXPECT_EQ((route.*reader.load)(newer), E_FAIL) << reader.name;
        EXPECT_EQ((route.*reader.load)(nullptr), E_INVALIDARG) << reader.name;
    }
    TmRouteManager route;
    TmStreamHolder newer = NewStream();
    newer->beginBlock(2, 0);
    newer->endBlock();
    route.LoadHeader(newer);
    // A refused header leaves the defaults, wizard page 1 and no object.
    EXPECT_EQ(route.GetHeader().wizardPage, 1);
    EXPECT_TRUE(route.GetHeader().objectId.IsNull());
}

TEST_F(RouteStreamTest, NewerMinorVersionsSkipWhatTheyAdded) {
    TmRouteManager route;
    Populate(route);
    TmStreamHolder s = NewStream();
    s->beginBlock(1, 9);
    s->writeWorkID(route.GetHeader().objectId);
    // Four integers follow the id, and the last one is the wizard page, hence the 4 expected
    // below.
    for (const INT value : {1, 2, 3, 4})
        s->writeInt(value);
    const BYTE shortTime[3] = {1, 2, 3};  // not 16 bytes: the time stays zero
    s->writeBytes(shortTime, 3);
    s->writeBytes(shortTime, 3);
    // Left unread by the loader: the end of the block tells it where to stop, and the load still
    // succeeds.
    s->writeDouble(42.0);  // a later field
    s->endBlock();
    TmRouteManager loaded;
    ASSERT_EQ(loaded.LoadHeader(s), S_OK);
    EXPECT_EQ(loaded.GetHeader().wizardPage, 4);
    EXPECT_EQ(loaded.GetHeader().created.wYear, 0);
}

TEST_F(RouteStreamTest, TruncatedOrCorruptStreamsAreRefused) {
    TmRouteManager route;
    Populate(route);
    Streams streams;
    Save(route, streams);
    for (ITrmStream* stream : {streams.geometry.p, streams.model.p, streams.settings.p, streams.references.p}) {
        ULONGLONG size = 0;
        stream->getSize(size);
        // Five bytes missing at the end are enough: a loader has to report the cut and not accept
        // what came before it.
        stream->setSize(size - 5);
    }
    TmRouteManager loaded;
    // Failing HRESULTs are negative, so this accepts whatever error code the loader returns.
    EXPECT_LT(loaded.LoadGeometry(streams.geometry), 0);
    EXPECT_LT(loaded.LoadSettings(streams.settings), 0);
    EXPECT_LT(loaded.LoadModel(streams.model), 0);
    EXPECT_LT(loaded.LoadReferences(streams.references), 0);

    TmStreamHolder garbage = NewStream();
    garbage->fromText(u"0200010007000000FFFFFFFF");
    EXPECT_LT(loaded.LoadGeometry(garbage), 0);
    (void)kReadFault;
}

TEST_F(RouteStreamTest, WritersRefuseANullStreamAndStopAtTheFirstFailure) {
    TmRouteManager route;
    Populate(route);
    trmGeomEntArray drawables;
    // Writers answer a null stream with E_FAIL, unlike the loaders, which return E_INVALIDARG.
    EXPECT_EQ(route.SaveHeader(nullptr), E_FAIL);
    EXPECT_EQ(route.SaveGeometry(nullptr, drawables), E_FAIL);
    EXPECT_EQ(route.SaveModel(nullptr), E_FAIL);
    TmStreamHolder s = NewStream();
    // Armed only now, as Populate writes to nested streams itself and could use up the count. The
    // fifth write fails, and the stream's error code has to come back unchanged from SaveModel.
    trm::FailNthStreamWrite(5);
    EXPECT_EQ(route.SaveModel(s), STG_E_WRITEFAULT);
}

}  // namespace
