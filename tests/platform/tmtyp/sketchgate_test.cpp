// The host sketch gate: sketches written from differences and read back, their display and
// fitting suppression, constraints, trims and fixes, tube host objects, sub-assemblies and their
// occurrences kept with the document, faces.
#include <gtest/gtest.h>

#include "tmtyp/document.h"
#include "tmtyp/occurrence.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/sketchgate.h"
#include "tmtyp/testfixture.h"
#include "win/files.h"

namespace {

// The gate is made after the base fixture is up and released before the base goes down, so it
// lives strictly inside the base fixture's document setup. A test that closes the document itself
// must do so knowing that the gate is still alive.
class SketchGateTest : public trm::test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_EQ(trm::CreateRecordingSketchGate(&m_gate), S_OK);
    }
    void TearDown() override {
        m_gate->Release();
        DocumentTest::TearDown();
    }

    // A parametric part at the origin given, in the active document.
    static trmWorkID PlacePart(const TmGePoint3d& origin) {
        // The part is made by class id, and its origin is reached through a second interface by
        // dynamic_cast. The caller gets just the id, which stays usable after the local pointer is
        // gone because the document holds the appended object.
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
        dynamic_cast<ITmIfaceEB98CA4F*>(object.Get())->origin = origin;
        gpTmObjManager->appendObject(object.Get());
        return object->getWorkID();
    }

    // This is an owning pointer: CreateRecordingSketchGate fills it in SetUp and TearDown gives
    // the reference back. Tests must not release it themselves.
    IRouteSketchGate* m_gate = nullptr;
};

// The host ids are left at their defaults, so a test can see the gate fill them in. The points lie
// on the x axis, which makes x alone enough to tell one from another.
RouteSketchPoint Point(INT id, double x) {
    RouteSketchPoint point;
    point.elementId = id;
    point.position = TmGePoint3d(x, 0, 0);
    return point;
}

// The ends name points by elementId, not by their index in an array, so the difference or the
// sketch must know points with these ids.
RouteSketchSegment Segment(INT id, INT start, INT end) {
    RouteSketchSegment segment;
    segment.elementId = id;
    segment.startPointId = start;
    segment.endPointId = end;
    return segment;
}

