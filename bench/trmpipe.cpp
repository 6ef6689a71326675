// The route model on a route of 10,000 points and 9,999 segments in a chain: the process's first
// build of it in one transaction, the build again, undoing and redoing that step, and saving and
// loading the five streams. Then the build over sizes, whose time should grow in step with them.
#include <benchmark/benchmark.h>

#include <memory>

#include "route/routemgr.h"
#include "route/routeobj.h"
#include "support/steady.h"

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
void BuildRoute(TmRouteManager& route, int points = kPoints) {
    const CompassState state;
    route.BeginEdit(state, false);
    INT previous = -1;
    TmGePoint3d previousPosition;
    for (int i = 0; i < points; ++i) {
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

// The build a person waits for once per session: the process's first, which finds no memory
// that an earlier route left behind. It runs once per process, ahead of every other build here:
// repetitions of it need processes of their own.
void FirstRouteBuild(benchmark::State& state) {
    static bool built = false;
    // Made before the timed build and removed after it, as a person's session keeps its route.
    TmRouteManager route;
    for (auto _ : state) {
        if (built) {
            state.SkipWithError("not the first build of the process");
            break;
        }
        built = true;
        BuildRoute(route);
        benchmark::DoNotOptimize(route.GetHistorySize());
    }
}
BENCHMARK(FirstRouteBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

void BuildInOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        auto route = std::make_unique<TmRouteManager>();
        BuildRoute(*route);
        benchmark::DoNotOptimize(route->GetHistorySize());
        state.PauseTiming();
        route.reset();
        state.ResumeTiming();
    }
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

// Each size builds once untimed, and each timed build starts after other work (support/steady.h).
void ScaleRouteBuild(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    BuildRoute(*std::make_unique<TmRouteManager>(), points);  // the warm-up, untimed
    for (auto _ : state) {
        benchsupport::OtherWorkUntimed(state);
        auto route = std::make_unique<TmRouteManager>();
        BuildRoute(*route, points);
        benchmark::DoNotOptimize(route->GetHistorySize());
        state.PauseTiming();
        route.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ScaleRouteBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
