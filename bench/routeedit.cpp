// Route editing on a route of 1,000 points with a bend at every second corner: re-fitting the
// whole branch behind an edited line (as the typed-value preview does, in a preview transaction
// that is rolled back), and finding and labelling all angle dimensions of the route.
#include <benchmark/benchmark.h>

#include <vector>

#include "route/pipegeom.h"
#include "route/routegeom.h"
#include "route/routemgr.h"
#include "support/drawstubs.h"

namespace {

constexpr int kCorners = 666;

INT AddPoint(TmRouteManager& route, const TmGePoint3d& position) {
    TmRoutePoint point;
    point.SetPosition(position);
    route.AddPoint(point);
    return point.id;
}

INT AddCurve(TmRouteManager& route, INT from, INT to, const trmGeomEnt& curve) {
    TmRouteSegment segment;
    segment.geometry = curve;
    segment.startPointId = from;
    segment.endPointId = to;
    route.AddSegment(segment);
    return segment.id;
}

// A line from a stored point to a new one; the new point's id.
INT LineTo(TmRouteManager& route, INT from, const TmGePoint3d& to, INT* line = nullptr) {
    TmRoutePoint start;
    route.GetPoint(from, start);
    const INT end = AddPoint(route, to);
    const INT id = AddCurve(route, from, end, trmGeomEnt(TmGeLineSeg3d(start.Position(), to)));
    if (line)
        *line = id;
    return end;
}

// A staircase of 100-long steps; every other corner is a bend of radius 20, which makes about
// 1,000 points. The first line's id.
INT BuildStaircase(TmRouteManager& route) {
    std::vector<TmGePoint3d> corners;
    for (int i = 0; i <= kCorners + 1; ++i)
        corners.emplace_back(100.0 * ((i + 1) / 2), 100.0 * (i / 2), 0.0);
    INT previous = AddPoint(route, corners.front());
    INT first = -1;
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        if (i % 2 == 1) {
            previous = LineTo(route, previous, corners[i], first == -1 ? &first : nullptr);
            continue;
        }
        TmGeCircArc3d arc;
        FilletTangentPoints(corners[i - 1], corners[i], corners[i + 1], 20.0, arc);
        const INT t1 = LineTo(route, previous, arc.startPoint());
        const INT t2 = AddPoint(route, arc.endPoint());
        AddCurve(route, t1, t2, trmGeomEnt(arc));
        previous = t2;
    }
    LineTo(route, previous, corners.back());
    return first;
}

void BM_RefitWholeBranch(benchmark::State& state) {
    TmRouteManager route;
    benchsupport::BareDrawContext context;
    route.SetDrawContext(&context);
    const INT first = BuildStaircase(route);
    route.SetEditMode(5, first);
    route.BeginSegmentEdit(first, false);
    const CompassState compass;
    double length = 90.0;
    for (auto _ : state) {
        route.BeginEdit(compass, true);
        benchmark::DoNotOptimize(route.ApplySegmentValue(first, length));
        route.CancelEdit(compass);
        length = length == 90.0 ? 110.0 : 90.0;
    }
    state.counters["points"] = route.GetGeometry().points.GetCount();
}
BENCHMARK(BM_RefitWholeBranch)->Unit(benchmark::kMillisecond);

void BM_UpdateAllDimensions(benchmark::State& state) {
    TmRouteManager route;
    benchsupport::BareDrawContext context;
    route.SetDrawContext(&context);
    BuildStaircase(route);
    TrmArray<INT> points, erased;
    route.GetPointIds(points);
    for (auto _ : state) {
        route.UpdateAllDimensions();
        state.PauseTiming();
        for (INT i = 0; i < points.GetSize(); ++i)
            route.EraseDimensionsAtPoint(points.ElementAt(i), erased);
        state.ResumeTiming();
    }
    state.counters["points"] = route.GetGeometry().points.GetCount();
}
BENCHMARK(BM_UpdateAllDimensions)->Unit(benchmark::kMillisecond);

}  // namespace