// A difference has two layers: the new arrays carry the records, and the added, changed and
// removed lists say by id what to do with them. Two writes to one sketch show that the second is
// applied on top of the first rather than replacing it.
TEST_F(SketchGateTest, DifferencesAreWrittenIntoTheRoutesSketch) {
    SketchDiff first;
    first.newPoints.Add(Point(0, 0));
    first.newPoints.Add(Point(1, 10));
    first.newSegments.Add(Segment(2, 0, 1));
    first.addedPoints.Add(0);
    first.addedPoints.Add(1);
    first.addedSegments.Add(2);
    // A default header is null, and the write answers that by making a sketch and storing its id
    // here. The same variable then selects the sketch for later writes.
    trmWorkID header;
    const TmGeMatrix3d frame = TmGeMatrix3d::translation(TmGeVector3d(1, 2, 3));
    const HWND parent = reinterpret_cast<HWND>(0x1234);
    ASSERT_EQ(m_gate->writeDifference(parent, frame, first, header, u"Line 7"), S_OK);
    ASSERT_FALSE(header.IsNull()) << "a sketch was made for the route";
    // The difference is an in and out argument: the host ids are written back into the caller's
    // records, so that the caller can keep them with its own elements.
    EXPECT_FALSE(first.newPoints.GetAt(1).sketchIdA.IsNull()) << "added elements got their host ids";
    EXPECT_FALSE(first.newSegments.GetAt(0).sketchIdB.IsNull());

    // The next write moves point 1, drops point 0 and the segment; a null caption keeps the name.
    SketchDiff second;
    second.newPoints.Add(Point(1, 20));
    second.changedPoints.Add(1);
    second.removedPoints.Add(0);
    second.removedSegments.Add(2);
    // The header can be rewritten by the call, so its value is kept aside to prove that an
    // existing sketch was used again.
    const trmWorkID sketchId = header;
    ASSERT_EQ(m_gate->writeDifference(nullptr, TmGeMatrix3d(), second, header, nullptr), S_OK);
    EXPECT_EQ(header, sketchId);

    trm::HostSketchState state;
    ASSERT_TRUE(trm::ReadHostSketch(header, state));
    EXPECT_EQ(state.caption, u"Line 7");
    // Unlike the caption, the parent is not kept when null is passed: the first write gave 0x1234,
    // the second gave nullptr, and the sketch now has nullptr.
    EXPECT_EQ(state.parent, nullptr);
    // Two points were added and point 0 was removed, which leaves point 1, moved from x = 10 to x
    // = 20. The segment went through its own removal list.
    ASSERT_EQ(state.points.GetSize(), 1);
    EXPECT_EQ(state.points.GetAt(0).position, TmGePoint3d(20, 0, 0));
    EXPECT_EQ(state.segments.GetSize(), 0);

    TmGeMatrix3d matrix;
    TrmArray<RouteSketchPoint> points;
    TrmArray<RouteSketchSegment> segments;
    TrmStringW text;
    ASSERT_EQ(m_gate->readSketch(header, matrix, points, segments, text), S_OK);
    EXPECT_EQ(points.GetSize(), 1);
    EXPECT_EQ(text, u"Line 7");
    // The part is a real object of the document but no sketch, so the gate has to look at what the
    // id names and not just whether it names something.
    EXPECT_EQ(m_gate->readSketch(PlacePart(TmGePoint3d()), matrix, points, segments, text), E_FAIL);

    // A header naming a sketch the host lost gets a new one.
    trmWorkID lost(5, 5);
    // The records in first still carry host ids from the first write. They must not hinder adding
    // the same elements to a fresh sketch, and the stale header is replaced with the new id.
    ASSERT_EQ(m_gate->writeDifference(nullptr, TmGeMatrix3d(), first, lost, nullptr), S_OK);
    EXPECT_NE(lost, trmWorkID(5, 5));
    EXPECT_TRUE(m_gate->findSketch(lost));
    EXPECT_FALSE(m_gate->findSketch(trmWorkID(5, 5)));
}

// Only the listed records reach the sketch, whatever order the lists give their ids in; an id
// listed as added and as changed is added (it gets host ids), an id the records lack is passed.
TEST_F(SketchGateTest, OnlyListedRecordsAreWritten) {
    SketchDiff first;
    for (INT id = 0; id < 8; ++id) {
        // The records run from 0 to 7 while the added list runs from 7 to 0, so a lookup that
        // walks both in step would match the wrong ones.
        first.newPoints.Add(Point(id, id));
        first.addedPoints.Add(7 - id);
    }
    trmWorkID header;
    ASSERT_EQ(m_gate->writeDifference(nullptr, TmGeMatrix3d(), first, header, nullptr), S_OK);
    for (INT i = 0; i < first.newPoints.GetSize(); ++i)
        EXPECT_FALSE(first.newPoints.GetAt(i).sketchIdA.IsNull()) << "point " << i;

    SketchDiff second;
    // Ten records are offered, each with x = 100 + id, so a record that was written shows itself
    // by its value, such as 106 for id 6 against the earlier 6.
    for (INT id = 0; id < 10; ++id)
        second.newPoints.Add(Point(id, 100 + id));
    // The id is cleared so that a host id found after the write can have come only from the write.
    second.newPoints.ElementAt(8).sketchIdA = trmWorkID();
    // The list is unsorted, and 42 has no record at all. The write must still succeed and handle
    // the others.
    for (const INT id : {6, 2, 8, 42})
        second.changedPoints.Add(id);
    second.addedPoints.Add(8);
    ASSERT_EQ(m_gate->writeDifference(nullptr, TmGeMatrix3d(), second, header, nullptr), S_OK);
    EXPECT_FALSE(second.newPoints.GetAt(8).sketchIdA.IsNull()) << "added as well as changed";
    EXPECT_TRUE(second.newPoints.GetAt(9).sketchIdA.IsNull()) << "not listed";

    trm::HostSketchState state;
    ASSERT_TRUE(trm::ReadHostSketch(header, state));
    // Eight points came from the first write and id 8 was added by the second. Record 9 stood in
    // no list, so it does not count.
    ASSERT_EQ(state.points.GetSize(), 9);
    for (INT id = 0; id < 9; ++id) {
        const bool listed = id == 2 || id == 6 || id == 8;
        EXPECT_EQ(state.points.GetAt(id).position.x, listed ? 100 + id : id) << "point " << id;
    }
}

