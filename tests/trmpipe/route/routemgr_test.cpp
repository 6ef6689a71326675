// The route manager: ids, frame conversion, point and segment operations, and its transactions.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "route_test_support.h"

using namespace routetest;

namespace {

// Whatever hands out a writable element notes its id for every reader; reading notes nothing,
// each reader takes its own notes, and a change of the whole table, or more notes than a look
// at the whole costs, tell the reader to look at everything.
TEST(RouteElementTableTest, NotesWhatMayHaveBeenWrittenForEachReader) {
    using Ids = std::vector<INT>;
    // The flag known is the return value expected of TakeTouched, where false means the reader has
    // to look at everything. The ids field counts only when known is true, so the cases that
    // expect false leave it empty.
    const struct {
        const char* name;
        std::function<void(RoutePointTable&)> act;
        bool known;
        Ids ids;
    } cases[] = {
        {"read", [](RoutePointTable& t) {
             // The const reference matters: it picks the PLookup that gives out a read-only
             // element. The same call on the writable table would note id 7, as a later case
             // shows.
             const RoutePointTable& read = t;
             TmRoutePoint copy;
             read.Lookup(5, copy);
             EXPECT_NE(read.PLookup(7), nullptr);
             ForEachEntry(read, [](INT, const TmRoutePoint&) {});
             EXPECT_EQ(read.SortedEntries().size(), 3u);
         }, true, {}},
        {"stored", [](RoutePointTable& t) { t.SetAt(11, TmRoutePoint()); }, true, {11}},
        {"looked up to write", [](RoutePointTable& t) { t.PLookup(7)->flags = 1; }, true, {7}},
        {"taken by index", [](RoutePointTable& t) { t[9].flags = 1; }, true, {9}},
        {"removed", [](RoutePointTable& t) { t.RemoveKey(5); }, true, {5}},
        {"emptied", [](RoutePointTable& t) { t.RemoveAll(); }, false, {}},
        {"walked to write", [](RoutePointTable& t) { t.ForEachToWrite([](INT, TmRoutePoint&) {}); }, false, {}},
        {"swapped", [](RoutePointTable& t) {
             RoutePointTable other(10);
             t.Swap(other);
         }, false, {}},
        {"written more than its size", [](RoutePointTable& t) {
             // A single id is looked up 100 times in a table of three elements. The repeats count
             // towards the limit, so the reader is told to look at everything even though just one
             // element could have changed.
             for (INT i = 0; i < 100; ++i)
                 t.PLookup(5);
         }, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoutePointTable table(10);
        Ids ids;
        // New to a reader, every element is.
        EXPECT_FALSE(table.TakeTouched(RouteReader::kSketch, ids));
        // The refused take above still brought the reader up to date, so from here on the stores
        // are noted one by one and the next take can list exactly 5, 7 and 9.
        for (const INT id : {5, 7, 9})
            table.SetAt(id, TmRoutePoint());
        EXPECT_TRUE(table.TakeTouched(RouteReader::kSketch, ids));
        EXPECT_EQ(ids, (Ids{5, 7, 9}));
        // The second reader is new as well. Its answer is ignored, and the call only brings it up
        // to date, so that the act of the case is all either reader has still to hear of.
        table.TakeTouched(RouteReader::kPointLinks, ids);
        c.act(table);
        // Both readers are asked after a single act, which shows that the first one's take does
        // not use up the notes of the second.
        for (const RouteReader reader : {RouteReader::kSketch, RouteReader::kPointLinks}) {
            EXPECT_EQ(table.TakeTouched(reader, ids), c.known);
            if (c.known) {
                EXPECT_EQ(ids, c.ids);
            }
            // Taking clears the reader's notes whether the answer was true or false, so a second
            // take with nothing in between succeeds. It must also empty the list passed in, which
            // may still hold the ids of the first take.
            EXPECT_TRUE(table.TakeTouched(reader, ids));
            EXPECT_TRUE(ids.empty());
        }
    }
}

// A route's table finds its elements through an index of its own, but grows as the core's map
// does, on a store that walks a long chain, and so lists its elements in the map's order: given
// the same stores and removals, a table and a plain map have one bucket count and one order.
TEST(RouteElementTableTest, GrowsAndListsAsTheCoresMap) {
    // One run over the ids from, from + step and so on, with to itself left out: {0, 8200, 2}
    // stores 4,100 ids. With remove set, the same ids are taken out instead.
    struct Stores {
        INT from, to, step;
        bool remove = false;
    };
    const struct {
        const char* name;
        // The runs follow one another on the same two tables. In the case that stores anew, 15,000
        // even ids go in, the 5,000 multiples of 6 go out, the multiples of 4 bring back 2,500 of
        // those and overwrite 5,000 others, and 6,000 new ids follow, which leaves 18,500.
        std::vector<Stores> steps;
        // The bucket count both tables must end with. In the chain cases the ids are 0, 1999,
        // 3998, 5997, 7996 and 9995. Storing 0 again, the one stored first, walks the whole chain
        // and grows the table to 19997, while storing 9995 again, the one stored last, finds it at
        // the head and leaves 1999.
        INT buckets;
    } cases[] = {
        // Points take about every second id of the route's counter.
        {"a route of 4,100 points", {{0, 8200, 2}}, 1999},
        {"more than six ids a bucket", {{0, 30000, 2}}, 19997},
        {"a chain of six", {{0, 6 * 1999, 1999}}, 1999},
        {"a chain of six, its sixth stored again", {{0, 6 * 1999, 1999}, {0, 1, 1}}, 19997},
        {"a chain of six, its first stored again", {{0, 6 * 1999, 1999}, {5 * 1999, 5 * 1999 + 1, 1}}, 1999},
        {"removed, stored again and stored anew",
         {{0, 30000, 2}, {0, 30000, 6, true}, {0, 30000, 4}, {30001, 60000, 5}},
         19997},
        {"emptied and filled again", {{0, 100, 1}, {0, 100, 1, true}, {7, 250000, 9}}, 19997},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoutePointTable table(10);
        TrmMapEx<INT, INT, INT, INT> plain(10);
        // Both get the same starting size before their first store. Growth and listing order
        // depend on the bucket count, so a different start would make the comparison below
        // meaningless.
        table.InitHashTable(1021, false);
        plain.InitHashTable(1021, false);
        for (const Stores& step : c.steps) {
            for (INT id = step.from; id < step.to; id += step.step) {
                if (step.remove) {
                    EXPECT_EQ(table.RemoveKey(id), plain.RemoveKey(id));
                    continue;
                }
                TmRoutePoint point;
                // The element carries its own key, so the walk below can tell whether each id is
                // still paired with the element stored under it.
                point.id = id;
                table.SetAt(id, point);
                plain.SetAt(id, id);
            }
        }
        EXPECT_EQ(table.GetHashTableSize(), c.buckets);
        EXPECT_EQ(plain.GetHashTableSize(), c.buckets);
        std::vector<INT> listed, expected;
        ForEachEntry(table, [&](INT id, const TmRoutePoint& point) {
            EXPECT_EQ(point.id, id);
            // The addresses are compared, not the contents: a lookup through the index and a walk
            // over the table must reach the very same element, also after the table has grown.
            EXPECT_EQ(table.PLookup(id), &point);
            listed.push_back(id);
        });
        ForEachEntry(plain, [&](INT id, INT) { expected.push_back(id); });
        // Neither list is sorted first, because the order itself is under test.
        EXPECT_EQ(listed, expected);
    }
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty route,
// no history and an id counter at 0. The tests rely on this wherever they name ids as plain
// numbers.
class RouteManagerTest : public trm::test::DocumentTest {
protected:
    // An L-shaped route: points 0 (0,0,0), 1 (100,0,0), 3 (100,50,0); lines 2 (0-1), 4 (1-3).
    void BuildL() {
        // The fixed ids hold only if nothing has been added to the route before, so this has to
        // run first in a test. Each point is added before a line that names it, since a segment
        // with an unknown end is refused.
        EXPECT_EQ(AddPoint(m_route, 0, 0, 0), 0);
        EXPECT_EQ(AddPoint(m_route, 100, 0, 0), 1);
        EXPECT_EQ(AddLine(m_route, 0, 1), 2);
        EXPECT_EQ(AddPoint(m_route, 100, 50, 0), 3);
        EXPECT_EQ(AddLine(m_route, 1, 3), 4);
    }

    // GetPoint hands out world coordinates, whereas the table holds route-local ones. For an id
    // that is not there the expectation fails, but the test goes on with the position of a default
    // point.
    TmGePoint3d WorldPosition(INT id) {
        TmRoutePoint point;
        EXPECT_TRUE(m_route.GetPoint(id, point));
        return point.Position();
    }

    TmRouteManager m_route;
    CompassState m_state;
};

TEST_F(RouteManagerTest, OneCounterForPointsAndSegments) {
    EXPECT_TRUE(m_route.IsEmpty());
    BuildL();
    // Point 77 does not exist, so the segment is refused. The refusal must not use up an id
    // either, which is why the next point gets 5.
    TmRouteSegment orphan = MakeLine(TmGePoint3d(), TmGePoint3d(1, 0, 0), 0, 77);
    EXPECT_FALSE(m_route.AddSegment(orphan));
    EXPECT_EQ(AddPoint(m_route, 1, 1, 1), 5);
    TmRoutePoint point;
    EXPECT_TRUE(m_route.GetPoint(1, point));
    EXPECT_EQ(point.startingSegments.GetAt(0), 4);
    EXPECT_EQ(point.endingSegments.GetAt(0), 2);
    EXPECT_TRUE(m_route.GetHeader().state & kRouteStateGeometryChanged);
    for (const INT id : {-1, 99})
        EXPECT_FALSE(m_route.GetPoint(id, point) || m_route.ErasePoint(id) || m_route.SetPointState4(id, true));
}

TEST_F(RouteManagerTest, MovingTheFrameKeepsWorldPositions) {
    BuildL();
    TmRouteSegment line;
    ASSERT_TRUE(m_route.GetSegment(4, line));
    const TmGePoint3d lineEnd = line.geometry.AsLineSeg()->endPoint();
    const TmGeVector3d x(0, 1, 0), y(-1, 0, 0), z(0, 0, 1);
    // The new frame sits at (10,20,30), with its x axis along world y and its y axis along
    // negative world x. The frame changes how elements are stored, not where they are.
    ASSERT_TRUE(m_route.SetCoordinateSystem(TmGePoint3d(10, 20, 30), x, y, z));
    EXPECT_TRUE(SamePoint(WorldPosition(3), TmGePoint3d(100, 50, 0), 1e-9));
    ASSERT_TRUE(m_route.GetSegment(4, line));
    EXPECT_TRUE(SamePoint(line.geometry.AsLineSeg()->endPoint(), lineEnd, 1e-9));
    // Held route-local: the stored position is the world one seen from the new frame.
    const TmRoutePoint* stored = m_route.GetGeometry().points.PLookup(3);
    // From the origin (10,20,30), the world point (100,50,0) is offset by (90,30,-30). Along the
    // new axes that is 30 on x, -90 on y and -30 on z.
    EXPECT_TRUE(SamePoint(stored->Position(), TmGePoint3d(30, -90, -30), 1e-9));

    trmGeomEnt value(TmGePoint3d(1, 2, 3));
    // 2 is neither of the two directions. The call must refuse it and leave the value as it was,
    // which is checked without a tolerance.
    EXPECT_FALSE(m_route.TransformPoint(value, 2));
    EXPECT_TRUE(SamePoint(*value.AsPointOrVector(), TmGePoint3d(1, 2, 3)));
    EXPECT_TRUE(m_route.TransformPoint(value, kWorldToRoute));
    EXPECT_TRUE(m_route.TransformPoint(value, kRouteToWorld));
    EXPECT_TRUE(SamePoint(*value.AsPointOrVector(), TmGePoint3d(1, 2, 3), 1e-9));
}

TEST_F(RouteManagerTest, JoinPointsKeepsTheMarkedOne) {
    const INT a = AddPoint(m_route, 5, 5, 0);
    const INT b = AddPoint(m_route, 5, 5, 0, kRouteElementEditMark2);
    const INT far = AddPoint(m_route, 50, 5, 0);
    const INT s1 = AddLine(m_route, a, far);
    EXPECT_EQ(m_route.JoinPoints(a, far), -1);
    // Both points lie at (5,5,0), so they can be joined, and the edit mark decides which one
    // stays: b, although it is passed second. The result is the id of the survivor, or -1 when the
    // points are apart, as a and far are.
    EXPECT_EQ(m_route.JoinPoints(a, b), b);
    TmRoutePoint survivor;
    ASSERT_TRUE(m_route.GetPoint(b, survivor));
    EXPECT_EQ(survivor.startingSegments.GetAt(0), s1);
    TmRouteSegment segment;
    ASSERT_TRUE(m_route.GetSegment(s1, segment));
    // The link has two sides, and both must follow the join: the survivor lists the segment, and
    // the segment names the survivor as its start.
    EXPECT_EQ(segment.startPointId, b);
    EXPECT_FALSE(m_route.GetPoint(a, survivor));

    const INT c = AddPoint(m_route, 50, 5, 0, kRouteElementEditMark2);
    EXPECT_EQ(m_route.JoinPoints(b, c), -1);
}

TEST_F(RouteManagerTest, SplitPointMovesTheNamedSegments) {
    const INT p = AddPoint(m_route, 0, 0, 0);
    const INT q = AddPoint(m_route, 10, 0, 0);
    const INT r = AddPoint(m_route, 0, 10, 0);
    const INT s7 = AddLine(m_route, p, q);
    const INT s9 = AddLine(m_route, p, r);
    TrmArray<INT> moved;
    moved.Add(s9);
    INT added = -1;
    // The split puts a new point at the same position and hands it the listed segments. Segments
    // that are not listed, such as s7, stay with the old point.
    ASSERT_TRUE(m_route.SplitPoint(p, added, moved));
    TmRoutePoint point, fresh;
    ASSERT_TRUE(m_route.GetPoint(p, point));
    ASSERT_TRUE(m_route.GetPoint(added, fresh));
    EXPECT_EQ(point.startingSegments.GetSize(), 1);
    EXPECT_EQ(point.startingSegments.GetAt(0), s7);
    EXPECT_EQ(fresh.startingSegments.GetAt(0), s9);
    EXPECT_TRUE(SamePoint(fresh.Position(), point.Position()));
    TmRouteSegment segment;
    ASSERT_TRUE(m_route.GetSegment(s9, segment));
    EXPECT_EQ(segment.startPointId, added);

    INT lonely = -1;
    // An empty list is allowed. The new point then has no segments at all, even though q is the
    // end of s7.
    EXPECT_TRUE(m_route.SplitPoint(q, lonely, TrmArray<INT>()));
    ASSERT_TRUE(m_route.GetPoint(lonely, fresh));
    EXPECT_EQ(fresh.startingSegments.GetSize() + fresh.endingSegments.GetSize(), 0);
}

TEST_F(RouteManagerTest, UpdateSegmentRefusesAnotherKindOrMovedEnds) {
    BuildL();
    TmRouteSegment segment;
    ASSERT_TRUE(m_route.GetSegment(2, segment));
    TmRouteSegment arc = segment;
    arc.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGePoint3d(50, 50, 0), TmGePoint3d(100, 0, 0)));
    EXPECT_FALSE(m_route.UpdateSegment(2, arc));
    // The start is 1 away from point 0. A segment may not leave its points through an update; the
    // points have to be moved first.
    TmRouteSegment moved = MakeLine(TmGePoint3d(0, 1, 0), TmGePoint3d(100, 0, 0), 0, 1);
    EXPECT_FALSE(m_route.UpdateSegment(2, moved));
    segment.flags = kRouteSegmentDimensionSide;
    EXPECT_TRUE(m_route.UpdateSegment(2, segment));
    ASSERT_TRUE(m_route.GetSegment(2, segment));
    EXPECT_EQ(segment.flags, kRouteSegmentDimensionSide);
}

TEST_F(RouteManagerTest, State4StaysWhileEditMarkIsSet) {
    BuildL();
    TmRouteSegment segment;
    ASSERT_TRUE(m_route.GetSegment(2, segment));
    segment.flags = kRouteElementEditMark1 | kRouteElementLabelShown;
    ASSERT_TRUE(m_route.UpdateSegment(2, segment));
    // The state is cleared, and the flags are set before the transaction begins, so that the
    // change bit and the single record found at the end can come only from SetSegmentState4.
    m_route.GetHeader().state = 0;
    ASSERT_TRUE(m_route.BeginEdit(m_state, false));
    // The call reports success and counts as a change, yet the label bit stays, because the edit
    // mark on the segment holds it.
    EXPECT_TRUE(m_route.SetSegmentState4(2, false));
    ASSERT_TRUE(m_route.GetSegment(2, segment));
    EXPECT_TRUE(segment.flags & kRouteElementLabelShown);
    EXPECT_TRUE(m_route.GetHeader().state & kRouteStateGeometryChanged);
    EXPECT_EQ(m_route.GetCurrentChanges().segments.GetSize(), 1);
}

TEST_F(RouteManagerTest, OpenEndsAndSketchData) {
    BuildL();
    TrmArray<TmRoutePoint> ends;
    TrmArray<TmGeLineSeg3d> lines;
    // Points 0 and 3 have one segment each and are open ends. Point 1 joins both lines and is not.
    // The two lists run in parallel, with each line starting at the end of the same index.
    ASSERT_TRUE(m_route.GetOpenEnds(ends, lines));
    ASSERT_EQ(ends.GetSize(), 2);
    for (INT i = 0; i < ends.GetSize(); ++i)
        EXPECT_TRUE(SamePoint(lines.GetAt(i).startPoint(), ends.GetAt(i).Position()));

    TmRoutePoint point;
    m_route.GetPoint(0, point);
    point.flags = 0x7;
    m_route.UpdatePoint(0, point);
    TrmArray<RouteSketchPoint> points;
    TrmArray<RouteSketchSegment> segments;
    ASSERT_TRUE(m_route.GetSketchData(points, segments));
    EXPECT_EQ(points.GetSize(), 3);
    EXPECT_EQ(segments.GetSize(), 2);
    // The cast makes the comparison unsigned, as the top bit alone would be a negative number in a
    // signed 32-bit field. The low bits 0x7 set on the point do not show up in the sketch data.
    EXPECT_EQ(static_cast<UINT>(points.GetAt(0).flags), 0x80000000u);
    EXPECT_EQ(points.GetAt(0).pointFlags, 0);
}

TEST_F(RouteManagerTest, ProblemBitsClearOnlyWithEmptyLists) {
    // Four bits are set, 0x9C000000 in all. With one entry in one list, 0x10000000 and 0x4000000
    // are cleared and 0x88000000 is left.
    m_route.GetHeader().state = 0x80000000 | 0x10000000 | 0x8000000 | 0x4000000;
    RouteObjectEntry entry;
    m_route.GetProblemParts().diameterPortParts.Add(entry);
    m_route.UpdateProblemFlags();
    EXPECT_EQ(m_route.GetHeader().state, 0x80000000u | 0x8000000u);
}

TEST_F(RouteManagerTest, SyncSketchPointsScalesAndTakesBackIds) {
    BuildL();
    TrmArray<INT> ids;
    ids.Add(3);
    // No point has id 42. The sync passes over it and still succeeds, and nothing is recorded for
    // it. The first call fails for another reason: the route has no gate yet.
    ids.Add(42);
    EXPECT_FALSE(m_route.SyncSketchPoints(ids));
    IRouteSketchGate* gate = nullptr;
    ASSERT_EQ(trm::CreateRecordingSketchGate(&gate), S_OK);
    ASSERT_TRUE(m_route.SetSketchGate(gate));
    // The test gives up its own reference before the gate is used, so the route has to hold one of
    // its own for the syncs below.
    gate->Release();
    // The recorded positions are looked up by the route's object id, so it has to exist before the
    // points are sent.
    m_route.GetHeader().objectId.Generate();
    ASSERT_TRUE(m_route.SyncSketchPoints(ids));
    TmGePoint3d applied;
    ASSERT_TRUE(trm::SketchPointPosition(m_route.GetHeader().objectId, 3, applied));
    // The sketch gets a tenth of the route's length: (100,50,0) arrives as (10,5,0).
    EXPECT_TRUE(SamePoint(applied, TmGePoint3d(10, 5, 0), 1e-12));
    EXPECT_FALSE(trm::SketchPointPosition(m_route.GetHeader().objectId, 42, applied));
    TmRoutePoint point;
    m_route.GetPoint(3, point);
    EXPECT_FALSE(point.sketchIdA.IsNull());
    EXPECT_FALSE(point.sketchIdB.IsNull());
    // Sent again, the point keeps the ids it has.
    const trmWorkID first = point.sketchIdA;
    ASSERT_TRUE(m_route.SyncSketchPoints(ids));
    m_route.GetPoint(3, point);
    EXPECT_EQ(point.sketchIdA, first);
}

// ---------------------------------------------------------------------------------------------
// Transactions

TEST_F(RouteManagerTest, ScriptedSessionRestoresExactTables) {
    // Entry n describes the tables after n commits, entry 0 being the empty route. Undo and redo
    // are checked by comparing these texts in full.
    std::vector<std::string> states{DescribeTables(m_route)};
    // A failed ASSERT in here leaves only the lambda, not the test, and then no state is added, so
    // the comparisons further down would fail as well.
    const auto commit = [&](auto&& changes) {
        ASSERT_TRUE(m_route.BeginEdit(m_state, false));
        changes();
        ASSERT_TRUE(m_route.CommitEdit());
        states.push_back(DescribeTables(m_route));
    };
    commit([&] { BuildL(); });
    commit([&] {
        TmRoutePoint point;
        m_route.GetPoint(3, point);
        point.SetPosition(TmGePoint3d(100, 80, 0));
        point.flags = 0x40;
        TmRouteSegment segment;
        m_route.GetSegment(4, segment);
        segment.geometry.SetLineSeg(TmGeLineSeg3d(TmGePoint3d(100, 0, 0), TmGePoint3d(100, 80, 0)));
        EXPECT_TRUE(m_route.UpdatePoint(3, point));
        EXPECT_TRUE(m_route.UpdateSegment(4, segment));
    });
    commit([&] {
        TrmArray<INT> moved;
        moved.Add(4);
        INT added = -1;
        EXPECT_TRUE(m_route.SplitPoint(1, added, moved));
        EXPECT_EQ(m_route.JoinPoints(1, added), 1);
    });
    commit([&] {
        EXPECT_TRUE(m_route.EraseSegment(4));
        EXPECT_TRUE(m_route.ErasePoint(3));
    });
    // A cancelled transaction leaves the tables as they were.
    ASSERT_TRUE(m_route.BeginEdit(m_state, false));
    EXPECT_TRUE(m_route.EraseSegment(2));
    EXPECT_EQ(AddPoint(m_route, 7, 7, 7), 6);
    ASSERT_TRUE(m_route.CancelEdit(m_state));
    EXPECT_EQ(DescribeTables(m_route), states.back());

    // Five states mean four steps. The loop undoes them from the newest to the oldest, and the
    // undo after that must fail because no step is left.
    for (INT step = static_cast<INT>(states.size()) - 1; step > 0; --step) {
        ASSERT_TRUE(m_route.Undo(m_state));
        EXPECT_EQ(DescribeTables(m_route), states[step - 1]) << "undo to " << step - 1;
    }
    EXPECT_FALSE(m_route.Undo(m_state));
    for (size_t step = 1; step < states.size(); ++step) {
        ASSERT_TRUE(m_route.Redo(m_state));
        EXPECT_EQ(DescribeTables(m_route), states[step]) << "redo to " << step;
    }
    EXPECT_FALSE(m_route.Redo(m_state));
}

// A step that makes elements and changes or erases others, in turns, keeps the first states of
// only the elements that were there, in lists of their own that outgrow a block: undo and redo
// still find each element's own first state, also after later steps moved the history.
TEST_F(RouteManagerTest, MixedStepOverManyElementsUndoesAndRedoesExactly) {
    constexpr INT kCount = 800;
    std::vector<std::string> states{DescribeTables(m_route)};
    ASSERT_TRUE(m_route.BeginEdit(m_state, false));
    std::vector<INT> chain{AddPoint(m_route, 0, 0, 0)};
    std::vector<INT> lines;
    for (INT i = 1; i < kCount; ++i) {
        // Line i - 1 joins points i - 1 and i, so 800 points give 799 lines. The erasing loops
        // below use these indexes.
        chain.push_back(AddPoint(m_route, 10.0 * i, 0, 0));
        lines.push_back(AddLine(m_route, chain[i - 1], chain[i]));
    }
    ASSERT_TRUE(m_route.CommitEdit());
    states.push_back(DescribeTables(m_route));

    ASSERT_TRUE(m_route.BeginEdit(m_state, false));
    // Each turn makes one point and changes an older one, so records with and without a first
    // state alternate within the step.
    for (INT i = 0; i < kCount; ++i) {
        AddPoint(m_route, 10.0 * i, -5, 0);
        TmRoutePoint point;
        ASSERT_TRUE(m_route.GetPoint(chain[i], point));
        point.SetPosition(TmGePoint3d(10.0 * i, 0, i % 7));
        point.flags = 0x40;
        ASSERT_TRUE(m_route.UpdatePoint(chain[i], point));
    }
    for (INT i = 0; i < kCount - 1; i += 53)
        ASSERT_TRUE(m_route.EraseSegment(lines[i]));
    // These nine points, 0, 97 and so on up to 776, were already changed in this step. Undo must
    // bring back their state from before the step, not the changed one.
    for (INT i = 0; i < kCount; i += 97)
        ASSERT_TRUE(m_route.ErasePoint(chain[i]));
    ASSERT_TRUE(m_route.CommitEdit());
    states.push_back(DescribeTables(m_route));

    // Twenty more steps make the history grow after the large step was stored, and undoing them
    // leaves that step as the next one to undo.
    for (INT i = 0; i < 20; ++i) {
        ASSERT_TRUE(m_route.BeginEdit(m_state, false));
        AddPoint(m_route, i, 1, 1);
        ASSERT_TRUE(m_route.CommitEdit());
    }
    for (INT i = 0; i < 20; ++i)
        ASSERT_TRUE(m_route.Undo(m_state));
    for (const INT step : {1, 0}) {
        ASSERT_TRUE(m_route.Undo(m_state));
        EXPECT_EQ(DescribeTables(m_route), states[step]) << "undo to " << step;
    }
    for (const INT step : {1, 2}) {
        ASSERT_TRUE(m_route.Redo(m_state));
        EXPECT_EQ(DescribeTables(m_route), states[step]) << "redo to " << step;
    }
}

// A route of thousands of elements outgrows the first size of its tables within one step: each
// element is still found by its id and listed once, the step holds one record per element, and
// undo and redo give the tables back exactly.
TEST_F(RouteManagerTest, TablesThatGrowDuringAStepKeepEveryElement) {
    constexpr INT kCount = 2500;
    const std::string empty = DescribeTables(m_route);
    ASSERT_TRUE(m_route.BeginEdit(m_state, false));
    std::vector<INT> chain{AddPoint(m_route, 0, 0, 0)};
    std::vector<INT> lines;
    for (INT i = 1; i < kCount; ++i) {
        chain.push_back(AddPoint(m_route, 10.0 * i, i % 3, 0));
        lines.push_back(AddLine(m_route, chain[i - 1], chain[i]));
    }
    ASSERT_TRUE(m_route.CommitEdit());
    const std::string built = DescribeTables(m_route);
    RouteGeometry& geometry = m_route.GetGeometry();
    // The test is of use only if the tables really grew while the step was being recorded, and
    // this makes sure they did.
    EXPECT_GT(geometry.points.GetHashTableSize(), 1021);
    EXPECT_GT(geometry.segments.GetHashTableSize(), 1021);

    for (INT i = 0; i < kCount; ++i)
        EXPECT_TRUE(SamePoint(WorldPosition(chain[i]), TmGePoint3d(10.0 * i, i % 3, 0), 1e-9)) << "point " << i;
    for (INT i = 0; i < kCount - 1; ++i) {
        TmRouteSegment line;
        ASSERT_TRUE(m_route.GetSegment(lines[i], line)) << "line " << i;
        EXPECT_EQ(line.startPointId, chain[i]);
        EXPECT_EQ(line.endPointId, chain[i + 1]);
    }
    TrmArray<INT> ids;
    ASSERT_TRUE(m_route.GetPointIds(ids));
    // The ids come in the order of the table, so they are sorted first. The counter only rises,
    // giving the points 0, 1, 3, 5 and so on, so chain is sorted already, and equality shows that
    // no id is missing or listed twice.
    std::vector<INT> listed(ids.GetData(), ids.GetData() + ids.GetSize());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, chain);
    const RouteChangeSet& step = m_route.GetCurrentChanges();
    // Most points were touched again when lines were linked to them, yet each has a single record.
    // The change set can still be read after the commit.
    EXPECT_EQ(step.points.GetSize(), kCount);
    EXPECT_EQ(step.segments.GetSize(), kCount - 1);

