// The route model on a route of 10,000 points and 9,999 segments in a chain: building it in
// one transaction (the process's first build also on its own), undoing and redoing that step,
// and saving and loading the five streams.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "routemgr.h"
#include "routeobj.h"

namespace {

constexpr int kPoints = 10000;

struct RouteStreams {
    TmStreamHolder header = NewRouteStream(), geometry = NewRouteStream(), settings = NewRouteStream(),
                   model = NewRouteStream(), references = NewRouteStream();
};

void SaveRoute(TmRouteManager& route, RouteStreams& streams) {
    trmGeomEntArray drawables;
    route.SaveHeader(streams.header);
    route.SaveGeometry(streams.geometry, drawables);
    route.SaveSettings(streams.settings);
    route.SaveModel(streams.model);
    route.SaveReferences(streams.references);
}

// Builds the chain inside one transaction and commits it.
void BuildRoute(TmRouteManager& route) {
    const CompassState state;
    route.BeginEdit(state, false);
    INT previous = -1;
    TmGePoint3d previousPosition;
    for (int i = 0; i < kPoints; ++i) {
        TmRoutePoint point;
        point.SetPosition(TmGePoint3d(10.0 * i, (i % 2) * 5.0, 0.0));
        route.AddPoint(point);
        if (previous != -1) {
            TmRouteSegment segment;
            segment.geometry.SetLineSeg(TmGeLineSeg3d(previousPosition, point.Position()));
            segment.startPointId = previous;
            segment.endPointId = point.id;
            route.AddSegment(segment);
        }
        previous = point.id;
        previousPosition = point.Position();
    }
    route.CommitEdit();
}

// The first build of the process stands apart: it alone finds no memory that an earlier route
// left behind, and its time is given as a counter.
void BuildInOneTransaction(benchmark::State& state) {
    static double firstBuild = -1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto route = std::make_unique<TmRouteManager>();
        BuildRoute(*route);
        benchmark::DoNotOptimize(route->GetHistorySize());
        state.PauseTiming();
        if (firstBuild < 0)
            firstBuild = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        route.reset();
        state.ResumeTiming();
    }
    state.counters["first_build_ms"] = firstBuild;
}
BENCHMARK(BuildInOneTransaction)->Unit(benchmark::kMillisecond);

void UndoAndRedo(benchmark::State& state) {
    TmRouteManager route;
    BuildRoute(route);
    const CompassState compass;
    for (auto _ : state) {
        route.Undo(compass);
        route.Redo(compass);
    }
}
BENCHMARK(UndoAndRedo)->Unit(benchmark::kMillisecond);

void SaveFiveStreams(benchmark::State& state) {
    TmRouteManager route;
    BuildRoute(route);
    for (auto _ : state) {
        RouteStreams streams;
        SaveRoute(route, streams);
    }
}
BENCHMARK(SaveFiveStreams)->Unit(benchmark::kMillisecond);

void LoadFiveStreams(benchmark::State& state) {
    TmRouteManager route;
    BuildRoute(route);
    RouteStreams streams;
    SaveRoute(route, streams);
    for (auto _ : state) {
        TmRouteManager loaded;
        loaded.LoadHeader(streams.header);
        loaded.LoadGeometry(streams.geometry);
        loaded.LoadSettings(streams.settings);
        loaded.LoadModel(streams.model);
        loaded.LoadReferences(streams.references);
        benchmark::DoNotOptimize(loaded.IsEmpty());
    }
}
BENCHMARK(LoadFiveStreams)->Unit(benchmark::kMillisecond);

}  // namespace