TEST_F(SketchGateTest, SketchDisplayAndFittingSuppressionAreHeldPerSketch) {
    // An empty difference is enough to make a sketch, which gives the test something to show, hide
    // and suppress without geometry. A new sketch starts out shown.
    SketchDiff diff;
    trmWorkID sketch;
    ASSERT_EQ(m_gate->writeDifference(nullptr, TmGeMatrix3d(), diff, sketch, nullptr), S_OK);
    EXPECT_TRUE(m_gate->isSketchShown(sketch));
    EXPECT_EQ(m_gate->showSketch(sketch, 0), S_OK);
    EXPECT_FALSE(m_gate->isSketchShown(sketch));
    EXPECT_EQ(m_gate->showSketch(trmWorkID(9, 9), 1), E_FAIL);

    // These ids name nothing that was put in the document. The sketch is expected to record them
    // all the same, one link and one tube making the two suppressed parts counted below.
    trmWorkIDArray links, tubes;
    links.Add(trmWorkID(1, 1));
    tubes.Add(trmWorkID(2, 2));
    EXPECT_FALSE(m_gate->getFittingsSuppressed(sketch));
    ASSERT_EQ(m_gate->applyFittingsSuppression(sketch, links, tubes, true), S_OK);
    EXPECT_TRUE(m_gate->getFittingsSuppressed(sketch));
    trm::HostSketchState state;
    trm::ReadHostSketch(sketch, state);
    EXPECT_EQ(state.suppressedParts.GetSize(), 2);
    // Lifting the suppression needs no lists: empty arrays with false are enough to clear the
    // state set by the earlier call.
    ASSERT_EQ(m_gate->applyFittingsSuppression(sketch, trmWorkIDArray(), trmWorkIDArray(), false), S_OK);
    EXPECT_FALSE(m_gate->getFittingsSuppressed(sketch));
    EXPECT_EQ(m_gate->applyFittingsSuppression(trmWorkID(9, 9), links, tubes, true), E_FAIL);
}