    ASSERT_TRUE(m_route.Undo(m_state));
    EXPECT_EQ(DescribeTables(m_route), empty);
    ASSERT_TRUE(m_route.Redo(m_state));
    EXPECT_EQ(DescribeTables(m_route), built);
}

TEST_F(RouteManagerTest, HistoryRules) {
    EXPECT_TRUE(m_route.BeginEdit(m_state, false));
    EXPECT_FALSE(m_route.BeginEdit(m_state, false));
    EXPECT_TRUE(m_route.CommitEdit());
    // The commit succeeds, but a transaction without changes adds no step to the history.
    EXPECT_EQ(m_route.GetHistorySize(), 0);
    EXPECT_FALSE(m_route.CommitEdit());

    for (int i = 0; i < 3; ++i) {
        m_route.BeginEdit(m_state, false);
        AddPoint(m_route, i, 0, 0);
        m_route.CommitEdit();
    }
    // Two undos take the index from 3 to 1. The next commit drops the two undone steps and adds
    // its own, so size and index are both 2.
    m_route.Undo(m_state);
    m_route.Undo(m_state);
    m_route.BeginEdit(m_state, false);
    AddPoint(m_route, 9, 9, 9);
    m_route.CommitEdit();
    EXPECT_EQ(m_route.GetHistorySize(), 2);
    EXPECT_EQ(m_route.GetHistoryIndex(), 2);

    // Undo with an open transaction cancels it first.
    m_route.BeginEdit(m_state, false);
    const INT extra = AddPoint(m_route, 1, 2, 3);
    // The one call does two things: it cancels the open transaction, which removes the extra
    // point, and then undoes the last committed step, taking the index from 2 to 1.
    ASSERT_TRUE(m_route.Undo(m_state));
    TmRoutePoint point;
    EXPECT_FALSE(m_route.GetPoint(extra, point));
    EXPECT_EQ(m_route.GetHistoryIndex(), 1);
    EXPECT_FALSE(m_route.IsInTransaction());

    m_route.BeginEdit(m_state, false);
    // Clearing the history also ends the open transaction, so no CommitEdit or CancelEdit is due
    // afterwards.
    EXPECT_TRUE(m_route.ClearHistory());
    EXPECT_FALSE(m_route.IsInTransaction());
    EXPECT_EQ(m_route.GetHistorySize(), 0);
}

