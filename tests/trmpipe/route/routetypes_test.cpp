// Route records, their containers, the pipeline settings and the edit-state records.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

#include "utb/memtracker.h"

#include "route_test_support.h"

using namespace routetest;

namespace {

// Exercises the route's records and tables through their public members: how defaults, copies,
// assignments and destruction treat shared streams and drawn objects, and how the lists and hashed
// tables keep places and order. Most cases build a record, copy or change it, then compare
// pointers, reference counts or stream bytes, since equal values alone would not show whether
// something is shared or copied. Stand-alone helpers collect a table's walk order, measure mapped
// memory and build a filled reference row. Cases that change process-wide state, such as the
// numeric locale or the memory recorder, put it back or stop it before they end.
class RouteRecordsTest : public trm::test::DocumentTest {};

// Records keep their places and values as a list grows through its small blocks (of 1, 1, 2,
// 4, ... records) into the shared ones, and a copy lists them alike.
TEST_F(RouteRecordsTest, RecordsKeepTheirPlacesAsTheListGrows) {
    // The sizes sit at block ends and just past them. Blocks of 1, 1, 2 and 4 records hold 1, 2, 4
    // and 8 in total, so sizes 1 and 2 exactly fill a block while 3 and 5 open the next one with a
    // single record. The pair 2048 and 2049 does the same around a larger power of two.
    for (const INT size : {1, 2, 3, 5, 2048, 2049, 5000}) {
        RouteRecordList<SavedGeometry> list;
        std::vector<const SavedGeometry*> places;
        for (INT i = 0; i < size; ++i) {
            list.AddNew().elementId = i;
            // The address is taken as soon as the record is added and compared only after the list
            // is full, so a list that moved its records while growing would fail for the early
            // ones.
            places.push_back(&list.ElementAt(i));
        }
        ASSERT_EQ(list.GetSize(), size);
        const RouteRecordList<SavedGeometry> copy(list);
        for (INT i = 0; i < size; ++i) {
            ASSERT_EQ(&list.ElementAt(i), places[static_cast<size_t>(i)]) << size << " " << i;
            ASSERT_EQ(list.ElementAt(i).elementId, i) << size;
            ASSERT_EQ(copy.ElementAt(i).elementId, i) << size;
        }
    }
}

// Gives the ids in the order ForEachEntry visits them, which follows the buckets and then each
// bucket's chain, not the order of insertion.
std::vector<INT> WalkOrder(const RoutePointTable& table) {
    std::vector<INT> ids;
    ForEachEntry(table, [&](INT id, const TmRoutePoint&) { ids.push_back(id); });
    return ids;
}

TEST_F(RouteRecordsTest, DefaultsOfPointsSegmentsAndFittings) {
    const TmRoutePoint point;
    // An id of -1 means that none has been given, which keeps 0 free as a real id.
    EXPECT_EQ(point.id, -1);
    EXPECT_TRUE(point.axisX.isEqualTo(TmGeVector3d(1, 0, 0)));
    EXPECT_TRUE(point.axisY.isEqualTo(TmGeVector3d(0, 1, 0)));
    EXPECT_TRUE(point.axisZ.isEqualTo(TmGeVector3d(0, 0, 1)));
    EXPECT_EQ(point.startingSegments.GetSize() + point.endingSegments.GetSize(), 0);
    const TmRouteSegment segment;
    EXPECT_EQ(segment.startPointId, -1);
    EXPECT_EQ(segment.endPointId, -1);
    const FittingPlacement fitting;
    for (const RoutePort& port : fitting.ports) {
        EXPECT_EQ(port.portSegmentId, -1);
        EXPECT_EQ(port.portDiameter, -1.0);
    }
    const PipingStartArgs request;
    EXPECT_EQ(request.kind, kPipingNewOrEdit);
    EXPECT_TRUE(request.routeId.IsNull());
}

TEST_F(RouteRecordsTest, CopiesShareDrawnObjectsButNotTheMarker) {
    FakeDrawable drawn, marker, axes;
    {
        TmRoutePoint point;
        point.drawnObject = &drawn;
        point.axesObject = &axes;
        point.markerObject = &marker;
        point.markerObjectId = marker.getId();
        // The copy takes a reference to the drawn object and the axes, but of the marker only the
        // id: its pointer stays null. The count of 2 on the drawn object is one reference from
        // each point.
        TmRoutePoint copy(point);
        EXPECT_EQ(copy.drawnObject.p, &drawn);
        EXPECT_EQ(copy.axesObject.p, &axes);
        EXPECT_EQ(copy.markerObject.p, nullptr);
        EXPECT_EQ(copy.markerObjectId, marker.getId());
        EXPECT_EQ(drawn.refs, 2u);
        TmRouteSegment segment;
        segment.dimensionArrows = &drawn;
        const TmRouteSegment segmentCopy(segment);
        EXPECT_EQ(segmentCopy.dimensionArrows.p, &drawn);
    }
    // Copies and destruction only release: nothing was detached or erased.
    EXPECT_EQ(drawn.refs, 0u);
    EXPECT_EQ(marker.refs, 0u);
    EXPECT_EQ(drawn.detaches + marker.detaches + axes.detaches, 0);
}

TEST_F(RouteRecordsTest, EraseDrawnObjectsDetachesAndNullsTheIds) {
    FakeDrawable drawn, label, marker;
    TmRoutePoint point;
    point.drawnObject = &drawn;
    point.drawnObjectId = drawn.getId();
    point.labelObject = &label;
    point.markerObject = &marker;
    point.markerObjectId = marker.getId();
    point.EraseDrawnObjects();
    EXPECT_EQ(drawn.detaches, 1);
    EXPECT_EQ(label.detaches, 1);
    EXPECT_EQ(marker.detaches, 1);
    // The point is still alive here, so zero references show that the erase itself let go of the
    // objects, not the point's destructor.
    EXPECT_EQ(drawn.refs + label.refs + marker.refs, 0u);
    EXPECT_TRUE(point.drawnObjectId.IsNull());
    EXPECT_TRUE(point.markerObjectId.IsNull());
}

TEST_F(RouteRecordsTest, PartLinksShareTheirStreamPartDataCopiesIt) {
    RoutePartLink link;
    link.data->writeInt(7);
    RoutePartLink linkCopy;
    linkCopy = link;
    EXPECT_EQ(linkCopy.data.p, link.data.p);
    RoutePartLink empty;
    // A source without a stream must leave the destination without one too; keeping the old
    // pointer would tie the link to data of another part.
    empty.data.Release();
    linkCopy = empty;
    EXPECT_EQ(linkCopy.data.p, nullptr);

    RoutePartData data;
    data.data->writeInt(7);
    RoutePartData dataCopy;
    dataCopy.data->writeInt(1);
    // The destination starts with two integers and the source with one, so the bytes can match
    // only if the assignment cuts the old tail instead of overwriting just the beginning.
    dataCopy.data->writeInt(2);
    dataCopy = data;
    EXPECT_NE(dataCopy.data.p, data.data.p);
    EXPECT_EQ(Bytes(dataCopy.data), Bytes(data.data));
}

TEST_F(RouteRecordsTest, EqualitiesOfLinksEntriesAndDimensionKeys) {
    RouteConnectionLink a, b;
    a.pointId = b.pointId = 4;
    // Only one side gets an object id, so the two compare equal only if that id takes no part in
    // the comparison; the same holds for the entries below.
    a.objectId.Generate();
    EXPECT_TRUE(a == b);
    RouteObjectEntry first, second;
    first.code = second.code = 3;
    first.objectId.Generate();
    EXPECT_TRUE(first == second);

    const RouteDimensionKey key{3, 7, 12};
    // The first two ids may change places, but the third must match: the same pair with 12 and
    // with -1 makes two different keys.
    EXPECT_TRUE(key == (RouteDimensionKey{7, 3, 12}));
    EXPECT_FALSE(key == (RouteDimensionKey{3, 7, -1}));
    // Keys equal with their first ids swapped hash alike, so a look-up in either order finds them.
    EXPECT_EQ(TrmHashKey(key), TrmHashKey(RouteDimensionKey{7, 3, 12}));
    TrmMapEx<RouteDimensionKey, const RouteDimensionKey&, INT, INT> table;
    table.InitHashTable(1021, false);
    for (INT k = 0; k < 40; ++k)
        table.SetAt(RouteDimensionKey{k, k + 100, k + 5}, k);
    for (INT k = 0; k < 40; ++k) {
        INT value = -1;
        // Each key was stored as (k, k + 100, k + 5) and is looked up with its first two ids
        // swapped. That works only while equality and hash agree on the swap; otherwise the search
        // would start in another bucket.
        EXPECT_TRUE(table.Lookup(RouteDimensionKey{k + 100, k, k + 5}, value));
        EXPECT_EQ(value, k);
    }
}

// The keys of a long route's length and angle labels (neighbouring segments, their point or no
// anchor) hash apart, so that a look-up walks a chain of a few whatever the route's size; a key of
// small ids keeps the hash its labels were always walked in.
TEST_F(RouteRecordsTest, DimensionKeysOfALongRouteHashApart) {
    // The third id is shifted by 22 bits, the larger of the first two by 11, and the smaller fills
    // the low bits: 50331648 + 14336 + 3 = 50345987.
    EXPECT_EQ(TrmHashKey(RouteDimensionKey{3, 7, 12}), (12u << 22) | (7u << 11) | 3u);
    // The ids come larger first here and still give the larger one the middle bits. 2047 is the
    // greatest value that fits 11 bits, and -1 becomes 0xFFFFFFFF, whose shift leaves 0xFFC00000,
    // so the whole hash is 0xFFFFF805.
    EXPECT_EQ(TrmHashKey(RouteDimensionKey{2047, 5, -1}), (0xFFFFFFFFu << 22) | (2047u << 11) | 5u);
    std::unordered_map<UINT, INT> sharing;
    INT keys = 0;
    // Steps of 3 below 300000 give 100000 segments, and two keys for each make 200000 in all.
    for (INT segment = 0; segment < 300000; segment += 3) {
        for (const RouteDimensionKey& key : {RouteDimensionKey{segment, segment + 3, segment + 1},
                                             RouteDimensionKey{segment, segment + 3, -1}}) {
            ++sharing[TrmHashKey(key)];
            ++keys;
        }
    }
    INT most = 0;
    for (const auto& [hash, count] : sharing)
        most = std::max(most, count);
    EXPECT_LE(most, 2);
    // With 200000 keys at least 199800 different hashes are required, so even the permitted pairs
    // must stay rare.
    EXPECT_GE(static_cast<INT>(sharing.size()), keys - keys / 1000);
}

TEST_F(RouteRecordsTest, TablesWalkByBucketWithTheirDocumentedSizes) {
    TmRouteManager route;
    RoutePointTable& points = route.GetGeometry().points;
    for (const INT id : {3, 5, 2004})
        points.SetAt(id, TmRoutePoint());
    // The expected order is neither that of insertion nor that of the ids: 2004 comes between 3
    // and 5, as it does when the bucket is the remainder by a count such as 2000, where 2004
    // leaves 4. Code that depends on the walk order would notice a changed bucket count.
    EXPECT_EQ(WalkOrder(points), (std::vector<INT>{3, 2004, 5}));

    // The small tables have 199 buckets: 202 shares the bucket of 3 and, linked later, leads it.
    auto& bends = route.GetReferences().bends;
    for (const INT id : {3, 5, 202})
        bends.SetAt(id, AssembledBendSettings());
    std::vector<INT> order;
    ForEachEntry(bends, [&](INT id, const AssembledBendSettings&) { order.push_back(id); });
    EXPECT_EQ(order, (std::vector<INT>{202, 3, 5}));

    // Emptied and filled again, the table keeps its bucket count.
    for (const INT id : {3, 5, 2004})
        points.RemoveKey(id);
    EXPECT_TRUE(points.IsEmpty());
    for (const INT id : {3, 5, 2004})
        points.SetAt(id, TmRoutePoint());
    EXPECT_EQ(WalkOrder(points), (std::vector<INT>{3, 2004, 5}));
}

TEST_F(RouteRecordsTest, ObjectIdKeysIgnoreTheIndex) {
    trmWorkID first;
    first.Generate();
    first.index = 4;
    trmWorkID second = first;
    second.index = 9;
    RouteReferences references;
    RoutePartRef part;
    part.category = 1;
    references.parts.SetAt(first, part);
    part.category = 2;
    // The second id differs from the first only in its index, so this replaces the value of the
    // existing entry. The stored key is left as it was first inserted: index 4 stays while the
    // category becomes 2.
    references.parts.SetAt(second, part);
    EXPECT_EQ(references.parts.GetCount(), 1);
    ForEachEntry(references.parts, [&](const trmWorkID& key, const RoutePartRef& value) {
        EXPECT_EQ(key.index, 4);
        EXPECT_EQ(value.category, 2);
    });
}

TEST_F(RouteRecordsTest, SegmentsSortByUnsignedId) {
    TrmArray<TmRouteSegment> segments;
    // Compared as unsigned, -1 is 0xFFFFFFFF and therefore the largest id, so it sorts last going
    // up and first going down.
    for (const INT id : {5, -1, 2}) {
        TmRouteSegment segment;
        segment.id = id;
        segments.Add(segment);
    }
    const auto ids = [&] {
        std::vector<INT> result;
        for (INT i = 0; i < segments.GetSize(); ++i)
            result.push_back(segments.GetAt(i).id);
        return result;
    };
    segments.Sort(true);
    EXPECT_EQ(ids(), (std::vector<INT>{2, 5, -1}));
    segments.Sort(false);
    EXPECT_EQ(ids(), (std::vector<INT>{-1, 5, 2}));
}

TEST_F(RouteRecordsTest, SketchRecordsAreFoundInBothOrders) {
    for (const INT count : {4, 5, 9}) {
        TrmArray<RouteSketchPoint> points;
        // Records go in with falling ids, so the list is already in the descending order that a
        // search with false expects. With 4 records the ids are 40, 30, 20, 10, and 30 (i = 3) is
        // found at 4 - 3 = 1.
        for (INT i = count; i > 0; --i) {
            RouteSketchPoint record;
            record.elementId = i * 10;
            points.Add(record);
        }
        RouteSketchPoint key;
        for (INT i = 1; i <= count; ++i) {
            key.elementId = i * 10;
            EXPECT_EQ(points.BinarySearch(key, false), count - i) << count;
        }
        // 15 lies between two stored ids, so the search has to narrow down to nothing and return
        // -1, not the nearest place.
        key.elementId = 15;
        EXPECT_EQ(points.BinarySearch(key, false), -1);
        points.Sort(true);
        key.elementId = 30;
        EXPECT_EQ(points.BinarySearch(key, true), 2);
    }
}

TEST_F(RouteRecordsTest, ChangeSetsAndSavedGeometryLists) {
    RouteChangeSet changes;
    EXPECT_FALSE(changes.HasChanges());
    SavedGeometry saved;
    saved.elementId = 4;
    saved.before.SetPoint(TmGePoint3d(1, 0, 0));
    EXPECT_TRUE(changes.pointGeometry.AddUnique(saved));
    EXPECT_TRUE(changes.HasChanges());
    SavedGeometry again;
    again.elementId = 4;
    again.before.SetPoint(TmGePoint3d(9, 0, 0));
    // Uniqueness goes by the element id alone. The second record has another earlier position, yet
    // it is turned away and the first one stays, so the list keeps the state from before the first
    // change.
    EXPECT_FALSE(changes.pointGeometry.AddUnique(again));
    EXPECT_EQ(changes.pointGeometry.GetSize(), 1);
    EXPECT_TRUE(SamePoint(*changes.pointGeometry.GetAt(0).before.AsPointOrVector(), TmGePoint3d(1, 0, 0)));
}

// A transaction of a long route fills several blocks: no record moves while more are added,
// a copy and a taken-over set hold the same records, and emptied blocks serve the next list.
TEST_F(RouteRecordsTest, ChangeRecordsStayInPlaceAcrossBlocks) {
    // The count is derived from the block and record sizes, so it stays 7 records beyond what
    // three blocks' worth of bytes can hold even if the record changes size.
    const INT count = static_cast<INT>(3 * RouteRecordBlocks::kBytes / sizeof(SavedGeometry)) + 7;
    RouteChangeSet changes;
    const SavedGeometry* first = nullptr;
    for (INT i = 0; i < count; ++i) {
        SavedGeometry& saved = changes.segmentGeometry.AddNew();
        saved.elementId = i;
        saved.after.SetPoint(TmGePoint3d(i, 0, 0));
        if (!first)
            first = &saved;
    }
    ASSERT_EQ(changes.segmentGeometry.GetSize(), count);
    EXPECT_EQ(&changes.segmentGeometry.ElementAt(0), first);

    const RouteChangeSet copy(changes);
    RouteChangeSet taken;
    // Taking over hands on the blocks themselves: the first record keeps its address in the new
    // set, and the source is left without changes. The copy made before must hold its own records,
    // as it is checked after the source was emptied.
    taken.TakeFrom(changes);
    EXPECT_FALSE(changes.HasChanges());
    EXPECT_EQ(&taken.segmentGeometry.ElementAt(0), first);
    // The cast gives both addresses the same const pointer type; without it the braced list would
    // have two different element types and the loop would not compile.
    for (const RouteChangeSet* set : {&copy, static_cast<const RouteChangeSet*>(&taken)}) {
        ASSERT_EQ(set->segmentGeometry.GetSize(), count);
        for (const INT i : {0, count / 2, count - 1}) {
            EXPECT_EQ(set->segmentGeometry.ElementAt(i).elementId, i);
            EXPECT_TRUE(SamePoint(*set->segmentGeometry.ElementAt(i).after.AsPointOrVector(), TmGePoint3d(i, 0, 0)));
        }
    }
    // Reading one place past the end by GetAt yields a default record, with id -1, instead of
    // touching memory beyond the list.
    EXPECT_EQ(copy.segmentGeometry.GetAt(count).elementId, -1);

    taken.Reset();
    EXPECT_FALSE(taken.HasChanges());
    // A record added after the reset must start from its defaults: -1 shows that nothing of an
    // earlier record shows through in reused memory.
    EXPECT_EQ(taken.pointGeometry.AddNew().elementId, -1);
}

// The process's mapped memory, in bytes.
std::size_t MappedBytes() {
    std::size_t pages = 0;
    // The first number in statm is the total size of the process's address space in pages, hence
    // the multiplication by the page size. If the file cannot be opened or read, the result is 0.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A route drawn point by point keeps a step of its undo history for each point, each of a few
// records: thousands of such steps take memory in step with their records, not a whole block of
// a long route's records apiece (which came to gigabytes for a route of a few thousand points).
TEST_F(RouteRecordsTest, SmallChangeSetsTakeMemoryInStepWithTheirRecords) {
    constexpr INT kSteps = 2000;
    // The sets themselves are created before the first measurement, so the growth measured is that
    // of their records alone.
    std::vector<RouteChangeSet> history(kSteps);
    const std::size_t before = MappedBytes();
    for (INT i = 0; i < kSteps; ++i) {
        RouteChangeSet& step = history[static_cast<std::size_t>(i)];
        step.points.AddNew().id = i;
        step.pointsBefore.AddNew().id = i;
        step.segments.AddNew().id = i;
        step.pointGeometry.AddNew().elementId = i;
    }
    // Taking the smaller value keeps the unsigned subtraction from wrapping round to a huge number
    // if the mapped memory has shrunk meanwhile; the growth is then 0.
    const std::size_t grown = MappedBytes() - std::min(before, MappedBytes());
    // The limit is 64 MiB for 2000 steps, about 33 KB for each step of four records.
    EXPECT_LT(grown, std::size_t{64} << 20) << "bytes mapped for " << kSteps << " steps of four records";
    EXPECT_EQ(history.back().points.ElementAt(0).id, kSteps - 1);
    EXPECT_EQ(history.front().pointGeometry.GetAt(0).elementId, 0);
}

// Ids in sequence are kept by position, ids far beyond them aside; an id kept aside is still
// found once the ids in sequence have grown past it, and a new transaction finds none.
TEST_F(RouteRecordsTest, RecordIndexFindsEachIdWhereverItIsKept) {
    RouteRecordIndex index;
    // Each pair is an id and its position. 0 and 2 begin the sequence, while 900000, 30001 and the
    // negative -7 lie outside it. The loop below adds the even ids from 4 to 4 + 2 * 19999 =
    // 40002, so it passes the odd 30001 without setting it again.
    const std::vector<std::pair<INT, INT>> early{{900000, 0}, {-7, 1}, {30001, 2}, {0, 3}, {2, 4}};
    for (const auto& [id, at] : early)
        index.Set(id, at);
    // Enough ids in sequence that they reach past 30001, which was kept aside.
    for (INT i = 0; i < 20000; ++i)
        index.Set(4 + 2 * i, 5 + i);
    for (const auto& [id, at] : early)
        EXPECT_EQ(index.Find(id), at) << "id " << id;
    EXPECT_EQ(index.Find(4), 5);
    EXPECT_EQ(index.Find(40002), 5 + 19999);
    // These ids were not set: gaps between the even ids, neighbours of the ids kept aside, the
    // first one past the end, and a negative one. Each must give -1, not the position of a
    // neighbour.
    for (const INT id : {1, 3, 29999, 30003, 40004, 899999, -1})
        EXPECT_EQ(index.Find(id), -1) << "id " << id;

    index.RemoveAll();
    for (const INT id : {0, 4, 30001, 900000, -7})
        EXPECT_EQ(index.Find(id), -1) << "id " << id;
    index.Set(4, 0);
    EXPECT_EQ(index.Find(4), 0);
    // Id 6 had a position before the index was emptied. Setting 4 again must not bring it back,
    // although 6 lies right next to it in the sequence.
    EXPECT_EQ(index.Find(6), -1);
}

TEST_F(RouteRecordsTest, EraseLabelNullsTheIdAndErasesOnlyAHeldLabel) {
    RouteDimension dimension;
    dimension.labelId.Generate();
    // With no label held there is nothing to erase, but the id is nulled all the same.
    dimension.EraseLabel();
    EXPECT_TRUE(dimension.labelId.IsNull());

    FakeDrawable label;
    dimension.label = &label;
    RouteDimension copy(dimension);
    EXPECT_EQ(label.refs, 2u);
    // The copy drops its own reference only: the count goes from 2 to 1, and the original
    // dimension still holds the label.
    copy.EraseLabel();
    EXPECT_EQ(copy.label.p, nullptr);
    EXPECT_EQ(label.refs, 1u);
}

TEST_F(RouteRecordsTest, DecimalPointFollowsTheLocale) {
    EXPECT_EQ(DecimalPointChar(), u'.');
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the string returned by setlocale may be overwritten by the next
    // call, and it is needed to restore the locale for the tests that run later in the same
    // process.
    const std::string saved = previous ? previous : "C";
    // `./run test` generates this locale; without it the test cannot show anything.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) << "the locale ru_RU.UTF-8 is not generated";
    EXPECT_EQ(DecimalPointChar(), u',');
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(RouteRecordsTest, SettingsMainSizeAndTubeBlock) {
    PipelineSettings settings;
    settings.kind = 9;
    settings.B = 20.0;
    // The main size depends on the kind: with kind 9 it is 0 although B is set, and with kind 4
    // the same B of 20 is returned.
    EXPECT_EQ(settings.GetMainSize(), 0.0);
    settings.kind = 4;
    EXPECT_EQ(settings.GetMainSize(), 20.0);
    PipelineSettings other = settings;
    EXPECT_TRUE(settings.IsTubeBlockEqual(other));
    other.tubeInt6 = 1;
    EXPECT_TRUE(settings.IsTubeBlockNotEqual(other));
}

// A reference row with a picture, texts and saved data.
FittingReference ReferenceWithData(INT saved) {
    FittingReference row;
    row.name = u"GOST 8734";
    row.secondText = u"Seamless";
    row.categoryCode = 1;
    row.value = 25.0;
    row.kind = 1;
    const DWORD pixels[2] = {0xFF0000FF, 0xFF00FF00};
    row.previewImage.setPixels(2, 1, pixels);
    row.extra = 3;
    row.data->writeInt(saved);
    return row;
}

TEST_F(RouteRecordsTest, ReferenceAssignmentCopiesTheStreamContent) {
    const FittingReference source = ReferenceWithData(7);
    FittingReference target;
    target.data->writeInt(99);
    target.data->writeInt(100);
    // The stream's address is remembered to show that assignment refills the target's own stream.
    // The target holds two integers beforehand and the source one, so leftover content would show
    // in the bytes.
    ITrmStream* own = target.data.p;

    target = source;
    EXPECT_EQ(target.data.p, own) << "the target keeps its stream, cut and refilled";
    EXPECT_EQ(Bytes(target.data), Bytes(source.data));
    EXPECT_EQ(target.name, u"GOST 8734");
    EXPECT_EQ(target.secondText, u"Seamless");
    EXPECT_EQ(target.value, 25.0);
    EXPECT_EQ(target.extra, 3);
    EXPECT_TRUE(target.previewImage == source.previewImage);
    // The source is const, but that protects only the pointer, not the stream behind it. Writing
    // to it after the assignment shows that the target does not see later changes.
    source.data->writeInt(8);
    EXPECT_NE(Bytes(target.data), Bytes(source.data));

    // Arrays copy through assignment: every copied row has its own stream.
    TrmArray<FittingReference> rows;
    rows.Add(source);
    const TrmArray<FittingReference> copies = rows;
    EXPECT_NE(copies.GetAt(0).data.p, source.data.p);
    EXPECT_EQ(Bytes(copies.GetAt(0).data), Bytes(source.data));

    FittingReference empty;
    empty.data.Release();
    // Assigning a row without a stream empties the target's content but leaves it a stream to
    // write to. The size starts at 1 so that the 0 must really come from the call.
    target = empty;
    ASSERT_TRUE(target.data);
    ULONGLONG size = 1;
    target.data->getSize(size);
    EXPECT_EQ(size, 0u);
    empty = source;
    ASSERT_TRUE(empty.data) << "a row without a stream gets a fresh one";
    EXPECT_EQ(Bytes(empty.data), Bytes(source.data));

    const std::string before = Bytes(empty.data);
    // Self-assignment, written so that compilers do not warn of it. An assignment that cuts its
    // own stream before reading the source would lose the content here.
    empty = *&empty;
    EXPECT_EQ(Bytes(empty.data), before);
}

TEST_F(RouteRecordsTest, SharedReferenceHoldsTheSourceStream) {
    const FittingReference source = ReferenceWithData(7);
    FittingReference shared;
    // Unlike assignment, sharing takes the source's stream pointer itself, so whatever is written
    // through one row is seen through the other.
    shared.ShareFrom(source);
    EXPECT_EQ(shared.data.p, source.data.p);
    EXPECT_EQ(shared.name, u"GOST 8734");
    EXPECT_EQ(shared.kind, 1);
    EXPECT_TRUE(shared.previewImage == source.previewImage);
}

TEST_F(RouteRecordsTest, ConnectionRangeCopiesItsList) {
    ConnectionRange range;
    range.values.Add(10u);
    range.values.Add(20u);
    ConnectionRange copy;
    copy.values.Add(5u);
    // The old list is replaced, not extended: 2 values remain rather than 3.
    copy = range;
    ASSERT_EQ(copy.values.GetSize(), 2);
    EXPECT_EQ(copy.values.GetAt(1), 20u);
    copy = *&copy;
    EXPECT_EQ(copy.values.GetSize(), 2);
}

TEST_F(RouteRecordsTest, SettingsDropListElementsBeforeTheThreadedBlock) {
    TrmMemTracker& memory = TrmMemTracker::Instance();
    std::vector<void*> freed;
    void* elementBlock = nullptr;
    void* threadBlock = nullptr;
    void* listBlocks[3] = {};
    {
        PipelineSettings settings;
        settings.allowedCategories.Add(2u);
        ConnectionRange range;
        range.values.Add(1u);
        settings.sizeRanges.Add(range);
        settings.threadValues.Add(1.5);
        settings.Rezb = u"M20x1.5";
        // This is the block of the range stored in the settings, not of the local range, whose own
        // list is freed separately at the end of the scope.
        elementBlock = settings.sizeRanges.GetData()[0].values.GetData();
        threadBlock = settings.threadValues.GetData();
        listBlocks[0] = settings.sizeRanges.GetData();
        listBlocks[1] = settings.allowedCategories.GetData();
        // Recording starts as the last act in the scope, so the frees on record begin with the
        // destruction of the local objects and not with the list growth above.
        memory.StartRecording();
        memory.ClearCalls();
    }
    for (const TrmMemCall& call : memory.Calls()) {
        if (call.op == TrmMemOp::Free)
            freed.push_back(call.block);
    }
    memory.StopRecording();
    // Gives a block's place in the order of frees, or the number of frees if it was not freed; a
    // comparison with that number therefore shows whether the block was released at all.
    const auto position = [&](void* block) { return std::find(freed.begin(), freed.end(), block) - freed.begin(); };
    ASSERT_LT(position(elementBlock), static_cast<long>(freed.size()));
    // The order required is the inner values of the size ranges first, then the thread values, and
    // only then the blocks of the two lists themselves.
    EXPECT_LT(position(elementBlock), position(threadBlock));
    EXPECT_LT(position(threadBlock), position(listBlocks[0]));
    EXPECT_LT(position(threadBlock), position(listBlocks[1]));
    EXPECT_LT(position(listBlocks[1]), static_cast<long>(freed.size()));
}

TEST_F(RouteRecordsTest, RequestsShareTheirStreamAndDropItWhenTheSourceHasNone) {
    PipingStartArgs source;
    source.kind = kPipingNewFromParams;
    source.stream = NewStream();
    PipingStartArgs copy;
    copy = source;
    EXPECT_EQ(copy.stream.p, source.stream.p);
    EXPECT_EQ(copy.kind, kPipingNewFromParams);
    // Assigning a default request must release the stream held so far and bring the kind back to
    // its default.
    copy = PipingStartArgs();
    EXPECT_EQ(copy.stream.p, nullptr);
    EXPECT_EQ(copy.kind, kPipingNewOrEdit);
}

TEST_F(RouteRecordsTest, CompassCopyKeepsTheDestinationsAngleList) {
    CompassState source;
    source.mode = 3;
    source.options[4] = 1;
    source.frameDisplay.diameter = 99.0;
    source.frameDisplay.tickAngles.Add(1.0);
    CompassState destination;
    destination.frameDisplay.tickAngles.Add(5.0);
    destination.frameDisplay.tickAngles.Add(6.0);
    // The scalar members of the frame are taken over, but the destination keeps its own two angles
    // instead of the source's one, so whoever copies a state must not expect the angles to follow.
    destination = source;
    EXPECT_EQ(destination.mode, 3);
    EXPECT_TRUE(destination.ShowsSegmentDimensions());
    EXPECT_EQ(destination.frameDisplay.diameter, 99.0);
    EXPECT_EQ(destination.frameDisplay.tickAngles.GetSize(), 2);
}

TEST_F(RouteRecordsTest, PortCountsOfTheCatalogue) {
    const FittingCatalogue catalogue;
    // Categories 27 and 41 stand right beside 28 and 40, which do have ports, so a range taken one
    // too wide would be caught. Category 30 shows that passing through does not imply two ports.
    const struct {
        INT category;
        bool passThrough;
        INT ports;
    } cases[] = {{2, true, 4}, {3, true, 3}, {28, true, 3}, {4, true, 2}, {40, true, 2},
                 {30, true, 1}, {1, false, 0}, {27, false, 0}, {41, false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsPassThroughCategory(catalogue, c.category), c.passThrough) << c.category;
        EXPECT_EQ(FittingPortCount(catalogue, c.category), c.ports) << c.category;
    }
}

TEST_F(RouteRecordsTest, DefaultFlagsGuardRestoresOnlyWhatWasOn) {
    gpTmDefParamManager->setValue(DefaultFlagsGuard::kFirstParam, TRMVariant(true));
    gpTmDefParamManager->setValue(DefaultFlagsGuard::kSecondParam, TRMVariant(false));
    {
        // While it lives, the guard switches the first parameter off. On leaving the scope it
        // turns back on only what was on at its creation, so the second parameter, which was off,
        // stays off.
        const DefaultFlagsGuard guard;
        EXPECT_FALSE(gpTmDefParamManager->getBool(DefaultFlagsGuard::kFirstParam));
        gpTmDefParamManager->setValue(DefaultFlagsGuard::kSecondParam, TRMVariant(false));
    }
    EXPECT_TRUE(gpTmDefParamManager->getBool(DefaultFlagsGuard::kFirstParam));
    EXPECT_FALSE(gpTmDefParamManager->getBool(DefaultFlagsGuard::kSecondParam));
}

TEST_F(RouteRecordsTest, ManipulationEntriesHaveTheirOwnIdUntilCopied) {
    // Each new entry generates its own id, while assignment carries the id over, so a copy stands
    // for the same entry and not for a new one.
    const ManipulationEntry first, second;
    EXPECT_FALSE(first.entryId.IsNull());
    EXPECT_NE(first.entryId, second.entryId);
    ManipulationEntry copy;
    copy = first;
    EXPECT_EQ(copy.entryId, first.entryId);
    EXPECT_EQ(copy.active, 1);
}

TEST_F(RouteRecordsTest, AddUniqueOnPointsWithAxesAndIdLists) {
    TrmArray<PointWithAxes> points;
    PointWithAxes point{TmGePoint3d(1, 2, 3), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0)};
    EXPECT_TRUE(points.AddUnique(point));
    // A shift of 0.00005 in z still counts as the same point, because the comparison allows a
    // tolerance. A different axis at that same place makes a new record.
    point.point = TmGePoint3d(1, 2, 3.00005);
    EXPECT_FALSE(points.AddUnique(point));
    point.axis1 = TmGeVector3d(0, 0, 1);
    EXPECT_TRUE(points.AddUnique(point));
    EXPECT_FALSE(points.AddUnique(points.ElementAt(0)));

    TrmArray<TrmArray<INT>> lists;
    TrmArray<INT> ids;
    ids.Add(1);
    ids.Add(2);
    EXPECT_TRUE(lists.AddUnique(ids));
    EXPECT_FALSE(lists.AddUnique(ids));
    // The order of the ids matters: {2, 1} is a different list from {1, 2} and is therefore added.
    ids.Reverse();
    EXPECT_TRUE(lists.AddUnique(ids));
}

}  // namespace