TEST_F(SketchGateTest, ConstraintsTrimsAndFixesLiveUntilRemoved) {
    const trmWorkID fitting = PlacePart(TmGePoint3d());
    const trmWorkID tube = PlacePart(TmGePoint3d(100, 0, 0));
    TrmArray<RouteSketchSegment> segments;
    // Segments 3 and 4 share point 1, so they form a path from point 0 through point 1 to point 2.
    // The same pair serves the fitting and the tube.
    segments.Add(Segment(3, 0, 1));
    segments.Add(Segment(4, 1, 2));
    trmWorkIDArray ids;
    ASSERT_EQ(m_gate->buildFittingConstraints(fitting, 1, trmWorkID(), segments, ids), S_OK);
    TrmArray<RouteSketchPoint> ends;
    ends.Add(Point(0, 0));
    // The tube's constraints are appended to the array the fitting's call filled, 2 + 3 = 5. Index
    // 0 is therefore one of the fitting's and index 4 one of the tube's.
    ASSERT_EQ(m_gate->buildTubeConstraints(tube, trmWorkID(), segments, ends, ids), S_OK);
    ASSERT_EQ(ids.GetSize(), 5) << "two for the fitting, three for the tube";
    EXPECT_TRUE(m_gate->testConstraint(ids.GetAt(0)));
    EXPECT_EQ(m_gate->deleteConstraint(ids.GetAt(0)), S_OK);
    EXPECT_FALSE(m_gate->testConstraint(ids.GetAt(0)));
    // Deleting a constraint that has gone is S_FALSE and no failure. That matters for the next
    // call, whose array still includes the id deleted here.
    EXPECT_EQ(m_gate->deleteConstraint(ids.GetAt(0)), S_FALSE);
    m_gate->deleteConstraints(ids);
    EXPECT_FALSE(m_gate->testConstraint(ids.GetAt(4)));
    // A null id is refused as an argument, E_INVALIDARG, while a well formed id that names nothing
    // gives E_FAIL, as the trim below shows.
    EXPECT_EQ(m_gate->buildFittingConstraints(trmWorkID(), 1, trmWorkID(), segments, ids), E_INVALIDARG);

    trmWorkID trim;
    const TmGePlane cut(TmGePoint3d(50, 0, 0), TmGeVector3d(1, 0, 0));
    EXPECT_EQ(m_gate->trimByPlane(trmWorkID(8, 8), trim, cut), E_FAIL);
    // The trim gets an id of its own, which is the handle for undoing it. A second removal is an
    // error here, in contrast to the S_FALSE of a second deleteConstraint.
    ASSERT_EQ(m_gate->trimByPlane(tube, trim, cut), S_OK);
    EXPECT_EQ(m_gate->removeTrim(trim), S_OK);
    EXPECT_EQ(m_gate->removeTrim(trim), E_FAIL) << "removed once";

    trmWorkIDArray fix;
    ASSERT_EQ(m_gate->fixObjects(fitting, tube, fix), S_OK);
    // Fixing two objects yields three constraints, and testConstraint knows their ids like those
    // built above. The array is the handle for the whole fix, so removeFix has to be given it
    // entire.
    ASSERT_EQ(fix.GetSize(), 3);
    EXPECT_TRUE(m_gate->testConstraint(fix.GetAt(2)));
    EXPECT_EQ(m_gate->removeFix(fix), S_OK);
    EXPECT_EQ(m_gate->removeFix(fix), E_FAIL);
    EXPECT_EQ(m_gate->fixObjects(fitting, trmWorkID(8, 8), fix), E_FAIL);

    const TmGeLineSeg3d axis(TmGePoint3d(0, 0, 0), TmGePoint3d(200, 0, 0));
    trmWorkID host;
    // The tube sits at x = 100 and the axis runs from 0 to 200 along x, so (120, 0, 0) lies on it
    // and (120, 5, 0) is 5 away. The failed search must also clear host, which still holds the
    // tube from the successful one.
    EXPECT_EQ(m_gate->findTubeObject(tube, TmGePoint3d(120, 0, 0), axis, host), S_OK);
    EXPECT_EQ(host, tube);
    EXPECT_EQ(m_gate->findTubeObject(tube, TmGePoint3d(120, 5, 0), axis, host), E_FAIL) << "off the line";
    EXPECT_TRUE(host.IsNull());
}

TEST_F(SketchGateTest, SubAssemblyListsItsSectionsThenItself) {
    const trmWorkID first = PlacePart(TmGePoint3d(0, 0, 0));
    const trmWorkID second = PlacePart(TmGePoint3d(30, 0, 0));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmSubAssemblyHolder);
    auto* holder = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    // The order in which components are added is the order of the listing, so the later checks by
    // index depend on it.
    holder->components.Add(first);
    holder->components.Add(second);
    holder->origin = TmGePoint3d(0, 0, 0);
    gpTmObjManager->appendObject(object.Get());
    const trmWorkID bend = object->getWorkID();

    TrmArray<TmOccurrence> occurrences;
    ASSERT_EQ(m_gate->listOccurrences(bend, occurrences), S_OK);
    // Two sections and the sub-assembly itself make three. The sub-assembly comes last, at index
    // 2, and a section's entry carries the origin of its part.
    ASSERT_EQ(occurrences.GetSize(), 3);
    EXPECT_EQ(occurrences.GetAt(1).partId, second);
    EXPECT_EQ(occurrences.GetAt(1).origin, TmGePoint3d(30, 0, 0));
    EXPECT_EQ(occurrences.GetAt(2).partId, bend);
    trmWorkID part;
    ASSERT_EQ(m_gate->resolveOccurrence(occurrences.GetAt(0).occurrenceId, part), S_OK);
    EXPECT_EQ(part, first);
    // A second listing must find the occurrences made by the first instead of making more, since
    // callers may hold on to an occurrence id and resolve it later.
    TrmArray<TmOccurrence> again;
    m_gate->listOccurrences(bend, again);
    EXPECT_EQ(again.GetAt(0).occurrenceId, occurrences.GetAt(0).occurrenceId) << "occurrences keep their ids";
    EXPECT_EQ(m_gate->resolveOccurrence(trmWorkID(3, 3), part), E_FAIL);
    EXPECT_EQ(m_gate->listOccurrences(trmWorkID(3, 3), occurrences), E_FAIL);

    EXPECT_EQ(m_gate->setSubAssemblyName(bend, u"Assembled Bend1"), S_OK);
    EXPECT_EQ(trm::SubAssemblyName(bend), u"Assembled Bend1");
    EXPECT_EQ(m_gate->tieFirstOccurrence(bend), S_OK);
    EXPECT_EQ(m_gate->tieFirstOccurrence(trmWorkID(3, 3)), E_FAIL);
}