TEST_F(RouteManagerTest, OneRecordPerElementFirstBeforeLastAfter) {
    const INT id = AddPoint(m_route, 0, 0, 0);
    m_route.BeginEdit(m_state, false);
    // Two updates of one point share one record: its first state keeps x = 0, and its last one is
    // overwritten from 5 to 9.
    for (const double x : {5.0, 9.0}) {
        TmRoutePoint point;
        m_route.GetPoint(id, point);
        point.SetPosition(TmGePoint3d(x, 0, 0));
        m_route.UpdatePoint(id, point);
    }
    const INT transient = AddPoint(m_route, 1, 1, 1);
    m_route.ErasePoint(transient);
    const RouteChangeSet& changes = m_route.GetCurrentChanges();
    ASSERT_EQ(changes.points.GetSize(), 2);
    EXPECT_TRUE(SamePoint(changes.Before(changes.points.ElementAt(0)).Position(), TmGePoint3d(0, 0, 0)));
    EXPECT_TRUE(SamePoint(changes.points.GetAt(0).after.Position(), TmGePoint3d(9, 0, 0)));
    // An id of -1 marks a side on which the element does not exist. The transient point was made
    // and erased in the same step, so both sides have it, but the record stays.
    EXPECT_EQ(changes.Before(changes.points.ElementAt(1)).id, -1);
    EXPECT_EQ(changes.points.GetAt(1).after.id, -1);
    m_route.CommitEdit();
    ASSERT_TRUE(m_route.Undo(m_state));
    EXPECT_TRUE(SamePoint(WorldPosition(id), TmGePoint3d(0, 0, 0)));
}

