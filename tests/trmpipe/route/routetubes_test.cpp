// The tube table of a route: whatever was stored, changed or dropped, the tubes found by segments
// are the ones a walk over every tube finds, in the walk's order.
#include <algorithm>
#include <string>
#include <vector>

#include "routeedit_test_support.h"

namespace {

using Keys = std::vector<std::u16string>;

TrmStringW Key(INT n) {
    TrmStringW key;
    key.Format(u"%d %d 0 0 -1 -1", n, n + 1);
    return key;
}

RouteTube TubeOver(std::initializer_list<INT> segmentIds) {
    RouteTube tube;
    for (const INT id : segmentIds)
        tube.path.segmentIds.Add(id);
    return tube;
}

TrmArray<INT> Ids(const std::vector<INT>& ids) {
    TrmArray<INT> array;
    for (const INT id : ids)
        array.Add(id);
    return array;
}

Keys Texts(const TrmArray<TrmStringW>& keys) {
    Keys texts;
    for (INT i = 0; i < keys.GetSize(); ++i)
        texts.emplace_back(keys.GetAt(i).GetString());
    return texts;
}

Keys Texts(std::initializer_list<INT> numbers) {
    Keys texts;
    for (const INT n : numbers)
        texts.emplace_back(Key(n).GetString());
    return texts;
}

Keys Found(const RouteTubeTable& table, const std::vector<INT>& segmentIds, TrmArray<TrmStringW> keys = {}) {
    table.FindBySegments(Ids(segmentIds), keys);
    return Texts(keys);
}

// The tubes over any of the segments in the table's own order, after the keys that came in.
Keys Walked(const RouteTubeTable& table, const std::vector<INT>& segmentIds, Keys keys = {}) {
    const TrmArray<INT> wanted = Ids(segmentIds);
    ForEachEntry(table, [&](const TrmStringW& key, const RouteTube& tube) {
        const TrmArray<INT>& path = tube.path.segmentIds;
        const bool over = std::any_of(path.GetData(), path.GetData() + path.GetSize(),
                                      [&](INT id) { return wanted.Contains(id); });
        if (over && std::find(keys.begin(), keys.end(), key.GetString()) == keys.end())
            keys.emplace_back(key.GetString());
    });
    return keys;
}

// The found tubes are the expected ones, in the order of a walk over the table.
void ExpectFound(const RouteTubeTable& table, const std::vector<INT>& segmentIds, Keys expected) {
    const Keys found = Found(table, segmentIds);
    EXPECT_EQ(found, Walked(table, segmentIds));
    Keys sorted = found;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

// Tube n runs over the segments n and n + 1, so that neighbours share a segment. The table starts
// small: chains hold several tubes, and it grows (and reorders) while it is filled.
void Fill(RouteTubeTable& table, INT count) {
    for (INT n = 0; n < count; ++n)
        table.SetAt(Key(n), TubeOver({n, n + 1}));
}

std::vector<INT> Range(INT first, INT last) {
    std::vector<INT> ids;
    for (INT id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// Every tube at once: tubes that share a bucket come out in their chain's order.
void ExpectAllFound(const RouteTubeTable& table, INT segmentCount) {
    const std::vector<INT> all = Range(0, segmentCount);
    EXPECT_EQ(Found(table, all), Walked(table, all));
    EXPECT_EQ(Found(table, all).size(), static_cast<size_t>(table.GetCount()));
}

class RouteTubeTableTest : public trm::test::DocumentTest {};

TEST_F(RouteTubeTableTest, ChangedAndReplacedTubesAreFoundByTheirNewRuns) {
    RouteTubeTable table(7);
    Fill(table, 40);
    ExpectAllFound(table, 40);
    ExpectFound(table, {5}, Texts({4, 5}));
    ExpectFound(table, {6, 5, 6}, Texts({4, 5, 6}));
    ExpectFound(table, {39, 40, 41}, Texts({38, 39}));

    table.SetAt(Key(5), TubeOver({100, 101}));
    ExpectFound(table, {5, 6}, Texts({4, 6}));
    ExpectFound(table, {101}, Texts({5}));

    // Stored again along the same run with other parts: found as before, the new record kept.
    RouteTube same = TubeOver({100, 101});
    same.partIds.Add(trmWorkID().Generate());
    table.SetAt(Key(5), same);
    ExpectFound(table, {100}, Texts({5}));
    EXPECT_EQ(table.PLookup(Key(5))->partIds.GetSize(), 1);

    ASSERT_TRUE(table.RemoveKey(Key(7)));
    EXPECT_FALSE(table.RemoveKey(Key(7)));
    ExpectFound(table, {7, 8}, Texts({6, 8}));
    table.SetAt(Key(7), TubeOver({200}));
    ExpectFound(table, {7, 8}, Texts({6, 8}));
    ExpectFound(table, {200}, Texts({7}));
    EXPECT_EQ(table.GetCount(), 40);
    ExpectAllFound(table, 200);
}

TEST_F(RouteTubeTableTest, AnEmptiedTableFindsOnlyWhatWasStoredAfter) {
    RouteTubeTable table(7);
    Fill(table, 30);
    table.RemoveAll();
    ExpectFound(table, {0, 1, 15, 30}, {});
    for (INT n = 0; n < 10; ++n)
        table.SetAt(Key(n), TubeOver({50 + n}));
    ExpectFound(table, {1, 2, 3}, {});
    ExpectFound(table, {52, 57, 99}, Texts({2, 7}));
    ExpectAllFound(table, 60);
    // Dropping the last tube empties the table the same way.
    for (INT n = 0; n < 10; ++n)
        table.RemoveKey(Key(n));
    table.SetAt(Key(3), TubeOver({52}));
    ExpectFound(table, {52, 53}, Texts({3}));
}

TEST_F(RouteTubeTableTest, KeysThatCameInStayFirstAndAreNotRepeated) {
    RouteTubeTable table(7);
    Fill(table, 20);
    TrmArray<TrmStringW> keys;
    keys.Add(Key(11));
    keys.Add(u"elsewhere");
    const Keys found = Found(table, {11, 12}, keys);
    EXPECT_EQ(found, Walked(table, {11, 12}, Texts(keys)));
    EXPECT_EQ(found.size(), 4u);
}

class RouteTubeLoadTest : public routeedit::RouteEditTest {
protected:
    // A tube between two points of the route, its run walked from the key as a load walks it.
    TrmStringW AddTubeBetween(INT from, INT to, INT firstSegment, INT lastSegment) {
        TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmPlacementService);
        gpTmObjManager->appendObject(object.p);
        RouteTube tube;
        tube.objectId = object.p->getWorkID();
        tube.key = RouteTubeKey{{from, to, firstSegment, lastSegment, 0, 1}};
        EXPECT_TRUE(Route().RebuildTubePath(tube));
        Route().AddTube(tube.KeyText(), tube);
        return tube.KeyText();
    }

    Keys FoundByRoute(const std::vector<INT>& segmentIds) {
        TrmArray<TrmStringW> keys;
        Route().FindTubesBySegments(Ids(segmentIds), keys);
        return Texts(keys);
    }
};

TEST_F(RouteTubeLoadTest, ALoadedModelFindsTheTubesItLoadedAndNoneOfThoseBefore) {
    using P = TmGePoint3d;
    const Built built = Polyline({P(0, 0, 0), P(100, 0, 0), P(100, 100, 0), P(200, 100, 0), P(200, 200, 0)},
                                 {0, 0, 0, 0, 0});
    const std::vector<INT>& p = built.points;
    const std::vector<INT>& s = built.segments;
    const TrmStringW first = AddTubeBetween(p[0], p[2], s[0], s[1]);
    const TrmStringW second = AddTubeBetween(p[2], p[3], s[2], s[2]);
    TmStreamHolder saved = routetest::NewStream();
    ASSERT_EQ(Route().SaveModel(saved), S_OK);

    RouteTubeTable& tubes = Route().GetReferences().tubes;
    tubes.RemoveKey(second);
    const TrmStringW third = AddTubeBetween(p[3], p[4], s[3], s[3]);
    ASSERT_EQ(FoundByRoute({s[3]}), Keys{third.GetString()});

    ASSERT_EQ(Route().LoadModel(saved), S_OK);
    ASSERT_EQ(tubes.GetCount(), 2);
    EXPECT_EQ(FoundByRoute({s[1], s[2], s[3]}), Walked(tubes, {s[1], s[2], s[3]}));
    EXPECT_EQ(FoundByRoute({s[1]}), Keys{first.GetString()});
    EXPECT_EQ(FoundByRoute({s[2]}), Keys{second.GetString()});
    EXPECT_EQ(FoundByRoute({s[3]}), Keys{});
}

}  // namespace