// The occurrences are objects of the document: the object manager finds them, they tell the name
// of what they show, and they come back with the saved document, still resolved to their parts
// and still going with them. Erasing an occurrence takes its part along; erasing a part takes its
// occurrence.
TEST_F(SketchGateTest, OccurrencesAreKeptWithTheDocument) {
    const trmWorkID first = PlacePart(TmGePoint3d(0, 0, 0));
    const trmWorkID second = PlacePart(TmGePoint3d(30, 0, 0));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmSubAssemblyHolder);
    auto* holder = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    holder->components.Add(first);
    holder->components.Add(second);
    gpTmObjManager->appendObject(object.Get());
    const trmWorkID bend = object->getWorkID();
    // The test's own reference is dropped before the document is saved and closed, so that it does
    // not keep the holder alive past its document.
    object.Release();
    TrmArray<TmOccurrence> listed;
    ASSERT_EQ(m_gate->listOccurrences(bend, listed), S_OK);
    ASSERT_EQ(m_gate->setSubAssemblyName(bend, u"Assembled Bend1"), S_OK);
    // The ids are copied out as plain values because they are used again after the document was
    // closed and reopened, when they must still name the same occurrences.
    const trmWorkID occurrences[3] = {listed.GetAt(0).occurrenceId, listed.GetAt(1).occurrenceId,
                                      listed.GetAt(2).occurrenceId};
    ASSERT_TRUE(gpTmObjManager->isObjectOfClass(occurrences[2], CLSID_TmOccurrence, 0));
    // The occurrence at index 2 stands for the sub-assembly, so its Name property is expected to
    // give the name set on the holder, not one stored on the occurrence.
    TComQIPtr<ITmEntity> shown(static_cast<IUnknown*>(gpTmObjManager->getObject(occurrences[2])));
    ASSERT_TRUE(shown);
    TRMVariant name;
    ASSERT_EQ(shown->GetProperty(u"Name", name), S_OK);
    EXPECT_EQ(name.ToText(), u"Assembled Bend1");
    // This pointer is let go before the close for the same reason as the holder's.
    shown.Release();

    const std::u16string path = trm::ToWindowsPath(TempDir() + "/bend.trmdoc");
    ASSERT_EQ(gpTmDocManager->saveDocument(Document(), path.c_str()), S_OK);
    ASSERT_EQ(gpTmDocManager->closeDocument(Document()), S_OK);
    ITmDocument* opened = nullptr;
    ASSERT_EQ(gpTmDocManager->openDocument(&opened, path.c_str(), 0, 1), S_OK);
    trmWorkID part;
    ASSERT_EQ(m_gate->resolveOccurrence(occurrences[0], part), S_OK);
    EXPECT_EQ(part, first);
    EXPECT_EQ(trm::SubAssemblyName(bend), u"Assembled Bend1");
    TrmArray<TmOccurrence> again;
    ASSERT_EQ(m_gate->listOccurrences(bend, again), S_OK);
    EXPECT_EQ(again.GetAt(1).occurrenceId, occurrences[1]) << "no second occurrence of a part";

    // The three removals cover both directions: occurrence 0 takes its part, the second part takes
    // occurrence 1, and occurrence 2 takes the holder. Six objects go in three calls, which leaves
    // the count at 0.
    ASSERT_EQ(gpTmObjManager->removeObject(occurrences[0]), S_OK);
    EXPECT_EQ(gpTmObjManager->getObject(first), nullptr);
    ASSERT_EQ(gpTmObjManager->removeObject(second), S_OK);
    EXPECT_EQ(gpTmObjManager->getObject(occurrences[1]), nullptr);
    EXPECT_EQ(m_gate->resolveOccurrence(occurrences[1], part), E_FAIL);
    ASSERT_EQ(gpTmObjManager->removeObject(occurrences[2]), S_OK);
    EXPECT_EQ(opened->objectCount(), 0);
    opened->Release();
}