TEST_F(RouteManagerTest, GeometryOnlyTransactionPutsOldGeometryBack) {
    const INT id = AddPoint(m_route, 0, 0, 0);
    m_route.GetHeader().state = 0;
    ASSERT_TRUE(m_route.BeginEdit(m_state, true));
    for (const double x : {3.0, 4.0}) {
        TmRoutePoint point;
        m_route.GetPoint(id, point);
        point.SetPosition(TmGePoint3d(x, 0, 0));
        point.flags = 0x40;
        ASSERT_TRUE(m_route.UpdatePoint(id, point));
    }
    // Such a transaction keeps a separate list and adds an entry for each update, without merging
    // them: two moves, two entries. Flags and the state of the route are left alone.
    EXPECT_EQ(m_route.GetCurrentChanges().points.GetSize(), 0);
    EXPECT_EQ(m_route.GetCurrentChanges().pointGeometry.GetSize(), 2);
    EXPECT_EQ(m_route.GetHeader().state, 0u);
    TmRoutePoint point;
    m_route.GetPoint(id, point);
    EXPECT_EQ(point.flags, 0u);
    // With two entries for one point, the older has to win: the point goes from 4 past 3 back to
    // 0.
    ASSERT_TRUE(m_route.CancelEdit(m_state));
    EXPECT_TRUE(SamePoint(WorldPosition(id), TmGePoint3d(0, 0, 0)));

    // Committed, it is a step whose undo changes nothing but still moves the index.
    m_route.BeginEdit(m_state, true);
    point.SetPosition(TmGePoint3d(6, 0, 0));
    m_route.UpdatePoint(id, point);
    m_route.CommitEdit();
    ASSERT_TRUE(m_route.Undo(m_state));
    EXPECT_EQ(m_route.GetHistoryIndex(), 0);
    EXPECT_TRUE(SamePoint(WorldPosition(id), TmGePoint3d(6, 0, 0)));
}

