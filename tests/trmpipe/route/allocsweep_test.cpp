// The five route streams when the tracked allocator refuses an allocation: every load and save
// fails cleanly and leaks nothing, and a refused save leaves the route as it was.
#include "route_test_support.h"

#include <functional>
#include <memory>

#include "trmtest/allocsweep.h"

using namespace routetest;

namespace {

// Pairs the save and load of one stream under a common signature, so a single loop can sweep them
// all. The name appears in the failure messages.
struct StreamIo {
    const char* name;
    std::function<HRESULT(TmRouteManager&, ITrmStream*)> save;
    std::function<HRESULT(TmRouteManager&, ITrmStream*)> load;
};

const StreamIo kStreams[] = {
    {"header", [](TmRouteManager& r, ITrmStream* s) { return r.SaveHeader(s); },
     [](TmRouteManager& r, ITrmStream* s) { return r.LoadHeader(s); }},
    {"geometry",
     [](TmRouteManager& r, ITrmStream* s) {
         // SaveGeometry also fills a list of drawables. It is not needed here, so it lives only
         // for the call.
         trmGeomEntArray drawables;
         return r.SaveGeometry(s, drawables);
     },
     [](TmRouteManager& r, ITrmStream* s) { return r.LoadGeometry(s); }},
    {"settings", [](TmRouteManager& r, ITrmStream* s) { return r.SaveSettings(s); },
     [](TmRouteManager& r, ITrmStream* s) { return r.LoadSettings(s); }},
    {"model", [](TmRouteManager& r, ITrmStream* s) { return r.SaveModel(s); },
     [](TmRouteManager& r, ITrmStream* s) { return r.LoadModel(s); }},
    {"references", [](TmRouteManager& r, ITrmStream* s) { return r.SaveReferences(s); },
     [](TmRouteManager& r, ITrmStream* s) { return r.LoadReferences(s); }},
};

class RouteAllocationTest : public trm::test::DocumentTest {
protected:
    // Points, a line and an arc, a fitting category, a fitting and problem lists.
    static void Populate(TmRouteManager& route) {
        const INT a = AddPoint(route, 0, 0, 0, 0x40);
        const INT b = AddPoint(route, 100, 0, 0);
        const INT c = AddPoint(route, 100, 100, 0);
        const INT ab = AddLine(route, a, b);
        TmRouteSegment arc;
        // The three points give a half circle around (100, 50) with radius 50. Its ends must lie
        // on the points b and c, whose ids are stored below.
        arc.geometry.SetArc(TmGeCircArc3d(TmGePoint3d(100, 0, 0), TmGePoint3d(150, 50, 0), TmGePoint3d(100, 100, 0)));
        arc.startPointId = b;
        arc.endPointId = c;
        ASSERT_TRUE(route.AddSegment(arc));
        FittingCategory category;
        category.code = 3;
        FittingReference row;
        row.kind = 1;
        // The code 3 ties the data together: the category, its reference row and the fitting below
        // all carry it.
        row.categoryCode = 3;
        category.references.Add(row);
        route.GetPipelineSettings().categories.Add(category);
        FittingPlacement tee;
        tee.pointId = b;
        tee.category = 3;
        tee.ports[0].portSegmentId = ab;
        // The fitting is stored under the id of the point it sits on, the same b as in its
        // pointId.
        route.GetReferences().fittings.SetAt(b, tee);
        route.GetProblemParts().blockedPoints.Add(b);
    }
};

TEST_F(RouteAllocationTest, EveryStreamLoadsAndSavesCleanlyAtEveryRefusedAllocation) {
    // With the clock fixed, a time that a stream may store cannot make two saves of the same route
    // differ in their bytes.
    trm::SetFixedTime(SYSTEMTIME{2026, 1, 0, 5, 10, 20, 30, 400});
    TmRouteManager source;
    Populate(source);
    for (const StreamIo& io : kStreams) {
        SCOPED_TRACE(io.name);
        TmStreamHolder saved = NewStream();
        // This undisturbed save serves twice: as the input of the load sweep and as the reference
        // for the bytes after a refused save.
        ASSERT_EQ(io.save(source, saved), S_OK);
        std::unique_ptr<TmRouteManager> target;
        trm::test::AllocationSweep load;
        // Each attempt needs an empty route and the stream at its start, because a load that
        // failed halfway leaves both in an unknown state.
        load.prepare = [&] {
            target = std::make_unique<TmRouteManager>();
            saved->seek(0, kTrmSeekStart);
        };
        load.operation = [&] { return io.load(*target, saved); };
        // The route is destroyed within the attempt, so memory that it rightly owns is not taken
        // for a leak.
        load.cleanUp = [&] { target.reset(); };
        // A sweep that met no allocation would prove nothing, so zero counts as a failure. For the
        // saves below the result is not checked.
        EXPECT_GT(trm::test::SweepAllocationFailures(load), 0u);

        const std::string before = Bytes(saved);
        TmStreamHolder stream;
        trm::test::AllocationSweep save;
        save.prepare = [&] { stream = NewStream(); };
        save.operation = [&] { return io.save(source, stream); };
        // The same source serves all attempts, so damage from one refused save would show here as
        // different bytes in a full save made afterwards.
        save.checkIntact = [&] {
            TmStreamHolder again = NewStream();
            EXPECT_EQ(io.save(source, again), S_OK);
            EXPECT_EQ(Bytes(again), before);
        };
        // The partly written stream goes before the next attempt creates its own.
        save.cleanUp = [&] { stream.Release(); };
        trm::test::SweepAllocationFailures(save);
    }
}

}  // namespace