// Erasing a sub-assembly, by itself or by its occurrence, takes the sections it holds and their
// occurrences along, as deleting a sub-assembly from an assembly does: no section is left behind.
TEST_F(SketchGateTest, AnErasedSubAssemblyTakesItsSectionsAlong) {
    // Each pass reads the count afresh and must return to it, so the second pass also starts from
    // a document without leftovers.
    for (const bool byOccurrence : {false, true}) {
        const INT before = Document()->objectCount();
        const trmWorkID first = PlacePart(TmGePoint3d(0, 0, 0));
        const trmWorkID second = PlacePart(TmGePoint3d(30, 0, 0));
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmSubAssemblyHolder);
        auto* holder = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
        holder->components.Add(first);
        holder->components.Add(second);
        gpTmObjManager->appendObject(object.Get());
        const trmWorkID bend = object->getWorkID();
        object.Release();
        TrmArray<TmOccurrence> listed;
        ASSERT_EQ(m_gate->listOccurrences(bend, listed), S_OK);
        // Two parts, the holder and three occurrences make six. Listing is what creates the
        // occurrences, so it has to come before this count.
        ASSERT_EQ(Document()->objectCount(), before + 6);
        // Index 2 is the sub-assembly's own occurrence. Removing either a section's occurrence or
        // a section would be a different case.
        ASSERT_EQ(gpTmObjManager->removeObject(byOccurrence ? listed.GetAt(2).occurrenceId : bend), S_OK);
        EXPECT_EQ(Document()->objectCount(), before) << (byOccurrence ? "by its occurrence" : "by itself");
    }
}

TEST_F(SketchGateTest, FacesGiveBoundsAndNormalsOtherEntitiesBoundsOnly) {
    _trmBoundBlock box;
    box.set(TmGePoint3d(0, 0, 0), TmGePoint3d(10, 10, 0));
    const trmWorkID face(4, 4);
    // The face is registered with the host directly under a chosen id, so it needs no object in
    // the document. Its box is flat at z = 0, which fits a normal along z.
    trm::SetHostFace(face, box, TmGeVector3d(0, 0, 1));
    _trmBoundBlock bounds;
    ASSERT_EQ(m_gate->getObjectBounds(face, bounds), S_OK);
    EXPECT_EQ(bounds.maxPoint(), TmGePoint3d(10, 10, 0));
    TmGeVector3d normal;
    ASSERT_EQ(m_gate->getObjectNormal(face, TmGePoint3d(5, 5, 0), normal), S_OK);
    EXPECT_EQ(normal, TmGeVector3d(0, 0, 1));

    const trmWorkID part = PlacePart(TmGePoint3d(7, 8, 9));
    ASSERT_EQ(m_gate->getObjectBounds(part, bounds), S_OK);
    EXPECT_EQ(bounds.minPoint(), TmGePoint3d(7, 8, 9));
    // A part is known but has no normal, so the answer is S_FALSE. An id that names nothing is
    // E_FAIL, so callers can tell the two apart.
    EXPECT_EQ(m_gate->getObjectNormal(part, TmGePoint3d(), normal), S_FALSE);
    EXPECT_EQ(m_gate->getObjectBounds(trmWorkID(6, 6), bounds), E_FAIL);

    EXPECT_FALSE(m_gate->acceptsDocument(nullptr));
    EXPECT_FALSE(m_gate->acceptsDocument(Document())) << "a drawing holds no sketches";
    // The same document is refused and then accepted, so the model flag alone makes the
    // difference.
    Document()->setModelDocument(true);
    EXPECT_TRUE(m_gate->acceptsDocument(Document()));
}

}  // namespace