// The flag lasts until the next BeginEdit or CancelEdit, so a change right after the commit of a
// trial only moves the point again.
TEST_F(RouteManagerTest, GeometryOnlyOutlivesItsCommit) {
    const INT id = AddPoint(m_route, 0, 0, 0);
    m_route.GetHeader().state = 0;
    ASSERT_TRUE(m_route.BeginEdit(m_state, true));
    ASSERT_TRUE(m_route.CommitEdit());
    TmRoutePoint point;
    m_route.GetPoint(id, point);
    point.SetPosition(TmGePoint3d(7, 0, 0));
    point.flags = 0x40;
    // The flags are set so that the mode can be seen: they would be stored in an ordinary update,
    // but here they are dropped and only the move is taken.
    ASSERT_TRUE(m_route.UpdatePoint(id, point));
    EXPECT_TRUE(SamePoint(WorldPosition(id), TmGePoint3d(7, 0, 0)));
    m_route.GetPoint(id, point);
    EXPECT_EQ(point.flags, 0u);
    EXPECT_EQ(m_route.GetHeader().state, 0u);
    EXPECT_EQ(m_route.GetCurrentChanges().pointGeometry.GetSize(), 1);

    // The next ordinary transaction ends it.
    ASSERT_TRUE(m_route.BeginEdit(m_state, false));
    point.flags = 0x40;
    ASSERT_TRUE(m_route.UpdatePoint(id, point));
    EXPECT_EQ(m_route.GetCurrentChanges().points.GetSize(), 1);
}

// An undone change of an element that was erased since, outside any edit, has nothing to go to:
// the undo is taken as done and the route counts as changed, but nothing comes back.
TEST_F(RouteManagerTest, UndoingAChangeOfAGoneElement) {
    // The ends are the same whatever the bulge is, so replacing an arc of bulge 20 by one of 40 is
    // an update that UpdateSegment accepts.
    const auto arcThrough = [](double bulge) {
        TmRouteSegment arc;
        arc.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(0, 0, 0), TmGePoint3d(50, bulge, 0), TmGePoint3d(100, 0, 0)));
        return arc;
    };
    const struct {
        const char* name;
        bool arc;
    } cases[] = {{"an arc re-shaped", true}, {"a point moved", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmRouteManager route;
        const INT start = AddPoint(route, 0, 0, 0), end = AddPoint(route, 100, 0, 0);
        TmRouteSegment arc = arcThrough(20);
        arc.startPointId = start;
        arc.endPointId = end;
        // AddSegment writes the new id into the segment passed in, and the calls below use it.
        ASSERT_TRUE(route.AddSegment(arc));
        const INT lone = AddPoint(route, 200, 200, 0);
        ASSERT_TRUE(route.BeginEdit(m_state, false));
        if (c.arc) {
            TmRouteSegment flatter = arc;
            flatter.geometry = arcThrough(40).geometry;
            ASSERT_TRUE(route.UpdateSegment(arc.id, flatter));
        } else {
            TmRoutePoint point;
            route.GetPoint(lone, point);
            point.SetPosition(TmGePoint3d(200, 260, 0));
            ASSERT_TRUE(route.UpdatePoint(lone, point));
        }
        ASSERT_TRUE(route.CommitEdit());
        // The element is erased with no transaction open, so the history knows nothing of it and
        // still holds the change.
        ASSERT_TRUE(c.arc ? route.EraseSegment(arc.id) : route.ErasePoint(lone));
        // The erasing has set the change bit itself. Clearing the state shows that the undo sets
        // it again.
        route.GetHeader().state = 0;
        ASSERT_TRUE(route.Undo(m_state));
        EXPECT_EQ(route.GetHeader().state & kRouteStateGeometryChanged, kRouteStateGeometryChanged);
        TmRoutePoint point;
        TmRouteSegment segment;
        EXPECT_FALSE(c.arc ? route.GetSegment(arc.id, segment) : route.GetPoint(lone, point));
    }
}

TEST_F(RouteManagerTest, ApplyingIsRefusedOutsideCancelUndoAndRedo) {
    TmRoutePoint point = MakePoint(1, 1, 1);
    // The point gets an id so that it looks like a real change. Both calls are refused because no
    // transaction, undo or redo is under way.
    point.id = 4;
    EXPECT_FALSE(m_route.ApplyPointChange(TmRoutePoint(), point));
    EXPECT_FALSE(m_route.RecordPointChange(TmRoutePoint(), point));
}

}  // namespace
